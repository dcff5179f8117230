// The particle system's building blocks on their own: the particle store (removal, optional arrays,
// records, attached buffers), the settings' clamp and the playback-time step, the range curve (modes, fast
// forms, split, value range) and range gradient, the per-particle random numbers, the speed-range mapping,
// the emission module's count (carry, wrap, bursts, distance mode and the counts that used to wrap), and
// the shared curve and rotation helpers.
#include "particles/ParticleStore.h"
#include "particles/ParticleSystemSettings.h"
#include "particles/ParticleSystemState.h"
#include "particles/RotationHelpers.h"
#include "particles/modules/EmissionModule.h"
#include "particles/modules/RangeValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace vireo {

namespace {

// Derives position, velocity, rotation and seed from id, so a test can tell which particle ended
// up in a slot: id 3 has position.x 3, rotation 1.5 and seed 51. The remaining fields are the same
// for each id, and those not assigned stay zero from the value initialisation. The id must not be
// negative, because it is cast to an unsigned type.
ParticleRecord valuesTestRecord(float id) {
    ParticleRecord r{};
    r.position = {id, id + 1, id + 2};
    r.velocity = {-id, 0, 1};
    r.rotationAxis = {0, 1, 0};
    r.rotation = id * 0.5f;
    r.angularVelocity = 3.0f;
    r.size = 2.0f;
    r.color = 0x11223344u;
    r.randomSeed = static_cast<uint32_t>(id) * 17u;
    r.lifetime = 1.0f;
    r.startLifetime = 2.0f;
    return r;
}

} // namespace

// ---- store ----

TEST(ParticleStoreTest, RemovalMovesTheLastParticleIntoTheSlot) {
    ParticleStore store;
    for (int i = 0; i < 4; ++i) {
        store.appendParticle(valuesTestRecord(static_cast<float>(i)));
    }
    // Slots hold ids 0, 1, 2, 3 before the call and 0, 3, 2 after it. Indices are therefore not
    // stable across a removal: slot 1 now reads x 3 and seed 3 * 17 = 51. The other arrays must
    // shrink by the same step, or a particle's fields would no longer share one index.
    store.removeParticle(1);
    ASSERT_EQ(store.size(), 3u);
    EXPECT_EQ(store.positions[1].x, 3.0f);
    EXPECT_EQ(store.randomSeeds[1], 51u);
    EXPECT_EQ(store.velocities.size(), 3u);
    EXPECT_EQ(store.startLifetimes.size(), 3u);
    EXPECT_EQ(store.positions.label(), kParticleStoreArrayLabel);
}

TEST(ParticleStoreTest, OptionalArraysStartAtTheirDefaultsAndRecordsCopyWordForWord) {
    ParticleStore store;
    for (int i = 0; i < 5; ++i) {
        store.appendParticle(valuesTestRecord(static_cast<float>(i)));
    }
    // The arrays are enabled only after the five appends, so the records' angular velocity of 3
    // had nowhere to go. The existing particles must read the default 0 and not stale or
    // uninitialised memory.
    store.enableAngularVelocities();
    store.enableRotationAxes();
    store.ensureAuxiliaryArrays(2);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(store.angularVelocities[i], 0.0f);
        EXPECT_EQ(store.rotationAxes[i], kParticleDefaultRotationAxis);
        EXPECT_EQ(store.auxiliary0[i], 0.0f);
        EXPECT_EQ(store.auxiliary1[i], 0.0f);
    }
    std::vector<ParticleRecord> in(5);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = valuesTestRecord(10.0f + static_cast<float>(i));
        // auxiliary0 stays 0 while auxiliary1 is 7, so a copy that drops or swaps the two arrays
        // shows up in the comparison.
        in[i].auxiliary1 = 7.0f;
    }
    // Overwrites the five particles already in the store. The optional arrays were enabled above,
    // so the axis, angular velocity and auxiliary values have a place to be kept between the write
    // and the read.
    store.writeRecords(in.data(), in.size());
    std::vector<ParticleRecord> out(5);
    store.readRecords(out.data(), out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(std::memcmp(&in[i], &out[i], sizeof(ParticleRecord)), 0) << i;
    }
}

TEST(ParticleStoreTest, AnAttachedBufferIsViewedNotOwnedAndAppendRangeFillsMissingArrays) {
    std::vector<uint8_t> block;
    {
        ParticleStore view;
        view.enableAngularVelocities();
        // The order matters here: the optional array is enabled before the size is asked for, and
        // the block is resized before its address is taken, since a resize may move the bytes. The
        // block is declared outside the scope so that it outlives the view.
        block.resize(view.bufferBytes(8));
        view.attachBuffer(block.data(), 8);
        EXPECT_EQ(view.size(), 8u);
        EXPECT_FALSE(view.positions.ownsStorage());
        // The positions come first in the block, so their pointer is the start of the buffer
        // itself.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(view.positions.data()), block.data());
    } // destroying the view leaves the block alone (ASan would see a bad free)
    ParticleStore target;
    target.enableRotationAxes();
    target.appendParticle(valuesTestRecord(0));
    ParticleStore source;
    source.appendParticle(valuesTestRecord(1));
    source.appendParticle(valuesTestRecord(2));
    // Makes the room first: appendRange writes into slots that exist. With 1 as the first target
    // slot, source particles 0 and 1 land in slots 1 and 2, which is why slot 2 reads x 2. The
    // source has no rotation axes, so the target's enabled array gets the default axis there.
    target.resize(3);
    target.appendRange(source, 1, true, false);
    EXPECT_EQ(target.positions[2].x, 2.0f);
    EXPECT_EQ(target.rotationAxes[1], kParticleDefaultRotationAxis);
}

// ---- settings and playback time ----

TEST(ParticleSettingsTest, TheClampTurnsBadValuesIntoTheirBounds) {
    struct Case {
        float duration, delay, speed;
        float wantDuration, wantDelay, wantSpeed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row mixes several inputs. A negative or NaN delay becomes 0, and so does a negative,
    // NaN or infinite speed: infinity is not cut to some largest speed. A duration goes to the
    // nearer bound when it is out of range, but a NaN duration has no nearer bound and takes the
    // default.
    const Case cases[] = {
        {1.0f, -1.0f, -1.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 2.0f, 3.0f, kParticleMinDuration, 2.0f, 3.0f},
        {1.0e9f, nan, inf, kParticleMaxDuration, 0.0f, 0.0f},
        {nan, 0.0f, nan, kParticleDefaultDuration, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ParticleSystemSettings settings;
        settings.duration = c.duration;
        settings.startDelay = c.delay;
        settings.simulationSpeed = c.speed;
        settings.validate();
        // Equality also shows that no NaN is left, since a NaN compares unequal to everything,
        // itself included.
        EXPECT_EQ(settings.duration, c.wantDuration);
        EXPECT_EQ(settings.startDelay, c.wantDelay);
        EXPECT_EQ(settings.simulationSpeed, c.wantSpeed);
    }
}

TEST(ParticleSettingsTest, PlaybackTimeWrapsEveryWholeCycleAtOnceOrStopsAtTheDuration) {
    ParticleSystemSettings settings;
    settings.duration = 1.0f;
    ParticleSystemState state;
    state.time = 0.95f;
    // 0.95 + 0.1 = 1.05 passes the duration of 1 once, leaving 0.05 and one counted loop.
    advancePlaybackTime(state, settings, 0.1f);
    EXPECT_NEAR(state.time, 0.05f, 1e-6f);
    EXPECT_EQ(state.loopCount, 1);
    // Set far ahead: one step removes every whole cycle.
    state.time = 1000.0f;
    // 1000.02 holds 1000 whole cycles, which are added to the loop already counted: 1001. The
    // tolerance is wider than before because floats near 1000 are about 0.00006 apart, so the
    // remainder cannot be as exact.
    advancePlaybackTime(state, settings, 0.02f);
    EXPECT_NEAR(state.time, 0.02f, 1e-3f);
    EXPECT_EQ(state.loopCount, 1001);
    settings.looping = false;
    state.time = 0.95f;
    // Without looping, 1.05 stops at exactly the duration and the loop count stays as it was.
    advancePlaybackTime(state, settings, 0.1f);
    EXPECT_EQ(state.time, 1.0f);
    EXPECT_EQ(state.loopCount, 1001);
    // The seed sequence is shared by its callers, so the test compares two calls in a row and
    // assumes nothing about the first value.
    const uint32_t first = nextAutomaticSeed();
    EXPECT_EQ(nextAutomaticSeed(), first + 1);
}

// ---- range values ----

TEST(RangeCurveTest, ModesEvaluateByTheirRuleThroughCurvesOrFastForms) {
    RangeCurve curve;
    EXPECT_EQ(curve.evaluate(0.3f, 0.5f), 1.0f);
    curve.mode = kRangeCurve;
    // Setting the mode does not build the fast forms. Until rebuildFastForms runs, evaluate has to
    // go through the curves themselves, and both ways must give the same 1.
    EXPECT_EQ(curve.fastFormsValid, 0);
    EXPECT_FLOAT_EQ(curve.evaluate(0.3f, 0.5f), 1.0f);
    curve.rebuildFastForms();
    EXPECT_EQ(curve.fastFormsValid, 1);
    EXPECT_FLOAT_EQ(curve.evaluate(0.3f, 0.5f), 1.0f);
    // Mode 3 reads only the first key of each curve.
    curve.mode = kRangeRandomBetweenConstants;
    curve.scalar = 2.0f;
    curve.minCurve.keys[0].value = 2.0f;
    // This second key must have no effect. The max curve is cut down to a single key for the same
    // reason: reading a second one would be out of bounds.
    curve.minCurve.keys[1].value = 8.0f;
    curve.maxCurve.keys.resize(1);
    curve.maxCurve.keys[0].value = 4.0f;
    curve.rebuildFastForms();
    for (float t : {0.0f, 0.7f, 1.0f}) {
        // Each constant is scaled by 2 and then blended by the random number: 4 * 0.75 + 8 * 0.25
        // = 5, whatever t is.
        EXPECT_FLOAT_EQ(curve.evaluate(t, 0.25f), (2.0f * 2.0f) * 0.75f + (4.0f * 2.0f) * 0.25f);
    }
}

namespace {

// The extremes over t in [0, 1] of the first integral of the record's value for r = 0 and r = 1 (the
// integral is linear in r), by the trapezoid rule over fine steps, and of the double integral at the 20
// times the engine samples it.
struct ReferenceIntegralRanges {
    // All four start at 0 because an integral from 0 is 0 at the start of the life, so the range
    // holds 0 even when the value never changes sign.
    float low = 0.0f, high = 0.0f, doubleLow = 0.0f, doubleHigh = 0.0f;
};

ReferenceIntegralRanges referenceIntegralRanges(RangeCurve& record) {
    constexpr int kSteps = 38000; // a multiple of 19, so that the sample times fall on steps
    ReferenceIntegralRanges out;
    for (const float r : {0.0f, 1.0f}) {
        // The sums are kept in double, as 38000 small additions in single precision would drift
        // towards the tolerance of the comparison.
        double integral = 0.0;
        double doubleIntegral = 0.0;
        double previous = record.evaluate(0.0f, r);
        for (int i = 1; i <= kSteps; ++i) {
            const double t = static_cast<double>(i) / kSteps;
            const double value = record.evaluate(static_cast<float>(t), r);
            const double before = integral;
            integral += (previous + value) * 0.5 / kSteps;
            // The inner integral is itself averaged over the step, from its value before to its
            // value after. For a constant value of 1 the two sums end at 1 and 0.5.
            doubleIntegral += (before + integral) * 0.5 / kSteps;
            previous = value;
            out.low = std::fmin(out.low, static_cast<float>(integral));
            out.high = std::fmax(out.high, static_cast<float>(integral));
            // 38000 / 19 = 2000, so samples are taken at steps 2000, 4000 and so on up to 38000.
            // These are 19 of the 20 times; the one at t = 0 is covered by the zero starting
            // values. A peak between two samples is left out on purpose, since the ranges compared
            // must use the same times.
            if (i % (kSteps / 19) == 0) {
                out.doubleLow = std::fmin(out.doubleLow, static_cast<float>(doubleIntegral));
                out.doubleHigh = std::fmax(out.doubleHigh, static_cast<float>(doubleIntegral));
            }
        }
    }
    return out;
}

// Replaces the keys directly, so the curve's cache has to be dropped afterwards or an evaluation
// could use what was cached from the old keys. It does not touch a RangeCurve's fast forms: the
// caller runs rebuildFastForms once both curves are set.
void setKeys(KeyframeCurve& curve, std::initializer_list<std::pair<float, float>> keys) {
    curve.keys.clear();
    for (const auto& [time, value] : keys) {
        curve.keys.pushBack(Keyframe(time, value));
    }
    curve.invalidateCache();
}

} // namespace

// The integral ranges that bounds use: through the fast forms, through the general forms, and for the
// modes whose values are constant, each against the record's own values integrated by the test.
TEST(RangeCurveTest, IntegralRangesHoldEveryValueTheRecordCanTakeIntegratedOverItsLife) {
    struct Case {
        const char* name;
        int16_t mode;
        float scalar;
        std::initializer_list<std::pair<float, float>> maxKeys;
        std::initializer_list<std::pair<float, float>> minKeys;
        int fastForms; // the fast forms' validity the record must have
    };
    // In the first row the value starts below zero and ends above it, so the integral is lowest
    // inside the life and not at either end. The last row has a negative scalar, which turns the
    // curves' highs into lows.
    const Case cases[] = {
        {"one curve crossing zero", kRangeCurve, 1.0f, {{0.0f, -1.0f}, {1.0f, 1.0f}}, {{0.0f, 0.0f}}, 1},
        {"between a rise and a constant",
         kRangeRandomBetweenCurves,
         2.0f,
         {{0.0f, 0.0f}, {1.0f, 1.0f}},
         {{0.0f, -1.0f}, {1.0f, -1.0f}},
         1},
        {"four keys",
         kRangeCurve,
         1.5f,
         {{0.0f, 0.0f}, {0.3f, 1.0f}, {0.6f, -1.0f}, {1.0f, 0.5f}},
         {{0.0f, 0.0f}},
         0},
        {"between three keys and four",
         kRangeRandomBetweenCurves,
         -1.0f,
         {{0.0f, 2.0f}, {0.5f, -2.0f}, {1.0f, 1.0f}},
         {{0.2f, 1.0f}, {0.4f, -3.0f}, {0.9f, 0.0f}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeCurve record;
        record.mode = c.mode;
        record.scalar = c.scalar;
        setKeys(record.maxCurve, c.maxKeys);
        setKeys(record.minCurve, c.minKeys);
        record.rebuildFastForms();
        // Pins down which path the row takes. Without it, a row meant for the general forms could
        // go through the fast ones and still match the reference.
        ASSERT_EQ(record.fastFormsValid, c.fastForms);
        const ReferenceIntegralRanges reference = referenceIntegralRanges(record);
        float low = 0.0f, high = 0.0f;
        record.integralRange(low, high);
        EXPECT_NEAR(low, reference.low, 1e-3f);
        EXPECT_NEAR(high, reference.high, 1e-3f);
        record.doubleIntegralRange(low, high);
        EXPECT_NEAR(low, reference.doubleLow, 1e-3f);
        EXPECT_NEAR(high, reference.doubleHigh, 1e-3f);
    }
    // Constant values: v t and v t^2 / 2 from 0 to each constant.
    RangeCurve constant;
    constant.mode = kRangeConstant;
    constant.scalar = -2.0f;
    // Both start at 1, a value that none of the results below has, so an output left unwritten is
    // noticed.
    float low = 1.0f, high = 1.0f;
    constant.integralRange(low, high);
    EXPECT_EQ(low, -2.0f);
    EXPECT_EQ(high, 0.0f);
    constant.doubleIntegralRange(low, high);
    EXPECT_EQ(low, -1.0f);
    EXPECT_EQ(high, 0.0f);
    // Between two constants: the curves' first keys, however the curves go on.
    RangeCurve constants;
    constants.mode = kRangeRandomBetweenConstants;
    constants.scalar = 2.0f;
    setKeys(constants.minCurve, {{0.0f, 1.0f}, {1.0f, -5.0f}});
    setKeys(constants.maxCurve, {{0.0f, 3.0f}, {1.0f, 9.0f}});
    constants.rebuildFastForms();
    // The first keys scaled by 2 are 2 and 6, so the integral ends between 2 and 6 and the range
    // is 0 to 6; the double integral halves that to 3. Had the second key of -5 been read, the low
    // end would fall below 0.
    constants.integralRange(low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 6.0f);
    constants.doubleIntegralRange(low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 3.0f);
}

TEST(RangeCurveTest, ACurveOfMorePiecesThanAFormHoldsGetsTheBoundOfItsValueRange) {
    RangeCurve record;
    record.mode = kRangeCurve;
    record.maxCurve.keys.clear();
    // Ten keys from 0.05 to 0.95, alternating between 1 and -0.5, give more pieces than one
    // polynomial form can hold.
    for (int i = 0; i < 10; ++i) {
        record.maxCurve.keys.pushBack(
            Keyframe(0.05f + 0.1f * static_cast<float>(i), i % 2 == 0 ? 1.0f : -0.5f));
    }
    record.maxCurve.invalidateCache();
    record.rebuildFastForms();
    PiecewiseCubicCurve forms[2];
    // A failed build also leaves the piece count at 0, so the form does not look partly filled.
    EXPECT_FALSE(record.buildPolynomials(forms));
    EXPECT_EQ(forms[0].pieceCount, 0);
    const ReferenceIntegralRanges reference = referenceIntegralRanges(record);
    float valueLow = 0.0f, valueHigh = 0.0f;
    record.valueRange(valueLow, valueHigh);
    float low = 0.0f, high = 0.0f;
    record.integralRange(low, high);
    // The life has length 1, so the integral can never go beyond the largest or smallest value,
    // with 0 included for the start. This bound is looser than the true range, which is why the
    // reference is checked with inequalities here and not with a tolerance.
    EXPECT_EQ(low, std::fmin(0.0f, valueLow));
    EXPECT_EQ(high, std::fmax(0.0f, valueHigh));
    EXPECT_LE(low, reference.low);
    EXPECT_GE(high, reference.high);
    record.doubleIntegralRange(low, high);
    EXPECT_LE(low, reference.doubleLow);
    EXPECT_GE(high, reference.doubleHigh);
}

TEST(RangeCurveTest, ThreeKeysSplitAtTheMiddleKeyAndFourKeysHaveNoFastForm) {
    RangeCurve curve;
    curve.mode = kRangeCurve;
    curve.maxCurve.keys.clear();
    curve.maxCurve.keys.pushBack(Keyframe(0.0f, 0.0f));
    curve.maxCurve.keys.pushBack(Keyframe(0.25f, 1.0f));
    curve.maxCurve.keys.pushBack(Keyframe(1.0f, 0.0f));
    curve.maxCurve.invalidateCache();
    curve.rebuildFastForms();
    ASSERT_EQ(curve.fastFormsValid, 1);
    EXPECT_EQ(curve.fastMax.splitTime, 0.25f);
    // The times lie on both sides of the split and on it, where the wrong half of the form would
    // be easiest to pick.
    for (float t : {0.0f, 0.1f, 0.25f, 0.26f, 0.6f, 1.0f}) {
        EXPECT_NEAR(curve.evaluate(t, 1.0f), curve.evaluateCurves(t, 1.0f), 1e-5f) << t;
    }
    // The fourth key lies past the end of the life at 1.5, yet it still counts and rules out the
    // fast forms.
    curve.maxCurve.keys.pushBack(Keyframe(1.5f, 0.0f));
    curve.rebuildFastForms();
    EXPECT_EQ(curve.fastFormsValid, 0);
    // The value range keeps the order that a negative scalar gives.
    RangeCurve unit;
    unit.mode = kRangeCurve;
    unit.maxCurve.keys[0].value = 0.0f;
    unit.scalar = -2.0f;
    float low = 0.0f;
    float high = 0.0f;
    unit.valueRange(low, high);
    // The ends 0 and 1 are multiplied by -2 and not sorted, so low is greater than high here. A
    // caller that needs an ordered pair has to order it itself.
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, -2.0f);
}

TEST(RangeGradientTest, TheFastFormsFollowTheGradientsAndDegenerateFormsAreWhite) {
    RangeGradient gradient;
    gradient.mode = kGradientRandomBetweenGradients;
    const GradientColorKey colors[3] = {
        {{1.0f, 0.0f, 0.0f, 1.0f}, 0.0f}, {{0.0f, 1.0f, 0.0f, 1.0f}, 0.3f}, {{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.2f, 0.8f}};
    gradient.maxGradient.setKeys(colors, 3, alphas, 2);
    const GradientColorKey greys[2] = {{{0.2f, 0.2f, 0.2f, 1.0f}, 0.0f}, {{0.9f, 0.9f, 0.9f, 1.0f}, 1.0f}};
    const GradientAlphaKey opaque[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    gradient.minGradient.setKeys(greys, 2, opaque, 2);
    FastGradient forms[2];
    // Form 0 is built from the max gradient and form 1 from the min gradient; the loop and the
    // pair evaluation below rely on this order.
    gradient.buildFastForm(forms);
    EXPECT_EQ(forms[0].count, 4u); // 0, 0.3, 0.8 and 1 merged
    EXPECT_EQ(forms[1].count, 2u);
    // Within one step of each byte of the divided form, exact at the merged times.
    for (int k = 0; k <= 100; ++k) {
        const float t = static_cast<float>(k) / 100.0f;
        for (int f = 0; f < 2; ++f) {
            const ColorGradient& source = f == 0 ? gradient.maxGradient : gradient.minGradient;
            const uint32_t fast = forms[f].evaluate(t);
            const uint32_t slow = source.evaluate(t).toWord();
            for (int byte = 0; byte < 4; ++byte) {
                const int a = static_cast<int>((fast >> (8 * byte)) & 0xFFu);
                const int b = static_cast<int>((slow >> (8 * byte)) & 0xFFu);
                EXPECT_LE(std::abs(a - b), 1) << t << " form " << f << " byte " << byte;
            }
        }
    }
    EXPECT_EQ(forms[0].evaluate(0.3f), gradient.maxGradient.evaluate(0.3f).toWord());
    // The pair blends the min form towards the max form by the random byte, as the divided pair does.
    EXPECT_EQ(RangeGradient::evaluateFastPair(forms, 0.0f, 0).toWord(), forms[1].evaluate(0.0f));
    // The weight is out of 256, so 256 gives the max form alone, while the largest byte, 255,
    // still stops just short of it.
    EXPECT_EQ(RangeGradient::evaluateFastPair(forms, 1.0f, 256).toWord(), forms[0].evaluate(1.0f));
    EXPECT_EQ(gradient.evaluateGradientPair(0.5f, 100).toWord(), gradient.evaluate(0.5f, 100).toWord());
    gradient.minColor = ColorRGBA32{0, 0, 0, 0};
    gradient.maxColor = ColorRGBA32{200, 100, 50, 254};
    // Half weight, 128 / 256, on each channel from zero: 200, 100, 50 and 254 become 100, 50, 25
    // and 127.
    EXPECT_EQ(gradient.lerpColors(128).toWord(), (ColorRGBA32{100, 50, 25, 127}).toWord());
    // One merged time, and none at all (a damaged table), give white instead of reading before the table.
    FastGradient single;
    single.count = 1;
    single.times[0] = 100;
    // Any colour but white will do here: returning the stored colour would then fail the check.
    single.colors[0] = 0x12345678u;
    EXPECT_EQ(single.evaluate(0.5f), 0xFFFFFFFFu);
    single.count = 0;
    EXPECT_EQ(single.evaluate(0.5f), 0xFFFFFFFFu);
    EXPECT_EQ(single.evaluate(std::numeric_limits<float>::quiet_NaN()), 0xFFFFFFFFu);
}

TEST(RangeGradientTest, ModesGiveColoursAndBlendsByTheRandomByte) {
    RangeGradient gradient;
    gradient.minColor = ColorRGBA32{0, 0, 0, 0};
    gradient.maxColor = ColorRGBA32{200, 100, 50, 255};
    // The default mode is a single colour, so the random byte 77 has no influence.
    EXPECT_EQ(gradient.evaluate(0.5f, 77).toWord(), gradient.maxColor.toWord());
    gradient.mode = kGradientRandomBetweenColors;
    EXPECT_EQ(gradient.evaluate(0.5f, 0).toWord(), gradient.minColor.toWord());
    const ColorRGBA32 half = gradient.evaluate(0.5f, 128);
    EXPECT_EQ(half.r, 100);
    EXPECT_EQ(half.g, 50);
    gradient.mode = 9; // any other mode blends the two gradients
    // Neither gradient was given keys and both evaluate to white, so their blend is white for any
    // random byte.
    EXPECT_EQ(gradient.evaluate(0.5f, 200).toWord(), 0xFFFFFFFFu);
    EXPECT_EQ(gradientTimeToFixed(std::numeric_limits<float>::quiet_NaN()), 0u);
    // Times are clamped to the unit interval before scaling, so 2 gives the same largest value as
    // 1. NaN has to be caught as well, because converting it to an integer is undefined.
    EXPECT_EQ(gradientTimeToFixed(2.0f), 65535u);
}

TEST(ParticleRandomTest, OffsetsGiveIndependentStableNumbersInTheUnitInterval) {
    // The seeds include both ends of the 32-bit range. The offset is subtracted from the seed in
    // unsigned arithmetic, so seed 0 wraps round in a defined way.
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        const float a = particleRandom(seed, 0x6955B21Du);
        const float b = particleRandom(seed, 0x43ADB1A1u);
        EXPECT_NE(a, b);
        EXPECT_EQ(a, particleRandom(seed, 0x6955B21Du));
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 1.0f);
        // The folded first output equals the seeded generator's.
        const uint32_t s = seed - 0x6955B21Du;
        // One xorshift step needs only the first and last words of the state. Here s is the first
        // word and w is the last, reached from s by one multiply and add, so the number can be had
        // without setting up a generator. The triple's first element ties this to the seeded path.
        const uint32_t w = s * 0x6AB51B9Du + 0x714ACB3Fu;
        const uint32_t t = s ^ (s << 11);
        EXPECT_EQ(particleRandomWord(s), w ^ (w >> 19) ^ t ^ (t >> 8));
        float triple[3];
        randomTripleFromSeed(triple, s);
        EXPECT_EQ(triple[0], a);
    }
}

TEST(ParticleRandomTest, ASpeedRangeWithoutSpanMapsToZeroInsteadOfInfinity) {
    float scale = 0.0f;
    float offset = 0.0f;
    // A speed maps to speed * scale + offset: for 2 to 4 the scale is 1 / 2 and the offset -2 / 2
    // = -1, so 2 gives 0, 3 gives 0.5 and 4 gives 1.
    speedRangeToScaleOffset(scale, offset, Vector2{2.0f, 4.0f});
    EXPECT_EQ(scale, 0.5f);
    EXPECT_EQ(offset, -1.0f);
    // The first range only looks as if it had a span: floats near 3.0e7 are 2 apart, so adding 1
    // rounds back to the same number. The second is equal by design and the third is reversed.
    for (const Vector2& range : {Vector2{3.0e7f, 3.0e7f + 1.0f}, Vector2{5.0f, 5.0f}, Vector2{4.0f, 2.0f}}) {
        speedRangeToScaleOffset(scale, offset, range);
        EXPECT_EQ(scale, 0.0f);
        EXPECT_EQ(offset, 0.0f);
    }
}

// ---- emission module ----

TEST(EmissionModuleTest, CountsCarryWrapAndBurstsFollowTheRules) {
    EmissionModule emission;
    emission.rate.scalar = 2.0f;
    EmissionAccumulator accumulator;
    uint32_t total = 0;
    uint32_t rateCount = 0;
    const Vector3 still{0.0f, 0.0f, 0.0f};
    // 2 per second over 0.25 s is half a particle: none is emitted and 0.5 is carried. The next
    // equal step brings the sum to 1, which emits one and empties the carry.
    emission.computeEmitCount(accumulator, total, rateCount, still, 1.0f, 1.25f, 0.25f, 5.0f);
    EXPECT_EQ(rateCount, 0u);
    EXPECT_FLOAT_EQ(accumulator.carry, 0.5f);
    emission.computeEmitCount(accumulator, total, rateCount, still, 1.25f, 1.5f, 0.25f, 5.0f);
    EXPECT_EQ(rateCount, 1u);
    EXPECT_FLOAT_EQ(accumulator.carry, 0.0f);
    // A negative rate emits nothing and keeps the carry.
    accumulator.carry = 0.75f;
    emission.rate.scalar = -3.0f;
    emission.computeEmitCount(accumulator, total, rateCount, still, 0.0f, 1.0f, 1.0f, 5.0f);
    EXPECT_EQ(total, 0u);
    EXPECT_FLOAT_EQ(accumulator.carry, 0.75f);
    // Bursts: a step from t0 includes t0 and excludes t1; after a wrap the burst at the duration fires.
    emission.rate.scalar = 0.0f;
    emission.burstCount = 3;
    emission.burstTimes[0] = 0.0f;
    emission.burstTimes[1] = 0.5f;
    emission.burstTimes[2] = 2.0f;
    // Only the burst at 0 fires, giving 30; the one at 0.5 belongs to the step that starts there.
    emission.computeEmitCount(accumulator, total, rateCount, still, 0.0f, 0.5f, 0.5f, 2.0f);
    EXPECT_EQ(total, 30u);
    // The step runs from 1.9 over the duration of 2 to 0.1, so the bursts at 2 and at 0 fire and
    // the one at 0.5 does not: 2 * 30 = 60. The total is set anew by each call and not added up.
    emission.computeEmitCount(accumulator, total, rateCount, still, 1.9f, 0.1f, 0.2f, 2.0f);
    EXPECT_EQ(total, 60u);
    // Distance mode: nothing from a still emitter, bursts ignored.
    emission.type = kEmissionOverDistance;
    emission.rate.scalar = 4.0f;
    emission.computeEmitCount(accumulator, total, rateCount, still, 0.0f, 0.5f, 0.5f, 2.0f);
    EXPECT_EQ(total, 0u);
    accumulator.carry = 0.0f;
    // The speed is the length of (3, 0, 4), which is 5, so 0.5 s covers 2.5 units and 4 per unit
    // gives 10. The three bursts are still configured, and a burst that fired would push the total
    // past 10.
    emission.computeEmitCount(accumulator, total, rateCount, Vector3{3.0f, 0.0f, 4.0f}, 0.0f, 0.5f, 0.5f,
                              2.0f);
    EXPECT_EQ(total, 10u);
}

TEST(EmissionModuleTest, AWrappedStepCountsThePartAfterTheWrapAtItsOwnRate) {
    EmissionModule emission;
    emission.rate.mode = kRangeCurve;
    emission.rate.maxCurve.keys[0].value = 0.0f;
    emission.rate.maxCurve.keys[1].value = 100.0f;
    emission.rate.rebuildFastForms();
    EmissionAccumulator accumulator;
    uint32_t total = 0;
    uint32_t rateCount = 0;
    emission.computeEmitCount(accumulator, total, rateCount, Vector3{0, 0, 0}, 1.9f, 0.1f, 0.2f, 2.0f);
    const double expected =
        0.1 * emission.rate.evaluate(0.05f, 1.0f) + (2.0 - 1.9) * emission.rate.evaluate(1.0f, 1.0f);
    // The 0.1 s before the wrap uses the rate at the end of the curve, 100, for about 10
    // particles; the 0.1 s after it uses the rate at 0.1 / 2 = 0.05 of the cycle. The small
    // addition keeps a sum that falls just under a whole number from being cut down by one.
    EXPECT_EQ(rateCount, static_cast<uint32_t>(expected + 1e-4));
}

TEST(EmissionModuleTest, HugeRatesAndBurstSumsSaturateInsteadOfWrapping) {
    EmissionModule emission;
    emission.rate.scalar = 1.0e12f;
    EmissionAccumulator accumulator;
    uint32_t total = 0;
    uint32_t rateCount = 0;
    // 1.0e12 * 0.02 is 2.0e10, far above what 32 bits hold. The count stops at the largest value
    // and the carry is cleared, so the excess does not spill into later frames.
    emission.computeEmitCount(accumulator, total, rateCount, Vector3{0, 0, 0}, 0.0f, 0.02f, 0.02f, 5.0f);
    EXPECT_EQ(rateCount, 0xFFFFFFFFu);
    EXPECT_EQ(accumulator.carry, 0.0f);
    emission.rate.scalar = 4294967295.0f * 0.5f;
    emission.burstCount = 1;
    emission.burstCounts[0] = 10;
    // The rate alone already reaches the limit over 2 s, so adding a burst of 10 in plain 32-bit
    // arithmetic would wrap round to 9.
    emission.computeEmitCount(accumulator, total, rateCount, Vector3{0, 0, 0}, 0.0f, 2.0f, 2.0f, 5.0f);
    EXPECT_EQ(total, 0xFFFFFFFFu);
    // A stored burst count above 4 reads no fifth burst.
    emission.burstCount = 250;
    emission.validate();
    EXPECT_EQ(emission.burstCount, kEmissionMaxBursts);
}

// ---- shared helpers ----

TEST(ParticleHelpersTest, CurveCopiesOwnTheirKeysAndAxisAngleRotationsRoundAsSinglePrecision) {
    KeyframeCurve source(kParticleCurveKeyLabel);
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 3.0f)};
    // The source only borrows the array on the stack. A copy that took over the pointer would
    // dangle once the array is gone, so copying has to allocate its own keys even from a borrowed
    // source.
    source.keys.assignBorrowed(keys, 2, 2);
    KeyframeCurve copy(source);
    EXPECT_TRUE(copy.keys.ownsStorage());
    EXPECT_NE(copy.keys.data(), keys);
    EXPECT_EQ(copy.keys[1].value, 3.0f);
    KeyframeCurve empty;
    KeyframeCurve emptyCopy(empty);
    // An empty curve copies to a null pointer and no allocation.
    EXPECT_EQ(emptyCopy.keys.data(), nullptr);
    Quaternion q;
    axisAngleToQuaternion(q, Vector3{0.3f, 0.4f, 0.5f}, 0.0f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    axisAngleToQuaternion(q, Vector3{0.0f, 1.0f, 0.0f}, 3.14159265358979f);
    EXPECT_EQ(q.y, 1.0f);
    // Half of single-precision pi is not exactly a right angle, so w is a tiny number and not 0.
    // The expected value goes through the same rounding to allow an exact comparison.
    EXPECT_EQ(q.w, std::cos(static_cast<float>(3.14159265358979f * 0.5f)));
    axisAngleToQuaternion(q, Vector3{0.0f, 2.0f, 0.0f}, 1.0f);
    // The axis is used as given and not normalised: length 2 doubles the sine part. Callers must
    // pass a unit axis to get a unit quaternion.
    EXPECT_FLOAT_EQ(q.y, 2.0f * std::sin(0.5f));
}

} // namespace vireo
