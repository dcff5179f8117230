/*
 * Carries animation values between three forms: the flat float samples of a clip, the typed slots
 * of a value set, and the transforms of a bone pose. A ClipValueMap leads from a slot to its first
 * sample, and a SkeletonValueBinding leads from a skeleton node to its position, rotation and
 * scale slots. Filling a set also writes a mask of the slots the clip drives, which
 * storeClipStartStopValues later uses to pick its slots. Chain functions add a chain-to-skeleton
 * map, because a chain numbers its nodes separately. The root-motion rebase joins these steps: set
 * to chain pose, conversion through global space, and back to the set.
 */
#include "animation/evaluation/ValueExchange.h"

#include <cstring>

namespace vireo {

namespace {

// The map entry of slot i, or -1 past the map.
int32_t exchangeMapEntry(const ClipValueMap& map, uint32_t kind, uint32_t i) {
    // A missing map counts as an empty one, so callers treat both like a slot the clip does not
    // drive.
    return map.maps[kind] != nullptr && i < map.mapCounts[kind] ? map.maps[kind][i] : -1;
}

uint32_t exchangeMin(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

// Vector slots: the sampled lanes of m .. m + kLanes - 1 and the fixed fourth lane. The arrays' addresses and
// the map are read once: the mask's byte stores may alias anything, so the compiler would otherwise load
// every self-relative pointer again for each slot. The lane count is a template argument, so that the loop
// carries no test of it.
template <uint32_t kLanes>
void exchangeFillVectorsOf(OffsetArray<Float4>& out, const OffsetArray<Float4>& defaults, const float* s,
                           const ClipValueMap& map, uint32_t kind, OffsetArray<uint8_t>& mask, float fourth) {
    // Slots beyond the shorter of values and mask are left alone. The samples carry no length
    // here, so each non-negative map entry must have all its lanes inside the sample buffer.
    const uint32_t n = exchangeMin(out.count, mask.count);
    Float4* const outValues = out.begin();
    const Float4* const defaultValues = defaults.begin();
    const uint32_t defaultCount = defaults.count;
    uint8_t* const selected = mask.begin();
    const int16_t* const entries = map.maps[kind];
    const uint32_t entryCount = entries != nullptr ? map.mapCounts[kind] : 0;
    // The slots the map covers, then those past it (no entry: the default).
    const uint32_t mapped = n < entryCount ? n : entryCount;
    const auto fillDefault = [&](uint32_t i) {
        // A slot without a default keeps its old value, yet its mask byte is still cleared.
        if (i < defaultCount) {
            outValues[i] = defaultValues[i];
        }
        selected[i] = 0;
    };
    for (uint32_t i = 0; i < mapped; ++i) {
        const int32_t m = entries[i];
        if (m < 0) {
            fillDefault(i);
            continue;
        }
        selected[i] = 1;
        // With m = 7, a position becomes {s[7], s[8], s[9], 0}, while a rotation also takes s[10]
        // and ignores fourth. The choice depends on a compile-time constant, so the three-lane
        // form does not read s[m + 3], which may belong to another value or lie past the end.
        outValues[i] = Float4{s[m], s[m + 1], s[m + 2], kLanes == 4 ? s[m + 3] : fourth};
    }
    for (uint32_t i = mapped; i < n; ++i) {
        fillDefault(i);
    }
}

void exchangeFillVectors(OffsetArray<Float4>& out, const OffsetArray<Float4>& defaults, const float* s,
                         const ClipValueMap& map, uint32_t kind, OffsetArray<uint8_t>& mask, uint32_t lanes,
                         float fourth) {
    // Turns the run-time lane count into the template argument; any count other than 4 is handled
    // as 3.
    if (lanes == 4) {
        exchangeFillVectorsOf<4>(out, defaults, s, map, kind, mask, fourth);
    } else {
        exchangeFillVectorsOf<3>(out, defaults, s, map, kind, mask, fourth);
    }
}

void exchangeFillFloats(AnimationValueSet& destination, const AnimationValueSet& defaults, const float* s,
                        const ClipValueMap& map, AnimationValueMask& mask) {
    const uint32_t n = exchangeMin(destination.floats.count, mask.floats.count);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t m = exchangeMapEntry(map, kSlotFloat, i);
        // The mask records whether the clip drives the slot, even when there is no default to
        // write for an undriven one.
        mask.floats[i] = m < 0 ? 0 : 1;
        if (m >= 0) {
            destination.floats[i] = s[m];
        } else if (i < defaults.floats.count) {
            destination.floats[i] = defaults.floats[i];
        }
    }
}

// The reference entry a sampled float names: truncated toward zero, then held inside the table (NaN reads
// entry 0) since the sample comes from clip data, not from the binding build.
uint32_t exchangeReferenceIndex(float sample, uint32_t count) {
    // Written as a negated comparison so that NaN, which fails every ordered comparison, lands
    // here together with negative samples and those below 1.
    if (!(sample >= 1.0f)) {
        return 0;
    }
    // count must not be 0, or count - 1 would wrap; exchangeFillInts checks that first. Comparing
    // as floats before the cast matters because converting an out-of-range float to an integer is
    // undefined. With count 5, a sample of 3.9 gives 3, and 7.2 or infinity gives 4.
    const float last = static_cast<float>(count - 1);
    return sample >= last ? count - 1 : static_cast<uint32_t>(sample);
}

void exchangeFillInts(AnimationValueSet& destination, const AnimationValueSet& defaults, const float* s,
                      const ClipValueMap& map, int32_t stride, AnimationValueMask& mask) {
    const uint32_t n = exchangeMin(destination.ints.count, mask.ints.count);
    const auto* table = static_cast<const uint8_t*>(map.referencedObjects);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t m = exchangeMapEntry(map, kSlotReference, i);
        // Four bytes are read from the start of a record, hence the minimum stride. The count test
        // also protects exchangeReferenceIndex.
        const bool readable = m >= 0 && table != nullptr && map.referenceCount != 0 && stride >= 4;
        if (!readable) {
            if (i < defaults.ints.count) {
                destination.ints[i] = defaults.ints[i];
            }
            // The mask follows the map, not the table: a mapped slot whose table cannot be read
            // gets the default value but is still marked as driven.
            mask.ints[i] = m < 0 ? 0 : 1;
            continue;
        }
        mask.ints[i] = 1;
        const uint32_t k = exchangeReferenceIndex(s[m], map.referenceCount);
        int32_t value;
        // The stride is in bytes and need not keep records aligned for an int32_t, so the value is
        // copied rather than read through a cast pointer. Index 2 with stride 12 reads bytes 24 to
        // 27. Widening both factors first keeps the product out of 32-bit arithmetic.
        std::memcpy(&value, table + static_cast<size_t>(k) * static_cast<size_t>(stride), 4);
        destination.ints[i] = value;
    }
}

// Start and stop of masked vector slots from the pairs, fourth lanes 0.
void exchangeStoreVectors(OffsetArray<Float4>& start, OffsetArray<Float4>& stop,
                          const OffsetArray<FloatPair>& p, const ClipValueMap& map, uint32_t kind,
                          const OffsetArray<uint8_t>& mask, uint32_t lanes) {
    const uint32_t n = exchangeMin(exchangeMin(start.count, stop.count), mask.count);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t m = exchangeMapEntry(map, kind, i);
        // All lanes must lie inside the pairs: with 10 pairs and 3 lanes, m = 7 reads 7 to 9 and
        // is accepted, while m = 8 is skipped. The sum is taken in 64 bits so that it cannot wrap.
        // Skipped slots keep what start and stop held.
        if (mask[i] != 1 || m < 0 || static_cast<uint64_t>(m) + lanes > p.count) {
            continue;
        }
        const uint32_t u = static_cast<uint32_t>(m);
        start[i] = Float4{p[u].first, p[u + 1].first, p[u + 2].first, lanes == 4 ? p[u + 3].first : 0.0f};
        stop[i] = Float4{p[u].second, p[u + 1].second, p[u + 2].second, lanes == 4 ? p[u + 3].second : 0.0f};
    }
}

// The slot of a group, or null when the index does not address one.
const Float4* exchangeSlot(const OffsetArray<Float4>& group, int32_t index) {
    // The sign is tested before the cast, as a negative index would otherwise turn into a large
    // unsigned one.
    return index >= 0 && static_cast<uint32_t>(index) < group.count ? &group[static_cast<uint32_t>(index)]
                                                                    : nullptr;
}

// Position, rotation and scale fall back separately, so a node with only a rotation slot still
// takes its translation and scale from the fallback.
void exchangeNodeFromSet(PoseTransform& out, const PoseTransform& fallback, const AnimationValueSet& set,
                         const SkeletonValueBinding& binding) {
    const Float4* position = exchangeSlot(set.positions, binding.position);
    const Float4* rotation = exchangeSlot(set.rotations, binding.rotation);
    const Float4* scale = exchangeSlot(set.scales, binding.scale);
    out.translation = position != nullptr ? *position : fallback.translation;
    out.rotation = rotation != nullptr ? *rotation : fallback.rotation;
    out.scale = scale != nullptr ? *scale : fallback.scale;
}

// Parts of the pose without a slot are dropped. The const_cast only removes the const that
// exchangeSlot adds; the set itself is passed in as writable.
void exchangeNodeToSet(AnimationValueSet& set, const PoseTransform& pose,
                       const SkeletonValueBinding& binding) {
    if (Float4* p = const_cast<Float4*>(exchangeSlot(set.positions, binding.position))) {
        *p = pose.translation;
    }
    if (Float4* r = const_cast<Float4*>(exchangeSlot(set.rotations, binding.rotation))) {
        *r = pose.rotation;
    }
    if (Float4* s = const_cast<Float4*>(exchangeSlot(set.scales, binding.scale))) {
        *s = pose.scale;
    }
}

// The chain from stop (exclusive) down to node, root first, into path; false when the walk leaves the
// chain or does not end within its node count.
bool exchangeChainPath(const Skeleton& chain, int32_t node, int32_t stop, int32_t* path, uint32_t& length) {
    // path needs room for chain.nodeCount entries. Parents are read as stored, without
    // skeletonParentOf, so the length test is what ends a walk through a parent cycle.
    length = 0;
    for (int32_t at = node; at != -1 && at != stop; at = chain.nodes.get()[at].parentIndex) {
        if (at < 0 || static_cast<uint32_t>(at) >= chain.nodeCount || length >= chain.nodeCount) {
            return false;
        }
        path[length++] = at;
    }
    // The walk gathers nodes from the leaf up. With parents {-1, 0, 1, 2}, node 3 and stop 0 it
    // collects 3, 2, 1, which is turned into 1, 2, 3. If stop is not met, the walk ends at -1 and
    // the root is part of the path.
    for (uint32_t i = 0; i < length / 2; ++i) {
        const int32_t t = path[i];
        path[i] = path[length - 1 - i];
        path[length - 1 - i] = t;
    }
    return true;
}

// The skeleton node of a chain node, or -1.
int32_t exchangeChainNode(const int32_t* chainToSkeleton, uint32_t chainMapCount, int32_t chainNode) {
    return chainNode >= 0 && static_cast<uint32_t>(chainNode) < chainMapCount ? chainToSkeleton[chainNode]
                                                                              : -1;
}

// Walks the chain path root first, calling step (chain node, skeleton node) for nodes that map.
template <typename Step>
void exchangeWalkChain(const Skeleton& chain, const int32_t* chainToSkeleton, uint32_t chainMapCount,
                       int32_t node, int32_t stop, Step step) {
    // Since stop is excluded, a node equal to stop leaves an empty path and nothing to do.
    if (node == -1 || node == stop || chainToSkeleton == nullptr || chain.nodeCount == 0) {
        return;
    }
    // Chains are short (root to one node); the path lives on the stack up to a fixed depth.
    constexpr uint32_t kExchangeChainDepth = 256;
    int32_t path[kExchangeChainDepth];
    // The path never grows beyond nodeCount, so this test keeps it inside the array. It looks at
    // the size of the whole chain, not at the depth of node, and a larger chain is passed over
    // entirely.
    if (chain.nodeCount > kExchangeChainDepth) {
        return;
    }
    uint32_t length = 0;
    if (!exchangeChainPath(chain, node, stop, path, length)) {
        return;
    }
    for (uint32_t i = 0; i < length; ++i) {
        const int32_t s = exchangeChainNode(chainToSkeleton, chainMapCount, path[i]);
        // An unmapped node is skipped by itself; the nodes after it on the path are still visited.
        if (s >= 0) {
            step(static_cast<uint32_t>(path[i]), static_cast<uint32_t>(s));
        }
    }
}

} // namespace

// The constants give the lane count and the fourth lane: 0 for positions, 1 for scales, and a
// value unused for rotations, which sample all four. Map and mask are expected to belong to the
// same slot layout as destination.
void fillValueSetFromSamples(const AnimationValueSet& defaults, const float* samples, const ClipValueMap& map,
                             int32_t referenceStride, AnimationValueSet& destination,
                             AnimationValueMask& mask) {
    exchangeFillVectors(destination.positions, defaults.positions, samples, map, kSlotPosition,
                        mask.positions, 3, 0.0f);
    exchangeFillVectors(destination.rotations, defaults.rotations, samples, map, kSlotRotation,
                        mask.rotations, 4, 0.0f);
    exchangeFillVectors(destination.scales, defaults.scales, samples, map, kSlotScale, mask.scales, 3, 1.0f);
    exchangeFillFloats(destination, defaults, samples, map, mask);
    exchangeFillInts(destination, defaults, samples, map, referenceStride, mask);
}

void storeClipStartStopValues(const ClipRuntimeConstant& clip, const ClipValueMap& map,
                              const AnimationValueMask& mask, AnimationValueSet& start,
                              AnimationValueSet& stop) {
    // The pairs are indexed by the same map entries as the samples, first being the start value
    // and second the stop value. Reference slots are not stored here.
    const OffsetArray<FloatPair>& pairs = clip.ranges;
    exchangeStoreVectors(start.positions, stop.positions, pairs, map, kSlotPosition, mask.positions, 3);
    exchangeStoreVectors(start.rotations, stop.rotations, pairs, map, kSlotRotation, mask.rotations, 4);
    exchangeStoreVectors(start.scales, stop.scales, pairs, map, kSlotScale, mask.scales, 3);
    const uint32_t n = exchangeMin(exchangeMin(start.floats.count, stop.floats.count), mask.floats.count);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t m = exchangeMapEntry(map, kSlotFloat, i);
        if (mask.floats[i] == 1 && m >= 0 && static_cast<uint32_t>(m) < pairs.count) {
            start.floats[i] = pairs[static_cast<uint32_t>(m)].first;
            stop.floats[i] = pairs[static_cast<uint32_t>(m)].second;
        }
    }
}

void valueSetToBonePose(const Skeleton& skeleton, const BonePoseArray& defaultPose,
                        const AnimationValueSet& set, const SkeletonValueBinding* bindings,
                        BonePoseArray& destination, const int32_t* nodeToHuman, bool skipRoot) {
    const uint32_t n = exchangeMin(exchangeMin(skeleton.nodeCount, defaultPose.transforms.count),
                                   destination.transforms.count);
    // bindings, and nodeToHuman when given, are indexed by skeleton node and need n entries. Nodes
    // with a human index keep their destination transform, as does node 0 when skipRoot is set.
    for (uint32_t i = skipRoot ? 1 : 0; i < n; ++i) {
        if (nodeToHuman != nullptr && nodeToHuman[i] != -1) {
            continue;
        }
        exchangeNodeFromSet(destination.transforms[i], defaultPose.transforms[i], set, bindings[i]);
    }
}

void valueChainToBonePose(const Skeleton& chain, const BonePoseArray& defaultPose,
                          const AnimationValueSet& set, const SkeletonValueBinding* bindings,
                          const int32_t* chainToSkeleton, uint32_t chainMapCount, BonePoseArray& destination,
                          int32_t node, int32_t stop) {
    // Two numberings meet here: destination is indexed by chain node b, while the default pose and
    // the bindings are indexed by skeleton node s. A chain node that does not map keeps the
    // transform it had in destination.
    exchangeWalkChain(chain, chainToSkeleton, chainMapCount, node, stop, [&](uint32_t b, uint32_t s) {
        if (b < destination.transforms.count && s < defaultPose.transforms.count) {
            exchangeNodeFromSet(destination.transforms[b], defaultPose.transforms[s], set, bindings[s]);
        }
    });
}

// The counterpart of valueSetToBonePose, but without a skip for the root or for human nodes: each
// node's bound slots are overwritten.
void bonePoseToValueSet(const Skeleton& skeleton, const BonePoseArray& pose,
                        const SkeletonValueBinding* bindings, AnimationValueSet& set) {
    const uint32_t n = exchangeMin(skeleton.nodeCount, pose.transforms.count);
    for (uint32_t i = 0; i < n; ++i) {
        exchangeNodeToSet(set, pose.transforms[i], bindings[i]);
    }
}

void bonePoseChainToValueSet(const Skeleton& chain, const BonePoseArray& pose,
                             const SkeletonValueBinding* bindings, const int32_t* chainToSkeleton,
                             uint32_t chainMapCount, AnimationValueSet& set, int32_t node, int32_t stop) {
    // The pose is read by chain node and the binding by skeleton node. stop is excluded, so its
    // slots are not written.
    exchangeWalkChain(chain, chainToSkeleton, chainMapCount, node, stop, [&](uint32_t a, uint32_t s) {
        if (a < pose.transforms.count) {
            exchangeNodeToSet(set, pose.transforms[a], bindings[s]);
        }
    });
}

void rebaseRootMotionChain(const RootMotionChainContext& context, const PoseTransform& motion,
                           AnimationValueSet& set, BonePoseArray* local, BonePoseArray* global) {
    const AvatarDefinition* definition = context.definition;
    const Skeleton* chain = definition != nullptr ? definition->rootSkeleton.get() : nullptr;
    const BonePoseArray* defaults = definition != nullptr ? definition->defaultPose.get() : nullptr;
    // local and global are work buffers supplied by the caller and must hold the whole chain. All
    // checks come before the first write, so a refused call changes neither them nor the set.
    if (chain == nullptr || defaults == nullptr || local == nullptr || global == nullptr ||
        context.bindings == nullptr || chain->nodeCount == 0 || local->transforms.count < chain->nodeCount ||
        global->transforms.count < chain->nodeCount) {
        return;
    }
    const int32_t* map = definition->rootSkeletonNodeMap.begin();
    const uint32_t mapCount = definition->rootSkeletonNodeMap.count;
    const int32_t last = static_cast<int32_t>(chain->nodeCount) - 1;
    // The chain root stands at the animator's origin while the chain is placed.
    local->transforms[0] = kPoseTransformIdentity;
    valueChainToBonePose(*chain, *defaults, set, context.bindings, map, mapCount, *local, last, 0);
    // These globals are the placement to preserve: where the chain nodes stand relative to the
    // origin before the motion is applied.
    skeletonLocalToGlobal(*chain, *local, *global);
    // Set only after the globals are computed; any earlier and the motion would already be part of
    // the last node's global, leaving nothing to compensate.
    local->transforms[0] = motion;
    if (definition->rootNodeIndex > 0 && last >= 1) {
        // Moves the globals up to last - 1 under the motion but leaves the last node's global as
        // it was. That difference is what the next step turns into a new local transform.
        skeletonChainLocalToGlobal(*chain, *local, *global, last - 1, 0);
    }
    // Converts the last node alone, against its parent's current global. In a two-node chain
    // without rotation or scaling, a last node at (3, 1, 0) and a motion of (2, 0, 0) give a local
    // translation of (1, 1, 0), so applying the motion on top leads back to (3, 1, 0).
    skeletonChainGlobalToLocal(*chain, *global, *local, last, last);
    // The motion served only as an intermediate and is taken out of local again. The write-back
    // stops before node 0, so the root's slots in the set stay untouched.
    local->transforms[0] = kPoseTransformIdentity;
    bonePoseChainToValueSet(*chain, *local, context.bindings, map, mapCount, set, last, 0);
}

void rebaseRootMotionChainOfSets(const RootMotionChainContext& context, const MotionXformSet& motion,
                                 AnimationValueSet& current, AnimationValueSet* start,
                                 AnimationValueSet* stop, BonePoseArray* local, BonePoseArray* global) {
    // Each set is rebased by its own motion, and null start or stop sets are left out. The calls
    // share local and global one after the other, so results are to be read from the sets: the
    // buffers are overwritten by the next call.
    if (start != nullptr) {
        rebaseRootMotionChain(context, motion.start, *start, local, global);
    }
    if (stop != nullptr) {
        rebaseRootMotionChain(context, motion.stop, *stop, local, global);
    }
    rebaseRootMotionChain(context, motion.current, current, local, global);
}

} // namespace vireo
