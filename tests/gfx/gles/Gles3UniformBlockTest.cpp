// Built-in matrices that a program of the OpenGL ES 3 device declares inside a uniform block: the
// enumeration finds the block and the members' offsets, the draw writes the matrices into the block's
// copy at the block's matrix stride (column- and row-major), uploads it only when it changed, and the
// drawn pixels match the transform the test computes.
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"
#include "support/Gles3DeviceFixture.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/GlesPixelCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vireo {

namespace {

using gles_cases::kHeight;
using gles_cases::kWidth;

// The quad goes through the block's projection-modelview matrix; its colour is the block's normal matrix
// applied to (1, 0, 0.5), which tells the columns of the 3x3 matrix apart.
std::string blockProgram(const char* layout) {
    return std::string("#ifdef VERTEX\n#version 300 es\n"
                       "in highp vec4 vireo_Vertex;\n"
                       "layout(") +
           layout +
           ") uniform VireoTestBuiltins {\n"
           "    highp mat4 vireo_MatrixMVP;\n"
           "    highp mat3 vireo_NormalMatrix;\n"
           "};\n"
           "out lowp vec4 colour;\n"
           "void main() {\n"
           "    gl_Position = vireo_MatrixMVP * vireo_Vertex;\n"
           "    colour = vec4(vireo_NormalMatrix * vec3(1.0, 0.0, 0.5), 1.0);\n"
           "}\n#endif\n"
           "#ifdef FRAGMENT\n#version 300 es\n"
           "in lowp vec4 colour;\n"
           "out lowp vec4 fragment;\n"
           "void main() {\n    fragment = colour;\n}\n#endif\n";
}

// A quarter turn about z after a uniform scale of 0.5, then a shift of 0.25 in x.
Matrix4x4 turnedHalfSizeWorld() {
    Matrix4x4 m;
    m.setIdentity();
    m.at(0, 0) = 0.0f;
    m.at(0, 1) = -0.5f;
    m.at(1, 0) = 0.5f;
    m.at(1, 1) = 0.0f;
    m.at(2, 2) = 0.5f;
    m.at(0, 3) = 0.25f;
    return m;
}

struct LayoutCase {
    const char* layout;
    bool rowMajor;
};

TEST_F(Gles3DeviceFixture, BuiltInMatricesInAUniformBlockAreWrittenIntoItAndDrawTheTransformedQuad) {
    for (const LayoutCase c : {LayoutCase{"std140", false}, LayoutCase{"std140, row_major", true}}) {
        SCOPED_TRACE(c.layout);
        GlesGpuProgram* program = device->createGlesProgram(String(blockProgram(c.layout).c_str()));
        ASSERT_TRUE(program->isUsable());
        ASSERT_EQ(program->getUniformBlocks(0).size(), 1u);
        // std140: the 4x4 matrix at 0, the 3x3 one at 64 in three 16-byte columns.
        EXPECT_EQ(program->getUniformBlocks(0)[0].size, 112u);
        int found = 0;
        for (const GlesUniformParameter& parameter : program->getParameters(0)) {
            if (parameter.source != GlesUniformSource::BuiltinMatrix) {
                continue;
            }
            ++found;
            EXPECT_EQ(parameter.location, -1);
            EXPECT_EQ(parameter.block, 0);
            EXPECT_EQ(parameter.matrixStride, 16u);
            EXPECT_EQ(parameter.rowMajor != 0, c.rowMajor);
            EXPECT_EQ(parameter.blockOffset, parameter.kind == GlesUniformKind::Matrix4 ? 0u : 64u);
        }
        EXPECT_EQ(found, 2);

        gles_cases::Scene scene{*device, texture};
        gles_cases::plainState(*device);
        device->setWorldMatrix(turnedHalfSizeWorld());
        device->bindUserProgram(program);
        device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
        gles_cases::drawQuad(scene);
        device->finishRendering();
        const std::vector<gles_cases::Rgba> pixels = gles_cases::readBackPixels(*device);
        // The normal matrix is half the quarter turn: (1, 0, 0.5) becomes (0, 0.5, 0.25).
        const gles_cases::Rgba inside = gles_cases::toBytes({0.0f, 0.5f, 0.25f, 1.0f});
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                const float x = (px + 0.5f) / (kWidth * 0.5f) - 1.0f;
                const float y = (py + 0.5f) / (kHeight * 0.5f) - 1.0f;
                const float dx = std::fabs(x - 0.25f);
                const float dy = std::fabs(y);
                if (std::fabs(dx - 0.5f) < 0.02f || std::fabs(dy - 0.5f) < 0.02f) {
                    continue;
                }
                const bool in = dx < 0.5f && dy < 0.5f;
                const gles_cases::Rgba got = pixels[static_cast<size_t>(py * kWidth + px)];
                const gles_cases::Rgba want = in ? inside : gles_cases::Rgba{0, 0, 0, 255};
                ASSERT_TRUE(std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 &&
                            std::abs(got.b - want.b) <= 1 && got.a == want.a)
                    << "at " << px << "," << py << ": got " << int(got.r) << " " << int(got.g) << " "
                    << int(got.b) << " " << int(got.a);
            }
        }
        // The same matrices again: the block's copy is unchanged and nothing is uploaded.
        installGlesCallCounter();
        resetGlesCallCounts();
        device->prepareDraw(false);
        EXPECT_EQ(getGlesCallCount("glBufferData"), 0u);
        EXPECT_EQ(getGlesCallCount("glUniformMatrix4fv"), 0u);
        Matrix4x4 identity;
        identity.setIdentity();
        device->setWorldMatrix(identity);
        device->prepareDraw(false);
        EXPECT_EQ(getGlesCallCount("glBufferData"), 1u);
        removeGlesCallCounter();
        device->bindUserProgram(nullptr);
        delete program;
    }
}

} // namespace

} // namespace vireo
