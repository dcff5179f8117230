#pragma once
// CaptureDeviceTexture (class 158): a video texture fed by a capture device (a webcam). Scripts make it
// with a device name (empty: the first device), a requested size and frame rate, and play it; each frame
// the newest camera image is copied into the pixel buffer and uploaded. Every device operation goes
// through the process's one CaptureDeviceManager, made by the class's initialisation and destroyed by
// its clean-up. Opening needs the camera permission, which the installed permission query answers (none
// installed: not granted).

#include "audio/VideoTextureBase.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

class CaptureDeviceManager;

// The granted-permissions bit the camera needs.
inline constexpr uint32_t kCameraPermissionBit = 0x1u;
// The name a texture without a device name reports when no device is connected.
inline constexpr char kNoCaptureDeviceName[] = "no capture device #0";
static_assert(sizeof(kNoCaptureDeviceName) - 1 == 20);
// A repeated device name is followed by this format filled with 1, 2, ... (each try appended).
inline constexpr char kRepeatedDeviceNameFormat[] = " #%d";

class CaptureDeviceTexture : public VideoTextureBase {
public:
    static constexpr int32_t kClassId = 158;
    static constexpr char kClassName[] = "CameraTexture";
    static_assert(sizeof(kClassName) - 1 == 13);

    CaptureDeviceTexture(MemoryLabel label, ObjectCreationMode mode);
    ~CaptureDeviceTexture() override;
    int32_t getClassId() const override { return kClassId; }

    // The index of the device of that name (byte for byte); an empty name is device 0. -1 with a report
    // when there is none.
    static int32_t findDeviceIndex(const String& name);

    // Opens the device when not open; running once it is open.
    void play() override;
    void pause() override { isPlaying = false; }
    // Stops the device and releases the buffer; not running.
    void stop() override;
    // Copies a new frame into the buffer and uploads it; a device that failed to restart stops the texture.
    void update() override;
    // Only sets the running flag.
    void resume() { isPlaying = true; }
    virtual bool isCapturing() const { return isPlaying; }
    // The frame size the open device delivers (it may differ from the requested one); 0 while closed.
    virtual int32_t deliveredFrameWidth() const;
    virtual int32_t deliveredFrameHeight() const;
    // The device name, or the first listed device's (the fixed no-device text when none is connected).
    String getDeviceNameOrDefault() const;

    int32_t requestedWidth = 0;
    int32_t requestedHeight = 0;
    float requestedFrameRate = 0.0f;
    String deviceName;
    bool deviceOpen = false;
    // Made when playing starts; -1 when the name was not found.
    int32_t* deviceIndex = nullptr;

private:
    void open();
};

// One entry of the device list scripts see: the name and a flag that is always 1.
struct CaptureDeviceListEntry {
    String name;
    int32_t flag = 1;
};
// The device list (names made unique), listed again when refresh is asked or nothing was listed yet.
void listCaptureDevices(DynamicArray<CaptureDeviceListEntry>& out, bool refresh);
// The name, or the name followed by the repeated-name format for 1, then 2 appended, ... until no entry
// of the list has it.
String makeUniqueDeviceName(const String& name, const DynamicArray<CaptureDeviceListEntry>& list);

// Whether the game was granted the camera.
using CameraPermissionQuery = bool (*)();
void setCameraPermissionQuery(CameraPermissionQuery query);

// The class record and its callbacks (the manager's creation and destruction).
void registerCaptureDeviceTextureClass();
// The process's manager while the class is initialised, else null.
CaptureDeviceManager* getCaptureDeviceManager();

} // namespace vireo
