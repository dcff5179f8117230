// Target matching: the animator bends the root motion of the current state so that a chosen body part
// arrives at a wanted world position and rotation at a chosen normalized time. The request is made on the
// main thread; the correction runs in the animator's controller job, on the motion delta of the frame.

#include "animation/component/AnimatorComponent.h"
#include "animation/evaluation/MotionXformSet.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanoidPose.h"
#include "animation/humanoid/HumanoidRig.h"
#include "core/log/Log.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

constexpr int32_t kMatchLastPart = 5;
constexpr int32_t kMatchFirstGoalPart = 2;

bool matchPartValid(int32_t part) {
    if (part >= 0 && part <= kMatchLastPart) {
        return true;
    }
    VIREO_REPORT_ERROR("The target body part is out of range (0 root, 1 body, 2 to 5 the feet and hands)");
    return false;
}

struct MatchWindow {
    float start;
    float end;
};

// Where the match lies in absolute normalized time (cycles plus fraction), given the current time: in this
// cycle when the start is still ahead, from now when it is behind but the target is not, else in the next
// cycle.
MatchWindow matchWindowFrom(float now, float start, float target) {
    double cycles = 0.0;
    const float fraction = static_cast<float>(std::modf(static_cast<double>(now), &cycles));
    const float c = static_cast<float>(cycles);
    if (start >= fraction) {
        return MatchWindow{c + start, c + target};
    }
    if (fraction < target) {
        return MatchWindow{c + fraction, c + target};
    }
    return MatchWindow{c + 1.0f + start, c + 1.0f + target};
}

Float4 matchFloat4(const Vector3& v) {
    return Float4{v.x, v.y, v.z, 0.0f};
}

Float4 matchConjugate(const Float4& q) {
    return Float4{-q.x, -q.y, -q.z, q.w};
}

// The part's transform in body space: from the motion set's target, or when the match is to end now from
// the pose itself. A goal's rotation is turned by the goal's fixed rotation.
PoseTransform matchPartTransform(const MotionXformSet& motion, const HumanoidPose* pose, int32_t part,
                                 bool finishNow) {
    PoseTransform p = motion.target;
    if (finishNow) {
        if (part == 0 || pose == nullptr) {
            p = PoseTransform{};
        } else if (part == 1) {
            p = pose->root;
        } else {
            p = pose->goals[part - kMatchFirstGoalPart].transform;
        }
    }
    if (part >= kMatchFirstGoalPart && part <= kMatchLastPart) {
        p.rotation = normalizeQuaternionFast(
            hamiltonProduct(p.rotation, getGoalRotationOffset(part - kMatchFirstGoalPart)));
    }
    return p;
}

} // namespace

void AnimatorComponent::matchTarget(const Vector3& position, const Quaternion& rotation, int32_t targetPart,
                                    const Vector3& positionWeights, float rotationWeight, float startTime,
                                    float targetTime) {
    if (!matchPartValid(targetPart)) {
        return;
    }
    if (isMatchingTarget() || !hasRuntime() || getLayerCount() == 0 || isInTransition(0)) {
        return;
    }
    LayerStateReport state;
    const bool known = getStateInfo(0, true, state);
    const uint32_t stateId = known ? state.firstId : 0;
    const bool loops = known && state.loop != 0;
    const MatchWindow window = matchWindowFrom(known ? state.normalizedTime : 0.0f, startTime, targetTime);
    if (!loops && targetTime < window.start) {
        return;
    }
    matchPositionWeights = positionWeights;
    matchRotationWeight = rotationWeight;
    matchStartTime = window.start;
    matchStateHash = static_cast<int32_t>(stateId);
    matchPosition = position;
    const float lengthSquared =
        rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    matchRotation = lengthSquared > 0.0f ? rotation : Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    runtime.evaluationInput->targetBodyPart = targetPart;
    runtime.evaluationInput->targetNormalizedTime =
        window.end < window.start ? window.end + 1.0f : window.end;
}

void AnimatorComponent::interruptMatchTarget(bool complete) {
    if (complete) {
        matchFinishNow = 1;
        return;
    }
    matchStartTime = kAnimatorNoMatchTime;
    matchStateHash = -1;
}

void AnimatorComponent::setTarget(int32_t targetPart, float targetTime) {
    if (!matchPartValid(targetPart) || !hasRuntime()) {
        return;
    }
    if (isMatchingTarget()) {
        VIREO_REPORT_ERROR("The target cannot be changed while a target match is running");
    }
    runtime.evaluationInput->targetBodyPart = targetPart;
    runtime.evaluationInput->targetNormalizedTime = targetTime;
}

void AnimatorComponent::runTargetMatchingStep() {
    const bool layered = getLayerCount() > 0;
    LayerStateReport state;
    const bool known = layered && getStateInfo(0, true, state);
    // A transition or another state ends the match here: the part snaps onto the target in this frame.
    if (isMatchingTarget() && layered &&
        (isInTransition(0) || !known ||
         (static_cast<int32_t>(state.firstId) != matchStateHash &&
          static_cast<int32_t>(state.secondId) != matchStateHash))) {
        matchFinishNow = 1;
    }
    if (!hasRuntime() || !isMatchingTarget()) {
        return;
    }
    MotionXformSet& motion = *runtime.evaluationOutput->motion;
    const AvatarDefinition& definition = *runtime.avatarDefinition;
    const float humanScale = definition.human.get() != nullptr ? definition.human.get()->scale : 1.0f;
    PoseTransform delta = motion.delta;
    delta.translation = Float4{delta.translation.x * humanScale, delta.translation.y * humanScale,
                               delta.translation.z * humanScale, delta.translation.w * humanScale};
    const PoseTransform nextBody = composePoseTransforms(runtime.evaluationState->body, delta);
    const float now = known ? state.normalizedTime : 0.0f;
    const float length = known ? state.duration : 1.0f;
    // Before the window nothing happens, unless the match is to complete now: the request to finish is
    // cleared after this job, so waiting would drop it and let the match run on.
    const bool finishNow = matchFinishNow != 0;
    if (!finishNow && matchStartTime > now) {
        return;
    }
    float progress = 1.0f;
    if (!finishNow) {
        const float step = runtime.evaluationInput->deltaTime / length;
        const float remaining = std::max(runtime.evaluationInput->targetNormalizedTime - now, 0.0f);
        progress = remaining == 0.0f ? 1.0f : step / remaining;
        progress = std::clamp(progress, 0.0f, 1.0f);
    }
    const int32_t part = std::clamp(runtime.evaluationInput->targetBodyPart, 0, kMatchLastPart);
    const PoseTransform p = matchPartTransform(motion, runtime.evaluationOutput->humanPose, part, finishNow);
    PoseTransform wanted;
    wanted.translation = matchFloat4(matchPosition);
    wanted.rotation = Float4{matchRotation.x, matchRotation.y, matchRotation.z, matchRotation.w};
    const PoseTransform w = relativePoseTransform(wanted, nextBody);
    PoseTransform correction;
    const Float4 weights{matchPositionWeights.x * progress, matchPositionWeights.y * progress,
                         matchPositionWeights.z * progress, 0.0f};
    correction.translation = Float4{(w.translation.x - p.translation.x) / humanScale * weights.x,
                                    (w.translation.y - p.translation.y) / humanScale * weights.y,
                                    (w.translation.z - p.translation.z) / humanScale * weights.z, 0.0f};
    correction.rotation = nlerpQuaternion(Float4{0.0f, 0.0f, 0.0f, 1.0f},
                                          hamiltonProduct(w.rotation, matchConjugate(p.rotation)),
                                          matchRotationWeight * progress);
    motion.delta = composePoseTransforms(motion.delta, correction);
    if (progress >= 1.0f) {
        matchStartTime = kAnimatorNoMatchTime;
        matchStateHash = -1;
    }
}

} // namespace vireo
