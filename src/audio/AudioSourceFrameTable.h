#pragma once
// The playing sources' per-frame state, packed: one slot for each source in the audio manager's playing
// list, holding what the frame's hand-off reads -- the entity's position and the position handed off last,
// the cone axis, the far distance, the curves' values where a curve is a single key, the main channel and
// the update mode. The slots are kept current where those change: the source's setters and play life write
// their slot through, the entity's transform change notices bring the position and the cone axis, and a
// source that leaves the playing list gives its slot up (the last slot takes its place). The frame pass
// walks this array alone and appends the engine's entries to the hand-off, which the engine takes in one
// batched call; only a source with one-shots, a curve of several keys or a low-pass filter is read beyond
// its slot.

#include "audio-engine/AudioEngineTypes.h"
#include "core/containers/DynamicArray.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class AudioSourceComponent;
struct AudioSourceHandOff;

// Slot flags.
// The entity has a transform: the slot's position and cone axis are its world values.
inline constexpr uint8_t kSourceSlotHasTransform = 0x01;
// The positional-level (spread) curve is one key, whose value the slot holds.
inline constexpr uint8_t kSourceSlotLevelIsKey = 0x02;
inline constexpr uint8_t kSourceSlotSpreadIsKey = 0x04;
// The source has a clip: the spread angle goes to the channels.
inline constexpr uint8_t kSourceSlotHasClip = 0x08;
// The source plays one-shots: their entries come before the main channel's.
inline constexpr uint8_t kSourceSlotHasOneShots = 0x10;
// The entity may hold a low-pass filter that follows the distance (looked up when the channels took their
// values; cleared when none is found).
inline constexpr uint8_t kSourceSlotMayHaveLowPass = 0x20;

struct AudioSourceFrameSlot {
    AudioSourceComponent* source = nullptr;
    AudioEngineChannelHandle channel = 0;
    // The source's ticket in the channel-owner table, which names this slot.
    uint32_t ownerWord = 0;
    int32_t updateMode = 0;
    int32_t attenuationMode = 0;
    float nearDistance = 0.0f;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 lastPosition{0.0f, 0.0f, 0.0f};
    Vector3 coneAxis{0.0f, 0.0f, 1.0f};
    float farDistance = 0.0f;
    float positionalLevel = 1.0f;
    float speakerSpread = 0.0f;
    uint8_t flags = 0;
};

class AudioSourceFrameTable {
public:
    explicit AudioSourceFrameTable(MemoryLabel label) : slots(label) {}
    ~AudioSourceFrameTable() { clear(); }
    AudioSourceFrameTable(const AudioSourceFrameTable&) = delete;
    AudioSourceFrameTable& operator=(const AudioSourceFrameTable&) = delete;

    // Gives the source a slot (when it has none) and writes the whole slot from the source.
    void place(AudioSourceComponent& source);
    // Gives the source's slot up; its last handed-off position goes back to the source. Nothing without one.
    void remove(AudioSourceComponent& source);
    // Every source lets go of its slot.
    void clear();
    // The slot's settings, curves and channel from the source, and its position and cone axis from the
    // entity's transform.
    void writeSettings(AudioSourceComponent& source);
    void writePlacement(AudioSourceComponent& source);
    // Appends the entries of every slot whose update mode is mode: one per channel (one-shots first, then
    // the main channel), with the owner's slot index.
    void collect(AudioSourceHandOff& handOff, int32_t mode);

    size_t size() const { return slots.size(); }
    AudioSourceFrameSlot& operator[](size_t index) { return slots[index]; }
    const AudioSourceFrameSlot& operator[](size_t index) const { return slots[index]; }
    // Counts the slots given up, so that a hand-off whose sources left mid-frame stops trusting the slot
    // indices it collected.
    uint64_t removalCount() const { return removals; }

private:
    DynamicArray<AudioSourceFrameSlot> slots;
    uint64_t removals = 0;
};

} // namespace vireo
