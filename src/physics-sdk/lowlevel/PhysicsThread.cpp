/*
 * Runs worker threads on top of the core Thread class, with Linux scheduling calls for processor
 * affinity. Everything about a thread sits in a separately allocated state block, whose status
 * goes from created to started to finished. The owner calls start, may then set priority and
 * affinity, and ends the worker by a quit request followed by a join. Quitting is cooperative: the
 * request is only a counter that the worker has to look at. SyncEvent is the event a worker can
 * sleep on.
 */
#include "physics-sdk/lowlevel/PhysicsThread.h"

#include "core/log/Assert.h"
#include "core/threads/Thread.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"

#include <new>

#include <pthread.h>
#include <sched.h>

namespace vireo::physicssdk {

namespace {

// A mask can name processors 0 to 31 only.
constexpr uint32_t kPhysicsThreadMaskBits = 32;
// A finite wait of the core event, repeated for kWaitForever.
constexpr uint32_t kSyncEventLongestWaitMs = 0x7FFFFFFFu;

// Objects made here come from the low-level heap and must be freed with physicsThreadDestroy,
// which uses the same heap.
template <typename Type> Type* physicsThreadConstruct() {
    Type* object = sdkNewFrom<Type>(LowLevelHeap{});
    VIREO_ASSERT(object != nullptr, "the low-level layer's allocate hook does not fail");
    return object;
}

template <typename Type> void physicsThreadDestroy(Type* object) {
    sdkDeleteFrom(LowLevelHeap{}, object);
}

} // namespace

PhysicsThread::PhysicsThread() : m_state(physicsThreadConstruct<PhysicsThreadState>()) {}

PhysicsThread::~PhysicsThread() {
    if (m_state->status.load(std::memory_order_acquire) == kPhysicsThreadStarted) {
        lowLevelLog(kLowLevelLogExpectation,
                    "A physics thread was destroyed while it ran; it is asked to quit and joined");
        requestQuit();
    }
    // A thread that ended itself is joined too, to give its resources back.
    if (m_state->handle != nullptr) {
        m_state->handle->join();
        m_state->status.store(kPhysicsThreadFinished, std::memory_order_release);
    }
    // The handle is read out of the state block, so it has to go before the block does.
    physicsThreadDestroy(m_state->handle);
    physicsThreadDestroy(m_state);
    m_state = nullptr;
}

// Without an entry function the base body returns at once and the thread ends.
void PhysicsThread::run() {
    if (m_state->entry != nullptr) {
        m_state->entry(m_state->entryArgument);
    }
}

void PhysicsThread::setEntry(void (*entry)(void* argument), void* argument) {
    // Plain fields without synchronisation, which is why they have to be in place before the
    // thread can read them.
    m_state->entry = entry;
    m_state->entryArgument = argument;
}

// Calls run through the object, so a derived class's override is reached. When run simply returns,
// the status stays started until join or the destructor stores finished.
uint32_t PhysicsThread::physicsThreadMain(void* object) {
    static_cast<PhysicsThread*>(object)->run();
    return 0;
}

void PhysicsThread::start(uint32_t stackSize) {
    if (m_state->status.load(std::memory_order_acquire) != kPhysicsThreadCreated) {
        return;
    }
    // Stored before the thread exists: a worker that ends itself quickly stores finished, and a
    // later store of started would overwrite that.
    m_state->status.store(kPhysicsThreadStarted, std::memory_order_release);
    const uint32_t stackBytes = stackSize != 0 ? stackSize : kPhysicsThreadDefaultStackSize;
    adjustPhysicsTempStackLimitForThread(stackBytes);
    CPU_ZERO(&m_state->startProcessors);
    // Process id 0 means the calling thread, so this records the starter's processors at the
    // moment the new thread is about to inherit them.
    m_state->startProcessorsKnown =
        ::sched_getaffinity(0, sizeof(m_state->startProcessors), &m_state->startProcessors) == 0;
    Thread* thread = physicsThreadConstruct<Thread>();
    thread->setName("PhysicsWorker");
    thread->run(&PhysicsThread::physicsThreadMain, this, stackBytes, -1);
    if (!thread->hasHandle()) {
        // The system refused the thread: the status stays started and a join returns at once.
        physicsThreadDestroy(thread);
        return;
    }
    m_state->handle = thread;
}

void PhysicsThread::setPriority(int32_t level) {
    if (level < kPhysicsThreadPriorityHighest || level > kPhysicsThreadPriorityLowest ||
        m_state->handle == nullptr) {
        return;
    }
    // The core's levels run the other way: 0 lowest to 4 highest.
    m_state->handle->setPriority(static_cast<ThreadPriority>(kThreadPriorityHighest - level));
}

void PhysicsThread::setAffinityMask(uint32_t mask, uint32_t) {
    if (m_state->handle == nullptr) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (mask == 0) {
        // No mask: the processors the thread inherited, never more than its starter was allowed.
        if (!m_state->startProcessorsKnown) {
            return;
        }
        set = m_state->startProcessors;
    }
    // Mask 5 selects processors 0 and 2. For mask 0 the loop adds nothing to the set copied above.
    for (uint32_t cpu = 0; cpu < kPhysicsThreadMaskBits; ++cpu) {
        if ((mask >> cpu) & 1u) {
            CPU_SET(cpu, &set);
        }
    }
    // A mask that names no processor the process may use is refused and changes nothing.
    ::sched_setaffinity(static_cast<pid_t>(m_state->handle->getThreadId()), sizeof(set), &set);
}

// Does not wake a worker sleeping on an event, so the owner sets that event afterwards. The
// counter is never lowered, so a request cannot be withdrawn.
void PhysicsThread::requestQuit() {
    m_state->quitRequests.fetch_add(1, std::memory_order_seq_cst);
}

bool PhysicsThread::isQuitRequested() const {
    return m_state->quitRequests.load(std::memory_order_seq_cst) != 0;
}

bool PhysicsThread::join() {
    if (m_state->status.load(std::memory_order_acquire) == kPhysicsThreadCreated) {
        return false;
    }
    // Also done when the status is already finished, since a worker stores that before its thread
    // has really ended.
    if (m_state->handle != nullptr) {
        m_state->handle->join();
    }
    m_state->status.store(kPhysicsThreadFinished, std::memory_order_release);
    return true;
}

// Has to run on the worker itself, because pthread_exit ends the calling thread. Seeing finished
// is therefore no proof that the thread is gone; only a join is.
void PhysicsThread::exitCurrentThread() {
    m_state->status.store(kPhysicsThreadFinished, std::memory_order_release);
    // Unwinds the thread's frames, so the core thread's end still runs.
    ::pthread_exit(nullptr);
}

int32_t PhysicsThread::status() const {
    return m_state->status.load(std::memory_order_acquire);
}

const Thread* PhysicsThread::thread() const {
    return m_state->handle;
}

void SyncEvent::set() {
    m_event.set();
}

void SyncEvent::reset() {
    m_event.reset();
}

bool SyncEvent::wait(uint32_t milliseconds) {
    if (milliseconds != kWaitForever) {
        return m_event.waitFor(milliseconds);
    }
    // One wait lasts at most 0x7FFFFFFF ms, about 24.8 days; a time-out just starts the next, so
    // this path returns only once the event is set.
    while (!m_event.waitFor(kSyncEventLongestWaitMs)) {
    }
    return true;
}

} // namespace vireo::physicssdk
