#pragma once
// CapturedCommandList: a command sequence recorded between GraphicsDevice::beginCommandCapture and
// endCommandCapture, kept as a private copy of its bytes (which end with the return command) to be replayed
// later as often as wanted. A list lives while references exist: its creator's and one per call that the
// render thread has not yet returned from.

#include <atomic>
#include <cstdint>
#include <vector>

namespace vireo {

class CapturedCommandList {
public:
    CapturedCommandList(const void* bytes, uint32_t size);
    CapturedCommandList(const CapturedCommandList&) = delete;
    CapturedCommandList& operator=(const CapturedCommandList&) = delete;

    // Replays the list through the installed device: recorded for the render thread when the device
    // records, else run at once. A device that cannot capture reports the call.
    void call();

    void retain() { references.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one destroys the list.
    void release();

    const uint8_t* data() const { return bytes.data(); }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }

private:
    ~CapturedCommandList() = default;

    std::vector<uint8_t> bytes;
    std::atomic<int32_t> references{1};
};

} // namespace vireo
