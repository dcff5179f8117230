#pragma once
// The Direct3D 9 capabilities: fillD3D9Caps fills the process-wide GraphicsCaps from the adapter's
// identifier, its device caps and format checks, with the vendor and driver adjustments; what only this back
// end reads (the device caps, the per-format support, the driver formats, the old-GPU and old-driver flags)
// stays in the back end's own record beside it. And the two format tables: engine texture formats and
// render-texture formats to Direct3D formats.

#include "core/containers/String.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/TextureFormat.h"
#include "host/d3d9/D3D9Types.h"

#include <cstdint>

namespace vireo {

struct GraphicsCaps;

inline constexpr int kD3D9TextureFormatCount = 15;
inline constexpr int kD3D9RenderTextureFormatCount = 21;
// Video memory is never taken as less than this (MB); the reference device is given the second.
inline constexpr float kD3D9MinimumVideoMemoryMB = 64.0f;
inline constexpr float kD3D9ReferenceVideoMemoryMB = 128.0f;
// The last driver of the older NVIDIA parts that needs the old-driver path: 6.14.10.9147.
inline constexpr uint64_t kD3D9OldNvidiaDriverVersion = (static_cast<uint64_t>(0x6000E) << 32) | 0xA23BB;
inline constexpr uint32_t kD3D9VendorNvidia = 0x10DE;
inline constexpr uint32_t kD3D9VendorAti = 0x1002;
inline constexpr const char* kD3D9VersionPrefix = "Direct3D 9.0c [";
inline constexpr const char* kD3D9ReferenceRendererPrefix = "Reference rasterizer: ";

struct D3D9CapsRecord {
    host::D3DCAPS9 deviceCaps{};
    float videoMemoryMB = 0.0f;
    int32_t maxPresentInterval = 0;
    uint8_t textureFormatSupported[kD3D9TextureFormatCount] = {};
    uint8_t renderTextureFormatSupported[kD3D9RenderTextureFormatCount] = {};
    uint8_t hasMultiplicativeBlending = 0;
    uint8_t hasBlendOperations = 0;
    uint8_t hasVertexTextureFetch = 0;
    uint8_t hasDeviceMipmaps = 0;
    uint8_t hasHalfFloatVertexData = 0;
    uint8_t hasAlphaTextures = 0;
    uint8_t hasLuminanceTextures = 0;
    uint8_t hasLuminanceAlphaTextures = 0;
    uint8_t hasLuminance16Textures = 0;
    // Driver formats: readable depth (DF16, INTZ, RAWZ) as depth textures, NULL and RESZ as targets.
    uint8_t hasDF16 = 0;
    uint8_t hasINTZ = 0;
    uint8_t hasRAWZ = 0;
    uint8_t hasNULL = 0;
    uint8_t hasRESZ = 0;
    uint8_t hasReszResolve = 0;
    uint8_t isOldGpu = 0;
    uint8_t isOldDriver = 0;
    String driverVersionText;
};

D3D9CapsRecord& getD3D9Caps();

// Reads the adapter of D3D9Runtime through getDirect3D9 and fills both records.
void fillD3D9Caps(GraphicsCaps& caps);
void applyD3D9DriverWorkarounds(GraphicsCaps& caps, uint32_t vendorId, uint64_t driverVersion);

// The vendor's name from the table of known ids, else the id as text.
String d3d9VendorName(uint32_t vendorId);

// How a texture format reaches the device.
inline constexpr uint32_t kD3D9UploadDirect = 0;
inline constexpr uint32_t kD3D9UploadConvert = 1;
inline constexpr uint32_t kD3D9UploadDecompress = 2;

struct D3D9FormatInfo {
    uint32_t conversion = kD3D9UploadDirect;
    host::D3DFORMAT format = 0;
    // Bytes of one texel in device memory (0 for block formats).
    uint32_t bytesPerTexel = 0;
    PixelFormatDescriptor layout{};
    uint32_t blockBytes = 0;
    uint32_t reserved = 0;
};

host::D3DFORMAT d3dFormatForTextureFormat(TextureFormat format);
host::D3DFORMAT d3dFormatForRenderTextureFormat(int32_t format);
// The entry a texture of the format is stored with (see the table's notes in D3D9Caps.cpp).
const D3D9FormatInfo& getTextureFormatInfo(TextureFormat format, bool forceFallback);

} // namespace vireo
