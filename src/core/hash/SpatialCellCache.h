#pragma once
// The spatial cell cache: per grid cell of world space and per dominant direction of travel, the result of
// an expensive query (four words, for example a plane, and two more words), so that nearby queries moving
// the same way reuse it. The core knows no math types: positions and directions are three plain floats.

#include "core/containers/OpenHashMap.h"

#include <cstdint>

namespace vireo {

struct SpatialVector3 {
    float x;
    float y;
    float z;
};

// Cells are this many times as tall (y) as they are wide (x and z).
inline constexpr float kSpatialCellVerticalFactor = 2.0f;

// 0 for +x, 1 for -x, 2 for +y, 3 for -y, 4 for +z, 5 for -z: the axis of the largest absolute component
// (ties go to x, then y) and its sign (zero counts as negative).
int dominantAxisDirection(const SpatialVector3& v);

// Cell indices: floor(x / size), floor(y / (size * kSpatialCellVerticalFactor)), floor(z / size), each taken
// in double precision. Indices beyond the 32-bit range saturate and a NaN gives 0.
void computeCellCoordinates(const SpatialVector3& position, float cellSize, int32_t& outX, int32_t& outY,
                            int32_t& outZ);

// MurmurHash64A of the three cell indices (little-endian), its low word XOR the dominant direction.
uint64_t makeSpatialCellKey(const SpatialVector3& position, const SpatialVector3& direction, float cellSize);

class SpatialCellCache {
public:
    // One cached result: four opaque words and two more.
    struct Entry {
        uint32_t values[4];
        uint32_t valueA;
        uint32_t valueB;
    };

    SpatialCellCache();

    // Copies the cell's values out and returns true when the cell and direction have an entry; otherwise
    // returns false and leaves the outputs unchanged.
    bool find(const SpatialVector3& position, const SpatialVector3& direction, uint32_t outValues[4],
              uint32_t outExtra[2], float cellSize) const;
    // Stores (or overwrites) the entry of the cell and direction.
    void store(const SpatialVector3& position, const SpatialVector3& direction, const uint32_t values[4],
               uint32_t valueA, uint32_t valueB, float cellSize);

    size_t size() const { return map.size(); }
    void clear() { map.clear(); }

    // The reserved keys: the keys of two far-away positions that no real query reaches.
    static uint64_t emptyKey();
    static uint64_t deletedKey();

private:
    OpenHashMap<uint64_t, Entry> map;
};

} // namespace vireo
