/*
 * Manages the scratch space and floating-point state of a visibility query, and reaches result
 * lists through raw handles. open takes a range from the parent arena by moving its top past it,
 * and close moves the top back, which ends the life of every block taken in between. Each open
 * therefore needs one close, in reverse order, and on the same thread because the SSE control
 * register belongs to the thread.
 */
#include "culling/QueryContext.h"

#include "culling/VisibilityRuntime.h"

#include <xmmintrin.h>

namespace vireo {

namespace {

inline constexpr uint32_t kQueryStatisticsWords = kQueryCounterCount;
// Holds a 16-byte header and 11 four-byte counters, 60 bytes rounded up to a multiple of 16.
inline constexpr size_t kQueryStatisticsBlockBytes = 64;

// The names under which the reported counters go to the diagnostics sink.
struct QueryReportedCounter {
    QueryCounter counter;
    const char* name;
};
constexpr QueryReportedCounter kQueryReportedCounters[] = {
    {kQueryCounterZones, "visibility zones traversed"},
    {kQueryCounterPortalsPassed, "visibility portals passed"},
    {kQueryCounterPortalsToOtherZones, "visibility portals into other zones"},
    {kQueryCounterCellsCompleted, "visibility cells completed"},
    {kQueryCounterCellsRequeued, "visibility cells queued again"},
};

size_t queryRoundUp16(size_t size) {
    return (size + 15u) & ~size_t{15};
}

} // namespace

uint32_t queryMaskExceptions() {
    const uint32_t csr = _mm_getcsr();
    _mm_setcsr(csr | kQueryExceptionMasks);
    // Only the mask bits are returned, so the restore can OR them in. A nested call returns them
    // all set, and its restore changes nothing.
    return csr & kQueryExceptionMasks;
}

void queryRestoreExceptions(uint32_t saved) {
    // Replaces just the mask bits; the rounding mode and the exception flags raised meanwhile stay
    // as they are.
    _mm_setcsr((_mm_getcsr() & ~kQueryExceptionMasks) | saved);
}

QueryExceptionMaskScope::QueryExceptionMaskScope() : m_saved(queryMaskExceptions()) {}

QueryExceptionMaskScope::~QueryExceptionMaskScope() {
    queryRestoreExceptions(m_saved);
}

void* allocateAligned16(ScratchArena& arena, size_t size) {
    if (arena.top == nullptr) {
        return nullptr;
    }
    // Rounds the size, not the address, so blocks are 16-byte aligned only if the arena's top
    // started out that way. A request for 20 bytes moves the top by 32.
    const size_t rounded = queryRoundUp16(size);
    if (rounded > static_cast<size_t>(arena.end - arena.top)) {
        return nullptr;
    }
    void* block = arena.top;
    arena.top += rounded;
    return block;
}

void QueryContext::open(void* runtimeHandle, uint32_t queryFlags) {
    runtime = visibilityRuntimeAt(runtimeHandle);
    ScratchArena* parent = runtime->arenaLink;
    space.parent = parent;
    const ptrdiff_t room = parent->end - parent->top - 16;
    if (parent->top == nullptr || room < 0) {
        space.begin = space.top = space.end = nullptr;
        space.capacity = 0;
    } else {
        // Whole 16-byte steps, with at least 16 bytes left to the parent. Of 1000 free bytes, 984
        // remain after the reserve and 976 are lent.
        const size_t size = static_cast<size_t>(room) & ~size_t{15};
        space.begin = space.top = parent->top;
        space.end = space.begin + size;
        space.capacity = size;
        parent->top = space.end;
    }
    reserved = 0;
    errorCode = 0;
    // The rest of the setup also runs when no space was lent: allocations then return null and
    // statistics stays null, but the masks are changed and close is still due.
    flags = queryFlags;
    restoreTarget = nullptr;
    restoreValue = -1;
    firstId = nextId = runtime->idRecord[1];
    savedMasks = queryMaskExceptions();
    zero = 0;
    statistics = nullptr;
    if (space.top != nullptr && kQueryStatisticsBlockBytes <= static_cast<size_t>(space.end - space.top)) {
        uint8_t* block = space.top;
        space.top += kQueryStatisticsBlockBytes;
        *reinterpret_cast<uint32_t*>(block) = kQueryStatisticsWords;
        // Same layout as allocateTable: the word count in front, the data 16 bytes behind it.
        statistics = reinterpret_cast<QueryStatistics*>(block + 16);
        for (int32_t& counter : statistics->counters) {
            counter = -1;
        }
    }
}

void QueryContext::close() {
    // Reporting has to come first, as the counters live in the space given back below. Counters
    // still at -1 are left out.
    if (runtime->sink != nullptr && (flags & kQueryFlagReportStatistics) != 0 && statistics != nullptr) {
        for (const QueryReportedCounter& reported : kQueryReportedCounters) {
            const int32_t value = statistics->counters[reported.counter];
            if (value >= 0) {
                runtime->sink->reportStatistic(reported.name, value);
            }
        }
    }
    if (statistics != nullptr) {
        // The statistics are the first block taken, so rewinding to their header drops all later
        // blocks too.
        space.top = reinterpret_cast<uint8_t*>(statistics) - 16;
    }
    queryRestoreExceptions(savedMasks);
    if (restoreTarget != nullptr) {
        restoreTarget[1] = restoreValue;
    }
    if (space.parent != nullptr && space.begin != nullptr) {
        space.parent->top = space.begin;
    }
}

void* QueryContext::allocateBlock(size_t size) {
    return allocateAligned16(space, size);
}

uint32_t* QueryContext::allocateTable(uint32_t words) {
    // The size_t arithmetic keeps large word counts from wrapping in 32 bits. Five words need 36
    // bytes and take 48; the contents are not cleared.
    auto* block = static_cast<uint8_t*>(allocateAligned16(space, 16u + size_t{words} * 4u));
    if (block == nullptr) {
        return nullptr;
    }
    *reinterpret_cast<uint32_t*>(block) = words;
    return reinterpret_cast<uint32_t*>(block + 16);
}

ResultList* ResultList::init(void* handle, int32_t* data, int32_t capacity, int32_t count) {
    // The handle is rounded up to the record's alignment, so its storage needs room for that
    // padding. Every accessor rounds the same way and reaches the same record.
    ResultList* list = resultListAt(handle);
    if (list != nullptr) {
        list->data = data;
        list->capacity = capacity;
        list->count = count;
    }
    return list;
}

void ResultList::setCount(void* handle, int32_t count) {
    // Unlike init, this and the accessors that read the record do not check for null, so the
    // handle must be a real one.
    resultListAt(handle)->count = count;
}

ResultList* resultListAt(const void* handle) {
    return visibilityAlignHandle<ResultList>(handle, alignof(ResultList));
}

int32_t* resultListData(const void* handle) {
    return resultListAt(handle)->data;
}

int32_t minResultCount(const void* handle) {
    return resultListAt(handle)->writtenCount();
}

} // namespace vireo
