/*
 * Forwards the SDK's memory requests to one of two process-wide allocators, each reached through
 * its own global pointer. Primary requests need an allocator installed first and count each null
 * result, while secondary requests fall back to the C heap on first use. A block does not record
 * where it came from, so it must be freed through the family that supplied it, while the same
 * allocator is still installed.
 */
#include "physics-sdk/foundation/PhysicsMemory.h"

#include "physics-sdk/foundation/PhysicsInterfaces.h"

#include <cstdlib>
#include <cstring>

namespace vireo::physicssdk {

namespace {

PhysicsAllocator* g_physicsAllocator = nullptr;
SecondaryAllocator* g_secondaryAllocator = nullptr;

// The built-in secondary allocator: the C runtime heap.
class HeapSecondaryAllocator final : public SecondaryAllocator {
public:
    // A zero size becomes one byte because malloc(0) may return null, which callers would take for
    // a failed allocation.
    void* allocate(size_t size, uint32_t) override { return std::malloc(size == 0 ? 1 : size); }
    void* reallocate(void* pointer, size_t size) override {
        // realloc with size 0 may free the block and return null; asking for one byte avoids that.
        return std::realloc(pointer, size == 0 ? 1 : size);
    }
    void* allocateTagged(size_t size, int32_t, const char*, int32_t, int32_t) override {
        return std::malloc(size == 0 ? 1 : size);
    }
    void free(void* pointer) override { std::free(pointer); }
};

HeapSecondaryAllocator g_heapSecondaryAllocator;

// Kept per thread so that a before-and-after comparison is not disturbed by failures on other
// threads.
thread_local uint64_t t_physicsAllocationFailures = 0;

void* physicsCountFailure(void* block) {
    if (block == nullptr) {
        ++t_physicsAllocationFailures;
    }
    return block;
}

} // namespace

// Calls the wrapped allocator directly, so a null from here does not raise the
// physicsAllocationFailures count.
void* PhysicsAllocatorAdapter::allocate(size_t size, uint32_t flags) {
    return m_allocator->allocate(size, flags == kScratchFlagsCallScratch ? 1 : 0);
}

void* PhysicsAllocatorAdapter::reallocate(void* pointer, size_t size) {
    return m_allocator->reallocate(pointer, size);
}

void* PhysicsAllocatorAdapter::allocateTagged(size_t size, int32_t tag, const char* file, int32_t line,
                                              int32_t kind) {
    return m_allocator->allocateTagged(size, tag, file, line, kind == 1);
}

void PhysicsAllocatorAdapter::free(void* pointer) {
    m_allocator->free(pointer);
}

PhysicsAllocator* getInstalledPhysicsAllocator() {
    return g_physicsAllocator;
}

void installPhysicsAllocator(PhysicsAllocator* allocator) {
    g_physicsAllocator = allocator;
}

void* physicsAllocate(size_t size, int32_t tag) {
    // A missing allocator yields null and counts as a failure too.
    return physicsCountFailure(g_physicsAllocator != nullptr ? g_physicsAllocator->allocate(size, tag)
                                                             : nullptr);
}

void* physicsReallocate(void* pointer, size_t size) {
    return physicsCountFailure(g_physicsAllocator != nullptr ? g_physicsAllocator->reallocate(pointer, size)
                                                             : nullptr);
}

uint64_t physicsAllocationFailures() {
    return t_physicsAllocationFailures;
}

void physicsFree(void* pointer) {
    if (g_physicsAllocator != nullptr) {
        g_physicsAllocator->free(pointer);
    }
}

void physicsFreeIfSet(void* pointer) {
    if (pointer != nullptr) {
        physicsFree(pointer);
    }
}

SecondaryAllocator* getSecondaryAllocator() {
    if (g_secondaryAllocator == nullptr) {
        g_secondaryAllocator = &g_heapSecondaryAllocator;
    }
    return g_secondaryAllocator;
}

bool setSecondaryAllocator(SecondaryAllocator* allocator) {
    g_secondaryAllocator = allocator;
    return true;
}

void* allocateScratch(size_t size, uint32_t flags) {
    return getSecondaryAllocator()->allocate(size, flags);
}

void freeScratch(void* pointer) {
    if (pointer != nullptr) {
        getSecondaryAllocator()->free(pointer);
    }
}

void copyStrided(const void* source, void* destination, uint32_t count, uint32_t elementSize,
                 uint32_t sourceStride) {
    const auto* from = static_cast<const unsigned char*>(source);
    auto* to = static_cast<unsigned char*>(destination);
    for (uint32_t i = 0; i < count; ++i) {
        // Widening the index first keeps the offsets from wrapping at 32 bits. With elementSize 12
        // and sourceStride 16, element 2 is read at byte 32 and written at byte 24. The two ranges
        // must not overlap, as memcpy requires.
        std::memcpy(to + static_cast<size_t>(i) * elementSize, from + static_cast<size_t>(i) * sourceStride,
                    elementSize);
    }
}

} // namespace vireo::physicssdk
