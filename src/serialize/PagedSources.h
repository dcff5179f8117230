#pragma once
// The concrete paged sources and sinks: a file read through a small least-recently-used page cache, a
// list of equally sized memory blocks, and a byte array read or written in pages of 256 bytes.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "serialize/PagedStream.h"

#include <cstdint>

namespace vireo {

struct PageCacheEntry {
    uint8_t* buffer = nullptr;
    uint32_t pageIndex = 0;
    int32_t refCount = 0;
    uint32_t lastUse = 0;
    // The read-ahead window whose bytes the page borrows (buffer points into it); null when buffer is the
    // page's own.
    const uint8_t* window = nullptr;
};

// A file on disk. At most maxCachedPages unmapped pages stay cached; mapped pages are never evicted, so
// the cache may grow beyond the limit while many are mapped. A file that cannot be opened or read
// delivers zero bytes.
//
// Reading in order is served from a read-ahead window: once a page miss or a small direct read starts where
// the previous one ended, the file is read in large aligned pieces (up to kFileReadAheadBytes) into the
// window, and the pages and direct reads it covers are copied out of it, instead of one system call per
// page. A read of bytes the window holds takes them from it, so no byte of a file read in order is read
// from the file twice, and a page the window holds whole is handed out from the window without a copy. A
// window whose pages are still mapped when reading moves on is kept until they are released.
inline constexpr uint32_t kFileReadAheadBytes = 262144;
// Reads of at least this many bytes bypass the window.
inline constexpr uint32_t kFileDirectReadBytes = 65536;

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
    // Window fills stop at end (unless the read that fills it needs more, or end lies behind it).
    void limitReadAhead(uint32_t end) override { readAheadEnd = end; }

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
    // Copies what the window holds of [position, position + count) from position on; the bytes copied.
    size_t copyFromWindow(uint8_t* destination, uint64_t position, uint32_t count) const;
    // Fills the window from position on (aligned down to the window's alignment), at least up to neededEnd
    // and otherwise no further than the read-ahead limit; false without memory.
    bool fillWindow(uint64_t position, uint64_t neededEnd);
    // Points entry at the window's bytes of the page [pageStart, pageStart + valid) when the window holds
    // them whole (filling it first when the page continues the reading order); false when it does not.
    bool borrowFromWindow(uint64_t pageStart, uint32_t valid, PageCacheEntry& entry);
    // Removes the cached pages that borrow from the window and are not mapped.
    void dropUnmappedWindowPages();
    // Notes that a cached page borrowing from a window left the cache; frees a replaced window that no page
    // borrows from any more.
    void forgetWindowPage(const PageCacheEntry& entry);

    // The page looked up last: objects read one after another mostly stay on one page.
    TreeMap<uint32_t, PageCacheEntry>::iterator recentPage;
    bool hasRecentPage = false;
    // The read-ahead window: windowBytes bytes of the file from windowStart (allocated on first use).
    uint8_t* window = nullptr;
    uint64_t windowStart = 0;
    uint32_t windowBytes = 0;
    // Cached pages that borrow from the window.
    uint32_t windowPages = 0;
    // Windows replaced while pages borrowing from them were mapped, with the count of such cached pages.
    struct RetiredWindow {
        uint8_t* bytes;
        uint32_t pages;
    };
    DynamicArray<RetiredWindow> retiredWindows{kMemLabelPageCache};
    // Where window fills stop (limitReadAhead).
    uint64_t readAheadEnd = kPagedInputNoReadAheadLimit;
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
