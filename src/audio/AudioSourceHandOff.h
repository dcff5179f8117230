#pragma once
// The sources' 3D hand-off of one update, packed: one engine entry per channel (position, velocity, cone
// axis and the curves' values of its source's entity) in one array the update walks, the owner of each
// entry beside it, and what every source of the update shares (the clock's inverse delta and the
// listener's position). The manager keeps one and reuses its arrays every frame, so the update allocates
// nothing once they have grown; the engine takes the whole array in one batched call.

#include "audio-engine/AudioEngineChannel.h"
#include "core/containers/DynamicArray.h"
#include "math/Vector.h"

namespace vireo {

class AudioSourceComponent;
class AudioSourceFrameTable;
class Entity;
struct AdditionalPlayback;

struct AudioSourceHandOffOwner {
    AudioSourceComponent* source = nullptr;
    // The one-shot record of the entry, null for the source's main channel.
    AdditionalPlayback* record = nullptr;
    // Null for the entries of the frame table, whose source gives its entity when it is needed.
    Entity* entity = nullptr;
    // The source's slot in the frame table the entry was collected from, or -1.
    int32_t slot = -1;
    // With a listener, the entity's distance over the source's far distance (the low-pass reads it).
    bool hasDistance = false;
    float normalisedDistance = 0.0f;
};

struct AudioSourceHandOff {
    explicit AudioSourceHandOff(MemoryLabel label) : values(label), owners(label) {}

    // Empties the arrays and reads the clock and the manager's first listener.
    void begin();
    // Hands every entry to the engine in one call, then gives each source its channels' results.
    void apply();
    // The result of a frame-table entry that stands alone for its source (its main channel, handed off
    // or not) taken into its slot; false for any other entry, which the source takes.
    bool finishSlotEntry(size_t index);

    DynamicArray<AudioChannel3dValues> values;
    DynamicArray<AudioSourceHandOffOwner> owners;
    float inverseDelta = 0.0f;
    bool hasListener = false;
    Vector3 listenerPosition{0.0f, 0.0f, 0.0f};
    // The frame table the entries came from and its removal count when they were collected.
    AudioSourceFrameTable* frames = nullptr;
    uint64_t framesRemovals = 0;
};

} // namespace vireo
