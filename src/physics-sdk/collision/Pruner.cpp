/*
 * Keeps a pruner's objects and their world bounds in two parallel arrays, ordered as partition 0,
 * then 1, then 2 without gaps, so that a query can walk a prefix of them. Adding or removing moves
 * at most one entry of each partition, writes the new slot into the moved object's poolIndex and
 * tells an optional remap callback. Bounds are filled when read: refreshPooledBounds calls the
 * installed callback while the object's flag is clear. The handle table is a global made on demand
 * by PrunerId, and it must outlive the ids registered in it.
 */
#include "physics-sdk/collision/Pruner.h"

#include "physics-sdk/collision/HandleTable.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

ObjectBoundsCallback g_boundsCallback = nullptr;
ObjectSphereCallback g_sphereCallback = nullptr;
HandleTable* g_prunerHandles = nullptr;

void freeSecondary(void* p) {
    if (p != nullptr) {
        getSecondaryAllocator()->free(p);
    }
}

} // namespace

// ---- the pruner object ----

PrunerObject::~PrunerObject() {
    // The pool stores a raw pointer to the object, so the object has to be removed from its pool
    // before it dies.
    if (poolIndex != kPrunerPoolIndexNone) {
        reportInvalidOperation("pruner object: destroyed while a pruner still holds it", __FILE__, __LINE__);
    }
}

bool PrunerObject::checkSingleBit(uint32_t bit) const {
    // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0 and passes, 6 &
    // 5 is 4 and is reported.
    if (bit == 0 || (bit & (bit - 1)) != 0) {
        reportInvalidOperation("pruner object: a flag operation needs exactly one bit", __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool PrunerObject::setFlag(uint32_t bit) {
    checkSingleBit(bit);
    if ((bit & kPrunerObjectBoundsCurrent) != 0) {
        return false;
    }
    // A flag that already has the wanted state counts as success, and onFlagChanged runs only for
    // a real change.
    if ((flags & bit) == bit) {
        return true;
    }
    flags |= bit;
    return onFlagChanged(bit);
}

bool PrunerObject::clearFlag(uint32_t bit) {
    checkSingleBit(bit);
    if ((bit & kPrunerObjectBoundsCurrent) != 0) {
        return false;
    }
    if ((flags & bit) == 0) {
        return true;
    }
    flags &= ~bit;
    return onFlagChanged(bit);
}

bool PrunerObject::toggleFlag(uint32_t bit) {
    checkSingleBit(bit);
    if ((bit & kPrunerObjectBoundsCurrent) != 0) {
        return false;
    }
    flags ^= bit;
    return onFlagChanged(bit);
}

bool PrunerObject::setFlagValue(uint32_t bit, bool value) {
    return value ? setFlag(bit) : clearFlag(bit);
}

// Runs after flags has been written; its answer becomes the result of the flag operation but does
// not undo the change.
bool PrunerObject::onFlagChanged(uint32_t) {
    return true;
}

bool PrunerObject::setPartition(uint32_t value) {
    if (value >= kPrunerPartitionCount) {
        reportInvalidOperation("pruner object: partitions are 0, 1 and 2", __FILE__, __LINE__);
        return false;
    }
    // The partition has to be chosen before the object is added, because remove picks the range to
    // close up from this field.
    if (poolIndex != kPrunerPoolIndexNone) {
        reportInvalidOperation("pruner object: the partition of a pooled object changed", __FILE__, __LINE__);
    }
    partition = static_cast<uint8_t>(value);
    return true;
}

// Gives the stored entry without refreshing it, so it can be out of date or still empty;
// Pruner::objectBounds refreshes first.
const MinMaxBox* PrunerObject::pooledBounds() const {
    if (pool == nullptr || poolIndex == kPrunerPoolIndexNone || poolIndex >= pool->total) {
        return nullptr;
    }
    return &pool->bounds[poolIndex];
}

// ---- the pool ----

void PruningPool::clear() {
    // Forgets the arrays without freeing them, which suits the constructor; a pool that owns
    // storage needs release first.
    count0 = count1 = count2 = 0;
    total = 0;
    capacity = 0;
    bounds = nullptr;
    objects = nullptr;
}

void PruningPool::release() {
    freeSecondary(bounds);
    freeSecondary(objects);
    bounds = nullptr;
    objects = nullptr;
}

bool PruningPool::reserve(uint32_t n) {
    if (n == 0) {
        return false;
    }
    if (n > kPruningPoolMaxCapacity) {
        n = kPruningPoolMaxCapacity;
    }
    // The old arrays go before the new ones are requested and nothing is copied, hence the need
    // for an empty pool.
    release();
    capacity = static_cast<uint16_t>(n);
    bounds = static_cast<MinMaxBox*>(
        getSecondaryAllocator()->allocate(sizeof(MinMaxBox) * n, kPruningPoolBoundsTag));
    objects = static_cast<PrunerObject**>(
        getSecondaryAllocator()->allocate(sizeof(PrunerObject*) * n, kPruningPoolObjectsTag));
    if (bounds == nullptr || objects == nullptr) {
        // Keep the pool consistent: no storage, no capacity.
        release();
        capacity = 0;
        return false;
    }
    return true;
}

bool PruningPool::grow() {
    if (total < capacity) {
        return true;
    }
    if (capacity >= kPruningPoolMaxCapacity) {
        return false;
    }
    // Capacities run 4, 8, 16 and so on; 32768 doubles to 65536, which is cut to 65535 so that it
    // fits the 16-bit field.
    uint32_t next = capacity == 0 ? kPruningPoolFirstCapacity : 2u * capacity;
    if (next > kPruningPoolMaxCapacity) {
        next = kPruningPoolMaxCapacity;
    }
    auto* newBounds = static_cast<MinMaxBox*>(
        getSecondaryAllocator()->allocate(sizeof(MinMaxBox) * next, kPruningPoolBoundsTag));
    auto* newObjects = static_cast<PrunerObject**>(
        getSecondaryAllocator()->allocate(sizeof(PrunerObject*) * next, kPruningPoolObjectsTag));
    // The old arrays are still untouched here, so a failed allocation leaves the pool as it was.
    if (newBounds == nullptr || newObjects == nullptr) {
        freeSecondary(newBounds);
        freeSecondary(newObjects);
        return false;
    }
    if (total != 0) {
        std::memcpy(newBounds, bounds, sizeof(MinMaxBox) * total);
        std::memcpy(newObjects, objects, sizeof(PrunerObject*) * total);
    }
    release();
    bounds = newBounds;
    objects = newObjects;
    capacity = static_cast<uint16_t>(next);
    return true;
}

// Copies bounds and pointer together and updates the object's index; the source slot keeps stale
// data until the caller overwrites it or shrinks the range.
void PruningPool::moveEntry(uint32_t from, uint32_t to) {
    bounds[to] = bounds[from];
    objects[to] = objects[from];
    objects[to]->poolIndex = static_cast<uint16_t>(to);
}

bool PruningPool::add(PrunerObject& object, PrunerRemapCallback remap, void* context) {
    if (!grow()) {
        return false;
    }
    const uint32_t n = total;
    total = static_cast<uint16_t>(n + 1);
    uint32_t index = n;
    if (object.partition == 0) {
        // Opens a slot at the end of partition 0 by shifting the borders from the back. With
        // counts 2, 3, 1 the entry at 5 moves to 6, then the one at 2 moves to 5, and the new
        // object takes 2. The reverse order would overwrite the entry at 5. An empty partition has
        // nothing to move.
        const uint32_t a = count0;
        const uint32_t b = count0 + count1;
        count0 += 1;
        if (count2 != 0) {
            moveEntry(b, n);
            if (remap != nullptr)
                remap(static_cast<int32_t>(b), static_cast<int32_t>(n), context);
        }
        if (count1 != 0) {
            moveEntry(a, b);
            if (remap != nullptr)
                remap(static_cast<int32_t>(a), static_cast<int32_t>(b), context);
        }
        index = a;
    } else if (object.partition == 1) {
        const uint32_t b = count0 + count1;
        count1 += 1;
        if (count2 != 0) {
            moveEntry(b, n);
            if (remap != nullptr)
                remap(static_cast<int32_t>(b), static_cast<int32_t>(n), context);
        }
        index = b;
    } else {
        if (object.partition != 2) {
            reportInvalidOperation("pruning pool: partition above 2 added as partition 2", __FILE__,
                                   __LINE__);
        }
        count2 += 1;
        index = n;
    }
    objects[index] = &object;
    // The empty box is a placeholder. The object's flags are not touched here, so it stays empty
    // until a refresh finds the bounds flag clear.
    bounds[index].clearToEmpty();
    object.poolIndex = static_cast<uint16_t>(index);
    if (remap != nullptr) {
        remap(-1, static_cast<int32_t>(index), context);
    }
    object.pool = this;
    return true;
}

void PruningPool::remove(PrunerObject& object, PrunerRemapCallback remap, void* context) {
    const uint32_t index = object.poolIndex;
    const uint32_t partition = object.partition > 2 ? 2u : object.partition;
    if (object.partition > 2) {
        reportInvalidOperation("pruning pool: partition above 2 removed as partition 2", __FILE__, __LINE__);
    }
    const uint32_t partitionCount = partition == 0 ? count0 : partition == 1 ? count1 : count2;
    if (partitionCount == 0 || object.pool != this || index >= total) {
        // Moving entries now would run below the partition's range: nothing changes.
        reportInvalidOperation("pruning pool: removal of an object its partition does not hold", __FILE__,
                               __LINE__);
        return;
    }
    total = static_cast<uint16_t>(total - 1);
    if (remap != nullptr) {
        // The removal is reported before the moves, so a listener has dropped this index before
        // another entry is reported as arriving there.
        remap(static_cast<int32_t>(index), -1, context);
    }
    auto moveReported = [&](uint32_t from, uint32_t to) {
        if (from != to) {
            moveEntry(from, to);
            if (remap != nullptr)
                remap(static_cast<int32_t>(from), static_cast<int32_t>(to), context);
        }
    };
    if (partition == 0) {
        // The hole travels backwards through the partitions. With counts 3, 3, 1 and index 0
        // removed, 2 moves to 0, 5 to 2 and 6 to 5, leaving 2, 3, 1. For an empty partition source
        // and target are equal and the move is skipped. The count drops last because the indices
        // are derived from the old counts.
        const uint32_t last0 = count0 - 1;
        moveReported(last0, index);
        const uint32_t last1 = count0 + count1 - 1;
        moveReported(last1, last0);
        const uint32_t last2 = count0 + count1 + count2 - 1;
        moveReported(last2, last1);
        count0 -= 1;
    } else if (partition == 1) {
        const uint32_t last1 = count0 + count1 - 1;
        moveReported(last1, index);
        const uint32_t last2 = count0 + count1 + count2 - 1;
        moveReported(last2, last1);
        count1 -= 1;
    } else {
        moveReported(count0 + count1 + count2 - 1, index);
        count2 -= 1;
    }
    object.poolIndex = kPrunerPoolIndexNone;
    object.pool = nullptr;
}

// ---- geometry callbacks ----

void setObjectBoundsCallback(ObjectBoundsCallback callback) {
    g_boundsCallback = callback;
}
void setObjectSphereCallback(ObjectSphereCallback callback) {
    g_sphereCallback = callback;
}
ObjectBoundsCallback objectBoundsCallback() {
    return g_boundsCallback;
}
ObjectSphereCallback objectSphereCallback() {
    return g_sphereCallback;
}

// The object must be in a pool. Even a query can therefore write to the pool's bounds and to the
// object's flags, so it is not a read-only use of the pruner.
MinMaxBox& refreshPooledBounds(PrunerObject& object) {
    MinMaxBox& entry = object.pool->bounds[object.poolIndex];
    if ((object.flags & kPrunerObjectBoundsCurrent) == 0) {
        object.flags |= kPrunerObjectBoundsCurrent;
        if (g_boundsCallback != nullptr) {
            g_boundsCallback(object.owner, entry);
        }
    }
    return entry;
}

const MinMaxBox* Pruner::objectBounds(PrunerObject& object) {
    if (object.poolIndex == kPrunerPoolIndexNone || object.pool == nullptr) {
        return nullptr;
    }
    if (object.pool != &m_pool) {
        reportInvalidOperation("pruner: the object belongs to another pruner's pool", __FILE__, __LINE__);
    }
    return &refreshPooledBounds(object);
}

// ---- ids and the global handle table ----

PrunerId::PrunerId() : handle(kHandleTableNoHandle), modificationCount(0) {
    if (g_prunerHandles == nullptr) {
        if (auto* table = sdkNewFrom<HandleTable>(SecondaryHeap{kPrunerHandleTableTag})) {
            // The global is set only for a usable table; otherwise it stays null and the next id
            // constructed tries again.
            if (table->valid()) {
                g_prunerHandles = table;
            } else {
                sdkDeleteFrom(SecondaryHeap{kPrunerHandleTableTag}, table);
            }
        }
        if (g_prunerHandles == nullptr) {
            reportInvalidOperation("pruner id: the handle table could not be created", __FILE__, __LINE__);
            return;
        }
    }
    // The table is given this record's own address, so the record has to stay where it is for as
    // long as it is registered.
    handle = g_prunerHandles->add(this);
}

PrunerId::~PrunerId() {
    if (g_prunerHandles == nullptr) {
        reportInvalidOperation("pruner id: no handle table to unregister from", __FILE__, __LINE__);
        return;
    }
    g_prunerHandles->remove(handle);
}

HandleTable* prunerHandleTable() {
    return g_prunerHandles;
}

void releasePrunerHandleTable() {
    if (g_prunerHandles == nullptr) {
        return;
    }
    if (g_prunerHandles->count() != 0) {
        reportInvalidOperation("pruner handle table: released while pruners are registered", __FILE__,
                               __LINE__);
    }
    HandleTable* table = g_prunerHandles;
    // The global is cleared before the table is destroyed, so nobody can fetch a dying table, and
    // an id constructed later creates a new one.
    g_prunerHandles = nullptr;
    sdkDeleteFrom(SecondaryHeap{kPrunerHandleTableTag}, table);
}

// ---- pruner memory ----

void* allocatePrunerMemory(size_t size, uint32_t tag) {
    return getSecondaryAllocator()->allocate(size, tag);
}

// Objects should be removed from the pruner beforehand: the pool's destructor frees its arrays but
// does not reset the pool and poolIndex of objects still listed.
void destroyPruner(Pruner* pruner) {
    sdkDeleteFrom(SecondaryHeap{0}, pruner);
}

} // namespace vireo::physicssdk
