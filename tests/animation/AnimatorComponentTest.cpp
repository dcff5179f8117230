// Covers the animator component and its manager: the stored form in every transfer kind (the switches'
// type-tree flag, the fixed-step boolean of version 2), registration with the manager (a controller and an
// active entity needed, the update mode choosing the list), the four frame hooks installed by the class's
// start-up, the state machines stepped on the job queue by the frame's delta times the speed, and a
// controller's change message dropping the runtime that the next update rebuilds.

#include "animation/component/AnimatorComponent.h"
#include "animation/animator/AnimationControllerBase.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/component/AnimatorManager.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "animation/statemachine/StateMachineStep.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/TypeTree.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vireo {
namespace {

// The hook setter handed to the start-up is a plain function with nowhere to carry state, so the
// hooks land in this static map. It outlives the fixture and is shared by the tests, which is why
// SetUp empties it.
std::map<int, AnimatorFrameHook>& animatorTestHooks() {
    static std::map<int, AnimatorFrameHook> hooks;
    return hooks;
}

// A later hook for the same slot replaces the earlier one.
void animatorTestSetHook(int slot, AnimatorFrameHook hook) {
    animatorTestHooks()[slot] = hook;
}

class AnimatorComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the world starts, because the start-up fills the map again. Hooks left
        // from an earlier test would otherwise let the hook check pass without a registration.
        animatorTestHooks().clear();
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(animatorTestSetHook);
            },
            &runClassInitCallbacks);
        // A fatal failure here makes gtest skip the test body but still run TearDown.
        ASSERT_NE(createJobQueue(), nullptr);
    }
    // Takes things down in the reverse of SetUp's order: the world with its animators first, then
    // the job queue.
    void TearDown() override {
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    // A controller of one layer over one machine whose state 0 leads to state 1 once "go" is set.
    AnimationControllerAsset* controllerAsset() {
        auto* asset = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The records below are allocated from the asset's own arena, since the asset keeps
        // pointing at them through its controller.
        BlobArena& arena = asset->arena;
        const uint32_t kinds[] = {kValueKindBool};
        AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 1, arena);
        // The slot's id has to equal the condition's parameterId below, or the transition would
        // not find its bool. As the layout's sole bool it is also the one tests reach as bools[0].
        layout->descriptors[0].words[kValueSlotIdWord] = kGoParameter;
        AnimationValueSet* defaults = createValueSet(*layout, arena);
        // No duration is written here. The step test counts on the switch to state 1 finishing
        // within a single update.
        StateTransitionBlob* go = blobAllocateRecords<StateTransitionBlob>(arena, 1);
        go->destinationState = 1;
        // The conditions are an array of offset pointers, so the pointer array is allocated first
        // and its element is then aimed at the separately allocated condition record.
        go->conditions.data.set(blobAllocateRecords<OffsetPointer<TransitionConditionBlob>>(arena, 1));
        go->conditions.count = 1;
        TransitionConditionBlob* condition = blobAllocateRecords<TransitionConditionBlob>(arena, 1);
        condition->mode = kConditionIf;
        condition->parameterId = kGoParameter;
        go->conditions[0].set(condition);
        BlendGraphBlob* graphs[] = {createSingleLeafBlendGraph(1, arena),
                                    createSingleLeafBlendGraph(2, arena)};
        // State 0 gets the one transition and state 1 gets none, so an animator that has reached
        // state 1 is given no transition back.
        MachineStateBlob* states[] = {
            buildMachineState(&go, 1, 1.0f, true, false, 0.0f, &graphs[0], 1, 10, 10, 0, false, arena),
            buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &graphs[1], 1, 11, 11, 0, false, arena)};
        StateMachineBlob* machine = buildStateMachine(states, 2, 0, nullptr, 0, 1, arena);
        ControllerLayerBlob* layer = createLayerBlob(0, 0, arena);
        asset->controller = buildControllerBlob(1, &layer, 1, &machine, layout, defaults, arena);
        // One reference for each state's leaf, both with id 0 and so without a clip behind them.
        // The times expected by the tests rest on this: a clip of another length would change how
        // fast normalized time runs.
        asset->animationClips.pushBack(ObjectReference{0});
        asset->animationClips.pushBack(ObjectReference{0});
        return asset;
    }

    // An animator on a new entity, active when asked.
    AnimatorComponent* animatorOn(bool active, AnimationControllerAsset* controller) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        // The animator is attached after the transform and while the entity is still inactive, so
        // nothing registers yet.
        auto* animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(animator);
        if (controller != nullptr) {
            animator->setController(ObjectReference{controller->getInstanceId()});
        }
        // Activation comes last, when the controller is already set, so that this one step
        // registers the animator and builds its runtime. With active false the caller can activate
        // the entity later and watch that happen.
        if (active) {
            entity->activate();
        }
        return animator;
    }

    // Follows the runtime's pointers without checks, so the animator must have a runtime. The
    // reference points into that runtime: fetch it again after a controller change instead of
    // keeping it.
    static StateMachineMemory& memoryOf(const AnimatorComponent& animator) {
        return *animator.getRuntime().evaluationState->controllerState.get()->stateMachines.get()[0].get();
    }

    static constexpr uint32_t kGoParameter = 0x60;
};

TEST_F(AnimatorComponentTest, AStoredAnimatorReadsBackInEveryTransferKind) {
    AnimatorComponent* original = animatorOn(false, nullptr);
    // The ids 4242 and 4343 belong to no object made here; the test compares the references as
    // bare ids. The entity is inactive, so setting a controller does not register the animator.
    original->setAvatar(ObjectReference{4242});
    original->setController(ObjectReference{4343});
    original->setCullingMode(kAnimatorCullInvisible);
    original->setUpdateMode(kAnimatorUpdateUnscaledTime);
    original->setApplyRootMotion(false);
    original->setUsesTransformHierarchy(false);
    original->setBindingFlag(false);
    // These bytes are read twice: directly here, and further down through the converting read
    // guided by the type tree.
    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    AnimatorComponent* loaded = animatorOn(false, nullptr);
    ASSERT_TRUE(readObjectStream(*loaded, bytes));
    EXPECT_EQ(loaded->getAvatar().instanceId, 4242);
    EXPECT_EQ(loaded->getController().instanceId, 4343);
    EXPECT_EQ(loaded->getCullingMode(), kAnimatorCullInvisible);
    EXPECT_EQ(loaded->getUpdateMode(), kAnimatorUpdateUnscaledTime);
    EXPECT_FALSE(loaded->getApplyRootMotion());
    EXPECT_FALSE(loaded->getUsesTransformHierarchy());
    EXPECT_FALSE(loaded->getBindingFlag());

    TypeTree tree;
    generateTypeTree(*original, tree, 0);
    EXPECT_EQ(tree.version, AnimatorComponent::kTransferVersion);
    EXPECT_NE(findTypeTreeNodeByPath(tree, "applyRootMotion")->metaFlags & 0x800000u, 0u);
    EXPECT_NE(findTypeTreeNodeByPath(tree, "usesTransformHierarchy")->metaFlags & 0x800000u, 0u);
    // The third switch must stay without the flag that the two above carry.
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "bindingFlag")->metaFlags & 0x800000u, 0u);
    AnimatorComponent* converted = animatorOn(false, nullptr);
    readObjectConverting(*converted, tree, bytes);
    EXPECT_EQ(converted->getUpdateMode(), kAnimatorUpdateUnscaledTime);
    EXPECT_FALSE(converted->getUsesTransformHierarchy());

    // Version 2 kept the fixed-step switch as a boolean: set, it makes the update mode fixed.
    original->setBindingFlag(true);
    // The stored mode is normal on purpose: a fixed mode after the read can then come from nothing
    // but the old boolean.
    original->setUpdateMode(kAnimatorUpdateNormal);
    DynamicArray<uint8_t> older = writeObjectStream(*original, 0);
    // Old data is imitated by relabelling the tree, while the bytes are in the current layout. The
    // true written for bindingFlag is now read as animatesInFixedStep, which turns the stored
    // normal mode into fixed. The tree no longer describes the current version after this, so the
    // ordinary converting read has to come first.
    tree.version = 2;
    findTypeTreeNodeByPath(tree, "bindingFlag")->fieldName = "animatesInFixedStep";
    AnimatorComponent* upgraded = animatorOn(false, nullptr);
    readObjectConverting(*upgraded, tree, older);
    EXPECT_EQ(upgraded->getUpdateMode(), kAnimatorUpdateFixed);
}

TEST_F(AnimatorComponentTest, AnimatorsEnterTheManagerWithAControllerOnAnActiveEntityInTheirUpdateModesList) {
    AnimatorManager& manager = *getAnimatorManager();
    AnimationControllerAsset* controller = controllerAsset();
    AnimatorComponent* withoutController = animatorOn(true, nullptr);
    EXPECT_FALSE(withoutController->isRegistered());
    AnimatorComponent* inactive = animatorOn(false, controller);
    EXPECT_FALSE(inactive->isRegistered());
    EXPECT_FALSE(inactive->hasRuntime());
    // Activation alone completes the conditions, as the controller was set before. The runtime
    // appears together with the registration.
    inactive->getEntity()->activate();
    EXPECT_TRUE(inactive->isRegistered());
    EXPECT_TRUE(inactive->hasRuntime());
    AnimatorComponent* second = animatorOn(true, controller);
    // Two, not three: the animator without a controller is on an active entity but stays out of
    // the list.
    ASSERT_EQ(manager.getNormalAnimators().size(), 2u);
    // Changing the mode of a registered animator moves it between lists at once. The list it
    // leaves closes up, so the remaining animator must be found at index 0 and its stored index
    // must agree.
    inactive->setUpdateMode(kAnimatorUpdateFixed);
    EXPECT_EQ(inactive->normalListIndex, -1);
    EXPECT_EQ(inactive->fixedListIndex, 0);
    ASSERT_EQ(manager.getNormalAnimators().size(), 1u);
    EXPECT_EQ(manager.getNormalAnimators()[0], second);
    EXPECT_EQ(second->normalListIndex, 0);
    // An empty reference is enough to unregister the animator, although its entity stays active.
    second->setController(ObjectReference{});
    EXPECT_FALSE(second->isRegistered());
    EXPECT_TRUE(manager.getNormalAnimators().empty());
    // The class's start-up installed all four hooks.
    for (const int slot : {kAnimatorHookFixedPrepareSlot, kAnimatorHookFixedEvaluateSlot,
                           kAnimatorHookNormalPrepareSlot, kAnimatorHookNormalEvaluateSlot}) {
        // Indexing the map with a slot that was never set inserts a null hook, so a missing
        // registration fails this check.
        EXPECT_NE(animatorTestHooks()[slot], nullptr) << slot;
    }
}

TEST_F(AnimatorComponentTest, TheUpdateStepsEveryAnimatorsStateMachinesByItsSpeed) {
    AnimationControllerAsset* controller = controllerAsset();
    std::vector<AnimatorComponent*> animators;
    for (int i = 0; i < 6; ++i) {
        animators.push_back(animatorOn(true, controller));
        // Speeds run from 0 to 2.5, so a stopped animator is covered too.
        animators.back()->setSpeed(0.5f * static_cast<float>(i));
    }
    // The clips do not resolve: every state lasts one second of normalized time.
    updateAnimatorsParallel(animators.data(), 6, 0.1f, true, true, 0.0f);
    updateAnimatorsParallel(animators.data(), 6, 0.1f, true, true, 0.0f);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // For i = 3 the speed is 1.5: each update adds 0.15 and the two together give 0.3. The
        // fastest reaches 0.5, so no state gets to the end of its second and the time needs no
        // wrapping.
        EXPECT_NEAR(memoryOf(*animators[i]).currentTime, 2.0f * 0.1f * 0.5f * static_cast<float>(i), 1e-6f);
        EXPECT_EQ(animators[i]->getRuntime().evaluationState->firstEvaluation, 0);
    }
    // The parameter of one animator takes only that animator to state 1.
    ControllerEvaluationState& state = *animators[3]->getRuntime().evaluationState->controllerState.get();
    // Writes straight into this animator's runtime values. The controller asset is shared by all
    // six, but each animator has its own parameter values.
    state.parameterValues.get()->bools[0] = 1;
    updateAnimatorsParallel(animators.data(), 6, 0.1f, true, false, 0.0f);
    EXPECT_EQ(memoryOf(*animators[3]).currentState, 1);
    // Animator 2 plays the same controller with its bool unset, so it must still be in state 0.
    EXPECT_EQ(memoryOf(*animators[2]).currentState, 0);
}

TEST_F(AnimatorComponentTest, AControllerChangeDropsTheRuntimeThatTheNextUpdateRebuilds) {
    AnimationControllerAsset* controller = controllerAsset();
    AnimatorComponent* animator = animatorOn(true, controller);
    animator->updateAlone(0.25f);
    ASSERT_TRUE(animator->hasRuntime());
    EXPECT_NEAR(memoryOf(*animator).currentTime, 0.25f, 1e-6f);
    notifyAssetUsers(*controller, kControllerChangedMessage);
    // The message drops the runtime immediately, before any update runs.
    EXPECT_FALSE(animator->hasRuntime());
    animator->updateAlone(0.25f);
    ASSERT_TRUE(animator->hasRuntime());
    // 0.25 and not 0.5: the rebuilt runtime starts from time 0 and has seen just the second
    // update.
    EXPECT_NEAR(memoryOf(*animator).currentTime, 0.25f, 1e-6f);
}

} // namespace
} // namespace vireo
