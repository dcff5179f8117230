#pragma once
// The SDK's one way to make an object in raw memory and to end it: sdkNew takes the object's block from an
// allocator and constructs it there (null, with nothing constructed, when the block cannot be had);
// sdkDelete destroys the object and gives its block back (nothing for null). The block comes from the SDK
// allocator under the site's tag, or from a heap: a small value naming another allocator and what the
// site tells it,
//
//     struct SomeHeap {
//         void* allocate(size_t size) const;
//         void free(void* block) const;
//     };
//
// so every site keeps the allocator, tag or flags its memory report names. A class whose destructor is
// private befriends sdkDeleteFrom.

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vireo::physicssdk {

// The SDK allocator under a tag.
struct PhysicsHeap {
    int32_t tag;
    void* allocate(size_t size) const { return physicsAllocate(size, tag); }
    void free(void* block) const { physicsFree(block); }
};

// The secondary allocator's scratch (allocateScratch) under flags.
struct ScratchHeap {
    uint32_t flags;
    void* allocate(size_t size) const { return allocateScratch(size, flags); }
    void free(void* block) const { freeScratch(block); }
};

// The installed secondary allocator itself (its first operation) under flags.
struct SecondaryHeap {
    uint32_t flags;
    void* allocate(size_t size) const { return getSecondaryAllocator()->allocate(size, flags); }
    void free(void* block) const { getSecondaryAllocator()->free(block); }
};

// A T constructed from the arguments in the block; null, with nothing constructed, for a null block.
template <class T, class... Args> T* sdkConstructIn(void* memory, Args&&... args) {
    return memory != nullptr ? ::new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// A T constructed from the arguments in a block of the heap; null when the heap has none.
template <class T, class Heap, class... Args> T* sdkNewFrom(const Heap& heap, Args&&... args) {
    return sdkConstructIn<T>(heap.allocate(sizeof(T)), std::forward<Args>(args)...);
}

// Destroys the object and gives its block back to the heap it came from; nothing for null.
template <class Heap, class T> void sdkDeleteFrom(const Heap& heap, T* object) {
    if (object != nullptr) {
        object->~T();
        heap.free(object);
    }
}

// A T constructed from the arguments in a block of the SDK allocator under the tag; null when the
// allocation fails.
template <class T, class... Args> T* sdkNew(int32_t tag, Args&&... args) {
    return sdkNewFrom<T>(PhysicsHeap{tag}, std::forward<Args>(args)...);
}

// Destroys an object of sdkNew and frees its block; nothing for null.
template <class T> void sdkDelete(T* object) {
    sdkDeleteFrom(PhysicsHeap{0}, object);
}

} // namespace vireo::physicssdk
