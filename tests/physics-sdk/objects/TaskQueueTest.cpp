// The scene's task queue and simulation thread: the recursive spin lock (re-entry by its holder, refusal
// to another thread, release by count); both rings growing 16 -> 32 with the waiting tasks kept in order
// across a wrapped head, in item arrays of the ring tag, and a growth that finds no memory (code 3, queue
// unchanged); the result of every run mode of both queues on a running, a stopped and a shut-down queue,
// unknown modes reported with code 1 and running nothing; waiters woken by a push, ended by a stop (mode 1)
// or only by a shut-down (mode 2); a push into a stopped queue waking a mode-2 waiter once, which then
// sleeps again (an event double counts the waits) and takes the task on resume; several workers taking
// every task exactly once while stops drain the queue; the four group notifications reaching a shape-group
// double only when the shape core's two queries allow, under the queue's lock; the simulation thread
// running one scene step per start signal and ending on a quit request.

#include "../lowlevel/LowLevelTestLayer.h"
#include "support/PhysicsObjectDoubles.h"

#include "core/threads/Thread.h"
#include "physics-sdk/objects/ForceFieldShapeGroup.h"
#include "physics-sdk/objects/SceneSimulationThread.h"
#include "physics-sdk/objects/SceneTaskQueue.h"
#include "physics-sdk/public/SceneInterfaces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;

namespace {

// A task that appends its number to a shared list when it runs (from any thread).
struct TaskLog {
    std::mutex mutex;
    std::vector<int> ran;

    std::vector<int> taken() {
        std::lock_guard<std::mutex> hold(mutex);
        return ran;
    }
};

class LoggingTask final : public SceneTask {
public:
    LoggingTask(TaskLog& log, int number) : m_log(log), m_number(number) {}
    void run() override {
        std::lock_guard<std::mutex> hold(m_log.mutex);
        m_log.ran.push_back(m_number);
    }

private:
    TaskLog& m_log;
    int m_number;
};

// Tasks numbered from 0, owned by the test.
struct TaskSet {
    TaskLog log;
    std::vector<std::unique_ptr<LoggingTask>> tasks;

    SceneTask* make() {
        tasks.push_back(std::make_unique<LoggingTask>(log, static_cast<int>(tasks.size())));
        return tasks.back().get();
    }
};

// Manual-reset events that count, per event, the waits begun and ended and whether each wait began on a
// set event (a wait that did passed at once); a test can sleep until a wait has begun.
class CountingTaskEvents final : public SceneTaskEvents {
public:
    struct Record {
        bool set = false;
        uint32_t begun = 0;
        uint32_t ended = 0;
        std::vector<bool> begunOnSet;
    };

    void signal(SceneTaskEvent event) override {
        std::lock_guard<std::mutex> hold(m_mutex);
        at(event).set = true;
        m_changed.notify_all();
    }
    void reset(SceneTaskEvent event) override {
        std::lock_guard<std::mutex> hold(m_mutex);
        at(event).set = false;
    }
    void wait(SceneTaskEvent event) override {
        std::unique_lock<std::mutex> hold(m_mutex);
        Record& record = at(event);
        ++record.begun;
        record.begunOnSet.push_back(record.set);
        m_changed.notify_all();
        m_changed.wait(hold, [&record] { return record.set; });
        ++record.ended;
        m_changed.notify_all();
    }

    // Returns once the event's waits have begun the given number of times.
    void awaitBegun(SceneTaskEvent event, uint32_t count) {
        std::unique_lock<std::mutex> hold(m_mutex);
        Record& record = at(event);
        m_changed.wait(hold, [&record, count] { return record.begun >= count; });
    }
    Record snapshot(SceneTaskEvent event) {
        std::lock_guard<std::mutex> hold(m_mutex);
        return at(event);
    }

private:
    Record& at(SceneTaskEvent event) { return m_records[static_cast<uint32_t>(event)]; }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Record m_records[kSceneTaskEventCount];
};

// Runs a function on a core thread until joined.
class TestThread {
public:
    explicit TestThread(std::function<void()> body) : m_body(std::move(body)) {
        m_thread.run(&TestThread::entry, this, 0, -1);
    }
    ~TestThread() { join(); }
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;
    void join() {
        if (!m_joined) {
            m_thread.join();
            m_joined = true;
        }
    }

private:
    static uint32_t entry(void* self) {
        static_cast<TestThread*>(self)->m_body();
        return 0;
    }
    std::function<void()> m_body;
    Thread m_thread;
    bool m_joined = false;
};

// A thread that makes one run call of the queue and keeps its result.
class RunWaiter {
public:
    RunWaiter(SceneTaskQueue& queue, bool second, int32_t mode)
        : m_thread([this, &queue, second, mode] {
              result.store(second ? queue.runSecond(mode) : queue.runFirst(mode));
          }) {}
    int32_t finish() {
        m_thread.join();
        return result.load();
    }
    std::atomic<int32_t> result{-1};

private:
    TestThread m_thread;
};

class TaskQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env.ready()); }
    ObjectLayerTestEnvironment env;
};

// ---- recursive spin lock ----

TEST_F(TaskQueueTest, TheSpinLockIsReenteredByItsHolderAndRefusedToAnotherThreadUntilFullyReleased) {
    RecursiveSpinLock lock;
    const ThreadId self = currentThreadId();
    ASSERT_TRUE(lock.tryAcquire(self));
    ASSERT_TRUE(lock.tryAcquire(self));
    EXPECT_EQ(lock.count, 2u);
    EXPECT_EQ(lock.lockWord.load(), kRecursiveSpinLockTaken);

    auto otherThreadTakes = [&lock] {
        bool taken = false;
        TestThread other([&lock, &taken] {
            taken = lock.tryAcquire(currentThreadId());
            if (taken) {
                lock.release();
            }
        });
        other.join();
        return taken;
    };
    EXPECT_FALSE(otherThreadTakes());
    lock.release();
    EXPECT_FALSE(otherThreadTakes()) << "one release of two left it taken";
    lock.release();
    EXPECT_EQ(lock.lockWord.load(), kRecursiveSpinLockFree);
    EXPECT_EQ(lock.owner.load(), 0u);
    EXPECT_TRUE(otherThreadTakes());
}

// ---- rings ----

class TaskQueueRingTest : public TaskQueueTest, public ::testing::WithParamInterface<bool> {
protected:
    bool push(SceneTask* task) { return GetParam() ? queue.pushSecond(task) : queue.pushFirst(task); }
    int32_t poll() {
        return GetParam() ? queue.runSecond(kSceneTaskModePoll) : queue.runFirst(kSceneTaskModePoll);
    }
    uint32_t count() { return GetParam() ? queue.secondCount() : queue.firstCount(); }
    uint32_t capacity() { return GetParam() ? queue.secondCapacity() : queue.firstCapacity(); }
    SceneTaskQueue queue;
    TaskSet set;
};

TEST_P(TaskQueueRingTest, AFullRingDoublesAndKeepsItsWaitingTasksInOrderAcrossTheWrap) {
    const size_t blocksBefore = env.allocator.liveBlocks();
    queue.resume();
    // Ten in, six out: the head moves to 6, and twelve more wrap the tail round a full ring of 16.
    std::vector<int> expected;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(push(set.make()));
    }
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(poll(), kSceneTaskRunDone);
    }
    for (int i = 6; i < 10; ++i) {
        expected.push_back(i);
    }
    for (int i = 10; i < 22; ++i) {
        ASSERT_TRUE(push(set.make()));
        expected.push_back(i);
    }
    EXPECT_EQ(capacity(), kSceneTaskRingFirstCapacity);
    EXPECT_EQ(count(), 16u);
    ASSERT_TRUE(push(set.make()));
    expected.push_back(22);
    EXPECT_EQ(capacity(), 2 * kSceneTaskRingFirstCapacity);
    EXPECT_EQ(count(), 17u);

    while (poll() == kSceneTaskRunDone) {
    }
    std::vector<int> ran = set.log.taken();
    ASSERT_EQ(ran.size(), 23u);
    EXPECT_EQ(std::vector<int>(ran.begin() + 6, ran.end()), expected);
    EXPECT_EQ(count(), 0u);

    std::vector<size_t> ringSizes;
    for (const auto& request : env.allocator.requests()) {
        if (request.tag == kPhysicsTagSceneTaskRing) {
            ringSizes.push_back(request.size);
        }
    }
    EXPECT_EQ(ringSizes, (std::vector<size_t>{16 * sizeof(SceneTask*), 32 * sizeof(SceneTask*)}));
    EXPECT_EQ(env.allocator.liveBlocks(), blocksBefore + 1) << "the first array was not given back";
}

TEST_P(TaskQueueRingTest, AGrowthThatFindsNoMemoryReportsCode3AndLeavesTheQueueAsItWas) {
    queue.resume();
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(push(set.make()));
    }
    env.takeCodes();
    env.allocator.failAfter(0);
    EXPECT_FALSE(push(set.make()));
    EXPECT_EQ(env.takeCodes(), std::vector<int32_t>{kPhysicsErrorOutOfMemory});
    EXPECT_EQ(count(), 16u);
    EXPECT_EQ(capacity(), 16u);
    env.allocator.failAfter(-1);
    while (poll() == kSceneTaskRunDone) {
    }
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(set.log.taken(), expected);
}

INSTANTIATE_TEST_SUITE_P(BothQueues, TaskQueueRingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Second" : "First";
                         });

// ---- run modes without waiting ----

enum class QueueState { Running, Stopped, ShutDown };

struct RunModeCase {
    const char* name;
    QueueState state;
    bool second;
    int32_t mode;
    bool withTask; // one task pushed after the state was reached
    int32_t result;
    bool taskRuns;
    int32_t reportedCode; // 0: nothing reported
};

class TaskQueueRunModeTest : public TaskQueueTest, public ::testing::WithParamInterface<RunModeCase> {};

TEST_P(TaskQueueRunModeTest, EachModeAnswersByTheStateOfTheQueue) {
    const RunModeCase& row = GetParam();
    SceneTaskQueue queue;
    TaskSet set;
    if (row.state == QueueState::Running) {
        queue.resume();
    } else if (row.state == QueueState::ShutDown) {
        queue.resume();
        queue.shutDown();
    }
    if (row.withTask) {
        ASSERT_TRUE(row.second ? queue.pushSecond(set.make()) : queue.pushFirst(set.make()));
    }
    env.takeCodes();
    const int32_t result = row.second ? queue.runSecond(row.mode) : queue.runFirst(row.mode);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(set.log.taken().size(), row.taskRuns ? 1u : 0u);
    const std::vector<int32_t> codes = env.takeCodes();
    EXPECT_EQ(codes, row.reportedCode != 0 ? std::vector<int32_t>{row.reportedCode} : std::vector<int32_t>{});
    EXPECT_EQ(queue.firstInFlight(), 0);
    EXPECT_EQ(queue.secondInFlight(), 0);
}

// Modes neither queue knows (the second queue does not know kSceneTaskModeWaitUnlessStopped either).
constexpr int32_t kUnknownModeThree = 3;
constexpr int32_t kUnknownModeNegative = -1;

INSTANTIATE_TEST_SUITE_P(
    Table, TaskQueueRunModeTest,
    ::testing::Values(
        // A running queue with work: every known mode runs it.
        RunModeCase{"RunningFirstPoll", QueueState::Running, false, kSceneTaskModePoll, true,
                    kSceneTaskRunDone, true, 0},
        RunModeCase{"RunningFirstUnlessStopped", QueueState::Running, false, kSceneTaskModeWaitUnlessStopped,
                    true, kSceneTaskRunDone, true, 0},
        RunModeCase{"RunningFirstUnlessShutDown", QueueState::Running, false,
                    kSceneTaskModeWaitUnlessShutDown, true, kSceneTaskRunDone, true, 0},
        RunModeCase{"RunningSecondPoll", QueueState::Running, true, kSceneTaskModePoll, true,
                    kSceneTaskRunDone, true, 0},
        RunModeCase{"RunningSecondUnlessShutDown", QueueState::Running, true,
                    kSceneTaskModeWaitUnlessShutDown, true, kSceneTaskRunDone, true, 0},
        RunModeCase{"RunningEmptyFirstPoll", QueueState::Running, false, kSceneTaskModePoll, false,
                    kSceneTaskRunNone, false, 0},
        RunModeCase{"RunningEmptySecondPoll", QueueState::Running, true, kSceneTaskModePoll, false,
                    kSceneTaskRunNone, false, 0},
        // A stopped queue holds its first queue's work back; the second queue is not stopped.
        RunModeCase{"StoppedFirstPoll", QueueState::Stopped, false, kSceneTaskModePoll, true,
                    kSceneTaskRunNone, false, 0},
        RunModeCase{"StoppedFirstUnlessStopped", QueueState::Stopped, false, kSceneTaskModeWaitUnlessStopped,
                    true, kSceneTaskRunStopped, false, 0},
        RunModeCase{"StoppedEmptyFirstUnlessStopped", QueueState::Stopped, false,
                    kSceneTaskModeWaitUnlessStopped, false, kSceneTaskRunStopped, false, 0},
        RunModeCase{"StoppedSecondPoll", QueueState::Stopped, true, kSceneTaskModePoll, true,
                    kSceneTaskRunDone, true, 0},
        RunModeCase{"StoppedSecondUnlessShutDown", QueueState::Stopped, true,
                    kSceneTaskModeWaitUnlessShutDown, true, kSceneTaskRunDone, true, 0},
        // A shut-down queue hands out nothing; waiting modes end at once.
        RunModeCase{"ShutDownFirstPoll", QueueState::ShutDown, false, kSceneTaskModePoll, true,
                    kSceneTaskRunNone, false, 0},
        RunModeCase{"ShutDownFirstUnlessStopped", QueueState::ShutDown, false,
                    kSceneTaskModeWaitUnlessStopped, true, kSceneTaskRunShutDown, false, 0},
        RunModeCase{"ShutDownFirstUnlessShutDown", QueueState::ShutDown, false,
                    kSceneTaskModeWaitUnlessShutDown, true, kSceneTaskRunShutDown, false, 0},
        RunModeCase{"ShutDownSecondPoll", QueueState::ShutDown, true, kSceneTaskModePoll, true,
                    kSceneTaskRunNone, false, 0},
        RunModeCase{"ShutDownSecondUnlessShutDown", QueueState::ShutDown, true,
                    kSceneTaskModeWaitUnlessShutDown, true, kSceneTaskRunShutDown, false, 0},
        // Unknown modes, the second queue's mode 1 among them.
        RunModeCase{"FirstModeThree", QueueState::Running, false, kUnknownModeThree, true, kSceneTaskRunNone,
                    false, kPhysicsErrorInvalidParameter},
        RunModeCase{"FirstModeNegative", QueueState::Running, false, kUnknownModeNegative, true,
                    kSceneTaskRunNone, false, kPhysicsErrorInvalidParameter},
        RunModeCase{"SecondModeOne", QueueState::Running, true, kSceneTaskModeWaitUnlessStopped, true,
                    kSceneTaskRunNone, false, kPhysicsErrorInvalidParameter},
        RunModeCase{"SecondModeThree", QueueState::Running, true, kUnknownModeThree, true, kSceneTaskRunNone,
                    false, kPhysicsErrorInvalidParameter}),
    [](const ::testing::TestParamInfo<RunModeCase>& info) { return info.param.name; });

// ---- waiters ----

TEST_F(TaskQueueTest, WaitersOfARunningQueueAreWokenByAPushAndRunTheTask) {
    struct Row {
        bool second;
        int32_t mode;
    };
    for (const Row row :
         {Row{false, kSceneTaskModeWaitUnlessStopped}, Row{false, kSceneTaskModeWaitUnlessShutDown},
          Row{true, kSceneTaskModeWaitUnlessShutDown}}) {
        CountingTaskEvents events;
        SceneTaskQueue queue(events);
        queue.resume();
        TaskSet set;
        const SceneTaskEvent event =
            !row.second ? (row.mode == kSceneTaskModeWaitUnlessStopped ? SceneTaskEvent::FirstWakeOrStop
                                                                       : SceneTaskEvent::FirstWork)
                        : SceneTaskEvent::SecondWork;
        RunWaiter waiter(queue, row.second, row.mode);
        events.awaitBegun(event, 1);
        ASSERT_TRUE(row.second ? queue.pushSecond(set.make()) : queue.pushFirst(set.make()));
        EXPECT_EQ(waiter.finish(), kSceneTaskRunDone) << "mode " << row.mode << (row.second ? " second" : "");
        EXPECT_EQ(set.log.taken(), std::vector<int>{0});
        queue.shutDown();
    }
}

TEST_F(TaskQueueTest, AStopEndsAnUnlessStoppedWaiterButAnUnlessShutDownWaiterOnlyEndsAtTheShutDown) {
    CountingTaskEvents events;
    SceneTaskQueue queue(events);
    queue.resume();
    RunWaiter stopped(queue, false, kSceneTaskModeWaitUnlessStopped);
    RunWaiter shutDown(queue, false, kSceneTaskModeWaitUnlessShutDown);
    RunWaiter second(queue, true, kSceneTaskModeWaitUnlessShutDown);
    events.awaitBegun(SceneTaskEvent::FirstWakeOrStop, 1);
    events.awaitBegun(SceneTaskEvent::FirstWork, 1);
    events.awaitBegun(SceneTaskEvent::SecondWork, 1);
    queue.requestStop();
    EXPECT_EQ(stopped.finish(), kSceneTaskRunStopped);
    queue.shutDown();
    // A waiter the stop had ended would have answered 2.
    EXPECT_EQ(shutDown.finish(), kSceneTaskRunShutDown);
    EXPECT_EQ(second.finish(), kSceneTaskRunShutDown);
    EXPECT_TRUE(queue.isShutDown());
    queue.resume();
    EXPECT_TRUE(queue.isStopping()) << "a shut-down queue resumed";
}

// Manual-reset events whose waits are held at a gate the test opens: a waiter that began its wait stays in
// it until then, and ends it whatever the event's state, keeping that state, so a test can place another
// thread's steps between a waiter's last look at the queue and its sleep. One reset of an event can be
// armed to run a step of the test first, as if another thread ran it just before that reset.
class GatedTaskEvents final : public SceneTaskEvents {
public:
    void signal(SceneTaskEvent event) override {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_set[index(event)] = true;
    }
    void reset(SceneTaskEvent event) override {
        std::function<void()> before;
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            if (m_armed && m_armedEvent == event) {
                m_armed = false;
                before = std::move(m_before);
            }
        }
        if (before) {
            before();
        }
        std::lock_guard<std::mutex> hold(m_mutex);
        m_set[index(event)] = false;
    }
    void wait(SceneTaskEvent event) override {
        std::unique_lock<std::mutex> hold(m_mutex);
        ++m_begun[index(event)];
        m_changed.notify_all();
        m_changed.wait(hold, [this] { return m_open; });
        m_endedOnSet.push_back(m_set[index(event)]);
    }

    void armBeforeReset(SceneTaskEvent event, std::function<void()> step) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_armed = true;
        m_armedEvent = event;
        m_before = std::move(step);
    }
    void awaitBegun(SceneTaskEvent event, uint32_t count) {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_changed.wait(hold, [&] { return m_begun[index(event)] >= count; });
    }
    void open() {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    std::vector<bool> endedOnSet() {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_endedOnSet;
    }

private:
    static uint32_t index(SceneTaskEvent event) { return static_cast<uint32_t>(event); }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set[kSceneTaskEventCount] = {};
    uint32_t m_begun[kSceneTaskEventCount] = {};
    bool m_open = false;
    bool m_armed = false;
    SceneTaskEvent m_armedEvent = SceneTaskEvent::FirstWork;
    std::function<void()> m_before;
    std::vector<bool> m_endedOnSet;
};

struct LateEndCase {
    const char* name;
    bool second;          // the waiter waits on the second queue
    int32_t mode;         // the waiter's run mode
    SceneTaskEvent event; // what it sleeps on, and what the other thread's empty pop resets
    bool shutDown;        // the other thread shuts the queue down (else asks it to stop)
    int32_t result;       // what the waiter answers
};

class TaskQueueLateEndTest : public TaskQueueTest, public ::testing::WithParamInterface<LateEndCase> {};

// A waiter looked at the queue (running) and is about to sleep; another thread finds the queue empty and,
// just before its pop resets the event, the queue is shut down or stopped. The reset must not take the
// end's signal from under the waiter: it sleeps on a set event and ends (before the mend it slept on a
// cleared one, and a scene's workers were never joined).
TEST_P(TaskQueueLateEndTest, AnEndSignalledJustBeforeAnotherThreadsEmptyPopStillWakesTheWaiter) {
    const LateEndCase& c = GetParam();
    GatedTaskEvents events;
    SceneTaskQueue queue(events);
    queue.resume();
    RunWaiter waiter(queue, c.second, c.mode);
    events.awaitBegun(c.event, 1);
    events.armBeforeReset(c.event, [&queue, &c] {
        if (c.shutDown) {
            queue.shutDown();
        } else {
            queue.requestStop();
        }
    });
    EXPECT_EQ(c.second ? queue.runSecond(kSceneTaskModePoll) : queue.runFirst(kSceneTaskModePoll),
              kSceneTaskRunNone);
    events.open();
    EXPECT_EQ(waiter.finish(), c.result);
    EXPECT_EQ(events.endedOnSet(), std::vector<bool>{true}) << "the waiter slept on a cleared event";
    queue.shutDown();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TaskQueueLateEndTest,
    ::testing::Values(LateEndCase{"FirstQueueShutDown", false, kSceneTaskModeWaitUnlessShutDown,
                                  SceneTaskEvent::FirstWork, true, kSceneTaskRunShutDown},
                      LateEndCase{"FirstQueueStop", false, kSceneTaskModeWaitUnlessStopped,
                                  SceneTaskEvent::FirstWakeOrStop, false, kSceneTaskRunStopped},
                      LateEndCase{"SecondQueueShutDown", true, kSceneTaskModeWaitUnlessShutDown,
                                  SceneTaskEvent::SecondWork, true, kSceneTaskRunShutDown}),
    [](const ::testing::TestParamInfo<LateEndCase>& info) { return std::string(info.param.name); });

TEST_F(TaskQueueTest, APushIntoAStoppedQueueWakesItsWaiterOnceAndItSleepsAgainUntilResumed) {
    CountingTaskEvents events;
    SceneTaskQueue queue(events);
    TaskSet set;
    RunWaiter waiter(queue, false, kSceneTaskModeWaitUnlessShutDown);
    events.awaitBegun(SceneTaskEvent::FirstWork, 1);
    ASSERT_TRUE(queue.pushFirst(set.make()));
    events.awaitBegun(SceneTaskEvent::FirstWork, 2);

    const CountingTaskEvents::Record woken = events.snapshot(SceneTaskEvent::FirstWork);
    ASSERT_GE(woken.begunOnSet.size(), 2u);
    EXPECT_FALSE(woken.begunOnSet[0]);
    EXPECT_FALSE(woken.begunOnSet[1]) << "the woken waiter found the event still set and did not sleep";
    EXPECT_EQ(woken.ended, 1u);
    EXPECT_TRUE(set.log.taken().empty());

    queue.resume();
    EXPECT_EQ(waiter.finish(), kSceneTaskRunDone);
    EXPECT_EQ(set.log.taken(), std::vector<int>{0});
    EXPECT_EQ(events.snapshot(SceneTaskEvent::FirstWork).begun, 2u);
    queue.shutDown();
}

TEST_F(TaskQueueTest, WorkersTakeEveryTaskExactlyOnceAndAStopReturnsOnlyWhenNoneIsLeftOrRunning) {
    constexpr int kWorkersPerQueue = 2;
    constexpr int kRounds = 20;
    constexpr int kTasksPerRound = 50;
    SceneTaskQueue queue;
    struct CountingTask final : SceneTask {
        std::atomic<int> runs{0};
        void run() override { runs.fetch_add(1); }
    };
    std::vector<CountingTask> firstTasks(kRounds * kTasksPerRound);
    std::vector<CountingTask> secondTasks(kRounds * kTasksPerRound);
    std::atomic<int> firstDone{0};
    std::atomic<int> endedByShutDown{0};
    // Each worker takes tasks until a run answers anything but "one task ran".
    auto work = [&](bool second) {
        int32_t result = kSceneTaskRunDone;
        while (result == kSceneTaskRunDone) {
            result = second ? queue.runSecond(kSceneTaskModeWaitUnlessShutDown)
                            : queue.runFirst(kSceneTaskModeWaitUnlessShutDown);
        }
        if (result == kSceneTaskRunShutDown) {
            endedByShutDown.fetch_add(1);
        }
    };
    std::vector<std::unique_ptr<TestThread>> workers;
    for (int i = 0; i < kWorkersPerQueue; ++i) {
        workers.push_back(std::make_unique<TestThread>([&work] { work(false); }));
        workers.push_back(std::make_unique<TestThread>([&work] { work(true); }));
    }
    for (int round = 0; round < kRounds; ++round) {
        queue.resume();
        for (int i = 0; i < kTasksPerRound; ++i) {
            const int index = round * kTasksPerRound + i;
            ASSERT_TRUE(queue.pushFirst(&firstTasks[index]));
            ASSERT_TRUE(queue.pushSecond(&secondTasks[index]));
        }
        queue.requestStop();
        firstDone.store(0);
        for (int index = 0; index < (round + 1) * kTasksPerRound; ++index) {
            firstDone.fetch_add(firstTasks[index].runs.load());
        }
        EXPECT_EQ(firstDone.load(), (round + 1) * kTasksPerRound) << "a stop returned before its drain ended";
        EXPECT_EQ(queue.firstInFlight(), 0);
    }
    queue.shutDown();
    EXPECT_EQ(queue.secondInFlight(), 0);
    for (auto& worker : workers) {
        worker->join();
    }
    EXPECT_EQ(endedByShutDown.load(), 2 * kWorkersPerQueue);
    for (int index = 0; index < kRounds * kTasksPerRound; ++index) {
        EXPECT_EQ(firstTasks[index].runs.load(), 1) << "first queue task " << index;
        EXPECT_EQ(secondTasks[index].runs.load(), 1) << "second queue task " << index;
    }
}

// ---- group notifications ----

// A force-field shape group's overlap registry as the group keeps it: shape cores chained by their overlap
// key, other objects as plain entries; each call is recorded with whether the queue's lock was held by the
// calling thread.
class RegistryGroupDouble final : public ForceFieldShapeGroup {
public:
    struct Entry {
        std::vector<ShapeCoreInterface*> chain; // empty for a plain entry
        GroupPairObject* plain = nullptr;
    };
    struct Call {
        const char* operation;
        const void* object;
        bool underQueueLock;
    };

    explicit RegistryGroupDouble(const SceneTaskQueue& queue) : m_queue(queue) {}

    bool addOverlap(ShapeCoreInterface* shape) override {
        record("addOverlap", shape);
        for (Entry& entry : entries) {
            for (ShapeCoreInterface* member : entry.chain) {
                if (member == shape) {
                    return false;
                }
            }
        }
        for (Entry& entry : entries) {
            if (!entry.chain.empty() && entry.chain.front()->getOverlapKey() == shape->getOverlapKey()) {
                entry.chain.push_back(shape);
                return entries.size() == 1;
            }
        }
        entries.push_back(Entry{{shape}, nullptr});
        return entries.size() == 1;
    }
    bool removeOverlap(ShapeCoreInterface* shape) override {
        record("removeOverlap", shape);
        for (size_t i = 0; i < entries.size(); ++i) {
            auto& chain = entries[i].chain;
            for (size_t j = 0; j < chain.size(); ++j) {
                if (chain[j] == shape) {
                    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(j));
                    if (chain.empty()) {
                        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                    }
                    return entries.empty();
                }
            }
        }
        return false;
    }
    bool addPlainOverlap(GroupPairObject* object) override {
        record("addPlainOverlap", object);
        entries.push_back(Entry{{}, object});
        return entries.size() == 1;
    }
    bool removePlainOverlap(GroupPairObject* object) override {
        record("removePlainOverlap", object);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].chain.empty() && entries[i].plain == object) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                return entries.empty();
            }
        }
        return false;
    }

    std::vector<Entry> entries;
    std::vector<Call> calls;

private:
    void record(const char* operation, const void* object) {
        const RecursiveSpinLock& lock = m_queue.lock();
        const bool held =
            lock.lockWord.load() == kRecursiveSpinLockTaken && lock.owner.load() == currentThreadId();
        calls.push_back(Call{operation, object, held});
    }
    const SceneTaskQueue& m_queue;
};

struct OverlapQueryCase {
    const char* name;
    bool candidate;
    bool excluded;
};

class TaskQueueGroupShapeTest : public TaskQueueTest,
                                public ::testing::WithParamInterface<OverlapQueryCase> {};

TEST_P(TaskQueueGroupShapeTest, AShapeEntersAndLeavesTheGroupOnlyAsACandidateThatIsNotExcluded) {
    const OverlapQueryCase& row = GetParam();
    const bool joins = row.candidate && !row.excluded;
    SceneTaskQueue queue;
    RegistryGroupDouble group(queue);
    ShapeGroupSide side;
    side.group = &group;
    RecordingShapeCore shape(kShapeSphere);
    shape.overlapCandidate = row.candidate;
    shape.overlapExcluded = row.excluded;

    queue.onGroupShapeAdded(&side, &shape);
    ASSERT_EQ(group.calls.size(), joins ? 1u : 0u);
    ASSERT_EQ(group.entries.size(), joins ? 1u : 0u);
    if (joins) {
        EXPECT_STREQ(group.calls[0].operation, "addOverlap");
        EXPECT_EQ(group.calls[0].object, &shape);
        EXPECT_TRUE(group.calls[0].underQueueLock);
        EXPECT_EQ(group.entries[0].chain, std::vector<ShapeCoreInterface*>{&shape});
    }
    queue.onGroupShapeRemoved(&shape, &side);
    ASSERT_EQ(group.calls.size(), joins ? 2u : 0u);
    if (joins) {
        EXPECT_STREQ(group.calls[1].operation, "removeOverlap");
        EXPECT_EQ(group.calls[1].object, &shape);
        EXPECT_TRUE(group.calls[1].underQueueLock);
    }
    EXPECT_TRUE(group.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Queries, TaskQueueGroupShapeTest,
                         ::testing::Values(OverlapQueryCase{"Candidate", true, false},
                                           OverlapQueryCase{"CandidateExcluded", true, true},
                                           OverlapQueryCase{"NoCandidate", false, false},
                                           OverlapQueryCase{"NoCandidateExcluded", false, true}),
                         [](const ::testing::TestParamInfo<OverlapQueryCase>& info) {
                             return info.param.name;
                         });

TEST_F(TaskQueueTest, TheShapesOfOneActorShareOneRegistryEntryOfTheGroup) {
    SceneTaskQueue queue;
    RegistryGroupDouble group(queue);
    ShapeGroupSide side;
    side.group = &group;
    RecordingShapeCore a(kShapeSphere), b(kShapeBox), other(kShapeCapsule);
    a.overlapKey = 7;
    b.overlapKey = 7;
    other.overlapKey = 9;
    queue.onGroupShapeAdded(&side, &a);
    queue.onGroupShapeAdded(&side, &b);
    queue.onGroupShapeAdded(&side, &other);
    queue.onGroupShapeAdded(&side, &a);
    ASSERT_EQ(group.entries.size(), 2u);
    EXPECT_EQ(group.entries[0].chain, (std::vector<ShapeCoreInterface*>{&a, &b}));
    EXPECT_EQ(group.entries[1].chain, std::vector<ShapeCoreInterface*>{&other});
    queue.onGroupShapeRemoved(&a, &side);
    queue.onGroupShapeRemoved(&b, &side);
    ASSERT_EQ(group.entries.size(), 1u);
    EXPECT_EQ(group.entries[0].chain, std::vector<ShapeCoreInterface*>{&other});
}

struct ElementKindCase {
    const char* name;
    uint32_t firstKind;
    uint32_t secondKind;
    int elementIndex; // which object goes into the registry (0 first, 1 second), -1 none
};

class TaskQueueGroupElementTest : public TaskQueueTest,
                                  public ::testing::WithParamInterface<ElementKindCase> {};

TEST_P(TaskQueueGroupElementTest, TheObjectBesideTheGroupSideEntersAndLeavesAsAPlainEntry) {
    const ElementKindCase& row = GetParam();
    SceneTaskQueue queue;
    RegistryGroupDouble group(queue);
    // Either object may be the group side; both point at the group.
    ShapeGroupSide first;
    ShapeGroupSide second;
    first.kind = row.firstKind;
    second.kind = row.secondKind;
    first.group = &group;
    second.group = &group;
    GroupPairObject* objects[2] = {&first, &second};

    queue.onGroupElementAdded(&first, &second);
    if (row.elementIndex < 0) {
        EXPECT_TRUE(group.calls.empty());
    } else {
        ASSERT_EQ(group.calls.size(), 1u);
        EXPECT_STREQ(group.calls[0].operation, "addPlainOverlap");
        EXPECT_EQ(group.calls[0].object, objects[row.elementIndex]);
        EXPECT_TRUE(group.calls[0].underQueueLock);
        ASSERT_EQ(group.entries.size(), 1u);
        EXPECT_EQ(group.entries[0].plain, objects[row.elementIndex]);
    }
    queue.onGroupElementRemoved(&first, &second);
    if (row.elementIndex < 0) {
        EXPECT_TRUE(group.calls.empty());
    } else {
        ASSERT_EQ(group.calls.size(), 2u);
        EXPECT_STREQ(group.calls[1].operation, "removePlainOverlap");
        EXPECT_EQ(group.calls[1].object, objects[row.elementIndex]);
        EXPECT_TRUE(group.calls[1].underQueueLock);
    }
    EXPECT_TRUE(group.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TaskQueueGroupElementTest,
    ::testing::Values(ElementKindCase{"GroupSideFirst", 2, 5, 1}, ElementKindCase{"GroupSideSecond", 1, 2, 0},
                      ElementKindCase{"FirstHasNoKind", 0, 2, -1},
                      ElementKindCase{"SecondHasNoKind", 2, 0, -1},
                      ElementKindCase{"NeitherHasAKind", 0, 0, -1}, ElementKindCase{"NoGroupSide", 1, 3, -1}),
    [](const ::testing::TestParamInfo<ElementKindCase>& info) { return info.param.name; });

// ---- simulation thread ----

// A scene that counts its simulation steps and signals after each one.
class SteppingScene final : public PhysicsScene {
public:
    PhysicsActor* createActor(const ActorDescriptor&) override { return nullptr; }
    void releaseActor(PhysicsActor*) override {}
    uint32_t shapeCount() const override { return 0; }
    uint32_t overlapBoxShapes(const MinMaxBox&, uint32_t, uint32_t, PhysicsShape**, void*, uint32_t,
                              const uint32_t*, void*) override {
        return 0;
    }
    uint32_t pairFlags(const PhysicsShape*, const PhysicsShape*) const override { return 0; }
    void runSimulationStep() override {
        steps.fetch_add(1);
        stepped.set();
    }

    std::atomic<int> steps{0};
    SyncEvent stepped;
};

class SceneSimulationThreadTest : public lowleveltest::LowLevelLayerFixture {};

TEST_F(SceneSimulationThreadTest, EachStartSignalRunsOneSceneStepAndAQuitRequestEndsTheThread) {
    SteppingScene scene;
    SyncEvent start;
    {
        SceneSimulationThread thread(&start, &scene);
        thread.start(0);
        for (int step = 1; step <= 3; ++step) {
            start.set();
            scene.stepped.wait(kWaitForever);
            scene.stepped.reset();
            EXPECT_EQ(scene.steps.load(), step);
        }
        thread.requestQuit();
        start.set();
        EXPECT_TRUE(thread.join());
        EXPECT_EQ(thread.status(), kPhysicsThreadFinished);
    }
    EXPECT_EQ(scene.steps.load(), 3);
}

TEST_F(SceneSimulationThreadTest, AThreadDestroyedWhileItWaitsIsStoppedWithoutAStep) {
    SteppingScene scene;
    SyncEvent start;
    {
        SceneSimulationThread thread(&start, &scene);
        thread.start(0);
    }
    EXPECT_EQ(scene.steps.load(), 0);
}

} // namespace
