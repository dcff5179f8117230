/*
 * Keeps a device compute buffer and its handle together for as long as the object lives.
 * Construction links the object into a process-wide ring and, when a device exists, takes a handle
 * first and creates the storage behind it; destruction undoes both. Transfers and counter copies
 * go through the current device and return without effect when it or a needed handle is absent.
 * Both transfer directions share one size rule, so they move the same bytes for the same request.
 */
#include "gfx/shaders/GpuElementBuffer.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"

#include <algorithm>

namespace vireo {

namespace {

// The head of the circular list of live buffers.
ListNode& elementBufferList() {
    static ListNode head;
    // A function-local static exists from the first call on, so buffers built during static
    // initialization find a usable head as well.
    if (!head.isLinked()) {
        head.initAsHead();
    }
    return head;
}

} // namespace

GpuElementBuffer::GpuElementBuffer(uint32_t elementCount, uint32_t elementStride, uint32_t kind)
    : count(elementCount), stride(elementStride), type(kind) {
    listLink.owner = this;
    listLink.insertAfter(elementBufferList());
    if (GraphicsDevice* device = getGraphicsDevice()) {
        handle = device->createComputeBufferHandle();
        device->createComputeBuffer(handle, static_cast<int32_t>(count), static_cast<int32_t>(stride),
                                    static_cast<int32_t>(type));
    }
}

GpuElementBuffer::~GpuElementBuffer() {
    destroyDeviceBuffer();
}

void GpuElementBuffer::destroyDeviceBuffer() {
    // A zero handle means there is nothing on the device. The handle is cleared even when the
    // device has already gone, which makes later transfers return early.
    if (handle != 0) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->destroyComputeBuffer(handle);
            device->releaseComputeBufferHandle(handle);
        }
        handle = 0;
    }
    // This stands outside the handle check because a buffer built without a device has handle 0
    // yet still sits in the list.
    listLink.unlink();
}

uint32_t GpuElementBuffer::transferBytes(uint32_t byteCount) const {
    if (stride == 0) {
        return 0;
    }
    // Widened to 64 bits before multiplying, since count times stride can exceed 32 bits. With
    // count 10, stride 12 and a request of 50 bytes, the smaller of 120 and 50 is 50, and rounding
    // down gives 48, four elements.
    const uint64_t whole = static_cast<uint64_t>(count) * stride;
    const uint64_t bytes = std::min<uint64_t>(whole, byteCount);
    return static_cast<uint32_t>(bytes / stride * stride);
}

void GpuElementBuffer::upload(const void* source, uint32_t byteCount) {
    GraphicsDevice* device = getGraphicsDevice();
    if (source == nullptr || byteCount == 0 || handle == 0 || device == nullptr) {
        return;
    }
    device->setComputeBufferData(handle, source, static_cast<int32_t>(transferBytes(byteCount)));
}

void GpuElementBuffer::download(void* destination, uint32_t byteCount) {
    GraphicsDevice* device = getGraphicsDevice();
    if (destination == nullptr || byteCount == 0 || handle == 0 || device == nullptr) {
        return;
    }
    device->getComputeBufferData(handle, destination, static_cast<int32_t>(transferBytes(byteCount)));
}

void copyElementBufferCounter(const GpuElementBuffer* source, const GpuElementBuffer* destination,
                              int32_t destinationOffset) {
    GraphicsDevice* device = getGraphicsDevice();
    if (source == nullptr || destination == nullptr || device == nullptr || source->getHandle() == 0 ||
        destination->getHandle() == 0 || (source->getType() & kElementBufferCounterKinds) == 0) {
        return;
    }
    device->copyBufferCounter(source->getHandle(), destination->getHandle(), destinationOffset);
}

int32_t liveElementBufferCount() {
    int32_t n = 0;
    ListNode& head = elementBufferList();
    for (const ListNode* node = head.next; node != &head; node = node->next) {
        ++n;
    }
    return n;
}

} // namespace vireo
