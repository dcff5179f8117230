/*
 * Collects the layout of a program's parameters and later turns the values in a property sheet
 * into one packed block. The add methods append to the global, per-constant-buffer, texture and
 * buffer lists while growing the block size, and optionally note each name in a set shared between
 * programs. Adding a vector or matrix makes the name index stale; lookups and packing rebuild it
 * on demand. That rebuild also sorts the value lists themselves, so it settles the order in which
 * values are packed.
 */
#include "gfx/shaders/GpuProgramParameters.h"

#include "core/names/NameId.h"
#include "gfx/shaders/PropertySheet.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Null means that no name is treated as built in, so each added vector or matrix becomes an
// ordinary value.
BuiltinParameterCheck g_builtinParameterCheck = nullptr;

// Accepts -1 and ids from 0 up to the index mask. Other negative ids and ids with bits above the
// mask are kept out of the used-name set.
bool parametersAreRuntimeName(int32_t nameId) {
    return nameId == -1 || (nameId >= 0 && nameId <= static_cast<int32_t>(kNameIdIndexMask));
}

// The bytes are added only when the name is new to the set, so a name used by several programs
// counts once. Two programs that both use a 16-byte vector add 16, not 32. The insertion is the
// last operand of the condition, so a null set or a rejected id leaves the set unchanged.
void parametersNoteUsed(UsedPropertySet* usedNames, int32_t nameId, int32_t bytes) {
    if (usedNames != nullptr && parametersAreRuntimeName(nameId) && usedNames->insertUnique(nameId).second) {
        usedNames->bytes += static_cast<uint32_t>(bytes);
    }
}

// The cursor is taken by reference, so consecutive calls pack their bytes back to back. memcpy
// also lets a value land at an address that is not aligned for its type, which happens after a
// 68-byte matrix slot.
void parametersWrite(uint8_t*& at, const void* bytes, size_t size) {
    std::memcpy(at, bytes, size);
    at += size;
}

} // namespace

void setBuiltinParameterCheck(BuiltinParameterCheck check) {
    g_builtinParameterCheck = check;
}

std::pair<size_t, bool> UsedPropertySet::insertUnique(int32_t nameId) {
    // lower_bound gives the first id not less than the new one, which is both where a duplicate
    // would be and where a new id belongs. Inserting 5 into 2, 7 gives position 1 and the list 2,
    // 5, 7; inserting 5 again returns position 1 and false.
    const auto at = std::lower_bound(names.begin(), names.end(), nameId);
    const auto position = static_cast<size_t>(at - names.begin());
    if (at != names.end() && *at == nameId) {
        return {position, false};
    }
    names.insert(position, nameId);
    return {position, true};
}

void GpuProgramParameters::addValue(const ValueParameter& value, int32_t constantBuffer, int32_t bytes,
                                    UsedPropertySet* usedNames) {
    // A position outside the list, such as -1, puts the value among the globals. The sign is
    // tested first because a negative number cast to size_t would become huge.
    if (constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < constantBuffers.size()) {
        constantBuffers[static_cast<size_t>(constantBuffer)].values.pushBack(value);
    } else {
        globalValues.pushBack(value);
    }
    valueBufferSize += bytes;
    // Marks the index stale, so that the next lookup or prepareValues sorts the lists again with
    // the new value in them.
    indexState = 1;
    parametersNoteUsed(usedNames, value.nameId, bytes);
}

void GpuProgramParameters::addVectorParameter(int32_t index, int32_t valueType, int32_t columnCount,
                                              const char* name, int32_t constantBuffer,
                                              UsedPropertySet* usedNames) {
    const int32_t nameId = NameId(name).id;
    // A built-in name returns before addValue, so it adds nothing to the block size, the index or
    // the used-name set; just its id is kept.
    if (g_builtinParameterCheck != nullptr && name != nullptr && g_builtinParameterCheck(name)) {
        builtinSlots.pushBack(nameId);
        return;
    }
    ValueParameter value;
    value.nameId = nameId;
    value.index = index;
    value.valueType = valueType;
    value.rowCount = 1;
    // Clamped to 1 through 4 before narrowing to a byte. A count of 0 becomes 1, which
    // prepareValues later writes as a scalar.
    value.columnCount = static_cast<uint8_t>(std::clamp(columnCount, 1, 4));
    addValue(value, constantBuffer, kVectorValueBytes, usedNames);
}

void GpuProgramParameters::addMatrixParameter(int32_t index, int32_t valueType, const char* name,
                                              int32_t rowCount, int32_t columnCount, int32_t constantBuffer,
                                              UsedPropertySet* usedNames) {
    const int32_t nameId = NameId(name).id;
    if (g_builtinParameterCheck != nullptr && name != nullptr && g_builtinParameterCheck(name)) {
        builtinSlots.pushBack(nameId);
        return;
    }
    ValueParameter value;
    value.nameId = nameId;
    value.index = index;
    value.valueType = valueType;
    value.rowCount = static_cast<uint8_t>(std::clamp(rowCount, 1, 4));
    value.columnCount = static_cast<uint8_t>(std::clamp(columnCount, 1, 4));
    addValue(value, constantBuffer, kMatrixValueBytes, usedNames);
}

void GpuProgramParameters::addBufferParameter(int32_t index, const char* name, UsedPropertySet* usedNames) {
    const int32_t nameId = NameId(name).id;
    bufferParameters.pushBack({nameId, index});
    // The index covers vectors and matrices alone, so adding a buffer grows the block but leaves
    // indexState as it is.
    valueBufferSize += kBufferValueBytes;
    parametersNoteUsed(usedNames, nameId, kBufferValueBytes);
}

void GpuProgramParameters::addTextureParameter(int32_t index, int32_t samplerIndex, const char* name,
                                               int32_t dimension, UsedPropertySet* usedNames) {
    TextureParameter texture;
    texture.nameId = NameId(name).id;
    texture.index = index;
    texture.samplerIndex = samplerIndex;
    texture.dimension = dimension;
    textureParameters.pushBack(texture);
    valueBufferSize += kTextureValueBytes;
    parametersNoteUsed(usedNames, texture.nameId, kTextureValueBytes);
}

int32_t GpuProgramParameters::addConstantBuffer(int32_t nameId) {
    ConstantBufferLayout layout;
    layout.nameId = nameId;
    constantBuffers.pushBack(layout);
    // The returned position is what the vector and matrix add methods expect as their
    // constantBuffer argument.
    return static_cast<int32_t>(constantBuffers.size() - 1);
}

// Each group is sorted in place before its positions are recorded, because the entries refer to
// values by position. The combined index is then sorted by name across the groups. If the globals
// hold ids 9 and 4, they are reordered to 4, 9 and indexed as positions 0 and 1 of group -1.
void GpuProgramParameters::buildIndex() {
    if (indexState == 2) {
        return;
    }
    valueIndex.clear();
    const auto byName = [](const ValueParameter& a, const ValueParameter& b) { return a.nameId < b.nameId; };
    const auto indexGroup = [&](DynamicArray<ValueParameter>& values, int16_t group) {
        std::sort(values.begin(), values.end(), byName);
        for (size_t i = 0; i < values.size(); ++i) {
            valueIndex.pushBack(ValueIndexEntry{values[i].nameId, group, static_cast<uint16_t>(i)});
        }
    };
    indexGroup(globalValues, -1);
    for (size_t b = 0; b < constantBuffers.size(); ++b) {
        indexGroup(constantBuffers[b].values, static_cast<int16_t>(b));
    }
    std::sort(valueIndex.begin(), valueIndex.end(),
              [](const ValueIndexEntry& a, const ValueIndexEntry& b) { return a.nameId < b.nameId; });
    indexState = 2;
}

const ValueParameter* GpuProgramParameters::findValueParameter(int32_t nameId, int32_t* group) {
    // Needed before the scan, since values added after the last build have no entry yet and the
    // stored positions may be out of date.
    buildIndex();
    for (const ValueIndexEntry& entry : valueIndex) {
        if (entry.nameId != nameId) {
            continue;
        }
        if (group != nullptr) {
            *group = entry.group;
        }
        const DynamicArray<ValueParameter>& values =
            entry.group < 0 ? globalValues : constantBuffers[static_cast<size_t>(entry.group)].values;
        // The pointer refers to an element of the group's array, so it must not be kept across
        // later additions or a re-sort.
        return &values[entry.position];
    }
    return nullptr;
}

const TextureParameter* GpuProgramParameters::findTextureParameter(int32_t nameId, int32_t dimension) const {
    for (const TextureParameter& texture : textureParameters) {
        // One name can be listed with several dimensions, so both have to match.
        if (texture.nameId == nameId && texture.dimension == dimension) {
            return &texture;
        }
    }
    return nullptr;
}

// Packs the globals, then each constant buffer in list order, then the textures and finally the
// buffer handles. A reader of the block has to walk the lists in this same order after the index
// is built. The caller provides the memory; there is no bounds check here.
uint8_t* GpuProgramParameters::prepareValues(const PropertySheet* sheet, uint8_t* buffer, bool& missing) {
    buildIndex();
    uint8_t* at = buffer;
    const auto writeGroup = [&](const DynamicArray<ValueParameter>& values) {
        for (const ValueParameter& value : values) {
            int32_t status = 0;
            if (value.rowCount != 1 || value.arraySize > 1) {
                // A 4 by 4 matrix asks for 16 floats and a 3 by 3 for 9, which the maximum below
                // raises to 16. An array of two 4 by 4 matrices asks for 32, but the slot still
                // takes 16.
                const int32_t n = value.arraySize * value.columnCount * value.rowCount;
                int32_t count = 0;
                const float* floats =
                    lookupMatrixProperty(sheet, value.nameId, std::max(n, 16), count, status);
                // The slot holds at most 16 floats whatever the sheet holds.
                const auto written = static_cast<uint32_t>(std::min(count, 16));
                parametersWrite(at, &written, sizeof(written));
                // Zero padding keeps the slot at 68 bytes whatever was found. With 9 floats, the
                // count word says 9, 36 bytes are copied and the other seven floats stay zero.
                float padded[16] = {};
                std::memcpy(padded, floats, sizeof(float) * written);
                parametersWrite(at, padded, sizeof(float) * 16);
            } else if (value.columnCount == 1) {
                // A scalar is widened to four floats so that it fills the same 16-byte slot as a
                // vector.
                const float scalar[4] = {*lookupFloatProperty(sheet, value.nameId, status), 0.0f, 0.0f, 0.0f};
                parametersWrite(at, scalar, sizeof(scalar));
            } else {
                const PropertyVector* v = lookupVectorProperty(sheet, value.nameId, status);
                parametersWrite(at, v, sizeof(PropertyVector));
            }
        }
    };
    writeGroup(globalValues);
    for (const ConstantBufferLayout& layout : constantBuffers) {
        writeGroup(layout.values);
    }
    for (const TextureParameter& texture : textureParameters) {
        int32_t status = 0;
        TextureBinding* binding = findTextureBinding(sheet, texture.nameId, texture.dimension, status);
        TextureUnitRecord record;
        binding->fillUnitState(texture.index, -1, sheet, record);
        if (record.textureId == 0) {
            // The flag is raised but not cleared here, so the caller must set it to false first.
            // The record is written even for a missing texture, to keep the following offsets
            // right.
            missing = true;
        }
        parametersWrite(at, &record, sizeof(record));
    }
    for (const auto& [nameId, index] : bufferParameters) {
        int32_t status = 0;
        parametersWrite(at, lookupIntProperty(sheet, nameId, status), sizeof(int32_t));
    }
    return at;
}

} // namespace vireo
