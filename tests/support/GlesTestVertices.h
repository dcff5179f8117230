#pragma once
// The vertex the OpenGL ES device tests draw vertex buffers and streamed chunks with (a position and a
// byte colour) and the input bindings that feed it to the emulation's position and colour slots.

#include "gfx/device/VertexChannels.h"
#include "math/VertexInputBindings.h"

#include <cstdint>

namespace vireo {

struct PositionColourVertex {
    float position[3];
    uint8_t colour[4];
};

inline VertexInputBindings positionColourBindings(bool withColour) {
    VertexInputBindings bindings;
    bindings.slotMask = (1u << 1) | (withColour ? 1u << 2 : 0u);
    bindings.channelOfSlot[1] = kVertexChannelPosition;
    bindings.channelOfSlot[2] = withColour ? static_cast<int8_t>(kVertexChannelColor) : int8_t(-1);
    bindings.channelMask = (1u << kVertexChannelPosition) | (withColour ? 1u << kVertexChannelColor : 0u);
    return bindings;
}

} // namespace vireo
