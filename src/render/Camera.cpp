/*
 * Turns a camera's lens settings, transform and target into the matrices, pixel rectangles and
 * render-path choices that drawing needs, and converts points between world, screen and viewport.
 * Matrices are computed on demand: setters and transform changes raise dirty flags, and the
 * getters rebuild what is stale and keep it. The view, the projection and the aspect each have an
 * implicit flag, which an explicit setter clears, so that the automatic value stops replacing it
 * until the matching restore call. The camera enters and leaves the renderable registry as it is
 * enabled and disabled, and is entered anew when its depth or target changes.
 */
#include "render/Camera.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/Renderer.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <cstring>

namespace vireo {

MessageIdentifier kCameraPreCullMessage("cameraPreCull");
MessageIdentifier kCameraPreRenderMessage("cameraPreRender");
MessageIdentifier kCameraPostRenderMessage("cameraPostRender");

namespace {

// Shared by every camera whose renderPathSetting is -1; getEffectiveRenderPath reads it on each
// call, so a change takes effect without touching the cameras.
RenderPath g_projectRenderPath = kRenderPathForward;

// isValid: the smallest viewport size, and the smallest orthographic size or field of view.
constexpr float kCameraViewportEpsilon = 1e-5f;
// Compared with absolute values, so a negative size or angle passes as long as it is not close to
// zero.
constexpr float kCameraProjectionEpsilon = 1e-6f;
// The depth at which screen points are unprojected, and the offset of the second ray point.
constexpr float kCameraUnprojectDepth = 0.95f;
constexpr float kCameraRaySecondPointOffset = 1.0f;
// Below this forward distance unprojectPointFromRect gives up, since its perspective branch
// divides by that distance.
constexpr float kCameraDistanceEpsilon = 1e-6f;

// The cast is unchecked: it holds because registerCameraMessagesAndRenames registers this handler
// for Camera's own class id.
int cameraTransformChangedHandler(Object* component, int, MessageData*) {
    static_cast<Camera*>(component)->onTransformChanged();
    return 0;
}

// Returns 0, meaning no anti-aliasing, when there are no quality levels or no current one.
int32_t cameraAntiAliasing() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    return level != nullptr ? level->antiAliasingSamples : 0;
}

// Multisampled render textures and the light pre-pass need device capabilities this device record does
// not describe yet: neither is available.
bool cameraDeviceSupportsMultisampledTargets() {
    return false;
}
bool cameraDeviceSupportsLightPrepass() {
    return getGraphicsCaps().supportsRenderPath2 != 0;
}

// Tells whether the upper 3x3 part holds anything beyond a diagonal. An off-centre frustum counts
// too, as its shift sits in (0,2) and (1,2); getProjectionNear and getProjectionFar then fall back
// to the clip fields.
bool cameraHasOffDiagonal3x3Terms(const Matrix4x4& m) {
    return m.at(0, 1) != 0.0f || m.at(0, 2) != 0.0f || m.at(1, 0) != 0.0f || m.at(1, 2) != 0.0f ||
           m.at(2, 0) != 0.0f || m.at(2, 1) != 0.0f;
}

float cameraLength3(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

// Matrices are stored column by column, so column c starts at element 4 * c. For a camera-to-world
// matrix, column 3 (elements 12 to 14) is the position and column 2 points backwards, against the
// viewing direction.
Vector3 cameraColumn3(const Matrix4x4& m, int column) {
    return {m.m[4 * column], m.m[4 * column + 1], m.m[4 * column + 2]};
}

// Overlap of two rectangles. When they do not meet, the size is clamped to zero rather than left
// negative: spans 0 to 10 and 20 to 30 give x = 20, right = 10 and so a width of 0.
Rect cameraIntersect(const Rect& r, const Rect& t) {
    const float x = r.x > t.x ? r.x : t.x;
    const float y = r.y > t.y ? r.y : t.y;
    const float right = (r.x + r.width) < (t.x + t.width) ? (r.x + r.width) : (t.x + t.width);
    const float bottom = (r.y + r.height) < (t.y + t.height) ? (r.y + r.height) : (t.y + t.height);
    Rect out{x, y, right - x, bottom - y};
    if (out.width < 0.0f) {
        out.width = 0.0f;
    }
    if (out.height < 0.0f) {
        out.height = 0.0f;
    }
    return out;
}

Rect cameraRectOf(const PixelRect& r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
            static_cast<float>(r.height)};
}

} // namespace

// ---- free functions ---------------------------------------------------------------------------------------

RenderPath getProjectRenderPath() {
    return g_projectRenderPath;
}

void setProjectRenderPath(RenderPath path) {
    g_projectRenderPath = path;
}

// Rounds the edges and takes the size from their difference, so rectangles that share an edge
// still share it in pixels. With x = 0 and width 10.4 the span is 0 to 10; its neighbour at x =
// 10.4 with the same width becomes 10 to 21, so it is 11 wide and leaves no gap.
PixelRect roundRectToPixels(const Rect& rect) {
    const float nx = rect.x + 0.5f;
    const float ny = rect.y + 0.5f;
    const int32_t x0 = static_cast<int32_t>(std::floor(nx));
    const int32_t y0 = static_cast<int32_t>(std::floor(ny));
    const int32_t x1 = static_cast<int32_t>(rect.x + rect.width + 0.5f);
    const int32_t y1 = static_cast<int32_t>(rect.y + rect.height + 0.5f);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Maps clip coordinates from -1..1 onto the rectangle: clip x = 0 in a rectangle at x = 100 with
// width 200 lands on 200. On failure out is zeroed and false is returned.
bool projectPointToRect(const Vector3& point, const Matrix4x4& cameraToWorld, const Matrix4x4& worldToClip,
                        const Rect& rect, Vector3& out) {
    Vector3 clip;
    if (!worldToClip.perspectiveMultiplyPoint(point, clip)) {
        out = {0.0f, 0.0f, 0.0f};
        return false;
    }
    const Vector3 forward = cameraColumn3(cameraToWorld, 2);
    const Vector3 position = cameraColumn3(cameraToWorld, 3);
    out.x = rect.x + (clip.x + 1.0f) * 0.5f * rect.width;
    out.y = rect.y + (clip.y + 1.0f) * 0.5f * rect.height;
    // The depth is the world distance along the viewing direction, not the clip depth. The minus
    // sign is there because the third column points backwards; a point in front of the camera gets
    // a positive z, which unprojectPointFromRect accepts as its input depth.
    out.z = -(forward.x * (point.x - position.x) + forward.y * (point.y - position.y) +
              forward.z * (point.z - position.z));
    return true;
}

// Inverse of projectPointToRect: s.z is the wanted distance along the viewing direction. It first
// unprojects the screen position at one fixed depth, then moves the result to the wanted distance.
// An empty rectangle, a failed divide or a point too close to the camera's plane leaves out at
// zero and returns false.
bool unprojectPointFromRect(const Vector3& s, const Matrix4x4& cameraToWorld, const Matrix4x4& clipToWorld,
                            const Rect& rect, Vector3& out) {
    out = {0.0f, 0.0f, 0.0f};
    if (rect.width == 0.0f || rect.height == 0.0f) {
        return false;
    }
    const Vector3 ndc{2.0f * (s.x - rect.x) / rect.width - 1.0f, 2.0f * (s.y - rect.y) / rect.height - 1.0f,
                      kCameraUnprojectDepth};
    Vector3 p;
    if (!clipToWorld.perspectiveMultiplyPoint(ndc, p)) {
        return false;
    }
    const Vector3 position = cameraColumn3(cameraToWorld, 3);
    const Vector3 third = cameraColumn3(cameraToWorld, 2);
    const Vector3 f{-third.x, -third.y, -third.z};
    const Vector3 d{p.x - position.x, p.y - position.y, p.z - position.z};
    // Distance from the camera to the unprojected point, measured along the viewing direction and
    // not along the line to the point.
    const float dist = f.x * d.x + f.y * d.y + f.z * d.z;
    if (std::fabs(dist) < kCameraDistanceEpsilon) {
        return false;
    }
    // A bottom row other than (0, 0, 0, 1) means that the matrix divides by w, so its screen rays
    // meet at the camera; without that they run parallel. The test reads the matrix and not the
    // orthographic flag, so it also fits a projection set by hand.
    const bool perspective = clipToWorld.at(3, 0) != 0.0f || clipToWorld.at(3, 1) != 0.0f ||
                             clipToWorld.at(3, 2) != 0.0f || clipToWorld.at(3, 3) != 1.0f;
    if (perspective) {
        // Rays start at the camera, so the offset is scaled: with dist = 50 and s.z = 10, k is 0.2
        // and the point lies a fifth of the way along the ray.
        const float k = s.z / dist;
        out = {position.x + d.x * k, position.y + d.y * k, position.z + d.z * k};
    } else {
        // Parallel rays keep their sideways offset, so the point slides along the viewing
        // direction instead: with dist = 50 and s.z = 10 it moves back by 40.
        const float k = dist - s.z;
        out = {p.x - f.x * k, p.y - f.y * k, p.z - f.z * k};
    }
    return true;
}

// Without a camera the whole window is used, placed at the origin whatever the window's own
// offset; without a registry either, the rectangle is empty.
Rect getPixelRectOrWindow(const Camera* camera) {
    if (camera != nullptr) {
        return camera->getScreenPixelRect(true);
    }
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (registry == nullptr) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {0.0f, 0.0f, registry->windowRect.width, registry->windowRect.height};
}

// ---- construction -----------------------------------------------------------------------------------------

Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode), overrideTag() {
    worldToCameraMatrix.setIdentity();
    projectionMatrix.setIdentity();
    worldToClipMatrix.setIdentity();
    plainUserProjection.setIdentity();
    renderState = createCameraRenderContext(this);
    queuedDraws = VIREO_NEW(RendererDrawList, kMemLabelRenderQueue);
    if (GraphicsDevice* device = getGraphicsDevice()) {
        colorSurfaces[0] = device->getBackBufferColorSurface();
        depthSurface = device->getBackBufferDepthSurface();
    }
}

// The registry forgets the camera first, so it no longer refers to it while the draw list and the
// render context are torn down. The draw list's contents are freed before the list itself is
// deleted.
Camera::~Camera() {
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->forgetCamera(this);
    }
    releaseDepthTextures();
    if (queuedDraws != nullptr) {
        queuedDraws->free();
        VIREO_DELETE(queuedDraws, kMemLabelRenderQueue);
        queuedDraws = nullptr;
    }
    destroyCameraRenderContext(renderState);
    renderState = nullptr;
}

Object* Camera::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Camera, label, label, mode);
}

// Puts the lens, viewport and clear settings back to their defaults and marks all three matrices
// stale, as they were computed from the old values. The aspect of 1 is a placeholder that
// updateAutomaticAspect replaces while the aspect is automatic.
void Camera::reset() {
    EnableableComponent::reset();
    viewportRect = {0.0f, 0.0f, 1.0f, 1.0f};
    backgroundColor = kCameraDefaultBackground;
    nearClip = kCameraDefaultNear;
    farClip = kCameraDefaultFar;
    orthographicHalfHeight = kCameraDefaultOrthographicHalfHeight;
    fieldOfView = kCameraDefaultFieldOfView;
    aspect = 1.0f;
    depth = 0.0f;
    renderPathSetting = -1;
    clearMode = kClearToSky;
    reservedStoredWord = 0;
    transparentSortRule = 0;
    orthographic = false;
    allowHighDynamicRange = false;
    viewDirty = true;
    projectionDirty = true;
    worldToClipDirty = true;
}

// Runs after the stored values are in place, so whatever was derived from earlier values is
// refreshed here: registration, dirty flags and the automatic aspect.
void Camera::awake(int32_t mode) {
    EnableableComponent::awake(mode);
    if ((mode & kAwakeLoadedOnMainThread) == 0 && isActive()) {
        if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
            // Removal comes first so that an already entered camera is entered again with the
            // values it has now.
            registry->removeCamera(this);
            registry->addCamera(this);
        }
    }
    viewDirty = true;
    projectionDirty = true;
    worldToClipDirty = true;
    updateAutomaticAspect();
    if (allowHighDynamicRange) {
        warnHighDynamicRange();
    }
}

// Brings stored settings back into range. The near plane is corrected before the far plane,
// because the far limit is measured from it; in the other order, raising the near plane could
// leave the two closer than the margin. An orthographic camera keeps any near value, even a
// negative one, since nothing is divided by depth there.
void Camera::checkConsistency() {
    validateOwnerLink();
    if (renderPathSetting < -1) {
        renderPathSetting = -1;
    } else if (renderPathSetting > kRenderPathLightPrepass) {
        renderPathSetting = kRenderPathLightPrepass;
    }
    if (!orthographic && nearClip < kCameraMinimumNear) {
        nearClip = kCameraMinimumNear;
    }
    if (farClip < nearClip + kCameraNearFarMargin) {
        farClip = nearClip + kCameraNearFarMargin;
    }
    markProjectionDirty();
}

// The last position is set to the current one and the velocity to zero, so that movement made
// while the camera was disabled does not count as speed.
void Camera::onEnable() {
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->addCamera(this);
    }
    updateAutomaticAspect();
    lastPosition = getPosition();
    velocity = {0.0f, 0.0f, 0.0f};
}

void Camera::onDisable() {
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->removeCamera(this);
    }
}

// Raises flags only, so many moves between two uses cost one matrix rebuild. With a view matrix
// set by hand the view itself stays as given, because getWorldToCameraMatrix also checks
// viewImplicit.
void Camera::onTransformChanged() {
    viewDirty = true;
    worldToClipDirty = true;
}

// Null when the camera has no entity; callers then use an identity transform or the origin.
Transform* Camera::getTransform() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// ---- setters ----------------------------------------------------------------------------------------------

void Camera::setFieldOfView(float degrees) {
    fieldOfView = degrees;
    markProjectionDirty();
}

void Camera::setNearClip(float value) {
    nearClip = value;
    markProjectionDirty();
}

void Camera::setFarClip(float value) {
    farClip = value;
    markProjectionDirty();
}

void Camera::setOrthographicHalfHeight(float value) {
    orthographicHalfHeight = value;
    markProjectionDirty();
}

void Camera::setOrthographic(bool value) {
    orthographic = value;
    markProjectionDirty();
}

// An explicit aspect switches the automatic one off, so later viewport and target changes leave it
// alone until restoreAutomaticAspect is called.
void Camera::setAspect(float value) {
    aspect = value;
    aspectImplicit = false;
    markProjectionDirty();
}

// Uses the visible pixel rectangle, already clipped to the target: 800 by 600 gives about 1.333.
// An empty height gives 1 instead of a division by zero. The implicit flag is set again, so this
// also undoes setAspect.
void Camera::restoreAutomaticAspect() {
    const Rect rect = getScreenPixelRect(true);
    aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    aspectImplicit = true;
    markProjectionDirty();
}

void Camera::updateAutomaticAspect() {
    if (aspectImplicit) {
        restoreAutomaticAspect();
    }
}

void Camera::onScreenRectChanged() {
    updateAutomaticAspect();
}

void Camera::setProjectionMatrix(const Matrix4x4& matrix) {
    projectionMatrix = matrix;
    projectionImplicit = false;
    // Only a matrix whose third row has no x or y term is kept as the base for
    // computeProjectionForNear. One with a tilted near plane is used for drawing, but the previous
    // base stays in force, since a frustum with another near distance cannot be derived from it by
    // scaling.
    if (matrix.at(2, 0) == 0.0f && matrix.at(2, 1) == 0.0f) {
        nearVariantFromParameters = false;
        plainUserProjection = matrix;
    }
    // projectionDirty needs no change here: with projectionImplicit false, getProjectionMatrix
    // returns the matrix as given.
    worldToClipDirty = true;
}

void Camera::restoreAutomaticProjection() {
    projectionImplicit = true;
    nearVariantFromParameters = true;
    markProjectionDirty();
}

void Camera::setWorldToCameraMatrix(const Matrix4x4& matrix) {
    worldToCameraMatrix = matrix;
    viewImplicit = false;
    worldToClipDirty = true;
}

// The view is marked stale as well, since the cached matrix is still the one set by hand; the next
// getter rebuilds it from the transform.
void Camera::restoreAutomaticView() {
    viewImplicit = true;
    viewDirty = true;
    worldToClipDirty = true;
}

void Camera::setNormalizedViewportRect(const Rect& rect) {
    viewportRect = rect;
    updateAutomaticAspect();
}

// Inverse of getScreenPixelRect(true) for a rectangle inside the target: on an 800 by 600 target,
// (400, 0, 400, 600) is stored as (0.5, 0, 0.5, 1). An empty target has nothing to divide by, so
// an empty viewport is stored, which isValid rejects.
void Camera::setScreenPixelRect(const Rect& rect) {
    const Rect target = getTargetRect(true);
    if (target.width <= 0.0f || target.height <= 0.0f) {
        setNormalizedViewportRect({0.0f, 0.0f, 0.0f, 0.0f});
        return;
    }
    setNormalizedViewportRect({(rect.x - target.x) / target.width, (rect.y - target.y) / target.height,
                               rect.width / target.width, rect.height / target.height});
}

// A registered camera is taken out and entered again so that the registry sees the new depth.
// Going through onDisable and onEnable also resets the velocity; an inactive camera only stores
// the value, and onEnable enters it later.
void Camera::setDepth(float value) {
    depth = value;
    Entity* entity = getEntity();
    if (entity != nullptr && entity->isActiveInHierarchy() && enabled) {
        onDisable();
        onEnable();
    }
}

void Camera::setRenderTarget(RenderTargetTexture* texture) {
    // The texture's surfaces while it is made (it is made when the camera first draws into it; until then
    // the target rectangle comes from the texture's size), else the back buffer's.
    GraphicsDevice* device = getGraphicsDevice();
    RenderSurfaceHandle color = texture != nullptr  ? texture->colorSurface
                                : device != nullptr ? device->getBackBufferColorSurface()
                                                    : nullptr;
    RenderSurfaceHandle depthBuffer = texture != nullptr  ? texture->depthSurface
                                      : device != nullptr ? device->getBackBufferDepthSurface()
                                                          : nullptr;
    RenderTargetTexture* owners[1] = {texture};
    setTargetSurfaces(texture, 1, &color, depthBuffer, owners);
}

// Checks everything before storing anything, so a refused call leaves the old target in place. A
// null surface in a buffer stands for the back buffer's colour or depth surface.
bool Camera::setTargetBuffers(const CameraTargetBuffer* colorBuffers, int32_t count,
                              const CameraTargetBuffer& depthBuffer) {
    if (colorBuffers == nullptr || count < 1 || count > kMaxColorSurfaces) {
        VIREO_REPORT("Camera target buffers: between 1 and 4 colour buffers are needed", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    GraphicsDevice* device = getGraphicsDevice();
    RenderSurfaceHandle backColor = device != nullptr ? device->getBackBufferColorSurface() : nullptr;
    RenderSurfaceHandle backDepth = device != nullptr ? device->getBackBufferDepthSurface() : nullptr;
    RenderSurfaceHandle colors[kMaxColorSurfaces] = {};
    for (int32_t i = 0; i < count; ++i) {
        colors[i] = colorBuffers[i].surface != nullptr ? colorBuffers[i].surface : backColor;
    }
    RenderSurfaceHandle depthSurfaceIn = depthBuffer.surface != nullptr ? depthBuffer.surface : backDepth;
    // The first colour buffer sets the rule for the rest: either all buffers, depth included, have
    // an owner or none has. One set of surfaces cannot be part render texture and part back
    // buffer.
    const bool firstHasOwner = colorBuffers[0].ownerInstanceId != 0;
    for (int32_t i = 1; i < count; ++i) {
        if ((colorBuffers[i].ownerInstanceId != 0) != firstHasOwner) {
            VIREO_REPORT("Camera target buffers: colour buffers mix render textures and the back buffer",
                         kDiagnosticError, getInstanceId());
            return false;
        }
    }
    if ((depthBuffer.ownerInstanceId != 0) != firstHasOwner) {
        VIREO_REPORT(
            "Camera target buffers: the depth buffer and the colour buffers belong to different targets",
            kDiagnosticError, getInstanceId());
        return false;
    }
    // A surface that is still null, as when there is no device, counts as 0 by 0, so a set made up
    // wholly of missing surfaces passes the size checks.
    const int32_t width = colors[0] != nullptr ? colors[0]->width : 0;
    const int32_t height = colors[0] != nullptr ? colors[0]->height : 0;
    for (int32_t i = 1; i < count; ++i) {
        const int32_t w = colors[i] != nullptr ? colors[i]->width : 0;
        const int32_t h = colors[i] != nullptr ? colors[i]->height : 0;
        if (w != width || h != height) {
            VIREO_REPORT("Camera target buffers: colour buffers differ in size", kDiagnosticError,
                         getInstanceId());
            return false;
        }
    }
    const int32_t dw = depthSurfaceIn != nullptr ? depthSurfaceIn->width : 0;
    const int32_t dh = depthSurfaceIn != nullptr ? depthSurfaceIn->height : 0;
    if (dw != width || dh != height) {
        VIREO_REPORT("Camera target buffers: the depth buffer's size differs from the colour buffers'",
                     kDiagnosticError, getInstanceId());
        return false;
    }
    RenderTargetTexture* owners[kMaxColorSurfaces] = {};
    setTargetSurfaces(nullptr, count, colors, depthSurfaceIn, owners);
    // Repeated here because setTargetSurfaces returns early when the surfaces are unchanged, and
    // the window may have another size since the aspect was last computed.
    if (colors[0] != nullptr && colors[0]->isBackBuffer != 0 && aspectImplicit) {
        restoreAutomaticAspect();
    }
    return true;
}

// Common end of setRenderTarget and setTargetBuffers. It stores the new target, refreshes the
// automatic aspect and enters an active camera into the registry again. The count is forced into 1
// to kMaxColorSurfaces, so colors must hold at least one entry.
void Camera::setTargetSurfaces(RenderTargetTexture* texture, int32_t count, const RenderSurfaceHandle* colors,
                               RenderSurfaceHandle depthBuffer, RenderTargetTexture* const* owners) {
    if (count < 1) {
        count = 1;
    }
    if (count > kMaxColorSurfaces) {
        count = kMaxColorSurfaces;
    }
    RenderTargetTexture* currentTexture = resolveTargetTexture();
    // The same texture needs no work. Two null textures do not yet mean the same target, because
    // explicit surfaces may differ, so count, depth and each colour handle are compared.
    if (texture == currentTexture) {
        if (texture != nullptr) {
            return;
        }
        bool same = count == colorSurfaceCount && depthBuffer == depthSurface;
        for (int32_t i = 0; same && i < count; ++i) {
            same = colors[i] == colorSurfaces[i];
        }
        if (same) {
            return;
        }
    }
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    // Taken before the camera is removed and entered again below, as the decision to make it
    // current must rest on the state at entry.
    const bool wasCurrent = registry != nullptr && registry->getCurrentCamera() == this;
    RenderTargetTexture* newFirstOwner = owners != nullptr ? owners[0] : nullptr;
    const bool textureStateChanged = texture != nullptr || newFirstOwner != colorSurfaceOwners[0];

    renderTarget.instanceId = texture != nullptr ? texture->getInstanceId() : 0;
    // Slots past the count are cleared, so no handle of an earlier, larger set is left behind.
    for (int32_t i = 0; i < kMaxColorSurfaces; ++i) {
        colorSurfaces[i] = i < count ? colors[i] : nullptr;
        colorSurfaceOwners[i] = (i < count && owners != nullptr) ? owners[i] : nullptr;
    }
    colorSurfaceCount = count;
    depthSurface = depthBuffer;
    // Must follow the stores above: the aspect is computed from the target rectangle, which is
    // read from these fields.
    updateAutomaticAspect();

    if (isActive() && registry != nullptr) {
        registry->removeCamera(this);
        registry->addCamera(this);
        if (wasCurrent && textureStateChanged && (texture != nullptr || newFirstOwner != nullptr)) {
            registry->setCurrentCamera(this);
        }
    }
}

// Keeps the shader's instance id and not a pointer; resolveOverrideShader looks it up at each use.
// A null shader is stored as id 0 and a null tag as an empty string.
void Camera::setOverrideShader(Shader* shader, const char* tag) {
    overrideShader.instanceId = shader != nullptr ? shader->getInstanceId() : 0;
    overrideTag = String(tag != nullptr ? tag : "");
}

// Copies all 32 entries, one for each layer, so the caller's array must be at least that long.
void Camera::setLayerCullDistances(const float distances[32]) {
    std::memcpy(layerFarDistances, distances, sizeof(layerFarDistances));
}

// ---- matrices ---------------------------------------------------------------------------------------------

const Matrix4x4& Camera::getProjectionMatrix() {
    if (projectionDirty && projectionImplicit) {
        if (orthographic) {
            projectionMatrix.setOrthographic(-orthographicHalfHeight * aspect,
                                             orthographicHalfHeight * aspect, -orthographicHalfHeight,
                                             orthographicHalfHeight, nearClip, farClip);
        } else {
            projectionMatrix.setPerspective(fieldOfView, aspect, nearClip, farClip);
        }
        projectionDirty = false;
    }
    return projectionMatrix;
}

// Gives the projection with another near plane, leaving the camera's own matrix alone. Without a
// matrix set by hand it comes from the lens settings; otherwise the frustum is recovered from
// plainUserProjection.
void Camera::computeProjectionForNear(float nearPlane, Matrix4x4& out) const {
    if (nearVariantFromParameters) {
        computeProjectionForNearFar(nearPlane, farClip, out);
        return;
    }
    const Matrix4x4& p = plainUserProjection;
    // The window on the near plane grows in proportion to its distance, so moving the plane from
    // 0.5 to 1 gives s = 2 and doubles each extent while the angles stay the same.
    const float s = nearPlane / nearClip;
    // The full width at the camera's near plane, read back from the matrix. The term e says how it
    // is split about the axis: with (0,2) = 0, e is 0.5 and the horizontal extents are -a/2 and
    // a/2 before scaling.
    const float a = 2.0f * nearClip / p.at(0, 0);
    const float b = 2.0f * nearClip / p.at(1, 1);
    const float e = (p.at(0, 2) + 1.0f) * 0.5f;
    const float f = (p.at(1, 2) + 1.0f) * 0.5f;
    out.setFrustum(s * a * (e - 1.0f), s * a * e, s * b * f, s * b * (f - 1.0f), nearPlane, farClip);
}

void Camera::computeProjectionForNearFar(float nearPlane, float farPlane, Matrix4x4& out) const {
    if (orthographic) {
        out.setOrthographic(-orthographicHalfHeight * aspect, orthographicHalfHeight * aspect,
                            -orthographicHalfHeight, orthographicHalfHeight, nearPlane, farPlane);
    } else {
        out.setPerspective(fieldOfView, aspect, nearPlane, farPlane);
    }
}

const Matrix4x4& Camera::getWorldToCameraMatrix() {
    if (viewDirty && viewImplicit) {
        // Camera space looks down negative z, while the transform faces positive z. Negating z
        // after the world-to-local step turns a point 5 units ahead into z = -5; this is why the
        // conversions negate the third column of the camera-to-world matrix.
        Matrix4x4 flip;
        flip.setScale({1.0f, 1.0f, -1.0f});
        Matrix4x4 worldToLocal;
        if (Transform* transform = getTransform()) {
            worldToLocal = transform->getWorldToLocalMatrix();
        } else {
            worldToLocal.setIdentity();
        }
        multiplyMatrix4x4(flip, worldToLocal, worldToCameraMatrix);
        viewDirty = false;
    }
    return worldToCameraMatrix;
}

// Inverts on every call and keeps nothing, so code that needs the matrix more than once should
// hold on to the result.
Matrix4x4 Camera::getCameraToWorldMatrix() {
    Matrix4x4 out;
    invertMatrix4x4(getWorldToCameraMatrix(), out);
    return out;
}

// The product is projection times view, so a world point goes through the view first. Whatever
// changes either factor must raise worldToClipDirty too, or the old product is returned.
const Matrix4x4& Camera::getWorldToClipMatrix() {
    if (worldToClipDirty) {
        const Matrix4x4& projection = getProjectionMatrix();
        const Matrix4x4& view = getWorldToCameraMatrix();
        // Both branches form the same product; the row-wise routine takes its factors in the
        // opposite order.
        if (isSimd4MathEnabled()) {
            multiplyMatrix4x4Rows(view, projection, worldToClipMatrix);
        } else {
            multiplyMatrix4x4(projection, view, worldToClipMatrix);
        }
        worldToClipDirty = false;
    }
    return worldToClipMatrix;
}

// For a diagonal matrix set by hand, the distance is read from the near plane itself, which is the
// sum of the third and fourth rows. With near 1 and far 3, (2,2) is -2, (2,3) is -3 and (3,2) is
// -1, so the result is 3 / 3 = 1.
float Camera::getProjectionNear() {
    const Matrix4x4& p = getProjectionMatrix();
    if (projectionImplicit || cameraHasOffDiagonal3x3Terms(p)) {
        return nearClip;
    }
    return -(p.at(2, 3) + p.at(3, 3)) /
           cameraLength3(p.at(2, 0) + p.at(3, 0), p.at(2, 1) + p.at(3, 1), p.at(2, 2) + p.at(3, 2));
}

// The far plane is the fourth row minus the third. The matrix with near 1 and far 3 gives (0 + 3)
// / |-1 + 2| = 3.
float Camera::getProjectionFar() {
    const Matrix4x4& p = getProjectionMatrix();
    if (projectionImplicit || cameraHasOffDiagonal3x3Terms(p)) {
        return farClip;
    }
    return (p.at(3, 3) - p.at(2, 3)) /
           cameraLength3(p.at(3, 0) - p.at(2, 0), p.at(3, 1) - p.at(2, 1), p.at(3, 2) - p.at(2, 2));
}

// ---- rectangles -------------------------------------------------------------------------------------------

Rect Camera::getTargetRect(bool ignoreOrigin) const {
    if (const RenderTargetTexture* texture = resolveTargetTexture()) {
        return {0.0f, 0.0f, static_cast<float>(texture->width), static_cast<float>(texture->height)};
    }
    RenderSurfaceHandle first = storedColorSurface(0);
    if (first == nullptr || first->isBackBuffer != 0) {
        const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
        Rect window = registry != nullptr ? registry->windowRect : Rect{0.0f, 0.0f, 0.0f, 0.0f};
        if (registry == nullptr) {
            if (GraphicsDevice* device = getGraphicsDevice()) {
                window = {0.0f, 0.0f, static_cast<float>(device->getScreenWidth()),
                          static_cast<float>(device->getScreenHeight())};
            }
        }
        if (ignoreOrigin) {
            window.x = 0.0f;
            window.y = 0.0f;
        }
        return window;
    }
    return {0.0f, 0.0f, static_cast<float>(first->width), static_cast<float>(first->height)};
}

// Scales the viewport to the target and clips it. On an 800 by 600 target, a viewport with x =
// -0.25 and width 0.5 covers -200 to 200 and is cut to 0 to 200.
Rect Camera::getScreenPixelRect(bool ignoreOrigin) const {
    const Rect t = getTargetRect(ignoreOrigin);
    const Rect& v = viewportRect;
    const Rect r{v.x * t.width + t.x, v.y * t.height + t.y, v.width * t.width, v.height * t.height};
    return cameraIntersect(r, t);
}

Rect Camera::getRenderRect() const {
    // A render texture of the camera's own (the effect chain's) is drawn whole.
    if (currentTarget != nullptr && currentTarget != resolveTargetTexture()) {
        return {0.0f, 0.0f, static_cast<float>(currentTarget->width),
                static_cast<float>(currentTarget->height)};
    }
    return getScreenPixelRect(false);
}

// ---- conversions ------------------------------------------------------------------------------------------

Vector3 Camera::getPosition() const {
    Transform* transform = getTransform();
    return transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 Camera::convertScreenToViewport(const Vector3& p) const {
    const Rect r = getScreenPixelRect(true);
    return {(p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z};
}

Vector3 Camera::convertViewportToScreen(const Vector3& p) const {
    const Rect r = getScreenPixelRect(true);
    return {p.x * r.width + r.x, p.y * r.height + r.y, p.z};
}

Vector3 Camera::convertWorldToScreen(const Vector3& p, bool* ok) {
    // The rectangle is rounded to whole pixels here, in convertScreenToWorld and in
    // rayThroughScreenPoint alike, so that projecting a point and unprojecting the result use the
    // same mapping.
    const Rect rect = cameraRectOf(roundRectToPixels(getScreenPixelRect(true)));
    Vector3 out;
    const bool done = projectPointToRect(p, getCameraToWorldMatrix(), getWorldToClipMatrix(), rect, out);
    if (ok != nullptr) {
        *ok = done;
    }
    return out;
}

Vector3 Camera::convertScreenToWorld(const Vector3& p) {
    const Rect rect = cameraRectOf(roundRectToPixels(getScreenPixelRect(true)));
    Matrix4x4 clipToWorld;
    invertMatrix4x4(getWorldToClipMatrix(), clipToWorld);
    Vector3 out;
    // The return value is dropped: when the point cannot be unprojected, the caller gets the zero
    // vector that unprojectPointFromRect left in out.
    unprojectPointFromRect(p, getCameraToWorldMatrix(), clipToWorld, rect, out);
    return out;
}

Vector3 Camera::convertWorldToViewport(const Vector3& p) {
    const Vector3 s = convertWorldToScreen(p);
    const Rect r = getScreenPixelRect(true);
    return {(s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z};
}

Vector3 Camera::convertViewportToWorld(const Vector3& p) {
    const Rect r = getScreenPixelRect(true);
    return convertScreenToWorld({p.x * r.width + r.x, p.y * r.height + r.y, p.z});
}

// The origin lies on the near plane and the direction has length 1; p.z is not used. If
// unprojecting fails, the ray starts at the camera and points along world z.
void Camera::rayThroughScreenPoint(const Vector3& p, Vector3& origin, Vector3& direction) {
    const Rect rect = cameraRectOf(roundRectToPixels(getScreenPixelRect(true)));
    const Matrix4x4 cameraToWorld = getCameraToWorldMatrix();
    Matrix4x4 clipToWorld;
    invertMatrix4x4(getWorldToClipMatrix(), clipToWorld);
    const Vector3 position = getPosition();
    if (!unprojectPointFromRect({p.x, p.y, nearClip}, cameraToWorld, clipToWorld, rect, origin)) {
        origin = position;
        direction = {0.0f, 0.0f, 1.0f};
        return;
    }
    // Parallel rays share the viewing direction, so no second point is needed.
    if (orthographic) {
        const Vector3 third = cameraColumn3(cameraToWorld, 2);
        direction = {-third.x, -third.y, -third.z};
        return;
    }
    Vector3 second;
    // A second point one unit deeper under the same pixel gives the direction. The two depths
    // differ by 1, so the difference cannot be zero when it is normalized.
    if (!unprojectPointFromRect({p.x, p.y, nearClip + kCameraRaySecondPointOffset}, cameraToWorld,
                                clipToWorld, rect, second)) {
        origin = position;
        direction = {0.0f, 0.0f, 1.0f};
        return;
    }
    const Vector3 d{second.x - origin.x, second.y - origin.y, second.z - origin.z};
    const float length = cameraLength3(d.x, d.y, d.z);
    direction = {d.x / length, d.y / length, d.z / length};
}

void Camera::rayThroughViewportPoint(const Vector3& p, Vector3& origin, Vector3& direction) {
    const Rect r = getScreenPixelRect(true);
    rayThroughScreenPoint({p.x * r.width + r.x, p.y * r.height + r.y, p.z}, origin, direction);
}

Vector3 Camera::convertViewportToCameraSpace(const Vector3& p) {
    const float c = (p.z - nearClip) / farClip;
    const Vector3 q{2.0f * p.x - 1.0f, 2.0f * p.y - 1.0f, 2.0f * c - 1.0f};
    Matrix4x4 inverse;
    invertMatrix4x4(getProjectionMatrix(), inverse);
    Vector3 out;
    inverse.perspectiveMultiplyPoint(q, out);
    out.z = p.z;
    return out;
}

// Measured in world units between two corners of the visible rectangle that share a y, both
// unprojected at the far distance.
float Camera::getFarPlaneWidth() {
    const Rect r = getScreenPixelRect(true);
    const Vector3 a = convertScreenToWorld({r.x, r.y, farClip});
    const Vector3 b = convertScreenToWorld({r.x + r.width, r.y, farClip});
    return cameraLength3(b.x - a.x, b.y - a.y, b.z - a.z);
}

// ---- queries ----------------------------------------------------------------------------------------------

RenderPath Camera::getEffectiveRenderPath() const {
    RenderPath p = renderPathSetting == -1 ? getProjectRenderPath() : renderPathSetting;
    if (p == kRenderPathLightPrepass) {
        if (!(cameraDeviceSupportsLightPrepass() && !orthographic &&
              getGraphicsCaps().hasRenderTextures != 0)) {
            p = kRenderPathForward;
        }
    }
    if (p == kRenderPathForward && getGraphicsCaps().shaderLevel < 20) {
        p = kRenderPathPerVertex;
    }
    return p;
}

bool Camera::usesIntermediateTargetForEffects() const {
    if (getEffectiveRenderPath() == kRenderPathLightPrepass) {
        return true;
    }
    if (cameraDeviceSupportsMultisampledTargets() && cameraAntiAliasing() > 1) {
        return false;
    }
    // Without the light pre-pass, an extra target is worth having only when there are image
    // effects to read from it.
    return renderState != nullptr && !renderState->imageEffects.isEmpty();
}

bool Camera::usesHighDynamicRange() const {
    if (!allowHighDynamicRange) {
        return false;
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || !device->isRenderTextureFormatSupported(device->getDefaultHDRColorFormat())) {
        return false;
    }
    // Anti-aliasing rules HDR out, except on the light pre-pass path. The effective path is asked
    // for and not the setting, so a camera that fell back to forward is refused as well.
    return cameraAntiAliasing() == 0 || getEffectiveRenderPath() == kRenderPathLightPrepass;
}

// Reports only; whether HDR is used is decided in usesHighDynamicRange. Both warnings can appear
// for one camera.
void Camera::warnHighDynamicRange() const {
    if (cameraAntiAliasing() > 0 && getEffectiveRenderPath() == kRenderPathForward) {
        VIREO_REPORT("HDR and anti-aliasing on the forward path: the camera renders without HDR",
                     kDiagnosticWarning, getInstanceId());
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || !device->isRenderTextureFormatSupported(device->getDefaultHDRColorFormat())) {
        VIREO_REPORT("HDR render textures are not supported: the camera renders without HDR",
                     kDiagnosticWarning, getInstanceId());
    }
}

bool Camera::isValid() const {
    const Rect& v = viewportRect;
    // The sizes are tested as not greater than the limit, so a NaN is refused too. The viewport
    // may reach past the target but must overlap it: x = -0.5 with width 0.5 ends at 0 and is
    // refused.
    if (!(v.width > kCameraViewportEpsilon) || !(v.height > kCameraViewportEpsilon) || v.x >= 1.0f ||
        v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f || nearClip >= farClip) {
        return false;
    }
    if (orthographic) {
        return std::fabs(orthographicHalfHeight) >= kCameraProjectionEpsilon;
    }
    // Perspective needs a near plane in front of the camera; the orthographic case above has no
    // such limit.
    return nearClip > 0.0f && std::fabs(fieldOfView) >= kCameraProjectionEpsilon;
}

bool Camera::isStereoEnabled() const {
    // No screen reports stereo output here.
    return false;
}

bool Camera::rendersDirectlyToBackBuffer(bool effectsTarget) const {
    const RenderSurfaceHandle first = storedColorSurface(0);
    // A target texture that is set but does not resolve also ends here, since storedColorSurface
    // returns null while its id is set.
    if (effectsTarget || resolveTargetTexture() != nullptr || first == nullptr || first->isBackBuffer == 0) {
        return false;
    }
    if (cameraDeviceSupportsMultisampledTargets() && cameraAntiAliasing() > 1) {
        return true;
    }
    return clearMode != kClearToSky && clearMode != kClearToColor;
}

// Binds what the camera draws into and returns the first colour surface. The current target wins
// over the stored surfaces. Without a device nothing is bound and the stored handle is returned,
// which may be null.
RenderSurfaceHandle Camera::activateTargetSurfaces() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return storedColorSurface(0);
    }
    if (RenderTargetTexture* target = RenderTargetTexture::ensureCreated(currentTarget)) {
        // The image-effect chain's scene target (or the target texture) is drawn into.
        RenderTargetTexture* owners[1] = {target};
        // A face is passed only for a cube texture; -1 stands for no face.
        const int32_t face = target->getDimension() == kTextureDimensionCube ? cubeFace : -1;
        setRenderTargetsInternal(1, &target->colorSurface, target->depthSurface, owners, 0, face, 1);
        return target->colorSurface;
    }
    RenderSurfaceHandle colors[kMaxColorSurfaces] = {};
    int32_t count = colorSurfaceCount;
    for (int32_t i = 0; i < count; ++i) {
        const RenderSurfaceHandle stored = storedColorSurface(i);
        colors[i] = stored != nullptr ? stored : device->getBackBufferColorSurface();
    }
    // The same rule as in storedColorSurface: while a texture id is set, the stored depth handle
    // belongs to that texture and is passed over for the back buffer's.
    RenderSurfaceHandle depthBuffer = depthSurface != nullptr && renderTarget.instanceId == 0
                                          ? depthSurface
                                          : device->getBackBufferDepthSurface();
    // Through the activation path as a target texture is, so that the record of bound textures and the
    // projection flip a texture target left on (a shadow map, on a device that does not flip render textures)
    // are set back for the camera's own surfaces.
    RenderTargetTexture* const owners[kMaxColorSurfaces] = {};
    setRenderTargetsInternal(count, colors, depthBuffer, owners, 0, -1, 1);
    return colors[0];
}

void Camera::getStereoParameters(CameraStereoParameters& out) {
    const Matrix4x4& view = getWorldToCameraMatrix();
    out.position = getPosition();
    out.firstMatrixElements = {view.m[0], view.m[1], view.m[2]};
    out.eyeDistance = stereoEyeDistance;
    out.focusDistance = stereoFocusDistance;
    out.nearClip = nearClip;
    out.farClip = farClip;
    out.fieldOfView = fieldOfView;
    out.aspect = aspect;
}

// The stored handles count only while no texture id is set. With one set they are copies taken in
// setRenderTarget, perhaps before the texture was made, so null sends the caller to the texture or
// the back buffer.
RenderSurfaceHandle Camera::storedColorSurface(int32_t i) const {
    return renderTarget.instanceId != 0 ? nullptr : colorSurfaces[i];
}

// The target is held by instance id, so the look-up can fail even when an id is set; the callers
// here all handle null.
RenderTargetTexture* Camera::resolveTargetTexture() const {
    if (renderTarget.instanceId == 0) {
        return nullptr;
    }
    return resolveStored<RenderTargetTexture>(renderTarget, this, "renderTarget");
}

Shader* Camera::resolveOverrideShader() const {
    return resolveStored<Shader>(overrideShader, this, "overrideShader");
}

// The transform is copied before the cached matrices and dirty flags. A transform change raises
// this camera's flags, and the later copies then replace them, so each matrix ends up with the
// flag that belongs to it.
void Camera::copyFrom(Camera& other) {
    Transform* mine = getTransform();
    Transform* theirs = other.getTransform();
    if (mine != nullptr && theirs != nullptr) {
        mine->setLocalScale(theirs->localScale);
        mine->setWorldPosition(theirs->getWorldPosition());
        mine->setWorldRotation(theirs->getWorldRotation());
    }
    Entity* entity = getEntity();
    Entity* otherEntity = other.getEntity();
    if (entity != nullptr && otherEntity != nullptr) {
        entity->setLayer(otherEntity->getLayer());
    }
    clearMode = other.clearMode;
    backgroundColor = other.backgroundColor;
    viewportRect = other.viewportRect;
    visibleLayers = other.visibleLayers;
    auxiliaryLayerMask = other.auxiliaryLayerMask;
    depth = other.depth;
    velocity = other.velocity;
    lastPosition = other.lastPosition;
    orthographicHalfHeight = other.orthographicHalfHeight;
    fieldOfView = other.fieldOfView;
    nearClip = other.nearClip;
    farClip = other.farClip;
    aspect = other.aspect;
    worldToCameraMatrix = other.worldToCameraMatrix;
    projectionMatrix = other.projectionMatrix;
    worldToClipMatrix = other.worldToClipMatrix;
    viewDirty = other.viewDirty;
    projectionDirty = other.projectionDirty;
    worldToClipDirty = other.worldToClipDirty;
    viewImplicit = other.viewImplicit;
    aspectImplicit = other.aspectImplicit;
    orthographic = other.orthographic;
    // The target is copied as a whole: id, current target, surfaces, owners and depth.
    // storedColorSurface reads the id and the handles together, so they must come from the same
    // camera.
    renderTarget = other.renderTarget;
    currentTarget = other.currentTarget;
    colorSurfaceCount = other.colorSurfaceCount;
    for (int i = 0; i < kMaxColorSurfaces; ++i) {
        colorSurfaces[i] = other.colorSurfaces[i];
        colorSurfaceOwners[i] = other.colorSurfaceOwners[i];
    }
    depthSurface = other.depthSurface;
    overrideShader = other.overrideShader;
    overrideTag = other.overrideTag;
    depthTextureFlags = other.depthTextureFlags;
    clearStencilAfterLighting = other.clearStencilAfterLighting;
    stereoEyeDistance = other.stereoEyeDistance;
    stereoFocusDistance = other.stereoFocusDistance;
    reservedStoredWord = other.reservedStoredWord;
    renderPathSetting = other.renderPathSetting;
    std::memcpy(layerFarDistances, other.layerFarDistances, sizeof(layerFarDistances));
    transparentSortRule = other.transparentSortRule;
    sphericalLayerCulling = other.sphericalLayerCulling;
    occlusionCulling = other.occlusionCulling;
    projectionImplicit = other.projectionImplicit;
}

// ---- registration -----------------------------------------------------------------------------------------

void registerCameraMessagesAndRenames() {
    registerMessageHandler(Camera::kClassId, kTransformChangedMessage, cameraTransformChangedHandler,
                           kMessageParameterValueKindBase);
}

void registerCameraClassRecord() {
    // The base class record is added first if it is missing, because Camera's record names it as
    // its parent.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(Camera::kClassId, EnableableComponent::kClassId, Camera::kClassName,
                   static_cast<int32_t>(sizeof(Camera)), &Camera::create, false);
}

void registerCameraClass() {
    registerClassCallbacks(Camera::kClassId, registerCameraClassRecord, registerCameraMessagesAndRenames,
                           nullptr, nullptr);
}

} // namespace vireo
