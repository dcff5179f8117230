// Spectrum analysis and output data: the transform and its windows against a plain DFT in the test, the
// ring read that wraps at its end, and the group, system and channel queries over what the mixer played
// (a known tone's peak bin and level, the counts and channels they refuse, a stale handle), and units
// inserted into a group, which the group's output data sees.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioSpectrum.h"
#include "audio-engine/DspUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

// The published window forms, written out here so the engine's weights are checked, not echoed.
double spectrumTestWindow(int32_t kind, uint32_t i, uint32_t n) {
    // The phase divides by n, not n - 1, so the window is the periodic kind: at n = 512 its middle
    // is i = 256, where x is pi and the Hann weight is exactly 1, and the weight of 0 at i = 0 has
    // no twin at i = 511.
    const double x = 2.0 * M_PI * double(i) / double(n);
    switch (kind) {
    case kSpectrumWindowTriangular:
        // Rises from 0 at the first frame to 1 at n / 2 and falls again: for n = 512, frame 128
        // weighs 1 - |0.5 - 1| = 0.5.
        return 1.0 - std::fabs(2.0 * double(i) / double(n) - 1.0);
    case kSpectrumWindowHamming:
        return 0.54 - 0.46 * std::cos(x);
    case kSpectrumWindowHann:
        return 0.5 - 0.5 * std::cos(x);
    case kSpectrumWindowBlackman:
        return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    case kSpectrumWindowBlackmanHarris:
        return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    // The rectangular window, and also the answer for a kind that is not known, which the case
    // with kind 99 relies on.
    default:
        return 1.0;
    }
}

// Twice the magnitude of the windowed DFT over n, clamped to 1: what a bin must read.
std::vector<double> spectrumTestDft(const std::vector<float>& samples, int32_t kind) {
    const size_t n = samples.size();
    // For real input the upper half of the transform mirrors the lower one, so n frames give n / 2
    // bins.
    std::vector<double> bins(n / 2);
    for (size_t b = 0; b < n / 2; ++b) {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < n; ++i)
            sum += double(samples[i]) * spectrumTestWindow(kind, uint32_t(i), uint32_t(n)) / double(n) *
                   std::polar(1.0, -2.0 * M_PI * double(b) * double(i) / double(n));
        // A real sine of amplitude A splits into two mirrored bins of A / 2 each, and doubling one
        // restores A. The window's own loss is not made up for: a full-scale sine on a bin under a
        // Hann window, whose mean is 0.5, reads 0.5. Bin 0 has no mirror but is doubled as well,
        // so a constant 0.5 reads 1 under the rectangular window.
        bins[b] = std::min(2.0 * std::abs(sum), 1.0);
    }
    return bins;
}

// Gives the first of equal maxima. The count must not be 0, as the index would then name no value.
size_t spectrumPeakBin(const float* values, size_t count) {
    return size_t(std::max_element(values, values + count) - values);
}

struct WindowCase {
    int32_t kind;
    const char* name;
};

class SpectrumWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(SpectrumWindowTest, EveryBinMatchesTheWindowedDftOfTheSameFrames) {
    // The transform's tables are shared, so a test that gets them gives them back with
    // releaseSharedFftState at its end.
    AudioFftState* state = nullptr;
    ASSERT_EQ(getSharedFftState(&state), kAudioResultOk);
    // Two tones off the bin centres and some noise, so every bin carries something.
    const uint32_t n = 512;
    // 512 frames keep the plain DFT cheap: it takes n * n / 2 steps, here 131072.
    std::vector<float> samples(n);
    for (uint32_t i = 0; i < n; ++i)
        samples[i] = float(0.5 * std::sin(2 * M_PI * 20.3 * i / n) +
                           0.25 * std::cos(2 * M_PI * 97.7 * i / n) + 0.01 * std::sin(double(i * i)));
    std::vector<float> spectrum(n / 2);
    // The arguments after the samples are the start frame and the length of the ring in frames,
    // then the output, the window's frames, and the channel to read out of how many interleaved
    // ones. A plain mono array is a ring that starts at 0 and is as long as the window.
    ASSERT_EQ(computeSpectrum(state, samples.data(), 0, n, spectrum.data(), n, 0, 1, GetParam().kind),
              kAudioResultOk);
    const std::vector<double> expected = spectrumTestDft(samples, GetParam().kind);
    // The tolerance covers single precision and the engine's approximate cosine, which a later
    // test checks by itself.
    for (size_t b = 0; b < n / 2; ++b)
        EXPECT_NEAR(spectrum[b], expected[b], 2e-4) << "bin " << b;
    releaseSharedFftState();
}

INSTANTIATE_TEST_SUITE_P(Windows, SpectrumWindowTest,
                         ::testing::Values(WindowCase{kSpectrumWindowRectangular, "Rectangular"},
                                           WindowCase{kSpectrumWindowTriangular, "Triangular"},
                                           WindowCase{kSpectrumWindowHamming, "Hamming"},
                                           WindowCase{kSpectrumWindowHann, "Hann"},
                                           WindowCase{kSpectrumWindowBlackman, "Blackman"},
                                           WindowCase{kSpectrumWindowBlackmanHarris, "BlackmanHarris"},
                                           WindowCase{99, "UnknownIsRectangular"}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST(SpectrumTest, AFullScaleSineOnABinReadsOneThereAndNothingElsewhere) {
    AudioFftState* state = nullptr;
    ASSERT_EQ(getSharedFftState(&state), kAudioResultOk);
    // The sine makes exactly 100 turns in 2048 frames, so the rectangular window cuts it at no
    // partial turn and nothing leaks into other bins.
    const uint32_t n = 2048;
    std::vector<float> samples(n);
    for (uint32_t i = 0; i < n; ++i)
        samples[i] = float(std::sin(2 * M_PI * 100.0 * i / n));
    std::vector<float> spectrum(n / 2);
    computeSpectrum(state, samples.data(), 0, n, spectrum.data(), n, 0, 1, kSpectrumWindowRectangular);
    EXPECT_EQ(spectrumPeakBin(spectrum.data(), spectrum.size()), 100u);
    EXPECT_NEAR(spectrum[100], 1.0f, 1e-3);
    // Rounding could lift the bin a little above full scale; the clamp must hold it at 1.
    EXPECT_LE(spectrum[100], 1.0f);
    for (size_t b = 0; b < spectrum.size(); ++b) {
        if (b != 100) {
            EXPECT_LT(spectrum[b], 1e-3) << "bin " << b;
        }
    }
    releaseSharedFftState();
}

TEST(SpectrumTest, AWindowThatStartsNearTheRingsEndWrapsIntoItsBeginning) {
    AudioFftState* state = nullptr;
    ASSERT_EQ(getSharedFftState(&state), kAudioResultOk);
    // A stereo ring of 1000 frames; the window's 256 frames of channel 1 start 100 frames before its end.
    const uint32_t length = 1000, n = 256, start = 900;
    std::vector<float> ring(length * 2, 0.0f), straight(n);
    for (uint32_t i = 0; i < n; ++i) {
        const float value = float(std::sin(0.37 * i) * 0.6);
        ring[((start + i) % length) * 2 + 1] = value;
        ring[((start + i) % length) * 2] = 0.9f; // the other channel must not leak in
        straight[i] = value;
    }
    std::vector<float> fromRing(n / 2), fromStraight(n / 2);
    // The same frames are read twice, once as channel 1 of 2 across the wrap and once from a plain
    // array.
    computeSpectrum(state, ring.data(), start, length, fromRing.data(), n, 1, 2, kSpectrumWindowHann);
    computeSpectrum(state, straight.data(), 0, n, fromStraight.data(), n, 0, 1, kSpectrumWindowHann);
    // Compared exactly, not within a tolerance: equal samples in equal order go through the same
    // arithmetic, so any difference means that the ring was read wrongly.
    for (uint32_t b = 0; b < n / 2; ++b)
        EXPECT_EQ(fromRing[b], fromStraight[b]) << "bin " << b;
    releaseSharedFftState();
}

TEST(SpectrumTest, ThePhaseCosineFollowsTheCosineOverEveryQuadrantAndNegativePhases) {
    AudioFftState* state = nullptr;
    ASSERT_EQ(getSharedFftState(&state), kAudioResultOk);
    // 32768 phase units make a turn. The range goes past 16 bits on both sides, and the cast in
    // the expected value drops multiples of 65536, which are two whole turns: 40000 becomes
    // -25536, and both stand for the phase 7232. The odd step lands on uneven places in the
    // quadrants.
    for (int32_t phase = -40000; phase <= 40000; phase += 37)
        EXPECT_NEAR(fftPhaseCosine(state, phase), std::cos(2 * M_PI * double(int16_t(phase)) / 32768.0), 3e-4)
            << "phase " << phase;
    releaseSharedFftState();
}

// A system playing one looping tone of 1500 Hz (bin 32 of a 1024-frame window at 48 kHz).
struct SpectrumToneFixture : ::testing::Test {
    static constexpr double kFrequency = 1500.0;
    static constexpr double kAmplitude = 0.5;
    AudioTestSystem engine;
    AudioEngineChannelGroup* root = nullptr;
    AudioEngineChannelHandle handle = 0;
    AudioEngineSound* sound = nullptr;

    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        ASSERT_EQ(AudioEngineSystem::getRootGroup(engine.system, &root), kAudioResultOk);
        sound = engine.makeLoopingSine(kFrequency, kAmplitude);
        handle = engine.play(sound);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
    }
    // The sound goes first: engine is a member, destroyed only after TearDown, so the system still
    // exists here.
    void TearDown() override { AudioEngineSound::release(sound); }
};

TEST_F(SpectrumToneFixture, TheGroupSpectrumPeaksAtTheTonesBinWithTheLevelTheMixPlayed) {
    // The output array has twice as many frames as the spectrum has values, so both queries look
    // at a window of 1024 frames.
    std::vector<float> spectrum(512, -1.0f), wave(1024);
    // The first query makes the history; what the next blocks mix lands in it (17 blocks wrap the ring).
    ASSERT_EQ(AudioEngineChannelGroup::analyseSpectrum(root, spectrum.data(), 512, 0, 0), kAudioResultOk);
    engine.updates(17);
    ASSERT_EQ(AudioEngineChannelGroup::analyseSpectrum(root, spectrum.data(), 512, 0, 0), kAudioResultOk);
    // No update runs between this query and the one before it, so both see the same frames and the
    // DFT of the wave can stand as the reference for the spectrum.
    ASSERT_EQ(AudioEngineChannelGroup::getOutputData(root, wave.data(), 1024, 0), kAudioResultOk);
    EXPECT_EQ(spectrumPeakBin(spectrum.data(), spectrum.size()), 32u);
    const std::vector<double> expected = spectrumTestDft(wave, kSpectrumWindowRectangular);
    for (size_t b = 0; b < expected.size(); ++b)
        EXPECT_NEAR(spectrum[b], expected[b], 2e-4) << "bin " << b;
    // The left speaker's share of a centred mono tone: the wave's own peak.
    const float peak = *std::max_element(wave.begin(), wave.end());
    // An equal-power half of the 0.5 tone would peak at 0.5 * 0.7071, about 0.354; a silent or
    // nearly silent mix fails here.
    EXPECT_GT(peak, 0.3f);
    // The tone has 32 frames to a turn, so the largest sample can miss the true crest by half a
    // frame at most, a loss under 0.5 percent. The bin's level and the wave's peak can therefore
    // be held close together.
    EXPECT_NEAR(spectrum[32], peak, 0.01f);
}

TEST_F(SpectrumToneFixture, TheSystemAndTheChannelReadTheSameToneAsTheirGroup) {
    std::vector<float> fromSystem(256), fromChannel(256), channelWave(512);
    // These first two calls only start the histories of the two units; their values are not looked
    // at. The system is asked for its second channel, the mono sound for its only one.
    ASSERT_EQ(AudioEngineSystem::analyseSpectrum(engine.system, fromSystem.data(), 256, 1, 3),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::analyseSpectrum(handle, fromChannel.data(), 256, 0, 3), kAudioResultOk);
    engine.updates(3);
    ASSERT_EQ(AudioEngineSystem::analyseSpectrum(engine.system, fromSystem.data(), 256, 1, 3),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::analyseSpectrum(handle, fromChannel.data(), 256, 0, 3), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::getOutputData(handle, channelWave.data(), 512, 0), kAudioResultOk);
    // A 1500 Hz tone falls on bin 16 of a 512-frame window; the channel's block is the sound before its pan.
    EXPECT_EQ(spectrumPeakBin(fromSystem.data(), 256), 16u);
    EXPECT_EQ(spectrumPeakBin(fromChannel.data(), 256), 16u);
    EXPECT_NEAR(*std::max_element(channelWave.begin(), channelWave.end()), kAmplitude, 0.01);
    // Both spectra use the same window kind, so the window's loss is equal in both and the
    // difference left is the pan's share.
    EXPECT_GT(fromChannel[16], fromSystem[16]);
}

TEST_F(SpectrumToneFixture, ACountOf64FillsExactly64Values) {
    // One value more than asked for: the last one keeps its marker unless the query writes too
    // far.
    std::vector<float> spectrum(65, -7.0f);
    ASSERT_EQ(AudioEngineChannelGroup::analyseSpectrum(root, spectrum.data(), 64, 0, 0), kAudioResultOk);
    engine.updates(1);
    ASSERT_EQ(AudioEngineChannelGroup::analyseSpectrum(root, spectrum.data(), 64, 0, 0), kAudioResultOk);
    // A magnitude cannot be negative, so the marker has been overwritten and the last bin was
    // filled.
    EXPECT_GE(spectrum[63], 0.0f);
    EXPECT_EQ(spectrum[64], -7.0f);
}

struct RefusedQuery {
    int32_t count;
    int32_t channelOffset;
    const char* name;
};

class SpectrumRefusalTest : public ::testing::TestWithParam<RefusedQuery> {};

TEST_P(SpectrumRefusalTest, AGroupRefusesCountsAndChannelsOutsideItsRange) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineChannelGroup* root = nullptr;
    ASSERT_EQ(AudioEngineSystem::getRootGroup(engine.system, &root), kAudioResultOk);
    // Has room for the largest count in the table, so that a count wrongly accepted fails the
    // expectation and does not overrun the array.
    std::vector<float> out(16384, 0.0f);
    EXPECT_EQ(AudioEngineChannelGroup::analyseSpectrum(root, out.data(), GetParam().count,
                                                       GetParam().channelOffset, 0),
              kAudioResultInvalidParameter);
}

// Each query breaks one rule only: 32 and 16384 are powers of two and fail on size alone, and the
// two bad channels come with the valid count 64. The output is stereo, so channel 2 is the first
// one past its end.
INSTANTIATE_TEST_SUITE_P(Queries, SpectrumRefusalTest,
                         ::testing::Values(RefusedQuery{100, 0, "CountNotAPowerOfTwo"},
                                           RefusedQuery{32, 0, "CountBelow64"},
                                           RefusedQuery{16384, 0, "CountAbove8192"},
                                           RefusedQuery{64, 2, "ChannelEqualToTheOutputCount"},
                                           RefusedQuery{64, -1, "NegativeChannel"}),
                         [](const ::testing::TestParamInfo<RefusedQuery>& info) { return info.param.name; });

TEST(SpectrumTest, AGroupWithoutHeadUnitAndAStaleChannelAnswerTheirCodes) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
    // Without the software mixer the root group exists but has no head unit whose history could be
    // read.
    ASSERT_EQ(AudioEngineSystem::init(system, 8, kSystemInitNoSoftwareMixer, nullptr), kAudioResultOk);
    AudioEngineChannelGroup* root = nullptr;
    ASSERT_EQ(AudioEngineSystem::getRootGroup(system, &root), kAudioResultOk);
    std::vector<float> out(128, 5.0f);
    EXPECT_EQ(AudioEngineChannelGroup::analyseSpectrum(root, out.data(), 64, 0, 0), kAudioResultNotConnected);
    EXPECT_EQ(AudioEngineChannelGroup::getOutputData(root, out.data(), 64, 0), kAudioResultNotConnected);
    AudioEngineSystem::release(system);

    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* sound = engine.makeLoopingSine(1000.0, 0.5);
    AudioEngineChannelHandle handle = engine.play(sound);
    // Stopping the play makes its handle stale while the sound and the system live on.
    ASSERT_EQ(AudioEngineChannel::stop(handle), kAudioResultOk);
    EXPECT_EQ(AudioEngineChannel::analyseSpectrum(handle, out.data(), 64, 0, 0), kAudioResultInvalidHandle);
    // A refused query still clears the output, so a caller that ignores the result does not show
    // old values.
    EXPECT_EQ(out[0], 0.0f);
    // Marked again, so that the next check proves the clearing of getOutputData and not that of
    // the spectrum query.
    out[0] = 5.0f;
    EXPECT_EQ(AudioEngineChannel::getOutputData(handle, out.data(), 64, 0), kAudioResultInvalidHandle);
    EXPECT_EQ(out[0], 0.0f);
    AudioEngineSound::release(sound);
}

TEST_F(SpectrumToneFixture, AChannelOfAMonoSoundRefusesItsSecondChannel) {
    std::vector<float> out(128, 5.0f);
    // A mono sound's block has channel 0 only, although the output it plays on is stereo.
    EXPECT_EQ(AudioEngineChannel::getOutputData(handle, out.data(), 64, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(out[0], 0.0f);
    // The array holds 128 values, far fewer than asked for, so this refusal has to come without
    // writing that many.
    EXPECT_EQ(AudioEngineChannel::getOutputData(handle, out.data(), 16385, 0), kAudioResultInvalidParameter);
}

// Effects that do not commute: halving, and adding a quarter.
AudioEngineResult spectrumHalve(DspCallbackContext*, float* input, void* output, uint32_t frames,
                                int32_t channels, int32_t) {
    float* out = static_cast<float*>(output);
    // Samples are interleaved, so one loop over frames times channels treats the channels alike.
    for (uint32_t i = 0; i < frames * uint32_t(channels); ++i)
        out[i] = input[i] * 0.5f;
    return kAudioResultOk;
}

AudioEngineResult spectrumAddQuarter(DspCallbackContext*, float* input, void* output, uint32_t frames,
                                     int32_t channels, int32_t) {
    float* out = static_cast<float*>(output);
    // For a sample of 0.4, halving first gives 0.4 * 0.5 + 0.25 = 0.45, while adding first would
    // give (0.4 + 0.25) * 0.5 = 0.325; the result tells the order of the units.
    for (uint32_t i = 0; i < frames * uint32_t(channels); ++i)
        out[i] = input[i] + 0.25f;
    return kAudioResultOk;
}

TEST_F(SpectrumToneFixture, UnitsInsertedIntoAGroupRunBelowItsHeadTheNewestNearestTheHead) {
    std::vector<float> before(1024), after(1024);
    ASSERT_EQ(AudioEngineChannelGroup::getOutputData(root, before.data(), 1024, 0), kAudioResultOk);
    DspUnit* plainHead = nullptr;
    // Taken before the first insertion, while the mixing unit is still the group's head; later it
    // can be reached only through this pointer.
    ASSERT_EQ(AudioEngineChannelGroup::getHeadUnit(root, &plainHead), kAudioResultOk);
    DspPluginRecord halve, addQuarter;
    halve.read = spectrumHalve;
    addQuarter.read = spectrumAddQuarter;
    DspUnit *first = nullptr, *second = nullptr;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &halve, &first), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &addQuarter, &second), kAudioResultOk);
    DspLink* connection = nullptr;
    ASSERT_EQ(AudioEngineChannelGroup::insertUnit(root, first, &connection), kAudioResultOk);
    ASSERT_NE(connection, nullptr);
    // The link given back has the new unit on its input side, so it leads from that unit towards
    // the head.
    EXPECT_EQ(connection->inputUnit, first);
    // The link is optional: null asks for none.
    ASSERT_EQ(AudioEngineChannelGroup::insertUnit(root, second, nullptr), kAudioResultOk);
    DspUnit* head = nullptr;
    ASSERT_EQ(AudioEngineChannelGroup::getHeadUnit(root, &head), kAudioResultOk);
    // Inserting gave the group another head. Sound now runs from the mixing unit through first and
    // second to the new head, which is where the group's queries read.
    EXPECT_NE(head, plainHead);
    engine.updates(2);
    // The new head is asked for the first time, which starts its history; the block mixed next
    // goes into it.
    ASSERT_EQ(AudioEngineChannelGroup::getOutputData(root, after.data(), 1024, 0), kAudioResultOk);
    engine.updates(1);
    ASSERT_EQ(AudioEngineChannelGroup::getOutputData(root, before.data(), 1024, 0), kAudioResultOk);
    // The head's history holds the group's mix halved, then raised by a quarter; the plain mixing unit's
    // history (asked for directly) keeps the tone as it was.
    std::vector<float> mix(1024);
    ASSERT_EQ(plainHead->getOutputData(mix.data(), 1024, 0, 2), kAudioResultOk);
    engine.updates(1);
    // Read straight after the same update as the group's output below, with no block mixed in
    // between, so frame i is the same moment in both arrays.
    ASSERT_EQ(plainHead->getOutputData(mix.data(), 1024, 0, 2), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannelGroup::getOutputData(root, after.data(), 1024, 0), kAudioResultOk);
    // Makes sure that a tone is there: with silence the formula below would hold for a constant
    // 0.25 and prove nothing about the halving.
    EXPECT_GT(*std::max_element(mix.begin(), mix.end()), 0.3f);
    for (size_t i = 0; i < mix.size(); ++i)
        ASSERT_FLOAT_EQ(after[i], mix[i] * 0.5f + 0.25f) << "frame " << i;
    EXPECT_EQ(AudioEngineChannelGroup::insertUnit(root, nullptr, nullptr), kAudioResultInvalidParameter);
    // The test created these two units and releases them itself, before the fixture takes down the
    // sound and the system.
    for (DspUnit* unit : {first, second})
        unit->release(true);
}

} // namespace
} // namespace vireo
