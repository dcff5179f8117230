// The terrain module's camera work: which terrains a camera's culling mask lets in, the camera entries
// (made on first sight, remade when the terrain moves, dropped after 100 idle frames or with their
// camera, across a wrapping frame counter), the registry and the current terrain, height sampling at the
// grid's edges, terrain-data changes reaching the renderers (at once for a destroyed asset), height edits
// refilling the edited terrain and its neighbour's seam, and records destroyed while others link to them
// (registered or deactivated).
#include "TerrainTestWorld.h"

#include "terrain/render/PatchLodRenderer.h"
#include "terrain/render/TerrainRuntime.h"

#include <limits>
#include <memory>

namespace vireo {

namespace {

float rolling(int32_t i, int32_t j) {
    return 0.25f + 0.2f * std::sin(static_cast<float>(i) * 0.3f) * std::cos(static_cast<float>(j) * 0.2f);
}

} // namespace

class TerrainDispatchTest : public TerrainTestWorld {
protected:
    void TearDown() override {
        TerrainUserProbe::onMessage() = nullptr;
        runtimes.clear();
        TerrainTestWorld::TearDown();
    }
    // A terrain of 65 x 65 samples over 64 x 64 units at position, on layer, registered with the module
    // and, through the entity's probe, told of its data's changes.
    TerrainRuntime& makeTerrain(const Vector3& position = {0.0f, 0.0f, 0.0f}, uint32_t layer = 0) {
        TerrainDataAsset* data = makeTerrainData(65, {64.0f, 8.0f, 64.0f}, rolling);
        Entity* entity = makeEntity(position);
        entity->setLayer(layer);
        addProbe(entity);
        runtimes.push_back(std::make_unique<TerrainRuntime>(entity));
        TerrainRuntime& runtime = *runtimes.back();
        runtime.terrainData.instanceId = data->getInstanceId();
        runtime.cachedPosition = position;
        runtime.registerAsUser();
        getTerrainModuleService()->addTerrain(&runtime);
        return runtime;
    }
    // Forwards the data changes each entity hears to its record, as the terrain component does.
    void forwardChanges() {
        TerrainUserProbe::onMessage() = [this](int32_t mask) {
            for (auto& runtime : runtimes) {
                if (runtime != nullptr) {
                    runtime->onTerrainDataChanged(mask);
                }
            }
        };
    }
    static void dispatch(uint32_t mask = 0xffffffffu) {
        getTerrainModuleService()->renderTerrainsForCamera(mask);
    }
    static void clearRefills(TerrainRuntime& runtime) {
        for (TerrainCameraEntry& entry : runtime.cameraEntries) {
            for (PatchLodNode& node : entry.patchRenderer->nodes) {
                node.flags =
                    static_cast<uint8_t>(node.flags & ~(kPatchRebuildVertices | kPatchRebuildIndices));
            }
        }
    }
    static PatchLodRenderer* rendererOf(TerrainRuntime& runtime) {
        return runtime.cameraEntries.empty() ? nullptr : runtime.cameraEntries[0].patchRenderer;
    }

    std::vector<std::unique_ptr<TerrainRuntime>> runtimes;
};

TEST_F(TerrainDispatchTest, TheCullingMaskChoosesTheTerrainsThatGetEntries) {
    TerrainRuntime& seen = makeTerrain({0.0f, 0.0f, 0.0f}, 0);
    TerrainRuntime& hidden = makeTerrain({64.0f, 0.0f, 0.0f}, 3);
    makeCurrentCamera({32.0f, 40.0f, 100.0f}, ~(1u << 3));
    dispatch(~(1u << 3));
    ASSERT_EQ(getTerrainModuleService()->visibleTerrains.size(), 1u);
    EXPECT_EQ(getTerrainModuleService()->visibleTerrains[0], &seen);
    ASSERT_EQ(seen.cameraEntries.size(), 1u);
    EXPECT_TRUE(hidden.cameraEntries.empty());
    EXPECT_GT(rendererOf(seen)->drawnNodeCount, 0);
    EXPECT_FALSE(hidden.isInCullingMask(~(1u << 3)));
    EXPECT_TRUE(hidden.isInCullingMask(1u << 3));
}

TEST_F(TerrainDispatchTest, AMovedTerrainRemakesItsEntries) {
    TerrainRuntime& runtime = makeTerrain();
    makeCurrentCamera({32.0f, 40.0f, 100.0f});
    dispatch();
    ASSERT_NE(rendererOf(runtime), nullptr);
    EXPECT_EQ(rendererOf(runtime)->position.x, 0.0f);
    static_cast<Transform*>(runtime.entity->getTransform())->setWorldPosition({10.0f, 0.0f, 0.0f});
    dispatch();
    ASSERT_EQ(runtime.cameraEntries.size(), 1u);
    EXPECT_EQ(rendererOf(runtime)->position.x, 10.0f);
    EXPECT_EQ(runtime.cachedPosition.x, 10.0f);
}

TEST_F(TerrainDispatchTest, EntriesGoAfterAHundredIdleFramesOrWithTheirCamera) {
    TerrainRuntime& runtime = makeTerrain();
    Camera* first = makeCurrentCamera({32.0f, 40.0f, 100.0f});
    struct Case {
        int32_t usedAt;
        int32_t now;
        bool kept;
    };
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {0, 100, true},
        {0, 101, false},
        // The frame counter wraps: 16 frames idle.
        {kMax - 5, kMin + 10, true},
        {kMax - 5, kMin + 95, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        getQueuedRenderableRegistry()->setCurrentCamera(first);
        time->frameCount = c.usedAt;
        dispatch();
        ASSERT_EQ(runtime.cameraEntries.size(), 1u);
        EXPECT_EQ(runtime.cameraEntries[0].lastUsedFrame, c.usedAt);
        // Another camera renders: the first one's entry idles.
        Camera* other = makeCurrentCamera({0.0f, 40.0f, 100.0f});
        time->frameCount = c.now;
        dispatch();
        EXPECT_EQ(runtime.cameraEntries.size(), c.kept ? 2u : 1u);
        bool firstKept = false;
        for (const TerrainCameraEntry& entry : runtime.cameraEntries) {
            firstKept = firstKept || entry.camera == first;
        }
        EXPECT_EQ(firstKept, c.kept);
        // The other camera is destroyed: its entry goes at the next dispatch, whatever the frame.
        Entity* otherEntity = other->getEntity();
        otherEntity->removeComponentAt(1);
        deleteObject(other);
        getQueuedRenderableRegistry()->setCurrentCamera(first);
        dispatch();
        ASSERT_EQ(runtime.cameraEntries.size(), 1u);
        EXPECT_EQ(runtime.cameraEntries[0].camera, first);
    }
}

TEST_F(TerrainDispatchTest, TheRegistryKeepsEachTerrainOnceAndTheLastAddedIsCurrent) {
    TerrainModuleService& service = *getTerrainModuleService();
    TerrainRuntime& a = makeTerrain();
    TerrainRuntime& b = makeTerrain({64.0f, 0.0f, 0.0f});
    EXPECT_EQ(service.getCurrentTerrain(), &b);
    service.addTerrain(&a);
    ASSERT_EQ(service.getTerrains().size(), 2u);
    EXPECT_EQ(service.getTerrains()[0], &a);
    EXPECT_EQ(service.getTerrains()[1], &b);
    EXPECT_EQ(service.getCurrentTerrain(), &a);
    service.removeTerrain(&a);
    EXPECT_EQ(service.getCurrentTerrain(), nullptr);
    ASSERT_EQ(service.getTerrains().size(), 1u);
    service.removeTerrain(&a);
    EXPECT_EQ(service.getTerrains().size(), 1u);
    service.setLightmapIndexOnAll(4);
    EXPECT_EQ(b.lightmapIndex, 4);
    EXPECT_EQ(a.lightmapIndex, -1);
}

TEST_F(TerrainDispatchTest, HeightsAreSampledInsideTheGridAndItsEdgesOnly) {
    TerrainDataAsset* data = makeTerrainData(65, {64.0f, 8.0f, 64.0f}, rolling);
    TerrainModuleService& service = *getTerrainModuleService();
    const Vector3 origin{100.0f, 5.0f, -20.0f};
    struct Case {
        Vector3 point;
        bool inside;
        float u, v;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{100.0f, 0.0f, -20.0f}, true, 0.0f, 0.0f}, {{164.0f, 0.0f, 44.0f}, true, 1.0f, 1.0f},
        {{132.0f, 0.0f, 12.0f}, true, 0.5f, 0.5f},  {{99.9f, 0.0f, 0.0f}, false, 0.0f, 0.0f},
        {{120.0f, 0.0f, 44.1f}, false, 0.0f, 0.0f}, {{nan, 0.0f, 0.0f}, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x);
        float height = -1.0f;
        EXPECT_EQ(service.sampleTerrainHeight(data, origin, c.point, height), c.inside);
        if (c.inside) {
            EXPECT_FLOAT_EQ(height, data->heightGrid.getInterpolatedHeight(c.u, c.v) + origin.y);
        }
    }
    // Anything but terrain data is not sampled.
    float height = 0.0f;
    EXPECT_FALSE(service.sampleTerrainHeight(makeEntity(), origin, origin, height));
    EXPECT_FALSE(service.sampleTerrainHeight(nullptr, origin, origin, height));
}

TEST_F(TerrainDispatchTest, AHeightEditRefillsTheTerrainAndItsNeighboursSeam) {
    TerrainRuntime& left = makeTerrain();
    TerrainRuntime& right = makeTerrain({64.0f, 0.0f, 0.0f});
    left.setNeighbours(nullptr, nullptr, &right, nullptr);
    right.setNeighbours(&left, nullptr, nullptr, nullptr);
    forwardChanges();
    makeCurrentCamera({64.0f, 30.0f, 90.0f});
    dispatch();
    ASSERT_NE(rendererOf(left), nullptr);
    ASSERT_NE(rendererOf(right), nullptr);
    EXPECT_EQ(rendererOf(left)->neighbourPosX, rendererOf(right));
    EXPECT_EQ(rendererOf(right)->neighbourNegX, rendererOf(left));
    clearRefills(left);
    clearRefills(right);
    dispatch();
    EXPECT_EQ(rendererOf(left)->vertexRefillCount, 0);
    EXPECT_EQ(rendererOf(right)->vertexRefillCount, 0);

    // The left terrain's last column rises: its patches are remade, the right one's refill their
    // vertices (the normals along the seam read across it).
    const std::vector<float> column(65, 0.9f);
    left.resolveTerrainData()->heightGrid.setHeights(64, 0, 1, 65, column.data(), false);
    EXPECT_EQ(left.pendingChanges, kTerrainHeightsChanged);
    dispatch();
    EXPECT_EQ(left.pendingChanges, 0);
    EXPECT_EQ(rendererOf(left)->vertexRefillCount, rendererOf(left)->drawnNodeCount);
    EXPECT_EQ(rendererOf(right)->vertexRefillCount, rendererOf(right)->drawnNodeCount);
    EXPECT_GT(rendererOf(right)->drawnNodeCount, 0);
    EXPECT_FLOAT_EQ(left.sampleHeight(64.0f, 0.0f, 10.0f),
                    left.resolveTerrainData()->heightGrid.getInterpolatedHeight(1.0f, 10.0f / 64.0f));
}

TEST_F(TerrainDispatchTest, ADestroyedTerrainDataDropsTheEntriesAtOnce) {
    TerrainRuntime& told = makeTerrain();
    forwardChanges();
    makeCurrentCamera({32.0f, 40.0f, 100.0f});
    dispatch();
    ASSERT_EQ(told.cameraEntries.size(), 1u);
    deleteObject(told.resolveTerrainData());
    // Dropped when the change arrives, not at the next dispatch (which would meet the freed asset).
    EXPECT_TRUE(told.cameraEntries.empty());
    EXPECT_EQ(told.pendingChanges, 0);
    dispatch();
    EXPECT_TRUE(told.cameraEntries.empty());
}

TEST_F(TerrainDispatchTest, EntriesOfATerrainDataGoneUntoldAreDroppedAtTheNextDispatch) {
    TerrainRuntime& untold = makeTerrain();
    makeCurrentCamera({32.0f, 40.0f, 100.0f});
    dispatch();
    ASSERT_EQ(untold.cameraEntries.size(), 1u);
    deleteObject(untold.resolveTerrainData());
    dispatch();
    EXPECT_TRUE(untold.cameraEntries.empty());
}

TEST_F(TerrainDispatchTest, ADestroyedRecordLeavesTheRegistryAndEveryNeighbourLink) {
    TerrainModuleService& service = *getTerrainModuleService();
    TerrainRuntime& left = makeTerrain();
    TerrainRuntime& right = makeTerrain({64.0f, 0.0f, 0.0f});
    left.setNeighbours(nullptr, nullptr, &right, nullptr);
    right.setNeighbours(&left, nullptr, nullptr, nullptr);
    makeCurrentCamera({64.0f, 30.0f, 90.0f});
    dispatch();
    ASSERT_EQ(rendererOf(left)->neighbourPosX, rendererOf(right));
    runtimes[1].reset();
    EXPECT_EQ(left.neighbours[kTerrainNeighbourPosX], nullptr);
    EXPECT_EQ(rendererOf(left)->neighbourPosX, nullptr);
    ASSERT_EQ(service.getTerrains().size(), 1u);
    EXPECT_EQ(service.getTerrains()[0], &left);
    EXPECT_EQ(service.getCurrentTerrain(), nullptr);
    EXPECT_TRUE(service.visibleTerrains.empty() || service.visibleTerrains[0] == &left);
    dispatch();
    EXPECT_GT(rendererOf(left)->drawnNodeCount, 0);
}

// A deactivated terrain keeps its links while out of the registry; its neighbour's destruction must still
// reach them, or the terrain's next camera reads the freed record.
TEST_F(TerrainDispatchTest, ADestroyedRecordLeavesTheLinksOfADeactivatedTerrainToo) {
    TerrainModuleService& service = *getTerrainModuleService();
    TerrainRuntime& left = makeTerrain();
    TerrainRuntime& right = makeTerrain({64.0f, 0.0f, 0.0f});
    left.setNeighbours(nullptr, nullptr, &right, nullptr);
    right.setNeighbours(&left, nullptr, nullptr, nullptr);
    makeCurrentCamera({64.0f, 30.0f, 90.0f});
    dispatch();
    service.removeTerrain(&left);
    left.unregisterAsUser();
    left.destroyCameraEntries();
    runtimes[1].reset();
    EXPECT_EQ(left.neighbours[kTerrainNeighbourPosX], nullptr);
    left.registerAsUser();
    service.addTerrain(&left);
    dispatch();
    ASSERT_NE(rendererOf(left), nullptr);
    EXPECT_EQ(rendererOf(left)->neighbourPosX, nullptr);
    EXPECT_GT(rendererOf(left)->drawnNodeCount, 0);
}

} // namespace vireo
