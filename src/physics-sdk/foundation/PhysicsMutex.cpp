#include "physics-sdk/foundation/PhysicsMutex.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>
#include <new>
#include <thread>

namespace vireo::physicssdk {

namespace {

bool registerThreadFences() {
    return ::syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

// Whether the kernel runs a memory barrier on every thread of the process on request (registered once per
// process; an old kernel or a filter of system calls refuses). Without it no mutex is ever biased.
bool processCanFenceThreads() {
    static const bool registered = registerThreadFences();
    return registered;
}

// The heavy side of the biased take's fence: when this returns, every other thread of the process has passed
// a full memory barrier, so a held word it raised before is visible here and a foreign word raised here
// before is visible to its next load. A registered process is never refused; should the kernel refuse
// anyway, the registration is made again and the barrier retried, as a bias cannot end without it.
void fenceEveryThread() {
    while (::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) {
        registerThreadFences();
        std::this_thread::yield();
    }
}

// A wait for another thread that makes no call this thread could sleep on (the bias owner leaving a biased
// hold, a thread fencing the process): yields first, then sleeps for growing spans up to a millisecond.
class PhysicsMutexBackoff {
public:
    void pause() {
        if (m_rounds < kYieldRounds) {
            ++m_rounds;
            std::this_thread::yield();
            return;
        }
        timespec span{0, m_sleepNanoseconds};
        nanosleep(&span, nullptr);
        m_sleepNanoseconds = m_sleepNanoseconds * 2 < kLongestSleep ? m_sleepNanoseconds * 2 : kLongestSleep;
    }

private:
    static constexpr int kYieldRounds = 64;
    static constexpr long kLongestSleep = 1000000;
    int m_rounds = 0;
    long m_sleepNanoseconds = 20000;
};

// Enters the critical section for the calling thread (not yet its holder), waiting when another holds it.
void physicsMutexEnter(PhysicsMutexRecord& record, ThreadId self) {
    if (record.contenders.fetch_add(1, std::memory_order_acquire) != 0) {
        record.handOff.wait();
    }
    record.owner.store(self, std::memory_order_relaxed);
    record.depth = 1;
    record.locked.store(1, std::memory_order_relaxed);
}

// Raises the foreign word and makes sure the process has been fenced since: the first thread to raise it
// runs the barrier, any other waits until it has (or the bias has ended meanwhile).
void announceForeignThread(PhysicsMutexRecord& record) {
    uint32_t state = 0;
    if (record.foreign.compare_exchange_strong(state, 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
        fenceEveryThread();
        record.foreign.store(2, std::memory_order_release);
        return;
    }
    PhysicsMutexBackoff backoff;
    while (record.foreign.load(std::memory_order_acquire) != 2 &&
           record.biasOwner.load(std::memory_order_acquire) != kPhysicsMutexUnbiased) {
        backoff.pause();
    }
}

enum class BiasOutcome { TakenBiased, Unbiased, Refused };

// Settles the bias before a take by a thread that does not hold the mutex: the first taker claims the bias
// and takes; the bias owner takes, or, when another thread has asked meanwhile, ends the bias; any other
// thread ends the bias once the owner is out of its biased hold. While the owner holds it, a write attempt
// (refuseWhileFlagged) is refused when the flag is up, and otherwise (the owner between entering and
// flagging, or after a nested unlock) waits, as lock() always does.
BiasOutcome settleBias(PhysicsMutexRecord& record, ThreadId self, bool refuseWhileFlagged) {
    PhysicsMutexBackoff backoff;
    for (;;) {
        ThreadId bias = record.biasOwner.load(std::memory_order_acquire);
        if (bias == kPhysicsMutexUnbiased) {
            return BiasOutcome::Unbiased;
        }
        if (bias == 0) {
            if (!record.biasOwner.compare_exchange_strong(bias, self, std::memory_order_acq_rel,
                                                          std::memory_order_acquire)) {
                continue;
            }
            bias = self;
        }
        if (bias == self) {
            if (physicsMutexTakeBiased(record)) {
                return BiasOutcome::TakenBiased;
            }
            // Another thread asked: this thread's held word is down again and stays so.
            record.biasOwner.store(kPhysicsMutexUnbiased, std::memory_order_release);
            return BiasOutcome::Unbiased;
        }
        announceForeignThread(record);
        if (record.biasOwner.load(std::memory_order_acquire) == kPhysicsMutexUnbiased) {
            return BiasOutcome::Unbiased;
        }
        if (record.biasHeld.load(std::memory_order_acquire) == 0) {
            record.biasOwner.store(kPhysicsMutexUnbiased, std::memory_order_release);
            return BiasOutcome::Unbiased;
        }
        if (refuseWhileFlagged && record.locked.load(std::memory_order_relaxed) != 0) {
            return BiasOutcome::Refused;
        }
        backoff.pause();
    }
}

} // namespace

PhysicsMutex::PhysicsMutex() {
    m_record = sdkNew<PhysicsMutexRecord>(kPhysicsTagMutexRecord);
    if (m_record != nullptr && !processCanFenceThreads()) {
        m_record->biasOwner.store(kPhysicsMutexUnbiased, std::memory_order_relaxed);
    }
}

PhysicsMutex::~PhysicsMutex() {
    if (m_record != nullptr) {
        sdkDelete(m_record);
        m_record = nullptr;
    }
}

bool PhysicsMutex::isBiasedToCaller() const {
    return m_record != nullptr && m_record->biasOwner.load(std::memory_order_acquire) == currentThreadId();
}

bool PhysicsMutex::lock() {
    if (m_record == nullptr) {
        return false;
    }
    const ThreadId self = currentThreadId();
    if (physicsMutexHeldBy(*m_record, self)) {
        ++m_record->depth;
        m_record->locked.store(1, std::memory_order_relaxed);
        return true;
    }
    if (settleBias(*m_record, self, false) == BiasOutcome::Unbiased) {
        physicsMutexEnter(*m_record, self);
    }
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
    if (physicsMutexHeldBy(*m_record, self)) {
        ++m_record->depth;
        m_record->locked.store(1, std::memory_order_relaxed);
        return true;
    }
    switch (settleBias(*m_record, self, true)) {
    case BiasOutcome::TakenBiased:
        return true;
    case BiasOutcome::Refused:
        return false;
    case BiasOutcome::Unbiased:
        break;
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
