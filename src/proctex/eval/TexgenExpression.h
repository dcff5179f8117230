#pragma once
// The expression bytecode of node parameters and its readers. A program is a run of 32-bit little-endian
// instruction words inside the package blob (opcode in bits 0-7, operand in bits 16-31), located by a
// byte offset from the blob start; it runs on the context's 1024-slot float stack over the context's
// global value area and ends at operation 0.
//
// Programs are outside bytes: every run is checked. A program that would pass the usable stack depth,
// pop an empty stack, name a value slot, input image or jump target outside its tables, read past the
// blob, run more than kTexgenMaxProgramSteps instructions, or meet an opcode of 40 or more, ends as an
// opcode of 40 or more does: runExpression returns null and the other readers take their defaults.

#include "proctex/runtime/TexgenEvalContext.h"

#include <cstdint>

namespace vireo {

enum TexgenOpcode : uint32_t {
    kOpEnd = 0,
    kOpPushLiteral = 1,
    kOpDrop = 2,
    kOpDuplicate = 3,
    kOpOver = 4,
    kOpLoadVariable = 5,
    kOpStoreVariable = 6,
    kOpAdd = 7,
    kOpSubtract = 8,
    kOpMultiply = 9,
    kOpDivide = 10,
    kOpNegate = 11,
    kOpReciprocal = 12,
    kOpAnd = 13,
    kOpOr = 14,
    kOpNot = 15,
    kOpNotNegative = 16,
    kOpJump = 17,
    kOpJumpIfTrue = 18,
    kOpRandom = 19,
    kOpAbs = 20,
    kOpFloor = 21,
    kOpCeil = 22,
    kOpCos = 23,
    kOpSin = 24,
    kOpSqrt = 25,
    kOpReciprocalSqrt = 26,
    kOpLog = 27,
    kOpExp = 28,
    kOpExpScaled = 29,
    kOpBinaryFunction = 30,
    kOpPolar = 31,
    kOpLoadSeed = 32,
    kOpSetSeed = 33,
    kOpAddToSeed = 34,
    kOpPushIntVariable = 35,
    kOpPushZero = 36,
    kOpPushOne = 37,
    kOpSampleGray = 38,
    kOpSampleColor = 39,
};
inline constexpr uint32_t kTexgenOpcodeCount = 40;

// The fixed constants of the instruction set (ours to choose).
inline constexpr float kTexgenTrue = 1.0f;                    // the true value of the tests
inline constexpr float kTexgenExpScale = 0.693147182f;        // kOpExpScaled: e^(x k) = 2^x
inline constexpr uint32_t kTexgenRandomMultiplier = 1664525u; // the runtime pair of the generator
inline constexpr uint32_t kTexgenRandomIncrement = 1013904223u;
inline constexpr uint32_t kTexgenRandomStart = 0;         // the generator state before kOpLoadSeed
inline constexpr float kTexgenColorByteDivisor = 255.0f;  // packed-colour parameters
inline constexpr float kTexgenSizeRounding = 0.5f;        // the size reader's rounding offset
inline constexpr float kTexgenSizeLargestLog2 = 12.0f;    // and its largest log2 size
inline constexpr uint32_t kTexgenDefaultPair[2] = {0, 0}; // evaluatePairParam's default
inline constexpr uint32_t kTexgenMaxProgramSteps = 1u << 20;
// kOpBinaryFunction is atan2(s0, s1) and kOpLog the natural logarithm; the transcendental operations
// compute in double precision and round once to binary32.

enum ParamMode : uint32_t {
    kParamDefault = 0,
    kParamConstant = 1,
    kParamProgram = 2,
    kParamPackedColor = 3,
};

struct NodeHeader {
    uint8_t kind;
    uint8_t sizeByte; // log2 width << 4 | log2 height
    uint8_t owned;    // a byte the node decoders use
    uint8_t flags;    // high nibble: a rectangle follows the size; low nibble: three mode bits
    uint32_t rect[4];
    uint32_t pair[2];
};

// The stack depth a finished program left, or -1 when it ended as a bad program does.
int32_t texgenRunProgram(TexgenEvalContext* context, uint32_t programOffset, uint32_t multiplier,
                         uint32_t increment);

// The same run with the seed word and generator state of the caller: the seed operations read and write
// *seed, the generator starts at *state and leaves its last value there. With skipUnknownOpcodes an opcode
// of 40 or more is passed over instead of ending the run (the pattern cell parameter loops).
int32_t texgenRunProgramSeeded(TexgenEvalContext* context, uint32_t programOffset, uint32_t multiplier,
                               uint32_t increment, uint32_t* seed, uint32_t* state, bool skipUnknownOpcodes);

void decodeNodeHeader(const uint8_t* source, NodeHeader* header);
void evaluateOutputSize(TexgenEvalContext* context, const uint8_t** cursor, int runProgram,
                        NodeHeader* header);
// The top stack entry, or null when the program was bad.
const float* runExpression(TexgenEvalContext* context, const uint8_t* program);
float evaluateFloatParam(TexgenEvalContext* context, const uint8_t** cursor, uint32_t mode,
                         float defaultValue);
void evaluateFloatVectorParam(TexgenEvalContext* context, const uint8_t** cursor, uint32_t mode,
                              uint32_t count, const float* defaults, float* out);
void evaluatePairParam(TexgenEvalContext* context, const uint8_t** cursor, uint32_t mode, NodeHeader* header);
void evaluateColorParam(TexgenEvalContext* context, const uint8_t** cursor, uint32_t mode,
                        const float* defaults, float* out);
void convertRectToPixels(const uint16_t* rect, int32_t* out, uint8_t sizeByte);
void computePolarPair(const float* in, float* out);

} // namespace vireo
