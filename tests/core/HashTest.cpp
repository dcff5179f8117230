/*
 * Compares two Murmur hashes with independently computed values, then tests the spatial cache
 * built on the 64-bit one. A position is floored to a cell, the cell's three integers are hashed,
 * and the dominant axis of the direction is XORed into the result, so nearby queries heading the
 * same way share a key. The tests follow that path from hash through axis, cell and key to storing
 * and finding entries.
 */
#include "core/hash/MurmurHash.h"
#include "core/hash/SpatialCellCache.h"
#include "core/memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using vireo::SpatialCellCache;
using vireo::SpatialVector3;

// Expected values computed by a separate implementation of the published algorithms (arbitrary-precision
// arithmetic, masked to the word size) over the first length bytes of "abcdefghi".
struct HashTestVector {
    size_t length;
    uint32_t murmur2ASeed0;
    uint32_t murmur2ASeed9747;
    uint64_t murmur64ASeed0;
    uint64_t murmur64ASeedCell;
};

// Lengths 0 to 9 cover every tail of the 4-byte and 8-byte word loops, and also full words
// followed by a tail.
const HashTestVector kHashTestVectors[] = {
    {0, 0x00000000u, 0xe37c4f59u, 0x0000000000000000ull, 0xe2ef2636501701d7ull},
    {1, 0x0803888bu, 0x541bc5c9u, 0x071717d2d36b6b11ull, 0xe7ae88c30ef19c84ull},
    {2, 0x618515afu, 0x2c0e0366u, 0x62be85b2fe53d1f8ull, 0xedbf5745f8ec3e72ull},
    {3, 0x11589f67u, 0x4e0e2aa7u, 0x9cc9c33498a95efbull, 0x6aa39c2803351390ull},
    {4, 0x5c193c47u, 0xbfd2bf11u, 0xec1044c45cc5097aull, 0xc760f81aa96b33a6ull},
    {5, 0x3254454du, 0xac0d40a0u, 0x1182974836d6dbb7ull, 0xde385b97b4493274ull},
    {6, 0xe140bde4u, 0x6fba076bu, 0xb78e3425fc996779ull, 0x0ef823b8b7f77942ull},
    {7, 0x362d0a55u, 0xc046415au, 0x241aa52b0a62005dull, 0x5e2502b839e939deull},
    {8, 0x70a13d30u, 0xd5482ae4u, 0xafdb0257ff41aa98ull, 0xb4b68593a0fdf3e4ull},
    {9, 0xc6578446u, 0x7e97014au, 0xc9b9d84356146ac2ull, 0x2f696ad8e18d4abbull},
};

// The key test below hashes a cell with this seed and expects makeSpatialCellKey to agree, so the
// two must stay equal.
constexpr uint64_t kHashTestCellSeed = 0xDEADBEEF186726FEull;

} // namespace

TEST(MurmurHash, MatchesReferenceForEveryTailLength) {
    const char* text = "abcdefghi";
    for (const HashTestVector& row : kHashTestVectors) {
        EXPECT_EQ(vireo::murmurHash2A(text, row.length, 0), row.murmur2ASeed0) << row.length;
        EXPECT_EQ(vireo::murmurHash2A(text, row.length, 0x9747b28cu), row.murmur2ASeed9747) << row.length;
        EXPECT_EQ(vireo::murmurHash64A(text, row.length, 0), row.murmur64ASeed0) << row.length;
        EXPECT_EQ(vireo::murmurHash64A(text, row.length, kHashTestCellSeed), row.murmur64ASeedCell)
            << row.length;
    }
}

TEST(MurmurHash, HighBytesAndUnalignedInputHashAsLittleEndianWords) {
    // Bytes 0xF0..0xFF then 0x00..0x1F: high bytes must not sign-extend.
    unsigned char buffer[49];
    for (int i = 0; i < 48; ++i) {
        // The cast wraps after 0xFF: i = 16 gives 0x00 and i = 47 gives 0x1F.
        buffer[1 + i] = static_cast<unsigned char>(0xF0 + i);
    }
    // Skipping buffer[0] is why the buffer has 49 bytes for 48 bytes of data.
    const unsigned char* data = buffer + 1; // odd address
    EXPECT_EQ(vireo::murmurHash2A(data, 48, 0xd00dd00du), 0xd52ed64cu);
    EXPECT_EQ(vireo::murmurHash64A(data, 48, 0x0123456789abcdefull), 0xf9ed2229aec74186ull);
}

TEST(SpatialCellCache, DominantAxisDirection) {
    struct Row {
        SpatialVector3 v;
        int expected;
    };
    // Results 0 to 5 mean +x, -x, +y, -y, +z and -z. On a tie the earlier axis wins, so {0, 1, 1}
    // gives 2. Only a component above zero counts as positive, so the zero vector falls to x and
    // gives 1.
    const Row rows[] = {
        {{1, 1, 0}, 0},  {{1, 0, 1}, 0},    {{0, 1, 1}, 2},  {{0, 0, 0}, 1},     {{-3, 1, 2}, 1},
        {{0, -2, 1}, 3}, {{0.5f, 0, 2}, 4}, {{0, 1, -2}, 5}, {{0, 0, -0.0f}, 1}, {{-1, 1, 0}, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vireo::dominantAxisDirection(row.v), row.expected)
            << row.v.x << "," << row.v.y << "," << row.v.z;
    }
}

TEST(SpatialCellCache, CellCoordinatesFloorEachAxisWithTheVerticalFactor) {
    // Starting at 7 makes an output that was never written show up.
    int32_t x = 7, y = 7, z = 7;
    vireo::computeCellCoordinates({2.5f, 2.5f, -0.1f}, 1.0f, x, y, z);
    EXPECT_EQ(x, 2);
    // Computed from the constant, so this check follows a change of the factor.
    EXPECT_EQ(y, static_cast<int32_t>(std::floor(2.5 / vireo::kSpatialCellVerticalFactor)));
    EXPECT_EQ(z, -1) << "floor, not truncation, for negative coordinates";

    vireo::computeCellCoordinates({-4.0f, 0.0f, 4.0f}, 2.0f, x, y, z);
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 2);

    // Out-of-range and non-finite input saturates instead of overflowing the conversion.
    const float inf = std::numeric_limits<float>::infinity();
    // Converting such floats to int32_t directly is undefined in C++, so the limits are applied
    // first, and NaN becomes 0.
    vireo::computeCellCoordinates({1.0e30f, -inf, std::nanf("")}, 1.0f, x, y, z);
    EXPECT_EQ(x, INT32_MAX);
    EXPECT_EQ(y, INT32_MIN);
    EXPECT_EQ(z, 0);
}

TEST(SpatialCellCache, KeyIsTheCellHashWithTheDirectionInItsLowWord) {
    // The hashed bytes are three little-endian 32-bit integers, so -1 is four 0xFF bytes.
    unsigned char bytes[12] = {3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0}; // cell (3, -1, 5)
    const uint64_t h = vireo::murmurHash64A(bytes, 12, kHashTestCellSeed);
    const SpatialVector3 position = {3.5f, -0.5f, 5.25f};
    EXPECT_EQ(vireo::makeSpatialCellKey(position, {1, 0, 0}, 1.0f), h);
    // Direction +x is 0 and leaves the hash unchanged, while -z is 5 and flips bits 0 and 2.
    EXPECT_EQ(vireo::makeSpatialCellKey(position, {0, 0, -1}, 1.0f), h ^ 5u);
    EXPECT_NE(SpatialCellCache::emptyKey(), SpatialCellCache::deletedKey());
}

TEST(SpatialCellCache, SameCellAndDirectionShareOneEntryOppositeDirectionsDoNot) {
    SpatialCellCache cache;
    const uint32_t plane[4] = {1, 2, 3, 4};
    cache.store({0.1f, 0.2f, 0.3f}, {0, 1, 0.5f}, plane, 11, 12, 1.0f);
    EXPECT_EQ(cache.size(), 1u);

    uint32_t values[4] = {};
    uint32_t extra[2] = {};
    // Sharing the cell needs a vertical factor above 1.9: y = 0.2 and y = 1.9 then both floor to
    // 0. Both directions have y as their largest component.
    ASSERT_TRUE(cache.find({0.9f, 1.9f, 0.8f}, {0.2f, 3, 0}, values, extra, 1.0f))
        << "another point of the same cell moving along +y";
    EXPECT_EQ(std::memcmp(values, plane, sizeof(plane)), 0);
    EXPECT_EQ(extra[0], 11u);
    EXPECT_EQ(extra[1], 12u);

    uint32_t untouched[4] = {9, 9, 9, 9};
    uint32_t untouchedExtra[2] = {9, 9};
    // A miss must leave the caller's arrays alone, which the nines reveal. This query differs in
    // direction only; the next one crosses into the neighbouring cell at x = 1.1.
    EXPECT_FALSE(cache.find({0.1f, 0.2f, 0.3f}, {0, -1, 0}, untouched, untouchedExtra, 1.0f));
    EXPECT_FALSE(cache.find({1.1f, 0.2f, 0.3f}, {0, 1, 0}, untouched, untouchedExtra, 1.0f));
    EXPECT_EQ(untouched[0], 9u);
    EXPECT_EQ(untouchedExtra[1], 9u);
}

TEST(SpatialCellCache, StoringTwiceKeepsOneEntryWithTheSecondValues) {
    SpatialCellCache cache;
    const uint32_t first[4] = {1, 2, 3, 4};
    const uint32_t second[4] = {5, 6, 7, 8};
    cache.store({5, 5, 5}, {0, 0, 1}, first, 1, 2, 0.5f);
    // With cells of 0.5, x = 5 and x = 5.1 give 10 and 10.2, which both floor to 10. The longer
    // vector still points along +z, so the key is the same.
    cache.store({5.1f, 5.1f, 5.1f}, {0, 0, 2}, second, 3, 4, 0.5f);
    EXPECT_EQ(cache.size(), 1u);
    uint32_t values[4] = {};
    uint32_t extra[2] = {};
    ASSERT_TRUE(cache.find({5, 5, 5}, {0, 0, 1}, values, extra, 0.5f));
    EXPECT_EQ(std::memcmp(values, second, sizeof(second)), 0);
    EXPECT_EQ(extra[0], 3u);
    EXPECT_EQ(extra[1], 4u);
}

TEST(SpatialCellCache, ManyCellsAndLookupsWithoutAllocation) {
    SpatialCellCache cache;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t v[4] = {static_cast<uint32_t>(i), 0, 0, 0};
        cache.store({static_cast<float>(i), 0, static_cast<float>(-i)}, {1, 0, 0}, v, 0, 0, 1.0f);
    }
    EXPECT_EQ(cache.size(), 2000u);
    // Read after the stores, which may allocate, so that only the lookups are measured.
    const uint64_t before = vireo::MemoryManager::threadAllocationCallCount();
    for (int i = 0; i < 2000; ++i) {
        uint32_t values[4] = {};
        uint32_t extra[2] = {};
        // Adding 0.5 stays within the stored cell on negative z too: -3 + 0.5 floors to -3.
        ASSERT_TRUE(cache.find({i + 0.5f, 0.5f, -i + 0.5f}, {1, 0, 0}, values, extra, 1.0f)) << i;
        EXPECT_EQ(values[0], static_cast<uint32_t>(i));
    }
    EXPECT_EQ(vireo::MemoryManager::threadAllocationCallCount(), before);

    // A query in one of the reserved cells is neither stored nor found.
    const uint32_t v[4] = {1, 1, 1, 1};
    // A key equal to the empty or deleted marker could not be told from an unused slot, so the
    // entry has to be dropped.
    cache.store({1.0e9f, 1.0e9f, 1.0e9f}, {1, 1, 1}, v, 0, 0, 1.0f);
    uint32_t values[4] = {};
    uint32_t extra[2] = {};
    EXPECT_FALSE(cache.find({1.0e9f, 1.0e9f, 1.0e9f}, {1, 1, 1}, values, extra, 1.0f));
    EXPECT_EQ(cache.size(), 2000u);
}
