// The Direct3D 9 device's draw-time set-up: a material property block reaching the bound programs (a
// vector into the vertex program's register, a float widened with zeros, a matrix as four rows, a texture
// bound on the pixel program's unit, names neither program takes left out, each stage's registers sent in
// its own flush) and emptied by the draw, so the next draw sends nothing of it; the built-in matrices,
// texture matrices and per-draw vector the programs name written into their registers by prepareDraw (the
// model-view-projection aligned to OpenGL's pixel centres).
#include "core/names/NameId.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "math/Matrix4x4.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

namespace {

using namespace host;

class D3D9DrawSetupTest : public D3D9DeviceFixture {};

TEST_F(D3D9DrawSetupTest, APropertyBlockReachesTheBoundProgramsOnceAndIsEmptiedByTheDraw) {
    D3D9VertexProgram vertex{String("vs_2_0\ndcl_position v0\nmov oPos, v0\n")};
    D3D9PixelProgram pixel{String("ps_2_0\nmov oC0, c0\n")};
    ASSERT_FALSE(vertex.failed);
    ASSERT_FALSE(pixel.failed);
    GpuProgramParameters vertexTable;
    vertexTable.addVectorParameter(5, 0, 4, "_BlockTint", -1, nullptr);
    vertexTable.addVectorParameter(6, 0, 1, "_BlockScale", -1, nullptr);
    vertexTable.addMatrixParameter(8, 0, "_BlockMatrix", 4, 4, -1, nullptr);
    GpuProgramParameters pixelTable;
    pixelTable.addTextureParameter(3, 0, "_BlockTexture", 2, nullptr);
    pixelTable.addVectorParameter(2, 0, 4, "_BlockTint", -1, nullptr);
    GpuProgram* programs[kShaderStageCount] = {nullptr, &vertex, &pixel};
    const GpuProgramParameters* tables[kShaderStageCount] = {nullptr, &vertexTable, &pixelTable};

    const TextureId texture = device->createTextureId();
    const uint8_t texel[4] = {10, 20, 30, 255};
    device->uploadTexture2D(texture, 2, texel, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);

    MaterialPropertyBlock block;
    const float tint[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    block.addVector(NameId("_BlockTint").id, tint);
    block.addFloat(NameId("_BlockScale").id, 3.0f);
    float matrix[16];
    for (int i = 0; i < 16; ++i) {
        matrix[i] = static_cast<float>(i + 1);
    }
    block.addMatrix(NameId("_BlockMatrix").id, matrix);
    block.addFlaggedValue(NameId("_BlockTexture").id, 2, static_cast<uint32_t>(texture));
    block.addVector(NameId("_BlockUnused").id, tint);
    device->setMaterialPropertyBlock(&block);

    // The programs are bound as a draw binds them (no values of their own), so the draw leaves the
    // fixed-function emulation's registers out.
    const uint8_t* const noValues[kShaderStageCount] = {};
    device->setGpuPrograms(programs, tables, noValues);
    record();
    applyPropertyBlockToPrograms(device->propertyBlock, programs, tables, device->constantWriteTarget());
    EXPECT_TRUE(device->propertyBlock.entries.empty());
    device->prepareDraw(false);
    const ShaderConstantCache& vertexCache = device->vertexConstants();
    const ShaderConstantCache& pixelCache = device->pixelConstants();
    const float scale[4] = {3.0f, 0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(vertexCache.values[5][c], tint[c]);
        EXPECT_EQ(pixelCache.values[2][c], tint[c]);
        EXPECT_EQ(vertexCache.values[6][c], scale[c]);
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(vertexCache.values[8 + row][c], matrix[c * 4 + row]) << row << ", " << c;
        }
    }
    // Registers 5-6 and 8-11 of the vertex stage, register 2 of the pixel stage.
    EXPECT_EQ(recorded(D3D9Call::SetVertexShaderConstantF),
              (std::vector<std::vector<uint32_t>>{{5, 2, 0}, {8, 4, 0}}));
    EXPECT_EQ(recorded(D3D9Call::SetPixelShaderConstantF), (std::vector<std::vector<uint32_t>>{{2, 1, 0}}));
    const std::vector<std::vector<uint32_t>> bound = recorded(D3D9Call::SetTexture);
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0][0], 3u);
    // The block went with the draw: the next sends nothing.
    record();
    device->prepareDraw(false);
    EXPECT_TRUE(recorded(D3D9Call::SetVertexShaderConstantF).empty());
    EXPECT_TRUE(recorded(D3D9Call::SetPixelShaderConstantF).empty());
    device->deleteTexture(texture);
}

// The product of two column-major matrices, and a matrix's row r as the four floats of a register.
Matrix4x4 setupProduct(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            }
            out.m[column * 4 + row] = sum;
        }
    }
    return out;
}

void expectRows(const ShaderConstantCache& cache, int32_t first, const Matrix4x4& matrix, const char* what) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(cache.values[first + row][column], matrix.m[column * 4 + row], 1e-5f)
                << what << " row " << row << " column " << column;
        }
    }
}

TEST_F(D3D9DrawSetupTest, TheBuiltinValuesTheProgramsNameReachTheirRegisters) {
    D3D9VertexProgram vertex{String("vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n")};
    D3D9PixelProgram pixel{String("ps_2_0\nmov oC0, c0\n")};
    ASSERT_FALSE(vertex.failed);
    ASSERT_FALSE(pixel.failed);
    GpuProgramParameters vertexTable;
    vertexTable.addMatrixParameter(0, 0, getBuiltinMatrixName(0), 4, 4, -1, nullptr);
    vertexTable.addMatrixParameter(4, 0, getBuiltinMatrixName(2), 4, 4, -1, nullptr);
    vertexTable.addMatrixParameter(8, 0, getBuiltinMatrixName(6 + 1), 4, 4, -1, nullptr);
    vertexTable.addVectorParameter(12, 0, 4, kD3D9BuiltinVectorName, -1, nullptr);
    GpuProgramParameters pixelTable;
    pixelTable.addMatrixParameter(1, 0, getBuiltinMatrixName(1), 4, 4, -1, nullptr);
    GpuProgram* programs[kShaderStageCount] = {nullptr, &vertex, &pixel};
    const GpuProgramParameters* tables[kShaderStageCount] = {nullptr, &vertexTable, &pixelTable};
    const uint8_t* const noValues[kShaderStageCount] = {};

    // A world that moves and scales, a view that moves, a projection, a texture matrix on unit 1 and the
    // per-draw vector.
    Matrix4x4 world;
    world.setIdentity();
    world.m[0] = 2.0f;
    world.m[5] = 3.0f;
    world.m[12] = 1.0f;
    world.m[13] = -2.0f;
    Matrix4x4 view;
    view.setIdentity();
    view.m[14] = -5.0f;
    Matrix4x4 projection;
    projection.setIdentity();
    projection.m[0] = 0.5f;
    projection.m[11] = -1.0f;
    projection.m[14] = -0.2f;
    projection.m[15] = 0.0f;
    Matrix4x4 texture;
    texture.setIdentity();
    texture.m[12] = 0.25f;
    texture.m[1] = 0.5f;
    device->setViewMatrix(view);
    device->setWorldMatrix(world);
    device->setProjectionMatrix(projection);
    device->setTextureTransform(1, 2, 0, false, texture);
    device->setStateVectorW(0.75f);
    device->setGpuPrograms(programs, tables, noValues);
    record();
    device->prepareDraw(false);

    const Matrix4x4 modelView = setupProduct(device->stateBlock.viewMatrix, world);
    const ShaderConstantCache& vertexCache = device->vertexConstants();
    expectRows(vertexCache, 0,
               alignedToPixelCentres(setupProduct(device->stateBlock.deviceProjectionMatrix, modelView)),
               "model-view-projection");
    expectRows(vertexCache, 4, world, "world");
    expectRows(vertexCache, 8, device->stateBlock.textureStages[1].matrix, "texture matrix 1");
    EXPECT_EQ(vertexCache.values[12][3], 0.75f);
    expectRows(device->pixelConstants(), 1, modelView, "modelview");
    // In the order written: the matrices (c0-c7), the vector (c12), the texture matrices (c8-c11); the
    // pixel stage's modelview c1-c4.
    EXPECT_EQ(recorded(D3D9Call::SetVertexShaderConstantF),
              (std::vector<std::vector<uint32_t>>{{0, 8, 0}, {12, 1, 0}, {8, 4, 0}}));
    EXPECT_EQ(recorded(D3D9Call::SetPixelShaderConstantF), (std::vector<std::vector<uint32_t>>{{1, 4, 0}}));
    // The next draw sends the matrices again (four-register writes are not compared) but not the unchanged
    // vector, so the matrices join in one range.
    record();
    device->prepareDraw(false);
    EXPECT_EQ(recorded(D3D9Call::SetVertexShaderConstantF), (std::vector<std::vector<uint32_t>>{{0, 12, 0}}));
    EXPECT_EQ(recorded(D3D9Call::SetPixelShaderConstantF), (std::vector<std::vector<uint32_t>>{{1, 4, 0}}));
}

} // namespace

} // namespace vireo
