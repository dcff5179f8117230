/*
 * Drives vireo::OpenHashMap through its public interface and pins its hash values, bucket growth,
 * erasing, iteration, copying and allocation behaviour. The int32_t maps reserve -1 as the empty
 * key and -2 as the deleted key, and the tests store only keys that stay clear of those two. Each
 * case owns its maps, so the cases can run in any order. The allocation case compares a per-thread
 * call counter before and after the work, not against an absolute value.
 */
#include "core/containers/OpenHashMap.h"
#include "core/memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

using vireo::OpenHashMap;

using OpenHashMapTestIdMap = OpenHashMap<int32_t, int32_t>;

// The bucket count is a request that the map may round up. Keys -1 and -2 mark slots, so a test
// must not insert them.
OpenHashMapTestIdMap openHashMapTestMakeIdMap(size_t buckets = 32) {
    return OpenHashMapTestIdMap(buckets, -1, -2);
}

} // namespace

// Values computed independently of the engine (unsigned 32-bit arithmetic of the six published steps).
TEST(OpenHashMap, HashInteger32MatchesReferenceValues) {
    struct Row {
        uint32_t key;
        uint32_t hash;
    };
    // 0xffffffff and 0xfffffffe are the bit patterns of -1 and -2. 0xffffd8ee is 2^32 - 10002, so
    // the last row and the signed check below must agree on one hash.
    const Row rows[] = {
        {0u, 0x6b4ed927u},          {1u, 0xb48681b6u},          {2u, 0xe267b84cu},
        {0xffffffffu, 0xfe64c182u}, {0xfffffffeu, 0x7e1dcac2u}, {0x80000000u, 0x7e7b3c12u},
        {12345u, 0xb6523c53u},      {0xffffd8eeu, 0xcbd28c1fu},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vireo::hashInteger32(row.key), row.hash) << row.key;
    }
    // Signed keys hash as their unsigned bit pattern.
    EXPECT_EQ(vireo::OpenHashMapHasher<int32_t>()(-10002), 0xcbd28c1fu);
}

TEST(OpenHashMap, MinimumBucketCountIsRoundedUpToAPowerOfTwoAndHeldUntilHalfFull) {
    struct Row {
        size_t requested;
        size_t buckets;
    };
    // Requests under 4 give the floor of 4, 5 goes up to the next power of two, and 131072 (2^17)
    // is already one and stays.
    const Row rows[] = {{0, 4}, {1, 4}, {4, 4}, {5, 8}, {100, 128}, {131072, 131072}};
    for (const Row& row : rows) {
        OpenHashMapTestIdMap map = openHashMapTestMakeIdMap(row.requested);
        EXPECT_EQ(map.bucket_count(), row.buckets) << row.requested;
    }

    OpenHashMapTestIdMap map = openHashMapTestMakeIdMap(64);
    // 31 distinct keys are one short of half of 64, so the table must not have grown yet.
    for (int32_t i = 0; i < 31; ++i) {
        map.insert({i * 2, i});
    }
    EXPECT_EQ(map.bucket_count(), 64u);
    // These inserts bring the count to 32 and then 33. The check follows both, so it leaves open
    // whether reaching half or passing it triggers the growth.
    map.insert({1000, 0});
    map.insert({1002, 0});
    EXPECT_EQ(map.bucket_count(), 128u) << "the table grows once half of it is used";
}

TEST(OpenHashMap, InsertFindEraseWithReservedKeys) {
    OpenHashMapTestIdMap map = openHashMapTestMakeIdMap();
    EXPECT_EQ(map.empty_key(), -1);
    EXPECT_EQ(map.deleted_key(), -2);

    EXPECT_TRUE(map.insert({-10002, 7}).second);
    EXPECT_TRUE(map.insert({10000, 8}).second);
    EXPECT_FALSE(map.insert({-10002, 9}).second) << "an existing key is not replaced by insert";
    ASSERT_NE(map.find(-10002), map.end());
    EXPECT_EQ(map.find(-10002)->second, 7);
    EXPECT_TRUE(map.contains(10000));
    EXPECT_FALSE(map.contains(3));
    EXPECT_EQ(map.size(), 2u);

    EXPECT_EQ(map.erase(-10002), 1u);
    // erase returns the number of elements removed, so repeating it gives 0 and leaves the size
    // alone.
    EXPECT_EQ(map.erase(-10002), 0u);
    EXPECT_EQ(map.find(-10002), map.end());
    EXPECT_EQ(map.size(), 1u);

    // A key whose slot was marked deleted can come back.
    map[-10002] = 11;
    EXPECT_EQ(map.find(-10002)->second, 11);
    EXPECT_EQ(map.size(), 2u);
}

TEST(OpenHashMap, ManyKeysSurviveGrowthEraseAndResize) {
    // Starting at the minimum of 4 buckets forces many rehashes while the keys -10002 down to
    // -20000 go in.
    OpenHashMapTestIdMap map = openHashMapTestMakeIdMap(4);
    for (int32_t i = 0; i < 5000; ++i) {
        map[-10002 - 2 * i] = i;
    }
    for (int32_t i = 0; i < 5000; i += 2) {
        map.erase(-10002 - 2 * i);
    }
    map.resize(20000);
    // 16384 is below the requested 20000, so the next power of two is 32768.
    EXPECT_GE(map.bucket_count(), 32768u);
    EXPECT_EQ(map.size(), 2500u);
    for (int32_t i = 0; i < 5000; ++i) {
        auto it = map.find(-10002 - 2 * i);
        // Even i were erased before the resize, and the rehash must not bring them back.
        if (i % 2 == 0) {
            EXPECT_EQ(it, map.end()) << i;
        } else {
            ASSERT_NE(it, map.end()) << i;
            EXPECT_EQ(it->second, i);
        }
    }
}

TEST(OpenHashMap, IterationVisitsEveryElementOnce) {
    OpenHashMapTestIdMap map = openHashMapTestMakeIdMap();
    std::set<int32_t> expected;
    for (int32_t i = 1; i <= 100; ++i) {
        map[i * 37] = i;
        expected.insert(i * 37);
    }
    // Leaves an erased slot in the table that iteration has to skip.
    map.erase(37);
    expected.erase(37);
    std::set<int32_t> seen;
    for (const auto& entry : map) {
        EXPECT_TRUE(seen.insert(entry.first).second) << "visited twice: " << entry.first;
        EXPECT_EQ(entry.second * 37, entry.first);
    }
    EXPECT_EQ(seen, expected);
}

TEST(OpenHashMap, CopyIsIndependentAndSwapExchangesContents) {
    OpenHashMapTestIdMap a = openHashMapTestMakeIdMap();
    a[1] = 10;
    a[2] = 20;
    OpenHashMapTestIdMap b(a);
    b[1] = 99;
    b.erase(2);
    EXPECT_EQ(a[1], 10);
    EXPECT_TRUE(a.contains(2));
    EXPECT_EQ(b.deleted_key(), -2) << "a copy keeps the reserved keys";

    OpenHashMapTestIdMap c(64, -1, -2);
    c[5] = 50;
    // The two maps were made with different bucket requests, 32 and 64, so the swap must exchange
    // the tables as well as the counts.
    a.swap(c);
    // Size is read before operator[], which inserts a missing key and would change the count.
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a[5], 50);
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(c[2], 20);

    OpenHashMapTestIdMap moved(std::move(c));
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1], 10);
}

TEST(OpenHashMap, LookupsDoNotAllocateAndBucketsComeFromLabelledMemory) {
    OpenHashMapTestIdMap map = openHashMapTestMakeIdMap(1024);
    for (int32_t i = 0; i < 100; ++i) {
        map[i] = i;
    }
    // Read after the map is filled, so that only the lookups are measured.
    uint64_t before = vireo::MemoryManager::threadAllocationCallCount();
    int32_t sum = 0;
    // Keys 0 to 99 are hits and 100 to 199 are misses, so both paths are covered. The hits sum to
    // 99 * 100 / 2 = 4950.
    for (int32_t i = 0; i < 200; ++i) {
        auto it = map.find(i);
        if (it != map.end()) {
            sum += it->second;
        }
    }
    EXPECT_EQ(sum, 4950);
    EXPECT_EQ(vireo::MemoryManager::threadAllocationCallCount(), before);

    // Growing the table goes through the labelled entry points.
    OpenHashMapTestIdMap small = openHashMapTestMakeIdMap(4);
    before = vireo::MemoryManager::threadAllocationCallCount();
    for (int32_t i = 0; i < 64; ++i) {
        small[i] = i;
    }
    EXPECT_GT(vireo::MemoryManager::threadAllocationCallCount(), before);
}

TEST(OpenHashMap, SixtyFourBitKeysKeepTheirHighWords) {
    // The reserved keys are the two largest 64-bit values here.
    OpenHashMap<uint64_t, int32_t> map(16, ~0ull, ~0ull - 1);
    const uint64_t low = 0x12345678ull;
    map[low] = 1;
    // All three keys share the low word 0x12345678. If keys were cut to 32 bits they would
    // collapse into one element and the size would be 1.
    map[low | (1ull << 32)] = 2;
    map[low | (0xDEADBEEFull << 32)] = 3;
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map[low | (1ull << 32)], 2);
    EXPECT_EQ(map[low | (0xDEADBEEFull << 32)], 3);
    EXPECT_EQ(map[low], 1);
}
