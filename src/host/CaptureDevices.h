#pragma once
// Video capture devices (webcams): the list of devices, their stream capabilities and current format, the
// choice of a format, and a stream whose frames reach a sink on the device's own streaming thread in the
// stream's pixel format, as the device made them (the caller converts them). The system's layer works over
// Video4Linux2 (/dev/video*, the capture nodes among them, memory-mapped streaming); a test installs a
// layer of its own in its place.

#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>

namespace vireo::host {

// Four-character codes of the pixel formats the system's layer reads from devices.
inline constexpr uint32_t captureFourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
inline constexpr uint32_t kCapturePixelYuyv = captureFourCc('Y', 'U', 'Y', 'V');
inline constexpr uint32_t kCapturePixelMjpeg = captureFourCc('M', 'J', 'P', 'G');
// 4-byte pixels, blue, green, red and one unused byte, rows without gaps, top row first.
inline constexpr uint32_t kCapturePixelRgb32 = captureFourCc('B', 'G', 'R', '4');

// Frame times are counted in units of 100 ns.
inline constexpr int64_t kCaptureIntervalUnitsPerSecond = 10000000;

// One stream capability: every size from the minimum to the maximum in steps of the granularity, at frame
// times between the two intervals, in one pixel format.
struct CaptureCapability {
    int32_t minWidth = 0;
    int32_t maxWidth = 0;
    int32_t widthGranularity = 0;
    int32_t minHeight = 0;
    int32_t maxHeight = 0;
    int32_t heightGranularity = 0;
    int64_t minFrameInterval = 0;
    int64_t maxFrameInterval = 0;
    uint32_t pixelFormat = 0;
};

// A format as applied to a stream; frameInterval 0 leaves the device's frame time.
struct CaptureFormat {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t pixelFormat = 0;
    int64_t frameInterval = 0;
};

// Receives the frames of a running stream on its streaming thread, in the stream's current format (the
// bytes the device filled: for compressed formats fewer than the buffer holds).
class CaptureFrameSink {
public:
    virtual void takeSample(const uint8_t* data, size_t size) = 0;

protected:
    ~CaptureFrameSink() = default;
};

// One opened device.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    virtual int32_t capabilityCount() = 0;
    // False for an index past the count or a capability that cannot be read.
    virtual bool capability(int32_t index, CaptureCapability& out) = 0;
    virtual bool currentFormat(CaptureFormat& out) = 0;
    // False (and the format unchanged) when the device rejects it.
    virtual bool applyFormat(const CaptureFormat& format) = 0;
    // Starts delivering frames of the current format to sink (not owned; it outlives the stream's run).
    virtual bool start(CaptureFrameSink* sink) = 0;
    // Stops the streaming thread; no frame reaches the sink after it returns.
    virtual void stop() = 0;
};

class CaptureDeviceLayer {
public:
    virtual ~CaptureDeviceLayer() = default;
    virtual int32_t deviceCount() = 0;
    // The display name of the device; false for an index past the count.
    virtual bool deviceName(int32_t index, String& out) = 0;
    // The opened device (the caller deletes it), or null with a report.
    virtual CaptureStream* openStream(int32_t index) = 0;
};

// The installed layer, else the system's.
CaptureDeviceLayer& getCaptureDeviceLayer();
// Null puts the system's layer back. The layer is not owned.
void setCaptureDeviceLayer(CaptureDeviceLayer* layer);

} // namespace vireo::host
