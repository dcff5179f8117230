#pragma once
// CameraRenderContext: the per-camera state of the render loop and the render sequence itself. When the
// camera has culled the scene into a VisibleSet, CameraRenderContext::render builds the render queue,
// draws the opaque range with the chosen path, draws the sky, runs the image effects between the
// ranges, draws the transparent range, adds late items to the depth textures and restores the device
// state it changed.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "render/ImageEffectChain.h"
#include "render/RenderQueue.h"

#include <cstdint>

namespace vireo {

class Camera;
class GraphicsDevice;
class RenderTargetTexture;
class VisibleSet;
struct ColorRGBA;
struct Rect;

// RenderPath values.
using RenderPath = int32_t;
inline constexpr RenderPath kRenderPathPerVertex = 0;
inline constexpr RenderPath kRenderPathForward = 1;
inline constexpr RenderPath kRenderPathLightPrepass = 2;

inline constexpr int kMaxCameraTemporaryTargets = 8;

struct CameraRenderContext {
    explicit CameraRenderContext(Camera* owner);
    ~CameraRenderContext();
    CameraRenderContext(const CameraRenderContext&) = delete;
    CameraRenderContext& operator=(const CameraRenderContext&) = delete;

    // The render sequence; not re-entrant for one context.
    void render(RenderPath path, VisibleSet& set, bool skipQueued);
    // Copies the camera's matrices and position, the target rectangle and the sort mode, stores the flag
    // bytes and empties both item lists (their storage stays).
    void prepare(bool skipQueued, bool overrideShader);
    // prepare, then the set's opaque and transparent items for this camera's view.
    void buildQueues(VisibleSet& set, bool skipQueued);
    // Stores a render texture for release after the camera's render; false (nothing stored, reported)
    // when the eight slots are full.
    bool addTemporaryTarget(RenderTargetTexture* target);
    void releaseTemporaryTargets();
    ImageEffectChain& getImageEffects() { return imageEffects; }
    // The target of an image-effect stage when the camera draws over the back buffer with effects, made
    // the device's target with the camera's pixel rectangle limited to it; else null.
    RenderTargetTexture* beginImageEffects(bool effectsTarget, bool opaqueStage);
    // One stage of the chain with renderTarget as the final target of the final stage.
    void runImageEffects(RenderTargetTexture* renderTarget, bool opaqueStage);

    Camera* camera;
    VisibleSet* visibleSet = nullptr;
    void* shadowCullData = nullptr;
    Matrix4x4 viewMatrix;
    float targetRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 cameraPosition{0.0f, 0.0f, 0.0f};
    uint8_t sortOrthographic = 0;
    uint8_t skipQueuedRenderables = 0;
    uint8_t hasOverrideShader = 0;
    int32_t queueRangeStart = kOpaqueRangeStart;
    int32_t queueRangeEnd = kTransparentRangeStart;
    CameraRenderContext* self;
    DrawRecordArray opaqueItems;
    DrawRecordArray transparentItems;
    ImageEffectChain imageEffects;
    RenderTargetTexture* temporaryTargets[kMaxCameraTemporaryTargets] = {};
    int32_t temporaryTargetCount = 0;
};

// Made with the general allocator by the camera's constructor; destroy ignores null.
CameraRenderContext* createCameraRenderContext(Camera* camera);
void destroyCameraRenderContext(CameraRenderContext* context);

// A scope for renders outside the main frame: begins a device frame when none is open and remembers
// whether it did and whether the device state is valid.
struct FrameScope {
    bool valid = true;
    bool openedFrame = false;
};
void beginFrameScope(FrameScope& scope);
void endFrameScope(FrameScope& scope);

// The clear of a camera's partial viewport: scissor to rect rounded to pixels and moved to the device's
// origin, clear with depth 1 and stencil 0 (its time goes into the frame statistics while they run),
// scissor off.
void clearCameraRectWithScissor(Camera& camera, uint32_t clearFlags, const ColorRGBA& color,
                                const Rect& rect);

// One value per layer: offset plus the camera's cull distance for the layer, or its far plane where the
// layer's distance is 0.
void computeLayerFarDistances(const Camera& camera, float out[32], float offset);

// The late addition of items to the camera's depth textures made by the light pre-pass: nothing without a
// depth target or items. When depth textures are on and the camera asks for a depth texture, the items are
// drawn into the depth target (as a whole when it is still the active target, else its colour surface with
// the depth surface of the camera's active target) with the built-in depth shader; then, when there is a
// depth-normals target and the camera asks for it, into that target with the depth-normals shader. After
// each, the camera's target and viewport are set up again (flags 18, or 2 for a non-zero
// restoreFlagsChoice). A missing built-in shader skips its step; skipDepth skips the depth texture.
void addItemsToDepthTextures(CameraRenderContext& context, RenderTargetTexture* depthTarget,
                             RenderTargetTexture* depthNormalsTarget, DrawRecordArray& items,
                             bool depthTargetActive, bool skipDepth, int32_t restoreFlagsChoice);
// The pre-pass fallback items drawn once more into the pre-pass's depth-normals target (its colour surface
// with the depth surface of the camera's active target) with the built-in depth-normals shader, then the
// camera's target and viewport set up again (flags 2). Nothing without the shader.
void renderFallbackIntoDepthNormals(CameraRenderContext& context, RenderTargetTexture* depthNormalsTarget,
                                    DrawRecordArray& items);

} // namespace vireo
