/*
 * Creates, resets, recovers and releases the Direct3D 9 device, and with it the surfaces that make
 * up the screen. The functions share the runtime record: createOrResetD3D9Device fills its present
 * parameters, creates or resets the device from them, then has acquireD3D9BackBufferSurfaces take
 * the back buffer, build the depth surface and bind both. When the render size differs from the
 * back buffer size, drawing goes to a separate screen surface that presentScaledRenderTarget
 * stretches onto the back buffer. Surface records must be released before each reset and acquired
 * again after it. A linked list of event queries limits how many frames the GPU may lag behind.
 */
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"

#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "system/CrashFilter.h"

#include <cstring>

namespace vireo {

using namespace host;

namespace {

// Holds a copy of the callbacks, so the struct given to setD3D9ScreenServices need not outlive
// that call.
D3D9ScreenServices g_d3d9ScreenServices;

// An adapter whose description holds this text is driven by the reference rasteriser.
constexpr const char* kCreationReferenceMarker = "Reference Rasterizer";
// Bounds the wait for one frame: 1000 polls with a 0.001 s sleep after each come to at least about
// one second, after which the query is dropped even if it is unfinished.
constexpr int32_t kCreationFramePolls = 1000;

void creationReport(const char* message, HRESULT result) {
    VIREO_REPORT_DETAIL(message, d3d9ResultName(result), kDiagnosticError, 0);
}

// Releasing the volatile resources needs ownership of the graphics device. When a device exists
// and this thread does not own it, ownership is taken for the length of the call and handed back;
// otherwise the release runs directly.
void creationReleaseVolatile(D3D9GraphicsDevice* device) {
    GraphicsDevice* owner = hasGraphicsDevice() ? getGraphicsDevice() : nullptr;
    const bool borrow = owner != nullptr && !isGraphicsDeviceThread();
    if (borrow) {
        owner->acquireThreadOwnership();
    }
    device->releaseVolatileResources();
    if (borrow) {
        owner->releaseThreadOwnership();
    }
}

// Gives null when the real device is not a Direct3D 9 one, so callers have to test the result.
D3D9GraphicsDevice* creationRealDevice() {
    return dynamic_cast<D3D9GraphicsDevice*>(getRealGraphicsDevice());
}

// The last adapter's identifier names the reference rasteriser: that adapter with the reference type.
void creationChooseAdapter(uint32_t* adapter, D3DDEVTYPE* type) {
    const D3D9Runtime& runtime = getD3D9Runtime();
    *adapter = runtime.adapterOrdinal;
    *type = runtime.deviceType;
    const uint32_t count = runtime.direct3D->GetAdapterCount();
    // With no adapters, count - 1 would wrap around to the largest unsigned value, so the
    // runtime's own choice stands.
    if (count == 0) {
        return;
    }
    D3DADAPTER_IDENTIFIER9 identifier{};
    if (SUCCEEDED(runtime.direct3D->GetAdapterIdentifier(count - 1, 0, &identifier))) {
        // Forces a terminator into the last byte, so that strstr cannot run past the array.
        identifier.Description[sizeof(identifier.Description) - 1] = '\0';
        if (std::strstr(identifier.Description, kCreationReferenceMarker) != nullptr) {
            *adapter = count - 1;
            *type = D3DDEVTYPE_REF;
        }
    }
}

// Picks the vertex processing mode from the device caps, so fillD3D9Caps has to have run before. A
// later test can override an earlier one: without hardware transform and lighting the result is
// software processing, whatever the shader version says.
uint32_t creationBehaviorFlags() {
    const D3DCAPS9& caps = getD3D9Caps().deviceCaps;
    // The low 16 bits hold major and minor version: 0xFFFE0300 masks to 0x0300, which is at least
    // 0x0101 and selects hardware processing, while a part without vertex shaders gives 0 and
    // selects mixed.
    uint32_t flags = (caps.VertexShaderVersion & 0xFFFF) >= 0x0101 ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                   : D3DCREATE_MIXED_VERTEXPROCESSING;
    if ((caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0) {
        flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    }
    // Compared while flags still holds nothing but the processing mode; once the multithreaded bit
    // is added, the equality would fail.
    getD3D9Runtime().mixedVertexProcessing = flags == D3DCREATE_MIXED_VERTEXPROCESSING ? 1 : 0;
    if (getGraphicsThreadingMode() == 1) {
        flags |= D3DCREATE_MULTITHREADED;
    }
    // Without this flag Direct3D 9 switches the calling thread's FPU to single precision, which
    // would change double arithmetic elsewhere in the program.
    return flags | D3DCREATE_FPU_PRESERVE;
}

// Creates the device from the present parameters already stored in the runtime. Failure returns
// false with the runtime's device null, so the next createOrResetD3D9Device tries creation again
// instead of a reset.
bool creationCreate() {
    D3D9Runtime& runtime = getD3D9Runtime();
    uint32_t adapter = 0;
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    creationChooseAdapter(&adapter, &type);
    const uint32_t flags = creationBehaviorFlags();
    D3DPRESENT_PARAMETERS& parameters = runtime.presentParameters;
    // The stored parameters are passed themselves, not a copy, so values that Direct3D fills in
    // during creation remain in the runtime for later resets.
    const HRESULT result = runtime.direct3D->CreateDevice(adapter, type, parameters.hDeviceWindow, flags,
                                                          &parameters, runtime.device.put());
    if (FAILED(result)) {
        runtime.device = nullptr;
        logPrintf(
            "Direct3D 9: the device could not be created: flags %#x, swap effect %u, interval %#x, %ux%u, "
            "format %u, %u back buffers, depth format %u, present flags %#x (%s)\n",
            flags, parameters.SwapEffect, parameters.PresentationInterval, parameters.BackBufferWidth,
            parameters.BackBufferHeight, parameters.BackBufferFormat, parameters.BackBufferCount,
            parameters.AutoDepthStencilFormat, parameters.Flags, d3d9ResultName(result));
        // Failure of the reference device ends the program with a startup error; for other types
        // the decision is left to the caller.
        if (type == D3DDEVTYPE_REF) {
            addStartupError("The Direct3D 9 reference device could not be created (%s).",
                            d3d9ResultName(result));
            showStartupErrorsAndExit("Direct3D 9");
        }
        return false;
    }
    runtime.windowed = static_cast<uint8_t>(parameters.Windowed != 0 ? 1 : 0);
    // A null output pointer makes CreateQuery only answer whether the query type is supported.
    // Both types are needed, because timestamps are ticks that mean nothing without their
    // frequency.
    const HRESULT frequency = runtime.device->CreateQuery(D3DQUERYTYPE_TIMESTAMPFREQ, nullptr);
    const HRESULT timestamp = runtime.device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, nullptr);
    getGraphicsCaps().hasTimerQueries =
        frequency != D3DERR_NOTAVAILABLE && timestamp != D3DERR_NOTAVAILABLE ? 1 : 0;
    return true;
}

// Resets the existing device to the stored parameters without acquiring the surfaces again; that
// is left to createOrResetD3D9Device. A device found lost still counts as success here, with
// deviceLost set so that the caller skips the surfaces and recoverLostD3D9Device can finish the
// work later.
bool creationReset(D3D9GraphicsDevice* device) {
    D3D9Runtime& runtime = getD3D9Runtime();
    const bool wasInFrame = device->inFrame != 0;
    // An open scene is closed before the reset and remembered, so that it can be opened again for
    // the rest of the frame.
    if (wasInFrame) {
        runtime.device->EndScene();
        device->inFrame = 0;
    }
    // Reset fails while references to the back buffer or to default-pool surfaces remain, so all
    // four records let go of theirs first.
    for (D3D9RenderSurface* record : {&runtime.resolveSurface, &runtime.screenSurface,
                                      &runtime.backBufferSurface, &runtime.depthSurface}) {
        releaseRenderSurfaceRecord(*record);
    }
    forgetRenderTargetBinding();
    // Plugins are told before the reset, while the device can still be used to release their own
    // resources.
    sendRenderPluginDeviceEvent(runtime.device, kRendererDirect3D9, kD3D9DeviceEventBeforeReset);
    // Reset may write into its argument; working on a copy keeps the chosen parameters unchanged
    // for the next reset.
    D3DPRESENT_PARAMETERS copy = runtime.presentParameters;
    const HRESULT result = runtime.device->Reset(&copy);
    if (result == D3DERR_DEVICELOST) {
        device->deviceLost = 1;
    } else if (FAILED(result)) {
        creationReport("Direct3D 9: the device could not be reset", result);
        return false;
    }
    sendRenderPluginDeviceEvent(runtime.device, kRendererDirect3D9, kD3D9DeviceEventAfterReset);
    runtime.windowed = static_cast<uint8_t>(copy.Windowed != 0 ? 1 : 0);
    if (wasInFrame && device->deviceLost == 0) {
        runtime.device->BeginScene();
        device->inFrame = 1;
    }
    return true;
}

} // namespace

// Null puts the default services back.
void setD3D9ScreenServices(const D3D9ScreenServices* services) {
    g_d3d9ScreenServices = services != nullptr ? *services : D3D9ScreenServices();
}

const D3D9ScreenServices& getD3D9ScreenServices() {
    return g_d3d9ScreenServices;
}

// The pointer is borrowed, as the runtime holds the reference. It is null before creation, after a
// failed creation and after releaseD3D9Device.
IDirect3DDevice9* getD3D9Device() {
    return getD3D9Runtime().device;
}

// Creates the device on the first call and resets it on later ones. The four outputs receive
// defaults at once and the real values before the device is touched, so they can be filled in even
// when the call returns false.
bool createOrResetD3D9Device(D3D9GraphicsDevice* device, WindowHandle window, int32_t backBufferWidth,
                             int32_t backBufferHeight, int32_t renderWidth, int32_t renderHeight,
                             int32_t refreshRate, bool fullScreen, int32_t vsyncCount, int32_t antialiasing,
                             int32_t* colorBytes, int32_t* displayBytes, int32_t* depthBytes,
                             int32_t* samples) {
    D3D9Runtime& runtime = getD3D9Runtime();
    *colorBytes = 4;
    *displayBytes = 4;
    *depthBytes = 4;
    *samples = 0;
    renderWidth = renderWidth < 1 ? 1 : renderWidth;
    renderHeight = renderHeight < 1 ? 1 : renderHeight;
    // This is the mode of the device so far, not the requested one. A full-screen device has
    // changed the display mode, so the desktop mode is read only from a windowed state and the
    // earlier value is kept otherwise.
    if (runtime.windowed != 0) {
        const HRESULT result =
            runtime.direct3D->GetAdapterDisplayMode(runtime.adapterOrdinal, &runtime.desktopMode);
        if (FAILED(result)) {
            logPrintf("Direct3D 9: the desktop mode is not known (%s)\n", d3d9ResultName(result));
            return false;
        }
    }
    D3DPRESENT_PARAMETERS& parameters = runtime.presentParameters;
    parameters = D3DPRESENT_PARAMETERS{};
    parameters.BackBufferWidth = static_cast<uint32_t>(backBufferWidth);
    parameters.BackBufferHeight = static_cast<uint32_t>(backBufferHeight);
    parameters.FullScreen_RefreshRateInHz = fullScreen ? static_cast<uint32_t>(refreshRate) : 0;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = fullScreen ? 0 : 1;
    parameters.EnableAutoDepthStencil = 0;
    runtime.depthPresent = 1;
    const int32_t requested = antialiasing;
    // For example, a 1920x1080 back buffer with a 1280x720 render size is scaled. The back buffer
    // is then asked for without antialiasing, since the separate screen surface carries the
    // requested sample count.
    runtime.scaled = backBufferWidth != renderWidth || backBufferHeight != renderHeight ? 1 : 0;
    runtime.enumeration->choosePresentParameters(renderWidth, renderHeight, runtime.desktopMode.Format,
                                                 !fullScreen, vsyncCount,
                                                 runtime.scaled != 0 ? 1 : antialiasing, parameters);
    *colorBytes = d3d9FormatBitsPerPixel(parameters.BackBufferFormat) / 8;
    *displayBytes = d3d9FormatBitsPerPixel(runtime.desktopMode.Format) / 8;
    *depthBytes = d3d9FormatBitsPerPixel(parameters.AutoDepthStencilFormat) / 8;
    *samples = static_cast<int32_t>(parameters.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE
                                        ? parameters.MultiSampleQuality
                                        : parameters.MultiSampleType);
    // Kept because acquireD3D9BackBufferSurfaces creates the depth surface itself, in this format.
    runtime.depthStencilFormat = parameters.AutoDepthStencilFormat;
    device->setActiveTargetSize(static_cast<int32_t>(parameters.BackBufferWidth),
                                static_cast<int32_t>(parameters.BackBufferHeight));
    const int32_t depthBits = d3d9FormatBitsPerPixel(parameters.AutoDepthStencilFormat);
    // 16 bits per pixel give kind 1, 32 bits give kind 2 and any other size gives 0.
    device->depthBufferKind = depthBits == 16 ? 1 : depthBits == 32 ? 2 : 0;
    // The current graphics device can be another object than the one passed in, so it is given the
    // same depth kind.
    if (hasGraphicsDevice()) {
        if (auto* current = dynamic_cast<D3D9GraphicsDevice*>(getGraphicsDevice())) {
            current->depthBufferKind = device->depthBufferKind;
        }
    }
    const bool made = runtime.device == nullptr ? creationCreate() : creationReset(device);
    if (!made) {
        return false;
    }
    runtime.window = window;
    // Unscaled, the back buffer is the screen surface and one record serves for both. Scaled,
    // backBufferSurface takes the presented size and screenSurface the render size.
    D3D9RenderSurface& backBuffer = runtime.scaled != 0 ? runtime.backBufferSurface : runtime.screenSurface;
    backBuffer.width = static_cast<int32_t>(parameters.BackBufferWidth);
    backBuffer.height = static_cast<int32_t>(parameters.BackBufferHeight);
    runtime.screenSurface.width = renderWidth;
    runtime.screenSurface.height = renderHeight;
    runtime.screenSurface.sampleCount = requested;
    runtime.screenSurface.format = 0;
    runtime.screenSurface.dimension = kD3D9SurfaceDimension2D;
    runtime.screenSurface.flags = 0;
    // A reset that found the device lost leaves nothing to acquire; resetD3D9Device does it once
    // the device comes back.
    if (device->deviceLost == 0) {
        acquireD3D9BackBufferSurfaces(device);
    }
    // The screen surface was bound by the acquire step, so Clear blackens it, and the stretch then
    // gives the back buffer defined contents before the first frame. Both surfaces are missing
    // after a lost reset, which skips this.
    if (runtime.scaled != 0 && runtime.screenSurface.nativeSurface != nullptr &&
        runtime.backBufferSurface.nativeSurface != nullptr) {
        runtime.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        runtime.device->StretchRect(runtime.screenSurface.nativeSurface, nullptr,
                                    runtime.backBufferSurface.nativeSurface, nullptr, D3DTEXF_LINEAR);
    }
    return true;
}

// Expects a device just created or reset and the sizes already set in the surface records. It
// fills the records with native surfaces, adds the depth surface and binds screen and depth as the
// render targets.
void acquireD3D9BackBufferSurfaces(D3D9GraphicsDevice* device) {
    D3D9Runtime& runtime = getD3D9Runtime();
    D3D9RenderSurface& backBuffer = runtime.scaled != 0 ? runtime.backBufferSurface : runtime.screenSurface;
    // Render target 0 is the back buffer only until something else is bound, so this has to come
    // before the binding below. The call adds a reference, which must be dropped before the next
    // reset.
    runtime.device->GetRenderTarget(0, backBuffer.nativeSurface.put());
    if (runtime.scaled != 0) {
        createNativeColorSurface(runtime.screenSurface);
        // A multisampled screen surface gets a single-sample twin of the same size, which
        // presentScaledRenderTarget resolves into before scaling.
        if (runtime.screenSurface.sampleCount > 1) {
            runtime.resolveSurface.width = runtime.screenSurface.width;
            runtime.resolveSurface.height = runtime.screenSurface.height;
            runtime.resolveSurface.format = runtime.screenSurface.format;
            runtime.resolveSurface.sampleCount = 1;
            createNativeColorSurface(runtime.resolveSurface);
        }
    }
    if (runtime.screenSurface.nativeSurface == nullptr) {
        VIREO_REPORT_ERROR("Direct3D 9: the device has no screen surface");
        return;
    }
    // Depth and color surfaces must agree in their multisampling, so type and quality are taken
    // from the surface actually made rather than from the request.
    D3DSURFACE_DESC desc{};
    runtime.screenSurface.nativeSurface->GetDesc(&desc);
    IDirect3DSurface9* depth = createD3D9DepthStencilSurface(
        runtime.device, runtime.screenSurface.width, runtime.screenSurface.height, runtime.depthStencilFormat,
        desc.MultiSampleType, desc.MultiSampleQuality, true);
    if (depth != nullptr) {
        runtime.depthSurface.nativeTexture = nullptr;
        runtime.depthSurface.nativeSurface.attach(depth);
        runtime.depthSurface.width = runtime.screenSurface.width;
        runtime.depthSurface.height = runtime.screenSurface.height;
        runtime.depthSurface.format = kD3D9Depth16;
    }
    runtime.backBufferSurface.isBackBuffer = 1;
    runtime.screenSurface.isBackBuffer = 1;
    runtime.screenSurface.isColor = 1;
    runtime.depthSurface.isBackBuffer = 1;
    RenderSurfaceHandle screen = &runtime.screenSurface;
    device->setRenderTargetsWithoutFlags(1, &screen, &runtime.depthSurface, 0, -1);
    // A device without an automatic depth surface starts with depth testing off, and a reset
    // returns it to that state.
    runtime.device->SetRenderState(D3DRS_ZENABLE, 1);
}

// The surface comes back with the reference from its creation, which the caller has to take over;
// null means a failure that has already been reported.
IDirect3DSurface9* createD3D9DepthStencilSurface(IDirect3DDevice9* device, int32_t width, int32_t height,
                                                 D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                                 uint32_t quality, bool discard) {
    IDirect3DSurface9* surface = nullptr;
    const HRESULT result =
        device->CreateDepthStencilSurface(static_cast<uint32_t>(width), static_cast<uint32_t>(height), format,
                                          multisample, quality, discard ? 1 : 0, &surface, nullptr);
    if (FAILED(result) || surface == nullptr) {
        creationReport("Direct3D 9: the depth surface could not be created", result);
        return nullptr;
    }
    // Widened to size_t before multiplying, so large surfaces do not overflow int. A 1280x720
    // surface of 32 bits per pixel counts as 1280 * 720 * 32 / 8 = 3686400 bytes.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) *
                         static_cast<size_t>(d3d9FormatBitsPerPixel(format)) / 8;
    trackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(surface), bytes,
                            surface, __FILE__, __LINE__);
    return surface;
}

// Resets with the parameters already stored and acquires the screen surfaces again. Other
// default-pool resources must be gone beforehand, which recoverLostD3D9Device sees to. Unlike
// creationReset, it returns false when the device is lost again.
bool resetD3D9Device() {
    D3D9Runtime& runtime = getD3D9Runtime();
    D3D9GraphicsDevice* device = creationRealDevice();
    logPrintf("Direct3D 9: resetting the device\n");
    for (D3D9RenderSurface* record : {&runtime.resolveSurface, &runtime.screenSurface,
                                      &runtime.backBufferSurface, &runtime.depthSurface}) {
        releaseRenderSurfaceRecord(*record);
    }
    forgetRenderTargetBinding();
    logPrintf("Direct3D 9: the screen surfaces are released\n");
    sendRenderPluginDeviceEvent(runtime.device, kRendererDirect3D9, kD3D9DeviceEventBeforeReset);
    D3DPRESENT_PARAMETERS copy = runtime.presentParameters;
    const HRESULT result = runtime.device->Reset(&copy);
    runtime.windowed = static_cast<uint8_t>(copy.Windowed != 0 ? 1 : 0);
    if (result == D3DERR_DEVICELOST) {
        logPrintf("Direct3D 9: the device was lost again during its reset\n");
        if (device != nullptr) {
            device->deviceLost = 1;
        }
        return false;
    }
    if (FAILED(result)) {
        creationReport("Direct3D 9: the device could not be reset", result);
        return false;
    }
    sendRenderPluginDeviceEvent(runtime.device, kRendererDirect3D9, kD3D9DeviceEventAfterReset);
    if (device != nullptr) {
        acquireD3D9BackBufferSurfaces(device);
    }
    return true;
}

// Meant to be called repeatedly while the device is lost: false means it cannot be used yet, true
// that drawing may go on.
bool recoverLostD3D9Device() {
    D3D9Runtime& runtime = getD3D9Runtime();
    D3D9GraphicsDevice* device = creationRealDevice();
    if (runtime.device == nullptr || device == nullptr) {
        return false;
    }
    // A lost device cannot be reset yet, so that state only asks for another try.
    // D3DERR_DEVICENOTRESET is the point at which a reset can succeed, and D3D_OK needs none.
    const HRESULT state = runtime.device->TestCooperativeLevel();
    if (state == D3DERR_DEVICELOST) {
        logPrintf("Direct3D 9: the device is lost; trying again later\n");
        return false;
    }
    if (state == D3DERR_DEVICENOTRESET) {
        logPrintf("Direct3D 9: the device can be reset\n");
        // Has to precede the reset, which fails while volatile resources are alive.
        creationReleaseVolatile(device);
        if (!resetD3D9Device()) {
            return false;
        }
    } else if (state != D3D_OK) {
        return false;
    }
    logPrintf("Direct3D 9: the device works again\n");
    // Cleared only after the surfaces are back, so a failed reset leaves the device marked as
    // lost.
    device->deviceLost = 0;
    return true;
}

// Does nothing without both a window and a device, so a second call is harmless. Surfaces and the
// remembered binding go before the device they belong to.
void releaseD3D9Device() {
    D3D9Runtime& runtime = getD3D9Runtime();
    if (runtime.window == 0 || runtime.device == nullptr) {
        return;
    }
    for (D3D9RenderSurface* record : {&runtime.resolveSurface, &runtime.screenSurface,
                                      &runtime.backBufferSurface, &runtime.depthSurface}) {
        releaseRenderSurfaceRecord(*record);
    }
    forgetRenderTargetBinding();
    runtime.device = nullptr;
    runtime.window = 0;
}

// ---- presenting ----

void presentScaledRenderTarget() {
    D3D9Runtime& runtime = getD3D9Runtime();
    // Without scaling, backBufferSurface is given no native surface, so there is nothing to copy
    // and the function returns here.
    if (runtime.screenSurface.nativeSurface == nullptr ||
        runtime.backBufferSurface.nativeSurface == nullptr) {
        return;
    }
    IDirect3DSurface9* source = runtime.screenSurface.nativeSurface;
    // Samples are resolved first at equal size, where point filtering suffices; the linear stretch
    // to the target size then reads the single-sample copy.
    if (runtime.screenSurface.sampleCount > 1 && runtime.resolveSurface.nativeSurface != nullptr) {
        runtime.device->StretchRect(source, nullptr, runtime.resolveSurface.nativeSurface, nullptr,
                                    D3DTEXF_POINT);
        source = runtime.resolveSurface.nativeSurface;
    }
    // The rectangle is x, y, width and height, with the whole back buffer as default; the callback
    // may replace it. RECT wants edges instead: {0, 60, 1280, 600} becomes left 0, top 60, right
    // 1280, bottom 660.
    int32_t rect[4] = {0, 0, runtime.backBufferSurface.width, runtime.backBufferSurface.height};
    const D3D9ScreenServices& screen = getD3D9ScreenServices();
    if (screen.getTargetRect != nullptr) {
        screen.getTargetRect(rect);
    }
    const RECT target{rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3]};
    runtime.device->StretchRect(source, nullptr, runtime.backBufferSurface.nativeSurface, &target,
                                D3DTEXF_LINEAR);
}

namespace {

// Needs a non-empty list, which limitQueuedFrames checks before each call. The entry is unlinked
// and deleted whether its frame finished or the polls ran out, so the caller's loop makes progress
// each time.
void creationWaitForOldestFrame() {
    D3D9Runtime& runtime = getD3D9Runtime();
    D3D9FrameQuery* oldest = runtime.oldestFrameQuery;
    for (int32_t poll = 0; poll < kCreationFramePolls; ++poll) {
        // S_FALSE means the GPU has not reached the query yet. Any other result, errors included,
        // ends the wait, and the flush flag pushes the commands out so that the query can complete
        // at all.
        if (oldest->query->GetData(nullptr, 0, D3DGETDATA_FLUSH) != S_FALSE) {
            break;
        }
        sleepSeconds(0.001);
    }
    oldest->query = nullptr;
    runtime.oldestFrameQuery = oldest->next;
    // Removing the last entry must clear the newest pointer too, or the next frame would be linked
    // to a deleted entry.
    if (runtime.oldestFrameQuery != nullptr) {
        runtime.oldestFrameQuery->previous = nullptr;
    } else {
        runtime.newestFrameQuery = nullptr;
    }
    --runtime.frameQueryCount;
    VIREO_DELETE(oldest, kMemLabelGfxDevice);
}

} // namespace

// Marks the end of the current frame with an event query and waits until at most maxQueued frames
// are pending. With 2, a third entry waits for the oldest one; 0 waits for the frame just marked;
// a negative value turns the limit off.
void limitQueuedFrames(int32_t maxQueued) {
    if (maxQueued < 0) {
        return;
    }
    D3D9Runtime& runtime = getD3D9Runtime();
    ComHolder<IDirect3DQuery9> query;
    // If the query cannot be created or issued, no entry is added and the count stays as it was,
    // so this frame goes unmeasured.
    if (SUCCEEDED(runtime.device->CreateQuery(D3DQUERYTYPE_EVENT, query.put())) && query != nullptr) {
        if (SUCCEEDED(query->Issue(D3DISSUE_END))) {
            auto* entry = VIREO_NEW(D3D9FrameQuery, kMemLabelGfxDevice);
            entry->query = std::move(query);
            entry->previous = runtime.newestFrameQuery;
            if (runtime.newestFrameQuery != nullptr) {
                runtime.newestFrameQuery->next = entry;
            } else {
                runtime.oldestFrameQuery = entry;
            }
            runtime.newestFrameQuery = entry;
            ++runtime.frameQueryCount;
        }
    }
    while (runtime.frameQueryCount > maxQueued && runtime.oldestFrameQuery != nullptr) {
        creationWaitForOldestFrame();
    }
}

// Drops all pending queries without waiting for the GPU. Both list ends and the count are reset
// together, so limitQueuedFrames can start again from an empty list.
void releaseFrameQueries() {
    D3D9Runtime& runtime = getD3D9Runtime();
    while (runtime.oldestFrameQuery != nullptr) {
        D3D9FrameQuery* entry = runtime.oldestFrameQuery;
        runtime.oldestFrameQuery = entry->next;
        VIREO_DELETE(entry, kMemLabelGfxDevice);
    }
    runtime.newestFrameQuery = nullptr;
    runtime.frameQueryCount = 0;
}

} // namespace vireo
