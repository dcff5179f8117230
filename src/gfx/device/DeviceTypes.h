#pragma once
// The small value types of the graphics device interface: renderer types and creation flags, the device
// handles, render-surface records, the state descriptors, the fixed-function light and fog records, draw
// topologies and the frame statistics.

#include "math/Color.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// ---- renderer types and creation flags ------------------------------------------------------------------

using RendererType = int32_t;
inline constexpr RendererType kRendererOpenGL = 0;
inline constexpr RendererType kRendererDirect3D9 = 1;
inline constexpr RendererType kRendererDirect3D11 = 2;
inline constexpr RendererType kRendererNull = 4;
inline constexpr RendererType kRendererOpenGLES2 = 8;
inline constexpr RendererType kRendererOpenGLES3 = 11;
// Types of other platforms' back ends that the program still tests: 10 counts as an OpenGL ES 2 class
// device, 14 as Direct3D 11 in the program-language test. No back end here produces 6, 10 or 12-14.
inline constexpr RendererType kRendererOtherGLES2Class = 10;
inline constexpr RendererType kRendererOtherDirect3D11Class = 14;

using DeviceCreateFlags = uint32_t;
inline constexpr DeviceCreateFlags kDeviceCreateThreaded = 1;
inline constexpr DeviceCreateFlags kDeviceCreateAlternateD3D9 = 2;
inline constexpr DeviceCreateFlags kDeviceCreateDirect = 4;
inline constexpr DeviceCreateFlags kDeviceCreateNoBackEnd = 8;
inline constexpr DeviceCreateFlags kDeviceCreateNoThread = 16;

// Flags of GraphicsDevice::clear.
inline constexpr uint32_t kClearColor = 1;
inline constexpr uint32_t kClearDepth = 2;
inline constexpr uint32_t kClearStencil = 4;

// ---- handles ----------------------------------------------------------------------------------------------

// The device's name of a texture; 0 is none, ids come from GraphicsDevice::createTextureId.
using TextureId = int32_t;

// Texture dimension codes.
inline constexpr int32_t kTextureDimension2D = 2;
inline constexpr int32_t kTextureDimension3D = 3;
inline constexpr int32_t kTextureDimensionCube = 4;
// Compute buffers and compute programs; 0 is none.
using ComputeHandle = uint32_t;

// An immutable render state interned by the back end: the address of its record, so equal descriptors give
// equal handles. Null stands for no state.
struct DeviceStateRecord;
using DeviceStateHandle = const DeviceStateRecord*;

// ---- render surfaces --------------------------------------------------------------------------------------

// What the device knows of a surface's contents (kept in every surface record, written by the device).
using SurfaceLoadState = int32_t;
inline constexpr SurfaceLoadState kSurfaceLoadUndefined = 0;    // may be discarded
inline constexpr SurfaceLoadState kSurfaceLoadCleared = 1;      // cleared in this frame
inline constexpr SurfaceLoadState kSurfaceLoadRendered = 2;     // rendered into
inline constexpr SurfaceLoadState kSurfaceLoadKeepContents = 3; // unbound after rendering; needed later

// One colour or depth surface of a render target or of the back buffer.
struct RenderSurface {
    TextureId textureId = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sampleCount = 0;
    int32_t format = 0;
    int32_t flags = 0;
    SurfaceLoadState loadState = kSurfaceLoadUndefined;
    uint8_t isColor = 0;
    uint8_t isBackBuffer = 0;
};
using RenderSurfaceHandle = RenderSurface*;

inline constexpr int kMaxColorSurfaces = 4;

// What the screen set-up last told the device of its back buffer: the size, and the four values the
// window's mode returned for its surfaces (colour, depth and sample values and a scale word).
struct BackBufferDescription {
    int32_t width = 0;
    int32_t height = 0;
    int32_t surfaceValues[4] = {0, 0, 0, 0};
};

// ---- state descriptors ------------------------------------------------------------------------------------

struct BlendStateDesc {
    int32_t sourceColorFactor = 1;
    int32_t destinationColorFactor = 0;
    int32_t sourceAlphaFactor = 1;
    int32_t destinationAlphaFactor = 0;
    int32_t colorOperation = 0;
    int32_t alphaOperation = 0;
    int32_t colorWriteMask = 15; // R 8, G 4, B 2, A 1
    int32_t alphaTest = 0;       // comparison; 0 = no alpha test
    int32_t alphaToCoverage = 0;
};

// The comparison a depth descriptor starts with (2), and the one a stencil face starts with (8, always).
inline constexpr int32_t kDepthStateDefaultFunction = 2;
inline constexpr int32_t kStencilFaceDefaultFunction = 8;

struct DepthStateDesc {
    uint8_t depthWrite = 1;
    int32_t depthFunction = kDepthStateDefaultFunction;
};

struct StencilStateDesc {
    uint8_t enabled = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    // A face no stencil block sets keeps (always, keep, keep, keep).
    int32_t frontFunction = kStencilFaceDefaultFunction;
    int32_t frontPass = 0;
    int32_t frontFail = 0;
    int32_t frontDepthFail = 0;
    int32_t backFunction = kStencilFaceDefaultFunction;
    int32_t backPass = 0;
    int32_t backFail = 0;
    int32_t backDepthFail = 0;
};

struct RasterStateDesc {
    int32_t cullMode = 2; // 0 none, 1 front, 2 back
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};

static_assert(sizeof(BlendStateDesc) == 36 && sizeof(DepthStateDesc) == 8 && sizeof(StencilStateDesc) == 36 &&
                  sizeof(RasterStateDesc) == 12,
              "the state descriptors keep their sizes");

// ---- fixed-function lights and fog ------------------------------------------------------------------------

inline constexpr int kMaxFixedFunctionLights = 8;
inline constexpr int32_t kLightTypeDirectional = 1;

// A light as the scene hands it to GraphicsDevice::setLight.
struct DeviceLightRecord {
    Vector3 position; // the direction for a directional light
    float reserved0;
    Vector3 spotDirection;
    float reserved1;
    ColorRGBA color;
    float range;
    float quadraticAttenuation;
    float spotAngle; // degrees; 0 or less: not a spot
    int32_t type;
};
static_assert(sizeof(DeviceLightRecord) == 64, "a light record is 64 bytes");

// The light data of the eight fixed-function lights, in view space.
struct FixedFunctionLights {
    Vector4 colors[kMaxFixedFunctionLights];
    Vector4 positions[kMaxFixedFunctionLights];
    Vector4 spotDirections[kMaxFixedFunctionLights];
    Vector4 attenuations[kMaxFixedFunctionLights];
};

inline constexpr int32_t kFogDisabled = 0;
inline constexpr int32_t kFogUnknown = -1;

struct FogRecord {
    int32_t mode = kFogDisabled;
    ColorRGBA color = {0.0f, 0.0f, 0.0f, 0.0f};
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
};
static_assert(sizeof(FogRecord) == 32, "a fog record is 32 bytes");

// ---- draw topologies --------------------------------------------------------------------------------------

inline constexpr int32_t kTopologyTriangles = 0;
inline constexpr int32_t kTopologyTriangleStrip = 1;
inline constexpr int32_t kTopologyQuads = 2;
inline constexpr int32_t kTopologyLines = 3;
inline constexpr int32_t kTopologyLineStrip = 4;
inline constexpr int32_t kTopologyPoints = 5;

// Primitives drawn from n indices (or vertices) of a topology; 0 for an unknown topology or too few.
int32_t primitiveCountForTopology(int32_t topology, int32_t n);

// What a batch drew.
struct DrawCounts {
    int32_t primitives = 0;
    int32_t vertices = 0;
};

// ---- frame statistics -------------------------------------------------------------------------------------

// The size and memory of the screen's buffers.
struct ScreenMemoryRecord {
    int32_t width = 64;
    int32_t height = 64;
    int32_t frontBytesPerPixel = 4;
    int32_t colorBytesPerPixel = 4;
    int32_t depthBytesPerPixel = 4;
    int32_t samples = 0;
    int64_t memory = 0xC000;

    // Width and height always; each per-pixel value only when it is not negative. Then
    // memory = width x ((colour + depth) x max(samples, 1) + front) x height.
    void set(int32_t newWidth, int32_t newHeight, int32_t front, int32_t color, int32_t depth,
             int32_t sampleCount);
};

struct FrameStats {
    int32_t drawCalls = 0;
    int32_t batches = 0; // draws merged into dynamic batches
    int32_t primitives = 0;
    int32_t vertices = 0;
    uint64_t batchTicks = 0; // time spent building dynamic batches, in clock ticks
    // Bindings that changed the render targets, as each device counts them (some leave the back buffer out).
    int32_t renderTargetChanges = 0;
    uint8_t timerRunning = 0;
    double startTime = 0.0;
    double elapsedTime = 0.0;
    ScreenMemoryRecord screen;

    // Counters and times to zero; the screen record stays.
    void clearCounters();
};

// The rectangle record a present may carry (the screen manager's present rectangle, for the devices that
// want one): where the frame goes in the window and the part of the back buffer it shows, in pixels, then
// two words no device reads. 40 bytes, as the threaded device's command stream carries it.
struct PresentParameters {
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t reserved[2] = {};
};
static_assert(sizeof(PresentParameters) == 40, "a present's rectangle record is 40 bytes");

} // namespace vireo
