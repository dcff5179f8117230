// The program texts the desktop OpenGL device hands to the driver: comments stripped and local parameters
// made environment parameters when the driver wants that, and the fog variants' rewrites of ARB programs.
#include "gfx/opengl/GlGpuProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

TEST(GlProgramTextTest, AFragmentProgramGetsTheFogOptionOfItsModeRightAfterItsHeader) {
    std::string text = "!!ARBfp1.0\r\nMOV result.color, fragment.color;\nEND\n";
    ASSERT_TRUE(insertArbFogOption(text, 2));
    EXPECT_EQ(text, "!!ARBfp1.0\r\nOPTION ARB_fog_exp;\nMOV result.color, fragment.color;\nEND\n");
    // A text that names a fog option already, or has no header, gets none.
    EXPECT_FALSE(insertArbFogOption(text, 1));
    std::string vertex = "!!ARBvp1.0\nEND\n";
    EXPECT_FALSE(insertArbFogOption(vertex, 1));
}

TEST(GlProgramTextTest, AVertexProgramWritesTheFogCoordinateFromThePositionsDepth) {
    std::string byComponent = "!!ARBvp1.0\nDP4 result.position.z, m[2], vertex.position;\nEND\n";
    ASSERT_TRUE(addArbVertexFogOutput(byComponent));
    EXPECT_EQ(byComponent, "!!ARBvp1.0\nDP4 result.position.z, m[2], vertex.position;\n"
                           "DP4 result.fogcoord.x, m[2], vertex.position;\nEND\n");

    std::string whole = "!!ARBvp1.0\nMOV result.position, r0;\nEND\n";
    ASSERT_TRUE(addArbVertexFogOutput(whole));
    EXPECT_EQ(whole, "!!ARBvp1.0\nMOV result.position, r0;\nMOV result.fogcoord, r0.z;\nEND\n");
    // A program that writes the fog coordinate already, or no position, is left alone.
    EXPECT_FALSE(addArbVertexFogOutput(whole));
    std::string none = "!!ARBvp1.0\nMOV result.color, vertex.color;\nEND\n";
    EXPECT_FALSE(addArbVertexFogOutput(none));
}

TEST(GlProgramTextTest, TheDriversQuirksRewriteCommentsAndLocalParameters) {
    const std::string text = std::string("!!ARBfp1.0\n") + kArbStrippedCommentMarker +
                             " a note\nMOV result.color, program.local[1];\nEND\n";
    EXPECT_EQ(prepareArbProgramText(text, kGlProgramArbFragment, false, false), text);
    EXPECT_EQ(prepareArbProgramText(text, kGlProgramArbFragment, true, true),
              "!!ARBfp1.0\n\nMOV result.color, program.env[1];\nEND\n");
    // Vertex programs keep their local parameters.
    EXPECT_EQ(prepareArbProgramText("PARAM p = program.local[0];", kGlProgramArbVertex, false, true),
              "PARAM p = program.local[0];");
}

} // namespace vireo
