// Covers the animator's queries and evaluation-state access: the neutral answers without a runtime or an
// avatar (human scale 1, foot height 0, no body, no pose, the owner as animation root), the body position
// and rotation stored in the evaluation state (the rotation normalised on read after a non-unit one was
// stored), the evaluation input's pivot weight and flags, and the runtime rebuilt on demand.

#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorManager.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "support/AnimatorTestController.h"
#include "support/EntityTestWorld.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

void queryTestSetHook(int, AnimatorFrameHook) {}

class AnimatorQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(queryTestSetHook);
            },
            &runClassInitCallbacks);
        ASSERT_NE(createJobQueue(), nullptr);
    }
    void TearDown() override {
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    static AnimatorComponent* animatorOn(bool withController) {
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
            animator->setController(ObjectReference{controller->getInstanceId()});
        }
        entity->activate();
        return animator;
    }
};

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
        EXPECT_EQ(animator->findAnimationRoot(), animator->getOwnerTransform());
        if (!withController) {
            const Vector3 body = animator->getBodyPosition();
            EXPECT_EQ(body.x, 0.0f);
            EXPECT_EQ(body.y, 0.0f);
            EXPECT_EQ(body.z, 0.0f);
            EXPECT_EQ(animator->getBodyRotation().w, 1.0f);
            EXPECT_EQ(animator->getPivotWeight(), 0.0f);
            animator->setBodyPosition(Vector3{1.0f, 2.0f, 3.0f});
            EXPECT_EQ(animator->getBodyPosition().x, 0.0f);
            EXPECT_EQ(animator->getInputPivotWeight(), 0.0f);
            EXPECT_FALSE(animator->ensureRuntime());
        } else {
            EXPECT_TRUE(animator->ensureRuntime());
            EXPECT_NE(animator->getAvatarDefinition(), nullptr);
        }
    }
}

TEST_F(AnimatorQueriesTest, TheBodyIsStoredInTheEvaluationStateAndItsRotationReadsNormalised) {
    AnimatorComponent* animator = animatorOn(true);
    ASSERT_TRUE(animator->hasRuntime());
    animator->setBodyPosition(Vector3{1.0f, -2.0f, 3.5f});
    const Float4& stored = animator->getRuntime().evaluationState->body.translation;
    EXPECT_EQ(stored.x, 1.0f);
    EXPECT_EQ(stored.y, -2.0f);
    EXPECT_EQ(stored.z, 3.5f);
    EXPECT_EQ(stored.w, 0.0f);
    const Quaternion raw{0.0f, 3.0f, 0.0f, 4.0f};
    animator->setBodyRotation(raw);
    EXPECT_EQ(animator->getRuntime().evaluationState->body.rotation.y, 3.0f);
    const Quaternion read = animator->getBodyRotation();
    const float length = std::sqrt(read.x * read.x + read.y * read.y + read.z * read.z + read.w * read.w);
    EXPECT_NEAR(length, 1.0f, 1e-3f);
    EXPECT_NEAR(read.y, 0.6f, 1e-3f);
    EXPECT_NEAR(read.w, 0.8f, 1e-3f);
}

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

} // namespace
} // namespace vireo
