/*
 * Turns a position and a direction into a 64-bit key by cutting space into cells and hashing the
 * cell's indices, and keeps one entry per key in a hash map. Lookups and stores build the key
 * through the same function, and so do the two reserved keys, so a change to the hashing moves
 * them all together. The key holds the indices but not the cell size, so entries stored with
 * different sizes share one key space. Entries stay until they are overwritten or the cache is
 * cleared.
 */
#include "core/hash/SpatialCellCache.h"

#include "core/hash/MurmurHash.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

constexpr uint64_t kSpatialCellKeySeed = (0xDEADBEEFull << 32) | 0x186726FEull;

// The two positions behind the reserved keys (cell size 1, direction taken from the position itself).
constexpr SpatialVector3 kSpatialCellEmptyPosition = {1.0e9f, 1.0e9f, 1.0e9f};
constexpr SpatialVector3 kSpatialCellDeletedPosition = {-1.0e9f, -1.0e9f, -1.0e9f};

// Rounds down instead of towards zero, so -0.5 falls in cell -1 and 0.5 in cell 0; truncation
// would merge the two. The range is checked first because converting a double that does not fit an
// int32_t is undefined.
int32_t spatialCellIndex(double value) {
    const double cell = std::floor(value);
    // Must come before the range checks: comparisons with NaN are false, so it would slip through
    // to the cast.
    if (std::isnan(cell)) {
        return 0;
    }
    if (cell >= 2147483647.0) {
        return INT32_MAX;
    }
    if (cell <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(cell);
}

void spatialCellStoreLittleEndian(unsigned char* out, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    out[0] = static_cast<unsigned char>(u);
    out[1] = static_cast<unsigned char>(u >> 8);
    out[2] = static_cast<unsigned char>(u >> 16);
    out[3] = static_cast<unsigned char>(u >> 24);
}

} // namespace

// Example: (1, -3, 3) fails the x test, the tie of y and z goes to y, and the negative sign gives
// 3. The result stays within 0 to 5 even for NaN components.
int dominantAxisDirection(const SpatialVector3& v) {
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    if (ay <= ax && az <= ax) {
        return v.x > 0.0f ? 0 : 1;
    }
    if (az <= ay) {
        return v.y > 0.0f ? 2 : 3;
    }
    return v.z > 0.0f ? 4 : 5;
}

// With cellSize 4 the cells are 8 tall, so (5, 5, -1) gives the indices 1, 0 and -1.
void computeCellCoordinates(const SpatialVector3& position, float cellSize, int32_t& outX, int32_t& outY,
                            int32_t& outZ) {
    const double size = static_cast<double>(cellSize);
    const double verticalSize = static_cast<double>(cellSize * kSpatialCellVerticalFactor);
    outX = spatialCellIndex(static_cast<double>(position.x) / size);
    outY = spatialCellIndex(static_cast<double>(position.y) / verticalSize);
    outZ = spatialCellIndex(static_cast<double>(position.z) / size);
}

uint64_t makeSpatialCellKey(const SpatialVector3& position, const SpatialVector3& direction, float cellSize) {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    computeCellCoordinates(position, cellSize, x, y, z);
    unsigned char bytes[12];
    spatialCellStoreLittleEndian(bytes, x);
    spatialCellStoreLittleEndian(bytes + 4, y);
    spatialCellStoreLittleEndian(bytes + 8, z);
    const uint64_t h = murmurHash64A(bytes, sizeof(bytes), kSpatialCellKeySeed);
    // The direction changes only the lowest three bits, so the six directions of one cell always
    // get six different keys.
    return h ^ static_cast<uint64_t>(static_cast<uint32_t>(dominantAxisDirection(direction)));
}

// The indices are 1000000000, 500000000 and 1000000000, inside the 32-bit range, and the three-way
// tie gives direction 0.
uint64_t SpatialCellCache::emptyKey() {
    return makeSpatialCellKey(kSpatialCellEmptyPosition, kSpatialCellEmptyPosition, 1.0f);
}

// The mirrored position gives the negated indices and direction 1.
uint64_t SpatialCellCache::deletedKey() {
    return makeSpatialCellKey(kSpatialCellDeletedPosition, kSpatialCellDeletedPosition, 1.0f);
}

SpatialCellCache::SpatialCellCache() : map(32, emptyKey(), deletedKey()) {}

bool SpatialCellCache::find(const SpatialVector3& position, const SpatialVector3& direction,
                            uint32_t outValues[4], uint32_t outExtra[2], float cellSize) const {
    const uint64_t key = makeSpatialCellKey(position, direction, cellSize);
    // The reserved keys name no entry (and must never reach the table's probe).
    if (key == map.empty_key() || key == map.deleted_key()) {
        return false;
    }
    auto it = map.find(key);
    if (it == map.end()) {
        return false;
    }
    std::memcpy(outValues, it->second.values, sizeof(it->second.values));
    outExtra[0] = it->second.valueA;
    outExtra[1] = it->second.valueB;
    return true;
}

void SpatialCellCache::store(const SpatialVector3& position, const SpatialVector3& direction,
                             const uint32_t values[4], uint32_t valueA, uint32_t valueB, float cellSize) {
    const uint64_t key = makeSpatialCellKey(position, direction, cellSize);
    if (key == map.empty_key() || key == map.deleted_key()) {
        return; // a query in one of the two reserved cells is not cached
    }
    Entry entry;
    std::memcpy(entry.values, values, sizeof(entry.values));
    entry.valueA = valueA;
    entry.valueB = valueB;
    // insert grows the table first when it needs room; an existing entry is overwritten.
    auto result = map.insert({key, entry});
    // On a key already present, insert keeps the old value and reports false, so the new entry is
    // assigned through the returned iterator.
    if (!result.second) {
        result.first->second = entry;
    }
}

} // namespace vireo

// 8 bytes of key, 16 of values and 4 each for valueA and valueB make 32, with no padding.
static_assert(sizeof(std::pair<const uint64_t, vireo::SpatialCellCache::Entry>) == 32,
              "a cache entry is a 64-bit key and six 32-bit words");
