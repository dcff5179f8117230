#pragma once
// Finding the animation root: the transform below an animator that matches the avatar's skeleton best.
// With path matching every candidate is scored by how many skeleton nodes its subtree reproduces by path
// hash (a node's identifier is the CRC-32 of its path below the skeleton root); without it by how many of
// its direct children carry a skeleton node's own name hash. The first candidate in pre-order with the
// highest score wins.
//
// A path register is the CRC register before its final complement (NameHash.h): the empty path is all
// ones, a path's identifier is the complement of its register.

#include "animation/avatar/AvatarRecords.h"
#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

class Transform;

// The register of name appended to the path of previous ('/' first unless the path is empty).
uint32_t crc32ContinuePath(uint32_t previous, const char* name);
// The child whose path hash (previous continued by its name) is wanted, looking from child start on and
// wrapping around; its register goes to registerOut. Null when no child matches.
Transform* findChildByPathHash(Transform& transform, uint32_t previous, uint32_t wanted,
                               uint32_t& registerOut, uint32_t start);
// The number of skeleton nodes below node that the subtree of transform (whose path register is reg)
// reproduces by path; 0 for a node outside the skeleton.
uint32_t countMatchingNodes(Transform& transform, const SkeletonBlob& skeleton, uint32_t node, uint32_t reg);
// The number of (child, node) pairs whose child's name hash is the node's name hash.
uint32_t countChildNameMatches(Transform& transform, const SkeletonBlob& skeleton, const uint32_t* nameHashes,
                               uint32_t nameHashCount);
// Appends transform and then every descendant in pre-order.
void collectTransformsDepthFirst(Transform& transform, DynamicArray<Transform*>& out);
// The best scoring transform at or below start; null when none scores above 0.
Transform* findBestSkeletonRoot(const SkeletonBlob& skeleton, const uint32_t* nameHashes,
                                uint32_t nameHashCount, Transform& start, bool matchPaths);
// The animation root for an avatar below animatorTransform: the best skeleton root, or animatorTransform
// itself when the avatar has no skeleton or nothing matches.
Transform* findAnimationRootTransform(const AvatarRootRecord* avatar, Transform& animatorTransform,
                                      bool matchPaths);

} // namespace vireo
