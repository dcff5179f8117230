/*
 * Moves whole poses or single chains between local and global space, and carries transforms from
 * one skeleton's node order to another's. Nearly every hierarchy step asks skeletonParentOf for
 * the parent, so a root or a bad parent index takes the same branch everywhere: the transform
 * passes through unchanged. Local-to-global work needs the parent's global first and therefore
 * runs from the root outwards; the way back runs from the leaves inwards. The caller owns all
 * arrays and sizes them beforehand, as only destroyBonePoseArray touches the allocator.
 */
#include "animation/evaluation/SkeletonPose.h"

namespace vireo {

namespace {

// The parent of node, or -1 for the root and for a parent that does not stand before the node.
int32_t skeletonParentOf(const Skeleton& skeleton, int32_t node) {
    if (node <= 0 || static_cast<uint32_t>(node) >= skeleton.nodeCount) {
        return -1;
    }
    // Demanding parent < node is what lets one ascending pass find the parent's global ready, and
    // what makes the chain walks end: the index falls with each step.
    const int32_t parent = skeleton.nodes.get()[node].parentIndex;
    return parent >= 0 && parent < node ? parent : -1;
}

bool skeletonHasNode(const Skeleton& skeleton, int32_t node) {
    return node >= 0 && static_cast<uint32_t>(node) < skeleton.nodeCount;
}

} // namespace

void destroyBonePoseArray(BonePoseArray* pose, AnimationAllocator& allocator) {
    if (pose == nullptr) {
        return;
    }
    // The transforms' address is reached through the record, so they have to be released while the
    // record still exists.
    if (pose->transforms.data.isSet()) {
        allocator.deallocate(pose->transforms.begin());
    }
    allocator.deallocate(pose);
}

bool copySkeleton(const Skeleton& source, Skeleton& destination) {
    // Both counts are compared before the first write, so a refused copy leaves the destination as
    // it was.
    if (source.nodeCount != destination.nodeCount || source.frameCount != destination.frameCount) {
        return false;
    }
    for (uint32_t i = 0; i < source.nodeCount; ++i) {
        destination.nodes.get()[i] = source.nodes.get()[i];
        destination.nodeIds.get()[i] = source.nodeIds.get()[i];
    }
    for (uint32_t i = 0; i < source.frameCount; ++i) {
        destination.frames.get()[i] = source.frames.get()[i];
    }
    return true;
}

// out needs source.nodeCount entries. The result can serve as the map of scatterPose, which skips
// the -1 of an unmatched node.
void mapSkeletonNodeIds(int32_t* out, const Skeleton& source, const Skeleton& target) {
    for (uint32_t i = 0; i < source.nodeCount; ++i) {
        out[i] = findSkeletonNodeById(&target, source.nodeIds.get()[i]);
    }
}

void invertNodeIndexMap(int32_t* out, const int32_t* map, uint32_t mapLength, const Skeleton& skeleton) {
    // The fill has to come first, since the second loop writes only the nodes that map names. With
    // 3 nodes and map {2, 0, 2}, out becomes {-1, -1, -1}, then out[2] = 0, out[0] = 1 and out[2]
    // = 2, giving {1, -1, 2}.
    for (uint32_t i = 0; i < skeleton.nodeCount; ++i) {
        out[i] = -1;
    }
    for (uint32_t i = 0; i < mapLength; ++i) {
        if (skeletonHasNode(skeleton, map[i])) {
            out[map[i]] = static_cast<int32_t>(i);
        }
    }
}

// Pairs transforms by index alone, so both poses should share their node order over the prefix.
// Destination transforms past it keep their values.
void copyPosePrefix(const BonePoseArray& source, BonePoseArray& destination) {
    const uint32_t n = source.transforms.count < destination.transforms.count ? source.transforms.count
                                                                              : destination.transforms.count;
    for (uint32_t i = 0; i < n; ++i) {
        destination.transforms[i] = source.transforms[i];
    }
}

// map needs an entry for each of the n transforms read. Destination nodes that no entry names keep
// their values, so a caller wanting a full pose fills them beforehand. The two poses should be
// different arrays, or a transform already overwritten could be read as a source.
void scatterPose(const BonePoseArray& source, BonePoseArray& destination, uint32_t count,
                 const int32_t* map) {
    const uint32_t n = count < source.transforms.count ? count : source.transforms.count;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t to = map[i];
        if (to >= 0 && static_cast<uint32_t>(to) < destination.transforms.count) {
            destination.transforms[static_cast<uint32_t>(to)] = source.transforms[i];
        }
    }
}

void copyTransformsByNodeId(const Skeleton& sourceSkeleton, const BonePoseArray& sourcePose,
                            const Skeleton& targetSkeleton, BonePoseArray& targetPose) {
    for (uint32_t i = 0; i < sourceSkeleton.nodeCount && i < sourcePose.transforms.count; ++i) {
        const int32_t j = findSkeletonNodeById(&targetSkeleton, sourceSkeleton.nodeIds.get()[i]);
        if (j >= 0 && static_cast<uint32_t>(j) < targetPose.transforms.count) {
            targetPose.transforms[static_cast<uint32_t>(j)] = sourcePose.transforms[i];
        }
    }
}

void skeletonLocalToGlobal(const Skeleton& skeleton, const BonePoseArray& local, BonePoseArray& global) {
    // Ascending order makes global[parent] final before a child reads it. Local and global may be
    // the same array, as entry i is read before it is replaced.
    for (uint32_t i = 0; i < skeleton.nodeCount; ++i) {
        const int32_t parent = skeletonParentOf(skeleton, static_cast<int32_t>(i));
        global.transforms[i] = parent < 0
                                   ? local.transforms[i]
                                   : composePoseTransforms(global.transforms[static_cast<uint32_t>(parent)],
                                                           local.transforms[i]);
    }
}

void skeletonGlobalToLocal(const Skeleton& skeleton, const BonePoseArray& global, BonePoseArray& local) {
    // Descending order keeps the parent's entry global until its children are done, which matters
    // when both poses are the same array. The decrement inside the test lets the unsigned index
    // stop after 0 and handles an empty skeleton.
    for (uint32_t i = skeleton.nodeCount; i-- > 0;) {
        const int32_t parent = skeletonParentOf(skeleton, static_cast<int32_t>(i));
        local.transforms[i] = parent < 0
                                  ? global.transforms[i]
                                  : relativePoseTransform(global.transforms[i],
                                                          global.transforms[static_cast<uint32_t>(parent)]);
    }
}

// Recurses to stop first and composes on the way back. For a chain 0-1-2-3 with node 3 and stop 1
// it refreshes 1, 2, 3 in that order, and node 1 uses global[0] as it stands. A stop that is not
// an ancestor lets the walk run to the root, which is then refreshed too.
void skeletonChainLocalToGlobal(const Skeleton& skeleton, const BonePoseArray& local, BonePoseArray& global,
                                int32_t node, int32_t stop) {
    if (!skeletonHasNode(skeleton, node)) {
        return;
    }
    const int32_t parent = skeletonParentOf(skeleton, node);
    const uint32_t i = static_cast<uint32_t>(node);
    if (parent < 0) {
        global.transforms[i] = local.transforms[i];
        return;
    }
    // Parents stand before their children, so the walk up ends after at most node steps.
    if (node != stop) {
        skeletonChainLocalToGlobal(skeleton, local, global, parent, stop);
    }
    global.transforms[i] =
        composePoseTransforms(global.transforms[static_cast<uint32_t>(parent)], local.transforms[i]);
}

// Refreshes rotations only: the global translations and scales keep their old values, even where a
// changed rotation would move a child.
void skeletonChainRotationLocalToGlobal(const Skeleton& skeleton, const BonePoseArray& local,
                                        BonePoseArray& global, int32_t node, int32_t stop) {
    if (!skeletonHasNode(skeleton, node)) {
        return;
    }
    const int32_t parent = skeletonParentOf(skeleton, node);
    const uint32_t i = static_cast<uint32_t>(node);
    if (parent < 0) {
        global.transforms[i].rotation = local.transforms[i].rotation;
        return;
    }
    if (node != stop) {
        skeletonChainRotationLocalToGlobal(skeleton, local, global, parent, stop);
    }
    // Renormalising at each level keeps rounding errors from building up along a long chain.
    global.transforms[i].rotation = normalizeQuaternionFast(hamiltonProduct(
        global.transforms[static_cast<uint32_t>(parent)].rotation, local.transforms[i].rotation));
}

void skeletonChainGlobalToLocal(const Skeleton& skeleton, const BonePoseArray& global, BonePoseArray& local,
                                int32_t node, int32_t stop) {
    // Walking upwards reads the parent's global before that parent is converted itself, so this
    // too works within one array. A node outside the skeleton writes nothing.
    for (int32_t current = node; skeletonHasNode(skeleton, current);) {
        const int32_t parent = skeletonParentOf(skeleton, current);
        const uint32_t i = static_cast<uint32_t>(current);
        if (parent < 0) {
            local.transforms[i] = global.transforms[i];
            return;
        }
        local.transforms[i] =
            relativePoseTransform(global.transforms[i], global.transforms[static_cast<uint32_t>(parent)]);
        // Tested after the conversion, so stop is converted as well; with node equal to stop only
        // that node changes.
        if (current == stop) {
            return;
        }
        current = parent;
    }
}

void skeletonChainRotationGlobalToLocal(const Skeleton& skeleton, const BonePoseArray& global,
                                        BonePoseArray& local, int32_t node, int32_t stop) {
    for (int32_t current = node; skeletonHasNode(skeleton, current);) {
        const int32_t parent = skeletonParentOf(skeleton, current);
        const uint32_t i = static_cast<uint32_t>(current);
        if (parent < 0) {
            local.transforms[i].rotation = global.transforms[i].rotation;
            return;
        }
        // The conjugate stands in for the inverse, which holds for unit quaternions, so the
        // globals are expected to be normalised. It undoes the product in
        // skeletonChainRotationLocalToGlobal.
        local.transforms[i].rotation = normalizeQuaternionFast(
            hamiltonProduct(quaternionConjugate(global.transforms[static_cast<uint32_t>(parent)].rotation),
                            global.transforms[i].rotation));
        if (current == stop) {
            return;
        }
        current = parent;
    }
}

} // namespace vireo
