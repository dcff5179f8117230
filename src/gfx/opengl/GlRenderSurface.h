#pragma once
// A render surface of the desktop OpenGL device: the engine's shared fields, then a renderbuffer (for
// multisampled and texture-less surfaces), the format (colour surfaces: the render-texture format; depth
// surfaces: 0 none, 1 16-bit, 2 24-bit with stencil) and, for colour surfaces, the texture dimension (2, or 4
// for a cube). Flags: bit 1 has mipmaps, bit 2 sRGB, bit 3 shadow comparison, bit 7 mipmaps generated when
// rendering into the surface ends.

#include "gfx/device/DeviceTypes.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kGlSurfaceHasMips = 2;
inline constexpr int32_t kGlSurfaceSRGB = 4;
inline constexpr int32_t kGlSurfaceShadowCompare = 8;
inline constexpr int32_t kGlSurfaceGenerateMips = 0x80;

struct GlRenderSurface : RenderSurface {
    uint32_t renderbuffer = 0;
    int32_t dimension = 2;
};

// The records that stand for the window's colour and depth buffers.
GlRenderSurface* newBackBufferColorSurface();
GlRenderSurface* newBackBufferDepthSurface();

// The internal format, pixel format and pixel type of a render-texture format's storage (0 when none).
uint32_t glFormatForRenderTextureFormat(int32_t format);
uint32_t glPixelFormatForRenderTextureFormat(int32_t format);
uint32_t glPixelTypeForRenderTextureFormat(int32_t format);

} // namespace vireo
