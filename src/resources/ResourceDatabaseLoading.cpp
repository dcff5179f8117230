// The resource database's loading: the pending loads that the load worker reads and the main thread
// integrates later (with the range table of whole-package batches), loading objects at once or in batches,
// reloading and forgetting them, and the integration of what the worker read on the main thread.

#include "resources/ResourceDatabase.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/strings/StringHelpers.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"
#include "core/time/Clock.h"
#include "resources/PackageReader.h"
#include "resources/ResourceDatabaseInternal.h"
#include "serialize/PagedSources.h"
#include "serialize/PendingObjectList.h"
#include "serialize/TypeConverters.h"
#include "system/FileSystem.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <new>

namespace vireo {

namespace {

// waitUntilIntegrated looks this often whether the main thread has integrated everything.
constexpr double kResourceDatabaseIntegrationPollSeconds = 0.001;

// The wake-up of a loaded object: its after-read step, its range checks, the repair of an entity's component
// list (before its components are awoken), then awake.
void resourceDatabasePrepareForAwake(Object& object) {
    object.afterRead();
    object.validate();
    if (isDerivedFrom(object.getClassIdBits(), Entity::kClassId)) {
        Entity& entity = static_cast<Entity&>(object);
        entity.validateComponents();
        entity.afterLoad();
    }
}

void resourceDatabaseAwakeLoaded(Object* object, int32_t mode) {
    resourceDatabasePrepareForAwake(*object);
    object->awake(mode);
}

// Enters an object read on the worker into the instance-id map. When another object holds the id already
// (it was loaded meanwhile by other means) the read one is dropped and the live one answered, so that no
// object is ever left outside the map while looking loaded.
Object* resourceDatabaseRegisterRead(Object* object) {
    Object* existing = nullptr;
    {
        ObjectTableLock tableLock;
        existing = findObjectByInstanceId(object->getInstanceId());
        if (existing == nullptr) {
            registerLoadedObject(object);
            return object;
        }
    }
    if (existing != object) {
        String message;
        formatString(message, "Object %d was loaded twice; the second copy is dropped",
                     object->getInstanceId());
        VIREO_REPORT(message.c_str(), kDiagnosticError, object->getInstanceId());
        deleteObjectWithoutUnregister(object);
    }
    return existing;
}

// Touches the bucket of the pending map where key is looked up first, without reading it (the bucket array
// ends where the map's end iterator points). Always inlined: as a call of its own it would look free of
// effects and be dropped with its prefetch.
template <typename Map>
__attribute__((always_inline)) inline void resourceDatabasePrefetchPendingSlot(const Map& map, int32_t key) {
    const size_t buckets = map.bucket_count();
    const auto* tableEnd = map.end().pos;
    if (buckets == 0 || tableEnd == nullptr) {
        return;
    }
    const size_t slot = map.hash_funct()(key) & (buckets - 1);
    const uintptr_t address = reinterpret_cast<uintptr_t>(tableEnd) - (buckets - slot) * sizeof(*tableEnd);
    __builtin_prefetch(reinterpret_cast<const void*>(address));
}

} // namespace

// ---- ResourceDatabase: pending loads --------------------------------------------------------------------

namespace {

// Stands for "met by the running batch, no record" in the range table; never dereferenced.
PendingLoad g_pendingMetMarker;
// A package batch's ids go to the range table when the table would have at most this many slots per object
// read (plus a few thousand): sparse local ids keep the hash map.
constexpr int64_t kPendingRangeSlotsPerObject = 4;
constexpr int64_t kPendingRangeSpareSlots = 4096;

} // namespace

PendingLoad* const ResourceDatabase::kPendingMetMarker = &g_pendingMetMarker;

PendingLoad** ResourceDatabase::pendingRangeSlot(int32_t instanceId) {
    const int64_t offset = static_cast<int64_t>(instanceId) - pendingRange.base;
    if (offset < 0 || (offset & 1) != 0 || (offset >> 1) >= static_cast<int64_t>(pendingRange.slots.size())) {
        return nullptr;
    }
    return &pendingRange.slots[static_cast<size_t>(offset >> 1)];
}

PendingLoad* const* ResourceDatabase::pendingRangeSlot(int32_t instanceId) const {
    return const_cast<ResourceDatabase*>(this)->pendingRangeSlot(instanceId);
}

void ResourceDatabase::startPendingRange(int32_t base, int32_t end, int32_t objectCount) {
    dropPendingRange();
    const int64_t slotCount = (static_cast<int64_t>(end) - base) / 2 + 1;
    if (slotCount <= 0 || slotCount > kPendingRangeSlotsPerObject * objectCount + kPendingRangeSpareSlots) {
        return;
    }
    pendingRange.base = base;
    pendingRange.slots.resizeUninitialized(static_cast<size_t>(slotCount));
    std::fill(pendingRange.slots.begin(), pendingRange.slots.end(), nullptr);
}

void ResourceDatabase::dropPendingRange() {
    if (pendingRange.used > 0) {
        // Records still pending (and ids still met) from an earlier batch are looked up by hash from now on.
        for (size_t i = 0; i < pendingRange.slots.size(); ++i) {
            PendingLoad* slot = pendingRange.slots[i];
            if (slot != nullptr) {
                const int32_t id = pendingRange.base + static_cast<int32_t>(2 * i);
                pendingById[id] = slot == kPendingMetMarker ? nullptr : slot;
            }
        }
        metWithoutRecord += pendingRange.met;
    }
    pendingRange.slots.freeStorage();
    pendingRange.base = 0;
    pendingRange.used = 0;
    pendingRange.met = 0;
}

PendingLoad* ResourceDatabase::findPending(int32_t instanceId) const {
    if (PendingLoad* const* slot = pendingRangeSlot(instanceId)) {
        return *slot != kPendingMetMarker ? *slot : nullptr;
    }
    if (!isPendingKey(instanceId)) {
        return nullptr;
    }
    auto found = pendingById.find(instanceId);
    return found != pendingById.end() ? found->second : nullptr;
}

PendingLoad* ResourceDatabase::appendPendingLoad(int32_t instanceId) {
    if (pendingCount >= kMaxPendingLoads) {
        VIREO_REPORT_ERROR("Too many objects are loading at once: the object is not read");
        return nullptr;
    }
    void* block = pendingRecordPool.allocateBlock();
    if (block == nullptr) {
        // The pool has reported the failed allocation.
        return nullptr;
    }
    PendingLoad* record = new (block) PendingLoad();
    record->instanceId = instanceId;
    record->previous = pendingTail;
    if (pendingTail != nullptr) {
        pendingTail->next = record;
    } else {
        pendingHead = record;
    }
    pendingTail = record;
    ++pendingCount;
    if (PendingLoad** slot = pendingRangeSlot(instanceId)) {
        if (*slot == nullptr) {
            ++pendingRange.used;
        } else if (*slot == kPendingMetMarker) {
            --pendingRange.met;
        }
        *slot = record;
    } else if (isPendingKey(instanceId)) {
        pendingById[instanceId] = record;
    }
    return record;
}

PendingLoad* ResourceDatabase::addPendingLoad(int32_t instanceId) {
    MutexLock lockPending(pendingLock);
    if (PendingLoad* existing = findPending(instanceId)) {
        return existing;
    }
    return appendPendingLoad(instanceId);
}

void ResourceDatabase::removePendingLoad(PendingLoad* record, bool keepMet) {
    if (PendingLoad** slot = pendingRangeSlot(record->instanceId)) {
        if (*slot == record) {
            if (keepMet) {
                *slot = kPendingMetMarker;
                ++pendingRange.met;
            } else {
                *slot = nullptr;
                --pendingRange.used;
            }
        }
        if (pendingRange.used == 0 && batchDepth == 0) {
            dropPendingRange();
        }
    } else if (findPending(record->instanceId) == record) {
        if (keepMet) {
            pendingById[record->instanceId] = nullptr;
            ++metWithoutRecord;
        } else {
            pendingById.erase(record->instanceId);
        }
    }
    if (record->previous != nullptr) {
        record->previous->next = record->next;
    } else {
        pendingHead = record->next;
    }
    if (record->next != nullptr) {
        record->next->previous = record->previous;
    } else {
        pendingTail = record->previous;
    }
    --pendingCount;
    record->~PendingLoad();
    pendingRecordPool.release(record);
}

bool ResourceDatabase::isLoadPending(int32_t instanceId) {
    MutexLock lockPending(pendingLock);
    if (PendingLoad* const* slot = pendingRangeSlot(instanceId)) {
        return *slot != nullptr;
    }
    return isPendingKey(instanceId) && pendingById.contains(instanceId);
}

bool ResourceDatabase::hasPendingLoads() {
    MutexLock lockPending(pendingLock);
    return pendingHead != nullptr || awakeningCount > 0;
}

size_t ResourceDatabase::pendingLoadCount() {
    MutexLock lockPending(pendingLock);
    return pendingCount + awakeningCount;
}

void ResourceDatabase::setIntegrationEnabled(bool enabled) {
    MutexLock lockPending(pendingLock);
    integrationEnabled.store(enabled, std::memory_order_release);
}

FinishedLoadStatus ResourceDatabase::takeFinishedLoad(int32_t instanceId, Object*& object) {
    object = nullptr;
    pendingLock.lock();
    PendingLoad* record = findPending(instanceId);
    if (record == nullptr) {
        pendingLock.unlock();
        return FinishedLoadStatus::kNone;
    }
    if (!record->done.load(std::memory_order_acquire)) {
        pendingLock.unlock();
        String message;
        formatString(message, "Object %d is still being loaded on another thread", instanceId);
        VIREO_REPORT(message.c_str(), kDiagnosticError, instanceId);
        return FinishedLoadStatus::kNotDone;
    }
    bool awaken = false;
    object = takeRecordForIntegration(record, awaken);
    pendingLock.unlock();
    if (awaken) {
        resourceDatabaseAwakeLoaded(object, kAwakeLoadedOnWorker);
        finishAwakening();
    }
    return FinishedLoadStatus::kTaken;
}

Object* ResourceDatabase::takeRecordForIntegration(PendingLoad* record, bool& awaken) {
    Object* read = record->object;
    removePendingLoad(record, batchDepth > 0);
    Object* object = read != nullptr ? resourceDatabaseRegisterRead(read) : nullptr;
    awaken = object != nullptr && object == read;
    if (awaken) {
        ++awakeningCount;
    }
    return object;
}

void ResourceDatabase::finishAwakening() {
    MutexLock lockPending(pendingLock);
    --awakeningCount;
}

void ResourceDatabase::excludeAlreadyLoaded(int32_t* idList, int32_t count) {
    if (idList == nullptr || count <= 0) {
        return;
    }
    {
        MutexLock lockPending(pendingLock);
        for (int32_t i = 0; i < count; ++i) {
            if (idList[i] != 0 && findPending(idList[i]) != nullptr) {
                idList[i] = 0;
            }
        }
    }
    clearRegisteredInstanceIds(idList, count);
}

void ResourceDatabase::beginBatch() {
    MutexLock lockPending(pendingLock);
    ++batchDepth;
}

void ResourceDatabase::endBatch() {
    MutexLock lockPending(pendingLock);
    if (--batchDepth != 0) {
        return;
    }
    if (pendingRange.met > 0) {
        for (PendingLoad*& slot : pendingRange.slots) {
            if (slot == kPendingMetMarker) {
                slot = nullptr;
                --pendingRange.used;
            }
        }
        pendingRange.met = 0;
    }
    if (metWithoutRecord == 0) {
        return;
    }
    // The batch is over: forget the ids it met whose records are gone.
    DynamicArray<int32_t> met(kMemLabelTemp);
    for (const auto& entry : pendingById) {
        if (entry.second == nullptr) {
            met.pushBack(entry.first);
        }
    }
    for (int32_t id : met) {
        pendingById.erase(id);
    }
    metWithoutRecord = 0;
}

Object* ResourceDatabase::readPendingObject(int32_t instanceId, int32_t index, int32_t localId,
                                            bool persistent, PackageEntry& entry, int32_t nextInstanceId) {
    PackageFile* file = entry.file;
    PendingLoad* record = nullptr;
    {
        MutexLock lockPending(pendingLock);
        if (PendingLoad** slot = pendingRangeSlot(instanceId)) {
            if (*slot != nullptr) {
                // Read already (or being read further up this thread's stack), or met and integrated since.
                return *slot != kPendingMetMarker ? (*slot)->object
                                                  : findObjectByInstanceIdLocked(instanceId);
            }
        } else {
            if (nextInstanceId != 0 && pendingRangeSlot(nextInstanceId) == nullptr) {
                resourceDatabasePrefetchPendingSlot(pendingById, nextInstanceId);
            }
            if (!isPendingKey(instanceId)) {
                return nullptr;
            }
            auto found = pendingById.find(instanceId);
            if (found != pendingById.end()) {
                // Read already (or being read further up this thread's stack), or met and integrated since.
                return found->second != nullptr ? found->second->object
                                                : findObjectByInstanceIdLocked(instanceId);
            }
        }
        // A live object is never read a second time. (An id of the range reserved for this batch was handed
        // out just now: it can only have met this batch, which the map above knows.)
        const bool reservedNow =
            ids.rangePackage >= 0 && instanceId >= ids.rangeBase && instanceId <= ids.rangeEnd;
        if (!reservedNow) {
            if (Object* live = findObjectByInstanceIdLocked(instanceId)) {
                return live;
            }
        }
        record = appendPendingLoad(instanceId);
        if (record == nullptr) {
            return nullptr;
        }
    }
    loadingStack.pushBack(index);
    const TypeTree* storedTree = nullptr;
    bool convertedRead = false;
    // The record holds the object from the moment it exists, so that reads nested in this one find it.
    file->readObject(localId, instanceId, kCreateForLoad, persistent, storedTree, convertedRead,
                     record->object);
    loadingStack.popBack();
    Object* object = record->object;
    if (object != nullptr) {
        checkStoredReferences(*object, index, localId);
        record->storedTree = storedTree;
        record->convertedRead = convertedRead;
        object->prepareOnLoadThread();
        // Noted while the object is in the cache: integration then enters it without reading it again.
        object->updateClassIdBits();
        record->classId = object->getClassId();
    }
    // The record may be integrated (and freed) by the main thread from this store on.
    record->done.store(true, std::memory_order_release);
    return object;
}

// ---- ResourceDatabase: loading --------------------------------------------------------------------------

Object* ResourceDatabase::loadObject(int32_t instanceId) {
    if (instanceId == 0) {
        return nullptr;
    }
    MutexLock lockDatabase(databaseLock);
    Object* taken = nullptr;
    switch (takeFinishedLoad(instanceId, taken)) {
    case FinishedLoadStatus::kTaken:
        if (taken != nullptr) {
            return taken;
        }
        break;
    case FinishedLoadStatus::kNotDone:
        // Neither wait for the worker (it may be waiting for this thread) nor make a second object.
        return nullptr;
    case FinishedLoadStatus::kNone:
        break;
    }
    if (Object* live = findObjectByInstanceIdLocked(instanceId)) {
        return live;
    }
    const InstanceIdTable::Location location = ids.lookup(instanceId);
    if (!location.found) {
        return nullptr;
    }
    PackageEntry* entry = packageAt(location.index);
    if (entry == nullptr || entry->file == nullptr) {
        return nullptr;
    }
    PackageFile* file = entry->file;
    loadingStack.pushBack(location.index);
    const TypeTree* storedTree = nullptr;
    bool convertedRead = false;
    Object* object = nullptr;
    file->readObject(location.localId, instanceId, kCreateRegistered, true, storedTree, convertedRead,
                     object);
    loadingStack.popBack();
    if (object != nullptr) {
        checkStoredReferences(*object, location.index, location.localId);
        resourceDatabaseAwakeLoaded(object, kAwakeLoadedOnMainThread);
    }
    return object;
}

Object* ResourceDatabase::loadObjectFromAnyThread(int32_t instanceId) {
    if (instanceId == 0) {
        return nullptr;
    }
    MutexLock lockDatabase(databaseLock);
    {
        MutexLock lockPending(pendingLock);
        PendingLoad* found = findPending(instanceId);
        if (found != nullptr && found->object != nullptr) {
            return found->object;
        }
    }
    const InstanceIdTable::Location location = ids.lookup(instanceId);
    if (!location.found) {
        return nullptr;
    }
    PackageEntry* entry = packageAt(location.index);
    if (entry == nullptr || entry->file == nullptr) {
        return nullptr;
    }
    const bool inRange = ids.rangePackage >= 0 && instanceId >= ids.rangeBase && instanceId <= ids.rangeEnd;
    beginBatch();
    Object* object = readPendingObject(instanceId, location.index, location.localId, !inRange, *entry);
    endBatch();
    return object;
}

void ResourceDatabase::loadObjects(const int32_t* idList, int32_t count, LoadProgress* progress) {
    if (idList == nullptr || count <= 0) {
        return;
    }
    MutexLock lockDatabase(databaseLock);
    beginBatch();
    DynamicArray<int32_t> copy;
    copy.resize(static_cast<size_t>(count));
    std::copy(idList, idList + count, copy.data());
    excludeAlreadyLoaded(copy.data(), count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = copy[i];
        if (id != 0) {
            const InstanceIdTable::Location location = ids.lookup(id);
            PackageEntry* entry = location.found ? packageAt(location.index) : nullptr;
            if (entry != nullptr && entry->file != nullptr) {
                readPendingObject(id, location.index, location.localId, true, *entry);
            }
        }
        if (progress != nullptr) {
            progress->tick();
        }
    }
    endBatch();
}

int32_t ResourceDatabase::loadPackageObjects(std::string_view path, DynamicArray<int32_t>& localIds,
                                             DynamicArray<int32_t>& outIds, int32_t count, bool reserveRange,
                                             LoadProgress* progress) {
    MutexLock lockDatabase(databaseLock);
    const int32_t index = packageIndexForPath(path, true);
    PackageEntry* entry = packageAt(index);
    if (entry == nullptr || entry->file == nullptr) {
        return 1;
    }
    PackageFile* file = entry->file;
    if (count < 0) {
        localIds.clear();
        file->listLoadableObjects(localIds);
        count = static_cast<int32_t>(localIds.size());
        if (progress != nullptr) {
            progress->total += count;
        }
    }
    count = std::min(count, static_cast<int32_t>(localIds.size()));
    outIds.resize(static_cast<size_t>(count));

    if (reserveRange) {
        int64_t largest = 0;
        for (int32_t i = 0; i < count; ++i) {
            largest = std::max<int64_t>(largest, localIds[i]);
        }
        const int64_t base = static_cast<int64_t>(ids.counter) + 2;
        const int64_t end = base + 2 * largest;
        if (end > INT32_MAX) {
            String message;
            formatString(message, "The local ids of package '%s' are too large for a reserved id range",
                         String(path).c_str());
            VIREO_REPORT_ERROR(message.c_str());
            reserveRange = false;
        } else {
            ids.rangeBase = static_cast<int32_t>(base);
            ids.rangeEnd = static_cast<int32_t>(end);
            ids.counter = ids.rangeEnd;
            ids.rangePackage = index;
            bool reportedNegative = false;
            for (int32_t i = 0; i < count; ++i) {
                if (localIds[i] < 0) {
                    // Below the range: such an id could meet another package's ids.
                    if (!reportedNegative) {
                        String message;
                        formatString(message, "Package '%s' stores negative local ids; they are not loaded",
                                     String(path).c_str());
                        VIREO_REPORT_ERROR(message.c_str());
                        reportedNegative = true;
                    }
                    outIds[i] = 0;
                } else {
                    outIds[i] = ids.rangeBase + 2 * localIds[i];
                }
            }
        }
    }
    if (!reserveRange) {
        for (int32_t i = 0; i < count; ++i) {
            outIds[i] = ids.idFor(index, localIds[i]);
        }
        excludeAlreadyLoaded(outIds.data(), count);
    }

    beginBatch();
    {
        MutexLock lockPending(pendingLock);
        if (reserveRange) {
            startPendingRange(ids.rangeBase, ids.rangeEnd, count);
        }
        if (pendingRange.slots.empty()) {
            // Room for the whole batch at once.
            pendingById.resize(pendingById.size() + static_cast<size_t>(count));
        }
    }
    file->beginSequentialReads();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = outIds[i];
        if (id != 0) {
            // The table may have grown (a nested read named new packages): take the entry afresh.
            readPendingObject(id, index, localIds[i], !reserveRange, packages[index],
                              i + 1 < count ? outIds[i + 1] : 0);
        }
        if (progress != nullptr) {
            progress->tick();
        }
    }
    if (packages[index].file == file) {
        file->endSequentialReads();
    }
    endBatch();
    if (reserveRange) {
        ids.rangeBase = 0;
        ids.rangeEnd = 0;
        ids.rangePackage = -1;
    }
    return 0;
}

bool ResourceDatabase::reloadObject(Object* object) {
    if (object == nullptr) {
        return false;
    }
    MutexLock lockDatabase(databaseLock);
    const int32_t instanceId = object->getInstanceId();
    const InstanceIdTable::Location location = ids.lookup(instanceId);
    String message;
    if (!location.found) {
        formatString(message, "Object %d cannot be reloaded: it is not stored in any package", instanceId);
        VIREO_REPORT(message.c_str(), kDiagnosticError, instanceId);
        return false;
    }
    PackageEntry* entry = packageAt(location.index);
    if (entry == nullptr || entry->file == nullptr) {
        formatString(message, "Object %d cannot be reloaded: its package '%s' cannot be opened", instanceId,
                     pathOfPackage(location.index).c_str());
        VIREO_REPORT(message.c_str(), kDiagnosticError, instanceId);
        return false;
    }
    PackageFile* file = entry->file;
    if (file->hasObject(location.localId) && file->classIdOf(location.localId) != object->getClassId()) {
        formatString(message, "Object %d cannot be reloaded: its package stores an object of class %d there",
                     instanceId, static_cast<int>(file->classIdOf(location.localId)));
        VIREO_REPORT(message.c_str(), kDiagnosticError, instanceId);
        return false;
    }
    loadingStack.pushBack(location.index);
    const TypeTree* storedTree = nullptr;
    bool convertedRead = false;
    Object* target = object;
    file->readObject(location.localId, instanceId, kCreateRegistered, true, storedTree, convertedRead,
                     target);
    loadingStack.popBack();
    resourceDatabaseAwakeLoaded(object, kAwakeLoadedOnMainThread);
    return true;
}

int32_t ResourceDatabase::storedClassIdOf(int32_t instanceId) {
    if (instanceId <= 0) {
        return 0;
    }
    MutexLock lockDatabase(databaseLock);
    const InstanceIdTable::Location location = ids.lookup(instanceId);
    if (!location.found || location.index < 0 || static_cast<size_t>(location.index) >= packages.size()) {
        return 0;
    }
    const PackageFile* file = packages[location.index].file;
    const PackageObjectEntry* entry = file != nullptr ? file->findObject(location.localId) : nullptr;
    return entry != nullptr && entry->destroyed == 0 ? entry->classId : 0;
}

bool ResourceDatabase::isKnownInstance(int32_t instanceId) {
    if (instanceId == 0) {
        return false;
    }
    MutexLock lockDatabase(databaseLock);
    if (isLoadPending(instanceId)) {
        return true;
    }
    const InstanceIdTable::Location location = ids.lookup(instanceId);
    if (!location.found || location.index < 0 || static_cast<size_t>(location.index) >= packages.size()) {
        return false;
    }
    const PackageFile* file = packages[location.index].file;
    if (file == nullptr) {
        return false;
    }
    const PackageObjectEntry* entry = file->findObject(location.localId);
    if (entry == nullptr || entry->destroyed != 0) {
        return false;
    }
    const ClassRecord* record = findClassRecord(entry->classId);
    return record != nullptr && !record->isAbstract;
}

void ResourceDatabase::forgetObject(int32_t instanceId, bool markDestroyed) {
    Object* live = findObjectByInstanceIdLocked(instanceId);
    if (live != nullptr && !live->isPersistent()) {
        return;
    }
    MutexLock lockDatabase(databaseLock);
    if (markDestroyed) {
        const InstanceIdTable::Location location = ids.lookup(instanceId);
        if (location.found && location.index >= 0 && static_cast<size_t>(location.index) < packages.size() &&
            packages[location.index].file != nullptr) {
            packages[location.index].file->markObjectDestroyed(location.localId);
        }
    }
    ids.forget(instanceId);
    if (live != nullptr) {
        live->setPersistent(false);
    }
}

// ---- ResourceDatabase: integration on the main thread ---------------------------------------------------

void ResourceDatabase::integrateLoadedObjects(double budgetSeconds) {
    if (!integrationEnabled.load(std::memory_order_acquire)) {
        return;
    }
    if (!pendingLock.tryLock()) {
        return;
    }
    const uint64_t startTicks = getHighResolutionTicks();
    // The flag is looked at again under the lock: a worker turns integration off under it before it reads
    // its next objects, which are not this integration's to take.
    while (integrationEnabled.load(std::memory_order_acquire) && pendingHead != nullptr) {
        PendingLoad* record = pendingHead;
        if (!record->done.load(std::memory_order_acquire)) {
            String message;
            formatString(message, "Object %d is next to be integrated but has not been read yet",
                         record->instanceId);
            VIREO_REPORT(message.c_str(), kDiagnosticError, record->instanceId);
            break;
        }
        bool awaken = false;
        Object* object = takeRecordForIntegration(record, awaken);
        if (awaken) {
            pendingLock.unlock();
            resourceDatabaseAwakeLoaded(object, kAwakeLoadedOnWorker);
            // The worker holds the lock only for short steps: waiting for it here is brief.
            pendingLock.lock();
            --awakeningCount;
        }
        const double elapsed = static_cast<double>(ticksToNanoseconds(ticksElapsedSince(startTicks))) * 1e-9;
        if (elapsed > budgetSeconds) {
            break;
        }
    }
    pendingLock.unlock();
}

void ResourceDatabase::integratePendingOnCallingThread() {
    const bool wasEnabled = integrationEnabled.load(std::memory_order_acquire);
    setIntegrationEnabled(true);
    for (size_t left = pendingLoadCount(); left > 0;) {
        integrateLoadedObjects(1e30);
        const size_t now = pendingLoadCount();
        if (now >= left) {
            break;
        }
        left = now;
    }
    setIntegrationEnabled(wasEnabled);
}

void ResourceDatabase::waitUntilIntegrated() {
    if (isMainThread()) {
        // Nobody else would integrate: do it here.
        integratePendingOnCallingThread();
        return;
    }
    setIntegrationEnabled(true);
    while (hasPendingLoads()) {
        sleepSeconds(kResourceDatabaseIntegrationPollSeconds);
    }
    setIntegrationEnabled(false);
}

void ResourceDatabase::movePendingInto(PendingObjectList& list) {
    MutexLock lockPending(pendingLock);
    while (pendingHead != nullptr) {
        PendingLoad* record = pendingHead;
        if (record->object != nullptr) {
            // A record finished by a batch read knows its object's id and class; an object read elsewhere
            // into a record (or not finished) is asked.
            if (record->classId != 0 && record->done.load(std::memory_order_acquire)) {
                list.add(record->object, record->instanceId, record->classId);
            } else {
                list.add(record->object);
            }
        }
        pendingHead = record->next;
        record->~PendingLoad();
        pendingRecordPool.release(record);
    }
    pendingTail = nullptr;
    pendingCount = 0;
    pendingById.clear();
    metWithoutRecord = 0;
    pendingRange.used = 0;
    pendingRange.met = 0;
    dropPendingRange();
}

void ResourceDatabase::integrateAllPending() {
    PendingObjectList list(kMemLabelResourceDatabase);
    movePendingInto(list);
    list.registerAll();
    awakePendingList(list);
}

void ResourceDatabase::awakePendingList(PendingObjectList& list) {
    for (int bucket = 0; bucket < PendingObjectList::kBucketCount; ++bucket) {
        // The size is read again at every step: nothing relies on the preparation leaving the list alone.
        for (size_t i = 0; i < list.getBucket(bucket).size(); ++i) {
            list.prefetchObjectAhead(bucket, i);
            if (Object* object = list.findLiveObject(list.getBucket(bucket)[i])) {
                resourceDatabasePrepareForAwake(*object);
            }
        }
    }
    list.awakeAll(kAwakeLoadedOnWorker);
}

} // namespace vireo
