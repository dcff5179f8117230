// A terrain on desktop OpenGL on Mesa, drawn by the camera's render through the terrain module: a grid of
// 129 x 129 samples whose one half is gently rolling (drawn in coarse patches) and whose other half is
// rough (drawn in fine ones), so that patches of different detail meet across the view, seen from above
// at a slant, with the default back-face culling (the patches face up). The test casts every pixel's ray
// into the grid at full resolution itself: where the ray meets the terrain the pixel must be terrain, never
// the background (which would be a crack between patches); where it misses, the background must show.
// Pixels beside the reference silhouette's edge are the tolerance: the coarser patches may move the edge by
// up to a pixel.
#include "render-pixels/RenderPixelWorld.h"

#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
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

constexpr int32_t kTerrainPixelResolution = 129;
constexpr float kTerrainPixelSide = 128.0f;
constexpr float kTerrainPixelHeight = 16.0f;
constexpr float kTerrainPixelFieldOfView = 60.0f;
constexpr float kTerrainPixelTilt = 35.0f * 3.14159265f / 180.0f;
const Vector3 kTerrainPixelCamera{64.0f, 40.0f, -30.0f};

float terrainPixelGround(int32_t i, int32_t j) {
    const auto x = static_cast<float>(i);
    const auto z = static_cast<float>(j);
    const float gentle = 0.35f + 0.15f * std::sin(x * 0.04f) * std::cos(z * 0.03f);
    // The rough half: x beyond the middle.
    const float rough = i > 64 ? 0.08f * std::sin(x * 0.9f) * std::sin(z * 0.7f) : 0.0f;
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
// it: the terrain has no sides). The ray is stepped a tenth of a unit at a time and the crossing refined
// by halving.
float terrainPixelCast(const TerrainHeightGrid& grid, const std::array<float, 3>& d) {
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const std::array<float, 3> u{d[0] / length, d[1] / length, d[2] / length};
    // The height of the ray over the surface at distance s; NaN outside the footprint.
    auto above = [&](float s) {
        const float x = kTerrainPixelCamera.x + u[0] * s;
        const float y = kTerrainPixelCamera.y + u[1] * s;
        const float z = kTerrainPixelCamera.z + u[2] * s;
        if (x < 0.0f || x > kTerrainPixelSide || z < 0.0f || z > kTerrainPixelSide) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        return y - grid.getInterpolatedHeight(x / kTerrainPixelSide, z / kTerrainPixelSide);
    };
    float previous = std::numeric_limits<float>::quiet_NaN();
    float previousS = 0.0f;
    for (float s = 0.1f; s < 400.0f; s += 0.1f) {
        const float h = above(s);
        if (h <= 0.0f && previous > 0.0f) {
            float lo = previousS;
            float hi = s;
            for (int k = 0; k < 20; ++k) {
                const float mid = 0.5f * (lo + hi);
                (above(mid) <= 0.0f ? hi : lo) = mid;
            }
            return (kTerrainPixelCamera.y + u[1] * hi) / kTerrainPixelHeight;
        }
        previous = h;
        previousS = s;
    }
    return -1.0f;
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

    std::unique_ptr<TerrainRuntime> runtime;
};

TEST_F(TerrainPixelTest, TheDrawnTerrainMatchesItsFullGridWithoutCracksBetweenPatches) {
    auto* data = static_cast<TerrainDataAsset*>(
        produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    TerrainHeightGrid& grid = data->heightGrid;
    grid.setResolution(kTerrainPixelResolution);
    grid.setSize({kTerrainPixelSide, kTerrainPixelHeight, kTerrainPixelSide});
    std::vector<float> heights(static_cast<size_t>(kTerrainPixelResolution) * kTerrainPixelResolution);
    for (int32_t j = 0; j < kTerrainPixelResolution; ++j) {
        for (int32_t i = 0; i < kTerrainPixelResolution; ++i) {
            heights[static_cast<size_t>(j) * kTerrainPixelResolution + static_cast<size_t>(i)] =
                terrainPixelGround(i, j);
        }
    }
    grid.setHeights(0, 0, kTerrainPixelResolution, kTerrainPixelResolution, heights.data(), false);

    auto* shader =
        static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
    shader->parseSource(kTerrainFlatShader, std::strlen(kTerrainFlatShader));
    ASSERT_TRUE(shader->isSupported());
    auto* white =
        static_cast<Texture2D*>(produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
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
    runtime->terrainData.instanceId = data->getInstanceId();
    runtime->material.instanceId = material->getInstanceId();
    runtime->pixelError = 1.0f;
    runtime->drawFlags = kDrawPatches;
    runtime->registerAsUser();
    getTerrainModuleService()->addTerrain(runtime.get());

    Camera* camera = makeCamera(kTerrainPixelCamera);
    const float half = kTerrainPixelTilt * 0.5f;
    static_cast<Transform*>(camera->getEntity()->getTransform())
        ->setLocalRotation({std::sin(half), 0.0f, 0.0f, std::cos(half)});
    camera->setFieldOfView(kTerrainPixelFieldOfView);
    camera->setNearClip(0.3f);
    camera->setFarClip(1000.0f);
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

    std::vector<float> reference(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            reference[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] =
                terrainPixelCast(grid, terrainPixelRay(x, y));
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
                ASSERT_EQ(got.b, 0) << "pixel " << x << ", " << y
                                    << " shows terrain where the grid is missed";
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

} // namespace vireo
