/*
 * Builds Direct3D 11 input layouts on demand and caches them. The input signature is cut out of a
 * program's bytes and interned, so that equal signatures share one pointer, and that pointer keys
 * two maps: layouts built from a channel format with optional bones, and full layouts for
 * immediate vertices. Both maps are filled through the same creation helper. Two file-wide
 * pointers, handed out by reference, tell the drawing code which layout is bound and which
 * signature is current.
 */
#include "gfx/direct3d/d3d11/D3D11InputLayouts.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cstdio>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// A plain pointer that holds no reference: it serves for comparison before a bind, and clear() has
// to reset it when the layouts are released.
host::ID3D11InputLayout* g_boundInputLayout = nullptr;
const D3D11InputSignature* g_currentInputSignature = nullptr;

constexpr D3D11_INPUT_CLASSIFICATION kLayoutsVertexData = D3D11_INPUT_PER_VERTEX_DATA;

// One element per channel, in channel order: what an absent channel keeps (slot 0, offset 0).
constexpr D3D11_INPUT_ELEMENT_DESC kLayoutsChannelTemplates[kVertexChannelCount] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, kLayoutsVertexData, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, kLayoutsVertexData, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0, kLayoutsVertexData, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, kLayoutsVertexData, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, 0, kLayoutsVertexData, 0},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, kLayoutsVertexData, 0},
};
// The bone elements follow the channels in stream 1: four weights and four indices, two of each, or one
// index alone.
constexpr uint32_t kLayoutsBoneStream = 1;
// Four 4-byte weights fill bytes 0 to 15, so the indices start at 16 and a vertex takes 32 bytes
// of the bone stream.
constexpr D3D11_INPUT_ELEMENT_DESC kLayoutsFourBones[2] = {
    {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, kLayoutsBoneStream, 0, kLayoutsVertexData, 0},
    {"BLENDINDICES", 0, DXGI_FORMAT_R32G32B32A32_UINT, kLayoutsBoneStream, 16, kLayoutsVertexData, 0},
};
constexpr D3D11_INPUT_ELEMENT_DESC kLayoutsTwoBones[2] = {
    {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32_FLOAT, kLayoutsBoneStream, 0, kLayoutsVertexData, 0},
    {"BLENDINDICES", 0, DXGI_FORMAT_R32G32_UINT, kLayoutsBoneStream, 8, kLayoutsVertexData, 0},
};
constexpr D3D11_INPUT_ELEMENT_DESC kLayoutsOneBone = {
    "BLENDINDICES", 0, DXGI_FORMAT_R32_UINT, kLayoutsBoneStream, 0, kLayoutsVertexData, 0};
// The full layout: the 124-byte immediate vertex (position, normal, colour, eight texture coordinates of
// three floats) and the tangent read where the normal lies (immediate vertices have none of their own).
constexpr D3D11_INPUT_ELEMENT_DESC kLayoutsFull[12] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, kLayoutsVertexData, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, kLayoutsVertexData, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 24, kLayoutsVertexData, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 28, kLayoutsVertexData, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32_FLOAT, 0, 40, kLayoutsVertexData, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32B32_FLOAT, 0, 52, kLayoutsVertexData, 0},
    {"TEXCOORD", 3, DXGI_FORMAT_R32G32B32_FLOAT, 0, 64, kLayoutsVertexData, 0},
    {"TEXCOORD", 4, DXGI_FORMAT_R32G32B32_FLOAT, 0, 76, kLayoutsVertexData, 0},
    {"TEXCOORD", 5, DXGI_FORMAT_R32G32B32_FLOAT, 0, 88, kLayoutsVertexData, 0},
    {"TEXCOORD", 6, DXGI_FORMAT_R32G32B32_FLOAT, 0, 100, kLayoutsVertexData, 0},
    {"TEXCOORD", 7, DXGI_FORMAT_R32G32B32_FLOAT, 0, 112, kLayoutsVertexData, 0},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, kLayoutsVertexData, 0},
};

constexpr uint32_t kLayoutsFormatHalf = 1;
constexpr uint32_t kLayoutsFormatColor = 2;

// Half floats are accepted in twos and fours only, and a colour is four normalised bytes whatever
// the count says. Any other pair gives DXGI_FORMAT_UNKNOWN, with which the layout creation fails:
// three halves, for example, have no DXGI format.
DXGI_FORMAT layoutsElementFormat(uint32_t type, uint32_t count) {
    if (type == kVertexFormatFloat) {
        switch (count) {
        case 1:
            return DXGI_FORMAT_R32_FLOAT;
        case 2:
            return DXGI_FORMAT_R32G32_FLOAT;
        case 3:
            return DXGI_FORMAT_R32G32B32_FLOAT;
        case 4:
            return DXGI_FORMAT_R32G32B32A32_FLOAT;
        default:
            return DXGI_FORMAT_UNKNOWN;
        }
    }
    if (type == kLayoutsFormatHalf) {
        return count == 2 ? DXGI_FORMAT_R16G16_FLOAT
                          : (count == 4 ? DXGI_FORMAT_R16G16B16A16_FLOAT : DXGI_FORMAT_UNKNOWN);
    }
    return type == kLayoutsFormatColor ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_UNKNOWN;
}

// Direct3D checks the elements against the shader's input signature, so the small container made
// by internSignature stands in for the whole program here. Returns an empty holder when there is
// no device or the creation fails.
ComHolder<ID3D11InputLayout> layoutsCreate(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count,
                                           const D3D11InputSignature* signature, const char* kind) {
    ID3D11Device* device = getD3D11Device();
    if (device == nullptr) {
        return nullptr;
    }
    ComHolder<ID3D11InputLayout> layout;
    const HRESULT result =
        device->CreateInputLayout(elements, count, signature->data(), signature->size(), layout.put());
    if (FAILED(result)) {
        reportD3D11CreationFailure("Direct3D 11: an input layout of %u elements could not be made (%s)\n",
                                   count, d3d11ResultName(result));
        return nullptr;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "%s input layout of %u elements", kind, count);
    setDebugObjectName(layout, String(name));
    return layout;
}

} // namespace

// Signatures are interned, so comparing their pointers is enough to tell them apart. std::less is
// used because the built-in operator gives no dependable order for pointers to unrelated objects.
bool operator<(const D3D11InputLayoutKey& a, const D3D11InputLayoutKey& b) {
    if (a.signature != b.signature) {
        return std::less<const D3D11InputSignature*>()(a.signature, b.signature);
    }
    if (a.bones != b.bones) {
        return a.bones < b.bones;
    }
    // Compares raw bytes, so two formats match only if every byte does; getInputLayout therefore
    // starts from a cleared format.
    return std::memcmp(a.format.data(), b.format.data(), a.format.size()) < 0;
}

// Orders by content, not by address: a shorter signature comes first, and bytes are compared only
// at equal size. Two empty signatures count as equal without calling memcmp. Neither pointer may
// be null.
bool D3D11InputSignatureLess::operator()(const D3D11InputSignature* a, const D3D11InputSignature* b) const {
    if (a->size() != b->size()) {
        return a->size() < b->size();
    }
    return a->size() > 0 && std::memcmp(a->data(), b->data(), a->size()) < 0;
}

host::ID3D11InputLayout*& d3d11BoundInputLayout() {
    return g_boundInputLayout;
}

const D3D11InputSignature*& d3d11CurrentInputSignature() {
    return g_currentInputSignature;
}

InputLayoutCache::InputLayoutCache() = default;

// The layouts go first, because their map keys still point at the signatures deleted below.
InputLayoutCache::~InputLayoutCache() {
    clear();
    for (D3D11InputSignature* signature : m_signatures) {
        VIREO_DELETE(signature, kMemLabelGfxDevice);
    }
    m_signatures.clear();
}

// Returns the one shared copy of the program's input signature, or null if the bytes hold no such
// chunk. The cache owns the result, which stays valid until the cache is destroyed, even across
// clear().
const D3D11InputSignature* InputLayoutCache::internSignature(const uint8_t* programBytes, size_t size) {
    const uint8_t* chunk = findDxbcChunk(programBytes, size, kDxbcTagInputSignature);
    if (chunk == nullptr) {
        return nullptr;
    }
    auto* signature = VIREO_NEW(D3D11InputSignature, kMemLabelGfxDevice, kMemLabelGfxDevice);
    const uint8_t* chunks[1] = {chunk};
    buildDxbcContainer(chunks, 1, *signature);
    auto [found, inserted] = m_signatures.insert(signature);
    // An equal signature is already stored, so the new copy is deleted and the older one returned.
    if (!inserted) {
        VIREO_DELETE(signature, kMemLabelGfxDevice);
    }
    return *found;
}

host::ID3D11InputLayout* InputLayoutCache::getInputLayout(uint32_t channelMask, const uint8_t* programBytes,
                                                          size_t size, bool hasBones,
                                                          int32_t bonesPerVertex) {
    VertexChannelLayout format{};
    buildVertexChannelLayout(channelMask, format);
    return findOrCreateInputLayout(format, internSignature(programBytes, size), hasBones, bonesPerVertex);
}

host::ID3D11InputLayout* InputLayoutCache::findOrCreateInputLayout(const VertexChannelLayout& format,
                                                                   const D3D11InputSignature* signature,
                                                                   bool hasBones, int32_t bonesPerVertex) {
    if (signature == nullptr) {
        return nullptr;
    }
    D3D11InputLayoutKey key;
    key.signature = signature;
    // Without bones the count is forced to 0, so calls that differ only in an unused
    // bonesPerVertex share one layout.
    key.bones = hasBones ? bonesPerVertex : 0;
    std::memcpy(key.format.data(), &format, sizeof(format));
    const auto found = m_layouts.find(key);
    if (found != m_layouts.end()) {
        return found->second;
    }
    D3D11_INPUT_ELEMENT_DESC elements[kVertexChannelCount + 2];
    uint32_t count = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        D3D11_INPUT_ELEMENT_DESC element = kLayoutsChannelTemplates[channel];
        const VertexChannelDesc& desc = format.channels[channel];
        // An absent channel still gets its template element, since Direct3D refuses a layout that
        // lacks an input the shader declares. A missing colour, for example, reads the first four
        // bytes of stream 0.
        if (desc.dimension != 0) {
            element.InputSlot = desc.stream;
            element.AlignedByteOffset = desc.offset;
            element.Format = layoutsElementFormat(desc.format, desc.dimension);
        }
        elements[count++] = element;
    }
    if (hasBones) {
        if (bonesPerVertex == 4) {
            elements[count++] = kLayoutsFourBones[0];
            elements[count++] = kLayoutsFourBones[1];
        } else if (bonesPerVertex == 2) {
            elements[count++] = kLayoutsTwoBones[0];
            elements[count++] = kLayoutsTwoBones[1];
        } else {
            elements[count++] = kLayoutsOneBone;
        }
    }
    ComHolder<ID3D11InputLayout> layout = layoutsCreate(elements, count, signature, "channel");
    // Taken before the move empties the holder. A failed creation is stored as null too, so the
    // same key is not tried again until clear().
    ID3D11InputLayout* made = layout;
    m_layouts.emplace(key, std::move(layout));
    return made;
}

// The element list is fixed, so the signature alone is the key; as above, a failure is remembered
// as null.
host::ID3D11InputLayout* InputLayoutCache::getFullInputLayout(const D3D11InputSignature* signature) {
    if (signature == nullptr) {
        return nullptr;
    }
    const auto found = m_fullLayouts.find(signature);
    if (found != m_fullLayouts.end()) {
        return found->second;
    }
    ComHolder<ID3D11InputLayout> layout = layoutsCreate(kLayoutsFull, 12, signature, "full");
    ID3D11InputLayout* made = layout;
    m_fullLayouts.emplace(signature, std::move(layout));
    return made;
}

void InputLayoutCache::clear() {
    // A later layout could be allocated at the address of a released one and then be taken for
    // already bound, which would skip its bind.
    g_boundInputLayout = nullptr;
    m_layouts.clear();
    m_fullLayouts.clear();
}

} // namespace vireo
