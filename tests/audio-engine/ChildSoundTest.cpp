// A sound's child sounds and playlist through the sound entry points: the slot and playlist rules and
// their result codes on parents and children, a released child leaving its slot and playlist, plays that
// keep their place when an entry changes under them, a playlist mixed into the WAV writer, whose file
// holds the entries' sounds in the list's order and silence after the last, and slots changed and a child
// released from the host thread while a mixer thread plays the playlist.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineThread.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

constexpr uint32_t kChildFrames = 4800;

AudioSoundCreateInfo hostInfo(int32_t childCount, int32_t channels, uint32_t frames) {
    AudioSoundCreateInfo info;
    info.length = frames * 2u * uint32_t(channels);
    info.channels = channels;
    info.defaultFrequency = test::kTestRate;
    info.format = kSampleFormatPcm16;
    info.subsoundCount = childCount;
    return info;
}

// A host-defined sound: with a child count, a parent of that many slots each holding a zeroed sample.
AudioEngineSound* makeHostSound(AudioEngineSystem* system, int32_t childCount, int32_t channels = 1,
                                uint32_t frames = kChildFrames) {
    AudioSoundCreateInfo info = hostInfo(childCount, channels, frames);
    AudioEngineSound* sound = nullptr;
    EXPECT_EQ(AudioEngineSystem::createSound(system, nullptr, kSoundModeHostDefined, &info, &sound),
              kAudioResultOk);
    return sound;
}

// Writes a constant level into every sample of a 16-bit sound through the host's lock.
void fillLevel(AudioEngineSound* sound, double level) {
    uint32_t bytes = 0;
    ASSERT_EQ(AudioEngineSound::getLength(sound, &bytes, kPositionUnitBytes), kAudioResultOk);
    void* data = nullptr;
    uint32_t got = 0;
    ASSERT_EQ(AudioEngineSound::lockData(sound, 0, bytes, &data, nullptr, &got, nullptr), kAudioResultOk);
    auto* samples = static_cast<int16_t*>(data);
    for (uint32_t i = 0; i < got / 2; ++i)
        samples[i] = int16_t(std::lrint(level * 32767.0));
    ASSERT_EQ(AudioEngineSound::unlockData(sound, data, nullptr, got, 0), kAudioResultOk);
}

AudioEngineSound* childOf(AudioEngineSound* parent, int32_t index) {
    AudioEngineSound* child = nullptr;
    EXPECT_EQ(AudioEngineSound::getChildSound(parent, index, &child), kAudioResultOk);
    return child;
}

uint32_t lengthOf(AudioEngineSound* sound, uint32_t unit = kPositionUnitSamples) {
    uint32_t length = 0;
    EXPECT_EQ(AudioEngineSound::getLength(sound, &length, unit), kAudioResultOk);
    return length;
}

class ChildSoundTest : public testing::Test {
protected:
    AudioTestSystem engine{kOutputTypeSilentUpdate, 8};
    AudioEngineSound* parent = nullptr;
    AudioEngineSound* plain = nullptr;

    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        parent = makeHostSound(engine.system, 3);
        plain = makeHostSound(engine.system, 0);
        ASSERT_NE(parent, nullptr);
        ASSERT_NE(plain, nullptr);
    }
    void TearDown() override {
        AudioEngineSound::release(parent);
        AudioEngineSound::release(plain);
    }
};

TEST_F(ChildSoundTest, SlotAndPlaylistOperationsGiveTheirResultCodes) {
    AudioEngineSound* stereo = makeHostSound(engine.system, 0, 2);
    AudioEngineSound* outer = makeHostSound(engine.system, 1);
    // A child taken out of its slot is the host's to release.
    AudioEngineSound* taken = childOf(outer, 0);
    ASSERT_EQ(AudioEngineSound::setChildSound(outer, 0, nullptr), kAudioResultOk);
    EXPECT_EQ(AudioEngineSound::release(taken), kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::setChildSound(outer, 0, parent), kAudioResultOk);
    AudioEngineSound* first = childOf(parent, 0);
    const int32_t outOfRange[] = {0, 3};
    const int32_t valid[] = {2, 1};
    AudioEngineSound* out = nullptr;
    AudioEngineChannelHandle handle = 0;
    int32_t count = 0;
    struct Case {
        const char* what;
        std::function<AudioEngineResult()> operation;
        AudioEngineResult expected;
    };
    const Case cases[] = {
        {"child slot past the end", [&] { return AudioEngineSound::getChildSound(parent, 3, &out); },
         kAudioResultInvalidParameter},
        {"negative child slot", [&] { return AudioEngineSound::getChildSound(parent, -1, &out); },
         kAudioResultInvalidParameter},
        {"null out", [&] { return AudioEngineSound::getChildSound(parent, 0, nullptr); },
         kAudioResultInvalidParameter},
        {"set a slot past the end", [&] { return AudioEngineSound::setChildSound(parent, 3, plain); },
         kAudioResultInvalidParameter},
        {"a sound as its own child", [&] { return AudioEngineSound::setChildSound(parent, 0, parent); },
         kAudioResultInvalidParameter},
        {"a sound's parent as its child", [&] { return AudioEngineSound::setChildSound(parent, 0, outer); },
         kAudioResultInvalidParameter},
        {"a child in a second slot", [&] { return AudioEngineSound::setChildSound(parent, 1, first); },
         kAudioResultAlreadyChild},
        {"a slot on a sound without slots", [&] { return AudioEngineSound::setChildSound(plain, 0, stereo); },
         kAudioResultInvalidParameter},
        {"a playlist without child sounds", [&] { return AudioEngineSound::setPlaylist(plain, valid, 2); },
         kAudioResultNoChildSounds},
        {"a null playlist with a count", [&] { return AudioEngineSound::setPlaylist(parent, nullptr, 2); },
         kAudioResultInvalidParameter},
        {"a playlist index equal to the slot count",
         [&] { return AudioEngineSound::setPlaylist(parent, outOfRange, 2); }, kAudioResultInvalidParameter},
        {"a negative playlist count", [&] { return AudioEngineSound::setPlaylist(parent, valid, -1); },
         kAudioResultInvalidParameter},
        {"playing a parent without a playlist",
         [&] { return AudioEngineSystem::launchSound(engine.system, -1, parent, false, &handle); },
         kAudioResultNoChildSounds},
        {"counting on a null sound", [&] { return AudioEngineSound::countChildSounds(nullptr, &count); },
         kAudioResultInvalidHandle},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.operation(), c.expected) << c.what;
    // A refused look-up clears the out.
    out = parent;
    EXPECT_EQ(AudioEngineSound::getChildSound(parent, 3, &out), kAudioResultInvalidParameter);
    EXPECT_EQ(out, nullptr);
    // None of the refusals changed a slot or made a playlist.
    EXPECT_EQ(childOf(parent, 0), first);
    EXPECT_EQ(first->parent, parent);
    EXPECT_EQ(lengthOf(parent, kLengthUnitPlaylistEntries), 0u);

    // With a playlist, a child of another channel count does not fit (25); a fitting one does.
    const int32_t list[] = {0, 1};
    ASSERT_EQ(AudioEngineSound::setPlaylist(parent, list, 2), kAudioResultOk);
    AudioEngineSound* second = childOf(parent, 1);
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, nullptr), kAudioResultOk);
    EXPECT_EQ(second->parent, nullptr);
    EXPECT_EQ(AudioEngineSound::setChildSound(parent, 1, stereo), kAudioResultUnsupportedFormat);
    // A refused list leaves the old one; the parent's bytes are its entries' 16-bit samples.
    EXPECT_EQ(AudioEngineSound::setPlaylist(parent, outOfRange, 2), kAudioResultInvalidParameter);
    EXPECT_EQ(lengthOf(parent, kLengthUnitPlaylistEntries), 2u);
    EXPECT_EQ(lengthOf(parent, kPositionUnitBytes), kChildFrames * 2);
    EXPECT_EQ(AudioEngineSound::setChildSound(parent, 1, plain), kAudioResultOk);
    EXPECT_EQ(lengthOf(parent), 2 * kChildFrames);
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, nullptr), kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::countChildSounds(parent, &count), kAudioResultOk);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(AudioEngineSound::countChildSounds(first, &count), kAudioResultOk);
    EXPECT_EQ(count, 0);
    // Without a playlist any sound takes a slot; a playlist of a stereo child and mono ones is refused and
    // leaves the old (empty) one.
    ASSERT_EQ(AudioEngineSound::setPlaylist(parent, nullptr, 0), kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, stereo), kAudioResultOk);
    const int32_t mixed[] = {1, 2};
    EXPECT_EQ(AudioEngineSound::setPlaylist(parent, mixed, 2), kAudioResultUnsupportedFormat);
    EXPECT_EQ(lengthOf(parent, kLengthUnitPlaylistEntries), 0u);
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, nullptr), kAudioResultOk);

    ASSERT_EQ(AudioEngineSound::setChildSound(outer, 0, nullptr), kAudioResultOk);
    AudioEngineSound::release(outer);
    AudioEngineSound::release(stereo);
    AudioEngineSound::release(second);
}

TEST_F(ChildSoundTest, APlaylistSumsItsEntriesAndAReleasedChildLeavesItsSlotAndEntries) {
    AudioEngineSound* longer = makeHostSound(engine.system, 0, 1, 2 * kChildFrames);
    AudioEngineSound* old = childOf(parent, 2);
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 2, nullptr), kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 2, longer), kAudioResultOk);
    const int32_t list[] = {0, 2, 0, 1};
    ASSERT_EQ(AudioEngineSound::setPlaylist(parent, list, 4), kAudioResultOk);
    EXPECT_EQ(lengthOf(parent, kLengthUnitPlaylistEntries), 4u);
    EXPECT_EQ(lengthOf(parent), 5 * kChildFrames);
    // Releasing the child that stands in two entries empties its slot; both entries count nothing.
    AudioEngineSound* first = childOf(parent, 0);
    ASSERT_EQ(AudioEngineSound::release(first), kAudioResultOk);
    EXPECT_EQ(childOf(parent, 0), nullptr);
    EXPECT_EQ(lengthOf(parent), 3 * kChildFrames);
    // The emptied slot takes a new sound.
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 0, plain), kAudioResultOk);
    EXPECT_EQ(lengthOf(parent), 5 * kChildFrames);
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 0, nullptr), kAudioResultOk);
    // Releasing the parent releases the children in its slots; the host's others stay usable.
    ASSERT_EQ(AudioEngineSound::release(parent), kAudioResultOk);
    parent = nullptr;
    EXPECT_EQ(lengthOf(old), kChildFrames);
    EXPECT_EQ(lengthOf(plain), kChildFrames);
    AudioEngineSound::release(old);
}

TEST_F(ChildSoundTest, APlayKeepsItsPlaceWhenAnEntryBeforeItChanges) {
    const int32_t list[] = {0, 1, 2};
    ASSERT_EQ(AudioEngineSound::setPlaylist(parent, list, 3), kAudioResultOk);
    AudioEngineChannelHandle channel = engine.play(parent);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    // 6 blocks of 1024 frames: the play stands in the second entry.
    engine.updates(6);
    uint32_t before = 0;
    ASSERT_EQ(AudioEngineChannel::tell(channel, &before, kPositionUnitSamples), kAudioResultOk);
    ASSERT_GT(before, kChildFrames);
    ASSERT_LT(before, 2 * kChildFrames);
    // The first entry doubles: the play moves on by the difference, still in the same entry.
    AudioEngineSound* longer = makeHostSound(engine.system, 0, 1, 2 * kChildFrames);
    AudioEngineSound* old = childOf(parent, 0);
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 0, nullptr), kAudioResultOk);
    uint32_t after = 0;
    ASSERT_EQ(AudioEngineChannel::tell(channel, &after, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(after, before - kChildFrames);
    ASSERT_EQ(AudioEngineSound::setChildSound(parent, 0, longer), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::tell(channel, &after, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(after, before + kChildFrames);
    uint8_t playing = 0;
    ASSERT_EQ(AudioEngineChannel::isPlaying(channel, &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
    // A new playlist stops the play.
    ASSERT_EQ(AudioEngineSound::setPlaylist(parent, list, 2), kAudioResultOk);
    EXPECT_EQ(AudioEngineChannel::isPlaying(channel, &playing), kAudioResultInvalidHandle);
    AudioEngineSound::release(old);
}

// The left channel of a 16-bit stereo WAV file the writer made, as levels in -1..1.
std::vector<double> wavLeftLevels(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<double> left;
    for (size_t at = 68; at + 4 <= bytes.size(); at += 4)
        left.push_back(int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8)) / 32768.0);
    return left;
}

TEST(ChildSoundPlaybackTest, APlaylistPlaysItsEntriesInOrderIntoTheWavWriter) {
    std::string path = testing::TempDir() + "vireo_playlist_" + std::to_string(getpid()) + ".wav";
    const double levels[] = {0.1, 0.2, 0.3};
    const int32_t list[] = {2, 0, 1, 0};
    {
        AudioTestSystem engine(kOutputTypeWavWriter, 8, path.c_str());
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        AudioEngineSound* parent = makeHostSound(engine.system, 3);
        ASSERT_NE(parent, nullptr);
        for (int32_t i = 0; i < 3; ++i)
            fillLevel(childOf(parent, i), levels[i]);
        ASSERT_EQ(AudioEngineSound::setPlaylist(parent, list, 4), kAudioResultOk);
        AudioEngineChannelHandle channel = engine.play(parent, true);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setPan(channel, -1.0f), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setPaused(channel, false), kAudioResultOk);
        engine.updates(30);
        // The play ended after its last entry.
        uint8_t playing = 1;
        AudioEngineResult asked = AudioEngineChannel::isPlaying(channel, &playing);
        EXPECT_TRUE(asked == kAudioResultInvalidHandle || (asked == kAudioResultOk && playing == 0));
        AudioEngineSound::release(parent);
    }
    std::vector<double> left = wavLeftLevels(path);
    std::remove(path.c_str());
    size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) < 0.01)
        ++start;
    ASSERT_LT(start + 4 * kChildFrames, left.size())
        << "the play starts at frame " << start << " of " << left.size();
    // Each entry's level over its frames, away from the ramp in and the joins (the interpolation blends
    // one frame across each join).
    for (size_t entry = 0; entry < 4; ++entry) {
        const double expected = levels[list[entry]];
        for (size_t f = entry * kChildFrames + 128; f + 4 < (entry + 1) * kChildFrames; ++f)
            ASSERT_NEAR(left[start + f], expected, 0.002) << "entry " << entry << " frame " << f;
    }
    for (size_t f = start + 4 * kChildFrames + 4; f < left.size(); ++f)
        ASSERT_NEAR(left[f], 0.0, 0.0005) << "frame " << f << " after the playlist";
}

// Mixes blocks on its own thread and counts those with a left sample beyond the children's level.
struct PlaylistMixer : test::BackgroundMixer<PlaylistMixer> {
    std::atomic<int32_t> loud{0};

    void inspect(const std::vector<float>& block) {
        for (size_t i = 0; i < block.size(); i += 2)
            if (std::fabs(block[i]) > 0.2501f) {
                loud.fetch_add(1);
                break;
            }
    }
};

TEST(ChildSoundThreadTest, SlotChangesAndAReleasedChildWhileAMixerThreadPlaysThePlaylist) {
    AudioTestSystem engine(kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioSoundCreateInfo info = hostInfo(2, 1, kChildFrames);
    AudioEngineSound* parent = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, nullptr,
                                             kSoundModeHostDefined | kSoundModeLoopNormal, &info, &parent),
              kAudioResultOk);
    AudioEngineSound* spare = makeHostSound(engine.system, 0);
    for (AudioEngineSound* sound : {childOf(parent, 0), childOf(parent, 1), spare})
        fillLevel(sound, 0.25);
    AudioEngineSound* second = childOf(parent, 1);
    const int32_t list[] = {0, 1, 0};
    ASSERT_EQ(AudioEngineSound::setPlaylist(parent, list, 3), kAudioResultOk);
    AudioEngineChannelHandle channel = engine.play(parent, true);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::setPan(channel, -1.0f), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::setPaused(channel, false), kAudioResultOk);

    PlaylistMixer mixer;
    mixer.system = engine.system;
    AudioEngineThread thread;
    ASSERT_EQ(thread.start("mixer", PlaylistMixer::run, &mixer, 0, 0, 0, false, 0, engine.system),
              kAudioResultOk);
    for (int32_t round = 0; round < 200; ++round) {
        ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, nullptr), kAudioResultOk);
        ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, spare), kAudioResultOk);
        ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, nullptr), kAudioResultOk);
        ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, second), kAudioResultOk);
    }
    // The child in two entries goes while the play reads it.
    ASSERT_EQ(AudioEngineSound::release(childOf(parent, 0)), kAudioResultOk);
    int32_t seen = mixer.blocks.load();
    while (mixer.blocks.load() < seen + 4)
        AudioPlatform::sleep(1);
    mixer.stop.store(true);
    ASSERT_EQ(thread.stop(), kAudioResultOk);
    EXPECT_EQ(mixer.failures.load(), 0);
    EXPECT_EQ(mixer.loud.load(), 0);
    uint32_t length = 0;
    ASSERT_EQ(AudioEngineSound::getLength(parent, &length, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(length, kChildFrames);
    AudioEngineSound::release(parent);
    AudioEngineSound::release(spare);
}

} // namespace
} // namespace vireo
