#include "physics-sdk/foundation/SdkObjectMemory.h"
#pragma once
// Fixed-size object pools of the interaction machinery: one pool per element type hands out elements from
// blocks of equal size, keeps returned elements on a free list threaded through their first word, and
// destroys whatever is still live when the pool goes. Elements come back most recently freed first, and
// from a fresh block in ascending address order. Memory returns to the physics allocator only in
// destroyAll; a failed block allocation yields null without a report.
//
// The element type is erased: a pool knows its element size and the function that destroys an element in
// place (null for element types without a destructor). The typed pool below fills both in.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace vireo::physicssdk::api {

// Memory tags of the pools' block sets, blocks and temporary arrays.
inline constexpr int32_t kPhysicsTagObjectPoolBlocks = 150;
inline constexpr int32_t kPhysicsTagObjectPoolTemporary = 151;
// Elements per block of every pool of the interaction pool set.
inline constexpr uint32_t kInteractionPoolElementsPerBlock = 32;
// Block pointers the block set holds before it first grows.
inline constexpr uint32_t kObjectPoolInitialBlockCapacity = 4;

using ObjectPoolDestructor = void (*)(void* element);

class ObjectPool {
public:
    // Empty block set of capacity 4 (null storage when that allocation fails: grow then fails too).
    ObjectPool(uint32_t elementsPerBlock, uint32_t elementSize, ObjectPoolDestructor destructor);
    // destroyAll, then the block set's storage goes.
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Raw element memory (the caller constructs the element in it); null when a block cannot be added.
    void* allocate();
    // Runs the element's destructor without freeing its memory and puts it at the head of the free list.
    // Null does nothing.
    void free(void* element);
    // One more block; its elements go onto the free list lowest address first. False when it cannot be
    // allocated.
    bool grow();
    // Destroys every live element (free ones are not destroyed), frees every block and empties the free
    // list. Harmless when run twice.
    void destroyAll();
    // destroyAll, then the block set's own storage goes.
    void releaseStorage();

    uint32_t blockCount() const { return m_blockCount; }
    uint32_t blockCapacity() const { return m_blockCapacity; }
    void* blockAt(uint32_t index) const { return m_blocks[index]; }
    uint32_t elementsPerBlock() const { return m_elementsPerBlock; }
    uint32_t blockBytes() const { return m_blockBytes; }
    uint32_t elementSize() const { return m_elementSize; }
    void* freeListHead() const { return m_freeList; }
    uint32_t countFree() const;

private:
    bool insertBlock(void* block);
    void destroyLiveElements(void** sortedFree, uint32_t freeCount);

    void** m_blocks = nullptr;
    uint32_t m_blockCapacity = 0;
    uint32_t m_blockCount = 0;
    uint32_t m_elementsPerBlock;
    uint32_t m_blockBytes;
    uint32_t m_elementSize;
    ObjectPoolDestructor m_destructor;
    void* m_freeList = nullptr;
};

template <typename Element> void objectPoolDestroy(void* element) {
    static_cast<Element*>(element)->~Element();
}

// A pool of one element type. WithDestructor false gives a pool whose elements are never destroyed (their
// type must then be trivially destructible).
template <typename Element, bool WithDestructor = true> class TypedObjectPool : public ObjectPool {
public:
    static_assert(sizeof(Element) >= sizeof(void*), "a free element holds the free-list link");
    static_assert(WithDestructor || std::is_trivially_destructible_v<Element>,
                  "a pool that runs no destructor holds trivially destructible elements");

    explicit TypedObjectPool(uint32_t elementsPerBlock = kInteractionPoolElementsPerBlock)
        : ObjectPool(elementsPerBlock, sizeof(Element),
                     WithDestructor ? &objectPoolDestroy<Element> : nullptr) {}

    // A new element constructed from the arguments; null when no memory was obtained.
    template <typename... Arguments> Element* make(Arguments&&... arguments) {
        return sdkConstructIn<Element>(allocate(), static_cast<Arguments&&>(arguments)...);
    }
    void release(Element* element) { free(element); }
};

} // namespace vireo::physicssdk::api
