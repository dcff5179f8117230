// Covers the scene's body pool: a new block hands out its lowest-addressed element first and then the
// following ones in address order, given-back elements come out again newest first, releaseAll destroys
// exactly the elements in use (counted by a record that notes its destruction) and frees every block,
// and the pointer sort agrees with the standard sort, duplicates included.

#include "physics-sdk/scenecore/BodyPool.h"
#include "GeometryTestScene.h"

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

std::multiset<const void*> g_destroyed;

struct CountedRecord {
    explicit CountedRecord(int v) : value(v) {}
    ~CountedRecord() { g_destroyed.insert(this); }
    int value;
    char padding[52];
};

void destroyCounted(void* element) {
    static_cast<CountedRecord*>(element)->~CountedRecord();
}

class BodyPoolTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        g_destroyed.clear();
        pool.init(kBodyPoolElementsPerBlock, sizeof(CountedRecord), &destroyCounted);
    }
    void TearDown() override {
        pool.releaseAll();
        GeometryTestScene::TearDown();
    }
    CountedRecord* make(int value) { return new (pool.acquire()) CountedRecord(value); }

    BodyPool pool;
};

TEST_F(BodyPoolTest, ANewBlockHandsOutItsElementsFromTheLowestAddressUp) {
    std::vector<CountedRecord*> first;
    for (uint32_t i = 0; i < kBodyPoolElementsPerBlock; ++i) {
        first.push_back(make(static_cast<int>(i)));
    }
    EXPECT_EQ(pool.blockCount(), 1u);
    for (uint32_t i = 1; i < first.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<char*>(first[i]) - reinterpret_cast<char*>(first[i - 1]),
                  static_cast<ptrdiff_t>(sizeof(CountedRecord)));
    }
    make(99);
    EXPECT_EQ(pool.blockCount(), 2u);
    // Given back: out again newest first, before any fresh element.
    first[3]->~CountedRecord();
    pool.giveBack(first[3]);
    first[7]->~CountedRecord();
    pool.giveBack(first[7]);
    EXPECT_EQ(pool.acquire(), first[7]);
    EXPECT_EQ(pool.acquire(), first[3]);
}

TEST_F(BodyPoolTest, ReleaseAllDestroysExactlyTheElementsInUseAndFreesEveryBlock) {
    const size_t blocks = allocator.liveBlocks();
    std::vector<CountedRecord*> made;
    for (int i = 0; i < 75; ++i) {
        made.push_back(make(i));
    }
    std::mt19937 random(3);
    std::shuffle(made.begin(), made.end(), random);
    std::multiset<const void*> inUse;
    for (size_t i = 0; i < made.size(); ++i) {
        if (i % 3 == 0) {
            made[i]->~CountedRecord();
            pool.giveBack(made[i]);
        } else {
            inUse.insert(made[i]);
        }
    }
    g_destroyed.clear();
    pool.releaseAll();
    EXPECT_EQ(g_destroyed, inUse);
    EXPECT_EQ(pool.blockCount(), 0u);
    EXPECT_EQ(allocator.liveBlocks(), blocks);
}

TEST_F(BodyPoolTest, ReleaseAllWithNothingInUseOrEverythingInUseDestroysTheRightCount) {
    for (int i = 0; i < 32; ++i) {
        make(i);
    }
    pool.releaseAll();
    EXPECT_EQ(g_destroyed.size(), 32u);
    g_destroyed.clear();
    std::vector<CountedRecord*> made;
    for (int i = 0; i < 10; ++i) {
        made.push_back(make(i));
    }
    for (CountedRecord* record : made) {
        record->~CountedRecord();
        pool.giveBack(record);
    }
    g_destroyed.clear();
    pool.releaseAll();
    EXPECT_TRUE(g_destroyed.empty());
}

TEST_F(BodyPoolTest, ThePointerSortAgreesWithTheStandardSort) {
    std::mt19937_64 random(11);
    for (int n : {0, 1, 2, 3, 7, 64, 500}) {
        std::vector<void*> values(static_cast<size_t>(n));
        for (void*& v : values) {
            v = reinterpret_cast<void*>(static_cast<uintptr_t>(random() % 97) * 8); // duplicates
        }
        std::vector<void*> expected = values;
        std::sort(expected.begin(), expected.end());
        if (n > 0) {
            sortPointersAscending(values.data(), 0, n - 1);
        }
        EXPECT_EQ(values, expected) << n;
    }
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
