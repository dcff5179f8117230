#include "physics-sdk/lowlevel/ContactWorkspace.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cstring>

namespace vireo::physicssdk {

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

ContactWorkspace::ContactWorkspace() {
    boxCollider.owner = this;
    sphereCollider.owner = this;
    capsuleCollider.owner = this;
    aabbCollider.owner = this;
    meshTouchCache.resultList = &array;
    std::memset(bookkeeping, 0, sizeof(bookkeeping));
    constructWorkspaceHelper(m_scratch);
    reserveWorkspaceHelper(m_scratch, kWorkspaceScratchBytes);
}

ContactWorkspace::~ContactWorkspace() {
    VIREO_LOWLEVEL_FREE(m_words);
    VIREO_LOWLEVEL_FREE(m_scratch.buffer);
    VIREO_LOWLEVEL_FREE(m_visitStamps);
    edgeDirectionsA.release();
    edgeDirectionsB.release();
    sortedTriangles.release();
    sortScratch.release();
    batchTriangles.release();
    polygonRuns.release();
    cacheEntries.release();
}

uint32_t ContactWorkspace::nextVisitStamp() {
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
    const uint64_t grown = (uint64_t{count} + kWorkspaceWordGranule) & ~uint64_t{kWorkspaceWordGranule - 1};
    if (grown > ~uint32_t{0}) {
        return;
    }
    auto* stamps = static_cast<uint32_t*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(uint32_t) * grown));
    if (stamps == nullptr) {
        return;
    }
    VIREO_LOWLEVEL_FREE(m_visitStamps);
    std::memset(stamps, 0, sizeof(uint32_t) * grown);
    m_visitStamps = stamps;
    m_visitCapacity = static_cast<uint32_t>(grown);
    m_visitStamp = m_visitCapacity;
}

void ContactWorkspace::reserveWords(uint32_t minimumCount) {
    if (minimumCount <= m_wordCapacity) {
        return;
    }
    // The next multiple of the granule above the count (a count of 256 gets 512).
    const uint32_t capacity = (minimumCount + kWorkspaceWordGranule) & ~(kWorkspaceWordGranule - 1);
    VIREO_LOWLEVEL_FREE(m_words);
    m_words = static_cast<uint32_t*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(uint32_t) * capacity));
    std::memset(m_words, 0, sizeof(uint32_t) * capacity);
    m_wordCapacity = capacity;
    m_wordCount = capacity;
}

} // namespace vireo::physicssdk
