// The cloth scene pool: where new cloth goes (the first entry that is empty or without load, a null entry
// getting its scene then, and once every entry carries load the least summed vertex count, the earlier on a
// tie; a pool of one entry takes everything), the release of a pool scene left without cloth by the next
// pass and a fresh scene in its place afterwards, the frame duration the pass steps by (the plain delta at
// the first pass, smoothed after), and the job queue with no worker and with four giving bit-equal cloth
// positions after every pass.

#include "ClothTestWorld.h"

#include "core/jobs/JobQueue.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/PhysicsCloth.h"
#include "physics/ClothScenePool.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "support/JobQueueWorkers.h"
#include "support/StepComparison.h"

#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

// A cloth made straight in a pool scene from a grid of the given size, with its own receive buffers.
struct PoolCloth {
    physicssdk::PhysicsScene* scene = nullptr;
    physicssdk::PhysicsCloth* cloth = nullptr;
};

class ClothPoolWorld : public ClothTestWorld {
protected:
    int processorCount() const override { return 2; }

    void TearDown() override {
        for (PoolCloth& made : cloths) {
            releaseCloth(made);
        }
        ClothTestWorld::TearDown();
    }

    // A cloth of (columns + 1) x 2 vertices in the scene, cooked from a grid mesh by an idle free cloth.
    PoolCloth makeCloth(physicssdk::PhysicsScene* scene, uint32_t columns, float height = 0.0f) {
        ClothGridMesh grid = ClothGridMesh::grid(columns, 1, 0.1f);
        Entity* entity = makeEntity({0.0f, height, 0.0f}, nullptr, false);
        auto* builder = static_cast<FreeCloth*>(
            produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
        builder->reset();
        builder->mesh.instanceId = makeMesh(grid)->getInstanceId();
        entity->attachComponent(builder);
        EXPECT_TRUE(builder->rebuildVertexChannels(false, false, 1));
        physicssdk::ClothDescriptor descriptor;
        descriptor.mesh = builder->cookClothMesh(false);
        descriptor.worldPose.translation.set(0.0f, height, 0.0f);
        PoolCloth made{scene, scene->createCloth(descriptor)};
        EXPECT_NE(made.cloth, nullptr);
        cloths.push_back(made);
        return made;
    }
    void releaseCloth(PoolCloth& made) {
        if (made.cloth == nullptr) {
            return;
        }
        physicssdk::PhysicsClothMesh* mesh = made.cloth->getClothMesh();
        made.scene->releaseCloth(made.cloth);
        getEnginePhysicsSdk()->releaseClothMesh(mesh);
        made.cloth = nullptr;
    }
    static size_t poolIndexOf(physicssdk::PhysicsScene* scene) {
        const DynamicArray<physicssdk::PhysicsScene*>& pool = getClothScenePool();
        for (size_t i = 0; i < pool.size(); ++i) {
            if (pool[i] == scene) {
                return i;
            }
        }
        return pool.size();
    }
    void clothPass() {
        manager->beginClothPass();
        manager->endClothPass();
    }

    std::vector<PoolCloth> cloths;
};

using ClothScenePoolTest = ClothPoolWorld;

TEST_F(ClothScenePoolTest, ClothsSpreadOverEmptyEntriesThenGoToTheLeastLoadedScene) {
    const DynamicArray<physicssdk::PhysicsScene*>& pool = getClothScenePool();
    ASSERT_EQ(pool.size(), 8u);
    for (size_t i = 0; i < pool.size(); ++i) {
        EXPECT_EQ(pool[i], nullptr);
    }
    // One cloth per entry first: entry i gets (i + 2) x 2 vertices, except entry 3, which gets 21 x 2.
    std::vector<uint32_t> loads;
    for (size_t i = 0; i < pool.size(); ++i) {
        physicssdk::PhysicsScene* scene = pickClothScene();
        EXPECT_EQ(poolIndexOf(scene), i);
        const uint32_t columns = i == 3 ? 20u : static_cast<uint32_t>(i + 1);
        makeCloth(scene, columns);
        loads.push_back(2 * (columns + 1));
        EXPECT_EQ(clothSceneLoad(*scene), loads.back());
    }
    // Every entry has load now: the smallest summed vertex count, the earlier on a tie.
    for (int round = 0; round < 6; ++round) {
        size_t expected = 0;
        for (size_t i = 1; i < loads.size(); ++i) {
            if (loads[i] < loads[expected]) {
                expected = i;
            }
        }
        physicssdk::PhysicsScene* scene = pickClothScene();
        EXPECT_EQ(poolIndexOf(scene), expected) << round;
        makeCloth(scene, 2);
        loads[expected] += 6;
    }
}

TEST_F(ClothScenePoolTest, APoolSceneWithoutClothIsReleasedByTheNextPassAndMadeAgainLater) {
    physicssdk::PhysicsScene* first = pickClothScene();
    PoolCloth made = makeCloth(first, 3);
    physicssdk::PhysicsScene* second = pickClothScene();
    EXPECT_EQ(poolIndexOf(second), 1u);
    makeCloth(second, 3);
    clothPass();
    EXPECT_EQ(getClothScenePool()[0], first);
    releaseCloth(cloths[0]);
    (void)made;
    EXPECT_EQ(getClothScenePool()[0], first);
    clothPass();
    EXPECT_EQ(getClothScenePool()[0], nullptr);
    EXPECT_NE(getClothScenePool()[1], nullptr);
    physicssdk::PhysicsScene* again = pickClothScene();
    EXPECT_EQ(poolIndexOf(again), 0u);
    EXPECT_NE(again, nullptr);
}

TEST_F(ClothScenePoolTest, TheFirstPassStepsByThePlainDeltaAndLaterPassesBySmoothedOnes) {
    makeCloth(pickClothScene(), 2);
    time->activeClock.deltaTime = 0.05f;
    clothPass();
    EXPECT_EQ(manager->smoothedFrameDelta, 0.05f);
    time->activeClock.deltaTime = 0.01f;
    clothPass();
    const float expected =
        static_cast<float>(0.01f * kClothDeltaSmoothingNew + 0.05f * kClothDeltaSmoothingPrevious);
    EXPECT_EQ(manager->smoothedFrameDelta, expected);
}

// The program reaches the pass through the module's cloth frame hook (the shell calls it late in a rendered
// frame): the pool scene's cloth falls, and a pool scene left empty goes.
TEST_F(ClothScenePoolTest, TheModulesClothFrameHookRunsThePass) {
    PhysicsFrameHook hook = PhysicsTestShell::get().frameHooks[kPhysicsFrameHookFirstSlot + 3];
    ASSERT_NE(hook, nullptr);
    PoolCloth made = makeCloth(pickClothScene(), 3, 1.0f);
    const float start = made.cloth->getVertexValueA(0).y;
    makeCloth(pickClothScene(), 3);
    releaseCloth(cloths[1]);
    for (int pass = 0; pass < 10; ++pass) {
        hook();
    }
    EXPECT_LT(made.cloth->getVertexValueA(0).y, start);
    EXPECT_EQ(getClothScenePool()[1], nullptr);
    EXPECT_EQ(manager->smoothedFrameDelta, kStep);
}

class ClothPoolOneEntryTest : public ClothPoolWorld {
protected:
    int processorCount() const override { return 1; }
};

TEST_F(ClothPoolOneEntryTest, WithOneEntryEveryClothGoesToIt) {
    ASSERT_EQ(getClothScenePool().size(), 1u);
    for (uint32_t columns : {1u, 5u, 2u}) {
        physicssdk::PhysicsScene* scene = pickClothScene();
        EXPECT_EQ(poolIndexOf(scene), 0u);
        makeCloth(scene, columns);
    }
    EXPECT_EQ(getClothScenePool()[0]->getClothCount(), 3u);
}

// ---- threads ----

class ClothPoolThreadsTest : public ClothPoolWorld {
protected:
    void TearDown() override {
        ClothPoolWorld::TearDown();
        destroyJobQueue();
    }
    // Eight cloths over the pool, stepped by passes of the queue with the workers; every cloth vertex's
    // position after each pass, in pool order.
    testsupport::StepTrace runPasses(int32_t workers) {
        for (PoolCloth& made : cloths) {
            releaseCloth(made);
        }
        cloths.clear();
        manager->smoothedFrameDelta = 0.0f;
        destroyJobQueue();
        startJobQueueWithWorkers(workers);
        for (int i = 0; i < 8; ++i) {
            makeCloth(pickClothScene(), static_cast<uint32_t>(4 + i), 0.3f * static_cast<float>(i));
        }
        testsupport::StepTrace trace;
        for (int pass = 0; pass < 20; ++pass) {
            time->activeClock.deltaTime = 0.015f + 0.001f * static_cast<float>(pass % 3);
            clothPass();
            testsupport::StepState& state = trace.emplace_back();
            for (uint32_t c = 0; c < cloths.size(); ++c) {
                for (uint32_t v = 0; v < cloths[c].cloth->getVertexCount(); ++v) {
                    state.addVector(c, "vertex " + std::to_string(v), cloths[c].cloth->getVertexValueA(v));
                }
            }
        }
        return trace;
    }
};

TEST_F(ClothPoolThreadsTest, NoWorkerAndFourWorkersGiveClothPositionsBitEqualAfterEveryPass) {
    const testsupport::StepTrace alone = runPasses(0);
    const testsupport::StepTrace shared = runPasses(4);
    ASSERT_FALSE(alone.empty());
    ASSERT_FALSE(alone.back().fields().empty());
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(alone, shared)));
    // The cloths fell: the passes stepped them (the last cloth's last vertex, its y lane).
    const std::vector<testsupport::StepState::Field>& last = alone.back().fields();
    EXPECT_LT(last[last.size() - 2].value, 0.3f * 7.0f);
}

} // namespace
} // namespace vireo
