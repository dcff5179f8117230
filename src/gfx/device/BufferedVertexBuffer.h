#pragma once
// A vertex buffer that keeps an in-memory copy of its vertex streams for as long as the device may need it:
// the null device's buffers (which have no device storage at all), the OpenGL ES back end (which draws from
// the copy when it has no buffer object and restores its buffers from it) and the threaded device's buffer
// proxy (which serves stream writes from the copy). The copy uses the layout the caller hands in, each
// copied stream at a 16-byte aligned offset of one block.

#include "core/memory/MemoryLabel.h"
#include "gfx/device/VertexBuffer.h"

#include <cstdint>

namespace vireo {

// The label of the buffers' in-memory data copies.
inline constexpr MemoryLabel kMemLabelVertexDataCopy = 22;

class BufferedVertexBuffer : public VertexBuffer {
public:
    BufferedVertexBuffer();
    ~BufferedVertexBuffer() override;

    // The plain buffered update: every stream in use is copied. Indices and draws have no effect here;
    // subclasses give them theirs.
    void updateVertexData(const VertexDataDescriptor& data) override;
    void updateIndexData(const IndexDataDescriptor&) override {}
    void draw(const VertexInputBindings&, uint32_t, uint32_t, int32_t, uint32_t, uint32_t) override {}
    void drawCustomIndices(const VertexInputBindings&, const uint16_t*, uint32_t, int32_t, uint32_t, uint32_t,
                           uint32_t) override {}

    // Rebuild the copy from the descriptor: every stream in use, or only those in mode 1 or 2.
    void copyAllStreams(const VertexDataDescriptor& data);
    void copyRewritableStreams(const VertexDataDescriptor& data);

    // Stream writes into the copy: refused (false) for a fixed stream, a stream index outside 0..3 and
    // while there is no copy. Unlocking only clears the stream's locked byte; the written bytes stay in the
    // copy.
    bool lockStream(StreamWriteWindow& window, int stream) override;

    // The copy's storage plus the stream's offset; null without storage.
    uint8_t* streamDataPointer(int stream) const;
    // Per channel with a non-zero dimension: its address in the copy and its stream's stride; absent
    // channels get null and 0.
    void channelPointers(void* pointers[kVertexChannelCount], uint32_t strides[kVertexChannelCount]) const;
    // Per channel, present or not: its stream's offset plus the channel's offset, and the stream's stride.
    void channelOffsets(uint32_t offsets[kVertexChannelCount], uint32_t strides[kVertexChannelCount]) const;

    // A fresh copy of size bytes (the previous one is released); null when size is 0.
    void* allocateDataCopy(uint32_t size);
    // Frees the copy when there is one; afterwards there is none and its size is 0. The layout records and
    // the used size stay as they were.
    void releaseDataCopy();
    void* getDataCopy() const { return dataCopy; }
    // Bytes allocated for the copy (0: none).
    uint32_t getDataCopySize() const { return dataCopySize; }

    // The layout of the copy: the caller's channels, and its streams with offsets into the copy (all zero
    // for streams that were not copied); the bytes in use and the vertex count.
    VertexChannelLayout copyLayout;
    VertexStreamDesc copyStreams[kVertexStreamCount];
    uint32_t copyUsedSize = 0;
    uint32_t copyVertexCount = 0;

private:
    void copyStreamsInto(const VertexDataDescriptor& data, bool fixedStreams);

    void* dataCopy = nullptr;
    uint32_t dataCopySize = 0;
};

} // namespace vireo
