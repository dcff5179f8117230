#pragma once
// DynamicVertexBuffer: the base of every back end's streaming buffer, from which dynamic geometry is drawn
// in chunks. A caller asks for a chunk (getChunk), writes its vertices (and indices, for indexed
// topologies), releases it with the counts actually written, and draws it.

#include <cstdint>

namespace vireo {

struct VertexInputBindings;

class DynamicVertexBuffer {
public:
    DynamicVertexBuffer() = default;
    virtual ~DynamicVertexBuffer() = default;
    DynamicVertexBuffer(const DynamicVertexBuffer&) = delete;
    DynamicVertexBuffer& operator=(const DynamicVertexBuffer&) = delete;

    // Records mask and topology, computes the stride from the mask, marks the chunk locked and hands out
    // writable memory for vertexCount vertices and, when the topology takes indices, indexCount 16-bit
    // indices. False when no memory can be had.
    virtual bool getChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                          void** outVertices, uint16_t** outIndices) = 0;
    // Clears locked and records the counts actually written.
    virtual void releaseChunk(uint32_t vertexCount, uint32_t indexCount) = 0;
    // Draws the released chunk; nothing for an empty chunk.
    virtual void drawChunk(const VertexInputBindings& bindings) = 0;
    // Called when the device releases all its resources.
    virtual void releaseDeviceObjects() = 0;

    // The current chunk.
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t topology = 0;
    uint8_t locked = 0;
};

// The topology and the count (of vertices or of indices) by which a draw of the released chunk is counted
// in the frame statistics, from its kind (0 indexed triangles, 1 a strip, 2 quads, 3 an indexed strip,
// 4 indexed lines, 5 indexed points; any other as indexed triangles) and its counts. A front end that
// stands before a back end's buffer counts by the same shape as the back end's own buffer.
void dynamicChunkDrawShape(const DynamicVertexBuffer& chunk, int32_t& topology, int32_t& count);

} // namespace vireo
