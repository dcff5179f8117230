// The GLSL fog rewrite: the user's main functions are renamed and wrapped, the vertex stage hands the eye
// distance over in a varying only when the program has room for one, and texts the rewrite cannot take are
// left unchanged.
#include "gfx/shaders/GlslFogRewrite.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

constexpr const char* kProgram = "varying vec2 uv;\n"
                                 "#ifdef VERTEX\n"
                                 "void main () { uv = gl_MultiTexCoord0.xy; gl_Position = ftransform(); }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "void main() { gl_FragColor = vec4(uv, 0.0, 1.0); }\n"
                                 "#endif\n";

int count(const std::string& text, const std::string& word) {
    int found = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++found;
    }
    return found;
}

} // namespace

TEST(GlslFogRewriteTest, BothMainsAreWrappedAndTheDistanceTravelsInAVaryingWhenThereIsRoom) {
    std::string vertex = kProgram;
    std::string fragment = kProgram;
    ASSERT_TRUE(rewriteGlslForFog(vertex, fragment, 1, true));
    // Both stage mains of each text are renamed; each text gets one new main.
    EXPECT_EQ(count(vertex, "_vireoMainNoFog"), 3);
    EXPECT_EQ(count(fragment, "_vireoMainNoFog"), 3);
    EXPECT_EQ(count(vertex, "void main()"), 1);
    EXPECT_NE(vertex.find("_vireoFogCoord = "), std::string::npos);
    EXPECT_NE(fragment.find("varying float _vireoFogCoord"), std::string::npos);
    EXPECT_NE(fragment.find("uniform vec4 _vireoFogColor"), std::string::npos);
    EXPECT_NE(fragment.find("uniform vec4 _vireoFogParams"), std::string::npos);
    EXPECT_NE(fragment.find("_vireoFogParams.z * _vireoFogDistance + _vireoFogParams.w"), std::string::npos);
}

TEST(GlslFogRewriteTest, WithoutRoomTheVertexTextStaysAndTheFragmentTakesTheDistanceFromItsW) {
    std::string vertex = kProgram;
    std::string fragment = kProgram;
    ASSERT_TRUE(rewriteGlslForFog(vertex, fragment, 3, false));
    EXPECT_EQ(vertex, kProgram);
    EXPECT_NE(fragment.find("1.0 / gl_FragCoord.w"), std::string::npos);
    EXPECT_EQ(fragment.find("_vireoFogCoord"), std::string::npos);
}

TEST(GlslFogRewriteTest, TextsTheRewriteCannotTakeStayUnchanged) {
    for (int32_t mode : {0, 4, -1}) {
        std::string vertex = kProgram;
        std::string fragment = kProgram;
        EXPECT_FALSE(rewriteGlslForFog(vertex, fragment, mode, true)) << mode;
        EXPECT_EQ(fragment, kProgram);
    }
    std::string noColour = "void main() { gl_FragData[0] = vec4(1.0); }\n";
    std::string vertex = noColour;
    EXPECT_FALSE(rewriteGlslForFog(vertex, noColour, 2, true));
    // A name that only contains the word is not a main function.
    std::string notMain = "void domain() { gl_FragColor = vec4(1.0); }\n";
    vertex = notMain;
    EXPECT_FALSE(rewriteGlslForFog(vertex, notMain, 2, true));
}

TEST(GlslFogRewriteTest, ThereIsRoomWhileTheVaryingsPlusTwoStayWithinTheLimit) {
    const std::string text = "varying vec2 a;\nvarying vec4 b;\nvarying float c;\nfloat varyingish;\n";
    EXPECT_TRUE(glslHasRoomForFogVarying(text, 5));
    EXPECT_FALSE(glslHasRoomForFogVarying(text, 4));
}

} // namespace vireo
