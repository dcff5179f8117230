// Covers the animator's script-facing operations on parameters, layers and play requests: typed get and
// set by name hash with every result code (wrong kind, unknown name, no runtime, driven by a curve, held
// by the recorder, the checks in their order), triggers on bools and bools on triggers, damped setting;
// the layers' count, names and weights (also without a runtime), the reports of unusable layers; the
// current and next state, the running transition and the clips of either side with their weights; and
// play and cross-fade requests (the layer search, the not-given time that keeps a playing state, the
// refusals of layers that cannot be told to play).

#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorManager.h"
#include "animation/motion/MotionBindingTable.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "support/AnimatorTestController.h"
#include "support/EntityTestWorld.h"
#include "support/ReportCapture.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vireo {
namespace {

void animatorScriptTestSetHook(int, AnimatorFrameHook) {}

class AnimatorScriptOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(animatorScriptTestSetHook);
            },
            &runClassInitCallbacks);
        ASSERT_NE(createJobQueue(), nullptr);
        controller = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        AnimatorTestControllerBuilder(*controller).build();
        animator = animatorOn(controller);
        ASSERT_TRUE(animator->hasRuntime());
    }
    void TearDown() override {
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    static AnimatorComponent* animatorOn(AnimationControllerAsset* asset) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        auto* result = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(result);
        if (asset != nullptr) {
            result->setController(ObjectReference{asset->getInstanceId()});
        }
        entity->activate();
        return result;
    }

    static uint32_t id(const char* name) { return crc32OfString(name); }

    LayerStateReport state(int32_t layer, bool current = true) const {
        LayerStateReport report;
        EXPECT_TRUE(animator->getStateInfo(layer, current, report));
        return report;
    }

    AnimationControllerAsset* controller = nullptr;
    AnimatorComponent* animator = nullptr;
};

// ---- parameters ----

enum class ParameterCall { SetFloat, SetInt, SetBool, SetTrigger, ResetTrigger };

struct ParameterCase {
    ParameterCall call;
    const char* name;
    float value;
    ParameterResult expected;
};

ParameterResult parameterCall(AnimatorComponent& animator, const ParameterCase& c) {
    const uint32_t hash = crc32OfString(c.name);
    switch (c.call) {
    case ParameterCall::SetFloat:
        return animator.setFloat(hash, c.value);
    case ParameterCall::SetInt:
        return animator.setInt(hash, static_cast<int32_t>(c.value));
    case ParameterCall::SetBool:
        return animator.setBool(hash, c.value != 0.0f ? 1 : 0);
    case ParameterCall::SetTrigger:
        return animator.setTrigger(hash);
    case ParameterCall::ResetTrigger:
        return animator.resetTrigger(hash);
    }
    return kParameterOk;
}

TEST_F(AnimatorScriptOperationsTest, SettersAnswerWithTheCodeOfTheKindAndNameAndChangeOnlyMatchingValues) {
    const ParameterCase cases[] = {
        {ParameterCall::SetFloat, "Speed", 2.5f, kParameterOk},
        {ParameterCall::SetInt, "Speed", 9.0f, kParameterWrongType},
        {ParameterCall::SetBool, "Speed", 1.0f, kParameterWrongType},
        {ParameterCall::SetInt, "Count", 7.0f, kParameterOk},
        {ParameterCall::SetFloat, "Count", 1.5f, kParameterWrongType},
        {ParameterCall::SetTrigger, "Grounded", 0.0f, kParameterOk},
        {ParameterCall::SetBool, "Jump", 1.0f, kParameterOk},
        {ParameterCall::SetFloat, "Missing", 1.0f, kParameterNotFound},
        {ParameterCall::SetTrigger, "Missing", 0.0f, kParameterNotFound},
    };
    for (const ParameterCase& c : cases) {
        EXPECT_EQ(parameterCall(*animator, c), c.expected) << c.name;
    }
    float speed = 0.0f;
    int32_t count = 0;
    uint8_t grounded = 0;
    uint8_t jump = 0;
    EXPECT_EQ(animator->getFloat(id("Speed"), speed), kParameterOk);
    EXPECT_EQ(animator->getInt(id("Count"), count), kParameterOk);
    EXPECT_EQ(animator->getBool(id("Grounded"), grounded), kParameterOk);
    EXPECT_EQ(animator->getBool(id("Jump"), jump), kParameterOk);
    EXPECT_EQ(speed, 2.5f);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(grounded, 1);
    EXPECT_EQ(jump, 1);
    EXPECT_EQ(animator->resetTrigger(id("Jump")), kParameterOk);
    EXPECT_EQ(animator->getBool(id("Jump"), jump), kParameterOk);
    EXPECT_EQ(jump, 0);
}

TEST_F(AnimatorScriptOperationsTest, FailedGettersYieldZeroWithTheirCode) {
    ASSERT_EQ(animator->setInt(id("Count"), 4), kParameterOk);
    float asFloat = 5.0f;
    EXPECT_EQ(animator->getFloat(id("Count"), asFloat), kParameterWrongType);
    EXPECT_EQ(asFloat, 0.0f);
    int32_t asInt = 5;
    EXPECT_EQ(animator->getInt(id("Missing"), asInt), kParameterNotFound);
    EXPECT_EQ(asInt, 0);
    uint8_t asBool = 5;
    EXPECT_EQ(animator->getBool(id("Speed"), asBool), kParameterWrongType);
    EXPECT_EQ(asBool, 0);

    AnimatorComponent* bare = animatorOn(nullptr);
    asFloat = 5.0f;
    EXPECT_EQ(bare->getFloat(id("Speed"), asFloat), kParameterNoController);
    EXPECT_EQ(asFloat, 0.0f);
    EXPECT_EQ(bare->setFloat(id("Speed"), 1.0f), kParameterNoController);
    EXPECT_EQ(bare->isParameterDrivenByCurve(id("Speed")), kParameterNoController);
}

TEST_F(AnimatorScriptOperationsTest, AParameterACurveDrivesRefusesEverySetterButCanBeRead) {
    ClipSet& clips = *controller->getMotionBindingTable()->clipSet;
    const int32_t lean = findValueIndex(controller->controller->valueLayout.get(), id("Lean"));
    ASSERT_GE(lean, 0);
    ASSERT_LT(static_cast<uint32_t>(lean), clips.parameterCount);
    clips.parameterMap[lean] = 0;
    EXPECT_EQ(animator->setFloat(id("Lean"), 1.0f), kParameterDrivenByCurve);
    // The curve is checked before the kind.
    EXPECT_EQ(animator->setInt(id("Lean"), 1), kParameterDrivenByCurve);
    float value = 3.0f;
    EXPECT_EQ(animator->getFloat(id("Lean"), value), kParameterOk);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(animator->isParameterDrivenByCurve(id("Lean")), kParameterDrivenByCurve);
    EXPECT_EQ(animator->isParameterDrivenByCurve(id("Speed")), kParameterOk);
    EXPECT_EQ(animator->isParameterDrivenByCurve(id("Missing")), kParameterNotFound);
}

TEST_F(AnimatorScriptOperationsTest, ThePlaybackAndTheRewindHoldEveryParameterEvenUnknownOnes) {
    struct LockCase {
        int32_t mode;
        float speed;
        ParameterResult expected;
    };
    const LockCase cases[] = {
        {kRecorderPlayback, 1.0f, kParameterLockedByRecorder},
        {kRecorderRecord, -1.0f, kParameterLockedByRecorder},
        {kRecorderRecord, 1.0f, kParameterOk},
        {kRecorderOff, -1.0f, kParameterOk},
    };
    for (const LockCase& c : cases) {
        animator->recorderMode = c.mode;
        animator->setSpeed(c.speed);
        EXPECT_EQ(animator->setFloat(id("Speed"), 1.0f), c.expected) << c.mode;
        EXPECT_EQ(animator->setBool(id("Missing"), 1),
                  c.expected == kParameterOk ? kParameterNotFound : kParameterLockedByRecorder);
    }
}

TEST_F(AnimatorScriptOperationsTest, ADampedSetMovesTheShareOfTheWayTheDeltaGivesAndNeverOvershoots) {
    struct DampCase {
        float start;
        float target;
        float damp;
        float delta;
    };
    const DampCase cases[] = {
        {0.0f, 1.0f, 0.5f, 0.5f},
        {0.0f, 1.0f, 0.5f, 0.0f},
        {2.0f, -2.0f, 0.25f, -0.75f},
        {0.0f, 1.0f, 0.0f, 0.1f},
        {0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.1f},
        {0.0f, 1.0f, 1e-3f, 1e3f},
    };
    for (const DampCase& c : cases) {
        ASSERT_EQ(animator->setFloat(id("Speed"), c.start), kParameterOk);
        EXPECT_EQ(animator->setFloatDamped(id("Speed"), c.target, c.damp, c.delta), kParameterOk);
        const float share = c.damp > 0.0f ? std::fabs(c.delta) / (c.damp + std::fabs(c.delta)) : 1.0f;
        float value = 0.0f;
        animator->getFloat(id("Speed"), value);
        EXPECT_NEAR(value, c.start + (c.target - c.start) * share, 1e-6f);
        EXPECT_LE(std::fabs(value - c.start), std::fabs(c.target - c.start));
    }
}

// ---- layers ----

TEST_F(AnimatorScriptOperationsTest, LayersAnswerTheirNamesAndWeightsAndUnusableOnesAreReported) {
    EXPECT_EQ(animator->getLayerCount(), 3);
    EXPECT_STREQ(animator->getLayerName(0).c_str(), "Base");
    EXPECT_STREQ(animator->getLayerName(1).c_str(), "Synced");
    EXPECT_EQ(animator->getLayerWeight(1), 0.5f);
    animator->setLayerWeight(1, 0.75f);
    EXPECT_EQ(animator->getLayerWeight(1), 0.75f);
    for (int32_t layer : {-1, 2, 3}) {
        ReportCapture reports;
        EXPECT_FALSE(animator->checkLayerIndex(layer));
        EXPECT_STREQ(animator->getLayerName(layer).c_str(), "");
        EXPECT_FALSE(animator->isInTransition(layer));
        EXPECT_GE(reports.count(), 1u) << layer;
    }

    AnimatorComponent* bare = animatorOn(nullptr);
    ReportCapture quiet;
    EXPECT_EQ(bare->getLayerCount(), 0);
    EXPECT_EQ(bare->getLayerWeight(0), 1.0f);
    EXPECT_EQ(bare->getLayerWeight(1), 0.0f);
    EXPECT_FALSE(bare->checkLayerIndex(0));
    EXPECT_EQ(quiet.count(), 0u);
}

TEST_F(AnimatorScriptOperationsTest, TheCurrentStateReportsItsIdsLoopAndTheSecondsPlayed) {
    animator->updateAlone(0.125f);
    animator->updateAlone(0.25f);
    const LayerStateReport idle = state(0);
    EXPECT_EQ(idle.firstId, animatorTestStateId("Idle"));
    EXPECT_EQ(idle.secondId, id("Idle"));
    EXPECT_EQ(idle.thirdId, id("Idle-tag"));
    EXPECT_EQ(idle.loop, 1);
    EXPECT_FLOAT_EQ(idle.normalizedTime, 0.375f);
    // Outside a transition there is no next state, and the caller's record stays as it was.
    LayerStateReport next;
    next.firstId = 77;
    EXPECT_FALSE(animator->getStateInfo(0, false, next));
    EXPECT_EQ(next.firstId, 77u);
    LayerTransitionReport transition;
    EXPECT_FALSE(animator->getTransitionInfo(0, transition));
}

TEST_F(AnimatorScriptOperationsTest, ARunningTransitionReportsItsIdsAndBothSidesTheirClips) {
    animator->updateAlone(0.1f);
    ASSERT_EQ(animator->setBool(id("Grounded"), 1), kParameterOk);
    animator->updateAlone(0.1f);
    animator->updateAlone(0.1f);
    ASSERT_TRUE(animator->isInTransition(0));
    LayerTransitionReport transition;
    ASSERT_TRUE(animator->getTransitionInfo(0, transition));
    EXPECT_EQ(transition.firstId, 100u);
    EXPECT_EQ(transition.secondId, 101u);
    EXPECT_GT(transition.normalizedTime, 0.0f);
    EXPECT_LT(transition.normalizedTime, 1.0f);
    EXPECT_EQ(state(0, false).firstId, animatorTestStateId("Run"));
    EXPECT_EQ(state(0, false).loop, 0);

    // Base plays clips 0 (Idle) and 1 (Run), Synced 3 and 4; the sides share the layer by the transition.
    struct SideCase {
        int32_t layer;
        bool current;
        int32_t clip;
    };
    const SideCase sides[] = {{0, true, 0}, {0, false, 1}, {1, true, 3}, {1, false, 4}};
    float total = 0.0f;
    for (const SideCase& side : sides) {
        DynamicArray<ClipWeight> clips;
        ASSERT_TRUE(animator->getClipWeights(side.layer, side.current, clips));
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0].clip.instanceId, kAnimatorTestClipIdBase + 2 * side.clip);
        if (side.layer == 0) {
            total += clips[0].weight;
        }
        EXPECT_NEAR(clips[0].weight,
                    side.current ? 1.0f - transition.normalizedTime : transition.normalizedTime, 1e-5f);
    }
    EXPECT_NEAR(total, 1.0f, 1e-5f);
}

// ---- play requests ----

TEST_F(AnimatorScriptOperationsTest, APlayRequestStartsTheStateAtTheNextUpdate) {
    animator->updateAlone(0.1f);
    animator->play(AnimatorPlayRequest{kPlayAnyLayer, animatorTestStateId("Wave"), 0.5f, 0.0f, 0.0f});
    // Only recorded until the state machines step.
    EXPECT_EQ(state(0).firstId, animatorTestStateId("Idle"));
    animator->updateAlone(0.2f);
    EXPECT_EQ(state(0).firstId, animatorTestStateId("Wave"));
    EXPECT_FLOAT_EQ(state(0).normalizedTime, 0.5f + 0.2f);
    EXPECT_FALSE(animator->isInTransition(0));
}

TEST_F(AnimatorScriptOperationsTest, ACrossFadeRunsATransitionThatNoStateRecordNames) {
    animator->updateAlone(0.1f);
    animator->play(AnimatorPlayRequest{0, id("Run"), 0.0f, 0.5f, 0.0f});
    animator->updateAlone(0.1f);
    ASSERT_TRUE(animator->isInTransition(0));
    EXPECT_EQ(state(0, false).firstId, animatorTestStateId("Run"));
    LayerTransitionReport transition;
    ASSERT_TRUE(animator->getTransitionInfo(0, transition));
    EXPECT_EQ(transition.firstId, 0u);
    EXPECT_EQ(transition.secondId, 0u);
    // A quarter of Idle's normalized time has passed of a half.
    EXPECT_NEAR(transition.normalizedTime, 0.1f / 0.5f, 1e-5f);
    for (int i = 0; i < 5; ++i) {
        animator->updateAlone(0.1f);
    }
    EXPECT_FALSE(animator->isInTransition(0));
    EXPECT_EQ(state(0).firstId, animatorTestStateId("Run"));
}

TEST_F(AnimatorScriptOperationsTest, TheNotGivenTimeKeepsAPlayingStateAndAGivenTimeRestartsIt) {
    animator->updateAlone(0.3f);
    animator->play(AnimatorPlayRequest{0, id("Idle"), kNormalizedTimeNotGiven, 0.0f, 0.0f});
    animator->updateAlone(0.1f);
    EXPECT_FLOAT_EQ(state(0).normalizedTime, 0.4f);
    animator->play(AnimatorPlayRequest{0, animatorTestStateId("Idle"), 0.0f, 0.0f, 0.0f});
    animator->updateAlone(0.1f);
    EXPECT_EQ(state(0).firstId, animatorTestStateId("Idle"));
    EXPECT_FLOAT_EQ(state(0).normalizedTime, 0.1f);
    // State id 0 on any layer sets the time of layer 0's state.
    animator->play(AnimatorPlayRequest{kPlayAnyLayer, 0, 0.25f, 0.0f, 0.0f});
    animator->updateAlone(0.125f);
    EXPECT_FLOAT_EQ(state(0).normalizedTime, 0.25f);
}

TEST_F(AnimatorScriptOperationsTest, RequestsALayerCannotTakeAreReportedAndChangeNothing) {
    struct RefusedCase {
        int32_t layer;
        uint32_t stateId;
    };
    const RefusedCase cases[] = {
        {1, id("Wave")},
        {2, id("Wave")},
        {7, id("Wave")},
        {kPlayAnyLayer, id("Nowhere")},
    };
    for (const RefusedCase& c : cases) {
        ReportCapture reports;
        animator->play(AnimatorPlayRequest{c.layer, c.stateId, 0.0f, 0.0f, 0.0f});
        EXPECT_GE(reports.count(), 1u) << c.layer;
    }
    animator->updateAlone(0.1f);
    EXPECT_EQ(state(0).firstId, animatorTestStateId("Idle"));
    EXPECT_FALSE(animator->isInTransition(0));
}

} // namespace
} // namespace vireo
