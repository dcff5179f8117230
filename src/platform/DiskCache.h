#pragma once
// The disk cache: the process-wide owner of the current cache folder, a folder under the cache root
// holding cache entries, with an index of its entries ordered by last use, a size limit enforced by
// deleting the least recently used entries that nobody uses, and an expiry after which the whole folder is
// deleted. A clean-up worker builds the index when a folder is opened and deletes entries unused for
// longer than the folder's expiration delay. The on-disk layout is DiskCacheFiles.h's.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/threads/Mutex.h"
#include "core/threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace vireo {

// 150 days, the longest expiration delay and the default.
inline constexpr int32_t kMaxExpirationDelay = 12960000;
inline constexpr int64_t kUnlimitedCacheBytes = 0x7FFFFFFFFFFFFFFF;

struct CacheIndexRecord {
    String entryPath;
    int64_t size = 0;
    int64_t lastUse = 0;
};

class DiskCacheFolder {
public:
    DiskCacheFolder() = default;
    ~DiskCacheFolder();
    DiskCacheFolder(const DiskCacheFolder&) = delete;
    DiskCacheFolder& operator=(const DiskCacheFolder&) = delete;

    // path = name; expiry from the information file (else now + delay). With startWorker the clean-up
    // worker indexes the folder; without, the folder is ready at once with an empty index. Always true.
    bool open(std::string_view name, bool startWorker);
    String entryKey(std::string_view url, int32_t version) const;
    String pathFor(std::string_view name, bool create) const;
    // Writes the folder information file when the folder exists (refresh: expiry = now + delay first).
    void writeInfo(bool refresh);
    // Indexes an entry, or deletes it when its last use is older than the expiration delay.
    void addEntry(std::string_view entryPath, int64_t bytes);
    // Deletes least recently used entries that are not in use until bytes fit; whether they fit.
    bool makeRoom(uint32_t bytes);
    void touchEntry(std::string_view entryPath, int64_t time);
    // Stops an indexing worker, then deletes the folder; on success the index is emptied.
    bool clear();
    void setExpirationDelay(int32_t seconds);
    int32_t getExpirationDelay() const { return expirationDelay; }
    int64_t getUsedBytes();
    int64_t getMaximumBytes() const { return maxBytes; }
    int64_t getFreeBytes();
    void setMaximumBytes(int64_t value);
    void setLimits(int64_t maximum, int64_t ceiling) {
        maxBytes = maximum;
        ceilingBytes = ceiling;
    }
    bool isReady() const { return ready.load(std::memory_order_acquire); }
    const String& getPath() const { return path; }
    int64_t getExpiry() const { return expiry; }
    // A copy of the index, least recently used first (tests, scripts).
    DynamicArray<CacheIndexRecord> copyIndex();
    // Waits until the worker has indexed the folder.
    void waitUntilReady();

private:
    static uint32_t cacheCleanupThreadMain(void* userData);
    void insertRecord(const CacheIndexRecord& record);

    String path;
    int64_t expiry = 0x7FFFFFFF;
    int64_t usedBytes = 0;
    int64_t maxBytes = 0;
    int64_t ceilingBytes = 0;
    int32_t expirationDelay = kMaxExpirationDelay;
    Thread worker;
    Mutex lock;
    std::atomic<bool> ready{false};
    // Ordered by lastUse; records of equal times keep their insertion order.
    DynamicArray<CacheIndexRecord> index;
};

class DiskCache {
public:
    DiskCache();
    ~DiskCache();
    DiskCache(const DiskCache&) = delete;
    DiskCache& operator=(const DiskCache&) = delete;

    // Makes R/name the current folder with maxBytes as its limit and ceiling. Always true.
    bool useFolder(std::string_view name, int64_t maxBytes);
    bool isCached(std::string_view url, int32_t version);
    bool markAsUsed(std::string_view url, int32_t version);
    bool isCachingEnabled() const { return cachingEnabled; }
    void setCachingEnabled(bool enabled) { cachingEnabled = enabled; }
    DiskCacheFolder* getCurrentFolder() { return currentFolder; }

private:
    DiskCacheFolder* currentFolder = nullptr;
    bool cachingEnabled = false;
};

// The cache, made on the first call (guarded: writers on workers may come first).
DiskCache& getDiskCache();
// Destroys the cache made by getDiskCache, so that the next call makes it afresh (shutdown, tests).
void destroyDiskCache();

// Every cache folder under the root, each indexing itself on its own worker; scanned on first use.
DynamicArray<DiskCacheFolder*>& getCacheFolderList();
void clearCacheFolderList();
// Deletes R/name unless a file in it is in use.
bool deleteCacheFolder(std::string_view name);
// The folders under the root but the temporary area; expired ones are deleted instead of listed.
void scanCacheFolders(DynamicArray<DiskCacheFolder*>& list, bool startWorkers);
void purgeExpiredCacheFolders();

} // namespace vireo
