#pragma once
// MaterialPropertyBlock: shader property values (floats, vectors, matrices and textures) that one renderer,
// GUI or canvas element applies on top of its material for its own draws. Two flat arrays: 16-byte entries
// in insertion order and the 32-bit value words they point into. Blocks are small and rebuilt often, so
// every look-up is a linear scan from the first entry; renderers hash the value words as one run.
//
// A name may occur more than once with different shapes: adding always appends; setting and finding
// consider the first entry of the name (of the expected shape, for finding). Entries are never removed one
// by one; the owner empties or frees the arrays as a whole. A block belongs to one owner on the main thread;
// the device receives its data by copy.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

struct ColorRGBA;

inline constexpr MemoryLabel kMemLabelPropertyBlocks = 58;

// The shapes the typed operations use.
inline constexpr uint8_t kPropertyBlockScalarColumns = 1;
inline constexpr uint8_t kPropertyBlockVectorColumns = 4;
inline constexpr uint8_t kPropertyBlockMatrixRows = 4;

// One property of a block. It owns rows x columns x count words of the values, from valueOffset, row after
// row, element after element. A texture entry is 1 x 1 with count 1 and its word is the TextureId; the
// threaded device records entries exactly as they are held here.
struct PropertyBlockEntry {
    int32_t nameId;
    // 1 for floats and vectors, 4 for matrices.
    uint8_t rows;
    // 1 for floats and textures, 4 for vectors and matrices (other counts are allowed).
    uint8_t columns;
    // 0 for value entries; a texture entry's texture dimension (non-zero).
    uint8_t textureDimension;
    int32_t count;
    int32_t valueOffset;

    int32_t wordCount() const { return static_cast<int32_t>(rows) * static_cast<int32_t>(columns) * count; }
};
static_assert(sizeof(PropertyBlockEntry) == 16, "a property block entry is 16 bytes");

struct MaterialPropertyBlock {
    MaterialPropertyBlock() : entries(kMemLabelPropertyBlocks), values(kMemLabelPropertyBlocks) {}

    // Copies both arrays of the other block (entries, then values).
    void assign(const MaterialPropertyBlock& other);
    // Both arrays become empty and keep their storage.
    void clear();
    bool empty() const { return entries.empty(); }

    // ---- adding: always a new entry, even when the name is present ----
    // Appends the entry with its values after the current words, copying rows x columns x count words.
    void addValues(int32_t nameId, const void* words, uint8_t rows, uint8_t columns, int32_t count);
    void addFloat(int32_t nameId, float value);
    void addVector(int32_t nameId, const float value[4]);
    // The colour in the active colour space, as a vector.
    void addColor(int32_t nameId, const ColorRGBA& color);
    void addMatrix(int32_t nameId, const float value[16]);
    // A texture entry: the word (the texture's TextureId) with the texture's dimension.
    void addFlaggedValue(int32_t nameId, uint8_t dimension, uint32_t word);

    // ---- setting: the first entry of the name must have the expected shape ----
    // Another shape reports an error and changes nothing. Without an entry each adds one.
    void setFlaggedValue(int32_t nameId, uint8_t dimension, uint32_t word);
    void setVector(int32_t nameId, const float value[4]);
    void setMatrix(int32_t nameId, const float value[16]);
    // Word index of a 1 x columns entry; without an entry, four zero floats with element index := value,
    // of which the first columns are stored.
    void setComponent(int32_t nameId, float value, uint8_t columns, uint8_t index);
    void setFloat(int32_t nameId, float value);
    void setColor(int32_t nameId, const ColorRGBA& color);
    // Channels 0-2 go from gamma to linear when the active colour space is linear; alpha (3) as given.
    void setColorChannel(int32_t nameId, float value, uint8_t columns, uint8_t index);

    // ---- finding: the first entry of the name and shape (the count is not checked) ----
    // The entry's first word, or null.
    const float* findFloat(int32_t nameId) const;
    const float* findVector(int32_t nameId) const;
    const float* findMatrix(int32_t nameId) const;
    // The first 1 x 4 entry back in gamma space when the active colour space is linear (alpha unchanged);
    // false when there is none.
    bool getColor(int32_t nameId, ColorRGBA& out) const;
    // The word (TextureId) of the first entry of the name with a non-zero texture dimension, or null.
    const uint32_t* findTexture(int32_t nameId) const;

    // A block over recorded memory it does not own (the threaded device's replay builds one per command).
    // Growing it copies the arrays into storage of its own first; it never frees the recorded memory.
    static MaterialPropertyBlock wrapRecorded(PropertyBlockEntry* recordedEntries, size_t entryCount,
                                              uint32_t* recordedValues, size_t wordCount);

    DynamicArray<PropertyBlockEntry> entries;
    DynamicArray<uint32_t> values;

private:
    // The first entry of the name (any shape), or null.
    PropertyBlockEntry* findFirst(int32_t nameId);
    // The first entry of the name whose shape is rows x columns and that holds values, or null.
    const PropertyBlockEntry* findShaped(int32_t nameId, uint8_t rows, uint8_t columns) const;
    // Words of the entry from its offset, or null when the entry points outside the values.
    uint32_t* wordsOf(const PropertyBlockEntry& entry);
    const uint32_t* wordsOf(const PropertyBlockEntry& entry) const;
    // The first entry of the name when it is rows x columns with count 1; null when there is none; reports
    // the shape mismatch and sets mismatch otherwise.
    PropertyBlockEntry* findForSet(int32_t nameId, uint8_t rows, uint8_t columns, bool& mismatch);
};

} // namespace vireo
