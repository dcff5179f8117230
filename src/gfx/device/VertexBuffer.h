#pragma once
// VertexBuffer: the device-side home of one mesh's vertices and 16-bit indices. The graphics device
// creates it (GraphicsDevice::createVertexBuffer; every back end returns its own subclass), keeps it in its
// resource list while it lives so that it hears of device resets and context loss, and destroys it
// (GraphicsDevice::deleteVertexBuffer). Owners upload data, rewrite single streams in place and draw ranges
// of it with the vertex-input bindings of the current pass.

#include "core/containers/ListNode.h"
#include "gfx/device/VertexChannels.h"

#include <cstdint>

namespace vireo {

struct VertexInputBindings;
class VertexBuffer;

// The link by which a device keeps a live buffer in its resource list.
struct DeviceResourceNode : ListNode {
    VertexBuffer* owner = nullptr;
};

// How a stream is written.
inline constexpr uint8_t kVertexStreamFixed = 0;      // only through updateVertexData (the default)
inline constexpr uint8_t kVertexStreamRewritable = 1; // also rewritten through stream writes
inline constexpr uint8_t kVertexStreamVolatile = 2;   // rewritten often; lost on a device reset

// The indices handed to VertexBuffer::updateIndexData.
struct IndexDataDescriptor {
    const uint16_t* indices; // null: the buffer has no indices
    uint32_t indexCount;
    uint32_t topologyMask; // bit t: some sub-mesh draws with topology t
};

// Where a stream open for writing lies (VertexBuffer::lockStream).
struct StreamWriteWindow {
    void* data;
    uint32_t channelMask;
    uint32_t stride;
    uint32_t vertexCount;
};

class VertexBuffer {
public:
    VertexBuffer();
    // Leaves the device's resource list when it is in one.
    virtual ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Takes the layout and data of every stream in use as the buffer's content.
    virtual void updateVertexData(const VertexDataDescriptor& data) = 0;
    virtual void updateIndexData(const IndexDataDescriptor& indices) = 0;
    // Draws indexCount of the buffer's own indices from the byte offset; firstVertex and vertexCount give the
    // range of vertices the indices refer to.
    virtual void draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                      int32_t topology, uint32_t firstVertex, uint32_t vertexCount) = 0;
    // As draw, with the caller's indices (the device's batches); the range covers the batched pieces and
    // drawnVertexCount is the sum of their vertex counts.
    virtual void drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices,
                                   uint32_t indexCount, int32_t topology, uint32_t rangeBegin,
                                   uint32_t rangeEnd, uint32_t drawnVertexCount) = 0;
    // Frees the device storage (the device releases all its resources).
    virtual void releaseDeviceObjects() {}
    // Opens a stream for writing in place; false when the buffer cannot.
    virtual bool lockStream(StreamWriteWindow& window, int stream);
    virtual void unlockStream(int stream);
    virtual bool isStreamLocked(int stream) const;
    // True when the device copy of the vertices or indices is gone and the owner must upload again.
    virtual bool isVertexDataLost() const { return false; }
    virtual bool isIndexDataLost() const { return false; }
    // Whether the buffer still needs the owner's CPU copy of its vertices or indices after an upload.
    virtual bool needsCallerVertices() const { return true; }
    virtual bool needsCallerIndices() const { return true; }
    virtual void callerVerticesReleased() {}
    virtual void setDiscardCopyOnUpdate(bool discard);
    virtual void setStreamMode(int stream, uint8_t mode);
    virtual void setIndexMode(bool volatileIndices);
    virtual int32_t deviceMemoryBytes() const;
    // Device notifications: a reset (volatile streams are lost), a lost context (everything is lost), and the
    // re-created context (rebuild the device storage from what the buffer kept).
    virtual void handleDeviceReset() {}
    virtual void handleContextLoss() {}
    virtual void restoreDeviceStorage() {}
    // The device itself produces this buffer's vertices.
    virtual void useAsDeviceOutput() {}

    // True when a stream in use (non-zero channel mask) has the mode.
    bool hasStreamInMode(int mode) const;
    bool isTracked() const { return resourceLink.isLinked(); }

    DeviceResourceNode resourceLink;
    VertexStreamDesc streams[kVertexStreamCount];
    uint8_t streamMode[kVertexStreamCount];
    uint8_t streamLocked[kVertexStreamCount];
    uint8_t indicesVolatile = 0;
};

} // namespace vireo
