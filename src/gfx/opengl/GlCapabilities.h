#pragma once
// What the desktop OpenGL device learns of the driver once, at creation, with the main context current:
// version and identity texts, limits, the feature flags the drawing code consults, the render-texture
// format table (with framebuffer probes), the shader level, and the driver workarounds that clear flags or
// set quirk bytes. The parts that only read texts and numbers (the version parse, the clamps, the
// workarounds) take them as arguments, so they can be tried with the strings of drivers not present here.

#include <cstdint>
#include <string>

namespace vireo {

struct GraphicsCaps;

inline constexpr int32_t kGlRenderTextureFormatCount = 21;
// The environment variable that turns the driver workarounds off when it holds "off" (any case).
inline constexpr const char* kGlWorkaroundsVariable = "VIREO_GL_DRIVER_WORKAROUNDS";
inline constexpr const char* kGlWorkaroundsOffValue = "off";
// Video memory below this is raised to it.
inline constexpr float kGlMinimumVideoMemoryMB = 64.0f;

struct GlCapabilities {
    std::string versionString;
    std::string rendererString;
    std::string vendorString;
    std::string deviceVersionText;
    // major * 10 + (minor modulo 10).
    int32_t glVersion = 0;
    int32_t shaderLevel = 20;
    float videoMemoryMB = 0.0f;

    int32_t maxLights = 0;
    int32_t maxTextureSize = 0;
    int32_t maxCubeMapSize = 0;
    int32_t maxRenderTextureSize = 0;
    int32_t maxTextureImageUnits = 1;
    int32_t maxTextureCoords = 1;
    int32_t maxTextureUnits = 1;
    int32_t maxAnisotropy = 1;
    int32_t maxRenderTargets = 1;
    int32_t maxSamples = 1;
    int32_t vertexProgramInstructions = 0;
    int32_t vertexProgramAttributes = 0;
    int32_t fragmentProgramInstructions = 0;
    int32_t fragmentProgramTemporaries = 0;
    int32_t fragmentProgramAluInstructions = 0;
    int32_t fragmentProgramTextureInstructions = 0;

    uint8_t hasMeshIndexFeature = 0;
    uint8_t hasBlendSquare = 0;
    uint8_t hasAnisotropicFilter = 0;
    uint8_t hasMipLodBias = 0;
    uint8_t hasMultisampleRenderTargets = 0;
    uint8_t hasCompressedTextures = 0;
    uint8_t hasBlendFuncSeparate = 0;
    uint8_t hasBlendSubtract = 0;
    uint8_t hasBlendMinMax = 0;
    uint8_t hasGlsl = 0;
    uint8_t hasArbPrograms = 0;
    uint8_t hasCombine3 = 0;
    uint8_t hasCombine4 = 0;
    uint8_t hasMapBufferRange = 0;
    uint8_t hasFramebufferBlit = 0;
    // Virtual-page textures with their entry points.
    uint8_t hasSparseTextures = 0;
    uint8_t hasFramebufferObjects = 0;
    uint8_t hasRenderTextures = 0;
    uint8_t hasPackedDepthStencil = 0;
    uint8_t hasDepthTextures = 0;
    uint8_t hasShadowSamplers = 0;
    uint8_t has3DTextures = 0;
    uint8_t hasRenderTextureMipmaps = 0;
    uint8_t hasSRGBWrite = 0;
    uint8_t hasSeparateStencil = 0;
    uint8_t renderTextureFormats[kGlRenderTextureFormatCount] = {};

    // Driver quirks, set only by the workarounds.
    uint8_t stripProgramComments = 0;
    uint8_t useArbEnvironmentParameters = 0;
    uint8_t needsDummyColorAttachment = 0;
    uint8_t alwaysUse24BitDepth = 0;
    uint8_t noPackedDepthStencilTextures = 0;
};

// The process's record, filled by initializeGlCapabilities.
GlCapabilities& getGlCapabilities();

// Leading digits are the major number; after the first '.', the first digit is the minor number (any
// other character ends the parse). Returns major * 10 + minor modulo 10.
int32_t parseGlVersion(const char* text, int32_t* major, int32_t* minor);
// The limits as the device keeps them.
int32_t clampGlMaxLights(int32_t value);
int32_t clampGlMaxTextureUnits(int32_t value);
int32_t clampGlMaxTextureImageUnits(int32_t value);
int32_t clampGlMaxTextureCoords(int32_t value);
int32_t clampGlMaxRenderTargets(int32_t value);
// 30 when every fragment-program limit reaches 1024 instructions, 512 texture and 512 ALU instructions and
// 32 temporaries; else 20.
int32_t glShaderLevelForLimits(int32_t instructions, int32_t textureInstructions, int32_t aluInstructions,
                               int32_t temporaries);
// True when the environment turns the workarounds off.
bool areGlDriverWorkaroundsDisabled();
// Drivers whose vendor and renderer say they cannot run the newer paths get version 1.1 (the version,
// major and minor are changed in place).
void applyGlVersionOverride(GlCapabilities& caps, int32_t& version, int32_t& major, int32_t& minor);
void applyGlDriverWorkarounds(GlCapabilities& caps, int32_t version, int32_t operatingSystemVersion);

// The driver's extension list (fetched once) holds the name as a whole word.
bool hasGlExtension(const char* name);
// Forgets the fetched list (a new context may have another).
void forgetGlExtensionList();
// Every entry of the list before -1 is among the driver's compressed formats.
bool areCompressedTextureFormatsSupported(const int32_t* list);

// The PCI vendor and device ids of the display adapter Mesa renders on: the DRM device node EGL names, then
// that character device's PCI ids in sysfs. Both 0, with a log line, when there is none (a software
// renderer) or its ids cannot be read.
void readDisplayAdapterPciIds(int32_t* vendorId, int32_t* deviceId);
// The PCI ids of the DRM character device major:minor below the sysfs root (its device's "vendor" and
// "device" files, each a hexadecimal number of at most 16 bits); false, with both outputs left alone,
// when either cannot be read.
bool readDrmDevicePciIds(const char* sysfsRoot, uint32_t major, uint32_t minor, int32_t* vendorId,
                         int32_t* deviceId);

// Fills the record from the current context and copies what the engine reads into the shared record.
void initializeGlCapabilities(GlCapabilities& caps, GraphicsCaps& shared);

} // namespace vireo
