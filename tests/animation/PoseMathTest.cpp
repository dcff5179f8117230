// Covers the pose arithmetic of the animation runtime against the test's own computation over tables of
// inputs: pose transforms composed, made relative (with and without scale), inverted and interpolated;
// quaternion weighting and interpolation; Euler angles and swing-twist tangents both ways; rotation tangents;
// bases, rotation limits, triangle angles and the rotation between two directions; the vertical twist,
// including a root turned exactly upside down; and the motion transform sets' selected copy, interpolation,
// weighted sum and additive application.
//
// Tolerances: rotations are renormalised by one refined reciprocal square root, so results agree with exact
// arithmetic to about 1e-6 per lane (1e-5 after a chain of operations).

#include "animation/evaluation/MotionXformSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

// Absolute bound for each lane, not relative to size. Checks that undo an earlier operation pass
// 1e-4f instead, since the errors of both steps add up.
constexpr float kPoseTolerance = 1e-5f;
constexpr float kPi = 3.14159265358979f;

// ---- the test's own arithmetic, in double precision ----

struct TestQuat {
    // Vector part in x, y, z and scalar part in w, the same lane order as the Float4 rotations it
    // is built from.
    double x, y, z, w;
};

TestQuat testQuat(const Float4& q) {
    return TestQuat{q.x, q.y, q.z, q.w};
}

// Hamilton product p q. With vectors turned as q (v, 0) conj(q), the product applies q first and p
// second, so a parent rotation stands on the left and a child on the right.
TestQuat testMul(const TestQuat& p, const TestQuat& q) {
    return TestQuat{
        p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
        p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

// Equals the inverse only for unit length, so callers pass rotations that are already normalised.
TestQuat testConj(const TestQuat& q) {
    return TestQuat{-q.x, -q.y, -q.z, q.w};
}

// Divides by the length without a zero check: the input must have at least one non-zero lane. The
// sign is kept, so q and -q stay distinct here.
TestQuat testNormalised(const TestQuat& q) {
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return TestQuat{q.x / n, q.y / n, q.z / n, q.w / n};
}

// q (v, 0) conj(q) for a unit q.
Float4 testRotate(const TestQuat& q, const Float4& v) {
    // The w lane of v is not read, and the result's w is set to 0, so callers may pass
    // translations or scales with anything in that lane.
    const TestQuat r = testMul(testMul(q, TestQuat{v.x, v.y, v.z, 0.0}), testConj(q));
    return Float4{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z), 0.0f};
}

// The axis may have any non-zero length, because s divides by it; callers use axes such as (1,
// 0.3, -0.2) directly. The quaternion stores half the angle: a turn of 2 about z gives z = sin(1),
// w = cos(1).
Float4 testAxisAngle(float x, float y, float z, float angle) {
    const double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    const double s = std::sin(angle * 0.5) / n;
    return Float4{static_cast<float>(x * s), static_cast<float>(y * s), static_cast<float>(z * s),
                  static_cast<float>(std::cos(angle * 0.5))};
}

Float4 testFloat4(const TestQuat& q) {
    return Float4{static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                  static_cast<float>(q.w)};
}

// Leaves w out on purpose: translations and scales carry differing values there, such as scale w =
// 1 in the pose table against 0 in the expected vectors.
void poseExpectNear3(const Float4& actual, const Float4& expected, float tolerance = kPoseTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares sign as well, so q against -q fails here. Use it where a function must give one
// particular sign, and expectSameRotation where only the turn matters.
void poseExpectNear4(const Float4& actual, const Float4& expected, float tolerance = kPoseTolerance) {
    poseExpectNear3(actual, expected, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Equal as rotations: q and -q turn alike.
void expectSameRotation(const Float4& actual, const Float4& expected, float tolerance = kPoseTolerance) {
    // A negative dot product means the two lie in opposite hemispheres, so actual is negated
    // before the lane comparison. A dot of exactly 0 keeps the sign, which cannot hide a mismatch
    // because such rotations are far apart.
    const float sign =
        actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w < 0.0f
            ? -1.0f
            : 1.0f;
    poseExpectNear4(Float4{sign * actual.x, sign * actual.y, sign * actual.z, sign * actual.w}, expected,
                    tolerance);
}

void expectNearTransform(const PoseTransform& actual, const PoseTransform& expected,
                         float tolerance = kPoseTolerance) {
    poseExpectNear3(actual.translation, expected.translation, tolerance);
    expectSameRotation(actual.rotation, expected.rotation, tolerance);
    poseExpectNear3(actual.scale, expected.scale, tolerance);
}

PoseTransform testTransform(Float4 t, Float4 q, Float4 s) {
    PoseTransform x;
    x.translation = t;
    x.rotation = q;
    x.scale = s;
    return x;
}

// Other tests pick entries by index, so the order matters. Entries 0, 1 and 3 have uniform scale
// and qualify for the inverse checks below; entries 2 and 4 have different scales per axis.
const PoseTransform kPoseCases[] = {
    testTransform({0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}),
    testTransform({1, 2, 3, 0}, testAxisAngle(0, 1, 0, 0.7f), {1, 1, 1, 1}),
    testTransform({-0.5f, 4, 0.25f, 0}, testAxisAngle(1, 0.3f, -0.2f, 2.1f), {2, 0.5f, 1.5f, 1}),
    testTransform({3, -1, 2, 0}, testAxisAngle(-0.4f, 1, 0.9f, -1.3f), {0.75f, 0.75f, 0.75f, 1}),
    testTransform({0, 0, -7, 0}, testAxisAngle(0, 0, 1, 3.0f), {1, 2, 3, 1}),
};

// ---- pose transforms ----

TEST(PoseMathTest, ComposedTransformsMatchTheTestsRotationAndScaleChain) {
    // Runs all 25 ordered pairs, each entry also with itself, so a swapped parent and child shows
    // up.
    for (const PoseTransform& parent : kPoseCases) {
        for (const PoseTransform& child : kPoseCases) {
            const PoseTransform out = composePoseTransforms(parent, child);
            const TestQuat pq = testQuat(parent.rotation);
            // The parent's scale acts on the child's translation before the parent's rotation, and
            // the parent's translation comes last. Parent 3 with child 1 scales (1, 2, 3) to
            // (0.75, 1.5, 2.25), turns that, then adds (3, -1, 2).
            const Float4 scaled{parent.scale.x * child.translation.x, parent.scale.y * child.translation.y,
                                parent.scale.z * child.translation.z, 0};
            const Float4 moved = testRotate(pq, scaled);
            poseExpectNear3(out.translation,
                            Float4{parent.translation.x + moved.x, parent.translation.y + moved.y,
                                   parent.translation.z + moved.z, 0});
            expectSameRotation(out.rotation,
                               testFloat4(testNormalised(testMul(pq, testQuat(child.rotation)))));
            poseExpectNear3(out.scale, Float4{parent.scale.x * child.scale.x, parent.scale.y * child.scale.y,
                                              parent.scale.z * child.scale.z, 0});
            // The relative transform inverts the composition (for a uniform reference scale exactly).
            const auto uniform = [](const PoseTransform& x) {
                // Exact comparison is fine because the scales are literals repeated in each lane,
                // not computed values.
                return x.scale.x == x.scale.y && x.scale.y == x.scale.z;
            };
            // Holds for parents 0, 1 and 3, thus for 15 of the 25 pairs; the composition itself is
            // still checked for the others.
            if (uniform(parent)) {
                expectNearTransform(relativePoseTransform(out, parent), child, 1e-4f);
            }
            // Composing with the inverse of the child takes the composition back to the parent.
            if (uniform(parent) && uniform(child)) {
                // The transform to be inverted goes first and the composed one second. Both scales
                // must be uniform, which leaves 9 pairs.
                expectNearTransform(composeWithInverse(child, out), parent, 1e-4f);
            }
        }
        expectNearTransform(composePoseTransforms(parent, kPoseTransformIdentity), parent);
        expectNearTransform(composePoseTransforms(kPoseTransformIdentity, parent), parent);
        // Needs no uniform scale: the offset between equal translations is zero, so only the
        // rotation and the scale ratio have to cancel.
        const PoseTransform self = relativePoseTransform(parent, parent);
        expectNearTransform(self, kPoseTransformIdentity);
    }
}

TEST(PoseMathTest, TheUnscaledRelativeTransformIgnoresTheReferenceScale) {
    const PoseTransform target = kPoseCases[2];
    PoseTransform reference = kPoseCases[1];
    // Taken before the reference gets its scale of 2, so that the two results differ in nothing
    // but that scale.
    const PoseTransform plain = relativePoseTransformUnscaled(target, reference);
    reference.scale = Float4{2, 2, 2, 1};
    const PoseTransform scaled = relativePoseTransformUnscaled(target, reference);
    poseExpectNear3(scaled.translation, plain.translation);
    // The target's own scale (2, 0.5, 1.5) does not come through either: the result's scale is 1
    // on each axis.
    poseExpectNear3(scaled.scale, Float4{1, 1, 1, 0});
    const Float4 d{target.translation.x - reference.translation.x,
                   target.translation.y - reference.translation.y,
                   target.translation.z - reference.translation.z, 0};
    // The offset (-1.5, 2, -2.75) is only turned back by the reference rotation, with no division
    // by a scale.
    poseExpectNear3(plain.translation, testRotate(testConj(testQuat(reference.rotation)), d));
}

TEST(PoseMathTest, InterpolationAndWeightingFollowTheShortWay) {
    const Float4 a = testAxisAngle(0, 1, 0, 0.4f);
    const Float4 b = testAxisAngle(1, 1, 0, 1.9f);
    for (const float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        const Float4 out = nlerpQuaternion(a, b, t);
        // A plain lane mix is enough as the expected value, since a and b have a positive dot
        // product of about 0.68. Inputs with a negative one would need b negated first.
        const TestQuat mixed{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                             a.w + (b.w - a.w) * t};
        poseExpectNear4(out, testFloat4(testNormalised(mixed)));
        // -b is the same rotation: the interpolation takes it the same way.
        poseExpectNear4(nlerpQuaternion(a, Float4{-b.x, -b.y, -b.z, -b.w}, t), out);
        const PoseTransform lerped = lerpPoseTransform(kPoseCases[1], kPoseCases[2], t);
        poseExpectNear3(lerped.translation,
                        lerpFloat4(kPoseCases[1].translation, kPoseCases[2].translation, t));
        poseExpectNear3(lerped.scale, lerpFloat4(kPoseCases[1].scale, kPoseCases[2].scale, t));
    }
    // Without the sign choice, the halfway mix of a and -a would be all zeros and could not be
    // normalised.
    poseExpectNear4(nlerpQuaternion(a, Float4{-a.x, -a.y, -a.z, -a.w}, 0.5f), a);
    poseExpectNear4(weightQuaternion(b, 0.0f), Float4{0, 0, 0, 1});
    poseExpectNear4(weightQuaternion(b, 1.0f), b);
    // Translation is multiplied by the weight, (3, -1, 2) to (1.5, -0.5, 1), but the source scale
    // of 0.75 is not blended in: the result has scale 1, not 0.875.
    const PoseTransform half = weightPoseTransform(kPoseCases[3], 0.5f);
    poseExpectNear3(half.translation, Float4{1.5f, -0.5f, 1.0f, 0});
    poseExpectNear3(half.scale, Float4{1, 1, 1, 0});
}

TEST(PoseMathTest, DecomposeRenormalisesAndSplitCopiesTheRotation) {
    // The rotation has length 2, which tells the two functions apart: decomposing returns w = 1,
    // splitting returns w = 2 untouched.
    const PoseTransform source = testTransform({1, 2, 3, 9}, {0, 0, 0, 2}, {4, 5, 6, 9});
    Vector3 position{}, scale{};
    Quaternion rotation{};
    decomposePoseTransform(source, position, rotation, scale);
    EXPECT_NEAR(rotation.w, 1.0f, 1e-6f);
    EXPECT_EQ(position.z, 3.0f);
    EXPECT_EQ(scale.x, 4.0f);
    splitPoseTransform(source, position, rotation, scale);
    EXPECT_EQ(rotation.w, 2.0f);
}

// ---- rotation conversions ----

TEST(PoseMathTest, EulerAnglesConvertBothWaysAsTheAxisRotationsCompose) {
    // The y angles stay inside a quarter turn either way (the largest is 1.4) and x and z inside
    // half a turn. Beyond that the same rotation has another triple, for example (0, 2, 0) and
    // (pi, pi - 2, pi), and the angles would not come back as given.
    const Float4 angles[] = {{0, 0, 0, 0},
                             {0.3f, -0.2f, 0.9f, 0},
                             {-1.2f, 0.7f, 2.5f, 0},
                             {2.9f, 1.1f, -0.4f, 0},
                             {0.1f, -1.4f, -3.0f, 0}};
    for (const Float4& e : angles) {
        const TestQuat qx = testQuat(testAxisAngle(1, 0, 0, e.x));
        const TestQuat qy = testQuat(testAxisAngle(0, 1, 0, e.y));
        const TestQuat qz = testQuat(testAxisAngle(0, 0, 1, e.z));
        // Turns about x first, then y, then z, all about fixed axes.
        const Float4 expected = testFloat4(testMul(qz, testMul(qy, qx)));
        const Float4 q = eulerToQuaternion4(e);
        poseExpectNear4(q, expected);
        const Float4 back = quaternionToEuler4(q);
        // Checks the rotation apart from the angles, so a failure of only the next line points to
        // a different but equivalent triple.
        expectSameRotation(eulerToQuaternion4(back), expected);
        poseExpectNear3(back, e, 1e-4f);
    }
}

TEST(PoseMathTest, SwingTwistTangentsConvertBothWays) {
    const Float4 tangents[] = {
        {0, 0, 0, 0}, {0.2f, -0.3f, 0.1f, 0}, {-0.7f, 0.4f, 0.6f, 0}, {1.5f, 0.0f, -0.9f, 0}};
    for (const Float4& t : tangents) {
        // The twist about x in tangent form, then the swing in the y-z plane.
        const TestQuat twist = testNormalised(TestQuat{t.x, 0, 0, 1});
        // Each value is the tangent of half an angle, being the vector lane over w = 1 before
        // normalising. A value of 1.5 therefore means a turn of 2 atan(1.5), about 1.97 radians.
        const TestQuat swing = testNormalised(TestQuat{0, t.y, t.z, 1});
        // The two forms differ only in order: here the twist acts first and the swing second, in
        // the next check the reverse. The same tangents give different rotations unless one part
        // is zero.
        expectSameRotation(swingTwistToQuaternion(t), testFloat4(testMul(swing, twist)));
        expectSameRotation(twistSwingToQuaternion(t), testFloat4(testMul(twist, swing)));
        poseExpectNear3(quaternionToSwingTwist(swingTwistToQuaternion(t)), t);
        poseExpectNear3(quaternionToTwistSwing(twistSwingToQuaternion(t)), t);
        // The rotation tangent of the whole rotation maps back to it.
        const Float4 q = swingTwistToQuaternion(t);
        // Comparing signs is valid because w is the product of two positive cosines: the twist and
        // swing axes are perpendicular, so no other term enters it.
        poseExpectNear4(rotationTangentToQuaternion(quaternionToRotationTangent(q)), q);
    }
    // Half a turn has w = 0, where dividing by w would give infinity or NaN. Only finiteness is
    // required, not a particular value.
    const Float4 flat = quaternionToSwingTwist(Float4{0, 1, 0, 0});
    EXPECT_TRUE(std::isfinite(flat.y));
    const Float4 tangent = quaternionToRotationTangent(Float4{1, 0, 0, 0});
    EXPECT_TRUE(std::isfinite(tangent.x));
    EXPECT_EQ(tangent.w, 0.0f);
    // Neither unit length nor positive w: the way back yields the normalised rotation with w made
    // positive, hence the negated expected lanes.
    const Float4 negative{0.1f, 0.2f, 0.3f, -0.9f};
    poseExpectNear4(rotationTangentToQuaternion(quaternionToRotationTangent(negative)),
                    testFloat4(testNormalised(TestQuat{-0.1, -0.2, -0.3, 0.9})));
}

TEST(PoseMathTest, BasesLimitsTrianglesAndArcs) {
    // The axes are passed in the order z, y, x.
    poseExpectNear4(quaternionFromBasis({0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}), Float4{0, 0, 0, 1});
    // Half a turn about x, so w is 0 and the matrix trace is -1. A conversion that divides by w
    // alone would fail here, and either sign of the result is right.
    expectSameRotation(quaternionFromBasis({0, 0, -1, 0}, {0, -1, 0, 0}, {1, 0, 0, 0}), Float4{1, 0, 0, 0});
    for (const PoseTransform& c : kPoseCases) {
        const TestQuat q = testQuat(c.rotation);
        const Float4 x = testRotate(q, {1, 0, 0, 0});
        const Float4 y = testRotate(q, {0, 1, 0, 0});
        const Float4 z = testRotate(q, {0, 0, 1, 0});
        expectSameRotation(quaternionFromBasis(z, y, x), c.rotation);
        poseExpectNear3(rotateVectorByQuaternion({0.3f, -2, 5, 0}, c.rotation),
                        testRotate(q, {0.3f, -2, 5, 0}));
    }
    poseExpectNear3(rotateVectorByQuaternion({1, 2, 3, 0}, testAxisAngle(0, 1, 0, kPi)),
                    Float4{-1, 2, -3, 0});
    // Within the limit the rotation is returned as given; half a turn becomes the identity.
    const Float4 small{0, 0.2f, 0, 2.0f};
    // Tolerance 0 demands the very same lanes. The input is longer than 1, so this also shows that
    // no normalising happens within the limit.
    poseExpectNear4(limitRotation(small, 1.0f), small, 0.0f);
    poseExpectNear4(limitRotation(Float4{0, 1, 0, 0}, 1.0f), Float4{0, 0, 0, 1});
    const Float4 limited = limitRotation(testAxisAngle(0, 0, 1, 2.0f), 1.0f);
    // The input's z is sin(1), about 0.841, because the quaternion holds half of the 2 radian
    // turn. A smaller z means that the turn was reduced.
    EXPECT_LT(std::fabs(limited.z), std::sin(1.0f));
    // The angle lies opposite the third length: 9 + 16 - 25 = 0 gives a cosine of 0, a right
    // angle, repeated in all four lanes.
    poseExpectNear4(triangleAngle(3, 4, 5), Float4{kPi / 2, kPi / 2, kPi / 2, kPi / 2});
    // These lengths form no triangle: the cosine would be (1 + 1 - 25) / 2 = -11.5, so it has to
    // be clamped to -1, which gives pi.
    EXPECT_NEAR(triangleAngle(1, 1, 5).x, kPi, 1e-6f);
    // The result is not normalised: equal unit vectors give w = 2. Callers must normalise before
    // rotating with it.
    poseExpectNear4(rotationBetweenVectors({0, 1, 0, 0}, {0, 1, 0, 0}), Float4{0, 0, 0, 2});
    // The rotation takes the second direction onto the first, here x onto y. The lengths 2 and 3
    // must drop out once it is normalised.
    const Float4 arc = normalizeQuaternionFast(rotationBetweenVectors({0, 2, 0, 0}, {3, 0, 0, 0}));
    poseExpectNear3(rotateVectorByQuaternion({1, 0, 0, 0}, arc), Float4{0, 1, 0, 0});
    // Takes the whole angle and halves it itself.
    EXPECT_NEAR(halfAngleTangent(1.0f), std::tan(0.5f), 1e-6f);
    EXPECT_EQ(halfAngleTangent(0.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(halfAngleTangent(40.0f)));
}

TEST(PoseMathTest, TheVerticalTwistIsTheRotationAboutTheVerticalLeftAfterTheTilt) {
    for (const float yaw : {0.0f, 0.6f, -2.2f, 3.0f}) {
        for (const float tilt : {0.0f, 0.3f, -1.1f}) {
            const TestQuat twist = testQuat(testAxisAngle(0, 1, 0, yaw));
            // The lean axis has no y part. In lean * twist the y and w lanes are therefore the
            // twist's own, both multiplied by cos(tilt / 2), and their ratio still gives the yaw.
            const TestQuat lean = testQuat(testAxisAngle(1, 0, 0.5f, tilt));
            // Tilting after the yaw leaves the yaw as the twist.
            const Float4 q = testFloat4(testMul(lean, twist));
            expectSameRotation(verticalTwist(q), testFloat4(twist), 1e-5f);
        }
    }
    // Exactly upside down (a yaw, then half a turn about x): the yaw is still found, never NaN.
    for (const float yaw : {0.0f, 0.8f, -2.5f}) {
        const Float4 turn = testAxisAngle(0, 1, 0, yaw);
        // With w = 0 in the half turn, the y and w lanes of the product vanish and the yaw sits in
        // x and z instead. A yaw of 0.8 gives about (0.921, 0, 0.389, 0), so normalising y and w
        // alone would divide by zero.
        const Float4 q = testFloat4(testMul(TestQuat{1, 0, 0, 0}, testQuat(turn)));
        const Float4 out = verticalTwist(q);
        EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z) &&
                    std::isfinite(out.w));
        expectSameRotation(out, turn);
    }
}

// ---- motion transform sets ----

HumanoidPoseMask testMask(std::initializer_list<uint32_t> bits) {
    HumanoidPoseMask mask;
    for (uint32_t bit : bits) {
        mask.set(bit);
    }
    return mask;
}

HumanoidPoseMask testFullMask() {
    HumanoidPoseMask mask;
    // Stops at kDefinedBits, so storage bits past the defined ones are never set here.
    for (uint32_t bit = 0; bit < HumanoidPoseMask::kDefinedBits; ++bit) {
        mask.set(bit);
    }
    return mask;
}

MotionXformSet testMotionSet(float shift) {
    MotionXformSet set;
    // The translation x is shift + i, so each part has its own value and a mix-up between parts
    // fails: with shift 1, delta has 1, current 2 and target 8. A new part needs an entry here and
    // a larger loop bound.
    PoseTransform* all[] = {&set.delta,        &set.current,       &set.start,         &set.stop,
                            &set.previousBody, &set.previousFoot0, &set.previousFoot1, &set.target};
    for (int i = 0; i < 8; ++i) {
        *all[i] =
            testTransform({shift + i, 1, 2, 0}, testAxisAngle(0, 1, 0.2f * i, 0.3f + shift), {1, 1, 1, 1});
    }
    set.verticalBakeWeight = 0.5f + shift;
    return set;
}

TEST(PoseMathTest, HumanoidMasksSelectBodyValues18To33AsOneBlock) {
    HumanoidPoseMask full = testFullMask();
    EXPECT_TRUE(full.hasValues18To33());
    HumanoidPoseMask gap = full;
    // Clears bit 34 alone, which is bit 2 of the second 32-bit word. One missing bit is enough for
    // the whole block to count as absent.
    gap.words[1] &= ~(1u << (34 - 32));
    EXPECT_FALSE(gap.hasValues18To33());
}

TEST(PoseMathTest, MotionSetsTouchOnlyTheSelectedParts) {
    const MotionXformSet source = testMotionSet(1.0f);
    struct PartCase {
        const char* name;
        bool rootMotion;
        bool humanoid;
        HumanoidPoseMask mask;
        // Expected outcome for each group: root covers delta and the vertical bake weight, motion
        // covers current and stop among others, feet the previous foot transforms.
        bool root, motion, feet, target;
    };
    // The mask counts only with the humanoid flag, as the last case shows with a full mask and no
    // flag. The motion group follows the root motion flag alone, even when the humanoid mask is
    // full.
    const PartCase cases[] = {
        {"root motion", true, false, HumanoidPoseMask{}, true, true, false, false},
        {"humanoid root", false, true, testMask({0}), true, false, false, true},
        {"humanoid full", false, true, testFullMask(), true, false, true, true},
        {"humanoid without root or feet", false, true, testMask({1, 2, 40}), false, false, false, false},
        {"nothing", false, false, testFullMask(), false, false, false, false},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Copy, interpolation and weighted sum must select the same parts, so with full weight all
        // three share one set of expectations.
        for (int operation = 0; operation < 3; ++operation) {
            MotionXformSet out;
            // Starts each operation from the identity and a bake weight of 0, so a part written
            // without being selected differs from what check expects.
            MotionXformSet::reset(out);
            if (operation == 0) {
                MotionXformSet::copySelected(out, source, c.rootMotion, c.humanoid, c.mask);
            } else if (operation == 1) {
                // A weight of 1.5 must act as 1: delta's x goes from 0 to 1, where extrapolating
                // would give 1.5.
                MotionXformSet::lerpSelected(out, source, 1.5f, c.rootMotion, c.humanoid, c.mask);
            } else {
                const MotionXformSet* sets[] = {&source};
                const float weights[] = {1.0f};
                MotionXformSet::weightedSumSelected(out, sets, weights, 1, c.rootMotion, c.humanoid, c.mask);
            }
            const auto check = [&](const PoseTransform& got, const PoseTransform& from, bool selected) {
                expectNearTransform(got, selected ? from : kPoseTransformIdentity);
            };
            check(out.delta, source.delta, c.root);
            EXPECT_EQ(out.verticalBakeWeight, c.root ? source.verticalBakeWeight : 0.0f);
            check(out.current, source.current, c.motion);
            check(out.stop, source.stop, c.motion);
            check(out.previousFoot1, source.previousFoot1, c.feet);
            check(out.target, source.target, c.target);
        }
    }
}

TEST(PoseMathTest, WeightedSumsTopUpMissingWeightAndNeverCancelOppositeSigns) {
    const MotionXformSet source = testMotionSet(0.0f);
    const MotionXformSet* one[] = {&source};
    const float partial[] = {0.4f};
    MotionXformSet out;
    MotionXformSet::weightedSumSelected(out, one, partial, 1, true, false, HumanoidPoseMask{});
    // The translation is scaled by 0.4 from (1, 1, 2) and not divided by the weight total.
    poseExpectNear3(out.current.translation, Float4{0.4f, 0.4f, 0.8f, 0});
    const Float4 q = source.current.rotation;
    // The missing 0.6 goes to the identity rotation, which adds to w only, and normalising
    // follows.
    const TestQuat topped{0.4 * q.x, 0.4 * q.y, 0.4 * q.z, 0.4 * q.w + 0.6};
    poseExpectNear4(out.current.rotation, testFloat4(testNormalised(topped)));
    // Unlike the translation, the bake weight is not shrunk by the partial weight: it stays 0.5
    // instead of becoming 0.2.
    EXPECT_NEAR(out.verticalBakeWeight, source.verticalBakeWeight, 1e-6f);
    MotionXformSet flipped = source;
    // Same rotation with opposite sign. Adding the two halves lane by lane would give zero, so the
    // sum has to align signs first.
    flipped.current.rotation = Float4{-q.x, -q.y, -q.z, -q.w};
    const MotionXformSet* pair[] = {&source, &flipped};
    const float halves[] = {0.5f, 0.5f};
    MotionXformSet::weightedSumSelected(out, pair, halves, 2, true, false, HumanoidPoseMask{});
    expectSameRotation(out.current.rotation, q);
    // Additive application composes the weighted transform onto the set.
    MotionXformSet base = testMotionSet(2.0f);
    // addSelected changes base in place, so the expected values need this copy.
    const MotionXformSet before = base;
    MotionXformSet::addSelected(base, source, 0.5f, true, false, HumanoidPoseMask{});
    // The set's own transform is the parent and the weighted source the child; swapping them would
    // change both rotation and translation.
    expectNearTransform(base.delta,
                        composePoseTransforms(before.delta, weightPoseTransform(source.delta, 0.5f)));
    // Grows by 0.5 times the source's 0.5, from 2.5 to 2.75.
    EXPECT_NEAR(base.verticalBakeWeight, before.verticalBakeWeight + 0.25f, 1e-6f);
    // A second copy, because the interpolation below starts from the result of the addition and
    // overwrites it.
    const MotionXformSet added = base;
    MotionXformSet::lerpSelected(base, source, 0.5f, true, false, HumanoidPoseMask{});
    poseExpectNear3(base.stop.translation, lerpFloat4(added.stop.translation, source.stop.translation, 0.5f));
    // At 0.5 the interpolation is the mean of both values: (2.75 + 0.5) / 2 = 1.625.
    EXPECT_NEAR(base.verticalBakeWeight, (added.verticalBakeWeight + source.verticalBakeWeight) / 2, 1e-6f);
}

} // namespace
} // namespace vireo
