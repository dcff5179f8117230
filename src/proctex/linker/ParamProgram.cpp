// Parsing stored parameter programs.
#include "proctex/linker/ParamProgram.h"

namespace vireo {
namespace {

// Components per type code: 4 to 7 give 1 to 4, and 8 to 11 do the same for integers. Codes with 0
// (0, 3 and 12 to 15) have no component, so the compiler builds no node for an instruction of such
// a type.
constexpr uint32_t kParamTypeComponents[16] = {0, 1, 1, 0, 1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0, 0};

bool programRefuse(LinkEnvironment& environment, const char* text) {
    environment.abandon(kLinkMessageBadNodeData, text);
    return false;
}

} // namespace

// The mask keeps the index inside the 16-entry table for whatever value is passed.
uint32_t componentCount(uint32_t type) {
    return kParamTypeComponents[type & 0xFu];
}

bool isIntegerType(uint32_t type) {
    return type == 2 || (type >= 8 && type <= 11);
}

void ParamProgram::makeConstant(uint32_t floatBits) {
    m_instructions.clear();
    ParamInstruction& i = m_instructions.emplace_back();
    i.opcode = 0;
    i.type = kParamTypeFloat;
    i.immediate[0] = floatBits;
}

// After a refusal inside the loop the list keeps its full length with partly read and default
// records, so the instructions are meaningful after a true return alone.
bool ParamProgram::parse(const PackageDocument& document, uint64_t offset) {
    m_instructions.clear();
    if (!document.contains(offset, 2)) {
        return programRefuse(*m_environment, "parameter program lies outside the package document");
    }
    const uint8_t* data = document.data();
    uint64_t end = document.size();
    uint32_t count = linkReadU16(data + offset);
    if (count == 0) {
        return programRefuse(*m_environment, "parameter program has no instruction");
    }
    // Every instruction takes at least its own word: the count is bounded by the bytes left.
    if (2ull * count > end - offset - 2) {
        return programRefuse(*m_environment, "parameter program runs past the package document");
    }
    // The count has been checked against the bytes left, so the document's size limits this
    // allocation.
    m_instructions.resize(count);
    uint64_t p = offset + 2;
    // Absolute alignment: the document data itself starts 4-aligned wherever it is kept.
    uint64_t misalign = reinterpret_cast<uintptr_t>(data) % 4;
    // Takes and returns document offsets but aligns the address. With data on a 4-byte boundary,
    // offset 6 becomes 8 and offset 8 stays.
    auto aligned = [&](uint64_t at) { return at + ((4 - (at + misalign) % 4) % 4); };
    for (uint32_t k = 0; k < count; ++k) {
        // p never passes end, since each advance is checked first, so this subtraction cannot
        // wrap.
        if (end - p < 2) {
            return programRefuse(*m_environment, "parameter program runs past the package document");
        }
        uint16_t w = linkReadU16(data + p);
        p += 2;
        // Example: 0x0D00 splits into 3 following words, type 4 and opcode 0.
        uint32_t n = w >> 10;
        if (2ull * n > end - p) {
            return programRefuse(*m_environment, "parameter program runs past the package document");
        }
        uint64_t words = p;
        uint64_t wordsEnd = p + 2ull * n;
        // The next instruction starts after the declared words, however many of them this opcode
        // reads.
        p = wordsEnd;
        ParamInstruction& ins = m_instructions[k];
        ins.opcode = static_cast<uint8_t>(w & 0x3Fu);
        ins.type = (w >> 6) & 0xFu;
        // What an opcode reads must lie inside its own words.
        auto fits = [&](uint64_t at, uint64_t bytes) { return at + bytes <= wordsEnd; };
        switch (ins.opcode) {
        case 0:
            if (ins.type == kParamTypeBool) {
                if (!fits(words, 2)) {
                    return programRefuse(*m_environment,
                                         "parameter program constant runs past its instruction");
                }
                // Any nonzero word becomes the bits of 1.0f, so a stored 5 and a stored 1 give the
                // same constant.
                ins.immediate[0] = linkReadU16(data + words) != 0 ? 0x3F800000u : 0u;
            } else {
                // Padding counts against the instruction's own words: with words at 6, a
                // one-component constant lies at 8 to 11, so n must be at least 3.
                uint64_t at = aligned(words);
                uint32_t components = componentCount(ins.type);
                if (!fits(at, 4ull * components)) {
                    return programRefuse(*m_environment,
                                         "parameter program constant runs past its instruction");
                }
                for (uint32_t c = 0; c < components; ++c) {
                    ins.immediate[c] = linkReadU32(data + at + 4ull * c);
                }
            }
            break;
        case 1:
        case 3:
        case 4:
        case 5:
            if (!fits(words, 2)) {
                return programRefuse(*m_environment, "parameter program index runs past its instruction");
            }
            ins.immediate[0] = linkReadU16(data + words);
            break;
        case 2: {
            uint64_t at = aligned(words);
            if (!fits(at, 4)) {
                return programRefuse(*m_environment, "parameter program input id runs past its instruction");
            }
            ins.immediate[0] = linkReadU32(data + at);
            break;
        }
        case 6:
        case 7:
        case 8:
        case 16:
        case 51:
        case 52:
            if (!fits(words, 4)) {
                return programRefuse(*m_environment, "parameter program operand runs past its instruction");
            }
            // The first word names an instruction and goes through the operand check below; the
            // second is plain data and is not checked here.
            ins.operands.push_back(linkReadU16(data + words));
            ins.immediate[0] = linkReadU16(data + words + 2);
            break;
        default:
            ins.operands.resize(n);
            for (uint32_t o = 0; o < n; ++o) {
                ins.operands[o] = linkReadU16(data + words + 2ull * o);
            }
            break;
        }
        // Operands may name lower indices alone, which keeps the graph free of cycles for the
        // compiler's recursion. Instruction 0 can therefore hold nothing but kParamNoOperand. That
        // marker cannot hide a real index: a 16-bit count allows indices up to 65534.
        for (uint16_t operand : ins.operands) {
            if (operand != kParamNoOperand && operand >= k) {
                return programRefuse(*m_environment,
                                     "parameter program operand names its own or a later instruction");
            }
        }
    }
    return true;
}

} // namespace vireo
