// The animator's body and human root: the body follows moves of its entity made by others (a script, the
// editor, a parent), as the transform-changed message hands the change flags to syncBodyFromTransform;
// scripts read the vertical bake weight and read or set the human pose's root.

#include "animation/component/AnimatorComponent.h"
#include "animation/evaluation/MotionXformSet.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanoidPose.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

// Copies just the parts named by changeFlags: with the rotation flag alone, translation and scale
// keep their values. Without a controller state or an owner transform nothing is written, and
// nothing is lost by that, since a new runtime starts from the entity's whole world placement.
void AnimatorComponent::syncBodyFromTransform(uint32_t changeFlags) {
    Transform* transform = ownerTransform();
    if (!hasRuntime() || transform == nullptr) {
        return;
    }
    PoseTransform& body = runtime.evaluationState->body;
    if ((changeFlags & kTransformChangedPosition) != 0) {
        const Vector3 p = transform->getWorldPosition();
        body.translation = Float4{p.x, p.y, p.z, 0.0f};
    }
    if ((changeFlags & kTransformChangedRotation) != 0) {
        const Quaternion q = transform->getWorldRotation();
        body.rotation = Float4{q.x, q.y, q.z, q.w};
    }
    if ((changeFlags & kTransformChangedScale) != 0) {
        const Vector3 s = transform->getApproximateWorldScale();
        body.scale = Float4{s.x, s.y, s.z, 1.0f};
    }
}

// hasRuntime is asked first because evaluationOutput is null until the runtime is built; no
// runtime or no motion record reads as weight 0.
float AnimatorComponent::getVerticalBakeWeight() const {
    const MotionXformSet* motion = hasRuntime() ? runtime.evaluationOutput->motion : nullptr;
    return motion != nullptr ? motion->verticalBakeWeight : 0.0f;
}

namespace {

// The pointer leads into the live runtime and ends with it, so callers use it at once and do not
// keep it. The pose itself may be null as well.
HumanoidPose* animatorHumanRoot(const AnimatorComponent& animator) {
    if (!animator.hasRuntime() || !animator.isHumanoid()) {
        return nullptr;
    }
    return animator.getRuntime().evaluationOutput->humanPose;
}

} // namespace

Vector3 AnimatorComponent::getHumanRootPosition() const {
    const HumanoidPose* pose = animatorHumanRoot(*this);
    if (pose == nullptr) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return Vector3{pose->root.translation.x, pose->root.translation.y, pose->root.translation.z};
}

// Without a humanoid runtime the position is dropped, not kept for a later one.
void AnimatorComponent::setHumanRootPosition(const Vector3& position) {
    if (HumanoidPose* pose = animatorHumanRoot(*this)) {
        pose->root.translation = Float4{position.x, position.y, position.z, 0.0f};
    }
}

Quaternion AnimatorComponent::getHumanRootRotation() const {
    const HumanoidPose* pose = animatorHumanRoot(*this);
    if (pose == nullptr) {
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }
    // The setter stores a rotation as it was given, so the length is corrected here: one set with
    // length 2 is read back with unit length.
    const Float4 q = normalizeQuaternionFast(pose->root.rotation);
    return Quaternion{q.x, q.y, q.z, q.w};
}

void AnimatorComponent::setHumanRootRotation(const Quaternion& rotation) {
    if (HumanoidPose* pose = animatorHumanRoot(*this)) {
        pose->root.rotation = Float4{rotation.x, rotation.y, rotation.z, rotation.w};
    }
}

} // namespace vireo
