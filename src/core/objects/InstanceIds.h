#pragma once
// Instance ids: the process-wide map from id to live object, the object-table lock that guards it and the
// run-time id counter, and the operations that enter objects into the map, take them out and find them.
//
// Run-time objects take negative even ids counting down by 2; stored objects carry the positive ids that
// the persistent-object provider gives them.

#include "core/containers/OpenHashMap.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class Object;
template <typename T> class DynamicArray;

// The map's reserved keys and its starting size.
inline constexpr int32_t kInstanceIdMapEmptyKey = -1;
inline constexpr int32_t kInstanceIdMapDeletedKey = -2;
inline constexpr uint32_t kInstanceIdMapMinimumBuckets = 131072;
// reserveLowRuntimeIds lowers the counter to this value, so later run-time ids are -10002 and below.
inline constexpr int32_t kLowRuntimeIdReserve = -10000;

// The map: instance id -> live object, buckets under label 55.
class InstanceIdMap : public OpenHashMap<int32_t, Object*, kMemLabelHashMapBuckets> {
public:
    using OpenHashMap::OpenHashMap;
};

namespace instanceids_detail {
// The process map (getInstanceIdMap), read by the inline look-up.
extern InstanceIdMap* g_instanceIdMap;
} // namespace instanceids_detail

// The map lives with the class registry (createClassRegistry / destroyClassRegistry); null before.
InstanceIdMap* getInstanceIdMap();
void createInstanceIdMap();
void destroyInstanceIdMap();

// The object-table lock (re-entrant): guards the map and the id counter.
void lockObjectTable();
void unlockObjectTable();

class ObjectTableLock {
public:
    ObjectTableLock() { lockObjectTable(); }
    ~ObjectTableLock() { unlockObjectTable(); }
    ObjectTableLock(const ObjectTableLock&) = delete;
    ObjectTableLock& operator=(const ObjectTableLock&) = delete;
};

// Under the lock: a fresh run-time id, the class-id bits, and the entry in the map.
void registerObjectInstance(Object* object);
void registerObjectInstanceUnlocked(Object* object);
// A fresh run-time id under the lock, without entering the object into the map (objects made on a
// loading thread are entered by the main thread later).
void assignRuntimeInstanceId(Object* object);
// Stored objects with their id set: class-id bits, then the entry without the lock. False when the object
// was not entered (a refused id, or one that another object holds already).
bool registerLoadedObject(Object* object);
// A batch of stored objects with their ids set, with the object-table lock held (or on the only thread that
// changes the map): each gets its class-id bits, then the map grows once and the entries go in by the order
// of their buckets, so that a large batch sweeps the map once instead of jumping through it. An id met twice
// keeps the object that comes first in objects. enteredIds[i] is the id objects[i] was entered under, or 0
// when it was not entered (a refused id, or one another object holds). A caller that knows every object's
// id, and that its class-id bits are set, passes the ids as knownIds: a large batch then enters the objects
// without reading them (they may lie far apart in memory).
void registerLoadedObjects(Object* const* objects, size_t count, int32_t* enteredIds,
                           const int32_t* knownIds = nullptr);
// Enters the object under the lock; the caller has set the class-id bits.
void registerLoadedObjectLocked(Object* object);
// Sends the destroyed event, empties the callback list, removes the map entry, calls the unregister hook
// and clears the instance id.
void unregisterObjectInstance(Object* object);

// How many entries have left the map since the process started (or the map was made again). While it stays
// the same, an object that was entered is still the one its id finds, so code holding a batch of entered
// objects may use them without looking each one up again.
uint64_t instanceIdMapRemovalCount();

// Called with the id of every unregistered object; none by default.
using ObjectUnregisterHook = void (*)(int32_t instanceId);
void setObjectUnregisterHook(ObjectUnregisterHook hook);

// The mapped object or null; no lock, no loading (main thread). Inline: a look-up costs what the map's own
// find costs.
inline Object* findObjectByInstanceId(int32_t instanceId) {
    const InstanceIdMap* map = instanceids_detail::g_instanceIdMap;
    if (map == nullptr) {
        return nullptr;
    }
    const auto found = map->find(instanceId);
    return found != map->end() ? found->second : nullptr;
}
Object* findObjectByInstanceIdLocked(int32_t instanceId);
// True when the map holds a live object for id, else whether the provider knows the id.
bool instanceExists(int32_t instanceId);
// On the main thread ObjectReference::resolve; elsewhere the locked look-up, then the provider's
// any-thread load.
Object* resolveInstanceIdFromAnyThread(int32_t instanceId);
// The provider's load for id > 0, else null.
Object* loadPersistentObject(int32_t instanceId);

// With the object-table lock held (or on the only thread that changes the map): makes room for count more
// entries at once, so that a batch of registrations grows the map a single time.
void reserveInstanceIdEntries(size_t count);
// Where findObjectByInstanceId may be called (the main thread, or with the lock held): starts fetching the
// map slot where id is looked up first, so that a loop over many ids can overlap the memory access for the
// next id with the work on the current one. Changes nothing.
void prefetchInstanceIdEntry(int32_t instanceId);

// Sets to 0 every entry of ids that names a mapped id.
void clearRegisteredInstanceIds(int32_t* ids, int32_t count);
// Walk the map and append the id (or object) of every object whose class derives from classId; with out
// null they only count. With sort and at least one result the appended range is sorted ascending (objects
// by instance id). They return the count.
int32_t findInstanceIdsOfClass(int32_t classId, DynamicArray<int32_t>* out, bool sort);
int32_t findObjectsOfClass(int32_t classId, DynamicArray<Object*>* out, bool sort);
// The counting walk over a map; the caller holds the object-table lock when other threads may change it.
int32_t countObjectsOfClass(const InstanceIdMap& map, int32_t classId);

// Lowers the run-time id counter to kLowRuntimeIdReserve when it is higher.
void reserveLowRuntimeIds();

} // namespace vireo
