// The built-in DSP effects and filters, measured on test signals: the low-pass, high-pass and peaking
// equaliser gains at a table of frequencies against the biquad responses computed here; the echoes' delay
// and decay from their impulse responses; the compressor's gain reduction against its threshold; the
// pitch shifter's output frequency; the per-channel delay; the distortion curve and its vector kernel.
// Also the conventions every kind shares: parameters range-checked as their records say (NaN and bad
// indexes refused, out-of-range values clamped), a mask of no channel passes the input through, and the
// registration order of the sixteen kinds.
#include "EffectTestSupport.h"

#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/DistortionKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace vireo {
namespace {

using test::EffectUnit;
using test::kTestRate;

// Checks the built-in effects from outside: each test creates one effect by its type number, sets
// parameters by index, feeds it an interleaved test signal and compares the output with values
// worked out independently. State carries over between process calls, so the filter tests reset
// the unit between tones, while the echo test relies on the tail left behind. Measurements of
// steady tones skip the start of the output, where smoothing and transients still act. This array
// does double duty: its order, which is not numeric (22 sits between 5 and 6), is what the
// registry must report, and its values drive the tests that run once per type.
constexpr int32_t kEveryBuiltinType[] = {3, 4, 18, 5, 22, 6, 19, 7, 8, 9, 10, 11, 12, 15, 16, 17};

TEST(BuiltinEffectsTest, TheSixteenKindsRegisterInTheirFixedOrderAfterTheOutputsAndCodecs) {
    test::AudioTestSystem engine(kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioPluginRegistry* registry = engine.system->pluginRegistry;
    int32_t count = 0;
    ASSERT_EQ(registry->countDsps(&count), kAudioResultOk);
    // Must stop the test on a mismatch: the loop below indexes the array with the registry's count
    // and would run past its end if the registry held more.
    ASSERT_EQ(count, int32_t(std::size(kEveryBuiltinType)));
    for (int32_t i = 0; i < count; ++i) {
        AudioPluginHandle handle = 0;
        DspPluginRecord* record = nullptr;
        // Lookup takes two steps: a position gives a handle, and the handle gives the record.
        ASSERT_EQ(registry->getDsp(i, &handle), kAudioResultOk);
        ASSERT_EQ(registry->findDsp(handle, &record), kAudioResultOk);
        EXPECT_EQ(record->type, kEveryBuiltinType[i]) << i;
        EXPECT_EQ(record->version, 0x00010100u);
        EXPECT_EQ(record->category, kDspCategoryGeneral);
        EXPECT_EQ(record->setPosition, nullptr);
    }
}

// ---- conventions shared by every kind (a table over the sixteen) ----

class EveryEffectTest : public ::testing::TestWithParam<int32_t> {};

// Works from the record alone, so a new parameter is covered without a change here. Valid indexes
// run from 0 to parameterCount - 1; the two refused ones are the nearest on either side.
TEST_P(EveryEffectTest, ParametersAreRangeCheckedAsTheRecordSays) {
    EffectUnit effect(GetParam());
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    const DspPluginRecord& record = effect.unit->pluginRecord;
    ASSERT_GT(record.parameterCount, 0);
    EXPECT_EQ(effect.set(record.parameterCount, 0.0f), kAudioResultInvalidParameter);
    EXPECT_EQ(effect.set(-1, 0.0f), kAudioResultInvalidParameter);
    for (int32_t i = 0; i < record.parameterCount; ++i) {
        const DspParameterRecord& parameter = record.parameters[i];
        SCOPED_TRACE(i);
        ASSERT_LE(parameter.minimum, parameter.defaultValue);
        ASSERT_LE(parameter.defaultValue, parameter.maximum);
        const float before = effect.get(i);
        // NaN compares false with both bounds, so a plain clamp could let it through; it has to be
        // refused outright.
        EXPECT_EQ(effect.set(i, std::numeric_limits<float>::quiet_NaN()), kAudioResultInvalidParameter);
        EXPECT_EQ(effect.get(i), before) << "a refused NaN must leave the value as it was";
        // A value past a bound reaches the effect as that bound.
        ASSERT_EQ(effect.set(i, parameter.maximum), kAudioResultOk);
        // The reference is what the effect reports at the bound, not the bound itself, because an
        // effect may store something else than it was given: the pitch shifter rounds its size and
        // holds its overlap at four.
        const float atMaximum = effect.get(i);
        // The added 1000 carries the value past the bound even where the maximum is 0 and the
        // multiplication does nothing; a maximum of 1 gives 1004.
        ASSERT_EQ(effect.set(i, parameter.maximum * 4.0f + 1000.0f), kAudioResultOk);
        EXPECT_EQ(effect.get(i), atMaximum);
        ASSERT_EQ(effect.set(i, parameter.minimum), kAudioResultOk);
        const float atMinimum = effect.get(i);
        // Taking the absolute value makes the step go down whatever the sign: a minimum of 10
        // gives -1030, one of -80 gives -1400.
        ASSERT_EQ(effect.set(i, parameter.minimum - 4.0f * std::fabs(parameter.minimum) - 1000.0f),
                  kAudioResultOk);
        EXPECT_EQ(effect.get(i), atMinimum);
        // Back to the default before the next index, so that each parameter is tried with the
        // earlier ones at their defaults rather than at an extreme.
        ASSERT_EQ(effect.set(i, parameter.defaultValue), kAudioResultOk);
        EXPECT_FALSE(std::isnan(effect.get(i)));
    }
}

TEST_P(EveryEffectTest, AMaskOfNoChannelPassesTheInputThroughUnchanged) {
    EffectUnit effect(GetParam());
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    effect.setMask(0);
    std::vector<float> in = test::effectSine(997.0, 0.7, 4096, 2);
    // Exact equality from the first sample on: with no channel selected, even the delaying effects
    // and the pitch shifter may add neither latency nor rounding.
    EXPECT_EQ(effect.process(in, 2), in);
}

TEST_P(EveryEffectTest, ANullInputLeavesTheOutputUntouched) {
    EffectUnit effect(GetParam());
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    std::vector<float> out(64, 0.25f);
    // Calls the record's read callback directly to hand it a null input. The 64 floats hold 32
    // frames of two channels, and 0.25 is used as the fill so that an effect writing silence would
    // be noticed as well.
    EXPECT_EQ(effect.unit->pluginRecord.read(&effect.unit->callbackContext, nullptr, out.data(), 32, 2, 2),
              kAudioResultOk);
    EXPECT_EQ(out, std::vector<float>(64, 0.25f));
}

INSTANTIATE_TEST_SUITE_P(Types, EveryEffectTest, ::testing::ValuesIn(kEveryBuiltinType));

// ---- frequency responses against the biquad formulas ----

// |H(e^jw)| of a biquad (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
double biquadMagnitude(const double b[3], const double a[3], double frequency) {
    // One step of delay at this frequency (in Hz) is a turn by -w on the unit circle; squaring it
    // gives the two-sample delay. The coefficients need not be divided by a0 first, since a common
    // factor cancels in the quotient.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * frequency / kTestRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
}

// The cookbook second-order high-pass of cutoff f0 and resonance q.
double cookbookHighPass(double f0, double q, double frequency) {
    // At the cutoff itself the gain equals q, so a resonance of 4 lifts 3000 Hz by about 12 dB in
    // the resonant case.
    const double w = 2.0 * M_PI * f0 / kTestRate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
    const double b[3] = {(1 + c) / 2, -(1 + c), (1 + c) / 2};
    const double a[3] = {1 + alpha, -2 * c, 1 - alpha};
    return biquadMagnitude(b, a, frequency);
}

// The cookbook peaking filter with alpha from the bandwidth and the linear gain factor g.
double cookbookPeaking(double f0, double bandwidth, double g, double frequency) {
    // The bandwidth stands where 1/q stands in the high-pass, so a larger value widens the bell.
    // The gain at f0 is (alpha * g) / (alpha / g) = g * g: a factor of 2 peaks at 4, about +12 dB,
    // and 0.25 dips to 1/16, about -24 dB.
    const double w = 2.0 * M_PI * f0 / kTestRate, alpha = std::sin(w) * bandwidth / 2.0, c = std::cos(w);
    const double b[3] = {1 + alpha * g, -2 * c, 1 - alpha * g};
    const double a[3] = {1 + alpha / g, -2 * c, 1 - alpha / g};
    return biquadMagnitude(b, a, frequency);
}

// The bilinear fourth-order Butterworth low-pass (pre-warped at f0).
double butterworthLowPass4(double f0, double frequency) {
    // The ratio of tangents is the bilinear transform's frequency warping, with f0 mapped onto 1:
    // there the gain is 1 / sqrt(2), about -3 dB. The power 8 is twice the filter's order.
    const double ratio = std::tan(M_PI * frequency / kTestRate) / std::tan(M_PI * f0 / kTestRate);
    return 1.0 / std::sqrt(1.0 + std::pow(ratio, 8.0));
}

struct ResponseCase {
    const char* name;
    int32_t type;
    // Values for indexes 0 upwards; the first parameterCount of them are sent, so the zero left in
    // a two-value row never reaches the effect.
    float parameters[3];
    int32_t parameterCount;
    // A plain function pointer, so the lambdas in the table must not capture; what they need comes
    // in through the parameters.
    double (*expected)(const float* parameters, double frequency);
};

// The low-pass rows set a second parameter of 1, but their formula reads only p[0]. A row with
// another second value would still be held to the same plain Butterworth curve.
const ResponseCase kResponseCases[] = {
    {"LowPass2k",
     kDspTypeLowPass,
     {2000.0f, 1.0f},
     2,
     [](const float* p, double f) { return butterworthLowPass4(p[0], f); }},
    {"LowPass8k",
     kDspTypeLowPass,
     {8000.0f, 1.0f},
     2,
     [](const float* p, double f) { return butterworthLowPass4(p[0], f); }},
    {"HighPass1k",
     kDspTypeHighPass,
     {1000.0f, 1.0f},
     2,
     [](const float* p, double f) { return cookbookHighPass(p[0], p[1], f); }},
    {"HighPassResonant",
     kDspTypeHighPass,
     {3000.0f, 4.0f},
     2,
     [](const float* p, double f) { return cookbookHighPass(p[0], p[1], f); }},
    {"PeakingBoost",
     kDspTypePeakingEq,
     {2000.0f, 1.0f, 2.0f},
     3,
     [](const float* p, double f) { return cookbookPeaking(p[0], p[1], p[2], f); }},
    {"PeakingCut",
     kDspTypePeakingEq,
     {5000.0f, 0.5f, 0.25f},
     3,
     [](const float* p, double f) { return cookbookPeaking(p[0], p[1], p[2], f); }},
};

class FilterResponseTest : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(FilterResponseTest, GainsAtATableOfFrequenciesMatchTheFormula) {
    const ResponseCase& c = GetParam();
    EffectUnit effect(c.type);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    for (int32_t i = 0; i < c.parameterCount; ++i)
        ASSERT_EQ(effect.set(i, c.parameters[i]), kAudioResultOk);
    for (double frequency : {100.0, 500.0, 1000.0, 2000.0, 3000.0, 5000.0, 8000.0, 12000.0}) {
        const double expected = c.expected(c.parameters, frequency);
        // A gain of 0.01. The 2 kHz low-pass, for example, is expected near -33 dB at 5 kHz and is
        // measured there, but falls to about -51 dB at 8 kHz and is skipped.
        if (test::effectDecibels(expected) < -40.0)
            continue; // below the measurement's floor
        // Clears what the previous tone left in the filter. The parameters are set once before the
        // loop, so the test also relies on them surviving a reset.
        effect.unit->reset();
        const std::vector<float> out = effect.process(test::effectSine(frequency, 0.5, kTestRate / 2), 1);
        // After the smoothing and the filter's transient: the second half.
        const double measured =
            test::effectAmplitudeAt(out, 1, 0, kTestRate / 4, kTestRate / 4, frequency) / 0.5;
        // Compared in decibels, so the tolerance is relative: 0.1 dB is a little over one percent
        // of the amplitude, for a boosted tone and a weak one alike.
        EXPECT_NEAR(test::effectDecibels(measured), test::effectDecibels(expected), 0.1)
            << frequency << " Hz";
    }
}

// GoogleTest builds each test's name from the row's name, which therefore has to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Filters, FilterResponseTest, ::testing::ValuesIn(kResponseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FilterEdgeTest, AHighPassCutoffChangeSettlesOnTheNewResponse) {
    EffectUnit effect(kDspTypeHighPass);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    ASSERT_EQ(effect.set(0, 1000.0f), kAudioResultOk);
    // Runs the filter at the old cutoff first, so the change meets a filter with history instead
    // of a fresh one.
    effect.process(test::effectSine(440.0, 0.5, 2048), 1);
    ASSERT_EQ(effect.set(0, 2000.0f), kAudioResultOk);
    const std::vector<float> out = effect.process(test::effectSine(1500.0, 0.5, 8192), 1);
    const double settled = test::effectAmplitudeAt(out, 1, 0, 4096, 4096, 1500.0) / 0.5;
    // The q of 1 is the second parameter's untouched default. At 1500 Hz the old cutoff would give
    // about +1.2 dB and the new one about -3.8 dB, so the tolerance tells them apart clearly.
    EXPECT_NEAR(test::effectDecibels(settled), test::effectDecibels(cookbookHighPass(2000, 1, 1500)), 0.1);
}

TEST(FilterEdgeTest, ThreeChannelsWithMaskBitsZeroAndTwoFilterThoseAndCopyTheMiddleOne) {
    EffectUnit effect(kDspTypeLowPass);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    ASSERT_EQ(effect.set(0, 1000.0f), kAudioResultOk);
    // Binary 101: channels 0 and 2 are filtered, channel 1 is not.
    effect.setMask(0x5);
    const std::vector<float> in = test::effectSine(6000.0, 0.5, 8192, 3);
    const std::vector<float> out = effect.process(in, 3);
    for (size_t i = 1; i < in.size(); i += 3)
        ASSERT_EQ(out[i], in[i]);
    // With a cutoff of 1000 Hz the fourth-order curve leaves about 0.0003 of the 0.5 amplitude at
    // 6000 Hz, far under this limit, while an unfiltered channel would stay at 0.5.
    EXPECT_LT(test::effectAmplitudeAt(out, 3, 0, 4096, 4096, 6000.0), 0.01);
    EXPECT_LT(test::effectAmplitudeAt(out, 3, 2, 4096, 4096, 6000.0), 0.01);
}

TEST(FilterEdgeTest, FirstOrderFiltersAtTheirTopCutoffSilenceOrPass) {
    const std::vector<float> in = test::effectSine(1000.0, 0.5, 2048);
    EffectUnit high(kDspTypeSimpleHighPass);
    ASSERT_EQ(high.createResult, kAudioResultOk);
    ASSERT_EQ(high.set(0, 22000.0f), kAudioResultOk);
    // Exact zeros from the first sample, not merely a strong attenuation; the low-pass below is
    // likewise held to an exact copy, with no settling allowed.
    EXPECT_EQ(high.process(in, 1), std::vector<float>(in.size(), 0.0f));
    EffectUnit low(kDspTypeSimpleLowPass);
    ASSERT_EQ(low.createResult, kAudioResultOk);
    ASSERT_EQ(low.set(0, 22000.0f), kAudioResultOk);
    EXPECT_EQ(low.process(in, 1), in);
}

TEST(FilterEdgeTest, FirstOrderAndTwoPoleLowPassesAttenuateAboveTheirCutoff) {
    for (int32_t type : {kDspTypeSimpleLowPass, kDspTypeTwoPoleLowPass}) {
        EffectUnit effect(type);
        ASSERT_EQ(effect.createResult, kAudioResultOk);
        ASSERT_EQ(effect.set(0, 500.0f), kAudioResultOk);
        const std::vector<float> low = effect.process(test::effectSine(100.0, 0.5, 24000), 1);
        // Keeps the low tone's remains out of the next run; the 500 Hz cutoff is not set again and
        // has to persist.
        effect.unit->reset();
        const std::vector<float> high = effect.process(test::effectSine(8000.0, 0.5, 24000), 1);
        // Loose bounds shared by both types: at least 80 % of the amplitude survives at 100 Hz,
        // and at most 4 % at 8000 Hz, four octaves above the cutoff.
        EXPECT_GT(test::effectAmplitudeAt(low, 1, 0, 12000, 12000, 100.0), 0.4) << type;
        EXPECT_LT(test::effectAmplitudeAt(high, 1, 0, 12000, 12000, 8000.0), 0.02) << type;
    }
}

// ---- echoes ----

struct EchoCase {
    const char* name;
    int32_t type;
    // All five are sent for both kinds.
    float parameters[5];
    int32_t channel;
    // Milliseconds times 48 at the test rate: 100 ms is 4800 frames, 80 ms is 3840 and 50 ms is
    // 2400.
    uint32_t delayFrames;
    double dry;
    double firstEcho;
    // The ratio between successive echoes, counted from the first echo on. The "Echo" row thus
    // expects peaks of 1, 0.8, 0.4, 0.2 and 0.1; the two-channel rows expect 0.6, 0.4, 0.24, 0.144
    // and 0.0864.
    double decay;
};

// The echo: delay 100 ms, decay 0.5, dry 1, wet 0.8. The two-channel echo: wet 40 %, feedback 60 %, left
// 50 ms and right 80 ms (measured on the right channel).
const EchoCase kEchoCases[] = {
    {"Echo", kDspTypeEcho, {100.0f, 0.5f, 0.0f, 1.0f, 0.8f}, 0, 4800, 1.0, 0.8, 0.5},
    {"TwoChannelRight", kDspTypeTwoChannelEcho, {40.0f, 60.0f, 50.0f, 80.0f, 0.0f}, 1, 3840, 0.6, 0.4, 0.6},
    {"TwoChannelLeft", kDspTypeTwoChannelEcho, {40.0f, 60.0f, 50.0f, 80.0f, 0.0f}, 0, 2400, 0.6, 0.4, 0.6},
};

class EchoImpulseTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoImpulseTest, TheImpulseResponseShowsTheDelayAndTheDecay) {
    const EchoCase& c = GetParam();
    EffectUnit effect(c.type);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_EQ(effect.set(i, c.parameters[i]), kAudioResultOk);
    // Eight delays' worth of output has room for the impulse and seven echoes, more than the five
    // peaks checked below.
    const std::vector<float> out = effect.process(test::effectImpulse(8 * c.delayFrames, 2), 2);
    // The peaks: where they are and how they fall.
    std::vector<uint32_t> peaks;
    // Any frame above the threshold counts as a peak, so an echo smeared over neighbouring frames
    // would add entries and fail the position check. The weakest peak needed is 0.0864, well above
    // 0.001.
    for (uint32_t f = 0; f < 8 * c.delayFrames; ++f)
        if (std::fabs(out[size_t(f) * 2 + size_t(c.channel)]) > 1e-3f)
            peaks.push_back(f);
    ASSERT_GE(peaks.size(), 5u);
    for (size_t p = 0; p < 5; ++p)
        EXPECT_EQ(peaks[p], p * c.delayFrames);
    auto at = [&](size_t p) { return double(out[size_t(peaks[p]) * 2 + size_t(c.channel)]); };
    EXPECT_NEAR(at(0), c.dry, 1e-6);
    EXPECT_NEAR(at(1), c.firstEcho, 1e-3);
    // Starts at the second echo, because the step from the direct sound to the first echo is set
    // by the dry and wet levels and not by the decay.
    for (size_t p = 2; p < 5; ++p)
        EXPECT_NEAR(at(p) / at(p - 1), c.decay, 2e-3) << p;
}

INSTANTIATE_TEST_SUITE_P(Echoes, EchoImpulseTest, ::testing::ValuesIn(kEchoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EchoTest, ChangingOnlyTheLevelsKeepsTheTailAndAMaskToggleClearsIt) {
    EffectUnit effect(kDspTypeEcho);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    ASSERT_EQ(effect.set(0, 50.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(1, 0.9f), kAudioResultOk);
    // The 1024 frames are shorter than the 50 ms delay (2400 frames), so the impulse is still
    // waiting in the delay line when the levels change.
    effect.process(test::effectImpulse(1024, 2), 2);
    ASSERT_EQ(effect.set(3, 0.0f), kAudioResultOk); // dry off: only the tail sounds
    // With silence going in, anything heard comes from the delay line; the first echo is due 2400
    // - 1024 = 1376 frames into this block.
    std::vector<float> tail = effect.process(std::vector<float>(2 * 4096, 0.0f), 2);
    double energy = 0.0;
    for (float s : tail)
        energy += double(s) * s;
    EXPECT_GT(energy, 0.5);
    // Turns channel 0 off and leaves channel 1 on; the block processed next lets the effect act on
    // the mask before the bit returns.
    effect.setMask(0x2);
    effect.process(std::vector<float>(2 * 1024, 0.0f), 2);
    effect.setMask(0x3);
    // More than three delays long, so an echo that had outlived the toggle would have to show up
    // on channel 0, which the loop reads at every second sample.
    tail = effect.process(std::vector<float>(2 * 8192, 0.0f), 2);
    for (size_t i = 0; i < tail.size(); i += 2)
        ASSERT_EQ(tail[i], 0.0f) << "channel 0's tail was cleared when its bit was turned off";
}

TEST(EchoTest, TheTwoChannelEchoPassesFurtherChannelsThrough) {
    EffectUnit effect(kDspTypeTwoChannelEcho);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    const std::vector<float> in = test::effectSine(440.0, 0.5, 4096, 4);
    const std::vector<float> out = effect.process(in, 4);
    for (size_t f = 0; f < 4096; ++f)
        for (size_t c = 2; c < 4; ++c)
            ASSERT_EQ(out[f * 4 + c], in[f * 4 + c]);
}

// ---- per-channel delay ----

TEST(ChannelDelayTest, EachChannelIsDelayedByItsOwnAmountAndClampedToTheMaximum) {
    EffectUnit effect(kDspTypeChannelDelay);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    // Index 16 holds the limit for the per-channel delays at the lower indexes; it is set to 20 ms
    // before the delays themselves.
    ASSERT_EQ(effect.set(16, 20.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(0, 0.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(1, 10.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(2, 50.0f), kAudioResultOk); // past the maximum: 20 ms
    const std::vector<float> out = effect.process(test::effectImpulse(4096, 3), 3);
    // 0, 10 and 20 ms in frames; channel 2 asked for 50 ms and lands on the limit. Each channel
    // must hold a single exact 1 with exact zeros around it, so the delay may neither interpolate
    // nor scale.
    const uint32_t expected[3] = {0, 480, 960};
    for (int32_t c = 0; c < 3; ++c)
        for (uint32_t f = 0; f < 4096; ++f)
            ASSERT_EQ(out[size_t(f) * 3 + size_t(c)], f == expected[c] ? 1.0f : 0.0f) << c << " " << f;
}

// ---- compressor ----

struct CompressorCase {
    // The sine's peak level relative to 1.0: -6 dB is an amplitude of about 0.5.
    double inputDb;
    float thresholdDb;
    float makeUpDb;
};

class CompressorTest : public ::testing::TestWithParam<CompressorCase> {};

TEST_P(CompressorTest, TheGainReductionIsTheLevelAboveTheThreshold) {
    const CompressorCase& c = GetParam();
    EffectUnit effect(kDspTypeCompressor);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    ASSERT_EQ(effect.set(0, c.thresholdDb), kAudioResultOk);
    ASSERT_EQ(effect.set(1, 10.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(2, 20.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(3, c.makeUpDb), kAudioResultOk);
    const double amplitude = std::pow(10.0, c.inputDb / 20.0);
    // A full second goes in and only its second half is measured, after the gain has settled.
    const std::vector<float> out = effect.process(test::effectSine(1000.0, amplitude, kTestRate), 1);
    const double measured = test::effectAmplitudeAt(out, 1, 0, kTestRate / 2, kTestRate / 2, 1000.0);
    // The design limits at the threshold (an unbounded ratio): above it every decibel is taken away.
    const double reduction = c.inputDb > c.thresholdDb ? c.inputDb - c.thresholdDb : 0.0;
    // An input of -6 dB over a threshold of -20 dB loses 14 dB and comes out at the threshold; -3
    // dB over -30 dB with 10 dB of make-up gives 10 - 27 = -17 dB. An input below the threshold
    // gets the make-up gain alone.
    EXPECT_NEAR(test::effectDecibels(measured / amplitude), c.makeUpDb - reduction, 0.25);
}

INSTANTIATE_TEST_SUITE_P(Levels, CompressorTest,
                         ::testing::Values(CompressorCase{-6.0, -20.0f, 0.0f},
                                           CompressorCase{-6.0, -12.0f, 6.0f},
                                           CompressorCase{-3.0, -30.0f, 10.0f},
                                           CompressorCase{-20.0, -6.0f, 0.0f},
                                           CompressorCase{-30.0, -10.0f, 12.0f}));

TEST(NormalizerTest, SilenceSettlesAtTheThresholdsGainAndALoudSignalIsNotRaised) {
    EffectUnit effect(kDspTypeNormalizer);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    ASSERT_EQ(effect.set(0, 1000.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(1, 0.25f), kAudioResultOk);
    ASSERT_EQ(effect.set(2, 100.0f), kAudioResultOk);
    // The peak falls by 1.0 a second from 1.0 to the threshold.
    effect.process(std::vector<float>(kTestRate, 0.0f), 1);
    const std::vector<float> quiet = effect.process(test::effectSine(1000.0, 0.01, 4800), 1);
    // The tracked peak does not fall below the threshold of 0.25, so the gain stops at 1 / 0.25 =
    // 4 and 0.01 becomes 0.04. Without that floor, the permitted gain of 100 would bring the tone
    // up to 1.0.
    EXPECT_NEAR(test::effectAmplitudeAt(quiet, 1, 0, 2400, 2400, 1000.0), 0.04, 1e-3);
    const std::vector<float> loud = effect.process(test::effectSine(1000.0, 0.8, 9600), 1);
    // Now the signal's own peak of 0.8 is above the threshold and sets the gain: 1 / 0.8 = 1.25,
    // which brings the tone to 1.0.
    EXPECT_NEAR(test::effectAmplitudeAt(loud, 1, 0, 4800, 4800, 1000.0), 1.0, 0.01);
}

// ---- pitch shifter ----

struct PitchCase {
    float pitch;
    float fftSize;
    // The input tone in Hz; the expected output is this times the pitch, for example 440 * 1.5 =
    // 660.
    double input;
};

class PitchShiftTest : public ::testing::TestWithParam<PitchCase> {};

TEST_P(PitchShiftTest, TheOutputToneIsTheInputTimesThePitch) {
    const PitchCase& c = GetParam();
    EffectUnit effect(kDspTypePitchShift);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    ASSERT_EQ(effect.set(1, c.fftSize), kAudioResultOk);
    ASSERT_EQ(effect.set(0, c.pitch), kAudioResultOk);
    const std::vector<float> out = effect.process(test::effectSine(c.input, 0.5, kTestRate), 1);
    const double target = c.input * c.pitch;
    const double peak =
        test::effectPeakFrequency(out, 1, 0, kTestRate / 2, kTestRate / 2, target * 0.8, target * 1.2);
    // The half-second window resolves about 2 Hz, which is the tolerance here.
    EXPECT_NEAR(peak, target, 2.0);
    const double shifted = test::effectAmplitudeAt(out, 1, 0, kTestRate / 2, kTestRate / 2, target);
    // A floor on the level, so that near-silence cannot satisfy the comparison with the input tone
    // that follows.
    EXPECT_GT(shifted, 0.1);
    // The original tone may remain at no more than a tenth of the shifted one, which catches an
    // effect that mixes the input in.
    EXPECT_LT(test::effectAmplitudeAt(out, 1, 0, kTestRate / 2, kTestRate / 2, c.input), 0.1 * shifted);
}

INSTANTIATE_TEST_SUITE_P(Ratios, PitchShiftTest,
                         ::testing::Values(PitchCase{1.5f, 1024.0f, 440.0}, PitchCase{0.75f, 2048.0f, 880.0},
                                           PitchCase{2.0f, 1024.0f, 300.0},
                                           PitchCase{1.25f, 4096.0f, 1000.0}));

TEST(PitchShiftEdgeTest, SizesRoundUpToAPowerOfTwoAndOverlapIsAlwaysFour) {
    EffectUnit effect(kDspTypePitchShift);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    ASSERT_EQ(effect.set(1, 300.0f), kAudioResultOk);
    // 300 lies between 256 and 512 and goes up. 5000 would go up to 8192, but is held to the top
    // size of 4096.
    EXPECT_EQ(effect.get(1), 512.0f);
    ASSERT_EQ(effect.set(1, 5000.0f), kAudioResultOk);
    EXPECT_EQ(effect.get(1), 4096.0f);
    ASSERT_EQ(effect.set(2, 9.0f), kAudioResultOk);
    EXPECT_EQ(effect.get(2), 4.0f);
    // More input channels than configured pass through.
    ASSERT_EQ(effect.set(3, 1.0f), kAudioResultOk);
    const std::vector<float> in = test::effectSine(440.0, 0.5, 4096, 2);
    // One channel configured against two supplied: the whole signal is copied, the first channel
    // included.
    EXPECT_EQ(effect.process(in, 2), in);
}

// ---- distortion ----

TEST(DistortionTest, TheVectorKernelFollowsTheCurveWithinTheReciprocalEstimate) {
    std::vector<float> in;
    for (int32_t i = -100; i <= 100; ++i)
        in.push_back(float(i) / 100.0f);
    // From 0, where the curve is a straight line, to a million, where it is almost a step from -1
    // to 1.
    for (float k : {0.0f, 1.0f, 6.0f, 1e6f}) {
        // One sample, the counts on either side of a block of eight, and 201, which leaves one
        // sample over after 25 blocks, so that leftovers are covered as well as full blocks.
        for (size_t count : {size_t(1), size_t(7), size_t(8), in.size()}) {
            std::vector<float> out(count);
            distortSamplesVector(in.data(), out.data(), uint32_t(count), 1, k);
            for (size_t i = 0; i < count; ++i) {
                const double x = in[i];
                // The curve maps -1, 0 and 1 to themselves for every k used here and lifts what
                // lies between.
                const double exact = x * (k + 1.0) / (k * std::fabs(x) + 1.0);
                // The relative part, 1.5 * 2^-12, is the error bound of the SSE reciprocal
                // estimate; the small absolute part keeps the allowance above zero where the exact
                // value is 0.
                EXPECT_NEAR(out[i], exact, std::fabs(exact) * 1.5 * std::ldexp(1.0, -12) + 1e-7)
                    << k << " " << x;
            }
        }
    }
    float half = 0.5f, shaped = 0.0f;
    distortSamplesVector(&half, &shaped, 1, 1, 1.0f);
    // Worked by hand as a check on the formula above: 0.5 * 2 / (0.5 + 1) = 2/3.
    EXPECT_NEAR(shaped, 2.0f / 3.0f, 1e-3f);
}

TEST(DistortionTest, LevelZeroPassesTheSignalAndAMaskedChannelIsCopied) {
    EffectUnit effect(kDspTypeDistortion);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    ASSERT_EQ(effect.set(0, 0.0f), kAudioResultOk);
    const std::vector<float> in = test::effectSine(440.0, 0.9, 2048, 2);
    std::vector<float> out = effect.process(in, 2);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-3f);
    ASSERT_EQ(effect.set(0, 0.95f), kAudioResultOk);
    effect.setMask(0x1);
    out = effect.process(in, 2);
    for (size_t f = 0; f < 2048; ++f) {
        ASSERT_EQ(out[f * 2 + 1], in[f * 2 + 1]);
        // (k + 1) / k with k = 38 is the value the curve approaches for ever larger inputs, so no
        // input can exceed it. The sine's peak of 0.9 reaches about 0.997.
        ASSERT_LE(std::fabs(out[f * 2]), 1.0f + 1.0f / 38.0f);
    }
}

// ---- chorus and flange ----

TEST(ModulatedDelayTest, AParameterChangeIsAppliedAtTheStartOfTheNextRead) {
    // The two kinds number their levels alike up to a point: index 0 is dry, and the wet levels
    // follow, three for the chorus and one for the flange.
    for (int32_t type : {kDspTypeChorus, kDspTypeFlange}) {
        EffectUnit effect(type);
        ASSERT_EQ(effect.createResult, kAudioResultOk);
        const std::vector<float> in = test::effectSine(440.0, 0.5, 1024, 2);
        // Dry only: the output is the input scaled by the dry level.
        for (int32_t wet = 1; wet <= (type == kDspTypeChorus ? 3 : 1); ++wet)
            ASSERT_EQ(effect.set(wet, 0.0f), kAudioResultOk);
        ASSERT_EQ(effect.set(0, 0.5f), kAudioResultOk);
        std::vector<float> out = effect.process(in, 2);
        // Checked from the first sample, so a new level must hold for the whole block; a gradual
        // ramp from the old level would fail.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], 0.5f * in[i]) << type;
        ASSERT_EQ(effect.set(0, 1.0f), kAudioResultOk);
        // The second change arrives with the unit already running, where a level taken up one read
        // late would still give half the input.
        out = effect.process(in, 2);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], in[i]) << type;
    }
}

TEST(ModulatedDelayTest, TheChorusFourthChannelUsesTheFirstTapsLevel) {
    EffectUnit effect(kDspTypeChorus);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    // With dry off and only the first tap up, each channel's energy shows which tap level it
    // follows: channels 1 and 2 take the silent taps at indexes 2 and 3, while channel 3 goes back
    // to index 1.
    ASSERT_EQ(effect.set(0, 0.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(1, 1.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(2, 0.0f), kAudioResultOk);
    ASSERT_EQ(effect.set(3, 0.0f), kAudioResultOk);
    const std::vector<float> out = effect.process(test::effectSine(440.0, 0.5, 8192, 4), 4);
    auto energy = [&](int32_t c) {
        double sum = 0.0;
        // Skips the first half, while the delay line fills. A full-level 0.5 sine has an energy of
        // about 4096 * 0.125 = 512 here, so the limit of 100 leaves room for a weaker tap.
        for (size_t f = 4096; f < 8192; ++f)
            sum += double(out[f * 4 + size_t(c)]) * out[f * 4 + size_t(c)];
        return sum;
    };
    EXPECT_GT(energy(0), 100.0);
    EXPECT_GT(energy(3), 100.0);
    EXPECT_EQ(energy(1), 0.0);
    EXPECT_EQ(energy(2), 0.0);
}

} // namespace
} // namespace vireo
