#include "platform/DiskCache.h"

#include "core/containers/StringVector.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "platform/DiskCacheFiles.h"
#include "system/FileSystem.h"

namespace vireo {

namespace {

// Cache objects are shell state: they take the default label.
constexpr MemoryLabel kDiskCacheLabel = kMemLabelDefault;

Mutex& diskCacheCreationLock() {
    static Mutex lock;
    return lock;
}

DiskCache*& diskCacheInstance() {
    static DiskCache* cache = nullptr;
    return cache;
}

DynamicArray<DiskCacheFolder*>*& cacheFolderList() {
    static DynamicArray<DiskCacheFolder*>* list = nullptr;
    return list;
}

void cacheDestroyFolders(DynamicArray<DiskCacheFolder*>& list) {
    for (DiskCacheFolder* folder : list) {
        VIREO_DELETE(folder, kDiskCacheLabel);
    }
    list.clear();
}

} // namespace

// ---- folder ----

DiskCacheFolder::~DiskCacheFolder() {
    ready.store(true, std::memory_order_release);
    if (worker.hasHandle()) {
        worker.waitForExit(true);
    }
    MutexLock hold(lock);
    index.clear();
}

bool DiskCacheFolder::open(std::string_view name, bool startWorker) {
    path = String(name);
    expiry = getCurrentTime() + expirationDelay;
    int64_t stored = 0;
    if (readCacheFolderInfo(pathFor("", false).view(), &stored, nullptr)) {
        expiry = stored;
    }
    if (!startWorker) {
        ready.store(true, std::memory_order_release);
        return true;
    }
    ready.store(false, std::memory_order_release);
    {
        MutexLock hold(lock);
        usedBytes = 0;
        index.clear();
    }
    worker.setName("vireo-cache");
    worker.run(cacheCleanupThreadMain, this, 0, -1);
    return true;
}

uint32_t DiskCacheFolder::cacheCleanupThreadMain(void* userData) {
    DiskCacheFolder* folder = static_cast<DiskCacheFolder*>(userData);
    const String root = folder->pathFor("", false);
    PathSet entries;
    if (!root.empty() && isDirectory(root.view())) {
        listDirectoryShallow(root.view(), entries);
    }
    for (const String& entry : entries) {
        if (folder->isReady() || folder->worker.isQuitRequested()) {
            break;
        }
        if (isDirectory(entry.view())) {
            folder->addEntry(entry.view(), static_cast<int64_t>(getDirectorySize(entry.view())));
        }
    }
    MutexLock hold(folder->lock);
    folder->writeInfo(false);
    folder->ready.store(true, std::memory_order_release);
    return 0;
}

void DiskCacheFolder::waitUntilReady() {
    if (worker.hasHandle()) {
        worker.join();
    }
}

String DiskCacheFolder::entryKey(std::string_view url, int32_t version) const {
    return makeCacheEntryKey(url, version);
}

String DiskCacheFolder::pathFor(std::string_view name, bool create) const {
    return resolveCachePath(joinPath(path.view(), name).view(), create);
}

void DiskCacheFolder::writeInfo(bool refresh) {
    const String folder = pathFor("", false);
    if (folder.empty() || !isDirectory(folder.view())) {
        return;
    }
    // The clean-up worker writes the file too when it has indexed the folder: the expiry is changed and
    // written under the lock it holds, so that the file ends with the expiry set last.
    MutexLock hold(lock);
    if (refresh) {
        expiry = getCurrentTime() + expirationDelay;
    }
    const int64_t oldest = index.empty() ? 0 : index.front().lastUse;
    writeCacheFolderInfo(folder.view(), expiry, oldest);
}

void DiskCacheFolder::insertRecord(const CacheIndexRecord& record) {
    size_t at = index.size();
    while (at > 0 && index[at - 1].lastUse > record.lastUse) {
        --at;
    }
    index.insert(at, record);
}

void DiskCacheFolder::addEntry(std::string_view entryPath, int64_t bytes) {
    // 0 when the entry has no readable time: such an entry goes first and never expires by age.
    int64_t time = 0;
    readCacheEntryInfo(entryPath, &time, nullptr);
    int32_t delay = 0;
    {
        MutexLock hold(lock);
        delay = expirationDelay;
    }
    if (time > 0 && time < getCurrentTime() - delay) {
        deletePath(entryPath);
        return;
    }
    MutexLock hold(lock);
    usedBytes += bytes;
    insertRecord(CacheIndexRecord{String(entryPath), bytes, time});
}

bool DiskCacheFolder::makeRoom(uint32_t bytes) {
    MutexLock hold(lock);
    size_t next = 0;
    while (maxBytes - usedBytes < static_cast<int64_t>(bytes) && next < index.size()) {
        const CacheIndexRecord& record = index[next];
        const bool gone = !isDirectory(record.entryPath.view());
        // An entry that anyone holds a file of is never deleted to make room.
        if (gone || (!isPathInUse(record.entryPath.view()) && deletePath(record.entryPath.view()))) {
            usedBytes -= record.size;
            index.erase(next, next + 1);
        } else {
            ++next;
        }
    }
    return maxBytes - usedBytes >= static_cast<int64_t>(bytes);
}

void DiskCacheFolder::touchEntry(std::string_view entryPath, int64_t time) {
    MutexLock hold(lock);
    for (size_t i = 0; i < index.size(); ++i) {
        if (index[i].entryPath.view() == entryPath) {
            CacheIndexRecord record = index[i];
            record.lastUse = time;
            index.erase(i, i + 1);
            insertRecord(record);
            return;
        }
    }
}

bool DiskCacheFolder::clear() {
    if (!isReady() && worker.hasHandle()) {
        worker.waitForExit(true);
    }
    MutexLock hold(lock);
    const bool deleted = deleteCacheFolder(path.view());
    if (deleted) {
        usedBytes = 0;
        index.clear();
    }
    return deleted;
}

void DiskCacheFolder::setExpirationDelay(int32_t seconds) {
    if (seconds > kMaxExpirationDelay) {
        String text;
        formatString(text, "The cache's expiration delay cannot exceed %d seconds", kMaxExpirationDelay);
        VIREO_REPORT_ERROR(text.c_str());
        seconds = kMaxExpirationDelay;
    }
    {
        // The clean-up worker reads the delay for every entry it indexes.
        MutexLock hold(lock);
        expirationDelay = seconds;
    }
    writeInfo(true);
}

int64_t DiskCacheFolder::getUsedBytes() {
    MutexLock hold(lock);
    return usedBytes;
}

int64_t DiskCacheFolder::getFreeBytes() {
    MutexLock hold(lock);
    return maxBytes - usedBytes;
}

void DiskCacheFolder::setMaximumBytes(int64_t value) {
    if (value > ceilingBytes) {
        VIREO_REPORT_ERROR("The cache's size limit cannot be raised above the limit it was given");
        return;
    }
    maxBytes = value;
}

DynamicArray<CacheIndexRecord> DiskCacheFolder::copyIndex() {
    MutexLock hold(lock);
    return index;
}

// ---- cache ----

DiskCache::DiskCache() {
    clearCacheFolderList();
    String name = makeCacheFolderName(true);
    const String legacy = resolveCachePath(name.view(), false);
    if (legacy.empty() || !isDirectory(legacy.view())) {
        name = makeCacheFolderName(false);
    }
    useFolder(name.view(), kUnlimitedCacheBytes);
    purgeExpiredCacheFolders();
    removeStaleTemporaryFolders();
    cachingEnabled = true;
}

DiskCache::~DiskCache() {
    VIREO_DELETE(currentFolder, kDiskCacheLabel);
}

bool DiskCache::useFolder(std::string_view name, int64_t maxBytes) {
    VIREO_DELETE(currentFolder, kDiskCacheLabel);
    currentFolder = VIREO_NEW(DiskCacheFolder, kDiskCacheLabel);
    const String folder = resolveCachePath(name, false);
    if (!folder.empty() && isDirectory(folder.view())) {
        // A folder in use does not expire: its expiry is refreshed before anything scans for expired ones.
        DiskCacheFolder refresher;
        refresher.open(name, false);
        refresher.writeInfo(true);
    }
    currentFolder->setLimits(maxBytes, maxBytes);
    currentFolder->open(name, true);
    return true;
}

bool DiskCache::isCached(std::string_view url, int32_t version) {
    const String entry = currentFolder->pathFor(currentFolder->entryKey(url, version).view(), false);
    if (entry.empty()) {
        return false;
    }
    StringVector names;
    return readCacheEntryInfo(entry.view(), nullptr, &names);
}

bool DiskCache::markAsUsed(std::string_view url, int32_t version) {
    const String entry = currentFolder->pathFor(currentFolder->entryKey(url, version).view(), false);
    StringVector names;
    if (entry.empty() || !readCacheEntryInfo(entry.view(), nullptr, &names)) {
        return false;
    }
    const int64_t now = getCurrentTime();
    writeCacheEntryInfo(entry.view(), names, now);
    currentFolder->touchEntry(entry.view(), now);
    return true;
}

DiskCache& getDiskCache() {
    MutexLock hold(diskCacheCreationLock());
    if (diskCacheInstance() == nullptr) {
        diskCacheInstance() = VIREO_NEW(DiskCache, kDiskCacheLabel);
    }
    return *diskCacheInstance();
}

void destroyDiskCache() {
    MutexLock hold(diskCacheCreationLock());
    VIREO_DELETE(diskCacheInstance(), kDiskCacheLabel);
    diskCacheInstance() = nullptr;
    clearCacheFolderList();
    VIREO_DELETE(cacheFolderList(), kDiskCacheLabel);
    cacheFolderList() = nullptr;
}

// ---- folder list ----

DynamicArray<DiskCacheFolder*>& getCacheFolderList() {
    if (cacheFolderList() == nullptr) {
        cacheFolderList() = VIREO_NEW(DynamicArray<DiskCacheFolder*>, kDiskCacheLabel);
        scanCacheFolders(*cacheFolderList(), true);
    }
    return *cacheFolderList();
}

void clearCacheFolderList() {
    if (cacheFolderList() != nullptr) {
        cacheDestroyFolders(*cacheFolderList());
        VIREO_DELETE(cacheFolderList(), kDiskCacheLabel);
        cacheFolderList() = nullptr;
    }
}

bool deleteCacheFolder(std::string_view name) {
    const String folder = resolveCachePath(name, false);
    if (folder.empty() || isPathInUse(folder.view())) {
        return false;
    }
    clearCacheFolderList();
    return deletePath(folder.view());
}

void scanCacheFolders(DynamicArray<DiskCacheFolder*>& list, bool startWorkers) {
    cacheDestroyFolders(list);
    const String root = getCacheRootPath();
    if (root.empty() || !isDirectory(root.view())) {
        return;
    }
    PathSet entries;
    listDirectoryShallow(root.view(), entries);
    const int64_t now = getCurrentTime();
    for (const String& entry : entries) {
        const std::string_view name = entry.view().substr(root.size() + 1);
        if (!isDirectory(entry.view()) || name == kCacheTemporaryFolderName) {
            continue;
        }
        DiskCacheFolder* folder = VIREO_NEW(DiskCacheFolder, kDiskCacheLabel);
        folder->open(name, startWorkers);
        if (folder->getExpiry() >= now) {
            list.pushBack(folder);
        } else {
            VIREO_DELETE(folder, kDiskCacheLabel);
            deletePath(entry.view());
        }
    }
}

void purgeExpiredCacheFolders() {
    DynamicArray<DiskCacheFolder*> list;
    scanCacheFolders(list, false);
    cacheDestroyFolders(list);
}

} // namespace vireo
