#pragma once
// The resource database: the process-wide registry of packages and of the instance ids of stored objects.
// It numbers every package path it hears of (a package index), opens packages on first use, gives every
// (package, local id) pair a positive even instance id and maps ids back, translates the references stored
// inside packages ((file id, local id) pairs) into instance ids and back, and turns the ids of stored
// objects into live objects: on the main thread at once, or on the load worker in two steps (read there,
// registered and awoken on the main thread).
//
// It is the core's persistent-object provider (core/objects/PersistentObjectProvider.h).
//
// Locks, always taken in this order: databaseLock, then pendingLock or explicitPathsLock, then the
// object-table lock of the instance-id map. databaseLock guards the packages, paths, aliases, file-id
// tables, the id table and the loading stack and is held by every public operation; pendingLock guards the
// pending loads and is held only for short steps, so that the main thread integrates while the worker reads.

#include "core/containers/DynamicArray.h"
#include "core/containers/OpenHashMap.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "core/objects/PersistentObjectProvider.h"
#include "core/threads/Mutex.h"
#include "resources/PackageFormat.h"
#include "resources/ResourceIdTables.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

class Object;
class PackageFile;
class PendingObjectList;
class TypeTreeNode;
using TypeTree = TypeTreeNode;

// The three built-in packages (opened with kPackageOpenBuiltin); the first holds the built-in resources.
inline constexpr char kBuiltinResourcesPackagePath[] = "vireo_resources/builtin_default"; // 31 characters
inline constexpr char kBuiltinExtraPackagePath[] = "vireo_resources/extra";               // 21 characters
inline constexpr char kBuiltinSharedPackagePath[] = "vireo_resources/builtin_shared";     // 30 characters

// Side files beside a package file: the package's file path, the separator and one of the suffixes. The
// first two are read whole into memory; of the third only the path is kept.
inline constexpr char kPackageSideFileSeparator = '.';
inline constexpr const char* kPackageSideFileSuffixes[3] = {"bulk", "extra", "stream"};

// Page size of file-backed packages, and the pages each keeps cached by default.
inline constexpr uint32_t kPackageFilePageSize = 7168;
inline constexpr int32_t kDefaultCachedPackagePages = 2;

// The first instance id of stored objects once the start-up managers exist.
inline constexpr int32_t kStoredInstanceIdFloor = 10000;
// The most pending loads at a time.
inline constexpr size_t kMaxPendingLoads = 0x0FFFFFFE;

// Progress of a batch of loads: each tick sets *target to done * scale / total.
struct LoadProgress {
    float* target = nullptr;
    float scale = 1.0f;
    int32_t total = 0;
    int32_t done = 0;

    void tick();
    // done = min(done + count, total); *target then gets done * scale / total (1 when total is 0).
    void advance(int32_t count);
};

// One package index: its file while it is open, and the largest local id it has held.
struct PackageEntry {
    PackageFile* file = nullptr;
    int32_t highestLocalId = 0;
    // Why the last attempt to open the entry's file failed (the end of a sentence that begins with the
    // file's name); empty once it opened. A file that cannot be opened at all (a named pipe, no access) is
    // reported once for each new reason; an absent file and a refused header are only kept.
    String openFailure;
};

// One object read (or being read) for integration on the main thread later.
struct PendingLoad {
    int32_t instanceId = 0;
    // The object's class id, noted when it was read (while the object is still in the cache).
    int32_t classId = 0;
    const TypeTree* storedTree = nullptr;
    Object* object = nullptr;
    bool convertedRead = false;
    // The worker finished reading it: set with release order once the fields above are final, so that the
    // reader takes no lock for it; whoever sees it set (under pendingLock) sees the finished fields.
    std::atomic<bool> done{false};
    PendingLoad* previous = nullptr;
    PendingLoad* next = nullptr;
};

// Results of takeFinishedLoad.
enum class FinishedLoadStatus {
    kNone,    // no pending load of the id
    kTaken,   // a finished load was taken (its object, if any, is registered and awoken)
    kNotDone, // a pending load of the id is still being read
};

class ResourceDatabase : public PersistentObjectProvider {
public:
    // Registers the primitive type converters.
    ResourceDatabase(int32_t creationArgument, int32_t cachedPages);
    // Deletes every open package, clears the id table and the type converter table.
    ~ResourceDatabase() override;
    ResourceDatabase(const ResourceDatabase&) = delete;
    ResourceDatabase& operator=(const ResourceDatabase&) = delete;

    // ---- path operations of the path-keyed form (called with the lock held) ----
    virtual int32_t packageIndexForExternal(const PackageExternal& external, bool create);
    // The index of the path compared in ASCII lower case; a new one when absent and create is set, else -1.
    virtual int32_t packageIndexForPath(std::string_view path, bool create) = 0;
    // The path of an index as first given; empty for an unknown index.
    virtual String pathOfPackage(int32_t index) = 0;
    // A reference record naming the package: its path, type 0, a zero GUID.
    virtual PackageExternal externalForPackage(int32_t index);

    // ---- package registry ----
    // The entry of an index, its package opened on first use; null for an index that does not exist.
    PackageEntry* packageAt(int32_t index);
    PackageFile* packageForPath(std::string_view path);
    // Why the package of path could not be opened the last time it was tried (the end of a sentence that
    // begins with the file's name: "is missing", "is a named pipe, not a regular file", ...); empty when it
    // is open or was never tried.
    String packageOpenFailure(std::string_view path);
    // Open the package of path now, from filePath (the whole file), from filePath at an offset (only when
    // the package is not open yet), or from memory blocks of kPackageMemoryPageSize bytes (not owned).
    bool openPackageFromFile(std::string_view path, std::string_view filePath);
    bool openPackageFromFileAt(std::string_view path, std::string_view filePath, uint32_t openFlags,
                               uint32_t start);
    bool openPackageFromMemory(std::string_view path, const uint8_t* const* blocks, uint32_t start,
                               uint32_t totalSize);
    void closePackage(std::string_view path);
    // Closes every open package that has no destroyed marks and was not opened on request.
    void unloadUnusedPackages();
    bool isPackageLoaded(std::string_view path);
    bool isExplicitlyOpened(std::string_view path);
    // An empty filePath removes the alias.
    void setPathAlias(std::string_view path, std::string_view filePath);
    // The stored class id, -1 when the package or a loadable entry is missing.
    int32_t classIdOfStoredObject(std::string_view path, int32_t localId);

    // ---- instance ids ----
    int32_t instanceIdFor(std::string_view path, int32_t localId);
    void forgetPackageIds(std::string_view path);
    // Adds the ids of the package that name live objects.
    void collectLiveIds(std::string_view path, TreeSet<int32_t>& out);
    // The id counter becomes at least kStoredInstanceIdFloor.
    void raiseIdFloor();
    // Relative to the package being read (the back of the loading stack): file id 0 is that package.
    int32_t instanceIdForFileReference(int32_t fileId, int32_t localId);
    FileReference fileReferenceForInstanceId(int32_t instanceId);

    void lock() { databaseLock.lock(); }
    void unlock() { databaseLock.unlock(); }

    // ---- loading ----
    Object* loadObject(int32_t instanceId) override;
    Object* loadObjectFromAnyThread(int32_t instanceId) override;
    void loadObjects(const int32_t* ids, int32_t count, LoadProgress* progress);
    // 0, or 1 when the package cannot be opened. count -1 loads every loadable object of the package.
    int32_t loadPackageObjects(std::string_view path, DynamicArray<int32_t>& localIds,
                               DynamicArray<int32_t>& outIds, int32_t count, bool reserveRange,
                               LoadProgress* progress);
    bool reloadObject(Object* object);
    // Why a stored reference to instanceId leads nowhere, as the end of a sentence about the field ("names
    // local id 7 of 'level1', which is marked destroyed in its package's table"): its entry is destroyed in
    // the stored table, absent, of a class that cannot be made or (expectedClassId not -1) of a class that
    // does not derive from expectedClassId. Empty when the reference is sound, names a run-time object or
    // an object the program destroyed, or lies in a package that is not open (packages open on first use:
    // nothing is opened here).
    String describeBrokenReference(int32_t instanceId, int32_t expectedClassId);
    // Drops, with one error each naming the object's class, its local id and package and the field, every
    // reference of a freshly read object that describeBrokenReference finds broken (the field becomes null).
    void checkStoredReferences(Object& object, int32_t index, int32_t localId);
    int32_t storedClassIdOf(int32_t instanceId) override;
    bool isKnownInstance(int32_t instanceId) override;
    void forgetObject(int32_t instanceId, bool markDestroyed);

    FinishedLoadStatus takeFinishedLoad(int32_t instanceId, Object*& object);
    bool isLoadPending(int32_t instanceId);
    // The record of an id, made when there is none (null after a report when none can be made).
    PendingLoad* addPendingLoad(int32_t instanceId);
    bool hasPendingLoads();
    void integrateLoadedObjects(double budgetSeconds);
    void waitUntilIntegrated();
    void movePendingInto(PendingObjectList& list);
    void integrateAllPending();
    void awakePendingList(PendingObjectList& list);
    void excludeAlreadyLoaded(int32_t* ids, int32_t count);
    // Whether the main thread may integrate pending loads now (set by waitUntilIntegrated).
    bool isIntegrationEnabled() const { return integrationEnabled.load(std::memory_order_acquire); }
    void setIntegrationEnabled(bool enabled);

    // ---- the persistent-object provider ----
    FileReference getFileReference(int32_t instanceId) override {
        return fileReferenceForInstanceId(instanceId);
    }
    int32_t instanceIdFromFileReference(int32_t fileIndex, int32_t localId) override {
        return instanceIdForFileReference(fileIndex, localId);
    }
    void forgetInstance(int32_t instanceId, bool markUnloaded) override {
        forgetObject(instanceId, markUnloaded);
    }
    void listStoredObjects(const char* packagePath, DynamicArray<StoredObjectEntry>& out) override;
    void raiseIdCounterFloor() override;

    // ---- inspection ----
    size_t packageCount();
    size_t pendingLoadCount();
    int32_t idCounter();
    int32_t getCreationArgument() const { return creationArgument; }

protected:
    // Appends an empty entry and empty file-id tables; returns the new index.
    int32_t appendPackageEntry();

private:
    struct PathAlias {
        String path;
        String filePath;
    };
    enum class OpenSource { kFile, kFileAt, kMemory };

    bool openPackageOnRequest(std::string_view path, std::string_view filePath, OpenSource kind,
                              uint32_t openFlags, uint32_t start, const uint8_t* const* blocks,
                              uint32_t totalSize);
    // The alias of path, else its absolute form.
    String resolveFilePath(std::string_view path);
    void registerExternals(int32_t index);
    void closeEntry(int32_t index);
    // Keeps why the entry's file could not be opened at all and reports it, once for each new reason.
    void noteOpenFailure(int32_t index, const String& filePath, const String& problem);
    int32_t currentPackageIndex() const;
    // With pendingLock held: the record of an id, or null.
    PendingLoad* findPending(int32_t instanceId) const;
    // With pendingLock held: a new record at the end of the list; null after a report when none can be made.
    PendingLoad* appendPendingLoad(int32_t instanceId);
    // Reads one object for later integration: adds its pending record, reads it and marks it done. An id
    // that is live, pending or met already in this batch is not read again. A batch passes the id it reads
    // next as nextInstanceId (0: none), whose pending-map slot is then fetched while this object is read.
    Object* readPendingObject(int32_t instanceId, int32_t index, int32_t localId, bool persistent,
                              PackageEntry& entry, int32_t nextInstanceId = 0);
    // With pendingLock held. keepMet leaves the id marked as met by the running batch.
    void removePendingLoad(PendingLoad* record, bool keepMet);
    // With pendingLock held: the slot of an id in the range table, or null when the table does not cover it.
    PendingLoad** pendingRangeSlot(int32_t instanceId);
    PendingLoad* const* pendingRangeSlot(int32_t instanceId) const;
    // With pendingLock held: the table covers the ids a package batch reserved (when they are dense enough);
    // what the table held before moves to pendingById.
    void startPendingRange(int32_t base, int32_t end, int32_t objectCount);
    void dropPendingRange();
    void beginBatch();
    // With pendingLock held: takes a finished record off the list and registers its object. awaken is set
    // when the object is new in the map: the caller then awakes it after letting go of pendingLock and
    // calls finishAwakening.
    Object* takeRecordForIntegration(PendingLoad* record, bool& awaken);
    // The awake of a taken record's object has returned: the load is no longer pending.
    void finishAwakening();
    void integratePendingOnCallingThread();
    void endBatch();

    DynamicArray<PackageEntry> packages;
    DynamicArray<FileIdTable> indexToFileId;
    DynamicArray<FileIdTable> fileIdToIndex;
    InstanceIdTable ids;
    DynamicArray<PathAlias> pathAliases;
    int32_t cachedPages;
    DynamicArray<int32_t> loadingStack;
    int32_t creationArgument;
    TreeSet<String> explicitPaths;
    Mutex databaseLock;
    Mutex pendingLock;
    Mutex explicitPathsLock;
    std::atomic<bool> integrationEnabled{false};
    FixedSizeAllocator pendingRecordPool;
    PendingLoad* pendingHead = nullptr;
    PendingLoad* pendingTail = nullptr;
    size_t pendingCount = 0;
    // The pending loads by instance id, and the ids the batch at work has met (inProgress): one hash map,
    // since a batch looks every id up. An id met whose record was integrated meanwhile keeps a null value
    // until the batch ends. Two key values no object has are reserved.
    static constexpr int32_t kPendingEmptyKey = INT32_MIN;
    static constexpr int32_t kPendingDeletedKey = INT32_MIN + 1;
    static bool isPendingKey(int32_t id) { return id != kPendingEmptyKey && id != kPendingDeletedKey; }
    OpenHashMap<int32_t, PendingLoad*> pendingById{64, kPendingEmptyKey, kPendingDeletedKey};
    // Ids in pendingById without a record.
    size_t metWithoutRecord = 0;
    // The part of pendingById for the ids a package batch reserved (base, base + 2, ..., end): a flat table
    // by (id - base) / 2, so that reading a whole package looks its ids up by arithmetic. A slot is null (not
    // met), a record, or kPendingMetMarker (met, its record integrated while the batch runs).
    struct PendingRangeTable {
        int32_t base = 0;
        DynamicArray<PendingLoad*> slots;
        // Slots that are not null; and of those, the met markers.
        size_t used = 0;
        size_t met = 0;
    };
    PendingRangeTable pendingRange;
    static PendingLoad* const kPendingMetMarker;
    // Nesting of the worker's batch operations (changed under pendingLock); met ids are kept only while one
    // runs.
    int32_t batchDepth = 0;
    // Loads taken off the list whose object is registered but whose awake has not returned yet (under
    // pendingLock). They still count as pending: a worker that waits until everything is integrated goes on
    // only once every object read before is awake, and sees what the awakes wrote.
    size_t awakeningCount = 0;
};

// The form the program creates: paths are looked up in ASCII lower case and keep their first spelling.
class PathResourceDatabase final : public ResourceDatabase {
public:
    PathResourceDatabase(int32_t creationArgument, int32_t cachedPages)
        : ResourceDatabase(creationArgument, cachedPages) {}
    ~PathResourceDatabase() override;

    int32_t packageIndexForPath(std::string_view path, bool create) override;
    String pathOfPackage(int32_t index) override;

private:
    TreeMap<String, int32_t> pathToIndex;
    DynamicArray<String> paths;
};

// The process-wide database: created (with the arguments (0, 2)) and installed as the persistent-object
// provider, and destroyed when the program quits. getResourceDatabase is null in between.
ResourceDatabase* getResourceDatabase();
ResourceDatabase* createResourceDatabase();
void destroyResourceDatabase();

} // namespace vireo
