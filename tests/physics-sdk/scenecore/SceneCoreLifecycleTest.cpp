// Covers a scene core made by the scene interface's factory with a low-level scene of its own: the factory
// initialises a scene whose low-level scene came up and destroys one whose low-level scene refused (one
// material, nothing left behind); a thousand created and released scenes leave no block behind; the
// low-level parameters across the up axis as a table; the dynamic pruner budget's rule as a table; the time
// step, the bounds-handle forwards and the profiling zones (the fixed scene zones, then the low-level
// scene's own); a new body sizes the pair manager for the scene's objects.

#include "GeometryTestScene.h"
#include "physics-sdk/collision/DynamicTreePruner.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/objects/SceneCoreFactory.h"
#include "physics-sdk/scenecore/ScenePairManager.h"

#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

using SceneCoreLifecycleTest = FactorySceneTest;

TEST_F(SceneCoreLifecycleTest, TheFactoryInitialisesASceneWithItsOwnLowLevelSceneAndReleaseFreesIt) {
    const size_t before = allocator.liveBlocks();
    SceneCoreDescriptor descriptor;
    descriptor.gravity.set(0.0f, -9.81f, 0.0f);
    descriptor.pairManagerValueA = 7;
    descriptor.pairManagerValueB = 8;
    descriptor.pruningValue = 9;
    SceneCore* scene = createSceneCoreObject(descriptor, 1);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isInitialised());
    EXPECT_TRUE(scene->hasLowLevelScene());
    EXPECT_NE(findSceneByHandle(scene->getLowLevelScene()), nullptr);
    EXPECT_EQ(scene->getGravity().y, -9.81f);
    EXPECT_EQ(scene->getPairManagerValueA(), 7u);
    EXPECT_EQ(scene->getPairManagerValueB(), 8u);
    EXPECT_EQ(scene->getPruningValue(), 9u);
    EXPECT_EQ(scene->getMaterialCount(), 1u);
    const LowLevelHandle lowLevel = scene->getLowLevelScene();
    SceneCore::release(scene);
    EXPECT_EQ(findSceneByHandle(lowLevel), nullptr);
    EXPECT_EQ(allocator.liveBlocks(), before);
    SceneCore::release(nullptr);
}

TEST_F(SceneCoreLifecycleTest, ANewBodySizesThePairManagerForEveryObjectOfTheScene) {
    SceneCore* scene = createSceneCoreObject(SceneCoreDescriptor{}, 0);
    ASSERT_NE(scene, nullptr);
    ScenePairManager* pairs = scene->getPairManager();
    ASSERT_NE(pairs, nullptr);
    const BodyCoreDescriptor descriptor = awakeDescriptor();
    for (uint32_t n = 1; n <= 4; ++n) {
        ASSERT_NE(scene->createBody(descriptor), nullptr);
        // The scene's actors: its world actor and the bodies made so far.
        EXPECT_EQ(scene->actorIds.liveCount(), n + 1);
        EXPECT_GE(pairs->interactions.capacity(), n + 1) << "after body " << n;
    }
    SceneCore::release(scene);
}

TEST_F(SceneCoreLifecycleTest, ARefusedLowLevelSceneLeavesOneMaterialAndTheFactoryAnswersNullLeavingNothing) {
    // Every slot of the low-level scene table taken: the next low-level scene is refused.
    std::vector<LowLevelHandle> taken;
    for (uint32_t i = 0; i < kLowLevelSceneSlots; ++i) {
        const LowLevelHandle handle = lowLevelCreateScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        if (handle == 0) {
            break;
        }
        taken.push_back(handle);
    }
    const size_t before = allocator.liveBlocks();
    {
        SceneCore refused{SceneCoreDescriptor{}};
        EXPECT_FALSE(refused.hasLowLevelScene());
        EXPECT_EQ(refused.getMaterialCount(), 1u);
        EXPECT_EQ(refused.profiler, nullptr);
    }
    EXPECT_EQ(createSceneCoreObject(SceneCoreDescriptor{}, 1), nullptr);
    EXPECT_EQ(allocator.liveBlocks(), before);
    for (LowLevelHandle handle : taken) {
        lowLevelReleaseScene(handle);
    }
}

TEST_F(SceneCoreLifecycleTest, AThousandFactoryScenesWithBodiesAndMaterialsLeaveNoBlockBehind) {
    const size_t before = allocator.liveBlocks();
    for (int round = 0; round < 1000; ++round) {
        SceneCore* scene = createSceneCoreObject(SceneCoreDescriptor{}, 0);
        ASSERT_NE(scene, nullptr);
        BodyCoreDescriptor body = awakeDescriptor();
        ASSERT_NE(scene->createBody(body), nullptr);
        uint16_t index = 0;
        ASSERT_NE(scene->createMaterial(MaterialCoreDescriptor{}, index), nullptr);
        SceneCore::release(scene);
    }
    EXPECT_EQ(allocator.liveBlocks(), before);
}

TEST_F(SceneCoreLifecycleTest, TheLowLevelExtentsAreTheWorldsHalfExtentsAcrossTheUpAxis) {
    // Half extents 1, 2, 3 on x, y, z; the two axes across each up axis in the order the low level takes.
    struct Case {
        int32_t upAxis;
        float first;
        float second;
    };
    const Case cases[] = {{0, 2.0f, 3.0f}, {1, 3.0f, 1.0f}, {2, 1.0f, 2.0f}};
    for (const Case& c : cases) {
        SceneCoreDescriptor descriptor;
        descriptor.worldBounds.set(-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f);
        descriptor.upAxis = c.upAxis;
        descriptor.lowLevelParameter9 = 19;
        descriptor.lowLevelParameter10 = 20;
        SceneCore scene(descriptor);
        ASSERT_TRUE(scene.hasLowLevelScene());
        EXPECT_EQ(scene.lowLevelParameters[0], static_cast<uint32_t>(c.upAxis));
        EXPECT_EQ(scene.lowLevelParameters[1], 19u);
        EXPECT_EQ(scene.lowLevelParameters[2], 20u);
        EXPECT_EQ(scene.lowLevelExtents[0], c.first * kBoundsExtentScale) << c.upAxis;
        EXPECT_EQ(scene.lowLevelExtents[1], c.second * kBoundsExtentScale) << c.upAxis;
    }
}

TEST_F(SceneCoreLifecycleTest, TheDynamicPrunerBudgetIsTheValueLessThreeAndThreeOrLessIsRefused) {
    struct Case {
        uint32_t value;
        uint32_t budget; // the budget afterwards, from 100 with a correction of 0
        size_t codeTwoReports;
    };
    const Case cases[] = {{0, 100, 1}, {3, 100, 1}, {4, 1, 0}, {103, 100, 0}, {1000, 997, 0}};
    for (const Case& c : cases) {
        SceneCoreDescriptor descriptor;
        descriptor.dynamicPrunerKind = 3;
        SceneCore scene(descriptor);
        ASSERT_EQ(scene.prunerTypes[1], kPrunerTypeDynamicTree);
        auto* tree = static_cast<DynamicTreePruner*>(scene.pruningManager.pruner(1));
        ASSERT_NE(tree, nullptr);
        const size_t reportsBefore = reportsWithCode(kPhysicsErrorInvalidOperation);
        scene.setDynamicPrunerBudget(c.value);
        EXPECT_EQ(tree->commitBudget(), c.budget) << c.value;
        EXPECT_EQ(tree->workCorrection(), 0) << c.value;
        EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation) - reportsBefore, c.codeTwoReports)
            << c.value;
    }
    // Another structure in slot 1 ignores the budget, even a refused one.
    SceneCoreDescriptor descriptor;
    descriptor.dynamicPrunerKind = 0;
    SceneCore scene(descriptor);
    const size_t reportsBefore = stream.reports.size();
    scene.setDynamicPrunerBudget(2);
    scene.setDynamicPrunerBudget(50);
    EXPECT_EQ(stream.reports.size(), reportsBefore);
}

TEST_F(SceneCoreLifecycleTest, TheTimeStepKeepsItsReciprocalAndBoundsHandlesReachTheBroadPhaseClient) {
    SceneCore scene{SceneCoreDescriptor{}};
    scene.setTimeStep(0.02f);
    EXPECT_EQ(scene.getTimeStep(), 0.02f);
    EXPECT_EQ(scene.getInverseTimeStep(), 1.0f / 0.02f);
    scene.setTimeStep(0.0f);
    EXPECT_EQ(scene.getInverseTimeStep(), 0.0f);

    MinMaxBox box;
    box.set(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    int owner = 0;
    BoundsHandle* handle = scene.createBoundsHandle(&owner, box, false);
    ASSERT_NE(handle, nullptr);
    MinMaxBox moved;
    moved.set(2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 3.0f);
    scene.setBoundsHandleBox(handle, moved);
    scene.releaseBoundsHandle(handle);
    EXPECT_EQ(scene.broadPhaseClient.releasedHandles.size(), 1u);
    scene.broadPhaseClient.releasePendingHandles();
}

TEST_F(SceneCoreLifecycleTest, TheProfilerNamesTheFixedZonesThenTheLowLevelScenesZones) {
    SceneCore scene{SceneCoreDescriptor{}};
    ASSERT_NE(scene.profiler, nullptr);
    LowLevelScene* lowLevel = findSceneByHandle(scene.getLowLevelScene());
    ASSERT_NE(lowLevel, nullptr);
    EXPECT_EQ(scene.profiler->zoneNameCount(), kSceneFixedZoneCount + lowLevel->zoneCount());
    ASSERT_NE(scene.profileZones, nullptr);
    EXPECT_EQ(scene.profileZones->recordCount(), kSceneFixedZoneCount + lowLevel->zoneCount() + 1);
    for (uint32_t i = 0; i < kSceneFixedZoneCount; ++i) {
        ASSERT_NE(sceneZoneName(i), nullptr) << i;
        for (uint32_t j = 0; j < i; ++j) {
            EXPECT_STRNE(sceneZoneName(i), sceneZoneName(j)) << i << " " << j;
        }
    }
    EXPECT_EQ(sceneZoneName(kSceneFixedZoneCount), nullptr);
    // Nothing was timed yet: the report names no zone twice and a repeat without reset answers the same.
    const ProfileReport first = scene.getProfileReport(true);
    const ProfileReport again = scene.getProfileReport(false);
    EXPECT_EQ(first.count, again.count);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
