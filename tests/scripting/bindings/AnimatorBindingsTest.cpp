// A C# script drives an animator through its bindings: it sets float, int, bool and trigger parameters by
// name and by id (a wrong kind or an unknown name changes nothing and reads back as 0 or false), sets a
// damped float, reads the layers' names and weights, requests a cross-fade and a play, and reads the
// current and next states with their normalized times, the running transition and the clips on either
// side. The script's name hash is the CRC-32 of the UTF-8 text, for ASCII and other names alike. Goals,
// look-at and target matching reach the animator with their arguments: without human data the goals read
// back as their defaults, a target part past 5 is refused, a match starts and its interruption ends it.
// The avatar queries, the evaluation's inputs, the root and body, the script option flags, the diagnostic
// text and a rebind answer a script as the animator does. A script records 100 frames, finds playback
// refused while recording, plays the recording back from a time and rewinds it, with parameters locked in
// playback. On a humanoid a script's goals 0 to 3 are kept, goal 4 is reported and reads as zero, the
// look-at weights are the products of the overall weight, target 6 is reported and leaves the target, and
// a match interrupted without completing ends at once, one asked to complete ends at the next update.
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarBuilder.h"
#include "animation/avatar/HumanBoneCatalogue.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanoidPose.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"
#include "support/AnimatorTestController.h"
#include "support/HumanoidTestAvatar.h"
#include "support/ReportCapture.h"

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
            registerAvatarAssetClass();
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

    std::string probe(const char* method, AnimatorComponent* target = nullptr) {
        void* arguments[1] = {bindingWrapperResult(target != nullptr ? target : animator)};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimatorBindingProbe", method, 1), arguments));
    }

    // The twenty-bone test humanoid with its avatar and the test controller, active.
    AnimatorComponent* makeHumanoid() {
        buildHumanNameLists();
        Entity* bones[kAvatarTestBoneCount] = {};
        Transform* transforms[kAvatarTestBoneCount] = {};
        AvatarBuildDescription description;
        for (int i = 0; i < kAvatarTestBoneCount; ++i) {
            const AvatarTestBone& bone = kAvatarTestBones[i];
            bones[i] = makeEntity(false);
            bones[i]->setName(bone.name);
            transforms[i] = static_cast<Transform*>(bones[i]->getTransform());
            transforms[i]->localPosition = Vector3{bone.x, bone.y, bone.z};
            if (bone.parent >= 0) {
                EXPECT_TRUE(transforms[i]->setParent(transforms[bone.parent]));
            }
            if (bone.human != nullptr) {
                HumanBoneMapping mapping;
                mapping.boneName = bone.name;
                mapping.humanName = bone.human;
                description.human.pushBack(mapping);
            }
        }
        auto* avatar = static_cast<AvatarAsset*>(
            produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        String error;
        const uint8_t flags[2] = {1, 0};
        buildAvatarFromDescription(error, *avatar, *bones[0], description, kAvatarBuildHuman, flags);
        EXPECT_STREQ(error.c_str(), "");
        releaseHumanNameLists();
        auto* human = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        bones[0]->attachComponent(human);
        human->setAvatar(ObjectReference{avatar->getInstanceId()});
        human->setController(ObjectReference{controller->getInstanceId()});
        for (Entity* bone : bones) {
            bone->activate();
        }
        EXPECT_TRUE(human->isHumanoid());
        return human;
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

TEST_F(AnimatorBindingsTest, AScriptReadsTheAvatarQueriesTheInputsTheRootAndBodyAndTheScriptOptions) {
    // No avatar: no human, scale 1, feet 0, no body (zero, the identity), no avatar root (null, not the
    // animator's own transform). The root is the evaluation's body:
    // the rotation (0, 3, 0, 4) reads back normalized. Nothing has been evaluated yet.
    const std::string pivot = animatorBindingTestNumber(kInitialPivotWeight);
    const std::string y = animatorBindingTestNumber(3.0f / 5.0f);
    const std::string w = animatorBindingTestNumber(4.0f / 5.0f);
    // A rebind keeps the animator in the update list its settings call for (this world has no manager).
    const std::string listed = animator->isRegistered() ? "True" : "False";
    EXPECT_EQ(probe("Queries"), "False False False 1 | 0 0 | 1:-2:0.5 0:" + y + ":0:" + w +
                                    " | 0:0:0 0:0:0:1 | 0.25 True True " + pivot +
                                    " 0 0:0:0 0:0:0:1 0:0:0 | False True True False | False False False "
                                    "True | Clips: " +
                                    std::to_string(controller->animationClips.size()) + " | " + listed +
                                    " 3");
    EXPECT_TRUE(animator->getScriptOptionA());
    EXPECT_FALSE(animator->getScriptOptionB());
    EXPECT_TRUE(animator->hasRuntime());
}

TEST_F(AnimatorBindingsTest, AScriptRecordsAHundredFramesThenPlaysThemBackAndRewinds) {
    // Idle lasts 0 s, so its normalized time is the seconds played; frame i (at i x 0.1 s) holds the state
    // after update i + 1. A seek goes to the last frame not later than the time and the next update plays
    // the rest of the way; parameters are locked during playback only.
    const float step = 0.1f;
    const auto number = [](double value) { return animatorBindingTestNumber(static_cast<float>(value)); };
    const std::string recorded = "0 " + number(99 * step) + " " + number(100 * step);
    const std::string seek = "2.05 " + number(21 * step);
    const std::string stepped = number(21 * step + (2.05 - 20 * step));
    const std::string rewound = number(6 * step) + " " + number(6 * step + (0.55 - 5 * step));
    EXPECT_EQ(probe("Recorder"), "-1 -1 | " + recorded + " | -1 4 | 0 4 | " + seek + " | " + stepped + " | " +
                                     rewound + " | -1 " + number(6 * step + (0.55 - 5 * step)) + " 6");
    EXPECT_EQ(animator->recorderMode, kRecorderOff);
    EXPECT_EQ(animator->recorder.frames.size(), 100u);
}

TEST_F(AnimatorBindingsTest, OnAHumanoidAScriptsGoalsLookAtAndTargetsFollowTheGoalAndTargetRules) {
    AnimatorComponent* human = makeHumanoid();
    ASSERT_TRUE(human->hasRuntime());
    ReportCapture reports;
    EXPECT_EQ(probe("HumanGoals", human), "0.5:1.5:-1 0.75 0.5 | 0:0:0 0 | 0:1.25:0.5 True True");
    // Goal 4: two setters and two getters, each reported; target 6 once.
    EXPECT_EQ(reports.count(), 5u);
    const HumanoidPose& pose = *human->getRuntime().evaluationOutput->humanPose;
    const float weight = 0.5f;
    EXPECT_EQ(pose.lookAtWeights.x, 0.75f);
    EXPECT_EQ(pose.lookAtWeights.y, weight * 1.0f);
    EXPECT_EQ(pose.lookAtWeights.z, weight * 0.5f);
    EXPECT_EQ(pose.lookAtWeights.w, weight * 0.0f);
    const AnimatorEvaluationInput& input = *human->getRuntime().evaluationInput;
    EXPECT_EQ(input.targetBodyPart, 2);
    EXPECT_EQ(input.targetNormalizedTime, 0.25f);
}

TEST_F(AnimatorBindingsTest, OnAHumanoidAScriptsMatchEndsAtOnceOrCompletesAtTheNextUpdate) {
    AnimatorComponent* human = makeHumanoid();
    ASSERT_TRUE(human->hasRuntime());
    EXPECT_EQ(probe("MatchInterrupt", human), "True False | True False");
}

} // namespace
} // namespace vireo
