#pragma once
// VertexInputBindings: which vertex channel feeds which shader input slot of a draw. The shader compiler
// fills it for each program; the vertex-buffer draws and the streaming buffer of every graphics device
// receive it with each draw.

#include <cstdint>

namespace vireo {

struct VertexInputBindings {
    static constexpr int kSlotCount = 29;

    // The empty mapping: no slot and no channel in use, every slot unbound, and the mapping counts as the
    // default one.
    VertexInputBindings() {
        for (int8_t& channel : channelOfSlot) {
            channel = -1;
        }
    }

    uint32_t slotMask = 0;    // bit s: input slot s is fed
    uint32_t channelMask = 0; // bit c: vertex channel c feeds some slot
    int8_t channelOfSlot[kSlotCount];
    uint8_t isDefault = 1; // every bound channel sits on its default slot
    // The flags of the pass the mapping was made for (kPassRestrictedDynamicBatch).
    uint32_t passFlags = 0;
};

// A pass that a device with the dynamic-batch restriction draws without dynamic batches.
inline constexpr uint32_t kPassRestrictedDynamicBatch = 0x20;

} // namespace vireo
