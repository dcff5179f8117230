/*
 * Supplies the defaults a back end's buffer inherits: opening a stream is refused, modes are
 * merely recorded, and destruction takes the buffer out of the resource list its link is in.
 */
#include "gfx/device/VertexBuffer.h"

#include <cstring>

namespace vireo {

VertexBuffer::VertexBuffer() {
    // Lets a walk over the device's list get from a link back to its buffer.
    resourceLink.owner = this;
    std::memset(streams, 0, sizeof(streams));
    std::memset(streamMode, 0, sizeof(streamMode));
    std::memset(streamLocked, 0, sizeof(streamLocked));
}

VertexBuffer::~VertexBuffer() {
    resourceLink.unlink();
}

bool VertexBuffer::lockStream(StreamWriteWindow&, int) {
    return false;
}

void VertexBuffer::unlockStream(int stream) {
    if (stream >= 0 && stream < kVertexStreamCount) {
        streamLocked[stream] = 0;
    }
}

bool VertexBuffer::isStreamLocked(int stream) const {
    return stream >= 0 && stream < kVertexStreamCount && streamLocked[stream] != 0;
}

void VertexBuffer::setDiscardCopyOnUpdate(bool) {}

void VertexBuffer::setStreamMode(int stream, uint8_t mode) {
    if (stream >= 0 && stream < kVertexStreamCount) {
        streamMode[stream] = mode;
    }
}

void VertexBuffer::setIndexMode(bool volatileIndices) {
    indicesVolatile = volatileIndices ? 1 : 0;
}

int32_t VertexBuffer::deviceMemoryBytes() const {
    return static_cast<int32_t>(sizeof(VertexBuffer));
}

bool VertexBuffer::hasStreamInMode(int mode) const {
    for (int s = 0; s < kVertexStreamCount; ++s) {
        // An unused stream still holds mode 0, so without the mask test a buffer with no streams
        // would answer true for kVertexStreamFixed.
        if (streamMode[s] == mode && streams[s].channelMask != 0) {
            return true;
        }
    }
    return false;
}

} // namespace vireo
