/*
 * Lets standard containers take their memory under a label fixed at compile time, turning a null
 * result into the exceptions they expect.
 */
#pragma once
// Standard-library allocator adapter that allocates through the labelled entry points.

#include "core/memory/MemoryManager.h"

#include <cstddef>
#include <new>

namespace vireo {

template <typename T, MemoryLabel Label> class LabeledAllocator {
public:
    using value_type = T;

    // Needed because the default rebinding handles only type parameters, and Label is a value.
    template <typename U> struct rebind { using other = LabeledAllocator<U, Label>; };

    LabeledAllocator() noexcept = default;
    template <typename U> LabeledAllocator(const LabeledAllocator<U, Label>&) noexcept {}

    T* allocate(size_t n) {
        // Keeps n * sizeof(T) from wrapping to a small size.
        if (n > static_cast<size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* p = allocateLabeled(n * sizeof(T), alignof(T), Label, kAllocNoFlags, __FILE__, __LINE__);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }

    void deallocate(T* p, size_t) noexcept { freeLabeled(p, Label); }

    // There is no state, so any instance can free what another with the same label allocated.
    template <typename U> bool operator==(const LabeledAllocator<U, Label>&) const noexcept { return true; }
};

} // namespace vireo
