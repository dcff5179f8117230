#pragma once
// InputLayoutCache: Direct3D 11 needs an input layout for every pair of vertex format and vertex-program
// input signature. The cache interns input signatures (identical signatures of different programs share
// one copy, a container holding only the signature chunk) and makes each layout once; a layout the device
// refuses is kept as null for its key, and the draws that need it draw nothing.
//
// The element templates name the semantics the generated programs read: POSITION, NORMAL, COLOR,
// TEXCOORD 0 and 1 and TANGENT for the six channels, BLENDWEIGHT and BLENDINDICES for the bones.

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "gfx/device/VertexChannels.h"
#include "host/ComHolder.h"

#include <array>
#include <cstdint>

namespace vireo {

namespace host {
class ID3D11InputLayout;
}

// An interned signature: a DXBC container with the input-signature chunk alone.
using D3D11InputSignature = DynamicArray<uint8_t>;

// The key of a layout: the interned signature, the bones per vertex (0 none) and the 24 format bytes.
struct D3D11InputLayoutKey {
    const D3D11InputSignature* signature = nullptr;
    int32_t bones = 0;
    std::array<uint8_t, sizeof(VertexChannelLayout)> format{};
};
bool operator<(const D3D11InputLayoutKey& a, const D3D11InputLayoutKey& b);

// The last layout set on the context and the signature of the bound vertex program (process-wide; the
// device's state invalidation forgets both).
host::ID3D11InputLayout*& d3d11BoundInputLayout();
const D3D11InputSignature*& d3d11CurrentInputSignature();

// Signatures ordered by size, then by their bytes.
struct D3D11InputSignatureLess {
    bool operator()(const D3D11InputSignature* a, const D3D11InputSignature* b) const;
};

class InputLayoutCache {
public:
    InputLayoutCache();
    virtual ~InputLayoutCache();
    InputLayoutCache(const InputLayoutCache&) = delete;
    InputLayoutCache& operator=(const InputLayoutCache&) = delete;

    // The program's input signature interned, or null when the program (a DXBC container of size bytes) has
    // none or is not a container.
    virtual const D3D11InputSignature* internSignature(const uint8_t* programBytes, size_t size);
    // The layout of the mask's channels interleaved in stream 0 for the program's signature.
    host::ID3D11InputLayout* getInputLayout(uint32_t channelMask, const uint8_t* programBytes, size_t size,
                                            bool hasBones, int32_t bonesPerVertex);
    // Made on first request (null signature: null).
    host::ID3D11InputLayout* findOrCreateInputLayout(const VertexChannelLayout& format,
                                                     const D3D11InputSignature* signature, bool hasBones,
                                                     int32_t bonesPerVertex);
    // The fixed twelve-element layout for the signature.
    host::ID3D11InputLayout* getFullInputLayout(const D3D11InputSignature* signature);
    // Forgets the bound layout, releases every layout and empties both layout maps (signatures stay).
    void clear();

    size_t signatureCount() const { return m_signatures.size(); }
    size_t layoutCount() const { return m_layouts.size(); }

private:
    TreeSet<D3D11InputSignature*, kMemLabelTreeMapNodes, D3D11InputSignatureLess> m_signatures;
    TreeMap<D3D11InputLayoutKey, host::ComHolder<host::ID3D11InputLayout>> m_layouts;
    TreeMap<const D3D11InputSignature*, host::ComHolder<host::ID3D11InputLayout>> m_fullLayouts;
};

} // namespace vireo
