// The resource database's registry: its set-up, the package indices and the packages they open (paths,
// aliases, side files, open failures, closing and unloading), the instance ids of stored objects and the
// file references stored in packages, the path-keyed form and the process-wide database. Turning ids into
// live objects is ResourceDatabaseLoading.cpp.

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

namespace vireo {

namespace {

// Written only by createResourceDatabase and destroyResourceDatabase, neither of which takes a
// lock around it.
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

// This is the sort order of pathAliases. Look-up and insertion both use it, so the list stays
// sorted for the binary search, and two spellings that differ only in ASCII case count as one
// path.
bool resourceDatabaseAliasBefore(const String& path, std::string_view key) {
    // Both texts are compared by ASCII case; the key is NUL-terminated through a String copy.
    return compareIgnoreCaseAscii(path.c_str(), String(key).c_str()) < 0;
}

} // namespace

// ---- LoadProgress ---------------------------------------------------------------------------------------

void LoadProgress::tick() {
    // Counts the step even when there is no target. With total 8, scale 0.5 and done going from 3
    // to 4, the target becomes 4 * 0.5 / 8 = 0.25.
    ++done;
    if (target != nullptr && total > 0) {
        *target = static_cast<float>(done) * scale / static_cast<float>(total);
    }
}

void LoadProgress::advance(int32_t count) {
    // The sum is made in 64 bits so that a large count cannot overflow before it is capped. With
    // done 6, count 5 and total 8, the sum 11 is cut to 8 and the target becomes exactly scale.
    const int64_t sum = static_cast<int64_t>(done) + count;
    done = sum < total ? static_cast<int32_t>(sum) : total;
    if (target != nullptr) {
        *target = total == 0 ? 1.0f : static_cast<float>(done) * scale / static_cast<float>(total);
    }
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
        // The object pointer is copied out before the record is removed, since the record cannot
        // be read afterwards. The loop ends because removePendingLoad takes the head off the list.
        // The object is used only if done is set, as its fields are final only then.
        PendingLoad* record = pendingHead;
        Object* object = record->done.load(std::memory_order_acquire) ? record->object : nullptr;
        removePendingLoad(record, false);
        deleteObjectWithoutUnregister(object);
    }
    clearTypeConverterTable();
}

// packages, indexToFileId and fileIdToIndex are parallel arrays under one package index, so they
// grow together here. Growing may move their elements: pointers and references into them do not
// outlive this call.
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
    // Takes no lock itself; the callers hold databaseLock, which guards pathAliases. The search
    // gives the first alias not ordered before the path, which may be a different path or the end,
    // hence the equality check after it.
    const PathAlias* found = std::lower_bound(pathAliases.begin(), pathAliases.end(), path,
                                              [](const PathAlias& alias, std::string_view key) {
                                                  return resourceDatabaseAliasBefore(alias.path, key);
                                              });
    if (found != pathAliases.end() &&
        compareIgnoreCaseAscii(found->path.c_str(), String(path).c_str()) == 0) {
        return found->filePath;
    }
    // Without an alias, the package path itself serves as the file path.
    return toAbsolutePath(path);
}

void ResourceDatabase::setPathAlias(std::string_view path, std::string_view filePath) {
    MutexLock lockDatabase(databaseLock);
    PathAlias* found = std::lower_bound(pathAliases.begin(), pathAliases.end(), path,
                                        [](const PathAlias& alias, std::string_view key) {
                                            return resourceDatabaseAliasBefore(alias.path, key);
                                        });
    // The position found is both where an existing alias sits and where a new one must be inserted
    // to keep the list sorted.
    const size_t at = static_cast<size_t>(found - pathAliases.begin());
    const bool exists =
        found != pathAliases.end() && compareIgnoreCaseAscii(found->path.c_str(), String(path).c_str()) == 0;
    // Removing an alias that does not exist does nothing.
    if (filePath.empty()) {
        if (exists) {
            pathAliases.erase(at);
        }
        return;
    }
    // Only the file path is replaced; the alias keeps its first spelling. A package that is
    // already open stays on its old file, because the alias is read only when a package is opened.
    if (exists) {
        found->filePath = String(filePath);
        return;
    }
    PathAlias alias;
    alias.path = String(path);
    alias.filePath = String(filePath);
    pathAliases.insert(at, alias);
}

// Builds both directions of the file-id translation for a package just opened.
// packages[index].file must be set before the call.
void ResourceDatabase::registerExternals(int32_t index) {
    PackageFile* file = packages[index].file;
    // The entry outlives its file, so the maximum covers every file opened under this index and
    // does not fall when a smaller one replaces it.
    packages[index].highestLocalId =
        std::max(packages[index].highestLocalId, std::max(file->highestLocalId(), 0));
    for (size_t i = 0; i < file->externals.size(); ++i) {
        // The look-up may append entries (and so move the tables): index them afresh each time.
        const int32_t target = packageIndexForExternal(file->externals[i], true);
        // File id 0 is the package itself, so externals count from 1: the externals B and C get
        // the file ids 1 and 2.
        const int32_t fileId = static_cast<int32_t>(i + 1);
        indexToFileId[index].set(target, fileId);
        fileIdToIndex[index].set(fileId, target);
    }
    // Written after the loop so that it wins if the package lists itself as an external:
    // references written to it then use file id 0, while its listed file id still leads back to
    // the same index.
    indexToFileId[index].set(index, 0);
    fileIdToIndex[index].set(0, index);
}

// The result points into packages, so it is valid only until an entry is appended. A non-null
// result does not mean that the package is open: callers must check its file.
PackageEntry* ResourceDatabase::packageAt(int32_t index) {
    MutexLock lockDatabase(databaseLock);
    // Also catches the -1 that packageIndexForPath gives for an unknown path.
    if (index < 0 || static_cast<size_t>(index) >= packages.size()) {
        return nullptr;
    }
    // While the file stays open this is the quick way out. A failed open leaves file null, so each
    // later call tries again and finds a file that has appeared meanwhile.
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
    // The type is checked before anything is read: a named pipe or a device would block the reader. A file
    // past the 32-bit positions of a source is refused by its size.
    if (String problem = describeFileProblem(filePath.view(), kPagedInputMaxBytes); !problem.empty()) {
        noteOpenFailure(index, filePath, problem);
        return &packages[index];
    }
    // Decided by the package path, not the file path, so a built-in package keeps its flag when an
    // alias sends it to another file.
    const uint32_t openFlags = resourceDatabaseIsBuiltinPath(path) ? kPackageOpenBuiltin : 0;
    ResourceSideData* side[3] = {nullptr, nullptr, nullptr};
    // A side file is optional: its slot stays null when it is absent. For the file "data/level1"
    // the first one tried is "data/level1.bulk". The last argument is true only for the third, of
    // which just the path is kept.
    for (int i = 0; i < 3; ++i) {
        String sidePath = filePath;
        sidePath += kPackageSideFileSeparator;
        sidePath += kPackageSideFileSuffixes[i];
        if (isRegularFile(sidePath.view())) {
            side[i] = VIREO_NEW(ResourceSideData, kMemLabelPageCache, sidePath, i == 2);
        }
    }
    PackageFile* file = VIREO_NEW(PackageFile, kMemLabelResourceDatabase);
    // Nothing has taken over the side records yet, so they are deleted here.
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
        // The header status tells the two failures apart: with an accepted header, it was the
        // metadata that failed.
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
    // Set before registerExternals, which reads the file from the entry.
    packages[index].file = file;
    registerExternals(index);
    // The address is taken only now because registerExternals may have appended entries and moved
    // the array.
    return &packages[index];
}

void ResourceDatabase::noteOpenFailure(int32_t index, const String& filePath, const String& problem) {
    // Every access to a package that will not open comes back here, so an unchanged reason stays
    // silent instead of being reported each time.
    if (packages[index].openFailure == problem) {
        return;
    }
    packages[index].openFailure = problem;
    String message;
    formatString(message, "The package file '%s' %s", filePath.c_str(), problem.c_str());
    VIREO_REPORT_ERROR(message.c_str());
}

String ResourceDatabase::packageOpenFailure(std::string_view path) {
    MutexLock lockDatabase(databaseLock);
    // Asking creates no entry: an unknown path gives -1 and so an empty text.
    const int32_t index = packageIndexForPath(path, false);
    if (index < 0 || packages[index].file != nullptr) {
        return String();
    }
    return packages[index].openFailure;
}

PackageFile* ResourceDatabase::packageForPath(std::string_view path) {
    MutexLock lockDatabase(databaseLock);
    // Gives an unknown path an index and then tries to open it. packageAt takes databaseLock again
    // on the same thread, so the lock has to be re-entrant.
    PackageEntry* entry = packageAt(packageIndexForPath(path, true));
    return entry != nullptr ? entry->file : nullptr;
}

// The entry and its index stay, so instance ids given out for the package still map to it and it
// can be opened again. The file-id tables are emptied because they follow the closed file's
// externals; registerExternals fills them on the next open.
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
    // A memory package has no file to resolve or check. For the other kinds the check comes before
    // anything is closed, so a missing file leaves a package that is already open as it was.
    const String absoluteFile = kind == OpenSource::kMemory ? String() : toAbsolutePath(filePath);
    if (kind != OpenSource::kMemory && !isRegularFile(absoluteFile.view())) {
        return false;
    }
    if (packages[index].file != nullptr) {
        String message;
        // Only the kFileAt form refuses a package that is open; the other two go on to replace it.
        if (kind == OpenSource::kFileAt) {
            formatString(message, "Package '%s' is open already; it is not opened again from '%s'",
                         String(path).c_str(), absoluteFile.c_str());
            VIREO_REPORT_ERROR(message.c_str());
            return false;
        }
        // A package on the loading stack is in the middle of a read that uses its PackageFile, and
        // closing it would delete that object under the reader.
        if (std::find(loadingStack.begin(), loadingStack.end(), index) != loadingStack.end()) {
            formatString(message, "Package '%s' is being read and cannot be replaced now",
                         String(path).c_str());
            VIREO_REPORT_ERROR(message.c_str());
            return false;
        }
        formatString(message, "Package '%s' was open already and is replaced", String(path).c_str());
        VIREO_REPORT_ERROR(message.c_str());
        // From here the old file is gone: if the new open fails below, the package is left closed.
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
        // The caller's flags and start offset count only for kFileAt; kFile begins at 0 with the
        // fixed flag. Neither passes side files, unlike an open through packageAt.
        const uint32_t flags = kind == OpenSource::kFile ? kPackageTransferOpened : openFlags;
        opened =
            file->openFile(absoluteFile, nullptr, kPackageFilePageSize, static_cast<uint32_t>(cachedPages),
                           flags, kind == OpenSource::kFile ? 0 : start);
    }
    if (!opened) {
        VIREO_DELETE(file, kMemLabelResourceDatabase);
        return false;
    }
    // This mark keeps unloadUnusedPackages from closing the package. It lives in the PackageFile,
    // so it goes when the file is closed.
    file->openedExplicitly = true;
    packages[index].openFailure.clear();
    packages[index].file = file;
    registerExternals(index);
    // Taken while databaseLock is still held, which is the fixed lock order. The path is stored in
    // lower case, the form that isExplicitlyOpened and closePackage look up.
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
    // The same rule as for replacing: a package on the loading stack stays open, and its explicit
    // path is kept too.
    if (std::find(loadingStack.begin(), loadingStack.end(), index) != loadingStack.end()) {
        String message;
        formatString(message, "Package '%s' is being read and is not closed", String(path).c_str());
        VIREO_REPORT_ERROR(message.c_str());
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
        // Destroyed marks are held by the PackageFile, so closing such a package would lose them.
        // Packages opened on request and those being read stay open as well.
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
    // Needs only explicitPathsLock, so it does not wait for a load that holds databaseLock.
    MutexLock lockPaths(explicitPathsLock);
    return explicitPaths.count(toLowerAscii(path)) != 0;
}

int32_t ResourceDatabase::classIdOfStoredObject(std::string_view path, int32_t localId) {
    MutexLock lockDatabase(databaseLock);
    // May open the package. The class id is asked for only after hasObject has confirmed the
    // entry.
    PackageFile* file = packageForPath(path);
    if (file == nullptr || !file->hasObject(localId)) {
        return -1;
    }
    return file->classIdOf(localId);
}

// ---- ResourceDatabase: instance ids ---------------------------------------------------------------------

int32_t ResourceDatabase::instanceIdFor(std::string_view path, int32_t localId) {
    MutexLock lockDatabase(databaseLock);
    // Numbers the path if it is new but opens nothing, so an id can be given for an object whose
    // existence has not been checked.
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
    // Held over the whole walk, so the table of live objects stays the same between look-ups. It
    // comes after databaseLock in the lock order.
    ObjectTableLock tableLock;
    ids.forEachIdOfPackage(index, [&out](int32_t id) {
        if (findObjectByInstanceId(id) != nullptr) {
            out.insert(id);
        }
    });
}

void ResourceDatabase::raiseIdFloor() {
    MutexLock lockDatabase(databaseLock);
    // Only ever raises the counter: 42 becomes 10000, while 12000 stays.
    ids.counter = std::max(ids.counter, kStoredInstanceIdFloor);
}

void ResourceDatabase::raiseIdCounterFloor() {
    raiseIdFloor();
    reserveLowRuntimeIds();
}

int32_t ResourceDatabase::currentPackageIndex() const {
    // The back of the stack is the innermost read, so when loading one package leads into another,
    // file ids are taken relative to the inner one. -1 means that nothing is being read.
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
    // If file id 1 of the current package leads to index 7, the stored pair (1, 12) becomes the
    // instance id of local id 12 in package 7. File id 0 skips the table.
    const int32_t index = fileId == 0 ? current : fileIdToIndex[current].find(fileId, -1);
    if (index < 0) {
        String message;
        formatString(message,
                     "A reference stored in '%s' names the file id %d, which its list of other packages does "
                     "not have; the reference is dropped",
                     pathOfPackage(current).c_str(), fileId);
        VIREO_REPORT_ERROR(message.c_str());
        return 0;
    }
    return ids.idFor(index, localId);
}

FileReference ResourceDatabase::fileReferenceForInstanceId(int32_t instanceId) {
    if (instanceId == 0) {
        return FileReference{0, 0};
    }
    MutexLock lockDatabase(databaseLock);
    const InstanceIdTable::Location location = ids.lookup(instanceId);
    const int32_t current = currentPackageIndex();
    // The pair (0, 0) is the stored null, so an id the table does not know, or a call while no
    // package is being read, gives a null reference.
    if (!location.found || current < 0) {
        return FileReference{0, 0};
    }
    int32_t fileId = indexToFileId[current].find(location.index, -1);
    if (fileId < 0) {
        PackageFile* file = packages[current].file;
        if (file == nullptr) {
            return FileReference{0, 0};
        }
        // The current package does not list the target yet, so it is added to the externals. The
        // new file id is the list's size after adding, which matches the numbering from 1 in
        // registerExternals: after two externals the third gets 3. Both tables are updated so that
        // the next reference to the same package reuses it.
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
    // packageForPath has already given the path an index, so this look-up finds it without
    // creating one.
    const int32_t index = packageIndexForPath(packagePath, false);
    DynamicArray<int32_t> localIds;
    file->listLoadableObjects(localIds);
    for (int32_t localId : localIds) {
        // idFor gives an id to objects that were not loaded before; listing them loads none.
        out.pushBack(StoredObjectEntry{file->classIdOf(localId), ids.idFor(index, localId)});
    }
}

// ---- PathResourceDatabase -------------------------------------------------------------------------------

PathResourceDatabase::~PathResourceDatabase() = default;

int32_t PathResourceDatabase::packageIndexForPath(std::string_view path, bool create) {
    // The lowered path is only the key. After "Levels/One", a request for "levels/one" finds the
    // same index, and pathOfPackage still answers "Levels/One".
    const String lowered = toLowerAscii(path);
    auto found = pathToIndex.find(lowered);
    if (found != pathToIndex.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    // paths grows in step with packages, so the index from appendPackageEntry is also the position
    // of the path pushed next. Appending an entry elsewhere without a path would shift the two
    // apart.
    const int32_t index = appendPackageEntry();
    paths.pushBack(String(path));
    pathToIndex.emplace(lowered, index);
    return index;
}

String PathResourceDatabase::pathOfPackage(int32_t index) {
    // An empty text stands for an unknown index; packageAt takes it to mean that there is nothing
    // to open.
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
    // A repeated call returns the existing database and leaves the provider as it is.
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
    // The provider is taken away before the database is deleted, so the core does not keep a
    // pointer to a deleted object. Another provider installed meanwhile is left in place.
    if (getPersistentObjectProvider() == g_resourceDatabase) {
        setPersistentObjectProvider(nullptr);
    }
    VIREO_DELETE(g_resourceDatabase, kMemLabelResourceDatabase);
    // Cleared only after the deletion, so getResourceDatabase still returns the database while its
    // destructor runs.
    g_resourceDatabase = nullptr;
}

} // namespace vireo
