/*
 * Checks scalar, vector and quaternion key curves against hand-worked values and against a
 * separate Hermite formula in double. Small builders make keys and curves, and the scalar tests
 * put one curve through its cached, clamped and uncached evaluators, which have to agree. What a
 * curve remembers between calls matters throughout: tests query it, edit it or jump in time, then
 * query again so that a stale segment would show. Random curves come from fixed seeds, so a run
 * repeats on the same standard library. Other tests call the free helpers for wrapping, stepping
 * and blending directly.
 */
#include "math/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace vireo {
namespace {

// Positive infinity as a slope marks a step: on the left key's out slope or the right key's in
// slope it holds the segment at the left value. Negative infinity has no such meaning.
constexpr float kCurveTestInf = std::numeric_limits<float>::infinity();

Keyframe curveTestKey(float time, float value, float inSlope, float outSlope) {
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// The textbook cubic Hermite segment in double, evaluated from the keys directly.
double curveTestReference(const KeyframeCurve& curve, double t) {
    // Needs at least two keys, since key(i + 1) is read even when the loop never runs.
    const int n = curve.keyCount();
    int i = 0;
    // A time equal to a key's belongs to the segment that starts there, while i + 2 < n stops at
    // the last segment, so the final key's time is evaluated there with s = 1.
    while (i + 2 < n && t >= curve.key(i + 1).time) {
        ++i;
    }
    const Keyframe& a = curve.key(i);
    const Keyframe& b = curve.key(i + 1);
    // Steps are handled before the formula, because an infinite slope times a zero weight at
    // either end would give NaN.
    if (a.outSlope == kCurveTestInf || b.inSlope == kCurveTestInf) {
        return a.value;
    }
    const double dx = double(b.time) - a.time;
    // The slopes are per unit of time, so the formula multiplies them by dx to suit s, which runs
    // from 0 to 1. With flat slopes and values 0 and 1, s = 0.25 gives h01 = 0.1875 - 0.03125 =
    // 0.15625.
    const double s = (t - a.time) / dx;
    const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    return h00 * a.value + h10 * dx * a.outSlope + h01 * b.value + h11 * dx * b.inSlope;
}

// Gaps of at least 0.2 keep the times strictly rising from -1, so each key is appended and addKey
// returns i. The distributions may give other numbers on another standard library, so callers
// compare with a computed reference and not with stored values.
KeyframeCurve curveTestRandom(std::mt19937& rng, int count) {
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::uniform_real_distribution<float> gap(0.2f, 1.5f);
    KeyframeCurve curve;
    float t = -1.0f;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(curve.addKey(curveTestKey(t, value(rng), value(rng), value(rng))), i);
        t += gap(rng);
    }
    return curve;
}

KeyframeCurve curveTestUnitRamp() {
    KeyframeCurve curve;
    curve.addKey(Keyframe(0.0f, 0.0f));
    curve.addKey(Keyframe(1.0f, 1.0f));
    return curve;
}

// With no keys the value is 0 and the range is inverted, from +infinity to -infinity, so a caller
// has to check for keys before using it as an interval. The 5 put in v first proves that the
// uncached evaluator writes its result even then.
TEST(KeyframeCurve, EmptyAndSingleKeyCurves) {
    KeyframeCurve empty;
    EXPECT_EQ(empty.evaluate(3.0f), 0.0f);
    EXPECT_EQ(empty.evaluateClamped(3.0f), 0.0f);
    float v = 5.0f;
    empty.evaluateUncached(1.0f, v);
    EXPECT_EQ(v, 0.0f);
    Vector2 range;
    empty.getRange(range);
    EXPECT_EQ(range.x, kCurveTestInf);
    EXPECT_EQ(range.y, -kCurveTestInf);
    EXPECT_EQ(empty.findSegmentIndex(0.0f), -1);

    KeyframeCurve one;
    // The slopes 3 and -3 would show if a lone key were extrapolated; instead each mode gives 7 at
    // each time, and wrapTime returns the key's own time, 2, though the period has no length.
    one.addKey(curveTestKey(2.0f, 7.0f, 3.0f, -3.0f));
    for (int32_t mode : {8, 2, 4}) {
        one.setPreWrapMode(mode);
        one.setPostWrapMode(mode);
        for (float t : {-10.0f, 2.0f, 2.5f, 100.0f}) {
            EXPECT_EQ(one.evaluate(t), 7.0f) << mode << " " << t;
            EXPECT_EQ(one.evaluateClamped(t), 7.0f) << mode << " " << t;
            float uncached = 0.0f;
            one.evaluateUncached(t, uncached);
            EXPECT_EQ(uncached, 7.0f) << mode << " " << t;
            EXPECT_EQ(one.wrapTime(t), 2.0f) << mode << " " << t;
        }
    }
}

TEST(KeyframeCurve, RampValuesUnderEachWrapMode) {
    KeyframeCurve curve = curveTestUnitRamp();
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.evaluate(0.25f), 3 * 0.0625f - 2 * 0.015625f);
    EXPECT_EQ(curve.evaluate(3.0f), 1.0f);
    EXPECT_EQ(curve.evaluate(-3.0f), 0.0f);
    // Only the side after the last key changes here, so 2.5 wraps to 0.5. Further down, ping-pong
    // folds 1.75 back to 2 - 1.75 = 0.25, and a repeating front turns -0.75 into 0.25 while the
    // back stays ping-pong.
    curve.setPostWrapMode(2);
    EXPECT_FLOAT_EQ(curve.evaluate(2.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.evaluate(1.0f), 0.0f); // the time wraps to the first key
    curve.setPostWrapMode(4);
    EXPECT_FLOAT_EQ(curve.evaluate(1.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.evaluate(1.75f), curve.evaluate(0.25f));
    curve.setPreWrapMode(2);
    EXPECT_FLOAT_EQ(curve.evaluate(-0.75f), curve.evaluate(0.25f));
}

// The setters take the external code and return the internal one, and the getters give an external
// code again. The round trip is not exact: 0, 1 and the unknown -7 become clamp and read back as
// 8.
struct WrapCodeCase {
    int32_t external;
    int32_t internal;
    int32_t readBack;
};

class CurveWrapCodes : public ::testing::TestWithParam<WrapCodeCase> {};

TEST_P(CurveWrapCodes, SettersTranslateCodes) {
    KeyframeCurve curve;
    EXPECT_EQ(curve.setPreWrapMode(GetParam().external), GetParam().internal);
    EXPECT_EQ(curve.setPostWrapMode(GetParam().external), GetParam().internal);
    EXPECT_EQ(curve.getPreWrapMode(), GetParam().readBack);
    EXPECT_EQ(curve.getPostWrapMode(), GetParam().readBack);
}

INSTANTIATE_TEST_SUITE_P(Codes, CurveWrapCodes,
                         ::testing::Values(WrapCodeCase{0, kWrapClamp, 8}, WrapCodeCase{1, kWrapClamp, 8},
                                           WrapCodeCase{8, kWrapClamp, 8}, WrapCodeCase{2, kWrapRepeat, 2},
                                           WrapCodeCase{4, kWrapPingPong, 4},
                                           WrapCodeCase{-7, kWrapClamp, 8}));

// Keys (1, 2) and (3, 6) with flat slopes: one period is 2 long and the middle of it, time 2, is 4.
struct WrapTimeCase {
    int32_t externalMode; // set as both the pre- and the post-wrap mode
    float time;
    float expected;
};

class CurveWrapTimes : public ::testing::TestWithParam<WrapTimeCase> {};

// The comparisons are exact, not near: the cached and uncached paths must give the very same
// float, at the period borders too.
TEST_P(CurveWrapTimes, CachedAndUncachedEvaluationGiveTheSameValue) {
    const WrapTimeCase& c = GetParam();
    KeyframeCurve curve;
    curve.addKey(Keyframe(1.0f, 2.0f));
    curve.addKey(Keyframe(3.0f, 6.0f));
    curve.setPreWrapMode(c.externalMode);
    curve.setPostWrapMode(c.externalMode);
    // No case expects -1, so a result that was never written fails the test.
    float uncached = -1.0f;
    curve.evaluateUncached(c.time, uncached);
    EXPECT_EQ(uncached, c.expected);
    EXPECT_EQ(curve.evaluate(c.time), c.expected) << "from an empty cache";
    EXPECT_EQ(curve.evaluate(c.time), c.expected) << "from the cache that call built";
    // Walk up to the time through the cache of the period before it.
    curve.invalidateCache();
    // For the repeating case at time 3, this call evaluates 1.5 and caches the period from 1 to 3.
    // The next one must then give 2, the start of the new period, and not 6 from the cached end.
    curve.evaluate(c.time - 1.5f);
    EXPECT_EQ(curve.evaluate(c.time), c.expected) << "after " << c.time - 1.5f;
}

// Test names may not hold a minus sign, so -1 under clamp becomes ClampAtMinus1. The times have to
// be whole numbers: -0.5 is cast to 0, whose only digit substr would then drop, and two times with
// the same whole part in one mode would give a duplicate name.
std::string curveWrapTimeName(const ::testing::TestParamInfo<WrapTimeCase>& info) {
    const char* mode =
        info.param.externalMode == 2 ? "Repeat" : (info.param.externalMode == 4 ? "PingPong" : "Clamp");
    std::string time = std::to_string(static_cast<int>(info.param.time));
    if (info.param.time < 0.0f) {
        time = "Minus" + time.substr(1);
    }
    return std::string(mode) + "At" + time;
}

// Times: one period before the first key, between, the first key, the middle, the last key exactly, one
// period after the middle, and one period after the last key.
INSTANTIATE_TEST_SUITE_P(
    Modes, CurveWrapTimes,
    ::testing::Values(WrapTimeCase{8, -1.0f, 2.0f}, WrapTimeCase{8, 0.0f, 2.0f}, WrapTimeCase{8, 1.0f, 2.0f},
                      WrapTimeCase{8, 2.0f, 4.0f}, WrapTimeCase{8, 3.0f, 6.0f}, WrapTimeCase{8, 4.0f, 6.0f},
                      WrapTimeCase{8, 5.0f, 6.0f},
                      // A repeating curve's last key time is the next period's first key time.
                      WrapTimeCase{2, -1.0f, 2.0f}, WrapTimeCase{2, 0.0f, 4.0f}, WrapTimeCase{2, 1.0f, 2.0f},
                      WrapTimeCase{2, 2.0f, 4.0f}, WrapTimeCase{2, 3.0f, 2.0f}, WrapTimeCase{2, 4.0f, 4.0f},
                      WrapTimeCase{2, 5.0f, 2.0f},
                      // Ping-pong turns at the last key and comes back to the first one period later.
                      WrapTimeCase{4, -1.0f, 6.0f}, WrapTimeCase{4, 0.0f, 4.0f}, WrapTimeCase{4, 1.0f, 2.0f},
                      WrapTimeCase{4, 2.0f, 4.0f}, WrapTimeCase{4, 3.0f, 6.0f}, WrapTimeCase{4, 4.0f, 4.0f},
                      WrapTimeCase{4, 5.0f, 2.0f}),
    curveWrapTimeName);

// The samples stay between the first and last key, so wrapping plays no part and the three
// evaluators can share one reference. The tolerance covers float arithmetic set against double.
TEST(KeyframeCurve, AllEvaluationsMatchTheHermiteReference) {
    std::mt19937 rng(1);
    KeyframeCurve curve = curveTestRandom(rng, 7);
    Vector2 range;
    curve.getRange(range);
    std::uniform_real_distribution<float> time(range.x, range.y);
    for (int i = 0; i < 500; ++i) {
        const float t = time(rng);
        const double expected = curveTestReference(curve, t);
        EXPECT_NEAR(curve.evaluate(t), expected, 2e-4) << t;
        EXPECT_NEAR(curve.evaluateClamped(t), expected, 2e-4) << t;
        float uncached;
        curve.evaluateUncached(t, uncached);
        EXPECT_NEAR(uncached, expected, 2e-4) << t;
    }
}

TEST(KeyframeCurve, CachedWalksForwardAndBackwardAgreeWithUncached) {
    std::mt19937 rng(2);
    KeyframeCurve curve = curveTestRandom(rng, 9);
    Vector2 range;
    curve.getRange(range);
    for (int dir = 0; dir < 2; ++dir) {
        for (int i = 0; i <= 400; ++i) {
            const float f = static_cast<float>(dir == 0 ? i : 400 - i) / 400.0f;
            // The factor 0.999 keeps even the last step short of the final key. The second pass
            // runs backward on the same curve, so it starts from whatever the forward pass left
            // cached.
            const float t = range.x + (range.y - range.x) * f * 0.999f;
            float uncached;
            curve.evaluateUncached(t, uncached);
            const float first = curve.evaluate(t);
            EXPECT_NEAR(first, uncached, 2e-4f) << t;
            EXPECT_EQ(curve.evaluate(t), first); // hit or miss, the same value
            EXPECT_NEAR(curve.evaluateClamped(t), uncached, 2e-4f);
        }
    }
}

TEST(KeyframeCurve, RepeatAndPingPongFollowIndependentWrapping) {
    std::mt19937 rng(3);
    KeyframeCurve curve = curveTestRandom(rng, 4);
    Vector2 range;
    curve.getRange(range);
    const double length = double(range.y) - range.x;
    // Four keys span at most 3 * 1.5 = 4.5, so ten units beyond either end cross more than two
    // whole periods.
    std::uniform_real_distribution<float> time(range.x - 10.0f, range.y + 10.0f);
    for (int mode : {2, 4}) {
        curve.setPreWrapMode(mode);
        curve.setPostWrapMode(mode);
        for (int i = 0; i < 300; ++i) {
            const float t = time(rng);
            // fmod keeps the sign of its first argument, so a time before the first key needs one
            // period added. For ping-pong a period is there and back: with keys at 1 and 3, time
            // -1 gives -2, then 2, which is the last key, and time 4 gives 3, folded to 4 - 3 = 1,
            // which is time 2.
            double local = std::fmod(double(t) - range.x, mode == 2 ? length : 2 * length);
            if (local < 0) {
                local += mode == 2 ? length : 2 * length;
            }
            if (mode == 4 && local > length) {
                local = 2 * length - local;
            }
            const double expected = curveTestReference(curve, range.x + local);
            // The tolerance is wider than without wrapping, because a small rounding error in the
            // wrapped time is multiplied by the curve's slope.
            EXPECT_NEAR(curve.evaluate(t), expected, 2e-3) << mode << " " << t;
        }
    }
}

// Each segment tries one place for the infinity: the left key's out slope, the right key's in
// slope, and then a negative one, which goes through the ordinary formula and gives a result that
// is not finite.
TEST(KeyframeCurve, SteppedKeysHoldTheLeftValue) {
    KeyframeCurve curve;
    curve.addKey(curveTestKey(0.0f, 2.0f, 0.0f, kCurveTestInf));
    curve.addKey(curveTestKey(1.0f, 5.0f, 1.0f, 1.0f));
    curve.addKey(curveTestKey(2.0f, -1.0f, kCurveTestInf, 0.0f));
    curve.addKey(curveTestKey(3.0f, 4.0f, -kCurveTestInf, 0.0f));
    for (float t : {0.0f, 0.3f, 0.99f}) {
        EXPECT_EQ(curve.evaluate(t), 2.0f);
        EXPECT_EQ(curve.evaluateClamped(t), 2.0f);
        float v;
        curve.evaluateUncached(t, v);
        EXPECT_EQ(v, 2.0f);
    }
    EXPECT_EQ(curve.evaluate(1.5f), 5.0f);             // in slope +infinity on the right key
    EXPECT_FALSE(std::isfinite(curve.evaluate(2.5f))); // -infinity is an ordinary slope
}

// addKey returns the index where the key landed, or -1 when it refuses. Time 1 goes between 0 and
// 2 at index 1; a second key at time 1 is turned away and the first keeps its value. NaN is
// refused as well, since it compares false with every time and could not be ordered.
TEST(KeyframeCurve, AddKeyKeepsOrderAndRefusesEqualTimes) {
    KeyframeCurve curve;
    EXPECT_EQ(curve.addKey(Keyframe(2.0f, 1.0f)), 0);
    EXPECT_EQ(curve.addKey(Keyframe(0.0f, 1.0f)), 0);
    EXPECT_EQ(curve.addKey(Keyframe(1.0f, 1.0f)), 1);
    EXPECT_EQ(curve.addKey(Keyframe(3.0f, 1.0f)), 3);
    EXPECT_EQ(curve.addKey(Keyframe(1.0f, 9.0f)), -1);
    EXPECT_EQ(curve.addKey(Keyframe(std::nanf(""), 9.0f)), -1);
    ASSERT_EQ(curve.keyCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(curve.key(i).time, static_cast<float>(i));
        EXPECT_EQ(curve.key(i).value, 1.0f);
    }
    // Keys may come from the curve itself.
    KeyframeCurve copy = curve;
    // The source range lies in the storage that has to grow, so the insertion must not read it
    // after it has moved. Unlike addKey, insertKeys neither sorts nor drops equal times: the
    // result runs 0 to 3 twice, and erasing the half-open range 0 to 4 leaves the second run.
    EXPECT_EQ(copy.insertKeys(0, copy.keys.data(), copy.keys.data() + 4), 0);
    EXPECT_EQ(copy.keyCount(), 8);
    EXPECT_EQ(copy.key(4).time, 0.0f);
    EXPECT_EQ(copy.eraseKeys(0, 4), 0);
    EXPECT_EQ(copy.keyCount(), 4);
    EXPECT_EQ(copy.key(3).time, 3.0f);
}

// Both evaluators run before the edit, so a segment remembered from the old ramp would still give
// 0.5 where the new key gives 3.
TEST(KeyframeCurve, KeyEditsInvalidateTheCaches) {
    KeyframeCurve curve = curveTestUnitRamp();
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.evaluateClamped(0.5f), 0.5f);
    curve.addKey(Keyframe(0.5f, 3.0f));
    EXPECT_EQ(curve.evaluate(0.5f), 3.0f);
    EXPECT_EQ(curve.evaluateClamped(0.5f), 3.0f);
    curve.eraseKeys(1, 2);
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 0.5f);
    // Writing to keys directly bypasses addKey and eraseKeys, so the owner has to call
    // invalidateCache itself before evaluating again.
    curve.keys[1].value = 2.0f;
    curve.invalidateCache();
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 1.0f);
}

// Equal values at stretched times need the slopes divided by the same factor: a segment 2.5 times
// as long with unchanged slopes would bulge 2.5 times as far.
TEST(KeyframeCurve, ScaleTimeStretchesTheCurve) {
    std::mt19937 rng(4);
    KeyframeCurve curve = curveTestRandom(rng, 5);
    KeyframeCurve scaled = curve;
    scaled.scaleTime(2.5f);
    for (float t = -1.0f; t < 3.0f; t += 0.05f) {
        EXPECT_NEAR(scaled.evaluate(t * 2.5f), curve.evaluate(t), 1e-4f) << t;
    }
}

TEST(KeyframeCurve, SegmentQueries) {
    KeyframeCurve curve;
    for (int i = 0; i < 10; ++i) {
        curve.addKey(Keyframe(static_cast<float>(i), 0.0f));
    }
    // The result is the first key not before the time, minus one: 0.5 finds key 1 and gives 0, and
    // 3 finds key 3 and gives 2. The first and last key times and anything before them give -1, so
    // only times strictly inside have a segment.
    EXPECT_EQ(curve.findSegmentIndex(0.0f), -1);
    EXPECT_EQ(curve.findSegmentIndex(9.0f), -1);
    EXPECT_EQ(curve.findSegmentIndex(-1.0f), -1);
    EXPECT_EQ(curve.findSegmentIndex(0.5f), 0);
    EXPECT_EQ(curve.findSegmentIndex(3.0f), 2); // the lower bound is key 3
    EXPECT_EQ(curve.findSegmentIndex(8.5f), 8);
    // The hints include -1 and 9, where no segment starts, so a useless hint must still lead to
    // the right place. At time 4 exactly, segment 3 or 4 would pass.
    for (int hint : {-1, 0, 2, 5, 8, 9}) {
        for (float t : {0.5f, 3.25f, 4.0f, 6.75f, 8.5f}) {
            const int near = curve.findSegmentIndexNear(&hint, t);
            EXPECT_LE(curve.key(near).time, t) << hint << " " << t;
            EXPECT_GE(curve.key(near + 1).time, t) << hint << " " << t;
        }
    }
    KeyframeCurve::Cache hint = curve.cache;
    for (int h : {-1, 0, 3, 7, 9}) {
        hint.index = h;
        for (float t : {0.25f, 3.0f, 3.5f, 8.75f}) {
            int left, right;
            curve.findSegment(hint, t, left, right);
            // On a key's time findSegment picks the segment that starts there, so 3 gives left 3,
            // where findSegmentIndex gives 2. The two are not interchangeable.
            EXPECT_EQ(left, static_cast<int>(std::floor(t))) << h << " " << t;
            EXPECT_EQ(right, left + 1);
        }
    }
    const Keyframe* k = curve.keys.data();
    EXPECT_EQ(lowerBoundKeyTime(k, k + 10, 3.0f) - k, 3);
    EXPECT_EQ(lowerBoundKeyTime(k, k + 10, 3.5f) - k, 4);
    EXPECT_EQ(lowerBoundKeyTime(k, k + 10, 10.0f) - k, 10);
}

// Components step on their own: y holds 10 while x and z still blend to their midpoints.
TEST(Vector3Curve, ClampedEvaluationAndPerComponentSteps) {
    Vector3Curve curve;
    Vector3Keyframe a(0.0f, Vector3{0.0f, 10.0f, -1.0f});
    a.outSlope = {0.0f, kCurveTestInf, 0.0f};
    Vector3Keyframe b(2.0f, Vector3{2.0f, 20.0f, 1.0f});
    EXPECT_EQ(curve.addKey(a), 0);
    EXPECT_EQ(curve.addKey(b), 1);
    Vector3 v;
    curve.evaluateClamped(1.0f, v);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 10.0f); // stepped component
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    curve.evaluateClamped(5.0f, v);
    EXPECT_TRUE(v == b.value);
    curve.evaluateClamped(-5.0f, v);
    EXPECT_TRUE(v == a.value);
    // The arguments run position, start value, start slope, end slope, end value; halfway with
    // flat slopes this gives half of the last one.
    const Vector3 h = hermiteInterpolateVector3(0.5f, Vector3{0, 0, 0}, Vector3{0, 0, 0}, Vector3{0, 0, 0},
                                                Vector3{2, 4, 6});
    EXPECT_TRUE(h == (Vector3{1, 2, 3}));
    Vector3 stepped = {9.0f, 9.0f, 9.0f};
    // Only stepped components are overwritten, so the caller fills in the blended value first and
    // applies the step afterwards; the 9s in x and z survive.
    stepVector3Value(a, b, stepped);
    EXPECT_TRUE(stepped == (Vector3{9.0f, 10.0f, 9.0f}));
    Vector3 slope = {1.0f, 1.0f, 1.0f};
    stepVector3Slope(a, b, slope);
    EXPECT_EQ(slope.x, 1.0f);
    EXPECT_EQ(slope.y, kCurveTestInf);
}

// Unlike a vector, a quaternion is held whole as soon as one component steps, since mixing held
// and blended components would give an unrelated rotation. The slope helper still works per
// component: z becomes infinite and x stays 1.
TEST(QuaternionCurve, OneSteppedComponentMakesTheWholeQuaternionConstant) {
    QuaternionCurve curve;
    QuaternionKeyframe a(0.0f, Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    a.outSlope = {0.0f, 0.0f, kCurveTestInf, 0.0f};
    QuaternionKeyframe b(1.0f, Quaternion{1.0f, 0.0f, 0.0f, 0.0f});
    curve.addKey(a);
    curve.addKey(b);
    Quaternion q;
    curve.evaluateClamped(0.5f, q);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    Quaternion value = {5, 5, 5, 5};
    stepQuaternionValue(a, b, value);
    EXPECT_EQ(value.w, 1.0f);
    Quaternion slope = {1, 1, 1, 1};
    stepQuaternionSlope(a, b, slope);
    EXPECT_EQ(slope.x, 1.0f);
    EXPECT_EQ(slope.z, kCurveTestInf);
    // Without the step, the value is the unnormalised per-component blend.
    QuaternionCurve smooth;
    smooth.addKey(QuaternionKeyframe(0.0f, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    smooth.addKey(b);
    // Halfway gives (0.5, 0, 0, 0.5), whose length is about 0.71, so a caller that needs a unit
    // rotation has to normalise it.
    smooth.evaluateClamped(0.5f, q);
    EXPECT_FLOAT_EQ(q.x, 0.5f);
    EXPECT_FLOAT_EQ(q.w, 0.5f);
}

TEST(CurveArithmetic, WrapHelpersAndHermiteBasis) {
    EXPECT_FLOAT_EQ(repeatInRange(2.5f, 0.0f, 1.0f), 0.5f);
    // Below the range: -0.25 lies 1.25 before the start, which is 0.75 into a period of length 1,
    // hence 1.75.
    EXPECT_FLOAT_EQ(repeatInRange(-0.25f, 1.0f, 2.0f), 1.75f);
    EXPECT_FLOAT_EQ(pingPong(1.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(pingPong(2.25f, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(pingPong(-0.25f, 1.0f), 0.25f);
    // Here 3.5 is 2.5 past the start of a range 2 long, so it folds to 4 - 2.5 = 1.5 and ends at
    // 2.5.
    EXPECT_FLOAT_EQ(pingPongInRange(3.5f, 1.0f, 3.0f), 2.5f);
    EXPECT_EQ(hermiteInterpolate(0.0f, 3.0f, 10.0f, 20.0f, 7.0f), 3.0f);
    EXPECT_EQ(hermiteInterpolate(1.0f, 3.0f, 10.0f, 20.0f, 7.0f), 7.0f);
    // The derivative at s = 0 is m0: compare a small step with the slope.
    const float h = 1e-3f;
    EXPECT_NEAR((hermiteInterpolate(h, 0.0f, 2.0f, 0.0f, 0.0f) - 0.0f) / h, 2.0f, 1e-2f);
    float v = 1.0f;
    stepFloatValue(curveTestKey(0, 4, 0, kCurveTestInf), curveTestKey(1, 0, 0, 0), v);
    EXPECT_EQ(v, 4.0f);
    float slope = 0.0f;
    stepFloatSlope(curveTestKey(0, 4, 0, 0), curveTestKey(1, 0, kCurveTestInf, 0), slope);
    EXPECT_EQ(slope, kCurveTestInf);
}

// addKey refuses equal times, so the second key is moved by hand. The segment then has zero
// length, and a plain division by it would give infinity or NaN. At the shared time only
// finiteness is required, not which key wins; after it the last key holds.
TEST(KeyframeCurve, CoincidentKeysStayFinite) {
    KeyframeCurve curve;
    curve.addKey(Keyframe(0.0f, 1.0f));
    curve.addKey(Keyframe(1.0f, 2.0f));
    curve.keys[1].time = 0.0f; // two keys at one time, written directly by an owner
    curve.invalidateCache();
    EXPECT_TRUE(std::isfinite(curve.evaluate(0.0f)));
    EXPECT_TRUE(std::isfinite(curve.evaluateClamped(0.0f)));
    EXPECT_EQ(curve.evaluate(5.0f), 2.0f);
}

} // namespace
} // namespace vireo
