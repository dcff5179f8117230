#pragma once
// The per-instance records of one state machine of a controller: the memory that lives from frame to
// frame (current state, running transition, state times), the workspace of leaf lists each step fills for
// the layer evaluation, and the blend scratch of its states' graphs; with the builders that assemble
// state and state machine records at run time (the one-clip controller is made of them).
//
// Records come from an allocator that frees one by one; arrays of no elements stay null and a release of
// null does nothing.

#include "animation/binding/AnimationAllocator.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/evaluation/AnimationValues.h"

#include <cstdint>

namespace vireo {

struct BlendGraphInput;
struct BlendGraphScratch;
struct BlendLeafList;

// Transition ids of a running transition: below the any-state base a state's own transition, from it an
// any-state one, and this one a transition a play request started (it has no record).
inline constexpr int32_t kPlayRequestTransitionId = 30000;

struct StateMachineMemory {
    // Per motion set, how much the current side (1) or the destination side plays it; 0 at creation.
    uint32_t motionSetCount = 0;
    OffsetPointer<float> motionSetWeights;
    int32_t currentState = 0;
    int32_t destinationState = 0;
    int32_t transitionId = 0;
    float currentTime = 0.0f;
    float destinationTime = 0.0f;
    float currentDuration = 0.0f;
    float destinationDuration = 0.0f;
    float transitionProgress = 0.0f;
    // In units of the current state's normalized time.
    float transitionDuration = 0.0f;
    float transitionOffset = 0.0f;
    uint8_t interrupted = 0;
    uint8_t inTransition = 0;
    // A transition or a play request waits for its destination's first evaluation.
    uint8_t startPending = 0;

    static StateMachineMemory* create(const StateMachineBlob& machine, AnimationAllocator& allocator);
    static void destroy(StateMachineMemory* memory, AnimationAllocator& allocator);
};

// The leaves of one state for one motion set, as parallel arrays of capacity entries.
struct StateLeafList {
    uint32_t count = 0;
    uint32_t* clipIndices = nullptr;
    float* weights = nullptr;
    uint8_t* reverse = nullptr;
    uint8_t* mirror = nullptr;
    float* cycleOffsets = nullptr;
    uint32_t capacity = 0;
};

struct StateOutput {
    StateLeafList* leafLists = nullptr;
    float currentTime = 0.0f;
    float previousTime = 0.0f;
    // The state's stateFlagA.
    uint8_t flag = 0;
};

struct StateMachineWorkspace {
    float transitionWeight = 0.0f;
    StateOutput current;
    StateOutput destination;
    uint32_t motionSetCount = 0;

    static StateMachineWorkspace* create(const StateMachineBlob& machine, uint32_t leafCapacity,
                                         AnimationAllocator& allocator);
    static void destroy(StateMachineWorkspace* workspace, AnimationAllocator& allocator);
};

// count zero-filled leaf lists (null for 0).
StateLeafList* allocateLeafLists(AnimationAllocator& allocator, uint32_t count, size_t alignment);

// Per motion set the input, leaf list and scratch of the graph a state plays for it.
struct StateBlendScratch {
    BlendGraphInput** inputs = nullptr;
    BlendLeafList** leafLists = nullptr;
    BlendGraphScratch** scratches = nullptr;
    uint32_t motionSetCount = 0;

    static StateBlendScratch* create(uint32_t motionSetCount, uint32_t nodeCapacity, uint32_t leafCapacity,
                                     AnimationAllocator& allocator);
    static void destroy(StateBlendScratch* scratch, AnimationAllocator& allocator);
};

// The blend scratch of a state machine with the controller context its step reads: the parameter layout
// and the trigger-reset bytes (set by the controller's state machine stage before each step).
struct StateBlendScratchHolder {
    StateBlendScratch* scratch = nullptr;
    const AnimationValueLayout* parameterLayout = nullptr;
    uint8_t* triggerResets = nullptr;

    // The scratch is sized for the widest graph any state of the machine plays.
    static StateBlendScratchHolder* create(const StateMachineBlob& machine, uint32_t leafCapacity,
                                           AnimationAllocator& allocator);
    static void destroy(StateBlendScratchHolder* holder, AnimationAllocator& allocator);
};

// ---- builders ----

// A state of the given transitions and flags playing graphs[k] for motion set k (null plays nothing):
// graph indices count the non-null graphs in order, each motion list holds its graph's leaf motion ids in
// node order with index offset 0.
MachineStateBlob* buildMachineState(StateTransitionBlob* const* transitions, uint32_t transitionCount,
                                    float speed, bool stateFlagA, bool mirror, float cycleOffset,
                                    BlendGraphBlob* const* graphs, uint32_t motionSetCount, uint32_t firstId,
                                    uint32_t secondId, uint32_t thirdId, bool stateFlagB,
                                    AnimationAllocator& allocator);
StateMachineBlob* buildStateMachine(MachineStateBlob* const* states, uint32_t stateCount,
                                    uint32_t defaultState, StateTransitionBlob* const* anyStateTransitions,
                                    uint32_t anyStateTransitionCount, uint32_t motionSetCount,
                                    AnimationAllocator& allocator);

} // namespace vireo
