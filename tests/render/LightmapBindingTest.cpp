// Binding a renderer's lightmap: an entry with a first texture binds its textures (black for a missing
// second and third), the scale and offset and, when asked, the texture matrix, and sets the on and mode
// keywords by the table's mode; an index at or beyond the table, an entry without a first texture and a
// missing table set the off keywords and bind nothing.
#include "render/RenderTestWorld.h"

#include "core/names/NameId.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/LightmapTable.h"
#include "render/lighting/LightmapBinding.h"

namespace vireo {

class LightmapBindingTest : public RenderTestWorld {
protected:
    void SetUp() override {
        RenderTestWorld::SetUp();
        getGlobalShaderKeywordMask() = 0;
        getLightmapShaderConstants() = LightmapShaderConstants();
        table = VIREO_NEW(LightmapTable, kMemLabelObject, kMemLabelObject, kCreateRegistered);
        table->textureIdCache.pushBack(LightmapTextureIds{11, 12, 0});
        table->textureIdCache.pushBack(LightmapTextureIds{0, 13, 14});
    }
    void TearDown() override {
        VIREO_DELETE(table, kMemLabelObject);
        getGlobalShaderKeywordMask() = 0;
        RenderTestWorld::TearDown();
    }
    static bool keyword(const char* name) { return isGlobalShaderKeywordSet(getShaderKeywordIndex(name)); }
    static void expectOff() {
        EXPECT_TRUE(keyword(kLightmapOffKeyword));
        EXPECT_TRUE(keyword(kLightmapModeKeywordA));
        EXPECT_FALSE(keyword(kLightmapOnKeyword));
        EXPECT_FALSE(keyword(kLightmapModeKeywordB));
    }

    LightmapTable* table = nullptr;
};

TEST_F(LightmapBindingTest, AnEntryWithItsFirstTextureBindsTexturesTileAndKeywords) {
    table->lightmapMode = kLightmapModeDual;
    enableGlobalShaderKeyword(kLightmapOffKeyword);
    ASSERT_TRUE(bindLightmap(table, 0, {0.5f, 0.25f, 0.125f, 0.75f}, true));
    const LightmapShaderConstants& constants = getLightmapShaderConstants();
    TextureId black = 0;
    getBlackTextureId(black);
    EXPECT_EQ(constants.textures[0], 11u);
    EXPECT_EQ(constants.textures[1], 12u);
    EXPECT_EQ(constants.textures[2], black);
    EXPECT_FLOAT_EQ(constants.scaleOffset.y, 0.25f);
    EXPECT_FLOAT_EQ(constants.textureMatrix.m[0], 0.5f);
    EXPECT_FLOAT_EQ(constants.textureMatrix.m[5], 0.25f);
    EXPECT_FLOAT_EQ(constants.textureMatrix.m[12], 0.125f);
    EXPECT_FLOAT_EQ(constants.textureMatrix.m[13], 0.75f);
    EXPECT_FLOAT_EQ(constants.textureMatrix.m[10], 1.0f);
    EXPECT_TRUE(keyword(kLightmapOnKeyword));
    EXPECT_FALSE(keyword(kLightmapOffKeyword));
    EXPECT_TRUE(keyword(kLightmapModeKeywordB));
    EXPECT_FALSE(keyword(kLightmapModeKeywordA));
    // The shader programs read the tile from the built-in vector and the textures from the global sheet.
    const int32_t tile = builtinPropertyIndex(NameId("vr_LightmapScaleOffset").id);
    ASSERT_GE(tile, 0);
    EXPECT_FLOAT_EQ(getShaderBuiltinValues().vectors[tile].z, 0.125f);
    const TextureBinding* first =
        getGlobalPropertySheet().findTextureBinding(NameId(kLightmapTextureProperties[0]).id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textureId, 11u);

    // Another mode takes the first mode keyword; without the matrix request the matrix stays.
    table->lightmapMode = 1;
    ASSERT_TRUE(bindLightmap(table, 0, {1.0f, 1.0f, 0.0f, 0.0f}, false));
    EXPECT_TRUE(keyword(kLightmapModeKeywordA));
    EXPECT_FALSE(keyword(kLightmapModeKeywordB));
    EXPECT_FLOAT_EQ(getLightmapShaderConstants().textureMatrix.m[0], 0.5f);
}

TEST_F(LightmapBindingTest, MissingEntriesAndFirstTexturesLeaveTheLightmapOff) {
    for (int32_t index : {1, 2, 255, -1}) {
        getGlobalShaderKeywordMask() = 0;
        enableGlobalShaderKeyword(kLightmapOnKeyword);
        EXPECT_FALSE(bindLightmap(table, index, {1.0f, 1.0f, 0.0f, 0.0f}, true)) << index;
        expectOff();
    }
    EXPECT_FALSE(bindLightmap(nullptr, 0, {1.0f, 1.0f, 0.0f, 0.0f}, true));
    expectOff();
    EXPECT_EQ(getLightmapShaderConstants().textures[0], 0u);
}

TEST(Vector3NotEqualTest, AnyDifferingComponentCountsAndEqualVectorsDoNot) {
    EXPECT_FALSE(vector3NotEqual({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(vector3NotEqual({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.5f}));
    EXPECT_TRUE(vector3NotEqual({0.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}));
    EXPECT_FALSE(vector3NotEqual({0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f}));
}

} // namespace vireo
