#pragma once
// The bump arena of one asset's constant data, and the relocatable conventions of that data: records refer
// to each other by self-relative offsets (OffsetPointer, OffsetArray), live in the arena and are released
// only as a whole, with the arena.
//
// Each block is one allocation (label 18, alignment 4) of a small header {next block, data start, data
// capacity}, then the data area, which starts at the first 16-byte aligned address after the header. A
// request whose block size would not fit the allocator's size type is refused (null), never wrapped.

#include "animation/binding/AnimationAllocator.h"
#include "core/memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

inline constexpr MemoryLabel kMemLabelAnimationClips = kMemLabelAnimation;
// The size of blocks a clip's arena opens on its own.
inline constexpr uint32_t kClipArenaBlockSize = 4096;

class BlobArena final : public AnimationAllocator {
public:
    BlobArena() = default;
    ~BlobArena() { reset(); }
    BlobArena(const BlobArena&) = delete;
    BlobArena& operator=(const BlobArena&) = delete;

    // Opens a first block of minimumBlockSize bytes when the arena has none.
    void ensureFirstBlock();
    // size bytes at a power-of-two alignment from the current block, or from a new block of
    // max(size, minimumBlockSize) bytes when they do not fit; null when the block cannot be had.
    void* allocate(size_t size, size_t alignment) override;
    // The arena frees only as a whole.
    void deallocate(void*) override {}
    // Opens a block of size bytes (exactly size on an empty arena, else at least minimumBlockSize) and makes
    // it current; nothing for 0.
    void reserve(size_t size);
    // Frees every block.
    void reset();

    bool empty() const { return firstBlock == nullptr; }
    size_t blockCount() const;
    // The data start and capacity of the current block (null and 0 when empty).
    uint8_t* currentDataStart() const;
    size_t currentCapacity() const;

    uint32_t minimumBlockSize = kClipArenaBlockSize;

private:
    struct BlockHeader {
        BlockHeader* next;
        uint8_t* dataStart;
        size_t capacity;
    };
    BlockHeader* openBlock(size_t size);

    BlockHeader* firstBlock = nullptr;
    BlockHeader* currentBlock = nullptr;
    uint8_t* cursor = nullptr;
};

// A self-relative pointer: the target is the slot's own address plus offset (0 = no target). The target is
// computed on every access and nothing is written back, so constants that job threads read together are
// never written by them.
template <typename T> struct OffsetPointer {
    int64_t offset = 0;

    bool isSet() const { return offset != 0; }
    // The address is computed as an integer: the target lies outside this slot, and pointer arithmetic from
    // the slot's own address would be undefined past its 8 bytes (the optimiser then takes every write
    // through the result for an overflow of the slot).
    T* get() const {
        return offset == 0
                   ? nullptr
                   : reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + static_cast<uintptr_t>(offset));
    }
    void set(T* target) {
        offset = target == nullptr ? 0
                                   : static_cast<int64_t>(reinterpret_cast<uintptr_t>(target) -
                                                          reinterpret_cast<uintptr_t>(this));
    }
};

// count consecutive elements behind a self-relative pointer.
template <typename T> struct OffsetArray {
    uint32_t count = 0;
    OffsetPointer<T> data;

    T* begin() const { return data.get(); }
    T& operator[](uint32_t i) const { return data.get()[i]; }
};

// Resizes the slot to n elements from the allocator (earlier elements stay abandoned in the arena): n = 0
// or a failed allocation leaves no target and count 0; new elements are zero when zeroFill is set.
template <typename T>
bool resizeOffsetArray(OffsetArray<T>& array, uint32_t n, AnimationAllocator& allocator, bool zeroFill);

} // namespace vireo
