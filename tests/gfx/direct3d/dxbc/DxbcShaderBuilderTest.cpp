// The shader bytecode builder: no dcl_temps without temporaries; one level-9 definition for a constant
// asked for twice; a vertex-program saturate clamped through its temporary by max and min, a pixel-program
// one by the destination's modifier; DP3 reading xyzw as xyzx; a negated constant-buffer source adding
// four words to its instruction; signature padding of 0xAB; and small programs of every operand kind that
// the independent reader takes.

#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "support/dxbc/DxbcIndependentReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {
namespace {

// Takes over the builder: the finished block is copied into a vector, freed under the label it is
// held with here, and the builder destroyed. The pointer passed in is dead afterwards, so a test
// reads fields such as level9Definitions or level9Code before this call, or destroys the builder
// itself and never finishes it.
std::vector<uint8_t> finishProgram(DxbcShaderBuilder* builder) {
    size_t size = 0;
    uint8_t* block = builder->finish(size);
    std::vector<uint8_t> bytes(block, block + size);
    VIREO_FREE(kMemLabelScriptHandlers, block);
    DxbcShaderBuilder::destroy(builder);
    return bytes;
}

// Returns the chunk's payload as words, skipping the 8 bytes of tag and size that stand before it.
// A tag that is not found gives an empty vector. The bound admits whole words, so a payload of 10
// bytes would yield the words at 0 and 4 and drop the last two bytes.
std::vector<uint32_t> chunkWords(const std::vector<uint8_t>& bytes, uint32_t tag) {
    const uint8_t* chunk = findDxbcChunk(bytes.data(), bytes.size(), tag);
    std::vector<uint32_t> words;
    for (uint32_t at = 0; chunk != nullptr && at + 4 <= getDxbcChunkPayloadSize(chunk); at += 4) {
        words.push_back(readDxbcWord(chunk + 8 + at));
    }
    return words;
}

bool containsWord(const std::vector<uint32_t>& words, uint32_t word) {
    for (uint32_t w : words) {
        if (w == word) {
            return true;
        }
    }
    return false;
}

// Colour output 0 and colour input 0, both with four channels, are what the small pixel programs
// below write and read. The caller owns the builder and ends it through finishProgram or destroy.
DxbcShaderBuilder* pixelWithTarget() {
    DxbcShaderBuilder* b = DxbcShaderBuilder::create(4, 0, kDxbcPixelProgram);
    b->addOutput(kDxbcTargetName, 0, 0, kMaskXYZW);
    b->addInput(kDxbcColorName, 0, 0, kMaskXYZW);
    return b;
}

TEST(DxbcShaderBuilder, AProgramWithoutTemporariesDeclaresNone) {
    DxbcShaderBuilder* b = pixelWithTarget();
    b->beginInstruction(kSm4OpMov, false);
    b->destOperand('o', 0, kMaskXYZW);
    b->sourceOperand('v', 0, kSwizzleXYZW, false);
    b->beginInstruction(kSm4OpRet, false);
    const std::vector<uint32_t> words = chunkWords(finishProgram(b), kDxbcTagShaderModel4);
    for (uint32_t w : words) {
        // The mask keeps the opcode in the low 11 bits and the length in the top byte, so a
        // temporaries declaration is recognised as 0x02000068 whatever the bits between them hold.
        EXPECT_NE(w & 0xFF0007FFu, makeSm4OpcodeToken(kSm4OpDclTemps, 2));
    }
}

TEST(DxbcShaderBuilder, AConstantAskedForTwiceIsDefinedOnce) {
    DxbcShaderBuilder* b = pixelWithTarget();
    const uint32_t first = b->level9ConstantFloat(0.5f, 1, 2, 3);
    const uint32_t other = b->level9ConstantFloat(0.5f, 1, 2, 4);
    EXPECT_EQ(b->level9ConstantFloat(0.5f, 1, 2, 3), first);
    EXPECT_EQ(first, 10u); // pixel programs define from c10
    EXPECT_EQ(other, 11u);
    // Two distinct vectors make two definitions of six words: the opcode, the destination register
    // and four floats. The third request matched the first vector and added nothing.
    EXPECT_EQ(b->level9Definitions.size(), 12u);
    DxbcShaderBuilder::destroy(b);
    DxbcShaderBuilder* v = DxbcShaderBuilder::create(4, 0, kDxbcVertexProgram);
    EXPECT_EQ(v->level9ConstantFloat(1, 1, 1, 1), 65u); // after c0-c62 and the position register c64
    DxbcShaderBuilder::destroy(v);
}

TEST(DxbcShaderBuilder, AVertexSaturateClampsThroughItsTemporaryAndAPixelOneByTheModifier) {
    DxbcShaderBuilder* v = DxbcShaderBuilder::create(4, 0, kDxbcVertexProgram);
    v->beginLevel9Instruction(kLevel9OpMov, true, 7);
    v->level9DestOperand('o', 3, kMaskX);
    v->level9SourceOperand('r', 1, kSwizzleXXXX, false);
    v->flushLevel9Saturate();
    const std::vector<uint32_t> code(v->level9Code.begin(), v->level9Code.end());
    // The move takes three words (opcode, destination, source) at 0 to 2; max and min take four
    // each, with a second source, at 3 to 6 and 7 to 10. The low 11 bits of a destination word are
    // its register number, which is how the checks below tell r7 from o3.
    ASSERT_EQ(code.size(), 3u + 4u + 4u);
    EXPECT_EQ(code[1] & 0x7FFu, 7u);            // written into r7
    EXPECT_EQ(code[3] & 0xFFFFu, kLevel9OpMax); // max r7, r7, c.x
    EXPECT_EQ(code[4] & 0x7FFu, 7u);
    EXPECT_EQ(code[7] & 0xFFFFu, kLevel9OpMin); // min o3, r7, c.y
    EXPECT_EQ(code[8] & 0x7FFu, 3u);
    // 0x00100000 is the destination's saturate modifier. It stays clear here because max and min
    // already do the clamping, and is set in the pixel program below, where the temporary 7 goes
    // unused and the code stays at three words.
    EXPECT_EQ(code[8] & 0x00100000u, 0u);
    DxbcShaderBuilder::destroy(v);
    DxbcShaderBuilder* p = pixelWithTarget();
    p->beginLevel9Instruction(kLevel9OpMov, true, 7);
    p->level9DestOperand('r', 2, kMaskXYZW);
    p->level9SourceOperand('r', 1, kSwizzleXYZW, false);
    p->flushLevel9Saturate();
    ASSERT_EQ(p->level9Code.size(), 3u);
    EXPECT_NE(p->level9Code[1] & 0x00100000u, 0u);
    DxbcShaderBuilder::destroy(p);
}

TEST(DxbcShaderBuilder, Dp3ReadsXyzwAsXyzxAndANegatedBufferSourceTakesFourWords) {
    DynamicArray<uint32_t> tokens;
    ShaderTokenWriter* w = ShaderTokenWriter::create(&tokens);
    w->beginInstruction(kSm4OpDp3, false);
    w->destOperand('r', 0, kMaskXYZ);
    w->sourceOperand('r', 1, kSwizzleXYZW, false);
    w->sourceOperand('c', 2u << 16 | 5u, kSwizzleXYZW, true); // buffer 2, vector 5
    // Nine words: the opcode at 0, r0 at 1 and 2, r1 at 3 and 4, and the buffer source at 5 to 8.
    // The swizzle sits in bits 4 to 11 of an operand's first word, hence the shifts on words 3 and
    // 5.
    EXPECT_EQ(getSm4InstructionLength(tokens[0]), 1u + 2u + 2u + 4u);
    EXPECT_EQ(tokens[3] >> 4 & 0xFFu, kSwizzleXYZX);
    EXPECT_EQ(tokens[5] >> 4 & 0xFFu, kSwizzleXYZX);
    EXPECT_NE(tokens[5] & 0x80000000u, 0u);
    // Bit 31 of word 5 announces an extension word: 0x41 is type 1, an operand modifier, with
    // negation in bit 6. It comes before the two indices, buffer 2 and vector 5, which the packed
    // argument carried in its high and low halves.
    EXPECT_EQ(tokens[6], 0x41u);
    EXPECT_EQ(tokens[7], 2u);
    EXPECT_EQ(tokens[8], 5u);
    // The count is the highest temporary used plus one: r0 and r1 give 2.
    EXPECT_EQ(w->tempCount, 2u);
    ShaderTokenWriter::destroy(w);
}

TEST(DxbcShaderBuilder, SignatureNamesArePaddedWithAbBytes) {
    DxbcShaderBuilder* b = pixelWithTarget(); // "SV_Target" (10) in the output signature: 16 + 24 + 10 -> 52
    b->beginInstruction(kSm4OpRet, false);
    const std::vector<uint8_t> bytes = finishProgram(b);
    const uint8_t* chunk = findDxbcChunk(bytes.data(), bytes.size(), kDxbcTagOutputSignature);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(getDxbcChunkPayloadSize(chunk) + 8, 52u);
    // The name follows the 8-byte chunk header, the 8-byte signature header and one 24-byte
    // element, so it starts at 40. Ten bytes with the terminator end at 49, which leaves 50 and 51
    // for the padding.
    EXPECT_EQ(std::strcmp(reinterpret_cast<const char*>(chunk + 8 + 32), kDxbcTargetName), 0);
    EXPECT_EQ(chunk[50], 0xAB);
    EXPECT_EQ(chunk[51], 0xAB);
}

TEST(DxbcShaderBuilder, AProgramOfEveryOperandKindIsAcceptedByTheIndependentReader) {
    DxbcShaderBuilder* b = pixelWithTarget();
    b->addInput(kDxbcTexCoordName, 0, 1, kMaskXY);
    b->declareConstantBuffer(0, 2);
    b->declareSampler(0, kDxbcResourceTexture2D);
    b->beginInstruction(kSm4OpSample, false);
    b->destOperand('r', 0, kMaskXYZW);
    b->sourceOperand('v', 1, kSwizzleXYXX, false);
    b->sourceOperand('t', 0, kSwizzleXYZW, false);
    b->sourceOperand('s', 0, kSwizzleXYZW, false);
    // The multiply-add saturates r0 * -c1 + (0, 0, 1, 0); vector 1 is the last of the two declared
    // for buffer 0, and immediates are passed as float bits, 0x3F800000 being 1.0. The comparison
    // with 0.5 then leaves its mask in r1.x for the discard.
    b->beginInstruction(kSm4OpMad, true);
    b->destOperand('r', 0, kMaskXYZ);
    b->sourceOperand('r', 0, kSwizzleXYZX, false);
    b->sourceOperand('c', 1, kSwizzleXYZX, true);
    b->immediateVector(0, 0, 0x3F800000u, 0);
    b->beginInstruction(kSm4OpLt, false);
    b->destOperand('r', 1, kMaskX);
    b->sourceOperand('r', 0, kSwizzleWWWW, false);
    b->immediateScalar(0x3F000000u);
    b->beginInstruction(kSm4OpDiscard, false);
    b->destOperand('r', 1, kMaskX);
    b->beginInstruction(kSm4OpMov, false);
    b->destOperand('o', 0, kMaskXYZW);
    b->sourceOperand('r', 0, kSwizzleXYZW, false);
    b->beginInstruction(kSm4OpRet, false);
    const std::vector<uint8_t> bytes = finishProgram(b);
    const test::DxbcReaderVerdict verdict = test::readWithIndependentReader(bytes.data(), bytes.size());
    EXPECT_TRUE(verdict.translated && verdict.valid) << verdict.messages;
    // r0 and r1 are used, so finishing the program must have added a two-word declaration of
    // temporaries, whose opcode word is 0x02000068.
    EXPECT_TRUE(containsWord(chunkWords(bytes, kDxbcTagShaderModel4), 0x02000068u));
}

} // namespace
} // namespace vireo
