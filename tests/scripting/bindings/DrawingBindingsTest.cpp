// Textures drawn in screen pixels (a quad without borders, a nine-slice with them, on whole pixels, with
// every pass of the material or the shared one, a padded texture's part of its device copy); the line
// renderer's widths, colours, points and space set by scripts, with counts and places out of range
// reported; meshes that scripts queue for the coming rendering (placed by position and rotation or by a
// matrix, for every camera or one, with a copy of the script's property block), a new mesh combined from the
// vertices of others, meshes combined into an existing mesh (a null target doing nothing), the orthographic
// projection of the current camera's pixel rectangle (nothing without a current camera), the display modes,
// random-write targets, the light's removed setting and the runtime options' third switch, all called from
// scripts.
#include "RenderBindingsTestWorld.h"

#include "core/names/NameId.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/QueuedMeshDraw.h"
#include "gfx/shaders/PropertySheet.h"
#include "math/Rect.h"
#include "render/CameraRendering.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "render/lighting/RendererScene.h"
#include "resources/RuntimeOptions.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "ui/LineComponent.h"
#include "ui/ScreenTextureDrawing.h"
#include "ui/TrailComponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {

namespace {

void drawingBindingsTestRegisterClasses() {
    renderBindingsTestRegisterClasses();
    registerMeshClass();
    registerRuntimeOptionsClass();
    registerLineComponentClass();
    registerTrailComponentClass();
}

} // namespace

class DrawingBindingsTest : public RenderBindingsTestWorld {
protected:
    void SetUp() override {
        classRegistration = drawingBindingsTestRegisterClasses;
        RenderBindingsTestWorld::SetUp();
    }
    std::string probeDrawing(const char* method, void** arguments = nullptr, int32_t count = 0) {
        return probe("DrawingBindingProbes", method, arguments, count);
    }
};

TEST_F(DrawingBindingsTest, QueuedMeshesCarryTheirPlacementMaterialLayerSwitchesAndACopyOfTheBlock) {
    auto* mesh = makeAsset<Mesh>();
    auto* material = makeAsset<Material>();
    auto* camera = makeComponent<Camera>();
    RendererDrawList& sceneDraws = getRendererScene()->getQueuedDraws();
    const size_t sceneBefore = sceneDraws.size();
    void* arguments[] = {bindingWrapperResult(mesh), bindingWrapperResult(material),
                         bindingWrapperResult(camera)};
    EXPECT_EQ(probeDrawing("Queue", arguments, 3), "queued");

    ASSERT_EQ(sceneDraws.size(), sceneBefore + 1);
    auto* everyCamera = static_cast<QueuedMeshDraw*>(sceneDraws.renderers[sceneBefore]);
    EXPECT_EQ(everyCamera->mesh, mesh);
    EXPECT_EQ(everyCamera->material, material);
    EXPECT_EQ(everyCamera->layer, 0) << "layer 40 is drawn on layer 0";
    EXPECT_EQ(everyCamera->castShadows, 0);
    EXPECT_EQ(everyCamera->receiveShadows, 1);
    EXPECT_FLOAT_EQ(everyCamera->worldMatrix.m[12], 1.0f);
    EXPECT_FLOAT_EQ(everyCamera->worldMatrix.m[14], 3.0f);
    // The draw keeps its own copy: the float added to the script's block afterwards is not in it.
    ASSERT_EQ(everyCamera->propertyBlock, everyCamera->ownedPropertyBlock);
    ASSERT_NE(everyCamera->ownedPropertyBlock, nullptr);
    EXPECT_EQ(everyCamera->ownedPropertyBlock->entries.size(), 1u);
    EXPECT_NE(everyCamera->propertyBlockHash, 0u);

    ASSERT_EQ(camera->getQueuedDraws().size(), 1u);
    auto* forCamera = static_cast<QueuedMeshDraw*>(camera->getQueuedDraws().renderers[0]);
    EXPECT_EQ(forCamera->layer, 3);
    EXPECT_EQ(forCamera->castShadows, 1);
    EXPECT_EQ(forCamera->receiveShadows, 0);
    EXPECT_FLOAT_EQ(forCamera->worldMatrix.m[13], 5.0f);
    EXPECT_EQ(forCamera->propertyBlock, nullptr);
    sceneDraws.truncate(sceneBefore);
    camera->getQueuedDraws().clear();
}

constexpr char kScreenTextureTestShader[] = R"(shader "Probe/Two Passes" {
    properties { _MainTex ("Texture", 2d) = "white" }
    alternative { pass { cull off } pass { cull off } }
})";

// A vertex of the drawn screen geometry: position, packed colour, texture coordinate.
struct ScreenTextureTestVertex {
    float x, y, z;
    uint8_t color[4];
    float u, v;
};
static_assert(sizeof(ScreenTextureTestVertex) == kScreenTextureVertexBytes);

ScreenTextureTestVertex screenTextureTestVertex(const RecordedChunkDraw& chunk, size_t index) {
    ScreenTextureTestVertex vertex;
    std::memcpy(&vertex, chunk.vertices.data() + index * sizeof(vertex), sizeof(vertex));
    return vertex;
}

TEST_F(DrawingBindingsTest, ATextureOnScreenIsAQuadOnWholePixelsOrANineSliceDrawnWithEachPass) {
    GraphicsCaps& caps = getGraphicsCaps();
    const uint8_t hadNonPowerOfTwo = caps.hasNonPowerOfTwoTextures;
    caps.hasNonPowerOfTwoTextures = 0;
    // 100 x 50 pixels in a device copy of 128 x 64.
    auto* texture = makeAsset<Texture2D>();
    texture->width = 100;
    texture->height = 50;
    texture->deviceWidth = 128;
    texture->deviceHeight = 64;
    texture->dimension = 2;
    auto* shader = makeAsset<Shader>();
    shader->setSource(String(kScreenTextureTestShader));
    Material* material = Material::createForShader(shader, 0);
    ASSERT_EQ(material->getPassCount(), 2);
    const bool swapped = caps.swapsVertexColorRedBlue != 0;

    device->clearDrawnChunks();
    void* quad[] = {bindingWrapperResult(texture), bindingWrapperResult(material), nullptr};
    int32_t border = 0;
    quad[2] = &border;
    EXPECT_EQ(probeDrawing("DrawTexture", quad, 3), "drawn");
    ASSERT_EQ(device->getDrawnChunks().size(), 2u) << "one draw per pass";
    const RecordedChunkDraw& corners = device->getDrawnChunks()[0];
    EXPECT_EQ(corners.channelMask, kScreenTextureChannelMask);
    ASSERT_EQ(corners.vertexCount, 4u);
    const ScreenTextureTestVertex first = screenTextureTestVertex(corners, 0);
    const ScreenTextureTestVertex last = screenTextureTestVertex(corners, 3);
    // x 10.5 .. 30.5 and y -0.5 .. 9.5 snap to 11 .. 31 and 0 .. 10.
    EXPECT_EQ((std::vector<float>{first.x, first.y, last.x, last.y}), (std::vector<float>{11, 0, 31, 10}));
    EXPECT_EQ((std::vector<float>{first.u, first.v, last.u, last.v}), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(first.color[swapped ? 2 : 0], 255);
    EXPECT_EQ(first.color[swapped ? 0 : 2], 10);
    EXPECT_EQ(first.color[3], 128);
    // The texture covers 100/128 x 50/64 of its device copy.
    const TextureEntry* entry = material->propertySheet->findTextureEntry(NameId(kMainTextureName).id);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->scaleOffset, nullptr);
    EXPECT_FLOAT_EQ(entry->scaleOffset->x, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(entry->scaleOffset->y, 50.0f / 64.0f);

    // Borders of 2 pixels: the 4 x 4 grid, its inner lines 2 pixels in and 2 texels in.
    device->clearDrawnChunks();
    border = 2;
    EXPECT_EQ(probeDrawing("DrawTexture", quad, 3), "drawn");
    ASSERT_EQ(device->getDrawnChunks().size(), 2u);
    const RecordedChunkDraw& grid = device->getDrawnChunks()[0];
    ASSERT_EQ(grid.vertexCount, 16u);
    const ScreenTextureTestVertex inner = screenTextureTestVertex(grid, 5);
    const ScreenTextureTestVertex innerFar = screenTextureTestVertex(grid, 10);
    EXPECT_EQ((std::vector<float>{inner.x, inner.y, innerFar.x, innerFar.y}),
              (std::vector<float>{13, 2, 29, 8}));
    EXPECT_FLOAT_EQ(inner.u, 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(inner.v, 2.0f / 50.0f);
    EXPECT_FLOAT_EQ(innerFar.u, 1.0f - 2.0f / 100.0f);
    caps.hasNonPowerOfTwoTextures = hadNonPowerOfTwo;

    // Without a material the shared one draws; without a texture nothing is drawn and an error is reported.
    device->clearDrawnChunks();
    border = 0;
    quad[1] = nullptr;
    EXPECT_EQ(probeDrawing("DrawTexture", quad, 3), "drawn");
    EXPECT_EQ(device->getDrawnChunks().size(), 1u);
    ScriptingTestReportCapture capture;
    device->clearDrawnChunks();
    quad[0] = nullptr;
    EXPECT_EQ(probeDrawing("DrawTexture", quad, 3), "drawn");
    EXPECT_TRUE(device->getDrawnChunks().empty());
    EXPECT_EQ(capture.reports().size(), 1u);
}

TEST_F(DrawingBindingsTest, ANewCombinedMeshHoldsTheVerticesOfEveryLiveEntryMovedByItsMatrix) {
    EXPECT_EQ(probeDrawing("CombineNew"), "6 joined 1 6");
}

TEST_F(DrawingBindingsTest, MeshesCombinedIntoAnExistingMeshKeepASubMeshEachAndMoveByTheirMatrices) {
    // Two entries of a triangle, the second moved by 5 along x.
    EXPECT_EQ(probeDrawing("CombineExisting"), "6 2 1 6");
}

TEST_F(DrawingBindingsTest, TheCurrentCamerasPixelRectangleBecomesTheProjectionWithAnIdentityView) {
    const auto projectionCalls = [this] {
        std::vector<std::string> calls;
        for (const RecordedDeviceCall& call : device->getRecordedCalls()) {
            if (call.name == "setProjectionMatrix" || call.name == "setViewMatrix") {
                calls.push_back(call.text());
            }
        }
        return calls;
    };
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    registry->currentCameraId = 0;
    device->clearRecordedCalls();
    EXPECT_EQ(probeDrawing("CameraPixelProjection"), "returned");
    EXPECT_TRUE(projectionCalls().empty()) << "no current camera";

    // A quarter-size viewport of the 800 x 600 window, at (0.25, 0.5): pixels 200 to 600 by 300 to 600.
    auto* camera = makeComponent<Camera>();
    camera->viewportRect = Rect{0.25f, 0.5f, 0.5f, 0.5f};
    registry->currentCameraId = camera->getInstanceId();
    device->clearRecordedCalls();
    EXPECT_EQ(probeDrawing("CameraPixelProjection"), "returned");
    registry->currentCameraId = 0;
    // This device needs no half-texel offset.
    Matrix4x4 projection;
    makePixelOrthoMatrix(Rect{200.0f, 300.0f, 400.0f, 300.0f}, projection);
    Matrix4x4 identity;
    identity.setIdentity();
    const std::vector<std::string> expected = {"setProjectionMatrix(" + formatRecordedMatrix(projection) +
                                                   ")",
                                               "setViewMatrix(" + formatRecordedMatrix(identity) + ")"};
    EXPECT_EQ(projectionCalls(), expected);
}

TEST_F(DrawingBindingsTest, TheDisplayModesComeFromTheScreenManagerAsResolutions) {
    ShellBindingServices services = getShellBindingServices();
    services.listResolutions = [](DynamicArray<ScreenResolution>& out) {
        out.pushBack(ScreenResolution{640, 480, 60});
        out.pushBack(ScreenResolution{1024, 768, 75});
    };
    setShellBindingServices(&services);
    EXPECT_EQ(probeDrawing("Resolutions"), "2 640x480@60 1024x768@75");
    services.listResolutions = nullptr;
    setShellBindingServices(&services);
    EXPECT_EQ(probeDrawing("Resolutions"), "0");
}

TEST_F(DrawingBindingsTest, ARenderTextureBecomesARandomWriteTargetByItsColourSurface) {
    // The recording device with render textures, so that the target gets its surfaces.
    GraphicsCaps& caps = getGraphicsCaps();
    const uint8_t hadRenderTextures = caps.hasRenderTextures;
    const int32_t hadMaxSize = caps.maxRenderTextureSize;
    caps.hasRenderTextures = 1;
    caps.maxRenderTextureSize = 4096;
    auto* target = makeAsset<RenderTargetTexture>();
    const bool created = target->create();
    caps.hasRenderTextures = hadRenderTextures;
    caps.maxRenderTextureSize = hadMaxSize;
    ASSERT_TRUE(created);
    device->clearRecordedCalls();
    void* arguments[] = {bindingWrapperResult(target)};
    EXPECT_EQ(probeDrawing("RandomWrite", arguments, 1), "bound");
    const std::vector<std::string> calls = device->getRecordedTexts();
    const std::vector<std::string> expected = {"setUnorderedAccessSurface(2,1)",
                                               "setUnorderedAccessSurface(3,0)"};
    EXPECT_EQ(calls, expected);
}

TEST_F(DrawingBindingsTest, TheLightsRemovedSettingOnlyReportsTwoDistinctErrors) {
    ScriptingTestReportCapture capture;
    EXPECT_EQ(probeDrawing("RemovedLightSetting"), "reported");
    ASSERT_EQ(capture.reports().size(), 2u);
    EXPECT_NE(capture.reports()[0].text, capture.reports()[1].text);
}

TEST_F(DrawingBindingsTest, TheRuntimeOptionsThirdSwitchIsReadFalseWithoutOptions) {
    EXPECT_EQ(probeDrawing("RuntimeSwitch"), "False");
    auto* options = makeManager<RuntimeOptions>(kManagerSlotRuntimeOptions);
    options->switch3 = 1;
    EXPECT_EQ(probeDrawing("RuntimeSwitch"), "True");
    setManagerInTable(kManagerSlotRuntimeOptions, nullptr);
}

TEST_F(DrawingBindingsTest, ALineTakesItsWidthsColoursAndPointsAndIsDrawnOnlyWithTwoPoints) {
    auto* line = makeComponent<LineComponent>();
    ScriptingTestReportCapture capture;
    void* arguments[] = {bindingWrapperResult(line)};
    EXPECT_EQ(probeDrawing("Line", arguments, 1), "True False True False");
    EXPECT_EQ(capture.reports().size(), 1u) << "the place past the end is reported";
    EXPECT_FLOAT_EQ(line->parameters.startWidth, 2.0f);
    EXPECT_FLOAT_EQ(line->parameters.endWidth, 0.5f);
    EXPECT_EQ(line->parameters.startColor, (ColorRGBA32{255, 0, 128, 255}.toWord()));
    EXPECT_EQ(line->parameters.endColor, (ColorRGBA32{0, 255, 0, 64}.toWord()));
    ASSERT_EQ(line->positions.size(), 3u);
    EXPECT_FLOAT_EQ(line->positions[1].x, 0.0f) << "a new point is the origin";
    EXPECT_FLOAT_EQ(line->positions[2].z, 3.0f);
    EXPECT_EQ(line->useWorldSpace, 0);

    EXPECT_EQ(probeDrawing("NegativeLine", arguments, 1), "False");
    EXPECT_EQ(capture.reports().size(), 2u);
    EXPECT_TRUE(line->positions.empty());
}

// The trail's rows 76 to 83: the point lifetime, both widths and the auto-destruct flag, plain fields.
TEST_F(DrawingBindingsTest, ATrailsLifetimeWidthsAndAutoDestructAreItsOwnFields) {
    auto* trail = makeComponent<TrailComponent>();
    trail->time = 1.0f;
    void* arguments[] = {bindingWrapperResult(trail)};
    EXPECT_EQ(probeDrawing("Trail", arguments, 1), "1 False 2.5 3 0.25 True");
    EXPECT_FLOAT_EQ(trail->time, 2.5f);
    EXPECT_FLOAT_EQ(trail->parameters.startWidth, 3.0f);
    EXPECT_FLOAT_EQ(trail->parameters.endWidth, 0.25f);
    EXPECT_EQ(trail->autodestruct, 1);
}

} // namespace vireo
