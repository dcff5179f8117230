/*
 * Holds the process-wide graphics device state and decides which device the program starts with.
 * Command-line options fill the startup settings, initializeGraphicsDevice turns them into
 * creation flags and tries renderers in turn, and each attempt builds either a bare back end or a
 * threaded front end that drives one. The current device is what callers get from
 * getGraphicsDevice, while the real device is the back end when it is recorded separately. Back
 * ends must be registered before initialization, since creation looks them up in a table. The
 * texture map, resource reloaders and failure note are shared services beside this.
 */
#include "gfx/device/DeviceGlobals.h"

#include "core/cmdline/CommandLine.h"
#include "core/containers/OpenHashMap.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/GraphicsRequirements.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "math/ModuleInterfaceSlots.h"

#include <atomic>
#include <cstdio>

namespace vireo {

namespace {

GraphicsDevice* g_currentGraphicsDevice = nullptr;
// Null while no back end is recorded separately; getRealGraphicsDevice then answers with the
// current device.
GraphicsDevice* g_realGraphicsDevice = nullptr;
// Stays 0 until a thread claims the device. It is atomic because any thread may ask
// isGraphicsDeviceThread while another claims.
std::atomic<uint32_t> g_graphicsThreadId{0};
int32_t g_graphicsThreadingMode = 0;
GraphicsStartupSettings g_startupSettings;
int32_t g_direct3D11CapabilityLevel = 0;
DeviceResourceReloaders g_reloaders;

// The creators of the back ends above this library, by renderer type.
constexpr int kBackEndTableSize = 16;
// A null entry means that no creator is registered, and createGraphicsDevice then returns null for
// that type.
GraphicsBackEndCreator g_backEndCreators[kBackEndTableSize] = {};

// The texture-id map: created by the first device, kept for the process.
using NativeTextureMap = OpenHashMap<int32_t, void*>;
constexpr size_t kNativeTextureMapMinimumBuckets = 32;
NativeTextureMap* g_nativeTextures = nullptr;

NativeTextureMap& nativeTextureMap() {
    if (g_nativeTextures == nullptr) {
        // The keys -1 and -2 are reserved by the map itself, so isValidTextureMapKey must turn
        // them away before they are used as texture ids.
        g_nativeTextures =
            VIREO_NEW(NativeTextureMap, kMemLabelGfxDevice, kNativeTextureMapMinimumBuckets, -1, -2);
    }
    return *g_nativeTextures;
}

bool isValidTextureMapKey(TextureId texture) {
    return texture != -1 && texture != -2;
}

const char* rendererTypeName(RendererType type) {
    switch (type) {
    case kRendererOpenGL:
        return "OpenGL";
    case kRendererDirect3D9:
        return "Direct3D 9";
    case kRendererDirect3D11:
        return "Direct3D 11";
    case kRendererNull:
        return "null";
    case kRendererOpenGLES2:
        return "OpenGL ES 2";
    case kRendererOpenGLES3:
        return "OpenGL ES 3";
    default:
        return "unknown";
    }
}

// Types built behind the threaded front end when a type is requested; every other type is built directly.
bool isFrontEndRendererType(RendererType type) {
    return type == 1 || type == 2 || type == 6 || type == 11 || type == 12 || type == 13 || type == 14;
}

GraphicsDevice* tryCreateDevice(RendererType type, DeviceCreateFlags flags) {
    // An OpenGL ES back end calls its entry points without testing them: without its libraries or with an
    // entry point missing it is not started (the check logs why) and the chain goes on.
    if (!checkGlesEntryPointsForRenderer(type)) {
        return nullptr;
    }
    return createDeviceWithFrontEnd(type, flags, 0, nullptr);
}

} // namespace

// ---- globals ----------------------------------------------------------------------------------------------

bool hasGraphicsDevice() {
    return g_currentGraphicsDevice != nullptr;
}

GraphicsDevice* getGraphicsDevice() {
    return g_currentGraphicsDevice;
}

// Only swaps the pointer: the device installed before is not destroyed, so whoever replaces it
// must still hold it or have deleted it.
GraphicsDevice* setGraphicsDevice(GraphicsDevice* device) {
    g_currentGraphicsDevice = device;
    // The active colour space follows the installed device's capability; the record's constructed values
    // claim every feature, so without a device there is nothing to read.
    setSRGBFramebufferCapabilitySource(device != nullptr ? &getGraphicsCaps().hasSRGBFramebuffer : nullptr);
    return device;
}

GraphicsDevice* getRealGraphicsDevice() {
    return g_realGraphicsDevice != nullptr ? g_realGraphicsDevice : g_currentGraphicsDevice;
}

void setRealGraphicsDevice(GraphicsDevice* device) {
    g_realGraphicsDevice = device;
    // The calling thread becomes the device's thread, so this belongs on the thread that will
    // drive the device, or that thread must claim it later.
    claimGraphicsDeviceThread();
}

bool isGraphicsDeviceThread() {
    // With no real device recorded, every thread passes. Otherwise the acquire load pairs with the
    // release store in claimGraphicsDeviceThread.
    return g_realGraphicsDevice == nullptr ||
           currentThreadId() == g_graphicsThreadId.load(std::memory_order_acquire);
}

uint32_t claimGraphicsDeviceThread() {
    const uint32_t id = currentThreadId();
    g_graphicsThreadId.store(id, std::memory_order_release);
    return id;
}

void setGraphicsThreadingMode(int32_t mode) {
    g_graphicsThreadingMode = mode;
}

int32_t getGraphicsThreadingMode() {
    return g_graphicsThreadingMode;
}

void destroyGraphicsDevice() {
    GraphicsDevice* device = g_currentGraphicsDevice;
    if (device == nullptr) {
        return;
    }
    // The global is cleared before the destructor runs, so code that asks for the current device
    // meanwhile gets null instead of one half destroyed.
    setGraphicsDevice(nullptr);
    VIREO_DELETE(device, kMemLabelGfxDevice);
}

void destroyRealGraphicsDevice() {
    GraphicsDevice* device = g_realGraphicsDevice;
    if (device == nullptr) {
        return;
    }
    // A front end owns its back end: it stops the render thread that drives it before destroying it.
    auto* frontEnd = dynamic_cast<ThreadedGraphicsDevice*>(g_currentGraphicsDevice);
    if (frontEnd != nullptr && frontEnd->getRealDevice() == device) {
        return;
    }
    g_realGraphicsDevice = nullptr;
    VIREO_DELETE(device, kMemLabelGfxDevice);
}

GraphicsStartupSettings& getGraphicsStartupSettings() {
    return g_startupSettings;
}

// ---- creation ---------------------------------------------------------------------------------------------

void parseGraphicsCommandLine() {
    GraphicsStartupSettings& settings = g_startupSettings;
    // The first match wins here: direct beats no-render-thread, which beats threaded. With none of
    // them present the setting keeps its earlier value.
    if (hasCommandLineFlag(kOptionGfxDirect)) {
        settings.threadedRenderingSetting = 0;
    } else if (hasCommandLineFlag(kOptionGfxNoRenderThread)) {
        settings.threadedRenderingSetting = 2;
    } else if (hasCommandLineFlag(kOptionGfxThreaded)) {
        settings.threadedRenderingSetting = 1;
    }
    // The last renderer option present wins.
    const struct {
        const char* option;
        RendererType type;
    } kRendererOptions[] = {
        {kOptionGfxDirect3D9, kRendererDirect3D9},   {kOptionGfxOpenGL, kRendererOpenGL},
        {kOptionGfxDirect3D11, kRendererDirect3D11}, {kOptionGfxOpenGLES2, kRendererOpenGLES2},
        {kOptionGfxOpenGLES3, kRendererOpenGLES3},
    };
    for (const auto& entry : kRendererOptions) {
        if (hasCommandLineFlag(entry.option)) {
            settings.requestedRendererType = entry.type;
        }
    }
    if (hasCommandLineFlag(kOptionGfxAlternateD3D9)) {
        settings.alternateD3D9Mode = 1;
    }
    // Tested last, so a headless run gets the null device even when a renderer option is also
    // given.
    if (isHeadlessRequested()) {
        settings.requestedRendererType = kRendererNull;
    }
}

bool initializeGraphicsDevice() {
    const GraphicsStartupSettings& settings = g_startupSettings;
    // The default needs more than one processor and a normal run; settings 1 and 2 override it.
    // For example, four processors in a normal run give a render thread, but setting 2 leaves the
    // flags at 0, which means a front end without a thread.
    bool threaded = getDeviceProcessorCount() > 1 && isNormalRunMode();
    if (settings.threadedRenderingSetting == 1) {
        threaded = true;
    } else if (settings.threadedRenderingSetting == 2) {
        threaded = false;
    }
    DeviceCreateFlags flags = threaded ? kDeviceCreateThreaded : 0;
    // The direct flag may stand beside the threaded one; createDeviceWithFrontEnd tests direct
    // first, so it wins.
    if (settings.threadedRenderingSetting == 0) {
        flags |= kDeviceCreateDirect;
    }
    if (settings.alternateD3D9Mode != 0) {
        flags |= kDeviceCreateAlternateD3D9;
    }

    GraphicsDevice* device = nullptr;
    // A negative type means that none was requested. A requested type that fails is not fatal: the
    // chain below still runs.
    if (settings.requestedRendererType >= 0) {
        logPrintf("Requested graphics renderer: %s (%d)\n", rendererTypeName(settings.requestedRendererType),
                  settings.requestedRendererType);
        // An explicit -gfx-threaded puts every requested type behind the front end and its render thread,
        // the null device of a headless run too.
        if (!isFrontEndRendererType(settings.requestedRendererType) &&
            settings.threadedRenderingSetting != 1) {
            flags |= kDeviceCreateDirect;
        }
        device = tryCreateDevice(settings.requestedRendererType, flags);
    }

    if (device == nullptr) {
        if (applicationSettingsAllowDirect3D11()) {
            device = tryCreateDevice(kRendererDirect3D11, flags);
        }
        if (device == nullptr) {
            device = tryCreateDevice(kRendererDirect3D9, flags);
        }
        if (device == nullptr) {
            // With the alternate Direct3D 9 mode asked for, a failure here ends the start at once,
            // without trying another renderer or changing the installed device.
            if ((flags & kDeviceCreateAlternateD3D9) != 0) {
                addDeviceStartupError("The Direct3D 9 graphics device could not be created.");
                return false;
            }
            logPrintf("Direct3D 9 is not available; trying Direct3D 11\n");
            device = tryCreateDevice(kRendererDirect3D11, flags);
            if (device == nullptr) {
                logPrintf("Direct3D 11 is not available either\n");
                logPrintf("Trying OpenGL\n");
                device = tryCreateDevice(kRendererOpenGL, flags);
            }
            // The null device serves only a headless run, which asks for it: a window without a device that
            // draws is no game.
            if (device == nullptr) {
                addDeviceStartupError("No graphics device could be created.");
            }
        }
    }

    // A null device is installed too when every attempt failed, which also takes away the
    // colour-space capability source.
    setGraphicsDevice(device);
    getGraphicsCaps().computeHighEndFlag(getDevicePhysicalMemoryMB());
    if (device != nullptr) {
        updateRenderPath2Support(getGraphicsCaps(), getDevicePhysicalMemoryMB());
    }
    return device != nullptr;
}

GraphicsDevice* createDeviceWithFrontEnd(RendererType type, DeviceCreateFlags flags,
                                         int32_t commandBufferSize, void* commandBufferMemory) {
    const bool alternate = (flags & kDeviceCreateAlternateD3D9) != 0;
    // The bare back end is returned as it is, and the threading mode is left untouched.
    if ((flags & kDeviceCreateDirect) != 0) {
        return createGraphicsDevice(type, alternate);
    }
    const bool threaded = (flags & kDeviceCreateThreaded) != 0;
    logPrintf("Graphics device: %s\n",
              threaded ? "rendering on its own thread" : "rendering without a thread");
    // Mode 1 is a front end with its own thread, mode 2 one without. It is set before the front
    // end is constructed and goes back to 0 if the back end cannot be created.
    setGraphicsThreadingMode(threaded ? 1 : 2);
    const bool recordingOnly = (flags & kDeviceCreateNoBackEnd) != 0;
    auto* frontEnd = VIREO_NEW(ThreadedGraphicsDevice, kMemLabelGfxDevice, threaded, recordingOnly,
                               commandBufferSize, commandBufferMemory);
    // A front end that only records has no back end to create, so it is complete here.
    if (recordingOnly) {
        return frontEnd;
    }
    // The OpenGL ES 3 back end's creation reaches the device through the global: the front end is
    // installed first (and taken out again when no back end results, so the global never dangles).
    const bool installedFirst = type == kRendererOpenGLES3;
    GraphicsDevice* previous = installedFirst ? getGraphicsDevice() : nullptr;
    if (installedFirst) {
        setGraphicsDevice(frontEnd);
    }
    if (!frontEnd->createRealDevice(type, alternate)) {
        // The previous device is put back only if the front end is still the installed one, and
        // before the front end is deleted.
        if (installedFirst && getGraphicsDevice() == frontEnd) {
            setGraphicsDevice(previous);
        }
        VIREO_DELETE(frontEnd, kMemLabelGfxDevice);
        setGraphicsThreadingMode(0);
        return nullptr;
    }
    return frontEnd;
}

GraphicsDevice* createGraphicsDevice(RendererType type, bool alternateD3D9Mode) {
    // The null device needs no registration, and registerGraphicsBackEnd refuses its type, so the
    // table cannot replace it.
    if (type == kRendererNull) {
        return createNullGraphicsDevice();
    }
    if (type < 0 || type >= kBackEndTableSize || g_backEndCreators[type] == nullptr) {
        return nullptr;
    }
    return g_backEndCreators[type](alternateD3D9Mode);
}

bool registerGraphicsBackEnd(RendererType type, GraphicsBackEndCreator creator) {
    if (type < 0 || type >= kBackEndTableSize || type == kRendererNull) {
        VIREO_REPORT_ERROR("Graphics back ends cannot be registered for this renderer type");
        return false;
    }
    // Registering a type again replaces its creator, and a null creator removes it.
    g_backEndCreators[type] = creator;
    return true;
}

int32_t getDirect3D11CapabilityLevel() {
    return g_direct3D11CapabilityLevel;
}

void setDirect3D11CapabilityLevel(int32_t level) {
    g_direct3D11CapabilityLevel = level;
}

// ---- shared services --------------------------------------------------------------------------------------

void adjustProjectionForDevice(float matrix[16], bool isOpenGLStyle, bool flipY) {
    if (isOpenGLStyle) {
        return;
    }
    // Indices 1, 5, 9 and 13 are one row of the column-major matrix, the one that yields
    // clip-space y; negating it turns the image upside down.
    if (flipY) {
        matrix[1] = -matrix[1];
        matrix[5] = -matrix[5];
        matrix[9] = -matrix[9];
        matrix[13] = -matrix[13];
    }
    constexpr float kDepthRemap = 0.5f;
    for (int column = 0; column < 4; ++column) {
        // Moves clip-space depth from OpenGL's -w..w to 0..w by z' = 0.5 * (z + w): z = -w gives
        // 0, z = 0 gives half of w, and z = w stays w. The matrix is changed in place, so a second
        // call on it would remap the depth again.
        matrix[2 + 4 * column] = kDepthRemap * (matrix[2 + 4 * column] + matrix[3 + 4 * column]);
    }
}

void setDeviceResourceReloaders(const DeviceResourceReloaders* reloaders) {
    // The callbacks are copied, so the caller's record need not outlive the call. Null puts the
    // default record back.
    g_reloaders = reloaders != nullptr ? *reloaders : DeviceResourceReloaders();
}

void reloadDeviceResources(uint32_t flags) {
    if ((flags & kReloadTextures) != 0 && g_reloaders.reloadAllTextures != nullptr) {
        g_reloaders.reloadAllTextures();
    }
    if ((flags & kReloadShaderPrograms) != 0 && g_reloaders.rebuildAllShaderPrograms != nullptr) {
        g_reloaders.rebuildAllShaderPrograms();
    }
    if ((flags & kReloadRenderTextures) != 0) {
        GraphicsDevice* device = getRealGraphicsDevice();
        // The active target is dropped in favour of the back buffer before the render textures are
        // recreated, so that the device does not keep pointing at a surface about to be replaced.
        if (device != nullptr && device->activeRenderTargets[0] != nullptr) {
            VIREO_REPORT_ERROR("A render texture is recreated while it is the active render target");
            device->activeRenderTargets[0] = nullptr;
            device->backBufferIsTarget = 1;
        }
        if (g_reloaders.recreateRenderTextures != nullptr) {
            g_reloaders.recreateRenderTextures();
        }
    }
}

void registerNativeTexture(TextureId texture, void* object) {
    if (!isValidTextureMapKey(texture)) {
        VIREO_REPORT_ERROR("Texture id reserved by the texture map");
        return;
    }
    NativeTextureMap& map = nativeTextureMap();
    // Registering an id again overwrites its object. The map stores a bare pointer and does not
    // take ownership of it.
    map[texture] = object;
}

void* findNativeTexture(TextureId texture) {
    NativeTextureMap& map = nativeTextureMap();
    if (!isValidTextureMapKey(texture)) {
        return nullptr;
    }
    NativeTextureMap::const_iterator found = map.find(texture);
    return found != map.end() ? found->second : nullptr;
}

void unregisterNativeTexture(TextureId texture) {
    // Tests the pointer instead of calling nativeTextureMap, so removing an id does not create the
    // map.
    if (!isValidTextureMapKey(texture) || g_nativeTextures == nullptr) {
        return;
    }
    g_nativeTextures->erase(texture);
}

void forwardPluginEvent(int32_t eventId) {
    const GraphicsDevicePlatformServices& services = getGraphicsDevicePlatformServices();
    // Without a hook for plugin events the event is dropped silently.
    if (services.issueRenderPluginEvent != nullptr) {
        services.issueRenderPluginEvent(eventId);
    }
}

// ---- device failures ----

namespace {

// Written once by the first note (the flag published after the text), read by the main thread.
std::atomic<bool> g_deviceFailureClaimed{false};
std::atomic<bool> g_deviceFailureNoted{false};
char g_deviceFailure[kGraphicsDeviceFailureCapacity] = {};

} // namespace

void noteGraphicsDeviceFailure(const char* what) {
    // The exchange lets one caller through, so the first failure is kept and later ones are
    // ignored until clearGraphicsDeviceFailure.
    if (g_deviceFailureClaimed.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    // Longer text is cut to fit with its terminator. A null message still counts as a failure,
    // with empty text.
    std::snprintf(g_deviceFailure, sizeof(g_deviceFailure), "%s", what != nullptr ? what : "");
    g_deviceFailureNoted.store(true, std::memory_order_release);
}

bool hasGraphicsDeviceFailure() {
    return g_deviceFailureNoted.load(std::memory_order_acquire);
}

std::string getGraphicsDeviceFailure() {
    // The text is read only after the acquire load has seen the flag, which makes the finished
    // write visible to this thread.
    return hasGraphicsDeviceFailure() ? std::string(g_deviceFailure) : std::string();
}

void clearGraphicsDeviceFailure() {
    // The order reverses the noting: readers are turned away first, then the text is emptied, and
    // only then may a new failure claim the buffer.
    g_deviceFailureNoted.store(false, std::memory_order_release);
    g_deviceFailure[0] = '\0';
    g_deviceFailureClaimed.store(false, std::memory_order_release);
}

} // namespace vireo
