#pragma once
// The vertex buffers and the streaming buffer of the OpenGL ES 3 device, on the buffer pool. A vertex
// buffer keeps the in-memory copy of its streams (BufferedVertexBuffer) and, per stream, a ring of three
// pooled buffers: a rewrite goes to the next one when the GPU may still read the current one. Its indices
// live in a pooled buffer beside their copy; GPU skinning writes into a ring of three transform-feedback
// buffers that then stand in for stream 0. The streaming buffer writes large chunks into mapped pooled
// buffers and keeps small ones in memory.

#include "core/containers/DynamicArray.h"
#include "gfx/device/BufferedVertexBuffer.h"
#include "gfx/device/DynamicVertexBuffer.h"

#include <cstdint>

namespace vireo {

class GlesGraphicsDevice;
class GLES3PooledBuffer;

// Chunk parts of at least this many bytes (rounded up to 64) go through pooled buffers.
inline constexpr uint32_t kGles3PooledChunkBytes = 1024;

class GLES3VertexBuffer : public BufferedVertexBuffer {
public:
    explicit GLES3VertexBuffer(GlesGraphicsDevice& device);
    ~GLES3VertexBuffer() override;

    void updateVertexData(const VertexDataDescriptor& data) override;
    void updateIndexData(const IndexDataDescriptor& indices) override;
    void draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
              int32_t topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int32_t topology, uint32_t rangeBegin, uint32_t rangeEnd,
                           uint32_t drawnVertexCount) override;
    // With buffer mapping, a stream write goes straight into the stream's next free pooled buffer, mapped
    // unsynchronised (the ring never hands out a buffer the GPU may still read); without it, into the
    // memory copy, which the unlock uploads.
    bool lockStream(StreamWriteWindow& window, int stream) override;
    void unlockStream(int stream) override;
    // True after a context loss when a stream's last write went to the device only (a mapped write): the
    // memory copy could not restore it, so the owner must hand the vertices in again.
    bool isVertexDataLost() const override { return vertexDataLost != 0; }
    void releaseDeviceObjects() override;
    void handleContextLoss() override;
    void restoreDeviceStorage() override;
    bool needsCallerVertices() const override { return false; }
    int32_t deviceMemoryBytes() const override;

    // The buffer the next skinning pass writes size bytes into (the ring advances past a buffer in
    // flight); from then on draws read stream 0 from the last buffer written.
    GLES3PooledBuffer* transformFeedbackOutput(uint32_t size);
    // The current buffer of a stream's ring (null when the stream has none).
    GLES3PooledBuffer* streamBuffer(int stream) const;
    GLES3PooledBuffer* indexBuffer() const { return indices; }
    // The feedback buffer skinning wrote last (null before the first skinning pass).
    GLES3PooledBuffer* lastTransformFeedbackOutput() const {
        return skinnedOutput != 0 ? feedback[feedbackPosition] : nullptr;
    }

private:
    struct StreamRing {
        GLES3PooledBuffer* buffers[3] = {};
        int32_t position = 0;
        uint32_t size = 0;
    };

    void releaseStreams();
    // The ring's buffer the next write of size bytes goes to (the ring advances past a buffer in flight).
    GLES3PooledBuffer* writableStreamBuffer(int stream, uint32_t size);
    void uploadStream(int stream);
    void uploadIndices();
    int32_t streamKind(int stream) const;
    void drawWithIndexBuffer(const VertexInputBindings& bindings, GLES3PooledBuffer* elementBuffer,
                             uintptr_t firstIndexByte, uint32_t indexCount, int32_t topology,
                             uint32_t vertexCount);
    // Quads as triangles in a temporary buffer (released after the draw).
    GLES3PooledBuffer* temporaryIndices(const uint16_t* source, uint32_t count, bool quads, uint32_t& drawn);

    GlesGraphicsDevice& device;
    StreamRing rings[kVertexStreamCount];
    GLES3PooledBuffer* indices = nullptr;
    DynamicArray<uint16_t> indexCopy;
    DynamicArray<uint16_t> expanded;
    GLES3PooledBuffer* feedback[3] = {};
    int32_t feedbackPosition = 0;
    uint8_t skinnedOutput = 0;
    // Per stream: open as a mapping; last written through a mapping (the copy does not hold it).
    uint8_t streamMapped[kVertexStreamCount] = {};
    uint8_t copyBehind[kVertexStreamCount] = {};
    uint8_t vertexDataLost = 0;
};

class GLES3DynamicVertexBuffer : public DynamicVertexBuffer {
public:
    explicit GLES3DynamicVertexBuffer(GlesGraphicsDevice& device);
    ~GLES3DynamicVertexBuffer() override;

    bool getChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                  void** outVertices, uint16_t** outIndices) override;
    void releaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void drawChunk(const VertexInputBindings& bindings) override;
    void releaseDeviceObjects() override;
    // Drops the pending chunk (its pooled buffers go back to the pool).
    void discard();
    // After the context was lost: every pooled buffer forgets its name.
    void forgetDeviceObjects();

    // Whether the current chunk's vertices and indices live in pooled buffers.
    bool verticesPooled() const { return vertexBuffer != nullptr; }
    bool indicesPooled() const { return indexBuffer != nullptr; }

private:
    bool mappingAllowed() const;
    GLES3PooledBuffer* ensureQuadIndices(uint32_t quads);

    GlesGraphicsDevice& device;
    DynamicArray<uint8_t> vertices;
    DynamicArray<uint16_t> indices;
    GLES3PooledBuffer* vertexBuffer = nullptr;
    GLES3PooledBuffer* indexBuffer = nullptr;
    uint8_t vertexMapped = 0;
    uint8_t indexMapped = 0;
    uint32_t chunkVertexCapacity = 0;
    uint32_t chunkIndexCapacity = 0;
    GLES3PooledBuffer* quadIndices = nullptr;
};

} // namespace vireo
