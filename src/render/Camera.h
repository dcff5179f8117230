#pragma once
// Camera: the component through which the scene is seen. It owns the projection (perspective by vertical
// field of view, or orthographic by half height), the view matrix derived from its entity's Transform, a
// normalised viewport inside a render target, the clear settings, the layer mask of what it draws,
// per-layer cull distances, the requested rendering path, depth-texture requests, the override shader
// and stereo parameters. It converts between world, screen (pixel) and viewport (0..1) coordinates and
// casts rays. Enabled cameras are kept, ordered by depth, in the QueuedRenderableRegistry, which culls
// and renders them every frame (CameraCulling.h, CameraRendering.h).

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/images/PixelFormat.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "render/CameraRenderContext.h"
#include "render/RendererDrawList.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class CubeTexture;
class Material;
class RendererInterface;
class RenderTargetTexture;
class Shader;
class Transform;
class VisibleSet;
struct CameraRenderContext;
struct CullingParameters;
struct CullRequest;

// Messages to the camera's entity (no data): before a cull, before and after a render.
extern MessageIdentifier kCameraPreCullMessage;
extern MessageIdentifier kCameraPreRenderMessage;
extern MessageIdentifier kCameraPostRenderMessage;

// Clear modes.
inline constexpr uint32_t kClearToSky = 1;
inline constexpr uint32_t kClearToColor = 2;
inline constexpr uint32_t kClearDepthOnly = 3;
inline constexpr uint32_t kClearNone = 4;

// Depth-texture mode bits.
inline constexpr uint32_t kCameraDepthTexture = 1;
inline constexpr uint32_t kCameraDepthNormalsTexture = 2;

// CameraRenderFlags.
inline constexpr uint32_t kCameraRenderEvenWhenDisabled = 1;
inline constexpr uint32_t kCameraRenderActivateTarget = 2;
inline constexpr uint32_t kCameraRenderPrepareEffects = 4;
inline constexpr uint32_t kCameraRenderNoStateSave = 8;
inline constexpr uint32_t kCameraRenderSecondEffectTarget = 0x10;
inline constexpr uint32_t kCameraRenderOverride = 0x20;
inline constexpr uint32_t kCameraRenderKeepQueuedDraws = 0x40;

// The defaults of the editable camera settings.
inline constexpr ColorRGBA kCameraDefaultBackground = {0.19f, 0.3f, 0.47f, 0.0f};
inline constexpr float kCameraDefaultNear = 0.3f;
inline constexpr float kCameraDefaultFar = 1000.0f;
inline constexpr float kCameraDefaultOrthographicHalfHeight = 5.0f;
inline constexpr float kCameraDefaultFieldOfView = 60.0f;
inline constexpr float kCameraDefaultStereoEyeDistance = 0.022f;
inline constexpr float kCameraDefaultStereoFocusDistance = 10.0f;
// checkConsistency: the smallest near plane of a perspective camera and the least far-near gap.
inline constexpr float kCameraMinimumNear = 0.01f;
inline constexpr float kCameraNearFarMargin = 0.01f;

// What getStereoParameters fills.
struct CameraStereoParameters {
    Vector3 position;
    Vector3 firstMatrixElements;
    float eyeDistance;
    float focusDistance;
    float nearClip;
    float farClip;
    float fieldOfView;
    float aspect;
};

// One buffer of setTargetBuffers: the owning render texture (instance id, 0 none) and the surface (null:
// the back buffer's).
struct CameraTargetBuffer {
    int32_t ownerInstanceId = 0;
    RenderSurfaceHandle surface = nullptr;
};

class Camera : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 20;
    static constexpr char kClassName[] = "Camera";

    // Creates the render context and the queued-draw record and reads the back-buffer surfaces.
    Camera(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the registry, frees the queued draws and the render context.
    ~Camera() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    void awake(int32_t mode) override;
    // After a load: owner link, rendering path into [-1, 2], near and far raised into a usable range.
    void validate() override { checkConsistency(); }
    void checkConsistency();
    void onEnable() override;
    void onDisable() override;
    void onTransformChanged();

    // ---- setters
    void setFieldOfView(float degrees);
    void setNearClip(float value);
    void setFarClip(float value);
    void setOrthographicHalfHeight(float value);
    void setOrthographic(bool value);
    void setAspect(float value);
    void restoreAutomaticAspect();
    // Refreshes the aspect from the pixel rectangle when it is automatic.
    void updateAutomaticAspect();
    // The registry's notice of a new screen rectangle: an automatic aspect follows it.
    void onScreenRectChanged();
    void setBackgroundColor(const ColorRGBA& color) { backgroundColor = color; }
    void setClearMode(uint32_t mode) { clearMode = mode; }
    void setVisibleLayers(uint32_t mask) { visibleLayers = mask; }
    void setAuxiliaryLayerMask(uint32_t mask) { auxiliaryLayerMask = mask; }
    void setProjectionMatrix(const Matrix4x4& matrix);
    void restoreAutomaticProjection();
    void setWorldToCameraMatrix(const Matrix4x4& matrix);
    void restoreAutomaticView();
    void setNormalizedViewportRect(const Rect& rect);
    void setScreenPixelRect(const Rect& rect);
    void setDepth(float value);
    // Null renders into the back buffer.
    void setRenderTarget(RenderTargetTexture* texture);
    // False, with a report and no change, for buffers that do not match.
    bool setTargetBuffers(const CameraTargetBuffer* colorBuffers, int32_t count,
                          const CameraTargetBuffer& depthBuffer);
    void setTargetSurfaces(RenderTargetTexture* texture, int32_t count, const RenderSurfaceHandle* colors,
                           RenderSurfaceHandle depth, RenderTargetTexture* const* owners);
    void setOverrideShader(Shader* shader, const char* tag);
    void setRenderPath(int32_t path) { renderPathSetting = path; }
    void setLayerCullDistances(const float distances[32]);

    // ---- matrices
    const Matrix4x4& getProjectionMatrix();
    const Matrix4x4& getWorldToCameraMatrix();
    Matrix4x4 getCameraToWorldMatrix();
    const Matrix4x4& getWorldToClipMatrix();
    void computeProjectionForNear(float nearPlane, Matrix4x4& out) const;
    void computeProjectionForNearFar(float nearPlane, float farPlane, Matrix4x4& out) const;
    float getProjectionNear();
    float getProjectionFar();

    // ---- rectangles
    Rect getTargetRect(bool ignoreOrigin) const;
    Rect getScreenPixelRect(bool ignoreOrigin = true) const;
    float getPixelWidth() const { return getScreenPixelRect(true).width; }
    float getPixelHeight() const { return getScreenPixelRect(true).height; }
    Rect getRenderRect() const;

    // ---- conversions
    Vector3 getPosition() const;
    Vector3 convertScreenToViewport(const Vector3& p) const;
    Vector3 convertViewportToScreen(const Vector3& p) const;
    Vector3 convertWorldToScreen(const Vector3& p, bool* ok = nullptr);
    Vector3 convertScreenToWorld(const Vector3& p);
    Vector3 convertWorldToViewport(const Vector3& p);
    Vector3 convertViewportToWorld(const Vector3& p);
    void rayThroughScreenPoint(const Vector3& p, Vector3& origin, Vector3& direction);
    void rayThroughViewportPoint(const Vector3& p, Vector3& origin, Vector3& direction);
    Vector3 convertViewportToCameraSpace(const Vector3& p);
    float getFarPlaneWidth();

    // ---- queries
    RenderPath getEffectiveRenderPath() const;
    bool usesIntermediateTargetForEffects() const;
    bool usesHighDynamicRange() const;
    void warnHighDynamicRange() const;
    bool isValid() const;
    bool isStereoEnabled() const;
    bool rendersDirectlyToBackBuffer(bool effectsTarget) const;
    RenderSurfaceHandle activateTargetSurfaces();
    // Colour surface i as the camera stored it, or null (the back buffer) while the camera names a target
    // texture: drawing takes that texture's own surfaces, which may have been made again or released since
    // they were stored, and a texture that no longer exists leaves the screen.
    RenderSurfaceHandle storedColorSurface(int32_t i) const;
    void getStereoParameters(CameraStereoParameters& out);
    // The target texture, or null for the back buffer (also when the camera's texture no longer exists).
    RenderTargetTexture* resolveTargetTexture() const;
    Shader* resolveOverrideShader() const;
    void copyFrom(Camera& other);
    CameraRenderContext* getRenderContext() const { return renderState; }
    RendererDrawList& getQueuedDraws() { return *queuedDraws; }

    // ---- culling (CameraCulling.cpp)
    bool cull(VisibleSet& set);
    bool cullWithOverride(Shader* shader, const char* tag, VisibleSet& set);
    bool cullInternal(const CullRequest& request, VisibleSet& set);
    void computeCullingParameters(CullingParameters& parameters);
    void fillCullingParameters(CullingParameters& parameters, const Plane* planes, int32_t count);
    void computeCullingPlanesForDistance(Plane planes[6], const Matrix4x4& matrix, float distance,
                                         float& offset, bool forceFromMatrix);
    void prepareCullingContext(const CullRequest& request, RenderPath path, VisibleSet& set);

    // ---- rendering (CameraRendering.cpp)
    void render(uint32_t flags, Shader* overrideShader, const char* overrideTag);
    void renderAfterCull(VisibleSet& set, uint32_t flags);
    void setupRender(uint32_t flags);
    void setupShaderGlobals();
    using RenderCallback = void (*)(Camera& camera, CameraRenderContext& context, VisibleSet& set);
    void renderVisibleSet(VisibleSet& set, RenderCallback callback, uint32_t flags);
    void clear(bool colorOnly);
    void clearAndDrawSky();
    void drawSkyIfSkybox();
    void renderDepthTextures(VisibleSet& set);
    void releaseDepthTextures();
    void drawCameraAttachments();
    void drawScreenGuiLayer();
    void makeCurrentAndSetup();
    void renderStereo(uint32_t flags);
    // Renders the set's nodes into a temporary of the pool kept in slot, with the override shader; none
    // without a shader or a temporary.
    void renderDepthTexture(VisibleSet& set, RenderTargetTexture*& slot, int32_t format, Shader* shader,
                            const ColorRGBA& clearColor, int32_t globalPropertyId);
    // The faces of faceMask (bit i = face i) rendered into a cube render texture; false for a texture
    // that is not a cube (reported) and without device support.
    bool renderIntoCubeFaces(RenderTargetTexture* cube, uint32_t faceMask);
    // The faces of faceMask rendered through a temporary target of the cubemap's size and copied into the
    // cubemap, whose changes are then applied. False, reported, for a null cubemap, a format other than
    // 24-bit or 32-bit colour, faces without a square size and a missing temporary target; false without a
    // report when render textures are unavailable.
    bool renderIntoCubeTexture(CubeTexture* cubemap, uint32_t faceMask);
    void addImageEffect(const ImageEffectEntry& entry);
    void removeImageEffect(Component* object, ImageEffectCallback callback);

    // ---- fields, in declared order
    Matrix4x4 worldToCameraMatrix;
    Matrix4x4 projectionMatrix;
    Matrix4x4 worldToClipMatrix;
    Matrix4x4 plainUserProjection;
    CameraRenderContext* renderState = nullptr;
    ObjectReference renderTarget;
    RenderSurfaceHandle colorSurfaces[kMaxColorSurfaces] = {};
    int32_t colorSurfaceCount = 1;
    RenderSurfaceHandle depthSurface = nullptr;
    RenderTargetTexture* colorSurfaceOwners[kMaxColorSurfaces] = {};
    RenderTargetTexture* depthTexture = nullptr;
    RenderTargetTexture* depthNormalsTexture = nullptr;
    RenderTargetTexture* currentTarget = nullptr;
    uint32_t reservedStoredWord = 0;
    ObjectReference overrideShader;
    String overrideTag;
    RendererDrawList* queuedDraws = nullptr;
    uint32_t clearMode = kClearToSky;
    ColorRGBA backgroundColor = kCameraDefaultBackground;
    Rect viewportRect{0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t visibleLayers = 0xffffffffu;
    uint32_t auxiliaryLayerMask = 0xffffffffu;
    float depth = 0.0f;
    Vector3 velocity{0.0f, 0.0f, 0.0f};
    Vector3 lastPosition{0.0f, 0.0f, 0.0f};
    float orthographicHalfHeight = kCameraDefaultOrthographicHalfHeight;
    float fieldOfView = kCameraDefaultFieldOfView;
    float nearClip = kCameraDefaultNear;
    float farClip = kCameraDefaultFar;
    int32_t renderPathSetting = -1;
    float layerFarDistances[32] = {};
    float aspect = 1.0f;
    int32_t transparentSortRule = 0;
    int32_t cubeFace = -1;
    uint32_t depthTextureFlags = 0;
    bool viewDirty = true;
    bool projectionDirty = true;
    bool worldToClipDirty = true;
    bool viewImplicit = true;
    bool projectionImplicit = true;
    bool nearVariantFromParameters = true;
    bool aspectImplicit = true;
    bool orthographic = false;
    bool occlusionCulling = true;
    bool sphericalLayerCulling = false;
    bool allowHighDynamicRange = false;
    bool highDynamicRangeActive = false;
    bool isRendering = false;
    bool isCulling = false;
    bool clearStencilAfterLighting = false;
    float stereoEyeDistance = kCameraDefaultStereoEyeDistance;
    float stereoFocusDistance = kCameraDefaultStereoFocusDistance;

private:
    Transform* getTransform() const;
    void markProjectionDirty() {
        projectionDirty = true;
        worldToClipDirty = true;
    }
};

// Optional process-wide hooks run before an explicit render (null: none).
using CameraPreRenderHook = void (*)();
void setCameraPreRenderHooks(CameraPreRenderHook first, CameraPreRenderHook second);
// The optional process-wide hook an explicit render calls with its camera after the pre-render hooks and
// before it culls: where the UI queues the canvases that camera draws (null: none).
using CameraCanvasQueueHook = void (*)(Camera* camera);
void setCameraCanvasQueueHook(CameraCanvasQueueHook hook);

// The faces of a cube render, and the field of view of one face (degrees).
inline constexpr int32_t kCubeFaceCount = 6;
inline constexpr float kCubeFaceFieldOfView = 90.0f;
// Per face (+x, -x, +y, -y, +z, -z): the rows of the face's view rotation.
extern const Vector3 kCubeFaceBasisRows[kCubeFaceCount][3];

// The rendering path of the project, used by cameras that ask for -1 (forward until the application
// settings name one).
RenderPath getProjectRenderPath();
void setProjectRenderPath(RenderPath path);

// floor(x + 1/2) for the near corner, truncation of the far corner plus 1/2 for the size.
PixelRect roundRectToPixels(const Rect& rect);

// World point to pixel rectangle through the world-to-clip matrix; false (zero result) when the divide
// fails. z is the distance along the camera's view axis.
bool projectPointToRect(const Vector3& point, const Matrix4x4& cameraToWorld, const Matrix4x4& worldToClip,
                        const Rect& rect, Vector3& out);
// The inverse, with s.z the distance along the view axis.
bool unprojectPointFromRect(const Vector3& s, const Matrix4x4& cameraToWorld, const Matrix4x4& clipToWorld,
                            const Rect& rect, Vector3& out);
// The camera's pixel rectangle, or the window rectangle without a camera.
Rect getPixelRectOrWindow(const Camera* camera);

// The start-up step of class 20: the transform-changed handler.
void registerCameraMessagesAndRenames();
// Registers class 20 (class 8 first when missing).
void registerCameraClassRecord();
void registerCameraClass();

// The draw of the screen GUI layer on a camera's entity, run after the camera rendered (installed by the
// screen GUI's class; null: nothing is drawn).
using ScreenGuiLayerDrawHook = void (*)(Camera& camera);
void setScreenGuiLayerDrawHook(ScreenGuiLayerDrawHook hook);

} // namespace vireo
