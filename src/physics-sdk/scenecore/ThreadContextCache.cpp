/*
 * Hands each thread a reusable work context and takes it back at the thread's last release.
 * acquire looks in the thread's slot, then on the spin-locked stack of released contexts, then
 * calls the make function; release reverses this by clearing the slot and pushing the context. The
 * slot answers repeated look-ups from a thread_local record and goes to its mutex-guarded entry
 * list when that record belongs to another slot. acquire and release must pair up on the same
 * thread, because the slot they touch is the caller's own.
 */
#include "physics-sdk/scenecore/ThreadContextCache.h"

#include <immintrin.h>

namespace vireo::physicssdk {

namespace {

// The slots made so far: each takes the next number, so a number is never used twice.
std::atomic<uint64_t> g_threadSlotSerials{0};

// The calling thread's last slot look-up, so that the common case (one slot used over and over) takes no
// lock.
struct ThreadSlotCache {
    // 0 marks an empty record: slot serials start at 1, so it matches no slot.
    uint64_t serial = 0;
    void* value = nullptr;
};
thread_local ThreadSlotCache t_threadSlotCache;

} // namespace

// A failed exchange reloads old, so the maximum is worked out again from the newest value. With
// the word at 64, a value of 100 stores 100 and a value of 32 stores 64 again.
int32_t atomicMax(std::atomic<int32_t>& word, int32_t value) {
    int32_t old = word.load(std::memory_order_relaxed);
    for (;;) {
        const int32_t next = value > old ? value : old;
        if (word.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed)) {
            return next;
        }
    }
}

// ---- spin-locked stack ----

void SpinLockedStack::lock() {
    int32_t expected = kSpinStackFree;
    while (!m_lockWord.compare_exchange_weak(expected, kSpinStackHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
        // A failed exchange has overwritten expected with the value it saw; left so, the next try
        // could swap held for held and enter a lock someone else owns.
        expected = kSpinStackFree;
        _mm_pause();
    }
}

void SpinLockedStack::unlock() {
    m_lockWord.exchange(kSpinStackFree, std::memory_order_release);
}

void SpinLockedStack::push(SpinStackNode* node) {
    lock();
    node->next = m_head;
    m_head = node;
    unlock();
}

SpinStackNode* SpinLockedStack::pop() {
    lock();
    SpinStackNode* node = m_head;
    if (node != nullptr) {
        m_head = node->next;
        node->next = nullptr;
    }
    unlock();
    return node;
}

SpinStackNode* SpinLockedStack::takeAll() {
    lock();
    SpinStackNode* chain = m_head;
    m_head = nullptr;
    unlock();
    return chain;
}

// ---- per-thread slot ----

SceneThreadSlot::SceneThreadSlot() : m_serial(++g_threadSlotSerials) {}

SceneThreadSlot::~SceneThreadSlot() {
    ThreadSlotCache& cache = t_threadSlotCache;
    // Clears the calling thread's record; those of other threads keep a serial that no later slot
    // gets.
    if (cache.serial == m_serial) {
        cache.serial = 0;
        cache.value = nullptr;
    }
}

void* SceneThreadSlot::get() const {
    ThreadSlotCache& cache = t_threadSlotCache;
    if (cache.serial == m_serial) {
        return cache.value;
    }
    const ThreadId thread = currentThreadId();
    void* value = nullptr;
    {
        MutexLock guard(m_lock);
        for (uint32_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].thread == thread) {
                value = m_entries[i].value;
                break;
            }
        }
    }
    // A null result is remembered too, so repeated look-ups by a thread without an entry skip the
    // mutex; set overwrites the record.
    cache.serial = m_serial;
    cache.value = value;
    return value;
}

bool SceneThreadSlot::set(void* value) {
    const ThreadId thread = currentThreadId();
    {
        MutexLock guard(m_lock);
        uint32_t index = 0;
        while (index < m_entries.size() && m_entries[index].thread != thread) {
            ++index;
        }
        if (index == m_entries.size()) {
            if (value != nullptr && !m_entries.pushBack(Entry{thread, value})) {
                return false;
            }
        } else if (value == nullptr) {
            m_entries.removeSwapAt(index);
        } else {
            m_entries[index].value = value;
        }
    }
    ThreadSlotCache& cache = t_threadSlotCache;
    cache.serial = m_serial;
    cache.value = value;
    return true;
}

// ---- per-thread context cache ----

ThreadContextCache::ThreadContextCache(MakeContext make, DestroyContext destroy, void* argument)
    : m_make(make), m_destroy(destroy), m_argument(argument) {}

ThreadContextCache::~ThreadContextCache() {
    SpinStackNode* node = m_released.takeAll();
    while (node != nullptr) {
        // The node lies inside the context, so the link is read before the context is destroyed.
        SpinStackNode* next = node->next;
        m_destroy(contextOf(node));
        node = next;
    }
}

CachedThreadContext* ThreadContextCache::contextOf(SpinStackNode* node) {
    // The link is the first member of the node record.
    return reinterpret_cast<CachedContextNode*>(node)->context;
}

CachedThreadContext* ThreadContextCache::acquire() {
    auto* context = static_cast<CachedThreadContext*>(m_slot.get());
    if (context == nullptr) {
        SpinStackNode* node = m_released.pop();
        context = node != nullptr ? contextOf(node) : m_make(m_argument);
        if (context == nullptr) {
            return nullptr;
        }
        context->setCapacityHints(sizeHintA(), sizeHintB());
        if (!m_slot.set(context)) {
            // A context that cannot be stored goes to the stack with a use count of 0, where a
            // later acquire can find it, instead of being lost.
            m_released.push(&context->node.link);
            return nullptr;
        }
    }
    ++context->useCount;
    return context;
}

void ThreadContextCache::release(CachedThreadContext* context) {
    if (context == nullptr || context->useCount == 0) {
        return;
    }
    if (--context->useCount == 0) {
        m_slot.set(nullptr);
        m_released.push(&context->node.link);
    }
}

void ThreadContextCache::raiseSizeHintA(uint32_t size) {
    atomicMax(m_sizeHintA, static_cast<int32_t>(size));
}

void ThreadContextCache::raiseSizeHintB(uint32_t size) {
    atomicMax(m_sizeHintB, static_cast<int32_t>(size));
}

} // namespace vireo::physicssdk
