/*
 * Blocks threads on a flag kept under a mutex; once raised, the flag lets every wait through until
 * it is lowered.
 */
#include "core/threads/ManualResetEvent.h"

#include <ctime>

namespace vireo {

// The condition variable measures its time-outs on the monotonic clock, so that a change of the wall clock
// does not lengthen or cut a wait.
ManualResetEvent::ManualResetEvent() {
    pthread_mutex_init(&m_lock, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&m_changed, &attributes);
    pthread_condattr_destroy(&attributes);
}

ManualResetEvent::~ManualResetEvent() {
    pthread_cond_destroy(&m_changed);
    pthread_mutex_destroy(&m_lock);
}

void ManualResetEvent::set() {
    pthread_mutex_lock(&m_lock);
    // Changed under the lock, so a waiter cannot miss it between testing the flag and going to
    // sleep.
    m_set = true;
    pthread_mutex_unlock(&m_lock);
    pthread_cond_broadcast(&m_changed);
}

void ManualResetEvent::reset() {
    pthread_mutex_lock(&m_lock);
    m_set = false;
    pthread_mutex_unlock(&m_lock);
}

bool ManualResetEvent::isSet() {
    pthread_mutex_lock(&m_lock);
    const bool set = m_set;
    pthread_mutex_unlock(&m_lock);
    return set;
}

bool ManualResetEvent::waitFor(uint32_t milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // pthread_cond_timedwait rejects nanoseconds of a full second or more: 1500 ms from 700000000
    // ns gives 1200000000, carried to 2 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&m_lock);
    // Wake-ups can be spurious, so the flag is tested again; the deadline is absolute, so repeats
    // do not lengthen the wait.
    while (!m_set) {
        if (pthread_cond_timedwait(&m_changed, &m_lock, &deadline) != 0) {
            break;
        }
    }
    // Read again after a time-out, so a set that arrived just then still counts.
    const bool set = m_set;
    pthread_mutex_unlock(&m_lock);
    return set;
}

} // namespace vireo
