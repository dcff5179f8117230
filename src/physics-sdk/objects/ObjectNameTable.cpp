/*
 * Maps object addresses to caller-owned name pointers in one process-wide array sorted by address.
 * setObjectName does all the changing: it searches once, then replaces the name in place, removes
 * the pair, or inserts a new one at the index the search gave. The table record and its pair array
 * are separate allocations that are made together and freed together. A table exists only while it
 * holds a name, so a null table pointer is the normal empty state and is tested before any search.
 */
#include "physics-sdk/objects/ObjectNameTable.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// An object and its name. The address is kept whole: a 32-bit key would let two objects collide.
struct ObjectNamePair {
    uintptr_t object;
    const char* name;
};

struct ObjectNameRecords {
    ObjectNamePair* entries;
    uint32_t capacity;
    uint32_t count;
};

// Null while no object is named. The search, insert and remove helpers dereference it unchecked,
// so their callers must make sure that a table exists.
ObjectNameRecords* g_objectNames = nullptr;

ObjectNamePair* objectNameAllocatePairs(uint32_t capacity) {
    return static_cast<ObjectNamePair*>(
        physicsAllocate(sizeof(ObjectNamePair) * capacity, kPhysicsTagObjectNames));
}

bool objectNameCreateTable() {
    void* memory = physicsAllocate(sizeof(ObjectNameRecords), kPhysicsTagObjectNames);
    ObjectNamePair* entries =
        memory != nullptr ? objectNameAllocatePairs(kObjectNameInitialCapacity) : nullptr;
    // One test covers both failures, since entries is also null when the record itself got no
    // memory. The global is set only after both allocations succeed, so a half-made table is never
    // visible.
    if (entries == nullptr) {
        physicsFreeIfSet(memory);
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "no memory for the object name table");
    }
    g_objectNames =
        sdkConstructIn<ObjectNameRecords>(memory, ObjectNameRecords{entries, kObjectNameInitialCapacity, 0});
    return true;
}

// The index of the object's pair, or -1 with *insertAt the place that keeps the pairs sorted.
int32_t objectNameSearch(uintptr_t object, uint32_t* insertAt) {
    // Signed bounds let high become -1 when the key lies below the first pair. With keys 10, 20,
    // 30 and object 25, the middles are 1 and then 2, and low ends at 2, the slot before 30. On a
    // hit *insertAt is left untouched.
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(g_objectNames->count) - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const uintptr_t key = g_objectNames->entries[middle].object;
        if (object < key) {
            high = middle - 1;
        } else if (object == key) {
            return middle;
        } else {
            low = middle + 1;
        }
    }
    *insertAt = static_cast<uint32_t>(low);
    return -1;
}

// Room for 2n + 1 pairs, the used ones copied and the rest zero.
bool objectNameGrow() {
    ObjectNameRecords& table = *g_objectNames;
    // The largest capacity for which 2n + 1 still fits 32 bits; capacities run 4, 9, 19 and so on.
    if (table.capacity > (UINT32_MAX - 1) / 2) {
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "the object name table is full");
    }
    const uint32_t capacity = 2 * table.capacity + 1;
    ObjectNamePair* entries = objectNameAllocatePairs(capacity);
    // The old array is still in place here, so a failed growth loses no names.
    if (entries == nullptr) {
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "no memory for another object name");
    }
    std::memcpy(entries, table.entries, sizeof(ObjectNamePair) * table.count);
    std::memset(entries + table.count, 0, sizeof(ObjectNamePair) * (capacity - table.count));
    physicsFree(table.entries);
    // The record stays where it is and only its array changes. The order is kept too, so an insert
    // index found before growing is still right.
    table.entries = entries;
    table.capacity = capacity;
    return true;
}

void objectNameRemove(uint32_t index) {
    ObjectNameRecords& table = *g_objectNames;
    // Closes the gap over the removed pair; the ranges overlap, hence memmove. For the last pair
    // the size is zero.
    std::memmove(table.entries + index, table.entries + index + 1,
                 sizeof(ObjectNamePair) * (table.count - index - 1));
    --table.count;
    // Releasing frees the record that table refers to, so neither table nor g_objectNames may be
    // used after this call.
    if (table.count == 0) {
        releaseObjectNameTable();
    }
}

bool objectNameInsert(uint32_t index, uintptr_t object, const char* name) {
    // Growth comes before the shift below, which needs one free slot past the last pair.
    if (g_objectNames->count == g_objectNames->capacity && !objectNameGrow()) {
        return false;
    }
    ObjectNameRecords& table = *g_objectNames;
    // Opens a slot at index by moving the later pairs up by one. Index must come from
    // objectNameSearch for this object, or the array loses its order and later look-ups miss.
    std::memmove(table.entries + index + 1, table.entries + index,
                 sizeof(ObjectNamePair) * (table.count - index));
    table.entries[index] = {object, name};
    ++table.count;
    return true;
}

} // namespace

bool setObjectName(const void* object, const char* name) {
    if (object == nullptr) {
        return false;
    }
    // Clearing a name when no table exists is already done, so no table is made for it.
    if (g_objectNames == nullptr) {
        if (name == nullptr) {
            return true;
        }
        if (!objectNameCreateTable()) {
            return false;
        }
    }
    const auto key = reinterpret_cast<uintptr_t>(object);
    uint32_t insertAt = 0;
    const int32_t index = objectNameSearch(key, &insertAt);
    if (index >= 0) {
        if (name != nullptr) {
            // Only the pointer is replaced. The key is unchanged, so the order holds and nothing
            // is allocated.
            g_objectNames->entries[index].name = name;
        } else {
            objectNameRemove(static_cast<uint32_t>(index));
        }
        return true;
    }
    // Removing a name the object never had counts as success.
    if (name == nullptr) {
        return true;
    }
    const bool stored = objectNameInsert(insertAt, key, name);
    if (!stored && g_objectNames->count == 0) {
        // A table made for this name alone does not stay behind empty.
        releaseObjectNameTable();
    }
    return stored;
}

const char* getObjectName(const void* object) {
    if (g_objectNames == nullptr || object == nullptr) {
        return nullptr;
    }
    // Required by the search but not used for a look-up.
    uint32_t insertAt = 0;
    const int32_t index = objectNameSearch(reinterpret_cast<uintptr_t>(object), &insertAt);
    return index >= 0 ? g_objectNames->entries[index].name : nullptr;
}

void releaseObjectNameTable() {
    if (g_objectNames == nullptr) {
        return;
    }
    // The pair array goes first, because its address is read from the record. Clearing the global
    // then lets a later setObjectName start a new table.
    physicsFreeIfSet(g_objectNames->entries);
    physicsFree(g_objectNames);
    g_objectNames = nullptr;
}

void unregisterObjectName(const void* object) {
    setObjectName(object, nullptr);
}

} // namespace vireo::physicssdk
