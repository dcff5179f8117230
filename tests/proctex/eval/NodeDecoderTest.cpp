// Covers the node parameter decoders: the switch member's four switch forms (a program that yields 0.0
// reports the switch on and false), a table of every member with parameters taken from the stream and
// left at their defaults (what each consumes shows in the values read after it), the optional rectangle,
// the five-vector lanes of grey and colour levels, the lighting colours, the affine matrix from log2
// scales, the program node's lists, size program, rectangle and start-from-input reference; and the narrowing
// of run-time inputs by the decoded parameters (a first float of exactly 0.0, the selector's weight bounds
// with the blend mode and the kind's colour bit); a channel merge's selector bytes and inputs where the
// package linker writes them.
#include "proctex/eval/TexgenNodeDecoders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vireo {
namespace {

uint32_t decoderTestBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

uint32_t decoderTestCodeWord(uint8_t kind, uint8_t size, uint8_t byte2, uint8_t byte3) {
    return kind | static_cast<uint32_t>(size) << 8 | static_cast<uint32_t>(byte2) << 16 |
           static_cast<uint32_t>(byte3) << 24;
}

// A blob holding the node's code words (from offset 0) and then the given program words; the program's
// byte offset is programAt().
struct DecoderBench {
    std::vector<uint32_t> blob;
    std::vector<uint32_t> globals = std::vector<uint32_t>(16 + kTexgenExtraGlobals, 0);
    TexgenEvalContext context{};
    uint32_t programOffset = 0;

    DecoderBench(std::vector<uint32_t> code, const std::vector<uint32_t>& program = {})
        : blob(std::move(code)) {
        blob.resize(blob.size() + 8, 0); // room past the stream
        programOffset = static_cast<uint32_t>(blob.size() * 4);
        blob.insert(blob.end(), program.begin(), program.end());
        blob.push_back(0);
        context.header.blobStart = reinterpret_cast<const uint8_t*>(blob.data());
        context.header.blobEnd = context.header.blobStart + blob.size() * 4;
        context.header.globalCount = 16;
        context.header.globals = globals.data();
    }
    TexgenDecodedNode decode() {
        TexgenDecodedNode record{};
        texgenDecodeNode(&context, reinterpret_cast<const uint8_t*>(blob.data()), &record);
        return record;
    }
};

// ---- the switch member ----

struct SwitchCase {
    const char* name;
    uint8_t switchBits;
    uint32_t programOp; // the program's one push (kOpPushZero or kOpPushOne), for switch bits 3
    uint8_t expected;
};

class SwitchMemberTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchMemberTest, ReportsTheSwitchStateItsBitsAndProgramGive) {
    const SwitchCase& c = GetParam();
    // Kind 34 with a constant float (byte 3 bits 2-3 = 1) before the switch: the switch's program offset
    // is read after the float's four bytes.
    const uint8_t byte3 = static_cast<uint8_t>(1u << 2 | c.switchBits);
    std::vector<uint32_t> code = {decoderTestCodeWord(34, 0x55, 0, byte3), 3, decoderTestBits(2.5f), 0};
    DecoderBench bench(code, {c.programOp, kOpEnd});
    bench.blob[3] = bench.programOffset;
    const TexgenDecodedNode record = bench.decode();
    EXPECT_EQ(record.member, kDecoderSwitch);
    EXPECT_EQ(record.switchState, c.expected);
    EXPECT_EQ(record.floats[0], 2.5f);
    ASSERT_EQ(record.inputCount, 1u);
    EXPECT_EQ(record.inputs[0], 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SwitchMemberTest,
    testing::Values(SwitchCase{"Off", 0, kOpPushOne, 0},
                    SwitchCase{"OnWithoutValue", 1, kOpPushOne, kSwitchOn},
                    SwitchCase{"OnAndTrue", 2, kOpPushZero, kSwitchOn | kSwitchTrue},
                    SwitchCase{"ProgramYieldingZero", 3, kOpPushZero, kSwitchOn},
                    SwitchCase{"ProgramYieldingOne", 3, kOpPushOne, kSwitchOn | kSwitchTrue}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST(SwitchMemberFlagsTest, TheModeFieldAndFlagBitsLandInTheRecord) {
    // Byte 2: mode 2, bits 2-3 = 3; byte 3: bits 3-7 = 0b10101 (bit 6 clear: no rectangle).
    const uint8_t byte2 = 0x02 | 0x0C;
    const uint8_t byte3 = 0xA8;
    DecoderBench bench({decoderTestCodeWord(35, 0x44, byte2, byte3), 0});
    const TexgenDecodedNode record = bench.decode();
    EXPECT_EQ(record.mode, 2);
    EXPECT_EQ(record.recordFlags, 0x03 | 0xA8);
    EXPECT_EQ(record.hasRect, 0);
}

// ---- the members, stream against defaults ----

struct MemberCase {
    const char* name;
    std::vector<uint32_t> code; // the code words, references and stream
    TexgenDecoderMember member;
    std::vector<uint32_t> inputs;
    std::vector<float> floats;  // floats[0..n)
    std::vector<uint32_t> pair; // empty: not checked
    std::vector<float> vector0; // empty: not checked
    std::vector<float> vector1; // empty: not checked
};

const float kHalf = 0.5f;
const float kQuarter = 0.25f;
const float kEighth = 0.125f;

const MemberCase kMemberCases[] = {
    // Three floats: modes 1, 0, 1 -> the second keeps 0.5 and consumes nothing.
    {"ThreeFloatsSkipADefault",
     {decoderTestCodeWord(28, 0x44, 0, 1u << 5 | 1u << 1), 9, decoderTestBits(kQuarter),
      decoderTestBits(0.75f)},
     kDecoderThreeFloats,
     {9},
     {kQuarter, 0.5f, 0.75f}},
    {"ThreeFloatsAllDefault",
     {decoderTestCodeWord(29, 0x44, 0, 0), 9},
     kDecoderThreeFloats,
     {9},
     {0.5f, 0.5f, 0.5f}},
    // Pair and float: a constant pair (two words) then a constant float.
    {"PairAndFloat",
     {decoderTestCodeWord(26, 0x44, 0, 1u << 5 | 1u << 1), 2, 7, 9, decoderTestBits(kEighth)},
     kDecoderPairAndFloat,
     {2},
     {kEighth},
     {7, 9}},
    {"PairAndFloatDefaults",
     {decoderTestCodeWord(27, 0x44, 0, 0), 2},
     kDecoderPairAndFloat,
     {2},
     {1.0f},
     {0, 0}},
    // Four bytes and two words (channel merge): bytes 4-7 are the selectors, the inputs follow at +8 and
    // +12; the stream starts after them, so a constant in byte 3 has no float to read.
    {"FourBytesTwoWords",
     {decoderTestCodeWord(7, 0x44, 0, 1), 0x07020501u, 1, 2, decoderTestBits(kHalf)},
     kDecoderFourBytesTwoWords,
     {1, 2},
     {0.0f}},
    {"FourBytesTwoWordsGrey",
     {decoderTestCodeWord(6, 0x44, 0, 0), 0, 3, 4},
     kDecoderFourBytesTwoWords,
     {3, 4},
     {0.0f}},
    // Pair and two floats: pair by byte 2, floats 10.0 and 0.0 by default.
    {"PairTwoFloats",
     {decoderTestCodeWord(22, 0x44, 1, 1u << 2), 5, 3, 4, decoderTestBits(0.75f)},
     kDecoderPairTwoFloats,
     {5},
     {10.0f, 0.75f},
     {3, 4}},
    {"PairOneFloat", {decoderTestCodeWord(20, 0x44, 0, 0), 5}, kDecoderPairOneFloat, {5}, {10.0f}, {0, 0}},
    {"PairOneFloatConstant",
     {decoderTestCodeWord(21, 0x44, 0, 1u << 3), 5, decoderTestBits(kEighth)},
     kDecoderPairOneFloat,
     {5},
     {kEighth}},
    // Two words, pair and two floats: the stream after +8.
    {"TwoWordsPairTwoFloats",
     {decoderTestCodeWord(18, 0x44, 0, 1u << 3 | 1u << 1), 1, 2, decoderTestBits(kHalf),
      decoderTestBits(kQuarter)},
     kDecoderTwoWordsPairTwoFloats,
     {1, 2},
     {kHalf, kQuarter}},
    {"TwoWordsPairTwoFloatsDefaults",
     {decoderTestCodeWord(25, 0x44, 0, 0), 1, 2},
     kDecoderTwoWordsPairTwoFloats,
     {1, 2},
     {1.0f, 0.0f}},
    // Two inputs, rectangle, weights: bytes 4-7 are the flags (byte 4: 6-7 = 1, 2-3 = 1), inputs at +8 and
    // +12, a grey kind's weights copied to four lanes.
    {"TwoInputsWeightsGrey",
     {decoderTestCodeWord(16, 0x44, 0, 0), 1u << 6 | 1u << 2, 1, 2, decoderTestBits(kQuarter),
      decoderTestBits(kHalf)},
     kDecoderTwoInputsRectWeights,
     {1, 2},
     {kQuarter, 0.0f},
     {},
     {kHalf, kHalf, kHalf, kHalf},
     {0.0f, 0.0f, 0.0f, 0.0f}},
    {"TwoInputsWeightsDefaults",
     {decoderTestCodeWord(16, 0x44, 0, 0), 0, 1, 2},
     kDecoderTwoInputsRectWeights,
     {1, 2},
     {5.0f, 0.0f},
     {},
     {1.0f, 1.0f, 1.0f, 1.0f},
     {0.0f, 0.0f, 0.0f, 0.0f}},
    // Kind 17's two colours: a packed highlight (byte 4 bits 2-3 = 3) and the default shadow.
    {"TwoInputsWeightsColours",
     {decoderTestCodeWord(17, 0x44, 0, 0), 3u << 2, 1, 2, 0xFF00FF33u},
     kDecoderTwoInputsRectWeights,
     {1, 2},
     {5.0f, 0.0f},
     {},
     {51.0f / 255.0f, 1.0f, 0.0f, 1.0f},
     {0.0f, 0.0f, 0.0f, 1.0f}},
    {"TwoInputsFloat",
     {decoderTestCodeWord(14, 0x44, 0, 1), 1, 2, decoderTestBits(kEighth)},
     kDecoderTwoInputsRectFloat,
     {1, 2},
     {kEighth}},
    {"TwoInputsFloatDefault",
     {decoderTestCodeWord(15, 0x44, 0, 0), 1, 2},
     kDecoderTwoInputsRectFloat,
     {1, 2},
     {1.0f}},
    // Vector and float: four weights, then the float.
    {"VectorAndFloat",
     {decoderTestCodeWord(4, 0x44, 0, 1u << 6 | 1u << 4), 8, decoderTestBits(0.1f), decoderTestBits(0.2f),
      decoderTestBits(0.3f), decoderTestBits(0.4f), decoderTestBits(kHalf)},
     kDecoderVectorAndFloat,
     {8},
     {kHalf},
     {},
     {0.1f, 0.2f, 0.3f, 0.4f}},
    {"VectorAndFloatDefaults",
     {decoderTestCodeWord(5, 0x44, 0, 0), 8},
     kDecoderVectorAndFloat,
     {8},
     {1.0f},
     {},
     {kGrayscaleWeightDefaults[0], kGrayscaleWeightDefaults[1], kGrayscaleWeightDefaults[2],
      kGrayscaleWeightDefaults[3]}},
    // Selector: the weight from the stream after both inputs; from byte 3 = 192 the third input and 1.0.
    {"SelectorWeight",
     {decoderTestCodeWord(0, 0x44, 0, 1u << 6), 1, 2, decoderTestBits(kQuarter)},
     kDecoderSelector,
     {1, 2},
     {kQuarter}},
    {"SelectorWithMask",
     {decoderTestCodeWord(1, 0x44, 0, 0xC0), 1, 2, 3, decoderTestBits(kQuarter)},
     kDecoderSelector,
     {1, 2, 3},
     {1.0f}},
    {"SelectorDefaultWeight", {decoderTestCodeWord(1, 0x44, 0, 0), 1, 2}, kDecoderSelector, {1, 2}, {1.0f}},
    // Image reference: a node at +4 when byte 3 bit 4; a colour kind's vector of four (mode 1).
    {"ImageReferenceNodeAndColour",
     {decoderTestCodeWord(11, 0x44, 0, 0x10 | 1u << 5), 6, decoderTestBits(0.1f), decoderTestBits(0.2f),
      decoderTestBits(0.3f), decoderTestBits(0.4f)},
     kDecoderImageReference,
     {6},
     {},
     {},
     {0.1f, 0.2f, 0.3f, 0.4f}},
    {"ImageReferenceOffsetAndGrey",
     {decoderTestCodeWord(10, 0x44, 0, 1u << 5), 40, decoderTestBits(kHalf)},
     kDecoderImageReference,
     {},
     {},
     {},
     {kHalf, kHalf, kHalf, kHalf}},
    // An extra image node when byte 3 bits 5-6 are both set, at 8 (+8 for bit 7, +4 for bit 3).
    {"ImageReferenceExtraNode",
     {decoderTestCodeWord(33, 0x44, 0, 0x60 | 0x08), 40, 0, 4},
     kDecoderImageReference,
     {4},
     {},
     {},
     {1.0f, 1.0f, 1.0f, 1.0f}},
    {"DataBlock", {decoderTestCodeWord(36, 0x44, 0, 0), 3, 0x00050004, 64}, kDecoderDataBlock, {3}, {}},
    // A colour program node: byte 4 a sampled list and a constant window, one referenced node; byte 3
    // a constant background, two constant floats. The clip window keeps its default.
    {"ProgramNodeBackgroundFloatsAndWindow",
     {decoderTestCodeWord(9, 0x44, 0, 1u << 6 | 1u << 4 | 1u << 2), 0x22u | 1u << 16, 40, 2, 5, 6, 7,
      decoderTestBits(0.1f), decoderTestBits(0.2f), decoderTestBits(0.3f), decoderTestBits(0.4f),
      decoderTestBits(kQuarter), decoderTestBits(kEighth), decoderTestBits(0.5f), decoderTestBits(0.75f),
      decoderTestBits(0.0f), decoderTestBits(2.0f)},
     kDecoderProgram,
     {},
     {kQuarter, kEighth},
     {},
     {0.1f, 0.2f, 0.3f, 0.4f},
     {0.5f, 0.75f, 0.0f, 2.0f}},
    // A grey program node whose output starts from a node (byte 3 bits 4-5 = 3): that node is its input,
    // read after the (empty) lists; the floats keep 1.0.
    {"ProgramNodeStartingFromAnInput",
     {decoderTestCodeWord(8, 0x44, 0, 3u << 4), 0, 0, 3},
     kDecoderProgram,
     {3},
     {1.0f, 1.0f},
     {},
     {},
     {0.0f, 1.0f, 0.0f, 1.0f}},
};

class DecoderMemberTest : public testing::TestWithParam<MemberCase> {};

TEST_P(DecoderMemberTest, ReadsItsParametersInOrderAndDefaultsTheRest) {
    const MemberCase& c = GetParam();
    DecoderBench bench(c.code);
    const TexgenDecodedNode record = bench.decode();
    EXPECT_EQ(record.member, c.member);
    EXPECT_EQ(record.header.kind, c.code[0] & 0x7F);
    ASSERT_EQ(record.inputCount, c.inputs.size());
    for (size_t i = 0; i < c.inputs.size(); ++i) {
        EXPECT_EQ(record.inputs[i], c.inputs[i]) << i;
    }
    for (size_t i = 0; i < c.floats.size(); ++i) {
        EXPECT_EQ(record.floats[i], c.floats[i]) << i;
    }
    if (!c.pair.empty()) {
        EXPECT_EQ(record.header.pair[0], c.pair[0]);
        EXPECT_EQ(record.header.pair[1], c.pair[1]);
    }
    for (size_t i = 0; i < c.vector0.size(); ++i) {
        EXPECT_EQ(record.vectors[0][i], c.vector0[i]) << i;
    }
    for (size_t i = 0; i < c.vector1.size(); ++i) {
        EXPECT_EQ(record.vectors[1][i], c.vector1[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Members, DecoderMemberTest, testing::ValuesIn(kMemberCases),
                         [](const testing::TestParamInfo<MemberCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DecoderFieldsTest, AProgramNodeKeepsItsListsAndReadsItsSizeProgramAndRectangleFirst) {
    // Byte 4: a size program, a rectangle and a sampled list of two; three referenced nodes; the data
    // offset 0x80. The size program (two pushes) comes before the rectangle.
    std::vector<uint32_t> code = {decoderTestCodeWord(8, 0x44, 0, 1u << 6),
                                  0x86u | 3u << 16,
                                  0x80,
                                  0, // the size program's offset, set below
                                  0x00020001,
                                  0x00040003,
                                  2,
                                  10,
                                  11,
                                  12,
                                  13,
                                  14,
                                  decoderTestBits(kHalf)};
    DecoderBench bench(
        code, {kOpPushLiteral, decoderTestBits(32.0f), kOpPushLiteral, decoderTestBits(64.0f), kOpEnd});
    bench.blob[3] = bench.programOffset;
    const TexgenDecodedNode record = bench.decode();
    EXPECT_EQ(record.member, kDecoderProgram);
    EXPECT_EQ(record.words[0], 0x80u);
    EXPECT_EQ(record.hasRect, 1);
    EXPECT_EQ(record.header.rect[0], 1u);
    EXPECT_EQ(record.header.rect[3], 4u);
    EXPECT_EQ(record.listCounts[0], 2u);
    EXPECT_EQ(record.listOffsets[0], 7u * 4u);
    EXPECT_EQ(record.listCounts[1], 3u);
    EXPECT_EQ(record.listOffsets[1], 9u * 4u);
    EXPECT_EQ(record.inputCount, 0u);
    EXPECT_EQ(record.floats[0], kHalf);
    EXPECT_EQ(record.floats[1], 1.0f);
    // A program node whose lists run past the blob decodes to its defaults.
    DecoderBench cut({decoderTestCodeWord(9, 0x44, 0, 1u << 6), 0x02, 0, 1000, decoderTestBits(kHalf)});
    const TexgenDecodedNode defaults = cut.decode();
    EXPECT_EQ(defaults.listCounts[0], 0u);
    EXPECT_EQ(defaults.floats[0], 1.0f);
}

TEST(DecoderFieldsTest, ARectangleIsReadIntoTheHeaderBeforeTheParameters) {
    DecoderBench bench(
        {decoderTestCodeWord(14, 0x44, 0, 0x41), 1, 2, 0x00020001, 0x00040003, decoderTestBits(kHalf)});
    const TexgenDecodedNode record = bench.decode();
    EXPECT_EQ(record.hasRect, 1);
    EXPECT_EQ(record.header.rect[0], 1u);
    EXPECT_EQ(record.header.rect[1], 2u);
    EXPECT_EQ(record.header.rect[2], 3u);
    EXPECT_EQ(record.header.rect[3], 4u);
    EXPECT_EQ(record.floats[0], kHalf);
}

TEST(DecoderFieldsTest, AChannelMergeKeepsItsFourSelectorBytesAndTakesItsInputsFromEightAndTwelve) {
    // The layout the package linker writes for a channel shuffle: selectors 4, 1, 6, 3 at bytes 4-7.
    DecoderBench bench({decoderTestCodeWord(7, 0x55, 0, 0), 0x03060104u, 9, 11});
    const TexgenDecodedNode record = bench.decode();
    uint8_t selectors[4] = {};
    std::memcpy(selectors, &record.words[0], 4);
    EXPECT_EQ(selectors[0], 4);
    EXPECT_EQ(selectors[1], 1);
    EXPECT_EQ(selectors[2], 6);
    EXPECT_EQ(selectors[3], 3);
    ASSERT_EQ(record.inputCount, 2u);
    EXPECT_EQ(record.inputs[0], 9u);
    EXPECT_EQ(record.inputs[1], 11u);
}

TEST(DecoderFieldsTest, GreyLevelsCopyEachScalarToFourLanesAndColourLevelsReadFour) {
    // Grey: the first two vectors from the stream (modes 1 and 1), the others at their defaults.
    DecoderBench grey({decoderTestCodeWord(30, 0x44, 0, 0), 3, decoderTestBits(0.1f), decoderTestBits(0.9f)});
    const TexgenDecodedNode g = grey.decode();
    const float expectedGrey[5] = {0.1f, 0.9f, kLevelsDefaults[2], kLevelsDefaults[3], kLevelsDefaults[4]};
    for (int v = 0; v < 5; ++v) {
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(g.vectors[v][lane], expectedGrey[v]) << v << " " << lane;
        }
    }
    // Colour: four floats a vector; the midtone (byte 3 bits 5-6 = 1) too.
    std::vector<uint32_t> code = {decoderTestCodeWord(31, 0x44, 0, 1u << 5), 3};
    for (int i = 0; i < 12; ++i) {
        code.push_back(decoderTestBits(static_cast<float>(i) / 16.0f));
    }
    DecoderBench colour(code);
    const TexgenDecodedNode c = colour.decode();
    for (int v = 0; v < 3; ++v) {
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(c.vectors[v][lane], static_cast<float>(4 * v + lane) / 16.0f) << v << " " << lane;
        }
    }
    EXPECT_EQ(c.vectors[4][0], kLevelsDefaults[4]);
}

TEST(DecoderFieldsTest, AnAffineMatrixFromLog2ScalesIsTwoToTheNAndNegatedByItsFlags) {
    // Bytes 6 and 7: x scale 2^2, y scale 2^-1; matrix form 6 (byte 3 bits 2-4): bit 3 negates y.
    DecoderBench bench({decoderTestCodeWord(3, 0x44, 0, 0x18), 0xFF020000u, 7});
    const TexgenDecodedNode record = bench.decode();
    EXPECT_EQ(record.member, kDecoderAffine);
    EXPECT_EQ(record.vectors[0][0], 4.0f);
    EXPECT_EQ(record.vectors[0][1], 0.0f);
    EXPECT_EQ(record.vectors[0][2], 0.0f);
    EXPECT_EQ(record.vectors[0][3], -0.5f);
    ASSERT_EQ(record.inputCount, 1u);
    EXPECT_EQ(record.inputs[0], 7u);
}

TEST(DecoderFieldsTest, AStreamThatEndsEarlyLeavesTheDefaults) {
    // Three floats all constant, but the blob ends after the code word and the input.
    std::vector<uint32_t> blob = {decoderTestCodeWord(28, 0x44, 0, 0x2A), 9};
    TexgenEvalContext context{};
    std::vector<uint32_t> globals(16 + kTexgenExtraGlobals, 0);
    context.header.blobStart = reinterpret_cast<const uint8_t*>(blob.data());
    context.header.blobEnd = context.header.blobStart + blob.size() * 4;
    context.header.globals = globals.data();
    TexgenDecodedNode record{};
    texgenDecodeNode(&context, context.header.blobStart, &record);
    EXPECT_EQ(record.floats[0], 0.5f);
    EXPECT_EQ(record.floats[1], 0.5f);
    EXPECT_EQ(record.floats[2], 0.5f);
}

// ---- narrowing ----

struct NarrowCase {
    const char* name;
    uint8_t kind;
    uint8_t byte3;
    float first;
    std::vector<uint32_t> expected;
};

class NarrowTest : public testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowTest, KeepsTheInputsTheDecodedParametersSelect) {
    const NarrowCase& c = GetParam();
    const uint8_t code[4] = {c.kind, 0x44, 0, c.byte3};
    TexgenDecodedNode record{};
    record.header.kind = c.kind;
    record.member = texgenDecoderOf(c.kind);
    record.floats[0] = c.first;
    const uint32_t fixed[3] = {10, 20, 30};
    const uint32_t count = c.kind <= 1 && c.byte3 >= 192 ? 3 : 2;
    uint32_t active[3] = {};
    const uint32_t kept = texgenNarrowInputs(code, record, count, fixed, active);
    ASSERT_EQ(kept, c.expected.size());
    for (uint32_t i = 0; i < kept; ++i) {
        EXPECT_EQ(active[i], c.expected[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NarrowTest,
    testing::Values(
        NarrowCase{"AChannelMergeKeepsBothWhateverItsFloats", 6, 0x04, 0.0f, {10, 20}},
        NarrowCase{"WarpZeroKeepsTheImage", 15, 0x02, 0.0f, {10}},
        NarrowCase{"NegativeZeroIsZero", 15, 0x02, -0.0f, {10}},
        NarrowCase{"WarpTinyKeepsBoth", 14, 0x02, 1e-30f, {10, 20}},
        NarrowCase{"AngleWarpZeroKeepsTheImage", 18, 0x10, 0.0f, {10}},
        NarrowCase{"LightingZeroKeepsTheBase", 16, 0, 0.0f, {10}},
        NarrowCase{"WarpOneKeepsBoth", 14, 0x02, 1.0f, {10, 20}},
        NarrowCase{"SelectorWeightZeroKeepsTheBackground", 0, 0x80, 0.0f, {10}},
        NarrowCase{"SelectorNegativeWeightKeepsTheBackground", 1, 0x80, -2.0f, {10}},
        NarrowCase{"SelectorFullCopyAllKeepsTheForeground", 1, 0xC0 | 7u << 2, 1.0f, {20}},
        NarrowCase{"SelectorFullModeZeroOnGreyKeepsTheForeground", 0, 0xC0, 1.0f, {20}},
        NarrowCase{"SelectorFullModeZeroOnColourKeepsAll", 1, 0xC0, 1.0f, {10, 20, 30}},
        NarrowCase{"SelectorFullWithAClipKeepsAll", 1, 0xC1 | 7u << 2, 1.0f, {10, 20, 30}},
        NarrowCase{"SelectorFullOtherModeKeepsAll", 0, 0xC0 | 3u << 2, 1.0f, {10, 20, 30}},
        NarrowCase{"SelectorBetweenKeepsBoth", 0, 0x40 | 7u << 2, 0.5f, {10, 20}},
        NarrowCase{
            "SelectorNotANumberKeepsBoth", 0, 0x40, std::numeric_limits<float>::quiet_NaN(), {10, 20}}),
    [](const testing::TestParamInfo<NarrowCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
