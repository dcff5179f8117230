// Covers the layer and state evaluation on a one-layer controller over a clip of two dense curves: a
// single state playing the clip writes the clip's values (as the test interpolates its frames at the
// leaf's clip time) straight into the output, keeps the default of a value the clip does not animate and
// records the played clip; a transition at weight 0.25 weighs the current and destination leaves 0.75 and
// 0.25 and blends their values so; a leaf whose motion is missing adds no slot and no record; an
// interrupted transition starts from the stored layer result; an additive layer whose clip is at its
// first frame adds nothing while at a later time it adds its difference by its weight; and a humanoid
// whose feet stood still keeps its pivot halfway between them.
#include "animation/layers/LayerEvaluation.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "support/HumanRigTestWorld.h"

#include <gtest/gtest.h>

#include <new>

namespace vireo {
namespace {

// Sets up by hand what a layer evaluation reads, and checks the values and played-clip records it
// writes. LayerWorld builds the clip, controller, memories, workspaces and avatar records in one
// arena. No state machine runs: play writes a side's leaves and time straight into the state
// machine's output, and a test sets the transition weight itself. evaluate then binds whatever the
// members point to at that moment and runs the layers, so replacements and play calls have to come
// before it. Expected curve values are worked out again from layerFrameValue, not taken from the
// sampler.
constexpr uint32_t kLayerFrames = 3;
constexpr float kLayerRate = 1.0f;
constexpr uint32_t kLayerSlots = 2;
// No clip value expected in these tests gets as high as 9 (the highest is 8.75, in the additive
// test), so a 9 in the output is a default that was kept.
constexpr float kLayerDefault = 9.0f;

// Squares make the steps between frames unequal, so interpolating between the wrong rows shows:
// curve 0 runs 0, 1, 4 and curve 1 runs 5, 6, 9.
float layerFrameValue(uint32_t frame, uint32_t curve) {
    return static_cast<float>(frame * frame) + 5.0f * static_cast<float>(curve);
}

// The test's own value of a curve at a clip time within the frames.
float layerExpected(uint32_t curve, float time) {
    // At time 1.5 the row is 1 and f is 0.5, which gives 1 + 0.5 * (4 - 1) = 2.5 for curve 0.
    const float u = time * kLayerRate;
    const uint32_t row = static_cast<uint32_t>(u);
    const float f = u - static_cast<float>(row);
    const uint32_t next = row + 1 < kLayerFrames ? row + 1 : row;
    return layerFrameValue(row, curve) + f * (layerFrameValue(next, curve) - layerFrameValue(row, curve));
}

struct LayerWorld {
    BlobArena arena;
    // Hands out n records from the arena. T() sets plain numbers and pointers to zero, which is
    // what leaves reverse, mirror and cycleOffsets at 0 in the leaf lists; no destructor is run
    // for the records here.
    template <typename T> T* make(uint32_t n = 1) {
        T* records = static_cast<T*>(arena.allocate(sizeof(T) * n, 16));
        for (uint32_t i = 0; i < n; ++i) {
            new (&records[i]) T();
        }
        return records;
    }

    ClipRuntimeConstant* clip = nullptr;
    ClipSet table;
    ClipSetEntry entries[2];
    // Indexed by output value: 0 and 1 take the clip's curves 0 and 1, and -1 marks value 2 as not
    // animated, so it has to keep its default.
    int16_t floatMap[3] = {0, 1, -1};
    ControllerBlob* controller = nullptr;
    ControllerEvaluationState* state = nullptr;
    ControllerEvaluationWorkspace* workspace = nullptr;
    StateMachineWorkspace* machine = nullptr;
    AnimationValueLayout* layout = nullptr;
    AnimationValueSet* defaults = nullptr;
    AvatarDefinition* definition = nullptr;
    AvatarEvaluationOutput* output = nullptr;
    AvatarEvaluationState* avatarState = nullptr;
    AvatarEvaluationWorkspace* avatarWorkspace = nullptr;
    AnimatorEvaluationInput* input = nullptr;
    ClipSamplingCache cache;
    CurveStreamCursor* cursors[2] = {};

    // The order counts: the table entry and the cursor need the clip, makeController and
    // makeAvatar shape their value sets by the layout, and makeAvatar links the state and
    // workspace that makeController made.
    LayerWorld() {
        makeClip();
        entries[0].constant = clip;
        entries[0].clipIndex = 0;
        entries[0].maps[kSlotFloat] = floatMap;
        entries[0].mapCounts[kSlotFloat] = 3;
        entries[1].clipIndex = 1; // a missing motion
        table.clipCount = 2;
        table.entries = entries;
        table.layerCount = 1;
        layout = createValueLayout(kValueKindFloat, 3, arena);
        defaults = createValueSet(*layout, arena);
        for (uint32_t i = 0; i < 3; ++i) {
            defaults->floats[i] = kLayerDefault;
        }
        makeController();
        makeAvatar();
        cache.clipCount = 2;
        cursors[0] = CurveStreamCursor::create(*clip->curveData.get(), 2, arena);
        cache.cursors = cursors;
        cache.samples = SampleBuffer::create(2, arena);
    }
    void makeClip() {
        clip = make<ClipRuntimeConstant>();
        ClipCurveData* data = make<ClipCurveData>();
        clip->curveData.set(data);
        // Here signedWord holds the number of frames and unsignedWord the number of curves; the
        // samples below are stored frame by frame, so curve 1 of frame 2 is at index 5.
        data->scalars.signedWord = kLayerFrames;
        data->scalars.unsignedWord = 2;
        data->scalars.sampleRate = kLayerRate;
        resizeOffsetArray(data->scalars.values, kLayerFrames * 2, arena, false);
        for (uint32_t f = 0; f < kLayerFrames; ++f) {
            for (uint32_t k = 0; k < 2; ++k) {
                data->scalars.values[f * 2 + k] = layerFrameValue(f, k);
            }
        }
        clip->startTime = 0.0f;
        // Three frames at one per second span 2 seconds, so a state time of 0.25 means clip time
        // 0.5.
        clip->stopTime = 2.0f;
        for (uint8_t& flag : clip->flags) {
            flag = 0;
        }
    }
    void makeController() {
        controller = createControllerBlob(arena);
        ControllerLayerBlob* layer = make<ControllerLayerBlob>();
        blobResizeRecords(controller->layers.data, controller->layers.count, 1, arena);
        controller->layers[0].set(layer);
        state = make<ControllerEvaluationState>();
        state->stateMachineCount = 1;
        OffsetPointer<StateMachineMemory>* memories = make<OffsetPointer<StateMachineMemory>>();
        memories[0].set(make<StateMachineMemory>());
        state->stateMachines.set(memories);
        state->layerCount = 1;
        state->layers.set(make<LayerMemory>());
        float* weights = make<float>();
        weights[0] = 1.0f;
        state->layerWeights.set(weights);
        workspace = make<ControllerEvaluationWorkspace>();
        machine = make<StateMachineWorkspace>();
        machine->motionSetCount = 1;
        machine->current.leafLists = leafList();
        machine->destination.leafLists = leafList();
        workspace->stateMachineOutputs = make<StateMachineWorkspace*>();
        workspace->stateMachineOutputs[0] = machine;
        workspace->stateMachineCount = 1;
        LayerEvalScratch* scratch = make<LayerEvalScratch>();
        scratch->values = make<AnimationValueSet*>(kLayerSlots);
        for (uint32_t i = 0; i < kLayerSlots; ++i) {
            scratch->values[i] = createValueSet(*layout, arena);
        }
        scratch->weights = make<float>(kLayerSlots);
        scratch->slotCount = kLayerSlots;
        workspace->leafBuffers = scratch;
        workspace->layerValues.set(createValueSet(*layout, arena));
        workspace->playedClips = make<PlayedClipRecord>(kLayerSlots);
        workspace->playedClipCapacity = kLayerSlots;
        workspace->startValues = createValueSet(*layout, arena);
        workspace->stopValues = createValueSet(*layout, arena);
        workspace->clipWrittenMask = createValueMask(*layout, arena);
        workspace->layerWrittenMask = createValueMask(*layout, arena);
        workspace->stillDefaultMask = createValueMask(*layout, arena);
    }
    StateLeafList* leafList() {
        StateLeafList* list = make<StateLeafList>();
        list->capacity = kLayerSlots;
        list->clipIndices = make<uint32_t>(kLayerSlots);
        list->weights = make<float>(kLayerSlots);
        list->reverse = make<uint8_t>(kLayerSlots);
        list->mirror = make<uint8_t>(kLayerSlots);
        list->cycleOffsets = make<float>(kLayerSlots);
        return list;
    }
    void makeAvatar() {
        definition = buildEmptyAvatarDefinition(arena);
        output = createAvatarEvaluationOutput(*definition, true, arena);
        output->values = createValueSet(*layout, arena);
        avatarState = createAvatarEvaluationState(arena);
        avatarState->controllerState.set(state);
        avatarWorkspace = createAvatarEvaluationWorkspace(*definition, arena);
        avatarWorkspace->controllerWorkspace = workspace;
        input = createAnimatorEvaluationInput(arena);
    }
    // Fills one side of the transition with leaves of weight 1. Callers pass at most kLayerSlots
    // clips, the length of the list's arrays. The time is a fraction of the clip's length, not
    // seconds, and previous and current time are equal, so no time passes in the step.
    void play(StateOutput& side, const std::vector<uint32_t>& clips, float time) {
        StateLeafList& list = side.leafLists[0];
        list.count = static_cast<uint32_t>(clips.size());
        for (uint32_t i = 0; i < list.count; ++i) {
            list.clipIndices[i] = clips[i];
            list.weights[i] = 1.0f;
        }
        side.currentTime = time;
        side.previousTime = time;
    }
    void evaluate() {
        AnimatorBindingSet bindings;
        bindings.outputLayout = layout;
        bindings.defaults = defaults;
        bindings.definition = definition;
        bindings.controller = controller;
        bindings.table = &table;
        evaluateControllerLayers(bindings, *input, *output, *avatarState, *avatarWorkspace, cache);
    }
};

TEST(LayerEvaluationTest, OneStateOfOneClipWritesTheClipsValuesAndKeepsTheOtherDefaults) {
    LayerWorld w;
    w.play(w.machine->current, {0}, 0.25f);
    w.evaluate();
    // A quarter of the 2 second clip is 0.5 s, halfway between frames 0 and 1: 0.5 for curve 0 and
    // 5.5 for curve 1.
    const float time = 0.25f * 2.0f;
    EXPECT_NEAR(w.output->values->floats[0], layerExpected(0, time), 1e-5f);
    EXPECT_NEAR(w.output->values->floats[1], layerExpected(1, time), 1e-5f);
    EXPECT_FLOAT_EQ(w.output->values->floats[2], kLayerDefault);
    ASSERT_EQ(w.workspace->playedClipCount, 1u);
    EXPECT_EQ(w.workspace->playedClips[0].clipId, 0);
    EXPECT_FLOAT_EQ(w.workspace->playedClips[0].weight, 1.0f);
    EXPECT_FLOAT_EQ(w.workspace->playedClips[0].clipTime, time);
}

TEST(LayerEvaluationTest, ATransitionWeighsBothSidesAndAMissingMotionAddsNothing) {
    LayerWorld w;
    w.machine->transitionWeight = 0.25f;
    // The current side also lists clip 1, whose table entry was given no clip. It must not take
    // weight from the leaf beside it, which still has to count with the full 0.75.
    w.play(w.machine->current, {0, 1}, 0.25f);
    w.play(w.machine->destination, {0}, 0.75f);
    w.evaluate();
    ASSERT_EQ(w.workspace->playedClipCount, 2u);
    EXPECT_FLOAT_EQ(w.workspace->playedClips[0].weight, 0.75f);
    EXPECT_FLOAT_EQ(w.workspace->playedClips[1].weight, 0.25f);
    for (uint32_t k = 0; k < 2; ++k) {
        // Clip times 0.5 and 1.5 give 0.75 * 0.5 + 0.25 * 2.5 = 1.0 for curve 0 and 0.75 * 5.5 +
        // 0.25 * 7.5 = 6.0 for curve 1.
        const float expected = 0.75f * layerExpected(k, 0.5f) + 0.25f * layerExpected(k, 1.5f);
        EXPECT_NEAR(w.output->values->floats[k], expected, 1e-4f) << k;
    }
    EXPECT_FLOAT_EQ(w.output->values->floats[2], kLayerDefault);
}

TEST(LayerEvaluationTest, AnInterruptedTransitionStartsFromTheStoredLayerResult) {
    LayerWorld w;
    LayerMemory& stored = *w.state->layers.get();
    stored.values.set(createValueSet(*w.layout, w.arena));
    stored.mask.set(createValueMask(*w.layout, w.arena));
    fillValueMask(*stored.mask.get(), 1);
    for (uint32_t i = 0; i < 3; ++i) {
        stored.values.get()->floats[i] = -4.0f;
    }
    // With interrupted set, the stored values take the place of the current side, so the one
    // record expected is the destination's, at 0.4.
    w.state->stateMachines.get()[0].get()->interrupted = 1;
    w.machine->transitionWeight = 0.4f;
    w.play(w.machine->destination, {0}, 0.5f);
    w.evaluate();
    ASSERT_EQ(w.workspace->playedClipCount, 1u);
    EXPECT_FLOAT_EQ(w.workspace->playedClips[0].weight, 0.4f);
    for (uint32_t k = 0; k < 2; ++k) {
        // State time 0.5 is clip time 1, exactly frame 1: -2.4 + 0.4 * 1 = -2 for curve 0 and -2.4
        // + 0.4 * 6 = 0 for curve 1.
        EXPECT_NEAR(w.output->values->floats[k], 0.6f * -4.0f + 0.4f * layerExpected(k, 1.0f), 1e-4f) << k;
    }
    // The stored result has the third value; the clip does not.
    EXPECT_NEAR(w.output->values->floats[2], 0.6f * -4.0f + 0.4f * kLayerDefault, 1e-4f);
}

TEST(LayerEvaluationTest, StillFeetKeepTheHumanPivotHalfwayAndTheBodyAdvances) {
    LayerWorld w;
    RigTestWorld rig(0.0f, true);
    ASSERT_TRUE(setUpHumanoidRig(*rig.rig, *rig.global));
    w.definition = buildAvatarDefinition(rig.rig->skeleton.get(), rig.rig->nodePoseSet.get(), nullptr,
                                         rig.rig, nullptr, -1, PoseTransform{}, w.arena);
    // The output has to be made again from the human definition: the world's own was made for an
    // empty avatar, and the goals below are written into this one's humanPose.
    w.output = createAvatarEvaluationOutput(*w.definition, true, w.arena);
    w.output->values = createValueSet(*w.layout, w.arena);
    w.workspace->layerMotion.set(w.make<MotionXformSet>());
    w.workspace->layerPose.set(w.make<HumanoidPose>());
    w.controller = nullptr;
    w.avatarState->firstEvaluation = 1;
    w.output->humanPose->goals[0].transform.translation = Float4{0.2f, 0, 0, 0};
    w.output->humanPose->goals[1].transform.translation = Float4{-0.2f, 0, 1.0f, 0};
    w.evaluate();
    EXPECT_FLOAT_EQ(w.avatarState->pivotWeight, kPivotSpeedBias);
    // The pivot goes from goal 0 towards goal 1 by the pivot weight: x covers -0.2 - 0.2 = -0.4
    // and z covers 1. Halfway between the feet is x 0, z 0.5.
    EXPECT_NEAR(w.avatarState->pivot.x, 0.2f + kPivotSpeedBias * -0.4f, 1e-6f);
    EXPECT_NEAR(w.avatarState->pivot.z, kPivotSpeedBias * 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(w.avatarWorkspace->bodyOutput.rotation.w, 1.0f);
}

// A second layer, additive at weight 0.5, on the same state machine: its clip's difference from its start
// values is added to the first layer's values.
TEST(LayerEvaluationTest, AnAdditiveLayerAddsItsDifferenceFromTheClipsStart) {
    struct Case {
        float time;
    };
    // At time 0 the clip is on its first frame, so the second layer's difference is 0; at 0.75 it
    // is at clip time 1.5 and has something to add.
    for (const Case c : {Case{0.0f}, Case{0.75f}}) {
        LayerWorld w;
        resizeOffsetArray(w.clip->ranges, 2, w.arena, false);
        for (uint32_t k = 0; k < 2; ++k) {
            // The pairs hold a curve's first and last frame value, (0, 4) and (5, 9); the additive
            // layer's difference is expected from the first.
            w.clip->ranges[k] = FloatPair{layerFrameValue(0, k), layerFrameValue(kLayerFrames - 1, k)};
        }
        ControllerLayerBlob* additive = w.make<ControllerLayerBlob>();
        additive->blendingMode = 1;
        blobResizeRecords(w.controller->layers.data, w.controller->layers.count, 2, w.arena);
        w.controller->layers[0].set(w.make<ControllerLayerBlob>());
        w.controller->layers[1].set(additive);
        StateMachineMemory& memory = *w.state->stateMachines.get()[0].get();
        float* setWeights = w.make<float>();
        // A set weight of 1 leaves the layer weight of 0.5 as the only factor on the difference.
        setWeights[0] = 1.0f;
        memory.motionSetCount = 1;
        memory.motionSetWeights.set(setWeights);
        w.state->layerCount = 2;
        w.state->layers.set(w.make<LayerMemory>(2));
        float* layerWeights = w.make<float>(2);
        layerWeights[0] = 1.0f;
        layerWeights[1] = 0.5f;
        w.state->layerWeights.set(layerWeights);
        w.table.layerCount = 2;
        // Two layers of up to kLayerSlots leaves can need four records, twice what makeController
        // gave.
        w.workspace->playedClips = w.make<PlayedClipRecord>(4);
        w.workspace->playedClipCapacity = 4;
        w.play(w.machine->current, {0}, c.time);
        w.evaluate();
        ASSERT_EQ(w.workspace->playedClipCount, 2u);
        for (uint32_t k = 0; k < 2; ++k) {
            const float value = layerExpected(k, 2.0f * c.time);
            // At clip time 1.5 curve 0 gives 2.5 + 0.5 * (2.5 - 0) = 3.75 and curve 1 gives 7.5 +
            // 0.5 * (7.5 - 5) = 8.75.
            const float expected = value + 0.5f * (value - layerFrameValue(0, k));
            EXPECT_NEAR(w.output->values->floats[k], expected, 1e-4f) << k << " at " << c.time;
        }
    }
}

} // namespace
} // namespace vireo
