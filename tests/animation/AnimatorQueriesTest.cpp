// Covers the animator's queries and evaluation-state access: the neutral answers without a runtime or an
// avatar (human scale 1, foot height 0, no body, no pose, the owner as animation root), the body position
// and rotation stored in the evaluation state (the rotation normalised on read after a non-unit one was
// stored), the evaluation input's pivot weight and flags, the runtime rebuilt on demand, and the clip
// statistics summed over the controller's clips (unresolved ones adding nothing) with the info text; on a
// humanoid, the transforms of human bones (none for a bone the avatar does not map) and their binding.

#include "animation/avatar/HumanBoneCatalogue.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorManager.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "support/AnimatorTestCharacter.h"
#include "support/AnimatorTestController.h"
#include "support/EntityTestWorld.h"
#include "support/HumanoidTestAvatar.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo {
namespace {

// Stands in for the function that registration calls with a frame hook. It drops both arguments,
// so no hook is installed and the tests reach the animator only through direct calls.
void queryTestSetHook(int, AnimatorFrameHook) {}

// Gives each test its own world and job queue. Animators come from animatorOn, which leaves them
// without an avatar, so human answers can only be the neutral ones here.
class AnimatorQueriesTest : public ::testing::Test {
protected:
    // The classes are registered in the callback handed to the world's start. The job queue is
    // created once the world runs, and a failed creation ends the set-up before a test body can
    // use it.
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationClipAssetClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(queryTestSetHook);
            },
            &runClassInitCallbacks);
        ASSERT_NE(createJobQueue(), nullptr);
    }
    // The world goes first, so the job queue still exists while the cleanup callbacks run.
    void TearDown() override {
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    // Builds an active entity with a transform and an animator. Without a controller the animator
    // ends up with no runtime; with one, hasRuntime is already true on return, without an update.
    // clipIds may hold at most as many ids as the builder put clips into the controller, because
    // entries are replaced by index.
    static AnimatorComponent* animatorOn(bool withController, const std::vector<int32_t>& clipIds = {}) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        auto* animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(animator);
        if (withController) {
            auto* controller = static_cast<AnimationControllerAsset*>(
                produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
            AnimatorTestControllerBuilder(*controller).build();
            // The ids overwrite the leading entries and nothing is appended, so the clip count
            // stays the builder's. Two ids change entries 0 and 1 and leave the rest as they were
            // built.
            for (size_t i = 0; i < clipIds.size(); ++i) {
                controller->animationClips[i] = ObjectReference{clipIds[i]};
            }
            // The controller is in place before the entity is activated below, so activation
            // already finds something to play.
            animator->setController(ObjectReference{controller->getInstanceId()});
        }
        entity->activate();
        return animator;
    }
};

// Runs twice: once with nothing to play, once with a controller but still no avatar. The avatar
// queries must give the same neutral answers in both rounds, which shows that a runtime alone does
// not change them.
TEST_F(AnimatorQueriesTest, WithoutARuntimeOrAvatarEveryQueryAnswersItsNeutralValue) {
    for (const bool withController : {false, true}) {
        SCOPED_TRACE(withController);
        AnimatorComponent* animator = animatorOn(withController);
        EXPECT_EQ(animator->hasRuntime(), withController);
        EXPECT_FALSE(animator->hasAvatar());
        EXPECT_FALSE(animator->isHuman());
        EXPECT_FALSE(animator->avatarHasRootMotionNode());
        EXPECT_EQ(animator->getHumanScale(), 1.0f);
        EXPECT_EQ(animator->getFootHeight(true), 0.0f);
        EXPECT_EQ(animator->getFootHeight(false), 0.0f);
        EXPECT_EQ(animator->getSkeletonPose(), nullptr);
        EXPECT_EQ(animator->getBoneTransform(0), nullptr);
        EXPECT_FALSE(animator->isTransformBound(animator->getOwnerTransform()));
        // With no avatar to name another node, the animation root falls back to the owner's own
        // transform.
        EXPECT_EQ(animator->findAnimationRoot(), animator->getOwnerTransform());
        // Body, pivot and input queries are checked for neutral values only in the round without a
        // runtime. With a runtime they read its evaluation records, which the next two tests
        // cover.
        if (!withController) {
            const Vector3 body = animator->getBodyPosition();
            EXPECT_EQ(body.x, 0.0f);
            EXPECT_EQ(body.y, 0.0f);
            EXPECT_EQ(body.z, 0.0f);
            EXPECT_EQ(animator->getBodyRotation().w, 1.0f);
            EXPECT_EQ(animator->getPivotWeight(), 0.0f);
            // There is no evaluation state to store into, so the set is dropped: the read that
            // follows still gives 0, not 1.
            animator->setBodyPosition(Vector3{1.0f, 2.0f, 3.0f});
            EXPECT_EQ(animator->getBodyPosition().x, 0.0f);
            EXPECT_EQ(animator->getInputPivotWeight(), 0.0f);
            // Rebuilding on demand needs a controller. Without one the call answers false and the
            // animator stays without a runtime.
            EXPECT_FALSE(animator->ensureRuntime());
        } else {
            EXPECT_TRUE(animator->ensureRuntime());
            // hasAvatar was false above, yet the definition is not null. A non-null definition
            // therefore does not mean that an avatar was assigned.
            EXPECT_NE(animator->getAvatarDefinition(), nullptr);
        }
    }
}

// Checks the setters against the record they write and not only against the getters, so that the
// place where normalisation happens is pinned down.
TEST_F(AnimatorQueriesTest, TheBodyIsStoredInTheEvaluationStateAndItsRotationReadsNormalised) {
    AnimatorComponent* animator = animatorOn(true);
    ASSERT_TRUE(animator->hasRuntime());
    animator->setBodyPosition(Vector3{1.0f, -2.0f, 3.5f});
    // Refers straight into the runtime's state, so it is valid only as long as this runtime lives.
    // The fourth component carries no position and has to be 0.
    const Float4& stored = animator->getRuntime().evaluationState->body.translation;
    EXPECT_EQ(stored.x, 1.0f);
    EXPECT_EQ(stored.y, -2.0f);
    EXPECT_EQ(stored.z, 3.5f);
    EXPECT_EQ(stored.w, 0.0f);
    // The length is sqrt(3 * 3 + 4 * 4) = 5, so the normalised rotation has y = 3 / 5 = 0.6 and w
    // = 4 / 5 = 0.8.
    const Quaternion raw{0.0f, 3.0f, 0.0f, 4.0f};
    animator->setBodyRotation(raw);
    // The stored y is still 3, not 0.6: the setter keeps the value as given and the getter does
    // the normalising. Code that reads the state directly has to expect a rotation that is not of
    // unit length.
    EXPECT_EQ(animator->getRuntime().evaluationState->body.rotation.y, 3.0f);
    const Quaternion read = animator->getBodyRotation();
    const float length = std::sqrt(read.x * read.x + read.y * read.y + read.z * read.z + read.w * read.w);
    // Normalising rounds, so these compares take a tolerance, while the stored values above are
    // compared exactly.
    EXPECT_NEAR(length, 1.0f, 1e-3f);
    EXPECT_NEAR(read.y, 0.6f, 1e-3f);
    EXPECT_NEAR(read.w, 0.8f, 1e-3f);
}

// Each value is checked twice, in the evaluation input and through its getter. A setter and getter
// that agreed on the wrong field would pass the second check but fail the first.
TEST_F(AnimatorQueriesTest, TheEvaluationInputsPivotWeightAndFlagsReadBackWhatWasSet) {
    AnimatorComponent* animator = animatorOn(true);
    ASSERT_TRUE(animator->hasRuntime());
    animator->setInputPivotWeight(0.25f);
    animator->setInputStabiliseFeet(1);
    animator->setInputSinglePose(1);
    const AnimatorEvaluationInput& input = *animator->getRuntime().evaluationInput;
    EXPECT_EQ(input.pivotWeight, 0.25f);
    EXPECT_EQ(input.stabiliseFeet, 1);
    EXPECT_EQ(input.singlePose, 1);
    EXPECT_EQ(animator->getInputPivotWeight(), 0.25f);
    EXPECT_EQ(animator->getInputStabiliseFeet(), 1);
    EXPECT_EQ(animator->getInputSinglePose(), 1);
}

// Adds up the statistics of two clips by hand and expects the animator to reach the same sums over
// a controller that holds more entries than these two.
TEST_F(AnimatorQueriesTest, ClipStatisticsSumTheControllersResolvedClips) {
    std::vector<int32_t> ids;
    // The sums are added onto this record, so its fields have to start at zero.
    ClipStatistics expected;
    // The node counts differ so that the clips' statistics differ too. Counting one clip twice and
    // missing the other would not give the expected sums.
    for (const uint32_t nodes : {3u, 5u}) {
        auto* clip = static_cast<AnimationClipAsset*>(
            produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        ASSERT_TRUE(fillAnimatorTestClip(*clip, "clip", nodes, 4, 30.0f,
                                         [](uint32_t curve, int32_t frame) { return float(curve + frame); }));
        ClipStatistics own;
        clip->getStatistics(own);
        expected.positionBindings += own.positionBindings;
        expected.totalBindings += own.totalBindings;
        expected.constantSize += own.constantSize;
        expected.curveFloatCount += own.curveFloatCount;
        ids.push_back(clip->getInstanceId());
    }
    // Without this guard, an animator that answered with an empty record could pass if the test
    // clips had no bindings at all.
    ASSERT_GT(expected.positionBindings, 0u);
    // The two ids take entries 0 and 1 of the controller's clips. The remaining entries still
    // count as clips in the info text but must add nothing to the sums.
    AnimatorComponent* animator = animatorOn(true, ids);
    ASSERT_TRUE(animator->hasRuntime());
    const ClipStatistics got = animator->getClipStatistics();
    EXPECT_EQ(got.positionBindings, expected.positionBindings);
    EXPECT_EQ(got.totalBindings, expected.totalBindings);
    EXPECT_EQ(got.constantSize, expected.constantSize);
    EXPECT_EQ(got.curveFloatCount, expected.curveFloatCount);
    EXPECT_EQ(got.rotationBindings, 0u);
    const std::string text = animator->getInfoText().c_str();
    // rfind with position 0 can match only at the very start, so this tests how the text begins.
    // The 6 counts the controller's entries, not just the two clips made here.
    EXPECT_EQ(text.rfind("Clips: 6\n", 0), 0u) << text;
    EXPECT_NE(text.find("position " + std::to_string(expected.positionBindings)), std::string::npos) << text;

    // This animator has no runtime, so its info text is the fixed message, whose length is pinned
    // as well, and its statistics stay at zero.
    const std::string none = animatorOn(false)->getInfoText().c_str();
    EXPECT_EQ(none, kAnimatorNoRuntimeInfoText);
    EXPECT_EQ(none.size(), 15u);
    EXPECT_EQ(animatorOn(false)->getClipStatistics().totalBindings, 0u);
}

// The twenty-bone humanoid of the shared avatar fixture with an animator over the test controller.
class AnimatorHumanQueriesTest : public ::testing::Test {
protected:
    // Builds the bone hierarchy and its name mapping first, then the avatar from both, and only
    // then the animator that uses the avatar. A fatal failure here makes the framework skip the
    // test body, so the tests can rely on the members being set.
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                avatarTestClasses();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(queryTestSetHook);
            },
            &runClassInitCallbacks);
        ASSERT_NE(createJobQueue(), nullptr);
        // The name lists are built before the avatar, whose description refers to human bones by
        // name, and are released in TearDown.
        buildHumanNameLists();
        AvatarBuildDescription description;
        // A parent has to come before its children in the bone table, because
        // transforms[bone.parent] is read while the array is still being filled. A child listed
        // first would be given a null parent.
        for (int i = 0; i < kAvatarTestBoneCount; ++i) {
            const AvatarTestBone& bone = kAvatarTestBones[i];
            auto* entity =
                static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
            // The mapping below uses the same name, and that is what ties a human bone to this
            // node.
            entity->setName(bone.name);
            transforms[i] = static_cast<Transform*>(
                produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
            transforms[i]->reset();
            entity->attachComponent(transforms[i]);
            transforms[i]->localPosition = Vector3{bone.x, bone.y, bone.z};
            if (bone.parent >= 0) {
                ASSERT_TRUE(transforms[i]->setParent(transforms[bone.parent]));
            }
            // A bone without a human name still becomes a node of the hierarchy but gets no
            // mapping.
            if (bone.human != nullptr) {
                HumanBoneMapping mapping;
                mapping.boneName = bone.name;
                mapping.humanName = bone.human;
                description.human.pushBack(mapping);
            }
        }
        avatar = static_cast<AvatarAsset*>(
            produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        String error;
        const uint8_t flags[2] = {1, 0};
        buildAvatarFromDescription(error, *avatar, *transforms[0]->getEntity(), description,
                                   kAvatarBuildHuman, flags);
        ASSERT_STREQ(error.c_str(), "");
        auto* controller = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        AnimatorTestControllerBuilder(*controller).build();
        animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The animator sits on the first bone's entity, the same one the avatar was built from, so
        // the avatar's nodes are found below it.
        transforms[0]->getEntity()->attachComponent(animator);
        // Avatar and controller are both set while the hierarchy is inactive, so activation finds
        // the two together.
        animator->setAvatar(ObjectReference{avatar->getInstanceId()});
        animator->setController(ObjectReference{controller->getInstanceId()});
        for (Transform* transform : transforms) {
            transform->getEntity()->activate();
        }
        ASSERT_TRUE(animator->hasRuntime());
    }
    // Undoes SetUp: the name lists go while the world is still up, and the job queue goes last.
    void TearDown() override {
        releaseHumanNameLists();
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    // Searches the catalogue for the name and gives its index, or -1 if no bone has it. Callers
    // must check for -1, because getBoneTransform answers null for it just as it does for an
    // unmapped bone.
    static int32_t humanBoneIndex(const char* name) {
        for (int32_t bone = 0; bone < humanBodyBoneCount(); ++bone) {
            if (getBodyBoneName(bone) == String(name)) {
                return bone;
            }
        }
        return -1;
    }

    // Holds the nodes in the order of the bone table. The test cases name bones by their index
    // here, so reordering the table changes what they expect.
    Transform* transforms[kAvatarTestBoneCount] = {};
    AvatarAsset* avatar = nullptr;
    AnimatorComponent* animator = nullptr;
};

TEST_F(AnimatorHumanQueriesTest, AHumanBoneGivesTheTransformOfItsNodeAndAnUnmappedOneNone) {
    EXPECT_TRUE(animator->isHuman());
    EXPECT_TRUE(animator->hasAvatar());
    // The scale now comes from the avatar, not from the neutral 1 that an animator without one
    // gives.
    EXPECT_EQ(animator->getHumanScale(), avatar->getHumanScale());
    struct Case {
        const char* humanBone;
        int bone; // index in the test hierarchy, -1 for none
    };
    // The first three are mapped bones at known indices. The last is in the catalogue but has no
    // node in the test hierarchy, so it must give none.
    const Case cases[] = {{"Left Foot", 4}, {"Head", 11}, {"Right Wrist", 19}, {"Jaw", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.humanBone);
        const int32_t index = humanBoneIndex(c.humanBone);
        // Matters most for the unmapped bone: a misspelt name would give -1, getBoneTransform
        // would answer null, and the case would pass for the wrong reason.
        ASSERT_NE(index, -1);
        Transform* expected = c.bone >= 0 ? transforms[c.bone] : nullptr;
        EXPECT_EQ(animator->getBoneTransform(index), expected);
        if (expected != nullptr) {
            EXPECT_TRUE(animator->isTransformBound(expected));
        }
    }
    // Indices on either side of the catalogue's range answer null as well.
    EXPECT_EQ(animator->getBoneTransform(-1), nullptr);
    EXPECT_EQ(animator->getBoneTransform(100000), nullptr);
}

} // namespace
} // namespace vireo
