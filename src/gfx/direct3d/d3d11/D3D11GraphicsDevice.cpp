/*
 * Brings up the Direct3D 11 device and its swap chain, then handles frame pacing, render targets,
 * clears and texture binding until teardown. Much of the work is keeping remembered state equal to
 * the context: setTexture skips bindings it has recorded, unbindTextureEverywhere removes the
 * records of one texture, and invalidateState drops them all. An sRGB write request is only noted
 * when made and takes effect at the next clear or target change. Two global placeholder records
 * stand for the back buffer's colour and depth, made by the constructor and deleted by the
 * destructor.
 */
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "gfx/direct3d/d3d11/D3D11GpuSkin.h"

#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11GpuSkin.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <algorithm>

namespace vireo {

using namespace host;

namespace {

// The base's clear flags: colour, depth, stencil.
constexpr uint32_t kDeviceClearColor = 1;
constexpr uint32_t kDeviceClearDepth = 2;
constexpr uint32_t kDeviceClearStencil = 4;

// Handles for the back buffer, so that it can be passed about like any other surface. They are
// null outside the life of a device, and setRenderTargetsWithoutFlags puts them in where a caller
// gives null.
D3D11ColorSurface* g_backBufferColorRecord = nullptr;
D3D11DepthSurface* g_backBufferDepthRecord = nullptr;

GraphicsDevice* deviceCreateBackEnd(bool) {
    return createD3D11GraphicsDevice();
}

} // namespace

void registerD3D11BackEnd() {
    registerGraphicsBackEnd(kRendererDirect3D11, &deviceCreateBackEnd);
}

// The order matters: the native device comes first because the capabilities are filled from it and
// the constructor hands it to render plugins, and the swap chain needs the finished device object.
// Absent screen services count as window 0 and size 0 x 0. Failure at either step returns null
// with nothing left behind for the caller to delete.
GraphicsDevice* createD3D11GraphicsDevice() {
    if (!createDirect3D11Device()) {
        logPrintf("Direct3D 11: no device could be created\n");
        return nullptr;
    }
    fillD3D11Caps(getGraphicsCaps());
    D3D11GraphicsDevice* device = VIREO_NEW(D3D11GraphicsDevice, kMemLabelGfxDevice);
    const D3D11ScreenServices& screen = getD3D11ScreenServices();
    const WindowHandle window = screen.getWindow != nullptr ? screen.getWindow() : 0;
    const int32_t width = screen.getWidth != nullptr ? screen.getWidth() : 0;
    const int32_t height = screen.getHeight != nullptr ? screen.getHeight() : 0;
    int32_t surfaceValues[4] = {};
    if (!setupSwapChain(device, window, width, height, width, height, 0, false, false, 0, 1,
                        &surfaceValues[0], &surfaceValues[1], &surfaceValues[2], &surfaceValues[3])) {
        logPrintf("Direct3D 11: no swap chain could be made for the window\n");
        // The destructor releases the native device and unloads the libraries.
        VIREO_DELETE(device, kMemLabelGfxDevice);
        return nullptr;
    }
    const GraphicsCaps& caps = getGraphicsCaps();
    logPrintf("Graphics device: Direct3D 11 on %s (%s, feature level %s)\n", caps.rendererName.c_str(),
              caps.vendorName.c_str(), getD3D11Caps().deviceVersionText.c_str());
    return device;
}

// ---- placeholder back-buffer records ----

void createD3D11BackBufferRecords() {
    // Existing records are kept, so a repeated call changes nothing and handles already given out
    // stay valid.
    if (g_backBufferColorRecord == nullptr) {
        g_backBufferColorRecord = VIREO_NEW(D3D11ColorSurface, kMemLabelGfxDevice);
        g_backBufferColorRecord->created = 1;
        g_backBufferColorRecord->isBackBuffer = 1;
    }
    if (g_backBufferDepthRecord == nullptr) {
        g_backBufferDepthRecord = VIREO_NEW(D3D11DepthSurface, kMemLabelGfxDevice);
        g_backBufferDepthRecord->created = 0;
        g_backBufferDepthRecord->isBackBuffer = 1;
    }
}

D3D11ColorSurface* getD3D11BackBufferColorRecord() {
    return g_backBufferColorRecord;
}

D3D11DepthSurface* getD3D11BackBufferDepthRecord() {
    return g_backBufferDepthRecord;
}

void destroyD3D11BackBufferRecords() {
    GraphicsDevice* real = getRealGraphicsDevice();
    // The real device may still have the colour record in slot 0; clearing the slot first keeps it
    // from pointing at deleted memory.
    if (real != nullptr && real->boundColorSurfaces[0] == g_backBufferColorRecord) {
        real->boundColorSurfaces[0] = nullptr;
    }
    if (g_backBufferColorRecord != nullptr) {
        VIREO_DELETE(g_backBufferColorRecord, kMemLabelGfxDevice);
        g_backBufferColorRecord = nullptr;
    }
    if (g_backBufferDepthRecord != nullptr) {
        VIREO_DELETE(g_backBufferDepthRecord, kMemLabelGfxDevice);
        g_backBufferDepthRecord = nullptr;
    }
}

// ---- life ----

D3D11GraphicsDevice::D3D11GraphicsDevice() {
    for (Matrix4x4& matrix : m_textureMatrices) {
        matrix.setIdentity();
    }
    invalidateState();
    rendererType = kRendererDirect3D11;
    isOpenGLStyle = 0;
    hasHalfTexelOffset = 0;
    bindsProgramsPerRenderer = 1;
    maxBufferedFrames = 1;
    backBufferAntiAliasing = 2;
    createD3D11BackBufferRecords();
    activeColorSurface = g_backBufferColorRecord;
    activeDepthSurface = g_backBufferDepthRecord;
    sendRenderPluginDeviceEvent(getD3D11Device(), kRendererDirect3D11, kD3D11DeviceEventInitialized);
}

// Takes things down in order of dependence. Plugins hear of it while the native device still
// exists, skinning programs go before the input layouts they point into, and the active surfaces
// are nulled before their records are deleted. The native device is shut down after the objects
// made on it, and the libraries are unloaded after that.
D3D11GraphicsDevice::~D3D11GraphicsDevice() {
    sendRenderPluginDeviceEvent(getD3D11Device(), kRendererDirect3D11, kD3D11DeviceEventShutdown);
    releaseFrameQueries();
    releaseD3D11SharedIndexBuffers();
    if (m_dynamicBuffer != nullptr) {
        VIREO_DELETE(m_dynamicBuffer, kMemLabelGfxDevice);
        m_dynamicBuffer = nullptr;
    }
    m_programCache.clear();
    shutdownGpuSkinning();
    m_resolveCache.releaseAll();
    m_computeObjects.releaseAll();
    m_tilePools.destroyAllTilePools();
    if (m_immediateBuffer != nullptr) {
        // The allocation is tracked by the buffer's address, which has to be read before the
        // holder lets go of it.
        untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                  reinterpret_cast<uintptr_t>(m_immediateBuffer.get()), __FILE__, __LINE__);
        m_immediateBuffer = nullptr;
    }
    releaseStateObjects();
    m_inputLayouts.clear();
    m_constantBuffers.releaseAll();
    m_textureStore.clear();
    activeColorSurface = nullptr;
    activeDepthSurface = nullptr;
    destroyD3D11BackBufferRecords();
    shutdownDirect3D11();
    unloadDirect3D11Libraries();
    // The record pool goes with the device once no texture record is left in it.
    if (getD3D11TextureRecordPool() != nullptr && getD3D11TextureRecordPool()->liveRecords() == 0) {
        destroyD3D11TextureRecordPool();
    }
    clearVideoMemoryAmount();
}

// Resets matrices and remembered bindings to values that match nothing, so that the next state
// calls reach the context instead of being skipped as repeats. Use it whenever the context may
// have been changed behind this class, since a cache that disagrees with the context leaves wrong
// state bound.
void D3D11GraphicsDevice::invalidateState() {
    worldMatrix.setIdentity();
    projectionMatrix.setIdentity();
    stateBlock.viewMatrix.setIdentity();
    stateBlock.deviceProjectionMatrix.setIdentity();
    stateBlock.viewProjectionMatrix.setIdentity();
    m_transforms.worldMatrix.setIdentity();
    m_transforms.projectionMatrix.setIdentity();
    m_transforms.modelViewMatrix.setIdentity();
    m_transforms.dirtyBits = 7;
    GraphicsDevice::invalidateState();
    d3d11BoundInputLayout() = nullptr;
    d3d11CurrentInputSignature() = nullptr;
    forgetD3D11PrimitiveTopology();
    // Stencil references run from 0 to 255, so -1 equals none of them.
    m_boundStencilReference = -1;
    m_blendState = nullptr;
    m_rasterHandle = nullptr;
    m_depthHandle = nullptr;
    m_stencilHandle = nullptr;
    m_boundRasterizer = nullptr;
    m_boundDepthStencil = nullptr;
    m_constantBuffers.clearBindingCache();
    m_textureStore.resetSamplerCaches();
    resetFixedFunctionKey();
    for (int stage = 0; stage < kShaderStageCount; ++stage) {
        for (int slot = 0; slot < kD3D11BindingSlots; ++slot) {
            // With -1 here, setTexture finds no match for the next texture and binds it.
            m_boundViewTextures[stage][slot] = -1;
            m_boundSamplerTextures[stage][slot] = -1;
        }
    }
    m_immediateVertices.clear();
    m_immediateVertex = D3D11ImmediateVertex{};
    m_immediateColorSet = 0;
    for (const void*& shader : m_boundShaders) {
        shader = nullptr;
    }
    // The shader records were just nulled, so the graphics stages are emptied to agree with them.
    // Without a context there is nothing to empty.
    if (ID3D11DeviceContext* context = getImmediateContext()) {
        context->VSSetShader(nullptr, nullptr, 0);
        context->PSSetShader(nullptr, nullptr, 0);
        context->GSSetShader(nullptr, nullptr, 0);
        context->HSSetShader(nullptr, nullptr, 0);
        context->DSSetShader(nullptr, nullptr, 0);
    }
}

// Back to no texture stages and no vertex colour. Between resets setTexture only raises the stage
// count, so this is what lowers it.
void D3D11GraphicsDevice::resetFixedFunctionKey() {
    m_fixedKey = D3D11FixedFunctionKey();
    for (uint32_t stage = 0; stage < kFixedFunctionKeyStageSlots; ++stage) {
        m_fixedKey.colorCombiners[stage] = 0;
        m_fixedKey.alphaCombiners[stage] = 0;
    }
    m_fixedKey.noVertexColor = 1;
}

// A negative count turns the limit off in limitQueuedFrames; 0 makes each present wait for its own
// frame.
void D3D11GraphicsDevice::setMaxBufferedFrames(int32_t count) {
    maxBufferedFrames = count;
}

// ---- frames ----

void D3D11GraphicsDevice::limitQueuedFrames() {
    if (maxBufferedFrames < 0) {
        return;
    }
    ID3D11Device* native = getD3D11Device();
    ID3D11DeviceContext* context = getImmediateContext();
    if (native == nullptr || context == nullptr) {
        return;
    }
    D3D11_QUERY_DESC description{};
    description.Query = D3D11_QUERY_EVENT;
    description.MiscFlags = 0;
    ComHolder<ID3D11Query> query;
    if (SUCCEEDED(native->CreateQuery(&description, query.put())) && query != nullptr) {
        context->End(query);
        auto* entry = VIREO_NEW(D3D11FrameQuery, kMemLabelGfxDevice);
        entry->query = std::move(query);
        entry->previous = m_newestFrameQuery;
        if (m_newestFrameQuery != nullptr) {
            m_newestFrameQuery->next = entry;
        } else {
            m_oldestFrameQuery = entry;
        }
        m_newestFrameQuery = entry;
        ++m_frameQueryCount;
    }
    while (m_oldestFrameQuery != nullptr &&
           static_cast<uint32_t>(m_frameQueryCount) > static_cast<uint32_t>(maxBufferedFrames)) {
        waitForOldestFrame();
    }
}

// Polls until the GPU has passed the oldest query; flags of 0 let GetData flush, so the query can
// reach the GPU. The number of waits is capped, and a result other than S_FALSE, errors included,
// ends the loop at once. The entry is removed whatever the outcome, which is what lets the loop in
// limitQueuedFrames finish.
void D3D11GraphicsDevice::waitForOldestFrame() {
    D3D11FrameQuery* entry = m_oldestFrameQuery;
    if (entry == nullptr) {
        return;
    }
    if (ID3D11DeviceContext* context = getImmediateContext()) {
        int32_t waits = 0;
        while (context->GetData(entry->query, nullptr, 0, 0) == S_FALSE && waits < kMaxQueuedFrameWaits) {
            sleepSeconds(kQueuedFramePollSeconds);
            ++waits;
        }
    }
    entry->query = nullptr;
    m_oldestFrameQuery = entry->next;
    if (m_oldestFrameQuery != nullptr) {
        m_oldestFrameQuery->previous = nullptr;
    } else {
        m_newestFrameQuery = nullptr;
    }
    VIREO_DELETE(entry, kMemLabelGfxDevice);
    --m_frameQueryCount;
}

// Drops the queries without waiting for them, as teardown has no frame left to pace.
void D3D11GraphicsDevice::releaseFrameQueries() {
    while (m_oldestFrameQuery != nullptr) {
        D3D11FrameQuery* entry = m_oldestFrameQuery;
        m_oldestFrameQuery = entry->next;
        VIREO_DELETE(entry, kMemLabelGfxDevice);
    }
    m_newestFrameQuery = nullptr;
    m_frameQueryCount = 0;
}

// Present comes first so that the query made by limitQueuedFrames lands behind it and marks the
// whole frame.
void D3D11GraphicsDevice::present() {
    if (IDXGISwapChain* swapChain = getSwapChain()) {
        swapChain->Present(getPresentInterval(), 0);
    }
    limitQueuedFrames();
}

void D3D11GraphicsDevice::beginFrame() {
    inFrame = 1;
}

void D3D11GraphicsDevice::endFrame() {
    inFrame = 0;
}

void* D3D11GraphicsDevice::getNativeDevice() {
    return getD3D11Device();
}

// Only the release that takes the depth to 0 detaches the native device: going from 2 to 1 does
// not, going from 1 to 0 does. The depth is read beforehand so that a call without ownership
// detaches nothing.
void D3D11GraphicsDevice::releaseThreadOwnership() {
    const bool held = threadOwnershipDepth > 0;
    GraphicsDevice::releaseThreadOwnership();
    if (held && threadOwnershipDepth == 0) {
        bindToThread(false);
    }
}

// Only leaving a thread needs work; a call with true does nothing.
void D3D11GraphicsDevice::bindToThread(bool onRenderThread) {
    if (!onRenderThread) {
        if (host::ID3D11Device* native = getD3D11Device()) {
            native->releaseFromThread();
        }
    }
}

// ---- sizes and targets ----

void D3D11GraphicsDevice::setActiveTargetSize(int32_t width, int32_t height) {
    m_activeWidth = width;
    m_activeHeight = height;
}

// Sets the active and the back-buffer size together. The latter is what
// setRenderTargetsWithoutFlags starts from whenever the targets change.
void D3D11GraphicsDevice::setScreenSize(int32_t width, int32_t height) {
    GraphicsDevice::setScreenSize(width, height);
    m_activeWidth = width;
    m_activeHeight = height;
    m_backBufferWidth = width;
    m_backBufferHeight = height;
}

void D3D11GraphicsDevice::setStereoTarget(int32_t eye) {
    bindEyeRenderSurfaces(eye);
}

// A pending sRGB change is applied to the old targets first. The active size starts as the back
// buffer's and is passed by address for the bind to overwrite. The colour count is clamped to 0 to
// kMaxColorSurfaces, and a null array counts as null entries.
void D3D11GraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                                       RenderSurfaceHandle depth, int32_t mipLevel,
                                                       int32_t cubeFace) {
    applySRGBWriteChange();
    m_activeWidth = m_backBufferWidth;
    m_activeHeight = m_backBufferHeight;
    RenderSurfaceHandle requested[kMaxColorSurfaces] = {};
    const int32_t count =
        colorCount < 0 ? 0 : (colorCount > kMaxColorSurfaces ? kMaxColorSurfaces : colorCount);
    for (int32_t i = 0; i < count; ++i) {
        requested[i] = colors != nullptr ? colors[i] : nullptr;
    }
    // A null first colour means the back buffer, and only then does a null depth mean the back
    // buffer's depth. A colour surface given with null depth is bound without depth, and a count
    // of 0 has nothing put in.
    if (count > 0 && requested[0] == nullptr) {
        requested[0] = g_backBufferColorRecord;
        if (depth == nullptr) {
            depth = g_backBufferDepthRecord;
        }
    }
    if (bindD3D11RenderTargets(count, requested, depth, mipLevel, cubeFace, &m_activeWidth,
                               &m_activeHeight)) {
        m_sRGBWriteApplied = m_sRGBWriteRequested;
        onRenderTargetsRebound();
    }
}

// Drops the remembered blend state, as invalidateState does, so that nothing recorded under the
// former targets carries over to the new ones.
void D3D11GraphicsDevice::onRenderTargetsRebound() {
    m_blendState = nullptr;
}

// The helper takes the format last, unlike this method. The arguments are plain integers, so the
// compiler would not notice two of them swapped.
void D3D11GraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                                   int32_t height, int32_t sampleCount, int32_t depth,
                                                   int32_t format, int32_t dimension, int32_t flags) {
    out = newD3D11ColorSurface(texture, width, height, sampleCount, depth, dimension, flags, format);
}

void D3D11GraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                                   int32_t height, int32_t sampleCount, int32_t dimension,
                                                   int32_t depthFormat, int32_t flags) {
    out = newD3D11DepthSurface(texture, width, height, sampleCount, dimension, depthFormat, flags);
}

// The range test comes before the table is read, so unknown formats give false. Format 9 looks up
// entry 2, while -1 is turned down.
bool D3D11GraphicsDevice::isRenderTextureFormatSupported(int32_t format) {
    // 7 and 9 stand for the default colour formats 0 and 2.
    const int32_t standsFor = format == 7 ? 0 : (format == 9 ? 2 : format);
    return standsFor >= 0 && standsFor < kD3D11RenderTextureFormatCount &&
           getD3D11Caps().renderTextureFormatSupported[standsFor] != 0;
}

void D3D11GraphicsDevice::destroyRenderSurface(RenderSurfaceHandle* surface) {
    deleteD3D11Surface(surface);
}

// Every mismatch is reported and leaves the destination untouched, since neither the copy nor the
// resolve converts dimension, format or size.
void D3D11GraphicsDevice::resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) {
    auto* from = static_cast<D3D11ColorSurface*>(source);
    auto* to = static_cast<D3D11ColorSurface*>(destination);
    ID3D11DeviceContext* context = getImmediateContext();
    if (from == nullptr || to == nullptr || from->texture == nullptr || to->texture == nullptr ||
        context == nullptr) {
        VIREO_REPORT_ERROR("Direct3D 11: only surfaces that were made can be resolved");
        return;
    }
    if (from->dimension != to->dimension) {
        VIREO_REPORT_ERROR("Direct3D 11: surfaces of different dimensions cannot be resolved");
        return;
    }
    if (from->format != to->format) {
        VIREO_REPORT_ERROR("Direct3D 11: surfaces of different formats cannot be resolved");
        return;
    }
    if (from->width != to->width || from->height != to->height) {
        VIREO_REPORT_ERROR("Direct3D 11: surfaces of different sizes cannot be resolved");
        return;
    }
    // A resolve needs a multisampled source, so two single-sampled surfaces are copied instead.
    // CopyResource takes all mip levels along, which is why this path can return before the mips
    // are generated.
    if (from->sampleCount <= 1 && to->sampleCount <= 1) {
        context->CopyResource(to->texture, from->texture);
        return;
    }
    context->ResolveSubresource(to->texture, 0, from->texture, 0, surfaceTextureFormat(to->format, false));
    // The resolve wrote level 0 only, so the smaller levels would still show the former image
    // without this.
    if ((to->flags & kD3D11SurfaceMipmapped) != 0 && (to->flags & kD3D11SurfaceGeneratesMips) != 0 &&
        to->linearShaderView != nullptr) {
        context->GenerateMips(to->linearShaderView);
    }
}

RenderSurfaceHandle D3D11GraphicsDevice::getActiveRenderColorSurface(int32_t index) {
    return getD3D11BoundColor(index);
}

RenderSurfaceHandle D3D11GraphicsDevice::getActiveRenderDepthSurface() {
    return getD3D11BoundDepth();
}

RenderSurfaceHandle D3D11GraphicsDevice::getBackBufferColorSurface() {
    return g_backBufferColorRecord;
}

RenderSurfaceHandle D3D11GraphicsDevice::getBackBufferDepthSurface() {
    return g_backBufferDepthRecord;
}

int32_t D3D11GraphicsDevice::getDefaultDepthFormat() {
    return kD3D11Depth24Stencil8;
}

// Records the wish without touching the context, so switching on and off again between target
// changes costs no rebind. getSRGBWrite reports this wish, not what is applied.
void D3D11GraphicsDevice::setSRGBWrite(bool enabled) {
    m_sRGBWriteRequested = enabled ? 1 : 0;
    sRGBWrite = m_sRGBWriteRequested;
}

bool D3D11GraphicsDevice::getSRGBWrite() {
    return m_sRGBWriteRequested != 0;
}

void D3D11GraphicsDevice::applySRGBWriteChange() {
    if (m_sRGBWriteRequested == m_sRGBWriteApplied) {
        return;
    }
    m_sRGBWriteApplied = m_sRGBWriteRequested;
    rebindD3D11RenderTargets();
}

// Pending sRGB changes go first because the colour is written through the bound view. Only the
// first colour target is cleared, and a part without a bound view is skipped. The base is told the
// requested flags either way.
void D3D11GraphicsDevice::clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    applySRGBWriteChange();
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr) {
        return;
    }
    if ((flags & kDeviceClearColor) != 0) {
        if (ID3D11RenderTargetView* view = getD3D11FirstTargetView()) {
            const float rgba[4] = {color.r, color.g, color.b, color.a};
            context->ClearRenderTargetView(view, rgba);
        }
    }
    // Depth and stencil share one call, so flags of 2 + 4 = 6 clear both at once and leave colour
    // alone. The stencil value is cut to 8 bits: 256 would clear to 0.
    uint32_t depthFlags = 0;
    depthFlags |= (flags & kDeviceClearDepth) != 0 ? D3D11_CLEAR_DEPTH : 0;
    depthFlags |= (flags & kDeviceClearStencil) != 0 ? D3D11_CLEAR_STENCIL : 0;
    ID3D11DepthStencilView* depthView = getD3D11BoundDepthView();
    if (depthFlags != 0 && depthView != nullptr) {
        context->ClearDepthStencilView(depthView, depthFlags, depth, static_cast<uint8_t>(stencil));
    }
    noteClear(flags);
}

// Clears the texture from every slot recorded for it before its view or sampling changes or it is
// deleted. The records have to go as well as the bindings: if the id came to stand for another
// view, setTexture would take it for already bound and skip it.
void D3D11GraphicsDevice::unbindTextureEverywhere(TextureId texture) {
    ID3D11DeviceContext* context = getImmediateContext();
    ID3D11ShaderResourceView* none = nullptr;
    for (int stage = kD3D11StageVertex; stage <= kD3D11StageDomain; ++stage) {
        for (int slot = 0; slot < kD3D11BindingSlots; ++slot) {
            if (m_boundViewTextures[stage][slot] == texture) {
                if (context != nullptr) {
                    const uint32_t place = static_cast<uint32_t>(slot);
                    switch (stage) {
                    case kD3D11StageVertex:
                        context->VSSetShaderResources(place, 1, &none);
                        break;
                    case kD3D11StagePixel:
                        context->PSSetShaderResources(place, 1, &none);
                        break;
                    case kD3D11StageGeometry:
                        context->GSSetShaderResources(place, 1, &none);
                        break;
                    case kD3D11StageHull:
                        context->HSSetShaderResources(place, 1, &none);
                        break;
                    default:
                        context->DSSetShaderResources(place, 1, &none);
                        break;
                    }
                }
                m_boundViewTextures[stage][slot] = -1;
            }
            // Samplers stay set on the context; forgetting the texture is enough to make the next
            // setTexture bind again.
            if (m_boundSamplerTextures[stage][slot] == texture) {
                m_boundSamplerTextures[stage][slot] = -1;
            }
        }
    }
}

// ---- textures ----

void D3D11GraphicsDevice::setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture,
                                     int32_t dimension, float mipBias) {
    if (stage <= 0 || stage >= kShaderStageCount || unit < 0 || unit >= kD3D11BindingSlots ||
        sampler >= kD3D11BindingSlots) {
        return;
    }
    const bool viewBound = m_boundViewTextures[stage][unit] == texture;
    const bool samplerBound = sampler < 0 || m_boundSamplerTextures[stage][sampler] == texture;
    if (!(viewBound && samplerBound) && m_textureStore.bindTexture(stage, unit, sampler, texture, mipBias)) {
        m_boundViewTextures[stage][unit] = texture;
        if (sampler >= 0) {
            m_boundSamplerTextures[stage][sampler] = texture;
        }
    }
    // Runs even when the binding was skipped, because the dimension goes into the fixed-function
    // key. A cube in unit 2 uses bit 4: the stage count becomes at least 3, the cube mask gains 4
    // and the volume mask loses it. Any other dimension clears the bit in both masks.
    if (stage == kD3D11StagePixel && unit < kD3D11TextureUnits) {
        constexpr int32_t kVolumeDimension = 3;
        constexpr int32_t kCubeDimension = 4;
        const uint32_t bit = 1u << unit;
        m_fixedKey.stageCount = std::max(m_fixedKey.stageCount, static_cast<uint32_t>(unit + 1));
        m_fixedKey.cubeMask =
            dimension == kCubeDimension ? (m_fixedKey.cubeMask | bit) : (m_fixedKey.cubeMask & ~bit);
        m_fixedKey.volumeMask =
            dimension == kVolumeDimension ? (m_fixedKey.volumeMask | bit) : (m_fixedKey.volumeMask & ~bit);
    }
}

// Unbinding first makes the next setTexture go through to the store, where the new filter, wrap
// and anisotropy are picked up.
void D3D11GraphicsDevice::setTextureParams(TextureId texture, int32_t, int32_t filter, int32_t wrap,
                                           int32_t anisotropy, bool, int32_t) {
    unbindTextureEverywhere(texture);
    m_textureStore.setTextureSampling(texture, filter, wrap, anisotropy, kD3D11SamplingParamsSet);
}

// Bindings go first so that no slot or record still names the texture when the store deletes it.
void D3D11GraphicsDevice::deleteTexture(TextureId texture) {
    unbindTextureEverywhere(texture);
    releaseTiledTexture(texture);
    m_textureStore.deleteTexture(texture);
}

void* D3D11GraphicsDevice::getNativeTexture(TextureId texture) {
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    return record != nullptr ? record->texture : nullptr;
}

// ---- textures made outside the engine ----

D3D11TextureRecord* D3D11GraphicsDevice::createTextureRecordFromNativeView(ID3D11ShaderResourceView* view) {
    return recordFromView(view);
}

bool D3D11GraphicsDevice::attachNativeViewToTexture(TextureId texture, ID3D11ShaderResourceView* view) {
    unbindTextureEverywhere(texture);
    return adoptShaderView(texture, view) != nullptr;
}

// Makes a texture id refer to an object created outside the engine, given either as a shader view
// or as a texture. The object is checked and its view obtained before the old texture is touched,
// so a refused call changes nothing. Passing the view the record already has is a no-op.
void D3D11GraphicsDevice::updateExternalTexture(TextureId texture, void* nativeTexture) {
    ID3D11Device* native = getD3D11Device();
    ID3D11DeviceChild* object = native != nullptr ? native->findChild(nativeTexture) : nullptr;
    // An object that is not found gets the Device kind, which is neither a view nor a texture and
    // so is turned down below.
    const D3D11ObjectKind kind = object != nullptr ? object->objectKind() : D3D11ObjectKind::Device;
    const auto isTextureKind = [](D3D11ObjectKind of) {
        return of == D3D11ObjectKind::Texture2D || of == D3D11ObjectKind::Texture3D;
    };
    const bool isView = kind == D3D11ObjectKind::ShaderResourceView &&
                        isTextureKind(static_cast<ID3D11View*>(object)->resource()->objectKind());
    const bool isTexture = isTextureKind(kind);
    if (texture == 0 || (!isView && !isTexture)) {
        VIREO_REPORT_ERROR(
            "Direct3D 11: an outside texture must be a texture or a shader view of one made on "
            "this device; nothing was changed");
        return;
    }
    ComHolder<ID3D11ShaderResourceView> view;
    if (isView) {
        // Holds a reference of its own. deleteTexture may drop the record that kept these objects
        // alive, and the view must last until it is attached.
        view = ComHolder<ID3D11ShaderResourceView>::share(static_cast<ID3D11ShaderResourceView*>(object));
    } else if (FAILED(native->CreateShaderResourceView(static_cast<ID3D11Resource*>(object), nullptr,
                                                       view.put()))) {
        VIREO_REPORT_ERROR(
            "Direct3D 11: the outside texture cannot be sampled (no shader view can be made of "
            "it); nothing was changed");
        return;
    }
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr || record->shaderView != view) {
        // What the device made for the id goes; the outside objects are held by references of the record.
        deleteTexture(texture);
        if (!attachNativeViewToTexture(texture, view)) {
            VIREO_REPORT_ERROR("Direct3D 11: no record could be had for the outside texture");
        }
    }
}

} // namespace vireo
