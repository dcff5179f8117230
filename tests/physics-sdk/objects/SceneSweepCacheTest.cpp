// Actor sweeps through a scene's sweep cache: the cache's data is the scene's query region cache, whose
// first cached sweep gathers the static box into its static part and the dynamic shapes into its dynamic
// part; a cached sweep answers what the same sweep without a cache answers (the closed-form fraction of
// the first shape met); a later sweep whose bounds stay inside the region with no pruner changed keeps
// the region; after a dynamic actor moves into the path the dynamic part is refilled, the static part kept,
// and the sweep meets the moved actor; only statics asked for reads only the static part; and a cache the
// scene did not make is refused release with code 1.
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/simulation/QueryRegionCache.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk {
namespace {

class SceneSweepCacheTest : public SdkSceneFixture {
protected:
    static PhysicsActor* addActor(SdkScene* scene, const Vector3& position, ShapeDescriptor& shape,
                                  bool dynamic) {
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&shape);
        BodyDescriptor body;
        if (dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        return scene->createActor(actor);
    }
};

constexpr uint32_t kBothKinds = kSweepStatics | kSweepDynamics;

TEST_F(SceneSweepCacheTest, CachedSweepsMatchUncachedOnesAndRefillTheDynamicPartAfterAnActorMoves) {
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, 0.0f, 0.0f);
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    BoxShapeDescriptor blockShape;
    blockShape.dimensions.set(1.0f, 1.0f, 1.0f);
    PhysicsActor* block = addActor(scene, Vector3{0, 0, 0}, blockShape, false);
    SphereShapeDescriptor ballShape;
    ballShape.radius = 0.5f;
    PhysicsActor* ball = addActor(scene, Vector3{0, 6, 0}, ballShape, true);
    BoxShapeDescriptor crateShape;
    crateShape.dimensions.set(0.5f, 0.5f, 0.5f);
    PhysicsActor* crate = addActor(scene, Vector3{20, 0, 0}, crateShape, true);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(crate, nullptr);
    stepScene(scene, 1.0f / 60.0f);

    SweepCache* cache = scene->createSweepCache();
    ASSERT_NE(cache, nullptr);
    auto* region = static_cast<QueryRegionCache*>(cache->data());
    ASSERT_NE(region, nullptr);
    const Vector3 motion{0, -10, 0};
    const auto sweep = [&](const Vector3& m, uint32_t flags, SweepCache* with, SweepHit& hit) {
        return ball->sweepLinear(m, flags, nullptr, 1, &hit, nullptr, with);
    };

    // The ball's bottom (5.5) meets the block's top (1) after 4.5 of the 10.
    SweepHit cached, plain;
    ASSERT_EQ(sweep(motion, kBothKinds, cache, cached), 1u);
    ASSERT_EQ(sweep(motion, kBothKinds, nullptr, plain), 1u);
    EXPECT_NEAR(cached.fraction, 0.45f, 1e-5f);
    EXPECT_EQ(cached.fraction, plain.fraction);
    EXPECT_EQ(cached.hitShape, block->getShapes()[0]);
    EXPECT_EQ(plain.hitShape, block->getShapes()[0]);
    // The block is the static part; the ball itself (a dynamic shape under its own sweep) the dynamic.
    EXPECT_EQ(region->staticCount, 1u);
    EXPECT_EQ(region->entryCount(), 2u);
    const OrientedBox firstRegion = region->region;
    const RegionStamp firstDynamic = region->dynamicStamp;

    // A shorter sweep stays inside the region: nothing is refilled.
    SweepHit shorter;
    ASSERT_EQ(sweep(Vector3{0, -9, 0}, kBothKinds, cache, shorter), 1u);
    EXPECT_NEAR(shorter.fraction, 4.5f / 9.0f, 1e-5f);
    EXPECT_EQ(region->region.centre.y, firstRegion.centre.y);
    EXPECT_EQ(region->region.extents.y, firstRegion.extents.y);
    EXPECT_EQ(region->entryCount(), 2u);

    // The crate moves between the ball and the block: its top (3.5) is met after 2 of the 10.
    crate->setWorldPosition(Vector3{0, 3, 0});
    stepScene(scene, 1.0f / 60.0f);
    ASSERT_EQ(sweep(motion, kBothKinds, cache, cached), 1u);
    ASSERT_EQ(sweep(motion, kBothKinds, nullptr, plain), 1u);
    EXPECT_NEAR(cached.fraction, 0.2f, 1e-5f);
    EXPECT_EQ(cached.fraction, plain.fraction);
    EXPECT_EQ(cached.hitShape, crate->getShapes()[0]);
    EXPECT_TRUE(region->dynamicStamp.differs(firstDynamic.handle, firstDynamic.modificationCount));
    EXPECT_EQ(region->staticCount, 1u);
    EXPECT_EQ(region->entryCount(), 3u);

    // Statics only: the cached static part, past the crate.
    SweepHit statics;
    ASSERT_EQ(sweep(motion, kSweepStatics, cache, statics), 1u);
    EXPECT_EQ(statics.hitShape, block->getShapes()[0]);
    EXPECT_NEAR(statics.fraction, 0.45f, 1e-5f);

    scene->releaseSweepCache(cache);
    EXPECT_EQ(lastReportCode(), 0);
}

TEST_F(SceneSweepCacheTest, AStaticShapeInTheRegionButOutsideTheFirstSweepIsMetByALaterOneInsideIt) {
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, 0.0f, 0.0f);
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    // The wall's near face (x = 0.53) lies past the first sweep's bounds (x up to 0.5) but within the
    // region's margin of them.
    BoxShapeDescriptor wallShape;
    wallShape.dimensions.set(1.0f, 1.0f, 1.0f);
    PhysicsActor* wall = addActor(scene, Vector3{1.53f, 0, 0}, wallShape, false);
    SphereShapeDescriptor ballShape;
    ballShape.radius = 0.5f;
    PhysicsActor* ball = addActor(scene, Vector3{0, 6, 0}, ballShape, true);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(ball, nullptr);
    stepScene(scene, 1.0f / 60.0f);
    SweepCache* cache = scene->createSweepCache();
    ASSERT_NE(cache, nullptr);
    const Vector3 motion{0, -10, 0};
    SweepHit hit;
    EXPECT_EQ(ball->sweepLinear(motion, kBothKinds, nullptr, 1, &hit, nullptr, cache), 0u);
    // A little to the side the ball's edge passes over the wall's top edge: its centre meets it where
    // 0.48 across leaves sqrt(0.25 - 0.48^2) above the top (1).
    ball->setWorldPosition(Vector3{0.05f, 6, 0});
    stepScene(scene, 1.0f / 60.0f);
    SweepHit plain, cached;
    ASSERT_EQ(ball->sweepLinear(motion, kBothKinds, nullptr, 1, &plain, nullptr, nullptr), 1u);
    const float expected = (6.0f - 1.0f - std::sqrt(0.25f - 0.48f * 0.48f)) / 10.0f;
    EXPECT_NEAR(plain.fraction, expected, 1e-4f);
    ASSERT_EQ(ball->sweepLinear(motion, kBothKinds, nullptr, 1, &cached, nullptr, cache), 1u);
    EXPECT_EQ(cached.hitShape, wall->getShapes()[0]);
    EXPECT_EQ(cached.fraction, plain.fraction);
}

TEST_F(SceneSweepCacheTest, ACacheTheSceneDidNotMakeIsRefusedRelease) {
    SceneDescriptor descriptor;
    SdkScene* first = createScene(descriptor);
    SdkScene* second = createScene(descriptor);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    SweepCache* cache = first->createSweepCache();
    ASSERT_NE(cache, nullptr);
    second->releaseSweepCache(cache);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    const size_t before = reportCount();
    first->releaseSweepCache(cache);
    EXPECT_EQ(reportCount(), before);
    // The scene frees a cache the application never released.
    EXPECT_NE(second->createSweepCache(), nullptr);
}

} // namespace
} // namespace vireo::physicssdk
