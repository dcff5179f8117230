#pragma once
// The scene's task queue: two rings of tasks that the simulation hands out to the threads serving the
// scene, with the events those threads sleep on while there is no work, and the group notifications that
// keep the force-field shape groups' overlap registries up to date.
//
// The first queue has two kinds of waiter: mode 1 ends when the queue is stopped, mode 2 keeps waiting for
// work until the queue is shut down. The second queue is never stopped and has mode-2 waiters only. The
// queue starts stopped: resume lets the first queue hand out work, requestStop drains it and stops it
// again, and shutDown drains both queues and ends every waiter for good. The scene's step opens the first
// queue for the work it hands its worker threads (openForStep): while open, the first queue hands out tasks
// whether stopped or not, so the step's work reaches the workers without touching the application's stop
// state.
//
// Every field is guarded by one re-entrant spin lock; the in-flight counters are changed outside it, and
// waiters sleep on the events, never on the lock.

#include "core/threads/ThreadId.h"
#include "physics-sdk/lowlevel/PhysicsThread.h"
#include "physics-sdk/simulation/SceneTaskScheduler.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

class ShapeCoreInterface;
struct GroupPairObject;
struct ShapeGroupSide;

// Allocation tag of a ring's item array.
inline constexpr int32_t kPhysicsTagSceneTaskRing = 127;
// A ring's first capacity; a full ring doubles.
inline constexpr uint32_t kSceneTaskRingFirstCapacity = 16;

// A spin lock its owner may take again; it spins with a processor pause and never sleeps.
inline constexpr int32_t kRecursiveSpinLockFree = -1;
inline constexpr int32_t kRecursiveSpinLockTaken = 0;

struct RecursiveSpinLock {
    std::atomic<int32_t> lockWord{kRecursiveSpinLockFree};
    std::atomic<ThreadId> owner{0};
    uint32_t count = 0; // touched by the owner only

    // Takes the free lock for the thread, or enters it again when the thread holds it; false when another
    // thread holds it.
    bool tryAcquire(ThreadId thread);
    void acquire();
    void release();
};

class SpinLockScope {
public:
    explicit SpinLockScope(RecursiveSpinLock* lock) : m_lock(lock) { m_lock->acquire(); }
    ~SpinLockScope() { m_lock->release(); }
    SpinLockScope(const SpinLockScope&) = delete;
    SpinLockScope& operator=(const SpinLockScope&) = delete;

private:
    RecursiveSpinLock* m_lock;
};

// The queue's four manual-reset events.
enum class SceneTaskEvent : uint32_t {
    Spare = 0,       // never signalled here
    FirstWakeOrStop, // first queue, mode-1 waiters: work arrived or a stop was requested
    FirstWork,       // first queue, mode-2 waiters: work arrived
    SecondWork,      // second queue: work arrived
};
inline constexpr uint32_t kSceneTaskEventCount = 4;

// The platform's manual-reset events as the queue uses them: created clear with the queue, closed with it.
// A wait has no time-out and returns once the event is set.
class SceneTaskEvents {
public:
    virtual ~SceneTaskEvents() = default;
    virtual void signal(SceneTaskEvent event) = 0;
    virtual void reset(SceneTaskEvent event) = 0;
    virtual void wait(SceneTaskEvent event) = 0;
};

// The events over the low-level layer's SyncEvent.
class SceneTaskSyncEvents final : public SceneTaskEvents {
public:
    void signal(SceneTaskEvent event) override;
    void reset(SceneTaskEvent event) override;
    void wait(SceneTaskEvent event) override;

private:
    SyncEvent m_events[kSceneTaskEventCount];
};

// What runFirst and runSecond answer.
inline constexpr int32_t kSceneTaskRunNone = 0;     // mode 0 found no task, or the mode is unknown
inline constexpr int32_t kSceneTaskRunDone = 1;     // one task ran
inline constexpr int32_t kSceneTaskRunStopped = 2;  // mode 1 on a stopped queue
inline constexpr int32_t kSceneTaskRunShutDown = 3; // a waiting mode on a shut-down queue

// Run modes: take one task if there is one; wait for one unless stopped; wait for one unless shut down.
inline constexpr int32_t kSceneTaskModePoll = 0;
inline constexpr int32_t kSceneTaskModeWaitUnlessStopped = 1;
inline constexpr int32_t kSceneTaskModeWaitUnlessShutDown = 2;

class SceneTaskQueue {
public:
    // Over the queue's own events.
    SceneTaskQueue();
    // Over events that outlive the queue.
    explicit SceneTaskQueue(SceneTaskEvents& events);
    virtual ~SceneTaskQueue();
    SceneTaskQueue(const SceneTaskQueue&) = delete;
    SceneTaskQueue& operator=(const SceneTaskQueue&) = delete;

    // Appends the task; a push into an empty queue wakes its waiters. False, with a code-3 report and
    // the queue unchanged, when a full ring cannot grow.
    virtual bool pushFirst(SceneTask* task);
    virtual bool pushSecond(SceneTask* task);
    // The oldest task, counted in flight until its run ends; null when there is none or the queue hands
    // out nothing (the first queue while stopped, both once shut down).
    virtual SceneTask* popFirst();
    virtual SceneTask* popSecond();
    // One task by the mode's rules (kSceneTaskRun...); an unknown mode is reported with code 1 and runs
    // nothing. The second queue knows modes 0 and 2.
    virtual int32_t runFirst(int32_t mode);
    virtual int32_t runSecond(int32_t mode);
    virtual void resume();
    virtual void requestStop();
    // The step's work is handed out from openForStep until closeForStep, stopped or not. Only the stepping
    // thread calls them, in pairs.
    virtual void openForStep();
    virtual void closeForStep();
    // Run every task left, then wait until no task of the queue is still running elsewhere.
    virtual void drainFirst();
    virtual void drainSecond();
    virtual void shutDown();

    // The force-field shape groups' overlap registries: a shape core goes in or out of the group's
    // registry when it is an overlap candidate that is not excluded.
    virtual void onGroupShapeAdded(ShapeGroupSide* groupSide, ShapeCoreInterface* shape);
    virtual void onGroupShapeRemoved(ShapeCoreInterface* shape, ShapeGroupSide* groupSide);
    // Nothing unless both objects have a kind; the group side is the one of kind kGroupPairObjectGroupSide
    // and the other one goes in or out as a plain entry.
    virtual void onGroupElementAdded(GroupPairObject* first, GroupPairObject* second);
    virtual void onGroupElementRemoved(GroupPairObject* first, GroupPairObject* second);

    // ---- state, for the scene's step and for inspection ----
    bool isStopping();
    bool isShutDown();
    uint32_t firstCount();
    uint32_t firstCapacity();
    uint32_t secondCount();
    uint32_t secondCapacity();
    int32_t firstInFlight() const { return m_firstInFlight.load(std::memory_order_acquire); }
    int32_t secondInFlight() const { return m_secondInFlight.load(std::memory_order_acquire); }
    const RecursiveSpinLock& lock() const { return m_lock; }

private:
    struct Ring {
        SceneTask** items = nullptr;
        uint32_t capacity = 0;
        uint32_t count = 0;
        uint32_t head = 0;
        uint32_t tail = 0;
    };

    bool pushTo(Ring& ring, SceneTask* task, bool first);
    static bool growRing(Ring& ring);
    static SceneTask* takeFrom(Ring& ring);
    SceneTask* popEmptyFirst();
    int32_t runTaken(SceneTask* task, std::atomic<int32_t>& inFlight);
    int32_t waitFirst(SceneTaskEvent event, bool endWhenStopped);
    int32_t waitSecond();
    void drainUntilIdle(bool first);
    static ShapeGroupSide* groupSideOf(GroupPairObject* first, GroupPairObject* second,
                                       GroupPairObject** element);

    SceneTaskSyncEvents m_ownEvents;
    SceneTaskEvents& m_events;
    RecursiveSpinLock m_lock;
    bool m_stopping = true;
    bool m_shutDown = false;
    bool m_openForStep = false;
    Ring m_first;
    Ring m_second;
    std::atomic<int32_t> m_firstInFlight{0};
    std::atomic<int32_t> m_secondInFlight{0};
};

} // namespace vireo::physicssdk
