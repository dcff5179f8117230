#pragma once
// 32-bit flags per unordered pair of 16-bit keys (shape indices, actor indices or group numbers). An entry
// is the lower key, the higher key and the flags; entries are kept in one compact array (erasing moves the
// last entry into the freed place), so a walk by position sees every entry once.

#include <cstdint>

namespace vireo::physicssdk {

struct PairFlagEntry {
    uint16_t first;
    uint16_t second;
    uint32_t flags;
};

class PairFlagMap {
public:
    PairFlagMap() = default;
    ~PairFlagMap() { release(); }
    PairFlagMap(const PairFlagMap&) = delete;
    PairFlagMap& operator=(const PairFlagMap&) = delete;

    // The entry of the pair in either order, or null. Inline with the empty map's answer first: the filter
    // asks for every touching pair every step, and the maps are empty in most scenes.
    const PairFlagEntry* find(uint16_t a, uint16_t b) const {
        if (m_count == 0) {
            return nullptr;
        }
        const int32_t position = positionOf(a, b);
        return position < 0 ? nullptr : &m_entries[position];
    }
    // Creates or overwrites the pair's entry; false, unchanged, when no memory is left.
    bool set(uint16_t a, uint16_t b, uint32_t flags);
    // Removes the pair's entry; false when there was none.
    bool erase(uint16_t a, uint16_t b);
    // Removes the entry at a position (the last entry moves there).
    void eraseAt(uint32_t position);
    // Empties the map; the storage is kept.
    void clear() { m_count = 0; }
    // Frees the storage.
    void release();

    uint32_t count() const { return m_count; }
    const PairFlagEntry& at(uint32_t position) const { return m_entries[position]; }

private:
    int32_t positionOf(uint16_t a, uint16_t b) const;

    PairFlagEntry* m_entries = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

} // namespace vireo::physicssdk
