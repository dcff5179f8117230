/*
 * Works out what the current OpenGL context can do and records it in a GlCapabilities, then copies
 * the renderer-neutral part into GraphicsCaps. initializeGlCapabilities drives the whole sequence:
 * driver strings, version override, limits and extensions, render texture formats, driver
 * workarounds, shader level, and last the copy to the shared record. The order matters, because
 * later steps read flags set earlier and workarounds may only clear features before they are
 * copied out. Extension tests share one cached pointer to the driver's list, which is dropped at
 * the start of each initialisation. A current context and loaded entry points are needed
 * throughout.
 */
#include "gfx/opengl/GlCapabilities.h"

#include "core/log/Log.h"
#include "gfx/device/ExtensionLists.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsRequirements.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlEnums.h"
#include "host/GlContext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vireo {

namespace {

using namespace glenum;

GlCapabilities g_glCapabilities;
// Points at the driver's own string and is not owned here. Null means the list has not been
// obtained yet.
const char* g_extensionList = nullptr;

// The words that pick the drivers of the workarounds.
constexpr const char* kOverrideVendorWord = "ATI";
// Either word is enough, but applyGlVersionOverride also requires the vendor prefix and a version
// of at least 20.
constexpr const char* kOverrideRendererWords[2] = {"Rage", "X300"};
constexpr const char* kGroupARendererWords[2] = {"Radeon", "FireGL"};
constexpr const char* kGroupBWords[2] = {"Intel", "Iris "};
constexpr const char* kGroupBBrokenModelWords[2] = {"GMA 950", "Mobile 945"};
constexpr const char* kGroupCRendererWords[2] = {"XPRESS", "RS4800"};
constexpr const char* kGroupCVendorWord = "ATI ";
constexpr const char* kGroupCNoMipmapWord = "FireGL V3";
constexpr int32_t kGroupCLastBrokenBuild = 5284;
constexpr int32_t kGroupCNoMipmapOsVersion = 60;

// The search is case-sensitive and matches anywhere in the text, even inside a longer word.
bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// A text shorter than the word compares unequal, so an empty vendor string matches no prefix.
bool startsWith(const std::string& text, const char* word) {
    return text.compare(0, std::strlen(word), word) == 0;
}

// When the driver rejects the name it leaves value untouched, so the caller gets the fallback
// rather than garbage.
int32_t getInteger(uint32_t name, int32_t fallback) {
    int32_t value = fallback;
    getGlDeviceEntryPoints().getIntegerv(name, &value);
    return value;
}

// Gives 0 when the ARB program entry point is absent, which in turn makes glShaderLevelForLimits
// choose the lower level.
int32_t getProgramLimit(uint32_t target, uint32_t name) {
    int32_t value = 0;
    if (getGlDeviceEntryPoints().getProgramivARB != nullptr) {
        getGlDeviceEntryPoints().getProgramivARB(target, name, &value);
    }
    return value;
}

// A null answer from the driver becomes an empty string; building std::string from null would be
// undefined.
std::string getText(uint32_t name) {
    const uint8_t* text = getGlDeviceEntryPoints().getString(name);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Where the kernel lists devices by their numbers.
constexpr const char* kSysfsRoot = "/sys";
// The largest PCI id (16 bits).
constexpr unsigned long kMaxPciId = 0xFFFF;

// One PCI id file of a sysfs device folder ("0x8086" and a line end); false when it is missing or holds
// no hexadecimal number of at most 16 bits.
bool readPciIdFile(const char* folder, const char* name, int32_t& out) {
    char path[600];
    std::snprintf(path, sizeof(path), "%s/%s", folder, name);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) {
        return false;
    }
    char text[32] = {};
    // One byte is held back for the terminator, so at most 31 characters are read.
    const size_t got = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[got] = '\0';
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    // "0x8086" with or without a line end passes and gives 32902. Text without digits, trailing
    // characters after the number, or 0x10000 is refused, and out keeps its old value.
    if (end == text || (*end != '\0' && *end != '\n') || value > kMaxPciId) {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// Used when a workaround turns framebuffer objects off, so that no format stays advertised and
// only a single target remains.
void clearRenderTextureSupport(GlCapabilities& caps) {
    std::memset(caps.renderTextureFormats, 0, sizeof(caps.renderTextureFormats));
    caps.maxRenderTargets = 1;
}

// Whether a colour format renders into a framebuffer object: an 8x8 texture of the format with the scratch
// depth renderbuffer.
bool probeFramebufferFormat(uint32_t framebuffer, uint32_t depth, uint32_t texture, uint32_t internalFormat,
                            uint32_t format, uint32_t type) {
    const GlDeviceEntryPoints& gl = getGlDeviceEntryPoints();
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With one level and nearest filtering the texture is complete without mipmaps, so a missing
    // level cannot make the probe fail.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The null pointer allocates storage without uploading pixels. Each probe redefines the same
    // texture, so earlier formats do not linger.
    gl.texImage2D(GL_TEXTURE_2D, 0, static_cast<int32_t>(internalFormat), 8, 8, 0, format, type, nullptr);
    // The framebuffer stays bound on return; fillRenderTextureFormats relies on that when it
    // detaches the attachments.
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.bindTexture(GL_TEXTURE_2D, 0);
    return complete;
}

// Reads hasFramebufferObjects, hasDepthTextures and hasShadowSamplers, so the caller must set
// these first. Most entries follow from extensions, while 4, 5 and 6 are found by trying the
// format on the driver. Entries 8 to 10 are not written here.
void fillRenderTextureFormats(GlCapabilities& caps) {
    const bool fbo = caps.hasFramebufferObjects != 0;
    const bool floatTextures = hasGlExtension("GL_ARB_texture_float");
    const bool half = floatTextures && hasGlExtension("GL_ARB_half_float_pixel");
    const bool floatColor = floatTextures && (hasGlExtension("GL_ARB_color_buffer_float") ||
                                              hasGlExtension("GL_EXT_color_buffer_float"));
    const bool rg = hasGlExtension("GL_ARB_texture_rg");
    uint8_t* table = caps.renderTextureFormats;
    table[0] = fbo;
    table[1] = caps.hasDepthTextures;
    table[2] = fbo && half;
    table[3] = caps.hasShadowSamplers;
    table[7] = fbo;
    table[11] = fbo && floatColor;
    table[12] = fbo && floatColor && rg;
    table[13] = fbo && half && rg;
    table[14] = fbo && floatColor && rg;
    table[15] = fbo && half && rg;
    table[16] = fbo && rg;
    // Without framebuffer objects the entry points used below may be null, so the probes are
    // skipped. Entries 1 and 3 can still be set, as they do not depend on framebuffer objects.
    if (!fbo) {
        return;
    }
    const GlDeviceEntryPoints& gl = getGlDeviceEntryPoints();
    uint32_t framebuffer = 0;
    uint32_t depth = 0;
    uint32_t texture = 0;
    // One framebuffer, depth buffer and texture serve all three probes and are deleted at the end.
    gl.genFramebuffers(1, &framebuffer);
    gl.genRenderbuffers(1, &depth);
    gl.bindRenderbuffer(GL_RENDERBUFFER, depth);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, 8, 8);
    gl.genTextures(1, &texture);
    table[4] = probeFramebufferFormat(framebuffer, depth, texture, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    table[5] =
        probeFramebufferFormat(framebuffer, depth, texture, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4);
    table[6] =
        probeFramebufferFormat(framebuffer, depth, texture, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1);
    // Detaches from the framebuffer the last probe left bound, then returns to the window's
    // framebuffer before the scratch objects are deleted.
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.deleteFramebuffers(1, &framebuffer);
    gl.deleteRenderbuffers(1, &depth);
    gl.deleteTextures(1, &texture);
}

} // namespace

// Hands out the one global record by reference; its contents mean something only after
// initializeGlCapabilities has filled it.
GlCapabilities& getGlCapabilities() {
    return g_glCapabilities;
}

// Folds the version into one comparable number: "4.6.0" gives major 4, minor 6 and the result 46.
// Null text, or text that does not begin with a digit, gives 0. Either output pointer may be null.
int32_t parseGlVersion(const char* text, int32_t* major, int32_t* minor) {
    int32_t majorNumber = 0;
    int32_t minorNumber = 0;
    const char* at = text != nullptr ? text : "";
    while (*at >= '0' && *at <= '9') {
        majorNumber = majorNumber * 10 + (*at - '0');
        ++at;
    }
    // Takes just one digit after the point, so "3.30" reads as 3.3 and the result stays below the
    // next major version's tens.
    if (*at == '.' && at[1] >= '0' && at[1] <= '9') {
        minorNumber = at[1] - '0';
    }
    if (major != nullptr) {
        *major = majorNumber;
    }
    if (minor != nullptr) {
        *minor = minorNumber;
    }
    return majorNumber * 10 + minorNumber % 10;
}

// Unlike the texture limits below, 0 is allowed here: 12 becomes 8 and -1 becomes 0.
int32_t clampGlMaxLights(int32_t value) {
    return std::clamp(value, 0, 8);
}

// The lower bound of 1 holds even if the driver reports 0 or less.
int32_t clampGlMaxTextureUnits(int32_t value) {
    return std::clamp(value, 1, 32);
}

int32_t clampGlMaxTextureImageUnits(int32_t value) {
    return std::clamp(value, 1, 32);
}

int32_t clampGlMaxTextureCoords(int32_t value) {
    return std::clamp(value, 1, 8);
}

// A driver that reports 8 draw buffers is recorded as 4.
int32_t clampGlMaxRenderTargets(int32_t value) {
    return std::clamp(value, 1, 4);
}

// Every limit has to be met for level 30: 1024, 512, 512 and 32 just reach it, while 511 texture
// instructions drop the result to 20. Limits the driver could not report arrive as 0 and also give
// 20.
int32_t glShaderLevelForLimits(int32_t instructions, int32_t textureInstructions, int32_t aluInstructions,
                               int32_t temporaries) {
    const bool below =
        instructions < 1024 || textureInstructions < 512 || aluInstructions < 512 || temporaries < 32;
    return below ? 20 : 30;
}

// An unset variable leaves the workarounds on, and the value is compared without regard to case.
bool areGlDriverWorkaroundsDisabled() {
    const char* value = std::getenv(kGlWorkaroundsVariable);
    return value != nullptr && strcasecmp(value, kGlWorkaroundsOffValue) == 0;
}

// Needs the vendor and renderer strings already filled in. It runs before the version-dependent
// queries, so a driver lowered to 11 fails tests such as version >= 14 and must offer the matching
// extension instead.
void applyGlVersionOverride(GlCapabilities& caps, int32_t& version, int32_t& major, int32_t& minor) {
    if (areGlDriverWorkaroundsDisabled()) {
        logPrintf("OpenGL: driver workarounds are off; the version stays %d.%d\n", major, minor);
        return;
    }
    const bool model = contains(caps.rendererString, kOverrideRendererWords[0]) ||
                       contains(caps.rendererString, kOverrideRendererWords[1]);
    if (startsWith(caps.vendorString, kOverrideVendorWord) && model && version >= 20) {
        logPrintf("OpenGL: this driver runs as OpenGL 1.1\n");
        // The three values change together, since the later text and apiVersion use major and
        // minor while feature tests use version.
        version = 11;
        major = 1;
        minor = 1;
    }
}

// Corrects what the queries reported, so it must run after fillRenderTextureFormats and before the
// copy to GraphicsCaps. The flags are zeroed first so that they are defined even on the early
// return.
void applyGlDriverWorkarounds(GlCapabilities& caps, int32_t version, int32_t operatingSystemVersion) {
    caps.stripProgramComments = 0;
    caps.useArbEnvironmentParameters = 0;
    caps.needsDummyColorAttachment = 0;
    caps.alwaysUse24BitDepth = 0;
    caps.noPackedDepthStencilTextures = 0;
    const std::string& renderer = caps.rendererString;
    const std::string& vendor = caps.vendorString;
    const bool groupA =
        contains(renderer, kGroupARendererWords[0]) || contains(renderer, kGroupARendererWords[1]);
    const bool groupB = contains(vendor, kGroupBWords[0]) || contains(vendor, kGroupBWords[1]) ||
                        contains(renderer, kGroupBWords[1]);
    int32_t parts[3] = {};
    // Expects three numbers: "2.1.5284" gives a build of 5284, while "2.1" fails to parse and
    // leaves the build at 0.
    const bool parsed =
        std::sscanf(caps.versionString.c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]) == 3;
    const int32_t build = parts[2];
    // Leaves before everything below, including the video memory minimum and the dummy colour
    // attachment flag.
    if (areGlDriverWorkaroundsDisabled()) {
        logPrintf("OpenGL: driver workarounds are off\n");
        return;
    }
    if (groupA) {
        caps.hasMeshIndexFeature = 0;
    }
    // Set for every driver that gets this far, not for one group alone.
    caps.needsDummyColorAttachment = 1;
    if (groupB && version <= 30) {
        // These models lose framebuffer objects and the whole format table; the rest of the group
        // loses only the flags cleared after this block.
        if ((contains(renderer, kGroupBBrokenModelWords[0]) ||
             contains(renderer, kGroupBBrokenModelWords[1])) &&
            caps.hasFramebufferObjects) {
            logPrintf("OpenGL: framebuffer objects are off on this driver\n");
            caps.hasFramebufferObjects = 0;
            caps.hasRenderTextures = 0;
            caps.hasRenderTextureMipmaps = 0;
            clearRenderTextureSupport(caps);
        }
        logPrintf("OpenGL: depth textures and render textures are off on this driver\n");
        caps.hasDepthTextures = 0;
        caps.hasRenderTextures = 0;
        caps.hasRenderTextureMipmaps = 0;
    }
    // Requires the extension by name, so 3D textures go off here even where version 12 or later
    // had enabled them.
    if (startsWith(vendor, kOverrideVendorWord) && !hasGlExtension("GL_EXT_texture3D")) {
        logPrintf("OpenGL: 3D textures are off on this driver\n");
        caps.has3DTextures = 0;
    }
    // Group A is included, but the vendor word checked next, with its trailing space, must match
    // as well.
    const bool groupC =
        groupA || contains(renderer, kGroupCRendererWords[0]) || contains(renderer, kGroupCRendererWords[1]);
    if (groupC && contains(vendor, kGroupCVendorWord)) {
        // The parsed test matters because a version string without a build leaves build at 0,
        // which would otherwise count as an old one. With version 20, build 5284 is still affected
        // and 5285 is not.
        if (parsed && version <= 20 && build <= kGroupCLastBrokenBuild &&
            contains(renderer, kGroupCRendererWords[1])) {
            caps.hasFramebufferObjects = 0;
            caps.hasRenderTextures = 0;
            clearRenderTextureSupport(caps);
            logPrintf("OpenGL: framebuffer objects are off on this driver build\n");
        }
        logPrintf("OpenGL: render textures are off on this driver\n");
        caps.hasRenderTextures = 0;
        // initializeGlCapabilities passes 0 as the system version, so on that path the renderer
        // word decides.
        if (operatingSystemVersion >= kGroupCNoMipmapOsVersion || contains(renderer, kGroupCNoMipmapWord)) {
            logPrintf("OpenGL: render-texture mipmaps are off on this driver\n");
            caps.hasRenderTextureMipmaps = 0;
        }
    }
    logPrintf("OpenGL: video memory %.0f MB\n", static_cast<double>(caps.videoMemoryMB));
    // Unknown video memory arrives as 0 and is raised to the minimum here too.
    if (caps.videoMemoryMB < kGlMinimumVideoMemoryMB) {
        logPrintf("OpenGL: the video memory is taken as %.0f MB\n",
                  static_cast<double>(kGlMinimumVideoMemoryMB));
        caps.videoMemoryMB = kGlMinimumVideoMemoryMB;
    }
}

// Fetches the list on first use and keeps the pointer. A null answer is not remembered, so the
// next call asks the driver again.
bool hasGlExtension(const char* name) {
    if (g_extensionList == nullptr && getGlDeviceEntryPoints().getString != nullptr) {
        g_extensionList = reinterpret_cast<const char*>(getGlDeviceEntryPoints().getString(GL_EXTENSIONS));
    }
    return isExtensionInList(g_extensionList, name);
}

// Needed when the context changes, because the cached string belongs to the context it was read
// from.
void forgetGlExtensionList() {
    g_extensionList = nullptr;
}

// The list must end with -1, and every entry before it has to be offered by the driver. An empty
// list succeeds once the compression extension is present.
bool areCompressedTextureFormatsSupported(const int32_t* list) {
    if (!hasGlExtension("GL_ARB_texture_compression")) {
        return false;
    }
    const int32_t count = std::max(0, getInteger(GL_NUM_COMPRESSED_TEXTURE_FORMATS, 0));
    // The extra element gives the driver a valid pointer even when count is 0. The search stops at
    // count, so that spare zero is never taken for a format.
    std::vector<int32_t> formats(static_cast<size_t>(count) + 1, 0);
    getGlDeviceEntryPoints().getIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    for (const int32_t* wanted = list; *wanted != -1; ++wanted) {
        if (std::find(formats.begin(), formats.begin() + count, *wanted) == formats.begin() + count) {
            return false;
        }
    }
    return true;
}

void readDisplayAdapterPciIds(int32_t* vendorId, int32_t* deviceId) {
    *vendorId = 0;
    *deviceId = 0;
    char node[256];
    struct stat info {};
    // Each test guards the next: a node name, a successful stat, a character device, then the
    // sysfs lookup by its device numbers. If one fails, the ids keep the zeros set above.
    if (host::getGlRenderDeviceNode(node, sizeof(node)) && ::stat(node, &info) == 0 &&
        S_ISCHR(info.st_mode) &&
        readDrmDevicePciIds(kSysfsRoot, major(info.st_rdev), minor(info.st_rdev), vendorId, deviceId)) {
        return;
    }
    logPrintf("OpenGL: the renderer names no PCI display adapter; its vendor and device ids are 0\n");
}

// For root "/sys", major 226 and minor 128 the folder is "/sys/dev/char/226:128/device". Both
// outputs are written only after both files were read, so a failure never leaves half a pair.
bool readDrmDevicePciIds(const char* sysfsRoot, uint32_t major, uint32_t minor, int32_t* vendorId,
                         int32_t* deviceId) {
    char device[512];
    std::snprintf(device, sizeof(device), "%s/dev/char/%u:%u/device", sysfsRoot, major, minor);
    int32_t vendor = 0;
    int32_t product = 0;
    if (!readPciIdFile(device, "vendor", vendor) || !readPciIdFile(device, "device", product)) {
        return false;
    }
    *vendorId = vendor;
    *deviceId = product;
    return true;
}

// Forgets the old extension list and resets the record first, so nothing from an earlier context
// carries over.
void initializeGlCapabilities(GlCapabilities& caps, GraphicsCaps& shared) {
    forgetGlExtensionList();
    caps = GlCapabilities();
    caps.versionString = getText(GL_VERSION);
    int32_t major = 0;
    int32_t minor = 0;
    int32_t version = parseGlVersion(caps.versionString.c_str(), &major, &minor);
    caps.rendererString = getText(GL_RENDERER);
    caps.vendorString = getText(GL_VENDOR);
    // Must follow the renderer and vendor strings, which it matches. versionString keeps the
    // driver's own text even when the numbers are lowered.
    applyGlVersionOverride(caps, version, major, minor);
    caps.glVersion = version;
    char text[200];
    // The numbers are those after the override and the brackets hold the driver's text; snprintf
    // cuts the result at 199 characters.
    std::snprintf(text, sizeof(text), "OpenGL %d.%d [%s]", major, minor, caps.versionString.c_str());
    caps.deviceVersionText = text;
    logPrintf("OpenGL version: %s\n", caps.deviceVersionText.c_str());
    readDisplayAdapterPciIds(&shared.vendorId, &shared.deviceId);
    logPrintf("OpenGL renderer: %s\n", caps.rendererString.c_str());
    logPrintf("OpenGL vendor: %s\n", caps.vendorString.c_str());
    // 0 stands for an unknown amount until the workarounds apply their minimum.
    caps.videoMemoryMB = isVideoMemoryKnown() ? getVideoMemoryAmount() : 0.0f;

    caps.hasMeshIndexFeature = hasGlExtension("GL_ARB_draw_elements_base_vertex");
    caps.maxLights = clampGlMaxLights(getInteger(GL_MAX_LIGHTS, 0));
    caps.maxTextureSize = getInteger(GL_MAX_TEXTURE_SIZE, 0);
    caps.maxCubeMapSize = getInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE, 0);
    caps.maxRenderTextureSize = caps.maxTextureSize;
    caps.hasBlendSquare = version >= 14 || hasGlExtension("GL_NV_blend_square");
    const GlDeviceEntryPoints& gl = getGlDeviceEntryPoints();
    caps.hasBlendFuncSeparate = gl.blendFuncSeparate != nullptr && gl.blendEquationSeparate != nullptr;
    caps.hasBlendSubtract = gl.blendEquation != nullptr;
    caps.hasBlendMinMax = gl.blendEquation != nullptr;
    // Where separate blending exists, subtract and min/max also need separate equations; otherwise
    // the blendEquation entry point alone decides.
    if (caps.hasBlendFuncSeparate) {
        const bool separateEquation = hasGlExtension("GL_EXT_blend_equation_separate") || version >= 20;
        caps.hasBlendSubtract &= separateEquation;
        caps.hasBlendMinMax &= separateEquation;
    }
    // A non-null entry point does not prove support, as loaders may return one for an unsupported
    // function, so a version or extension test is added.
    caps.hasGlsl = gl.createShader != nullptr && gl.createProgram != nullptr && gl.useProgram != nullptr &&
                   (version >= 20 ||
                    (hasGlExtension("GL_ARB_shader_objects") && hasGlExtension("GL_ARB_vertex_shader") &&
                     hasGlExtension("GL_ARB_fragment_shader")));
    caps.hasArbPrograms = gl.genProgramsARB != nullptr && hasGlExtension("GL_ARB_vertex_program") &&
                          hasGlExtension("GL_ARB_fragment_program");
    // The fragment limits read here feed glShaderLevelForLimits further down.
    caps.vertexProgramInstructions =
        getProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
    caps.vertexProgramAttributes =
        std::min(16, getProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ATTRIBS_ARB));
    caps.fragmentProgramInstructions =
        getProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
    caps.fragmentProgramTemporaries =
        getProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB);
    caps.fragmentProgramAluInstructions =
        getProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB);
    caps.fragmentProgramTextureInstructions =
        getProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB);
    caps.hasCombine3 = hasGlExtension("GL_ATI_texture_env_combine3");
    caps.hasCombine4 = hasGlExtension("GL_NV_texture_env_combine4");
    caps.maxTextureUnits = clampGlMaxTextureUnits(getInteger(GL_MAX_TEXTURE_UNITS, 1));
    caps.maxTextureImageUnits = clampGlMaxTextureImageUnits(getInteger(GL_MAX_TEXTURE_IMAGE_UNITS, 1));
    caps.maxTextureCoords = clampGlMaxTextureCoords(getInteger(GL_MAX_TEXTURE_COORDS, 1));
    caps.hasAnisotropicFilter = hasGlExtension("GL_EXT_texture_filter_anisotropic");
    // The limit is asked for only with the extension, because without it the name is an invalid
    // enum and raises a GL error.
    caps.maxAnisotropy = caps.hasAnisotropicFilter ? getInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY, 1) : 1;
    caps.hasMipLodBias = version >= 14 || hasGlExtension("GL_EXT_texture_lod_bias");
    static const int32_t kRequiredCompressedFormats[] = {0x83F1, 0x83F2, 0x83F3, -1};
    // One absent format is enough to turn compressed textures off.
    caps.hasCompressedTextures = areCompressedTextureFormatsSupported(kRequiredCompressedFormats);
    caps.hasMapBufferRange = gl.mapBufferRange != nullptr;
    caps.has3DTextures = gl.texImage3D != nullptr && (version >= 12 || hasGlExtension("GL_EXT_texture3D"));
    // Multisampled render surfaces are framebuffer objects here: the window's pixel formats play no part.
    caps.hasMultisampleRenderTargets =
        gl.renderbufferStorageMultisample != nullptr && hasGlExtension("GL_EXT_framebuffer_multisample");
    caps.maxSamples = caps.hasMultisampleRenderTargets ? std::max(1, getInteger(GL_MAX_SAMPLES, 1)) : 1;
    caps.hasSRGBWrite =
        hasGlExtension("GL_EXT_framebuffer_sRGB") || hasGlExtension("GL_ARB_framebuffer_sRGB");
    caps.hasFramebufferObjects = gl.genFramebuffers != nullptr && gl.framebufferTexture2D != nullptr &&
                                 gl.checkFramebufferStatus != nullptr && gl.renderbufferStorage != nullptr;
    caps.hasRenderTextures = caps.hasFramebufferObjects;
    caps.hasFramebufferBlit = gl.blitFramebuffer != nullptr;
    caps.hasSparseTextures = hasGlExtension("GL_ARB_sparse_texture") && gl.texStorage2D != nullptr &&
                             gl.texPageCommitment != nullptr && gl.getInternalformativ != nullptr;
    caps.hasPackedDepthStencil = hasGlExtension("GL_EXT_packed_depth_stencil");
    caps.maxRenderTargets =
        gl.drawBuffers != nullptr ? clampGlMaxRenderTargets(getInteger(GL_MAX_DRAW_BUFFERS, 1)) : 1;
    caps.hasSeparateStencil = version >= 20;
    caps.hasDepthTextures = hasGlExtension("GL_ARB_depth_texture");
    caps.hasShadowSamplers = caps.hasDepthTextures && hasGlExtension("GL_ARB_shadow");
    // Has to come after the framebuffer, depth and shadow flags above, which it reads into the
    // table.
    fillRenderTextureFormats(caps);
    caps.hasRenderTextureMipmaps =
        gl.generateMipmap != nullptr && (version >= 14 || hasGlExtension("GL_SGIS_generate_mipmap"));
    // From here on the flags are final; the shared record below is filled from the corrected
    // values.
    applyGlDriverWorkarounds(caps, version, 0);
    caps.shaderLevel =
        glShaderLevelForLimits(caps.fragmentProgramInstructions, caps.fragmentProgramTextureInstructions,
                               caps.fragmentProgramAluInstructions, caps.fragmentProgramTemporaries);

    shared.rendererName = String(caps.rendererString.c_str());
    shared.vendorName = String(caps.vendorString.c_str());
    shared.versionText = String(caps.versionString.c_str());
    shared.fullVersionText = String(caps.deviceVersionText.c_str());
    // Major 4 and minor 6 give 4.6; an overridden driver shows 1.1.
    shared.apiVersion = static_cast<float>(major) + static_cast<float>(minor) / 10.0f;
    shared.shaderLevel = caps.shaderLevel;
    shared.maxLights = caps.maxLights;
    shared.textureCoordinateSets = caps.maxTextureCoords;
    shared.maxAnisotropy = caps.maxAnisotropy;
    shared.textureImageUnits = caps.maxTextureImageUnits;
    shared.fixedFunctionTextureUnits = caps.maxTextureUnits;
    shared.maxTextureSize = caps.maxTextureSize;
    shared.maxCubeMapSize = caps.maxCubeMapSize;
    shared.maxRenderTextureSize = caps.maxRenderTextureSize;
    shared.maxColorSurfaces = caps.maxRenderTargets;
    shared.hasRenderTextures = caps.hasRenderTextures;
    shared.hasDepthTextures = caps.hasDepthTextures;
    // Comes from the table rather than an extension test, so it is also 0 after
    // clearRenderTextureSupport.
    shared.hasFloatRenderTextures = caps.renderTextureFormats[2];
    shared.hasAnisotropicFilter = caps.hasAnisotropicFilter;
    shared.hasMipLevelBias = caps.hasMipLodBias;
    shared.hasMultipleRenderTargets = caps.maxRenderTargets > 1;
    shared.hasSRGBFramebuffer = caps.hasSRGBWrite;
    shared.hasTwoSidedStencil = caps.hasSeparateStencil;
    shared.hasCompressedTextures = caps.hasCompressedTextures;
    shared.hasBlendMinMax = caps.hasBlendMinMax;
    shared.hasSeparateAlphaBlend = caps.hasBlendFuncSeparate;
    shared.hasHardwareShadowMaps = caps.hasShadowSamplers;
    shared.glVersion = version;
    shared.hasRequiredGlFeature = gl.activeTexture != nullptr ? 1 : 0;
    // Hands over the function itself, so lookups made through it use the same cached list.
    setDesktopGlExtensionQuery(&hasGlExtension);
    // The version alone is not enough: each entry point listed must have loaded, and GLSL must be
    // usable.
    shared.hasComputeShaders = version >= 43 && gl.dispatchCompute != nullptr &&
                               gl.bindBufferBase != nullptr && gl.memoryBarrier != nullptr &&
                               gl.getBufferSubData != nullptr && gl.bufferSubData != nullptr && caps.hasGlsl;
    shared.hasInstancing = gl.drawArraysInstanced != nullptr ? 1 : 0;
    // Half-float vertex channels are core from OpenGL 3.0; colour bytes are read in RGBA order.
    shared.allowsVertexFormatTables = version >= 30 || hasGlExtension("GL_ARB_half_float_vertex") ? 1 : 0;
    shared.swapsVertexColorRedBlue = 0;
}

} // namespace vireo
