// The 3D rigid body: its actor in the main or the inactive-body scene and released on destruction, the
// manager's depth buckets and interpolation records.

#include "physics/RigidBody.h"
#include "physics-sdk/api/SdkScene.h"
#include "physics/PhysicsTestWorld.h"
#include "world/components/ObjectDestruction.h"

namespace vireo {
namespace {

using physicssdk::SdkScene;

class RigidBodyTest : public PhysicsTestWorld {
protected:
    static uint32_t mainActorCount() {
        return static_cast<SdkScene*>(getMainPhysicsScene())->getActorCount();
    }
    static uint32_t inactiveActorCount() {
        return static_cast<SdkScene*>(getInactiveBodyScene())->getActorCount();
    }
    static size_t bucketSize(ListNode& head) {
        size_t count = 0;
        for (ListNode* node = head.next; node != &head; node = node->next) {
            ++count;
        }
        return count;
    }
};

TEST_F(RigidBodyTest, ABodyOnAnActiveEntityHasItsActorInTheMainSceneAndLosesItWhenDestroyed) {
    Entity* entity = makeEntity({0.0f, 2.0f, 0.0f});
    auto* body = add<RigidBody>(entity);
    ASSERT_NE(body->getActor(), nullptr);
    EXPECT_TRUE(body->isInMainScene());
    EXPECT_EQ(body->getActor()->userData, body);
    EXPECT_EQ(mainActorCount(), 1u);
    EXPECT_EQ(bucketSize(manager->getBodiesAtDepth(0)), 1u);
    destroyEntityHierarchy(entity);
    EXPECT_EQ(mainActorCount(), 0u);
    EXPECT_EQ(bucketSize(manager->getBodiesAtDepth(0)), 0u);
}

TEST_F(RigidBodyTest, ABodyOnAnInactiveEntityHasItsActorInTheInactiveBodyScene) {
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f}, nullptr, false);
    auto* body = add<RigidBody>(entity);
    ASSERT_NE(body->getActor(), nullptr);
    EXPECT_FALSE(body->isInMainScene());
    EXPECT_EQ(inactiveActorCount(), 1u);
    EXPECT_EQ(mainActorCount(), 0u);
    EXPECT_EQ(bucketSize(manager->getBodiesAtDepth(0)), 0u);
}

TEST_F(RigidBodyTest, ABodyIsLinkedAtTheDepthOfItsTransform) {
    Entity* root = makeEntity();
    Entity* child = makeEntity({0.0f, 0.0f, 0.0f}, root);
    Entity* grandchild = makeEntity({0.0f, 0.0f, 0.0f}, child);
    add<RigidBody>(grandchild);
    EXPECT_EQ(bucketSize(manager->getBodiesAtDepth(2)), 1u);
    EXPECT_EQ(bucketSize(manager->getBodiesAtDepth(0)), 0u);
}

TEST_F(RigidBodyTest, ADepthPastTheDeepestBucketIsReportedAndSharesIt) {
    RigidBodyListNode nodes[3];
    manager->linkBodyAtDepth(kPhysicsBodyDeepestBucket - 1, nodes[0]);
    manager->linkBodyAtDepth(kPhysicsBodyDeepestBucket, nodes[1]);
    manager->linkBodyAtDepth(200, nodes[2]);
    EXPECT_EQ(bucketSize(manager->getBodiesAtDepth(kPhysicsBodyDeepestBucket - 1)), 1u);
    ListNode& deepest = manager->getBodiesAtDepth(kPhysicsBodyDeepestBucket);
    ASSERT_EQ(bucketSize(deepest), 2u);
    // Front insertion: the last linked comes first.
    EXPECT_EQ(deepest.next, &nodes[2]);
    for (RigidBodyListNode& node : nodes) {
        node.unlink();
    }
}

TEST_F(RigidBodyTest, AnInterpolatedBodyHasARecordOnlyInTheMainScene) {
    Entity* entity = makeEntity();
    auto* body = add<RigidBody>(entity);
    EXPECT_EQ(body->getInterpolationRecord(), nullptr);
    body->interpolation = kRigidBodyInterpolate;
    body->updateInterpolationRecord();
    InterpolationRecord* record = body->getInterpolationRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, body);
    EXPECT_EQ(record->skipInterpolation, 1);
    EXPECT_EQ(bucketSize(manager->getInterpolatedBodies()), 1u);
    entity->deactivate(kDeactivateLeftHierarchy);
    EXPECT_FALSE(body->isInMainScene());
    EXPECT_EQ(body->getInterpolationRecord(), nullptr);
    EXPECT_EQ(bucketSize(manager->getInterpolatedBodies()), 0u);
    EXPECT_EQ(bucketSize(manager->getBodiesAtDepth(0)), 0u);
}

} // namespace
} // namespace vireo
