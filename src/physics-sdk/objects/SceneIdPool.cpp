#include "physics-sdk/objects/SceneIdPool.h"

namespace vireo::physicssdk {

uint32_t IdPool::allocate() {
    if (m_freed.empty()) {
        return m_issued++;
    }
    uint32_t smallest = 0;
    for (uint32_t i = 1; i < m_freed.size(); ++i) {
        if (m_freed[i] < m_freed[smallest]) {
            smallest = i;
        }
    }
    const uint32_t id = m_freed[smallest];
    m_freed.removeSwapAt(smallest);
    return id;
}

void IdPool::free(uint32_t id) {
    m_freed.pushBack(id);
}

int64_t IdPool::highestInUse() const {
    for (int64_t id = static_cast<int64_t>(m_issued) - 1; id >= 0; --id) {
        bool isFree = false;
        for (uint32_t i = 0; i < m_freed.size() && !isFree; ++i) {
            isFree = m_freed[i] == static_cast<uint32_t>(id);
        }
        if (!isFree) {
            return id;
        }
    }
    return -1;
}

} // namespace vireo::physicssdk
