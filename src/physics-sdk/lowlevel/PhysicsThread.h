#pragma once
// The physics SDK's worker threads and the events they sleep on.
//
// PhysicsThread wraps one core Thread that is started once, with a stack size, a priority level and a
// processor mask. A worker class derives from it and overrides run with the loop: wait on its wake event,
// reset it, end through exitCurrentThread when a quit was requested, else do one unit of work. Its owner
// stops it with the stop protocol: requestQuit, set the wake event, join, destroy. There is no safe way on
// this system to end a thread from outside, so the protocol is the only way a worker ends: an object
// destroyed while its thread still runs logs the error, asks the thread to quit and joins it.
//
// A derived worker must have gone through the stop protocol before its own destructor finishes, since the
// base destructor joins only after the derived part is gone.

#include "core/threads/ManualResetEvent.h"

#include <atomic>
#include <cstdint>

#include <sched.h>

namespace vireo {
class Thread;
} // namespace vireo

namespace vireo::physicssdk {

inline constexpr uint32_t kPhysicsThreadDefaultStackSize = 0x100000;
// A time-out of SyncEvent::wait that never passes.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// The thread's life, moving only forward.
inline constexpr int32_t kPhysicsThreadCreated = 0; // never started
inline constexpr int32_t kPhysicsThreadStarted = 1;
inline constexpr int32_t kPhysicsThreadFinished = 2; // joined or ended itself

// Priority levels of setPriority: 0 highest to 4 lowest.
inline constexpr int32_t kPhysicsThreadPriorityHighest = 0;
inline constexpr int32_t kPhysicsThreadPriorityLowest = 4;

// The state a PhysicsThread keeps apart from its object, from the low-level layer's hooks.
struct PhysicsThreadState {
    Thread* handle = nullptr;             // null until start made the thread
    std::atomic<int32_t> quitRequests{0}; // non-zero: the worker is to end
    std::atomic<int32_t> status{kPhysicsThreadCreated};
    void (*entry)(void* argument) = nullptr; // what the base run calls
    void* entryArgument = nullptr;
    // The processors of the thread that started this one, which the new thread inherits: what a mask of 0
    // gives back, so a process pinned by its user keeps its workers on its own processors.
    cpu_set_t startProcessors{};
    bool startProcessorsKnown = false;
};

class PhysicsThread {
public:
    PhysicsThread();
    virtual ~PhysicsThread();
    PhysicsThread(const PhysicsThread&) = delete;
    PhysicsThread& operator=(const PhysicsThread&) = delete;

    // The body of the thread, called once on it. The base calls the entry function given by setEntry.
    virtual void run();
    // Limits the thread to the processors of the mask; 0 means every processor the starting thread could
    // run on (the affinity the thread inherited, as from taskset). The second word is ignored (callers pass
    // -1). Nothing happens before start or when the system refuses the mask.
    virtual void setAffinityMask(uint32_t mask, uint32_t ignored);

    // What the base run calls; set before start.
    void setEntry(void (*entry)(void* argument), void* argument);
    // Only the first call does anything: it lowers the stack-scratch limit for the stack size (0 meaning
    // kPhysicsThreadDefaultStackSize) and starts the thread, which runs at once.
    void start(uint32_t stackSize);
    // Level 0 highest, 1 above normal, 2 normal, 3 below normal, 4 lowest; any other level changes nothing.
    void setPriority(int32_t level);
    void requestQuit();
    bool isQuitRequested() const;
    // False at once for a thread never started; otherwise waits for it to end and returns true.
    bool join();
    // Called by the worker on its own thread: ends it here with exit code 0.
    [[noreturn]] void exitCurrentThread();

    int32_t status() const;
    // The core thread, null before start.
    const Thread* thread() const;

private:
    static uint32_t physicsThreadMain(void* object);

    PhysicsThreadState* m_state;
};

// A manual-reset event, created clear: set lets every present and future waiter pass until reset.
class SyncEvent {
public:
    SyncEvent() = default;
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    void set();
    void reset();
    // True once the event is set, within the time-out in milliseconds (kWaitForever: no limit; 0: a poll);
    // false when the time passed first.
    bool wait(uint32_t milliseconds);

private:
    ManualResetEvent m_event;
};

} // namespace vireo::physicssdk
