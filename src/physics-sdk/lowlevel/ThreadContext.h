#pragma once
// The per-thread working memory of the pair update and of the dynamics step. A task that runs in
// parallel takes a context of its own from the scene's idle list and gives it back when done; after the
// dispatcher's wait the scene takes the whole list to merge what each context gathered.

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"

#include <cstdint>

namespace vireo {

class LowLevelScene;

// The constraint-force accumulator of a context; the dynamics step gives it its members.
struct ContactForceAccumulatorSlot {
    void* state = nullptr;
};

// 16-byte aligned; the first word links the context into the scene's idle list.
struct alignas(16) ThreadContext {
    ThreadContext() = default;
    ~ThreadContext();
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    // Starts a pass: the pose cache's stamp advances (every entry invalidated when it wraps) and the
    // touch bits, both touch counters and the moved proxies are cleared.
    void beginPass();

    void* link = nullptr;
    ContactWorkspace workspace;
    ShapePoseCache poseCache;
    LowLevelArray<uint32_t> islandBodies; // used by island solving
    LowLevelArray<uint32_t> islandRows;
    LowLevelArray<uint32_t> scratchA; // three further arrays of the step's code
    LowLevelArray<uint32_t> scratchB;
    LowLevelArray<uint32_t> scratchC;
    BitSet newTouchBits;
    uint32_t touchesGained = 0;
    uint32_t touchesLost = 0;
    BitSet movedProxies;
    ContactForceAccumulatorSlot forceAccumulator;
};

// An idle context of the scene, or a new one (16-byte aligned, from the layer's hooks) when none is idle.
ThreadContext* acquireThreadContext(LowLevelScene& scene);
// Puts the context back on the scene's idle list.
void releaseThreadContext(LowLevelScene& scene, ThreadContext* context);
// Destroys a context and frees its memory (the scene's destruction does it for every idle one).
void destroyThreadContext(ThreadContext* context);

} // namespace vireo
