// The patch tree of one terrain and camera: the drawn levels for a table of camera heights, the maximum
// level and the pixel error bounding the choice, cracks closed by splitting the coarser side (also across
// a neighbouring terrain's border, and without climbing above the root of a neighbour that chose nothing),
// and a moving camera refilling only the patches that changed.
#include "terrain/render/PatchLodRenderer.h"

#include "TerrainTestWorld.h"

#include <array>
#include <cstdlib>
#include <string>

namespace vireo {
namespace {

// A 129 x 129 flat grid of 128 x 128 units: 8 x 8 finest patches of 16 units, levels 0 to 3. The view's
// field of view of 90 degrees and 200 pixels at a pixel error of 1 scale a patch's error by 100: a patch is
// drawn when 100 times its error is below its distance to the camera.
constexpr int32_t kCells = 8;
using LevelMap = std::array<std::array<int32_t, kCells>, kCells>; // [z][x]

PatchLodView viewAt(const Vector3& position) {
    PatchLodView view;
    view.position = position;
    view.nearClip = 0.5f;
    view.fieldOfView = 90.0f;
    view.pixelHeight = 200.0f;
    return view;
}

// Gives every node of a level the same error (flat grids have none of their own).
void setLevelErrors(PatchLodRenderer& renderer, const std::array<float, 4>& errors) {
    for (PatchLodNode& node : renderer.nodes) {
        node.geometricError = errors[static_cast<size_t>(node.level)];
    }
}

// The level of the drawn patch over each finest cell; -1 where none is (a hole), -2 where two are.
LevelMap drawnLevels(PatchLodRenderer& renderer) {
    LevelMap map{};
    for (auto& row : map) {
        row.fill(-1);
    }
    for (const PatchLodNode& node : renderer.nodes) {
        if (node.state != kPatchDrawn) {
            continue;
        }
        const int32_t side = 1 << node.level;
        for (int32_t z = node.z * side; z < (node.z + 1) * side; ++z) {
            for (int32_t x = node.x * side; x < (node.x + 1) * side; ++x) {
                int32_t& cell = map[static_cast<size_t>(z)][static_cast<size_t>(x)];
                cell = cell == -1 ? node.level : -2;
            }
        }
    }
    return map;
}

std::string describe(const LevelMap& map) {
    std::string text;
    for (int32_t z = kCells - 1; z >= 0; --z) {
        for (int32_t x = 0; x < kCells; ++x) {
            text += std::to_string(map[static_cast<size_t>(z)][static_cast<size_t>(x)]) + " ";
        }
        text += "\n";
    }
    return text;
}

// Neighbouring cells lie in patches at most one level apart.
void expectNoCracks(const LevelMap& map) {
    for (int32_t z = 0; z < kCells; ++z) {
        for (int32_t x = 0; x < kCells; ++x) {
            const int32_t here = map[static_cast<size_t>(z)][static_cast<size_t>(x)];
            ASSERT_GE(here, 0) << describe(map);
            if (x + 1 < kCells) {
                EXPECT_LE(std::abs(here - map[static_cast<size_t>(z)][static_cast<size_t>(x + 1)]), 1)
                    << describe(map);
            }
            if (z + 1 < kCells) {
                EXPECT_LE(std::abs(here - map[static_cast<size_t>(z + 1)][static_cast<size_t>(x)]), 1)
                    << describe(map);
            }
        }
    }
}

// Cells with x < xs and z < zs get inner, the others outer.
LevelMap corner(int32_t size, int32_t inner, int32_t outer) {
    LevelMap map{};
    for (int32_t z = 0; z < kCells; ++z) {
        for (int32_t x = 0; x < kCells; ++x) {
            map[static_cast<size_t>(z)][static_cast<size_t>(x)] = (x < size && z < size) ? inner : outer;
        }
    }
    return map;
}

// The drawn nodes' buffers are filled by their draws; a test without draws clears the marks itself.
void markDrawn(PatchLodRenderer& renderer) {
    for (PatchLodNode& node : renderer.nodes) {
        node.flags = static_cast<uint8_t>(node.flags & ~(kPatchRebuildVertices | kPatchRebuildIndices));
    }
}

} // namespace

class PatchLodTest : public TerrainTestWorld {
protected:
    PatchLodRenderer& makeRenderer(const Vector3& position = {0.0f, 0.0f, 0.0f}) {
        TerrainDataAsset* data = makeTerrainData(129, {128.0f, 10.0f, 128.0f});
        renderers.push_back(std::make_unique<PatchLodRenderer>(data->getInstanceId(), position, -1));
        PatchLodRenderer& renderer = *renderers.back();
        renderer.rebuild();
        setLevelErrors(renderer, {0.1f, 0.2f, 0.4f, 0.8f});
        return renderer;
    }
    void TearDown() override {
        renderers.clear();
        TerrainTestWorld::TearDown();
    }
    std::vector<std::unique_ptr<PatchLodRenderer>> renderers;
};

TEST_F(PatchLodTest, TheDrawnLevelsFollowTheCameraHeightAboveACorner) {
    PatchLodRenderer& renderer = makeRenderer();
    ASSERT_EQ(renderer.levels, 3);
    struct Case {
        float height;
        LevelMap expected;
    };
    LevelMap low = corner(4, 1, 2);
    for (int32_t z = 0; z < 2; ++z) {
        for (int32_t x = 0; x < 2; ++x) {
            low[static_cast<size_t>(z)][static_cast<size_t>(x)] = 0;
        }
    }
    const Case cases[] = {
        {100.0f, corner(0, 3, 3)}, // the root's error (80) is below the distance
        {50.0f, corner(0, 2, 2)},  // the level-2 error (40) is below 50 for every quarter
        {30.0f, corner(4, 1, 2)},  // the quarter under the camera is nearer than 40: its children draw
        {5.0f, low},               // level 0 is the finest: drawn even though 10 exceeds the distance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        renderer.chooseNodes(viewAt({0.0f, c.height, 0.0f}), 0, 1.0f, 0.0f);
        renderer.fixCracksFromRoot();
        const LevelMap drawn = drawnLevels(renderer);
        EXPECT_EQ(drawn, c.expected) << describe(drawn);
    }
}

TEST_F(PatchLodTest, MaxLodAndPixelErrorBoundTheChoice) {
    PatchLodRenderer& renderer = makeRenderer();
    // A maximum level past the tree's depth draws the root alone, wherever the camera is.
    renderer.chooseNodes(viewAt({0.0f, 1.0f, 0.0f}), 9, 1.0f, 0.0f);
    EXPECT_EQ(drawnLevels(renderer), corner(0, 3, 3));
    // A maximum level of 2 keeps level 2 as the finest.
    renderer.chooseNodes(viewAt({0.0f, 1.0f, 0.0f}), 2, 1.0f, 0.0f);
    EXPECT_EQ(drawnLevels(renderer), corner(0, 2, 2));
    // A large allowed error draws coarse patches from near by; a pixel error of 0 splits to level 0.
    renderer.chooseNodes(viewAt({0.0f, 30.0f, 0.0f}), 0, 100.0f, 0.0f);
    EXPECT_EQ(drawnLevels(renderer), corner(0, 3, 3));
    renderer.chooseNodes(viewAt({0.0f, 1000.0f, 0.0f}), 0, 0.0f, 0.0f);
    EXPECT_EQ(drawnLevels(renderer), corner(kCells, 0, 0));
}

TEST_F(PatchLodTest, CracksAreClosedBySplittingTheCoarserSide) {
    PatchLodRenderer& renderer = makeRenderer();
    // A level-1 error above the level-2 one: from 5 units over the corner the quarter's level-1 children
    // split to level 0 while the next quarter stays at level 2, two levels coarser.
    setLevelErrors(renderer, {0.1f, 0.5f, 0.3f, 10.0f});
    renderer.chooseNodes(viewAt({0.0f, 5.0f, 0.0f}), 0, 1.0f, 0.0f);
    const LevelMap before = drawnLevels(renderer);
    EXPECT_EQ(before[0][3], 0);
    EXPECT_EQ(before[0][4], 2);
    renderer.fixCracksFromRoot();
    const LevelMap after = drawnLevels(renderer);
    EXPECT_EQ(after[0][4], 1) << describe(after);
    expectNoCracks(after);
}

TEST_F(PatchLodTest, CracksAreClosedAcrossTheBorderOfANeighbouringTerrain) {
    PatchLodRenderer& left = makeRenderer();
    PatchLodRenderer& right = makeRenderer({128.0f, 0.0f, 0.0f});
    left.setNeighbours(nullptr, nullptr, &right, nullptr);
    right.setNeighbours(&left, nullptr, nullptr, nullptr);
    // The camera over the left terrain's +x border, near its corner: the left side draws fine patches by
    // the border, and the right terrain, drawn from further away, must come within one level of them.
    setLevelErrors(left, {0.1f, 0.5f, 0.3f, 10.0f});
    setLevelErrors(right, {0.1f, 0.2f, 0.4f, 0.2f});
    const PatchLodView view = viewAt({127.0f, 5.0f, 0.0f});
    left.chooseNodes(view, 0, 1.0f, 0.0f);
    right.chooseNodes(view, 0, 1.0f, 0.0f);
    left.fixCracksFromRoot();
    right.fixCracksFromRoot();
    const LevelMap leftLevels = drawnLevels(left);
    const LevelMap rightLevels = drawnLevels(right);
    expectNoCracks(leftLevels);
    expectNoCracks(rightLevels);
    for (int32_t z = 0; z < kCells; ++z) {
        EXPECT_LE(
            std::abs(leftLevels[static_cast<size_t>(z)][kCells - 1] - rightLevels[static_cast<size_t>(z)][0]),
            1)
            << "row " << z << "\n"
            << describe(leftLevels) << "\n"
            << describe(rightLevels);
    }
}

// A neighbour that chose nothing this frame (out of view) has every node unused, its root too: closing the
// cracks along its border climbs its tree to the root, which has no parent to split, and leaves it as it
// was.
TEST_F(PatchLodTest, ClosingCracksStopsAtTheRootOfANeighbourThatChoseNothing) {
    PatchLodRenderer& left = makeRenderer();
    PatchLodRenderer& right = makeRenderer({128.0f, 0.0f, 0.0f});
    left.setNeighbours(nullptr, nullptr, &right, nullptr);
    right.setNeighbours(&left, nullptr, nullptr, nullptr);
    left.chooseNodes(viewAt({127.0f, 5.0f, 0.0f}), 0, 1.0f, 0.0f);
    const LevelMap chosen = drawnLevels(left);
    ASSERT_EQ(chosen[0][kCells - 1], 0) << describe(chosen);
    left.fixCracksFromRoot();
    for (const PatchLodNode& node : right.nodes) {
        EXPECT_EQ(node.state, kPatchUnused) << node.x << ", " << node.z << ", " << node.level;
    }
    expectNoCracks(drawnLevels(left));
}

TEST_F(PatchLodTest, MovingTheCameraRefillsOnlyThePatchesThatChanged) {
    PatchLodRenderer& renderer = makeRenderer();
    renderer.chooseNodes(viewAt({0.0f, 30.0f, 0.0f}), 0, 1.0f, 0.0f);
    renderer.fixCracksFromRoot();
    renderer.updateMeshes();
    // Four level-1 patches by the corner and three level-2 quarters, all new.
    EXPECT_EQ(renderer.drawnNodeCount, 7);
    EXPECT_EQ(renderer.vertexRefillCount, 7);
    EXPECT_EQ(renderer.indexRefillCount, 7);
    // The level-1 patch at (1, 0) meets the coarser quarter at +x: that edge is stitched.
    EXPECT_EQ(renderer.findNode(1, 0, 1)->edgeMask, 15 & ~kPatchEdgeRow16);
    markDrawn(renderer);

    // The same view again: nothing to refill.
    renderer.chooseNodes(viewAt({0.0f, 30.0f, 0.0f}), 0, 1.0f, 0.0f);
    renderer.fixCracksFromRoot();
    renderer.updateMeshes();
    EXPECT_EQ(renderer.drawnNodeCount, 7);
    EXPECT_EQ(renderer.vertexRefillCount, 0);
    EXPECT_EQ(renderer.indexRefillCount, 0);
    markDrawn(renderer);

    // Lower: the level-1 patch under the camera splits into four level-0 ones; the other six stay as
    // they were, their edges unchanged.
    renderer.chooseNodes(viewAt({0.0f, 5.0f, 0.0f}), 0, 1.0f, 0.0f);
    renderer.fixCracksFromRoot();
    renderer.updateMeshes();
    EXPECT_EQ(renderer.drawnNodeCount, 10);
    EXPECT_EQ(renderer.vertexRefillCount, 4);
    EXPECT_EQ(renderer.indexRefillCount, 4);
}

} // namespace vireo
