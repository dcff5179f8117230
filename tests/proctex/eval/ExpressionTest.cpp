// Covers the expression bytecode: every case of ExpressionCases.h (written by expression_cases.py, a plain
// binary32 model of the instruction set) run through the interpreter, bit for bit (NaN results as NaN):
// each operation on special values (-0.0, NaN, infinities, denormals; a NaN's payload and sign are the
// processor's), truth of -0.0 and NaN, floor and ceil giving whole numbers without a sign of zero, jumps
// forward and backward, seeds and the generator, variables, the polar pair, sampling (wrap, fractions that
// round to 1.0, NaN coordinates) and the bad programs (stack, slots, inputs, jumps, step limit, opcode 40);
// and the parameter readers: what each mode consumes, the order of program results, the size reader.
#include "ExpressionCases.h"
#include "proctex/eval/TexgenExpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

using test::ExpressionCase;
using test::kExpressionCaseGlobals;

// Comparing bits instead of floats is what lets the tests tell -0.0 (0x80000000) from 0.0, which
// == would treat as equal.
uint32_t expressionBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// An all-ones exponent alone is infinity (0x7F800000), so the mantissa must also be non-zero, as
// in 0x7FC00000. The sign bit is ignored.
bool expressionIsNan(uint32_t bits) {
    return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
}

// A context over a blob of program words with the case's value area (16 slots plus the 64 extra) and one
// 32 x 16 sampler image, grey or colour, filled as the model fills it.
struct ExpressionBench {
    std::vector<uint32_t> blob;
    std::vector<uint32_t> globals = std::vector<uint32_t>(kExpressionCaseGlobals, 0);
    std::vector<uint8_t> colorPixels;
    std::vector<uint16_t> grayPixels;
    TexgenSampler sampler{};
    TexgenEvalContext context{};

    explicit ExpressionBench(std::vector<uint32_t> words, bool gray = false) : blob(std::move(words)) {
        const uint32_t pixels = (1u << test::kExpressionSamplerLog2Width) * test::kExpressionSamplerHeight;
        for (uint32_t i = 0; i < pixels; ++i) {
            // The casts keep the low byte, so channels wrap: pixel 40 gives 40 * 7 + 1 = 281,
            // stored as 25.
            colorPixels.push_back(static_cast<uint8_t>(i * 7 + 1));
            colorPixels.push_back(static_cast<uint8_t>(i * 13 + 5));
            colorPixels.push_back(static_cast<uint8_t>(i * 29 + 11));
            colorPixels.push_back(static_cast<uint8_t>(i * 3 + 200));
            // The mask keeps grey in 15 bits: pixel 40 gives 39083, stored as 6315.
            grayPixels.push_back(static_cast<uint16_t>((i * 977 + 3) & 0x7FFF));
        }
        // Both images are filled but one is attached. The pointer is a byte pointer either way, so
        // the choice must agree with the sampling opcode the program uses.
        sampler.pixels = gray ? reinterpret_cast<const uint8_t*>(grayPixels.data()) : colorPixels.data();
        sampler.log2Width = test::kExpressionSamplerLog2Width;
        sampler.width = static_cast<float>(1u << test::kExpressionSamplerLog2Width);
        sampler.height = static_cast<float>(test::kExpressionSamplerHeight);
        context.header.blobStart = reinterpret_cast<const uint8_t*>(blob.data());
        context.header.blobEnd = context.header.blobStart + blob.size() * 4;
        // The count leaves out the extra slots although the vector behind the pointer holds them
        // too.
        context.header.globalCount = kExpressionCaseGlobals - kTexgenExtraGlobals;
        context.header.globals = globals.data();
        context.samplers = &sampler;
        context.samplerCount = 1;
    }
};

// Picks the sampler image for a case by walking its words in order, without following jumps.
bool expressionSamplesGray(const ExpressionCase& c) {
    for (uint32_t i = 0; i < c.wordCount; ++i) {
        if ((c.words[i] & 0xFF) == kOpSampleGray) {
            return true;
        }
        // A literal's value sits in the next word. Without this skip, a float whose low byte
        // happened to equal the grey sampling opcode would be taken for an instruction.
        if ((c.words[i] & 0xFF) == kOpPushLiteral) {
            ++i;
        }
    }
    return false;
}

class ExpressionCaseTest : public testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionCaseTest, RunsAsTheBinary32ModelDoes) {
    const ExpressionCase& c = GetParam();
    ExpressionBench bench(std::vector<uint32_t>(c.words, c.words + c.wordCount), expressionSamplesGray(c));
    for (uint32_t i = 0; i < c.globalCount; ++i) {
        // Globals come as pairs of slot index and raw bits, set before the run.
        bench.globals[c.globals[2 * i]] = c.globals[2 * i + 1];
    }
    // The expectation starts as a copy of the initial slots and is then overlaid with the listed
    // changes, so a program that writes to a slot the case does not list fails the test.
    std::vector<uint32_t> expectedGlobals = bench.globals;
    for (uint32_t i = 0; i < c.globalsAfterCount; ++i) {
        expectedGlobals[c.globalsAfter[2 * i]] = c.globalsAfter[2 * i + 1];
    }
    bench.context.header.seed = c.seed;
    const int32_t depth =
        texgenRunProgram(&bench.context, 0, kTexgenRandomMultiplier, kTexgenRandomIncrement);
    // This has to stop the test on a mismatch, because the loop below indexes the case's expected
    // entries by the returned depth. A depth of zero or less compares no entries.
    ASSERT_EQ(depth, c.depth);
    for (int32_t i = 0; i < depth; ++i) {
        const uint32_t got = expressionBits(bench.context.stack[i]);
        if (expressionIsNan(c.stack[i])) {
            EXPECT_TRUE(expressionIsNan(got)) << "entry " << i;
        } else {
            EXPECT_EQ(got, c.stack[i]) << "entry " << i;
        }
    }
    if (c.seedKnown) {
        EXPECT_EQ(bench.context.header.seed, c.seedAfter);
    }
    // The loop covers the whole value area, extra slots included, so stray writes there are caught
    // as well.
    for (uint32_t i = 0; i < kExpressionCaseGlobals; ++i) {
        if (expressionIsNan(expectedGlobals[i])) {
            EXPECT_TRUE(expressionIsNan(bench.globals[i])) << "slot " << i;
        } else {
            EXPECT_EQ(bench.globals[i], expectedGlobals[i]) << "slot " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Model, ExpressionCaseTest, testing::ValuesIn(test::kExpressionCases),
                         [](const testing::TestParamInfo<ExpressionCase>& info) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits and underscores.
                             return std::string(info.param.name);
                         });

// ---- parameter readers ----

uint32_t expressionWord(uint32_t opcode, uint32_t operand = 0) {
    // The shift binds tighter than the or, so the operand lands in the upper half: opcode 40 with
    // operand 2 is 0x00020028.
    return opcode | operand << 16;
}

uint32_t expressionFloatWord(float value) {
    return expressionBits(value);
}

// Tests rely on fixed word positions: a second program at word 9 (byte 36) leaves 1 + 1 = 2, word
// 13 holds the bad opcode, and two zero words pad up to the stream. Inserting a word earlier
// shifts all of these.
class ExpressionReaderTest : public testing::Test {
protected:
    // The blob: a program at word 0 that pushes 1, 2, 3, 4; the parameter stream from word 16.
    ExpressionReaderTest()
        : bench({expressionWord(kOpPushLiteral), expressionFloatWord(1.0f), expressionWord(kOpPushLiteral),
                 expressionFloatWord(2.0f), expressionWord(kOpPushLiteral), expressionFloatWord(3.0f),
                 expressionWord(kOpPushLiteral), expressionFloatWord(4.0f), expressionWord(kOpEnd),
                 expressionWord(kOpPushOne), expressionWord(kOpPushOne), expressionWord(kOpAdd),
                 expressionWord(kOpEnd), expressionWord(40), 0, 0,
                 // the stream
                 expressionFloatWord(7.5f), 0, 36, 0, 0, 0, 0, 0}) {}

    const uint8_t* stream() const { return bench.context.header.blobStart + 16 * 4; }
    ExpressionBench bench;
};

TEST_F(ExpressionReaderTest, AFloatConstantTakesFourBytesADefaultNoneAndAProgramFourHoweverLong) {
    const uint8_t* cursor = stream();
    EXPECT_EQ(evaluateFloatParam(&bench.context, &cursor, kParamConstant, 9.0f), 7.5f);
    EXPECT_EQ(cursor, stream() + 4);
    EXPECT_EQ(evaluateFloatParam(&bench.context, &cursor, kParamDefault, 9.0f), 9.0f);
    EXPECT_EQ(cursor, stream() + 4);
    // The stream word is a byte offset from the blob's start. The program leaves 1, 2, 3, 4 and
    // the scalar reader takes the top entry.
    EXPECT_EQ(evaluateFloatParam(&bench.context, &cursor, kParamProgram, 9.0f), 4.0f); // program at offset 0
    EXPECT_EQ(cursor, stream() + 8);
    EXPECT_EQ(evaluateFloatParam(&bench.context, &cursor, kParamProgram, 9.0f), 2.0f); // program at offset 36
    EXPECT_EQ(cursor, stream() + 12);
}

TEST_F(ExpressionReaderTest, ProgramVectorsTakeTheTopEntriesDeepestFirst) {
    bench.blob[17] = 0; // the program at offset 0
    const uint8_t* cursor = stream() + 4;
    const float defaults[4] = {-1, -1, -1, -1};
    float out[4] = {};
    // Three values from a stack of 1, 2, 3, 4 skip the deepest entry and keep stack order, giving
    // 2, 3, 4.
    evaluateFloatVectorParam(&bench.context, &cursor, kParamProgram, 3, defaults, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 4.0f);
    EXPECT_EQ(cursor, stream() + 8);
    cursor = stream() + 4;
    evaluateColorParam(&bench.context, &cursor, kParamProgram, defaults, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[3], 4.0f);
    NodeHeader header{};
    cursor = stream() + 4;
    evaluatePairParam(&bench.context, &cursor, kParamProgram, &header);
    // The pair holds raw float bits, not converted integers, hence the comparison with encoded
    // words.
    EXPECT_EQ(header.pair[0], expressionFloatWord(3.0f));
    EXPECT_EQ(header.pair[1], expressionFloatWord(4.0f));
}

TEST_F(ExpressionReaderTest, ABadProgramOrAStreamPastTheBlobGivesTheDefaults) {
    bench.blob[17] = 13 * 4; // the word holding opcode 40
    const uint8_t* cursor = stream() + 4;
    EXPECT_EQ(evaluateFloatParam(&bench.context, &cursor, kParamProgram, 9.0f), 9.0f);
    EXPECT_EQ(runExpression(&bench.context, bench.context.header.blobStart + 13 * 4), nullptr);
    // Only 8 bytes remain, room for two floats, so the third component checked below would lie
    // past the end. The cursor must stop at the end, not beyond it.
    const uint8_t* nearEnd = bench.context.header.blobEnd - 8;
    const float defaults[4] = {5, 6, 7, 8};
    float out[4] = {};
    evaluateColorParam(&bench.context, &nearEnd, kParamConstant, defaults, out);
    EXPECT_EQ(out[2], 7.0f);
    EXPECT_EQ(nearEnd, bench.context.header.blobEnd);
}

TEST_F(ExpressionReaderTest, PackedColoursDivideEachByteAndConsumeFour) {
    // The lowest byte is the first channel: 0xFF, 0x00, 0x80, 0xFF become 1, 0, 128/255, 1.
    bench.blob[16] = 0xFF8000FFu;
    const uint8_t* cursor = stream();
    const float defaults[4] = {};
    float out[4] = {};
    evaluateColorParam(&bench.context, &cursor, kParamPackedColor, defaults, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 128.0f / 255.0f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(cursor, stream() + 4);
}

TEST_F(ExpressionReaderTest, TheSizeReaderClampsNegativeSizesAndAlwaysWritesSlotsOneToFour) {
    // A program at word 9 leaves 1 + 1 = 2: with a second entry below it, width 0 from -3.
    bench.blob = {expressionWord(kOpPushLiteral),
                  expressionFloatWord(-3.0f),
                  expressionWord(kOpPushLiteral),
                  expressionFloatWord(5.4f),
                  expressionWord(kOpEnd),
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0};
    // The new blob has 20 words instead of 24 and assignment may move the storage, so both
    // pointers are taken again.
    bench.context.header.blobStart = reinterpret_cast<const uint8_t*>(bench.blob.data());
    bench.context.header.blobEnd = bench.context.header.blobStart + bench.blob.size() * 4;
    NodeHeader header{};
    header.flags = 0x10; // a rectangle follows
    // On a little-endian machine these two words read as the 16-bit values 1, 2, 3, 4.
    bench.blob[8] = 0x00020001;
    bench.blob[9] = 0x00040003;
    const uint8_t* cursor = bench.context.header.blobStart + 7 * 4; // word 7 holds the program offset 0
    evaluateOutputSize(&bench.context, &cursor, 1, &header);
    // The high nibble is log2 width and the low one log2 height: -3 clamps to 0 and 5.4 becomes 5,
    // so the slots get 1 and 32.
    EXPECT_EQ(header.sizeByte, 0x05);
    EXPECT_EQ(header.rect[0], 1u);
    EXPECT_EQ(header.rect[3], 4u);
    // From word 7 the reader takes one word for the program offset and two for the rectangle,
    // ending at word 10.
    EXPECT_EQ(cursor, bench.context.header.blobStart + 10 * 4);
    EXPECT_EQ(bench.globals[kGlobalOutputWidth], expressionFloatWord(1.0f));
    EXPECT_EQ(bench.globals[kGlobalOutputHeight], expressionFloatWord(32.0f));
    header.sizeByte = 0x73;
    header.flags = 0;
    // With mode 0 the size byte already in the header decides: 0x73 gives width 2^7 = 128 and log2
    // height 3.
    evaluateOutputSize(&bench.context, &cursor, 0, &header);
    EXPECT_EQ(bench.globals[kGlobalOutputWidth], expressionFloatWord(128.0f));
    EXPECT_EQ(bench.globals[kGlobalLog2Width], expressionFloatWord(7.0f));
    EXPECT_EQ(bench.globals[kGlobalLog2Height], expressionFloatWord(3.0f));
}

TEST(ExpressionHeaderTest, TheHeaderKeepsTheRectangleNibbleAndTheRectangleShiftsBySize) {
    const uint8_t source[3] = {0x85, 0x64, 0xE0};
    NodeHeader header{};
    header.flags = 0x30;
    decodeNodeHeader(source, &header);
    EXPECT_EQ(header.kind, 5);
    EXPECT_EQ(header.sizeByte, 0x64);
    // The flags already set survive decoding: 0x37 is 0x30 | (0xE0 >> 5).
    EXPECT_EQ(header.flags, 0x37);
    // Each shift is 15 minus the side's log2, so 0x8000 stands for a full side: with size 0x64,
    // 0x8000 >> 9 = 64 and 0x4000 >> 11 = 8, half of 16. Values are unsigned and not clamped, as
    // 0xFFFF gives 127 on a side of 64.
    const uint16_t rect[4] = {0x8000, 0x4000, 0xFFFF, 0x7FFF};
    int32_t out[4] = {};
    convertRectToPixels(rect, out, 0x64);
    EXPECT_EQ(out[0], 0x8000 >> 9);
    EXPECT_EQ(out[1], 0x4000 >> 11);
    EXPECT_EQ(out[2], 0xFFFF >> 9);
    EXPECT_EQ(out[3], 0x7FFF >> 11);
}

} // namespace
} // namespace vireo
