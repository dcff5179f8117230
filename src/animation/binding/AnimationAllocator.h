#pragma once
// The allocator through which animation constant data is allocated: records that refer to each other by
// self-relative offsets and are released as a whole, never one by one. The bump allocator serves one block
// that its owner allocated beforehand.

#include <cstddef>
#include <cstdint>

namespace vireo {

class AnimationAllocator {
public:
    // size bytes at a power-of-two alignment; null when they cannot be had.
    virtual void* allocate(size_t size, size_t alignment) = 0;
    virtual void deallocate(void* block) = 0;

protected:
    ~AnimationAllocator() = default;
};

// Bumps a cursor through [start, start + size) and never frees.
class BumpAllocator final : public AnimationAllocator {
public:
    BumpAllocator(void* block, size_t blockSize)
        : start(static_cast<uint8_t*>(block)), cursor(static_cast<uint8_t*>(block)), size(blockSize) {}

    // The aligned cursor, advanced by size; null when the request would end past the block (a request
    // that ends exactly at the block end succeeds).
    void* allocate(size_t bytes, size_t alignment) override;
    void deallocate(void*) override {}

    size_t used() const { return static_cast<size_t>(cursor - start); }

private:
    uint8_t* start;
    uint8_t* cursor;
    size_t size;
};

} // namespace vireo
