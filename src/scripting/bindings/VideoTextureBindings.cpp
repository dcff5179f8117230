// Movie textures and capture-device (camera) textures as scripts reach them: play, pause and stop, the
// movie's clip, loop, state and duration, the camera's device list, creation, requested size, frame rate
// and name, and the pixel reads of the camera's and the movie's pictures. Movie thunks resolve their receiver
// as a movie texture, camera thunks as camera textures (a null or dead wrapper raises the null-reference
// error). The registry of capture devices that are not the system's own (entries with a factory) is kept
// here; the program fills it, nothing in the engine does.

#include "scripting/bindings/VideoTextureBindings.h"
#include "audio/AudioClipAsset.h"
#include "audio/CaptureDeviceTexture.h"
#include "audio/MovieTextureAsset.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingArguments.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/ContentRequests.h"

#include <cstring>

namespace vireo {

namespace {

DynamicArray<RegisteredCaptureDevice>& captureDeviceRegistry() {
    static DynamicArray<RegisteredCaptureDevice> registry;
    return registry;
}

ManagedClass* videoBindingsEngineClass(const char* name) {
    return findCachedClass(name, kEngineScriptAssemblyName, kEngineScriptNamespace);
}

template <typename T> T* videoBindingsElements(ManagedArray* array) {
    return managedArrayLength(array) != 0
               ? reinterpret_cast<T*>(managedArrayElementAddress(array, 0, sizeof(T)))
               : nullptr;
}

// ---- movie textures ----

MovieTextureAsset* movieSelf(ManagedObject* self) {
    return resolveBindingReceiver<MovieTextureAsset>(self);
}

void movieBindingPlay(ManagedObject* self) {
    movieSelf(self)->play();
}

void movieBindingStop(ManagedObject* self) {
    movieSelf(self)->stop();
}

void movieBindingPause(ManagedObject* self) {
    movieSelf(self)->pause();
}

ManagedObject* movieBindingAudioClip(ManagedObject* self) {
    Object* clip = movieSelf(self)->audioClipRef.resolve();
    return clip != nullptr ? bindingWrapperResult(clip) : nullptr;
}

uint8_t movieBindingLoop(ManagedObject* self) {
    return bindingBoolResult(movieSelf(self)->player.loop);
}

void movieBindingSetLoop(ManagedObject* self, uint32_t value) {
    movieSelf(self)->player.setLoop(bindingBoolArgument(value));
}

uint8_t movieBindingIsPlaying(ManagedObject* self) {
    return bindingBoolResult(movieSelf(self)->isPlayingNow());
}

uint8_t movieBindingIsReadyToPlay(ManagedObject* self) {
    return bindingBoolResult(movieSelf(self)->isReadyToPlay());
}

float movieBindingDuration(ManagedObject* self) {
    return movieSelf(self)->player.duration;
}

// ---- capture devices ----

// The receiver of a camera thunk: a live camera texture (a registered device's texture is one too).
CaptureDeviceTexture* captureSelf(ManagedObject* self) {
    return resolveBindingReceiver<CaptureDeviceTexture>(self);
}

ManagedArray* captureBindingDevices() {
    DynamicArray<CaptureDeviceListEntry> devices;
    listCaptureDevices(devices, true);
    DynamicArray<CaptureDeviceInfo> infos;
    for (const CaptureDeviceListEntry& device : devices) {
        infos.pushBack(CaptureDeviceInfo{newManagedString(device.name.c_str()), device.flag});
    }
    appendRegisteredCaptureDevices(infos);
    ManagedArray* array = newManagedArray(videoBindingsEngineClass("CaptureDeviceInfo"),
                                          sizeof(CaptureDeviceInfo), infos.size());
    if (array != nullptr && !infos.empty()) {
        std::memcpy(videoBindingsElements<CaptureDeviceInfo>(array), infos.data(),
                    infos.size() * sizeof(CaptureDeviceInfo));
    }
    return array;
}

// The texture a script's new camera object stands for: a registered device's own texture by its factory,
// else a capture texture of the system's devices; then the requested format and the device name.
void captureBindingCreate(ManagedObject* self, ManagedString* name, int32_t width, int32_t height,
                          int32_t frameRate) {
    String deviceName;
    managedStringToString(deviceName, name);
    CaptureDeviceTexture* texture = nullptr;
    if (isRegisteredCaptureDevice(deviceName)) {
        texture = createRegisteredCaptureDevice(deviceName);
    }
    if (texture == nullptr) {
        texture = static_cast<CaptureDeviceTexture*>(
            produceObject(CaptureDeviceTexture::kClassId, 0, kMemLabelDefault, kCreateRegistered));
    }
    if (texture == nullptr) {
        return;
    }
    texture->reset();
    bindScriptWrapper(asScriptWrapper(self), texture);
    texture->awake(kAwakeFieldsCopied);
    texture->requestedFrameRate = static_cast<float>(frameRate);
    texture->requestedWidth = width;
    texture->requestedHeight = height;
    texture->deviceName = deviceName.empty() ? texture->getDeviceNameOrDefault() : deviceName;
}

void captureBindingPlay(ManagedObject* self) {
    captureSelf(self)->play();
}

void captureBindingPause(ManagedObject* self) {
    captureSelf(self)->pause();
}

void captureBindingStop(ManagedObject* self) {
    captureSelf(self)->stop();
}

uint8_t captureBindingIsPlaying(ManagedObject* self) {
    return bindingBoolResult(captureSelf(self)->isCapturing());
}

ManagedString* captureBindingDeviceName(ManagedObject* self) {
    return newManagedString(captureSelf(self)->getDeviceNameOrDefault().c_str());
}

void captureBindingSetDeviceName(ManagedObject* self, ManagedString* name) {
    CaptureDeviceTexture* texture = captureSelf(self);
    managedStringToString(texture->deviceName, name);
}

template <auto Field> auto captureBindingField(ManagedObject* self) {
    return captureSelf(self)->*Field;
}

template <auto Field, typename Value> void captureBindingSetField(ManagedObject* self, Value value) {
    captureSelf(self)->*Field = value;
}

// The device takes the rate as a 32-bit integer: kept within that range; NaN is refused.
void captureBindingSetRequestedFrameRate(ManagedObject* self, float rate) {
    CaptureDeviceTexture* texture = captureSelf(self);
    float kept = 0.0f;
    if (bindingClampedFloat(rate, -kBindingLargestInt32Float, kBindingLargestInt32Float,
                            "CameraTexture.RequestedFrameRate", &kept)) {
        texture->requestedFrameRate = kept;
    }
}

// ---- pixel reads of a video texture (a camera's or a movie's) ----

template <typename T> void videoBindingPixel(ManagedObject* self, int32_t x, int32_t y, ColorRGBA* out) {
    *out = resolveBindingReceiver<T>(self)->getPixel(x, y);
}

// Null when width x height does not fit 32 bits; an empty array for an empty block.
template <typename T>
ManagedArray* videoBindingPixels(ManagedObject* self, int32_t x, int32_t y, int32_t width, int32_t height) {
    const int64_t count = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || count != static_cast<int32_t>(count)) {
        return nullptr;
    }
    ManagedArray* array =
        newManagedArray(videoBindingsEngineClass("Color"), sizeof(ColorRGBA), static_cast<uintptr_t>(count));
    T* texture = resolveBindingReceiver<T>(self);
    if (array != nullptr && count != 0) {
        texture->readPixelBlock(x, y, width, height, videoBindingsElements<ColorRGBA>(array));
    }
    return array;
}

// The picture into the given array (which must hold it exactly) or a new one.
template <typename T> ManagedArray* videoBindingPixels32(ManagedObject* self, ManagedArray* colours) {
    T* texture = resolveBindingReceiver<T>(self);
    const int64_t expected = static_cast<int64_t>(texture->getDataWidth()) * texture->getDataHeight();
    if (colours != nullptr && static_cast<int64_t>(managedArrayLength(colours)) != expected) {
        String message;
        formatString(message, kVideoPixelArrayErrorFormat, static_cast<int>(managedArrayLength(colours)),
                     texture->getDataWidth(), texture->getDataHeight());
        VIREO_REPORT_ERROR(message.c_str());
        return nullptr;
    }
    if (colours == nullptr) {
        colours = newManagedArray(videoBindingsEngineClass("Color32"), sizeof(ColorRGBA32),
                                  static_cast<uintptr_t>(expected));
        if (colours == nullptr) {
            return nullptr;
        }
    }
    if (expected != 0) {
        texture->copyPixelsTo(kTextureFormatR8G8B8A8, videoBindingsElements<ColorRGBA32>(colours),
                              static_cast<uint32_t>(managedArrayLength(colours) * sizeof(ColorRGBA32)));
    }
    return colours;
}

int32_t captureBindingDeliveredWidth(ManagedObject* self) {
    return captureSelf(self)->deliveredFrameWidth();
}

int32_t captureBindingDeliveredHeight(ManagedObject* self) {
    return captureSelf(self)->deliveredFrameHeight();
}

uint8_t captureBindingDidUpdate(ManagedObject* self) {
    return bindingBoolResult(captureSelf(self)->uploaded);
}

bool cameraPermissionGranted() {
    return (getContentLoadState().loadedMask & kCameraPermissionBit) != 0;
}

#define VIREO_VIDEO_BINDING(name, ...)                                                                       \
    { "VireoEngine." name, reinterpret_cast<const void*>(&__VA_ARGS__) }

const BindingEntry kVideoTextureBindingRows[] = {
    VIREO_VIDEO_BINDING("MovieTexture::Play", movieBindingPlay),
    VIREO_VIDEO_BINDING("MovieTexture::Stop", movieBindingStop),
    VIREO_VIDEO_BINDING("MovieTexture::Pause", movieBindingPause),
    VIREO_VIDEO_BINDING("MovieTexture::get_AudioClip", movieBindingAudioClip),
    VIREO_VIDEO_BINDING("MovieTexture::get_Loop", movieBindingLoop),
    VIREO_VIDEO_BINDING("MovieTexture::set_Loop", movieBindingSetLoop),
    VIREO_VIDEO_BINDING("MovieTexture::get_IsPlaying", movieBindingIsPlaying),
    VIREO_VIDEO_BINDING("MovieTexture::get_IsReadyToPlay", movieBindingIsReadyToPlay),
    VIREO_VIDEO_BINDING("MovieTexture::get_Duration", movieBindingDuration),
    VIREO_VIDEO_BINDING("MovieTexture::GetPixelByRef", videoBindingPixel<MovieTextureAsset>),
    VIREO_VIDEO_BINDING("MovieTexture::GetPixels", videoBindingPixels<MovieTextureAsset>),
    VIREO_VIDEO_BINDING("MovieTexture::GetPixels32", videoBindingPixels32<MovieTextureAsset>),
    VIREO_VIDEO_BINDING("CameraTexture::get_Devices", captureBindingDevices),
    VIREO_VIDEO_BINDING("CameraTexture::CreateNative", captureBindingCreate),
    VIREO_VIDEO_BINDING("CameraTexture::Play", captureBindingPlay),
    VIREO_VIDEO_BINDING("CameraTexture::Pause", captureBindingPause),
    VIREO_VIDEO_BINDING("CameraTexture::Stop", captureBindingStop),
    VIREO_VIDEO_BINDING("CameraTexture::get_IsPlaying", captureBindingIsPlaying),
    VIREO_VIDEO_BINDING("CameraTexture::get_DeviceName", captureBindingDeviceName),
    VIREO_VIDEO_BINDING("CameraTexture::set_DeviceName", captureBindingSetDeviceName),
    VIREO_VIDEO_BINDING("CameraTexture::get_RequestedFrameRate",
                        captureBindingField<&CaptureDeviceTexture::requestedFrameRate>),
    VIREO_VIDEO_BINDING("CameraTexture::set_RequestedFrameRate", captureBindingSetRequestedFrameRate),
    VIREO_VIDEO_BINDING("CameraTexture::get_RequestedWidth",
                        captureBindingField<&CaptureDeviceTexture::requestedWidth>),
    VIREO_VIDEO_BINDING("CameraTexture::set_RequestedWidth",
                        captureBindingSetField<&CaptureDeviceTexture::requestedWidth, int32_t>),
    VIREO_VIDEO_BINDING("CameraTexture::get_RequestedHeight",
                        captureBindingField<&CaptureDeviceTexture::requestedHeight>),
    VIREO_VIDEO_BINDING("CameraTexture::set_RequestedHeight",
                        captureBindingSetField<&CaptureDeviceTexture::requestedHeight, int32_t>),
    VIREO_VIDEO_BINDING("CameraTexture::GetPixelByRef", videoBindingPixel<CaptureDeviceTexture>),
    VIREO_VIDEO_BINDING("CameraTexture::GetPixels", videoBindingPixels<CaptureDeviceTexture>),
    VIREO_VIDEO_BINDING("CameraTexture::GetPixels32", videoBindingPixels32<CaptureDeviceTexture>),
    VIREO_VIDEO_BINDING("CameraTexture::get_DeliveredWidth", captureBindingDeliveredWidth),
    VIREO_VIDEO_BINDING("CameraTexture::get_DeliveredHeight", captureBindingDeliveredHeight),
    VIREO_VIDEO_BINDING("CameraTexture::get_DidUpdateThisFrame", captureBindingDidUpdate),
};

#undef VIREO_VIDEO_BINDING

} // namespace

bool isRegisteredCaptureDevice(const String& name) {
    for (const RegisteredCaptureDevice& entry : captureDeviceRegistry()) {
        if (entry.name == name) {
            return true;
        }
    }
    return false;
}

CaptureDeviceTexture* createRegisteredCaptureDevice(const String& name) {
    for (const RegisteredCaptureDevice& entry : captureDeviceRegistry()) {
        if (entry.name == name) {
            return entry.create != nullptr ? entry.create() : nullptr;
        }
    }
    return nullptr;
}

const CaptureDeviceInfo* findCaptureDeviceInfo(const CaptureDeviceInfo* first, const CaptureDeviceInfo* last,
                                               const String& name) {
    for (; first != last; ++first) {
        String entryName;
        managedStringToString(entryName, first->name);
        if (entryName == name) {
            return first;
        }
    }
    return last;
}

size_t appendRegisteredCaptureDevices(DynamicArray<CaptureDeviceInfo>& list) {
    const DynamicArray<RegisteredCaptureDevice>& registry = captureDeviceRegistry();
    for (const RegisteredCaptureDevice& entry : registry) {
        if (findCaptureDeviceInfo(list.begin(), list.end(), entry.name) == list.end()) {
            list.pushBack(CaptureDeviceInfo{newManagedString(entry.name.c_str()), entry.flag ? 1 : 0});
        }
    }
    return registry.size();
}

void addRegisteredCaptureDevice(const RegisteredCaptureDevice& entry) {
    captureDeviceRegistry().pushBack(entry);
}

void clearRegisteredCaptureDevices() {
    captureDeviceRegistry().clear();
}

void registerVideoTextureBindings() {
    registerBindingRows<kVideoTextureBindingRows>();
    setCameraPermissionQuery(cameraPermissionGranted);
}

} // namespace vireo
