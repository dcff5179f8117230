// Procedural materials and their output textures as scripts use them through the real managed runtime,
// with the procedural texture service made by its own start-up and a double of the texture runtime: a
// float set on a linked material and rebuilt reaches the runtime; float, enumeration (an index equal to the
// entry count refused, a name that is no enumeration reading -1), vector, bool and mark calls, the pass
// index after a target quality, the animation rate, the loading switch and the readable flag; an image
// input's texture set and cleared; the input text restoring a changed value; the output textures and one
// found by name; the description of every input; the busy and cache states; a read of zero columns and five
// rows giving five pixels and a read of one pixel inside a 64 x 64 readable copy; null receivers raising.
#include "scripting/bindings/BindingFramework.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "platform/ShellBindingTable.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "support/ProceduralRuntimeDouble.h"
#include "support/TextureTestWorld.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace vireo {

namespace {

void proceduralBindingsRegisterClasses() {
    registerScriptAssetClass();
    registerTextureClasses();
    registerProceduralPackageAssetClass();
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
}

ProceduralInputDesc proceduralBindingsInput(const char* name, int32_t valueType) {
    ProceduralInputDesc input;
    input.name = name;
    input.label = name;
    input.valueType = valueType;
    input.flags = 0;
    return input;
}

} // namespace

class ProceduralTextureBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = proceduralBindingsRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        getGraphicsCaps().reset();
        device = VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        installShellBindingServices();
        registerAllScriptBindings();
        runtimeDouble.openGate();
        createProceduralTextureService();
        material = makeMaterial();
    }
    void TearDown() override {
        material->setPackageInstance(nullptr);
        ScriptComponentTestWorld::TearDown();
        destroyProceduralTextureService();
        resetTextureProcessState();
        destroyGraphicsDevice();
    }

    // A material of inputs level (float, clamped to [0, 1], step 0.125), mode (an enumeration of 3 and
    // 9), tint (a four-float vector), on (an integer used as a bool) and image, and two RGBA outputs, the
    // second named Albedo.
    ProceduralMaterial* makeMaterial() {
        auto* made = ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
        made->flags = 0;
        made->loadingBehaviour = kProceduralLoadNever;
        ProceduralInputDesc level = proceduralBindingsInput("level", 0);
        level.group = "Main";
        level.minimum = 0.0f;
        level.maximum = 1.0f;
        level.step = 0.125f;
        level.flags = kProceduralInputFlagClamp;
        level.runtimeInputIndex = 0;
        made->inputs.pushBack(level);
        ProceduralInputDesc mode = proceduralBindingsInput("mode", 4);
        mode.kind = kProceduralInputKindEnumeration;
        mode.enumEntries.pushBack(ProceduralEnumEntry{3, String("three")});
        mode.enumEntries.pushBack(ProceduralEnumEntry{9, String("nine")});
        mode.value[0] = 3.0f;
        made->inputs.pushBack(mode);
        made->inputs.pushBack(proceduralBindingsInput("tint", 3));
        made->inputs.pushBack(proceduralBindingsInput("on", 4));
        ProceduralInputDesc image = proceduralBindingsInput("image", kProceduralValueTypeImage);
        image.kind = kProceduralInputKindImage;
        made->inputs.pushBack(image);
        made->imageInputs.pushBack(ProceduralImageInput{});
        for (const char* name : {"Normal", "Albedo"}) {
            ProceduralTextureAsset* texture =
                ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
            texture->setName(name);
            texture->outputType = kProceduralOutputRgba;
            texture->updateFormat();
            texture->outputIdentifier = static_cast<int32_t>(made->outputTextures.size()) + 20;
            texture->attachMaterial(made);
            made->outputTextures.pushBack(texture);
            made->outputReferences.pushBack(ObjectReference{texture->getInstanceId()});
        }
        return made;
    }

    static std::string probe(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(scriptingTestInvoke(
            scriptingTestMethod("ProceduralTextureBindingProbes", method, count), arguments));
    }
    std::string probeMaterial(const char* method) {
        void* arguments[] = {bindingWrapperResult(material)};
        return probe(method, arguments, 1);
    }

    ProceduralRuntimeDouble runtimeDouble;
    TextureRecordingDevice* device = nullptr;
    ProceduralMaterial* material = nullptr;
    ProceduralPackageInstance instance;
};

TEST_F(ProceduralTextureBindingsTest, AFloatSetOnALinkedMaterialAndRebuiltReachesTheRuntime) {
    instance.handle = runtimeDouble.addPackage({});
    instance.count = 1;
    material->setPackageInstance(&instance);
    material->loadingBehaviour = kProceduralLoadAtAwake;
    EXPECT_EQ(probeMaterial("SetAndRebuild"), "rebuilt");
    ProceduralTextureService* service = getProceduralTextureService();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool sent = false;
    while (!sent && std::chrono::steady_clock::now() < limit) {
        service->update(false);
        for (const ProceduralRuntimeCall& call : runtimeDouble.calls()) {
            float value = 0.0f;
            std::memcpy(&value, &call.words[0], sizeof(value));
            sent = sent || (call.name == "setInput" && call.hasWords && call.second == 0 && value == 0.75f);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(sent);
    EXPECT_TRUE(service->waitForMaterial(material) == false);
    service->forgetMaterial(material);
}

TEST_F(ProceduralTextureBindingsTest, InputValuesMarksQualityAndSwitchesReachTheScript) {
    // Enumeration index 1 is the value 9; index 2 (the entry count) is refused.
    EXPECT_EQ(probeMaterial("Values"), "0.5 1 -1 1,0.5,0.25,0.125 True True False True False 2 True 7 True");
    EXPECT_EQ(material->loadingBehaviour, kProceduralLoadLinkWhileLoading);
    EXPECT_NE(material->flags & kProceduralMaterialKeepReadable, 0u);
    EXPECT_EQ(material->getTargetQuality(), 1);
}

TEST_F(ProceduralTextureBindingsTest, AnImageInputTakesATextureAndNullClearsIt) {
    auto* texture =
        static_cast<Texture2D*>(produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
    void* arguments[] = {bindingWrapperResult(material), bindingWrapperResult(texture)};
    EXPECT_EQ(probe("Image", arguments, 2), "True True");
    EXPECT_EQ(material->imageInputs[0].source, nullptr);
}

TEST_F(ProceduralTextureBindingsTest, TheInputTextRestoresAChangedValue) {
    material->setInputFloat("level", 0.25f);
    EXPECT_EQ(probeMaterial("Text"), "0.875 0.25");
}

TEST_F(ProceduralTextureBindingsTest, OutputTexturesAreListedAndFoundByName) {
    EXPECT_EQ(probeMaterial("Outputs"), "2 True 21 True True False True");
    material->outputTextures[1]->uploadState = kProceduralUploadGenerated;
    EXPECT_EQ(probeMaterial("Outputs"), "2 True 21 True True True True");
}

TEST_F(ProceduralTextureBindingsTest, EveryInputIsDescribedInOrder) {
    material->inputs[0].label = "Level";
    material->inputs[0].optionTexts.pushBack(String("fine"));
    EXPECT_EQ(probeMaterial("Describe"),
              "[level|Level|Main|1|True|0|1|0.125||fine][mode|mode||7|False|-1E+10|1E+10|0|three,nine|]"
              "[tint|tint||1|False|-1E+10|1E+10|0||][on|on||1|False|-1E+10|1E+10|0||]"
              "[image|image||8|False|-1E+10|1E+10|0||]");
    material->inputs.clear();
    EXPECT_EQ(probeMaterial("Describe"), "");
}

TEST_F(ProceduralTextureBindingsTest, AnIdleUncachedMaterialIsNeitherBusyNorCached) {
    EXPECT_EQ(probeMaterial("Busy"), "False False");
}

TEST_F(ProceduralTextureBindingsTest, PixelReadsAreSizedByTheRectangleAndFilledFromTheReadableCopy) {
    ProceduralTextureAsset* texture = material->outputTextures[0];
    material->flags |= kProceduralMaterialKeepReadable;
    constexpr int32_t kSide = 64;
    texture->storedPixels.resize(static_cast<size_t>(kSide) * kSide * 4);
    for (size_t i = 0; i < texture->storedPixels.size(); ++i) {
        texture->storedPixels[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    texture->storedWidth = kSide;
    texture->storedHeight = kSide;
    texture->storedMipCount = 1;
    texture->storedFormat = kTextureFormatR8G8B8A8;
    // The pixel at (3, 2) of the copy.
    const size_t at = (static_cast<size_t>(2) * kSide + 3) * 4;
    const std::string expected = "5 " + std::to_string(texture->storedPixels[at]) + " " +
                                 std::to_string(texture->storedPixels[at + 1]) + " " +
                                 std::to_string(texture->storedPixels[at + 2]) + " " +
                                 std::to_string(texture->storedPixels[at + 3]);
    void* arguments[] = {bindingWrapperResult(texture)};
    EXPECT_EQ(probe("Pixels", arguments, 1), expected);
}

TEST_F(ProceduralTextureBindingsTest, NullReceiversRaise) {
    EXPECT_EQ(probe("NullReceivers", nullptr, 0), "raised raised raised");
}

} // namespace vireo
