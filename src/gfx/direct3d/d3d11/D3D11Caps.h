#pragma once
// The Direct3D 11 capabilities: fillD3D11Caps fills the process-wide GraphicsCaps from the adapter's
// description, the device's feature level and a few device queries, right after the native device exists
// and before the device object is built. What only this back end reads (the feature-level index, the
// per-format support, the multisample masks, the stereo, logic-op, tiled-resource and adapter quirks) stays
// in the back end's own record beside it.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

struct GraphicsCaps;

// Feature-level indices: 0 = 9.1, 1 = 9.2, 2 = 9.3, 3 = 10.0, 4 = 10.1, 5 = 11.0. 9.x is 0 to 2.
inline constexpr int32_t kD3D11Level91 = 0;
inline constexpr int32_t kD3D11Level92 = 1;
inline constexpr int32_t kD3D11Level93 = 2;
inline constexpr int32_t kD3D11Level100 = 3;
inline constexpr int32_t kD3D11Level101 = 4;
inline constexpr int32_t kD3D11Level110 = 5;
inline constexpr int kD3D11FeatureLevelCount = 6;

inline constexpr int kD3D11TextureFormatCount = 15;
inline constexpr int kD3D11RenderTextureFormatCount = 21;
// Video memory is never taken as less than this (MB).
inline constexpr float kD3D11MinimumVideoMemoryMB = 64.0f;
inline constexpr double kD3D11BytesPerMegabyte = 1024.0 * 1024.0;
// The sample counts whose support the multisample masks record.
inline constexpr int32_t kD3D11ProbedSampleCounts[3] = {2, 4, 8};
// Adapters whose description holds this text mis-run partial precision at the 9.x levels: their 9.x
// bytecode is decoded without it.
inline constexpr const char* kD3D11PartialPrecisionAdapterText = "GMA 3600";

struct D3D11CapsRecord {
    int32_t featureLevel = 0;
    // The level's major and minor digits ("11.0").
    String deviceVersionText;
    float videoMemoryMB = 0.0f;
    int32_t maxVSyncCount = 0;
    uint8_t textureFormatSupported[kD3D11TextureFormatCount] = {};
    uint8_t renderTextureFormatSupported[kD3D11RenderTextureFormatCount] = {};
    uint8_t hasShaders = 0;
    uint8_t hasMultisampleRenderTargets = 0;
    uint8_t hasBlendSquare = 0;
    uint8_t hasBlendSubtract = 0;
    uint8_t hasRenderTextureMipmaps = 0;
    uint8_t usesScreenRenderTexture = 0;
    uint8_t hasPackedDepthStencil = 0;
    uint8_t hasRandomWriteTextures = 0;
    uint8_t noMipsForCubeRenderTextures = 0;
    uint8_t noMipsForVolumeRenderTextures = 0;
    uint8_t hasSubrectClear = 0;
    uint8_t depthTexturesAt9x = 0;
    uint8_t ignoreDepthBias = 0;
    uint8_t hasStereo = 0;
    uint8_t hasBlendLogicOps = 0;
    uint8_t hasCameraDepthTextures = 0;
    uint8_t hasShadowMapRenderTextures = 0;
    uint8_t adapterPartialPrecisionQuirk = 0;
    // 0 none, 1 tier 1, 2 tier 2 or higher.
    int32_t sparseTextureTier = 0;
    // Bit n: n samples can be rendered in the format.
    uint32_t msaaMaskRGBA8 = 0;
    uint32_t msaaMaskRGBA8sRGB = 0;
    uint32_t msaaMaskR16 = 0;
};

D3D11CapsRecord& getD3D11Caps();

// Reads the native device of D3D11Runtime.h and fills both records (the back end's record first reset,
// hasStereo kept). No result: a failing query leaves its member at the value the record documents.
void fillD3D11Caps(GraphicsCaps& caps);

// The index of a D3D_FEATURE_LEVEL value (0x9200 gives 1, ..., 0xB000 gives 5; anything else 0).
int32_t d3d11FeatureLevelIndex(uint32_t featureLevel);
// The vendor's name from the table of known ids, else the id as text.
String d3d11VendorName(uint32_t vendorId);
// The per-level tables.
int32_t d3d11ShaderLevel(int32_t levelIndex);
int32_t d3d11MaxRenderTargets(int32_t levelIndex);
int32_t d3d11MaxAnisotropy(int32_t levelIndex);
int32_t d3d11MaxCubeMapSize(int32_t levelIndex);
int32_t d3d11MaxTextureSize(int32_t levelIndex);
// Megabytes of video memory from the adapter's dedicated and shared amounts: the dedicated, else half the
// shared, never below kD3D11MinimumVideoMemoryMB.
float d3d11VideoMemoryMB(uint64_t dedicatedBytes, uint64_t sharedBytes);

} // namespace vireo
