// Handle-indexed pools and the layer's array: records handed out in ascending index order, a released index
// handed out next, a second block from the 257th record on, look-ups of indices beyond the blocks and of
// released records, an exhausted pool, each record constructed and destroyed once with its owner and
// index, and the array's 2n + 1 growth.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/ObjectPool.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// Counts written by the records themselves through their owner pointer. Each test declares its
// owner ahead of the pool, so the owner outlives the pool and destructor calls still have
// somewhere to count.
struct PoolTestOwner {
    int constructed = 0;
    int destroyed = 0;
};

// A record shaped as the shape records are: a word before its index, the owner after.
struct PoolTestRecord {
    PoolTestRecord(PoolTestOwner* owner, uint32_t index) : index(index), owner(owner) {
        ++owner->constructed;
    }
    ~PoolTestRecord() { ++owner->destroyed; }
    uint32_t poolIndex() const { return index; }

    uint32_t header[2] = {};
    uint32_t index;
    PoolTestOwner* owner;
};

using ShapePool = ObjectPool<PoolTestRecord, PoolTestOwner>;

} // namespace

// Adds nothing to the fixture. Pools are locals of the test bodies, so they are gone before
// TearDown shuts the layer down and expects zero live blocks.
class ObjectPoolTest : public LowLevelLayerFixture {};

TEST_F(ObjectPoolTest, RecordsComeInIndexOrderAndAReleasedIndexComesBackFirst) {
    PoolTestOwner owner;
    ShapePool pool(&owner, 256, 2048);
    PoolTestRecord* r0 = pool.acquire();
    PoolTestRecord* r1 = pool.acquire();
    PoolTestRecord* r2 = pool.acquire();
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r0->index, 0u);
    EXPECT_EQ(r1->index, 1u);
    EXPECT_EQ(r2->index, 2u);
    EXPECT_EQ(r1->owner, &owner);
    EXPECT_EQ(owner.constructed, 256) << "a block's records are constructed when it is taken";
    // Three of the block's 256 records are out, which leaves 253 free. The value returned is that
    // count from before r1 goes back, not 254.
    EXPECT_EQ(pool.release(r1), 253u);
    PoolTestRecord* again = pool.acquire();
    EXPECT_EQ(again, r1);
    // Index 1 is in use again, so the ascending order resumes after r2.
    EXPECT_EQ(pool.acquire()->index, 3u);
}

TEST_F(ObjectPoolTest, The257thRecordTakesASecondBlock) {
    PoolTestOwner owner;
    ShapePool pool(&owner, 256, 2048);
    std::vector<PoolTestRecord*> records;
    for (uint32_t i = 0; i < 257; ++i) {
        records.push_back(pool.acquire());
        EXPECT_EQ(records.back()->index, i);
    }
    EXPECT_EQ(pool.blockCount(), 2u);
    // Two blocks of 256 are constructed whole, although only 257 records were asked for; 512 - 257
    // leaves the 255 free ones.
    EXPECT_EQ(owner.constructed, 512);
    EXPECT_EQ(pool.freeCount(), 255u);
    // Both ends of the first block and the first record of the second, where an error in splitting
    // the index into block and slot would show.
    for (uint32_t i : {0u, 255u, 256u}) {
        EXPECT_EQ(pool.find(makeLowLevelHandle(7, kLowLevelTypeShape, i)), records[i]);
    }
}

TEST_F(ObjectPoolTest, LookUpsOfUnknownOrReleasedIndicesFindNothing) {
    PoolTestOwner owner;
    ShapePool pool(&owner, 256, 2048);
    EXPECT_EQ(pool.find(0), nullptr) << "an empty pool";
    std::vector<PoolTestRecord*> records;
    for (int i = 0; i < 10; ++i) {
        records.push_back(pool.acquire());
    }
    // Ten records need one block, which covers indices 0 to 255, so 300 lies in a block that was
    // never taken.
    EXPECT_EQ(pool.find(makeLowLevelHandle(0, kLowLevelTypeShape, 300)), nullptr);
    EXPECT_EQ(pool.find(makeLowLevelHandle(0, kLowLevelTypeShape, 100)), nullptr)
        << "taken block, free record";
    pool.release(records[4]);
    EXPECT_EQ(pool.find(makeLowLevelHandle(0, kLowLevelTypeShape, 4)), nullptr);
    // Only the index bits are looked at.
    EXPECT_EQ(pool.find(makeLowLevelHandle(63, 63, 5)), records[5]);
}

TEST_F(ObjectPoolTest, AnExhaustedPoolGivesNull) {
    PoolTestOwner owner;
    for (uint32_t maxBlocks : {1u, 3u}) {
        ShapePool pool(&owner, 16, maxBlocks);
        std::vector<PoolTestRecord*> records;
        for (uint32_t i = 0; i < 16 * maxBlocks; ++i) {
            records.push_back(pool.acquire());
            ASSERT_NE(records.back(), nullptr);
        }
        EXPECT_EQ(pool.acquire(), nullptr);
        EXPECT_EQ(pool.blockCount(), maxBlocks);
        for (uint32_t i = 0; i < 16 * maxBlocks; ++i) {
            EXPECT_EQ(pool.find(i), records[i]);
        }
        // With all other records out, this is the single free index, so the next acquire has to
        // return it, even from the first of several blocks.
        pool.release(records[7]);
        EXPECT_EQ(pool.acquire(), records[7]);
    }
}

TEST_F(ObjectPoolTest, DestroyingThePoolDestroysEveryRecordOnce) {
    PoolTestOwner owner;
    {
        ShapePool pool(&owner, 32, 8);
        std::vector<PoolTestRecord*> records;
        for (int i = 0; i < 70; ++i) {
            records.push_back(pool.acquire());
        }
        // Releases 24 records: 0, 3, up to 69. The 70 acquired took three blocks of 32, so 96 were
        // constructed. The expected 96 destructions hold only if release runs no destructor that
        // destroy would run again.
        for (int i = 0; i < 70; i += 3) {
            pool.release(records[i]);
        }
        pool.destroy();
        EXPECT_EQ(owner.destroyed, 96);
    }
    EXPECT_EQ(owner.destroyed, 96) << "the destructor after destroy does nothing more";
}

TEST_F(ObjectPoolTest, TheArrayGrowsToTwiceItsCapacityPlusOne) {
    LowLevelArray<uint16_t> array;
    std::vector<uint32_t> capacities;
    for (uint16_t i = 0; i < 100; ++i) {
        array.pushBack(i);
        // Notes a capacity only when it changes, so the list holds one entry per growth. It ends
        // at 127 because 63 is too small for 100 elements.
        if (capacities.empty() || capacities.back() != array.capacity) {
            capacities.push_back(array.capacity);
        }
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 3, 7, 15, 31, 63, 127}));
    for (uint16_t i = 0; i < 100; ++i) {
        EXPECT_EQ(array.data[i], i);
    }
    // A request below the present capacity must not shrink the array.
    array.reserve(50);
    EXPECT_EQ(array.capacity, 127u);
    array.release();
}
