/*
 * Implements a hash grid over a fixed array of buckets, where the head of a chain counts only
 * while its stamp equals the current generation, so emptying the table normally costs one
 * increment. Inserting puts the new entry in front of its bucket's chain, and a lookup walks that
 * chain from the newest entry, comparing whole keys because different cells can share a bucket.
 */
#include "physics-sdk/cloth/CellHashTable.h"

#include <climits>

namespace vireo::physicssdk {

uint32_t hashCell(const CellKey& key) {
    const uint32_t h =
        (uint32_t(key.x) * 92837111u) ^ (uint32_t(key.y) * 689287499u) ^ (uint32_t(key.z) * 283923481u);
    return h % kCellHashBucketCount;
}

bool cellKeysEqual(const CellKey& a, const CellKey& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

CellHashTable::CellHashTable() {
    for (CellHashBucket& b : buckets) {
        b.first = -1;
        b.stamp = 0;
    }
}

void CellHashTable::newGeneration() {
    // The count would wrap negative past the largest value: every bucket starts over at generation 1.
    if (generation == INT32_MAX) {
        // Stamp 0 differs from the restarted generation 1, so no bucket written before the wrap
        // can pass for a current one.
        for (CellHashBucket& b : buckets) {
            b.first = -1;
            b.stamp = 0;
        }
        generation = 1;
        return;
    }
    generation += 1;
}

void CellHashTable::setCellSize(float size) {
    cellSize = size;
    inverseCellSize = 1.0f / size;
    newGeneration();
    cellList.clear();
}

void CellHashTable::clear() {
    newGeneration();
    entries.clear();
}

int32_t CellHashTable::insert(const CellEntry& entry) {
    CellHashBucket& b = buckets[hashCell(entry.key)];
    const int32_t index = int32_t(entries.size());
    CellEntry added = entry;
    // A bucket with an old stamp still has an index from an earlier generation; ending the chain
    // at -1 keeps the new entry from linking to it.
    added.next = (b.stamp == generation && b.first >= 0) ? b.first : -1;
    // The bucket changes only after the append succeeds, so a failed allocation leaves the chain
    // as it was.
    if (!entries.pushBack(added)) {
        return -1;
    }
    b.first = index;
    b.stamp = generation;
    return index;
}

CellEntry* CellHashTable::find(const CellKey& key) {
    const CellHashBucket& b = buckets[hashCell(key)];
    if (b.stamp != generation) {
        return nullptr;
    }
    for (int32_t i = b.first; i >= 0 && uint32_t(i) < entries.size(); i = entries[uint32_t(i)].next) {
        if (cellKeysEqual(entries[uint32_t(i)].key, key)) {
            return &entries[uint32_t(i)];
        }
    }
    return nullptr;
}

CellEntry* CellHashTable::findOrInsert(const CellEntry& entry, bool& found) {
    CellEntry* existing = find(entry.key);
    found = existing != nullptr;
    if (existing != nullptr) {
        return existing;
    }
    const int32_t index = insert(entry);
    return index >= 0 ? &entries[uint32_t(index)] : nullptr;
}

} // namespace vireo::physicssdk
