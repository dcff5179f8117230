#pragma once
// Small integer ids for the scene's actors, shapes and bodies: ids given back are handed out again before
// new ones, newest first, so the numbers stay dense. The ids are 16-bit.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstdint>

namespace vireo::physicssdk {

// What take answers when all 16-bit ids are out.
inline constexpr uint32_t kIdAllocatorNone = 0xFFFFFFFFu;
inline constexpr uint32_t kIdAllocatorLimit = 0x10000u;

class IdAllocator {
public:
    IdAllocator() { init(); }
    IdAllocator(const IdAllocator&) = delete;
    IdAllocator& operator=(const IdAllocator&) = delete;

    // No id handed out, none given back.
    void init();
    // The last given-back id, else the next unused one; kIdAllocatorNone with a code-4 report when all
    // 16-bit ids are handed out (or no memory is left to remember given-back ones).
    uint32_t take();
    void giveBack(uint32_t id);
    // Ids handed out and not given back.
    uint32_t liveCount() const { return m_next - m_free.count; }

private:
    uint32_t m_next = 0;
    GrowableArray m_free;
};

} // namespace vireo::physicssdk
