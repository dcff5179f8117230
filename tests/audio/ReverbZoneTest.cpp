// The reverb zone hands the engine its sphere and its settings: with the listener inside the zone the
// engine's zone reverb takes the zone's preset, between the inner and outer distance a blend with the
// ambient (no reverb), and outside the ambient alone. Its settings are kept inside their ranges.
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
