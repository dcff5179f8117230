#pragma once
// A short list of 16-bit broad-phase proxy indices: up to two inline without any allocation, from the
// third on an array in small-block memory that doubles as it fills. It has no lock of its own: it is changed
// only on the thread that edits its owning record.

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint16_t kProxyIndexEmpty = 0xffff; // an empty inline slot; never stored as an index
inline constexpr uint16_t kProxyIndexFirstCapacity = 4;

class ProxyIndexList {
public:
    ProxyIndexList() = default;
    ProxyIndexList(const ProxyIndexList&) = delete;
    ProxyIndexList& operator=(const ProxyIndexList&) = delete;

    void add(uint16_t index);
    // Removes the first entry equal to the index (the last entry moves into its place); an absent index
    // changes nothing. An array stays an array, also when it empties.
    void remove(uint16_t index);
    // Array entries in order; inline, the first slot and then the second, skipping empty ones.
    template <typename Action> void forEach(Action&& action) const {
        if (m_items != nullptr) {
            for (uint16_t i = 0; i < m_first; ++i) {
                action(m_items[i]);
            }
            return;
        }
        if (m_first != kProxyIndexEmpty) {
            action(m_first);
        }
        if (m_second != kProxyIndexEmpty) {
            action(m_second);
        }
    }
    // Adds, or removes, each index of the other list (its array entries in order, or its inline slots).
    void addAll(const ProxyIndexList& other);
    void removeAll(const ProxyIndexList& other);
    // Empties the list, keeping an array.
    void clear();
    // Frees the array through smallBlockFree; the list is inline and empty afterwards.
    void release();

    bool hasArray() const { return m_items != nullptr; }
    // Entries held (array or inline).
    uint16_t count() const;
    // The array's capacity in entries; 0 while inline.
    uint16_t capacity() const { return m_items != nullptr ? m_second : 0; }
    const uint16_t* items() const { return m_items; }

private:
    void grow();

    // With m_items null, m_first and m_second are the two inline slots; with it set, the count and the
    // capacity of the array.
    uint16_t* m_items = nullptr;
    uint16_t m_first = kProxyIndexEmpty;
    uint16_t m_second = kProxyIndexEmpty;
};

} // namespace vireo::physicssdk
