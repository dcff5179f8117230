// The quality tests of passes and the shader warm-up on the recording device: a pass without
// requirements always runs and one that needs the pass-feature switch only while the current level has it
// on; the warm-up draws every keyword variant of every loaded shader's passes once (a pass that several
// alternatives share once), inside a frame it begins and ends itself when none is open, and puts the global
// keywords and the device's matrices back.
#include "render/lighting/ShaderWarmUp.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderPassState.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "support/EntityTestWorld.h"
#include "support/RecordingGraphicsDevice.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vireo {

namespace {

void warmUpTestRegisterClasses() {
    registerShaderClass();
    registerMaterialClass();
    registerGraphicsQualityLevelsClass();
}

// A pass with two program variants (no keyword, and WARMUP_SWAP), a second pass with none.
constexpr char kWarmUpKeywordedShader[] = R"(shader "WarmUp/Keywords" {
    alternative {
        pass { cull off program vtx {
            compiled { text `#glsl
void main() {}` }
            compiled { text `#glsl
void main() {}` keywords { WARMUP_SWAP } } } }
        pass { cull off }
    }
})";
constexpr char kWarmUpPlainShader[] = R"(shader "WarmUp/Plain" { alternative { pass { cull off } } })";

int32_t warmUpTestCount(const std::vector<std::string>& names, const char* name) {
    return static_cast<int32_t>(std::count(names.begin(), names.end(), name));
}

} // namespace

class ShaderWarmUpTest : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(warmUpTestRegisterClasses, nullptr);
        device = createRecordingGraphicsDevice();
        setGraphicsDevice(device);
        getGlobalShaderKeywordMask() = 0;
    }
    void TearDown() override {
        stopEntityTestWorld();
        shutdownShaderSystem();
        destroyGraphicsDevice();
        getGlobalShaderKeywordMask() = 0;
    }
    Shader* shaderFromSource(const char* source) {
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        EXPECT_TRUE(shader->setSource(String(source)));
        return shader;
    }
    // The draws of the streaming buffer while the statistics run.
    int32_t drawCalls() const { return device->getFrameStats().drawCalls; }

    RecordingGraphicsDevice* device = nullptr;
};

TEST_F(ShaderWarmUpTest, APassRunsOnlyWhenTheQualityLevelMeetsItsRequirements) {
    Shader* shader = shaderFromSource(kWarmUpKeywordedShader);
    Material* material = Material::createForShader(shader, 0);
    ASSERT_NE(material, nullptr);
    ShaderPassState* second = shader->parsedForm->alternatives[0]->passes[1];
    second->qualityRequirements = kPassNeedsQualityFeature;

    // Without quality levels the switch is off.
    EXPECT_FALSE(isQualityPassFeatureOn());
    EXPECT_TRUE(isPassAllowedByQuality(0, *material));
    EXPECT_FALSE(isPassAllowedByQuality(1, *material));
    EXPECT_FALSE(isPassAllowedByQuality(2, *material)) << "a pass the sub-shader does not have";

    auto* levels = static_cast<GraphicsQualityLevels*>(
        produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered));
    ASSERT_NE(levels, nullptr);
    setManagerInTable(kManagerSlotQualityLevels, levels);
    levels->setSceneFeatureSwitch(1);
    EXPECT_TRUE(isQualityPassFeatureOn());
    EXPECT_TRUE(isPassAllowedByQuality(1, *material));
    EXPECT_TRUE(isPassAllowedByQuality(0, *material));
    levels->setSceneFeatureSwitch(0);
    EXPECT_FALSE(isPassAllowedByQuality(1, *material));
    setManagerInTable(kManagerSlotQualityLevels, nullptr);
}

TEST_F(ShaderWarmUpTest, EveryVariantOfEveryPassIsDrawnOnceInAFrameOfItsOwn) {
    shaderFromSource(kWarmUpKeywordedShader);
    shaderFromSource(kWarmUpPlainShader);
    // The baseline: what the default shader and any other loaded shader add.
    device->beginFrameStats();
    const ShaderWarmUpCounts baseline = warmUpAllShaders();
    const int32_t baselineDraws = drawCalls();

    Shader* extra = shaderFromSource(kWarmUpKeywordedShader);
    ASSERT_NE(extra, nullptr);
    const ShaderKeywordMask keywords = shaderKeywordBit(getShaderKeywordIndex("WARMUP_OTHER"));
    getGlobalShaderKeywordMask() = keywords;
    device->resetFrameStats();
    device->beginFrameStats();
    device->clearRecordedCalls();
    const ShaderWarmUpCounts counts = warmUpAllShaders();

    // The new shader's first pass has two variants, its second none: three draws more.
    EXPECT_EQ(counts.shaders, baseline.shaders + 1);
    EXPECT_EQ(counts.variants, baseline.variants + 3);
    EXPECT_EQ(drawCalls(), baselineDraws + 3);
    const std::vector<std::string> names = device->getRecordedNames();
    EXPECT_EQ(warmUpTestCount(names, "beginFrame"), 1);
    EXPECT_EQ(warmUpTestCount(names, "endFrame"), 1);
    EXPECT_EQ(names.back(), "endFrame");
    EXPECT_EQ(getGlobalShaderKeywordMask(), keywords);
    EXPECT_EQ(device->inFrame, 0);

    // Inside an open frame the warm-up neither begins nor ends one, and puts the frame's matrices back.
    device->beginFrame();
    device->clearRecordedCalls();
    warmUpAllShaders();
    EXPECT_EQ(warmUpTestCount(device->getRecordedNames(), "beginFrame"), 0);
    EXPECT_EQ(warmUpTestCount(device->getRecordedNames(), "endFrame"), 0);
    const std::vector<std::string> restored = device->getRecordedNames();
    ASSERT_GE(restored.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(restored.end() - 3, restored.end()),
              (std::vector<std::string>{"setWorldMatrix", "setViewMatrix", "setProjectionMatrix"}));
    EXPECT_EQ(device->inFrame, 1);
    device->endFrame();
}

} // namespace vireo
