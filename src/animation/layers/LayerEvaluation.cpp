/*
 * Evaluates the layers of one animator's controller into its output values and, for an avatar with
 * motion, into the frame's motion delta and human pose. layerEvaluate checks the buffers and
 * offers the frame to layerFusedBlend, which blends the common case of two dense clips in one
 * pass; a refusal sends the frame through layerWalk. The walk gives each layer a weight, samples
 * the leaves of its current and destination states into numbered scratch slots, blends the slots
 * into one layer result and lays that over the output. The written mask, the sample array and the
 * scratch slots are shared and refilled as the walk goes on, so the order of steps within a leaf
 * and a layer matters. Slots no layer wrote take their defaults at the end, and then the
 * controller's parameters are copied from the output and a humanoid's pivot and body are advanced.
 */
#include "animation/layers/LayerEvaluation.h"

#include "animation/avatar/JointRotation.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/humanoid/BlendSteps.h"
#include "animation/humanoid/ClipHumanPose.h"
#include "animation/humanoid/RootMotion.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/StateMachineRecords.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace vireo {

namespace {

// A layer whose state machine index has this value is passed over by both the general walk and the
// fused blend.
constexpr uint32_t kLayerNoStateMachine = 0xFFFFFFFFu;
constexpr int32_t kLayerBlendAdditive = 1;
// The highest target body part handed on to computeHumanMotion; leafMotion clamps the input's
// value into 0 to 5.
constexpr int32_t kLayerLastTargetPart = 5;

// Everything one animator's evaluation works on.
struct LayerRun {
    // Held as references so that the helpers below need no null checks; layerRunnable has checked
    // the pointers inside them that the helpers follow unconditionally.
    const AnimatorBindingSet& bindings;
    const AnimatorEvaluationInput& input;
    AvatarEvaluationOutput& output;
    AvatarEvaluationState& state;
    AvatarEvaluationWorkspace& workspace;
    // Holds one cursor per clip index but a single sample array, so a leaf's samples last only
    // until the next leaf is sampled.
    ClipSamplingCache& cache;
    ControllerEvaluationWorkspace& controllerWorkspace;
    // May be null. layerEvaluate then skips the layers altogether, so the layer helpers
    // dereference it freely.
    ControllerEvaluationState* controllerState;
    bool humanoid;
    // True when the definition has a root node. A humanoid can have one too; the humanoid path is
    // then the one taken in the leaves.
    bool rootMotion;
};

// One layer's evaluation.
struct LayerPass {
    // Layer 0 is the base: its weight is 1, its first slot is the output itself and its result
    // replaces the output rather than mixing with it.
    uint32_t index;
    const ControllerLayerBlob& layer;
    bool additive;
    // Needs both an avatar with a root node and the layer's own enable byte, so it is false for a
    // humanoid without a root node.
    bool layerRootMotion;
    HumanoidPoseMask mask;
    // Picks the leaf list within a state's output and the motion-set weight within the state
    // machine's memory.
    uint32_t motionSet;
};

// Guards the motion buffers: layerRunnable demands them only when this holds, so code that follows
// output.motion or the layer motion has to ask here first.
bool layerHasMotion(const LayerRun& run) {
    return run.humanoid || run.rootMotion;
}

HumanoidPoseMask layerBodyMask(const ControllerLayerBlob& layer) {
    HumanoidPoseMask mask;
    mask.words[0] = layer.bodyMask.word0;
    mask.words[1] = layer.bodyMask.word1;
    return mask;
}

// The clip binding table's layer mask (one enable byte per slot of each kind) on a value mask.
void layerAndWithTableMask(AnimationValueMask& mask, const AnimatorValueMask* table) {
    // No table means no restriction, and the mask stays as it is. This differs from a table that
    // lacks one kind, which clears that whole group.
    if (table == nullptr) {
        return;
    }
    // The group's bytes read through one pointer (a byte store may alias the self-relative one); the bytes
    // the table has no enable for, or all of them without a table of the kind, become 0.
    const auto andGroup = [](OffsetArray<uint8_t>& group, const uint8_t* enables, uint32_t count) {
        uint8_t* const bytes = group.begin();
        const uint32_t n = group.count;
        // With 3 enables for a group of 5 slots, slots 0 to 2 are anded with their enables and
        // slots 3 and 4 are cleared. A table longer than the group is cut to the group, so neither
        // array is read past its end.
        const uint32_t enabled = enables != nullptr ? (count < n ? count : n) : 0;
        for (uint32_t i = 0; i < enabled; ++i) {
            bytes[i] = bytes[i] != 0 && enables[i] != 0 ? 1 : 0;
        }
        for (uint32_t i = enabled; i < n; ++i) {
            bytes[i] = 0;
        }
    };
    andGroup(mask.positions, table->enables[kSlotPosition], table->counts[kSlotPosition]);
    andGroup(mask.rotations, table->enables[kSlotRotation], table->counts[kSlotRotation]);
    andGroup(mask.scales, table->enables[kSlotScale], table->counts[kSlotScale]);
    andGroup(mask.floats, table->enables[kSlotFloat], table->counts[kSlotFloat]);
    andGroup(mask.ints, table->enables[kSlotReference], table->counts[kSlotReference]);
}

// Returns null both for a side without leaf lists and for a motion set past the last list; callers
// treat either as a side that plays nothing.
const StateLeafList* layerLeafList(const StateOutput& side, uint32_t motionSet, uint32_t motionSetCount) {
    return side.leafLists != nullptr && motionSet < motionSetCount ? &side.leafLists[motionSet] : nullptr;
}

uint32_t layerLeafCount(const StateOutput& side, uint32_t motionSet, uint32_t motionSetCount) {
    const StateLeafList* list = layerLeafList(side, motionSet, motionSetCount);
    return list != nullptr ? list->count : 0;
}

// Takes all four lanes, so a nonzero w counts towards the length.
float layerFourLaneLength(const Float4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

// ---- one leaf ----

// The leaf's clip made additive: its pose less the clip's start pose, no goals, no motion.
void leafMakeHumanAdditive(LayerRun& run, const ClipMotionData& clip, MotionXformSet& motion,
                           HumanoidPose& pose) {
    // One reference pose serves all leaves: it is rebuilt here from the clip's start values and is
    // spent once the subtraction is done.
    HumanoidPose* reference = run.workspace.humanPose;
    if (reference != nullptr) {
        sampleHumanPoseFromStartValues(clip, clip.ranges.begin(), clip.ranges.count, *reference);
        // The reference gets the mirroring the clip's flag asks for, so that left and right sides
        // match in the subtraction.
        if (clip.flags[kClipFlagMirror] != 0) {
            HumanoidPose::mirror(*reference);
        }
        // The pose arrives in root space. Putting the clip's current root in front of it must come
        // before the motion is reset below, which would lose that transform.
        pose.root = composePoseTransforms(motion.current, pose.root);
        HumanoidPose::subtract(pose, pose, *reference);
    }
    // Goals and motion are neutralised even when there is no reference pose, so an additive leaf
    // carries no foot goal or travel into the blend.
    for (LimbGoal& goal : pose.goals) {
        goal.transform = kPoseTransformIdentity;
    }
    MotionXformSet::reset(motion);
}

// Completes the slot's motion, and for a humanoid its pose, from the samples just taken. It relies
// on leafEvaluate having sampled the previous-time part into the same slot, and takes args by
// value because the target fields are filled in here for this call alone.
void leafMotion(LayerRun& run, const LayerPass& pass, const ClipMotionData& clip, const ClipSetEntry& binding,
                ClipEvalArgs args, CurveStreamCursor& cursor, const float* samples, uint32_t slot,
                AnimationValueSet& values) {
    LayerEvalScratch& scratch = *run.controllerWorkspace.leafBuffers;
    MotionXformSet& motion = *scratch.motions[slot];
    if (run.humanoid) {
        // Out-of-range requests are clamped, not refused: -3 becomes 0 and 9 becomes 5.
        args.targetBodyPart = run.input.targetBodyPart < 0 ? 0
                                                           : (run.input.targetBodyPart > kLayerLastTargetPart
                                                                  ? kLayerLastTargetPart
                                                                  : run.input.targetBodyPart);
        args.targetTime = run.input.targetNormalizedTime;
        HumanoidPose& pose = *scratch.poses[slot];
        computeHumanMotion(clip, args, samples, motion, pose, cursor);
        if (pass.additive) {
            leafMakeHumanAdditive(run, clip, motion, pose);
        }
    } else if (pass.additive) {
        MotionXformSet::reset(motion);
    } else {
        // The caller has asked layerHasMotion, so a run that is not humanoid has a root node here.
        // The leaf's values are rebased against the motion, which is why this runs before the
        // leaf's values are reduced or loop-corrected.
        const RootMotionChainContext context{run.bindings.skeletonBindings, run.bindings.definition};
        rebaseRootMotionChainOfSets(context, motion, values, run.controllerWorkspace.startValues,
                                    run.controllerWorkspace.stopValues, run.workspace.chainPoses[0],
                                    run.workspace.chainPoses[1]);
    }
    (void)binding;
    // The first trailing index is a float slot that can drive the vertical bake weight, negative
    // when there is none. The slot counts only if this clip wrote it; otherwise the lock-height
    // flag decides between 1 and 0. It is read before an additive leaf loses its reference, so the
    // weight is the curve's own value and not a difference.
    const int32_t bake = run.bindings.table->trailingIndex[0];
    const AnimationValueMask& written = *run.controllerWorkspace.clipWrittenMask;
    if (bake >= 0 && static_cast<uint32_t>(bake) < written.floats.count &&
        written.floats[static_cast<uint32_t>(bake)] != 0 &&
        static_cast<uint32_t>(bake) < values.floats.count) {
        motion.verticalBakeWeight = values.floats[static_cast<uint32_t>(bake)];
    } else {
        motion.verticalBakeWeight = clip.flags[kClipFlagLockHeight] != 0 ? 1.0f : 0.0f;
    }
}

// Samples one clip into the next free slot. The counter is raised only at the end, so a leaf that
// is turned away leaves no hole and the slots stay contiguous for the blends, which are told just
// how many there are.
void leafEvaluate(LayerRun& run, const LayerPass& pass, const StateOutput& side, const StateLeafList& list,
                  uint32_t j, uint32_t& counter, float stateWeight, bool firstLayer) {
    const ClipSet& table = *run.bindings.table;
    const uint32_t clipIndex = list.clipIndices[j];
    LayerEvalScratch& scratch = *run.controllerWorkspace.leafBuffers;
    // Leaves beyond the scratch slots are dropped, as are indices outside the clip table.
    if (clipIndex >= table.clipCount || counter >= scratch.slotCount) {
        return;
    }
    const ClipSetEntry& binding = table.entries[clipIndex];
    const ClipMotionData* clip = binding.constant;
    CurveStreamCursor* cursor = clipIndex < run.cache.clipCount ? run.cache.cursors[clipIndex] : nullptr;
    const ClipCurveSet* curves = clip != nullptr ? clip->curveData.get() : nullptr;
    // A leaf lacking its clip, cursor, curves or the sample array is skipped before anything is
    // written, so neither its weight nor a played record appears.
    if (clip == nullptr || cursor == nullptr || curves == nullptr || run.cache.samples == nullptr) {
        return;
    }
    const uint32_t slot = counter;
    ControllerEvaluationWorkspace& cws = run.controllerWorkspace;
    ClipEvalArgs args;
    args.currentTime = side.currentTime;
    args.previousTime = side.previousTime;
    args.reverse = list.reverse[j];
    args.mirror = list.mirror[j];
    args.cycleOffset = list.cycleOffsets[j];
    // The part at the previous time goes into the slot first; leafMotion builds on it after the
    // current time has been sampled.
    if (run.humanoid) {
        sampleReferenceGoals(*clip, args, *scratch.motions[slot], *cursor);
    } else if (run.rootMotion) {
        computeGenericRootMotion(*clip, args, *scratch.motions[slot], *cursor);
    }
    // The base layer's slot 0 is sampled straight into the output. After an interruption slot 0 is
    // already taken, so the destination's leaves start at slot 1 and use scratch.
    AnimationValueSet& values = firstLayer && slot == 0 ? *run.output.values : *scratch.values[slot];
    // The leaf's own cycle offset and the clip's add up, and the same sum is used for the current
    // and the previous time so that both lie on one timeline.
    const float c = list.cycleOffsets[j] + clip->scalars[kClipCycleOffset];
    const bool loop = clip->flags[kClipFlagLoopTime] != 0;
    // Loop pose counts only together with loop time; a clip that stops at its end gets no
    // start-to-stop correction.
    const bool loopPose = loop && clip->flags[kClipFlagLoopPose] != 0;
    float position = 0.0f;
    float cycles = 0.0f;
    const float time = computeClipTime(side.currentTime, clip->startTime, clip->stopTime, c, loop,
                                       list.reverse[j] != 0, position, cycles);
    float* samples = run.cache.samples->values;
    sampleClipCurves(*curves, time, *cursor, samples);
    // The clip mask is refilled for this leaf and tells the steps below which slots this clip
    // drives.
    fillValueSetFromSamples(*run.bindings.defaults, samples, binding, table.trailingIndex[1], values,
                            *cws.clipWrittenMask);
    // The layer's mask gathers the union of its leaves. evaluateLayerStates cleared it beforehand,
    // or an interruption put its stored mask there.
    orValueMask(*cws.layerWrittenMask, *cws.clipWrittenMask);
    // An additive leaf needs the start values as its reference, and a looping pose needs start and
    // stop; the two buffers are shared, so they are refilled for the leaf that uses them.
    if (pass.additive || loopPose) {
        storeClipStartStopValues(*clip, binding, *cws.clipWrittenMask, *cws.startValues, *cws.stopValues);
    }
    // Motion comes before the two value corrections below because it works on the values as
    // sampled.
    if (layerHasMotion(run)) {
        leafMotion(run, pass, *clip, binding, args, *cursor, samples, slot, values);
    }
    if (pass.additive) {
        subtractReferenceValues(*cws.startValues, values, *cws.clipWrittenMask);
    }
    if (loopPose) {
        addScaledDifference(*cws.startValues, *cws.stopValues, values, position, *cws.clipWrittenMask);
    }
    // A leaf of weight 0.6 in a state weighted 0.25 enters the blend with 0.15. The layer's own
    // weight is not in it; layerApply brings that in later.
    scratch.weights[slot] = list.weights[j] * stateWeight;
    // A full record list drops further records but leaves the blend untouched.
    if (cws.playedClipCount < cws.playedClipCapacity) {
        float previousPosition = 0.0f;
        float previousCycles = 0.0f;
        PlayedClipRecord& record = cws.playedClips[cws.playedClipCount++];
        record.clipId = static_cast<int32_t>(binding.clipIndex);
        record.layerIndex = static_cast<int32_t>(pass.index);
        record.weight = scratch.weights[slot];
        // Same clip range, offset and direction as the current time, with only the state's time
        // exchanged, so the pair of times in the record can be compared.
        record.previousClipTime = computeClipTime(side.previousTime, clip->startTime, clip->stopTime, c, loop,
                                                  list.reverse[j] != 0, previousPosition, previousCycles);
        record.clipTime = time;
        record.reverse = list.reverse[j];
    }
    ++counter;
}

// Runs the leaves of one side of a transition. The counter is shared by both sides, so the
// destination's slots follow directly on the current state's.
void layerEvaluateSide(LayerRun& run, const LayerPass& pass, const StateOutput& side, uint32_t motionSetCount,
                       uint32_t& counter, float stateWeight, bool firstLayer) {
    const StateLeafList* list = layerLeafList(side, pass.motionSet, motionSetCount);
    if (list == nullptr) {
        return;
    }
    // The count is held to the list's capacity, so a list that claims more leaves than it has room
    // for is not read past its arrays.
    for (uint32_t j = 0; j < list->count && j < list->capacity; ++j) {
        leafEvaluate(run, pass, side, *list, j, counter, stateWeight, firstLayer);
    }
}

// ---- one layer ----

void layerFootSpeeds(LayerRun& run, uint32_t n) {
    const float dt = run.input.deltaTime;
    // A paused frame would divide by zero; the maxima then keep what they had.
    if (dt == 0.0f || !std::isfinite(dt)) {
        return;
    }
    const LayerEvalScratch& scratch = *run.controllerWorkspace.leafBuffers;
    for (uint32_t i = 0; i < n; ++i) {
        const MotionXformSet& motion = *scratch.motions[i];
        for (uint32_t f = kFootGoal0; f <= kFootGoal1; ++f) {
            // The foot goal carried along by the frame's delta is compared with the foot at the
            // previous time, so a foot that stays planted while the body travels measures as
            // nearly still.
            const PoseTransform current =
                composePoseTransforms(motion.delta, scratch.poses[i]->goals[f].transform);
            const PoseTransform r =
                relativePoseTransform(current, f == kFootGoal0 ? motion.previousFoot0 : motion.previousFoot1);
            // A foot that moved 0.05 units in 0.02 seconds gives a linear speed of 2.5.
            const float linear = layerFourLaneLength(r.translation) / dt;
            const Float4 v = quaternionToRotationTangent(r.rotation);
            // The tangent form holds the tangent of half the angle, hence the doubled arc tangent:
            // a component of 1 stands for 2 * atan(1), about 1.571 radians.
            const float angular = layerFourLaneLength(Float4{2.0f * std::atan(v.x), 2.0f * std::atan(v.y),
                                                             2.0f * std::atan(v.z), 2.0f * std::atan(v.w)}) /
                                  dt;
            // Two entries per foot, linear then angular, so the linear speeds of the two feet sit
            // at indices 0 and 2.
            float* maxima = run.workspace.footSpeedMaxima + 2 * f;
            maxima[0] = linear > maxima[0] ? linear : maxima[0];
            maxima[1] = angular > maxima[1] ? angular : maxima[1];
        }
    }
}

// Slot 0 becomes the stored interruption pose. The first layer's slot 0 values live in the output (where
// its first leaf is sampled and where the leaf blend reads slot 0), so they go there.
void layerCopyInterruption(LayerRun& run, const LayerPass& pass, const LayerMemory& memory) {
    LayerEvalScratch& scratch = *run.controllerWorkspace.leafBuffers;
    if (memory.values.get() != nullptr) {
        copyValueSet(*memory.values.get(), pass.index == 0 ? *run.output.values : *scratch.values[0]);
    }
    // Copied rather than ored because nothing has been gathered yet; the destination's leaves or
    // their masks onto it afterwards.
    if (memory.mask.get() != nullptr) {
        copyValueMask(*run.controllerWorkspace.layerWrittenMask, *memory.mask.get());
    }
    // Parts the layer's memory does not hold are skipped, and the slot keeps what it had in them.
    if (layerHasMotion(run) && memory.motion.get() != nullptr) {
        MotionXformSet::copySelected(*scratch.motions[0], *memory.motion.get(), pass.layerRootMotion,
                                     run.humanoid, pass.mask);
    }
    if (run.humanoid && memory.pose.get() != nullptr) {
        HumanoidPose::copy(*scratch.poses[0], *memory.pose.get(), false);
    }
}

// Fills the slots of one layer, blends them into the layer buffers and returns how many slots were
// used. directWrite tells layerApply that the values already stand in the output and need no
// further layer blend. Both the layer mask and the flag are cleared before the early return, so a
// layer without its records reads as one that wrote nothing.
uint32_t evaluateLayerStates(LayerRun& run, const LayerPass& pass, bool& directWrite) {
    ControllerEvaluationWorkspace& cws = run.controllerWorkspace;
    ControllerEvaluationState& cstate = *run.controllerState;
    LayerEvalScratch& scratch = *cws.leafBuffers;
    const uint32_t machine = pass.layer.stateMachineIndex;
    fillValueMask(*cws.layerWrittenMask, 0);
    directWrite = false;
    uint32_t n = 0;
    // The index needs no check here: layerWalk has held it against the machine counts of both the
    // state and the workspace.
    StateMachineWorkspace* machineOutput = cws.stateMachineOutputs[machine];
    StateMachineMemory* memory = cstate.stateMachines.get()[machine].get();
    LayerMemory* stored = pass.index < cstate.layerCount ? &cstate.layers.get()[pass.index] : nullptr;
    if (machineOutput == nullptr || memory == nullptr || stored == nullptr) {
        return 0;
    }
    // The destination's share of the transition: at 0.25 the current side is weighted 0.75 and the
    // destination 0.25, provided both sides play something.
    const float w = machineOutput->transitionWeight;
    const uint32_t sets = machineOutput->motionSetCount;
    const bool firstLayer = pass.index == 0;
    // After an interruption the stored pose stands in for the current state: it takes slot 0 with
    // the current side's share, and the current state's leaves are not sampled.
    if (memory->interrupted != 0 && scratch.slotCount > 0) {
        layerCopyInterruption(run, pass, *stored);
        scratch.weights[0] = 1.0f - w;
        n = 1;
    } else {
        // When the destination has no leaves, the current side keeps its full weight instead of
        // fading towards nothing.
        const bool destinationPlays = layerLeafCount(machineOutput->destination, pass.motionSet, sets) > 0;
        layerEvaluateSide(run, pass, machineOutput->current, sets, n, destinationPlays ? 1.0f - w : 1.0f,
                          firstLayer);
    }
    // The mirror case: a destination entered from an empty state plays at full weight at once. An
    // interruption counts as playing, since slot 0 holds its pose.
    const bool currentPlays =
        layerLeafCount(machineOutput->current, pass.motionSet, sets) > 0 || memory->interrupted != 0;
    layerEvaluateSide(run, pass, machineOutput->destination, sets, n, currentPlays ? w : 1.0f, firstLayer);
    // During a transition the blend results also go to the layer's memory, which is where an
    // interruption takes its pose from. An interruption's stored pose was copied to slot 0 above,
    // so overwriting the memory now does not disturb the blend.
    const bool storing = memory->inTransition != 0;
    AnimationValueSet* outputValues = run.output.values;
    // Only the base layer offers the output as a target; later layers have to go through the layer
    // buffers because the output already holds the layers beneath.
    directWrite = blendLeafValues(
        *run.bindings.defaults, *cws.layerWrittenMask, scratch.values, scratch.weights,
        static_cast<int32_t>(n), *cws.layerValues.get(), storing ? stored->values.get() : nullptr,
        storing ? stored->mask.get() : nullptr, firstLayer ? &outputValues : nullptr, pass.additive);
    // Without motion the returned count is complete; the buffers used below may not exist for such
    // an avatar.
    if (!layerHasMotion(run)) {
        return n;
    }
    blendLeafMotion(scratch.motions, scratch.weights, static_cast<int32_t>(n), *cws.layerMotion.get(),
                    storing ? stored->motion.get() : nullptr, pass.layerRootMotion, run.humanoid, pass.mask);
    if (!run.humanoid) {
        return n;
    }
    blendLeafHumanPoses(scratch.poses, scratch.weights, static_cast<int32_t>(n), *cws.layerPose.get(),
                        storing ? stored->pose.get() : nullptr);
    if (n > 0) {
        layerFootSpeeds(run, n);
    }
    return n;
}

// Evaluates one layer and lays it over the output by its weight, finishing the still-default mask
// for the slots it reached.
void layerApply(LayerRun& run, const LayerPass& pass, float weight) {
    ControllerEvaluationWorkspace& cws = run.controllerWorkspace;
    bool direct = false;
    const uint32_t n = evaluateLayerStates(run, pass, direct);
    const ClipSet& table = *run.bindings.table;
    // The table's enables are applied after the leaves are blended, so a leaf may have written a
    // slot that is then masked off here; for layers past the table's count there is no
    // restriction.
    layerAndWithTableMask(*cws.layerWrittenMask, table.layerMasks != nullptr && pass.index < table.layerCount
                                                     ? table.layerMasks[pass.index]
                                                     : nullptr);
    // The values are in place already, so just the mask is left to settle. A layer mask of 1, 0, 1
    // gives a still-default mask of 0, 1, 0, and the slot the table masked off is overwritten with
    // its default at the end of the evaluation.
    if (direct) {
        copyValueMask(*cws.stillDefaultMask, *cws.layerWrittenMask);
        invertValueMask(*cws.stillDefaultMask);
    } else {
        blendLayerValues(*run.bindings.defaults, *cws.layerValues.get(), *cws.layerWrittenMask, weight,
                         pass.additive, *run.output.values, *cws.stillDefaultMask);
    }
    // A base layer without leaves has no result to lay down, so motion and poses are reset and
    // later layers build on a neutral base. A later empty layer goes through the normal apply.
    const bool empty = pass.index == 0 && n == 0;
    if (layerHasMotion(run)) {
        if (empty) {
            MotionXformSet::reset(*run.output.motion);
        } else {
            applyLayerMotion(*cws.layerMotion.get(), pass.index != 0, weight, pass.additive,
                             *run.output.motion, pass.layerRootMotion, run.humanoid, pass.mask);
        }
    }
    if (run.humanoid) {
        if (empty) {
            HumanoidPose::reset(*run.output.humanPose);
            HumanoidPose::reset(*run.output.baseHumanPose);
        } else {
            applyLayerHumanPose(*run.bindings.definition->human.get(), *cws.layerPose.get(), pass.mask,
                                pass.index != 0, weight, pass.additive, *run.output.humanPose,
                                *run.output.baseHumanPose);
        }
    }
}

// Walks the layers in order, lower ones first, since each is laid over what the output holds so
// far. A layer of weight 0 is still evaluated, so its clips are sampled and recorded and its
// transition memory stays current.
void layerWalk(LayerRun& run) {
    const ControllerBlob& blob = *run.bindings.controller;
    ControllerEvaluationState& cstate = *run.controllerState;
    for (uint32_t l = 0; l < blob.layers.count; ++l) {
        const ControllerLayerBlob* layer = blob.layers[l].get();
        // Layers without a machine are skipped, and so are indices outside the state's or the
        // workspace's arrays, because the helpers index both without asking again.
        if (layer == nullptr || layer->stateMachineIndex == kLayerNoStateMachine ||
            layer->stateMachineIndex >= cstate.stateMachineCount ||
            layer->stateMachineIndex >= run.controllerWorkspace.stateMachineCount) {
            continue;
        }
        const StateMachineMemory* memory = cstate.stateMachines.get()[layer->stateMachineIndex].get();
        float weight = 1.0f;
        if (l != 0) {
            const float setWeight = memory != nullptr && layer->motionSetIndex < memory->motionSetCount
                                        ? memory->motionSetWeights.get()[layer->motionSetIndex]
                                        : 0.0f;
            // A motion set weight of 0.5 in a layer set to 0.8 gives 0.4. A missing memory, or an
            // index outside either array, gives 0.
            weight = setWeight * (l < cstate.layerCount ? cstate.layerWeights.get()[l] : 0.0f);
        }
        const bool rootBytes =
            run.bindings.layerRootMotion != nullptr && run.bindings.layerRootMotion[l] != 0;
        // Initialised by position, so the order here has to follow the fields of LayerPass.
        const LayerPass pass{l,
                             *layer,
                             layer->blendingMode == kLayerBlendAdditive,
                             run.rootMotion && rootBytes,
                             layerBodyMask(*layer),
                             layer->motionSetIndex};
        layerApply(run, pass, weight);
    }
}

// ---- the one-pass blend of two dense clips ----
//
// The common frame of an animator without motion: one override layer whose current state, outside any
// transition, plays two clips of dense curves. The general walk samples each clip into the sample array,
// fills a leaf set and its mask, ors the masks, blends the leaves into the output, ands the table mask,
// inverts it into the still-default mask and copies the defaults under it: six passes over the values.
// The one pass below gives every value, mask byte, played clip and cursor the same bits, element by
// element, with each operation of the general walk in its order; anything else takes the general walk.

constexpr uint32_t kFusedLeaves = 2;

// One leaf of the fused blend: its binding, its two frame rows and the fraction between them.
struct FusedLeaf {
    const ClipSetEntry* binding = nullptr;
    const ClipMotionData* clip = nullptr;
    CurveStreamCursor* cursor = nullptr;
    const ClipCurveSet* curves = nullptr;
    // Both rows point into the clip's own curve values and are valid as long as that curve set is.
    const float* row0 = nullptr;
    const float* row1 = nullptr;
    float fraction = 0.0f;
    // The number of dense curves, which is also the distance in floats from one frame row to the
    // next.
    uint32_t dense = 0;
    float time = 0.0f;
    float cycleOffset = 0.0f;
    bool loop = false;
};

// The lowest and highest curve positions a map gives for the kind's first n slots, and how many slots it
// covers: eight entries at a time.
struct FusedMapRange {
    // The empty range is inverted: a highest below 0 marks that no slot of the kind is driven, and
    // the bounds check in fusedShapesAgree then passes it.
    int32_t lowest = INT16_MAX;
    int32_t highest = INT16_MIN;
    uint32_t mapped = 0;
};

// An entry below 0 marks a slot the clip does not drive, so the lowest entry tells whether there
// are gaps and the highest how far the curves are read.
FusedMapRange fusedMapRange(const ClipSetEntry& binding, uint32_t kind, uint32_t n) {
    FusedMapRange range;
    const int16_t* const entries = binding.maps[kind];
    // No map for the kind means no slot is covered; the inverted range is returned as it is.
    if (entries == nullptr) {
        return range;
    }
    range.mapped = binding.mapCounts[kind] < n ? binding.mapCounts[kind] : n;
    if (range.mapped == 0) {
        return range;
    }
    // A range recorded over the whole map is the range of its first n entries when n takes them all.
    if (binding.mapRangesRecorded != 0 && range.mapped == binding.mapCounts[kind]) {
        range.lowest = binding.mapLowest[kind];
        range.highest = binding.mapHighest[kind];
        return range;
    }
    // With 19 entries the loop takes two rounds of 8 and the tail takes the last 3. With fewer
    // than 8 the loop does not run, and the starting extremes pass through the merge without
    // effect.
    __m128i low = _mm_set1_epi16(INT16_MAX);
    __m128i high = _mm_set1_epi16(INT16_MIN);
    uint32_t i = 0;
    for (; i + 8 <= range.mapped; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i));
        low = _mm_min_epi16(low, v);
        high = _mm_max_epi16(high, v);
    }
    alignas(16) int16_t lows[8];
    alignas(16) int16_t highs[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
    for (uint32_t k = 0; k < 8; ++k) {
        range.lowest = lows[k] < range.lowest ? lows[k] : range.lowest;
        range.highest = highs[k] > range.highest ? highs[k] : range.highest;
    }
    for (; i < range.mapped; ++i) {
        range.lowest = entries[i] < range.lowest ? entries[i] : range.lowest;
        range.highest = entries[i] > range.highest ? entries[i] : range.highest;
    }
    return range;
}

// Per group (positions, rotations, scales, floats) and leaf: whether the clip has every slot, and its
// highest curve position; kept in the sampling cache.
using FusedShape = FusedShapeAnswer;
static_assert(FusedShapeAnswer::kLeaves == kFusedLeaves, "the kept shape has the fused blend's leaves");

// The leaf j of the current state, when the fused blend can take it: a bound clip of dense curves only,
// neither looping its pose nor without frames. Reads only.
bool fusedLeafOf(const LayerRun& run, const StateOutput& side, const StateLeafList& list, uint32_t j,
                 FusedLeaf& leaf) {
    const ClipSet& table = *run.bindings.table;
    const uint32_t clipIndex = list.clipIndices[j];
    if (clipIndex >= table.clipCount || clipIndex >= run.cache.clipCount) {
        return false;
    }
    leaf.binding = &table.entries[clipIndex];
    leaf.clip = leaf.binding->constant;
    // The cursor is looked up under the same clip index as in the general walk, so both paths move
    // the same one.
    leaf.cursor = run.cache.cursors[clipIndex];
    leaf.curves = leaf.clip != nullptr ? leaf.clip->curveData.get() : nullptr;
    // With no streamed and no constant curves, a map entry indexes a dense row directly; otherwise
    // dense positions would not be the only ones a map can name.
    if (leaf.clip == nullptr || leaf.cursor == nullptr || leaf.curves == nullptr ||
        leaf.cursor->streamedCount != 0 || leaf.cursor->constantCount != 0) {
        return false;
    }
    const ClipMotionData& clip = *leaf.clip;
    leaf.cycleOffset = list.cycleOffsets[j] + clip.scalars[kClipCycleOffset];
    leaf.loop = clip.flags[kClipFlagLoopTime] != 0;
    // Loop pose needs the start and stop values, which the fused pass does not work out.
    if (leaf.loop && clip.flags[kClipFlagLoopPose] != 0) {
        return false;
    }
    float position = 0.0f;
    float cycles = 0.0f;
    // The same call with the same arguments as in leafEvaluate, so the time has the same bits;
    // position and cycles are not needed here.
    leaf.time = computeClipTime(side.currentTime, clip.startTime, clip.stopTime, leaf.cycleOffset, leaf.loop,
                                list.reverse[j] != 0, position, cycles);
    const DenseFrames frames = locateDenseFrames(*leaf.curves, leaf.time);
    if (frames.empty) {
        return false;
    }
    leaf.dense = leaf.curves->scalars.unsignedWord;
    const float* const samples = leaf.curves->scalars.values.begin();
    // Frame rows lie one after another: with 10 dense curves, row 3 starts at float 30. The
    // product is widened first so that it cannot overflow 32 bits in a long clip.
    leaf.row0 = samples + static_cast<size_t>(frames.row0) * leaf.dense;
    leaf.row1 = samples + static_cast<size_t>(frames.row1) * leaf.dense;
    leaf.fraction = frames.fraction;
    return true;
}

// Whether the two leaves' maps, the value sets and the masks let the fused pass stand for the general
// walk: every set and mask of the same count per group, no references, every mapped curve inside.
bool fusedShapesAgree(const LayerRun& run, const FusedLeaf (&leaves)[kFusedLeaves], FusedShape& shape) {
    const AnimationValueSet& out = *run.output.values;
    const AnimationValueSet& defaults = *run.bindings.defaults;
    // The general walk would put the second leaf into this set. The fused pass does not write it,
    // but its counts have to match for the two paths to agree.
    const AnimationValueSet* second = run.controllerWorkspace.leafBuffers->values[1];
    const AnimationValueMask* masks[] = {run.controllerWorkspace.clipWrittenMask,
                                         run.controllerWorkspace.layerWrittenMask,
                                         run.controllerWorkspace.stillDefaultMask};
    if (second == nullptr || out.ints.count != 0 || defaults.ints.count != 0 || second->ints.count != 0) {
        return false;
    }
    // The order positions, rotations, scales, floats fixes the group index in the kept shape:
    // layerFusedBlend reads positions at 0 and scales at 2.
    const struct {
        uint32_t count;
        uint32_t defaultCount;
        uint32_t secondCount;
        OffsetArray<uint8_t> AnimationValueMask::*mask;
        uint32_t kind;
        uint32_t lanes;
    } groups[] = {
        {out.positions.count, defaults.positions.count, second->positions.count,
         &AnimationValueMask::positions, kSlotPosition, 3},
        {out.rotations.count, defaults.rotations.count, second->rotations.count,
         &AnimationValueMask::rotations, kSlotRotation, 4},
        {out.scales.count, defaults.scales.count, second->scales.count, &AnimationValueMask::scales,
         kSlotScale, 3},
        {out.floats.count, defaults.floats.count, second->floats.count, &AnimationValueMask::floats,
         kSlotFloat, 1},
    };
    // The fused loops write mask bytes by the output's slot count without checking, so a mask of
    // another size has to be refused here.
    for (const AnimationValueMask* mask : masks) {
        if (mask->ints.count != 0) {
            return false;
        }
        for (const auto& g : groups) {
            if ((mask->*g.mask).count != g.count) {
                return false;
            }
        }
    }
    for (const auto& g : groups) {
        if (g.defaultCount != g.count || g.secondCount != g.count) {
            return false;
        }
        const size_t group = static_cast<size_t>(&g - groups);
        for (uint32_t k = 0; k < kFusedLeaves; ++k) {
            // Every curve position read whole inside the clip's dense curves (the general walk would read
            // the sample array past them).
            const FusedMapRange range = fusedMapRange(*leaves[k].binding, g.kind, g.count);
            // A vector slot at curve 7 reads curves 7, 8 and 9 and fits a row of 10; at curve 8 it
            // would need an eleventh, and the frame goes to the general walk.
            if (range.highest >= 0 && static_cast<uint32_t>(range.highest) + g.lanes > leaves[k].dense) {
                return false;
            }
            // Full means every slot has a map entry and none is below 0; an empty group counts as
            // not full.
            shape.full[group][k] = g.count != 0 && range.mapped == g.count && range.lowest >= 0;
            shape.highest[group][k] = range.highest;
        }
    }
    return true;
}

// The shape check's kept answer when the key is the frame's, else the check worked out and kept.
bool fusedShapeKept(const LayerRun& run, const FusedLeaf (&leaves)[kFusedLeaves],
                    const uint32_t (&clips)[kFusedLeaves], const FusedShape*& shape) {
    // The answer depends on sizes and maps that stay put from frame to frame, so it is worked out
    // again only when the key changes. The key holds addresses and clip indices rather than
    // counts, so the answer stands as long as what lies behind those addresses keeps its shape.
    // The leaves are compared in order, so the same two clips swapped are a new key.
    FusedShapeAnswer& kept = run.cache.fusedShape;
    const void* const values = run.output.values;
    const void* const defaults = run.bindings.defaults;
    const void* const workspace = &run.controllerWorkspace;
    const bool same = kept.known && kept.table == run.bindings.table && kept.values == values &&
                      kept.defaults == defaults && kept.workspace == workspace && kept.clips[0] == clips[0] &&
                      kept.clips[1] == clips[1] && kept.curves[0] == leaves[0].curves &&
                      kept.curves[1] == leaves[1].curves;
    if (!same) {
        // The old answer is wiped first because the check fills in only some fields when it
        // refuses.
        kept = FusedShapeAnswer{};
        kept.agrees = fusedShapesAgree(run, leaves, kept);
        kept.table = run.bindings.table;
        kept.values = values;
        kept.defaults = defaults;
        kept.workspace = workspace;
        for (uint32_t k = 0; k < kFusedLeaves; ++k) {
            kept.clips[k] = clips[k];
            kept.curves[k] = leaves[k].curves;
        }
        // A refusal is kept as well as an agreement, so an unsuitable pair of clips costs one
        // comparison per frame instead of the whole check.
        kept.known = true;
    }
    shape = &kept;
    return kept.agrees;
}

// What the fused pass writes per group besides the values: the three masks and the table's enables.
struct FusedMasks {
    uint8_t* clip;
    uint8_t* layer;
    uint8_t* still;
    // Without a table mask every written slot stays; with one, only those of its first enabled bytes
    // that are set.
    bool masked;
    const uint8_t* enables;
    uint32_t enabled;
};

FusedMasks fusedMasksOf(const LayerRun& run, OffsetArray<uint8_t> AnimationValueMask::*group, uint32_t kind,
                        const AnimatorValueMask* table, uint32_t n) {
    const ControllerEvaluationWorkspace& cws = run.controllerWorkspace;
    const uint8_t* enables = table != nullptr ? table->enables[kind] : nullptr;
    const uint32_t count = table != nullptr ? table->counts[kind] : 0;
    // Filled by position. A table without enables for this kind yields masked with enabled 0,
    // which sends every slot to its default, just as layerAndWithTableMask would clear the group.
    return FusedMasks{(cws.clipWrittenMask->*group).begin(),
                      (cws.layerWrittenMask->*group).begin(),
                      (cws.stillDefaultMask->*group).begin(),
                      table != nullptr,
                      enables,
                      enables != nullptr ? (count < n ? count : n) : 0};
}

// The blend's weights: the leaves' in order, their sum, and the defaults' share when the sum is short.
struct FusedWeights {
    float w[kFusedLeaves];
    float rest;
    bool topUp;
};

// One leaf's reading of one kind, in locals: the byte stores of the masks may alias anything, so reading it
// through the leaf record would load every pointer again for each slot.
struct FusedReader {
    // May be null, and then mapCount is 0, so entry does not touch it.
    const int16_t* map;
    uint32_t mapCount;
    const float* row0;
    const float* row1;
    float fraction;
    // A slot whose curve position m has m + 4 at most this reads four floats of both rows inside the clip's
    // values (the fourth lane is dropped for positions and scales).
    uint32_t wideEnd;

    // Slots past the end of the map read as not driven, the same as a negative entry.
    [[gnu::always_inline]] int32_t entry(uint32_t i) const { return i < mapCount ? map[i] : -1; }
    // The dense sample of curve m, as the frame interpolation computes it.
    [[gnu::always_inline]] float sample(int32_t m) const {
        // From 2 to 4 at fraction 0.25 this gives 2.5. The form a + f * (b - a) matters:
        // rearranged, it could round differently from the general sampling.
        const float a = row0[m];
        return a + fraction * (row1[m] - a);
    }
    // Curves m .. m + 3 at once, the same operations lane by lane.
    [[gnu::always_inline]] __m128 samples4(int32_t m) const {
        // The caller has to know that m + 4 does not pass wideEnd, as the loads are not checked
        // here.
        const __m128 from = _mm_loadu_ps(row0 + m);
        return _mm_add_ps(from, _mm_mul_ps(_mm_set1_ps(fraction), _mm_sub_ps(_mm_loadu_ps(row1 + m), from)));
    }
};

FusedReader fusedReaderOf(const FusedLeaf& leaf, uint32_t kind) {
    const ClipSetEntry& binding = *leaf.binding;
    const float* const values = leaf.curves->scalars.values.begin();
    const uint32_t valueCount = leaf.curves->scalars.values.count;
    // The later of the two rows has the least room behind it, so it sets the limit for both.
    const size_t lastRow =
        static_cast<size_t>(leaf.row0 > leaf.row1 ? leaf.row0 - values : leaf.row1 - values);
    // With 40 values in rows of 10, a later row 3 leaves 10 floats: curve 6 may load four, curve 7
    // may not. If row 2 is the later one, 20 floats remain and a load at curve 7 spills harmlessly
    // into the next row, its fourth lane being dropped.
    const size_t end = valueCount > lastRow ? valueCount - lastRow : 0;
    return FusedReader{binding.maps[kind], binding.maps[kind] != nullptr ? binding.mapCounts[kind] : 0,
                       leaf.row0,          leaf.row1,
                       leaf.fraction,      static_cast<uint32_t>(end < UINT32_MAX ? end : UINT32_MAX)};
}

// A position's or scale's three sampled lanes and the fixed fourth. This and the helpers the slot loops
// call are forced inline: the release build's -O2 keeps them as calls, which doubled the loops' cost.
[[gnu::always_inline]] inline __m128 fusedVector3(const FusedReader& reader, int32_t m, float fourth,
                                                  __m128 fourthLane) {
    if (static_cast<uint32_t>(m) + 4 <= reader.wideEnd) {
        const __m128 lanes = reader.samples4(m);
        // The arguments run from the highest lane down, so this keeps x, y and z and clears w. The
        // fixed fourth lane has zeros in the other three, which lets a plain or join them.
        const __m128 low = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
        return _mm_or_ps(_mm_and_ps(lanes, low), fourthLane);
    }
    // Too near the end of the values for a four-float load: the three curves are read one by one,
    // with the same arithmetic.
    return _mm_set_ps(fourth, reader.sample(m + 2), reader.sample(m + 1), reader.sample(m));
}

// The pass's three mask bytes of a slot (the second clip writes it; either does and the table keeps it;
// its inverse); whether the slot is blended.
[[gnu::always_inline]] inline bool fusedSlotMasks(const FusedMasks& masks, uint32_t i, bool first,
                                                  bool second) {
    // If only the first clip drives a slot the table keeps, the bytes become 0 for the clip, 1 for
    // the layer and 0 for still-default. The clip byte follows the second clip because the general
    // walk refills that mask per leaf, leaving the last leaf's.
    const bool layered = (first || second) && (!masks.masked || (i < masks.enabled && masks.enables[i] != 0));
    masks.clip[i] = second ? 1 : 0;
    masks.layer[i] = layered ? 1 : 0;
    masks.still[i] = layered ? 0 : 1;
    return layered;
}

// Whether a plain group's slots all take the blend: both clips have every slot, the table (if any) keeps
// every one, and both rows read four floats at every curve position. Its masks are then uniform.
bool fusedPlainWhole(const FusedMasks& masks, uint32_t n, const bool (&full)[kFusedLeaves],
                     const int32_t (&highest)[kFusedLeaves], const FusedReader& first,
                     const FusedReader& second) {
    // The full tests come first for a reason: a full map has no negative entry, so the casts of
    // the highest positions that follow cannot wrap.
    if (!full[0] || !full[1] || static_cast<uint32_t>(highest[0]) + 4 > first.wideEnd ||
        static_cast<uint32_t>(highest[1]) + 4 > second.wideEnd) {
        return false;
    }
    // A table shorter than the group would mask off the remaining slots, so its length must match,
    // and memchr then looks for a single cleared enable.
    return !masks.masked || (masks.enabled == n && std::memchr(masks.enables, 0, n) == nullptr);
}

// Positions and scales: each slot's leaf values (the sample where the clip has the slot, else the
// default), their blend where either clip writes it and the table keeps it, else the default; four lanes
// at a time with the general blend's products and sums in its order.
void fusedPlainGroup(const FusedLeaf (&leaves)[kFusedLeaves], uint32_t kind, float fourth,
                     const OffsetArray<Float4>& defaultsGroup, OffsetArray<Float4>& out,
                     const FusedMasks& masks, const FusedWeights& weights, const bool (&full)[kFusedLeaves],
                     const int32_t (&highest)[kFusedLeaves]) {
    static_assert(kFusedLeaves == 2, "the plain group blends two leaves");
    const uint32_t n = out.count;
    Float4* const outValues = out.begin();
    const Float4* const defaultValues = defaultsGroup.begin();
    const FusedReader first = fusedReaderOf(leaves[0], kind);
    const FusedReader second = fusedReaderOf(leaves[1], kind);
    // The mask pointers in locals too, and the fourth lane made once.
    const FusedMasks slotMasks = masks;
    const __m128 fourthLane = _mm_set_ps(fourth, 0.0f, 0.0f, 0.0f);
    const __m128 low = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 w0 = _mm_set1_ps(weights.w[0]);
    const __m128 w1 = _mm_set1_ps(weights.w[1]);
    const __m128 rest = _mm_set1_ps(weights.rest);
    const bool topUp = weights.topUp;
    // The whole-group path drops the per-slot tests: the map is indexed directly and four floats
    // are loaded unchecked, which fusedPlainWhole has just shown to be possible for all slots.
    if (fusedPlainWhole(slotMasks, n, full, highest, first, second)) {
        for (uint32_t i = 0; i < n; ++i) {
            const __m128 v0 = _mm_or_ps(_mm_and_ps(first.samples4(first.map[i]), low), fourthLane);
            const __m128 v1 = _mm_or_ps(_mm_and_ps(second.samples4(second.map[i]), low), fourthLane);
            // The sum starts from zero, as a running blend does. Leaving that addition out could
            // change the bits, since zero plus a negative zero is a positive zero.
            __m128 sum = _mm_add_ps(_mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(v0, w0)), _mm_mul_ps(v1, w1));
            if (topUp) {
                sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(&defaultValues[i].x), rest));
            }
            _mm_storeu_ps(&outValues[i].x, sum);
        }
        // Each slot was blended and kept, so the masks are filled in one go with what
        // fusedSlotMasks would have written.
        std::memset(slotMasks.clip, 1, n);
        std::memset(slotMasks.layer, 1, n);
        std::memset(slotMasks.still, 0, n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const __m128 d = _mm_loadu_ps(&defaultValues[i].x);
        const int32_t m0 = first.entry(i);
        const int32_t m1 = second.entry(i);
        // A slot neither clip drives, or one the table masks off, takes the default directly, and
        // its mask bytes are written by the call.
        if (!fusedSlotMasks(slotMasks, i, m0 >= 0, m1 >= 0)) {
            _mm_storeu_ps(&outValues[i].x, d);
            continue;
        }
        // Where just one clip drives the slot, the default stands in for the other at that clip's
        // weight: a sample of 4 and a default of 1 at 0.5 each give 2.5.
        const __m128 v0 = m0 >= 0 ? fusedVector3(first, m0, fourth, fourthLane) : d;
        const __m128 v1 = m1 >= 0 ? fusedVector3(second, m1, fourth, fourthLane) : d;
        __m128 sum = _mm_add_ps(_mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(v0, w0)), _mm_mul_ps(v1, w1));
        if (topUp) {
            sum = _mm_add_ps(sum, _mm_mul_ps(d, rest));
        }
        _mm_storeu_ps(&outValues[i].x, sum);
    }
}

float fusedDot(const Float4& a, const Float4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Rotations: as the plain groups, with the blend's sign rule (a value against the sum so far is added
// negated) and the sum normalised.
void fusedRotationGroup(const FusedLeaf (&leaves)[kFusedLeaves], const OffsetArray<Float4>& defaultsGroup,
                        OffsetArray<Float4>& out, const FusedMasks& masks, const FusedWeights& weights) {
    const uint32_t n = out.count;
    Float4* const outValues = out.begin();
    const Float4* const defaultValues = defaultsGroup.begin();
    const FusedReader readers[kFusedLeaves] = {fusedReaderOf(leaves[0], kSlotRotation),
                                               fusedReaderOf(leaves[1], kSlotRotation)};
    for (uint32_t i = 0; i < n; ++i) {
        const Float4 d = defaultValues[i];
        const int32_t entries[kFusedLeaves] = {readers[0].entry(i), readers[1].entry(i)};
        if (!fusedSlotMasks(masks, i, entries[0] >= 0, entries[1] >= 0)) {
            // The default is copied as it is, without passing through the normalisation that
            // blended slots get.
            outValues[i] = d;
            continue;
        }
        Float4 sum{};
        const auto add = [&](const Float4& value, float w) {
            // A quaternion and its negation are the same rotation, so a value pointing away from
            // the sum is flipped; otherwise the two would partly cancel. The first value meets a
            // zero sum, whose dot product is 0, and keeps its sign.
            const float signedWeight = fusedDot(sum, value) < 0.0f ? -w : w;
            sum = Float4{sum.x + value.x * signedWeight, sum.y + value.y * signedWeight,
                         sum.z + value.z * signedWeight, sum.w + value.w * signedWeight};
        };
        for (uint32_t k = 0; k < kFusedLeaves; ++k) {
            const int32_t m = entries[k];
            const FusedReader& r = readers[k];
            add(m >= 0 ? Float4{r.sample(m), r.sample(m + 1), r.sample(m + 2), r.sample(m + 3)} : d,
                weights.w[k]);
        }
        // The defaults' share goes through the same sign rule and comes last, since each sign
        // depends on the sum gathered so far.
        if (weights.topUp) {
            add(d, weights.rest);
        }
        outValues[i] = normalizeQuaternionFast(sum);
    }
}

void fusedFloatGroup(const FusedLeaf (&leaves)[kFusedLeaves], const OffsetArray<float>& defaultsGroup,
                     OffsetArray<float>& out, const FusedMasks& masks, const FusedWeights& weights) {
    const uint32_t n = out.count;
    float* const outValues = out.begin();
    const float* const defaultValues = defaultsGroup.begin();
    const FusedReader readers[kFusedLeaves] = {fusedReaderOf(leaves[0], kSlotFloat),
                                               fusedReaderOf(leaves[1], kSlotFloat)};
    for (uint32_t i = 0; i < n; ++i) {
        const float d = defaultValues[i];
        const int32_t m0 = readers[0].entry(i);
        const int32_t m1 = readers[1].entry(i);
        if (!fusedSlotMasks(masks, i, m0 >= 0, m1 >= 0)) {
            outValues[i] = d;
            continue;
        }
        float sum = 0.0f;
        sum += weights.w[0] * (m0 >= 0 ? readers[0].sample(m0) : d);
        sum += weights.w[1] * (m1 >= 0 ? readers[1].sample(m1) : d);
        if (weights.topUp) {
            sum += weights.rest * d;
        }
        outValues[i] = sum;
    }
}

// The played clip's record, as the general walk keeps it.
void fusedRecordPlayed(LayerRun& run, const StateOutput& side, const StateLeafList& list, uint32_t j,
                       const FusedLeaf& leaf, float weight) {
    ControllerEvaluationWorkspace& cws = run.controllerWorkspace;
    // When the list is full the record is left out, and the blend goes on.
    if (cws.playedClipCount >= cws.playedClipCapacity) {
        return;
    }
    float previousPosition = 0.0f;
    float previousCycles = 0.0f;
    PlayedClipRecord& record = cws.playedClips[cws.playedClipCount++];
    record.clipId = static_cast<int32_t>(leaf.binding->clipIndex);
    // The fused blend accepts a controller of one layer only, so the index is 0.
    record.layerIndex = 0;
    record.weight = weight;
    record.previousClipTime =
        computeClipTime(side.previousTime, leaf.clip->startTime, leaf.clip->stopTime, leaf.cycleOffset,
                        leaf.loop, list.reverse[j] != 0, previousPosition, previousCycles);
    record.clipTime = leaf.time;
    record.reverse = list.reverse[j];
}

// The fused blend when the frame has its shape; false, with nothing touched, otherwise.
bool layerFusedBlend(LayerRun& run) {
    // The conditions run from cheap to costly: first the controller's form, then the state
    // machine's state, then the leaves and their shape. Each refusal returns before cursors,
    // records, weights or output change; at most the kept shape in the cache is renewed.
    const ControllerBlob& blob = *run.bindings.controller;
    ControllerEvaluationState& cstate = *run.controllerState;
    ControllerEvaluationWorkspace& cws = run.controllerWorkspace;
    if (layerHasMotion(run) || blob.layers.count != 1) {
        return false;
    }
    const ControllerLayerBlob* layer = blob.layers[0].get();
    // The general walk would skip the layer or find no memory for it in some of these cases, and
    // an additive layer needs reference values, so they are all left to it.
    if (layer == nullptr || layer->blendingMode == kLayerBlendAdditive ||
        layer->stateMachineIndex == kLayerNoStateMachine ||
        layer->stateMachineIndex >= cstate.stateMachineCount ||
        layer->stateMachineIndex >= cws.stateMachineCount || cstate.layerCount == 0) {
        return false;
    }
    const StateMachineWorkspace* machineOutput = cws.stateMachineOutputs[layer->stateMachineIndex];
    const StateMachineMemory* memory = cstate.stateMachines.get()[layer->stateMachineIndex].get();
    const LayerEvalScratch& scratch = *cws.leafBuffers;
    // A transition or an interruption involves stored poses, which the fused pass neither reads
    // nor writes.
    if (machineOutput == nullptr || memory == nullptr || memory->interrupted != 0 ||
        memory->inTransition != 0 || scratch.slotCount < kFusedLeaves) {
        return false;
    }
    const uint32_t sets = machineOutput->motionSetCount;
    const StateLeafList* list = layerLeafList(machineOutput->current, layer->motionSetIndex, sets);
    // Exactly two leaves on the current side and none on the destination: the general walk then
    // gives the current side a weight of 1.
    if (list == nullptr || list->count != kFusedLeaves || list->capacity < kFusedLeaves ||
        layerLeafCount(machineOutput->destination, layer->motionSetIndex, sets) != 0) {
        return false;
    }
    const StateOutput& side = machineOutput->current;
    FusedLeaf leaves[kFusedLeaves];
    for (uint32_t j = 0; j < kFusedLeaves; ++j) {
        if (!fusedLeafOf(run, side, *list, j, leaves[j])) {
            return false;
        }
    }
    const uint32_t clips[kFusedLeaves] = {list->clipIndices[0], list->clipIndices[1]};
    const FusedShape* kept = nullptr;
    // The shape check comes last because its key needs the curve sets that fusedLeafOf has found.
    if (run.cache.samples == nullptr || !fusedShapeKept(run, leaves, clips, kept)) {
        return false;
    }
    const FusedShape& shape = *kept;
    // The frame has the shape: the cursors move as sampling moves them, the weights and records follow.
    FusedWeights weights{};
    float total = 0.0f;
    for (uint32_t j = 0; j < kFusedLeaves; ++j) {
        // From here on there must be no return of false: cursors and records have moved, and the
        // general walk would move them a second time.
        evaluateStreamedCurves(*leaves[j].curves, *leaves[j].cursor, leaves[j].time,
                               run.cache.samples->values);
        // The factor is the state weight the general walk would use here, which is 1 without a
        // destination.
        scratch.weights[j] = list->weights[j] * 1.0f;
        weights.w[j] = scratch.weights[j];
        fusedRecordPlayed(run, side, *list, j, leaves[j], scratch.weights[j]);
    }
    for (uint32_t j = 0; j < kFusedLeaves; ++j) {
        total += weights.w[j];
    }
    // Weights of 0.5 and 0.3 sum to 0.8, so the defaults fill in the remaining 0.2. A sum of 1 or
    // more gets no share and is not scaled back.
    weights.topUp = total < 1.0f;
    weights.rest = 1.0f - total;
    const ClipSet& table = *run.bindings.table;
    // Layer 0 is the only layer here, so its table mask is the one that applies.
    const AnimatorValueMask* tableMask =
        table.layerMasks != nullptr && table.layerCount > 0 ? table.layerMasks[0] : nullptr;
    const AnimationValueSet& defaults = *run.bindings.defaults;
    AnimationValueSet& out = *run.output.values;
    // A group without slots has nothing to read or write.
    if (out.positions.count != 0) {
        // The fourth lane of a position is fixed at 0; scales further down use 1.
        fusedPlainGroup(
            leaves, kSlotPosition, 0.0f, defaults.positions, out.positions,
            fusedMasksOf(run, &AnimationValueMask::positions, kSlotPosition, tableMask, out.positions.count),
            weights, shape.full[0], shape.highest[0]);
    }
    if (out.rotations.count != 0) {
        fusedRotationGroup(
            leaves, defaults.rotations, out.rotations,
            fusedMasksOf(run, &AnimationValueMask::rotations, kSlotRotation, tableMask, out.rotations.count),
            weights);
    }
    if (out.scales.count != 0) {
        fusedPlainGroup(
            leaves, kSlotScale, 1.0f, defaults.scales, out.scales,
            fusedMasksOf(run, &AnimationValueMask::scales, kSlotScale, tableMask, out.scales.count), weights,
            shape.full[2], shape.highest[2]);
    }
    if (out.floats.count != 0) {
        fusedFloatGroup(
            leaves, defaults.floats, out.floats,
            fusedMasksOf(run, &AnimationValueMask::floats, kSlotFloat, tableMask, out.floats.count), weights);
    }
    return true;
}

// ---- after the layers ----

void layerPivotAndBody(LayerRun& run) {
    // Corrects the delta by the pivot's drift, chooses the new pivot between the feet and advances
    // the body. The correction reads the weight and pivot stored by the previous evaluation, so it
    // has to come before they are replaced below.
    MotionXformSet& motion = *run.output.motion;
    AvatarEvaluationState& state = run.state;
    // The first evaluation has no stored pivot to compare with, so the delta is taken as blended.
    if (state.firstEvaluation == 0) {
        // Where the feet at the previous time would place the pivot, using the previous weight.
        // The difference from the stored pivot is the drift to make up, with its vertical part
        // replaced by a constant.
        const Float4 p =
            lerpFloat4(motion.previousFoot0.translation, motion.previousFoot1.translation, state.pivotWeight);
        Float4 d = subtractFloat4(state.pivot, p);
        d.y = kPivotVerticalCorrection;
        const float k = run.input.pivotWeight;
        d = Float4{d.x * k * motion.delta.scale.x, d.y * k * motion.delta.scale.y,
                   d.z * k * motion.delta.scale.z, d.w * k * motion.delta.scale.w};
        // The drift is scaled and turned by the delta before it is added to the delta's
        // translation; w is left alone. An input pivot weight of 0 takes the correction out.
        const Float4 turned = rotateVectorByQuaternion(d, motion.delta.rotation);
        motion.delta.translation =
            Float4{motion.delta.translation.x + turned.x, motion.delta.translation.y + turned.y,
                   motion.delta.translation.z + turned.z, motion.delta.translation.w};
    }
    const float s0 = run.workspace.footSpeedMaxima[0];
    const float s1 = run.workspace.footSpeedMaxima[2];
    const float k = kPivotSpeedBias;
    // With equal foot speeds s the fraction (2s + k) / (k + 2s) is 1 and the weight is k. A faster
    // second foot lowers the weight and a faster first foot raises it, so the pivot leans towards
    // the slower foot.
    float weight = k * (2.0f * s0 + k) / (k + s0 + s1);
    weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
    state.pivotWeight = weight;
    const HumanoidPose& pose = *run.output.humanPose;
    // Stored for the next evaluation, which measures its drift against this point.
    state.pivot =
        lerpFloat4(pose.goals[0].transform.translation, pose.goals[1].transform.translation, weight);
    // A copy, so that the body scale goes into the body output alone and output.motion keeps its
    // unscaled delta.
    PoseTransform delta = motion.delta;
    const float scale = run.bindings.definition->human.get()->scale;
    delta.translation = Float4{delta.translation.x * scale, delta.translation.y * scale,
                               delta.translation.z * scale, delta.translation.w * scale};
    // The state's body is read but not advanced here; the result goes to the workspace.
    run.workspace.bodyOutput = composePoseTransforms(state.body, delta);
}

void layerWriteParameters(LayerRun& run) {
    const ControllerBlob& blob = *run.bindings.controller;
    const ClipSet& table = *run.bindings.table;
    const AnimationValueLayout* parameters = blob.valueLayout.get();
    AnimationValueSet* values = run.controllerState->parameterValues.get();
    // A map shorter than the parameter list is refused as a whole, because the copy looks up a map
    // entry per parameter.
    if (run.bindings.outputLayout == nullptr || parameters == nullptr || values == nullptr ||
        table.parameterMap == nullptr || table.parameterCount < parameters->descriptors.count) {
        return;
    }
    // Called once the output is final, so in the general walk a parameter also receives a default
    // that was filled in for an unwritten slot.
    copyValuesByMap(*run.bindings.outputLayout, *run.output.values, *parameters, *values, table.parameterMap);
}

// Gathers the pointer checks for the buffers the layer helpers follow without asking. Motion and
// pose buffers are demanded only of avatars that use them, so a plain one may lack them.
bool layerRunnable(const AnimatorBindingSet& bindings, const AvatarEvaluationOutput& output,
                   const AvatarEvaluationWorkspace& workspace, bool motion, bool humanoid) {
    const ControllerEvaluationWorkspace* cws = workspace.controllerWorkspace;
    return bindings.definition != nullptr && bindings.defaults != nullptr && bindings.table != nullptr &&
           output.values != nullptr && cws != nullptr && cws->leafBuffers != nullptr &&
           cws->layerValues.get() != nullptr && cws->stillDefaultMask != nullptr &&
           cws->layerWrittenMask != nullptr && cws->clipWrittenMask != nullptr &&
           cws->startValues != nullptr && cws->stopValues != nullptr &&
           (!motion || (output.motion != nullptr && cws->layerMotion.get() != nullptr)) &&
           (!humanoid || (output.humanPose != nullptr && output.baseHumanPose != nullptr &&
                          cws->layerPose.get() != nullptr));
}

} // namespace

namespace {

void layerEvaluate(const AnimatorBindingSet& bindings, const AnimatorEvaluationInput& input,
                   AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                   AvatarEvaluationWorkspace& workspace, ClipSamplingCache& cache, bool fusedAllowed) {
    // The definition is tested for null here because the general check that refuses a null one
    // comes after.
    const bool humanoid = bindings.definition != nullptr && isHumanoidDefinition(*bindings.definition);
    const bool rootMotion = bindings.definition != nullptr && bindings.definition->rootNodeIndex != -1;
    // On a missing buffer the evaluation ends before anything is written, and output and state
    // stay as they were.
    if (!layerRunnable(bindings, output, workspace, humanoid || rootMotion, humanoid)) {
        return;
    }
    ControllerEvaluationWorkspace& cws = *workspace.controllerWorkspace;
    LayerRun run{bindings, input,     output, state, workspace, cache, cws, state.controllerState.get(),
                 humanoid, rootMotion};
    const bool layered = bindings.controller != nullptr && run.controllerState != nullptr &&
                         run.controllerState->stateMachines.get() != nullptr;
    // Cleared before the fused blend is tried, since that blend already records its two clips.
    cws.playedClipCount = 0;
    // The fused blend writes every still-default byte itself.
    if (layered && fusedAllowed && layerFusedBlend(run)) {
        layerWriteParameters(run);
        return;
    }
    // Every slot starts as still default, the layers clear the bytes of what they write, and the
    // remaining slots are filled after the walk.
    fillValueMask(*cws.stillDefaultMask, 1);
    if (layerHasMotion(run)) {
        MotionXformSet::reset(*output.motion);
    }
    if (humanoid) {
        // Cleared once for the evaluation and not per layer, so that the maxima can run over all
        // layers.
        for (float& maximum : workspace.footSpeedMaxima) {
            maximum = 0.0f;
        }
    }
    // Without a controller or its state no layer runs: the values stay untouched and the motion
    // remains the reset one from above.
    if (layered) {
        layerWalk(run);
        copyMaskedValues(*bindings.defaults, *output.values, *cws.stillDefaultMask);
        layerWriteParameters(run);
    }
    // Needs the blended motion, the human pose and the foot speeds, so it comes after the walk.
    // The fused path skips it, as it does not accept humanoids.
    if (humanoid) {
        layerPivotAndBody(run);
    }
}

} // namespace

void evaluateControllerLayers(const AnimatorBindingSet& bindings, const AnimatorEvaluationInput& input,
                              AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                              AvatarEvaluationWorkspace& workspace, ClipSamplingCache& cache) {
    layerEvaluate(bindings, input, output, state, workspace, cache, true);
}

// Bars the fused blend, so a frame that would qualify for it takes the general walk as well; the
// fused pass is held to giving the same bits.
void evaluateControllerLayersByWalk(const AnimatorBindingSet& bindings, const AnimatorEvaluationInput& input,
                                    AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                                    AvatarEvaluationWorkspace& workspace, ClipSamplingCache& cache) {
    layerEvaluate(bindings, input, output, state, workspace, cache, false);
}

} // namespace vireo
