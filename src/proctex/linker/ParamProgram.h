#pragma once
// Parameter programs as input packages store them: a u16 instruction count, then per instruction a u16
// word (opcode, result type, number of u16 words that follow) and its words. Parsed into ParamInstruction
// records for the compiler. Parsing is bounded by the document: a program that runs past it, has no
// instruction, or names an operand that is not an earlier instruction (which would make its graph
// cyclic) is refused.

#include "proctex/linker/LinkerTypes.h"
#include "proctex/linker/PackageReader.h"

namespace vireo {

// Value type codes of program results.
inline constexpr uint32_t kParamTypeBool = 1;
inline constexpr uint32_t kParamTypeUnsigned = 2;
inline constexpr uint32_t kParamTypeFloat = 4;
inline constexpr uint32_t kParamTypeFloat4 = 7;
inline constexpr uint32_t kParamTypeInt = 8;

inline constexpr uint16_t kParamNoOperand = 0xFFFF;

uint32_t componentCount(uint32_t type);
bool isIntegerType(uint32_t type);

struct ParamInstruction {
    uint8_t opcode = 0;
    uint32_t type = 0;
    uint32_t immediate[4] = {0, 0, 0, 0};
    LinkVector<uint16_t> operands;
};

class ParamProgram {
public:
    explicit ParamProgram(LinkEnvironment& environment) : m_environment(&environment) {}

    // Replaces the instructions with the program stored at the document offset. False, with a message,
    // when it cannot be read safely.
    bool parse(const PackageDocument& document, uint64_t offset);
    void makeConstant(uint32_t floatBits);

    const LinkVector<ParamInstruction>& instructions() const { return m_instructions; }
    LinkVector<ParamInstruction>& instructions() { return m_instructions; }

private:
    LinkEnvironment* m_environment;
    LinkVector<ParamInstruction> m_instructions;
};

} // namespace vireo
