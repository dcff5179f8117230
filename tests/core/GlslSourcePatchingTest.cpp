// GLSL source patching: the scanning helpers (leading directives, the version directive, the line after a
// text, statement ends, replacing from a position), the fog patches placed by version and output kind,
// the wrapped fragment output, array uniform names and compiler lines turned into per-line messages.

#include "core/glsl/GlslSourcePatching.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {
namespace {

// Converts by explicit size, so the whole string is compared, and gives the tests std::string's
// find and rfind.
std::string text(const String& s) {
    return std::string(s.c_str(), s.size());
}

TEST(GlslSourcePatchingTest, VersionIsReadOnlyFromTheFirstDirective) {
    EXPECT_EQ(glslVersionOf(0, String("  #  version 300 es\nvoid main() {}")), 300);
    EXPECT_EQ(glslVersionOf(0, String("void main() {}")), 0);
    // A version directive that comes after another directive does not count, so the result is 0
    // and not 150.
    EXPECT_EQ(glslVersionOf(0, String("#extension GL_OES_standard_derivatives : enable\n#version 150\n")), 0);
    // The text ends inside the directive's name, so matching has to stop at the end of the string.
    EXPECT_EQ(glslVersionOf(0, String("#vers")), 0);
}

TEST(GlslSourcePatchingTest, LeadingDirectivesAreSkippedToTheFirstOtherText) {
    const String source("#version 100\n\n  #define A 1\r\nvoid main() {}");
    // The skip passes a blank line, an indented directive and a CRLF ending before it stops at
    // void.
    EXPECT_EQ(skipLeadingDirectives(0, source), static_cast<int32_t>(text(source).find("void")));
    const String onlyDirectives("#version 100\n#define A\n");
    // With nothing but directives the result is the source length, a valid place to insert at the
    // end.
    EXPECT_EQ(skipLeadingDirectives(0, onlyDirectives), static_cast<int32_t>(onlyDirectives.size()));
}

TEST(GlslSourcePatchingTest, LinesAndStatementEndsAreFound) {
    const String source("#ifdef VERTEX\r\n\nvoid main() { gl_Position = p; }\n");
    // The marker takes 13 characters and is followed by CR, LF and an empty line's LF, so the next
    // text starts at 16.
    EXPECT_EQ(findLineAfterText("#ifdef VERTEX", source), 16);
    EXPECT_EQ(findLineAfterText("#ifdef FRAGMENT", source), -1);
    EXPECT_EQ(findLineAfterText("}", source), -1); // no line follows
    int32_t position = 16;
    EXPECT_TRUE(skipPastStatementEnd(position, source));
    // The position ends just past the first semicolon, on the space before the closing brace.
    EXPECT_EQ(source[position], ' ');
    // Starts on the closing brace, after which there is no semicolon.
    position = static_cast<int32_t>(source.size()) - 2;
    EXPECT_FALSE(skipPastStatementEnd(position, source));
}

TEST(GlslSourcePatchingTest, ReplacingGoesOnAfterEachInsertedText) {
    String source("x a a a");
    // Starting at 3 leaves the first a, at index 2, alone. The replacement contains the searched
    // text, so scanning must resume behind it or it would never finish.
    replaceAllFrom(source, "a", "aa", 3);
    EXPECT_EQ(text(source), "x a aa aa");
}

TEST(GlslSourcePatchingTest, RoomForTwoInterpolantsCountsTheVaryings) {
    const String source("varying vec2 uv;\nvarying vec4 colour;\n");
    // Two varyings plus two new ones need four slots, so a limit of 4 passes and 3 fails.
    EXPECT_TRUE(hasRoomForTwoInterpolants(source, 4));
    EXPECT_FALSE(hasRoomForTwoInterpolants(source, 3));
}

TEST(GlslSourcePatchingTest, CombinedSourcesGetTheFogPatchesOfTheirVersion) {
    String source("#ifdef VERTEX\n#version 150\nvoid main() {\n  gl_Position = p;\n}\n#endif\n"
                  "#ifdef FRAGMENT\nvoid main() {\n  gl_FragColor = c;\n}\n#endif\n");
    ASSERT_TRUE(patchShaderSource(source, kGlslOutputFogLinear));
    const std::string patched = text(source);
    // Version 150: the vertex part declares an output; version 0 (none): the fragment part a varying.
    EXPECT_NE(patched.find("#version 150\nout highp float vr_fogDepth;\nvoid main()"), std::string::npos);
    // The depth is copied after the statement that sets gl_Position, since it reads the value
    // written there.
    EXPECT_NE(patched.find("gl_Position = p;\n  vr_fogDepth = gl_Position.z;\n}"), std::string::npos);
    EXPECT_NE(patched.find("#ifdef FRAGMENT\nvarying highp float vr_fogDepth;"), std::string::npos);
    EXPECT_NE(
        patched.find("gl_FragColor = c;\n  gl_FragColor = mix(vr_fogColour, gl_FragColor, clamp((vr_fogEnd"),
        std::string::npos);
    // There is no VERTEX or FRAGMENT section here, so there is nowhere to place the patches.
    String missing("void main() {}");
    EXPECT_FALSE(patchShaderSource(missing, kGlslOutputFogLinear));
}

TEST(GlslSourcePatchingTest, TheFragmentOutputIsWrittenThroughATemporary) {
    String fragment("void main() {\n  gl_FragColor = c;\n  gl_FragColor.a = 1.0;\n}\n");
    ASSERT_TRUE(wrapFragmentOutput(fragment, true));
    // Both writes, including the one to .a alone, now go to the temporary. The real output is
    // written once, just before the closing brace.
    EXPECT_EQ(text(fragment),
              "void main() {\nlowp vec4 vr_outputColour;\n\n  vr_outputColour = c;\n"
              "  vr_outputColour.a = 1.0;\n  gl_FragColor = mix(vr_fogColour, vr_outputColour, "
              "vec4(vr_fogFactor)); \n\n}\n");
    String noBrace("void main() { gl_FragColor = c;");
    EXPECT_FALSE(wrapFragmentOutput(noBrace, false));
    // The failed call leaves the source as it was, so a caller can still use it.
    EXPECT_EQ(text(noBrace), "void main() { gl_FragColor = c;");
    String noOutput("void main() { }");
    EXPECT_FALSE(wrapFragmentOutput(noOutput, false));
}

TEST(GlslSourcePatchingTest, ProgramSourcesGetPreamblesOutputsAndTheWrappedOutput) {
    String vertex("#version 100\nvoid main() { gl_Position = p; }\n");
    String fragment("void main() { gl_FragColor = c; }\n");
    ASSERT_TRUE(patchProgramSources(vertex, fragment, kGlslOutputFogExp2, false));
    // rfind with position 0 matches only at the start, which makes this a prefix check. The
    // preamble has to follow the version directive, which GLSL requires to come first; the
    // fragment source has none, so its preamble opens the text.
    EXPECT_EQ(text(vertex).rfind("#version 100\nvarying lowp float vr_fogFactor;", 0), 0u);
    EXPECT_NE(text(vertex).find("gl_Position = p;\n  highp float vr_fogDistance"), std::string::npos);
    EXPECT_EQ(text(fragment).rfind("varying lowp float vr_fogFactor;", 0), 0u);
    // With false as the last argument the output is a plain copy of the temporary, without the fog
    // mix.
    EXPECT_NE(text(fragment).find("gl_FragColor = vr_outputColour;"), std::string::npos);
    String noPosition("void main() {}");
    String anyFragment("void main() { gl_FragColor = c; }");
    // The fragment source could be patched, but a vertex source that never writes gl_Position
    // fails the pair.
    EXPECT_FALSE(patchProgramSources(noPosition, anyFragment, kGlslOutputFogExp, true));
}

TEST(GlslSourcePatchingTest, ArrayUniformsAreKnownBySizeOrElementZeroSuffix) {
    bool suffix = true;
    EXPECT_TRUE(isArrayUniformName("lights[0]", 9, 1, suffix));
    EXPECT_TRUE(suffix);
    // The suffix needs a name in front of it. The flag was true before this call, so the next
    // check shows that a refusal also resets it.
    EXPECT_FALSE(isArrayUniformName("[0]", 3, 1, suffix));
    EXPECT_FALSE(suffix);
    // A size of 4 is enough to make it an array, and the flag stays false because the name has no
    // suffix.
    EXPECT_TRUE(isArrayUniformName("bones", 5, 4, suffix));
    EXPECT_FALSE(suffix);
}

TEST(GlslSourcePatchingTest, CompilerLinesBecomeMessagesWithTheirLines) {
    DynamicArray<GlslCompilerMessage> messages;
    recordShaderMessage("0(12) : error C0000: syntax error", kGlslMessageError, messages);
    recordShaderMessage("no parentheses here", kGlslMessageWarning, messages);
    // The closing parenthesis comes before the opening one, so there is no number to read and the
    // line stays 0.
    recordShaderMessage(") before (3", kGlslMessageWarning, messages);
    recordShaderMessage("linked (7)", kGlslMessageNote, messages);
    recordShaderMessage("dropped", 3, messages);
    // Five calls leave four messages, because kind 3 is not recorded.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].line, 12);
    EXPECT_EQ(messages[0].text, String("GLSL error: 0(12) : error C0000: syntax error"));
    EXPECT_EQ(messages[1].line, 0);
    EXPECT_EQ(messages[2].line, 0);
    EXPECT_EQ(messages[3].line, 0);
    EXPECT_EQ(messages[3].text, String("GLSL note: linked (7)"));
}

} // namespace
} // namespace vireo
