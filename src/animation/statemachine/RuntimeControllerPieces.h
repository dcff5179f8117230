#pragma once
// The pieces of a controller built at run time (a layer record and a blend graph of one leaf, for the
// animator's one-clip controller) and the allocation and release helpers that every evaluation record
// shares. Evaluation records come from an allocator that frees one by one; their creators assume it
// succeeds (the animator's allocator does), so a failed allocation is an assertion, never a quiet null.

#include "animation/binding/AnimationAllocator.h"
#include "animation/controller/ControllerRecords.h"
#include "core/log/Assert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace vireo {

// n default-constructed records over zero-filled memory at the alignment (at least T's own); null for n = 0.
template <typename T>
T* allocateEvaluationRecords(AnimationAllocator& allocator, uint32_t n, size_t alignment = alignof(T)) {
    if (n == 0) {
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(n) * sizeof(T);
    void* memory = allocator.allocate(bytes, alignment < alignof(T) ? alignof(T) : alignment);
    VIREO_ASSERT(memory != nullptr, "the evaluation allocator must succeed");
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, bytes);
    T* records = static_cast<T*>(memory);
    for (uint32_t i = 0; i < n; ++i) {
        new (&records[i]) T();
    }
    return records;
}

// Frees the block when it is not null.
void releaseIfPresent(void* block, AnimationAllocator& allocator);

// A record whose first field is a plain pointer to an array it owns: frees that array, then the record;
// nothing for null.
void releaseOwnedArrayRecord(void* record, AnimationAllocator& allocator);

// A layer playing the motion set of the state machine: override blending, no body or value mask, the IK
// pass on, not affecting timing; its binding and default weight are left 0 for the caller.
ControllerLayerBlob* createLayerBlob(uint32_t stateMachineIndex, uint32_t motionSetIndex,
                                     AnimationAllocator& allocator);

// A graph of one leaf playing the motion at its own length, unmirrored, with no cycle offset.
BlendGraphBlob* createSingleLeafBlendGraph(uint32_t motionId, AnimationAllocator& allocator);

} // namespace vireo
