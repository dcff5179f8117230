// A C# script drives an animator through its bindings: it sets float, int, bool and trigger parameters by
// name and by id (a wrong kind or an unknown name changes nothing and reads back as 0 or false), sets a
// damped float, reads the layers' names and weights, requests a cross-fade and a play, and reads the
// current and next states with their normalized times, the running transition and the clips on either
// side. The script's name hash is the CRC-32 of the UTF-8 text, for ASCII and other names alike. Goals,
// look-at and target matching reach the animator with their arguments: without human data the goals read
// back as their defaults, a target part past 5 is refused, a match starts and its interruption ends it.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"
#include "support/AnimatorTestController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

void animatorBindingTestSetHook(int, AnimatorFrameHook) {}

// The reflected CRC-32 bit by bit, as the reference of the script's hash.
uint32_t animatorBindingTestCrc(const char* text) {
    uint32_t reg = 0xFFFFFFFFu;
    for (const char* p = text; *p != 0; ++p) {
        reg ^= static_cast<uint8_t>(*p);
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg >> 1) ^ ((reg & 1u) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return reg ^ 0xFFFFFFFFu;
}

std::string animatorBindingTestNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

class AnimatorBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = [] {
            registerScriptAssetClass();
            registerAnimationClipAssetClass();
            registerEnableableComponentClass();
            registerAnimationControllerAssetCallbacks();
            registerAnimatorComponentCallbacks(animatorBindingTestSetHook);
        };
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        controller = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        AnimatorTestControllerBuilder(*controller).build();
        // Clips that exist, so that the scripts see their ids.
        for (size_t i = 0; i < controller->animationClips.size(); ++i) {
            auto* clip = static_cast<AnimationClipAsset*>(
                produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
            clips.push_back(clip->getInstanceId());
            controller->animationClips[i] = ObjectReference{clip->getInstanceId()};
        }
        Entity* entity = makeEntity(false);
        animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(animator);
        animator->setController(ObjectReference{controller->getInstanceId()});
        entity->activate();
        ASSERT_TRUE(animator->hasRuntime());
    }
    void TearDown() override {
        ScriptComponentTestWorld::TearDown();
        registerScriptAssets = registerScriptAssetClass;
    }

    std::string probe(const char* method) {
        void* arguments[1] = {bindingWrapperResult(animator)};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimatorBindingProbe", method, 1), arguments));
    }

    AnimationControllerAsset* controller = nullptr;
    AnimatorComponent* animator = nullptr;
    std::vector<int32_t> clips;
};

TEST_F(AnimatorBindingsTest, AScriptSetsParametersOfEveryKindByNameAndById) {
    // Speed: 1.5 by name, read by id; 2.5 by id; an int and a bool write leave it. Count: 7, then one more
    // by id; a float write leaves it, and it reads as no float. Grounded and Jump by name and id, the
    // unknown name neither set nor read, then Speed damped half way from 2.5 to 5.
    const float damped = 2.5f + (5.0f - 2.5f) * 0.5f / (0.5f + 0.5f);
    EXPECT_EQ(probe("Parameters"), "1.5 2.5 | 2.5 0 | 8 0 | True | True False | 0 False | " +
                                       animatorBindingTestNumber(damped) + " | False");
    float speed = 0.0f;
    EXPECT_EQ(animator->getFloat(crc32OfString("Speed"), speed), kParameterOk);
    EXPECT_FLOAT_EQ(speed, damped);
    int32_t count = 0;
    EXPECT_EQ(animator->getInt(crc32OfString("Count"), count), kParameterOk);
    EXPECT_EQ(count, 8);
}

TEST_F(AnimatorBindingsTest, TheScriptsNameHashIsTheCrcOfTheUtf8Text) {
    // The texts as UTF-8; "L\xC3\xA4ufer" has a unit above 127 and is hashed over its UTF-8 form.
    const char* texts[] = {"123456789", "abc", "Speed", "", "L\xC3\xA4ufer"};
    for (const char* text : texts) {
        const int32_t hash = scriptingTestUnboxInt(
            scriptingTestInvoke(scriptingTestMethod("AnimatorBindingProbe", "Hash", 1),
                                std::vector<void*>{newManagedStringUtf8(text, std::strlen(text))}.data()));
        EXPECT_EQ(static_cast<uint32_t>(hash), animatorBindingTestCrc(text)) << text;
    }
    EXPECT_EQ(animatorBindingTestCrc("123456789"), 0xCBF43926u);
    void* none[1] = {nullptr};
    EXPECT_EQ(scriptingTestUnboxInt(
                  scriptingTestInvoke(scriptingTestMethod("AnimatorBindingProbe", "Hash", 1), none)),
              0);
}

TEST_F(AnimatorBindingsTest, AScriptCrossFadesAndReadsTheStatesAndTheirNormalizedTimes) {
    // Every state lasts 0 s, so a state's normalized time is the seconds it played; the cross-fade of half
    // of Idle takes five updates of 0.1 s. Base plays clip 0 for Idle and clip 1 for Run.
    const std::string idleClip = std::to_string(clips[0]);
    const std::string runClip = std::to_string(clips[1]);
    EXPECT_EQ(probe("Playback"), "3 Synced 0.5 | True:0.1:True False | True True:0.1:False 0.2 " + idleClip +
                                     ":0.8 " + runClip + ":0.2 | True:0.6:False False | True:0.75:True");
}

TEST_F(AnimatorBindingsTest, AScriptSetsGoalsAndMatchesATargetThroughTheAnimatorsOperations) {
    AnimatorEvaluationInput& input = *animator->getRuntime().evaluationInput;
    EXPECT_EQ(probe("Goals"), "0 0:0:0:1 | False True False");
    EXPECT_EQ(input.targetBodyPart, 3);
    EXPECT_EQ(input.targetNormalizedTime, 0.5f);
}

} // namespace
} // namespace vireo
