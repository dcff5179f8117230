// Broken shader sources: each gives compile errors at the right lines and no parsed shader (unterminated
// strings, comments and program texts, unknown states, wrong argument types, unbalanced braces, binary
// garbage, a 10 MB line, the error directive, empty directives, unknown and repeated program kinds, a
// refused channel binding); a second compile after an error starts clean; the line-number directive
// saturates instead of overflowing; syntax errors within three tokens of the last one are not repeated, nor
// is the grammar's complaint after the scanner ended the text with an error of its own. Every way a text can
// end inside a directive, a comment, a string or a colour mask stops the scan without reading past the
// text; a text longer than the scanner reads and token values that run out of memory are compile errors.

#include "gfx/shaders/compiler/CompileMessages.h"
#include "gfx/shaders/compiler/ShaderScanner.h"
#include "support/ShaderSourceCompile.h"
#include "support/ShaderSourceSamples.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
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

// What a whole shader followed by one of the text endings compiles to.
struct TextEndingOutcome {
    // Every message, as ShaderSourceCompile::describeMessages writes them.
    std::string messages;
    bool parsed;
    // Whether the grammar still made a tree of the whole shader before it.
    bool hasTree = true;
};

const std::map<std::string, TextEndingOutcome>& textEndingOutcomes() {
    static const std::map<std::string, TextEndingOutcome> outcomes = {
        {"LineDirectiveAlone", {"", true}},
        {"LineDirectiveWithItsNumber", {"", true}},
        {"LineDirectiveWithSpacesAfterItsNumber", {"", true}},
        {"LineDirectiveAtItsDigitLimit", {"", true}},
        {"WarningDirectiveAlone", {"2: Shader error: the warning directive has no text\n", false}},
        {"WarningDirectiveWithSpaces", {"2: Shader error: the warning directive has no text\n", false}},
        {"WarningDirectiveTextWithoutLineBreak",
         {"2: Shader error: the warning directive has no text\n", false}},
        {"WarningDirectiveEndingInCarriageReturn", {"2 (warning): text\n", true}},
        {"ErrorDirectiveAlone", {"2: Shader error: the error directive has no text\n", false}},
        {"ErrorDirectiveEndingInCarriageReturn", {"2: stop\n", false}},
        {"BlockCommentOpening",
         {"2: Shader error: the comment is not closed before the end of the text\n", false}},
        {"BlockCommentAfterAsterisk",
         {"2: Shader error: the comment is not closed before the end of the text\n", false}},
        {"BlockCommentAfterSlash",
         {"2: Shader error: the comment is not closed before the end of the text\n", false}},
        {"BlockCommentAfterCarriageReturn",
         {"3: Shader error: the comment is not closed before the end of the text\n", false}},
        {"LineComment", {"", true}},
        {"OpenString",
         {"2: Shader error: the string is not closed before the end of its line\n" + syntaxErrorAt(2), false,
          false}},
        {"OpenProgramText", {"2: Shader error: the program text is not closed (a ` is missing)\n", false}},
        {"CarriageReturn", {"", true}},
        {"NulByteBeforeADirective", {"", true}},
    };
    return outcomes;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const ShaderTextEnding& ending) {
    return out << ending.name;
}

namespace {

class ShaderTextEndingTest : public ::testing::TestWithParam<ShaderTextEnding> {};

// The text's storage is exactly as long as the text, so that a read past its end is caught.
TEST_P(ShaderTextEndingTest, EndsTheScanWithoutReadingPastTheText) {
    const ShaderTextEnding& ending = GetParam();
    const auto outcome = textEndingOutcomes().find(ending.name);
    ASSERT_NE(outcome, textEndingOutcomes().end()) << "no outcome for " << ending.name;
    const std::string source = std::string(kShaderCompleteLine) + std::string(ending.text);
    const std::unique_ptr<char[]> exact(new char[source.size()]);
    std::memcpy(exact.get(), source.data(), source.size());
    ShaderSourceCompile compile(std::string_view(exact.get(), source.size()));
    EXPECT_EQ(compile.describeMessages(), outcome->second.messages);
    EXPECT_EQ(compile.parsed != nullptr, outcome->second.parsed);
    EXPECT_EQ(compile.tree != nullptr, outcome->second.hasTree);
    // The scanner alone stops as cleanly.
    CompileMessageSet messages;
    EXPECT_GE(scanShaderTextOnly(exact.get(), source.size(), messages), 10);
}

INSTANTIATE_TEST_SUITE_P(Endings, ShaderTextEndingTest, ::testing::ValuesIn(kShaderTextEndings),
                         [](const ::testing::TestParamInfo<ShaderTextEnding>& info) {
                             return info.param.name;
                         });

TEST(ShaderTextEndingTest, AColourMaskAtTheEndOfTheTextEndsIt) {
    for (const std::string ending : {"colourmask", "colourmask rg", "colourmask  "}) {
        SCOPED_TRACE(ending);
        ShaderSourceCompile compile("shader \"A\" { alternative { pass { " + ending);
        EXPECT_EQ(compile.describeMessages(), syntaxErrorAt(1));
        EXPECT_EQ(compile.parsed, nullptr);
    }
}

TEST(ShaderTextLimitTest, TextLongerThanTheScannerReadsIsACompileError) {
    // Only the length is too large: the compile must refuse it before it reads a byte past the shader.
    const std::string shader(kShaderCompleteLine);
    ShaderSourceCompile compile(std::string_view(shader.data(), kShaderScanMaxBytes + 1));
    EXPECT_EQ(compile.describeMessages(),
              "1: Shader error: the shader text is longer than the scanner reads (2 GB)\n");
    EXPECT_EQ(compile.parsed, nullptr);
    EXPECT_EQ(compile.tree, nullptr);
    CompileMessageSet messages;
    EXPECT_EQ(scanShaderTextOnly(shader.data(), kShaderScanMaxBytes + 1, messages), 0);
    EXPECT_TRUE(hasCompileError(messages));
}

// Lowers the token memory of every compile while it lives.
class ShaderTokenMemoryLimit {
public:
    explicit ShaderTokenMemoryLimit(size_t bytes) { setShaderTokenMemoryLimit(bytes); }
    ~ShaderTokenMemoryLimit() { setShaderTokenMemoryLimit(SIZE_MAX); }
    ShaderTokenMemoryLimit(const ShaderTokenMemoryLimit&) = delete;
    ShaderTokenMemoryLimit& operator=(const ShaderTokenMemoryLimit&) = delete;
};

TEST(ShaderTextLimitTest, RunningOutOfTokenMemoryIsACompileErrorWhereverItHappens) {
    const std::string sample(kShaderSampleSource);
    const std::string outOfTokenMemory =
        "Shader error: the shader compiler ran out of memory for its token values\n";
    {
        ShaderSourceCompile whole(sample);
        ASSERT_NE(whole.tree, nullptr) << whole.describeMessages();
        EXPECT_FALSE(hasCompileError(whole.messages)) << whole.describeMessages();
    }
    // From the first token to the last one: each limit runs out in another grammar rule, until the
    // limit holds every token value of the sample.
    size_t limit = 0;
    for (;; limit += 16) {
        SCOPED_TRACE(limit);
        ShaderTokenMemoryLimit lowered(limit);
        ShaderSourceCompile compile(sample);
        if (compile.describeMessages().find(outOfTokenMemory) == std::string::npos) {
            EXPECT_FALSE(hasCompileError(compile.messages)) << compile.describeMessages();
            break;
        }
        EXPECT_EQ(compile.parsed, nullptr);
        EXPECT_EQ(compile.describeMessages().find(outOfTokenMemory),
                  compile.describeMessages().rfind(outOfTokenMemory))
            << "reported once: " << compile.describeMessages();
    }
    EXPECT_GE(limit, 512u) << "the sample's token values take more than this";
    ShaderSourceCompile after(sample);
    EXPECT_NE(after.tree, nullptr) << "the next compile starts with all its memory";
    EXPECT_FALSE(hasCompileError(after.messages)) << after.describeMessages();
}

} // namespace
} // namespace vireo
