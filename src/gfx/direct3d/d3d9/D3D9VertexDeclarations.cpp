// The Direct3D 9 device's vertex declaration cache: building a layout's elements, the native creation with
// its one report on failure, and the release of every cached declaration.
#include "gfx/direct3d/d3d9/D3D9VertexDeclarations.h"

#include "core/log/Log.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <cstring>

namespace vireo {

using namespace host;

// Turns a channel layout into a native vertex declaration and keeps the result, so that each
// distinct layout is built once. A request first searches the cache; on a miss the layout becomes
// an element array, the device creates the declaration from it, and the cache takes ownership
// while the caller gets a plain pointer. Layouts are ordered by their raw bytes, so two that
// differ in any byte, even in a channel of dimension 0, count as different keys.
bool compareVertexChannelLayouts(const VertexChannelLayout& a, const VertexChannelLayout& b) {
    return std::memcmp(&a, &b, sizeof(VertexChannelLayout)) < 0;
}

// The dimension matters only for floats and halves: a float of dimension 3 gives
// D3DDECLTYPE_FLOAT1 + 2, which is FLOAT3, while unsigned bytes map to the four-byte colour type
// whatever their dimension.
uint8_t d3d9DeclarationTypeFor(uint8_t format, uint8_t dimension) {
    switch (format) {
    case kVertexFormatFloat:
        return dimension >= 1 && dimension <= 4 ? static_cast<uint8_t>(D3DDECLTYPE_FLOAT1 + dimension - 1)
                                                : D3DDECLTYPE_UNUSED;
    case kVertexFormatHalf:
        if (dimension == 2) {
            return D3DDECLTYPE_FLOAT16_2;
        }
        return dimension == 4 ? D3DDECLTYPE_FLOAT16_4 : D3DDECLTYPE_UNUSED;
    case kVertexFormatUnsignedByte:
        return D3DDECLTYPE_D3DCOLOR;
    default:
        return D3DDECLTYPE_UNUSED;
    }
}

// Returns the number of elements without the terminator. Walking the streams on the outside groups
// the elements by stream, and within a stream they follow channel order.
uint32_t buildD3D9VertexElements(const VertexChannelLayout& layout,
                                 D3DVERTEXELEMENT9 (&elements)[kVertexChannelCount + 1],
                                 uint32_t* unusableChannels) {
    uint32_t count = 0;
    uint32_t unusable = 0;
    for (uint8_t stream = 0; stream < kVertexStreamCount; ++stream) {
        for (int channel = 0; channel < kVertexChannelCount; ++channel) {
            const VertexChannelDesc& desc = layout.channels[channel];
            if (desc.stream != stream || desc.dimension == 0) {
                continue;
            }
            const uint8_t type = d3d9DeclarationTypeFor(desc.format, desc.dimension);
            // The interface refuses the unused type in any element but the last: such a channel is left
            // out, so that the rest of the layout still draws.
            if (type == D3DDECLTYPE_UNUSED) {
                // One bit per channel: leaving out channel 3 sets 0x8.
                unusable |= 1u << channel;
                continue;
            }
            elements[count++] = D3DVERTEXELEMENT9{stream,
                                                  desc.offset,
                                                  type,
                                                  D3DDECLMETHOD_DEFAULT,
                                                  kD3D9ChannelUsages[channel].usage,
                                                  kD3D9ChannelUsages[channel].usageIndex};
        }
    }
    // A channel matches at most one stream, so count never exceeds kVertexChannelCount and the
    // extra array slot is left for this end marker.
    elements[count] = D3DVERTEXELEMENT9{kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    if (unusableChannels != nullptr) {
        *unusableChannels = unusable;
    }
    return count;
}

IDirect3DVertexDeclaration9* D3D9GraphicsDevice::getVertexDeclaration(const VertexChannelLayout& layout) {
    const auto found = m_vertexDeclarations.find(layout);
    if (found != m_vertexDeclarations.end()) {
        return found->second;
    }
    IDirect3DDevice9* native = getD3D9Device();
    // Nothing is cached here, so a later call with a device present can still create the
    // declaration.
    if (native == nullptr) {
        return nullptr;
    }
    D3DVERTEXELEMENT9 elements[kVertexChannelCount + 1];
    uint32_t unusable = 0;
    buildD3D9VertexElements(layout, elements, &unusable);
    if (unusable != 0) {
        VIREO_REPORT_WARNING("Direct3D 9: vertex channels without an element type are left out of the "
                             "declaration");
    }
    ComHolder<IDirect3DVertexDeclaration9> declaration;
    const HRESULT result = native->CreateVertexDeclaration(elements, declaration.put());
    if (FAILED(result)) {
        declaration = nullptr;
        // Reported this once: the null result is cached, and later requests for the layout answer it.
        VIREO_REPORT_DETAIL("Direct3D 9: a vertex declaration could not be created", d3d9ResultName(result),
                            kDiagnosticError, 0);
    }
    // The pointer is read before the move, which hands the holder's reference to the cache.
    IDirect3DVertexDeclaration9* made = declaration;
    m_vertexDeclarations.emplace(layout, std::move(declaration));
    return made;
}

// Ends the cache's ownership, so pointers returned earlier must not be relied on afterwards.
// Cached null results go too, which lets a failed layout be tried again.
void D3D9GraphicsDevice::releaseVertexDeclarations() {
    m_vertexDeclarations.clear();
}

} // namespace vireo
