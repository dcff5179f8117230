// Mass records of primitive shapes: the solid box, sphere and cylinder against their closed forms on each
// axis, a cylinder axis outside the three refused; the parallel-axis rule of translate against I_cm + m
// (|c|^2 E - c c^T) worked out here in double; translate there and back; the zero translation; placed records
// rotated, added at their densities and moved to their centre of mass against a binary32 rendering made by
// primitive_mass_reference.py (the table beside this file); the volume and inertia formulas with their zero
// and sign rules.
#include "physics-sdk/primitives/PrimitiveMass.h"

#include "PrimitiveMassReferenceTable.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace vireo::physicssdk {
namespace {

using primitives::MassProperties;

// Kept in double so that the expected values carry more digits than the binary32 records they are
// compared with.
constexpr double kMassTestPi = 3.14159265358979323846;

// Draws a rotation with no preferred direction: four normal samples scaled to unit length are
// evenly spread over the unit quaternions. Braced initialisation evaluates left to right, so the
// order of the draws is fixed.
Matrix3x3 massTestRotation(std::mt19937& rng) {
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    Quaternion q{gauss(rng), gauss(rng), gauss(rng), gauss(rng)};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q.set(q.x / n, q.y / n, q.z / n, q.w / n);
    Matrix3x3 m;
    m.fromQuaternion(q);
    return m;
}

// Largest absolute element of the tensor. Tolerances are scaled by it because rounding in an
// element follows the size of the terms summed, not the size of the result, which may cancel to
// nearly zero.
double massTestLargest(const Matrix3x3& m) {
    double largest = 0.0;
    for (float e : m.m)
        largest = std::fmax(largest, std::fabs(static_cast<double>(e)));
    return largest;
}

// Expects the record of a shape centred at the origin and aligned with the axes. The off-diagonal
// elements must compare equal to zero, with no tolerance, though a zero of either sign passes. The
// expected moments and mass must be positive, since the tolerances are taken from them.
void expectDiagonal(const MassProperties& record, double x, double y, double z, double mass) {
    const double tolerance = 1e-6 * std::fmax(std::fmax(x, y), z);
    EXPECT_NEAR(record.inertia.at(0, 0), x, tolerance);
    EXPECT_NEAR(record.inertia.at(1, 1), y, tolerance);
    EXPECT_NEAR(record.inertia.at(2, 2), z, tolerance);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (r != c) {
                EXPECT_EQ(record.inertia.at(r, c), 0.0f);
            }
        }
    }
    EXPECT_NEAR(record.mass, mass, 1e-6 * mass);
    EXPECT_TRUE(record.centerOfMass.isZero());
}

TEST(PrimitiveMassTest, SolidBoxMatchesItsClosedFormOnEachAxis) {
    MassProperties box;
    // The vector holds half extents: edges of 2 give mass 8 at unit density, and each moment is 8
    // / 12 * (4 + 4) = 16 / 3.
    box.setSolidBox(Vector3{1.0f, 1.0f, 1.0f}, nullptr);
    expectDiagonal(box, 16.0 / 3.0, 16.0 / 3.0, 16.0 / 3.0, 8.0);

    // Three different extents make a swapped axis visible: m = 10, and the moments are about
    // 18.54, 6.04 and 14.17.
    const double ex = 0.5, ey = 2.0, ez = 1.25;
    box.setSolidBox(Vector3{0.5f, 2.0f, 1.25f}, nullptr);
    const double m = 8.0 * ex * ey * ez;
    // The full box edges are 2e: m / 12 ((2ey)^2 + (2ez)^2) and so on.
    expectDiagonal(box, m / 12.0 * (4 * ey * ey + 4 * ez * ez), m / 12.0 * (4 * ex * ex + 4 * ez * ez),
                   m / 12.0 * (4 * ex * ex + 4 * ey * ey), m);
}

TEST(PrimitiveMassTest, SolidSphereMatchesItsClosedForm) {
    MassProperties sphere;
    const double r = 1.5;
    sphere.setSolidSphere(1.5f, nullptr);
    const double m = 4.0 / 3.0 * kMassTestPi * r * r * r;
    const double moment = 0.4 * m * r * r;
    expectDiagonal(sphere, moment, moment, moment, m);
}

TEST(PrimitiveMassTest, SolidCylinderPutsItsAxialMomentInTheSlotOfItsAxis) {
    // Here h is half the height, hence 2 pi r^2 h for the mass and 4 h^2, the full height squared,
    // in the transverse moment. With these sizes the axial moment is about 2.49 and the transverse
    // one about 19.65, so a moment in the wrong slot fails clearly.
    const double r = 0.75, h = 2.5;
    const double m = 2.0 * kMassTestPi * r * r * h;
    const double axial = m * r * r / 2.0;
    const double across = m * (3.0 * r * r + 4.0 * h * h) / 12.0;
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        MassProperties cylinder;
        cylinder.setSolidCylinder(axis, 0.75f, 2.5f, nullptr);
        expectDiagonal(cylinder, axis == 0 ? axial : across, axis == 1 ? axial : across,
                       axis == 2 ? axial : across, m);
    }
}

TEST(PrimitiveMassTest, ACylinderAxisOutsideTheThreeIsRefusedWithCodeOneAndLeavesTheRecordAsItWas) {
    // The services are given pointers to the stream and the allocator, so both are declared first
    // and outlive the release at the end.
    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    int32_t error = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &stream, &allocator, &error);
    ASSERT_NE(services, nullptr);
    // One below the accepted range 0 to 2, one just above it, and one far above.
    for (int axis : {-1, 3, 1 << 20}) {
        SCOPED_TRACE(axis);
        MassProperties record;
        // Starts from a filled record with unequal extents, so that a partial write or a reset to
        // zero by the refused call would show.
        record.setSolidBox(Vector3{1.0f, 2.0f, 3.0f}, nullptr);
        const MassProperties before = record;
        const size_t reports = stream.reports.size();
        record.setSolidCylinder(axis, 0.5f, 1.0f, nullptr);
        // Compares bytes rather than values, so even a zero that changed sign would count as a
        // change.
        EXPECT_EQ(std::memcmp(&record, &before, sizeof(MassProperties)), 0);
        // Exactly one new report per refused call. The assertion stops the test before back()
        // could be called on an empty list.
        ASSERT_EQ(stream.reports.size(), reports + 1);
        EXPECT_EQ(stream.reports.back().code, kPhysicsErrorInvalidParameter);
    }
    services->release();
}

TEST(PrimitiveMassTest, TranslationFollowsTheParallelAxisRuleAboutTheOrigin) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f);
    std::uniform_real_distribution<float> size(0.1f, 2.0f);
    for (int trial = 0; trial < 200; ++trial) {
        Matrix3x4 pose;
        pose.rotation = massTestRotation(rng);
        pose.translation.set(coordinate(rng), coordinate(rng), coordinate(rng));
        MassProperties placed;
        placed.setSolidBox(Vector3{size(rng), size(rng), size(rng)}, nullptr);
        // The same box turned but not moved, so its tensor is still about its own centre. The
        // lambda turns a copy because rotate changes the record it is called on, and placed must
        // reach transform unturned.
        const MassProperties centred = [&] {
            MassProperties turned = placed;
            return turned.rotate(pose.rotation);
        }();
        // Rotation comes first and translation second; in the other order the centre of mass would
        // be turned too and would not equal the translation checked below.
        placed.transform(pose);

        // I_origin = I_cm + m (|c|^2 E - c c^T), in double from the rotated tensor about the centre.
        const double c[3] = {pose.translation.x, pose.translation.y, pose.translation.z};
        const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        // Both terms count because the shift can cancel inside an element. For c = (3, 0, 0), cc
        // is 9 and the shift of element (0, 0) is m * (9 - 9) = 0, yet its rounding is still on
        // the scale of 9 m.
        const double tolerance = 2e-6 * (massTestLargest(centred.inertia) + centred.mass * cc);
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                const double expected =
                    centred.inertia.at(r, k) + centred.mass * ((r == k ? cc : 0.0) - c[r] * c[k]);
                EXPECT_NEAR(placed.inertia.at(r, k), expected, tolerance) << trial << " " << r << k;
            }
        }
        // Exact equality holds because the centre starts at zero: turning it leaves zero, and
        // adding the translation to zero does not round.
        EXPECT_EQ(placed.centerOfMass.x, pose.translation.x);
        EXPECT_EQ(placed.centerOfMass.y, pose.translation.y);
        EXPECT_EQ(placed.centerOfMass.z, pose.translation.z);
    }
}

TEST(PrimitiveMassTest, TranslatingThereAndBackReturnsTheTensor) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    for (int trial = 0; trial < 200; ++trial) {
        Matrix3x4 pose;
        pose.rotation = massTestRotation(rng);
        pose.translation.set(coordinate(rng), coordinate(rng), coordinate(rng));
        MassProperties record;
        // The remainder runs through the three valid axes in turn, and the pose puts the centre
        // away from the origin before the round trip starts.
        record.setSolidCylinder(trial % 3, 0.8f, 1.3f, &pose);
        const MassProperties start = record;
        const Vector3 d{coordinate(rng), coordinate(rng), coordinate(rng)};
        Vector3 back;
        d.negatedInto(back);
        record.translate(d).translate(back);
        // Looser than in the parallel-axis test: the tensor between the two moves can be much
        // larger than the starting one, and its rounding remains after the second move takes the
        // shift out.
        const double tolerance = 1e-5 * massTestLargest(start.inertia);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(record.inertia.m[i], start.inertia.m[i], tolerance) << trial << " " << i;
    }
}

TEST(PrimitiveMassTest, TranslatingByZeroLeavesTheRecordBitIdentical) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.set(0.3f, -1.7f, 2.2f);
    MassProperties record;
    record.setSolidSphere(0.9f, &pose);
    const MassProperties start = record;
    // The mixed signs check that a negative zero also counts as no movement. The centre is off the
    // origin, so the record has non-zero values that needless arithmetic could disturb.
    record.translate(Vector3{0.0f, -0.0f, 0.0f});
    EXPECT_EQ(std::memcmp(&record, &start, sizeof(MassProperties)), 0);
}

TEST(PrimitiveMassTest, MovingToTheCentreOfMassLeavesTheCentreAtZero) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.set(1.0f, 2.0f, -3.0f);
    MassProperties record;
    // Edges of 1 give mass 1. In place, element (0, 0) is 1 / 6 + (4 + 9), about 13.167, and
    // element (0, 1) is -(1 * 2) = -2; the move has to remove the 13 and the -2 again.
    record.setSolidBox(Vector3{0.5f, 0.5f, 0.5f}, &pose).moveToCenterOfMass();
    EXPECT_TRUE(record.centerOfMass.isZero());
    // Back at the centre the box's tensor is diagonal again: (m / 3) (2 e^2) with m = 1.
    EXPECT_NEAR(record.inertia.at(0, 0), 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(record.inertia.at(0, 1), 0.0, 1e-6);
}

// Reads 13 floats from expected: the tensor at 0 to 8 in the storage order of inertia.m, the
// centre at 9 to 11 and the mass at 12. The case index and step only label failures.
void expectRecord(const MassProperties& actual, const float* expected, int caseIndex, int step) {
    double scale = 0.0;
    for (int i = 0; i < 9; ++i)
        scale = std::fmax(scale, std::fabs(expected[i]));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.inertia.m[i], expected[i], 1e-6 * scale)
            << caseIndex << " step " << step << " " << i;
    const float* centre = expected + 9;
    // The floor of 1 keeps the tolerance usable once the centre has been moved to zero, where a
    // purely relative one would shrink to nothing.
    const float centreScale = std::fmax(
        1.0f, std::fmax(std::fabs(centre[0]), std::fmax(std::fabs(centre[1]), std::fabs(centre[2]))));
    EXPECT_NEAR(actual.centerOfMass.x, centre[0], 1e-6 * centreScale) << caseIndex << " step " << step;
    EXPECT_NEAR(actual.centerOfMass.y, centre[1], 1e-6 * centreScale) << caseIndex << " step " << step;
    EXPECT_NEAR(actual.centerOfMass.z, centre[2], 1e-6 * centreScale) << caseIndex << " step " << step;
    EXPECT_NEAR(actual.mass, expected[12], 1e-6 * std::fabs(expected[12])) << caseIndex << " step " << step;
}

TEST(PrimitiveMassTest, PlacedRecordsAddRotateAndCentreAsTheBinary32RenderingDoes) {
    int caseIndex = 0;
    for (const PrimitiveMassReferenceCase& reference : kPrimitiveMassReference) {
        // Starts the sum with no mass or tensor, so the first shape added is not mixed with
        // anything.
        MassProperties sum(true);
        for (const PrimitiveMassReferenceShape& shape : reference.shapes) {
            Matrix3x4 pose;
            // Raw copy, so the table has to list the elements in the storage order of
            // Matrix3x3::m.
            std::memcpy(pose.rotation.m, shape.rotation, sizeof(pose.rotation.m));
            pose.translation.set(shape.translation[0], shape.translation[1], shape.translation[2]);
            const float* d = shape.dimensions;
            // Kind 0 is a box with three half extents and kind 1 a sphere with its radius in d[0].
            // Any other value is taken as a cylinder with radius d[0] and half height d[1], the
            // only kind that reads the axis.
            if (shape.kind == 0)
                sum.addSolidBox(shape.density, Vector3{d[0], d[1], d[2]}, &pose);
            else if (shape.kind == 1)
                sum.addSolidSphere(shape.density, d[0], &pose);
            else
                sum.addSolidCylinder(shape.density, shape.axis, d[0], d[1], &pose);
        }
        expectRecord(sum, reference.records[0], caseIndex, 0);
        Matrix3x3 turn;
        std::memcpy(turn.m, reference.turn, sizeof(turn.m));
        // The three steps act on one record in sequence, so an error in an earlier step also shows
        // in the later ones.
        sum.rotate(turn);
        expectRecord(sum, reference.records[1], caseIndex, 1);
        sum.moveToCenterOfMass();
        expectRecord(sum, reference.records[2], caseIndex, 2);
        ++caseIndex;
    }
}

TEST(PrimitiveMassTest, DensityScalesTensorAndMassButNotTheCentre) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.set(1.0f, 0.0f, 0.0f);
    MassProperties unit(true), dense(true);
    // Density is the first argument and radius the second. Both the sphere's own moment and its
    // shift scale with mass: element (1, 1) is 0.1 m + m, about 0.576 at density 1 and 1.728 at
    // density 3.
    unit.addSolidSphere(1.0f, 0.5f, &pose);
    dense.addSolidSphere(3.0f, 0.5f, &pose);
    EXPECT_FLOAT_EQ(dense.mass, 3.0f * unit.mass);
    EXPECT_FLOAT_EQ(dense.inertia.at(1, 1), 3.0f * unit.inertia.at(1, 1));
    EXPECT_EQ(dense.centerOfMass.x, unit.centerOfMass.x);
}

TEST(PrimitiveMassTest, VolumesFollowTheirFormulasAndZeroRules) {
    // Positive zeros are left out of the product, giving 2 * 3 = 6; with nothing left to multiply
    // the result is 1.
    EXPECT_EQ(productOfNonZeroComponents(Vector3{0.0f, 2.0f, 3.0f}), 6.0f);
    EXPECT_EQ(productOfNonZeroComponents(Vector3{0.0f, 0.0f, 0.0f}), 1.0f);
    // A negative zero is not left out and makes the product -0. The equality below accepts either
    // zero, so the sign bit is checked separately.
    const float negativeZeroProduct = productOfNonZeroComponents(Vector3{2.0f, -0.0f, 3.0f});
    EXPECT_EQ(negativeZeroProduct, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZeroProduct));
    // Takes full edges, 2 * 3 * 4 = 24, unlike setSolidBox, which takes half extents.
    EXPECT_EQ(boxVolume(Vector3{2.0f, 3.0f, 4.0f}), 24.0f);
    EXPECT_NEAR(sphereVolume(2.0f), 4.0 / 3.0 * kMassTestPi * 8.0, 1e-5);
    EXPECT_NEAR(ellipsoidVolume(Vector3{1.0f, 2.0f, 3.0f}), 4.0 / 3.0 * kMassTestPi * 6.0, 1e-5);
    // The second argument is half the height, so 2 stands for a height of 4; coneVolume below
    // takes the full height and ignores its sign.
    EXPECT_NEAR(cylinderVolume(0.5f, 2.0f), kMassTestPi * 0.25 * 4.0, 1e-6);
    EXPECT_NEAR(coneVolume(1.5f, 2.0f), kMassTestPi / 3.0 * 2.25 * 2.0, 1e-5);
    EXPECT_EQ(coneVolume(1.5f, -2.0f), coneVolume(1.5f, 2.0f));
}

TEST(PrimitiveMassTest, UtilityInertiaDiagonalsDescribeTheSameBoxAsTheRecord) {
    // Full dimensions (1, 4, 2.5) are half extents (0.5, 2, 1.25).
    MassProperties record;
    record.setSolidBox(Vector3{0.5f, 2.0f, 1.25f}, nullptr);
    const Vector3 diagonal = boxInertiaDiagonal(record.mass, 1.0f, 4.0f, 2.5f);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(diagonal[axis], record.inertia.at(axis, axis), 1e-5 * diagonal[axis]);
    // The flag selects a hollow sphere, 2/3 m r^2 = 12, over a solid one, 2/5 m r^2 = 7.2.
    EXPECT_NEAR(sphereInertiaDiagonal(2.0f, 3.0f, true).x, 2.0 / 3.0 * 2.0 * 9.0, 1e-5);
    EXPECT_NEAR(sphereInertiaDiagonal(2.0f, 3.0f, false).z, 0.4 * 2.0 * 9.0, 1e-5);
}

} // namespace
} // namespace vireo::physicssdk
