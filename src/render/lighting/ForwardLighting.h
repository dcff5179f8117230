#pragma once
// Per-object forward light assignment. After light culling every visible renderer has the indices of the
// active-light records that reach it; buildForwardLightingData ranks them by importance at the object's
// centre and splits them into the main directional light of the base pass, additive per-pixel lights, up
// to four per-vertex lights and nine spherical-harmonics (SH) coefficients per colour channel (ambient,
// folded lights and light probes). The light at each cut-off is cross-faded between its two treatments so
// that lights do not pop. The pass set-ups write what the shaders read (LightShaderConstants).

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "math/Vector.h"
#include "render/lighting/LightCulling.h"

#include <cstdint>

namespace vireo {

class Light;
class Renderer;

// The SH basis of bands 0-2.
inline constexpr float kShBand0 = 0.282094792f;
inline constexpr float kShBand1 = 0.488602512f;
inline constexpr float kShBand2 = 1.092548431f;
inline constexpr float kShZOffset = 1.0f / 3.0f;
inline constexpr float kShBand2Z = 0.946174695f;
inline constexpr float kShBand2XY = 0.546274215f;
// The ambient colour times this is coefficient 0, so the shader's constant term gives the ambient colour.
inline constexpr float kAmbientShScale = 3.544907702f;
// A light folded into SH: basis times colour times this, so the folded light's diffuse term matches the
// per-pixel one.
inline constexpr float kShLightScale = 3.141592654f;
// The factors of the shader constants (cosine-lobe convolution of bands 0-2, over pi).
inline constexpr float kShConstantA = 3.141592654f;
inline constexpr float kShConstantB = 3.0f;
inline constexpr float kShConstantC = 15.0f;
inline constexpr float kShConstantD = 8.0f;
inline constexpr float kShConstantE = 5.0f;
inline constexpr float kShConstantF = 16.0f;
// Added to the importance key by render mode: always-per-pixel lights sort before every other light.
inline constexpr float kRenderModeImportanceBias[3] = {0.0f, 10000.0f, 0.0f};
// Keys around a cut-off that span at least this are not cross-faded.
inline constexpr float kFadeSpanLimit = 0.25f;
inline constexpr float kFadeEpsilon = 1e-5f;
// The keyword bit of the base pass's vertex lights.
inline constexpr int32_t kVertexLightsKeywordBit = 5;
inline constexpr int32_t kMaxForwardVertexLights = 4;
inline constexpr int32_t kMaxLegacyVertexLights = 8;

// The header of one renderer's lighting data in the camera's buffer; the light pointers follow it (the
// per-pixel lights in importance order, then the vertex lights).
struct ForwardLightingData {
    float sh[27];
    const ActiveLight* mainLight;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float lastPixelLightFade;
    float lastVertexLightFade;

    const ActiveLight* const* lights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
};

// What the assignment reads of one visible renderer.
struct ForwardLightingObject {
    CenterExtentBox worldBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    CenterExtentBox localBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float inverseScale = 1.0f;
    int32_t layer = 0;
    uint8_t rendererKind = 0;
    bool usesLightProbes = false;
    Vector3 probePosition{0.0f, 0.0f, 0.0f};
    // Keeps the probe cell between frames; may be null.
    Renderer* renderer = nullptr;
};

struct SortedLight {
    int32_t index;
    float key;
};

float attenuationAt(const Light& light, float squaredDistance);
float quadraticAttenuationOf(float range);
// A spot light's per-pixel share falls from full to none over the outer 1 / kSpotConeEdgeSharpness of its
// cone, measured in the tangent of the angle from the axis over the tangent of the half angle.
inline constexpr float kSpotConeEdgeSharpness = 4.0f;
float lightImportance(const Light& light, const Vector3& point);
// The record's importance parts (its light not null): lightImportance(light, point) is brightness times the
// attenuation at point, or the brightness alone for a directional light.
ActiveLightImportance activeLightImportanceOf(const ActiveLight& record);
// out[i] = (index, bias of its render mode + importance), largest key first.
void sortLightsByImportance(const int32_t* indices, int32_t count, const ActiveLightList& records,
                            const Vector3& point, SortedLight* out);
// False at the first or last entry or when the neighbours' keys span kFadeSpanLimit or more.
bool interpolationFraction(int32_t index, const SortedLight* sorted, int32_t count, float& out);

void shBasis(const Vector3& direction, float* out9);
// Adds the light of that direction and colour to the 27 coefficients.
void shAddLight(const Vector3& direction, const ColorRGBA& color, float* sh);
// The seven shader constants of the 27 coefficients.
void shToShaderConstants(const float* sh, Vector4* out7);
ColorRGBA lightContributionAtBox(const Vector3& extent, const Vector3& center, const Light& light,
                                 float scale);

// Appends one renderer's ForwardLightingData (and its light pointers) to buffer and returns its offset.
size_t buildForwardLightingData(DynamicArray<uint64_t>& buffer, const int32_t* indices, int32_t count,
                                const ActiveLightList& records, const ForwardLightingObject& object,
                                bool isLightmapped, bool mixedLightingMode, int32_t maxPixelLights,
                                const ColorRGBA& ambient, bool vertexLitOnly, bool legacyVertexLit);
inline const ForwardLightingData* forwardLightingDataAt(const DynamicArray<uint64_t>& buffer, size_t offset) {
    return reinterpret_cast<const ForwardLightingData*>(reinterpret_cast<const uint8_t*>(buffer.data()) +
                                                        offset);
}

// The pass set-ups: the base pass's SH, vertex lights and main light, and one additive light.
void setupBasePassLights(const ForwardLightingData& data);
void setupPixelLight(const Light& light, float fade);
// The device's fixed-function lights: the scene ambient halved, each non-null light from index 0, the
// rest switched off.
void applyLightsToDevice(Light* const* lights, int32_t count);
void applyVertexLightsToDevice(const ActiveLight* const* records, int32_t count);

// The shader constants of the base pass beyond the light record of LightShaderConstants.
struct ForwardShaderConstants {
    Vector4 sh[7] = {};
    Vector4 vertexLightColors[4] = {};
    Vector4 vertexLightPositionX{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 vertexLightPositionY{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 vertexLightPositionZ{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 vertexLightAttenuation{0.0f, 0.0f, 0.0f, 0.0f};
};
ForwardShaderConstants& getForwardShaderConstants();

} // namespace vireo
