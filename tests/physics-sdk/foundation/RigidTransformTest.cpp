// Covers the SDK's rigid transform and quaternion operations against the test's own double-precision
// formulas: transposed products (both forms and in place), transposes (into, free form, assigned onto
// itself), columns and rows, the point transforms of a 3x4 pose and its rigid inverse (round trips of
// random points), the 4x4 export (the rotation block and the fixed 0, 0, 0, 1 row), Hamilton products,
// rotation by a quaternion (identity, random unit ones, a length-2 one left unnormalised), pose composition
// (identity on either side, against rotating twice), and the shared small routines on vectors,
// quaternions, matrices and poses (sign-mask negation, bitwise difference, conjugate, swaps, unsigned
// minimum and maximum, parity).

#include "physics-sdk/foundation/SdkMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vireo::physicssdk {
namespace {

// Checks products, transposes, pose transforms and quaternion rotations by comparing the SDK's
// float results with hand-worked small numbers, double-precision sums or a second route to the
// same point. Random rotations and vectors come from the two generators below; each random test
// seeds its own engine with a constant, so tests share no state and a failing case repeats from
// run to run. The quaternion rotation test sends each random rotation through this row-by-column
// double matrix to get its expected point. Vector results end in one shared comparison whose
// tolerance says whether rounding is allowed.
struct RigidTestRotation {
    double m[3][3];
};

// The rotation matrix of a unit quaternion, in double precision.
RigidTestRotation rigidTestMatrixOf(const Quaternion& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return RigidTestRotation{{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                              {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                              {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

// Four independent normal draws divided by their length give a direction uniform over the 4D unit
// sphere, so the rotations favour no axis or angle.
Quaternion rigidTestRandomRotation(std::mt19937& random) {
    std::normal_distribution<double> g(0.0, 1.0);
    // Elements of a braced list are evaluated left to right, so the draws reach c in a fixed order
    // and a seed keeps giving the same rotations.
    double c[4] = {g(random), g(random), g(random), g(random)};
    const double n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    // The division happens in double and each quotient is rounded once, so the float quaternion's
    // length is 1 to within float rounding.
    return Quaternion{static_cast<float>(c[0] / n), static_cast<float>(c[1] / n),
                      static_cast<float>(c[2] / n), static_cast<float>(c[3] / n)};
}

Vector3 rigidTestRandomVector(std::mt19937& random, float range) {
    std::uniform_real_distribution<float> u(-range, range);
    // Braces also fix the order of these three draws; as plain function arguments they could be
    // evaluated in any order.
    return Vector3{u(random), u(random), u(random)};
}

// A tolerance of 0 demands equal values, though +0 and -0 still match. Callers using 0 therefore
// need expected numbers that a float holds exactly, such as -3.5.
void rigidTestExpectNear(const Vector3& actual, double ex, double ey, double ez, double tolerance) {
    EXPECT_NEAR(actual.x, ex, tolerance);
    EXPECT_NEAR(actual.y, ey, tolerance);
    EXPECT_NEAR(actual.z, ez, tolerance);
}

// The elements are given row by row. The nine values are distinct and the matrix is not symmetric,
// so a mixed-up row and column shows. Its determinant is 0, so it has no inverse and is no
// rotation: it suits checks of element placement, not of rigid inverses.
Matrix3x3 rigidTestMatrix() {
    Matrix3x3 m;
    m.setElements(1, 2, 3, 4, 5, 6, 7, 8, 9);
    return m;
}

TEST(RigidTransformTest, TransposedProductsSumDownTheColumnsInEveryForm) {
    const Matrix3x3 m = rigidTestMatrix();
    const Vector3 v{1, -2, 0.5f};
    // transpose(M) v: (1 - 8 + 3.5, 2 - 10 + 4, 3 - 12 + 4.5).
    Vector3 out;
    rigidTestExpectNear(m.transposeTransformInto(v, out), -3.5, -4, -4.5, 0);
    Vector3 second;
    rigidTestExpectNear(transposeTransformInto(v, second, m), -3.5, -4, -4.5, 0);
    // In place, the old components must be read before being overwritten. If x became -3.5 first,
    // y would come out as 2 * -3.5 - 10 + 4 = -13 instead of -4.
    Vector3 inPlace = v;
    rigidTestExpectNear(m.transposeTransformInPlace(inPlace), -3.5, -4, -4.5, 0);
    // M v: (1 - 4 + 1.5, 4 - 10 + 3, 7 - 16 + 4.5).
    rigidTestExpectNear(m.multiplyVectorInto(out, v), -1.5, -3, -4.5, 0);
}

TEST(RigidTransformTest, ATransposeAssignedOntoItselfIsTheWholeTranspose) {
    Matrix3x3 m = rigidTestMatrix();
    // Source and destination are the same object. Writing 4 into element 1 before its old 2 was
    // saved would leave element 3 at 4 instead of 2.
    m.assignTransposed(m);
    const float expected[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(m.m[i], expected[i]) << i;
    }
    Matrix3x3 other;
    other.assignTransposed(rigidTestMatrix());
    Matrix3x3 viaInto;
    rigidTestMatrix().transposeInto(viaInto);
    Matrix3x3 viaFree;
    transposeInto(viaFree, rigidTestMatrix());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(other.m[i], expected[i]) << i;
        EXPECT_EQ(viaInto.m[i], expected[i]) << i;
        EXPECT_EQ(viaFree.m[i], expected[i]) << i;
    }
}

TEST(RigidTransformTest, ColumnsRowsZeroAndProductsPlaceTheirElements) {
    Matrix3x3 m;
    m.setZeroMatrix();
    for (float e : m.m) {
        EXPECT_EQ(e, 0.0f);
    }
    // Column 1 lies at indices 1, 4 and 7, a stride of three, because the elements are stored by
    // rows.
    m.setColumn(1, Vector3{7, 8, 9});
    EXPECT_EQ(m.m[1], 7.0f);
    EXPECT_EQ(m.m[4], 8.0f);
    EXPECT_EQ(m.m[7], 9.0f);
    m.setRows(Vector3{1, 2, 3}, Vector3{4, 5, 6}, Vector3{7, 8, 9});
    const Matrix3x3 expected = rigidTestMatrix();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(m.m[i], expected.m[i]);
    }
    // M M for M = [1 2 3; 4 5 6; 7 8 9].
    Matrix3x3 square;
    m.multiplyIntoOutSecond(square, m);
    // The first element is 1 * 1 + 2 * 4 + 3 * 7 = 30. Integers this small are exact in a float,
    // so equality is the right check.
    const float product[9] = {30, 36, 42, 66, 81, 96, 102, 126, 150};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(square.m[i], product[i]) << i;
    }
}

TEST(RigidTransformTest, APoseAndItsRigidInverseTakeRandomPointsThereAndBack) {
    std::mt19937 random(5);
    for (int i = 0; i < 200; ++i) {
        Matrix3x4 pose;
        pose.rotation.fromQuaternion(rigidTestRandomRotation(random));
        pose.translation = rigidTestRandomVector(random, 50);
        const Vector3 p = rigidTestRandomVector(random, 10);
        Vector3 world;
        pose.transformPointInto(p, world);
        // The expected point is summed in double from the pose's own float elements, so the
        // comparison measures the rounding of the transform and not that of the quaternion
        // conversion.
        double expected[3];
        for (int r = 0; r < 3; ++r) {
            expected[r] = pose.translation[r];
            for (int c = 0; c < 3; ++c) {
                expected[r] += static_cast<double>(pose.rotation.at(r, c)) * p[c];
            }
        }
        // World coordinates can reach about 50 + 10 * sqrt(3) = 67, where neighbouring floats lie
        // 7.6e-6 apart, so 1e-4 leaves room for about 13 such steps.
        rigidTestExpectNear(world, expected[0], expected[1], expected[2], 1e-4);
        Vector3 outSecond;
        transformPointInto(pose, outSecond, p);
        EXPECT_EQ(outSecond.x, world.x);

        Matrix3x4 inverse;
        // An assertion rather than an expectation: without an inverse the checks below would read
        // a pose that was never filled.
        ASSERT_TRUE(pose.invertRigidInto(inverse));
        Vector3 back;
        inverse.transformPointInto(world, back);
        rigidTestExpectNear(back, p.x, p.y, p.z, 1e-4);
        // The same way back without building an inverse pose, first as a method and then as the
        // free form, which takes the output before the point.
        pose.inverseTransformPointInto(world, back);
        rigidTestExpectNear(back, p.x, p.y, p.z, 1e-4);
        inverseTransformPointInto(pose, back, world);
        rigidTestExpectNear(back, p.x, p.y, p.z, 1e-4);
    }
}

TEST(RigidTransformTest, TheFourByFourExportWritesTheRotationBlockTranslationAndAFixedLastRow) {
    ColumnMatrix4x4 out;
    // The filler 42 occurs in neither the matrix nor the fixed row, so an entry that still holds
    // it was not written.
    for (float& e : out.e) {
        e = 42.0f;
    }
    const Matrix3x3 m = rigidTestMatrix();
    out.setRotationBlock(m);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The export is stored by columns while the 3x3 is stored by rows: row 2, column 1
            // holds 8, at index 7 in the 3x3 and at 2 + 4 * 1 = 6 here.
            EXPECT_EQ(out.e[r + 4 * c], m.at(r, c));
        }
    }
    // Indices 3, 7, 11 and 15 form the last row and 12 to 14 the translation; setting the rotation
    // block must leave both alone.
    for (const int untouched : {3, 7, 11, 12, 13, 14, 15}) {
        EXPECT_EQ(out.e[untouched], 42.0f) << untouched;
    }
    Matrix3x4 pose;
    pose.setParts(m, Vector3{-1, -2, -3});
    out.fromMatrix3x4(pose);
    EXPECT_EQ(out.e[3], 0.0f);
    EXPECT_EQ(out.e[7], 0.0f);
    EXPECT_EQ(out.e[11], 0.0f);
    EXPECT_EQ(out.e[15], 1.0f);
    EXPECT_EQ(out.e[12], -1.0f);
    EXPECT_EQ(out.e[13], -2.0f);
    EXPECT_EQ(out.e[14], -3.0f);
    Vector3 moved;
    out.transformPoint(Vector3{1, 0, 0}, moved);
    rigidTestExpectNear(moved, 0, 2, 4, 0); // the first column (1, 4, 7) plus the translation
    ColumnMatrix4x4 copy;
    copy.copyFrom(out);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(copy.e[i], out.e[i]);
    }
}

TEST(RigidTransformTest, QuaternionRotationMatchesItsMatrixAndScalesByTheSquaredLength) {
    const Quaternion identity{0, 0, 0, 1};
    Vector3 out;
    const Vector3 v{1.5f, -2.25f, 3.0f};
    identity.rotateInto(out, v);
    // With u = 0 and w = 1 the rotation formula reduces to 2 (v (1 - 1/2)). Halving and doubling
    // these values is exact, hence the tolerance of 0.
    rigidTestExpectNear(out, v.x, v.y, v.z, 0);

    std::mt19937 random(17);
    for (int i = 0; i < 200; ++i) {
        const Quaternion q = rigidTestRandomRotation(random);
        const Vector3 p = rigidTestRandomVector(random, 5);
        const RigidTestRotation r = rigidTestMatrixOf(q);
        const double ex = r.m[0][0] * p.x + r.m[0][1] * p.y + r.m[0][2] * p.z;
        const double ey = r.m[1][0] * p.x + r.m[1][1] * p.y + r.m[1][2] * p.z;
        const double ez = r.m[2][0] * p.x + r.m[2][1] * p.y + r.m[2][2] * p.z;
        rigidTestExpectNear(q.rotateInto(out, p), ex, ey, ez, 1e-5);
        rigidTestExpectNear(q.rotateVector(p), ex, ey, ez, 1e-5);
        Vector3 moved;
        q.rotateThenTranslate(moved, p, Vector3{1, 2, 3});
        // The translation is added after the rotation and is not rotated itself.
        rigidTestExpectNear(moved, ex + 1, ey + 2, ez + 3, 1e-5);
    }

    // Nothing normalises: twice the half turn about z, (0, 0, 2, 0), gives 2 (v (0 - 1/2) + 0 + u (u . v))
    // with u = (0, 0, 2): (1, 0, 0) goes to (-1, 0, 0), and (0, 0, 1) to 2 (-1/2 + 4) (0, 0, 1).
    const Quaternion doubled{0, 0, 2, 0};
    // The 1/2 in the formula is constant and does not grow with the quaternion, so a length of 2
    // is no uniform scale: across the axis the length stays 1, along it it becomes 7.
    rigidTestExpectNear(doubled.rotateInto(out, Vector3{1, 0, 0}), -1, 0, 0, 0);
    rigidTestExpectNear(doubled.rotateInto(out, Vector3{0, 0, 1}), 0, 0, 7, 0);
}

TEST(RigidTransformTest, TheHamiltonProductRotatesLikeTheTwoRotationsInTurn) {
    std::mt19937 random(23);
    for (int i = 0; i < 100; ++i) {
        const Quaternion a = rigidTestRandomRotation(random);
        const Quaternion b = rigidTestRandomRotation(random);
        Quaternion ab;
        // The output comes first, and the receiver is the left factor: ab applies b to a point and
        // then a.
        a.multiplyInto(ab, b);
        const Vector3 p = rigidTestRandomVector(random, 3);
        Vector3 viaB;
        b.rotateInto(viaB, p);
        Vector3 twice;
        a.rotateInto(twice, viaB);
        Vector3 once;
        ab.rotateInto(once, p);
        rigidTestExpectNear(once, twice.x, twice.y, twice.z, 1e-5);
    }
    // i j = k, j i = -k.
    Quaternion k;
    Quaternion{1, 0, 0, 0}.multiplyInto(k, Quaternion{0, 1, 0, 0});
    EXPECT_EQ(k.z, 1.0f);
    Quaternion{0, 1, 0, 0}.multiplyInto(k, Quaternion{1, 0, 0, 0});
    // Swapping the factors flips the sign, so a product taken in the wrong order fails here.
    EXPECT_EQ(k.z, -1.0f);
}

TEST(RigidTransformTest, ComposingWithTheIdentityOnEitherSideGivesTheOtherPose) {
    std::mt19937 random(31);
    RigidPose identity;
    setIdentityPose(identity);
    for (int i = 0; i < 50; ++i) {
        RigidPose pose;
        pose.set(rigidTestRandomRotation(random), rigidTestRandomVector(random, 20));
        RigidPose left;
        identity.composeInto(left, pose);
        RigidPose right;
        pose.composeInto(right, identity);
        for (const RigidPose* out : {&left, &right}) {
            rigidTestExpectNear(out->position, pose.position.x, pose.position.y, pose.position.z, 1e-5);
            // q and -q are the same rotation, yet the components are compared directly: a product
            // with the identity must also keep the sign.
            EXPECT_NEAR(out->rotation.x, pose.rotation.x, 1e-6);
            EXPECT_NEAR(out->rotation.y, pose.rotation.y, 1e-6);
            EXPECT_NEAR(out->rotation.z, pose.rotation.z, 1e-6);
            EXPECT_NEAR(out->rotation.w, pose.rotation.w, 1e-6);
        }
        // a * b applied to p is a applied to (b applied to p).
        RigidPose other;
        other.set(rigidTestRandomRotation(random), rigidTestRandomVector(random, 20));
        RigidPose composed;
        pose.composeInto(composed, other);
        const Vector3 p = rigidTestRandomVector(random, 4);
        Vector3 inner;
        // The right-hand pose acts first, its translation included, so that translation is then
        // rotated by the left-hand pose.
        other.rotation.rotateThenTranslate(inner, p, other.position);
        Vector3 twice;
        pose.rotation.rotateThenTranslate(twice, inner, pose.position);
        Vector3 once;
        composed.rotation.rotateThenTranslate(once, p, composed.position);
        rigidTestExpectNear(once, twice.x, twice.y, twice.z, 1e-4);
        RigidPose copied;
        copyPose(copied, composed);
        EXPECT_FALSE(copied.position.differsBitwise(composed.position));
        EXPECT_EQ(copied.rotation.w, composed.rotation.w);
    }
}

TEST(RigidTransformTest, SmallRoutinesWorkOnSignBitsAndWords) {
    Vector3 v{1.0f, 0.0f, -2.0f};
    v.negateBySignMask();
    EXPECT_EQ(v.x, -1.0f);
    // Comparing with == cannot tell -0 from +0, so the sign bit is read. Subtracting from zero
    // would have given +0.
    EXPECT_TRUE(std::signbit(v.y)) << "+0 becomes -0";
    EXPECT_EQ(v.z, 2.0f);
    EXPECT_TRUE((Vector3{0.0f, 1, 1}.differsBitwise(Vector3{-0.0f, 1, 1})))
        << "-0 and +0 differ in their bits";
    EXPECT_FALSE((Vector3{0.5f, 1, 1}.differsBitwise(Vector3{0.5f, 1, 1})));

    Quaternion conjugate;
    Quaternion{0.0f, 2.0f, -3.0f, 4.0f}.conjugateInto(conjugate);
    EXPECT_TRUE(std::signbit(conjugate.x));
    EXPECT_EQ(conjugate.y, -2.0f);
    EXPECT_EQ(conjugate.z, 3.0f);
    EXPECT_EQ(conjugate.w, 4.0f);

    Vector3 out;
    const Vector3 a{1, 2, 3};
    const Vector3 b{4, 5, 6};
    rigidTestExpectNear(a.sumInto(out, b), 5, 7, 9, 0);
    rigidTestExpectNear(a.differenceInto(out, b), -3, -3, -3, 0);
    rigidTestExpectNear(a.productInto(out, 2), 2, 4, 6, 0);
    rigidTestExpectNear(a.crossProductInto(out, b), -3, 6, -3, 0);
    rigidTestExpectNear(a.copyInto(out), 1, 2, 3, 0);
    Vector4 four;
    four.fromVector3AndW(a, 7);
    EXPECT_EQ(four.w, 7.0f);
    EXPECT_EQ(four.z, 3.0f);
    Segment segment{{1, 1, 1}, {2, 3, 4}};
    // The direction is the end minus the start and is not normalised.
    rigidTestExpectNear(segment.directionInto(out), 1, 2, 3, 0);

    float f0 = 1.0f;
    float f1 = 2.0f;
    EXPECT_EQ(swapFloats(&f0, &f1), &f0);
    EXPECT_EQ(f0, 2.0f);
    EXPECT_EQ(f1, 1.0f);
    // As a signed number 0xFFFFFFFF would be -1 and the smaller of the two, so these two checks
    // fail under a signed comparison.
    EXPECT_EQ(minUnsigned(0xFFFFFFFFu, 3u), 3u);
    EXPECT_EQ(maxUnsigned(0xFFFFFFFFu, 3u), 0xFFFFFFFFu);
    EXPECT_TRUE(isEvenNumber(0));
    EXPECT_FALSE(isEvenNumber(0xFFFFFFFFu));
    // Parity depends on the lowest bit alone; a set top bit must not matter.
    EXPECT_TRUE(isEvenNumber(0x80000000u));
}

} // namespace
} // namespace vireo::physicssdk
