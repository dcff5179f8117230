// The animator's IK goals and look-at target: accessors over the human pose of the evaluation output,
// which the IK job solves after the animator-IK message's handlers have set them.

#include "animation/component/AnimatorComponent.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanoidPose.h"
#include "animation/humanoid/HumanoidRig.h"
#include "core/log/Log.h"

namespace vireo {

namespace {

// Casting to unsigned lets one comparison reject both ends: -1 becomes 4294967295 and fails just
// as 4 does. Each rejected call logs an error, and the accessors then read a default or write
// nothing.
bool animatorGoalIndexValid(int32_t goal) {
    if (static_cast<uint32_t>(goal) < kHumanGoalCount) {
        return true;
    }
    VIREO_REPORT_ERROR(
        "The IK goal index is out of range (0 to 3: left foot, right foot, left hand, right hand)");
    return false;
}

// The human pose the accessors work on; null without a runtime or for an avatar without human
// description.
HumanoidPose* animatorIkPose(const AnimatorComponent& animator) {
    // Binding the reference reads nothing yet; the runtime's fields are looked at only once
    // hasRuntime has passed.
    const AnimatorRuntime& runtime = animator.getRuntime();
    if (!animator.hasRuntime() || runtime.evaluationOutput == nullptr || !animator.isHumanoid()) {
        return nullptr;
    }
    return runtime.evaluationOutput->humanPose;
}

// The index is checked before the pose, so a bad index is reported even on an animator without a
// human pose, while a missing pose gives null silently. The pointer leads into the evaluation
// output itself, so what a setter writes through it changes the pose in place.
LimbGoal* animatorGoal(const AnimatorComponent& animator, int32_t goal) {
    if (!animatorGoalIndexValid(goal)) {
        return nullptr;
    }
    HumanoidPose* pose = animatorIkPose(animator);
    return pose != nullptr ? &pose->goals[goal] : nullptr;
}

// Equals the inverse only for a unit quaternion, which is how setGoalRotation uses it to take the
// goal's fixed rotation off.
Float4 animatorConjugate(const Float4& q) {
    return Float4{-q.x, -q.y, -q.z, q.w};
}

} // namespace

Vector3 AnimatorComponent::getGoalPosition(int32_t goal) const {
    const LimbGoal* limb = animatorGoal(*this, goal);
    if (limb == nullptr) {
        // The fallback looks the same as a goal placed at the origin, so a caller can't tell a
        // missing pose from the result.
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    const Float4& t = limb->transform.translation;
    return Vector3{t.x, t.y, t.z};
}

void AnimatorComponent::setGoalPosition(int32_t goal, const Vector3& position) {
    if (LimbGoal* limb = animatorGoal(*this, goal)) {
        limb->transform.translation = Float4{position.x, position.y, position.z, 0.0f};
    }
}

// Stored relative to the goal's fixed rotation, read back with it applied again.
Quaternion AnimatorComponent::getGoalRotation(int32_t goal) const {
    const LimbGoal* limb = animatorGoal(*this, goal);
    if (limb == nullptr) {
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }
    // The offset must stay the right-hand factor, mirroring the setter: (given *
    // conjugate(offset)) * offset gives back the given rotation. Swapping the factors on one side
    // only would break that round trip.
    const Float4 q =
        normalizeQuaternionFast(hamiltonProduct(limb->transform.rotation, getGoalRotationOffset(goal)));
    return Quaternion{q.x, q.y, q.z, q.w};
}

void AnimatorComponent::setGoalRotation(int32_t goal, const Quaternion& rotation) {
    if (LimbGoal* limb = animatorGoal(*this, goal)) {
        const Float4 given{rotation.x, rotation.y, rotation.z, rotation.w};
        limb->transform.rotation =
            normalizeQuaternionFast(hamiltonProduct(given, animatorConjugate(getGoalRotationOffset(goal))));
    }
}

// Weights are kept as given: the solver clamps them.
float AnimatorComponent::getGoalPositionWeight(int32_t goal) const {
    // Since nothing is clamped here, a weight set to 1.5 reads back as 1.5.
    const LimbGoal* limb = animatorGoal(*this, goal);
    return limb != nullptr ? limb->positionWeight : 0.0f;
}

void AnimatorComponent::setGoalPositionWeight(int32_t goal, float weight) {
    if (LimbGoal* limb = animatorGoal(*this, goal)) {
        limb->positionWeight = weight;
    }
}

float AnimatorComponent::getGoalRotationWeight(int32_t goal) const {
    const LimbGoal* limb = animatorGoal(*this, goal);
    return limb != nullptr ? limb->rotationWeight : 0.0f;
}

void AnimatorComponent::setGoalRotationWeight(int32_t goal, float weight) {
    if (LimbGoal* limb = animatorGoal(*this, goal)) {
        limb->rotationWeight = weight;
    }
}

void AnimatorComponent::setLookAtPosition(const Vector3& position) {
    if (HumanoidPose* pose = animatorIkPose(*this)) {
        pose->lookAtPosition = Float4{position.x, position.y, position.z, 0.0f};
    }
}

// The overall weight is not stored; it is multiplied into body, head and eyes, while clamp goes in
// unscaled. Weight 0.5 with body 0.4, head 1, eyes 0 and clamp 0.6 stores x 0.6, y 0.2, z 0.5, w
// 0. A later call to one of the single setters replaces its component without that scaling.
void AnimatorComponent::setLookAtWeights(float weight, float body, float head, float eyes, float clamp) {
    setLookAtClampWeight(clamp);
    setLookAtBodyWeight(weight * body);
    setLookAtHeadWeight(weight * head);
    setLookAtEyesWeight(weight * eyes);
}

// The four look-at weights share one vector: x clamp, y body, z head, w eyes.
void AnimatorComponent::setLookAtClampWeight(float weight) {
    if (HumanoidPose* pose = animatorIkPose(*this)) {
        pose->lookAtWeights.x = weight;
    }
}

void AnimatorComponent::setLookAtBodyWeight(float weight) {
    if (HumanoidPose* pose = animatorIkPose(*this)) {
        pose->lookAtWeights.y = weight;
    }
}

void AnimatorComponent::setLookAtHeadWeight(float weight) {
    if (HumanoidPose* pose = animatorIkPose(*this)) {
        pose->lookAtWeights.z = weight;
    }
}

void AnimatorComponent::setLookAtEyesWeight(float weight) {
    if (HumanoidPose* pose = animatorIkPose(*this)) {
        pose->lookAtWeights.w = weight;
    }
}

} // namespace vireo
