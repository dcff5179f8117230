// Drawing with a replacement shader as the depth textures use it: each material slot picks the override
// shader's sub-shader by the value its own shader gives the depth tag, slots without a match are skipped,
// the draws are sorted, and every pass of the chosen sub-shader draws the slot.
#include "render/RenderTestWorld.h"

#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "render/CameraCulling.h"
#include "render/CameraRenderContext.h"
#include "render/OverrideShaderRendering.h"
#include "support/RecordingGraphicsDevice.h"

#include <algorithm>
#include <limits>

namespace vireo {

class CameraOverrideShaderWorld : public RenderTestWorld {
protected:
    void SetUp() override {
        RenderTestWorld::SetUp();
        destroyGraphicsDevice();
        device = createRecordingGraphicsDevice();
        setGraphicsDevice(device);
        GraphicsCaps& caps = getGraphicsCaps();
        savedRenderTextures = caps.hasRenderTextures;
        savedDepthTextures = caps.hasDepthTextures;
        caps.hasRenderTextures = 1;
        caps.maxRenderTextureSize = 4096;
        caps.hasDepthTextures = 1;
        tagId = getShaderTagNameId(kDepthTextureOverrideTag);
        // Sub-shader 0 draws "Opaque" surfaces in two passes, sub-shader 1 "Cutout" ones in one. The passes
        // are real: each record's pass is prepared with its material and bound on the device.
        overrideShader = makeShader(2000);
        overrideShader->setSource(String(R"(shader "Test/Depth Override" {
            alternative { tags { "DepthGroup" = "Opaque" } pass { cull off } pass { cull off } }
            alternative { tags { "DepthGroup" = "Cutout" } pass { cull off } }
        })"));
        ASSERT_TRUE(overrideShader->isSupported());
        ASSERT_EQ(overrideShader->subShaderCount, 2);
        camera = makeCamera("camera");
        getQueuedRenderableRegistry()->setCurrentCamera(camera);
    }
    void TearDown() override {
        set.destroy();
        GraphicsCaps& caps = getGraphicsCaps();
        caps.hasRenderTextures = savedRenderTextures;
        caps.hasDepthTextures = savedDepthTextures;
        RenderTestWorld::TearDown();
    }

    // A material whose shader gives the depth tag that value (none for null).
    Material* taggedMaterial(const char* value) {
        Shader* shader = makeShader(2000);
        if (value != nullptr) {
            shader->subShaders[0].setTag(tagId, getShaderTagNameId(value));
        }
        return makeMaterial(shader);
    }
    void cullScene() {
        set.destroy();
        set.init();
        ASSERT_TRUE(camera->cull(set));
    }
    // The recorded calls from the first draw set-up on (the override draws and what follows them), without
    // the states each prepared pass binds (passStatesBeforeEachDraw checks those).
    std::vector<std::string> callsFromFirstDraw() const {
        std::vector<std::string> calls = allCallsFromFirstDraw();
        std::erase_if(calls, [](const std::string& call) { return isPassStateCall(call); });
        return calls;
    }
    static bool isPassStateCall(const std::string& call) {
        for (const char* kept : {"setStateVectorW", "setMaterialPropertyBlock", "setWorldMatrixAndType",
                                 "draw(", "setNormalizationAndBackface"}) {
            if (call.rfind(kept, 0) == 0) {
                return false;
            }
        }
        return true;
    }
    // True when every draw follows a pass's states, bound after the draw before it (or the draw set-up).
    bool passStatesBeforeEachDraw() const {
        bool bound = false;
        int draws = 0;
        for (const std::string& call : allCallsFromFirstDraw()) {
            if (call.rfind("setRasterState", 0) == 0) {
                bound = true;
            } else if (call.rfind("draw(", 0) == 0) {
                if (!bound) {
                    return false;
                }
                bound = false;
                ++draws;
            }
        }
        return draws > 0;
    }
    std::vector<std::string> allCallsFromFirstDraw() const {
        const std::vector<std::string> names = device->getRecordedNames();
        const std::vector<std::string> texts = device->getRecordedTexts();
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == "setStateVectorW") {
                return std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(i), texts.end());
            }
        }
        return {};
    }
    static std::string worldOf(const RenderTestMeshRenderer* renderer) {
        return "setWorldMatrixAndType(" + formatRecordedMatrix(renderer->worldMatrix) + "," +
               std::to_string(renderer->transformKind) + ")";
    }

    RecordingGraphicsDevice* device = nullptr;
    uint8_t savedRenderTextures = 0;
    uint8_t savedDepthTextures = 0;
    int32_t tagId = -1;
    Shader* overrideShader = nullptr;
    Camera* camera = nullptr;
    VisibleSet set;
};

TEST_F(CameraOverrideShaderWorld, DepthTextureDrawsMatchingSlotsWithEveryPassOfTheirSubShader) {
    RenderTestMeshRenderer* cutout = makeRenderer("cutout", {0.0f, 0.0f, -3.0f}, taggedMaterial("Cutout"));
    RenderTestMeshRenderer* opaque = makeRenderer("opaque", {0.0f, 0.0f, -6.0f}, taggedMaterial("Opaque"));
    makeRenderer("untagged", {0.0f, 0.0f, -4.0f}, taggedMaterial(nullptr));
    makeRenderer("unmatched", {0.0f, 0.0f, -5.0f}, taggedMaterial("Special"));
    cullScene();
    ASSERT_EQ(set.nodes.size(), 4u);
    device->clearRecordedCalls();
    renderTestDrawLog().clear();
    camera->renderDepthTexture(set, camera->depthTexture, 1, overrideShader, {1.0f, 1.0f, 1.0f, 1.0f},
                               kDepthTexturePropertyId);
    ASSERT_NE(camera->depthTexture, nullptr);
    // Sub-shader 0 sorts first although it is farther; its two passes both draw before the next record.
    EXPECT_EQ(renderTestDrawLog(), (std::vector<std::string>{"opaque", "opaque", "cutout"}));
    const std::string draw = "draw(0,36,0,0,24)";
    const std::vector<std::string> expected = {
        "setStateVectorW(1)",
        "setMaterialPropertyBlock(none)",
        worldOf(opaque),
        draw,
        worldOf(opaque),
        draw,
        "setStateVectorW(1)",
        "setMaterialPropertyBlock(none)",
        worldOf(cutout),
        draw,
        "setNormalizationAndBackface(0,0)",
    };
    EXPECT_EQ(callsFromFirstDraw(), expected);
    EXPECT_TRUE(passStatesBeforeEachDraw());
    // The draws run with the camera's view, set once before them.
    const std::vector<std::string> texts = device->getRecordedTexts();
    const auto first = std::find(texts.begin(), texts.end(), "setStateVectorW(1)");
    ASSERT_NE(first, texts.begin());
    EXPECT_EQ(*(first - 1), "setViewMatrix(" + formatRecordedMatrix(camera->getWorldToCameraMatrix()) + ")");
    camera->releaseDepthTextures();
}

TEST_F(CameraOverrideShaderWorld, DepthTextureWithoutMatchingSlotsDrawsNothing) {
    makeRenderer("untagged", {0.0f, 0.0f, -4.0f}, taggedMaterial(nullptr));
    makeRenderer("unmatched", {0.0f, 0.0f, -5.0f}, taggedMaterial("Special"));
    makeRenderer("empty", {0.0f, 0.0f, -6.0f}, nullptr); // the default material has no tag value
    cullScene();
    device->clearRecordedCalls();
    renderTestDrawLog().clear();
    camera->renderDepthTexture(set, camera->depthTexture, 1, overrideShader, {1.0f, 1.0f, 1.0f, 1.0f},
                               kDepthTexturePropertyId);
    EXPECT_TRUE(renderTestDrawLog().empty());
    EXPECT_TRUE(callsFromFirstDraw().empty());
    EXPECT_EQ(device->getRecordedNames().back(), "setNormalizationAndBackface");
    camera->releaseDepthTextures();
}

TEST_F(CameraOverrideShaderWorld, WithoutATagEverySlotDrawsWithTheFirstSubShader) {
    RenderTestMeshRenderer* renderer = makeRenderer("multi", {0.0f, 0.0f, -4.0f}, taggedMaterial(nullptr));
    renderer->setMaterialCount(2); // slot 1 stays empty: the default material
    cullScene();
    renderTestDrawLog().clear();
    renderWithOverrideShader(set.nodes.data(), set.nodes.size(), overrideShader, "");
    // Sub-shader 0 has two passes: each slot draws twice, slot 0 (sub-mesh 0) before slot 1.
    EXPECT_EQ(renderTestDrawLog(), (std::vector<std::string>{"multi", "multi", "multi:1", "multi:1"}));
    renderTestDrawLog().clear();
    renderWithOverrideShader(set.nodes.data(), set.nodes.size(), overrideShader, nullptr);
    EXPECT_EQ(renderTestDrawLog().size(), 4u);
}

TEST_F(CameraOverrideShaderWorld, ItemsAddedToTheDepthTextureAreChosenByTheirMaterialsTag) {
    makeRenderer("glass", {0.0f, 0.0f, -4.0f}, makeMaterial([&] {
                     Shader* shader = makeShader(3000);
                     shader->subShaders[0].setTag(tagId, getShaderTagNameId("Cutout"));
                     return shader;
                 }()));
    makeRenderer("smoke", {0.0f, 0.0f, -5.0f}, makeMaterial(makeShader(3000)));
    setDepthTextureShaders(overrideShader, nullptr);
    camera->depthTextureFlags = kCameraDepthTexture;
    cullScene();
    CameraRenderContext* context = camera->getRenderContext();
    context->prepare(false, false);
    RenderQueueBuildInput input;
    input.viewMatrix = context->viewMatrix;
    input.cameraPosition = context->cameraPosition;
    buildRenderQueueItems(input, set, context->opaqueItems, context->transparentItems);
    ASSERT_EQ(context->transparentItems.size(), 2u);
    RenderTargetTexture* depthTarget = createRenderTargetTexture(kMemLabelTexture);
    depthTarget->width = 800;
    depthTarget->height = 600;
    renderTestDrawLog().clear();
    addItemsToDepthTextures(*context, depthTarget, nullptr, context->transparentItems, false, false, 0);
    EXPECT_EQ(renderTestDrawLog(), (std::vector<std::string>{"glass"}));
    setDepthTextureShaders(nullptr, nullptr);
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);
    destroyObject(depthTarget);
}

// The draw order of two records: true when a draws before b.
struct OverrideOrderCase {
    const char* name;
    uint32_t sortKeyA, sortKeyB;
    int32_t subShaderA, subShaderB;
    float distanceA, distanceB;
    int16_t secondaryA, secondaryB;
    bool aFirst;
};

class CameraOverrideOrderTest : public testing::TestWithParam<OverrideOrderCase> {};

const OverrideOrderCase kOverrideOrderCases[] = {
    // The layer value is the low half, compared signed: 0xffff is -1 and goes first.
    {"lowerLayerFirst", 0x0000ffffu, 0x00000000u, 1, 0, -9.0f, -1.0f, 0, 0, true},
    {"higherLayerLater", 0x00000002u, 0x00000001u, 0, 0, -1.0f, -9.0f, 0, 0, false},
    // The sorting order is the high half, compared signed.
    {"negativeOrderFirst", 0xffff0000u, 0x00010000u, 1, 0, -9.0f, -1.0f, 0, 0, true},
    {"layerBeforeOrder", 0x00010000u, 0xffff0001u, 0, 0, -1.0f, -1.0f, 0, 0, true},
    {"lowerSubShaderFirst", 0, 0, 0, 1, -9.0f, -1.0f, 0, 0, true},
    {"nearerFirst", 0, 0, 0, 0, -2.0f, -5.0f, 0, 9, true},
    {"fartherLater", 0, 0, 0, 0, -5.0f, -2.0f, 9, 0, false},
    {"equalDistanceHigherSecondaryFirst", 0, 0, 0, 0, -3.0f, -3.0f, 5, 3, true},
    // The secondary key is compared unsigned: 0x8000 is above 1.
    {"secondaryKeyIsUnsigned", 0, 0, 0, 0, -3.0f, -3.0f, static_cast<int16_t>(-32768), 1, true},
    {"equalRecordsNeitherFirst", 0, 0, 0, 0, -3.0f, -3.0f, 1, 1, false},
    // A distance that is not a number sorts as the farthest, keeping the order consistent.
    {"unmeasurableDistanceLast", 0, 0, 0, 0, -5.0f, std::numeric_limits<float>::quiet_NaN(), 0, 0, true},
};

TEST_P(CameraOverrideOrderTest, RecordsSortByLayerOrderSubShaderThenNearerAndSecondaryKey) {
    const OverrideOrderCase& c = GetParam();
    OverrideDrawRecord a{c.distanceA, c.subShaderA, nullptr, nullptr, nullptr, 0, c.sortKeyA, c.secondaryA};
    OverrideDrawRecord b{c.distanceB, c.subShaderB, nullptr, nullptr, nullptr, 0, c.sortKeyB, c.secondaryB};
    EXPECT_EQ(compareOverrideRecords(a, b), c.aFirst);
    if (c.aFirst) {
        EXPECT_FALSE(compareOverrideRecords(b, a));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraOverrideOrderTest, testing::ValuesIn(kOverrideOrderCases),
                         [](const testing::TestParamInfo<OverrideOrderCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace vireo
