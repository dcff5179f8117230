/*
 * Hands out client memory for one chunk at a time and draws it with a single GL call. The calls go
 * in the order getChunk, releaseChunk, drawChunk: the first sizes the memory and fixes mask,
 * topology and stride, the second records the counts really written and works out where each
 * channel starts, the third binds those pointers and draws. A released chunk can be drawn until
 * the next getChunk, which may free the memory behind its pointers. A zero channelMask marks a
 * chunk with nothing to draw.
 */
#include "gfx/opengl/GlDynamicVertexBuffer.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlEnums.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "math/VertexInputBindings.h"

#include <algorithm>

namespace vireo {

namespace {

using namespace glenum;

// Any value other than these two, an unknown one included, counts as indexed, which matches the
// default case of drawChunk's switch.
bool isIndexedChunk(uint32_t topology) {
    return topology != kChunkTriangleStrip && topology != kChunkQuads;
}

// Frees the old block first, then takes one of the new size.
template <typename T> void growBlock(T*& memory, uint32_t& capacity, uint32_t bytes) {
    if (bytes <= capacity) {
        return;
    }
    // The old contents are not carried over, so pointers from an earlier getChunk are dead after a
    // growth. If the allocation fails the capacity becomes 0 and the next request tries again.
    VIREO_FREE(kMemLabelGfxDevice, memory);
    memory = static_cast<T*>(VIREO_MALLOC(kMemLabelGfxDevice, bytes));
    capacity = memory != nullptr ? bytes : 0;
}

} // namespace

GlDynamicVertexBuffer::GlDynamicVertexBuffer(OpenGLGraphicsDevice& owner) : device(owner) {}

GlDynamicVertexBuffer::~GlDynamicVertexBuffer() {
    VIREO_FREE(kMemLabelGfxDevice, vertexMemory);
    VIREO_FREE(kMemLabelGfxDevice, indexMemory);
}

bool GlDynamicVertexBuffer::getChunk(uint32_t mask, uint32_t vertices, uint32_t indices,
                                     uint32_t chunkTopology, void** outVertices, uint16_t** outIndices) {
    locked = 1;
    channelMask = mask;
    topology = chunkTopology;
    stride = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        if ((mask & (1u << channel)) != 0) {
            stride += static_cast<uint32_t>(vertexChannelByteSize(channel));
        }
    }
    // A request for zero vertices still reserves room for 8. With a 24-byte stride, 100 vertices
    // need 2400 bytes.
    growBlock(vertexMemory, vertexCapacity, stride * (vertices != 0 ? vertices : 8u));
    *outVertices = vertexMemory;
    if (outIndices != nullptr) {
        *outIndices = nullptr;
    }
    if (isIndexedChunk(chunkTopology) && indices != 0) {
        growBlock(indexMemory, indexCapacity, indices * 2u);
        if (outIndices != nullptr) {
            *outIndices = indexMemory;
        }
    }
    return vertexMemory != nullptr;
}

void GlDynamicVertexBuffer::releaseChunk(uint32_t vertices, uint32_t indices) {
    locked = 0;
    vertexCount = vertices;
    indexCount = indices;
    if (vertices == 0 || (isIndexedChunk(topology) && indices == 0)) {
        // Nothing will be drawn.
        channelMask = 0;
        return;
    }
    // Offsets grow in the same channel order as the stride sum in getChunk: a 12-byte channel
    // followed by a 4-byte one start at 0 and 12 in a 16-byte vertex.
    uint32_t offset = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        channelPointers[channel] = nullptr;
        if ((channelMask & (1u << channel)) != 0) {
            channelPointers[channel] = vertexMemory + offset;
            offset += static_cast<uint32_t>(vertexChannelByteSize(channel));
        }
    }
}

void GlDynamicVertexBuffer::drawChunk(const VertexInputBindings& bindings) {
    lastPrimitives = 0;
    if (channelMask == 0) {
        return;
    }
    // With a buffer object bound, GL would read the client pointers set below as offsets into that
    // buffer.
    device.unbindGlBuffers();
    device.beforeDraw(false);
    device.clearRequestedClientArrays();
    for (int32_t slot = 0; slot < VertexInputBindings::kSlotCount; ++slot) {
        if ((bindings.slotMask & (1u << slot)) == 0) {
            continue;
        }
        const int32_t channel = bindings.channelOfSlot[slot];
        // A slot fed by a channel this chunk lacks is skipped, because its channelPointers entry
        // is null.
        if (channel < 0 || channel >= kVertexChannelCount || (channelMask & (1u << channel)) == 0) {
            continue;
        }
        device.setVertexChannelArrayFromFormat(slot, channel, static_cast<int32_t>(stride),
                                               channelPointers[channel]);
    }
    device.updateClientArrayStates();
    device.prepareDraw();
    const int32_t vertices = static_cast<int32_t>(vertexCount);
    const int32_t indices = static_cast<int32_t>(indexCount);
    switch (topology) {
    case kChunkTriangleStrip:
        gl().drawArrays(GL_TRIANGLE_STRIP, 0, vertices);
        // Five vertices make three triangles; the max keeps a single vertex from counting as -1.
        lastPrimitives = std::max(0, vertices - 2);
        break;
    case kChunkQuads:
        gl().drawArrays(GL_QUADS, 0, vertices);
        // A quad counts as two triangles, so 8 vertices give 4 primitives.
        lastPrimitives = vertices / 2;
        break;
    case kChunkIndexedStrip:
        gl().drawElements(GL_TRIANGLE_STRIP, indices, GL_UNSIGNED_SHORT, indexMemory);
        lastPrimitives = std::max(0, indices - 2);
        break;
    case kChunkIndexedLines:
        gl().drawElements(GL_LINES, indices, GL_UNSIGNED_SHORT, indexMemory);
        lastPrimitives = indices / 2;
        break;
    case kChunkIndexedPoints:
        gl().drawElements(GL_POINTS, indices, GL_UNSIGNED_SHORT, indexMemory);
        lastPrimitives = indices;
        break;
    default:
        gl().drawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, indexMemory);
        lastPrimitives = indices / 3;
        break;
    }
    if (!GraphicsDevice::isDrawingDynamicBatch()) {
        device.addDrawStats(lastPrimitives, vertices, 1);
    }
}

} // namespace vireo
