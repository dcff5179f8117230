/*
 * Checks conversions between quaternions, matrices, Euler angles, axis-angle and direction vectors
 * by comparing them with references worked out another way: the sandwich product, rotations about
 * single axes and the Rodrigues formula. Random inputs come from generators with fixed seeds that
 * are local to each test, so the tests do not depend on their order. Since q and -q are the same
 * rotation, quaternions are mostly compared up to sign. Rotations act on column vectors, so in a
 * product the right-hand factor acts first.
 */
#include "math/Rotation.h"
#include "math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace vireo {
namespace {

constexpr float kRotationTestPi = 3.14159265358979f;

// Rotates v by a unit quaternion with the sandwich product q v q*, independent of the matrix code.
Vector3 rotationTestRotate(const Quaternion& q, const Vector3& v) {
    // The vector travels as a quaternion with w = 0. The conjugate equals the inverse only for
    // unit length; any other q would also scale the result by its squared length.
    const Quaternion p = {v.x, v.y, v.z, 0.0f};
    Quaternion t;
    quaternionMultiply(t, q, p);
    Quaternion r;
    quaternionMultiply(r, t, conjugateQuaternion(q));
    return {r.x, r.y, r.z};
}

// Rotation about one axis by the textbook matrices (row-major thinking, applied to column vectors).
Vector3 rotationTestAboutX(float a, const Vector3& v) {
    return {v.x, std::cos(a) * v.y - std::sin(a) * v.z, std::sin(a) * v.y + std::cos(a) * v.z};
}
// A positive angle turns z towards x here, as it turns y towards z about the x axis and x towards
// y about the z axis.
Vector3 rotationTestAboutY(float a, const Vector3& v) {
    return {std::cos(a) * v.x + std::sin(a) * v.z, v.y, -std::sin(a) * v.x + std::cos(a) * v.z};
}
Vector3 rotationTestAboutZ(float a, const Vector3& v) {
    return {std::cos(a) * v.x - std::sin(a) * v.y, std::sin(a) * v.x + std::cos(a) * v.y, v.z};
}

void expectVectorNear(const Vector3& a, const Vector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Two quaternions describe the same rotation when they are equal up to sign.
void expectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance) {
    // For unit quaternions the dot product is the cosine of half the angle between the rotations.
    // A tolerance of 1e-5 therefore lets through about 0.009 radians. A result that is not of unit
    // length generally fails as well.
    EXPECT_NEAR(std::fabs(dotQuaternion(a, b)), 1.0f, tolerance);
}

// Four independent normal samples, scaled to unit length, favour no direction, so orientations are
// spread evenly.
Quaternion rotationTestRandomUnit(std::mt19937& rng) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    Quaternion q = {n(rng), n(rng), n(rng), n(rng)};
    return normalizeQuaternion(q, q);
}

TEST(QuaternionProduct, ConjugateIsInverseAndProductAppliesRightFirst) {
    std::mt19937 rng(1);
    for (int i = 0; i < 20; ++i) {
        const Quaternion a = rotationTestRandomUnit(rng);
        const Quaternion b = rotationTestRandomUnit(rng);
        Quaternion id;
        quaternionMultiply(id, a, conjugateQuaternion(a));
        EXPECT_NEAR(id.x, 0.0f, 1e-6f);
        EXPECT_NEAR(id.y, 0.0f, 1e-6f);
        EXPECT_NEAR(id.z, 0.0f, 1e-6f);
        EXPECT_NEAR(id.w, 1.0f, 1e-6f);
        Quaternion ab;
        quaternionMultiply(ab, a, b);
        const Vector3 v = {0.3f, -1.2f, 2.0f};
        // Rotating by the product ab must equal rotating by b and then by a. Random rotations
        // rarely commute, so a product with swapped factors would fail.
        expectVectorNear(rotationTestRotate(ab, v), rotationTestRotate(a, rotationTestRotate(b, v)), 1e-5f);
    }
}

TEST(QuaternionToMatrix, MatrixRotatesLikeTheSandwichProduct) {
    std::mt19937 rng(2);
    for (int i = 0; i < 20; ++i) {
        const Quaternion q = rotationTestRandomUnit(rng);
        Matrix4x4 m;
        quaternionToMatrix4x4(q, m);
        const Vector3 v = {1.5f, -0.5f, 0.25f};
        expectVectorNear(m.multiplyVector3(v), rotationTestRotate(q, v), 1e-5f);
        // These entries belong to the last row and column, which a pure rotation leaves as in the
        // identity. They are expected as plain constants, hence the exact comparison.
        EXPECT_EQ(m.m[12], 0.0f);
        EXPECT_EQ(m.m[3], 0.0f);
        EXPECT_EQ(m.m[15], 1.0f);
    }
}

TEST(EulerAngles, ZeroIsIdentityAndQuarterTurnAboutYMapsZToX) {
    Quaternion q;
    // The sine of 0 and the cosine of 0 are exact, so the identity is expected without a
    // tolerance.
    eulerToQuaternion(q, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    eulerToQuaternion(q, Vector3{0.0f, kRotationTestPi / 2.0f, 0.0f});
    expectVectorNear(rotationTestRotate(q, Vector3{0.0f, 0.0f, 1.0f}), Vector3{1.0f, 0.0f, 0.0f}, 1e-6f);
}

TEST(EulerAngles, RotateAboutZThenXThenY) {
    const Vector3 e = {0.4f, -1.1f, 0.7f};
    Quaternion q;
    eulerToQuaternion(q, e);
    const Vector3 v = {0.2f, 0.9f, -1.3f};
    // The innermost call acts first, so this reads z, then x, then y. Three different angles that
    // are not zero make another order give another vector.
    const Vector3 expected = rotationTestAboutY(e.y, rotationTestAboutX(e.x, rotationTestAboutZ(e.z, v)));
    expectVectorNear(rotationTestRotate(q, v), expected, 1e-5f);
}

TEST(EulerAngles, RoundTripDescribesTheSameRotation) {
    std::mt19937 rng(3);
    // x stays inside ±pi/2, about 1.571. Beyond that the same rotation would come back as a
    // different set of angles, not merely shifted by whole turns, and the comparison below would
    // fail.
    std::uniform_real_distribution<float> xs(-1.4f, 1.4f);
    std::uniform_real_distribution<float> yz(-3.1f, 3.1f);
    for (int i = 0; i < 200; ++i) {
        const Vector3 e = {xs(rng), yz(rng), yz(rng)};
        Quaternion q;
        eulerToQuaternion(q, e);
        Vector3 back;
        quaternionToEuler(back, q);
        // Angles come back in [0, 2 pi) and differ from the inputs by whole turns.
        for (float diff : {back.x - e.x, back.y - e.y, back.z - e.z}) {
            // An input of -1.0 comes back as about 5.283. The difference of 6.283 is one whole
            // turn and is accepted.
            const float turns = diff / (2.0f * kRotationTestPi);
            EXPECT_NEAR(turns, std::round(turns), 1e-4f) << e.x << " " << e.y << " " << e.z;
        }
        Quaternion again;
        eulerToQuaternion(again, back);
        // Adding a whole turn to one angle flips the sign of the quaternion, so the two are
        // compared up to sign.
        expectSameRotation(q, again, 1e-5f);
    }
}

TEST(EulerAngles, GimbalBranchesAtExactlyPlusAndMinusOne) {
    // Row 1, column 2 = -sin x: x = +pi/2 gives -1, x = -pi/2 gives +1.
    for (float sign : {1.0f, -1.0f}) {
        ColumnMatrix3x3 r{};
        // The three entries set here form a quarter turn about x. There y and z turn about the
        // same line, so the matrix fixes only their combination and not each angle.
        r.at(1, 2) = -sign;
        r.at(0, 0) = 1.0f;
        r.at(2, 1) = sign;
        Vector3 e = {9.0f, 9.0f, 9.0f};
        // False reports that the angles are not unique, not that e is useless: the triple is still
        // written, with z set to 0, and rebuilds the matrix below.
        EXPECT_FALSE(matrixToEuler(r, e));
        Vector3 expected = {sign * kRotationTestPi / 2.0f, 0.0f, 0.0f};
        // The angles come back in [0, 2 pi), so the expected -pi/2 becomes 3 pi/2, about 4.712.
        wrapEulerAngles(expected);
        EXPECT_NEAR(e.x, expected.x, 1e-6f);
        EXPECT_EQ(e.z, 0.0f);
        // The result is still the rotation of the matrix.
        Quaternion q;
        eulerToQuaternion(q, e);
        ColumnMatrix3x3 back;
        quaternionToMatrix3x3(q, back);
        for (int k = 0; k < 9; ++k) {
            EXPECT_NEAR(back.m[k], r.m[k], 1e-5f) << k;
        }
    }
    ColumnMatrix3x3 nan{};
    // Comparisons with NaN are false, so such an entry must not be taken for the regular case.
    nan.at(1, 2) = std::numeric_limits<float>::quiet_NaN();
    Vector3 e;
    EXPECT_FALSE(matrixToEuler(nan, e));
}

// The axis must have unit length. The oblique one has: 0.48² + 0.6² + 0.64² = 1.
struct MatrixToQuaternionCase {
    const char* name;
    Vector3 axis;
    float angle;
};

class MatrixToQuaternion : public ::testing::TestWithParam<MatrixToQuaternionCase> {};

TEST_P(MatrixToQuaternion, RecoversTheAxisAngleRotation) {
    const auto& c = GetParam();
    ColumnMatrix3x3 r;
    axisAngleToMatrix3x3(r, c.axis, c.angle);
    Quaternion q;
    matrix3x3ToQuaternion(r, q);
    const float s = std::sin(c.angle * 0.5f);
    // A turn by an angle about a unit axis has the axis times the sine of half the angle as its
    // vector part and the cosine of half the angle as w.
    const Quaternion expected = {c.axis.x * s, c.axis.y * s, c.axis.z * s, std::cos(c.angle * 0.5f)};
    expectSameRotation(q, expected, 1e-5f);
    EXPECT_NEAR(dotQuaternion(q, q), 1.0f, 1e-6f);
}

// The trace of a rotation is 1 + 2 cos(angle): about 2.76 for the first case, -1 for the half
// turns and about -0.94 for the last. With a negative trace w is zero or small and no good
// divisor, so another component has to lead. Each half turn makes a different one the largest.
INSTANTIATE_TEST_SUITE_P(
    Branches, MatrixToQuaternion,
    ::testing::Values(MatrixToQuaternionCase{"PositiveTrace", {0.0f, 0.0f, 1.0f}, 0.5f},
                      MatrixToQuaternionCase{"HalfTurnX", {1.0f, 0.0f, 0.0f}, kRotationTestPi},
                      MatrixToQuaternionCase{"HalfTurnY", {0.0f, 1.0f, 0.0f}, kRotationTestPi},
                      MatrixToQuaternionCase{"HalfTurnZ", {0.0f, 0.0f, 1.0f}, kRotationTestPi},
                      MatrixToQuaternionCase{"LargeOblique", {0.48f, 0.6f, 0.64f}, 2.9f}),
    [](const auto& info) { return info.param.name; });

TEST(MatrixToQuaternion, HalfTurnAboutYIsPlusOrMinusY) {
    ColumnMatrix3x3 r;
    // This diagonal is an exact half turn about y, free of the rounding that the sine of a float
    // pi would bring in. Both y and -y describe it, hence the absolute value.
    r.setScale(Vector3{-1.0f, 1.0f, -1.0f});
    Quaternion q;
    matrix3x3ToQuaternion(r, q);
    EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-6f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

TEST(FromToRotation, TurnsFromIntoTo) {
    std::mt19937 rng(4);
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (int i = 0; i < 50; ++i) {
        Vector3 from = {n(rng), n(rng), n(rng)};
        Vector3 to = {n(rng), n(rng), n(rng)};
        normalizeVector3(from, from);
        normalizeVector3(to, to);
        ColumnMatrix3x3 r;
        r.setFromToRotation(from, to);
        Vector3 out;
        expectVectorNear(r.multiplyVector3(out, from), to, 1e-5f);
        Quaternion q;
        // setFromToRotation was given unit vectors, while this form gets lengths 3 and 0.5 and
        // must depend on the directions alone.
        fromToRotationQuaternion(q, from * 3.0f, to * 0.5f);
        expectVectorNear(rotationTestRotate(q, from), to, 1e-5f);
    }
}

TEST(FromToRotation, OppositeXUsesSecondAxisAndGivesHalfTurn) {
    float m[9];
    // Opposite vectors have a zero cross product and so fix no axis. Any axis perpendicular to x
    // gives a valid half turn, so the test checks the properties of the result and not one
    // particular matrix.
    computeFromToRotation(Vector3{1.0f, 0.0f, 0.0f}, Vector3{-1.0f, 0.0f, 0.0f}, m);
    // Row-major: applied to x it gives -x; the matrix is a proper rotation (determinant 1).
    EXPECT_NEAR(m[0], -1.0f, 1e-6f);
    // Entries 0, 3 and 6 are the first column, the image of the x axis.
    EXPECT_NEAR(m[3], 0.0f, 1e-6f);
    EXPECT_NEAR(m[6], 0.0f, 1e-6f);
    // A mirror could send x to -x as well, but its determinant would be -1.
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    EXPECT_NEAR(det, 1.0, 1e-6);
    // A half turn is its own inverse: symmetric.
    EXPECT_NEAR(m[1], m[3], 1e-6f);
    EXPECT_NEAR(m[2], m[6], 1e-6f);
    EXPECT_NEAR(m[5], m[7], 1e-6f);
}

TEST(FromToRotation, ZeroInputGivesIdentity) {
    // Prefilled, so that the identity must really have been written. A zero vector has no
    // direction to turn from.
    Quaternion q = {1.0f, 2.0f, 3.0f, 4.0f};
    fromToRotationQuaternion(q, Vector3{0.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
}

TEST(LookRotation, ColumnsAreRightUpForward) {
    ColumnMatrix3x3 r;
    ASSERT_TRUE(lookRotationMatrix3x3(Vector3{0.0f, 0.0f, 2.0f}, Vector3{0.0f, 1.0f, 0.0f}, r));
    // Indices 0, 4 and 8 are the diagonal. Looking along z with y up is the identity, although the
    // forward vector has length 2.
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(r.m[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-6f);
    }
    const Vector3 forward = {1.0f, 0.0f, 1.0f};
    Quaternion q;
    ASSERT_TRUE(lookRotationQuaternion(forward, Vector3{0.0f, 1.0f, 0.0f}, q));
    expectVectorNear(rotationTestRotate(q, Vector3{0.0f, 0.0f, 1.0f}), forward * (1.0f / std::sqrt(2.0f)),
                     1e-5f);
    expectVectorNear(rotationTestRotate(q, Vector3{0.0f, 1.0f, 0.0f}), Vector3{0.0f, 1.0f, 0.0f}, 1e-5f);
}

struct LookFailCase {
    const char* name;
    Vector3 forward;
    Vector3 up;
};

class LookRotationFailure : public ::testing::TestWithParam<LookFailCase> {};

TEST_P(LookRotationFailure, GivesIdentityAndFalse) {
    ColumnMatrix3x3 r;
    // Starts as something other than the identity, so the check shows that the failing call writes
    // it. The quaternion form differs on failure and leaves its output alone.
    r.setScale(Vector3{5.0f, 5.0f, 5.0f});
    EXPECT_FALSE(lookRotationMatrix3x3(GetParam().forward, GetParam().up, r));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(r.m[i], (i % 4 == 0) ? 1.0f : 0.0f);
    }
    Quaternion q = {7.0f, 7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(lookRotationQuaternion(GetParam().forward, GetParam().up, q));
    EXPECT_EQ(q.x, 7.0f); // left unchanged
}

// With forward along up or against it, their cross product is zero and no right-hand direction
// exists.
INSTANTIATE_TEST_SUITE_P(Cases, LookRotationFailure,
                         ::testing::Values(LookFailCase{"ZeroForward", {0, 0, 0}, {0, 1, 0}},
                                           LookFailCase{"UpParallel", {0, 3, 0}, {0, 1, 0}},
                                           LookFailCase{"UpAntiParallel", {0, -3, 0}, {0, 1, 0}}),
                         [](const auto& info) { return info.param.name; });

TEST(QuaternionAngle, MatchesConstructedAngleAndIgnoresSign) {
    Quaternion a;
    eulerToQuaternion(a, Vector3{0.0f, 0.3f, 0.0f});
    Quaternion b;
    eulerToQuaternion(b, Vector3{0.0f, 1.0f, 0.0f});
    // Both turns are about y, so the angle between them is 1.0 - 0.3 = 0.7.
    EXPECT_NEAR(quaternionAngle(a, b), 0.7f, 1e-5f);
    const Quaternion negA = {-a.x, -a.y, -a.z, -a.w};
    // Zero is expected exactly. The arc cosine is steep near 1: a dot product short by 6e-8 would
    // already give about 0.0007 radians, so such rounding must be absorbed.
    EXPECT_EQ(quaternionAngle(a, negA), 0.0f);
    EXPECT_EQ(quaternionAngle(a, a), 0.0f);
}

TEST(QuaternionInterpolation, SlerpFollowsTheArcAtConstantSpeed) {
    Quaternion a;
    eulerToQuaternion(a, Vector3{0.0f, 0.0f, 0.2f});
    Quaternion b;
    eulerToQuaternion(b, Vector3{0.0f, 0.0f, 2.2f});
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        Quaternion s;
        slerpQuaternion(s, a, b, t);
        Quaternion expected;
        // The angle grows evenly from 0.2 to 2.2, so t = 0.25 must give 0.7. The 2 radians between
        // the ends are less than half a turn, so the direct way is also the shorter one.
        eulerToQuaternion(expected, Vector3{0.0f, 0.0f, 0.2f + 2.0f * t});
        expectSameRotation(s, expected, 1e-5f);
        EXPECT_NEAR(dotQuaternion(s, s), 1.0f, 1e-5f);
    }
}

TEST(QuaternionInterpolation, EndpointsAndShorterArc) {
    std::mt19937 rng(5);
    for (int i = 0; i < 20; ++i) {
        const Quaternion a = rotationTestRandomUnit(rng);
        const Quaternion b = rotationTestRandomUnit(rng);
        // The interpolation takes the shorter arc, so for a negative dot product it ends at -b.
        // This is the same rotation as b but with other components, which are compared one by one
        // below.
        const Quaternion bb = dotQuaternion(a, b) < 0.0f ? Quaternion{-b.x, -b.y, -b.z, -b.w} : b;
        Quaternion s0, s1;
        slerpQuaternion(s0, a, b, 0.0f);
        slerpQuaternion(s1, a, b, 1.0f);
        EXPECT_NEAR(s0.x, a.x, 1e-5f);
        EXPECT_NEAR(s0.w, a.w, 1e-5f);
        EXPECT_NEAR(s1.x, bb.x, 1e-5f);
        EXPECT_NEAR(s1.w, bb.w, 1e-5f);
        Quaternion n;
        nlerpQuaternion(n, a, b, 0.5f);
        Quaternion s;
        slerpQuaternion(s, a, b, 0.5f);
        expectSameRotation(n, s, 1e-5f); // at the midpoint both lie on the bisector
    }
    const Quaternion q = rotationTestRandomUnit(rng);
    // The dot product is -1. After the sign change both ends coincide and the sine of the angle
    // between them is zero, so the result must be q at each t and not a division by zero.
    const Quaternion negQ = {-q.x, -q.y, -q.z, -q.w};
    for (float t : {0.0f, 0.3f, 1.0f}) {
        Quaternion s;
        slerpQuaternion(s, q, negQ, t);
        EXPECT_NEAR(s.x, q.x, 1e-5f);
        EXPECT_NEAR(s.y, q.y, 1e-5f);
        EXPECT_NEAR(s.z, q.z, 1e-5f);
        EXPECT_NEAR(s.w, q.w, 1e-5f);
    }
}

TEST(QuaternionScale, MultipliesAllComponents) {
    Quaternion out;
    // Plain scaling without normalising, and the sign of the factor is kept.
    scaleQuaternion(out, -2.0f, Quaternion{1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(out.x, -2.0f);
    EXPECT_EQ(out.y, -4.0f);
    EXPECT_EQ(out.z, -6.0f);
    EXPECT_EQ(out.w, -8.0f);
}

TEST(AxisAngle, MatchesTheRodriguesRotation) {
    // The formula below holds only for a unit axis, and 0.6² + 0.8² = 1.
    const Vector3 axis = {0.0f, 0.6f, 0.8f};
    const float angle = 1.3f;
    ColumnMatrix3x3 r;
    r.setAxisAngle(axis, angle);
    const Vector3 v = {1.0f, 2.0f, -0.5f};
    // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos).
    const Vector3 expected = v * std::cos(angle) + crossVector3(axis, v) * std::sin(angle) +
                             axis * (dotVector3(axis, v) * (1.0f - std::cos(angle)));
    Vector3 out;
    expectVectorNear(r.multiplyVector3(out, v), expected, 1e-5f);
}

} // namespace
} // namespace vireo
