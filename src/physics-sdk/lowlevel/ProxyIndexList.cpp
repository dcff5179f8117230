/*
 * Keeps a small set of 16-bit indices in two inline slots, and moves them to a small-block array
 * once both slots are taken and another index arrives. The fields m_first and m_second serve both
 * forms, so m_items has to be tested before either is read. An array that fills is replaced by one
 * twice as large. Removing and clearing keep the array; only release() brings the list back to its
 * inline form.
 */
#include "physics-sdk/lowlevel/ProxyIndexList.h"

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The capacity is held in a uint16_t, where the next doubling, 0x10000, would be cut to 0.
constexpr uint32_t kProxyIndexLargestCapacity = 0x8000;

// Allocating and freeing both take their size from here, because smallBlockFree finds the pool by
// size: 4 entries are 8 bytes and 16 entries 32, while 32 entries take 64 bytes and go to the
// layer's hooks.
size_t proxyIndexArrayBytes(uint32_t capacity) {
    return static_cast<size_t>(capacity) * sizeof(uint16_t);
}

} // namespace

void ProxyIndexList::add(uint16_t index) {
    VIREO_ASSERT(index != kProxyIndexEmpty, "0xffff marks an empty slot and is never stored");
    if (m_items != nullptr) {
        if (m_first == m_second) {
            grow();
        }
        m_items[m_first++] = index;
        return;
    }
    if (m_first == kProxyIndexEmpty) {
        m_first = index;
        return;
    }
    if (m_second == kProxyIndexEmpty) {
        m_second = index;
        return;
    }
    auto* items = static_cast<uint16_t*>(smallBlockAllocate(proxyIndexArrayBytes(kProxyIndexFirstCapacity)));
    // Both slots are copied before m_first and m_second change meaning to count 3 and capacity 4.
    items[0] = m_first;
    items[1] = m_second;
    items[2] = index;
    m_items = items;
    m_first = 3;
    m_second = kProxyIndexFirstCapacity;
}

void ProxyIndexList::grow() {
    const uint32_t oldCapacity = m_second;
    const uint32_t newCapacity = oldCapacity * 2;
    VIREO_ASSERT(newCapacity <= kProxyIndexLargestCapacity, "proxy index lists stay short");
    auto* items = static_cast<uint16_t*>(smallBlockAllocate(proxyIndexArrayBytes(newCapacity)));
    // Only the m_first entries in use are copied, and before the free, which overwrites the start
    // of a pooled block.
    std::memcpy(items, m_items, proxyIndexArrayBytes(m_first));
    smallBlockFree(m_items, proxyIndexArrayBytes(oldCapacity));
    m_items = items;
    m_second = static_cast<uint16_t>(newCapacity);
}

void ProxyIndexList::remove(uint16_t index) {
    if (m_items != nullptr) {
        for (uint16_t i = 0; i < m_first; ++i) {
            if (m_items[i] == index) {
                m_items[i] = m_items[m_first - 1];
                --m_first;
                return;
            }
        }
        return;
    }
    if (m_first == index) {
        m_first = kProxyIndexEmpty;
    } else if (m_second == index) {
        m_second = kProxyIndexEmpty;
    }
}

void ProxyIndexList::addAll(const ProxyIndexList& other) {
    other.forEach([this](uint16_t index) { add(index); });
}

void ProxyIndexList::removeAll(const ProxyIndexList& other) {
    other.forEach([this](uint16_t index) { remove(index); });
}

void ProxyIndexList::clear() {
    if (m_items != nullptr) {
        m_first = 0;
        return;
    }
    m_first = kProxyIndexEmpty;
    m_second = kProxyIndexEmpty;
}

void ProxyIndexList::release() {
    if (m_items != nullptr) {
        smallBlockFree(m_items, proxyIndexArrayBytes(m_second));
    }
    m_items = nullptr;
    m_first = kProxyIndexEmpty;
    m_second = kProxyIndexEmpty;
}

uint16_t ProxyIndexList::count() const {
    if (m_items != nullptr) {
        return m_first;
    }
    return static_cast<uint16_t>((m_first != kProxyIndexEmpty ? 1 : 0) +
                                 (m_second != kProxyIndexEmpty ? 1 : 0));
}

} // namespace vireo::physicssdk
