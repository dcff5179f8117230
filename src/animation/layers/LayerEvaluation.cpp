#include "animation/layers/LayerEvaluation.h"

#include "animation/controller/ControllerRecords.h"
#include "animation/humanoid/BlendSteps.h"
#include "animation/humanoid/ClipHumanPose.h"
#include "animation/humanoid/RootMotion.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/StateMachineRecords.h"

#include <cmath>

namespace vireo {

namespace {

constexpr uint32_t kLayerNoStateMachine = 0xFFFFFFFFu;
constexpr int32_t kLayerBlendAdditive = 1;
constexpr int32_t kLayerLastTargetPart = 5;

// Everything one animator's evaluation works on.
struct LayerRun {
    const AnimatorBindingSet& bindings;
    const AnimatorEvaluationInput& input;
    AvatarEvaluationOutput& output;
    AvatarEvaluationState& state;
    AvatarEvaluationWorkspace& workspace;
    ClipSamplingCache& cache;
    ControllerEvaluationWorkspace& controllerWorkspace;
    ControllerEvaluationState* controllerState;
    bool humanoid;
    bool rootMotion;
};

// One layer's evaluation.
struct LayerPass {
    uint32_t index;
    const ControllerLayerBlob& layer;
    bool additive;
    bool layerRootMotion;
    HumanoidPoseMask mask;
    uint32_t motionSet;
};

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
    if (table == nullptr) {
        return;
    }
    // The group's bytes read through one pointer (a byte store may alias the self-relative one); the bytes
    // the table has no enable for, or all of them without a table of the kind, become 0.
    const auto andGroup = [](OffsetArray<uint8_t>& group, const uint8_t* enables, uint32_t count) {
        uint8_t* const bytes = group.begin();
        const uint32_t n = group.count;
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

const StateLeafList* layerLeafList(const StateOutput& side, uint32_t motionSet, uint32_t motionSetCount) {
    return side.leafLists != nullptr && motionSet < motionSetCount ? &side.leafLists[motionSet] : nullptr;
}

uint32_t layerLeafCount(const StateOutput& side, uint32_t motionSet, uint32_t motionSetCount) {
    const StateLeafList* list = layerLeafList(side, motionSet, motionSetCount);
    return list != nullptr ? list->count : 0;
}

float layerFourLaneLength(const Float4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

// ---- one leaf ----

// The leaf's clip made additive: its pose less the clip's start pose, no goals, no motion.
void leafMakeHumanAdditive(LayerRun& run, const ClipMotionData& clip, MotionXformSet& motion,
                           HumanoidPose& pose) {
    HumanoidPose* reference = run.workspace.humanPose;
    if (reference != nullptr) {
        sampleHumanPoseFromStartValues(clip, clip.ranges.begin(), clip.ranges.count, *reference);
        if (clip.flags[kClipFlagMirror] != 0) {
            HumanoidPose::mirror(*reference);
        }
        pose.root = composePoseTransforms(motion.current, pose.root);
        HumanoidPose::subtract(pose, pose, *reference);
    }
    for (LimbGoal& goal : pose.goals) {
        goal.transform = kPoseTransformIdentity;
    }
    MotionXformSet::reset(motion);
}

void leafMotion(LayerRun& run, const LayerPass& pass, const ClipMotionData& clip, const ClipSetEntry& binding,
                ClipEvalArgs args, CurveStreamCursor& cursor, const float* samples, uint32_t slot,
                AnimationValueSet& values) {
    LayerEvalScratch& scratch = *run.controllerWorkspace.leafBuffers;
    MotionXformSet& motion = *scratch.motions[slot];
    if (run.humanoid) {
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
        const RootMotionChainContext context{run.bindings.skeletonBindings, run.bindings.definition};
        rebaseRootMotionChainOfSets(context, motion, values, run.controllerWorkspace.startValues,
                                    run.controllerWorkspace.stopValues, run.workspace.chainPoses[0],
                                    run.workspace.chainPoses[1]);
    }
    (void)binding;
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

void leafEvaluate(LayerRun& run, const LayerPass& pass, const StateOutput& side, const StateLeafList& list,
                  uint32_t j, uint32_t& counter, float stateWeight, bool firstLayer) {
    const ClipSet& table = *run.bindings.table;
    const uint32_t clipIndex = list.clipIndices[j];
    LayerEvalScratch& scratch = *run.controllerWorkspace.leafBuffers;
    if (clipIndex >= table.clipCount || counter >= scratch.slotCount) {
        return;
    }
    const ClipSetEntry& binding = table.entries[clipIndex];
    const ClipMotionData* clip = binding.constant;
    CurveStreamCursor* cursor = clipIndex < run.cache.clipCount ? run.cache.cursors[clipIndex] : nullptr;
    const ClipCurveSet* curves = clip != nullptr ? clip->curveData.get() : nullptr;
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
    if (run.humanoid) {
        sampleReferenceGoals(*clip, args, *scratch.motions[slot], *cursor);
    } else if (run.rootMotion) {
        computeGenericRootMotion(*clip, args, *scratch.motions[slot], *cursor);
    }
    AnimationValueSet& values = firstLayer && slot == 0 ? *run.output.values : *scratch.values[slot];
    const float c = list.cycleOffsets[j] + clip->scalars[kClipCycleOffset];
    const bool loop = clip->flags[kClipFlagLoopTime] != 0;
    const bool loopPose = loop && clip->flags[kClipFlagLoopPose] != 0;
    float position = 0.0f;
    float cycles = 0.0f;
    const float time = computeClipTime(side.currentTime, clip->startTime, clip->stopTime, c, loop,
                                       list.reverse[j] != 0, position, cycles);
    float* samples = run.cache.samples->values;
    sampleClipCurves(*curves, time, *cursor, samples);
    fillValueSetFromSamples(*run.bindings.defaults, samples, binding, table.trailingIndex[1], values,
                            *cws.clipWrittenMask);
    orValueMask(*cws.layerWrittenMask, *cws.clipWrittenMask);
    if (pass.additive || loopPose) {
        storeClipStartStopValues(*clip, binding, *cws.clipWrittenMask, *cws.startValues, *cws.stopValues);
    }
    if (layerHasMotion(run)) {
        leafMotion(run, pass, *clip, binding, args, *cursor, samples, slot, values);
    }
    if (pass.additive) {
        subtractReferenceValues(*cws.startValues, values, *cws.clipWrittenMask);
    }
    if (loopPose) {
        addScaledDifference(*cws.startValues, *cws.stopValues, values, position, *cws.clipWrittenMask);
    }
    scratch.weights[slot] = list.weights[j] * stateWeight;
    if (cws.playedClipCount < cws.playedClipCapacity) {
        float previousPosition = 0.0f;
        float previousCycles = 0.0f;
        PlayedClipRecord& record = cws.playedClips[cws.playedClipCount++];
        record.clipId = static_cast<int32_t>(binding.clipIndex);
        record.layerIndex = static_cast<int32_t>(pass.index);
        record.weight = scratch.weights[slot];
        record.previousClipTime = computeClipTime(side.previousTime, clip->startTime, clip->stopTime, c, loop,
                                                  list.reverse[j] != 0, previousPosition, previousCycles);
        record.clipTime = time;
        record.reverse = list.reverse[j];
    }
    ++counter;
}

void layerEvaluateSide(LayerRun& run, const LayerPass& pass, const StateOutput& side, uint32_t motionSetCount,
                       uint32_t& counter, float stateWeight, bool firstLayer) {
    const StateLeafList* list = layerLeafList(side, pass.motionSet, motionSetCount);
    if (list == nullptr) {
        return;
    }
    for (uint32_t j = 0; j < list->count && j < list->capacity; ++j) {
        leafEvaluate(run, pass, side, *list, j, counter, stateWeight, firstLayer);
    }
}

// ---- one layer ----

void layerFootSpeeds(LayerRun& run, uint32_t n) {
    const float dt = run.input.deltaTime;
    if (dt == 0.0f || !std::isfinite(dt)) {
        return;
    }
    const LayerEvalScratch& scratch = *run.controllerWorkspace.leafBuffers;
    for (uint32_t i = 0; i < n; ++i) {
        const MotionXformSet& motion = *scratch.motions[i];
        for (uint32_t f = kFootGoal0; f <= kFootGoal1; ++f) {
            const PoseTransform current =
                composePoseTransforms(motion.delta, scratch.poses[i]->goals[f].transform);
            const PoseTransform r =
                relativePoseTransform(current, f == kFootGoal0 ? motion.previousFoot0 : motion.previousFoot1);
            const float linear = layerFourLaneLength(r.translation) / dt;
            const Float4 v = quaternionToRotationTangent(r.rotation);
            const float angular = layerFourLaneLength(Float4{2.0f * std::atan(v.x), 2.0f * std::atan(v.y),
                                                             2.0f * std::atan(v.z), 2.0f * std::atan(v.w)}) /
                                  dt;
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
    if (memory.mask.get() != nullptr) {
        copyValueMask(*run.controllerWorkspace.layerWrittenMask, *memory.mask.get());
    }
    if (layerHasMotion(run) && memory.motion.get() != nullptr) {
        MotionXformSet::copySelected(*scratch.motions[0], *memory.motion.get(), pass.layerRootMotion,
                                     run.humanoid, pass.mask);
    }
    if (run.humanoid && memory.pose.get() != nullptr) {
        HumanoidPose::copy(*scratch.poses[0], *memory.pose.get(), false);
    }
}

uint32_t evaluateLayerStates(LayerRun& run, const LayerPass& pass, bool& directWrite) {
    ControllerEvaluationWorkspace& cws = run.controllerWorkspace;
    ControllerEvaluationState& cstate = *run.controllerState;
    LayerEvalScratch& scratch = *cws.leafBuffers;
    const uint32_t machine = pass.layer.stateMachineIndex;
    fillValueMask(*cws.layerWrittenMask, 0);
    directWrite = false;
    uint32_t n = 0;
    StateMachineWorkspace* machineOutput = cws.stateMachineOutputs[machine];
    StateMachineMemory* memory = cstate.stateMachines.get()[machine].get();
    LayerMemory* stored = pass.index < cstate.layerCount ? &cstate.layers.get()[pass.index] : nullptr;
    if (machineOutput == nullptr || memory == nullptr || stored == nullptr) {
        return 0;
    }
    const float w = machineOutput->transitionWeight;
    const uint32_t sets = machineOutput->motionSetCount;
    const bool firstLayer = pass.index == 0;
    if (memory->interrupted != 0 && scratch.slotCount > 0) {
        layerCopyInterruption(run, pass, *stored);
        scratch.weights[0] = 1.0f - w;
        n = 1;
    } else {
        const bool destinationPlays = layerLeafCount(machineOutput->destination, pass.motionSet, sets) > 0;
        layerEvaluateSide(run, pass, machineOutput->current, sets, n, destinationPlays ? 1.0f - w : 1.0f,
                          firstLayer);
    }
    const bool currentPlays =
        layerLeafCount(machineOutput->current, pass.motionSet, sets) > 0 || memory->interrupted != 0;
    layerEvaluateSide(run, pass, machineOutput->destination, sets, n, currentPlays ? w : 1.0f, firstLayer);
    const bool storing = memory->inTransition != 0;
    AnimationValueSet* outputValues = run.output.values;
    directWrite = blendLeafValues(
        *run.bindings.defaults, *cws.layerWrittenMask, scratch.values, scratch.weights,
        static_cast<int32_t>(n), *cws.layerValues.get(), storing ? stored->values.get() : nullptr,
        storing ? stored->mask.get() : nullptr, firstLayer ? &outputValues : nullptr, pass.additive);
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

void layerApply(LayerRun& run, const LayerPass& pass, float weight) {
    ControllerEvaluationWorkspace& cws = run.controllerWorkspace;
    bool direct = false;
    const uint32_t n = evaluateLayerStates(run, pass, direct);
    const ClipSet& table = *run.bindings.table;
    layerAndWithTableMask(*cws.layerWrittenMask, table.layerMasks != nullptr && pass.index < table.layerCount
                                                     ? table.layerMasks[pass.index]
                                                     : nullptr);
    if (direct) {
        copyValueMask(*cws.stillDefaultMask, *cws.layerWrittenMask);
        invertValueMask(*cws.stillDefaultMask);
    } else {
        blendLayerValues(*run.bindings.defaults, *cws.layerValues.get(), *cws.layerWrittenMask, weight,
                         pass.additive, *run.output.values, *cws.stillDefaultMask);
    }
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

void layerWalk(LayerRun& run) {
    const ControllerBlob& blob = *run.bindings.controller;
    ControllerEvaluationState& cstate = *run.controllerState;
    for (uint32_t l = 0; l < blob.layers.count; ++l) {
        const ControllerLayerBlob* layer = blob.layers[l].get();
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
            weight = setWeight * (l < cstate.layerCount ? cstate.layerWeights.get()[l] : 0.0f);
        }
        const bool rootBytes =
            run.bindings.layerRootMotion != nullptr && run.bindings.layerRootMotion[l] != 0;
        const LayerPass pass{l,
                             *layer,
                             layer->blendingMode == kLayerBlendAdditive,
                             run.rootMotion && rootBytes,
                             layerBodyMask(*layer),
                             layer->motionSetIndex};
        layerApply(run, pass, weight);
    }
}

// ---- after the layers ----

void layerPivotAndBody(LayerRun& run) {
    MotionXformSet& motion = *run.output.motion;
    AvatarEvaluationState& state = run.state;
    if (state.firstEvaluation == 0) {
        const Float4 p =
            lerpFloat4(motion.previousFoot0.translation, motion.previousFoot1.translation, state.pivotWeight);
        Float4 d = subtractFloat4(state.pivot, p);
        d.y = kPivotVerticalCorrection;
        const float k = run.input.pivotWeight;
        d = Float4{d.x * k * motion.delta.scale.x, d.y * k * motion.delta.scale.y,
                   d.z * k * motion.delta.scale.z, d.w * k * motion.delta.scale.w};
        const Float4 turned = rotateVectorByQuaternion(d, motion.delta.rotation);
        motion.delta.translation =
            Float4{motion.delta.translation.x + turned.x, motion.delta.translation.y + turned.y,
                   motion.delta.translation.z + turned.z, motion.delta.translation.w};
    }
    const float s0 = run.workspace.footSpeedMaxima[0];
    const float s1 = run.workspace.footSpeedMaxima[2];
    const float k = kPivotSpeedBias;
    float weight = k * (2.0f * s0 + k) / (k + s0 + s1);
    weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
    state.pivotWeight = weight;
    const HumanoidPose& pose = *run.output.humanPose;
    state.pivot =
        lerpFloat4(pose.goals[0].transform.translation, pose.goals[1].transform.translation, weight);
    PoseTransform delta = motion.delta;
    const float scale = run.bindings.definition->human.get()->scale;
    delta.translation = Float4{delta.translation.x * scale, delta.translation.y * scale,
                               delta.translation.z * scale, delta.translation.w * scale};
    run.workspace.bodyOutput = composePoseTransforms(state.body, delta);
}

void layerWriteParameters(LayerRun& run) {
    const ControllerBlob& blob = *run.bindings.controller;
    const ClipSet& table = *run.bindings.table;
    const AnimationValueLayout* parameters = blob.valueLayout.get();
    AnimationValueSet* values = run.controllerState->parameterValues.get();
    if (run.bindings.outputLayout == nullptr || parameters == nullptr || values == nullptr ||
        table.parameterMap == nullptr || table.parameterCount < parameters->descriptors.count) {
        return;
    }
    copyValuesByMap(*run.bindings.outputLayout, *run.output.values, *parameters, *values, table.parameterMap);
}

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

void evaluateControllerLayers(const AnimatorBindingSet& bindings, const AnimatorEvaluationInput& input,
                              AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                              AvatarEvaluationWorkspace& workspace, ClipSamplingCache& cache) {
    const bool humanoid = bindings.definition != nullptr && isHumanoidDefinition(*bindings.definition);
    const bool rootMotion = bindings.definition != nullptr && bindings.definition->rootNodeIndex != -1;
    if (!layerRunnable(bindings, output, workspace, humanoid || rootMotion, humanoid)) {
        return;
    }
    ControllerEvaluationWorkspace& cws = *workspace.controllerWorkspace;
    LayerRun run{bindings, input,     output, state, workspace, cache, cws, state.controllerState.get(),
                 humanoid, rootMotion};
    fillValueMask(*cws.stillDefaultMask, 1);
    cws.playedClipCount = 0;
    if (layerHasMotion(run)) {
        MotionXformSet::reset(*output.motion);
    }
    if (humanoid) {
        for (float& maximum : workspace.footSpeedMaxima) {
            maximum = 0.0f;
        }
    }
    if (bindings.controller != nullptr && run.controllerState != nullptr &&
        run.controllerState->stateMachines.get() != nullptr) {
        layerWalk(run);
        copyMaskedValues(*bindings.defaults, *output.values, *cws.stillDefaultMask);
        layerWriteParameters(run);
    }
    if (humanoid) {
        layerPivotAndBody(run);
    }
}

} // namespace vireo
