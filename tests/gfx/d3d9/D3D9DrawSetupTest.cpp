// The Direct3D 9 device's draw-time set-up: a material property block reaching the bound programs (a
// vector into the vertex program's register, a float widened with zeros, a matrix as four rows, a texture
// bound on the pixel program's unit, names neither program takes left out, each stage's registers sent in
// its own flush) and emptied by the draw, so the next draw sends nothing of it.
#include "core/names/NameId.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/GpuProgramParameters.h"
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

} // namespace

} // namespace vireo
