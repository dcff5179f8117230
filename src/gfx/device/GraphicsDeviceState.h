#pragma once
// The state that the graphics device base keeps for every back end: cached copies of everything that can
// be read back (matrices, viewport, scissor, lights, fog, flags), the built-in fixed-function state block,
// the frame statistics, the bound surfaces, the texture-unit cache and the head of the tracked-resource
// list. GraphicsDevice (gfx/device/GraphicsDevice.h) derives from it, and its base operations keep this
// state in step (gfx/device/GraphicsDeviceState.cpp).

#include "core/containers/ListNode.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

class RenderTargetTexture;

inline constexpr int kShaderStageCount = 6;
inline constexpr int kTextureStageCount = 14;
inline constexpr int kTextureUnitCacheSize = 15;
// The value that mirrors Y, serves as the first attenuation term of lights that are not spots, and marks
// the fog parameters unknown after a state reset.
inline constexpr float kDeviceFlipConstant = -1.0f;

// One texture stage of the built-in fixed-function state.
struct TextureStageState {
    Matrix4x4 matrix;
    Vector4 scaleOffset = {1.0f, 1.0f, 0.0f, 0.0f};
    float factors[2] = {1.0f, 1.0f};
    int32_t mode = 5;
    uint8_t matrixIsIdentity = 1;
    int32_t slots[2] = {-1, -1};
};

// The built-in fixed-function state, constructed as one unit and shared with the shader-parameter code.
struct BuiltinStateBlock {
    BuiltinStateBlock();

    TextureStageState textureStages[kTextureStageCount];
    Matrix4x4 viewMatrix;
    Matrix4x4 deviceProjectionMatrix; // the projection after adjustProjectionForDevice
    Matrix4x4 viewProjectionMatrix;   // device projection x view
    float yFlipSign = 1.0f;           // 1, or kDeviceFlipConstant while Y is flipped
    FixedFunctionLights lights;
    ColorRGBA ambient = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct TextureUnitCacheEntry {
    TextureId textureId = -1;
    int16_t dimension = 0;
    int16_t sampler = 0;
    int32_t transformIndex = -1;
};

struct TextureUnitCache {
    TextureUnitCacheEntry units[kTextureUnitCacheSize];
    int32_t tail[2] = {-1, -1};
    int16_t tailFlags = 0;
};

class GraphicsDeviceState {
public:
    GraphicsDeviceState(const GraphicsDeviceState&) = delete;
    GraphicsDeviceState& operator=(const GraphicsDeviceState&) = delete;

    BuiltinStateBlock stateBlock;
    Vector4 stateVector = {0.0f, 0.0f, 0.0f, 0.0f};
    FogRecord fog;
    FrameStats frameStats;
    FrameStats savedFrameStats;
    uint8_t inFrame = 0;
    uint8_t capturing = 0;
    uint8_t wantsResolvedPrograms = 0;
    // The render textures bound as colour targets (entry 0 null: the back buffer), their count, and
    // whether the back buffer is the target.
    RenderTargetTexture* activeRenderTargets[kMaxColorSurfaces] = {};
    int32_t activeRenderTargetCount = 1;
    uint8_t backBufferIsTarget = 1;
    TextureUnitCache* stageTextureUnits[kShaderStageCount] = {};
    TextureUnitCache textureUnitCache;
    MaterialPropertyBlock propertyBlock;
    uint8_t invertProjection = 0;
    // The inverse uniform scale the draws' normals are given (1: none).
    float inverseScale = 1.0f;
    // Set by a back end that cannot batch the passes flagged kPassRestrictedDynamicBatch dynamically.
    uint8_t restrictsDynamicBatches = 0;
    RendererType rendererType = kRendererOpenGL;
    // OpenGL clip depth (-1 to 1): projections are not remapped to 0 to 1.
    uint8_t isOpenGLStyle = 0;
    // Texel centres lie half a texel off pixel centres: screen-space quads are shifted by half a pixel.
    uint8_t hasHalfTexelOffset = 0;
    // The device binds a program per stage: each stage's variant with its own parameter table and values
    // (else one program, the vertex variant's or else the fragment variant's, serves the pass).
    uint8_t bindsProgramsPerRenderer = 0;
    // The back buffer's anti-aliasing setting as the device reports it.
    int32_t backBufferAntiAliasing = 0;
    int32_t maxBufferedFrames = 0;
    int32_t reservedWord = 0;
    // The back buffer's colour and depth surfaces.
    RenderSurfaceHandle activeColorSurface = nullptr;
    RenderSurfaceHandle activeDepthSurface = nullptr;
    BackBufferDescription backBufferDescription;
    // Head of the list of tracked resources.
    ListNode resources;

    // Caches of the state that can be read back.
    Matrix4x4 worldMatrix;
    Matrix4x4 projectionMatrix; // as given to setProjectionMatrix
    int32_t viewport[4] = {0, 0, 0, 0};
    int32_t scissorRect[4] = {0, 0, 0, 0};
    uint8_t scissorEnabled = 0;
    uint8_t wireframe = 0;
    uint8_t sRGBWrite = 0;
    uint8_t stageProgramMask = 0;
    uint32_t textureKindAMask = 0;
    uint32_t textureKindBMask = 0;
    RenderSurfaceHandle boundColorSurfaces[kMaxColorSurfaces] = {};
    int32_t boundColorCount = 0;
    RenderSurfaceHandle boundDepthSurface = nullptr;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int32_t threadOwnershipDepth = 0;

protected:
    // Identity matrices, cleared statistics, every stage on the shared texture-unit cache and an empty
    // resource list.
    GraphicsDeviceState();
    ~GraphicsDeviceState() = default;
};

} // namespace vireo
