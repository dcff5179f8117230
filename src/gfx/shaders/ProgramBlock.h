#pragma once
// ProgramBlock: the shader-description parser's record of one compiled program -- its text, the vertex
// input slots it binds, its keyword mask and the lists of parameter bindings that later become the
// program's parameters. The parser owns the blocks; a block owns its strings and lists.

#include "core/containers/String.h"

#include <cstdint>
#include <vector>

namespace vireo {

inline constexpr int kVertexInputSlotCount = 29;

// The vertex input slot of every vertex channel (-1 = unbound), then two further words.
struct VertexInputSlots {
    VertexInputSlots();
    int32_t slots[kVertexInputSlotCount];
    int32_t extra[2];
};

// A named value binding; the parser gives the meaning of the three numbers.
struct ProgramValueBinding {
    String name;
    int32_t first = 0;
    int32_t second = 0;
    uint8_t third = 0;
};

struct ProgramBufferBinding {
    String name;
    int32_t index = 0;
};

struct ProgramConstantBuffer {
    String name;
    std::vector<ProgramValueBinding> matrixBindings;
    std::vector<ProgramValueBinding> vectorBindings;
    int32_t size = 0;
};

struct ProgramConstantBufferSlot {
    String name;
    int32_t slot = 0;
};

// The lists take their storage from the global new/delete label and keep insertion order; the members
// are released in reverse order by the destructor.
struct ProgramBlock {
    // Empty text, unbound slots, no keywords, empty lists with room for 8 vector, 4 matrix and 4 texture
    // bindings.
    ProgramBlock();

    // Appends (a copy of name, index) to the buffer bindings.
    void addBufferBinding(int32_t index, const char* name);

    String text;
    VertexInputSlots vertexInputs;
    uint64_t keywordMask = 0;
    std::vector<ProgramValueBinding> vectorBindings;
    std::vector<ProgramValueBinding> matrixBindings;
    std::vector<ProgramValueBinding> textureBindings;
    std::vector<ProgramBufferBinding> bufferBindings;
    std::vector<ProgramConstantBuffer> constantBuffers;
    std::vector<ProgramConstantBufferSlot> constantBufferSlots;
};

} // namespace vireo
