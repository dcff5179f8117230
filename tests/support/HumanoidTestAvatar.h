#pragma once
// A twenty-bone humanoid test hierarchy (the rig root, the pelvis, two legs of three, the back, the head
// and two arms of four) as entities in a test world, with the human bone mapping of each bone, and a
// fixture that builds avatars from it. The avatar and clip classes are registered in the world.

#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarBuilder.h"
#include "animation/avatar/HumanBoneCatalogue.h"
#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "support/EntityTestWorld.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

namespace vireo {

struct AvatarTestBone {
    const char* name;
    int parent;
    float x, y, z;
    const char* human; // the human bone it maps, or null
};

// Twenty bones: the rig root, the pelvis, two legs of three, the back, the head and two arms of four.
constexpr AvatarTestBone kAvatarTestBones[] = {
    {"rig", -1, 0, 0, 0, nullptr},
    {"hips", 0, 0, 1, 0, "Pelvis"},
    {"thigh.L", 1, 0.1f, 0, 0, "Left Thigh"},
    {"shin.L", 2, 0, -0.5f, 0, "Left Shin"},
    {"foot.L", 3, 0, -0.4f, 0, "Left Foot"},
    {"thigh.R", 1, -0.1f, 0, 0, "Right Thigh"},
    {"shin.R", 5, 0, -0.5f, 0, "Right Shin"},
    {"foot.R", 6, 0, -0.4f, 0.3f, "Right Foot"},
    {"spine", 1, 0, 0.2f, 0, "Lower Back"},
    {"chest", 8, 0, 0.2f, 0, "Upper Back"},
    {"neck", 9, 0, 0.2f, 0, "Neck"},
    {"head", 10, 0, 0.1f, 0, "Head"},
    {"collar.L", 9, 0.05f, 0.15f, 0, "Left Collar"},
    {"arm.L", 12, 0.15f, 0, 0, "Left Upper Arm"},
    {"forearm.L", 13, 0.3f, 0, 0, "Left Forearm"},
    {"hand.L", 14, 0.25f, 0, 0, "Left Wrist"},
    {"collar.R", 9, -0.05f, 0.15f, 0, "Right Collar"},
    {"arm.R", 16, -0.15f, 0, 0, "Right Upper Arm"},
    {"forearm.R", 17, -0.3f, 0, 0, "Right Forearm"},
    {"hand.R", 18, -0.25f, 0, 0, "Right Wrist"},
};
constexpr int kAvatarTestBoneCount = 20;

inline void avatarTestClasses() {
    registerAvatarAssetClass();
    registerAnimationClipAssetClass();
}

// The twenty bones as inactive entities named after them, each with its transform, and the human bone of
// each mapped bone in description. The entity world must be running.
inline void buildHumanoidTestHierarchy(Entity* (&entities)[kAvatarTestBoneCount],
                                       Transform* (&transforms)[kAvatarTestBoneCount],
                                       AvatarBuildDescription& description) {
    for (int i = 0; i < kAvatarTestBoneCount; ++i) {
        const AvatarTestBone& bone = kAvatarTestBones[i];
        entities[i] =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entities[i]->setName(bone.name);
        transforms[i] = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transforms[i]->reset();
        entities[i]->attachComponent(transforms[i]);
        transforms[i]->localPosition = Vector3{bone.x, bone.y, bone.z};
        if (bone.parent >= 0) {
            ASSERT_TRUE(transforms[i]->setParent(transforms[bone.parent]));
        }
    }
    for (const AvatarTestBone& bone : kAvatarTestBones) {
        if (bone.human != nullptr) {
            HumanBoneMapping mapping;
            mapping.boneName = bone.name;
            mapping.humanName = bone.human;
            description.human.pushBack(mapping);
        }
    }
}

// An avatar built from the hierarchy below root by the description in mode; error receives the build's.
inline AvatarAsset* buildHumanoidTestAvatar(Entity& root, const AvatarBuildDescription& description,
                                            int32_t mode, String& error) {
    auto* asset = static_cast<AvatarAsset*>(
        produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    const uint8_t flags[2] = {1, 0};
    buildAvatarFromDescription(error, *asset, root, description, mode, flags);
    return asset;
}

class HumanoidTestAvatar : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(classesStep(), handlersStep());
        buildHumanNameLists();
        buildHumanoidTestHierarchy(entities, transforms, description);
    }
    void TearDown() override {
        releaseHumanNameLists();
        stopEntityTestWorld(cleanupStep());
    }
    // A fixture that needs more of the program (its classes, message handlers, their clean-up) names them.
    virtual EntityTestWorldStep classesStep() const { return avatarTestClasses; }
    virtual EntityTestWorldStep handlersStep() const { return nullptr; }
    virtual EntityTestWorldStep cleanupStep() const { return nullptr; }

    template <typename T> T* make() {
        return static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    Entity* makeEntity(const char* name, Transform*& transform) {
        Entity* entity = make<Entity>();
        entity->setName(name);
        transform = make<Transform>();
        transform->reset();
        entity->attachComponent(transform);
        return entity;
    }
    AvatarAsset* build(int32_t mode, String& error) {
        return buildHumanoidTestAvatar(*entities[0], description, mode, error);
    }
    AvatarAsset* buildHuman() {
        String error;
        AvatarAsset* asset = build(kAvatarBuildHuman, error);
        EXPECT_STREQ(error.c_str(), "");
        return asset;
    }
    int32_t nodeOf(const AvatarAsset& asset, const char* path) const {
        return findSkeletonNodeById(asset.constant->skeleton.get(), crc32OfString(path));
    }

    Entity* entities[kAvatarTestBoneCount] = {};
    Transform* transforms[kAvatarTestBoneCount] = {};
    AvatarBuildDescription description;
};

} // namespace vireo
