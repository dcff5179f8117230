/*
 * Hands each thread a narrow-phase context through a ThreadContextCache, which is given
 * makeContext and destroyContext to create and free them. ScopedNarrowPhaseContext acquires on
 * construction and gives back on destruction; without a pool it makes and deletes a context of its
 * own.
 */
#include "physics-sdk/scenecore/NarrowPhaseContextPool.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <new>

namespace vireo::physicssdk {

namespace {

PooledNarrowPhaseContext* narrowPhaseNewContext(NarrowPhaseContextPool* owner) {
    return sdkNew<PooledNarrowPhaseContext>(kPhysicsTagThreadContext, owner);
}

void narrowPhaseDeleteContext(PooledNarrowPhaseContext* context) {
    sdkDelete(context);
}

} // namespace

NarrowPhaseContextPool::NarrowPhaseContextPool() : m_cache(&makeContext, &destroyContext, this) {}

CachedThreadContext* NarrowPhaseContextPool::makeContext(void* pool) {
    PooledNarrowPhaseContext* context = narrowPhaseNewContext(static_cast<NarrowPhaseContextPool*>(pool));
    // Only successful allocations are counted; relaxed order is enough because the counter guards
    // no other data.
    if (context != nullptr) {
        static_cast<NarrowPhaseContextPool*>(pool)->m_made.fetch_add(1, std::memory_order_relaxed);
    }
    return context;
}

void NarrowPhaseContextPool::destroyContext(CachedThreadContext* context) {
    narrowPhaseDeleteContext(static_cast<PooledNarrowPhaseContext*>(context));
}

PooledNarrowPhaseContext* NarrowPhaseContextPool::acquire() {
    return static_cast<PooledNarrowPhaseContext*>(m_cache.acquire());
}

void NarrowPhaseContextPool::release(PooledNarrowPhaseContext* context) {
    m_cache.release(context);
}

ScopedNarrowPhaseContext::ScopedNarrowPhaseContext(NarrowPhaseContextPool* pool)
    : m_pool(pool), m_context(pool != nullptr ? pool->acquire() : narrowPhaseNewContext(nullptr)) {}

ScopedNarrowPhaseContext::~ScopedNarrowPhaseContext() {
    if (m_context == nullptr) {
        return;
    }
    // The choice must mirror the constructor's: a pooled context goes back to the cache, and only
    // a context made without a pool is deleted here.
    if (m_pool != nullptr) {
        m_pool->release(m_context);
    } else {
        narrowPhaseDeleteContext(m_context);
    }
}

} // namespace vireo::physicssdk
