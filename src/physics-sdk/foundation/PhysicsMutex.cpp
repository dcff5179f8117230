#include "physics-sdk/foundation/PhysicsMutex.h"

#include "core/threads/Semaphore.h"
#include "core/threads/ThreadId.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <atomic>
#include <new>

namespace vireo::physicssdk {

// The re-entrant critical section is a benaphore: the count of threads holding or waiting for it, taken
// and given with one atomic operation each while nobody waits, and a semaphore that hands it from the
// leaving holder to one waiting thread. The holder's id and its nesting depth are written only by the
// holder; other threads read the id (and the locked flag) to refuse or to wait.
struct PhysicsMutexRecord {
    std::atomic<int32_t> contenders{0};
    std::atomic<uint32_t> locked{0};
    std::atomic<ThreadId> owner{0};
    uint32_t depth = 0;
    Semaphore handOff;
};

namespace {

// Enters the critical section for the calling thread (not yet its holder), waiting when another holds it.
void physicsMutexEnter(PhysicsMutexRecord& record, ThreadId self) {
    if (record.contenders.fetch_add(1, std::memory_order_acquire) != 0) {
        record.handOff.wait();
    }
    record.owner.store(self, std::memory_order_relaxed);
    record.depth = 1;
    record.locked.store(1, std::memory_order_relaxed);
}

} // namespace

PhysicsMutex::PhysicsMutex() {
    void* memory = physicsAllocate(sizeof(PhysicsMutexRecord), kPhysicsTagMutexRecord);
    m_record = memory != nullptr ? new (memory) PhysicsMutexRecord() : nullptr;
}

PhysicsMutex::~PhysicsMutex() {
    if (m_record != nullptr) {
        m_record->~PhysicsMutexRecord();
        physicsFree(m_record);
        m_record = nullptr;
    }
}

bool PhysicsMutex::lock() {
    if (m_record == nullptr) {
        return false;
    }
    const ThreadId self = currentThreadId();
    if (m_record->owner.load(std::memory_order_relaxed) == self) {
        ++m_record->depth;
        m_record->locked.store(1, std::memory_order_relaxed);
        return true;
    }
    physicsMutexEnter(*m_record, self);
    return true;
}

bool PhysicsMutex::unlock() {
    if (m_record == nullptr) {
        return false;
    }
    // Only the holder leaves; another thread's unlock would give away a section it does not hold.
    if (m_record->owner.load(std::memory_order_relaxed) != currentThreadId()) {
        return false;
    }
    m_record->locked.store(0, std::memory_order_relaxed);
    if (--m_record->depth != 0) {
        return true;
    }
    m_record->owner.store(0, std::memory_order_relaxed);
    if (m_record->contenders.fetch_sub(1, std::memory_order_release) != 1) {
        m_record->handOff.signal();
    }
    return true;
}

bool PhysicsMutex::tryLockForWrite() {
    if (m_record == nullptr) {
        return false;
    }
    const ThreadId self = currentThreadId();
    int32_t free = 0;
    if (m_record->contenders.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                                     std::memory_order_relaxed)) {
        m_record->owner.store(self, std::memory_order_relaxed);
        m_record->depth = 1;
        m_record->locked.store(1, std::memory_order_relaxed);
        return true;
    }
    if (m_record->owner.load(std::memory_order_relaxed) == self) {
        ++m_record->depth;
        m_record->locked.store(1, std::memory_order_relaxed);
        return true;
    }
    // Another thread holds the section: refused while it has the flag up; after a nested unlock (or while
    // it is between entering and flagging) waited for.
    if (m_record->locked.load(std::memory_order_relaxed) != 0 &&
        m_record->contenders.load(std::memory_order_relaxed) != 0) {
        return false;
    }
    physicsMutexEnter(*m_record, self);
    return true;
}

void ScopedPhysicsLock::acquire(PhysicsMutex* mutex) {
    m_mutex = mutex;
    if (m_mutex != nullptr) {
        m_mutex->lock();
    }
}

void ScopedPhysicsLock::release() {
    if (m_mutex != nullptr) {
        m_mutex->unlock();
        m_mutex = nullptr;
    }
}

PhysicsWriteGuard::PhysicsWriteGuard(PhysicsMutex* mutex, const char* operation, const char* file,
                                     int32_t line) {
    if (mutex != nullptr && mutex->tryLockForWrite()) {
        m_mutex = mutex;
        return;
    }
    if (findPhysicsServices() != nullptr) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, file, line, nullptr,
                           "%s: another thread holds the write lock", operation);
    }
}

PhysicsWriteGuard::~PhysicsWriteGuard() {
    if (m_mutex != nullptr) {
        m_mutex->unlock();
    }
}

} // namespace vireo::physicssdk
