// Covers the animator playing an override controller: the override's compiled controller is the one it
// overrides, and the clip it puts in place of a source clip is the one sampled onto the nodes and reported
// as the state's clip; a change of the override's pairs reaches the playing animator, which then samples
// the source clip again; an override whose controller does not resolve gives the animator no runtime.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorManager.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/motion/ControllerOverrideAsset.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "support/AnimatorTestCharacter.h"
#include "support/EntityTestWorld.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kOverrideNodes = 4;
constexpr int32_t kOverrideFrames = 2;
constexpr float kOverrideRate = 1.0f;
constexpr uint32_t kOverrideMotion = 7;
constexpr float kOverrideStep = 0.25f;
constexpr float kOverrideTolerance = 1e-5f;

// The clips' curves: the source clip's and the replacement's values at each frame.
float overrideSourceValue(uint32_t curve, int32_t frame) {
    return 1.0f + 0.1f * static_cast<float>(curve) + 0.5f * static_cast<float>(frame);
}
float overrideReplacementValue(uint32_t curve, int32_t frame) {
    return -3.0f + 0.2f * static_cast<float>(curve) - 1.0f * static_cast<float>(frame);
}

// The test's own sampling of a two-frame clip of one second at a time within it.
template <typename Value> float overrideSample(Value&& value, uint32_t curve, float time) {
    return value(curve, 0) + time * (value(curve, 1) - value(curve, 0));
}

void overrideSetHook(int, AnimatorFrameHook) {}

class AnimatorOverridePlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationClipAssetClass();
                registerAnimationControllerAssetCallbacks();
                registerControllerOverrideAssetCallbacks();
                registerAnimatorComponentCallbacks(overrideSetHook);
            },
            &runClassInitCallbacks);
        ASSERT_NE(createJobQueue(), nullptr);
        source = clip("source", overrideSourceValue);
        replacement = clip("replacement", overrideReplacementValue);
    }
    void TearDown() override {
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    template <typename Value> static AnimationClipAsset* clip(const char* name, Value&& value) {
        auto* asset = static_cast<AnimationClipAsset*>(
            produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        EXPECT_TRUE(
            fillAnimatorTestClip(*asset, name, kOverrideNodes, kOverrideFrames, kOverrideRate, value));
        return asset;
    }

    // One layer of one looping state that plays the controller's only clip, the source clip.
    AnimationControllerAsset* controller() const {
        auto* asset = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        BlobArena& arena = asset->arena;
        const uint32_t kinds[] = {kValueKindFloat};
        AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 1, arena);
        layout->descriptors[0].words[kValueSlotIdWord] = 0x31;
        BlendGraphBlob* graph = createSingleLeafBlendGraph(kOverrideMotion, arena);
        MachineStateBlob* states[] = {
            buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &graph, 1, 10, 10, 0, false, arena)};
        StateMachineBlob* machines[] = {buildStateMachine(states, 1, 0, nullptr, 0, 1, arena)};
        ControllerLayerBlob* layers[] = {createLayerBlob(0, 0, arena)};
        layers[0]->defaultWeight = 1.0f;
        asset->controller =
            buildControllerBlob(1, layers, 1, machines, layout, createValueSet(*layout, arena), arena);
        asset->animationClips.pushBack(ObjectReference{source->getInstanceId()});
        return asset;
    }

    ControllerOverrideAsset* overrideOf(const AnimationControllerAsset* base) const {
        auto* asset = static_cast<ControllerOverrideAsset*>(
            produceObject(ControllerOverrideAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        asset->setController(ObjectReference{base->getInstanceId()});
        asset->setOverrideForClip(ObjectReference{source->getInstanceId()},
                                  ObjectReference{replacement->getInstanceId()});
        return asset;
    }

    // An active hierarchy whose root's animator plays the controller.
    AnimatorComponent* character(const Object& played) {
        Entity* root = buildAnimatorTestHierarchy(kOverrideNodes, nodes);
        auto* animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        root->attachComponent(animator);
        animator->setController(ObjectReference{played.getInstanceId()});
        activateAnimatorTestHierarchy(nodes);
        return animator;
    }

    // Every animated node's position against the test's sampling of value at the base layer's time.
    template <typename Value> void expectNodesSampledFrom(AnimatorComponent& animator, Value&& value) {
        LayerStateReport state;
        ASSERT_TRUE(animator.getStateInfo(0, true, state));
        const float time =
            state.normalizedTime - static_cast<float>(static_cast<int32_t>(state.normalizedTime));
        for (uint32_t node = 1; node < kOverrideNodes; ++node) {
            SCOPED_TRACE(node);
            const Vector3 p = nodes[node]->localPosition;
            const uint32_t first = (node - 1) * 3;
            EXPECT_NEAR(p.x, overrideSample(value, first, time), kOverrideTolerance);
            EXPECT_NEAR(p.y, overrideSample(value, first + 1, time), kOverrideTolerance);
            EXPECT_NEAR(p.z, overrideSample(value, first + 2, time), kOverrideTolerance);
        }
    }

    AnimationClipAsset* source = nullptr;
    AnimationClipAsset* replacement = nullptr;
    std::vector<Transform*> nodes;
};

TEST_F(AnimatorOverridePlaybackTest, TheOverridesReplacementIsSampledInPlaceOfTheSourceClip) {
    AnimationControllerAsset* base = controller();
    ControllerOverrideAsset* overriding = overrideOf(base);
    AnimatorComponent* animator = character(*overriding);
    ASSERT_TRUE(animator->hasRuntime());
    EXPECT_TRUE(animator->isRegistered());
    EXPECT_EQ(animator->getRuntime().controllerBlob, base->getControllerBlob());
    animator->updateAlone(kOverrideStep);
    expectNodesSampledFrom(*animator, overrideReplacementValue);
    DynamicArray<ClipWeight> clips(kMemLabelTemp);
    ASSERT_TRUE(animator->getClipWeights(0, true, clips));
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].clip.instanceId, replacement->getInstanceId());

    // The base controller itself still plays its own clip.
    AnimatorComponent* plain = character(*base);
    plain->updateAlone(kOverrideStep);
    expectNodesSampledFrom(*plain, overrideSourceValue);
}

TEST_F(AnimatorOverridePlaybackTest, AChangeOfThePairsReachesThePlayingAnimator) {
    ControllerOverrideAsset* overriding = overrideOf(controller());
    AnimatorComponent* animator = character(*overriding);
    animator->updateAlone(kOverrideStep);
    expectNodesSampledFrom(*animator, overrideReplacementValue);
    // A pair without a replacement plays its source clip.
    overriding->setOverrideForClip(ObjectReference{source->getInstanceId()}, ObjectReference{});
    EXPECT_FALSE(animator->hasRuntime());
    animator->updateAlone(kOverrideStep);
    ASSERT_TRUE(animator->hasRuntime());
    expectNodesSampledFrom(*animator, overrideSourceValue);
}

TEST_F(AnimatorOverridePlaybackTest, AnOverrideOfNoControllerGivesNoRuntime) {
    auto* overriding = static_cast<ControllerOverrideAsset*>(
        produceObject(ControllerOverrideAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    AnimatorComponent* animator = character(*overriding);
    EXPECT_FALSE(animator->hasRuntime());
    animator->updateAlone(kOverrideStep);
    EXPECT_FALSE(animator->hasRuntime());
    for (uint32_t node = 1; node < kOverrideNodes; ++node) {
        EXPECT_EQ(nodes[node]->localPosition.x, 0.0f);
    }
}

} // namespace
} // namespace vireo
