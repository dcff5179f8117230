/*
 * Feeds a texture from a capture device through one manager that all such textures share; class
 * callbacks create and delete it, and outside that span nothing can be opened. play opens the
 * device when needed: permission, name to index, frame rate, set-up, then a pixel buffer of the
 * delivered size. update polls the manager, copies a new frame into that buffer and uploads it.
 * Listed names stand in the manager's device order, so a position in the list serves directly as
 * the manager's index.
 */
#include "audio/CaptureDeviceTexture.h"

#include "audio/CaptureDeviceManager.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"

namespace vireo {

namespace {

// The manager lives under this label from class initialisation to class clean-up.
constexpr MemoryLabel kCaptureManagerLabel = kMemLabelDefault;
constexpr const char* kCaptureNoPermissionError =
    "The camera may not be used: the permission was not granted";
constexpr const char* kCaptureNoDeviceError = "No capture device is connected";
// Followed by the name and one closing character.
constexpr char kCaptureUnknownDevicePrefix[] = "No capture device called '";
static_assert(sizeof(kCaptureUnknownDevicePrefix) - 1 == 26);
constexpr const char* kCaptureRestartError = "The capture device stopped and could not be restarted";

CaptureDeviceManager* g_captureDeviceManager = nullptr;
CameraPermissionQuery g_cameraPermissionQuery = nullptr;
// The device count of the last listing; 0 until the devices were listed.
int32_t g_captureListedCount = 0;

Object* captureTextureCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(CaptureDeviceTexture, label, label, mode);
}

// The record names Texture as the parent although the C++ base is VideoTextureBase, so Texture is
// registered first if it has no record yet.
void captureTextureAddRecord() {
    if (findClassRecord(Texture::kClassId) == nullptr) {
        registerTextureClass();
    }
    addClassRecord(CaptureDeviceTexture::kClassId, Texture::kClassId, CaptureDeviceTexture::kClassName,
                   sizeof(CaptureDeviceTexture), captureTextureCreate, false);
}

void captureTextureInitialize() {
    if (g_captureDeviceManager == nullptr) {
        g_captureDeviceManager = VIREO_NEW(CaptureDeviceManager, kCaptureManagerLabel);
    }
}

void captureTextureCleanup() {
    VIREO_DELETE(g_captureDeviceManager, kCaptureManagerLabel);
    g_captureDeviceManager = nullptr;
    // Back to 0, so that the next listing asks a newly created manager instead of trusting the old
    // count.
    g_captureListedCount = 0;
}

} // namespace

CaptureDeviceTexture::CaptureDeviceTexture(MemoryLabel label, ObjectCreationMode mode)
    : VideoTextureBase(label, mode) {}

CaptureDeviceTexture::~CaptureDeviceTexture() {
    // Comes before the free because stop reads *deviceIndex to find the device it has to release.
    stop();
    VIREO_FREE(getMemoryLabel(), deviceIndex);
}

int32_t CaptureDeviceTexture::findDeviceIndex(const String& name) {
    DynamicArray<CaptureDeviceListEntry> devices;
    // Uses the cached listing, so a device connected later is found only after a refresh, unless
    // the last count was 0.
    listCaptureDevices(devices, false);
    if (name.empty()) {
        if (!devices.empty()) {
            return 0;
        }
        VIREO_REPORT_ERROR(kCaptureNoDeviceError);
        return -1;
    }
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    String message(kCaptureUnknownDevicePrefix);
    message.append(name.c_str());
    message.append("'");
    VIREO_REPORT_ERROR(message.c_str());
    return -1;
}

void CaptureDeviceTexture::open() {
    // A missing query counts as a refusal, so setCameraPermissionQuery must have been called
    // before a device can be opened.
    if (g_cameraPermissionQuery == nullptr || !g_cameraPermissionQuery()) {
        VIREO_REPORT_ERROR(kCaptureNoPermissionError);
        return;
    }
    CaptureDeviceManager* manager = getCaptureDeviceManager();
    if (deviceIndex == nullptr) {
        deviceIndex = static_cast<int32_t*>(VIREO_MALLOC(getMemoryLabel(), sizeof(int32_t)));
    }
    *deviceIndex = findDeviceIndex(deviceName);
    if (*deviceIndex < 0 || manager == nullptr) {
        *deviceIndex = -1;
        return;
    }
    deviceOpen = false;
    if (requestedFrameRate > 0.0f) {
        // The fraction is cut off: 29.97 asks for 29 frames per second, and 0.5 becomes 0, which
        // the manager ignores.
        manager->setIdealFrameRate(*deviceIndex, static_cast<int32_t>(requestedFrameRate));
    }
    if (manager->setupDevice(*deviceIndex, requestedWidth, requestedHeight)) {
        deviceOpen = true;
        // Sized by what the device delivers, which may differ from the requested size when only a
        // near format exists.
        allocatePixelBuffer(manager->width(*deviceIndex), manager->height(*deviceIndex));
    } else {
        // Set-up also fails when another texture already has the device open. Dropping the index
        // to -1 keeps a later stop of this texture from closing that one's stream.
        deviceOpen = false;
        *deviceIndex = -1;
    }
}

void CaptureDeviceTexture::play() {
    if (!deviceOpen) {
        open();
    }
    if (deviceOpen) {
        isPlaying = true;
    }
}

void CaptureDeviceTexture::stop() {
    if (deviceIndex != nullptr && *deviceIndex >= 0) {
        if (CaptureDeviceManager* manager = getCaptureDeviceManager()) {
            manager->stopDevice(*deviceIndex);
        }
        deviceOpen = false;
        freePixelBuffer();
    }
    isPlaying = false;
}

void CaptureDeviceTexture::update() {
    CaptureDeviceManager* manager = getCaptureDeviceManager();
    if (!deviceOpen || manager == nullptr || deviceIndex == nullptr || *deviceIndex < 0) {
        return;
    }
    // This poll also drives the stall detection and may restart the device, so it has to run
    // regularly while the device is open.
    const int32_t state = manager->isFrameNew(*deviceIndex);
    if (state == 0) {
        return;
    }
    if (state < 0) {
        VIREO_REPORT_ERROR(kCaptureRestartError);
        stop();
        return;
    }
    // Rows are bufferWidth * 4 bytes apart, matching the 4-byte pixels. If no frame can be taken
    // in time, nothing is uploaded and the texture keeps its picture.
    if (pixels != nullptr &&
        manager->copyPixels(*deviceIndex, reinterpret_cast<uint8_t*>(pixels), bufferWidth * 4)) {
        uploadPixelBuffer();
    }
}

int32_t CaptureDeviceTexture::deliveredFrameWidth() const {
    CaptureDeviceManager* manager = getCaptureDeviceManager();
    return deviceOpen && manager != nullptr && deviceIndex != nullptr ? manager->width(*deviceIndex) : 0;
}

int32_t CaptureDeviceTexture::deliveredFrameHeight() const {
    CaptureDeviceManager* manager = getCaptureDeviceManager();
    return deviceOpen && manager != nullptr && deviceIndex != nullptr ? manager->height(*deviceIndex) : 0;
}

String CaptureDeviceTexture::getDeviceNameOrDefault() const {
    if (!deviceName.empty()) {
        return deviceName;
    }
    DynamicArray<CaptureDeviceListEntry> devices;
    listCaptureDevices(devices, false);
    return devices.empty() ? String(kNoCaptureDeviceName) : devices[0].name;
}

void setCameraPermissionQuery(CameraPermissionQuery query) {
    g_cameraPermissionQuery = query;
}

String makeUniqueDeviceName(const String& name, const DynamicArray<CaptureDeviceListEntry>& list) {
    String candidate = name;
    const auto taken = [&list](const String& text) {
        for (const CaptureDeviceListEntry& entry : list) {
            if (entry.name == text) {
                return true;
            }
        }
        return false;
    };
    // Suffixes add up on the same candidate: with three devices of one name, the second gets the
    // suffix for 1, and the third gets those for 1 and 2 in a row.
    for (int32_t n = 1; taken(candidate); ++n) {
        String suffix;
        formatString(suffix, kRepeatedDeviceNameFormat, n);
        candidate.append(suffix.c_str());
    }
    return candidate;
}

void listCaptureDevices(DynamicArray<CaptureDeviceListEntry>& out, bool refresh) {
    CaptureDeviceManager* manager = getCaptureDeviceManager();
    out.clear();
    if (manager == nullptr) {
        return;
    }
    // A count of 0 is never treated as cached, so the system is asked again on each call until a
    // device turns up.
    if (g_captureListedCount == 0 || refresh) {
        g_captureListedCount = manager->listDeviceNames();
    }
    for (int32_t i = 0; i < g_captureListedCount; ++i) {
        const char* name = manager->deviceName(i);
        CaptureDeviceListEntry entry;
        // out is both the result and the set of names already taken. Devices past the name table
        // get an entry too, made from an empty name, which keeps positions equal to device
        // indices.
        entry.name = makeUniqueDeviceName(String(name != nullptr ? name : ""), out);
        out.pushBack(entry);
    }
}

void registerCaptureDeviceTextureClass() {
    registerClassCallbacks(CaptureDeviceTexture::kClassId, captureTextureAddRecord, captureTextureInitialize,
                           nullptr, captureTextureCleanup);
}

CaptureDeviceManager* getCaptureDeviceManager() {
    return g_captureDeviceManager;
}

} // namespace vireo
