/*
 * Reads node parameters from a byte stream in the package blob and interprets the bytecode
 * programs that some of them name. A reader moves the caller's cursor past a stored constant or a
 * program offset; programs run in texgenRunProgramSeeded, and their results are taken from the top
 * of the context's stack. Each run starts again at depth 0, so a result must be used before the
 * next run. Global values and the header's seed outlive a run, which makes the order of programs
 * matter. Parameters must be read in stream order, and evaluateOutputSize must precede any program
 * that reads the output size from the globals.
 */
#include "proctex/eval/TexgenExpression.h"

#include "proctex/kernels/KernelCall.h"
#include "proctex/runtime/TexgenSamplers.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

uint32_t exprBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float exprFloat(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Truth is decided by the bits, not the value: only +0.0 is false. A -0.0 or a NaN counts as true,
// so operations that feed the tests have to avoid producing a stray -0.0.
bool exprTrue(float value) {
    return exprBits(value) != 0;
}

// A double result rounded once to binary32; beyond the largest float (and its half unit) it is infinite.
float exprRound(double value) {
    constexpr double kOverflow = 3.4028235677973366e38; // 2^128 - 2^103: rounds to infinity
    // C++ leaves the cast of a finite double beyond float's range undefined, so those values are
    // turned into infinities first. NaN and infinite inputs fail isfinite and go through the cast
    // unchanged.
    if (std::isfinite(value) && std::fabs(value) >= kOverflow) {
        return value > 0.0 ? INFINITY : -INFINITY;
    }
    return static_cast<float>(value);
}

// The integer part as a whole number has no sign of zero: adding +0.0 turns the -0.0 that trunc keeps
// (for -0.5 and -0.0) into +0.0, which the truth tests read as false.
float exprIntegerPart(float value) {
    return std::trunc(value) + 0.0f;
}

// Truncation moves negative values up, so they are corrected by one: -1.5 truncates to -1, which
// is above the value, and gives -2. A value that is already whole is returned as it is.
float exprFloor(float value) {
    const float whole = exprIntegerPart(value);
    return value < whole ? whole - 1.0f : whole;
}

// The mirror case of exprFloor: 1.25 truncates to 1, which is below the value, and gives 2, while
// -0.5 gives +0.0.
float exprCeil(float value) {
    const float whole = exprIntegerPart(value);
    return whole < value ? whole + 1.0f : whole;
}

// Copies the bytes, so the address needs no alignment; the caller must have checked that four
// bytes are there.
uint32_t exprReadWord(const uint8_t* at) {
    uint32_t word = 0;
    std::memcpy(&word, at, 4);
    return word;
}

// The state of one run: where the program may read and how deep the stack is.
struct ExprRun {
    TexgenEvalContext* context;
    const uint8_t* blobStart;
    const uint8_t* blobEnd;
    // The package's own values plus the extra slots behind them; variable operands are checked
    // against this sum.
    uint32_t globalSlots;
    float* stack;
    // Count of entries in use: the top is stack[depth - 1], and stack[depth] is the next free
    // slot.
    uint32_t depth;
};

bool exprNeed(const ExprRun& run, uint32_t entries) {
    return run.depth >= entries;
}

bool exprRoom(const ExprRun& run, uint32_t entries) {
    return run.depth + entries <= kTexgenStackUsable;
}

// A jump target: inside the blob and word aligned relative to the blob start (program words are).
bool exprJumpTarget(const ExprRun& run, const uint8_t* pc, int64_t words, const uint8_t** out) {
    // The caller's pc is already past the jump word, so the distance counts from the following
    // instruction. A jump word at byte 16 has pc at 20; a distance of -2 words lands on 20 - 8 =
    // 12.
    const int64_t at = (pc - run.blobStart) + words * 4;
    if (at < 0 || at + 4 > run.blobEnd - run.blobStart) {
        return false;
    }
    *out = run.blobStart + at;
    return true;
}

bool exprSample(ExprRun& run, uint32_t index, bool color) {
    const TexgenEvalContext* context = run.context;
    // A colour read pops two entries and pushes four, so it needs room for two more; a grey read
    // pops two and pushes one and never grows the stack.
    if (index >= context->samplerCount || context->samplers[index].pixels == nullptr || !exprNeed(run, 2) ||
        !exprRoom(run, color ? 2 : 0)) {
        return false;
    }
    // A sampler that names its image reads only pixels of the width the operation takes (a colour read of
    // a grey image would run past its pixels).
    const auto* image = static_cast<const TexgenImage*>(context->samplers[index].image);
    // The shift is the log2 of the pixel's bytes: 2 for four-byte colour, 1 for two-byte grey. A
    // sampler without an image pointer skips this test.
    if (image != nullptr && texFormatPixelShift(image->format) != (color ? 2u : 1u)) {
        return false;
    }
    // The program pushes u first and v second, so v is on top.
    const float v = run.stack[run.depth - 1];
    const float u = run.stack[run.depth - 2];
    run.depth -= 2;
    float values[4];
    if (color) {
        sampleColor(values, &context->samplers[index], u, v);
        for (int i = 0; i < 4; ++i) {
            run.stack[run.depth++] = values[i];
        }
    } else {
        sampleGray(values, &context->samplers[index], u, v);
        run.stack[run.depth++] = values[0];
    }
    return true;
}

// One operation without operands of its own that works on the top entries; false when it is not one or
// the stack does not allow it.
bool exprUnary(ExprRun& run, uint32_t opcode) {
    if (!exprNeed(run, 1)) {
        return false;
    }
    float& top = run.stack[run.depth - 1];
    switch (opcode) {
    case kOpNegate:
        // Subtracting from zero turns +0.0 into +0.0, where a plain sign flip would give -0.0,
        // which exprTrue reads as true.
        top = 0.0f - top;
        return true;
    case kOpReciprocal:
        top = 1.0f / top;
        return true;
    case kOpNot:
        top = exprTrue(top) ? 0.0f : kTexgenTrue;
        return true;
    case kOpNotNegative:
        // This test compares by value, unlike exprTrue: -0.0 and NaN are not below zero and so
        // give true.
        top = top < 0.0f ? 0.0f : kTexgenTrue;
        return true;
    case kOpAbs:
        top = exprFloat(exprBits(top) & 0x7FFFFFFFu);
        return true;
    case kOpFloor:
        top = exprFloor(top);
        return true;
    case kOpCeil:
        top = exprCeil(top);
        return true;
    case kOpCos:
        top = exprRound(std::cos(static_cast<double>(top)));
        return true;
    case kOpSin:
        top = exprRound(std::sin(static_cast<double>(top)));
        return true;
    case kOpSqrt:
        top = exprRound(std::sqrt(static_cast<double>(top)));
        return true;
    case kOpReciprocalSqrt:
        top = exprRound(1.0 / std::sqrt(static_cast<double>(top)));
        return true;
    case kOpLog:
        top = exprRound(std::log(static_cast<double>(top)));
        return true;
    case kOpExp:
        top = exprRound(std::exp(static_cast<double>(top)));
        return true;
    case kOpExpScaled: {
        const float scaled = top * kTexgenExpScale;
        top = exprRound(std::exp(static_cast<double>(scaled)));
        return true;
    }
    default:
        return false;
    }
}

bool exprBinary(ExprRun& run, uint32_t opcode) {
    if (!exprNeed(run, 2)) {
        return false;
    }
    // s0 is the top and s1 the entry below it, so the value pushed first is the left operand:
    // pushing 5, then 3, then subtracting gives 2.
    const float s0 = run.stack[run.depth - 1];
    const float s1 = run.stack[run.depth - 2];
    float result = 0.0f;
    switch (opcode) {
    case kOpAdd:
        result = s1 + s0;
        break;
    case kOpSubtract:
        result = s1 - s0;
        break;
    case kOpMultiply:
        result = s1 * s0;
        break;
    case kOpDivide:
        result = s1 / s0;
        break;
    case kOpAnd:
        result = exprTrue(s1) && exprTrue(s0) ? kTexgenTrue : 0.0f;
        break;
    case kOpOr:
        result = exprTrue(s1) || exprTrue(s0) ? kTexgenTrue : 0.0f;
        break;
    case kOpBinaryFunction:
        // The top entry is the y argument and the deeper one the x argument.
        result = exprRound(std::atan2(static_cast<double>(s0), static_cast<double>(s1)));
        break;
    default:
        return false;
    }
    // Two entries become one: the result replaces the deeper operand.
    --run.depth;
    run.stack[run.depth - 1] = result;
    return true;
}

} // namespace

int32_t texgenRunProgram(TexgenEvalContext* context, uint32_t programOffset, uint32_t multiplier,
                         uint32_t increment) {
    // The generator restarts here on every run, so a program that draws without kOpLoadSeed gets
    // the same sequence each time. The seed itself lives in the context header and carries changes
    // from one run to the next.
    uint32_t state = kTexgenRandomStart;
    return texgenRunProgramSeeded(context, programOffset, multiplier, increment, &context->header.seed,
                                  &state, false);
}

int32_t texgenRunProgramSeeded(TexgenEvalContext* context, uint32_t programOffset, uint32_t multiplier,
                               uint32_t increment, uint32_t* seed, uint32_t* generator,
                               bool skipUnknownOpcodes) {
    ExprRun run{context,
                context->header.blobStart,
                context->header.blobEnd,
                context->header.globalCount + kTexgenExtraGlobals,
                context->stack,
                0};
    const size_t blobSize = static_cast<size_t>(run.blobEnd - run.blobStart);
    // The start must be word aligned because later steps and jumps move by whole words and keep
    // that alignment. The sum is taken in size_t, so on a 64-bit build an offset near the top of
    // 32 bits cannot wrap round to a small one.
    if (programOffset % 4 != 0 || static_cast<size_t>(programOffset) + 4 > blobSize) {
        return -1;
    }
    uint32_t* globals = context->header.globals;
    const uint8_t* pc = run.blobStart + programOffset;
    // The generator works on a local copy that is written back only at kOpEnd. A failed run leaves
    // the caller's state as it was, but stores to globals and to the seed made before the failure
    // stay.
    uint32_t state = *generator;
    // Bounds backward jumps that would loop forever; running out of steps falls through to the
    // final -1. Skipped opcodes count as steps too.
    for (uint32_t steps = 0; steps < kTexgenMaxProgramSteps; ++steps) {
        if (pc + 4 > run.blobEnd) {
            return -1;
        }
        const uint32_t word = exprReadWord(pc);
        pc += 4;
        const uint32_t opcode = word & 0xFF;
        const uint32_t operand = word >> 16;
        if (opcode >= kTexgenOpcodeCount && skipUnknownOpcodes) {
            continue;
        }
        switch (opcode) {
        case kOpEnd:
            *generator = state;
            return static_cast<int32_t>(run.depth);
        case kOpPushLiteral:
            if (pc + 4 > run.blobEnd || !exprRoom(run, 1)) {
                return -1;
            }
            // The literal is the raw binary32 word after the instruction. The pc has to step over
            // it, or the value would be decoded as the next instruction.
            run.stack[run.depth++] = exprFloat(exprReadWord(pc));
            pc += 4;
            break;
        case kOpDrop:
            if (!exprNeed(run, 1)) {
                return -1;
            }
            --run.depth;
            break;
        case kOpDuplicate:
        case kOpOver: {
            const uint32_t reach = opcode == kOpDuplicate ? 1 : 2;
            if (!exprNeed(run, reach) || !exprRoom(run, 1)) {
                return -1;
            }
            run.stack[run.depth] = run.stack[run.depth - reach];
            ++run.depth;
            break;
        }
        case kOpLoadVariable:
        case kOpPushIntVariable:
            if (operand >= run.globalSlots || !exprRoom(run, 1)) {
                return -1;
            }
            // Globals are raw words: kOpLoadVariable takes the bits as a float, kOpPushIntVariable
            // converts a signed integer. A slot holding the word 3 gives 3.0 through the second,
            // but a tiny denormal through the first.
            run.stack[run.depth++] = opcode == kOpLoadVariable
                                         ? exprFloat(globals[operand])
                                         : static_cast<float>(static_cast<int32_t>(globals[operand]));
            break;
        case kOpStoreVariable:
            if (operand >= run.globalSlots || !exprNeed(run, 1)) {
                return -1;
            }
            // The value is stored as float bits and stays on the stack; a program that no longer
            // needs it must drop it.
            globals[operand] = exprBits(run.stack[run.depth - 1]);
            ++run.context->variableStores;
            break;
        case kOpJump:
            // The operand is signed here, so this is the jump that can go backwards; kOpJumpIfTrue
            // passes it unsigned and only goes forward.
            if (!exprJumpTarget(run, pc, static_cast<int16_t>(operand), &pc)) {
                return -1;
            }
            break;
        case kOpJumpIfTrue: {
            if (!exprNeed(run, 1)) {
                return -1;
            }
            // The condition is popped whether or not the jump is taken, so both paths continue at
            // the same depth.
            const bool taken = exprTrue(run.stack[--run.depth]);
            if (taken && !exprJumpTarget(run, pc, operand, &pc)) {
                return -1;
            }
            break;
        }
        case kOpRandom:
            if (!exprNeed(run, 1)) {
                return -1;
            }
            // Unsigned arithmetic wraps modulo 2^32, as the generator needs. The low 24 bits
            // convert to float exactly and give a factor from 0 up to but not including 1. From
            // state 0 the runtime pair gives 1013904223, whose low 24 bits are 7271263, so a top
            // entry of 10 becomes about 4.334.
            state = state * multiplier + increment;
            run.stack[run.depth - 1] =
                static_cast<float>(state & 0xFFFFFFu) * (1.0f / 16777216.0f) * run.stack[run.depth - 1];
            break;
        case kOpPolar:
            if (!exprNeed(run, 2)) {
                return -1;
            }
            // The radius is the deeper entry and the angle the top; r cos a and r sin a replace
            // them and the depth stays the same. The function writes four floats, so the two slots
            // above the top are overwritten as well.
            computePolarPair(&run.stack[run.depth - 2], &run.stack[run.depth - 2]);
            break;
        case kOpLoadSeed:
            state = *seed;
            break;
        case kOpSetSeed:
        case kOpAddToSeed: {
            if (!exprNeed(run, 1)) {
                return -1;
            }
            // The seed takes the entry's bit pattern, not its numeric value: adding 1.0 raises the
            // seed by 0x3F800000.
            const uint32_t bits = exprBits(run.stack[--run.depth]);
            *seed = opcode == kOpSetSeed ? bits : *seed + bits;
            break;
        }
        case kOpPushZero:
        case kOpPushOne:
            if (!exprRoom(run, 1)) {
                return -1;
            }
            run.stack[run.depth++] = opcode == kOpPushZero ? 0.0f : 1.0f;
            break;
        case kOpSampleGray:
        case kOpSampleColor:
            if (!exprSample(run, operand, opcode == kOpSampleColor)) {
                return -1;
            }
            break;
        default:
            // The order is free of side effects, since exprUnary changes nothing when it refuses.
            // If both refuse, the opcode is unknown or the stack too shallow, and the run ends as
            // bad.
            if (!exprUnary(run, opcode) && !exprBinary(run, opcode)) {
                return -1;
            }
            break;
        }
    }
    return -1;
}

// Takes a radius and an angle in radians; out needs room for four floats.
void computePolarPair(const float* in, float* out) {
    // Both lanes approximate cos(2 pi x) of a whole-turn x: lane 0 at the angle (r cos a, the deeper
    // result), lane 1 a quarter turn behind it (r sin a).
    constexpr float kTurnsPerRadian = 0.159154937f; // 1 / (2 pi)
    constexpr float kLaneOffsets[2] = {0.0f, -0.25f};
    constexpr float kC1 = -6.28318548f; // -(2 pi)
    constexpr float kC3 = 41.3417015f;  // (2 pi)^3 / 3!
    constexpr float kC5 = -81.6052475f; // -(2 pi)^5 / 5!
    constexpr float kC7 = 76.7058563f;  // (2 pi)^7 / 7!
    const float radius = in[0];
    const float angle = in[1];
    float lanes[2];
    for (int lane = 0; lane < 2; ++lane) {
        const float scaled = angle * kTurnsPerRadian;
        const float x = scaled + kLaneOffsets[lane];
        // Cosine is even and repeats each turn, so the sign and the whole turns can be dropped.
        const float magnitude = std::fabs(x);
        const float t = magnitude - std::floor(magnitude);
        const float oneMinus = 1.0f - t;
        // Folds the turn to its distance from the nearest whole turn (0 to 0.5) and centres that
        // on zero, so y stays within a quarter turn, where the short polynomial for -sin(2 pi y)
        // holds. At angle 0, lane 0 has y = -0.25 and p of about 0.9998; lane 1 has y = 0 and
        // gives 0.
        const float y = (t < oneMinus ? t : oneMinus) - 0.25f;
        const float y2 = y * y;
        float p = kC7 * y2;
        p = p + kC5;
        p = p * y2;
        p = p + kC3;
        p = p * y2;
        p = p + kC1;
        p = p * y;
        lanes[lane] = radius * p;
    }
    // Both inputs were copied to locals before this point, so in and out may be the same address,
    // as they are for kOpPolar.
    out[0] = lanes[0];
    out[1] = lanes[1];
    out[2] = lanes[0];
    out[3] = lanes[1];
}

// Fills only the kind, the size byte and the low nibble of the flags, which gets the top three
// bits of the third byte: 0xA0 gives 5. The high nibble is kept from the caller, who must have set
// it beforehand; evaluateOutputSize tests it for the rectangle.
void decodeNodeHeader(const uint8_t* source, NodeHeader* header) {
    header->kind = source[0] & 0x7F;
    header->sizeByte = source[1];
    header->flags = static_cast<uint8_t>((header->flags & 0xF0) | (source[2] >> 5));
}

namespace {

// True when n bytes can be read at the cursor; otherwise the cursor moves to the blob end, so that every
// later read of the stream takes its default too.
bool exprStreamHas(const TexgenEvalContext* context, const uint8_t** cursor, size_t bytes) {
    const uint8_t* end = context->header.blobEnd;
    // The two order tests come first: a cursor beyond the end would give a negative difference,
    // which as size_t looks like plenty of bytes.
    if (*cursor < context->header.blobStart || *cursor > end || static_cast<size_t>(end - *cursor) < bytes) {
        *cursor = end;
        return false;
    }
    return true;
}

// Runs the program whose offset is at the cursor (the cursor moves past it) and gives the stack depth it
// left, -1 when it was bad or could not be read.
int32_t exprRunAtCursor(TexgenEvalContext* context, const uint8_t** cursor) {
    if (!exprStreamHas(context, cursor, 4)) {
        return -1;
    }
    const uint32_t offset = exprReadWord(*cursor);
    *cursor += 4;
    // The offset is consumed before the run, so a bad program costs only its own parameter and the
    // next one is still read from the right place.
    return texgenRunProgram(context, offset, kTexgenRandomMultiplier, kTexgenRandomIncrement);
}

uint32_t exprSizeNibble(float value) {
    float v = value + kTexgenSizeRounding;
    // Written as a negated test so that NaN also takes the lower bound and becomes 0, rather than
    // reaching the integer cast.
    if (!(v >= kTexgenSizeRounding)) {
        v = kTexgenSizeRounding;
    }
    if (v > kTexgenSizeLargestLog2) {
        v = kTexgenSizeLargestLog2;
    }
    return static_cast<uint32_t>(v);
}

} // namespace

void evaluateOutputSize(TexgenEvalContext* context, const uint8_t** cursor, int runProgram,
                        NodeHeader* header) {
    if (runProgram != 0) {
        const int32_t depth = exprRunAtCursor(context, cursor);
        // With fewer than two results the size byte from the header stands. Otherwise the height
        // is on top and the width below it: 9 and 8 pack to 0x98.
        if (depth >= 2) {
            const uint32_t width = exprSizeNibble(context->stack[depth - 2]);
            const uint32_t height = exprSizeNibble(context->stack[depth - 1]);
            header->sizeByte = static_cast<uint8_t>(width << 4 | height);
        }
    }
    // The rectangle follows the size program in the stream, so it is read second. When it is cut
    // short, header->rect keeps its earlier contents.
    if ((header->flags & 0xF0) != 0) {
        if (exprStreamHas(context, cursor, 8)) {
            for (int i = 0; i < 4; ++i) {
                uint16_t value = 0;
                std::memcpy(&value, *cursor + 2 * i, 2);
                header->rect[i] = value;
            }
            *cursor += 8;
        }
    }
    // Published even when no program ran, as float bits, since kOpLoadVariable reads them that
    // way. A size byte of 0x98 stores 512, 256, 9 and 8.
    uint32_t* globals = context->header.globals;
    const uint32_t w = header->sizeByte >> 4;
    const uint32_t h = header->sizeByte & 0x0F;
    globals[kGlobalOutputWidth] = exprBits(static_cast<float>(1u << w));
    globals[kGlobalOutputHeight] = exprBits(static_cast<float>(1u << h));
    globals[kGlobalLog2Width] = exprBits(static_cast<float>(w));
    globals[kGlobalLog2Height] = exprBits(static_cast<float>(h));
}

const float* runExpression(TexgenEvalContext* context, const uint8_t* program) {
    const uint8_t* start = context->header.blobStart;
    if (program < start || program >= context->header.blobEnd) {
        return nullptr;
    }
    const int32_t depth = texgenRunProgram(context, static_cast<uint32_t>(program - start),
                                           kTexgenRandomMultiplier, kTexgenRandomIncrement);
    // An empty stack has no top entry to point at.
    if (depth < 1) {
        return nullptr;
    }
    // Points into the context's shared stack, so the value must be read before another program
    // runs.
    return &context->stack[depth - 1];
}

// A mode other than constant or program gives the default and leaves the cursor where it is.
float evaluateFloatParam(TexgenEvalContext* context, const uint8_t** cursor, uint32_t mode,
                         float defaultValue) {
    if (mode == kParamConstant) {
        if (!exprStreamHas(context, cursor, 4)) {
            return defaultValue;
        }
        const float value = exprFloat(exprReadWord(*cursor));
        *cursor += 4;
        return value;
    }
    if (mode == kParamProgram) {
        const int32_t depth = exprRunAtCursor(context, cursor);
        return depth >= 1 ? context->stack[depth - 1] : defaultValue;
    }
    return defaultValue;
}

namespace {

// The top count entries, deepest first, when the program left them; else the defaults.
void exprCopyResults(const TexgenEvalContext* context, int32_t depth, uint32_t count, const float* defaults,
                     float* out) {
    // The count is cast to signed so that a failed run's -1 compares as smaller; unsigned, it
    // would pass as a huge depth. With depth 5 and count 4, entries 1 to 4 are copied and the
    // deepest is ignored.
    if (depth >= static_cast<int32_t>(count)) {
        std::memcpy(out, &context->stack[depth - static_cast<int32_t>(count)], 4 * count);
    } else {
        std::memcpy(out, defaults, 4 * count);
    }
}

} // namespace

void evaluateFloatVectorParam(TexgenEvalContext* context, const uint8_t** cursor, uint32_t mode,
                              uint32_t count, const float* defaults, float* out) {
    if (mode == kParamConstant) {
        // All or nothing: if the stream is too short for the whole vector, no part of it is used
        // and the defaults are copied below.
        if (exprStreamHas(context, cursor, 4 * static_cast<size_t>(count))) {
            std::memcpy(out, *cursor, 4 * count);
            *cursor += 4 * count;
            return;
        }
    } else if (mode == kParamProgram) {
        exprCopyResults(context, exprRunAtCursor(context, cursor), count, defaults, out);
        return;
    }
    std::memcpy(out, defaults, 4 * count);
}

void evaluatePairParam(TexgenEvalContext* context, const uint8_t** cursor, uint32_t mode,
                       NodeHeader* header) {
    const float defaults[2] = {exprFloat(kTexgenDefaultPair[0]), exprFloat(kTexgenDefaultPair[1])};
    float values[2];
    if (mode == kParamConstant) {
        if (exprStreamHas(context, cursor, 8)) {
            // The header keeps the pair as raw words, so the stored floats are copied bit for bit;
            // users turn them back into floats.
            std::memcpy(header->pair, *cursor, 8);
            *cursor += 8;
            return;
        }
        std::memcpy(values, defaults, 8);
    } else if (mode == kParamProgram) {
        exprCopyResults(context, exprRunAtCursor(context, cursor), 2, defaults, values);
    } else {
        std::memcpy(values, defaults, 8);
    }
    std::memcpy(header->pair, values, 8);
}

void evaluateColorParam(TexgenEvalContext* context, const uint8_t** cursor, uint32_t mode,
                        const float* defaults, float* out) {
    if (mode == kParamPackedColor) {
        if (exprStreamHas(context, cursor, 4)) {
            for (int i = 0; i < 4; ++i) {
                // Bytes map to 0..1 in stream order: 51 gives 0.2 and 255 gives 1. This form takes
                // four bytes of the stream, the constant form sixteen.
                out[i] = static_cast<float>((*cursor)[i]) / kTexgenColorByteDivisor;
            }
            *cursor += 4;
            return;
        }
    } else if (mode == kParamConstant) {
        if (exprStreamHas(context, cursor, 16)) {
            std::memcpy(out, *cursor, 16);
            *cursor += 16;
            return;
        }
    } else if (mode == kParamProgram) {
        exprCopyResults(context, exprRunAtCursor(context, cursor), 4, defaults, out);
        return;
    }
    std::memcpy(out, defaults, 16);
}

// The rectangle's values are fractions of a side in units of 1/32768, and the shift scales them to
// pixels, rounding down. For a side of 512 (log2 9) the shift is 6: 32768 gives 512 and 16384
// gives 256.
void convertRectToPixels(const uint16_t* rect, int32_t* out, uint8_t sizeByte) {
    const uint32_t w = sizeByte >> 4;
    const uint32_t h = sizeByte & 0x0F;
    // Sides above 2^15 would shift by a negative count; they do not occur (kTexgenMaxLog2Side).
    const uint32_t shiftX = w <= 15 ? 15 - w : 0;
    const uint32_t shiftY = h <= 15 ? 15 - h : 0;
    out[0] = static_cast<int32_t>(rect[0] >> shiftX);
    out[1] = static_cast<int32_t>(rect[1] >> shiftY);
    out[2] = static_cast<int32_t>(rect[2] >> shiftX);
    out[3] = static_cast<int32_t>(rect[3] >> shiftY);
}

} // namespace vireo
