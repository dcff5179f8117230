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
// the vertex data); returns whether the colour slot is fed by the colour channel. With streamBuffers each
// stream's channels are read from that stream's own GL buffer (base and the streams' offsets then count
// within it).
bool bindGlesVertexChannels(GlesGraphicsDevice& device, const VertexInputBindings& bindings,
                            const VertexChannelLayout& layout,
                            const VertexStreamDesc streams[kVertexStreamCount], const uint8_t* base,
                            const uint32_t* streamBuffers = nullptr);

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

// A ring of GL buffers for streamed data: each upload goes to the next buffer, so the driver never waits
// for a buffer the GPU may still read. A mapped ring orphans its one buffer and maps it for writing.
class GlesStreamRing {
public:
    GlesStreamRing(uint32_t target, uint32_t ringSize, int32_t bufferCount, bool mapped);
    ~GlesStreamRing();
    GlesStreamRing(const GlesStreamRing&) = delete;
    GlesStreamRing& operator=(const GlesStreamRing&) = delete;

    // Writable space for size bytes: the mapped buffer, or the memory copy; null when mapping fails.
    uint8_t* acquire(uint32_t size);
    // The GL buffer that holds the size bytes written (0 when there is none).
    uint32_t commit(uint32_t size);
    // The storage size of the buffer the next upload goes to.
    uint32_t currentBufferSize() const;
    int32_t bufferCount() const { return static_cast<int32_t>(names.size()); }
    uint32_t nominalSize() const { return ringSize; }
    bool isMapped() const { return mapped; }
    // Deletes the buffers (with their accounting), or only forgets them when their context is gone.
    void release(bool forgetOnly);

private:
    void createNames();

    uint32_t target;
    uint32_t ringSize;
    bool mapped;
    DynamicArray<uint32_t> names;
    DynamicArray<uint32_t> sizes;
    int32_t next = 0;
    DynamicArray<uint8_t> copy;
    uint32_t usedSize = 0;
    uint8_t* mappedPointer = nullptr;
};

// The shared element buffer of quads: 16380 quads of six indices each.
inline constexpr uint32_t kGles2QuadIndexBufferQuads = 16380;

class Gles2DynamicVertexBuffer : public DynamicVertexBuffer {
public:
    explicit Gles2DynamicVertexBuffer(GlesGraphicsDevice& device);
    ~Gles2DynamicVertexBuffer() override;

    bool getChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                  void** outVertices, uint16_t** outIndices) override;
    void releaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void drawChunk(const VertexInputBindings& bindings) override;
    void releaseDeviceObjects() override { releaseBuffers(false); }
    // After a context re-creation: every GL name is forgotten (the rings make new ones on use).
    void forgetDeviceObjects() { releaseBuffers(true); }

    // Streaming space outside chunks (immediate batches): forceGl streams through a ring also when the
    // device draws chunks from client memory.
    uint8_t* acquireStreamSpace(uint32_t target, uint32_t size, bool forceGl);
    // The GL buffer holding the bytes (0 for client memory).
    uint32_t commitStreamSpace(uint32_t size, bool forceGl);

    // The rings the last chunk streamed through (null: client memory, or no indices of a ring).
    const GlesStreamRing* lastVertexRing() const { return vertexRing; }
    const GlesStreamRing* lastIndexRing() const { return indexRing; }
    uint32_t quadIndexBufferName() const { return quadIndexBuffer; }

private:
    GlesStreamRing& chooseRing(uint32_t target, uint32_t size);
    void releaseBuffers(bool forgetOnly);
    bool usesClientMemory() const;
    uint32_t ensureQuadIndexBuffer();

    GlesGraphicsDevice& device;
    DynamicArray<uint8_t> vertices;
    DynamicArray<uint16_t> indices;
    // Small and large rings (vertices and indices), or with buffer mapping one mapped ring of each.
    GlesStreamRing* smallVertexRing = nullptr;
    GlesStreamRing* smallIndexRing = nullptr;
    GlesStreamRing* largeVertexRing = nullptr;
    GlesStreamRing* largeIndexRing = nullptr;
    GlesStreamRing* vertexRing = nullptr; // in use
    GlesStreamRing* indexRing = nullptr;
    GlesStreamRing* streamRing = nullptr; // of acquireStreamSpace
    uint8_t* vertexPointer = nullptr;
    uint16_t* indexPointer = nullptr;
    uint32_t vertexBufferName = 0;
    uint32_t indexBufferName = 0;
    uint32_t quadIndexBuffer = 0;
    uint8_t chunkUsesQuadIndices = 0;
};

} // namespace vireo
