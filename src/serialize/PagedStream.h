#pragma once
// Paged byte sources and sinks and the cursors that read and write them. Every stream of serialized data
// runs through a cursor: transfers try the inline fast path on the mapped page first (a compare, a copy
// and a pointer increment) and call the cursor's slow operations only when a value crosses a page edge,
// the cursor has left its page, or a bulk copy is asked for. Positions are absolute byte offsets in the
// source: page index times page size plus the offset inside the page.

#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vireo {

struct ResourceSideData;

// A read-only byte source that hands out one page at a time. The defaults of the operations a source
// does not implement report an error and yield 0 (an empty page, no bytes).
class PagedInput {
public:
    PagedInput() = default;
    PagedInput(const PagedInput&) = delete;
    PagedInput& operator=(const PagedInput&) = delete;
    virtual ~PagedInput();

    // Copies count bytes that start at position straight into destination, without mapping pages.
    virtual void readDirect(void* destination, uint32_t position, uint32_t count);
    // Makes page index available as [begin, end); the last page of a source is shorter than the page
    // size, and a page past the end is empty. Every mapPage is paired with one releasePage.
    virtual void mapPage(uint32_t index, const uint8_t*& begin, const uint8_t*& end);
    virtual void releasePage(uint32_t index);
    // Bytes per page; constant for the life of the source.
    virtual uint32_t pageSize() const;
    // A text naming the source, for error messages.
    virtual void describe(String& out) const;
    virtual uint32_t totalSize() const;
    // Advice for a source that reads ahead: a large read will take the bytes from end on straight into its
    // destination, so reading ahead should stop there. kPagedInputNoReadAheadLimit lifts the advice. The
    // default ignores it.
    virtual void limitReadAhead(uint32_t end);
};

inline constexpr uint32_t kPagedInputNoReadAheadLimit = 0xffffffffu;
// The most bytes a source can give: its positions and its size are 32-bit.
inline constexpr uint64_t kPagedInputMaxBytes = 0xffffffffu;

// A byte sink that grows page by page.
class PagedOutput {
public:
    PagedOutput() = default;
    PagedOutput(const PagedOutput&) = delete;
    PagedOutput& operator=(const PagedOutput&) = delete;
    virtual ~PagedOutput();

    // Fixes the final length of the written data.
    virtual bool setLength(uint32_t bytes);
    // Tells the sink how many bytes are about to be written so that it can make room once; the cursors
    // never call it.
    virtual void reserveLength(uint32_t bytes);
    // Makes page index writable as [begin, end), growing the sink as needed.
    virtual void mapPage(uint32_t index, uint8_t*& begin, uint8_t*& end);
    virtual void releasePage(uint32_t index);
    virtual uint32_t pageSize() const;
};

// Data that stays in a package's side file and is read later by its user.
struct StreamingReference {
    uint32_t offset = 0;
    uint32_t size = 0;
    String path;
};

// A page a read cursor left mapped when it closed, for the next cursor over the same source to open on
// (objects read one after another mostly start on the page the previous one ended on). Whoever keeps one
// releases it (StreamReadCursor::releaseKeptPage) before the source goes.
struct KeptReadPage {
    PagedInput* source = nullptr;
    int32_t index = -1;
    uint32_t pageSize = 0;
    // The page's bytes as the source mapped them.
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
};

// Reads a bounded region of a PagedInput. Every position check is made here; the first failing check
// reports each limit it finds violated and makes the cursor failed for good, after which every read (the
// inline paths included) delivers zero bytes and nothing more is reported.
class StreamReadCursor {
public:
    StreamReadCursor() = default;
    StreamReadCursor(const StreamReadCursor&) = delete;
    StreamReadCursor& operator=(const StreamReadCursor&) = delete;

    // The side-data records of the package being read (any may be null).
    void setSideData(ResourceSideData* first, ResourceSideData* second, ResourceSideData* third);
    // Maps the page of start and places the cursor there; the region is [start, start + length).
    void open(PagedInput* source, uint32_t regionStart, uint32_t regionLength);
    void seek(uint32_t position);
    // Reports each limit that [position, position + count) violates, unless the cursor has failed already.
    void checkRange(uint32_t position, uint32_t count);
    void skip(uint32_t count);
    // Slow path of the inline reads: a small value that straddles at most one page edge.
    void readBytes(void* destination, uint32_t count);
    // Bulk read of any size; whole pages go through the source's readDirect.
    void readBlock(void* destination, uint32_t count);
    // Next multiple of 4 of the absolute position (pages are multiples of 4 bytes). No check, no mapping.
    void align() { cursor += (4 - static_cast<uint32_t>(cursor - pageBegin) % 4) % 4; }
    // Releases the mapped page and returns the position reached (checked against the region first).
    uint32_t close();
    // open, taking over kept when it holds the page of start (the cursor's close releases or keeps it in
    // turn); a kept page of another page or source is released first. kept is empty afterwards.
    void openOnKeptPage(KeptReadPage& kept, PagedInput* source, uint32_t regionStart, uint32_t regionLength);
    // close, except that the mapped page goes to kept instead of being released (a failed cursor releases
    // it). kept must be empty.
    uint32_t closeKeepingPage(KeptReadPage& kept);
    static void releaseKeptPage(KeptReadPage& kept);
    // With a current side-data record: its data plus offset; without one: reports and returns null.
    const uint8_t* residentPointer(uint32_t offset, uint32_t size);
    // Fills a reference to data that stays in the current side-data record's file; false (and a report)
    // when there is no current record.
    bool makeStreamingReference(uint32_t offset, uint32_t size, StreamingReference& out);

    uint32_t position() const {
        return static_cast<uint32_t>(static_cast<int64_t>(pageIndex) * pageSize + (cursor - pageBegin));
    }
    // Bytes between the position and the end of the region (0 when the position lies beyond it).
    uint32_t remainingBytes() const;
    // Whether count bytes are present from the position on, inside the region and the source. When they
    // are not, the shortfall is reported (once per cursor, as every range failure) and false is returned.
    // Counts read from the stream are checked with it before anything is allocated for them.
    bool requireBytes(uint64_t count);
    bool hasFailed() const { return failed != 0; }

    // Inline fast path of a read of n bytes (n = 1, 2, 4 or 8).
    template <size_t N> void readInline(void* destination) {
        // Read once, stored after the copy (which may alias any member): see writeInline.
        const uint8_t* at = cursor;
        if (at + N <= pageEnd) {
            std::memcpy(destination, at, N);
            cursor = at + N;
        } else {
            readBytes(destination, N);
        }
    }
    // The same for a value of its own type. The value is stored through its own type, which the compiler
    // knows cannot alias the cursor's fields: a run of reads into an array keeps the cursor in a register
    // instead of storing and reloading it around every element.
    template <typename T> void readInlineValue(T& value) {
        if (cursor + sizeof(T) <= pageEnd) {
            T read;
            std::memcpy(&read, cursor, sizeof(T));
            cursor += sizeof(T);
            value = read;
        } else {
            readBytes(&value, sizeof(T));
        }
    }

    // Fields, in the order the transfers rely on. cursor may lie outside [pageBegin, pageEnd) after an
    // alignment or a bulk read; the next slow operation maps the right page.
    const uint8_t* cursor = nullptr;
    const uint8_t* pageBegin = nullptr;
    const uint8_t* pageEnd = nullptr;
    PagedInput* source = nullptr;
    int32_t pageIndex = -1;
    uint32_t pageSize = 0;
    uint32_t regionStart = 0;
    uint32_t regionEnd = 0;
    uint8_t failed = 0;
    // The side-data record the next bulk transfer reads from; the transfer that consumes it clears it.
    ResourceSideData* currentSideData = nullptr;
    ResourceSideData* sideData[3] = {nullptr, nullptr, nullptr};
    // The end of the mapped page as the source gave it (pageEnd stops at the region end).
    const uint8_t* pageMappedEnd = nullptr;

private:
    void mapCurrentPage();
    // [position, end) lies within the bytes the source mapped for the current page.
    bool insideMappedPage(uint32_t position, uint64_t end) const;
    // Clips the mapped page [begin, end) to the region and makes it the current page.
    void placeMappedPage(const uint8_t* begin, const uint8_t* end);
    void markFailed();
    void reportRangeViolation(uint64_t end, const char* relation, uint64_t limit, int line);
};

// Appends to a PagedOutput. The cursor never rests on the end of a mapped page: a write that ends exactly
// there maps the next page before it returns.
class StreamWriteCursor {
public:
    StreamWriteCursor() = default;
    StreamWriteCursor(const StreamWriteCursor&) = delete;
    StreamWriteCursor& operator=(const StreamWriteCursor&) = delete;

    // Maps page 0 of the sink and places the cursor at its start.
    void open(PagedOutput* sink);
    uint32_t position() const {
        return static_cast<uint32_t>(static_cast<int64_t>(pageIndex) * sinkPageSize + (cursor - pageBegin));
    }
    // Slow path of the inline writes: at most one page.
    void writeBytes(const void* bytes, uint32_t count);
    // Bulk write of any size.
    void writeBlock(const void* bytes, uint32_t count);
    // Zero bytes up to the next multiple of 4 (pages are multiples of 4, so the offset in the page tells).
    void align() {
        if (((cursor - pageBegin) & 3) != 0) {
            padToWord();
        }
    }
    // Releases the mapped page and fixes the sink's length at the position; the sink's answer.
    bool finish();

    // Inline fast path of a write of n bytes (strict test: see the class comment).
    template <size_t N> void writeInline(const void* bytes) {
        // The cursor is read once and stored after the copy: the byte copy may alias any member, so a
        // cursor advanced after it would be reloaded from memory, chaining every write to the one before.
        uint8_t* at = cursor;
        if (at + N < pageEnd) {
            std::memcpy(at, bytes, N);
            cursor = at + N;
        } else {
            writeBytes(bytes, N);
        }
    }

    uint8_t* cursor = nullptr;
    uint8_t* pageBegin = nullptr;
    uint8_t* pageEnd = nullptr;
    int32_t pageIndex = -1;
    PagedOutput* sink = nullptr;
    // The sink's page size, kept so that position() makes no virtual call.
    uint32_t sinkPageSize = 0;

private:
    void mapCurrentPage();
    void padToWord();
};

// Copies [position, position + count) of any source page by page (maps, copies, releases).
void copyFromPagedInput(PagedInput& source, void* destination, uint32_t position, uint32_t count);

} // namespace vireo
