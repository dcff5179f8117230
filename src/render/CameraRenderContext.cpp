/*
 * Draws one camera's visible set: the nodes become opaque and transparent draw records, and the
 * chosen render path draws each range. A render call fills the queues first, then runs opaque
 * items, sky, opaque-stage image effects, transparent items and finally the additions to the depth
 * textures. The steps share the context's queue range, view data and visible-set pointer, so these
 * must be set before a path function runs. The remaining functions handle temporary targets,
 * image-effect targets, frame scopes, scissored clears, per-layer far distances and the
 * override-shader draws into depth textures.
 */
#include "render/CameraRenderContext.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/time/Clock.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/CameraRendering.h"
#include "render/OverrideShaderRendering.h"
#include "render/RenderPaths.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "world/entities/Component.h"
#include "world/entities/Entity.h"

namespace vireo {

CameraRenderContext::CameraRenderContext(Camera* owner)
    : camera(owner), self(this), opaqueItems(kMemLabelRenderQueue), transparentItems(kMemLabelRenderQueue) {
    // Gives the matrix a defined value until prepare() copies the camera's own.
    viewMatrix.setIdentity();
}

CameraRenderContext::~CameraRenderContext() {
    // The effects' targets are released before the storage of the effect lists is freed, since the
    // release still works on the chain.
    imageEffects.releaseTargets();
    imageEffects.freeStorage();
    transparentItems.freeStorage();
    opaqueItems.freeStorage();
}

CameraRenderContext* createCameraRenderContext(Camera* camera) {
    return VIREO_NEW(CameraRenderContext, kMemLabelNewDelete, camera);
}

void destroyCameraRenderContext(CameraRenderContext* context) {
    if (context == nullptr) {
        return;
    }
    VIREO_DELETE(context, kMemLabelNewDelete);
}

// Takes a snapshot of the camera's view for one render, so the later steps work from the same
// matrix, position and rectangle. The item arrays are emptied but stay allocated as members, and
// are refilled by buildQueues().
void CameraRenderContext::prepare(bool skipQueued, bool overrideShader) {
    viewMatrix = camera->getWorldToCameraMatrix();
    cameraPosition = camera->getPosition();
    const Rect rect = camera->getRenderRect();
    targetRect[0] = rect.x;
    targetRect[1] = rect.y;
    targetRect[2] = rect.width;
    targetRect[3] = rect.height;
    // Rule 1 forces distance-style sorting (0) and rule 2 forces orthographic sorting (1) whatever
    // the projection is. Any other value follows the camera, so a perspective camera gets 0 under
    // rule 0 but 1 under rule 2.
    switch (camera->transparentSortRule) {
    case 1:
        sortOrthographic = 0;
        break;
    case 2:
        sortOrthographic = 1;
        break;
    default:
        sortOrthographic = camera->orthographic ? 1 : 0;
        break;
    }
    skipQueuedRenderables = skipQueued ? 1 : 0;
    hasOverrideShader = overrideShader ? 1 : 0;
    opaqueItems.clear();
    transparentItems.clear();
    // Only the count is reset and nothing goes back to the pool, so targets still held must be
    // given back through releaseTemporaryTargets() before this runs.
    temporaryTargetCount = 0;
}

namespace {

// The queued renderables of the context's range (projectors) at once. The forward and per-vertex paths
// draw them among their items by queue value; the light pre-pass leaves them to its forward fallback, and
// draws them here when it has none.
void cameraRenderContextDrawQueued(CameraRenderContext& context) {
    // Draws nothing when there is no registry, when the caller asked to skip queued renderables,
    // or outside render(), where visibleSet is null.
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (registry != nullptr && context.skipQueuedRenderables == 0 && context.visibleSet != nullptr) {
        registry->invokeQueuedRenderables(context.queueRangeStart, context.queueRangeEnd,
                                          *context.visibleSet);
    }
}

// The opaque range through the path: the light pre-pass draws what it can and hands the rest to the
// forward path (and into the depth-normals target when the camera asks for it).
void renderOpaqueRange(CameraRenderContext& context, RenderPath path, bool isLinear,
                       LightPrepassOutputs& prepass) {
    // The range has to be stored before any drawing, because the queued renderables are picked by
    // these two bounds and not by an argument.
    context.queueRangeStart = kOpaqueRangeStart;
    context.queueRangeEnd = kTransparentRangeStart;
    if (path == kRenderPathLightPrepass) {
        DrawRecordArray fallback(kMemLabelRenderQueue);
        renderLightPrepassRange(context, context.opaqueItems, fallback, prepass);
        // An empty fallback means the forward pass is not run, so the queued renderables it would
        // have mixed in are drawn directly. With even one fallback item the forward pass takes
        // them over, and calling both would draw them twice.
        if (fallback.empty()) {
            cameraRenderContextDrawQueued(context);
        } else {
            renderForwardRange(context, fallback, true, true, isLinear, true, prepass.shadowTexture);
            // Both conditions are needed: the target must exist and the camera must have asked for
            // the texture. The items drawn forward were not handled by the pre-pass, so their
            // normals are added here.
            if (prepass.depthNormalsTarget != nullptr &&
                (context.camera->depthTextureFlags & kCameraDepthNormalsTexture) != 0) {
                renderFallbackIntoDepthNormals(context, prepass.depthNormalsTarget, fallback);
            }
        }
        fallback.freeStorage();
    } else if (path == kRenderPathForward) {
        renderForwardRange(context, context.opaqueItems, true, false, isLinear, true);
    } else {
        renderPerVertexRange(context, context.opaqueItems, true, isLinear, true);
    }
}

void cameraRenderContextDrawSky(GraphicsDevice& device, Camera& camera, bool isLinear) {
    // sRGB writing is on for the sky only in linear colour space. It is left off afterwards, not
    // put back to an earlier value.
    device.setSRGBWrite(isLinear);
    camera.drawSkyIfSkybox();
    device.setSRGBWrite(false);
}

// The transparent range: the light pre-pass draws it forward, as the forward path does.
void renderTransparentRange(CameraRenderContext& context, RenderPath path, bool isLinear) {
    context.queueRangeStart = kTransparentRangeStart;
    context.queueRangeEnd = kTransparentRangeEnd;
    if (path == kRenderPathForward || path == kRenderPathLightPrepass) {
        renderForwardRange(context, context.transparentItems, false, false, isLinear, false);
    } else {
        renderPerVertexRange(context, context.transparentItems, false, isLinear, false);
    }
}

} // namespace

// Runs the whole sequence for one camera. The set is borrowed: the context keeps pointers into it
// only for the duration of the call, so the caller must keep it alive until the return. Without a
// graphics device nothing is touched.
void CameraRenderContext::render(RenderPath path, VisibleSet& set, bool skipQueued) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    visibleSet = &set;
    shadowCullData = set.shadowCulling;
    // The drawing steps may change the wireframe state, so it is read here and put back at the
    // end.
    const bool savedWireframe = device->getWireframe();
    // Must come before the ranges are drawn, since it also runs prepare(), which empties both item
    // arrays.
    buildQueues(set, skipQueued);
    const bool isLinear = getActiveColorSpace() == 1;
    LightPrepassOutputs prepass;
    renderOpaqueRange(*this, path, isLinear, prepass);
    cameraRenderContextDrawSky(*device, *camera, isLinear);
    // The opaque image effects run between the two ranges.
    runImageEffects(camera->resolveTargetTexture(), true);
    renderTransparentRange(*this, path, isLinear);
    // Only the light pre-pass made depth targets.
    addItemsToDepthTextures(*this, prepass.depthTarget, prepass.depthNormalsTarget, transparentItems,
                            prepass.depthTargetActive, false, 0);
    // Clears the borrowed pointers so that no later call on the context reaches a set that may be
    // gone.
    visibleSet = nullptr;
    shadowCullData = nullptr;
    device->setWireframe(savedWireframe);
}

// The opaque and transparent items of the set, in node order, for this camera's view.
void CameraRenderContext::buildQueues(VisibleSet& set, bool skipQueued) {
    // A nonzero shader id counts as an override. The call comes first because the input below
    // copies the view values it stores.
    prepare(skipQueued, set.overrideShaderId != 0);
    RenderQueueBuildInput input;
    input.viewMatrix = viewMatrix;
    input.cameraPosition = cameraPosition;
    input.sortOrthographic = sortOrthographic != 0;
    input.batchKeysEnabled = areRenderQueueBatchKeysEnabled();
    buildRenderQueueItems(input, set, opaqueItems, transparentItems);
}

bool CameraRenderContext::addTemporaryTarget(RenderTargetTexture* target) {
    // When the table is full the target is not stored and false is returned, so
    // releaseTemporaryTargets() will not return that target and it stays the caller's concern.
    if (temporaryTargetCount >= kMaxCameraTemporaryTargets) {
        VIREO_REPORT("A camera holds more than eight temporary render targets", kDiagnosticError,
                     camera != nullptr ? camera->getInstanceId() : 0);
        return false;
    }
    temporaryTargets[temporaryTargetCount++] = target;
    return true;
}

void CameraRenderContext::releaseTemporaryTargets() {
    RenderTargetPool* pool = getRenderTargetPool();
    // Entries are nulled even when there is no pool to take them. With the count back at zero, a
    // second call does nothing.
    for (int32_t i = 0; i < temporaryTargetCount; ++i) {
        if (pool != nullptr) {
            pool->releaseTemporary(temporaryTargets[i]);
        }
        temporaryTargets[i] = nullptr;
    }
    temporaryTargetCount = 0;
}

// Chooses and activates the target the camera draws into before its effects run. Null means no
// target was activated and the current binding stays: there are no effects, the camera's state
// rules them out, or the stage has no target.
RenderTargetTexture* CameraRenderContext::beginImageEffects(bool effectsTarget, bool opaqueStage) {
    if (imageEffects.isEmpty() || !camera->rendersDirectlyToBackBuffer(effectsTarget)) {
        return nullptr;
    }
    RenderTargetTexture* target = nullptr;
    if (opaqueStage) {
        // The scene target is used at the opaque stage only if some effect is registered for that
        // stage.
        target = imageEffects.opaqueEffects.empty() ? nullptr : imageEffects.sceneTarget;
    } else {
        target = imageEffects.selectRenderTarget(effectsTarget, true);
    }
    if (target == nullptr) {
        return nullptr;
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->markBoundSurfacesUndefined();
    }
    // The size is limited to the target's, so a 1920 by 1080 camera rectangle on a 1280 by 720
    // target gives an active area of 1280 by 720.
    PixelRect rect = roundRectToPixels(camera->getScreenPixelRect(false));
    if (rect.width > target->width) {
        rect.width = target->width;
    }
    if (rect.height > target->height) {
        rect.height = target->height;
    }
    target->activeRect[0] = rect.x;
    target->activeRect[1] = rect.y;
    target->activeRect[2] = rect.width;
    target->activeRect[3] = rect.height;
    RenderTargetTexture::setActive(target, 0, -1, 0);
    return target;
}

void CameraRenderContext::runImageEffects(RenderTargetTexture* renderTarget, bool opaqueStage) {
    const bool effectsTarget = camera->usesIntermediateTargetForEffects();
    beginImageEffects(effectsTarget, opaqueStage);
    // Repeats the two opening tests of beginImageEffects() instead of using its result, so the
    // chain can count as active even when that call found no target.
    const bool active = !imageEffects.isEmpty() && camera->rendersDirectlyToBackBuffer(effectsTarget);
    imageEffects.run(renderTarget, effectsTarget, opaqueStage, active, camera->highDynamicRangeActive);
    // Without an active chain the image stays where the camera drew it.
    if (opaqueStage && !active) {
        imageEffects.resultTarget = camera->currentTarget;
    }
}

void beginFrameScope(FrameScope& scope) {
    scope.valid = true;
    scope.openedFrame = false;
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        scope.valid = false;
        return;
    }
    // A frame is opened only if none is running. A nested scope therefore keeps openedFrame false,
    // and its end leaves the outer frame open.
    if (device->inFrame == 0) {
        device->beginFrame();
        scope.valid = device->isValidState();
        // Set even if the device state turned out invalid, so a begun frame is still matched by
        // endFrame().
        scope.openedFrame = true;
    }
}

void endFrameScope(FrameScope& scope) {
    if (scope.openedFrame) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->endFrame();
        }
    }
    // Makes a second end of the same scope harmless.
    scope.openedFrame = false;
}

void clearCameraRectWithScissor(Camera& camera, uint32_t clearFlags, const ColorRGBA& color,
                                const Rect& rect) {
    (void)camera;
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    PixelRect pixels = roundRectToPixels(rect);
    // The scissor call takes device coordinates, so the conversion must precede it. The scissor
    // then confines the clear to the camera's rectangle.
    convertViewportToDeviceOrigin(*device, pixels);
    device->setScissorRect(pixels.x, pixels.y, pixels.width, pixels.height);
    const bool timed = device->areFrameStatsRunning();
    const uint64_t start = timed ? getHighResolutionTicks() : 0;
    clearRenderTarget(clearFlags, color, 1.0f, 0);
    if (timed) {
        device->frameStats.batchTicks += getHighResolutionTicks() - start;
    }
    device->disableScissor();
}

void computeLayerFarDistances(const Camera& camera, float out[32], float offset) {
    for (int i = 0; i < 32; ++i) {
        // A layer distance of zero means the layer uses the far clip. With a far clip of 1000 and
        // an offset of 5, a layer set to 50 gives 55 and a layer left at 0 gives 1005.
        out[i] =
            offset + (camera.layerFarDistances[i] != 0.0f ? camera.layerFarDistances[i] : camera.farClip);
    }
}

namespace {

// Binds the target's colour surface with the depth surface of the camera's active target.
void cameraRenderContextBindWithCameraDepth(GraphicsDevice& device, Camera& camera,
                                            RenderTargetTexture& target) {
    // Creation has to come before the colour surface is read below.
    if (!target.isCreated()) {
        target.create();
    }
    RenderTargetTexture* active = camera.currentTarget;
    RenderSurfaceHandle color = target.colorSurface;
    // Without a current target the camera draws to the back buffer, so its depth surface is used.
    RenderSurfaceHandle depth = active != nullptr ? active->depthSurface : device.getBackBufferDepthSurface();
    device.setRenderTargets(1, &color, depth, 0, -1, 0);
    // The bind call above receives only surface handles, so the texture behind slot 0 is recorded
    // separately.
    device.activeRenderTargets[0] = &target;
}

// Draws the items with an override shader and the depth shaders' tag into the bound target.
void cameraRenderContextDrawWithOverride(DrawRecordArray& items, Shader* shader) {
    renderItemsWithOverrideShader(items, shader, kDepthTextureOverrideTag);
}

} // namespace

void renderFallbackIntoDepthNormals(CameraRenderContext& context, RenderTargetTexture* depthNormalsTarget,
                                    DrawRecordArray& items) {
    GraphicsDevice* device = getGraphicsDevice();
    Shader* shader = getDepthNormalsTextureShader();
    if (device == nullptr || depthNormalsTarget == nullptr || shader == nullptr) {
        return;
    }
    cameraRenderContextBindWithCameraDepth(*device, *context.camera, *depthNormalsTarget);
    cameraRenderContextDrawWithOverride(items, shader);
    // Binds the camera's own target again; otherwise the following draws would land in the
    // depth-normals texture.
    context.camera->setupRender(kCameraRenderActivateTarget);
}

void addItemsToDepthTextures(CameraRenderContext& context, RenderTargetTexture* depthTarget,
                             RenderTargetTexture* depthNormalsTarget, DrawRecordArray& items,
                             bool depthTargetActive, bool skipDepth, int32_t restoreFlagsChoice) {
    GraphicsDevice* device = getGraphicsDevice();
    // A null depth target ends the call even if a depth-normals target was passed.
    if (device == nullptr || depthTarget == nullptr || items.empty()) {
        return;
    }
    Camera& camera = *context.camera;
    // Zero also requests the second effect target when the camera's setup is restored; any other
    // choice restores the active target alone.
    const uint32_t restoreFlags = restoreFlagsChoice != 0
                                      ? kCameraRenderActivateTarget
                                      : (kCameraRenderActivateTarget | kCameraRenderSecondEffectTarget);
    if (!skipDepth && getGraphicsCaps().hasDepthTextures != 0 &&
        (camera.depthTextureFlags & kCameraDepthTexture) != 0) {
        if (Shader* shader = getDepthTextureShader()) {
            // An active depth target is bound as a whole, while otherwise only its colour surface
            // is bound, together with the camera's depth surface.
            if (depthTargetActive) {
                RenderTargetTexture::setActive(depthTarget, 0, -1, 0);
            } else {
                cameraRenderContextBindWithCameraDepth(*device, camera, *depthTarget);
            }
            cameraRenderContextDrawWithOverride(items, shader);
            camera.setupRender(restoreFlags);
        }
    }
    // Independent of skipDepth and of the depth-texture capability, which govern only the block
    // above.
    if (depthNormalsTarget != nullptr && (camera.depthTextureFlags & kCameraDepthNormalsTexture) != 0) {
        if (Shader* shader = getDepthNormalsTextureShader()) {
            cameraRenderContextBindWithCameraDepth(*device, camera, *depthNormalsTarget);
            cameraRenderContextDrawWithOverride(items, shader);
            camera.setupRender(restoreFlags);
        }
    }
}

} // namespace vireo
