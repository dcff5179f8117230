// libFuzzer entry point for the stored form of an avatar: reads the input as an avatar's stream (either
// byte order) through a block list with small pages. Whatever the bytes, the avatar that comes out either
// holds no constant or a constant whose counts, indices and parent links are all consistent (the damage
// check finds nothing), every human query answers for every bone and dof id without reading outside the
// constant, the constant copies into one image, and the arena holds a few blocks at most: no stored count
// or size sizes an allocation past the bytes present. The seeds are a small human avatar with one hand and
// a generic avatar with a root-motion chain, in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/HumanBoneCatalogue.h"

#include <cstdio>
#include <cstdlib>

namespace vireo {
namespace {

void avatarFuzzCheck(AvatarAsset& avatar) {
    if (avatar.arena.blockCount() > 64) {
        std::abort();
    }
    if (!avatar.hasConstant()) {
        return;
    }
    if (findAvatarRecordDamage(*avatar.constant) != nullptr) {
        std::abort();
    }
    volatile float sum = avatar.getHumanScale();
    for (int32_t bone = -1; bone <= kHumanBoneCount; ++bone) {
        sum = sum + avatar.getBoneLength(bone) + avatar.getBonePreRotation(bone).w +
              avatar.getBoneAxisSign(bone).x + static_cast<float>(avatar.getBoneNodeIndex(bone));
    }
    for (int32_t dof = -1; dof <= kHumanDofCount; ++dof) {
        avatar.setDofRange(dof, -10.0f, 10.0f);
    }
    BlobArena copy;
    uint32_t size = 0;
    if (buildAvatarRootRecordImage(*avatar.constant, copy, size) == nullptr && size != 0) {
        std::abort();
    }
}

// A human of three nodes with one hand, and a generic avatar whose root node has a chain.
void avatarFuzzFill(AvatarAsset& avatar, bool human) {
    BlobArena arena;
    AvatarRootRecord* root = createAvatarRootRecord(arena);
    SkeletonBlob* skeleton = createSkeletonBlob(4, 1, arena);
    for (uint32_t i = 0; i < 4; ++i) {
        skeleton->nodes.get()[i].parentIndex = static_cast<int32_t>(i) - 1;
        skeleton->nodeIds.get()[i] = 0x100u + i;
    }
    skeleton->nodes.get()[2].frameIndex = 0;
    root->skeleton.set(skeleton);
    root->defaultPose.set(createNodePoseSet(skeleton, arena));
    root->secondaryPose.set(createNodePoseSet(skeleton, arena));
    if (human) {
        BodyMapDescription* map = createBodyMapDescription(arena);
        map->skeleton.set(createSkeletonBlob(3, 1, arena));
        map->skeleton.get()->nodes.get()[1].parentIndex = 0;
        map->skeleton.get()->nodes.get()[2].parentIndex = 1;
        map->skeleton.get()->nodes.get()[2].frameIndex = 0;
        map->nodePoseSet.set(createNodePoseSet(map->skeleton.get(), arena));
        map->firstHand.set(createHandNodeIndexes(arena));
        map->firstHand.get()->nodeIndex[0] = 2;
        map->hasFirstHand = 1;
        map->boneNodeIndex[0] = 1;
        root->human.set(map);
        resizeOffsetArray(root->humanToAvatarNode, 3, arena, true);
        resizeOffsetArray(root->avatarToHumanNode, 4, arena, true);
        for (uint32_t i = 0; i < 4; ++i) {
            root->avatarToHumanNode[i] = i < 3 ? static_cast<int32_t>(i) : -1;
            if (i < 3) {
                root->humanToAvatarNode[i] = static_cast<int32_t>(i);
            }
        }
    } else {
        root->rootNodeIndex = 2;
        root->rootSkeleton.set(createSkeletonBlob(3, 0, arena));
        resizeOffsetArray(root->rootSkeletonNodeMap, 3, arena, true);
    }
    avatar.nameTable.addName("hips");
    avatar.installConstant(*root, avatar.nameTable);
}

void avatarFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (const bool human : {false, true}) {
        for (uint8_t selector : {0, 1}) {
            AvatarAsset avatar(kMemLabelDefault, kCreateRegistered);
            avatar.setName("rig");
            avatarFuzzFill(avatar, human);
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                avatar, static_cast<uint8_t>(selector | 0x20u), selector != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "avatar-%d-%u", human ? 1 : 0, selector);
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::avatarFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    AvatarAsset avatar(kMemLabelDefault, kCreateRegistered);
    fuzzReadStoredObject(avatar, data, size);
    avatarFuzzCheck(avatar);
    return 0;
}
