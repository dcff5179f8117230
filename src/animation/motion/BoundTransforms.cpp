/*
 * Matches the transforms below a root to an avatar's skeleton once, then copies poses into the
 * matched ones on demand. Binding first walks the hierarchy into a temporary list of path hashes
 * and indices, then builds either a table with one slot per skeleton node or a compact list of the
 * root's direct children. Both tables live in a BoundTransforms from the caller's allocator, which
 * must also be given to destroyBoundTransforms. While that object lives, a destroy callback on
 * each bound transform clears its slot, so the writers have to expect null entries. The callbacks
 * hold the object's address and must be removed before its memory is released.
 */
#include "animation/motion/BoundTransforms.h"

#include "animation/avatar/JointRotation.h"
#include "animation/binding/NameHash.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// The scale-kind bit that makes a rotation change a scale change too (non-uniform scale).
constexpr uint8_t kBoundScaleKindNonUniform = 0x04;
constexpr int32_t kBoundChangeMaskTransforms = 3;

// Marks a node slot wanted before any transform fills it; its address is neither null nor a transform.
char g_boundSlotMarker;
// The marker may only be compared, never dereferenced, and none may remain in the table once
// binding ends.
Transform* boundMarker() {
    return reinterpret_cast<Transform*>(&g_boundSlotMarker);
}

// Gives the first position that holds the value, or -1 when the array is null or empty or has no
// match.
int32_t boundFindWord(const uint32_t* words, uint32_t count, uint32_t value) {
    for (uint32_t i = 0; words != nullptr && i < count; ++i) {
        if (words[i] == value) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Slots are cleared rather than closed up, because a position in nodeTransforms is the skeleton
// node index. The cleared slot also keeps the writers and the later removal of callbacks away from
// the destroyed transform.
void boundOnEvent(void* userData, Object* object, int32_t eventCode) {
    if (eventCode != kObjectEventDestroyed) {
        return;
    }
    BoundTransforms* bound = static_cast<BoundTransforms*>(userData);
    for (uint32_t i = 0; i < bound->nodeCount; ++i) {
        if (bound->nodeTransforms[i] == object) {
            bound->nodeTransforms[i] = nullptr;
        }
    }
    for (uint32_t i = 0; i < bound->flattenedCount; ++i) {
        if (bound->flattened[i].transform == object) {
            bound->flattened[i].transform = nullptr;
        }
    }
}

// The test keeps a transform to one registration per bound object, so a single removal is enough
// to undo it.
void boundWatch(Transform* transform, BoundTransforms* bound) {
    if (transform != nullptr && !transform->hasEventCallback(boundOnEvent, bound)) {
        transform->addEventCallback(boundOnEvent, bound);
    }
}

void boundWatchAll(BoundTransforms* bound, bool add) {
    for (uint32_t i = 0; i < bound->nodeCount; ++i) {
        Transform* t = bound->nodeTransforms[i];
        if (t != nullptr) {
            add ? boundWatch(t, bound) : t->removeEventCallback(boundOnEvent, bound);
        }
    }
    for (uint32_t i = 0; i < bound->flattenedCount; ++i) {
        Transform* t = bound->flattened[i].transform;
        if (t != nullptr) {
            add ? boundWatch(t, bound) : t->removeEventCallback(boundOnEvent, bound);
        }
    }
}

// Zeroed bytes stand in for construction: they match the default members of BoundTransforms and
// read as null in the pointer tables. Null comes back both for a count of 0 and for a failed
// allocation, so a caller that cares must look at the count as well.
template <typename T> T* boundAllocate(AnimationAllocator& allocator, uint32_t count) {
    if (count == 0) {
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(T) * count, alignof(T));
    if (memory != nullptr) {
        std::memset(memory, 0, sizeof(T) * count);
    }
    return static_cast<T*>(memory);
}

// Marks the first node of the human mapping and its ancestors, then every mapped node. Parent links are
// followed at most nodeCount steps and only inside the skeleton.
void boundMarkHumanNodes(const AvatarRootRecord& avatar, const SkeletonBlob& skeleton, Transform** slots) {
    const OffsetArray<int32_t>& map = avatar.humanToAvatarNode;
    const uint32_t n = skeleton.nodeCount;
    const SkeletonNode* nodes = skeleton.nodes.get();
    // The map must not be empty here; bindSkeletonTransforms checks its count first.
    int32_t at = map[0];
    // If the first mapped node is 5, with parent 2, whose parent is 0 with parent -1, then 5, 2
    // and 0 are marked. The step limit ends the walk when stored parent links form a loop. The
    // ancestors of the other mapped nodes are not marked by this function.
    for (uint32_t steps = 0; at >= 0 && static_cast<uint32_t>(at) < n && steps < n; ++steps) {
        slots[at] = boundMarker();
        at = nodes[at].parentIndex;
    }
    for (uint32_t i = 0; i < map.count; ++i) {
        const int32_t node = map[i];
        if (node >= 0 && static_cast<uint32_t>(node) < n) {
            slots[node] = boundMarker();
        }
    }
}

// The root bone hash that the mesh of the transform's skinned renderer names; 0 without one. A skinned
// mesh object below a flattened root follows that bone, whatever its own name.
uint32_t boundSkinnedRootBone(Transform& transform) {
    Entity* entity = transform.getEntity();
    Component* renderer =
        entity != nullptr ? entity->findComponentDerivedFrom(SkinningRenderer::kClassId) : nullptr;
    // The cast relies on the lookup above, which returns only components derived from
    // SkinningRenderer.
    Mesh* mesh = renderer != nullptr ? static_cast<SkinningRenderer*>(renderer)->getMesh() : nullptr;
    return mesh != nullptr ? mesh->extraBoneId : 0;
}

} // namespace

// The register is the running CRC before its final inversion. Children continue from
// parentRegister and not from pathHash, as the inverted value could not be extended with another
// name. The transform must not be null. A parent is recorded before its children, which decides
// who wins when two transforms share a path hash.
void walkTransformHierarchy(Transform* transform, uint32_t parentRegister, DynamicArray<WalkedTransform>& out,
                            const AvatarRootRecord* avatar, bool matchBySkeleton) {
    const uint32_t pathHash = parentRegister ^ 0xFFFFFFFFu;
    int32_t index = -1;
    // The index has two meanings: a skeleton node found by identifier, or a position in the
    // extraWords list. It stays -1 without an avatar or a match.
    if (avatar != nullptr) {
        if (matchBySkeleton) {
            index = findSkeletonNodeById(avatar->skeleton.get(), pathHash);
        } else {
            index = boundFindWord(avatar->extraWords.begin(), avatar->extraWords.count, pathHash);
        }
    }
    out.pushBack(WalkedTransform{pathHash, transform, index});
    for (size_t i = 0; i < transform->getChildCount(); ++i) {
        Transform* child = transform->getChild(i);
        if (child != nullptr) {
            walkTransformHierarchy(child, appendPathCrc(parentRegister, child->getName()), out, avatar,
                                   matchBySkeleton);
        }
    }
}

// Works in three passes over the slots: mark the wanted nodes, fill marked slots from the walk,
// clear what was not filled. A null root still gives a valid object whose slots are all null.
BoundTransforms* bindSkeletonTransforms(Transform* root, const AvatarRootRecord* avatar,
                                        AnimationAllocator& allocator) {
    DynamicArray<WalkedTransform> walked;
    if (root != nullptr) {
        walkTransformHierarchy(root, kPathRegisterEmpty, walked, avatar, true);
    }
    BoundTransforms* bound = boundAllocate<BoundTransforms>(allocator, 1);
    if (bound == nullptr) {
        return nullptr;
    }
    const SkeletonBlob* skeleton = avatar != nullptr ? avatar->skeleton.get() : nullptr;
    const uint32_t n = skeleton != nullptr ? skeleton->nodeCount : 0;
    bound->nodeCount = n;
    bound->nodeTransforms = boundAllocate<Transform*>(allocator, n);
    if (n != 0 && bound->nodeTransforms == nullptr) {
        // The count must drop to 0 with the missing table, since the other functions loop up to
        // nodeCount without testing the pointer.
        bound->nodeCount = 0;
        return bound;
    }
    if (n != 0 && avatar->humanToAvatarNode.count != 0) {
        boundMarkHumanNodes(*avatar, *skeleton, bound->nodeTransforms);
    }
    // Only a slot that still holds the marker is filled. A transform matching an unmarked node is
    // therefore ignored, and of two transforms with the same path the first one walked keeps the
    // slot.
    for (const WalkedTransform& record : walked) {
        if (record.nodeIndex >= 0 && static_cast<uint32_t>(record.nodeIndex) < n &&
            bound->nodeTransforms[record.nodeIndex] == boundMarker()) {
            bound->nodeTransforms[record.nodeIndex] = record.transform;
            bound->changeMask = kBoundChangeMaskTransforms;
        }
    }
    // Leftover markers have to go before boundWatchAll, which would call methods on any slot that
    // is not null.
    for (uint32_t i = 0; i < n; ++i) {
        if (bound->nodeTransforms[i] == boundMarker()) {
            bound->nodeTransforms[i] = nullptr;
        }
    }
    boundWatchAll(bound, true);
    return bound;
}

BoundTransforms* bindFlattenedTransforms(Transform* root, const AvatarRootRecord* avatar,
                                         AnimationAllocator& allocator) {
    DynamicArray<WalkedTransform> walked;
    if (root != nullptr) {
        walkTransformHierarchy(root, kPathRegisterEmpty, walked, avatar, false);
    }
    BoundTransforms* bound = boundAllocate<BoundTransforms>(allocator, 1);
    if (bound == nullptr) {
        return nullptr;
    }
    const SkeletonBlob* skeleton = avatar != nullptr ? avatar->skeleton.get() : nullptr;
    DynamicArray<FlattenedTransform> kept;
    for (const WalkedTransform& record : walked) {
        // The walk returns the whole hierarchy, but only direct children of the root are kept.
        if (record.transform->getParent() != root || record.transform == root) {
            continue;
        }
        // The node of the skinned root bone takes precedence over the child's own match. With an
        // own index of 3 and a root bone at node 7, writeIndex becomes 7 and nodeIndexByName stays
        // 3. A child with no own match is still kept through its root bone; with neither it is
        // dropped.
        FlattenedTransform flattened{record.transform, record.nodeIndex, record.nodeIndex};
        const uint32_t rootBone = boundSkinnedRootBone(*record.transform);
        const int32_t rootBoneNode = rootBone != 0 ? findSkeletonNodeById(skeleton, rootBone) : -1;
        if (rootBoneNode != -1) {
            flattened.writeIndex = rootBoneNode;
        }
        if (flattened.writeIndex != -1) {
            kept.pushBack(flattened);
        }
    }
    // The count is set only after the copy, so an empty list or a failed allocation leaves
    // flattenedCount at 0 and the object still usable.
    bound->flattened = boundAllocate<FlattenedTransform>(allocator, static_cast<uint32_t>(kept.size()));
    if (bound->flattened != nullptr) {
        std::memcpy(bound->flattened, kept.data(), sizeof(FlattenedTransform) * kept.size());
        bound->flattenedCount = static_cast<uint32_t>(kept.size());
    }
    boundWatchAll(bound, true);
    return bound;
}

void destroyBoundTransforms(BoundTransforms* bound, AnimationAllocator& allocator) {
    if (bound == nullptr) {
        return;
    }
    // The tables are what leads to the registered transforms, so callbacks are removed before the
    // tables are released.
    boundWatchAll(bound, false);
    allocator.deallocate(bound->nodeTransforms);
    allocator.deallocate(bound->flattened);
    allocator.deallocate(bound);
}

void writeSkeletonLocalPose(BoundTransforms& bound, const NodePoseSet& pose) {
    // The smaller count bounds both arrays: with 20 slots and a pose of 15 nodes, nodes 1 to 14
    // are written. Node 0 is left as it is.
    const uint32_t n = bound.nodeCount < pose.transforms.count ? bound.nodeCount : pose.transforms.count;
    for (uint32_t j = 1; j < n; ++j) {
        Transform* t = bound.nodeTransforms[j];
        if (t == nullptr) {
            continue;
        }
        const BlobTransform& node = pose.transforms[j];
        t->localPosition = Vector3{node.translation.x, node.translation.y, node.translation.z};
        // The fields are written directly, so the change flags must be raised by hand. They are
        // added with OR to keep changes that are already pending.
        t->pendingChanges |= kTransformChangedPosition;
        const Float4 q = normalizeQuaternionFast(node.rotation);
        t->localRotation = Quaternion{q.x, q.y, q.z, q.w};
        t->pendingChanges |= kTransformChangedRotation;
        if ((t->scaleKind & kBoundScaleKindNonUniform) != 0) {
            t->pendingChanges |= kTransformChangedScale;
        }
    }
    // Called once after the loop, even if every slot was null.
    noteTransformWrittenWithoutNotice();
}

void writeFlattenedPose(BoundTransforms& bound, const NodePoseSet& globalPose) {
    for (uint32_t i = 0; i < bound.flattenedCount; ++i) {
        const FlattenedTransform& record = bound.flattened[i];
        // The entry is null after its transform was destroyed, and writeIndex was never checked
        // against the size of this pose, so both are tested on each write.
        if (record.transform == nullptr || record.writeIndex < 0 ||
            static_cast<uint32_t>(record.writeIndex) >= globalPose.transforms.count) {
            continue;
        }
        const BlobTransform& node = globalPose.transforms[static_cast<uint32_t>(record.writeIndex)];
        const Float4 q = normalizeQuaternionFast(node.rotation);
        // Unlike the local writer, this one goes through the transform's own setter and raises no
        // flags itself. The node's scale is not applied.
        record.transform->setWorldPositionAndRotation(
            Vector3{node.translation.x, node.translation.y, node.translation.z},
            Quaternion{q.x, q.y, q.z, q.w});
    }
}

} // namespace vireo
