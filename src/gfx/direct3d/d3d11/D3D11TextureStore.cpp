/*
 * Keeps the native objects behind texture ids and binds them, with cached sampler states, to the
 * shader stages. Records come from a pool of fixed-size blocks and are registered under a texture
 * id, except those made by recordFromView, which the caller holds directly. Binding looks up the
 * record, turns its sampling key into a sampler state and sets the view and sampler on the
 * immediate context. Records hold plain COM pointers, so the way a record is given up decides
 * whether its references are released: dropD3D11TextureRecord leaves them alone, while
 * deleteTexture and releaseD3D11TextureRecord release them.
 */
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"

#include "core/containers/String.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo {

using namespace host;

// A chunk of record slots with its own free list, threaded through the unused slots by index.
// Indices and counts are single bytes, so the slot count must fit in one.
struct D3D11TextureRecordPool::Block {
    D3D11TextureRecord slots[kD3D11TextureRecordBlockSlots];
    Block* next = nullptr;
    uint8_t firstFree = 0;
    uint8_t freeCount = 0;
};

namespace {

D3D11TextureRecordPool* g_d3d11TextureRecordPool = nullptr;

// A free slot keeps the index of the next free one in its first byte.
uint8_t& storeNextFree(D3D11TextureRecord& slot) {
    // Overwrites the start of the record, so this is for slots that are free or being freed; a
    // live record would lose part of its contents.
    return *reinterpret_cast<uint8_t*>(&slot);
}

template <typename T> void storeRelease(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Comparison sampling takes precedence over anisotropy, so a shadow lookup with anisotropy 8 still
// gets a comparison filter from the table. Otherwise anisotropy of 2 or more replaces the filter
// mode on feature level 10.0 and up; 0 and 1 mean none.
D3D11_FILTER storeFilterFor(const D3D11SamplingKey& key) {
    static constexpr D3D11_FILTER kPlain[3] = {D3D11_FILTER_MIN_MAG_MIP_POINT,
                                               D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT,
                                               D3D11_FILTER_MIN_MAG_MIP_LINEAR};
    static constexpr D3D11_FILTER kComparison[3] = {D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT,
                                                    D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT,
                                                    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR};
    // Keeps the table index within 0 to 2; a larger value is read as trilinear.
    const uint32_t mode = key.filter < 3 ? key.filter : kD3D11FilterTrilinear;
    if ((key.flags & kD3D11SamplingComparison) != 0) {
        return kComparison[mode];
    }
    if (key.anisotropy >= 2 && getD3D11Caps().featureLevel >= kD3D11Level100) {
        return D3D11_FILTER_ANISOTROPIC;
    }
    return kPlain[mode];
}

} // namespace

// ---- the record pool ----

D3D11TextureRecordPool::D3D11TextureRecordPool(MemoryLabel label) : m_label(label) {}

D3D11TextureRecordPool::~D3D11TextureRecordPool() {
    freeAllBlocks();
}

// Appends a block with all slots free, or returns null when memory runs out.
D3D11TextureRecordPool::Block* D3D11TextureRecordPool::addBlock() {
    void* memory = VIREO_MALLOC(m_label, sizeof(Block));
    if (memory == nullptr) {
        return nullptr;
    }
    Block* block = new (memory) Block();
    for (uint32_t slot = 0; slot < kD3D11TextureRecordBlockSlots; ++slot) {
        // Slot 0 points to 1, slot 1 to 2, and so on. The last slot gets an index past the end,
        // which is not followed because freeCount is 0 by the time it becomes firstFree.
        storeNextFree(block->slots[slot]) = static_cast<uint8_t>(slot + 1);
    }
    block->firstFree = 0;
    block->freeCount = static_cast<uint8_t>(kD3D11TextureRecordBlockSlots);
    if (m_first == nullptr) {
        m_first = block;
    } else {
        Block* last = m_first;
        while (last->next != nullptr) {
            last = last->next;
        }
        last->next = block;
    }
    return block;
}

// Hands out a slot reset to default values. It stays with one block until that is full, then takes
// the first block in the list with room, and adds a block only when none has any. Records never
// move, so their addresses remain valid until released.
D3D11TextureRecord* D3D11TextureRecordPool::allocate() {
    if (m_allocationBlock == nullptr || m_allocationBlock->freeCount == 0) {
        m_allocationBlock = nullptr;
        for (Block* block = m_first; block != nullptr; block = block->next) {
            if (block->freeCount > 0) {
                m_allocationBlock = block;
                break;
            }
        }
        if (m_allocationBlock == nullptr) {
            m_allocationBlock = addBlock();
        }
        if (m_allocationBlock == nullptr) {
            return nullptr;
        }
    }
    Block* block = m_allocationBlock;
    D3D11TextureRecord* record = &block->slots[block->firstFree];
    // The next index has to be read before the record is reset below, because it lives in the
    // slot's own bytes. In a new block the first call returns slot 0 and sets firstFree to 1.
    block->firstFree = storeNextFree(*record);
    --block->freeCount;
    ++m_live;
    *record = D3D11TextureRecord();
    return record;
}

// Finds the owner by address range. The block of the previous release is tried first, which spares
// the list walk when neighbouring records are freed in a row.
D3D11TextureRecordPool::Block* D3D11TextureRecordPool::findBlock(const D3D11TextureRecord* record) {
    const auto holds = [record](const Block* block) {
        return record >= block->slots && record < block->slots + kD3D11TextureRecordBlockSlots;
    };
    if (m_releaseBlock != nullptr && holds(m_releaseBlock)) {
        return m_releaseBlock;
    }
    for (Block* block = m_first; block != nullptr; block = block->next) {
        if (holds(block)) {
            return block;
        }
    }
    return nullptr;
}

// Puts the slot at the head of its block's free list, so it is the next one that block hands out.
// Null and pointers from outside the pool are ignored. A record must be given back once only, and
// its COM references are the caller's business.
void D3D11TextureRecordPool::release(D3D11TextureRecord* record) {
    if (record == nullptr) {
        return;
    }
    Block* block = findBlock(record);
    if (block == nullptr) {
        return;
    }
    m_releaseBlock = block;
    const auto index = static_cast<uint8_t>(record - block->slots);
    // Freeing slot 0 while firstFree is 1 stores 1 in slot 0 and makes firstFree 0, so the chain
    // continues from there.
    storeNextFree(*record) = block->firstFree;
    block->firstFree = index;
    ++block->freeCount;
    --m_live;
}

// Invalidates every record pointer at once, including those still registered under texture ids.
void D3D11TextureRecordPool::freeAllBlocks() {
    Block* block = m_first;
    while (block != nullptr) {
        Block* next = block->next;
        // Blocks are built by placement new in raw memory, so the destructor is called by hand
        // before the memory is freed. The next pointer was read beforehand for the same reason.
        block->~Block();
        VIREO_FREE(m_label, block);
        block = next;
    }
    m_first = nullptr;
    m_allocationBlock = nullptr;
    m_releaseBlock = nullptr;
    m_live = 0;
}

uint32_t D3D11TextureRecordPool::blockCount() const {
    uint32_t count = 0;
    for (const Block* block = m_first; block != nullptr; block = block->next) {
        ++count;
    }
    return count;
}

void createD3D11TextureRecordPool() {
    // Safe to repeat: adoptTexture and recordFromView call this before allocating, so the pool
    // appears on first use.
    if (g_d3d11TextureRecordPool == nullptr) {
        g_d3d11TextureRecordPool = VIREO_NEW(D3D11TextureRecordPool, kMemLabelGfxDevice, kMemLabelGfxDevice);
    }
}

void destroyD3D11TextureRecordPool() {
    if (g_d3d11TextureRecordPool != nullptr) {
        VIREO_DELETE(g_d3d11TextureRecordPool, kMemLabelGfxDevice);
        g_d3d11TextureRecordPool = nullptr;
    }
}

D3D11TextureRecordPool* getD3D11TextureRecordPool() {
    return g_d3d11TextureRecordPool;
}

// ---- records ----

D3D11TextureRecord* findD3D11TextureRecord(TextureId texture) {
    // The cast is unchecked: whatever is registered under the id must be a D3D11TextureRecord.
    return static_cast<D3D11TextureRecord*>(findNativeTexture(texture));
}

// Stores the pointers as given, without AddRef. The caller either hands over its references, to be
// released by deleteTexture, or keeps ownership, as a surface does, and later calls
// dropD3D11TextureRecord. Returns null, with nothing registered, when no slot can be allocated.
D3D11TextureRecord* adoptTexture(TextureId texture, ID3D11Resource* resource,
                                 ID3D11ShaderResourceView* shaderView, ID3D11View* extraView,
                                 bool isSurface) {
    createD3D11TextureRecordPool();
    D3D11TextureRecord* record = g_d3d11TextureRecordPool->allocate();
    if (record == nullptr) {
        return nullptr;
    }
    record->texture = resource;
    record->shaderView = shaderView;
    record->extraView = extraView;
    record->sampling.flags = isSurface ? kD3D11SamplingSurfaceTexture : 0;
    registerNativeTexture(texture, record);
    return record;
}

// Frees the slot and the id but releases no COM object, because the record's pointers belong to
// someone else, such as a render surface.
void dropD3D11TextureRecord(TextureId texture) {
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr) {
        return;
    }
    if (g_d3d11TextureRecordPool != nullptr) {
        g_d3d11TextureRecordPool->release(record);
    }
    unregisterNativeTexture(texture);
}

namespace {

// The view's resource as a texture interface (a reference of the caller's), or null for a buffer's view.
ID3D11Resource* storeViewTexture(ID3D11ShaderResourceView* view) {
    // Holds the reference GetResource adds and releases it on return; the pointer handed back
    // carries a separate reference from QueryInterface.
    ComHolder<ID3D11Resource> resource;
    view->GetResource(resource.put());
    if (resource == nullptr) {
        return nullptr;
    }
    void* flat = nullptr;
    void* volume = nullptr;
    if (SUCCEEDED(resource->QueryInterface(IID_ID3D11Texture2D, &flat)) && flat != nullptr) {
        return static_cast<ID3D11Texture2D*>(flat);
    }
    if (SUCCEEDED(resource->QueryInterface(IID_ID3D11Texture3D, &volume)) && volume != nullptr) {
        return static_cast<ID3D11Texture3D*>(volume);
    }
    return nullptr;
}

// The record takes the texture (its reference) and a reference to the view; what it held before goes.
void storeFillFromView(D3D11TextureRecord& record, ID3D11Resource* texture, ID3D11ShaderResourceView* view) {
    // Taken before the old pointers are released: if the record already holds this very view,
    // releasing first could destroy it. The texture needs no AddRef, as it arrives with a
    // reference of its own.
    view->AddRef();
    storeRelease(record.shaderView);
    storeRelease(record.texture);
    record.texture = texture;
    record.shaderView = view;
}

} // namespace

// Points the id at an externally supplied view and its texture, reusing an existing record so that
// its sampling settings survive. The caller keeps its own reference to the view. Returns null for
// a null view or one whose resource is neither a 2D nor a 3D texture.
D3D11TextureRecord* adoptShaderView(TextureId texture, ID3D11ShaderResourceView* view) {
    ID3D11Resource* resource = view != nullptr ? storeViewTexture(view) : nullptr;
    if (resource == nullptr) {
        return nullptr;
    }
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr) {
        record = adoptTexture(texture, nullptr, nullptr, nullptr, false);
    }
    if (record == nullptr) {
        // No record took over the reference obtained from storeViewTexture, so it is given back
        // here.
        resource->Release();
        return nullptr;
    }
    storeFillFromView(*record, resource, view);
    return record;
}

// Builds a record that is not registered under any id. The caller passes it to
// releaseD3D11TextureRecord when done.
D3D11TextureRecord* recordFromView(ID3D11ShaderResourceView* view) {
    ID3D11Resource* resource = view != nullptr ? storeViewTexture(view) : nullptr;
    if (resource == nullptr) {
        return nullptr;
    }
    createD3D11TextureRecordPool();
    D3D11TextureRecord* record = g_d3d11TextureRecordPool->allocate();
    if (record == nullptr) {
        resource->Release();
        return nullptr;
    }
    storeFillFromView(*record, resource, view);
    return record;
}

// Counterpart of recordFromView: releases the references and returns the slot, but unregisters no
// id. For a registered texture use deleteTexture.
void releaseD3D11TextureRecord(D3D11TextureRecord* record) {
    if (record == nullptr) {
        return;
    }
    storeRelease(record->texture);
    storeRelease(record->extraView);
    storeRelease(record->shaderView);
    if (g_d3d11TextureRecordPool != nullptr) {
        g_d3d11TextureRecordPool->release(record);
    }
}

// ---- the store ----

D3D11TextureStore::~D3D11TextureStore() {
    clear();
}

// Returns a shared sampler for the key, creating it on first request. The store owns it, so the
// pointer is valid until clear().
ID3D11SamplerState* D3D11TextureStore::getSamplerState(const D3D11SamplingKey& key) {
    std::array<uint8_t, sizeof(D3D11SamplingKey)> bytes{};
    // Keys are compared byte by byte, so settings match only when their bit patterns do; mip
    // biases of 0.0 and -0.0 get separate entries.
    std::memcpy(bytes.data(), &key, sizeof(key));
    const auto found = m_samplers.find(bytes);
    if (found != m_samplers.end()) {
        return found->second;
    }
    ComHolder<ID3D11SamplerState> sampler;
    if (ID3D11Device* device = getD3D11Device()) {
        D3D11_SAMPLER_DESC description{};
        description.Filter = storeFilterFor(key);
        const D3D11_TEXTURE_ADDRESS_MODE address =
            key.wrap == kD3D11WrapRepeat ? D3D11_TEXTURE_ADDRESS_WRAP : D3D11_TEXTURE_ADDRESS_CLAMP;
        description.AddressU = address;
        description.AddressV = address;
        description.AddressW = address;
        description.MipLODBias = key.mipBias;
        description.MaxAnisotropy = key.anisotropy;
        description.ComparisonFunc = getD3D11Caps().featureLevel < kD3D11Level100
                                         ? D3D11_COMPARISON_LESS_EQUAL
                                         : D3D11_COMPARISON_LESS;
        description.MinLOD = kD3D11SamplerMinLod;
        description.MaxLOD = kD3D11SamplerMaxLod;
        if (FAILED(device->CreateSamplerState(&description, sampler.put()))) {
            sampler = nullptr;
        } else {
            char name[48];
            std::snprintf(name, sizeof(name), "sampler filter %u wrap %u", key.filter, key.wrap);
            setDebugObjectName(sampler, String(name));
        }
    }
    // Read before the move below empties the holder. A null result is stored as well, so the same
    // key returns null until clear() empties the map.
    ID3D11SamplerState* made = sampler;
    m_samplers.emplace(bytes, std::move(sampler));
    return made;
}

// Bit 0 of kind picks the filter and bit 1 the wrap mode: 0 is point and clamp, 1 bilinear and
// clamp, 2 point and repeat, 3 bilinear and repeat.
ID3D11SamplerState* D3D11TextureStore::getDefaultSamplerState(int32_t kind) {
    D3D11SamplingKey key;
    key.filter = (kind & 1) != 0 ? kD3D11FilterBilinear : kD3D11FilterPoint;
    key.wrap = (kind & 2) != 0 ? kD3D11WrapRepeat : kD3D11WrapClamp;
    return getSamplerState(key);
}

// Stages 1 to 5 are vertex, pixel, geometry, hull and domain. The view is set on each call, the
// sampler only when it differs from the one remembered for that slot. A false result means that
// nothing was bound.
bool D3D11TextureStore::bindTexture(int32_t stage, int32_t viewSlot, int32_t samplerSlot, TextureId texture,
                                    float mipBias) {
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    ID3D11DeviceContext* context = getImmediateContext();
    if (record == nullptr || context == nullptr) {
        return false;
    }
    // Direct3D 11 does not let a resource be read while it is bound as a render target, so the
    // current colour target is refused, unless its record has an extra view.
    const D3D11ColorSurface* target = getD3D11CurrentColor();
    if (target != nullptr && target->texture != nullptr && target->texture == record->texture &&
        record->extraView == nullptr) {
        return false;
    }
    // A finite bias is stored in the record and applies to later binds too; passing NaN or
    // infinity keeps the previous one.
    if (std::isfinite(mipBias)) {
        record->sampling.mipBias = mipBias;
    }
    ID3D11SamplerState* sampler = getSamplerState(record->sampling);
    if (viewSlot < 0 || viewSlot >= 32) {
        return false;
    }
    const auto slot = static_cast<uint32_t>(viewSlot);
    switch (stage) {
    case 1:
        context->VSSetShaderResources(slot, 1, &record->shaderView);
        break;
    case 2:
        context->PSSetShaderResources(slot, 1, &record->shaderView);
        break;
    case 3:
        context->GSSetShaderResources(slot, 1, &record->shaderView);
        break;
    case 4:
        context->HSSetShaderResources(slot, 1, &record->shaderView);
        break;
    case 5:
        context->DSSetShaderResources(slot, 1, &record->shaderView);
        break;
    default:
        // Any other stage value binds nothing yet still reports success. Returning here also keeps
        // the stage index for the sampler cache within 1 to 5.
        return true;
    }
    // A sampler slot outside 0 to 31, such as -1, binds the view alone.
    if (samplerSlot >= 0 && samplerSlot < 32 && m_boundSamplers[stage][samplerSlot] != sampler) {
        const auto place = static_cast<uint32_t>(samplerSlot);
        switch (stage) {
        case 1:
            context->VSSetSamplers(place, 1, &sampler);
            break;
        case 2:
            context->PSSetSamplers(place, 1, &sampler);
            break;
        case 3:
            context->GSSetSamplers(place, 1, &sampler);
            break;
        case 4:
            context->HSSetSamplers(place, 1, &sampler);
            break;
        default:
            context->DSSetSamplers(place, 1, &sampler);
            break;
        }
        m_boundSamplers[stage][samplerSlot] = sampler;
    }
    return true;
}

// Changes only the record; the context sees the new settings at the next bindTexture. Out-of-range
// input is adjusted: filter 5 becomes trilinear and anisotropy 32 becomes 16. Wrap 0 means repeat
// and any other value clamp.
D3D11TextureRecord* D3D11TextureStore::setTextureSampling(TextureId texture, int32_t filter, int32_t wrap,
                                                          int32_t anisotropy, uint8_t flagBit) {
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr) {
        return nullptr;
    }
    record->sampling.filter =
        static_cast<uint8_t>(filter >= 0 && filter <= 2 ? filter : kD3D11FilterTrilinear);
    record->sampling.wrap = wrap == 0 ? kD3D11WrapRepeat : kD3D11WrapClamp;
    record->sampling.anisotropy =
        static_cast<uint8_t>(anisotropy < 0 ? 0 : (anisotropy > 16 ? 16 : anisotropy));
    // Flag bits accumulate here, so the surface flag set by adoptTexture is kept.
    record->sampling.flags = static_cast<uint8_t>(record->sampling.flags | flagBit);
    return record;
}

// For textures whose record owns its references. An unknown id is ignored.
void D3D11TextureStore::deleteTexture(TextureId texture) {
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr) {
        return;
    }
    if (record->texture != nullptr) {
        // Done while the record still holds the texture, since its address identifies the tracked
        // allocation.
        untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                  reinterpret_cast<uintptr_t>(record->texture), __FILE__, __LINE__);
    }
    storeRelease(record->texture);
    storeRelease(record->extraView);
    storeRelease(record->shaderView);
    if (g_d3d11TextureRecordPool != nullptr) {
        g_d3d11TextureRecordPool->release(record);
    }
    unregisterNativeTexture(texture);
}

// Forgets what is bound without unbinding it, so the next bindTexture sets each sampler again.
// Needed whenever sampler slots may have changed on the context by other means.
void D3D11TextureStore::resetSamplerCaches() {
    for (auto& stage : m_boundSamplers) {
        for (ID3D11SamplerState*& slot : stage) {
            slot = nullptr;
        }
    }
}

void D3D11TextureStore::clear() {
    // The bound-sampler table holds plain pointers to samplers owned by the map. Were it kept, a
    // new sampler created at an old address would look already bound and be skipped.
    resetSamplerCaches();
    m_samplers.clear();
}

} // namespace vireo
