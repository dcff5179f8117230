#include "core/threads/Semaphore.h"

#include "core/log/Log.h"

#include <cstdio>

namespace vireo {

// A mutex and a condition variable rather than a POSIX semaphore, so that the maximum is checked in the
// same step as the release.
Semaphore::Semaphore() {
    pthread_mutex_init(&m_lock, nullptr);
    pthread_cond_init(&m_available, nullptr);
}

Semaphore::~Semaphore() {
    pthread_cond_destroy(&m_available);
    pthread_mutex_destroy(&m_lock);
}

bool Semaphore::signal(int count) {
    pthread_mutex_lock(&m_lock);
    int before = m_count;
    bool ok = count > 0 && count <= kMaximumCount - before;
    if (ok) {
        m_count = before + count;
    }
    pthread_mutex_unlock(&m_lock);
    if (!ok) {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Semaphore signal of %d refused: the count is %d, its maximum %d", count, before,
                      kMaximumCount);
        VIREO_REPORT_ERROR(message);
        return false;
    }
    if (count == 1) {
        pthread_cond_signal(&m_available);
    } else {
        pthread_cond_broadcast(&m_available);
    }
    return true;
}

void Semaphore::wait() {
    pthread_mutex_lock(&m_lock);
    // Spurious wake-ups and interruptions simply wait again.
    while (m_count == 0) {
        pthread_cond_wait(&m_available, &m_lock);
    }
    --m_count;
    pthread_mutex_unlock(&m_lock);
}

} // namespace vireo
