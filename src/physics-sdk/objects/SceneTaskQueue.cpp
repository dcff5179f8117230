/*
 * Keeps two first-in, first-out queues of tasks that threads push to and run from, with events on
 * which idle threads sleep. A push stores the task in a ring under m_lock and signals if the ring
 * was empty; a run call pops one task under the lock, counts it as in flight and runs it with the
 * lock released. The first queue can be stopped, resumed and opened for a step while stopped,
 * whereas the second knows only the final shut-down. Stopping and shutting down first drain the
 * queues, with the calling thread running tasks itself. The same lock also guards the overlap
 * changes of force field shape groups at the end.
 */
#include "physics-sdk/objects/SceneTaskQueue.h"

#include "core/log/Assert.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/objects/ForceFieldShapeGroup.h"
#include "physics-sdk/objects/ShapeCoreInterface.h"

namespace vireo::physicssdk {

namespace {

// Processor pauses per round while a drain waits for the tasks still running elsewhere.
constexpr int kSceneTaskDrainPausesPerRound = 6;

void sceneTaskPause() {
    __builtin_ia32_pause();
}

// Adding and removing use the same test, so a shape that was not registered is not removed either,
// provided its two answers stay the same in between.
bool sceneTaskJoinsRegistry(const ShapeCoreInterface* shape) {
    return shape->isOverlapCandidate() && !shape->isOverlapExcluded();
}

} // namespace

// ---- recursive spin lock ----

bool RecursiveSpinLock::tryAcquire(ThreadId thread) {
    // The holder may take the lock again: two acquires leave count at 2, and the lock becomes free
    // only with the second release. Only the holder touches count, so it needs no atomic.
    int32_t expected = kRecursiveSpinLockFree;
    if (lockWord.compare_exchange_strong(expected, kRecursiveSpinLockTaken, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
        // Relaxed order is enough for the owner: a thread reads its own id only between its own
        // store here and its own clearing in release().
        owner.store(thread, std::memory_order_relaxed);
        count = 1;
        return true;
    }
    // Only the holder can find its own id here.
    if (owner.load(std::memory_order_relaxed) == thread) {
        ++count;
        return true;
    }
    return false;
}

void RecursiveSpinLock::acquire() {
    const ThreadId thread = currentThreadId();
    while (!tryAcquire(thread)) {
        sceneTaskPause();
    }
}

void RecursiveSpinLock::release() {
    VIREO_ASSERT(count > 0 && owner.load(std::memory_order_relaxed) == currentThreadId(),
                 "a recursive spin lock is released by its holder");
    if (--count == 0) {
        // The owner is cleared while the word is still taken. Done after it, the store could wipe
        // out the id of the next holder, whose nested acquire would then spin on itself.
        owner.store(0, std::memory_order_relaxed);
        lockWord.exchange(kRecursiveSpinLockFree, std::memory_order_release);
    }
}

// ---- events ----

void SceneTaskSyncEvents::signal(SceneTaskEvent event) {
    // The enumerator's value is the index into the event array, here and in the two methods below.
    m_events[static_cast<uint32_t>(event)].set();
}

void SceneTaskSyncEvents::reset(SceneTaskEvent event) {
    m_events[static_cast<uint32_t>(event)].reset();
}

void SceneTaskSyncEvents::wait(SceneTaskEvent event) {
    m_events[static_cast<uint32_t>(event)].wait(kWaitForever);
}

// ---- construction ----

SceneTaskQueue::SceneTaskQueue() : m_events(m_ownEvents) {}

// The queue keeps a reference to the caller's events, so they must outlive it.
SceneTaskQueue::SceneTaskQueue(SceneTaskEvents& events) : m_events(events) {}

SceneTaskQueue::~SceneTaskQueue() {
    // Taken once, so that no thread is still inside an operation.
    m_lock.acquire();
    m_lock.release();
    // Only the arrays of pointers are freed. The tasks belong to whoever pushed them, and any
    // still queued are not run.
    physicsFreeIfSet(m_first.items);
    physicsFreeIfSet(m_second.items);
}

// ---- rings ----

bool SceneTaskQueue::growRing(Ring& ring) {
    // Called with m_lock held. The new array is allocated before the old one is touched, so a
    // failed growth loses no queued task.
    const uint32_t capacity = ring.capacity == 0 ? kSceneTaskRingFirstCapacity : 2 * ring.capacity;
    auto* items =
        static_cast<SceneTask**>(physicsAllocate(sizeof(SceneTask*) * capacity, kPhysicsTagSceneTaskRing));
    if (items == nullptr) {
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "The scene's task queue could not grow to %u tasks; the task is not queued",
                                  capacity);
    }
    // Unrolls the ring so that the oldest task lands in slot 0. With capacity 4, head 3 and 4
    // tasks, the old slots 3, 0, 1, 2 become 0, 1, 2, 3. A ring without storage has a count of 0,
    // so the division by its capacity is never reached.
    for (uint32_t i = 0; i < ring.count; ++i) {
        items[i] = ring.items[(ring.head + i) % ring.capacity];
    }
    physicsFreeIfSet(ring.items);
    ring.items = items;
    ring.capacity = capacity;
    ring.head = 0;
    // A valid slot, because the new capacity is larger than the count.
    ring.tail = ring.count;
    return true;
}

// Returns false when the ring is full and cannot grow; the task is then not queued and the caller
// has to deal with it, as SceneStepWorkers does by running it itself. The task must not be null,
// since the pops use null for no work.
bool SceneTaskQueue::pushTo(Ring& ring, SceneTask* task, bool first) {
    uint32_t countBefore = 0;
    {
        SpinLockScope scope(&m_lock);
        countBefore = ring.count;
        if (ring.count >= ring.capacity && !growRing(ring)) {
            return false;
        }
        // Head and tail are equal both in an empty and in a full ring, so it is the count that
        // tells the two apart.
        ring.items[ring.tail] = task;
        ++ring.count;
        ring.tail = (ring.tail + 1) % ring.capacity;
    }
    // Only the step from empty to one task needs a signal; the events then stay set until a pop
    // resets them. A signal that comes after another thread has already taken the task merely
    // wakes a waiter that pops again and finds nothing.
    if (countBefore == 0) {
        if (first) {
            m_events.signal(SceneTaskEvent::FirstWork);
            m_events.signal(SceneTaskEvent::FirstWakeOrStop);
        } else {
            m_events.signal(SceneTaskEvent::SecondWork);
        }
    }
    return true;
}

// The caller holds m_lock and has checked that the count is not 0.
SceneTask* SceneTaskQueue::takeFrom(Ring& ring) {
    SceneTask* task = ring.items[ring.head];
    --ring.count;
    ring.head = (ring.head + 1) % ring.capacity;
    return task;
}

// Accepted while the queue is stopped too: the task then stays in the ring until resume() or
// openForStep().
bool SceneTaskQueue::pushFirst(SceneTask* task) {
    return pushTo(m_first, task, true);
}

bool SceneTaskQueue::pushSecond(SceneTask* task) {
    return pushTo(m_second, task, false);
}

// ---- pops ----

SceneTask* SceneTaskQueue::popFirst() {
    // Null means that nothing may be handed out now, not that the ring is empty. A shut-down
    // outranks an opening for the step, which in turn outranks a stop.
    m_lock.acquire();
    if (m_shutDown) {
        m_lock.release();
        return nullptr;
    }
    if (m_stopping && !m_openForStep) {
        // A stopped queue hands out nothing, so a push that woke its mode-2 waiters must not leave them
        // an event that stays set: they would pass their waits at once until the queue resumes. Under the
        // lock, so it cannot undo the signal of a shut-down; resume signals again for the work left.
        m_events.reset(SceneTaskEvent::FirstWork);
        m_lock.release();
        return nullptr;
    }
    if (m_first.count > 0) {
        SceneTask* task = takeFrom(m_first);
        // Counted before the lock is released, so a task is at all times either in the ring or in
        // flight. Counted later, a drain could see an empty ring and a count of 0 while this task
        // had yet to run.
        m_firstInFlight.fetch_add(1, std::memory_order_acq_rel);
        m_lock.release();
        return task;
    }
    m_lock.release();
    return popEmptyFirst();
}

// The first queue was found empty: its waiters are to sleep. A push that lands between the release and
// the resets would be lost, so the count is looked at again after them. So is the state: a shut-down or a
// stop landing there signalled events that these resets clear under another waiter, one that found the
// queue running and is about to wait, so their signals are given again.
SceneTask* SceneTaskQueue::popEmptyFirst() {
    m_events.reset(SceneTaskEvent::FirstWakeOrStop);
    m_events.reset(SceneTaskEvent::FirstWork);
    SpinLockScope scope(&m_lock);
    // Both events are signalled because the two waiting modes sleep on different ones, and work or
    // a shut-down concerns both.
    if (m_shutDown || m_first.count > 0) {
        m_events.signal(SceneTaskEvent::FirstWork);
        m_events.signal(SceneTaskEvent::FirstWakeOrStop);
    } else if (m_stopping) {
        // A plain stop wakes only the mode that ends on it; waiters on FirstWork are meant to
        // sleep through a stop.
        m_events.signal(SceneTaskEvent::FirstWakeOrStop);
    }
    return nullptr;
}

// m_stopping is not looked at: a stop holds back the first queue only.
SceneTask* SceneTaskQueue::popSecond() {
    m_lock.acquire();
    if (m_shutDown) {
        m_lock.release();
        return nullptr;
    }
    if (m_second.count > 0) {
        SceneTask* task = takeFrom(m_second);
        m_secondInFlight.fetch_add(1, std::memory_order_acq_rel);
        m_lock.release();
        return task;
    }
    m_lock.release();
    // As for the first queue: a push or a shut-down between the release and the reset signals again.
    m_events.reset(SceneTaskEvent::SecondWork);
    SpinLockScope scope(&m_lock);
    if (m_second.count > 0 || m_shutDown) {
        m_events.signal(SceneTaskEvent::SecondWork);
    }
    return nullptr;
}

// ---- runs ----

int32_t SceneTaskQueue::runTaken(SceneTask* task, std::atomic<int32_t>& inFlight) {
    // Runs without m_lock, so a task may push further tasks. It must not drain its own queue, nor
    // stop or shut it down, because the drain would wait for this very task's in-flight count. The
    // pointer is not used after run(), and one object may be queued several times, as the step's
    // helper is.
    task->run();
    inFlight.fetch_sub(1, std::memory_order_acq_rel);
    return kSceneTaskRunDone;
}

// Sleeps until it has run one task or the state ends the wait. With endWhenStopped a stop ends it
// as well, but only once a pop came back with nothing.
int32_t SceneTaskQueue::waitFirst(SceneTaskEvent event, bool endWhenStopped) {
    SceneTask* task = popFirst();
    while (task == nullptr) {
        {
            SpinLockScope scope(&m_lock);
            if (m_shutDown) {
                return kSceneTaskRunShutDown;
            }
            if (endWhenStopped && m_stopping) {
                return kSceneTaskRunStopped;
            }
        }
        // The lock is released before the sleep. A pass of the wait promises no task, since
        // another thread may have been faster, so the pop decides and the state is checked again.
        m_events.wait(event);
        task = popFirst();
    }
    return runTaken(task, m_firstInFlight);
}

int32_t SceneTaskQueue::waitSecond() {
    SceneTask* task = popSecond();
    while (task == nullptr) {
        {
            SpinLockScope scope(&m_lock);
            if (m_shutDown) {
                return kSceneTaskRunShutDown;
            }
        }
        m_events.wait(SceneTaskEvent::SecondWork);
        task = popSecond();
    }
    return runTaken(task, m_secondInFlight);
}

// Runs at most one task per call, and the result tells whether one ran or why none did. Polling
// never sleeps; the two waiting modes differ in whether a stop sends the thread back to its
// caller.
int32_t SceneTaskQueue::runFirst(int32_t mode) {
    switch (mode) {
    case kSceneTaskModePoll: {
        SceneTask* task = popFirst();
        return task != nullptr ? runTaken(task, m_firstInFlight) : kSceneTaskRunNone;
    }
    case kSceneTaskModeWaitUnlessStopped:
        return waitFirst(SceneTaskEvent::FirstWakeOrStop, true);
    case kSceneTaskModeWaitUnlessShutDown:
        return waitFirst(SceneTaskEvent::FirstWork, false);
    default:
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "The scene's task queue has no run mode %d for its first queue", mode);
        return kSceneTaskRunNone;
    }
}

int32_t SceneTaskQueue::runSecond(int32_t mode) {
    switch (mode) {
    case kSceneTaskModePoll: {
        SceneTask* task = popSecond();
        return task != nullptr ? runTaken(task, m_secondInFlight) : kSceneTaskRunNone;
    }
    // There is no mode that ends on a stop here, as the second queue is not stopped; asking for it
    // is reported as an error.
    case kSceneTaskModeWaitUnlessShutDown:
        return waitSecond();
    default:
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "The scene's task queue has no run mode %d for its second queue", mode);
        return kSceneTaskRunNone;
    }
}

// ---- states ----

void SceneTaskQueue::resume() {
    SpinLockScope scope(&m_lock);
    // A shut-down is final, so the queue cannot be resumed from it.
    if (m_shutDown) {
        return;
    }
    m_stopping = false;
    if (m_first.count == 0) {
        // Clears the signal left by requestStop(), so that waiters sleep again instead of passing
        // at once.
        m_events.reset(SceneTaskEvent::FirstWakeOrStop);
    } else {
        // Work pushed while stopped: its waiters' event was reset by the pops that refused it.
        m_events.signal(SceneTaskEvent::FirstWork);
        m_events.signal(SceneTaskEvent::FirstWakeOrStop);
    }
}

void SceneTaskQueue::requestStop() {
    // Must come before the flag is set, because popFirst() refuses work on a stopped queue. A task
    // pushed between the drain and the lock stays in the ring for later.
    drainFirst();
    SpinLockScope scope(&m_lock);
    if (m_shutDown) {
        return;
    }
    m_stopping = true;
    m_events.signal(SceneTaskEvent::FirstWakeOrStop);
}

void SceneTaskQueue::openForStep() {
    SpinLockScope scope(&m_lock);
    // m_stopping is left as it is, so closeForStep() brings a stopped queue straight back to its
    // stopped state.
    m_openForStep = true;
    if (m_first.count != 0) {
        // Work pushed while stopped: the pops that refused it reset its waiters' event.
        m_events.signal(SceneTaskEvent::FirstWork);
        m_events.signal(SceneTaskEvent::FirstWakeOrStop);
    }
}

void SceneTaskQueue::closeForStep() {
    SpinLockScope scope(&m_lock);
    // Tasks still in a stopped queue's ring would be held back from here on; the step's workers
    // therefore close it only after their helpers have left.
    m_openForStep = false;
}

void SceneTaskQueue::drainUntilIdle(bool first) {
    const std::atomic<int32_t>& inFlight = first ? m_firstInFlight : m_secondInFlight;
    // The calling thread empties the ring itself first, then waits below for tasks that other
    // threads took and are still running.
    while ((first ? runFirst(kSceneTaskModePoll) : runSecond(kSceneTaskModePoll)) != kSceneTaskRunNone) {
    }
    // The acquire pairs with the decrement in runTaken(), so the caller sees what the finished
    // tasks wrote.
    while (inFlight.load(std::memory_order_acquire) != 0) {
        for (int i = 0; i < kSceneTaskDrainPausesPerRound; ++i) {
            sceneTaskPause();
        }
    }
}

void SceneTaskQueue::drainFirst() {
    drainUntilIdle(true);
}

void SceneTaskQueue::drainSecond() {
    drainUntilIdle(false);
}

void SceneTaskQueue::shutDown() {
    // Both drains come before the flags, since afterwards the pops hand out nothing.
    drainFirst();
    drainSecond();
    SpinLockScope scope(&m_lock);
    m_stopping = true;
    m_shutDown = true;
    // All three events are set so that waiters of every mode wake, find m_shutDown and return.
    m_events.signal(SceneTaskEvent::FirstWork);
    m_events.signal(SceneTaskEvent::FirstWakeOrStop);
    m_events.signal(SceneTaskEvent::SecondWork);
}

bool SceneTaskQueue::isStopping() {
    SpinLockScope scope(&m_lock);
    return m_stopping;
}

bool SceneTaskQueue::isShutDown() {
    SpinLockScope scope(&m_lock);
    return m_shutDown;
}

// The value is exact only while the lock is held; other threads may have changed it by the time
// the caller reads it. The same goes for the queries around it.
uint32_t SceneTaskQueue::firstCount() {
    SpinLockScope scope(&m_lock);
    return m_first.count;
}

uint32_t SceneTaskQueue::firstCapacity() {
    SpinLockScope scope(&m_lock);
    return m_first.capacity;
}

uint32_t SceneTaskQueue::secondCount() {
    SpinLockScope scope(&m_lock);
    return m_second.count;
}

uint32_t SceneTaskQueue::secondCapacity() {
    SpinLockScope scope(&m_lock);
    return m_second.capacity;
}

// ---- group notifications ----

void SceneTaskQueue::onGroupShapeAdded(ShapeGroupSide* groupSide, ShapeCoreInterface* shape) {
    SpinLockScope scope(&m_lock);
    if (sceneTaskJoinsRegistry(shape)) {
        groupSide->group->addOverlap(shape);
    }
}

// Takes its arguments in the opposite order to onGroupShapeAdded().
void SceneTaskQueue::onGroupShapeRemoved(ShapeCoreInterface* shape, ShapeGroupSide* groupSide) {
    SpinLockScope scope(&m_lock);
    if (sceneTaskJoinsRegistry(shape)) {
        groupSide->group->removeOverlap(shape);
    }
}

ShapeGroupSide* SceneTaskQueue::groupSideOf(GroupPairObject* first, GroupPairObject* second,
                                            GroupPairObject** element) {
    // The two objects may come in either order, and the kind tag decides which one is cast to a
    // group side. If both are group sides, the first is taken as the group and the second as its
    // element. The element is written only when a side is returned.
    if (first->kind == kGroupPairObjectNone || second->kind == kGroupPairObjectNone) {
        return nullptr;
    }
    if (first->kind == kGroupPairObjectGroupSide) {
        *element = second;
        return static_cast<ShapeGroupSide*>(first);
    }
    if (second->kind == kGroupPairObjectGroupSide) {
        *element = first;
        return static_cast<ShapeGroupSide*>(second);
    }
    // Two element objects: no group is involved.
    return nullptr;
}

void SceneTaskQueue::onGroupElementAdded(GroupPairObject* first, GroupPairObject* second) {
    SpinLockScope scope(&m_lock);
    GroupPairObject* element = nullptr;
    // A pair without a group side is ignored, here and in the removal below.
    if (ShapeGroupSide* side = groupSideOf(first, second, &element)) {
        side->group->addPlainOverlap(element);
    }
}

void SceneTaskQueue::onGroupElementRemoved(GroupPairObject* first, GroupPairObject* second) {
    SpinLockScope scope(&m_lock);
    GroupPairObject* element = nullptr;
    if (ShapeGroupSide* side = groupSideOf(first, second, &element)) {
        side->group->removePlainOverlap(element);
    }
}

} // namespace vireo::physicssdk
