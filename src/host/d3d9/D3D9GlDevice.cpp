/*
 * Backs a Direct3D 9 device with an OpenGL context: it opens the context on a window, makes
 * surfaces, attaches them as render targets, and clears, copies, reads back and presents them.
 * Work that needs OpenGL first goes through makeCurrent, which discards the m_bound record of
 * context state when the context has to be switched in. Two framebuffer objects divide the work:
 * one holds the current targets, the other takes a source surface for the length of a copy or a
 * read-back. Code that rebinds framebuffers behind the record marks it unknown, and
 * m_targetsAttached tells bindTargets whether the attachments must be made again.
 */
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9GlFunctions.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/GlContext.h"
#include "host/Window.h"

#include <cstring>

namespace vireo::host {

namespace {

// The OpenGL names the drawing half uses (the values of the OpenGL headers).
constexpr uint32_t kGlColorBufferBit = 0x4000;
constexpr uint32_t kGlDepthBufferBit = 0x0100;
constexpr uint32_t kGlStencilBufferBit = 0x0400;
constexpr uint32_t kGlScissorTest = 0x0C11;
constexpr uint32_t kGlFramebuffer = 0x8D40;
constexpr uint32_t kGlReadFramebuffer = 0x8CA8;
constexpr uint32_t kGlDrawFramebuffer = 0x8CA9;
constexpr uint32_t kGlRenderbuffer = 0x8D41;
constexpr uint32_t kGlColorAttachment0 = 0x8CE0;
constexpr uint32_t kGlDepthAttachment = 0x8D00;
constexpr uint32_t kGlDepthStencilAttachment = 0x821A;
constexpr uint32_t kGlNone = 0;
constexpr uint32_t kGlNearest = 0x2600;
constexpr uint32_t kGlLinear = 0x2601;
constexpr uint32_t kGlRgba8 = 0x8058;
constexpr uint32_t kGlRgb8 = 0x8051;
constexpr uint32_t kGlRgb565 = 0x8D62;
constexpr uint32_t kGlRgb5A1 = 0x8057;
constexpr uint32_t kGlRgba4 = 0x8056;
constexpr uint32_t kGlRgb10A2 = 0x8059;
constexpr uint32_t kGlRgba16f = 0x881A;
constexpr uint32_t kGlR16f = 0x822D;
constexpr uint32_t kGlR32f = 0x822E;
constexpr uint32_t kGlRg16f = 0x822F;
constexpr uint32_t kGlRgba32f = 0x8814;
constexpr uint32_t kGlDepthComponent16 = 0x81A5;
constexpr uint32_t kGlDepthComponent24 = 0x81A6;
constexpr uint32_t kGlDepthComponent32 = 0x81A7;
constexpr uint32_t kGlDepth24Stencil8 = 0x88F0;
constexpr uint32_t kGlBgra = 0x80E1;
constexpr uint32_t kGlRgb = 0x1907;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr uint32_t kGlUnsignedShort565 = 0x8363;
constexpr uint32_t kGlUnsignedShort1555Rev = 0x8366;
constexpr uint32_t kGlUnsignedInt2101010Rev = 0x8368;
constexpr uint32_t kGlPackAlignment = 0x0D05;
constexpr uint32_t kGlSyncGpuCommandsComplete = 0x9117;
constexpr uint32_t kGlSyncFlushCommandsBit = 0x1;
constexpr uint32_t kGlAlreadySignaled = 0x911A;
constexpr uint32_t kGlConditionSatisfied = 0x911C;

// How a colour format lies in memory when it is read back.
struct GlReadLayout {
    uint32_t format;
    uint32_t type;
    // Must agree with the format and type pair beside it: readPixels sizes its buffer and its row
    // steps from this number, while OpenGL writes by the pair.
    int32_t bytesPerPixel;
};

// Picks the pair that makes glReadPixels write the bytes Direct3D expects in memory. With BGRA and
// unsigned bytes, the A8R8G8B8 pixel 0x80FF4000 arrives as 00 40 FF 80, its little-endian form.
// The reversed packed types put alpha in the top bits and blue in the lowest. Some formats that
// glColorStorageFor accepts, such as A4R4G4B4 and the float formats, have no entry here, so they
// can be drawn into but not read back. On false the layout is left untouched.
bool glReadLayoutFor(D3DFORMAT format, GlReadLayout* layout) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        *layout = GlReadLayout{kGlBgra, kGlUnsignedByte, 4};
        return true;
    case D3DFMT_R5G6B5:
        *layout = GlReadLayout{kGlRgb, kGlUnsignedShort565, 2};
        return true;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        *layout = GlReadLayout{kGlBgra, kGlUnsignedShort1555Rev, 2};
        return true;
    case D3DFMT_A2R10G10B10:
        *layout = GlReadLayout{kGlBgra, kGlUnsignedInt2101010Rev, 4};
        return true;
    default:
        return false;
    }
}

// Returns 0 for a format without colour storage, which callers treat as a refusal;
// createTextureSurface also takes it as the cue to try the depth formats. X8R8G8B8 maps to storage
// without alpha, so its alpha reads as 1 whatever was drawn, whereas X1R5G5B5 shares the storage
// of its alpha twin.
uint32_t glColorStorageFor(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return kGlRgba8;
    case D3DFMT_X8R8G8B8:
        return kGlRgb8;
    case D3DFMT_R5G6B5:
        return kGlRgb565;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        return kGlRgb5A1;
    case D3DFMT_A4R4G4B4:
        return kGlRgba4;
    case D3DFMT_A2R10G10B10:
        return kGlRgb10A2;
    case D3DFMT_A16B16G16R16F:
        return kGlRgba16f;
    case D3DFMT_R16F:
        return kGlR16f;
    case D3DFMT_R32F:
        return kGlR32f;
    case D3DFMT_G16R16F:
        return kGlRg16f;
    case D3DFMT_A32B32G32R32F:
        return kGlRgba32f;
    default:
        return 0;
    }
}

// The storage may be wider than the format asks for: D15S1 and D24X4S4 both become 24 bits of
// depth with 8 of stencil. The stencil flag is written on every path, false unless a stencil
// format matches, and bindTargets later chooses the attachment point by it.
uint32_t glDepthStorageFor(D3DFORMAT format, bool* hasStencil) {
    *hasStencil = false;
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case kD3DFormatDF16:
        return kGlDepthComponent16;
    case D3DFMT_D24X8:
        return kGlDepthComponent24;
    case D3DFMT_D32:
        return kGlDepthComponent32;
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D15S1:
    case kD3DFormatINTZ:
        *hasStencil = true;
        return kGlDepth24Stencil8;
    default:
        return 0;
    }
}

} // namespace

// Construction only sets defaults and open does the work that can fail. A device that opens
// halfway is deleted here, which works because the destructor tests each handle before it releases
// it.
D3D9GlDevice* D3D9GlDevice::create(WindowHandle window) {
    D3D9GlDevice* device = VIREO_NEW(D3D9GlDevice, kMemLabelHostD3D9);
    if (!device->open(window)) {
        VIREO_DELETE(device, kMemLabelHostD3D9);
        return nullptr;
    }
    return device;
}

// Acquires things in the order they depend on each other: drawing surface, pixel format, context,
// function table, framebuffers. Handles go into members as soon as they exist, so that an early
// return leaves them where the destructor finds them.
bool D3D9GlDevice::open(WindowHandle window) {
    m_window = window;
    if (!isGlAvailable()) {
        logPrintf("Direct3D 9 layer: OpenGL is not available\n");
        return false;
    }
    const GlDeviceContext dc = getGlDeviceContext(window);
    if (dc == 0) {
        logPrintf("Direct3D 9 layer: the window %#lx has no drawing surface\n",
                  static_cast<unsigned long>(window));
        return false;
    }
    m_deviceContext = dc;
    // A surface that already has a pixel format keeps it; one is chosen and set only where none is
    // in force.
    if (getPixelFormat(dc) == 0) {
        const GlPixelFormatDescriptor descriptor = {sizeof(GlPixelFormatDescriptor),
                                                    1,
                                                    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL |
                                                        PFD_DOUBLEBUFFER,
                                                    PFD_TYPE_RGBA,
                                                    32,
                                                    8,
                                                    0,
                                                    0,
                                                    PFD_MAIN_PLANE};
        const int format = choosePixelFormat(dc, descriptor);
        if (format == 0 || !setPixelFormat(dc, format, descriptor)) {
            logPrintf("Direct3D 9 layer: no pixel format for the window's surface\n");
            return false;
        }
    }
    m_context = createGlRenderingContext(dc);
    if (m_context == 0 || !makeGlContextCurrent(dc, m_context)) {
        logPrintf("Direct3D 9 layer: the OpenGL context could not be made\n");
        return false;
    }
    m_functions = VIREO_NEW(Functions, kMemLabelHostD3D9);
    // The record starts out zeroed, and a zero there is a value, not a blank: framebuffer 0 would
    // read as bound, since unknown is kBoundUnknownName. Voiding it before any drawing makes the
    // first uses send their state.
    voidBoundState();
    if (!loadFunctions()) {
        return false;
    }
    m_functions->genFramebuffers(1, &m_drawFramebuffer);
    m_functions->genFramebuffers(1, &m_readFramebuffer);
    return true;
}

// The chain stops at the first name that does not resolve and open then fails. Other methods rely
// on this and call through the table without testing a pointer, so a function added to the table
// for use in this way must be resolved here or in the loader at the end of the chain.
bool D3D9GlDevice::loadFunctions() {
    Functions& f = *m_functions;
    return d3d9GlResolve(f.getError, "glGetError") && d3d9GlResolve(f.enable, "glEnable") &&
           d3d9GlResolve(f.disable, "glDisable") && d3d9GlResolve(f.scissor, "glScissor") &&
           d3d9GlResolve(f.viewport, "glViewport") && d3d9GlResolve(f.depthRange, "glDepthRange") &&
           d3d9GlResolve(f.clearColor, "glClearColor") && d3d9GlResolve(f.clearDepth, "glClearDepth") &&
           d3d9GlResolve(f.clearStencil, "glClearStencil") && d3d9GlResolve(f.clear, "glClear") &&
           d3d9GlResolve(f.colorMask, "glColorMask") && d3d9GlResolve(f.depthMask, "glDepthMask") &&
           d3d9GlResolve(f.stencilMask, "glStencilMask") && d3d9GlResolve(f.readPixels, "glReadPixels") &&
           d3d9GlResolve(f.pixelStorei, "glPixelStorei") && d3d9GlResolve(f.flush, "glFlush") &&
           d3d9GlResolve(f.genFramebuffers, "glGenFramebuffers") &&
           d3d9GlResolve(f.deleteFramebuffers, "glDeleteFramebuffers") &&
           d3d9GlResolve(f.bindFramebuffer, "glBindFramebuffer") &&
           d3d9GlResolve(f.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           d3d9GlResolve(f.framebufferTexture2D, "glFramebufferTexture2D") &&
           d3d9GlResolve(f.genRenderbuffers, "glGenRenderbuffers") &&
           d3d9GlResolve(f.deleteRenderbuffers, "glDeleteRenderbuffers") &&
           d3d9GlResolve(f.bindRenderbuffer, "glBindRenderbuffer") &&
           d3d9GlResolve(f.renderbufferStorageMultisample, "glRenderbufferStorageMultisample") &&
           d3d9GlResolve(f.blitFramebuffer, "glBlitFramebuffer") &&
           d3d9GlResolve(f.drawBuffers, "glDrawBuffers") && d3d9GlResolve(f.readBuffer, "glReadBuffer") &&
           d3d9GlResolve(f.fenceSync, "glFenceSync") && d3d9GlResolve(f.clientWaitSync, "glClientWaitSync") &&
           d3d9GlResolve(f.deleteSync, "glDeleteSync") && loadDrawingFunctions();
}

// Releases in reverse order of dependence: OpenGL objects while the context can still be made
// current, then the context, then the window's drawing surface, and the function table last
// because the deletions go through it. Surfaces still set as targets are not deleted; they belong
// to whoever created them.
D3D9GlDevice::~D3D9GlDevice() {
    // The shader and program objects go with the context; their records go here.
    for (LinkedProgram* linked : m_programs) {
        VIREO_DELETE(linked, kMemLabelHostD3D9);
    }
    m_programs.clear();
    if (m_standInVertex != nullptr) {
        VIREO_DELETE(m_standInVertex, kMemLabelHostD3D9);
    }
    if (m_context != 0) {
        // The draw framebuffer's name is non-zero only once open has resolved the functions, so
        // this test also keeps a half-loaded table from being called.
        if (m_functions != nullptr && m_drawFramebuffer != 0 && makeCurrent()) {
            const uint32_t framebuffers[2] = {m_drawFramebuffer, m_readFramebuffer};
            m_functions->deleteFramebuffers(2, framebuffers);
            if (m_whiteTexture != 0) {
                m_functions->deleteTextures(1, &m_whiteTexture);
            }
        }
        // The context is detached from this thread before it is deleted, but only if it is the
        // current one, so that another device's context stays in place.
        if (getCurrentGlRenderingContext() == m_context) {
            makeGlContextCurrent(0, 0);
        }
        deleteGlRenderingContext(m_context);
    }
    if (m_deviceContext != 0) {
        releaseGlDeviceContext(m_window, m_deviceContext);
    }
    if (m_functions != nullptr) {
        VIREO_DELETE(m_functions, kMemLabelHostD3D9);
    }
}

// Returns early when the context is already current, which keeps the m_bound record and lets draws
// go on skipping unchanged state. Otherwise the record is voided before the switch, so it is
// already unknown if the switch fails; the price is only that state is sent again.
bool D3D9GlDevice::makeCurrent() {
    if (isGlContextCurrent(m_deviceContext, m_context)) {
        return true;
    }
    // Another context was current (or the host's record was voided because someone else made one current):
    // whoever held ours in between may have changed anything in it.
    voidBoundState();
    return makeGlContextCurrent(m_deviceContext, m_context);
}

// Leaves the thread alone when some other context is current on it. The record needs no voiding
// here, because the makeCurrent that later brings the context back does that.
void D3D9GlDevice::releaseFromThread() {
    if (m_context != 0 && getCurrentGlRenderingContext() == m_context) {
        makeGlContextCurrent(0, 0);
    }
}

// Shared by the colour and depth creators and by blit's resolve step. A sample count of 0 gives
// ordinary single-sampled storage through the same multisample call. The caller owns the result
// and gives it back through destroySurface.
D3D9GlSurface* D3D9GlDevice::createSurface(uint32_t internalFormat, int32_t width, int32_t height,
                                           int32_t samples, bool isDepth, bool hasStencil) {
    if (!makeCurrent()) {
        return nullptr;
    }
    const Functions& f = *m_functions;
    // OpenGL keeps errors until they are read. Draining the old ones first means the check after
    // the allocation reports this allocation alone, not a failure left by earlier work.
    while (f.getError() != 0) {
    }
    uint32_t name = 0;
    f.genRenderbuffers(1, &name);
    f.bindRenderbuffer(kGlRenderbuffer, name);
    f.renderbufferStorageMultisample(kGlRenderbuffer, samples, internalFormat, width, height);
    // Unbinding is enough here: the bound-state record has no field for the renderbuffer binding,
    // so nothing in it needs to be forgotten.
    f.bindRenderbuffer(kGlRenderbuffer, 0);
    if (f.getError() != 0) {
        f.deleteRenderbuffers(1, &name);
        return nullptr;
    }
    D3D9GlSurface* surface = VIREO_NEW(D3D9GlSurface, kMemLabelHostD3D9);
    surface->renderbuffer = name;
    surface->internalFormat = internalFormat;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->isDepth = isDepth;
    surface->hasStencil = hasStencil;
    return surface;
}

D3D9GlSurface* D3D9GlDevice::createColorSurface(D3DFORMAT format, int32_t width, int32_t height,
                                                int32_t samples) {
    const uint32_t storage = glColorStorageFor(format);
    return storage != 0 ? createSurface(storage, width, height, samples, false, false) : nullptr;
}

D3D9GlSurface* D3D9GlDevice::createDepthSurface(D3DFORMAT format, int32_t width, int32_t height,
                                                int32_t samples) {
    bool hasStencil = false;
    const uint32_t storage = glDepthStorageFor(format, &hasStencil);
    return storage != 0 ? createSurface(storage, width, height, samples, true, hasStencil) : nullptr;
}

// Takes the surface out of the target slots before freeing it, so that bindTargets cannot follow a
// dangling pointer, and marks the attachments stale so that they are made afresh.
void D3D9GlDevice::destroySurface(D3D9GlSurface* surface) {
    if (surface == nullptr) {
        return;
    }
    for (D3D9GlSurface*& color : m_colors) {
        color = color == surface ? nullptr : color;
    }
    if (m_depth == surface) {
        m_depth = nullptr;
    }
    m_targetsAttached = false;
    // A texture's level goes with its texture.
    if (surface->renderbuffer != 0 && makeCurrent()) {
        m_functions->deleteRenderbuffers(1, &surface->renderbuffer);
    }
    VIREO_DELETE(surface, kMemLabelHostD3D9);
}

// Only fills in a record and makes no OpenGL call, so the context need not be current. Samples
// stay 0 and renderbuffer stays 0; the latter is how destroySurface knows to leave the texture
// alive.
D3D9GlSurface* D3D9GlDevice::createTextureSurface(uint32_t texture, uint32_t target, int32_t level,
                                                  D3DFORMAT format, int32_t width, int32_t height) {
    if (texture == 0) {
        return nullptr;
    }
    D3D9GlSurface* surface = VIREO_NEW(D3D9GlSurface, kMemLabelHostD3D9);
    surface->texture = texture;
    surface->textureTarget = target;
    surface->level = level;
    surface->internalFormat = glColorStorageFor(format);
    // Colour is tried first and depth second. A format in neither table still yields a surface,
    // with internal format 0 and isDepth false, so a null result means only that the texture name
    // was 0.
    if (surface->internalFormat == 0) {
        surface->internalFormat = glDepthStorageFor(format, &surface->hasStencil);
        surface->isDepth = surface->internalFormat != 0;
    }
    surface->width = width;
    surface->height = height;
    return surface;
}

// An attachment point holds either a texture level or a renderbuffer. The other kind is detached
// first and the wanted one attached last, because attaching name 0 of either kind empties the
// point: in the opposite order the second call would remove what the first had just attached. A
// null surface ends with both calls passing 0. The framebuffer must already be bound to the given
// target.
void D3D9GlDevice::attachSurface(uint32_t framebuffer, uint32_t attachment, const D3D9GlSurface* surface) {
    const Functions& f = *m_functions;
    constexpr uint32_t kTexture2D = 0x0DE1;
    if (surface != nullptr && surface->texture != 0) {
        f.framebufferRenderbuffer(framebuffer, attachment, kGlRenderbuffer, 0);
        f.framebufferTexture2D(framebuffer, attachment, surface->textureTarget, surface->texture,
                               surface->level);
        return;
    }
    f.framebufferTexture2D(framebuffer, attachment, kTexture2D, 0, 0);
    f.framebufferRenderbuffer(framebuffer, attachment, kGlRenderbuffer,
                              surface != nullptr ? surface->renderbuffer : 0);
}

// Keeps the pointers without taking ownership, so a surface must be let go through destroySurface,
// which clears its slot. If the context cannot be made current now, the attachments stay marked
// stale and a later bindTargets makes them.
void D3D9GlDevice::setTargets(D3D9GlSurface* const colors[4], D3D9GlSurface* depth) {
    for (int i = 0; i < 4; ++i) {
        m_colors[i] = colors[i];
    }
    m_depth = depth;
    m_targetsAttached = false;
    restoreTargets();
}

void D3D9GlDevice::restoreTargets() {
    if (makeCurrent()) {
        bindTargets();
    }
}

void D3D9GlDevice::bindTargets() {
    const Functions& f = *m_functions;
    bindDrawFramebuffer();
    // Only this function changes the draw framebuffer's attachments: once made they stay until the targets
    // change or a surface goes, so a draw pays for one bind.
    if (m_targetsAttached) {
        return;
    }
    m_targetsAttached = true;
    // Empty slots get GL_NONE rather than being closed up, so that output i still goes to target
    // i. With targets in slots 0 and 2 only, the list is 0x8CE0, 0, 0x8CE2, 0.
    uint32_t drawBuffers[4] = {};
    for (uint32_t i = 0; i < 4; ++i) {
        attachSurface(kGlFramebuffer, kGlColorAttachment0 + i, m_colors[i]);
        drawBuffers[i] = m_colors[i] != nullptr ? kGlColorAttachment0 + i : kGlNone;
    }
    f.drawBuffers(4, drawBuffers);
    // OpenGL draws into no framebuffer whose attachments differ in samples, where Direct3D still clears and
    // draws the colour: a depth surface of other samples stays off until the targets match again.
    D3D9GlSurface* depth = m_depth;
    if (depth != nullptr && m_colors[0] != nullptr && depth->samples != m_colors[0]->samples) {
        depth = nullptr;
    }
    const bool stencil = depth != nullptr && depth->hasStencil;
    // The combined point is emptied first because it covers both depth and stencil. Without this,
    // going from a depth-stencil surface to a depth-only one would replace the depth and leave the
    // old surface attached as stencil.
    attachSurface(kGlFramebuffer, kGlDepthStencilAttachment, nullptr);
    attachSurface(kGlFramebuffer, stencil ? kGlDepthStencilAttachment : kGlDepthAttachment, depth);
}

void D3D9GlDevice::clear(const D3D9GlRect& rect, uint32_t flags, D3DCOLOR color, float z, uint32_t stencil) {
    if (!makeCurrent()) {
        return;
    }
    const Functions& f = *m_functions;
    bindDrawFramebuffer();
    // The masks and the scissor below are the draws' too: the next draw sets its own again.
    voidBoundClearState();
    uint32_t mask = 0;
    if ((flags & D3DCLEAR_TARGET) != 0) {
        constexpr float kByteScale = 1.0f / 255.0f;
        // A D3DCOLOR packs alpha, red, green and blue from the top byte down, while OpenGL takes
        // red first. For 0x80FF4000 the call receives red 255/255 = 1.0, green 64/255 = 0.251,
        // blue 0 and alpha 128/255 = 0.502.
        f.clearColor(static_cast<float>((color >> 16) & 0xFF) * kByteScale,
                     static_cast<float>((color >> 8) & 0xFF) * kByteScale,
                     static_cast<float>(color & 0xFF) * kByteScale,
                     static_cast<float>((color >> 24) & 0xFF) * kByteScale);
        f.colorMask(1, 1, 1, 1);
        mask |= kGlColorBufferBit;
    }
    if ((flags & D3DCLEAR_ZBUFFER) != 0) {
        f.clearDepth(z);
        f.depthMask(1);
        mask |= kGlDepthBufferBit;
    }
    if ((flags & D3DCLEAR_STENCIL) != 0) {
        f.clearStencil(static_cast<int32_t>(stencil));
        f.stencilMask(0xFFFFFFFFu);
        mask |= kGlStencilBufferBit;
    }
    // glClear ignores the viewport but obeys the scissor and the write masks. That is why the
    // rectangle is applied as a scissor, and why the mask of each buffer being cleared is opened
    // above: a mask left closed by a draw would block its clear.
    f.enable(kGlScissorTest);
    f.scissor(rect.x, rect.y, rect.width, rect.height);
    f.clear(mask);
    f.disable(kGlScissorTest);
}

void D3D9GlDevice::setViewport(const D3D9GlRect& rect, float minZ, float maxZ) {
    if (!makeCurrent()) {
        return;
    }
    m_functions->viewport(rect.x, rect.y, rect.width, rect.height);
    // The remembered size is held at 1 or more even for an empty rectangle, so code that derives
    // the half-pixel shift from it does not meet a zero. OpenGL itself still gets the rectangle as
    // given.
    m_viewportWidth = rect.width > 0 ? rect.width : 1;
    m_viewportHeight = rect.height > 0 ? rect.height : 1;
    m_functions->depthRange(minZ, maxZ);
}

// Reads the whole surface into a tightly packed buffer, then copies row by row to the caller's
// pitch; bytes between the end of a row and the next pitch step are not written. Unsupported
// requests are turned down before makeCurrent, so they cause no context switch.
bool D3D9GlDevice::readPixels(D3D9GlSurface* surface, D3DFORMAT format, uint8_t* destination, int32_t pitch) {
    GlReadLayout layout{};
    if (surface == nullptr || surface->isDepth || !glReadLayoutFor(format, &layout) || !makeCurrent()) {
        return false;
    }
    const Functions& f = *m_functions;
    const size_t rowBytes = static_cast<size_t>(surface->width) * static_cast<size_t>(layout.bytesPerPixel);
    DynamicArray<uint8_t> rows(kMemLabelHostD3D9);
    rows.resizeUninitialized(rowBytes * static_cast<size_t>(surface->height));
    // The read framebuffer's binding is the draw framebuffer's too (both are bound to one target below).
    m_bound.framebuffer = kBoundUnknownName;
    f.bindFramebuffer(kGlReadFramebuffer, m_readFramebuffer);
    attachSurface(kGlReadFramebuffer, kGlColorAttachment0, surface);
    f.readBuffer(kGlColorAttachment0);
    // OpenGL pads rows to 4 bytes by default. Three 16-bit pixels take 6 bytes, which would be
    // padded to 8, while the buffer and the copy below count 6.
    f.pixelStorei(kGlPackAlignment, 1);
    f.readPixels(0, 0, surface->width, surface->height, layout.format, layout.type, rows.data());
    // The source is detached once read, so the read framebuffer does not hold on to a surface that
    // may be destroyed later. The draw framebuffer's own attachments were not touched, so binding
    // it again is enough.
    attachSurface(kGlReadFramebuffer, kGlColorAttachment0, nullptr);
    f.bindFramebuffer(kGlFramebuffer, m_drawFramebuffer);
    // OpenGL's bottom row is the locked surface's last (a texture's level holds its rows in order).
    for (int32_t row = 0; row < surface->height; ++row) {
        // For a renderbuffer 4 rows high, destination row 0 comes from row 3 and row 3 from row 0;
        // for a texture level the row numbers stay the same.
        const int32_t from = surface->texture != 0 ? row : surface->height - 1 - row;
        std::memcpy(destination + static_cast<size_t>(row) * static_cast<size_t>(pitch),
                    rows.data() + static_cast<size_t>(from) * rowBytes, rowBytes);
    }
    return true;
}

void D3D9GlDevice::blit(D3D9GlSurface* source, const D3D9GlRect& from, D3D9GlSurface* destination,
                        const D3D9GlRect& to, bool linear) {
    if (source == nullptr || destination == nullptr || !makeCurrent()) {
        return;
    }
    // A multisampled source resolves only at its own size: it is resolved into a single-sampled copy first,
    // which is then stretched.
    if (source->samples > 0 && (from.width != to.width || from.height != to.height)) {
        D3D9GlSurface* resolved =
            createSurface(source->internalFormat, source->width, source->height, 0, false, false);
        if (resolved == nullptr) {
            return;
        }
        blit(source, D3D9GlRect{0, 0, source->width, source->height}, resolved,
             D3D9GlRect{0, 0, source->width, source->height}, false);
        blit(resolved, from, destination, to, linear);
        destroySurface(resolved);
        return;
    }
    const Functions& f = *m_functions;
    // The destination goes on a temporary framebuffer instead of the draw framebuffer, so the
    // targets' attachments stay as m_targetsAttached says and need not be rebuilt after the copy.
    uint32_t scratch = 0;
    m_bound.framebuffer = kBoundUnknownName;
    f.genFramebuffers(1, &scratch);
    f.bindFramebuffer(kGlReadFramebuffer, m_readFramebuffer);
    attachSurface(kGlReadFramebuffer, kGlColorAttachment0, source);
    f.readBuffer(kGlColorAttachment0);
    f.bindFramebuffer(kGlDrawFramebuffer, scratch);
    attachSurface(kGlDrawFramebuffer, kGlColorAttachment0, destination);
    const uint32_t drawBuffer = kGlColorAttachment0;
    f.drawBuffers(1, &drawBuffer);
    // A multisampled source resolves only at its own size, without filtering.
    const bool filtered = linear && source->samples == 0;
    // Between a texture's level (rows in order) and a renderbuffer (rows bottom up) the copy turns over.
    const bool turn = (source->texture != 0) != (destination->texture != 0);
    // The scissor test clips framebuffer blits too; a copy is never clipped by the draws' rectangle.
    setScissor(false, D3D9GlRect{});
    // Swapping the two destination y edges makes the blit mirror vertically. For a destination at
    // y 10 with height 20, a plain copy runs from 10 to 30 and a turned one from 30 to 10.
    f.blitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x,
                      turn ? to.y + to.height : to.y, to.x + to.width, turn ? to.y : to.y + to.height,
                      kGlColorBufferBit, filtered ? kGlLinear : kGlNearest);
    attachSurface(kGlReadFramebuffer, kGlColorAttachment0, nullptr);
    f.bindFramebuffer(kGlFramebuffer, 0);
    f.deleteFramebuffers(1, &scratch);
    restoreTargets();
}

// The result is that of the swap alone. The targets are bound again afterwards, because the copy
// leaves the window's own framebuffer 0 as the one being drawn into.
bool D3D9GlDevice::present(D3D9GlSurface* backBuffer, const D3D9GlRect& from) {
    if (backBuffer == nullptr || !makeCurrent()) {
        return false;
    }
    const Functions& f = *m_functions;
    WindowRect client{};
    int32_t width = backBuffer->width;
    int32_t height = backBuffer->height;
    // The client area sets the size of the copy; if it cannot be read or is empty, as it can be
    // for a minimised window, the back buffer's own size stands in.
    if (getClientRect(m_window, &client) && client.right > client.left && client.bottom > client.top) {
        width = client.right - client.left;
        height = client.bottom - client.top;
    }
    m_bound.framebuffer = kBoundUnknownName;
    f.bindFramebuffer(kGlReadFramebuffer, m_readFramebuffer);
    attachSurface(kGlReadFramebuffer, kGlColorAttachment0, backBuffer);
    f.readBuffer(kGlColorAttachment0);
    f.bindFramebuffer(kGlDrawFramebuffer, 0);
    const bool sameSize = from.width == width && from.height == height;
    setScissor(false, D3D9GlRect{});
    // Equal sizes need no filtering, so pixels are copied exactly. A single-sampled 800 x 600
    // rectangle shown in a 1600 x 1200 client area is stretched with linear filtering.
    f.blitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, 0, 0, width, height,
                      kGlColorBufferBit, sameSize || backBuffer->samples > 0 ? kGlNearest : kGlLinear);
    attachSurface(kGlReadFramebuffer, kGlColorAttachment0, nullptr);
    const bool swapped = swapGlBuffers(m_deviceContext);
    restoreTargets();
    return swapped;
}

// Hands out the sync object's pointer as an integer, with 0 for none. The caller ends it with
// deleteFence.
uintptr_t D3D9GlDevice::insertFence() {
    if (!makeCurrent()) {
        return 0;
    }
    return reinterpret_cast<uintptr_t>(m_functions->fenceSync(kGlSyncGpuCommandsComplete, 0));
}

// Polls rather than waits, since the timeout is 0. A zero fence counts as passed, so a caller
// looping until the work is done does not hang where no fence could be made. Pass flush when
// looping: a fence still sitting in the unsent command queue may otherwise never signal. A timeout
// or a failed wait both read as not yet passed.
bool D3D9GlDevice::hasFencePassed(uintptr_t fence, bool flush) {
    if (fence == 0 || !makeCurrent()) {
        return true;
    }
    const uint32_t state =
        m_functions->clientWaitSync(reinterpret_cast<void*>(fence), flush ? kGlSyncFlushCommandsBit : 0, 0);
    return state == kGlAlreadySignaled || state == kGlConditionSatisfied;
}

void D3D9GlDevice::deleteFence(uintptr_t fence) {
    if (fence != 0 && makeCurrent()) {
        m_functions->deleteSync(reinterpret_cast<void*>(fence));
    }
}

} // namespace vireo::host
