/*
 * Fixes the numbers and bit positions on which the writer and the reader of a shader stream must
 * agree, and holds no state. A parameter token's register is packed by shaderRegisterBits and
 * unpacked by shaderRegisterType and shaderRegisterNumber, which undo it exactly for types up to
 * 31 and numbers up to 2047. The instruction table gives the operand count of an opcode, which is
 * what lets a reader walk a model 1 stream, whose instruction tokens carry no length.
 * ShaderVersion picks the register file sizes, so it has to be filled in before a limit is asked
 * for.
 */
#pragma once
// The vocabulary of the Direct3D 9 shader token stream, shared by the host layer's assembler (text to
// tokens) and translator (tokens to GLSL): register types, opcodes, the parameter token's fields, source
// modifiers, the operand forms of the instructions, and each shader model's register files.

#include <cstdint>

namespace vireo::host {

// The values go into tokens as they stand, so none may be renumbered. They need five bits: types
// above 7 spill into the token's second type field. Value 3 serves two kinds of register, so a
// type means something only together with the program kind.
enum ShaderRegisterType : uint32_t {
    kShaderRegTemp = 0,
    kShaderRegInput = 1,
    kShaderRegConst = 2,
    kShaderRegAddress =
        3, // the address register a0 in vertex programs, texture registers t# in pixel programs
    kShaderRegRasterOut = 4,
    kShaderRegAttributeOut = 5,
    kShaderRegTexCoordOut = 6, // oT# before vertex model 3.0, o# from it
    kShaderRegConstInt = 7,
    kShaderRegColorOut = 8,
    kShaderRegDepthOut = 9,
    kShaderRegSampler = 10,
    kShaderRegConstBool = 14,
    kShaderRegLoop = 15,
    kShaderRegMisc = 17,
    kShaderRegLabel = 18,
    kShaderRegPredicate = 19,
};

// These are the low 16 bits of an instruction token, not a running index, so the gaps must stay.
// Phase and end lie at the top of the 16-bit range and take no operands.
enum ShaderOpcode : uint32_t {
    kShaderOpNop = 0,
    kShaderOpMov = 1,
    kShaderOpAdd = 2,
    kShaderOpSub = 3,
    kShaderOpMad = 4,
    kShaderOpMul = 5,
    kShaderOpRcp = 6,
    kShaderOpRsq = 7,
    kShaderOpDp3 = 8,
    kShaderOpDp4 = 9,
    kShaderOpMin = 10,
    kShaderOpMax = 11,
    kShaderOpSlt = 12,
    kShaderOpSge = 13,
    kShaderOpExp = 14,
    kShaderOpLog = 15,
    kShaderOpLit = 16,
    kShaderOpDst = 17,
    kShaderOpLrp = 18,
    kShaderOpFrc = 19,
    kShaderOpM4x4 = 20,
    kShaderOpM4x3 = 21,
    kShaderOpM3x4 = 22,
    kShaderOpM3x3 = 23,
    kShaderOpM3x2 = 24,
    kShaderOpCall = 25,
    kShaderOpCallNz = 26,
    kShaderOpLoop = 27,
    kShaderOpRet = 28,
    kShaderOpEndLoop = 29,
    kShaderOpLabel = 30,
    kShaderOpDcl = 31,
    kShaderOpPow = 32,
    kShaderOpCrs = 33,
    kShaderOpSgn = 34,
    kShaderOpAbs = 35,
    kShaderOpNrm = 36,
    kShaderOpSinCos = 37,
    kShaderOpRep = 38,
    kShaderOpEndRep = 39,
    kShaderOpIf = 40,
    kShaderOpIfC = 41,
    kShaderOpElse = 42,
    kShaderOpEndIf = 43,
    kShaderOpBreak = 44,
    kShaderOpBreakC = 45,
    kShaderOpMova = 46,
    kShaderOpDefB = 47,
    kShaderOpDefI = 48,
    kShaderOpTexCoord = 64,
    kShaderOpTexKill = 65,
    kShaderOpTex = 66,
    kShaderOpExpP = 78,
    kShaderOpLogP = 79,
    kShaderOpCnd = 80,
    kShaderOpDef = 81,
    kShaderOpCmp = 88,
    kShaderOpDp2Add = 90,
    kShaderOpDsx = 91,
    kShaderOpDsy = 92,
    kShaderOpTexLdd = 93,
    kShaderOpSetP = 94,
    kShaderOpTexLdl = 95,
    kShaderOpBreakP = 96,
    kShaderOpPhase = 0xFFFD,
    kShaderOpEnd = 0xFFFF,
};

inline constexpr uint32_t kShaderTokenParameter = 0x80000000u;
inline constexpr uint32_t kShaderTokenCoIssue = 1u << 30;
inline constexpr uint32_t kShaderTokenRelative = 1u << 13;
// Two bits per component with x lowest: 0xE4 is 11 10 01 00, so x reads component 0, y reads 1, z
// reads 2 and w reads 3.
inline constexpr uint32_t kShaderSwizzleIdentity = 0xE4;
// Both load flavours are already shifted to the control bits, so they compare directly with an
// instruction token masked by 0x00FF0000.
inline constexpr uint32_t kShaderTexLoadProject = 1u << 16;
inline constexpr uint32_t kShaderTexLoadBias = 2u << 16;

// A source token holds this value in bits 24-27. The negated forms negate the whole result, not
// the input: bias of 0.75 gives 0.25, and bias-negate gives -0.25.
enum ShaderSourceModifier : uint32_t {
    kShaderSrcNone = 0,
    kShaderSrcNegate = 1,
    kShaderSrcBias = 2,
    kShaderSrcBiasNegate = 3,
    kShaderSrcSign = 4,
    kShaderSrcSignNegate = 5,
    kShaderSrcComplement = 6,
    kShaderSrcTimes2 = 7,
    kShaderSrcTimes2Negate = 8,
    kShaderSrcDivideZ = 9,
    kShaderSrcDivideW = 10,
    kShaderSrcAbs = 11,
    kShaderSrcAbsNegate = 12,
};

// The operands an instruction takes: a destination or not, then its sources; sourcesModel3 replaces the
// source count from model 3.0 on where the forms differ (sine and cosine). Texture loads and coordinates,
// declarations and definitions have forms of their own and are not in the table.
struct ShaderInstructionForm {
    const char* name;
    uint32_t opcode;
    // Either 0 or 1, and used as a count: the translator adds it to the sources to get the length
    // of a model 1 instruction, so mad takes 1 + 3 = 4 tokens.
    uint8_t destination;
    uint8_t sources;
    int8_t sourcesModel3; // -1: as sources
    // No row sets both this flag and the next; with both at 0 the form is not tied to one kind of
    // program.
    uint8_t pixelOnly;
    uint8_t vertexOnly;
};

// The translator searches this table from the top by opcode, so rows may stand in any order but an
// opcode may appear only once. texkill lists the register it tests as a destination, although it
// only reads it. The comparing forms of if and break have no row, and the translator supplies
// their two sources itself.
inline constexpr ShaderInstructionForm kShaderInstructionForms[] = {
    {"nop", kShaderOpNop, 0, 0, -1, 0, 0},         {"mov", kShaderOpMov, 1, 1, -1, 0, 0},
    {"add", kShaderOpAdd, 1, 2, -1, 0, 0},         {"sub", kShaderOpSub, 1, 2, -1, 0, 0},
    {"mad", kShaderOpMad, 1, 3, -1, 0, 0},         {"mul", kShaderOpMul, 1, 2, -1, 0, 0},
    {"rcp", kShaderOpRcp, 1, 1, -1, 0, 0},         {"rsq", kShaderOpRsq, 1, 1, -1, 0, 0},
    {"dp3", kShaderOpDp3, 1, 2, -1, 0, 0},         {"dp4", kShaderOpDp4, 1, 2, -1, 0, 0},
    {"min", kShaderOpMin, 1, 2, -1, 0, 0},         {"max", kShaderOpMax, 1, 2, -1, 0, 0},
    {"slt", kShaderOpSlt, 1, 2, -1, 0, 0},         {"sge", kShaderOpSge, 1, 2, -1, 0, 0},
    {"exp", kShaderOpExp, 1, 1, -1, 0, 0},         {"log", kShaderOpLog, 1, 1, -1, 0, 0},
    {"lit", kShaderOpLit, 1, 1, -1, 0, 1},         {"dst", kShaderOpDst, 1, 2, -1, 0, 1},
    {"lrp", kShaderOpLrp, 1, 3, -1, 0, 0},         {"frc", kShaderOpFrc, 1, 1, -1, 0, 0},
    {"m4x4", kShaderOpM4x4, 1, 2, -1, 0, 0},       {"m4x3", kShaderOpM4x3, 1, 2, -1, 0, 0},
    {"m3x4", kShaderOpM3x4, 1, 2, -1, 0, 0},       {"m3x3", kShaderOpM3x3, 1, 2, -1, 0, 0},
    {"m3x2", kShaderOpM3x2, 1, 2, -1, 0, 0},       {"call", kShaderOpCall, 0, 1, -1, 0, 0},
    {"callnz", kShaderOpCallNz, 0, 2, -1, 0, 0},   {"loop", kShaderOpLoop, 0, 2, -1, 0, 0},
    {"ret", kShaderOpRet, 0, 0, -1, 0, 0},         {"endloop", kShaderOpEndLoop, 0, 0, -1, 0, 0},
    {"label", kShaderOpLabel, 0, 1, -1, 0, 0},     {"pow", kShaderOpPow, 1, 2, -1, 0, 0},
    {"crs", kShaderOpCrs, 1, 2, -1, 0, 0},         {"sgn", kShaderOpSgn, 1, 3, -1, 0, 1},
    {"abs", kShaderOpAbs, 1, 1, -1, 0, 0},         {"nrm", kShaderOpNrm, 1, 1, -1, 0, 0},
    {"sincos", kShaderOpSinCos, 1, 3, 1, 0, 0},    {"rep", kShaderOpRep, 0, 1, -1, 0, 0},
    {"endrep", kShaderOpEndRep, 0, 0, -1, 0, 0},   {"if", kShaderOpIf, 0, 1, -1, 0, 0},
    {"else", kShaderOpElse, 0, 0, -1, 0, 0},       {"endif", kShaderOpEndIf, 0, 0, -1, 0, 0},
    {"break", kShaderOpBreak, 0, 0, -1, 0, 0},     {"breakp", kShaderOpBreakP, 0, 1, -1, 0, 0},
    {"mova", kShaderOpMova, 1, 1, -1, 0, 1},       {"expp", kShaderOpExpP, 1, 1, -1, 0, 1},
    {"logp", kShaderOpLogP, 1, 1, -1, 0, 1},       {"cnd", kShaderOpCnd, 1, 3, -1, 1, 0},
    {"cmp", kShaderOpCmp, 1, 3, -1, 1, 0},         {"dp2add", kShaderOpDp2Add, 1, 3, -1, 1, 0},
    {"dsx", kShaderOpDsx, 1, 1, -1, 1, 0},         {"dsy", kShaderOpDsy, 1, 1, -1, 1, 0},
    {"texldd", kShaderOpTexLdd, 1, 4, -1, 1, 0},   {"texldl", kShaderOpTexLdl, 1, 2, -1, 0, 0},
    {"texkill", kShaderOpTexKill, 1, 0, -1, 1, 0}, {"setp", kShaderOpSetP, 1, 2, -1, 0, 0},
};

struct ShaderVersion {
    bool pixel = false;
    uint32_t major = 0;
    uint32_t minor = 0;
    // Folds the version into one number for range tests: 1.4 gives 14 and 3.0 gives 30. The order
    // holds only while the minor number stays below 10.
    uint32_t model() const { return major * 10 + minor; }
};

// How many registers of a kind a model has (0: the kind does not exist there).
inline uint32_t shaderRegisterLimit(const ShaderVersion& v, uint32_t type) {
    const uint32_t m = v.model();
    if (v.pixel) {
        switch (type) {
        case kShaderRegTemp:
            // The tests run from the newest model down, so the first match decides: 32 for 3.0, 12
            // for 2.0, 6 for 1.4 and 2 for the earlier ones.
            return m >= 30 ? 32 : (m >= 20 ? 12 : (m == 14 ? 6 : 2));
        case kShaderRegInput:
            return m >= 30 ? 10 : 2;
        case kShaderRegConst:
            return m >= 30 ? 224 : (m >= 20 ? 32 : 8);
        case kShaderRegAddress:
            // Model 3.0 has no texture coordinate registers: interpolated values arrive through
            // declared inputs there, which is why the input count rises to 10.
            return m >= 30 ? 0 : (m >= 20 ? 8 : (m == 14 ? 6 : 4));
        case kShaderRegSampler:
            return m >= 20 ? 16 : 0;
        case kShaderRegColorOut:
            return m >= 20 ? 4 : 0;
        case kShaderRegDepthOut:
            return m >= 20 ? 1 : 0;
        case kShaderRegConstInt:
        case kShaderRegConstBool:
            return m >= 30 ? 16 : 0;
        case kShaderRegLoop:
        case kShaderRegPredicate:
            return m >= 30 ? 1 : 0;
        case kShaderRegMisc:
            return m >= 30 ? 2 : 0;
        case kShaderRegLabel:
            return m >= 30 ? 2048 : 0;
        default:
            return 0;
        }
    }
    switch (type) {
    case kShaderRegTemp:
        return m >= 30 ? 32 : 12;
    case kShaderRegInput:
        return 16;
    case kShaderRegConst:
        return 256;
    case kShaderRegAddress:
        return 1;
    case kShaderRegRasterOut:
        // Position, fog and point size have registers of their own only before 3.0; from there one
        // file of 12 declared outputs takes the place of these, the colours and the texture
        // coordinates.
        return m >= 30 ? 0 : 3;
    case kShaderRegAttributeOut:
        return m >= 30 ? 0 : 2;
    case kShaderRegTexCoordOut:
        return m >= 30 ? 12 : 8;
    case kShaderRegConstInt:
    case kShaderRegConstBool:
        return m >= 20 ? 16 : 0;
    case kShaderRegLoop:
        return m >= 20 ? 1 : 0;
    case kShaderRegPredicate:
        return m >= 30 ? 1 : 0;
    case kShaderRegSampler:
        return m >= 30 ? 4 : 0;
    case kShaderRegLabel:
        return m >= 20 ? 2048 : 0;
    default:
        return 0;
    }
}

inline uint32_t shaderRegisterBits(uint32_t type, uint32_t number) {
    // The low three bits of the type move to bits 28-30 and the high two to bits 11-12. Sampler 3
    // has type 10, binary 01010: 2 goes to bit 28 and 8 becomes 0x800, which gives 0xA0000803.
    return kShaderTokenParameter | (number & 0x7FF) | ((type & 7) << 28) | ((type & 0x18) << 8);
}

// A parameter token's register type and number.
inline uint32_t shaderRegisterType(uint32_t token) {
    // Joins the two halves of the type again: 0xA0000803 yields 2 from the upper field and 8 from
    // the lower one, so 10.
    return ((token >> 28) & 7) | ((token >> 8) & 0x18);
}
inline uint32_t shaderRegisterNumber(uint32_t token) {
    return token & 0x7FF;
}

} // namespace vireo::host
