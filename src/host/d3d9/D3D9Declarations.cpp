// Vertex declarations: the checked creation, the object that keeps its elements, and the device's binding.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

namespace vireo::host {

namespace {

// Checks a vertex layout element by element before an object is made from it, then tracks which
// layout the device has bound. CreateVertexDeclaration walks the caller's array up to its end
// marker and hands the accepted elements, without the marker, to the object, which copies them;
// GetDeclaration puts the marker back. SetVertexDeclaration takes null or a declaration of the
// same device and passes it to bindVertexDeclaration. A bound declaration carries one COM
// reference and one count in deviceReferences, and the two move together.
bool declarationTypeTaken(uint8_t type, uint32_t declTypes) {
    if (type == D3DDECLTYPE_FLOAT16_2) {
        return (declTypes & D3DDTCAPS_FLOAT16_2) != 0;
    }
    if (type == D3DDECLTYPE_FLOAT16_4) {
        return (declTypes & D3DDTCAPS_FLOAT16_4) != 0;
    }
    // Floats, colours and unsigned bytes go everywhere; the other packed types are not offered.
    return type <= D3DDECLTYPE_UBYTE4;
}

} // namespace

IDirect3DVertexDeclaration9::IDirect3DVertexDeclaration9(IDirect3DDevice9* device,
                                                         const D3DVERTEXELEMENT9* elements, uint32_t count)
    // Declarations are not default-pool objects: they outlive a reset.
    : D3D9DeviceChild(D3D9ObjectKind::VertexDeclaration, device, D3DPOOL_MANAGED),
      m_elements(kMemLabelHostD3D9) {
    m_elements.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_elements[i] = elements[i];
    }
}

IDirect3DVertexDeclaration9::~IDirect3DVertexDeclaration9() = default;

// Works in two calls: with a null array it only writes the length needed, end marker included, so
// a caller can size its buffer. Three stored elements report 4. An array with a smaller *count is
// refused and nothing is written.
HRESULT IDirect3DVertexDeclaration9::GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) {
    const uint32_t needed = static_cast<uint32_t>(m_elements.size()) + 1;
    if (count == nullptr || (elements != nullptr && *count < needed)) {
        return D3DERR_INVALIDCALL;
    }
    *count = needed;
    if (elements != nullptr) {
        for (uint32_t i = 0; i + 1 < needed; ++i) {
            elements[i] = m_elements[i];
        }
        elements[needed - 1] = D3DVERTEXELEMENT9{kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration) {
    if (elements == nullptr || declaration == nullptr) {
        return d3d9Refuse(D3D9Call::CreateVertexDeclaration);
    }
    *declaration = nullptr;
    const D3DCAPS9& caps = adapter().caps;
    uint32_t count = 0;
    // One word per usage, one bit per usage index: texture coordinates 0 and 1 set bits 0 and 1 of
    // the same word, and a second texture coordinate 1 is refused.
    uint32_t usagesSeen[D3DDECLUSAGE_SAMPLE + 1] = {};
    while (elements[count].Stream != kD3DDeclEndStream) {
        const D3DVERTEXELEMENT9& element = elements[count];
        // The order matters: the range tests on Usage and UsageIndex stand before the lookup in
        // usagesSeen, which uses them as array index and shift count.
        if (count >= MAXD3DDECLLENGTH || element.Stream >= caps.MaxStreams || (element.Offset & 3) != 0 ||
            !declarationTypeTaken(element.Type, caps.DeclTypes) || element.Method != D3DDECLMETHOD_DEFAULT ||
            element.Usage > D3DDECLUSAGE_SAMPLE || element.UsageIndex >= 16 ||
            (usagesSeen[element.Usage] & (1u << element.UsageIndex)) != 0) {
            return d3d9Refuse(D3D9Call::CreateVertexDeclaration);
        }
        usagesSeen[element.Usage] |= 1u << element.UsageIndex;
        ++count;
    }
    if (elements[count].Type != D3DDECLTYPE_UNUSED) {
        return d3d9Refuse(D3D9Call::CreateVertexDeclaration);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::CreateVertexDeclaration, &injected)) {
        return d3d9Record(D3D9Call::CreateVertexDeclaration, injected);
    }
    *declaration = VIREO_NEW(IDirect3DVertexDeclaration9, kMemLabelHostD3D9, this, elements, count);
    return d3d9Record(D3D9Call::CreateVertexDeclaration, D3D_OK);
}

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    if (declaration != nullptr && declaration->device() != this) {
        return d3d9Refuse(D3D9Call::SetVertexDeclaration);
    }
    bindVertexDeclaration(declaration);
    return d3d9Record(D3D9Call::SetVertexDeclaration, D3D_OK);
}

void IDirect3DDevice9::bindVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    if (declaration == m_vertexDeclaration) {
        return;
    }
    // The new reference is taken before the old one is given up, and the slot already holds the
    // new pointer when Release may destroy the previous object.
    if (declaration != nullptr) {
        declaration->AddRef();
        ++declaration->deviceReferences;
    }
    IDirect3DVertexDeclaration9* previous = m_vertexDeclaration;
    m_vertexDeclaration = declaration;
    if (previous != nullptr) {
        --previous->deviceReferences;
        previous->Release();
    }
}

} // namespace vireo::host
