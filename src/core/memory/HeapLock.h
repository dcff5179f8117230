#pragma once
// The lock of a thread-safe heap: one atomic compare-exchange to enter and one store to leave, where a
// pthread mutex pays an atomic read-modify-write each way and its recursion bookkeeping. Heaps hold it for
// a few hundred instructions at most, so a waiting thread spins and, after a while, yields its processor.
//
// The lock word holds the holder's thread id. It is not re-entrant: the heap's code never takes it while
// holding it, and a thread that does would wait for itself forever, so that case stops the process with a
// message instead (written without allocating: the heap that would serve the message is the one locked).

#include "core/threads/ThreadId.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class HeapLock {
public:
    HeapLock() = default;
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;

    void lock() {
        const ThreadId self = currentThreadId();
        ThreadId expected = 0;
        if (__builtin_expect(!m_holder.compare_exchange_strong(expected, self, std::memory_order_acquire,
                                                               std::memory_order_relaxed),
                             0)) {
            lockContended(self, expected);
        }
    }
    void unlock() { m_holder.store(0, std::memory_order_release); }

private:
    // Waits for the holder to leave; stops the process when the holder is the calling thread.
    void lockContended(ThreadId self, ThreadId holder);

    std::atomic<ThreadId> m_holder{0};
};

// Holds a HeapLock for the scope when take is true.
class HeapLockGuard {
public:
    HeapLockGuard(HeapLock& lock, bool take) : m_lock(take ? &lock : nullptr) {
        if (m_lock != nullptr) {
            m_lock->lock();
        }
    }
    explicit HeapLockGuard(HeapLock& lock) : HeapLockGuard(lock, true) {}
    ~HeapLockGuard() {
        if (m_lock != nullptr) {
            m_lock->unlock();
        }
    }
    HeapLockGuard(const HeapLockGuard&) = delete;
    HeapLockGuard& operator=(const HeapLockGuard&) = delete;

private:
    HeapLock* m_lock;
};

} // namespace vireo
