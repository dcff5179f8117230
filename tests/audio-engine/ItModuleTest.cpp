// The Impulse Tracker module codec: written modules rendered through the codec (linear and Amiga pitches,
// the level factors and pans, row timing from speed, tempo and the row effects, order markers, volume and
// pitch slides, instruments with envelopes, fade-out and new-note actions), order and sample seeks,
// compressed and stereo sample data, pattern packing with remembered values, and damaged files.
#include "ModulePlayback.h"
#include "support/TrackerModuleWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vireo {
namespace {

using test::ItCell;
using test::ItEnvelope;
using test::ItInstrumentSpec;
using test::ItSample;
using test::ItWriter;
using test::kRowFrames;
using test::kTickFrames;
using test::ModulePlayback;

// The note at which a sample plays at its stored speed in linear mode. Expected pitches are
// counted from it: 12 notes make an octave and 64 period units a semitone.
constexpr int32_t kMiddleNote = 60;
// A full-scale note of the 32-sample sine: the sine's amplitude (120 of 128) times the music gain.
constexpr double kFull = 120.0 / 128.0 * kMusicGain;
// A centred voice's share of each side: the voices' engine channels pan linearly between the two.
const double kCentre = 0.5;

// A looped sine of 4096 values whatever the period. With a period that divides 4096, such as 16,
// 32 or 64, the loop joins at a cycle boundary. The tone heard is the playback rate divided by the
// period: 8363 / 32 is about 261 Hz.
ItSample itSine(uint32_t periodSamples = 32, uint32_t speed = 8363) {
    ItSample sample;
    sample.data = test::trackerSine8(periodSamples, 4096 / periodSamples);
    sample.loop = true;
    sample.loopBegin = 0;
    sample.loopEnd = uint32_t(sample.data.size());
    sample.speed = speed;
    return sample;
}

// The frequency a linear-slide period plays at.
double linearFrequency(int32_t period) {
    // 768 units make an octave, and a smaller period is a higher pitch: 3840 gives 8363 Hz and
    // 3072 gives 16726. A fifth up, 448 units, gives 12530.3, cut to 12530. The cut to whole Hz
    // matters, as the auto-vibrato test compares these numbers for exact equality.
    return std::trunc(std::pow(2.0, (3840.0 - period) / 768.0) * 8363.0);
}

// A note with the defaults of instrument 1, no volume column (-1) and no effect. Tests without
// instruments use the same number as a sample number.
ItCell itNote(int32_t number, uint8_t instrument = 1, int32_t volume = -1, uint8_t command = 0,
              uint8_t parameter = 0) {
    return ItCell{number, instrument, volume, command, parameter};
}
ItCell effect(uint8_t command, uint8_t parameter) {
    // Note -1, instrument 0 and volume -1 are empty fields, so the command acts on the note
    // already sounding without starting it again.
    return ItCell{-1, 0, -1, command, parameter};
}

// Effect letters as numbers (A = 1).
constexpr uint8_t kA = 1, kB = 2, kC = 3, kD = 4, kE = 5, kF = 6, kG = 7, kH = 8, kM = 13, kN = 14, kO = 15,
                  kQ = 17, kS = 19, kT = 20, kV = 22, kW = 23, kX = 24;

// Opens the written module in the codec. Mode 0 suits tests that render from the start; the length
// tests pass the decode-to-sample mode and the streaming test its own mode.
ModulePlayback open(const ItWriter& writer, uint32_t mode = 0) {
    return ModulePlayback(getItCodecDescription(), writer.bytes(), mode);
}

struct ItPitchCase {
    const char* name;
    bool linear;
    int32_t note;
    uint32_t speed;
    // The rate in Hz at which sample values are played, not the tone heard. The test divides it by
    // the sine's 32 values a cycle.
    double frequency;
};

class ItPitchTest : public testing::TestWithParam<ItPitchCase> {};

TEST_P(ItPitchTest, NotePlaysAtThePitchOfItsNoteAndSampleSpeed) {
    const ItPitchCase& c = GetParam();
    ItWriter writer;
    writer.setFlags(c.linear ? test::kItWriterLinear : 0);
    writer.addSample(itSine(32, c.speed));
    writer.setCell(0, 0, 0, itNote(c.note));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    const double tone = c.frequency / 32.0;
    // The search covers 8 Hz either side of the expected tone and starts after the note's onset. A
    // pitch further off is not found at its true place, but the peak then found still misses the
    // half-Hz tolerance.
    EXPECT_NEAR(test::peakFrequency(out, 0, 2000, 9600, tone - 8, tone + 8), tone, 0.5) << c.name;
}

// In the fast-sample row of the linear group, twice the stored speed and an octave down cancel out
// to 8363. The Amiga rates use integer division, as the player does: 14317056 / 1712 is 8362, not
// 8362.76, and doubling the sample's speed halves the period to 856, giving 16725.
INSTANTIATE_TEST_SUITE_P(
    Table, ItPitchTest,
    testing::Values(ItPitchCase{"linearMiddle", true, kMiddleNote, 8363, 8363.0},
                    ItPitchCase{"linearOctaveUp", true, kMiddleNote + 12, 8363, 16726.0},
                    ItPitchCase{"linearFifthUp", true, kMiddleNote + 7, 8363, linearFrequency(3840 - 7 * 64)},
                    ItPitchCase{"linearFastSample", true, kMiddleNote - 12, 16726, 8363.0},
                    // Amiga periods: 1712 at the middle note, the clock divided by the period.
                    ItPitchCase{"amigaMiddle", false, kMiddleNote, 8363, double(14317056 / 1712)},
                    ItPitchCase{"amigaOctaveUp", false, kMiddleNote + 12, 8363, double(14317056 / 856)},
                    ItPitchCase{"amigaFastSample", false, kMiddleNote, 16726, double(14317056 / 856)}),
    [](const auto& info) { return std::string(info.param.name); });

struct ItLevelCase {
    const char* name;
    void (*setUp)(ItWriter&, ItCell&);
    // Expected share of a full-scale note on each side, before the music gain: a centred note at
    // full volume has 0.5 on both.
    double left;
    double right;
};

class ItLevelTest : public testing::TestWithParam<ItLevelCase> {};

TEST_P(ItLevelTest, LevelFactorsAndPansMultiplyIntoTheVoiceGains) {
    const ItLevelCase& c = GetParam();
    ItWriter writer;
    ItSample sample = itSine();
    ItCell cell = itNote(kMiddleNote);
    writer.addSample(sample);
    // Runs after the sample is added and before the cell is written, so a case may change either
    // the module's header settings or the note's own cell.
    c.setUp(writer, cell);
    writer.setCell(0, 0, 0, cell);
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames);
    const double tone = 8363.0 / 32.0;
    EXPECT_NEAR(test::toneAmplitude(out, 0, 1000, 4096, tone), c.left * kFull, 0.01) << c.name;
    EXPECT_NEAR(test::toneAmplitude(out, 1, 1000, 4096, tone), c.right * kFull, 0.01) << c.name;
}

// The share of one side for a pan of -1..1 (linear, as the voices' engine channels pan).
double panGain(double pan, bool right) {
    // Pan -1 is full left and 1 full right. A pan of 0.5 gives 0.25 on the left and 0.75 on the
    // right; the two add up to 1. The lower bound keeps a pan outside the range from giving a
    // negative share.
    return std::max(0.0, (1.0 + (right ? pan : -pan)) / 2.0);
}

// Volume column and channel volume count to 64, global and mix volume to 128. So 32 in the volume
// column and 64 as global volume both halve the level. Pans count from 0 to 64 with 32 in the
// middle; 100 stands for surround, and 0x80 added to a channel's pan mutes it.
INSTANTIATE_TEST_SUITE_P(
    Table, ItLevelTest,
    testing::Values(ItLevelCase{"centred", [](ItWriter&, ItCell&) {}, kCentre, kCentre},
                    ItLevelCase{"volumeColumnHalf", [](ItWriter&, ItCell& cell) { cell.volume = 32; },
                                0.5 * kCentre, 0.5 * kCentre},
                    ItLevelCase{"channelVolumeHalf", [](ItWriter& w, ItCell&) { w.setChannelVolume(0, 32); },
                                0.5 * kCentre, 0.5 * kCentre},
                    ItLevelCase{"channelVolumeCommand",
                                [](ItWriter&, ItCell& cell) {
                                    // The channel volume command: 16 of 64 leaves a quarter of the
                                    // level.
                                    cell.command = kM;
                                    cell.parameter = 16;
                                },
                                0.25 * kCentre, 0.25 * kCentre},
                    ItLevelCase{"globalVolumeHeader", [](ItWriter& w, ItCell&) { w.setGlobalVolume(64); },
                                0.5 * kCentre, 0.5 * kCentre},
                    ItLevelCase{"globalVolumeCommand",
                                [](ItWriter&, ItCell& cell) {
                                    // The global volume command counts to 128, so 32 is a quarter
                                    // here, where the same number in the volume column is a half.
                                    cell.command = kV;
                                    cell.parameter = 32;
                                },
                                0.25 * kCentre, 0.25 * kCentre},
                    ItLevelCase{"mixVolumeHalf", [](ItWriter& w, ItCell&) { w.setMixVolume(64); },
                                0.5 * kCentre, 0.5 * kCentre},
                    ItLevelCase{"channelPanLeft", [](ItWriter& w, ItCell&) { w.setChannelPan(0, 0); }, 1.0,
                                0.0},
                    ItLevelCase{"volumeColumnPanRight",
                                [](ItWriter&, ItCell& cell) { cell.volume = 128 + 64; }, 0.0, 1.0},
                    ItLevelCase{"panCommand",
                                [](ItWriter&, ItCell& cell) {
                                    // The parameter spans 0 to 255 over the pan's 0 to 64: 0xC0 is
                                    // 192, a quarter of it is 48, and (48 - 32) / 32 gives a pan
                                    // of 0.5.
                                    cell.command = kX;
                                    cell.parameter = 0xC0; // pan 48
                                },
                                panGain(0.5, false), panGain(0.5, true)},
                    ItLevelCase{"surroundChannelIsCentred",
                                [](ItWriter& w, ItCell&) { w.setChannelPan(0, 100); }, kCentre, kCentre},
                    ItLevelCase{"mutedChannelIsSilent",
                                [](ItWriter& w, ItCell&) { w.setChannelPan(0, 0x80 | 32); }, 0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItModuleTest, SampleGlobalVolumeAndDefaultPanApplyToItsNotes) {
    ItWriter writer;
    ItSample sample = itSine();
    sample.globalVolume = 16;
    // Bit 7 says that the sample brings its own pan, and the rest is the pan itself, here 0 for
    // full left. It replaces the channel's centre setting.
    sample.defaultPan = 0x80 | 0;
    writer.addSample(sample);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames);
    // 16 of 64 is a quarter. There is no centre factor, because a note panned fully left puts its
    // whole level on that side.
    EXPECT_NEAR(test::toneAmplitude(out, 0, 1000, 4096, 8363.0 / 32), 0.25 * kFull, 0.01);
    EXPECT_LT(test::toneAmplitude(out, 1, 1000, 4096, 8363.0 / 32), 0.002);
}

struct ItLengthCase {
    const char* name;
    std::vector<uint8_t> orders;
    // Rows in each pattern of the case. The cells' positions are counted with it, so it also
    // decides which pattern a cell falls in.
    int32_t rows;
    std::vector<std::pair<int32_t, ItCell>> cells; // (pattern * rows + row, cell on channel 1)
    uint32_t frames;
};

class ItSongLengthTest : public testing::TestWithParam<ItLengthCase> {};

TEST_P(ItSongLengthTest, MeasuredLengthFollowsRowTimingOrdersAndRowEffects) {
    const ItLengthCase& c = GetParam();
    ItWriter writer(c.rows);
    writer.setOrders(c.orders);
    writer.addSample(itSine());
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    // Orders may name patterns that hold no cell, so they are created here. 254 and 255 are the
    // skip and end markers, not pattern numbers.
    for (uint8_t p : c.orders)
        if (p < 254)
            writer.ensurePattern(p);
    // The position is split into pattern and row: with 8 rows, 8 + 3 is pattern 1, row 3. The
    // cells go to channel 1 so they cannot overwrite the note on channel 0.
    for (const auto& [at, cell] : c.cells)
        writer.setCell(at / c.rows, at % c.rows, 1, cell);
    // Decode-to-sample mode makes the codec measure the song when it opens; a streamed module
    // reports an unknown length instead.
    ModulePlayback playback = open(writer, kSoundModeDecodeToSample);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    EXPECT_EQ(playback.opened.format().lengthPcm, c.frames) << c.name;
}

// A row is six ticks by default. The tempo slide's ticks are cut to whole frames one by one: 1043
// + 1142 + 1263 + 1411 + 1600 + 1846 = 8305. The break to row 6 plays two rows before it and two
// after; a break to row 20 of 8 starts at row 0. Jumping back to an order already played ends the
// measured length, as does a jump past the list. The loop adds two passes of two rows.
INSTANTIATE_TEST_SUITE_P(
    Table, ItSongLengthTest,
    testing::Values(
        ItLengthCase{"onePattern", {0}, 64, {}, 64 * kRowFrames},
        ItLengthCase{"shortPatterns", {0, 1}, 16, {}, 32 * kRowFrames},
        // Skip markers are passed over; the end marker ends the song before the pattern after it.
        ItLengthCase{"markers", {0, 254, 1, 255, 2}, 8, {}, 16 * kRowFrames},
        ItLengthCase{"speedThree", {0}, 8, {{0, effect(kA, 3)}}, 8 * 3 * kTickFrames},
        // Tempo 250 halves every tick.
        ItLengthCase{"tempoDoubled", {0}, 8, {{0, effect(kT, 250)}}, 8 * kRowFrames / 2},
        // Tempo slide down by 10 a tick (tick 0 included) from row 0 on: 125 - 10 per tick.
        ItLengthCase{"tempoSlide",
                     {0},
                     1,
                     {{0, effect(kT, 0x0A)}},
                     120000 / 115 + 120000 / 105 + 120000 / 95 + 120000 / 85 + 120000 / 75 + 120000 / 65},
        ItLengthCase{"breakToRow", {0, 1}, 8, {{1, effect(kC, 6)}}, (2 + 2) * kRowFrames},
        ItLengthCase{"breakPastTheRows", {0, 1}, 8, {{1, effect(kC, 20)}}, (2 + 8) * kRowFrames},
        ItLengthCase{"jumpBack", {0, 1, 2}, 8, {{8 + 3, effect(kB, 0)}}, (8 + 4) * kRowFrames},
        ItLengthCase{"jumpPastTheSong", {0, 1}, 8, {{2, effect(kB, 9)}}, 3 * kRowFrames},
        // A loop of rows 2-3 played three times in all.
        ItLengthCase{
            "patternLoop", {0}, 8, {{2, effect(kS, 0xB0)}, {3, effect(kS, 0xB2)}}, (8 + 4) * kRowFrames},
        ItLengthCase{"patternDelay", {0}, 8, {{1, effect(kS, 0xE2)}}, (8 + 2) * kRowFrames},
        ItLengthCase{"fineDelay", {0}, 8, {{1, effect(kS, 0x64)}}, 8 * kRowFrames + 4 * kTickFrames}),
    [](const auto& info) { return std::string(info.param.name); });

// The level of the middle note's tone over [start, start + count).
double middleLevel(const std::vector<int16_t>& out, uint32_t start, uint32_t count = 2048, int channel = 0) {
    // Scaled so that 1.0 is a centred note at full volume. A note panned hard to one side
    // therefore measures 2.0 there.
    return test::toneAmplitude(out, channel, start, count, 8363.0 / 32) / (kFull * kCentre);
}

struct ItSlideCase {
    const char* name;
    // Volume column of the starting note, 0 to 64, from which the row's effect slides.
    int32_t volume;
    ItCell second; // the cell of row 1; row 2 is measured
    double level;
};

class ItVolumeSlideTest : public testing::TestWithParam<ItSlideCase> {};

// Row 0 starts the note, row 1 applies the effect, and the level is read on the empty row 2, so it
// shows what the effect leaves behind and not what happens while it runs.
TEST_P(ItVolumeSlideTest, VolumeEffectsLeaveTheirLevelForTheNextRow) {
    const ItSlideCase& c = GetParam();
    ItWriter writer;
    writer.addSample(itSine());
    writer.setCell(0, 0, 0, itNote(kMiddleNote, 1, c.volume));
    writer.setCell(0, 1, 0, c.second);
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 3);
    // The 500 frames skipped let the last volume change finish its ramp before the level is
    // measured.
    EXPECT_NEAR(middleLevel(out, 2 * kRowFrames + 500), c.level, 0.02) << c.name;
}

// A plain slide skips the row's first tick: 64 - 5 x 4 = 44. A fine slide acts once: 64 - 8 = 56.
// Volume column numbers carry their command as an offset, so 95 + 3 slides down by 3 a tick to 49.
// The global slide counts from 128: 128 - 5 x 10 = 78. The retrigger cuts to whole steps, 48 to 32
// to 21.
INSTANTIATE_TEST_SUITE_P(Table, ItVolumeSlideTest,
                         testing::Values(
                             // Five later ticks of the row slide.
                             ItSlideCase{"slideDown", 64, effect(kD, 0x04), 44.0 / 64},
                             ItSlideCase{"slideUp", 40, effect(kD, 0x40), 60.0 / 64},
                             ItSlideCase{"fineDownOnce", 64, effect(kD, 0xF8), 56.0 / 64},
                             ItSlideCase{"fineUpOnce", 32, effect(kD, 0x8F), 40.0 / 64},
                             ItSlideCase{"volumeColumnSlideDown", 64, ItCell{-1, 0, 95 + 3, 0, 0}, 49.0 / 64},
                             ItSlideCase{"volumeColumnFineUp", 32, ItCell{-1, 0, 65 + 5, 0, 0}, 37.0 / 64},
                             ItSlideCase{"channelVolumeSlide", 64, effect(kN, 0x08), 24.0 / 64},
                             ItSlideCase{"globalVolumeSlide", 64, effect(kW, 0x0A), 78.0 / 128},
                             // Retrigger kind 6 every 2 ticks: ticks 2 and 4 of the row take two thirds each.
                             ItSlideCase{"retriggerTwoThirds", 48, effect(kQ, 0x62), 21.0 / 64},
                             ItSlideCase{"noteCut", 64, effect(kS, 0xC2), 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ItPitchSlideCase {
    const char* name;
    ItCell second;
    // Negative values raise the pitch, as a shorter period plays faster.
    int32_t periodChange; // linear period units after row 1
};

class ItPitchSlideTest : public testing::TestWithParam<ItPitchSlideCase> {};

TEST_P(ItPitchSlideTest, PitchEffectsMoveThePeriod) {
    const ItPitchSlideCase& c = GetParam();
    ItWriter writer;
    writer.addSample(itSine());
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    writer.setCell(0, 1, 0, c.second);
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 4);
    // The middle note's period is 3840, so the change is added to it and turned into the tone of
    // the 32-value sine.
    const double tone = linearFrequency(3840 + c.periodChange) / 32.0;
    EXPECT_NEAR(test::peakFrequency(out, 0, 2 * kRowFrames + 200, 5400, tone - 6, tone + 6), tone, 0.4)
        << c.name;
}

// Slides move four units for each step of the parameter on the five later ticks: 4 x 4 x 5 = 80. A
// fine slide makes one such move, 6 x 4 = 24, and an extra fine one a single move of 6. The
// portamento needs four moves of 16 for a semitone's 64 units and then stops, although the row has
// one more tick to go.
INSTANTIATE_TEST_SUITE_P(
    Table, ItPitchSlideTest,
    testing::Values(ItPitchSlideCase{"slideUp", effect(kF, 0x04), -5 * 16},
                    ItPitchSlideCase{"slideDown", effect(kE, 0x03), 5 * 12},
                    ItPitchSlideCase{"fineSlideUp", effect(kF, 0xF6), -24},
                    ItPitchSlideCase{"extraFineSlideDown", effect(kE, 0xE6), 6},
                    // The volume column's pitch slides act on every tick of the row.
                    ItPitchSlideCase{"volumeColumnSlideUp", ItCell{-1, 0, 115 + 2, 0, 0}, -6 * 32},
                    // A tone portamento to the note a semitone up at 16 units a tick reaches it.
                    ItPitchSlideCase{"tonePortamento", ItCell{kMiddleNote + 1, 0, -1, kG, 0x04}, -64}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItModuleTest, VibratoSwingsThePitchAroundTheNote) {
    ItWriter writer;
    writer.addSample(itSine());
    // The high digit of 0x8F is the speed, 8, and the low one the depth, 15.
    writer.setCell(0, 0, 0, itNote(kMiddleNote, 1, -1, kH, 0x8F));
    for (int r = 1; r < 8; ++r)
        writer.setCell(0, r, 0, effect(kH, 0));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 8);
    // Depth 15: 15 x 255 / 128 x 2 = 58 period units at the peaks, about 5% either way.
    const double tone = 8363.0 / 32.0;
    double lowest = 1e9, highest = 0;
    for (uint32_t t = 1; t < 40; ++t) {
        // The window starts 100 frames into a tick and lasts 760, so it ends before the next tick
        // changes the pitch. The search range of 10 % either way is wider than the 5 % swing.
        double f = test::peakFrequency(out, 0, t * kTickFrames + 100, 760, tone * 0.9, tone * 1.1, 1.0);
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    // The limits are 3 %, well inside the computed swing, as a window shorter than one tick
    // measures the pitch roughly and no tick need fall exactly on a peak.
    EXPECT_GT(highest, tone * 1.03);
    EXPECT_LT(lowest, tone * 0.97);
}

TEST(ItModuleTest, SampleOffsetStartsTheNoteInsideTheSample) {
    ItWriter writer;
    ItSample ramp;
    // 512 frames of silence, then a tone.
    ramp.data.assign(512, 0);
    // The tone follows the 512 silent values, so a note that starts at the right offset sounds at
    // once.
    std::vector<int8_t> tone = test::trackerSine8(32, 64);
    ramp.data.insert(ramp.data.end(), tone.begin(), tone.end());
    writer.addSample(ramp);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    // The offset counts in steps of 256 values: 2 x 256 = 512, exactly where the tone begins.
    writer.setCell(0, 0, 1, itNote(kMiddleNote, 1, -1, kO, 0x02));
    // The two notes use the same sample at the same time, so they are panned fully apart and can
    // be measured on separate sides.
    writer.setChannelPan(0, 0);
    writer.setChannelPan(1, 64);
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    // At 8363 values a second the 512 silent values last about 2900 output frames, so the plain
    // note is still silent at the end of this render.
    std::vector<int16_t> out = playback.render(2048);
    // At the rate of the sample, the first 512 frames of the plain note are silent; the offset note
    // starts on its tone.
    EXPECT_LT(test::toneAmplitude(out, 0, 0, 480, 8363.0 / 32), 0.01);
    EXPECT_GT(test::toneAmplitude(out, 1, 0, 480, 8363.0 / 32), 0.3);
}

// ---- instruments ----

ItInstrumentSpec plainInstrument() {
    // Starts from the writer's default instrument and ties it to the first sample. The tests then
    // change just the settings they are about.
    ItInstrumentSpec instrument;
    instrument.sample = 1;
    return instrument;
}

// Puts the sample in first and switches instruments on, so a cell's number 1 selects the
// instrument and, through it, sample 1. No note is written; the tests set their own cells.
ItWriter instrumentWriter(ItInstrumentSpec instrument, ItSample sample = itSine()) {
    ItWriter writer;
    writer.setFlags(test::kItWriterLinear | test::kItWriterInstruments);
    writer.addSample(sample);
    writer.addInstrument(std::move(instrument));
    return writer;
}

// The level of each tick's middle against a full note, ticks [0, ticks).
std::vector<double> tickLevels(const std::vector<int16_t>& out, uint32_t ticks, uint32_t offsetFrames = 0) {
    std::vector<double> levels;
    // A tick at the default tempo is 120000 / 125 = 960 frames. Each measure starts 160 frames in
    // and ends 160 before the next tick, so the ramp from one tick's level to the next stays out
    // of it.
    for (uint32_t t = 0; t < ticks; ++t)
        levels.push_back(middleLevel(out, offsetFrames + t * kTickFrames + 160, 640));
    return levels;
}

TEST(ItModuleTest, VolumeEnvelopeShapesTheNoteAndEndsItAtZero) {
    ItInstrumentSpec instrument = plainInstrument();
    instrument.volume.flags = 1;
    // Value first, then tick: from 64 to 32 in four ticks and to 0 in four more, which is a fall
    // of 8 a tick in both halves.
    instrument.volume.nodes = {{64, 0}, {32, 4}, {0, 8}};
    ItWriter writer = instrumentWriter(instrument);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 3);
    std::vector<double> levels = tickLevels(out, 12);
    const double expected[] = {64, 56, 48, 40, 32, 24, 16, 8};
    for (int t = 0; t < 8; ++t)
        EXPECT_NEAR(levels[size_t(t)], expected[t] / 64.0, 0.02) << "tick " << t;
    // The envelope reaches 0 on tick 8, so by tick 9 nothing of the note may be left.
    EXPECT_LT(levels[9], 0.002);
    // The voice ended with its envelope and went back to the pool.
    EXPECT_EQ(std::count_if(playback.player()->voices.begin(), playback.player()->voices.end(),
                            [](const ModuleVoice& v) { return v.inUse; }),
              0);
}

TEST(ItModuleTest, SustainLoopHoldsUntilNoteOffThenTheEnvelopeGoesOn) {
    ItInstrumentSpec instrument = plainInstrument();
    // 1 turns the envelope on and 4 adds the sustain loop.
    instrument.volume.flags = 1 | 4;
    instrument.volume.nodes = {{64, 0}, {32, 2}, {0, 6}};
    // A sustain loop that starts and ends on the same node holds the envelope at that node's
    // value, here 32 at tick 2, until the note off.
    instrument.volume.sustainStart = instrument.volume.sustainEnd = 1;
    ItWriter writer = instrumentWriter(instrument);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    // Note number 255 is the note off; the cell names no instrument, so nothing new starts.
    writer.setCell(0, 2, 0, ItCell{255, 0, -1, 0, 0});
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 4);
    std::vector<double> levels = tickLevels(out, 20);
    EXPECT_NEAR(levels[1], 48.0 / 64, 0.02);
    // Held at node 1 through row 1.
    for (int t = 2; t < 12; ++t)
        EXPECT_NEAR(levels[size_t(t)], 0.5, 0.02) << "tick " << t;
    // After the note off on row 2 the envelope falls 8 a tick to 0.
    EXPECT_NEAR(levels[13], 24.0 / 64, 0.02);
    EXPECT_LT(levels[17], 0.002);
}

TEST(ItModuleTest, EnvelopeLoopRepeatsItsNodes) {
    ItInstrumentSpec instrument = plainInstrument();
    // 1 turns the envelope on and 2 makes it loop; unlike a sustain loop it needs no note off to
    // be tested.
    instrument.volume.flags = 1 | 2;
    // The value falls 16 a tick to 16 and climbs back to 64. First and last node have the same
    // value, so the jump back leaves no step and the cycle lasts six ticks.
    instrument.volume.nodes = {{64, 0}, {16, 3}, {64, 6}};
    instrument.volume.loopStart = 0;
    instrument.volume.loopEnd = 2;
    ItWriter writer = instrumentWriter(instrument);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 4);
    std::vector<double> levels = tickLevels(out, 20);
    // Three passes are compared with the first one, tick by tick. An envelope that ended after its
    // last node would hold at 64 and miss the dips.
    for (int t = 0; t < 18; ++t)
        EXPECT_NEAR(levels[size_t(t)], levels[size_t(t % 6)], 0.02) << "tick " << t;
    // Fixes the lowest point at 16 / 64. Without it, a note at a constant level would pass the
    // comparison above.
    EXPECT_NEAR(levels[3], 0.25, 0.02);
}

TEST(ItModuleTest, NoteOffFadesTheNoteOutByTheInstrumentsFadeout) {
    ItInstrumentSpec instrument = plainInstrument();
    instrument.fadeout = 256; // 1024 / 256: four ticks
    ItWriter writer = instrumentWriter(instrument);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    writer.setCell(0, 1, 0, ItCell{255, 0, -1, 0, 0});
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 3);
    // Measured from row 1, where the note off is, so index 0 is the first tick of the fade.
    std::vector<double> levels = tickLevels(out, 6, kRowFrames);
    // The first step is already taken on the note off's own tick: (1024 - 256) / 1024 = 0.75.
    EXPECT_NEAR(levels[0], 0.75, 0.02);
    EXPECT_NEAR(levels[1], 0.5, 0.02);
    EXPECT_NEAR(levels[2], 0.25, 0.02);
    EXPECT_LT(levels[4], 0.002);
}

struct ItNewNoteCase {
    const char* name;
    // What happens to the sounding note when a new one arrives on its channel: 0 cuts it, 1 lets
    // it go on, 2 releases it as a note off does, 3 fades it.
    uint8_t action;
    uint8_t duplicateType;
    uint16_t fadeout;
    double oldLevel; // of the first note's tone in the middle of row 1
};

class ItNewNoteActionTest : public testing::TestWithParam<ItNewNoteCase> {};

TEST_P(ItNewNoteActionTest, OldNoteFollowsTheNewNoteAction) {
    const ItNewNoteCase& c = GetParam();
    ItInstrumentSpec instrument = plainInstrument();
    instrument.newNoteAction = c.action;
    instrument.duplicateCheckType = c.duplicateType;
    instrument.fadeout = c.fadeout;
    ItWriter writer = instrumentWriter(instrument);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    // The second note is an octave higher, so old and new sound at different tones and each can be
    // measured while both play.
    writer.setCell(0, 1, 0, itNote(kMiddleNote + 12));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    // 551 frames hold whole cycles of both tones, so neither leaks into the other's measure.
    const uint32_t at = kRowFrames + 3 * kTickFrames + 200;
    // The measure lies in tick 3 of the row. A fade takes its first step on the row's first tick,
    // so four steps of 128 have been taken by then: (1024 - 512) / 1024 = 0.5.
    EXPECT_NEAR(middleLevel(out, at, 551), c.oldLevel, 0.03) << c.name;
    // The new note must be at full level in each case, so an action that touches the wrong voice
    // is noticed.
    EXPECT_NEAR(test::toneAmplitude(out, 0, at, 551, 16726.0 / 32) / (kFull * kCentre), 1.0, 0.03) << c.name;
}

// The last row uses the action that would let the old note go on, so the silence it expects can
// come just from the duplicate check.
INSTANTIATE_TEST_SUITE_P(
    Table, ItNewNoteActionTest,
    testing::Values(ItNewNoteCase{"cut", 0, 0, 0, 0.0}, ItNewNoteCase{"continue", 1, 0, 0, 1.0},
                    // Off and fade without a volume envelope fade: 1024 / 128 is 8 ticks, 3 of them gone.
                    ItNewNoteCase{"noteOff", 2, 0, 128, 0.5}, ItNewNoteCase{"fade", 3, 0, 128, 0.5},
                    // A duplicate check on the instrument cuts the old note whatever its action.
                    ItNewNoteCase{"duplicateInstrumentCut", 1, 3, 0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItModuleTest, KeyboardMapsNotesToSamplesAndNotes) {
    ItInstrumentSpec instrument = plainInstrument();
    // An entry is a note and a sample number, and sample 0 means that the key plays nothing.
    // Filling the table first makes note 60 the one key that sounds.
    instrument.keyboard.assign(120, {0, 0});
    // Note 60 plays sample 2 an octave up; note 61 plays nothing.
    instrument.keyboard[60] = {72, 2};
    ItWriter writer;
    writer.setFlags(test::kItWriterLinear | test::kItWriterInstruments);
    // The first sample has twice the cycle length. If the keyboard's sample number were ignored,
    // the note would be heard an octave too low and the measured tone would be missing.
    writer.addSample(itSine(64));
    writer.addSample(itSine(32));
    writer.addInstrument(instrument);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    writer.setCell(0, 1, 0, itNote(kMiddleNote + 1));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    // The two mappings meet in this tone: 72 is an octave above the middle note, so the rate is
    // 16726, and sample 2 has 32 values a cycle.
    EXPECT_NEAR(test::toneAmplitude(out, 0, 1000, 4096, 16726.0 / 32) / (kFull * kCentre), 1.0, 0.03);
    // The unmapped note leaves the first one sounding.
    EXPECT_NEAR(test::toneAmplitude(out, 0, kRowFrames + 1000, 4096, 16726.0 / 32) / (kFull * kCentre), 1.0,
                0.03);
}

TEST(ItModuleTest, PanEnvelopeMovesTheNoteAcross) {
    ItInstrumentSpec instrument = plainInstrument();
    instrument.pan.flags = 1;
    // Pan envelope values run from -32, full left, to 32, full right, and are crossed here in ten
    // ticks.
    instrument.pan.nodes = {{-32, 0}, {32, 10}};
    ItWriter writer = instrumentWriter(instrument);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    // Levels are scaled to a centred note, so a fully panned one reads 1 / 0.5 = 2.
    EXPECT_NEAR(middleLevel(out, 160, 640, 0), 1.0 / kCentre, 0.03);
    EXPECT_LT(middleLevel(out, 160, 640, 1), 0.01);
    // Half-way the envelope's value is -1, not 0: its 16.16 step of 64 / 10 a tick is truncated.
    EXPECT_NEAR(middleLevel(out, 5 * kTickFrames + 160, 640, 0), panGain(-1.0 / 32.0, false) / kCentre, 0.03);
    EXPECT_NEAR(middleLevel(out, 10 * kTickFrames + 160, 640, 1), 1.0 / kCentre, 0.03);
}

TEST(ItModuleTest, PitchEnvelopeRaisesTheNoteByHalfSemitones) {
    ItInstrumentSpec instrument = plainInstrument();
    instrument.pitch.flags = 1;
    // Two equal nodes hold the value, so the pitch is steady over the whole measure.
    instrument.pitch.nodes = {{24, 0}, {24, 10}};
    ItWriter writer = instrumentWriter(instrument);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames);
    // 24 half-semitones: an octave.
    EXPECT_NEAR(test::peakFrequency(out, 0, 1000, 4096, 500, 540), linearFrequency(3840 - 768) / 32, 0.5);
}

TEST(ItModuleTest, AutoVibratoSweepsInFromTheSample) {
    ItSample sample = itSine();
    // Depth 32 gives a swing of 32 period units either way once the sweep is complete.
    sample.vibratoDepth = 32;
    sample.vibratoSpeed = 16; // a 16-tick cycle
    sample.vibratoRate = 255; // full depth after 16 ticks
    ItWriter writer;
    writer.addSample(sample);
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    // The frequency each tick gave the note's voice.
    std::vector<double> frequencies;
    // One tick is rendered at a time, because the voice shows just the frequency that its latest
    // tick set.
    for (uint32_t t = 0; t < 40; ++t) {
        playback.render(kTickFrames);
        const ModuleVoice* voice = playback.player()->channels[0].voice;
        // A channel without a voice is recorded as 0, so a note that ended too early fails the
        // checks below instead of being read through a null pointer.
        frequencies.push_back(voice ? voice->frequency : 0.0);
    }
    // No sweep on the first tick; a quarter cycle in at full depth the period is 32 units up, three
    // quarters in 32 down; on the way there the swing grows.
    EXPECT_EQ(frequencies[0], 8363.0);
    // The sweep is full from tick 16 on. Tick 20 is a quarter cycle later, tick 28 three quarters,
    // and tick 36 is tick 20 again one cycle of 16 on. A longer period means a lower frequency.
    EXPECT_EQ(frequencies[36], linearFrequency(3840 + 32));
    EXPECT_EQ(frequencies[20], linearFrequency(3840 + 32));
    EXPECT_EQ(frequencies[28], linearFrequency(3840 - 32));
    // Tick 4 has the same phase as tick 20 but comes during the sweep, so its pitch has to lie
    // between the lowest one and the plain note.
    EXPECT_GT(frequencies[4], frequencies[20]);
    EXPECT_LT(frequencies[4], 8363.0);
}

// ---- positions ----

ItWriter fourOrderSong() {
    ItWriter writer(8);
    writer.setOrders({0, 1, 2, 3});
    writer.addSample(itSine());
    for (int p = 0; p < 4; ++p)
        writer.setCell(p, 0, 0, itNote(kMiddleNote + 12 * (p % 2) + 7 * (p / 2)));
    return writer;
}

TEST(ItModuleTest, SeekingToAnOrderPlaysItsPatternFromTheFirstRow) {
    ModulePlayback playback = open(fourOrderSong());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    // Order positions count from 0, so 3 is the last entry, whose note is 12 + 7 = 19 semitones
    // above the middle one.
    ASSERT_EQ(playback.opened.codec->setPosition(0, 3, kPositionUnitModuleOrder), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames);
    const double tone = linearFrequency(3840 - 19 * 64) / 32;
    EXPECT_NEAR(test::toneAmplitude(out, 0, 500, 4096, tone) / (kFull * kCentre), 1.0, 0.03);
    uint32_t position = 0;
    ASSERT_EQ(playback.opened.codec->getPosition(&position, kPositionUnitModuleOrder), kAudioResultOk);
    EXPECT_EQ(position, 3u);
    // The order list is 0, 1, 2, 3, so the pattern number at order 3 is also 3.
    ASSERT_EQ(playback.opened.codec->getPosition(&position, kPositionUnitModulePattern), kAudioResultOk);
    EXPECT_EQ(position, 3u);
    // The row unit is refused for seeking, and the refusal has to come back as a result code.
    EXPECT_EQ(playback.opened.codec->setPosition(0, 0, kPositionUnitModuleRow),
              kAudioResultUnsupportedFormat);
}

TEST(ItModuleTest, SeekingBackInSamplesReplaysTheSongToThePosition) {
    ModulePlayback playback = open(fourOrderSong());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    // Plays 20 rows first, well past the target, so the seek has to go back and not just skip
    // forward.
    std::vector<int16_t> first = playback.render(kRowFrames * 20);
    // Patterns have 8 rows, so row 9 of the song is the second row of order 1. It lies after that
    // order's note, which is why no note starts at the target.
    const uint32_t target = 9 * kRowFrames;
    ASSERT_EQ(playback.opened.codec->setPosition(0, target, kPositionUnitSamples), kAudioResultOk);
    uint32_t position = 0;
    ASSERT_EQ(playback.opened.codec->getPosition(&position, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(position, target);
    ASSERT_EQ(playback.opened.codec->getPosition(&position, kPositionUnitModuleOrder), kAudioResultOk);
    EXPECT_EQ(position, 1u);
    // The replay's notes are cut; the next note (order 2) sounds at its time.
    std::vector<int16_t> after = playback.render(kRowFrames * 8);
    const double tone = linearFrequency(3840 - 7 * 64) / 32;
    // Order 2 begins at row 16 of the song, seven rows after the target. Its note is 67, seven
    // semitones up, or 7 x 64 period units. A replay that lost count of its frames would place it
    // elsewhere.
    EXPECT_NEAR(test::toneAmplitude(after, 0, 7 * kRowFrames + 500, 4096, tone) / (kFull * kCentre), 1.0,
                0.03);
}

TEST(ItModuleTest, SongStopsAfterItsLastOrderWhenStreamed) {
    ItWriter writer(4);
    writer.addSample(itSine());
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    ModulePlayback playback = open(writer, kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    // Asks for six rows of a song of four; the rest has to stay silent, as the song does not start
    // again.
    std::vector<int16_t> out = playback.render(kRowFrames * 6);
    EXPECT_EQ(playback.opened.format().lengthPcm, kPcmLengthUnknown);
    // The note still has its level in the last row, so the silence after it comes from the song's
    // end.
    EXPECT_GT(middleLevel(out, 3 * kRowFrames + 500), 0.9);
    // The stopped note fades out over its link's ramp.
    EXPECT_LE(test::soundEnd(out, 0), 4 * kRowFrames + uint32_t(kDspRampFrames));
    // The lower bound makes sure the note is not cut short: the sound has to last to within 64
    // frames of the end of row 4.
    EXPECT_GT(test::soundEnd(out, 0), 4 * kRowFrames - 64);
}

// ---- sample data and patterns ----

TEST(ItModuleTest, CompressedStereoAndUnsignedSamplesLoadAsTheirValues) {
    ItWriter writer;
    writer.setCompatibleVersion(0x0214);
    ItSample compressed;
    // Takes i x 7 modulo 200 less 100, which gives values from -100 to 99, with both small steps
    // and large falls for the compressed form to store.
    for (int i = 0; i < 300; ++i)
        compressed.data.push_back(int8_t((i * 7) % 200 - 100));
    // The plain values are kept in data beside the compressed bytes, so the decoded result can be
    // checked against them.
    compressed.compressed = test::itCompress8(compressed.data);
    ItSample stereo;
    // The 1100 values are two channels of 550, stored one after the other: first the whole left
    // side, then the right.
    for (int i = 0; i < 1100; ++i)
        stereo.data.push_back(int8_t(i % 2 ? i % 100 : -(i % 90)));
    stereo.stereo = true;
    stereo.wide = true;
    ItSample unsignedSample;
    for (int i = 0; i < 40; ++i)
        unsignedSample.data.push_back(int8_t(i * 3 - 60));
    // The same signed values are written in unsigned form and have to come back as signed ones,
    // from -60 to 57.
    unsignedSample.storedSigned = false;
    writer.addSample(compressed);
    writer.addSample(stereo);
    writer.addSample(unsignedSample);
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    const auto& samples = playback.player()->samples;
    ASSERT_EQ(samples.size(), 3u);
    // The frames live in each sample's engine sound.
    const std::vector<int16_t> pcm[3] = {test::samplePcm(samples[0]), test::samplePcm(samples[1]),
                                         test::samplePcm(samples[2])};
    ASSERT_EQ(samples[0].frames, 300u);
    ASSERT_EQ(pcm[0].size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(pcm[0][size_t(i)], compressed.data[size_t(i)] * 256) << i;
    ASSERT_EQ(samples[1].channels, 2);
    ASSERT_EQ(samples[1].frames, 550u);
    ASSERT_EQ(pcm[1].size(), 1100u);
    for (int i = 0; i < 550; ++i) {
        // In the engine sound left and right alternate, while the file has them one after the
        // other. The right value of frame i is therefore found 550 places further on in the
        // source.
        ASSERT_EQ(pcm[1][size_t(i) * 2], stereo.data[size_t(i)] * 256) << i;
        ASSERT_EQ(pcm[1][size_t(i) * 2 + 1], stereo.data[size_t(i) + 550] * 256) << i;
    }
    ASSERT_EQ(pcm[2].size(), 40u);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(pcm[2][size_t(i)], unsignedSample.data[size_t(i)] * 256) << i;
}

TEST(ItModuleTest, LoopPointsBecomeTheSamplesLoopOrTheWholeSample) {
    ItWriter writer;
    ItSample looped = itSine();
    // The loop end is exclusive, so 64 to 256 is a length of 192.
    looped.loopBegin = 64;
    looped.loopEnd = 256;
    looped.pingPong = true;
    ItSample equalPoints = itSine();
    // Start and end are equal, so the loop would have no length. The sample is then expected to
    // play once, with its whole length in the loop fields.
    equalPoints.loopBegin = equalPoints.loopEnd = 100;
    ItSample pastTheEnd = itSine();
    pastTheEnd.loopBegin = 64;
    // An end far beyond the data has to be cut back to the sample's last frame, while the loop
    // itself stays on.
    pastTheEnd.loopEnd = 1u << 30;
    writer.addSample(looped);
    writer.addSample(equalPoints);
    writer.addSample(pastTheEnd);
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    const auto& samples = playback.player()->samples;
    EXPECT_EQ(samples[0].loopMode, kSampleLoopBidirectional);
    EXPECT_EQ(samples[0].loopStart, 64u);
    EXPECT_EQ(samples[0].loopLength, 192u);
    EXPECT_EQ(samples[1].loopMode, kSampleLoopOff);
    EXPECT_EQ(samples[1].loopLength, samples[1].frames);
    EXPECT_EQ(samples[2].loopMode, kSampleLoopNormal);
    EXPECT_EQ(samples[2].playableEnd(), samples[2].frames);
}

TEST(ItModuleTest, PackedRowsReuseEachChannelsRememberedValues) {
    ItWriter writer(4);
    writer.addSample(itSine());
    writer.addSample(itSine(16));
    // Row 0: channel 1 note 60, instrument 2, volume 32, command D 0x01; row 1: the same channel repeats
    // them through mask bits 4-7; row 2: channel 2 a note; row 3: channel 2 a note under its stored mask.
    writer.setPackedPattern(
        0, {0x81, 0x0F, 60, 2, 32, kD, 0x01, 0, 0x81, 0xF0, 0, 0x82, 0x01, 72, 0, 0x02, 74, 0});
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    const ModulePattern& pattern = playback.player()->patterns[0];
    // Unpacked patterns have 64 channels a row and five bytes a cell, in the order note,
    // instrument, volume, command, parameter.
    auto cell = [&](int32_t r, int32_t c) { return &pattern.cells[(size_t(r) * 64 + size_t(c)) * 5]; };
    // Note and volume are stored one higher than in the file, 60 as 61 and 32 as 33, so that 0 can
    // mean an empty field.
    EXPECT_EQ(std::vector<uint8_t>(cell(0, 0), cell(0, 0) + 5), (std::vector<uint8_t>{61, 2, 33, kD, 1}));
    EXPECT_EQ(std::vector<uint8_t>(cell(1, 0), cell(1, 0) + 5), (std::vector<uint8_t>{61, 2, 33, kD, 1}));
    EXPECT_EQ(std::vector<uint8_t>(cell(2, 1), cell(2, 1) + 5), (std::vector<uint8_t>{73, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(cell(3, 1), cell(3, 1) + 5), (std::vector<uint8_t>{75, 0, 0, 0, 0}));
}

TEST(ItModuleTest, ModuleWithAMessageOpensWithSixtyFourChannels) {
    ItWriter writer;
    writer.addSample(itSine());
    // The carriage return is the message's line break. The text has to be passed over without
    // disturbing the loading of the rest.
    writer.setMessage("first\rsecond");
    ModulePlayback playback = open(writer);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    int32_t count = 0;
    ASSERT_EQ(moduleGetChannelCount(&playback.opened.codec->state, &count), kAudioResultOk);
    // The codec reports 64 channels although the pattern holds no notes at all.
    EXPECT_EQ(count, 64);
}

// ---- damaged files ----

ItWriter plainWriter();

std::vector<uint8_t> plainIt() {
    // A fresh file is built on each call. Equal input gives equal bytes, so offsets taken from one
    // copy hold for another.
    return plainWriter().bytes();
}

struct ItDamageCase {
    const char* name;
    // A function rather than ready bytes, so a case's file is built when its test runs and not
    // when the table is set up.
    std::vector<uint8_t> (*make)();
    AudioEngineResult result;
};

class ItDamageTest : public testing::TestWithParam<ItDamageCase> {};

TEST_P(ItDamageTest, DamagedFilesEndInTheirResultCodes) {
    const ItDamageCase& c = GetParam();
    ModulePlayback playback(getItCodecDescription(), c.make(), kSoundModeDecodeToSample);
    EXPECT_EQ(playback.result(), c.result) << c.name;
    // Some damage is tolerated, such as an empty pattern or an overlong sample. Such a file must
    // still deliver frames, so opening it is not enough.
    if (playback.result() == kAudioResultOk) {
        EXPECT_GT(playback.framesUntilEnd(4096), 0u) << c.name;
    }
}

// Overwrites bytes of the plain file in place and leaves its length unchanged. The position plus
// the number of values has to lie within the file, as the writes are not checked.
std::vector<uint8_t> patchedIt(size_t at, std::vector<uint8_t> values) {
    std::vector<uint8_t> bytes = plainIt();
    for (size_t i = 0; i < values.size(); ++i)
        bytes[at + i] = values[i];
    return bytes;
}

// Where the plain file's sample header and pattern start, and its tables.
ItWriter plainWriter() {
    // One looped sample, one note and 8 rows: small, but with a table entry of each kind that the
    // damage cases change.
    ItWriter writer(8);
    writer.addSample(itSine());
    writer.setCell(0, 0, 0, itNote(kMiddleNote));
    return writer;
}
size_t plainSampleTable() {
    return plainWriter().sampleTableAt();
}
size_t plainPatternTable() {
    return plainWriter().patternTableAt();
}
size_t plainSampleHeader() {
    std::vector<uint8_t> bytes = plainIt();
    // The table holds file offsets as little-endian 32-bit values; the first one points to the
    // header of the single sample.
    return moduleLe32(&bytes[plainSampleTable()]);
}
size_t plainPattern() {
    std::vector<uint8_t> bytes = plainIt();
    // Found in the same way through the pattern table. The pattern begins with its data length in
    // two bytes, followed by the row count in two more.
    return moduleLe32(&bytes[plainPatternTable()]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ItDamageTest,
    testing::Values(
        ItDamageCase{"signature", [] { return patchedIt(0, {'X'}); }, kAudioResultUnsupportedFormat},
        ItDamageCase{"tooShort",
                     [] {
                         std::vector<uint8_t> bytes = plainIt();
                         // The order list begins at byte 192, so 100 bytes do not even hold the
                         // header.
                         bytes.resize(100);
                         return bytes;
                     },
                     kAudioResultUnsupportedFormat},
        ItDamageCase{"sampleSignature", [] { return patchedIt(plainSampleHeader(), {'X'}); },
                     kAudioResultUnsupportedFormat},
        ItDamageCase{"instrumentSignature",
                     [] {
                         ItWriter writer;
                         writer.setFlags(test::kItWriterInstruments);
                         writer.addSample(itSine());
                         writer.addInstrument(plainInstrument());
                         std::vector<uint8_t> bytes = writer.bytes();
                         // The instrument header has to be found through its table, as its place
                         // depends on what the writer put before it.
                         size_t at = moduleLe32(&bytes[writer.instrumentTableAt()]);
                         bytes[at] = 'X';
                         return bytes;
                     },
                     kAudioResultUnsupportedFormat},
        ItDamageCase{"ordersAllEnd", [] { return patchedIt(192, {255}); }, kAudioResultUnsupportedFormat},
        ItDamageCase{"ordersOnlySkip", [] { return patchedIt(192, {254}); }, kAudioResultUnsupportedFormat},
        ItDamageCase{"hugeOrderCount",
                     [] {
                         // The order count is at byte 32; 0xFFFF asks for 65535 orders. The count
                         // itself is refused, before the missing data could give an end-of-file
                         // result.
                         return patchedIt(32, {0xFF, 0xFF});
                     },
                     kAudioResultUnsupportedFormat},
        ItDamageCase{"hugeSampleCount",
                     [] {
                         // The sample count is at byte 36; little-endian 0x00, 0x40 is 16384.
                         return patchedIt(36, {0x00, 0x40});
                     },
                     kAudioResultUnsupportedFormat},
        ItDamageCase{"tablesPastTheEnd",
                     [] {
                         ItWriter writer(8);
                         writer.setCell(0, 0, 0, effect(kA, 6));
                         std::vector<uint8_t> bytes = writer.bytes();
                         // The pattern count, raised to 200 in a file that has one pattern and no
                         // sample. The tables then reach past the last byte.
                         bytes[38] = 200;
                         return bytes;
                     },
                     kAudioResultEndOfFile},
        ItDamageCase{"sampleHeaderPastTheEnd",
                     [] {
                         // The offset becomes 0x70000000, far outside the file but still positive
                         // as a signed number.
                         return patchedIt(plainSampleTable(), {0, 0, 0, 0x70});
                     },
                     kAudioResultEndOfFile},
        ItDamageCase{"patternPastTheEnd",
                     [] {
                         return patchedIt(plainPatternTable(), {0, 0, 0, 0x70});
                     },
                     kAudioResultEndOfFile},
        ItDamageCase{"patternDataPastTheEnd",
                     [] {
                         // The pattern's data length becomes 65535, more than the file has left.
                         return patchedIt(plainPattern(), {0xFF, 0xFF});
                     },
                     kAudioResultEndOfFile},
        ItDamageCase{"patternWithoutRows",
                     [] {
                         // The row count follows the two length bytes. A pattern without rows is
                         // refused, as the song could not advance through it.
                         return patchedIt(plainPattern() + 2, {0, 0});
                     },
                     kAudioResultUnsupportedFormat},
        ItDamageCase{"patternRowsUnended",
                     [] {
                         // Row count 200 with data for 8 rows: the rows run out of data.
                         return patchedIt(plainPattern() + 2, {200, 0});
                     },
                     kAudioResultEndOfFile},
        ItDamageCase{"patternOffsetZeroIsEmpty",
                     [] {
                         // Offset 0 is a valid way to store an empty pattern, so this file has to
                         // open and play.
                         return patchedIt(plainPatternTable(), {0, 0, 0, 0});
                     },
                     kAudioResultOk},
        ItDamageCase{"sampleDataPastTheEnd",
                     [] {
                         // Byte 72 of the sample header is where the offset of the sample's data
                         // stands.
                         return patchedIt(plainSampleHeader() + 72, {0, 0, 0, 0x70});
                     },
                     kAudioResultEndOfFile},
        ItDamageCase{"hugeSampleLengthIsCut",
                     [] {
                         // The length at byte 48 becomes 0x7FFFFFFF. Unlike a wrong offset this is
                         // tolerated: the sample is cut to the data that is there.
                         return patchedIt(plainSampleHeader() + 48, {0xFF, 0xFF, 0xFF, 0x7F});
                     },
                     kAudioResultOk},
        ItDamageCase{"compressedBlockEndsEarly",
                     [] {
                         ItWriter writer;
                         ItSample sample;
                         sample.data.assign(400, 5);
                         sample.compressed = test::itCompress8(sample.data);
                         // Half of the compressed bytes are dropped while the block's stated
                         // length stays as it was, so the decoder runs out of file in the middle
                         // of the block.
                         sample.compressed.resize(sample.compressed.size() / 2);
                         // The block's length says more than the file has.
                         writer.addSample(sample);
                         return writer.bytes();
                     },
                     kAudioResultEndOfFile},
        ItDamageCase{"messagePastTheEnd",
                     [] {
                         std::vector<uint8_t> bytes = plainIt();
                         // Byte 54 holds the message's length, here 10. Byte 58 is the third byte
                         // of its little-endian offset, so 0x70 there moves the message to around
                         // 7 million bytes, past the end.
                         bytes[54] = 10;
                         bytes[58] = 0x70;
                         return bytes;
                     },
                     kAudioResultEndOfFile}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
