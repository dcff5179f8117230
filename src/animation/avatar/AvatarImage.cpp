// The checks of a stored avatar constant and the image build that copies a constant into one block.
#include "animation/avatar/AvatarRecords.h"

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "serialize/BlobBuilder.h"

#include <cstring>

namespace vireo {

namespace {

// ---- damage checks ----

// A node count needs both arrays; counts of 0 need neither.
bool imageArrayPresent(const void* data, uint32_t count) {
    return count == 0 || data != nullptr;
}

// -1 means no target and passes for any count, even 0. With a count of 5 the values -1 to 4 pass,
// while -2 and 5 fail.
bool imageIndexInside(int32_t index, uint32_t count) {
    return index == -1 || (index >= 0 && static_cast<uint32_t>(index) < count);
}

// Returns null for a usable or absent skeleton, else the text of the first damage found. The order
// matters: the arrays must be present before the loop reads them, and the parent indexes must be
// in range before the walks follow them unchecked.
const char* imageSkeletonDamage(const SkeletonBlob* skeleton) {
    if (skeleton == nullptr) {
        return nullptr;
    }
    if (!imageArrayPresent(skeleton->nodes.get(), skeleton->nodeCount) ||
        !imageArrayPresent(skeleton->nodeIds.get(), skeleton->nodeCount) ||
        !imageArrayPresent(skeleton->frames.get(), skeleton->frameCount)) {
        return "Avatar constant: a skeleton array is missing for its count";
    }
    const SkeletonNode* nodes = skeleton->nodes.get();
    for (uint32_t i = 0; i < skeleton->nodeCount; ++i) {
        // A node that is its own parent is reported here with the range text, before the cycle
        // search runs.
        if (!imageIndexInside(nodes[i].parentIndex, skeleton->nodeCount) ||
            nodes[i].parentIndex == static_cast<int32_t>(i)) {
            return "Avatar constant: a skeleton node's parent index is out of range";
        }
        if (!imageIndexInside(nodes[i].frameIndex, skeleton->frameCount)) {
            return "Avatar constant: a skeleton node's joint frame index is out of range";
        }
    }
    // Every parent walk must reach a root: mark nodes whose walk is known to end (2) and those on the walk
    // being followed (1); meeting a 1 again is a cycle.
    if (skeleton->nodeCount == 0) {
        return nullptr;
    }
    DynamicArray<uint8_t> state(kMemLabelAnimation);
    state.resize(skeleton->nodeCount);
    // State 0 means not visited yet, and the walks below depend on starting from it.
    std::memset(state.data(), 0, state.size());
    for (uint32_t start = 0; start < skeleton->nodeCount; ++start) {
        int32_t at = static_cast<int32_t>(start);
        // With parents {1, 2, 1} the walk from node 0 marks 0, 1 and 2, then meets node 1 still at
        // state 1, which is the cycle. A walk that ends at -1 or at a node of state 2 is known to
        // reach a root.
        while (at != -1 && state[static_cast<uint32_t>(at)] == 0) {
            state[static_cast<uint32_t>(at)] = 1;
            at = nodes[at].parentIndex;
        }
        if (at != -1 && state[static_cast<uint32_t>(at)] == 1) {
            return "Avatar constant: the parent links of the skeleton form a cycle";
        }
        // The finished walk is raised from 1 to 2. Without this, with parents {-1, 0}, the walk
        // from node 1 would find node 0 still at 1 and report a cycle that is not there. As no
        // node is walked again once it is 2, the search stays linear in the node count.
        for (at = static_cast<int32_t>(start); at != -1 && state[static_cast<uint32_t>(at)] == 1;
             at = nodes[at].parentIndex) {
            state[static_cast<uint32_t>(at)] = 2;
        }
    }
    return nullptr;
}

// targetCount is the node count of the skeleton the entries point into, not the length of the map.
template <typename T> const char* imageMapDamage(const OffsetArray<T>& map, uint32_t targetCount) {
    if (!imageArrayPresent(map.begin(), map.count)) {
        return "Avatar constant: a node map is missing for its count";
    }
    for (uint32_t i = 0; i < map.count; ++i) {
        if (!imageIndexInside(static_cast<int32_t>(map[i]), targetCount)) {
            return "Avatar constant: a node map entry is out of range";
        }
    }
    return nullptr;
}

uint32_t imageNodeCount(const SkeletonBlob* skeleton) {
    return skeleton != nullptr ? skeleton->nodeCount : 0;
}

const char* imagePoseDamage(const NodePoseSet* pose) {
    if (pose != nullptr && !imageArrayPresent(pose->transforms.begin(), pose->transforms.count)) {
        return "Avatar constant: a pose is missing its transforms";
    }
    return nullptr;
}

// The skeleton is checked first because its node count is the range for the body and hand indexes.
// Without a human skeleton that count is 0, and then only -1 passes for them.
const char* imageHumanDamage(const BodyMapDescription& human) {
    const SkeletonBlob* skeleton = human.skeleton.get();
    if (const char* damage = imageSkeletonDamage(skeleton)) {
        return damage;
    }
    if (const char* damage = imagePoseDamage(human.nodePoseSet.get())) {
        return damage;
    }
    const uint32_t nodes = imageNodeCount(skeleton);
    if (!imageArrayPresent(human.markers.begin(), human.markers.count) ||
        !imageArrayPresent(human.boneRecords.begin(), human.boneRecords.count)) {
        return "Avatar constant: a body map array is missing for its count";
    }
    // The two indexes of a body bone have different ranges: one points into the human skeleton's
    // nodes, the other into the bone records.
    for (uint32_t b = 0; b < kBodyBoneSlotCount; ++b) {
        if (!imageIndexInside(human.boneNodeIndex[b], nodes)) {
            return "Avatar constant: a body bone's node index is out of range";
        }
        if (!imageIndexInside(human.boneRecordIndex[b], human.boneRecords.count)) {
            return "Avatar constant: a body bone's record index is out of range";
        }
    }
    // A missing hand is no damage; the null test in the loop condition skips it.
    for (const HandNodeIndexes* hand : {human.firstHand.get(), human.secondHand.get()}) {
        for (uint32_t k = 0; hand != nullptr && k < kHandNodeCapacity; ++k) {
            if (!imageIndexInside(hand->nodeIndex[k], nodes)) {
                return "Avatar constant: a hand bone's node index is out of range";
            }
        }
    }
    return nullptr;
}

// ---- image ----

// Copies records into the builder's image, one block each, depth first in field order, and points each
// copied slot at its target's copy.
class AvatarImageWriter {
public:
    explicit AvatarImageWriter(BlobBuilder& blobBuilder) : builder(blobBuilder) {}

    // The image position of a copy of count records at source.
    template <typename T> uint32_t copy(const T* source, uint32_t count) {
        // The bytes are taken as they are, so offset slots inside a copied record still hold
        // distances that fit the source's addresses. Whoever copies a record with slots must link
        // each of them afterwards. The position is read while the block is still on top, before
        // popBlock.
        const uint32_t bytes = static_cast<uint32_t>(sizeof(T)) * count;
        builder.reserveBlock(bytes, source, alignof(T) > 4 ? 16u : 4u);
        const uint32_t position = builder.topBlock()->position;
        builder.writeBytes(source, bytes);
        builder.popBlock();
        return position;
    }

    // Stores into the slot copied at slotPosition the distance to target (0 for none); the slot's second
    // word, which the design keeps for a cached address, is 0.
    void link(uint32_t slotPosition, uint32_t target, bool present) {
        // A slot at position 40 with its target at 200 stores 160. The distance does not depend on
        // where the image lies, which is why the finished image can be moved as one block.
        builder.storeOffset(slotPosition, present ? target - slotPosition : 0u);
        builder.storeOffset(slotPosition + 4, 0u);
    }

    // The slot must be a member of the given record. The copy has the same layout as the source,
    // so the slot's distance from the start of the source is also its distance from the start of
    // the copy.
    template <typename Record, typename T>
    uint32_t slotPosition(uint32_t recordPosition, const Record& record, const OffsetPointer<T>& slot) {
        return recordPosition + static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(&slot) -
                                                      reinterpret_cast<const uint8_t*>(&record));
    }

    // An array of count elements behind the slot of the record copied at recordPosition.
    template <typename Record, typename T>
    void array(uint32_t recordPosition, const Record& record, const OffsetPointer<T>& slot, uint32_t count) {
        // A set slot with a count of 0 is stored as absent. The count itself already came over
        // with the record's bytes, so only the slot is written here.
        const bool present = slot.isSet() && count != 0;
        const uint32_t target = present ? copy(slot.get(), count) : 0u;
        link(slotPosition(recordPosition, record, slot), target, present);
    }

    // The slot may sit in the root or in the human description, so the containing record comes as
    // a plain address and serves only to measure the slot's offset.
    void skeleton(uint32_t recordPosition, const OffsetPointer<SkeletonBlob>& slot, const void* record) {
        const SkeletonBlob* source = slot.get();
        const uint32_t at = recordPosition + imageSlotOffset(record, &slot);
        if (source == nullptr) {
            link(at, 0, false);
            return;
        }
        const uint32_t position = copy(source, 1);
        link(at, position, true);
        array(position, *source, source->nodes, source->nodeCount);
        // The identifiers have no count of their own; they run parallel to the nodes and share
        // nodeCount.
        array(position, *source, source->nodeIds, source->nodeCount);
        array(position, *source, source->frames, source->frameCount);
    }

    void pose(uint32_t recordPosition, const OffsetPointer<NodePoseSet>& slot, const void* record) {
        const NodePoseSet* source = slot.get();
        const uint32_t at = recordPosition + imageSlotOffset(record, &slot);
        if (source == nullptr) {
            link(at, 0, false);
            return;
        }
        const uint32_t position = copy(source, 1);
        link(at, position, true);
        // The data slot of the transforms lies inside the pose record, so its place is measured
        // from the pose and not from the array header.
        array(position, *source, source->transforms.data, source->transforms.count);
    }

    // Fits only records without offset slots of their own, such as the hands, because nothing
    // inside the copy is linked.
    template <typename T>
    void single(uint32_t recordPosition, const OffsetPointer<T>& slot, const void* record) {
        const uint32_t at = recordPosition + imageSlotOffset(record, &slot);
        const bool present = slot.isSet();
        link(at, present ? copy(slot.get(), 1) : 0u, present);
    }

    void human(uint32_t recordPosition, const OffsetPointer<BodyMapDescription>& slot, const void* record) {
        const BodyMapDescription* source = slot.get();
        const uint32_t at = recordPosition + imageSlotOffset(record, &slot);
        if (source == nullptr) {
            link(at, 0, false);
            return;
        }
        // The human record is copied before its parts, since their slots are addressed from its
        // position in the image.
        const uint32_t position = copy(source, 1);
        link(at, position, true);
        skeleton(position, source->skeleton, source);
        pose(position, source->nodePoseSet, source);
        single(position, source->firstHand, source);
        single(position, source->secondHand, source);
        array(position, *source, source->markers.data, source->markers.count);
        array(position, *source, source->boneRecords.data, source->boneRecords.count);
    }

    // The root is copied first so that it opens the image, and buildAvatarRootRecordImage relies
    // on this when it casts the start of the block to the root record. A new offset slot in the
    // record needs a call here, or its copy would keep a distance that fits only the source.
    void root(const AvatarRootRecord& source) {
        const uint32_t position = copy(&source, 1);
        skeleton(position, source.skeleton, &source);
        pose(position, source.defaultPose, &source);
        pose(position, source.secondaryPose, &source);
        array(position, source, source.extraWords.data, source.extraWords.count);
        human(position, source.human, &source);
        array(position, source, source.humanToAvatarNode.data, source.humanToAvatarNode.count);
        array(position, source, source.avatarToHumanNode.data, source.avatarToHumanNode.count);
        skeleton(position, source.rootSkeleton, &source);
        pose(position, source.rootNodePoseSet, &source);
        array(position, source, source.rootSkeletonNodeMap.data, source.rootSkeletonNodeMap.count);
    }

private:
    static uint32_t imageSlotOffset(const void* record, const void* slot) {
        return static_cast<uint32_t>(static_cast<const uint8_t*>(slot) - static_cast<const uint8_t*>(record));
    }

    BlobBuilder& builder;
};

} // namespace

// Both skeletons are checked before anything that is measured against them. The result is the
// first damage found, or null when there is none.
const char* findAvatarRecordDamage(const AvatarRootRecord& root) {
    const SkeletonBlob* skeleton = root.skeleton.get();
    if (const char* damage = imageSkeletonDamage(skeleton)) {
        return damage;
    }
    if (const char* damage = imageSkeletonDamage(root.rootSkeleton.get())) {
        return damage;
    }
    for (const NodePoseSet* pose :
         {root.defaultPose.get(), root.secondaryPose.get(), root.rootNodePoseSet.get()}) {
        if (const char* damage = imagePoseDamage(pose)) {
            return damage;
        }
    }
    const uint32_t nodes = imageNodeCount(skeleton);
    // The root node index refers to the main skeleton, not to the root-motion chain.
    if (!imageIndexInside(root.rootNodeIndex, nodes)) {
        return "Avatar constant: the root node index is out of range";
    }
    if (!imageArrayPresent(root.extraWords.begin(), root.extraWords.count)) {
        return "Avatar constant: the bone name hashes are missing for their count";
    }
    const BodyMapDescription* human = root.human.get();
    const uint32_t humanNodes = human != nullptr ? imageNodeCount(human->skeleton.get()) : 0;
    if (human != nullptr) {
        if (const char* damage = imageHumanDamage(*human)) {
            return damage;
        }
    }
    // Each map is checked against the skeleton its entries point into: the human-to-avatar map and
    // the chain map against the avatar's nodes, the avatar-to-human map against the human's.
    // Without a human, humanNodes is 0 and the avatar-to-human map may hold nothing but -1.
    if (const char* damage = imageMapDamage(root.humanToAvatarNode, nodes)) {
        return damage;
    }
    if (const char* damage = imageMapDamage(root.avatarToHumanNode, humanNodes)) {
        return damage;
    }
    return imageMapDamage(root.rootSkeletonNodeMap, nodes);
}

AvatarRootRecord* buildAvatarRootRecordImage(const AvatarRootRecord& root, AnimationAllocator& allocator,
                                             uint32_t& sizeOut) {
    DynamicArray<uint8_t> image(kMemLabelScriptHandlers);
    {
        // The inner scope ends the builder's life before the image's size and bytes are read.
        BlobBuilder builder(&image, 0, 0);
        AvatarImageWriter writer(builder);
        writer.root(root);
    }
    // The size is cleared first, so a failed allocation returns null together with a size of 0.
    sizeOut = 0;
    void* copy = allocator.allocate(image.size(), 16);
    if (copy == nullptr) {
        return nullptr;
    }
    // A plain byte copy is enough because the links are distances within the image. The block is
    // allocated at alignment 16, the largest that the writer asks for.
    std::memcpy(copy, image.data(), image.size());
    sizeOut = static_cast<uint32_t>(image.size());
    return static_cast<AvatarRootRecord*>(copy);
}

} // namespace vireo
