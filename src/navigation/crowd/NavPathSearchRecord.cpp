// Path search records: the explored nodes of a finished search, copied out of the query's node pool.
#include "navigation/crowd/NavPathSearchRecord.h"

#include "navigation/mesh/NavMesh.h"
#include "navigation/mesh/NavMeshSearch.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

NavPathSearchRecord* pathRecordAllocate() {
    void* memory = allocateNavigation(sizeof(NavPathSearchRecord));
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, sizeof(NavPathSearchRecord));
    return static_cast<NavPathSearchRecord*>(memory);
}

// Room for count nodes in the record; false (and no arrays) when it cannot be had.
void pathRecordFreeNodes(NavPathSearchRecord& record) {
    freeNavigation(record.parentIndex);
    freeNavigation(record.nodePositions);
    record.parentIndex = nullptr;
    record.nodePositions = nullptr;
    record.nodeCount = 0;
}

bool pathRecordAllocateNodes(NavPathSearchRecord& record, int32_t count) {
    record.parentIndex =
        static_cast<int32_t*>(allocateNavigation(sizeof(int32_t) * static_cast<size_t>(count)));
    record.nodePositions =
        static_cast<Vector3*>(allocateNavigation(sizeof(Vector3) * static_cast<size_t>(count)));
    if (record.parentIndex == nullptr || record.nodePositions == nullptr) {
        pathRecordFreeNodes(record);
        return false;
    }
    record.nodeCount = count;
    return true;
}

// The nodes of the pool in the walk's order, with each parent's record index.
void pathRecordListNodes(NavPathSearchRecord& record, const NavSearchNodePool& pool) {
    int32_t count = 0;
    pool.forEachInBucketOrder([&count](uint32_t, const NavSearchNode&) { ++count; });
    if (count == 0 || !pathRecordAllocateNodes(record, count)) {
        return;
    }
    // Record index by one-based pool index; -1 for a node the walk did not list.
    const size_t slots = static_cast<size_t>(pool.maxNodes()) + 1;
    auto* listedAt = static_cast<int32_t*>(allocateNavigation(sizeof(int32_t) * slots));
    if (listedAt == nullptr) {
        pathRecordFreeNodes(record);
        return;
    }
    for (size_t i = 0; i < slots; ++i) {
        listedAt[i] = -1;
    }
    int32_t at = 0;
    pool.forEachInBucketOrder([&](uint32_t index, const NavSearchNode& node) {
        listedAt[index] = at;
        record.nodePositions[at] = node.position;
        ++at;
    });
    at = 0;
    pool.forEachInBucketOrder([&](uint32_t, const NavSearchNode& node) {
        const uint32_t parent = node.parent();
        record.parentIndex[at++] = parent != 0 && parent < slots ? listedAt[parent] : -1;
    });
    freeNavigation(listedAt);
}

} // namespace

void NavPathSearchRecord::capture(NavPathSearchRecord*& holder, NavPolygonRef startRef, NavPolygonRef endRef,
                                  const Vector3& start, const Vector3& end, const NavMeshSearch& query) {
    const int32_t agent = holder != nullptr ? holder->agent : 0;
    release(holder);
    NavPathSearchRecord* record = pathRecordAllocate();
    if (record == nullptr) {
        return;
    }
    record->agent = agent;
    record->startRef = startRef;
    record->endRef = endRef;
    record->startPosition = start;
    record->endPosition = end;
    if (const NavSearchNodePool* pool = query.mainNodePool()) {
        pathRecordListNodes(*record, *pool);
    }
    holder = record;
}

void NavPathSearchRecord::copy(NavPathSearchRecord*& destination, const NavPathSearchRecord* source) {
    release(destination);
    if (source == nullptr) {
        return;
    }
    NavPathSearchRecord* record = pathRecordAllocate();
    if (record == nullptr) {
        return;
    }
    record->startRef = source->startRef;
    record->endRef = source->endRef;
    record->startPosition = source->startPosition;
    record->endPosition = source->endPosition;
    if (source->nodeCount > 0 && pathRecordAllocateNodes(*record, source->nodeCount)) {
        std::memcpy(record->parentIndex, source->parentIndex,
                    sizeof(int32_t) * static_cast<size_t>(source->nodeCount));
        std::memcpy(static_cast<void*>(record->nodePositions), source->nodePositions,
                    sizeof(Vector3) * static_cast<size_t>(source->nodeCount));
    }
    destination = record;
}

void NavPathSearchRecord::setAgent(NavPathSearchRecord* holder, int32_t agent) {
    if (holder != nullptr) {
        holder->agent = agent;
    }
}

void NavPathSearchRecord::release(NavPathSearchRecord*& holder) {
    if (holder == nullptr) {
        return;
    }
    pathRecordFreeNodes(*holder);
    freeNavigation(holder);
    holder = nullptr;
}

} // namespace vireo
