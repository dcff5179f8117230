#pragma once
// The engine's one lock type: a re-entrant mutex.

#include <pthread.h>

namespace vireo {

class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();
    // Enters without waiting; true when entered (also when the calling thread already holds it).
    bool tryLock();
    // True when another thread holds the mutex; the owning thread gets false.
    bool isBusy();

private:
    pthread_mutex_t m_mutex;
};

// Holds a Mutex for the lifetime of the scope.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLock() { m_mutex.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

} // namespace vireo
