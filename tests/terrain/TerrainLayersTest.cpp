// The texture layers: weight regions written and read back four layers a texture (regions outside the
// weight textures refused with a report, nothing changed); the base texture blending the layers' colours
// by their weights, each channel saturating on its own (no carry into the next), with a tile size of 0
// and a layer texture smaller than a tile drawn without infinities; the layer materials of 129 layers
// capped at 32 passes; and patches beyond the base distance drawn once with the base texture, near ones in
// their layer passes, a patch switching as the camera moves away.
#include "TerrainTestWorld.h"

#include "core/names/NameId.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "support/ReportCapture.h"
#include "terrain/render/PatchLodRenderer.h"
#include "terrain/render/TerrainLayerMaterialSet.h"
#include "terrain/render/TerrainPatchDrawItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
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

// A template shader that names its add-pass and base shaders, as the terrain's own material does, with the
// base-texture property that the materials copied from it keep.
Material* terrainTemplateMaterial() {
    static constexpr char kAddSource[] =
        R"(shader "Test/Terrain Add" { alternative { tags { SplatCount = "4" } pass { } } })";
    static constexpr char kBaseSource[] =
        R"(shader "Test/Terrain Base" { properties { _MainTex ("Base", 2d) = "white" } alternative { pass { } } })";
    static constexpr char kFirstSource[] =
        R"(shader "Test/Terrain First" { properties { _MainTex ("Base", 2d) = "white" } depends "AddPassShader" = "Test/Terrain Add" depends "BaseMapShader" = "Test/Terrain Base" alternative { tags { SplatCount = "4" } pass { } } })";
    auto makeShader = [](const char* source) {
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->parseSource(source, std::strlen(source));
        return shader;
    };
    Shader* add = makeShader(kAddSource);
    Shader* base = makeShader(kBaseSource);
    Shader* first = makeShader(kFirstSource);
    // As a stored shader does: its names resolve against its dependency list.
    first->dependencies.pushBack(add->getInstanceId());
    first->dependencies.pushBack(base->getInstanceId());
    first->resolveFromList = 1;
    EXPECT_EQ(first->findDependency(String("BaseMapShader")), base);
    return Material::createForShader(first, 0);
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

TEST_F(TerrainLayersTest, AWeightTextureThatCannotBeReadGivesNoWeightRatherThanStaleMemory) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 4.0f, 32.0f});
    TerrainTextureLayers& layers = data->textureLayers;
    layers.weightTextureResolution = 16;
    layers.setLayers(layersOf(std::vector<Texture2D*>(6, nullptr), 8.0f));
    std::vector<float> full(2 * 2 * 6, 1.0f);
    layers.setWeights(0, 0, 2, 2, full.data());
    // The second texture (layers 4 and 5) is gone: its read is refused with a report.
    layers.weightTextures[1] = ObjectReference{0};
    ReportCapture reports;
    std::vector<float> read(full.size(), -1.0f);
    layers.getWeights(0, 0, 2, 2, read.data());
    EXPECT_EQ(reports.count(), 1u);
    for (size_t cell = 0; cell < 4; ++cell) {
        EXPECT_NEAR(read[cell * 6 + 0], 1.0f, 1.0f / 255.0f);
        EXPECT_EQ(read[cell * 6 + 4], 0.0f);
        EXPECT_EQ(read[cell * 6 + 5], 0.0f);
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

// A 129 x 129 terrain of 128 units with six layers (two passes), its patch errors set per level so that the
// choice draws fine patches by the camera and coarse ones away from it. Each queued item's material is
// checked against the node's own distance from the camera: within the base distance one item per layer
// pass, beyond it one item with the base material, which shows the blended base texture.
TEST_F(TerrainLayersTest, PatchesBeyondTheBaseDistanceDrawOnceWithTheBaseTexture) {
    TerrainDataAsset* data = makeTerrainData(129, {128.0f, 10.0f, 128.0f});
    TerrainTextureLayers& layers = data->textureLayers;
    layers.weightTextureResolution = 16;
    layers.baseTextureResolution = 16;
    layers.setLayers(layersOf(std::vector<Texture2D*>(6, solidTexture({90, 160, 30, 255})), 8.0f));
    Texture2D* baseTexture = layers.getBaseTexture();
    ASSERT_NE(baseTexture, nullptr);
    Material* templateMaterial = terrainTemplateMaterial();
    PatchLodRenderer renderer(data->getInstanceId(), {0.0f, 0.0f, 0.0f}, -1);
    for (PatchLodNode& node : renderer.nodes) {
        node.geometricError = 0.2f * static_cast<float>(1 << node.level);
    }
    constexpr float kBaseDistance = 40.0f;
    PatchLodView view;
    view.nearClip = 0.5f;
    view.fieldOfView = 90.0f;
    view.pixelHeight = 200.0f;

    struct Frame {
        Vector3 camera;
        // The finest patch at the origin corner: whether it is drawn near, and so in the layer passes.
        bool cornerNear;
    };
    const Frame frames[] = {{{0.0f, 5.0f, 0.0f}, true}, {{128.0f, 5.0f, 128.0f}, false}};
    Camera* camera = makeCurrentCamera({0.0f, 5.0f, 0.0f});
    const int32_t baseName = NameId(kTerrainBaseTextureProperty).id;
    Material* firstBaseMaterial = nullptr;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.camera.x);
        camera->getQueuedDraws().clear();
        view.position = frame.camera;
        renderer.chooseNodes(view, 0, 1.0f, kBaseDistance);
        renderer.fixCracksFromRoot();
        renderer.render(camera, 0, true, templateMaterial);
        ASSERT_EQ(renderer.passMaterialCount, 2);
        ASSERT_NE(renderer.baseMaterial, nullptr);
        EXPECT_EQ(renderer.baseMaterial->getTexture(baseName), baseTexture);
        // The set keeps its base material from frame to frame.
        firstBaseMaterial = firstBaseMaterial != nullptr ? firstBaseMaterial : renderer.baseMaterial;
        EXPECT_EQ(renderer.baseMaterial, firstBaseMaterial);

        // The items of each node, in queue order.
        std::map<const PatchLodNode*, std::vector<Material*>> drawnWith;
        const RendererDrawList& list = camera->getQueuedDraws();
        for (size_t k = 0; k < list.size(); ++k) {
            const auto* item = static_cast<const TerrainPatchDrawItem*>(list.renderers[k]);
            drawnWith[item->patchNode].push_back(item->material);
        }
        int32_t near = 0;
        int32_t far = 0;
        for (const auto& [node, materials] : drawnWith) {
            // The node's distance from the camera, over its square of the flat ground.
            const float side = 16.0f * static_cast<float>(1 << node->level);
            const float dx = std::max({static_cast<float>(node->x) * side - frame.camera.x, 0.0f,
                                       frame.camera.x - static_cast<float>(node->x + 1) * side});
            const float dz = std::max({static_cast<float>(node->z) * side - frame.camera.z, 0.0f,
                                       frame.camera.z - static_cast<float>(node->z + 1) * side});
            const float sqrDistance = dx * dx + frame.camera.y * frame.camera.y + dz * dz;
            ASSERT_EQ(node->state, kPatchDrawn);
            if (sqrDistance < kBaseDistance * kBaseDistance) {
                ++near;
                EXPECT_EQ(materials,
                          (std::vector<Material*>{renderer.passMaterials[0], renderer.passMaterials[1]}))
                    << node->x << ", " << node->z << ", " << node->level;
            } else {
                ++far;
                EXPECT_EQ(materials, std::vector<Material*>{renderer.baseMaterial})
                    << node->x << ", " << node->z << ", " << node->level;
            }
        }
        EXPECT_GT(near, 0);
        EXPECT_GT(far, 0);
        // The drawn patch over the origin's corner: layer passes from near by, the base texture from the
        // far corner.
        const PatchLodNode* corner = nullptr;
        for (int32_t level = 0; level <= renderer.levels && corner == nullptr; ++level) {
            const PatchLodNode* node = renderer.findNode(0, 0, level);
            corner = node->state == kPatchDrawn ? node : nullptr;
        }
        ASSERT_NE(corner, nullptr);
        EXPECT_EQ(drawnWith[corner].size(), frame.cornerNear ? 2u : 1u);
        EXPECT_EQ((corner->flags & kPatchNear) != 0, frame.cornerNear);
    }
    camera->getQueuedDraws().clear();
}

} // namespace vireo
