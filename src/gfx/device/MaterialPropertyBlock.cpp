/*
 * Stores property values as untyped 32-bit words and describes each run of them with an entry
 * holding name, shape and offset. Adding appends to both arrays, setting overwrites the words of
 * an existing entry in place or falls back to adding, and finding returns a pointer straight into
 * the words. Every access to stored words goes through wordsOf, which checks the entry's range
 * against the array. Colours are converted on the way in and back on the way out, so the stored
 * words are in the colour space active when they were written.
 */
#include "gfx/device/MaterialPropertyBlock.h"

#include "core/log/Log.h"
#include "math/Color.h"
#include "math/ModuleInterfaceSlots.h"

#include <cstring>

namespace vireo {

namespace {

constexpr char kPropertyBlockShapeMismatch[] =
    "The material property block already holds this property with another shape; the value is not set";

// Copies the bit pattern, not the number: 1.0f becomes 0x3F800000. The finders read the word back
// as a float, so a numeric cast here would corrupt the value.
uint32_t propertyBlockWord(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

} // namespace

void MaterialPropertyBlock::assign(const MaterialPropertyBlock& other) {
    // Assigning a block to itself does nothing.
    if (this != &other) {
        entries = other.entries;
        values = other.values;
    }
}

void MaterialPropertyBlock::clear() {
    // Both arrays have to be emptied together, because the entries hold offsets into the values.
    entries.clear();
    values.clear();
}

// ---- adding ----

void MaterialPropertyBlock::addValues(int32_t nameId, const void* words, uint8_t rows, uint8_t columns,
                                      int32_t count) {
    // A zero or negative count stores an entry without words. wordsOf answers null for it, so the
    // finders pass over it, while findForSet treats it as a mismatch.
    const int32_t wordCount =
        count > 0 ? static_cast<int32_t>(rows) * static_cast<int32_t>(columns) * count : 0;
    // The offset is the size of the values before they grow. With 4 words present, a 4 x 4 matrix
    // gets offset 4 and the array ends at 20 words.
    PropertyBlockEntry entry{nameId, rows, columns, 0, count, static_cast<int32_t>(values.size())};
    // The entries double (growth of the array); the values grow to exactly what they need.
    entries.pushBack(entry);
    const size_t first = values.size();
    // Growing may move the storage, so the source words must not lie inside this block's own
    // values.
    values.reserve(first + static_cast<size_t>(wordCount));
    values.resizeUninitialized(first + static_cast<size_t>(wordCount));
    if (wordCount > 0 && words != nullptr) {
        std::memcpy(&values[first], words, sizeof(uint32_t) * static_cast<size_t>(wordCount));
    } else if (wordCount > 0) {
        // The new words are uninitialized after the resize, so a null source has to be zeroed
        // explicitly.
        std::memset(&values[first], 0, sizeof(uint32_t) * static_cast<size_t>(wordCount));
    }
}

void MaterialPropertyBlock::addFloat(int32_t nameId, float value) {
    addValues(nameId, &value, 1, kPropertyBlockScalarColumns, 1);
}

void MaterialPropertyBlock::addVector(int32_t nameId, const float value[4]) {
    addValues(nameId, value, 1, kPropertyBlockVectorColumns, 1);
}

void MaterialPropertyBlock::addColor(int32_t nameId, const ColorRGBA& color) {
    const ColorRGBA c = colorToActiveColorSpace(color);
    const float value[4] = {c.r, c.g, c.b, c.a};
    addVector(nameId, value);
}

void MaterialPropertyBlock::addMatrix(int32_t nameId, const float value[16]) {
    addValues(nameId, value, kPropertyBlockMatrixRows, kPropertyBlockVectorColumns, 1);
}

void MaterialPropertyBlock::addFlaggedValue(int32_t nameId, uint8_t dimension, uint32_t word) {
    addValues(nameId, &word, 1, kPropertyBlockScalarColumns, 1);
    // Relies on addValues having just appended the entry, which starts with dimension 0; until
    // this line runs it counts as a plain value.
    entries.back().textureDimension = dimension;
}

// ---- setting ----

PropertyBlockEntry* MaterialPropertyBlock::findFirst(int32_t nameId) {
    // Stops at the first match, so later entries of the same name are out of reach for the
    // setters.
    for (PropertyBlockEntry& entry : entries) {
        if (entry.nameId == nameId) {
            return &entry;
        }
    }
    return nullptr;
}

uint32_t* MaterialPropertyBlock::wordsOf(const PropertyBlockEntry& entry) {
    // The cast to const selects the other overload; without it this function would call itself
    // forever.
    return const_cast<uint32_t*>(static_cast<const MaterialPropertyBlock*>(this)->wordsOf(entry));
}

const uint32_t* MaterialPropertyBlock::wordsOf(const PropertyBlockEntry& entry) const {
    // Computed in 64 bits because rows and columns go up to 255 each and the product with a large
    // count would overflow 32 bits.
    const int64_t words =
        static_cast<int64_t>(entry.rows) * entry.columns * (entry.count > 0 ? entry.count : 0);
    // The end may equal the array size: offset 4 with 16 words is valid in 20 values, whereas
    // offset 5 would end at 21 and yields null.
    if (entry.valueOffset < 0 || words <= 0 ||
        static_cast<uint64_t>(entry.valueOffset) + static_cast<uint64_t>(words) > values.size()) {
        return nullptr;
    }
    return &values[static_cast<size_t>(entry.valueOffset)];
}

PropertyBlockEntry* MaterialPropertyBlock::findForSet(int32_t nameId, uint8_t rows, uint8_t columns,
                                                      bool& mismatch) {
    // Null alone is ambiguous for the caller: with mismatch false it means "add a new entry", with
    // mismatch true it means "leave the block alone".
    mismatch = false;
    PropertyBlockEntry* entry = findFirst(nameId);
    if (entry == nullptr) {
        return nullptr;
    }
    // Only the name's first entry is judged. If a vector was added before a float under one name,
    // setFloat reports an error although findFloat would find the float.
    if (entry->rows != rows || entry->columns != columns || entry->count != 1 || wordsOf(*entry) == nullptr) {
        VIREO_REPORT_ERROR(kPropertyBlockShapeMismatch);
        mismatch = true;
        return nullptr;
    }
    return entry;
}

void MaterialPropertyBlock::setFlaggedValue(int32_t nameId, uint8_t dimension, uint32_t word) {
    bool mismatch = false;
    PropertyBlockEntry* entry = findForSet(nameId, 1, kPropertyBlockScalarColumns, mismatch);
    if (mismatch) {
        return;
    }
    if (entry == nullptr) {
        addFlaggedValue(nameId, dimension, word);
        return;
    }
    // Dimension and word are replaced together, so an entry can change to a texture of another
    // dimension without moving.
    entry->textureDimension = dimension;
    wordsOf(*entry)[0] = word;
}

void MaterialPropertyBlock::setVector(int32_t nameId, const float value[4]) {
    bool mismatch = false;
    PropertyBlockEntry* entry = findForSet(nameId, 1, kPropertyBlockVectorColumns, mismatch);
    if (mismatch) {
        return;
    }
    if (entry == nullptr) {
        addVector(nameId, value);
        return;
    }
    // The shape check guarantees that exactly four words belong to this entry, so the copy cannot
    // spill into the next one.
    std::memcpy(wordsOf(*entry), value, sizeof(float) * 4);
}

void MaterialPropertyBlock::setMatrix(int32_t nameId, const float value[16]) {
    bool mismatch = false;
    PropertyBlockEntry* entry =
        findForSet(nameId, kPropertyBlockMatrixRows, kPropertyBlockVectorColumns, mismatch);
    if (mismatch) {
        return;
    }
    if (entry == nullptr) {
        addMatrix(nameId, value);
        return;
    }
    std::memcpy(wordsOf(*entry), value, sizeof(float) * 16);
}

void MaterialPropertyBlock::setComponent(int32_t nameId, float value, uint8_t columns, uint8_t index) {
    // A component outside the entry (or outside the four floats a new one starts from) has nowhere to go.
    if (columns == 0 || index >= columns) {
        VIREO_REPORT_ERROR(kPropertyBlockShapeMismatch);
        return;
    }
    bool mismatch = false;
    PropertyBlockEntry* entry = findForSet(nameId, 1, columns, mismatch);
    if (mismatch) {
        return;
    }
    if (entry == nullptr) {
        // 256 floats cover every column count a uint8_t can hold. Setting index 2 of 4 columns to
        // 0.5 stores 0, 0, 0.5, 0.
        float fresh[256] = {};
        fresh[index] = value;
        addValues(nameId, fresh, 1, columns, 1);
        return;
    }
    // Only this word changes; the other components keep their earlier values.
    wordsOf(*entry)[index] = propertyBlockWord(value);
}

void MaterialPropertyBlock::setFloat(int32_t nameId, float value) {
    setComponent(nameId, value, kPropertyBlockScalarColumns, 0);
}

void MaterialPropertyBlock::setColor(int32_t nameId, const ColorRGBA& color) {
    const ColorRGBA c = colorToActiveColorSpace(color);
    const float value[4] = {c.r, c.g, c.b, c.a};
    setVector(nameId, value);
}

void MaterialPropertyBlock::setColorChannel(int32_t nameId, float value, uint8_t columns, uint8_t index) {
    // Alpha is not gamma-encoded, so index 3 skips the conversion.
    if (index < 3 && getActiveColorSpace() == kColorSpaceLinear) {
        value = gammaToLinearChannel(value);
    }
    setComponent(nameId, value, columns, index);
}

// ---- finding ----

const PropertyBlockEntry* MaterialPropertyBlock::findShaped(int32_t nameId, uint8_t rows,
                                                            uint8_t columns) const {
    // Unlike the setters' look-up, this one walks past entries of the name that have another shape
    // or no words. Textures are 1 x 1 as well, so shape alone does not tell them from floats.
    for (const PropertyBlockEntry& entry : entries) {
        if (entry.nameId == nameId && entry.rows == rows && entry.columns == columns &&
            wordsOf(entry) != nullptr) {
            return &entry;
        }
    }
    return nullptr;
}

const float* MaterialPropertyBlock::findFloat(int32_t nameId) const {
    const PropertyBlockEntry* entry = findShaped(nameId, 1, kPropertyBlockScalarColumns);
    // The pointer leads into the values array and may dangle once a later addition makes that
    // array grow.
    return entry != nullptr ? reinterpret_cast<const float*>(wordsOf(*entry)) : nullptr;
}

const float* MaterialPropertyBlock::findVector(int32_t nameId) const {
    const PropertyBlockEntry* entry = findShaped(nameId, 1, kPropertyBlockVectorColumns);
    return entry != nullptr ? reinterpret_cast<const float*>(wordsOf(*entry)) : nullptr;
}

const float* MaterialPropertyBlock::findMatrix(int32_t nameId) const {
    const PropertyBlockEntry* entry =
        findShaped(nameId, kPropertyBlockMatrixRows, kPropertyBlockVectorColumns);
    return entry != nullptr ? reinterpret_cast<const float*>(wordsOf(*entry)) : nullptr;
}

bool MaterialPropertyBlock::getColor(int32_t nameId, ColorRGBA& out) const {
    // On failure the output is left untouched.
    const float* v = findVector(nameId);
    if (v == nullptr) {
        return false;
    }
    out = ColorRGBA{v[0], v[1], v[2], v[3]};
    if (getActiveColorSpace() == kColorSpaceLinear) {
        out.r = linearToGammaChannel(out.r);
        out.g = linearToGammaChannel(out.g);
        out.b = linearToGammaChannel(out.b);
    }
    return true;
}

const uint32_t* MaterialPropertyBlock::findTexture(int32_t nameId) const {
    for (const PropertyBlockEntry& entry : entries) {
        if (entry.nameId == nameId && entry.textureDimension != 0) {
            // An entry without reachable words does not end the search; a later texture entry of
            // the name can still answer.
            if (const uint32_t* word = wordsOf(entry)) {
                return word;
            }
        }
    }
    return nullptr;
}

// ---- recorded blocks ----

MaterialPropertyBlock MaterialPropertyBlock::wrapRecorded(PropertyBlockEntry* recordedEntries,
                                                          size_t entryCount, uint32_t* recordedValues,
                                                          size_t wordCount) {
    MaterialPropertyBlock block;
    if (recordedEntries != nullptr && entryCount > 0) {
        // The count is also passed as the capacity, so there is no spare room and an append has to
        // grow the array instead of writing past the recorded entries.
        block.entries.assignBorrowed(recordedEntries, entryCount, entryCount);
    }
    if (recordedValues != nullptr && wordCount > 0) {
        block.values.assignBorrowed(recordedValues, wordCount, wordCount);
    }
    return block;
}

} // namespace vireo
