#pragma once
// ConstantBufferSet: every constant buffer the device's programs read, each known by its name id and byte
// size, with a processor copy of its contents, a dirty flag and the slot each shader stage binds it at.
// Programs write parameter bytes into the copies; before a draw uploadAndBind sends the dirty copies and
// binds each buffer to the stages that use it, skipping bindings already in place.
//
// A buffer is keyed on its whole name id and its whole size (two names that agree in their low bits are
// two buffers, and a 65,536-byte buffer is not one of size 0), and every write is bounded by the buffer:
// one that reaches outside it is refused with a report and changes nothing.

#include "core/containers/DynamicArray.h"
#include "gfx/device/GraphicsDevice.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

namespace host {
class ID3D11Buffer;
}

inline constexpr int kConstantBufferStages = 6;
inline constexpr int kConstantBufferSlots = 16;

struct ConstantBufferKey {
    int32_t nameId = 0;
    int32_t byteSize = 0;
};

struct ConstantBufferEntry {
    // Per stage (0 unused, 1 vertex, 2 pixel, 3 geometry, 4 hull, 5 domain): the slot, -1 not used.
    int16_t slots[kConstantBufferStages] = {-1, -1, -1, -1, -1, -1};
    uint32_t stageMask = 0;
    uint8_t dirty = 1;
    uint8_t* contents = nullptr;
    host::ComHolder<host::ID3D11Buffer> buffer;
};

class ConstantBufferSet {
public:
    ConstantBufferSet();
    ~ConstantBufferSet();
    ConstantBufferSet(const ConstantBufferSet&) = delete;
    ConstantBufferSet& operator=(const ConstantBufferSet&) = delete;

    // Nothing when a buffer of the name id and size exists; otherwise makes it (zeroed, dirty, used by no
    // stage; kept without a native buffer when the device refuses one). A size outside 1 to 65,536 bytes
    // is refused with a report.
    void addBuffer(int32_t nameId, int32_t byteSize);
    // The entry of the exact key, or -1; a slot >= 0 (below 16) is recorded for the stage.
    int32_t findAndSetStageSlot(int32_t nameId, int32_t stage, int32_t slot, int32_t byteSize);
    // Every entry loses the stage.
    void clearStageSlots(int32_t stage);
    // Writes into the first buffer of the name id (any size); an unknown name id is ignored. Bytes that
    // equal what the copy holds leave the buffer clean.
    void setBytes(int32_t nameId, int32_t offset, const void* data, int32_t length);
    void setBytesAt(int32_t entry, int32_t offset, const void* data, int32_t length);
    // Uploads the dirty buffers that a stage uses and binds each at its stages' slots where the binding
    // cache does not hold it already.
    void uploadAndBind();
    // Every cached binding unknown.
    void clearBindingCache();
    // Every buffer released and forgotten.
    void releaseAll();

    int32_t bufferCount() const { return static_cast<int32_t>(m_keys.size()); }
    const ConstantBufferKey& key(int32_t entry) const { return m_keys[static_cast<size_t>(entry)]; }
    const ConstantBufferEntry& entry(int32_t entry) const { return m_entries[static_cast<size_t>(entry)]; }

private:
    bool writeChecked(ConstantBufferEntry& entry, int32_t byteSize, int32_t offset, const void* data,
                      int32_t length);

    DynamicArray<ConstantBufferKey> m_keys = DynamicArray<ConstantBufferKey>(kMemLabelGfxDevice);
    DynamicArray<ConstantBufferEntry> m_entries = DynamicArray<ConstantBufferEntry>(kMemLabelGfxDevice);
    host::ID3D11Buffer* m_bound[kConstantBufferStages][kConstantBufferSlots] = {};
};

// The largest constant buffer the device makes (4,096 sixteen-byte registers).
inline constexpr int32_t kMaxConstantBufferBytes = 65536;

} // namespace vireo
