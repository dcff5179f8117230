#pragma once
// A stand-in capture device layer for tests (no camera exists here): devices with names, capabilities and a
// current format, whose streams record the formats applied to them and hand the test the frame sink, so
// the test delivers frames as a device's streaming thread would. Installed with host::setCaptureDeviceLayer.

#include "core/containers/String.h"
#include "host/CaptureDevices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vireo {

using host::CaptureCapability;
using host::CaptureFormat;

inline constexpr int64_t kCaptureTestThirtyFps = 333333;

inline CaptureCapability captureTestRange(int32_t minW, int32_t maxW, int32_t stepW, int32_t minH,
                                          int32_t maxH, int32_t stepH,
                                          uint32_t format = host::kCapturePixelRgb32) {
    CaptureCapability capability;
    capability.minWidth = minW;
    capability.maxWidth = maxW;
    capability.widthGranularity = stepW;
    capability.minHeight = minH;
    capability.maxHeight = maxH;
    capability.heightGranularity = stepH;
    capability.minFrameInterval = kCaptureTestThirtyFps;
    capability.maxFrameInterval = 2000000;
    capability.pixelFormat = format;
    return capability;
}

inline CaptureCapability captureTestSize(int32_t w, int32_t h, uint32_t format = host::kCapturePixelRgb32) {
    return captureTestRange(w, w, 1, h, h, 1, format);
}

// One stand-in device: its name, capabilities (those marked unreadable answer false), current format and
// what was done to it.
struct CaptureTestDevice {
    std::string name;
    std::vector<CaptureCapability> capabilities;
    std::vector<bool> unreadable;
    CaptureFormat current{640, 480, host::kCapturePixelRgb32, kCaptureTestThirtyFps};
    bool refuseFormats = false;
    std::vector<CaptureFormat> applied;
    host::CaptureFrameSink* sink = nullptr;
    int opens = 0;
};

class CaptureTestStream final : public host::CaptureStream {
public:
    explicit CaptureTestStream(CaptureTestDevice& target) : device(target) {}
    ~CaptureTestStream() override { stop(); }
    int32_t capabilityCount() override { return static_cast<int32_t>(device.capabilities.size()); }
    bool capability(int32_t index, CaptureCapability& out) override {
        if (index < 0 || static_cast<size_t>(index) >= device.capabilities.size() ||
            (static_cast<size_t>(index) < device.unreadable.size() && device.unreadable[index])) {
            return false;
        }
        out = device.capabilities[index];
        return true;
    }
    bool currentFormat(CaptureFormat& out) override {
        out = device.current;
        return true;
    }
    bool applyFormat(const CaptureFormat& format) override {
        if (device.refuseFormats) {
            return false;
        }
        device.applied.push_back(format);
        device.current = format;
        return true;
    }
    bool start(host::CaptureFrameSink* sink) override {
        device.sink = sink;
        return true;
    }
    void stop() override { device.sink = nullptr; }

private:
    CaptureTestDevice& device;
};

class CaptureTestLayer final : public host::CaptureDeviceLayer {
public:
    int32_t deviceCount() override { return static_cast<int32_t>(devices.size()); }
    bool deviceName(int32_t index, String& out) override {
        if (index < 0 || static_cast<size_t>(index) >= devices.size()) {
            return false;
        }
        out = String(devices[index].name.c_str());
        return true;
    }
    host::CaptureStream* openStream(int32_t index) override {
        if (index < 0 || static_cast<size_t>(index) >= devices.size() || refuseOpens) {
            return nullptr;
        }
        ++devices[index].opens;
        return new CaptureTestStream(devices[index]);
    }

    std::vector<CaptureTestDevice> devices;
    bool refuseOpens = false;
};

} // namespace vireo
