#pragma once
// The transforms below an animator's root matched to an avatar's skeleton: a walk that gives every
// transform its path hash and the skeleton node it stands for, the table of bound node transforms (full
// hierarchy) or of the root's direct children (flattened hierarchy), the per-frame writers of a pose into
// them, and the watch that drops a transform from the table when it is destroyed.
//
// Stored avatar data is outside input: node indices and parent links are checked here again before they
// index anything, and a parent walk stops after as many steps as the skeleton has nodes.

#include "animation/avatar/AvatarRecords.h"
#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

class Transform;

struct WalkedTransform {
    uint32_t pathHash;
    Transform* transform;
    int32_t nodeIndex;
};

struct FlattenedTransform {
    Transform* transform;
    int32_t nodeIndexByName;
    int32_t writeIndex;
};

struct BoundTransforms {
    uint32_t nodeCount = 0;
    Transform** nodeTransforms = nullptr;
    int32_t changeMask = 0;
    uint32_t flattenedCount = 0;
    FlattenedTransform* flattened = nullptr;
};

// Appends a record for transform (path hash = parentRegister XOR ~0) and recurses into its children with
// their names appended. Matching by skeleton finds the path hash among the skeleton's node identifiers,
// otherwise among the avatar's bone name hashes.
void walkTransformHierarchy(Transform* transform, uint32_t parentRegister, DynamicArray<WalkedTransform>& out,
                            const AvatarRootRecord* avatar, bool matchBySkeleton);

// Null when the allocator fails. Without a human mapping no node is bound.
BoundTransforms* bindSkeletonTransforms(Transform* root, const AvatarRootRecord* avatar,
                                        AnimationAllocator& allocator);
// The root's direct children that the avatar names by their own name, each written from that node, and
// those whose skinned renderer's mesh names a root bone of the skeleton, written from the root bone's node.
BoundTransforms* bindFlattenedTransforms(Transform* root, const AvatarRootRecord* avatar,
                                         AnimationAllocator& allocator);
void destroyBoundTransforms(BoundTransforms* bound, AnimationAllocator& allocator);

// Writes nodes 1 to count - 1 of the pose (local position and normalised rotation) into the bound
// transforms, raising their change flags; the change notification is the caller's flush.
void writeSkeletonLocalPose(BoundTransforms& bound, const NodePoseSet& pose);
// Sets each flattened transform's world position and rotation from the global pose at its write index.
void writeFlattenedPose(BoundTransforms& bound, const NodePoseSet& globalPose);

} // namespace vireo
