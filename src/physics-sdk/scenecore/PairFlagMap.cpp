/*
 * Looks pairs up by linear search over a compact array, so the cost of a search grows with the
 * entry count. Keys are put in ascending order on storing and searching alike, which makes (7, 3)
 * and (3, 7) the same entry.
 */
#include "physics-sdk/scenecore/PairFlagMap.h"

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstring>
#include <utility>

namespace vireo::physicssdk {

namespace {
// Memory tag of a pair-flag map's entries.
constexpr int32_t kPhysicsTagPairFlagMap = 0;
constexpr uint32_t kPairFlagMapFirstCapacity = 8;
} // namespace

int32_t PairFlagMap::positionOf(uint16_t a, uint16_t b) const {
    if (a > b) {
        std::swap(a, b);
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_entries[i].first == a && m_entries[i].second == b) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool PairFlagMap::set(uint16_t a, uint16_t b, uint32_t flags) {
    const int32_t position = positionOf(a, b);
    if (position >= 0) {
        m_entries[position].flags = flags;
        return true;
    }
    if (m_count == m_capacity) {
        // Capacity goes 0, 8, 16, 32; the old array stays in place until the new one is allocated,
        // so a failure leaves the map as it was.
        const uint32_t capacity = m_capacity == 0 ? kPairFlagMapFirstCapacity : 2 * m_capacity;
        auto* grown = static_cast<PairFlagEntry*>(
            physicsAllocate(capacity * sizeof(PairFlagEntry), kPhysicsTagPairFlagMap));
        if (grown == nullptr) {
            return false;
        }
        if (m_count > 0) {
            std::memcpy(grown, m_entries, m_count * sizeof(PairFlagEntry));
        }
        physicsFreeIfSet(m_entries);
        m_entries = grown;
        m_capacity = capacity;
    }
    m_entries[m_count++] = {a < b ? a : b, a < b ? b : a, flags};
    return true;
}

bool PairFlagMap::erase(uint16_t a, uint16_t b) {
    const int32_t position = positionOf(a, b);
    if (position < 0) {
        return false;
    }
    eraseAt(static_cast<uint32_t>(position));
    return true;
}

void PairFlagMap::eraseAt(uint32_t position) {
    // Erasing position 1 of 5 moves entry 4 there and leaves 4 entries. A caller erasing during a
    // walk must look at the same position again.
    m_entries[position] = m_entries[--m_count];
}

void PairFlagMap::release() {
    physicsFreeIfSet(m_entries);
    m_entries = nullptr;
    m_count = 0;
    m_capacity = 0;
}

} // namespace vireo::physicssdk
