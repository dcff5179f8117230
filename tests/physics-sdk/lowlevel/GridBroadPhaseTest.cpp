// Covers the grid broad phase: random boxes in random groups moved, jumped, resized and replaced through
// grids of several up axes, periods and cell sizes (once crowded onto a few coordinates), every step's
// created and deleted reports against a brute-force overlap set (a pair shared by several cells reported
// once); a plane-sized proxy in a 16 x 16 grid entering all 256 cells and pairing with every box; the up axis
// choosing the grid axes; a proxy moving into the next cell keeping its pairs; settings missing before the
// first proxy; non-finite bounds; a low-level scene making the broad phase of its kind.

#include "physics-sdk/lowlevel/broadphase/GridBroadPhase.h"
#include "physics-sdk/lowlevel/BroadPhaseTestWorld.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/broadphase/SapBroadPhase.h"

#include <gtest/gtest.h>

#include <limits>

namespace vireo::physicssdk::lowleveltest {
namespace {

class GridBroadPhaseTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(5, kBroadPhaseKindGrid, 0, 0, 0);
        ASSERT_NE(scene, nullptr);
        grid = static_cast<GridBroadPhase*>(scene->broadPhase());
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override {
        scene->release();
        LowLevelLayerFixture::TearDown();
    }
    void configure(uint32_t upAxis, uint32_t cellsU, uint32_t cellsV, float spanU, float spanV) {
        grid->setUpAxis(upAxis);
        grid->setCellCountU(cellsU);
        grid->setCellCountV(cellsV);
        grid->setSpanU(spanU);
        grid->setSpanV(spanV);
    }
    BroadPhaseProxy* box(const float (&centre)[3], const float (&extents)[3], uint32_t group, uint32_t user) {
        BroadPhaseProxyDesc desc;
        desc.group = group;
        desc.userData = user;
        for (int i = 0; i < 3; ++i) {
            desc.centre[i] = centre[i];
            desc.extents[i] = extents[i];
        }
        return grid->createProxy(desc);
    }
    // The distinct cells of the proxy's memberships; expects no cell twice.
    static uint32_t cellsOf(BroadPhaseProxy* proxy) {
        auto* gridProxy = static_cast<GridProxy*>(proxy);
        std::set<uint32_t> cells;
        for (uint32_t i = 0; i < gridProxy->membershipCount; ++i) {
            cells.insert(gridProxy->membership(i).cell);
        }
        EXPECT_EQ(cells.size(), gridProxy->membershipCount) << "a cell entered twice";
        return static_cast<uint32_t>(cells.size());
    }

    LowLevelScene* scene = nullptr;
    GridBroadPhase* grid = nullptr;
};

struct GridRun {
    uint32_t seed;
    uint32_t upAxis;
    uint32_t cellsU;
    uint32_t cellsV;
    float span;
    uint32_t boxes;
    int steps;
    uint32_t replacedPerStep;
    float size = 15.0f; // coordinates are whole quarters within this of the origin
};

class GridBroadPhaseRandomTest : public GridBroadPhaseTest, public ::testing::WithParamInterface<GridRun> {};

TEST_P(GridBroadPhaseRandomTest, ReportsEveryStepsCreatedAndDeletedPairsAsTheBruteForceSetsDiffer) {
    const GridRun run = GetParam();
    configure(run.upAxis, run.cellsU, run.cellsV, run.span, run.span);
    BroadPhaseTestWorld world(grid, run.seed, run.size);
    for (uint32_t i = 0; i < run.boxes; ++i) {
        world.addRandomBox(8);
    }
    world.stepAndCheck(0);
    ASSERT_FALSE(world.pairs().empty());
    for (int step = 1; step <= run.steps && !HasFailure(); ++step) {
        world.moveRandomBoxes();
        for (uint32_t r = 0; r < run.replacedPerStep; ++r) {
            world.replaceBox(std::uniform_int_distribution<uint32_t>(0, run.boxes - 1)(world.random()), 8);
        }
        world.stepAndCheck(step);
    }
}

// The world spans 30 units: a span of 16 wraps it, 64 does not, and cells of 1 unit put most boxes in
// several cells.
INSTANTIATE_TEST_SUITE_P(Grids, GridBroadPhaseRandomTest,
                         ::testing::Values(GridRun{1, 1, 16, 16, 64.0f, 1000, 200, 0},
                                           GridRun{2, 2, 8, 4, 16.0f, 1000, 60, 0},
                                           GridRun{3, 0, 32, 32, 32.0f, 300, 80, 5},
                                           GridRun{4, 1, 1, 1, 8.0f, 200, 60, 3},
                                           // Crowded: 160 boxes on 13 coordinates an axis, in cells of one
                                           // unit, share long runs of equal keys in every cell.
                                           GridRun{5, 1, 4, 4, 4.0f, 160, 60, 2, 1.5f}));

// A plane's bounds: half extents of a huge constant, the centre that far below the surface along the normal.
TEST_F(GridBroadPhaseTest, APlaneInASixteenBySixteenGridEntersEveryCellAndPairsWithEveryBox) {
    configure(1, 16, 16, 64.0f, 64.0f);
    // Far beyond what a 64-bit cell coordinate holds once scaled.
    const float large = 1.0e30f;
    BroadPhaseTestWorld world(grid, 21, 40.0f);
    const float planeCentre[3] = {0, -large, 0};
    const float planeExtents[3] = {large, large, large};
    BroadPhaseProxy* plane = box(planeCentre, planeExtents, 99, 100000);
    ASSERT_NE(plane, nullptr);
    std::vector<BroadPhaseProxy*> boxes;
    std::mt19937 random(5);
    for (uint32_t i = 0; i < 300; ++i) {
        const float centre[3] = {world.randomCoordinate(), world.randomCoordinate() * 0.05f,
                                 world.randomCoordinate()};
        const float extents[3] = {0.5f, 3.0f, 0.5f};
        boxes.push_back(box(centre, extents, 1, i));
        ASSERT_NE(boxes.back(), nullptr);
    }
    ASSERT_TRUE(grid->update());
    EXPECT_EQ(cellsOf(plane), 256u);
    const uint32_t count = grid->createdPairCount();
    std::vector<BroadPhasePairReport> reports(count);
    ASSERT_TRUE(count == 0 || grid->writeCreatedPairs(reports.data()));
    std::set<uint32_t> paired;
    for (const BroadPhasePairReport& report : reports) {
        ASSERT_TRUE(report.value0 == 100000 || report.value1 == 100000) << "boxes share one group";
        paired.insert(report.value0 == 100000 ? report.value1 : report.value0);
    }
    EXPECT_EQ(paired.size(), boxes.size());
    EXPECT_EQ(count, boxes.size()) << "one report per pair, however many cells it shares";
    // Moving the plane keeps every membership and every pair.
    const float moved[3] = {3.0f, -large, -7.0f};
    ASSERT_TRUE(plane->setCentre(moved));
    ASSERT_TRUE(grid->update());
    EXPECT_EQ(grid->createdPairCount(), 0u);
    EXPECT_EQ(grid->deletedPairCount(), 0u);
    EXPECT_EQ(cellsOf(plane), 256u);
    grid->releaseProxy(plane);
    ASSERT_TRUE(grid->update());
    EXPECT_EQ(grid->createdPairCount(), 0u);
}

struct UpAxisCase {
    uint32_t upAxis;
    uint32_t axisU;
    uint32_t axisV;
};

class GridUpAxisTest : public GridBroadPhaseTest, public ::testing::WithParamInterface<UpAxisCase> {};

// With cells of one unit, a box of extent 0.1 at 0.2 lies in one cell. Growing it along the up axis enters
// no cell; growing it past the period along U fills its row of 4 cells, and along V too all 16.
TEST_P(GridUpAxisTest, BinsProxiesByTheTwoAxesOtherThanTheUpAxis) {
    const UpAxisCase axes = GetParam();
    configure(axes.upAxis, 4, 4, 4.0f, 4.0f);
    const float centre[3] = {0.2f, 0.2f, 0.2f};
    float extents[3] = {0.1f, 0.1f, 0.1f};
    BroadPhaseProxy* proxy = box(centre, extents, 1, 0);
    ASSERT_TRUE(grid->update());
    EXPECT_EQ(cellsOf(proxy), 1u);
    extents[axes.upAxis] = 50.0f;
    ASSERT_TRUE(proxy->setExtents(extents));
    ASSERT_TRUE(grid->update());
    EXPECT_EQ(cellsOf(proxy), 1u);
    extents[axes.axisU] = 100.0f;
    ASSERT_TRUE(proxy->setExtents(extents));
    ASSERT_TRUE(grid->update());
    EXPECT_EQ(cellsOf(proxy), 4u);
    extents[axes.axisV] = 100.0f;
    ASSERT_TRUE(proxy->setExtents(extents));
    ASSERT_TRUE(grid->update());
    EXPECT_EQ(cellsOf(proxy), 16u);
    extents[axes.axisU] = 0.1f;
    extents[axes.axisV] = 0.1f;
    ASSERT_TRUE(proxy->setExtents(extents));
    ASSERT_TRUE(grid->update());
    EXPECT_EQ(cellsOf(proxy), 1u);
}

INSTANTIATE_TEST_SUITE_P(Axes, GridUpAxisTest,
                         ::testing::Values(UpAxisCase{0, 1, 2}, UpAxisCase{1, 2, 0}, UpAxisCase{2, 0, 1}));

TEST_F(GridBroadPhaseTest, AProxyMovingIntoTheNextCellKeepsThePairsItStillHas) {
    configure(1, 8, 8, 8.0f, 8.0f);
    const float a[3] = {0.5f, 0, 0.5f};
    const float bCentre[3] = {1.0f, 0, 0.5f};
    const float extents[3] = {0.4f, 0.4f, 0.4f};
    BroadPhaseProxy* moving = box(a, extents, 1, 0);
    box(bCentre, extents, 2, 1);
    ASSERT_TRUE(grid->update());
    ASSERT_EQ(grid->createdPairCount(), 1u);
    const float next[3] = {1.4f, 0, 0.5f};
    ASSERT_TRUE(moving->setCentre(next));
    ASSERT_TRUE(grid->update());
    EXPECT_EQ(grid->createdPairCount(), 0u);
    EXPECT_EQ(grid->deletedPairCount(), 0u);
}

TEST_F(GridBroadPhaseTest, WithoutCellCountsProxiesAreRefused) {
    const float centre[3] = {0, 0, 0};
    EXPECT_EQ(box(centre, centre, 1, 0), nullptr);
    const auto lines = LogRecorder::taken();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().first, kLowLevelLogRejected);
    EXPECT_TRUE(grid->update());
}

TEST_F(GridBroadPhaseTest, ASpanSetBeforeItsCellCountUsesTheOldCount) {
    grid->setCellCountU(4);
    grid->setSpanU(8.0f);
    grid->setCellCountU(16);
    EXPECT_EQ(grid->cellsPerUnitU(), 0.5f);
    EXPECT_EQ(grid->spanU(), 8.0f);
}

TEST_F(GridBroadPhaseTest, NonFiniteBoundsAreRefusedAndTheOldOnesKept) {
    configure(1, 4, 4, 16.0f, 16.0f);
    const float centre[3] = {1, 2, 1};
    const float extents[3] = {1, 1, 1};
    BroadPhaseProxy* proxy = box(centre, extents, 1, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[3] = {0, nan, 0};
    const float infinite[3] = {std::numeric_limits<float>::infinity(), 0, 0};
    EXPECT_FALSE(proxy->setCentre(bad));
    EXPECT_FALSE(proxy->setExtents(infinite));
    EXPECT_EQ(proxy->centre()[1], 2.0f);
    EXPECT_EQ(proxy->extents()[0], 1.0f);
    EXPECT_EQ(box(bad, extents, 1, 1), nullptr);
    EXPECT_TRUE(grid->update());
    EXPECT_EQ(cellsOf(proxy), 1u) << "bounds 0 to 2 along x and z, in cells of 4";
}

struct SceneKind {
    uint32_t kind;
    bool sweep;
    bool grid;
};

class LowLevelSceneBroadPhaseTest : public LowLevelLayerFixture,
                                    public ::testing::WithParamInterface<SceneKind> {};

TEST_P(LowLevelSceneBroadPhaseTest, ASceneMakesTheBroadPhaseOfItsKind) {
    const SceneKind expected = GetParam();
    LowLevelScene* scene = createLowLevelScene(1, expected.kind, 0, 0, 0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(dynamic_cast<SapBroadPhase*>(scene->broadPhase()) != nullptr, expected.sweep);
    EXPECT_EQ(dynamic_cast<GridBroadPhase*>(scene->broadPhase()) != nullptr, expected.grid);
    scene->release();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LowLevelSceneBroadPhaseTest,
                         ::testing::Values(SceneKind{0, true, false}, SceneKind{1, false, true},
                                           SceneKind{2, false, false}));

} // namespace
} // namespace vireo::physicssdk::lowleveltest
