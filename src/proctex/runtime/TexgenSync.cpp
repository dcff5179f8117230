/*
 * Wraps a POSIX mutex and condition variable as a lock and two counting semaphores.
 * TexgenLockedSemaphore relies on its caller's lock to guard the count, while TexgenSemaphore
 * brings its own and takes it around each call.
 */
#include "proctex/runtime/TexgenSync.h"

namespace vireo {

TexgenLock::TexgenLock() {
    pthread_mutex_init(&m_mutex, nullptr);
}

TexgenLock::~TexgenLock() {
    pthread_mutex_destroy(&m_mutex);
}

void TexgenLock::lock() {
    pthread_mutex_lock(&m_mutex);
}

void TexgenLock::unlock() {
    pthread_mutex_unlock(&m_mutex);
}

TexgenLockedSemaphore::TexgenLockedSemaphore(int maximum) : m_maximum(maximum) {
    pthread_cond_init(&m_available, nullptr);
}

TexgenLockedSemaphore::~TexgenLockedSemaphore() {
    pthread_cond_destroy(&m_available);
}

void TexgenLockedSemaphore::release() {
    // With a maximum of 2, three releases before a wait leave the count at 2.
    if (m_count < m_maximum) {
        ++m_count;
    }
    pthread_cond_signal(&m_available);
}

void TexgenLockedSemaphore::waitReleasing(TexgenLock& heldLock) {
    // A loop, since pthread_cond_wait may return spuriously or after another waiter took the
    // count.
    while (m_count == 0) {
        pthread_cond_wait(&m_available, &heldLock.m_mutex);
    }
    --m_count;
}

TexgenSemaphore::TexgenSemaphore(int maximum) : m_semaphore(maximum) {}

TexgenSemaphore::~TexgenSemaphore() = default;

void TexgenSemaphore::release() {
    TexgenLockGuard guard(m_lock);
    m_semaphore.release();
}

void TexgenSemaphore::wait() {
    TexgenLockGuard guard(m_lock);
    m_semaphore.waitReleasing(m_lock);
}

int TexgenSemaphore::count() {
    TexgenLockGuard guard(m_lock);
    return m_semaphore.count();
}

} // namespace vireo
