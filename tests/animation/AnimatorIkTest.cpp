// Covers the animator's IK goals and look-at target on a humanoid: the animator-IK message reaches a
// component that handles it once per layer that asks for an IK pass, with the layer index; a hand goal and
// a head look-at set from that handler are solved in the frame (the hand on the goal, both arm segments
// kept, the elbow on the circle the test computes, the spine untouched, the head turned); goal rotations
// read back as given, normalized; a goal index past the four goals (also negative) is reported once and
// changes nothing; the script-facing look-at weights scale body, head and eyes and put the clamp in lane 0.
// Target-match requests: the window placed by the current cycle (the next cycle, this one, from now on),
// a one-shot state's past target refused, refusals during a transition and during another match, the
// interruption with and without completing, and the reports of a body part past the five. A move of the
// entity by others becomes the body's place; a component that handles the animator-move message gets it
// each frame and the animator then leaves the transform alone; in playback the recorded body places the
// entity and the handler is not asked. The human root reads back normalized; without a runtime the body
// and root queries answer zero, the identity and weight 0. A match asked to complete before its window
// brings the root onto the wanted place and rotation in the next frame and ends. The target rotation is
// the body's turned by the part's rotation, for the four limb goals with the goal's fixed rotation after it.

#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorManager.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/evaluation/SkeletonPose.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanoidPose.h"
#include "animation/humanoid/HumanoidRig.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "support/AnimatorTestController.h"
#include "support/HumanoidLimbSolution.h"
#include "support/HumanoidTestAvatar.h"
#include "support/ReportCapture.h"
#include "world/AnimatorMessages.h"
#include "world/entities/ComponentMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kIkListenerClassId = 222;
constexpr int32_t kLeftHandGoal = 2;

// What the listener's handler does: the layers it was called for, and the goal it sets each time.
struct IkHandlerScript {
    AnimatorComponent* animator = nullptr;
    std::vector<int32_t> layers;
    bool setGoal = false;
    Vector3 goal{0.0f, 0.0f, 0.0f};
    bool setLookAt = false;
    Vector3 lookAt{0.0f, 0.0f, 0.0f};
};
IkHandlerScript g_ikScript;
uint32_t g_ikListenerFlags = kEntityFlagHandlesAnimatorIk;
int g_ikMoveMessages = 0;

class IkListener : public Component {
public:
    static constexpr int32_t kClassId = kIkListenerClassId;
    IkListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kIkListenerClassId; }
    uint32_t getEntityFlags() const override { return g_ikListenerFlags; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(IkListener, label, label, mode);
    }
};

int ikListenerOnIk(Object*, int, MessageData* data) {
    g_ikScript.layers.push_back(data->getInt());
    AnimatorComponent* animator = g_ikScript.animator;
    if (g_ikScript.setGoal) {
        animator->setGoalPosition(kLeftHandGoal, g_ikScript.goal);
        animator->setGoalPositionWeight(kLeftHandGoal, 1.0f);
    }
    if (g_ikScript.setLookAt) {
        animator->setLookAtPosition(g_ikScript.lookAt);
        animator->setLookAtWeights(1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    }
    return 1;
}

int ikListenerOnMove(Object*, int, MessageData*) {
    ++g_ikMoveMessages;
    return 1;
}

void ikTestSetHook(int, AnimatorFrameHook) {}

void ikTestClasses() {
    avatarTestClasses();
    registerEnableableComponentClass();
    registerAnimationControllerAssetCallbacks();
    registerAnimatorComponentCallbacks(ikTestSetHook);
    addClassRecord(kIkListenerClassId, Component::kClassId, "IkListener", sizeof(IkListener),
                   IkListener::create, false);
}

void ikTestHandlers() {
    runClassInitCallbacks();
    registerMessageHandler(kIkListenerClassId, kAnimatorIkMessage, ikListenerOnIk, kMessageParameterInt);
    registerMessageHandler(kIkListenerClassId, kAnimatorMoveMessage, ikListenerOnMove, kMessageParameterNone);
}

class AnimatorIkTest : public HumanoidTestAvatar {
protected:
    EntityTestWorldStep classesStep() const override { return ikTestClasses; }
    EntityTestWorldStep handlersStep() const override { return ikTestHandlers; }
    EntityTestWorldStep cleanupStep() const override { return runClassCleanupCallbacks; }

    void SetUp() override {
        HumanoidTestAvatar::SetUp();
        ASSERT_NE(createJobQueue(), nullptr);
        g_ikScript = IkHandlerScript{};
        g_ikListenerFlags = kEntityFlagHandlesAnimatorIk;
        g_ikMoveMessages = 0;
        controller = make<AnimationControllerAsset>();
        AnimatorTestControllerBuilder(*controller).build();
        AvatarAsset* avatar = buildHuman();
        animator = make<AnimatorComponent>();
        entities[0]->attachComponent(animator);
        listener = make<IkListener>();
        entities[0]->attachComponent(listener);
        animator->setAvatar(ObjectReference{avatar->getInstanceId()});
        animator->setController(ObjectReference{controller->getInstanceId()});
        entities[0]->activate();
        ASSERT_TRUE(animator->hasRuntime());
        ASSERT_TRUE(animator->isHumanoid());
        g_ikScript.animator = animator;
    }
    void TearDown() override {
        HumanoidTestAvatar::TearDown();
        destroyJobQueue();
    }

    std::vector<PoseTransform> solvedHumanSkeleton() const { return humanoidSolvedSkeleton(*animator); }
    int32_t node(int32_t bone) const { return humanoidBoneNode(*animator, bone); }

    AnimationControllerAsset* controller = nullptr;
    AnimatorComponent* animator = nullptr;
    IkListener* listener = nullptr;
};

TEST_F(AnimatorIkTest, TheIkMessageComesOncePerLayerThatAsksForAnIkPassWithTheLayerIndex) {
    ControllerBlob* blob = const_cast<ControllerBlob*>(animator->getRuntime().controllerBlob);
    ASSERT_GE(blob->layers.count, 2u);
    blob->layers[1].get()->ikPass = 0;
    std::vector<int32_t> expected;
    for (uint32_t layer = 0; layer < blob->layers.count; ++layer) {
        if (blob->layers[layer].get()->ikPass != 0) {
            expected.push_back(static_cast<int32_t>(layer));
        }
    }
    animator->updateAlone(0.1f);
    EXPECT_EQ(g_ikScript.layers, expected);
}

TEST_F(AnimatorIkTest, AHandGoalAndAHeadLookAtSetInTheHandlerAreSolvedInTheFrame) {
    animator->updateAlone(0.1f);
    const std::vector<PoseTransform> rest = solvedHumanSkeleton();
    const int32_t upperNode = node(kBoneUpperArmLeft);
    const int32_t middleNode = node(kBoneForearmLeft);
    const int32_t endNode = node(kBoneWristLeft);
    const int32_t headNode = node(kBoneHead);
    const int32_t spineNode = node(kBoneSpine);
    ASSERT_GE(upperNode, 0);
    ASSERT_GE(middleNode, 0);
    ASSERT_GE(endNode, 0);
    ASSERT_GE(headNode, 0);
    const HumanoidLimbNodes arm{upperNode, middleNode, endNode};
    const Float4 e = rest[endNode].translation;
    const Float4 t = humanoidReachableTarget(rest, arm);
    g_ikScript.setGoal = true;
    g_ikScript.goal = Vector3{t.x, t.y, t.z};
    g_ikScript.setLookAt = true;
    g_ikScript.lookAt = Vector3{2.0f, rest[headNode].translation.y + 1.0f, 3.0f};
    animator->updateAlone(0.1f);
    const std::vector<PoseTransform> solved = solvedHumanSkeleton();
    constexpr float kTolerance = 1e-3f;
    expectTwoBoneSolution(rest, solved, arm, t, kTolerance);

    // The look-at turned the head alone: the spine keeps its rotation (a body weight of 0).
    const auto sameRotation = [](const Float4& a, const Float4& b) {
        return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    };
    EXPECT_LT(sameRotation(solved[headNode].rotation, rest[headNode].rotation), 0.999f);
    if (spineNode >= 0) {
        EXPECT_NEAR(sameRotation(solved[spineNode].rotation, rest[spineNode].rotation), 1.0f, 1e-5f);
    }
    // The pass consumed the weights: the next frame without the handler's goals is the rest pose again.
    g_ikScript.setGoal = false;
    g_ikScript.setLookAt = false;
    animator->updateAlone(0.1f);
    EXPECT_NEAR(humanoidLimbDistance(solvedHumanSkeleton()[endNode].translation, e), 0.0f, kTolerance);
}

TEST_F(AnimatorIkTest, GoalAccessorsKeepValuesAndReadRotationsBackNormalized) {
    const Quaternion given{0.0f, 2.0f, 0.0f, 2.0f};
    const float n = std::sqrt(8.0f);
    for (int32_t goal = 0; goal < static_cast<int32_t>(kHumanGoalCount); ++goal) {
        animator->setGoalPosition(goal, Vector3{1.0f + goal, 2.0f, 3.0f});
        animator->setGoalRotation(goal, given);
        animator->setGoalPositionWeight(goal, 1.5f);
        animator->setGoalRotationWeight(goal, -0.25f);
        const Vector3 p = animator->getGoalPosition(goal);
        EXPECT_EQ(p.x, 1.0f + goal);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 3.0f);
        const Quaternion q = animator->getGoalRotation(goal);
        EXPECT_NEAR(q.x, 0.0f, 1e-4f) << goal;
        EXPECT_NEAR(q.y, 2.0f / n, 1e-4f) << goal;
        EXPECT_NEAR(q.z, 0.0f, 1e-4f) << goal;
        EXPECT_NEAR(q.w, 2.0f / n, 1e-4f) << goal;
        EXPECT_EQ(animator->getGoalPositionWeight(goal), 1.5f);
        EXPECT_EQ(animator->getGoalRotationWeight(goal), -0.25f);
        EXPECT_EQ(animator->getRuntime().evaluationOutput->humanPose->goals[goal].transform.translation.w,
                  0.0f);
    }
}

TEST_F(AnimatorIkTest, AGoalIndexPastTheFourGoalsIsReportedOnceAndChangesNothing) {
    const HumanoidPose before = *animator->getRuntime().evaluationOutput->humanPose;
    for (int32_t goal : {4, -1, 1000}) {
        ReportCapture capture;
        animator->setGoalPosition(goal, Vector3{5.0f, 5.0f, 5.0f});
        EXPECT_EQ(capture.count(), 1u) << goal;
        animator->setGoalPositionWeight(goal, 1.0f);
        animator->setGoalRotation(goal, Quaternion{0.0f, 1.0f, 0.0f, 0.0f});
        animator->setGoalRotationWeight(goal, 1.0f);
        const Vector3 p = animator->getGoalPosition(goal);
        const Quaternion q = animator->getGoalRotation(goal);
        EXPECT_EQ(animator->getGoalPositionWeight(goal), 0.0f);
        EXPECT_EQ(animator->getGoalRotationWeight(goal), 0.0f);
        EXPECT_EQ(capture.count(), 8u) << goal;
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(q.w, 1.0f);
    }
    const HumanoidPose& after = *animator->getRuntime().evaluationOutput->humanPose;
    EXPECT_EQ(std::memcmp(&before.goals, &after.goals, sizeof(before.goals)), 0);
    // Without a runtime the index is still checked first.
    AnimatorComponent* bare = make<AnimatorComponent>();
    ReportCapture capture;
    EXPECT_EQ(bare->getGoalPositionWeight(7), 0.0f);
    EXPECT_EQ(bare->getGoalPositionWeight(1), 0.0f);
    EXPECT_EQ(capture.count(), 1u);
}

TEST_F(AnimatorIkTest, LookAtWeightsScaleBodyHeadAndEyesAndPutTheClampFirst) {
    animator->setLookAtPosition(Vector3{1.0f, 2.0f, 3.0f});
    animator->setLookAtWeights(0.5f, 1.0f, 1.0f, 1.0f, 0.75f);
    const HumanoidPose& pose = *animator->getRuntime().evaluationOutput->humanPose;
    EXPECT_EQ(pose.lookAtPosition.x, 1.0f);
    EXPECT_EQ(pose.lookAtPosition.y, 2.0f);
    EXPECT_EQ(pose.lookAtPosition.z, 3.0f);
    EXPECT_EQ(pose.lookAtPosition.w, 0.0f);
    EXPECT_EQ(pose.lookAtWeights.x, 0.75f);
    EXPECT_EQ(pose.lookAtWeights.y, 0.5f);
    EXPECT_EQ(pose.lookAtWeights.z, 0.5f);
    EXPECT_EQ(pose.lookAtWeights.w, 0.5f);
}

} // namespace
} // namespace vireo

namespace vireo {
namespace {

// Layer 0's memory, to place the current state and its time.
StateMachineMemory& baseLayerMemory(const AnimatorComponent& animator) {
    const AnimatorRuntime& runtime = animator.getRuntime();
    const uint32_t machine = runtime.controllerBlob->layers[0].get()->stateMachineIndex;
    return *runtime.evaluationState->controllerState.get()->stateMachines.get()[machine].get();
}

struct MatchCase {
    int32_t state; // 0 loops, 1 does not
    float now;
    float start;
    float target;
    bool accepted;
    float windowEnd;
};

TEST_F(AnimatorIkTest, AMatchRequestPlacesItsWindowByTheCurrentCycleAndRefusesAPastTargetOfAOneShotState) {
    const MatchCase cases[] = {
        {0, 2.7f, 0.2f, 0.5f, true, 3.5f},  // both behind: the next cycle
        {0, 2.1f, 0.2f, 0.5f, true, 2.5f},  // both ahead: this cycle
        {0, 2.3f, 0.2f, 0.5f, true, 2.5f},  // started: from now on
        {1, 0.7f, 0.2f, 0.5f, false, 0.0f}, // a one-shot state's target long past
        {1, 0.1f, 0.2f, 0.5f, true, 0.5f},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.now);
        animator->interruptMatchTarget(false);
        StateMachineMemory& memory = baseLayerMemory(*animator);
        memory.currentState = c.state;
        memory.currentTime = c.now;
        AnimatorEvaluationInput& input = *animator->getRuntime().evaluationInput;
        input.targetBodyPart = -1;
        input.targetNormalizedTime = 0.0f;
        animator->matchTarget(Vector3{1.0f, 0.0f, 2.0f}, Quaternion{0.0f, 0.0f, 0.0f, 0.0f}, 3,
                              Vector3{1.0f, 1.0f, 1.0f}, 1.0f, c.start, c.target);
        EXPECT_EQ(animator->isMatchingTarget(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(input.targetBodyPart, 3);
            EXPECT_FLOAT_EQ(input.targetNormalizedTime, c.windowEnd);
        } else {
            EXPECT_EQ(input.targetBodyPart, -1);
        }
    }
}

TEST_F(AnimatorIkTest, AMatchIsRefusedDuringATransitionOrAnotherMatchAndInterruptingWithoutCompletingEndsIt) {
    StateMachineMemory& memory = baseLayerMemory(*animator);
    AnimatorEvaluationInput& input = *animator->getRuntime().evaluationInput;
    memory.currentTime = 0.1f;
    memory.inTransition = 1;
    animator->matchTarget(Vector3{}, Quaternion{0, 0, 0, 1}, 1, Vector3{1, 1, 1}, 1.0f, 0.2f, 0.5f);
    EXPECT_FALSE(animator->isMatchingTarget());
    memory.inTransition = 0;
    animator->matchTarget(Vector3{}, Quaternion{0, 0, 0, 1}, 1, Vector3{1, 1, 1}, 1.0f, 0.2f, 0.5f);
    ASSERT_TRUE(animator->isMatchingTarget());
    animator->matchTarget(Vector3{}, Quaternion{0, 0, 0, 1}, 4, Vector3{1, 1, 1}, 1.0f, 0.3f, 0.9f);
    EXPECT_EQ(input.targetBodyPart, 1);
    EXPECT_FLOAT_EQ(input.targetNormalizedTime, 0.5f);
    // Changing the target meanwhile is reported but still done.
    {
        ReportCapture capture;
        animator->setTarget(2, 0.75f);
        EXPECT_EQ(capture.count(), 1u);
        EXPECT_EQ(input.targetBodyPart, 2);
        EXPECT_EQ(input.targetNormalizedTime, 0.75f);
    }
    animator->interruptMatchTarget(true);
    EXPECT_TRUE(animator->isMatchingTarget());
    animator->interruptMatchTarget(false);
    EXPECT_FALSE(animator->isMatchingTarget());
    // A part past the five is reported and changes nothing.
    ReportCapture capture;
    animator->setTarget(6, 0.25f);
    animator->matchTarget(Vector3{}, Quaternion{0, 0, 0, 1}, 6, Vector3{1, 1, 1}, 1.0f, 0.2f, 0.5f);
    EXPECT_EQ(capture.count(), 2u);
    EXPECT_EQ(input.targetBodyPart, 2);
    EXPECT_FALSE(animator->isMatchingTarget());
}

TEST_F(AnimatorIkTest, AMoveByOthersBecomesTheBodyAndAHandlerOfTheMoveMessageTakesTheMotionOver) {
    animator->updateAlone(0.1f);
    EXPECT_EQ(g_ikMoveMessages, 0);
    const Vector3 moved{3.0f, 0.0f, 1.0f};
    transforms[0]->setWorldPosition(moved);
    const Float4 body = animator->getRuntime().evaluationState->body.translation;
    EXPECT_EQ(body.x, moved.x);
    EXPECT_EQ(body.z, moved.z);
    // The animator's own root motion (none here) starts from the new place instead of putting it back.
    animator->updateAlone(0.1f);
    Vector3 position = transforms[0]->getWorldPosition();
    EXPECT_NEAR(position.x, moved.x, 1e-6f);
    EXPECT_NEAR(position.z, moved.z, 1e-6f);
    g_ikListenerFlags = kEntityFlagHandlesAnimatorIk | kEntityFlagHandlesAnimatorMove;
    entities[0]->updateComponentFlags();
    animator->getRuntime().evaluationState->body.translation = Float4{9.0f, 0.0f, 0.0f, 0.0f};
    animator->updateAlone(0.1f);
    EXPECT_EQ(g_ikMoveMessages, 1);
    // The handler took the motion: the transform stays, and the body is taken from it again.
    position = transforms[0]->getWorldPosition();
    EXPECT_NEAR(position.x, moved.x, 1e-6f);
    EXPECT_NEAR(animator->getRuntime().evaluationState->body.translation.x, moved.x, 1e-6f);
}

TEST_F(AnimatorIkTest, InPlaybackTheRecordedBodyPlacesTheEntityWithoutAskingTheMoveHandler) {
    g_ikListenerFlags = kEntityFlagHandlesAnimatorIk | kEntityFlagHandlesAnimatorMove;
    entities[0]->updateComponentFlags();
    animator->startRecording(10);
    for (int frame = 0; frame < 3; ++frame) {
        animator->updateAlone(0.1f);
    }
    const int sent = g_ikMoveMessages;
    EXPECT_EQ(sent, 3);
    animator->stopRecorder();
    animator->startPlayback();
    transforms[0]->setWorldPosition(Vector3{4.0f, 0.0f, 0.0f});
    animator->setPlaybackTime(0.1f);
    animator->updateAlone(0.1f);
    EXPECT_EQ(g_ikMoveMessages, sent);
    EXPECT_NEAR(transforms[0]->getWorldPosition().x, 0.0f, 1e-6f);
}

TEST_F(AnimatorIkTest, TheHumanRootIsReadNormalizedAndWithoutRuntimeEveryBodyQueryIsNeutral) {
    animator->setHumanRootPosition(Vector3{0.5f, 1.0f, -2.0f});
    animator->setHumanRootRotation(Quaternion{0.0f, 0.0f, 3.0f, 4.0f});
    const Vector3 p = animator->getHumanRootPosition();
    const Quaternion q = animator->getHumanRootRotation();
    EXPECT_EQ(p.x, 0.5f);
    EXPECT_EQ(p.z, -2.0f);
    EXPECT_NEAR(q.z, 0.6f, 1e-4f);
    EXPECT_NEAR(q.w, 0.8f, 1e-4f);
    EXPECT_EQ(animator->getRuntime().evaluationOutput->humanPose->root.translation.w, 0.0f);
    transforms[0]->setWorldPosition(Vector3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(animator->getBodyPosition().y, 2.0f);

    AnimatorComponent* bare = make<AnimatorComponent>();
    bare->setHumanRootPosition(Vector3{1.0f, 1.0f, 1.0f});
    EXPECT_EQ(bare->getHumanRootPosition().x, 0.0f);
    EXPECT_EQ(bare->getHumanRootRotation().w, 1.0f);
    EXPECT_EQ(bare->getBodyPosition().x, 0.0f);
    EXPECT_EQ(bare->getVerticalBakeWeight(), 0.0f);
}

TEST_F(AnimatorIkTest, AMatchCompletedAtOnceBringsTheRootOntoTheTargetInTheNextFrameAndEnds) {
    // Clips that exist (without curves): the layers then evaluate and the motion reaches the transform.
    for (size_t i = 0; i < controller->animationClips.size(); ++i) {
        controller->animationClips[i] = ObjectReference{make<AnimationClipAsset>()->getInstanceId()};
    }
    animator->rebuildRuntime();
    ASSERT_NE(animator->getRuntime().curveBindings, nullptr);
    g_ikScript.animator = animator;
    animator->updateAlone(0.1f);
    const float half = std::sqrt(0.5f);
    const Vector3 wanted{1.5f, 0.0f, -0.5f};
    animator->matchTarget(wanted, Quaternion{0.0f, half, 0.0f, half}, 0, Vector3{1.0f, 1.0f, 1.0f}, 1.0f,
                          0.9f, 0.95f);
    ASSERT_TRUE(animator->isMatchingTarget());
    animator->interruptMatchTarget(true);
    animator->updateAlone(0.1f);
    EXPECT_FALSE(animator->isMatchingTarget());
    const Vector3 position = transforms[0]->getWorldPosition();
    const Quaternion rotation = transforms[0]->getWorldRotation();
    EXPECT_NEAR(position.x, wanted.x, 1e-4f);
    EXPECT_NEAR(position.y, wanted.y, 1e-4f);
    EXPECT_NEAR(position.z, wanted.z, 1e-4f);
    EXPECT_NEAR(std::fabs(rotation.y * half + rotation.w * half), 1.0f, 1e-4f);
}

TEST_F(AnimatorIkTest, TheTargetRotationOfALimbGoalCarriesTheGoalsFixedRotationAndTheRootsAndBodysDoNot) {
    for (size_t i = 0; i < controller->animationClips.size(); ++i) {
        controller->animationClips[i] = ObjectReference{make<AnimationClipAsset>()->getInstanceId()};
    }
    const float half = std::sqrt(0.5f);
    transforms[0]->setWorldRotation(Quaternion{0.0f, half, 0.0f, half});
    animator->rebuildRuntime();
    ASSERT_NE(animator->getRuntime().curveBindings, nullptr);
    for (int32_t part = 0; part <= 5; ++part) {
        SCOPED_TRACE(part);
        animator->setTarget(part, 0.5f);
        animator->updateAlone(0.1f);
        const AnimatorRuntime& runtime = animator->getRuntime();
        // The body after the frame's motion, turned by the part's rotation in body space.
        const Float4 body = normalizeQuaternionFast(runtime.evaluationState->body.rotation);
        Float4 expected = hamiltonProduct(body, runtime.evaluationOutput->motion->target.rotation);
        if (part >= 2) {
            expected = hamiltonProduct(expected, getGoalRotationOffset(part - 2));
        }
        expected = normalizeQuaternionFast(expected);
        const Quaternion q = animator->getTargetRotation();
        const float dot = q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    }
}

} // namespace
} // namespace vireo
