/*
 * Hands out fixed-size elements from equal blocks and reuses returned ones through a free list
 * kept inside the free elements themselves. allocate takes the list's head and adds a block when
 * the list is empty; free destroys the element and makes it the new head. No mark is kept of which
 * elements are live: destroyAll works it out by sorting the free addresses and treating every
 * other slot in the blocks as live. An element must therefore be on the free list exactly once or
 * not at all.
 */
#include "physics-sdk/objects/ObjectPool.h"

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <algorithm>
#include <cstring>

namespace vireo::physicssdk::api {

namespace {

// The link overlays the element's first bytes. Copying it with memcpy avoids reading a pointer
// through memory that last held another type.
void* objectPoolNextFree(void* element) {
    void* next;
    std::memcpy(&next, element, sizeof(next));
    return next;
}

void objectPoolSetNextFree(void* element, void* next) {
    std::memcpy(element, &next, sizeof(next));
}

bool objectPoolAddressBelow(const void* a, const void* b) {
    // Compared as integers, because the built-in < on pointers into different blocks has no
    // specified order.
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

} // namespace

ObjectPool::ObjectPool(uint32_t elementsPerBlock, uint32_t elementSize, ObjectPoolDestructor destructor)
    : m_elementsPerBlock(elementsPerBlock), m_blockBytes(elementsPerBlock * elementSize),
      m_elementSize(elementSize), m_destructor(destructor) {
    m_blocks = static_cast<void**>(
        physicsAllocate(sizeof(void*) * kObjectPoolInitialBlockCapacity, kPhysicsTagObjectPoolBlocks));
    m_blockCapacity = m_blocks != nullptr ? kObjectPoolInitialBlockCapacity : 0;
}

ObjectPool::~ObjectPool() {
    releaseStorage();
}

void ObjectPool::releaseStorage() {
    // Must come first, since it reads the block addresses from the array freed next.
    destroyAll();
    physicsFree(m_blocks);
    m_blocks = nullptr;
    m_blockCapacity = 0;
}

void* ObjectPool::allocate() {
    if (m_freeList == nullptr && !grow()) {
        return nullptr;
    }
    void* element = m_freeList;
    m_freeList = objectPoolNextFree(element);
    return element;
}

void ObjectPool::free(void* element) {
    if (element == nullptr) {
        return;
    }
    // The destructor has to run before the link is written, because the link overwrites the
    // element's first word.
    if (m_destructor != nullptr) {
        m_destructor(element);
    }
    objectPoolSetNextFree(element, m_freeList);
    m_freeList = element;
}

// Binary search for the place; an address already present is not inserted twice. A full set grows to
// 2 x capacity + 1 pointers.
bool ObjectPool::insertBlock(void* block) {
    void** end = m_blocks + m_blockCount;
    void** place = std::lower_bound(m_blocks, end, block, objectPoolAddressBelow);
    // lower_bound gives the first block not below this one, so a duplicate can only be at that
    // place.
    if (place != end && *place == block) {
        return true;
    }
    const auto position = static_cast<uint32_t>(place - m_blocks);
    if (m_blockCount == m_blockCapacity) {
        // Capacities run 4, 9, 19. If the constructor got no storage the capacity is 0 and the
        // next one tried is 1.
        const uint32_t capacity = 2 * m_blockCapacity + 1;
        auto* grown =
            static_cast<void**>(physicsAllocate(sizeof(void*) * capacity, kPhysicsTagObjectPoolBlocks));
        if (grown == nullptr) {
            return false;
        }
        if (m_blockCount != 0) {
            std::memcpy(grown, m_blocks, sizeof(void*) * m_blockCount);
        }
        physicsFree(m_blocks);
        m_blocks = grown;
        m_blockCapacity = capacity;
    }
    // Shifts the later blocks up by one to keep the set in address order. position is an index, so
    // it stays valid after the array was replaced.
    std::memmove(m_blocks + position + 1, m_blocks + position, sizeof(void*) * (m_blockCount - position));
    m_blocks[position] = block;
    ++m_blockCount;
    return true;
}

bool ObjectPool::grow() {
    if (m_blockBytes == 0) {
        return false;
    }
    auto* block = static_cast<unsigned char*>(physicsAllocate(m_blockBytes, kPhysicsTagObjectPoolBlocks));
    if (block == nullptr) {
        return false;
    }
    // The block's elements join the free list only after it is recorded, so a failure here leaves
    // the pool as it was.
    if (!insertBlock(block)) {
        physicsFree(block);
        return false;
    }
    // Last element first, each pointing at the previous head: the block's lowest element ends on top.
    for (uint32_t i = m_elementsPerBlock; i-- > 0;) {
        // With three elements of 16 bytes the offsets are visited as 32, 16, 0, so allocate then
        // returns 0, 16, 32.
        void* element = block + size_t{i} * m_elementSize;
        objectPoolSetNextFree(element, m_freeList);
        m_freeList = element;
    }
    return true;
}

uint32_t ObjectPool::countFree() const {
    uint32_t count = 0;
    // Walks the whole list, so the cost grows with the number of free elements.
    for (void* element = m_freeList; element != nullptr; element = objectPoolNextFree(element)) {
        ++count;
    }
    return count;
}

void ObjectPool::destroyLiveElements(void** sortedFree, uint32_t freeCount) {
    for (uint32_t b = 0; b < m_blockCount; ++b) {
        auto* block = static_cast<unsigned char*>(m_blocks[b]);
        for (uint32_t i = 0; i < m_elementsPerBlock; ++i) {
            void* element = block + size_t{i} * m_elementSize;
            // sortedFree must be ordered by this same predicate. With freeCount 0 the range is
            // empty, so every slot counts as live and is destroyed.
            if (!std::binary_search(sortedFree, sortedFree + freeCount, element, objectPoolAddressBelow)) {
                m_destructor(element);
            }
        }
    }
}

void ObjectPool::destroyAll() {
    const uint32_t freeCount = countFree();
    void** sortedFree = nullptr;
    if (freeCount != 0) {
        sortedFree =
            static_cast<void**>(physicsAllocate(sizeof(void*) * freeCount, kPhysicsTagObjectPoolTemporary));
    }
    // Each slot is either free or live. With 2 blocks of 32 and 60 free elements, 4 are live; when
    // all 64 are free the sorting and searching are skipped.
    const bool anyLive = freeCount != m_blockCount * m_elementsPerBlock;
    if (anyLive && m_destructor != nullptr && (freeCount == 0 || sortedFree != nullptr)) {
        uint32_t i = 0;
        for (void* element = m_freeList; element != nullptr; element = objectPoolNextFree(element)) {
            // The array was sized by countFree, so the free list must not change between that
            // count and this loop.
            sortedFree[i++] = element;
        }
        std::sort(sortedFree, sortedFree + freeCount, objectPoolAddressBelow);
        destroyLiveElements(sortedFree, freeCount);
    }
    physicsFree(sortedFree);
    for (uint32_t b = 0; b < m_blockCount; ++b) {
        physicsFree(m_blocks[b]);
    }
    // The block set's array and capacity are kept, so the pool can grow again. The free list must
    // be cleared, as its links lay in the freed blocks.
    m_blockCount = 0;
    m_freeList = nullptr;
}

} // namespace vireo::physicssdk::api
