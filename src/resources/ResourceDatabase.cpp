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
#include "serialize/PagedSources.h"
#include "serialize/PendingObjectList.h"
#include "serialize/TypeConverters.h"
#include "system/FileSystem.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <stdexcept>

namespace vireo {

namespace {

// The database, its packages and its pools live under this label.
constexpr MemoryLabel kMemLabelResourceDatabase = kMemLabelDefault;
// Nodes of the id maps and the pending map: a tree node's header and a 12- to 16-byte value.
constexpr uint32_t kResourceDatabaseNodeBlockSize = 48;
constexpr uint32_t kResourceDatabasePoolPageSize = 0x4000;
// waitUntilIntegrated looks this often whether the main thread has integrated everything.
constexpr double kResourceDatabaseIntegrationPollSeconds = 0.001;

ResourceDatabase* g_resourceDatabase = nullptr;

const char* const kResourceDatabaseBuiltinPaths[3] = {kBuiltinResourcesPackagePath, kBuiltinExtraPackagePath,
                                                      kBuiltinSharedPackagePath};

bool resourceDatabaseIsBuiltinPath(const String& path) {
    for (const char* builtin : kResourceDatabaseBuiltinPaths) {
        if (compareIgnoreCaseAscii(path.c_str(), builtin) == 0) {
            return true;
        }
    }
    return false;
}

void resourceDatabaseReport(const String& message, int line, int32_t instanceId = 0) {
    reportDiagnostic(message.c_str(), nullptr, __FILE__, line, kDiagnosticError, instanceId, 0);
}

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
        resourceDatabaseReport(message, __LINE__, object->getInstanceId());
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

bool resourceDatabaseAliasBefore(const String& path, std::string_view key) {
    // Both texts are compared by ASCII case; the key is NUL-terminated through a String copy.
    return compareIgnoreCaseAscii(path.c_str(), String(key).c_str()) < 0;
}

} // namespace

// ---- LoadProgress ---------------------------------------------------------------------------------------

void LoadProgress::tick() {
    ++done;
    if (target != nullptr && total > 0) {
        *target = static_cast<float>(done) * scale / static_cast<float>(total);
    }
}

// ---- FileIdTable ----------------------------------------------------------------------------------------

void FileIdTable::set(int32_t key, int32_t value) {
    Pair* found = std::lower_bound(pairs.begin(), pairs.end(), key,
                                   [](const Pair& pair, int32_t k) { return pair.key < k; });
    if (found != pairs.end() && found->key == key) {
        found->value = value;
        return;
    }
    pairs.insert(static_cast<size_t>(found - pairs.begin()), Pair{key, value});
}

int32_t FileIdTable::find(int32_t key, int32_t notFound) const {
    const Pair* found = std::lower_bound(pairs.begin(), pairs.end(), key,
                                         [](const Pair& pair, int32_t k) { return pair.key < k; });
    return found != pairs.end() && found->key == key ? found->value : notFound;
}

// ---- InstanceIdTable ------------------------------------------------------------------------------------

InstanceIdTable::InstanceIdTable()
    : nodePool(0, "instance ids", kResourceDatabaseNodeBlockSize, kResourceDatabasePoolPageSize,
               kMemLabelResourceDatabase),
      byPair(std::less<PairKey>(), PoolNodeAllocator<std::pair<const PairKey, int32_t>>(&nodePool)),
      byId(std::less<int32_t>(), PoolNodeAllocator<std::pair<const int32_t, PairKey>>(&nodePool)) {}

int32_t InstanceIdTable::idFor(int32_t index, int32_t localId) {
    if (index < 0) {
        return 0;
    }
    // Only the local ids the range was reserved for have their id in it: another one (a reference to an
    // entry outside the batch, negative or beyond the largest) would land on ids below the range or above
    // the counter, which other objects are given, or overflow.
    if (index == rangePackage && localId >= 0 && localId <= (rangeEnd - rangeBase) / 2) {
        return rangeBase + 2 * localId;
    }
    const PairKey key(index, localId);
    auto found = byPair.find(key);
    if (found != byPair.end()) {
        return found->second;
    }
    if (counter > INT32_MAX - 2) {
        reportDiagnostic("No instance ids are left for stored objects", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, 0, 0);
        return 0;
    }
    counter += 2;
    byPair.emplace(key, counter);
    byId.emplace(counter, key);
    return counter;
}

InstanceIdTable::Location InstanceIdTable::lookup(int32_t id) const {
    if (rangePackage >= 0 && id >= rangeBase && id <= rangeEnd) {
        return Location{true, rangePackage, (id - rangeBase) / 2};
    }
    auto found = byId.find(id);
    if (found == byId.end()) {
        return Location{false, -1, 0};
    }
    return Location{true, found->second.first, found->second.second};
}

void InstanceIdTable::forget(int32_t id) {
    auto found = byId.find(id);
    if (found == byId.end()) {
        return;
    }
    auto pair = byPair.find(found->second);
    if (pair != byPair.end() && pair->second == id) {
        byPair.erase(pair);
    } else {
        reportDiagnostic("The instance-id table's two maps disagree", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, id, 0);
    }
    byId.erase(found);
}

size_t InstanceIdTable::forgetPackage(int32_t index) {
    size_t removed = 0;
    auto first = byPair.lower_bound(PairKey(index, INT32_MIN));
    auto last = first;
    for (; last != byPair.end() && last->first.first == index; ++last) {
        auto id = byId.find(last->second);
        if (id != byId.end()) {
            byId.erase(id);
        } else {
            reportDiagnostic("The instance-id table's two maps disagree", nullptr, __FILE__, __LINE__,
                             kDiagnosticError, last->second, 0);
        }
        ++removed;
    }
    byPair.erase(first, last);
    return removed;
}

// ---- ResourceDatabase: set-up ---------------------------------------------------------------------------

ResourceDatabase::ResourceDatabase(int32_t creation, int32_t pagesCached)
    : cachedPages(pagesCached), creationArgument(creation),
      pendingRecordPool(0, "pending loads", sizeof(PendingLoad), kResourceDatabasePoolPageSize,
                        kMemLabelResourceDatabase) {
    registerPrimitiveConverters();
}

ResourceDatabase::~ResourceDatabase() {
    for (PackageEntry& entry : packages) {
        VIREO_DELETE(entry.file, kMemLabelResourceDatabase);
        entry.file = nullptr;
    }
    // Objects read but never integrated are not in the instance-id map: nothing else can free them.
    while (pendingHead != nullptr) {
        PendingLoad* record = pendingHead;
        Object* object = record->done.load(std::memory_order_acquire) ? record->object : nullptr;
        removePendingLoad(record, false);
        deleteObjectWithoutUnregister(object);
    }
    clearTypeConverterTable();
}

int32_t ResourceDatabase::appendPackageEntry() {
    const int32_t index = static_cast<int32_t>(packages.size());
    packages.pushBack(PackageEntry());
    indexToFileId.emplaceBack();
    fileIdToIndex.emplaceBack();
    return index;
}

int32_t ResourceDatabase::packageIndexForExternal(const PackageExternal& external, bool create) {
    return packageIndexForPath(external.path.view(), create);
}

PackageExternal ResourceDatabase::externalForPackage(int32_t index) {
    PackageExternal external;
    external.path = pathOfPackage(index);
    return external;
}

size_t ResourceDatabase::packageCount() {
    MutexLock lockDatabase(databaseLock);
    return packages.size();
}

int32_t ResourceDatabase::idCounter() {
    MutexLock lockDatabase(databaseLock);
    return ids.counter;
}

// ---- ResourceDatabase: the package registry -------------------------------------------------------------

String ResourceDatabase::resolveFilePath(std::string_view path) {
    const PathAlias* found = std::lower_bound(pathAliases.begin(), pathAliases.end(), path,
                                              [](const PathAlias& alias, std::string_view key) {
                                                  return resourceDatabaseAliasBefore(alias.path, key);
                                              });
    if (found != pathAliases.end() &&
        compareIgnoreCaseAscii(found->path.c_str(), String(path).c_str()) == 0) {
        return found->filePath;
    }
    return toAbsolutePath(path);
}

void ResourceDatabase::setPathAlias(std::string_view path, std::string_view filePath) {
    MutexLock lockDatabase(databaseLock);
    PathAlias* found = std::lower_bound(pathAliases.begin(), pathAliases.end(), path,
                                        [](const PathAlias& alias, std::string_view key) {
                                            return resourceDatabaseAliasBefore(alias.path, key);
                                        });
    const size_t at = static_cast<size_t>(found - pathAliases.begin());
    const bool exists =
        found != pathAliases.end() && compareIgnoreCaseAscii(found->path.c_str(), String(path).c_str()) == 0;
    if (filePath.empty()) {
        if (exists) {
            pathAliases.erase(at);
        }
        return;
    }
    if (exists) {
        found->filePath = String(filePath);
        return;
    }
    PathAlias alias;
    alias.path = String(path);
    alias.filePath = String(filePath);
    pathAliases.insert(at, alias);
}

void ResourceDatabase::registerExternals(int32_t index) {
    PackageFile* file = packages[index].file;
    packages[index].highestLocalId =
        std::max(packages[index].highestLocalId, std::max(file->highestLocalId(), 0));
    for (size_t i = 0; i < file->externals.size(); ++i) {
        // The look-up may append entries (and so move the tables): index them afresh each time.
        const int32_t target = packageIndexForExternal(file->externals[i], true);
        const int32_t fileId = static_cast<int32_t>(i + 1);
        indexToFileId[index].set(target, fileId);
        fileIdToIndex[index].set(fileId, target);
    }
    indexToFileId[index].set(index, 0);
    fileIdToIndex[index].set(0, index);
}

PackageEntry* ResourceDatabase::packageAt(int32_t index) {
    MutexLock lockDatabase(databaseLock);
    if (index < 0 || static_cast<size_t>(index) >= packages.size()) {
        return nullptr;
    }
    if (packages[index].file != nullptr) {
        return &packages[index];
    }
    const String path = pathOfPackage(index);
    if (path.empty()) {
        return &packages[index];
    }
    const String filePath = resolveFilePath(path.view());
    if (!isRegularFile(filePath.view())) {
        // Not there (or a folder): the entry stays empty, as for every package that is absent; whoever
        // needs the package can ask why.
        packages[index].openFailure = describeFileProblem(filePath.view());
        return &packages[index];
    }
    // The type is checked before anything is read: a named pipe or a device would block the reader.
    if (String problem = describeFileProblem(filePath.view()); !problem.empty()) {
        noteOpenFailure(index, filePath, problem);
        return &packages[index];
    }
    const uint32_t openFlags = resourceDatabaseIsBuiltinPath(path) ? kPackageOpenBuiltin : 0;
    ResourceSideData* side[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        String sidePath = filePath;
        sidePath += kPackageSideFileSeparator;
        sidePath += kPackageSideFileSuffixes[i];
        if (isRegularFile(sidePath.view())) {
            side[i] = VIREO_NEW(ResourceSideData, kMemLabelPageCache, sidePath, i == 2);
        }
    }
    PackageFile* file = VIREO_NEW(PackageFile, kMemLabelResourceDatabase);
    if (file == nullptr) {
        for (ResourceSideData* record : side) {
            VIREO_DELETE(record, kMemLabelPageCache);
        }
        return &packages[index];
    }
    // The package owns the side data from here on, also when it fails to open.
    if (!file->openFile(filePath, side, kPackageFilePageSize, static_cast<uint32_t>(cachedPages), openFlags,
                        0)) {
        // Kept, not reported: a refused header is simply not a package (and the metadata parse has reported
        // its own failures); whoever needed the package names it with this reason.
        String& problem = packages[index].openFailure;
        if (file->headerStatus != PackageHeaderStatus::kAccepted) {
            formatString(
                problem,
                "cannot be read: its header is refused (%s); the file is damaged or is not a package",
                describePackageHeaderStatus(file->headerStatus));
        } else {
            problem = "cannot be read: its metadata is damaged";
        }
        VIREO_DELETE(file, kMemLabelResourceDatabase);
        return &packages[index];
    }
    packages[index].openFailure.clear();
    packages[index].file = file;
    registerExternals(index);
    return &packages[index];
}

void ResourceDatabase::noteOpenFailure(int32_t index, const String& filePath, const String& problem) {
    if (packages[index].openFailure == problem) {
        return;
    }
    packages[index].openFailure = problem;
    String message;
    formatString(message, "The package file '%s' %s", filePath.c_str(), problem.c_str());
    resourceDatabaseReport(message, __LINE__);
}

String ResourceDatabase::packageOpenFailure(std::string_view path) {
    MutexLock lockDatabase(databaseLock);
    const int32_t index = packageIndexForPath(path, false);
    if (index < 0 || packages[index].file != nullptr) {
        return String();
    }
    return packages[index].openFailure;
}

PackageFile* ResourceDatabase::packageForPath(std::string_view path) {
    MutexLock lockDatabase(databaseLock);
    PackageEntry* entry = packageAt(packageIndexForPath(path, true));
    return entry != nullptr ? entry->file : nullptr;
}

void ResourceDatabase::closeEntry(int32_t index) {
    VIREO_DELETE(packages[index].file, kMemLabelResourceDatabase);
    packages[index].file = nullptr;
    indexToFileId[index].clear();
    fileIdToIndex[index].clear();
}

bool ResourceDatabase::openPackageOnRequest(std::string_view path, std::string_view filePath, OpenSource kind,
                                            uint32_t openFlags, uint32_t start, const uint8_t* const* blocks,
                                            uint32_t totalSize) {
    MutexLock lockDatabase(databaseLock);
    const int32_t index = packageIndexForPath(path, true);
    if (index < 0) {
        return false;
    }
    const String absoluteFile = kind == OpenSource::kMemory ? String() : toAbsolutePath(filePath);
    if (kind != OpenSource::kMemory && !isRegularFile(absoluteFile.view())) {
        return false;
    }
    if (packages[index].file != nullptr) {
        String message;
        if (kind == OpenSource::kFileAt) {
            formatString(message, "Package '%s' is open already; it is not opened again from '%s'",
                         String(path).c_str(), absoluteFile.c_str());
            resourceDatabaseReport(message, __LINE__);
            return false;
        }
        if (std::find(loadingStack.begin(), loadingStack.end(), index) != loadingStack.end()) {
            formatString(message, "Package '%s' is being read and cannot be replaced now",
                         String(path).c_str());
            resourceDatabaseReport(message, __LINE__);
            return false;
        }
        formatString(message, "Package '%s' was open already and is replaced", String(path).c_str());
        resourceDatabaseReport(message, __LINE__);
        closeEntry(index);
    }
    PackageFile* file = VIREO_NEW(PackageFile, kMemLabelResourceDatabase);
    if (file == nullptr) {
        return false;
    }
    bool opened = false;
    if (kind == OpenSource::kMemory) {
        const String packagePath = pathOfPackage(index);
        const uint32_t flags =
            kPackageTransferOpened | (resourceDatabaseIsBuiltinPath(packagePath) ? kPackageOpenBuiltin : 0);
        opened = file->openMemory(blocks, totalSize, start, flags, resolveFilePath(path));
    } else {
        const uint32_t flags = kind == OpenSource::kFile ? kPackageTransferOpened : openFlags;
        opened =
            file->openFile(absoluteFile, nullptr, kPackageFilePageSize, static_cast<uint32_t>(cachedPages),
                           flags, kind == OpenSource::kFile ? 0 : start);
    }
    if (!opened) {
        VIREO_DELETE(file, kMemLabelResourceDatabase);
        return false;
    }
    file->openedExplicitly = true;
    packages[index].openFailure.clear();
    packages[index].file = file;
    registerExternals(index);
    MutexLock lockPaths(explicitPathsLock);
    explicitPaths.insert(toLowerAscii(path));
    return true;
}

bool ResourceDatabase::openPackageFromFile(std::string_view path, std::string_view filePath) {
    return openPackageOnRequest(path, filePath, OpenSource::kFile, 0, 0, nullptr, 0);
}

bool ResourceDatabase::openPackageFromFileAt(std::string_view path, std::string_view filePath,
                                             uint32_t openFlags, uint32_t start) {
    return openPackageOnRequest(path, filePath, OpenSource::kFileAt, openFlags, start, nullptr, 0);
}

bool ResourceDatabase::openPackageFromMemory(std::string_view path, const uint8_t* const* blocks,
                                             uint32_t start, uint32_t totalSize) {
    return openPackageOnRequest(path, std::string_view(), OpenSource::kMemory, 0, start, blocks, totalSize);
}

void ResourceDatabase::closePackage(std::string_view path) {
    MutexLock lockDatabase(databaseLock);
    const int32_t index = packageIndexForPath(path, false);
    if (index < 0 || packages[index].file == nullptr) {
        return;
    }
    if (std::find(loadingStack.begin(), loadingStack.end(), index) != loadingStack.end()) {
        String message;
        formatString(message, "Package '%s' is being read and is not closed", String(path).c_str());
        resourceDatabaseReport(message, __LINE__);
        return;
    }
    closeEntry(index);
    MutexLock lockPaths(explicitPathsLock);
    explicitPaths.erase(toLowerAscii(path));
}

void ResourceDatabase::unloadUnusedPackages() {
    MutexLock lockDatabase(databaseLock);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < packages.size(); ++i) {
        PackageFile* file = packages[i].file;
        if (file == nullptr) {
            continue;
        }
        const bool beingRead = std::find(loadingStack.begin(), loadingStack.end(), static_cast<int32_t>(i)) !=
                               loadingStack.end();
        if (file->hasDestroyedMarks || file->openedExplicitly || beingRead) {
            ++kept;
            continue;
        }
        closeEntry(static_cast<int32_t>(i));
        ++closed;
    }
    logPrintf("Unloaded %d unused packages, kept %d open", closed, kept);
}

bool ResourceDatabase::isPackageLoaded(std::string_view path) {
    MutexLock lockDatabase(databaseLock);
    const int32_t index = packageIndexForPath(path, false);
    return index >= 0 && packages[index].file != nullptr;
}

bool ResourceDatabase::isExplicitlyOpened(std::string_view path) {
    MutexLock lockPaths(explicitPathsLock);
    return explicitPaths.count(toLowerAscii(path)) != 0;
}

int32_t ResourceDatabase::classIdOfStoredObject(std::string_view path, int32_t localId) {
    MutexLock lockDatabase(databaseLock);
    PackageFile* file = packageForPath(path);
    if (file == nullptr || !file->hasObject(localId)) {
        return -1;
    }
    return file->classIdOf(localId);
}

// ---- ResourceDatabase: instance ids ---------------------------------------------------------------------

int32_t ResourceDatabase::instanceIdFor(std::string_view path, int32_t localId) {
    MutexLock lockDatabase(databaseLock);
    return ids.idFor(packageIndexForPath(path, true), localId);
}

void ResourceDatabase::forgetPackageIds(std::string_view path) {
    MutexLock lockDatabase(databaseLock);
    const int32_t index = packageIndexForPath(path, false);
    if (index >= 0) {
        ids.forgetPackage(index);
    }
}

void ResourceDatabase::collectLiveIds(std::string_view path, TreeSet<int32_t>& out) {
    MutexLock lockDatabase(databaseLock);
    const int32_t index = packageIndexForPath(path, false);
    if (index < 0) {
        return;
    }
    ObjectTableLock tableLock;
    ids.forEachIdOfPackage(index, [&out](int32_t id) {
        if (findObjectByInstanceId(id) != nullptr) {
            out.insert(id);
        }
    });
}

void ResourceDatabase::raiseIdFloor() {
    MutexLock lockDatabase(databaseLock);
    ids.counter = std::max(ids.counter, kStoredInstanceIdFloor);
}

void ResourceDatabase::raiseIdCounterFloor() {
    raiseIdFloor();
    reserveLowRuntimeIds();
}

int32_t ResourceDatabase::currentPackageIndex() const {
    return loadingStack.empty() ? -1 : loadingStack.back();
}

int32_t ResourceDatabase::instanceIdForFileReference(int32_t fileId, int32_t localId) {
    // (any file, local id 0) is how a null reference is stored.
    if (localId == 0) {
        return 0;
    }
    MutexLock lockDatabase(databaseLock);
    const int32_t current = currentPackageIndex();
    if (current < 0) {
        return 0;
    }
    const int32_t index = fileId == 0 ? current : fileIdToIndex[current].find(fileId, -1);
    return ids.idFor(index, localId);
}

FileReference ResourceDatabase::fileReferenceForInstanceId(int32_t instanceId) {
    if (instanceId == 0) {
        return FileReference{0, 0};
    }
    MutexLock lockDatabase(databaseLock);
    const InstanceIdTable::Location location = ids.lookup(instanceId);
    const int32_t current = currentPackageIndex();
    if (!location.found || current < 0) {
        return FileReference{0, 0};
    }
    int32_t fileId = indexToFileId[current].find(location.index, -1);
    if (fileId < 0) {
        PackageFile* file = packages[current].file;
        if (file == nullptr) {
            return FileReference{0, 0};
        }
        file->addExternal(externalForPackage(location.index));
        fileId = static_cast<int32_t>(file->externals.size());
        indexToFileId[current].set(location.index, fileId);
        fileIdToIndex[current].set(fileId, location.index);
    }
    return FileReference{fileId, location.localId};
}

void ResourceDatabase::listStoredObjects(const char* packagePath, DynamicArray<StoredObjectEntry>& out) {
    if (packagePath == nullptr) {
        return;
    }
    MutexLock lockDatabase(databaseLock);
    PackageFile* file = packageForPath(packagePath);
    if (file == nullptr) {
        return;
    }
    const int32_t index = packageIndexForPath(packagePath, false);
    DynamicArray<int32_t> localIds;
    file->listLoadableObjects(localIds);
    for (int32_t localId : localIds) {
        out.pushBack(StoredObjectEntry{file->classIdOf(localId), ids.idFor(index, localId)});
    }
}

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
        throw std::length_error("too many pending loads");
    }
    void* block = pendingRecordPool.allocateBlock();
    if (block == nullptr) {
        throw std::bad_alloc();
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
        resourceDatabaseReport(message, __LINE__, instanceId);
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
            resourceDatabaseReport(message, __LINE__);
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
                        resourceDatabaseReport(message, __LINE__);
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
        resourceDatabaseReport(message, __LINE__, instanceId);
        return false;
    }
    PackageEntry* entry = packageAt(location.index);
    if (entry == nullptr || entry->file == nullptr) {
        formatString(message, "Object %d cannot be reloaded: its package '%s' cannot be opened", instanceId,
                     pathOfPackage(location.index).c_str());
        resourceDatabaseReport(message, __LINE__, instanceId);
        return false;
    }
    PackageFile* file = entry->file;
    if (file->hasObject(location.localId) && file->classIdOf(location.localId) != object->getClassId()) {
        formatString(message, "Object %d cannot be reloaded: its package stores an object of class %d there",
                     instanceId, static_cast<int>(file->classIdOf(location.localId)));
        resourceDatabaseReport(message, __LINE__, instanceId);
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
            resourceDatabaseReport(message, __LINE__, record->instanceId);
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
            if (Object* object = list.findLiveObject(list.getBucket(bucket)[i])) {
                resourceDatabasePrepareForAwake(*object);
            }
        }
    }
    list.awakeAll(kAwakeLoadedOnWorker);
}

// ---- PathResourceDatabase -------------------------------------------------------------------------------

PathResourceDatabase::~PathResourceDatabase() = default;

int32_t PathResourceDatabase::packageIndexForPath(std::string_view path, bool create) {
    const String lowered = toLowerAscii(path);
    auto found = pathToIndex.find(lowered);
    if (found != pathToIndex.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    const int32_t index = appendPackageEntry();
    paths.pushBack(String(path));
    pathToIndex.emplace(lowered, index);
    return index;
}

String PathResourceDatabase::pathOfPackage(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) {
        return String();
    }
    return paths[index];
}

// ---- the process-wide database --------------------------------------------------------------------------

ResourceDatabase* getResourceDatabase() {
    return g_resourceDatabase;
}

ResourceDatabase* createResourceDatabase() {
    if (g_resourceDatabase == nullptr) {
        g_resourceDatabase =
            VIREO_NEW(PathResourceDatabase, kMemLabelResourceDatabase, 0, kDefaultCachedPackagePages);
        setPersistentObjectProvider(g_resourceDatabase);
    }
    return g_resourceDatabase;
}

void destroyResourceDatabase() {
    if (g_resourceDatabase == nullptr) {
        return;
    }
    if (getPersistentObjectProvider() == g_resourceDatabase) {
        setPersistentObjectProvider(nullptr);
    }
    VIREO_DELETE(g_resourceDatabase, kMemLabelResourceDatabase);
    g_resourceDatabase = nullptr;
}

} // namespace vireo
