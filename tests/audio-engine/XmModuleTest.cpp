// The extended module codec: written modules rendered through the codec (linear and Amiga periods with
// relative notes and fine-tunes, the keymap's sample choice, the volume column, pans, key off, pattern
// row counts, jumps past the song and speed 0 in the measured length), delta-coded sample data, and
// damaged files.
#include "ModulePlayback.h"
#include "support/TrackerModuleWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vireo {
namespace {

using test::kRowFrames;
using test::ModulePlayback;
using test::XmCell;
using test::XmSample;
using test::XmWriter;

XmSample xmSine(uint32_t periodSamples = 32, int8_t relativeNote = 0, int8_t finetune = 0) {
    XmSample sample;
    sample.data = test::trackerSine8(periodSamples, 2048 / periodSamples);
    sample.loopType = 1;
    sample.loopStart = 0;
    sample.loopLength = uint32_t(sample.data.size());
    sample.relativeNote = relativeNote;
    sample.finetune = finetune;
    return sample;
}

double linearTone(int32_t period, uint32_t periodSamples = 32) {
    return std::floor(8363.0 * std::pow(2.0, (4608.0 - period) / 768.0)) / periodSamples;
}

struct XmPitchCase {
    const char* name;
    bool linear;
    uint8_t note;
    int8_t relativeNote;
    int8_t finetune;
    double tone;
};

class XmPitchTest : public testing::TestWithParam<XmPitchCase> {};

TEST_P(XmPitchTest, NotePlaysAtItsPeriodWithRelativeNoteAndFinetune) {
    const XmPitchCase& c = GetParam();
    XmWriter writer;
    writer.setLinear(c.linear);
    writer.addInstrument({xmSine(32, c.relativeNote, c.finetune)});
    writer.setCell(0, 0, 0, XmCell{c.note, 1, 0, 0, 0});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    EXPECT_NEAR(test::peakFrequency(out, 0, 2000, 9600, c.tone - 8, c.tone + 8), c.tone, 0.75) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, XmPitchTest,
    testing::Values(XmPitchCase{"linearMiddle", true, 49, 0, 0, linearTone(4608)},
                    XmPitchCase{"linearOctave", true, 61, 0, 0, linearTone(3840)},
                    XmPitchCase{"relativeNote", true, 49, 12, 0, linearTone(3840)},
                    // Fine-tune 64 is half a semitone: 32 period units.
                    XmPitchCase{"linearFinetune", true, 49, 0, 64, linearTone(4576)},
                    XmPitchCase{"amigaMiddle", false, 49, 0, 0, test::toneOfPeriod(1712)},
                    XmPitchCase{"amigaRelativeFifth", false, 49, 7, 0, test::toneOfPeriod(1141)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmModuleTest, KeymapPicksTheSampleOfTheNote) {
    XmWriter writer;
    std::vector<uint8_t> keymap(96, 0);
    for (int n = 48; n < 96; ++n)
        keymap[size_t(n)] = 1;
    writer.addInstrument({xmSine(32), xmSine(16)}, keymap);
    writer.setCell(0, 0, 0, XmCell{48, 1, 0, 0, 0});
    writer.setCell(0, 0, 1, XmCell{49, 1, 0, 0, 0});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames);
    // Note 48 (B-3) on the 32-sample sine; note 49 on the 16-sample one, an octave and a semitone up.
    double low = linearTone(4608 + 64), high = linearTone(4608, 16);
    double a = test::toneAmplitude(out, 0, 1000, 4800, low);
    double b = test::toneAmplitude(out, 0, 1000, 4800, high);
    EXPECT_GT(a, 0.1);
    EXPECT_NEAR(a, b, 0.02);
}

TEST(XmModuleTest, VolumeColumnEffectsAndPansShapeTheLevels) {
    XmWriter writer(2);
    XmSample left = xmSine();
    left.pan = 0;
    writer.addInstrument({left});
    // Channel 0: the sample's pan (left), volume column 0x30 sets volume 32.
    writer.setCell(0, 0, 0, XmCell{49, 1, 0x30, 0, 0});
    // Channel 1: an octave up, panned right by effect 8, volume 16 by effect C.
    writer.setCell(0, 0, 1, XmCell{61, 1, 0, 8, 255});
    writer.setCell(0, 1, 1, XmCell{0, 0, 0, 12, 16});
    // Row 2: key off on channel 0 silences it.
    writer.setCell(0, 2, 0, XmCell{97, 0, 0, 0, 0});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 3);
    const double full = 120.0 / 128.0 * kMusicGain;
    const double near = std::sqrt((1.0 + kModulePanSeparation) / 2.0);
    const double far = std::sqrt((1.0 - kModulePanSeparation) / 2.0);
    double low = linearTone(4608), high = linearTone(3840);
    EXPECT_NEAR(test::toneAmplitude(out, 0, 500, 4800, low), full * 0.5 * near, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 500, 4800, low), full * 0.5 * far, 0.01);
    double rightPan = std::sqrt((1.0 + 127.0 / 128.0 * kModulePanSeparation) / 2.0);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 500, 4800, high), full * rightPan, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 1, kRowFrames + 500, 4800, high), full * 0.25 * rightPan, 0.01);
    EXPECT_LT(test::toneAmplitude(out, 0, 2 * kRowFrames + 100, 4800, low), 0.001);
}

struct XmLengthCase {
    const char* name;
    int32_t rows;
    uint16_t speed;
    std::vector<uint8_t> orders;
    std::vector<std::pair<int32_t, XmCell>> cells; // (pattern * rows + row, cell on channel 1)
    uint32_t frames;
};

class XmSongLengthTest : public testing::TestWithParam<XmLengthCase> {};

TEST_P(XmSongLengthTest, MeasuredLengthFollowsRowCountsJumpsAndSpeed) {
    const XmLengthCase& c = GetParam();
    XmWriter writer(2, c.rows);
    writer.setSpeedTempo(c.speed, 125);
    writer.setOrders(c.orders);
    writer.addInstrument({xmSine()});
    writer.setCell(0, 0, 0, XmCell{49, 1, 0, 0, 0});
    for (uint8_t p : c.orders)
        writer.ensurePattern(p);
    for (const auto& [at, cell] : c.cells)
        writer.setCell(at / c.rows, at % c.rows, 1, cell);
    ModulePlayback playback(getXmCodecDescription(), writer.bytes(), kSoundModeDecodeToSample);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    EXPECT_EQ(playback.opened.format().lengthPcm, c.frames) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, XmSongLengthTest,
    testing::Values(
        XmLengthCase{"shortPatterns", 16, 6, {0, 1}, {}, 32 * kRowFrames},
        // B past the song's end ends the song after its row.
        XmLengthCase{"jumpPastTheSong", 64, 6, {0}, {{2, XmCell{0, 0, 0, 11, 5}}}, 3 * kRowFrames},
        // D64 breaks to row 0 (64 and more are 0).
        XmLengthCase{"breakToRowZero", 64, 6, {0, 1}, {{0, XmCell{0, 0, 0, 13, 0x64}}}, 65 * kRowFrames},
        // Speed 0 ends the song at its first tick.
        XmLengthCase{"speedZero", 64, 0, {0}, {}, test::kTickFrames}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmModuleTest, DeltaCodedSamplesLoadAsTheirValuesWithLoopsInFrames) {
    XmWriter writer;
    XmSample wide;
    wide.wide = true;
    for (int i = 0; i < 100; ++i)
        wide.data.push_back(int8_t(i - 50));
    wide.loopType = 2;
    wide.loopStart = 10;
    wide.loopLength = 20;
    XmSample narrow;
    for (int i = 0; i < 50; ++i)
        narrow.data.push_back(int8_t(i * 3 - 70));
    writer.addInstrument({wide, narrow});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    ASSERT_EQ(playback.player()->samples.size(), 2u);
    const ModuleSample& first = playback.player()->samples[0];
    ASSERT_EQ(first.frames, 100u);
    EXPECT_EQ(first.loopMode, kSampleLoopBidirectional);
    EXPECT_EQ(first.loopStart, 10u);
    EXPECT_EQ(first.loopLength, 20u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(first.pcm[size_t(i)], (i - 50) * 256) << i;
    const ModuleSample& second = playback.player()->samples[1];
    ASSERT_EQ(second.frames, 50u);
    EXPECT_EQ(second.loopMode, kSampleLoopOff);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(second.pcm[size_t(i)], (i * 3 - 70) * 256) << i;
}

struct XmDamageCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    AudioEngineResult result;
};

std::vector<uint8_t> plainXm() {
    XmWriter writer;
    writer.addInstrument({xmSine()});
    writer.setCell(0, 0, 0, XmCell{49, 1, 0, 0, 0});
    return writer.bytes();
}

class XmDamageTest : public testing::TestWithParam<XmDamageCase> {};

TEST_P(XmDamageTest, DamagedFilesEndInTheirResultCodes) {
    const XmDamageCase& c = GetParam();
    ModulePlayback playback(getXmCodecDescription(), c.make());
    EXPECT_EQ(playback.result(), c.result) << c.name;
    if (playback.result() == kAudioResultOk) {
        EXPECT_EQ(playback.render(kRowFrames).size(), size_t(kRowFrames) * 2) << c.name;
    }
}

std::vector<uint8_t> patched(size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = plainXm();
    bytes[at] = value;
    return bytes;
}

// Offsets: the header ends at 336; the first pattern's header is 9 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, XmDamageTest,
    testing::Values(
        XmDamageCase{"identification", [] { return patched(3, 'X'); }, kAudioResultUnsupportedFormat},
        XmDamageCase{"markByte", [] { return patched(37, 0); }, kAudioResultUnsupportedFormat},
        XmDamageCase{"noChannels", [] { return patched(68, 0); }, kAudioResultUnsupportedFormat},
        XmDamageCase{"tooManyChannels", [] { return patched(68, 65); }, kAudioResultUnsupportedFormat},
        XmDamageCase{"headerSizePastTheEnd", [] { return patched(62, 0x7F); }, kAudioResultEndOfFile},
        XmDamageCase{"patternDataPastTheEnd", [] { return patched(336 + 8, 0xFF); }, kAudioResultEndOfFile},
        XmDamageCase{"zeroRows",
                     [] {
                         std::vector<uint8_t> bytes = patched(336 + 5, 0);
                         bytes[336 + 6] = 0;
                         return bytes;
                     },
                     kAudioResultUnsupportedFormat},
        XmDamageCase{"instrumentsPastTheEnd", [] { return patched(73, 0x40); }, kAudioResultEndOfFile},
        XmDamageCase{"sampleDataCutShort",
                     [] {
                         std::vector<uint8_t> bytes = plainXm();
                         bytes.erase(bytes.end() - 1500, bytes.end());
                         return bytes;
                     },
                     kAudioResultOk},
        XmDamageCase{"hugeSampleLength",
                     [] {
                         std::vector<uint8_t> bytes = plainXm();
                         // The sample header follows the 263-byte instrument header; its
                         // length is its first field.
                         size_t at = bytes.size() - 2048 - 40;
                         bytes[at + 3] = 0x7F;
                         return bytes;
                     },
                     kAudioResultOk}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
