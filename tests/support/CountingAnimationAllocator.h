#pragma once
// An animation allocator for tests of records that free one by one: it counts the blocks still live, so a
// test sees that a release gave back everything its creator took (and nothing twice).

#include "animation/binding/AnimationAllocator.h"

#include <cstdlib>
#include <set>

namespace vireo {

class CountingAnimationAllocator final : public AnimationAllocator {
public:
    CountingAnimationAllocator() = default;
    CountingAnimationAllocator(const CountingAnimationAllocator&) = delete;
    CountingAnimationAllocator& operator=(const CountingAnimationAllocator&) = delete;
    ~CountingAnimationAllocator() {
        for (void* block : live) {
            std::free(block);
        }
    }

    void* allocate(size_t size, size_t alignment) override {
        const size_t rounded = (size + alignment - 1) / alignment * alignment;
        void* block = std::aligned_alloc(alignment, rounded);
        live.insert(block);
        ++allocations;
        return block;
    }
    void deallocate(void* block) override {
        if (block == nullptr) {
            return;
        }
        if (live.erase(block) == 0) {
            ++unknownFrees;
            return;
        }
        std::free(block);
    }

    size_t liveBlocks() const { return live.size(); }

    size_t allocations = 0;
    // Frees of blocks this allocator did not hand out (or handed out and took back already).
    size_t unknownFrees = 0;

private:
    std::set<void*> live;
};

} // namespace vireo
