#pragma once
// VertexInputBindings: which vertex channel feeds which shader input slot of a draw, and whether every
// bound channel sits on its default slot. The shader compiler and the OpenGL back ends fill it for each
// program or pass; the vertex-buffer draws and the streaming buffer of every graphics device receive it
// with each draw. The default flag decides whether draws of a pass may be batched, so every producer of a
// mapping goes through bind, unbindSlot and recomputeDefault: they are the one rule for that flag.
//
// Vertex channels by number: 0 position, 1 normal, 2 colour, 3 first texture coordinate, 4 second texture
// coordinate, 5 tangent (gfx/device/VertexChannels.h names them; this layer sits below it).

#include <cstdint>

namespace vireo {

// The number of vertex channels that have a default slot (0-5).
inline constexpr int kVertexInputDefaultChannelCount = 6;
// The default input slot of channels 0-5: position 1, normal 3, colour 2, first texture coordinate 5,
// second texture coordinate 6, tangent 7.
inline constexpr int8_t kVertexInputDefaultSlots[kVertexInputDefaultChannelCount] = {1, 3, 2, 5, 6, 7};

// The channel's default slot; -1 for a channel that has none (above 5).
constexpr int32_t vertexInputDefaultSlot(int32_t channel) {
    return channel >= 0 && channel < kVertexInputDefaultChannelCount ? kVertexInputDefaultSlots[channel] : -1;
}

struct VertexInputBindings {
    static constexpr int kSlotCount = 29;
    // The highest channel number the bound-channel mask can hold.
    static constexpr int kMaxChannel = 31;

    // The empty mapping: no slot and no channel in use, every slot unbound, and the mapping counts as the
    // default one.
    VertexInputBindings() {
        for (int8_t& channel : channelOfSlot) {
            channel = -1;
        }
    }

    // Feeds the slot (0-28) from the channel (0-31). Slot 0 is never entered in the table or the slot mask;
    // the channel's bit is always set. While the mapping is still the default one it stays so only when
    // the slot is the channel's default slot; once cleared, the flag stays cleared until recomputeDefault.
    void bind(int32_t channel, int32_t slot);
    // Empties the slot (0-28) and recomputes the default flag. The bound-channel mask keeps the channel.
    void unbindSlot(int32_t slot);
    // The flag from the table alone: set exactly when every filled slot holds a channel whose default slot
    // it is.
    void recomputeDefault();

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
