// Covers animation controller assets: a controller of two layers, a state machine of three states with
// transitions and conditions, a one-parameter and a two-parameter blend graph, parameters and initial
// values, stored and loaded back byte for byte in the stream, swapped-stream and converting kinds (with the
// type tree and the reference remap walked); a fresh asset's default tree; the image moved to another
// address; name lookups and the one-time clip binding build; damaged trees (state, graph, child, neighbour,
// motion and parameter indices out of range, blend data of the wrong size) and damaged streams (a count that
// wraps a 32-bit byte size, a controllerSize of 0xFFFFFFFF, two arrays whose shared count disagrees,
// truncation) reported with no tree kept; stored data of the older layouts (a state's secondId under its
// older name, blend nodes of version 1 with their own thresholds); and a controller made by the run-time
// builders stored and loaded back; every controller kept from corrupted bytes evaluating its state machines
// within its records.

#include "animation/binding/NameHash.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/motion/MotionBindingTable.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/ControllerStateMachineStage.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "animation/statemachine/StateMachineStep.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/PagedSources.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {
namespace {

// Equals the total of the motion ids controllerTestState hands out: 2 for Idle, 3 and 1 for the
// two sets of Move, 1 for Jump. A new motion in a state needs one more clip here, or built()
// reports a motion index out of range.
constexpr uint32_t kControllerTestClipCount = 7;
// Written over one state's firstId so that its place in a stored stream can be found by searching
// for this word.
constexpr uint32_t kControllerTestStateMarker = 0x5EED0001u;

// Handed to startEntityTestWorld, which gets it as the world's class registration step.
void controllerTestClasses() {
    registerAnimationControllerBaseClass();
    registerAnimationControllerAssetClass();
}

// The record belongs to the arena, so the helpers and tests keep plain pointers to it and never
// free it.
template <typename T> T* controllerTestMake(BlobArena& arena, uint32_t n = 1) {
    return blobAllocateRecords<T>(arena, n);
}

// Replaces the whole content of the array: its count becomes values.size(), whatever it was
// before. The damage cases rely on this to shrink an array that was already filled.
template <typename T>
void controllerTestFill(OffsetArray<T>& array, BlobArena& arena, std::vector<T> values) {
    // ASSERT_TRUE leaves only this helper, which must return void for it. The calling test goes on
    // after a failed resize, though it is marked as failed.
    ASSERT_TRUE(blobResizeRecords(array.data, array.count, static_cast<uint32_t>(values.size()), arena));
    for (uint32_t i = 0; i < values.size(); ++i) {
        array[i] = values[i];
    }
}

// Sizes the array to n slots, gives each one a new record and returns the first, so a caller can
// fill that record at once. It sets the count to n instead of appending, and n must be at least 1
// because slot 0 is read at the end.
template <typename T>
T* controllerTestPush(OffsetArray<OffsetPointer<T>>& array, BlobArena& arena, uint32_t n) {
    EXPECT_TRUE(blobResizeRecords(array.data, array.count, n, arena));
    for (uint32_t i = 0; i < n; ++i) {
        // Callers often replace a slot with a record built elsewhere. The record made here then
        // just stays in the arena, with nothing pointing to it.
        array[i].set(controllerTestMake<T>(arena));
    }
    return array[0].get();
}

// A leaf is a node with a motion id and no child indices. The ids chosen by the callers match the
// ids in the motion lists of the state that owns the graph.
BlendNodeBlob* controllerTestLeaf(BlobArena& arena, uint32_t motionId) {
    BlendNodeBlob* leaf = controllerTestMake<BlendNodeBlob>(arena);
    leaf->motionId = motionId;
    leaf->durationScale = 1.0f;
    return leaf;
}

// A one-parameter graph: a root over two leaves at thresholds 0 and 1.
BlendGraphBlob* controllerTestLinearGraph(BlobArena& arena, uint32_t parameterId) {
    BlendGraphBlob* graph = controllerTestMake<BlendGraphBlob>(arena);
    controllerTestPush(graph->nodes, arena, 3);
    // The reference is to the record and not to the slot, so it stays usable while slots 1 and 2
    // are pointed at other records below.
    BlendNodeBlob& root = *graph->nodes[0].get();
    root.parameterId = parameterId;
    // Children are named by their index in graph->nodes and must come after their parent. With the
    // root at 0, the children 1 and 2 are valid, while a child index of 0 is one of the damage
    // cases.
    controllerTestFill<uint32_t>(root.childIndices, arena, {1, 2});
    root.linearData.set(controllerTestMake<LinearBlendData>(arena));
    // One threshold per child, in the order of childIndices: child 1 sits at 0 and child 2 at 1.
    controllerTestFill<float>(root.linearData.get()->thresholds, arena, {0.0f, 1.0f});
    graph->nodes[1].set(controllerTestLeaf(arena, 11));
    graph->nodes[2].set(controllerTestLeaf(arena, 12));
    return graph;
}

// A two-parameter freeform graph: a root over three leaves with n x n pair data and neighbour lists.
BlendGraphBlob* controllerTestPlanarGraph(BlobArena& arena, uint32_t xId, uint32_t yId) {
    BlendGraphBlob* graph = controllerTestMake<BlendGraphBlob>(arena);
    controllerTestPush(graph->nodes, arena, 4);
    BlendNodeBlob& root = *graph->nodes[0].get();
    // The blend kind goes with the planar data set below; the linear graph leaves blendKind as the
    // record was made.
    root.blendKind = kBlendFreeformCartesian;
    root.parameterId = xId;
    root.parameterYId = yId;
    controllerTestFill<uint32_t>(root.childIndices, arena, {1, 2, 3});
    root.planarData.set(controllerTestMake<PlanarBlendData>(arena));
    PlanarBlendData& planar = *root.planarData.get();
    // Positions and magnitudes run parallel to childIndices, and each magnitude is the length of
    // its position: (0,0) gives 0, while (1,0) and (0,1) both give 1.
    controllerTestFill<Vector2Words>(planar.childPositions, arena, {{0, 0}, {1, 0}, {0, 1}});
    controllerTestFill<float>(planar.childMagnitudes, arena, {0.0f, 1.0f, 1.0f});
    std::vector<Vector2Words> pairs;
    std::vector<float> scales;
    // Three children make 3 x 3 = 9 ordered pairs. The values are fillers, not computed from the
    // positions: the vectors run from (0, -0.5) to (2, -0.5) and the scales from 1 to 9, so every
    // entry differs and a misplaced one changes the bytes.
    for (int i = 0; i < 9; ++i) {
        pairs.push_back(Vector2Words{0.25f * static_cast<float>(i), -0.5f});
        scales.push_back(1.0f + static_cast<float>(i));
    }
    controllerTestFill(planar.pairVectors, arena, pairs);
    controllerTestFill(planar.pairScales, arena, scales);
    // One neighbour list per child. The lists are sized first because each holds an array of its
    // own, which is filled separately.
    EXPECT_TRUE(blobResizeRecords(planar.neighbourLists.data, planar.neighbourLists.count, 3, arena));
    // Neighbours are positions among the children, 0 to 2, and not node indices, 1 to 3. The value
    // 3 is therefore out of range here although graph node 3 exists.
    controllerTestFill<uint32_t>(planar.neighbourLists[0].indices, arena, {1, 2});
    controllerTestFill<uint32_t>(planar.neighbourLists[1].indices, arena, {0, 2});
    controllerTestFill<uint32_t>(planar.neighbourLists[2].indices, arena, {0});
    for (uint32_t i = 1; i <= 3; ++i) {
        // Gives the motion ids 21, 22 and 23, the same three that the Move state lists for its set
        // 0.
        graph->nodes[i].set(controllerTestLeaf(arena, 20 + i));
    }
    // Gives the stored trees one mirrored leaf among plain ones, so the flag takes part in the
    // byte comparisons with a value of 1.
    graph->nodes[3].get()->mirror = 1;
    return graph;
}

// Builds a transition with two conditions: the first comes from the arguments, the second is a
// fixed exit time of 0.9. The firstId follows from the destination, so a transition to state 2
// gets 102, and two transitions to the same state share an id.
StateTransitionBlob* controllerTestTransition(BlobArena& arena, uint32_t destination, uint32_t mode,
                                              uint32_t parameter, float threshold) {
    StateTransitionBlob* transition = controllerTestMake<StateTransitionBlob>(arena);
    transition->destinationState = destination;
    transition->firstId = 100 + destination;
    transition->duration = 0.25f;
    transition->offset = 0.1f;
    // The returned pointer is condition 0. Condition 1 is reached through the array afterwards.
    TransitionConditionBlob* condition = controllerTestPush(transition->conditions, arena, 2);
    condition->mode = mode;
    condition->parameterId = parameter;
    condition->threshold = threshold;
    transition->conditions[1].get()->mode = kConditionExitTime;
    transition->conditions[1].get()->exitTime = 0.9f;
    return transition;
}

// Two motion sets per state: set 0 plays the state's graph, set 1 nothing (state 0) or its own graph.
void controllerTestState(MachineStateBlob& state, BlobArena& arena, uint32_t index, uint32_t& motionOffset,
                         const ControllerBlob& blob) {
    (void)blob;
    // The firstId is the CRC-32 of the state's name, whereas secondId and thirdId are small
    // numbers that tests can recompute from the index, as the older layout test does with 40 + i
    // and 50 + i.
    state.firstId = crc32OfString(index == 0 ? "Idle" : index == 1 ? "Move" : "Jump");
    state.secondId = 40 + index;
    state.thirdId = 50 + index;
    state.speed = index == 2 ? -1.0f : 1.0f;
    // Gives 0, 0.125 and 0.25, which a float holds exactly.
    state.cycleOffset = 0.125f * static_cast<float>(index);
    state.stateFlagB = static_cast<uint8_t>(index & 1);
    // Must come before the writes to blendGraphIndices and motionLists below, as it sizes both to
    // two entries. Where a state sets nothing for set 1, the entry stays as this call left it, and
    // built() checks that the result is accepted.
    ASSERT_TRUE(resizeStateMotionSets(state, 2, arena));
    if (index == 0) {
        controllerTestPush(state.blendGraphs, arena, 1);
        state.blendGraphs[0].set(controllerTestLinearGraph(arena, crc32OfString("speed")));
        // The entry at position s names the graph that motion set s plays, as an index into
        // blendGraphs. Set 0 plays graph 0, the only one of this state.
        state.blendGraphIndices.get()[0] = 0;
        controllerTestFill<uint32_t>(state.motionLists.get()[0].motionIds, arena, {11, 12});
    } else if (index == 1) {
        controllerTestPush(state.blendGraphs, arena, 2);
        state.blendGraphs[0].set(
            controllerTestPlanarGraph(arena, crc32OfString("speed"), crc32OfString("direction")));
        state.blendGraphs[1].set(controllerTestLinearGraph(arena, crc32OfString("speed")));
        state.blendGraphIndices.get()[0] = 0;
        // Set 1 plays the second graph, so a layer with motionSetIndex 1 gets another blend from
        // the same state.
        state.blendGraphIndices.get()[1] = 1;
        controllerTestFill<uint32_t>(state.motionLists.get()[0].motionIds, arena, {21, 22, 23});
        controllerTestFill<uint32_t>(state.motionLists.get()[1].motionIds, arena, {11});
    } else {
        controllerTestPush(state.blendGraphs, arena, 1);
        BlendGraphBlob* graph = state.blendGraphs[0].get();
        controllerTestPush(graph->nodes, arena, 1);
        graph->nodes[0].set(controllerTestLeaf(arena, 31));
        state.blendGraphIndices.get()[0] = 0;
        controllerTestFill<uint32_t>(state.motionLists.get()[0].motionIds, arena, {31});
    }
    // Numbers the clips state by state, and within a state set by set. Idle takes 0 and 1, Move
    // takes 2 to 4 for set 0 and 5 for set 1, and Jump takes 6, which leaves motionOffset at 7.
    for (uint32_t set = 0; set < 2; ++set) {
        StateMotionListBlob& list = state.motionLists.get()[set];
        // The first clip index of the list: motion id k of the list belongs to clip indexOffset +
        // k. An empty list owns no clip and gets 0.
        list.indexOffset = list.motionIds.count != 0 ? motionOffset : 0;
        // motionOffset is a reference to the caller's counter, so the next state goes on where
        // this one stopped.
        motionOffset += list.motionIds.count;
    }
}

// The controller the tests store: two layers, one machine of three states, four parameters.
void controllerTestBuild(AnimationControllerAsset& asset) {
    // The whole tree is made in the asset's own arena, so it lives as long as that arena and must
    // not be used after the asset is destroyed.
    BlobArena& arena = asset.arena;
    ControllerBlob* blob = createControllerBlob(arena);
    ASSERT_NE(blob, nullptr);
    asset.controller = blob;
    // The push returns layer 0; layer 1 is fetched through the array below.
    ControllerLayerBlob* base = controllerTestPush(blob->layers, arena, 2);
    // addName keeps the string in the asset's name table as well as giving the id, which is what
    // lets getNameForId turn the id back into text after a load.
    base->layerBinding = asset.names.addName("Base");
    base->bodyMask = BodyMaskWords{0xFFFFFFFFu, 0x3u};
    base->defaultWeight = 1.0f;
    ControllerLayerBlob& upper = *blob->layers[1].get();
    // Both layers run the same machine, and this layer picks set 1 of each state. The index must
    // stay below the machine's motionSetCount of 2.
    upper.motionSetIndex = 1;
    upper.layerBinding = asset.names.addName("Upper");
    upper.blendingMode = kLayerBlendingAdditive;
    upper.defaultWeight = 0.5f;
    upper.ikPass = 0;
    upper.affectsTiming = 1;
    // Only this layer gets a mask. The base layer has none, so a stored tree covers both a mask
    // with entries and a missing one.
    upper.valueMask.set(controllerTestMake<ValueWeightMaskBlob>(arena));
    controllerTestFill<ValueWeightEntry>(upper.valueMask.get()->entries, arena,
                                         {{crc32OfString("hips"), 1.0f}, {crc32OfString("neck"), 0.0f}});

    StateMachineBlob* machine = controllerTestPush(blob->stateMachines, arena, 1);
    // Must equal the number of sets every state was resized to in controllerTestState; a state
    // with fewer sets is rejected.
    machine->motionSetCount = 2;
    machine->defaultState = 0;
    controllerTestPush(machine->states, arena, 3);
    // Starts once per machine and runs through all states, which keeps the clip ranges of the
    // states apart.
    uint32_t motionOffset = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        controllerTestState(*machine->states[i].get(), arena, i, motionOffset, *blob);
    }
    MachineStateBlob& idle = *machine->states[0].get();
    controllerTestPush(idle.transitions, arena, 1);
    // Idle goes to Move when speed is above 0.1, and Move goes back below 0.1. Move and the
    // any-state list both lead to Jump, which has no transitions of its own.
    idle.transitions[0].set(
        controllerTestTransition(arena, 1, kConditionGreater, crc32OfString("speed"), 0.1f));
    MachineStateBlob& move = *machine->states[1].get();
    controllerTestPush(move.transitions, arena, 2);
    move.transitions[0].set(controllerTestTransition(arena, 0, kConditionLess, crc32OfString("speed"), 0.1f));
    move.transitions[1].set(controllerTestTransition(arena, 2, kConditionIf, crc32OfString("jump"), 0.0f));
    // Set here, as is atomic = 0 on the any-state transition below, so that
    // controllerTestExpectTree can look for one particular flag on one particular transition.
    move.transitions[1].get()->allowSelf = 1;
    controllerTestPush(machine->anyStateTransitions, arena, 1);
    machine->anyStateTransitions[0].set(
        controllerTestTransition(arena, 2, kConditionIf, crc32OfString("fire"), 0.0f));
    machine->anyStateTransitions[0].get()->atomic = 0;

    blob->valueLayout.set(controllerTestMake<ValueDescriptorList>(arena));
    // Each descriptor holds the id in its first word, the kind in the third and the slot among the
    // default values in the fourth. Slots are counted per storage: speed and direction are floats
    // 0 and 1, while the bool jump and the trigger fire share one numbering as 0 and 1.
    controllerTestFill<FourWordRecord>(blob->valueLayout.get()->descriptors, arena,
                                       {{{crc32OfString("speed"), 0, kValueKindFloat, 0}},
                                        {{crc32OfString("direction"), 0, kValueKindFloat, 1}},
                                        {{crc32OfString("jump"), 0, kValueKindBool, 0}},
                                        {{crc32OfString("fire"), 0, kValueKindTrigger, 1}}});
    blob->defaultValues.set(controllerTestMake<AnimationValueSet>(arena));
    AnimationValueSet& values = *blob->defaultValues.get();
    // Two bools and two floats match the slots used by the descriptors. A descriptor slot of 2
    // would lie past both arrays.
    controllerTestFill<uint8_t>(values.bools, arena, {1, 0});
    controllerTestFill<float>(values.floats, arena, {0.5f, -0.25f});
    // No descriptor refers to this rotation. It is there so that an array of four-float records
    // passes through every reader.
    controllerTestFill<Float4>(values.rotations, arena, {{0.0f, 0.0f, 0.0f, 1.0f}});
    for (uint32_t i = 0; i < kControllerTestClipCount; ++i) {
        // Ids go up in steps of two, so clip 5 has id 1010, which the load test checks.
        asset.animationClips.pushBack(ObjectReference{static_cast<int32_t>(1000 + 2 * i)});
    }
    // The loader reserves its arena from this stored number. It must be large enough for the whole
    // loaded tree, or the test that copies the tree as one block finds more than one block.
    asset.controllerSize = 16384;
}

class ControllerAssetTest : public ::testing::Test {
protected:
    // Each test gets a world of its own, and the assets it makes are used only until TearDown.
    void SetUp() override { startEntityTestWorld(controllerTestClasses, nullptr); }
    void TearDown() override { stopEntityTestWorld(); }

    // The asset starts without a controller tree; controllerTestBuild, a read or a write has to
    // give it one.
    AnimationControllerAsset* make() {
        return static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    AnimationControllerAsset* built() {
        AnimationControllerAsset* asset = make();
        asset->setName("walker");
        controllerTestBuild(*asset);
        // Shows that the tree is valid before a test changes it, so a later rejection comes from
        // the damage the test did and not from the builder.
        EXPECT_EQ(findControllerBlobDamage(*asset->controller, kControllerTestClipCount), nullptr);
        return asset;
    }
};

// Turns the bytes into a std::vector, which EXPECT_EQ can compare and print.
std::vector<uint8_t> controllerTestBytes(const DynamicArray<uint8_t>& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads the bytes into the asset and tells whether a tree was kept. The swapped argument must
// match the way the bytes were written, with or without kTransferSwapBytes.
bool controllerTestRead(AnimationControllerAsset& asset, DynamicArray<uint8_t>& bytes, bool swapped) {
    ByteArrayPagedInput source(&bytes);
    if (swapped) {
        // The two readers are separate types with separate transfer entry points, so the branches
        // repeat the same open, read and close steps.
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        asset.transferStreamReadSwapped(reader);
        reader.cursor.close();
    } else {
        StreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        asset.transferStreamRead(reader);
        reader.cursor.close();
    }
    // Success is judged by the tree alone. A rejected stream leaves controller null, which is how
    // the damage tests recognise it.
    return asset.controller != nullptr;
}

// Checks the parts of the built tree that every reader must bring back.
void controllerTestExpectTree(const ControllerBlob& blob) {
    // The counts are asserted before the elements are read, so a wrong count ends this helper
    // instead of indexing past an array. The calling test still runs on.
    ASSERT_EQ(blob.layers.count, 2u);
    EXPECT_EQ(blob.layers[1].get()->blendingMode, kLayerBlendingAdditive);
    EXPECT_EQ(blob.layers[1].get()->valueMask.get()->entries[0].valueId, crc32OfString("hips"));
    EXPECT_EQ(blob.layers[0].get()->bodyMask.word1, 0x3u);
    ASSERT_EQ(blob.stateMachines.count, 1u);
    const StateMachineBlob& machine = *blob.stateMachines[0].get();
    ASSERT_EQ(machine.states.count, 3u);
    const MachineStateBlob& move = *machine.states[1].get();
    EXPECT_EQ(move.motionSetEntryCount, 2u);
    EXPECT_EQ(move.transitions[1].get()->conditions[0].get()->mode, kConditionIf);
    EXPECT_EQ(move.transitions[1].get()->allowSelf, 1);
    const BlendNodeBlob& planarRoot = *move.blendGraphs[0].get()->nodes[0].get();
    EXPECT_EQ(planarRoot.blendKind, kBlendFreeformCartesian);
    // Nine pairs for the three children. The next line reads the last entry of the second
    // neighbour list, {0, 2}, and so follows an array nested in an array.
    EXPECT_EQ(planarRoot.planarData.get()->pairVectors.count, 9u);
    EXPECT_EQ(planarRoot.planarData.get()->neighbourLists[1].indices[1], 2u);
    const BlendNodeBlob& linearRoot = *machine.states[0].get()->blendGraphs[0].get()->nodes[0].get();
    EXPECT_EQ(linearRoot.linearData.get()->thresholds[1], 1.0f);
    EXPECT_EQ(machine.anyStateTransitions[0].get()->atomic, 0);
    EXPECT_EQ(machine.states[2].get()->speed, -1.0f);
    EXPECT_EQ(blob.defaultValues.get()->floats[1], -0.25f);
    EXPECT_EQ(blob.defaultValues.get()->rotations[0].w, 1.0f);
}

TEST_F(ControllerAssetTest, AStoredControllerLoadsBackByteForByteInEveryTransferKind) {
    AnimationControllerAsset* original = built();
    // Bytes in native order, kept for the conversion below; the loop writes its own bytes for each
    // kind.
    DynamicArray<uint8_t> stored = writeObjectStream(*original, 0);
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        DynamicArray<uint8_t> bytes = writeObjectStream(*original, swapped ? kTransferSwapBytes : 0);
        AnimationControllerAsset* loaded = make();
        ASSERT_TRUE(controllerTestRead(*loaded, bytes, swapped));
        // Writing the loaded asset again and comparing bytes covers every stored field, including
        // those that controllerTestExpectTree does not look at.
        EXPECT_EQ(controllerTestBytes(writeObjectStream(*loaded, swapped ? kTransferSwapBytes : 0)),
                  controllerTestBytes(bytes));
        controllerTestExpectTree(*loaded->controller);
        EXPECT_EQ(loaded->controllerSize, original->controllerSize);
        EXPECT_EQ(loaded->animationClips.size(), kControllerTestClipCount);
        EXPECT_EQ(loaded->animationClips[5].instanceId, 1010);
        EXPECT_STREQ(loaded->getNameForId(crc32OfString("Upper")).c_str(), "Upper");
    }
    TypeTree tree;
    // The type tree comes from the current layout, so the converting reader finds each field under
    // its present name and must give the same result as the direct one.
    generateTypeTree(*original, tree, 0);
    AnimationControllerAsset* converted = make();
    readObjectConverting(*converted, tree, stored);
    ASSERT_NE(converted->controller, nullptr);
    controllerTestExpectTree(*converted->controller);
    EXPECT_EQ(controllerTestBytes(writeObjectStream(*converted, 0)), controllerTestBytes(stored));
    // Walks the references of a loaded asset with a remapper made from 0 and false, and expects
    // the stored bytes, clip ids among them, to be unchanged.
    ReferenceRemapper remapper(0, false);
    converted->transferRemapReferences(remapper);
    EXPECT_EQ(controllerTestBytes(writeObjectStream(*converted, 0)), controllerTestBytes(stored));
}

TEST_F(ControllerAssetTest, AFreshAssetWritesAnEmptyTreeThatReadsBackWithItsDefaults) {
    AnimationControllerAsset* fresh = make();
    EXPECT_EQ(fresh->controller, nullptr);
    DynamicArray<uint8_t> bytes = writeObjectStream(*fresh, 0);
    // The write itself gave the asset a default tree, since controller was null just before.
    // Writing can thus change an asset that has no tree.
    ASSERT_NE(fresh->controller, nullptr);
    AnimationControllerAsset* loaded = make();
    ASSERT_TRUE(controllerTestRead(*loaded, bytes, false));
    EXPECT_EQ(loaded->controller->layers.count, 0u);
    // The default tree has its value set and layout records with zero elements in them, so readers
    // can follow both pointers without a check for null.
    EXPECT_EQ(loaded->controller->defaultValues.get()->floats.count, 0u);
    ASSERT_NE(loaded->controller->valueLayout.get(), nullptr);
    EXPECT_EQ(loaded->controller->valueLayout.get()->descriptors.count, 0u);
    // An id that was never added gives an empty string.
    EXPECT_EQ(loaded->getNameForId(12345).size(), 0u);
}

TEST_F(ControllerAssetTest, EmptyRecordsWrittenGetDefaultsAndTheTreeMovesWithItsImage) {
    AnimationControllerAsset* original = built();
    // A layer without a value mask and a node without blend data are written with default records.
    original->controller->layers[0].get()->valueMask.set(nullptr);
    // A layer without a state machine is stored like any other.
    original->controller->layers[1].get()->stateMachineIndex = kLayerWithoutStateMachine;
    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    AnimationControllerAsset* loaded = make();
    ASSERT_TRUE(controllerTestRead(*loaded, bytes, false));
    // The null pointer set before the write comes back as a record with no entries. The loaded
    // tree therefore differs from the one in memory, though both mean that there is no mask.
    ASSERT_NE(loaded->controller->layers[0].get()->valueMask.get(), nullptr);
    EXPECT_EQ(loaded->controller->layers[0].get()->valueMask.get()->entries.count, 0u);
    EXPECT_EQ(loaded->controller->layers[1].get()->stateMachineIndex, kLayerWithoutStateMachine);
    // The only node of the Jump graph. It was built without linear data.
    const BlendNodeBlob& leaf =
        *loaded->controller->stateMachines[0].get()->states[2].get()->blendGraphs[0].get()->nodes[0].get();
    ASSERT_NE(leaf.linearData.get(), nullptr);
    EXPECT_EQ(leaf.motionId, 31u);
    // The stored size reserved one block that holds the whole tree: a copy of it is the same tree.
    ASSERT_EQ(loaded->arena.blockCount(), 1u);
    const uint8_t* start = loaded->arena.currentDataStart();
    const size_t capacity = loaded->arena.currentCapacity();
    // The 16 extra bytes leave room to move the start up to the next 16-byte boundary, which takes
    // at most 15.
    std::vector<uint8_t> moved(capacity + 16);
    // If the buffer starts 8 bytes past a boundary, the shift is 16 - 8 = 8. If it already lies on
    // one, 16 - 0 = 16, and the outer remainder turns that into 0.
    uint8_t* copy = moved.data() + (16 - reinterpret_cast<uintptr_t>(moved.data()) % 16) % 16;
    std::memcpy(copy, start, capacity);
    // The root keeps its distance from the start of the block. All records were copied together,
    // so the distances between them are unchanged too.
    const ControllerBlob* movedBlob = reinterpret_cast<const ControllerBlob*>(
        copy + (reinterpret_cast<const uint8_t*>(loaded->controller) - start));
    controllerTestExpectTree(*movedBlob);
}

TEST_F(ControllerAssetTest, TheClipBindingTableIsBuiltOnceFromTheTree) {
    AnimationControllerAsset* asset = built();
    const ControllerConstant* view = asset->getRuntimeConstant();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->layerCount, 2u);
    // The two entries are hips and neck from the value mask of the upper layer.
    EXPECT_EQ(view->layers[1].skeletonMask->count, 2u);
    EXPECT_EQ(view->parameterCount, 4u);
    // Parameter ids keep the order of the descriptors, so index 1 is direction.
    EXPECT_EQ(view->parameterIds[1], crc32OfString("direction"));
    MotionBindingTable* first = asset->getMotionBindingTable();
    ASSERT_NE(first, nullptr);
    asset->buildClipBindings();
    // The first getMotionBindingTable call already made the table. The explicit build must leave
    // that same table in place, because callers may hold the pointer.
    EXPECT_EQ(asset->getMotionBindingTable(), first);
    DynamicArray<ObjectReference> clips;
    asset->getAnimationClips(clips);
    // The list holds all seven references, although none of them resolves to a clip.
    EXPECT_EQ(clips.size(), kControllerTestClipCount);
    // No clip resolves: the dependency list stays empty.
    asset->rebuildDependencies();
    EXPECT_EQ(asset->motionLinks.size(), 0u);
}

// ---- damaged trees ----

struct ControllerDamageCase {
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. The arena is passed
    // for the cases that resize an array of the tree.
    void (*damage)(ControllerBlob& blob, BlobArena& arena);
    // Part of the text that has to appear in the reports; the full message may say more.
    const char* report;
};

// These three helpers index without checks and count on the shape controllerTestBuild gives: one
// machine, three states and at least one graph in each state.
StateMachineBlob& controllerDamageMachine(ControllerBlob& blob) {
    return *blob.stateMachines[0].get();
}
MachineStateBlob& controllerDamageState(ControllerBlob& blob, uint32_t i) {
    return *controllerDamageMachine(blob).states[i].get();
}
BlendNodeBlob& controllerDamageNode(ControllerBlob& blob, uint32_t state, uint32_t node) {
    // Looks only at graph 0 of the state, which is the planar graph for state 1 and the linear one
    // for state 0.
    return *controllerDamageState(blob, state).blendGraphs[0].get()->nodes[node].get();
}

// Each entry breaks one rule of a valid tree. Most index cases use the first value past the end,
// such as state 3 of three, so that a check that is off by one is noticed.
const ControllerDamageCase kControllerDamageCases[] = {
    {"layer machine out of range",
     [](ControllerBlob& b, BlobArena&) { b.layers[0].get()->stateMachineIndex = 1; }, "state machine index"},
    {"layer motion set out of range",
     [](ControllerBlob& b, BlobArena&) { b.layers[1].get()->motionSetIndex = 2; }, "motion set index"},
    {"default state out of range",
     [](ControllerBlob& b, BlobArena&) { controllerDamageMachine(b).defaultState = 3; }, "default state"},
    {"destination out of range",
     [](ControllerBlob& b, BlobArena&) {
         controllerDamageState(b, 1).transitions[0].get()->destinationState = 3;
     },
     "destination state"},
    {"any-state destination out of range",
     [](ControllerBlob& b, BlobArena&) {
         // A very large index that is still positive as a signed number, next to the
         // first-past-the-end value of the case before.
         controllerDamageMachine(b).anyStateTransitions[0].get()->destinationState = 0x7fffffff;
     },
     "destination state"},
    {"graph index out of range",
     [](ControllerBlob& b, BlobArena&) { controllerDamageState(b, 0).blendGraphIndices.get()[1] = 1; },
     "blend graph index"},
    {"negative graph index",
     [](ControllerBlob& b, BlobArena&) { controllerDamageState(b, 0).blendGraphIndices.get()[0] = -2; },
     "blend graph index"},
    {"child index out of range",
     [](ControllerBlob& b, BlobArena&) { controllerDamageNode(b, 0, 0).childIndices[1] = 3; }, "child index"},
    {"child before its parent",
     [](ControllerBlob& b, BlobArena&) { controllerDamageNode(b, 0, 0).childIndices[0] = 0; }, "child index"},
    {"thresholds of another count",
     [](ControllerBlob& b, BlobArena& a) {
         // One threshold for a root with two children.
         controllerTestFill<float>(controllerDamageNode(b, 0, 0).linearData.get()->thresholds, a, {0.0f});
     },
     "threshold"},
    {"pair data of another count",
     [](ControllerBlob& b, BlobArena& a) {
         // Three scales where three children need 3 x 3 = 9. One scale per child looks plausible
         // but is not the pair count.
         controllerTestFill<float>(controllerDamageNode(b, 1, 0).planarData.get()->pairScales, a,
                                   {1.0f, 2.0f, 3.0f});
     },
     "not sized"},
    {"neighbour out of range",
     [](ControllerBlob& b, BlobArena&) {
         controllerDamageNode(b, 1, 0).planarData.get()->neighbourLists[2].indices[0] = 3;
     },
     "neighbour index"},
    {"unknown blend kind", [](ControllerBlob& b, BlobArena&) { controllerDamageNode(b, 1, 0).blendKind = 4; },
     "blend kind"},
    {"motion index out of range",
     [](ControllerBlob& b, BlobArena&) {
         // The list holds one id, so the offset 7 names clip 7, while the last of the seven clips
         // is 6.
         controllerDamageState(b, 2).motionLists.get()[0].indexOffset = kControllerTestClipCount;
     },
     "motion index"},
    {"parameter value out of range",
     [](ControllerBlob& b, BlobArena&) {
         // The trigger's slot becomes 2, while the value set holds two bools, at 0 and 1.
         b.valueLayout.get()->descriptors[3].words[kValueSlotIndexWord] = 2;
     },
     "value index"},
    {"stateless machine of more motion sets than layers",
     [](ControllerBlob& b, BlobArena&) {
         // With no states left, no state can disagree with the machine about the number of sets,
         // so the huge motionSetCount has to be caught by comparing it with the two layers.
         controllerDamageMachine(b).states.count = 0;
         controllerDamageMachine(b).motionSetCount = 0xFFFFFFFFu;
     },
     "more motion sets than the controller has layers"},
    {"state of fewer motion sets than its machine",
     [](ControllerBlob& b, BlobArena& a) {
         // The state now has one set while its machine still says two, and layer 1 would ask for
         // the set that is gone.
         ASSERT_TRUE(resizeStateMotionSets(controllerDamageState(b, 2), 1, a));
     },
     "motion set count"},
};

TEST_F(ControllerAssetTest, DamagedStoredTreesAreReportedAndDropped) {
    for (const ControllerDamageCase& c : kControllerDamageCases) {
        SCOPED_TRACE(c.name);
        // A new asset for each case keeps the damage of one case from adding to the next.
        AnimationControllerAsset* damaged = built();
        c.damage(*damaged->controller, damaged->arena);
        for (const bool swapped : {false, true}) {
            // The damaged tree is written as it stands; the rejection is expected from the reader.
            DynamicArray<uint8_t> bytes = writeObjectStream(*damaged, swapped ? kTransferSwapBytes : 0);
            AnimationControllerAsset* loaded = make();
            // Made right before the read so that it holds the reports of this load only.
            ReportCapture reports;
            EXPECT_FALSE(controllerTestRead(*loaded, bytes, swapped));
            EXPECT_TRUE(reports.contains(c.report));
            // Both accessors must answer null for an asset without a tree.
            EXPECT_EQ(loaded->getRuntimeConstant(), nullptr);
            EXPECT_EQ(loaded->getMotionBindingTable(), nullptr);
        }
    }
}

// ---- damaged streams ----

uint32_t controllerTestWord(const DynamicArray<uint8_t>& bytes, size_t at) {
    // Copies through memcpy because the position in a byte array need not be aligned. The word is
    // in native byte order, so these helpers are used only on streams written without swapping.
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}
void controllerTestSetWord(DynamicArray<uint8_t>& bytes, size_t at, uint32_t word) {
    std::memcpy(bytes.data() + at, &word, 4);
}

// The name "c" (length, one byte, padding), then controllerSize, the layer and machine counts, the layout's
// slot count and the value set's bool count: the int count follows.
constexpr size_t kControllerTestSizeAt = 8;
// The name takes 4 bytes of length, 1 byte of text and 3 of padding, and controllerSize takes 4
// more: 8 + 4 = 12.
constexpr size_t kControllerTestLayerCountAt = 12;
constexpr size_t kControllerTestIntCountAt = 32;

TEST_F(ControllerAssetTest, StoredCountsAndSizesAreCheckedBeforeAnythingIsSized) {
    AnimationControllerAsset* empty = make();
    // A one-letter name fixes the offsets above. A name longer than four letters would shift every
    // field after it.
    empty->setName("c");
    DynamicArray<uint8_t> clean = writeObjectStream(*empty, 0);
    // An empty asset must hold 0 there. If a change of layout moves the field, this stops the test
    // before it overwrites some other word.
    ASSERT_EQ(controllerTestWord(clean, kControllerTestIntCountAt), 0u);
    struct StreamCase {
        const char* name;
        size_t at;
        uint32_t word;
    };
    // 0x40000001 four-byte elements wrap a 32-bit byte size to 4, which the bytes after it could hold.
    const StreamCase cases[] = {
        {"wrapping int count", kControllerTestIntCountAt, 0x40000001u},
        {"huge layer count", kControllerTestLayerCountAt, 0x40000001u},
        {"all-ones layer count", kControllerTestLayerCountAt, 0xFFFFFFFFu},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so one changed word is the only difference from a stream
        // that loads.
        DynamicArray<uint8_t> bytes = clean;
        controllerTestSetWord(bytes, c.at, c.word);
        AnimationControllerAsset* loaded = make();
        ReportCapture reports;
        EXPECT_FALSE(controllerTestRead(*loaded, bytes, false));
        EXPECT_GT(reports.count(), 0u);
        // One block at most: the bad count must not have made the arena grow to hold it.
        EXPECT_LE(loaded->arena.blockCount(), 1u);
    }
    // A controllerSize the stream could not describe reserves nothing; the tree still loads.
    DynamicArray<uint8_t> bytes = clean;
    controllerTestSetWord(bytes, kControllerTestSizeAt, 0xFFFFFFFFu);
    AnimationControllerAsset* loaded = make();
    ASSERT_TRUE(controllerTestRead(*loaded, bytes, false));
    // The stored number is kept as read, though it was not used to reserve memory; the arena stays
    // below 1 MiB.
    EXPECT_EQ(loaded->controllerSize, 0xFFFFFFFFu);
    EXPECT_LT(loaded->arena.currentCapacity(), 1u << 20);
}

TEST_F(ControllerAssetTest, AStatesTwoArraysThatDisagreeInCountAreReported) {
    AnimationControllerAsset* asset = built();
    // Jump has no transitions and a single one-node graph, so the bytes in front of its firstId
    // can be counted by hand.
    MachineStateBlob& jump = controllerDamageState(*asset->controller, 2);
    // Changed before the write, so the marker lands in the stream at the place of the firstId.
    jump.firstId = kControllerTestStateMarker;
    DynamicArray<uint8_t> bytes = writeObjectStream(*asset, 0);
    // The jump state's fields before its first id: no transitions, two graph indices, two motion lists
    // (ids 31 at offset 0... and an empty one), one graph of one leaf node.
    size_t marker = 0;
    // Steps by 4, since the stored words are aligned to four bytes. The bound i + 4 <= size keeps
    // the last read inside the array.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        if (controllerTestWord(bytes, i) == kControllerTestStateMarker) {
            marker = i;
        }
    }
    // 0 stands for not found. It cannot be a real match, because the stream starts with the length
    // of the name.
    ASSERT_NE(marker, 0u);
    // Walk back over the graph (count 1, one node) to find the motion lists' count: the node is the
    // leaf's stored fields, whose size the test computes from the layout it stores.
    const size_t leafNodeBytes = 12 + 4 + 4 + 20 + 8 + 8 + 4;
    // Steps back over the graph count, the node count and the node: 4 + 4 + 60 = 68 bytes before
    // the marker.
    const size_t graphsAt = marker - 4 - 4 - leafNodeBytes;
    ASSERT_EQ(controllerTestWord(bytes, graphsAt), 1u);
    // Motion lists: count 2, list 0 (count 1, id 31, offset), list 1 (count 0, offset).
    const size_t listsAt = graphsAt - (4 + 4 + 4 + 4 + 4 + 4);
    ASSERT_EQ(controllerTestWord(bytes, listsAt), 2u);
    // Past the list count and the count of list 0 lies its only id, at +8. Finding 31 there
    // confirms the offsets before anything is overwritten.
    ASSERT_EQ(controllerTestWord(bytes, listsAt + 8), 31u);
    // One too few and one too many. The graph index array still says two, so each value makes the
    // two counts differ.
    for (const uint32_t count : {1u, 3u}) {
        SCOPED_TRACE(count);
        DynamicArray<uint8_t> damaged = bytes;
        controllerTestSetWord(damaged, listsAt, count);
        AnimationControllerAsset* loaded = make();
        ReportCapture reports;
        EXPECT_FALSE(controllerTestRead(*loaded, damaged, false));
        EXPECT_TRUE(reports.contains("differ in count"));
    }
}

TEST_F(ControllerAssetTest, TruncatedStoredControllersNeverCrashAndKeepNoTree) {
    AnimationControllerAsset* original = built();
    DynamicArray<uint8_t> stored = writeObjectStream(*original, 0);
    // 29 leaves a remainder of 1 when divided by 4, so the cuts 0, 29, 58 and 87 fall on all four
    // byte positions within a word. The full length is never reached, so every stream lacks at
    // least one byte.
    for (size_t cut = 0; cut < stored.size(); cut += 29) {
        DynamicArray<uint8_t> bytes;
        for (size_t i = 0; i < cut; ++i) {
            bytes.pushBack(stored[i]);
        }
        AnimationControllerAsset* loaded = make();
        ReportCapture reports;
        EXPECT_FALSE(controllerTestRead(*loaded, bytes, false)) << cut;
    }
}

// Every node of the tree of the type, depth first.
template <typename Visit>
void controllerTestEachNode(TypeTreeNode& node, const char* typeName, Visit&& visit) {
    for (TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
        // Children are handled before the node itself, so the visitor may replace parts below the
        // node without disturbing a walk still under way there.
        controllerTestEachNode(*child, typeName, visit);
    }
    if (node.typeName == typeName) {
        visit(node);
    }
}

// Looks at direct children only and gives null when there is none of that name. The callers below
// use the result at once, so the names they pass must exist in the generated tree.
TypeTreeNode* controllerTestChild(TypeTreeNode& node, const char* name) {
    for (TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->fieldName == name) {
            return child;
        }
    }
    return nullptr;
}

TEST_F(ControllerAssetTest, AStateOfTheOlderLayoutReadsItsSecondIdFromItsOlderName) {
    AnimationControllerAsset* original = built();
    DynamicArray<uint8_t> stored = writeObjectStream(*original, 0);
    TypeTree tree;
    generateTypeTree(*original, tree, 0);
    // The older layout: the state's second id stored under the name of a transition's first id, and no
    // field of the current first id's name (its bytes stay, under a name nothing reads).
    int states = 0;
    controllerTestEachNode(tree, kMachineStateTypeName, [&](TypeTreeNode& state) {
        // Only the description is changed; the stored bytes stay the same. The converting reader
        // goes by these names to decide which bytes belong to which field.
        controllerTestChild(state, "firstId")->fieldName = "formerNameHash";
        controllerTestChild(state, "secondId")->fieldName = kMachineStateSecondIdOldName;
        ++states;
    });
    // The tree describes the element type of an array once, so the three stored states share a
    // single node and one rename covers all of them.
    ASSERT_EQ(states, 1);
    AnimationControllerAsset* converted = make();
    readObjectConverting(*converted, tree, stored);
    ASSERT_NE(converted->controller, nullptr);
    const StateMachineBlob& machine = *converted->controller->stateMachines[0].get();
    for (uint32_t i = 0; i < 3; ++i) {
        // Expects 40, 41 and 42, the numbers controllerTestState gave as secondId. The thirdId
        // checks show that the fields after the renamed ones still line up.
        EXPECT_EQ(machine.states[i].get()->secondId, 40u + i);
        EXPECT_EQ(machine.states[i].get()->thirdId, 50u + i);
    }
}

TEST_F(ControllerAssetTest, ABlendNodeOfVersionOneReadsItsOwnThresholdsIntoItsLinearData) {
    AnimationControllerAsset* original = built();
    DynamicArray<uint8_t> stored = writeObjectStream(*original, 0);
    TypeTree tree;
    generateTypeTree(*original, tree, 0);
    // Version 1 kept the thresholds in the node itself: the linear data field becomes the thresholds array
    // it holds, whose bytes are the same.
    int nodes = 0;
    controllerTestEachNode(tree, "BlendNode", [&](TypeTreeNode& node) {
        // Inside a lambda the assertion leaves only this visit, before the node is counted.
        ASSERT_EQ(node.version, kBlendNodeTransferVersion);
        node.version = 1;
        TypeTreeNode* linear = controllerTestChild(node, "linearData");
        const TypeTreeNode* thresholds = findTypeTreeNodeByPath(*linear, "data.thresholds");
        ASSERT_NE(thresholds, nullptr);
        // The copy is needed because thresholds lies inside the subtree of linear, which assign
        // overwrites.
        const TypeTreeNode copy(*thresholds);
        linear->assign(copy);
        ++nodes;
    });
    // Makes sure the tree was really changed; with no node found, the load below would only repeat
    // the current layout.
    ASSERT_GE(nodes, 1);
    AnimationControllerAsset* converted = make();
    readObjectConverting(*converted, tree, stored);
    ASSERT_NE(converted->controller, nullptr);
    const StateMachineBlob& machine = *converted->controller->stateMachines[0].get();
    const BlendNodeBlob& root = *machine.states[0].get()->blendGraphs[0].get()->nodes[0].get();
    ASSERT_NE(root.linearData.get(), nullptr);
    // Checked before the two values are read; they are the 0 and 1 that controllerTestLinearGraph
    // stored.
    ASSERT_EQ(root.linearData.get()->thresholds.count, 2u);
    EXPECT_EQ(root.linearData.get()->thresholds[0], 0.0f);
    EXPECT_EQ(root.linearData.get()->thresholds[1], 1.0f);
    // Leaves stored no thresholds; they get an empty linear data record.
    const BlendNodeBlob& leaf = *machine.states[2].get()->blendGraphs[0].get()->nodes[0].get();
    ASSERT_NE(leaf.linearData.get(), nullptr);
    EXPECT_EQ(leaf.linearData.get()->thresholds.count, 0u);
    EXPECT_EQ(leaf.motionId, 31u);
    // Everything after the upgraded field reads as before.
    EXPECT_EQ(controllerTestBytes(writeObjectStream(*converted, 0)), controllerTestBytes(stored));
}

TEST_F(ControllerAssetTest, AControllerMadeByTheRunTimeBuildersStoresAndLoadsBack) {
    AnimationControllerAsset* original = make();
    BlobArena& arena = original->arena;
    const uint32_t kinds[] = {kValueKindFloat, kValueKindTrigger};
    // Only the kinds go in, so the ids of the two parameters are filled in afterwards. The value
    // set below takes its sizes from this layout and therefore comes after it.
    AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 2, arena);
    layout->descriptors[0].words[kValueSlotIdWord] = crc32OfString("speed");
    layout->descriptors[1].words[kValueSlotIdWord] = crc32OfString("fire");
    AnimationValueSet* defaults = createValueSet(*layout, arena);
    defaults->floats[0] = 0.5f;
    BlendGraphBlob* idleGraph = createSingleLeafBlendGraph(11, arena);
    // One graph per motion set: set 0 blends motions 11 and 12, and set 1 plays 12 alone.
    BlendGraphBlob* moveGraphs[] = {controllerTestLinearGraph(arena, crc32OfString("speed")),
                                    createSingleLeafBlendGraph(12, arena)};
    StateTransitionBlob* toMove =
        controllerTestTransition(arena, 1, kConditionGreater, crc32OfString("speed"), 0.1f);
    StateTransitionBlob* anyState =
        controllerTestTransition(arena, 0, kConditionIf, crc32OfString("fire"), 0.0f);
    // The null entry means that Idle plays nothing in set 1. After the load it is found as
    // kStateWithoutBlendGraph.
    BlendGraphBlob* idleGraphs[] = {idleGraph, nullptr};
    MachineStateBlob* states[] = {buildMachineState(&toMove, 1, 1.0f, true, false, 0.0f, idleGraphs, 2,
                                                    crc32OfString("Idle"), 40, 50, false, arena),
                                  buildMachineState(nullptr, 0, -1.0f, false, true, 0.25f, moveGraphs, 2,
                                                    crc32OfString("Move"), 41, 51, true, arena)};
    // The two states start in state 1, Move. The last number is the count of motion sets, which
    // agrees with the two graphs passed for each state.
    StateMachineBlob* machine = buildStateMachine(states, 2, 1, &anyState, 1, 2, arena);
    // Both layers use machine 0, the first with motion set 0 and the second with set 1.
    ControllerLayerBlob* layers[] = {createLayerBlob(0, 0, arena), createLayerBlob(0, 1, arena)};
    layers[0]->defaultWeight = 1.0f;
    layers[1]->blendingMode = kLayerBlendingAdditive;
    // Comes last because it also numbers the motions, going through the layers and needing their
    // machines complete. This order differs from controllerTestState, which numbers state by
    // state.
    original->controller = buildControllerBlob(2, layers, 1, &machine, layout, defaults, arena);
    for (uint32_t i = 0; i < 4; ++i) {
        original->animationClips.pushBack(ObjectReference{static_cast<int32_t>(3000 + i)});
    }
    // Four clips are enough: Idle uses 0, Move uses 1 and 2 in set 0 and 3 in set 1.
    ASSERT_EQ(findControllerBlobDamage(*original->controller, 4), nullptr);

    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    AnimationControllerAsset* loaded = make();
    ASSERT_TRUE(controllerTestRead(*loaded, bytes, false));
    EXPECT_EQ(controllerTestBytes(writeObjectStream(*loaded, 0)), controllerTestBytes(bytes));
    const ControllerBlob& blob = *loaded->controller;
    ASSERT_EQ(blob.layers.count, 2u);
    EXPECT_EQ(blob.layers[1].get()->motionSetIndex, 1u);
    EXPECT_EQ(blob.layers[1].get()->blendingMode, kLayerBlendingAdditive);
    // The test never sets ikPass, so the 1 comes from createLayerBlob.
    EXPECT_EQ(blob.layers[0].get()->ikPass, 1);
    const StateMachineBlob& loadedMachine = *blob.stateMachines[0].get();
    EXPECT_EQ(loadedMachine.defaultState, 1u);
    EXPECT_EQ(loadedMachine.motionSetCount, 2u);
    EXPECT_EQ(loadedMachine.anyStateTransitions[0].get()->conditions[0].get()->parameterId,
              crc32OfString("fire"));
    const MachineStateBlob& idle = *loadedMachine.states[0].get();
    EXPECT_EQ(idle.blendGraphIndices.get()[1], kStateWithoutBlendGraph);
    EXPECT_EQ(idle.transitions[0].get()->destinationState, 1u);
    const MachineStateBlob& move = *loadedMachine.states[1].get();
    EXPECT_EQ(move.speed, -1.0f);
    // The mirror, speed and flag checks match the arguments given for Move, and would show two of
    // them swapped in buildMachineState.
    EXPECT_EQ(move.mirror, 1);
    EXPECT_EQ(move.stateFlagA, 0);
    EXPECT_EQ(move.secondId, 41u);
    // Motion numbers: layer 0 gives Idle's set-0 list 0 and Move's 1 to 2; layer 1 Move's set-1 list 3.
    EXPECT_EQ(move.motionLists.get()[0].indexOffset, 1u);
    EXPECT_EQ(move.motionLists.get()[0].motionIds[1], 12u);
    EXPECT_EQ(move.motionLists.get()[1].indexOffset, 3u);
    EXPECT_EQ(move.motionLists.get()[1].motionIds[0], 12u);
    EXPECT_EQ(blob.defaultValues.get()->floats[0], 0.5f);
    EXPECT_EQ(blob.valueLayout.get()->descriptors[1].words[kValueSlotKindWord], kValueKindTrigger);
}

TEST_F(ControllerAssetTest, EveryControllerKeptFromCorruptedBytesStepsItsStateMachinesInBounds) {
    AnimationControllerAsset* original = built();
    const DynamicArray<uint8_t> stored = writeObjectStream(*original, 0);
    int kept = 0;
    // Steps of 3 reach every byte position of a four-byte word in turn: 0, 3, 2, 1. Low and high
    // bytes of counts and indices are both hit.
    for (size_t at = 0; at < stored.size(); at += 3) {
        // Changes the lowest bit, the highest bit or all bits. A byte of 0x02 becomes 0x03, 0x82
        // or 0xFD.
        for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
            DynamicArray<uint8_t> bytes = stored;
            bytes[at] = static_cast<uint8_t>(bytes[at] ^ flip);
            AnimationControllerAsset* loaded = make();
            ReportCapture reports;
            // A rejected stream is a valid outcome here. Only trees the loader accepts go on to be
            // evaluated.
            if (!controllerTestRead(*loaded, bytes, false)) {
                continue;
            }
            ++kept;
            const ControllerBlob& blob = *loaded->controller;
            LabeledAnimationAllocator allocator(kMemLabelAnimation);
            ControllerEvaluationState* state =
                createControllerEvaluationState(blob, EvaluationAvatarShape{}, nullptr, allocator);
            // The state and the workspace are both sized from the loaded tree, so its counts and
            // indices, changed or not, decide which records the steps reach.
            ControllerEvaluationWorkspace* workspace = createControllerEvaluationWorkspace(
                blob, EvaluationAvatarShape{}, controllerLeafSlotCount(blob), nullptr, allocator);
            AnimationValueSet& parameters = *state->parameterValues.get();
            // Sets every bool and trigger, and every float to 1, so that conditions such as jump
            // being set or speed above 0.1 hold and the steps take transitions instead of resting
            // in the default state.
            for (uint32_t i = 0; i < parameters.bools.count; ++i) {
                parameters.bools[i] = 1;
            }
            for (uint32_t i = 0; i < parameters.floats.count; ++i) {
                parameters.floats[i] = 1.0f;
            }
            // One request per layer and one entry per clip, the sizes the step is told or can read
            // from the blob.
            std::vector<LayerPlayRequest> requests(blob.layers.count);
            std::vector<ClipSetEntry> clips(loaded->animationClips.size());
            // The same state goes through all five steps, so each starts where the last one ended.
            // The list has a zero step, a negative one and steps of a second or more. No result is
            // compared; getting through the steps is the check.
            for (const float dt : {0.5f, 0.0f, 1.0f, -0.25f, 2.0f}) {
                advanceControllerStateMachines(blob, *state, *workspace, dt, requests.data(), clips.data(),
                                               static_cast<uint32_t>(clips.size()));
            }
            // The records are released before the asset is destroyed, because they were made for a
            // tree that lies in the asset's arena.
            releaseControllerEvaluationWorkspace(workspace, allocator);
            releaseControllerEvaluationState(state, allocator);
            destroyObject(loaded);
        }
    }
    // Without a single accepted stream, the loop would have evaluated nothing and still passed.
    EXPECT_GT(kept, 0);
}

} // namespace
} // namespace vireo
