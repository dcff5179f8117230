#pragma once
// MaterialPropertyBlock: per-renderer overrides of material properties, as two arrays: 16-byte property
// entries and the 4-byte value words they point into.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

inline constexpr MemoryLabel kMemLabelPropertyBlocks = 58;

struct MaterialPropertyEntry {
    int32_t nameId;
    int32_t type;
    int32_t valueIndex; // first value word
    int32_t valueCount;
};
static_assert(sizeof(MaterialPropertyEntry) == 16, "a property entry is 16 bytes");

struct MaterialPropertyBlock {
    MaterialPropertyBlock() : entries(kMemLabelPropertyBlocks), values(kMemLabelPropertyBlocks) {}

    // Copies both arrays of the other block (entries, then values).
    void assign(const MaterialPropertyBlock& other) {
        if (this != &other) {
            entries = other.entries;
            values = other.values;
        }
    }
    void clear() {
        entries.clear();
        values.clear();
    }

    DynamicArray<MaterialPropertyEntry> entries;
    DynamicArray<uint32_t> values;
};

} // namespace vireo
