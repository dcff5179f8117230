#pragma once
// The state machine step: once per frame and state machine of an animator, advances the current state's
// normalized time, starts the first transition whose conditions hold (any-state transitions first, then
// the current state's own, as far as the running transition lets itself be interrupted) or the one a play
// request asks for, advances a running transition beside its destination state and completes it when its
// progress reaches 1. The leaves of both sides go into the machine's workspace for the layer evaluation;
// everything that outlives the frame stays in the machine's memory.
//
// Time only counts forward for exit times: a frame whose time runs backwards crosses none. A state of
// speed 0 holds its time, and transitions out of it still advance on the state's own length.

#include "animation/controller/ControllerRecords.h"
#include "animation/evaluation/AnimationValues.h"
#include "animation/statemachine/StateMachineRecords.h"

#include <cstdint>

namespace vireo {

struct ClipSetEntry;

// A layer's request to play a state: state 0 only sets the current state's time (plus the time offset in
// seconds, which the step consumes and clears).
struct LayerPlayRequest {
    uint32_t stateId = 0;
    float normalizedTime = 0.0f;
    float transitionDuration = 0.0f;
    float transitionProgress = 0.0f;
    float timeOffset = 0.0f;
};

struct StateMachineFrameInput {
    float deltaTime = 0.0f;
    // Per motion set, how much its graph's length counts towards the state's duration (the base motion set
    // alone when null).
    const float* timingWeights = nullptr;
    // The machine's request record; the step keeps a record of its own for the frame when null.
    LayerPlayRequest* request = nullptr;
};

struct StateMachineContext {
    const AnimationValueLayout* parameterLayout = nullptr;
    const AnimationValueSet* parameterValues = nullptr;
    // One byte per bool parameter (by its index among the bools): set when a transition that consumed the
    // trigger completes.
    uint8_t* triggerResets = nullptr;
    uint32_t triggerResetCount = 0;
    StateBlendScratch* blendScratch = nullptr;
};

// The clips the leaves' lengths come from.
struct StateClipData {
    const ClipSetEntry* bindings = nullptr;
    uint32_t bindingCount = 0;
};

struct ConditionContext {
    const AnimationValueSet* values = nullptr;
    float stateTime = 0.0f;
    float stateDuration = 0.0f;
    float currentTime = 0.0f;
    float previousTime = 0.0f;
};

struct ConditionResult {
    bool passed = false;
    // How far past an exit time the state's normalized time went this frame.
    float overshoot = 0.0f;
};

void stepStateMachine(const StateMachineBlob& machine, StateMachineFrameInput& input,
                      StateMachineWorkspace& workspace, StateMachineMemory& memory,
                      const StateMachineContext& context, const StateClipData& clips);

// All conditions hold (a transition without any never passes).
ConditionResult evaluateTransitionConditions(const StateTransitionBlob& transition,
                                             const ConditionContext& context,
                                             const AnimationValueLayout* parameterLayout);

// Fills the state's leaf lists and advances the current side (or the destination side) of the memory.
void evaluateState(const StateMachineBlob& machine, const MachineStateBlob& state,
                   StateMachineFrameInput& input, StateMachineMemory& memory, StateOutput& output,
                   const StateMachineContext& context, bool currentSide, const StateClipData& clips);

// Appends the state's weighted leaves (each weight times factor) to the output's leaf lists; returns the
// state's blended length in seconds at speed 1.
float collectStateLeaves(const MachineStateBlob& state, StateOutput& output, uint32_t motionSetCount,
                         const StateMachineContext& context, const float* timingWeights, float factor,
                         const StateClipData& clips);

// The first state whose secondId or firstId is id, or -1.
int32_t findStateById(const StateMachineBlob& machine, uint32_t id);
// The record of a running transition of the state; null for a play request's and for ids out of range.
const StateTransitionBlob* findTransitionById(const StateMachineBlob& machine, const MachineStateBlob& state,
                                              int32_t transitionId);

} // namespace vireo
