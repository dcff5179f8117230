#pragma once
// Moving values between an animation value set and the two other shapes the evaluation works with: the
// flat floats that sampling a clip gives (one per curve, with the clip's start and stop value of each) and
// a skeleton pose (one pose transform per node), plus the rebasing of a root-motion chain that moves the
// motion of the avatar's root-motion node onto the chain root.
//
// Everything works in place on records the caller owns; nothing allocates or reports. Map entries and
// binding indices that do not address a slot of their group are skipped, and an int slot's table index,
// which comes from a sampled float, is clamped into the clip's reference table.

#include "animation/animator/ClipSetRecords.h"
#include "animation/avatar/AvatarDefinition.h"
#include "animation/evaluation/AnimationValues.h"
#include "animation/evaluation/MotionXformSet.h"
#include "animation/evaluation/SkeletonPose.h"

#include <cstdint>

namespace vireo {

// How one clip's sampled floats feed a value set: per slot kind (position, rotation, scale, float, int)
// the index of each slot's first float in the sampled array, or -1, and the int slots' reference table.
using ClipValueMap = ClipSetEntry;

// The value slots that animate one skeleton node, -1 for a component that is not animated.
struct SkeletonValueBinding {
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};

// What the root-motion rebasing reads: the per-node bindings of the avatar skeleton and the definition
// (default pose, root-motion node, chain skeleton and chain-to-skeleton map).
struct RootMotionChainContext {
    const SkeletonValueBinding* bindings = nullptr;
    const AvatarDefinition* definition = nullptr;
};

// Every position, rotation, scale, float and int slot of destination from samples where map names a
// float (mask byte 1) or from defaults (mask byte 0). Positions get a fourth lane of 0, scales of 1;
// rotations are kept as sampled. An int slot reads the first word of reference entry trunc(sample),
// clamped to the table, at byte stride referenceStride. Bools are not touched.
void fillValueSetFromSamples(const AnimationValueSet& defaults, const float* samples, const ClipValueMap& map,
                             int32_t referenceStride, AnimationValueSet& destination,
                             AnimationValueMask& mask);
// The start and stop value of every masked position, rotation, scale and float slot from the clip's
// start and stop pairs (fourth lanes 0). Unmasked slots, ints and bools keep their values.
void storeClipStartStopValues(const ClipRuntimeConstant& clip, const ClipValueMap& map,
                              const AnimationValueMask& mask, AnimationValueSet& start,
                              AnimationValueSet& stop);

// The local transform of every node from the set's bound slots or the default pose; node 0 is skipped
// with skipRoot, and nodes whose nodeToHuman entry is not -1 when the map is given.
void valueSetToBonePose(const Skeleton& skeleton, const BonePoseArray& defaultPose,
                        const AnimationValueSet& set, const SkeletonValueBinding* bindings,
                        BonePoseArray& destination, const int32_t* nodeToHuman, bool skipRoot);
// The chain nodes from stop (exclusive) down to node, parents first, through the chain-to-skeleton map.
void valueChainToBonePose(const Skeleton& chain, const BonePoseArray& defaultPose,
                          const AnimationValueSet& set, const SkeletonValueBinding* bindings,
                          const int32_t* chainToSkeleton, uint32_t chainMapCount, BonePoseArray& destination,
                          int32_t node, int32_t stop);
void bonePoseToValueSet(const Skeleton& skeleton, const BonePoseArray& pose,
                        const SkeletonValueBinding* bindings, AnimationValueSet& set);
void bonePoseChainToValueSet(const Skeleton& chain, const BonePoseArray& pose,
                             const SkeletonValueBinding* bindings, const int32_t* chainToSkeleton,
                             uint32_t chainMapCount, AnimationValueSet& set, int32_t node, int32_t stop);

// Moves the root-motion node's motion onto motion: the chain root is placed at motion and the root-motion
// node keeps its placement, so its transform in the set becomes relative to the motion. Nothing happens
// without a chain, a chain map or either scratch pose (local and global, of the chain's node count).
void rebaseRootMotionChain(const RootMotionChainContext& context, const PoseTransform& motion,
                           AnimationValueSet& set, BonePoseArray* local, BonePoseArray* global);
// The rebasing of the start set by the motion's start, the stop set by its stop and the current set by
// its current transform, in that order.
void rebaseRootMotionChainOfSets(const RootMotionChainContext& context, const MotionXformSet& motion,
                                 AnimationValueSet& current, AnimationValueSet* start,
                                 AnimationValueSet* stop, BonePoseArray* local, BonePoseArray* global);

} // namespace vireo
