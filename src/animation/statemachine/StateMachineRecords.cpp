/*
 * Allocates and frees what one state machine keeps between steps and fills during them, and
 * assembles state and machine records in code. Sizes come from the machine blob: its motion set
 * count sets the length of the parallel arrays, its widest graph the node capacity of the scratch.
 * The workspace and the scratch store the motion set count they were built with, because destroy
 * walks their arrays by it. Release runs from the inner arrays outward, since the pointers live in
 * the record freed last. The builders link to the transitions, graphs and states passed in instead
 * of copying them.
 */
#include "animation/statemachine/StateMachineRecords.h"

#include "animation/statemachine/BlendGraphWeights.h"
#include "animation/statemachine/RuntimeControllerPieces.h"

#include <algorithm>

namespace vireo {

namespace {

// The five arrays share one capacity and one index, so entry i of each describes the same leaf. A
// capacity of 0 leaves them null, and stepAppendGraphLeaves then drops the leaves because count
// already equals capacity.
void recordsCreateLeafArrays(StateLeafList& list, uint32_t capacity, AnimationAllocator& allocator) {
    list.clipIndices = allocateEvaluationRecords<uint32_t>(allocator, capacity);
    list.weights = allocateEvaluationRecords<float>(allocator, capacity);
    list.reverse = allocateEvaluationRecords<uint8_t>(allocator, capacity);
    list.mirror = allocateEvaluationRecords<uint8_t>(allocator, capacity);
    list.cycleOffsets = allocateEvaluationRecords<float>(allocator, capacity);
    list.capacity = capacity;
}

// Each motion set gets the full leaf capacity, so 3 motion sets with capacity 8 reserve 24 leaf
// entries per output. With no motion sets leafLists stays null, which the step treats as no
// leaves.
void recordsCreateOutput(StateOutput& output, uint32_t motionSets, uint32_t capacity,
                         AnimationAllocator& allocator) {
    output.leafLists = allocateLeafLists(allocator, motionSets, alignof(StateLeafList));
    for (uint32_t k = 0; k < motionSets; ++k) {
        recordsCreateLeafArrays(output.leafLists[k], capacity, allocator);
    }
}

// motionSets has to be the count used at creation: a smaller one would leak the remaining lists'
// arrays and a larger one would read past the block. Clearing leafLists makes a second call return
// at once.
void recordsReleaseOutput(StateOutput& output, uint32_t motionSets, AnimationAllocator& allocator) {
    if (output.leafLists == nullptr) {
        return;
    }
    for (uint32_t k = 0; k < motionSets; ++k) {
        StateLeafList& list = output.leafLists[k];
        releaseIfPresent(list.clipIndices, allocator);
        releaseIfPresent(list.weights, allocator);
        releaseIfPresent(list.reverse, allocator);
        releaseIfPresent(list.mirror, allocator);
        releaseIfPresent(list.cycleOffsets, allocator);
    }
    allocator.deallocate(output.leafLists);
    output.leafLists = nullptr;
}

// The node count of the widest graph any state of the machine plays.
uint32_t recordsWidestGraph(const StateMachineBlob& machine) {
    // Graphs of 2, 7 and 4 nodes give 7. One scratch of that size can serve the states in turn,
    // since a step evaluates one state at a time. The result is 0 when no state has a graph.
    uint32_t widest = 0;
    for (uint32_t s = 0; s < machine.states.count; ++s) {
        const MachineStateBlob* state = machine.states[s].get();
        if (state == nullptr) {
            continue;
        }
        for (uint32_t g = 0; g < state->blendGraphs.count; ++g) {
            const BlendGraphBlob* graph = state->blendGraphs[g].get();
            if (graph != nullptr) {
                widest = std::max(widest, graph->nodes.count);
            }
        }
    }
    return widest;
}

// Points the array at a new block of slots holding the given record pointers; the caller's pointer
// list is not kept, but the records have to outlive the array. A null list gives count null slots,
// which the searches over states and transitions skip.
template <typename T>
void recordsPointerArray(OffsetArray<OffsetPointer<T>>& array, T* const* records, uint32_t count,
                         AnimationAllocator& allocator) {
    // Emptying the array first means that a count of 0 leaves it without elements instead of with
    // stale ones.
    array.count = 0;
    array.data.set(nullptr);
    OffsetPointer<T>* slots = allocateEvaluationRecords<OffsetPointer<T>>(allocator, count);
    if (slots == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        slots[i].set(records != nullptr ? records[i] : nullptr);
    }
    array.data.set(slots);
    array.count = count;
}

void recordsFillMotionList(StateMotionListBlob& list, const BlendGraphBlob& graph,
                           AnimationAllocator& allocator) {
    // One walk of the graph sizes the list and another fills it, so both have to agree on what
    // counts as a leaf. The order matters too: stepAppendGraphLeaves searches this list forward
    // when it matches evaluated leaves.
    const uint32_t leaves = countMotionLeaves(graph);
    uint32_t* ids = allocateEvaluationRecords<uint32_t>(allocator, leaves);
    if (ids != nullptr) {
        listMotionLeaves(graph, ids);
    }
    list.motionIds.data.set(ids);
    list.motionIds.count = ids != nullptr ? leaves : 0;
    list.indexOffset = 0;
}

} // namespace

// ---- memory and workspace ----

StateMachineMemory* StateMachineMemory::create(const StateMachineBlob& machine,
                                               AnimationAllocator& allocator) {
    StateMachineMemory* memory = allocateEvaluationRecords<StateMachineMemory>(allocator, 1);
    if (memory == nullptr) {
        return nullptr;
    }
    // Zero weights until the first step: the layer evaluation reads them before any step has run.
    memory->motionSetWeights.set(allocateEvaluationRecords<float>(allocator, machine.motionSetCount));
    // The count is 0 when there is no weight array, so a loop bounded by it does not touch a null
    // pointer.
    memory->motionSetCount = memory->motionSetWeights.isSet() ? machine.motionSetCount : 0;
    // Default construction covers the rest: no transition, no pending start and all times 0.
    memory->currentState = static_cast<int32_t>(machine.defaultState);
    return memory;
}

void StateMachineMemory::destroy(StateMachineMemory* memory, AnimationAllocator& allocator) {
    if (memory == nullptr) {
        return;
    }
    releaseIfPresent(memory->motionSetWeights.get(), allocator);
    allocator.deallocate(memory);
}

StateLeafList* allocateLeafLists(AnimationAllocator& allocator, uint32_t count, size_t alignment) {
    return allocateEvaluationRecords<StateLeafList>(allocator, count, alignment);
}

StateMachineWorkspace* StateMachineWorkspace::create(const StateMachineBlob& machine, uint32_t leafCapacity,
                                                     AnimationAllocator& allocator) {
    StateMachineWorkspace* workspace = allocateEvaluationRecords<StateMachineWorkspace>(allocator, 1);
    if (workspace == nullptr) {
        return nullptr;
    }
    workspace->motionSetCount = machine.motionSetCount;
    recordsCreateOutput(workspace->current, machine.motionSetCount, leafCapacity, allocator);
    recordsCreateOutput(workspace->destination, machine.motionSetCount, leafCapacity, allocator);
    return workspace;
}

void StateMachineWorkspace::destroy(StateMachineWorkspace* workspace, AnimationAllocator& allocator) {
    if (workspace == nullptr) {
        return;
    }
    recordsReleaseOutput(workspace->destination, workspace->motionSetCount, allocator);
    recordsReleaseOutput(workspace->current, workspace->motionSetCount, allocator);
    allocator.deallocate(workspace);
}

// ---- blend scratch ----

StateBlendScratch* StateBlendScratch::create(uint32_t motionSetCount, uint32_t nodeCapacity,
                                             uint32_t leafCapacity, AnimationAllocator& allocator) {
    StateBlendScratch* scratch = allocateEvaluationRecords<StateBlendScratch>(allocator, 1);
    if (scratch == nullptr) {
        return nullptr;
    }
    // These three arrays run parallel over the motion sets, so one index reaches everything a
    // graph evaluation needs for that set. Both capacities apply to each set alike.
    scratch->inputs = allocateEvaluationRecords<BlendGraphInput*>(allocator, motionSetCount);
    scratch->leafLists = allocateEvaluationRecords<BlendLeafList*>(allocator, motionSetCount);
    scratch->scratches = allocateEvaluationRecords<BlendGraphScratch*>(allocator, motionSetCount);
    scratch->motionSetCount = motionSetCount;
    for (uint32_t k = 0; k < motionSetCount; ++k) {
        scratch->inputs[k] = BlendGraphInput::create(allocator);
        scratch->leafLists[k] = BlendLeafList::create(leafCapacity, allocator);
        scratch->scratches[k] = BlendGraphScratch::create(nodeCapacity, allocator);
    }
    return scratch;
}

void StateBlendScratch::destroy(StateBlendScratch* scratch, AnimationAllocator& allocator) {
    if (scratch == nullptr) {
        return;
    }
    // The three kinds of element are freed differently: an input is a single block, a leaf list
    // owns an array through its first field, and a graph scratch has its own destroy.
    for (uint32_t k = 0; k < scratch->motionSetCount; ++k) {
        releaseIfPresent(scratch->inputs[k], allocator);
        releaseOwnedArrayRecord(scratch->leafLists[k], allocator);
        BlendGraphScratch::destroy(scratch->scratches[k], allocator);
    }
    releaseIfPresent(scratch->inputs, allocator);
    releaseIfPresent(scratch->leafLists, allocator);
    releaseIfPresent(scratch->scratches, allocator);
    allocator.deallocate(scratch);
}

StateBlendScratchHolder* StateBlendScratchHolder::create(const StateMachineBlob& machine,
                                                         uint32_t leafCapacity,
                                                         AnimationAllocator& allocator) {
    StateBlendScratchHolder* holder = allocateEvaluationRecords<StateBlendScratchHolder>(allocator, 1);
    if (holder == nullptr) {
        return nullptr;
    }
    // The layout and the trigger bytes stay null until the caller sets them. They are borrowed:
    // destroy frees the scratch and leaves those two alone.
    holder->scratch = StateBlendScratch::create(machine.motionSetCount, recordsWidestGraph(machine),
                                                leafCapacity, allocator);
    return holder;
}

void StateBlendScratchHolder::destroy(StateBlendScratchHolder* holder, AnimationAllocator& allocator) {
    if (holder == nullptr) {
        return;
    }
    StateBlendScratch::destroy(holder->scratch, allocator);
    allocator.deallocate(holder);
}

// ---- builders ----

MachineStateBlob* buildMachineState(StateTransitionBlob* const* transitions, uint32_t transitionCount,
                                    float speed, bool stateFlagA, bool mirror, float cycleOffset,
                                    BlendGraphBlob* const* graphs, uint32_t motionSetCount, uint32_t firstId,
                                    uint32_t secondId, uint32_t thirdId, bool stateFlagB,
                                    AnimationAllocator& allocator) {
    MachineStateBlob* state = allocateEvaluationRecords<MachineStateBlob>(allocator, 1);
    if (state == nullptr) {
        return nullptr;
    }
    state->speed = speed;
    state->cycleOffset = cycleOffset;
    state->firstId = firstId;
    state->secondId = secondId;
    state->thirdId = thirdId;
    state->stateFlagA = stateFlagA ? 1 : 0;
    state->stateFlagB = stateFlagB ? 1 : 0;
    state->mirror = mirror ? 1 : 0;
    recordsPointerArray(state->transitions, transitions, transitionCount, allocator);

    int32_t* indices = allocateEvaluationRecords<int32_t>(allocator, motionSetCount);
    StateMotionListBlob* lists = allocateEvaluationRecords<StateMotionListBlob>(allocator, motionSetCount);
    state->blendGraphIndices.set(indices);
    state->motionLists.set(lists);
    // The step checks motionSetEntryCount before it reads either array, so the count is 0 unless
    // both exist.
    state->motionSetEntryCount = indices != nullptr && lists != nullptr ? motionSetCount : 0;
    uint32_t graphCount = 0;
    for (uint32_t k = 0; k < state->motionSetEntryCount; ++k) {
        const BlendGraphBlob* graph = graphs != nullptr ? graphs[k] : nullptr;
        // Graph indices skip the gaps: graphs {A, null, B} give indices 0, kStateWithoutBlendGraph
        // and 1, with a graphCount of 2.
        indices[k] = graph != nullptr ? static_cast<int32_t>(graphCount++) : kStateWithoutBlendGraph;
        if (graph != nullptr) {
            recordsFillMotionList(lists[k], *graph, allocator);
        }
    }
    OffsetPointer<BlendGraphBlob>* slots =
        allocateEvaluationRecords<OffsetPointer<BlendGraphBlob>>(allocator, graphCount);
    uint32_t g = 0;
    // This second pass meets the non-null graphs in the order the first one numbered them, so slot
    // g matches the index stored above. Slots exist only when a graph was counted, which also
    // means that graphs is not null here.
    for (uint32_t k = 0; slots != nullptr && k < state->motionSetEntryCount; ++k) {
        if (graphs[k] != nullptr) {
            slots[g++].set(graphs[k]);
        }
    }
    state->blendGraphs.data.set(slots);
    state->blendGraphs.count = slots != nullptr ? graphCount : 0;
    return state;
}

StateMachineBlob* buildStateMachine(MachineStateBlob* const* states, uint32_t stateCount,
                                    uint32_t defaultState, StateTransitionBlob* const* anyStateTransitions,
                                    uint32_t anyStateTransitionCount, uint32_t motionSetCount,
                                    AnimationAllocator& allocator) {
    StateMachineBlob* machine = allocateEvaluationRecords<StateMachineBlob>(allocator, 1);
    if (machine == nullptr) {
        return nullptr;
    }
    recordsPointerArray(machine->states, states, stateCount, allocator);
    recordsPointerArray(machine->anyStateTransitions, anyStateTransitions, anyStateTransitionCount,
                        allocator);
    // The default state is an index into states. StateMachineMemory::create copies it as the
    // starting state, and a step on an index outside the list produces no leaves.
    machine->defaultState = defaultState;
    machine->motionSetCount = motionSetCount;
    return machine;
}

} // namespace vireo
