// C# scripts receiving the animator's messages on a humanoid: a script with the IK method sets its entity's
// IK flag (and not the move flag) and is called once per layer that runs an IK pass, with the layer index;
// a left-hand goal it sets through the animator's bindings from there is solved in that frame, against the
// test's own two-bone solution, and its head look-at turns the head and leaves the spine. A script with the
// move method sets the move flag, is called every frame and the animator then leaves the transform where it
// is; without it the animator moves the transform to the body. An IK or move method that sets the
// controller to null, rebinds the animator or deactivates its entity takes effect once the pass that sent
// the message has ended, and the pass finishes on the records it began with.
#include "animation/component/AnimatorComponent.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "core/jobs/JobQueue.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/AnimatorMessages.h"

#include "../ScriptComponentTestWorld.h"
#include "support/AnimatorTestController.h"
#include "support/HumanoidLimbSolution.h"
#include "support/HumanoidTestAvatar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr float kMessageScriptStep = 0.1f;
// The solved bones against the test's own solution, in metres.
constexpr float kMessageScriptTolerance = 1e-3f;

void animatorMessageScriptSetHook(int, AnimatorFrameHook) {}

class AnimatorMessageScriptTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = [] {
            registerScriptAssetClass();
            avatarTestClasses();
            registerEnableableComponentClass();
            registerAnimationControllerAssetCallbacks();
            registerAnimatorComponentCallbacks(animatorMessageScriptSetHook);
        };
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        ASSERT_NE(createJobQueue(), nullptr);
        buildHumanNameLists();
        scriptingTestInvoke(scriptingTestMethod("AnimatorIkScript", "Reset", 0), nullptr);
        scriptingTestInvoke(scriptingTestMethod("AnimatorMoveScript", "Reset", 0), nullptr);
        buildHumanoidTestHierarchy(entities, transforms, description);
        String error;
        AvatarAsset* avatar = buildHumanoidTestAvatar(*entities[0], description, kAvatarBuildHuman, error);
        ASSERT_STREQ(error.c_str(), "");
        controller = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        AnimatorTestControllerBuilder(*controller).build();
        animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entities[0]->attachComponent(animator);
        animator->setAvatar(ObjectReference{avatar->getInstanceId()});
        animator->setController(ObjectReference{controller->getInstanceId()});
    }
    void TearDown() override {
        releaseHumanNameLists();
        ScriptComponentTestWorld::TearDown();
        registerScriptAssets = registerScriptAssetClass;
        destroyJobQueue();
    }

    // The script joins the animator's entity, which then becomes active.
    void start(const char* scriptClass) {
        ASSERT_TRUE(addScript(entities[0], scriptClass)->isInstanceBound());
        entities[0]->activate();
        ASSERT_TRUE(animator->hasRuntime());
        ASSERT_TRUE(animator->isHumanoid());
    }

    static std::string ikLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimatorIkScript", "Log", 0), nullptr));
    }

    AnimationControllerAsset* controller = nullptr;
    AnimatorComponent* animator = nullptr;
    Entity* entities[kAvatarTestBoneCount] = {};
    Transform* transforms[kAvatarTestBoneCount] = {};
    AvatarBuildDescription description;
};

TEST_F(AnimatorMessageScriptTest,
       AScriptsIkMethodGetsEveryIkLayerAndTheHandGoalAndLookAtItSetsAreSolvedInTheFrame) {
    start("AnimatorIkScript");
    const uint32_t flags = entities[0]->getComponentFlags();
    EXPECT_NE(flags & kEntityFlagHandlesAnimatorIk, 0u);
    EXPECT_EQ(flags & kEntityFlagHandlesAnimatorMove, 0u);
    // One layer asks for no pass; the others are called in layer order.
    ControllerBlob* blob = const_cast<ControllerBlob*>(animator->getRuntime().controllerBlob);
    ASSERT_GE(blob->layers.count, 2u);
    blob->layers[1].get()->ikPass = 0;
    std::string expected;
    for (uint32_t layer = 0; layer < blob->layers.count; ++layer) {
        if (blob->layers[layer].get()->ikPass != 0) {
            expected += "ik " + std::to_string(layer) + ";";
        }
    }
    ASSERT_NE(expected, "");
    animator->updateAlone(kMessageScriptStep);
    EXPECT_EQ(ikLog(), expected);

    const std::vector<PoseTransform> rest = humanoidSolvedSkeleton(*animator);
    const HumanoidLimbNodes arm{humanoidBoneNode(*animator, kBoneUpperArmLeft),
                                humanoidBoneNode(*animator, kBoneForearmLeft),
                                humanoidBoneNode(*animator, kBoneWristLeft)};
    ASSERT_GE(arm.upper, 0);
    ASSERT_GE(arm.middle, 0);
    ASSERT_GE(arm.end, 0);
    const int32_t head = humanoidBoneNode(*animator, kBoneHead);
    const int32_t spine = humanoidBoneNode(*animator, kBoneSpine);
    ASSERT_GE(head, 0);
    ASSERT_GE(spine, 0);
    Float4 target = humanoidReachableTarget(rest, arm);
    Float4 look{2.0f, rest[head].translation.y + 1.0f, 3.0f, 0.0f};
    void* arguments[6] = {&target.x, &target.y, &target.z, &look.x, &look.y, &look.z};
    scriptingTestInvoke(scriptingTestMethod("AnimatorIkScript", "PlaceHand", 6), arguments);
    animator->updateAlone(kMessageScriptStep);
    const std::vector<PoseTransform> solved = humanoidSolvedSkeleton(*animator);
    expectTwoBoneSolution(rest, solved, arm, target, kMessageScriptTolerance);
    // The look-at's head weight turned the head; its body weight of 0 kept the spine's rotation.
    const auto alignment = [](const Float4& a, const Float4& b) {
        return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    };
    EXPECT_LT(alignment(solved[head].rotation, rest[head].rotation), 0.999f);
    EXPECT_NEAR(alignment(solved[spine].rotation, rest[spine].rotation), 1.0f, 1e-5f);
}

struct AnimatorMoveCase {
    const char* script;
    bool takesMotion;
};

// Shown by the test's name: the script's class.
void PrintTo(const AnimatorMoveCase& c, std::ostream* out) {
    *out << c.script;
}

class AnimatorMoveScriptTest : public AnimatorMessageScriptTest,
                               public testing::WithParamInterface<AnimatorMoveCase> {};

TEST_P(AnimatorMoveScriptTest, AScriptsMoveMethodTakesTheMotionOverFromTheAnimator) {
    const AnimatorMoveCase c = GetParam();
    start(c.script);
    EXPECT_EQ((entities[0]->getComponentFlags() & kEntityFlagHandlesAnimatorMove) != 0, c.takesMotion);
    const Vector3 place = transforms[0]->getWorldPosition();
    // A body elsewhere: the animator puts the transform there unless a script takes the motion over.
    constexpr float kBodyX = 9.0f;
    for (int frame = 1; frame <= 2; ++frame) {
        animator->getRuntime().evaluationState->body.translation = Float4{kBodyX, place.y, place.z, 0.0f};
        animator->updateAlone(kMessageScriptStep);
        EXPECT_EQ(scriptingTestUnboxInt(
                      scriptingTestInvoke(scriptingTestMethod("AnimatorMoveScript", "Moves", 0), nullptr)),
                  c.takesMotion ? frame : 0);
        EXPECT_NEAR(transforms[0]->getWorldPosition().x, c.takesMotion ? place.x : kBodyX, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, AnimatorMoveScriptTest,
                         testing::Values(AnimatorMoveCase{"AnimatorMoveScript", true},
                                         AnimatorMoveCase{"AnimatorIkScript", false}),
                         [](const testing::TestParamInfo<AnimatorMoveCase>& info) {
                             return std::string(info.param.script);
                         });

struct AnimatorChangeCase {
    const char* script;
    const char* action;
};

void PrintTo(const AnimatorChangeCase& c, std::ostream* out) {
    *out << c.script << " " << c.action;
}

class AnimatorMessageChangeTest : public AnimatorMessageScriptTest,
                                  public testing::WithParamInterface<AnimatorChangeCase> {};

TEST_P(AnimatorMessageChangeTest, AChangeMadeInsideTheMessageWaitsForTheEndOfThePass) {
    const AnimatorChangeCase c = GetParam();
    start(c.script);
    void* arguments[1] = {newManagedString(c.action)};
    scriptingTestInvoke(scriptingTestMethod("AnimatorChange", "Arm", 1), arguments);
    animator->updateAlone(kMessageScriptStep);
    // Inside the message the animator still answers from the frame being evaluated.
    EXPECT_EQ(
        scriptingTestText(scriptingTestInvoke(scriptingTestMethod("AnimatorChange", "Seen", 0), nullptr)),
        "kept;");
    const std::string action = c.action;
    if (action == "controller") {
        EXPECT_EQ(animator->getController().instanceId, 0);
        EXPECT_FALSE(animator->hasRuntime());
        EXPECT_FALSE(animator->isRegistered());
    } else if (action == "rebind") {
        EXPECT_TRUE(animator->hasRuntime());
    } else {
        EXPECT_FALSE(entities[0]->isActiveInHierarchy());
        EXPECT_FALSE(animator->hasRuntime());
    }
    // The next frames run on what the change left.
    animator->updateAlone(kMessageScriptStep);
    animator->updateAlone(kMessageScriptStep);
    EXPECT_EQ(animator->hasRuntime(), action == "rebind");
}

INSTANTIATE_TEST_SUITE_P(Changes, AnimatorMessageChangeTest,
                         testing::Values(AnimatorChangeCase{"AnimatorIkChangeScript", "controller"},
                                         AnimatorChangeCase{"AnimatorIkChangeScript", "rebind"},
                                         AnimatorChangeCase{"AnimatorIkChangeScript", "deactivate"},
                                         AnimatorChangeCase{"AnimatorMoveChangeScript", "controller"},
                                         AnimatorChangeCase{"AnimatorMoveChangeScript", "rebind"},
                                         AnimatorChangeCase{"AnimatorMoveChangeScript", "deactivate"}),
                         [](const testing::TestParamInfo<AnimatorChangeCase>& info) {
                             return std::string(info.param.script) + "_" + info.param.action;
                         });

} // namespace
} // namespace vireo
