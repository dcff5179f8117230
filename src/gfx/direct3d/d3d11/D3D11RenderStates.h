#pragma once
// The Direct3D 11 device's render-state objects. A blend, depth, stencil or raster descriptor is interned
// once per device (one ordered map per kind, keyed by the descriptor's bytes with the padding zeroed, so
// equal descriptors share one record and one handle); blend states get their native object at once, the
// depth, stencil and raster settings are folded at draw time into native depth-stencil and rasterizer
// objects, each made once per distinct combination (D3D11DepthStencilKey, D3D11RasterizerKey).

#include "core/containers/TreeMap.h"
#include "gfx/device/DeviceTypes.h"
#include "host/ComHolder.h"

#include <array>
#include <cstdint>

namespace vireo {

namespace host {
enum D3D11_COMPARISON_FUNC : uint32_t;
enum D3D11_BLEND : uint32_t;
enum D3D11_BLEND_OP : uint32_t;
enum D3D11_LOGIC_OP : uint32_t;
enum D3D11_STENCIL_OP : uint32_t;
class ID3D11BlendState;
class ID3D11DepthStencilState;
class ID3D11RasterizerState;
} // namespace host

struct D3D11BlendState {
    BlendStateDesc desc;
    host::ComHolder<host::ID3D11BlendState> native;
};

struct D3D11DepthState {
    DepthStateDesc desc;
};

struct D3D11StencilState {
    StencilStateDesc desc;
};

struct D3D11RasterState {
    RasterStateDesc desc;
};

// Descriptors as keys: their bytes with the padding zeroed, ordered as memcmp orders them.
template <typename Desc> using D3D11StateKey = std::array<uint8_t, sizeof(Desc)>;
D3D11StateKey<BlendStateDesc> d3d11BlendKey(const BlendStateDesc& desc);
D3D11StateKey<DepthStateDesc> d3d11DepthKey(const DepthStateDesc& desc);
D3D11StateKey<StencilStateDesc> d3d11StencilKey(const StencilStateDesc& desc);
D3D11StateKey<RasterStateDesc> d3d11RasterKey(const RasterStateDesc& desc);

// The depth descriptor's key bytes (all zero without a depth handle), then the stencil descriptor's.
using D3D11DepthStencilKey = std::array<uint8_t, sizeof(DepthStateDesc) + sizeof(StencilStateDesc)>;
// Cull mode, depth bias, slope-scaled depth bias, then the front-counter-clockwise, wireframe and scissor
// bytes, zero-filled whole.
using D3D11RasterizerKey = std::array<uint8_t, 16>;
D3D11RasterizerKey d3d11RasterizerKey(const RasterStateDesc& desc, bool frontCounterClockwise, bool wireframe,
                                      bool scissor);

struct D3D11StateMaps {
    TreeMap<D3D11StateKey<BlendStateDesc>, D3D11BlendState> blend;
    TreeMap<D3D11StateKey<DepthStateDesc>, D3D11DepthState> depth;
    TreeMap<D3D11StateKey<StencilStateDesc>, D3D11StencilState> stencil;
    TreeMap<D3D11StateKey<RasterStateDesc>, D3D11RasterState> raster;
    TreeMap<D3D11DepthStencilKey, host::ComHolder<host::ID3D11DepthStencilState>> depthStencil;
    TreeMap<D3D11RasterizerKey, host::ComHolder<host::ID3D11RasterizerState>> rasterizer;
};

// Engine values to the interface's (an engine value out of a table's range takes its first entry). The
// engine's logical operations 5-20 are clear, set, copy, copy inverted, no-op, invert, and, nand, or, nor,
// xor, equivalence, and reverse, and inverted, or reverse, or inverted.
host::D3D11_COMPARISON_FUNC d3d11ComparisonFor(int32_t engineComparison);
host::D3D11_BLEND d3d11ColorBlendFactorFor(int32_t engineFactor);
host::D3D11_BLEND d3d11AlphaBlendFactorFor(int32_t engineFactor);
host::D3D11_BLEND_OP d3d11BlendOperationFor(int32_t engineOperation);
host::D3D11_LOGIC_OP d3d11LogicOperationFor(int32_t engineOperation);
host::D3D11_STENCIL_OP d3d11StencilOperationFor(int32_t engineOperation);
// The descriptor's mask (R 8, G 4, B 2, A 1) in the interface's order (R 1, G 2, B 4, A 8).
uint8_t d3d11ColorWriteMask(int32_t engineMask);
// Whether the descriptor blends at all: not for source One and destination Zero in colour and alpha.
bool d3d11BlendEnabled(const BlendStateDesc& desc);

inline constexpr int32_t kD3D11FirstLogicOperation = 5;
inline constexpr int32_t kD3D11LastLogicOperation = 20;

} // namespace vireo
