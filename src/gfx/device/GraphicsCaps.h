#pragma once
// GraphicsCaps: the one capability record of the graphics device. The back end that is created fills it;
// the rest of the engine reads it to choose shaders, formats and sizes.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

struct GraphicsCaps {
    // Zeroed, with empty texts; shader level 20; 8 lights and 8 texture-coordinate sets; texture sizes 256
    // (2D), 64 (cube) and 128 (render textures); every feature switch on.
    GraphicsCaps();

    // Back to the constructed values.
    void reset();
    // High end: shader level 30 or more, the four features below all present, and physical memory
    // unknown (0) or at least 450 MB.
    void computeHighEndFlag(int32_t physicalMemoryMB);

    String rendererName;
    String vendorName;
    String versionText;
    String fullVersionText;
    const char* sharedText = ""; // a fixed text of the back end, not owned
    float apiVersion = 1.0f;
    int32_t vendorId = 0;
    int32_t deviceId = 0;
    int32_t shaderLevel = 20;
    int32_t maxLights = 8;
    int32_t textureCoordinateSets = 8;
    int32_t maxAnisotropy = 1;
    int32_t textureImageUnits = 1;
    int32_t fixedFunctionTextureUnits = 1;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxColorSurfaces = 1;

    // Feature switches.
    uint8_t hasRenderTextures = 1;
    uint8_t hasRenderToCubeMap = 1;
    uint8_t hasDepthTextures = 1;
    uint8_t hasFloatRenderTextures = 1;
    uint8_t hasAnisotropicFilter = 1;
    uint8_t hasMipLevelBias = 1;
    uint8_t hasMultipleRenderTargets = 1;
    uint8_t hasSRGBFramebuffer = 1;
    uint8_t hasSRGBTextures = 1;
    uint8_t hasStencil = 1;
    uint8_t hasTwoSidedStencil = 1;
    uint8_t hasNonPowerOfTwoTextures = 1;
    uint8_t hasCompressedTextures = 1;
    uint8_t hasInstancing = 1;
    uint8_t hasComputeShaders = 1;
    uint8_t hasScissor = 1;
    uint8_t hasBlendMinMax = 1;
    uint8_t hasSeparateAlphaBlend = 1;
    uint8_t hasHardwareShadowMaps = 1;
    uint8_t hasTimerQueries = 1;
    uint8_t isHighEnd = 0;
    // The device samples its depth buffer directly (the light pre-pass then needs no depth texture).
    uint8_t hasNativeDepthTexture = 0;
    // The device cannot render into cube render textures although it has them.
    uint8_t restrictsCubeRendering = 0;
    // Render textures serve the game's content (its cameras and targets); off, only the engine's own
    // texture rendering that forces support (forceRenderTargetSupport) may use them.
    uint8_t allowsContentRenderTextures = 1;

    // Texture kinds and their limits (the texture classes read them).
    // Non-power-of-two textures while hasNonPowerOfTwoTextures is set: 1 restricted (no mip maps, clamped),
    // 2 full.
    int32_t nonPowerOfTwoLevel = 2;
    // Block-compressed data must have power-of-two sides.
    uint8_t needsPowerOfTwoCompressedData = 0;
    uint8_t hasVolumeTextures = 1;
    uint8_t hasTiledTextures = 0;
    uint8_t hasUnorm16Textures = 1;

    // What the start-up requirement check reads (GraphicsRequirements.h): the desktop OpenGL version as
    // 10 x major + minor, whether the OpenGL driver has the feature the engine cannot do without
    // (multitexturing), and the Direct3D 9 shader versions as major << 8 | minor.
    int32_t glVersion = 0;
    uint8_t hasRequiredGlFeature = 0;
    int32_t vertexShaderVersion = 0;
    int32_t pixelShaderVersion = 0;
    // Render path 2 can run (updateRenderPath2Support); cameras ask before they use it.
    uint8_t supportsRenderPath2 = 0;

    // Vertex data as the device takes it (set by each back end, 0 until one does): a mesh whose
    // streamLayout is 1 or 2 may take that layout's own channel-format table (the device draws half-float
    // vertex channels), and vertex colours go to the device with their red and blue bytes exchanged.
    uint8_t allowsVertexFormatTables = 0;
    uint8_t swapsVertexColorRedBlue = 0;
};

// The process's record.
GraphicsCaps& getGraphicsCaps();

} // namespace vireo
