// Covers the animator's whole frame on the entity: a controller over two clips (written into a package by
// the test package writer and read back) animating a 32-node hierarchy through the frame hooks on the job
// queue. A table of steps checks the base layer's state, normalized time and transition weight as exit
// times and a bool condition start transitions that run and finish; after every step each bound node's
// position is the test's own sampling of the clips, blended by the 1D blend and the transition weight and
// topped by the additive layer's difference from its clip's start. With an avatar whose skeleton is the
// hierarchy and whose root node moves the root (its layers' empty masks pass the root), the blend of the
// clips' root speeds moves the animator's turned transform frame by frame; without the hierarchy the
// skeleton pose goes to the bones right below the root. The played clips' events fire over
// the frame's clip times, and an event whose handler assigns another controller ends the walk, the runtime
// being rebuilt for the new controller after it. The same animators give bit-identical poses with one and
// with eight workers.
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarDefinition.h"
#include "animation/binding/HashNameMap.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorManager.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "resources/PackageReader.h"
#include "support/AnimatorTestCharacter.h"
#include "support/EntityTestWorld.h"
#include "support/JobQueueWorkers.h"
#include "support/PackageWriter.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace vireo {
namespace {

// Node 0 is the animator's own transform; nodes 1 to 31 hang below it as a binary tree and are animated.
constexpr uint32_t kEvalNodes = 32;
constexpr float kEvalRate = 4.0f;
constexpr int32_t kEvalFrames = 5;
constexpr float kEvalClipLength = 1.0f;
constexpr float kEvalStep = 0.125f;
constexpr float kEvalBlend = 0.25f;
constexpr float kEvalTransitionDuration = 0.25f;
constexpr float kEvalExitTime = 0.5f;
constexpr uint32_t kEvalBlendParameter = 0x51;
constexpr uint32_t kEvalBackParameter = 0x52;
constexpr uint32_t kEvalWalkMotion = 100;
constexpr uint32_t kEvalRunMotion = 101;
constexpr int kEvalWalkClip = 0;
constexpr int kEvalRunClip = 1;
constexpr float kEvalTolerance = 2e-5f;
// The clips' root speeds along z, metres per second.
constexpr float kEvalWalkSpeed = 1.0f;
constexpr float kEvalRunSpeed = 3.0f;

float evalFrameValue(int clip, uint32_t curve, int32_t frame) {
    const float f = static_cast<float>(frame);
    const float c = static_cast<float>(curve);
    return clip == kEvalWalkClip ? 0.5f * f + 0.01f * c : 2.0f - 0.25f * f * f + 0.02f * c;
}

// The test's own sampling: the looping clip's time, its two frames and their interpolation.
float evalClipValue(int clip, uint32_t curve, float normalizedTime) {
    const double time = std::fmod(static_cast<double>(normalizedTime) * kEvalClipLength, kEvalClipLength);
    const double u = time * kEvalRate;
    const int32_t row = static_cast<int32_t>(std::floor(u));
    const int32_t next = row + 1 < kEvalFrames ? row + 1 : row;
    const double f = u - row;
    const double a = evalFrameValue(clip, curve, row);
    return static_cast<float>(a + f * (evalFrameValue(clip, curve, next) - a));
}

// The clip written into a package and read back as a registered object.
AnimationClipAsset* evalPackagedClip(int which, int32_t localId) {
    AnimationClipAsset original{kMemLabelDefault, kCreateRegistered};
    EXPECT_TRUE(fillAnimatorTestClip(
        original, which == kEvalWalkClip ? "walk" : "run", kEvalNodes, kEvalFrames, kEvalRate,
        [which](uint32_t curve, int32_t frame) { return evalFrameValue(which, curve, frame); },
        which == kEvalWalkClip ? kEvalWalkSpeed : kEvalRunSpeed));
    PackageWriter writer(kPackageNewestFormatVersion, false);
    writer.addClassType(original);
    writer.addLiveObject(localId, original);
    const DynamicArray<uint8_t> bytes = writer.write();
    std::vector<const uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
        blocks.push_back(bytes.data() + at);
    }
    PackageFile package;
    EXPECT_TRUE(
        package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("clips")));
    Object* object = nullptr;
    const TypeTree* stored = nullptr;
    bool converted = true;
    package.readObject(localId, 100000 + 2 * localId, kCreateRegistered, true, stored, converted, object);
    auto* loaded = static_cast<AnimationClipAsset*>(object);
    EXPECT_NE(loaded, nullptr);
    if (loaded != nullptr) {
        loaded->validateAfterLoad();
    }
    return loaded;
}

std::map<int, AnimatorFrameHook>& evalHooks() {
    static std::map<int, AnimatorFrameHook> hooks;
    return hooks;
}

void evalSetHook(int slot, AnimatorFrameHook hook) {
    evalHooks()[slot] = hook;
}

// What the base layer shows after a step: the current state and time, the transition weight and the
// destination's time (meaningful while the weight is above 0).
struct EvalStep {
    int32_t state;
    float time;
    float weight;
    float destinationTime;
    bool back;
};

class AnimatorEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        evalHooks().clear();
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerTimeManagerClass();
                registerAnimationClipAssetClass();
                registerAvatarAssetClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(evalSetHook);
            },
            &runClassInitCallbacks);
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        ASSERT_NE(time, nullptr);
        setManagerInTable(kManagerSlotTime, time);
        clips[kEvalWalkClip] = evalPackagedClip(kEvalWalkClip, 1);
        clips[kEvalRunClip] = evalPackagedClip(kEvalRunClip, 2);
        ASSERT_NE(clips[0], nullptr);
        ASSERT_NE(clips[1], nullptr);
    }
    void TearDown() override {
        setManagerInTable(kManagerSlotTime, nullptr);
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    // Layer 0: state 0 blends walk and run by the blend parameter and goes to state 1 (run) at its exit
    // time; state 1 goes back at once when "back" is set. Layer 1 adds run's difference from its start.
    AnimationControllerAsset* controllerAsset() {
        auto* asset = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        BlobArena& arena = asset->arena;
        const uint32_t kinds[] = {kValueKindFloat, kValueKindBool};
        AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 2, arena);
        layout->descriptors[0].words[kValueSlotIdWord] = kEvalBlendParameter;
        layout->descriptors[1].words[kValueSlotIdWord] = kEvalBackParameter;
        AnimationValueSet* defaults = createValueSet(*layout, arena);
        defaults->floats[0] = kEvalBlend;
        StateTransitionBlob* toRun =
            transitionOf(arena, 1, kEvalTransitionDuration,
                         TransitionConditionBlob{kConditionExitTime, 0, 0.0f, kEvalExitTime});
        StateTransitionBlob* toWalk = transitionOf(
            arena, 0, 0.0f, TransitionConditionBlob{kConditionIf, kEvalBackParameter, 0.0f, 0.0f});
        BlendGraphBlob* blend = blendOf(arena);
        BlendGraphBlob* run = createSingleLeafBlendGraph(kEvalRunMotion, arena);
        BlendGraphBlob* added = createSingleLeafBlendGraph(kEvalRunMotion, arena);
        MachineStateBlob* base[] = {
            buildMachineState(&toRun, 1, 1.0f, true, false, 0.0f, &blend, 1, 10, 10, 0, false, arena),
            buildMachineState(&toWalk, 1, 1.0f, true, false, 0.0f, &run, 1, 11, 11, 0, false, arena)};
        MachineStateBlob* additive[] = {
            buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &added, 1, 12, 12, 0, false, arena)};
        StateMachineBlob* machines[] = {buildStateMachine(base, 2, 0, nullptr, 0, 1, arena),
                                        buildStateMachine(additive, 1, 0, nullptr, 0, 1, arena)};
        ControllerLayerBlob* layers[] = {createLayerBlob(0, 0, arena), createLayerBlob(1, 0, arena)};
        layers[0]->defaultWeight = 1.0f;
        layers[1]->defaultWeight = 1.0f;
        layers[1]->blendingMode = 1;
        asset->controller = buildControllerBlob(2, layers, 2, machines, layout, defaults, arena);
        // The controller's motions are its states' leaves in order: walk and run, run, run.
        for (const int clip : {kEvalWalkClip, kEvalRunClip, kEvalRunClip, kEvalRunClip}) {
            asset->animationClips.pushBack(ObjectReference{clips[clip]->getInstanceId()});
        }
        return asset;
    }
    static StateTransitionBlob* transitionOf(BlobArena& arena, uint32_t destination, float duration,
                                             const TransitionConditionBlob& condition) {
        StateTransitionBlob* transition = blobAllocateRecords<StateTransitionBlob>(arena, 1);
        transition->destinationState = destination;
        transition->duration = duration;
        transition->atomic = 0;
        transition->conditions.data.set(
            blobAllocateRecords<OffsetPointer<TransitionConditionBlob>>(arena, 1));
        transition->conditions.count = 1;
        TransitionConditionBlob* stored = blobAllocateRecords<TransitionConditionBlob>(arena, 1);
        *stored = condition;
        transition->conditions[0].set(stored);
        return transition;
    }
    // A 1D blend of walk (threshold 0) and run (threshold 1) by the blend parameter.
    static BlendGraphBlob* blendOf(BlobArena& arena) {
        BlendNodeBlob* nodes[3];
        for (BlendNodeBlob*& node : nodes) {
            node = blobAllocateRecords<BlendNodeBlob>(arena, 1);
        }
        nodes[0]->parameterId = kEvalBlendParameter;
        blobResizeRecords(nodes[0]->childIndices.data, nodes[0]->childIndices.count, 2, arena);
        nodes[0]->childIndices[0] = 1;
        nodes[0]->childIndices[1] = 2;
        nodes[0]->linearData.set(blobAllocateRecords<LinearBlendData>(arena, 1));
        OffsetArray<float>& thresholds = nodes[0]->linearData.get()->thresholds;
        blobResizeRecords(thresholds.data, thresholds.count, 2, arena);
        thresholds[0] = 0.0f;
        thresholds[1] = 1.0f;
        nodes[1]->motionId = kEvalWalkMotion;
        nodes[1]->durationScale = 1.0f;
        nodes[2]->motionId = kEvalRunMotion;
        nodes[2]->durationScale = 1.0f;
        BlendGraphBlob* graph = blobAllocateRecords<BlendGraphBlob>(arena, 1);
        blobResizeRecords(graph->nodes.data, graph->nodes.count, 3, arena);
        for (uint32_t i = 0; i < 3; ++i) {
            graph->nodes[i].set(nodes[i]);
        }
        return graph;
    }

    // An active entity of 32 nodes with an animator playing the controller.
    AnimatorComponent* character(AnimationControllerAsset* controller, std::vector<Transform*>& nodes) {
        Entity* root = buildAnimatorTestHierarchy(kEvalNodes, nodes);
        auto* animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        root->attachComponent(animator);
        animator->setController(ObjectReference{controller->getInstanceId()});
        activateAnimatorTestHierarchy(nodes);
        return animator;
    }

    // An avatar whose skeleton is the 32-node hierarchy (node ids the paths' hashes) with node 0 as its
    // root-motion node.
    AvatarAsset* skeletonAvatar() {
        BlobArena arena;
        SkeletonBlob* skeleton = createSkeletonBlob(kEvalNodes, 0, arena);
        for (uint32_t node = 1; node < kEvalNodes; ++node) {
            skeleton->nodes.get()[node].parentIndex = static_cast<int32_t>((node - 1) / 2);
            skeleton->nodeIds.get()[node] = crc32OfString(animatorTestNodePath(node).c_str());
        }
        NodePoseSet* pose = createNodePoseSet(skeleton, arena);
        AvatarDefinition* definition =
            buildAvatarDefinition(skeleton, pose, pose, nullptr, nullptr, 0, BlobTransform{}, arena);
        // The nodes' own name hashes, by which flattened bones are found.
        resizeOffsetArray(definition->extraWords, kEvalNodes, arena, true);
        for (uint32_t node = 1; node < kEvalNodes; ++node) {
            definition->extraWords[node] = crc32OfString(animatorTestNodeName(node).c_str());
        }
        auto* asset = static_cast<AvatarAsset*>(
            produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        HashNameMap names;
        asset->installConstant(*definition, names);
        releaseAvatarDefinition(definition, arena);
        return asset;
    }

    // One frame through the per-frame hooks.
    void frame(float delta) {
        time->activeClock.deltaTime = delta;
        evalHooks()[kAnimatorHookNormalPrepareSlot]();
        evalHooks()[kAnimatorHookNormalEvaluateSlot]();
    }

    static StateMachineMemory& baseMemory(const AnimatorComponent& animator) {
        return *animator.getRuntime().evaluationState->controllerState.get()->stateMachines.get()[0].get();
    }
    static float transitionWeight(const AnimatorComponent& animator) {
        return animator.getRuntime()
            .evaluationWorkspace->controllerWorkspace->stateMachineOutputs[0]
            ->transitionWeight;
    }
    static uint8_t& backParameter(const AnimatorComponent& animator) {
        return animator.getRuntime().evaluationState->controllerState.get()->parameterValues.get()->bools[0];
    }

    // The test's own pose of a curve: the base layer's state (and destination by the weight) plus the
    // additive layer's run clip less its start.
    static float expectedCurve(uint32_t curve, const EvalStep& step, float additiveTime) {
        const auto stateValue = [curve](int32_t state, float t) {
            return state == 0 ? (1.0f - kEvalBlend) * evalClipValue(kEvalWalkClip, curve, t) +
                                    kEvalBlend * evalClipValue(kEvalRunClip, curve, t)
                              : evalClipValue(kEvalRunClip, curve, t);
        };
        float base = stateValue(step.state, step.time);
        if (step.weight > 0.0f && step.weight < 1.0f) {
            base =
                (1.0f - step.weight) * base + step.weight * stateValue(1 - step.state, step.destinationTime);
        }
        return base + evalClipValue(kEvalRunClip, curve, additiveTime) -
               evalFrameValue(kEvalRunClip, curve, 0);
    }

    TimeManager* time = nullptr;
    AnimationClipAsset* clips[2] = {};
};

TEST_F(AnimatorEvaluationTest, StatesTransitionsBlendsAndTheAdditiveLayerPoseTheNodesFrameByFrame) {
    ASSERT_NE(createJobQueue(), nullptr);
    std::vector<Transform*> nodes;
    AnimatorComponent* animator = character(controllerAsset(), nodes);
    ASSERT_TRUE(animator->isRegistered());
    const float d = kEvalStep;
    // Exit time 0.5 is reached at the fourth step with no overshoot: the transition starts at weight 0 and
    // advances by one step over its duration each frame. The bool condition's transition lasts no time.
    const std::vector<EvalStep> steps = {
        {0, d, 0.0f, 0.0f, false},
        {0, 2 * d, 0.0f, 0.0f, false},
        {0, 3 * d, 0.0f, 0.0f, false},
        {0, 4 * d, 0.0f, 0.0f, false},
        {0, 5 * d, d / kEvalTransitionDuration, d, false},
        {1, 2 * d, 1.0f, 0.0f, false},
        {1, 3 * d, 0.0f, 0.0f, true},
        {0, 0.0f, 1.0f, 0.0f, false},
        {0, d, 0.0f, 0.0f, false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        frame(kEvalStep);
        ASSERT_TRUE(animator->hasRuntime());
        const StateMachineMemory& memory = baseMemory(*animator);
        EXPECT_EQ(memory.currentState, steps[i].state);
        EXPECT_NEAR(memory.currentTime, steps[i].time, 1e-6f);
        EXPECT_NEAR(transitionWeight(*animator), steps[i].weight, 1e-6f);
        if (steps[i].weight > 0.0f && steps[i].weight < 1.0f) {
            EXPECT_NEAR(memory.destinationTime, steps[i].destinationTime, 1e-6f);
        }
        const float additiveTime = static_cast<float>(i + 1) * kEvalStep;
        // The largest difference over every lane of every node, with the first place it occurs.
        float worst = 0.0f;
        uint32_t worstCurve = 0;
        for (uint32_t node = 1; node < kEvalNodes; ++node) {
            const Vector3 p = nodes[node]->localPosition;
            const float got[3] = {p.x, p.y, p.z};
            for (uint32_t c = 0; c < 3; ++c) {
                const uint32_t curve = (node - 1) * 3 + c;
                const float error = std::fabs(got[c] - expectedCurve(curve, steps[i], additiveTime));
                if (error > worst) {
                    worst = error;
                    worstCurve = curve;
                }
            }
        }
        EXPECT_LE(worst, kEvalTolerance) << "curve " << worstCurve;
        backParameter(*animator) = steps[i].back ? 1 : 0;
    }
    // The animator's own transform is left where it is: nothing animates it and it has no root motion.
    EXPECT_EQ(nodes[0]->localPosition.x, 0.0f);
}

TEST_F(AnimatorEvaluationTest, TheBlendedRootMotionAccumulatesOnTheAnimatorsTurnedTransform) {
    ASSERT_NE(createJobQueue(), nullptr);
    std::vector<Transform*> nodes;
    AnimatorComponent* animator = character(controllerAsset(), nodes);
    // A quarter turn about y takes the clips' forward z motion to x; the avatar's runtime starts from it.
    const float half = std::sqrt(0.5f);
    nodes[0]->setWorldRotation(Quaternion{0.0f, half, 0.0f, half});
    animator->setAvatar(ObjectReference{skeletonAvatar()->getInstanceId()});
    const float speed = (1.0f - kEvalBlend) * kEvalWalkSpeed + kEvalBlend * kEvalRunSpeed;
    // The base layer stays in its first state for three steps; the additive layer adds no motion.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        frame(kEvalStep);
        const Vector3 delta = animator->getDeltaPosition();
        EXPECT_NEAR(delta.x, speed * kEvalStep, 1e-5f);
        EXPECT_NEAR(delta.z, 0.0f, 1e-5f);
        const Vector3 position = nodes[0]->getWorldPosition();
        EXPECT_NEAR(position.x, speed * kEvalStep * static_cast<float>(step), 1e-5f);
        EXPECT_NEAR(position.y, 0.0f, 1e-5f);
        EXPECT_NEAR(position.z, 0.0f, 1e-5f);
    }
    // The nodes below the root are still posed by the clips.
    const EvalStep third{0, 3 * kEvalStep, 0.0f, 0.0f, false};
    EXPECT_NEAR(nodes[5]->localPosition.y, expectedCurve(13, third, 3 * kEvalStep), kEvalTolerance);
}

TEST_F(AnimatorEvaluationTest, WithoutTheHierarchyTheSkeletonPoseGoesToTheBonesBelowTheRoot) {
    ASSERT_NE(createJobQueue(), nullptr);
    std::vector<Transform*> nodes;
    AnimatorComponent* animator = character(controllerAsset(), nodes);
    animator->setUsesTransformHierarchy(false);
    animator->setAvatar(ObjectReference{skeletonAvatar()->getInstanceId()});
    frame(kEvalStep);
    ASSERT_TRUE(animator->hasRuntime());
    EXPECT_EQ(animator->getRuntime().evaluationState->poseReady, 1);
    // Nodes 1 and 2 hang right below the root: their world placement is the global pose, whose root is the
    // body, moved by the frame's root motion as the animator's own transform is.
    const Vector3 body = nodes[0]->getWorldPosition();
    const float offset[3] = {body.x, body.y, body.z};
    EXPECT_GT(body.z, 0.0f);
    const EvalStep first{0, kEvalStep, 0.0f, 0.0f, false};
    for (uint32_t node = 1; node <= 2; ++node) {
        SCOPED_TRACE(node);
        const Vector3 p = nodes[node]->getWorldPosition();
        const float got[3] = {p.x, p.y, p.z};
        for (uint32_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(got[c], offset[c] + expectedCurve((node - 1) * 3 + c, first, kEvalStep),
                        kEvalTolerance);
        }
    }
    // A deeper bone is no flattened bone: it keeps its place.
    EXPECT_EQ(nodes[3]->localPosition.x, 0.0f);
}

TEST_F(AnimatorEvaluationTest, AHandlerThatAssignsAControllerEndsTheWalkAndTheRuntimeIsRebuiltAfterIt) {
    ASSERT_NE(createJobQueue(), nullptr);
    for (const float at : {0.05f, 0.1f}) {
        AnimationEvent event;
        event.time = at;
        event.functionName = "Step";
        clips[kEvalWalkClip]->events.pushBack(event);
    }
    AnimationControllerAsset* first = controllerAsset();
    AnimationControllerAsset* second = controllerAsset();
    std::vector<Transform*> nodes;
    AnimatorComponent* animator = character(first, nodes);
    static std::vector<float> fired;
    static AnimationControllerAsset* replacement = nullptr;
    static const ControllerBlob* walked = nullptr;
    fired.clear();
    replacement = second;
    walked = first->getControllerBlob();
    // Both events lie in the first frame's walk clip time; the first one's handler swaps the controller.
    animator->updateAlone(kEvalStep);
    animator->fireAnimationEvents([](AnimationEvent& event, AnimatorComponent& self) {
        fired.push_back(event.time);
        self.setController(ObjectReference{replacement->getInstanceId()});
        // The runtime the walk reads stays the first controller's while it runs.
        EXPECT_EQ(self.getRuntime().controllerBlob, walked);
    });
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], 0.05f);
    ASSERT_TRUE(animator->hasRuntime());
    EXPECT_EQ(animator->getRuntime().controllerBlob, second->getControllerBlob());
    // Without a handler that changes anything, the next walk fires both events of its frame.
    fired.clear();
    baseMemory(*animator).currentTime = 0.0f;
    animator->updateAlone(kEvalStep);
    animator->fireAnimationEvents(
        [](AnimationEvent& event, AnimatorComponent&) { fired.push_back(event.time); });
    EXPECT_EQ(fired.size(), 2u);
}

// The positions of every node of every animator, as bits.
std::vector<uint32_t> evalPoseBits(const std::vector<std::vector<Transform*>>& characters) {
    std::vector<uint32_t> bits;
    for (const std::vector<Transform*>& nodes : characters) {
        for (const Transform* node : nodes) {
            for (const float v : {node->localPosition.x, node->localPosition.y, node->localPosition.z}) {
                uint32_t b;
                std::memcpy(&b, &v, sizeof(b));
                bits.push_back(b);
            }
        }
    }
    return bits;
}

TEST_F(AnimatorEvaluationTest, OneWorkerAndEightWorkersGiveBitIdenticalPoses) {
    std::vector<uint32_t> poses[2];
    const int32_t workerCounts[2] = {1, 8};
    for (int run = 0; run < 2; ++run) {
        destroyJobQueue();
        ASSERT_GE(startJobQueueWithWorkers(workerCounts[run]), 1);
        AnimationControllerAsset* controller = controllerAsset();
        std::vector<std::vector<Transform*>> characters(24);
        std::vector<AnimatorComponent*> animators;
        for (size_t i = 0; i < characters.size(); ++i) {
            animators.push_back(character(controller, characters[i]));
            animators.back()->setSpeed(0.5f + 0.125f * static_cast<float>(i));
        }
        for (int f = 0; f < 12; ++f) {
            frame(kEvalStep);
            if (f == 6) {
                backParameter(*animators[3]) = 1;
            }
        }
        poses[run] = evalPoseBits(characters);
        // Out of the manager: the next run's frames advance only its own animators.
        for (AnimatorComponent* animator : animators) {
            animator->setEnabled(false);
        }
    }
    EXPECT_EQ(poses[0], poses[1]);
}

} // namespace
} // namespace vireo
