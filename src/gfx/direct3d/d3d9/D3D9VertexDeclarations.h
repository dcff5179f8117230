#pragma once
// The Direct3D 9 device's vertex declarations: one IDirect3DVertexDeclaration9 per distinct channel layout,
// made on first request and kept (with one reference) for the device's life. A channel whose format and
// dimension have no element type on this interface is left out of the declaration; a layout the interface
// refuses is reported once and answers null from then on.

#include "core/containers/TreeMap.h"
#include "gfx/device/VertexChannels.h"
#include "host/ComHolder.h"
#include "host/d3d9/D3D9Types.h"

#include <cstdint>

namespace vireo {

namespace host {
class IDirect3DVertexDeclaration9;
} // namespace host

// The label of the cache's nodes.
inline constexpr MemoryLabel kMemLabelD3D9VertexDeclarations = 8;

// The 24 bytes compared as unsigned bytes, the first difference deciding: true when a orders before b.
bool compareVertexChannelLayouts(const VertexChannelLayout& a, const VertexChannelLayout& b);

struct D3D9VertexLayoutLess {
    bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const {
        return compareVertexChannelLayouts(a, b);
    }
};

using D3D9VertexDeclarationMap =
    TreeMap<VertexChannelLayout, host::ComHolder<host::IDirect3DVertexDeclaration9>,
            kMemLabelD3D9VertexDeclarations, D3D9VertexLayoutLess>;

// The element type of a channel format and dimension; D3DDECLTYPE_UNUSED where there is none.
uint8_t d3d9DeclarationTypeFor(uint8_t format, uint8_t dimension);

// The usage and usage index of each channel: position, normal, colour, texture coordinate sets 0 and 1,
// tangent.
struct D3D9ChannelUsage {
    uint8_t usage;
    uint8_t usageIndex;
};
inline constexpr D3D9ChannelUsage kD3D9ChannelUsages[kVertexChannelCount] = {
    {host::D3DDECLUSAGE_POSITION, 0}, {host::D3DDECLUSAGE_NORMAL, 0},   {host::D3DDECLUSAGE_COLOR, 0},
    {host::D3DDECLUSAGE_TEXCOORD, 0}, {host::D3DDECLUSAGE_TEXCOORD, 1}, {host::D3DDECLUSAGE_TANGENT, 0}};

// Fills the elements of the layout, streams 0 to 3 in turn and channels in order within each, leaving out
// absent channels and those without an element type, then the closing element; returns the elements
// before the closing one and the channels left out as unusable (null allowed).
uint32_t buildD3D9VertexElements(const VertexChannelLayout& layout,
                                 host::D3DVERTEXELEMENT9 (&elements)[kVertexChannelCount + 1],
                                 uint32_t* unusableChannels);

} // namespace vireo
