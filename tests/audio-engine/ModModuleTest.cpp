// The MOD codec and the module player under it: written modules rendered through the codec (pitch of the
// period and finetune, row timing from speed and tempo, volume and pan effects, jumps, breaks, loops and
// delays in the measured length and its ten-minute bound, order seeks and the other units), damaged files,
// the player core's callbacks, and a module played by a system into the WAV writer.
#include "AudioEngineTestSystem.h"
#include "ModulePlayback.h"
#include "WavAnalysis.h"
#include "support/TrackerModuleWriter.h"

#include "audio-engine/AudioCodecs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace vireo {
namespace {

using test::kRowFrames;
using test::ModCell;
using test::ModSample;
using test::ModulePlayback;
using test::ModWriter;

// A looping 32-sample sine, 64 cycles long.
ModSample loopingSine(uint8_t volume = 64, uint8_t finetune = 0) {
    ModSample sample;
    sample.data = test::trackerSine8(32, 64);
    sample.volume = volume;
    sample.finetune = finetune;
    sample.loopStartWords = 0;
    sample.loopLengthWords = uint16_t(sample.data.size() / 2);
    return sample;
}

// One note of instrument 1 at row 0 of channel 0, the rest as the case adds.
ModWriter oneNote(uint16_t period = 428, uint8_t finetune = 0) {
    ModWriter writer;
    writer.setSample(1, loopingSine(64, finetune));
    writer.setCell(0, 0, 0, ModCell{period, 1, 0, 0});
    return writer;
}

struct ModPitchCase {
    const char* name;
    uint16_t period;
    uint8_t finetune;
    int32_t notePeriod; // quarter units the note plays at
};

class ModPitchTest : public testing::TestWithParam<ModPitchCase> {};

TEST_P(ModPitchTest, NotePlaysAtTheClockOverItsPeriodForTheSampleRate) {
    const ModPitchCase& c = GetParam();
    ModulePlayback playback(getModCodecDescription(), oneNote(c.period, c.finetune).bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    double expected = test::toneOfPeriod(c.notePeriod);
    EXPECT_NEAR(test::peakFrequency(out, 0, 2000, 9600, expected - 8, expected + 8), expected, 0.75)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ModPitchTest,
                         testing::Values(ModPitchCase{"middle", 428, 0, 1712},
                                         ModPitchCase{"octaveUp", 214, 0, 856},
                                         ModPitchCase{"octaveDown", 856, 0, 3424},
                                         // 404 lies between D (453) and D sharp (404): the note of 404.
                                         ModPitchCase{"semitone", 404, 0, 1616},
                                         // Finetune 8 plays C-2 at 7895 Hz: period 1712 x 8363 / 7895.
                                         ModPitchCase{"finetune", 428, 8, 1813},
                                         // Only 0-15 are finetunes; 16 plays at 8363.
                                         ModPitchCase{"finetuneOutOfTable", 428, 16, 1712}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TimingCase {
    const char* name;
    uint8_t speed;
    uint8_t tempo;
    uint32_t rowFrames;
};

class ModRowTimingTest : public testing::TestWithParam<TimingCase> {};

TEST_P(ModRowTimingTest, RowsLastSpeedTicksOfTheTemposTickLength) {
    const TimingCase& c = GetParam();
    ModWriter writer = oneNote();
    writer.setCell(0, 0, 1, ModCell{0, 0, 0xF, c.speed});
    writer.setCell(0, 0, 2, ModCell{0, 0, 0xF, c.tempo});
    // Silenced at the start of row 3.
    writer.setCell(0, 3, 0, ModCell{0, 0, 0xC, 0});
    ModulePlayback playback(getModCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(c.rowFrames * 5);
    // The sine is zero only at its crossings, and the silenced voice's link ramps down over its ramp's
    // frames: the last sounding frame is at most that far past the row edge.
    EXPECT_GE(test::soundEnd(out, 0) + 2, 3 * c.rowFrames) << c.name;
    EXPECT_LE(test::soundEnd(out, 0), 3 * c.rowFrames + uint32_t(kDspRampFrames)) << c.name;
}

// A tick lasts 48000 x 2.5 / tempo frames, truncated.
INSTANTIATE_TEST_SUITE_P(Table, ModRowTimingTest,
                         testing::Values(TimingCase{"default", 6, 125, 5760},
                                         TimingCase{"speed3", 3, 125, 2880},
                                         TimingCase{"tempo150", 6, 150, 4800},
                                         TimingCase{"fast", 4, 200, 2400},
                                         TimingCase{"slowTempo", 2, 33, 7272}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModModuleTest, VolumeEffectsScaleTheNoteAndChannelPansFollowTheAmigaLayout) {
    // Channel 0 full volume (left), channel 1 set to 32 by C20 (right), both the same tone.
    ModWriter writer = oneNote();
    writer.setCell(0, 0, 1, ModCell{214, 1, 0xC, 0x20});
    ModulePlayback playback(getModCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames);
    double low = test::toneOfPeriod(1712), high = test::toneOfPeriod(856);
    const double full = 120.0 / 128.0 * kMusicGain;
    const double near = ((1.0 + kModulePanSeparation) / 2.0);
    const double far = ((1.0 - kModulePanSeparation) / 2.0);
    EXPECT_NEAR(test::toneAmplitude(out, 0, 1000, 4800, low), full * near, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 1000, 4800, low), full * far, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 1000, 4800, high), full * 0.5 * near, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 0, 1000, 4800, high), full * 0.5 * far, 0.01);
}

struct PanCase {
    const char* name;
    uint8_t effect;
    uint8_t parameter;
    int32_t panValue;
};

class ModPanTest : public testing::TestWithParam<PanCase> {};

TEST_P(ModPanTest, PanEffectsPlaceTheNoteBetweenTheSpeakers) {
    const PanCase& c = GetParam();
    ModWriter writer = oneNote();
    writer.setCell(0, 0, 0, ModCell{428, 1, c.effect, c.parameter});
    ModulePlayback playback(getModCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames);
    double tone = test::toneOfPeriod(1712);
    double pan = std::clamp((c.panValue - 128.0) / 128.0 * kModulePanSeparation, -1.0, 1.0);
    double full = 120.0 / 128.0 * kMusicGain;
    EXPECT_NEAR(test::toneAmplitude(out, 0, 1000, 4800, tone), full * ((1.0 - pan) / 2.0), 0.01) << c.name;
    EXPECT_NEAR(test::toneAmplitude(out, 1, 1000, 4800, tone), full * ((1.0 + pan) / 2.0), 0.01) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ModPanTest,
                         testing::Values(PanCase{"hardLeftByEffect8", 0x8, 0x00, 0},
                                         PanCase{"centreByEffect8", 0x8, 0x40, 128},
                                         PanCase{"rightByEffect8", 0x8, 0x80, 256},
                                         PanCase{"rightByEffectE8", 0xE, 0x8F, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LengthCase {
    const char* name;
    std::vector<uint8_t> orders;
    std::vector<std::pair<int32_t, ModCell>> rowCells; // (pattern * 64 + row, cell on channel 1)
    uint32_t frames;
};

class ModSongLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(ModSongLengthTest, MeasuredLengthFollowsJumpsBreaksLoopsAndDelays) {
    const LengthCase& c = GetParam();
    ModWriter writer = oneNote();
    writer.setOrders(c.orders);
    for (const auto& [at, cell] : c.rowCells)
        writer.setCell(at / 64, at % 64, 1, cell);
    ModulePlayback playback(getModCodecDescription(), writer.bytes(), kSoundModeDecodeToSample);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    EXPECT_EQ(playback.opened.format().lengthPcm, c.frames) << c.name;
    // A sound decoded whole ends after that many frames: the read that reaches them reports the end.
    EXPECT_EQ(playback.framesUntilEnd(1024), (c.frames + 1023) / 1024 * 1024) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModSongLengthTest,
    testing::Values(LengthCase{"onePattern", {0}, {}, 64 * kRowFrames},
                    // B02 at the first row jumps over pattern 1.
                    LengthCase{"positionJump", {0, 1, 2}, {{0, ModCell{0, 0, 0xB, 2}}}, 65 * kRowFrames},
                    // D16 breaks to row 16 (decimal digits) of the next order.
                    LengthCase{"patternBreak", {0, 1}, {{0, ModCell{0, 0, 0xD, 0x16}}}, 49 * kRowFrames},
                    // E60 marks row 0, E62 at row 1 plays rows 0-1 twice more.
                    LengthCase{"patternLoop",
                               {0},
                               {{0, ModCell{0, 0, 0xE, 0x60}}, {1, ModCell{0, 0, 0xE, 0x62}}},
                               68 * kRowFrames},
                    // EE2 holds row 0 for two more rows' ticks.
                    LengthCase{"patternDelay", {0}, {{0, ModCell{0, 0, 0xE, 0xE2}}}, 66 * kRowFrames},
                    LengthCase{"speed", {0}, {{0, ModCell{0, 0, 0xF, 3}}}, 64 * 3 * test::kTickFrames},
                    LengthCase{"tempo", {0}, {{0, ModCell{0, 0, 0xF, 150}}}, 64 * 6 * 800},
                    // F00 changes nothing.
                    LengthCase{"speedZeroIgnored", {0}, {{0, ModCell{0, 0, 0xF, 0}}}, 64 * kRowFrames}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModModuleTest, MeasuredLengthStopsAtTenMinutesOfOutputHoweverLongTheSongRuns) {
    // 128 orders, every row held for 15 more rows' ticks at speed 31 and tempo 32: days of song.
    ModWriter writer = oneNote();
    writer.setOrders(std::vector<uint8_t>(128, 0));
    writer.setCell(0, 0, 1, ModCell{0, 0, 0xF, 31});
    writer.setCell(0, 0, 2, ModCell{0, 0, 0xF, 32});
    for (int32_t row = 0; row < 64; ++row)
        writer.setCell(0, row, 3, ModCell{0, 0, 0xE, 0xEF});
    const uint64_t tickFrames = uint64_t(test::kModuleRate) * 5 / (2 * 32);
    const uint64_t songFrames = 128 * 64 * 16 * 31 * tickFrames;
    const uint64_t most = uint64_t(test::kModuleRate) * 600;
    ASSERT_GT(songFrames, most);
    for (uint32_t mode : {kSoundModeDecodeToSample, kSoundModeStream | kSoundModeMeasureLength}) {
        ModulePlayback playback(getModCodecDescription(), writer.bytes(), mode);
        ASSERT_EQ(playback.result(), kAudioResultOk);
        EXPECT_EQ(playback.opened.format().lengthPcm, most) << mode;
    }
}

// Four orders over patterns 3, 2, 1, 0, each pattern a note an octave apart.
ModWriter fourOrders() {
    ModWriter writer;
    writer.setSample(1, loopingSine());
    writer.setOrders({3, 2, 1, 0});
    const uint16_t periods[4] = {856, 428, 214, 107};
    for (int p = 0; p < 4; ++p)
        writer.setCell(p, 0, 0, ModCell{periods[p], 1, 0, 0});
    return writer;
}

TEST(ModModuleTest, OrderSeekPlaysThatOrdersPatternAndPositionsReportOrderRowAndPattern) {
    ModulePlayback playback(getModCodecDescription(), fourOrders().bytes(), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    CodecInstance* codec = playback.opened.codec;
    uint32_t value = 0;
    EXPECT_EQ(codec->getLength(&value, kPositionUnitModuleOrder), kAudioResultOk);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(codec->getLength(&value, kPositionUnitModulePattern), kAudioResultOk);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(codec->getLength(&value, kPositionUnitModuleRow), kAudioResultOk);
    EXPECT_EQ(value, 64u);
    // Streaming without a length request leaves the length unknown.
    EXPECT_EQ(playback.opened.format().lengthPcm, kPcmLengthUnknown);

    ASSERT_EQ(codec->setPosition(0, 1, kPositionUnitModuleOrder), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 3);
    // Order 1 is pattern 2, period 214.
    double tone = test::toneOfPeriod(856);
    EXPECT_NEAR(test::peakFrequency(out, 0, 2000, 9600, tone - 8, tone + 8), tone, 0.75);
    EXPECT_EQ(codec->getPosition(&value, kPositionUnitModuleOrder), kAudioResultOk);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(codec->getPosition(&value, kPositionUnitModulePattern), kAudioResultOk);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(codec->getPosition(&value, kPositionUnitModuleRow), kAudioResultOk);
    EXPECT_EQ(value, 2u);

    // Rows and patterns are not seek units; an order past the song is refused.
    EXPECT_EQ(codec->setPosition(0, 1, kPositionUnitModuleRow), kAudioResultUnsupportedFormat);
    EXPECT_EQ(codec->setPosition(0, 1, kPositionUnitModulePattern), kAudioResultUnsupportedFormat);
    EXPECT_EQ(codec->setPosition(0, 4, kPositionUnitModuleOrder), kAudioResultInvalidParameter);
}

TEST(ModModuleTest, SampleSeeksReplayTheSongToTheTargetFrameForwardsAndBackwards) {
    ModulePlayback playback(getModCodecDescription(), fourOrders().bytes(), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    CodecInstance* codec = playback.opened.codec;
    // Order 2 starts after two patterns of 64 rows.
    const uint32_t orderTwo = 128 * kRowFrames;
    uint32_t value = 0;
    for (uint32_t target : {orderTwo + 1, 3u * kRowFrames + 1, orderTwo + 1}) {
        ASSERT_EQ(codec->setPosition(0, target, kPositionUnitSamples), kAudioResultOk);
        EXPECT_EQ(codec->getPosition(&value, kPositionUnitSamples), kAudioResultOk);
        EXPECT_EQ(value, target);
        EXPECT_EQ(codec->getPosition(&value, kPositionUnitModuleOrder), kAudioResultOk);
        EXPECT_EQ(value, target / (64 * kRowFrames));
        EXPECT_EQ(codec->getPosition(&value, kPositionUnitModuleRow), kAudioResultOk);
        EXPECT_EQ(value, target / kRowFrames % 64);
    }
    // The next pattern's note sounds after the replay (order 3 is pattern 0, period 856).
    ASSERT_EQ(codec->setPosition(0, 192 * kRowFrames - 10, kPositionUnitSamples), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    double tone = test::toneOfPeriod(3424);
    EXPECT_NEAR(test::peakFrequency(out, 0, 2000, 9600, tone - 8, tone + 8), tone, 0.75);
}

TEST(ModModuleTest, SongThatLoopsForEverPlaysItsRowsAgainAfterItsMeasuredLength) {
    // Row 0 starts the note at full volume; row 1 turns it down and breaks back to row 0. A stream whose
    // length was measured plays row 0 again on the second pass (its note back at full volume).
    ModWriter writer = oneNote();
    writer.setCell(0, 1, 1, ModCell{0, 0, 0xD, 0});
    writer.setCell(0, 1, 0, ModCell{0, 0, 0xC, 16});
    ModulePlayback playback(getModCodecDescription(), writer.bytes(),
                            kSoundModeStream | kSoundModeMeasureLength);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    EXPECT_EQ(playback.opened.format().lengthPcm, 2 * kRowFrames);
    std::vector<int16_t> out = playback.render(kRowFrames * 4);
    ASSERT_EQ(out.size(), size_t(kRowFrames) * 8);
    double tone = test::toneOfPeriod(1712);
    double full = 120.0 / 128.0 * kMusicGain * ((1.0 + kModulePanSeparation) / 2.0);
    for (uint32_t row : {0u, 2u})
        EXPECT_NEAR(test::toneAmplitude(out, 0, row * kRowFrames + 500, 4800, tone), full, 0.01) << row;
    for (uint32_t row : {1u, 3u})
        EXPECT_NEAR(test::toneAmplitude(out, 0, row * kRowFrames + 500, 4800, tone), full / 4, 0.01) << row;
}

struct DamageCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    AudioEngineResult result;
};

std::vector<uint8_t> withTag(const char* tag, int32_t channels = 4) {
    ModWriter writer(channels, tag);
    writer.setSample(1, loopingSine());
    return writer.bytes();
}

class ModDamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(ModDamageTest, DamagedFilesEndInTheirResultCodes) {
    const DamageCase& c = GetParam();
    ModulePlayback playback(getModCodecDescription(), c.make());
    EXPECT_EQ(playback.result(), c.result) << c.name;
    if (playback.result() == kAudioResultOk) {
        std::vector<int16_t> out = playback.render(kRowFrames * 2);
        EXPECT_EQ(out.size(), size_t(kRowFrames) * 4) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModDamageTest,
    testing::Values(
        DamageCase{"unknownTag", [] { return withTag("ABCD"); }, kAudioResultUnsupportedFormat},
        DamageCase{"zeroChannels", [] { return withTag("0CHN"); }, kAudioResultUnsupportedFormat},
        DamageCase{"thirtyThreeChannels", [] { return withTag("33CH"); }, kAudioResultUnsupportedFormat},
        DamageCase{"sixByDigit", [] { return withTag("6CHN", 6); }, kAudioResultOk},
        DamageCase{"thirtyTwoByDigits", [] { return withTag("32CH", 32); }, kAudioResultOk},
        // A tag naming more channels than the patterns were written for points them past the end.
        DamageCase{"tagPastThePatterns", [] { return withTag("32CH", 4); }, kAudioResultEndOfFile},
        DamageCase{"fourByOtherTag", [] { return withTag("FLT4"); }, kAudioResultOk},
        DamageCase{"shorterThanTheHeader",
                   [] {
                       std::vector<uint8_t> bytes = withTag("M.K.");
                       bytes.resize(1000);
                       return bytes;
                   },
                   kAudioResultUnsupportedFormat},
        // An order naming pattern 200 points the patterns past the file's end.
        DamageCase{"patternsPastTheEnd",
                   [] {
                       std::vector<uint8_t> bytes = withTag("M.K.");
                       bytes[952 + 5] = 200;
                       return bytes;
                   },
                   kAudioResultEndOfFile},
        DamageCase{"cutInsideThePatterns",
                   [] {
                       std::vector<uint8_t> bytes = withTag("M.K.");
                       bytes.resize(1084 + 100);
                       return bytes;
                   },
                   kAudioResultEndOfFile},
        // A sample longer than the data left plays the part that is there.
        DamageCase{"sampleCutShort",
                   [] {
                       std::vector<uint8_t> bytes = withTag("M.K.");
                       bytes.resize(bytes.size() - 1000);
                       return bytes;
                   },
                   kAudioResultOk},
        DamageCase{"hugeSampleLengths",
                   [] {
                       ModWriter writer;
                       for (int i = 1; i <= 31; ++i) {
                           ModSample sample = loopingSine();
                           sample.lengthWordsOverride = 0xFFFF;
                           sample.loopStartWords = 0xFFF0;
                           sample.loopLengthWords = 0xFFFF;
                           writer.setSample(i, sample);
                       }
                       writer.setCell(0, 0, 0, ModCell{428, 31, 0x9, 0xFF});
                       return writer.bytes();
                   },
                   kAudioResultOk},
        DamageCase{"zeroLengthSamplePlayed",
                   [] {
                       ModWriter writer;
                       writer.setCell(0, 0, 0, ModCell{428, 5, 0, 0});
                       return writer.bytes();
                   },
                   kAudioResultOk}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModModuleTest, ChannelTagsSetTheChannelCountAndTheLeftRightRightLeftPans) {
    for (const auto& [tag, count] : std::vector<std::pair<const char*, int32_t>>{
             {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"6CHN", 6}, {"OCTA", 8}, {"9CHN", 9}, {"32CH", 32}}) {
        ModulePlayback playback(getModCodecDescription(), withTag(tag, count));
        ASSERT_EQ(playback.result(), kAudioResultOk) << tag;
        int32_t channels = 0;
        EXPECT_EQ(moduleGetChannelCount(&playback.opened.codec->state, &channels), kAudioResultOk);
        EXPECT_EQ(channels, count) << tag;
        const uint8_t expected[4] = {0, 255, 255, 0};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(playback.player()->initialChannelPan[i], expected[i]) << tag << " " << i;
    }
}

TEST(ModModuleTest, SampleHeadersGiveLoopsInBytesAndOffsetsClampToThePlayableEnd) {
    ModWriter writer;
    ModSample noLoop = loopingSine();
    noLoop.loopStartWords = 0;
    noLoop.loopLengthWords = 1; // 2 bytes: no loop
    writer.setSample(1, noLoop);
    ModSample byteStart = loopingSine();
    byteStart.loopStartWords = 1500; // 3000 bytes would pass the 2048: taken as bytes
    byteStart.loopLengthWords = 400;
    writer.setSample(2, byteStart);
    ModulePlayback playback(getModCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    const ModuleSample& first = playback.player()->samples[0];
    EXPECT_EQ(first.loopMode, kSampleLoopOff);
    EXPECT_EQ(first.loopStart, 0u);
    EXPECT_EQ(first.loopLength, 2048u);
    const ModuleSample& second = playback.player()->samples[1];
    EXPECT_EQ(second.loopMode, kSampleLoopNormal);
    EXPECT_EQ(second.loopStart, 1500u);
    EXPECT_EQ(second.loopLength, 2048u - 1500u);
}

TEST(ModModuleTest, SamplesOfAFileCutAfterThePatternsAreTakenFromItsEnd) {
    ModWriter writer = oneNote();
    std::vector<uint8_t> bytes = writer.bytes();
    // Drop 100 bytes between the patterns and the samples: the samples end the file.
    size_t patternsEnd = ModWriter::kPatternStart + writer.patternBytes();
    bytes.erase(bytes.begin() + long(patternsEnd) - 100, bytes.begin() + long(patternsEnd));
    ModulePlayback playback(getModCodecDescription(), bytes);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    const ModuleSample& sample = playback.player()->samples[0];
    std::vector<int8_t> sine = test::trackerSine8(32, 64);
    const std::vector<int16_t> pcm = test::samplePcm(sample);
    ASSERT_EQ(pcm.size(), sine.size());
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(pcm[i], sine[i] * 256) << i;
}

// ---- the player core ----

TEST(ModulePlayerTest, FinetuneTableGivesTheC2Rates) {
    const std::pair<int32_t, uint32_t> cases[] = {{0, 8363},  {1, 8413},  {7, 8757},   {8, 7895},
                                                  {15, 8280}, {16, 8363}, {255, 8363}, {0x108, 7895}};
    for (const auto& [finetune, rate] : cases) {
        uint32_t out = 0;
        EXPECT_EQ(finetuneToC2Rate(finetune, &out), kAudioResultOk);
        EXPECT_EQ(out, rate) << finetune;
    }
    EXPECT_EQ(finetuneToC2Rate(0, nullptr), kAudioResultInvalidParameter);
}

TEST(ModulePlayerTest, CallbacksCheckTheirArgumentsAndLevelsSurviveARestartThatKeepsThem) {
    ModulePlayback playback(getModCodecDescription(), oneNote().bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    CodecState* state = &playback.opened.codec->state;
    ModulePlayer* player = playback.player();
    EXPECT_EQ(moduleSetChannelVolume(state, 0, 1.0f), kAudioResultOk);
    EXPECT_EQ(moduleSetChannelVolume(state, 0, 1.01f), kAudioResultInvalidParameter);
    EXPECT_EQ(moduleSetChannelVolume(state, 0, -0.01f), kAudioResultInvalidParameter);
    EXPECT_EQ(moduleSetChannelVolume(state, 4, 0.5f), kAudioResultInvalidParameter);
    EXPECT_EQ(moduleSetChannelVolume(state, -1, 0.5f), kAudioResultInvalidParameter);
    float level = 0.0f;
    EXPECT_EQ(moduleGetChannelVolume(state, 4, &level), kAudioResultInvalidParameter);
    EXPECT_EQ(moduleGetChannelVolume(state, 0, nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(moduleGetChannelCount(state, nullptr), kAudioResultInvalidParameter);
    ASSERT_EQ(moduleSetChannelVolume(state, 2, 0.25f), kAudioResultOk);
    player->restart(false);
    EXPECT_EQ(moduleGetChannelVolume(state, 2, &level), kAudioResultOk);
    EXPECT_EQ(level, 0.25f);
    player->restart(true);
    EXPECT_EQ(moduleGetChannelVolume(state, 2, &level), kAudioResultOk);
    EXPECT_EQ(level, 1.0f);

    EXPECT_EQ(player->setTempo(0), kAudioResultOk);
    EXPECT_EQ(player->tempo, 1);
    // All voices taken: the next allocation is refused and leaves the channel without one.
    for (int32_t i = 0; i < player->voiceCount; ++i)
        ASSERT_EQ(player->allocateVoice(&player->channels[i], nullptr), kAudioResultOk);
    ModuleVoice* voice = nullptr;
    EXPECT_EQ(player->allocateVoice(&player->channels[5], &voice), kAudioResultNotFound);
    EXPECT_EQ(voice, nullptr);
}

TEST(ModulePlayerTest, ChannelLevelScalesTheChannelsNotesFromTheNextRow) {
    ModulePlayback playback(getModCodecDescription(), oneNote().bytes(), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    ASSERT_EQ(moduleSetChannelVolume(&playback.opened.codec->state, 0, 0.5f), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    double tone = test::toneOfPeriod(1712);
    double full = 120.0 / 128.0 * kMusicGain * ((1.0 + kModulePanSeparation) / 2.0);
    EXPECT_NEAR(test::toneAmplitude(out, 0, 1000, 4800, tone), full * 0.5, 0.01);
}

TEST(ModulePlayerTest, SpeedScaleStretchesTicksAndNoScaleStopsTheRenderLoop) {
    ModulePlayback playback(getModCodecDescription(), oneNote().bytes(), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    CodecState* state = &playback.opened.codec->state;
    ModulePlayer* player = playback.player();
    ASSERT_EQ(moduleSetSpeed(state, 2.0f), kAudioResultOk);
    EXPECT_EQ(player->samplesPerTick, int32_t(test::kTickFrames / 2));
    float speed = 0.0f;
    EXPECT_EQ(moduleGetSpeed(state, &speed), kAudioResultOk);
    EXPECT_EQ(speed, 2.0f);
    // A scale so large that a tick would last no frame still renders and returns.
    ASSERT_EQ(moduleSetSpeed(state, 1e9f), kAudioResultOk);
    EXPECT_GE(player->samplesPerTick, 1);
    EXPECT_EQ(playback.render(4096).size(), size_t(8192));
    // A scale below the least tick rate keeps the tick length.
    int32_t kept = player->samplesPerTick;
    ASSERT_EQ(moduleSetSpeed(state, 0.0f), kAudioResultOk);
    EXPECT_EQ(player->samplesPerTick, kept);
    // Speed 0 renders nothing but reports the whole request.
    std::vector<int16_t> silent = playback.render(4096);
    ASSERT_EQ(silent.size(), size_t(8192));
    EXPECT_EQ(test::soundEnd(silent, 0), 0u);
}

TEST(ModulePlayerTest, MusicChannelPausesStopsRestartsAndScalesTheWholeModule) {
    ModulePlayback playback(getModCodecDescription(), oneNote().bytes(), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    CodecState* state = &playback.opened.codec->state;
    ModulePlayer* player = playback.player();
    EXPECT_EQ(moduleGetMusicChannel(state, nullptr), kAudioResultInvalidParameter);
    RealChannel* made = nullptr;
    ASSERT_EQ(moduleGetMusicChannel(state, &made), kAudioResultOk);
    ASSERT_EQ(made, &player->musicChannel);
    ModuleMusicChannel* music = &player->musicChannel;
    EXPECT_EQ(music->owner, player);
    EXPECT_TRUE(music->state & kVoiceFlagInUse);
    bool emulated = true;
    ASSERT_EQ(music->isEmulated(&emulated), kAudioResultOk);
    EXPECT_FALSE(emulated);

    const double tone = test::toneOfPeriod(1712);
    const double full = 120.0 / 128.0 * kMusicGain * ((1.0 + kModulePanSeparation) / 2.0);
    auto level = [&] { return test::toneAmplitude(playback.render(4800), 0, 0, 4800, tone); };
    EXPECT_NEAR(level(), full, 0.01);
    ASSERT_EQ(music->setVolume(0.5f), kAudioResultOk);
    EXPECT_NEAR(level(), full * 0.5, 0.01);
    // Paused, the notes are silent and updates do not move the song.
    ASSERT_EQ(music->setPaused(true), kAudioResultOk);
    EXPECT_LT(level(), 0.001);
    const uint32_t rendered = player->renderedSamples;
    ASSERT_EQ(music->update(0), kAudioResultOk);
    EXPECT_EQ(player->renderedSamples, rendered);
    ASSERT_EQ(music->setPaused(false), kAudioResultOk);
    EXPECT_NEAR(level(), full * 0.5, 0.01);
    // Only the XM codec's description has the tick an update runs: a MOD song stays where it is.
    const uint32_t before = player->renderedSamples;
    ASSERT_EQ(music->update(0), kAudioResultOk);
    EXPECT_EQ(player->renderedSamples, before);
    ASSERT_EQ(music->stop(), kAudioResultOk);
    EXPECT_TRUE(player->songEnded);
    EXPECT_LT(level(), 0.001);
    // Start plays the song from its first row again, at full level, keeping the channel levels.
    ASSERT_EQ(moduleSetChannelVolume(state, 0, 0.25f), kAudioResultOk);
    ASSERT_EQ(music->start(), kAudioResultOk);
    EXPECT_EQ(player->order, 0);
    EXPECT_EQ(player->row, 0);
    EXPECT_NEAR(level(), full * 0.25, 0.01);
}

// ---- through a system ----

std::string moduleWavPath() {
    return testing::TempDir() + "vireo_module_" + std::to_string(getpid()) + ".wav";
}

TEST(ModModuleTest, SystemPlaysAModuleSoundIntoTheWavWriterAtItsNotesPitch) {
    std::string path = moduleWavPath();
    ModWriter writer = oneNote(214);
    // Eight rows, then the song ends.
    writer.setCell(0, 7, 1, ModCell{0, 0, 0xD, 0});
    std::vector<uint8_t> bytes = writer.bytes();
    {
        test::AudioTestSystem engine(kOutputTypeWavWriter, 16, path.c_str());
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        AudioSoundCreateInfo info;
        info.length = uint32_t(bytes.size());
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(
            AudioEngineSystem::createSound(engine.system, bytes.data(), kSoundModeMemoryBlock, &info, &sound),
            kAudioResultOk);
        uint32_t frames = 0;
        EXPECT_EQ(AudioEngineSound::getLength(sound, &frames, kPositionUnitSamples), kAudioResultOk);
        EXPECT_EQ(frames, 8 * kRowFrames);
        engine.play(sound);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        engine.updates(40);
        AudioEngineSound::release(sound);
    }
    double tone = test::toneOfPeriod(856);
    test::WaveMeasure measure = test::waveMeasure(path, 4096, 19200, 0, tone, int(tone) - 5, int(tone) + 5);
    EXPECT_NEAR(measure.peakFrequency, tone, 1.0);
    // The stereo stream is played as is: its left side carries the left channel's level.
    double level = 120.0 / 128.0 * kMusicGain * ((1.0 + kModulePanSeparation) / 2.0);
    EXPECT_NEAR(measure.amplitude, level, 0.03);
    std::remove(path.c_str());
}

} // namespace
} // namespace vireo
