/*
 * Moves one state machine forward by a frame and fills the workspace with the leaves to play.
 * stepStateMachine evaluates the current state, then looks for a transition start, from a play
 * request before conditions, and last advances a running transition and evaluates its destination.
 * Conditions need that order, as they compare against the time window and duration the first
 * evaluation has just stored. StateMachineMemory carries state, times and progress between frames;
 * the request record and startPending hand a start over to evaluateState. State times are
 * normalized, so 1 is one pass of the state.
 */
#include "animation/statemachine/StateMachineStep.h"

#include "animation/animator/ClipSetRecords.h"
#include "animation/statemachine/BlendGraphWeights.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The transition ids of one search pass that may start: [0, limit).
struct StepPassLimits {
    uint32_t anyState = 0;
    uint32_t own = 0;
};

// What this frame's search found. fromConditions decides how stepAdvanceTransition measures the
// first increment: by the overshoot alone, or by the frame's time as well.
struct StepStart {
    bool started = false;
    bool fromConditions = false;
    float overshoot = 0.0f;
};

// The sign is tested before the cast, since a negative index would otherwise turn into a huge
// unsigned one.
const MachineStateBlob* stepState(const StateMachineBlob& machine, int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= machine.states.count || !machine.states.data.isSet()) {
        return nullptr;
    }
    return machine.states[static_cast<uint32_t>(index)].get();
}

float stepTimingWeight(const float* timingWeights, uint32_t motionSet) {
    return timingWeights != nullptr ? timingWeights[motionSet] : (motionSet == 0 ? 1.0f : 0.0f);
}

bool stepHasLeaves(const StateOutput& output, uint32_t motionSet) {
    return output.leafLists != nullptr && output.leafLists[motionSet].count != 0;
}

// Setting the count to 0 is enough: the arrays keep old entries, but readers bounded by count do
// not reach them.
void stepClearLeaves(StateOutput& output, uint32_t motionSets) {
    for (uint32_t k = 0; output.leafLists != nullptr && k < motionSets; ++k) {
        output.leafLists[k].count = 0;
    }
    output.flag = 0;
}

// The slot of a parameter of the kinds accepted, or null.
const FourWordRecord* stepParameterSlot(const AnimationValueLayout* layout, uint32_t id) {
    const int32_t slot = findValueIndex(layout, id);
    return slot < 0 ? nullptr : &layout->descriptors[static_cast<uint32_t>(slot)];
}

// A trigger reads like a bool. The return value tells whether the slot could be read, so a wrong
// kind or an index past the values fails both If and IfNot.
bool stepReadBool(const FourWordRecord& slot, const AnimationValueSet& values, bool& out) {
    const uint32_t kind = slot.words[kValueSlotKindWord];
    const uint32_t index = slot.words[kValueSlotIndexWord];
    if ((kind != kValueKindBool && kind != kValueKindTrigger) || index >= values.bools.count) {
        return false;
    }
    out = values.bools[index] != 0;
    return true;
}

bool stepReadInt(const FourWordRecord& slot, const AnimationValueSet& values, float& out) {
    const uint32_t index = slot.words[kValueSlotIndexWord];
    if (slot.words[kValueSlotKindWord] != kValueKindInt || index >= values.ints.count) {
        return false;
    }
    out = static_cast<float>(values.ints[index]);
    return true;
}

bool stepReadNumber(const FourWordRecord& slot, const AnimationValueSet& values, float& out) {
    const uint32_t index = slot.words[kValueSlotIndexWord];
    if (slot.words[kValueSlotKindWord] == kValueKindFloat && index < values.floats.count) {
        out = values.floats[index];
        return true;
    }
    return stepReadInt(slot, values, out);
}

// Whether the normalized time crossed the exit time this frame; frames running backwards cross none.
bool stepExitTimeReached(float exitTime, float previous, float current, float& overshoot) {
    if (!(current > previous)) {
        return false;
    }
    // An exit time above 1 is a point on the unwrapped timeline: 2.5 is reached by a frame from
    // 2.4 to 2.6, with overshoot 0.1, and not again in later cycles.
    if (exitTime > 1.0f) {
        overshoot = current - exitTime;
        return previous < exitTime && exitTime <= current;
    }
    const float p = std::fmod(previous, 1.0f);
    const float c = std::fmod(current, 1.0f);
    // The frame wrapped past the end of a cycle, so the exit time is tried in both cycles. From
    // 0.9 to 1.2, p is 0.9 and c is 0.2: exit time 0.1 passes with overshoot 0.1, exit time 0.95
    // passes with overshoot 0.25, and 0.5 fails.
    if (c < p) {
        if (p - 1.0f < exitTime && exitTime <= c) {
            overshoot = c - exitTime;
            return true;
        }
        if (p < exitTime && exitTime <= c + 1.0f) {
            overshoot = c + 1.0f - exitTime;
            return true;
        }
        return false;
    }
    // The start is excluded and the end included, so a time landing exactly on the exit time
    // counts in that frame and not again in the next. The overshoot is written even on failure and
    // has meaning only with a true result.
    overshoot = c - exitTime;
    return p < exitTime && exitTime <= c;
}

bool stepConditionHolds(const TransitionConditionBlob& condition, const ConditionContext& context,
                        const AnimationValueLayout* layout, float& overshoot) {
    // An exit time needs no parameter, so it is settled before the lookup, and it is the one mode
    // that writes overshoot. For the other modes a missing parameter fails the condition, the
    // negated ones included.
    if (condition.mode == kConditionExitTime) {
        return stepExitTimeReached(condition.exitTime, context.previousTime, context.currentTime, overshoot);
    }
    const FourWordRecord* slot = stepParameterSlot(layout, condition.parameterId);
    if (slot == nullptr || context.values == nullptr) {
        return false;
    }
    bool flag = false;
    float number = 0.0f;
    switch (condition.mode) {
    case kConditionIf:
        return stepReadBool(*slot, *context.values, flag) && flag;
    case kConditionIfNot:
        return stepReadBool(*slot, *context.values, flag) && !flag;
    case kConditionGreater:
        return stepReadNumber(*slot, *context.values, number) && number > condition.threshold;
    case kConditionLess:
        return stepReadNumber(*slot, *context.values, number) && number < condition.threshold;
    case kConditionEquals:
        return stepReadInt(*slot, *context.values, number) && number == condition.threshold;
    case kConditionNotEqual:
        return stepReadInt(*slot, *context.values, number) && number != condition.threshold;
    default:
        return false;
    }
}

// Which transitions may interrupt the running one.
StepPassLimits stepPassLimits(const StateMachineBlob& machine, const MachineStateBlob& current,
                              const StateMachineMemory& memory) {
    if (memory.inTransition == 0) {
        return {machine.anyStateTransitions.count, current.transitions.count};
    }
    const StateTransitionBlob* running = findTransitionById(machine, current, memory.transitionId);
    if (running != nullptr && running->atomic != 0) {
        return {};
    }
    // Transitions listed earlier outrank the running one. With own transition 2 running, the
    // any-state transitions and own 0 and 1 may interrupt it; with any-state transition 2 running,
    // just any-state 0 and 1 may. An atomic one has already returned zero limits.
    if (memory.transitionId >= static_cast<int32_t>(kAnyStateTransitionIdBase)) {
        return {static_cast<uint32_t>(memory.transitionId) - kAnyStateTransitionIdBase, 0};
    }
    return {machine.anyStateTransitions.count, static_cast<uint32_t>(std::max(memory.transitionId, 0))};
}

void stepBeginTransition(const StateTransitionBlob& transition, int32_t id, float overshoot,
                         StateMachineMemory& memory, LayerPlayRequest& request) {
    // inTransition still holds its old value here, so interrupted records whether this start
    // replaces a running transition. Swapping the two lines would set it each time.
    memory.interrupted = memory.inTransition;
    memory.inTransition = 1;
    memory.destinationState = static_cast<int32_t>(transition.destinationState);
    memory.transitionId = id;
    memory.transitionDuration = transition.duration;
    memory.transitionOffset = transition.offset;
    memory.startPending = 1;
    memory.transitionProgress = 0.0f;
    // The request record is reused to hand the start to the destination's evaluateState, which
    // looks for a stateId of 0; the reset drops what the caller had left in it.
    request = LayerPlayRequest{};
    request.normalizedTime = transition.offset;
    // Overshoot is in the current state's normalized time, and its duration turns that into time
    // units that fit a destination of another length. Overshoot 0.1 in a state of duration 2 is
    // 0.2, which is 0.05 of a destination of duration 4.
    request.timeOffset = memory.currentDuration * overshoot;
}

// One pass over a transition list; true when one started.
bool stepSearchPass(const OffsetArray<OffsetPointer<StateTransitionBlob>>& transitions, uint32_t limit,
                    int32_t idBase, const ConditionContext& conditions, const StateMachineContext& context,
                    StateMachineMemory& memory, LayerPlayRequest& request, StepStart& start) {
    limit = std::min(limit, transitions.count);
    for (uint32_t t = 0; t < limit; ++t) {
        const StateTransitionBlob* transition = transitions[t].get();
        if (transition == nullptr) {
            continue;
        }
        const ConditionResult result =
            evaluateTransitionConditions(*transition, conditions, context.parameterLayout);
        // The first passing entry wins, so list order is priority. A transition back to the
        // current state is skipped unless allowSelf is set, so a condition that stays true does
        // not restart it.
        if (!result.passed || (static_cast<int32_t>(transition->destinationState) == memory.currentState &&
                               transition->allowSelf == 0)) {
            continue;
        }
        stepBeginTransition(*transition, idBase + static_cast<int32_t>(t), result.overshoot, memory, request);
        start = StepStart{true, true, result.overshoot};
        return true;
    }
    return false;
}

void stepStartFromRequest(const StateMachineBlob& machine, StateMachineMemory& memory,
                          const LayerPlayRequest& request, StepStart& start) {
    if (memory.startPending == 0) {
        return;
    }
    const int32_t found = findStateById(machine, request.stateId);
    if (found < 0) {
        return;
    }
    // A request for a known state takes over at once, even from a running transition. Clearing
    // startPending makes evaluateState advance the destination time set below instead of reading a
    // start from the request.
    memory.interrupted = memory.inTransition;
    memory.inTransition = 1;
    memory.startPending = 0;
    memory.destinationState = found;
    memory.transitionId = kPlayRequestTransitionId;
    memory.transitionDuration = request.transitionDuration;
    memory.transitionOffset = request.normalizedTime;
    memory.transitionProgress = request.transitionProgress;
    memory.destinationTime = request.transitionProgress + request.normalizedTime;
    start = StepStart{true, false, 0.0f};
}

void stepAdvanceTransition(const StateMachineFrameInput& input, const StepStart& start,
                           StateMachineMemory& memory, StateMachineWorkspace& workspace) {
    float increment = start.overshoot;
    // A start from conditions has progressed just by the overshoot past the exit time. Otherwise
    // the whole frame counts, scaled to the current state's normalized time.
    if (!start.fromConditions) {
        const float duration = memory.currentDuration != 0.0f ? memory.currentDuration : 1.0f;
        increment = input.deltaTime / duration + start.overshoot;
    }
    // With deltaTime 0.1, a duration of 2 and a transitionDuration of 0.25, the increment is 0.05
    // / 0.25 = 0.2, so about five such frames complete the transition. A transitionDuration of 0
    // completes a new one in this step.
    increment = memory.transitionDuration != 0.0f ? increment / memory.transitionDuration : 1.0f;
    memory.transitionProgress += increment;
    workspace.transitionWeight = std::min(std::max(memory.transitionProgress, 0.0f), 1.0f);
}

// Flags the triggers the completed transition used, for the caller to reset. Since this runs at
// completion, a trigger is not flagged while its transition is still running. IfNot conditions are
// left out because they held on an unset trigger.
void stepMarkConsumedTriggers(const StateTransitionBlob* transition, const StateMachineContext& context) {
    if (transition == nullptr || context.triggerResets == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < transition->conditions.count; ++i) {
        const TransitionConditionBlob* condition = transition->conditions[i].get();
        if (condition == nullptr || condition->mode != kConditionIf) {
            continue;
        }
        const FourWordRecord* slot = stepParameterSlot(context.parameterLayout, condition->parameterId);
        if (slot != nullptr && slot->words[kValueSlotKindWord] == kValueKindTrigger &&
            slot->words[kValueSlotIndexWord] < context.triggerResetCount) {
            context.triggerResets[slot->words[kValueSlotIndexWord]] = 1;
        }
    }
}

void stepCompleteTransition(const StateMachineBlob& machine, const MachineStateBlob& current,
                            const StateMachineContext& context, StateMachineMemory& memory,
                            StateMachineWorkspace& workspace) {
    // This has to come before currentState and transitionId change: an own transition's id is an
    // index into the list of the state being left. A play request's id finds no transition and
    // marks nothing.
    stepMarkConsumedTriggers(findTransitionById(machine, current, memory.transitionId), context);
    memory.currentState = memory.destinationState;
    memory.currentTime = memory.destinationTime;
    memory.currentDuration = memory.destinationDuration;
    memory.transitionProgress = 0.0f;
    memory.transitionDuration = 0.0f;
    memory.transitionOffset = 0.0f;
    memory.transitionId = 0;
    memory.interrupted = 0;
    memory.inTransition = 0;
    // The leaf lists are not swapped: this frame's result is the destination side at full weight,
    // and the next step evaluates that state as the current side.
    workspace.transitionWeight = 1.0f;
}

void stepSetMotionSetWeights(StateMachineMemory& memory, const StateMachineWorkspace& workspace,
                             bool transitioning) {
    float* weights = memory.motionSetWeights.get();
    const uint32_t n = std::min(memory.motionSetCount, workspace.motionSetCount);
    for (uint32_t k = 0; weights != nullptr && k < n; ++k) {
        const bool current = stepHasLeaves(workspace.current, k);
        if (!transitioning) {
            weights[k] = current ? 1.0f : 0.0f;
            continue;
        }
        // A motion set that both sides play, or neither, keeps the 1 or 0 from the call with
        // transitioning false, so that call has to come first. At transitionWeight 0.3, a set only
        // the destination plays gets 0.3 and one only the current side plays gets 0.7.
        const bool destination = stepHasLeaves(workspace.destination, k);
        if (destination && !current) {
            weights[k] = workspace.transitionWeight;
        } else if (current && !destination) {
            weights[k] = 1.0f - workspace.transitionWeight;
        }
    }
}

// Appends one graph's leaves to the motion set's leaf list, matching each leaf's motion id in the list of
// the state's motions after the previous match.
void stepAppendGraphLeaves(const MachineStateBlob& state, const StateMotionListBlob& motions,
                           const BlendLeafList& leaves, float factor, StateLeafList& out) {
    uint32_t searchFrom = 0;
    for (uint32_t i = 0; i < leaves.capacity; ++i) {
        const BlendLeaf& leaf = leaves.leaves[i];
        if (leaf.motionId == -1) {
            return;
        }
        // Searching on from the previous match keeps repeated motions apart: ids {5, 7, 5} with
        // leaves 5 and 5 give positions 0 and 2. A leaf without a match, or beyond the capacity,
        // is dropped and leaves searchFrom as it was.
        uint32_t position = searchFrom;
        while (position < motions.motionIds.count &&
               motions.motionIds[position] != static_cast<uint32_t>(leaf.motionId)) {
            ++position;
        }
        if (position >= motions.motionIds.count || out.count >= out.capacity) {
            continue;
        }
        searchFrom = position + 1;
        const uint32_t slot = out.count++;
        out.clipIndices[slot] = motions.indexOffset + position;
        out.weights[slot] = factor * leaf.weight;
        // Two reversals cancel: a reversed leaf in a state of negative speed plays forward.
        // Mirroring combines the same way.
        out.reverse[slot] = static_cast<uint8_t>((leaf.reverse != 0) != (state.speed < 0.0f));
        out.mirror[slot] = static_cast<uint8_t>((leaf.mirror != 0) != (state.mirror != 0));
        out.cycleOffsets[slot] = leaf.cycleOffset + state.cycleOffset;
    }
}

const BlendGraphBlob* stepStateGraph(const MachineStateBlob& state, uint32_t motionSet) {
    if (motionSet >= state.motionSetEntryCount) {
        return nullptr;
    }
    const int32_t index = state.blendGraphIndices.get()[motionSet];
    if (index < 0 || static_cast<uint32_t>(index) >= state.blendGraphs.count) {
        return nullptr;
    }
    return state.blendGraphs[static_cast<uint32_t>(index)].get();
}

} // namespace

int32_t findStateById(const StateMachineBlob& machine, uint32_t id) {
    for (uint32_t s = 0; s < machine.states.count; ++s) {
        const MachineStateBlob* state = machine.states[s].get();
        if (state != nullptr && (state->secondId == id || state->firstId == id)) {
            return static_cast<int32_t>(s);
        }
    }
    return -1;
}

const StateTransitionBlob* findTransitionById(const StateMachineBlob& machine, const MachineStateBlob& state,
                                              int32_t transitionId) {
    // This check comes first because the any-state branch below has no upper limit of its own and
    // would turn a play request's id into a list index.
    if (transitionId < 0 || transitionId >= kPlayRequestTransitionId) {
        return nullptr;
    }
    if (transitionId >= static_cast<int32_t>(kAnyStateTransitionIdBase)) {
        const uint32_t index = static_cast<uint32_t>(transitionId) - kAnyStateTransitionIdBase;
        return index < machine.anyStateTransitions.count ? machine.anyStateTransitions[index].get() : nullptr;
    }
    const uint32_t index = static_cast<uint32_t>(transitionId);
    return index < state.transitions.count ? state.transitions[index].get() : nullptr;
}

ConditionResult evaluateTransitionConditions(const StateTransitionBlob& transition,
                                             const ConditionContext& context,
                                             const AnimationValueLayout* parameterLayout) {
    ConditionResult result;
    // A transition without conditions does not pass. With several, all have to hold, and the loop
    // stops at the first that fails.
    result.passed = transition.conditions.count != 0;
    for (uint32_t i = 0; result.passed && i < transition.conditions.count; ++i) {
        const TransitionConditionBlob* condition = transition.conditions[i].get();
        result.passed = condition != nullptr &&
                        stepConditionHolds(*condition, context, parameterLayout, result.overshoot);
    }
    return result;
}

float collectStateLeaves(const MachineStateBlob& state, StateOutput& output, uint32_t motionSetCount,
                         const StateMachineContext& context, const float* timingWeights, float factor,
                         const StateClipData& clips) {
    StateBlendScratch* scratch = context.blendScratch;
    if (scratch == nullptr || output.leafLists == nullptr) {
        return 0.0f;
    }
    const uint32_t n = std::min(std::min(motionSetCount, state.motionSetEntryCount), scratch->motionSetCount);
    float duration = 0.0f;
    for (uint32_t k = 0; k < n; ++k) {
        const BlendGraphBlob* graph = stepStateGraph(state, k);
        if (graph == nullptr) {
            continue;
        }
        BlendGraphInput& graphInput = *scratch->inputs[k];
        graphInput.layout = context.parameterLayout;
        graphInput.values = context.parameterValues;
        BlendLeafList& leaves = *scratch->leafLists[k];
        const StateMotionListBlob& motions = state.motionLists.get()[k];
        evaluateBlendGraph(*graph, graphInput, leaves, *scratch->scratches[k], clips.bindings,
                           clips.bindingCount, motions.indexOffset);
        stepAppendGraphLeaves(state, motions, leaves, factor, output.leafLists[k]);
        // Later motion sets cover earlier ones: a set's share is its timing weight times what the
        // later sets with a graph leave over. Weights 1 and 0.25 with lengths 2 and 4 give 0.75 *
        // 2 + 0.25 * 4 = 2.5.
        float later = 1.0f;
        for (uint32_t m = k + 1; m < n; ++m) {
            if (stepStateGraph(state, m) != nullptr) {
                later *= 1.0f - stepTimingWeight(timingWeights, m);
            }
        }
        duration += later * stepTimingWeight(timingWeights, k) * leaves.blendedLength;
    }
    return duration;
}

void evaluateState(const StateMachineBlob& machine, const MachineStateBlob& state,
                   StateMachineFrameInput& input, StateMachineMemory& memory, StateOutput& output,
                   const StateMachineContext& context, bool currentSide, const StateClipData& clips) {
    // collectStateLeaves appends, so leaves of an earlier evaluation would stay in the lists
    // without this.
    stepClearLeaves(output, machine.motionSetCount);
    output.flag = state.stateFlagA;
    const float length =
        collectStateLeaves(state, output, machine.motionSetCount, context, input.timingWeights, 1.0f, clips);
    // A state of speed 0 holds its time; its length still paces the transitions that leave it.
    const float speed = std::fabs(state.speed);
    const bool moving = speed > 0.0f;
    // Length 2 at speed -2 gives duration 1, so deltaTime 0.1 steps the normalized time by 0.1.
    // The sign of the speed acts through the leaves' reverse flag; the time still runs forward.
    const float duration = moving ? length / speed : length;
    const float step = moving ? input.deltaTime / (duration != 0.0f ? duration : 1.0f) : 0.0f;
    float& time = currentSide ? memory.currentTime : memory.destinationTime;
    LayerPlayRequest* request = input.request;
    // A pending start with stateId 0 sets the time outright instead of stepping it. On the current
    // side this moves the playing state to the requested time without a transition.
    if (memory.startPending != 0 && request != nullptr && request->stateId == 0) {
        time = request->normalizedTime + request->timeOffset / (duration != 0.0f ? duration : 1.0f);
        // Placed one step back, previousTime still gives exit times a window as wide as a normal
        // frame.
        output.previousTime = time - step;
        memory.startPending = 0;
        request->timeOffset = 0.0f;
    } else {
        output.previousTime = time;
        time += step;
    }
    output.currentTime = time;
    (currentSide ? memory.currentDuration : memory.destinationDuration) = duration;
}

void stepStateMachine(const StateMachineBlob& machine, StateMachineFrameInput& input,
                      StateMachineWorkspace& workspace, StateMachineMemory& memory,
                      const StateMachineContext& context, const StateClipData& clips) {
    workspace.transitionWeight = 0.0f;
    stepClearLeaves(workspace.current, workspace.motionSetCount);
    stepClearLeaves(workspace.destination, workspace.motionSetCount);
    const MachineStateBlob* current = stepState(machine, memory.currentState);
    if (current == nullptr) {
        float* weights = memory.motionSetWeights.get();
        for (uint32_t k = 0; weights != nullptr && k < memory.motionSetCount; ++k) {
            weights[k] = 0.0f;
        }
        return;
    }
    // Without a request record of the caller's, a transition's start still reaches its destination.
    LayerPlayRequest ownRequest;
    if (input.request == nullptr) {
        input.request = &ownRequest;
    }
    evaluateState(machine, *current, input, memory, workspace.current, context, true, clips);
    stepSetMotionSetWeights(memory, workspace, false);

    StepStart start;
    stepStartFromRequest(machine, memory, *input.request, start);
    // Conditions cannot interrupt a transition that a play request started; its completion resets
    // transitionId to 0 and opens the search again. A new play request still can, as the call
    // above does not look at the id.
    if (!start.started && memory.transitionId != kPlayRequestTransitionId) {
        const ConditionContext conditions{context.parameterValues, memory.currentTime, memory.currentDuration,
                                          workspace.current.currentTime, workspace.current.previousTime};
        const StepPassLimits limits = stepPassLimits(machine, *current, memory);
        if (!stepSearchPass(machine.anyStateTransitions, limits.anyState,
                            static_cast<int32_t>(kAnyStateTransitionIdBase), conditions, context, memory,
                            *input.request, start)) {
            stepSearchPass(current->transitions, limits.own, 0, conditions, context, memory, *input.request,
                           start);
        }
    }
    // Looked up after the search, since a start has just changed destinationState.
    const MachineStateBlob* destination = stepState(machine, memory.destinationState);
    if (memory.inTransition != 0 && destination != nullptr) {
        stepAdvanceTransition(input, start, memory, workspace);
        evaluateState(machine, *destination, input, memory, workspace.destination, context, false, clips);
        stepSetMotionSetWeights(memory, workspace, true);
        if (memory.transitionProgress >= 1.0f) {
            stepCompleteTransition(machine, *current, context, memory, workspace);
        }
    }
    // The caller's input outlives ownRequest, so the pointer to this local must not stay in it.
    if (input.request == &ownRequest) {
        input.request = nullptr;
    }
}

} // namespace vireo
