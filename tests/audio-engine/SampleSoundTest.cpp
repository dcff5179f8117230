// The in-memory sample sound: the frames padded after its loop end by the loop kind and the bytes they
// cover put back when the loop moves or ends and when the host locks them, the lock's ranges, its release
// rules and its memory report.
#include "audio-engine/SampleSound.h"
#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioUsage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {
namespace {

// Checks SampleSound on a small stereo sample whose frames encode their own index, so a frame
// overwritten by padding is recognisable by its value. The fixture tests change loop points, mode
// or locks and then read the stored frames straight from the sound's data, both inside the 300
// frames and in the guard behind them. Turning the loop off is how they reveal what was saved
// under the padding. A test that alters the sound's state flags must clear them again, because the
// fixture's teardown expects its own release to succeed. The last test needs no fixture and checks
// the padding sizes and the arguments of creation.
constexpr uint32_t kFrames = 300;

// A stereo 16-bit sample whose frame f holds (f, -f - 1), written through the lock with the loop off.
struct SampleFixture : testing::Test {
    void SetUp() override {
        ASSERT_EQ(
            SampleSound::create(nullptr, kSampleFormatPcm16, 2, 48000.0f, kFrames, kSoundModeLoopOff, &sound),
            kAudioResultOk);
        void* first = nullptr;
        uint32_t length = 0;
        // One frame is two 16-bit channels, 4 bytes, so this locks all 1200 bytes. A range that
        // does not wrap needs no second pointer or length, and both may be null.
        ASSERT_EQ(sound->lock(0, kFrames * 4, &first, nullptr, &length, nullptr), kAudioResultOk);
        ASSERT_EQ(length, kFrames * 4);
        auto* samples = static_cast<int16_t*>(first);
        for (uint32_t f = 0; f < kFrames; ++f) {
            samples[f * 2] = int16_t(f);
            // The index is made signed before it is negated, since negating the unsigned value
            // would wrap. Frame 5 holds (5, -6), so the two channels of a frame never match and
            // swapped channels would show.
            samples[f * 2 + 1] = int16_t(-int32_t(f) - 1);
        }
        ASSERT_EQ(sound->unlock(first, nullptr, length, 0), kAudioResultOk);
    }
    // GoogleTest runs this even after a failed assertion in SetUp, when creation may have left the
    // pointer null.
    void TearDown() override {
        if (sound) {
            EXPECT_EQ(SampleSound::release(sound), kAudioResultOk);
        }
    }
    // The frame stored at frame index (past the data: in the guard after it).
    int32_t leftAt(uint32_t frame) const { return static_cast<const int16_t*>(sound->data)[frame * 2]; }
    int32_t rightAt(uint32_t frame) const { return static_cast<const int16_t*>(sound->data)[frame * 2 + 1]; }
    // The range must stay within kFrames, because the guard after the data holds padding and not
    // frames of this pattern.
    void expectOwnFrames(uint32_t first, uint32_t count) const {
        for (uint32_t f = first; f < first + count; ++f) {
            EXPECT_EQ(leftAt(f), int32_t(f)) << f;
            EXPECT_EQ(rightAt(f), -int32_t(f) - 1) << f;
        }
    }

    SampleSound* sound = nullptr;
};

TEST_F(SampleFixture, ANormalLoopCopiesItsFirstFramesAfterItsEndAndLoopOffPutsThemBack) {
    ASSERT_EQ(sound->setLoopPoints(100, 199), kAudioResultOk);
    ASSERT_EQ(sound->setMode(kSoundModeLoopNormal), kAudioResultOk);
    // The loop end is inclusive, so padding starts at frame 200. Frames 200 to 203 repeat 100 to
    // 103, the frames that follow when play jumps back to the start.
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(leftAt(200 + k), int32_t(100 + k));
        EXPECT_EQ(rightAt(200 + k), -int32_t(100 + k) - 1);
    }
    ASSERT_EQ(sound->setMode(kSoundModeLoopOff), kAudioResultOk);
    // An offset of -1 means that no padding is in place.
    EXPECT_EQ(sound->padOffset, -1);
    // Frames 195 to 204 span the five frames before the padding, the four it covered and one after
    // it, so a write too far on either side is caught as well.
    expectOwnFrames(195, 10);
}

TEST_F(SampleFixture, ABidirectionalLoopMirrorsTheFramesBeforeItsEnd) {
    ASSERT_EQ(sound->setLoopPoints(100, 199), kAudioResultOk);
    ASSERT_EQ(sound->setMode(kSoundModeLoopBidirectional), kAudioResultOk);
    // The end frame itself is repeated first: frames 200 to 203 hold 199, 198, 197 and 196, as a
    // play turning round at the end would read them.
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(leftAt(200 + k), int32_t(199 - k));
        EXPECT_EQ(rightAt(200 + k), -int32_t(199 - k) - 1);
    }
    // Padded again in place (a second unlock, a mode set twice), the saved bytes stay the sample's own.
    ASSERT_EQ(sound->setMode(kSoundModeLoopBidirectional), kAudioResultOk);
    ASSERT_EQ(sound->unlock(nullptr, nullptr, 0, 0), kAudioResultOk);
    ASSERT_EQ(sound->setMode(kSoundModeLoopOff), kAudioResultOk);
    // Had the repeated padding saved its own output, frame 200 would come back as 199 instead of
    // 200.
    expectOwnFrames(195, 10);
}

TEST_F(SampleFixture, MovingTheLoopPutsTheOldPlaceBackBeforePaddingTheNewOne) {
    ASSERT_EQ(sound->setLoopPoints(100, 199), kAudioResultOk);
    ASSERT_EQ(sound->setMode(kSoundModeLoopNormal), kAudioResultOk);
    // The loop stays on during the move, so this one call has to restore frames 200 to 203 and
    // then pad 50 to 53.
    ASSERT_EQ(sound->setLoopPoints(10, 49), kAudioResultOk);
    expectOwnFrames(195, 10);
    EXPECT_EQ(leftAt(50), 10);
    // A loop ending at the data's end pads into the guard after it and leaves every frame its own.
    ASSERT_EQ(sound->setLoopPoints(0, kFrames - 1), kAudioResultOk);
    // This also proves that frames 50 to 53, padded for the previous loop, were put back.
    expectOwnFrames(0, kFrames);
    EXPECT_EQ(leftAt(kFrames), 0);
    EXPECT_EQ(leftAt(kFrames + 3), 3);
}

TEST_F(SampleFixture, ALockReachingIntoThePaddingSeesAndKeepsTheSamplesOwnBytes) {
    ASSERT_EQ(sound->setLoopPoints(100, 199), kAudioResultOk);
    ASSERT_EQ(sound->setMode(kSoundModeLoopNormal), kAudioResultOk);
    struct LockCase {
        uint32_t frame; // where the locked range of eight frames begins
    };
    // The padding covers frames 200 to 203. A lock from 201 begins inside it, and one from 196
    // runs across its start and ends exactly with it. Each pass leaves the loop on again for the
    // next one.
    for (LockCase c : {LockCase{201}, LockCase{196}}) {
        void* first = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(sound->lock(c.frame * 4, 32, &first, nullptr, &length, nullptr), kAudioResultOk);
        auto* samples = static_cast<int16_t*>(first);
        for (uint32_t k = 0; k < 8; ++k)
            EXPECT_EQ(samples[k * 2], int16_t(c.frame + k)) << c.frame;
        // What the host writes there is kept, and padded over again at unlock.
        samples[(202 - c.frame) * 2] = 1234;
        ASSERT_EQ(sound->unlock(first, nullptr, length, 0), kAudioResultOk);
        // Unlocking put the loop's first frame back over frame 200.
        EXPECT_EQ(leftAt(200), 100);
        ASSERT_EQ(sound->setMode(kSoundModeLoopOff), kAudioResultOk);
        // With the loop on, frame 202 held the copy of frame 102. The host's 1234 surfaces only
        // now, which shows that unlock saved the new value and not the one from before the lock.
        EXPECT_EQ(leftAt(202), 1234) << c.frame;
        // The loop is off here, so this write reaches the sample's own frame and not a padded
        // copy. It restores the pattern for the next case.
        samples[(202 - c.frame) * 2] = 202;
        ASSERT_EQ(sound->setMode(kSoundModeLoopNormal), kAudioResultOk);
    }
}

TEST_F(SampleFixture, ALockPastTheEndWrapsAndOneOutOfRangeClearsEveryOut) {
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    // The lock starts at byte 1192 of 1200. Eight bytes fit before the end and the other 12 of the
    // 20 continue from the start of the data.
    ASSERT_EQ(sound->lock(kFrames * 4 - 8, 20, &first, &second, &firstLength, &secondLength), kAudioResultOk);
    EXPECT_EQ(first, static_cast<uint8_t*>(sound->data) + kFrames * 4 - 8);
    EXPECT_EQ(firstLength, 8u);
    EXPECT_EQ(second, sound->data);
    EXPECT_EQ(secondLength, 12u);
    struct Bad {
        uint32_t offset, length;
    };
    // Offset 1200 is the first byte past the data, and a length of 1201 is one byte more than the
    // whole sample.
    for (Bad bad : {Bad{kFrames * 4, 4}, Bad{0, kFrames * 4 + 1}}) {
        // The outs still hold the results of the successful lock, so the nulls and zeros checked
        // below must have been written by the refused call.
        EXPECT_EQ(sound->lock(bad.offset, bad.length, &first, &second, &firstLength, &secondLength),
                  kAudioResultInvalidParameter);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(firstLength, 0u);
        EXPECT_EQ(secondLength, 0u);
    }
    // Other locks here succeed without the second pointer and length, so it is the missing first
    // pair that is refused.
    EXPECT_EQ(sound->lock(0, 4, nullptr, nullptr, nullptr, nullptr), kAudioResultInvalidParameter);
}

TEST_F(SampleFixture, ReleaseIsRefusedWhileTheSoundIsOpenedOrStreamed) {
    sound->stateFlags |= kSoundStateSplitBusyA;
    EXPECT_EQ(SampleSound::release(sound), kAudioResultSoundBusyA);
    // Plain assignment drops the first busy flag, leaving the second to be reported alone. A
    // refused release leaves the sound usable, which the rest of the test relies on.
    sound->stateFlags = kSoundStateSplitBusyB;
    EXPECT_EQ(SampleSound::release(sound), kAudioResultSoundBusyB);
    sound->stateFlags = 0;
    EXPECT_EQ(SampleSound::release(nullptr), kAudioResultInvalidHandle);
}

TEST_F(SampleFixture, TheReportCountsTheRecordTheDataWithBothGuardsOncePerPass) {
    AudioMemoryUsage report;
    ASSERT_EQ(sound->reportMemoryOnce(&report), kAudioResultOk);
    // The second call falls in the same pass and must add nothing, or the sum below would double.
    ASSERT_EQ(sound->reportMemoryOnce(&report), kAudioResultOk);
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategorySound, 0),
              uint32_t(sizeof(SampleSound)) + kFrames * 4 + 16 + 2 * 16 + 16); // and the save area
    // A null report ends the pass by clearing the flag that marks the sound as already counted.
    ASSERT_EQ(sound->reportMemoryOnce(nullptr), kAudioResultOk);
    EXPECT_FALSE(sound->forwardedFlag);
}

TEST(SampleSoundTest, PaddingSizesFollowTheFormatAndCreationChecksItsArguments) {
    struct PaddingCase {
        int32_t format;
        uint32_t bytes; // for three channels
    };
    // Formats 1 to 5 take four frames: format 3 has 3 bytes a sample, so 4 * 3 channels * 3 bytes
    // is 36. Formats 6 to 9 take a fixed size per channel, 8, 36, 16 and 16 bytes. The last four
    // give 4 bytes, which is not a multiple of the three channels.
    for (PaddingCase c : {PaddingCase{0, 0},
                          {1, 12},
                          {2, 24},
                          {3, 36},
                          {4, 48},
                          {5, 48},
                          {6, 24},
                          {7, 108},
                          {8, 48},
                          {9, 48},
                          {10, 4},
                          {11, 4},
                          {12, 4},
                          {15, 4}}) {
        // Starting from 99 shows that format 0 really writes its 0.
        uint32_t bytes = 99;
        EXPECT_TRUE(SampleSound::paddingBytes(c.format, 3, &bytes)) << c.format;
        EXPECT_EQ(bytes, c.bytes) << c.format;
    }
    uint32_t bytes = 0;
    EXPECT_FALSE(SampleSound::paddingBytes(13, 1, &bytes));
    EXPECT_FALSE(SampleSound::paddingBytes(16, 1, &bytes));

    SampleSound* sound = nullptr;
    EXPECT_EQ(SampleSound::create(nullptr, kSampleFormatImaAdpcm, 1, 48000.0f, 64, 0, &sound),
              kAudioResultUnsupportedFormat);
    EXPECT_EQ(SampleSound::create(nullptr, kSampleFormatPcm16, 0, 48000.0f, 64, 0, &sound),
              kAudioResultInvalidParameter);
    EXPECT_EQ(SampleSound::create(nullptr, kSampleFormatPcm16, 17, 48000.0f, 64, 0, &sound),
              kAudioResultInvalidParameter);
    EXPECT_EQ(SampleSound::create(nullptr, kSampleFormatPcm16, 1, 48000.0f, 64, 0, nullptr),
              kAudioResultInvalidParameter);
    // None of the refused calls left a pointer behind.
    EXPECT_EQ(sound, nullptr);
    // A format without a padding rule cannot be put back.
    ASSERT_EQ(SampleSound::create(nullptr, kSampleFormatPcm8, 1, 48000.0f, 64, kSoundModeLoopNormal, &sound),
              kAudioResultOk);
    // The field is overwritten by hand because creation is not the route being tested. It is set
    // back before the release, so that the sound is torn down under its real format.
    sound->format = 13;
    EXPECT_EQ(sound->restorePadding(), kAudioResultUnsupportedFormat);
    sound->format = kSampleFormatPcm8;
    EXPECT_EQ(SampleSound::release(sound), kAudioResultOk);
}

} // namespace
} // namespace vireo
