#pragma once
// A spatial hash of integer grid cells keyed by three 32-bit coordinates. Buckets carry the generation in
// which they were written, so the whole table is cleared by bumping the generation; entries chain
// newest first within a bucket.

#include "physics-sdk/foundation/cooking/ClothArray.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kCellHashBucketCount = 17011;
inline constexpr float kCellHashDefaultCellSize = 1.0f;

struct CellKey {
    int32_t x;
    int32_t y;
    int32_t z;
};

struct CellEntry {
    CellKey key;
    uint32_t value; // the caller's payload
    int32_t next;   // next entry of the same bucket, -1 at the end
};

struct CellHashBucket {
    int32_t first; // -1 empty
    int32_t stamp; // the generation that wrote first
};

// (x * 92837111 ^ y * 689287499 ^ z * 283923481) mod 17011 in wrapping unsigned arithmetic.
uint32_t hashCell(const CellKey& key);
bool cellKeysEqual(const CellKey& a, const CellKey& b);

class CellHashTable {
public:
    CellHashTable();
    ~CellHashTable() = default;
    CellHashTable(const CellHashTable&) = delete;
    CellHashTable& operator=(const CellHashTable&) = delete;

    // A new cell size (and its inverse) starts a new generation and clears the cell list.
    void setCellSize(float size);
    // A new generation; the entries are dropped.
    void clear();
    // A new generation that keeps the entry array (the caller refills it).
    void newGeneration();
    // Appends the entry to its key's bucket; the new entry's index, or -1 when memory failed.
    int32_t insert(const CellEntry& entry);
    // The entry with an equal key (found true), else the given one appended (found false); null when
    // memory failed.
    CellEntry* findOrInsert(const CellEntry& entry, bool& found);
    // The most recently inserted entry of the key, or null.
    CellEntry* find(const CellKey& key);

    uint32_t entryCount() const { return entries.size(); }
    CellEntry& entry(uint32_t i) { return entries[i]; }
    int32_t getGeneration() const { return generation; }
    const CellHashBucket& bucket(uint32_t i) const { return buckets[i]; }
    void setGenerationForTest(int32_t value) { generation = value; }

    float cellSize = kCellHashDefaultCellSize;
    float inverseCellSize = 1.0f / kCellHashDefaultCellSize;

private:
    int32_t generation = 1;
    CellHashBucket buckets[kCellHashBucketCount];
    ClothArray<uint32_t> cellList;
    ClothArray<CellEntry> entries;
};

} // namespace vireo::physicssdk
