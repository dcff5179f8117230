// A terrain on desktop OpenGL on Mesa, drawn by the camera's render through the terrain module: a grid
// whose one half is gently rolling (drawn in coarse patches) and whose other half is rough (drawn in fine
// ones), so that patches of different detail meet across the view, seen from above at a slant, with the
// default back-face culling (the patches face up). Two grids show the same ground at two scales: 129 x 129
// samples made in memory, and 513 x 513 samples of four times the size with two texture layers, written by
// the test package writer into a package and loaded from it. The test casts every pixel's ray into the
// grid at full resolution itself: where the ray meets the terrain the pixel must be terrain, never the
// background (which would be a crack between patches); where it misses, the background must show. Pixels
// beside the reference silhouette's edge are the tolerance: the coarser patches may move the edge by up to
// a pixel.
#include "render-pixels/RenderPixelWorld.h"

#include "core/objects/InstanceIds.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "resources/PackageReader.h"
#include "support/PackageWriter.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/PatchLodRenderer.h"
#include "terrain/render/TerrainModuleService.h"
#include "terrain/render/TerrainRuntime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vireo {

namespace {

constexpr float kTerrainPixelFieldOfView = 60.0f;
constexpr float kTerrainPixelTilt = 35.0f * 3.14159265f / 180.0f;

// One terrain and the camera over it. The ground is laid out over 128 units and scaled to the side, and
// the camera with it, so that every scene shows the same picture.
struct TerrainPixelScene {
    int32_t resolution;
    float side;
    float height;
    Vector3 camera;
    // The reference's ray step and reach, in world units.
    float step;
    float reach;
};
constexpr TerrainPixelScene kTerrainSmallScene{129, 128.0f, 16.0f, {64.0f, 40.0f, -30.0f}, 0.1f, 400.0f};
constexpr TerrainPixelScene kTerrainPackagedScene{513,  512.0f, 64.0f, {256.0f, 160.0f, -120.0f},
                                                  0.4f, 1600.0f};

// The height of sample (i, j) over the grid's height, 0 to 1.
float terrainPixelGround(const TerrainPixelScene& scene, int32_t i, int32_t j) {
    const float unit = 128.0f / static_cast<float>(scene.resolution - 1);
    const float x = static_cast<float>(i) * unit;
    const float z = static_cast<float>(j) * unit;
    const float gentle = 0.35f + 0.15f * std::sin(x * 0.04f) * std::cos(z * 0.03f);
    // The rough half: x beyond the middle.
    const float rough = x > 64.0f ? 0.08f * std::sin(x * 0.9f) * std::sin(z * 0.7f) : 0.0f;
    return gentle + rough;
}

void terrainPixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerTexture2DClass();
    registerTerrainDataAssetClass();
}

// One colour, the material's tint, over the default culling.
constexpr const char* kTerrainFlatShader = R"(shader "Test/Terrain Flat" {
    properties { tint ("Tint", colour) = (1, 1, 1, 1) albedo ("Albedo", 2d) = "white" }
    alternative { pass { stage albedo { combine texture * constant constant [tint] } } }
})";
constexpr ColorRGBA kTerrainTint{0.25f, 0.5f, 1.0f, 1.0f};

// The world direction of the ray through the centre of pixel (x, y) (rows from the bottom) of the camera
// turned down by the tilt about x.
std::array<float, 3> terrainPixelRay(int x, int y) {
    const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    const float t = std::tan(kTerrainPixelFieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float a = (2.0f * (static_cast<float>(x) + 0.5f) / kWidth - 1.0f) * t * aspect;
    const float b = (2.0f * (static_cast<float>(y) + 0.5f) / kHeight - 1.0f) * t;
    const float c = std::cos(kTerrainPixelTilt);
    const float s = std::sin(kTerrainPixelTilt);
    return {a, b * c - s, b * s + c};
}

// Where the ray first comes down through the full-resolution surface from above: the height there over the
// grid's height, or -1 for a miss (a ray that enters the grid's footprint below the surface passes under
// it: the terrain has no sides). The ray is stepped by the scene's step and the crossing refined by
// halving.
float terrainPixelCast(const TerrainPixelScene& scene, const TerrainHeightGrid& grid,
                       const std::array<float, 3>& d) {
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const std::array<float, 3> u{d[0] / length, d[1] / length, d[2] / length};
    // The height of the ray over the surface at distance s; NaN outside the footprint.
    auto above = [&](float s) {
        const float x = scene.camera.x + u[0] * s;
        const float y = scene.camera.y + u[1] * s;
        const float z = scene.camera.z + u[2] * s;
        if (x < 0.0f || x > scene.side || z < 0.0f || z > scene.side) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        return y - grid.getInterpolatedHeight(x / scene.side, z / scene.side);
    };
    float previous = std::numeric_limits<float>::quiet_NaN();
    float previousS = 0.0f;
    for (float s = scene.step; s < scene.reach; s += scene.step) {
        const float h = above(s);
        if (h <= 0.0f && previous > 0.0f) {
            float lo = previousS;
            float hi = s;
            for (int k = 0; k < 20; ++k) {
                const float mid = 0.5f * (lo + hi);
                (above(mid) <= 0.0f ? hi : lo) = mid;
            }
            return (scene.camera.y + u[1] * hi) / scene.height;
        }
        previous = h;
        previousS = s;
    }
    return -1.0f;
}

// The grid of the scene, its heights set from the ground.
void terrainPixelFillGrid(const TerrainPixelScene& scene, TerrainHeightGrid& grid) {
    grid.setResolution(scene.resolution);
    grid.setSize({scene.side, scene.height, scene.side});
    const auto count = static_cast<size_t>(scene.resolution);
    std::vector<float> heights(count * count);
    for (int32_t j = 0; j < scene.resolution; ++j) {
        for (int32_t i = 0; i < scene.resolution; ++i) {
            heights[static_cast<size_t>(j) * count + static_cast<size_t>(i)] =
                terrainPixelGround(scene, i, j);
        }
    }
    grid.setHeights(0, 0, scene.resolution, scene.resolution, heights.data(), false);
}

// The terrain data written into a package by the test package writer and read back from it as a loaded,
// awoken object (the original is gone by then); null when the package does not give it back.
TerrainDataAsset* terrainPixelLoadPackaged(TerrainDataAsset& original) {
    PackageWriter writer;
    writer.addClassType(original);
    writer.addLiveObject(1, original);
    const DynamicArray<uint8_t> bytes = writer.write();
    deleteObject(&original);
    std::vector<const uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
        blocks.push_back(bytes.data() + at);
    }
    PackageFile package;
    if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("terrain"))) {
        return nullptr;
    }
    Object* object = nullptr;
    const TypeTree* stored = nullptr;
    bool converted = true;
    package.readObject(1, 3001, kCreateForLoad, true, stored, converted, object);
    if (object == nullptr || !registerLoadedObject(object)) {
        return nullptr;
    }
    object->awake(kAwakeLoadedOnMainThread);
    return static_cast<TerrainDataAsset*>(object);
}

} // namespace

class TerrainPixelTest : public RenderPixelWorld {
protected:
    void SetUp() override {
        registerClasses = terrainPixelRegisterClasses;
        RenderPixelWorld::SetUp();
        installTerrainModuleService();
    }
    void TearDown() override {
        runtime.reset();
        RenderPixelWorld::TearDown();
        uninstallTerrainModuleService();
    }

    static TerrainDataAsset* newTerrainData() {
        return static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }

    // Draws the terrain data with the one-colour material through the terrain module from the scene's
    // camera and checks every pixel against the full-resolution cast of the grid.
    void drawAndCompare(const TerrainPixelScene& scene, TerrainDataAsset& data) {
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->parseSource(kTerrainFlatShader, std::strlen(kTerrainFlatShader));
        ASSERT_TRUE(shader->isSupported());
        auto* white = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        white->reset();
        white->resize(2, 2, kTextureFormatR8G8B8A8, false);
        const ColorRGBA32 texels[4] = {
            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        white->setPixels32(0, texels, 4);
        white->uploadToDevice(true);
        Material* material = world.materialFor(shader);
        material->setColor(NameId("tint").id, kTerrainTint);
        material->setTexture(NameId("albedo").id, white);
        Entity* entity = makeEntity("terrain", {0.0f, 0.0f, 0.0f});
        runtime = std::make_unique<TerrainRuntime>(entity);
        runtime->terrainData.instanceId = data.getInstanceId();
        runtime->material.instanceId = material->getInstanceId();
        runtime->pixelError = 1.0f;
        runtime->drawFlags = kDrawPatches;
        runtime->registerAsUser();
        getTerrainModuleService()->addTerrain(runtime.get());

        Camera* camera = makeCamera(scene.camera);
        const float half = kTerrainPixelTilt * 0.5f;
        static_cast<Transform*>(camera->getEntity()->getTransform())
            ->setLocalRotation({std::sin(half), 0.0f, 0.0f, std::cos(half)});
        camera->setFieldOfView(kTerrainPixelFieldOfView);
        camera->setNearClip(0.3f);
        camera->setFarClip(4000.0f);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        device->clear(kClearColor | kClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        camera->render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        const std::vector<Rgba> pixels = readBack();

        // The patches drawn are of more than one level.
        ASSERT_EQ(runtime->cameraEntries.size(), 1u);
        const PatchLodRenderer& renderer = *runtime->cameraEntries[0].patchRenderer;
        int32_t finest = 99;
        int32_t coarsest = -1;
        for (const PatchLodNode& node : renderer.nodes) {
            if (node.state == kPatchDrawn) {
                finest = std::min(finest, node.level);
                coarsest = std::max(coarsest, node.level);
            }
        }
        EXPECT_LT(finest, coarsest);
        expectPixelsMatchTheGrid(scene, data.heightGrid, pixels);
    }

    void expectPixelsMatchTheGrid(const TerrainPixelScene& scene, const TerrainHeightGrid& grid,
                                  const std::vector<Rgba>& pixels) {
        std::vector<float> reference(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                reference[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] =
                    terrainPixelCast(scene, grid, terrainPixelRay(x, y));
            }
        }
        auto hit = [&](int x, int y) {
            x = std::clamp(x, 0, kWidth - 1);
            y = std::clamp(y, 0, kHeight - 1);
            return reference[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] >= 0.0f;
        };
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Pixels by the silhouette's edge may go either way.
                const bool h = hit(x, y);
                if (hit(x - 1, y) != h || hit(x + 1, y) != h || hit(x, y - 1) != h || hit(x, y + 1) != h) {
                    continue;
                }
                const Rgba got = pixelAt(pixels, x, y);
                if (!h) {
                    ASSERT_EQ(got.b, 0)
                        << "pixel " << x << ", " << y << " shows terrain where the grid is missed";
                    ++outside;
                    continue;
                }
                ASSERT_EQ(got, (Rgba{unorm8(kTerrainTint.r), unorm8(kTerrainTint.g), 255, 255}))
                    << "pixel " << x << ", " << y << " does not show the terrain inside it";
                ++inside;
            }
        }
        EXPECT_GT(inside, kWidth * kHeight / 3);
        EXPECT_GT(outside, 0);
    }

    std::unique_ptr<TerrainRuntime> runtime;
};

TEST_F(TerrainPixelTest, TheDrawnTerrainMatchesItsFullGridWithoutCracksBetweenPatches) {
    TerrainDataAsset* data = newTerrainData();
    terrainPixelFillGrid(kTerrainSmallScene, data->heightGrid);
    drawAndCompare(kTerrainSmallScene, *data);
}

// The issue's terrain: 513 x 513 samples with two texture layers, stored in a package and loaded from it,
// registered with the terrain module and drawn.
TEST_F(TerrainPixelTest, APackagedTwoLayerTerrainLoadsAndMatchesItsFullGrid) {
    TerrainDataAsset* original = newTerrainData();
    terrainPixelFillGrid(kTerrainPackagedScene, original->heightGrid);
    for (int k = 0; k < 2; ++k) {
        TerrainTextureLayer layer;
        layer.tileSize = {16.0f + 16.0f * static_cast<float>(k), 16.0f};
        original->textureLayers.layers.pushBack(layer);
    }
    original->textureLayers.weightTextureResolution = 32;
    original->textureLayers.baseTextureResolution = 32;
    const DynamicArray<int16_t> samples = original->heightGrid.heights;
    TerrainDataAsset* data = terrainPixelLoadPackaged(*original);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->heightGrid.width, kTerrainPackagedScene.resolution);
    ASSERT_EQ(data->heightGrid.levels, 5);
    ASSERT_EQ(data->heightGrid.heights.size(), samples.size());
    EXPECT_EQ(std::memcmp(data->heightGrid.heights.data(), samples.data(), samples.size() * sizeof(int16_t)),
              0);
    // The two layers came back, with the weight texture the load made for them.
    ASSERT_EQ(data->textureLayers.layers.size(), 2u);
    EXPECT_EQ(data->textureLayers.layers[1].tileSize.x, 32.0f);
    EXPECT_NE(data->textureLayers.getWeightTexture(0), nullptr);
    drawAndCompare(kTerrainPackagedScene, *data);
}

} // namespace vireo
