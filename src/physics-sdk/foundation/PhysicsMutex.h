#pragma once
// The one lock of the physics SDK's upper layers: a re-entrant critical section with a locked flag and an
// owner, so that tryLockForWrite can refuse another thread at once instead of waiting. The report path
// serialises through one, and the interface layer's write lock is its try-variant. Taking and giving it
// while no other thread wants it costs one atomic operation each; only a thread that must wait sleeps.

#include <cstdint>

namespace vireo::physicssdk {

struct PhysicsMutexRecord;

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
    PhysicsMutexRecord* m_record;
};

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
    PhysicsWriteGuard(PhysicsMutex* mutex, const char* operation, const char* file, int32_t line);
    ~PhysicsWriteGuard();
    PhysicsWriteGuard(const PhysicsWriteGuard&) = delete;
    PhysicsWriteGuard& operator=(const PhysicsWriteGuard&) = delete;
    bool isLocked() const { return m_mutex != nullptr; }

private:
    PhysicsMutex* m_mutex = nullptr;
};

} // namespace vireo::physicssdk
