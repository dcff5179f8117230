// The playing sources' packed frame state against what the source and its entity hold at the time of the
// frame: a transform moved, turned, moved through its parent or moved while the source had no slot (the
// manager paused); the setters and curve changes of the values the frame hands off, and none of them
// without a listener; the rolloff callback's settings, also for a source whose slot moved when another
// source left, a paused manager's source, a one-shot and another play's handle; a source that leaves
// between the frame's collection and its results; a low-pass filter added to a playing source's entity.
#include "AudioTestWorld.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio/AudioSourceFrameTable.h"
#include "math/Quaternion.h"
#include "world/Transform.h"

#include <cmath>
#include <functional>

namespace vireo::test {
namespace {

class AudioSourceFrameStateTest : public AudioTestWorld {
protected:
    void SetUp() override {
        AudioTestWorld::SetUp();
        time->activeClock.inverseDeltaTime = 1.0f / kFrameStep;
        startAudio();
        addListener();
        clip = makeClip(sineWavImage(440.0, 0.5, 1.0), kSoundTypeWav, true);
    }
    static AudioEngineChannel* record(AudioEngineChannelHandle handle) {
        AudioEngineChannel* channel = nullptr;
        EXPECT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
        return channel;
    }
    static Transform* transformOf(Component* component) {
        return static_cast<Transform*>(component->getEntity()->getTransform());
    }
    static void expectVector(const float* actual, const Vector3& expected, float tolerance) {
        EXPECT_NEAR(actual[0], expected.x, tolerance);
        EXPECT_NEAR(actual[1], expected.y, tolerance);
        EXPECT_NEAR(actual[2], expected.z, tolerance);
    }
    // The two-key curve whose value is its time (slopes of 1 make the segment linear).
    static KeyframeCurve identityCurve() {
        KeyframeCurve curve(kMemLabelTemp);
        Keyframe first(0.0f, 0.0f);
        Keyframe last(1.0f, 1.0f);
        first.inSlope = first.outSlope = last.inSlope = last.outSlope = 1.0f;
        curve.addKey(first);
        curve.addKey(last);
        return curve;
    }

    AudioClipAsset* clip = nullptr;
};

TEST_F(AudioSourceFrameStateTest, TheHandOffFollowsTheTransformWhereverItIsChanged) {
    struct Case {
        const char* name;
        std::function<void(AudioSourceComponent*)> change;
        Vector3 position;
        Vector3 coneAxis;
    };
    const float s = std::sin(0.25f * 3.14159265f);
    const float c = std::cos(0.25f * 3.14159265f);
    const Case cases[] = {
        {"moved",
         [](AudioSourceComponent* source) {
             moveTo(source, {1.0f, 2.0f, 3.0f});
         },
         {1.0f, 2.0f, 3.0f},
         {0.0f, 0.0f, 1.0f}},
        {"turned a quarter about up",
         [&](AudioSourceComponent* source) {
             transformOf(source)->setWorldRotation(Quaternion{0.0f, s, 0.0f, c});
         },
         {0.0f, 0.0f, 4.0f},
         {1.0f, 0.0f, 0.0f}},
        {"moved through its parent",
         [](AudioSourceComponent* source) {
             Entity* parent = makeEntity({0.0f, 0.0f, 0.0f});
             auto* parentTransform = static_cast<Transform*>(parent->getTransform());
             ASSERT_TRUE(transformOf(source)->setParent(parentTransform, kSetParentKeepWorldPlace));
             parentTransform->setWorldPosition({-2.0f, 1.0f, 0.0f});
         },
         {-2.0f, 1.0f, 4.0f},
         {0.0f, 0.0f, 1.0f}},
        {"moved while the manager was paused",
         [this](AudioSourceComponent* source) {
             manager->setPaused(true);
             frames(1);
             moveTo(source, {5.0f, 0.0f, -1.0f});
             manager->setPaused(false);
         },
         {5.0f, 0.0f, -1.0f},
         {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 4.0f});
        frames(1);
        entry.change(source);
        frames(1);
        const AudioEngineChannel* channel = record(source->channel);
        ASSERT_NE(channel, nullptr);
        expectVector(channel->position3d, entry.position, 1e-5f);
        expectVector(channel->coneOrientation, entry.coneAxis, 1e-5f);
        // Still for a frame: no velocity left from the change.
        frames(1);
        expectVector(channel->velocity3d, {0.0f, 0.0f, 0.0f}, 1e-4f);
        source->stop(true);
    }
}

TEST_F(AudioSourceFrameStateTest, SettersAndCurveChangesReachTheNextFrame) {
    // The source 6 units from the listener; the far distance of 500 unless a case sets another.
    constexpr float kDistance = 6.0f;
    struct Case {
        const char* name;
        std::function<void(AudioSourceComponent*)> change;
        float positionalShare;
        float spreadDegrees;
    };
    const Case cases[] = {
        {"positional level", [](AudioSourceComponent* source) { source->setPositionalLevel(0.25f); }, 0.25f,
         0.0f},
        {"speaker spread", [](AudioSourceComponent* source) { source->setSpeakerSpread(90.0f); }, 1.0f,
         90.0f},
        {"a level curve over the distance",
         [](AudioSourceComponent* source) { source->setPositionalLevelCurve(identityCurve()); },
         kDistance / kDefaultFarDistance, 0.0f},
        {"a spread curve, then a nearer far distance",
         [](AudioSourceComponent* source) {
             source->setSpeakerSpreadCurve(identityCurve());
             source->setFarDistance(10.0f);
         },
         1.0f, kDistance / 10.0f * 360.0f},
        {"a level curve, then a single key again",
         [](AudioSourceComponent* source) {
             source->setPositionalLevelCurve(identityCurve());
             source->setPositionalLevel(0.75f);
         },
         0.75f, 0.0f},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, kDistance});
        frames(1);
        entry.change(source);
        frames(1);
        const AudioEngineChannel* channel = record(source->channel);
        ASSERT_NE(channel, nullptr);
        EXPECT_NEAR(channel->positionalShare, entry.positionalShare, 1e-5f);
        EXPECT_NEAR(channel->spread, entry.spreadDegrees, 1e-3f);
        source->stop(true);
    }
}

// The curves' values are read for the listener's distance: with no listener the channels take the
// placement alone and keep the level and spread they had.
TEST_F(AudioSourceFrameStateTest, WithoutAListenerOnlyThePlacementReachesTheChannels) {
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 6.0f});
    source->setPositionalLevel(0.5f);
    source->setSpeakerSpread(45.0f);
    frames(1);
    manager->removeListener(manager->getActiveListener());
    ASSERT_EQ(manager->getActiveListener(), nullptr);
    source->setPositionalLevel(0.25f);
    source->setSpeakerSpread(90.0f);
    moveTo(source, {0.0f, 1.0f, 7.0f});
    frames(1);
    const AudioEngineChannel* channel = record(source->channel);
    ASSERT_NE(channel, nullptr);
    expectVector(channel->position3d, {0.0f, 1.0f, 7.0f}, 1e-6f);
    EXPECT_EQ(channel->positionalShare, 0.5f);
    EXPECT_EQ(channel->spread, 45.0f);
}

TEST_F(AudioSourceFrameStateTest, AnUpdateModeSetLaterMovesTheHandOffToTheFixedStep) {
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 2.0f});
    frames(1);
    source->setUpdateMode(kAudioUpdateModeFixedStep);
    moveTo(source, {0.0f, 0.0f, 3.0f});
    frames(1);
    const AudioEngineChannel* channel = record(source->channel);
    ASSERT_NE(channel, nullptr);
    EXPECT_NEAR(channel->position3d[2], 2.0f, 1e-6f);
    manager->fixedUpdate();
    EXPECT_NEAR(channel->position3d[2], 3.0f, 1e-6f);
}

// The gain the rolloff callback answers for each source, against the closed forms of its settings; the
// first source's leaving moves the last one into its slot.
TEST_F(AudioSourceFrameStateTest, TheRolloffCallbackAnswersWithEachSourcesCurrentSettings) {
    constexpr float kDistance = 8.0f;
    AudioSourceComponent* first = playingSource(clip, {0.0f, 0.0f, 1.0f});
    AudioSourceComponent* logarithmic = playingSource(clip, {0.0f, 0.0f, 2.0f});
    AudioSourceComponent* linear = playingSource(clip, {0.0f, 0.0f, 3.0f});
    manager->rolloffScale = 2.0f;
    logarithmic->setNearDistance(2.0f);
    linear->setAttenuationMode(kAttenuationLinear);
    linear->setNearDistance(4.0f);
    linear->setFarDistance(20.0f);
    frames(1);
    first->stop(true);
    frames(1);
    const auto gainOf = [](AudioSourceComponent* source, float distance) {
        return sourceAttenuationOfChannel(record(source->channel), source->channel, distance);
    };
    // Logarithmic: near / (near + (d - near) * scale); linear: (far - d) / (far - near).
    EXPECT_NEAR(gainOf(logarithmic, kDistance), 2.0f / (2.0f + (kDistance - 2.0f) * 2.0f), 1e-6f);
    EXPECT_NEAR(gainOf(linear, kDistance), (20.0f - kDistance) / (20.0f - 4.0f), 1e-6f);
    linear->setNearDistance(8.0f);
    EXPECT_NEAR(gainOf(linear, 10.0f), (20.0f - 10.0f) / (20.0f - 8.0f), 1e-6f);
    // A near distance changed in the logarithmic mode, and a source turned logarithmic.
    logarithmic->setNearDistance(3.0f);
    EXPECT_NEAR(gainOf(logarithmic, kDistance), 3.0f / (3.0f + (kDistance - 3.0f) * 2.0f), 1e-6f);
    linear->setAttenuationMode(kAttenuationLogarithmic);
    EXPECT_NEAR(gainOf(linear, 10.0f), 8.0f / (8.0f + (10.0f - 8.0f) * 2.0f), 1e-6f);
    logarithmic->setNearDistance(2.0f);
    logarithmic->setAttenuationMode(kAttenuationLinear);
    EXPECT_NEAR(gainOf(logarithmic, kDistance),
                (kDefaultFarDistance - kDistance) / (kDefaultFarDistance - 2.0f), 1e-6f);
}

// The callback's answers outside a playing source's own logarithmic channel: a source whose slot is given
// up while the manager is paused (its settings from the source), a one-shot's channel (its source's
// settings) and a handle of another play than the record's (no source: silence).
TEST_F(AudioSourceFrameStateTest, TheRolloffCallbackAnswersForChannelsWithoutAPlayingSlot) {
    constexpr float kDistance = 9.0f;
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 2.0f});
    manager->rolloffScale = 3.0f;
    source->setNearDistance(1.5f);
    source->playAdditional(clip, 1.0f);
    ASSERT_EQ(source->additionalPlaybacks.size(), 1u);
    frames(1);
    const auto gainOf = [](AudioEngineChannelHandle handle, float distance) {
        return sourceAttenuationOfChannel(record(handle), handle, distance);
    };
    // near / (near + (d - near) * scale) in every case that has the source.
    const float expected = 1.5f / (1.5f + (kDistance - 1.5f) * 3.0f);
    EXPECT_NEAR(gainOf(source->channel, kDistance), expected, 1e-6f);
    EXPECT_NEAR(gainOf(source->additionalPlaybacks[0]->channel, kDistance), expected, 1e-6f);
    manager->setPaused(true);
    ASSERT_EQ(source->frameTable, nullptr);
    EXPECT_NEAR(gainOf(source->channel, kDistance), expected, 1e-6f);
    manager->setPaused(false);
    ASSERT_NE(source->frameTable, nullptr);
    // The generation is the handle's low part: one more names the record's next play.
    const AudioEngineChannel* channel = record(source->channel);
    EXPECT_EQ(sourceAttenuationOfChannel(channel, source->channel + 1, kDistance), 0.0f);
}

// A source that stops after the frame collected its entries: its slot goes to the last source, whose
// results must still land in its own slot (the next frame measures its velocity from them).
TEST_F(AudioSourceFrameStateTest, ASourceLeavingMidFrameLeavesTheOthersTheirResults) {
    AudioSourceComponent* leaving = playingSource(clip, {0.0f, 0.0f, 1.0f});
    AudioSourceComponent* staying = playingSource(clip, {0.0f, 0.0f, 2.0f});
    AudioSourceComponent* moved = playingSource(clip, {0.0f, 0.0f, 3.0f});
    frames(1);
    moveTo(moved, {1.0f, 0.0f, 3.0f});
    moveTo(staying, {0.0f, 1.0f, 2.0f});
    AudioSourceHandOff& handOff = manager->sourceHandOff;
    handOff.begin();
    manager->sourceFrames.collect(handOff, kAudioUpdateModeFrame);
    ASSERT_EQ(handOff.values.size(), 3u);
    leaving->stop(true);
    handOff.apply();
    EXPECT_EQ(leaving->frameTable, nullptr);
    ASSERT_EQ(manager->sourceFrames.size(), 2u);
    // Both moved by one unit in one step: the collected frame handed that velocity off.
    expectVector(record(moved->channel)->velocity3d, {1.0f / kFrameStep, 0.0f, 0.0f}, 1e-3f);
    expectVector(record(staying->channel)->velocity3d, {0.0f, 1.0f / kFrameStep, 0.0f}, 1e-3f);
    // Standing still since: no velocity, from the positions that frame handed off.
    frames(1);
    for (AudioSourceComponent* source : {moved, staying}) {
        const AudioEngineChannel* channel = record(source->channel);
        ASSERT_NE(channel, nullptr);
        expectVector(channel->velocity3d, {0.0f, 0.0f, 0.0f}, 1e-4f);
    }
    expectVector(record(moved->channel)->position3d, {1.0f, 0.0f, 3.0f}, 1e-6f);
    expectVector(record(staying->channel)->position3d, {0.0f, 1.0f, 2.0f}, 1e-6f);
}

TEST_F(AudioSourceFrameStateTest, ALowPassFilterAddedWhilePlayingFollowsTheDistance) {
    constexpr float kFar = 20.0f;
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 5.0f});
    source->setFarDistance(kFar);
    frames(1);
    auto* filter = addComponent<LowPassFilterComponent>(source->getEntity());
    filter->cutoffCurve.keys = identityCurve().keys;
    filter->cutoffCurve.invalidateCache();
    frames(1);
    EXPECT_NEAR(filter->cutoffFrequency, kLowPassCutoffTop - 5.0f / kFar * kLowPassCutoffSpan, 0.05f);
    moveTo(source, {0.0f, 0.0f, 10.0f});
    frames(1);
    EXPECT_NEAR(filter->cutoffFrequency, kLowPassCutoffTop - 10.0f / kFar * kLowPassCutoffSpan, 0.05f);
}

} // namespace
} // namespace vireo::test
