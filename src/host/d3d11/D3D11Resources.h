#pragma once
// What the layer's objects share about resources: the OpenGL targets and storage of textures, where a
// subresource lies in a staging copy, the tiling of tiled textures, format support and the state
// descriptions the device compares.

#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "host/d3d11/D3D11Types.h"

#include <cstdint>

namespace vireo::host {

inline constexpr uint32_t kGlTexture2D = 0x0DE1;
inline constexpr uint32_t kGlTexture3D = 0x806F;
inline constexpr uint32_t kGlTexture2DArray = 0x8C1A;
inline constexpr uint32_t kGlTextureCubeMap = 0x8513;
inline constexpr uint32_t kGlTextureCubeMapArray = 0x9009;
inline constexpr uint32_t kGlTexture2DMultisample = 0x9100;
inline constexpr uint32_t kGlTexture2DMultisampleArray = 0x9102;
inline constexpr uint32_t kGlTextureBuffer = 0x8C2A;

// The OpenGL target a 2D texture is stored as.
uint32_t d3d11Texture2DTarget(const D3D11_TEXTURE2D_DESC& desc);
// The format a resource is stored in: a typeless format becomes a concrete member of its family (the depth
// one when the resource is bound for depth).
DXGI_FORMAT d3d11StorageFormat(DXGI_FORMAT format, UINT bindFlags);
// The format a view of the resource is made in: the view's, but a depth texture's own depth format.
DXGI_FORMAT d3d11ViewStorageFormat(DXGI_FORMAT resourceFormat, UINT bindFlags, DXGI_FORMAT viewFormat);

// Where a subresource lies in the tightly packed copy of a staging (or dynamic) texture.
struct D3D11SubresourceLayout {
    uint64_t offset;
    uint32_t rowPitch;
    uint32_t rows;
    uint32_t depthPitch;
    uint32_t depth;
    uint32_t width;
    uint32_t height;
    uint32_t level;
    uint32_t layer;
};
D3D11SubresourceLayout d3d11Texture2DSubresource(const D3D11_TEXTURE2D_DESC& desc, uint32_t subresource);
D3D11SubresourceLayout d3d11Texture3DSubresource(const D3D11_TEXTURE3D_DESC& desc, uint32_t subresource);
uint64_t d3d11Texture2DSize(const D3D11_TEXTURE2D_DESC& desc);
uint64_t d3d11Texture3DSize(const D3D11_TEXTURE3D_DESC& desc);

// The tiling of a tiled 2D texture: 64 KiB tiles of the format's standard shape; levels smaller than one
// tile are packed into the tiles after the standard ones.
struct D3D11TileLayout {
    UINT totalTiles;
    D3D11_PACKED_MIP_DESC packed;
    D3D11_TILE_SHAPE shape;
};
D3D11TileLayout d3d11TileLayout(const D3D11_TEXTURE2D_DESC& desc);
D3D11_SUBRESOURCE_TILING d3d11SubresourceTiling(const D3D11_TEXTURE2D_DESC& desc,
                                                const D3D11TileLayout& layout, uint32_t subresource);

// What CheckFormatSupport answers for the format.
UINT d3d11FormatSupport(DXGI_FORMAT format, uint32_t multisampleCounts);
// Whether the filter is one the layer knows.
bool d3d11GlSamplerFilterKnown(D3D11_FILTER filter);

// Gives a render-target or depth view its drawing object: the texture itself when the formats agree, else
// a view in the view's format. False when the view cannot be made.
bool d3d11MakeTargetView(ID3D11Device* device, ID3D11View* view, DXGI_FORMAT resourceFormat,
                         DXGI_FORMAT viewFormat, uint32_t target, uint32_t firstLevel, uint32_t firstLayer,
                         uint32_t layers);
// The attachment a target view draws into.
D3D11GlAttachment d3d11Attachment(ID3D11View* view);

// The descriptions the device compares to give equal state objects once.
const D3D11_BLEND_DESC1& d3d11StateDesc(const ID3D11BlendState* state);
const D3D11_DEPTH_STENCIL_DESC& d3d11StateDesc(const ID3D11DepthStencilState* state);
const D3D11_RASTERIZER_DESC& d3d11StateDesc(const ID3D11RasterizerState* state);
const D3D11_SAMPLER_DESC& d3d11StateDesc(const ID3D11SamplerState* state);

} // namespace vireo::host
