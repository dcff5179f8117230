// The sample scene's music: a tracker module written here byte by byte (one looping sine sample, one short
// pattern of four notes that breaks back to its start), stored as an audio clip and played in 2D by a
// source of its own beside the tone.

#include "SampleBuilder.h"
#include "SampleMediaTune.h"

#include "audio/AudioClipAsset.h"
#include "audio/AudioSourceComponent.h"
#include "support/TrackerModuleWriter.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vireo {

namespace {

constexpr uint8_t kModEffectSetPanning = 0x8;
constexpr uint8_t kModEffectPatternBreak = 0xD;
constexpr uint8_t kModEffectSetSpeed = 0xF;
constexpr uint8_t kModCentrePanning = 0x40;
// The sample's volume (of 64): the music stays under the tone.
constexpr uint8_t kTuneSampleVolume = 24;
// Cycles of the sine the sample holds (and loops over).
constexpr uint32_t kTuneSampleCycles = 64;

// A one-channel module: each note on the first channel, panned to the middle, the first row setting the
// speed and the last breaking back to the pattern's first row (the song loops forever).
std::vector<uint8_t> sampleTuneModule() {
    test::ModWriter writer(4);
    writer.setTitle("Vireo sample tune");
    test::ModSample sample;
    sample.data = test::trackerSine8(kSampleTuneCycleSamples, kTuneSampleCycles);
    sample.volume = kTuneSampleVolume;
    sample.loopStartWords = 0;
    sample.loopLengthWords = static_cast<uint16_t>(sample.data.size() / 2);
    writer.setSample(1, sample);
    const int32_t noteCount =
        static_cast<int32_t>(sizeof(kSampleTunePeriods) / sizeof(kSampleTunePeriods[0]));
    for (int32_t note = 0; note < noteCount; ++note) {
        writer.setCell(0, note * kSampleTuneRowsPerNote, 0,
                       test::ModCell{kSampleTunePeriods[note], 1, kModEffectSetPanning, kModCentrePanning});
    }
    writer.setCell(0, 0, 1, test::ModCell{0, 0, kModEffectSetSpeed, kSampleTuneTicksPerRow});
    writer.setCell(0, noteCount * kSampleTuneRowsPerNote - 1, 1,
                   test::ModCell{0, 0, kModEffectPatternBreak, 0});
    writer.setOrders({0});
    return writer.bytes();
}

} // namespace

void sampleBuilderMusic(SampleBuilderPackage& package, int32_t& nextLocalId) {
    const std::vector<uint8_t> module = sampleTuneModule();
    auto* clip = static_cast<AudioClipAsset*>(sampleBuilderMake(AudioClipAsset::kClassId));
    clip->setName("Tune");
    clip->data.resizeUninitialized(module.size());
    std::copy(module.begin(), module.end(), clip->data.begin());
    clip->soundType = kSoundTypeModModule;
    clip->is3D = false;
    package.add(nextLocalId++, clip);
    Entity* music = sampleBuilderEntity("Music", Vector3{0.0f, 0.0f, 0.0f}, nullptr, package, nextLocalId);
    auto* source = static_cast<AudioSourceComponent*>(sampleBuilderMake(AudioSourceComponent::kClassId));
    source->setClip(clip);
    source->looping = true;
    source->startOnEnable = true;
    source->volume = kSampleTuneVolume;
    music->attachComponent(source);
    package.add(nextLocalId++, source);
}

} // namespace vireo
