// Text assets, shaders, materials and property blocks as scripts use them through the real managed
// runtime: a text asset's text and bytes; a property block set, added to, found by shape, emptied and
// released (calls after the release raise); a renderer's copy of a block and its null and released
// handles; a material's colour, float, matrix and texture defaults, keywords, queue and passes (a pass
// past the count reported and refused); copies and blends of materials; global keywords, level of detail
// and properties and a shader made from source; the renderer's immediate draw with and without a pass;
// the quality getters with the buffered-frame limit clamped; indirect procedural draws and random-write
// buffers; the shader warm-up; the procedural texture service's processor mode.
#include "scripting/bindings/MaterialBindings.h"
#include "platform/ShellBindingTable.h"
#include "scripting/bindings/ComputeBindings.h"
#include "scripting/bindings/MeshBindings.h"
#include "scripting/bindings/PropertyBlockBindings.h"

#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/RecordingGraphicsDevice.h"
#include "world/TextAsset.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vireo {

namespace {

void materialBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, nullptr, nullptr, nullptr);
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    registerShaderClass();
    registerMaterialClass();
}

constexpr char kMaterialBindingsShader[] = R"(shader "Probe/Plain" {
    properties { _Tint ("Tint", colour) = (1, 1, 1, 1) _Scale ("Scale", float) = 1 }
    alternative { tags { order = "surfaces+7" } pass { cull off } }
})";

} // namespace

class MaterialBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = materialBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        device = createRecordingGraphicsDevice();
        setGraphicsDevice(device);
        installShellBindingServices();
        registerAllScriptBindings();
        getGlobalShaderKeywordMask() = 0;
        shader = static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->setSource(String(kMaterialBindingsShader));
        material = Material::createForShader(shader, 0);
        material->setName("Probe material");
    }
    void TearDown() override {
        getScriptPassState() = ScriptPassState();
        ScriptComponentTestWorld::TearDown();
        destroyGraphicsDevice();
    }

    static std::string probe(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("MaterialBindingProbes", method, count), arguments));
    }
    UnskinnedRenderer* makeRenderer() {
        Entity* entity = makeEntity();
        auto* renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(renderer);
        return renderer;
    }

    RecordingGraphicsDevice* device = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

TEST_F(MaterialBindingsTest, ATextAssetGivesItsTextAndItsBytes) {
    auto* asset =
        static_cast<TextAsset*>(produceObject(TextAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    asset->text = String("hello");
    void* arguments[] = {bindingWrapperResult(asset)};
    EXPECT_EQ(probe("Text", arguments, 1), "[hello] 5 101");
}

TEST_F(MaterialBindingsTest, APropertyBlockIsSetAddedFoundByShapeEmptiedAndReleasedOnce) {
    ScriptingTestReportCapture capture;
    // The vector set over the float is refused with a report; finds of another shape give their defaults.
    EXPECT_EQ(probe("Block", nullptr, 0), "True False 0.5 4 0 110 True 0 raised raised");
    EXPECT_EQ(capture.reports().size(), 1u);
}

TEST_F(MaterialBindingsTest, ARendererKeepsACopyOfTheBlockAndNullClearsIt) {
    UnskinnedRenderer* renderer = makeRenderer();
    void* arguments[] = {bindingWrapperResult(renderer)};
    EXPECT_EQ(probe("RendererBlock", arguments, 1), "2 True raised raised");
    EXPECT_EQ(renderer->propertyBlock, nullptr);
    EXPECT_EQ(renderer->propertyBlockHash, 0u);
}

TEST_F(MaterialBindingsTest, AMaterialsValuesKeywordsQueueAndPassesReachTheScript) {
    ScriptingTestReportCapture capture;
    void* arguments[] = {bindingWrapperResult(material)};
    EXPECT_EQ(probe("Material", arguments, 1),
              "0.25 3 True False 110 00 11 PROBE_TWO PROBE_THREE,PROBE_FOUR 2450 1 False True True none");
    // The pass past the count is reported with the material's name.
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_NE(capture.reports()[0].text.find("Probe material"), std::string::npos)
        << capture.reports()[0].text;
    EXPECT_EQ(material->customRenderQueue, 2450);
    EXPECT_EQ(getScriptPassState().shader.instanceId, shader->getInstanceId());
    EXPECT_NE(getScriptPassState().binding, nullptr);
}

TEST_F(MaterialBindingsTest, CopiesKeepTheValuesAndLerpBlendsTwoMaterials) {
    Material* other = Material::createForShader(shader, 0);
    void* arguments[] = {bindingWrapperResult(material), bindingWrapperResult(other)};
    EXPECT_EQ(probe("Copies", arguments, 2), "2 2.5 4 raised");
}

TEST_F(MaterialBindingsTest, GlobalKeywordsLevelOfDetailAndPropertiesReachTheGlobalState) {
    const ShaderKeywordMask before = getGlobalShaderKeywordMask();
    const int32_t savedLod = getGlobalMaximumLod();
    void* arguments[] = {newManagedStringUtf8(kMaterialBindingsShader, sizeof(kMaterialBindingsShader) - 1)};
    EXPECT_EQ(probe("Globals", arguments, 1), "300 True 2007 200 True");
    EXPECT_EQ(getGlobalShaderKeywordMask(), before);
    const float* global = getGlobalPropertySheet().getFloat(NameId("_GlobalProbe").id);
    ASSERT_NE(global, nullptr);
    EXPECT_FLOAT_EQ(*global, 0.75f);
    const PropertyVector* vector = getGlobalPropertySheet().getVector(NameId("_GlobalVector").id);
    ASSERT_NE(vector, nullptr);
    EXPECT_FLOAT_EQ(vector->w, 4.0f);
    setGlobalMaximumLod(savedLod);
}

TEST_F(MaterialBindingsTest, GlobalTexturesTakeCoordinateModesAndMatrixPropertiesAndSheetsTakeBuffers) {
    ScriptingTestReportCapture capture;
    int32_t count = 4;
    void* arguments[] = {bindingWrapperResult(material), &count};
    EXPECT_EQ(probe("TexturesAndBuffers", arguments, 2), "True True");
    // One report for each null name; an unknown texture name changes nothing.
    EXPECT_EQ(capture.reports().size(), 2u);
    const TextureBinding* binding = getGlobalPropertySheet().findTextureBinding(NameId("_GlobalTex").id);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->texGenMode, 3);
    EXPECT_EQ(binding->matrixProperty, NameId("_GlobalTexMatrix").id);
    EXPECT_EQ(binding->matrixIsIdentity, 0);
    EXPECT_EQ(getGlobalPropertySheet().findTextureBinding(NameId("_NoSuchGlobalTex").id), nullptr);
    // The material's buffer property holds the buffer's device handle; the global one a null buffer's 0.
    ASSERT_NE(material->propertySheet, nullptr);
    EXPECT_NE(*material->propertySheet->getInt(NameId("_Elements").id), 0);
    EXPECT_TRUE(getGlobalPropertySheet().hasProperty(NameId("_GlobalElements").id));
    EXPECT_EQ(*getGlobalPropertySheet().getInt(NameId("_GlobalElements").id), 0);
}

TEST_F(MaterialBindingsTest, AGlobalTextureSetFromAScriptResetsTheEntrysScaleAndOffset) {
    const int32_t name = NameId("_GlobalProbeTexture").id;
    PropertySheet& sheet = getGlobalPropertySheet();
    sheet.setTextureWithScaleOffset(name, 7, 2, 4.0f, 4.0f, 2.0f, 3.0f, 0.5f, 0.25f);
    int32_t nameArgument = name;
    void* arguments[] = {&nameArgument};
    EXPECT_EQ(probe("GlobalTexture", arguments, 1), "set");
    const TextureBinding* binding = sheet.findTextureBinding(name);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->textureId, 0);
    const float identity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(binding->scaleOffset[i], identity[i]) << i;
    }
}

TEST_F(MaterialBindingsTest, TheRendererDrawsNowOnlyAfterAPassWasSetAndPutsTheMatricesBack) {
    UnskinnedRenderer* renderer = makeRenderer();
    void* rendererArgument[] = {bindingWrapperResult(renderer)};
    {
        ScriptingTestReportCapture capture;
        device->clearRecordedCalls();
        EXPECT_EQ(probe("Render", rendererArgument, 1), "drawn");
        EXPECT_EQ(capture.reports().size(), 1u);
        EXPECT_TRUE(device->getRecordedNames().empty());
    }
    void* materialArgument[] = {bindingWrapperResult(material)};
    EXPECT_EQ(probe("SetPass", materialArgument, 1), "True");
    ScriptingTestReportCapture capture;
    device->clearRecordedCalls();
    EXPECT_EQ(probe("Render", rendererArgument, 1), "drawn");
    EXPECT_TRUE(capture.reports().empty());
    // The renderer's own world matrix for the draw, then the saved view and world matrices again.
    const std::vector<std::string> names = device->getRecordedNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "setWorldMatrixAndType");
    EXPECT_EQ(names[names.size() - 2], "setViewMatrix");
    EXPECT_EQ(names.back(), "setWorldMatrix");
}

TEST_F(MaterialBindingsTest, QualityGettersAnswerAndTheBufferedFrameLimitIsClamped) {
    // Without quality levels the getters give a new level's values.
    EXPECT_EQ(probe("Quality", nullptr, 0), "0 1 0.3 1 False");
    EXPECT_EQ(device->maxBufferedFrames, 10);
}

TEST_F(MaterialBindingsTest, IndirectProceduralDrawsAndRandomWriteBuffersReachTheDeviceOrAreRefused) {
    GraphicsCaps& caps = getGraphicsCaps();
    caps.hasInstancing = 1;
    caps.hasComputeShaders = 1;
    ScriptingTestReportCapture capture;
    device->clearRecordedCalls();
    EXPECT_EQ(probe("DrawingRows", nullptr, 0), "raised raised");
    caps.hasInstancing = 0;
    caps.hasComputeShaders = 0;
    // The null argument buffer is reported; the buffer's draw and binding reach the device.
    EXPECT_EQ(capture.reports().size(), 1u);
    std::vector<std::string> seen;
    for (const std::string& text : device->getRecordedTexts()) {
        if (text.rfind("drawGenerated", 0) == 0 || text.rfind("setUnorderedAccessBuffer", 0) == 0) {
            seen.push_back(text);
        }
    }
    ASSERT_EQ(seen.size(), 2u);
    // Both name the script's buffer by its device handle.
    const std::string handle = seen[1].substr(seen[1].find(',') + 1, seen[1].size() - seen[1].find(',') - 2);
    EXPECT_EQ(seen[0], "drawGeneratedVerticesIndirect(5," + handle + ",16)");
    EXPECT_EQ(seen[1].substr(0, seen[1].find(',') + 1), "setUnorderedAccessBuffer(2,");
    EXPECT_NE(handle, "0");
}

TEST_F(MaterialBindingsTest, TheShaderWarmUpDrawsTheLoadedShadersInAFrameOfItsOwn) {
    device->beginFrameStats();
    device->clearRecordedCalls();
    EXPECT_EQ(probe("WarmUp", nullptr, 0), "warmed");
    const std::vector<std::string> names = device->getRecordedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "beginFrame"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "endFrame"), 1);
    // The probe shader's one pass at least.
    EXPECT_GE(device->getFrameStats().drawCalls, 1);
}

TEST_F(MaterialBindingsTest, TheProceduralProcessorModeIsReadAndSetThroughTheService) {
    // Without the service the mode reads as the starting one and setting it changes nothing.
    EXPECT_EQ(probe("Procedural", nullptr, 0), "One One");
    createProceduralTextureService();
    EXPECT_EQ(probe("Procedural", nullptr, 0), "One Half");
    EXPECT_EQ(getProceduralTextureService()->getMode(), kProceduralModeHalfProcessors);
    EXPECT_EQ(getProceduralTextureService()->getWorker().getPriority(), kThreadPriorityNormal);
    destroyProceduralTextureService();
}

} // namespace vireo
