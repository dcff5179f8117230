#pragma once
// Archive directories that write into the disk cache: when a streamed archive is given a cache name, its
// decoded payload is not kept in memory but written as separate files into a fresh temporary folder while
// data arrives; at the end the entry information file is written and the folder is moved into place as the
// cache entry for (cache name, version). A first feed that fails (no room, a file that cannot be made, a
// file table that does not fit in the first data) makes the archive decode into memory instead.
//
// The disk cache itself belongs to the program shell; it serves these directories through the services
// installed here. Without them an archive with a cache name decodes into memory.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "resources/ArchiveDirectory.h"
#include "system/FileSystem.h"

#include <cstdint>
#include <string_view>

namespace vireo {

// The error texts (29, 33, 36, 37 and 40 characters).
inline constexpr char kCacheFileCreateErrorText[] = "An archived file was not made";
inline constexpr char kCacheEntryInfoErrorText[] = "The cache entry info was not made";
inline constexpr char kCacheEntryMoveErrorText[] = "The cache entry was not put in place";
inline constexpr char kCacheOldEntryErrorText[] = "The older cache entry was not removed";
inline constexpr char kCacheNoRoomErrorText[] = "The disk cache has no room for this file";
static_assert(sizeof(kCacheFileCreateErrorText) - 1 == 29, "29 characters");
static_assert(sizeof(kCacheEntryInfoErrorText) - 1 == 33, "33 characters");
static_assert(sizeof(kCacheEntryMoveErrorText) - 1 == 36, "36 characters");
static_assert(sizeof(kCacheOldEntryErrorText) - 1 == 37, "37 characters");
static_assert(sizeof(kCacheNoRoomErrorText) - 1 == 40, "40 characters");

// What the cache directories need of the current disk-cache folder.
struct ArchiveCacheServices {
    // A new temporary folder; empty on failure.
    String (*makeTemporaryFolder)() = nullptr;
    // True when the folder has room for bytes, or could make it by removing older entries.
    bool (*makeRoom)(uint32_t bytes) = nullptr;
    // The cache folder itself, made when missing; empty on failure.
    String (*ensureFolder)() = nullptr;
    // The entry path of (name, version), not made.
    String (*entryPath)(std::string_view name, int32_t version) = nullptr;
    // Writes the entry information file with the names and the current time; its size, 0 on failure.
    uint32_t (*writeEntryInfo)(std::string_view folder, const StringVector& names) = nullptr;
    bool (*moveIntoPlace)(std::string_view from, std::string_view to) = nullptr;
    void (*registerEntry)(std::string_view entryPath, int64_t bytes) = nullptr;
};
void setArchiveCacheServices(const ArchiveCacheServices& services);
// Null until the shell installs them.
const ArchiveCacheServices* getArchiveCacheServices();

// The temporary folder, its marker, the archived file being written and the commit into the cache, shared
// by the two cache kinds.
class ArchiveCacheWriter {
public:
    ArchiveCacheWriter(const char* cacheName, uint32_t cacheVersion);
    // Deletes the temporary folder when it was never moved into place.
    ~ArchiveCacheWriter();
    ArchiveCacheWriter(const ArchiveCacheWriter&) = delete;
    ArchiveCacheWriter& operator=(const ArchiveCacheWriter&) = delete;

    // Writes the payload bytes [position, position + length) into the listed files they belong to; the
    // error text, or null.
    const char* writeStep(const DynamicArray<ArchiveFileEntry>& entries, uint32_t position,
                          const uint8_t* data, uint32_t length);
    // Writes the entry information, removes an older entry of the same key and moves the folder into place;
    // the error text, or null.
    const char* commit(const DynamicArray<ArchiveFileEntry>& entries);
    // Removes an existing entry of the same key; the error text, or null.
    const char* removeOlderEntry();
    bool hasFolder() const { return !temporaryFolder.empty(); }
    const String& getTemporaryFolder() const { return temporaryFolder; }
    uint32_t getBytesWritten() const { return bytesWritten; }

private:
    File outputFile;
    File markerFile;
    String currentFileName;
    String temporaryFolder;
    String cacheName;
    uint32_t cacheVersion = 0;
    uint32_t bytesWritten = 0;
    // Per listed entry: the bytes written so far.
    DynamicArray<uint32_t> written;
    bool committed = false;
};

class LzmaCacheDirectory : public LzmaArchiveDirectory {
public:
    LzmaCacheDirectory(const char* cacheName, uint32_t cacheVersion);
    void onEntry(const String& path, uint32_t start, uint32_t end) override;
    void finish() override;
    void abort() override;
    ArchiveDirectoryKind kind() const override { return kLzmaToCache; }
    void writeOutput(uint32_t count) override;
    const String& getTemporaryFolder() const { return writer.getTemporaryFolder(); }

private:
    ArchiveCacheWriter writer;
};

class RawCacheDirectory : public ArchiveDirectory {
public:
    RawCacheDirectory(const char* cacheName, uint32_t cacheVersion);
    void onEntry(const String& path, uint32_t start, uint32_t end) override;
    void finish() override;
    void abort() override;
    void feed(const uint8_t* data, uint32_t length) override;
    ArchiveDirectoryKind kind() const override { return kRawToCache; }
    uint32_t expectedSize() const override { return expectedBytes; }
    uint32_t producedSize() const override { return writtenSize.load(std::memory_order_acquire); }
    void setExpectedSize(uint32_t size) { expectedBytes = size; }
    const String& getTemporaryFolder() const { return writer.getTemporaryFolder(); }

private:
    ArchiveCacheWriter writer;
    uint32_t expectedBytes = 0;
    std::atomic<uint32_t> writtenSize{0};
    bool tableParsed = false;
};

} // namespace vireo
