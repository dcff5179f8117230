// Physics worker threads and sync events: the start and stop protocol with 1, 4 and 8 workers over 10,000
// step hand-offs (every worker does every step, none is left running: the process's thread count comes
// back); a start that happens once; the default 1 MiB stack; the services' temporary stack limit lowered in
// automatic mode only; priority levels 0 to 4 onto the core's levels, others ignored; processor masks (0
// keeps the processors the starter had); joins of never started and finished threads; quit requests; a worker
// destroyed while it runs; the event's poll, set and reset.

#include "LowLevelTestLayer.h"
#include "support/PhysicsSdkTestSupport.h"

#include "core/threads/Thread.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/PhysicsThread.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// The number of physics worker threads the process has now, told by the name each one gives itself (the
// sanitizers' own threads come and go apart from ours).
int physicsThreadTestTaskCount() {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return -1;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        std::ifstream comm(path);
        std::string name;
        if (std::getline(comm, name) && name == "PhysicsWorker") {
            ++count;
        }
    }
    ::closedir(tasks);
    return count;
}

// A worker as the scene's are: wait on the wake event, reset it, end on a quit request, else do one unit of
// work and signal its completion.
class StepWorker : public PhysicsThread {
public:
    void run() override {
        for (;;) {
            wake.wait(kWaitForever);
            wake.reset();
            if (isQuitRequested()) {
                exitCurrentThread();
            }
            stepsDone.fetch_add(1, std::memory_order_relaxed);
            lastStep.store(stepParameter.load(std::memory_order_relaxed), std::memory_order_relaxed);
            done.set();
        }
    }

    SyncEvent wake;
    SyncEvent done;
    std::atomic<int> stepParameter{0};
    std::atomic<int> stepsDone{0};
    std::atomic<int> lastStep{-1};
    // What the worker saw of its own thread when it was started.
    std::atomic<size_t> stackBytes{0};
};

// The stop protocol: quit request first, then the wake event, then the join.
void physicsThreadTestStop(StepWorker& worker) {
    worker.requestQuit();
    worker.wake.set();
    EXPECT_TRUE(worker.join());
    EXPECT_EQ(worker.status(), kPhysicsThreadFinished);
    // The worker left from inside its loop; the core thread's end ran all the same.
    ASSERT_NE(worker.thread(), nullptr);
    EXPECT_FALSE(worker.thread()->isRunning());
}

struct StackProbe {
    std::atomic<size_t> bytes{0};
};

void physicsThreadTestProbeStack(void* argument) {
    pthread_attr_t attributes;
    size_t bytes = 0;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        ::pthread_attr_getstacksize(&attributes, &bytes);
        ::pthread_attr_destroy(&attributes);
    }
    static_cast<StackProbe*>(argument)->bytes.store(bytes);
}

void physicsThreadTestNothing(void*) {}

// Polls for the quit request as a worker without an event would.
void physicsThreadTestUntilQuit(void* argument) {
    auto* thread = static_cast<PhysicsThread*>(argument);
    while (!thread->isQuitRequested()) {
        sched_yield();
    }
}

} // namespace

class PhysicsThreadTest : public LowLevelLayerFixture {
protected:
    void TearDown() override { LowLevelLayerFixture::TearDown(); }
};

class PhysicsThreadWorkers : public PhysicsThreadTest, public ::testing::WithParamInterface<int> {};

TEST_P(PhysicsThreadWorkers, EveryWorkerDoesEveryStepAndNoneIsLeftRunning) {
    const int workerCount = GetParam();
    constexpr int kSteps = 10000;
    const int threadsBefore = physicsThreadTestTaskCount();
    std::vector<std::unique_ptr<StepWorker>> workers;
    for (int i = 0; i < workerCount; ++i) {
        workers.push_back(std::make_unique<StepWorker>());
        workers.back()->start(0);
        workers.back()->setPriority(2);
        workers.back()->setAffinityMask(0, 0xFFFFFFFFu);
        EXPECT_EQ(workers.back()->status(), kPhysicsThreadStarted);
    }
    for (int step = 0; step < kSteps; ++step) {
        for (auto& worker : workers) {
            worker->stepParameter.store(step, std::memory_order_relaxed);
            worker->done.reset();
            worker->wake.set();
        }
        for (auto& worker : workers) {
            ASSERT_TRUE(worker->done.wait(kWaitForever));
            ASSERT_EQ(worker->lastStep.load(std::memory_order_relaxed), step);
        }
        if (step == 0) {
            // Each worker has named itself before its first step.
            EXPECT_EQ(physicsThreadTestTaskCount(), threadsBefore + workerCount);
        }
    }
    for (auto& worker : workers) {
        physicsThreadTestStop(*worker);
        EXPECT_EQ(worker->stepsDone.load(), kSteps);
    }
    workers.clear();
    EXPECT_EQ(physicsThreadTestTaskCount(), threadsBefore);
    EXPECT_TRUE(LogRecorder::taken().empty()) << "the stop protocol logs nothing";
}

INSTANTIATE_TEST_SUITE_P(Counts, PhysicsThreadWorkers, ::testing::Values(1, 4, 8));

TEST_F(PhysicsThreadTest, WorkersStartedAndStoppedOverAndOverLeaveNoThread) {
    const int threadsBefore = physicsThreadTestTaskCount();
    for (int cycle = 0; cycle < 200; ++cycle) {
        auto worker = std::make_unique<StepWorker>();
        worker->start(64 * 1024);
        worker->done.reset();
        worker->wake.set();
        ASSERT_TRUE(worker->done.wait(kWaitForever));
        physicsThreadTestStop(*worker);
    }
    EXPECT_EQ(physicsThreadTestTaskCount(), threadsBefore);
}

TEST_F(PhysicsThreadTest, AThreadStartsOnceWithTheDefaultStackForSizeZero) {
    StackProbe probe;
    PhysicsThread thread;
    thread.setEntry(&physicsThreadTestProbeStack, &probe);
    EXPECT_EQ(thread.status(), kPhysicsThreadCreated);
    thread.start(0);
    EXPECT_TRUE(thread.join());
    EXPECT_EQ(probe.bytes.load(), size_t{kPhysicsThreadDefaultStackSize});
    // Started once: neither a finished thread nor a started one starts again.
    probe.bytes = 0;
    thread.start(0);
    EXPECT_EQ(thread.status(), kPhysicsThreadFinished);
    EXPECT_TRUE(thread.join()) << "a finished thread joins at once";
    EXPECT_EQ(probe.bytes.load(), 0u);
}

TEST_F(PhysicsThreadTest, JoiningANeverStartedThreadFailsAtOnce) {
    PhysicsThread thread;
    EXPECT_FALSE(thread.join());
    EXPECT_EQ(thread.status(), kPhysicsThreadCreated);
    thread.setPriority(0);
    thread.setAffinityMask(1, 0xFFFFFFFFu);
    EXPECT_EQ(thread.thread(), nullptr);
}

TEST_F(PhysicsThreadTest, StartingLowersTheServicesTemporaryStackLimitOnlyInAutomaticMode) {
    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    int32_t error = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &stream, &allocator, &error);
    ASSERT_NE(services, nullptr);
    const uint32_t startingLimit = getPhysicsTempStackLimit();
    struct Case {
        bool automatic;
        uint32_t limit;
        uint32_t stack;
        uint32_t expected;
    };
    const Case cases[] = {
        {true, 256 * 1024, 256 * 1024, 128 * 1024},
        {true, 256 * 1024, 1024 * 1024, 256 * 1024},
        {true, 256 * 1024, 0, 256 * 1024}, // the default stack: 1 MiB
        {true, 256 * 1024, 511 * 1024, 255 * 1024 + 512},
        {true, 256 * 1024, 512 * 1024, 256 * 1024},
        {false, 256 * 1024, 64 * 1024, 256 * 1024},
    };
    for (const Case& c : cases) {
        services->setTempStackLimit(c.limit);
        if (c.automatic) {
            services->setTempStackLimit(0);
        }
        EXPECT_EQ(isPhysicsTempStackAutoSized(), c.automatic);
        PhysicsThread thread;
        thread.setEntry(&physicsThreadTestNothing, nullptr);
        thread.start(c.stack);
        thread.join();
        EXPECT_EQ(getPhysicsTempStackLimit(), c.expected) << c.stack;
    }
    services->setTempStackLimit(startingLimit);
    services->setTempStackLimit(0);
    services->release();
    EXPECT_EQ(allocator.liveBlocks(), size_t{0});
}

TEST_F(PhysicsThreadTest, PriorityLevelsRunFromHighestToLowestAndOthersChangeNothing) {
    struct Case {
        int32_t level;
        ThreadPriority expected;
    };
    const Case cases[] = {
        {0, kThreadPriorityHighest},     {1, kThreadPriorityAboveNormal}, {2, kThreadPriorityNormal},
        {3, kThreadPriorityBelowNormal}, {4, kThreadPriorityLowest},      {7, kThreadPriorityNormal},
        {-1, kThreadPriorityNormal},
    };
    for (const Case& c : cases) {
        StepWorker worker;
        worker.start(0);
        worker.setPriority(c.level);
        ASSERT_NE(worker.thread(), nullptr);
        EXPECT_EQ(worker.thread()->getPriority(), c.expected) << c.level;
        physicsThreadTestStop(worker);
    }
}

// Holds the calling thread to one processor while it lives and gives its processors back at the end, as a
// process started under taskset would be held.
class PhysicsThreadTestPinned {
public:
    explicit PhysicsThreadTestPinned(int cpu) {
        m_restore = ::sched_getaffinity(0, sizeof(m_original), &m_original) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::sched_setaffinity(0, sizeof(one), &one);
    }
    ~PhysicsThreadTestPinned() {
        if (m_restore) {
            ::sched_setaffinity(0, sizeof(m_original), &m_original);
        }
    }
    PhysicsThreadTestPinned(const PhysicsThreadTestPinned&) = delete;
    PhysicsThreadTestPinned& operator=(const PhysicsThreadTestPinned&) = delete;

private:
    cpu_set_t m_original;
    bool m_restore = false;
};

TEST_F(PhysicsThreadTest, AProcessorMaskLimitsTheThreadAndZeroKeepsTheProcessorsItStartedWith) {
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int lowest = -1;
    int highest = -1;
    for (int cpu = 0; cpu < 32; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            lowest = lowest < 0 ? cpu : lowest;
            highest = cpu;
        }
    }
    ASSERT_GE(lowest, 0);
    StepWorker worker;
    {
        // Started from a thread held to one processor, the worker inherits that one.
        PhysicsThreadTestPinned pinned(highest);
        worker.start(0);
    }
    const auto tid = static_cast<pid_t>(worker.thread()->getThreadId());
    cpu_set_t seen;

    // No mask keeps the thread where its starter was allowed, not every processor of the machine.
    worker.setAffinityMask(0, 0xFFFFFFFFu);
    ASSERT_EQ(::sched_getaffinity(tid, sizeof(seen), &seen), 0);
    EXPECT_EQ(CPU_COUNT(&seen), 1);
    EXPECT_TRUE(CPU_ISSET(highest, &seen));

    // A mask the user gives holds as given, beyond the starter's processors too.
    worker.setAffinityMask(1u << lowest, 0xFFFFFFFFu);
    ASSERT_EQ(::sched_getaffinity(tid, sizeof(seen), &seen), 0);
    EXPECT_EQ(CPU_COUNT(&seen), 1);
    EXPECT_TRUE(CPU_ISSET(lowest, &seen));

    // Zero after a mask lifts it back to the starter's processors.
    worker.setAffinityMask(0, 0xFFFFFFFFu);
    ASSERT_EQ(::sched_getaffinity(tid, sizeof(seen), &seen), 0);
    EXPECT_EQ(CPU_COUNT(&seen), 1);
    EXPECT_TRUE(CPU_ISSET(highest, &seen));

    physicsThreadTestStop(worker);
}

TEST_F(PhysicsThreadTest, TwoQuitRequestsCountAsARequest) {
    PhysicsThread thread;
    EXPECT_FALSE(thread.isQuitRequested());
    thread.requestQuit();
    thread.requestQuit();
    EXPECT_TRUE(thread.isQuitRequested());
}

TEST_F(PhysicsThreadTest, AThreadDestroyedWhileItRunsIsLoggedAskedToQuitAndJoined) {
    const int threadsBefore = physicsThreadTestTaskCount();
    {
        PhysicsThread thread;
        thread.setEntry(&physicsThreadTestUntilQuit, &thread);
        thread.start(0);
    }
    EXPECT_EQ(physicsThreadTestTaskCount(), threadsBefore);
    auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kLowLevelLogExpectation);
}

TEST_F(PhysicsThreadTest, AWorkerThatEndedItselfIsJoinedByItsDestructor) {
    const int threadsBefore = physicsThreadTestTaskCount();
    {
        StepWorker worker;
        worker.start(0);
        worker.requestQuit();
        worker.wake.set();
        // No join: the worker ends itself, and the destructor still gives its thread back.
        while (worker.status() != kPhysicsThreadFinished) {
            sched_yield();
        }
    }
    EXPECT_EQ(physicsThreadTestTaskCount(), threadsBefore);
    EXPECT_TRUE(LogRecorder::taken().empty());
}

TEST(SyncEvent, APollOfAClearEventFailsAndASetEventPassesEveryWaitUntilReset) {
    SyncEvent event;
    EXPECT_FALSE(event.wait(0));
    EXPECT_FALSE(event.wait(1));
    event.set();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(event.wait(0));
        EXPECT_TRUE(event.wait(kWaitForever));
    }
    event.reset();
    EXPECT_FALSE(event.wait(0));
}

TEST(SyncEvent, ASetFromAnotherThreadWakesEveryWaiter) {
    SyncEvent event;
    std::atomic<int> woken{0};
    std::pair<SyncEvent*, std::atomic<int>*> shared(&event, &woken);
    std::vector<std::unique_ptr<Thread>> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.push_back(std::make_unique<Thread>());
        waiters.back()->run(
            [](void* data) -> uint32_t {
                auto* pair = static_cast<std::pair<SyncEvent*, std::atomic<int>*>*>(data);
                pair->first->wait(kWaitForever);
                pair->second->fetch_add(1);
                return 0;
            },
            &shared, 0, -1);
    }
    event.set();
    for (auto& waiter : waiters) {
        waiter->join();
    }
    EXPECT_EQ(woken.load(), 4);
}
