#pragma once
// The fixed-function emulation of the OpenGL ES devices: the state that a pass without programs describes
// (texture combiners, coordinate generation, lighting, fog, alpha test) condensed into a key, GLSL
// generated for a key never seen before, and the process-wide cache of linked programs, vertex shaders
// and fragment shaders, each map ordered by the key parts its shader depends on.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

struct GlesDeviceState;
class GlesLinkedProgram;
struct Matrix4x4;

inline constexpr int32_t kGlslVersionEs2 = 200;
inline constexpr int32_t kGlslVersionEs3 = 300;

// Feature flags of the key.
inline constexpr uint16_t kFixedFunctionLighting = 0x01;
inline constexpr uint16_t kFixedFunctionSeparateSpecular = 0x02;
inline constexpr uint16_t kFixedFunctionAllLightsDirectional = 0x04;
inline constexpr uint16_t kFixedFunctionPoints = 0x08;
inline constexpr uint16_t kFixedFunctionNoVertexColor = 0x10;
inline constexpr uint16_t kFixedFunctionColorMaterialDiffuse = 0x20;
inline constexpr uint16_t kFixedFunctionColorMaterialAmbient = 0x40;

struct GlesFixedFunctionKey {
    uint32_t colorCombiners[8];
    uint32_t alphaCombiners[8];
    uint32_t texGenModes[8];
    uint32_t lightKinds;    // 4 bits a light
    uint32_t texCoordFlags; // 2 bits a unit: bit 0 needs a matrix, bit 1 projective
    uint16_t featureFlags;
    uint8_t cubeUnits;
    uint8_t unitCount;
    uint8_t lightCount;
    uint8_t fogMode;
    uint8_t alphaTest;
};

// Fills the key from the state and the fog mode (-1: no fog). nativeAlphaTest: the device tests alpha
// itself, so the shader does not.
void buildFixedFunctionKey(const GlesDeviceState& state, int32_t fogMode, bool nativeAlphaTest,
                           GlesFixedFunctionKey& key);

bool lessFixedFunctionKey(const GlesFixedFunctionKey& a, const GlesFixedFunctionKey& b);
bool lessVertexShaderKey(const GlesFixedFunctionKey& a, const GlesFixedFunctionKey& b);
bool lessFragmentShaderKey(const GlesFixedFunctionKey& a, const GlesFixedFunctionKey& b);

String generateFixedFunctionVertexShader(const GlesFixedFunctionKey& key, int32_t version);
String generateFixedFunctionFragmentShader(const GlesFixedFunctionKey& key, int32_t version);

// The program for the key, built (and cached, also when it fails) when missing.
GlesLinkedProgram* getFixedFunctionProgram(const GlesFixedFunctionKey& key, GlesDeviceState& state,
                                           int32_t version);
// Deletes every cached shader and program and empties the maps; with forgetOnly the GL names are dropped
// without deleting them (their context is gone).
void clearFixedFunctionProgramCache(bool forgetOnly);
struct FixedFunctionCacheSizes {
    int32_t programs = 0;
    int32_t vertexShaders = 0;
    int32_t fragmentShaders = 0;
};
FixedFunctionCacheSizes getFixedFunctionCacheSizes();

// The texture matrix of a unit for its generation mode; false when the identity was written for an
// identity unit.
bool computeTexGenMatrix(const GlesDeviceState& state, int32_t unit, const Matrix4x4& world,
                         const Matrix4x4& modelView, Matrix4x4& out);

// One combiner word decoded.
struct CombinerWord {
    int32_t sourceA = 0, modifierA = 0;
    int32_t sourceB = 0, modifierB = 0;
    int32_t sourceC = -1, modifierC = 0; // -1: no third operand
    int32_t operation = 0;
    int32_t scale = 1;
};
CombinerWord decodeCombinerWord(uint32_t word);

} // namespace vireo
