#pragma once
// The runtime's waiting primitives over POSIX: a plain lock with waits that release it and start waiting
// in one step (so that no wake-up is lost), and a semaphore whose count stops at its maximum. The core's
// Semaphore refuses a release past its fixed maximum with a report; the runtime's workers are released
// once per queued item and must stop at the maximum without a report.

#include <pthread.h>

namespace vireo {

// A non-recursive lock whose holder can wait on a TexgenLockedSemaphore.
class TexgenLock {
public:
    TexgenLock();
    ~TexgenLock();
    TexgenLock(const TexgenLock&) = delete;
    TexgenLock& operator=(const TexgenLock&) = delete;
    void lock();
    void unlock();

private:
    friend class TexgenLockedSemaphore;
    pthread_mutex_t m_mutex;
};

class TexgenLockGuard {
public:
    explicit TexgenLockGuard(TexgenLock& lock) : m_lock(lock) { m_lock.lock(); }
    ~TexgenLockGuard() { m_lock.unlock(); }
    TexgenLockGuard(const TexgenLockGuard&) = delete;
    TexgenLockGuard& operator=(const TexgenLockGuard&) = delete;

private:
    TexgenLock& m_lock;
};

// A semaphore whose count is guarded by a TexgenLock: waitReleasing is called with that lock held; it
// releases the lock and waits in one step and holds the lock again when it returns. release is called with
// the lock held too. The count stops at the maximum.
class TexgenLockedSemaphore {
public:
    explicit TexgenLockedSemaphore(int maximum);
    ~TexgenLockedSemaphore();
    TexgenLockedSemaphore(const TexgenLockedSemaphore&) = delete;
    TexgenLockedSemaphore& operator=(const TexgenLockedSemaphore&) = delete;
    void release();
    void waitReleasing(TexgenLock& heldLock);
    int count() const { return m_count; }

private:
    pthread_cond_t m_available;
    int m_count = 0;
    int m_maximum;
};

// A free-standing semaphore (its own lock), count 0 at the start; releases past the maximum are dropped.
class TexgenSemaphore {
public:
    explicit TexgenSemaphore(int maximum);
    ~TexgenSemaphore();
    TexgenSemaphore(const TexgenSemaphore&) = delete;
    TexgenSemaphore& operator=(const TexgenSemaphore&) = delete;
    void release();
    void wait();
    int count();

private:
    TexgenLock m_lock;
    TexgenLockedSemaphore m_semaphore;
};

} // namespace vireo
