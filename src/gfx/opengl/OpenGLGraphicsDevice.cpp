/*
 * Runs desktop OpenGL for the engine: it creates, switches and destroys contexts and turns device
 * calls into GL calls. createOpenGLGraphicsDevice makes the main context current, then loads entry
 * points and capabilities, and only then builds the device, whose constructor already calls GL.
 * State descriptors are stored once each, and setters compare them with cached GL values to skip
 * needless calls. Those caches hold only while nothing else changes the context, so a context
 * switch resets them unless its flags say otherwise. A context is current on one thread at a time,
 * which the ownership functions arrange.
 */
#include "gfx/opengl/OpenGLGraphicsDevice.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlDynamicVertexBuffer.h"
#include "gfx/opengl/GlEnums.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "gfx/opengl/GlRenderSurface.h"
#include "host/GlContext.h"
#include "host/HostErrors.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

using namespace glenum;

// Engine blend factors: zero, one, destination colour, source colour, one minus destination colour, source
// alpha, one minus source colour, destination alpha, one minus destination alpha, saturated source alpha,
// one minus source alpha.
constexpr uint32_t kGlBlendFactors[11] = {GL_ZERO, GL_ONE, 0x0306, 0x0300, 0x0307, 0x0302,
                                          0x0301,  0x0304, 0x0305, 0x0308, 0x0303};
// Indexed by the descriptor's operation numbers, so the order is fixed by them: add, subtract,
// reverse subtract, minimum, maximum.
constexpr uint32_t kGlBlendOperations[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
                                            GL_MAX};
// Engine comparisons: 0 disabled, never, less, equal, less or equal, greater, not equal, greater or equal,
// always.
constexpr uint32_t kGlComparisons[9] = {0x0207, 0x0200, 0x0201, 0x0202, 0x0203,
                                        0x0204, 0x0205, 0x0206, 0x0207};
// Engine stencil operations: keep, zero, replace, increment and clamp, decrement and clamp, invert,
// increment and wrap, decrement and wrap.
constexpr uint32_t kGlStencilOperations[8] = {0x1E00, GL_ZERO, 0x1E01, 0x1E02,
                                              0x1E03, 0x150A,  0x8507, 0x8508};

// An index outside the table gives the first entry, so a bad descriptor value still yields a valid
// GL constant: blend factor 11 becomes GL_ZERO.
template <size_t Size> uint32_t lookUp(const uint32_t (&table)[Size], int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < Size ? table[index] : table[0];
}

// The device events the render plug-ins hear: the device exists, the device goes.
constexpr int32_t kDeviceEventCreated = 0;
constexpr int32_t kDeviceEventDestroyed = 1;

// Makes the main context when none exists yet. createOpenGLGraphicsDevice calls it and afterwards
// expects getMainGlContext to return a record.
GlProbeContextCreator g_probeContextCreator = nullptr;
GlProbeContextDestroyer g_probeContextDestroyer = nullptr;

// The back-end registry's signature passes a flag that this back end does not use.
GraphicsDevice* createOpenGLBackEnd(bool) {
    return createOpenGLGraphicsDevice();
}

// The back end when it is this device: another device may report renderer type 0 too (a stand-in, or a
// device before it sets its type), so the type alone does not tell.
OpenGLGraphicsDevice* realOpenGLDevice() {
    // The cast gives null for another device type and for no device, so callers test a single
    // pointer.
    return dynamic_cast<OpenGLGraphicsDevice*>(getRealGraphicsDevice());
}

// The descriptor's bytes with its padding cleared, so equal descriptors give equal keys.
template <typename Desc> std::array<uint8_t, sizeof(Desc)> descriptorKey(const Desc& desc) {
    std::array<uint8_t, sizeof(Desc)> key{};
    std::memcpy(key.data(), &desc, sizeof(Desc));
    return key;
}

// Copying the descriptor also copies its padding. The bytes from 1 up to depthFunction are
// cleared, or equal descriptors could get different keys and so different handles. If
// depthFunction sits at offset 4, bytes 1 to 3 become zero.
std::array<uint8_t, sizeof(DepthStateDesc)> depthKey(const DepthStateDesc& desc) {
    auto key = descriptorKey(desc);
    std::memset(key.data() + 1, 0, offsetof(DepthStateDesc, depthFunction) - 1);
    return key;
}

// As in depthKey, but here the first three bytes are data and the gap starts at byte 3.
std::array<uint8_t, sizeof(StencilStateDesc)> stencilKey(const StencilStateDesc& desc) {
    auto key = descriptorKey(desc);
    std::memset(key.data() + 3, 0, offsetof(StencilStateDesc, frontFunction) - 3);
    return key;
}

// Takes engine operation numbers but compares GL constants, so a and b must be GL values. True
// when either the colour or the alpha operation matches.
bool usesOperation(const int32_t (&operations)[2], uint32_t a, uint32_t b) {
    for (int32_t operation : operations) {
        uint32_t glOperation = lookUp(kGlBlendOperations, operation);
        if (glOperation == a || glOperation == b) {
            return true;
        }
    }
    return false;
}

// Holds the graphics API for the scope when the caller is not the graphics thread (a context switch of
// the main thread while a render thread owns the device).
class GlOwnershipScope {
public:
    // On the graphics thread, or before a device exists, the pointer stays null and the scope does
    // nothing.
    GlOwnershipScope()
        : device(!isGraphicsDeviceThread() && hasGraphicsDevice() ? getGraphicsDevice() : nullptr) {
        if (device != nullptr) {
            device->acquireThreadOwnership();
        }
    }
    ~GlOwnershipScope() {
        // Releases the very device that was acquired, even if the global device has changed within
        // the scope.
        if (device != nullptr) {
            device->releaseThreadOwnership();
        }
    }
    // A copy would release the ownership twice.
    GlOwnershipScope(const GlOwnershipScope&) = delete;
    GlOwnershipScope& operator=(const GlOwnershipScope&) = delete;

private:
    GraphicsDevice* device;
};

// Frees the host objects but not the record. The rendering context goes before the device context
// it draws to, and callers first make sure it is no longer current. A zero handle is skipped.
void deleteGlContextObjects(GlContextRecord* record) {
    if (record->renderingContext != 0) {
        host::deleteGlRenderingContext(record->renderingContext);
    }
    if (record->window != 0) {
        host::releaseGlDeviceContext(record->window, record->deviceContext);
        host::forgetGlDeviceContext(record->window);
    }
}

} // namespace

void setGlProbeContextCreator(GlProbeContextCreator creator) {
    g_probeContextCreator = creator;
}

void setGlProbeContextDestroyer(GlProbeContextDestroyer destroyer) {
    g_probeContextDestroyer = destroyer;
}

// Both hooks are set before the back end is registered, so they are ready whenever a device is
// created through the registry.
void registerOpenGLBackEnd(GlProbeContextCreator creator, GlProbeContextDestroyer destroyer) {
    setGlProbeContextCreator(creator);
    setGlProbeContextDestroyer(destroyer);
    registerGraphicsBackEnd(kRendererOpenGL, &createOpenGLBackEnd);
}

// Does nothing when the real back end is not this device.
void forgetBoundProgram(int32_t stage) {
    if (OpenGLGraphicsDevice* device = realOpenGLDevice()) {
        device->forgetStageObject(stage);
    }
}

// The one place where a recorded context becomes current. Bindings belong to a context, so the
// device's resources are unbound in the old one before the switch and in the new one after it. The
// flags let a caller who returns to an unchanged context keep bindings and caches. A null context
// leaves none current.
bool makeGlContextCurrent(GlContextRecord* context, uint32_t flags) {
    OpenGLGraphicsDevice* device = realOpenGLDevice();
    if ((flags & kGlContextKeepBindings) == 0 && device != nullptr) {
        device->unbindResources();
    }
    // Either half differing means another context or another surface.
    host::GlDeviceContext dc = context != nullptr ? context->deviceContext : 0;
    host::GlRenderingContext rc = context != nullptr ? context->renderingContext : 0;
    // The host switch is skipped when both handles already match, yet the unbinding and cache
    // reset below still take place.
    if (host::getCurrentGlDeviceContext() != dc || host::getCurrentGlRenderingContext() != rc) {
        if (!host::makeGlContextCurrent(dc, rc)) {
            logErrorPrintf("OpenGL: cannot make the context %#lx current (error %u)\n",
                           static_cast<unsigned long>(rc), static_cast<unsigned>(host::getLastError()));
            return false;
        }
    }
    // Recorded only after success, so after a failed switch the active context still names the
    // earlier one.
    setActiveGlContext(context);
    if ((flags & kGlContextKeepBindings) == 0 && device != nullptr) {
        device->unbindResources();
    }
    // Comes after the switch because invalidateState sends GL calls that must reach the new
    // context.
    if ((flags & kGlContextKeepCaches) == 0 && device != nullptr) {
        device->invalidateState();
    }
    return true;
}

// Switches contexts under the device's thread ownership, so it may be called off the graphics
// thread. With skipNotify the switch is not passed on to the device, as at creation, when there is
// none. Returns whether the host made the switch.
bool activateGlContext(GlContextRecord* context, bool skipNotify, uint32_t flags) {
    GraphicsDevice* device = hasGraphicsDevice() ? getGraphicsDevice() : nullptr;
    if (device != nullptr) {
        device->acquireThreadOwnership();
    }
    bool made = makeGlContextCurrent(context, flags);
    if (device != nullptr) {
        device->releaseThreadOwnership();
    }
    // The ownership scope above hands a threaded front end's device back to its render thread; the switch
    // itself is also recorded, so the render thread replays it in stream order.
    if (made && !skipNotify && device != nullptr && isMainThread()) {
        device->makeContextCurrent(context);
    }
    return made;
}

// Unlike a direct activateGlContext with null, a missing main context is an error here and does
// not leave the thread without a context.
bool makeMainGlContextCurrent() {
    GlContextRecord* master = getMainGlContext();
    if (master == nullptr) {
        VIREO_REPORT_ERROR("OpenGL: there is no main context to make current");
        return false;
    }
    return activateGlContext(master, false, 0);
}

// Destroys a secondary context and sets the caller's pointer to null; a null pointer is accepted.
// Naming the main context is reported, but the destruction still goes ahead.
void destroyGlContext(GlContextRecord*& context) {
    GlOwnershipScope ownership;
    if (context == nullptr) {
        return;
    }
    GlContextRecord* record = context;
    if (record == getMainGlContext()) {
        VIREO_REPORT_ERROR("OpenGL: the main context is destroyed through destroyGlContext");
    }
    // Read before the record is forgotten, since the answer decides the fallback further down.
    const bool wasActive = record == getActiveGlContext();
    forgetGlContext(record);
    if (OpenGLGraphicsDevice* device = realOpenGLDevice()) {
        // The dying context must keep none of the device's objects bound.
        const host::GlDeviceContext previousDc = host::getCurrentGlDeviceContext();
        const host::GlRenderingContext previousRc = host::getCurrentGlRenderingContext();
        // Unbinding works only on the current context, so the dying one is made current for a
        // moment.
        if (host::makeGlContextCurrent(record->deviceContext, record->renderingContext)) {
            device->unbindResources();
        }
        // The caller's former context comes back. If that was the dying one, none stays current,
        // because its handles are about to be deleted.
        if (previousRc != record->renderingContext) {
            host::makeGlContextCurrent(previousDc, previousRc);
        } else {
            host::makeGlContextCurrent(0, 0);
        }
    }
    if (wasActive) {
        // This only records the main context as active; it does not make it current on this
        // thread.
        setActiveGlContext(getMainGlContext());
    }
    deleteGlContextObjects(record);
    VIREO_DELETE(record, kMemLabelDefault);
    context = nullptr;
}

// Drops the window's context and falls back to the main one. Nothing happens when the main context
// is already active; when none is active, the main one is merely recorded.
void releaseWindowGlContext() {
    GlOwnershipScope ownership;
    GlContextRecord* master = getMainGlContext();
    GlContextRecord* active = getActiveGlContext();
    if (active == master) {
        return;
    }
    if (active != nullptr) {
        // Before a device exists the entry points are not loaded and nothing was drawn.
        if (gl().finish != nullptr) {
            // Waits until the window's drawing is complete before its context goes.
            gl().finish();
        }
        // Switching first means destroyGlContext finds the main context current and restores it
        // after the unbinding.
        activateGlContext(master, false, 0);
        destroyGlContext(active);
    }
    setActiveGlContext(master);
}

// Ends the main context; a second call finds none and returns. Its GL objects must be released
// beforehand, as no context is current afterwards.
void destroyMainGlContext() {
    GlOwnershipScope ownership;
    GlContextRecord* master = getMainGlContext();
    if (master == nullptr) {
        return;
    }
    forgetGlContext(master);
    // The context is let go before its handles are deleted.
    host::makeGlContextCurrent(0, 0);
    deleteGlContextObjects(master);
    VIREO_DELETE(master, kMemLabelDefault);
    setMainGlContext(nullptr);
    if (getActiveGlContext() == master) {
        setActiveGlContext(nullptr);
    }
}

// Shows the finished frame. Returns 0 on success or when there is no context, otherwise the host's
// error code.
int32_t swapGlContextBuffers(GlContextRecord* context) {
    GlOwnershipScope ownership;
    if (context == nullptr) {
        return 0;
    }
    // A size or full-screen change asked for since the last frame reaches the window before the frame
    // shows; the change may have made another context current, and the swap goes to that one.
    if (applyPendingDeviceWindowChange()) {
        context = getActiveGlContext();
        if (context == nullptr) {
            return 0;
        }
    }
    if (!host::swapGlBuffers(context->deviceContext)) {
        return host::getLastError();
    }
    return 0;
}

// Returns null when no context can be made or activated, or when needed entry points are missing.
// A main context made on the way stays in place in those cases.
GraphicsDevice* createOpenGLGraphicsDevice() {
    // An existing main context is used as it is; only without one is the probe hook asked.
    if (getMainGlContext() == nullptr && (g_probeContextCreator == nullptr || !g_probeContextCreator())) {
        return nullptr;
    }
    GlContextRecord* master = getMainGlContext();
    if (master == nullptr) {
        return nullptr;
    }
    setActiveGlContext(master);
    if (!activateGlContext(master, true, 0)) {
        return nullptr;
    }
    // Entry points are looked up with the context current, and reading the capabilities in turn
    // needs them, so these steps keep their order.
    if (!loadGlDeviceEntryPoints()) {
        logErrorPrintf("OpenGL: the driver lacks entry points the device needs\n");
        return nullptr;
    }
    loadGlFunctionTable();
    initializeGlCapabilities(getGlCapabilities(), getGraphicsCaps());
    return VIREO_NEW(OpenGLGraphicsDevice, kMemLabelGfxDevice);
}

// Expects a current context, loaded entry points and filled capabilities.
OpenGLGraphicsDevice::OpenGLGraphicsDevice() {
    const GlCapabilities& caps = getGlCapabilities();
    glFeatures.hasBlendFuncSeparate = caps.hasBlendFuncSeparate;
    glFeatures.hasBlendSubtract = caps.hasBlendSubtract;
    glFeatures.hasBlendMinMax = caps.hasBlendMinMax;
    // The capability alone is not enough: setStencilState calls both functions without testing
    // them.
    glFeatures.hasSeparateStencil =
        caps.hasSeparateStencil && gl().stencilFuncSeparate != nullptr && gl().stencilOpSeparate != nullptr;
    glFeatures.hasSRGBWrite = caps.hasSRGBWrite;
    glFeatures.hasGlsl = caps.hasGlsl;
    rendererType = kRendererOpenGL;
    isOpenGLStyle = 1;
    hasHalfTexelOffset = 0;
    bindsProgramsPerRenderer = 1;
    backBufferAntiAliasing = 2;
    maxBufferedFrames = -1;
    // The creating thread has the context current: it holds the graphics API until it hands it over.
    threadOwnershipDepth = 1;
    glWorldMatrix.setIdentity();
    // Needs glFeatures filled in, since resetStateCache tests hasGlsl before it calls useProgram.
    invalidateState();
    backBufferColor = newBackBufferColorSurface();
    backBufferDepth = newBackBufferDepthSurface();
    activeColorSurface = backBufferColor;
    activeDepthSurface = backBufferDepth;
    bindBackBufferSurfaces();
    // Rendering starts on the back buffer: one colour target and its depth surface.
    targetColors[0] = backBufferColor;
    targetColorCount = 1;
    targetDepth = backBufferDepth;
    // Sent last, when the device's state and surfaces are in place for a plug-in to use.
    sendRenderPluginDeviceEvent(nullptr, kRendererOpenGL, kDeviceEventCreated);
}

OpenGLGraphicsDevice::~OpenGLGraphicsDevice() {
    // Sent first, while the context and the device's objects still exist, so plug-ins can release
    // their own.
    sendRenderPluginDeviceEvent(nullptr, kRendererOpenGL, kDeviceEventDestroyed);
    releaseComputeObjects();
    const GlDeviceEntryPoints& entries = gl();
    // GL objects go while the context lives. A zero name was never created and is skipped.
    for (uint32_t* framebuffer : {&renderFramebuffer, &scratchFramebuffer}) {
        if (*framebuffer != 0 && entries.deleteFramebuffers != nullptr) {
            entries.deleteFramebuffers(1, framebuffer);
        }
        *framebuffer = 0;
    }
    // Null if getDynamicVertexBuffer was never called.
    if (dynamicVertexBuffer != nullptr) {
        GlDynamicVertexBuffer* buffer = static_cast<GlDynamicVertexBuffer*>(dynamicVertexBuffer);
        VIREO_DELETE(buffer, kMemLabelGfxDevice);
        dynamicVertexBuffer = nullptr;
    }
    for (RenderSurface* surface : {backBufferColor, backBufferDepth}) {
        GlRenderSurface* record = static_cast<GlRenderSurface*>(surface);
        VIREO_DELETE(record, kMemLabelGfxDevice);
    }
    activeColorSurface = nullptr;
    activeDepthSurface = nullptr;
    // The master context goes last, then the probe window that holds its surface.
    destroyMainGlContext();
    // Without a hook the device clears up the remaining contexts itself.
    if (g_probeContextDestroyer != nullptr) {
        g_probeContextDestroyer();
    } else {
        destroyAllGlContexts();
    }
}

void OpenGLGraphicsDevice::resetBindings() {
    // Programs first: while a fragment program is bound, turning a unit off only marks it unknown.
    setGpuPrograms(nullptr, nullptr);
    // The driver may offer more units than the device keeps records for, so the smaller number
    // bounds the loop.
    const int32_t units = std::min(getGlCapabilities().maxTextureImageUnits, kMaxTextureUnitRecords);
    for (int32_t unit = 0; unit < units; ++unit) {
        disableTextureUnit(unit);
    }
    unbindGlBuffers();
}

// Makes all cached state unknown and puts fog into a known state, off with density 0. Fog colour,
// start and end stay at -1, values no real fog setting has, so they do not pass for current.
void OpenGLGraphicsDevice::invalidateState() {
    fog.mode = -1;
    fog.color = {-1.0f, -1.0f, -1.0f, -1.0f};
    fog.start = -1.0f;
    fog.end = -1.0f;
    fog.density = -1.0f;
    resetStateCache();
    gl().fogf(GL_FOG_DENSITY, 0.0f);
    gl().disable(GL_FOG);
    // The cache now states what the two calls above have just sent.
    fog.mode = 0;
    fog.density = 0.0f;
}

// Forgets what GL holds and sends a few fixed defaults. Most caches get -1, which matches no valid
// setting: a depthWrite of -1 differs from both 0 and 1, so the next depth state sends its mask
// either way. Needs a current context.
void OpenGLGraphicsDevice::resetStateCache() {
    currentBlend = nullptr;
    currentDepth = nullptr;
    currentStencil = nullptr;
    currentRaster = nullptr;
    stencilReference = -1;
    depthFunctionIndex = -1;
    depthWrite = -1;
    blendingEnabled = -1;
    for (int32_t& factor : blendFactors) {
        factor = -1;
    }
    blendOperations[0] = blendOperations[1] = -1;
    alphaFunctionIndex = -1;
    alphaReference = -1.0f;
    colorWriteMask = -1;
    cullMode = -1;
    // Depth biases may well be negative, so -1 could be a real value here and a marker of its own
    // stands for unknown.
    polygonOffsetFactor = kPolygonOffsetUnknown;
    polygonOffsetUnits = kPolygonOffsetUnknown;
    normalizationMode = -1;
    scissorState = -1;
    resetFixedFunctionCaches();
    for (ProgramStage& stage : programStages) {
        stage = ProgramStage();
    }
    // Also forgets the buffer bindings, so the unbindGlBuffers call near the end really sends its
    // binds.
    clearEnvironmentParameterCache();
    resetClientArrayCache();
    const GlDeviceEntryPoints& entries = gl();
    if (glFeatures.hasGlsl) {
        entries.useProgram(0);
    }
    entries.disable(GL_VERTEX_PROGRAM_ARB);
    entries.disable(GL_FRAGMENT_PROGRAM_ARB);
    entries.hint(GL_FOG_HINT, GL_NICEST);
    entries.lightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    entries.shadeModel(GL_SMOOTH);
    glWorldMatrix.setIdentity();
    stateBlock.viewMatrix.setIdentity();
    projectionMatrix.setIdentity();
    stateBlock.deviceProjectionMatrix.setIdentity();
    stateBlock.viewProjectionMatrix.setIdentity();
    const int32_t units = std::min(getGlCapabilities().maxTextureUnits, kMaxTextureUnitRecords);
    static const float kEyePlaneR[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    // Texture generation state is kept per unit, so each one is selected before its R eye plane is
    // set to (0, 0, 1, 0).
    for (int32_t unit = 0; unit < units; ++unit) {
        selectTextureUnit(unit);
        entries.texGenfv(GL_R, GL_EYE_PLANE, kEyePlaneR);
    }
    // With currentRaster null and cullMode unknown, this sends only the winding and re-applies no
    // raster state.
    applyFrontFace();
    unbindGlBuffers();
    // Vertices recorded but not yet drawn are dropped.
    immediateMode = 0;
    immediateCommands.clear();
}

// Makes the recorded context current again with all bindings and caches reset, for use after other
// code may have changed the GL state. The switch is not recorded for a render thread.
bool OpenGLGraphicsDevice::restoreActiveContext() {
    return activateGlContext(getActiveGlContext(), true, 0);
}

// Switches without unbinding or resetting anything, so the caller answers for caches that do not
// fit the new context.
bool OpenGLGraphicsDevice::setActiveContext(GlContextRecord* context) {
    return makeGlContextCurrent(context,
                                kGlContextKeepCaches | kGlContextKeepBindings | kGlContextFromDevice);
}

// Clears the chosen buffers to the given values. GL applies the colour and depth write masks to
// clears, so both are opened first and the caches told of it.
void OpenGLGraphicsDevice::clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    const GlDeviceEntryPoints& entries = gl();
    uint32_t bits = 0;
    // Without a colour target the colour clear is dropped, and noteClear gets the reduced flags.
    if (!hasColorTarget()) {
        flags &= ~kClearColor;
    }
    if ((flags & kClearColor) != 0) {
        if (colorWriteMask != 15) {
            entries.colorMask(1, 1, 1, 1);
            colorWriteMask = 15;
            // Forgetting the state makes the next setBlendState run even for the same handle. If
            // that state has mask 7, it finds 15 in the cache and sends 7 again.
            currentBlend = nullptr;
        }
        entries.clearColor(color.r, color.g, color.b, color.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kClearDepth) != 0) {
        entries.depthMask(1);
        depthWrite = 1;
        // For the same reason as with the blend state: the mask was forced to 1, and the next
        // setDepthState must check it afresh.
        currentDepth = nullptr;
        entries.clearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kClearStencil) != 0) {
        entries.clearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    entries.clear(bits);
    noteClear(flags);
}

// Equal descriptors share one entry and so one handle, which lets setBlendState compare pointers.
// The handle is the address of the map's value, so entries must neither move nor go while a handle
// is in use.
DeviceStateHandle OpenGLGraphicsDevice::createBlendState(const BlendStateDesc& desc) {
    auto [entry, inserted] = blendStates.try_emplace(descriptorKey(desc));
    if (inserted) {
        entry->second.desc = desc;
        entry->second.alphaFunction = lookUp(kGlComparisons, desc.alphaTest);
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

DeviceStateHandle OpenGLGraphicsDevice::createDepthState(const DepthStateDesc& desc) {
    auto [entry, inserted] = depthStates.try_emplace(depthKey(desc));
    if (inserted) {
        entry->second.desc = desc;
        // The GL constant is looked up once here and not at every bind.
        entry->second.depthFunction = lookUp(kGlComparisons, desc.depthFunction);
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

// In each face's array, element 0 is the comparison and 1 to 3 are the operations for stencil
// fail, depth fail and pass, the order the GL calls take.
DeviceStateHandle OpenGLGraphicsDevice::createStencilState(const StencilStateDesc& desc) {
    auto [entry, inserted] = stencilStates.try_emplace(stencilKey(desc));
    if (inserted) {
        GlStencilState& record = entry->second;
        record.desc = desc;
        record.front[0] = lookUp(kGlComparisons, desc.frontFunction);
        record.front[1] = lookUp(kGlStencilOperations, desc.frontFail);
        record.front[2] = lookUp(kGlStencilOperations, desc.frontDepthFail);
        record.front[3] = lookUp(kGlStencilOperations, desc.frontPass);
        record.back[0] = lookUp(kGlComparisons, desc.backFunction);
        record.back[1] = lookUp(kGlStencilOperations, desc.backFail);
        record.back[2] = lookUp(kGlStencilOperations, desc.backDepthFail);
        record.back[3] = lookUp(kGlStencilOperations, desc.backPass);
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

// Holds only the descriptor, as setRasterState translates its few values itself.
DeviceStateHandle OpenGLGraphicsDevice::createRasterState(const RasterStateDesc& desc) {
    auto [entry, inserted] = rasterStates.try_emplace(descriptorKey(desc));
    if (inserted) {
        entry->second.desc = desc;
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

// Applies colour mask, blending and alpha test, each only where it differs from the cache. The
// alpha reference is not part of the state, so the same handle with another reference is applied
// again. Null only forgets the current state and sends nothing.
void OpenGLGraphicsDevice::setBlendState(DeviceStateHandle state, float reference) {
    const auto* record = reinterpret_cast<const GlBlendState*>(state);
    if (record == currentBlend && reference == alphaReference) {
        return;
    }
    currentBlend = record;
    if (record == nullptr) {
        return;
    }
    const GlDeviceEntryPoints& entries = gl();
    const BlendStateDesc& desc = record->desc;
    // With no colour target all colour writes are masked off, whatever the state asks for.
    int32_t mask = hasColorTarget() ? desc.colorWriteMask : 0;
    if (mask != colorWriteMask) {
        // Bit 8 is red, 4 green, 2 blue and 1 alpha: a mask of 14 writes the colour but leaves
        // alpha alone.
        entries.colorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        colorWriteMask = mask;
    }
    int32_t factors[4] = {static_cast<int32_t>(lookUp(kGlBlendFactors, desc.sourceColorFactor)),
                          static_cast<int32_t>(lookUp(kGlBlendFactors, desc.destinationColorFactor)),
                          static_cast<int32_t>(lookUp(kGlBlendFactors, desc.sourceAlphaFactor)),
                          static_cast<int32_t>(lookUp(kGlBlendFactors, desc.destinationAlphaFactor))};
    int32_t operations[2] = {desc.colorOperation, desc.alphaOperation};
    // Source one and destination zero, for colour and alpha alike, stand for no blending, so
    // GL_BLEND is switched off. The cached factors keep their values meanwhile, as GL does.
    bool needed = !(factors[0] == GL_ONE && factors[1] == GL_ZERO && factors[2] == factors[0] &&
                    factors[3] == factors[1]);
    if (needed) {
        if (std::memcmp(factors, blendFactors, sizeof(factors)) != 0) {
            if (glFeatures.hasBlendFuncSeparate) {
                entries.blendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
            } else {
                // Without separate factors the colour pair serves alpha as well.
                entries.blendFunc(factors[0], factors[1]);
            }
            std::memcpy(blendFactors, factors, sizeof(factors));
        }
        int32_t glOperations[2] = {static_cast<int32_t>(lookUp(kGlBlendOperations, operations[0])),
                                   static_cast<int32_t>(lookUp(kGlBlendOperations, operations[1]))};
        if (glOperations[0] != blendOperations[0] || glOperations[1] != blendOperations[1]) {
            // An operation the driver lacks is not sent, so the former equation stays. The cache
            // is left alone too and goes on matching GL.
            bool usable = (glFeatures.hasBlendSubtract ||
                           !usesOperation(operations, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT)) &&
                          (glFeatures.hasBlendMinMax || !usesOperation(operations, GL_MIN, GL_MAX));
            if (usable) {
                if (glFeatures.hasBlendFuncSeparate) {
                    entries.blendEquationSeparate(glOperations[0], glOperations[1]);
                } else if (entries.blendEquation != nullptr) {
                    entries.blendEquation(glOperations[0]);
                }
                blendOperations[0] = glOperations[0];
                blendOperations[1] = glOperations[1];
            }
        }
        if (blendingEnabled != 1) {
            entries.enable(GL_BLEND);
            blendingEnabled = 1;
        }
    } else if (blendingEnabled != 0) {
        entries.disable(GL_BLEND);
        blendingEnabled = 0;
    }
    if (desc.alphaTest == alphaFunctionIndex && reference == alphaReference) {
        return;
    }
    // Comparison 0 means no alpha test. The reference is cached even then, because the early
    // return at the top compares it.
    if (desc.alphaTest == 0) {
        entries.disable(GL_ALPHA_TEST);
    } else {
        entries.alphaFunc(record->alphaFunction, reference);
        entries.enable(GL_ALPHA_TEST);
    }
    alphaFunctionIndex = desc.alphaTest;
    alphaReference = reference;
}

// Has no early return for a repeated handle; the values are compared one by one. Null forgets the
// state and leaves GL as it is.
void OpenGLGraphicsDevice::setRasterState(DeviceStateHandle state) {
    const auto* record = reinterpret_cast<const GlRasterState*>(state);
    currentRaster = record;
    if (record == nullptr) {
        return;
    }
    const GlDeviceEntryPoints& entries = gl();
    const RasterStateDesc& desc = record->desc;
    // Mode 0 draws both sides, 1 culls front faces and 2 culls back faces. Which side counts as
    // front is set by applyFrontFace.
    if (desc.cullMode != cullMode) {
        if (desc.cullMode == 0) {
            entries.disable(GL_CULL_FACE);
        } else if (desc.cullMode == 1 || desc.cullMode == 2) {
            entries.cullFace(desc.cullMode == 1 ? GL_FRONT : GL_BACK);
            entries.enable(GL_CULL_FACE);
        }
        cullMode = desc.cullMode;
    }
    float factor = desc.slopeScaledDepthBias;
    float units = static_cast<float>(desc.depthBias);
    if (factor != polygonOffsetFactor || units != polygonOffsetUnits) {
        entries.polygonOffset(factor, units);
        // The offset is enabled when either part is nonzero: a slope factor of 0 with a bias of 1
        // still needs it.
        if (factor != 0.0f || units != 0.0f) {
            entries.enable(GL_POLYGON_OFFSET_FILL);
        } else {
            entries.disable(GL_POLYGON_OFFSET_FILL);
        }
        polygonOffsetFactor = factor;
        polygonOffsetUnits = units;
    }
}

// Clearing the current state with null makes the next call run its checks, even for the handle
// used before.
void OpenGLGraphicsDevice::setDepthState(DeviceStateHandle state) {
    const auto* record = reinterpret_cast<const GlDepthState*>(state);
    if (record == currentDepth) {
        return;
    }
    currentDepth = record;
    if (record == nullptr) {
        return;
    }
    const GlDeviceEntryPoints& entries = gl();
    if (record->desc.depthFunction != depthFunctionIndex) {
        // Comparison 0 turns the test off. GL then writes no depth either, even with the mask
        // open.
        if (record->desc.depthFunction == 0) {
            entries.disable(GL_DEPTH_TEST);
        } else {
            entries.depthFunc(record->depthFunction);
            entries.enable(GL_DEPTH_TEST);
        }
        depthFunctionIndex = record->desc.depthFunction;
    }
    // Any nonzero value counts as 1, so the comparison with the cached 0 or 1 is exact.
    int32_t write = record->desc.depthWrite != 0 ? 1 : 0;
    if (write != depthWrite) {
        entries.depthMask(static_cast<uint8_t>(write));
        depthWrite = write;
    }
}

// The reference is compared along with the handle, since GL takes it together with the comparison.
// When either differs, the whole stencil state is sent, as its parts have no caches of their own.
void OpenGLGraphicsDevice::setStencilState(DeviceStateHandle state, int32_t reference) {
    const auto* record = reinterpret_cast<const GlStencilState*>(state);
    if (record == currentStencil && reference == stencilReference) {
        return;
    }
    currentStencil = record;
    if (record == nullptr) {
        return;
    }
    const GlDeviceEntryPoints& entries = gl();
    const StencilStateDesc& desc = record->desc;
    if (desc.enabled != 0) {
        entries.enable(GL_STENCIL_TEST);
    } else {
        entries.disable(GL_STENCIL_TEST);
    }
    if (glFeatures.hasSeparateStencil) {
        entries.stencilFuncSeparate(GL_FRONT, record->front[0], reference, desc.readMask);
        entries.stencilOpSeparate(GL_FRONT, record->front[1], record->front[2], record->front[3]);
        entries.stencilFuncSeparate(GL_BACK, record->back[0], reference, desc.readMask);
        entries.stencilOpSeparate(GL_BACK, record->back[1], record->back[2], record->back[3]);
    } else {
        // Without separate stencil the front face's settings apply to both faces and the back ones
        // are not used.
        entries.stencilFunc(record->front[0], reference, desc.readMask);
        entries.stencilOp(record->front[1], record->front[2], record->front[3]);
    }
    entries.stencilMask(desc.writeMask);
    stencilReference = reference;
}

void OpenGLGraphicsDevice::setSRGBWrite(bool enabled) {
    if (!glFeatures.hasSRGBWrite) {
        return;
    }
    if (enabled) {
        gl().enable(GL_FRAMEBUFFER_SRGB);
    } else {
        gl().disable(GL_FRAMEBUFFER_SRGB);
    }
}

// Asks GL itself, not a cached value, so it also sees changes made elsewhere. False when the
// driver lacks the feature.
bool OpenGLGraphicsDevice::getSRGBWrite() {
    return glFeatures.hasSRGBWrite && gl().isEnabled(GL_FRAMEBUFFER_SRGB) != 0;
}

// Two flags decide the winding: equal flags make clockwise faces the front, unequal ones
// counter-clockwise. Setting both therefore gives the same result as setting neither.
void OpenGLGraphicsDevice::applyFrontFace() {
    gl().frontFace(backface == invertCulling ? GL_CW : GL_CCW);
    if (cullMode != -1 && cullMode != 0 && currentRaster != nullptr) {
        // Kept in a local because setting a null raster state on this device clears currentRaster.
        const GlRasterState* raster = currentRaster;
        GraphicsDevice* device = getRealGraphicsDevice() != nullptr ? getRealGraphicsDevice() : this;
        device->setRasterState(nullptr);
        device->setRasterState(reinterpret_cast<DeviceStateHandle>(raster));
    }
}

void OpenGLGraphicsDevice::setInvertCulling(bool invert) {
    if (static_cast<uint8_t>(invert) != invertCulling) {
        invertCulling = invert ? 1 : 0;
        applyFrontFace();
    }
}

// Mode 0 leaves normals as they are, 1 rescales them, which suits uniform scaling, and every other
// mode normalizes them fully. At most one of the two GL switches is on at a time.
void OpenGLGraphicsDevice::setNormalizationAndBackface(int32_t mode, bool backfaceOn) {
    const GlDeviceEntryPoints& entries = gl();
    if (mode != normalizationMode) {
        if (mode == 0) {
            entries.disable(GL_NORMALIZE);
            entries.disable(GL_RESCALE_NORMAL);
        } else if (mode == 1) {
            entries.disable(GL_NORMALIZE);
            entries.enable(GL_RESCALE_NORMAL);
        } else {
            entries.enable(GL_NORMALIZE);
            entries.disable(GL_RESCALE_NORMAL);
        }
        normalizationMode = mode;
    }
    if (static_cast<uint8_t>(backfaceOn) != backface) {
        backface = backfaceOn ? 1 : 0;
        applyFrontFace();
    }
}

void OpenGLGraphicsDevice::setWireframe(bool on) {
    const GlDeviceEntryPoints& entries = gl();
    if (on) {
        // GL has a separate offset switch for polygons drawn as lines; with it on, the depth
        // offset also acts in wireframe.
        entries.enable(GL_POLYGON_OFFSET_LINE);
        entries.polygonMode(GL_FRONT_AND_BACK, GL_LINE);
    } else {
        entries.disable(GL_POLYGON_OFFSET_LINE);
        entries.polygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    wireframe = on ? 1 : 0;
}

bool OpenGLGraphicsDevice::getWireframe() {
    return wireframe != 0;
}

// Does not refresh viewProjectionMatrix; setViewMatrix computes that, so the projection should be
// set before the view.
void OpenGLGraphicsDevice::setProjectionMatrix(const Matrix4x4& matrix) {
    copyMatrix4x4(matrix, projectionMatrix);
    copyMatrix4x4(matrix, stateBlock.deviceProjectionMatrix);
    gl().matrixMode(GL_PROJECTION);
    gl().loadMatrixf(matrix.m);
    // setWorldMatrix loads its matrix without choosing a mode, so the model-view mode must be the
    // one left selected.
    gl().matrixMode(GL_MODELVIEW);
}

// The model-view matrix now holds the view alone, which is why the world matrix returns to
// identity.
void OpenGLGraphicsDevice::setViewMatrix(const Matrix4x4& matrix) {
    gl().matrixMode(GL_MODELVIEW);
    gl().loadMatrixf(matrix.m);
    copyMatrix4x4(matrix, stateBlock.viewMatrix);
    multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, stateBlock.viewMatrix,
                      stateBlock.viewProjectionMatrix);
    glWorldMatrix.setIdentity();
}

// Rebuilds view times world from the stored view each time, so world matrices do not pile up. With
// a view translation of (0, 0, -10) and a world translation of (5, 0, 0), the object's origin
// lands at (5, 0, -10).
void OpenGLGraphicsDevice::setWorldMatrix(const Matrix4x4& matrix) {
    copyMatrix4x4(matrix, glWorldMatrix);
    copyMatrix4x4(matrix, worldMatrix);
    gl().loadMatrixf(stateBlock.viewMatrix.m);
    gl().multMatrixf(matrix.m);
}

// Reads the product back from GL, so the context must be current on the calling thread.
void OpenGLGraphicsDevice::getWorldViewMatrix(Matrix4x4& out) {
    gl().getFloatv(GL_MODELVIEW_MATRIX, out.m);
}

const Matrix4x4* OpenGLGraphicsDevice::getWorldMatrix() {
    return &glWorldMatrix;
}

// Sent every time without comparison; the stored copy only serves getViewport.
void OpenGLGraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    gl().viewport(x, y, width, height);
}

void OpenGLGraphicsDevice::getViewport(int32_t out[4]) {
    std::memcpy(out, viewport, sizeof(viewport));
}

// scissorState mirrors the GL switch, with -1 for unknown, so enabling is sent only on a change.
// The rectangle itself is sent every time.
void OpenGLGraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (scissorState != 1) {
        gl().enable(GL_SCISSOR_TEST);
        scissorState = 1;
    }
    scissorRect[0] = x;
    scissorRect[1] = y;
    scissorRect[2] = width;
    scissorRect[3] = height;
    scissorEnabled = 1;
    gl().scissor(x, y, width, height);
}

// The stored rectangle stays and getScissorRect still returns it.
void OpenGLGraphicsDevice::disableScissor() {
    if (scissorState != 0) {
        gl().disable(GL_SCISSOR_TEST);
        scissorState = 0;
    }
    scissorEnabled = 0;
}

// Before the first scissor call after a reset the state is unknown, which reads as off.
bool OpenGLGraphicsDevice::isScissorEnabled() {
    return scissorState == 1;
}

void OpenGLGraphicsDevice::getScissorRect(int32_t out[4]) {
    std::memcpy(out, scissorRect, sizeof(scissorRect));
}

// Starts a recording; nothing reaches GL until immediateEnd. Commands left from an unfinished
// recording are dropped.
void OpenGLGraphicsDevice::immediateBegin(int32_t primitive) {
    immediateMode = primitive;
    immediateCommands.clear();
}

void OpenGLGraphicsDevice::immediateVertex(float x, float y, float z) {
    immediateCommands.pushBack(ImmediateCommand{kImmediateVertex, {x, y, z, 0.0f}});
}

void OpenGLGraphicsDevice::immediateNormal(float x, float y, float z) {
    immediateCommands.pushBack(ImmediateCommand{kImmediateNormal, {x, y, z, 0.0f}});
}

void OpenGLGraphicsDevice::immediateColor(float r, float g, float b, float a) {
    immediateCommands.pushBack(ImmediateCommand{kImmediateColor, {r, g, b, a}});
}

void OpenGLGraphicsDevice::immediateTexCoordAll(float s, float t, float r) {
    immediateCommands.pushBack(ImmediateCommand{kImmediateTexCoordAll, {s, t, r, 0.0f}});
}

// The unit travels as a float in the first value, and immediateEnd casts it back. Small integers
// survive that exactly.
void OpenGLGraphicsDevice::immediateTexCoord(int32_t unit, float s, float t, float r) {
    immediateCommands.pushBack(ImmediateCommand{kImmediateTexCoordUnit, {static_cast<float>(unit), s, t, r}});
}

// Replays the recorded commands between GL's begin and end. GL allows hardly any other call
// between those two, so buffers, arrays and state are all settled beforehand. An empty recording
// draws nothing and leaves the primitive count at 0.
void OpenGLGraphicsDevice::immediateEnd() {
    immediatePrimitives = 0;
    if (immediateCommands.empty()) {
        return;
    }
    const GlDeviceEntryPoints& entries = gl();
    if (entries.bindBuffer != nullptr) {
        bindArrayBuffer(0);
        bindElementBuffer(0);
    }
    // Every client array off: immediate mode sends its vertices one by one.
    requestedArrays = 0;
    updateClientArrayStates();
    beforeDraw(true);
    prepareDraw();
    constexpr uint32_t kModes[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS,
                                    GL_LINES,     GL_LINE_STRIP,     GL_POINTS};
    // A mode outside the six is drawn as triangles.
    entries.begin(kModes[immediateMode >= 0 && immediateMode < 6 ? immediateMode : 0]);
    const int32_t coordinateSets = std::min(getGlCapabilities().maxTextureCoords, kMaxTextureUnitRecords);
    int32_t vertices = 0;
    for (const ImmediateCommand& command : immediateCommands) {
        const float* v = command.values;
        switch (command.kind) {
        case kImmediateVertex:
            entries.vertex3f(v[0], v[1], v[2]);
            ++vertices;
            break;
        case kImmediateNormal:
            entries.normal3f(v[0], v[1], v[2]);
            break;
        case kImmediateColor:
            entries.color4f(v[0], v[1], v[2], v[3]);
            break;
        case kImmediateTexCoordAll:
            // Without multitexturing there is just one coordinate set, and the plain call fills
            // it.
            if (entries.multiTexCoord3f == nullptr) {
                entries.texCoord3f(v[0], v[1], v[2]);
                break;
            }
            // One command feeds every coordinate set, from the highest down to 0. Units whose
            // texGen is above 0 are passed over.
            for (int32_t unit = coordinateSets - 1; unit >= 0; --unit) {
                if (textureUnits[unit].texGen <= 0) {
                    entries.multiTexCoord3f(GL_TEXTURE0 + static_cast<uint32_t>(unit), v[0], v[1], v[2]);
                }
            }
            break;
        case kImmediateTexCoordUnit:
            // Without multitexturing a coordinate for a chosen unit is ignored.
            if (entries.multiTexCoord3f != nullptr) {
                entries.multiTexCoord3f(GL_TEXTURE0 + static_cast<uint32_t>(v[0]), v[1], v[2], v[3]);
            }
            break;
        default:
            VIREO_REPORT_ERROR("OpenGL: an unknown immediate-mode command is skipped");
            break;
        }
    }
    entries.end();
    immediateCommands.clear();
    // Counted from the vertices sent: 10 vertices give 3 triangles or 5 lines, and a strip of 5
    // gives 3. A quad counts as two triangles here, so 8 vertices give 4.
    switch (immediateMode) {
    case 0:
        immediatePrimitives = vertices / 3;
        break;
    case 1:
        immediatePrimitives = std::max(0, vertices - 2);
        break;
    case 2:
        immediatePrimitives = vertices / 4 * 2;
        break;
    case 3:
        immediatePrimitives = vertices / 2;
        break;
    default:
        break;
    }
    // Line strips and points have no count above and add nothing to the statistics.
    if (immediateMode <= 3 && !isDrawingDynamicBatch()) {
        addDrawStats(immediatePrimitives, vertices, 1);
    }
}

void OpenGLGraphicsDevice::endFrame() {
    inFrame = 0;
}

// With no active context the swap returns at once.
void OpenGLGraphicsDevice::present() {
    swapGlContextBuffers(getActiveGlContext());
}

void OpenGLGraphicsDevice::finishRendering() {
    gl().finish();
}

// Reads RGBA with one byte per component, so the destination needs width * height * 4 bytes: 64 x
// 32 pixels take 8192. GL counts y from the bottom row upward.
bool OpenGLGraphicsDevice::readPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                      void* destination) {
    // The bounds of the bound target: a render surface's size, or the screen's.
    const RenderSurface* target = targetColors[0];
    // A missing target counts as the screen.
    const bool onScreen = target == nullptr || target->isBackBuffer != 0;
    const int32_t targetWidth = onScreen ? screenWidth : target->width;
    const int32_t targetHeight = onScreen ? screenHeight : target->height;
    // The rectangle must lie wholly inside the target: on a width of 64, x 60 with width 8 reaches
    // 68 and is refused. A target size of 0 means unknown, and that side is not checked.
    if (destination == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        (targetWidth > 0 && x + width > targetWidth) || (targetHeight > 0 && y + height > targetHeight)) {
        logErrorPrintf("OpenGL: cannot read %d x %d pixels at (%d, %d) of a %d x %d target\n", width, height,
                       x, y, targetWidth, targetHeight);
        return false;
    }
    return readFramebufferPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
}

// Tells whether drawing goes to a framebuffer object that stands in for the window. It queries GL,
// so it holds even when the binding was changed outside the device.
bool OpenGLGraphicsDevice::isOffscreenBackBufferBound() const {
    const uint32_t backBuffer = getGlBackBufferFramebuffer();
    if (backBuffer == 0 || gl().bindFramebuffer == nullptr) {
        return false;
    }
    int32_t bound = 0;
    gl().getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return static_cast<uint32_t>(bound) == backBuffer;
}

// Reads directly unless the off-screen back buffer is bound. In that case the pixels go through a
// temporary texture, since a blit also resolves a multisampled source, which readPixels cannot
// read.
bool OpenGLGraphicsDevice::readFramebufferPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                                 uint32_t format, uint32_t type, void* destination) {
    if (!isOffscreenBackBufferBound()) {
        gl().readPixels(x, y, width, height, format, type, destination);
        return true;
    }
    if (!getGlCapabilities().hasFramebufferBlit) {
        VIREO_REPORT_ERROR("OpenGL: the off-screen back buffer cannot be read without framebuffer blits");
        return false;
    }
    // The rectangle is copied into a target of its own size and read from there.
    const uint32_t backBuffer = getGlBackBufferFramebuffer();
    int32_t boundTexture = 0;
    // Remembered because creating the temporary texture replaces the selected unit's 2D binding.
    gl().getIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    uint32_t texture = 0;
    uint32_t framebuffer = 0;
    gl().genTextures(1, &texture);
    gl().bindTexture(GL_TEXTURE_2D, texture);
    gl().texImage2D(GL_TEXTURE_2D, 0, static_cast<int32_t>(GL_RGBA), width, height, 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, nullptr);
    gl().genFramebuffers(1, &framebuffer);
    gl().bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Only the read side changes; the temporary framebuffer stays the draw target, so the blit
    // copies out of the back buffer.
    gl().bindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer);
    gl().blitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Moves the read side to the copy, whose origin is 0, 0 whatever x and y were.
    gl().bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().readPixels(0, 0, width, height, format, type, destination);
    // Both bindings are put back before the temporary objects are deleted. The back buffer is
    // known to have been the bound framebuffer, as the check at the top found it so.
    gl().bindTexture(GL_TEXTURE_2D, static_cast<uint32_t>(boundTexture));
    gl().bindFramebuffer(GL_FRAMEBUFFER, backBuffer);
    gl().deleteFramebuffers(1, &framebuffer);
    gl().deleteTextures(1, &texture);
    return true;
}

// Nested calls only count up. The outermost one, which brings the depth to 1, takes the context
// onto this thread. Caches and bindings are kept, because it is the same context moving between
// threads.
void OpenGLGraphicsDevice::acquireThreadOwnership() {
    GraphicsDevice::acquireThreadOwnership();
    if (threadOwnershipDepth == 1) {
        makeGlContextCurrent(getActiveGlContext(), kGlContextKeepCaches | kGlContextKeepBindings);
    }
}

void OpenGLGraphicsDevice::releaseThreadOwnership() {
    // Noted before the base class counts down, so a release without a matching acquire does not
    // drop the context. From depth 2 the context stays; from 1 to 0 it is let go.
    const bool held = threadOwnershipDepth > 0;
    GraphicsDevice::releaseThreadOwnership();
    if (held && threadOwnershipDepth == 0) {
        // Releasing the context flushes what this thread issued.
        host::makeGlContextCurrent(0, 0);
    }
}

// Moves the context between threads. GL permits it on one thread at a time, so the thread that has
// it must call this with false before the render thread calls it with true.
void OpenGLGraphicsDevice::bindToThread(bool onRenderThread) {
    if (onRenderThread) {
        makeGlContextCurrent(getActiveGlContext(), kGlContextKeepCaches | kGlContextKeepBindings);
    } else {
        host::makeGlContextCurrent(0, 0);
    }
}

} // namespace vireo
