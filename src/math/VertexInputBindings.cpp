// VertexInputBindings: the one rule for filling a channel-to-slot mapping and its default flag.

#include "math/VertexInputBindings.h"

#include "core/log/Assert.h"

namespace vireo {

void VertexInputBindings::bind(int32_t channel, int32_t slot) {
    // Checked again after the assertion because a bad value would index past the table or shift
    // beyond the mask.
    const bool inRange = slot >= 0 && slot < kSlotCount && channel >= 0 && channel <= kMaxChannel;
    VIREO_ASSERT(inRange, "an input slot is 0-28 and a vertex channel 0-31");
    if (!inRange) {
        return;
    }
    // Slot 0 feeds nothing the table tracks: only the channel is recorded.
    if (slot != 0) {
        channelOfSlot[slot] = static_cast<int8_t>(channel);
        slotMask |= 1u << static_cast<uint32_t>(slot);
    }
    channelMask |= 1u << static_cast<uint32_t>(channel);
    // Normal in slot 3 keeps the flag, in slot 4 clears it. No channel has default slot 0, so
    // binding to that slot clears it as well.
    if (isDefault != 0) {
        isDefault = vertexInputDefaultSlot(channel) == slot ? 1 : 0;
    }
}

void VertexInputBindings::unbindSlot(int32_t slot) {
    const bool inRange = slot >= 0 && slot < kSlotCount;
    VIREO_ASSERT(inRange, "an input slot is 0-28");
    if (!inRange) {
        return;
    }
    slotMask &= ~(1u << static_cast<uint32_t>(slot));
    channelOfSlot[slot] = -1;
    // Removing the last misplaced channel can set the flag again, which bind by itself cannot.
    recomputeDefault();
}

// An empty table counts as default, and bindings to slot 0 have no influence since they are not in
// it.
void VertexInputBindings::recomputeDefault() {
    isDefault = 1;
    for (int32_t slot = 0; slot < kSlotCount && isDefault != 0; ++slot) {
        const int32_t channel = channelOfSlot[slot];
        if (channel >= 0 && vertexInputDefaultSlot(channel) != slot) {
            isDefault = 0;
        }
    }
}

} // namespace vireo
