/*
 * Maps instance ids to live objects, hands out negative run-time ids and turns stored ids back
 * into pointers. An object brings its id from a load or draws one from the counter, enters the
 * shared map, and leaves it in unregisterObjectInstance. Resolving looks in the map first and asks
 * the provider only when nothing is found there. The map and the counter belong to the
 * object-table lock: some functions take it themselves, others leave that to the caller, so
 * choosing between the variants is part of using them correctly.
 */
#include "core/objects/InstanceIds.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "core/objects/PersistentObjectProvider.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

namespace vireo {

namespace instanceids_detail {
// Null before createInstanceIdMap and after destroyInstanceIdMap; the functions below test for
// that before they use it.
InstanceIdMap* g_instanceIdMap = nullptr;
} // namespace instanceids_detail

namespace {

using instanceids_detail::g_instanceIdMap;
// Guarded by the object-table lock. Run-time ids count down by 2 from here. A start of 0 would hand out
// -2 first, which is the map's deleted key: the first run-time id is -4.
int32_t g_runtimeInstanceIdCounter = kInstanceIdMapDeletedKey;
ObjectUnregisterHook g_objectUnregisterHook = nullptr;
// Changed under the object-table lock; read without it by the thread that registered a batch.
std::atomic<uint64_t> g_instanceIdMapRemovals{0};

// The mutex is built on first use, so it is ready even for a caller that runs during static
// initialisation.
Mutex& objectTableMutex() {
    static Mutex mutex;
    return mutex;
}

// Touches the bucket where key is looked up first (the table's probe start), without reading it. The
// bucket array ends where the table's end iterator points. Always inlined: as a call of its own it would
// look free of effects and be dropped with its prefetch.
__attribute__((always_inline)) inline void instanceIdsPrefetchSlot(const InstanceIdMap& map, int32_t key) {
    const size_t buckets = map.bucket_count();
    const auto* tableEnd = map.end().pos;
    if (buckets == 0 || tableEnd == nullptr) {
        return;
    }
    // The mask replaces a modulo, which needs a bucket count that is a power of two.
    const size_t slot = map.hash_funct()(key) & (buckets - 1);
    // Counted back from the end as plain integers: with 8 buckets, slot 5 starts 3 entries before
    // the end.
    const uintptr_t address = reinterpret_cast<uintptr_t>(tableEnd) - (buckets - slot) * sizeof(*tableEnd);
    __builtin_prefetch(reinterpret_cast<const void*>(address));
}

void instanceIdsReportRefusedId(const char* what, int32_t instanceId, int line) {
    char message[160];
    std::snprintf(message, sizeof(message), "%s: instance id %d cannot be entered into the instance-id map",
                  what, static_cast<int>(instanceId));
    reportDiagnostic(message, nullptr, __FILE__, line, kDiagnosticError, instanceId, 0);
}

// Reserves room for one more entry, then inserts; an id already mapped keeps its first object. Ids 0, -1
// and -2 (none, and the map's reserved keys) are refused. True when the object was entered.
bool instanceIdsInsert(Object* object) {
    const int32_t id = object->getInstanceId();
    if (id == 0 || id == kInstanceIdMapEmptyKey || id == kInstanceIdMapDeletedKey) {
        instanceIdsReportRefusedId("Object not registered", id, __LINE__);
        return false;
    }
    if (g_instanceIdMap == nullptr) {
        instanceIdsReportRefusedId("Object not registered (no instance-id map)", id, __LINE__);
        return false;
    }
    g_instanceIdMap->resize(g_instanceIdMap->size() + 1);
    // False when the id is mapped already, so the caller learns that this object was not entered.
    return g_instanceIdMap->insert(InstanceIdMap::value_type(id, object)).second;
}

Object* instanceIdsFind(int32_t instanceId) {
    if (g_instanceIdMap == nullptr) {
        return nullptr;
    }
    auto it = g_instanceIdMap->find(instanceId);
    return it != g_instanceIdMap->end() ? it->second : nullptr;
}

void instanceIdsAssignFresh(Object* object) {
    // The counter holds the last id handed out, so it steps first: from -2 come -4, -6, -8. Even
    // ids leave bit 0 free for the mark that LazyObjectReference puts there.
    g_runtimeInstanceIdCounter -= 2;
    object->setInstanceId(g_runtimeInstanceIdCounter);
    // The class walks below select objects by these bits, so they are refreshed together with the
    // id.
    object->updateClassIdBits();
}

// Calls append for objects of classId or a derived class, in map order, which is not id order. The
// caller holds the lock, and append must not change the map. Before the derivation matrix is built
// isDerivedFrom is false throughout, so nothing is found.
template <typename Append> int32_t instanceIdsWalkClass(int32_t classId, Append append) {
    int32_t count = 0;
    if (g_instanceIdMap == nullptr) {
        return 0;
    }
    for (const auto& entry : *g_instanceIdMap) {
        Object* object = entry.second;
        if (object != nullptr && isDerivedFrom(object->getClassIdBits(), classId)) {
            append(entry.first, object);
            ++count;
        }
    }
    return count;
}

} // namespace

InstanceIdMap* getInstanceIdMap() {
    return g_instanceIdMap;
}

void createInstanceIdMap() {
    ObjectTableLock lock;
    if (g_instanceIdMap == nullptr) {
        g_instanceIdMap = VIREO_NEW(InstanceIdMap, kMemLabelObject, kInstanceIdMapMinimumBuckets,
                                    kInstanceIdMapEmptyKey, kInstanceIdMapDeletedKey);
        // Never shrink below the starting size: ordinary scenes then never rehash the map, however
        // many objects they destroy (growth still happens at half occupancy).
        g_instanceIdMap->min_load_factor(0.0f);
    }
}

void destroyInstanceIdMap() {
    ObjectTableLock lock;
    // Counted as a removal so that a thread comparing instanceIdMapRemovalCount values notices
    // that its entries are gone.
    g_instanceIdMapRemovals.fetch_add(1, std::memory_order_release);
    VIREO_DELETE(g_instanceIdMap, kMemLabelObject);
    g_instanceIdMap = nullptr;
}

void lockObjectTable() {
    objectTableMutex().lock();
}

void unlockObjectTable() {
    objectTableMutex().unlock();
}

void registerObjectInstance(Object* object) {
    if (object == nullptr) {
        return;
    }
    // One hold of the lock covers both drawing the id and entering the object.
    ObjectTableLock lock;
    registerObjectInstanceUnlocked(object);
}

void registerObjectInstanceUnlocked(Object* object) {
    if (object == nullptr) {
        return;
    }
    // The id comes first, because the insertion takes its key from the object.
    instanceIdsAssignFresh(object);
    instanceIdsInsert(object);
}

void assignRuntimeInstanceId(Object* object) {
    if (object == nullptr) {
        return;
    }
    // Needed for the counter alone; the map is not touched here.
    ObjectTableLock lock;
    instanceIdsAssignFresh(object);
}

// Takes no lock. False means that the object is null, its id is refused or already mapped, or
// there is no map.
bool registerLoadedObject(Object* object) {
    if (object == nullptr) {
        return false;
    }
    object->updateClassIdBits();
    return instanceIdsInsert(object);
}

namespace {

// Batches at least this large go into the map in bucket order.
constexpr size_t kInstanceIdsSortedBatchMinimum = 2048;
// Bits of the bucket index sorted per pass.
constexpr uint32_t kInstanceIdsSortDigitBits = 11;
// The batch's inserts fetch the entry this many places ahead in slot order.
constexpr size_t kInstanceIdsBatchPrefetchDistance = 16;

struct InstanceIdsBatchEntry {
    uint32_t slot;
    uint32_t index;
};

// Stable least-significant-digit radix sort of entries by slot (slots below 1 << bits); scratch is as large.
InstanceIdsBatchEntry* instanceIdsSortBySlot(InstanceIdsBatchEntry* entries, InstanceIdsBatchEntry* scratch,
                                             size_t count, uint32_t bits) {
    constexpr uint32_t kDigits = 1u << kInstanceIdsSortDigitBits;
    // 2048 counters of 4 bytes make 8 KB, kept per thread instead of on the stack.
    static thread_local uint32_t counts[kDigits];
    // One pass per 11 bits: 4096 buckets need 12 bits and so two passes, with shifts 0 and 11.
    for (uint32_t shift = 0; shift < bits; shift += kInstanceIdsSortDigitBits) {
        std::fill(std::begin(counts), std::end(counts), 0u);
        for (size_t i = 0; i < count; ++i) {
            ++counts[(entries[i].slot >> shift) & (kDigits - 1)];
        }
        // Turns the counts into start positions: counts of 3, 0, 2 become 0, 3, 3.
        uint32_t total = 0;
        for (uint32_t& c : counts) {
            const uint32_t here = c;
            c = total;
            total += here;
        }
        for (size_t i = 0; i < count; ++i) {
            // Reading in order and moving each position on keeps equal digits in their earlier
            // order. Later passes depend on that, and so does the rule that the first of two equal
            // ids in a batch is entered first.
            scratch[counts[(entries[i].slot >> shift) & (kDigits - 1)]++] = entries[i];
        }
        std::swap(entries, scratch);
    }
    // After an odd number of passes the result lies in the array passed as scratch, so the caller
    // must use the returned pointer.
    return entries;
}

} // namespace

// Fills enteredIds, which needs count elements, with the id of each object that was entered and 0
// for the others. Takes no lock itself.
void registerLoadedObjects(Object* const* objects, size_t count, int32_t* enteredIds,
                           const int32_t* knownIds) {
    if (count == 0) {
        return;
    }
    // The upper limit is there because a batch index is stored in 32 bits. This path does not use
    // knownIds: it asks each object and refreshes its class bits.
    if (g_instanceIdMap == nullptr || count < kInstanceIdsSortedBatchMinimum || count > UINT32_MAX) {
        reserveInstanceIdEntries(count);
        for (size_t i = 0; i < count; ++i) {
            const bool entered = registerLoadedObject(objects[i]);
            enteredIds[i] = entered ? objects[i]->getInstanceId() : 0;
        }
        return;
    }
    // The objects are visited once, in their order (not at all when their ids are known); the map is then
    // filled bucket by bucket.
    for (size_t i = 0; i < count; ++i) {
        if (objects[i] == nullptr) {
            enteredIds[i] = 0;
        } else if (knownIds != nullptr) {
            // The object is not touched, so the known id must equal its own and its class bits
            // must be set already.
            enteredIds[i] = knownIds[i];
        } else {
            objects[i]->updateClassIdBits();
            enteredIds[i] = objects[i]->getInstanceId();
        }
    }
    // Makes room for the whole batch before bucket_count is read: the slots computed below are
    // right only for that table size.
    g_instanceIdMap->resize(g_instanceIdMap->size() + count);
    const size_t buckets = g_instanceIdMap->bucket_count();
    uint32_t bits = 0;
    // Finds the number of bits in a slot: 4096 buckets give 12.
    while ((size_t{1} << bits) < buckets) {
        ++bits;
    }
    DynamicArray<InstanceIdsBatchEntry> order(kMemLabelTemp);
    DynamicArray<InstanceIdsBatchEntry> scratch(kMemLabelTemp);
    order.resizeUninitialized(count);
    scratch.resizeUninitialized(count);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t id = enteredIds[i];
        // Skipped without a report; its enteredIds place is 0 already.
        if (objects[i] == nullptr) {
            continue;
        }
        // The same ids that instanceIdsInsert refuses, repeated because this path inserts into the
        // map directly.
        if (id == 0 || id == kInstanceIdMapEmptyKey || id == kInstanceIdMapDeletedKey) {
            instanceIdsReportRefusedId("Object not registered", id, __LINE__);
            enteredIds[i] = 0;
            continue;
        }
        order[kept++] =
            InstanceIdsBatchEntry{static_cast<uint32_t>(g_instanceIdMap->hash_funct()(id) & (buckets - 1)),
                                  static_cast<uint32_t>(i)};
    }
    // Skipped objects leave no gaps, so only the first kept entries are sorted.
    const InstanceIdsBatchEntry* sorted = instanceIdsSortBySlot(order.data(), scratch.data(), kept, bits);
    for (size_t k = 0; k < kept; ++k) {
        const uint32_t i = sorted[k].index;
        // In slot order the batch's arrays are read at random: their entries a few steps on are fetched now.
        if (k + kInstanceIdsBatchPrefetchDistance < kept) {
            const uint32_t ahead = sorted[k + kInstanceIdsBatchPrefetchDistance].index;
            __builtin_prefetch(&enteredIds[ahead]);
            __builtin_prefetch(&objects[ahead]);
        }
        // Fails when the id was mapped before or came earlier in this batch; the object that holds
        // it stays.
        if (!g_instanceIdMap->insert(InstanceIdMap::value_type(enteredIds[i], objects[i])).second) {
            enteredIds[i] = 0;
        }
    }
}

void registerLoadedObjectLocked(Object* object) {
    if (object == nullptr) {
        return;
    }
    // Unlike registerLoadedObject this does not refresh the class bits; produceObject does so
    // before the call.
    ObjectTableLock lock;
    instanceIdsInsert(object);
}

// Takes no lock itself: the erase and the removal count rely on the caller holding the
// object-table lock.
void unregisterObjectInstance(Object* object) {
    if (object == nullptr) {
        return;
    }
    // The event goes out first, while the object still has its id and map entry, so a callback can
    // still find it by id.
    if (object->hasEventCallbacks()) {
        object->invokeEventCallbacks(kObjectEventDestroyed);
        object->clearEventCallbacks();
    }
    const int32_t id = object->getInstanceId();
    if (g_instanceIdMap != nullptr && id != kInstanceIdMapEmptyKey && id != kInstanceIdMapDeletedKey) {
        auto it = g_instanceIdMap->find(id);
        // Only this object's own entry: an id that another object holds in the map stays.
        if (it != g_instanceIdMap->end() && it->second == object) {
            g_instanceIdMap->erase(it);
            g_instanceIdMapRemovals.fetch_add(1, std::memory_order_release);
        }
    }
    // Called even when no map entry was erased, and with the id saved above, because the object's
    // own is cleared next.
    if (g_objectUnregisterHook != nullptr) {
        g_objectUnregisterHook(id);
    }
    object->setInstanceId(0);
}

uint64_t instanceIdMapRemovalCount() {
    // The acquire pairs with the release increments: a reader that sees a new count also sees the
    // writes made before it.
    return g_instanceIdMapRemovals.load(std::memory_order_acquire);
}

void setObjectUnregisterHook(ObjectUnregisterHook hook) {
    g_objectUnregisterHook = hook;
}

void reserveInstanceIdEntries(size_t count) {
    if (g_instanceIdMap != nullptr && count > 0) {
        g_instanceIdMap->resize(g_instanceIdMap->size() + count);
    }
}

void prefetchInstanceIdEntry(int32_t instanceId) {
    if (g_instanceIdMap != nullptr) {
        instanceIdsPrefetchSlot(*g_instanceIdMap, instanceId);
    }
}

Object* findObjectByInstanceIdLocked(int32_t instanceId) {
    ObjectTableLock lock;
    return instanceIdsFind(instanceId);
}

bool instanceExists(int32_t instanceId) {
    if (instanceIdsFind(instanceId) != nullptr) {
        return true;
    }
    // The provider may know an id whose object is not in the map, so true does not promise a live
    // object.
    return providerIsKnownInstance(instanceId);
}

Object* ObjectReference::resolve(int32_t instanceId) {
    if (instanceId == 0) {
        return nullptr;
    }
    Object* object = instanceIdsFind(instanceId);
    if (object != nullptr) {
        return object;
    }
    // Positive ids can be loaded through the provider. A negative one was handed out at run time,
    // so when it is not in the map there is nothing to load.
    if (instanceId > 0) {
        return providerLoadObject(instanceId);
    }
    return nullptr;
}

Object* ObjectReference::resolveChecked(int32_t instanceId, int32_t classId) {
    Object* object = resolve(instanceId);
    // Class 0 accepts every object without the matrix, so this case works even before the matrix
    // is built.
    if (object == nullptr || classId == kObjectClassId) {
        return object;
    }
    // The class is tested after resolving, so an object may have been loaded although null is
    // returned.
    return isDerivedFrom(object->getClassIdBits(), classId) ? object : nullptr;
}

void LazyObjectReference::setInstanceId(int32_t instanceId) {
    // Bit 0 marks a word that holds an id and not a pointer: 20 is stored as 21, and -4 as -3.
    // getInstanceId clears the bit again, so an odd id would come back one lower.
    word = static_cast<uintptr_t>(static_cast<intptr_t>(instanceId | 1));
}

Object* LazyObjectReference::get() {
    if (isResolved()) {
        return reinterpret_cast<Object*>(word);
    }
    Object* object = ObjectReference::resolve(getInstanceId());
    // On failure the word keeps the id, so the next call tries again. Once the pointer is stored,
    // no map look-up follows and it is good only while the object lives.
    if (object != nullptr) {
        word = reinterpret_cast<uintptr_t>(object);
    }
    return object;
}

int32_t LazyObjectReference::getInstanceId() const {
    if (!isResolved()) {
        return static_cast<int32_t>(static_cast<intptr_t>(word & ~static_cast<uintptr_t>(1)));
    }
    const Object* object = reinterpret_cast<const Object*>(word);
    // A resolved word may also be a null pointer, which answers with id 0.
    return object != nullptr ? object->getInstanceId() : 0;
}

Object* resolveInstanceIdFromAnyThread(int32_t instanceId) {
    // The main thread looks in the map without the lock; other threads take it for the look-up.
    if (isMainThread()) {
        return ObjectReference::resolve(instanceId);
    }
    if (instanceId == 0) {
        return nullptr;
    }
    Object* object = findObjectByInstanceIdLocked(instanceId);
    if (object != nullptr) {
        return object;
    }
    // The lock is released by now, so the provider is not called under it. Unlike in resolve,
    // negative ids are passed on too.
    return providerLoadObjectFromAnyThread(instanceId);
}

Object* loadPersistentObject(int32_t instanceId) {
    // Goes straight to the provider without looking in the map here.
    return instanceId > 0 ? providerLoadObject(instanceId) : nullptr;
}

void clearRegisteredInstanceIds(int32_t* ids, int32_t count) {
    if (ids == nullptr || count <= 0) {
        return;
    }
    ObjectTableLock lock;
    if (g_instanceIdMap == nullptr) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Ids found in the map become 0 and the others stay. The reserved keys are kept away from
        // the look-up and stay unchanged.
        if (ids[i] != kInstanceIdMapEmptyKey && ids[i] != kInstanceIdMapDeletedKey &&
            g_instanceIdMap->contains(ids[i])) {
            ids[i] = 0;
        }
    }
}

int32_t findInstanceIdsOfClass(int32_t classId, DynamicArray<int32_t>* out, bool sort) {
    ObjectTableLock lock;
    if (out == nullptr) {
        return g_instanceIdMap != nullptr ? countObjectsOfClass(*g_instanceIdMap, classId) : 0;
    }
    // An index and not an iterator, because pushBack may reallocate. Only the part appended here
    // is sorted; earlier contents keep their places.
    const size_t first = out->size();
    const int32_t count = instanceIdsWalkClass(classId, [out](int32_t id, Object*) { out->pushBack(id); });
    if (sort && count > 0) {
        std::sort(out->begin() + first, out->end());
    }
    return count;
}

int32_t findObjectsOfClass(int32_t classId, DynamicArray<Object*>* out, bool sort) {
    ObjectTableLock lock;
    if (out == nullptr) {
        return g_instanceIdMap != nullptr ? countObjectsOfClass(*g_instanceIdMap, classId) : 0;
    }
    const size_t first = out->size();
    const int32_t count =
        instanceIdsWalkClass(classId, [out](int32_t, Object* object) { out->pushBack(object); });
    if (sort && count > 0) {
        // Sorted by id and not by address. Run-time ids count down, so among those the newest
        // object comes first: -6 before -4.
        std::sort(out->begin() + first, out->end(),
                  [](const Object* a, const Object* b) { return a->getInstanceId() < b->getInstanceId(); });
    }
    return count;
}

// Takes no lock: the two find functions hold it already when they call this with the shared map.
int32_t countObjectsOfClass(const InstanceIdMap& map, int32_t classId) {
    int32_t count = 0;
    for (const auto& entry : map) {
        const Object* object = entry.second;
        if (object != nullptr && isDerivedFrom(object->getClassIdBits(), classId)) {
            ++count;
        }
    }
    return count;
}

void reserveLowRuntimeIds() {
    ObjectTableLock lock;
    // The counter is only ever lowered, so ids already handed out do not come again and a second
    // call changes nothing. Later ids start 2 below the reserve and keep its parity.
    if (g_runtimeInstanceIdCounter > kLowRuntimeIdReserve) {
        g_runtimeInstanceIdCounter = kLowRuntimeIdReserve;
    }
}

} // namespace vireo
