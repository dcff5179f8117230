/*
 * Runs a shader program on the CPU, one instruction after another without branches. The caller
 * fills the inputs, constants and textures, calls run, and then reads the outputs and the discard
 * flag. run copies the instruction tokens out of the container and passes each executable one to
 * execute, which decodes its operands, reads the sources, computes four components and stores
 * those the write mask selects. Registers are handled as raw 32-bit words, so floats and
 * comparison masks pass through the same paths. Only the token list is cleared between runs, so an
 * independent run needs a new object.
 */
#pragma once
// A small interpreter of the shader-model-4 instructions the generators and the fog patch emit, written
// for the tests from the token format (not from the builder): it runs a container's SHDR program on given
// inputs and constants and returns the outputs, so that the tests compare what a program computes with
// closed forms. Textures sample as one colour per texture register.

#include "gfx/direct3d/dxbc/DxbcContainer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo::test {

struct Sm4Vector {
    float v[4] = {0, 0, 0, 0};
    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};

class Sm4TestInterpreter {
public:
    Sm4Vector inputs[16];
    Sm4Vector outputs[16];
    // Registers of operand type 0. The last one also serves as the scratch target for operand
    // types that registerOf does not know.
    Sm4Vector temps[64];
    // constants[slot][vector]
    Sm4Vector constants[16][128];
    Sm4Vector textures[16];
    // Set by a discard whose condition holds. The instructions after it still run, so the outputs
    // are filled in either way.
    bool discarded = false;
    // False when an instruction was not understood.
    bool understood = true;

    // Returns false when the chunk is not found, when an instruction has length 0, or when
    // something in the program was not understood. An unknown instruction does not stop the run;
    // it only makes the result false.
    bool run(const uint8_t* container, size_t size) {
        const uint8_t* chunk = findDxbcChunk(container, size, kDxbcTagShaderModel4);
        if (chunk == nullptr) {
            return false;
        }
        // The chunk's 8-byte header is followed by the version token and then by this length,
        // which counts tokens and includes those two. Copying therefore starts at token 2, and
        // m_tokens begins with the first instruction.
        const uint32_t length = readDxbcWord(chunk + 12);
        m_tokens.clear();
        for (uint32_t i = 2; i < length; ++i) {
            m_tokens.push_back(readDxbcWord(chunk + 8 + 4 * i));
        }
        for (size_t at = 0; at < m_tokens.size();) {
            const uint32_t token = m_tokens[at];
            const uint32_t opcode = token & 0x7FF;
            size_t len = token >> 24 & 0x7F;
            // This opcode carries its length in the whole next token instead of the 7-bit field.
            // It is stepped over without being executed.
            if (opcode == 53) {
                len = m_tokens[at + 1];
            }
            // A length of 0 would keep the loop at the same token forever.
            if (len == 0) {
                return false;
            }
            if (!isDeclaration(opcode) && opcode != 53) {
                // Ends the program; tokens after it are not looked at.
                if (opcode == 62) {
                    return understood;
                }
                execute(at, len);
            }
            at += len;
        }
        return understood;
    }

private:
    struct Operand {
        uint32_t type = 0;
        uint32_t selection = 0;
        uint32_t field = 0; // mask, swizzle or component
        uint32_t components = 0;
        bool negate = false;
        uint32_t index[2] = {0, 0};
        uint32_t immediate[4] = {0, 0, 0, 0};
    };

    static bool isDeclaration(uint32_t opcode) {
        return (opcode >= 88 && opcode <= 106) || (opcode >= 143 && opcode <= 162) || opcode == 206;
    }

    // Decodes one operand and moves at past all its tokens: the operand token, an optional
    // extended token, and then either immediate values or register indices. execute relies on this
    // to find the next operand.
    Operand readOperand(size_t& at) {
        Operand op;
        const uint32_t token = m_tokens[at++];
        op.components = token & 3;
        op.selection = token >> 2 & 3;
        op.field = token >> 4 & 0xFF;
        op.type = token >> 12 & 0xFF;
        if ((token & 0x80000000u) != 0) {
            const uint32_t extended = m_tokens[at++];
            op.negate = (extended & 0x3F) == 1 && (extended >> 6 & 0xFF) == 1;
        }
        if (op.type == 4) {
            // A scalar immediate has one value, which is copied to all four components so that
            // readers need not tell the two forms apart.
            const uint32_t count = op.components == 1 ? 1 : 4;
            for (uint32_t i = 0; i < count; ++i) {
                op.immediate[i] = m_tokens[at++];
            }
            if (count == 1) {
                op.immediate[1] = op.immediate[2] = op.immediate[3] = op.immediate[0];
            }
            return op;
        }
        const uint32_t dimension = token >> 20 & 3;
        // A constant takes two indices, the buffer slot and then the vector in it, while a temp,
        // input or output uses only the first.
        for (uint32_t d = 0; d < dimension; ++d) {
            op.index[d] = m_tokens[at++];
        }
        return op;
    }

    // Gives the storage behind an operand as raw words, for reading and writing alike. An unknown
    // type clears understood and yields a scratch register, so callers always get a usable
    // pointer.
    uint32_t* registerOf(const Operand& op) {
        switch (op.type) {
        case 0:
            return reinterpret_cast<uint32_t*>(temps[op.index[0]].v);
        case 1:
            return reinterpret_cast<uint32_t*>(inputs[op.index[0]].v);
        case 2:
            return reinterpret_cast<uint32_t*>(outputs[op.index[0]].v);
        case 7:
            return reinterpret_cast<uint32_t*>(textures[op.index[0]].v);
        case 8:
            return reinterpret_cast<uint32_t*>(constants[op.index[0]][op.index[1]].v);
        default:
            understood = false;
            return reinterpret_cast<uint32_t*>(temps[63].v);
        }
    }

    // The four source components, as bits.
    void readSource(const Operand& op, uint32_t out[4]) {
        const uint32_t* values = op.type == 4 ? op.immediate : registerOf(op);
        for (int c = 0; c < 4; ++c) {
            int component = c;
            if (op.type != 4 && op.selection == 1) {
                // Each destination component takes two bits of the swizzle: 0xE4 reads x, y, z, w
                // in order and 0x1B reads them reversed.
                component = static_cast<int>(op.field >> (2 * c) & 3);
            } else if (op.type != 4 && op.selection == 2) {
                component = static_cast<int>(op.field & 3);
            }
            uint32_t bits = values[component];
            if (op.negate) {
                // Negation flips the float's sign bit, after the component has been selected.
                bits ^= 0x80000000u;
            }
            out[c] = bits;
        }
    }

    static float f(uint32_t bits) { return std::bit_cast<float>(bits); }
    static uint32_t u(float value) { return std::bit_cast<uint32_t>(value); }

    void execute(size_t at, size_t length) {
        const uint32_t token = m_tokens[at];
        const uint32_t opcode = token & 0x7FF;
        const bool saturate = (token & (1u << 13)) != 0;
        size_t cursor = at + 1;
        const size_t end = at + length;
        if (opcode == 13) { // discard
            const Operand test = readOperand(cursor);
            uint32_t s[4];
            readSource(test, s);
            const bool nonZero = (token & (1u << 18)) != 0;
            // Bit 18 of the instruction chooses whether a nonzero or a zero test value discards.
            if ((s[0] != 0) == nonZero) {
                discarded = true;
            }
            return;
        }
        const Operand dest = readOperand(cursor);
        uint32_t src[3][4] = {};
        int sources = 0;
        while (cursor < end && sources < 3) {
            const Operand op = readOperand(cursor);
            if (op.type == 6) { // the sampler: nothing to read
                continue;
            }
            readSource(op, src[sources++]);
        }
        // Results are collected here and stored after the loop, so an instruction may write a
        // register that it also reads.
        uint32_t result[4] = {};
        for (int c = 0; c < 4; ++c) {
            const float a = f(src[0][c]), b = f(src[1][c]), d = f(src[2][c]);
            switch (opcode) {
            case 0:
                result[c] = u(a + b);
                break;
            case 1:
                result[c] = src[0][c] & src[1][c];
                break;
            case 14:
                result[c] = u(a / b);
                break;
            case 16:
                result[c] = u(f(src[0][0]) * f(src[1][0]) + f(src[0][1]) * f(src[1][1]) +
                              f(src[0][2]) * f(src[1][2]));
                break;
            case 17:
                result[c] = u(f(src[0][0]) * f(src[1][0]) + f(src[0][1]) * f(src[1][1]) +
                              f(src[0][2]) * f(src[1][2]) + f(src[0][3]) * f(src[1][3]));
                break;
            case 24:
                // Comparisons yield all ones or all zeros as a mask. ANDing such a mask with the
                // bits of 1.0 gives 1.0 or 0.0.
                result[c] = a == b ? ~0u : 0u;
                break;
            case 25:
                result[c] = u(std::exp2(a));
                break;
            case 29:
                result[c] = a >= b ? ~0u : 0u;
                break;
            case 47:
                result[c] = u(std::log2(a));
                break;
            case 49:
                result[c] = a < b ? ~0u : 0u;
                break;
            case 50:
                result[c] = u(a * b + d);
                break;
            case 51:
                result[c] = u(std::fmin(a, b));
                break;
            case 52:
                result[c] = u(std::fmax(a, b));
                break;
            case 54:
                result[c] = src[0][c];
                break;
            case 55:
                // Selects per component by the condition's raw bits, so any nonzero word takes the
                // first value.
                result[c] = src[0][c] != 0 ? src[1][c] : src[2][c];
                break;
            case 56:
                result[c] = u(a * b);
                break;
            case 57:
                result[c] = a != b ? ~0u : 0u;
                break;
            case 68:
                result[c] = u(1.0f / std::sqrt(a));
                break;
            case 69:
                // Source 0 is the coordinate, which has no effect here, and source 1 is the
                // texture register. The sampler was skipped above and takes no source slot.
                result[c] = src[1][c];
                break; // sample: the texture's colour
            case 129:
                result[c] = u(1.0f / a);
                break;
            default:
                understood = false;
                break;
            }
            if (saturate) {
                result[c] = u(std::fmin(std::fmax(f(result[c]), 0.0f), 1.0f));
            }
        }
        uint32_t* target = registerOf(dest);
        for (int c = 0; c < 4; ++c) {
            // The low four bits of the destination's field are the write mask; components outside
            // it keep their old value.
            if ((dest.field >> c & 1) != 0) {
                target[c] = result[c];
            }
        }
    }

    std::vector<uint32_t> m_tokens;
};

} // namespace vireo::test
