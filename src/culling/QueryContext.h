#pragma once
// QueryContext: the scope of one visibility query. Opening it lends the query the whole free space of the
// runtime's scratch arena, masks the SSE floating-point exceptions and takes a small statistics block;
// closing it reports the statistics, gives the space back and restores the exception masks. Queries take
// every temporary table from this space by bumping its cursor and give it back in reverse order: nothing in
// a query calls the heap. ResultList, the index list every query hands back, lives here too.

#include <cstddef>
#include <cstdint>

namespace vireo {

struct VisibilityRuntime;

// Query results (the context's error code).
inline constexpr int32_t kQueryOk = 0;
inline constexpr int32_t kQueryErrorOutOfSpace = 2;
inline constexpr int32_t kQueryErrorBadArgument = 3;
inline constexpr int32_t kQueryErrorNoStartCell = 5;
inline constexpr int32_t kQueryErrorNoData = 6;
inline constexpr int32_t kQueryErrorZoneWithoutCells = 7;

// Query flags.
inline constexpr uint32_t kQueryFlagDrawSpheres = 0x1;
inline constexpr uint32_t kQueryFlagNearQuadStart = 0x2;
inline constexpr uint32_t kQueryFlagRayCast = 0x4;
inline constexpr uint32_t kQueryFlagDrawStartCells = 0x10;
inline constexpr uint32_t kQueryFlagDrawPortals = 0x20;
inline constexpr uint32_t kQueryFlagDrawDepthGrid = 0x40;
inline constexpr uint32_t kQueryFlagDrawObjects = 0x80;
inline constexpr uint32_t kQueryFlagDrawFrustum = 0x200;
inline constexpr uint32_t kQueryFlagReportStatistics = 0x400;

// The six SSE exception-mask bits of MXCSR.
inline constexpr uint32_t kQueryExceptionMasks = 0x1F80;

// A bump allocator over a byte range; a context's space has the same shape with the runtime's arena as its
// parent.
struct ScratchArena {
    ScratchArena* parent;
    uint8_t* begin;
    uint8_t* end;
    uint8_t* top;
    size_t capacity;
};

// The old top, or null (top unchanged) when top + size rounded up to 16 passes the end.
void* allocateAligned16(ScratchArena& arena, size_t size);

// The counters of one query; -1 is unset.
enum QueryCounter : int32_t {
    kQueryCounterZones = 0,
    kQueryCounterPortalsPassed = 1,
    kQueryCounterPortalsToOtherZones = 2,
    kQueryCounterCellsCompleted = 3,
    kQueryCounterCellsFirst = 4,
    kQueryCounterPreScanStopped = 5,
    kQueryCounterCellsRequeued = 6,
    kQueryCounterObjectsTested = 7,
    kQueryCounterObjectsVisible = 8,
    kQueryCounterObjectsOutsideView = 9,
    kQueryCounterObjectsOutOfRange = 10,
    kQueryCounterCount = 11,
};

struct QueryStatistics {
    int32_t counters[kQueryCounterCount];
};

struct QueryContext {
    VisibilityRuntime* runtime;
    ScratchArena space;
    int32_t reserved;
    int32_t errorCode;
    uint32_t flags;
    int32_t* restoreTarget;
    int32_t restoreValue;
    int32_t firstId;
    int32_t nextId;
    uint32_t savedMasks;
    int32_t zero;
    QueryStatistics* statistics;

    void open(void* runtimeHandle, uint32_t queryFlags);
    void close();

    // size rounded up to 16 bytes at the cursor, no header; null when it would pass the end.
    void* allocateBlock(size_t size);
    // A table of words behind a header word (the count) 16 bytes ahead; null when it does not fit.
    uint32_t* allocateTable(uint32_t words);
    void releaseBlock(void* block) { space.top = static_cast<uint8_t*>(block); }
    void releaseTable(uint32_t* table) { space.top = reinterpret_cast<uint8_t*>(table) - 16; }
    // Sets the first error only.
    void fail(int32_t code) {
        if (errorCode == 0) {
            errorCode = code;
        }
    }
    // Counts one event: an unset counter becomes 1.
    void count(QueryCounter counter) {
        if (statistics != nullptr) {
            int32_t& value = statistics->counters[counter];
            value = value < 0 ? 1 : value + 1;
        }
    }
    int32_t takeId() { return nextId++; }
};

// An index list a query writes: entries past the capacity are counted but not written, so a count above
// the capacity at the end means the list overflowed.
struct ResultList {
    int32_t* data = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

    // Stores the three words at the handle rounded up to 4; a null handle is left alone.
    static ResultList* init(void* handle, int32_t* data, int32_t capacity, int32_t count);
    static void setCount(void* handle, int32_t count);

    void append(int32_t value) {
        if (count < capacity) {
            data[count] = value;
        }
        ++count;
    }
    void setCount(int32_t value) { count = value; }
    int32_t writtenCount() const { return count < capacity ? count : capacity; }
};

// The record of a handle: the address rounded up to 4 (null stays null).
ResultList* resultListAt(const void* handle);
int32_t* resultListData(const void* handle);
// min(count, capacity) of the record at the handle.
int32_t minResultCount(const void* handle);
inline int32_t minResultCount(const ResultList& list) {
    return list.writtenCount();
}

template <typename T> T* visibilityAlignHandle(const void* handle, uintptr_t alignment) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    return reinterpret_cast<T*>((value + alignment - 1) & ~(alignment - 1));
}

// Masks every SSE exception for a scope and restores the previous mask bits.
class QueryExceptionMaskScope {
public:
    QueryExceptionMaskScope();
    ~QueryExceptionMaskScope();
    QueryExceptionMaskScope(const QueryExceptionMaskScope&) = delete;
    QueryExceptionMaskScope& operator=(const QueryExceptionMaskScope&) = delete;

private:
    uint32_t m_saved;
};

uint32_t queryMaskExceptions();
void queryRestoreExceptions(uint32_t saved);

} // namespace vireo
