/*
 * Keeps a copy of vertex data in main memory, with the selected streams packed one after another
 * into a single block. copyStreamsInto computes the packed offsets, resizes the block and copies
 * the bytes; the pointer, offset and lock methods then work from those offsets and not from the
 * source descriptor's. A later copy can replace the block, so pointers handed out earlier do not
 * outlive it.
 */
#include "gfx/device/BufferedVertexBuffer.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

#include <cstring>

namespace vireo {

namespace {
constexpr size_t kDataCopyAlignment = 32;
constexpr uint64_t kDataCopySlack = 16;
} // namespace

BufferedVertexBuffer::BufferedVertexBuffer() {
    // A zeroed layout has dimension 0 in each channel, so channelPointers answers null pointers
    // until the first copy.
    std::memset(&copyLayout, 0, sizeof(copyLayout));
    std::memset(copyStreams, 0, sizeof(copyStreams));
}

BufferedVertexBuffer::~BufferedVertexBuffer() {
    releaseDataCopy();
}

void BufferedVertexBuffer::updateVertexData(const VertexDataDescriptor& data) {
    copyAllStreams(data);
}

void BufferedVertexBuffer::copyAllStreams(const VertexDataDescriptor& data) {
    copyStreamsInto(data, true);
}

// Streams in other modes are left out altogether: their descriptors are zeroed and they get no
// room in the block, so their earlier bytes are not kept.
void BufferedVertexBuffer::copyRewritableStreams(const VertexDataDescriptor& data) {
    copyStreamsInto(data, false);
}

void BufferedVertexBuffer::copyStreamsInto(const VertexDataDescriptor& data, bool fixedStreams) {
    copyLayout = data.layout;
    bool selected[kVertexStreamCount];
    uint64_t runningSize = 0;
    for (int s = 0; s < kVertexStreamCount; ++s) {
        const bool modeSelected = fixedStreams || streamMode[s] == kVertexStreamRewritable ||
                                  streamMode[s] == kVertexStreamVolatile;
        selected[s] = modeSelected && data.streams[s].channelMask != 0;
        if (selected[s]) {
            copyStreams[s] = data.streams[s];
            copyStreams[s].offset = static_cast<uint32_t>(runningSize);
            // Each stream is rounded up to 16 bytes so that the next starts on such a boundary: 5
            // vertices of stride 12 take 60 bytes and the next offset is 64.
            runningSize += (static_cast<uint64_t>(data.streams[s].stride) * data.vertexCount + 15) & ~15ull;
        } else {
            std::memset(&copyStreams[s], 0, sizeof(copyStreams[s]));
        }
    }

    const uint64_t needed = runningSize + kDataCopySlack;
    // The offsets above were narrowed to 32 bits before this check, so a total over the limit
    // clears them all along with the block.
    if (needed > 0x7fffffffull) {
        VIREO_REPORT_ERROR("Vertex data too large for a buffer copy");
        releaseDataCopy();
        std::memset(copyStreams, 0, sizeof(copyStreams));
        copyUsedSize = 0;
        copyVertexCount = 0;
        return;
    }
    // The block is reused only when the size matches exactly. After a failed allocation
    // dataCopySize is 0, so the next call tries again.
    if (needed != dataCopySize) {
        allocateDataCopy(static_cast<uint32_t>(needed));
    }
    copyUsedSize = static_cast<uint32_t>(runningSize);
    copyVertexCount = data.vertexCount;
    // Without source bytes the layout, offsets and room stay in place, but nothing is written to
    // the block.
    if (dataCopy == nullptr || data.data == nullptr) {
        return;
    }

    for (int s = 0; s < kVertexStreamCount; ++s) {
        if (!selected[s]) {
            continue;
        }
        // The size is worked out in 64 bits, so that adding the offset does not wrap and slip past
        // the comparison with dataSize.
        const uint64_t bytes = static_cast<uint64_t>(data.streams[s].stride) * data.vertexCount;
        if (static_cast<uint64_t>(data.streams[s].offset) + bytes > data.dataSize) {
            // A descriptor whose stream reaches past its data: the copy keeps its room but not the bytes.
            VIREO_REPORT_ERROR("Vertex stream reaches past the end of its vertex data");
            continue;
        }
        std::memcpy(static_cast<uint8_t*>(dataCopy) + copyStreams[s].offset,
                    static_cast<const uint8_t*>(data.data) + data.streams[s].offset,
                    static_cast<size_t>(bytes));
    }
}

// The window points straight into the copy, so writes through it change the block itself. On
// refusal the window and the lock mark are left untouched.
bool BufferedVertexBuffer::lockStream(StreamWriteWindow& window, int stream) {
    if (stream < 0 || stream >= kVertexStreamCount || streamMode[stream] == kVertexStreamFixed ||
        dataCopy == nullptr) {
        return false;
    }
    window.data = static_cast<uint8_t*>(dataCopy) + copyStreams[stream].offset;
    window.channelMask = copyStreams[stream].channelMask;
    window.stride = copyStreams[stream].stride;
    window.vertexCount = copyVertexCount;
    streamLocked[stream] = 1;
    return true;
}

uint8_t* BufferedVertexBuffer::streamDataPointer(int stream) const {
    if (dataCopy == nullptr || stream < 0 || stream >= kVertexStreamCount) {
        return nullptr;
    }
    // A stream that was not selected has offset 0, so this gives the start of the block and not
    // null.
    return static_cast<uint8_t*>(dataCopy) + copyStreams[stream].offset;
}

void BufferedVertexBuffer::channelPointers(void* pointers[kVertexChannelCount],
                                           uint32_t strides[kVertexChannelCount]) const {
    for (int c = 0; c < kVertexChannelCount; ++c) {
        const VertexChannelDesc& channel = copyLayout.channels[c];
        if (channel.dimension == 0 || dataCopy == nullptr || channel.stream >= kVertexStreamCount) {
            pointers[c] = nullptr;
            strides[c] = 0;
            continue;
        }
        const VertexStreamDesc& stream = copyStreams[channel.stream];
        // A stream at offset 64 with a channel at 12 puts the channel's first value at byte 76,
        // and the stream's stride leads to the next vertex.
        pointers[c] = static_cast<uint8_t*>(dataCopy) + stream.offset + channel.offset;
        strides[c] = stream.stride;
    }
}

// Gives the same positions as channelPointers but counted from the start of the packed data, so it
// needs no block. Channels of dimension 0 are not skipped here.
void BufferedVertexBuffer::channelOffsets(uint32_t offsets[kVertexChannelCount],
                                          uint32_t strides[kVertexChannelCount]) const {
    for (int c = 0; c < kVertexChannelCount; ++c) {
        const VertexChannelDesc& channel = copyLayout.channels[c];
        if (channel.stream >= kVertexStreamCount) {
            offsets[c] = channel.offset;
            strides[c] = 0;
            continue;
        }
        const VertexStreamDesc& stream = copyStreams[channel.stream];
        offsets[c] = stream.offset + channel.offset;
        strides[c] = stream.stride;
    }
}

void* BufferedVertexBuffer::allocateDataCopy(uint32_t size) {
    // The old block is freed before the new one is requested, so its contents are lost even if the
    // allocation fails.
    releaseDataCopy();
    if (size == 0) {
        return nullptr;
    }
    dataCopy =
        allocateLabeled(size, kDataCopyAlignment, kMemLabelVertexDataCopy, kAllocNoFlags, __FILE__, __LINE__);
    dataCopySize = dataCopy != nullptr ? size : 0;
    return dataCopy;
}

void BufferedVertexBuffer::releaseDataCopy() {
    // A non-zero size is what marks the block as owned, so pointer and size have to change
    // together. Both are cleared afterwards, which makes a second call harmless.
    if (dataCopySize != 0) {
        freeLabeled(dataCopy, kMemLabelVertexDataCopy);
    }
    dataCopy = nullptr;
    dataCopySize = 0;
}

} // namespace vireo
