#pragma once
// An animator's bindings of its evaluation to its entity: the animation root (the transform below the
// animator that matches the avatar's skeleton), the curve bindings of the controller's values to the
// transforms and properties under it with the scene's values captured as defaults, the skeleton transform
// bindings, and the binding set the layer evaluation reads. Built on the main thread with the runtime and
// read only by the jobs; the writers push an evaluated value set back into the bound targets.

#include "animation/layers/LayerEvaluation.h"
#include "world/TransformChangeBatch.h"

namespace vireo {

class Transform;
struct BoundTransforms;
struct BoundValueSet;
struct MotionBindingTable;

struct AnimatorCurveBindings {
    Transform* animationRoot = nullptr;
    // The animator's own transform when the bindings were built for it (it stays the entity's transform
    // while the runtime lives); null for bindings built otherwise.
    Transform* owner = nullptr;
    BoundValueSet* values = nullptr;
    BoundTransforms* transforms = nullptr;
    // The scene's values of the bound targets in the output layout.
    AnimationValueSet* defaults = nullptr;
    AnimatorBindingSet set;
    // The change notices of the animated hierarchy, collected by the frame's last write job when the frame
    // chose so (collectChangesInJob) and delivered by flushAnimatorTransformChanges.
    TransformChangeBatch changes{kMemLabelAnimation};
    uint8_t collectChangesInJob = 0;
};

// The animation root for the avatar under owner: the best match of its skeleton by name hashes, or owner
// itself for an avatar without a skeleton.
Transform& findAnimatorAnimationRoot(const AvatarDefinition& definition, Transform& owner);

// Null when the table has no value layout or an allocation fails. With hierarchy the curves bind to the
// transforms at their paths; without it the bones hang flattened below the root.
AnimatorCurveBindings* buildAnimatorCurveBindings(const MotionBindingTable& table, Transform& animationRoot,
                                                  const AvatarDefinition& definition,
                                                  const ControllerBlob& controller,
                                                  const ControllerConstant* controllerView, bool hierarchy,
                                                  bool trimConstantChannels, AnimationAllocator& allocator);
// Null does nothing.
void releaseAnimatorCurveBindings(AnimatorCurveBindings* bindings, AnimationAllocator& allocator);

// Transform values under the root (the excluded transform, which root motion places, left alone), raising
// change flags without notifications; the caller flushes on the main thread.
void writeAnimatorTransformValues(AnimatorCurveBindings& bindings, const AnimationValueSet& values,
                                  const Transform* excluded);
// The root's own animated position, rotation and scale onto transform, notified at once. False when the
// curves animate none of them.
bool writeAnimatorRootValues(AnimatorCurveBindings& bindings, const AnimationValueSet& values,
                             Transform& transform);
// Float values, then object references, into their targets; each target told once after its last value.
void writeAnimatorPropertyValues(AnimatorCurveBindings& bindings, const AnimationValueSet& values);
// The deferred transform-changed notifications of the root's hierarchy, when the bindings animate any
// transform: the batch a write job collected when there is one, else the walk on the calling thread.
void flushAnimatorTransformChanges(AnimatorCurveBindings& bindings);
// Worker thread, after the write job and when collectChangesInJob is set: the notifications the flush would
// send, worked out into the bindings' batch while the written transforms are in this core's cache. The
// caller makes sure that no other job walks or writes the same hierarchy.
void collectAnimatorTransformChanges(AnimatorCurveBindings& bindings);
// Main thread: a collected batch that will not be delivered this frame gives its pending flags back to the
// transforms, for a later flush.
void giveBackAnimatorTransformChanges(AnimatorCurveBindings& bindings);
// The skeleton's local pose (nodes below the root) into the bound skeleton transforms.
void writeAnimatorSkeletonPose(AnimatorCurveBindings& bindings, const BonePoseArray& localPose);
// The skeleton's global pose into the flattened bone transforms of an animator without hierarchy.
void writeAnimatorFlattenedPose(AnimatorCurveBindings& bindings, const BonePoseArray& globalPose);

} // namespace vireo
