// The render settings, quality level, lightmap, render buffer, blit, draw-now, projector, sky override,
// light probe and colour gradient bindings through the real managed runtime: fog, ambient, halo and flare
// values stored through the scene's setters; shadow mode and cascade counts corrected as stored; levels
// clamped to the list and kept in the per-user settings; a lightmap mode above 3 raising; procedural
// draws of several instances refused without instancing and every drawn vertex counted; no active
// buffers while the screen is the target; screen buffers binding the screen and colour counts outside 1 to
// 4 reported; frustum planes against boxes; lightmaps set and read back (a null record raising); blits
// without a material and meshes drawn without a script pass reported; the projector storing a dead material's
// id unchecked where the sky override stores none; probe interpolation refusing a wrong-sized array and
// giving zeros without cells; coefficient arrays of the wrong size refused; gradient keys of a new gradient,
// eight keys kept and nine refused.
#include "scripting/bindings/RenderBindingsTestWorld.h"

#include "gfx/device/GraphicsCaps.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "scripting/bindings/MaterialBindings.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

namespace vireo {

class RenderSettingsBindingsTest : public RenderBindingsTestWorld {
protected:
    static std::string settingsProbe(const char* method, void** arguments, int32_t count) {
        return probe("RenderSettingsBindingProbes", method, arguments, count);
    }

    GraphicsQualityLevels* makeLevels() {
        auto* levels = makeManager<GraphicsQualityLevels>(kManagerSlotQualityLevels);
        levels->setCurrentLevel(kDefaultQualityLevelIndex, false);
        return levels;
    }
};

TEST_F(RenderSettingsBindingsTest, FogAmbientHaloAndFlareValuesGoThroughTheSceneSettings) {
    SceneRenderSettings* settings = makeManager<SceneRenderSettings>(kManagerSlotSceneRender);
    EXPECT_EQ(settingsProbe("Fog", nullptr, 0), "True 1 0.5 2 40 0.25 0.75 2 5");
    EXPECT_EQ(settings->fogEnabled, 1);
    EXPECT_FLOAT_EQ(settings->fogEndDistance, 40.0f);
    EXPECT_FLOAT_EQ(settings->flareFadeSpeed, 5.0f);
    // The fog applied to the device follows the stored settings.
    EXPECT_EQ(getSceneFogConstants().mode, 1);
}

TEST_F(RenderSettingsBindingsTest, ShadowModesAndCascadeCountsAreCorrectedAsStored) {
    makeLevels();
    struct Case {
        int32_t mode, cascades;
        const char* expected;
    };
    const Case cases[] = {{7, 3, "1 2"}, {-3, 0, "0 1"}, {1, 8, "1 4"}, {0, 4, "0 4"}};
    for (const Case& c : cases) {
        int32_t mode = c.mode, cascades = c.cascades;
        void* arguments[] = {&mode, &cascades};
        EXPECT_EQ(settingsProbe("Shadows", arguments, 2), c.expected) << c.mode << " " << c.cascades;
    }
}

TEST_F(RenderSettingsBindingsTest, LevelsAreClampedToTheListAndSteppedByOne) {
    GraphicsQualityLevels* levels = makeLevels();
    const int32_t last = static_cast<int32_t>(levels->levels.size()) - 1;
    struct Case {
        int32_t level;
        int32_t expected;
    };
    const Case cases[] = {{99, last}, {-1, 0}, {2, 2}};
    for (const Case& c : cases) {
        int32_t level = c.level;
        void* arguments[] = {&level};
        EXPECT_EQ(settingsProbe("SelectLevel", arguments, 1), std::to_string(c.expected)) << c.level;
    }
    EXPECT_EQ(settingsProbe("StepLevels", nullptr, 0), "2 0 " + std::to_string(last + 1) + " 0");
}

TEST_F(RenderSettingsBindingsTest, ALightmapModeAbove3RaisesAndKeepsTheMode) {
    makeManager<LightmapTable>(kManagerSlotLightmaps);
    struct Case {
        int32_t mode;
        const char* expected;
    };
    const Case cases[] = {{3, "stored 3"}, {4, "raised 3"}, {-1, "raised 3"}, {0, "stored 0"}};
    for (const Case& c : cases) {
        int32_t mode = c.mode;
        void* arguments[] = {&mode};
        EXPECT_EQ(settingsProbe("LightmapMode", arguments, 1), c.expected) << c.mode;
    }
}

TEST_F(RenderSettingsBindingsTest, ProceduralDrawsOfSeveralInstancesNeedInstancingAndCountEveryVertex) {
    GraphicsCaps& caps = getGraphicsCaps();
    struct Case {
        uint8_t instancing;
        int32_t count, instances;
        bool drawn;
    };
    const Case cases[] = {{0, 6, 1, true}, {0, 6, 2, false}, {1, 5, 3, true}};
    for (const Case& c : cases) {
        caps.hasInstancing = c.instancing;
        device->clearRecordedCalls();
        // The frame's statistics count the draws while they run.
        getGraphicsDevice()->beginFrameStats();
        const FrameStats before = getGraphicsDevice()->getFrameStats();
        ReportCapture reports;
        int32_t count = c.count, instances = c.instances;
        void* arguments[] = {&count, &instances};
        EXPECT_EQ(settingsProbe("DrawProcedural", arguments, 2), "returned");
        getGraphicsDevice()->endFrameStats();
        const FrameStats& after = getGraphicsDevice()->getFrameStats();
        std::vector<std::string> draws;
        for (const std::string& text : device->getRecordedTexts()) {
            if (text.rfind("drawGeneratedVertices", 0) == 0) {
                draws.push_back(text);
            }
        }
        EXPECT_EQ(draws.size(), c.drawn ? 1u : 0u) << c.instances;
        EXPECT_EQ(reports.count(), c.drawn ? 0u : 1u) << c.instances;
        EXPECT_EQ(after.drawCalls - before.drawCalls, c.drawn ? 1 : 0) << c.instances;
        EXPECT_EQ(after.vertices - before.vertices, c.drawn ? c.count * c.instances : 0) << c.instances;
    }
    caps.hasInstancing = 0;
}

TEST_F(RenderSettingsBindingsTest, TheScreenAsTargetGivesEmptyActiveBuffers) {
    EXPECT_EQ(settingsProbe("ActiveBuffers", nullptr, 0), "0 0 0 0 True");
}

TEST_F(RenderSettingsBindingsTest, ScreenBuffersBindTheScreenAndColourCountsOutside1To4AreReported) {
    ReportCapture reports;
    EXPECT_EQ(settingsProbe("ScreenBuffers", nullptr, 0), "True");
    ASSERT_EQ(reports.count(), 2u);
    EXPECT_NE(reports.messages[0].find("5 colour buffers"), std::string::npos);
    EXPECT_NE(reports.messages[1].find("0 colour buffers"), std::string::npos);
}

TEST_F(RenderSettingsBindingsTest, FrustumPlanesRejectOnlyBoxesWhollyBehindOnePlane) {
    EXPECT_EQ(settingsProbe("Frustum", nullptr, 0), "6 True False True");
}

TEST_F(RenderSettingsBindingsTest, ARectangleProjectionIsThePixelProjectionOfTheRectangleWithAnIdentityView) {
    EXPECT_EQ(settingsProbe("RectangleProjection", nullptr, 0), "returned");
    // Left 10, right 30, bottom 20, top 60; this device needs no half-texel offset.
    Matrix4x4 projection;
    makePixelOrthoMatrix(Rect{10.0f, 20.0f, 20.0f, 40.0f}, projection);
    Matrix4x4 identity;
    identity.setIdentity();
    std::vector<std::string> calls;
    for (const RecordedDeviceCall& call : device->getRecordedCalls()) {
        if (call.name == "setProjectionMatrix" || call.name == "setViewMatrix") {
            calls.push_back(call.text());
        }
    }
    const std::vector<std::string> expected = {"setProjectionMatrix(" + formatRecordedMatrix(projection) +
                                                   ")",
                                               "setViewMatrix(" + formatRecordedMatrix(identity) + ")"};
    EXPECT_EQ(calls, expected);
}

TEST_F(RenderSettingsBindingsTest, LightmapsAreSetAndReadBackAndANullRecordRaises) {
    makeManager<LightmapTable>(kManagerSlotLightmaps);
    auto* texture = makeAsset<Texture2D>();
    void* arguments[] = {bindingWrapperResult(texture)};
    EXPECT_EQ(settingsProbe("Lightmaps", arguments, 1), "2 True True True raised 2");
    const LightmapTable* table = getLightmapTable();
    ASSERT_EQ(table->entries.size(), 2u);
    EXPECT_EQ(table->entries[0].primaryTexture.instanceId, texture->getInstanceId());
    EXPECT_EQ(table->entries[0].secondaryTexture.instanceId, 0);
}

TEST_F(RenderSettingsBindingsTest, BlitsWithoutAMaterialAreReportedAndDrawNothing) {
    const int32_t drawsBefore = getGraphicsDevice()->getFrameStats().drawCalls;
    ReportCapture reports;
    EXPECT_EQ(settingsProbe("BlitsWithoutMaterial", nullptr, 0), "returned");
    ASSERT_EQ(reports.count(), 2u);
    EXPECT_NE(reports.messages[0].find("Drawing.Blit:"), std::string::npos);
    EXPECT_NE(reports.messages[1].find("Drawing.BlitMultiTap"), std::string::npos);
    EXPECT_EQ(getGraphicsDevice()->getFrameStats().drawCalls, drawsBefore);
}

TEST_F(RenderSettingsBindingsTest, MeshesDrawnNowWithoutAScriptPassAreReportedBeforeTheMeshIsLookedAt) {
    getScriptPassState() = ScriptPassState();
    ReportCapture reports;
    EXPECT_EQ(settingsProbe("DrawWithoutPass", nullptr, 0), "returned");
    ASSERT_EQ(reports.count(), 2u);
    EXPECT_NE(reports.messages[0].find("no material pass"), std::string::npos);
}

TEST_F(RenderSettingsBindingsTest, TheProjectorStoresADeadMaterialUncheckedWhereTheSkyOverrideStoresNone) {
    auto* projector = makeComponent<MaterialProjector>();
    auto* material = makeAsset<Material>();
    auto* dead = makeAsset<Material>();
    ManagedObject* deadWrapper = bindingWrapperResult(dead);
    const int32_t deadId = dead->getInstanceId();
    destroyObject(dead);
    void* projectorArguments[] = {bindingWrapperResult(projector), deadWrapper};
    EXPECT_EQ(settingsProbe("Projector", projectorArguments, 2), "0.5 30 50 2 True 4 12 True True");
    EXPECT_EQ(projector->material.instanceId, deadId);
    EXPECT_EQ(projector->ignoreLayers, 12u);

    auto* sky = makeComponent<SkyMaterialOverride>();
    void* skyArguments[] = {bindingWrapperResult(sky), bindingWrapperResult(material), deadWrapper};
    EXPECT_EQ(settingsProbe("SkyOverride", skyArguments, 3), "True True");
    EXPECT_EQ(sky->material.instanceId, 0);
}

TEST_F(RenderSettingsBindingsTest, InterpolationNeeds27FloatsAndGivesZerosWithoutCells) {
    auto* probes = makeAsset<LightProbeSet>();
    struct Case {
        int32_t length;
        const char* expected;
    };
    const Case cases[] = {{26, "raised"}, {28, "raised"}, {27, "0"}};
    for (const Case& c : cases) {
        int32_t length = c.length;
        void* arguments[] = {bindingWrapperResult(probes), &length};
        EXPECT_EQ(settingsProbe("Interpolate", arguments, 2), c.expected) << c.length;
    }
}

TEST_F(RenderSettingsBindingsTest, CoefficientArraysMustHold27FloatsPerProbe) {
    auto* empty = makeAsset<LightProbeSet>();
    int32_t none = 0;
    void* emptyArguments[] = {bindingWrapperResult(empty), &none};
    EXPECT_EQ(settingsProbe("Coefficients", emptyArguments, 2), "0 0 0 0 stored 0");

    auto* probes = makeAsset<LightProbeSet>();
    probes->positions.pushBack(Vector3{0.0f, 0.0f, 0.0f});
    probes->positions.pushBack(Vector3{1.0f, 0.0f, 0.0f});
    struct Case {
        int32_t length;
        const char* expected;
    };
    // Probes but no coefficients read as an empty array; the right count is stored and read back.
    const Case cases[] = {{27, "2 0 2 0 raised 0"}, {54, "2 0 2 0 stored 54 28"}};
    for (const Case& c : cases) {
        int32_t length = c.length;
        void* arguments[] = {bindingWrapperResult(probes), &length};
        EXPECT_EQ(settingsProbe("Coefficients", arguments, 2), c.expected) << c.length;
    }
}

TEST_F(RenderSettingsBindingsTest, GradientKeysReadBackAndNineKeysAreRefused) {
    ReportCapture reports;
    EXPECT_EQ(settingsProbe("GradientKeys", nullptr, 0),
              "1/1@0 1/1@1 a1@0 a1@1 | 8 2 | 8 2 | True 0.20 1 0.60");
    EXPECT_EQ(reports.count(), 2u);
}

} // namespace vireo
