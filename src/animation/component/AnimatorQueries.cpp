// The animator's small questions: its assets and the kind of avatar, the body of the evaluation state, the
// evaluated skeleton pose, and the runtime rebuilt on demand. Each is a thin read or write of the runtime's
// records; without a runtime (or the record asked for) the answer is the neutral value, reported nowhere.

#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarDefinition.h"
#include "animation/avatar/JointRotation.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorCurveBindings.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanoidRig.h"
#include "animation/motion/BoundTransforms.h"
#include "world/Transform.h"

#include <cstdio>

namespace vireo {

namespace {

// Two possible gaps, no definition and a definition without a human record, both come out as null,
// so callers need only one test.
const BodyMapDescription* queryHumanDescription(const AvatarRootRecord* definition) {
    return definition != nullptr ? definition->human.get() : nullptr;
}

// Adds field by field: a counter added to ClipStatistics has to be added here too, or
// getClipStatistics leaves it out of its sum.
void queryAddClipStatistics(ClipStatistics& sum, const ClipStatistics& clip) {
    sum.constantSize += clip.constantSize;
    sum.positionBindings += clip.positionBindings;
    sum.rotationBindings += clip.rotationBindings;
    sum.scaleBindings += clip.scaleBindings;
    sum.animatorParameterBindings += clip.animatorParameterBindings;
    sum.floatBindings += clip.floatBindings;
    sum.objectReferenceBindings += clip.objectReferenceBindings;
    sum.totalBindings += clip.totalBindings;
    sum.curveFloatCount += clip.curveFloatCount;
    sum.curveScalarWord += clip.curveScalarWord;
    sum.curveTailWord += clip.curveTailWord;
}

// A counter's share of the total in percent (0 for an empty total).
double queryShare(uint32_t count, uint32_t total) {
    // The cast comes before the division, so 1 of 4 gives 25.0 rather than an integer quotient of
    // 0; the test keeps 0/0 out of the printed text.
    return total != 0 ? static_cast<double>(count) / static_cast<double>(total) * 100.0 : 0.0;
}

} // namespace

// static_cast checks nothing at run time, so the class id handed to resolveChecked must stay that
// of the type cast to. Callers handle a null result.
AvatarAsset* AnimatorComponent::resolveAvatar() const {
    return static_cast<AvatarAsset*>(avatar.resolveChecked(AvatarAsset::kClassId));
}

AnimationControllerBase* AnimatorComponent::resolveController() const {
    return static_cast<AnimationControllerBase*>(
        controller.resolveChecked(AnimationControllerBase::kClassId));
}

// Answers from the asset and not from the runtime, so it can be asked before any runtime is built.
// Each link of the chain may be null, and a skeleton with zero nodes counts as no avatar.
bool AnimatorComponent::hasValidAvatar() const {
    const AvatarAsset* asset = resolveAvatar();
    const AvatarRootRecord* constant = asset != nullptr ? asset->constant : nullptr;
    const SkeletonBlob* skeleton = constant != nullptr ? constant->skeleton.get() : nullptr;
    return skeleton != nullptr && skeleton->nodeCount > 0;
}

bool AnimatorComponent::isHuman() const {
    return isHumanoid();
}

// A rootNodeIndex of -1 means that the avatar names no such node; index 0 is a real node and
// answers true.
bool AnimatorComponent::avatarHasRootMotionNode() const {
    return runtime.avatarDefinition != nullptr && runtime.avatarDefinition->rootNodeIndex != -1;
}

// The fallback is 1 and not 0, so a caller that multiplies by the scale leaves its values
// unchanged for an avatar without a human record.
float AnimatorComponent::getHumanScale() const {
    const BodyMapDescription* human = queryHumanDescription(runtime.avatarDefinition);
    return human != nullptr ? human->scale : 1.0f;
}

float AnimatorComponent::getFootHeight(bool firstFoot) const {
    const BodyMapDescription* human = queryHumanDescription(runtime.avatarDefinition);
    return human != nullptr ? rigFootHeight(*human, firstFoot) : 0.0f;
}

// Here, as in the other body accessors, hasRuntime() is the only guard before evaluationState is
// dereferenced, so it must stay false while that pointer is null.
Vector3 AnimatorComponent::getBodyPosition() const {
    if (!hasRuntime()) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    const Float4& t = runtime.evaluationState->body.translation;
    return Vector3{t.x, t.y, t.z};
}

void AnimatorComponent::setBodyPosition(const Vector3& position) {
    if (hasRuntime()) {
        // The fourth component is padding for a position: it is written as 0 here and dropped by
        // getBodyPosition.
        runtime.evaluationState->body.translation = Float4{position.x, position.y, position.z, 0.0f};
    }
}

Quaternion AnimatorComponent::getBodyRotation() const {
    if (!hasRuntime()) {
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }
    // Normalization happens on reading, because setBodyRotation stores the four components exactly
    // as given. Code that reads the body record directly does not get this step.
    const Float4 q = normalizeQuaternionFast(runtime.evaluationState->body.rotation);
    return Quaternion{q.x, q.y, q.z, q.w};
}

void AnimatorComponent::setBodyRotation(const Quaternion& rotation) {
    if (hasRuntime()) {
        runtime.evaluationState->body.rotation = Float4{rotation.x, rotation.y, rotation.z, rotation.w};
    }
}

float AnimatorComponent::getPivotWeight() const {
    return hasRuntime() ? runtime.evaluationState->pivotWeight : 0.0f;
}

// The input record is separate from the evaluation state that getPivotWeight reads, so it has its
// own null test here and in the input accessors below. A value set through setInputPivotWeight
// therefore does not show in getPivotWeight by that write alone.
float AnimatorComponent::getInputPivotWeight() const {
    return hasRuntime() && runtime.evaluationInput != nullptr ? runtime.evaluationInput->pivotWeight : 0.0f;
}

void AnimatorComponent::setInputPivotWeight(float value) {
    if (hasRuntime() && runtime.evaluationInput != nullptr) {
        runtime.evaluationInput->pivotWeight = value;
    }
}

uint8_t AnimatorComponent::getInputStabiliseFeet() const {
    return hasRuntime() && runtime.evaluationInput != nullptr ? runtime.evaluationInput->stabiliseFeet : 0;
}

void AnimatorComponent::setInputStabiliseFeet(uint8_t value) {
    if (hasRuntime() && runtime.evaluationInput != nullptr) {
        runtime.evaluationInput->stabiliseFeet = value;
    }
}

uint8_t AnimatorComponent::getInputSinglePose() const {
    return hasRuntime() && runtime.evaluationInput != nullptr ? runtime.evaluationInput->singlePose : 0;
}

void AnimatorComponent::setInputSinglePose(uint8_t value) {
    if (hasRuntime() && runtime.evaluationInput != nullptr) {
        runtime.evaluationInput->singlePose = value;
    }
}

// Goes through two index tables: the asset turns the human bone into a human node, and the
// definition turns that into an avatar node. For example, if the bone gives human node 5 and
// humanToAvatarNode[5] is 12, the result is the transform bound to avatar node 12. Null means that
// some step had no entry.
Transform* AnimatorComponent::getBoneTransform(int32_t humanBone) const {
    AvatarAsset* asset = resolveAvatar();
    const AvatarRootRecord* definition = runtime.avatarDefinition;
    if (!hasRuntime() || asset == nullptr || definition == nullptr || !isHumanoidDefinition(*definition)) {
        return nullptr;
    }
    const int32_t humanNode = asset->getBoneNodeIndex(humanBone);
    // The human node comes from the asset but the table from the runtime's definition, so the
    // index is checked against this table. The negative test must come first: -1 cast to unsigned
    // would be a huge number.
    if (humanNode < 0 || static_cast<uint32_t>(humanNode) >= definition->humanToAvatarNode.count) {
        return nullptr;
    }
    const int32_t node = definition->humanToAvatarNode[static_cast<uint32_t>(humanNode)];
    const BoundTransforms* bound =
        runtime.curveBindings != nullptr ? runtime.curveBindings->transforms : nullptr;
    if (node < 0 || bound == nullptr) {
        return nullptr;
    }
    // With a transform hierarchy the node index addresses nodeTransforms directly. Otherwise the
    // flattened list is in its own order, and the entry carrying the node's index has to be
    // searched for.
    if (usesTransformHierarchy != 0) {
        return static_cast<uint32_t>(node) < bound->nodeCount ? bound->nodeTransforms[node] : nullptr;
    }
    for (uint32_t i = 0; i < bound->flattenedCount; ++i) {
        if (bound->flattened[i].nodeIndexByName == node) {
            return bound->flattened[i].transform;
        }
    }
    return nullptr;
}

// Null is refused before the search, since an empty slot in nodeTransforms would otherwise compare
// equal to it and count as bound.
bool AnimatorComponent::isTransformBound(const Transform* transform) const {
    const BoundTransforms* bound =
        runtime.curveBindings != nullptr ? runtime.curveBindings->transforms : nullptr;
    if (transform == nullptr || bound == nullptr) {
        return false;
    }
    if (usesTransformHierarchy != 0) {
        for (uint32_t i = 0; i < bound->nodeCount; ++i) {
            if (bound->nodeTransforms[i] == transform) {
                return true;
            }
        }
        return false;
    }
    for (uint32_t i = 0; i < bound->flattenedCount; ++i) {
        // A flattened entry may hold the transform and still carry index -1, meaning no avatar
        // node matched it; such an entry does not count as bound.
        if (bound->flattened[i].transform == transform && bound->flattened[i].nodeIndexByName != -1) {
            return true;
        }
    }
    return false;
}

// The root stored with the curve bindings wins, so the answer agrees with what was bound. Before
// binding it is worked out from the definition and the owner; without a definition the owner
// itself, possibly null, is the answer.
Transform* AnimatorComponent::findAnimationRoot() const {
    if (runtime.curveBindings != nullptr && runtime.curveBindings->animationRoot != nullptr) {
        return runtime.curveBindings->animationRoot;
    }
    Transform* owner = ownerTransform();
    if (owner == nullptr || runtime.avatarDefinition == nullptr) {
        return owner;
    }
    return &findAnimatorAnimationRoot(*runtime.avatarDefinition, *owner);
}

// poseReady guards against handing out a pose before the state marks it as evaluated. The caller
// gets the runtime's own array, not a copy, so the pointer must not be kept across a runtime
// rebuild.
const BonePoseArray* AnimatorComponent::getSkeletonPose() const {
    if (runtime.avatarDefinition == nullptr || runtime.evaluationState == nullptr ||
        runtime.evaluationOutput == nullptr || runtime.evaluationState->poseReady == 0) {
        return nullptr;
    }
    return runtime.evaluationOutput->skeletonPose;
}

ClipStatistics AnimatorComponent::getClipStatistics() const {
    ClipStatistics sum;
    AnimationControllerBase* asset = resolveController();
    if (!hasRuntime() || asset == nullptr) {
        return sum;
    }
    DynamicArray<ObjectReference> clips(kMemLabelAnimation);
    asset->getEffectiveClips(clips);
    // References that do not resolve to a clip are skipped, and a clip listed twice is added
    // twice.
    for (const ObjectReference& reference : clips) {
        if (auto* clip =
                static_cast<AnimationClipAsset*>(reference.resolveChecked(AnimationClipAsset::kClassId))) {
            ClipStatistics own;
            clip->getStatistics(own);
            queryAddClipStatistics(sum, own);
        }
    }
    return sum;
}

String AnimatorComponent::getInfoText() const {
    AnimationControllerBase* asset = resolveController();
    if (!hasRuntime() || asset == nullptr) {
        return String(kAnimatorNoRuntimeInfoText);
    }
    // The list is fetched here just for its size; getClipStatistics fetches it again for the sums.
    // The size also counts references that do not resolve, which add nothing to the sums.
    DynamicArray<ObjectReference> clips(kMemLabelAnimation);
    asset->getEffectiveClips(clips);
    const ClipStatistics s = getClipStatistics();
    // Shares are taken of these three counters and not of totalBindings: with 30, 10 and 0 the
    // text shows 75.0%, 25.0% and 0.0%.
    const uint32_t curveTotal = s.curveFloatCount + s.curveScalarWord + s.curveTailWord;
    char text[512];
    std::snprintf(text, sizeof(text),
                  "Clips: %u\n"
                  "Bindings: position %u, rotation %u, scale %u, parameter %u, float %u, object %u\n"
                  "Curves: float %u (%.1f%%), scalar %u (%.1f%%), tail %u (%.1f%%)",
                  static_cast<unsigned>(clips.size()), s.positionBindings, s.rotationBindings,
                  s.scaleBindings, s.animatorParameterBindings, s.floatBindings, s.objectReferenceBindings,
                  s.curveFloatCount, queryShare(s.curveFloatCount, curveTotal), s.curveScalarWord,
                  queryShare(s.curveScalarWord, curveTotal), s.curveTailWord,
                  queryShare(s.curveTailWord, curveTotal));
    return String(text);
}

// Asks again after the rebuild because a rebuild can leave the animator without a runtime; the
// result, not the call, tells whether one exists.
bool AnimatorComponent::ensureRuntime() {
    if (!hasRuntime()) {
        rebuildRuntime();
    }
    return hasRuntime();
}

// Not const, unlike the other getters, since it may rebuild. The trigger is a missing evaluation
// state, not a missing definition, so the result can still be null and must be tested.
const AvatarRootRecord* AnimatorComponent::getAvatarDefinition() {
    if (runtime.evaluationState == nullptr) {
        rebuildRuntime();
    }
    return runtime.avatarDefinition;
}

} // namespace vireo
