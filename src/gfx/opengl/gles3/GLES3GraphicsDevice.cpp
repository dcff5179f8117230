/*
 * Brings up and runs the OpenGL ES 3 renderer: it makes the EGL context, fills the capability
 * records, builds and tears down the device, marks frame boundaries and forwards buffer and
 * skinning requests. The free EGL functions share one context record with the device that
 * createGLES3GraphicsDevice returns. The order is fixed: entry points load first, then the context
 * is made, then the device is constructed, handing its base class initializeGles3Capabilities to
 * run against that context. At a frame's end queued skinning runs before the buffer pool advances.
 * Teardown deletes GL objects, while context re-creation merely forgets their names.
 */
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "gfx/opengl/gles/GlesFixedFunction.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles3/Gles3Api.h"
#include "gfx/opengl/gles3/Gles3BufferPool.h"
#include "gfx/opengl/gles3/Gles3GpuSkin.h"
#include "gfx/opengl/gles3/Gles3RenderSurfaces.h"
#include "gfx/opengl/gles3/Gles3VertexBuffers.h"
#include "host/GlContext.h"
#include "resources/settings/GraphicsQualityLevels.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace vireo {

namespace {

// Process-wide state behind the EGL functions below. A null display turns the make-current and
// release-from-thread calls into no-ops, and a null context after creation is how the factory
// recognises failure.
EglContextState g_egl3;

// The frame-start clear covers a viewport of this size (larger than any window).
constexpr int32_t kFrameStartClearSize = 4096;

constexpr int32_t kEglOpenGLES3Bit = 0x0040;
// An upper bound on the driver's limit, not a demand: a driver reporting 16 attributes is held to
// 11, one reporting 8 keeps 8.
constexpr int32_t kGles3MaxVertexAttributes = 11;
constexpr int32_t kGles3MaxColorSurfaces = 4;
constexpr int32_t kImgMaxSamplesQuery = 0x9135;
constexpr int32_t kExtMaxSamplesQuery = 0x8D57; // GL_MAX_SAMPLES_EXT
// Renderers whose text holds this need a flush before each skinning pass.
constexpr char kSkinningFlushRenderer[] = "PowerVR Rogue GE8100 ES";
// sizeof counts the terminating zero, hence the minus one.
static_assert(sizeof(kSkinningFlushRenderer) - 1 == 23, "the renderer substring is 23 characters");

// Deduces the function-pointer type from the table field, so each entry point is cast to exactly
// the type it is later called through. Several names may be given for one field; users of optional
// fields test them for null.
template <typename Function> void resolveInto(Function& out, std::initializer_list<const char*> names) {
    out = reinterpret_cast<Function>(
        resolveFirstGlesExtensionProc(names.begin(), static_cast<int32_t>(names.size())));
}

// Runs before any context exists. Either failure makes the factories return null; the log line
// here covers the second check.
bool prepareGles3Api() {
    if (!checkGlesEntryPointsForRenderer(kRendererOpenGLES3)) {
        return false;
    }
    if (!loadGlesApi()) {
        logPrintf("OpenGL ES 3 cannot start: an entry point of the device is missing\n");
        return false;
    }
    return true;
}

// The constructor already issues GL calls, so an ES 3 context must be current on the calling
// thread.
GraphicsDevice* makeDevice() {
    return VIREO_NEW(GLES3GraphicsDevice, kMemLabelGfxDevice);
}

} // namespace

// ---- EGL ----

EglContextState& getGles3EglContextState() {
    return g_egl3;
}

EglContextRequest gles3EglContextRequest() {
    EglContextRequest request;
    request.name = "OpenGL ES 3";
    request.clientVersion = 3;
    request.renderableBit = kEglOpenGLES3Bit;
    // At least one bit of alpha and stencil lets Mesa's chooser, which prefers deep colour, pick a
    // configuration with two bits of alpha: eight bits of each are asked for, as on the ES 2 device.
    request.alphaSize = 8;
    // Samples stay 0 when there are no quality levels or no current one; a negative setting is
    // raised to 0 as well.
    request.stencilSize = 8;
    request.samples = 0;
    GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    if (level != nullptr) {
        request.samples = std::max(level->antiAliasingSamples, 0);
    }
    return request;
}

bool createGles3EglWindowContext(host::WindowHandle window) {
    return createGlesEglWindowContext(g_egl3, gles3EglContextRequest(), window);
}

bool createGles3EglContextForMainWindow() {
    const host::WindowHandle window = getEglMainWindow();
    if (window == 0) {
        VIREO_REPORT_ERROR("OpenGL ES 3: there is no main window to render into");
        return false;
    }
    // The result is not passed on: true means that a window was found. Whether a context exists
    // has to be read from g_egl3.context, as createGLES3GraphicsDevice does.
    createGles3EglWindowContext(window);
    return true;
}

void destroyGles3EglContext() {
    destroyGlesEglContext(g_egl3);
}

void releaseGles3EglContext() {
    releaseGlesEglContext(g_egl3);
}

uint32_t swapGles3EglBuffers() {
    return swapGlesEglBuffers(g_egl3);
}

// A failed switch is logged and not reported to the caller.
void makeGles3EglContextCurrent() {
    if (g_egl3.display == nullptr) {
        return;
    }
    host::noteGlContextMadeCurrentElsewhere();
    if (gles().eglMakeCurrent(g_egl3.display, g_egl3.surface, g_egl3.surface, g_egl3.context) == 0) {
        logPrintf("OpenGL ES 3: eglMakeCurrent failed (0x%x)\n", gles().eglGetError());
    }
}

void releaseGles3EglContextFromThread() {
    if (g_egl3.display != nullptr) {
        host::noteGlContextMadeCurrentElsewhere();
        // Null surfaces and a null context unbind whatever is current on this thread. EGL lets a
        // context be current on one thread at a time, so another thread can take it only after
        // this.
        gles().eglMakeCurrent(g_egl3.display, nullptr, nullptr, nullptr);
    }
}

// ---- capabilities ----

void loadGles3ExtensionTable(GlesExtensionTable& table) {
    // Starts from an empty table so that no pointer from an earlier context or from the ES 2 pass
    // survives. Anything added to the table, such as the multisample pair, must therefore be
    // resolved after this call.
    table = GlesExtensionTable();
    resolveInto(table.genQueries, {"glGenQueries"});
    resolveInto(table.deleteQueries, {"glDeleteQueries"});
    resolveInto(table.beginQuery, {"glBeginQuery"});
    resolveInto(table.endQuery, {"glEndQuery"});
    resolveInto(table.getQueryObjectuiv, {"glGetQueryObjectuiv"});
    resolveInto(table.getProgramBinary, {"glGetProgramBinary"});
    resolveInto(table.programBinary, {"glProgramBinary"});
    resolveInto(table.mapBufferRange, {"glMapBufferRange"});
    resolveInto(table.unmapBuffer, {"glUnmapBuffer"});
    // Uniform blocks: the programs' enumeration and the uniform-buffer set reach them through the table.
    resolveInto(table.getActiveUniformBlockiv, {"glGetActiveUniformBlockiv"});
    resolveInto(table.getActiveUniformBlockName, {"glGetActiveUniformBlockName"});
    resolveInto(table.uniformBlockBinding, {"glUniformBlockBinding"});
    resolveInto(table.getActiveUniformsiv, {"glGetActiveUniformsiv"});
    resolveInto(table.bindBufferBase, {"glBindBufferBase"});
    // The drawing code shared with the ES 2 device reaches these two through the table: on ES 3 they
    // are core (glInvalidateFramebuffer takes the attachments glDiscardFramebufferEXT takes).
    resolveInto(table.discardFramebuffer, {"glInvalidateFramebuffer"});
    resolveInto(table.drawBuffers, {"glDrawBuffers"});
    setActiveGlesExtensionTable(&table);
}

void detectGles3MultisampleExtensions(GlesExtensionTable& table, uint8_t& flag, int32_t& sampleCountQuery) {
    const bool img = hasGlesExtension("GL_IMG_multisampled_render_to_texture");
    const bool ext = hasGlesExtension("GL_EXT_multisampled_render_to_texture");
    // Outputs are cleared first, so each early return leaves the same consistent "not supported"
    // result.
    table.renderbufferStorageMultisample = nullptr;
    table.framebufferTexture2DMultisample = nullptr;
    flag = 0;
    sampleCountQuery = 0;
    if (!img && !ext) {
        return;
    }
    resolveInto(table.renderbufferStorageMultisample,
                {"glRenderbufferStorageMultisampleIMG", "glRenderbufferStorageMultisampleEXT"});
    resolveInto(table.framebufferTexture2DMultisample,
                {"glFramebufferTexture2DMultisampleIMG", "glFramebufferTexture2DMultisampleEXT"});
    // The two functions are useful only as a pair. If storage resolves but the texture attachment
    // does not, both become null and flag and query stay 0, which sends the caller to the core
    // GL_MAX_SAMPLES query.
    if (table.renderbufferStorageMultisample == nullptr || table.framebufferTexture2DMultisample == nullptr) {
        table.renderbufferStorageMultisample = nullptr;
        table.framebufferTexture2DMultisample = nullptr;
        return;
    }
    // The two extensions use different query values; IMG wins when both are present, matching the
    // order in which the names are tried.
    sampleCountQuery = img ? kImgMaxSamplesQuery : kExtMaxSamplesQuery;
    flag = 1;
}

void setGles3RenderTextureFormats(GlesCaps& es, bool floatColorBuffers, bool halfFloatColorBuffers) {
    // Surfaces take sized formats (gles3ColorFormatForRenderTextureFormat): the core renders into the
    // fixed-point ones; half-float targets need either colour-buffer extension, float and HDR targets the
    // float one. Format 10 is never a target here; format 20 is not this device's to write.
    for (const int32_t format : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19}) {
        es.renderTextureFormats[format] = 1;
    }
    es.renderTextureFormats[10] = 0;
    // With just the half-float extension these three formats become 1 and the four in the next
    // loop become 0; with the float extension both groups become 1. Together the lists cover 0 to
    // 19, so ES 2 results in that range are overwritten.
    for (const int32_t format : {2, 13, 15}) {
        es.renderTextureFormats[format] = floatColorBuffers || halfFloatColorBuffers ? 1 : 0;
    }
    for (const int32_t format : {9, 11, 12, 14}) {
        es.renderTextureFormats[format] = floatColorBuffers ? 1 : 0;
    }
}

// What the ES 2 device takes from extensions the ES 3.0 core has: packed depth and stencil (and with it the
// separate stencil of the two faces), 24-bit depth, depth textures and their comparison by the sampler.
void setGles3DepthCapabilities(GraphicsCaps& caps, GlesCaps& es) {
    es.hasPackedDepthStencil = 1;
    es.usePackedDepthStencil = 1;
    es.hasSeparateStencil = 1;
    es.hasDepthTextures = 1;
    es.hasDepth24 = 1;
    es.hasShadowSamplers = 1;
    // The format table sets these two as well; writing them here gives the same result when this
    // function is called on its own.
    es.renderTextureFormats[1] = 1;
    es.renderTextureFormats[3] = 1;
    caps.hasDepthTextures = 1;
    caps.hasHardwareShadowMaps = 1;
    caps.hasTwoSidedStencil = 1;
}

void initializeGles3CommonCapabilities(GlesExtensionTable& table, GraphicsCaps& caps, GlesCaps& es) {
    // Must come before the multisample detection, because loading resets the whole table and would
    // wipe the resolved pair.
    loadGles3ExtensionTable(table);
    es.hasMultisample = 1;
    es.hasMultisampleRenderbuffers = 0;
    detectGles3MultisampleExtensions(table, es.hasMultisampledRenderToTexture, es.sampleCountQuery);
    if (es.sampleCountQuery == 0) {
        es.sampleCountQuery = GL_MAX_SAMPLES;
    }
    readGlesStringsAndLimits(caps, es);
    // Applied after the limits are read again, since that reading would otherwise put the driver's
    // larger number back.
    es.maxVertexAttributes = std::min(es.maxVertexAttributes, kGles3MaxVertexAttributes);
    es.halfFloatType = GL_HALF_FLOAT;
    es.hasUniformBuffers = 1;
}

void initializeGles3Capabilities(GlesExtensionTable& table) {
    // The extension-derived flags, the texture and render-texture formats are found as on the ES 2
    // device; what the ES 3.0 core guarantees is then set over them.
    initializeGles2Capabilities(table);
    GraphicsCaps& caps = getGraphicsCaps();
    GlesCaps& es = getGlesCaps();
    const GlesApi& gl = gles();
    initializeGles3CommonCapabilities(table, caps, es);
    // Preset to 1 so that a query that writes nothing still leaves one colour target.
    int32_t attachments = 1;
    gl.glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    es.hasDrawBuffers = table.drawBuffers != nullptr ? 1 : 0;
    // Eight attachments give 4 targets, two give 2, and a context without glDrawBuffers gets 1
    // whatever it reports.
    es.maxDrawBuffers = es.hasDrawBuffers != 0 ? std::clamp(attachments, 1, kGles3MaxColorSurfaces) : 1;
    caps.maxColorSurfaces = es.maxDrawBuffers;
    caps.hasMultipleRenderTargets = es.maxDrawBuffers > 1 ? 1 : 0;
    es.hasFramebufferDiscard = table.discardFramebuffer != nullptr ? 1 : 0;
    es.hasBufferMapping = 0;
    // Mapping needs both the map and the unmap call, and rendererFlags[2] must be clear. The same
    // flag also turns off uniform-buffer bones in the skinning limits.
    es.hasBufferRangeMapping =
        table.mapBufferRange != nullptr && table.unmapBuffer != nullptr && es.rendererFlags[2] == 0 ? 1 : 0;
    es.nonPowerOfTwo = 2;
    caps.hasNonPowerOfTwoTextures = 1;
    // The core samples volume textures and the ETC2 formats.
    caps.hasVolumeTextures = 1;
    // The loop includes both ends and relies on the ETC2 format values being consecutive.
    for (uint32_t format = kTextureFormatEtc2Rgb; format <= kTextureFormatEtc2Rgba; ++format) {
        es.textureFormats[format] = 1;
    }
    caps.hasCompressedTextures = 1;
    setGles3RenderTextureFormats(es, hasGlesExtension("GL_EXT_color_buffer_float"),
                                 hasGlesExtension("GL_EXT_color_buffer_half_float"));
    // Follows format 2, which the half-float extension alone can enable, so it has to be read
    // after the format table is set.
    caps.hasFloatRenderTextures = es.renderTextureFormats[2];
    setGles3DepthCapabilities(caps, es);
    es.hasBlendMinMax = 1;
    caps.hasBlendMinMax = 1;
    caps.hasInstancing = 1;
    // Half-float vertex channels are core in OpenGL ES 3; colour bytes are read in RGBA order.
    caps.allowsVertexFormatTables = 1;
    caps.swapsVertexColorRedBlue = 0;
    caps.hasTimerQueries = table.genQueries != nullptr ? 1 : 0;
    caps.apiVersion = 3.0f;
    es.programBinaryCache = setupProgramBinaryCache() ? 1 : 0;
    // Comes last because it copies the texture size limit and the range-mapping flag settled
    // above.
    initializeGles3SkinningLimits(caps, es);
}

void initializeGles3SkinningLimits(const GraphicsCaps& caps, const GlesCaps& es) {
    Gles3SkinningLimits& limits = getGles3SkinningLimits();
    const GlesApi& gl = gles();
    limits = Gles3SkinningLimits();
    gl.glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &limits.maxUniformBlockSize);
    gl.glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &limits.maxVertexUniformComponents);
    limits.maxTextureSize = caps.maxTextureSize;
    limits.bufferMappingUsable = es.hasBufferRangeMapping;
    limits.uniformBufferBonesAllowed = es.rendererFlags[2] == 0 ? 1 : 0;
    // Loading the ES 3 entry points decides whether skinning exists: when it fails,
    // createGpuSkinningBuffer returns null.
    limits.transformFeedbackSkinning = loadGles3Api() ? 1 : 0;
    limits.flushBeforeSkinning =
        std::strstr(caps.rendererName.c_str(), kSkinningFlushRenderer) != nullptr ? 1 : 0;
}

// ---- the device ----

GraphicsDevice* createGLES3GraphicsDevice() {
    if (!prepareGles3Api()) {
        return nullptr;
    }
    createGles3EglContextForMainWindow();
    if (g_egl3.context == nullptr) {
        logPrintf("OpenGL ES 3: no rendering context\n");
        // Cleans up whatever the EGL set-up reached before it failed to give a context.
        destroyGles3EglContext();
        return nullptr;
    }
    GraphicsDevice* device = makeDevice();
    if (device != nullptr) {
        auto* gles3 = static_cast<GLES3GraphicsDevice*>(device);
        // Ownership is set here and not in the constructor, so a device built on a caller's
        // current context is not marked as owner of this EGL record.
        gles3->ownsEglContext = 1;
        gles3->ownedEgl = &g_egl3;
        gles3->ownedEglName = "OpenGL ES 3";
    }
    return device;
}

GraphicsDevice* createGLES3GraphicsDeviceOnCurrentContext() {
    if (!isGlesApiLoaded() && !prepareGles3Api()) {
        return nullptr;
    }
    return makeDevice();
}

GLES3GraphicsDevice::GLES3GraphicsDevice()
    : GLES2GraphicsDevice(kRendererOpenGLES3, kGlslVersionEs3, &initializeGles3Capabilities,
                          &releaseGles3EglContext, "OpenGL ES 3 graphics device\n") {
    // The back-buffer surfaces are made before the first target set, which starts the device with
    // one colour target at mip 0 and no cube face.
    createBackBufferSurfaces();
    setRenderTargetsWithoutFlags(1, nullptr, nullptr, 0, -1);
}

GLES3GraphicsDevice::~GLES3GraphicsDevice() {
    // The pool's buffers and the skinning programs belong to this device's context: they go before it.
    executeSkinningBatch();
    shutdownSkinningPrograms();
    // Passing true forgets the buffer instead of returning it, for when the GL functions are
    // already unloaded. It must precede the pool's deleteAll, as must the release of the vertex
    // and streaming buffers that live on the pool.
    dropImmediateQuadIndices(!isGlesApiLoaded());
    releaseAllDeviceResources();
    if (streamingBuffer != nullptr) {
        VIREO_DELETE(streamingBuffer, kMemLabelGfxDevice);
        streamingBuffer = nullptr;
    }
    getGLES3BufferPool().deleteAll();
    if (cache != nullptr) {
        VIREO_DELETE(cache, kMemLabelGfxDevice);
        cache = nullptr;
    }
    destroyBackBufferSurfaces();
}

// Nothing is deleted through GL here. Names restart in a new context, so deleting an old name 5
// could destroy a new object that was also given 5. The base class runs last because it rebuilds
// resources, which must not meet stale pool, cache or program entries.
void GLES3GraphicsDevice::recreateContextResources() {
    dropImmediateQuadIndices(true);
    getGLES3BufferPool().abandonAll();
    if (streamingBuffer != nullptr) {
        streamingBuffer->forgetDeviceObjects();
    }
    // Before the reload: surfaces destroyed by it would otherwise delete cached framebuffers by names that
    // may belong to new objects of the new context.
    if (cache != nullptr) {
        cache->abandon();
    }
    // The pointer would otherwise refer to a framebuffer of the abandoned cache.
    currentFramebuffer = nullptr;
    forgetSkinningPrograms();
    GLES2GraphicsDevice::recreateContextResources();
}

void GLES3GraphicsDevice::beginFrame() {
    GLES2GraphicsDevice::beginFrame();
    if (getGlesCaps().rendererFlagAny == 0) {
        return;
    }
    if (currentFramebuffer != nullptr) {
        bindWindowFramebuffer();
    }
    const GlesApi& gl = gles();
    const bool scissorOn = scissorState == 1;
    // Any nonzero state disables the test, but only the value 1 turns it back on. The scissor
    // would otherwise limit the clear to its rectangle.
    if (scissorState != 0) {
        gl.glDisable(GL_SCISSOR_TEST);
    }
    gl.glViewport(0, 0, kFrameStartClearSize, kFrameStartClearSize);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.glClearStencil(0);
    gl.glClearDepthf(1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Restores the tracked rectangle, so the driver and viewportRect agree again without the
    // record having changed.
    gl.glViewport(viewportRect[0], viewportRect[1], viewportRect[2], viewportRect[3]);
    if (scissorOn) {
        gl.glEnable(GL_SCISSOR_TEST);
    }
}

void GLES3GraphicsDevice::endFrame() {
    // Skinning still queued at this point runs before the pool moves on to the next frame.
    executeSkinningBatch();
    if (currentFramebuffer == nullptr) {
        // The window's depth and stencil are not needed after the frame.
        const uint32_t attachments[2] = {GL_DEPTH, GL_STENCIL};
        // GL_DEPTH and GL_STENCIL name the buffers of framebuffer 0; a framebuffer object takes
        // the attachment enums instead, hence the test for a null current framebuffer.
        gles3().glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, attachments);
    }
    GLES2GraphicsDevice::endFrame();
    getGLES3BufferPool().nextFrame();
}

void GLES3GraphicsDevice::present() {
    swapGles3EglBuffers();
}

void GLES3GraphicsDevice::acquireThreadOwnership() {
    GraphicsDevice::acquireThreadOwnership();
    // Ownership nests: with two acquires and two releases, the context is made current at the
    // first acquire and unbound at the last release.
    if (threadOwnershipDepth == 1) {
        makeGles3EglContextCurrent();
    }
}

void GLES3GraphicsDevice::releaseThreadOwnership() {
    // Recorded before the base class changes the depth, so a release without a matching acquire
    // does not unbind the context.
    const bool held = threadOwnershipDepth > 0;
    GraphicsDevice::releaseThreadOwnership();
    if (held && threadOwnershipDepth == 0) {
        releaseGles3EglContextFromThread();
    }
}

} // namespace vireo

namespace vireo {

// ---- buffers ----

VertexBuffer* GLES3GraphicsDevice::createVertexBuffer() {
    auto* buffer = VIREO_NEW(GLES3VertexBuffer, kMemLabelGfxDevice, *this);
    trackResource(buffer);
    return buffer;
}

// Created on first use and owned by the device. Unlike vertex buffers it is not tracked as a
// resource, so the destructor and the context re-creation handle it explicitly.
DynamicVertexBuffer* GLES3GraphicsDevice::getDynamicVertexBuffer() {
    if (streamingBuffer == nullptr) {
        streamingBuffer = VIREO_NEW(GLES3DynamicVertexBuffer, kMemLabelGfxDevice, *this);
    }
    return streamingBuffer;
}

// ---- GPU skinning ----

GpuSkinningBuffer* GLES3GraphicsDevice::createGpuSkinningBuffer() {
    if (getGles3SkinningLimits().transformFeedbackSkinning == 0) {
        return nullptr;
    }
    return VIREO_NEW(GLES3GpuSkin, kMemLabelGfxDevice, *this);
}

void GLES3GraphicsDevice::deleteGpuSkinningBuffer(GpuSkinningBuffer* buffer) {
    if (buffer != nullptr) {
        // The cast requires a buffer that came from createGpuSkinningBuffer; the same holds for
        // the skinning calls below.
        VIREO_DELETE(static_cast<GLES3GpuSkin*>(buffer), kMemLabelGfxDevice);
    }
}

void GLES3GraphicsDevice::applyGpuSkinning(GpuSkinningBuffer* buffer, bool executeNow) {
    if (buffer != nullptr) {
        static_cast<GLES3GpuSkin*>(buffer)->queue(executeNow);
    }
}

void GLES3GraphicsDevice::updateGpuSkinningSource(GpuSkinningBuffer* buffer, int32_t size, const void* data,
                                                  bool force) {
    if (buffer == nullptr) {
        return;
    }
    auto* skin = static_cast<GLES3GpuSkin*>(buffer);
    // Widened before multiplying so that large meshes cannot overflow 32 bits. For 1000 vertices
    // of 40 bytes, 40000 bytes are needed: 39999 are reported and the previous source stays, while
    // a larger block is accepted.
    const int64_t expected = static_cast<int64_t>(skin->getVertexCount()) * skin->getSourceStride();
    if (size < expected) {
        VIREO_REPORT_ERROR("OpenGL ES 3 skinning: the source vertices are fewer than the skin describes");
        return;
    }
    // The skin's own bone influences are passed back in, so this call replaces vertices only.
    skin->setSourceVertices(data, skin->getBoneInfluences(), force);
}

void GLES3GraphicsDevice::setGpuSkinningBones(GpuSkinningBuffer* buffer, int32_t count,
                                              const Matrix4x4* bones) {
    if (buffer != nullptr) {
        static_cast<GLES3GpuSkin*>(buffer)->setBones(count, bones);
    }
}

void GLES3GraphicsDevice::bindRawTexture2D(uint32_t name) {
    if (activeTextureUnit != 0) {
        gles().glActiveTexture(GL_TEXTURE0);
        activeTextureUnit = 0;
    }
    gles().glBindTexture(GL_TEXTURE_2D, name);
    // The cache must record this bind; otherwise a later texture change could compare against the
    // previous name and wrongly skip its own bind.
    GlesTextureUnitState& unit = glesState.units[0];
    unit.boundTexture = name;
    unit.dimension = 2;
}

// GL may hand a deleted name out again, and a stale entry would make the new texture look already
// bound. Unit 0 is enough, since bindRawTexture2D binds nowhere else.
void GLES3GraphicsDevice::forgetRawTexture2D(uint32_t name) {
    if (glesState.units[0].boundTexture == name) {
        glesState.units[0].boundTexture = 0;
    }
}

bool GLES3GraphicsDevice::drawInstancedArrays(uint32_t mode, int32_t count, int32_t instances) {
    // False tells the caller that nothing was drawn; otherwise the draw starts at vertex 0.
    if (gles3().glDrawArraysInstanced == nullptr) {
        return false;
    }
    gles3().glDrawArraysInstanced(mode, 0, count, instances);
    return true;
}

} // namespace vireo
