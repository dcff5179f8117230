#pragma once
// A vertex buffer that keeps an in-memory copy of its vertex and index data for as long as the device may
// need it (the OpenGL ES back end and the threaded device's buffer proxy drop it once uploaded).

#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

// The label of the buffers' in-memory data copies.
inline constexpr MemoryLabel kMemLabelVertexDataCopy = 0;

class BufferedVertexBuffer {
public:
    BufferedVertexBuffer() = default;
    ~BufferedVertexBuffer() { releaseDataCopy(); }
    BufferedVertexBuffer(const BufferedVertexBuffer&) = delete;
    BufferedVertexBuffer& operator=(const BufferedVertexBuffer&) = delete;

    // A fresh copy of size bytes (the previous one is released); null when size is 0.
    void* allocateDataCopy(uint32_t size);
    // Frees the copy when there is one; afterwards there is none and its size is 0.
    void releaseDataCopy();
    void* getDataCopy() const { return dataCopy; }
    uint32_t getDataCopySize() const { return dataCopySize; }

private:
    void* dataCopy = nullptr;
    uint32_t dataCopySize = 0;
};

} // namespace vireo
