// The radix sorter against a reference order the test computes: random signed, unsigned and float keys
// (negatives, ties, -0.0 and +0.0) come out as a stable sort by value would order them, except that equal
// negative floats come out reversed (the top-byte pass reverses them) and -0.0 before +0.0; already
// ordered keys and an unchanged second call are coherent hits that leave the ranks alone; all-equal keys,
// the signed/unsigned difference, all-negative floats, a two-key lexicographic order by sorting twice,
// input that changes nothing, and caller-owned rank arrays.
#include "physics-sdk/foundation/cooking/RadixSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Copies the ranks out, because the pointer from getRanks() refers to storage that the sorter's
// next call may rewrite. count must not exceed the number of keys last sorted.
std::vector<uint32_t> radixRanks(const RadixSorter& sorter, size_t count) {
    return std::vector<uint32_t>(sorter.getRanks(), sorter.getRanks() + count);
}

// The order a stable sort by value gives, with -0.0 below +0.0 and equal negative floats reversed.
std::vector<uint32_t> radixReferenceFloats(const std::vector<float>& keys) {
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    // Stability settles ties only between non-negative keys, where the comparator answers false
    // both ways. Keys {-1, 0.5, -1} give {2, 0, 1}: the two equal negatives come first, the later
    // index ahead.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        // The sign bit is compared first because -0.0 < 0.0 is false in floating point, so a
        // comparison by value alone would leave the two zeros in index order.
        const bool na = std::signbit(keys[a]);
        const bool nb = std::signbit(keys[b]);
        if (na != nb) {
            return na;
        }
        if (keys[a] != keys[b]) {
            return keys[a] < keys[b];
        }
        return na && a > b; // equal negatives: the later index first
    });
    return order;
}

template <typename Key> std::vector<uint32_t> radixReferenceIntegers(const std::vector<Key>& keys) {
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

} // namespace

TEST(RadixSorterTest, RandomIntegerKeysSortStablyAsSignedAndAsUnsigned) {
    std::mt19937 random(1234);
    for (uint32_t count : {2u, 17u, 1000u, 5000u}) {
        std::vector<int32_t> keys(count);
        // Factors run from -32 to 31, and 63 * 0x01030507 is about 1.07e9, so the product before
        // the subtraction still fits in an int32_t.
        for (int32_t& k : keys) {
            // Few distinct values for ties, spread over every byte and both signs.
            k = static_cast<int32_t>(random() % 64) * 0x01030507 - 32 * 0x01030507;
        }
        // The conversion to uint32_t works modulo 2^32 and so keeps each key's bit pattern: -1
        // would become 0xFFFFFFFF. One array thus serves both calls, and only the flag differs.
        std::vector<uint32_t> bits(keys.begin(), keys.end());
        RadixSorter sorter;
        sorter.sortIntegers(bits.data(), count, kRadixSortSigned);
        EXPECT_EQ(radixRanks(sorter, count), radixReferenceIntegers(keys)) << count;
        // Holds only while the drawn keys are not already in order; with two keys the seed has to
        // give a descending pair.
        EXPECT_EQ(sorter.coherentHits(), 0u);
        // A new sorter starts without the ranks of the signed call. Reusing the first one would
        // carry that order into the ties of this sort.
        RadixSorter unsignedSorter;
        unsignedSorter.sortIntegers(bits.data(), count, kRadixSortUnsigned);
        EXPECT_EQ(radixRanks(unsignedSorter, count), radixReferenceIntegers(bits)) << count;
    }
}

TEST(RadixSorterTest, RandomFloatKeysSortWithNegativeTiesReversed) {
    std::mt19937 random(99);
    const float palette[] = {-3.5f, -1.0f, -0.0f, 0.0f, 0.25f, 1.0f, 2.0e10f, -2.0e10f, -1.0e-20f, 7.0f};
    for (uint32_t count : {3u, 64u, 4000u}) {
        std::vector<float> keys(count);
        for (float& k : keys) {
            k = palette[random() % 10];
        }
        keys[0] = 7.0f; // not already in order
        keys[1] = -3.5f;
        RadixSorter sorter;
        sorter.sortFloats(keys.data(), count);
        EXPECT_EQ(radixRanks(sorter, count), radixReferenceFloats(keys)) << count;
        EXPECT_EQ(sorter.coherentHits(), 0u);
    }
}

TEST(RadixSorterTest, AnUnchangedSecondCallIsACoherentHitThatKeepsTheRanks) {
    const std::vector<uint32_t> keys{5, 3, 9, 3, 1};
    RadixSorter sorter;
    sorter.sortIntegers(keys.data(), 5, kRadixSortUnsigned);
    const std::vector<uint32_t> first = radixRanks(sorter, 5);
    EXPECT_EQ(first, (std::vector<uint32_t>{4, 1, 3, 0, 2}));
    const uint32_t* ranks = sorter.getRanks();
    sorter.sortIntegers(keys.data(), 5, kRadixSortUnsigned);
    // The same pointer as before shows that the hit neither swapped nor reallocated the rank
    // storage.
    EXPECT_EQ(sorter.getRanks(), ranks);
    EXPECT_EQ(radixRanks(sorter, 5), first);
    EXPECT_EQ(sorter.coherentHits(), 1u);
    EXPECT_EQ(sorter.totalCalls(), 2u);
}

TEST(RadixSorterTest, OrderedAndEqualKeysGiveTheIdentity) {
    for (const std::vector<uint32_t>& keys :
         {std::vector<uint32_t>{1, 2, 2, 8}, std::vector<uint32_t>{6, 6, 6, 6}}) {
        RadixSorter sorter;
        sorter.sortIntegers(keys.data(), 4, kRadixSortSigned);
        EXPECT_EQ(radixRanks(sorter, 4), (std::vector<uint32_t>{0, 1, 2, 3}));
        EXPECT_EQ(sorter.coherentHits(), 1u);
    }
}

TEST(RadixSorterTest, SignednessDecidesWhereTheTopBitGoes) {
    // As signed values the keys are 1, -1 and 0, hence the order 1, 2, 0. Unsigned, 0xFFFFFFFF is
    // the largest and index 1 moves to the end.
    const std::vector<uint32_t> keys{1, 0xFFFFFFFFu, 0};
    RadixSorter sorter;
    EXPECT_EQ(radixRanks(sorter.sortIntegers(keys.data(), 3, kRadixSortSigned), 3),
              (std::vector<uint32_t>{1, 2, 0}));
    RadixSorter other;
    EXPECT_EQ(radixRanks(other.sortIntegers(keys.data(), 3, kRadixSortUnsigned), 3),
              (std::vector<uint32_t>{2, 0, 1}));
}

TEST(RadixSorterTest, NegativeFloatsSharingTheirTopByteSortAscending) {
    // All four keys have the top byte 0xC0, so they land in one bucket of the top-byte pass. Their
    // bits grow with magnitude, so the lower passes alone would give {0, 2, 1, 3}; the reversal is
    // still needed when that byte does not vary.
    const std::vector<float> keys{-2.0f, -3.0f, -2.5f, -3.75f};
    RadixSorter sorter;
    sorter.sortFloats(keys.data(), 4);
    EXPECT_EQ(radixRanks(sorter, 4), (std::vector<uint32_t>{3, 1, 2, 0}));
    const std::vector<float> mixed{3.0f, 0.5f, -1.0f, -2.0f};
    RadixSorter second;
    EXPECT_EQ(radixRanks(second.sortFloats(mixed.data(), 4), 4), (std::vector<uint32_t>{3, 2, 1, 0}));
}

TEST(RadixSorterTest, SortingBySecondThenFirstKeyOrdersLexicographically) {
    std::mt19937 random(7);
    const uint32_t count = 300;
    std::vector<uint32_t> first(count), second(count);
    for (uint32_t i = 0; i < count; ++i) {
        first[i] = random() % 9;
        second[i] = random() % 1000;
    }
    RadixSorter sorter;
    // The less significant key goes first. The second call starts from the ranks the first one
    // left and keeps their order among equal values of first, so swapping the two calls would
    // order by second instead.
    sorter.sortIntegers(second.data(), count, kRadixSortUnsigned)
        .sortIntegers(first.data(), count, kRadixSortUnsigned);
    std::vector<uint32_t> expected(count);
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
        return first[a] != first[b] ? first[a] < first[b] : second[a] < second[b];
    });
    EXPECT_EQ(radixRanks(sorter, count), expected);
}

TEST(RadixSorterTest, UnusableInputChangesNothing) {
    const uint32_t keys[] = {3, 1};
    RadixSorter sorter;
    sorter.sortIntegers(nullptr, 2, kRadixSortSigned);
    sorter.sortIntegers(keys, 0, kRadixSortSigned);
    // keys holds two elements, so this count has to be refused before any key is read.
    sorter.sortIntegers(keys, 0x80000002u, kRadixSortSigned);
    EXPECT_EQ(sorter.totalCalls(), 0u);
    EXPECT_EQ(sorter.getRanks(), nullptr);
}

TEST(RadixSorterTest, CallerArraysHoldTheResult) {
    uint32_t ranks[4] = {};
    uint32_t scratch[4] = {};
    RadixSorter sorter;
    EXPECT_FALSE(sorter.useExternalBuffers(nullptr, scratch));
    ASSERT_TRUE(sorter.useExternalBuffers(ranks, scratch));
    const uint32_t keys[] = {40, 10, 30, 20};
    sorter.sortIntegers(keys, 4, kRadixSortUnsigned);
    const uint32_t* result = sorter.getRanks();
    // The ranks may end up in either array, so a caller has to ask getRanks() instead of reading
    // the first one.
    EXPECT_TRUE(result == ranks || result == scratch);
    EXPECT_EQ(std::vector<uint32_t>(result, result + 4), (std::vector<uint32_t>{1, 3, 2, 0}));
}

} // namespace vireo::physicssdk
