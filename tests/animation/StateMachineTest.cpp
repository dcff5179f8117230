// Covers the state machine step through the controller's state machine stage: a table of state,
// normalized time and transition weight after each step (transitions started by conditions and exit times,
// an any-state transition interrupting a running one, transitions of duration 0, triggers consumed when
// their transition completes); exit times across wraps, past 1 and with time running backwards; every
// condition mode against every parameter kind; which transitions may interrupt a running one; play
// requests (unknown states, named states, time-only requests) also for a machine without a motion-set-0
// layer; states of speed 0; the timing weights of synchronised layers; motion-set weights before and after
// the first step; reversed and mirrored states; a machine without states.

#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/ControllerStateMachineStage.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineStep.h"
#include "support/ControllerTestRecords.h"
#include "support/CountingAnimationAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kStepSpeed = 0x51;
constexpr uint32_t kStepJump = 0x52;
constexpr uint32_t kStepGrounded = 0x53;
constexpr uint32_t kStepMode = 0x54;
constexpr uint32_t kStepFlagBase = 0x60;
constexpr float kStepTolerance = 1e-5f;

TransitionConditionBlob stepCondition(uint32_t mode, uint32_t parameter, float threshold = 0.0f,
                                      float exitTime = 0.0f) {
    TransitionConditionBlob condition;
    condition.mode = mode;
    condition.parameterId = parameter;
    condition.threshold = threshold;
    condition.exitTime = exitTime;
    return condition;
}

struct StepLayer {
    uint32_t motionSet = 0;
    float weight = 1.0f;
    bool affectsTiming = false;
};

// A controller of one layer per (state machine 0, motion set) given, built by the run-time builders, with
// its evaluation state and workspace.
class StateMachineHarness {
public:
    explicit StateMachineHarness(const std::vector<std::pair<uint32_t, uint32_t>>& parameters) {
        records.parameters(parameters);
    }
    ~StateMachineHarness() {
        releaseControllerEvaluationWorkspace(workspace, allocator);
        releaseControllerEvaluationState(evaluation, allocator);
        EXPECT_EQ(allocator.liveBlocks(), 0u);
        EXPECT_EQ(allocator.unknownFrees, 0u);
    }

    // A state playing the motion of each given id (-1: nothing) in its motion sets.
    MachineStateBlob* state(const std::vector<StateTransitionBlob*>& transitions,
                            const std::vector<int>& motions, float speed = 1.0f, uint32_t id = 0) {
        std::vector<BlendGraphBlob*> graphs;
        for (const int motion : motions) {
            graphs.push_back(motion < 0
                                 ? nullptr
                                 : createSingleLeafBlendGraph(static_cast<uint32_t>(motion), records.arena));
        }
        return buildMachineState(transitions.data(), static_cast<uint32_t>(transitions.size()), speed, true,
                                 false, 0.0f, graphs.data(), static_cast<uint32_t>(graphs.size()), id, id, 0,
                                 false, records.arena);
    }

    void finish(const std::vector<MachineStateBlob*>& states,
                const std::vector<StateTransitionBlob*>& anyState, uint32_t motionSetCount,
                const std::vector<StepLayer>& layers = {StepLayer{}}) {
        StateMachineBlob* machine =
            buildStateMachine(states.data(), static_cast<uint32_t>(states.size()), 0, anyState.data(),
                              static_cast<uint32_t>(anyState.size()), motionSetCount, records.arena);
        std::vector<ControllerLayerBlob*> layerRecords;
        for (const StepLayer& layer : layers) {
            layerRecords.push_back(createLayerBlob(0, layer.motionSet, records.arena));
            layerRecords.back()->defaultWeight = layer.weight;
            layerRecords.back()->affectsTiming = layer.affectsTiming ? 1 : 0;
        }
        blob = buildControllerBlob(static_cast<uint32_t>(layerRecords.size()), layerRecords.data(), 1,
                                   &machine, records.layout, records.values, records.arena);
        ASSERT_EQ(findControllerBlobDamage(*blob, static_cast<uint32_t>(records.bindings.size())), nullptr);
        evaluation = createControllerEvaluationState(*blob, EvaluationAvatarShape{}, nullptr, allocator);
        workspace = createControllerEvaluationWorkspace(*blob, EvaluationAvatarShape{},
                                                        controllerLeafSlotCount(*blob), nullptr, allocator);
        requests.assign(layers.size(), LayerPlayRequest{});
    }

    void step(float dt) {
        advanceControllerStateMachines(*blob, *evaluation, *workspace, dt, requests.data(),
                                       records.bindings.data(),
                                       static_cast<uint32_t>(records.bindings.size()));
    }

    StateMachineMemory& memory() { return *evaluation->stateMachines.get()[0].get(); }
    StateMachineWorkspace& output() { return *workspace->stateMachineOutputs[0]; }
    uint32_t index(uint32_t id) { return records.slot(id).words[kValueSlotIndexWord]; }
    float& floatValue(uint32_t id) { return evaluation->parameterValues.get()->floats[index(id)]; }
    int32_t& intValue(uint32_t id) { return evaluation->parameterValues.get()->ints[index(id)]; }
    uint8_t& boolValue(uint32_t id) { return evaluation->parameterValues.get()->bools[index(id)]; }

    ControllerTestRecords records;
    CountingAnimationAllocator allocator;
    ControllerBlob* blob = nullptr;
    ControllerEvaluationState* evaluation = nullptr;
    ControllerEvaluationWorkspace* workspace = nullptr;
    std::vector<LayerPlayRequest> requests;
};

// Idle (2 s), Walk (1 s) and Jump (0.5 s); Idle -> Walk when speed > 0.5 (0.25 of Idle, interruptible),
// Walk -> Jump on the jump trigger (no duration), Jump -> Walk at exit time 0.75 (0.5 of Jump), and from any
// state to Jump when not grounded (0.5).
void stepLocomotion(StateMachineHarness& h) {
    ControllerTestRecords& r = h.records;
    r.clips({2.0f, 1.0f, 0.5f});
    MachineStateBlob* idle =
        h.state({r.transition(1, 0.25f, {stepCondition(kConditionGreater, kStepSpeed, 0.5f)})}, {0});
    MachineStateBlob* walk =
        h.state({r.transition(0, 0.5f, {stepCondition(kConditionLess, kStepSpeed, 0.1f)}, true),
                 r.transition(2, 0.0f, {stepCondition(kConditionIf, kStepJump)})},
                {1});
    MachineStateBlob* jump =
        h.state({r.transition(1, 0.5f, {stepCondition(kConditionExitTime, 0, 0.0f, 0.75f)})}, {2});
    h.finish({idle, walk, jump}, {r.transition(2, 0.5f, {stepCondition(kConditionIfNot, kStepGrounded)})}, 1);
    h.boolValue(kStepGrounded) = 1;
}

struct LocomotionRow {
    float dt;
    float speed;
    bool jump;
    bool grounded;
    int32_t state;
    float time;
    bool inTransition;
    int32_t destination;
    float destinationTime;
    float weight;
    bool interrupted;
};

TEST(StateMachineTest, StatesTimesAndTransitionWeightsFollowEachStep) {
    StateMachineHarness h(
        {{kStepSpeed, kValueKindFloat}, {kStepJump, kValueKindTrigger}, {kStepGrounded, kValueKindBool}});
    stepLocomotion(h);
    // Times advance by dt over the state's length; a running transition by the current state's step over
    // its duration; a transition started by its conditions advances by the exit-time overshoot only.
    const LocomotionRow rows[] = {
        {0.5f, 0.0f, false, true, 0, 0.25f, false, 0, 0.0f, 0.0f, false},
        // speed > 0.5: Walk starts at its offset 0.
        {0.5f, 1.0f, false, true, 0, 0.5f, true, 1, 0.0f, 0.0f, false},
        // Not grounded: the any-state transition interrupts the state's own one and Jump starts at 0.
        {0.5f, 1.0f, false, false, 0, 0.75f, true, 2, 0.0f, 0.0f, true},
        {0.25f, 1.0f, false, true, 0, 0.875f, true, 2, 0.5f, (0.25f / 2.0f) / 0.5f, true},
        {0.5f, 1.0f, false, true, 0, 1.125f, true, 2, 1.5f, 0.25f + (0.5f / 2.0f) / 0.5f, true},
        // Progress 1.25: Jump becomes current with the time it reached.
        {0.5f, 1.0f, false, true, 2, 2.5f, false, 0, 0.0f, 1.0f, false},
        {0.1f, 1.0f, false, true, 2, 2.7f, false, 0, 0.0f, 0.0f, false},
        // 2.7 -> 2.8 crosses the exit time 0.75 of this cycle by 0.05: progress 0.05 / 0.5, and Walk starts
        // 0.05 x 0.5 s into its 1 s.
        {0.05f, 1.0f, false, true, 2, 2.8f, true, 1, 0.025f, 0.1f, false},
        {0.2f, 1.0f, false, true, 2, 3.2f, true, 1, 0.225f, 0.1f + (0.2f / 0.5f) / 0.5f, false},
        {0.05f, 1.0f, false, true, 1, 0.275f, false, 0, 0.0f, 1.0f, false},
        // The trigger starts a transition of duration 0, which completes at once.
        {0.25f, 1.0f, true, true, 2, 0.0f, false, 0, 0.0f, 1.0f, false},
        {0.2f, 0.05f, false, true, 2, 0.4f, false, 0, 0.0f, 0.0f, false},
    };
    int row = 0;
    for (const LocomotionRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << row++);
        h.floatValue(kStepSpeed) = r.speed;
        if (r.jump) {
            h.boolValue(kStepJump) = 1;
        }
        h.boolValue(kStepGrounded) = r.grounded ? 1 : 0;
        h.step(r.dt);
        const StateMachineMemory& m = h.memory();
        EXPECT_EQ(m.currentState, r.state);
        EXPECT_NEAR(m.currentTime, r.time, kStepTolerance);
        EXPECT_EQ(m.inTransition != 0, r.inTransition);
        EXPECT_EQ(m.interrupted != 0, r.interrupted);
        if (r.inTransition) {
            EXPECT_EQ(m.destinationState, r.destination);
            EXPECT_NEAR(m.destinationTime, r.destinationTime, kStepTolerance);
        }
        EXPECT_NEAR(h.output().transitionWeight, r.weight, kStepTolerance);
        // The consumed trigger is reset by the stage once its transition completed.
        EXPECT_EQ(h.boolValue(kStepJump), 0);
    }
}

struct ExitTimeCase {
    float previous;
    float current;
    float exitTime;
    bool passes;
    float overshoot;
};

TEST(StateMachineTest, ExitTimesFireOnceWhenTheStateTimeCrossesThemGoingForward) {
    const ExitTimeCase cases[] = {
        {0.7f, 0.8f, 0.75f, true, 0.05f},
        {0.9f, 1.1f, 0.05f, true, 0.05f},
        {0.9f, 1.1f, 0.95f, true, 0.15f},
        {0.9f, 1.1f, 0.5f, false, 0.0f},
        {2.4f, 2.6f, 2.5f, true, 0.1f},
        {2.6f, 2.8f, 2.5f, false, 0.0f},
        {1.7f, 1.8f, 0.75f, true, 0.05f},
        {0.75f, 0.8f, 0.75f, false, 0.0f},
        // Time running backwards crosses nothing, not even what a wrap would seem to cross.
        {0.8f, 0.7f, 0.5f, false, 0.0f},
        {1.05f, 0.95f, 0.5f, false, 0.0f},
        {2.6f, 2.4f, 2.5f, false, 0.0f},
        {0.5f, 0.5f, 0.5f, false, 0.0f},
    };
    ControllerTestRecords records;
    StateTransitionBlob* transition =
        records.transition(1, 0.0f, {stepCondition(kConditionExitTime, 0, 0.0f, 0.0f)});
    for (const ExitTimeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.current << " at " << c.exitTime);
        transition->conditions[0].get()->exitTime = c.exitTime;
        ConditionContext context;
        context.previousTime = c.previous;
        context.currentTime = c.current;
        const ConditionResult result = evaluateTransitionConditions(*transition, context, nullptr);
        EXPECT_EQ(result.passed, c.passes);
        if (c.passes) {
            EXPECT_NEAR(result.overshoot, c.overshoot, kStepTolerance);
        }
    }
}

struct ConditionKindCase {
    uint32_t mode;
    uint32_t parameter;
    float threshold;
    bool passes;
};

TEST(StateMachineTest, ConditionsHoldOnlyForTheParameterKindsTheirModeReads) {
    constexpr uint32_t kFloat = 1;
    constexpr uint32_t kInt = 2;
    constexpr uint32_t kBool = 3;
    constexpr uint32_t kTrigger = 4;
    ControllerTestRecords records;
    records.parameters({{kFloat, kValueKindFloat},
                        {kInt, kValueKindInt},
                        {kBool, kValueKindBool},
                        {kTrigger, kValueKindTrigger}});
    records.floatValue(kFloat) = 2.0f;
    records.intValue(kInt) = 2;
    records.boolValue(kBool) = 1;
    records.boolValue(kTrigger) = 0;
    const ConditionKindCase cases[] = {
        {kConditionIf, kBool, 0, true},         {kConditionIf, kTrigger, 0, false},
        {kConditionIf, kFloat, 0, false},       {kConditionIf, kInt, 0, false},
        {kConditionIfNot, kTrigger, 0, true},   {kConditionIfNot, kBool, 0, false},
        {kConditionIfNot, kFloat, 0, false},    {kConditionIfNot, kInt, 0, false},
        {kConditionGreater, kFloat, 1, true},   {kConditionGreater, kInt, 1, true},
        {kConditionGreater, kBool, 0, false},   {kConditionLess, kFloat, 3, true},
        {kConditionLess, kInt, 2, false},       {kConditionLess, kTrigger, 1, false},
        {kConditionEquals, kInt, 2, true},      {kConditionEquals, kFloat, 2, false},
        {kConditionEquals, kBool, 1, false},    {kConditionNotEqual, kInt, 3, true},
        {kConditionNotEqual, kFloat, 3, false}, {kConditionNotEqual, kTrigger, 3, false},
        {kConditionIf, 0xBAD, 0, false},        {9, kFloat, 0, false},
    };
    for (const ConditionKindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " on parameter " << c.parameter);
        StateTransitionBlob* transition =
            records.transition(1, 0.0f, {stepCondition(c.mode, c.parameter, c.threshold)});
        ConditionContext context;
        context.values = records.values;
        EXPECT_EQ(evaluateTransitionConditions(*transition, context, records.layout).passed, c.passes);
    }
    ConditionContext context;
    context.values = records.values;
    EXPECT_FALSE(
        evaluateTransitionConditions(*records.transition(1, 0.0f, {}), context, records.layout).passed);
}

TEST(StateMachineTest, ARunningOwnTransitionGivesWayOnlyToEarlierOnesAndAnyStateOnes) {
    // State 0 has own transitions 0-3 to state 1, each on its own flag; one any-state transition on flag 4.
    // Transition 2 runs; then one flag at a time is raised.
    struct Case {
        uint32_t flag;
        int32_t runningAfter;
    };
    const Case cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, static_cast<int32_t>(kAnyStateTransitionIdBase)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        std::vector<std::pair<uint32_t, uint32_t>> flags;
        for (uint32_t i = 0; i < 5; ++i) {
            flags.push_back({kStepFlagBase + i, kValueKindBool});
        }
        StateMachineHarness h(flags);
        ControllerTestRecords& r = h.records;
        r.clips({1.0f, 1.0f});
        std::vector<StateTransitionBlob*> own;
        for (uint32_t i = 0; i < 4; ++i) {
            own.push_back(r.transition(1, 10.0f, {stepCondition(kConditionIf, kStepFlagBase + i)}));
        }
        h.finish({h.state(own, {0}), h.state({}, {1})},
                 {r.transition(1, 10.0f, {stepCondition(kConditionIf, kStepFlagBase + 4)})}, 1);
        h.boolValue(kStepFlagBase + 2) = 1;
        h.step(0.1f);
        ASSERT_EQ(h.memory().transitionId, 2);
        h.boolValue(kStepFlagBase + 2) = 0;
        h.boolValue(kStepFlagBase + c.flag) = 1;
        h.step(0.1f);
        EXPECT_EQ(h.memory().transitionId, c.runningAfter);
        EXPECT_EQ(h.memory().interrupted != 0, c.runningAfter != 2);
    }
}

TEST(StateMachineTest, PlayRequestsStartNamedStatesAndSetTheCurrentTime) {
    for (const bool baseLayer : {true, false}) {
        SCOPED_TRACE(baseLayer ? "a motion-set-0 layer" : "only a motion-set-1 layer");
        StateMachineHarness h({});
        h.records.clips({1.0f, 2.0f});
        h.finish({h.state({}, {0, 0}, 1.0f, 7), h.state({}, {1, 1}, 1.0f, 8)}, {}, 2,
                 {StepLayer{baseLayer ? 0u : 1u, 1.0f, false}});
        LayerPlayRequest& request = h.requests[0];
        // A state the machine lacks: nothing starts and the request stays pending.
        request = LayerPlayRequest{99, 0.5f, 0.25f, 0.0f, 0.0f};
        h.memory().startPending = 1;
        h.step(0.1f);
        EXPECT_EQ(h.memory().inTransition, 0);
        EXPECT_EQ(h.memory().startPending, 1);
        // A named state: a play-request transition whose destination starts at the request's time.
        request.stateId = 8;
        h.step(0.1f);
        EXPECT_EQ(h.memory().inTransition, 1);
        EXPECT_EQ(h.memory().transitionId, kPlayRequestTransitionId);
        EXPECT_EQ(h.memory().destinationState, 1);
        EXPECT_NEAR(h.memory().destinationTime, 0.5f + 0.1f / 2.0f, kStepTolerance);
        EXPECT_NEAR(h.output().transitionWeight, (0.1f / 1.0f) / 0.25f, kStepTolerance);
        h.step(0.2f);
        EXPECT_EQ(h.memory().currentState, 1);
        // State 0 only sets the current state's time, plus the offset in seconds over its 2 s.
        request = LayerPlayRequest{0, 0.25f, 0.0f, 0.0f, 0.5f};
        h.memory().startPending = 1;
        h.step(0.1f);
        EXPECT_EQ(h.memory().startPending, 0);
        EXPECT_NEAR(h.memory().currentTime, 0.25f + 0.5f / 2.0f, kStepTolerance);
        EXPECT_NEAR(h.output().current.previousTime, 0.5f - 0.1f / 2.0f, kStepTolerance);
        EXPECT_EQ(request.timeOffset, 0.0f);
    }
}

TEST(StateMachineTest, AStateOfSpeedZeroHoldsItsTimeAndItsTransitionsStillEnd) {
    StateMachineHarness h({{kStepJump, kValueKindBool}});
    h.records.clips({2.0f, 1.0f});
    h.finish({h.state({h.records.transition(1, 0.5f, {stepCondition(kConditionIf, kStepJump)})}, {0}, 0.0f),
              h.state({}, {1})},
             {}, 1);
    h.step(0.5f);
    EXPECT_EQ(h.memory().currentTime, 0.0f);
    EXPECT_TRUE(std::isfinite(h.memory().currentDuration));
    h.boolValue(kStepJump) = 1;
    h.step(0.5f);
    ASSERT_EQ(h.memory().inTransition, 1);
    // The transition advances on the state's 2 s: 0.5 s of it are 0.25 of its time, half the duration.
    h.step(0.5f);
    EXPECT_NEAR(h.output().transitionWeight, 0.5f, kStepTolerance);
    h.step(0.5f);
    EXPECT_EQ(h.memory().inTransition, 0);
    EXPECT_EQ(h.memory().currentState, 1);
}

TEST(StateMachineTest, SynchronisedLayersThatAffectTimingBlendTheStateDuration) {
    struct Case {
        bool affectsTiming;
        float layerWeight;
        float duration;
    };
    // Base graph 1 s, the synchronised layer's graph 3 s: (1 - w) x 1 + w x 3 when the layer affects timing.
    const Case cases[] = {{true, 0.5f, 2.0f}, {true, 0.25f, 1.5f}, {false, 0.5f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.affectsTiming << " " << c.layerWeight);
        StateMachineHarness h({});
        h.records.clips({1.0f, 3.0f});
        h.finish({h.state({}, {0, 1})}, {}, 2,
                 {StepLayer{0, 1.0f, false}, StepLayer{1, c.layerWeight, c.affectsTiming}});
        h.step(0.5f);
        EXPECT_NEAR(h.memory().currentDuration, c.duration, kStepTolerance);
        EXPECT_NEAR(h.memory().currentTime, 0.5f / c.duration, kStepTolerance);
    }
}

TEST(StateMachineTest, MotionSetWeightsStartAtZeroAndFollowTheSidesThatPlayThem) {
    StateMachineHarness h({{kStepJump, kValueKindBool}});
    h.records.clips({1.0f, 1.0f, 1.0f});
    // State 0 plays motion sets 0 and 1, state 1 only motion set 0.
    h.finish({h.state({h.records.transition(1, 1.0f, {stepCondition(kConditionIf, kStepJump)})}, {0, 0}),
              h.state({}, {1, -1})},
             {}, 2, {StepLayer{0}, StepLayer{1}});
    const float* weights = h.memory().motionSetWeights.get();
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights[0], 0.0f);
    EXPECT_EQ(weights[1], 0.0f);
    h.step(0.1f);
    EXPECT_EQ(weights[0], 1.0f);
    EXPECT_EQ(weights[1], 1.0f);
    h.boolValue(kStepJump) = 1;
    h.step(0.25f);
    h.boolValue(kStepJump) = 0;
    h.step(0.25f);
    // Both sides play motion set 0; only the current one motion set 1, which fades out with the weight.
    EXPECT_NEAR(h.output().transitionWeight, 0.25f, kStepTolerance);
    EXPECT_EQ(weights[0], 1.0f);
    EXPECT_NEAR(weights[1], 0.75f, kStepTolerance);
}

TEST(StateMachineTest, ReversedAndMirroredStatesFlipTheirLeaves) {
    StateMachineHarness h({});
    h.records.clips({1.0f});
    BlendGraphBlob* graph = createSingleLeafBlendGraph(0, h.records.arena);
    graph->nodes[0].get()->cycleOffset = 0.25f;
    MachineStateBlob* state =
        buildMachineState(nullptr, 0, -1.0f, true, true, 0.5f, &graph, 1, 3, 4, 5, false, h.records.arena);
    h.finish({state}, {}, 1);
    h.step(0.1f);
    const StateLeafList& leaves = h.output().current.leafLists[0];
    ASSERT_EQ(leaves.count, 1u);
    EXPECT_EQ(leaves.reverse[0], 1);
    EXPECT_EQ(leaves.mirror[0], 1);
    EXPECT_FLOAT_EQ(leaves.cycleOffsets[0], 0.75f);
    EXPECT_EQ(leaves.clipIndices[0], 0u);
    EXPECT_FLOAT_EQ(leaves.weights[0], 1.0f);
    // Normalized time still runs forward at |speed|.
    EXPECT_NEAR(h.memory().currentTime, 0.1f, kStepTolerance);
}

TEST(StateMachineTest, AMachineWithoutStatesWeighsNothing) {
    StateMachineHarness h({});
    h.finish({}, {}, 1);
    h.memory().motionSetWeights.get()[0] = 0.5f;
    h.step(0.1f);
    EXPECT_EQ(h.memory().motionSetWeights.get()[0], 0.0f);
    EXPECT_EQ(h.output().current.leafLists[0].count, 0u);
    EXPECT_EQ(h.output().transitionWeight, 0.0f);
}

} // namespace
} // namespace vireo
