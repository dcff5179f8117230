// Broken shader sources: each gives compile errors at the right lines and no parsed shader (unterminated
// strings, comments and program texts, unknown states, wrong argument types, unbalanced braces, binary
// garbage, a 10 MB line, the error directive, empty directives, unknown and repeated program kinds, a
// refused channel binding); a second compile after an error starts clean; the line-number directive
// saturates instead of overflowing; syntax errors within three tokens of the last one are not repeated, nor
// is the grammar's complaint after the scanner ended the text with an error of its own.

#include "gfx/shaders/compiler/CompileMessages.h"
#include "support/ShaderSourceCompile.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace vireo {
namespace {

constexpr char kSyntaxError[] = "Shader error: the text here does not fit the shader grammar";

struct BrokenSource {
    const char* name;
    std::string source;
    // Every message the compile leaves, as ShaderSourceCompile::describeMessages writes them.
    std::string messages;
    // Whether the parse still produced a tree (recovery absorbed the error).
    bool hasTree;
};

std::ostream& operator<<(std::ostream& out, const BrokenSource& c) {
    return out << c.name;
}

std::string syntaxErrorAt(int line) {
    return std::to_string(line) + ": " + kSyntaxError + "\n";
}

std::vector<BrokenSource> brokenSources() {
    std::vector<BrokenSource> cases = {
        {"UnterminatedString", "shader \"Open {\n  alternative { pass { } }\n}\n",
         "1: Shader error: the string is not closed before the end of its line\n" + syntaxErrorAt(2), false},
        {"UnterminatedComment", "shader \"A\" {\n  /* open\n /* nested */\n\n",
         "5: Shader error: the comment is not closed before the end of the text\n", false},
        {"UnterminatedProgramText",
         "shader \"A\" { alternative { pass { program vtx { compiled {\ntext `abc\n\n",
         "2: Shader error: the program text is not closed (a ` is missing)\n", false},
        {"UnknownState", "shader \"A\" {\n alternative {\n  pass {\n   frobnicate on\n  }\n }\n}\n",
         syntaxErrorAt(4), true},
        {"WrongArgumentType", "shader \"A\" {\n alternative { pass {\n cull \"front\"\n } }\n}\n",
         syntaxErrorAt(3), true},
        {"BlendWithOneFactor", "shader \"A\" {\n alternative { pass { blend srcalpha } }\n}\n",
         syntaxErrorAt(2), true},
        {"MissingClosingBrace", "shader \"A\" {\n alternative { pass { }\n", syntaxErrorAt(3), false},
        {"ExtraClosingBrace", "shader \"A\" {\n alternative { pass { } } }\n}\n", syntaxErrorAt(3), false},
        {"ErrorDirective", "shader \"A\" {\n\n#error the author stopped here\n alternative { pass { } }\n}\n",
         "3: the author stopped here\n", true},
        {"EmptyWarningDirective", "shader \"A\" {\n#warning   \n}\n",
         "2: Shader error: the warning directive has no text\n", false},
        {"EmptyErrorDirective", "shader \"A\" {\n#error",
         "2: Shader error: the error directive has no text\n", false},
        {"UnknownProgramKind",
         "shader \"A\" {\n alternative { pass {\n  program pixel { compiled { text `x` } }\n } }\n}\n",
         "3: Unknown program kind (expected vtx, frg, geo, hul or dom)\n", true},
        {"RepeatedProgramKind",
         "shader \"A\" { alternative { pass {\n program frg { }\n program frg { }\n } } }\n",
         "3: The pass has a second 'frg' program block\n", true},
        {"RefusedChannelBinding", "shader \"A\" { alternative { pass { bind { \"position\" = normal } } } }",
         "0: Vertex channel 0 cannot be bound to binding target 3\n", true},
        {"ErrorsCloseTogetherAreReportedOnce",
         "shader \"A\" {\n alternative { pass { cull cull cull } }\n}\n", syntaxErrorAt(2), true},
    };
    std::string garbage = "shader \"A\" {\n";
    for (int i = 0; i < 256; ++i) {
        garbage += static_cast<char>(255 - i);
    }
    cases.push_back({"BinaryGarbage", garbage, syntaxErrorAt(2), false});
    std::string longLine = "shader \"A\" {\n alternative { pass { name ";
    longLine += std::string(10 * 1024 * 1024, 'x');
    longLine += " } }\n stray\n}\n";
    cases.push_back({"TenMegabyteLine", longLine, syntaxErrorAt(3), true});
    return cases;
}

class ShaderCompileErrorTest : public ::testing::TestWithParam<BrokenSource> {};

TEST_P(ShaderCompileErrorTest, GivesErrorsAtTheirLinesAndNoParsedShader) {
    const BrokenSource& c = GetParam();
    ShaderSourceCompile compile(c.source);
    EXPECT_EQ(compile.parsed, nullptr);
    EXPECT_TRUE(hasCompileError(compile.messages));
    EXPECT_EQ(compile.describeMessages(), c.messages);
    EXPECT_EQ(compile.tree != nullptr, c.hasTree);
}

INSTANTIATE_TEST_SUITE_P(BrokenSources, ShaderCompileErrorTest, ::testing::ValuesIn(brokenSources()),
                         [](const ::testing::TestParamInfo<BrokenSource>& info) { return info.param.name; });

TEST(ShaderCompileErrorTest, ASecondCompileAfterAnErrorStartsClean) {
    // The first compile stops inside a block comment, in the middle of a colour mask and with a pass
    // open; none of that may reach the second.
    const std::string broken = "shader \"A\" { alternative { pass { program vtx { } colourmask /* open";
    const std::string good = "shader \"B\" {\n alternative { pass { colourmask ga } }\n}\n";
    DynamicArray<int32_t> referenced;
    CompileMessageSet messages;
    ShaderSyntaxTree* tree = nullptr;
    EXPECT_EQ(compileShaderSource(broken.data(), broken.size(), referenced, false, tree, messages,
                                  kRendererNull, nullptr),
              nullptr);
    deleteShaderSyntaxTree(tree);
    EXPECT_TRUE(hasCompileError(messages));
    ParsedShader* parsed = compileShaderSource(good.data(), good.size(), referenced, false, tree, messages,
                                               kRendererNull, nullptr);
    EXPECT_TRUE(messages.empty());
    ASSERT_NE(parsed, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->name, String("B"));
    const auto* pass = static_cast<const RenderPassNode*>(tree->alternatives[0]->passes[0]);
    EXPECT_EQ(pass->state.colorMask.literal, float(kColorMaskGreen | kColorMaskAlpha));
    EXPECT_EQ(pass->programSlots[1], nullptr);
    VIREO_DELETE(parsed, kMemLabelShader);
    deleteShaderSyntaxTree(tree);
}

TEST(ShaderCompileErrorTest, KeptMessagesSurviveTheNextCompile) {
    CompileMessageSet messages;
    addCompileMessage(messages, "kept", 7, true, true);
    addCompileMessage(messages, "dropped", 8, true, false);
    clearCompileMessages(messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.begin()->text, String("kept"));
}

struct LineDirectiveCase {
    const char* name;
    std::string directive;
    int32_t line;
};

std::ostream& operator<<(std::ostream& out, const LineDirectiveCase& c) {
    return out << c.name;
}

class LineDirectiveTest : public ::testing::TestWithParam<LineDirectiveCase> {};

TEST_P(LineDirectiveTest, SetsTheNumberOfTheNextLine) {
    const LineDirectiveCase& c = GetParam();
    ShaderSourceCompile compile("shader \"A\" {\n" + c.directive +
                                "\n#warning here\n alternative { pass { } }\n}\n");
    ASSERT_EQ(compile.messages.size(), 1u) << compile.describeMessages();
    EXPECT_EQ(compile.messages.begin()->line, c.line);
    EXPECT_NE(compile.parsed, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Directives, LineDirectiveTest,
    ::testing::Values(LineDirectiveCase{"Plain", "#line 120", 120},
                      LineDirectiveCase{"SpacesAndTabsAnywhere", "#line \t1 2\t3", 123},
                      LineDirectiveCase{"NoDigitsGivesZero", "#line", 0},
                      LineDirectiveCase{"LargestLine", "#line 2147483647", INT32_MAX},
                      // Past the largest line the number saturates instead of wrapping round.
                      LineDirectiveCase{"ElevenDigitsSaturate", "#line 99999999999", INT32_MAX},
                      LineDirectiveCase{"TwoHundredFiftyFiveDigitsSaturate", "#line " + std::string(255, '9'),
                                        INT32_MAX}),
    [](const ::testing::TestParamInfo<LineDirectiveCase>& info) { return info.param.name; });

TEST(LineDirectiveTest, ThreeHundredDigitsUseOnlyTheFirstTwoHundredFiftyFive) {
    // The 256th digit ends the number and is consumed; the remaining digits are a number token, which the
    // grammar refuses on the directive's next line.
    const std::string source = "shader \"A\" {\n#line " + std::string(255, '0') + "7" + std::string(44, '1') +
                               "\n alternative { pass { } }\n}\n";
    ShaderSourceCompile compile(source);
    EXPECT_EQ(compile.describeMessages(), syntaxErrorAt(0));
}

} // namespace
} // namespace vireo
