#pragma once
// The parameters of a GPU program: where each material property goes in the block of values a back end
// uploads before drawing. Vector and matrix values, global or by constant buffer, textures and buffers;
// an index sorted by name id; and prepareValues, which writes the current values of a sheet into one
// contiguous buffer of valueBufferSize bytes.

#include "core/containers/DynamicArray.h"
#include "gfx/shaders/StateValue.h"

#include <cstdint>
#include <utility>

namespace vireo {

class PropertySheet;

struct ValueParameter {
    int32_t nameId = -1;
    int32_t index = 0;
    int32_t arraySize = 1;
    int32_t valueType = 0;
    uint8_t rowCount = 1;
    uint8_t columnCount = 4;
};

struct ValueIndexEntry {
    int32_t nameId = -1;
    int16_t group = -1;
    uint16_t position = 0;
};

struct TextureParameter {
    int32_t nameId = -1;
    int32_t index = 0;
    int32_t samplerIndex = 0;
    int32_t dimension = 0;
};

struct ConstantBufferLayout {
    int32_t nameId = -1;
    DynamicArray<ValueParameter> values{kMemLabelShaderArrays};
};

// A sorted set of name ids with the bytes their values take, shared by the variants of one pass.
struct UsedPropertySet {
    DynamicArray<int32_t> names = DynamicArray<int32_t>(kMemLabelShaderArrays);
    uint32_t bytes = 0;

    // (position, inserted): keeps the array sorted without duplicates.
    std::pair<size_t, bool> insertUnique(int32_t nameId);
};

// Bytes a prepared value takes: a vector, a matrix (count word and 16 floats), a texture unit record, a
// buffer handle.
inline constexpr int32_t kVectorValueBytes = 16;
inline constexpr int32_t kMatrixValueBytes = 68;
inline constexpr int32_t kTextureValueBytes = 80;
inline constexpr int32_t kBufferValueBytes = 4;

// The device's built-in parameter names: a name the check accepts is recorded as a built-in slot and takes
// no room in the value buffer. The back ends install their check; without one no name is built in.
using BuiltinParameterCheck = bool (*)(const char* name);
void setBuiltinParameterCheck(BuiltinParameterCheck check);

class GpuProgramParameters {
public:
    void addVectorParameter(int32_t index, int32_t valueType, int32_t columnCount, const char* name,
                            int32_t constantBuffer, UsedPropertySet* usedNames);
    void addMatrixParameter(int32_t index, int32_t valueType, const char* name, int32_t rowCount,
                            int32_t columnCount, int32_t constantBuffer, UsedPropertySet* usedNames);
    void addBufferParameter(int32_t index, const char* name, UsedPropertySet* usedNames);
    void addTextureParameter(int32_t index, int32_t samplerIndex, const char* name, int32_t dimension,
                             UsedPropertySet* usedNames);
    // A new constant buffer's position.
    int32_t addConstantBuffer(int32_t nameId);

    void buildIndex();
    const ValueParameter* findValueParameter(int32_t nameId, int32_t* group = nullptr);
    const TextureParameter* findTextureParameter(int32_t nameId, int32_t dimension) const;
    // Writes the values (see the header comment) and returns the end of what was written; missing is set
    // when a texture could not be resolved.
    uint8_t* prepareValues(const PropertySheet* sheet, uint8_t* buffer, bool& missing);

    DynamicArray<ValueParameter> globalValues{kMemLabelShaderArrays};
    DynamicArray<ValueIndexEntry> valueIndex{kMemLabelShaderArrays};
    DynamicArray<TextureParameter> textureParameters{kMemLabelShaderArrays};
    DynamicArray<std::pair<int32_t, int32_t>> bufferParameters{kMemLabelShaderArrays};
    DynamicArray<ConstantBufferLayout> constantBuffers{kMemLabelShaderArrays};
    DynamicArray<int32_t> builtinSlots = DynamicArray<int32_t>(kMemLabelShaderArrays);
    int32_t valueBufferSize = 0;
    int32_t indexState = 0;

private:
    void addValue(const ValueParameter& value, int32_t constantBuffer, int32_t bytes,
                  UsedPropertySet* usedNames);
};

} // namespace vireo
