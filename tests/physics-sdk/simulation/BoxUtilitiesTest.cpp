// Box, matrix and floating-point helpers: the strict point-in-box test (a point
// on a face is outside) on a turned column box; the column corners against
// their signs along the rotation's columns and the edge table joining corners
// one axis apart; the corner directions; the capsule around a box by the axis
// preference (z, then y, then x; a cube gives a zero-length capsule along x);
// the rigid inverse of a non-symmetric rotation, in place too; box inside box
// at its boundary; the row box corners, triangles wound outward with their
// normals, and an out-of-range triangle reported with nothing written; the face
// planes of both conventions through their faces; the 4x4 inverse against the
// identity and a singular matrix left unchanged; the rounding switches seen in
// a quotient and the precision and exception switches in the control word.
#include "physics-sdk/simulation/BoxUtilities.h"
#include "host/FloatControl.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk::simulation {
namespace {

// A box turned by a non-symmetric rotation: a third of a turn about (1, 1, 1),
// which maps x to y, y to z and z to x (its columns are y, z and x).
OrientedBox boxUtilityTurnedBox() {
    OrientedBox box;
    box.centre.set(1.0f, 2.0f, 3.0f);
    box.extents.set(0.5f, 1.0f, 2.0f);
    box.rotation.setElements(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    return box;
}

Vector3 boxUtilityCross(const Vector3& a, const Vector3& b) {
    Vector3 out;
    return a.crossProductInto(out, b);
}

Vector3 boxUtilityMinus(const Vector3& a, const Vector3& b) {
    Vector3 out;
    return a.subtractInto(out, b);
}

TEST(BoxUtilitiesTest, PointsStrictlyInsideAColumnBoxAreInAndPointsOnAFaceAreNot) {
    const OrientedBox box = boxUtilityTurnedBox();
    // Column 0 is world y: the extent 0.5 reaches y = 2.5; column 2 is world x:
    // the extent 2 reaches x = 3.
    EXPECT_TRUE(isPointInBox(box, Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(isPointInBox(box, Vector3{2.9f, 2.4f, 3.9f}));
    EXPECT_FALSE(isPointInBox(box, Vector3{1.0f, 2.5f, 3.0f}));
    EXPECT_FALSE(isPointInBox(box, Vector3{3.0f, 2.0f, 3.0f}));
    EXPECT_FALSE(isPointInBox(box, Vector3{1.0f, 2.0f, 4.5f}));
}

TEST(BoxUtilitiesTest, ColumnCornersFollowTheSignOrderAndTheEdgeTableJoinsCornersOneAxisApart) {
    const OrientedBox box = boxUtilityTurnedBox();
    Vector3 corners[8];
    ASSERT_FALSE(computeBoxCorners(box, nullptr));
    ASSERT_TRUE(computeBoxCorners(box, corners));
    const int signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                             {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        // local (a, b, c) goes to world (c, a, b) + centre.
        const float a = signs[i][0] * 0.5f, b = signs[i][1] * 1.0f, c = signs[i][2] * 2.0f;
        EXPECT_FLOAT_EQ(corners[i].x, 1.0f + c) << i;
        EXPECT_FLOAT_EQ(corners[i].y, 2.0f + a) << i;
        EXPECT_FLOAT_EQ(corners[i].z, 3.0f + b) << i;
    }
    const uint32_t(*edges)[2] = getBoxEdgeTable();
    for (int e = 0; e < 12; ++e) {
        int differing = 0;
        for (int k = 0; k < 3; ++k) {
            differing += signs[edges[e][0]][k] != signs[edges[e][1]][k] ? 1 : 0;
        }
        EXPECT_EQ(differing, 1) << e;
        for (int f = 0; f < e; ++f) {
            const bool same = (edges[e][0] == edges[f][0] && edges[e][1] == edges[f][1]) ||
                              (edges[e][0] == edges[f][1] && edges[e][1] == edges[f][0]);
            EXPECT_FALSE(same) << e << " " << f;
        }
    }
    Vector3 directions[8];
    ASSERT_FALSE(computeBoxCornerDirections(box, nullptr));
    ASSERT_TRUE(computeBoxCornerDirections(box, directions));
    for (int i = 0; i < 8; ++i) {
        const float s = 1.0f / std::sqrt(3.0f);
        EXPECT_FLOAT_EQ(directions[i].x, signs[i][2] * s) << i;
        EXPECT_FLOAT_EQ(directions[i].y, signs[i][0] * s) << i;
        EXPECT_FLOAT_EQ(directions[i].z, signs[i][1] * s) << i;
    }
}

TEST(BoxUtilitiesTest, TheCapsuleAroundABoxRunsAlongItsLargestExtentAndACubeGivesAPointCapsuleAlongX) {
    struct Case {
        Vector3 extents;
        int axis;
        float radius;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, 0, 1.0f}, {{1.0f, 2.0f, 2.0f}, 1, 1.5f}, {{3.0f, 1.0f, 2.0f}, 0, 1.5f},
        {{1.0f, 2.0f, 4.0f}, 2, 1.5f}, {{2.0f, 2.0f, 1.0f}, 0, 1.5f}, {{1.0f, 3.0f, 1.0f}, 1, 1.0f},
    };
    for (const Case& c : cases) {
        OrientedBox box = boxUtilityTurnedBox();
        box.extents = c.extents;
        CapsuleVolume capsule;
        computeCapsuleAroundBox(box, capsule);
        EXPECT_FLOAT_EQ(capsule.radius, c.radius);
        Vector3 axis;
        box.rotation.columnInto(c.axis, axis);
        const float half = c.extents[c.axis] - c.radius;
        EXPECT_FLOAT_EQ(capsule.ends[0].x, box.centre.x + half * axis.x);
        EXPECT_FLOAT_EQ(capsule.ends[0].y, box.centre.y + half * axis.y);
        EXPECT_FLOAT_EQ(capsule.ends[0].z, box.centre.z + half * axis.z);
        EXPECT_FLOAT_EQ(capsule.ends[1].x, box.centre.x - half * axis.x);
        EXPECT_FLOAT_EQ(capsule.ends[1].y, box.centre.y - half * axis.y);
        EXPECT_FLOAT_EQ(capsule.ends[1].z, box.centre.z - half * axis.z);
    }
}

TEST(BoxUtilitiesTest, TheRigidInverseUndoesANonSymmetricTransformAlsoInPlace) {
    Matrix3x4 pose;
    pose.rotation = boxUtilityTurnedBox().rotation;
    pose.translation.set(1.0f, -2.0f, 5.0f);
    Matrix3x4 inverse;
    invertRigidTransform(inverse, pose);
    const Vector3 p{0.25f, 4.0f, -3.0f};
    Vector3 moved;
    pose.rotation.transformInto(p, moved);
    moved.addInPlace(pose.translation);
    Vector3 back;
    inverse.rotation.transformInto(moved, back);
    back.addInPlace(inverse.translation);
    EXPECT_FLOAT_EQ(back.x, p.x);
    EXPECT_FLOAT_EQ(back.y, p.y);
    EXPECT_FLOAT_EQ(back.z, p.z);
    Matrix3x4 inPlace = pose;
    invertRigidTransform(inPlace, inPlace);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(inPlace.rotation.m[i], inverse.rotation.m[i]);
    }
    EXPECT_EQ(inPlace.translation.x, inverse.translation.x);
    EXPECT_EQ(inPlace.translation.y, inverse.translation.y);
    EXPECT_EQ(inPlace.translation.z, inverse.translation.z);
}

TEST(BoxUtilitiesTest, ABoxIsInsideAnotherUpToTouchingItsFacesAndNotBeyond) {
    const OrientedBox outer = boxUtilityTurnedBox();
    OrientedBox inner;
    inner.rotation.setIdentity();
    // Identity axes against the outer's (y, z, x): the inner's x extent meets the
    // outer's third axis.
    inner.extents.set(1.0f, 0.25f, 0.5f);
    inner.centre.set(2.0f, 2.0f, 3.0f); // x reach 3 = the outer's face at x = 3
    EXPECT_TRUE(isBoxInsideBox(inner, outer));
    inner.centre.set(2.01f, 2.0f, 3.0f);
    EXPECT_FALSE(isBoxInsideBox(inner, outer));
    inner.centre.set(1.0f, 2.3f, 3.0f); // y reach 2.55 beyond 2.5
    EXPECT_FALSE(isBoxInsideBox(inner, outer));
    EXPECT_FALSE(isBoxInsideBox(outer, inner));
}

TEST(BoxUtilitiesTest, RowBoxTrianglesAreWoundOutwardAlongTheirNormalsAndABadIndexWritesNothing) {
    const OrientedBox box = boxUtilityTurnedBox();
    Vector3 corners[8];
    ASSERT_FALSE(computeBoxCornersRowBox(box, nullptr));
    ASSERT_TRUE(computeBoxCornersRowBox(box, corners));
    const uint32_t(*triangles)[3] = getBoxTriangleTable();
    for (uint32_t t = 0; t < 12; ++t) {
        const Vector3& a = corners[triangles[t][0]];
        const Vector3 n = boxUtilityCross(boxUtilityMinus(corners[triangles[t][1]], a),
                                          boxUtilityMinus(corners[triangles[t][2]], a));
        Vector3 normal;
        getBoxTriangleNormal(box, t, normal);
        const float length = std::sqrt(n.dot(n));
        EXPECT_NEAR(n.x / length, normal.x, 1e-6f) << t;
        EXPECT_NEAR(n.y / length, normal.y, 1e-6f) << t;
        EXPECT_NEAR(n.z / length, normal.z, 1e-6f) << t;
        // Outward: the centre is behind the triangle.
        EXPECT_LT(boxUtilityMinus(box.centre, a).dot(normal), 0.0f) << t;
    }
    // The report goes through an SDK root's output stream.
    installSdkRootLayer();
    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &stream, kEngineSdkDescriptor, &code);
    ASSERT_NE(root, nullptr);
    stream.reports.clear();
    Vector3 untouched{7.0f, 7.0f, 7.0f};
    getBoxTriangleNormal(box, 12, untouched);
    ASSERT_EQ(stream.reports.size(), 1u);
    EXPECT_EQ(stream.reports[0].code, kPhysicsErrorInvalidOperation);
    root->release();
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
    EXPECT_EQ(untouched.x, 7.0f);
    EXPECT_EQ(untouched.y, 7.0f);
    EXPECT_EQ(untouched.z, 7.0f);
}

TEST(BoxUtilitiesTest, FacePlanesOfBothConventionsPassThroughTheirFacesFacingOut) {
    const OrientedBox box = boxUtilityTurnedBox();
    for (int convention = 0; convention < 2; ++convention) {
        Plane planes[6];
        Vector3 corners[8];
        if (convention == 0) {
            computeBoxPlanes(box, planes);
            computeBoxCornersRowBox(box, corners);
        } else {
            computeColumnBoxPlanes(box, planes);
            computeBoxCorners(box, corners);
        }
        for (int p = 0; p < 6; ++p) {
            EXPECT_LT(planes[p].distanceTo(box.centre), 0.0f) << convention << " " << p;
            // Four corners lie on each plane, the other four behind it.
            int on = 0;
            for (const Vector3& c : corners) {
                const float d = planes[p].distanceTo(c);
                EXPECT_LE(d, 1e-5f);
                on += std::fabs(d) < 1e-5f ? 1 : 0;
            }
            EXPECT_EQ(on, 4) << convention << " " << p;
        }
    }
}

TEST(BoxUtilitiesTest, TheColumnBoxOfLocalBoundsMovesTheirCentreByThePose) {
    MinMaxBox bounds;
    bounds.set(0.0f, -1.0f, 2.0f, 2.0f, 1.0f, 6.0f);
    Matrix3x4 pose;
    pose.rotation = boxUtilityTurnedBox().rotation;
    pose.translation.set(10.0f, 20.0f, 30.0f);
    const OrientedBox box = columnBoxOfLocalBounds(bounds, pose);
    // Local centre (1, 0, 4) goes to (4, 1, 0) + translation.
    EXPECT_FLOAT_EQ(box.centre.x, 14.0f);
    EXPECT_FLOAT_EQ(box.centre.y, 21.0f);
    EXPECT_FLOAT_EQ(box.centre.z, 30.0f);
    EXPECT_FLOAT_EQ(box.extents.x, 1.0f);
    EXPECT_FLOAT_EQ(box.extents.y, 1.0f);
    EXPECT_FLOAT_EQ(box.extents.z, 2.0f);
}

TEST(BoxUtilitiesTest, TheFourByFourInverseTimesTheMatrixIsTheIdentityAndASingularMatrixStays) {
    const float m[16] = {2, 0, 1, 3, 1, 1, 0, 2, 0, 4, 1, 1, 3, 0, 0, 1};
    float inverse[16];
    for (int i = 0; i < 16; ++i) {
        inverse[i] = m[i];
    }
    invert4x4InPlace(inverse);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += double(m[4 * r + k]) * inverse[4 * k + c];
            }
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-5) << r << "," << c;
        }
    }
    // The cofactor's sign follows row + column: the minor of (0, 1) enters
    // negated.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(cofactor4x4(identity, 0, 0), 1.0f);
    const float swapped[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(cofactor4x4(swapped, 0, 1), -1.0f);
    float singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 2, 1};
    const float before[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 2, 1};
    invert4x4InPlace(singular);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(singular[i], before[i]) << i;
    }
}

// Puts the calling thread's floating-point units back as they were.
class BoxUtilitiesFloatScope {
public:
    BoxUtilitiesFloatScope() : m_state(saveFloatUnitState()) {}
    ~BoxUtilitiesFloatScope() { restoreFloatUnitState(m_state); }
    BoxUtilitiesFloatScope(const BoxUtilitiesFloatScope&) = delete;
    BoxUtilitiesFloatScope& operator=(const BoxUtilitiesFloatScope&) = delete;

private:
    FloatUnitState m_state;
};

float boxUtilityThird(float numerator) {
    volatile float n = numerator;
    volatile float d = 3.0f;
    return n / d;
}

TEST(BoxUtilitiesTest, TheRoundingSwitchesRoundAQuotientTheirWay) {
    BoxUtilitiesFloatScope scope;
    setRoundingDown();
    const float down = boxUtilityThird(1.0f);
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatRoundingMask, kFloatRoundDown);
    setRoundingUp();
    const float up = boxUtilityThird(1.0f);
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatRoundingMask, kFloatRoundUp);
    setRoundingTowardZero();
    const float towardZero = boxUtilityThird(-1.0f);
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatRoundingMask, kFloatRoundTowardZero);
    setRoundingNearest();
    const float nearest = boxUtilityThird(1.0f);
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatRoundingMask, kFloatRoundNearest);
    EXPECT_EQ(std::nextafter(down, 1.0f), up);
    EXPECT_TRUE(nearest == down || nearest == up);
    EXPECT_EQ(towardZero, -down);
}

TEST(BoxUtilitiesTest, ThePrecisionAndExceptionSwitchesSetTheirControlFields) {
    BoxUtilitiesFloatScope scope;
    setFloatPrecision24();
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatPrecisionMask, kFloatPrecision24);
    setFloatPrecision53();
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatPrecisionMask, kFloatPrecision53);
    setFloatPrecision64();
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatPrecisionMask, kFloatPrecision64);
    setFloatExceptionsMasked(false);
    const uint32_t unmasked = controlFloatingPoint(0, 0) & kFloatExceptionMask;
    setFloatExceptionsMasked(true);
    EXPECT_EQ(unmasked, 0u);
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatExceptionMask, kFloatExceptionMask);
}

} // namespace
} // namespace vireo::physicssdk::simulation
