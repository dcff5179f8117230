// What a procedural material does with its inputs and its references, with the service made by its own
// start-up: a set on a missing input, or an enumeration index equal to the number of entries, queues
// nothing, while a set on a linked material queues the value with the service and on an unlinked one
// applies it at once; the same value applied twice marks the input changed once (and marks a disk-cached
// material changed since loading); applied values are clamped; changing a relink input of a material that
// bakes them clears that flag and relinks it at once, other inputs never relink; the getters read the
// neutral values for unknown names; a material of behaviour 3 without a package resolves its outputs and is
// not broken, one of another behaviour is broken, and so is one without outputs; alpha sources learn their
// source's key; an animation rate of 0 disables animation even with a time input, a positive one sets the
// time input once the interval has passed or time went back; a change of the texture quality level, and a
// reload of every texture, forget a material's generated outputs and rebuild it, while an unload alone does
// not rebuild it, and a broken material is left alone; a value that is not a finite number is refused with
// an error naming the material and the input, whether the material is linked (nothing queued) or not
// (nothing applied).
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/Texture.h"
#include "support/EntityTestWorld.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vireo {

namespace {

void behaviourRegisterClasses() {
    registerProceduralPackageAssetClass();
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
}

} // namespace

class ProceduralMaterialBehaviourTest : public testing::Test {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        device = VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        startEntityTestWorld(behaviourRegisterClasses, nullptr);
        createProceduralTextureService();
        service = getProceduralTextureService();
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override {
        for (ProceduralMaterial* material : linkedByHand) {
            material->setPackageInstance(nullptr);
        }
        stopEntityTestWorld(nullptr);
        destroyProceduralTextureService();
        resetTextureProcessState();
        destroyGraphicsDevice();
    }

    // A material with a float input "level" (clamped to [0, 1]), an enumeration "mode" of values 3 and 9,
    // and the relink input of the seed.
    ProceduralMaterial* makeMaterial() {
        ProceduralMaterial* material =
            ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
        material->flags = 0;
        ProceduralInputDesc level;
        level.name = "level";
        level.valueType = 0;
        level.minimum = 0.0f;
        level.maximum = 1.0f;
        level.flags = kProceduralInputFlagClamp;
        material->inputs.pushBack(level);
        ProceduralInputDesc mode;
        mode.name = "mode";
        mode.kind = kProceduralInputKindEnumeration;
        mode.valueType = 4;
        mode.flags = 0;
        mode.enumEntries.pushBack(ProceduralEnumEntry{3, String("three")});
        mode.enumEntries.pushBack(ProceduralEnumEntry{9, String("nine")});
        mode.value[0] = 3.0f;
        material->inputs.pushBack(mode);
        ProceduralInputDesc seed;
        seed.name = kProceduralRelinkInputSeed;
        seed.valueType = 4;
        seed.flags = 0;
        material->inputs.pushBack(seed);
        return material;
    }

    // Gives material a package instance that the service sees as linked (never opened in the runtime).
    void linkByHand(ProceduralMaterial* material) {
        instance.handle = reinterpret_cast<TexgenPackage*>(&token);
        instance.count = 1;
        material->setPackageInstance(&instance);
        linkedByHand.push_back(material);
    }

    ProceduralTextureAsset* makeOutput(ProceduralMaterial* material, uint32_t key) {
        ProceduralTextureAsset* texture =
            ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
        texture->outputKey = key;
        material->outputReferences.pushBack(ObjectReference{texture->getInstanceId()});
        return texture;
    }

    TextureRecordingDevice* device = nullptr;
    ProceduralTextureService* service = nullptr;
    ProceduralPackageInstance instance;
    int token = 0;
    std::vector<ProceduralMaterial*> linkedByHand;
};

TEST_F(ProceduralMaterialBehaviourTest,
       SetsOnMissingInputsOrPastTheEntriesQueueNothingAndOthersQueueTheValue) {
    ProceduralMaterial* material = makeMaterial();
    linkByHand(material);
    material->setInputFloat("absent", 0.5f);
    material->setInputEnum("mode", 2);
    material->setInputEnum("mode", -1);
    EXPECT_EQ(service->getInputChangeCount(), 0);
    material->setInputEnum("mode", 1);
    material->setInputFloat("level", 0.25f);
    ASSERT_EQ(service->getInputChangeCount(), 1);
    ProceduralInputValueMap pending;
    ASSERT_TRUE(service->copyPendingInputValues(material, pending));
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[String("mode")].components[0], 9.0f);
    EXPECT_EQ(pending[String("level")].components[0], 0.25f);
    // Queued, not applied yet.
    EXPECT_EQ(material->getInputFloat("level"), 0.0f);
    service->discardQueuedJobs();
    service->forgetMaterial(material);
}

TEST_F(ProceduralMaterialBehaviourTest, AnUnlinkedMaterialAppliesAtOnceClampedAndMarksAChangeOnce) {
    ProceduralMaterial* material = makeMaterial();
    material->loadingBehaviour = kProceduralLoadLinkWhileLoadingCached;
    material->setInputFloat("level", 4.0f);
    // Held to the input's range.
    EXPECT_EQ(material->getInputFloat("level"), 1.0f);
    ProceduralInputDesc* level = material->findInput("level");
    EXPECT_NE(level->flags & kProceduralInputFlagValueChanged, 0u);
    EXPECT_NE(material->flags & kProceduralMaterialInputChanged, 0u);
    level->flags &= ~kProceduralInputFlagValueChanged;
    material->setInputFloat("level", 1.0f);
    EXPECT_EQ(level->flags & kProceduralInputFlagValueChanged, 0u);
    EXPECT_EQ(service->getInputChangeCount(), 0);
}

TEST_F(ProceduralMaterialBehaviourTest, GettersReadTheValuesAndTheNeutralValuesForUnknownNames) {
    ProceduralMaterial* material = makeMaterial();
    material->setInputFloat("level", 0.75f);
    EXPECT_TRUE(material->hasInput("level"));
    EXPECT_TRUE(material->getInputBool("level"));
    EXPECT_EQ(material->getInputEnum("mode"), 0);
    material->setInputEnum("mode", 1);
    EXPECT_EQ(material->getInputEnum("mode"), 1);
    EXPECT_FALSE(material->hasInput("lev"));
    EXPECT_EQ(material->getInputFloat("absent"), 0.0f);
    EXPECT_FALSE(material->getInputBool("absent"));
    EXPECT_EQ(material->getInputEnum("absent"), -1);
    EXPECT_EQ(material->getInputTexture("level"), nullptr);
    float vector[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    material->getInputVector("absent", vector);
    for (float component : vector) {
        EXPECT_EQ(component, 0.0f);
    }
    EXPECT_EQ(material->setInputMarked("absent", true), nullptr);
    EXPECT_NE(material->setInputMarked("level", true), nullptr);
    EXPECT_TRUE(material->isInputMarked("level"));
}

TEST_F(ProceduralMaterialBehaviourTest, OnlyARelinkInputRelinksAMaterialThatBakesThem) {
    ProceduralMaterial* material = makeMaterial();
    material->flags |= kProceduralMaterialBakedRelinkInputs;
    ProceduralInputValue value;
    value.components[0] = 0.5f;
    material->applyInputValue(String("level"), value);
    EXPECT_NE(material->flags & kProceduralMaterialBakedRelinkInputs, 0u);
    value.components[0] = 7.0f;
    material->applyInputValue(String(kProceduralRelinkInputSeed), value);
    EXPECT_EQ(material->flags & kProceduralMaterialBakedRelinkInputs, 0u);
    EXPECT_EQ(material->findInput(kProceduralRelinkInputSeed)->value[0], 7.0f);
    // Let go of the instance: every input is sent again after the next link.
    for (const ProceduralInputDesc& input : material->inputs) {
        EXPECT_NE(input.flags & kProceduralInputFlagSendToRuntime, 0u);
    }
}

TEST_F(ProceduralMaterialBehaviourTest, AMissingPackageBreaksAMaterialUnlessItsBehaviourIsThree) {
    struct Case {
        int32_t behaviour;
        bool withOutput;
        bool broken;
    };
    for (const Case& c : {Case{kProceduralLoadNever, true, false}, Case{kProceduralLoadAtAwake, true, true},
                          Case{kProceduralLoadNever, false, true}}) {
        SCOPED_TRACE(c.behaviour);
        ProceduralMaterial* material = makeMaterial();
        material->loadingBehaviour = c.behaviour;
        material->packageReference.instanceId = 123456;
        ProceduralTextureAsset* texture = c.withOutput ? makeOutput(material, 5) : nullptr;
        material->resolveReferences(false);
        EXPECT_EQ((material->flags & kProceduralMaterialBroken) != 0, c.broken);
        EXPECT_EQ(material->package, nullptr);
        if (c.withOutput) {
            // The package reference that does not resolve is cleared.
            EXPECT_EQ(material->packageReference.instanceId, 0);
        }
        if (!c.broken) {
            ASSERT_EQ(material->outputTextures.size(), 1u);
            EXPECT_EQ(material->outputTextures[0], texture);
            EXPECT_EQ(texture->getMaterial(), material);
        }
    }
}

TEST_F(ProceduralMaterialBehaviourTest, AnOutputTakingItsAlphaFromAnotherLearnsThatOutputsKey) {
    ProceduralMaterial* material = makeMaterial();
    material->loadingBehaviour = kProceduralLoadNever;
    ProceduralTextureAsset* colour = makeOutput(material, 40);
    colour->outputIdentifier = 7;
    ProceduralTextureAsset* alpha = makeOutput(material, 41);
    alpha->outputIdentifier = 8;
    colour->alphaSourceIdentifier = 8;
    material->resolveReferences(false);
    material->resolveAlphaSources();
    EXPECT_EQ(colour->alphaSourceKey, 41u);
    EXPECT_EQ(alpha->alphaSourceKey, 0u);
}

TEST_F(ProceduralMaterialBehaviourTest, TheTimeInputFollowsTheClockOnlyWithAPositiveRate) {
    ProceduralMaterial* material = makeMaterial();
    material->loadingBehaviour = kProceduralLoadNever;
    ProceduralInputDesc time;
    time.name = kProceduralTimeInput;
    time.valueType = 0;
    time.flags = 0;
    material->inputs.pushBack(time);
    material->animationRate = 0;
    material->updateAnimation(5.0f);
    EXPECT_EQ(material->getInputFloat(kProceduralTimeInput), 0.0f);
    // A rate of 100 is an interval of 0.1 s.
    material->animationRate = 100;
    material->updateAnimation(5.0f);
    EXPECT_EQ(material->getInputFloat(kProceduralTimeInput), 5.0f);
    material->updateAnimation(5.05f);
    EXPECT_EQ(material->getInputFloat(kProceduralTimeInput), 5.0f);
    material->updateAnimation(5.25f);
    EXPECT_EQ(material->getInputFloat(kProceduralTimeInput), 5.25f);
    // Time went back.
    material->updateAnimation(1.0f);
    EXPECT_EQ(material->getInputFloat(kProceduralTimeInput), 1.0f);
}

TEST_F(ProceduralMaterialBehaviourTest, AValueThatIsNotAFiniteNumberIsRefusedByName) {
    for (bool linked : {true, false}) {
        for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
            SCOPED_TRACE(testing::Message() << linked << " " << bad);
            ProceduralMaterial* material = makeMaterial();
            material->setName("bark");
            if (linked) {
                linkByHand(material);
            }
            material->setInputFloat("level", 0.5f);
            ReportCapture reports;
            material->setInputFloat("level", bad);
            const float vector[4] = {1.0f, bad, 0.0f, 0.0f};
            material->setInputVector("mode", vector); // an integer input reads only its first component
            ASSERT_EQ(reports.count(), 1u);
            EXPECT_TRUE(
                reports.contains("\"bark\": the value given to input \"level\" is not a finite number"));
            if (linked) {
                // The queued value is the last finite one.
                ProceduralInputValueMap pending;
                ASSERT_TRUE(service->copyPendingInputValues(material, pending));
                EXPECT_EQ(pending[String("level")].components[0], 0.5f);
            } else {
                EXPECT_EQ(material->getInputFloat("level"), 0.5f);
            }
            service->discardQueuedJobs();
            service->forgetMaterial(material);
        }
    }
}

// A material that needs outputs of its own clones them when it rebuilds (no generation is queued), so its
// flag shows whether the refresh rebuilt it.
TEST_F(ProceduralMaterialBehaviourTest, AQualityChangeOrAReloadRebuildsAMaterialWithGeneratedOutputs) {
    struct Refresh {
        const char* name;
        std::function<void()> run;
        bool rebuilds;
    };
    const Refresh refreshes[] = {
        {"quality change", [] { setTextureQualityLevel(getTextureQualityLevel() + 1, true); }, true},
        {"unload and reload", [] { reloadAllTextures(true, true, false); }, true},
        {"unload only", [] { reloadAllTextures(true, false, false); }, false},
    };
    for (const Refresh& refresh : refreshes) {
        SCOPED_TRACE(refresh.name);
        for (bool broken : {false, true}) {
            ProceduralMaterial* material = makeMaterial();
            ProceduralTextureAsset* generated = makeOutput(material, 1);
            ProceduralTextureAsset* placeholder = makeOutput(material, 2);
            material->setProceduralFlags(kProceduralMaterialNeedsOwnOutputs |
                                         (broken ? kProceduralMaterialBroken : 0u));
            generated->uploadState = kProceduralUploadGenerated;
            generated->uploadedWidth = 64;
            placeholder->uploadState = kProceduralUploadPlaceholder;
            placeholder->uploadedWidth = 8;
            refresh.run();
            // A broken material is left alone; the others forget what they uploaded.
            EXPECT_EQ(generated->uploadedWidth, broken ? 64 : 0) << broken;
            EXPECT_EQ(placeholder->uploadedWidth, 8) << broken;
            const bool rebuilt = (material->getProceduralFlags() & kProceduralMaterialNeedsOwnOutputs) == 0;
            EXPECT_EQ(rebuilt, refresh.rebuilds && !broken) << broken;
            service->forgetMaterial(material);
        }
    }
}

} // namespace vireo
