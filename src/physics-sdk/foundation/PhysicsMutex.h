#pragma once
// The one lock of the physics SDK's upper layers: a re-entrant critical section with a locked flag and an
// owner, so that tryLockForWrite can refuse another thread at once instead of waiting. The report path
// serialises through one, and the interface layer's write lock is its try-variant. The thread that keeps
// taking a mutex alone takes and gives it with plain loads and stores; once a second thread wants it, taking
// and giving it while no other thread waits costs one atomic operation each, and only a thread that must
// wait sleeps.

#include "core/threads/Semaphore.h"
#include "core/threads/ThreadId.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

// The bias word of a mutex that no thread owns the bias of and none will again: a second thread took it,
// or the process cannot fence other threads.
constexpr ThreadId kPhysicsMutexUnbiased = ~ThreadId{0};

// The re-entrant critical section is held in one of two ways.
//
// Biased: the first thread that takes the mutex owns its bias, and while no other thread has asked for it,
// it enters by raising its held word, then reading the foreign word, with only the compiler kept from
// swapping the two, and leaves by lowering the held word. A second thread first raises the foreign word and
// then has the kernel run a full memory barrier on every thread of the process before it reads the held
// word, so either it sees the owner's held word up or the owner sees the foreign word up and lowers its own
// again; the bias then ends for good and the mutex becomes the unbiased one below.
//
// Unbiased: a benaphore, the count of threads holding or waiting for it, taken and given with one atomic
// operation each while nobody waits, and a semaphore that hands it from the leaving holder to one waiting
// thread.
//
// The nesting depth is written only by the holder, and so is the holder's id on the unbiased way; other
// threads read the locked flag to refuse or to wait. While the mutex is biased to a thread, that thread holds
// it only the biased way, and its held word (which only it writes) tells it whether it holds it. It is
// declared here so that the uncontended take and give, which every checked operation of the SDK makes,
// inline at the call.
struct PhysicsMutexRecord {
    // The thread the mutex is biased to; 0 before the first take, kPhysicsMutexUnbiased after the bias ended.
    std::atomic<ThreadId> biasOwner{0};
    // Written only by the bias owner: 1 while it holds the section or is about to.
    std::atomic<uint32_t> biasHeld{0};
    // Raised by the first other thread: 1 while it fences the process, 2 once it has.
    std::atomic<uint32_t> foreign{0};
    std::atomic<int32_t> contenders{0};
    std::atomic<uint32_t> locked{0};
    // The holder on the unbiased way (0 while none holds it that way).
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
    // Whether the calling thread owns the mutex's bias (its takes and gives are plain loads and stores).
    bool isBiasedToCaller() const;

private:
    // The ways past the uncontended take and give: a nested hold, the first take, the end of the bias, a
    // refusal or a wait, and waking the thread that waits for the section.
    bool tryLockForWriteHeld();
    static void handOffToWaiter(PhysicsMutexRecord& record);

    PhysicsMutexRecord* m_record;
};

// The bias owner's take: raises its held word and then reads the foreign word; the compiler fence keeps the
// load after the store in the code, and the other thread's kernel barrier does the rest. False (with the
// held word lowered again) when another thread has asked for the mutex.
inline bool physicsMutexTakeBiased(PhysicsMutexRecord& record) {
    record.biasHeld.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (record.foreign.load(std::memory_order_acquire) != 0) {
        record.biasHeld.store(0, std::memory_order_release);
        return false;
    }
    record.depth = 1;
    record.locked.store(1, std::memory_order_relaxed);
    return true;
}

// Whether the calling thread holds the mutex, the biased way or the other.
inline bool physicsMutexHeldBy(const PhysicsMutexRecord& record, ThreadId self) {
    if (record.biasOwner.load(std::memory_order_relaxed) == self) {
        return record.biasHeld.load(std::memory_order_relaxed) != 0;
    }
    return record.owner.load(std::memory_order_relaxed) == self;
}

[[gnu::always_inline]] inline bool PhysicsMutex::tryLockForWrite() {
    PhysicsMutexRecord* record = m_record;
    if (record != nullptr) {
        const ThreadId self = currentThreadId();
        const ThreadId bias = record->biasOwner.load(std::memory_order_acquire);
        if (bias == self) {
            if (record->biasHeld.load(std::memory_order_relaxed) == 0 && physicsMutexTakeBiased(*record)) {
                return true;
            }
        } else if (bias == kPhysicsMutexUnbiased) {
            int32_t free = 0;
            if (record->contenders.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                                           std::memory_order_relaxed)) {
                record->owner.store(self, std::memory_order_relaxed);
                record->depth = 1;
                record->locked.store(1, std::memory_order_relaxed);
                return true;
            }
        }
    }
    return tryLockForWriteHeld();
}

[[gnu::always_inline]] inline bool PhysicsMutex::unlock() {
    PhysicsMutexRecord* record = m_record;
    if (record == nullptr) {
        return false;
    }
    const ThreadId self = currentThreadId();
    // Only the holder leaves; another thread's unlock would give away a section it does not hold.
    if (record->biasOwner.load(std::memory_order_relaxed) == self) {
        if (record->biasHeld.load(std::memory_order_relaxed) == 0) {
            return false;
        }
        record->locked.store(0, std::memory_order_relaxed);
        if (--record->depth == 0) {
            record->biasHeld.store(0, std::memory_order_release);
        }
        return true;
    }
    if (record->owner.load(std::memory_order_relaxed) != self) {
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
    [[gnu::always_inline]] PhysicsWriteGuard(PhysicsMutex* mutex, const char* operation, const char* file,
                                             int32_t line) {
        if (mutex != nullptr && mutex->tryLockForWrite()) {
            m_mutex = mutex;
            return;
        }
        reportRefused(operation, file, line);
    }
    [[gnu::always_inline]] ~PhysicsWriteGuard() {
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
