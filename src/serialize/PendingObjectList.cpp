/*
 * Sorts loaded objects into eight buckets by class id, enters them into the instance-id map as one
 * batch and awakens them bucket by bucket. The expected order of calls is add, registerAll, then
 * one of the awake methods. registerAll also notes whether each entry's id leads to its own
 * object, together with the map's removal count. While that record holds, awakening and look-ups
 * use the stored pointers directly; once it fails, they go through the id instead.
 */
#include "serialize/PendingObjectList.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"

#include <algorithm>

namespace vireo {

namespace {

// Shared by all lists and read when awakeAll sorts bucket 7, so it has to be installed before that
// call to have an effect.
ScriptComponentOrder g_scriptComponentOrder = nullptr;

// An entry of bucket 7 with its sort key.
struct PendingScriptOrderEntry {
    int32_t key;
    PendingObjectEntry entry;
};

} // namespace

void setScriptComponentOrder(ScriptComponentOrder order) {
    g_scriptComponentOrder = order;
}

ScriptComponentOrder getScriptComponentOrder() {
    return g_scriptComponentOrder;
}

Object* resolveScriptComponentReference(int32_t instanceId) {
    return ObjectReference::resolveChecked(instanceId, PendingObjectList::kScriptComponentClassId);
}

PendingObjectList::PendingObjectList(MemoryLabel label) {
    for (DynamicArray<PendingObjectEntry>& bucket : buckets) {
        bucket.setLabel(label);
    }
}

// Frees the entry storage only; the objects the entries point to are not destroyed here.
PendingObjectList::~PendingObjectList() {
    for (DynamicArray<PendingObjectEntry>& bucket : buckets) {
        bucket.freeStorage();
    }
}

// The switch matches exact ids, so a class that merely derives from one of them is placed by the
// derivation tests below. The switch has to come first: a component class with a bucket of its own
// would otherwise end in bucket 4.
int PendingObjectList::bucketOf(int32_t classId) {
    switch (classId) {
    case kScriptComponentClassId:
        return 7;
    case kTerrainDataAssetClassId:
        return 6;
    case kAnimatorComponentClassId:
        return 5;
    case kEntityClassId:
        return 4;
    case kUiCanvasClassId:
        return 3;
    case kRigidBodyClassId:
    case kPlanarRigidBodyClassId:
        return 2;
    default:
        break;
    }
    if (isDerivedFrom(classId, kComponentClassId)) {
        return 4;
    }
    if (isDerivedFrom(classId, kManagerBaseClassId)) {
        return 0;
    }
    return 1;
}

// Every bucket gets room for the full n, because the split over classes is not known yet: n = 100
// reserves 7 times 100 entries.
void PendingObjectList::reserve(size_t n) {
    for (int i = 1; i < kBucketCount; ++i) {
        buckets[i].reserve(n);
    }
}

void PendingObjectList::add(Object* object) {
    if (object == nullptr) {
        VIREO_REPORT_ERROR("Pending-object list: a null object was added");
        return;
    }
    add(object, object->getInstanceId(), object->getClassId());
    // One object added this way makes registerAll pass no known ids for the whole batch.
    allNoted = false;
}

void PendingObjectList::add(Object* object, int32_t instanceId, int32_t classId) {
    if (object == nullptr) {
        VIREO_REPORT_ERROR("Pending-object list: a null object was added");
        return;
    }
    // The new entry has not been through registerAll, so stored pointers are not used again until
    // the next registerAll.
    allRegistered = false;
    buckets[bucketOf(classId)].pushBack(
        PendingObjectEntry{object, instanceId, static_cast<uint32_t>(classId)});
}

size_t PendingObjectList::size() const {
    size_t total = 0;
    for (const DynamicArray<PendingObjectEntry>& bucket : buckets) {
        total += bucket.size();
    }
    return total;
}

void PendingObjectList::registerAll() {
    ObjectTableLock lock;
    // One batch for the whole list, in bucket order and entry order, so that of two entries with one id the
    // earlier one keeps it.
    const size_t total = size();
    DynamicArray<Object*> objects(kMemLabelTemp);
    DynamicArray<int32_t> enteredIds(kMemLabelTemp);
    // The slots start without values; the loop below fills each one, since total is the sum of the
    // bucket sizes it walks.
    objects.resizeUninitialized(total);
    enteredIds.resizeUninitialized(total);
    DynamicArray<int32_t> knownIds(kMemLabelTemp);
    if (allNoted) {
        knownIds.resizeUninitialized(total);
    }
    size_t n = 0;
    for (const DynamicArray<PendingObjectEntry>& bucket : buckets) {
        for (const PendingObjectEntry& entry : bucket) {
            if (allNoted) {
                knownIds[n] = entry.instanceId;
            }
            objects[n++] = entry.object;
        }
    }
    // Read before the batch is entered, so that a removal counted during the call also makes
    // entriesAreLive false afterwards.
    const uint64_t removals = instanceIdMapRemovalCount();
    registerLoadedObjects(objects.data(), total, enteredIds.data(), allNoted ? knownIds.data() : nullptr);
    // An entry whose object's id was changed since it was added was entered under that id: its own id does
    // not find it.
    bool all = true;
    // This walk repeats the order of the first one, which is what pairs enteredIds[n] with its
    // entry.
    n = 0;
    for (const DynamicArray<PendingObjectEntry>& bucket : buckets) {
        for (const PendingObjectEntry& entry : bucket) {
            // A single mismatch counts for the whole list: an entry noted with id 12 but entered
            // as 40 sends every later awake through a look-up by id.
            all = all && enteredIds[n] != 0 && enteredIds[n] == entry.instanceId;
            ++n;
        }
    }
    allRegistered = all;
    removalsAtRegistration = removals;
}

bool PendingObjectList::entriesAreLive() const {
    return allRegistered && instanceIdMapRemovalCount() == removalsAtRegistration;
}

Object* PendingObjectList::findLiveObject(const PendingObjectEntry& entry) const {
    if (entry.instanceId == 0) {
        return nullptr;
    }
    if (entriesAreLive()) {
        return entry.object;
    }
    ObjectTableLock lock;
    return findObjectByInstanceId(entry.instanceId);
}

bool PendingObjectList::checkBucketIndex(int index, int line) const {
    if (index < 0 || index >= kBucketCount) {
        reportDiagnostic("Pending-object list: no such bucket", nullptr, __FILE__, line, kDiagnosticError, 0,
                         0);
        return false;
    }
    return true;
}

void PendingObjectList::awakeEntries(int index, int32_t mode) {
    DynamicArray<PendingObjectEntry>& bucket = buckets[index];
    // The size is read again at every step: nothing may rely on an awake leaving the bucket alone.
    for (size_t i = 0; i < bucket.size(); ++i) {
        // Copied before any awake runs, since an awake may change the bucket and move its entries.
        const int32_t instanceId = bucket[i].instanceId;
        if (instanceId == 0) {
            continue;
        }
        // While no entered object has left the map, each entry's object is the one its id finds.
        if (entriesAreLive()) {
            prefetchObjectAhead(index, i);
            bucket[i].object->awake(mode);
            continue;
        }
        // Here the stored pointer may be stale, so the map entry is fetched ahead instead of the
        // object. With 10 entries, i = 1 fetches entry 9 and i = 2 fetches nothing.
        if (i + kPrefetchDistance < bucket.size()) {
            prefetchInstanceIdEntry(bucket[i + kPrefetchDistance].instanceId);
        }
        // Found again by id: an earlier awake may have destroyed the object (then it is loaded again from
        // its package when it can be, else passed over).
        Object* object = ObjectReference::resolve(instanceId);
        if (object != nullptr) {
            object->awake(mode);
        }
    }
}

void PendingObjectList::sortBucketById(int index) {
    DynamicArray<PendingObjectEntry>& bucket = buckets[index];
    std::sort(bucket.begin(), bucket.end(), [](const PendingObjectEntry& a, const PendingObjectEntry& b) {
        return a.instanceId < b.instanceId;
    });
}

// Reads each key once into a temporary array, so the order function is not called from within the
// comparisons and a key can't change during the sort.
void PendingObjectList::sortBucketByScriptOrder(int index) {
    DynamicArray<PendingObjectEntry>& bucket = buckets[index];
    if (bucket.size() < 2) {
        return;
    }
    DynamicArray<PendingScriptOrderEntry> keyed(bucket.label());
    keyed.reserve(bucket.size());
    for (const PendingObjectEntry& entry : bucket) {
        // An entry whose id does not resolve to a script component stays in the list with key 0.
        int32_t key = 0;
        if (g_scriptComponentOrder != nullptr) {
            Object* component = resolveScriptComponentReference(entry.instanceId);
            if (component != nullptr) {
                key = g_scriptComponentOrder(*component);
            }
        }
        keyed.pushBack(PendingScriptOrderEntry{key, entry});
    }
    // Keys ascend, but ids descend within one key: (key 0, id 5), (key -1, id 8), (key 0, id 9)
    // becomes ids 8, 9, 5.
    std::sort(keyed.begin(), keyed.end(),
              [](const PendingScriptOrderEntry& a, const PendingScriptOrderEntry& b) {
                  if (a.key != b.key) {
                      return a.key < b.key;
                  }
                  return a.entry.instanceId > b.entry.instanceId;
              });
    for (size_t i = 0; i < keyed.size(); ++i) {
        bucket[i] = keyed[i].entry;
    }
}

void PendingObjectList::awakeAll(int32_t mode) {
    for (int i = 0; i < kBucketCount; ++i) {
        // Sorted only now, after buckets 0 to 6 were awakened, so the keys are read from the state
        // those awakes left.
        if (i == 7) {
            sortBucketByScriptOrder(i);
        }
        awakeEntries(i, mode);
    }
}

void PendingObjectList::awakeAllSortedById(int32_t mode) {
    for (int i = 0; i < kBucketCount; ++i) {
        // Sorting just before the bucket's turn also covers entries that earlier awakes added to
        // it; entries added during its own turn are awakened at the end, unsorted.
        sortBucketById(i);
        awakeEntries(i, mode);
    }
}

void PendingObjectList::awakeBucket(int index, int32_t mode) {
    if (!checkBucketIndex(index, __LINE__)) {
        return;
    }
    sortBucketById(index);
    awakeEntries(index, mode);
}

void PendingObjectList::clearBucket(int index) {
    if (!checkBucketIndex(index, __LINE__)) {
        return;
    }
    // The registration record stays as it is, because it still holds for the entries of the other
    // buckets.
    buckets[index].freeStorage();
}

} // namespace vireo
