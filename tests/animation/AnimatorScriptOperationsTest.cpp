// Covers the animator's script-facing operations on parameters, layers and play requests: typed get and
// set by name hash with every result code (wrong kind, unknown name, no runtime, driven by a curve, held
// by the recorder, the checks in their order), triggers on bools and bools on triggers, damped setting;
// the layers' count, names and weights (also without a runtime), the reports of unusable layers; the
// current and next state, the running transition and the clips of either side with their weights; and
// play and cross-fade requests (the layer search, the not-given time that keeps a playing state, the
// refusals of layers that cannot be told to play); and the recorder: the ring of frames and its times, the
// contiguous state copy that serves in place, playback to a recorded time, a seek into a block too small
// for the frame (a block of the frame's size, the old one freed after the copy), frames dropped with the
// runtime they came from, and recording after a rewind keeping the new frames.

#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorManager.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/motion/MotionBindingTable.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "support/AnimatorTestController.h"
#include "support/EntityTestWorld.h"
#include "support/ReportCapture.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace vireo {
namespace {

// Receives the frame hook that registration hands out and ignores it. Animators therefore advance
// only when a test calls updateAlone, which keeps the times in these tests exact.
void animatorScriptTestSetHook(int, AnimatorFrameHook) {}

// Each test starts with a freshly built controller and one active animator that plays it. Tests
// that need an animator without a controller, or a second one on the same controller, get it from
// animatorOn.
class AnimatorScriptOperationsTest : public ::testing::Test {
protected:
    // The controller is built completely before an animator takes it, and the closing check stops
    // the test early if no runtime came of it.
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
    // The job queue outlives the world, so it is still there while the cleanup callbacks run.
    void TearDown() override {
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    // Makes an active entity with a transform and an animator. A null asset leaves the controller
    // unset and so gives an animator without a runtime; otherwise the controller is set before
    // activation.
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

    // Parameters, states and tags are addressed by the CRC-32 of their name, so tests hash names
    // the same way the animator's calls expect.
    static uint32_t id(const char* name) { return crc32OfString(name); }

    // A function that returns a value cannot use the fatal assertions, so a missing state is only
    // noted as a failure and a default report comes back. current = false asks for the next state,
    // which exists only during a transition.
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

// One call and the code it should return. The value is a float for every kind of call and is
// ignored by the two trigger calls.
struct ParameterCase {
    ParameterCall call;
    const char* name;
    float value;
    ParameterResult expected;
};

// Turns a table row into the matching call. The float is cut to an integer for SetInt, and for
// SetBool any value but 0 becomes 1.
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
    // Reached only if the call is none of the enumerators.
    return kParameterOk;
}

// Bools and triggers accept each other's setters, while floats and ints accept only their own. The
// reads after the loop show that refused calls left the values alone.
TEST_F(AnimatorScriptOperationsTest, SettersAnswerWithTheCodeOfTheKindAndNameAndChangeOnlyMatchingValues) {
    // The rows run in order on one animator. Each refused call on Speed or Count follows an
    // accepted one, so a refusal that still wrote would leave 9 or 1 instead of 2.5 in Speed, or 1
    // instead of 7 in Count.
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
    // Jump was raised through setBool, and resetTrigger lowers it again, so both ways reach the
    // same stored value.
    EXPECT_EQ(animator->resetTrigger(id("Jump")), kParameterOk);
    EXPECT_EQ(animator->getBool(id("Jump"), jump), kParameterOk);
    EXPECT_EQ(jump, 0);
}

// Every output starts at 5, so a zero afterwards can only have been written by the failing getter.
TEST_F(AnimatorScriptOperationsTest, FailedGettersYieldZeroWithTheirCode) {
    // Count is made non-zero so that a getter that converted it to a float would give 4, which the
    // check for 0 would catch.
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

    // Without a controller the name is not looked up: even Speed, which the test controller has,
    // answers with the code for no controller.
    AnimatorComponent* bare = animatorOn(nullptr);
    asFloat = 5.0f;
    EXPECT_EQ(bare->getFloat(id("Speed"), asFloat), kParameterNoController);
    EXPECT_EQ(asFloat, 0.0f);
    EXPECT_EQ(bare->setFloat(id("Speed"), 1.0f), kParameterNoController);
    EXPECT_EQ(bare->isParameterDrivenByCurve(id("Speed")), kParameterNoController);
}

// Only writing is refused. Reading still works, and the value is untouched by the refused setters.
TEST_F(AnimatorScriptOperationsTest, AParameterACurveDrivesRefusesEverySetterButCanBeRead) {
    // This reference leads into the controller's own binding table, not a copy, so the change
    // below applies to the animator that was already set up.
    ClipSet& clips = *controller->getMotionBindingTable()->clipSet;
    const int32_t lean = findValueIndex(controller->controller->valueLayout.get(), id("Lean"));
    // lean is used as an index into the parameter map, so both bounds are checked before the
    // write.
    ASSERT_GE(lean, 0);
    ASSERT_LT(static_cast<uint32_t>(lean), clips.parameterCount);
    // Giving Lean an entry in the map makes a curve its source. The runtime already exists by now,
    // so the setters have to see the change without a rebuild.
    clips.parameterMap[lean] = 0;
    EXPECT_EQ(animator->setFloat(id("Lean"), 1.0f), kParameterDrivenByCurve);
    // The curve is checked before the kind.
    EXPECT_EQ(animator->setInt(id("Lean"), 1), kParameterDrivenByCurve);
    float value = 3.0f;
    EXPECT_EQ(animator->getFloat(id("Lean"), value), kParameterOk);
    EXPECT_EQ(value, 0.0f);
    // The answer is a result code and not a bool: kParameterOk means that the parameter exists and
    // no curve drives it.
    EXPECT_EQ(animator->isParameterDrivenByCurve(id("Lean")), kParameterDrivenByCurve);
    EXPECT_EQ(animator->isParameterDrivenByCurve(id("Speed")), kParameterOk);
    EXPECT_EQ(animator->isParameterDrivenByCurve(id("Missing")), kParameterNotFound);
}

// Parameters are held during playback, and while recording when the speed is negative, which is a
// rewind. A negative speed with the recorder off holds nothing.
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
        // The mode is written straight into the field, so the lock can be checked without any
        // recorded frames.
        animator->recorderMode = c.mode;
        animator->setSpeed(c.speed);
        EXPECT_EQ(animator->setFloat(id("Speed"), 1.0f), c.expected) << c.mode;
        // A name that does not exist shows the order of the checks: while the recorder holds the
        // parameters the lock answers first, and only otherwise is the name found to be missing.
        EXPECT_EQ(animator->setBool(id("Missing"), 1),
                  c.expected == kParameterOk ? kParameterNotFound : kParameterLockedByRecorder);
    }
}

// The value moves by |delta| / (damp + |delta|) of the way from start to target. For a positive
// damp that share stays below 1, so the target is approached but not passed.
TEST_F(AnimatorScriptOperationsTest, ADampedSetMovesTheShareOfTheWayTheDeltaGivesAndNeverOvershoots) {
    struct DampCase {
        float start;
        float target;
        float damp;
        float delta;
    };
    // In the first row the share is 0.5 / (0.5 + 0.5) = 0.5, so 0 moves to 0.5. In the third the
    // delta counts by its size, 0.75 / (0.25 + 0.75) = 0.75, so 2 moves to 2 - 4 * 0.75 = -1. A
    // delta of 0 moves nothing.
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
        // The comparison is false for a NaN as well as for 0, so both take the share of 1 and land
        // on the target at once. Written as damp <= 0 with the branches swapped, a NaN would reach
        // the division.
        const float share = c.damp > 0.0f ? std::fabs(c.delta) / (c.damp + std::fabs(c.delta)) : 1.0f;
        float value = 0.0f;
        animator->getFloat(id("Speed"), value);
        EXPECT_NEAR(value, c.start + (c.target - c.start) * share, 1e-6f);
        // Compares distances from the start, so the check holds for rising and falling targets
        // alike.
        EXPECT_LE(std::fabs(value - c.start), std::fabs(c.target - c.start));
    }
}

// ---- layers ----

TEST_F(AnimatorScriptOperationsTest, LayersAnswerTheirNamesAndWeightsAndUnusableOnesAreReported) {
    // The count covers all layers of the controller, including layer 2, which the loop below shows
    // cannot be used.
    EXPECT_EQ(animator->getLayerCount(), 3);
    EXPECT_STREQ(animator->getLayerName(0).c_str(), "Base");
    EXPECT_STREQ(animator->getLayerName(1).c_str(), "Synced");
    EXPECT_EQ(animator->getLayerWeight(1), 0.5f);
    animator->setLayerWeight(1, 0.75f);
    EXPECT_EQ(animator->getLayerWeight(1), 0.75f);
    // With three layers, -1 and 3 lie outside the range, while 2 exists but is unusable. All three
    // must be turned down in the same way.
    for (int32_t layer : {-1, 2, 3}) {
        // A new capture for each layer keeps one layer's reports from counting for the next.
        ReportCapture reports;
        EXPECT_FALSE(animator->checkLayerIndex(layer));
        EXPECT_STREQ(animator->getLayerName(layer).c_str(), "");
        EXPECT_FALSE(animator->isInTransition(layer));
        EXPECT_GE(reports.count(), 1u) << layer;
    }

    // Without a runtime, layer 0 answers weight 1 and a higher one 0, and nothing is reported. A
    // missing controller is a normal condition here, unlike a wrong layer index.
    AnimatorComponent* bare = animatorOn(nullptr);
    ReportCapture quiet;
    EXPECT_EQ(bare->getLayerCount(), 0);
    EXPECT_EQ(bare->getLayerWeight(0), 1.0f);
    EXPECT_EQ(bare->getLayerWeight(1), 0.0f);
    EXPECT_FALSE(bare->checkLayerIndex(0));
    EXPECT_EQ(quiet.count(), 0u);
}

// The normalized time here equals the seconds played: 0.125 + 0.25 = 0.375.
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
    // A marker that must survive the failing call. Callers may rely on a false answer leaving
    // their record alone.
    next.firstId = 77;
    EXPECT_FALSE(animator->getStateInfo(0, false, next));
    EXPECT_EQ(next.firstId, 77u);
    LayerTransitionReport transition;
    EXPECT_FALSE(animator->getTransitionInfo(0, transition));
}

// Setting Grounded lets the controller move from Idle to Run. The checks need a moment in the
// middle of that transition, where both states still have a share.
TEST_F(AnimatorScriptOperationsTest, ARunningTransitionReportsItsIdsAndBothSidesTheirClips) {
    animator->updateAlone(0.1f);
    ASSERT_EQ(animator->setBool(id("Grounded"), 1), kParameterOk);
    animator->updateAlone(0.1f);
    animator->updateAlone(0.1f);
    ASSERT_TRUE(animator->isInTransition(0));
    LayerTransitionReport transition;
    ASSERT_TRUE(animator->getTransitionInfo(0, transition));
    // A transition defined in the controller carries ids of its own, unlike one started by a
    // cross-fade request, which reports 0.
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
    // Layer 1 is expected to follow layer 0's transition, so its clips are held against the same
    // transition time. Its layer weight of 0.5 does not enter these clip weights.
    const SideCase sides[] = {{0, true, 0}, {0, false, 1}, {1, true, 3}, {1, false, 4}};
    float total = 0.0f;
    for (const SideCase& side : sides) {
        DynamicArray<ClipWeight> clips;
        ASSERT_TRUE(animator->getClipWeights(side.layer, side.current, clips));
        ASSERT_EQ(clips.size(), 1u);
        // Clip ids in the test controller are two apart, so clip 3 has the base id plus 6.
        EXPECT_EQ(clips[0].clip.instanceId, kAnimatorTestClipIdBase + 2 * side.clip);
        // Only layer 0 is summed: its two sides have to share the full weight of 1 between them.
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
    // The layer is left open, so the one that has the state is searched for. The state starts at a
    // normalized time of 0.5, and with a fade length of 0 it replaces Idle without a transition.
    animator->play(AnimatorPlayRequest{kPlayAnyLayer, animatorTestStateId("Wave"), 0.5f, 0.0f, 0.0f});
    // Only recorded until the state machines step.
    EXPECT_EQ(state(0).firstId, animatorTestStateId("Idle"));
    animator->updateAlone(0.2f);
    EXPECT_EQ(state(0).firstId, animatorTestStateId("Wave"));
    // The start time is applied and the same update then advances it by its whole 0.2, which gives
    // 0.7.
    EXPECT_FLOAT_EQ(state(0).normalizedTime, 0.5f + 0.2f);
    EXPECT_FALSE(animator->isInTransition(0));
}

TEST_F(AnimatorScriptOperationsTest, ACrossFadeRunsATransitionThatNoStateRecordNames) {
    animator->updateAlone(0.1f);
    // The state is named by the hash of its short name here, while the play test above uses
    // animatorTestStateId. Requests accept either form.
    animator->play(AnimatorPlayRequest{0, id("Run"), 0.0f, 0.5f, 0.0f});
    animator->updateAlone(0.1f);
    ASSERT_TRUE(animator->isInTransition(0));
    EXPECT_EQ(state(0, false).firstId, animatorTestStateId("Run"));
    LayerTransitionReport transition;
    ASSERT_TRUE(animator->getTransitionInfo(0, transition));
    // The request itself made this transition, so there is no record in the controller to take ids
    // from.
    EXPECT_EQ(transition.firstId, 0u);
    EXPECT_EQ(transition.secondId, 0u);
    // A quarter of Idle's normalized time has passed of a half.
    EXPECT_NEAR(transition.normalizedTime, 0.1f / 0.5f, 1e-5f);
    // With the step above, 0.6 has passed by the end of the loop, more than the fade's 0.5, so Run
    // must be the current state.
    for (int i = 0; i < 5; ++i) {
        animator->updateAlone(0.1f);
    }
    EXPECT_FALSE(animator->isInTransition(0));
    EXPECT_EQ(state(0).firstId, animatorTestStateId("Run"));
}

// A request without a time for a state that already plays must not disturb it: 0.3 + 0.1 = 0.4.
// The same request with time 0 starts it again, so the next step gives 0 + 0.1 = 0.1.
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
    // The update that applies this request does not add its own 0.125: the result is 0.25 and not
    // 0.375, unlike a request that names the state.
    EXPECT_FLOAT_EQ(state(0).normalizedTime, 0.25f);
}

// A refused request has to be reported and then forgotten, so the later update must still find
// Idle playing.
TEST_F(AnimatorScriptOperationsTest, RequestsALayerCannotTakeAreReportedAndChangeNothing) {
    struct RefusedCase {
        int32_t layer;
        uint32_t stateId;
    };
    // Wave is a state that layer 0 can play, so in the first three rows it is the layer that
    // causes the refusal: 1 is synced, 2 is unusable and 7 is out of range. In the last row no
    // layer has the state.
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
    // Requests take effect only at an update, so without this step one that was wrongly kept would
    // go unnoticed.
    animator->updateAlone(0.1f);
    EXPECT_EQ(state(0).firstId, animatorTestStateId("Idle"));
    EXPECT_FALSE(animator->isInTransition(0));
}

// ---- the recorder ----

// Hands out blocks of the sizes asked for and remembers them; refuses everything once told to.
class SizedTestAllocator final : public AnimationAllocator {
public:
    // Frees what a test leaves behind; the tests do not hand back the last block they hold.
    ~SizedTestAllocator() {
        for (const auto& entry : live) {
            std::free(entry.first);
        }
    }
    // A null answer stands for running out of memory. The allocation is rounded up to a multiple
    // of the alignment, as aligned_alloc expects: 100 bytes at an alignment of 16 become 112.
    void* allocate(size_t size, size_t alignment) override {
        if (refuse) {
            return nullptr;
        }
        void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        // Remembers the size asked for, not the rounded one, so tests can compare it exactly with
        // a measured state size.
        live[block] = size;
        return block;
    }
    // Frees only blocks that are still in the map. A pointer it does not know, or one given back
    // twice, is ignored, so tests judge ownership by looking at live.
    void deallocate(void* block) override {
        if (live.erase(block) != 0) {
            std::free(block);
        }
    }
    std::map<void*, size_t> live;
    bool refuse = false;
};

// Every link of the state tree points into [block, block + size).
void expectLinksInside(const AvatarEvaluationState& state, uint32_t size) {
    // The state itself is taken as the start of the block, so this works only for a state placed
    // at the very beginning of its block.
    const auto* begin = reinterpret_cast<const uint8_t*>(&state);
    auto inside = [&](const void* p) {
        const auto* q = static_cast<const uint8_t*>(p);
        return q >= begin && q < begin + size;
    };
    const ControllerEvaluationState* controller = state.controllerState.get();
    // Fatal because the lines below read through this pointer. It ends only this helper, and the
    // calling test goes on.
    ASSERT_TRUE(inside(controller));
    EXPECT_TRUE(inside(controller->stateMachines.get()));
    // Follows the first machine only; links of further machines are not checked.
    EXPECT_TRUE(inside(controller->stateMachines.get()[0].get()));
    EXPECT_TRUE(inside(controller->layerWeights.get()));
    EXPECT_TRUE(inside(controller->layers.get()));
    const AnimationValueSet* parameters = controller->parameterValues.get();
    ASSERT_TRUE(inside(parameters));
    EXPECT_TRUE(inside(parameters->floats.data.get()));
    EXPECT_TRUE(inside(parameters->ints.data.get()));
    EXPECT_TRUE(inside(parameters->bools.data.get()));
}

// Frames are stored in a ring: once it is full, a new frame takes the slot of the oldest.
TEST_F(AnimatorScriptOperationsTest, ABoundedRecordingKeepsTheNewestFramesAndFindsFramesByTime) {
    const AvatarEvaluationState& state = *animator->getRuntime().evaluationState;
    AnimatorRecorder recorder(getAnimatorStateAllocator());
    recorder.start(3);
    // The first frame is at 0 whatever its delta; each later one a delta after the one before.
    const float deltas[] = {5.0f, 0.1f, 0.1f, 0.1f, 0.1f};
    for (float delta : deltas) {
        recorder.record(delta, state);
    }
    // With three slots, the five frames go to slots 0, 1, 2, 0 and 1. The newest is therefore in
    // slot 1 and the oldest one left, at 0.2, in slot 2. firstIndex may be larger than lastIndex,
    // so a walk over the frames has to wrap.
    EXPECT_EQ(recorder.firstIndex, 2);
    EXPECT_EQ(recorder.lastIndex, 1);
    EXPECT_FLOAT_EQ(recorder.getStartTime(), 0.2f);
    EXPECT_FLOAT_EQ(recorder.getStopTime(), 0.4f);
    struct FindCase {
        float time;
        float found;
    };
    // The frame found is the last one not after the time asked for, so 0.35 gives 0.3. Times
    // outside the recording give the nearest end: -1 the oldest frame, 9 the newest.
    const FindCase cases[] = {{-1.0f, 0.2f}, {0.25f, 0.2f}, {0.35f, 0.3f}, {9.0f, 0.4f}};
    for (const FindCase& c : cases) {
        const RecordedFrame* frame = recorder.findFrame(c.time);
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(frame->time, c.found) << c.time;
    }
}

TEST_F(AnimatorScriptOperationsTest, ARecordingIsStartedBeforeItRecordsAndHoldsAtMostTenThousandFrames) {
    const AvatarEvaluationState& state = *animator->getRuntime().evaluationState;
    AnimatorRecorder recorder(getAnimatorStateAllocator());
    {
        ReportCapture reports;
        // Recording before start is reported and keeps no frame, so the start time stays at the
        // value for no time.
        recorder.record(0.1f, state);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_TRUE(recorder.isEmpty());
        EXPECT_EQ(recorder.getStartTime(), kRecorderNoTime);
    }
    // A capacity of 0 asks for no bound, as startRecording(0) does in the tests below.
    recorder.start(0);
    EXPECT_EQ(recorder.capacity, kRecorderUnbounded);
    ReportCapture reports;
    // One frame above the limit is reported once and lowered to the limit; the recording is still
    // started.
    recorder.start(kRecorderMaximumFrames + 1);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(recorder.capacity, kRecorderMaximumFrames);
}

// The copy holds the whole state tree in one block with its links pointing into that block, so it
// can be used as it is. The second half checks this by letting an animator run on such a block.
TEST_F(AnimatorScriptOperationsTest, AContiguousCopyOfTheStateServesInPlace) {
    ASSERT_EQ(animator->setFloat(id("Speed"), 1.25f), kParameterOk);
    animator->updateAlone(0.2f);
    SizedTestAllocator allocator;
    uint32_t size = 0;
    AvatarEvaluationState* copy =
        copyEvaluationState(*animator->getRuntime().evaluationState, allocator, size);
    ASSERT_NE(copy, nullptr);
    // One block of exactly the reported size: no part of the tree was allocated separately.
    EXPECT_EQ(allocator.live.size(), 1u);
    EXPECT_EQ(allocator.live.begin()->second, size);
    expectLinksInside(*copy, size);
    const ControllerEvaluationState& copied = *copy->controllerState.get();
    EXPECT_EQ(copied.parameterValues.get()->floats[0], 1.25f);
    // Speed, the 0.2 of the update and the layer weight are not zero, so a block that was laid out
    // but not filled would fail here.
    EXPECT_FLOAT_EQ(copied.stateMachines.get()[0].get()->currentTime, 0.2f);
    EXPECT_EQ(copied.layerWeights.get()[1], 0.5f);

    // A second animator, re-packed into one block by its recording, steps like the first.
    AnimatorComponent* packed = animatorOn(controller);
    // Starting a recording moves the runtime's state into a single block and sets stateBlockSize.
    // Stopping the recorder afterwards leaves the animator to step normally on the packed state.
    packed->startRecording(0);
    ASSERT_NE(packed->stateBlockSize, 0u);
    expectLinksInside(*packed->getRuntime().evaluationState, packed->stateBlockSize);
    packed->stopRecorder();
    AnimatorComponent* plain = animatorOn(controller);
    for (AnimatorComponent* each : {packed, plain}) {
        each->setBool(id("Grounded"), 1);
        each->updateAlone(0.1f);
        each->updateAlone(0.1f);
    }
    LayerStateReport a;
    LayerStateReport b;
    // Asks for the next state, so both animators must be in the transition. Their times are
    // compared exactly, because the same steps on the same values should round the same way.
    ASSERT_TRUE(packed->getStateInfo(0, false, a));
    ASSERT_TRUE(plain->getStateInfo(0, false, b));
    EXPECT_EQ(a.firstId, b.firstId);
    EXPECT_EQ(a.normalizedTime, b.normalizedTime);
}

// Playback restores the frame at or before the time that was set, and the next update plays the
// remainder up to that time.
TEST_F(AnimatorScriptOperationsTest, PlaybackReturnsToTheLastFrameBeforeTheTimeAndPlaysTheRest) {
    animator->startRecording(0);
    // Count numbers the frames, so a restored frame can be recognised. The first frame is at 0, so
    // the hundredth is at 0.99 and not at 1.
    for (int32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(animator->setInt(id("Count"), i), kParameterOk);
        animator->updateAlone(0.01f);
    }
    EXPECT_FLOAT_EQ(animator->getRecorderStartTime(), 0.0f);
    EXPECT_NEAR(animator->getRecorderStopTime(), 0.99f, 1e-4f);
    animator->stopRecorder();
    animator->startPlayback();
    EXPECT_EQ(animator->setInt(id("Count"), 500), kParameterLockedByRecorder);
    // Frame i holds Count i and Idle at 0.01 (i + 1).
    animator->setPlaybackTime(0.405f);
    EXPECT_FLOAT_EQ(animator->getPlaybackTime(), 0.405f);
    int32_t count = 0;
    EXPECT_EQ(animator->getInt(id("Count"), count), kParameterOk);
    // 0.405 lies between frame 40 at 0.40 and frame 41 at 0.41, so frame 40 is restored.
    EXPECT_EQ(count, 40);
    EXPECT_NEAR(state(0).normalizedTime, 0.41f, 1e-4f);
    // The delta of 0.5 is not what advances the state in playback. Only the 0.005 between the
    // frame and the requested time is played, which takes Idle from 0.41 to 0.415.
    animator->updateAlone(0.5f);
    EXPECT_NEAR(state(0).normalizedTime, 0.41f + (0.405f - 0.4f), 1e-4f);
    animator->stopRecorder();
    EXPECT_EQ(animator->getPlaybackTime(), kRecorderNoTime);
}

// Goes through a failed allocation, a successful replacement and a reuse. blockSize is passed in
// and out and has to describe the block that is held after each call.
TEST_F(AnimatorScriptOperationsTest, ASeekIntoASmallerBlockTakesABlockOfTheFramesSizeBeforeFreeingTheOld) {
    const AvatarEvaluationState& source = *animator->getRuntime().evaluationState;
    const uint32_t needed = measureEvaluationState(source);
    SizedTestAllocator allocator;
    // Half of what the state needs, so the block cannot be reused and a new one must be requested.
    uint32_t blockSize = needed / 2;
    auto* small = static_cast<AvatarEvaluationState*>(allocator.allocate(blockSize, kStateBlockAlignment));
    allocator.refuse = true;
    // When no new block is to be had, the call answers null and leaves the old block and its size
    // as they were. This is why the old block may be freed only after the new one has been
    // obtained.
    EXPECT_EQ(placeEvaluationState(source, small, blockSize, allocator), nullptr);
    EXPECT_EQ(blockSize, needed / 2);
    EXPECT_EQ(allocator.live.count(small), 1u);
    allocator.refuse = false;
    AvatarEvaluationState* placed = placeEvaluationState(source, small, blockSize, allocator);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(blockSize, needed);
    // A single live block shows that the old one was given back, and its size is exactly what the
    // state needs.
    ASSERT_EQ(allocator.live.size(), 1u);
    EXPECT_EQ(allocator.live.begin()->first, placed);
    EXPECT_EQ(allocator.live.begin()->second, needed);
    expectLinksInside(*placed, blockSize);
    // A block with room is reused.
    EXPECT_EQ(placeEvaluationState(source, placed, blockSize, allocator), placed);
    EXPECT_EQ(allocator.live.size(), 1u);
}

// Recorded frames are copies of one runtime's state, so they are dropped when that runtime is
// released.
TEST_F(AnimatorScriptOperationsTest, RecordedFramesGoWithTheRuntimeTheyWereTakenFrom) {
    animator->startRecording(0);
    animator->updateAlone(0.1f);
    animator->updateAlone(0.1f);
    ASSERT_NE(animator->getRecorderStopTime(), kRecorderNoTime);
    animator->releaseRuntime();
    EXPECT_EQ(animator->getRecorderStartTime(), kRecorderNoTime);
    EXPECT_EQ(animator->getRecorderStopTime(), kRecorderNoTime);
    // The next update rebuilds the runtime and the recording goes on from there.
    animator->updateAlone(0.1f);
    // The recorder is still on, but its times start over: the first frame taken from the new
    // runtime is at 0.
    EXPECT_FLOAT_EQ(animator->getRecorderStartTime(), 0.0f);
}

// A rewind makes the frame it reaches the end of the recording. Frames recorded afterwards follow
// it and replace what used to come later.
TEST_F(AnimatorScriptOperationsTest, RecordingAfterARewindKeepsTheNewFramesAfterTheFrameRewoundTo) {
    animator->startRecording(0);
    // Leaves ten frames at 0 to 0.9, with Count equal to the frame's number.
    for (int32_t i = 0; i < 10; ++i) {
        animator->setInt(id("Count"), i);
        animator->updateAlone(0.1f);
    }
    // Back from 0.9 by 0.5: to the frame at 0.4; nothing is recorded while rewinding.
    animator->setSpeed(-1.0f);
    animator->updateAlone(0.5f);
    int32_t count = 0;
    animator->getInt(id("Count"), count);
    EXPECT_EQ(count, 4);
    // The speed has to be positive again before Count is set, because a rewinding recorder refuses
    // every setter.
    animator->setSpeed(1.0f);
    ASSERT_EQ(animator->setInt(id("Count"), 42), kParameterOk);
    animator->updateAlone(0.1f);
    // The new frame comes 0.1 after the one at 0.4. A stop time of 0.9 here would mean that the
    // old frames from 0.5 on were still kept.
    EXPECT_NEAR(animator->getRecorderStopTime(), 0.5f, 1e-5f);
    animator->stopRecorder();
    animator->startPlayback();
    // A time far past the end gives the last frame. Its Count must be the 42 set after the rewind,
    // not the 9 of the old last frame.
    animator->setPlaybackTime(100.0f);
    animator->getInt(id("Count"), count);
    EXPECT_EQ(count, 42);
}

} // namespace
} // namespace vireo
