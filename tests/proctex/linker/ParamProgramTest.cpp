// Parameter programs: parsing (a boolean constant, a vector constant read from the next 4-aligned
// address, opcode 16 with one operand and a swizzle against opcode 17 with two operands), and the
// compiler's bytecode computed by hand: a vector-of-3 constant, a sum used twice kept in scratch slot 0
// while input loads are emitted at every use, a conditional whose branches share a value computed once
// before the jump with the jump distances resolved, integer inputs loaded with 35 in float mode, fixed
// inputs emitted as constants, and a colour sample that is the result leaving its four values.
#include "proctex/linker/ParamProgramCompiler.h"

#include "support/ProctexContainerWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace vireo {
namespace {

using test::proctexConstant;
using test::proctexFloatBits;
using test::proctexOp;

test::ProctexInstruction programInput(uint32_t type, uint32_t id) {
    test::ProctexInstruction i;
    i.opcode = 2;
    i.type = type;
    i.constant = {id};
    return i;
}

struct CompiledProgram {
    std::vector<uint32_t> words;
    std::vector<ImageRelocation> relocations;
};

class ParamProgramTest : public testing::Test {
protected:
    ParamProgramTest() {
        environment.platform = 19;
        environment.options = &options;
        builder = std::make_unique<LinkOutputBuilder>(environment, values);
        graph.interface.variants.resize(1);
        graph.interface.variants[0].nodes = {0};
        builder->nodes().resize(1);
    }

    // Parses the stored program from a document and compiles it.
    CompiledProgram compile(const std::vector<test::ProctexInstruction>& stored, bool integerMode = false) {
        test::ProctexDocument document;
        uint32_t at = document.program(stored);
        documentBytes = document.bytes;
        PackageReaderStub();
        ParamProgram program(environment);
        EXPECT_TRUE(program.parse(*doc, at));
        NodeTranslation t;
        t.builder = builder.get();
        t.graph = &graph;
        t.document = doc.get();
        t.imageInputs = imageInputs.empty() ? nullptr : &imageInputs;
        ImageChunk& chunk = builder->pool().newChunk();
        ChunkWriter writer;
        writer.open(chunk, builder->arena());
        ParamProgramCompiler compiler(t);
        compiler.compile(writer, program, integerMode);
        writer.close();
        CompiledProgram out;
        for (uint32_t p = 0; p + 4 <= chunk.size; p += 4) {
            out.words.push_back(linkReadU32(chunk.data() + p));
        }
        out.relocations.assign(chunk.relocations.begin(), chunk.relocations.end());
        return out;
    }

    // A document of the stored bytes, as the package reader would assemble it (one piece, in place).
    void PackageReaderStub() {
        test::ProctexContainer container;
        test::ProctexBlock block;
        block.last = true;
        block.entries = test::proctexDocumentPieces(documentBytes);
        block.entries.push_back({test::proctexGraphInfo(0), {0, 0, 0, 0}});
        container.blocks = {block};
        packageBytes = container.write();
        PackageReader reader(environment, packageBytes.data(), static_cast<uint32_t>(packageBytes.size()));
        ASSERT_TRUE(reader.ok());
        doc = PackageDocument::assemble(environment, reader);
    }

    LinkerOptions options;
    LinkEnvironment environment;
    FixedInputValues values;
    std::unique_ptr<LinkOutputBuilder> builder;
    PackageGraph graph;
    std::vector<uint8_t> documentBytes;
    std::vector<uint8_t> packageBytes;
    std::shared_ptr<PackageDocument> doc;
    LinkVector<uint32_t> imageInputs;
};

uint32_t word(uint32_t opcode, uint32_t argument = 0) {
    return (argument << 16) | opcode;
}

TEST_F(ParamProgramTest, ParsingReadsConstantsSwizzlesAndOperands) {
    test::ProctexDocument document;
    test::ProctexInstruction flag = proctexConstant(1, {7});
    test::ProctexInstruction swizzle = proctexOp(16, 6, {0});
    swizzle.index = 0x24;
    test::ProctexInstruction two = proctexOp(17, 6, {0, 1});
    // The vector's words start at 4k + 2 behind its instruction word: they are read from 4k + 4.
    uint32_t at = document.program({flag, proctexConstant(6, {1, 2, 3}), swizzle, two});
    documentBytes = document.bytes;
    PackageReaderStub();
    ParamProgram program(environment);
    ASSERT_TRUE(program.parse(*doc, at));
    const LinkVector<ParamInstruction>& ins = program.instructions();
    ASSERT_EQ(ins.size(), 4u);
    EXPECT_EQ(ins[0].immediate[0], 0x3F800000u);
    EXPECT_EQ(ins[1].immediate[0], 1u);
    EXPECT_EQ(ins[1].immediate[2], 3u);
    EXPECT_EQ(ins[2].operands, (LinkVector<uint16_t>{0}));
    EXPECT_EQ(ins[2].immediate[0], 0x24u);
    EXPECT_EQ(ins[3].operands, (LinkVector<uint16_t>{0, 1}));
    EXPECT_EQ(ins[3].opcode, 17u);
}

TEST_F(ParamProgramTest, AVectorOfThreeConstantIsThreePushes) {
    CompiledProgram p = compile({proctexConstant(6, {0, proctexFloatBits(1.0f), proctexFloatBits(0.5f)})});
    EXPECT_EQ(p.words, (std::vector<uint32_t>{36, 37, 1, proctexFloatBits(0.5f), 0}));
    EXPECT_TRUE(p.relocations.empty());
}

TEST_F(ParamProgramTest, AValueUsedTwiceIsComputedOnceAndLoadsAreNotCached) {
    CompiledProgram p = compile({programInput(4, 5), proctexConstant(4, {proctexFloatBits(2.0f)}),
                                 proctexOp(19, 4, {0, 1}), proctexOp(20, 4, {2, 2})});
    EXPECT_EQ(p.words, (std::vector<uint32_t>{5, 1, proctexFloatBits(2.0f), 8, 6, 5, 9, 0}));
    ASSERT_EQ(p.relocations.size(), 3u);
    EXPECT_EQ(p.relocations[0].kind, kRelocParamSlot);
    EXPECT_EQ(p.relocations[0].position, 2u);
    EXPECT_EQ(p.relocations[0].value, 5u);
    EXPECT_EQ(p.relocations[1].kind, kRelocThirdLocalSlot);
    EXPECT_EQ(p.relocations[1].position, 18u);
    EXPECT_EQ(p.relocations[1].value, 0u);
    EXPECT_EQ(p.relocations[2].position, 22u);
    EXPECT_EQ(builder->localRegionSize(3), 1u);
}

TEST_F(ParamProgramTest, BranchesShareAValueComputedBeforeTheJump) {
    CompiledProgram p =
        compile({programInput(4, 1), programInput(4, 2), proctexOp(19, 4, {1, 1}), proctexOp(20, 4, {2, 1}),
                 proctexOp(19, 4, {2, 0}), proctexOp(9, 4, {0, 3, 4})});
    std::vector<uint32_t> expected{5, 5, 5, 8, 6, 2, word(18, 4), 5, 5, 8, word(17, 3), 5, 5, 9, 0};
    EXPECT_EQ(p.words, expected);
}

TEST_F(ParamProgramTest, IntegerInputsLoadWith35AndFixedInputsAreConstants) {
    InputEntry fixed;
    fixed.type = 0;
    fixed.id = 9;
    fixed.flags = kInputFixed;
    fixed.values[0] = proctexFloatBits(3.0f);
    builder->inputs()[9] = fixed;
    InputEntry open;
    open.type = 4;
    open.id = 8;
    builder->inputs()[8] = open;
    CompiledProgram p = compile({programInput(8, 8), programInput(4, 9), proctexOp(19, 4, {0, 1})});
    EXPECT_EQ(p.words, (std::vector<uint32_t>{35, 1, proctexFloatBits(3.0f), 8, 0}));
    EXPECT_EQ(builder->inputs()[8].users, (LinkVector<uint32_t>{0}));
    EXPECT_TRUE(builder->inputs()[9].users.empty());
}

TEST_F(ParamProgramTest, AColourSampleAsTheResultLeavesItsFourValues) {
    imageInputs = {0};
    builder->nodes()[0].nodeWord = 1; // a colour node
    test::ProctexInstruction sample = proctexOp(52, 7, {0});
    sample.index = 0;
    CompiledProgram p =
        compile({proctexConstant(5, {proctexFloatBits(0.5f), proctexFloatBits(0.25f)}), sample});
    EXPECT_EQ(p.words, (std::vector<uint32_t>{1, proctexFloatBits(0.5f), 1, proctexFloatBits(0.25f), 39, 0}));
    ASSERT_EQ(p.relocations.size(), 1u);
    EXPECT_EQ(p.relocations[0].kind, kRelocSharedIndex);
}

TEST_F(ParamProgramTest, IntegerModeEndsWithThePrologueTerminator) {
    CompiledProgram p = compile({proctexConstant(8, {7})}, true);
    EXPECT_EQ(p.words, (std::vector<uint32_t>{1, 7, 34}));
}

} // namespace
} // namespace vireo
