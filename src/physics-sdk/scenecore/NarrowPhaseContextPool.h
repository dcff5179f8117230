#pragma once
// The scene's pool of narrow-phase contexts for the queries of its shapes: the per-thread scratch record
// of the collision routines (a ContactWorkspace: one mesh collider of each query shape with its touch
// cache, the shared result list of touched triangles, the visit stamps and the scratch arrays), one per
// thread that queries at a time. A thread takes its own context and gets the same one back while it holds
// it (the use count counts its holds); its last release returns the context to the pool, from which the
// next thread without one reuses it. Contexts are made with the thread-context tag and freed with the pool.
//
// ScopedNarrowPhaseContext holds the calling thread's context for a scope. Any thread may acquire and
// release; a context is its thread's alone while held.

#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/scenecore/ThreadContextCache.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

class NarrowPhaseContextPool;

// One context of the pool.
class PooledNarrowPhaseContext final : public CachedThreadContext {
public:
    // owner: the pool that made the context (null for a context of a scope without a pool).
    explicit PooledNarrowPhaseContext(NarrowPhaseContextPool* owner) : workspace(owner) {}

    ContactWorkspace workspace;
};

class NarrowPhaseContextPool {
public:
    NarrowPhaseContextPool();
    // Frees the contexts the pool holds; every context must have been released.
    ~NarrowPhaseContextPool() = default;
    NarrowPhaseContextPool(const NarrowPhaseContextPool&) = delete;
    NarrowPhaseContextPool& operator=(const NarrowPhaseContextPool&) = delete;

    // The calling thread's context, with one more use: the one it holds, else a released one, else a new
    // one. Null when none can be made.
    PooledNarrowPhaseContext* acquire();
    // One use less; at 0 the thread lets go of the context and the pool keeps it for reuse.
    void release(PooledNarrowPhaseContext* context);
    // The contexts made so far (each lives until the pool goes).
    uint32_t madeCount() const { return m_made.load(std::memory_order_relaxed); }

private:
    static CachedThreadContext* makeContext(void* pool);
    static void destroyContext(CachedThreadContext* context);

    std::atomic<uint32_t> m_made{0};
    ThreadContextCache m_cache;
};

// The calling thread's context of a pool for the scope; without a pool (a shape outside any scene) a
// context of the scope's own. get() is null when no context could be had.
class ScopedNarrowPhaseContext {
public:
    explicit ScopedNarrowPhaseContext(NarrowPhaseContextPool* pool);
    ~ScopedNarrowPhaseContext();
    ScopedNarrowPhaseContext(const ScopedNarrowPhaseContext&) = delete;
    ScopedNarrowPhaseContext& operator=(const ScopedNarrowPhaseContext&) = delete;

    ContactWorkspace* get() const { return m_context != nullptr ? &m_context->workspace : nullptr; }

private:
    NarrowPhaseContextPool* m_pool;
    PooledNarrowPhaseContext* m_context;
};

} // namespace vireo::physicssdk
