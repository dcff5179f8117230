/*
 * Runs the engine's rendering device on OpenGL ES 2: start-up, frames, streamed vertices, render
 * surfaces, framebuffers, resolves and read-backs. Changes of render target are lazy:
 * setRenderTargetsWithoutFlags records the request in currentSet, and flushRenderTargets later
 * binds a framebuffer made or found for it and copies it to pendingSet. Between the two,
 * pendingSet still describes what GL has bound, which the discard and mipmap steps rely on. Code
 * that reads pixels back must flush first. After a lost context the GL names are forgotten and the
 * objects built again.
 */
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/images/ImageView.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesFixedFunction.h"
#include "gfx/opengl/gles2/EglContext.h"
#include "gfx/opengl/gles2/Gles2VertexBuffers.h"
#include "host/GlContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Whether the binder has what the device calls; the typed table is copied from it.
bool prepareGlesApi() {
    if (!checkGlesEntryPointsForRenderer(kRendererOpenGLES2)) {
        return false;
    }
    if (!loadGlesApi()) {
        logPrintf("OpenGL ES 2 cannot start: an entry point of the device is missing\n");
        return false;
    }
    return true;
}

GraphicsDevice* makeDevice() {
    auto* device = VIREO_NEW(GLES2GraphicsDevice, kMemLabelGfxDevice);
    return device;
}

} // namespace

// The order is fixed: entry points, then the context, then the device, because the device's
// constructor already asks GL for capabilities and the viewport. The result is null when the entry
// points or the context are missing.
GraphicsDevice* createGLES2GraphicsDevice() {
    if (!prepareGlesApi()) {
        return nullptr;
    }
    createEglContextForMainWindow();
    if (getEglContextState().context == nullptr) {
        // Without a context there is nothing to ask for capabilities; the start-up goes on without it.
        logPrintf("OpenGL ES 2: no rendering context\n");
        destroyEglContext();
        return nullptr;
    }
    GraphicsDevice* device = makeDevice();
    if (device != nullptr) {
        auto* gles2 = static_cast<GLES2GraphicsDevice*>(device);
        // These let the destructor release the context and beginFrame follow the window's size.
        // The variant for an already current context does not set them, since that context belongs
        // to its caller.
        gles2->ownsEglContext = 1;
        gles2->ownedEgl = &getEglContextState();
        gles2->ownedEglName = "OpenGL ES 2";
    }
    return device;
}

// The caller must have a context current, as the constructor calls GL at once. Entry points that
// are loaded already are not loaded again.
GraphicsDevice* createGLES2GraphicsDeviceOnCurrentContext() {
    if (!isGlesApiLoaded() && !prepareGlesApi()) {
        return nullptr;
    }
    return makeDevice();
}

// Compares raw bytes, so colour slots past colorCount count as well: two sets that differ only in
// an unused slot are different sets.
bool GlesRenderTargetSet::operator==(const GlesRenderTargetSet& other) const {
    return std::memcmp(this, &other, sizeof(GlesRenderTargetSet)) == 0;
}

// Copies the set byte for byte into the key of the framebuffer map. The assertion stops the build
// when the two sizes drift apart, which would overrun the key or leave part of it out.
// forgetSurfaceFramebuffers copies a key back into a set, so the set must stay plain data without
// owning members.
GLES2GraphicsDevice::SetKey GLES2GraphicsDevice::keyOf(const GlesRenderTargetSet& set) {
    SetKey key{};
    static_assert(sizeof(SetKey) == sizeof(GlesRenderTargetSet));
    std::memcpy(key.data(), &set, sizeof(set));
    return key;
}

GLES2GraphicsDevice::GLES2GraphicsDevice()
    : GLES2GraphicsDevice(kRendererOpenGLES2, kGlslVersionEs2, &initializeGles2Capabilities,
                          &releaseEglContext, "OpenGL ES 2 graphics device\n") {}

// Renderer type, capability set-up, context release and log line come in as arguments, so the
// steps below can serve a device of another version too. A context must be current throughout.
GLES2GraphicsDevice::GLES2GraphicsDevice(RendererType type, int32_t glslVersion,
                                         CapabilitySetup setupCapabilities, void (*releaseContext)(),
                                         const char* logLine)
    : GlesGraphicsDevice(type, glslVersion), releaseOwnedContext(releaseContext) {
    logPrintf("%s", logLine);
    setupCapabilities(extensions);
    hasHalfTexelOffset = 0;
    isOpenGLStyle = 1;
    backBufferColor.isColor = 1;
    backBufferColor.isBackBuffer = 1;
    backBufferDepth.isColor = 0;
    backBufferDepth.isBackBuffer = 1;
    int32_t viewportNow[4] = {};
    // GL sets the viewport to the size of the surface when a context is first made current, so it
    // yields the size of the back buffer and the screen here.
    gles().glGetIntegerv(GL_VIEWPORT, viewportNow);
    backBufferColor.width = backBufferDepth.width = viewportNow[2];
    backBufferColor.height = backBufferDepth.height = viewportNow[3];
    screenWidth = windowWidth = viewportNow[2];
    screenHeight = windowHeight = viewportNow[3];
    backBufferSet.colors[0] = &backBufferColor;
    backBufferSet.depth = &backBufferDepth;
    backBufferSet.colorCount = 1;
    backBufferSet.cubeFace = -1;
    // With both sets on the back buffer, a first request for it compares equal in
    // setRenderTargetsWithoutFlags and is no change of target.
    currentSet = backBufferSet;
    pendingSet = backBufferSet;
    activeColorSurface = &backBufferColor;
    activeDepthSurface = &backBufferDepth;
    bindBackBufferSurfaces();
    GraphicsDevice::invalidateState();
    invalidateState();
    setViewport(0, 0, viewportNow[2], viewportNow[3]);
    // The creating thread has the context current: it holds the graphics API until it hands it over.
    threadOwnershipDepth = 1;
}

void GLES2GraphicsDevice::acquireThreadOwnership() {
    GraphicsDevice::acquireThreadOwnership();
    const EglContextState& egl = getEglContextState();
    host::noteGlContextMadeCurrentElsewhere();
    // The EGL call is made at depth 1 alone, so a nested acquisition does not switch contexts
    // again. Without a display in the EGL state there is no context of this module to make
    // current.
    if (threadOwnershipDepth == 1 && egl.display != nullptr &&
        gles().eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context) == 0) {
        logPrintf("OpenGL ES 2: eglMakeCurrent failed (0x%x)\n", gles().eglGetError());
    }
}

void GLES2GraphicsDevice::releaseThreadOwnership() {
    // The depth is looked at before and after the base call, so the context is let go just on the
    // step from held to zero. A release by a thread without ownership, or an inner one of a nested
    // pair, leaves it current. EGL allows a context on one thread at a time, so it has to be let
    // go before another thread can take it.
    const bool held = threadOwnershipDepth > 0;
    GraphicsDevice::releaseThreadOwnership();
    const EglContextState& egl = getEglContextState();
    if (held && threadOwnershipDepth == 0 && egl.display != nullptr) {
        host::noteGlContextMadeCurrentElsewhere();
        gles().eglMakeCurrent(egl.display, nullptr, nullptr, nullptr);
    }
}

GLES2GraphicsDevice::~GLES2GraphicsDevice() {
    // GL objects are deleted while their context still exists, so the release of the context must
    // remain the last step.
    releaseAllDeviceResources();
    if (dynamicBuffer != nullptr) {
        VIREO_DELETE(dynamicBuffer, kMemLabelGfxDevice);
    }
    clearFixedFunctionProgramCache(false);
    const GlesApi& gl = gles();
    for (auto& entry : framebuffers) {
        // The map also holds the window's own framebuffer, entered by readBackBufferFramebuffer.
        // The device did not generate that name and must not delete it.
        if (entry.second != windowFramebuffer) {
            gl.glDeleteFramebuffers(1, &entry.second);
        }
    }
    if (resolveFramebuffer != 0) {
        gl.glDeleteFramebuffers(1, &resolveFramebuffer);
    }
    if (glesState.quadElementBuffer != 0) {
        deleteGlesBuffers(1, &glesState.quadElementBuffer);
        glesState.quadElementBuffer = 0;
    }
    releaseMissingTextureStandIn(!isGlesApiLoaded());
    // The active table may be a member of this device and would dangle once the device is gone. A
    // table that another device has made active stays in place.
    if (&getActiveGlesExtensionTable() == &extensions) {
        setActiveGlesExtensionTable(nullptr);
    }
    // The device made its context itself (not a test's context): it goes with the device.
    if (ownsEglContext != 0 && releaseOwnedContext != nullptr) {
        releaseOwnedContext();
    }
}

// ---- frames ----

void GLES2GraphicsDevice::beginFrame() {
    if (ownedEgl != nullptr) {
        followGlesEglWindowSize(*ownedEgl, ownedEglName);
    }
    inFrame = 1;
    // Null colours stand for the back buffer, so a frame starts there whatever targets the last
    // one left behind.
    setRenderTargetsWithoutFlags(1, nullptr, nullptr, 0, -1);
}

void GLES2GraphicsDevice::endFrame() {
    if (getGlesCaps().hasFramebufferDiscard != 0) {
        // Nothing is discarded yet. The mark waits for the next real change of targets, when
        // setRenderTargetsWithoutFlags passes it to the driver if this surface is still in
        // pendingSet.
        backBufferDepth.discardPending = 1;
    }
    finishedThisFrame = 0;
    inFrame = 0;
}

void GLES2GraphicsDevice::presentFrame(const PresentParameters*) {
    // By default EGL leaves the back buffer's contents undefined after a swap, so nothing may
    // count on loading them in the next frame.
    backBufferColor.loadState = kSurfaceLoadUndefined;
    backBufferDepth.loadState = kSurfaceLoadUndefined;
    present();
}

void GLES2GraphicsDevice::present() {
    swapEglBuffers();
}

void GLES2GraphicsDevice::finishRendering() {
    gles().glFinish();
}

void GLES2GraphicsDevice::setScreenSize(int32_t width, int32_t height) {
    GraphicsDevice::setScreenSize(width, height);
    backBufferColor.width = backBufferDepth.width = width;
    backBufferColor.height = backBufferDepth.height = height;
}

bool GLES2GraphicsDevice::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) {
    // Without the flush glReadPixels would read the framebuffer of the earlier targets when a
    // change is still waiting.
    flushRenderTargets();
    const GlesApi& gl = gles();
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    return true;
}

// ---- streaming ----

bool GLES2GraphicsDevice::streamImmediateVertices(const void* data, uint32_t size, const uint8_t*& base) {
    // Called for its side effect: the buffer is made on first use, and the next line needs the
    // pointer set.
    getDynamicVertexBuffer();
    uint8_t* space = dynamicBuffer->acquireStreamSpace(GL_ARRAY_BUFFER, size, false);
    if (space == nullptr) {
        // On failure base is left untouched, so the caller must not draw with it.
        return false;
    }
    std::memcpy(space, data, size);
    // The returned name is 0 when the space is client memory. Binding 0 then makes GL take the
    // attribute pointers as addresses instead of buffer offsets.
    const uint32_t name = dynamicBuffer->commitStreamSpace(size, false);
    bindGlesBuffer(GL_ARRAY_BUFFER, name);
    // Client memory is addressed by pointer, a buffer from offset 0.
    base = name != 0 ? nullptr : space;
    return true;
}

// ---- buffers ----

VertexBuffer* GLES2GraphicsDevice::createVertexBuffer() {
    auto* buffer = VIREO_NEW(Gles2VertexBuffer, kMemLabelGfxDevice, *this);
    trackResource(buffer);
    return buffer;
}

DynamicVertexBuffer* GLES2GraphicsDevice::getDynamicVertexBuffer() {
    if (dynamicBuffer == nullptr) {
        dynamicBuffer = VIREO_NEW(Gles2DynamicVertexBuffer, kMemLabelGfxDevice, *this);
    }
    return dynamicBuffer;
}

// ---- context re-creation ----

void GLES2GraphicsDevice::broadcastContextLost() {
    notifyResourcesContextLost();
}

void GLES2GraphicsDevice::recreateContextResources() {
    // Every name of the old context is gone with it: forget them without deleting.
    broadcastContextLost();
    if (dynamicBuffer != nullptr) {
        dynamicBuffer->forgetDeviceObjects();
    }
    forgetAllGlesTextureNames();
    // The name is zeroed and not deleted: in the new context the same number may already stand for
    // another buffer, which a delete would destroy.
    glesState.quadElementBuffer = 0;
    releaseMissingTextureStandIn(true);
    glesState.uniformBuffers.release(true);
    // A new context starts with its vertex attribute arrays disabled, and the cached mask has to
    // agree with that, or a needed enable would be left out.
    glesEnabledAttributeMask() = 0;
    clearFixedFunctionProgramCache(true);
    framebuffers.clear();
    // Makes the next flush ask again for the window's framebuffer and its bit depths, which may
    // differ in the new context.
    windowFramebufferRead = 0;
    resolveFramebuffer = 0;
    blitFramebuffer = 0;
    forgetGlesExtensions();
    // The steps above only forget; from here on objects are made again. A step that clears names
    // must not move below this line, or it would lose the new ones.
    rebuildUserPrograms();
    reloadDeviceResources(kReloadRenderTextures | kReloadShaderPrograms | kReloadTextures);
    invalidateState();
    notifyResourcesDeviceRestored();
}

// ---- render surfaces ----

namespace {

bool isDepthLikeFormat(int32_t format) {
    // Formats 1 and 3 take a separate path: allocateColorStorage gives them a renderbuffer even
    // when the surface has a texture id, and attachRenderTargets attaches that renderbuffer.
    return format == 1 || format == 3;
}

} // namespace

void GLES2GraphicsDevice::selectTextureUnit(int32_t unit) {
    // The last selected unit is remembered to save GL calls. A direct glActiveTexture elsewhere
    // would make this record wrong and send later binds to the wrong unit.
    if (unit != activeTextureUnit) {
        gles().glActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
        activeTextureUnit = unit;
    }
}

void GLES2GraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                                   int32_t height, int32_t sampleCount, int32_t,
                                                   int32_t format, int32_t dimension, int32_t flags) {
    // Cleared first, so that an unsupported request leaves null in the handle; with no return
    // value, that is how the caller learns of it.
    out = nullptr;
    const GlesCaps& caps = getGlesCaps();
    // The range test comes before the lookup because format indexes the table.
    if (caps.hasRenderTextures == 0 || format < 0 || format >= 24 || caps.renderTextureFormats[format] == 0) {
        return;
    }
    auto* surface = VIREO_NEW(Gles2RenderSurface, kMemLabelGfxDevice);
    surface->textureId = texture;
    surface->width = width;
    surface->height = height;
    // A sample count above the device's limit is lowered, not refused: 8 wanted with a limit of 4
    // gives 4.
    surface->sampleCount = std::min(sampleCount, caps.maxSamples);
    surface->format = format;
    surface->flags = flags;
    surface->isColor = 1;
    surface->dimension = dimension;
    allocateColorStorage(*surface);
    out = surface;
}

void GLES2GraphicsDevice::allocateColorStorage(Gles2RenderSurface& surface) {
    const GlesApi& gl = gles();
    // A surface without a texture is never sampled, so a renderbuffer is enough, and this is the
    // path that can have multisampled storage.
    if (isDepthLikeFormat(surface.format) || surface.textureId == 0) {
        gl.glGenRenderbuffers(1, &surface.renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.renderbuffer);
        // Only format 4 gets 16-bit storage here; the others become RGBA8 whatever their own
        // layout is.
        const uint32_t internal = surface.format == 4 ? GL_RGB565 : GL_RGBA8_OES;
        const GlesExtensionTable& table = getActiveGlesExtensionTable();
        if (surface.sampleCount > 1 && table.renderbufferStorageMultisample != nullptr) {
            table.renderbufferStorageMultisample(GL_RENDERBUFFER, surface.sampleCount, internal,
                                                 surface.width, surface.height);
        } else {
            gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, surface.width, surface.height);
        }
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return;
    }
    // The starting values describe RGBA bytes and each case changes just what differs. Format 16,
    // for example, sets one red channel and keeps the byte type, and a format that is not listed
    // ends up as RGBA bytes.
    uint32_t format = GL_RGBA;
    uint32_t type = GL_UNSIGNED_BYTE;
    switch (surface.format) {
    case 0:
        format = (surface.flags & 4) != 0 ? GL_SRGB_ALPHA_EXT : GL_RGBA;
        break;
    case 2:
        // The half-float type of the ES 2 extension has another value than the one in the ES 3
        // core, so it is taken from the capabilities.
        type = getGlesCaps().halfFloatType;
        break;
    case 4:
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case 5:
        type = GL_UNSIGNED_SHORT_4_4_4_4;
        break;
    case 6:
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        break;
    case 11:
        type = GL_FLOAT;
        break;
    case 12:
        format = GL_RG_EXT;
        type = GL_FLOAT;
        break;
    case 13:
        format = GL_RG_EXT;
        type = getGlesCaps().halfFloatType;
        break;
    case 14:
        format = GL_RED_EXT;
        type = GL_FLOAT;
        break;
    case 15:
        format = GL_RED_EXT;
        type = getGlesCaps().halfFloatType;
        break;
    case 16:
        format = GL_RED_EXT;
        break;
    default:
        break;
    }
    const uint32_t name = getGLES3TextureName(surface.textureId, true);
    selectTextureUnit(0);
    const uint32_t target = surface.dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl.glBindTexture(target, name);
    // The unit's record has to follow a direct bind. Otherwise a later bind through the record
    // could take the former texture as still bound and skip the call.
    glesState.units[0].boundTexture = name;
    if (surface.dimension == 4) {
        // A cube texture is complete only when its six faces have the same size and format, so
        // they are allocated together. ES 2 also requires the internal format to equal the format,
        // hence the same value twice.
        for (uint32_t face = 0; face < 6; ++face) {
            gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, static_cast<int32_t>(format),
                            surface.width, surface.height, 0, format, type, nullptr);
        }
    } else {
        gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<int32_t>(format), surface.width, surface.height, 0,
                        format, type, nullptr);
    }
    // GL's default minification filter reads mip levels, and a texture without them would count as
    // incomplete. Nearest filtering also suits float formats, whose linear filtering is an
    // extension, and ES 2 requires clamping for sides that are not powers of two.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Flag 2 marks a surface with mip levels. This call gives the levels their storage;
    // flushRenderTargets fills them again after the surface has been rendered into.
    if ((surface.flags & 2) != 0) {
        gl.glGenerateMipmap(target);
    }
}

void GLES2GraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                                   int32_t height, int32_t sampleCount, int32_t dimension,
                                                   int32_t depthFormat, int32_t flags) {
    out = nullptr;
    const GlesCaps& caps = getGlesCaps();
    if (caps.hasRenderTextures == 0) {
        return;
    }
    auto* surface = VIREO_NEW(Gles2RenderSurface, kMemLabelGfxDevice);
    // Without depth textures the id is dropped, and allocateDepthStorage then falls back to a
    // renderbuffer.
    surface->textureId = caps.hasDepthTextures != 0 ? texture : 0;
    surface->width = width;
    surface->height = height;
    surface->sampleCount = std::min(sampleCount, caps.maxSamples);
    surface->format = depthFormat;
    surface->flags = flags;
    surface->isColor = 0;
    surface->dimension = dimension;
    allocateDepthStorage(*surface);
    out = surface;
}

void GLES2GraphicsDevice::allocateDepthStorage(Gles2RenderSurface& surface) {
    const GlesApi& gl = gles();
    const GlesCaps& caps = getGlesCaps();
    uint32_t internal =
        caps.hasNonLinearDepth != 0 ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    uint32_t format = GL_DEPTH_COMPONENT;
    uint32_t type = GL_UNSIGNED_SHORT;
    // Depth begins at 16 bits and only format 2 raises it: to packed 24-bit depth with 8-bit
    // stencil if the device uses that, else to 24 bits without stencil. With neither, format 2
    // stays at 16 bits and hasStencil is not set, so attachRenderTargets attaches no stencil.
    if (surface.format == 2 && caps.usePackedDepthStencil != 0) {
        internal = GL_DEPTH24_STENCIL8_OES;
        format = GL_DEPTH_STENCIL_OES;
        type = GL_UNSIGNED_INT_24_8_OES;
        surface.packedDepthStencil = 1;
        surface.hasStencil = 1;
    } else if (surface.format == 2 && caps.hasDepth24 != 0) {
        internal = GL_DEPTH_COMPONENT24_OES;
        type = GL_UNSIGNED_INT;
    }
    if (surface.textureId != 0) {
        const uint32_t name = getGLES3TextureName(surface.textureId, true);
        selectTextureUnit(0);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        glesState.units[0].boundTexture = name;
        gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<int32_t>(format), surface.width, surface.height, 0,
                        format, type, nullptr);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // In comparison mode a lookup returns the result of the depth test instead of the stored
        // depth, which is what shadow samplers in a shader expect. Flag 8 asks for it.
        if ((surface.flags & 8) != 0 && caps.hasShadowSamplers != 0) {
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL);
        }
        return;
    }
    gl.glGenRenderbuffers(1, &surface.renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.renderbuffer);
    const GlesExtensionTable& table = getActiveGlesExtensionTable();
    if (surface.sampleCount > 1 && table.renderbufferStorageMultisample != nullptr) {
        table.renderbufferStorageMultisample(GL_RENDERBUFFER, surface.sampleCount, internal, surface.width,
                                             surface.height);
    } else {
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, surface.width, surface.height);
    }
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// Cached framebuffers are keyed on surface addresses. An entry that outlived its surface could be
// found again when a new surface gets the same address, and would then have the old attachments;
// so the entries that name the surface as depth or as a colour go before its memory is freed.
void GLES2GraphicsDevice::forgetSurfaceFramebuffers(RenderSurfaceHandle surface) {
    const GlesApi& gl = gles();
    for (auto it = framebuffers.begin(); it != framebuffers.end();) {
        GlesRenderTargetSet set;
        std::memcpy(static_cast<void*>(&set), it->first.data(), sizeof(set));
        bool uses = set.depth == surface;
        for (RenderSurfaceHandle color : set.colors) {
            uses = uses || color == surface;
        }
        if (uses) {
            if (it->second != windowFramebuffer) {
                gl.glDeleteFramebuffers(1, &it->second);
            }
            // Erasing gives the next iterator, so the loop steps forward itself only when the
            // entry stays.
            it = framebuffers.erase(it);
        } else {
            ++it;
        }
    }
}

void GLES2GraphicsDevice::destroyRenderSurface(RenderSurfaceHandle* handle) {
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    auto* surface = static_cast<Gles2RenderSurface*>(*handle);
    if (surface->textureId != 0) {
        deleteTexture(surface->textureId);
    }
    forgetSurfaceFramebuffers(surface);
    const auto inSet = [surface](const GlesRenderTargetSet& set) {
        bool found = set.depth == surface;
        for (RenderSurfaceHandle color : set.colors) {
            found = found || color == surface;
        }
        return found;
    };
    // The surface is part of the requested targets. Once the back buffer is requested and flushed,
    // pendingSet equals currentSet, so the second test below no longer holds.
    if (inSet(currentSet)) {
        VIREO_REPORT_ERROR(
            "A render surface was destroyed while it was bound; the back buffer is bound instead");
        currentSet = backBufferSet;
        renderTargetsBound = 0;
        flushRenderTargets();
    }
    // Here GL still has the surface bound although other targets were already requested. Pointing
    // pendingSet at the back buffer first keeps the flush from building mip levels for the dying
    // surface; the flush then binds currentSet, the targets really asked for.
    if (inSet(pendingSet)) {
        pendingSet = backBufferSet;
        renderTargetsBound = 0;
        flushRenderTargets();
    }
    if (surface->renderbuffer != 0) {
        gles().glDeleteRenderbuffers(1, &surface->renderbuffer);
    }
    // The back buffer's colour and depth records are members of the device, so they must not go to
    // the allocator.
    if (surface->isBackBuffer == 0) {
        VIREO_DELETE(surface, kMemLabelGfxDevice);
    }
    *handle = nullptr;
    invalidateState();
}

// The GL call acts on whatever framebuffer is bound, so set must describe that one; this is why
// callers pass pendingSet and not currentSet. Does nothing on drivers without the discard entry
// point.
void GLES2GraphicsDevice::discardAttachments(const GlesRenderTargetSet& set, bool color, bool depth) {
    const GlesExtensionTable& table = getActiveGlesExtensionTable();
    if (table.discardFramebuffer == nullptr) {
        return;
    }
    // The extension names the window's buffers by other constants than the attachments of a
    // framebuffer object, and the wrong kind is a GL error.
    const bool window = set.colors[0] == &backBufferColor;
    uint32_t attachments[3];
    int32_t count = 0;
    if (color) {
        attachments[count++] = window ? GL_COLOR_EXT : GL_COLOR_ATTACHMENT0;
    }
    if (depth) {
        attachments[count++] = window ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
        attachments[count++] = window ? GL_STENCIL_EXT : GL_STENCIL_ATTACHMENT;
    }
    if (count > 0) {
        table.discardFramebuffer(GL_FRAMEBUFFER, count, attachments);
    }
}

void GLES2GraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                                       RenderSurfaceHandle depth, int32_t mipLevel,
                                                       int32_t cubeFace) {
    GlesRenderTargetSet set;
    // A null first colour means the back buffer; the depth, mip level and face of the call then
    // play no part in the set.
    const bool backBuffer = colors == nullptr || colors[0] == nullptr;
    if (backBuffer) {
        set = backBufferSet;
    } else {
        set.colorCount = std::clamp(colorCount, 1, kMaxColorSurfaces);
        for (intptr_t i = 0; i < set.colorCount; ++i) {
            set.colors[i] = colors[i];
        }
        set.depth = depth;
        set.mipLevel = mipLevel;
        set.cubeFace = cubeFace;
    }
    GraphicsDevice::setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
    // An unchanged request ends here, before the discard step, so marks on the bound surfaces wait
    // for a real change.
    if (set == currentSet) {
        return;
    }
    // Every change of the set counts in the frame's statistics, the way back to the back buffer included.
    countRenderTargetChange();
    // Until the next flush pendingSet is what GL has bound, so this is the last moment to discard
    // its contents. A discard spares tile-based hardware from writing them to memory.
    auto* pendingColor = static_cast<Gles2RenderSurface*>(pendingSet.colors[0]);
    auto* pendingDepth = static_cast<Gles2RenderSurface*>(pendingSet.depth);
    const bool discardColor = pendingColor != nullptr && pendingColor->discardPending != 0;
    const bool discardDepth = pendingDepth != nullptr && pendingDepth->discardPending != 0;
    if (discardColor || discardDepth) {
        discardAttachments(pendingSet, discardColor, discardDepth);
        // The marks are one-shot; left set, they would throw away what is drawn the next time the
        // surface is bound.
        if (pendingColor != nullptr) {
            pendingColor->discardPending = 0;
        }
        if (pendingDepth != nullptr) {
            pendingDepth->discardPending = 0;
        }
    }
    currentSet = set;
    // The change is only noted. When targets A, B and C are set in a row with no flush between, GL
    // sees one bind, for C.
    renderTargetsBound = 0;
    currentBlend = nullptr;
    if (getGlesCaps().bindTargetsImmediately != 0) {
        flushRenderTargets();
    }
}

void GLES2GraphicsDevice::readBackBufferFramebuffer() {
    if (windowFramebufferRead != 0) {
        return;
    }
    windowFramebufferRead = 1;
    const GlesApi& gl = gles();
    // Asked for and not assumed to be 0, since some platforms give the window a framebuffer object
    // of their own. This must run while the window's framebuffer is still bound, so
    // flushRenderTargets calls it before its first bind.
    int32_t bound = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    windowFramebuffer = static_cast<uint32_t>(bound);
    int32_t r = 0, g = 0, b = 0, a = 0;
    gl.glGetIntegerv(GL_RED_BITS, &r);
    gl.glGetIntegerv(GL_GREEN_BITS, &g);
    gl.glGetIntegerv(GL_BLUE_BITS, &b);
    gl.glGetIntegerv(GL_ALPHA_BITS, &a);
    // Picks the render-texture format with the same channel sizes: 5, 6, 5, 0 bits give 4, and 5,
    // 5, 5, 1 give 6. Other sizes, 8 bits per channel among them, give 0.
    backBufferColor.format = (r == 4 && g == 4 && b == 4 && a == 4)   ? 5
                             : (r == 5 && g == 6 && b == 5 && a == 0) ? 4
                             : (r == 5 && g == 5 && b == 5 && a == 1) ? 6
                                                                      : 0;
    // Stored under the back buffer's key, so that getFramebufferForTargets finds the window's
    // framebuffer and does not build an object for it.
    framebuffers.insert({keyOf(backBufferSet), windowFramebuffer});
    readBackBufferDepthFormat();
}

int32_t GLES2GraphicsDevice::readBackBufferDepthFormat() {
    int32_t depthBits = 0;
    gles().glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    backBufferDepth.format = depthFormatOfBits(depthBits);
    return backBufferDepth.format;
}

int32_t GLES2GraphicsDevice::getDefaultDepthFormat() {
    return readBackBufferDepthFormat();
}

void GLES2GraphicsDevice::attachRenderTargets(uint32_t framebuffer, const GlesRenderTargetSet& set) {
    const GlesApi& gl = gles();
    const GlesExtensionTable& table = getActiveGlesExtensionTable();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    bool multisampleColorRenderbuffer = false;
    for (intptr_t i = 0; i < set.colorCount; ++i) {
        auto* surface = static_cast<Gles2RenderSurface*>(set.colors[i]);
        if (surface == nullptr) {
            continue;
        }
        const uint32_t attachment = GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i);
        const uint32_t name = surface->textureId != 0 ? getGLES3TextureName(surface->textureId, false) : 0;
        // The choice between texture and renderbuffer must mirror the one in allocateColorStorage,
        // or the attachment would name an object without storage.
        if (name != 0 && !isDepthLikeFormat(surface->format)) {
            if (surface->dimension == 4) {
                // The clamp turns a face of -1, no face chosen, into face 0.
                const uint32_t face = GL_TEXTURE_CUBE_MAP_POSITIVE_X +
                                      static_cast<uint32_t>(std::clamp<intptr_t>(set.cubeFace, 0, 5));
                gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, face, name,
                                          static_cast<int32_t>(set.mipLevel));
            } else if (surface->sampleCount >= 2 && table.framebufferTexture2DMultisample != nullptr) {
                // This form renders with several samples and lets the driver resolve into the
                // texture by itself, so such a surface needs no separate resolve.
                table.framebufferTexture2DMultisample(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, name,
                                                      static_cast<int32_t>(set.mipLevel),
                                                      surface->sampleCount);
            } else {
                gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, name,
                                          static_cast<int32_t>(set.mipLevel));
            }
        } else {
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface->renderbuffer);
            multisampleColorRenderbuffer = multisampleColorRenderbuffer || surface->sampleCount > 1;
        }
    }
    // With a single colour target GL's default, drawing into attachment 0, already fits.
    if (table.drawBuffers != nullptr && set.colorCount > 1) {
        uint32_t buffers[kMaxColorSurfaces];
        for (intptr_t i = 0; i < set.colorCount; ++i) {
            buffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i);
        }
        table.drawBuffers(static_cast<int32_t>(set.colorCount), buffers);
    }
    auto* depth = static_cast<Gles2RenderSurface*>(set.depth);
    if (depth != nullptr) {
        const bool stencil = depth->hasStencil != 0 && getGlesCaps().hasPackedDepthStencil != 0;
        const uint32_t name = depth->textureId != 0 ? getGLES3TextureName(depth->textureId, false) : 0;
        if (name == 0 || multisampleColorRenderbuffer) {
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                         depth->renderbuffer);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                         stencil ? depth->renderbuffer : 0);
        } else {
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, name, 0);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                      stencil ? name : 0, 0);
        }
    }
    // Reported when the framebuffer is made and not on later binds, since the cache hands it out
    // without checking again. Drawing into an incomplete framebuffer fails with a GL error.
    const uint32_t status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char detail[32];
        std::snprintf(detail, sizeof(detail), "status 0x%x", status);
        VIREO_REPORT_DETAIL("OpenGL ES 2: the render targets form an incomplete framebuffer", detail,
                            kDiagnosticError, 0);
    }
}

// Mip level and cube face are part of the key, so each combination has its own framebuffer:
// rendering to the six faces of a cube at one level makes six entries. They last until one of
// their surfaces is destroyed or the device or context goes.
uint32_t GLES2GraphicsDevice::getFramebufferForTargets(const GlesRenderTargetSet& set) {
    const SetKey key = keyOf(set);
    auto found = framebuffers.find(key);
    if (found != framebuffers.end()) {
        return found->second;
    }
    uint32_t framebuffer = 0;
    gles().glGenFramebuffers(1, &framebuffer);
    attachRenderTargets(framebuffer, set);
    framebuffers.insert({key, framebuffer});
    return framebuffer;
}

void GLES2GraphicsDevice::bindCurrentRenderTargets() {
    const GlesApi& gl = gles();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, getFramebufferForTargets(currentSet));
    gl.glViewport(viewportRect[0], viewportRect[1], viewportRect[2], viewportRect[3]);
    gl.glScissor(scissorRectangle[0], scissorRectangle[1], scissorRectangle[2], scissorRectangle[3]);
}

void GLES2GraphicsDevice::flushRenderTargets() {
    if (renderTargetsBound != 0) {
        return;
    }
    // Set before the work is done, so that a call coming back here from one of the steps below
    // returns at once.
    renderTargetsBound = 1;
    // Taken before pendingSet is overwritten, because the mipmap step at the end needs the surface
    // that was bound until now.
    auto* previous = static_cast<Gles2RenderSurface*>(pendingSet.colors[0]);
    pendingSet = currentSet;
    readBackBufferFramebuffer();
    bindCurrentRenderTargets();
    clearOnBind();
    // Mip levels are made when rendering moves away from a surface, as its top level is finished
    // only then. A change of depth buffer or face that keeps the same first colour surface does
    // not trigger it.
    if (previous != nullptr && previous != currentSet.colors[0] && (previous->flags & 2) != 0 &&
        previous->textureId != 0) {
        bindTextureToUnit(0, previous->textureId, previous->dimension);
        gles().glGenerateMipmap(previous->dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }
}

void GLES2GraphicsDevice::clearOnBind() {
    auto* color = static_cast<Gles2RenderSurface*>(currentSet.colors[0]);
    auto* depth = static_cast<Gles2RenderSurface*>(currentSet.depth);
    uint32_t flags = 0;
    // Reading a mark takes it off, so a surface is cleared at the first bind after its contents
    // were given up, and later binds keep what was drawn.
    if (color != nullptr && color->clearOnBind != 0) {
        flags |= kClearColor;
        color->clearOnBind = 0;
    }
    if (depth != nullptr && depth->clearOnBind != 0) {
        flags |= kClearDepth | kClearStencil;
        depth->clearOnBind = 0;
    }
    if (flags != 0 && getGlesCaps().clearOnBindRenderer != 0) {
        clear(flags, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    }
}

void GLES2GraphicsDevice::discardContents(RenderSurfaceHandle* handle) {
    GraphicsDevice::discardContents(handle);
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    auto* surface = static_cast<Gles2RenderSurface*>(*handle);
    bool bound = currentSet.depth == surface;
    for (RenderSurfaceHandle color : currentSet.colors) {
        bound = bound || color == surface;
    }
    // The discard call can only reach attachments of the bound framebuffer, so a surface outside
    // the current set gets no mark. The call itself follows at the next change of targets.
    if (getGlesCaps().hasFramebufferDiscard != 0 && bound) {
        surface->discardPending = 1;
    }
    // Tile-based renderers prefer a clear to loading contents nobody needs.
    if (getGlesCaps().clearOnBindRenderer != 0) {
        surface->clearOnBind = 1;
    }
}

void GLES2GraphicsDevice::resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) {
    auto* from = static_cast<Gles2RenderSurface*>(source);
    auto* to = static_cast<Gles2RenderSurface*>(destination);
    if (from == nullptr || to == nullptr || from->isColor == 0 || to->isColor == 0 || to->textureId == 0) {
        VIREO_REPORT_ERROR("OpenGL ES 2: a resolve needs two colour surfaces and a destination texture");
        return;
    }
    const GlesExtensionTable& table = getActiveGlesExtensionTable();
    if (getGlesCaps().hasMultisampleRenderbuffers == 0 || table.resolveMultisampleFramebuffer == nullptr) {
        VIREO_REPORT_ERROR("OpenGL ES 2: this device cannot resolve multisampled surfaces");
        return;
    }
    // After the flush pendingSet matches GL's binding again, so the discard below hits the right
    // framebuffer.
    flushRenderTargets();
    auto* pendingColor = static_cast<Gles2RenderSurface*>(pendingSet.colors[0]);
    if (pendingColor != nullptr && pendingColor->discardPending != 0) {
        discardAttachments(pendingSet, true, false);
        pendingColor->discardPending = 0;
    }
    GlesRenderTargetSet readSet;
    readSet.colors[0] = from;
    readSet.colorCount = 1;
    GlesRenderTargetSet drawSet;
    drawSet.colors[0] = to;
    drawSet.depth = &backBufferDepth;
    drawSet.colorCount = 1;
    const GlesApi& gl = gles();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, getFramebufferForTargets(readSet));
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, getFramebufferForTargets(drawSet));
    table.resolveMultisampleFramebuffer();
    // The samples are given up once they are resolved, so the source's contents cannot be relied
    // on after this call.
    if (table.discardFramebuffer != nullptr) {
        const uint32_t attachment = GL_COLOR_ATTACHMENT0;
        table.discardFramebuffer(GL_READ_FRAMEBUFFER_APPLE, 1, &attachment);
    }
    // The framebuffer bindings were changed here without going through the recorded sets, so the
    // next flush has to bind the current targets again.
    renderTargetsBound = 0;
}

void GLES2GraphicsDevice::resolveDepthSurface(RenderSurfaceHandle, RenderSurfaceHandle) {
    VIREO_REPORT_ERROR("OpenGL ES 2: depth surfaces cannot be resolved");
}

bool GLES2GraphicsDevice::readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                                        int32_t destinationX, int32_t destinationY) {
    if (image == nullptr || image->data == nullptr) {
        return false;
    }
    const int32_t format = image->format;
    uint32_t glFormat = 0;
    uint32_t glType = GL_UNSIGNED_BYTE;
    switch (format) {
    case kTextureFormatA8:
        glFormat = GL_ALPHA;
        break;
    case kTextureFormatR8G8B8:
        glFormat = GL_RGB;
        break;
    case kTextureFormatR8G8B8A8:
        glFormat = GL_RGBA;
        break;
    case kTextureFormatA8R8G8B8:
        break; // no GL order matches: always converted
    case kTextureFormatR5G6B5:
        glFormat = GL_RGB;
        glType = GL_UNSIGNED_SHORT_5_6_5;
        break;
    default:
        return false;
    }
    if (width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0 ||
        destinationX + width > image->width || destinationY + height > image->height) {
        VIREO_REPORT_ERROR("OpenGL ES 2: the read-back does not fit into the image");
        return false;
    }
    flushRenderTargets();
    const GlesApi& gl = gles();
    // Rows must follow each other without padding. Five RGB pixels take 15 bytes, and GL's default
    // alignment of 4 would place the next row at byte 16.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    int32_t readFormat = 0;
    int32_t readType = 0;
    // Besides RGBA bytes, GL offers one more pair of format and type for reading. It depends on
    // the bound framebuffer, so it is asked for after the flush.
    gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    ImageView target = image->getSubView(destinationX, destinationY, width, height);
    // ES 2 cannot skip bytes between rows, so a direct read needs the image's full width. Reading
    // 64 columns into an image 256 wide would pack the rows 64 pixels apart instead of 256.
    if (glFormat != 0 && static_cast<uint32_t>(readFormat) == glFormat &&
        static_cast<uint32_t>(readType) == glType && width == image->width) {
        gl.glReadPixels(x, y, width, height, glFormat, glType, target.data);
        return true;
    }
    // Every implementation reads RGBA bytes; the converter makes the image's format of them.
    ImageView rgba;
    rgba.initWithStorage(width, height, kTextureFormatR8G8B8A8);
    if (rgba.data == nullptr) {
        return false;
    }
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data);
    // Both views have the same size, so the copy scales nothing and just converts the pixel
    // format.
    target.copyFrom(rgba, kPixelScaleNearest);
    rgba.releaseStorage();
    return true;
}

void GLES2GraphicsDevice::grabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle destination,
                                                int32_t x, int32_t y, int32_t width, int32_t height) {
    auto* to = static_cast<Gles2RenderSurface*>(destination);
    if (to == nullptr || to->isBackBuffer != 0 || to->textureId == 0) {
        return;
    }
    // The grab fills the texture from its corner; a rectangle larger than the texture is cut to it.
    width = std::min(width, to->width);
    height = std::min(height, to->height);
    if (width <= 0 || height <= 0) {
        return;
    }
    // The copy reads from the current targets, which this flush binds, and not from the source
    // argument.
    flushRenderTargets();
    const GlesApi& gl = gles();
    const uint32_t name = getGLES3TextureName(to->textureId, true);
    selectTextureUnit(0);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    glesState.units[0].boundTexture = name;
    glesState.units[0].dimension = 2;
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A power of two has a single bit set, and subtracting 1 clears it and sets those below: 8 & 7
    // is 0, while 6 & 5 is 4.
    const auto powerOfTwo = [](int32_t v) { return v > 0 && (v & (v - 1)) == 0; };
    if (powerOfTwo(to->width) && powerOfTwo(to->height)) {
        gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        return;
    }
    // The path below delivers RGBA bytes, and an upload into part of a texture must match the
    // format it was allocated with, so only format 0 can take it.
    if (to->format != 0) {
        VIREO_REPORT_ERROR("OpenGL ES 2: a grab into a texture of this size needs the RGBA format");
        return;
    }
    // Copies into textures whose sides are not powers of two fail on some drivers: read, then upload.
    DynamicArray<uint8_t> pixels;
    // Four bytes a pixel, with the sides widened before they are multiplied so that the product is
    // not formed in 32-bit signed arithmetic.
    pixels.resizeUninitialized(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

bool GLES2GraphicsDevice::isCurrentColorTargetWritable() {
    const RenderSurface* color = currentSet.colors[0];
    // False only when a surface other than the back buffer has a depth-like format; having no
    // colour target counts as writable.
    return color == nullptr || color->isBackBuffer != 0 || !isDepthLikeFormat(color->format);
}

bool GLES2GraphicsDevice::isCurrentColorTargetMultisampled() {
    const RenderSurface* color = currentSet.colors[0];
    return color != nullptr && color->sampleCount > 1;
}

RenderSurfaceHandle GLES2GraphicsDevice::getActiveRenderColorSurface(int32_t index) {
    // Answers from the requested set, which GL may not have bound yet; an index out of range gives
    // null.
    return index >= 0 && index < kMaxColorSurfaces ? currentSet.colors[index] : nullptr;
}

RenderSurfaceHandle GLES2GraphicsDevice::getActiveRenderDepthSurface() {
    return currentSet.depth;
}

RenderSurfaceHandle GLES2GraphicsDevice::getBackBufferColorSurface() {
    return &backBufferColor;
}

RenderSurfaceHandle GLES2GraphicsDevice::getBackBufferDepthSurface() {
    return &backBufferDepth;
}

bool GLES2GraphicsDevice::isRenderTextureFormatSupported(int32_t format) {
    return format >= 0 && format < 24 && getGlesCaps().renderTextureFormats[format] != 0;
}

int32_t GLES2GraphicsDevice::getDefaultColorFormat() {
    // Follows the current colour target so that a new texture matches it. With a 565 back buffer
    // current, the answer is format 4 if textures of that format can be rendered to, and 0
    // otherwise.
    const RenderSurface* color = currentSet.colors[0] != nullptr ? currentSet.colors[0] : &backBufferColor;
    return isRenderTextureFormatSupported(color->format) ? color->format : 0;
}

int32_t GLES2GraphicsDevice::getDefaultHDRColorFormat() {
    // Format 2 is the one allocateColorStorage gives four half-float channels; a device that
    // cannot render to it gets the ordinary format.
    return isRenderTextureFormatSupported(2) ? 2 : getDefaultColorFormat();
}

} // namespace vireo
