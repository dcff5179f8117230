/*
 * Parameter bytes go from setBytes or setBytesAt into a processor copy, and uploadAndBind carries
 * them on to the native buffer. Keys and entries sit in two parallel arrays, so one index names
 * both halves of a buffer and stays good until releaseAll empties them. A buffer is added first
 * and then given stage slots by findAndSetStageSlot; an entry without a stage is neither sent nor
 * bound. The table of bound pointers spares repeated binds, but it is right only while nothing
 * else changes those slots on the context.
 */
#include "gfx/direct3d/d3d11/D3D11ConstantBuffers.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cstdio>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

ComHolder<ID3D11Buffer> constantsCreateBuffer(int32_t nameId, int32_t byteSize) {
    ID3D11Device* device = getD3D11Device();
    if (device == nullptr) {
        return nullptr;
    }
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = static_cast<uint32_t>(byteSize);
    // Default usage without processor access fits contents that arrive through UpdateSubresource.
    // No initial data is given, so it is the new entry's dirty flag that gets the zeros across.
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    description.CPUAccessFlags = 0;
    description.MiscFlags = 0;
    description.StructureByteStride = 0;
    ComHolder<ID3D11Buffer> buffer;
    const HRESULT result = device->CreateBuffer(&description, nullptr, buffer.put());
    if (FAILED(result)) {
        reportD3D11CreationFailure("Direct3D 11: constant buffer %d of %d bytes could not be made (%s)\n",
                                   nameId, byteSize, d3d11ResultName(result));
        return nullptr;
    }
    // Tracked under its address, the same key releaseAll untracks before it lets the buffer go.
    trackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(buffer.get()),
                            static_cast<size_t>(byteSize), nullptr, __FILE__, __LINE__);
    char name[64];
    std::snprintf(name, sizeof(name), "constant buffer %d (%d bytes)", nameId, byteSize);
    setDebugObjectName(buffer, String(name));
    return buffer;
}

// A null buffer empties the slot, and a stage outside 1 to 5 binds nothing.
void constantsBind(ID3D11DeviceContext* context, int32_t stage, uint32_t slot, ID3D11Buffer* buffer) {
    switch (stage) {
    case 1:
        context->VSSetConstantBuffers(slot, 1, &buffer);
        break;
    case 2:
        context->PSSetConstantBuffers(slot, 1, &buffer);
        break;
    case 3:
        context->GSSetConstantBuffers(slot, 1, &buffer);
        break;
    case 4:
        context->HSSetConstantBuffers(slot, 1, &buffer);
        break;
    case 5:
        context->DSSetConstantBuffers(slot, 1, &buffer);
        break;
    default:
        break;
    }
}

} // namespace

ConstantBufferSet::ConstantBufferSet() = default;

ConstantBufferSet::~ConstantBufferSet() {
    releaseAll();
}

void ConstantBufferSet::addBuffer(int32_t nameId, int32_t byteSize) {
    if (byteSize <= 0 || byteSize > kMaxConstantBufferBytes) {
        VIREO_REPORT_ERROR("A constant buffer's size lies outside 1 to 65,536 bytes: it is not made");
        return;
    }
    // Both parts must match: name 7 with 64 bytes and name 7 with 128 bytes are two entries.
    for (const ConstantBufferKey& key : m_keys) {
        if (key.nameId == nameId && key.byteSize == byteSize) {
            return;
        }
    }
    ConstantBufferEntry entry;
    entry.contents = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelGfxDevice, static_cast<size_t>(byteSize)));
    std::memset(entry.contents, 0, static_cast<size_t>(byteSize));
    entry.dirty = 1;
    entry.buffer = constantsCreateBuffer(nameId, byteSize);
    ConstantBufferKey key;
    key.nameId = nameId;
    key.byteSize = byteSize;
    m_entries.push_back(std::move(entry));
    m_keys.push_back(key);
}

int32_t ConstantBufferSet::findAndSetStageSlot(int32_t nameId, int32_t stage, int32_t slot,
                                               int32_t byteSize) {
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].nameId != nameId || m_keys[i].byteSize != byteSize) {
            continue;
        }
        // The index is returned even when no slot is recorded, so a slot of -1 makes this a plain
        // lookup. The upper bound matters later, as uploadAndBind indexes its table with the
        // stored slot. Stage 2 with slot 3 stores 3 and sets mask value 4. Another entry's claim
        // on the same slot stays until clearStageSlots.
        if (slot >= 0 && slot < kConstantBufferSlots && stage > 0 && stage < kConstantBufferStages) {
            m_entries[i].slots[stage] = static_cast<int16_t>(slot);
            m_entries[i].stageMask |= 1u << stage;
        }
        return static_cast<int32_t>(i);
    }
    return -1;
}

void ConstantBufferSet::clearStageSlots(int32_t stage) {
    if (stage < 0 || stage >= kConstantBufferStages) {
        return;
    }
    for (ConstantBufferEntry& entry : m_entries) {
        // Slot and mask bit go together: uploadAndBind skips by the mask but binds by the slot.
        // The binding table stays, since the context still holds those buffers.
        entry.slots[stage] = -1;
        entry.stageMask &= ~(1u << stage);
    }
}

bool ConstantBufferSet::writeChecked(ConstantBufferEntry& entry, int32_t byteSize, int32_t offset,
                                     const void* data, int32_t length) {
    // The sum is taken in 64 bits: offset 2147483647 plus length 1 gives 2147483648 and is
    // refused, where a 32-bit sum would overflow. Length 0 passes with null data, even at offset
    // byteSize.
    if (offset < 0 || length < 0 || static_cast<int64_t>(offset) + length > byteSize ||
        (length > 0 && data == nullptr)) {
        VIREO_REPORT_ERROR("A constant-buffer write reaches outside its buffer: it is refused");
        return false;
    }
    uint8_t* target = entry.contents + offset;
    if (length == 0 || std::memcmp(target, data, static_cast<size_t>(length)) == 0) {
        return true;
    }
    std::memcpy(target, data, static_cast<size_t>(length));
    entry.dirty = 1;
    return true;
}

void ConstantBufferSet::setBytes(int32_t nameId, int32_t offset, const void* data, int32_t length) {
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].nameId == nameId) {
            writeChecked(m_entries[i], m_keys[i].byteSize, offset, data, length);
            return;
        }
    }
}

void ConstantBufferSet::setBytesAt(int32_t entry, int32_t offset, const void* data, int32_t length) {
    if (entry < 0 || static_cast<size_t>(entry) >= m_entries.size()) {
        VIREO_REPORT_ERROR("A constant-buffer write names no buffer: it is refused");
        return;
    }
    writeChecked(m_entries[static_cast<size_t>(entry)], m_keys[static_cast<size_t>(entry)].byteSize, offset,
                 data, length);
}

void ConstantBufferSet::uploadAndBind() {
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr) {
        return;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        ConstantBufferEntry& entry = m_entries[i];
        // The dirty flag survives this skip, so bytes written while no stage uses the buffer are
        // sent once one does.
        if (entry.stageMask == 0) {
            continue;
        }
        if (entry.dirty != 0 && entry.buffer != nullptr) {
            // Without a box the whole buffer is replaced, so one changed byte sends all of
            // byteSize.
            context->UpdateSubresource(entry.buffer, 0, nullptr, entry.contents,
                                       static_cast<uint32_t>(m_keys[i].byteSize), 1);
        }
        for (int32_t stage = 1; stage < kConstantBufferStages; ++stage) {
            const int32_t slot = entry.slots[stage];
            if (slot >= 0 && m_bound[stage][slot] != entry.buffer) {
                constantsBind(context, stage, static_cast<uint32_t>(slot), entry.buffer);
                m_bound[stage][slot] = entry.buffer;
            }
        }
        entry.dirty = 0;
    }
}

void ConstantBufferSet::clearBindingCache() {
    for (auto& stage : m_bound) {
        for (ID3D11Buffer*& slot : stage) {
            slot = nullptr;
        }
    }
}

void ConstantBufferSet::releaseAll() {
    // The table holds bare pointers. Left in place, one could equal the address of a buffer made
    // later, and uploadAndBind would skip a bind that is needed.
    clearBindingCache();
    for (ConstantBufferEntry& entry : m_entries) {
        VIREO_FREE(kMemLabelGfxDevice, entry.contents);
        entry.contents = nullptr;
        if (entry.buffer != nullptr) {
            untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                      reinterpret_cast<uintptr_t>(entry.buffer.get()), __FILE__, __LINE__);
            entry.buffer = nullptr;
        }
    }
    m_entries.clear();
    m_keys.clear();
}

} // namespace vireo
