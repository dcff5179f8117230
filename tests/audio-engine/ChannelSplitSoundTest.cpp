// Channel-split sounds: lock presents the children's data interleaved by the format's unit (samples,
// 32-bit IMA words for two channels, whole blocks for more), cut to the data and to the shared buffer;
// unlock writes each channel back to its child; settings on the parent reach every child; a busy sound
// refuses release.

#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/ChannelSplitSound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo::test {
namespace {

// Fills child i's bytes with (i + 1) * 16 + the byte's index modulo 16, so every byte tells its owner.
void markChildren(ChannelSplitSound* sound) {
    // The high four bits name the child and the low four bits the position, so child 2 holds 3 *
    // 16 + 200 % 16 = 56 at its byte 200.
    for (int32_t i = 0; i < sound->childCount; ++i) {
        auto* data = static_cast<uint8_t*>(sound->children[i]->data);
        for (uint32_t b = 0; b < sound->children[i]->dataBytes; ++b)
            data[b] = uint8_t((i + 1) * 16 + b % 16);
    }
}

// One row of the interleave test. The frames are per channel, and the unit is the number of bytes
// one child supplies before the next child's turn.
struct SplitCase {
    const char* label;
    int32_t format;
    int32_t channels;
    uint32_t frames;
    uint32_t unit;
};

class SplitInterleave : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitInterleave, LockInterleavesTheChildrenByTheFormatsUnitAndUnlockWritesThemBack) {
    const SplitCase& c = GetParam();
    AudioTestSystem test;
    ChannelSplitSound* sound = nullptr;
    ASSERT_EQ(ChannelSplitSound::create(test.system, c.format, c.channels, 22050.0f, c.frames, 0, &sound),
              kAudioResultOk);
    markChildren(sound);
    void* p1 = nullptr;
    // The second pointer and length start as junk, so the null and zero expected below can only
    // come from lock writing them.
    void* p2 = reinterpret_cast<void*>(1);
    uint32_t l1 = 0;
    uint32_t l2 = 7;
    // The largest possible length leaves all the cutting to lock.
    ASSERT_EQ(sound->lock(0, 0xFFFFFFFF, &p1, &p2, &l1, &l2), kAudioResultOk);
    uint64_t total = 0;
    audioFramesToBytes(c.format, c.frames, c.channels, &total);
    EXPECT_EQ(l1, std::min<uint64_t>(total, kChannelSplitInterleaveBytes));
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(l2, 0u);
    auto* bytes = static_cast<uint8_t*>(p1);
    const uint32_t perChild = l1 / uint32_t(c.channels);
    // The division drops a partial unit at the end, so just whole units are compared.
    for (uint32_t k = 0; k < perChild / c.unit; ++k)
        for (int32_t i = 0; i < c.channels; ++i)
            for (uint32_t b = 0; b < c.unit; ++b) {
                uint32_t own = k * c.unit + b;
                // With six 16-bit channels, unit 1 of child 2 starts at buffer byte (1 * 6 + 2) *
                // 2 = 16 and comes from that child's byte 2, so 3 * 16 + 2 = 50 is expected.
                ASSERT_EQ(bytes[(k * uint32_t(c.channels) + uint32_t(i)) * c.unit + b],
                          uint8_t((i + 1) * 16 + own % 16))
                    << c.label << " unit " << k << " child " << i;
            }
    // Writing the buffer and unlocking puts each channel back into its child.
    for (uint32_t b = 0; b < l1; ++b)
        bytes[b] = uint8_t(b / c.unit % uint32_t(c.channels));
    // Each buffer byte now holds the index of the channel owning its unit: byte 16 with unit 2 and
    // six channels gives 8 % 6 = 2. The marks start at 16, above every index used here, so a child
    // that unlock missed would still show its old bytes.
    ASSERT_EQ(sound->unlock(p1, nullptr, l1, 0), kAudioResultOk);
    for (int32_t i = 0; i < c.channels; ++i) {
        const auto* data = static_cast<const uint8_t*>(sound->children[i]->data);
        // Only the locked share is checked, since a lock cut to the buffer leaves the rest of a
        // child's data untouched.
        for (uint32_t b = 0; b < perChild; ++b)
            ASSERT_EQ(data[b], uint8_t(i)) << c.label << " child " << i;
    }
    EXPECT_EQ(ChannelSplitSound::release(sound), kAudioResultOk);
}

// The two IMA rows differ only in channel count, yet their units are 4 and 36 bytes. The unit
// follows from format and channels together, so each row states it.
const SplitCase kSplitCases[] = {
    {"pcm16_six_channels", kSampleFormatPcm16, 6, 4000, 2},
    {"pcm8_three_channels", kSampleFormatPcm8, 3, 100, 1},
    {"pcm24_two_channels", kSampleFormatPcm24, 2, 90, 3},
    {"float_four_channels", kSampleFormatFloat, 4, 256, 4},
    {"ima_two_channels", kSampleFormatImaAdpcm, 2, 640, 4},
    {"ima_three_channels", kSampleFormatImaAdpcm, 3, 640, 36},
    {"vag_two_channels", kSampleFormatAdpcm28, 2, 280, 16},
};
// The label becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, SplitInterleave, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ChannelSplitSound, ALargeLockIsCutToTheBufferAndEachChildIsLockedForItsShare) {
    AudioTestSystem test;
    ChannelSplitSound* sound = nullptr;
    // 10000 frames of six 16-bit channels make 120000 bytes, the end that the later offsets are
    // measured against.
    ASSERT_EQ(ChannelSplitSound::create(test.system, kSampleFormatPcm16, 6, 48000.0f, 10000, 0, &sound),
              kAudioResultOk);
    markChildren(sound);
    void* p1 = nullptr;
    uint32_t l1 = 0;
    ASSERT_EQ(sound->lock(1200, 40000, &p1, nullptr, &l1, nullptr), kAudioResultOk);
    EXPECT_EQ(l1, kChannelSplitInterleaveBytes);
    // Child 2 was read from byte 1200 / 6 = 200 on.
    auto* bytes = static_cast<uint8_t*>(p1);
    // Buffer byte 4 is the first byte of child 2's first sample, after two bytes each from
    // children 0 and 1. The value is 48 + 8 = 56.
    EXPECT_EQ(bytes[2 * 2], uint8_t(3 * 16 + 200 % 16));
    ASSERT_EQ(sound->unlock(p1, nullptr, l1, 0), kAudioResultOk);
    // Past the data: refused; near its end: cut to it.
    EXPECT_EQ(sound->lock(120000, 10, &p1, nullptr, &l1, nullptr), kAudioResultInvalidParameter);
    // Twelve bytes before the end leave exactly one frame, 6 channels * 2 bytes.
    ASSERT_EQ(sound->lock(120000 - 12, 4000, &p1, nullptr, &l1, nullptr), kAudioResultOk);
    EXPECT_EQ(l1, 12u);
    sound->unlock(p1, nullptr, l1, 0);
    // The range is valid here, so the refusal comes from the missing first pointer.
    EXPECT_EQ(sound->lock(0, 10, nullptr, nullptr, &l1, nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(ChannelSplitSound::release(sound), kAudioResultOk);
}

TEST(ChannelSplitSound, SettingsOnTheParentReachEveryChild) {
    AudioTestSystem test;
    ChannelSplitSound* sound = nullptr;
    ASSERT_EQ(ChannelSplitSound::create(test.system, kSampleFormatPcm16, 3, 48000.0f, 1000, 0, &sound),
              kAudioResultOk);
    ASSERT_EQ(sound->setMode(kSoundModeLoopNormal), kAudioResultOk);
    // The end point is inclusive: 100 to 899 is 800 frames, the loop length checked on each child.
    ASSERT_EQ(sound->setLoopPoints(100, 899), kAudioResultOk);
    ASSERT_EQ(sound->set3dDistances(2.0f, 50.0f), kAudioResultOk);
    ASSERT_EQ(sound->setPlaybackDefaults(32000.0f, 0.5f, -0.25f, 10), kAudioResultOk);
    ASSERT_EQ(sound->setLoopCount(3), kAudioResultOk);
    for (int32_t i = 0; i < 3; ++i) {
        const AudioEngineSound* child = sound->children[i];
        EXPECT_TRUE(child->mode & kSoundModeLoopNormal);
        EXPECT_EQ(child->loopStart, 100u);
        EXPECT_EQ(child->loopLength, 800u);
        EXPECT_EQ(child->maxDistance, 50.0f);
        EXPECT_EQ(child->defaultFrequency, 32000.0f);
        EXPECT_EQ(child->defaultPan, -0.25f);
        EXPECT_EQ(child->loopCount, 3);
    }
    // A setting the parent refuses reaches no child.
    EXPECT_EQ(sound->setLoopPoints(10, 5000), kAudioResultInvalidParameter);
    EXPECT_EQ(sound->children[0]->loopStart, 100u);
    EXPECT_EQ(ChannelSplitSound::release(sound), kAudioResultOk);
}

TEST(ChannelSplitSound, ABusySoundRefusesReleaseAndCompressedOrUnknownFormatsRefuseLocks) {
    AudioTestSystem test;
    ChannelSplitSound* sound = nullptr;
    ASSERT_EQ(ChannelSplitSound::create(test.system, kSampleFormatPcm16, 2, 48000.0f, 100, 0, &sound),
              kAudioResultOk);
    sound->stateFlags |= kSoundStateSplitBusyA;
    EXPECT_EQ(ChannelSplitSound::release(sound), kAudioResultSoundBusyA);
    // Plain assignment drops the first busy flag, so the second one alone decides the result.
    sound->stateFlags = kSoundStateSplitBusyB;
    EXPECT_EQ(ChannelSplitSound::release(sound), kAudioResultSoundBusyB);
    // Release succeeds at the end only with the busy flags cleared. The refused releases left the
    // sound usable.
    sound->stateFlags = 0;
    // The flag is set after creation, so it is lock that meets it and refuses.
    sound->mode |= kSoundModeKeepCompressed;
    void* p1 = nullptr;
    uint32_t l1 = 0;
    EXPECT_EQ(sound->lock(0, 10, &p1, nullptr, &l1, nullptr), kAudioResultUnsupportedFormat);
    EXPECT_EQ(ChannelSplitSound::release(sound), kAudioResultOk);
    EXPECT_EQ(ChannelSplitSound::create(test.system, kSampleFormatMpeg, 2, 48000.0f, 100, 0, &sound),
              kAudioResultUnsupportedFormat);
    // The format is one that create accepts elsewhere, so the channel count of 17 causes this
    // refusal, with a different code from the format's.
    EXPECT_EQ(ChannelSplitSound::create(test.system, kSampleFormatPcm16, 17, 48000.0f, 100, 0, &sound),
              kAudioResultInvalidParameter);
}

} // namespace
} // namespace vireo::test
