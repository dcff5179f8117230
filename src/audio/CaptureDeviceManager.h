#pragma once
// The capture device manager: it lists the system's video capture devices (webcams, through the host
// layer's device layer), opens one stream per device with the stream format nearest to a requested size
// and frame rate, receives every frame on the device's streaming thread into a locked buffer (converted to
// the 32-bit RGB layout on the way), and hands the newest frame to the main thread on request as 4-byte
// pixels (one unwritten byte, then red, green, blue). A device whose frames stop is restarted.
//
// Threads: frames arrive on the streaming thread; the frame buffer and its new-frame flag are guarded by
// the callback's lock, and its event tells the main thread that a frame waits and the streaming thread
// that the last one was not taken yet. Everything else runs on the main thread.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/threads/ManualResetEvent.h"
#include "core/threads/Mutex.h"
#include "host/CaptureDevices.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kCaptureDeviceSlots = 20;
inline constexpr int32_t kCaptureDeviceNameBytes = 255;
// The most characters of a listed device name.
inline constexpr int32_t kCaptureDeviceNameLimit = 253;
// Polls after set-up before a device without frames counts as stalled, and the default stall limit.
inline constexpr int32_t kCaptureSettlingPolls = 400;
inline constexpr int32_t kCaptureDefaultRestartPolls = 60;
// How long copyPixels waits for a frame.
inline constexpr uint32_t kCaptureFrameWaitMilliseconds = 1000;
// The best-size search starts from this size in both dimensions.
inline constexpr int32_t kCaptureNoSizeYet = 9999999;
// The connector kinds a requested connection 0-4 stands for: composite, S-Video, tuner, USB, IEEE 1394.
inline constexpr int32_t kCaptureConnectionTypes[5] = {2, 3, 1, 11, 10};
inline constexpr int32_t kCaptureDefaultConnectionType = 2;
// The analog video standards by standard index 0-17.
inline constexpr uint32_t kCaptureVideoStandards[18] = {0x1,    0x10,    0x20,     0x40,    0x80,   0x100,
                                                        0x200,  0x400,   0x100000, 0x1000,  0x2000, 0x4000,
                                                        0x8000, 0x10000, 0x20000,  0x40000, 0x2,    0x4};

// The device's frames as they reach the streaming thread.
class SampleGrabberCallback final : public host::CaptureFrameSink {
public:
    // Converts a frame of the stream's format into the buffer; see the .cpp for the drop rules.
    void takeSample(const uint8_t* data, size_t size) override;

    int32_t pollsSinceFrame = 0;
    int32_t bufferSize = 0;
    bool newFrame = false;
    bool bufferReady = false;
    DynamicArray<uint8_t> frameBuffer;
    // The stream's format, set before the stream starts.
    int32_t width = 0;
    int32_t height = 0;
    uint32_t pixelFormat = host::kCapturePixelRgb32;
    Mutex lock;
    ManualResetEvent frameWaiting;

private:
    bool convertSample(const uint8_t* data, size_t size);
    DynamicArray<uint8_t> converted;
};

struct CaptureDevice {
    CaptureDevice();
    // Stops the stream first, so that no frame arrives during the tear-down.
    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    int32_t rawBufferSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t requestedWidth = 0;
    int32_t requestedHeight = 0;
    host::CaptureStream* stream = nullptr;
    host::CaptureFormat mediaType;
    SampleGrabberCallback* grabberCallback = nullptr;
    uint32_t requestedStandard = 0;
    bool trySetSize = false;
    bool connectionRequested = false;
    bool setUp = false;
    bool graphCreated = false;
    bool standardSet = false;
    bool autoRestart = true;
    int32_t restartAfterPolls = kCaptureDefaultRestartPolls;
    int32_t polls = 0;
    int32_t connectionType = kCaptureDefaultConnectionType;
    int32_t connectionIndex = 0;
    int32_t deviceIndex = -1;
    int32_t frameInterval = -1;
    char nameNarrow[kCaptureDeviceNameBytes] = {};
    DynamicArray<uint8_t> pixels;
    DynamicArray<uint8_t> raw;
};

// The outcome of the best-format search.
struct CaptureFormatChoice {
    bool found = false;
    host::CaptureFormat format;
};

class CaptureDeviceManager {
public:
    CaptureDeviceManager();
    ~CaptureDeviceManager();
    CaptureDeviceManager(const CaptureDeviceManager&) = delete;
    CaptureDeviceManager& operator=(const CaptureDeviceManager&) = delete;

    // Fills the name table (at most 20 devices, 253 characters each) and answers the device count.
    int32_t listDeviceNames();
    // The listed name, or null for an index of 20 or more.
    const char* deviceName(int32_t index) const;
    void setIdealFrameRate(int32_t index, int32_t framesPerSecond);
    bool setupDevice(int32_t index, int32_t width, int32_t height);
    bool setupDevice(int32_t index, int32_t width, int32_t height, int32_t connection);
    void setRequestedConnection(int32_t index, int32_t connection);
    // 1 when a new frame waits, 0 when none (or no device), -1 when a stalled device failed to restart.
    int32_t isFrameNew(int32_t index);
    bool copyPixels(int32_t index, uint8_t* destination, int32_t stride);
    int32_t width(int32_t index) const;
    int32_t height(int32_t index) const;
    void stopDevice(int32_t index);
    bool restartDevice(int32_t index);
    bool setVideoStandard(int32_t index, int32_t standard);

    // The device record of an index below 20 (for the tests and the texture), else null.
    CaptureDevice* device(int32_t index) {
        return index >= 0 && index < kCaptureDeviceSlots ? devices[index] : nullptr;
    }
    int32_t getDeviceCount() const { return deviceCount; }

    int32_t deviceCount = 0;
    bool callbackMode = true;
    CaptureDevice* devices[kCaptureDeviceSlots] = {};
    uint32_t videoStandards[18] = {};

private:
    bool openDevice(int32_t index);
    bool openFail(int32_t index, const char* step);
    bool allocateBuffers(CaptureDevice& device, int32_t w, int32_t h);
    bool applyChosenSize(CaptureDevice& device);
};

// Chooses among the stream's capabilities the size nearest to width x height (0 x 0: the first readable
// capability's largest), with the frame interval (in and out, -1 for none) clamped to the chosen
// capability's range.
CaptureFormatChoice chooseCaptureFormat(host::CaptureStream& stream, int32_t width, int32_t height,
                                        int32_t& frameInterval);

// 32-bit RGB frame (blue, green, red, unused; rows without gaps) into rows stride bytes apart, each pixel
// as one unwritten byte, then red, green, blue.
void convertCaptureFrame(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                         int32_t stride);
// YUYV (Y0 U Y1 V for two pixels, limited-range BT.601) into the 32-bit RGB layout; width is even.
void convertYuyvToRgb32(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination);

} // namespace vireo
