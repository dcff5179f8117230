// A system's reverbs and reverb zones (AudioEngineReverb.h): settings with their clamps and the reverb
// unit parameters they drive, the slots' units and send tables, the zones' distance curve, and the blend
// of the zones around the first listener with the ambient settings at every update.

#include "audio-engine/effects/AudioEngineReverb.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/effects/BuiltinEffects.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Bounds of the settings (the listener reverb model's ranges): Kd1 bounds the decay fields from below and
// the reverb delay from above, Kd2 the decay time from above and the low reference from below.
constexpr float kReverbBoundD1 = 0.1f;
constexpr float kReverbBoundD2 = 20.0f;
constexpr float kReverbBoundRatio = 2.0f;
constexpr float kReverbBoundReflectionsDelay = 0.3f;
constexpr float kReverbBoundExtraLow = 0.04f;
constexpr float kReverbBoundExtraHigh = 4.0f;
constexpr float kReverbBoundHf = 20000.0f;
constexpr float kReverbBoundPercent = 100.0f;
constexpr float kReverbDefaultReflectionsDelay = 0.02f;
constexpr float kReverbDefaultReverbDelay = 0.04f;
constexpr float kReverbDefaultExtra = 0.25f;
constexpr float kReverbDefaultHfReference = 5000.0f;
constexpr float kReverbDefaultLfReference = 250.0f;
constexpr uint32_t kReverbDefaultFlags = 831;
// A slot unit feeds only the reverberation: its dry level (parameter 0) is off.
constexpr float kReverbSlotDryLevel = -10000.0f;
// Distance curve of a zone: gain = base^(x x exponent scale) over the zone's range.
constexpr float kReverbDistanceBase = 10.0f;
constexpr float kReverbDistanceExponent = -2.0f;
// Levels blend as amplitudes: e^(level x Km); converted back to the nearest millibel.
constexpr double kReverbBlendLevelScale = 2.302585092994046 / 2000.0;
// Added before floor, which makes the conversion round to the nearest integer for negative levels
// too.
constexpr double kReverbBlendRounding = 0.5;
// Blended zones with a smaller weight are left out of both the blend and the weight sum.
constexpr float kReverbBlendThreshold = 0.001f;
constexpr uint32_t kReverbSendMemoryCategory = 0x40000;
constexpr uint32_t kReverbSendMemoryType = 0x20;

// A NaN fails both comparisons and comes back unchanged, so setSettings tests the floats before it
// clamps.
template <typename T> T reverbZoneClamp(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}

// Works in place on the stored copy, so getSettings returns the clamped values and not those
// passed in. The lower bound of environment is -1 because that value means "off" and must survive.
// The instance and flags are left alone.
void reverbClampSettings(AudioReverbSettings& s) {
    s.environment = reverbZoneClamp(s.environment, -1, 25);
    s.environmentValue = reverbZoneClamp(s.environmentValue, 0.0f, 1.0f);
    s.room = reverbZoneClamp(s.room, -10000, 0);
    s.roomHF = reverbZoneClamp(s.roomHF, -10000, 0);
    s.roomLF = reverbZoneClamp(s.roomLF, -10000, 0);
    s.decayTime = reverbZoneClamp(s.decayTime, kReverbBoundD1, kReverbBoundD2);
    s.decayHFRatio = reverbZoneClamp(s.decayHFRatio, kReverbBoundD1, kReverbBoundRatio);
    s.decayLFRatio = reverbZoneClamp(s.decayLFRatio, kReverbBoundD1, kReverbBoundRatio);
    s.reflections = reverbZoneClamp(s.reflections, -10000, 1000);
    s.reflectionsDelay = reverbZoneClamp(s.reflectionsDelay, 0.0f, kReverbBoundReflectionsDelay);
    s.reverb = reverbZoneClamp(s.reverb, -10000, 2000);
    s.reverbDelay = reverbZoneClamp(s.reverbDelay, 0.0f, kReverbBoundD1);
    s.extraValue1 = reverbZoneClamp(s.extraValue1, kReverbBoundExtraLow, kReverbBoundExtraHigh);
    s.extraValue2 = reverbZoneClamp(s.extraValue2, 0.0f, 1.0f);
    s.hfReference = reverbZoneClamp(s.hfReference, 1000.0f, kReverbBoundHf);
    s.lfReference = reverbZoneClamp(s.lfReference, kReverbBoundD2, 1000.0f);
    s.diffusion = reverbZoneClamp(s.diffusion, 0.0f, kReverbBoundPercent);
    s.density = reverbZoneClamp(s.density, 0.0f, kReverbBoundPercent);
}

// Sends the values that differ from before (all of them for a new unit) to the unit's parameters.
AudioEngineResult reverbSendChanged(DspUnit* unit, const AudioReverbSettings& before,
                                    const AudioReverbSettings& now, bool all) {
    struct Field {
        int32_t parameter;
        float before, now;
    };
    // Pairs each unit parameter number with its old and new value; integer levels are widened to
    // float. Parameter 0, the dry level, is absent because createSlotDsp sets it once. The
    // environment, decayLFRatio and the extra values have no parameter here.
    const Field fields[] = {
        {1, float(before.room), float(now.room)},
        {2, float(before.roomHF), float(now.roomHF)},
        {12, float(before.roomLF), float(now.roomLF)},
        {3, before.decayTime, now.decayTime},
        {4, before.decayHFRatio, now.decayHFRatio},
        {5, float(before.reflections), float(now.reflections)},
        {6, before.reflectionsDelay, now.reflectionsDelay},
        {7, float(before.reverb), float(now.reverb)},
        {8, before.reverbDelay, now.reverbDelay},
        {11, before.hfReference, now.hfReference},
        {13, before.lfReference, now.lfReference},
        {9, before.diffusion, now.diffusion},
        {10, before.density, now.density},
    };
    for (const Field& field : fields) {
        // Exact comparison is enough: both sides are stored, clamped values, so an unchanged
        // setting compares equal and the unit is not disturbed.
        if (!all && field.before == field.now)
            continue;
        AudioEngineResult result = unit->setParameterValue(field.parameter, field.now);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

// ---- blending ----

struct ReverbBlend {
    // The order of these arrays is shared by reverbBlendAdd and reverbBlendResult; a field moved
    // in one must move in the other.
    double levels[5] = {}; // room, roomHF, roomLF, reflections, reverb
    double linear[6] = {}; // decay, decay HF ratio, reflections delay, reverb delay, diffusion, density
    double references[2] = {};
};

// Adds one weighted contribution. Levels are summed as amplitudes: a room of -2000 is an amplitude
// of 0.1, and at weight 0.5 it adds 0.05. With roomOnly the loop stops after the first level,
// which is why room has to stay first.
void reverbBlendAdd(ReverbBlend& blend, const AudioReverbSettings& s, float weight, bool roomOnly) {
    const int32_t levels[5] = {s.room, s.roomHF, s.roomLF, s.reflections, s.reverb};
    for (int32_t i = 0; i < (roomOnly ? 1 : 5); ++i)
        blend.levels[i] += double(weight) * std::exp(double(levels[i]) * kReverbBlendLevelScale);
    if (roomOnly)
        return;
    const float linear[6] = {s.decayTime,   s.decayHFRatio, s.reflectionsDelay,
                             s.reverbDelay, s.diffusion,    s.density};
    for (int32_t i = 0; i < 6; ++i)
        blend.linear[i] += double(weight) * double(linear[i]);
    const float references[2] = {s.hfReference, s.lfReference};
    // Frequencies blend by their logarithms, giving a geometric mean: 1000 and 4000 at equal
    // weight meet at 2000. The test keeps log away from zero and negative values.
    for (int32_t i = 0; i < 2; ++i)
        blend.references[i] += references[i] > 0.0f ? double(weight) * std::log(double(references[i])) : 0.0;
}

AudioReverbSettings reverbBlendResult(const ReverbBlend& blend, double scale) {
    AudioReverbSettings s = audioReverbDefaultSettings();
    int32_t* levels[5] = {&s.room, &s.roomHF, &s.roomLF, &s.reflections, &s.reverb};
    for (int32_t i = 0; i < 5; ++i) {
        const double amplitude = blend.levels[i] * scale;
        *levels[i] =
            amplitude > 0.0
                ? int32_t(std::floor(std::log(amplitude) / kReverbBlendLevelScale + kReverbBlendRounding))
                : -10000;
    }
    float* linear[6] = {&s.decayTime,   &s.decayHFRatio, &s.reflectionsDelay,
                        &s.reverbDelay, &s.diffusion,    &s.density};
    for (int32_t i = 0; i < 6; ++i)
        *linear[i] = float(blend.linear[i] * scale);
    s.hfReference = float(std::exp(blend.references[0] * scale));
    s.lfReference = float(std::exp(blend.references[1] * scale));
    s.flags = 0;
    return s;
}

// Resolves a public handle and runs the action on the system it names; on a bad handle the action
// is not run and the validation error is returned.
template <typename Action> AudioEngineResult reverbSystemEntry(AudioEngineSystem* handle, Action action) {
    AudioEngineSystem* system = nullptr;
    AudioEngineResult result = AudioEngineSystem::validateHandle(handle, &system);
    return result != kAudioResultOk ? result : action(system);
}

AudioSystemReverbs* reverbsOf(AudioEngineSystem* system) {
    return system ? system->reverbs : nullptr;
}

int32_t reverbCountKind(AudioEngineSystem* system, int32_t kind) {
    AudioSystemReverbs* reverbs = reverbsOf(system);
    if (!reverbs)
        return 0;
    int32_t count = 0;
    // The list is circular with zones as its sentinel, so the walk ends on returning to it, and an
    // empty list ends at once.
    for (AudioEngineListNode* node = reverbs->zones.next; node != &reverbs->zones; node = node->next)
        count += static_cast<AudioEngineReverb*>(node->owner)->kind == kind ? 1 : 0;
    return count;
}

// Every record in use gets its send into the instance's new unit; playing software voices connect to it.
void reverbGiveRecordsSends(AudioEngineSystem* system, AudioEngineReverb& reverb, int32_t slot) {
    for (int32_t i = 0; i < system->channelCount; ++i) {
        AudioEngineChannel& record = system->channels[i];
        // A record is in use when its first voice slot is filled.
        if (!record.voices[0])
            continue;
        // Null record and object leave those parts of the entry as they are; the call is made for
        // the table, which it creates if needed, and for the slot bit in the flags.
        reverb.setChannelSend(slot, i, nullptr, nullptr);
        for (int32_t v = 0; v < record.voiceCount; ++v)
            if (record.voices[v])
                record.voices[v]->connectReverbSends();
    }
}

// Creates and connects the instance's unit when the settings ask for one, then sets them on the reverb.
AudioEngineResult reverbSetOn(AudioEngineSystem* system, AudioEngineReverb& reverb,
                              const AudioReverbSettings& in, bool force, bool systemReverb) {
    // The zone reverb has a single slot in use: whatever instance is asked for, it works on slot
    // 0, and the copied settings are changed to agree.
    const int32_t slot = systemReverb ? in.instance : 0;
    AudioReverbSettings settings = in;
    if (!systemReverb)
        settings.instance = 0;
    AudioReverbSlot& target = reverb.slots[slot];
    // The unit is made lazily. Settings with environment -1 do not create one unless force is set,
    // and neither do settings carrying kReverbFlagNoUnit or a system without a software mixer; in
    // those cases the settings are just stored.
    if (!target.unit && (force || settings.environment != -1) && system->softwareMixer &&
        !(settings.flags & kReverbFlagNoUnit)) {
        if (!system->groupTargetUnit)
            return kAudioResultNotInitialized;
        AudioEngineResult result = reverb.createSlotDsp(slot);
        if (result != kAudioResultOk)
            return result;
        result = system->groupTargetUnit->queueAttachInput(target.unit, true, nullptr, nullptr);
        if (result != kAudioResultOk)
            return result;
        reverb.wetLevel = 1.0f;
        DspUnit::setRunning(target.unit, true);
        // Comes after the unit is attached and running, so that the voices have a unit to connect
        // to.
        reverbGiveRecordsSends(system, reverb, slot);
    }
    // Last, because a newly created unit still has unitFresh set and so receives all its
    // parameters from this call.
    return reverb.setSettings(&settings);
}

// Every float field of the record is a number (the clamps let NaN through to the reverb's recursions).
bool reverbSettingsFinite(const AudioReverbSettings& s) {
    const float values[] = {s.environmentValue, s.decayTime,   s.decayHFRatio, s.decayLFRatio,
                            s.reflectionsDelay, s.reverbDelay, s.extraValue1,  s.extraValue2,
                            s.hfReference,      s.lfReference, s.diffusion,    s.density};
    return audioAreFinite(values, int32_t(sizeof values / sizeof values[0]));
}

} // namespace

// Room and roomHF start at their lowest level and environment at -1, which is "off".
// reverbBlendResult starts from these values as well, so changing a field that it does not
// overwrite also changes the blended zone reverb.
AudioReverbSettings audioReverbDefaultSettings() {
    AudioReverbSettings s{};
    s.instance = 0;
    s.environment = -1;
    s.environmentValue = 1.0f;
    s.room = -10000;
    s.roomHF = -10000;
    s.roomLF = 0;
    s.decayTime = 1.0f;
    s.decayHFRatio = 1.0f;
    s.decayLFRatio = 1.0f;
    s.reflections = -2602;
    s.reflectionsDelay = kReverbDefaultReflectionsDelay;
    s.reverb = 200;
    s.reverbDelay = kReverbDefaultReverbDelay;
    s.extraValue1 = kReverbDefaultExtra;
    s.extraValue2 = 0.0f;
    s.hfReference = kReverbDefaultHfReference;
    s.lfReference = kReverbDefaultLfReference;
    s.diffusion = 0.0f;
    s.density = 0.0f;
    s.flags = kReverbDefaultFlags;
    return s;
}

// List walks get from a node back to its reverb through owner.
AudioEngineReverb::AudioEngineReverb() {
    node.owner = this;
}

int32_t AudioEngineReverb::sendCount() const {
    return system ? system->channelCount : 0;
}

// Does nothing if the slot has its table, and succeeds without one when there are no channels, so
// a null table remains possible after success and the send methods allow for it.
AudioEngineResult AudioEngineReverb::allocateSends(int32_t slot) {
    if (slots[slot].sends || sendCount() == 0)
        return kAudioResultOk;
    slots[slot].sends = static_cast<AudioReverbSend*>(
        VIREO_AUDIO_ALLOC(sizeof(AudioReverbSend) * size_t(sendCount()), kReverbSendMemoryType));
    if (!slots[slot].sends)
        return kAudioResultOutOfMemory;
    // The allocation is raw memory; each entry is given its initial value here before anything
    // reads it.
    for (int32_t channel = 0; channel < sendCount(); ++channel)
        resetChannelSend(slot, channel);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineReverb::init(AudioEngineSystem* owner, bool withPosition, int32_t reverbKind) {
    // Must come before system is replaced: the cleanup acts on the previous system and its list.
    release(false);
    system = owner;
    kind = reverbKind;
    for (int32_t slot = 0; slot < kReverbSlotCount; ++slot) {
        slots[slot].settings = audioReverbDefaultSettings();
        // setSettings picks the slot by this number, so reapplyAll depends on each slot storing
        // its own index.
        slots[slot].settings.instance = slot;
    }
    // Slot 0 gets its send table at once; for the other slots it is made on demand by
    // createSlotDsp or setChannelSend.
    AudioEngineResult result = allocateSends(0);
    if (result != kAudioResultOk)
        return result;
    position[0] = position[1] = position[2] = 0.0f;
    minimumDistance = maximumDistance = range = 0.0f;
    hasPosition = withPosition;
    activeForSystem = reverbKind == kReverbKindSystem;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineReverb::release(bool free) {
    // The table is freed and nulled before releaseSlot, whose loop over the sends then has nothing
    // to touch.
    for (int32_t slot = 0; slot < kReverbSlotCount; ++slot) {
        if (slots[slot].sends)
            VIREO_AUDIO_FREE(slots[slot].sends);
        slots[slot].sends = nullptr;
        releaseSlot(slot);
    }
    // Read before the unlink, which would make it false. Zones are the reverbs that get linked, so
    // the system's two own reverbs skip the block below.
    const bool linked = !node.isAlone();
    node.unlink();
    node.owner = this;
    AudioEngineSystem* owner = system;
    if (linked && owner && owner->reverbs) {
        AudioSystemReverbs* reverbs = owner->reverbs;
        // The node is already out of the list, so this blend no longer includes the zone being
        // released. It runs before zoneReverbActive may be cleared, as a cleared flag would skip
        // the blend.
        owner->applyReverbZones();
        // With no kReverbKindGain zone left, the zone reverb returns to following the system: its
        // slots with environment -1 then run only while zoneReverbActive is set.
        if (reverbCountKind(owner, kReverbKindGain) == 0)
            reverbs->zoneReverb.reapplyAll(true);
        // The ambient settings also play through the zone reverb, so it stays active while they
        // name an environment, even without blended zones.
        if (reverbCountKind(owner, kReverbKindBlended) == 0 && reverbs->ambient.environment == -1)
            reverbs->zoneReverbActive = false;
    }
    // True only suits a reverb that was allocated on its own, as createReverbZone does; the
    // system's two reverbs are members of AudioSystemReverbs and pass false.
    if (free)
        audioDelete(this);
    return kAudioResultOk;
}

// A null position keeps the previous one and changes the distances alone. Nothing is stored unless
// all values are finite.
AudioEngineResult AudioEngineReverb::setPlacement(const float* where, float minimum, float maximum) {
    if ((where && !audioAreFinite(where, 3)) || !audioIsFinite(minimum) || !audioIsFinite(maximum))
        return kAudioResultInvalidParameter;
    if (where)
        std::memcpy(position, where, sizeof position);
    hasPosition = true;
    // A minimum above the maximum is lowered to it, so the range is not negative: 50 and 20 become
    // 20 and 20 with range 0.
    minimumDistance = minimum < maximum ? minimum : maximum;
    maximumDistance = maximum;
    range = maximumDistance - minimumDistance;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineReverb::setSettings(const AudioReverbSettings* settings) {
    if (!settings || !reverbSettingsFinite(*settings))
        return kAudioResultInvalidParameter;
    if (settings->instance < 0 || settings->instance >= kReverbSlotCount)
        return kAudioResultInvalidReverbInstance;
    AudioReverbSlot& slot = slots[settings->instance];
    // Copied before the slot is overwritten, since reverbSendChanged needs the old values to find
    // the differences.
    const AudioReverbSettings before = slot.settings;
    slot.settings = *settings;
    reverbClampSettings(slot.settings);
    // Without a unit the settings wait in the slot; a unit created later is fresh and gets all of
    // them.
    if (!slot.unit)
        return kAudioResultOk;
    // The mark is used up by the first set, after which only differences are sent.
    const bool fresh = slot.unitFresh;
    slot.unitFresh = false;
    // While the reverb follows the system, environment -1 does not stop the unit by itself: it
    // runs as long as zoneReverbActive is set. Otherwise the unit is started whatever the
    // environment is.
    if (activeForSystem && slot.settings.environment == -1 && system && system->reverbs) {
        const bool on = system->reverbs->zoneReverbActive;
        DspUnit::setRunning(slot.unit, on);
        if (!on)
            slot.unit->onInserted();
    } else {
        DspUnit::setRunning(slot.unit, true);
    }
    return reverbSendChanged(slot.unit, before, slot.settings, fresh);
}

// The instance field is an input that selects the slot; the whole record, that field included, is
// then overwritten.
AudioEngineResult AudioEngineReverb::getSettings(AudioReverbSettings* inOut) const {
    if (!inOut)
        return kAudioResultInvalidParameter;
    if (inOut->instance < 0 || inOut->instance >= kReverbSlotCount)
        return kAudioResultInvalidReverbInstance;
    *inOut = slots[inOut->instance].settings;
    return kAudioResultOk;
}

namespace {

// Resolves a reverb handle for the static entry points, which then call the member of the same
// name; a bad handle returns its error and the action does not run.
template <typename Action> AudioEngineResult reverbEntry(AudioEngineReverb* handle, Action action) {
    void* object = nullptr;
    AudioEngineResult result = AudioEngineObject::validateHandle(handle, &object);
    if (result != kAudioResultOk)
        return result;
    return action(static_cast<AudioEngineReverb*>(object));
}

} // namespace

AudioEngineResult AudioEngineReverb::release(AudioEngineReverb* handle) {
    return reverbEntry(handle, [](AudioEngineReverb* reverb) { return reverb->release(true); });
}

AudioEngineResult AudioEngineReverb::setPlacement(AudioEngineReverb* handle, const float* where,
                                                  float minimum, float maximum) {
    return reverbEntry(
        handle, [&](AudioEngineReverb* reverb) { return reverb->setPlacement(where, minimum, maximum); });
}

AudioEngineResult AudioEngineReverb::setSettings(AudioEngineReverb* handle,
                                                 const AudioReverbSettings* settings) {
    return reverbEntry(handle, [&](AudioEngineReverb* reverb) { return reverb->setSettings(settings); });
}

AudioEngineResult AudioEngineReverb::setActive(AudioEngineReverb* handle, uint8_t value) {
    return reverbEntry(handle, [&](AudioEngineReverb* reverb) { return reverb->setActive(value != 0); });
}

// Stores the flag and nothing more; applyReverbZones reads it on its next pass and leaves inactive
// zones out.
AudioEngineResult AudioEngineReverb::setActive(bool value) {
    active = value;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineReverb::getActive(uint8_t* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = active ? 1 : 0;
    return kAudioResultOk;
}

// Switches how environment -1 is treated and lets setSettings work out again whether each unit
// runs. The stored values are already clamped and so compare equal, which means that no parameter
// is sent except to a fresh unit. The first failure ends the loop.
AudioEngineResult AudioEngineReverb::reapplyAll(bool forSystem) {
    activeForSystem = forSystem;
    for (AudioReverbSlot& slot : slots) {
        const AudioReverbSettings settings = slot.settings;
        AudioEngineResult result = setSettings(&settings);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

AudioEngineResult AudioEngineReverb::createSlotDsp(int32_t slot) {
    if (slot < 0 || slot >= kReverbSlotCount)
        return kAudioResultInvalidReverbInstance;
    if (!system)
        return kAudioResultNoSystem;
    AudioEngineResult result = allocateSends(slot);
    if (result != kAudioResultOk)
        return result;
    // An existing unit is kept with its parameters, so a repeated call is harmless to it.
    if (slots[slot].unit)
        return kAudioResultOk;
    DspUnit* unit = nullptr;
    result = AudioEngineSystem::createBuiltinUnit(system, kDspTypeReverb, &unit);
    if (result != kAudioResultOk)
        return result;
    // Not sent any settings yet: the first set sends every value.
    slots[slot].unitFresh = true;
    slots[slot].unit = unit;
    // The unit is already stored, so if this fails the slot still holds it and releaseSlot can
    // free it.
    return unit->setParameterValue(0, kReverbSlotDryLevel);
}

// Leaves the send table in place with its records and levels; just the object pointers are
// cleared. A slot without a unit is not an error.
AudioEngineResult AudioEngineReverb::releaseSlot(int32_t slot) {
    if (slot < 0 || slot >= kReverbSlotCount)
        return kAudioResultInvalidReverbInstance;
    DspUnit* unit = slots[slot].unit;
    slots[slot].unit = nullptr;
    // The unit's links go with it: no send may name one afterwards.
    for (int32_t channel = 0; slots[slot].sends && channel < sendCount(); ++channel)
        slots[slot].sends[channel].object = nullptr;
    if (unit) {
        // Detached from its neighbours before it is released.
        unit->queueDetachAll(true, true);
        unit->release(true);
    }
    return kAudioResultOk;
}

// Example with minimum 10 and maximum 30: at distance 20, x is 0.5, the gain 0.1 and the weight
// 0.5. The gain serves kReverbKindGain zones and the weight the blended ones. A reverb without a
// position returns 1 for both.
void AudioEngineReverb::getDistanceGains(const float* listener, float* gain, float* weight) const {
    *gain = *weight = 1.0f;
    if (!hasPosition)
        return;
    const float dx = listener[0] - position[0], dy = listener[1] - position[1],
                dz = listener[2] - position[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d <= minimumDistance)
        return;
    // A zone that has had no placement yet has both distances at 0, so it counts only for a
    // listener exactly at its position.
    if (d >= maximumDistance) {
        *gain = *weight = 0.0f;
        return;
    }
    if (range <= 0.0f)
        return;
    const float x = (d - minimumDistance) / range;
    *gain = std::pow(kReverbDistanceBase, x * kReverbDistanceExponent);
    *weight = 1.0f - x;
}

AudioEngineResult AudioEngineReverb::reportMemory(AudioMemoryUsage* tracker) const {
    for (const AudioReverbSlot& slot : slots) {
        if (slot.unit && slot.unit->pluginRecord.reportMemory)
            slot.unit->pluginRecord.reportMemory(&slot.unit->callbackContext, tracker);
        if (slot.sends)
            AudioMemoryUsage::add(tracker, 0, kReverbSendMemoryCategory,
                                  uint32_t(sizeof(AudioReverbSend)) * uint32_t(sendCount()));
    }
    return kAudioResultOk;
}

// Checks the two indices but not that the slot has a table; callers deal with a missing table
// themselves.
AudioEngineResult AudioEngineReverb::checkSend(int32_t slot, int32_t channel) const {
    if (slot < 0 || slot >= kReverbSlotCount)
        return kAudioResultInvalidReverbInstance;
    if (channel < 0 || channel >= sendCount())
        return kAudioResultInvalidParameter;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineReverb::getChannelSend(int32_t slot, int32_t channel, AudioReverbSendRecord* out,
                                                    void** object) const {
    // The slot is tested here as well because slots is indexed before checkSend runs. A slot
    // without a table is reported as an invalid instance.
    if (slot < 0 || slot >= kReverbSlotCount || !slots[slot].sends)
        return kAudioResultInvalidReverbInstance;
    AudioEngineResult result = checkSend(slot, channel);
    if (result != kAudioResultOk)
        return result;
    if (out)
        *out = slots[slot].sends[channel].record;
    if (object)
        *object = slots[slot].sends[channel].object;
    return kAudioResultOk;
}

// Null for record or object means "keep", so an object is removed through clearChannelSendObject
// and not by passing null.
AudioEngineResult AudioEngineReverb::setChannelSend(int32_t slot, int32_t channel,
                                                    const AudioReverbSendRecord* record, void* object) {
    AudioEngineResult result = checkSend(slot, channel);
    if (result != kAudioResultOk)
        return result;
    if (!slots[slot].sends && (result = allocateSends(slot)) != kAudioResultOk)
        return result;
    AudioReverbSend& send = slots[slot].sends[channel];
    if (record)
        send.record = *record;
    // Bits 4 to 7 name the slot whatever the caller passed: they are cleared, then one is set,
    // 0x10 for slot 0 and 0x40 for slot 2.
    send.record.flags = (send.record.flags & ~0xF0u) | (16u << uint32_t(slot));
    if (object)
        send.object = object;
    return kAudioResultOk;
}

// A slot without a table has no object to clear, so that case succeeds.
AudioEngineResult AudioEngineReverb::clearChannelSendObject(int32_t slot, int32_t channel) {
    AudioEngineResult result = checkSend(slot, channel);
    if (result == kAudioResultOk && slots[slot].sends)
        slots[slot].sends[channel].object = nullptr;
    return result;
}

AudioEngineResult AudioEngineReverb::setChannelSendLevel(int32_t slot, int32_t channel, float level) {
    AudioEngineResult result = checkSend(slot, channel);
    if (result == kAudioResultOk && slots[slot].sends)
        slots[slot].sends[channel].level = level;
    return result;
}

// A slot that has no table reads as level 0 and not as an error.
AudioEngineResult AudioEngineReverb::getChannelSendLevel(int32_t slot, int32_t channel, float* out) const {
    AudioEngineResult result = checkSend(slot, channel);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = slots[slot].sends ? slots[slot].sends[channel].level : 0.0f;
    return kAudioResultOk;
}

// Unlike setChannelSend it does not create a missing table; allocateSends calls it to fill the
// table it has just made.
AudioEngineResult AudioEngineReverb::resetChannelSend(int32_t slot, int32_t channel) {
    AudioEngineResult result = checkSend(slot, channel);
    if (result != kAudioResultOk || !slots[slot].sends)
        return result;
    AudioReverbSend& send = slots[slot].sends[channel];
    send = AudioReverbSend{};
    send.record.flags = 16u << uint32_t(slot);
    return kAudioResultOk;
}

// ---- the system's side ----

AudioEngineResult audioSystemCreateReverbs(AudioEngineSystem* system) {
    AudioSystemReverbs* reverbs = VIREO_AUDIO_NEW(AudioSystemReverbs);
    if (!reverbs)
        return kAudioResultOutOfMemory;
    // Attached before the two init calls, so that after a failure audioSystemReleaseReverbs still
    // finds the object and can free it.
    system->reverbs = reverbs;
    AudioEngineResult result = reverbs->systemReverb.init(system, false, kReverbKindSystem);
    if (result == kAudioResultOk)
        result = reverbs->zoneReverb.init(system, false, kReverbKindSystem);
    return result;
}

void audioSystemReleaseReverbs(AudioEngineSystem* system) {
    AudioSystemReverbs* reverbs = system->reverbs;
    if (!reverbs)
        return;
    // The zones go first (their release re-applies the zone reverb, which must still exist); nothing is
    // blended into a reverb that is about to go.
    reverbs->zoneReverbActive = false;
    // Each release unlinks its own node, so the loop takes the first one afresh until the sentinel
    // is alone. A saved next pointer is not needed.
    while (!reverbs->zones.isAlone())
        static_cast<AudioEngineReverb*>(reverbs->zones.next->owner)->release(true);
    reverbs->systemReverb.release(false);
    reverbs->zoneReverb.release(false);
    // Cleared after the two reverbs are released and before the memory goes, so the system does
    // not keep a pointer to freed memory.
    system->reverbs = nullptr;
    audioDelete(reverbs);
}

AudioEngineResult AudioEngineSystem::setReverbSettings(AudioEngineSystem* handle,
                                                       const AudioReverbSettings* settings, bool force) {
    return reverbSystemEntry(handle, [&](AudioEngineSystem* system) {
        if (!settings)
            return kAudioResultInvalidParameter;
        if (settings->instance < 0 || settings->instance >= kReverbSlotCount)
            return kAudioResultInvalidReverbInstance;
        if (!system->reverbs)
            return kAudioResultNotInitialized;
        return reverbSetOn(system, system->reverbs->systemReverb, *settings, force, true);
    });
}

AudioEngineResult AudioEngineSystem::setZoneReverbSettings(AudioEngineSystem* handle,
                                                           const AudioReverbSettings* settings, bool force) {
    return reverbSystemEntry(handle, [&](AudioEngineSystem* system) {
        if (!settings)
            return kAudioResultInvalidParameter;
        if (settings->instance < 0 || settings->instance >= kReverbSlotCount)
            return kAudioResultInvalidReverbInstance;
        if (!system->reverbs)
            return kAudioResultNotInitialized;
        AudioReverbSettings zone = *settings;
        // Clearing the flags also drops kReverbFlagNoUnit, so that flag cannot keep the zone
        // reverb from getting a unit.
        zone.flags = 0;
        return reverbSetOn(system, system->reverbs->zoneReverb, zone, force, false);
    });
}

AudioEngineResult AudioEngineSystem::createReverbZone(AudioEngineSystem* handle, AudioEngineReverb** out) {
    return reverbSystemEntry(handle, [&](AudioEngineSystem* system) {
        if (!out)
            return kAudioResultInvalidParameter;
        *out = nullptr;
        if (!system->reverbs)
            return kAudioResultNotInitialized;
        AudioEngineReverb* zone = VIREO_AUDIO_NEW(AudioEngineReverb);
        if (!zone)
            return kAudioResultOutOfMemory;
        AudioEngineResult result = zone->init(system, true, kReverbKindBlended);
        if (result != kAudioResultOk) {
            // The zone is not in the list yet, so this release frees it without blending the
            // others again.
            zone->release(true);
            return result;
        }
        // Inserting before the sentinel puts the zone at the end of the circular list.
        zone->node.insertBefore(&system->reverbs->zones);
        *out = zone;
        // Both reverbs stop following the system, so their existing units run even with
        // environment -1. Setting zoneReverbActive then lets applyReverbZones feed the zone
        // reverb.
        system->reverbs->systemReverb.reapplyAll(false);
        system->reverbs->zoneReverb.reapplyAll(false);
        system->reverbs->zoneReverbActive = true;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::setZoneReverbActive(AudioEngineSystem* handle, uint8_t value) {
    return reverbSystemEntry(handle, [&](AudioEngineSystem* system) {
        if (!system->reverbs)
            return kAudioResultNotInitialized;
        // Changes only the flag: units are not started or stopped here. It takes effect when
        // applyReverbZones or setSettings next reads it.
        system->reverbs->zoneReverbActive = value != 0;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::getZoneReverbActive(AudioEngineSystem* handle, uint8_t* out) {
    return reverbSystemEntry(handle, [&](AudioEngineSystem* system) {
        if (!out)
            return kAudioResultInvalidParameter;
        *out = system->reverbs && system->reverbs->zoneReverbActive ? 1 : 0;
        return kAudioResultOk;
    });
}

// An invalid handle counts as zero zones, since there is no way to return an error here.
int32_t AudioEngineSystem::countReverbsOfKind1(AudioEngineSystem* handle) {
    AudioEngineSystem* system = nullptr;
    return validateHandle(handle, &system) == kAudioResultOk ? reverbCountKind(system, kReverbKindGain) : 0;
}

int32_t AudioEngineSystem::countReverbsOfKind2(AudioEngineSystem* handle) {
    AudioEngineSystem* system = nullptr;
    return validateHandle(handle, &system) == kAudioResultOk ? reverbCountKind(system, kReverbKindBlended)
                                                             : 0;
}

// Makes one pass over the zones around listener 0. Gain zones get their own wet level, while
// blended zones are summed by weight, topped up with the ambient settings and sent to the zone
// reverb as one set of settings.
AudioEngineResult AudioEngineSystem::applyReverbZones() {
    AudioSystemReverbs* state = reverbs;
    if (!state)
        return kAudioResultOk;
    ReverbBlend blend;
    float sum = 0.0f;
    for (AudioEngineListNode* node = state->zones.next; node != &state->zones; node = node->next) {
        AudioEngineReverb* zone = static_cast<AudioEngineReverb*>(node->owner);
        if (!zone->active)
            continue;
        float gain = 0.0f, weight = 0.0f;
        zone->getDistanceGains(listeners[0].position, &gain, &weight);
        if (zone->kind == kReverbKindGain) {
            if (zone->wetLevel != gain)
                zone->wetLevel = gain;
        } else if (zone->kind == kReverbKindBlended && weight >= kReverbBlendThreshold) {
            reverbBlendAdd(blend, zone->slots[0].settings, weight, false);
            sum += weight;
        }
    }
    // Tested after the loop, so gain zones follow the listener even while the zone reverb is
    // inactive.
    if (!state->zoneReverbActive)
        return kAudioResultOk;
    // The ambient settings take the weight the zones leave: zones at 0.3 and 0.5 leave 0.2. Zones
    // at 0.8 and 0.7 sum to 1.5, so the ambient adds nothing and the result is divided by 1.5.
    if (sum < 1.0f) {
        AudioReverbSettings ambient = state->ambient;
        const bool off = ambient.environment == -1;
        // An ambient that is off adds its room level at the floor, an amplitude of 0.00001, so the
        // zones' room level fades with their weight: a single zone with room -1000 at weight 0.25
        // comes out at -2204.
        if (off)
            ambient.room = -10000;
        reverbBlendAdd(blend, ambient, 1.0f - sum, off);
        sum = 1.0f;
    }
    const AudioReverbSettings blended = reverbBlendResult(blend, 1.0 / double(sum));
    // The blended settings carry environment -1, for which reverbSetOn would not create a unit;
    // force makes it do so.
    return setZoneReverbSettings(this, &blended, true);
}

} // namespace vireo
