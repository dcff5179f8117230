// The sources' per-frame 3D hand-off to their engine channels: the cone's axis follows the entity's forward
// direction whatever its rotation, every channel of a source (its one-shots and its main channel) gets the
// same velocity of the entity, and a one-shot whose sound ended is freed while the main channel goes on.
#include "AudioTestWorld.h"

#include "audio-engine/AudioEngineChannel.h"
#include "math/Quaternion.h"

#include <cmath>
#include <vector>

namespace vireo::test {
namespace {

class AudioSourceHandOffTest : public AudioTestWorld {
protected:
    static AudioEngineChannel* record(AudioEngineChannelHandle handle) {
        AudioEngineChannel* channel = nullptr;
        EXPECT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
        return channel;
    }
    static Transform* transformOf(Component* component) {
        return static_cast<Transform*>(component->getEntity()->getTransform());
    }
};

TEST_F(AudioSourceHandOffTest, TheConeAxisIsTheEntitysForwardDirection) {
    struct Case {
        const char* name;
        Vector3 axis;
        float degrees;
    };
    const Case cases[] = {
        {"unturned", {0.0f, 1.0f, 0.0f}, 0.0f},
        {"a quarter turn about up", {0.0f, 1.0f, 0.0f}, 90.0f},
        {"a half turn about up", {0.0f, 1.0f, 0.0f}, 180.0f},
        {"thirty degrees about up", {0.0f, 1.0f, 0.0f}, 30.0f},
        {"a quarter turn about right", {1.0f, 0.0f, 0.0f}, 90.0f},
        {"a turn about forward", {0.0f, 0.0f, 1.0f}, 60.0f},
    };
    startAudio();
    addListener();
    AudioClipAsset* clip = makeClip(sineWavImage(440.0, 0.5, 1.0), kSoundTypeWav, true);
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 3.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float angle = c.degrees * 3.14159265f / 180.0f;
        const float s = std::sin(0.5f * angle);
        transformOf(source)->setWorldRotation(
            Quaternion{c.axis.x * s, c.axis.y * s, c.axis.z * s, std::cos(0.5f * angle)});
        frames(1);
        // Forward (0, 0, 1) turned by the angle: about up it leans to +x, about right to -y; about forward
        // it stays.
        Vector3 expected{0.0f, 0.0f, 1.0f};
        if (c.axis.y != 0.0f) {
            expected = Vector3{std::sin(angle), 0.0f, std::cos(angle)};
        } else if (c.axis.x != 0.0f) {
            expected = Vector3{0.0f, -std::sin(angle), std::cos(angle)};
        }
        const AudioEngineChannel* channel = record(source->channel);
        ASSERT_NE(channel, nullptr);
        EXPECT_NEAR(channel->coneOrientation[0], expected.x, 1e-5f);
        EXPECT_NEAR(channel->coneOrientation[1], expected.y, 1e-5f);
        EXPECT_NEAR(channel->coneOrientation[2], expected.z, 1e-5f);
    }
}

TEST_F(AudioSourceHandOffTest, EveryChannelOfASourceGetsTheEntitysVelocity) {
    time->activeClock.inverseDeltaTime = 1.0f / kFrameStep;
    startAudio();
    addListener();
    AudioClipAsset* clip = makeClip(sineWavImage(440.0, 0.5, 1.0), kSoundTypeWav, true);
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 2.0f});
    source->playAdditional(clip, 1.0f);
    ASSERT_EQ(source->additionalPlaybacks.size(), 1u);
    frames(1);
    // Moved 0.5 along x in one frame step of 0.02 s: 25 units a second, on both channels.
    moveTo(source, {0.5f, 0.0f, 2.0f});
    frames(1);
    ASSERT_EQ(source->additionalPlaybacks.size(), 1u);
    const AudioEngineChannel* main = record(source->channel);
    const AudioEngineChannel* oneShot = record(source->additionalPlaybacks[0]->channel);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(oneShot, nullptr);
    for (const AudioEngineChannel* channel : {main, oneShot}) {
        EXPECT_NEAR(channel->velocity3d[0], 25.0f, 1e-3f);
        EXPECT_NEAR(channel->velocity3d[1], 0.0f, 1e-5f);
        EXPECT_NEAR(channel->velocity3d[2], 0.0f, 1e-5f);
        EXPECT_NEAR(channel->position3d[0], 0.5f, 1e-6f);
    }
}

// Sources before and after one with one-shots, which hands off more entries than there are sources: every
// channel takes its own source's place and velocity.
TEST_F(AudioSourceHandOffTest, SourcesAroundOneWithOneShotsKeepTheirOwnValues) {
    time->activeClock.inverseDeltaTime = 1.0f / kFrameStep;
    startAudio();
    addListener();
    AudioClipAsset* clip = makeClip(sineWavImage(440.0, 0.5, 1.0), kSoundTypeWav, true);
    const Vector3 starts[3] = {{-2.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 2.0f}, {2.0f, 0.0f, 2.0f}};
    const Vector3 moves[3] = {{0.1f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.3f}};
    AudioSourceComponent* sources[3] = {};
    for (int i = 0; i < 3; ++i) {
        sources[i] = playingSource(clip, starts[i]);
    }
    sources[1]->playAdditional(clip, 1.0f);
    sources[1]->playAdditional(clip, 1.0f);
    ASSERT_EQ(sources[1]->additionalPlaybacks.size(), 2u);
    frames(1);
    for (int i = 0; i < 3; ++i) {
        moveTo(sources[i], {starts[i].x + moves[i].x, starts[i].y + moves[i].y, starts[i].z + moves[i].z});
    }
    frames(1);
    ASSERT_EQ(sources[1]->additionalPlaybacks.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        std::vector<AudioEngineChannelHandle> channels{sources[i]->channel};
        for (const AdditionalPlayback* shot : sources[i]->additionalPlaybacks) {
            channels.push_back(shot->channel);
        }
        const float place[3] = {starts[i].x + moves[i].x, starts[i].y + moves[i].y, starts[i].z + moves[i].z};
        const float speed[3] = {moves[i].x / kFrameStep, moves[i].y / kFrameStep, moves[i].z / kFrameStep};
        for (const AudioEngineChannelHandle handle : channels) {
            const AudioEngineChannel* channel = record(handle);
            ASSERT_NE(channel, nullptr) << "source " << i;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(channel->position3d[k], place[k], 1e-6f) << "source " << i << " axis " << k;
                EXPECT_NEAR(channel->velocity3d[k], speed[k], 1e-3f) << "source " << i << " axis " << k;
            }
        }
    }
}

TEST_F(AudioSourceHandOffTest, AnEndedOneShotIsFreedAndTheMainChannelGoesOn) {
    startAudio();
    addListener();
    AudioClipAsset* longClip = makeClip(sineWavImage(440.0, 0.5, 3.0), kSoundTypeWav, true);
    AudioClipAsset* shortClip = makeClip(sineWavImage(440.0, 0.5, 0.05), kSoundTypeWav, true);
    AudioSourceComponent* source = playingSource(longClip, {0.0f, 0.0f, 2.0f});
    // One-shots take the source's loop setting: neither channel loops.
    source->setLooping(false);
    source->playAdditional(shortClip, 1.0f);
    ASSERT_EQ(source->additionalPlaybacks.size(), 1u);
    const AudioEngineChannelHandle oneShot = source->additionalPlaybacks[0]->channel;
    frames(20);
    EXPECT_TRUE(source->additionalPlaybacks.empty());
    uint8_t playing = 1;
    AudioEngineChannel::isPlaying(oneShot, &playing);
    EXPECT_EQ(playing, 0);
    EXPECT_NE(source->channel, 0u);
    EXPECT_NE(record(source->channel), nullptr);
}

} // namespace
} // namespace vireo::test
