/*
 * Constructs program blocks with their vertex slots unbound and some binding lists pre-sized, and
 * appends buffer bindings, storing an empty name when the caller passes null.
 */
#include "gfx/shaders/ProgramBlock.h"

namespace vireo {

VertexInputSlots::VertexInputSlots() {
    for (int32_t& slot : slots) {
        slot = -1;
    }
    extra[0] = 0;
    extra[1] = 0;
}

ProgramBlock::ProgramBlock() {
    vectorBindings.reserve(8);
    matrixBindings.reserve(4);
    textureBindings.reserve(4);
}

void ProgramBlock::addBufferBinding(int32_t index, const char* name) {
    ProgramBufferBinding binding;
    binding.name = name != nullptr ? name : "";
    binding.index = index;
    bufferBindings.push_back(binding);
}

} // namespace vireo
