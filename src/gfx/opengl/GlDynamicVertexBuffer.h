#pragma once
// The desktop OpenGL device's streaming buffer: small generated geometry is written into client memory in
// chunks (the engine channels in the mask interleaved in channel order, each in its fixed format) and drawn
// straight from there through the client arrays, with no buffer object bound. The memory is kept from chunk
// to chunk and grows only when a chunk needs more.

#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/VertexChannels.h"

#include <cstdint>

namespace vireo {

class OpenGLGraphicsDevice;

// Chunk topologies: indexed triangles, a strip and quads from the vertices alone, an indexed strip,
// indexed lines and indexed points.
inline constexpr uint32_t kChunkIndexedTriangles = 0;
inline constexpr uint32_t kChunkTriangleStrip = 1;
inline constexpr uint32_t kChunkQuads = 2;
inline constexpr uint32_t kChunkIndexedStrip = 3;
inline constexpr uint32_t kChunkIndexedLines = 4;
inline constexpr uint32_t kChunkIndexedPoints = 5;

class GlDynamicVertexBuffer : public DynamicVertexBuffer {
public:
    explicit GlDynamicVertexBuffer(OpenGLGraphicsDevice& device);
    ~GlDynamicVertexBuffer() override;

    bool getChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                  void** outVertices, uint16_t** outIndices) override;
    void releaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void drawChunk(const VertexInputBindings& bindings) override;
    void releaseDeviceObjects() override {}

    // The primitives the last drawn chunk counted.
    int32_t getLastPrimitiveCount() const { return lastPrimitives; }
    uint32_t getVertexCapacity() const { return vertexCapacity; }

private:
    OpenGLGraphicsDevice& device;
    uint8_t* channelPointers[kVertexChannelCount] = {};
    uint8_t* vertexMemory = nullptr;
    uint32_t vertexCapacity = 0;
    uint16_t* indexMemory = nullptr;
    uint32_t indexCapacity = 0;
    int32_t lastPrimitives = 0;
};

} // namespace vireo
