#pragma once
// Camera rendering: what happens between a request to render a camera and the render sequence of
// CameraRenderContext -- the explicit render entry, the render of a culled VisibleSet, the per-render
// set-up of target, viewport, matrices and built-in shader values, clearing and sky, depth textures, the
// hooks around the render loop, saving and restoring device state, stereo rendering, the small device
// routines for orthographic and pixel-space drawing, and the frame's camera pass with its draw counts.
// The Camera members declared in Camera.h under "rendering" are defined in CameraRendering.cpp.

#include "core/containers/String.h"
#include "gfx/device/DeviceTypes.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "render/Camera.h"

#include <cstdint>

namespace vireo {

class GraphicsDevice;

// The built-in shader values of the camera being rendered (the device's parameter block takes them once
// it has one).
struct CameraShaderGlobals {
    Vector4 worldSpaceCameraPosition{0.0f, 0.0f, 0.0f, 0.0f};
    Matrix4x4 worldToCamera;
    Matrix4x4 cameraToWorldRigid;
    // The rigid local-to-world times scale(1, 1, -1): camera space to world.
    Matrix4x4 cameraSpaceToWorld;
    Vector4 time{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 sinTime{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 cosTime{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 fastTime{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 deltaTime{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 projectionParameters{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 screenParameters{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 depthBufferParameters{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 grey{0.0f, 0.0f, 0.0f, 0.0f};
};
CameraShaderGlobals& getCameraShaderGlobals();

// The time multipliers of the time vectors, the delta-time clamps and the grey value.
inline constexpr float kShaderTimeScaleSlow = 1.0f / 20.0f;
inline constexpr float kShaderTimeScaleFast = 3.0f;
inline constexpr float kShaderSinScaleA = 1.0f / 8.0f;
inline constexpr float kShaderSinScaleB = 1.0f / 4.0f;
inline constexpr float kShaderDeltaTimeMin = 1e-4f;
inline constexpr float kShaderDeltaTimeMax = 1.0f;
inline constexpr float kShaderGrey = 0.5f;

// The device's view frustum planes (left, right, bottom, top, near, far), kept in step with its
// projection and view matrices by updateDeviceFrustumPlanes.
const Plane* getDeviceFrustumPlanes();

// Saves the device viewport, the current camera, the active render target and the three matrices.
class DeviceStateSaver {
public:
    void save();
    // The saved camera becomes current again and sets its render up (flags 0) when it still exists;
    // target, viewport and matrices are put back.
    void restore();

    int32_t viewport[4] = {0, 0, 0, 0};
    int32_t currentCameraId = 0;
    RenderTargetTexture* activeTarget = nullptr;
    Matrix4x4 world;
    Matrix4x4 view;
    Matrix4x4 projection;
};

class DeviceMatrixSaver {
public:
    explicit DeviceMatrixSaver(GraphicsDevice& device) : device(device) { save(); }
    void save();
    // Projection, view, then world; then the device frustum planes.
    void restore();

    GraphicsDevice& device;
    Matrix4x4 world;
    Matrix4x4 view;
    Matrix4x4 projection;
};

class ViewProjectionSaver {
public:
    explicit ViewProjectionSaver(GraphicsDevice& device) : device(device) { save(); }
    void save();
    void restore();

    GraphicsDevice& device;
    Matrix4x4 view;
    Matrix4x4 projection;
};

// The device routines of orthographic and pixel-space drawing.
inline constexpr float kPixelOrthoNear = -1.0f;
inline constexpr float kPixelOrthoFar = 100.0f;
inline constexpr float kHalfTexelOffset = 0.5f;
inline constexpr float kHalfTexelOffsetBackBuffer = -0.5f;

void setNormalizedOrthoOnDevice(float nearPlane, float farPlane, bool noOffset, GraphicsDevice& device);
void makePixelOrthoMatrix(const Rect& rect, Matrix4x4& out);
void applyHalfTexelOffset(bool flipY, Matrix4x4& matrix);
void loadPixelOrthoOnDevice(const Rect& rect, GraphicsDevice& device, bool identityView, bool flipY);
void updateDeviceFrustumPlanes(GraphicsDevice& device);
// From the lower-left pixel origin to the device's top-left origin, where the device needs it.
void convertViewportToDeviceOrigin(GraphicsDevice& device, PixelRect& rect);
void setWindowPixelViewportAndOrtho();
void setViewportFromRect(const Rect& rect);

// The sky material of a camera (none until sky materials exist) and the sky draw.
Material* getSkyMaterialForCamera(Camera& camera);
void drawSkyForCamera(bool clearDepth, Camera* camera);

// The built-in shaders of the depth and depth-normals textures (null until they are loaded), their global
// texture properties and the clear value of the depth-normals texture.
Shader* getDepthTextureShader();
Shader* getDepthNormalsTextureShader();
void setDepthTextureShaders(Shader* depth, Shader* depthNormals);
inline constexpr int32_t kDepthTexturePropertyId = 1;
inline constexpr int32_t kDepthNormalsTexturePropertyId = 2;
inline constexpr float kDepthNormalsClearValue = 0.5f;
// The tag by which the depth shaders pick the sub-shader for each material: a material's shader names its
// kind of surface under this tag, and the depth shader has one sub-shader per kind it can draw.
inline constexpr char kDepthTextureOverrideTag[] = "DepthGroup";

// The depth textures a camera renders itself for a requested mode on a path: the light pre-pass
// provides the depth-normals texture, and the depth texture when the device has a native one.
uint32_t selectDepthTextureMode(uint32_t requested, RenderPath path, bool nativeDepthTexture);

// Creates and destroys what the render loop runs on: the renderer scene and the camera registry.
void startRenderLoop();
void stopRenderLoop();

// One frame of cameras through the graphics device: the frame statistics are reset and run while the
// texture cameras and then the on-screen cameras render; the counts of the frame are returned (all zero
// without a device).
FrameStats renderCamerasForFrame();
// "Frame draws: D draw calls, B batched, P primitives, V vertices".
String formatFrameDrawCounts(const FrameStats& stats);
// Writes that line to the log.
void logFrameDrawCounts(const FrameStats& stats);

} // namespace vireo
