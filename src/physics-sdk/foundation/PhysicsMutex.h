#pragma once
// The one lock of the physics SDK's upper layers: a re-entrant critical section with a locked flag and an
// owner, so that tryLockForWrite can refuse another thread at once instead of waiting. The report path
// serialises through one, and the interface layer's write lock is its try-variant. Taking and giving it
// while no other thread wants it costs one atomic operation each; only a thread that must wait sleeps.

#include "core/threads/Semaphore.h"
#include "core/threads/ThreadId.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

// The re-entrant critical section is a benaphore: the count of threads holding or waiting for it, taken
// and given with one atomic operation each while nobody waits, and a semaphore that hands it from the
// leaving holder to one waiting thread. The holder's id and its nesting depth are written only by the
// holder; other threads read the id (and the locked flag) to refuse or to wait. It is declared here so
// that the uncontended take and give, which every checked operation of the SDK makes, inline at the call.
struct PhysicsMutexRecord {
    std::atomic<int32_t> contenders{0};
    std::atomic<uint32_t> locked{0};
    std::atomic<ThreadId> owner{0};
    uint32_t depth = 0;
    Semaphore handOff;
};

class PhysicsMutex {
public:
    // Allocates the record through the SDK allocator (tag 288). Without one (the allocation failed) every
    // operation below returns false and does nothing.
    PhysicsMutex();
    ~PhysicsMutex();
    PhysicsMutex(const PhysicsMutex&) = delete;
    PhysicsMutex& operator=(const PhysicsMutex&) = delete;

    // Waits for the critical section, flags it and records the caller as owner.
    bool lock();
    // Clears the flag (also on a nested hold) and leaves the critical section.
    bool unlock();
    // False at once when another thread holds the flag; otherwise enters (waiting for a thread that is
    // between entering and flagging), flags and records the caller.
    bool tryLockForWrite();
    bool isValid() const { return m_record != nullptr; }

private:
    // The ways past the uncontended take and give: a nested hold, a refusal or a wait, and waking the
    // thread that waits for the section.
    bool tryLockForWriteHeld();
    static void handOffToWaiter(PhysicsMutexRecord& record);

    PhysicsMutexRecord* m_record;
};

inline bool PhysicsMutex::tryLockForWrite() {
    PhysicsMutexRecord* record = m_record;
    int32_t free = 0;
    if (record != nullptr && record->contenders.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                                                        std::memory_order_relaxed)) {
        record->owner.store(currentThreadId(), std::memory_order_relaxed);
        record->depth = 1;
        record->locked.store(1, std::memory_order_relaxed);
        return true;
    }
    return tryLockForWriteHeld();
}

inline bool PhysicsMutex::unlock() {
    PhysicsMutexRecord* record = m_record;
    // Only the holder leaves; another thread's unlock would give away a section it does not hold.
    if (record == nullptr || record->owner.load(std::memory_order_relaxed) != currentThreadId()) {
        return false;
    }
    record->locked.store(0, std::memory_order_relaxed);
    if (--record->depth != 0) {
        return true;
    }
    record->owner.store(0, std::memory_order_relaxed);
    if (record->contenders.fetch_sub(1, std::memory_order_release) != 1) {
        handOffToWaiter(*record);
    }
    return true;
}

class ScopedPhysicsLock {
public:
    ScopedPhysicsLock() = default;
    explicit ScopedPhysicsLock(PhysicsMutex* mutex) { acquire(mutex); }
    ~ScopedPhysicsLock() { release(); }
    ScopedPhysicsLock(const ScopedPhysicsLock&) = delete;
    ScopedPhysicsLock& operator=(const ScopedPhysicsLock&) = delete;

    void acquire(PhysicsMutex* mutex);
    void release();

private:
    PhysicsMutex* m_mutex = nullptr;
};

// The guard of a state-changing call of the interface layer: it adopts the object's mutex when
// tryLockForWrite succeeds and unlocks at its end; when another thread holds the mutex it reports code 2
// with the operation's name and the call site, and the call must then do nothing.
class PhysicsWriteGuard {
public:
    PhysicsWriteGuard(PhysicsMutex* mutex, const char* operation, const char* file, int32_t line) {
        if (mutex != nullptr && mutex->tryLockForWrite()) {
            m_mutex = mutex;
            return;
        }
        reportRefused(operation, file, line);
    }
    ~PhysicsWriteGuard() {
        if (m_mutex != nullptr) {
            m_mutex->unlock();
        }
    }
    PhysicsWriteGuard(const PhysicsWriteGuard&) = delete;
    PhysicsWriteGuard& operator=(const PhysicsWriteGuard&) = delete;
    bool isLocked() const { return m_mutex != nullptr; }

private:
    // Code 2 with the operation's name and the call site (when the services exist).
    static void reportRefused(const char* operation, const char* file, int32_t line);

    PhysicsMutex* m_mutex = nullptr;
};

} // namespace vireo::physicssdk
