#pragma once
// The resources that the threaded front end hands out at once although their back-end objects are made
// later on the render thread: small records owned by the front end whose address the engine keeps, and
// whose handle word the render thread fills in when it replays the creating command.
//
// - VertexBufferBox: one word holding the back end's VertexBuffer (null until it is made).
// - ThreadedVertexBuffer: the engine's vertex buffer on the front end. It keeps a CPU copy of the vertex
//   data (BufferedVertexBuffer) so that stream writes are served on the calling thread, and records every
//   upload, draw and mode change for the render thread.
// - ThreadedDynamicVertexBuffer: the front end's streaming buffer, the one it hands out with or without a
//   render thread, so that every chunk's draw is counted in the front end's frame statistics. While the
//   front end records, a chunk is written into arrays of its own and streamed to the back end's dynamic
//   buffer when it is released; while the calling thread holds the back end (no render thread, or its
//   ownership taken), the chunk is the back end's own, written and drawn there at once.
// - GpuProgramRecord: a program made through GraphicsDevice::createGpuProgram (its back-end program, the
//   entries it was made with).

#include "core/containers/DynamicArray.h"
#include "gfx/device/BufferedVertexBuffer.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuSkinningBuffer.h"
#include "math/VertexInputBindings.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class ThreadedGraphicsDevice;

struct VertexBufferBox {
    VertexBuffer* real = nullptr;
    // The device writes the buffer's vertices (useAsDeviceOutput): set on the main thread before the
    // commands that fill the buffer are published, so the render thread tells its buffer before each fill.
    std::atomic<uint8_t> deviceOutput{0};
};

// A program of the front end: the back end's program once made, and a copy of its parameter entries.
class GpuProgramRecord : public GpuProgram {
public:
    GpuProgram* real = nullptr;
    GpuProgramParameterEntry* entries = nullptr;
    int32_t entryCount = 0;
};

// The items of the vertex-buffer commands: the draws' box, bindings and five words in one block, and the
// stream commands' box, stream and value.
struct ThreadedDrawItem {
    uint64_t box;
    VertexInputBindings bindings;
    uint32_t words[5];
};
struct ThreadedStreamItem {
    uint64_t box;
    int32_t stream;
    int32_t value;
};

// A render surface of the front end: the fields the engine reads (copied at creation) and the back end's
// surface once the render thread has made it. A back-buffer proxy keeps a null handle and stands for the
// back end's back-buffer surface of its kind.
struct ThreadedRenderSurface : RenderSurface {
    RenderSurfaceHandle real = nullptr;
};

// A compute buffer made from a stream: its handle once made, and the parameter it is made with.
struct ComputeProxy {
    uint32_t handle = 0;
    int32_t parameter = 0;
};

// The front end's GPU skinning object around the back end's. The description goes straight to the
// back end's object (it is given once, before the object is used), except the destination: the engine
// names the front end's vertex buffer, which the proxy keeps; each recorded apply carries that buffer's
// box, and the render thread gives the back end's object the back end's buffer before it skins.
class ThreadedGpuSkinningBuffer final : public GpuSkinningBuffer {
public:
    explicit ThreadedGpuSkinningBuffer(GpuSkinningBuffer* wrapped) : real(wrapped) {}

    void describe(int32_t vertices, uint32_t channels, int32_t stride, int32_t bones, const void* influences,
                  VertexBuffer* output) override;
    void setDestination(VertexBuffer* output) override { GpuSkinningBuffer::setDestination(output); }
    int32_t getVertexCount() const override { return real->getVertexCount(); }
    uint32_t getChannelFlags() const override { return real->getChannelFlags(); }
    int32_t getSourceStride() const override { return real->getSourceStride(); }
    int32_t getBonesPerVertex() const override { return real->getBonesPerVertex(); }
    const void* getBoneInfluences() const override { return real->getBoneInfluences(); }

    GpuSkinningBuffer* getRealBuffer() const { return real; }

private:
    GpuSkinningBuffer* real;
};

class GraphicsDevice;
// Destroys the record's back-end program on the back end (when there is one) and frees the record.
void destroyGpuProgramRecord(GraphicsDevice* backEnd, GpuProgramRecord* record);

class ThreadedVertexBuffer : public BufferedVertexBuffer {
public:
    explicit ThreadedVertexBuffer(ThreadedGraphicsDevice* frontEnd);
    ~ThreadedVertexBuffer() override;

    void updateVertexData(const VertexDataDescriptor& data) override;
    void updateIndexData(const IndexDataDescriptor& indices) override;
    void draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
              int32_t topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int32_t topology, uint32_t rangeBegin, uint32_t rangeEnd,
                           uint32_t drawnVertexCount) override;
    void releaseDeviceObjects() override;
    bool lockStream(StreamWriteWindow& window, int stream) override;
    void unlockStream(int stream) override;
    bool isVertexDataLost() const override;
    bool isIndexDataLost() const override;
    void setDiscardCopyOnUpdate(bool discard) override { discardCopy = discard ? 1 : 0; }
    void setStreamMode(int stream, uint8_t mode) override;
    void setIndexMode(bool volatileIndices) override;
    int32_t deviceMemoryBytes() const override;
    void handleDeviceReset() override;
    void handleContextLoss() override;
    void restoreDeviceStorage() override;
    // Told to the back end's buffer before it is filled: a buffer the device writes is made so it can be.
    void useAsDeviceOutput() override;

    VertexBufferBox* getBox() const { return box; }
    // The back end's buffer (null until the render thread has made it).
    VertexBuffer* getRealBuffer() const { return box->real; }
    uint32_t getVertexDataSize() const { return vertexDataSize; }
    uint32_t getIndexDataSize() const { return indexDataSize; }

private:
    bool isRecording() const;

    ThreadedGraphicsDevice* frontEnd;
    VertexBufferBox* box;
    // The back end's buffer when the front end has no render thread.
    VertexBuffer* direct = nullptr;
    uint32_t vertexDataSize = 0;
    uint32_t indexDataSize = 0;
    uint8_t discardCopy = 0;
    uint8_t vertexDataLost = 0;
    uint8_t indexDataLost = 0;
};

class ThreadedDynamicVertexBuffer : public DynamicVertexBuffer {
public:
    explicit ThreadedDynamicVertexBuffer(ThreadedGraphicsDevice* frontEnd);

    bool getChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                  void** outVertices, uint16_t** outIndices) override;
    void releaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void drawChunk(const VertexInputBindings& bindings) override;
    // The back end's buffer's objects, while the calling thread holds the back end; a recorded chunk owns
    // none.
    void releaseDeviceObjects() override;

    bool isChunkValid() const { return chunkValid != 0; }

private:
    ThreadedGraphicsDevice* frontEnd;
    // The back end's buffer that holds the current chunk when it was asked for while the front end did not
    // record; null for a recorded chunk.
    DynamicVertexBuffer* direct = nullptr;
    DynamicArray<uint8_t> vertexBytes;
    DynamicArray<uint16_t> indices;
    uint8_t chunkValid = 0;
    uint8_t chunkHasIndices = 0;
};

} // namespace vireo
