// Posing the animator's entity from one clip at one time: a one-state controller that plays only that clip
// is built in the component's sampling arena with a runtime of its own, the clip's curves are sampled once
// into that runtime's output and written through its bindings. The animator's own runtime, parameters and
// recorder are never touched; the sampling records stay until the next sample or the runtime's release.

#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorCurveBindings.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/evaluation/AnimationValues.h"
#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/evaluation/HumanoidPoseMask.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/ClipHumanPose.h"
#include "animation/humanoid/HumanPoseOutput.h"
#include "animation/humanoid/HumanRetargeting.h"
#include "animation/humanoid/HumanoidPose.h"
#include "animation/humanoid/RootMotion.h"
#include "animation/motion/MotionBindingTable.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"

namespace vireo {

namespace {

// The sampling arena's blocks: one block holds the runtime of a character of a few hundred bones.
constexpr uint32_t kSamplingArenaBlockSize = 0x40000;

// One layer over the whole human body playing one state machine of one state, whose graph is a single leaf
// playing motion 0; both state ids are stateId; no parameters.
ControllerBlob* buildSingleClipController(uint32_t stateId, AnimationAllocator& allocator) {
    BlendGraphBlob* graph = createSingleLeafBlendGraph(0, allocator);
    MachineStateBlob* state = buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &graph, 1, stateId,
                                                stateId, 0, false, allocator);
    StateMachineBlob* machine =
        state != nullptr ? buildStateMachine(&state, 1, 0, nullptr, 0, 1, allocator) : nullptr;
    ControllerLayerBlob* layer = createLayerBlob(0, 0, allocator);
    AnimationValueLayout* parameters = createValueLayoutFromKinds(nullptr, 0, allocator);
    if (graph == nullptr || machine == nullptr || layer == nullptr || parameters == nullptr) {
        return nullptr;
    }
    HumanoidPoseMask body;
    body.setFull();
    layer->bodyMask.word0 = body.words[0];
    layer->bodyMask.word1 = body.words[1];
    layer->defaultWeight = 1.0f;
    AnimationValueSet* defaults = createValueSet(*parameters, allocator);
    return buildControllerBlob(1, &layer, 1, &machine, parameters, defaults, allocator);
}

// The neutral human pose retargeted onto the skeleton and written into the bound transforms.
void samplingWriteNeutralPose(AnimatorRuntime& runtime) {
    const AvatarDefinition& definition = *runtime.avatarDefinition;
    AvatarEvaluationWorkspace& workspace = *runtime.evaluationWorkspace;
    AvatarEvaluationOutput& output = *runtime.evaluationOutput;
    BonePoseArray* local = workspace.humanSkeletonPoses[0];
    BonePoseArray* global = workspace.humanSkeletonPoses[1];
    if (local == nullptr || global == nullptr || output.humanPose == nullptr) {
        return;
    }
    HumanoidPose neutral;
    HumanoidPose::construct(neutral);
    retargetHumanPose(*definition.human.get(), neutral, nullptr, kPoseTransformIdentity, *output.humanPose,
                      *local, *global);
    writeHumanPoseToSkeleton(definition, output, *runtime.evaluationState, workspace);
    if (runtime.curveBindings != nullptr && output.skeletonPose != nullptr) {
        writeAnimatorSkeletonPose(*runtime.curveBindings, *output.skeletonPose);
        flushAnimatorTransformChanges(*runtime.curveBindings);
    }
}

// The clip's curves at time into the output values, for a humanoid through the human pose into the
// skeleton pose; false when the runtime lacks a record the sample needs.
bool samplingEvaluateClip(AnimatorRuntime& runtime, const ClipSetEntry& entry, float time) {
    const ClipMotionData& clip = *entry.constant;
    const ClipCurveSet* curves = clip.curveData.get();
    ClipSamplingCache* cache = runtime.clipSamplingCache;
    AvatarEvaluationOutput& output = *runtime.evaluationOutput;
    ControllerEvaluationWorkspace* controllerWorkspace = runtime.evaluationWorkspace->controllerWorkspace;
    AnimatorCurveBindings* bindings = runtime.curveBindings;
    if (curves == nullptr || cache == nullptr || cache->clipCount == 0 || cache->cursors[0] == nullptr ||
        cache->samples == nullptr || output.values == nullptr || controllerWorkspace == nullptr ||
        controllerWorkspace->clipWrittenMask == nullptr || bindings == nullptr ||
        bindings->set.defaults == nullptr) {
        return false;
    }
    float* samples = cache->samples->values;
    sampleClipCurves(*curves, time, *cache->cursors[0], samples);
    fillValueMask(*controllerWorkspace->clipWrittenMask, 0);
    fillValueSetFromSamples(*bindings->set.defaults, samples, entry, runtime.clipBindings->trailingIndex[1],
                            *output.values, *controllerWorkspace->clipWrittenMask);
    const AvatarDefinition& definition = *runtime.avatarDefinition;
    if (isHumanoidDefinition(definition) && output.baseHumanPose != nullptr && output.humanPose != nullptr) {
        sampleHumanPoseFromValues(clip, samples, *output.baseHumanPose);
        HumanoidPose::copy(*output.humanPose, *output.baseHumanPose, false);
        applyHumanPoseToSkeleton(definition, *runtime.evaluationInput, output, *runtime.evaluationState,
                                 *runtime.evaluationWorkspace, 1);
        writeHumanPoseToSkeleton(definition, output, *runtime.evaluationState, *runtime.evaluationWorkspace);
    }
    return true;
}

// The sampled pose and values onto the entity: the skeleton pose of a humanoid, the transform values (none
// left to root motion), the deferred notifications, then the float and object-reference properties.
void samplingWriteResult(AnimatorRuntime& runtime) {
    AnimatorCurveBindings& bindings = *runtime.curveBindings;
    const AvatarEvaluationOutput& output = *runtime.evaluationOutput;
    if (isHumanoidDefinition(*runtime.avatarDefinition) && output.skeletonPose != nullptr) {
        writeAnimatorSkeletonPose(bindings, *output.skeletonPose);
    }
    writeAnimatorTransformValues(bindings, *output.values, nullptr);
    flushAnimatorTransformChanges(bindings);
    writeAnimatorPropertyValues(bindings, *output.values);
}

} // namespace

bool AnimatorComponent::sampleClip(AnimationClipAsset& clip, float time) {
    if (!clip.isAnimatorClip()) {
        return false;
    }
    // A frame's notices not yet sent go back to the transforms' flags first: the sample's flush then sends
    // both writes together, as one flush of the flags of both would.
    if (runtime.curveBindings != nullptr) {
        giveBackAnimatorTransformChanges(*runtime.curveBindings);
    }
    releaseSamplingRuntime();
    samplingArena.minimumBlockSize = kSamplingArenaBlockSize;
    createAvatarRuntime(samplingRuntime, samplingArena);
    DynamicArray<ObjectReference> clips(kMemLabelTemp);
    clips.pushBack(ObjectReference{clip.getInstanceId()});
    ControllerBlob* blob = buildSingleClipController(crc32OfString(clip.getName()), samplingArena);
    const ControllerConstant* view =
        blob != nullptr ? buildControllerConstantView(*blob, samplingArena) : nullptr;
    MotionBindingTable* table =
        view != nullptr ? buildMotionBindingTable(view, clips, samplingArena) : nullptr;
    if (table == nullptr || table->clipSet == nullptr || table->clipSet->clipCount == 0) {
        return false;
    }
    createControllerRuntime(samplingRuntime, *blob, *table, view, samplingArena);
    if (samplingRuntime.evaluationState == nullptr || samplingRuntime.evaluationOutput == nullptr ||
        samplingRuntime.evaluationWorkspace == nullptr ||
        !samplingRuntime.evaluationState->controllerState.isSet()) {
        return false;
    }
    const ClipSetEntry& entry = table->clipSet->entries[0];
    if (entry.constant == nullptr) {
        if (isHumanoidDefinition(*samplingRuntime.avatarDefinition)) {
            samplingWriteNeutralPose(samplingRuntime);
        }
        return false;
    }
    if (!samplingEvaluateClip(samplingRuntime, entry, time)) {
        return false;
    }
    samplingWriteResult(samplingRuntime);
    return true;
}

void AnimatorComponent::releaseSamplingRuntime() {
    // The arena's deallocation does nothing: the releases run what the records hold beyond arena memory,
    // the arena's reset then frees every record at once.
    releaseAnimatorCurveBindings(samplingRuntime.curveBindings, samplingArena);
    samplingRuntime = AnimatorRuntime{};
    samplingArena.reset();
}

} // namespace vireo
