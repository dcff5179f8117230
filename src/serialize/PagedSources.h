#pragma once
// The concrete paged sources and sinks: a file read through a small least-recently-used page cache, a
// list of equally sized memory blocks, and a byte array read or written in pages of 256 bytes.

#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "serialize/PagedStream.h"

#include <cstdint>

namespace vireo {

template <typename T> class DynamicArray;

struct PageCacheEntry {
    uint8_t* buffer = nullptr;
    uint32_t pageIndex = 0;
    int32_t refCount = 0;
    uint32_t lastUse = 0;
};

// A file on disk. At most maxCachedPages unmapped pages stay cached; mapped pages are never evicted, so
// the cache may grow beyond the limit while many are mapped. A file that cannot be opened or read
// delivers zero bytes.
//
// Reading in order is served from a read-ahead window: once a page miss or a direct read starts where the
// previous one ended, the file is read in large aligned pieces (up to kFileReadAheadBytes) into the window,
// and the pages and direct reads it covers are copied out of it, instead of one system call per page.
inline constexpr uint32_t kFileReadAheadBytes = 1048576;

class FilePagedInput : public PagedInput {
public:
    FilePagedInput(const String& path, uint32_t pageSize, uint32_t maxCachedPages);
    ~FilePagedInput() override;

    void readDirect(void* destination, uint32_t position, uint32_t count) override;
    void mapPage(uint32_t index, const uint8_t*& begin, const uint8_t*& end) override;
    void releasePage(uint32_t index) override;
    uint32_t pageSize() const override { return pageSizeBytes; }
    void describe(String& out) const override { out = path; }
    uint32_t totalSize() const override { return fileSize; }

    bool isOpen() const { return file >= 0; }
    size_t cachedPageCount() const { return pages.size(); }

    TreeMap<uint32_t, PageCacheEntry> pages;
    uint32_t pageSizeBytes;
    uint32_t maxCachedPages;
    uint32_t fileSize = 0;
    uint32_t useCounter = 0;
    String path;
    // The open file descriptor, -1 when the file could not be opened.
    int file = -1;

private:
    // Evicts the least recently used unmapped page; hands back its buffer when keepBuffer (else frees it).
    uint8_t* evictOne(bool keepBuffer = false);
    TreeMap<uint32_t, PageCacheEntry>::iterator findPage(uint32_t index);

    // Copies [position, position + count) of the file into destination, through the read-ahead window
    // when the read continues the previous one; the bytes the file does not give are zeros.
    void readFile(uint8_t* destination, uint64_t position, uint32_t count);
    // Fills the window from position on (aligned down to the window's alignment); false without memory.
    bool fillWindow(uint64_t position);

    // The page looked up last: objects read one after another mostly stay on one page.
    TreeMap<uint32_t, PageCacheEntry>::iterator recentPage;
    bool hasRecentPage = false;
    // The read-ahead window: windowBytes bytes of the file from windowStart (allocated on first use).
    uint8_t* window = nullptr;
    uint64_t windowStart = 0;
    uint32_t windowBytes = 0;
    // Where the last read from the file ended: a read that starts there continues it.
    uint64_t lastReadEnd = UINT64_MAX;
};

// Block i of blocks holds page i; every block but the last is pageSize bytes long. Holds nothing while a
// page is mapped.
class BlockListPagedInput : public PagedInput {
public:
    BlockListPagedInput(const uint8_t* const* blocks, uint32_t totalSize, uint32_t pageSize);

    void readDirect(void* destination, uint32_t position, uint32_t count) override;
    void mapPage(uint32_t index, const uint8_t*& begin, const uint8_t*& end) override;
    void releasePage(uint32_t) override {}
    uint32_t pageSize() const override { return pageSizeBytes; }
    void describe(String& out) const override;
    uint32_t totalSize() const override { return totalBytes; }

    const uint8_t* const* blocks;
    uint32_t totalBytes;
    uint32_t pageSizeBytes;
};

inline constexpr uint32_t kByteArrayPageSize = 256;

// Reads a byte array (not owned) in pages of 256 bytes.
class ByteArrayPagedInput : public PagedInput {
public:
    explicit ByteArrayPagedInput(const DynamicArray<uint8_t>* bytes) : array(bytes) {}

    void readDirect(void* destination, uint32_t position, uint32_t count) override;
    void mapPage(uint32_t index, const uint8_t*& begin, const uint8_t*& end) override;
    void releasePage(uint32_t) override {}
    uint32_t pageSize() const override { return kByteArrayPageSize; }
    void describe(String& out) const override;
    uint32_t totalSize() const override;

    const DynamicArray<uint8_t>* array;
    uint32_t mappedCount = 0;
};

// Writes into a byte array (not owned) in pages of 256 bytes; the array grows as pages are mapped and
// setLength fixes its final size.
class ByteArrayPagedOutput : public PagedOutput {
public:
    explicit ByteArrayPagedOutput(DynamicArray<uint8_t>* bytes) : array(bytes) {}

    bool setLength(uint32_t bytes) override;
    void reserveLength(uint32_t bytes) override;
    void mapPage(uint32_t index, uint8_t*& begin, uint8_t*& end) override;
    void releasePage(uint32_t) override {}
    uint32_t pageSize() const override { return kByteArrayPageSize; }

    DynamicArray<uint8_t>* array;
    uint32_t mappedCount = 0;
};

// Bulk data kept in a side file beside a package. With keepPathOnly only the path is stored; otherwise
// the whole file is read into a block of its size (a failed read is reported and the block is kept,
// zero-filled).
struct ResourceSideData {
    ResourceSideData(const String& filePath, bool keepPathOnly);
    ~ResourceSideData();
    ResourceSideData(const ResourceSideData&) = delete;
    ResourceSideData& operator=(const ResourceSideData&) = delete;

    uint8_t* data = nullptr;
    uint32_t size = 0;
    String path;
};

} // namespace vireo
