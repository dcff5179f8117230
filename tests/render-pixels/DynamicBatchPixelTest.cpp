// Dynamic batching on desktop OpenGL on Mesa, on the forward and the per-vertex paths: a scene of 100 small
// cubes at different places, all with the built-in lit diffuse shader and one material, under one
// directional light shining straight at their front faces, seen by an orthographic camera. The cubes must
// be merged into a few draw calls (one by one they take 100), and the merged draw must still put every cube
// where it stands and light it: the pixel at each cube's centre is the ambient light plus the light's
// colour (the faces look at the light), the pixels between the cubes keep the background.
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/PrimitiveMeshes.h"
#include "gfx/mesh/UnskinnedBatching.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "render-pixels/RenderPixelWorld.h"
#include "render/lighting/Light.h"
#include "render/lighting/SceneRenderSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vireo {

namespace {

constexpr int kBatchGridSide = 10;
constexpr float kBatchAmbient = 0.2f;
constexpr float kBatchLightColour = 0.7f;
// One world unit is kBatchPixelsPerUnit pixels: the camera's half height is the window's half height in
// units. The cubes sit one unit apart, their centres on pixel centres, kBatchCubeSide units wide.
constexpr float kBatchPixelsPerUnit = 4.0f;
constexpr float kBatchCubeSide = 0.5f;
constexpr float kBatchCubeDepth = -5.0f;
// A cube's centre pixel: the window's centre plus its grid offset, in whole units.
constexpr int kBatchFirstColumnPixel = kWidth / 2 - 20;
constexpr int kBatchFirstRowPixel = kHeight / 2 - 20;
constexpr int kBatchTolerance = 4;
// Merged, the 100 cubes take this many draw calls at most (they fit one dynamic batch).
constexpr int32_t kBatchMostDrawCalls = 2;

void dynamicBatchRegisterClasses() {
    renderPixelRegisterClasses();
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    registerLightClassRecord();
    registerSceneRenderSettingsClassRecord();
    registerGraphicsQualityLevelsClass();
    registerTexture2DClass();
}

void dynamicBatchRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerMeshLinkMessageHandlers();
    registerLightMessageHandlers();
}

bool dynamicBatchNear(const Rgba& pixel, int expected) {
    return std::abs(pixel.r - expected) <= kBatchTolerance &&
           std::abs(pixel.g - expected) <= kBatchTolerance && std::abs(pixel.b - expected) <= kBatchTolerance;
}

} // namespace

class DynamicBatchPixelTest : public RenderPixelWorld, public testing::WithParamInterface<RenderPath> {
protected:
    void SetUp() override {
        registerClasses = dynamicBatchRegisterClasses;
        registerHandlers = dynamicBatchRegisterHandlers;
        RenderPixelWorld::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        setProjectRenderPath(GetParam());
        createLightList();
        levels = static_cast<GraphicsQualityLevels*>(
            produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotQualityLevels, levels);
        ASSERT_NE(levels->currentLevel(), nullptr);
        levels->currentLevel()->renderLightLimit = 4;
        levels->currentLevel()->shadowQuality = 0;
        settings = static_cast<SceneRenderSettings*>(
            produceObject(SceneRenderSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        settings->reset();
        settings->ambientColor = {kBatchAmbient, kBatchAmbient, kBatchAmbient, 1.0f};
        setManagerInTable(kManagerSlotSceneRender, settings);
        buildScene();
    }
    void TearDown() override {
        setDynamicBatchingEnabled(true);
        setManagerInTable(kManagerSlotSceneRender, nullptr);
        setManagerInTable(kManagerSlotQualityLevels, nullptr);
        RenderPixelWorld::TearDown();
        destroyLightList();
    }

    Material* whiteLitMaterial() {
        Shader* shader = getLitShader();
        EXPECT_NE(shader, nullptr);
        if (shader == nullptr) {
            return nullptr;
        }
        auto* texture = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        texture->reset();
        texture->resize(2, 2, kTextureFormatR8G8B8A8, false);
        const ColorRGBA32 white[4] = {
            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        texture->setPixels32(0, white, 4);
        texture->uploadToDevice(true);
        Material* material = world.materialFor(shader);
        material->setTexture(NameId("albedo").id, texture);
        return material;
    }

    void addCube(Mesh* mesh, Material* material, const Vector3& position) {
        Entity* entity = makeEntity("cube", position);
        static_cast<Transform*>(entity->getTransform())
            ->setLocalScale({kBatchCubeSide, kBatchCubeSide, kBatchCubeSide});
        auto* link =
            static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
        link->reset();
        auto* renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        entity->attachComponent(link);
        entity->attachComponent(renderer);
        link->setMeshFromObject(mesh);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
    }

    // The cubes on a grid one unit apart in front of the camera, whose centres fall on pixel centres; the
    // sun shines along world -z, onto their front faces (and the camera looks down -z at them).
    void buildScene() {
        Material* material = whiteLitMaterial();
        ASSERT_NE(material, nullptr);
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        ASSERT_TRUE(buildPrimitiveMesh(*mesh, PrimitiveMeshShape::kCube));
        const float halfPixel = 0.5f / kBatchPixelsPerUnit;
        for (int row = 0; row < kBatchGridSide; ++row) {
            for (int column = 0; column < kBatchGridSide; ++column) {
                const float x =
                    static_cast<float>(kBatchFirstColumnPixel - kWidth / 2) / kBatchPixelsPerUnit +
                    static_cast<float>(column) + halfPixel;
                const float y = static_cast<float>(kBatchFirstRowPixel - kHeight / 2) / kBatchPixelsPerUnit +
                                static_cast<float>(row) + halfPixel;
                // The camera looks down -z turned half a turn about y: world x runs to the screen's left.
                addCube(mesh, material, {-x, y, kBatchCubeDepth});
            }
        }
        Entity* sun = makeEntity("sun", {0.0f, 0.0f, 10.0f});
        static_cast<Transform*>(sun->getTransform())->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
        auto* light =
            static_cast<Light*>(produceObject(Light::kClassId, 0, kMemLabelObject, kCreateRegistered));
        light->reset();
        sun->attachComponent(light);
        light->setType(kLightDirectional);
        light->setColor({kBatchLightColour, kBatchLightColour, kBatchLightColour, 1.0f});
        light->setIntensity(1.0f);
        light->setShadowType(kLightShadowsNone);
        camera = makeCamera();
        camera->setOrthographic(true);
        camera->setOrthographicHalfHeight(static_cast<float>(kHeight) * 0.5f / kBatchPixelsPerUnit);
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({0.0f, 0.0f, 1.0f, 1.0f});
    }

    std::vector<Rgba> drawFrame(int32_t& drawCalls) {
        const FrameStats stats = renderCamerasForFrame();
        device->finishRendering();
        drawCalls = stats.drawCalls;
        return readBack();
    }

    void expectEveryCubeLit(const std::vector<Rgba>& pixels) {
        const int lit = unorm8(kBatchAmbient + kBatchLightColour);
        for (int row = 0; row < kBatchGridSide; ++row) {
            for (int column = 0; column < kBatchGridSide; ++column) {
                const int x = kBatchFirstColumnPixel + column * static_cast<int>(kBatchPixelsPerUnit);
                const int y = kBatchFirstRowPixel + row * static_cast<int>(kBatchPixelsPerUnit);
                const Rgba centre = pixelAt(pixels, x, y);
                EXPECT_TRUE(dynamicBatchNear(centre, lit))
                    << "cube " << column << ", " << row << " at pixel " << x << ", " << y << ": "
                    << int(centre.r) << " " << int(centre.g) << " " << int(centre.b) << " (expected " << lit
                    << ")";
                // Between two cubes: the background.
                const Rgba between = pixelAt(pixels, x + 2, y + 2);
                EXPECT_EQ(between.b, 255) << "between cubes at pixel " << x + 2 << ", " << y + 2;
            }
        }
    }

    GraphicsQualityLevels* levels = nullptr;
    SceneRenderSettings* settings = nullptr;
    Camera* camera = nullptr;
};

TEST_P(DynamicBatchPixelTest, LitCubesOfOneMaterialAtDifferentPlacesShareADrawCall) {
    int32_t batchedCalls = 0;
    const std::vector<Rgba> batched = drawFrame(batchedCalls);
    EXPECT_LE(batchedCalls, kBatchMostDrawCalls);
    expectEveryCubeLit(batched);

    setDynamicBatchingEnabled(false);
    int32_t singleCalls = 0;
    const std::vector<Rgba> single = drawFrame(singleCalls);
    EXPECT_GE(singleCalls, kBatchGridSide * kBatchGridSide);
    expectEveryCubeLit(single);
}

INSTANTIATE_TEST_SUITE_P(Paths, DynamicBatchPixelTest,
                         testing::Values(kRenderPathForward, kRenderPathPerVertex),
                         [](const testing::TestParamInfo<RenderPath>& info) {
                             return info.param == kRenderPathForward ? std::string("Forward")
                                                                     : std::string("PerVertex");
                         });

} // namespace vireo
