/*
 * Wraps a recursive pthread mutex: its owner may lock it again and must unlock once per lock.
 */
#include "core/threads/Mutex.h"

namespace vireo {

Mutex::Mutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&m_mutex);
}

void Mutex::lock() {
    pthread_mutex_lock(&m_mutex);
}

void Mutex::unlock() {
    pthread_mutex_unlock(&m_mutex);
}

bool Mutex::tryLock() {
    return pthread_mutex_trylock(&m_mutex) == 0;
}

bool Mutex::isBusy() {
    // Also succeeds for the owner, whose extra level is undone at once; the answer may be outdated
    // on return.
    if (pthread_mutex_trylock(&m_mutex) == 0) {
        pthread_mutex_unlock(&m_mutex);
        return false;
    }
    return true;
}

} // namespace vireo
