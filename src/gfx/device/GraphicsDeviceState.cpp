// The graphics device base's state caches: the state blocks' construction, and the base operations that
// keep the cached render state, lights and fog, the bound render surfaces, the frame statistics and the
// screen size, and the list of tracked resources.

#include "gfx/device/GraphicsDevice.h"

#include "core/log/Log.h"
#include "core/time/Clock.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/VertexBuffer.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// The spot cosine of a light in the reset caches: no direction lies inside the cone.
constexpr float kResetLightSpotCosine = 1.0f;

// Spot cones: the stored angle (degrees, the full cone) becomes the half-angle in radians; the outer cone is
// that half-angle and the inner cone three quarters of it.
constexpr float kSpotAngleDivisor = 720.0f;
constexpr float kSpotPi = 3.14159265358979323846f;
constexpr float kSpotOuterFactor = 1.0f;
constexpr float kSpotInnerFactor = 0.75f;

} // namespace

// ---- construction ----

BuiltinStateBlock::BuiltinStateBlock() {
    // The stage's matrixIsIdentity flag starts at 1, so the matrix has to be set to identity here
    // for the two to agree.
    for (TextureStageState& stage : textureStages) {
        stage.matrix.setIdentity();
    }
    viewMatrix.setIdentity();
    deviceProjectionMatrix.setIdentity();
    // Agrees with the two matrices above: identity times identity. From here on setViewMatrix and
    // setProjectionMatrix recompute the product.
    viewProjectionMatrix.setIdentity();
    std::memset(&lights, 0, sizeof(lights));
}

// Brings the caches to a state in which the base operations can run before a back end has set
// anything: counters cleared, matrices at identity and the resource list empty.
GraphicsDeviceState::GraphicsDeviceState() {
    frameStats.clearCounters();
    savedFrameStats.clearCounters();
    for (TextureUnitCache*& stage : stageTextureUnits) {
        // Every stage points at the one cache inside this same object. A member-wise copy would
        // still point into the source object, which the deleted copy operations rule out.
        stage = &textureUnitCache;
    }
    // The tracked-resource walks stop when they come back to this head, so it must be initialised
    // before any of them runs.
    resources.initAsHead();
    worldMatrix.setIdentity();
    projectionMatrix.setIdentity();
}

// Resets texture stages, lights, ambient colour and the scissor rectangle. The view and projection
// matrices, the viewport, the scissorEnabled flag and the bound surfaces keep their values.
void GraphicsDevice::resetBindingCaches() {
    for (TextureStageState& stage : stateBlock.textureStages) {
        stage = TextureStageState();
        // Needed after the assignment for the same reason as in the constructor: the fresh stage
        // says its matrix is identity.
        stage.matrix.setIdentity();
    }
    std::memset(&stateBlock.lights, 0, sizeof(stateBlock.lights));
    stateBlock.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t& value : scissorRect) {
        value = 0;
    }
    // Must follow the memset, which clears x to 0. A cosine limit of 0 would stand for a cone of
    // 90 degrees to each side instead of an empty one.
    for (Vector4& attenuation : stateBlock.lights.attenuations) {
        attenuation.x = kResetLightSpotCosine;
    }
}

// Points the binding caches at the back buffer without touching any surface's loadState, unlike
// setRenderTargetsWithoutFlags. With no back-buffer colour surface the colour count is 0, yet the
// back buffer still counts as the target.
void GraphicsDevice::bindBackBufferSurfaces() {
    boundColorSurfaces[0] = activeColorSurface;
    for (int i = 1; i < kMaxColorSurfaces; ++i) {
        boundColorSurfaces[i] = nullptr;
    }
    boundColorCount = activeColorSurface != nullptr ? 1 : 0;
    boundDepthSurface = activeDepthSurface;
    backBufferIsTarget = 1;
}

// Records on the bound surfaces that a clear has given them contents. It does nothing while frame
// statistics are not running.
void GraphicsDevice::noteClear(uint32_t flags) {
    if (!areFrameStatsRunning()) {
        return;
    }
    if ((flags & kClearColor) != 0) {
        for (int32_t i = 0; i < boundColorCount; ++i) {
            if (boundColorSurfaces[i] != nullptr) {
                boundColorSurfaces[i]->loadState = kSurfaceLoadCleared;
            }
        }
    }
    // Depth and stencil share one surface and one loadState, so clearing either of them marks the
    // whole surface cleared.
    if ((flags & (kClearDepth | kClearStencil)) != 0 && boundDepthSurface != nullptr) {
        boundDepthSurface->loadState = kSurfaceLoadCleared;
    }
}

// ---- render state ----

void GraphicsDevice::invalidateState() {
    fog.mode = kFogUnknown;
    fog.color = {kDeviceFlipConstant, kDeviceFlipConstant, kDeviceFlipConstant, kDeviceFlipConstant};
    fog.start = kDeviceFlipConstant;
    fog.end = kDeviceFlipConstant;
    fog.density = kDeviceFlipConstant;
}

void GraphicsDevice::setMaxBufferedFrames(int32_t count) {
    maxBufferedFrames = count;
}

// As with the other operations that only call reportUnsupported, the base has no implementation of
// its own. Those that return a state object give null after the report, so callers must be ready
// for a null handle.
void GraphicsDevice::clear(uint32_t, const ColorRGBA&, float, int32_t) {
    reportUnsupported("clear");
}

void GraphicsDevice::setInvertProjectionMatrix(bool invert) {
    setYFlipped(invert);
}

DeviceStateHandle GraphicsDevice::createBlendState(const BlendStateDesc&) {
    reportUnsupported("createBlendState");
    return nullptr;
}

DeviceStateHandle GraphicsDevice::createDepthState(const DepthStateDesc&) {
    reportUnsupported("createDepthState");
    return nullptr;
}

DeviceStateHandle GraphicsDevice::createStencilState(const StencilStateDesc&) {
    reportUnsupported("createStencilState");
    return nullptr;
}

DeviceStateHandle GraphicsDevice::createRasterState(const RasterStateDesc&) {
    reportUnsupported("createRasterState");
    return nullptr;
}

bool GraphicsDevice::resolvesPropertyReferences() const {
    return false;
}

void GraphicsDevice::setBlendStateWithPropertyRef(DeviceStateHandle, const PropertyReference&,
                                                  const PropertySheet*) {
    reportUnsupported("setBlendStateWithPropertyRef");
}

void GraphicsDevice::setBlendState(DeviceStateHandle, float) {
    reportUnsupported("setBlendState");
}

void GraphicsDevice::setRasterState(DeviceStateHandle) {
    reportUnsupported("setRasterState");
}

void GraphicsDevice::setDepthState(DeviceStateHandle) {
    reportUnsupported("setDepthState");
}

void GraphicsDevice::setStencilState(DeviceStateHandle, int32_t) {
    reportUnsupported("setStencilState");
}

void GraphicsDevice::setSRGBWrite(bool enabled) {
    sRGBWrite = enabled ? 1 : 0;
}

bool GraphicsDevice::getSRGBWrite() {
    return sRGBWrite != 0;
}

void GraphicsDevice::setInvertCulling(bool) {
    reportUnsupported("setInvertCulling");
}

void GraphicsDevice::setWireframe(bool enabled) {
    wireframe = enabled ? 1 : 0;
}

bool GraphicsDevice::getWireframe() {
    return wireframe != 0;
}

void GraphicsDevice::setWorldMatrixAndType(const Matrix4x4& matrix, uint32_t type) {
    setWorldMatrix(matrix);
    // Unpacks two fields from one word: bits 0 and 1 are the normalization mode and bit 2 is the
    // backface flag. Type 6 (binary 110) gives mode 2 with the flag set; type 1 gives mode 1
    // without it.
    setNormalizationAndBackface(static_cast<int32_t>(type & 3u), ((type >> 2) & 1u) != 0);
}

void GraphicsDevice::setWorldMatrix(const Matrix4x4& matrix) {
    worldMatrix = matrix;
}

// Keeps the cached view-projection product in step with the new view. Lights already stored are
// not transformed again, because setLight converts them with the view matrix current at that call;
// set the view first, then the lights.
void GraphicsDevice::setViewMatrix(const Matrix4x4& matrix) {
    stateBlock.viewMatrix = matrix;
    multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, stateBlock.viewMatrix,
                      stateBlock.viewProjectionMatrix);
}

void GraphicsDevice::setProjectionMatrix(const Matrix4x4& matrix) {
    // Two copies are kept: this one stays exactly as the caller gave it, for getProjectionMatrix,
    // while the state block's copy is changed in place for the device.
    projectionMatrix = matrix;
    stateBlock.deviceProjectionMatrix = matrix;
    // Passes the current flip state, so a projection set while Y is flipped is adjusted
    // accordingly. It must run before the multiplication below, which uses the adjusted matrix.
    adjustProjectionForDevice(stateBlock.deviceProjectionMatrix.m, isOpenGLStyle != 0, invertProjection != 0);
    multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, stateBlock.viewMatrix,
                      stateBlock.viewProjectionMatrix);
}

// Computed on each call from the two cached matrices, so it needs no update when either of them
// changes.
void GraphicsDevice::getWorldViewMatrix(Matrix4x4& out) {
    multiplyMatrix4x4(stateBlock.viewMatrix, worldMatrix, out);
}

const Matrix4x4* GraphicsDevice::getWorldMatrix() {
    return &worldMatrix;
}

const Matrix4x4* GraphicsDevice::getViewMatrix() {
    return &stateBlock.viewMatrix;
}

const Matrix4x4* GraphicsDevice::getProjectionMatrix() {
    return &projectionMatrix;
}

const Matrix4x4* GraphicsDevice::getDeviceProjectionMatrix() {
    return &stateBlock.deviceProjectionMatrix;
}

void GraphicsDevice::setStateVectorW(float w) {
    // Overwrites the whole vector, so x, y and z return to 0 along with the new w.
    stateVector = {0.0f, 0.0f, 0.0f, w};
}

void GraphicsDevice::setNormalizationAndBackface(int32_t, bool) {
    reportUnsupported("setNormalizationAndBackface");
}

void GraphicsDevice::setFixedFunctionLighting(bool, bool, int32_t) {
    reportUnsupported("setFixedFunctionLighting");
}

void GraphicsDevice::setMaterialWithPropertyRefs(const PropertyReference&, const PropertyReference&,
                                                 const PropertyReference&, const PropertyReference&,
                                                 const PropertyReference&, const PropertySheet*) {
    reportUnsupported("setMaterialWithPropertyRefs");
}

void GraphicsDevice::setMaterial(const ColorRGBA&, const ColorRGBA&, const ColorRGBA&, const ColorRGBA&,
                                 float) {
    reportUnsupported("setMaterial");
}

void GraphicsDevice::setColorWithPropertyRef(const PropertyReference&, const PropertySheet*) {
    reportUnsupported("setColorWithPropertyRef");
}

void GraphicsDevice::setColor(const ColorRGBA&) {
    reportUnsupported("setColor");
}

void GraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

void GraphicsDevice::getViewport(int32_t out[4]) {
    // The array parameter is really a pointer, so the size comes from the member: out must have
    // room for four integers, in the order x, y, width, height.
    std::memcpy(out, viewport, sizeof(viewport));
}

void GraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    scissorRect[0] = x;
    scissorRect[1] = y;
    scissorRect[2] = width;
    scissorRect[3] = height;
    // Setting a rectangle also turns the scissor on; there is no separate enabling call here.
    scissorEnabled = 1;
}

void GraphicsDevice::disableScissor() {
    // The rectangle itself is kept, so getScissorRect still returns the last one set.
    scissorEnabled = 0;
}

bool GraphicsDevice::isScissorEnabled() {
    return scissorEnabled != 0;
}

void GraphicsDevice::getScissorRect(int32_t out[4]) {
    std::memcpy(out, scissorRect, sizeof(scissorRect));
}

// ---- fixed-function lights and fog ----

void GraphicsDevice::disableLights(int32_t firstIndex) {
    if (firstIndex < 0) {
        firstIndex = 0;
    }
    FixedFunctionLights& lights = stateBlock.lights;
    for (int32_t i = firstIndex; i < kMaxFixedFunctionLights; ++i) {
        lights.colors[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        lights.positions[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        lights.spotDirections[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        lights.attenuations[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void GraphicsDevice::setLight(int32_t index, const DeviceLightRecord& light) {
    // An index out of range is dropped silently, so surplus lights do not write past the arrays.
    if (index < 0 || index >= kMaxFixedFunctionLights) {
        return;
    }
    setupFixedFunctionLight(stateBlock.lights, index, light);
}

void GraphicsDevice::setAmbient(const ColorRGBA& color) {
    stateBlock.ambient = color;
}

void GraphicsDevice::setFogWithPropertyRefs(int32_t, const PropertyReference&, const PropertyReference&,
                                            const PropertyReference&, const PropertyReference&,
                                            const PropertySheet*) {
    reportUnsupported("setFogWithPropertyRefs");
}

void GraphicsDevice::enableFog(const FogRecord& record) {
    // Copies the entire record, including its mode, so whether fog is on afterwards depends on the
    // record.
    fog = record;
}

void GraphicsDevice::disableFog() {
    // Changes the mode alone; colour, start, end and density stay in the cache.
    fog.mode = kFogDisabled;
}

// Converts one light record to view space and writes it to slot index of the given block, which
// need not be the device's own. That is why the range test is repeated here although setLight has
// already made it.
void GraphicsDevice::setupFixedFunctionLight(FixedFunctionLights& lights, int32_t index,
                                             const DeviceLightRecord& light) {
    if (index < 0 || index >= kMaxFixedFunctionLights) {
        return;
    }
    const Matrix4x4& view = stateBlock.viewMatrix;
    lights.colors[index] = {light.color.r, light.color.g, light.color.b, light.color.a};
    if (light.type == kLightTypeDirectional) {
        // For a directional light the position field carries a direction, so it goes through
        // multiplyVector3, which is for vectors, not points. It is stored negated, pointing
        // towards the light: a view-space direction of (0, 0, -1) becomes (0, 0, 1).
        const Vector3 d = view.multiplyVector3(light.position);
        lights.positions[index] = {-d.x, -d.y, -d.z, 0.0f};
    } else {
        const Vector3 p = view.multiplyPoint3(light.position);
        // The fourth component tells the two kinds apart: 1 for a light with a place in space, 0
        // for a directional one.
        lights.positions[index] = {p.x, p.y, p.z, 1.0f};
    }
    const float rangeSquared = light.range * light.range;
    if (light.spotAngle > 0.0f) {
        const Vector3 d = view.multiplyVector3(light.spotDirection);
        lights.spotDirections[index] = {-d.x, -d.y, -d.z, 0.0f};
        // Degrees of the full cone to radians of the half-angle: 60 / 720 * 2 * pi is about 0.524,
        // which is 30 degrees.
        const float halfAngle = light.spotAngle / kSpotAngleDivisor * 2.0f * kSpotPi;
        const float outer = std::cos(halfAngle * kSpotOuterFactor);
        const float inner = std::cos(halfAngle * kSpotInnerFactor);
        // Scales the falloff between the two cones. For a 60 degree spot, outer is cos 30 = 0.866
        // and inner is cos 22.5 = 0.924, giving about 17.3. For a very small angle both cosines
        // round to 1 in float, and the test avoids dividing by zero.
        const float reciprocal = inner != outer ? 1.0f / (inner - outer) : 1.0f;
        lights.attenuations[index] = {outer, reciprocal, light.quadraticAttenuation, rangeSquared};
    } else {
        lights.spotDirections[index] = {0.0f, 0.0f, 1.0f, 0.0f};
        // A cosine is never below -1, so with this as the outer limit no direction falls outside
        // the cone. The other terms match the spot case: quadratic attenuation, then squared
        // range.
        lights.attenuations[index] = {kDeviceFlipConstant, 1.0f, light.quadraticAttenuation, rangeSquared};
    }
}

// ---- render surfaces ----

void GraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId, int32_t, int32_t, int32_t,
                                              int32_t, int32_t, int32_t, int32_t) {
    reportUnsupported("createRenderColorSurface");
    // The caller's handle is cleared even though nothing was created, so it does not keep an old
    // or uninitialised value.
    out = nullptr;
}

void GraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId, int32_t, int32_t, int32_t,
                                              int32_t, int32_t, int32_t) {
    reportUnsupported("createRenderDepthSurface");
    out = nullptr;
}

// The base frees nothing; it only clears the caller's handle. A null argument is accepted.
void GraphicsDevice::destroyRenderSurface(RenderSurfaceHandle* surface) {
    if (surface != nullptr) {
        *surface = nullptr;
    }
}

void GraphicsDevice::setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace,
                                      uint32_t) {
    // The base ignores the flags and passes the rest on.
    setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
}

// Works out the new binding in local variables, updates the loadState of surfaces that are being
// unbound, and only then overwrites the cached binding. The mip level and cube face are not used
// here.
void GraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                                  RenderSurfaceHandle depth, int32_t, int32_t) {
    if (colorCount < 0) {
        colorCount = 0;
    }
    if (colorCount > kMaxColorSurfaces) {
        VIREO_REPORT_ERROR("Too many colour surfaces for one render target");
        colorCount = kMaxColorSurfaces;
    }
    // All entries start null and the full array is copied back below, so slots past the new count
    // do not keep surfaces from the previous binding.
    RenderSurfaceHandle newColors[kMaxColorSurfaces] = {};
    for (int32_t i = 0; i < colorCount; ++i) {
        // A null entry, or a null array, stands for the back buffer's colour surface: two colours
        // given as {A, null} bind A and the back buffer.
        newColors[i] = colors != nullptr && colors[i] != nullptr ? colors[i] : activeColorSurface;
    }
    // Nothing requested at all means the back buffer. With a depth surface and no colours the
    // count stays 0, which is a depth-only binding.
    if (colorCount == 0 && depth == nullptr) {
        newColors[0] = activeColorSurface;
        colorCount = 1;
    }
    RenderSurfaceHandle newDepth = depth != nullptr ? depth : activeDepthSurface;

    // Has to run before the cached binding is replaced, since it compares the old surfaces with
    // the new ones. If A, B and depth D were bound and the new set is A with D, only B is changed.
    if (areFrameStatsRunning()) {
        // Surfaces that leave the binding with contents keep them for later.
        auto stillBound = [&](RenderSurfaceHandle surface) {
            // Compares with the resolved surfaces, so a back-buffer surface that was chosen
            // through a null argument also counts as still bound.
            if (surface == newDepth) {
                return true;
            }
            for (int32_t i = 0; i < colorCount; ++i) {
                if (newColors[i] == surface) {
                    return true;
                }
            }
            return false;
        };
        for (int32_t i = 0; i < boundColorCount; ++i) {
            RenderSurfaceHandle old = boundColorSurfaces[i];
            // A surface marked undefined has no contents to preserve, so it stays undefined
            // instead of being promoted to keep-contents.
            if (old != nullptr && !stillBound(old) && old->loadState != kSurfaceLoadUndefined) {
                old->loadState = kSurfaceLoadKeepContents;
            }
        }
        if (boundDepthSurface != nullptr && !stillBound(boundDepthSurface) &&
            boundDepthSurface->loadState != kSurfaceLoadUndefined) {
            boundDepthSurface->loadState = kSurfaceLoadKeepContents;
        }
    }
    for (int i = 0; i < kMaxColorSurfaces; ++i) {
        boundColorSurfaces[i] = newColors[i];
    }
    boundColorCount = colorCount;
    boundDepthSurface = newDepth;
    // The first colour surface decides when there is one, whatever the depth surface is. A
    // depth-only binding counts as the back buffer only if it uses the back buffer's depth.
    backBufferIsTarget = colorCount > 0 ? (newColors[0] == activeColorSurface ? 1 : 0)
                                        : (newDepth == activeDepthSurface ? 1 : 0);
}

void GraphicsDevice::resolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) {
    reportUnsupported("resolveColorSurface");
}

// Marks the contents as not needed, which also stops setRenderTargetsWithoutFlags from turning
// them into keep-contents later. The handle stays valid, and both a null pointer and a null handle
// are accepted.
void GraphicsDevice::discardContents(RenderSurfaceHandle* surface) {
    if (surface != nullptr && *surface != nullptr) {
        (*surface)->loadState = kSurfaceLoadUndefined;
    }
}

void GraphicsDevice::markBoundSurfacesUndefined() {
    for (int32_t i = 0; i < boundColorCount; ++i) {
        if (boundColorSurfaces[i] != nullptr) {
            boundColorSurfaces[i]->loadState = kSurfaceLoadUndefined;
        }
    }
    if (boundDepthSurface != nullptr) {
        boundDepthSurface->loadState = kSurfaceLoadUndefined;
    }
}

RenderSurfaceHandle GraphicsDevice::markSurfaceUndefined(RenderSurfaceHandle surface) {
    if (surface != nullptr) {
        surface->loadState = kSurfaceLoadUndefined;
    }
    // Hands the argument back, null included, so the call can be used inside an expression.
    return surface;
}

void GraphicsDevice::resolveDepthSurface(RenderSurfaceHandle, RenderSurfaceHandle) {
    reportUnsupported("resolveDepthSurface");
}

RenderSurfaceHandle GraphicsDevice::getActiveRenderColorSurface(int32_t index) {
    // Checked against the array size, not boundColorCount; slots past the count hold null, so
    // asking for one gives null as well.
    return index >= 0 && index < kMaxColorSurfaces ? boundColorSurfaces[index] : nullptr;
}

RenderSurfaceHandle GraphicsDevice::getActiveRenderDepthSurface() {
    return boundDepthSurface;
}

RenderSurfaceHandle GraphicsDevice::getBackBufferColorSurface() {
    return activeColorSurface;
}

RenderSurfaceHandle GraphicsDevice::getBackBufferDepthSurface() {
    return activeDepthSurface;
}

void GraphicsDevice::reservedSurfaceOperation() {}

void GraphicsDevice::reservedTargetOperation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

bool GraphicsDevice::isRenderTextureFormatSupported(int32_t) {
    reportUnsupported("isRenderTextureFormatSupported");
    return false;
}

void GraphicsDevice::setSurfaceOption(RenderSurfaceHandle, int32_t, int32_t) {}

// ---- statistics and screen ----

void GraphicsDevice::resetFrameStats() {
    frameStats.clearCounters();
}

// Starts the frame timer and marks both back-buffer surfaces undefined, so a new frame does not
// count on what the previous one left in them.
void GraphicsDevice::beginFrameStats() {
    if (activeColorSurface != nullptr) {
        activeColorSurface->loadState = kSurfaceLoadUndefined;
    }
    if (activeDepthSurface != nullptr) {
        activeDepthSurface->loadState = kSurfaceLoadUndefined;
    }
    frameStats.timerRunning = 1;
    frameStats.startTime = getRealtimeSeconds();
}

void GraphicsDevice::endFrameStats() {
    // An end without a matching begin adds nothing, since startTime would be stale.
    if (frameStats.timerRunning == 0) {
        return;
    }
    frameStats.timerRunning = 0;
    // Adds to the total instead of replacing it, so several begin and end pairs accumulate.
    frameStats.elapsedTime += getRealtimeSeconds() - frameStats.startTime;
}

void GraphicsDevice::saveFrameStats() {
    // The copy includes the timer flag and start time, so restoreFrameStats brings back a running
    // timer as well as the counters. There is one slot: a second save overwrites the first.
    savedFrameStats = frameStats;
}

void GraphicsDevice::restoreFrameStats() {
    frameStats = savedFrameStats;
}

void GraphicsDevice::fetchFrameStats() {}

int32_t GraphicsDevice::getScreenWidth() {
    return screenWidth;
}

int32_t GraphicsDevice::getScreenHeight() {
    return screenHeight;
}

// Changes the screen size only, whereas setScreenSize also records it as the window size.
void GraphicsDevice::setCurrentScreenSize(int32_t width, int32_t height) {
    screenWidth = width;
    screenHeight = height;
}

void GraphicsDevice::setScreenSize(int32_t width, int32_t height) {
    screenWidth = width;
    screenHeight = height;
    windowWidth = width;
    windowHeight = height;
}

void GraphicsDevice::releaseContextObjects() {}

int32_t GraphicsDevice::getDefaultColorFormat() {
    return 0;
}

int32_t GraphicsDevice::getDefaultHDRColorFormat() {
    return 0;
}

void* GraphicsDevice::getNativeDevice() {
    return nullptr;
}

void* GraphicsDevice::getNativeTexture(TextureId texture) {
    return findNativeTexture(texture);
}

int32_t GraphicsDevice::getNativeTextureId(TextureId) {
    return 0;
}

void GraphicsDevice::setDeviceOption(int32_t) {}

// Adds totals the caller has already worked out. Unlike countDraw, it also counts while a dynamic
// batch is being drawn.
void GraphicsDevice::addDrawStats(int32_t primitives, int32_t vertices, int32_t draws) {
    if (!areFrameStatsRunning()) {
        return;
    }
    frameStats.primitives += primitives;
    frameStats.vertices += vertices;
    frameStats.drawCalls += draws;
}

void GraphicsDevice::countDraw(int32_t topology, int32_t indexOrVertexCount, int32_t vertexCount) {
    // Draws issued inside a dynamic batch are skipped, so they do not enter the totals through
    // this path.
    if (!areFrameStatsRunning() || isDrawingDynamicBatch()) {
        return;
    }
    frameStats.drawCalls += 1;
    // Primitives are derived from the number of indices, or of vertices for a draw without
    // indices, according to the topology.
    frameStats.primitives += primitiveCountForTopology(topology, indexOrVertexCount);
    frameStats.vertices += vertexCount;
}

void GraphicsDevice::countRenderTargetChange() {
    if (areFrameStatsRunning()) {
        frameStats.renderTargetChanges += 1;
    }
}

// ---- y flip ----

void GraphicsDevice::setYFlipped(bool flip) {
    const uint8_t value = flip ? 1 : 0;
    // The matrix entries below are negated in place, so repeating the same request would undo the
    // flip. Leaving early makes repeated calls harmless.
    if (value == invertProjection) {
        return;
    }
    invertProjection = value;
    stateBlock.yFlipSign = flip ? kDeviceFlipConstant : 1.0f;
    // Negation is its own inverse: turning the flip on and off again restores these entries
    // without needing the original projection.
    stateBlock.deviceProjectionMatrix.m[5] = -stateBlock.deviceProjectionMatrix.m[5];
    stateBlock.deviceProjectionMatrix.m[13] = -stateBlock.deviceProjectionMatrix.m[13];
}

// ---- tracked resources ----

void GraphicsDevice::trackResource(VertexBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    // Unlinking first means a buffer tracked twice is moved, not inserted twice, so the
    // notifications below reach it once per walk.
    buffer->resourceLink.unlink();
    buffer->resourceLink.insertAfter(resources);
}

void GraphicsDevice::untrackResource(VertexBuffer* buffer) {
    if (buffer != nullptr) {
        buffer->resourceLink.unlink();
    }
}

// Walks the ring and calls handleDeviceReset on each owner. The context-loss, restore and release
// walks have the same shape and differ in the method they call.
void GraphicsDevice::notifyResourcesDeviceLost() {
    for (ListNode* node = resources.next; node != &resources;) {
        // Read before the call, so an owner may unlink its own node while handling it without
        // breaking the walk.
        ListNode* next = node->next;
        // The cast holds for the tracked nodes only. The head is a plain ListNode, and the loop
        // condition stops before it is cast.
        static_cast<DeviceResourceNode*>(node)->owner->handleDeviceReset();
        node = next;
    }
}

void GraphicsDevice::notifyResourcesContextLost() {
    for (ListNode* node = resources.next; node != &resources;) {
        ListNode* next = node->next;
        static_cast<DeviceResourceNode*>(node)->owner->handleContextLoss();
        node = next;
    }
}

void GraphicsDevice::notifyResourcesDeviceRestored() {
    for (ListNode* node = resources.next; node != &resources;) {
        ListNode* next = node->next;
        static_cast<DeviceResourceNode*>(node)->owner->restoreDeviceStorage();
        node = next;
    }
}

void GraphicsDevice::releaseAllDeviceResources() {
    for (ListNode* node = resources.next; node != &resources;) {
        ListNode* next = node->next;
        static_cast<DeviceResourceNode*>(node)->owner->releaseDeviceObjects();
        node = next;
    }
    // The dynamic vertex buffer is released by a separate call after the list, and skipped when
    // there is none.
    if (DynamicVertexBuffer* dynamicBuffer = getDynamicVertexBuffer()) {
        dynamicBuffer->releaseDeviceObjects();
    }
}

int32_t GraphicsDevice::trackedResourceCount() const {
    int32_t count = 0;
    // Counts by walking the list, so the cost grows with the number of tracked buffers; an empty
    // list gives 0.
    for (const ListNode* node = resources.next; node != &resources; node = node->next) {
        ++count;
    }
    return count;
}

} // namespace vireo
