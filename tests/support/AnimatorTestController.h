#pragma once
// A controller for tests of the animator's script operations, written into a controller asset's own arena:
// parameters of every kind (Speed float, Count int, Grounded bool, Jump trigger, Lean float), one state
// machine of two motion sets with the states Idle, Run and Wave (Idle goes to Run while Grounded and to
// Wave on Jump, each over a quarter of Idle; Run goes back to Idle once Count is above 2), and the layers
// Base (motion set 0, weight 1), Synced (motion set 1 of the same machine, weight 0.5) and Empty (no state
// machine). A state's first id is the hash of "Base.<name>", its second the hash of its name, its third
// the hash of "<name>-tag"; Idle and Wave loop. The clip list holds six ids that resolve to nothing (Idle,
// Run, Wave of Base, then of Synced), so every state's length is 0 and its normalized time advances by
// the seconds played.
//
// Also the locomotion controller of the skinned figure (AnimatorTestCharacter.h): a Speed float and one
// layer whose state machine goes from Idle to Walk once Speed is above kAnimatorTestWalkingSpeed and back
// once it is below, each over a quarter of the state it leaves; each state plays its clip of the figure
// (the clip list: idle, walk) and loops.

#include "animation/binding/NameHash.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/evaluation/AnimationValues.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"

#include <cstdint>
#include <string>

namespace vireo {

inline constexpr uint32_t kAnimatorTestStateCount = 3;
inline constexpr const char* kAnimatorTestStateNames[kAnimatorTestStateCount] = {"Idle", "Run", "Wave"};
inline constexpr const char* kAnimatorTestLayerNames[] = {"Base", "Synced", "Empty"};
inline constexpr int32_t kAnimatorTestClipIdBase = 1000001;
inline constexpr float kAnimatorTestTransitionDuration = 0.25f;

inline uint32_t animatorTestHash(const std::string& text) {
    return crc32OfString(text.c_str());
}
inline uint32_t animatorTestStateId(const char* name) {
    return animatorTestHash(std::string("Base.") + name);
}

inline constexpr const char* kAnimatorTestSpeedParameter = "Speed";
inline constexpr float kAnimatorTestWalkingSpeed = 0.1f;
inline constexpr const char* kAnimatorTestIdleState = "Idle";
inline constexpr const char* kAnimatorTestWalkState = "Walk";

// A transition to state destination over kAnimatorTestTransitionDuration on one condition of the mode on
// the parameter; its ids are firstId and firstId + 1.
inline StateTransitionBlob* animatorTestTransition(BlobArena& arena, uint32_t destination, uint32_t mode,
                                                   const char* parameter, float threshold, uint32_t firstId) {
    StateTransitionBlob* result = blobAllocateRecords<StateTransitionBlob>(arena, 1);
    result->destinationState = destination;
    result->duration = kAnimatorTestTransitionDuration;
    result->atomic = 1;
    result->firstId = firstId;
    result->secondId = firstId + 1;
    result->conditions.data.set(blobAllocateRecords<OffsetPointer<TransitionConditionBlob>>(arena, 1));
    result->conditions.count = 1;
    TransitionConditionBlob* condition = blobAllocateRecords<TransitionConditionBlob>(arena, 1);
    condition->mode = mode;
    condition->parameterId = crc32OfString(parameter);
    condition->threshold = threshold;
    result->conditions[0].set(condition);
    return result;
}

class AnimatorTestControllerBuilder {
public:
    explicit AnimatorTestControllerBuilder(AnimationControllerAsset& controller)
        : asset(controller), arena(controller.arena) {}

    void build() {
        AnimationValueLayout* layout = parameters();
        StateMachineBlob* machine = stateMachine();
        ControllerLayerBlob* layers[] = {layer(0, 0, 1.0f, "Base"), layer(0, 1, 0.5f, "Synced"),
                                         layer(kLayerWithoutStateMachine, 0, 0.0f, "Empty")};
        asset.controller =
            buildControllerBlob(3, layers, 1, &machine, layout, createValueSet(*layout, arena), arena);
        for (int32_t i = 0; i < 6; ++i) {
            asset.animationClips.pushBack(ObjectReference{kAnimatorTestClipIdBase + 2 * i});
        }
    }

private:
    AnimationValueLayout* parameters() {
        const uint32_t kinds[] = {kValueKindFloat, kValueKindInt, kValueKindBool, kValueKindTrigger,
                                  kValueKindFloat};
        const char* names[] = {"Speed", "Count", "Grounded", "Jump", "Lean"};
        AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 5, arena);
        for (uint32_t i = 0; i < 5; ++i) {
            layout->descriptors[i].words[kValueSlotIdWord] = asset.names.addName(names[i]);
        }
        return layout;
    }

    StateTransitionBlob* transition(uint32_t destination, uint32_t mode, const char* parameter,
                                    float threshold, uint32_t firstId) {
        return animatorTestTransition(arena, destination, mode, parameter, threshold, firstId);
    }

    MachineStateBlob* state(uint32_t index, StateTransitionBlob* const* transitions, uint32_t count) {
        const char* name = kAnimatorTestStateNames[index];
        // Motion ids of the leaves: one per state and motion set.
        BlendGraphBlob* graphs[] = {createSingleLeafBlendGraph(index, arena),
                                    createSingleLeafBlendGraph(10 + index, arena)};
        const bool loops = index != 1;
        return buildMachineState(transitions, count, 1.0f, true, false, 0.0f, graphs, 2,
                                 asset.names.addName((std::string("Base.") + name).c_str()),
                                 asset.names.addName(name), animatorTestHash(std::string(name) + "-tag"),
                                 loops, arena);
    }

    StateMachineBlob* stateMachine() {
        StateTransitionBlob* fromIdle[] = {transition(1, kConditionIf, "Grounded", 0.0f, 100),
                                           transition(2, kConditionIf, "Jump", 0.0f, 200)};
        StateTransitionBlob* fromRun[] = {transition(0, kConditionGreater, "Count", 2.0f, 300)};
        MachineStateBlob* states[] = {state(0, fromIdle, 2), state(1, fromRun, 1), state(2, nullptr, 0)};
        return buildStateMachine(states, kAnimatorTestStateCount, 0, nullptr, 0, 2, arena);
    }

    ControllerLayerBlob* layer(uint32_t machine, uint32_t motionSet, float weight, const char* name) {
        ControllerLayerBlob* result = createLayerBlob(machine, motionSet, arena);
        result->defaultWeight = weight;
        result->layerBinding = asset.names.addName(name);
        return result;
    }

    AnimationControllerAsset& asset;
    BlobArena& arena;
};

// The skinned figure's locomotion controller, playing the given idle and walk clips.
class AnimatorTestLocomotionBuilder {
public:
    AnimatorTestLocomotionBuilder(AnimationControllerAsset& controller, ObjectReference idle,
                                  ObjectReference walk)
        : asset(controller), arena(controller.arena), idleClip(idle), walkClip(walk) {}

    void build() {
        const uint32_t kinds[] = {kValueKindFloat};
        AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 1, arena);
        layout->descriptors[0].words[kValueSlotIdWord] = asset.names.addName(kAnimatorTestSpeedParameter);
        StateTransitionBlob* toWalk = animatorTestTransition(
            arena, 1, kConditionGreater, kAnimatorTestSpeedParameter, kAnimatorTestWalkingSpeed, 100);
        StateTransitionBlob* toIdle = animatorTestTransition(
            arena, 0, kConditionLess, kAnimatorTestSpeedParameter, kAnimatorTestWalkingSpeed, 200);
        MachineStateBlob* states[] = {state(kAnimatorTestIdleState, 0, toWalk),
                                      state(kAnimatorTestWalkState, 1, toIdle)};
        StateMachineBlob* machine = buildStateMachine(states, 2, 0, nullptr, 0, 1, arena);
        ControllerLayerBlob* layer = createLayerBlob(0, 0, arena);
        layer->defaultWeight = 1.0f;
        layer->layerBinding = asset.names.addName("Base");
        asset.controller =
            buildControllerBlob(1, &layer, 1, &machine, layout, createValueSet(*layout, arena), arena);
        asset.animationClips.pushBack(idleClip);
        asset.animationClips.pushBack(walkClip);
    }

private:
    // A looping state of one leaf (its motion the state's place in the clip list).
    MachineStateBlob* state(const char* name, uint32_t motion, StateTransitionBlob* leaving) {
        BlendGraphBlob* graph = createSingleLeafBlendGraph(motion, arena);
        return buildMachineState(&leaving, 1, 1.0f, true, false, 0.0f, &graph, 1,
                                 asset.names.addName((std::string("Base.") + name).c_str()),
                                 asset.names.addName(name), animatorTestHash(std::string(name) + "-tag"),
                                 true, arena);
    }

    AnimationControllerAsset& asset;
    BlobArena& arena;
    ObjectReference idleClip;
    ObjectReference walkClip;
};

} // namespace vireo
