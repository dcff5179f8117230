#pragma once
// The values of a pass's render state: each is a literal or a reference to a material property, so that a
// material can drive blend factors, depth tests, colours and the like. Also the shader memory label.

#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

// Shader source copies, syntax trees, parsed shaders and their sheets.
inline constexpr MemoryLabel kMemLabelShader = 14;
// The arrays of passes, parsed shaders and sheets that live as long as their owner.
inline constexpr MemoryLabel kMemLabelShaderArrays = 58;

// The property id of a value that holds its literal.
inline constexpr int32_t kStateValueLiteral = -1;

struct StateValue {
    float literal = 0.0f;
    // A property's NameId, or kStateValueLiteral.
    int32_t property = kStateValueLiteral;

    static StateValue fromLiteral(float value) { return StateValue{value, kStateValueLiteral}; }
    static StateValue fromProperty(int32_t nameId) { return StateValue{0.0f, nameId}; }
};

struct StateVector {
    StateValue x;
    StateValue y;
    StateValue z;
    StateValue w;
    // The NameId of a whole-vector property, or kStateValueLiteral when the four components apply.
    int32_t vectorProperty = kStateValueLiteral;

    static StateVector fromLiterals(float x, float y, float z, float w) {
        StateVector v;
        v.x.literal = x;
        v.y.literal = y;
        v.z.literal = z;
        v.w.literal = w;
        return v;
    }
    // A whole-property vector keeps its components at (0, -1).
    static StateVector fromProperty(int32_t nameId) {
        StateVector v;
        v.vectorProperty = nameId;
        return v;
    }
};

} // namespace vireo
