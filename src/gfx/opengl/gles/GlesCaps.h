#pragma once
// What the OpenGL ES devices know of their driver beyond the engine's capability record (GraphicsCaps):
// the extension entry points in one table (whose slots both devices fill in the same order) and the
// flags and limits their drawing code consults. Driver differences are settled once, when a device is
// made: the drawing code reads only these.

#include <cstdint>

namespace vireo {

struct GlesExtensionTable {
    void* unused[2] = {};
    // Query objects.
    void (*genQueries)(int32_t n, uint32_t* names) = nullptr;
    void (*deleteQueries)(int32_t n, const uint32_t* names) = nullptr;
    void (*beginQuery)(uint32_t target, uint32_t name) = nullptr;
    void (*endQuery)(uint32_t target) = nullptr;
    void (*getQueryObjectuiv)(uint32_t name, uint32_t parameter, uint32_t* value) = nullptr;
    // Program binaries.
    void (*getProgramBinary)(uint32_t program, int32_t size, int32_t* length, uint32_t* format,
                             void* binary) = nullptr;
    void (*programBinary)(uint32_t program, uint32_t format, const void* binary, int32_t length) = nullptr;
    // Uniform blocks (null on OpenGL ES 2).
    void (*getActiveUniformBlockiv)(uint32_t program, uint32_t index, uint32_t name,
                                    int32_t* value) = nullptr;
    void (*getActiveUniformBlockName)(uint32_t program, uint32_t index, int32_t size, int32_t* length,
                                      char* name) = nullptr;
    void (*uniformBlockBinding)(uint32_t program, uint32_t index, uint32_t binding) = nullptr;
    void (*getActiveUniformsiv)(uint32_t program, int32_t count, const uint32_t* indices, uint32_t name,
                                int32_t* values) = nullptr;
    void (*bindBufferBase)(uint32_t target, uint32_t index, uint32_t buffer) = nullptr;
    // Buffer mapping.
    void* (*mapBufferRange)(uint32_t target, intptr_t offset, intptr_t length, uint32_t access) = nullptr;
    uint8_t (*unmapBuffer)(uint32_t target) = nullptr;
    void* spareBufferEntry = nullptr;
    void (*renderbufferStorageMultisample)(uint32_t target, int32_t samples, uint32_t format, int32_t width,
                                           int32_t height) = nullptr;
    void (*alphaFunc)(uint32_t function, float reference) = nullptr;
    void* spare[4] = {};
    void (*discardFramebuffer)(uint32_t target, int32_t count, const uint32_t* attachments) = nullptr;
    void* (*mapBuffer)(uint32_t target, uint32_t access) = nullptr;
    void (*resolveMultisampleFramebuffer)() = nullptr;
    void (*framebufferTexture2DMultisample)(uint32_t target, uint32_t attachment, uint32_t textureTarget,
                                            uint32_t texture, int32_t level, int32_t samples) = nullptr;
    void (*drawBuffers)(int32_t n, const uint32_t* buffers) = nullptr;
};
static_assert(sizeof(GlesExtensionTable) == 28 * sizeof(void*), "the extension table has 28 slots");

// The table the OpenGL ES code calls through (each device points it at its own).
GlesExtensionTable& getActiveGlesExtensionTable();
void setActiveGlesExtensionTable(GlesExtensionTable* table);

struct GlesCaps {
    int32_t maxVertexAttributes = 8;
    int32_t maxVaryingVectors = 8;
    int32_t maxVertexTextureUnits = 0;
    int32_t maxTextureUnits = 1;
    int32_t maxTextureSize = 64;
    int32_t maxCubeMapSize = 16;
    int32_t maxRenderbufferSize = 64;
    int32_t maxSamples = 0;
    int32_t maxDrawBuffers = 1;
    int32_t sampleCountQuery = 0;
    uint32_t halfFloatType = 0x8D61; // GL_HALF_FLOAT_OES
    // Renderer-name flags (six substrings of the renderer text) and the one derived from the first three.
    uint8_t rendererFlags[6] = {};
    uint8_t rendererFlagAny = 0;
    uint8_t hasMultisampleRenderbuffers = 0;
    uint8_t hasMultisampledRenderToTexture = 0;
    uint8_t hasMultisample = 0;
    uint8_t programBinaryCache = 0;
    uint8_t hasUniformBuffers = 0;
    uint8_t nativeAlphaTest = 0;
    uint8_t hasBufferMapping = 0;
    uint8_t hasBufferRangeMapping = 0;
    uint8_t hasFramebufferDiscard = 0;
    uint8_t hasDrawBuffers = 0;
    uint8_t finishBeforeFirstUpload = 0;
    uint8_t hasAnisotropy = 0;
    float maxAnisotropy = 1.0f;
    uint8_t hasBlendMinMax = 0;
    uint8_t hasPackedDepthStencil = 0;
    uint8_t usePackedDepthStencil = 0;
    uint8_t hasSeparateStencil = 0;
    uint8_t hasDepthTextures = 0;
    uint8_t hasDepth24 = 0;
    uint8_t hasShadowSamplers = 0;
    uint8_t hasNonLinearDepth = 0;
    uint8_t nonPowerOfTwo = 1; // 1 restricted, 2 full
    uint8_t hasRenderTextures = 1;
    // Workarounds.
    uint8_t zeroColorMaskNeedsBlend = 0;
    uint8_t partialMaskMultisampleWorkaround = 0;
    uint8_t alphaTestReferenceWorkaround = 0;
    uint8_t rebindSameProgram = 0;
    uint8_t drawFromClientMemory = 0;
    uint8_t alwaysRespecifyBuffers = 0;
    uint8_t bindTargetsImmediately = 0;
    uint8_t clearOnBindRenderer = 0;
    uint8_t highPrecisionFragments = 1;
    // The driver knows cube sampling with level of detail or gradients only under other names.
    uint8_t renameCubeLodFunctions = 0;
    // One byte per engine texture format: the device takes it.
    uint8_t textureFormats[64] = {};
    // One byte per render-texture format: the device renders into it.
    uint8_t renderTextureFormats[24] = {};
};

GlesCaps& getGlesCaps();

struct GraphicsCaps;
// The renderer, vendor and version texts of the current context with the driver version, the limits
// both devices read the same way, the six renderer-name flags and their combined byte (logged with the
// extension list).
void readGlesStringsAndLimits(GraphicsCaps& caps, GlesCaps& es);

} // namespace vireo
