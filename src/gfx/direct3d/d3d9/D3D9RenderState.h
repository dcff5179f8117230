#pragma once
// The Direct3D 9 device's render-state objects and its redundancy cache. A blend, depth, stencil or raster
// descriptor is interned once per device (one ordered map per kind, keyed by the descriptor's bytes, so equal
// descriptors share one record and one handle); setting a handle sends only the render states whose values
// differ from D3D9RenderStateCache, which every invalidation makes unknown again.

#include "core/containers/TreeMap.h"
#include "gfx/device/DeviceTypes.h"
#include "host/d3d9/D3D9Types.h"

#include <array>
#include <cstdint>

namespace vireo {

struct D3D9BlendState {
    BlendStateDesc desc;
    // The descriptor's mask (R 8, G 4, B 2, A 1) in the interface's bit order (R 1, G 2, B 4, A 8).
    uint32_t colorWriteMask = 0;
    host::D3DCMPFUNC alphaFunction = 0;
};

struct D3D9DepthState {
    DepthStateDesc desc;
    int32_t depthFunction = 0;
};

// The mapped values, in order: front comparison, fail, depth-fail and pass operations, then the same four
// of the back face.
struct D3D9StencilState {
    StencilStateDesc desc;
    uint32_t mapped[8] = {};
};

struct D3D9RasterState {
    RasterStateDesc desc;
};

// Descriptors as keys: their bytes with the padding zeroed, ordered as memcmp orders them.
template <typename Desc> using D3D9StateKey = std::array<uint8_t, sizeof(Desc)>;
D3D9StateKey<BlendStateDesc> d3d9BlendKey(const BlendStateDesc& desc);
D3D9StateKey<DepthStateDesc> d3d9DepthKey(const DepthStateDesc& desc);
D3D9StateKey<StencilStateDesc> d3d9StencilKey(const StencilStateDesc& desc);
D3D9StateKey<RasterStateDesc> d3d9RasterKey(const RasterStateDesc& desc);

struct D3D9StateMaps {
    TreeMap<D3D9StateKey<BlendStateDesc>, D3D9BlendState> blend;
    TreeMap<D3D9StateKey<DepthStateDesc>, D3D9DepthState> depth;
    TreeMap<D3D9StateKey<StencilStateDesc>, D3D9StencilState> stencil;
    TreeMap<D3D9StateKey<RasterStateDesc>, D3D9RasterState> raster;
};

// Engine values to the interface's (an engine value out of a table's range takes its first entry).
host::D3DCMPFUNC d3d9ComparisonFor(int32_t engineComparison);
host::D3DBLEND d3d9BlendFactorFor(int32_t engineFactor);
host::D3DBLENDOP d3d9BlendOperationFor(int32_t engineOperation);
host::D3DSTENCILOP d3d9StencilOperationFor(int32_t engineOperation);

// Unknown markers of the float caches.
inline constexpr float kD3D9UnknownFloat = -1.0e30f;
// The engine's integer depth-bias units in the interface's depth-bias value: one unit is one step of a
// 24-bit depth buffer.
inline constexpr float kD3D9DepthBiasScale = 1.0f / 16777215.0f;

// What the device last sent of each render state (-1: unknown, and the largest int for the cull value).
struct D3D9RenderStateCache {
    int32_t sourceColorBlend = -1;
    int32_t destinationColorBlend = -1;
    int32_t sourceAlphaBlend = -1;
    int32_t destinationAlphaBlend = -1;
    int32_t colorBlendOperation = -1;
    int32_t alphaBlendOperation = -1;
    // 1 on, 0 off, -1 unknown.
    int8_t alphaBlendEnabled = -1;
    int32_t alphaTestFunction = -1;
    float alphaReference = -1.0f;
    int32_t colorWriteMask = -1;
    int32_t cullMode = -1;
    int32_t cullValue = 0x7FFFFFFF;
    int32_t depthFunction = -1;
    int32_t depthWrite = -1;
    int32_t stencilReference = -1;
    // Front function, back function, front fail, back fail, front depth-fail, back depth-fail, front pass,
    // back pass.
    int32_t stencil[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float depthBias = kD3D9UnknownFloat;
    float slopeScaledDepthBias = kD3D9UnknownFloat;
    uint8_t backface = 0;
    uint8_t invertCulling = 0;
    uint8_t wireframe = 0;
    // The cull table's entries for front and back culling, as applyD3D9CullMode last assigned them.
    host::D3DCULL frontCull = host::D3DCULL_CW;
    host::D3DCULL backCull = host::D3DCULL_CCW;
    DeviceStateHandle blend = nullptr;
    DeviceStateHandle depth = nullptr;
    DeviceStateHandle stencilState = nullptr;
    DeviceStateHandle raster = nullptr;
};

} // namespace vireo
