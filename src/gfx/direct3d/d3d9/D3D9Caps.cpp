/*
 * Asks Direct3D 9 what the chosen adapter can do and turns the answers into the engine's
 * GraphicsCaps and one shared D3D9CapsRecord. fillD3D9Caps drives it: it resets the record, reads
 * the device caps and the adapter identifier, then fills identity, limits and formats in that
 * order, and lastly lets the driver workarounds override some of the results. The format functions
 * below it map engine format numbers to Direct3D formats through two static tables.
 * getTextureFormatInfo also consults the support flags in the record and in the GraphicsCaps, so
 * its answers mean something only after fillD3D9Caps has run.
 */
#include "gfx/direct3d/d3d9/D3D9Caps.h"

#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "system/VideoMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// The one record that the fill steps write and the format lookup reads. getD3D9Caps hands it out
// by writable reference, so a change made by a caller is seen here too.
D3D9CapsRecord g_d3d9Caps;

struct CapsVendor {
    uint32_t id;
    const char* name;
};

// Searched from the front by d3d9VendorName. The bound has to match the number of rows: a spare
// row would be zeroed and would answer vendor id 0 with a null name.
constexpr CapsVendor kCapsVendors[16] = {
    {0x1002, "ATI"},       {0x10DE, "NVIDIA"},     {0x8086, "Intel"},          {0x102B, "Matrox"},
    {0x5333, "S3"},        {0x1039, "SiS"},        {0x121A, "3dfx"},           {0x18CA, "XGI"},
    {0x1106, "VIA"},       {0x1023, "Trident"},    {0x126F, "Silicon Motion"}, {0x15AD, "VMware"},
    {0x1AB8, "Parallels"}, {0x80EE, "VirtualBox"}, {0x1414, "Microsoft"},      {0x1A03, "ASPEED"},
};

// Render-texture formats 0-20 (0: none). Format 3 (shadow map), 7 (default) and 9 are derived, not looked up.
constexpr D3DFORMAT kCapsRenderTextureFormats[kD3D9RenderTextureFormatCount] = {D3DFMT_A8R8G8B8,
                                                                                D3DFMT_R32F,
                                                                                D3DFMT_A16B16G16R16F,
                                                                                0,
                                                                                D3DFMT_R5G6B5,
                                                                                D3DFMT_A4R4G4B4,
                                                                                D3DFMT_A1R5G5B5,
                                                                                0,
                                                                                D3DFMT_A2R10G10B10,
                                                                                0,
                                                                                D3DFMT_A16B16G16R16,
                                                                                D3DFMT_A32B32G32R32F,
                                                                                D3DFMT_G32R32F,
                                                                                D3DFMT_G16R16F,
                                                                                D3DFMT_R32F,
                                                                                D3DFMT_R16F,
                                                                                D3DFMT_L8,
                                                                                0,
                                                                                0,
                                                                                0,
                                                                                0};

constexpr int kCapsFallbackEntry = 5;
constexpr int kCapsAlphaAlternativeEntry = 15;
constexpr int kCapsFormat34Entry = 17;
constexpr int kCapsBlockWithoutAlphaEntry = 18;
constexpr int kCapsBlockWithAlphaEntry = 19;
constexpr int kCapsFormatInfoCount = 20;

// The table rows give either a texel size or a block size: DXT rows pass 0 bytes per texel and 8
// or 16 block bytes, the others pass 0 block bytes. Decompressed formats count as others, since
// their size is that of the texels written out.
D3D9FormatInfo capsEntry(uint32_t conversion, D3DFORMAT format, uint32_t bytesPerTexel,
                         PixelFormatDescriptor layout, uint32_t blockBytes) {
    D3D9FormatInfo info;
    info.conversion = conversion;
    info.format = format;
    info.bytesPerTexel = bytesPerTexel;
    info.layout = layout;
    info.blockBytes = blockBytes;
    return info;
}

// The texel layouts the device keeps, in memory order of the Direct3D formats.
struct CapsLayouts {
    // Packed integer texels, as the pixel converter reads them.
    PixelFormatDescriptor argb8 =
        makePixelFormatDescriptor(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, kPixelPackedMasks);
    // An alpha mask of 0 is what tells this layout from argb8. The top byte of the texel is there
    // but belongs to no channel.
    PixelFormatDescriptor xrgb8 =
        makePixelFormatDescriptor(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, kPixelPackedMasks);
    PixelFormatDescriptor argb4 =
        makePixelFormatDescriptor(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPixelPackedMasks);
    PixelFormatDescriptor rgb565 =
        makePixelFormatDescriptor(16, 0xF800, 0x07E0, 0x001F, 0, kPixelPackedMasks);
    // In the intensity layouts the second argument masks luminance and the third masks alpha: A8
    // has alpha alone, L16 luminance alone, and A8L8 keeps luminance in the low byte and alpha in
    // the high one.
    PixelFormatDescriptor alpha8 = makeIntensityPixelFormatDescriptor(8, 0, 0xFF, kPixelPackedMasks);
    PixelFormatDescriptor alphaLuminance =
        makeIntensityPixelFormatDescriptor(16, 0x00FF, 0xFF00, kPixelPackedMasks);
    PixelFormatDescriptor luminance16 = makeIntensityPixelFormatDescriptor(16, 0xFFFF, 0, kPixelPackedMasks);
    // Used by the rows that have no packed integer masks to describe: the empty ones, the float
    // format and the DXT blocks.
    PixelFormatDescriptor none{};
};

// The texture-format table. Entries 0-14 belong to the texture format of the same number; 5 is the
// fallback; 15 stands in for format 1 (alpha) without alpha textures; 17 for format 34; 18 and 19 for the
// block formats 35 and 36 without and with alpha, which are decompressed.
const D3D9FormatInfo* capsFormatTable() {
    // Built on the first call and kept for the life of the program, so the pointers and references
    // handed out from it stay valid.
    static D3D9FormatInfo table[kCapsFormatInfoCount];
    static bool built = false;
    if (built) {
        return table;
    }
    const CapsLayouts layouts;
    // A Direct3D format of 0 means there is none. capsFillFormats then marks the texture format
    // unsupported without asking the device, and getTextureFormatInfo ends at the fallback entry.
    table[0] = capsEntry(kD3D9UploadDirect, 0, 0, layouts.none, 0);
    table[1] = capsEntry(kD3D9UploadDirect, D3DFMT_A8, 1, layouts.alpha8, 0);
    table[2] = capsEntry(kD3D9UploadConvert, D3DFMT_A4R4G4B4, 2, layouts.argb4, 0);
    table[3] = capsEntry(kD3D9UploadConvert, D3DFMT_X8R8G8B8, 4, layouts.xrgb8, 0);
    table[4] = capsEntry(kD3D9UploadConvert, D3DFMT_A8R8G8B8, 4, layouts.argb8, 0);
    table[5] = capsEntry(kD3D9UploadConvert, D3DFMT_A8R8G8B8, 4, layouts.argb8, 0);
    table[6] = capsEntry(kD3D9UploadDirect, D3DFMT_A32B32G32R32F, 16, layouts.none, 0);
    table[7] = capsEntry(kD3D9UploadDirect, D3DFMT_R5G6B5, 2, layouts.rgb565, 0);
    table[8] = capsEntry(kD3D9UploadConvert, D3DFMT_X8R8G8B8, 4, layouts.xrgb8, 0);
    table[9] = capsEntry(kD3D9UploadDirect, D3DFMT_L16, 2, layouts.luminance16, 0);
    // DXT1 packs a block of 4 by 4 texels into 8 bytes, DXT3 and DXT5 into 16. An 8 by 8 image is
    // 4 blocks, so 32 bytes in DXT1 and 64 in DXT5.
    table[10] = capsEntry(kD3D9UploadDirect, D3DFMT_DXT1, 0, layouts.none, 8);
    table[11] = capsEntry(kD3D9UploadDirect, D3DFMT_DXT3, 0, layouts.none, 16);
    table[12] = capsEntry(kD3D9UploadDirect, D3DFMT_DXT5, 0, layouts.none, 16);
    table[13] = capsEntry(kD3D9UploadConvert, D3DFMT_A4R4G4B4, 2, layouts.argb4, 0);
    table[14] = capsEntry(kD3D9UploadDirect, D3DFMT_A8R8G8B8, 4, layouts.argb8, 0);
    table[kCapsAlphaAlternativeEntry] =
        capsEntry(kD3D9UploadConvert, D3DFMT_A8L8, 2, layouts.alphaLuminance, 0);
    table[16] = capsEntry(kD3D9UploadDirect, 0, 0, layouts.none, 0);
    table[kCapsFormat34Entry] = capsEntry(kD3D9UploadDecompress, D3DFMT_A8R8G8B8, 4, layouts.argb8, 0);
    table[kCapsBlockWithoutAlphaEntry] =
        capsEntry(kD3D9UploadDecompress, D3DFMT_X8R8G8B8, 4, layouts.xrgb8, 0);
    table[kCapsBlockWithAlphaEntry] = capsEntry(kD3D9UploadDecompress, D3DFMT_A8R8G8B8, 4, layouts.argb8, 0);
    built = true;
    return table;
}

// Asks whether the adapter takes the format for this usage and resource type while the display
// runs in the default adapter format; the answer holds for that display format. The Direct3D
// object must exist before this is called.
bool capsCheck(uint32_t usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    const D3D9Runtime& runtime = getD3D9Runtime();
    return SUCCEEDED(getDirect3D9()->CheckDeviceFormat(runtime.adapterOrdinal, runtime.deviceType,
                                                       getDefaultAdapterFormat(), usage, type, format));
}

// A text cut at its last character, whatever the buffer held.
void capsTerminate(char* text, size_t capacity) {
    // The capacity must be at least 1, since 0 would wrap the index. The callers pass the sizeof
    // of a fixed array.
    text[capacity - 1] = '\0';
}

// The 64-bit driver version holds four 16-bit parts, highest first. 0x0006000E000A1A2C gives 6,
// 14, 10 and 6700, printed after the driver's file name as "6.14.10.6700".
String capsDriverVersionText(const D3DADAPTER_IDENTIFIER9& identifier) {
    const uint64_t version = identifier.DriverVersion;
    // Large enough for a driver name of 511 characters, a space and four parts of at most five
    // digits with their dots. snprintf would cut a longer text rather than overrun.
    char text[640];
    std::snprintf(text, sizeof(text), "%s %u.%u.%u.%u", identifier.Driver,
                  static_cast<uint32_t>(version >> 48), static_cast<uint32_t>((version >> 32) & 0xFFFF),
                  static_cast<uint32_t>((version >> 16) & 0xFFFF), static_cast<uint32_t>(version & 0xFFFF));
    return String(text);
}

void capsFillIdentity(GraphicsCaps& caps, D3DADAPTER_IDENTIFIER9& identifier) {
    D3D9CapsRecord& record = g_d3d9Caps;
    const D3D9Runtime& runtime = getD3D9Runtime();
    // The three texts are closed before any of them is used, because the String constructor and
    // the %s below read up to the terminator.
    capsTerminate(identifier.Driver, sizeof(identifier.Driver));
    capsTerminate(identifier.Description, sizeof(identifier.Description));
    capsTerminate(identifier.DeviceName, sizeof(identifier.DeviceName));
    caps.rendererName = runtime.deviceType == D3DDEVTYPE_REF
                            ? String(kD3D9ReferenceRendererPrefix) + identifier.Description
                            : String(identifier.Description);
    caps.vendorName = d3d9VendorName(identifier.VendorId);
    record.driverVersionText = capsDriverVersionText(identifier);
    caps.versionText = record.driverVersionText;
    caps.fullVersionText = String(kD3D9VersionPrefix) + record.driverVersionText + "]";
    caps.vendorId = static_cast<int32_t>(identifier.VendorId);
    caps.deviceId = static_cast<int32_t>(identifier.DeviceId);
    // The reference device renders in software, so the memory of the adapter's monitor says
    // nothing about it and a fixed amount is taken.
    if (runtime.deviceType == D3DDEVTYPE_REF) {
        record.videoMemoryMB = kD3D9ReferenceVideoMemoryMB;
    } else {
        // The query also reports how it found the amount; that answer is not used here.
        const char* method = nullptr;
        record.videoMemoryMB = static_cast<float>(
            getVideoMemoryMB(getDirect3D9()->GetAdapterMonitor(runtime.adapterOrdinal), &method));
    }
}

void capsFillLimits(GraphicsCaps& caps, const D3DCAPS9& device) {
    D3D9CapsRecord& record = g_d3d9Caps;
    // Ends as 0, 1 or 2. An interval of two counts only when an interval of one is offered as
    // well.
    record.maxPresentInterval = 0;
    if ((device.PresentationIntervals & D3DPRESENT_INTERVAL_ONE) != 0) {
        record.maxPresentInterval = 1;
        if ((device.PresentationIntervals & D3DPRESENT_INTERVAL_TWO) != 0) {
            record.maxPresentInterval = 2;
        }
    }
    // Without hardware transform and lighting the device's own light count is ignored and 8 is
    // taken. With it the count is capped: 16 becomes 8, while 4 stays 4.
    const bool hardwareTnl = (device.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    caps.maxLights = hardwareTnl ? static_cast<int32_t>(std::min<uint32_t>(device.MaxActiveLights, 8)) : 8;
    caps.hasAnisotropicFilter = (device.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0 ? 1 : 0;
    // 1 stands for no anisotropy, so users of the value need not test the flag first.
    caps.maxAnisotropy = caps.hasAnisotropicFilter != 0 ? static_cast<int32_t>(device.MaxAnisotropy) : 1;
    caps.textureCoordinateSets = 16;
    // The fixed-function pipeline of Direct3D 9 has eight texture stages, hence the cap.
    caps.fixedFunctionTextureUnits =
        static_cast<int32_t>(std::min<uint32_t>(device.MaxSimultaneousTextures, 8));
    caps.textureImageUnits = static_cast<int32_t>(device.MaxSimultaneousTextures);
    // The smaller side is the limit, so that a square texture of this size fits: 8192 by 4096
    // gives 4096.
    const int32_t size = static_cast<int32_t>(std::min(device.MaxTextureWidth, device.MaxTextureHeight));
    caps.maxTextureSize = size;
    caps.maxCubeMapSize = size;
    caps.maxRenderTextureSize = size;
    // Held between 1 and 4: a reported 0 becomes 1 and 8 becomes 4.
    int32_t targets = std::clamp(static_cast<int32_t>(device.NumSimultaneousRTs), 1, 4);
    // A device that cannot blend after the pixel shader with several targets bound is treated as
    // having one, which also clears hasMultipleRenderTargets below.
    if ((device.PrimitiveMiscCaps & D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING) == 0) {
        targets = 1;
    }
    caps.maxColorSurfaces = targets;
    caps.hasMultipleRenderTargets = targets > 1 ? 1 : 0;
    caps.hasMipLevelBias = (device.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0 ? 1 : 0;
    // Byte colours reach the vertex declaration as D3DCOLOR, which holds blue first: meshes and the UI store
    // them with red and blue exchanged for it.
    caps.swapsVertexColorRedBlue = 1;
    record.hasMultiplicativeBlending = (device.SrcBlendCaps & D3DPBLENDCAPS_SRCCOLOR) != 0 &&
                                               (device.DestBlendCaps & D3DPBLENDCAPS_DESTCOLOR) != 0
                                           ? 1
                                           : 0;
    caps.hasSeparateAlphaBlend = (device.PrimitiveMiscCaps & D3DPMISCCAPS_SEPARATEALPHABLEND) != 0 ? 1 : 0;
    record.hasBlendOperations = (device.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0 ? 1 : 0;
    caps.hasBlendMinMax = record.hasBlendOperations;
    record.hasDeviceMipmaps = (device.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) != 0 ? 1 : 0;
    caps.hasVolumeTextures = (device.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) != 0 ? 1 : 0;
    // Level 0 is powers of two only, 1 is other sizes under Direct3D's conditions (clamped
    // addressing and no mip levels, among others), 2 is no restriction. The POW2 bit states a
    // restriction, so its absence is the best case.
    int32_t npot = 0;
    if ((device.TextureCaps & D3DPTEXTURECAPS_POW2) == 0) {
        npot = 2;
    } else if ((device.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0) {
        npot = 1;
    }
    caps.nonPowerOfTwoLevel = npot;
    // True for level 1 too. Code that needs wrapping or mip levels on such textures has to look at
    // the level instead.
    caps.hasNonPowerOfTwoTextures = npot > 0 ? 1 : 0;
    caps.hasTwoSidedStencil = (device.StencilCaps & D3DSTENCILCAPS_TWOSIDED) != 0 ? 1 : 0;
    // Both the two- and the four-component half-float types must be there; comparing with the full
    // mask rejects a device that has just one.
    record.hasHalfFloatVertexData = (device.DeclTypes & (D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4)) ==
                                            (D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4)
                                        ? 1
                                        : 0;
    caps.allowsVertexFormatTables = record.hasHalfFloatVertexData;
    // The high word of a Direct3D shader version marks the shader kind, the low word holds major
    // and minor. 0xFFFE0300 becomes 0x0300, version 3.0, and such values compare in version order.
    caps.vertexShaderVersion = static_cast<int32_t>(device.VertexShaderVersion & 0xFFFF);
    caps.pixelShaderVersion = static_cast<int32_t>(device.PixelShaderVersion & 0xFFFF);
}

void capsFillFormats(GraphicsCaps& caps, const D3DCAPS9& device) {
    D3D9CapsRecord& record = g_d3d9Caps;
    // One flag stands for the whole DXT family, so a single missing format turns compressed
    // textures off.
    const bool dxt = capsCheck(0, D3DRTYPE_TEXTURE, D3DFMT_DXT1) &&
                     capsCheck(0, D3DRTYPE_TEXTURE, D3DFMT_DXT3) &&
                     capsCheck(0, D3DRTYPE_TEXTURE, D3DFMT_DXT5);
    caps.hasCompressedTextures = dxt ? 1 : 0;
    // Vertex shaders can sample textures from model 3 on, so the version is tested first and the
    // format is asked about only when it passes.
    record.hasVertexTextureFetch =
        (device.VertexShaderVersion & 0xFFFF) >= 0x0300 &&
                capsCheck(D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R16F)
            ? 1
            : 0;
    // Asks about the format that the table would store, not the engine's own layout: format 3 is
    // supported when the device takes X8R8G8B8.
    for (int format = 0; format < kD3D9TextureFormatCount; ++format) {
        const D3DFORMAT d3dFormat = d3dFormatForTextureFormat(static_cast<TextureFormat>(format));
        record.textureFormatSupported[format] =
            d3dFormat != 0 && capsCheck(0, D3DRTYPE_TEXTURE, d3dFormat) ? 1 : 0;
    }
    // Formats with a 0 in the table come out unsupported here. Entries 1, 3 and 7 are adjusted
    // further down, so those lines must stay after this loop.
    for (int format = 0; format < kD3D9RenderTextureFormatCount; ++format) {
        const D3DFORMAT d3dFormat = kCapsRenderTextureFormats[format];
        record.renderTextureFormatSupported[format] =
            d3dFormat != 0 && capsCheck(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, d3dFormat) ? 1 : 0;
    }
    record.hasAlphaTextures = capsCheck(0, D3DRTYPE_TEXTURE, D3DFMT_A8) ? 1 : 0;
    record.hasLuminanceTextures = capsCheck(0, D3DRTYPE_TEXTURE, D3DFMT_L8) ? 1 : 0;
    record.hasLuminanceAlphaTextures = capsCheck(0, D3DRTYPE_TEXTURE, D3DFMT_A8L8) ? 1 : 0;
    record.hasLuminance16Textures = capsCheck(0, D3DRTYPE_TEXTURE, D3DFMT_L16) ? 1 : 0;
    // These are driver extensions under four-character codes, outside Direct3D's own format list.
    // A driver announces one by accepting it in the format check.
    record.hasDF16 = capsCheck(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, kD3DFormatDF16) ? 1 : 0;
    record.hasINTZ = capsCheck(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, kD3DFormatINTZ) ? 1 : 0;
    record.hasRAWZ = capsCheck(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, kD3DFormatRAWZ) ? 1 : 0;
    record.hasNULL = capsCheck(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, kD3DFormatNULL) ? 1 : 0;
    record.hasRESZ = capsCheck(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, kD3DFormatRESZ) ? 1 : 0;
    // Either DF16 or INTZ is enough. RAWZ is recorded but does not count, so a device with RAWZ
    // alone reports no depth textures.
    const bool readableDepth = record.hasDF16 != 0 || record.hasINTZ != 0;
    const bool shadowMaps = capsCheck(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16);
    caps.hasRenderTextures = record.renderTextureFormatSupported[0];
    caps.hasDepthTextures = readableDepth ? 1 : 0;
    caps.hasNativeDepthTexture = record.hasINTZ;
    caps.hasHardwareShadowMaps = shadowMaps ? 1 : 0;
    // With a readable depth format, format 1 counts as supported even when the R32F check above
    // failed.
    if (readableDepth) {
        record.renderTextureFormatSupported[1] = 1;
    }
    // A shadow map needs both a D16 depth texture and ordinary render textures, so
    // hasRenderTextures has to be set before this line.
    record.renderTextureFormatSupported[3] = caps.hasRenderTextures != 0 && shadowMaps ? 1 : 0;
    record.renderTextureFormatSupported[7] = record.renderTextureFormatSupported[0];
    // sRGB is all or nothing: the device must write it to A8R8G8B8 and read it in every format
    // listed, DXT included. Once one check fails, the && skips the remaining queries, and both
    // flags below become 0.
    bool sRGB = capsCheck(D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8);
    for (TextureFormat format : {3u, 4u, 5u, 8u, 10u, 11u, 12u}) {
        sRGB =
            sRGB && capsCheck(D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, d3dFormatForTextureFormat(format));
    }
    caps.hasSRGBTextures = sRGB ? 1 : 0;
    caps.hasSRGBFramebuffer = sRGB ? 1 : 0;
}

} // namespace

// Holds the adapter's answers once fillD3D9Caps has run; each later fill overwrites the same
// record in place.
D3D9CapsRecord& getD3D9Caps() {
    return g_d3d9Caps;
}

// An id outside the table still gives a usable name: 0x1234 becomes "Unknown (ID=1234)". The
// longest such text has 21 characters, so the buffer is ample.
String d3d9VendorName(uint32_t vendorId) {
    for (const CapsVendor& vendor : kCapsVendors) {
        if (vendor.id == vendorId) {
            return String(vendor.name);
        }
    }
    char text[32];
    std::snprintf(text, sizeof(text), "Unknown (ID=%x)", vendorId);
    return String(text);
}

void fillD3D9Caps(GraphicsCaps& caps) {
    D3D9CapsRecord& record = g_d3d9Caps;
    // Starting from a new record matters on a second fill: the workarounds only ever set isOldGpu
    // and isOldDriver to 1, so old values would otherwise remain.
    record = D3D9CapsRecord();
    const D3D9Runtime& runtime = getD3D9Runtime();
    IDirect3D9* direct3D = getDirect3D9();
    direct3D->GetDeviceCaps(runtime.adapterOrdinal, runtime.deviceType, &record.deviceCaps);
    D3DADAPTER_IDENTIFIER9 identifier{};
    direct3D->GetAdapterIdentifier(runtime.adapterOrdinal, 0, &identifier);
    capsFillIdentity(caps, identifier);
    // Logged before the workarounds, so the memory shown is the reported amount and not the raised
    // minimum.
    logPrintf("Direct3D:\n    Version:  %s\n    Renderer: %s\n    Vendor:   %s\n    VRAM:     %i MB\n",
              caps.fullVersionText.c_str(), caps.rendererName.c_str(), caps.vendorName.c_str(),
              static_cast<int>(record.videoMemoryMB));
    capsFillLimits(caps, record.deviceCaps);
    capsFillFormats(caps, record.deviceCaps);
    // Has to follow the limits and formats, whose flags it overrides, and come before
    // setVideoMemoryAmount, which should receive the raised amount.
    applyD3D9DriverWorkarounds(caps, identifier.VendorId, identifier.DriverVersion);
    // Keeps cube maps and render textures no larger than the texture limit. capsFillLimits sets
    // all three alike, so this matters only if a step in between changes one of them.
    caps.maxCubeMapSize = std::min(caps.maxCubeMapSize, caps.maxTextureSize);
    caps.maxRenderTextureSize = std::min(caps.maxRenderTextureSize, caps.maxTextureSize);
    // The pixel shader version alone decides: 3.0 and up gives level 30, anything lower gives 20.
    caps.shaderLevel = (record.deviceCaps.PixelShaderVersion & 0xFFFF) >= 0x0300 ? 30 : 20;
    setVideoMemoryAmount(record.videoMemoryMB);
    logPrintf(
        "    Caps:     Shader=%i DepthRT=%i NativeDepth=%i NativeShadow=%i DF16=%i INTZ=%i RAWZ=%i NULL=%i "
        "RESZ=%i\n",
        caps.shaderLevel, caps.hasDepthTextures, caps.hasNativeDepthTexture, caps.hasHardwareShadowMaps,
        record.hasDF16, record.hasINTZ, record.hasRAWZ, record.hasNULL, record.hasRESZ);
}

// Works on results already in place: it reads deviceCaps, hasRESZ and videoMemoryMB from the
// record, so they must be filled before the call.
void applyD3D9DriverWorkarounds(GraphicsCaps& caps, uint32_t vendorId, uint64_t driverVersion) {
    D3D9CapsRecord& record = g_d3d9Caps;
    record.hasReszResolve = 0;
    if (vendorId == kD3D9VendorNvidia && (record.deviceCaps.PixelShaderVersion & 0xFFFF) < 0x0300) {
        logPrintf("Direct3D 9: an NVIDIA part before pixel shader 3.0\n");
        logPrintf("    its depth textures and hardware shadow maps are turned off\n");
        record.isOldGpu = 1;
        caps.hasHardwareShadowMaps = 0;
        caps.hasDepthTextures = 0;
        // Takes back the support that capsFillFormats may have granted to format 1 on the strength
        // of a readable depth format.
        record.renderTextureFormatSupported[1] = 0;
        // With the major part in the top bits, comparing the whole 64-bit number compares
        // versions. The test is made only for parts already found old, so a newer part with an old
        // driver is not marked.
        if (driverVersion <= kD3D9OldNvidiaDriverVersion) {
            logPrintf("Direct3D 9: an old NVIDIA driver; its device is made the old way\n");
            record.isOldDriver = 1;
        }
    }
    // hasRESZ says that the driver accepts the format; hasReszResolve says that it is to be used,
    // which is limited to this vendor.
    if (vendorId == kD3D9VendorAti && record.hasRESZ != 0) {
        record.hasReszResolve = 1;
    }
    // Sets a floor under the amount, which also covers a memory query that came back as 0.
    if (record.videoMemoryMB < kD3D9MinimumVideoMemoryMB) {
        logPrintf("Direct3D 9: %i MB of video memory reported; taking %i MB\n",
                  static_cast<int>(record.videoMemoryMB), static_cast<int>(kD3D9MinimumVideoMemoryMB));
        record.videoMemoryMB = kD3D9MinimumVideoMemoryMB;
    }
}

// Gives the format the device stores after any conversion, whether or not this device supports it.
// Numbers past the end give 0, which callers read as none.
D3DFORMAT d3dFormatForTextureFormat(TextureFormat format) {
    return format < kD3D9TextureFormatCount ? capsFormatTable()[format].format : 0;
}

// The number is signed here, so both ends are checked. 0 also comes back for the formats that have
// no direct lookup, such as 3 and 7.
D3DFORMAT d3dFormatForRenderTextureFormat(int32_t format) {
    return format >= 0 && format < kD3D9RenderTextureFormatCount ? kCapsRenderTextureFormats[format] : 0;
}

// Picks how a texture is stored and uploaded. The special cases come first and the general support
// test last, so each call ends at a valid entry. The reference points into the static table and
// must not be freed.
const D3D9FormatInfo& getTextureFormatInfo(TextureFormat format, bool forceFallback) {
    const D3D9FormatInfo* table = capsFormatTable();
    const D3D9CapsRecord& record = g_d3d9Caps;
    if (forceFallback) {
        return table[kCapsFallbackEntry];
    }
    // Without A8 the alpha goes into the high byte of A8L8 at two bytes a texel, and only without
    // that into the four-byte fallback.
    if (format == kTextureFormatA8 && record.hasAlphaTextures == 0) {
        return record.hasLuminanceAlphaTextures != 0 ? table[kCapsAlphaAlternativeEntry]
                                                     : table[kCapsFallbackEntry];
    }
    // Relies on the DXT formats having consecutive numbers. The flag comes from the GraphicsCaps,
    // not from the record, so switching it off there is enough to send DXT textures to the
    // fallback.
    if (format >= kTextureFormatDxt1 && format <= kTextureFormatDxt5 &&
        getGraphicsCaps().hasCompressedTextures == 0) {
        return table[kCapsFallbackEntry];
    }
    // The formats decompressed on upload are settled before the general test, because their
    // entries do not sit at their own numbers in the table.
    if (format == kTextureFormatBits4BlockRgb) {
        return table[kCapsFormat34Entry];
    }
    if (format == kTextureFormatBlock8Rgb || format == kTextureFormatBlock16Rgba) {
        return textureFormatHasAlpha(format) ? table[kCapsBlockWithAlphaEntry]
                                             : table[kCapsBlockWithoutAlphaEntry];
    }
    // The range test must come first, as it guards the index into the support flags. Format 9 on a
    // device without L16 fails the second test and is converted to A8R8G8B8 through the fallback.
    if (format < kD3D9TextureFormatCount && record.textureFormatSupported[format] != 0) {
        return table[format];
    }
    return table[kCapsFallbackEntry];
}

} // namespace vireo
