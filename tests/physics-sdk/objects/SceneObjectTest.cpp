// The scene object and its small facilities: the id pool (smallest freed id first, the highest id in
// use), the profiling zones (a zone entered under two parents ends with parent -1, a child's time counted
// in its parent), the scene arrays (a resize fitting the storage, the pair lists that broadcast takes),
// the bounds walls (each face on its plane, the inside free and the outside solid, so a sphere at the
// centre of walled bounds touches none of them), the built-in threads' processors (mask 0b1010 and three
// threads: 1, 3, then 0), and a scene made by the root: one material after attachment, a limit of 25000
// actors reserving room for 10000, the ground and bounds planes made as static plane actors in their
// order (none without a bounds box), its worker and background threads, and its release.
#include "physics-sdk/objects/SdkScene.h"

#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SceneArrays.h"
#include "physics-sdk/objects/SceneIdPool.h"
#include "physics-sdk/objects/SceneProfileZones.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "support/PhysicsActorDoubles.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk {

namespace {

using SceneObjectTest = SdkSceneFixture;

float sceneObjectPlaneValue(const BoundsPlane& plane, const Vector3& p) {
    return plane.normal.x * p.x + plane.normal.y * p.y + plane.normal.z * p.z + plane.distance;
}

} // namespace

TEST(SceneIdPoolTest, FreedIdsComeBackSmallestFirstAndTheHighestInUseSkipsFreedOnes) {
    ObjectLayerTestEnvironment environment;
    ASSERT_TRUE(environment.ready());
    IdPool pool;
    EXPECT_EQ(pool.allocate(), 0u);
    EXPECT_EQ(pool.allocate(), 1u);
    pool.free(0);
    EXPECT_EQ(pool.allocate(), 0u);
    pool.free(1);
    EXPECT_EQ(pool.highestInUse(), 0);
    pool.free(0);
    EXPECT_EQ(pool.highestInUse(), -1);
    for (uint32_t id : {5u, 2u, 9u}) {
        (void)id;
        pool.allocate();
    }
    // Ids 0 and 1 came back (smallest first), then 2 was new.
    EXPECT_EQ(pool.issuedCount(), 3u);
    pool.free(2);
    pool.free(0);
    EXPECT_EQ(pool.allocate(), 0u);
    EXPECT_EQ(pool.allocate(), 2u);
    EXPECT_EQ(pool.allocate(), 3u);
}

TEST(SceneProfileZonesTest, AZoneEnteredUnderTwoParentsEndsWithNoParentAndChildTimeReachesTheParent) {
    ObjectLayerTestEnvironment environment;
    ASSERT_TRUE(environment.ready());
    ProfileZoneTable table;
    ASSERT_TRUE(table.setZoneCount(3));
    table.nameZone("test: outer", 0);
    table.nameZone("test: other", 1);
    table.nameZone("test: inner", 2);
    EXPECT_NE(table.zoneId(0), kSceneZoneUnnamed);
    table.enter(0);
    table.enter(2);
    table.leave(2);
    table.leave(0);
    ASSERT_NE(table.threadRecord(2), nullptr);
    EXPECT_EQ(table.threadRecord(2)->parent, 0);
    EXPECT_EQ(table.threadRecord(2)->depth, 1u);
    EXPECT_EQ(table.threadRecord(0)->parent, 3) << "the root record's index is the zone count";
    EXPECT_EQ(table.threadRecord(0)->childTime, table.threadRecord(2)->selfTime);
    table.enter(1);
    table.enter(2);
    table.leave(2);
    table.leave(1);
    EXPECT_EQ(table.threadRecord(2)->parent, kSceneZoneParentMixed);
    EXPECT_EQ(table.threadRecord(2)->count, 2u);
    EXPECT_EQ(table.threadRecord(1)->firstOrder, 2u);
    table.enter(7); // past the zones: nothing
    EXPECT_EQ(table.threadRecord(7), nullptr);
}

TEST(SceneArraysTest, AResizeFitsTheStorageAndPairListsTakeEveryBroadcastPair) {
    ObjectLayerTestEnvironment environment;
    ASSERT_TRUE(environment.ready());
    SceneArray<uint32_t> words;
    ASSERT_TRUE(words.resizeFitted(10, 7u));
    ASSERT_TRUE(words.resizeFitted(3, 0u));
    EXPECT_EQ(words.size(), 3u);
    EXPECT_EQ(words.capacity(), 3u);
    EXPECT_EQ(words[2], 7u);
    ASSERT_TRUE(words.resizeFitted(0, 0u));
    EXPECT_EQ(words.capacity(), 0u);
    SceneArray<uint16_t> halves;
    ASSERT_TRUE(halves.insert(0, 4, 9));
    EXPECT_EQ(halves.capacity(), 8u) << "short storage grows to twice the new size";
    EXPECT_TRUE(halves.removeValue(9));
    EXPECT_FALSE(halves.removeValue(3));
    EXPECT_EQ(halves.size(), 3u);

    ScenePairListSet lists;
    ScenePairList* first = lists.add();
    ScenePairList* second = lists.add();
    ScenePairList* third = lists.add();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(lists.broadcast({1, 2}), 3u);
    lists.remove(first);
    EXPECT_EQ(lists.at(0), third) << "the last list takes the removed one's place";
    EXPECT_EQ(lists.broadcast({3, 4}), 2u);
    ASSERT_EQ(second->size(), 2u);
    EXPECT_EQ((*second)[1].first, 3u);
    EXPECT_EQ((*second)[1].second, 4u);
}

TEST(SceneBoundsPlanesTest, EachWallHoldsItsFaceLeavesTheInsideFreeAndMakesTheOutsideSolid) {
    const MinMaxBox box{{-4.0f, 1.0f, -2.0f}, {6.0f, 9.0f, 3.0f}};
    BoundsPlane planes[6];
    computeBoundsPlanes(box, planes);
    const Vector3 expectedNormals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    // The face each wall passes through: the largest x for the -x normal, and so on.
    const Vector3 faceCorners[6] = {{6, 1, -2}, {-4, 9, 3}, {-4, 9, 3}, {6, 1, -2}, {6, 1, 3}, {-4, 9, -2}};
    const Vector3 centre{1.0f, 5.0f, 0.5f};
    const float radius = 0.5f;
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(planes[i].normal.x, expectedNormals[i].x);
        EXPECT_EQ(planes[i].normal.y, expectedNormals[i].y);
        EXPECT_EQ(planes[i].normal.z, expectedNormals[i].z);
        EXPECT_EQ(sceneObjectPlaneValue(planes[i], faceCorners[i]), 0.0f);
        // The sphere at the centre is clear of every wall: no contact.
        EXPECT_GT(sceneObjectPlaneValue(planes[i], centre), radius);
        // A point just past the wall's face is on its solid side.
        const Vector3 outside{faceCorners[i].x - 0.1f * planes[i].normal.x,
                              faceCorners[i].y - 0.1f * planes[i].normal.y,
                              faceCorners[i].z - 0.1f * planes[i].normal.z};
        EXPECT_LT(sceneObjectPlaneValue(planes[i], outside), 0.0f);
    }
}

TEST(SceneThreadProcessorsTest, TheCursorMovesToTheNextSetBitAndWrapsPastBitThirtyOne) {
    uint32_t processors[4] = {};
    assignThreadProcessors(0b1010, 3, processors);
    EXPECT_EQ(processors[0], 1u);
    EXPECT_EQ(processors[1], 3u);
    EXPECT_EQ(processors[2], 0u);
    assignThreadProcessors(0, 4, processors);
    EXPECT_EQ(processors[3], 3u) << "a zero mask stands for all 32 processors";
    assignThreadProcessors(0x80000000u, 2, processors);
    EXPECT_EQ(processors[0], 31u);
    EXPECT_EQ(processors[1], 0u);
}

TEST_F(SceneObjectTest, ASceneFromTheRootCountsItsDefaultMaterialAndReservesAtMostTenThousandActors) {
    const SceneCapacities limits{25000, 1, 2, 3, 4};
    SceneDescriptor descriptor;
    descriptor.limits = &limits;
    descriptor.userData = 0x5151;
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getMaterialCount(), 1u);
    EXPECT_EQ(scene->getActorCapacity(), kSceneActorReserveLimit);
    EXPECT_TRUE(scene->hasLimits());
    EXPECT_EQ(scene->getUserData(), 0x5151u);
    EXPECT_EQ(scene->getSdk(), m_root);
    EXPECT_EQ(scene->getStatistics().owner, scene);
    EXPECT_EQ(scene->getProfileZones().zoneCount(), kSdkSceneZoneCount);
    SceneDescriptor copy;
    ASSERT_TRUE(scene->copyDescriptor(copy));
    EXPECT_EQ(copy.limits->maxActors, 25000u);
    EXPECT_NE(copy.limits, &limits) << "the scene keeps its own copy";
}

TEST_F(SceneObjectTest, WorkerAndBackgroundThreadsRunTheBuiltInSchedulersTasksUntilTheSceneGoes) {
    SceneDescriptor descriptor;
    descriptor.workerThreadCount = 2;
    descriptor.backgroundThreadCount = 1;
    descriptor.workerAffinity = 0b1010;
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getRunningWorkerCount(), 2u);
    EXPECT_EQ(scene->getRunningBackgroundCount(), 1u);
    struct CountingTask final : SceneTask {
        std::atomic<int> runs{0};
        void run() override { runs.fetch_add(1); }
    } first, second;
    SceneTaskQueue& scheduler = scene->getBuiltInScheduler();
    scheduler.resume();
    ASSERT_TRUE(scheduler.pushFirst(&first));
    ASSERT_TRUE(scheduler.pushSecond(&second));
    scheduler.drainFirst();
    scheduler.drainSecond();
    EXPECT_EQ(first.runs.load(), 1);
    EXPECT_EQ(second.runs.load(), 1);
    m_root->releaseScene(scene);
    EXPECT_EQ(m_root->getSceneCount(), 0u);
}

// A scene built directly, with an object core of the object layer's test doubles, so that the planes it
// makes can be read back.
class SceneObjectPlanesTest : public testing::Test {
protected:
    ObjectLayerTestEnvironment m_environment;
    testing_actors::DoubleSceneCore m_core;
};

TEST_F(SceneObjectPlanesTest, TheGroundAndBoundsPlanesAreStaticPlaneActorsInTheirOrder) {
    ASSERT_TRUE(m_environment.ready());
    const MinMaxBox box{{-5.0f, 0.0f, -5.0f}, {5.0f, 10.0f, 5.0f}};
    SceneDescriptor descriptor;
    descriptor.sceneBoundsBox = &box;
    descriptor.addBoundsPlanes = 1;
    descriptor.addGroundPlane = 1;
    {
        SdkScene scene(nullptr);
        scene.setObjectCore(&m_core);
        ASSERT_TRUE(scene.initFromDescriptor(descriptor));
        ASSERT_EQ(scene.getActorCount(), 7u);
        EXPECT_EQ(scene.getStatistics().actorCount, 7u);
        EXPECT_EQ(scene.getStatistics().dynamicActorCount, 0u);
        ASSERT_EQ(m_core.shapeRecords.size(), 7u);
        EXPECT_EQ(m_core.shapeRecords[0].planeNormal.y, 1.0f);
        EXPECT_EQ(m_core.shapeRecords[0].planeNegatedDistance, 0.0f);
        EXPECT_EQ(m_core.shapeRecords[0].flags & kShapeFlagBoundsWall, 0u);
        BoundsPlane planes[6];
        computeBoundsPlanes(box, planes);
        for (uint32_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const api::ShapeCoreRecord& record = m_core.shapeRecords[i + 1];
            EXPECT_EQ(record.kind, kShapePlane);
            EXPECT_EQ(record.planeNormal.x, planes[i].normal.x);
            EXPECT_EQ(record.planeNormal.y, planes[i].normal.y);
            EXPECT_EQ(record.planeNormal.z, planes[i].normal.z);
            // The core's form of the plane is the wall's.
            EXPECT_EQ(record.planeNegatedDistance, planes[i].distance);
            EXPECT_NE(record.flags & kShapeFlagBoundsWall, 0u);
            EXPECT_FALSE(scene.getActor(i + 1)->isDynamic());
        }
        EXPECT_EQ(scene.lastChange().kind, kSceneChangeActorCreated);
        EXPECT_EQ(scene.lastChange().subject, scene.getActor(6));
    }
    EXPECT_EQ(m_core.liveCores(), 0) << "the scene released its actors";
}

TEST_F(SceneObjectPlanesTest, BoundsPlanesWithoutABoundsBoxMakeNothing) {
    ASSERT_TRUE(m_environment.ready());
    SceneDescriptor descriptor;
    descriptor.addBoundsPlanes = 1;
    SdkScene scene(nullptr);
    scene.setObjectCore(&m_core);
    ASSERT_TRUE(scene.initFromDescriptor(descriptor));
    EXPECT_EQ(scene.getActorCount(), 0u);
    EXPECT_TRUE(m_environment.takeCodes().empty());
}

} // namespace vireo::physicssdk
