#pragma once
// Skeleton poses: one pose transform per skeleton node (the avatar's SkeletonBlob and NodePoseSet records,
// created by createSkeletonBlob and createNodePoseSet), copied and scattered between skeletons by node
// identifier or index map, and converted between local space (each node relative to its parent) and global
// space (relative to the skeleton root), for the whole hierarchy or along one chain.
//
// Node 0 is the root whatever its stored parent; every other node's parent stands before it. A parent index
// outside [0, node) (damaged data the avatar checks refuse, kept safe here as well) makes that node a root.
// Pose arrays passed with a skeleton have its node count; index maps entries of -1 (or outside the
// destination) are skipped, never written through.

#include "animation/avatar/AvatarRecords.h"
#include "animation/evaluation/PoseMath.h"

#include <cstdint>

namespace vireo {

using Skeleton = SkeletonBlob;
using BonePoseArray = NodePoseSet;

// Frees the transforms, then the record (createNodePoseSet's allocations); null does nothing.
void destroyBonePoseArray(BonePoseArray* pose, AnimationAllocator& allocator);

// Copies counts, nodes, identifiers and joint frames into a destination made with the same counts; false
// (nothing copied) when the counts differ.
bool copySkeleton(const Skeleton& source, Skeleton& destination);
// out[i] = the first node of target with source node i's identifier, or -1.
void mapSkeletonNodeIds(int32_t* out, const Skeleton& source, const Skeleton& target);
// out has one entry per node of skeleton, all -1, then out[map[i]] = i for each mapped i (later wins);
// entries outside the skeleton are skipped.
void invertNodeIndexMap(int32_t* out, const int32_t* map, uint32_t mapLength, const Skeleton& skeleton);
// The first min(counts) transforms.
void copyPosePrefix(const BonePoseArray& source, BonePoseArray& destination);
// destination[map[i]] = source[i] for i below count; unmapped (-1) and out-of-range entries are skipped.
void scatterPose(const BonePoseArray& source, BonePoseArray& destination, uint32_t count, const int32_t* map);
// Each source node's transform to the first target node with its identifier; unmatched nodes are skipped.
void copyTransformsByNodeId(const Skeleton& sourceSkeleton, const BonePoseArray& sourcePose,
                            const Skeleton& targetSkeleton, BonePoseArray& targetPose);

void skeletonLocalToGlobal(const Skeleton& skeleton, const BonePoseArray& local, BonePoseArray& global);
void skeletonGlobalToLocal(const Skeleton& skeleton, const BonePoseArray& global, BonePoseArray& local);
// Refreshes the globals from stop down to node (only node when they are equal, from its parent's current
// global).
void skeletonChainLocalToGlobal(const Skeleton& skeleton, const BonePoseArray& local, BonePoseArray& global,
                                int32_t node, int32_t stop);
void skeletonChainRotationLocalToGlobal(const Skeleton& skeleton, const BonePoseArray& local,
                                        BonePoseArray& global, int32_t node, int32_t stop);
// Converts node and its ancestors to local space up to and including stop; a root reached first gets its
// global transform as its local one.
void skeletonChainGlobalToLocal(const Skeleton& skeleton, const BonePoseArray& global, BonePoseArray& local,
                                int32_t node, int32_t stop);
void skeletonChainRotationGlobalToLocal(const Skeleton& skeleton, const BonePoseArray& global,
                                        BonePoseArray& local, int32_t node, int32_t stop);

} // namespace vireo
