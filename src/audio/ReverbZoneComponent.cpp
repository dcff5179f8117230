/*
 * Mirrors the fields of a component into one engine reverb. Enabling creates that reverb on first
 * use, activates it and sends placement and settings; disabling just deactivates it, and
 * destruction releases it. Property setters validate first and push second, and a push does
 * nothing while there is no engine reverb. A preset number inside the table selects a fixed
 * record, and any other number means the record is built from the fields.
 */
#include "audio/ReverbZoneComponent.h"

#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/effects/AudioEngineReverb.h"
#include "audio/AudioManager.h"
#include "audio/ReverbPresets.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>

namespace vireo {

namespace {

// The custom record's environment: none.
constexpr int32_t kReverbEnvironmentNone = -1;

// The three arguments must share one type. A float that is not a number fails both comparisons and
// comes back unchanged.
template <typename T> T zoneClamp(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}

// A component without an entity or transform counts as standing at the origin.
Vector3 zoneWorldPosition(Component& component) {
    Entity* entity = component.getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    return transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

} // namespace

ReverbZoneComponent::ReverbZoneComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode) {
    enabled = true;
    // Replaces the field initialisers with the values of the default preset, so roomLevel starts
    // at -1000 and not 0.
    applyPreset();
}

ReverbZoneComponent::~ReverbZoneComponent() {
    releaseReverb();
    if (AudioManager* manager = getAudioManager()) {
        manager->removeReverbZone(managerLink);
    }
    // Unlinks even when the manager is already gone, so no list keeps a link into freed memory.
    managerLink.unlinkFromList();
}

// Presets 0 to 26 come straight from the table, so the fields have no influence on them. With -1
// or 27, for example, the record carries the fields and environment -1.
AudioReverbSettings ReverbZoneComponent::buildProperties(int32_t presetIndex) const {
    if (presetIndex >= 0 && presetIndex < kReverbPresetCount) {
        return reverbPresetRecord(presetIndex);
    }
    AudioReverbSettings record{};
    record.instance = 0;
    record.environment = kReverbEnvironmentNone;
    record.environmentValue = kReverbEnvironmentValue;
    record.room = roomLevel;
    record.roomHF = roomHighLevel;
    record.roomLF = roomLowLevel;
    record.decayTime = decayTime;
    record.decayHFRatio = decayHighRatio;
    record.decayLFRatio = kReverbDecayLowRatio;
    record.reflections = reflectionsLevel;
    record.reflectionsDelay = reflectionsDelay;
    record.reverb = reverbLevel;
    record.reverbDelay = reverbDelay;
    record.extraValue1 = kReverbWord13;
    record.extraValue2 = 0.0f;
    record.hfReference = highReference;
    record.lfReference = lowReference;
    record.diffusion = diffusion;
    record.density = density;
    record.flags = kReverbPropertyFlags;
    return record;
}

// Copies the chosen record into the fields. With a custom number the record was built from those
// same fields, so they keep their values. roomRolloff has no place in the record and is set
// separately.
void ReverbZoneComponent::applyPreset() {
    const AudioReverbSettings record = buildProperties(preset);
    roomLevel = record.room;
    roomHighLevel = record.roomHF;
    roomLowLevel = record.roomLF;
    decayTime = record.decayTime;
    decayHighRatio = record.decayHFRatio;
    reflectionsLevel = record.reflections;
    reflectionsDelay = record.reflectionsDelay;
    reverbLevel = record.reverb;
    reverbDelay = record.reverbDelay;
    highReference = record.hfReference;
    lowReference = record.lfReference;
    diffusion = record.diffusion;
    density = record.density;
    roomRolloff = 0.0f;
}

// Going from a table preset to a custom number keeps the old values as the starting point: from 3
// to 27 the zone still has a decay of 1.49 s and a density of 60.
void ReverbZoneComponent::setPreset(int32_t value) {
    if (value == preset) {
        return;
    }
    preset = value;
    applyPreset();
    pushToEngine();
}

// Inner distance is settled first because it is the lower bound of the outer one: inner 20 with
// outer 15 gives outer 20. Several limits are shared constants, so kMinDecayTime also caps
// reverbDelay at 0.1 and kMaxDecayTime is also the floor of lowReference at 20. Changing one of
// them moves both ranges.
void ReverbZoneComponent::validateRanges() {
    innerDistance = std::max(innerDistance, 0.0f);
    outerDistance = std::max(outerDistance, innerDistance);
    roomLevel = zoneClamp(roomLevel, kZoneLevelFloor, 0);
    roomHighLevel = zoneClamp(roomHighLevel, kZoneLevelFloor, 0);
    roomLowLevel = zoneClamp(roomLowLevel, kZoneLevelFloor, 0);
    decayTime = zoneClamp(decayTime, kMinDecayTime, kMaxDecayTime);
    decayHighRatio = zoneClamp(decayHighRatio, kMinDecayTime, kMaxDecayHighRatio);
    reflectionsLevel = zoneClamp(reflectionsLevel, kZoneLevelFloor, kZoneReflectionsMaximum);
    reflectionsDelay = zoneClamp(reflectionsDelay, 0.0f, kMaxReflectionsDelay);
    reverbLevel = zoneClamp(reverbLevel, kZoneLevelFloor, kZoneReverbMaximum);
    reverbDelay = zoneClamp(reverbDelay, 0.0f, kMinDecayTime);
    highReference = zoneClamp(highReference, kMinHighReference, kMaxHighReference);
    lowReference = zoneClamp(lowReference, kMaxDecayTime, kMinHighReference);
    roomRolloff = zoneClamp(roomRolloff, 0.0f, kZoneDefaultInner);
    diffusion = zoneClamp(diffusion, 0.0f, kMaxDiffusion);
    density = zoneClamp(density, 0.0f, kMaxDiffusion);
}

void ReverbZoneComponent::pushToEngine() {
    if (engineReverb == nullptr) {
        return;
    }
    const Vector3 position = zoneWorldPosition(*this);
    // The address of x stands for the whole position, so x, y and z must lie next to each other as
    // floats.
    AudioEngineReverb::setPlacement(engineReverb, &position.x, innerDistance, outerDistance);
    const AudioReverbSettings record = buildProperties(preset);
    AudioEngineReverb::setSettings(engineReverb, &record);
}

void ReverbZoneComponent::setInnerDistance(float value) {
    innerDistance = value;
    validateRanges();
    pushToEngine();
}

void ReverbZoneComponent::setOuterDistance(float value) {
    // A value below the inner distance is raised to it by validateRanges, so the stored result can
    // differ from the argument.
    outerDistance = value;
    validateRanges();
    pushToEngine();
}

void ReverbZoneComponent::enableReverb() {
    AudioManager* manager = getAudioManager();
    if (manager == nullptr || manager->system == nullptr) {
        return;
    }
    // Made once and kept through later disable and enable cycles.
    if (engineReverb == nullptr) {
        const AudioEngineResult result = AudioEngineSystem::createReverbZone(manager->system, &engineReverb);
        if (result != kAudioResultOk) {
            reportAudioFailure("Creating a reverb zone", result, getInstanceId());
            engineReverb = nullptr;
        }
    }
    AudioEngineReverb::setActive(engineReverb, 1);
    pushToEngine();
    AudioEngineSystem::update(manager->system);
}

void ReverbZoneComponent::releaseReverb() {
    if (engineReverb != nullptr) {
        AudioEngineReverb::release(engineReverb);
        // Clearing the pointer makes a second release harmless and turns later pushes into no-ops.
        engineReverb = nullptr;
    }
}

// Sends the placement alone, so the zone follows a moving entity; the settings go out through
// pushToEngine when they change.
void ReverbZoneComponent::frameUpdate() {
    const Vector3 position = zoneWorldPosition(*this);
    AudioEngineReverb::setPlacement(engineReverb, &position.x, innerDistance, outerDistance);
}

void ReverbZoneComponent::reset() {
    preset = kZoneDefaultPreset;
    innerDistance = kZoneDefaultInner;
    outerDistance = kZoneDefaultOuter;
    applyPreset();
}

void ReverbZoneComponent::awake(int32_t mode) {
    updateActiveState(mode);
    // Runs after loading so that a table preset overrides the stored fields, and before the push
    // so that the engine gets the result.
    applyPreset();
    pushToEngine();
}

void ReverbZoneComponent::onEnable() {
    enableReverb();
    if (AudioManager* manager = getAudioManager()) {
        manager->addReverbZone(managerLink);
    }
}

void ReverbZoneComponent::onDisable() {
    if (engineReverb != nullptr) {
        AudioEngineReverb::setActive(engineReverb, 0);
    }
    if (AudioManager* manager = getAudioManager()) {
        manager->removeReverbZone(managerLink);
    }
}

// The order of the calls is the stored layout, which is why the two low-frequency fields stand at
// the end and not beside their high-frequency partners. The engine reverb and the manager link are
// runtime state and are not stored.
template <typename Kind> void ReverbZoneComponent::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.transfer(innerDistance, "minDistance");
    kind.transfer(outerDistance, "maxDistance");
    kind.transfer(preset, "reverbPreset");
    kind.transfer(roomLevel, "room");
    kind.transfer(roomHighLevel, "roomHF");
    kind.transfer(decayTime, "decayTime");
    kind.transfer(decayHighRatio, "decayHFRatio");
    kind.transfer(reflectionsLevel, "reflections");
    kind.transfer(reflectionsDelay, "reflectionsDelay");
    kind.transfer(reverbLevel, "reverb");
    kind.transfer(reverbDelay, "reverbDelay");
    kind.transfer(highReference, "HFReference");
    kind.transfer(roomRolloff, "roomRolloffFactor");
    kind.transfer(diffusion, "diffusion");
    kind.transfer(density, "density");
    kind.transfer(lowReference, "LFReference");
    kind.transfer(roomLowLevel, "roomLF");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ReverbZoneComponent, ReverbZoneComponent::kClassName);

namespace {

Object* createReverbZoneObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ReverbZoneComponent, label, label, mode);
}

} // namespace

void registerReverbZoneClass() {
    // The parent class is registered first, since the new record refers to its id.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(ReverbZoneComponent::kClassId, EnableableComponent::kClassId,
                   ReverbZoneComponent::kClassName, static_cast<int32_t>(sizeof(ReverbZoneComponent)),
                   createReverbZoneObject, false);
}

} // namespace vireo
