/*
 * Works out what the current Direct3D 11 device can do and stores the answers in two places, the
 * engine-wide GraphicsCaps passed in and one file-level D3D11CapsRecord that getD3D11Caps hands
 * out. A fill starts in fillD3D11Caps, which resets the record and then runs the identity,
 * fixed-limit, render-texture and query steps in that order. The identity step must come first
 * because it stores the feature-level index that the later steps branch on. Some answers come from
 * per-level tables, others from asking the device directly. The device must already exist, since
 * its pointer is used without a null test.
 */
#include "gfx/direct3d/d3d11/D3D11Caps.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/CodePageConversion.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

D3D11CapsRecord g_d3d11Caps;

struct CapsVendorEntry {
    uint32_t id;
    const char* name;
};

constexpr CapsVendorEntry kCapsKnownVendors[16] = {
    {0x1002, "ATI"},       {0x10DE, "NVIDIA"},     {0x8086, "Intel"},          {0x102B, "Matrox"},
    {0x5333, "S3"},        {0x1039, "SiS"},        {0x121A, "3dfx"},           {0x18CA, "XGI"},
    {0x1106, "VIA"},       {0x1023, "Trident"},    {0x126F, "Silicon Motion"}, {0x15AD, "VMware"},
    {0x1AB8, "Parallels"}, {0x80EE, "VirtualBox"}, {0x1414, "Microsoft"},      {0x1A03, "ASPEED"},
};

// Indexed by feature-level index (9.1, 9.2, 9.3, 10.0, 10.1, 11.0): the limits each level guarantees.
constexpr int32_t kCapsShaderLevels[kD3D11FeatureLevelCount] = {20, 20, 30, 40, 41, 50};
// Levels 10.0 and up list 8 targets here, but capsFillFixed caps the figure it publishes at 4.
constexpr int32_t kCapsRenderTargets[kD3D11FeatureLevelCount] = {1, 1, 4, 8, 8, 8};
constexpr int32_t kCapsAnisotropy[kD3D11FeatureLevelCount] = {2, 16, 16, 16, 16, 16};
constexpr int32_t kCapsCubeSizes[kD3D11FeatureLevelCount] = {512, 512, 4096, 8192, 8192, 16384};
constexpr int32_t kCapsTextureSizes[kD3D11FeatureLevelCount] = {2048, 2048, 4096, 8192, 8192, 16384};

// Clamps the index at both ends, so a value out of range reads the first or last entry instead of
// memory beyond the table. The literal 5 is the index of the 11.0 entry; adding a level means
// changing it along with the tables.
int32_t capsLevelEntry(const int32_t (&table)[kD3D11FeatureLevelCount], int32_t levelIndex) {
    const int32_t index = levelIndex < 0 ? 0 : (levelIndex >= kD3D11FeatureLevelCount ? 5 : levelIndex);
    return table[index];
}

// ---- filling ----

using namespace host;

// Goes from the device to its DXGI adapter to read the name, ids and memory sizes. If either hop
// fails, the description stays zeroed: the renderer name is empty, the vendor reads "Unknown
// (ID=0)" and the memory figure falls to the minimum.
void capsFillIdentity(GraphicsCaps& caps, D3D11CapsRecord& record) {
    DXGI_ADAPTER_DESC description{};
    ComHolder<IDXGIDevice> dxgiDevice;
    if (SUCCEEDED(getD3D11Device()->QueryInterface(IID_IDXGIDevice, dxgiDevice.putVoid())) &&
        dxgiDevice != nullptr) {
        ComHolder<IDXGIAdapter> adapter;
        if (SUCCEEDED(dxgiDevice->GetAdapter(adapter.put())) && adapter != nullptr) {
            adapter->GetDesc(&description);
        }
    }
    constexpr int kDescriptionUnits = sizeof(description.Description) / sizeof(description.Description[0]);
    // The conversion below is given length -1 and reads up to a terminator, so one is forced into
    // the last unit first.
    description.Description[kDescriptionUnits - 1] = 0;
    char renderer[1024] = {};
    // A result of 0 means the conversion failed, and the buffer is then cut to an empty string.
    if (wideCharToMultiByte(CP_UTF8, 0, description.Description, -1, renderer, sizeof(renderer)) == 0) {
        renderer[0] = '\0';
    }
    caps.rendererName = String(renderer);
    caps.vendorName = d3d11VendorName(description.VendorId);
    caps.vendorId = static_cast<int32_t>(description.VendorId);
    caps.deviceId = static_cast<int32_t>(description.DeviceId);
    caps.versionText = String();
    const uint32_t level = getD3D11Device()->GetFeatureLevel();
    // Every later fill step reads this index, so it has to be set before they run.
    record.featureLevel = d3d11FeatureLevelIndex(level);
    char version[16];
    // The level holds its major number in bits 12 to 15 and its minor number in bits 8 to 11:
    // 0xA100 gives 10 and 1, printed as "10.1".
    std::snprintf(version, sizeof(version), "%u.%u", (level >> 12) & 0xF, (level >> 8) & 0xF);
    record.deviceVersionText = String(version);
    caps.fullVersionText = String("Direct3D ") + record.deviceVersionText;
    record.videoMemoryMB =
        d3d11VideoMemoryMB(description.DedicatedVideoMemory, description.SharedSystemMemory);
}

// Sets the capabilities that follow from the feature level alone, without asking the device. It
// relies on record.featureLevel from capsFillIdentity.
void capsFillFixed(GraphicsCaps& caps, D3D11CapsRecord& record) {
    const int32_t level = record.featureLevel;
    const bool level9 = level <= kD3D11Level93;
    caps.maxLights = 8;
    record.maxVSyncCount = 4;
    caps.textureCoordinateSets = 8;
    caps.fixedFunctionTextureUnits = level9 ? 16 : 32;
    caps.textureImageUnits = level9 ? 16 : 32;
    caps.maxTextureSize = d3d11MaxTextureSize(level);
    caps.maxRenderTextureSize = d3d11MaxTextureSize(level);
    caps.maxCubeMapSize = d3d11MaxCubeMapSize(level);
    caps.maxAnisotropy = d3d11MaxAnisotropy(level);
    // With the cap of 4, levels 9.1 and 9.2 report 1 surface and so no multiple render targets,
    // while 9.3 and above report 4.
    caps.maxColorSurfaces = std::min(d3d11MaxRenderTargets(level), 4);
    caps.hasMultipleRenderTargets = caps.maxColorSurfaces > 1 ? 1 : 0;
    caps.shaderLevel = d3d11ShaderLevel(level);
    caps.hasNonPowerOfTwoTextures = 1;
    caps.nonPowerOfTwoLevel = level9 ? 1 : 2;
    caps.hasAnisotropicFilter = 1;
    caps.hasMipLevelBias = 1;
    record.hasShaders = 1;
    record.hasMultisampleRenderTargets = 1;
    record.hasBlendSquare = 1;
    record.hasBlendSubtract = 1;
    caps.hasBlendMinMax = 1;
    caps.hasCompressedTextures = 1;
    record.hasRenderTextureMipmaps = 1;
    caps.hasVolumeTextures = 1;
    caps.hasSRGBFramebuffer = 1;
    caps.hasSRGBTextures = 1;
    record.usesScreenRenderTexture = 1;
    caps.hasRenderTextures = 1;
    caps.hasStencil = 1;
    record.hasPackedDepthStencil = 1;
    caps.hasTwoSidedStencil = 1;
    // Provisional: capsFillQueries later overwrites this with the result of creating real queries.
    caps.hasTimerQueries = 1;
    for (int format = 0; format < kD3D11TextureFormatCount; ++format) {
        // Formats 6 and 7 are refused on levels 9.1 and 9.2; the rest are marked as supported on
        // every level.
        record.textureFormatSupported[format] =
            (format == 6 || format == 7) && level <= kD3D11Level92 ? 0 : 1;
    }
    caps.hasSeparateAlphaBlend = level > kD3D11Level91 ? 1 : 0;
    caps.hasInstancing = level >= kD3D11Level93 ? 1 : 0;
    caps.hasComputeShaders = level >= kD3D11Level110 ? 1 : 0;
    caps.hasHardwareShadowMaps = level >= kD3D11Level100 ? 1 : 0;
    record.hasRandomWriteTextures = level >= kD3D11Level110 ? 1 : 0;
    record.noMipsForCubeRenderTextures = level9 ? 1 : 0;
    record.noMipsForVolumeRenderTextures = level9 ? 1 : 0;
    record.hasSubrectClear = 0;
    caps.swapsVertexColorRedBlue = 0;
    record.depthTexturesAt9x = 0;
    record.ignoreDepthBias = 0;
}

// Compares the device's level with the minimum level in each format's row, then derives the depth
// and shadow-map flags from the finished table, which is why those lines follow the loop.
void capsFillRenderTextures(GraphicsCaps& caps, D3D11CapsRecord& record) {
    for (int format = 0; format < kD3D11RenderTextureFormatCount; ++format) {
        // These two entries are passed over and keep whatever the freshly reset record holds.
        if (format == 7 || format == 9) {
            continue;
        }
        record.renderTextureFormatSupported[format] =
            record.featureLevel >= d3d11RenderTextureFormatRow(format).minimumLevel ? 1 : 0;
    }
    caps.hasDepthTextures = record.renderTextureFormatSupported[1];
    record.hasCameraDepthTextures = record.renderTextureFormatSupported[1];
    record.hasShadowMapRenderTextures = record.renderTextureFormatSupported[3];
}

// Tests support by creating both kinds of query that GPU timing needs: the timestamp itself and
// the disjoint query that supplies its frequency and validity. Both are released on return, as
// only success matters.
bool capsCanCreateTimerQueries(ID3D11Device* device) {
    D3D11_QUERY_DESC description{};
    description.Query = D3D11_QUERY_TIMESTAMP_DISJOINT;
    ComHolder<ID3D11Query> query;
    if (FAILED(device->CreateQuery(&description, query.put())) || query == nullptr) {
        return false;
    }
    // Releases the first query so that the holder can receive the second.
    query.reset();
    description.Query = D3D11_QUERY_TIMESTAMP;
    return SUCCEEDED(device->CreateQuery(&description, query.put())) && query != nullptr;
}

void capsFillQueries(GraphicsCaps& caps, D3D11CapsRecord& record) {
    ID3D11Device* device = getD3D11Device();
    IDXGIFactory2* factory2 = getDxgiFactory2();
    // The flag is only raised here, never cleared, so without the factory or windowed stereo it
    // keeps the value fillD3D11Caps carried over.
    if (factory2 != nullptr && factory2->IsWindowedStereoEnabled() != 0) {
        record.hasStereo = 1;
    }
    if (getD3D11Device1() != nullptr) {
        D3D11_FEATURE_DATA_D3D11_OPTIONS options{};
        if (SUCCEEDED(device->CheckFeatureSupport(D3D11_FEATURE_D3D11_OPTIONS, &options, sizeof(options)))) {
            record.hasBlendLogicOps = options.OutputMergerLogicOp != 0 ? 1 : 0;
        }
    }
    record.msaaMaskRGBA8 = 0;
    record.msaaMaskRGBA8sRGB = 0;
    record.msaaMaskR16 = 0;
    for (int32_t samples : kD3D11ProbedSampleCounts) {
        // A sample count is stored as the bit of that number, so 4 samples would set 0x10 and 8
        // samples 0x100. This holds only for counts below 32.
        const uint32_t bit = 1u << samples;
        // A format counts as supported only if the call succeeds and reports at least one quality
        // level. The count is zeroed before each call so that no earlier answer carries over.
        uint32_t levels = 0;
        if (SUCCEEDED(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, samples, &levels)) &&
            levels > 0) {
            record.msaaMaskRGBA8 |= bit;
        }
        levels = 0;
        if (SUCCEEDED(
                device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, samples, &levels)) &&
            levels > 0) {
            record.msaaMaskRGBA8sRGB |= bit;
        }
        levels = 0;
        if (SUCCEEDED(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R16_TYPELESS, samples, &levels)) &&
            levels > 0) {
            record.msaaMaskR16 |= bit;
        }
    }
    caps.hasTimerQueries = capsCanCreateTimerQueries(device) ? 1 : 0;
    // Needs caps.rendererName from capsFillIdentity. The text match is tried only on level 9
    // devices.
    record.adapterPartialPrecisionQuirk =
        record.featureLevel <= kD3D11Level93 &&
                std::strstr(caps.rendererName.c_str(), kD3D11PartialPrecisionAdapterText) != nullptr
            ? 1
            : 0;
    // A runtime that does not know this feature query fails it, which leaves the tier at 0 and
    // tiled textures off.
    D3D11_FEATURE_DATA_D3D11_OPTIONS1 options1{};
    record.sparseTextureTier = 0;
    if (SUCCEEDED(device->CheckFeatureSupport(D3D11_FEATURE_D3D11_OPTIONS1, &options1, sizeof(options1)))) {
        // Tiers above 1 are all stored as 2, so a device reporting tier 3 gives 2.
        record.sparseTextureTier =
            options1.TiledResourcesTier == 0 ? 0 : (options1.TiledResourcesTier == 1 ? 1 : 2);
    }
    caps.hasTiledTextures = record.sparseTextureTier > 0 ? 1 : 0;
}

} // namespace

// Returns the shared record itself, not a copy: changes made through the reference are seen by all
// callers, and the next fillD3D11Caps overwrites the contents in place.
D3D11CapsRecord& getD3D11Caps() {
    return g_d3d11Caps;
}

// Maps the D3D_FEATURE_LEVEL value to the index used by the limit tables. 0x9100 has no case of
// its own and is served by the default.
int32_t d3d11FeatureLevelIndex(uint32_t featureLevel) {
    switch (featureLevel) {
    case 0x9200:
        return kD3D11Level92;
    case 0x9300:
        return kD3D11Level93;
    case 0xA000:
        return kD3D11Level100;
    case 0xA100:
        return kD3D11Level101;
    case 0xB000:
        return kD3D11Level110;
    default:
        return kD3D11Level91;
    }
}

// Searches the known vendors in order; an id that is not listed is written in lower-case hex, so
// 0xABCD gives "Unknown (ID=abcd)".
String d3d11VendorName(uint32_t vendorId) {
    for (const CapsVendorEntry& vendor : kCapsKnownVendors) {
        if (vendor.id == vendorId) {
            return String(vendor.name);
        }
    }
    char text[32];
    std::snprintf(text, sizeof(text), "Unknown (ID=%x)", vendorId);
    return String(text);
}

int32_t d3d11ShaderLevel(int32_t levelIndex) {
    return capsLevelEntry(kCapsShaderLevels, levelIndex);
}

int32_t d3d11MaxRenderTargets(int32_t levelIndex) {
    return capsLevelEntry(kCapsRenderTargets, levelIndex);
}

int32_t d3d11MaxAnisotropy(int32_t levelIndex) {
    return capsLevelEntry(kCapsAnisotropy, levelIndex);
}

int32_t d3d11MaxCubeMapSize(int32_t levelIndex) {
    return capsLevelEntry(kCapsCubeSizes, levelIndex);
}

int32_t d3d11MaxTextureSize(int32_t levelIndex) {
    return capsLevelEntry(kCapsTextureSizes, levelIndex);
}

// Rebuilds the record from scratch, so it can be called again for a new device. The log line needs
// the strings from capsFillIdentity, and the last two calls pass on the memory amount and level
// once the record is complete.
void fillD3D11Caps(GraphicsCaps& caps) {
    D3D11CapsRecord& record = g_d3d11Caps;
    // These two flags are saved across the reset because capsFillQueries writes them only under
    // certain conditions; otherwise the earlier values must survive.
    const uint8_t stereo = record.hasStereo;
    const uint8_t logicOps = record.hasBlendLogicOps;
    record = D3D11CapsRecord();
    record.hasStereo = stereo;
    record.hasBlendLogicOps = logicOps;
    capsFillIdentity(caps, record);
    logPrintf("Direct3D:\n    Version:  %s\n    Renderer: %s\n    Vendor:   %s\n    VRAM:     %i MB\n",
              caps.fullVersionText.c_str(), caps.rendererName.c_str(), caps.vendorName.c_str(),
              static_cast<int>(record.videoMemoryMB));
    capsFillFixed(caps, record);
    capsFillRenderTextures(caps, record);
    capsFillQueries(caps, record);
    setVideoMemoryAmount(record.videoMemoryMB);
    setDirect3D11CapabilityLevel(record.featureLevel);
}

// Uses dedicated memory when there is any, otherwise half of the shared memory: 0 dedicated and 4
// GB shared counts as 2 GB. The division is done in double before narrowing to float, and the
// result never drops below the minimum.
float d3d11VideoMemoryMB(uint64_t dedicatedBytes, uint64_t sharedBytes) {
    const uint64_t bytes = dedicatedBytes != 0 ? dedicatedBytes : sharedBytes / 2;
    const float megabytes = static_cast<float>(static_cast<double>(bytes) / kD3D11BytesPerMegabyte);
    return megabytes < kD3D11MinimumVideoMemoryMB ? kD3D11MinimumVideoMemoryMB : megabytes;
}

} // namespace vireo
