#pragma once
// The dynamics world's list of registered (object, value) entries: the contact-report interface names each
// contact point by a type-15 handle whose index is the point's position in this list.
//
// The list belongs to one dynamics step: the step clears it before the contact points are rebuilt, so it
// stays as long as one step's points, and a generation count tells holders of handles that theirs are gone.
// The positions a handle names do not start at 0 again after a clear: each generation's run of positions
// follows the last one's (modulo 2^20), so a handle of an earlier step names no entry of a later one until
// a million points have been registered since. More than 2^20 entries at once are refused.

#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/ObjectPool.h"

#include <cstdint>

namespace vireo::physicssdk {

class DynamicsWorld;

// The entry of a contact point also carries the generation of its store's handles when it was made: the
// point resolves only while the store still has that generation.
struct ExternalEntry {
    const void* object;
    uint32_t value;
    uint32_t generation;
};

// The last position a type-15 handle can name.
inline constexpr uint32_t kExternalEntryLastPosition = kLowLevelHandleIndexMask;

class ExternalEntryList {
public:
    ExternalEntryList() = default;
    ~ExternalEntryList() { m_entries.release(); }
    ExternalEntryList(const ExternalEntryList&) = delete;
    ExternalEntryList& operator=(const ExternalEntryList&) = delete;

    // Appends the entry (growth 2n + 1) and returns the position a handle names it by; false when the list
    // is full or cannot grow.
    bool append(const void* object, uint32_t value, uint32_t generation, uint32_t& position);
    // Forgets every entry (the storage is kept) and starts a new generation, whose positions follow the
    // last one's.
    void clear();

    uint32_t count() const { return m_entries.count; }
    // The index-th entry of this generation (index below count()).
    const ExternalEntry& at(uint32_t index) const { return m_entries.data[index]; }
    // The entry a handle's position names in this generation, or null.
    const ExternalEntry* find(uint32_t position) const;
    // Increases with every clear: handles taken in an older generation name nothing.
    uint32_t generation() const { return m_generation; }

private:
    LowLevelArray<ExternalEntry> m_entries;
    uint32_t m_generation = 0;
    // The position of this generation's first entry.
    uint32_t m_firstPosition = 0;
};

// Appends (object, value) to the world's list and returns (scene slot << 26) + 0xF00000 + its position; 0
// with a level-1 log line when the position would pass 0xFFFFF.
LowLevelHandle registerExternalEntry(DynamicsWorld& world, const void* object, uint32_t value,
                                     uint32_t generation = 0);

} // namespace vireo::physicssdk
