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
    std::memset(bookkeeping, 0, sizeof(bookkeeping));
    constructWorkspaceHelper(m_scratch);
    reserveWorkspaceHelper(m_scratch, kWorkspaceScratchBytes);
}

ContactWorkspace::~ContactWorkspace() {
    VIREO_LOWLEVEL_FREE(m_words);
    VIREO_LOWLEVEL_FREE(m_scratch.buffer);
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
