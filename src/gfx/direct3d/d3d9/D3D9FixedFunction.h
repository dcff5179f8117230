#pragma once
// The Direct3D 9 device's fixed-function vertex state: the key that summarises it (and caches the programs
// that emulate it), the lighting record the setters fill, the cache of what the native fixed function was
// sent last, and the path that sends it to the native fixed function for immediate-mode draws.
//
// Nothing here reaches the native device while the engine sets state: the transform, light, material,
// fog and texture-transform setters (D3D9Transforms.cpp) only record, and the draw sends.

#include "gfx/device/DeviceTypes.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "host/d3d9/D3D9Interfaces.h"
#include "math/Matrix4x4.h"

#include <cstdint>

namespace vireo {

struct BuiltinStateBlock;

// The 64-bit key as two words (bit n of the key: bit n of lo for n < 32, bit n - 32 of hi).
struct FixedFunctionKey {
    uint32_t lo = 0;
    uint32_t hi = 0;

    uint64_t value() const { return static_cast<uint64_t>(hi) << 32 | lo; }
    void setValue(uint64_t v) {
        lo = static_cast<uint32_t>(v);
        hi = static_cast<uint32_t>(v >> 32);
    }
    // count bits from bit `first`.
    uint32_t bits(uint32_t first, uint32_t count) const {
        return static_cast<uint32_t>(value() >> first & ((uint64_t{1} << count) - 1));
    }
    void setBits(uint32_t first, uint32_t count, uint32_t bitsValue) {
        const uint64_t mask = ((uint64_t{1} << count) - 1) << first;
        setValue((value() & ~mask) | (static_cast<uint64_t>(bitsValue) << first & mask));
    }
    bool bit(uint32_t index) const { return bits(index, 1) != 0; }
    void setBit(uint32_t index, bool on) { setBits(index, 1, on ? 1 : 0); }
    bool operator==(const FixedFunctionKey& other) const { return lo == other.lo && hi == other.hi; }
};

// Where each field of the key lies.
inline constexpr uint32_t kFixedKeyTextureMatrixFirst = 0;   // 2 bits per unit
inline constexpr uint32_t kFixedKeyTexCoordSourceFirst = 16; // 3 bits per unit
inline constexpr uint32_t kFixedKeyColorMaterialFirst = 40;  // 3 bits
inline constexpr uint32_t kFixedKeyStageCountFirst = 43;     // 4 bits
inline constexpr uint32_t kFixedKeyVertexColor = 47;
inline constexpr uint32_t kFixedKeyLighting = 48;
inline constexpr uint32_t kFixedKeySeparateSpecular = 49;
inline constexpr uint32_t kFixedKeyLightKindFirst = 50; // bit 50 + light type
inline constexpr uint32_t kFixedKeyNormalize = 53;

// Texture-matrix kinds.
inline constexpr uint32_t kFixedMatrixIdentity = 0;
inline constexpr uint32_t kFixedMatrixAffine2 = 1;
inline constexpr uint32_t kFixedMatrixThreeComponent = 2;
inline constexpr uint32_t kFixedMatrixProjective = 3;
// Texture-coordinate sources: the UV channels, then generation mode + 1.
inline constexpr uint32_t kFixedSourceFirstUV = 0;
inline constexpr uint32_t kFixedSourceSecondUV = 1;
inline constexpr uint32_t kFixedSourceSphereMap = 2;
inline constexpr uint32_t kFixedSourceObjectLinear = 3;
inline constexpr uint32_t kFixedSourceEyeLinear = 4;
inline constexpr uint32_t kFixedSourceCubeReflection = 5;
inline constexpr uint32_t kFixedSourceCubeNormal = 6;
// Colour-material modes.
inline constexpr uint32_t kFixedColorMaterialNone = 0;
inline constexpr uint32_t kFixedColorMaterialEmission = 1;
inline constexpr uint32_t kFixedColorMaterialAmbientDiffuse = 2;
// Light types of the records (the engine's, where 1 is directional).
inline constexpr int32_t kFixedLightSpot = 0;
inline constexpr int32_t kFixedLightDirectional = 1;
inline constexpr int32_t kFixedLightPoint = 2;

inline constexpr int32_t kFixedFunctionLightSlots = 8;
inline constexpr int32_t kFixedFunctionStages = 8;

// One light in view space.
struct FixedFunctionLightRecord {
    float position[4];
    float direction[4];
    float color[4];
    float range;
    float quadraticAttenuation;
    float spotAngle; // degrees
    int32_t type;
};
static_assert(sizeof(FixedFunctionLightRecord) == 64, "a light record is 64 bytes");

struct FixedFunctionLightState {
    FixedFunctionLightRecord lights[kFixedFunctionLightSlots];
    host::D3DMATERIAL9 material;
    float ambient[4];
    float clampedAmbient[4];
    int32_t lightCount;
    uint32_t projectedStages;
    // -1 unknown; 1: the world matrix scales uniformly and the normal matrices undo it.
    int32_t normalScaling;
    uint8_t defaultsPending;
};

// What the native fixed function was sent last.
struct FixedFunctionCache {
    FixedFunctionKey key;
    float ambient[4];
    int32_t lightCount;
    host::IDirect3DVertexShader9* vertexShader;
};

// key 0, the lighting record cleared, the transforms and the base's view, projection and view-projection
// identity (dirty bits 7), the cache cleared with its ambient colour unknown (-1); the defaults pending,
// and sent at once when there is a device.
void resetFixedFunctionState(host::IDirect3DDevice9* device, TransformState& transforms,
                             BuiltinStateBlock& base, FixedFunctionKey& key,
                             FixedFunctionLightState& lighting, FixedFunctionCache& cache);
// Material, ambient colours, light count and projected stages cleared, normal scaling unknown, no defaults
// pending.
void resetFixedFunctionLightState(FixedFunctionLightState& lighting);
// The native fixed function's defaults: world = modelview, the view that negates z, the base's projection,
// no vertex colour, every light off, no ambient, lighting and specular off, each stage on its own
// coordinates untransformed.
void applyFixedFunctionDefaults(FixedFunctionLightState& lighting, TransformState& transforms,
                                host::IDirect3DDevice9* device, const BuiltinStateBlock& base);
// Sends the key's configuration to the native fixed function, each part only when it differs from the
// cache (programBound: a vertex program is in force and does the transforms); the cache takes the key.
void applyFixedFunctionState(host::IDirect3DDevice9* device, TransformState& transforms,
                             const BuiltinStateBlock& base, const FixedFunctionKey& key,
                             FixedFunctionLightState& lighting, FixedFunctionCache& cache, bool programBound,
                             bool immediate);

// What the tables of the native path give: the light type, the coordinate index, the transform flags.
host::D3DLIGHTTYPE d3d9LightTypeFor(int32_t recordType);
uint32_t d3d9TexCoordIndexFor(uint32_t source, uint32_t stage);
uint32_t d3d9TextureTransformFlagsFor(uint32_t kind);
// The half-angle of the outer cone a spot angle (degrees, the whole cone) gives, in radians, and the share
// of it the inner cone takes.
inline constexpr float kFixedSpotInnerFraction = 0.75f;
float d3d9SpotPhiRadians(float spotAngleDegrees);

} // namespace vireo
