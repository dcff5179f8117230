#pragma once
// The pending-object list: objects read in bulk (a scene, the start-up data, what a load worker finished)
// wait here until they are entered into the instance-id map all at once, under the object-table lock, and
// then awakened group by group: managers, assets and other objects, rigid bodies, UI canvases, entities
// with the remaining components, animators, terrain data, and last the script components in their
// scripts' order.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

class Object;

struct PendingObjectEntry {
    Object* object;
    int32_t instanceId;
    uint32_t classId;
};

class PendingObjectList {
public:
    static constexpr int kBucketCount = 8;
    // Loops over the entries fetch what they need of the entry this many places ahead.
    static constexpr size_t kPrefetchDistance = 8;

    // The classes that choose a bucket by id or by derivation.
    static constexpr int32_t kEntityClassId = 1;
    static constexpr int32_t kComponentClassId = 2;
    static constexpr int32_t kManagerBaseClassId = 9;
    static constexpr int32_t kPlanarRigidBodyClassId = 50;
    static constexpr int32_t kRigidBodyClassId = 54;
    static constexpr int32_t kAnimatorComponentClassId = 95;
    static constexpr int32_t kScriptComponentClassId = 114;
    static constexpr int32_t kTerrainDataAssetClassId = 156;
    static constexpr int32_t kUiCanvasClassId = 223;

    explicit PendingObjectList(MemoryLabel label);
    ~PendingObjectList();
    PendingObjectList(const PendingObjectList&) = delete;
    PendingObjectList& operator=(const PendingObjectList&) = delete;

    // 7 script components, 6 terrain data, 5 animators, 4 entities and other components, 3 UI canvases,
    // 2 rigid bodies (3D and 2D), 0 other managers, 1 everything else. Exact ids are tested first, then
    // derivation from Component, then from ManagerBase.
    static int bucketOf(int32_t classId);

    // Room for n entries in each of buckets 1 to 7 (bucket 0 grows on demand).
    void reserve(size_t n);
    // Appends {object, its instance id, its class id} to its class's bucket; null is refused.
    void add(Object* object);
    // The same, for a caller that noted the object's id and class id when it made the object, and set its
    // class-id bits: while every entry came this way, registerAll enters them without reading the objects.
    void add(Object* object, int32_t instanceId, int32_t classId);
    // Under the object-table lock: enters every entry's object into the instance-id map, bucket 0 to 7,
    // entries in their order.
    void registerAll();
    // Bucket 0 to 7 in order, bucket 7 first sorted by script order; every entry's Object::awake runs with
    // mode.
    void awakeAll(int32_t mode);
    // Bucket 0 to 7 in order, each sorted by ascending instance id, then awakened.
    void awakeAllSortedById(int32_t mode);
    // One bucket, sorted by ascending instance id, then awakened.
    void awakeBucket(int index, int32_t mode);
    // Frees the bucket's storage (storage it does not own is only dropped).
    void clearBucket(int index);

    const DynamicArray<PendingObjectEntry>& getBucket(int index) const { return buckets[index]; }
    size_t size() const;

    // The live object of an entry: what its id finds in the instance-id map. While every entry registerAll
    // entered is still there (no entry has left the map since), that is the entry's own object, taken
    // without a look-up; else the map is asked (under the object-table lock). No loading.
    Object* findLiveObject(const PendingObjectEntry& entry) const;
    // Starts fetching the object of the entry a few places after index in bucket, for loops that visit
    // every entry's object in order; nothing when there is no such entry. A hint only: the address of an
    // object destroyed meanwhile is never read.
    void prefetchObjectAhead(int bucket, size_t index) const {
        const DynamicArray<PendingObjectEntry>& entries = buckets[bucket];
        if (index + kPrefetchDistance < entries.size()) {
            __builtin_prefetch(entries[index + kPrefetchDistance].object);
        }
    }

private:
    bool checkBucketIndex(int index, int line) const;
    void awakeEntries(int index, int32_t mode);
    void sortBucketById(int index);
    void sortBucketByScriptOrder(int index);

    // True while the entries' objects are the ones their ids find: registerAll entered every entry, and
    // no entry has left the instance-id map since.
    bool entriesAreLive() const;

    DynamicArray<PendingObjectEntry> buckets[kBucketCount];
    // Set by registerAll when it entered every entry: the map's removal count at that moment.
    bool allRegistered = false;
    uint64_t removalsAtRegistration = 0;
    // No entry has come through add(object) (which reads the object) since the list was made.
    bool allNoted = true;
};

// The ordering value of a script component's script: the signed ordering field of the script asset its
// script reference resolves to. The scripting bridge installs it; it answers 0 when the reference does not
// resolve to a script asset. Without it every script component sorts with key 0.
using ScriptComponentOrder = int32_t (*)(Object& scriptComponent);
void setScriptComponentOrder(ScriptComponentOrder order);
ScriptComponentOrder getScriptComponentOrder();

// The object of an id when its class derives from ScriptComponent (114), else null.
Object* resolveScriptComponentReference(int32_t instanceId);

} // namespace vireo
