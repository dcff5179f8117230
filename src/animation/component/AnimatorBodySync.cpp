// The animator's body follows moves of its entity made by others (a script, the editor, a parent): the
// transform-changed message hands the change flags to syncBodyFromTransform.

#include "animation/component/AnimatorComponent.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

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

} // namespace vireo
