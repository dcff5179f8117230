/*
 * Takes a camera from a culled VisibleSet to a finished picture and keeps the device state
 * consistent around it. Single, cube-face and stereo renders cull in their own way and meet in
 * renderAfterCull, which makes the depth textures, sets the camera up, draws the set, runs the
 * image effects and releases the temporary targets. setupRender is the common step that chooses
 * the target and sends matrices and shader values. Shader globals, frustum planes, hooks and depth
 * shaders are shared by all cameras, so they describe the last camera set up. startRenderLoop
 * creates the pool, scene and registry that the frame functions look up.
 */
#include "render/CameraRendering.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "math/Frustum.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/CameraCulling.h"
#include "render/CameraRenderContext.h"
#include "render/CaptureTextures.h"
#include "render/MaterialTextureDescriber.h"
#include "render/OverrideShaderRendering.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "render/lighting/RendererScene.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/lighting/SkyDrawing.h"
#include "render/sprites/ProjectedSprites.h"
#include "render/sprites/SpriteClasses.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// One instance serves all cameras: setupShaderGlobals overwrites it, so the values belong to the
// camera that was set up last. DeviceStateSaver::restore runs setupRender on the earlier camera to
// bring its values back.
CameraShaderGlobals g_cameraShaderGlobals;
CameraPreRenderHook g_cameraPreRenderHooks[2] = {nullptr, nullptr};
CameraCanvasQueueHook g_cameraCanvasQueueHook = nullptr;
// Derived from the device's view and projection by updateDeviceFrustumPlanes. Setting a device
// matrix does not refresh them, so code that changes matrices directly has to call that function
// afterwards.
Plane g_deviceFrustumPlanes[6];

// The sRGB decoding curve, extended past 1 for high dynamic range colours. For example 0.5 gives
// about 0.214, and 2 takes the last branch and gives 2 to the power 2.4, about 5.28. Negative
// input falls into the linear branch, so pow never gets a negative base.
float cameraRenderingGammaToLinear(float x) {
    if (x <= 0.04045f) {
        return x / 12.92f;
    }
    if (x < 1.0f) {
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    }
    return std::pow(x, 2.4f);
}

// Converts only when the active colour space is 1. Alpha is coverage rather than light and passes
// through unchanged.
ColorRGBA cameraRenderingToActiveColorSpace(const ColorRGBA& color) {
    if (getActiveColorSpace() != 1) {
        return color;
    }
    return {cameraRenderingGammaToLinear(color.r), cameraRenderingGammaToLinear(color.g),
            cameraRenderingGammaToLinear(color.b), color.a};
}

float cameraRenderingClamp(float value, float lo, float hi) {
    return value < lo ? lo : (value > hi ? hi : value);
}

// Clear flags of a clear mode: sky and colour clear everything, depth-only keeps the colour, none clears
// nothing; an unknown mode clears everything.
uint32_t cameraRenderingClearFlags(uint32_t mode) {
    switch (mode) {
    case kClearDepthOnly:
        return kClearDepth | kClearStencil;
    case kClearNone:
        return 0;
    default:
        return kClearColor | kClearDepth | kClearStencil;
    }
}

// The pre-render updates of an explicit render: the optional global hooks.
void cameraRenderingRunPreRenderUpdates() {
    for (CameraPreRenderHook hook : g_cameraPreRenderHooks) {
        if (hook != nullptr) {
            hook();
        }
    }
}

} // namespace

CameraShaderGlobals& getCameraShaderGlobals() {
    return g_cameraShaderGlobals;
}

// Points at the live array, not at a snapshot: the next updateDeviceFrustumPlanes changes what the
// caller sees. Copy the six planes to keep them across a matrix change.
const Plane* getDeviceFrustumPlanes() {
    return g_deviceFrustumPlanes;
}

// ---- explicit and culled renders --------------------------------------------------------------------------

void setCameraPreRenderHooks(CameraPreRenderHook first, CameraPreRenderHook second) {
    // Both slots are replaced at once, and null empties a slot. They run in this order, before the
    // device state is saved or anything is culled.
    g_cameraPreRenderHooks[0] = first;
    g_cameraPreRenderHooks[1] = second;
}

void setCameraCanvasQueueHook(CameraCanvasQueueHook hook) {
    g_cameraCanvasQueueHook = hook;
}

// +x, -x, +y, -y, +z, -z: the rows of each face's rotation from world space into the face's view space
// (which looks down its -z), so that a face sees the cube direction it is named after.
const Vector3 kCubeFaceBasisRows[kCubeFaceCount][3] = {
    {{0.0f, 0.0f, -1.0f}, {0.0f, -1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
    {{0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}},
    {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
    {{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
    {{-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
};

// The complete explicit render: hooks, state save, cull, frame, draw and restore. Passing a shader
// does two things: it goes to the cull as the override, and it adds kCameraRenderOverride, which
// suppresses the pre-render and post-render messages and the screen GUI layer.
void Camera::render(uint32_t flags, Shader* shader, const char* tag) {
    // Without this flag a disabled camera would skip its attachments, final image effects and GUI
    // layer in renderAfterCull.
    flags |= kCameraRenderEvenWhenDisabled;
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    cameraRenderingRunPreRenderUpdates();
    if (g_cameraCanvasQueueHook != nullptr) {
        g_cameraCanvasQueueHook(this);
    }
    DeviceStateSaver saver;
    // The save comes before setCurrentCamera, because the saver records the registry's current
    // camera. The same flag test guards both restores below; restoring without a save would write
    // the saver's initial values to the device.
    if ((flags & kCameraRenderNoStateSave) == 0) {
        saver.save();
    }
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (registry != nullptr) {
        registry->setCurrentCamera(this);
    }
    // An implicit aspect follows the pixel rectangle, so 1920 by 1080 gives about 1.78, and a
    // rectangle of zero height gives 1 instead of a division by zero. This happens before the cull
    // so that culling and drawing use the same projection.
    if (aspectImplicit) {
        const Rect rect = getScreenPixelRect(true);
        aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
        markProjectionDirty();
    }
    VisibleSet set;
    set.init();
    cullWithOverride(shader, tag, set);
    bool openedFrame = false;
    // A render started inside an open frame joins it. Only the call that opened the frame ends it,
    // otherwise the surrounding frame would be closed too early.
    if (device->inFrame == 0) {
        device->beginFrame();
        openedFrame = true;
        if (!device->isValidState()) {
            // A lost device draws nothing; the state saved above goes back as it was.
            device->endFrame();
            if ((flags & kCameraRenderNoStateSave) == 0) {
                saver.restore();
            }
            set.destroy();
            return;
        }
    }
    if (shader != nullptr) {
        flags |= kCameraRenderOverride;
    }
    renderAfterCull(set, flags);
    if ((flags & kCameraRenderNoStateSave) == 0) {
        saver.restore();
    }
    if (openedFrame) {
        device->endFrame();
    }
    set.destroy();
}

// The common path of single, cube and stereo renders. The caller keeps ownership of the set and
// destroys it afterwards, also when this returns early because the camera is invalid or the set
// was not culled.
void Camera::renderAfterCull(VisibleSet& set, uint32_t flags) {
    if (!isValid() || set.culled == 0) {
        return;
    }
    // Message handlers, effects and render callbacks run while the flag is up, and any of them
    // could start this camera again. A nested render would replace the target and the depth
    // textures that the outer one is still using.
    if (isRendering) {
        VIREO_REPORT("A camera render was started again while the camera is rendering", kDiagnosticWarning,
                     getInstanceId());
        return;
    }
    isRendering = true;
    const Vector3 p = getPosition();
    const TimeManager* time = getTimeManager();
    const float inverseDelta = time != nullptr ? time->getInverseDeltaTime() : 0.0f;
    // Velocity is the movement since this camera's previous render times the inverse frame time:
    // 0.5 units at an inverse delta of 60 gives 30 units per second. Without a time manager it is
    // zero.
    velocity = {(p.x - lastPosition.x) * inverseDelta, (p.y - lastPosition.y) * inverseDelta,
                (p.z - lastPosition.z) * inverseDelta};
    lastPosition = p;
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->setCurrentCamera(this);
    }
    // Depth textures come before the main setup because each of them binds its own target and runs
    // setupRender(0). The setup that follows chooses the target again and also prepares the effect
    // chain.
    renderDepthTextures(set);
    setupRender(flags | kCameraRenderPrepareEffects);
    renderVisibleSet(set, nullptr, flags);
    const bool explicitOrEnabled = (flags & kCameraRenderEvenWhenDisabled) != 0 || enabled;
    if (explicitOrEnabled) {
        if (set.overrideShaderId == 0) {
            drawCameraAttachments();
        }
        // The stage after the transparent range, ending in the camera's real target. It belongs
        // after the attachments, so that the effects also apply to sprites and render callbacks.
        renderState->runImageEffects(resolveTargetTexture(), false);
    }
    // setupRender may have chosen an intermediate target of the effect chain. The finished picture
    // is now in the resolved target, so the camera points there again before the GUI layer is
    // drawn. The rendering flag is lowered first too, so the GUI hook does not run under the
    // re-entry guard.
    currentTarget = resolveTargetTexture();
    isRendering = false;
    if (explicitOrEnabled && (flags & kCameraRenderOverride) == 0) {
        drawScreenGuiLayer();
    }
    // The first eye of a stereo render sets this flag so that the second eye still finds the
    // queued draws. Other renders empty the queue here, or the draws would appear again next time.
    if ((flags & kCameraRenderKeepQueuedDraws) == 0) {
        queuedDraws->clear();
    }
    renderState->releaseTemporaryTargets();
    releaseDepthTextures();
}

// Chooses the target and sends matrices and shader values, with two optional parts. Without
// kCameraRenderPrepareEffects the effect chain keeps the targets it has. Without
// kCameraRenderActivateTarget the device's bound target and viewport are left alone, which
// renderDepthTexture relies on when it calls this with 0 after binding its own texture.
void Camera::setupRender(uint32_t flags) {
    highDynamicRangeActive = usesHighDynamicRange();
    const bool effectsTarget = usesIntermediateTargetForEffects();
    if ((flags & kCameraRenderPrepareEffects) != 0) {
        RenderTargetTexture* target = resolveTargetTexture();
        // The effect chain takes over the target's sample count only when the device has
        // multisampled targets and the path is not the light pre-pass. Otherwise, and when there
        // is no target, it is 1.
        const int32_t targetAntiAliasing = target != nullptr &&
                                                   getRenderTargetCaps().hasMultisampledTargets != 0 &&
                                                   getEffectiveRenderPath() != kRenderPathLightPrepass
                                               ? target->antiAliasing
                                               : 1;
        renderState->imageEffects.prepare(effectsTarget, highDynamicRangeActive, targetAntiAliasing);
    }
    currentTarget = nullptr;
    // A null currentTarget stands for the back buffer. When an intermediate target is called for
    // but the chain has none, the camera falls back to its own resolved target.
    if (!rendersDirectlyToBackBuffer(effectsTarget)) {
        RenderTargetTexture* chainTarget = (flags & kCameraRenderSecondEffectTarget) != 0
                                               ? renderState->imageEffects.secondTarget
                                               : renderState->imageEffects.sceneTarget;
        currentTarget = chainTarget != nullptr ? chainTarget : resolveTargetTexture();
    }
    const PixelRect pixels = roundRectToPixels(getScreenPixelRect(false));
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    // The registry keeps the rectangle in the camera's own orientation. Only the copy made below
    // for the device goes through convertViewportToDeviceOrigin.
    if (registry != nullptr) {
        registry->currentViewport[0] = pixels.x;
        registry->currentViewport[1] = pixels.y;
        registry->currentViewport[2] = pixels.width;
        registry->currentViewport[3] = pixels.height;
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    if ((flags & kCameraRenderActivateTarget) != 0) {
        RenderSurfaceHandle surface = activateTargetSurfaces();
        // The back buffer is shared by cameras, so the viewport is this camera's pixel rectangle
        // on the screen. A texture surface uses the render rectangle instead.
        PixelRect viewport =
            (surface == nullptr || surface->isBackBuffer != 0) ? pixels : roundRectToPixels(getRenderRect());
        convertViewportToDeviceOrigin(*device, viewport);
        device->setViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }
    // Both matrices must reach the device before setupShaderGlobals, which extracts the frustum
    // planes from the device's current matrices.
    device->setProjectionMatrix(getProjectionMatrix());
    device->setViewMatrix(getWorldToCameraMatrix());
    setupShaderGlobals();
}

// Fills the shared shader values from the transform, clock, projection and screen rectangle. A
// camera without an entity or transform gets identity matrices, and a missing time manager counts
// as time 0.
void Camera::setupShaderGlobals() {
    CameraShaderGlobals& g = g_cameraShaderGlobals;
    const Vector3 position = getPosition();
    g.worldSpaceCameraPosition = {position.x, position.y, position.z, 0.0f};
    Transform* transform = nullptr;
    if (Entity* entity = getEntity()) {
        transform = static_cast<Transform*>(entity->getTransform());
    }
    if (transform != nullptr) {
        g.worldToCamera = transform->getWorldToLocalMatrix();
        g.cameraToWorldRigid = transform->getRigidLocalToWorldMatrix();
    } else {
        g.worldToCamera.setIdentity();
        g.cameraToWorldRigid.setIdentity();
    }
    // Camera space looks down -z while the transform looks down +z, so z is negated before the
    // transform applies. A point 5 units ahead is (0, 0, -5) in camera space, becomes (0, 0, 5) in
    // the transform's space and then goes to the world.
    Matrix4x4 flip;
    flip.setScale({1.0f, 1.0f, -1.0f});
    multiplyMatrix4x4(g.cameraToWorldRigid, flip, g.cameraSpaceToWorld);
    if (GraphicsDevice* device = getGraphicsDevice()) {
        updateDeviceFrustumPlanes(*device);
    }

    const TimeManager* time = getTimeManager();
    // Time stays in double until each product is formed. Narrowing it first and then multiplying
    // by 32 would enlarge the rounding error of a long-running level.
    const double t = time != nullptr ? time->getTimeSinceLevelLoad() : 0.0;
    const float tf = static_cast<float>(t);
    g.time = {static_cast<float>(t * kShaderTimeScaleSlow), tf, static_cast<float>(2.0 * t),
              static_cast<float>(t * kShaderTimeScaleFast)};
    const float angles[4] = {static_cast<float>(t * kShaderSinScaleA),
                             static_cast<float>(t * kShaderSinScaleB), static_cast<float>(t * 0.5), tf};
    g.sinTime = {std::sin(angles[0]), std::sin(angles[1]), std::sin(angles[2]), std::sin(angles[3])};
    g.cosTime = {std::cos(angles[0]), std::cos(angles[1]), std::cos(angles[2]), std::cos(angles[3])};
    g.fastTime = {static_cast<float>(t * 4.0), static_cast<float>(t * 8.0), static_cast<float>(t * 16.0),
                  static_cast<float>(t * 32.0)};
    // Both deltas are limited before their reciprocals are taken. A paused or missing clock
    // delivers 0, which is first raised to at least kShaderDeltaTimeMin.
    const float dt = cameraRenderingClamp(time != nullptr ? time->getDeltaTime() : 0.0f, kShaderDeltaTimeMin,
                                          kShaderDeltaTimeMax);
    const float sdt = cameraRenderingClamp(time != nullptr ? time->getSmoothedDeltaTime() : 0.0f,
                                           kShaderDeltaTimeMin, kShaderDeltaTimeMax);
    g.deltaTime = {dt, 1.0f / dt, sdt, 1.0f / sdt};

    GraphicsDevice* device = getGraphicsDevice();
    const float nearPlane = getProjectionNear();
    const float farPlane = getProjectionFar();
    const float sign = device != nullptr && device->isYFlipped() ? -1.0f : 1.0f;
    g.projectionParameters = {sign, nearPlane, farPlane, 1.0f / farPlane};
    const Rect pixels = getScreenPixelRect(true);
    const float w = pixels.width;
    const float h = pixels.height;
    // z and w hold one plus the size of a pixel: a width of 1920 gives about 1.00052. A zero width
    // or height gives 0 instead of infinity.
    g.screenParameters = {w, h, w != 0.0f ? 1.0f + 1.0f / w : 0.0f, h != 0.0f ? 1.0f + 1.0f / h : 0.0f};
    const float r = farPlane / nearPlane;
    // Factors that turn a depth buffer value d back into distance. With near 0.5 and far 100, r is
    // 200 and the factors are -199, 200, -1.99 and 2. Then 1 / (x * d + y) runs from 0.005 at d =
    // 0 to 1 at d = 1, as a fraction of the far plane, and 1 / (z * d + w) runs from 0.5 to 100 in
    // world units.
    g.depthBufferParameters = {1.0f - r, r, (1.0f - r) / farPlane, r / farPlane};
    // The colour channels follow the active colour space, while the fourth keeps the unconverted
    // constant.
    const float grey = getActiveColorSpace() == 1 ? cameraRenderingGammaToLinear(kShaderGrey) : kShaderGrey;
    g.grey = {grey, grey, grey, kShaderGrey};
}

// Draws the set either through the callback or through the camera's render context, between the
// two camera messages. setupRender has to run before this, because nothing here sets the matrices.
// The normalization and backface state is reset at the end whichever way the set was drawn.
void Camera::renderVisibleSet(VisibleSet& set, RenderCallback callback, uint32_t flags) {
    if (!isValid()) {
        return;
    }
    if ((flags & kCameraRenderOverride) == 0) {
        MessageData data;
        sendMessage(kCameraPreRenderMessage, &data);
    }
    if (callback != nullptr) {
        callback(*this, *renderState, set);
    } else {
        renderState->render(set.parameters.renderPath, set, false);
    }
    if ((flags & kCameraRenderOverride) == 0) {
        MessageData data;
        sendMessage(kCameraPostRenderMessage, &data);
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setNormalizationAndBackface(0, false);
    }
}

// ---- clearing and sky -------------------------------------------------------------------------------------

void Camera::clear(bool colorOnly) {
    uint32_t flags = cameraRenderingClearFlags(clearMode);
    // Masking leaves at most the colour bit. A camera that clears only depth, or nothing,
    // therefore ends with 0 and returns without touching the target.
    if (colorOnly) {
        flags &= kClearColor;
    }
    if (flags == 0) {
        return;
    }
    const Rect rect = getRenderRect();
    clearCameraRectWithScissor(*this, flags, cameraRenderingToActiveColorSpace(backgroundColor), rect);
}

void Camera::clearAndDrawSky() {
    Material* sky = getSkyMaterialForCamera(*this);
    uint32_t flags;
    switch (clearMode) {
    case kClearToSky:
        // The sky covers the whole background, so clearing colour beneath it would be wasted work.
        // Without a sky material nothing covers it, and the background colour is cleared as well.
        flags = sky != nullptr ? (kClearDepth | kClearStencil) : (kClearColor | kClearDepth | kClearStencil);
        break;
    case kClearDepthOnly:
        flags = kClearDepth | kClearStencil;
        break;
    case kClearNone:
        flags = 0;
        break;
    default:
        flags = kClearColor | kClearDepth | kClearStencil;
        break;
    }
    if (flags != 0) {
        clearCameraRectWithScissor(*this, flags, backgroundColor, getRenderRect());
    }
    if (clearMode == kClearToSky && sky != nullptr) {
        drawSkyForCamera(false, this);
    }
}

void Camera::drawSkyIfSkybox() {
    if (clearMode == kClearToSky && getSkyMaterialForCamera(*this) != nullptr) {
        drawSkyForCamera(false, this);
    }
}

namespace {
// Index 0 is the depth shader and 1 the depth-normals shader. While an entry is null,
// renderDepthTexture returns before it takes a texture from the pool.
Shader* g_depthTextureShaders[2] = {nullptr, nullptr};
} // namespace

Shader* getDepthTextureShader() {
    return g_depthTextureShaders[0];
}

Shader* getDepthNormalsTextureShader() {
    return g_depthTextureShaders[1];
}

void setDepthTextureShaders(Shader* depth, Shader* depthNormals) {
    g_depthTextureShaders[0] = depth;
    g_depthTextureShaders[1] = depthNormals;
}

// The camera entity's own sky wins when its component is enabled and has a material. A disabled or
// empty component falls through to the scene settings. The result is null when neither has one,
// and callers treat that as no sky.
Material* getSkyMaterialForCamera(Camera& camera) {
    if (Entity* entity = camera.getEntity()) {
        auto* own = static_cast<SkyMaterialOverride*>(
            entity->findComponentDerivedFrom(SkyMaterialOverride::kClassId));
        if (own != nullptr && own->isEnabled()) {
            if (Material* material = own->getMaterial()) {
                return material;
            }
        }
    }
    const SceneRenderSettings* settings = getSceneRenderSettings();
    return settings != nullptr ? resolveStored<Material>(settings->skyMaterial, settings, "skyMaterial")
                               : nullptr;
}

void drawSkyForCamera(bool clearDepth, Camera* camera) {
    if (camera == nullptr || getSkyMaterialForCamera(*camera) == nullptr) {
        return;
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // The sky gets a projection built from the camera's near clip distance. The device's matrices
    // change here, so the frustum planes are refreshed before drawCameraSky runs.
    Matrix4x4 projection;
    camera->computeProjectionForNear(camera->nearClip, projection);
    device->setProjectionMatrix(projection);
    device->setViewMatrix(camera->getWorldToCameraMatrix());
    updateDeviceFrustumPlanes(*device);
    if (clearDepth) {
        clearRenderTarget(kRenderClearDepth | kRenderClearStencil, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    }
    drawCameraSky(getSkyMaterialForCamera(*camera), *camera);
}

// ---- depth textures and attachments -----------------------------------------------------------------------

uint32_t selectDepthTextureMode(uint32_t requested, RenderPath path, bool nativeDepthTexture) {
    // Paths other than the light pre-pass keep the request as it is. In the light pre-pass, a
    // request for both textures becomes 0 with a native depth texture, so no extra pass is drawn.
    // Without one it becomes depth only, and the depth bit is added even when nothing was
    // requested.
    if (path != kRenderPathLightPrepass) {
        return requested;
    }
    // The light pre-pass provides the depth-normals texture, and the depth texture too when the device
    // samples its depth buffer directly.
    uint32_t mode =
        nativeDepthTexture ? (requested & ~kCameraDepthTexture) : (requested | kCameraDepthTexture);
    return mode & ~kCameraDepthNormalsTexture;
}

// Draws the depth textures this camera needs before its main pass. The soft particle keyword is
// global, so it is switched off first; otherwise the previous camera's choice would carry over
// into this one.
void Camera::renderDepthTextures(VisibleSet& set) {
    setGlobalShaderKeyword(kSoftParticlesKeywordIndex, false);
    const bool softParticles = getSoftParticlesQuality();
    uint32_t mode = depthTextureFlags;
    const RenderPath path = getEffectiveRenderPath();
    const GraphicsCaps& caps = getGraphicsCaps();
    // Decided before the mode is reduced: in the light pre-pass the mode can become 0 and return
    // early, yet soft particles still have depth to read. On the other paths the keyword waits
    // until it is known that a depth texture is wanted and supported.
    if (path == kRenderPathLightPrepass && softParticles) {
        setGlobalShaderKeyword(kSoftParticlesKeywordIndex, true);
    }
    mode = selectDepthTextureMode(mode, path, caps.hasNativeDepthTexture != 0);
    if (mode == 0 || !areRenderTargetsAvailable() || caps.shaderLevel < 20 || caps.hasDepthTextures == 0) {
        return;
    }
    if (softParticles && (mode & kCameraDepthTexture) != 0) {
        setGlobalShaderKeyword(kSoftParticlesKeywordIndex, true);
    }
    if (!isValid()) {
        return;
    }
    if ((mode & kCameraDepthTexture) != 0) {
        renderDepthTexture(set, depthTexture, 1, getDepthTextureShader(), {1.0f, 1.0f, 1.0f, 1.0f},
                           kDepthTexturePropertyId);
    }
    if ((mode & kCameraDepthNormalsTexture) != 0) {
        renderDepthTexture(set, depthNormalsTexture, 0, getDepthNormalsTextureShader(),
                           {kDepthNormalsClearValue, kDepthNormalsClearValue, 1.0f, 1.0f},
                           kDepthNormalsTexturePropertyId);
    }
    GraphicsDevice* device = getGraphicsDevice();
    // On these renderer types the camera's target is bound again at once, in place of the depth
    // texture that was just drawn.
    if (device != nullptr && (mode & 3) != 0 &&
        (device->rendererType == 8 || device->rendererType == 10 || device->rendererType == 11)) {
        RenderTargetTexture::setActive(currentTarget, 0, -1, 0);
    }
}

// Draws the culled nodes with a replacement shader into a pooled texture kept in slot. The slot is
// null after a failed allocation; a successful one stays with the camera until
// releaseDepthTextures or the next call for the same slot.
void Camera::renderDepthTexture(VisibleSet& set, RenderTargetTexture*& slot, int32_t format, Shader* shader,
                                const ColorRGBA& clearColor, int32_t globalPropertyId) {
    // The texture goes to the shaders under globalPropertyId once global property sheets exist.
    (void)globalPropertyId;
    if (shader == nullptr) {
        return;
    }
    RenderTargetPool* pool = getRenderTargetPool();
    if (pool == nullptr) {
        return;
    }
    // A texture left from an earlier pass goes back to the pool before the slot is overwritten, or
    // the pool would never see it again.
    if (slot != nullptr) {
        pool->releaseTemporary(slot);
        slot = nullptr;
    }
    slot = pool->getTemporary(-1, -1, 1, format, 0, 1, 1);
    if (slot == nullptr) {
        return;
    }
    slot->setFilterMode(0);
    RenderTargetTexture::setActive(slot, 0, -1, 0);
    clearRenderTarget(kClearColor | kClearDepth | kClearStencil, clearColor, 1.0f, 0);
    // Passing 0 sends the camera's matrices and shader values without activating a target, so the
    // depth texture bound above stays the one drawn into.
    setupRender(0);
    renderWithOverrideShader(set.nodes.data(), set.nodes.size(), shader, kDepthTextureOverrideTag);
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setNormalizationAndBackface(0, false);
    }
}

namespace {

// What a cube render changes on the camera and the device, kept for the restore.
struct CameraCubeRender {
    DeviceStateSaver saver;
    FrameScope scope;
    int32_t savedPath = -1;
    float savedFieldOfView = 0.0f;
    float savedAspect = 1.0f;
    bool savedAspectImplicit = true;
};

// Saves the device state and the camera fields a face render changes, sets the face's field of view and
// a square aspect (the light pre-pass becomes forward) and opens a frame when none is open. False when the
// device state is not valid: the frame scope is closed and the camera fields are back.
bool cameraCubeRenderBegin(Camera& camera, CameraCubeRender& cube) {
    // Saved before the registry's current camera changes, because the saver records that camera's
    // id for the restore.
    cube.saver.save();
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->setCurrentCamera(&camera);
    }
    cube.savedPath = camera.renderPathSetting;
    cube.savedFieldOfView = camera.fieldOfView;
    cube.savedAspect = camera.aspect;
    cube.savedAspectImplicit = camera.aspectImplicit;
    camera.fieldOfView = kCubeFaceFieldOfView;
    camera.aspect = 1.0f;
    camera.aspectImplicit = false;
    // The fields above are written directly, so the matrices derived from them have to be marked
    // stale by hand. Otherwise the faces would be drawn with the old field of view and aspect.
    camera.projectionDirty = true;
    camera.worldToClipDirty = true;
    if (camera.getEffectiveRenderPath() == kRenderPathLightPrepass) {
        camera.renderPathSetting = kRenderPathForward;
    }
    beginFrameScope(cube.scope);
    if (cube.scope.valid) {
        return true;
    }
    endFrameScope(cube.scope);
    camera.renderPathSetting = cube.savedPath;
    camera.fieldOfView = cube.savedFieldOfView;
    camera.aspect = cube.savedAspect;
    camera.aspectImplicit = cube.savedAspectImplicit;
    camera.projectionDirty = true;
    camera.worldToClipDirty = true;
    return false;
}

// Renders each face of faceMask from the camera's position: with faceTarget, that face of it becomes the
// device's target first (otherwise the caller's target stays bound); afterFace(face) runs after each.
template <typename AfterFace>
void cameraCubeRenderFaces(Camera& camera, GraphicsDevice& device, RenderTargetTexture* faceTarget,
                           uint32_t faceMask, AfterFace&& afterFace) {
    // The position is read once, before the loop replaces the view matrix, so the faces share one
    // centre.
    const Vector3 p = camera.getPosition();
    Matrix4x4 translation;
    translation.setTranslation({-p.x, -p.y, -p.z});
    for (int32_t face = 0; face < kCubeFaceCount; ++face) {
        // Bit n of the mask selects face n. A mask of 0x21 renders face 0 (+x) and face 5 (-z) and
        // skips the other four.
        if ((faceMask >> face & 1u) == 0) {
            continue;
        }
        camera.cubeFace = face;
        if (faceTarget != nullptr) {
            RenderTargetTexture::setActive(faceTarget, 0, face, 0);
        }
        device.setInvertCulling(true);
        Matrix4x4 rotation;
        rotation.setIdentity();
        for (int32_t r = 0; r < 3; ++r) {
            rotation.at(r, 0) = kCubeFaceBasisRows[face][r].x;
            rotation.at(r, 1) = kCubeFaceBasisRows[face][r].y;
            rotation.at(r, 2) = kCubeFaceBasisRows[face][r].z;
        }
        Matrix4x4 view;
        // The view moves the camera to the origin and then rotates. For face 0, a point 5 units
        // along +x from the camera becomes (5, 0, 0) and then (0, 0, -5), straight ahead in a view
        // space that looks down -z.
        multiplyMatrix4x4(rotation, translation, view);
        camera.setWorldToCameraMatrix(view);
        // Each face looks in another direction and so needs its own cull and its own set. The set
        // is destroyed before afterFace, which can rely only on the picture left in the bound
        // target.
        VisibleSet set;
        set.init();
        CullRequest request;
        request.camera = &camera;
        // The two values differ in the bit of value 2, which is set when the camera uses occlusion
        // culling.
        request.flags = camera.occlusionCulling ? 7u : 5u;
        camera.cullInternal(request, set);
        camera.renderAfterCull(set, kCameraRenderEvenWhenDisabled);
        set.destroy();
        afterFace(face);
    }
}

// Puts the camera fields back, makes the view implicit and every matrix dirty, restores the device state
// and the culling order. The frame scope stays open for the caller to close.
void cameraCubeRenderRestore(Camera& camera, CameraCubeRender& cube, GraphicsDevice& device) {
    // The camera's fields come back before the device state. The saver's restore runs setupRender
    // on the camera that was current earlier, and if that is this camera, it must already see its
    // own field of view and aspect instead of those of a cube face.
    camera.fieldOfView = cube.savedFieldOfView;
    camera.renderPathSetting = cube.savedPath;
    camera.aspect = cube.savedAspect;
    camera.aspectImplicit = cube.savedAspectImplicit;
    camera.viewDirty = true;
    camera.projectionDirty = true;
    camera.worldToClipDirty = true;
    camera.viewImplicit = true;
    cube.saver.restore();
    device.setInvertCulling(false);
}

} // namespace

// Renders straight into the faces of a cube render texture. A wrong target is reported, whereas a
// missing device or capability returns false silently, and both happen before any state is
// changed.
bool Camera::renderIntoCubeFaces(RenderTargetTexture* cube, uint32_t faceMask) {
    if (cube == nullptr || cube->getDimension() != kTextureDimensionCube) {
        VIREO_REPORT("A camera can render cube faces only into a cube render texture", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    const GraphicsCaps& caps = getGraphicsCaps();
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || caps.hasRenderTextures == 0 || caps.hasRenderToCubeMap == 0 ||
        caps.restrictsCubeRendering != 0) {
        return false;
    }
    CameraCubeRender state;
    if (!cameraCubeRenderBegin(*this, state)) {
        return false;
    }
    // The faces are drawn in place, so nothing has to be done after each one.
    cameraCubeRenderFaces(*this, *device, cube, faceMask, [](int32_t) {});
    cameraCubeRenderRestore(*this, state, *device);
    endFrameScope(state.scope);
    return true;
}

// Renders each face into a flat temporary target and copies its pixels into the cubemap. After the
// pool has handed out that target, each exit has to give it back.
bool Camera::renderIntoCubeTexture(CubeTexture* cubemap, uint32_t faceMask) {
    if (cubemap == nullptr) {
        VIREO_REPORT("A camera needs a cubemap to render into", kDiagnosticError, getInstanceId());
        return false;
    }
    if (cubemap->getBytesPerPixel() == 0) {
        VIREO_REPORT("A camera can render only into a cubemap of uncompressed 24-bit or 32-bit colour",
                     kDiagnosticError, getInstanceId());
        return false;
    }
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetPool* pool = getRenderTargetPool();
    if (device == nullptr || pool == nullptr || getGraphicsCaps().hasRenderTextures == 0) {
        return false;
    }
    const int32_t size = cubemap->getWidth();
    // One square target of this size serves all faces, so width and height must agree, and the
    // copy needs pixel storage to write into.
    if (size <= 0 || cubemap->height != size || cubemap->getPixelData() == nullptr) {
        VIREO_REPORT("A camera can render only into a cubemap whose faces are square and have a size",
                     kDiagnosticError, getInstanceId());
        return false;
    }
    // This route goes to renderAfterCull without passing through Camera::render, so it runs the
    // pre-render hooks itself.
    cameraRenderingRunPreRenderUpdates();
    RenderTargetTexture* temp = pool->getTemporary(size, size, 1, 0, 0, 0, 1);
    if (temp == nullptr) {
        VIREO_REPORT("A camera could not get a render target to render the cubemap faces into",
                     kDiagnosticError, getInstanceId());
        return false;
    }
    CameraCubeRender state;
    if (!cameraCubeRenderBegin(*this, state)) {
        pool->releaseTemporary(temp);
        return false;
    }
    // The target is bound once, and null is passed as the face target below. The faces are drawn
    // over one another, so each has to be copied out before the next one starts.
    RenderTargetTexture::setActive(temp, 0, -1, 0);
    const bool flip = device->isYFlipped();
    cameraCubeRenderFaces(*this, *device, nullptr, faceMask, [&](int32_t face) {
        cubemap->copyActiveTargetToFace(face, 0, 0, size, size, 0, 0, flip, 0);
    });
    cameraCubeRenderRestore(*this, state, *device);
    pool->releaseTemporary(temp);
    // The copies above change the cubemap face by face, and a single applyChanges after the loop
    // covers them all.
    cubemap->setUpdateFlag(1);
    cubemap->applyChanges();
    endFrameScope(state.scope);
    return true;
}

void Camera::addImageEffect(const ImageEffectEntry& entry) {
    if (renderState != nullptr) {
        renderState->imageEffects.addEffect(entry);
    }
}

void Camera::removeImageEffect(Component* object, ImageEffectCallback callback) {
    if (renderState != nullptr) {
        renderState->imageEffects.removeEffect(object, callback);
    }
}

// The pointers are cleared even without a pool, so that a later render does not hand back a
// texture it no longer holds.
void Camera::releaseDepthTextures() {
    if (RenderTargetPool* pool = getRenderTargetPool()) {
        pool->releaseTemporary(depthTexture);
        pool->releaseTemporary(depthNormalsTexture);
    }
    depthTexture = nullptr;
    depthNormalsTexture = nullptr;
}

void Camera::drawCameraAttachments() {
    drawProjectedSpritesForCamera(*this);
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->runRenderCallbacks();
    }
}

namespace {

ScreenGuiLayerDrawHook g_screenGuiLayerDrawHook = nullptr;

} // namespace

void setScreenGuiLayerDrawHook(ScreenGuiLayerDrawHook hook) {
    g_screenGuiLayerDrawHook = hook;
}

void Camera::drawScreenGuiLayer() {
    // The screen GUI lies above the render layer: it installs the draw of the entity's layer.
    if (g_screenGuiLayerDrawHook != nullptr) {
        g_screenGuiLayerDrawHook(*this);
    }
}

// Makes this camera current and binds its target, viewport and matrices without drawing. The
// effect chain is not prepared, so the targets it already has are used.
void Camera::makeCurrentAndSetup() {
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->setCurrentCamera(this);
    }
    setupRender(kCameraRenderEvenWhenDisabled | kCameraRenderActivateTarget);
}

// ---- stereo -----------------------------------------------------------------------------------------------

void Camera::renderStereo(uint32_t flags) {
    CameraStereoParameters parameters;
    getStereoParameters(parameters);
    // Copies, not references: the loops below replace the camera's matrices for each eye, and
    // these are what is written back at the end.
    const Matrix4x4 savedView = getWorldToCameraMatrix();
    const Matrix4x4 savedProjection = getProjectionMatrix();
    const bool savedViewImplicit = viewImplicit;
    const bool savedProjectionImplicit = projectionImplicit;
    VisibleSet sets[2];
    sets[0].init();
    sets[1].init();
    const float s = stereoEyeDistance * 0.5f * nearClip / stereoFocusDistance;
    const float halfWidth = std::tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f) * nearClip * aspect;
    const float shift = -s / halfWidth;
    Matrix4x4 views[2];
    Matrix4x4 projections[2];
    const uint32_t cullFlags =
        occlusionCulling ? (kCullLightsAndShadows | kCullUseOcclusion) : kCullLightsAndShadows;
    for (int eye = 0; eye < 2; ++eye) {
        // k is -1 for eye 0 and +1 for eye 1, so the two eyes are moved by equal amounts in
        // opposite directions.
        const float k = static_cast<float>(2 * eye - 1);
        views[eye] = savedView;
        views[eye].at(0, 3) += k * stereoEyeDistance * 0.5f;
        projections[eye] = savedProjection;
        projections[eye].at(0, 2) += k * shift;
        setWorldToCameraMatrix(views[eye]);
        setProjectionMatrix(projections[eye]);
        CullRequest request;
        request.camera = this;
        request.flags = cullFlags;
        cullInternal(request, sets[eye]);
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (enabled && device != nullptr) {
        for (int eye = 0; eye < 2; ++eye) {
            device->setStereoTarget(eye);
            // The cull loop leaves the second eye's matrices on the camera, so each eye's pair is
            // set again before its set is drawn.
            setWorldToCameraMatrix(views[eye]);
            setProjectionMatrix(projections[eye]);
            // The first eye keeps the queued draws for the second, whose render then empties the
            // queue.
            renderAfterCull(sets[eye], flags | (eye == 0 ? kCameraRenderKeepQueuedDraws : 0u));
        }
        device->setStereoTarget(0);
    }
    // The matrices and their implicit flags are written directly, and everything is marked stale
    // so that no matrix derived from an eye's view or projection survives.
    viewImplicit = savedViewImplicit;
    projectionImplicit = savedProjectionImplicit;
    worldToCameraMatrix = savedView;
    projectionMatrix = savedProjection;
    viewDirty = true;
    projectionDirty = true;
    worldToClipDirty = true;
    sets[0].destroy();
    sets[1].destroy();
}

// ---- device state -----------------------------------------------------------------------------------------

void DeviceStateSaver::save() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    device->getViewport(viewport);
    activeTarget = device->activeRenderTargets[0];
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    // The camera is kept by id rather than by pointer, so that a camera destroyed in the meantime
    // is found missing on restore instead of being followed.
    currentCameraId = registry != nullptr ? registry->currentCameraId : 0;
    world = *device->getWorldMatrix();
    view = *device->getViewMatrix();
    projection = *device->getProjectionMatrix();
}

void DeviceStateSaver::restore() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // The earlier camera's setup runs first, for its shader values and current target. It also
    // sets the view and projection, which is why the saved matrices are written after it. If the
    // id no longer finds a camera, the current camera becomes none.
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->currentCameraId = currentCameraId;
        if (Camera* camera = registry->getCurrentCamera()) {
            camera->setupRender(0);
        } else {
            registry->currentCameraId = 0;
        }
    }
    // The viewport follows the target, so the saved rectangle stands whatever binding the target
    // does to it.
    RenderTargetTexture::setActive(activeTarget, 0, -1, 0);
    device->setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    device->setProjectionMatrix(projection);
    device->setViewMatrix(view);
    device->setWorldMatrix(world);
    updateDeviceFrustumPlanes(*device);
}

// Covers only the three matrices; target, viewport and current camera stay the caller's concern.
void DeviceMatrixSaver::save() {
    world = *device.getWorldMatrix();
    view = *device.getViewMatrix();
    projection = *device.getProjectionMatrix();
}

void DeviceMatrixSaver::restore() {
    device.setProjectionMatrix(projection);
    device.setViewMatrix(view);
    device.setWorldMatrix(world);
    updateDeviceFrustumPlanes(device);
}

// Leaves the world matrix out, so a world matrix set between save and restore stays in force.
void ViewProjectionSaver::save() {
    view = *device.getViewMatrix();
    projection = *device.getProjectionMatrix();
}

void ViewProjectionSaver::restore() {
    device.setProjectionMatrix(projection);
    device.setViewMatrix(view);
    updateDeviceFrustumPlanes(device);
}

// ---- device routines --------------------------------------------------------------------------------------

void setNormalizedOrthoOnDevice(float nearPlane, float farPlane, bool noOffset, GraphicsDevice& device) {
    // Builds a projection in which the viewport runs from 0 to 1 in both directions, with an
    // identity view.
    float dx = 0.0f;
    float dy = 0.0f;
    if (device.hasHalfTexelOffset != 0 && !noOffset) {
        int32_t viewport[4];
        device.getViewport(viewport);
        // Half a pixel measured in the 0 to 1 range: a viewport 800 wide gives 0.000625. An empty
        // viewport gives no offset instead of a division by zero. The vertical offset changes sign
        // on the back buffer, where no render target is active.
        dx = viewport[2] != 0 ? 0.5f / static_cast<float>(viewport[2]) : 0.0f;
        dy = viewport[3] != 0 ? 0.5f / static_cast<float>(viewport[3]) : 0.0f;
        if (device.activeRenderTargets[0] == nullptr) {
            dy = -dy;
        }
    }
    Matrix4x4 projection;
    projection.setOrthographic(dx, dx + 1.0f, dy, dy + 1.0f, nearPlane, farPlane);
    device.setProjectionMatrix(projection);
    Matrix4x4 identity;
    identity.setIdentity();
    device.setViewMatrix(identity);
}

// One unit is one pixel, in the rectangle's own coordinates: a vertex at (rect.x, rect.y) lands on
// the left bottom corner of the viewport.
void makePixelOrthoMatrix(const Rect& rect, Matrix4x4& out) {
    out.setOrthographic(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, kPixelOrthoNear,
                        kPixelOrthoFar);
}

void applyHalfTexelOffset(bool flipY, Matrix4x4& matrix) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || device->hasHalfTexelOffset == 0) {
        return;
    }
    const float b = kHalfTexelOffset;
    const float c = device->activeRenderTargets[0] != nullptr ? b : kHalfTexelOffsetBackBuffer;
    // Scaling the offset by the matrix's diagonal turns pixels into clip units. For a rectangle
    // 800 wide, at(0, 0) is 2 / 800, so the shift is 0.0025 times the offset. The scale must
    // therefore be final before this runs, and a second call would shift the picture again.
    matrix.at(0, 3) -= matrix.at(0, 0) * b;
    matrix.at(1, 3) -= matrix.at(1, 1) * (flipY ? -c : c);
}

void loadPixelOrthoOnDevice(const Rect& rect, GraphicsDevice& device, bool identityView, bool flipY) {
    Matrix4x4 projection;
    makePixelOrthoMatrix(rect, projection);
    applyHalfTexelOffset(flipY, projection);
    device.setProjectionMatrix(projection);
    if (identityView) {
        Matrix4x4 identity;
        identity.setIdentity();
        device.setViewMatrix(identity);
    }
}

// Extracts the planes from the device's own form of the projection, read with
// getDeviceProjectionMatrix, not from the matrix passed to setProjectionMatrix. The row-based
// multiply takes its operands in the opposite order, so the two branches give the same product.
void updateDeviceFrustumPlanes(GraphicsDevice& device) {
    Matrix4x4 viewProjection;
    const Matrix4x4& projection = *device.getDeviceProjectionMatrix();
    const Matrix4x4& view = *device.getViewMatrix();
    if (isSimd4MathEnabled()) {
        multiplyMatrix4x4Rows(view, projection, viewProjection);
    } else {
        multiplyMatrix4x4(projection, view, viewProjection);
    }
    extractFrustumPlanes(viewProjection, g_deviceFrustumPlanes);
}

// Flips a bottom-based rectangle to the top-based origin of the back buffer, in place. Texture
// targets, and OpenGL-style devices that are not flipped, keep theirs. Calling it twice on one
// rectangle would undo the flip.
void convertViewportToDeviceOrigin(GraphicsDevice& device, PixelRect& rect) {
    if ((device.isOpenGLStyle != 0 && !device.isYFlipped()) || device.activeRenderTargets[0] != nullptr) {
        return;
    }
    int32_t height;
    if (device.rendererType == 1 || device.rendererType == 2 || device.rendererType == 16) {
        height = device.getScreenHeight();
    } else {
        const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
        height = registry != nullptr ? static_cast<int32_t>(registry->windowRect.height)
                                     : device.getScreenHeight();
    }
    // With a height of 1080, a rectangle at y 100 and 200 high has edges at 980 and 780, so it
    // becomes y 780 with height 200. One at y 900 and 300 high has edges at 180 and -120; the top
    // is cut at 0 and the height becomes 180.
    const int32_t a = height - rect.y;
    const int32_t b = height - rect.y - rect.height;
    int32_t y = a < b ? a : b;
    if (y < 0) {
        y = 0;
    }
    rect.height = (a > b ? a : b) - y;
    rect.y = y;
}

void setWindowPixelViewportAndOrtho() {
    GraphicsDevice* device = getGraphicsDevice();
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (device == nullptr || registry == nullptr) {
        return;
    }
    PixelRect rect = roundRectToPixels(registry->windowRect);
    // Copied before the conversion below changes rect. The projection works in window coordinates,
    // while the viewport needs the device's origin.
    const Rect window{static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                      static_cast<float>(rect.height)};
    convertViewportToDeviceOrigin(*device, rect);
    device->setViewport(rect.x, rect.y, rect.width, rect.height);
    loadPixelOrthoOnDevice(window, *device, true, false);
}

void setViewportFromRect(const Rect& rect) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    PixelRect pixels = roundRectToPixels(rect);
    convertViewportToDeviceOrigin(*device, pixels);
    device->setViewport(pixels.x, pixels.y, pixels.width, pixels.height);
}

// ---- the frame
// ----------------------------------------------------------------------------------------------

namespace {

// Gives the rectangle in the camera's orientation, without the conversion to the device's origin.
// Without a current camera it returns false and leaves the output untouched.
bool renderLoopCurrentCameraPixelRect(int32_t out[4]) {
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    const Camera* camera = registry != nullptr ? registry->getCurrentCamera() : nullptr;
    if (camera == nullptr) {
        return false;
    }
    const PixelRect rect = roundRectToPixels(camera->getScreenPixelRect(false));
    out[0] = rect.x;
    out[1] = rect.y;
    out[2] = rect.width;
    out[3] = rect.height;
    return true;
}

// Applies the current camera's rectangle in device coordinates. Without a current camera the
// device keeps the viewport it has.
void renderLoopBackBufferViewport(GraphicsDevice& device) {
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    const Camera* camera = registry != nullptr ? registry->getCurrentCamera() : nullptr;
    if (camera == nullptr) {
        return;
    }
    PixelRect rect = roundRectToPixels(camera->getScreenPixelRect(false));
    convertViewportToDeviceOrigin(device, rect);
    device.setViewport(rect.x, rect.y, rect.width, rect.height);
}

} // namespace

// Creates the objects that rendering looks up through global getters. The hooks let the render
// target code ask for the current camera's rectangle without knowing the camera class.
void startRenderLoop() {
    RenderTargetCameraHooks hooks;
    hooks.currentCameraPixelRect = renderLoopCurrentCameraPixelRect;
    hooks.applyBackBufferViewport = renderLoopBackBufferViewport;
    setRenderTargetCameraHooks(hooks);
    createRenderTargetPool();
    installMaterialTextureDescriber();
    createRendererScene();
    createQueuedRenderableRegistry();
}

// Registry, scene and pool go in the reverse order of their creation. The empty hooks at the end
// detach the render target code from the functions in this unit.
void stopRenderLoop() {
    destroyQueuedRenderableRegistry();
    destroyRendererScene();
    destroyRenderTargetPool();
    setMaterialTextureDescriber(nullptr);
    resetImageEffectState();
    resetSpriteDrawingState();
    setRenderTargetCameraHooks(RenderTargetCameraHooks{});
}

// Renders one frame and returns its statistics, or default statistics without a device. The
// texture cameras go before the screen cameras, so that what they draw can be sampled on screen in
// the same frame.
FrameStats renderCamerasForFrame() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return FrameStats();
    }
    device->resetFrameStats();
    device->beginFrameStats();
    // Read before beginFrame changes it. A frame that the caller had already opened stays open
    // when this returns.
    const bool openedFrame = device->inFrame == 0;
    if (openedFrame) {
        device->beginFrame();
    }
    // A device in an invalid state skips only the cameras. Releasing the captures, ending the
    // scene's frame and closing the device frame still happen, so the next frame starts from the
    // same point.
    if (device->isValidState()) {
        renderTextureCameras();
        renderScreenCameras();
    }
    // A screen copy of the capture passes lives for the frame that made it.
    releaseCaptureTextures();
    if (RendererScene* scene = getRendererScene()) {
        scene->endFrameVisibility();
    }
    if (openedFrame) {
        device->endFrame();
    }
    device->endFrameStats();
    return device->getFrameStats();
}

String formatFrameDrawCounts(const FrameStats& stats) {
    // The fixed text takes 58 characters and four 32-bit counts at most 44 more, so the line fits.
    // snprintf would cut a longer one and still terminate it.
    char text[160];
    std::snprintf(text, sizeof(text), "Frame draws: %d draw calls, %d batched, %d primitives, %d vertices",
                  stats.drawCalls, stats.batches, stats.primitives, stats.vertices);
    return String(text);
}

void logFrameDrawCounts(const FrameStats& stats) {
    logPrintf("%s\n", formatFrameDrawCounts(stats).c_str());
}

} // namespace vireo
