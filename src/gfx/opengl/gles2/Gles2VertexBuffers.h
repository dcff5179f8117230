#pragma once
// Vertex buffers and the streaming buffer of the OpenGL ES 2 device. A vertex buffer keeps the in-memory
// copy of its streams (BufferedVertexBuffer) and mirrors it in one GL buffer, its indices in another; the
// copies rebuild the GL buffers after a context re-creation. The streaming buffer hands out client memory
// and draws from it. bindGlesVertexChannels maps a pass's input slots to the attribute locations, feeding
// the generating texture units from the position or the normal.

#include "core/containers/DynamicArray.h"
#include "gfx/device/BufferedVertexBuffer.h"
#include "gfx/device/DynamicVertexBuffer.h"

#include <cstdint>

namespace vireo {

class GlesGraphicsDevice;
struct VertexInputBindings;

// The attribute location of an input slot (-1: the slot feeds no attribute).
int32_t glesAttributeLocationOfSlot(int32_t slot);

// Enables and points the attributes of the bound slots at the channels (base: the address or offset of
// the vertex data); returns whether the colour slot is fed by the colour channel.
bool bindGlesVertexChannels(GlesGraphicsDevice& device, const VertexInputBindings& bindings,
                            const VertexChannelLayout& layout,
                            const VertexStreamDesc streams[kVertexStreamCount], const uint8_t* base);

class Gles2VertexBuffer : public BufferedVertexBuffer {
public:
    explicit Gles2VertexBuffer(GlesGraphicsDevice& device);
    ~Gles2VertexBuffer() override;

    void updateVertexData(const VertexDataDescriptor& data) override;
    void updateIndexData(const IndexDataDescriptor& indices) override;
    void draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
              int32_t topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int32_t topology, uint32_t rangeBegin, uint32_t rangeEnd,
                           uint32_t drawnVertexCount) override;
    void unlockStream(int stream) override;
    void releaseDeviceObjects() override;
    void handleContextLoss() override;
    void restoreDeviceStorage() override;
    bool needsCallerVertices() const override { return false; }

private:
    void uploadVertices();
    void uploadIndices();
    void drawRange(const VertexInputBindings& bindings, const uint16_t* clientIndices, uintptr_t indexOffset,
                   uint32_t indexCount, int32_t topology, uint32_t vertexCount);

    GlesGraphicsDevice& device;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint32_t vertexBufferSize = 0;
    DynamicArray<uint16_t> indexCopy;
    DynamicArray<uint16_t> expandedIndices;
};

class Gles2DynamicVertexBuffer : public DynamicVertexBuffer {
public:
    explicit Gles2DynamicVertexBuffer(GlesGraphicsDevice& device);

    bool getChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                  void** outVertices, uint16_t** outIndices) override;
    void releaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void drawChunk(const VertexInputBindings& bindings) override;
    void releaseDeviceObjects() override {}

private:
    GlesGraphicsDevice& device;
    DynamicArray<uint8_t> vertices;
    DynamicArray<uint16_t> indices;
    DynamicArray<uint16_t> quadIndices;
};

} // namespace vireo
