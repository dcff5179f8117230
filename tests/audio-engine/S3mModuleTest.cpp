// The S3M codec: written modules rendered through the codec (note pitch from the note byte and the
// sample's C-2 rate, volume column, global volume, pans of the channel settings, the pan table and mono
// files, sample offsets, jumps in the measured length), and damaged files (parapointers outside the file,
// packed patterns that end early, huge and missing sample data).
#include "ModulePlayback.h"
#include "support/TrackerModuleWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {
namespace {

using test::kRowFrames;
using test::ModulePlayback;
using test::S3mCell;
using test::S3mSample;
using test::S3mWriter;

// A looping sine that lasts as long as a test renders. The lengths in trackerSine8 multiply, so 32
// and 64 give 2048 frames, and the loop covers all of them. loopEnd is taken from the data's size,
// so it has to be set after the data, and it lies one past the last frame. The default volume, 64,
// is full volume.
S3mSample s3mSine(uint16_t c2Rate = 8363, uint8_t volume = 64) {
    S3mSample sample;
    sample.data = test::trackerSine8(32, 64);
    sample.loop = true;
    sample.loopBegin = 0;
    sample.loopEnd = uint32_t(sample.data.size());
    sample.c2Rate = c2Rate;
    sample.volume = volume;
    return sample;
}

// Builds a cell that starts a note. The default volume of -1 lies outside the column's range and
// stands for an empty column, so the note plays at its sample's own volume. An effect of 0 means
// none.
S3mCell note(uint8_t noteByte, uint8_t instrument = 1, int32_t volume = -1, uint8_t effect = 0,
             uint8_t parameter = 0) {
    S3mCell cell;
    cell.note = noteByte;
    cell.hasNote = true;
    cell.instrument = instrument;
    cell.volume = volume;
    cell.effect = effect;
    cell.parameter = parameter;
    return cell;
}

// Effects are numbered by their letter, from A = 1: B is 2, C is 3, O is 15 and V is 22. The cell
// keeps S3mCell's defaults for note, instrument and volume, so on a channel of its own it steers
// the song without sounding.
S3mCell effectOnly(uint8_t effect, uint8_t parameter) {
    S3mCell cell;
    cell.effect = effect;
    cell.parameter = parameter;
    return cell;
}

// The period is the one that should be heard, with the sample's rate already worked in, not the
// one the note byte alone would give. Halving a period doubles the frequency.
struct S3mPitchCase {
    const char* name;
    uint8_t noteByte;
    uint16_t c2Rate;
    int32_t notePeriod;
};

class S3mPitchTest : public testing::TestWithParam<S3mPitchCase> {};

// Plays one looping note from the first row and looks for its tone in the left channel. A case
// covers the whole path from the packed note byte, through the sample's C-2 rate, to the mixed
// output.
TEST_P(S3mPitchTest, NoteBytePlaysItsOctaveAndSemitoneAtTheSamplesRate) {
    const S3mPitchCase& c = GetParam();
    S3mWriter writer;
    writer.addSample(s3mSine(c.c2Rate));
    writer.setCell(0, 0, 0, note(c.noteByte));
    ModulePlayback playback(getS3mCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 2);
    double expected = test::toneOfPeriod(c.notePeriod);
    // The peak is sought only within 8 of the expected frequency and must lie within 0.75 of it.
    // The search band keeps other spectral peaks out, and the narrower tolerance does the
    // checking.
    EXPECT_NEAR(test::peakFrequency(out, 0, 2000, 9600, expected - 8, expected + 8), expected, 0.75)
        << c.name;
}

// The note byte holds the octave in its high four bits and the semitone in the low four. 0x40 is
// semitone 0 of octave 4, 0x50 the same note an octave higher at half the period (856), and 0x39
// is semitone 9 of octave 3, whose period is octave 4's 1017 doubled.
INSTANTIATE_TEST_SUITE_P(Table, S3mPitchTest,
                         testing::Values(S3mPitchCase{"middleC", 0x40, 8363, 1712},
                                         S3mPitchCase{"octaveUp", 0x50, 8363, 856},
                                         S3mPitchCase{"semitoneUp", 0x41, 8363, 1616},
                                         S3mPitchCase{"octaveDownA", 0x39, 8363, 1017 * 2},
                                         // Twice the C-2 rate: an octave up from the same note.
                                         S3mPitchCase{"doubleRate", 0x40, 16726, 856}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(S3mModuleTest, VolumeColumnAndGlobalVolumeScaleTheNote) {
    // Channel 0 (left) full, channel 1 (right) at volume column 32; the global volume then halves both.
    S3mWriter writer;
    writer.addSample(s3mSine());
    writer.setCell(0, 0, 0, note(0x40));
    // The second note is an octave above the first, so toneAmplitude can tell the two apart even
    // where the pan separation lets one channel leak into the other's side. Volume 32 out of 64
    // halves it.
    writer.setCell(0, 0, 1, note(0x50, 1, 32));
    // V sits on channel 2, which has no note, after both sounding channels. It takes effect for
    // them a row late, so the second pair of measurements starts at row 2 and not at row 1, where
    // V stands.
    writer.setCell(0, 1, 2, effectOnly(22 /* V */, 32));
    ModulePlayback playback(getS3mCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    std::vector<int16_t> out = playback.render(kRowFrames * 3);
    // The last factor is the share of a channel that stays on its own side: a separation of 1
    // would give the whole signal, and 0 would give half of it, as for a centred channel.
    const double full = 120.0 / 128.0 * kMusicGain * ((1.0 + kModulePanSeparation) / 2.0);
    double low = test::toneOfPeriod(1712), high = test::toneOfPeriod(856);
    EXPECT_NEAR(test::toneAmplitude(out, 0, 500, 4800, low), full, 0.01);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 500, 4800, high), full * 0.5, 0.01);
    // The channels before the one with V take the new global volume from the next row on.
    EXPECT_NEAR(test::toneAmplitude(out, 0, 2 * kRowFrames + 500, 4800, low), full * 0.5, 0.01);
    // Both halvings apply here: 0.5 from the volume column times 0.5 from the global volume leaves
    // 0.25.
    EXPECT_NEAR(test::toneAmplitude(out, 1, 2 * kRowFrames + 500, 4800, high), full * 0.25, 0.01);
}

TEST(S3mModuleTest, ChannelSettingsMapChannelsAndPickTheirSides) {
    {
        // A setting of 255 marks an unused channel. Used ones are packed together in file order,
        // so the file's tenth channel becomes the player's channel 2 and the count is 3. Settings
        // 0 and 1 are on the left (pan 0), and 9 is on the right (pan 255).
        S3mWriter writer({0, 1, 255, 255, 255, 255, 255, 255, 255, 9});
        ModulePlayback playback(getS3mCodecDescription(), writer.bytes());
        ASSERT_EQ(playback.result(), kAudioResultOk);
        EXPECT_EQ(playback.player()->channelCount, 3);
        EXPECT_EQ(playback.player()->initialChannelPan[0], 0);
        EXPECT_EQ(playback.player()->initialChannelPan[1], 0);
        EXPECT_EQ(playback.player()->initialChannelPan[2], 255);
    }
    {
        // Master volume bit 7 clear: a mono file, every channel centred.
        S3mWriter writer({0, 1, 255, 255, 255, 255, 255, 255, 255, 9});
        // The channel settings are the same as in the block above, so the changed pans can come
        // only from the master volume's bit 7.
        writer.setMasterVolume(0x30);
        ModulePlayback playback(getS3mCodecDescription(), writer.bytes());
        ASSERT_EQ(playback.result(), kAudioResultOk);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(playback.player()->initialChannelPan[i], 0x80) << i;
    }
    {
        // The pan table's entries with bit 0x10 set their mapped channel's pan (entry << 4).
        S3mWriter writer({0, 8});
        // 0x13 has bit 0x10, and 0x13 << 4 keeps 0x30 in its low byte. 0x0F lacks the bit and is
        // passed over, so the second channel keeps the 255 its setting 8 gave it. Had the entry
        // been used, the pan would have been 0xF0.
        writer.setPanTable({0x13, 0x0F});
        ModulePlayback playback(getS3mCodecDescription(), writer.bytes());
        ASSERT_EQ(playback.result(), kAudioResultOk);
        EXPECT_EQ(playback.player()->initialChannelPan[0], 0x30);
        EXPECT_EQ(playback.player()->initialChannelPan[1], 255);
    }
}

TEST(S3mModuleTest, OrderMarkersAreDroppedAndTheTrackerVersionTurnsOnFastSlides) {
    S3mWriter writer;
    // 254 is a marker to skip and 255 ends the list. Neither may count as an order, which leaves
    // patterns 0 and 1.
    writer.setOrders({0, 254, 1, 255});
    writer.setVersion(0x1300);
    writer.addSample(s3mSine());
    writer.setCell(1, 0, 0, note(0x40));
    ModulePlayback playback(getS3mCodecDescription(), writer.bytes(), kSoundModeDecodeToSample);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    EXPECT_EQ(playback.player()->orderCount, 2);
    EXPECT_TRUE(playback.player()->fastVolumeSlides);
    // Two patterns of 64 rows make 128 rows. A marker kept as an order would show up in the order
    // count or in this length.
    EXPECT_EQ(playback.opened.format().lengthPcm, 128 * kRowFrames);
    // A writer left at its default version shows that the flag comes from the version set above
    // and is not always on.
    S3mWriter plain;
    ModulePlayback other(getS3mCodecDescription(), plain.bytes());
    ASSERT_EQ(other.result(), kAudioResultOk);
    EXPECT_FALSE(other.player()->fastVolumeSlides);
}

TEST(S3mModuleTest, SampleOffsetPastTheSampleStopsTheNoteInsteadOfStartingIt) {
    S3mSample shortSample;
    shortSample.data = test::trackerSine8(32, 40); // 1280 frames, no loop
    // The offset counts in steps of 256 frames. Offset 1 starts at frame 256 and leaves 1024
    // frames to hear, while offset 5 is 5 x 256 = 1280, exactly the sample's length, so no frame
    // is left. This pins the boundary: an offset equal to the length already counts as past the
    // sample.
    for (uint8_t offset : {uint8_t(1), uint8_t(5)}) {
        S3mWriter writer;
        writer.addSample(shortSample);
        writer.setCell(0, 0, 0, note(0x40, 1, -1, 15 /* O */, offset));
        ModulePlayback playback(getS3mCodecDescription(), writer.bytes());
        ASSERT_EQ(playback.result(), kAudioResultOk);
        std::vector<int16_t> out = playback.render(kRowFrames);
        if (offset == 1)
            EXPECT_GT(test::soundEnd(out, 0), 0u);
        else
            EXPECT_EQ(test::soundEnd(out, 0), 0u);
    }
}

// No note is needed, since the test reads the loaded sample from the player and renders nothing.
TEST(S3mModuleTest, StereoSampleDataIsInterleavedFromItsTwoHalves) {
    S3mSample stereo;
    stereo.stereo = true;
    // The first half rises and the second falls, so halves that were swapped or left one after the
    // other would give wrong signs. Values stop at 99, inside the signed 8-bit range.
    for (int i = 0; i < 100; ++i)
        stereo.data.push_back(int8_t(i));
    for (int i = 0; i < 100; ++i)
        stereo.data.push_back(int8_t(-i));
    S3mWriter writer;
    writer.addSample(stereo);
    ModulePlayback playback(getS3mCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    const ModuleSample& sample = playback.player()->samples[0];
    ASSERT_EQ(sample.frames, 100u);
    ASSERT_EQ(sample.channels, 2);
    const std::vector<int16_t> pcm = test::samplePcm(sample);
    ASSERT_EQ(pcm.size(), 200u);
    for (int i = 0; i < 100; ++i) {
        // Widening from 8 to 16 bits multiplies by 256: frame 99 holds 25344 on the left and
        // -25344 on the right.
        EXPECT_EQ(pcm[size_t(i) * 2], i * 256) << i;
        EXPECT_EQ(pcm[size_t(i) * 2 + 1], -i * 256) << i;
    }
}

TEST(S3mModuleTest, BreakAndJumpShapeTheMeasuredLength) {
    S3mWriter writer;
    writer.setOrders({0, 1, 2});
    writer.addSample(s3mSine());
    writer.setCell(0, 0, 0, note(0x40));
    writer.setCell(0, 3, 1, effectOnly(2 /* B */, 2));
    // The row of a C effect is written in decimal digits, so 0x10 means row 10, not 16. Read as
    // 16, the second pass through order 0 would play 48 rows instead of 54. That pass starts below
    // row 3, so it misses the B jump and runs on into order 1.
    writer.setCell(2, 9, 1, effectOnly(3 /* C */, 0x10));
    writer.setCell(1, 0, 0, note(0x40));
    ModulePlayback playback(getS3mCodecDescription(), writer.bytes(), kSoundModeDecodeToSample);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    // Rows 0-3 of order 0 (B02 there), rows 0-9 of order 2 (C10 breaks to row 10 of the next order, which
    // wraps to order 0), rows 10-63 of order 0, all of order 1, then order 2's first row comes again.
    EXPECT_EQ(playback.opened.format().lengthPcm, (4 + 10 + 54 + 64) * kRowFrames);
}

// The file is made by a plain function pointer, called when the case runs. Lambdas in the table
// convert to it only if they capture nothing.
struct S3mDamageCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    AudioEngineResult result;
};

// An intact file that cases damage by byte offset. Those offsets rely on its layout of one order
// and one instrument, so adding to either would move the pointers that the cases overwrite.
std::vector<uint8_t> plainS3m() {
    S3mWriter writer;
    writer.addSample(s3mSine());
    writer.setCell(0, 0, 0, note(0x40));
    return writer.bytes();
}

class S3mDamageTest : public testing::TestWithParam<S3mDamageCase> {};

TEST_P(S3mDamageTest, DamagedFilesEndInTheirResultCodes) {
    const S3mDamageCase& c = GetParam();
    ModulePlayback playback(getS3mCodecDescription(), c.make());
    EXPECT_EQ(playback.result(), c.result) << c.name;
    // A file that opens in spite of its damage must also play: a row still renders in full, two
    // samples a frame, whatever its sample data is like.
    if (playback.result() == kAudioResultOk) {
        EXPECT_EQ(playback.render(kRowFrames).size(), size_t(kRowFrames) * 2) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, S3mDamageTest,
                         testing::Values(S3mDamageCase{"signature",
                                                       [] {
                                                           std::vector<uint8_t> bytes = plainS3m();
                                                           // Bytes 44 to 47 hold the format's signature, SCRM,
                                                           // so changing one of them is enough for the file to
                                                           // be refused as another format.
                                                           bytes[44] = 'X';
                                                           return bytes;
                                                       },
                                                       kAudioResultUnsupportedFormat},
                                         S3mDamageCase{"shorterThanTheHeader",
                                                       [] {
                                                           std::vector<uint8_t> bytes = plainS3m();
                                                           // 60 bytes keep the signature but not the whole
                                                           // 96-byte header, so here it is the length alone
                                                           // that makes the file unsupported.
                                                           bytes.resize(60);
                                                           return bytes;
                                                       },
                                                       kAudioResultUnsupportedFormat},
                                         S3mDamageCase{"parapointersPastTheEnd",
                                                       [] {
                                                           std::vector<uint8_t> bytes = plainS3m();
                                                           bytes[34] =
                                                               0xFF; // 32767 instruments and 65535 patterns
                                                           // Counts are stored low byte first. Together they
                                                           // ask for (32767 + 65535) x 2 = 196604 bytes of
                                                           // parapointers, far more than this small file holds.
                                                           bytes[35] = 0x7F;
                                                           bytes[36] = 0xFF;
                                                           bytes[37] = 0xFF;
                                                           return bytes;
                                                       },
                                                       kAudioResultEndOfFile},
                                         S3mDamageCase{"instrumentOutsideTheFile",
                                                       [] {
                                                           std::vector<uint8_t> bytes = plainS3m();
                                                           // The first parapointer follows the one order.
                                                           bytes[97] = 0xFF;
                                                           // Parapointers count in units of 16 bytes: 0x7FFF
                                                           // points to byte 524272, long past the end. A
                                                           // missing instrument header fails the whole file,
                                                           // unlike missing sample data.
                                                           bytes[98] = 0x7F;
                                                           return bytes;
                                                       },
                                                       kAudioResultEndOfFile},
                                         S3mDamageCase{"patternOutsideTheFile",
                                                       [] {
                                                           S3mWriter writer;
                                                           writer.addSample(s3mSine());
                                                           writer.setCell(0, 0, 0, note(0x40));
                                                           writer.setPatternPointerOverride(0, 0x7FFF);
                                                           return writer.bytes();
                                                       },
                                                       kAudioResultEndOfFile},
                                         S3mDamageCase{"packedPatternEndsEarly",
                                                       [] {
                                                           S3mWriter writer;
                                                           writer.setCell(0, 0, 0, note(0x40));
                                                           std::vector<uint8_t> bytes = writer.bytes();
                                                           // A pattern has 64 rows and each takes at least its
                                                           // end byte, so it is longer than the 40 bytes cut
                                                           // off. No sample is added, which keeps sample data
                                                           // from following the pattern and taking the cut in
                                                           // its place.
                                                           bytes.resize(bytes.size() - 40);
                                                           return bytes;
                                                       },
                                                       kAudioResultEndOfFile},
                                         S3mDamageCase{"sampleDataOutsideTheFile",
                                                       [] {
                                                           S3mWriter writer;
                                                           S3mSample sample = s3mSine();
                                                           // The largest value the 24-bit data pointer can
                                                           // hold, again in units of 16 bytes. The module still
                                                           // opens, because a sample without data costs only
                                                           // its own sound.
                                                           sample.dataPointerOverride = 0xFFFFFF;
                                                           writer.addSample(sample);
                                                           writer.setCell(0, 0, 0, note(0x40));
                                                           return writer.bytes();
                                                       },
                                                       kAudioResultOk},
                                         S3mDamageCase{"hugeSampleLength",
                                                       [] {
                                                           S3mWriter writer;
                                                           S3mSample sample = s3mSine();
                                                           // Length and loop end both lie near the top of 32
                                                           // bits, where adding to them could wrap around. The
                                                           // O effect with 0xFF asks for frame 255 x 256 =
                                                           // 65280, which the claimed length would allow but
                                                           // the 2048 stored frames do not.
                                                           sample.lengthOverride = 0xFFFFFFF0;
                                                           sample.loopEnd = 0xFFFFFFFF;
                                                           writer.addSample(sample);
                                                           writer.setCell(0, 0, 0,
                                                                          note(0x40, 1, -1, 15, 0xFF));
                                                           return writer.bytes();
                                                       },
                                                       kAudioResultOk},
                                         S3mDamageCase{"zeroLengthSample",
                                                       [] {
                                                           S3mWriter writer;
                                                           // The sample has no data at all, yet a note is
                                                           // played on it, so rendering has to cope with a
                                                           // voice that has nothing to read.
                                                           writer.addSample(S3mSample{});
                                                           writer.setCell(0, 0, 0, note(0x40));
                                                           return writer.bytes();
                                                       },
                                                       kAudioResultOk}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(S3mModuleTest, HugeSampleLengthIsCutToTheDataTheFileHolds) {
    S3mWriter writer;
    S3mSample sample = s3mSine();
    sample.lengthOverride = 0xFFFFFFF0;
    writer.addSample(sample);
    ModulePlayback playback(getS3mCodecDescription(), writer.bytes());
    ASSERT_EQ(playback.result(), kAudioResultOk);
    // The 2048 frames that s3mSine wrote are what remains of a claimed length of almost 4 GB.
    EXPECT_EQ(playback.player()->samples[0].frames, 2048u);
}

} // namespace
} // namespace vireo
