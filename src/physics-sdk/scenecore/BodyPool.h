#pragma once
// The scene's storage of body records: blocks of a fixed number of elements from the secondary allocator,
// with a free list threaded through the first word of every free element. A new block hands out its
// lowest-addressed element first. releaseAll destroys exactly the elements in use (those not on the free
// list) through the pool's destroy function, then frees every block.

#include "physics-sdk/foundation/PhysicsArrays.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// Memory tag of the scene's body pool; bodies per block in a scene.
inline constexpr int32_t kPhysicsTagBodyPool = 44;
inline constexpr uint32_t kBodyPoolElementsPerBlock = 32;

// Ascending order of pointer values (quicksort, pivot a quarter into the range).
void sortPointersAscending(void** values, int32_t first, int32_t last);

class BodyPool {
public:
    // Destroys the record in an element that is in use (without freeing it).
    using DestroyElement = void (*)(void* element);

    BodyPool() = default;
    ~BodyPool() { releaseAll(); }
    BodyPool(const BodyPool&) = delete;
    BodyPool& operator=(const BodyPool&) = delete;

    // Sets the block layout; the pool must be empty.
    void init(uint32_t elementsPerBlock, size_t elementBytes, DestroyElement destroy);
    // An uninitialised element, or null when a block cannot be allocated.
    void* acquire();
    // Returns an element whose record was already destroyed.
    void giveBack(void* element);
    // One more block threaded onto the front of the free list, lowest address first out.
    bool grow();
    // Destroys the elements in use and frees every block; the pool is empty afterwards.
    void releaseAll();

    uint32_t blockCount() const { return m_blocks.size(); }
    uint32_t elementsPerBlock() const { return m_elementsPerBlock; }

private:
    uint32_t countFree() const;
    void destroyElementsInUse(void** sortedFree, uint32_t freeCount);

    PointerArray m_blocks;
    uint32_t m_elementsPerBlock = 0;
    size_t m_elementBytes = 0;
    size_t m_blockBytes = 0;
    void* m_freeHead = nullptr;
    DestroyElement m_destroy = nullptr;
};

} // namespace vireo::physicssdk
