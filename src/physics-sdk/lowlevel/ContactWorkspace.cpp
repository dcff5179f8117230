/*
 * Sets up and grows the buffers that contact generation reuses between queries. The constructor
 * wires the colliders and touch caches to this workspace and its lists, the reserve methods
 * enlarge a buffer when a query needs more, and nextVisitStamp starts a new marking pass without
 * clearing the stamps. Growing discards the old contents, so space has to be reserved before a
 * query fills it, and pointers obtained earlier must be fetched again.
 */
#include "physics-sdk/lowlevel/ContactWorkspace.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cstring>

namespace vireo::physicssdk {

// Has to run before the first reserveWorkspaceHelper, which reads the buffer pointer to decide
// whether there is something to free.
void constructWorkspaceHelper(WorkspaceScratch& record) {
    record.capacity = 0;
    record.used = 0;
    record.marker = kWorkspaceScratchNoMarker;
    record.buffer = nullptr;
    record.zero = 0;
}

bool reserveWorkspaceHelper(WorkspaceScratch& record, uint32_t byteCount) {
    if (record.buffer != nullptr) {
        VIREO_LOWLEVEL_FREE(record.buffer);
    }
    record.capacity = byteCount;
    record.used = 0;
    record.buffer = static_cast<uint8_t*>(VIREO_LOWLEVEL_ALLOCATE(byteCount));
    return true;
}

namespace {

void workspacePointSecondaryCaches(SecondaryMeshQuery& query) {
    // The caches hold the address of the list object, not of its storage, so they stay connected
    // when the list is laid over another buffer.
    query.sphereCache.resultList = &query.resultList;
    query.aabbCache.resultList = &query.resultList;
    query.boxCache.resultList = &query.resultList;
    query.capsuleCache.resultList = &query.resultList;
}

} // namespace

ContactWorkspace::ContactWorkspace(void* owner) : owner(owner) {
    // Colliders and caches keep pointers into this very object, so a workspace must stay at its
    // address; a member-wise copy would still refer to the source.
    boxCollider.owner = this;
    sphereCollider.owner = this;
    capsuleCollider.owner = this;
    aabbCollider.owner = this;
    planesCollider.owner = this;
    meshTouchCache.resultList = &array;
    sphereCache.resultList = &array;
    capsuleCache.resultList = &array;
    aabbCache.resultList = &array;
    planesCache.resultList = &array;
    meshTouchCache.enlargement = kDefaultEnlargement;
    sphereCache.enlargement = kDefaultEnlargement;
    capsuleCache.enlargement = kDefaultEnlargement;
    aabbCache.enlargement = kDefaultEnlargement;
    workspacePointSecondaryCaches(secondaryQuery);
    std::memset(bookkeeping, 0, sizeof(bookkeeping));
    constructWorkspaceHelper(m_scratch);
    reserveWorkspaceHelper(m_scratch, kWorkspaceScratchBytes);
}

ContactWorkspace::~ContactWorkspace() {
    VIREO_LOWLEVEL_FREE(m_words);
    VIREO_LOWLEVEL_FREE(m_scratch.buffer);
    VIREO_LOWLEVEL_FREE(m_visitStamps);
    VIREO_LOWLEVEL_FREE(m_secondWords);
    VIREO_LOWLEVEL_FREE(m_secondResultWords);
    m_visitCapacity = 0;
    m_secondCapacity = 0;
    // The secondary list lies over the buffer just freed: it must not free it again.
    secondaryQuery.resultList.wrap(0, nullptr);
    secondaryQuery.firstList.reset();
    secondaryQuery.secondList.reset();
    scratchList.reset();
    scratchRecords[0].reset();
    scratchRecords[1].reset();
    edgeDirectionsA.release();
    edgeDirectionsB.release();
    sortedTriangles.release();
    sortScratch.release();
    batchTriangles.release();
    polygonRuns.release();
    cacheEntries.release();
}

uint32_t ContactWorkspace::nextVisitStamp() {
    // The unsigned counter wraps to 0 after its largest value. Old entries could then equal a
    // reissued stamp and look visited, so they are cleared and counting restarts at the capacity,
    // which differs from the zeroed entries: with 512 entries the wrapping call returns 512 and
    // the next one 513.
    const uint32_t before = m_visitStamp++;
    if (before == ~uint32_t{0}) {
        if (m_visitCapacity != 0) {
            std::memset(m_visitStamps, 0, sizeof(uint32_t) * m_visitCapacity);
        }
        m_visitStamp = m_visitCapacity;
    }
    return m_visitStamp;
}

void ContactWorkspace::reserveVisitStamps(uint32_t count) {
    if (m_visitCapacity >= count) {
        return;
    }
    // Computed in 64 bits so that the sum cannot wrap before the range check. A count of 100 gives
    // 356, rounded down to 256; a count of 256 gives 512. The result is above the count in each
    // case.
    const uint64_t grown = (uint64_t{count} + kWorkspaceWordGranule) & ~uint64_t{kWorkspaceWordGranule - 1};
    if (grown > ~uint32_t{0}) {
        return;
    }
    auto* stamps = static_cast<uint32_t*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(uint32_t) * grown));
    // Failure is not reported, but the old stamps and capacity are still in place, so
    // visitCapacity shows whether the request was met.
    if (stamps == nullptr) {
        return;
    }
    VIREO_LOWLEVEL_FREE(m_visitStamps);
    std::memset(stamps, 0, sizeof(uint32_t) * grown);
    m_visitStamps = stamps;
    m_visitCapacity = static_cast<uint32_t>(grown);
    // Starting at the non-zero capacity keeps the zeroed entries from reading as marked.
    m_visitStamp = m_visitCapacity;
}

void ContactWorkspace::reserveSecondBuffers(uint32_t count) {
    if (m_secondCapacity < count) {
        workspaceGrowSecondBuffers(count);
    }
    // Runs even when nothing grew, so each call empties the secondary result list. Without a
    // buffer the list gets capacity 0 and cannot claim storage that does not exist.
    secondaryQuery.resultList.wrap(m_secondResultWords != nullptr ? m_secondCapacity : 0,
                                   m_secondResultWords);
    workspacePointSecondaryCaches(secondaryQuery);
}

// Both buffers are made before either old one goes, so a failure leaves the pair as it was.
void ContactWorkspace::workspaceGrowSecondBuffers(uint32_t count) {
    // A count of 300 gives 556, rounded down to 512 words for each buffer.
    const uint64_t grown = (uint64_t{count} + kWorkspaceWordGranule) & ~uint64_t{kWorkspaceWordGranule - 1};
    if (grown > ~uint32_t{0}) {
        return;
    }
    const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(grown);
    auto* words = static_cast<uint32_t*>(VIREO_LOWLEVEL_ALLOCATE(bytes));
    auto* results = static_cast<uint32_t*>(VIREO_LOWLEVEL_ALLOCATE(bytes));
    if (words == nullptr || results == nullptr) {
        VIREO_LOWLEVEL_FREE(words);
        VIREO_LOWLEVEL_FREE(results);
        return;
    }
    // The secondary list may lie over the old result buffer: it lets go of it before the buffer goes.
    secondaryQuery.resultList.wrap(0, nullptr);
    VIREO_LOWLEVEL_FREE(m_secondWords);
    VIREO_LOWLEVEL_FREE(m_secondResultWords);
    m_secondWords = words;
    m_secondResultWords = results;
    // One capacity describes both buffers, so it changes only once both have been replaced.
    m_secondCapacity = static_cast<uint32_t>(grown);
}

void ContactWorkspace::reserveWords(uint32_t minimumCount) {
    if (minimumCount <= m_wordCapacity) {
        return;
    }
    // The next multiple of the granule above the count (a count of 256 gets 512).
    const uint32_t capacity = (minimumCount + kWorkspaceWordGranule) & ~(kWorkspaceWordGranule - 1);
    // The old words go here, so a pointer taken from words() before a growing call must not be
    // used after it.
    VIREO_LOWLEVEL_FREE(m_words);
    m_words = static_cast<uint32_t*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(uint32_t) * capacity));
    std::memset(m_words, 0, sizeof(uint32_t) * capacity);
    m_wordCapacity = capacity;
    m_wordCount = capacity;
}

} // namespace vireo::physicssdk
