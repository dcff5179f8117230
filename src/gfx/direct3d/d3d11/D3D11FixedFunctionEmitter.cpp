// The fixed-function key, the binding records and the emitter that writes both instruction streams.

#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"

#include "core/memory/MemoryLabel.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"

#include <bit>
#include <cstring>

namespace vireo {
namespace {

// A constant operand packs slot << 16 | index. The level-9 stream has no buffer slots and takes
// the index alone: slot 11, index 2 is 0xB0002 and becomes 2.
constexpr uint32_t kEmitterConstantIndexMask = 0xFFFFu;

} // namespace

D3D11FixedFunctionKey::D3D11FixedFunctionKey() {
    // Sets every word to 0xFFFFFFFF. The arrays have no initialiser of their own, and the
    // comparison reads all 32 slots, so stages that are not in use must hold equal values for
    // equal keys to match.
    std::memset(colorCombiners, 0xFF, sizeof(colorCombiners));
    std::memset(alphaCombiners, 0xFF, sizeof(alphaCombiners));
}

// Every field has to take part: two keys that differ only in a field left out would count as equal
// and share one cached program.
bool lessD3D11FixedFunctionKey(const D3D11FixedFunctionKey& a, const D3D11FixedFunctionKey& b) {
    if (a.texCoordSources != b.texCoordSources) {
        return a.texCoordSources < b.texCoordSources;
    }
    // Compares all 32 slots whatever the stage count, so stale words beyond it make a key
    // different.
    for (uint32_t i = 0; i < kFixedFunctionKeyStageSlots; ++i) {
        if (a.colorCombiners[i] != b.colorCombiners[i]) {
            return a.colorCombiners[i] < b.colorCombiners[i];
        }
    }
    for (uint32_t i = 0; i < kFixedFunctionKeyStageSlots; ++i) {
        if (a.alphaCombiners[i] != b.alphaCombiners[i]) {
            return a.alphaCombiners[i] < b.alphaCombiners[i];
        }
    }
    // Both lists must name the fields in the same order, and a new key field goes into both. The
    // byte flags widen to 32 bits without changing their order.
    const uint32_t left[] = {a.cubeMask,          a.volumeMask,        a.projectedMask, a.stageCount,
                             a.alphaTestFunction, a.noVertexColor,     a.lighting,      a.separateSpecular,
                             a.lightCount,        a.colorMaterialMode, a.fogMode};
    const uint32_t right[] = {b.cubeMask,          b.volumeMask,        b.projectedMask, b.stageCount,
                              b.alphaTestFunction, b.noVertexColor,     b.lighting,      b.separateSpecular,
                              b.lightCount,        b.colorMaterialMode, b.fogMode};
    for (size_t i = 0; i < sizeof(left) / sizeof(left[0]); ++i) {
        if (left[i] != right[i]) {
            return left[i] < right[i];
        }
    }
    // Equal keys give false in both directions, as a strict ordering requires.
    return false;
}

BuiltinVectorBindingList::BuiltinVectorBindingList() : bindings(kMemLabelScriptHandlers) {}

// ---- the emitter ----

DualProgramEmitter::DualProgramEmitter(DxbcShaderBuilder* level9Builder, ShaderTokenWriter* sm4Writer)
    : builder(level9Builder), writer(sm4Writer) {}

// Opens the instruction in both streams; the operand calls that follow must come in operand order,
// destination first. sm4Only must not change until the last operand is written, or the level-9
// stream is left with part of an instruction. The writer is used without a test, so it must not be
// null; the builder may be.
DualProgramEmitter& DualProgramEmitter::beginInstruction(uint32_t opcode) {
    writer->beginInstruction(opcode, false);
    if (writesLevel9()) {
        builder->beginLevel9Instruction(mapSm4OpcodeToLevel9(opcode), false, 0);
    }
    return *this;
}

// The scratch register goes to the level-9 side only, so it must hold nothing the program still
// needs.
DualProgramEmitter& DualProgramEmitter::beginInstructionSaturate(uint32_t opcode, uint32_t scratch) {
    writer->beginInstruction(opcode, true);
    if (writesLevel9()) {
        builder->beginLevel9Instruction(mapSm4OpcodeToLevel9(opcode), true, scratch);
    }
    return *this;
}

DualProgramEmitter& DualProgramEmitter::destination(char file, uint32_t index, uint32_t mask) {
    writer->destOperand(file, index, mask);
    if (writesLevel9()) {
        // Only constant operands carry a slot in the upper bits; other register files pass their
        // index unchanged.
        builder->level9DestOperand(file, file == 'c' ? index & kEmitterConstantIndexMask : index, mask);
    }
    return *this;
}

DualProgramEmitter& DualProgramEmitter::source(char file, uint32_t index, uint32_t swizzle, bool negate) {
    writer->sourceOperand(file, index, swizzle, negate);
    // Level-9 sampling names the sampler register only (t), so the sampler operand has no counterpart.
    if (writesLevel9() && file != 's') {
        builder->level9SourceOperand(file, file == 'c' ? index & kEmitterConstantIndexMask : index, swizzle,
                                     negate);
    }
    return *this;
}

DualProgramEmitter& DualProgramEmitter::immediateScalar(float x) {
    // The token stream takes raw bits, so the float is reinterpreted and not converted: 1.0 is
    // written as 0x3F800000.
    writer->immediateScalar(std::bit_cast<uint32_t>(x));
    if (writesLevel9()) {
        // The value becomes a defined constant with x in all four components, so reading it
        // through xxxx gives the same scalar.
        builder->level9SourceOperand('c', builder->level9ConstantFloat(x, x, x, x), kSwizzleXXXX, false);
    }
    return *this;
}

DualProgramEmitter& DualProgramEmitter::immediateVector(float a, float b, float c, float d) {
    writer->immediateVector(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b),
                            std::bit_cast<uint32_t>(c), std::bit_cast<uint32_t>(d));
    if (writesLevel9()) {
        // The component order is kept by the plain xyzw swizzle, so both streams see the same
        // vector.
        builder->level9SourceOperand('c', builder->level9ConstantFloat(a, b, c, d), kSwizzleXYZW, false);
    }
    return *this;
}

void emitMatrixTransform(DualProgramEmitter& emitter, uint32_t base, char srcFile, uint32_t srcIndex,
                         char dstFile, uint32_t dstIndex, uint32_t scratch, bool wIsOne) {
    auto row = [base](uint32_t i) { return makeConstantRegister(0, base + i); };
    // The source is read again after scratch is first written, so scratch must be a different
    // register from the source. The destination is written only by the last instruction and may be
    // the source itself.
    emitter.beginInstruction(kSm4OpMul)
        .destination('r', scratch, kMaskXYZW)
        .source(srcFile, srcIndex, kSwizzleYYYY)
        .source('c', row(1), kSwizzleXYZW);
    emitter.beginInstruction(kSm4OpMad)
        .destination('r', scratch, kMaskXYZW)
        .source('c', row(0), kSwizzleXYZW)
        .source(srcFile, srcIndex, kSwizzleXXXX)
        .source('r', scratch, kSwizzleXYZW);
    emitter.beginInstruction(kSm4OpMad)
        .destination('r', scratch, kMaskXYZW)
        .source('c', row(2), kSwizzleXYZW)
        .source(srcFile, srcIndex, kSwizzleZZZZ)
        .source('r', scratch, kSwizzleXYZW);
    // For the point (2, 3, 4) scratch now holds 3 c[base+1] + 2 c[base] + 4 c[base+2]. When w is
    // known to be 1 the last row is simply added, and the source's w is not read.
    if (wIsOne) {
        emitter.beginInstruction(kSm4OpAdd)
            .destination(dstFile, dstIndex, kMaskXYZW)
            .source('c', row(3), kSwizzleXYZW)
            .source('r', scratch, kSwizzleXYZW);
    } else {
        emitter.beginInstruction(kSm4OpMad)
            .destination(dstFile, dstIndex, kMaskXYZW)
            .source('c', row(3), kSwizzleXYZW)
            .source(srcFile, srcIndex, kSwizzleWWWW)
            .source('r', scratch, kSwizzleXYZW);
    }
}

} // namespace vireo
