// The extended module codec: written modules rendered through the codec (linear and Amiga periods with
// relative notes and fine-tunes, the keymap's sample choice, the volume column, pans, key off, pattern
// row counts, jumps past the song and speed 0 in the measured length, instrument envelopes, fade-out and
// auto-vibrato, global volume slides, envelope positions, tremor and extra-fine slides), delta-coded
// sample data, and damaged files.
#include "ModulePlayback.h"
#include "support/TrackerModuleWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vireo {
namespace {

using test::kRowFrames;
using test::kTickFrames;
using test::ModulePlayback;
using test::XmCell;
using test::XmEnvelope;
using test::XmInstrumentFields;
using test::XmSample;
using test::XmWriter;

// Builds a looped sine sample for the tests. The second argument shrinks as the period grows, so
// the data stays 2048 bytes for 16 and 32 alike, and the loop spans all of it to keep a note
// sounding without a gap. The hugeSampleLength case counts back over these 2048 bytes, so changing
// the length means changing that case too.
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

// One row of the pitch table. The tone is the expected frequency in Hz, and the name becomes part
// of the test's name, so it must be unique and made of letters, digits or underscores.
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
    // The peak is searched only within 8 Hz of the expected tone, so a note that is far off shows
    // up as a peak at the wrong place in that band and not as its real pitch.
    EXPECT_NEAR(test::peakFrequency(out, 0, 2000, 9600, c.tone - 8, c.tone + 8), c.tone, 0.75) << c.name;
}

// A semitone is 64 linear units, so note 61 has period 4608 - 12 x 64 = 3840. Note 49 with a
// relative note of 12 must reach the same period by the other route. With Amiga periods the pitch
// goes with the inverse of the period: 1712 / 1141 is about 1.5, a fifth.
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
    // The keymap is indexed by note - 1, since notes count from 1. Entry 48 therefore belongs to
    // note 49, the first note on the second sample, while note 48 reads entry 47 and stays on the
    // first.
    for (int n = 48; n < 96; ++n)
        keymap[size_t(n)] = 1;
    writer.addInstrument({xmSine(32), xmSine(16)}, keymap);
    writer.setCell(0, 0, 0, XmCell{48, 1, 0, 0, 0});
    // Both notes sound in the same row on separate channels, and their different pitches tell them
    // apart in the mix.
    writer.setCell(0, 0, 1, XmCell{49, 1, 0, 0, 0});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames);
    // Note 48 (B-3) on the 32-sample sine; note 49 on the 16-sample one, an octave and a semitone up.
    double low = linearTone(4608 + 64), high = linearTone(4608, 16);
    double a = test::toneAmplitude(out, 0, 1000, 4800, low);
    double b = test::toneAmplitude(out, 0, 1000, 4800, high);
    // The floor of 0.1 comes first because two silent notes would also pass the comparison of a
    // with b.
    EXPECT_GT(a, 0.1);
    EXPECT_NEAR(a, b, 0.02);
}

TEST(XmModuleTest, VolumeColumnEffectsAndPansShapeTheLevels) {
    // The two channels play an octave apart, so the level of each can be measured by its tone even
    // where both reach the same speaker.
    XmWriter writer(2);
    XmSample left = xmSine();
    left.pan = 0;
    writer.addInstrument({left});
    // Channel 0: the sample's pan (left), volume column 0x30 sets volume 32.
    writer.setCell(0, 0, 0, XmCell{49, 1, 0x30, 0, 0});
    // Channel 1: an octave up, panned right by effect 8, volume 16 by effect C.
    writer.setCell(0, 0, 1, XmCell{61, 1, 0, 8, 255});
    // Effect 12 sets the volume without a new note, so the tone goes on at 16 / 64 of its level.
    // Row 0 is measured at full volume and row 1 at a quarter.
    writer.setCell(0, 1, 1, XmCell{0, 0, 0, 12, 16});
    // Row 2: key off on channel 0 silences it.
    writer.setCell(0, 2, 0, XmCell{97, 0, 0, 0, 0});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 3);
    const double full = 120.0 / 128.0 * kMusicGain;
    // A hard pan does not silence the other side: the separation constant decides how far the two
    // gains move from one half. The near and far gains always add up to 1.
    const double near = ((1.0 + kModulePanSeparation) / 2.0);
    const double far = ((1.0 - kModulePanSeparation) / 2.0);
    double low = linearTone(4608), high = linearTone(3840);
    EXPECT_NEAR(test::toneAmplitude(out, 0, 500, 4800, low), full * 0.5 * near, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 500, 4800, low), full * 0.5 * far, 0.01);
    // Pan runs from 0 to 255 around a centre of 128, so the right edge is (255 - 128) / 128 = 127
    // / 128 of a full swing, a little less than the left edge reaches.
    double rightPan = ((1.0 + 127.0 / 128.0 * kModulePanSeparation) / 2.0);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 500, 4800, high), full * rightPan, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 1, kRowFrames + 500, 4800, high), full * 0.25 * rightPan, 0.01);
    // This instrument has no volume envelope, so the key off cuts the note instead of starting a
    // fade, and the level is already gone 100 frames into the row.
    EXPECT_LT(test::toneAmplitude(out, 0, 2 * kRowFrames + 100, 4800, low), 0.001);
}

// One song layout and the length it must measure. The row count holds for every pattern of the
// song, and the frames are the expected length of one play through the orders.
struct XmLengthCase {
    const char* name;
    int32_t rows;
    uint16_t speed;
    std::vector<uint8_t> orders;
    std::vector<std::pair<int32_t, XmCell>> cells; // (pattern * rows + row, cell on channel 1)
    uint32_t frames;
};

class XmSongLengthTest : public testing::TestWithParam<XmLengthCase> {};

// The length is read from the opened codec's format and nothing is rendered, so this checks the
// measuring pass alone.
TEST_P(XmSongLengthTest, MeasuredLengthFollowsRowCountsJumpsAndSpeed) {
    const XmLengthCase& c = GetParam();
    XmWriter writer(2, c.rows);
    writer.setSpeedTempo(c.speed, 125);
    writer.setOrders(c.orders);
    writer.addInstrument({xmSine()});
    writer.setCell(0, 0, 0, XmCell{49, 1, 0, 0, 0});
    // A pattern may appear in the orders without holding a cell, as pattern 1 does in
    // shortPatterns, so each one is created explicitly.
    for (uint8_t p : c.orders)
        writer.ensurePattern(p);
    // A position is split into pattern and row: with 64 rows, 2 is row 2 of pattern 0. The cells
    // go on channel 1 because a cell at position 0 would otherwise replace the note on channel 0.
    for (const auto& [at, cell] : c.cells)
        writer.setCell(at / c.rows, at % c.rows, 1, cell);
    ModulePlayback playback(getXmCodecDescription(), writer.bytes(), kSoundModeDecodeToSample);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    EXPECT_EQ(playback.opened.format().lengthPcm, c.frames) << c.name;
}

// The lengths are counts of played rows. Two patterns of 16 rows make 32. A jump on row 2 still
// lets that row finish, which makes 3. A break on row 0 plays that row and then the 64 rows of the
// next pattern, which makes 65; its parameter 0x64 is read as the decimal digits 6 and 4.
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

// One 16-bit sample and one 8-bit sample share an instrument, so both delta decoders run, one
// after the other, in the same load.
TEST(XmModuleTest, DeltaCodedSamplesLoadAsTheirValuesWithLoopsInFrames) {
    XmWriter writer;
    XmSample wide;
    wide.wide = true;
    for (int i = 0; i < 100; ++i)
        wide.data.push_back(int8_t(i - 50));
    // Loop type 2 is the back-and-forth loop. The narrow sample leaves its loop type at the
    // default, which must load as no loop.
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
    // The format counts sample lengths in bytes, so the 100 values of a 16-bit sample take 200
    // bytes in the file and must come out as 100 frames, with the loop in the same unit.
    ASSERT_EQ(first.frames, 100u);
    EXPECT_EQ(first.loopMode, kSampleLoopBidirectional);
    EXPECT_EQ(first.loopStart, 10u);
    EXPECT_EQ(first.loopLength, 20u);
    const std::vector<int16_t> firstPcm = test::samplePcm(first);
    ASSERT_EQ(firstPcm.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(firstPcm[size_t(i)], (i - 50) * 256) << i;
    // The running sum of the deltas has to start again from 0 here. Carried over from the first
    // sample, it would shift every value of this one. Both widths end up in 16 bits, so an 8-bit
    // -70 is expected as -70 x 256 = -17920.
    const ModuleSample& second = playback.player()->samples[1];
    ASSERT_EQ(second.frames, 50u);
    EXPECT_EQ(second.loopMode, kSampleLoopOff);
    const std::vector<int16_t> secondPcm = test::samplePcm(second);
    ASSERT_EQ(secondPcm.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(secondPcm[size_t(i)], (i * 3 - 70) * 256) << i;
}

// ---- instruments and the per-tick effects ----

// The level of the middle note (C-4 on the 32-sample sine, centred) in each tick of [first, first + count),
// against a full note.
std::vector<double> xmTickLevels(const std::vector<int16_t>& out, uint32_t first, uint32_t count) {
    // The last factor of 0.5 is the centre pan: each side gets half of the full level.
    const double full = 120.0 / 128.0 * kMusicGain * 0.5;
    std::vector<double> levels;
    // Each window starts 160 frames into its tick, so the change of volume at the tick's start is
    // over before the level is measured.
    for (uint32_t t = first; t < first + count; ++t)
        levels.push_back(test::toneAmplitude(out, 0, t * kTickFrames + 160, 640, linearTone(4608)) / full);
    return levels;
}

// One instrument, its cells and the levels to expect. Default fields mean no envelope. Ticks count
// from the start of the song, 6 to a row, so row 1 starts at tick 6.
struct XmTickLevelCase {
    const char* name;
    XmInstrumentFields fields;
    std::vector<std::pair<int32_t, XmCell>> cells; // (row, cell on channel 0)
    uint32_t firstTick;
    std::vector<double> levels; // in 64ths
};

class XmTickLevelTest : public testing::TestWithParam<XmTickLevelCase> {};

TEST_P(XmTickLevelTest, InstrumentAndEffectsShapeTheLevelTickByTick) {
    const XmTickLevelCase& c = GetParam();
    XmWriter writer;
    writer.addInstrument({xmSine()}, {}, c.fields);
    for (const auto& [row, cell] : c.cells)
        writer.setCell(0, row, 0, cell);
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    // Four rows are 24 ticks, so a case's first tick plus its number of levels must not go past
    // 24. A longer case needs a longer render.
    std::vector<int16_t> out = playback.render(kRowFrames * 4);
    std::vector<double> levels = xmTickLevels(out, c.firstTick, uint32_t(c.levels.size()));
    // The tolerance of 0.02 is about 1.3 of a 64th. It absorbs the rounding of envelope values,
    // such as 25 for 25.6, but steps of a single 64th cannot be told apart.
    for (size_t t = 0; t < c.levels.size(); ++t)
        EXPECT_NEAR(levels[t], c.levels[t] / 64.0, 0.02) << c.name << " tick " << c.firstTick + t;
}

// Builds fields whose volume envelope has points of (tick, value), values running up to 64. In the
// type, bit 1 turns the envelope on, bit 2 the sustain and bit 4 the loop. The sustain is an index
// into the points, not a tick.
XmInstrumentFields withVolumeEnvelope(std::vector<std::pair<uint16_t, uint16_t>> points, uint8_t type,
                                      uint8_t sustain = 0, uint16_t fadeout = 0) {
    XmInstrumentFields fields;
    fields.volume.points = std::move(points);
    fields.volume.type = type;
    fields.volume.sustain = sustain;
    fields.fadeout = fadeout;
    return fields;
}

// Note 97 is the key off, the value just past the 96 playable notes.
const XmCell kXmKeyOffCell{97, 0, 0, 0, 0};

// The tick of an event matters in these lists. The sustained envelope still reads 32 on tick 12,
// where the key is released, and falls to 24 on tick 13. The fade-out is already taken on the
// key-off tick: 0x10000 - 0x2000 is 7/8, so tick 6 reads 56. The global slide leaves tick 6 alone
// and takes 4 on ticks 7 to 11, from 64 to 44.
INSTANTIATE_TEST_SUITE_P(
    Table, XmTickLevelTest,
    testing::Values(
        // Sustained at point 1 until the key off on row 2 (tick 12), then down to 0.
        XmTickLevelCase{"envelopeSustainsUntilKeyOff",
                        withVolumeEnvelope({{0, 64}, {4, 32}, {8, 0}}, 1 | 2, 1),
                        {{0, XmCell{49, 1, 0, 0, 0}}, {2, kXmKeyOffCell}},
                        0,
                        {64, 56, 48, 40, 32, 32, 32, 32, 32, 32, 32, 32, 32, 24, 16, 8, 0, 0}},
        // The key off (row 1) takes the doubled fade-out, 0x2000, from 0x10000 each tick.
        XmTickLevelCase{"fadeOutAfterKeyOff",
                        withVolumeEnvelope({{0, 64}, {1, 64}}, 1 | 2, 0, 0x1000),
                        {{0, XmCell{49, 1, 0, 0, 0}}, {1, kXmKeyOffCell}},
                        5,
                        {64, 56, 48, 40, 32, 24, 16, 8, 0, 0}},
        XmTickLevelCase{"keyOffWithoutEnvelopeCuts",
                        {},
                        {{0, XmCell{49, 1, 0, 0, 0}}, {1, kXmKeyOffCell}},
                        4,
                        {64, 64, 0, 0}},
        XmTickLevelCase{
            "envelopeLoopRepeats",
            [] {
                // The loop bounds are point indexes, so 0 to 2 covers ticks 0 to 4. Reaching tick
                // 4 goes back to tick 0 without playing both, which gives a cycle of 4 ticks: 64,
                // 48, 32, 48 and again 64.
                XmInstrumentFields fields = withVolumeEnvelope({{0, 64}, {2, 32}, {4, 64}}, 1 | 4);
                fields.volume.loopStart = 0;
                fields.volume.loopEnd = 2;
                return fields;
            }(),
            {{0, XmCell{49, 1, 0, 0, 0}}},
            0,
            {64, 48, 32, 48, 64, 48, 32, 48, 64}},
        // L05 puts the envelope at tick 5 of its 10-tick fall.
        XmTickLevelCase{"envelopePosition",
                        withVolumeEnvelope({{0, 64}, {10, 0}}, 1),
                        {{0, XmCell{49, 1, 0, 21, 5}}},
                        0,
                        {32, 25, 19, 12, 6, 0}},
        // Tremor T12: on for 2 ticks, off for 3.
        XmTickLevelCase{"tremor", {}, {{0, XmCell{49, 1, 0, 29, 0x12}}}, 0, {64, 64, 0, 0, 0, 64}},
        // Global volume slide H04 down 4 on each later tick of row 1.
        XmTickLevelCase{"globalVolumeSlide",
                        {},
                        {{0, XmCell{49, 1, 0, 0, 0}}, {1, XmCell{0, 0, 0, 17, 0x04}}},
                        6,
                        {64, 60, 56, 52, 48, 44, 44}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmModuleTest, AutoVibratoOfTheInstrumentSwingsThePitch) {
    XmInstrumentFields fields;
    fields.vibratoDepth = 15;
    fields.vibratoRate = 64; // a 4-tick cycle
    XmWriter writer;
    writer.addInstrument({xmSine()}, {}, fields);
    writer.setCell(0, 0, 0, XmCell{49, 1, 0, 0, 0});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    // A quarter cycle in the period is 15 units up (64 x 15 >> 6), three quarters in 15 down.
    for (uint32_t t = 0; t < 12; ++t) {
        // Rendering exactly one tick at a time leaves the voice holding that tick's frequency, so
        // it can be read directly instead of being measured from the sound.
        playback.render(kTickFrames);
        const ModuleVoice* voice = playback.player()->channels[0].voice;
        ASSERT_NE(voice, nullptr);
        const int32_t expected[4] = {0, 15, 0, -15};
        // A larger period means a lower pitch, hence the minus sign. At 15 units the result is
        // 8363 x 2^(-15 / 768) = 8250.5, held as 8250. The full swing is expected from the first
        // cycle on.
        EXPECT_EQ(voice->frequency, std::floor(8363.0 * std::pow(2.0, (-expected[t % 4]) / 768.0))) << t;
    }
}

TEST(XmModuleTest, PanEnvelopeSwingsThePanAroundTheSamplesPan) {
    XmInstrumentFields fields;
    // An envelope value of 32 leaves the sample's pan alone, lower values move it left and higher
    // ones right. This ramp starts at 0, hard left, passes 32 on tick 5, where both sides are
    // equal, and holds 64 from tick 10 on.
    fields.pan.points = {{0, 0}, {10, 64}};
    fields.pan.type = 1;
    XmWriter writer;
    writer.addInstrument({xmSine()}, {}, fields);
    writer.setCell(0, 0, 0, XmCell{49, 1, 0, 0, 0});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    const double full = 120.0 / 128.0 * kMusicGain;
    const double near = ((1.0 + kModulePanSeparation) / 2.0);
    const double far = ((1.0 - kModulePanSeparation) / 2.0);
    const double tone = linearTone(4608);
    EXPECT_NEAR(test::toneAmplitude(out, 0, 160, 640, tone), full * near, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 160, 640, tone), full * far, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 0, 5 * kTickFrames + 160, 640, tone), full * 0.5, 0.01);
    // 128 + 32 x 128 / 32 is past the right edge: 255.
    const double right = ((1.0 + 127.0 / 128.0 * kModulePanSeparation) / 2.0);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 11 * kTickFrames + 160, 640, tone), full * right, 0.01);
}

TEST(XmModuleTest, ExtraFineSlidesMoveThePeriodByTheirUnits) {
    XmWriter writer;
    writer.addInstrument({xmSine()});
    writer.setCell(0, 0, 0, XmCell{49, 1, 0, 0, 0});
    // Effect 33 with a high digit of 1 lowers the period by the low digit, once for the row: 4608
    // - 15 = 4593. A high digit of 2 raises it.
    writer.setCell(0, 1, 0, XmCell{0, 0, 0, 33, 0x1F});
    // X20 would take the memory of X2y, which is still empty.
    writer.setCell(0, 4, 0, XmCell{0, 0, 0, 33, 0x26});
    // The zero digit repeats the 6 remembered from row 4, so the two rows together raise the
    // period by 12.
    writer.setCell(0, 5, 0, XmCell{0, 0, 0, 33, 0x20});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 8);
    double up = linearTone(4608 - 15), back = linearTone(4608 - 15 + 12);
    // Each tone is measured from the row after its slide, where the pitch is steady. The second is
    // expected at 262.0 Hz. If the repeat on row 5 did nothing, the tone would be 263.5 Hz,
    // outside the tolerance of 0.75.
    EXPECT_NEAR(test::peakFrequency(out, 0, 2 * kRowFrames, 9600, up - 8, up + 8), up, 0.75);
    EXPECT_NEAR(test::peakFrequency(out, 0, 6 * kRowFrames, 9600, back - 8, back + 8), back, 0.75);
}

TEST(XmModuleTest, DamagedEnvelopePointsStayInBounds) {
    // Envelope ticks that fall back and a sustain point past the points must not lose the envelope.
    XmInstrumentFields fields = withVolumeEnvelope({{0, 64}, {8, 200}, {4, 0}}, 1 | 2 | 4, 200);
    // There are three points, so valid indexes are 0 to 2. The loop end is just one past them,
    // while the loop start and the sustain are far out. The type has sustain and loop both on, so
    // all three indexes count.
    fields.volume.loopStart = 250;
    fields.volume.loopEnd = 3;
    XmWriter writer;
    writer.addInstrument({xmSine()}, {}, fields);
    writer.setCell(0, 0, 0, XmCell{49, 1, 0, 0, 0});
    ModulePlayback playback(getXmCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 3);
    // Values above 64 are 64; the falling tick holds at the last point.
    std::vector<double> levels = xmTickLevels(out, 0, 14);
    // Without the limit at 64, the rise towards 200 would already give 132 / 64, about twice the
    // full level, at tick 4.
    for (double level : levels)
        EXPECT_LE(level, 1.02);
    // The second point is reached on tick 8. The third lies at an earlier tick, so there is
    // nothing to interpolate and its value of 0 applies at once.
    EXPECT_NEAR(levels[8], 0.0, 0.02);
}

// The maker is a plain function pointer, so the lambdas in the table cannot capture anything. Each
// builds its own damaged file.
struct XmDamageCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    AudioEngineResult result;
};

// The smallest song that plays: one instrument, one note. The damage cases patch fixed offsets in
// it, so its header layout and the sample data at its very end must stay as they are.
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
    // Some damage is tolerated. A file that opens must then still render the full number of stereo
    // frames.
    if (playback.result() == kAudioResultOk) {
        EXPECT_EQ(playback.render(kRowFrames).size(), size_t(kRowFrames) * 2) << c.name;
    }
}

// Changes one byte of the plain song. The offset is not checked, so it must lie inside the file.
// Numbers are stored low byte first, so a patched high byte makes a large value: 0x40 at offset 73
// turns 1 instrument into 0x4001.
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
                         // The row count takes two bytes, and both are cleared so that it is 0
                         // whatever the writer stored.
                         std::vector<uint8_t> bytes = patched(336 + 5, 0);
                         bytes[336 + 6] = 0;
                         return bytes;
                     },
                     kAudioResultUnsupportedFormat},
        XmDamageCase{"instrumentsPastTheEnd", [] { return patched(73, 0x40); }, kAudioResultEndOfFile},
        XmDamageCase{"sampleDataCutShort",
                     [] {
                         std::vector<uint8_t> bytes = plainXm();
                         // This leaves 548 of the 2048 sample bytes while the sample header still
                         // claims all of them. The song must open and play with what is there.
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
                         // The fourth byte is the highest of the length, so 2048 becomes
                         // 0x7F000800, over two billion bytes. The file must still open, so the
                         // claimed length cannot be taken as the amount of data present.
                         bytes[at + 3] = 0x7F;
                         return bytes;
                     },
                     kAudioResultOk}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
