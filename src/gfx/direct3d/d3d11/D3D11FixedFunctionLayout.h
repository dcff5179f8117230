#pragma once
// Where the generated fixed-function programs read their constants: the byte offsets in the vertex and
// pixel programs' constant buffers (slot 0) and in the fog patch's buffer (slot 11). The device's constant
// buffer set sizes and fills the buffers by these numbers, and every write is bounded by the buffer size.
//
// The vertex buffer holds a texture matrix for each of eight stages; the fog parameters follow them.

#include <cstdint>

namespace vireo {

inline constexpr uint32_t kFixedFunctionMaxStages = 8;
inline constexpr uint32_t kFixedFunctionMaxLights = 8;
inline constexpr uint32_t kFixedFunctionVectorBytes = 16;
inline constexpr uint32_t kFixedFunctionMatrixBytes = 64;

// ---- vertex program buffer ----
inline constexpr uint32_t kFixedFunctionVertexMvpOffset = 0;
inline constexpr uint32_t kFixedFunctionVertexModelViewOffset = 64;
inline constexpr uint32_t kFixedFunctionVertexConstantColorOffset = 128;
inline constexpr uint32_t kFixedFunctionVertexAmbientOffset = 144;
// Per light j: offset + 16 j.
inline constexpr uint32_t kFixedFunctionVertexLightColorOffset = 160;
inline constexpr uint32_t kFixedFunctionVertexLightPositionOffset = 288;
inline constexpr uint32_t kFixedFunctionVertexLightAttenuationOffset = 416;
inline constexpr uint32_t kFixedFunctionVertexLightSpotOffset = 544;
inline constexpr uint32_t kFixedFunctionVertexMaterialDiffuseOffset = 672;
inline constexpr uint32_t kFixedFunctionVertexMaterialAmbientOffset = 688;
inline constexpr uint32_t kFixedFunctionVertexMaterialSpecularOffset = 704;
inline constexpr uint32_t kFixedFunctionVertexMaterialEmissiveOffset = 720;
// Per stage j: offset + 64 j, eight stages.
inline constexpr uint32_t kFixedFunctionVertexTextureMatrixOffset = 736;
// Fog parameters: x density / ln 2 (exponential), y density / sqrt(ln 2) (exponential squared; both for a
// base-2 exponent), z -1 / (end - start), w end / (end - start).
inline constexpr uint32_t kFixedFunctionVertexFogOffset =
    kFixedFunctionVertexTextureMatrixOffset + kFixedFunctionMaxStages * kFixedFunctionMatrixBytes;
inline constexpr uint32_t kFixedFunctionVertexConstantBytes = kFixedFunctionVertexFogOffset + 16;
inline constexpr uint32_t kFixedFunctionVertexConstantRegisters = kFixedFunctionVertexConstantBytes / 16;
static_assert(kFixedFunctionVertexFogOffset == 1248 && kFixedFunctionVertexConstantBytes == 1264,
              "the vertex buffer's layout is part of the device's contract");

// ---- pixel program buffer ----
// Per stage i: offset + 16 i.
inline constexpr uint32_t kFixedFunctionPixelStageConstantOffset = 0;
inline constexpr uint32_t kFixedFunctionPixelAlphaReferenceOffset = 128;
inline constexpr uint32_t kFixedFunctionPixelFogColorOffset = 144;
inline constexpr uint32_t kFixedFunctionPixelConstantBytes = 160;
inline constexpr uint32_t kFixedFunctionPixelConstantRegisters = kFixedFunctionPixelConstantBytes / 16;

// ---- the fog patch's buffer ----
inline constexpr uint32_t kFogPatchConstantSlot = 11;
inline constexpr uint32_t kFogPatchColorOffset = 0;
// Laid out as the vertex buffer's fog parameters.
inline constexpr uint32_t kFogPatchParametersOffset = 16;
inline constexpr uint32_t kFogPatchConstantBytes = 32;

// The fog parameter scales (the programs' exponent is base 2).
inline constexpr float kFixedFunctionExpFogScale = 1.44269504f;  // 1 / ln 2
inline constexpr float kFixedFunctionExp2FogScale = 1.20112241f; // 1 / sqrt(ln 2)

// The constant buffers' names.
inline constexpr const char* kFixedFunctionVertexBufferName = "VireoFixedFunctionVertex";
inline constexpr const char* kFixedFunctionPixelBufferName = "VireoFixedFunctionPixel";

} // namespace vireo
