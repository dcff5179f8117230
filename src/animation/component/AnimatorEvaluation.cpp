// The animator's share of the frame's evaluation: the controller job (state machines, layers, root-motion
// results), the event walk and the root motion on the main thread, and the write job with the main-thread
// finish that put the evaluated pose and values onto the entity.

#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/AnimationEventMethods.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorCurveBindings.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanoidRig.h"
#include "animation/humanoid/RootMotion.h"
#include "animation/layers/LayerEvaluation.h"
#include "animation/motion/BoundValueSet.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/ControllerStateMachineStage.h"
#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "world/AnimatorMessages.h"
#include "world/RootMotionMessage.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// Stores value unless the target holds the same bits already (a store of equal bits still takes the line
// away from every other core that reads it).
void animatorStoreChanged(Float4& target, const Float4& value) {
    if (std::memcmp(&target, &value, sizeof(value)) != 0) {
        target = value;
    }
}

Vector3 evaluationVector(const Float4& v) {
    return Vector3{v.x, v.y, v.z};
}

Quaternion evaluationQuaternion(const Float4& q) {
    const Float4 n = normalizeQuaternionFast(q);
    return Quaternion{n.x, n.y, n.z, n.w};
}

Float4 evaluationLanes(const Float4& a, const Float4& b) {
    return Float4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

Float4 evaluationScaled(const Float4& a, float s) {
    return Float4{a.x * s, a.y * s, a.z * s, a.w * s};
}

float evaluationHumanScale(const AvatarDefinition& definition) {
    const BodyMapDescription* human = definition.human.get();
    return human != nullptr ? human->scale : 1.0f;
}

// The body's placement from the transform, where the object really is now.
void evaluationBodyFromTransform(Transform& transform, PoseTransform& body) {
    Vector3 position;
    Quaternion rotation;
    transform.getWorldPositionAndRotation(position, rotation);
    body.translation = Float4{position.x, position.y, position.z, 0.0f};
    body.rotation = Float4{rotation.x, rotation.y, rotation.z, rotation.w};
}

// A limb goal's world rotation carries the goal's fixed rotation, as its goal rotation does; the root and
// the body (parts 0 and 1, and an unset part, which evaluates as the root) have none.
Float4 evaluationTargetPartRotation(const Float4& rotation, int32_t targetPart) {
    constexpr int32_t kFirstGoalPart = 2;
    constexpr int32_t kLastGoalPart = 5;
    const int32_t part = targetPart > kLastGoalPart ? kLastGoalPart : targetPart;
    if (part < kFirstGoalPart) {
        return rotation;
    }
    return hamiltonProduct(rotation, getGoalRotationOffset(part - kFirstGoalPart));
}

bool evaluationHasRootMotion(const AvatarDefinition& definition) {
    return isHumanoidDefinition(definition) || definition.rootNodeIndex != -1;
}

// Most frames of most animators play no clip with events: that is found without copying anything.
bool evaluationAnyPlayedClipHasEvents(const ControllerEvaluationWorkspace& workspace,
                                      const DynamicArray<ObjectReference>& clips) {
    for (uint32_t i = 0; i < workspace.playedClipCount && i < workspace.playedClipCapacity; ++i) {
        const int32_t id = workspace.playedClips[i].clipId;
        if (id < 0 || static_cast<size_t>(id) >= clips.size()) {
            continue;
        }
        auto* clip = static_cast<AnimationClipAsset*>(
            clips[static_cast<size_t>(id)].resolveChecked(AnimationClipAsset::kClassId));
        if (clip != nullptr && clip->hasEvents()) {
            return true;
        }
    }
    return false;
}

// The clips the played-clip records index: the controller's effective list (an override's replacements in
// their clips' places). A plain controller's own list is read in place.
const DynamicArray<ObjectReference>& evaluationPlayedClipList(AnimationControllerBase& asset,
                                                              DynamicArray<ObjectReference>& scratch) {
    if (asset.getClassId() == AnimationControllerAsset::kClassId) {
        return static_cast<AnimationControllerAsset&>(asset).animationClips;
    }
    asset.getEffectiveClips(scratch);
    return scratch;
}

// Whether any clip of the controller's effective list has events.
bool evaluationControllerClipsHaveEvents(AnimationControllerBase* asset) {
    if (asset == nullptr) {
        return false;
    }
    DynamicArray<ObjectReference> scratch(kMemLabelTemp);
    for (const ObjectReference& reference : evaluationPlayedClipList(*asset, scratch)) {
        auto* clip = static_cast<AnimationClipAsset*>(reference.resolveChecked(AnimationClipAsset::kClassId));
        if (clip != nullptr && clip->hasEvents()) {
            return true;
        }
    }
    return false;
}

} // namespace

Transform* AnimatorComponent::ownerTransform() const {
    Entity* entity = getEntity();
    Component* transform = entity != nullptr ? entity->getTransform() : nullptr;
    return static_cast<Transform*>(transform);
}

bool AnimatorComponent::isHumanoid() const {
    return runtime.avatarDefinition != nullptr && isHumanoidDefinition(*runtime.avatarDefinition);
}

// ---- the controller job ----

void AnimatorComponent::runControllerJob() {
    deltaPosition = Vector3{0.0f, 0.0f, 0.0f};
    deltaRotation = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    ControllerEvaluationState* state = runtime.evaluationState->controllerState.get();
    ControllerEvaluationWorkspace* workspace = runtime.evaluationWorkspace->controllerWorkspace;
    if (state == nullptr || workspace == nullptr || runtime.controllerBlob == nullptr) {
        return;
    }
    const ClipSet* clips = runtime.clipBindings;
    const bool feet = advanceControllerStateMachines(
        *runtime.controllerBlob, *state, *workspace, runtime.evaluationInput->deltaTime,
        runtime.evaluationInput->layerRequests, clips != nullptr ? clips->entries : nullptr,
        clips != nullptr ? clips->clipCount : 0);
    runtime.evaluationWorkspace->feetFlag = feet ? 1 : 0;
    if (runtime.curveBindings == nullptr || runtime.clipSamplingCache == nullptr ||
        runtime.evaluationOutput->values == nullptr) {
        return;
    }
    evaluateControllerLayers(runtime.curveBindings->set, *runtime.evaluationInput, *runtime.evaluationOutput,
                             *runtime.evaluationState, *runtime.evaluationWorkspace,
                             *runtime.clipSamplingCache);
    computeRootMotionResults();
}

// The world-space motion of the frame from the output's motion delta, the body advanced by it, and for a
// humanoid the target and pivot in world space.
void AnimatorComponent::computeRootMotionResults() {
    const AvatarDefinition& definition = *runtime.avatarDefinition;
    MotionXformSet* motion = runtime.evaluationOutput->motion;
    if (motion == nullptr || !evaluationHasRootMotion(definition)) {
        return;
    }
    AvatarEvaluationState& state = *runtime.evaluationState;
    const bool humanoid = isHumanoidDefinition(definition);
    const float humanScale = evaluationHumanScale(definition);
    if (humanoid) {
        motion->target.translation = evaluationScaled(motion->target.translation, humanScale);
        runTargetMatchingStep();
        matchFinishNow = 0;
    }
    Float4 d = evaluationLanes(state.body.scale, motion->delta.translation);
    if (humanoid) {
        d = evaluationScaled(d, humanScale);
    }
    const Float4 bodyRotation = normalizeQuaternionFast(state.body.rotation);
    deltaPosition = evaluationVector(rotateVectorByQuaternion(d, bodyRotation));
    deltaRotation = evaluationQuaternion(motion->delta.rotation);
    advanceBodyTransform(definition, *runtime.evaluationInput, *runtime.evaluationOutput, state,
                         *runtime.evaluationWorkspace);
    if (!humanoid) {
        return;
    }
    const Float4 rotation = state.body.rotation;
    const Float4 target =
        rotateVectorByQuaternion(evaluationLanes(motion->target.translation, state.body.scale), rotation);
    targetPosition =
        evaluationVector(Float4{state.body.translation.x + target.x, state.body.translation.y + target.y,
                                state.body.translation.z + target.z, 0.0f});
    targetRotation = evaluationQuaternion(evaluationTargetPartRotation(
        hamiltonProduct(rotation, motion->target.rotation), runtime.evaluationInput->targetBodyPart));
    const Float4 pivot = rotateVectorByQuaternion(evaluationLanes(state.body.scale, state.pivot), rotation);
    pivotPosition =
        evaluationVector(Float4{state.body.translation.x + pivot.x, state.body.translation.y + pivot.y,
                                state.body.translation.z + pivot.z, 0.0f});
}

// ---- after the controller jobs, on the main thread ----

void AnimatorComponent::fireAnimationEvents(EventFire fire) {
    if (fireEvents == 0 || !hasRuntime()) {
        return;
    }
    const ControllerEvaluationWorkspace* workspace = runtime.evaluationWorkspace->controllerWorkspace;
    AnimationControllerBase* asset = resolveController();
    if (workspace == nullptr || workspace->playedClipCount == 0 || asset == nullptr) {
        return;
    }
    DynamicArray<ObjectReference> effective(kMemLabelTemp);
    if (!evaluationAnyPlayedClipHasEvents(*workspace, evaluationPlayedClipList(*asset, effective))) {
        return;
    }
    // The records are copied first: a handler may release the runtime that holds them.
    DynamicArray<PlayedClipRecord> played(kMemLabelTemp);
    for (uint32_t i = 0; i < workspace->playedClipCount && i < workspace->playedClipCapacity; ++i) {
        played.pushBack(workspace->playedClips[i]);
    }
    DynamicArray<ObjectReference> clips(kMemLabelTemp);
    asset->getEffectiveClips(clips);
    walkingEvents = 1;
    for (const PlayedClipRecord& record : played) {
        if (!hasRuntime() || refreshPending != 0) {
            break;
        }
        if (record.clipId < 0 || static_cast<size_t>(record.clipId) >= clips.size()) {
            continue;
        }
        auto* clip = static_cast<AnimationClipAsset*>(
            clips[static_cast<size_t>(record.clipId)].resolveChecked(AnimationClipAsset::kClassId));
        if (clip == nullptr || !clip->hasEvents()) {
            continue;
        }
        const float from = record.reverse != 0 ? record.clipTime : record.previousClipTime;
        const float to = record.reverse != 0 ? record.previousClipTime : record.clipTime;
        clip->fireEvents(from, to, [this, fire](AnimationEvent& event) {
            if (!hasRuntime() || refreshPending != 0) {
                return;
            }
            if (fire != nullptr) {
                fire(event, *this);
            } else {
                fireAnimationEvent(event, nullptr, *this);
            }
        });
    }
    walkingEvents = 0;
    if (refreshPending != 0) {
        refreshPending = 0;
        refresh();
    }
}

void AnimatorComponent::applyRootMotionToTransform() {
    Transform* transform = ownerTransform();
    if (!hasRuntime() || transform == nullptr) {
        return;
    }
    // The move message's handler may release or rebuild the runtime; the body is written back into the
    // state this pass read, which is released (if asked) after it.
    AnimatorRuntimeHold hold(*this);
    AvatarEvaluationState& state = *runtime.evaluationState;
    const bool hasRootMotion = evaluationHasRootMotion(*runtime.avatarDefinition);
    // Played back or rewound, the recorded body is where the object was: it is put there, and nobody
    // else is asked to move it.
    if (recorderMode == kRecorderPlayback || (recorderMode == kRecorderRecord && speed < 0.0f)) {
        if (applyRootMotion != 0 && hasRootMotion) {
            transform->setWorldPositionAndRotation(evaluationVector(state.body.translation),
                                                   evaluationQuaternion(state.body.rotation));
        } else if (runtime.curveBindings != nullptr && runtime.evaluationOutput->values != nullptr) {
            writeAnimatorRootValues(*runtime.curveBindings, *runtime.evaluationOutput->values, *transform);
        }
        return;
    }
    Entity* entity = getEntity();
    if ((entity->getComponentFlags() & kEntityFlagHandlesAnimatorMove) != 0) {
        // A script takes the motion over (it reads the deltas); the animator leaves the transform alone.
        MessageData none;
        entity->sendMessage(kAnimatorMoveMessage, &none);
    } else if (applyRootMotion != 0 && hasRootMotion) {
        RootMotionRecord record{deltaPosition, evaluationQuaternion(state.body.rotation),
                                runtime.evaluationOutput->motion != nullptr
                                    ? runtime.evaluationOutput->motion->verticalBakeWeight
                                    : 0.0f,
                                0};
        MessageData data;
        data.value = reinterpret_cast<uintptr_t>(&record);
        getEntity()->sendMessage(kRootMotionMessage, &data);
        if (record.consumed == 0) {
            transform->setWorldPositionAndRotation(evaluationVector(state.body.translation),
                                                   evaluationQuaternion(state.body.rotation));
        }
    } else if (runtime.curveBindings != nullptr && runtime.evaluationOutput->values != nullptr) {
        writeAnimatorRootValues(*runtime.curveBindings, *runtime.evaluationOutput->values, *transform);
    }
    evaluationBodyFromTransform(*transform, state.body);
}

// ---- writing the pose ----

void AnimatorComponent::runWriteJob() {
    ControllerEvaluationWorkspace* workspace = runtime.evaluationWorkspace->controllerWorkspace;
    if (workspace == nullptr || workspace->ikPassPending == 0) {
        return;
    }
    workspace->ikPassPending = 0;
    const AvatarDefinition& definition = *runtime.avatarDefinition;
    AvatarEvaluationOutput& output = *runtime.evaluationOutput;
    if (usesTransformHierarchy != 0) {
        if (runtime.curveBindings == nullptr) {
            return;
        }
        if (isHumanoidDefinition(definition) && output.skeletonPose != nullptr) {
            writeAnimatorSkeletonPose(*runtime.curveBindings, *output.skeletonPose);
        }
        if (output.values != nullptr) {
            writeAnimatorTransformValues(*runtime.curveBindings, *output.values,
                                         runtime.curveBindings->animationRoot);
        }
        return;
    }
    const Skeleton* skeleton = definition.skeleton.get();
    const BonePoseArray* defaultPose = definition.defaultPose.get();
    BonePoseArray* pose = output.skeletonPose;
    if (skeleton == nullptr || defaultPose == nullptr || pose == nullptr || output.values == nullptr ||
        runtime.curveBindings == nullptr) {
        return;
    }
    valueSetToBonePose(
        *skeleton, *defaultPose, *output.values, runtime.curveBindings->set.skeletonBindings, *pose,
        isHumanoidDefinition(definition) ? definition.avatarToHumanNode.begin() : nullptr, false);
    if (!isHumanoidDefinition(definition) && pose->transforms.count > 0) {
        pose->transforms[0] = runtime.evaluationState->body;
    }
    // In place: every node's parent comes before it.
    skeletonLocalToGlobal(*skeleton, *pose, *pose);
    runtime.evaluationState->poseReady = 1;
}

void AnimatorComponent::runFinalWriteJob() {
    runWriteJob();
    if (runtime.curveBindings != nullptr) {
        collectAnimatorTransformChanges(*runtime.curveBindings);
    }
}

Transform* AnimatorComponent::getFlushedHierarchyRoot() const {
    return usesTransformHierarchy != 0 && runtime.curveBindings != nullptr
               ? runtime.curveBindings->animationRoot
               : nullptr;
}

void AnimatorComponent::chooseChangeCollection(bool collect) {
    if (getFlushedHierarchyRoot() == nullptr) {
        return;
    }
    AnimatorCurveBindings& bindings = *runtime.curveBindings;
    // An update run by hand from a listener while this animator's notices still wait: they go back to the
    // flags first, and this frame's flush sends them with its own.
    giveBackAnimatorTransformChanges(bindings);
    bindings.collectChangesInJob = collect ? 1 : 0;
    if (collect) {
        stampTransformChangeBatch(bindings.changes);
    }
}

bool AnimatorComponent::canEvaluateInOneJob(AnimatorEventClipsMemo& memo) const {
    return canEvaluateInOneJobApartFromEvents() && !mayFireClipEvents(memo);
}

bool AnimatorComponent::canEvaluateInOneJobApartFromEvents() const {
    if (!hasRuntime() || recorderMode != kRecorderOff || usesTransformHierarchy == 0 ||
        runtime.curveBindings == nullptr || runtime.evaluationWorkspace->controllerWorkspace == nullptr ||
        isHumanoid()) {
        return false;
    }
    // The motion step would send the move message, apply root motion or write the root's own values.
    const Entity* entity = getEntity();
    return entity != nullptr && (entity->getComponentFlags() & kEntityFlagHandlesAnimatorMove) == 0 &&
           !(applyRootMotion != 0 && evaluationHasRootMotion(*runtime.avatarDefinition)) &&
           !(runtime.curveBindings->values != nullptr &&
             hasRootTransformBinding(*runtime.curveBindings->values));
}

bool animatorControllerClipsHaveEvents(int32_t controllerId) {
    return evaluationControllerClipsHaveEvents(static_cast<AnimationControllerBase*>(
        ObjectReference::resolveChecked(controllerId, AnimationControllerBase::kClassId)));
}

bool AnimatorComponent::mayFireClipEvents(AnimatorEventClipsMemo& memo) const {
    // The clips the layers play are the controller's: without events among them none can fire.
    if (fireEvents == 0) {
        return false;
    }
    const int32_t id = controller.instanceId;
    if (id == 0 || memo.controllerId != id) {
        memo.controllerId = id;
        memo.anyEvents = evaluationControllerClipsHaveEvents(resolveController());
    }
    return memo.anyEvents;
}

bool AnimatorComponent::runWholeFrameJob(float deltaTime, float frameDelta) {
    prepareFrame(deltaTime);
    runtime.evaluationWorkspace->controllerWorkspace->ikPassPending = 1;
    runControllerJob();
    runFinalWriteJob();
    if (finishInJob(frameDelta)) {
        return true;
    }
    // The main thread finishes later, after the other animators' handlers: the runtime is held until then.
    holdRuntime();
    return false;
}

bool AnimatorComponent::finishInJob(float frameDelta) {
    // Nothing the job reads here changes while the frame's jobs run: the owner is written by no job (its
    // own values are not animated and no other job's hierarchy holds it), and without a parent link its
    // world placement is its local one, read as the main thread's walk up the parents would.
    AnimatorCurveBindings* bindings = runtime.curveBindings;
    const Transform* owner = bindings != nullptr ? bindings->owner : nullptr;
    if (owner == nullptr || !owner->parent.isNull() || bindings->values == nullptr ||
        bindings->values->floatCount != 0 || bindings->values->referenceCount != 0) {
        return false;
    }
    // A walk that could not run in the job (or did not run) is left to the main thread's flush.
    if (!bindings->changes.collected || !emptyQuietTransformChangeBatch(bindings->changes)) {
        return false;
    }
    bindings->collectChangesInJob = 0;
    // Written only where they change: the state's first line also holds what the main thread reads of
    // every animator before the next frame's jobs (whether it has a runtime), and an owner that stands
    // still then leaves that line in the main thread's cache.
    PoseTransform& body = runtime.evaluationState->body;
    animatorStoreChanged(body.translation, Float4{owner->localPosition.x, owner->localPosition.y,
                                                  owner->localPosition.z, 0.0f});
    animatorStoreChanged(body.rotation, Float4{owner->localRotation.x, owner->localRotation.y,
                                               owner->localRotation.z, owner->localRotation.w});
    if (frameDelta != 0.0f && runtime.evaluationState->firstEvaluation != 0) {
        runtime.evaluationState->firstEvaluation = 0;
    }
    return true;
}

void AnimatorComponent::finishOneJobEvaluation(float deltaTime) {
    // The write leaves the owner transform alone (its own values are not animated), so it stands where
    // the motion step would have read it.
    Transform* transform = ownerTransform();
    if (hasRuntime() && transform != nullptr) {
        evaluationBodyFromTransform(*transform, runtime.evaluationState->body);
    }
    finishEvaluation(deltaTime);
}

void AnimatorComponent::finishEvaluation(float deltaTime) {
    Entity* entity = getEntity();
    if (!hasRuntime()) {
        return;
    }
    if (runtime.curveBindings != nullptr) {
        runtime.curveBindings->collectChangesInJob = 0;
    }
    if (entity == nullptr || !entity->isActiveInHierarchy()) {
        if (runtime.curveBindings != nullptr) {
            giveBackAnimatorTransformChanges(*runtime.curveBindings);
        }
        return;
    }
    AvatarEvaluationOutput& output = *runtime.evaluationOutput;
    if (runtime.curveBindings != nullptr) {
        if (usesTransformHierarchy != 0) {
            flushAnimatorTransformChanges(*runtime.curveBindings);
        } else if (runtime.evaluationState->poseReady != 0 && output.skeletonPose != nullptr) {
            writeAnimatorFlattenedPose(*runtime.curveBindings, *output.skeletonPose);
        }
        if (output.values != nullptr) {
            writeAnimatorPropertyValues(*runtime.curveBindings, *output.values);
        }
    }
    if (deltaTime != 0.0f) {
        runtime.evaluationState->firstEvaluation = 0;
    }
}

} // namespace vireo
