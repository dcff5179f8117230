#include "physics-sdk/foundation/PhysicsMutex.h"

#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <atomic>
#include <new>

namespace vireo::physicssdk {

struct PhysicsMutexRecord {
    Mutex section;
    std::atomic<uint32_t> locked{0};
    std::atomic<uint32_t> owner{0};
};

namespace {

// Compare-exchange of the locked flag; returns the value found.
uint32_t physicsMutexExchange(std::atomic<uint32_t>& flag, uint32_t expected, uint32_t desired) {
    flag.compare_exchange_strong(expected, desired, std::memory_order_acq_rel);
    return expected;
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
    m_record->section.lock();
    physicsMutexExchange(m_record->locked, 0, 1);
    m_record->owner.store(currentThreadId(), std::memory_order_release);
    return true;
}

bool PhysicsMutex::unlock() {
    if (m_record == nullptr) {
        return false;
    }
    physicsMutexExchange(m_record->locked, 1, 0);
    m_record->section.unlock();
    return true;
}

bool PhysicsMutex::tryLockForWrite() {
    if (m_record == nullptr) {
        return false;
    }
    const uint32_t previous = physicsMutexExchange(m_record->locked, 0, 1);
    if (previous == 1 && m_record->owner.load(std::memory_order_acquire) != currentThreadId()) {
        return false;
    }
    m_record->section.lock();
    physicsMutexExchange(m_record->locked, 0, 1);
    m_record->owner.store(currentThreadId(), std::memory_order_release);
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
