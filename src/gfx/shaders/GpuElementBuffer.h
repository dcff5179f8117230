#pragma once
// GpuElementBuffer: one device buffer of fixed-size elements that compute programs read and write. Scripts
// create and release it, fill it from memory, read it back, bind it to compute kernels by name (through
// its device handle) and copy the counter of one buffer into another. A plain object, not an engine Object;
// every live buffer sits in one process-wide list.

#include "core/containers/ListNode.h"
#include "gfx/device/DeviceTypes.h"

#include <cstdint>

namespace vireo {

// The buffer kinds that carry a device-kept counter (type bits 1 and 2).
inline constexpr uint32_t kElementBufferCounterKinds = 0x6;

class GpuElementBuffer;

struct GpuElementBufferNode : ListNode {
    GpuElementBuffer* owner = nullptr;
};

class GpuElementBuffer {
public:
    // Stores the sizes and kind, joins the live list at its front, takes a handle from the current device
    // and creates the device buffer behind it. Without a device the buffer has handle 0 and every
    // operation on it does nothing.
    GpuElementBuffer(uint32_t count, uint32_t stride, uint32_t type);
    // Releases the device buffer when that has not happened yet.
    ~GpuElementBuffer();
    GpuElementBuffer(const GpuElementBuffer&) = delete;
    GpuElementBuffer& operator=(const GpuElementBuffer&) = delete;

    // Destroys the device buffer, gives the handle back (it becomes 0) and leaves the live list.
    void destroyDeviceBuffer();
    // Copy whole elements between memory and the device buffer: at most the whole buffer, rounded down to
    // whole elements (0 bytes for stride 0). Nothing for null memory, 0 bytes or a released buffer.
    void upload(const void* source, uint32_t byteCount);
    void download(void* destination, uint32_t byteCount);

    // The bytes a transfer of byteCount moves.
    uint32_t transferBytes(uint32_t byteCount) const;

    uint32_t getCount() const { return count; }
    uint32_t getStride() const { return stride; }
    uint32_t getType() const { return type; }
    ComputeHandle getHandle() const { return handle; }
    bool isLinked() const { return listLink.isLinked(); }

private:
    uint32_t count;
    uint32_t stride;
    uint32_t type;
    ComputeHandle handle = 0;
    GpuElementBufferNode listLink;
};

// The device copies the counter it keeps for source into destination at the byte offset. Nothing unless
// both buffers exist with handles and the source is of a counter kind.
void copyElementBufferCounter(const GpuElementBuffer* source, const GpuElementBuffer* destination,
                              int32_t destinationOffset);

// The number of live buffers (those not yet released).
int32_t liveElementBufferCount();

} // namespace vireo
