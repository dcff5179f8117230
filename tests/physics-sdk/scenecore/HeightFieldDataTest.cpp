// The heightfield sample grid: damaged descriptors (rows 1, columns 0, format 2, stride 3, flags 2, values
// A and B both non-zero, 65536 x 65536 samples of 4 bytes, a grid past the bytes given) refused with code
// 1 and the old grid kept, an allocation failure answered with code 3 and the old grid kept, the warning
// for value A, the height range, the two single-material slots (three materials, material 127), heights
// equal to the test's own plane through each cell triangle's corners, the clamped corner, triangle
// validity, the saved descriptor, copied samples and modified blocks (and blocks outside the grid
// refused).
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vireo::physicssdk {

namespace {

// A grid of 4-byte samples: heights, split bits and the two materials of each cell.
struct GridBytes {
    uint32_t rows;
    uint32_t columns;
    // Row-major: all columns of row 0 first, then row 1. Descriptors point into this storage, so
    // it must not be resized while one is in use.
    std::vector<HeightfieldSample> samples;

    // Widening r before the multiply keeps the sample count from wrapping in 32 bits. All heights
    // start at 0, and both triangles of a cell share one material unless a test changes them.
    GridBytes(uint32_t r, uint32_t c, uint8_t material = 1)
        : rows(r), columns(c), samples(size_t{r} * c, HeightfieldSample{0, material, material}) {}
    // No bounds check: the caller keeps row and column inside the grid. In a grid of 5 columns,
    // (1, 2) is sample 1 * 5 + 2 = 7.
    HeightfieldSample& at(uint32_t row, uint32_t column) { return samples[size_t{row} * columns + column]; }
    // The descriptor borrows the samples, so the grid must outlive each load that uses it. Fields
    // not set here keep the descriptor's defaults, which lets a test change a single field of a
    // valid descriptor.
    HeightFieldDescriptor descriptor() const {
        HeightFieldDescriptor d;
        d.rowCount = rows;
        d.columnCount = columns;
        d.sampleStride = sizeof(HeightfieldSample);
        d.samples = samples.data();
        return d;
    }
    // The byte bound handed to load with the descriptor. A 4 x 4 grid gives 16 * 4 = 64.
    size_t bytes() const { return samples.size() * sizeof(HeightfieldSample); }
};

// Fails every allocation.
class RefusingSecondaryAllocator final : public SecondaryAllocator {
public:
    void* allocate(size_t, uint32_t) override { return nullptr; }
    void* reallocate(void*, size_t) override { return nullptr; }
    void* allocateTagged(size_t, int32_t, const char*, int32_t, int32_t) override { return nullptr; }
    // Nothing to do, as no block ever comes from this allocator.
    void free(void*) override {}
};

// The height at (x, z) of the plane through the three corners (row, column, height) of a triangle, in
// double precision.
double planeHeight(const double (&a)[3], const double (&b)[3], const double (&c)[3], double x, double z) {
    // Two edges from corner a, in the corners' own order of row (x), column (z) and height.
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // n = u x v over (x, z, height); the plane n . (p - a) = 0 solved for the height.
    const double n0 = u[1] * v[2] - u[2] * v[1];
    const double n1 = u[2] * v[0] - u[0] * v[2];
    const double n2 = u[0] * v[1] - u[1] * v[0];
    // With a (0, 0, 0), b (1, 0, 10) and c (0, 1, 20), n is (-10, -20, 1), so the point (0.25,
    // 0.5) gets 0 - (-2.5 - 10) / 1 = 12.5. n2 is twice the signed area of the projection, 1 or -1
    // for half a grid cell, so the division is never by zero for the triangles used here.
    return a[2] - (n0 * (x - a[0]) + n1 * (z - a[1])) / n2;
}

// Whether (x, z) lies in the triangle's projection (corners as (row, column, height)), borders included.
bool insideTriangle(const double (&a)[3], const double (&b)[3], const double (&c)[3], double x, double z) {
    // Cross product of the edge p to q with the edge p to the point: its sign tells on which side
    // of the edge the point lies, and 0 means on the edge's line.
    const auto side = [](const double(&p)[3], const double(&q)[3], double px, double pz) {
        return (q[0] - p[0]) * (pz - p[1]) - (q[1] - p[1]) * (px - p[0]);
    };
    const double s0 = side(a, b, x, z);
    const double s1 = side(b, c, x, z);
    const double s2 = side(c, a, x, z);
    // Keeps a point on an edge inside in spite of rounding. On the diagonal shared by two
    // triangles the choice does not matter, since both planes pass through its two corners.
    const double eps = 1e-9;
    // Both windings are accepted, because the callers pass both: h00, h01, h11 gives negative
    // sides for an inner point, while h00, h10, h01 gives positive ones.
    return (s0 >= -eps && s1 >= -eps && s2 >= -eps) || (s0 <= eps && s1 <= eps && s2 <= eps);
}

// Brings up the services with a recording report stream and a secondary allocator, which the
// sample copies need. Tests load small grids and read the error codes back through takeCodes.
class HeightFieldDataTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        setSecondaryAllocator(&m_scratch);
    }
    void TearDown() override {
        // The secondary allocator is a member of this fixture, so it is unhooked before the member
        // goes away. The grids are locals of the test bodies and are already destroyed by now,
        // while the allocator was still installed.
        setSecondaryAllocator(nullptr);
        m_services->release();
    }
    // Hands over the codes and empties the stream, so each call sees just the reports made since
    // the one before. Tests compare the whole list, which also catches an extra report.
    std::vector<int32_t> takeCodes() {
        std::vector<int32_t> codes;
        for (const auto& report : m_stream.reports) {
            codes.push_back(report.code);
        }
        m_stream.reports.clear();
        return codes;
    }
    // A loaded 3 x 4 grid whose heights and materials the damaged loads must leave alone.
    void loadOldGrid(HeightFieldData& data) {
        for (uint32_t r = 0; r < m_old.rows; ++r) {
            for (uint32_t c = 0; c < m_old.columns; ++c) {
                // Heights run from -5 at (0, 0) to 20 + 3 - 5 = 18 at (2, 3), the range
                // expectOldGrid asks for. The sum is unsigned and wraps at (0, 0); the cast to 16
                // bits brings it back to -5.
                m_old.at(r, c).height = static_cast<int16_t>(10 * r + c - 5);
            }
        }
        // One triangle with material 2 among cells of material 1 fills both single-material slots,
        // so a refused load that touched either would show.
        m_old.at(0, 0).secondMaterial = 2;
        ASSERT_TRUE(data.load(m_old.descriptor(), m_old.bytes()));
        EXPECT_TRUE(takeCodes().empty());
    }
    // Checks size, range, materials and the sample bytes together, so a load that fails halfway
    // cannot leave part of its own state unnoticed.
    void expectOldGrid(const HeightFieldData& data) {
        EXPECT_EQ(data.getRowCount(), m_old.rows);
        EXPECT_EQ(data.getColumnCount(), m_old.columns);
        EXPECT_EQ(data.getSampleStride(), 4u);
        // GridBytes leaves the format unset, yet the loaded grid reports 1.
        EXPECT_EQ(data.getFormat(), 1u);
        EXPECT_EQ(data.getMinHeight(), -5.0f);
        EXPECT_EQ(data.getMaxHeight(), 18.0f);
        EXPECT_EQ(data.getSingleMaterial0(), 1u);
        EXPECT_EQ(data.getSingleMaterial1(), 2u);
        ASSERT_NE(data.getSamples(), nullptr);
        EXPECT_EQ(std::memcmp(data.getSamples(), m_old.samples.data(), m_old.bytes()), 0);
    }

    CountingPhysicsAllocator m_allocator;
    // Declared after m_allocator, which it points to, and so destroyed before it.
    PhysicsAllocatorAdapter m_scratch{&m_allocator};
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    GridBytes m_old{3, 4};
};

// Each case takes a valid 4 x 4 grid and changes one thing, so the refusal can only come from that
// change.
TEST_F(HeightFieldDataTest, DamagedDescriptorsAreRefusedWithCodeOneAndTheOldGridKept) {
    GridBytes small(4, 4);
    struct Case {
        const char* what;
        HeightFieldDescriptor descriptor;
        size_t bytes;
    };
    std::vector<Case> cases;
    // The descriptor is copied into the case but still points at the samples of small, which
    // therefore has to outlive the list.
    const auto add = [&](const char* what, auto change, size_t bytes) {
        HeightFieldDescriptor d = small.descriptor();
        change(d);
        cases.push_back({what, d, bytes});
    };
    // Cells lie between two neighbouring rows, so a single row has none.
    add(
        "rows 1", [](HeightFieldDescriptor& d) { d.rowCount = 1; }, small.bytes());
    add(
        "columns 0", [](HeightFieldDescriptor& d) { d.columnCount = 0; }, small.bytes());
    add(
        "format 2", [](HeightFieldDescriptor& d) { d.format = 2; }, small.bytes());
    // A stride below the 4 bytes of a sample would make neighbouring samples overlap.
    add(
        "stride 3", [](HeightFieldDescriptor& d) { d.sampleStride = 3; }, small.bytes());
    // Flags 1 is accepted, as the saved descriptor test shows.
    add(
        "flags 2", [](HeightFieldDescriptor& d) { d.flags = 2; }, small.bytes());
    add(
        "value C negative", [](HeightFieldDescriptor& d) { d.heightfieldValueC = -1.0f; }, small.bytes());
    // Either value alone still loads: A with a warning, B as in the saved descriptor test.
    add(
        "values A and B both non-zero",
        [](HeightFieldDescriptor& d) {
            d.heightfieldValueA = 1.0f;
            d.heightfieldValueB = 2.0f;
        },
        small.bytes());
    // 65536 x 65536 x 4 is 2^34 bytes: 0 in 32 bits.
    add(
        "65536 x 65536 samples of 4 bytes",
        [](HeightFieldDescriptor& d) {
            // A size check done in 32 bits would see 0 bytes needed, find that within the 64
            // given, and let the grid through.
            d.rowCount = 65536;
            d.columnCount = 65536;
        },
        small.bytes());
    add(
        "a product that overflows 64 bits",
        [](HeightFieldDescriptor& d) {
            // Rows times columns, just under 2^64, still fits in 64 bits; it is the multiplication
            // by the stride that overflows.
            d.rowCount = 0xFFFFFFFFu;
            d.columnCount = 0xFFFFFFFFu;
            d.sampleStride = 0xFFFFFFFFu;
        },
        small.bytes());
    // The grid needs 64 bytes and is given 63, so the bound has to be exact.
    add(
        "one byte past the bytes given", [](HeightFieldDescriptor&) {}, small.bytes() - 1);
    // Sixteen samples 8 bytes apart end at 15 * 8 + 4 = 124, past the 64 bytes given.
    add(
        "a stride past the bytes given", [](HeightFieldDescriptor& d) { d.sampleStride = 8; }, small.bytes());
    add(
        "no samples", [](HeightFieldDescriptor& d) { d.samples = nullptr; }, small.bytes());

    for (const Case& c : cases) {
        // A new object for each case, so no case depends on what an earlier one left behind.
        HeightFieldData data;
        loadOldGrid(data);
        EXPECT_FALSE(data.load(c.descriptor, c.bytes)) << c.what;
        // One element in the expected list: the refusal is reported once and nothing else is.
        EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter}) << c.what;
        expectOldGrid(data);
    }
}

TEST_F(HeightFieldDataTest, AFailedSampleAllocationAnswersCodeThreeAndKeepsTheOldGrid) {
    HeightFieldData data;
    loadOldGrid(data);
    // Differs from the old grid in size, heights and material, so anything taken over from it
    // shows in expectOldGrid.
    GridBytes other(5, 5, 7);
    RefusingSecondaryAllocator refusing;
    // Swapped in only after the old grid is loaded, because that load needs an allocator that
    // works.
    setSecondaryAllocator(&refusing);
    EXPECT_FALSE(data.load(other.descriptor(), other.bytes()));
    // The refusing allocator is a later local than data and is destroyed first, so it must not
    // still be installed when data's destructor runs.
    setSecondaryAllocator(&m_scratch);
    EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorOutOfMemory});
    expectOldGrid(data);
}

// Value B stays 0 here; with both non-zero the load would be refused instead. The warning does not
// stop the value from being stored.
TEST_F(HeightFieldDataTest, ANonZeroValueAWarnsAndLoads) {
    GridBytes grid(2, 3);
    HeightFieldDescriptor d = grid.descriptor();
    d.heightfieldValueA = 0.5f;
    HeightFieldData data;
    EXPECT_TRUE(data.load(d, grid.bytes()));
    EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorWarning});
    EXPECT_EQ(data.getValueA(), 0.5f);
}

// A 2 x 4 grid has (2 - 1) * (4 - 1) = 3 cells, started by the first three samples of row 0. The
// other five samples carry a material of their own that must not be counted.
TEST_F(HeightFieldDataTest, TheSingleMaterialSlotsHoldTheFirstTwoUsedMaterialsOfTheCells) {
    struct Case {
        const char* what;
        // Materials (first, second triangle) of the three cells of a 2 x 4 grid, and of its last sample,
        // which starts no cell.
        uint8_t cells[3][2];
        uint8_t lastSample;
        uint16_t expected0;
        uint16_t expected1;
    };
    // Lowest first: 6 is met before 3 in the second case, yet 3 takes slot 0. A third material
    // empties both slots rather than keeping the first two. With 127 left out, only 5 remains in
    // the last case.
    const Case cases[] = {
        {"one material", {{4, 4}, {4, 4}, {4, 4}}, 9, 4, kHeightFieldNoMaterial},
        {"two materials, lowest first", {{6, 3}, {3, 6}, {6, 6}}, 9, 3, 6},
        {"three materials", {{1, 2}, {3, 1}, {2, 2}}, 9, kHeightFieldNoMaterial, kHeightFieldNoMaterial},
        {"material 127 does not count", {{127, 5}, {5, 127}, {127, 127}}, 9, 5, kHeightFieldNoMaterial},
    };
    for (const Case& c : cases) {
        GridBytes grid(2, 4);
        for (uint32_t column = 0; column < 3; ++column) {
            grid.at(0, column).materialAndTessellation = c.cells[column][0];
            grid.at(0, column).secondMaterial = c.cells[column][1];
        }
        grid.at(0, 3) = HeightfieldSample{0, c.lastSample, c.lastSample};
        // The last row starts no cells either, so its samples get the uncounted material too.
        for (uint32_t column = 0; column < 4; ++column) {
            grid.at(1, column) = HeightfieldSample{0, c.lastSample, c.lastSample};
        }
        HeightFieldData data;
        ASSERT_TRUE(data.load(grid.descriptor(), grid.bytes())) << c.what;
        EXPECT_EQ(data.getSingleMaterial0(), c.expected0) << c.what;
        EXPECT_EQ(data.getSingleMaterial1(), c.expected1) << c.what;
    }
}

TEST_F(HeightFieldDataTest, HeightsEqualThePlaneThroughTheCornersOfTheCellTriangleUnderThePoint) {
    // A fixed seed, so a failing point comes back on the next run.
    std::mt19937 random(107);
    std::uniform_int_distribution<int> heights(-300, 300);
    std::uniform_int_distribution<int> bit(0, 1);
    GridBytes grid(6, 5);
    for (HeightfieldSample& sample : grid.samples) {
        sample.height = static_cast<int16_t>(heights(random));
        // Material 1 for each cell, with the split bit set at random so that both diagonals are
        // tried.
        sample.materialAndTessellation =
            static_cast<uint8_t>(1 | (bit(random) != 0 ? kHeightfieldTessellationBit : 0));
    }
    HeightFieldData data;
    ASSERT_TRUE(data.load(grid.descriptor(), grid.bytes()));
    // x runs along the rows and z along the columns: 6 rows span 0 to 5, and 5 columns span 0 to
    // 4.
    std::uniform_real_distribution<float> xs(0.0f, 5.0f);
    std::uniform_real_distribution<float> zs(0.0f, 4.0f);
    for (int i = 0; i < 2000; ++i) {
        const float x = xs(random);
        const float z = zs(random);
        // The distribution can round up to its upper bound. x = 5 would then name row 5 as the
        // cell, whose far corners lie in a row 6 that does not exist, so it is held at row 4.
        const uint32_t r = std::min(static_cast<uint32_t>(x), 4u);
        const uint32_t c = std::min(static_cast<uint32_t>(z), 3u);
        // Fills a corner as (x, z, height), the order planeHeight and insideTriangle read.
        const auto corner = [&](uint32_t dr, uint32_t dc, double(&out)[3]) {
            out[0] = r + dr;
            out[1] = c + dc;
            out[2] = grid.at(r + dr, c + dc).height;
        };
        double h00[3], h01[3], h10[3], h11[3];
        corner(0, 0, h00);
        corner(0, 1, h01);
        corner(1, 0, h10);
        corner(1, 1, h11);
        // The bit picks the diagonal: set, the cell is cut from h00 to h11; clear, from h10 to
        // h01.
        const bool split = (grid.at(r, c).materialAndTessellation & kHeightfieldTessellationBit) != 0;
        double expected;
        if (split) {
            // At (0.25, 0.75) in cell (0, 0) the point is in the triangle with h01; at (0.75,
            // 0.25) it is not, and the one with h10 answers.
            expected = insideTriangle(h00, h01, h11, x, z) ? planeHeight(h00, h01, h11, x, z)
                                                           : planeHeight(h00, h10, h11, x, z);
        } else {
            expected = insideTriangle(h00, h10, h01, x, z) ? planeHeight(h00, h10, h01, x, z)
                                                           : planeHeight(h11, h10, h01, x, z);
        }
        // The tolerance leaves room for single-precision rounding: near 300, neighbouring floats
        // are about 3e-5 apart.
        EXPECT_NEAR(data.getHeight(x, z), expected, 1e-3) << x << ", " << z;
    }
    // Outside the grid the height is 0; the far corner is the last sample's own height.
    EXPECT_EQ(data.getHeight(-0.01f, 1.0f), 0.0f);
    EXPECT_EQ(data.getHeight(1.0f, 4.01f), 0.0f);
    EXPECT_EQ(data.getHeight(5.0f, 4.0f), static_cast<float>(grid.at(5, 4).height));
    // x = 5 and z = 4 would name row 5 and column 4, which start no cell. The answer is the last
    // cell with both fractions at 1, so the lookup reads no sample past the grid.
    const HeightFieldCellPosition far = data.cellAt(5.0f, 4.0f);
    EXPECT_EQ(far.row, 4u);
    EXPECT_EQ(far.column, 3u);
    EXPECT_EQ(far.fractionX, 1.0f);
    EXPECT_EQ(far.fractionZ, 1.0f);
}

// Triangle t belongs to sample t / 2. In a 2 x 2 grid only sample 0 starts a cell: triangle 2
// belongs to sample 1, the end of row 0, and triangle 4 to sample 2, in the last row.
TEST_F(HeightFieldDataTest, TrianglesOfTheLastSampleOfARowAndOfTheLastRowAreNotValid) {
    GridBytes grid(2, 2);
    // The first material shares its byte with the split bit, so triangleMaterial has to mask the
    // bit off to answer 3.
    grid.at(0, 0) = HeightfieldSample{0, static_cast<uint8_t>(kHeightfieldTessellationBit | 3), 5};
    HeightFieldData data;
    ASSERT_TRUE(data.load(grid.descriptor(), grid.bytes()));
    EXPECT_TRUE(data.isValidTriangle(0));
    EXPECT_TRUE(data.isValidTriangle(1));
    EXPECT_FALSE(data.isValidTriangle(2));
    EXPECT_FALSE(data.isValidTriangle(4));
    EXPECT_EQ(data.triangleMaterial(0), 3u);
    EXPECT_EQ(data.triangleMaterial(1), 5u);
    // Takes a sample index, not a triangle index.
    EXPECT_TRUE(data.isSplitCell(0));
    EXPECT_FALSE(data.isSplitCell(1));
}

TEST_F(HeightFieldDataTest, TheDescriptorIsSavedWithoutSamplesAndTheSamplesCopyUpToTheBuffer) {
    GridBytes grid(3, 3);
    grid.at(1, 2).height = 77;
    HeightFieldDescriptor d = grid.descriptor();
    d.heightfieldValueB = 2.5f;
    d.heightfieldValueC = 1.5f;
    d.flags = 1;
    HeightFieldData data;
    ASSERT_TRUE(data.load(d, grid.bytes()));
    HeightFieldDescriptor saved;
    EXPECT_TRUE(data.saveDescriptor(saved));
    EXPECT_EQ(saved.rowCount, 3u);
    EXPECT_EQ(saved.columnCount, 3u);
    EXPECT_EQ(saved.sampleStride, 4u);
    // A saved descriptor cannot be loaded as it stands, since null samples are refused; the
    // samples come separately from copySamples.
    EXPECT_EQ(saved.samples, nullptr);
    EXPECT_EQ(saved.heightfieldValueB, 2.5f);
    EXPECT_EQ(saved.heightfieldValueC, 1.5f);
    EXPECT_EQ(saved.flags, 1u);
    // Eight spare bytes with a known pattern: the copy must report 36 bytes, not 44, and leave the
    // byte after them alone.
    std::vector<uint8_t> all(grid.bytes() + 8, 0xAB);
    EXPECT_EQ(data.copySamples(all.data(), all.size()), grid.bytes());
    EXPECT_EQ(std::memcmp(all.data(), grid.samples.data(), grid.bytes()), 0);
    EXPECT_EQ(all[grid.bytes()], 0xAB);
    // Six bytes end in the middle of the second sample: the copy stops at the buffer's size, not
    // at a whole sample.
    std::vector<uint8_t> part(6, 0xAB);
    EXPECT_EQ(data.copySamples(part.data(), part.size()), 6u);
    EXPECT_EQ(std::memcmp(part.data(), grid.samples.data(), 6), 0);
}

TEST_F(HeightFieldDataTest, ModifiedBlocksReplaceSamplesAndWidenTheRangeAndBlocksOutsideAreRefused) {
    GridBytes grid(4, 5);
    HeightFieldData data;
    ASSERT_TRUE(data.load(grid.descriptor(), grid.bytes()));
    EXPECT_EQ(data.getMinHeight(), 0.0f);
    EXPECT_EQ(data.getMaxHeight(), 0.0f);
    // Two rows of three samples, the source rows 20 bytes apart (five samples a row).
    std::vector<HeightfieldSample> block(10, HeightfieldSample{0, 1, 1});
    block[0].height = 40;
    block[2].height = -12;
    block[5].height = 9;
    block[7].height = 3;
    block[3].height = 999; // beyond the three copied samples of the first source row
    // Arguments are first row, first column, row count, column count, source stride in bytes and
    // source. Block samples 0 to 2 go to row 1, columns 2 to 4, and samples 5 to 7 to row 2.
    EXPECT_TRUE(data.modifySamples(1, 2, 2, 3, 5 * sizeof(HeightfieldSample), block.data()));
    EXPECT_EQ(data.sampleHeight(1 * 5 + 2), 40.0f);
    EXPECT_EQ(data.sampleHeight(1 * 5 + 4), -12.0f);
    EXPECT_EQ(data.sampleHeight(2 * 5 + 2), 9.0f);
    EXPECT_EQ(data.sampleHeight(2 * 5 + 4), 3.0f);
    EXPECT_EQ(data.sampleHeight(0), 0.0f);
    // The range grows from 0..0 to -12..40. The skipped 999 must not count.
    EXPECT_EQ(data.getMinHeight(), -12.0f);
    EXPECT_EQ(data.getMaxHeight(), 40.0f);
    EXPECT_TRUE(takeCodes().empty());

    // Rows 3 and 4 of a grid whose last row is 3; the next call asks for columns 4 and 5 where the
    // last is 4.
    EXPECT_FALSE(data.modifySamples(3, 0, 2, 1, 4, block.data()));
    EXPECT_FALSE(data.modifySamples(0, 4, 1, 2, 8, block.data()));
    // In 32 bits 0xFFFFFFFF + 2 is 1, so an end-of-block check that wraps would take this for a
    // block inside the grid.
    EXPECT_FALSE(data.modifySamples(0xFFFFFFFFu, 0, 2, 1, 4, block.data()));
    EXPECT_EQ(takeCodes(), (std::vector<int32_t>{kPhysicsErrorInvalidParameter, kPhysicsErrorInvalidParameter,
                                                 kPhysicsErrorInvalidParameter}));
    // Sample 15 is (3, 0), the part of the first refused block that does lie in the grid. A
    // partial write would have left 40 there.
    EXPECT_EQ(data.sampleHeight(3 * 5), 0.0f);
}

} // namespace

} // namespace vireo::physicssdk
