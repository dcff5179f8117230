/*
 * Hands out ids from a stack of returned ones, falling back to a rising counter: after 0, 1 and 2
 * are taken and 1 then 0 returned, the next three are 0, 1 and 3.
 */
#include "physics-sdk/scenecore/IdAllocator.h"

#include "physics-sdk/foundation/PhysicsErrors.h"

namespace vireo::physicssdk {

void IdAllocator::init() {
    m_next = 0;
    m_free.reset();
}

uint32_t IdAllocator::take() {
    if (m_free.count != 0) {
        return m_free.data[--m_free.count];
    }
    if (m_next >= kIdAllocatorLimit) {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr, "all %u ids are in use",
                           kIdAllocatorLimit);
        return kIdAllocatorNone;
    }
    return m_next++;
}

void IdAllocator::giveBack(uint32_t id) {
    // Ids from m_next up were never handed out, kIdAllocatorNone included.
    if (id >= m_next) {
        return;
    }
    if (m_free.count == m_free.capacity && !m_free.reserveMore(1)) {
        // The id is lost to reuse; the allocator keeps working.
        return;
    }
    m_free.data[m_free.count++] = id;
}

} // namespace vireo::physicssdk
