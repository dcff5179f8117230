/*
 * Picks the transform at or below an animator whose surroundings fit an avatar's skeleton best.
 * findAnimationRootTransform takes skeleton and name hashes from the avatar, findBestSkeletonRoot
 * lists the hierarchy and scores each candidate, and the highest score wins. Path scoring walks
 * skeleton and transforms downwards together, carrying the CRC register along so that a child's
 * hash continues its parent's. Name scoring looks at direct children only. The functions change
 * neither transforms nor skeleton.
 */
#include "animation/avatar/AnimationRootSearch.h"

#include "animation/binding/NameHash.h"
#include "world/Transform.h"

namespace vireo {

uint32_t crc32ContinuePath(uint32_t previous, const char* name) {
    return appendPathCrc(previous, name != nullptr ? name : "");
}

Transform* findChildByPathHash(Transform& transform, uint32_t previous, uint32_t wanted,
                               uint32_t& registerOut, uint32_t start) {
    const size_t n = transform.getChildCount();
    for (size_t k = 0; k < n; ++k) {
        // The modulo lets start be larger than the child count; with no children the loop body,
        // and so the division by 0, is not reached. With 3 children and start 2 the order is 2, 0,
        // 1.
        Transform* child = transform.getChild((start + k) % n);
        if (child == nullptr) {
            continue;
        }
        const uint32_t reg = crc32ContinuePath(previous, child->getName());
        if (pathRegisterHash(reg) == wanted) {
            registerOut = reg;
            return child;
        }
    }
    return nullptr;
}

// Node itself is not counted, only matches below it. If nodes A and B hang below the root and C
// below A, a transform with just A/C scores 2. Children of an unmatched node are not tried.
uint32_t countMatchingNodes(Transform& transform, const SkeletonBlob& skeleton, uint32_t node, uint32_t reg) {
    if (node >= skeleton.nodeCount) {
        return 0;
    }
    uint32_t found = 0;
    uint32_t total = 0;
    // Children stand after their parent, so the walk goes down the skeleton and ends.
    for (uint32_t i = node + 1; i < skeleton.nodeCount; ++i) {
        if (skeleton.nodes.get()[i].parentIndex != static_cast<int32_t>(node)) {
            continue;
        }
        uint32_t childRegister = 0;
        Transform* child =
            findChildByPathHash(transform, reg, skeleton.nodeIds.get()[i], childRegister, found);
        if (child != nullptr) {
            total += 1 + countMatchingNodes(*child, skeleton, i, childRegister);
            ++found;
        }
    }
    return total;
}

uint32_t countChildNameMatches(Transform& transform, const SkeletonBlob& skeleton, const uint32_t* nameHashes,
                               uint32_t nameHashCount) {
    // The two counts may differ, so the smaller one bounds the reads of both lists.
    const uint32_t nodes = skeleton.nodeCount < nameHashCount ? skeleton.nodeCount : nameHashCount;
    uint32_t matches = 0;
    for (size_t c = 0; c < transform.getChildCount(); ++c) {
        Transform* child = transform.getChild(c);
        if (child == nullptr) {
            continue;
        }
        const uint32_t hash = crc32OfString(child->getName());
        for (uint32_t k = 0; k < nodes; ++k) {
            matches += nameHashes[k] == hash ? 1 : 0;
        }
    }
    return matches;
}

void collectTransformsDepthFirst(Transform& transform, DynamicArray<Transform*>& out) {
    // An explicit stack keeps deep hierarchies off the call stack; children are pushed last first so they
    // come out in order.
    DynamicArray<Transform*> pending;
    pending.pushBack(&transform);
    while (!pending.empty()) {
        Transform* at = pending.back();
        pending.popBack();
        // For a root with children A and C, and B below A, the output is root, A, B, C.
        out.pushBack(at);
        for (size_t c = at->getChildCount(); c > 0; --c) {
            if (Transform* child = at->getChild(c - 1)) {
                pending.pushBack(child);
            }
        }
    }
}

Transform* findBestSkeletonRoot(const SkeletonBlob& skeleton, const uint32_t* nameHashes,
                                uint32_t nameHashCount, Transform& start, bool matchPaths) {
    DynamicArray<Transform*> candidates;
    // Only a starting capacity; the list still grows with a larger hierarchy.
    candidates.reserve(2 * static_cast<size_t>(skeleton.nodeCount));
    collectTransformsDepthFirst(start, candidates);
    Transform* best = nullptr;
    uint32_t bestScore = 0;
    const size_t n = candidates.size();
    for (size_t i = 0; i < n; ++i) {
        Transform& x = *candidates[i];
        const uint32_t score = matchPaths ? countMatchingNodes(x, skeleton, 0, kPathRegisterEmpty)
                                          : countChildNameMatches(x, skeleton, nameHashes, nameHashCount);
        // Strictly greater, so a tie keeps the earlier candidate, and a score of 0 leaves best
        // null.
        if (score > bestScore) {
            best = &x;
            bestScore = score;
        }
        // No later candidate has more descendants than the transforms left in the list.
        if (bestScore >= n - i - 1) {
            break;
        }
    }
    return best;
}

Transform* findAnimationRootTransform(const AvatarRootRecord* avatar, Transform& animatorTransform,
                                      bool matchPaths) {
    const SkeletonBlob* skeleton = avatar != nullptr ? avatar->skeleton.get() : nullptr;
    if (skeleton == nullptr) {
        return &animatorTransform;
    }
    // The avatar's extraWords serve as the node name hashes, which only name matching reads.
    Transform* best = findBestSkeletonRoot(*skeleton, avatar->extraWords.begin(), avatar->extraWords.count,
                                           animatorTransform, matchPaths);
    return best != nullptr ? best : &animatorTransform;
}

} // namespace vireo
