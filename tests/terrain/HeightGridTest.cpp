// The height grid: resolution rounding (and its upper bound), clamped and interpolated heights, stored
// values of 0 to 1 and beyond, the patch hierarchy's numbering, errors and ranges (deferred edits leave
// errors pending), region writes clipped to the grid (negative origins, columns past the end), refused
// sizes, the physics heightfield through a physics module that records what it is given, and heights
// and normals read across a neighbour's border.
#include "TerrainTestWorld.h"

#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "support/ReportCapture.h"
#include "terrain/render/PatchLodRenderer.h"

#include <cmath>
#include <limits>
#include <vector>

namespace vireo {

namespace {

// Stands in for the physics engine: it keeps the samples it is given in one flat array, row after
// row, and counts the later calls. Tests compare that array with the grid's own heights, so
// create, reload and block write must all store in the same layout.
class RecordingPhysics : public PhysicsModuleInterface {
public:
    Vector3 getGravity() const override { return {0.0f, -9.81f, 0.0f}; }
    // The column count taken here is the row stride that later block writes use to find their
    // place in the flat array.
    PhysicsHeightfield* createHeightfield(const PhysicsHeightfieldDescription& description) override {
        rows = description.rowCount;
        columns = description.columnCount;
        samples.assign(description.samples, description.samples + static_cast<size_t>(rows) * columns);
        // The handle only has to be non-null and is not read through: the other methods ignore it
        // and work on the members.
        return reinterpret_cast<PhysicsHeightfield*>(&samples);
    }
    void reloadHeightfield(PhysicsHeightfield*, const PhysicsHeightfieldDescription& description) override {
        ++reloads;
        samples.assign(description.samples, description.samples + static_cast<size_t>(rows) * columns);
    }
    void writeHeightfieldBlock(PhysicsHeightfield*, int32_t firstRow, int32_t firstColumn, int32_t blockRows,
                               int32_t blockColumns, int32_t rowStrideBytes, const uint32_t* block) override {
        // The block has its own stride, given in bytes, so it is divided by the 4 bytes of a
        // sample: 12 bytes a row means 3 samples. The at() throws on an index past the end of the
        // array, but a column past the end of a row would land in the next row unnoticed.
        for (int32_t a = 0; a < blockRows; ++a) {
            for (int32_t b = 0; b < blockColumns; ++b) {
                samples.at(static_cast<size_t>(firstRow + a) * columns +
                           static_cast<size_t>(firstColumn + b)) =
                    block[static_cast<size_t>(a) * (rowStrideBytes / 4) + b];
            }
        }
        ++blockWrites;
    }
    void releaseHeightfield(PhysicsHeightfield*) override { ++releases; }
    int32_t getPhysicsMaterialIndex(int32_t materialInstanceId) const override { return materialInstanceId; }

    int32_t rows = 0;
    int32_t columns = 0;
    std::vector<uint32_t> samples;
    int32_t reloads = 0;
    int32_t blockWrites = 0;
    int32_t releases = 0;
};

} // namespace

class HeightGridTest : public TerrainTestWorld {
protected:
    // This runs after the test body, when a RecordingPhysics local to it is already destroyed,
    // also when an ASSERT left the body early. The module pointer is therefore cleared first, so
    // that nothing the base class tears down can call through it.
    void TearDown() override {
        setPhysicsModuleInterface(nullptr);
        TerrainTestWorld::TearDown();
    }
};

// The grid sizes are a power of two plus one, so neighbouring sizes share their border samples.
// The change from 33 to 65 comes between requests of 50 and 51, not at the midpoint 49.
TEST_F(HeightGridTest, ResolutionsRoundToTheGridSizesAndStopAtTheLargest) {
    const struct {
        int32_t requested, samples;
    } cases[] = {{0, 33},    {17, 33},   {33, 33},     {50, 33},    {51, 65},
                 {100, 129}, {513, 513}, {4096, 4097}, {4097, 4097}};
    for (const auto& c : cases) {
        EXPECT_EQ(roundHeightGridResolution(c.requested), c.samples) << c.requested;
        TerrainHeightGrid grid;
        grid.setResolution(c.requested);
        EXPECT_EQ(grid.width, c.samples);
        EXPECT_EQ(grid.height, c.samples);
        EXPECT_EQ(grid.heights.size(), static_cast<size_t>(c.samples) * c.samples);
        // A patch has one error but two range entries, so the range array must be exactly twice as
        // long.
        EXPECT_EQ(static_cast<int64_t>(grid.patchErrors.size()), heightGridPatchCount(grid.levels));
        EXPECT_EQ(grid.patchHeightRanges.size(), grid.patchErrors.size() * 2);
    }
    // The capture starts after the table's loop, so the one report counted belongs to the
    // oversized request, which is cut to the largest size.
    ReportCapture reports;
    TerrainHeightGrid grid;
    grid.setResolution(34833);
    EXPECT_EQ(grid.width, kHeightGridMaxResolution);
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(HeightGridTest, HeightsClampTheirIndicesAndValues) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 10.0f, 32.0f});
    TerrainHeightGrid& grid = data->heightGrid;
    const float values[4] = {1.0f, 2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    // The block is 1 sample in x and 4 in z, from z = 31 to 34. The values 1 and 2 land at z = 31
    // and 32, where both become the largest sample; the rest lies past the edge and is clipped.
    grid.setHeights(32, 31, 1, 4, values, false);
    EXPECT_EQ(grid.heights[32 * 33 + 31], kHeightGridMaxSample);
    EXPECT_EQ(grid.heights[32 * 33 + 32], kHeightGridMaxSample);
    // Index 40 is clamped to 32, where the full sample gives the terrain's height of 10 units; -3
    // is clamped to 0.
    EXPECT_EQ(grid.getHeight(40, 31), 10.0f);
    EXPECT_EQ(grid.getHeight(-3, -3), 0.0f);
    // Interpolated positions are fractions of the terrain, so 1.0 is the last sample, with no cell
    // beyond it to read. A NaN position counts as 0 and 2.0 as 1.0, hence sample (0, 32).
    EXPECT_EQ(grid.getInterpolatedHeight(1.0f, 1.0f), grid.getHeight(32, 32));
    EXPECT_EQ(grid.getInterpolatedHeight(std::numeric_limits<float>::quiet_NaN(), 2.0f),
              grid.getHeight(0, 32));
}

TEST_F(HeightGridTest, InterpolationFollowsTheCellsDiagonalSplit) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 1.0f, 32.0f});
    TerrainHeightGrid& grid = data->heightGrid;
    // One raised sample at (1, 0): the triangle below the diagonal (dz < dx) sees it, the other does not.
    const float one = 1.0f;
    grid.setHeights(1, 0, 1, 1, &one, false);
    const float cell = 1.0f / 32.0f;
    // Across the lower triangle the height is 0.75 * 1 + 0.25 * (0 - 1) = 0.5. Blending all four
    // corners would give 0.5625 here and 0.0625 at the second point, so both checks tell the two
    // methods apart.
    EXPECT_NEAR(grid.getInterpolatedHeight(0.75f * cell, 0.25f * cell), 0.5f, 1e-4f);
    EXPECT_NEAR(grid.getInterpolatedHeight(0.25f * cell, 0.75f * cell), 0.0f, 1e-4f);
}

TEST_F(HeightGridTest, ATiltedGridHasTheSlopesNormalAndSteepness) {
    // Height rises 1 unit per 1 unit of x: a 45-degree slope.
    TerrainDataAsset* data = makeTerrainData(
        33, {32.0f, 32.0f, 32.0f}, [](int32_t i, int32_t) { return static_cast<float>(i) / 32.0f; });
    // The slope (1, 0) gives the normal (-1, 1, 0) divided by the square root of 2. The tolerances
    // leave room for heights being stored as whole steps.
    const Vector3 n = data->heightGrid.getSampleNormal(16, 16);
    EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(n.z, 0.0f, 1e-3f);
    EXPECT_NEAR(data->heightGrid.getSteepness(0.5f, 0.5f), 45.0f, 0.1f);
}

TEST_F(HeightGridTest, PatchesAreNumberedLevelByLevelWithErrorsAndRanges) {
    TerrainDataAsset* data = makeTerrainData(
        65, {64.0f, 8.0f, 64.0f}, [](int32_t i, int32_t j) { return ((i + j) % 2) != 0 ? 0.5f : 0.0f; });
    TerrainHeightGrid& grid = data->heightGrid;
    ASSERT_EQ(grid.levels, 2);
    // Level 0 has 4 x 4 patches (0 to 15), level 1 has 2 x 2 (16 to 19) and the root is 20, which
    // makes 21.
    EXPECT_EQ(grid.patchIndex(3, 3, 0), 15);
    EXPECT_EQ(grid.patchIndex(0, 0, 1), 16);
    EXPECT_EQ(grid.patchIndex(1, 1, 1), 19);
    EXPECT_EQ(grid.patchIndex(0, 0, 2), 20);
    EXPECT_EQ(grid.getPatchCount(), 21);
    EXPECT_EQ(grid.getPatchError(2, 1, 0), 0.0f);
    // The coarse levels skip every other sample: the checkerboard's full amplitude is their error.
    EXPECT_NEAR(grid.getPatchError(0, 0, 1), 4.0f, 1e-4f);
    // A finest patch is 16 units wide, so patch 1 spans x = 16 to 32: centre 24, half width 8. Its
    // heights run from 0 to 0.5 * 8 = 4, centre 2.
    const CenterExtentBox bounds = grid.computePatchBounds(1, 0, 0);
    EXPECT_EQ(bounds.center.x, 24.0f);
    EXPECT_EQ(bounds.extent.x, 8.0f);
    EXPECT_NEAR(bounds.center.y, 2.0f, 1e-3f);
}

TEST_F(HeightGridTest, DeferredEditsLeaveErrorsPendingUntilResolved) {
    TerrainDataAsset* data = makeTerrainData(65, {64.0f, 8.0f, 64.0f});
    TerrainHeightGrid& grid = data->heightGrid;
    const std::vector<float> values(9, 1.0f);
    // Samples 40 to 42 lie inside the level-1 patch (1, 1), which covers 32 to 64. Patch (0, 0)
    // ends at 32, so its error must stay at 0 instead of turning pending.
    grid.setHeights(40, 40, 3, 3, values.data(), true);
    const int32_t touched = grid.patchIndex(1, 1, 1);
    EXPECT_EQ(grid.patchErrors[static_cast<size_t>(touched)], kPatchErrorPending);
    EXPECT_EQ(grid.patchErrors[static_cast<size_t>(grid.patchIndex(0, 0, 1))], 0.0f);
    // The range is refreshed at once.
    EXPECT_NEAR(grid.patchHeightRanges[static_cast<size_t>(touched) * 2 + 1], 1.0f, 1e-4f);
    DynamicArray<int32_t> resolved;
    grid.resolvePendingErrors(resolved);
    EXPECT_FALSE(resolved.empty());
    // No patch on any level may still be pending, not just the one looked at above.
    for (float error : grid.patchErrors) {
        EXPECT_NE(error, kPatchErrorPending);
    }
}

TEST_F(HeightGridTest, RegionWritesAreClippedToTheGrid) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 1.0f, 32.0f});
    TerrainHeightGrid& grid = data->heightGrid;
    // A 4 x 4 block from (-2, 30): only (0..1, 30..32) lies inside; nothing before the array, nothing in the
    // next column.
    std::vector<float> values(16);
    // Each value is different, so a swapped axis or a wrong offset shows up in the checks below.
    for (size_t k = 0; k < values.size(); ++k) {
        values[k] = static_cast<float>(k) / 16.0f;
    }
    grid.setHeights(-2, 30, 4, 4, values.data(), false);
    // The block and the grid are laid out differently: x runs fastest in the values, z in the
    // stored heights. Sample (0, 30) is thus values[2] = 0.125, stored as floor(4095.75 + 0.5) =
    // 4096, and (1, 32) is values[11].
    EXPECT_EQ(grid.heights[0 * 33 + 30], static_cast<int16_t>(std::floor(values[2] * 32766.0f + 0.5f)));
    EXPECT_EQ(grid.heights[1 * 33 + 32],
              static_cast<int16_t>(std::floor(values[2 * 4 + 3] * 32766.0f + 0.5f)));
    // These two entries directly follow (1, 32) and (0, 32) in memory, where a write to z = 33
    // would end up if it were not clipped.
    EXPECT_EQ(grid.heights[2 * 33 + 0], 0);
    EXPECT_EQ(grid.heights[1 * 33 + 0], 0);
    ReportCapture reports;
    grid.setHeights(0, 0, -1, 4, values.data(), false);
    grid.setHeights(0, 0, 4, 4, nullptr, false);
    EXPECT_EQ(reports.count(), 2u);
}

TEST_F(HeightGridTest, SizesOfZeroNaNOrInfinityAreRefused) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 4.0f, 32.0f});
    const Vector3 bad[] = {{0.0f, 1.0f, 1.0f},
                           {1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f},
                           {1.0f, 1.0f, -std::numeric_limits<float>::infinity()},
                           {1.0f, 0.0f, 1.0f}};
    for (const Vector3& size : bad) {
        // A new capture for each size ties one report to each refusal. The scale must still be the
        // original one, 32 / 32 = 1 unit a step and 4 units of height, so a refused size changes
        // no axis, not even those with valid numbers.
        ReportCapture reports;
        data->heightGrid.setSize(size);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(data->heightGrid.scale.x, 1.0f);
        EXPECT_EQ(data->heightGrid.scale.y, 4.0f);
    }
}

TEST_F(HeightGridTest, ThePhysicsHeightfieldFollowsTheSamplesWhenAModuleRuns) {
    TerrainDataAsset* data = makeTerrainData(33, {32.0f, 4.0f, 32.0f});
    TerrainHeightGrid& grid = data->heightGrid;
    EXPECT_EQ(grid.getPhysicsHeightfield(), nullptr);
    RecordingPhysics physics;
    setPhysicsModuleInterface(&physics);
    // Material index 300 keeps its low 7 bits: 44.
    grid.setPhysicsMaterial(300);
    ASSERT_NE(grid.getPhysicsHeightfield(), nullptr);
    ASSERT_EQ(physics.samples.size(), 1089u);
    // Both terms leave the low 16 bits at zero, so a height sample can be added without touching
    // the material part. Sample 0 has height 0 and equals this value exactly.
    const uint32_t extra = 44u * 16842752u + 8388608u;
    EXPECT_EQ(physics.samples[0], extra);
    // A single float is enough for the 3 x 3 block only because the eight samples outside the grid
    // are clipped before their values are read.
    const float half = 0.5f;
    // Only sample (32, 32) of this 3 x 3 block lies inside the grid; it is still one block write.
    grid.setHeights(32, 32, 3, 3, &half, false);
    EXPECT_EQ(physics.blockWrites, 1);
    const std::vector<float> values(4, 0.5f);
    grid.setHeights(31, 31, 2, 2, values.data(), false);
    EXPECT_EQ(physics.blockWrites, 2);
    EXPECT_EQ(physics.samples[32 * 33 + 32], static_cast<uint32_t>(grid.heights[32 * 33 + 32]) + extra);
    grid.setSize({64.0f, 4.0f, 64.0f});
    // Reloads are counted from the module's start, and their exact number is left open.
    EXPECT_GE(physics.reloads, 1);
    // The terrain is deleted while the recorder is still alive and set as the module, so that its
    // release can be counted.
    deleteObject(data);
    EXPECT_EQ(physics.releases, 1);
}

TEST_F(HeightGridTest, HeightsReadAcrossTheNegativeXNeighbour) {
    TerrainDataAsset* left = makeTerrainData(
        33, {32.0f, 32.0f, 32.0f}, [](int32_t i, int32_t) { return static_cast<float>(i) / 64.0f; });
    TerrainDataAsset* right = makeTerrainData(
        33, {32.0f, 32.0f, 32.0f}, [](int32_t i, int32_t) { return 0.5f + static_cast<float>(i) / 64.0f; });
    // The two slopes meet at 16 units: the left terrain's sample 32 and the right one's sample 0
    // are the same border.
    PatchLodRenderer leftRenderer(left->getInstanceId(), {-32.0f, 0.0f, 0.0f}, -1);
    PatchLodRenderer rightRenderer(right->getInstanceId(), {0.0f, 0.0f, 0.0f}, -1);
    // With no neighbour set, x = -1 is clamped to the terrain's own border sample.
    EXPECT_EQ(right->heightGrid.getHeightAcross(-1, 5, &rightRenderer), right->heightGrid.getHeight(0, 5));
    rightRenderer.setNeighbours(&leftRenderer, nullptr, nullptr, nullptr);
    // One step left of the shared border is the neighbour's sample 31, not 32: 31 / 64 * 32 = 15.5
    // units.
    EXPECT_EQ(right->heightGrid.getHeightAcross(-1, 5, &rightRenderer), left->heightGrid.getHeight(31, 5));
    // The seam's normal sees the continuing slope on both sides.
    const Vector3 seam = right->heightGrid.getSampleNormalAcross(0, 5, &rightRenderer);
    const Vector3 inside = right->heightGrid.getSampleNormal(5, 5);
    EXPECT_NEAR(seam.x, inside.x, 1e-4f);
    EXPECT_NEAR(seam.y, inside.y, 1e-4f);
}

} // namespace vireo
