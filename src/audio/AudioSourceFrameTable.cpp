/*
 * Keeps one slot per registered source in a dense array and turns those slots into the channel
 * entries of a hand-off. place and remove maintain a two-way link: the slot points at its source,
 * while the source and its owner ticket hold the slot's index, so moving a slot means rewriting
 * both. writeSettings copies a source's state into its slot and ends with writePlacement, which
 * reads the transform. collect then walks the slots for one update mode, taking velocity from the
 * last handed-off position, which it reads but does not advance.
 */
#include "audio/AudioSourceFrameTable.h"

#include "audio/AudioClipAsset.h"
#include "audio/AudioFilterComponents.h"
#include "audio/AudioSourceComponent.h"
#include "audio/AudioSourceHandOff.h"
#include "audio/AudioSpatial.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

// A curve of one key is read as that key's value: the slot keeps it, and the flag says it does.
void frameSlotReadCurve(const KeyframeCurve& curve, uint8_t keyFlag, float& value, uint8_t& flags) {
    // With no key or several keys, value keeps whatever the slot held before and the flag stays
    // clear, which sends frameSlotCurveAt to the source's curve instead of the stale number.
    if (curve.keyCount() == 1) {
        value = curve.keys[0].value;
        flags |= keyFlag;
    }
}

// The curve's value at the normalised distance: the slot's key, or the source's curve.
float frameSlotCurveAt(const AudioSourceFrameSlot& slot, uint8_t keyFlag, float key, KeyframeCurve& curve,
                       float normalised) {
    return (slot.flags & keyFlag) != 0 ? key : audioSourceCurveAt(curve, normalised);
}

} // namespace

// A source already in this table keeps its slot and last position and only has its settings
// rewritten.
void AudioSourceFrameTable::place(AudioSourceComponent& source) {
    if (source.frameTable != this) {
        // Leaving another table first brings the last handed-off position back into the source,
        // where the new slot picks it up below; the next velocity is then measured from there
        // rather than from the origin.
        remove(source);
        source.frameTable = this;
        source.frameSlot = static_cast<int32_t>(slots.size());
        slots.pushBack(AudioSourceFrameSlot{});
        slots.back().lastPosition = source.lastPosition;
    }
    writeSettings(source);
}

void AudioSourceFrameTable::remove(AudioSourceComponent& source) {
    if (source.frameTable == nullptr) {
        return;
    }
    // frameSlot indexes the table that owns it, so the removal has to run there.
    if (source.frameTable != this) {
        source.frameTable->remove(source);
        return;
    }
    const size_t index = static_cast<size_t>(source.frameSlot);
    // Must be read before the last slot is copied over this one.
    source.lastPosition = slots[index].lastPosition;
    setAudioChannelOwnerFrameSlot(slots[index].ownerWord, -1);
    source.frameTable = nullptr;
    source.frameSlot = -1;
    const size_t last = slots.size() - 1;
    // Fills the gap so the array stays dense. Removing index 0 of three slots copies slot 2 to
    // index 0, sets that source's frameSlot and ticket to 0, and leaves two slots. Slot order is
    // therefore not stable, and an index kept across a removal may name another source.
    if (index != last) {
        slots[index] = slots[last];
        slots[index].source->frameSlot = static_cast<int32_t>(index);
        setAudioChannelOwnerFrameSlot(slots[index].ownerWord, static_cast<int32_t>(index));
    }
    slots.popBack();
    ++removals;
}

void AudioSourceFrameTable::clear() {
    for (AudioSourceFrameSlot& slot : slots) {
        setAudioChannelOwnerFrameSlot(slot.ownerWord, -1);
        slot.source->lastPosition = slot.lastPosition;
        slot.source->frameTable = nullptr;
        slot.source->frameSlot = -1;
    }
    slots.clear();
    ++removals;
}

void AudioSourceFrameTable::writeSettings(AudioSourceComponent& source) {
    AudioSourceFrameSlot& slot = slots[static_cast<size_t>(source.frameSlot)];
    slot.source = &source;
    slot.channel = source.channel;
    // A new slot starts with word 0, and the source's word can change once it gets its ticket. The
    // old ticket is detached first, so that two tickets never name this slot.
    if (slot.ownerWord != source.ownerWord) {
        setAudioChannelOwnerFrameSlot(slot.ownerWord, -1);
        slot.ownerWord = source.ownerWord;
    }
    setAudioChannelOwnerFrameSlot(slot.ownerWord, source.frameSlot);
    slot.updateMode = source.updateMode;
    slot.attenuationMode = source.attenuationMode;
    slot.nearDistance = source.nearDistance;
    slot.farDistance = source.farDistance;
    setAudioChannelOwnerRolloff(slot.ownerWord, slot.attenuationMode, slot.nearDistance);
    uint8_t flags = 0;
    frameSlotReadCurve(source.positionalLevelCurve, kSourceSlotLevelIsKey, slot.positionalLevel, flags);
    frameSlotReadCurve(source.speakerSpreadCurve, kSourceSlotSpreadIsKey, slot.speakerSpread, flags);
    if (source.getClip() != nullptr) {
        flags |= kSourceSlotHasClip;
    }
    if (!source.additionalPlaybacks.empty()) {
        flags |= kSourceSlotHasOneShots;
    }
    Entity* entity = source.getEntity();
    if (entity != nullptr && entity->findComponentDerivedFrom(LowPassFilterComponent::kClassId) != nullptr) {
        flags |= kSourceSlotMayHaveLowPass;
    }
    // Replaces the whole flag byte, the transform bit included, so writePlacement has to follow to
    // set that bit again.
    slot.flags = flags;
    writePlacement(source);
}

void AudioSourceFrameTable::writePlacement(AudioSourceComponent& source) {
    AudioSourceFrameSlot& slot = slots[static_cast<size_t>(source.frameSlot)];
    Entity* entity = source.getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        // Position and cone axis keep their old values here; the cleared bit is what stops collect
        // from sending them.
        slot.flags &= static_cast<uint8_t>(~kSourceSlotHasTransform);
        return;
    }
    Quaternion rotation;
    transform->getWorldPositionAndRotation(slot.position, rotation);
    slot.coneAxis = audioSourceConeAxis(rotation);
    slot.flags |= kSourceSlotHasTransform;
}

void AudioSourceFrameTable::collect(AudioSourceHandOff& handOff, int32_t mode) {
    handOff.frames = this;
    handOff.framesRemovals = removals;
    // Room for an entry a slot, made once; a source's one-shots add theirs beyond it.
    size_t at = handOff.values.size();
    handOff.values.resizeUninitialized(at + slots.size(), true);
    handOff.owners.resizeUninitialized(at + slots.size(), true);
    // slot refers into the array itself, so the calls made inside this loop must not add or remove
    // slots.
    for (size_t i = 0; i < slots.size(); ++i) {
        AudioSourceFrameSlot& slot = slots[i];
        if (slot.updateMode == kAudioUpdateModeUndecided) {
            slot.updateMode = slot.source->decideUpdateMode();
        }
        const bool oneShots = (slot.flags & kSourceSlotHasOneShots) != 0;
        // A source with one-shots but no main channel still passes: its entry, with handle 0,
        // serves as the template the one-shots copy.
        if (slot.updateMode != mode || (slot.channel == 0 && !oneShots)) {
            continue;
        }
        // The curves' values first, then the entry and its owner written once, field by field: made by
        // default and then changed, every default would be stored before the value that replaces it.
        const bool placed = (slot.flags & kSourceSlotHasTransform) != 0;
        const bool heard = placed && handOff.hasListener;
        const bool spreads = heard && (slot.flags & kSourceSlotHasClip) != 0;
        float share = 1.0f, spread = 0.0f, normalised = 0.0f;
        if (heard) {
            // The distance only where a curve of several keys or a low-pass filter reads it.
            const uint8_t keys = (slot.flags & kSourceSlotHasClip) != 0
                                     ? kSourceSlotLevelIsKey | kSourceSlotSpreadIsKey
                                     : kSourceSlotLevelIsKey;
            // The spread key counts only with a clip, since the spread is not sent otherwise.
            // Flags 0x0B (transform, level key, clip) masked with 0x06 give 0x02, so the distance
            // is computed; without the clip, 0x03 masked with 0x02 matches and the square root is
            // skipped.
            const bool distanceRead =
                (slot.flags & keys) != keys || (slot.flags & kSourceSlotMayHaveLowPass) != 0;
            // Not clamped: 750 units at a far distance of 500 gives 1.5, which audioSourceCurveAt
            // brings back inside the curve's keys.
            normalised = distanceRead
                             ? lengthVector3(slot.position - handOff.listenerPosition) / slot.farDistance
                             : 0.0f;
            share = frameSlotCurveAt(slot, kSourceSlotLevelIsKey, slot.positionalLevel,
                                     slot.source->positionalLevelCurve, normalised);
            if (spreads) {
                // The curve holds a fraction of the full circle: 0.25 becomes 90 degrees.
                spread = static_cast<float>(frameSlotCurveAt(slot, kSourceSlotSpreadIsKey, slot.speakerSpread,
                                                             slot.source->speakerSpreadCurve, normalised) *
                                            kSourceSpreadScale);
            }
        }
        // Every channel of the source gets the entity's velocity over the update's step. Without a
        // transform the placement is not sent and not read.
        const float inverseDelta = handOff.inverseDelta;
        // Built in place because the resize left this element unconstructed. A move of 0.5 units
        // with an inverse delta of 50 gives a velocity of 25 units per second.
        new (handOff.values.data() + at)
            AudioChannel3dValues{.handle = slot.channel,
                                 .position = {slot.position.x, slot.position.y, slot.position.z},
                                 .velocity = {(slot.position.x - slot.lastPosition.x) * inverseDelta,
                                              (slot.position.y - slot.lastPosition.y) * inverseDelta,
                                              (slot.position.z - slot.lastPosition.z) * inverseDelta},
                                 .coneAxis = {slot.coneAxis.x, slot.coneAxis.y, slot.coneAxis.z},
                                 .positionalShare = share,
                                 .spreadAngle = spread,
                                 .sendPositionalShare = heard,
                                 .sendSpreadAngle = spreads,
                                 .skipPaused = true,
                                 .skipStopped = false,
                                 .sendValues = placed};
        // The slot index is i, not at: skipped slots and one-shots make the two differ.
        new (handOff.owners.data() + at) AudioSourceHandOffOwner{.source = slot.source,
                                                                 .slot = static_cast<int32_t>(i),
                                                                 .hasDistance = heard,
                                                                 .normalisedDistance = normalised};
        if (!oneShots) {
            ++at;
            continue;
        }
        // The one-shots' entries go before the main channel's, from this one; then the room for the slots
        // still to come is made again.
        handOff.values.resizeUninitialized(at + 1);
        handOff.owners.resizeUninitialized(at + 1);
        slot.source->appendOneShotEntries(handOff, at);
        // With five slots, i = 1 and two one-shots beside a main channel starting at entry 0, the
        // arrays now hold three entries; at becomes 3 and room for the three remaining slots makes
        // six.
        at = handOff.values.size();
        handOff.values.resizeUninitialized(at + slots.size() - i - 1, true);
        handOff.owners.resizeUninitialized(at + slots.size() - i - 1, true);
    }
    // Cuts off the room of skipped slots, whose elements were never constructed and must not reach
    // the engine.
    handOff.values.resizeUninitialized(at);
    handOff.owners.resizeUninitialized(at);
}

} // namespace vireo
