/*
 * Vector helpers that step, rotate, blend, normalise and orthonormalise are checked against
 * hand-computed values and geometric properties. Most write their result through reference
 * parameters, and the orthonormalise functions change their arguments in place. Exact comparison
 * is kept for results that must be hit precisely, such as a reached target or a fixed fallback
 * vector; rounded results get a tolerance. Degenerate input (zero, parallel, opposite or coplanar
 * vectors) has defined results, which are pinned here too.
 */
#include "math/VectorSteering.h"
#include "math/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vireo {
namespace {

constexpr float kSteeringTestPi = 3.14159265358979f;

float steeringTestAngle(const Vector3& a, const Vector3& b) {
    // Rounding can push the cosine of nearly parallel vectors just above 1, where acos returns
    // NaN, hence the cap. Both vectors need a non-zero length because the lengths divide.
    return std::acos(std::fmin(1.0f, dotVector3(a, b) / (lengthVector3(a) * lengthVector3(b))));
}

TEST(MoveTowards, FloatStepsByAtMostTheStep) {
    EXPECT_EQ(moveTowardsFloat(1.0f, 5.0f, 2.0f), 3.0f);
    EXPECT_EQ(moveTowardsFloat(5.0f, 1.0f, 10.0f), 1.0f);
    EXPECT_EQ(moveTowardsFloat(5.0f, 1.0f, 1.5f), 3.5f);
    EXPECT_EQ(moveTowardsFloat(1.0f, 5.0f, -1.0f), 0.0f); // a negative step moves away
}

TEST(MoveTowards, VectorReachesTargetExactlyOrStepsAlongTheLine) {
    const Vector3 current = {1.0f, 1.0f, 1.0f};
    const Vector3 target = {4.0f, 5.0f, 1.0f};
    Vector3 out;
    // The offset is (3, 4, 0), a distance of 5, so a step of 5 just reaches the target and must
    // return it bit for bit. The later step of 2.5 covers half of the way: (1 + 1.5, 1 + 2, 1).
    moveTowardsVector3(out, current, target, 5.0f);
    EXPECT_TRUE(out == target);
    moveTowardsVector3(out, current, target, 100.0f);
    EXPECT_TRUE(out == target);
    moveTowardsVector3(out, current, target, 2.5f);
    EXPECT_NEAR(out.x, 2.5f, 1e-6f);
    EXPECT_NEAR(out.y, 3.0f, 1e-6f);
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);
}

TEST(RotateTowards, QuarterTurnIsLimitedByAngleAndLengthChange) {
    Vector3 out;
    rotateTowardsVector3(out, Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 2.0f, 0.0f}, kSteeringTestPi / 4.0f,
                         0.5f);
    // The turn stops at 45 of the 90 degrees and the length at 1 + 0.5 instead of 2, so both
    // components are 1.5 / sqrt(2), about 1.06.
    const float c = 1.5f / std::sqrt(2.0f);
    EXPECT_NEAR(out.x, c, 1e-5f);
    EXPECT_NEAR(out.y, c, 1e-5f);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
}

TEST(RotateTowards, ReachesTargetWhenTheAngleAllows) {
    Vector3 out;
    rotateTowardsVector3(out, Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 3.0f}, 10.0f, 10.0f);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, 3.0f, 1e-5f);
}

TEST(RotateTowards, OppositeVectorsTurnAboutAPerpendicularAxis) {
    const Vector3 a = {0.0f, 0.0f, 1.0f};
    Vector3 out;
    // Opposite vectors have a zero cross product and so define no rotation axis. The checks accept
    // any perpendicular axis by testing only the length and the angle turned.
    rotateTowardsVector3(out, a, Vector3{0.0f, 0.0f, -1.0f}, 0.5f, 0.0f);
    EXPECT_NEAR(lengthVector3(out), 1.0f, 1e-5f);
    EXPECT_NEAR(steeringTestAngle(out, a), 0.5f, 1e-4f);
    Vector3 s;
    slerpVector3(s, a, Vector3{0.0f, 0.0f, -1.0f}, 0.5f);
    EXPECT_NEAR(dotVector3(s, a), 0.0f, 1e-5f);
    EXPECT_NEAR(lengthVector3(s), 1.0f, 1e-5f);
}

TEST(RotateTowards, ZeroVectorFallsBackToMoveTowards) {
    Vector3 out;
    // A zero vector has no direction to rotate, so the length limit of 1 acts as the step along
    // the line to the target.
    rotateTowardsVector3(out, Vector3{0.0f, 0.0f, 0.0f}, Vector3{3.0f, 0.0f, 0.0f}, 0.1f, 1.0f);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
}

TEST(SlerpVector, InterpolatesAngleAndLength) {
    const Vector3 a = {2.0f, 0.0f, 0.0f};
    const Vector3 b = {0.0f, 4.0f, 0.0f};
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        Vector3 out;
        slerpVector3(out, a, b, t);
        // Length and angle are blended separately: at t = 0.3 the length is 2 + 0.6 = 2.6 and the
        // angle 0.3 of a quarter turn.
        EXPECT_NEAR(lengthVector3(out), 2.0f + 2.0f * t, 1e-5f);
        EXPECT_NEAR(std::atan2(out.y, out.x), t * kSteeringTestPi / 2.0f, 1e-5f);
    }
    Vector3 out;
    slerpVector3(out, Vector3{0.0f, 0.0f, 0.0f}, b, 0.25f);
    EXPECT_FLOAT_EQ(out.y, 1.0f); // linear blend
}

TEST(OrthogonalVector, IsUnitAndPerpendicularForEveryDirection) {
    std::mt19937 rng(1);
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        const Vector3 v = {n(rng), n(rng), n(rng)};
        Vector3 o;
        orthogonalVector3(o, v);
        EXPECT_NEAR(lengthVector3(o), 1.0f, 1e-5f);
        // The vectors are not unit length, and rounding error in the dot product grows with them,
        // so the tolerance scales too.
        EXPECT_NEAR(dotVector3(o, v), 0.0f, 1e-5f * lengthVector3(v));
    }
    for (const Vector3& axis : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}, Vector3{0, 0, -1}}) {
        Vector3 o;
        orthogonalVector3(o, axis);
        EXPECT_NEAR(lengthVector3(o), 1.0f, 1e-6f);
        EXPECT_EQ(dotVector3(o, axis), 0.0f);
    }
}

struct DecomposeCase {
    const char* name;
    Vector3 v;
};

class RobustDecompose : public ::testing::TestWithParam<DecomposeCase> {};

TEST_P(RobustDecompose, ProductOfPartsRebuildsTheVector) {
    const Vector3 v = GetParam().v;
    float largest, ratio;
    Vector3 dir;
    // The three outputs fit together as v = dir * largest / ratio. For (3, -4, 12) the length is
    // 13, largest is 12 and ratio is 12/13.
    decomposeVector3Robust(v, largest, dir, ratio);
    EXPECT_NEAR(lengthVector3(dir), 1.0f, 1e-6f);
    // |v| = largest / ratio, and v = dir * |v|, computed here in double.
    const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    // The division must be done in double: in the Huge case the length is about 5.2e38, beyond the
    // range of float, and a float quotient would be infinite.
    EXPECT_NEAR(static_cast<double>(largest) / ratio, len, len * 1e-6);
    EXPECT_NEAR(dir.x, v.x / len, 1e-6);
    EXPECT_NEAR(dir.y, v.y / len, 1e-6);
    EXPECT_NEAR(dir.z, v.z / len, 1e-6);
    Vector3 unit;
    float inv;
    normalizeVector3Robust(unit, v, inv);
    EXPECT_NEAR(inv * len, 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustDecompose,
                         ::testing::Values(DecomposeCase{"Ordinary", {3, -4, 12}},
                                           DecomposeCase{"NegativeLargest", {1, -9, 2}},
                                           DecomposeCase{"Huge", {3e38f, 3e38f, -3e38f}},
                                           DecomposeCase{"Tiny", {3e-3f, 0, 4e-3f}}),
                         [](const auto& info) { return info.param.name; });

TEST(RobustDecompose, KnownValuesAndZeroVector) {
    float largest, ratio;
    Vector3 dir;
    decomposeVector3Robust(Vector3{3.0f, 4.0f, 0.0f}, largest, dir, ratio);
    EXPECT_EQ(largest, 4.0f);
    EXPECT_NEAR(ratio, 0.8f, 1e-6f);
    EXPECT_NEAR(dir.x, 0.6f, 1e-6f);
    EXPECT_NEAR(dir.y, 0.8f, 1e-6f);
    EXPECT_EQ(dir.z, 0.0f);
    // A length of 1e-7 already counts as zero. The ratio of 0 marks this, so largest / ratio must
    // not be formed, while ratio / largest, the inverse length, is still a valid 0.
    decomposeVector3Robust(Vector3{0.0f, 1e-7f, 0.0f}, largest, dir, ratio);
    EXPECT_EQ(largest, 1.0f);
    EXPECT_EQ(ratio, 0.0f);
    EXPECT_TRUE(dir == (Vector3{0.0f, 1.0f, 0.0f}));
    Vector3 unit;
    // The non-zero start value shows that the call itself writes the 0.
    float inv = 5.0f;
    normalizeVector3Robust(unit, Vector3{0.0f, 0.0f, 0.0f}, inv);
    EXPECT_EQ(inv, 0.0f);
    EXPECT_TRUE(unit == (Vector3{0.0f, 1.0f, 0.0f}));
}

void steeringTestExpectOrthonormal(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(lengthVector3(a), 1.0f, 1e-5f);
    EXPECT_NEAR(lengthVector3(b), 1.0f, 1e-5f);
    EXPECT_NEAR(dotVector3(a, b), 0.0f, 1e-5f);
}

TEST(Orthonormalize, TwoVectorsKeepADirectionAndFixParallelB) {
    Vector3 a = {2.0f, 0.0f, 0.0f};
    Vector3 b = {1.0f, 1.0f, 0.0f};
    // Taking the part along a out of b = (1, 1, 0) leaves (0, 1, 0).
    orthonormalize2(a, b);
    EXPECT_TRUE(a == (Vector3{1.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(b.y, 1.0f, 1e-6f);
    steeringTestExpectOrthonormal(a, b);
    Vector3 c = {0.0f, 0.0f, 3.0f};
    Vector3 d = {0.0f, 0.0f, -1.0f};
    orthonormalize2(c, d);
    Vector3 expected;
    // Nothing is left of d once its part along c is removed, so it is replaced by
    // orthogonalVector3 of c. The expected value is computed after the call because c has been
    // normalised by then.
    orthogonalVector3(expected, c);
    EXPECT_TRUE(d == expected);
    Vector3 zero = {0.0f, 0.0f, 0.0f};
    Vector3 e = {1.0f, 1.0f, 0.0f};
    orthonormalize2(zero, e);
    // A zero first vector becomes the x axis here, unlike normalizeVector3Robust, which falls back
    // to the y axis.
    EXPECT_TRUE(zero == (Vector3{1.0f, 0.0f, 0.0f}));
    steeringTestExpectOrthonormal(zero, e);
}

TEST(Orthonormalize, ThreeVectorsBuildABasisAndReplaceCoplanarC) {
    Vector3 a = {1.0f, 1.0f, 0.0f};
    Vector3 b = {0.0f, 1.0f, 1.0f};
    Vector3 c = {1.0f, 0.0f, 1.0f};
    orthonormalize3(a, b, c);
    steeringTestExpectOrthonormal(a, b);
    steeringTestExpectOrthonormal(a, c);
    steeringTestExpectOrthonormal(b, c);
    Vector3 p = {1.0f, 0.0f, 0.0f};
    Vector3 q = {0.0f, 1.0f, 0.0f};
    // r lies in the plane of p and q, so removing both parts leaves nothing and their cross
    // product, (0, 0, 1), takes its place.
    Vector3 r = {2.0f, 3.0f, 0.0f};
    orthonormalize3(p, q, r);
    EXPECT_TRUE(r == crossVector3(p, q));
}

} // namespace
} // namespace vireo
