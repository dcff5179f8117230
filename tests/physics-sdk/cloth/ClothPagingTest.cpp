// A cloth's paging cells: the first update adds the cells the test computes from the particles' boxes
// (particle mode) or from the grown bounds (bounds mode); cells the cloth left are reported removed only
// after their age of further updates (8 in particle mode, 1 in bounds mode), and then exactly the cells it
// occupied; more cells than the budget keep the budget's count and give at most one warning 206 in the
// process; a cloth in a scene with a compartment mirror reports its cells at the end of every step.
#include "ClothTestScene.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace vireo::physicssdk {

namespace {

using PagingCell = std::tuple<int32_t, int32_t, int32_t>;

constexpr float kPagingCell = 1.0f;

std::set<PagingCell> pagingCellsOf(const MinMaxBox& box, float size) {
    std::set<PagingCell> out;
    for (auto z = int32_t(std::floor(box.minimum.z / size)); z <= int32_t(std::floor(box.maximum.z / size));
         ++z) {
        for (auto y = int32_t(std::floor(box.minimum.y / size));
             y <= int32_t(std::floor(box.maximum.y / size)); ++y) {
            for (auto x = int32_t(std::floor(box.minimum.x / size));
                 x <= int32_t(std::floor(box.maximum.x / size)); ++x) {
                out.insert({x, y, z});
            }
        }
    }
    return out;
}

std::set<PagingCell> pagingCellsOfBoxes(const MinMaxBox* boxes, uint32_t count, float size) {
    std::set<PagingCell> out;
    for (uint32_t i = 0; i < count; ++i) {
        out.insert({int32_t(std::lround(boxes[i].minimum.x / size)),
                    int32_t(std::lround(boxes[i].minimum.y / size)),
                    int32_t(std::lround(boxes[i].minimum.z / size))});
    }
    return out;
}

struct PagingModeCase {
    const char* name;
    uint32_t setUpCells; // 0: the ratio to the set-up count is unbounded, particle mode
    bool boundsMode;
    uint32_t age;
};

class RecordingClothMirror final : public ClothCompartmentMirror {
public:
    ShapeCore* acquireMirror(CoreCloth*, ShapeCore* shape) override { return shape; }
    ShapeCore* findMirror(CoreCloth*, ShapeCore* shape) override { return shape; }
    void releaseMirror(CoreCloth*, ShapeCore*) override {}
    void reportCells(CoreCloth* cloth, const MinMaxBox*, uint32_t removed, const MinMaxBox* added,
                     uint32_t addedCount) override {
        ++reports;
        lastCloth = cloth;
        lastRemoved = removed;
        addedCells.insert(addedCells.end(), added, added + addedCount);
    }

    uint32_t reports = 0;
    CoreCloth* lastCloth = nullptr;
    uint32_t lastRemoved = 0;
    std::vector<MinMaxBox> addedCells;
};

} // namespace

class ClothPagingTest : public ClothTestScene {
protected:
    CoreCloth* smallSheet(SceneClothRegistry* registry) {
        const ClothMeshData* mesh = cookClothMesh(clothFlatGrid(2, 2, 0.1f, Vector3{0.5f, 0.5f, 0.5f}));
        return mesh != nullptr ? makeCloth(registry, mesh) : nullptr;
    }
    // The cells the test expects a particle-mode update to mark: each particle's box of half the thickness.
    static std::set<PagingCell> particleCells(const CoreCloth& cloth, float size) {
        std::set<PagingCell> out;
        for (const ClothParticle& p : cloth.particles) {
            MinMaxBox box;
            box.minimum.set(p.position.x - cloth.halfThickness, p.position.y - cloth.halfThickness,
                            p.position.z - cloth.halfThickness);
            box.maximum.set(p.position.x + cloth.halfThickness, p.position.y + cloth.halfThickness,
                            p.position.z + cloth.halfThickness);
            const std::set<PagingCell> cells = pagingCellsOf(box, size);
            out.insert(cells.begin(), cells.end());
        }
        return out;
    }
    size_t warnings() const {
        return size_t(std::count_if(m_stream.reports.begin(), m_stream.reports.end(),
                                    [](const auto& r) { return r.code == kPhysicsErrorWarning; }));
    }
};

TEST_F(ClothPagingTest, CellsAreAddedWhereTheClothIsAndRemovedAfterTheirAge) {
    const PagingModeCase cases[] = {
        {"particle mode", 0, false, 8},
        {"bounds mode", 1, true, 1},
    };
    SceneClothRegistry* registry = makeClothScene(0.0f);
    for (const PagingModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreCloth* cloth = smallSheet(registry);
        ASSERT_NE(cloth, nullptr);
        cloth->cellSize = kPagingCell;
        cloth->cellCount = c.setUpCells;
        const MinMaxBox* removed = nullptr;
        const MinMaxBox* added = nullptr;
        uint32_t removedCount = 0, addedCount = 0;
        cloth->updatePagingCells(removed, added, removedCount, addedCount);
        EXPECT_EQ(cloth->cellsFromBounds != 0, c.boundsMode);
        std::set<PagingCell> expected;
        if (c.boundsMode) {
            MinMaxBox grown = cloth->bounds;
            inflateBox(grown, 0.5f * kPagingCell);
            expected = pagingCellsOf(grown, kPagingCell);
        } else {
            expected = particleCells(*cloth, kPagingCell);
        }
        const std::set<PagingCell> first = pagingCellsOfBoxes(added, addedCount, kPagingCell);
        EXPECT_EQ(first, expected);
        EXPECT_EQ(removedCount, 0u);
        EXPECT_EQ(cloth->activeCells.size(), expected.size());
        // The cloth leaves for far away: its old cells stay for their age, then go all at once.
        for (ClothParticle& p : cloth->particles) {
            p.position.x += 10.0f;
        }
        cloth->recomputeBounds(0.0f);
        for (uint32_t update = 1; update <= c.age; ++update) {
            cloth->updatePagingCells(removed, added, removedCount, addedCount);
            EXPECT_EQ(removedCount, 0u) << "update " << update << " after leaving";
        }
        cloth->updatePagingCells(removed, added, removedCount, addedCount);
        EXPECT_EQ(pagingCellsOfBoxes(removed, removedCount, kPagingCell), first);
        registry->releaseCloth(cloth);
    }
}

TEST_F(ClothPagingTest, MoreCellsThanTheBudgetKeepTheBudgetAndWarnOnceInTheProcess) {
    SceneClothRegistry* registry = makeClothScene(0.0f);
    const ClothMeshData* mesh = cookClothMesh(clothFlatGrid(16, 16, 0.1f, Vector3{0.0f, 0.5f, 0.0f}));
    ASSERT_NE(mesh, nullptr);
    CoreCloth* cloth = makeCloth(registry, mesh);
    ASSERT_NE(cloth, nullptr);
    // Cells of the thickness: every particle's box touches its own cells, far more than the budget.
    cloth->cellSize = cloth->getThickness();
    cloth->cellCount = 0;
    const uint32_t budget = std::max(cloth->getParticleCount() / 4, 128u);
    ASSERT_GT(particleCells(*cloth, cloth->cellSize).size(), budget);
    const size_t before = warnings();
    const MinMaxBox* removed = nullptr;
    const MinMaxBox* added = nullptr;
    uint32_t removedCount = 0, addedCount = 0;
    for (int update = 0; update < 2; ++update) {
        cloth->updatePagingCells(removed, added, removedCount, addedCount);
        EXPECT_EQ(cloth->activeCells.size(), budget);
        EXPECT_LE(addedCount, budget);
    }
    EXPECT_LE(warnings(), before + 1);
    EXPECT_TRUE(CoreCloth::pagingOverflowReported());
}

TEST_F(ClothPagingTest, AMirroredClothReportsItsCellsAtTheEndOfEveryStep) {
    SceneClothRegistry* registry = makeClothScene(0.0f);
    CoreCloth* cloth = smallSheet(registry);
    ASSERT_NE(cloth, nullptr);
    cloth->cellSize = kPagingCell;
    cloth->cellCount = 0;
    RecordingClothMirror mirror;
    registry->setMirror(&mirror);
    stepCloths(registry, 3);
    registry->setMirror(nullptr);
    EXPECT_EQ(mirror.reports, 3u);
    EXPECT_EQ(mirror.lastCloth, cloth);
    EXPECT_EQ(pagingCellsOfBoxes(mirror.addedCells.data(), uint32_t(mirror.addedCells.size()), kPagingCell),
              particleCells(*cloth, kPagingCell));
}

} // namespace vireo::physicssdk
