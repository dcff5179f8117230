#include "gfx/device/BufferedVertexBuffer.h"

#include "core/memory/MemoryManager.h"

namespace vireo {

void* BufferedVertexBuffer::allocateDataCopy(uint32_t size) {
    releaseDataCopy();
    if (size == 0) {
        return nullptr;
    }
    dataCopy = allocateLabeled(size, 16, kMemLabelVertexDataCopy, 0, __FILE__, __LINE__);
    dataCopySize = size;
    return dataCopy;
}

void BufferedVertexBuffer::releaseDataCopy() {
    if (dataCopySize != 0) {
        freeLabeled(dataCopy, kMemLabelVertexDataCopy);
    }
    dataCopy = nullptr;
    dataCopySize = 0;
}

} // namespace vireo
