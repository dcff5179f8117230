// The texture layers: weight regions written and read back four layers a texture (regions outside the
// weight textures refused with a report, nothing changed); the base texture blending the layers' colours
// by their weights, each channel saturating on its own (no carry into the next), with a tile size of 0
// and a layer texture smaller than a tile drawn without infinities; and the layer materials of 129 layers
// capped at 32 passes.
#include "TerrainTestWorld.h"

#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "support/ReportCapture.h"
#include "terrain/render/TerrainLayerMaterialSet.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {

namespace {

// A 4 x 4 texture of one colour, with its mips.
Texture2D* solidTexture(ColorRGBA32 colour) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    EXPECT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 1, nullptr));
    std::vector<ColorRGBA32> texels(16, colour);
    texture->setPixels32(0, texels.data(), 16);
    texture->apply(true, false);
    return texture;
}

DynamicArray<TerrainTextureLayer> layersOf(const std::vector<Texture2D*>& textures, float tile) {
    DynamicArray<TerrainTextureLayer> layers;
    for (Texture2D* texture : textures) {
        TerrainTextureLayer layer;
        layer.texture.instanceId = texture != nullptr ? texture->getInstanceId() : 0;
        layer.tileSize = {tile, tile};
        layers.pushBack(layer);
    }
    return layers;
}

} // namespace

class TerrainLayersTest : public TerrainTestWorld {};

TEST_F(TerrainLayersTest, WeightRegionsRoundTripFourLayersATextureAndOutsideRegionsAreRefused) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 4.0f, 32.0f});
    TerrainTextureLayers& layers = data->textureLayers;
    layers.weightTextureResolution = 16;
    layers.setLayers(layersOf(std::vector<Texture2D*>(6, nullptr), 8.0f));
    ASSERT_EQ(layers.weightTextures.size(), 2u);
    // A 2 x 2 region of six weights a cell.
    std::vector<float> written(2 * 2 * 6);
    for (size_t k = 0; k < written.size(); ++k) {
        written[k] = static_cast<float>(k % 6) / 5.0f;
    }
    layers.setWeights(3, 5, 2, 2, written.data());
    std::vector<float> read(written.size(), -1.0f);
    layers.getWeights(3, 5, 2, 2, read.data());
    for (size_t k = 0; k < written.size(); ++k) {
        EXPECT_NEAR(read[k], written[k], 1.0f / 255.0f) << k;
    }
    struct Region {
        int32_t x, y, w, h;
    };
    const Region outside[] = {{15, 0, 2, 1}, {0, 15, 1, 2}, {-1, 0, 1, 1}, {0, 0, -1, 1}};
    for (const Region& r : outside) {
        ReportCapture reports;
        std::vector<float> ones(static_cast<size_t>(std::abs(r.w) * std::abs(r.h) * 6 + 6), 1.0f);
        layers.setWeights(r.x, r.y, r.w, r.h, ones.data());
        std::vector<float> untouched(ones.size(), -1.0f);
        layers.getWeights(r.x, r.y, r.w, r.h, untouched.data());
        EXPECT_EQ(reports.count(), 2u) << r.x << " " << r.y << " " << r.w << " " << r.h;
        EXPECT_EQ(untouched[0], -1.0f);
    }
    layers.getWeights(3, 5, 2, 2, read.data());
    for (size_t k = 0; k < written.size(); ++k) {
        EXPECT_NEAR(read[k], written[k], 1.0f / 255.0f) << k;
    }
}

TEST_F(TerrainLayersTest, TheBaseTextureSaturatesEachChannelWithoutCarry) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 4.0f, 32.0f});
    TerrainTextureLayers& layers = data->textureLayers;
    layers.weightTextureResolution = 16;
    layers.baseTextureResolution = 16;
    // Two layers of the same colour at full weight each: red and blue overflow a byte, green does not.
    Texture2D* colour = solidTexture({200, 10, 250, 255});
    layers.setLayers(layersOf({colour, colour}, 32.0f));
    std::vector<float> full(16 * 16 * 2, 1.0f);
    layers.setWeights(0, 0, 16, 16, full.data());
    layers.rebuildBaseTexture(false);
    Texture2D* base = layers.getBaseTexture();
    ASSERT_NE(base, nullptr);
    const uint8_t* texel = base->getPixelData();
    ASSERT_NE(texel, nullptr);
    // Each layer gives (200 * 255) >> 8 = 199, 9 and 249: the sums 398, 18 and 498 saturate apart.
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[1], 18);
    EXPECT_EQ(texel[2], 255);
}

TEST_F(TerrainLayersTest, ATileSizeOfZeroAndATextureSmallerThanATileDrawWithoutInfinities) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 4.0f, 32.0f});
    TerrainTextureLayers& layers = data->textureLayers;
    layers.weightTextureResolution = 16;
    layers.baseTextureResolution = 64;
    Texture2D* colour = solidTexture({40, 80, 120, 255});
    // One tile across: 64 base texels a tile over a texture of 16 texels, so the texel ratio is 0.
    DynamicArray<TerrainTextureLayer> list = layersOf({colour, colour}, 32.0f);
    list[1].tileSize = {0.0f, std::numeric_limits<float>::quiet_NaN()};
    layers.setLayers(list);
    std::vector<float> weights(16 * 16 * 2);
    for (size_t k = 0; k < weights.size(); ++k) {
        weights[k] = (k % 2) == 0 ? 1.0f : 0.0f;
    }
    layers.setWeights(0, 0, 16, 16, weights.data());
    ReportCapture reports;
    layers.rebuildBaseTexture(false);
    EXPECT_GE(reports.count(), 1u);
    const uint8_t* texel = layers.getBaseTexture()->getPixelData();
    ASSERT_NE(texel, nullptr);
    for (int32_t k = 0; k < 64 * 64; ++k) {
        ASSERT_EQ(texel[4 * k + 0], (40 * 255) >> 8) << k;
        ASSERT_EQ(texel[4 * k + 2], (120 * 255) >> 8) << k;
    }
}

TEST_F(TerrainLayersTest, The129LayersOfATerrainDrawInAtMost32Passes) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 4.0f, 32.0f});
    data->textureLayers.weightTextureResolution = 16;
    data->textureLayers.setLayers(layersOf(std::vector<Texture2D*>(129, nullptr), 8.0f));
    // The template's shader names the add-pass shader the passes after the first draw with.
    static constexpr char kAddSource[] =
        R"(shader "Test/Terrain Add" { alternative { tags { SplatCount = "4" } pass { } } })";
    static constexpr char kFirstSource[] =
        R"(shader "Test/Terrain First" { depends "AddPassShader" = "Test/Terrain Add" alternative { tags { SplatCount = "4" } pass { } } })";
    auto* add = static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
    add->parseSource(kAddSource, std::strlen(kAddSource));
    auto* first =
        static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
    first->parseSource(kFirstSource, std::strlen(kFirstSource));
    // As a stored shader does: its names resolve against its dependency list.
    first->dependencies.pushBack(add->getInstanceId());
    first->resolveFromList = 1;
    ASSERT_NE(first->findDependency(String("AddPassShader")), nullptr);
    Material* templateMaterial = Material::createForShader(first, 0);
    TerrainLayerMaterialSet set(data->getInstanceId());
    int32_t passes = 0;
    Material* const* materials = set.getPassMaterials(templateMaterial, passes);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(passes, kMaxLayerPasses);
    for (int32_t i = 0; i < passes; ++i) {
        EXPECT_NE(materials[i], nullptr) << i;
    }
    set.clear();
}

} // namespace vireo
