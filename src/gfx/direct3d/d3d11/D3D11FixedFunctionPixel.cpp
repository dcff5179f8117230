// The fixed-function pixel program generator: per stage a texture sample and the colour and alpha
// combiners, then the alpha test, the separate specular term and fog.

#include "core/names/NameId.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"
#include "gfx/shaders/ShaderPassState.h"

namespace vireo {
namespace {

// The signed bias that re-centres colours, and the dot product's and the quadrupling scale.
constexpr float kPixelSignedBias = -0.5f;
constexpr float kPixelQuadScale = 4.0f;
// What the never test discards with, and what level-9 texkill removes (any negative component).
constexpr float kPixelDiscardAlways = -1.0f;
// Zero is not negative, so a texkill fed with this value leaves the pixel alive.
constexpr float kPixelKeep = 0.0f;

// Offsets are in bytes and a constant register is 16 bytes wide, so the division gives the
// register index.
constexpr uint32_t kPixelRegAlphaReference = kFixedFunctionPixelAlphaReferenceOffset / 16;
constexpr uint32_t kPixelRegFogColor = kFixedFunctionPixelFogColorOffset / 16;
// The vertex generator drops fog at the same count. Both programs number colour, specular and
// texture coordinates in the same order, so the two limits have to change together.
constexpr uint32_t kPixelFogInputLimit = 8;

// Combiner sources and modifiers.
constexpr int32_t kCombinerSourcePrevious = 0;
constexpr int32_t kCombinerSourceTexture = 1;
constexpr int32_t kCombinerSourceConstant = 2;
constexpr int32_t kCombinerModifierAlphaReplicate = 1;
constexpr int32_t kCombinerModifierOneMinus = 2;
// Bit 15 marks a word with three sources, and bits 13 and 14 then pick its kind.
constexpr uint32_t kCombinerThreeSourceBit = 0x8000u;
constexpr uint32_t kCombinerThreeSourceKindShift = 13;
// The operations of the three-source kinds: blend, multiply-add, multiply-add signed, multiply-subtract.
constexpr int32_t kCombinerThreeSourceOperations[4] = {5, 8, 10, 9};
constexpr int32_t kCombinerOpReplace = 0;
constexpr int32_t kCombinerOpModulate = 1;
constexpr int32_t kCombinerOpAdd = 2;
constexpr int32_t kCombinerOpAddSigned = 3;
constexpr int32_t kCombinerOpSubtract = 4;
constexpr int32_t kCombinerOpBlend = 5;
constexpr int32_t kCombinerOpDotColor = 6;
constexpr int32_t kCombinerOpDotAll = 7;
constexpr int32_t kCombinerOpMultiplyAdd = 8;
constexpr int32_t kCombinerOpMultiplySubtract = 9;
constexpr int32_t kCombinerOpMultiplyAddSigned = 10;

// Which components a combiner pass writes: xyzw, xyz alone, or w alone.
constexpr uint32_t kCombinerPartBoth = 0;
constexpr uint32_t kCombinerPartColor = 1;
constexpr uint32_t kCombinerPartAlpha = 2;

// A register operand: the file letter (v input, r temporary, c constant), the index in that file
// and the swizzle it is read with.
struct PixelSource {
    char file;
    uint32_t index;
    uint32_t swizzle;
};

void pixelRecordVector(BuiltinVectorBindingList& bindings, int32_t vector, uint32_t offset, int32_t size) {
    bindings.bindings.pushBack({vector, static_cast<int32_t>(offset), size});
}

// Register convention of the combiners: r0 carries the running result from stage to stage and r1
// holds the current stage's texture sample. At stage 0 nothing has been written to r0 yet, so
// "previous" means the vertex colour in v0. The constant of stage n sits in register n of buffer
// 0, which has to match the 16 * stage offset recorded in pixelEmitStage.
PixelSource pixelBindSource(int32_t selector, uint32_t stage) {
    switch (selector) {
    case kCombinerSourcePrevious:
        return stage == 0 ? PixelSource{'v', 0, kSwizzleXYZW} : PixelSource{'r', 0, kSwizzleXYZW};
    case kCombinerSourceTexture:
        return {'r', 1, kSwizzleXYZW};
    case kCombinerSourceConstant:
        return {'c', makeConstantRegister(0, stage), kSwizzleXYZW};
    default:
        return {'v', 0, kSwizzleXYZW};
    }
}

// Returns the emitter so that calls can nest. The innermost call appends its operand first, so
// nested calls read from the inside out.
DualProgramEmitter& pixelSource(DualProgramEmitter& e, const PixelSource& s, bool negate = false) {
    return e.source(s.file, s.index, s.swizzle, negate);
}

// Writes the operation's result to r0 under the mask. A source may itself be r0, so operations
// that need an intermediate value put it in the scratch register and leave r0 intact until the
// sources have been read. The dot products use scratch and scratch + 1, so both must be free.
void pixelEmitOperation(DualProgramEmitter& e, int32_t operation, uint32_t mask, const PixelSource s[3],
                        uint32_t scratch) {
    const float h = kPixelSignedBias;
    const float q = kPixelQuadScale;
    switch (operation) {
    case kCombinerOpReplace: {
        // An alpha-only copy reads the alpha replicated: the translation to SPIR-V stores a whole-vector
        // copy whole, whatever the write mask, and would overwrite the colour.
        PixelSource alpha = s[0];
        if (mask == kMaskW) {
            alpha.swizzle = kSwizzleWWWW;
        }
        pixelSource(e.beginInstruction(kSm4OpMov).destination('r', 0, mask), alpha);
        break;
    }
    case kCombinerOpModulate:
        pixelSource(pixelSource(e.beginInstruction(kSm4OpMul).destination('r', 0, mask), s[0]), s[1]);
        break;
    case kCombinerOpAdd:
        pixelSource(pixelSource(e.beginInstruction(kSm4OpAdd).destination('r', 0, mask), s[0]), s[1]);
        break;
    // s0 + s1 - 0.5, for example 0.75 + 0.5 - 0.5 = 0.75. The second add works on r0 in place
    // under the same mask.
    case kCombinerOpAddSigned:
        pixelSource(pixelSource(e.beginInstruction(kSm4OpAdd).destination('r', 0, mask), s[0]), s[1]);
        e.beginInstruction(kSm4OpAdd)
            .destination('r', 0, mask)
            .source('r', 0, kSwizzleXYZW)
            .immediateVector(h, h, h, h);
        break;
    case kCombinerOpSubtract:
        pixelSource(pixelSource(e.beginInstruction(kSm4OpAdd).destination('r', 0, mask), s[0]), s[1], true);
        break;
    // (s0 - s1) * s2 + s1, so s2 = 1 gives s0 and s2 = 0 gives s1. With s0 = 1, s1 = 0.2 and s2 =
    // 0.25 the result is 0.8 * 0.25 + 0.2 = 0.4. The difference goes to the scratch because s1 is
    // read again by the second instruction and may be r0.
    case kCombinerOpBlend:
        pixelSource(pixelSource(e.beginInstruction(kSm4OpAdd).destination('r', scratch, mask), s[0]), s[1],
                    true);
        pixelSource(
            pixelSource(
                e.beginInstruction(kSm4OpMad).destination('r', 0, mask).source('r', scratch, kSwizzleXYZW),
                s[2]),
            s[1]);
        break;
    case kCombinerOpDotColor:
    // Both forms take the dot product of the colour components; they differ in whether the result
    // also lands in alpha. The mask argument is not used here, because the caller widens a dot
    // product to the whole vector.
    case kCombinerOpDotAll: {
        pixelSource(e.beginInstruction(kSm4OpAdd).destination('r', scratch, kMaskXYZW), s[0])
            .immediateVector(h, h, h, h);
        pixelSource(e.beginInstruction(kSm4OpAdd).destination('r', scratch + 1, kMaskXYZW), s[1])
            .immediateVector(h, h, h, h);
        const uint32_t dotMask = operation == kCombinerOpDotColor ? kMaskXYZ : kMaskXYZW;
        e.beginInstruction(kSm4OpDp3)
            .destination('r', 0, dotMask)
            .source('r', scratch, kSwizzleXYZW)
            .source('r', scratch + 1, kSwizzleXYZW);
        // Two biased operands carry a factor of one half each, so four restores the range. Two
        // inputs of (1, 0.5, 0.5) become (0.5, 0, 0), their dot product is 0.25, and 0.25 * 4 = 1.
        e.beginInstruction(kSm4OpMul)
            .destination('r', 0, dotMask)
            .source('r', 0, kSwizzleXYZW)
            .immediateVector(q, q, q, q);
        // The colour-only form passes on the first source's alpha. This still works when that
        // source is r0, since the instructions before it wrote xyz and left w alone.
        if (operation == kCombinerOpDotColor) {
            e.beginInstruction(kSm4OpMov)
                .destination('r', 0, kMaskW)
                .source(s[0].file, s[0].index, kSwizzleWWWW);
        }
        break;
    }
    case kCombinerOpMultiplyAdd:
    case kCombinerOpMultiplySubtract:
    case kCombinerOpMultiplyAddSigned:
        // s0 * s2 + s1, or minus s1 for the subtracting form. The factor is the third source, so
        // the operands are appended in the order 0, 2, 1.
        pixelSource(
            pixelSource(pixelSource(e.beginInstruction(kSm4OpMad).destination('r', 0, mask), s[0]), s[2]),
            s[1], operation == kCombinerOpMultiplySubtract);
        // The signed form takes another 0.5 off the sum.
        if (operation == kCombinerOpMultiplyAddSigned) {
            e.beginInstruction(kSm4OpAdd)
                .destination('r', 0, mask)
                .source('r', 0, kSwizzleXYZW)
                .immediateVector(h, h, h, h);
        }
        break;
    default:
        break;
    }
}

// Applies the stage's output scale to r0 in place, on the components the operation wrote. Doubling
// adds r0 to itself and so needs no constant; a scale other than 2 or 4 emits nothing.
void pixelEmitScale(DualProgramEmitter& e, int32_t scale, uint32_t mask) {
    if (scale == 2) {
        e.beginInstruction(kSm4OpAdd)
            .destination('r', 0, mask)
            .source('r', 0, kSwizzleXYZW)
            .source('r', 0, kSwizzleXYZW);
    } else if (scale == 4) {
        const float q = kPixelQuadScale;
        e.beginInstruction(kSm4OpMul)
            .destination('r', 0, mask)
            .source('r', 0, kSwizzleXYZW)
            .immediateVector(q, q, q, q);
    }
}

// ---- stages ----

struct PixelContext {
    // State shared by the emitting functions of one program. The emitter and the builder feed the
    // same program: the emitter writes an instruction to both streams unless sm4Only is set, and
    // direct builder calls add the level 9 counterpart.
    const D3D11FixedFunctionKey& key;
    BuiltinVectorBindingList& bindings;
    DxbcShaderBuilder* builder;
    DualProgramEmitter emitter;
    // The next free v register. Register 0 is the vertex colour, and pixelEmitBody starts at 2
    // when the specular colour takes register 1.
    uint32_t nextInput = 1;
};

// Leaves the stage's texture sample in r1. It reads nextInput without advancing it; pixelEmitStage
// does that once the stage is finished.
void pixelEmitSample(PixelContext& c, uint32_t stage) {
    const uint32_t bit = 1u << stage;
    const uint32_t input = c.nextInput;
    DualProgramEmitter& e = c.emitter;
    uint32_t dimension = kDxbcResourceTexture2D;
    // A stage marked in both masks is treated as a volume texture, because that test comes first.
    if ((c.key.volumeMask & bit) != 0) {
        dimension = kDxbcResourceTexture3D;
    } else if ((c.key.cubeMask & bit) != 0) {
        dimension = kDxbcResourceTextureCube;
    }
    // Projection applies to 2D textures alone; the projected bit has no effect on volume and cube
    // stages. A projected coordinate needs x, y and the divisor w, so z is left out of the input
    // mask.
    const bool projected = dimension == kDxbcResourceTexture2D && (c.key.projectedMask & bit) != 0;
    const uint32_t mask = dimension != kDxbcResourceTexture2D ? kMaskXYZ : (projected ? kMaskXYW : kMaskXY);
    c.builder->addInput(kDxbcTexCoordName, stage, input, mask);
    c.builder->declareSampler(stage, dimension);
    char coordinateFile = 'v';
    uint32_t coordinate = input;
    uint32_t swizzle = dimension != kDxbcResourceTexture2D ? kSwizzleXYZX : kSwizzleXYXX;
    if (projected) {
        // Shader model 4 divides directly. While the flag is set the instruction stays out of the
        // level 9 stream, and it has to be cleared again before the shared sample below.
        e.sm4Only = 1;
        e.beginInstruction(kSm4OpDiv)
            .destination('r', 1, kMaskXY)
            .source('v', input, kSwizzleXYXX)
            .source('v', input, kSwizzleWWWW);
        e.sm4Only = 0;
        DxbcShaderBuilder* b = c.builder;
        // The level 9 form of the same division: the reciprocal of w goes to r1.w, then multiplies
        // xy. A coordinate with x = 2, y = 1, w = 4 gives 0.25, then (0.5, 0.25). Both streams end
        // with the result in r1.xy, so one sample instruction serves both.
        b->beginLevel9Instruction(kLevel9OpRcp, false, 0);
        b->level9DestOperand('r', 1, kMaskW);
        b->level9SourceOperand('v', input, kSwizzleWWWW, false);
        b->beginLevel9Instruction(kLevel9OpMul, false, 0);
        b->level9DestOperand('r', 1, kMaskXY);
        b->level9SourceOperand('v', input, kSwizzleXYXX, false);
        b->level9SourceOperand('r', 1, kSwizzleWWWW, false);
        coordinateFile = 'r';
        coordinate = 1;
    }
    // The sample may overwrite the r1 that held its own coordinate, as the coordinate is not
    // needed afterwards. Texture and sampler slot both equal the stage number.
    e.beginInstruction(kSm4OpSample)
        .destination('r', 1, kMaskXYZW)
        .source(coordinateFile, coordinate, swizzle)
        .source('t', stage, kSwizzleXYZW)
        .source('s', stage, kSwizzleXYZW);
}

// Samples first, then combines, since the combiner expects the sample in r1.
void pixelEmitStage(PixelContext& c, uint32_t stage) {
    pixelEmitSample(c, stage);
    const uint32_t colorWord = c.key.colorCombiners[stage];
    const uint32_t alphaWord = c.key.alphaCombiners[stage];
    uint32_t readsConstant = 0;
    // Identical words are emitted once for the whole vector. Otherwise the colour pass comes
    // first; outside the dot products it writes xyz alone, so the alpha pass still finds the
    // previous stage's alpha in r0.w.
    if (colorWord == alphaWord) {
        readsConstant = emitTextureStageCombiner(c.emitter, stage, colorWord, kCombinerPartBoth);
    } else {
        readsConstant = emitTextureStageCombiner(c.emitter, stage, colorWord, kCombinerPartColor);
        readsConstant |= emitTextureStageCombiner(c.emitter, stage, alphaWord, kCombinerPartAlpha);
    }
    // The constant is bound when a combiner names it. Stage 2, for example, is recorded at byte
    // 32, which is the register 2 that pixelBindSource reads.
    if ((readsConstant & 0xFFu) != 0) {
        pixelRecordVector(c.bindings, kBuiltinVectorStageConstant0 + static_cast<int32_t>(stage), 16 * stage,
                          16);
    }
    ++c.nextInput;
}

// ---- alpha test ----

struct AlphaTestRow {
    uint32_t comparison;   // shader model 4: writes r1.x non-zero where the test fails
    bool alphaFirst;       // operand order: alpha then reference, or reference then alpha
    bool referenceNegated; // level 9: x = reference - alpha, or alpha - reference
    bool squared;          // level 9: x = -(reference - alpha)^2 (equal and not equal)
    float whenNonNegative; // level 9 cmp: the value where x >= 0 (0 keeps, negative discards)
    float whenNegative;
};

// Rows for functions 2-7 (less, equal, less-equal, greater, not-equal, greater-equal).
constexpr AlphaTestRow kAlphaTestRows[6] = {
    {kSm4OpGe, true, true, false, kPixelDiscardAlways, kPixelKeep},   // less fails where alpha >= ref
    {kSm4OpNe, true, false, true, kPixelKeep, kPixelDiscardAlways},   // equal fails where alpha != ref
    {kSm4OpLt, false, false, false, kPixelKeep, kPixelDiscardAlways}, // less-equal fails where ref < alpha
    {kSm4OpGe, false, false, false, kPixelDiscardAlways, kPixelKeep}, // greater fails where ref >= alpha
    {kSm4OpEq, true, false, true, kPixelDiscardAlways, kPixelKeep},   // not-equal fails where alpha == ref
    {kSm4OpLt, true, true, false, kPixelKeep, kPixelDiscardAlways},   // greater-equal fails where alpha < ref
};

// Discards unconditionally. The shader model 4 discard takes a non-zero immediate, while texkill
// tests a register, so level 9 first moves the constant into r1.
void pixelEmitAlphaNever(PixelContext& c) {
    DualProgramEmitter& e = c.emitter;
    e.sm4Only = 1;
    e.beginInstruction(kSm4OpDiscard).immediateScalar(kPixelDiscardAlways);
    e.sm4Only = 0;
    DxbcShaderBuilder* b = c.builder;
    const uint32_t discard = b->level9ConstantFloat(kPixelDiscardAlways, kPixelDiscardAlways,
                                                    kPixelDiscardAlways, kPixelDiscardAlways);
    b->beginLevel9Instruction(kLevel9OpMov, false, 0);
    b->level9DestOperand('r', 1, kMaskXYZW);
    b->level9SourceOperand('c', discard, kSwizzleXYZW, false);
    b->beginLevel9Instruction(kLevel9OpTexkill, false, 0);
    b->level9DestOperand('r', 1, kMaskXYZW);
}

// Emits one comparison in two forms. For "less" with alpha 0.7 and reference 0.5, shader model 4
// finds 0.7 >= 0.5 and discards; level 9 computes x = 0.7 - 0.5 = 0.2, selects -1 because x is not
// negative, and texkill removes the pixel. r1 is free here because the stages are finished.
void pixelEmitAlphaCompare(PixelContext& c, const AlphaTestRow& row) {
    DualProgramEmitter& e = c.emitter;
    const uint32_t reference = makeConstantRegister(0, kPixelRegAlphaReference);
    e.sm4Only = 1;
    e.beginInstruction(row.comparison).destination('r', 1, kMaskX);
    if (row.alphaFirst) {
        e.source('r', 0, kSwizzleWWWW).source('c', reference, kSwizzleXXXX);
    } else {
        e.source('c', reference, kSwizzleXXXX).source('r', 0, kSwizzleWWWW);
    }
    e.beginInstruction(kSm4OpDiscard).destination('r', 1, kMaskX);
    e.sm4Only = 0;
    DxbcShaderBuilder* b = c.builder;
    // Exactly one of the two operands is negated, which makes the add a subtraction. Direct level
    // 9 calls take the plain register index, whereas the emitter takes the value from
    // makeConstantRegister.
    b->beginLevel9Instruction(kLevel9OpAdd, false, 0);
    b->level9DestOperand('r', 1, kMaskX);
    b->level9SourceOperand('c', kPixelRegAlphaReference, kSwizzleXXXX, row.referenceNegated);
    b->level9SourceOperand('r', 0, kSwizzleWWWW, !row.referenceNegated);
    // Level 9 cmp can only test the sign, so equality is tested on the negated square: it is 0
    // where alpha equals the reference and negative elsewhere. A difference of 0.2 in either
    // direction gives -0.04.
    if (row.squared) {
        b->beginLevel9Instruction(kLevel9OpMul, false, 0);
        b->level9DestOperand('r', 1, kMaskX);
        b->level9SourceOperand('r', 1, kSwizzleXXXX, false);
        b->level9SourceOperand('r', 1, kSwizzleXXXX, false);
    }
    const float a = row.whenNonNegative;
    const float n = row.whenNegative;
    b->beginLevel9Instruction(kLevel9OpCmp, false, 0);
    // The result fills r1 completely. A leftover negative value in y, z or w could otherwise make
    // texkill remove a pixel that passed.
    b->level9DestOperand('r', 1, kMaskXYZW);
    b->level9SourceOperand('r', 1, kSwizzleXXXX, row.squared);
    b->level9SourceOperand('c', b->level9ConstantFloat(a, a, a, a), kSwizzleXYZW, false);
    b->level9SourceOperand('c', b->level9ConstantFloat(n, n, n, n), kSwizzleXYZW, false);
    b->beginLevel9Instruction(kLevel9OpTexkill, false, 0);
    b->level9DestOperand('r', 1, kMaskXYZW);
}

// Function 0 and functions from "always" upwards emit nothing and bind no reference value.
void pixelEmitAlphaTest(PixelContext& c) {
    const uint32_t function = c.key.alphaTestFunction;
    if (function == 0 || function >= kFixedFunctionAlphaAlways) {
        return;
    }
    pixelRecordVector(c.bindings, kBuiltinVectorAlphaReference, kFixedFunctionPixelAlphaReferenceOffset, 4);
    if (function == kFixedFunctionAlphaNever) {
        pixelEmitAlphaNever(c);
    } else {
        // The table starts at "less", so function 3, equal, picks row 3 - 2 = 1. Zero, never and
        // always have been handled above, which keeps the index within the six rows.
        pixelEmitAlphaCompare(c, kAlphaTestRows[function - kFixedFunctionAlphaLess]);
    }
}

// Computes (colour - fog) * f + fog in place, where f = 1 keeps the colour and f = 0 gives pure
// fog. Colour 0.8, fog 0.2 and f = 0.25 give 0.6 * 0.25 + 0.2 = 0.35. Alpha is masked out and
// stays as the stages left it.
void pixelEmitFog(PixelContext& c) {
    const uint32_t input = c.nextInput++;
    c.builder->addInput(kDxbcFogName, 0, input, kMaskX);
    pixelRecordVector(c.bindings, kBuiltinVectorFogColor, kFixedFunctionPixelFogColorOffset, 16);
    const uint32_t fogColor = makeConstantRegister(0, kPixelRegFogColor);
    DualProgramEmitter& e = c.emitter;
    e.beginInstruction(kSm4OpAdd)
        .destination('r', 0, kMaskXYZ)
        .source('r', 0, kSwizzleXYZX)
        .source('c', fogColor, kSwizzleXYZX, true);
    e.beginInstruction(kSm4OpMad)
        .destination('r', 0, kMaskXYZ)
        .source('r', 0, kSwizzleXYZX)
        .source('v', input, kSwizzleXXXX)
        .source('c', fogColor, kSwizzleXYZX);
}

// Keeps the running colour in r0 from the first stage to the final move to o0. Specular is added
// before fog so that highlights fade with the distance too.
void pixelEmitBody(PixelContext& c) {
    const D3D11FixedFunctionKey& key = c.key;
    DxbcShaderBuilder* b = c.builder;
    b->addOutput(kDxbcTargetName, 0, 0, kMaskXYZW);
    b->addInput(kDxbcColorName, 0, 0, kMaskXYZW);
    // The vertex generator writes its second colour under this same condition. If the two
    // differed, the register numbers of the texture coordinates would no longer line up.
    const bool specular = key.lighting != 0 && key.separateSpecular != 0;
    if (specular) {
        b->addInput(kDxbcColorName, 1, 1, kMaskXYZ);
    }
    c.nextInput = specular ? 2 : 1;
    for (uint32_t i = 0; i < key.stageCount; ++i) {
        pixelEmitStage(c, i);
    }
    // Without stages nothing has written r0, and the steps below read it, so it starts as the
    // vertex colour.
    if (key.stageCount == 0) {
        c.emitter.beginInstruction(kSm4OpMov).destination('r', 0, kMaskXYZW).source('v', 0, kSwizzleXYZW);
    }
    pixelEmitAlphaTest(c);
    if (specular) {
        c.emitter.beginInstruction(kSm4OpAdd)
            .destination('r', 0, kMaskXYZ)
            .source('r', 0, kSwizzleXYZX)
            .source('v', 1, kSwizzleXYZX);
    }
    // With specular and six stages nextInput is 2 + 6 = 8 and fog is left out; with five stages
    // fog takes register 7.
    if (key.fogMode != 0 && c.nextInput < kPixelFogInputLimit) {
        pixelEmitFog(c);
    }
    // A binding is recorded wherever a constant is read, so an empty list means that the program
    // needs no constant buffer.
    if (!c.bindings.bindings.empty()) {
        b->declareConstantBuffer(0, kFixedFunctionPixelConstantRegisters);
    }
    c.emitter.beginInstruction(kSm4OpMov).destination('o', 0, kMaskXYZW).source('r', 0, kSwizzleXYZW);
    c.emitter.beginInstruction(kSm4OpRet);
}

} // namespace

// The shift binds before the mask: 0xC000 >> 13 is 6, 6 & 3 is 2, and entry 2 is operation 10,
// multiply-add signed. Bit 15 is not checked here, so the caller tests it first.
int32_t getD3D11ThreeSourceOperation(uint32_t word) {
    return kCombinerThreeSourceOperations[word >> kCombinerThreeSourceKindShift & 3u];
}

// Emits one combiner word for the chosen components and returns 1 if any of its three sources
// names the stage constant, otherwise 0. Modifiers are applied first, then the operation, then the
// scale.
uint32_t emitTextureStageCombiner(DualProgramEmitter& emitter, uint32_t stage, uint32_t word, uint32_t part) {
    DecodedCombiner decoded = decodeCombinerWord(word, true);
    if ((word & kCombinerThreeSourceBit) != 0) {
        decoded.operation = getD3D11ThreeSourceOperation(word);
    }
    const bool dot = decoded.operation == kCombinerOpDotColor || decoded.operation == kCombinerOpDotAll;
    // A dot product in the colour part already covers the whole vector, so a dot product in the
    // alpha part emits nothing and asks for no constant.
    if (dot && part == kCombinerPartAlpha) {
        return 0;
    }
    if (dot) {
        part = kCombinerPartBoth;
    }
    const uint32_t mask =
        part == kCombinerPartColor ? kMaskXYZ : (part == kCombinerPartAlpha ? kMaskW : kMaskXYZW);
    uint32_t readsConstant = 0;
    bool readsTexture = false;
    PixelSource sources[3];
    for (int i = 0; i < 3; ++i) {
        // The three slots are bound and checked whatever the operation reads, so a constant in an
        // unused slot also counts as read.
        sources[i] = pixelBindSource(decoded.sources[i], stage);
        readsConstant |= decoded.sources[i] == kCombinerSourceConstant ? 1u : 0u;
        readsTexture |= decoded.sources[i] == kCombinerSourceTexture;
    }
    // The third source acts as a factor and is read as its alpha, replicated to the four
    // components.
    sources[2].swizzle = kSwizzleWWWW;
    uint32_t scratch = readsTexture ? 2 : 1;
    for (int i = 0; i < 3; ++i) {
        if ((decoded.modifiers[i] & kCombinerModifierOneMinus) != 0) {
            // The scratch takes every component, so an alpha replicate after it reads a written w.
            pixelSource(emitter.beginInstruction(kSm4OpAdd).destination('r', scratch, kMaskXYZW), sources[i],
                        true)
                .immediateVector(1, 1, 1, 1);
            // From here on the source is the inverted copy. Moving scratch on gives the next
            // inverted source its own register and leaves the operation the first free one.
            sources[i] = {'r', scratch++, kSwizzleXYZW};
        }
        // The third source already reads its alpha. For an inverted source the replicate picks 1 -
        // alpha, so an alpha of 0.25 reads as 0.75.
        if (i < 2 && (decoded.modifiers[i] & kCombinerModifierAlphaReplicate) != 0) {
            sources[i].swizzle = kSwizzleWWWW;
        }
    }
    pixelEmitOperation(emitter, decoded.operation, mask, sources, scratch);
    pixelEmitScale(emitter, decoded.scale, mask);
    return readsConstant;
}

// Returns the finished container and its size, or null with a size of 0 when the key has too many
// stages. The light count is not checked, since it does not affect this program.
uint8_t* generateFixedFunctionPixelProgram(const D3D11FixedFunctionKey& key,
                                           BuiltinVectorBindingList& bindings, size_t& outSize) {
    outSize = 0;
    if (!checkFixedFunctionKeyLimits(key, false)) {
        return nullptr;
    }
    const NameId name(kFixedFunctionPixelBufferName);
    bindings.bufferNameId = name.id;
    bindings.bufferSize = static_cast<int32_t>(kFixedFunctionPixelConstantBytes);
    DxbcShaderBuilder* builder = DxbcShaderBuilder::create(4, 0, kDxbcPixelProgram);
    // The same builder is passed for both streams, so one container carries the shader model 4 and
    // the level 9 code.
    PixelContext context{key, bindings, builder, DualProgramEmitter(builder, builder)};
    pixelEmitBody(context);
    // The container is finished before the builder is destroyed, and is then handed to the caller.
    uint8_t* container = builder->finish(outSize);
    DxbcShaderBuilder::destroy(builder);
    return container;
}

} // namespace vireo
