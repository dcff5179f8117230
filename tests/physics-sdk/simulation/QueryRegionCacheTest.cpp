// The query region cache over a real scene's pruners: a fresh cache refills both parts on its first update
// (the static box first, counted, then the dynamic ball); a query box that stays inside the region with
// unchanged pruners refills nothing; a dynamic change alone keeps the static entries and their count;
// triggers and shapes away from the query box are left out; and the swept bounds of a box moved along one
// of its axes have that direction as their first axis and the least aligned box axis as their second.
#include "physics-sdk/simulation/QueryRegionCache.h"
#include "physics-sdk/collision/PrunerObject.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk {
namespace {

class QueryRegionCacheTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, 0.0f, 0.0f);
        m_scene = createScene(descriptor);
        ASSERT_NE(m_scene, nullptr);
    }
    PhysicsActor* addActor(const Vector3& position, ShapeDescriptor& shape, bool dynamic) {
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&shape);
        BodyDescriptor body;
        if (dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        PhysicsActor* made = m_scene->createActor(actor);
        stepScene(m_scene, 1.0f / 60.0f);
        return made;
    }
    static OrientedBox queryBox(const Vector3& centre, float half) {
        Matrix3x3 identity;
        identity.setIdentity();
        OrientedBox out;
        return out.set(centre, Vector3{half, half, half}, identity);
    }
    static ShapeCore* shapeOf(const QueryRegionCache& cache, uint32_t i) {
        return static_cast<ShapeCore*>(static_cast<PrunerObject*>(cache.entry(i))->owner);
    }
    SdkScene* m_scene = nullptr;
};

TEST_F(QueryRegionCacheTest, AFreshCacheRefillsBothPartsStaticFirstAndLeavesOutTriggersAndFarShapes) {
    BoxShapeDescriptor box;
    box.dimensions.set(1, 1, 1);
    addActor(Vector3{0, 0, 0}, box, false);
    BoxShapeDescriptor far;
    far.dimensions.set(1, 1, 1);
    addActor(Vector3{50, 0, 0}, far, false);
    BoxShapeDescriptor trigger;
    trigger.dimensions.set(1, 1, 1);
    trigger.flags = kShapeFlagTriggerEnter;
    addActor(Vector3{0.5f, 0, 0}, trigger, false);
    SphereShapeDescriptor ball;
    ball.radius = 0.5f;
    addActor(Vector3{1.5f, 1.5f, 0}, ball, true);
    QueryRegionCache cache(m_scene->getLowLevelScene());
    cache.update(queryBox(Vector3{1, 1, 0}, 1.0f), nullptr);
    ASSERT_EQ(cache.entryCount(), 2u);
    EXPECT_EQ(cache.staticCount, 1u);
    EXPECT_EQ(shapeOf(cache, 0)->getKind(), static_cast<uint32_t>(kShapeBox));
    EXPECT_EQ(shapeOf(cache, 1)->getKind(), static_cast<uint32_t>(kShapeSphere));
}

TEST_F(QueryRegionCacheTest, AQueryInsideTheRegionWithUnchangedPrunersRefillsNothing) {
    BoxShapeDescriptor box;
    box.dimensions.set(1, 1, 1);
    addActor(Vector3{0, 0, 0}, box, false);
    QueryRegionCache cache(m_scene->getLowLevelScene());
    const OrientedBox region = queryBox(Vector3{0, 0, 0}, 10.0f);
    cache.update(queryBox(Vector3{0, 0, 0}, 1.0f), &region);
    ASSERT_EQ(cache.entryCount(), 1u);
    // Emptied by hand: only a refill would bring the box back.
    cache.entries.clear();
    cache.update(queryBox(Vector3{2, 0, 0}, 1.0f), nullptr);
    EXPECT_EQ(cache.entryCount(), 0u);
    // Leaving the region refills.
    cache.update(queryBox(Vector3{0, 0, 0}, 11.0f), nullptr);
    EXPECT_EQ(cache.entryCount(), 1u);
}

TEST_F(QueryRegionCacheTest, ADynamicChangeAloneKeepsTheStaticEntriesAndTheirCount) {
    BoxShapeDescriptor box;
    box.dimensions.set(1, 1, 1);
    addActor(Vector3{0, 0, 0}, box, false);
    QueryRegionCache cache(m_scene->getLowLevelScene());
    const OrientedBox region = queryBox(Vector3{0, 0, 0}, 10.0f);
    const OrientedBox query = queryBox(Vector3{0, 0, 0}, 2.0f);
    cache.update(query, &region);
    ASSERT_EQ(cache.staticCount, 1u);
    void* staticEntry = cache.entry(0);
    SphereShapeDescriptor ball;
    ball.radius = 0.5f;
    addActor(Vector3{1.5f, 0, 0}, ball, true);
    cache.update(query, &region);
    ASSERT_EQ(cache.entryCount(), 2u);
    EXPECT_EQ(cache.staticCount, 1u);
    EXPECT_EQ(cache.entry(0), staticEntry);
    EXPECT_EQ(shapeOf(cache, 1)->getKind(), static_cast<uint32_t>(kShapeSphere));
}

TEST(SweptOrientedBoxBoundsTest, AlongABoxAxisTheFirstAxisIsTheMotionAndTheSecondTheLeastAlignedBoxAxis) {
    const float angle = 0.3f;
    Matrix3x3 rotation;
    rotation.fromQuaternion(Quaternion{0, 0, std::sin(angle / 2), std::cos(angle / 2)});
    OrientedBox box;
    box.set(Vector3{1, 2, 3}, Vector3{1, 0.5f, 0.25f}, rotation);
    Vector3 axes[3];
    for (int i = 0; i < 3; ++i) {
        rotation.columnInto(i, axes[i]);
    }
    // Straight along the box's x axis: y and z are both perpendicular to it, and the lower index wins.
    OrientedBox swept;
    sweptOrientedBoxBounds(swept, box, axes[0], 4.0f);
    Vector3 first, second;
    swept.rotation.columnInto(0, first);
    swept.rotation.columnInto(1, second);
    EXPECT_NEAR(first.dot(axes[0]), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(second.dot(axes[1])), 1.0f, 1e-6f);
    // Half the sweep added along the motion, the centre moved half way.
    EXPECT_NEAR(swept.extents.x, 1.0f + 2.0f, 1e-5f);
    EXPECT_NEAR(swept.centre.x, 1.0f + 2.0f * axes[0].x, 1e-5f);
    // Tilted toward y: z is now the least aligned.
    Vector3 tilted{axes[0].x + 0.2f * axes[1].x, axes[0].y + 0.2f * axes[1].y, axes[0].z + 0.2f * axes[1].z};
    tilted.normalize();
    sweptOrientedBoxBounds(swept, box, tilted, 4.0f);
    swept.rotation.columnInto(0, first);
    swept.rotation.columnInto(1, second);
    EXPECT_NEAR(first.dot(tilted), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(second.dot(axes[2])), 1.0f, 1e-6f);
}

} // namespace
} // namespace vireo::physicssdk
