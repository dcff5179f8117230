// Covers the controller evaluation records and the state machine records: the leaf slot count, the parts a
// humanoid, a root-motion and a plain avatar get in the layer memories and leaf slots, parameter values
// and layer weights from the controller's defaults, trigger bytes only with bool parameters, every release
// giving back exactly what its creator took (also for machines without motion sets and workspaces without
// leaf capacity), the state builder's graph indices and motion lists, and the index offsets the controller
// builder gives the motion lists of the played layers; the clip sampling cache sized for the clip with most
// curves, by the recorded or the full counts.

#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/evaluation/MotionXformSet.h"
#include "animation/humanoid/HumanoidPose.h"
#include "animation/statemachine/BlendGraphWeights.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "support/ControllerTestRecords.h"
#include "support/CountingAnimationAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

// Two of the tests below build linear graphs on the speed id without declaring it as a parameter;
// they check indices and motion ids, so no value is ever needed for it.
constexpr uint32_t kRecordsSpeed = 0x71;
constexpr uint32_t kRecordsFire = 0x72;

// One layer (motion set 0) over one machine of two states; the first plays a linear graph of three leaves
// (two weigh at once), the second one leaf.
ControllerBlob* recordsController(ControllerTestRecords& r, bool withBools) {
    // The trigger is the only parameter stored with the bools. Leaving it out gives a controller
    // without any bool value, which the trigger byte test depends on.
    if (withBools) {
        r.parameters({{kRecordsSpeed, kValueKindFloat}, {kRecordsFire, kValueKindTrigger}});
        // A default of 1 lets a test tell a copied default from zeroed memory.
        r.boolValue(kRecordsFire) = 1;
    } else {
        r.parameters({{kRecordsSpeed, kValueKindFloat}});
    }
    // With thresholds 0, 1 and 2 on the linear graph, 0.75 falls between the first two, so two of
    // its three leaves have weight.
    r.floatValue(kRecordsSpeed) = 0.75f;
    // The linear node is entry 0 of this list and names its children by their position in it, 1 to
    // 3. The motion ids are the separate numbers 5, 6 and 7 on the leaves.
    BlendGraphBlob* walk =
        r.graph({r.linear(kRecordsSpeed, {1, 2, 3}, {0, 1, 2}), r.leaf(5), r.leaf(6), r.leaf(7)});
    BlendGraphBlob* idle = createSingleLeafBlendGraph(9, r.arena);
    // Each state brings one graph because the machine is built for one motion set; the two counts
    // have to agree.
    MachineStateBlob* states[] = {
        buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &walk, 1, 1, 1, 0, false, r.arena),
        buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &idle, 1, 2, 2, 0, false, r.arena)};
    StateMachineBlob* machine = buildStateMachine(states, 2, 0, nullptr, 0, 1, r.arena);
    // Both layers play machine 0 with motion set 0, so a test that wants the machine unplayed has
    // to detach both of them.
    ControllerLayerBlob* layers[] = {createLayerBlob(0, 0, r.arena), createLayerBlob(0, 0, r.arena)};
    layers[0]->defaultWeight = 1.0f;
    // The second layer's weight differs from the first, so reading it back at index 1 shows that
    // each layer gets its own default.
    layers[1]->defaultWeight = 0.25f;
    return buildControllerBlob(2, layers, 1, &machine, r.layout, r.values, r.arena);
}

// One value of each kind, so every per-kind array sized from this layout has exactly one entry,
// which the position and rotation counts below rely on.
AnimationValueLayout* recordsOutputLayout(ControllerTestRecords& r) {
    const uint32_t kinds[] = {kValueKindFloat, kValueKindPosition, kValueKindRotation};
    return createValueLayoutFromKinds(kinds, 3, r.arena);
}

TEST(ControllerEvaluationRecordsTest, TheLeafSlotCountDoublesTheMostLeavesAGraphWeighs) {
    ControllerTestRecords r;
    ControllerBlob* blob = recordsController(r, true);
    // The count follows the leaves that can weigh together, not all leaves of a graph: at most 2
    // of the three in the first state's graph, 1 in the second's. The largest is doubled, 2 * 2 =
    // 4, and the second layer adds nothing.
    EXPECT_EQ(controllerLeafSlotCount(*blob), 4u);
    // A layer without a state machine plays nothing, so its graphs count for nothing; with no graph at all
    // the count is 2.
    blob->layers[0].get()->stateMachineIndex = kLayerWithoutStateMachine;
    blob->layers[1].get()->stateMachineIndex = kLayerWithoutStateMachine;
    EXPECT_EQ(controllerLeafSlotCount(*blob), 2u);
}

struct AvatarCase {
    const char* name;
    EvaluationAvatarShape avatar;
};

TEST(ControllerEvaluationRecordsTest, LayerMemoriesAndLeafSlotsCarryThePartsTheAvatarNeeds) {
    // The inner braces fill humanoid first, then rootMotion. The humanoid case leaves root motion
    // off on purpose: it must get the motion parts all the same.
    const AvatarCase cases[] = {
        {"plain", {false, false}}, {"root motion", {false, true}}, {"humanoid", {true, false}}};
    for (const AvatarCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerTestRecords r;
        ControllerBlob* blob = recordsController(r, true);
        AnimationValueLayout* output = recordsOutputLayout(r);
        // The allocator is new for each case and sees only the state and the workspace. The
        // controller's blobs live in the records' arena, so they never show up in its counts.
        CountingAnimationAllocator allocator;
        ControllerEvaluationState* state =
            createControllerEvaluationState(*blob, c.avatar, output, allocator);
        const uint32_t slots = controllerLeafSlotCount(*blob);
        ControllerEvaluationWorkspace* workspace =
            createControllerEvaluationWorkspace(*blob, c.avatar, slots, output, allocator);
        ASSERT_NE(state, nullptr);
        ASSERT_NE(workspace, nullptr);
        ASSERT_EQ(state->layerCount, 2u);
        for (uint32_t l = 0; l < 2; ++l) {
            const LayerMemory& layer = state->layers.get()[l];
            ASSERT_NE(layer.values.get(), nullptr);
            EXPECT_EQ(layer.values.get()->positions.count, 1u);
            EXPECT_EQ(layer.mask.get()->rotations.count, 1u);
            // The motion part comes with either flag and the pose only with humanoid: plain has
            // neither, root motion has just the motion, humanoid has both.
            EXPECT_EQ(layer.motion.isSet(), c.avatar.humanoid || c.avatar.rootMotion);
            EXPECT_EQ(layer.pose.isSet(), c.avatar.humanoid);
        }
        const LayerEvalScratch& leaves = *workspace->leafBuffers;
        ASSERT_EQ(leaves.slotCount, slots);
        for (uint32_t i = 0; i < slots; ++i) {
            EXPECT_NE(leaves.values[i], nullptr);
            // The array pointer is tested before its entry, so a part the avatar doesn't need may
            // be absent either as a whole array or slot by slot.
            EXPECT_EQ(leaves.motions != nullptr && leaves.motions[i] != nullptr,
                      c.avatar.humanoid || c.avatar.rootMotion);
            EXPECT_EQ(leaves.poses != nullptr && leaves.poses[i] != nullptr, c.avatar.humanoid);
        }
        EXPECT_EQ(workspace->layerMotion.isSet(), c.avatar.humanoid || c.avatar.rootMotion);
        EXPECT_EQ(workspace->layerPose.isSet(), c.avatar.humanoid);
        EXPECT_EQ(workspace->playedClipCapacity, 2 * slots);
        // An unused entry is marked by -1 because 0 would already name the first layer.
        EXPECT_EQ(workspace->playedClips[0].clipId, -1);
        EXPECT_EQ(workspace->playedClips[0].layerIndex, -1);
        // Parameters and layer weights start from the controller's defaults.
        EXPECT_EQ(state->parameterValues.get()->floats[0], 0.75f);
        EXPECT_EQ(state->parameterValues.get()->bools[0], 1);
        EXPECT_EQ(state->layerWeights.get()[1], 0.25f);
        EXPECT_EQ(state->stateMachines.get()[0].get()->currentState, 0);
        releaseControllerEvaluationWorkspace(workspace, allocator);
        releaseControllerEvaluationState(state, allocator);
        // No live blocks means nothing was left behind; no unknown frees means nothing was handed
        // back that this allocator hadn't given out. Both are needed, since either mistake could
        // go unseen by the other count.
        EXPECT_EQ(allocator.liveBlocks(), 0u);
        EXPECT_EQ(allocator.unknownFrees, 0u);
    }
}

TEST(ControllerEvaluationRecordsTest, TriggerBytesExistOnlyForBoolParameters) {
    for (const bool withBools : {true, false}) {
        ControllerTestRecords r;
        ControllerBlob* blob = recordsController(r, withBools);
        CountingAnimationAllocator allocator;
        // The slot count is the caller's choice, 2 here although this controller's own count is 4,
        // and the output layout may be null. Neither affects the trigger bytes.
        ControllerEvaluationWorkspace* workspace =
            createControllerEvaluationWorkspace(*blob, EvaluationAvatarShape{}, 2, nullptr, allocator);
        EXPECT_EQ(workspace->triggerBytes != nullptr, withBools);
        EXPECT_EQ(workspace->triggerByteCount, withBools ? 1u : 0u);
        releaseControllerEvaluationWorkspace(workspace, allocator);
        EXPECT_EQ(allocator.liveBlocks(), 0u);
        // Both release functions must accept null and do nothing.
        releaseControllerEvaluationWorkspace(nullptr, allocator);
        releaseControllerEvaluationState(nullptr, allocator);
    }
}

TEST(ControllerEvaluationRecordsTest, StateMachineRecordsWithoutMotionSetsOrCapacityHoldNoArrays) {
    ControllerTestRecords r;
    // Zero motion sets with a leaf capacity of 4: the leaf lists are kept per motion set, so the
    // capacity alone must not cause an array to be allocated.
    StateMachineBlob* empty = buildStateMachine(nullptr, 0, 0, nullptr, 0, 0, r.arena);
    CountingAnimationAllocator allocator;
    StateMachineWorkspace* workspace = StateMachineWorkspace::create(*empty, 4, allocator);
    StateBlendScratchHolder* holder = StateBlendScratchHolder::create(*empty, 4, allocator);
    EXPECT_EQ(workspace->current.leafLists, nullptr);
    EXPECT_EQ(workspace->destination.leafLists, nullptr);
    EXPECT_EQ(holder->scratch->inputs, nullptr);
    EXPECT_EQ(holder->scratch->leafLists, nullptr);
    StateMachineWorkspace::destroy(workspace, allocator);
    StateBlendScratchHolder::destroy(holder, allocator);
    EXPECT_EQ(allocator.liveBlocks(), 0u);
    // Capacity 0 for two motion sets: the record and its two leaf list arrays, nothing else.
    StateMachineBlob* two = buildStateMachine(nullptr, 0, 0, nullptr, 0, 2, r.arena);
    // The allocator's count is a running total that already includes the records above, so only
    // the difference belongs to this workspace.
    const size_t before = allocator.allocations;
    workspace = StateMachineWorkspace::create(*two, 0, allocator);
    EXPECT_EQ(allocator.allocations - before, 3u);
    // The entry of the last motion set exists and can be read, but with capacity 0 it holds no
    // weights.
    EXPECT_EQ(workspace->current.leafLists[1].weights, nullptr);
    StateMachineWorkspace::destroy(workspace, allocator);
    EXPECT_EQ(allocator.liveBlocks(), 0u);
    EXPECT_EQ(allocator.unknownFrees, 0u);
}

TEST(ControllerEvaluationRecordsTest, TheStateBuilderIndexesTheGraphsOfTheMotionSetsThatHaveOne) {
    ControllerTestRecords r;
    BlendGraphBlob* first = r.graph({r.linear(kRecordsSpeed, {1, 2}, {0, 1}), r.leaf(4), r.leaf(8)});
    BlendGraphBlob* third = createSingleLeafBlendGraph(6, r.arena);
    // The gap is in the middle so that the motion set index and the graph index drift apart after
    // it.
    BlendGraphBlob* graphs[] = {first, nullptr, third};
    StateTransitionBlob* transitions[] = {r.transition(0, 0.5f, {}), r.transition(1, 0.5f, {})};
    MachineStateBlob* state =
        buildMachineState(transitions, 2, -0.5f, false, true, 0.25f, graphs, 3, 11, 12, 13, true, r.arena);
    ASSERT_EQ(state->motionSetEntryCount, 3u);
    // Graphs are packed without the null one, so motion set 2 maps to graph 1, while set 1 gets
    // the marker for no graph.
    EXPECT_EQ(state->blendGraphIndices.get()[0], 0);
    EXPECT_EQ(state->blendGraphIndices.get()[1], kStateWithoutBlendGraph);
    EXPECT_EQ(state->blendGraphIndices.get()[2], 1);
    ASSERT_EQ(state->blendGraphs.count, 2u);
    // The state refers to the very graphs it was given, so identity is compared rather than
    // content.
    EXPECT_EQ(state->blendGraphs[0].get(), first);
    EXPECT_EQ(state->blendGraphs[1].get(), third);
    const StateMotionListBlob* lists = state->motionLists.get();
    // Unlike the graphs, the motion lists are not packed: there is one per motion set, empty for
    // the set without a graph. Ids follow leaf order, 4 then 8.
    ASSERT_EQ(lists[0].motionIds.count, 2u);
    EXPECT_EQ(lists[0].motionIds[1], 8u);
    EXPECT_EQ(lists[1].motionIds.count, 0u);
    EXPECT_EQ(lists[2].motionIds[0], 6u);
    EXPECT_EQ(state->transitions[1].get(), transitions[1]);
    EXPECT_EQ(state->speed, -0.5f);
    EXPECT_EQ(state->stateFlagA, 0);
    EXPECT_EQ(state->stateFlagB, 1);
    EXPECT_EQ(state->mirror, 1);
    EXPECT_EQ(state->thirdId, 13u);
}

TEST(ControllerEvaluationRecordsTest, TheControllerBuilderNumbersTheMotionsOfThePlayedLayersInOrder) {
    ControllerTestRecords r;
    r.parameters({});
    BlendGraphBlob* one = createSingleLeafBlendGraph(1, r.arena);
    BlendGraphBlob* pair = r.graph({r.linear(kRecordsSpeed, {1, 2}, {0, 1}), r.leaf(2), r.leaf(3)});
    // Machine 0: two states over two motion sets; machine 1: one state.
    BlendGraphBlob* firstGraphs[] = {pair, one};
    // The second state has the same graphs in the opposite order, so the motion counts are 2 and 1
    // in set 0 but 1 and 2 in set 1. Taking the wrong set would shift the offsets.
    BlendGraphBlob* secondGraphs[] = {one, pair};
    MachineStateBlob* states[] = {
        buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, firstGraphs, 2, 0, 0, 0, false, r.arena),
        buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, secondGraphs, 2, 0, 0, 0, false, r.arena)};
    BlendGraphBlob* lone = createSingleLeafBlendGraph(4, r.arena);
    MachineStateBlob* loneState =
        buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &lone, 1, 0, 0, 0, false, r.arena);
    StateMachineBlob* machines[] = {buildStateMachine(states, 2, 0, nullptr, 0, 2, r.arena),
                                    buildStateMachine(&loneState, 1, 0, nullptr, 0, 1, r.arena)};
    // Layers 0 and 3 share machine 0 but use different motion sets, so each numbers its own lists.
    // Layer 1 has no machine and must take up no numbers between its neighbours.
    ControllerLayerBlob* layers[] = {createLayerBlob(0, 0, r.arena),
                                     createLayerBlob(kLayerWithoutStateMachine, 0, r.arena),
                                     createLayerBlob(1, 0, r.arena), createLayerBlob(0, 1, r.arena)};
    ControllerBlob* blob = buildControllerBlob(4, layers, 2, machines, r.layout, r.values, r.arena);
    ASSERT_EQ(blob->layers.count, 4u);
    ASSERT_EQ(blob->stateMachines.count, 2u);
    EXPECT_EQ(blob->valueLayout.get(), r.layout);
    // Layer 0 (machine 0, set 0): 2 then 1 motions; layer 2 (machine 1): 1; layer 3 (machine 0, set 1): 1
    // then 2.
    EXPECT_EQ(states[0]->motionLists.get()[0].indexOffset, 0u);
    EXPECT_EQ(states[1]->motionLists.get()[0].indexOffset, 2u);
    EXPECT_EQ(loneState->motionLists.get()[0].indexOffset, 3u);
    EXPECT_EQ(states[0]->motionLists.get()[1].indexOffset, 4u);
    EXPECT_EQ(states[1]->motionLists.get()[1].indexOffset, 5u);
    // The lists cover 2 + 1 + 1 + 1 + 2 = 7 motions. The last list starts at 5 and uses indices 5
    // and 6, so a clip count of 7 is just enough and 6 must be reported as damage.
    EXPECT_EQ(findControllerBlobDamage(*blob, 7), nullptr);
    EXPECT_NE(findControllerBlobDamage(*blob, 6), nullptr);
}

TEST(ControllerEvaluationRecordsTest, TheSamplingCacheHoldsACursorPerClipAndRoomForTheLargestClip) {
    ControllerTestRecords r;
    r.clips({1.0f, 1.0f, 1.0f});
    // Clip 0 has 5 constant curves, clip 2 has 9 (recorded as 3 by the binding build); clip 1 is missing.
    const uint32_t constants[] = {5, 0, 9};
    for (uint32_t i : {0u, 2u}) {
        ClipCurveData* curves = r.make<ClipCurveData>();
        r.fill(curves->floats, std::vector<float>(constants[i], 0.5f));
        r.constants[i]->curveData.set(curves);
        // The recorded count changes which clip is largest: by full counts it is clip 2 with 9, by
        // recorded counts clip 0 with 5 against 3.
        r.bindings[i].evaluationCount = i == 2 ? 3 : 5;
    }
    // The missing clip keeps its place in the table, so clip 2 is still found at index 2 and only
    // the cursor at 1 is null.
    r.bindings[1].constant = nullptr;
    ClipSet table;
    table.clipCount = 3;
    // The table only points at the bindings held by the records, which therefore have to outlive
    // it.
    table.entries = r.bindings.data();
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded);
        CountingAnimationAllocator allocator;
        ClipSamplingCache* cache = createClipSamplingCache(table, recorded, allocator);
        ASSERT_EQ(cache->clipCount, 3u);
        EXPECT_NE(cache->cursors[0], nullptr);
        EXPECT_EQ(cache->cursors[1], nullptr);
        ASSERT_NE(cache->cursors[2], nullptr);
        EXPECT_EQ(cache->cursors[2]->constantCount, recorded ? 3u : 9u);
        // The sample buffer is sized by the largest clip, not by the sum: 9 rather than 14 with
        // full counts, 5 rather than 8 with recorded ones.
        EXPECT_EQ(cache->samples->count, recorded ? 5u : 9u);
        releaseClipSamplingCache(cache, allocator);
        releaseClipSamplingCache(nullptr, allocator);
        EXPECT_EQ(allocator.liveBlocks(), 0u);
        EXPECT_EQ(allocator.unknownFrees, 0u);
    }
}

} // namespace
} // namespace vireo
