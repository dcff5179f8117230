// Covers the loop and range operations of the curves: looping tangent smoothing, the loop key, aligning a
// rotation curve's last key, the key a segment gives inside its range, cutting a range out of a curve (exact
// keys at both cuts, clamping, the shift by the requested start), the record lists and the clip-level copy,
// sampling with the ping-pong wrap mode, and the guarded component-wise divisions.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/ClipRanges.h"
#include "animation/clips/CurveEditing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo {
namespace {

struct GuardedDivisionCase {
    const char* name;
    float divisor;
};

class GuardedDivisionTest : public testing::TestWithParam<GuardedDivisionCase> {};

TEST_P(GuardedDivisionTest, EveryComponentIsDividedOrAllAreZero) {
    const float b = GetParam().divisor;
    const float a[4] = {3.0f, -1.5f, 0.25f, 8.0f};
    const bool divides = std::fabs(b) > kCurveEpsilon;
    float expected[4];
    for (int c = 0; c < 4; ++c) {
        expected[c] = divides ? a[c] / b : 0.0f;
        EXPECT_EQ(divideOrZero(a[c], b), expected[c]) << GetParam().name;
    }
    const Vector3 v = divideVector3OrZero(Vector3{a[0], a[1], a[2]}, b);
    EXPECT_EQ(v.x, expected[0]) << GetParam().name;
    EXPECT_EQ(v.y, expected[1]) << GetParam().name;
    EXPECT_EQ(v.z, expected[2]) << GetParam().name;
    const Quaternion q = divideFloat4OrZero(Quaternion{a[0], a[1], a[2], a[3]}, b);
    EXPECT_EQ(q.x, expected[0]) << GetParam().name;
    EXPECT_EQ(q.y, expected[1]) << GetParam().name;
    EXPECT_EQ(q.z, expected[2]) << GetParam().name;
    EXPECT_EQ(q.w, expected[3]) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, GuardedDivisionTest,
                         testing::Values(GuardedDivisionCase{"two", 2.0f},
                                         GuardedDivisionCase{"negative", -0.5f},
                                         GuardedDivisionCase{"justAbove", 2.0f * kCurveEpsilon},
                                         GuardedDivisionCase{"atTheEpsilon", kCurveEpsilon},
                                         GuardedDivisionCase{"negativeTiny", -0.5f * kCurveEpsilon},
                                         GuardedDivisionCase{"zero", 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

KeyframeCurve rangeTestCurve(std::initializer_list<float> times) {
    KeyframeCurve curve;
    for (const float t : times) {
        curve.addKey(Keyframe(t, t * 2.0f));
    }
    return curve;
}

std::vector<float> rangeTestTimes(const KeyframeCurve& curve) {
    std::vector<float> times;
    for (int i = 0; i < curve.keyCount(); ++i) {
        times.push_back(curve.key(i).time);
    }
    return times;
}

TEST(CurveRangeTest, LoopedSmoothingTakesItsNeighboursAcrossTheWrap) {
    // Values 0, 1, 0 at 0, 1, 2: the last key repeats key 0.
    KeyframeCurve curve;
    curve.addKey(Keyframe(0.0f, 0.0f));
    curve.addKey(Keyframe(1.0f, 1.0f));
    curve.addKey(Keyframe(2.0f, 0.0f));
    // Key 0: previous key n - 2 (t 1, v 1): sp = (0 - 1) / (0 - 1) = 1; next key 1: sn = 1. Mean 1.
    smoothCurveTangentsLooped(curve, 0, 0.0f);
    EXPECT_FLOAT_EQ(curve.key(0).inSlope, 1.0f);
    EXPECT_FLOAT_EQ(curve.key(0).outSlope, 1.0f);
    // The last key: previous key 1 (sp = -1), next key 1 (sn = (1 - 0) / (1 - 2) = -1).
    smoothCurveTangentsLooped(curve, 2, 0.0f);
    EXPECT_FLOAT_EQ(curve.key(2).inSlope, -1.0f);
    // A bias of 1 takes the previous slope alone (K = 0.5 times 2).
    smoothCurveTangentsLooped(curve, 1, 1.0f);
    EXPECT_FLOAT_EQ(curve.key(1).outSlope, 1.0f);
    // Two keys at one time across the wrap give slope 0, not a division by zero.
    KeyframeCurve two;
    two.addKey(Keyframe(0.0f, 0.0f));
    two.addKey(Keyframe(1.0f, 1.0f));
    smoothCurveTangentsLooped(two, 0, 0.0f);
    EXPECT_FLOAT_EQ(two.key(0).outSlope, 0.5f);
}

TEST(CurveRangeTest, TheLoopKeyRepeatsKeyZeroAndSmoothsBothEnds) {
    KeyframeCurve one = rangeTestCurve({0.0f});
    appendCurveLoopKey(one, 1.0f);
    EXPECT_EQ(one.keyCount(), 1);

    Vector3Curve curve;
    curve.addKey(Vector3Keyframe(0.0f, Vector3{0.0f, 1.0f, 2.0f}));
    curve.addKey(Vector3Keyframe(1.0f, Vector3{1.0f, 1.0f, 2.0f}));
    appendCurveLoopKey(curve, 2.0f);
    ASSERT_EQ(curve.keyCount(), 3);
    EXPECT_FLOAT_EQ(curve.key(2).time, 2.0f);
    EXPECT_FLOAT_EQ(curve.key(2).value.x, 0.0f);
    EXPECT_FLOAT_EQ(curve.key(2).value.z, 2.0f);
    // Key 0 looks back at key 1 and forward at key 1: (0 - 1) / (0 - 1) and (1 - 0) / 1.
    EXPECT_FLOAT_EQ(curve.key(0).outSlope.x, 1.0f);
    EXPECT_FLOAT_EQ(curve.key(2).inSlope.x, -1.0f);
    // A loop key at an occupied time is refused; both ends are still smoothed.
    appendCurveLoopKey(curve, 1.0f);
    EXPECT_EQ(curve.keyCount(), 3);
}

TEST(CurveRangeTest, AligningTheLastRotationKeyFollowsTheKeyBeforeIt) {
    QuaternionCurve curve;
    curve.addKey(QuaternionKeyframe(0.0f, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    curve.addKey(QuaternionKeyframe(1.0f, Quaternion{0.0f, 0.0f, 0.0f, -1.0f}));
    alignQuaternionLastKey(curve);
    EXPECT_FLOAT_EQ(curve.key(1).value.w, 1.0f);
    EXPECT_FLOAT_EQ(curve.key(0).value.w, 1.0f);
    QuaternionCurve single;
    single.addKey(QuaternionKeyframe(0.0f, Quaternion{0.0f, 0.0f, 0.0f, -1.0f}));
    alignQuaternionLastKey(single);
    EXPECT_FLOAT_EQ(single.key(0).value.w, -1.0f);
}

TEST(CurveRangeTest, KeyAtSplitsTheSegmentAroundTheTime) {
    Vector3Curve curve;
    curve.addKey(Vector3Keyframe(0.0f, Vector3{0.0f, 0.0f, 0.0f}));
    curve.addKey(Vector3Keyframe(1.0f, Vector3{1.0f, 2.0f, 3.0f}));
    const Vector3Keyframe key = curveKeyAt(curve, 0.5f);
    EXPECT_FLOAT_EQ(key.time, 0.5f);
    EXPECT_FLOAT_EQ(key.value.y, 1.0f);
    EXPECT_FLOAT_EQ(key.inSlope.z, 4.5f);
    QuaternionCurve rotation;
    rotation.addKey(QuaternionKeyframe(0.0f, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    rotation.addKey(QuaternionKeyframe(2.0f, Quaternion{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(curveKeyAt(rotation, 1.0f).value.z, 0.5f);
    // Outside the key range: the end key at the asked time (no segment to split).
    EXPECT_FLOAT_EQ(curveKeyAt(rotation, 3.0f).value.z, 1.0f);
    EXPECT_FLOAT_EQ(curveKeyAt(rotation, 3.0f).time, 3.0f);
}

TEST(CurveRangeTest, ExtractingARangeGivesExactKeysAtBothCuts) {
    struct Case {
        std::initializer_list<float> source;
        float start;
        float end;
        bool produced;
        std::vector<float> times;
    };
    const Case cases[] = {
        {{0.0f, 0.5f, 1.0f}, 0.25f, 0.75f, true, {0.0f, 0.25f, 0.5f}},
        {{0.0f, 1.0f}, -1.0f, 0.5f, true, {1.0f, 1.5f}},
        {{0.0f, 0.5f, 1.0f}, 0.0f, 1.0f, true, {0.0f, 0.5f, 1.0f}},
        {{0.0f, 0.5f, 1.0f, 1.5f}, 0.4f, 1.2f, true, {0.0f, 0.1f, 0.6f, 0.8f}},
        {{0.0f, 1.0f}, 0.5f, 0.5f + 1e-6f, false, {}},
        {{0.0f}, 0.0f, 1.0f, false, {}},
        {{0.0f, 1.0f}, 2.0f, 3.0f, false, {}},
    };
    for (const Case& c : cases) {
        const KeyframeCurve source = rangeTestCurve(c.source);
        KeyframeCurve destination = rangeTestCurve({7.0f});
        EXPECT_EQ(extractCurveRange(source, destination, c.start, c.end), c.produced) << c.start;
        if (c.produced) {
            const std::vector<float> times = rangeTestTimes(destination);
            ASSERT_EQ(times.size(), c.times.size()) << c.start;
            for (size_t i = 0; i < times.size(); ++i) {
                EXPECT_NEAR(times[i], c.times[i], 1e-6f) << c.start;
            }
        } else {
            EXPECT_EQ(rangeTestTimes(destination), std::vector<float>{7.0f});
        }
    }
    // The cut keys carry the curve's values there (value 2t, zero slopes: Hermite gives the ease).
    const KeyframeCurve source = rangeTestCurve({0.0f, 1.0f});
    KeyframeCurve destination;
    ASSERT_TRUE(extractCurveRange(source, destination, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(destination.key(0).value, 1.0f);
    EXPECT_FLOAT_EQ(destination.key(1).value, 2.0f);
}

TEST(CurveRangeTest, RecordListsKeepTheirIdentityAndCloseLoops) {
    DynamicArray<FloatCurveRecord> floats;
    FloatCurveRecord record;
    record.path = "Arm";
    record.attribute = "weight";
    record.classId = 108;
    record.script = ObjectReference{5};
    record.curve = rangeTestCurve({0.0f, 1.0f, 2.0f});
    record.curve.setPostWrapMode(2);
    floats.pushBack(record);
    FloatCurveRecord single;
    single.curve = rangeTestCurve({0.5f});
    floats.pushBack(single);
    DynamicArray<FloatCurveRecord> out;
    copyFloatCurveRecordsInRange(floats, 0.5f, 1.5f, 10.0f, true, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].attribute.c_str(), "weight");
    EXPECT_EQ(out[0].classId, 108);
    EXPECT_EQ(out[0].script.instanceId, 5);
    EXPECT_EQ(out[0].curve.postWrapMode, kWrapClamp);
    // Keys at 0, 0.5, 1 (cut, source key, cut) and the loop key one frame past the end.
    const std::vector<float> times = rangeTestTimes(out[0].curve);
    ASSERT_EQ(times.size(), 4u);
    EXPECT_NEAR(times[3], 1.1f, 1e-6f);
    EXPECT_FLOAT_EQ(out[0].curve.key(3).value, out[0].curve.key(0).value);

    // Rotation records end aligned with the key before the loop key.
    DynamicArray<QuaternionCurveRecord> rotations;
    QuaternionCurveRecord rotation;
    rotation.path = "Hips";
    rotation.curve.addKey(QuaternionKeyframe(0.0f, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    rotation.curve.addKey(QuaternionKeyframe(1.0f, Quaternion{0.0f, 0.0f, 0.0f, -1.0f}));
    rotations.pushBack(rotation);
    DynamicArray<QuaternionCurveRecord> looped;
    copyQuaternionCurveRecordsInRange(rotations, 0.0f, 1.0f, 0.0f, true, looped);
    ASSERT_EQ(looped.size(), 1u);
    EXPECT_STREQ(looped[0].path.c_str(), "Hips");
    // A rate of 0 closes the loop at the end time, which a key holds already: no loop key.
    ASSERT_EQ(looped[0].curve.keyCount(), 2);
    EXPECT_FLOAT_EQ(looped[0].curve.key(1).value.w, 1.0f);
}

TEST(CurveRangeTest, ACopiedClipRangeIgnoresTheOrderOfItsEnds) {
    AnimationClipAsset source(kMemLabelDefault, kCreateRegistered);
    Vector3CurveRecord position;
    position.path = "Root";
    position.curve.addKey(Vector3Keyframe(0.0f, Vector3{0.0f, 0.0f, 0.0f}));
    position.curve.addKey(Vector3Keyframe(2.0f, Vector3{2.0f, 0.0f, 0.0f}));
    source.positionCurves.pushBack(position);
    source.scaleCurves.pushBack(position);
    FloatCurveRecord weight;
    weight.curve = rangeTestCurve({0.0f, 2.0f});
    source.floatCurves.pushBack(weight);
    ObjectReferenceCurveRecord sprites;
    sprites.keys.pushBack(ObjectReferenceKeyframe{0.0f, ObjectReference{3}});
    source.objectReferenceCurves.pushBack(sprites);
    AnimationEvent event;
    source.events.pushBack(event);
    AnimationClipAsset forward(kMemLabelDefault, kCreateRegistered);
    AnimationClipAsset backward(kMemLabelDefault, kCreateRegistered);
    copyClipCurveRange(source, forward, 0.5f, 1.5f, false);
    copyClipCurveRange(source, backward, 1.5f, 0.5f, false);
    for (AnimationClipAsset* clip : {&forward, &backward}) {
        ASSERT_EQ(clip->positionCurves.size(), 1u);
        EXPECT_EQ(clip->scaleCurves.size(), 1u);
        EXPECT_EQ(clip->floatCurves.size(), 1u);
        EXPECT_EQ(clip->objectReferenceCurves.size(), 0u);
        EXPECT_EQ(clip->events.size(), 0u);
        ASSERT_EQ(clip->positionCurves[0].curve.keyCount(), 2);
        EXPECT_FLOAT_EQ(clip->positionCurves[0].curve.key(1).time, 1.0f);
        EXPECT_FLOAT_EQ(clip->positionCurves[0].curve.key(0).value.x,
                        forward.positionCurves[0].curve.key(0).value.x);
    }
}

TEST(CurveRangeTest, PingPongSamplingRunsBackAndForth) {
    // Keys 0 -> 0 and 1 -> 1 with slope 1: the linear ramp, sampled through the ping-pong wrap.
    KeyframeCurve curve;
    Keyframe a(0.0f, 0.0f);
    a.inSlope = a.outSlope = 1.0f;
    Keyframe b(1.0f, 1.0f);
    b.inSlope = b.outSlope = 1.0f;
    curve.addKey(a);
    curve.addKey(b);
    curve.setPreWrapMode(4);
    curve.setPostWrapMode(4);
    EXPECT_EQ(curve.getPostWrapMode(), 4);
    const struct {
        float time;
        float value;
    } samples[] = {{0.25f, 0.25f}, {1.25f, 0.75f},  {1.75f, 0.25f}, {2.25f, 0.25f},
                   {3.5f, 0.5f},   {-0.25f, 0.25f}, {-1.5f, 0.5f}};
    for (const auto& sample : samples) {
        EXPECT_NEAR(curve.evaluate(sample.time), sample.value, 1e-5f) << sample.time;
    }
    // A one-key curve has the range (t, t): every time samples its value, without dividing by zero.
    KeyframeCurve one;
    one.addKey(Keyframe(1.0f, 3.0f));
    one.setPostWrapMode(4);
    one.setPreWrapMode(2);
    EXPECT_FLOAT_EQ(one.evaluate(5.0f), 3.0f);
    EXPECT_FLOAT_EQ(one.evaluate(-5.0f), 3.0f);
}

} // namespace
} // namespace vireo
