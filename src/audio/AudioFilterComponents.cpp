/*
 * Implements six sound filters as components that hold their settings as plain fields and push
 * them to a DSP unit by parameter number. The fields are filled by reset or by transfer, bounded
 * by validate, and sent by applyParameters, which leaves the unit alone while dspUnit is null.
 * None of these steps calls the next, with two exceptions: the low-pass reset ends in validate,
 * and the reverb's setPreset ends in applyParameters. The low-pass filter also finishes a
 * converted curve in awake, and the reverb can overwrite its fields from a preset table.
 * Registration at the end makes the classes creatable under their shared base.
 */
#include "audio/AudioFilterComponents.h"

#include "audio-engine/DspUnit.h"
#include "audio-engine/effects/AudioEngineReverb.h"
#include "audio-engine/effects/BuiltinEffects.h"
#include "audio/AudioSourceComponent.h"
#include "audio/ReverbPresets.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ConvertingReader.h"
#include "serialize/CurveFieldTransfers.h"
#include "serialize/CurveTransfers.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <type_traits>

namespace vireo {

namespace {

// Does not test the unit for null, so callers check dspUnit before they get here.
void filterSet(DspUnit* unit, int32_t index, float value) {
    DspUnit::setParameterValue(unit, index, value);
}

// Bounds are inclusive. A float NaN fails both comparisons and comes back unchanged.
template <typename T> T filterClamp(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}

// Shared stored names: the echo's delay is stored under the chorus's fifth name and its third parameter
// under the chorus's first.
constexpr const char* kChorusFieldNames[7] = {"dryMix", "wetMix1", "wetMix2", "wetMix3",
                                              "delay",  "rate",    "depth"};
// Stored field name of the cut-off in both pass filters; changing it changes the stored data of
// both. Their resonances are stored under separate names.
constexpr char kCutoffFieldName[] = "cutoffFrequency";

} // namespace

// ---- chorus ----

ChorusFilterComponent::ChorusFilterComponent(MemoryLabel label, ObjectCreationMode mode)
    : AudioFilterBase(label, mode, kDspTypeChorus) {
    // The parameter array has no initialisers in the class, so without this call a new component
    // would hold indeterminate values. The filters with single fields get their defaults from the
    // declarations instead.
    ChorusFilterComponent::reset();
}

void ChorusFilterComponent::reset() {
    for (int i = 0; i < 4; ++i) {
        parameters[i] = kFilterHalfDefault;
    }
    parameters[4] = kChorusDelayDefault;
    parameters[5] = kChorusRateDefault;
    parameters[6] = kChorusDepthDefault;
}

// The first four parameters and the depth share the range 0 to 1. A delay of 0 becomes 0.1, a
// delay of 150 becomes 100 and a rate of 25 becomes 20.
void ChorusFilterComponent::validate() {
    for (int i = 0; i < 4; ++i) {
        parameters[i] = filterClamp(parameters[i], 0.0f, 1.0f);
    }
    parameters[4] = filterClamp(parameters[4], kChorusDelayMinimum, kChorusDelayMaximum);
    parameters[5] = filterClamp(parameters[5], 0.0f, kChorusRateMaximum);
    parameters[6] = filterClamp(parameters[6], 0.0f, 1.0f);
}

void ChorusFilterComponent::applyParameters() {
    if (dspUnit == nullptr) {
        return;
    }
    // The array index is the unit's parameter number, so the order of the array must follow the
    // unit's numbering.
    for (int i = 0; i < 7; ++i) {
        filterSet(dspUnit, i, parameters[i]);
    }
}

// One template serves reading and writing. The base's fields go first, then the seven values, with
// names paired to parameters by index.
template <typename Kind> void ChorusFilterComponent::transfer(Kind& kind) {
    AudioFilterBase::transfer(kind);
    kind.setVersion(1);
    for (int i = 0; i < 7; ++i) {
        kind.transfer(parameters[i], kChorusFieldNames[i]);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ChorusFilterComponent, ChorusFilterComponent::kClassName);

// ---- distortion ----

DistortionFilterComponent::DistortionFilterComponent(MemoryLabel label, ObjectCreationMode mode)
    : AudioFilterBase(label, mode, kDspTypeDistortion) {}

void DistortionFilterComponent::reset() {
    level = kFilterHalfDefault;
}

void DistortionFilterComponent::validate() {
    level = filterClamp(level, 0.0f, 1.0f);
}

void DistortionFilterComponent::applyParameters() {
    if (dspUnit != nullptr) {
        filterSet(dspUnit, 0, level);
    }
}

template <typename Kind> void DistortionFilterComponent::transfer(Kind& kind) {
    AudioFilterBase::transfer(kind);
    kind.setVersion(1);
    kind.transfer(level, "distortionLevel");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(DistortionFilterComponent, DistortionFilterComponent::kClassName);

// ---- echo ----

EchoFilterComponent::EchoFilterComponent(MemoryLabel label, ObjectCreationMode mode)
    : AudioFilterBase(label, mode, kDspTypeEcho) {}

void EchoFilterComponent::reset() {
    delay = kEchoDelayDefault;
    echoParameter1 = kFilterHalfDefault;
    echoParameter3 = 1.0f;
    echoParameter4 = 1.0f;
}

// The upper bound works on the signed value too: 6000 becomes 5000 and 3 becomes 10. After the
// clamp the value is positive, so the cast back to unsigned keeps it.
void EchoFilterComponent::validate() {
    // The delay is compared as a signed value: a stored 0xFFFFFFFF is -1, below the floor.
    delay =
        static_cast<uint32_t>(filterClamp(static_cast<int32_t>(delay), kEchoDelayMinimum, kEchoDelayMaximum));
    echoParameter1 = filterClamp(echoParameter1, 0.0f, 1.0f);
    echoParameter3 = filterClamp(echoParameter3, 0.0f, 1.0f);
    echoParameter4 = filterClamp(echoParameter4, 0.0f, 1.0f);
}

// The digit in a field's name is its parameter number. Parameter 2 has no field here and is not
// sent, which is why the numbers jump from 1 to 3.
void EchoFilterComponent::applyParameters() {
    if (dspUnit == nullptr) {
        return;
    }
    filterSet(dspUnit, 0, static_cast<float>(delay));
    filterSet(dspUnit, 1, echoParameter1);
    filterSet(dspUnit, 3, echoParameter3);
    filterSet(dspUnit, 4, echoParameter4);
}

template <typename Kind> void EchoFilterComponent::transfer(Kind& kind) {
    AudioFilterBase::transfer(kind);
    kind.setVersion(1);
    kind.transfer(delay, kChorusFieldNames[4]);
    kind.transfer(echoParameter1, "decayRatio");
    // Parameter 4 is stored before parameter 3, the reverse of the order in which they are sent.
    kind.transfer(echoParameter4, "wetMix");
    kind.transfer(echoParameter3, kChorusFieldNames[0]);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(EchoFilterComponent, EchoFilterComponent::kClassName);

// ---- high-pass ----

HighPassFilterComponent::HighPassFilterComponent(MemoryLabel label, ObjectCreationMode mode)
    : AudioFilterBase(label, mode, kDspTypeHighPass) {}

void HighPassFilterComponent::reset() {
    cutoffFrequency = kCutoffDefault;
    resonance = 1.0f;
}

// A cut-off of 30000 becomes 22000. The resonance stays within 1 to 10, so 0.5 becomes 1 and 15
// becomes 10.
void HighPassFilterComponent::validate() {
    cutoffFrequency = filterClamp(cutoffFrequency, kCutoffMin, kCutoffMax);
    resonance = filterClamp(resonance, kResonanceMinimum, kCutoffMin);
}

void HighPassFilterComponent::applyParameters() {
    if (dspUnit != nullptr) {
        filterSet(dspUnit, 0, cutoffFrequency);
        filterSet(dspUnit, 1, resonance);
    }
}

template <typename Kind> void HighPassFilterComponent::transfer(Kind& kind) {
    AudioFilterBase::transfer(kind);
    kind.setVersion(1);
    kind.transfer(cutoffFrequency, kCutoffFieldName);
    kind.transfer(resonance, "highpassResonance");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(HighPassFilterComponent, HighPassFilterComponent::kClassName);

// ---- low-pass ----

LowPassFilterComponent::LowPassFilterComponent(MemoryLabel label, ObjectCreationMode mode)
    : AudioFilterBase(label, mode, kDspTypeLowPass), cutoffCurve(label) {}

void LowPassFilterComponent::reset() {
    cutoffFrequency = kCutoffDefault;
    resonance = 1.0f;
    rescaleCurve = false;
    // The curve is emptied so that validate, called last, seeds it again from the default cut-off
    // set above.
    cutoffCurve.keys.clear();
    // The keys are changed directly here, so the curve's cache has to be dropped by hand.
    cutoffCurve.invalidateCache();
    validate();
}

void LowPassFilterComponent::validate() {
    cutoffFrequency = filterClamp(cutoffFrequency, kCutoffMin, kCutoffMax);
    resonance = filterClamp(resonance, kResonanceMinimum, kCutoffMin);
    // An empty curve gets one key at time 0, so after validation there is at least one. Its value
    // falls as the cut-off rises: a cut-off at half of kLowPassCutoffTop gives 0.5. The cut-off
    // must be clamped first, because the key is computed from it. Existing keys are left alone,
    // even when the cut-off has changed.
    if (cutoffCurve.keyCount() == 0) {
        cutoffCurve.addKey(Keyframe(0.0f, 1.0f - cutoffFrequency / kLowPassCutoffTop));
    }
}

// Only the two plain fields are sent; the curve is not passed to the unit here.
void LowPassFilterComponent::applyParameters() {
    if (dspUnit != nullptr) {
        filterSet(dspUnit, 0, cutoffFrequency);
        filterSet(dspUnit, 1, resonance);
    }
}

void LowPassFilterComponent::awake(int32_t mode) {
    AudioFilterBase::awake(mode);
    Entity* entity = getEntity();
    // Leaving here or at the missing source below keeps the flag set, so a later awake can still
    // do the conversion.
    if (!rescaleCurve || entity == nullptr) {
        return;
    }
    Component* found = entity->findComponentDerivedFrom(AudioSourceComponent::kClassId);
    if (found == nullptr) {
        return;
    }
    const float farDistance = static_cast<AudioSourceComponent*>(found)->farDistance;
    // Guards the division. With a range of zero or less the keys keep their times, yet the flag is
    // cleared below all the same.
    if (farDistance > 0.0f) {
        const float factor = 1.0f / farDistance;
        for (Keyframe& key : cutoffCurve.keys) {
            // Dividing times by the range means multiplying slopes by it, so the curve keeps its
            // shape. With a range of 500, a key at 250 moves to 0.5 and a slope of -0.002 becomes
            // -1. Key values do not change.
            key.time *= factor;
            key.inSlope /= factor;
            key.outSlope /= factor;
        }
        cutoffCurve.invalidateCache();
    }
    // Makes the conversion happen once. A second pass would shrink the times again, from 0.5 to
    // 0.001 in the same example.
    rescaleCurve = false;
}

template <typename Kind> void LowPassFilterComponent::transfer(Kind& kind) {
    AudioFilterBase::transfer(kind);
    kind.setVersion(kTransferVersion);
    // The version test is compiled only for the converting reader. The scaling itself waits for
    // awake, because the range it needs belongs to another component of the entity.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.isVersion(2)) {
            rescaleCurve = true;
        }
    }
    kind.transfer(cutoffFrequency, kCutoffFieldName);
    kind.transfer(resonance, "lowpassResonance");
    transferKeyframeCurveField(kind, cutoffCurve, "lowpassLevelCurve");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(LowPassFilterComponent, LowPassFilterComponent::kClassName);

// ---- reverb ----

namespace {

// The level floor applies to parameters 0, 1, 2 and 12 and the unsent level.
bool reverbIsLevelParameter(int index) {
    // These levels run from the floor of -10000 up to 0. Parameters 5 and 7 share the floor but
    // may rise above 0, so validate bounds them separately.
    return index == 0 || index == 1 || index == 2 || index == 12;
}

constexpr const char* kReverbFieldNames[14] = {
    "dryLevel",         "room",        "roomHF",      "decayTime", "decayHFRatio", "reflectionsLevel",
    "reflectionsDelay", "reverbLevel", "reverbDelay", "diffusion", "density",      "hfReference",
    "roomLF",           "lfReference"};
// The stored order: parameters 0..5, 7..13, then 6 (after the unsent level, stored fourth).
constexpr int kReverbStoredOrder[13] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};

} // namespace

ReverbFilterComponent::ReverbFilterComponent(MemoryLabel label, ObjectCreationMode mode)
    : AudioFilterBase(label, mode, kDspTypeReverb) {
    ReverbFilterComponent::reset();
}

void ReverbFilterComponent::reset() {
    // Clears the whole array first; parameters 0, 1, 2, 6, 7 and 12 keep this zero as their
    // default.
    for (float& value : parameters) {
        value = 0.0f;
    }
    parameters[3] = 1.0f;
    parameters[4] = kFilterHalfDefault;
    parameters[5] = kReverbLevelFloor;
    parameters[8] = kReverbDelayDefault;
    parameters[9] = kReverbDiffusionDefault;
    parameters[10] = kReverbDiffusionDefault;
    // Borrows the pass filters' default cut-off, 5000, as the high reference frequency.
    parameters[11] = kCutoffDefault;
    parameters[13] = kReverbLowReferenceDefault;
    unsentLevel = kCutoffMin;
    preset = kReverbFilterCustomPreset;
}

void ReverbFilterComponent::validate() {
    for (int i = 0; i < 14; ++i) {
        if (reverbIsLevelParameter(i)) {
            parameters[i] = filterClamp(parameters[i], kReverbLevelFloor, 0.0f);
        }
    }
    unsentLevel = filterClamp(unsentLevel, kReverbLevelFloor, 0.0f);
    parameters[3] = filterClamp(parameters[3], kReverbDecayMinimum, kReverbDecayMaximum);
    parameters[4] = filterClamp(parameters[4], kReverbDecayRatioMinimum, kReverbDecayRatioMaximum);
    parameters[5] = filterClamp(parameters[5], kReverbLevelFloor, kReverbReflectionsMaximum);
    parameters[7] = filterClamp(parameters[7], kReverbLevelFloor, kReverbLevelMaximum);
    parameters[8] = filterClamp(parameters[8], 0.0f, kReverbDelayMaximum);
    parameters[9] = filterClamp(parameters[9], 0.0f, kReverbDiffusionMaximum);
    parameters[10] = filterClamp(parameters[10], 0.0f, kReverbDiffusionMaximum);
    parameters[11] = filterClamp(parameters[11], kReverbHighReferenceMinimum, kReverbHighReferenceMaximum);
    parameters[13] = filterClamp(parameters[13], kReverbLowReferenceMinimum, kReverbLowReferenceMaximum);
}

// Acts for presets 0 to 26; a negative index or one from 27 up leaves the fields untouched.
// Parameters 0 and 6 are not taken from the record, so they keep their own values under a preset.
void ReverbFilterComponent::applyPreset() {
    if (preset < 0 || preset >= kReverbFilterCustomPreset) {
        return;
    }
    const AudioReverbSettings& record = reverbPresetRecord(preset);
    parameters[1] = static_cast<float>(record.room);
    parameters[2] = static_cast<float>(record.roomHF);
    parameters[12] = static_cast<float>(record.roomLF);
    parameters[3] = record.decayTime;
    parameters[4] = record.decayHFRatio;
    parameters[5] = static_cast<float>(record.reflections);
    parameters[7] = static_cast<float>(record.reverb);
    parameters[8] = record.reverbDelay;
    parameters[11] = record.hfReference;
    parameters[13] = record.lfReference;
    parameters[9] = record.diffusion;
    parameters[10] = record.density;
}

void ReverbFilterComponent::applyParameters() {
    // Runs before the null check, so the fields take the preset's values even without a unit.
    // While a preset is chosen, a hand-set decay time in parameter 3 is overwritten here before it
    // is sent.
    applyPreset();
    if (dspUnit == nullptr) {
        return;
    }
    for (int i = 0; i < 14; ++i) {
        filterSet(dspUnit, i, parameters[i]);
    }
}

// The index is stored as given. Going from a preset to 27 keeps the values that preset left in the
// fields, which can then be edited freely.
void ReverbFilterComponent::setPreset(int32_t value) {
    preset = value;
    applyPreset();
    applyParameters();
}

template <typename Kind> void ReverbFilterComponent::transfer(Kind& kind) {
    AudioFilterBase::transfer(kind);
    kind.setVersion(1);
    // The loops walk positions in the stored order, not parameter numbers. This one covers
    // parameters 0 to 2; the second covers positions 3 to 12, where position 6 is parameter 7 and
    // position 12 is parameter 13.
    for (int i = 0; i < 3; ++i) {
        kind.transfer(parameters[kReverbStoredOrder[i]], kReverbFieldNames[kReverbStoredOrder[i]]);
    }
    kind.transfer(unsentLevel, "roomRolloffLevel");
    for (int i = 3; i < 13; ++i) {
        kind.transfer(parameters[kReverbStoredOrder[i]], kReverbFieldNames[kReverbStoredOrder[i]]);
    }
    kind.transfer(parameters[6], kReverbFieldNames[6]);
    kind.transfer(preset, "reverbPreset");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ReverbFilterComponent, ReverbFilterComponent::kClassName);

// ---- registration ----

namespace {

// The label is given twice: once for the allocation and once as the constructor's own argument.
template <typename T> Object* filterCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(T, label, label, mode);
}

template <typename T> void filterRegister() {
    // Adds the base record when it is absent, so a single filter can be registered alone and in
    // any order.
    if (findClassRecord(AudioFilterBase::kClassId) == nullptr) {
        registerAudioFilterBaseClass();
    }
    addClassRecord(T::kClassId, AudioFilterBase::kClassId, T::kClassName, static_cast<int32_t>(sizeof(T)),
                   filterCreate<T>, false);
}

} // namespace

void registerChorusFilterClass() {
    filterRegister<ChorusFilterComponent>();
}
void registerDistortionFilterClass() {
    filterRegister<DistortionFilterComponent>();
}
void registerEchoFilterClass() {
    filterRegister<EchoFilterComponent>();
}
void registerHighPassFilterClass() {
    filterRegister<HighPassFilterComponent>();
}
void registerLowPassFilterClass() {
    filterRegister<LowPassFilterComponent>();
}
void registerReverbFilterClass() {
    filterRegister<ReverbFilterComponent>();
}

// The base is registered first, so the six calls after it find its record and do not add it again.
void registerAudioFilterClasses() {
    registerAudioFilterBaseClass();
    registerReverbFilterClass();
    registerHighPassFilterClass();
    registerChorusFilterClass();
    registerEchoFilterClass();
    registerLowPassFilterClass();
    registerDistortionFilterClass();
}

} // namespace vireo
