#pragma once
// The Direct3D 9 render-surface record and what the device's life needs of it so far: the canonical
// back-buffer records, the native colour surface of a record without a texture, the release of a record's
// native objects, and the binding of the screen's colour and depth records with its redundancy check and
// the substitutes that stand for the back buffer.

#include "gfx/device/DeviceTypes.h"
#include "host/ComHolder.h"
#include "host/d3d9/D3D9Types.h"

#include <cstdint>

namespace vireo {

namespace host {
class D3D9Unknown;
class IDirect3DSurface9;
} // namespace host

// Record flags.
inline constexpr int32_t kD3D9SurfaceWantsMips = 0x2;
inline constexpr int32_t kD3D9SurfaceDepth16 = 0x8;
inline constexpr int32_t kD3D9SurfaceDummyColor = 0x40;
inline constexpr int32_t kD3D9SurfaceDeviceMips = 0x80;
// Record dimensions.
inline constexpr int32_t kD3D9SurfaceDimension2D = 2;
inline constexpr int32_t kD3D9SurfaceDimensionCube = 4;
// Depth record formats: none, 16-bit, 24-bit with 8-bit stencil.
inline constexpr int32_t kD3D9DepthNone = 0;
inline constexpr int32_t kD3D9Depth16 = 1;
inline constexpr int32_t kD3D9Depth24Stencil8 = 2;

struct D3D9RenderSurface : RenderSurface {
    // A texture made for a render texture (none yet), else null.
    host::ComHolder<host::D3D9Unknown> nativeTexture;
    // The surface to bind, else null.
    host::ComHolder<host::IDirect3DSurface9> nativeSurface;
    int32_t dimension = kD3D9SurfaceDimension2D;
};

// The canonical records standing for the back buffer (made on first use, no native objects).
D3D9RenderSurface* getBackBufferColorRecord();
D3D9RenderSurface* getBackBufferDepthRecord();

// The record's native objects: for a record with a texture id a render-target texture (2D, its level 0 the
// surface; or cube, its faces fetched when bound) registered for the id, else a plain render target (the
// NULL format for a dummy colour surface where the device takes it); false with a report on failure.
bool createNativeColorSurface(D3D9RenderSurface& record);
// A depth record's surface: a depth texture for a record with a texture id, else a depth-stencil surface of
// the record's format (none for format 0); false with a report on failure.
bool createNativeDepthSurface(D3D9RenderSurface& record);
// New records with their native objects (null when render textures or the format are unsupported, or the
// objects cannot be made).
D3D9RenderSurface* newColorSurface(TextureId textureId, int32_t width, int32_t height, int32_t samples,
                                   int32_t dimension, int32_t format, int32_t flags);
D3D9RenderSurface* newDepthSurface(TextureId textureId, int32_t width, int32_t height, int32_t samples,
                                   int32_t depthFormat, int32_t flags);
// Before a bound record's objects go, the back buffer is bound in its place (with a warning); then they go.
void releaseNativeSurface(D3D9RenderSurface& record);
// releaseNativeSurface, the texture record dropped, the record freed and the handle nulled (null ignored).
void destroySurfaceRecord(D3D9RenderSurface*& record);
// Releases the record's native texture and surface (each untracked first) and forgets them.
void releaseRenderSurfaceRecord(D3D9RenderSurface& record);
// The multisample type nearest below the samples that the adapter takes for the format in the screen's
// window mode.
host::D3DMULTISAMPLE_TYPE chooseMultisampleType(int32_t samples, host::D3DFORMAT format);

// Binds the colour records (count of them, null entries bind nothing) and the depth record; false when
// the binding is the current one or there is no native device. The canonical back-buffer records are
// replaced by the substitutes that stand for them.
bool bindRenderTargets(int32_t count, D3D9RenderSurface** colors, D3D9RenderSurface* depth, int32_t mipLevel,
                       int32_t cubeFace, int32_t* outWidth, int32_t* outHeight, bool* outBoundBackBuffer);
// Called with a record's texture id before the texture becomes a target (the device unbinds it from every
// sampler); none installed: nothing.
using D3D9TextureUnbinder = void (*)(TextureId texture);
void setD3D9TextureUnbinder(D3D9TextureUnbinder unbinder);
D3D9RenderSurface* getActiveColorSurfaceRecord(int32_t index);
// False when the first bound colour record is the dummy colour surface of a depth-only rendering.
bool hasRealColorTarget();
D3D9RenderSurface* getActiveDepthSurfaceRecord();
// Forgets the binding and the substitutes (the device is going or being reset).
void forgetRenderTargetBinding();

} // namespace vireo
