#pragma once
// The uniform buffers of the OpenGL ES devices that have them: one GL buffer per distinct uniform block
// (its name and size), a memory copy of its contents that value updates write into, and the buffer bound
// to each binding point, so that a flush uploads only what changed and rebinds only what moved. Blocks are
// keyed on their name and their size in full: two blocks never share a record.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kUniformBufferBindingPoints = 16;

class UniformBufferSet {
public:
    UniformBufferSet() = default;
    ~UniformBufferSet();
    UniformBufferSet(const UniformBufferSet&) = delete;
    UniformBufferSet& operator=(const UniformBufferSet&) = delete;

    // The record of the block, made (zeroed, with its GL buffer) when there is none; its index.
    int32_t acquire(int32_t nameId, uint32_t size);
    // The index of the block's record, or -1; a found record takes the binding point when it is not
    // negative.
    int32_t find(int32_t nameId, int32_t bindingPoint, uint32_t size);
    // Writes size bytes at offset into the record's copy; the record becomes dirty only when they differ.
    // False when the bytes do not fit the block.
    bool update(int32_t index, uint32_t offset, const void* value, uint32_t size);
    // Uploads the dirty records and binds each record to its binding point where that holds another.
    void flush();
    // Every record's binding point becomes unknown (a program with other block bindings was bound).
    void resetBindings();
    // Deletes every buffer (with its accounting), or only forgets them when their context is gone.
    void release(bool forgetOnly);

    int32_t size() const { return static_cast<int32_t>(records.size()); }
    uint32_t bufferName(int32_t index) const { return records[static_cast<size_t>(index)].buffer; }
    bool isDirty(int32_t index) const { return records[static_cast<size_t>(index)].dirty != 0; }

private:
    struct Record {
        DynamicArray<uint8_t> copy;
        uint32_t buffer = 0;
        int16_t bindingPoint = -1;
        uint8_t dirty = 0;
    };
    struct Key {
        int32_t nameId;
        uint32_t size;
    };

    DynamicArray<Record> records;
    DynamicArray<Key> keys;
    uint32_t boundBuffers[kUniformBufferBindingPoints] = {};
};

} // namespace vireo
