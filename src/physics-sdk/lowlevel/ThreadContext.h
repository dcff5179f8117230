#pragma once
// The per-thread working memory of the pair update and of the dynamics step. A task that runs in
// parallel takes a context of its own from the scene's idle list and gives it back when done; after the
// dispatcher's wait the scene takes the whole list to merge what each context gathered.

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/PairRecordRing.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/dynamics/Islands.h"
#include "physics-sdk/lowlevel/solver/ConstraintRowTools.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"
#include "physics-sdk/lowlevel/solver/ConstraintSolver.h"

#include <cstdint>

namespace vireo::physicssdk {

class LowLevelScene;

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
    ContactWorkspace workspace{this};
    ShapePoseCache poseCache;
    // The narrow-phase kernels' per-pair records, kThreadContextRingCapacity bytes from the context's
    // creation on.
    PairRecordRing cacheRing;
    SolverBodyArray solverBodies; // the solver records of the island being solved, then the world's
    ConstraintRowBuffer rows;     // the island's rows
    BitSet newTouchBits;
    uint32_t touchesGained = 0;
    uint32_t touchesLost = 0;
    BitSet movedProxies;
    // The contact force reports of one island's solve, summed per pair of bodies, and the pairs past their
    // threshold over the islands this context solved in the step.
    ContactForceReportList solverReports;
    ForceAccumulator forceAccumulator;
    LowLevelArray<ForceReport> foldedReports;
};

// An idle context of the scene, or a new one (16-byte aligned, from the layer's hooks) when none is idle.
ThreadContext* acquireThreadContext(LowLevelScene& scene);
// Puts the context back on the scene's idle list.
void releaseThreadContext(LowLevelScene& scene, ThreadContext* context);
// Destroys a context and frees its memory (the scene's destruction does it for every idle one).
void destroyThreadContext(ThreadContext* context);

// Calls the action on every context of a chain taken from the scene's idle list.
template <typename Action> void forEachThreadContextOf(void* chain, Action&& action) {
    for (void* node = chain; node != nullptr; node = spinLockedListNext(node)) {
        action(*static_cast<ThreadContext*>(node));
    }
}

} // namespace vireo::physicssdk
