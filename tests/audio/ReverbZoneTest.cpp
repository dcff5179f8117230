// The reverb zone hands the engine its sphere and its settings: with the listener inside the zone the
// engine's zone reverb takes the zone's preset, between the inner and outer distance a blend with the
// ambient (no reverb), and outside the ambient alone. Its settings are kept inside their ranges. Heard in
// the WAV writer's file (measured by sox): a burst played inside the zone leaves a wet tail, one played
// outside it or by a source that skips the zones leaves none.
#include "AudioTestWorld.h"

#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/effects/AudioEngineReverb.h"
#include "audio/ReverbPresets.h"

namespace vireo::test {
namespace {

class ReverbZoneTest : public AudioTestWorld {
protected:
    AudioReverbSettings zoneReverbSettings() {
        AudioReverbSettings out{};
        EXPECT_EQ(manager->system->reverbs->zoneReverb.getSettings(&out), kAudioResultOk);
        return out;
    }

    // Plays the burst of the source once, moved with the listener to where (the source a unit in front),
    // and keeps the first frame of the mix once the burst and its stop ramp have gone: the reverb's tail
    // alone follows.
    void playBurstAt(AudioSourceComponent* source, AudioListenerComponent* listener, const Vector3& where) {
        moveTo(listener, where);
        moveTo(source, {where.x, where.y, where.z + 1.0f});
        frames(kSettleBlocks);
        source->play(0.0);
        const uint32_t start = frames(kTailBlocks);
        tailStarts.push_back(start + kTailOffsetFrames);
    }

    // Blocks mixed for the zones to follow the listener, the blocks of one burst and its tail, and the
    // window of the tail (the 0.1 s burst ends 4800 frames after its start).
    static constexpr int32_t kSettleBlocks = 2;
    static constexpr int32_t kTailBlocks = 32;
    static constexpr uint32_t kTailOffsetFrames = 12000;
    static constexpr uint32_t kTailWindowFrames = 16384;
    std::vector<uint32_t> tailStarts;
};

TEST_F(ReverbZoneTest, TheEnginesZoneReverbFollowsTheListenerInAndOutOfTheZone) {
    startAudio();
    AudioListenerComponent* listener = addListener();
    auto* zone = addComponent<ReverbZoneComponent>(makeEntity({0.0f, 0.0f, 0.0f}));
    zone->setPreset(10);
    frames(2);
    const AudioReverbSettings& preset = reverbPresetRecord(10);
    AudioReverbSettings inside = zoneReverbSettings();
    EXPECT_EQ(inside.room, preset.room);
    EXPECT_NEAR(inside.decayTime, preset.decayTime, 0.01f);

    // Half-way between the inner (10) and the outer (15) distance: less room than inside.
    moveTo(listener, {12.5f, 0.0f, 0.0f});
    frames(2);
    const AudioReverbSettings between = zoneReverbSettings();
    EXPECT_LT(between.room, preset.room);
    EXPECT_GT(between.room, -10000);

    moveTo(listener, {100.0f, 0.0f, 0.0f});
    frames(2);
    EXPECT_EQ(zoneReverbSettings().room, -10000);

    // The zone moves with its entity.
    moveTo(zone, {100.0f, 0.0f, 0.0f});
    frames(2);
    EXPECT_EQ(zoneReverbSettings().room, preset.room);

    // A disabled zone no longer counts.
    zone->setEnabled(false);
    frames(2);
    EXPECT_EQ(zoneReverbSettings().room, -10000);
}

TEST_F(ReverbZoneTest, ABurstInsideTheZoneLeavesAWetTailAndOutsideNone) {
    startAudio();
    AudioListenerComponent* listener = addListener();
    auto* zone = addComponent<ReverbZoneComponent>(makeEntity({0.0f, 0.0f, 0.0f}));
    zone->setPreset(10);
    AudioClipAsset* burst = makeClip(sineWavImage(440.0, 0.5, 0.1), kSoundTypeWav, true);
    auto* source = addComponent<AudioSourceComponent>(makeEntity());
    source->setStartOnEnable(false);
    source->setDopplerAmount(0.0f);
    source->setClip(burst);
    // Outside the zone first, then inside skipping the zones: neither leaves a tail to carry over.
    playBurstAt(source, listener, {100.0f, 0.0f, 0.0f});
    source->setSkipReverbZones(true);
    playBurstAt(source, listener, {0.0f, 0.0f, 0.0f});
    source->setSkipReverbZones(false);
    playBurstAt(source, listener, {0.0f, 0.0f, 0.0f});
    finish();

    ASSERT_EQ(tailStarts.size(), 3u);
    const double outside = soxStat(outputPath, tailStarts[0], kTailWindowFrames, 1).rms;
    const double skipping = soxStat(outputPath, tailStarts[1], kTailWindowFrames, 1).rms;
    const double inside = soxStat(outputPath, tailStarts[2], kTailWindowFrames, 1).rms;
    ASSERT_GE(outside, 0.0);
    EXPECT_GT(inside, 0.005) << "the zone's reverb is heard after the burst";
    EXPECT_LT(outside, inside * 0.01);
    EXPECT_LT(skipping, inside * 0.01);
}

TEST_F(ReverbZoneTest, SettingsAreKeptInsideTheirRanges) {
    auto* zone = addComponent<ReverbZoneComponent>(makeEntity());
    zone->setProperty(&ReverbZoneComponent::roomLevel, 500);
    EXPECT_EQ(zone->roomLevel, 0);
    zone->setProperty(&ReverbZoneComponent::roomLevel, -20000);
    EXPECT_EQ(zone->roomLevel, kZoneLevelFloor);
    zone->setProperty(&ReverbZoneComponent::decayTime, 100.0f);
    EXPECT_EQ(zone->decayTime, kMaxDecayTime);
    zone->setProperty(&ReverbZoneComponent::decayTime, 0.0f);
    EXPECT_EQ(zone->decayTime, kMinDecayTime);
    zone->setProperty(&ReverbZoneComponent::reflectionsLevel, 5000);
    EXPECT_EQ(zone->reflectionsLevel, kZoneReflectionsMaximum);
    zone->setProperty(&ReverbZoneComponent::reverbLevel, 5000);
    EXPECT_EQ(zone->reverbLevel, kZoneReverbMaximum);
    zone->setProperty(&ReverbZoneComponent::highReference, 10.0f);
    EXPECT_EQ(zone->highReference, kMinHighReference);
    zone->setInnerDistance(-3.0f);
    EXPECT_EQ(zone->innerDistance, 0.0f);
    zone->setInnerDistance(20.0f);
    EXPECT_GE(zone->outerDistance, zone->innerDistance);
}

} // namespace
} // namespace vireo::test
