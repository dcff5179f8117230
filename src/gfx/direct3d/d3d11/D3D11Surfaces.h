#pragma once
// The Direct3D 11 render-surface records: a colour surface (its texture, shader views and the list of its
// render-target views, one per mip, face and colour space) and a depth surface (its texture, views and
// depth-stencil view). The swap chain's buffers, the engine's frame surfaces and render textures are all
// such records, handed out as RenderSurfaceHandles.

#include "core/containers/DynamicArray.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/GraphicsDevice.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

namespace host {
class ID3D11Resource;
class ID3D11ShaderResourceView;
class ID3D11UnorderedAccessView;
class ID3D11RenderTargetView;
class ID3D11DepthStencilView;
} // namespace host

// Record flags.
inline constexpr int32_t kD3D11SurfaceMipmapped = 0x2;
inline constexpr int32_t kD3D11SurfaceSRGB = 0x4;
inline constexpr int32_t kD3D11SurfaceShadowDepth = 0x8;
inline constexpr int32_t kD3D11SurfaceRandomWrite = 0x10;
inline constexpr int32_t kD3D11SurfaceDepthUnbound = 0x20;
inline constexpr int32_t kD3D11SurfaceGeneratesMips = 0x80;
// Dimensions.
inline constexpr int32_t kD3D11SurfaceDimension2D = 2;
inline constexpr int32_t kD3D11SurfaceDimension3D = 3;
inline constexpr int32_t kD3D11SurfaceDimensionCube = 4;
// Depth formats: none, 16-bit, 24-bit with 8-bit stencil.
inline constexpr int32_t kD3D11DepthNone = 0;
inline constexpr int32_t kD3D11Depth16 = 1;
inline constexpr int32_t kD3D11Depth24Stencil8 = 2;
// Render-target view list flags: the view in the surface's own colour space, or in the other one.
inline constexpr uint32_t kD3D11ViewOwnColorSpace = 0;
inline constexpr uint32_t kD3D11ViewOtherColorSpace = 8;

struct D3D11RenderTargetViewEntry {
    uint32_t flags = 0;
    host::ComHolder<host::ID3D11RenderTargetView> view;
};

// RenderSurface's texture id, size, sample count, format (the render-texture format; 0 the default 32-bit
// colour format), flags and the colour and back-buffer bytes, then this back end's objects.
struct D3D11ColorSurface : RenderSurface {
    D3D11ColorSurface();
    ~D3D11ColorSurface();
    D3D11ColorSurface(const D3D11ColorSurface&) = delete;
    D3D11ColorSurface& operator=(const D3D11ColorSurface&) = delete;

    // Releases the texture and every view, and empties the view list.
    void releaseViews();
    // Back to the constructed state (objects released first).
    void reset();
    // The view of the key (0 when absent).
    host::ID3D11RenderTargetView* findView(uint32_t key) const;

    int32_t depth = 1;
    uint8_t created = 1;
    uint8_t needsRecreation = 0;
    host::ComHolder<host::ID3D11Resource> texture;
    host::ComHolder<host::ID3D11ShaderResourceView> shaderView;
    host::ComHolder<host::ID3D11ShaderResourceView> linearShaderView;
    host::ComHolder<host::ID3D11UnorderedAccessView> accessView;
    int32_t dimension = kD3D11SurfaceDimension2D;
    DynamicArray<D3D11RenderTargetViewEntry> views =
        DynamicArray<D3D11RenderTargetViewEntry>(kMemLabelGfxDynamicArrays);
};

struct D3D11DepthSurface : RenderSurface {
    D3D11DepthSurface();
    ~D3D11DepthSurface();
    D3D11DepthSurface(const D3D11DepthSurface&) = delete;
    D3D11DepthSurface& operator=(const D3D11DepthSurface&) = delete;

    // Releases the texture, its shader view and the depth view.
    void releaseObjects();
    // Back to the constructed state (objects released first).
    void reset();

    int32_t dimension = kD3D11SurfaceDimension2D;
    uint8_t created = 0;
    uint8_t needsRecreation = 0;
    host::ComHolder<host::ID3D11Resource> texture;
    host::ComHolder<host::ID3D11ShaderResourceView> shaderView;
    host::ComHolder<host::ID3D11DepthStencilView> depthView;
    int32_t depthFormat = kD3D11Depth24Stencil8;
};

} // namespace vireo
