// The fog patch of compiled programs and the partial-precision strip: patched generated programs are
// accepted by the independent reader (vkd3d-shader, then the SPIR-V validator) with the fog element in
// register 14; exponential and squared fog read their own density slots; a program without dcl_temps or
// without a trailing ret; the refusals (register 14 taken, constant buffer 11 declared, no position or
// colour output, a fog mode outside 1-3); damaged programs (an instruction length of 0 or past the end,
// custom data of a bad length, a program length past its chunk, a signature count past its chunk) refused
// with a report and the bytes untouched; and the strip (no level-9 chunk, nothing to clear, a cleared bit
// with a checksum the reader verifies, a program offset past the chunk).

#include "gfx/direct3d/d3d11/D3D11FogPatch.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"
#include "support/ReportCapture.h"
#include "support/dxbc/DxbcIndependentReader.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

namespace vireo {
namespace {

// Takes ownership of the block and frees it after the copy. The block must not be null, so the
// helpers below are used with keys the generators accept.
DynamicArray<uint8_t> toBuffer(uint8_t* block, size_t size) {
    DynamicArray<uint8_t> bytes(kMemLabelScriptHandlers);
    bytes.resizeUninitialized(size);
    std::memcpy(bytes.data(), block, size);
    VIREO_FREE(kMemLabelScriptHandlers, block);
    return bytes;
}

// The bindings and the parameter table are dropped, because the patch works on the container's
// bytes alone.
DynamicArray<uint8_t> generatedVertex(const D3D11FixedFunctionKey& key) {
    BuiltinVectorBindingList bindings;
    BuiltinParameterTable table;
    size_t size = 0;
    uint8_t* block = generateFixedFunctionVertexProgram(key, bindings, table, size);
    return toBuffer(block, size);
}

DynamicArray<uint8_t> generatedPixel(const D3D11FixedFunctionKey& key) {
    BuiltinVectorBindingList bindings;
    size_t size = 0;
    uint8_t* block = generateFixedFunctionPixelProgram(key, bindings, size);
    return toBuffer(block, size);
}

// A key that gives the patches varied code to work through: textures, lights, specular and an
// alpha test. The fog mode keeps its default of none, so the fog register is still free when a
// patch is applied.
D3D11FixedFunctionKey litTexturedKey() {
    D3D11FixedFunctionKey key;
    key.stageCount = 2;
    key.colorCombiners[0] = key.alphaCombiners[0] = 0x01010001u; // modulate texture by previous
    // Stage 0 shares one word between colour and alpha and stage 1 has two different ones, so both
    // ways of combining appear in the patched code.
    key.colorCombiners[1] = 0x01010201u;
    key.alphaCombiners[1] = 0x01000001u;
    key.lighting = 1;
    key.lightCount = 2;
    key.separateSpecular = 1;
    key.alphaTestFunction = kFixedFunctionAlphaGreater;
    return key;
}

// A vertex program of the builder with no temporaries and no trailing ret: o0 = v0, position = v1.
DynamicArray<uint8_t> plainVertex(bool withRet, uint32_t positionRegister) {
    // The position register is a parameter so that a test can put the position into the register
    // that fog needs.
    DxbcShaderBuilder* b = DxbcShaderBuilder::create(4, 0, kDxbcVertexProgram);
    b->addInput(kDxbcPositionName, 0, 0, kMaskXYZW);
    b->addInput(kDxbcColorName, 0, 1, kMaskXYZW);
    b->addOutput(kDxbcColorName, 0, 0, kMaskXYZW);
    b->addOutput(kDxbcSystemPositionName, 0, positionRegister, kMaskXYZW);
    b->beginInstruction(kSm4OpMov, false);
    b->destOperand('o', 0, kMaskXYZW);
    b->sourceOperand('v', 1, kSwizzleXYZW, false);
    b->beginInstruction(kSm4OpMov, false);
    b->destOperand('o', positionRegister, kMaskXYZW);
    b->sourceOperand('v', 0, kSwizzleXYZW, false);
    if (withRet) {
        b->beginInstruction(kSm4OpRet, false);
    }
    size_t size = 0;
    uint8_t* block = b->finish(size);
    // The finished block does not belong to the builder: it is used after the builder is
    // destroyed, and toBuffer frees it.
    DxbcShaderBuilder::destroy(b);
    return toBuffer(block, size);
}

std::vector<uint32_t> programWords(const DynamicArray<uint8_t>& bytes) {
    const uint8_t* chunk = findDxbcChunk(bytes.data(), bytes.size(), kDxbcTagShaderModel4);
    std::vector<uint32_t> words;
    if (chunk != nullptr) {
        const uint32_t length = readDxbcWord(chunk + 12);
        // Starts at 2 to leave out the version and length words, so index 0 is the program's first
        // declaration. The length counts those two words as well.
        for (uint32_t i = 2; i < length; ++i) {
            words.push_back(readDxbcWord(chunk + 8 + 4 * i));
        }
    }
    return words;
}

// The same words in the container type that the patch's own helpers, such as declarationEnd and
// declareFogConstants, take.
DynamicArray<uint32_t> bodyOf(const DynamicArray<uint8_t>& bytes) {
    DynamicArray<uint32_t> body(kMemLabelScriptHandlers);
    for (uint32_t w : programWords(bytes)) {
        body.pushBack(w);
    }
    return body;
}

bool signatureHasFog(const DynamicArray<uint8_t>& bytes, uint32_t tag) {
    // The chunk must exist, as the result is used without a null check.
    const uint8_t* chunk = findDxbcChunk(bytes.data(), bytes.size(), tag);
    const uint8_t* payload = chunk + 8;
    for (uint32_t i = 0; i < readDxbcWord(payload); ++i) {
        const uint8_t* e = payload + 8 + 24 * i;
        // Name and register are tested on the same element: a fog element in another register, or
        // another element in the fog register, does not count.
        if (readDxbcWord(e + 16) == kFogPatchRegister &&
            std::string(reinterpret_cast<const char*>(payload + readDxbcWord(e))) == kDxbcFogName) {
            return true;
        }
    }
    return false;
}

void expectReaderAccepts(const DynamicArray<uint8_t>& bytes, const char* what) {
    const test::DxbcReaderVerdict v = test::readWithIndependentReader(bytes.data(), bytes.size());
    EXPECT_TRUE(v.translated && v.valid) << what << ": " << v.messages;
}

TEST(D3D11FogPatchVertex, APatchedVertexProgramWritesRegisterFourteenAndIsAccepted) {
    DynamicArray<uint8_t> bytes = generatedVertex(litTexturedKey());
    ASSERT_TRUE(addFogToVertexProgram(bytes));
    EXPECT_TRUE(signatureHasFog(bytes, kDxbcTagOutputSignature));
    expectReaderAccepts(bytes, "patched vertex program");
    // The patch adds code at the end of the program, so this checks that a ret, an instruction of
    // one word, still closes it.
    EXPECT_EQ(programWords(bytes).back(), makeSm4OpcodeToken(kSm4OpRet, 1));
    EXPECT_NE(findDxbcChunk(bytes.data(), bytes.size(), kDxbcTagLevel9), nullptr);
}

TEST(D3D11FogPatchVertex, AProgramWithoutTempsOrRetGetsExactlyTheAddedTemporaryAndItsOwnRet) {
    DynamicArray<uint8_t> bytes = plainVertex(false, 1);
    ASSERT_TRUE(addFogToVertexProgram(bytes));
    expectReaderAccepts(bytes, "patched plain vertex program");
    const DynamicArray<uint32_t> body = bodyOf(bytes);
    size_t temps = 0;
    // Steps by each instruction's own length, so operand words cannot be mistaken for a dcl_temps.
    // This needs a well-formed body, as a length of 0 would stop the walk from advancing.
    for (size_t at = 0; at < body.size(); at += getSm4InstructionLength(body[at])) {
        if (getSm4Opcode(body[at]) == kSm4OpDclTemps) {
            // The word after dcl_temps is the number of temporaries. The program had none, so the
            // patch's own is the first.
            EXPECT_EQ(body[at + 1], 1u);
            ++temps;
        }
    }
    EXPECT_EQ(temps, 1u);
    EXPECT_EQ(body.back(), makeSm4OpcodeToken(kSm4OpRet, 1));
}

TEST(D3D11FogPatchVertex, AnOutputInRegisterFourteenRefusesThePatch) {
    // The position output itself occupies register 14 here, while the rest of the program is
    // valid.
    DynamicArray<uint8_t> bytes = plainVertex(true, 14);
    const std::vector<uint8_t> before(bytes.begin(), bytes.end());
    EXPECT_FALSE(addFogToVertexProgram(bytes));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), before);
}

// The multiply that reads constant buffer 11's parameter register: the component it selects, or -1.
int32_t parameterComponent(const DynamicArray<uint8_t>& bytes) {
    // Looks at every word without following instruction boundaries, so it matches a whole pattern
    // to avoid chance hits: a constant-buffer operand (type 8) with two indices, slot 11 and
    // register 1, that selects a single component. The first match decides.
    const std::vector<uint32_t> words = programWords(bytes);
    for (size_t at = 0; at + 2 < words.size(); ++at) {
        const uint32_t operand = words[at];
        if ((operand >> 12 & 0xFF) == 8 && (operand >> 20 & 3) == 2 &&
            words[at + 1] == kFogPatchConstantSlot && words[at + 2] == 1 && (operand >> 2 & 3) == 2) {
            return static_cast<int32_t>(operand >> 4 & 3);
        }
    }
    return -1;
}

class D3D11FogPatchPixelModes : public testing::TestWithParam<uint32_t> {};

TEST_P(D3D11FogPatchPixelModes, APatchedPixelProgramReadsRegisterFourteenAndIsAccepted) {
    DynamicArray<uint8_t> bytes = generatedPixel(litTexturedKey());
    ASSERT_TRUE(addFogToPixelProgram(bytes, GetParam()));
    EXPECT_TRUE(signatureHasFog(bytes, kDxbcTagInputSignature));
    expectReaderAccepts(bytes, "patched pixel program");
    // Linear reads z (its first parameter read); exponential x, squared y.
    const int32_t expected[4] = {-1, 2, 0, 1};
    // The table is indexed by the mode itself. Its entry 0 is a filler, as the modes run from 1 to
    // 3; mode 2 expects component 0.
    EXPECT_EQ(parameterComponent(bytes), expected[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Modes, D3D11FogPatchPixelModes, testing::Values(1u, 2u, 3u));

TEST(D3D11FogPatchPixel, ADeclaredBufferElevenOrAFogModeOutsideOneToThreeRefusesThePatch) {
    DynamicArray<uint8_t> bytes = generatedPixel(litTexturedKey());
    ASSERT_TRUE(addFogToPixelProgram(bytes, kFixedFunctionFogLinear));
    // Patched once, it declares buffer 11 (and register 14 is taken): a second patch is refused.
    const std::vector<uint8_t> before(bytes.begin(), bytes.end());
    EXPECT_FALSE(addFogToPixelProgram(bytes, kFixedFunctionFogLinear));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), before);
    DynamicArray<uint8_t> fresh = generatedPixel(litTexturedKey());
    // Modes 0 and 4 are the values just outside the accepted range on either side.
    EXPECT_FALSE(addFogToPixelProgram(fresh, 0));
    EXPECT_FALSE(addFogToPixelProgram(fresh, 4));
    DynamicArray<uint32_t> body = bodyOf(fresh);
    // The second patch above had two reasons to be refused. Calling the declaration step directly
    // on a bare body tests the buffer check alone: the first call adds the declaration and the
    // second one finds it.
    EXPECT_TRUE(declareFogConstants(body));
    EXPECT_FALSE(declareFogConstants(body));
}

TEST(D3D11FogPatchPixel, AVertexProgramHasNoColourTargetForThePixelPatchAndThePixelNoPosition) {
    DynamicArray<uint8_t> pixel = generatedPixel(litTexturedKey());
    // Passing true asks for the position output, and -1 means there is none. That is also why the
    // vertex patch turns this program down.
    EXPECT_EQ(findOutputRegister(bodyOf(pixel), true), -1);
    EXPECT_FALSE(addFogToVertexProgram(pixel));
}

// ---- damaged programs ----

// The offset in the container of body word `index` of its SHDR chunk.
size_t bodyWordOffset(const DynamicArray<uint8_t>& bytes, size_t index) {
    const uint8_t* chunk = findDxbcChunk(bytes.data(), bytes.size(), kDxbcTagShaderModel4);
    // The 16 bytes are the chunk's tag, its size, the version token and the program length. Body
    // word 3 is therefore 28 bytes into the chunk.
    return static_cast<size_t>(chunk - bytes.data()) + 16 + 4 * index;
}

size_t firstCodeWord(const DynamicArray<uint8_t>& bytes) {
    // Index of the first body word after the declarations. It has to be taken while the program is
    // still intact, since it walks the instruction lengths.
    return declarationEnd(bodyOf(bytes));
}

// One way to damage a program: the function edits the bytes in place, and the report is a piece of
// the message that the patch must give.
struct DamagedProgram {
    const char* name;
    void (*damage)(DynamicArray<uint8_t>& bytes);
    const char* report;
};

void setOpcodeLength(DynamicArray<uint8_t>& bytes, size_t word, uint32_t length) {
    const size_t at = bodyWordOffset(bytes, word);
    // Replaces bits 24-30 and keeps the opcode and bit 31. The length must stay at or below 127,
    // or it would spill into that bit.
    writeDxbcWord(bytes.data() + at, (readDxbcWord(bytes.data() + at) & ~(0x7Fu << 24)) | length << 24);
}
void damageZeroLength(DynamicArray<uint8_t>& bytes) {
    // Damages the first instruction after the declarations, so the declarations themselves can
    // still be walked.
    setOpcodeLength(bytes, firstCodeWord(bytes), 0);
}
void damageZeroLengthDeclaration(DynamicArray<uint8_t>& bytes) {
    // Word 0 is the first declaration, so a walk over the program is stopped at its very first
    // step.
    setOpcodeLength(bytes, 0, 0);
}
void damageLengthPastEnd(DynamicArray<uint8_t>& bytes) {
    // Puts the length on the last body word, which then claims 99 words beyond the end.
    setOpcodeLength(bytes, bodyOf(bytes).size() - 1, 100);
}
void damageCustomData(DynamicArray<uint8_t>& bytes) {
    const size_t at = bodyWordOffset(bytes, firstCodeWord(bytes));
    writeDxbcWord(bytes.data() + at, kSm4OpCustomData);
    // Custom data keeps its length in the word after the opcode and not in bits 24-30. A length of
    // 0x10000 is 65536 words, far more than the program has.
    writeDxbcWord(bytes.data() + at + 4, 0x10000);
}
void damageProgramLength(DynamicArray<uint8_t>& bytes) {
    // The word just before the body is the program length in words.
    const size_t at = bodyWordOffset(bytes, 0) - 4;
    writeDxbcWord(bytes.data() + at, 0x100000);
}
void damageSignatureCount(DynamicArray<uint8_t>& bytes) {
    // The vertex patch works on the output signature and the pixel patch on the input signature,
    // so damaging both lets one table entry serve both.
    for (uint32_t tag : {kDxbcTagInputSignature, kDxbcTagOutputSignature}) {
        const uint8_t* chunk = findDxbcChunk(bytes.data(), bytes.size(), tag);
        // A count of 0x01000000 elements at 24 bytes each would need 402,653,184 bytes. The
        // pointer arithmetic turns the read-only chunk pointer into a writable one in the same
        // buffer.
        writeDxbcWord(bytes.data() + (chunk - bytes.data()) + 8, 0x01000000);
    }
}

const DamagedProgram kDamagedPrograms[] = {
    {"an instruction length of 0", damageZeroLength, "length of 0"},
    {"a declaration length of 0", damageZeroLengthDeclaration, "length of 0"},
    {"a length past the end", damageLengthPastEnd, "runs past"},
    {"custom data past the end", damageCustomData, "runs past"},
    {"a program length past its chunk", damageProgramLength, "length does not fit"},
    {"a signature count past its chunk", damageSignatureCount, "element count"},
};

class D3D11FogPatchDamage : public testing::TestWithParam<DamagedProgram> {};

TEST_P(D3D11FogPatchDamage, BothPatchesRefuseWithAReportAndLeaveTheBytes) {
    for (bool vertex : {true, false}) {
        DynamicArray<uint8_t> bytes =
            vertex ? generatedVertex(litTexturedKey()) : generatedPixel(litTexturedKey());
        GetParam().damage(bytes);
        // Copied after the damage, so the comparison at the end shows that a refusing patch leaves
        // the bytes as it received them.
        const std::vector<uint8_t> before(bytes.begin(), bytes.end());
        // Created after the program is generated and damaged, so what it catches comes from the
        // patch.
        ReportCapture reports;
        EXPECT_FALSE(vertex ? addFogToVertexProgram(bytes)
                            : addFogToPixelProgram(bytes, kFixedFunctionFogExp))
            << GetParam().name;
        EXPECT_TRUE(reports.contains(GetParam().report))
            << GetParam().name << (vertex ? " (vertex)" : " (pixel)");
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, D3D11FogPatchDamage, testing::ValuesIn(kDamagedPrograms),
                         [](const testing::TestParamInfo<DamagedProgram>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // GoogleTest accepts just letters, digits and underscores in
                                 // parameter names, so the first entry becomes
                                 // an_instruction_length_of_0. The cast is needed because isalnum
                                 // is undefined for negative char values.
                                 c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             }
                             return name;
                         });

TEST(D3D11FogPatchWords, InsertWordsKeepsBothSidesOfThePosition) {
    DynamicArray<uint32_t> words(kMemLabelScriptHandlers);
    for (uint32_t i = 0; i < 5; ++i) {
        words.pushBack(i);
    }
    const uint32_t inserted[3] = {10, 11, 12};
    insertWords(words, 2, inserted, inserted + 3);
    const std::vector<uint32_t> expected = {0, 1, 10, 11, 12, 2, 3, 4};
    EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.end()), expected);
    // Position 8 is the size after the first insertion (5 + 3), so this is the boundary case of
    // inserting at the very end.
    insertWords(words, 8, inserted, inserted + 1);
    EXPECT_EQ(words.back(), 10u);
}

// ---- partial precision ----

struct Level9View {
    size_t programAt; // container offset of the level-9 program's version token
    // Program length in 4-byte words, with the version token as word 0.
    size_t words;
};

Level9View level9Of(const DynamicArray<uint8_t>& bytes) {
    const uint8_t* chunk = findDxbcChunk(bytes.data(), bytes.size(), kDxbcTagLevel9);
    const uint8_t* payload = chunk + 8;
    // The program offset at payload byte 12 is relative to the payload, so the payload's own
    // position is added. The size at byte 8 is in bytes and is divided into words.
    return {static_cast<size_t>(payload - bytes.data()) + readDxbcWord(payload + 12),
            readDxbcWord(payload + 8) / 4};
}

TEST(D3D11PartialPrecision, AContainerWithoutALevelNineChunkIsNotStripped) {
    DynamicArray<uint8_t> bytes = generatedPixel(litTexturedKey());
    ASSERT_TRUE(addFogToPixelProgram(bytes, kFixedFunctionFogLinear));
    // Rebuild without the level-9 chunk.
    DxbcContainerReader* reader = DxbcContainerReader::create(bytes.data(), bytes.size());
    std::vector<const uint8_t*> chunks;
    for (uint32_t i = 0; i < reader->getChunkCount(); ++i) {
        if (reader->getChunkTag(i) != kDxbcTagLevel9) {
            // These pointers come from the reader and the original bytes, so both are kept alive
            // until the new container has been built.
            chunks.push_back(reader->getChunk(i));
        }
    }
    DynamicArray<uint8_t> without(kMemLabelScriptHandlers);
    buildDxbcContainer(chunks.data(), static_cast<uint32_t>(chunks.size()), without);
    DxbcContainerReader::destroy(reader);
    EXPECT_FALSE(stripPartialPrecision(without.data(), without.size()));
}

TEST(D3D11PartialPrecision, NothingToClearKeepsTheChecksumAndAClearedBitGetsOneTheReaderVerifies) {
    DynamicArray<uint8_t> bytes = generatedPixel(litTexturedKey());
    const std::vector<uint8_t> before(bytes.begin(), bytes.end());
    // True is also the result when no bit had to be cleared; it does not mean that the bytes
    // changed.
    ASSERT_TRUE(stripPartialPrecision(bytes.data(), bytes.size()));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), before);
    // Mark the first instruction's destination as partial precision, then strip.
    const Level9View view = level9Of(bytes);
    size_t at = 1;
    while (at < view.words) {
        const uint32_t token = readDxbcWord(bytes.data() + view.programAt + 4 * at);
        const uint32_t opcode = token & 0xFFFF;
        const size_t length = token >> 24 & 0xF;
        // Skips declarations (31) and definitions (81), which compute nothing, and instructions
        // without parameters, which have no destination to mark.
        if (opcode != 31 && opcode != 81 && length >= 1) {
            break;
        }
        at += 1 + length;
    }
    // Without an instruction found, the write below would land past the program.
    ASSERT_LT(at, view.words);
    // The first parameter after the opcode token is the destination.
    uint8_t* destination = bytes.data() + view.programAt + 4 * (at + 1);
    const uint32_t clean = readDxbcWord(destination);
    // Bit 21 of a destination token is the partial-precision modifier. Setting it by hand leaves
    // the container's checksum out of date, so the strip has to clear the bit and compute the
    // checksum again to get back to the original bytes.
    writeDxbcWord(destination, clean | 0x00200000u);
    ASSERT_TRUE(stripPartialPrecision(bytes.data(), bytes.size()));
    EXPECT_EQ(readDxbcWord(destination), clean);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), before);
    expectReaderAccepts(bytes, "stripped program");
}

TEST(D3D11PartialPrecision, AProgramOffsetPastTheChunkIsReportedAndNotStripped) {
    DynamicArray<uint8_t> bytes = generatedVertex(litTexturedKey());
    const uint8_t* chunk = findDxbcChunk(bytes.data(), bytes.size(), kDxbcTagLevel9);
    uint8_t* payload = bytes.data() + (chunk - bytes.data()) + 8;
    // Payload byte 12 holds the program offset, and this value lies far beyond the chunk.
    writeDxbcWord(payload + 12, 0x7FFFFFF0u);
    ReportCapture reports;
    EXPECT_FALSE(stripPartialPrecision(bytes.data(), bytes.size()));
    EXPECT_TRUE(reports.contains("program offset"));
    // Puts a small offset back, so that in the second try it is the program size at payload byte 8
    // that does not fit.
    writeDxbcWord(payload + 12, 48);
    writeDxbcWord(payload + 8, 0x7FFFFFF0u);
    EXPECT_FALSE(stripPartialPrecision(bytes.data(), bytes.size()));
}

} // namespace
} // namespace vireo
