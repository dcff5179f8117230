// The mixer's parts: link levels and their 64-frame ramps, the pan fillings, the speaker-gain matrix, the
// SSE kernels against plain arithmetic, float-to-float conversion, the resampling unit, the order a voice
// reads its sound in (loops, bidirectional loops, backwards), and the DSP network's connections (cycles,
// depth limit, fan-out buffers, removal of inserted units) with the pull read and its tick cache.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioOutput.h"
#include "audio-engine/DspLink.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/MixKernels.h"
#include "audio-engine/ResamplerDsp.h"
#include "audio-engine/SpeakerGainMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

// A link with its own level storage for 2 x 2 (or rows x columns).
struct LinkOnStack {
    // The link's levels live in this vector, which is declared first so that it outlives the link.
    // It holds three blocks of rows times the larger dimension, so a 2 x 1 link and a 2 x 2 link
    // both get 3 * 2 * 2 = 12 floats.
    std::vector<float> storage;
    DspLink link;
    LinkOnStack(int32_t rows, int32_t columns)
        : storage(size_t(3 * rows * (columns < rows ? rows : columns))) {
        float* cursor = storage.data();
        // The shape has to be set before reset(), since it gives the link the storage its levels
        // stand in.
        link.setMatrixShape(cursor, rows, columns);
        link.reset();
    }
};

// The end level is compared exactly. 64 rounded increments added up could miss the product by a
// few bits, so the ramp has to finish on gain times target itself.
TEST(DspLinkTest, ARampReachesGainTimesTargetExactlyAfter64Frames) {
    LinkOnStack holder(2, 1);
    DspLink& link = holder.link;
    // One column per row: the single input reaches output 0 at 0.3 and output 1 at 0.9.
    const float levels[2] = {0.3f, 0.9f};
    ASSERT_EQ(link.setLevels(levels, 1), kAudioResultOk);
    link.setGain(0.7f);
    // Setting the levels and then the gain leaves one full ramp pending, not two in a row.
    ASSERT_EQ(link.rampFrames, kDspRampFrames);
    // A constant input of 1.0 makes every output sample equal to the level in force at that frame.
    // 100 frames cover the ramp and 36 frames after it.
    std::vector<float> in(100, 1.0f), out(200, 0.0f);
    link.mix(out.data(), in.data(), 2, 1, 100);
    EXPECT_EQ(link.rampFrames, 0);
    EXPECT_EQ(link.currentLevels[0][0], 0.7f * 0.3f);
    EXPECT_EQ(link.currentLevels[1][0], 0.7f * 0.9f);
    // The ramp rises frame by frame; the 36 frames after it carry the final levels.
    for (int32_t f = 1; f < 64; ++f)
        EXPECT_GE(out[size_t(f) * 2 + 1], out[size_t(f - 1) * 2 + 1]);
    // Index f * 2 + 1 is the second output, whose final level is 0.7 * 0.9 = 0.63.
    for (int32_t f = 64; f < 100; ++f)
        EXPECT_FLOAT_EQ(out[size_t(f) * 2 + 1], 0.7f * 0.9f);
}

TEST(DspLinkTest, TheSameGainTwiceStartsNoSecondRampAndTinyChangesNone) {
    LinkOnStack holder(2, 2);
    DspLink& link = holder.link;
    link.setIdentity();
    link.setGain(0.5f);
    // Ends the pending ramp at once, so any ramp seen below could only come from the calls that
    // follow.
    link.finishRamp();
    link.setGain(0.5f);
    EXPECT_EQ(link.rampFrames, 0);
    const float almost[4] = {1.0f, 0.0f, 0.0f, 1.0f + 1e-9f};
    link.setLevels(almost, 2);
    EXPECT_EQ(link.rampFrames, 0);
    // The current level already includes the gain: 0.5 times the identity's 1.0.
    EXPECT_EQ(link.currentLevels[1][1], 0.5f);
}

TEST(DspLinkTest, APanLevelFillsByTheSpeakerLayout) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    LinkOnStack holder(2, 2);
    DspLink& link = holder.link;
    // The pan filling needs an input unit on the link; with none it answers not found, as the end
    // of this test checks.
    link.inputUnit = engine.system->masterUnit;
    ASSERT_EQ(link.setPanLevels(0.0f, 2, 1, 2), kAudioResultOk);
    // A centred mono source gets equal power on both sides: sqrt(0.5) is about 0.707, and the two
    // squares add up to 1.
    EXPECT_FLOAT_EQ(link.targetLevels[0][0], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(link.targetLevels[1][0], std::sqrt(0.5f));
    ASSERT_EQ(link.setPanLevels(-0.5f, 2, 2, 2), kAudioResultOk);
    // For a stereo source the pan works as a balance: at -0.5 the left side stays at 1.0 and the
    // right side falls to 1 - 0.5 = 0.5.
    EXPECT_FLOAT_EQ(link.targetLevels[0][0], 1.0f);
    EXPECT_FLOAT_EQ(link.targetLevels[1][1], 0.5f);
    EXPECT_EQ(link.isIdentity(2, 2), kAudioResultNotIdentity);
    link.setIdentity();
    EXPECT_EQ(link.isIdentity(2, 2), kAudioResultOk);
    // The question has to match the link's 2 x 2 shape; another shape is a parameter error, not a
    // plain "not identity".
    EXPECT_EQ(link.isIdentity(2, 1), kAudioResultInvalidParameter);
    link.inputUnit = nullptr;
    EXPECT_EQ(link.setPanLevels(0.0f, 2, 1, 2), kAudioResultNotFound);
    const float row[1] = {0.5f};
    // Rows count from 0, so row 2 is one past the last speaker of a two-row link.
    EXPECT_EQ(link.setRowLevels(2, row, 1), kAudioResultInvalidSpeaker);
}

// One call of buildSpeakerGainMatrix and what it should write. The expected cells are compared
// from the front, row by row, so a list may stop early: the 7.1 case ends at cell 27, which is row
// 3, column 3.
struct MatrixCase {
    const char* name;
    std::array<float, 8> gains;
    int32_t layout;
    int32_t inputs;
    int32_t order;
    int32_t columns;
    std::vector<float> expected; // rows x columns, or empty
};

class SpeakerGainMatrixTest : public testing::TestWithParam<MatrixCase> {};

TEST_P(SpeakerGainMatrixTest, WritesTheCellsOfItsLayout) {
    const MatrixCase& c = GetParam();
    // Room for 8 rows of 16 columns. The fill of -1 appears in no expected list, so a cell the
    // function left alone cannot pass for a written 0.
    std::vector<float> matrix(8 * 16, -1.0f);
    // Starts at a value no case expects, so even a column count of 0 has to be written by the
    // call.
    int32_t columns = -1;
    const auto& g = c.gains;
    EXPECT_EQ(buildSpeakerGainMatrix(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], c.layout, c.inputs,
                                     c.order, matrix.data(), &columns),
              kAudioResultOk);
    EXPECT_EQ(columns, c.columns);
    // An empty list leaves just the result code and the column count to check, as in the case of
    // three inputs into stereo, which is accepted with 0 columns.
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_FLOAT_EQ(matrix[i], c.expected[i]) << "cell " << i;
}

// Some cases by their numbers: the quad fold adds 0.5 and 0.25 into a single cell of 0.75; mono of
// six puts the first six gains in one row; twelve inputs into 5.1 start with the row 1, 0, 1, 0,
// so the first speaker takes inputs 0 and 2. The names become part of the test names, so they must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SpeakerGainMatrixTest,
    testing::Values(
        MatrixCase{"StereoPairsIdentity", {1, 1, 0, 0, 0, 0, 0, 0}, 2, 2, 2, 2, {1, 0, 0, 1}},
        MatrixCase{"StereoThreeInputsNothing", {1, 1, 0, 0, 0, 0, 0, 0}, 2, 3, 0, 0, {}},
        MatrixCase{"MonoOfSix", {1, 2, 3, 4, 5, 6, 7, 8}, 1, 6, 0, 6, {1, 2, 3, 4, 5, 6}},
        MatrixCase{"QuadAlikeFolds", {0.5f, 0, 0.25f, 0, 0, 0, 0, 0}, 3, 1, 1, 1, {0.75f}},
        MatrixCase{"SevenOneDiagonal", {1, 2, 3, 4, 5, 6, 7, 8}, 6, 8, 0, 8, {1, 0, 0, 0, 0, 0, 0, 0, 0, 2,
                                                                              0, 0, 0, 0, 0, 0, 0, 0, 3, 0,
                                                                              0, 0, 0, 0, 0, 0, 0, 4}},
        MatrixCase{"MonoToStereo", {0.6f, 0.8f, 0, 0, 0, 0, 0, 0}, 2, 1, 0, 1, {0.6f, 0.8f}},
        MatrixCase{"FivePointOneOfTwelveUsesPairs", {1, 1, 1, 1, 1, 1, 0, 0}, 5, 12, 0, 12, {1, 0, 1, 0}}),
    [](const testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

TEST(SpeakerGainMatrixTest, TheLowFrequencyGainIsDroppedInLayoutFour) {
    std::vector<float> matrix(8 * 6, 0.0f);
    int32_t columns = 0;
    // The fourth gain, 0.123, differs from the other gains (0 and 1), so finding it in any cell
    // would show that it got through.
    buildSpeakerGainMatrix(1, 1, 1, 0.123f, 1, 1, 0, 0, 4, 6, 0, matrix.data(), &columns);
    ASSERT_EQ(columns, 6);
    for (float cell : matrix)
        EXPECT_NE(cell, 0.123f);
}

TEST(MixKernelTest, TheSseKernelsAddWhatPlainArithmeticAdds) {
    // 37 frames are nine groups of four and one left over, so a kernel's leftover handling runs as
    // well as its vector loop. The buffers start on the 16-byte boundary that aligned SSE loads
    // and stores need.
    alignas(16) float mono[37], stereo[74], outSimd[8 * 37], outPlain[8 * 37];
    for (int32_t i = 0; i < 74; ++i) {
        // The loop runs over the 74 stereo samples, and the mono block holds only the first 37 of
        // them.
        if (i < 37)
            mono[i] = float(i % 7) * 0.1f - 0.3f;
        stereo[i] = float(i % 5) * 0.2f - 0.4f;
    }
    const float levels[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    // Puts the same non-zero pattern 0, 1, 2 into both outputs before each kernel, so a kernel
    // that overwrites instead of adding gives different sums.
    auto reset = [&] {
        for (int32_t i = 0; i < 8 * 37; ++i)
            outSimd[i] = outPlain[i] = float(i % 3);
    };
    reset();
    mixMonoToStereoSse(mono, outSimd, 37, 0.25f, 0.75f);
    for (int32_t f = 0; f < 37; ++f)
        outPlain[f * 2] += 0.25f * mono[f], outPlain[f * 2 + 1] += 0.75f * mono[f];
    for (int32_t i = 0; i < 74; ++i)
        EXPECT_FLOAT_EQ(outSimd[i], outPlain[i]);
    reset();
    // Left feeds left and right feeds right, each with its own level; nothing crosses over.
    mixStereoDiagonalSse(stereo, outSimd, 37, 0.5f, 1.5f);
    for (int32_t f = 0; f < 37; ++f)
        outPlain[f * 2] += 0.5f * stereo[f * 2], outPlain[f * 2 + 1] += 1.5f * stereo[f * 2 + 1];
    for (int32_t i = 0; i < 74; ++i)
        EXPECT_FLOAT_EQ(outSimd[i], outPlain[i]);
    reset();
    // The eight levels go in as two groups of four, for outputs 0-3 and 4-7 of each frame.
    mixMonoToEightSse(mono, outSimd, 37, levels, levels + 4);
    for (int32_t f = 0; f < 37; ++f)
        for (int32_t c = 0; c < 8; ++c)
            outPlain[f * 8 + c] += levels[c] * mono[f];
    for (int32_t i = 0; i < 8 * 37; ++i)
        EXPECT_FLOAT_EQ(outSimd[i], outPlain[i]);
    reset();
    // Six outputs a frame: the second group gives just its first two levels, 0.5 and 0.6, and the
    // next frame starts six samples on, not eight.
    mixMonoToSixSse(mono, outSimd, 37, levels, levels + 4);
    for (int32_t f = 0; f < 37; ++f)
        for (int32_t c = 0; c < 6; ++c)
            outPlain[f * 6 + c] += levels[c] * mono[f];
    for (int32_t i = 0; i < 6 * 37; ++i)
        EXPECT_FLOAT_EQ(outSimd[i], outPlain[i]);
}

TEST(MixKernelTest, ConversionTruncatesAndClipsIntoSixteenBits) {
    const float source[6] = {0.5f, -1.5f, 1.0f, 0.0f, -0.00002f, 0.99999f};
    int16_t target[6] = {};
    // The target's arguments come before the source's: formats, then the frame count, then target
    // and source channels, then the gain. Three frames of two channels are the six samples.
    convertSampleFrames(target, source, kSampleFormatPcm16, kSampleFormatFloat, 3, 2, 2, 1.0f);
    // The scale is 32768: 0.5 gives 16384, where a scale of 32767 would give 16383 after
    // truncation.
    EXPECT_EQ(target[0], 16384);
    EXPECT_EQ(target[1], -32768);
    // 1.0 scales to 32768, one above the largest 16-bit value, so it has to be clipped or it would
    // wrap to -32768.
    EXPECT_EQ(target[2], 32767);
    EXPECT_EQ(target[3], 0);
    // Toward zero, not to the nearest.
    EXPECT_EQ(target[4], 0);
    // 0.99999 * 32768 is about 32767.67, which truncates to 32767.
    EXPECT_EQ(target[5], 32767);
}

TEST(MixKernelTest, IntegerSamplesComeBackUnchangedThroughFloat) {
    struct Case {
        int32_t format;
        uint32_t bytes;
    } cases[] = {
        {kSampleFormatPcm8, 1}, {kSampleFormatPcm16, 2}, {kSampleFormatPcm24, 3}, {kSampleFormatPcm32, 4}};
    for (const Case& c : cases) {
        // The extremes, then a spread of values (a float holds 24 bits: 32-bit samples keep their lowest
        // byte zero).
        std::vector<uint8_t> samples;
        for (uint32_t i = 0; i < 64; ++i)
            for (uint32_t b = 0; b < c.bytes; ++b) {
                // Samples are little-endian, so the last byte holds the sign. Sample 0 becomes the
                // most negative value and sample 1 the most positive.
                const bool top = b + 1 == c.bytes;
                // The sum wraps to a byte: for i = 2 and b = 1 it is (154 + 131) ^ 16 = 269,
                // stored as 13.
                uint8_t byte = uint8_t((i * 77 + b * 131) ^ (i << 3));
                if (i == 0)
                    byte = top ? 0x80 : 0x00;
                else if (i == 1)
                    byte = top ? 0x7F : 0xFF;
                else if (c.bytes == 4 && b == 0)
                    byte = 0;
                // Sample 1 keeps its low byte of 0xFF at 32 bits too. The nearest float to
                // 2147483647 is 2147483648, so that sample comes back only because the way back
                // clips at the top.
                samples.push_back(byte);
            }
        std::vector<float> floats(64);
        std::vector<uint8_t> back(samples.size());
        convertSampleFrames(floats.data(), samples.data(), kSampleFormatFloat, c.format, 64, 1, 1, 1.0f);
        convertSampleFrames(back.data(), floats.data(), c.format, kSampleFormatFloat, 64, 1, 1, 1.0f);
        // Compares bytes, so an error in the lowest bit of any sample shows.
        EXPECT_EQ(back, samples) << "format " << c.format;
    }
}

TEST(MixKernelTest, FloatConversionScalesEachSampleByTheGainAndFillsOrDropsChannels) {
    // Seven stereo frames: the vector part and its leftover samples; a gain that rounds.
    float source[14];
    // Values run from -0.65 to 0.65 and 14 samples are three groups of four and two left over.
    for (int32_t i = 0; i < 14; ++i)
        source[i] = 0.1f * float(i) - 0.65f;
    const float gain = 0.3f;
    float same[14];
    convertSampleFrames(same, source, kSampleFormatFloat, kSampleFormatFloat, 7, 2, 2, gain);
    // Exact equality holds because each sample is one float product; a detour through another
    // scale would round a second time.
    for (int32_t i = 0; i < 14; ++i)
        ASSERT_EQ(same[i], source[i] * gain) << i;
    // In place, as the mixer may convert its own block.
    float inPlace[14];
    std::memcpy(inPlace, source, sizeof inPlace);
    // Source and target are the same block here, so each sample has to be read before its place is
    // written.
    convertSampleFrames(inPlace, inPlace, kSampleFormatFloat, kSampleFormatFloat, 7, 2, 2, gain);
    EXPECT_EQ(std::memcmp(inPlace, same, sizeof same), 0);
    // Mono into stereo: the extra channel is silence; stereo into mono keeps the first channel.
    float wider[14];
    // Reads the first seven floats of the source as seven mono frames.
    convertSampleFrames(wider, source, kSampleFormatFloat, kSampleFormatFloat, 7, 2, 1, gain);
    float narrower[7];
    convertSampleFrames(narrower, source, kSampleFormatFloat, kSampleFormatFloat, 7, 1, 2, gain);
    for (int32_t f = 0; f < 7; ++f) {
        EXPECT_EQ(wider[f * 2], source[f] * gain) << f;
        EXPECT_EQ(wider[f * 2 + 1], 0.0f) << f;
        // Each stereo frame still takes two source samples, so frame f comes from sample 2f.
        EXPECT_EQ(narrower[f], source[f * 2] * gain) << f;
    }
}

TEST(MixKernelTest, ResamplingAtUnitStepCopiesAndLinearInterpolatesHalfway) {
    const int16_t window[8] = {0, 16384, -16384, 8192, 0, 0, 0, 0};
    float out[4] = {};
    uint64_t position = 0;
    // Positions are 32.32 fixed point: the whole frame in the high half, the fraction in the low
    // half. A step of 1 << 32 is one frame, so three outputs end at frame 3.
    resampleNearest(out, 3, window, kSampleFormatPcm16, &position, uint64_t{1} << 32, 1);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_EQ(position >> 32, 3u);
    // Starts at frame 0.5, halfway between 0 and 0.5, which gives 0.25. The next output lies at
    // 1.5, halfway between 0.5 and -0.5, which gives 0.
    position = uint64_t{1} << 31;
    resampleLinear(out, 2, window, kSampleFormatPcm16, &position, uint64_t{1} << 32, 1);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
}

TEST(MixKernelTest, TheSplineKernelFollowsAQuinticThroughSixFramesAndTheCubicKernelDoesNot) {
    // Samples of a fifth-degree polynomial at frames -2..8 (the window starts at frame -2); a six-point
    // fifth-order kernel reproduces it between frames, a four-point one cannot.
    auto curve = [](double x) { return 0.001 * (x * x * x * x * x) - 0.01 * (x * x * x * x) + 0.05 * x; };
    float samples[11];
    for (int32_t i = 0; i < 11; ++i)
        samples[i] = float(curve(double(i - 2)));
    // Lets frame 0 be index 2, so the kernel can reach back before its position. The outputs run
    // from frame 1.0 to 4.75, which leaves neighbours on both sides inside the 11 samples.
    const float* window = samples + 2;
    const uint64_t step = uint64_t{1} << 30; // a quarter frame
    float spline[16] = {}, cubic[16] = {};
    uint64_t position = uint64_t{1} << 32;
    resampleSpline(spline, 16, window, kSampleFormatFloat, &position, step, 1);
    // Sixteen quarter steps move the position by four frames, from 1 to 5.
    EXPECT_EQ(position, (uint64_t{1} << 32) + 16 * step);
    // The spline call moved the position on, so it is set back to give both kernels the same
    // points.
    position = uint64_t{1} << 32;
    resampleCubic(cubic, 16, window, kSampleFormatFloat, &position, step, 1);
    double worstCubic = 0.0;
    for (int32_t f = 0; f < 16; ++f) {
        double x = 1.0 + 0.25 * f;
        EXPECT_NEAR(spline[f], curve(x), 2e-6) << "at frame " << x;
        worstCubic = std::max(worstCubic, std::fabs(cubic[f] - curve(x)));
    }
    // Shows that the curve tells the kernels apart: if the cubic came close as well, the spline's
    // tight match would prove little.
    EXPECT_GT(worstCubic, 1e-3);
}

TEST(MixKernelTest, TheSplineKernelMeetsTheNeighbouringFramesAtBothEndsOfTheStep) {
    const int16_t window[12] = {0, 0, 1000, -3000, 12000, 9000, -20000, 4000, 0, 0, 0, 0};
    float out[2] = {};
    // Exactly on frame 4, with fraction 0, so the output has to be that frame's own 12000.
    uint64_t position = uint64_t{4} << 32;
    // The step leaves the position one unit of the fraction short of frame 5. The second call
    // relies on that, so the two calls cannot change places.
    resampleSpline(out, 1, window, kSampleFormatPcm16, &position, 0xFFFFFFFFull, 1);
    EXPECT_FLOAT_EQ(out[0], 12000.0f / 32768.0f);
    // t just below 1: the output approaches the next frame.
    resampleSpline(out + 1, 1, window, kSampleFormatPcm16, &position, 0, 1);
    EXPECT_NEAR(out[1], 9000.0f / 32768.0f, 1e-4);
}

// ---- the network ----

struct NetworkFixture : testing::Test {
    // Each test gets a fresh engine. It is a member, so it is destroyed after TearDown has
    // released the units.
    AudioTestSystem engine;
    std::vector<DspUnit*> made;
    // Static because the notify callback is a plain function with no fixture to reach; SetUp
    // clears both values so that one test's reports don't count in the next.
    static inline int32_t reportedKind = 0;
    static inline int32_t reports = 0;

    static AudioEngineResult recordError(AudioEngineSystem*, int32_t kind, const void*, uintptr_t) {
        reportedKind = kind;
        ++reports;
        return kAudioResultOk;
    }

    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        reports = 0;
        reportedKind = 0;
        AudioEngineSystem::setNotifyCallback(engine.system, recordError);
    }
    // The callback goes first, so nothing reported while the units are released reaches the
    // counters. The flush comes last and applies the commands still queued while the engine is
    // alive.
    void TearDown() override {
        AudioEngineSystem::setNotifyCallback(engine.system, nullptr);
        for (DspUnit* unit : made)
            unit->release(true);
        engine.system->flushUnitCommands(true, nullptr);
    }
    // Makes a unit that the fixture owns: it goes into the made list and TearDown releases it, so
    // a test must not release it itself. Without a read callback the unit has no processing of its
    // own.
    DspUnit* unit(DspReadCallback read = nullptr, int32_t channels = 0) {
        DspPluginRecord record;
        record.read = read;
        record.channels = channels;
        DspUnit* created = nullptr;
        EXPECT_EQ(AudioEngineSystem::createUnit(engine.system, &record, &created), kAudioResultOk);
        made.push_back(created);
        return created;
    }
    // Carries out the queued commands now; a test needs it before it looks at the effect of a
    // queued call.
    void flush() { engine.system->flushUnitCommands(true, nullptr); }
};

TEST_F(NetworkFixture, ACycleIsRefusedWith14AndOneReport) {
    DspUnit* a = unit();
    DspUnit* b = unit();
    ASSERT_EQ(b->attachInputNow(a, true, nullptr, nullptr, true), kAudioResultOk);
    // a already feeds b, so taking b as an input of a would close the loop a, b, a.
    EXPECT_EQ(a->attachInputNow(b, true, nullptr, nullptr, true), kAudioResultDspConnectionRefused);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reportedKind, kAudioErrorKindDspCycle);
}

TEST_F(NetworkFixture, AChainDeeperThan127IsRefusedWithADepthReport) {
    DspUnit* top = engine.system->groupTargetUnit; // depth 1 below the output
    DspUnit* below = top;
    AudioEngineResult result = kAudioResultOk;
    int32_t depth = 1;
    // The bound of 200 ends the loop should no limit be met; normally the first refusal does.
    while (result == kAudioResultOk && depth < 200) {
        DspUnit* next = unit();
        result = below->attachInputNow(next, false, nullptr, nullptr, true);
        below = next;
        ++depth;
    }
    EXPECT_EQ(result, kAudioResultDspConnectionRefused);
    // The counter also rises for the refused unit: 126 units go below the group target, down to
    // depth 127, and the one meant for depth 128 is refused.
    EXPECT_EQ(depth, 128);
    EXPECT_EQ(reportedKind, kAudioErrorKindDspDepth);
}

TEST_F(NetworkFixture, AUnitFeedingTwoOutputsHasItsOwnBufferUntilOneGoes) {
    DspUnit* source = unit();
    DspUnit* left = unit();
    DspUnit* right = unit();
    engine.system->groupTargetUnit->attachInputNow(left, false, nullptr, nullptr, true);
    engine.system->groupTargetUnit->attachInputNow(right, false, nullptr, nullptr, true);
    left->attachInputNow(source, false, nullptr, nullptr, true);
    // With a single consumer the unit needs no buffer of its own; the second connection is what
    // brings one.
    EXPECT_EQ(source->bufferAllocation, nullptr);
    right->attachInputNow(source, false, nullptr, nullptr, true);
    EXPECT_NE(source->bufferAllocation, nullptr);
    EXPECT_EQ(right->detachInputNow(source, nullptr, true), kAudioResultOk);
    EXPECT_EQ(source->bufferAllocation, nullptr);
    // The link is already gone, so a second removal answers not connected. The source still feeds
    // left.
    EXPECT_EQ(right->detachInputNow(source, nullptr, true), kAudioResultNotConnected);
}

TEST_F(NetworkFixture, RemovingAnInsertedUnitJoinsItsInputToItsOutput) {
    DspUnit* x = unit();
    DspUnit* y = unit();
    DspUnit* inserted = unit();
    y->attachInputNow(x, false, nullptr, nullptr, true);
    // The insert is only queued: the network changes at the flush, after which x feeds inserted
    // and inserted feeds y.
    ASSERT_EQ(y->queueInsert(inserted, 0, false, nullptr), kAudioResultOk);
    flush();
    DspUnit* input = nullptr;
    ASSERT_EQ(y->inputAt(0, &input, nullptr, true), kAudioResultOk);
    EXPECT_EQ(input, inserted);
    // Taking the unit out joins x to y again, with no flush() from the test in between.
    ASSERT_EQ(inserted->remove(), kAudioResultOk);
    ASSERT_EQ(y->inputAt(0, &input, nullptr, true), kAudioResultOk);
    EXPECT_EQ(input, x);
    EXPECT_EQ(inserted->inputCount, 0);
    // Indices run below the input count: x has no inputs, so 0 is already out of range, and y has
    // one, so 1 is.
    EXPECT_EQ(x->inputAt(0, nullptr, nullptr, false), kAudioResultInvalidParameter);
    EXPECT_EQ(y->inputAt(1, nullptr, nullptr, false), kAudioResultInvalidParameter);
}

AudioEngineResult networkConstantSource(DspCallbackContext*, float*, void* output, uint32_t frames, int32_t,
                                        int32_t outChannels) {
    // The output is interleaved, so a block holds frames times channels samples.
    float* out = static_cast<float*>(output);
    for (uint32_t i = 0; i < frames * uint32_t(outChannels); ++i)
        out[i] = 0.25f;
    return kAudioResultOk;
}

// Global because the read callback is a plain function; a test sets it to zero just before the mix
// it counts.
int32_t g_networkCallbackRuns = 0;
AudioEngineResult networkCountingSource(DspCallbackContext* context, float* input, void* output,
                                        uint32_t frames, int32_t inChannels, int32_t outChannels) {
    ++g_networkCallbackRuns;
    return networkConstantSource(context, input, output, frames, inChannels, outChannels);
}

// The source reaches the group target by two paths. The second path has to get the block already
// made for this tick; a second run of the callback would move a real source on twice.
TEST_F(NetworkFixture, TwoConsumersOfOneUnitGetOneBlockAndItsCallbackRunsOnce) {
    DspUnit* source = unit(networkCountingSource, 2);
    DspUnit* first = unit();
    DspUnit* second = unit();
    engine.system->groupTargetUnit->attachInputNow(first, false, nullptr, nullptr, true);
    engine.system->groupTargetUnit->attachInputNow(second, false, nullptr, nullptr, true);
    first->attachInputNow(source, false, nullptr, nullptr, true);
    second->attachInputNow(source, false, nullptr, nullptr, true);
    g_networkCallbackRuns = 0;
    std::vector<int16_t> block(test::kTestBlock * 2);
    ASSERT_EQ(engine.system->output->mix(block.data(), test::kTestBlock), kAudioResultOk);
    EXPECT_EQ(g_networkCallbackRuns, 1);
    // Both paths reach the output at unit gain: 0.25 twice.
    EXPECT_EQ(block[200], int16_t(std::lrint(0.5 * 32767)));
}

TEST_F(NetworkFixture, AMixOfNoFramesIsRefusedAndAUnitWithoutInputsIsSilent) {
    int16_t block[8];
    EXPECT_EQ(engine.system->output->mix(block, 0), kAudioResultInvalidParameter);
    EXPECT_EQ(engine.system->output->mix(nullptr, 4), kAudioResultInvalidParameter);
    DspUnit* lonely = unit();
    // A pointer that is not null, so the null checked below has to come from the read.
    float* out = reinterpret_cast<float*>(1);
    int32_t channels = -1;
    uint32_t frames = 64;
    EXPECT_EQ(lonely->read(&out, &channels, &frames, 2, 2, 77), kAudioResultOk);
    EXPECT_EQ(out, nullptr);
}

TEST(DspUnitTest, PeakCodesPackTwoChannels) {
    DspUnit unit;
    // Two interleaved frames: channel 0 has 0.5 and 0.1, channel 1 has -0.25 and 0.75, so the
    // peaks are 0.5 and 0.75.
    const float samples[4] = {0.5f, -0.25f, 0.1f, 0.75f};
    unit.meterPeaks(samples, 2, 2, nullptr);
    EXPECT_EQ(unit.peakChannelCount, 2);
    EXPECT_EQ(unit.peakCode(0), 3); // 6 dB below full scale, 2 dB a step
    EXPECT_EQ(unit.peakCode(1), 1); // 2.5 dB rounds to 3, shifted to 1
    DspPluginRecord record;
    record.category = 11;
    EXPECT_EQ(unit.initialize(&record), kAudioResultInvalidParameter);
    EXPECT_EQ(unit.reset(), kAudioResultUnsupported);
}

TEST(ResamplerDspTest, ASourceEndingMidBlockLeavesSilenceAndTheEndedFlag) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* sound = engine.makeSine(1000.0, 0.5, 1500, kSoundModeMemoryBlock | kSoundModeRawData);
    AudioEngineChannelHandle handle = engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    std::vector<int16_t> block(test::kTestBlock * 2 * 3);
    // Mixes block after block into one buffer, so frame numbers below count from the start of the
    // play.
    for (int32_t i = 0; i < 3; ++i)
        engine.system->output->mix(block.data() + size_t(i) * test::kTestBlock * 2, test::kTestBlock);
    // Frames from 1500 on are silent; the tone was there before.
    int32_t loudBefore = 0;
    // Starts well after the fade-in and stops short of the sound's end at frame 1500.
    for (uint32_t f = 1000; f < 1490; ++f)
        loudBefore = std::max(loudBefore, int32_t(std::abs(block[f * 2])));
    EXPECT_GT(loudBefore, 10000);
    for (uint32_t f = 1500; f < 3 * test::kTestBlock; ++f)
        ASSERT_EQ(block[f * 2], 0) << f;
    uint8_t playing = 1;
    // The play is looked up after an update; by then the handle is refused, so the result code is
    // checked and not the flag.
    engine.updates(1);
    EXPECT_NE(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultOk);
    AudioEngineSound::release(sound);
}

// ---- the order a voice reads its sound in ----

struct ReadOrderCase {
    // A loop setting and the frames it should play. A run whose first frame is above its last is
    // read backwards, and the label also serves as the test's name.
    const char* label;
    uint32_t loopMode;
    int32_t loopCount;
    bool backwards;                                // from the last frame at a negative frequency
    std::vector<std::pair<int32_t, int32_t>> runs; // source frames, first to last inclusive
};

class VoiceReadOrderTest : public testing::TestWithParam<ReadOrderCase> {};

// A 400-frame sound at the mix rate (so frames are copied, not interpolated) whose frames all differ, looped
// over frames 100-199: the mix holds the source frames in the order the loop kind and count give, then
// silence.
TEST_P(VoiceReadOrderTest, TheMixHoldsTheSourceFramesInLoopOrderThenSilence) {
    const ReadOrderCase& c = GetParam();
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    // Frame 0 stores as 50 and frame 399 as 20000 before the pan, in steps of 50. A frame in the
    // wrong place therefore misses by far more than the tolerance of 1.5.
    auto value = [](int32_t frame) { return double(frame + 1) * 50.0 / 32767.0; };
    AudioEngineSound* sound = engine.makeSound(
        400, float(test::kTestRate), [&](uint32_t i) { return value(int32_t(i)); },
        kSoundModeMemoryBlock | kSoundModeRawData | c.loopMode);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(AudioEngineSound::setLoopPoints(sound, 100, 199), kAudioResultOk);
    sound->loopCount = c.loopCount;
    // Starts paused, so that the frequency and the position are set before any frame is mixed.
    AudioEngineChannelHandle handle = engine.play(sound, true);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    if (c.backwards) {
        ASSERT_EQ(AudioEngineChannel::setFrequency(handle, -float(test::kTestRate)), kAudioResultOk);
        // Frame 399 is the last one; a backwards play has to begin there to pass over the whole
        // sound.
        ASSERT_EQ(AudioEngineChannel::seek(handle, 399, kPositionUnitSamples), kAudioResultOk);
    }
    ASSERT_EQ(AudioEngineChannel::setPaused(handle, false), kAudioResultOk);
    std::vector<int16_t> block(test::kTestBlock * 2);
    engine.system->output->mix(block.data(), test::kTestBlock);

    std::vector<int32_t> expected;
    // Both ends of a run are included, so the loop stops one step beyond the last: 0 to 199 stops
    // at 200, and 199 to 0 stops at -1.
    for (auto [first, last] : c.runs)
        for (int32_t f = first; f != last + (last >= first ? 1 : -1); f += last >= first ? 1 : -1)
            expected.push_back(f);
    // The runs must be shorter than the block, so that some silence is left to check after them.
    ASSERT_LT(expected.size(), size_t(test::kTestBlock));
    // The level of the centre pan, measured on the loudest frame after the fade-in (so its error shrinks on
    // every other frame). The store truncates toward zero, so a stored sample stands for the middle of the
    // step below it.
    size_t loudest = 64;
    for (size_t f = 64; f < expected.size(); ++f)
        if (expected[f] > expected[loudest])
            loudest = f;
    // For frame 399 at a level of about 0.707 the store holds 14142, and 14142.5 / 20000 gives
    // 0.7071 back.
    const double gain = (double(block[loudest * 2]) + 0.5) / (value(expected[loudest]) * 32767.0);
    // Guards the comparison below: a silent mix would give a gain near 0, and then every sample
    // would match.
    ASSERT_GT(gain, 0.5);
    // The play fades in over the link's first 64 frames.
    for (size_t f = 0; f < expected.size(); ++f)
        ASSERT_NEAR(block[f * 2], gain * std::min(double(f) / 64.0, 1.0) * value(expected[f]) * 32767.0 - 0.5,
                    1.5)
            << c.label << " frame " << f;
    for (size_t f = expected.size(); f < test::kTestBlock; ++f)
        ASSERT_EQ(block[f * 2], 0) << c.label << " frame " << f;
    AudioEngineSound::release(sound);
}

// In frames: normal_twice reads 200, jumps back twice and runs to the end, 200 + 100 + 300 = 600.
// bounce_once turns at 199 and, with no loop left, passes 100 and goes down to 0. bounce_twice
// also turns at 100 and runs on to 399. backwards_normal_loop reads 399 to 100, jumps to 199 and
// runs down to 0, 500 in all.
const ReadOrderCase kReadOrders[] = {
    {"normal_twice", kSoundModeLoopNormal, 2, false, {{0, 199}, {100, 199}, {100, 399}}},
    // Each turn counts one loop; once none is left the play runs on to the end it faces.
    {"bounce_once", kSoundModeLoopBidirectional, 1, false, {{0, 199}, {199, 0}}},
    {"bounce_twice", kSoundModeLoopBidirectional, 2, false, {{0, 199}, {199, 100}, {100, 399}}},
    {"bounce_none", kSoundModeLoopBidirectional, 0, false, {{0, 399}}},
    {"backwards", kSoundModeLoopOff, -1, true, {{399, 0}}},
    // Backwards into a normal loop: at its start it jumps to its end.
    {"backwards_normal_loop", kSoundModeLoopNormal, 1, true, {{399, 100}, {199, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Loops, VoiceReadOrderTest, testing::ValuesIn(kReadOrders),
                         [](const auto& info) { return std::string(info.param.label); });

// A start scheduled 100 frames into the block leaves 100 frames of silence before the sound, and an end
// scheduled at frame 700 cuts it there (the play then ends).
TEST(VoiceScheduleTest, TheScheduledStartAndEndClocksFrameTheSoundInTheBlock) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    // The values repeat every 600 frames, which keeps the peak at 600 * 50 = 30000, inside 16
    // bits. The 600 frames that are heard still all differ.
    auto value = [](uint32_t frame) { return double(frame % 600 + 1) * 50.0 / 32767.0; };
    AudioEngineSound* sound = engine.makeSound(2000, float(test::kTestRate), value);
    ASSERT_NE(sound, nullptr);
    AudioEngineChannelHandle handle = engine.play(sound, true);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    // Nothing is mixed between this and the mix below, so the clock read here is that of the
    // block's first frame.
    const uint64_t now = engine.system->mixClockNow();
    // Kind 1 is the start and kind 2 the end. Each 64-bit clock goes in as its high and low 32
    // bits.
    for (auto [kind, at] : {std::pair{1, now + 100}, std::pair{2, now + 700}})
        ASSERT_EQ(AudioEngineChannel::setSchedule(handle, kind, uint32_t(at >> 32), uint32_t(at)),
                  kAudioResultOk);
    // Let go only after both clocks are set, so the schedule holds from the first mixed frame.
    ASSERT_EQ(AudioEngineChannel::setPaused(handle, false), kAudioResultOk);
    std::vector<int16_t> block(test::kTestBlock * 2);
    engine.system->output->mix(block.data(), test::kTestBlock);
    // The store truncates toward zero, so a stored sample stands for the middle of the step below it.
    const double gain = (double(block[400 * 2]) + 0.5) / (value(300) * 32767.0);
    ASSERT_GT(gain, 0.5);
    for (uint32_t f = 0; f < test::kTestBlock; ++f) {
        // The start is included and the end is not: frame 100 holds source frame 0, and frame 699
        // is the last one heard. It is expected at full level at once, without the fade-in factor
        // of the loop test.
        const double expected = f >= 100 && f < 700 ? gain * value(f - 100) * 32767.0 - 0.5 : 0.0;
        ASSERT_NEAR(block[f * 2], expected, 1.5) << "frame " << f;
    }
    engine.updates(2);
    uint8_t playing = 1;
    EXPECT_NE(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultOk);
    AudioEngineSound::release(sound);
}

// ---- resampling mixed straight into the consumer's buffer ----

// Sixteen-bit or float source frames of a few tones, channels interleaved.
std::vector<uint8_t> directMixSource(int32_t format, int32_t channels, uint32_t frames) {
    std::vector<uint8_t> bytes(size_t(frames) * size_t(channels) * (format == kSampleFormatPcm16 ? 2 : 4));
    for (uint32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c) {
            // The amplitudes add up to 0.9 at most, so nothing clips. Tone and phase depend on the
            // channel, so swapped channels would show.
            double value = 0.6 * std::sin(0.05 * f * (c + 1)) + 0.3 * std::sin(0.31 * f + c);
            size_t index = size_t(f) * size_t(channels) + size_t(c);
            if (format == kSampleFormatPcm16) {
                int16_t sample = int16_t(std::lrint(value * 32767.0));
                // The bytes are copied in because the vector holds plain bytes, which may not be
                // written through a pointer to another type.
                std::memcpy(bytes.data() + index * 2, &sample, 2);
            } else {
                float sample = float(value);
                std::memcpy(bytes.data() + index * 4, &sample, 4);
            }
        }
    return bytes;
}

// The start and step are 32.32 positions: a step of 0x180000000 is 1.5 frames, and 0x0EB33333 is
// about 0.057.
struct DirectKernelCase {
    const char* name;
    int32_t format;
    int32_t channels;
    uint64_t start;
    uint64_t step;
};

class DirectMixKernelTest : public testing::TestWithParam<DirectKernelCase> {};

TEST_P(DirectMixKernelTest, AddsWhatResamplingIntoABlockAndMixingItAdds) {
    const DirectKernelCase& c = GetParam();
    std::vector<uint8_t> source = directMixSource(c.format, c.channels, 64);
    const uint32_t frameBytes = audioFrameBytes(c.format, c.channels);
    // Every count from 0 to 13 at an output offset that leaves the buffer unaligned.
    for (uint32_t count = 0; count <= 13; ++count) {
        // The results start two floats in, 8 bytes past a 16-byte boundary. 13 frames end at float
        // 28 of 32, so floats on both sides stay free to show a write outside the range.
        alignas(16) float fused[2 * 16], plain[2 * 16], block[2 * 16];
        for (uint32_t i = 0; i < 2 * 16; ++i)
            fused[i] = plain[i] = 0.125f * float(i % 5) - 0.25f;
        uint64_t fusedPosition = c.start, plainPosition = c.start;
        // Frame 0 lies two frames into the source, so the case that starts at frame -1 reads real
        // data.
        const void* window = source.data() + 2 * frameBytes;
        resampleLinearMixStereo(fused + 2, count, window, c.format, c.channels, &fusedPosition, c.step, 0.7f,
                                -0.45f);
        resampleLinear(block, count, window, c.format, &plainPosition, c.step, c.channels);
        for (uint32_t f = 0; f < count; ++f) {
            plain[2 + f * 2] += 0.7f * block[f * uint32_t(c.channels)];
            // The right side takes the frame's last channel: the second one of a stereo frame, or
            // the only one of a mono frame, which thus feeds both sides.
            plain[3 + f * 2] += -0.45f * block[f * uint32_t(c.channels) + uint32_t(c.channels) - 1];
        }
        EXPECT_EQ(fusedPosition, plainPosition) << count;
        // Compares the whole buffer and to the bit, so stray writes and different rounding both
        // fail. At count 0 nothing may have changed.
        for (uint32_t i = 0; i < 2 * 16; ++i)
            ASSERT_EQ(fused[i], plain[i]) << "count " << count << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndSteps, DirectMixKernelTest,
    testing::Values(
        DirectKernelCase{"mono16SlowStep", kSampleFormatPcm16, 1, 0, 0x0EB33333u},
        DirectKernelCase{"mono16FractionAllOnes", kSampleFormatPcm16, 1, 0xFFFFFFFFu, 0x1FFFFFFFFu},
        DirectKernelCase{"mono16FromTheGuardFrame", kSampleFormatPcm16, 1, uint64_t(-1) << 32, 0x80000001u},
        DirectKernelCase{"stereo16HalfFraction", kSampleFormatPcm16, 2, 0x7FFFFFFFu, 0x0EB33333u},
        DirectKernelCase{"stereo16FastStep", kSampleFormatPcm16, 2, 0, 0x1A0000001u},
        DirectKernelCase{"monoFloat", kSampleFormatFloat, 1, 0x12345678u, 0x0EB33333u},
        DirectKernelCase{"stereoFloatFractionAllOnes", kSampleFormatFloat, 2, 0xFFFFFFFFu, 0x180000000u}),
    [](const testing::TestParamInfo<DirectKernelCase>& info) { return std::string(info.param.name); });

struct DirectNetworkCase {
    const char* name;
    int32_t format;
    int32_t channels;
    float pitch;
    uint32_t frames; // of the source; 0: a looping source of 3000
};

class DirectMixNetworkTest : public testing::TestWithParam<DirectNetworkCase> {};

// The mixer takes the direct path with the vector kernels on and the two-pass path with them off; both
// must give the same float output to the bit, through pans, a mid-play pan change (its ramp block), a
// source ending inside a block and a looping one.
TEST_P(DirectMixNetworkTest, TheDirectPathGivesTheTwoPassOutputToTheBit) {
    const DirectNetworkCase& c = GetParam();
    auto render = [&](int32_t vectors) {
        // 1 turns the vector kernels on and 0 off. It is set before the engine is made, so the
        // whole render runs under one setting.
        audioSetSseOverride(vectors);
        // Float output keeps the full precision; a 16-bit store would hide small differences
        // between the paths.
        AudioTestSystem engine(kOutputTypeSilentUpdate, 8, nullptr, 2, kSampleFormatFloat);
        EXPECT_EQ(engine.initResult, kAudioResultOk);
        const uint32_t frames = c.frames ? c.frames : 3000;
        std::vector<uint8_t> source = directMixSource(c.format, c.channels, frames);
        // Raw data has no header, so length, channels, rate and format must all be given here.
        AudioSoundCreateInfo info;
        info.length = uint32_t(source.size());
        info.channels = c.channels;
        info.defaultFrequency = 44100;
        info.format = c.format;
        uint32_t mode = kSoundModeMemoryBlock | kSoundModeRawData | (c.frames ? 0u : kSoundModeLoopNormal);
        AudioEngineSound* sound = nullptr;
        EXPECT_EQ(AudioEngineSystem::createSound(engine.system, source.data(), mode, &info, &sound),
                  kAudioResultOk);
        std::vector<AudioEngineChannelHandle> handles;
        // Three voices with pans of -0.8, -0.1 and 0.6, at 1, 1.13 and 1.26 times the case's
        // pitch, so each has its own step and levels.
        for (int32_t v = 0; v < 3; ++v) {
            handles.push_back(engine.play(sound));
            AudioEngineChannel::setPan(handles.back(), -0.8f + 0.7f * float(v));
            AudioEngineChannel::setFrequency(handles.back(), 44100.0f * c.pitch * (1.0f + 0.13f * float(v)));
        }
        std::vector<float> out(size_t(test::kTestBlock) * 2 * 6);
        for (int32_t b = 0; b < 6; ++b) {
            // Between the third and fourth block the middle voice moves from -0.1 to 0.9, so the
            // fourth block carries a ramp.
            if (b == 3)
                AudioEngineChannel::setPan(handles[1], 0.9f);
            engine.system->output->mix(out.data() + size_t(b) * test::kTestBlock * 2, test::kTestBlock);
        }
        AudioEngineSound::release(sound);
        return out;
    };
    const std::vector<float> direct = render(1);
    const std::vector<float> twoPass = render(0);
    // Gives the choice of kernels back; the setting outlives the engines, and later tests in the
    // process would otherwise run with the vector kernels off.
    audioSetSseOverride(-1);
    float loudest = 0.0f;
    for (size_t i = 0; i < direct.size(); ++i) {
        ASSERT_EQ(direct[i], twoPass[i]) << "sample " << i;
        loudest = std::max(loudest, std::fabs(direct[i]));
    }
    // Two silent renders would also be equal, so the output must hold an audible signal.
    EXPECT_GT(loudest, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    SourcesAndPitches, DirectMixNetworkTest,
    testing::Values(DirectNetworkCase{"mono16", kSampleFormatPcm16, 1, 0.9f, 0},
                    DirectNetworkCase{"mono16Ending", kSampleFormatPcm16, 1, 1.3f, 2500},
                    DirectNetworkCase{"stereo16", kSampleFormatPcm16, 2, 1.7f, 0},
                    DirectNetworkCase{"monoFloat", kSampleFormatFloat, 1, 0.6f, 0},
                    DirectNetworkCase{"stereoFloatEnding", kSampleFormatFloat, 2, 1.1f, 4000}),
    [](const testing::TestParamInfo<DirectNetworkCase>& info) { return std::string(info.param.name); });

// A master unit that has nothing for the tick: it answers no frames.
struct EmptyMasterUnit : DspUnit {
    AudioEngineResult read(float** out, int32_t* outChannels, uint32_t* frames, int32_t, int32_t,
                           uint32_t) override {
        *out = nullptr;
        *outChannels = 0;
        *frames = 0;
        return kAudioResultOk;
    }
};

TEST(AudioOutputMixTest, AMasterWithoutFramesLeavesSilenceNotThePreviousBlock) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    EmptyMasterUnit empty;
    DspUnit* master = engine.system->masterUnit;
    // The output reads its frames from the system's master unit, so swapping the pointer is enough
    // to give it an empty tick.
    engine.system->masterUnit = &empty;
    // What the driver's buffer held from the block before.
    std::vector<int16_t> block(test::kTestBlock * 2, int16_t(12345));
    const uint64_t clock = engine.system->mixClockNow();
    const AudioEngineResult result = engine.system->output->mix(block.data(), test::kTestBlock);
    // Put back before the assertion, which leaves the test on failure; the engine would otherwise
    // be torn down while pointing at the local unit.
    engine.system->masterUnit = master;
    ASSERT_EQ(result, kAudioResultOk);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t sample) { return sample == 0; }));
    // The clock still moves on by the whole block, so scheduled starts and ends keep their time
    // through an empty tick.
    EXPECT_EQ(engine.system->mixClockNow(), clock + test::kTestBlock);
}

} // namespace
} // namespace vireo
