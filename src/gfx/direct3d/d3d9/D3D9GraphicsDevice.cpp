/*
 * Brings a Direct3D 9 device up behind the engine's device interface, runs its frames and takes it
 * down again. The registered back end leads to the creation function, which loads the runtime and
 * fills the caps before it makes the device object. The native device and the back buffer's
 * surface records are reached through one shared runtime, while the object keeps its own caches of
 * viewport, target size, fog and constants. Those caches must be reset whenever the native state
 * can no longer be relied on. A failed present raises deviceLost, which stops further frames and
 * presents while it is set, and handleInvalidState runs the recovery.
 */
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9TextureCombiners.h"

#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9FixedFunctionPrograms.h"
#include "gfx/direct3d/d3d9/D3D9RenderSurface.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/direct3d/d3d9/D3D9TextureStorage.h"
#include "gfx/direct3d/d3d9/D3D9VertexBuffers.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <algorithm>

namespace vireo {

using namespace host;

namespace {

// The base's flags (ClearFlags): colour, depth, stencil.
constexpr uint32_t kDeviceClearColor = 1;
constexpr uint32_t kDeviceClearDepth = 2;
constexpr uint32_t kDeviceClearStencil = 4;

GraphicsDevice* deviceCreateBackEnd(bool alternateD3D9Mode) {
    return createD3D9GraphicsDevice(alternateD3D9Mode);
}

// Null when the real device is absent or of another type, so callers test the result before use.
D3D9GraphicsDevice* deviceReal() {
    return dynamic_cast<D3D9GraphicsDevice*>(getRealGraphicsDevice());
}

} // namespace

void registerD3D9BackEnd() {
    registerGraphicsBackEnd(kRendererDirect3D9, &deviceCreateBackEnd);
}

// Null means either that the runtime did not load, with no object made, or that the native device
// could not be created, with the object already destroyed.
GraphicsDevice* createD3D9GraphicsDevice(bool useReferenceDevice) {
    if (!loadDirect3D9Runtime(useReferenceDevice ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL)) {
        return nullptr;
    }
    fillD3D9Caps(getGraphicsCaps());
    D3D9GraphicsDevice* device = VIREO_NEW(D3D9GraphicsDevice, kMemLabelGfxDevice);
    // Each screen service may be missing; a zero window or size is then passed on to the creation
    // call.
    const D3D9ScreenServices& screen = getD3D9ScreenServices();
    const WindowHandle window = screen.getWindow != nullptr ? screen.getWindow() : 0;
    const int32_t width = screen.getWidth != nullptr ? screen.getWidth() : 0;
    const int32_t height = screen.getHeight != nullptr ? screen.getHeight() : 0;
    int32_t colorBytes = 0;
    int32_t displayBytes = 0;
    int32_t depthBytes = 0;
    int32_t samples = 0;
    GraphicsDevice* result = device;
    if (!createOrResetD3D9Device(device, window, width, height, width, height, 0, false, 0, 0, &colorBytes,
                                 &displayBytes, &depthBytes, &samples)) {
        // The destructor releases the runtime and whatever native objects were made.
        VIREO_DELETE(device, kMemLabelGfxDevice);
        // From here on only result tells success from failure; device points to freed memory after
        // the delete.
        result = nullptr;
    }
    sendRenderPluginDeviceEvent(getD3D9Device(), kRendererDirect3D9, kD3D9DeviceEventInitialized);
    if (result != nullptr) {
        const GraphicsCaps& caps = getGraphicsCaps();
        logPrintf("Graphics device: Direct3D 9 on %s (%s)\n", caps.rendererName.c_str(),
                  caps.vendorName.c_str());
    } else {
        logPrintf("Direct3D 9: no device could be created on this adapter\n");
    }
    return result;
}

D3D9GraphicsDevice::D3D9GraphicsDevice() {
    for (D3D9SamplerCacheEntry& sampler : m_samplers) {
        sampler.textureId = 0;
    }
    findD3D9BuiltinRegisters(nullptr, m_builtinRegisters[0]);
    findD3D9BuiltinRegisters(nullptr, m_builtinRegisters[1]);
    deviceLost = 0;
    m_combinerProgram = 0;
    m_stateFlags = 0;
    m_stateFlagsByte = 0;
    initD3D9LightRecords(m_fixedLights);
    resetStateCaches();
    rendererType = kRendererDirect3D9;
    isOpenGLStyle = 0;
    // The device aligns its draws to OpenGL's pixel centres itself (alignToPixelCentres).
    hasHalfTexelOffset = 0;
    maxBufferedFrames = 1;
    activeColorSurface = getBackBufferColorRecord();
    activeDepthSurface = getBackBufferDepthRecord();
    installTextureUnbinder(true);
}

// The order matters: the shutdown event goes out while the native device still exists, then the
// objects made from that device are released, then the device, and last the runtime that supplied
// it.
D3D9GraphicsDevice::~D3D9GraphicsDevice() {
    installTextureUnbinder(false);
    sendRenderPluginDeviceEvent(getD3D9Device(), kRendererDirect3D9, kD3D9DeviceEventShutdown);
    releaseFixedFunctionVertexPrograms();
    releaseDynamicGeometry();
    releaseFrameQueries();
    // The tracking entry is keyed by the native address, so it is removed while the holder still
    // has the pointer.
    if (m_defaultColorStream != nullptr) {
        untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                  reinterpret_cast<uintptr_t>(m_defaultColorStream.get()), __FILE__,
                                  __LINE__);
        m_defaultColorStream = nullptr;
    }
    m_immediateDeclaration = nullptr;
    releaseVertexDeclarations();
    releaseTextureStageShaders();
    D3D9Runtime& runtime = getD3D9Runtime();
    for (D3D9RenderSurface* record : {&runtime.resolveSurface, &runtime.screenSurface,
                                      &runtime.backBufferSurface, &runtime.depthSurface}) {
        releaseRenderSurfaceRecord(*record);
    }
    releaseD3D9Device();
    // A device whose creation failed holds its native device without a window: it goes here too.
    runtime.device = nullptr;
    releaseDirect3D9Runtime();
    // The record pool goes with the last device once no texture record is left in it.
    if (getTextureRecordPool() != nullptr && getTextureRecordPool()->liveRecords() == 0) {
        destroyTextureRecordPool();
    }
    clearVideoMemoryAmount();
    activeColorSurface = nullptr;
    activeDepthSurface = nullptr;
}

// Puts the fog fields, render states, shader constants and immediate-mode vertices back to a start
// in which no earlier value counts as set. The constructor uses it for the first fill and
// invalidateState after a recovery, so a new cache of native state belongs here too.
void D3D9GraphicsDevice::resetStateCaches() {
    fog.mode = kFogUnknown;
    fog.color = {kDeviceFlipConstant, kDeviceFlipConstant, kDeviceFlipConstant, kDeviceFlipConstant};
    fog.start = kDeviceFlipConstant;
    fog.end = kDeviceFlipConstant;
    fog.density = kDeviceFlipConstant;
    resetD3D9RenderStateCache();
    m_vertexConstants.forget();
    m_pixelConstants.forget();
    m_immediateVertices.clear();
    m_immediateVertex = D3D9ImmediateVertex{};
    // The render-state reset has put a mixed device back on hardware vertex processing.
    m_softwareVertexProcessingInForce = 0;
    resetFixedFunction();
}

void D3D9GraphicsDevice::invalidateState() {
    resetStateCaches();
}

// Records the back buffer size as well as the current target size; setRenderTargetsWithoutFlags
// falls back to the back buffer size at the start of each bind.
void D3D9GraphicsDevice::setActiveTargetSize(int32_t width, int32_t height) {
    m_backBufferWidth = width;
    m_backBufferHeight = height;
    m_targetWidth = width;
    m_targetHeight = height;
    setCurrentScreenSize(width, height);
}

// Only stores the count; present reads it, so a change takes effect with the next presented frame.
void D3D9GraphicsDevice::setMaxBufferedFrames(int32_t count) {
    maxBufferedFrames = count;
}

// Narrows the request to what the bound surfaces can take, then translates it to native flags. For
// example, flags 7 with no real colour target and a depth format without stencil bits become 2, a
// depth-only clear. With no rectangles given, Direct3D limits the clear to the current viewport.
void D3D9GraphicsDevice::clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    IDirect3DDevice9* native = getD3D9Device();
    if (native == nullptr) {
        return;
    }
    const D3D9Runtime& runtime = getD3D9Runtime();
    // Stencil bits live in the depth surface, so without one both flags go.
    if (runtime.depthPresent == 0) {
        flags &= ~(kDeviceClearDepth | kDeviceClearStencil);
    }
    if (!hasRealColorTarget()) {
        flags &= ~kDeviceClearColor;
    }
    // Direct3D 9 fails the whole call when stencil is asked of a format that has none, which would
    // lose the colour and depth clear too.
    if (d3d9FormatStencilBits(runtime.depthStencilFormat) <= 0) {
        flags &= ~kDeviceClearStencil;
    }
    uint32_t nativeFlags = 0;
    nativeFlags |= (flags & kDeviceClearColor) != 0 ? D3DCLEAR_TARGET : 0;
    nativeFlags |= (flags & kDeviceClearDepth) != 0 ? D3DCLEAR_ZBUFFER : 0;
    nativeFlags |= (flags & kDeviceClearStencil) != 0 ? D3DCLEAR_STENCIL : 0;
    // The interface refuses a clear of nothing.
    if (nativeFlags == 0) {
        return;
    }
    // Packed as alpha, red, green, blue from the top byte down: bytes 255, 255, 0, 0 in that order
    // give 0xFFFF0000, opaque red.
    const D3DCOLOR nativeColor = static_cast<D3DCOLOR>(unitFloatToByte(color.a)) << 24 |
                                 static_cast<D3DCOLOR>(unitFloatToByte(color.r)) << 16 |
                                 static_cast<D3DCOLOR>(unitFloatToByte(color.g)) << 8 |
                                 static_cast<D3DCOLOR>(unitFloatToByte(color.b));
    native->Clear(0, nullptr, nativeFlags, nativeColor, depth, static_cast<uint32_t>(stencil));
}

// The caches are written even without a native device, and they keep the caller's values
// unclamped. With x -10 and width 100, getViewport returns -10 and 100 while the native viewport
// starts at 0 and is 100 wide.
void D3D9GraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    m_rasterWidth = std::max(0, width);
    m_rasterHeight = std::max(0, height);
    m_transforms.dirtyBits |= 4u;
    IDirect3DDevice9* native = getD3D9Device();
    if (native == nullptr) {
        return;
    }
    // The native fields are unsigned, so an unclamped -1 would turn into 4294967295. The depth
    // range is fixed at 0 to 1.
    const D3DVIEWPORT9 nativeViewport{static_cast<uint32_t>(std::max(0, x)),
                                      static_cast<uint32_t>(std::max(0, y)),
                                      static_cast<uint32_t>(std::max(0, width)),
                                      static_cast<uint32_t>(std::max(0, height)),
                                      0.0f,
                                      1.0f};
    native->SetViewport(&nativeViewport);
}

void D3D9GraphicsDevice::getViewport(int32_t out[4]) {
    for (int i = 0; i < 4; ++i) {
        out[i] = m_viewport[i];
    }
}

// Null handles stand for the back buffer only in the first colour slot and, with it, for depth.
// One null colour and a null depth bind both back buffer surfaces; a null in slots 1 to 3 stays
// null, and so does a null depth beside an off-screen colour target.
void D3D9GraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                                      RenderSurfaceHandle depth, int32_t mipLevel,
                                                      int32_t cubeFace) {
    m_targetWidth = m_backBufferWidth;
    m_targetHeight = m_backBufferHeight;
    D3D9RenderSurface* records[4] = {};
    // The records array holds four entries, so a larger count is cut to 4 and a negative one
    // becomes 0.
    const int32_t count = std::clamp(colorCount, 0, 4);
    for (int32_t i = 0; i < count; ++i) {
        records[i] = static_cast<D3D9RenderSurface*>(colors != nullptr ? colors[i] : nullptr);
        if (records[i] == nullptr && i == 0) {
            records[0] = getBackBufferColorRecord();
        }
    }
    D3D9RenderSurface* depthRecord = static_cast<D3D9RenderSurface*>(depth);
    if (depthRecord == nullptr && records[0] == getBackBufferColorRecord()) {
        depthRecord = getBackBufferDepthRecord();
    }
    // The target size was preset to the back buffer's above; the bind receives pointers to it and
    // can replace it with the size of the new target.
    bool boundBackBuffer = false;
    if (bindRenderTargets(count, records, depthRecord, mipLevel, cubeFace, &m_targetWidth, &m_targetHeight,
                          &boundBackBuffer)) {
        m_renderStateCache.blend = nullptr;
        // A new first target takes the viewport over its whole size.
        m_rasterWidth = m_targetWidth;
        m_rasterHeight = m_targetHeight;
        m_transforms.dirtyBits |= 4u;
    }
}

RenderSurfaceHandle D3D9GraphicsDevice::getActiveRenderColorSurface(int32_t index) {
    return getActiveColorSurfaceRecord(index);
}

RenderSurfaceHandle D3D9GraphicsDevice::getActiveRenderDepthSurface() {
    return getActiveDepthSurfaceRecord();
}

RenderSurfaceHandle D3D9GraphicsDevice::getBackBufferColorSurface() {
    return getBackBufferColorRecord();
}

RenderSurfaceHandle D3D9GraphicsDevice::getBackBufferDepthSurface() {
    return getBackBufferDepthRecord();
}

int32_t D3D9GraphicsDevice::getDefaultDepthFormat() {
    return depthBufferKind;
}

// ---- frames ----

void D3D9GraphicsDevice::beginFrame() {
    IDirect3DDevice9* native = getD3D9Device();
    if (deviceLost != 0 || native == nullptr) {
        return;
    }
    native->BeginScene();
    // Set only once BeginScene has been called, so endFrame does nothing after a begin that was
    // skipped for a lost or missing device.
    inFrame = 1;
}

void D3D9GraphicsDevice::endFrame() {
    if (inFrame == 0) {
        return;
    }
    if (IDirect3DDevice9* native = getD3D9Device()) {
        native->EndScene();
    }
    // Cleared even when the native device has gone in the meantime, so the next frame starts from
    // a clean flag.
    inFrame = 0;
}

void D3D9GraphicsDevice::present() {
    IDirect3DDevice9* native = getD3D9Device();
    if (deviceLost != 0 || native == nullptr) {
        return;
    }
    // Has to come before Present, which hands over the back buffer as it stands.
    presentScaledRenderTarget();
    const HRESULT result = native->Present(nullptr, nullptr, 0, nullptr);
    limitQueuedFrames(maxBufferedFrames);
    // Other failure codes leave deviceLost as it is, and frames go on.
    if (result == D3DERR_DEVICELOST || result == D3DERR_DRIVERINTERNALERROR) {
        deviceLost = 1;
    }
}

bool D3D9GraphicsDevice::isValidState() {
    return deviceLost == 0;
}

// Releases what a reset cannot keep, tries the recovery, then forgets the cached state whether or
// not it worked. Direct3D 9 refuses to reset a device while default-pool resources are alive, so
// the release has to precede the recovery.
bool D3D9GraphicsDevice::handleInvalidState() {
    if (isMainThread()) {
        reloadDeviceResources(kReloadRenderTextures);
    }
    if (D3D9GraphicsDevice* real = deviceReal()) {
        GraphicsDevice* owner = getGraphicsDevice();
        // Ownership is taken only when a device exists and this thread is not already its thread;
        // the same flag guards the release, which keeps the two calls paired.
        const bool borrow = owner != nullptr && !isGraphicsDeviceThread();
        if (borrow) {
            owner->acquireThreadOwnership();
        }
        real->releaseVolatileResources();
        if (borrow) {
            owner->releaseThreadOwnership();
        }
    }
    const bool recovered = recoverLostD3D9Device();
    invalidateState();
    return recovered;
}

// Drops the device's own queries and dynamic buffers first, then tells the other resource holders
// that the device is lost.
void D3D9GraphicsDevice::releaseVolatileResources() {
    releaseFrameQueries();
    releaseDynamicGeometry();
    notifyResourcesDeviceLost();
}

void* D3D9GraphicsDevice::getNativeDevice() {
    return getD3D9Device();
}

// Ownership nests, so the native device is let go only when the outermost hold ends: going from 2
// to 1 does nothing more, going from 1 to 0 unbinds. The depth is sampled before the base call so
// that a release without a hold does not unbind.
void D3D9GraphicsDevice::releaseThreadOwnership() {
    const bool held = threadOwnershipDepth > 0;
    GraphicsDevice::releaseThreadOwnership();
    if (held && threadOwnershipDepth == 0) {
        bindToThread(false);
    }
}

// Only the release direction does any work; binding to the render thread needs no native call
// here.
void D3D9GraphicsDevice::bindToThread(bool onRenderThread) {
    IDirect3DDevice9* native = getD3D9Device();
    if (!onRenderThread && native != nullptr) {
        native->releaseFromThread();
    }
}

} // namespace vireo
