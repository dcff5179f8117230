// The audio source's hand-off to the engine each update (position, velocity, cone orientation and the
// values its curves give for the listener's distance) and its distance attenuation, which the engine asks
// for through the manager's rolloff callback. All distances are world units; a normalised distance is a
// distance divided by the source's far distance.

#include "audio-engine/AudioEngineChannel.h"
#include "audio/AudioFilterComponents.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioManager.h"
#include "audio/AudioSourceComponent.h"
#include "audio/AudioSourceFrameTable.h"
#include "audio/AudioSourceHandOff.h"
#include "audio/AudioSpatial.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "math/Rotation.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vireo {

// Reads a curve at a normalised distance, held to the range of its keys: with keys from 0 to 1, a
// distance of 1.5 reads the value at 1. A curve of one key is a constant and skips the evaluation.
// The curve needs at least one key, which validateSettings ensures for the source's own curves.
float audioSourceCurveAt(KeyframeCurve& curve, float normalised) {
    if (curve.keyCount() == 1) {
        return curve.key(0).value;
    }
    Vector2 range;
    curve.getRange(range);
    return curve.evaluate(std::clamp(normalised, range.x, range.y));
}

// Turns the fixed cone direction by the source's rotation. The same direction is the fallback of
// the normalising step, so a rotation that gives no usable length still yields a direction for the
// engine.
Vector3 audioSourceConeAxis(const Quaternion& rotation) {
    return audioNormalizeSafe(audioRotate(rotation, kConeFallbackDirection), kConeFallbackDirection);
}

// The mode is asked of the manager once and then kept. While there is no manager the mode stays
// undecided, so neither update hands anything off and the next call asks again.
int32_t AudioSourceComponent::decideUpdateMode() {
    if (updateMode == kAudioUpdateModeUndecided) {
        if (AudioManager* manager = getAudioManager()) {
            updateMode = manager->getListenerUpdateMode(getEntity());
        }
    }
    return updateMode;
}

// The counterpart of fixedStepUpdate. Both may be called for the same source, and the mode lets
// one of them through, so that the velocity is worked out once per step of the clock the source
// follows.
void AudioSourceComponent::frameUpdate() {
    if (decideUpdateMode() == kAudioUpdateModeFrame) {
        updateChannels();
    }
}

void AudioSourceComponent::fixedStepUpdate() {
    if (decideUpdateMode() == kAudioUpdateModeFixedStep) {
        updateChannels();
    }
}

void AudioSourceComponent::updateChannels() {
    // A hand-off of its own: this may run inside the manager's, from a script or a callback.
    AudioSourceHandOff handOff(kMemLabelTemp);
    handOff.begin();
    collectHandOff(handOff);
    handOff.apply();
}

// Hands off a single channel at once, without the skip rules and the freeing of lost voices that
// collectHandOff and finishHandOff add. play uses it to place a new channel before it is let go.
// It returns false for a zero or invalid handle. Other engine failures still count as handed off.
bool AudioSourceComponent::updateChannel3D(AudioEngineChannelHandle handle, AdditionalPlayback* record) {
    if (handle == 0) {
        return false;
    }
    AudioSourceHandOff handOff(kMemLabelTemp);
    handOff.begin();
    AudioChannel3dValues values;
    AudioSourceHandOffOwner owner{this, record};
    owner.entity = getEntity();
    readHandOffValues(handOff, values, owner);
    values.handle = handle;
    AudioEngineChannel::apply3dBatch(&values, 1);
    if (values.result == kAudioResultInvalidHandle) {
        return false;
    }
    finishChannelsHandedOff(values, owner);
    return true;
}

// Fills in what is the same for all channels of the source and leaves the handle and the skip
// flags to the caller. Without a transform nothing is to be sent. Without a listener the placement
// is sent, but not the values that depend on distance.
void AudioSourceComponent::readHandOffValues(const AudioSourceHandOff& handOff, AudioChannel3dValues& values,
                                             AudioSourceHandOffOwner& owner) {
    Entity* entity = owner.entity;
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    values.sendValues = transform != nullptr;
    if (transform == nullptr) {
        return;
    }
    Vector3 position;
    Quaternion rotation;
    transform->getWorldPositionAndRotation(position, rotation);
    // Bodies moved by physics are updated in the fixed step, where the clock is the fixed one; the
    // difference over that step is the body's velocity. Every channel of the source gets the same.
    const Vector3 velocity = (position - handedOffPosition()) * handOff.inverseDelta;
    const Vector3 cone = audioSourceConeAxis(rotation);
    std::memcpy(values.position, &position.x, sizeof values.position);
    std::memcpy(values.velocity, &velocity.x, sizeof values.velocity);
    std::memcpy(values.coneAxis, &cone.x, sizeof values.coneAxis);
    if (!handOff.hasListener) {
        return;
    }
    const float distance = lengthVector3(position - handOff.listenerPosition);
    // At 25 units with a far distance of 100 this is 0.25, the time at which the level, spread and
    // low-pass curves are read. Beyond the far distance it exceeds 1, and audioSourceCurveAt holds
    // it to the last key.
    const float normalised = distance / farDistance;
    values.sendPositionalShare = true;
    values.positionalShare = audioSourceCurveAt(positionalLevelCurve, normalised);
    if (getClip() != nullptr) {
        values.sendSpreadAngle = true;
        values.spreadAngle =
            static_cast<float>(audioSourceCurveAt(speakerSpreadCurve, normalised) * kSourceSpreadScale);
    }
    owner.hasDistance = true;
    owner.normalisedDistance = normalised;
}

void AudioSourceComponent::collectHandOff(AudioSourceHandOff& handOff) {
    if (!enabled || (additionalPlaybacks.empty() && channel == 0)) {
        return;
    }
    Entity* entity = getEntity();
    if (entity == nullptr || !entity->isActiveInHierarchy()) {
        return;
    }
    // Read straight into the first of the source's entries (the arrays keep their room from frame to
    // frame), then copied to the others.
    const size_t at = handOff.values.size();
    // The one-shots come first and the source's own channel last. With two one-shots and an own
    // channel the count is 3: the one-shots take places 0 and 1 after the start and the own
    // channel takes place 2.
    const size_t count = additionalPlaybacks.size() + (channel != 0 ? 1 : 0);
    handOff.values.resizeUninitialized(at + count, true);
    handOff.owners.resizeUninitialized(at + count, true);
    // The pointers are taken after both arrays have grown, because growing can move their
    // contents. The two arrays grow by the same amount since an owner belongs to the values at the
    // same index.
    AudioChannel3dValues* outValues = handOff.values.data() + at;
    AudioSourceHandOffOwner* outOwners = handOff.owners.data() + at;
    AudioChannel3dValues& values = *new (outValues) AudioChannel3dValues;
    AudioSourceHandOffOwner& owner = *new (outOwners) AudioSourceHandOffOwner{this, nullptr};
    owner.entity = entity;
    readHandOffValues(handOff, values, owner);
    values.skipPaused = false;
    values.skipStopped = true;
    for (size_t k = 0; k < additionalPlaybacks.size(); ++k) {
        if (k > 0) {
            outValues[k] = values;
            outOwners[k] = owner;
        }
        outValues[k].handle = additionalPlaybacks[k]->channel;
        outOwners[k].record = additionalPlaybacks[k];
    }
    // The own channel has the opposite skip flags to the one-shots: it is passed over while
    // paused, not when stopped. If it is the only entry it is already in place 0, so the copy is
    // left out and just the handle and flags are set.
    if (channel != 0) {
        const size_t k = count - 1;
        if (k > 0) {
            outValues[k] = values;
            outOwners[k] = owner;
        }
        outValues[k].handle = channel;
        outValues[k].skipPaused = true;
        outValues[k].skipStopped = false;
        outOwners[k].record = nullptr;
    }
}

void AudioSourceComponent::refreshFrameSlot() {
    if (frameTable != nullptr) {
        frameTable->writeSettings(*this);
    }
}

void AudioSourceComponent::onTransformChanged() {
    if (frameTable != nullptr) {
        frameTable->writePlacement(*this);
    }
}

// While the source is in the frame table its slot holds the valid last position, and the member
// may be out of date. Reading and writing go through this pair of methods so that the velocity is
// measured from the right one.
Vector3 AudioSourceComponent::handedOffPosition() const {
    return frameTable != nullptr ? (*frameTable)[static_cast<size_t>(frameSlot)].lastPosition : lastPosition;
}

void AudioSourceComponent::setHandedOffPosition(const Vector3& position) {
    if (frameTable != nullptr) {
        (*frameTable)[static_cast<size_t>(frameSlot)].lastPosition = position;
    } else {
        lastPosition = position;
    }
}

// Spreads one filled entry over all the channels of the source. The entry must be the last one, as
// the arrays are cut or grown to end with this source: at 5, with two one-shots and an own
// channel, the size becomes 8. Values and owner are copied out first because the resize can move
// them and the first one-shot overwrites them.
void AudioSourceComponent::appendOneShotEntries(AudioSourceHandOff& handOff, size_t at) {
    const AudioChannel3dValues values = handOff.values[at];
    const AudioSourceHandOffOwner owner = handOff.owners[at];
    const size_t count = additionalPlaybacks.size() + (channel != 0 ? 1 : 0);
    handOff.values.resizeUninitialized(at + count, true);
    handOff.owners.resizeUninitialized(at + count, true);
    for (size_t k = 0; k < additionalPlaybacks.size(); ++k) {
        AudioChannel3dValues& shot = handOff.values[at + k];
        shot = values;
        shot.handle = additionalPlaybacks[k]->channel;
        shot.skipPaused = false;
        shot.skipStopped = true;
        handOff.owners[at + k] = owner;
        handOff.owners[at + k].record = additionalPlaybacks[k];
    }
    if (channel != 0) {
        handOff.values[at + count - 1] = values;
        handOff.values[at + count - 1].handle = channel;
        handOff.owners[at + count - 1] = owner;
    }
}

// Takes the engine's answers for one source's entries in the range from first up to, but not
// including, end. Ended one-shots are freed, a lost own channel is forgotten, and the position is
// stored once if at least one remaining channel was handed off.
void AudioSourceComponent::finishHandOff(AudioSourceHandOff& handOff, size_t first, size_t end) {
    bool updated = false;
    for (size_t i = first; i < end; ++i) {
        const AudioChannel3dValues& values = handOff.values[i];
        AdditionalPlayback* record = handOff.owners[i].record;
        // A stale handle of another failure than a lost voice still counts as handed off, as the
        // separate calls did.
        const bool lost = values.result == kAudioResultInvalidHandle;
        const bool handedOff = values.applied || (values.result != kAudioResultOk && !lost);
        if (record != nullptr) {
            if (!values.playing || lost) {
                // The record is looked up by its address, since each freeing shifts the later
                // indices of the list. The entries of the hand-off are a separate array, so the
                // outer loop is not disturbed, but the record must not be used after this.
                for (size_t k = 0; k < additionalPlaybacks.size(); ++k) {
                    if (additionalPlaybacks[k] == record) {
                        freeAdditional(k);
                        break;
                    }
                }
                continue;
            }
        } else if (lost) {
            // The engine dropped the voice (it ended or was stolen).
            startClockSet = false;
            endClockSet = false;
            channel = 0;
            refreshFrameSlot();
            continue;
        }
        updated = updated || handedOff;
    }
    // The first entry can stand for the whole source, even if its own channel was just freed,
    // because position and distance were copied alike to every entry.
    if (updated) {
        finishChannelsHandedOff(handOff.values[first], handOff.owners[first]);
    }
}

// The stored position is the one that was sent, not a fresh reading of the transform, so the next
// velocity starts from where the engine last had the source. If nothing was to be sent, the old
// position stays.
void AudioSourceComponent::finishChannelsHandedOff(const AudioChannel3dValues& values,
                                                   const AudioSourceHandOffOwner& owner) {
    if (!values.sendValues) {
        return;
    }
    setHandedOffPosition(Vector3{values.position[0], values.position[1], values.position[2]});
    if (owner.hasDistance) {
        applyDistanceLowPass(owner.entity != nullptr ? owner.entity : getEntity(), owner.normalisedDistance);
    }
}

void AudioSourceComponent::applyDistanceLowPass(Entity* entity, float normalised) {
    AudioSourceFrameSlot* slot =
        frameTable != nullptr ? &(*frameTable)[static_cast<size_t>(frameSlot)] : nullptr;
    // The slot's flag saves the search through the entity's components for the sources that have
    // no low-pass filter. It is cleared when a search finds none. A source outside the table has
    // no flag and searches each time.
    if (entity == nullptr || (slot != nullptr && (slot->flags & kSourceSlotMayHaveLowPass) == 0)) {
        return;
    }
    Component* found = entity->findComponentDerivedFrom(LowPassFilterComponent::kClassId);
    if (found == nullptr) {
        // None to follow the distance until a component is added to the entity.
        if (slot != nullptr) {
            slot->flags &= static_cast<uint8_t>(~kSourceSlotMayHaveLowPass);
        }
        return;
    }
    auto* lowPass = static_cast<LowPassFilterComponent*>(found);
    // A curve of one key or none leaves the cutoff as it was set. With more keys the cutoff falls
    // as the curve rises: 0 gives the top frequency, 0.5 the top less half the span.
    if (lowPass->cutoffCurve.keyCount() > 1) {
        const float x = audioSourceCurveAt(lowPass->cutoffCurve, normalised);
        lowPass->cutoffFrequency = kLowPassCutoffTop - x * kLowPassCutoffSpan;
        lowPass->applyParameters();
    }
}

// Has to run before entries are collected, as it empties the arrays and takes the clock and
// listener that the entries are worked out from. Without a time manager the inverse delta is 0, so
// the velocities come out as 0.
void AudioSourceHandOff::begin() {
    values.clear();
    owners.clear();
    frames = nullptr;
    const TimeManager* time = getTimeManager();
    inverseDelta = time != nullptr ? time->getInverseDeltaTime() : 0.0f;
    AudioManager* manager = getAudioManager();
    AudioListenerComponent* listener = manager != nullptr ? manager->getActiveListener() : nullptr;
    hasListener = listener != nullptr;
    listenerPosition = hasListener ? listener->lastPosition : Vector3{0.0f, 0.0f, 0.0f};
}

// In line in apply, its only caller: the call cost about as much as the common entry's work.
[[gnu::always_inline]] inline bool AudioSourceHandOff::finishSlotEntry(size_t index) {
    const AudioSourceHandOffOwner& owner = owners[index];
    const AudioChannel3dValues& entry = values[index];
    // The slot indices hold while no source gave its slot up since they were collected.
    if (frames == nullptr || owner.slot < 0 || owner.record != nullptr ||
        frames->removalCount() != framesRemovals || entry.result == kAudioResultInvalidHandle) {
        // False sends the entry to the full finishHandOff: no table, no slot, a one-shot, slots
        // that may have moved, or a lost voice. True means the entry is done, even when there was
        // nothing to store.
        return false;
    }
    const bool handedOff = entry.applied || entry.result != kAudioResultOk;
    if (!handedOff || !entry.sendValues) {
        return true;
    }
    AudioSourceFrameSlot& slot = (*frames)[static_cast<size_t>(owner.slot)];
    slot.lastPosition = Vector3{entry.position[0], entry.position[1], entry.position[2]};
    if (owner.hasDistance && (slot.flags & kSourceSlotMayHaveLowPass) != 0) {
        owner.source->applyDistanceLowPass(owner.source->getEntity(), owner.normalisedDistance);
    }
    return true;
}

// Sends all entries to the engine in one call, then finishes them source by source. A source's
// entries must lie side by side to be taken as one run. A run of one tries the short way through
// its slot first. The arrays are emptied at the end, so a second call hands off nothing.
void AudioSourceHandOff::apply() {
    AudioEngineChannel::apply3dBatch(values.data(), static_cast<int32_t>(values.size()));
    size_t first = 0;
    while (first < values.size()) {
        AudioSourceComponent* source = owners[first].source;
        size_t end = first + 1;
        while (end < values.size() && owners[end].source == source) {
            ++end;
        }
        if (end != first + 1 || !finishSlotEntry(first)) {
            source->finishHandOff(*this, first, end);
        }
        first = end;
    }
    values.clear();
    owners.clear();
    frames = nullptr;
}

float AudioSourceComponent::computeAttenuation(float distance) const {
    AudioManager* manager = getAudioManager();
    const float scale = manager != nullptr ? manager->rolloffScale : 1.0f;
    return audioSourceAttenuation(attenuationMode, nearDistance, farDistance, scale, attenuationCurve,
                                  distance);
}

// Gives the gain for the three modes and full gain for an unknown one. The linear and curve gains
// are held to 0..1 at the end. The logarithmic one returns its own result directly and uses
// neither the far distance nor the curve.
float audioSourceAttenuation(int32_t mode, float nearValue, float farValue, float scale,
                             const KeyframeCurve& curve, float distance) {
    float gain = 1.0f;
    switch (mode) {
    case kAttenuationLogarithmic:
        return audioSourceLogarithmicAttenuation(nearValue, scale, distance);
    case kAttenuationLinear: {
        const float range = farValue - nearValue;
        if (range <= 0.0f) {
            return 1.0f;
        }
        // With near 10 and far 110, a distance of 35 gives 75 / 100 = 0.75. Nearer than 10 the
        // result exceeds 1 and beyond 110 it is negative, and the final clamp brings these to 1
        // and 0. The check above keeps the divisor above zero.
        gain = (farValue - distance) / range;
        break;
    }
    case kAttenuationCurve:
        if (farValue <= 0.0f) {
            return 1.0f;
        }
        gain = const_cast<KeyframeCurve&>(curve).evaluate(distance / farValue);
        break;
    default:
        return 1.0f;
    }
    return std::clamp(gain, 0.0f, 1.0f);
}

// A handle that leads to no source gets a gain of 0, so a channel whose source has gone falls
// silent instead of playing at full level.
float sourceAttenuationCallback(AudioEngineChannelHandle handle, float distance) {
    const AudioSourceComponent* source = findSourceOfChannel(handle);
    return source != nullptr ? source->computeAttenuation(distance) : 0.0f;
}

// At distance 4 with factor 1, q is 4 and the gain 0.25; a volume of 0.8 makes it 0.2. Where q is
// zero or less, as at distance 0 with factor 2, the gain before volume is 1. The minimum is
// applied last and wins if the two limits cross.
float legacyRolloffGain(float rolloffFactor, float volume, float minVolume, float maxVolume, float distance) {
    float gain = 1.0f;
    const float q = (distance - 1.0f) * rolloffFactor + 1.0f;
    if (q > 0.0f) {
        gain = 1.0f / q;
    }
    gain *= volume;
    if (gain > maxVolume) {
        gain = maxVolume;
    }
    if (gain < minVolume) {
        gain = minVolume;
    }
    return gain;
}

// Replaces the attenuation curve by samples of the old formula. The present volume is worked into
// the key values, so it must have been read before this is called. Keys are made in world units
// and scaled to fractions of the far distance at the end.
void AudioSourceComponent::convertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume) {
    const auto gainAt = [&](float d) {
        return legacyRolloffGain(rolloffFactor, volume, minVolume, maxVolume, d);
    };
    attenuationCurve.keys.clear();
    attenuationCurve.invalidateCache();
    attenuationCurve.addKey(Keyframe(0.0f, gainAt(0.0f)));
    if (farDistance > kLegacyMinimumRange) {
        // Each key lies at twice the distance of the one before, so the keys are dense near the
        // source, where the gain changes fastest. The slopes are measured over a small step on
        // each side of the key.
        for (float d = kLegacyFirstDistance; farDistance > d; d *= 2.0f) {
            const float g = gainAt(d);
            const float h = d / kLegacyTangentDivisor;
            Keyframe key(d, g);
            key.inSlope = (g - gainAt(d - h)) / h;
            key.outSlope = (gainAt(d + h) - g) / h;
            attenuationCurve.addKey(key);
        }
    }
    attenuationCurve.addKey(Keyframe(farDistance, gainAt(farDistance)));
    if (farDistance > 0.0f) {
        const float factor = 1.0f / farDistance;
        for (Keyframe& key : attenuationCurve.keys) {
            // Times shrink by the factor, so slopes must grow by it to keep the shape. With a far
            // distance of 100, a key at 50 with slope -0.02 moves to 0.5 with slope -2.
            key.time *= factor;
            key.inSlope /= factor;
            key.outSlope /= factor;
        }
    }
    attenuationCurve.invalidateCache();
}

} // namespace vireo
