/*
 * Allocates an avatar definition over records that belong to others and works out the node maps
 * between their skeletons. buildAvatarDefinition sets the links first, because
 * fillAvatarDefinitionNodeMaps reads the skeletons through them and matches nodes by identifier.
 * The maps are owned by the definition and come from the same allocator, which must also be the
 * one given to releaseAvatarDefinition. When a map cannot be allocated the half-built definition
 * is released and the caller gets null.
 */
#include "animation/avatar/AvatarDefinition.h"

#include <new>

namespace vireo {

namespace {

// count signed 32-bit entries into the slot, or nothing for 0; false when the allocation fails.
bool definitionAllocateMap(OffsetArray<int32_t>& slot, uint32_t count, EvaluationAllocator& allocator) {
    // The slot is emptied before the allocation, so a failure leaves a map of zero entries and not
    // a count without an array.
    slot.count = 0;
    slot.data.set(nullptr);
    if (count == 0) {
        return true;
    }
    auto* entries = static_cast<int32_t*>(allocator.allocate(sizeof(int32_t) * count, alignof(int32_t)));
    if (entries == nullptr) {
        return false;
    }
    slot.data.set(entries);
    slot.count = count;
    return true;
}

// Entry i becomes the index in the target of the first node with the same identifier, or -1. With
// identifiers {7, 9} mapped into {9, 4, 7} the result is {2, 0}.
void definitionMapByIds(OffsetArray<int32_t>& map, const SkeletonBlob& from, const SkeletonBlob* to) {
    for (uint32_t i = 0; i < map.count && i < from.nodeCount; ++i) {
        map[i] = findSkeletonNodeById(to, from.nodeIds.get()[i]);
    }
}

// The inverse of the human-to-avatar map: -1 where no human node maps to the avatar node (a later human
// node wins); entries outside the avatar skeleton are skipped.
void definitionInvertMap(OffsetArray<int32_t>& inverse, const OffsetArray<int32_t>& map) {
    // The second loop writes only the nodes that are hit, so the rest need their -1 beforehand.
    // For 3 avatar nodes, the map {2, -1, 2} inverts to {-1, -1, 2}.
    for (uint32_t j = 0; j < inverse.count; ++j) {
        inverse[j] = -1;
    }
    for (uint32_t i = 0; i < map.count; ++i) {
        const int32_t j = map[i];
        if (j >= 0 && static_cast<uint32_t>(j) < inverse.count) {
            inverse[static_cast<uint32_t>(j)] = static_cast<int32_t>(i);
        }
    }
}

void definitionFreeMap(OffsetArray<int32_t>& map, EvaluationAllocator& allocator) {
    if (map.data.isSet()) {
        allocator.deallocate(map.data.get());
    }
    map.count = 0;
    map.data.set(nullptr);
}

} // namespace

bool isHumanoidDefinition(const AvatarDefinition& definition) {
    const BodyMapDescription* human = definition.human.get();
    const SkeletonBlob* humanSkeleton = human != nullptr ? human->skeleton.get() : nullptr;
    return humanSkeleton != nullptr && humanSkeleton->nodeCount > 0;
}

bool fillAvatarDefinitionNodeMaps(AvatarDefinition& definition, EvaluationAllocator& allocator) {
    const SkeletonBlob* skeleton = definition.skeleton.get();
    const BodyMapDescription* human = definition.human.get();
    const SkeletonBlob* humanSkeleton = human != nullptr ? human->skeleton.get() : nullptr;
    // This branch returns by itself, so one call does not make the human maps and the chain map
    // together.
    if (humanSkeleton != nullptr) {
        if (!definitionAllocateMap(definition.humanToAvatarNode, humanSkeleton->nodeCount, allocator)) {
            return false;
        }
        definitionMapByIds(definition.humanToAvatarNode, *humanSkeleton, skeleton);
        const uint32_t nodes = skeleton != nullptr ? skeleton->nodeCount : 0;
        if (!definitionAllocateMap(definition.avatarToHumanNode, nodes, allocator)) {
            return false;
        }
        // The inverse reads the human-to-avatar map, so that map has to be filled first.
        definitionInvertMap(definition.avatarToHumanNode, definition.humanToAvatarNode);
        return true;
    }
    const SkeletonBlob* chain = definition.rootSkeleton.get();
    if (definition.rootNodeIndex == -1 || chain == nullptr) {
        return true;
    }
    if (!definitionAllocateMap(definition.rootSkeletonNodeMap, chain->nodeCount, allocator)) {
        return false;
    }
    definitionMapByIds(definition.rootSkeletonNodeMap, *chain, skeleton);
    return true;
}

AvatarDefinition* buildAvatarDefinition(const SkeletonBlob* skeleton, const NodePoseSet* firstPose,
                                        const NodePoseSet* secondPose, const BodyMapDescription* human,
                                        const SkeletonBlob* rootMotionChain, int32_t rootMotionNode,
                                        const BlobTransform& rootMotionTransform,
                                        EvaluationAllocator& allocator) {
    void* memory = allocator.allocate(sizeof(AvatarDefinition), 16);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* definition = new (memory) AvatarDefinition();
    // The definition only refers to its records; the links are const to the evaluation, which reads them.
    definition->skeleton.set(const_cast<SkeletonBlob*>(skeleton));
    definition->defaultPose.set(const_cast<NodePoseSet*>(firstPose));
    definition->secondaryPose.set(const_cast<NodePoseSet*>(secondPose));
    definition->human.set(const_cast<BodyMapDescription*>(human));
    definition->rootSkeleton.set(const_cast<SkeletonBlob*>(rootMotionChain));
    definition->rootNodeIndex = rootMotionNode;
    definition->rootTransform = rootMotionTransform;
    // A map that failed is empty and a map not reached has its initial state, so the release frees
    // just what was allocated.
    if (!fillAvatarDefinitionNodeMaps(*definition, allocator)) {
        releaseAvatarDefinition(definition, allocator);
        return nullptr;
    }
    return definition;
}

AvatarDefinition* buildEmptyAvatarDefinition(EvaluationAllocator& allocator) {
    // With no links and node -1 no map is made, so the record is the only allocation that can
    // fail.
    return buildAvatarDefinition(nullptr, nullptr, nullptr, nullptr, nullptr, -1, BlobTransform{}, allocator);
}

void releaseAvatarDefinition(AvatarDefinition* definition, EvaluationAllocator& allocator) {
    if (definition == nullptr) {
        return;
    }
    // The map slots lie inside the record, so they are freed before it is destroyed.
    definitionFreeMap(definition->humanToAvatarNode, allocator);
    definitionFreeMap(definition->avatarToHumanNode, allocator);
    definitionFreeMap(definition->rootSkeletonNodeMap, allocator);
    definition->~AvatarDefinition();
    allocator.deallocate(definition);
}

} // namespace vireo
