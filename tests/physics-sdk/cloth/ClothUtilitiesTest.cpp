// The cloth code's small helpers and its cell hash: the fast reciprocal square root within one Newton
// step's accuracy, the clamp, the 3x3 inverse (with the identity for a singular matrix), point inertia
// against its textbook form, cell counts of boxes (and of boxes no grid can count), the unsigned sort
// against std::sort on seeded data; the cell hash's buckets against the reference table of
// cell_hash_reference.py, lookups that never see an older generation, colliding keys chaining newest
// first, and a generation that wraps resetting every bucket.
#include "physics-sdk/cloth/ClothUtilities.h"
#include "CellHashReferenceTable.h"
#include "physics-sdk/cloth/CellHashTable.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace vireo::physicssdk {

// The tolerance scales with the exact value, since the results span several magnitudes: for 1.0e-4
// the exact value is 100 and the slack 0.2, while for 4 it is 0.5 and the slack 0.001. One fixed
// tolerance would be too strict at one end or meaningless at the other.
TEST(ClothUtilitiesTest, FastInverseSqrtIsWithinOneNewtonStepOfTheTrueValue) {
    for (const float x : {4.0f, 0.25f, 2.0f, 1.0e-4f, 12345.0f}) {
        const float exact = 1.0f / std::sqrt(x);
        EXPECT_NEAR(fastInverseSqrt(x), exact, exact * 2.0e-3f) << x;
    }
    EXPECT_NEAR(fastInverseSqrt(4.0f), 0.5f, 1.0e-3f);
}

// The arguments run value, high, low. Each bound is hit once from outside, and 0.5 must come
// through unchanged.
TEST(ClothUtilitiesTest, ClampBetweenTakesTheHighBoundFirst) {
    EXPECT_EQ(clampBetween(5.0f, 1.0f, -1.0f), 1.0f);
    EXPECT_EQ(clampBetween(-5.0f, 1.0f, -1.0f), -1.0f);
    EXPECT_EQ(clampBetween(0.5f, 1.0f, -1.0f), 0.5f);
}

TEST(ClothUtilitiesTest, InvertMatrixGivesTheInverseOrTheIdentityWhenSingular) {
    Matrix3x3 m;
    // The determinant is 25, so the matrix is well away from singular and the product can be held
    // to 1e-6.
    m.setElements(2, 1, 0, 0, 3, 1, 1, 0, 4);
    Matrix3x3 inverse;
    ASSERT_TRUE(invertMatrix3x3(m, inverse));
    Matrix3x3 product;
    m.multiplyInto(inverse, product);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(product.m[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
    }
    Matrix3x3 singular;
    // The second row is twice the first, so the determinant is 0. The output still holds the
    // inverse from above, which shows that a refused call overwrites it with the identity rather
    // than leaving it alone.
    singular.setElements(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(invertMatrix3x3(singular, inverse));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(inverse.m[i], (i % 4 == 0) ? 1.0f : 0.0f);
    }
}

// The expected term is mass * (|r|^2 * I - r * r^T), with |r|^2 = 1 + 4 + 9 = 14. Element 0 is 2 *
// (14 - 1) = 26 and element 1 is 2 * (0 - 1 * 2) = -4. The matrix starts at zero so that it ends
// up holding this term alone.
TEST(ClothUtilitiesTest, PointInertiaIsTheParallelAxisTerm) {
    Matrix3x3 inertia;
    inertia.setZeroMatrix();
    const Vector3 r{1.0f, 2.0f, 3.0f};
    addPointInertia(inertia, r, 2.0f);
    const float rr = 14.0f;
    const float rv[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_FLOAT_EQ(inertia.m[3 * i + j], 2.0f * ((i == j ? rr : 0.0f) - rv[i] * rv[j]));
        }
    }
}

TEST(ClothUtilitiesTest, CountCellsCountsTouchedCellsAndCapsWhatNoGridCanCount) {
    MinMaxBox box;
    box.set(-0.5f, 0.0f, 0.25f, 1.5f, 0.99f, 0.25f);
    // x cells -1..1, y 0..0, z 0..0.
    EXPECT_EQ(countCells(box, 1.0f), 3u);
    // A maximum lying exactly on a cell border counts the cell beyond it: 2 / 0.5 gives cells
    // 0..4, five per axis, and 5 * 5 * 5 = 125.
    box.set(0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f);
    EXPECT_EQ(countCells(box, 0.5f), 125u);
    box.set(-1.0e10f, -1.0e10f, -1.0e10f, 1.0e10f, 1.0e10f, 1.0e10f);
    EXPECT_EQ(countCells(box, 1.0f), UINT32_MAX);
    box.set(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(countCells(box, 0.0f), UINT32_MAX);
    // NaN compares false with everything, so it needs its own case beside the zero size.
    EXPECT_EQ(countCells(box, std::numeric_limits<float>::quiet_NaN()), UINT32_MAX);
}

TEST(ClothUtilitiesTest, SortUnsignedAgreesWithTheStandardSort) {
    std::mt19937 random(20261231);
    for (const size_t n : {0u, 1u, 2u, 3u, 17u, 256u, 1000u}) {
        std::vector<uint32_t> values(n);
        for (uint32_t& v : values) {
            // Only 50 distinct values, so the longer arrays are full of duplicates.
            v = random() % 50;
        }
        std::vector<uint32_t> expected = values;
        std::sort(expected.begin(), expected.end());
        sortUnsigned(values.data(), values.data() + values.size());
        EXPECT_EQ(values, expected) << n;
    }
}

class CellHashTableTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
        table = std::make_unique<CellHashTable>();
    }
    // The order matters: the table goes while cooking is still up, and the live blocks are counted
    // only after both are gone, so a block left by either fails the test.
    void TearDown() override {
        table.reset();
        closePhysicsCooking();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    std::unique_ptr<CellHashTable> table;
};

TEST_F(CellHashTableTest, BucketsMatchTheReferenceTable) {
    for (const CellHashCase& c : kCellHashReference) {
        EXPECT_EQ(hashCell(CellKey{c.x, c.y, c.z}), c.bucket) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(CellHashTableTest, LookupsNeverSeeAnOlderGeneration) {
    table->insert(CellEntry{CellKey{1, 2, 3}, 7, -1});
    ASSERT_NE(table->find(CellKey{1, 2, 3}), nullptr);
    EXPECT_EQ(table->find(CellKey{1, 2, 3})->value, 7u);
    const uint32_t bucket = hashCell(CellKey{1, 2, 3});
    table->clear();
    // Clearing leaves the bucket's index in place, so the lookup below must reject it by its
    // generation.
    EXPECT_EQ(table->bucket(bucket).first, 0) << "the bucket still holds its index";
    EXPECT_EQ(table->find(CellKey{1, 2, 3}), nullptr);
    // Starts as true so that the false checked below can only come from the call.
    bool found = true;
    CellEntry* added = table->findOrInsert(CellEntry{CellKey{1, 2, 3}, 9, -1}, found);
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(added->next, -1) << "a stale bucket starts a new chain";
    // Changing the cell size must also drop the entry just inserted, because keys made with the
    // old size no longer name the same cells.
    table->setCellSize(0.5f);
    EXPECT_EQ(table->inverseCellSize, 2.0f);
    EXPECT_EQ(table->find(CellKey{1, 2, 3}), nullptr);
}

TEST_F(CellHashTableTest, CollidingKeysChainNewestFirstAndTheFirstMatchWins) {
    // A second key of the same bucket, found by search (the buckets themselves are checked above).
    const CellKey a{5, 1, 1};
    CellKey b{5, 2, 1};
    while (hashCell(b) != hashCell(a)) {
        ++b.y;
    }
    // The entries take indices 0, 1 and 2, and the shared bucket's chain runs 2 -> 1 -> 0. Finding
    // b has to pass entry 2, which holds a, so keys are compared and not just buckets.
    table->insert(CellEntry{a, 1, -1});
    table->insert(CellEntry{b, 2, -1});
    table->insert(CellEntry{a, 3, -1});
    EXPECT_EQ(table->find(a)->value, 3u) << "the most recently inserted match";
    EXPECT_EQ(table->find(b)->value, 2u);
    EXPECT_EQ(table->entry(2).next, 1);
    EXPECT_EQ(table->entry(1).next, 0);
    bool found = false;
    // The existing entry is returned untouched: its value stays 2 and the offered 4 is dropped.
    EXPECT_EQ(table->findOrInsert(CellEntry{b, 4, -1}, found)->value, 2u);
    EXPECT_TRUE(found);
}

TEST_F(CellHashTableTest, AWrappingGenerationResetsEveryBucket) {
    table->insert(CellEntry{CellKey{0, 0, 0}, 1, -1});
    table->setGenerationForTest(INT32_MAX);
    // The counter cannot go past INT32_MAX, so it restarts at 1. Stamps go back to 0, which
    // differs from 1, so old buckets cannot pass for current ones.
    table->newGeneration();
    EXPECT_EQ(table->getGeneration(), 1);
    EXPECT_EQ(table->bucket(0).first, -1);
    EXPECT_EQ(table->bucket(0).stamp, 0);
}

} // namespace vireo::physicssdk
