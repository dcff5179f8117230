#include "physics-sdk/foundation/PhysicsMutex.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <new>

namespace vireo::physicssdk {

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
    m_record = sdkNew<PhysicsMutexRecord>(kPhysicsTagMutexRecord);
}

PhysicsMutex::~PhysicsMutex() {
    if (m_record != nullptr) {
        sdkDelete(m_record);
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

void PhysicsMutex::handOffToWaiter(PhysicsMutexRecord& record) {
    record.handOff.signal();
}

bool PhysicsMutex::tryLockForWriteHeld() {
    if (m_record == nullptr) {
        return false;
    }
    const ThreadId self = currentThreadId();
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

void PhysicsWriteGuard::reportRefused(const char* operation, const char* file, int32_t line) {
    if (findPhysicsServices() != nullptr) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, file, line, nullptr,
                           "%s: another thread holds the write lock", operation);
    }
}

} // namespace vireo::physicssdk
