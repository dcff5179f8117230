#include "core/jobs/JobQueue.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <sched.h>
#include <unistd.h>

using namespace vireo;

namespace {

std::atomic<int> g_jobQueueTestReports{0};

// One job's record: how often it ran and on which thread.
struct JobQueueTestRecord {
    std::atomic<int> runs{0};
    std::atomic<ThreadId> thread{0};
    uint32_t value = 0;
};

uint32_t jobQueueTestCount(void* data) {
    auto* record = static_cast<JobQueueTestRecord*>(data);
    record->runs.fetch_add(1);
    record->thread.store(currentThreadId());
    return record->value * 3 + 1;
}

uint32_t jobQueueTestNothing(void*) {
    return 0;
}

// Several producers at once, each creating, filling and waiting for its own groups.
struct JobQueueTestProducer {
    JobQueue* queue = nullptr;
    int index = 0;
    std::atomic<int> lostOrDoubled{0};
    std::atomic<int> wrongResults{0};
    std::atomic<int> failures{0};
    std::atomic<long> jobsRun{0};
};

uint32_t jobQueueTestProducerMain(void* data) {
    auto* producer = static_cast<JobQueueTestProducer*>(data);
    uint32_t seed = 12345u + static_cast<uint32_t>(producer->index) * 7919u;
    for (int round = 0; round < 40; ++round) {
        seed = seed * 1103515245u + 12345u;
        // Mostly small groups, some past one reservation step of 256.
        int n = round % 10 == 9 ? 300 + static_cast<int>(seed % 400) : 1 + static_cast<int>(seed % 120);
        std::unique_ptr<JobQueueTestRecord[]> records(new JobQueueTestRecord[static_cast<size_t>(n)]);
        std::vector<uint32_t> results(static_cast<size_t>(n), 0xdeadbeefu);
        int group = producer->queue->createGroup(n);
        if (group < 0) {
            producer->failures.fetch_add(1);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            records[i].value = static_cast<uint32_t>(producer->index * 100000 + round * 1000 + i);
            if (!producer->queue->scheduleJob(group, jobQueueTestCount, &records[i], &results[i])) {
                producer->failures.fetch_add(1);
            }
        }
        producer->queue->waitForGroup(group);
        for (int i = 0; i < n; ++i) {
            if (records[i].runs.load() != 1) {
                producer->lostOrDoubled.fetch_add(1);
            }
            if (results[i] != records[i].value * 3 + 1) {
                producer->wrongResults.fetch_add(1);
            }
        }
        producer->jobsRun.fetch_add(n);
    }
    return 0;
}

} // namespace

// Counts error reports (from any thread) and keeps them out of the test output.
class JobQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_jobQueueTestReports = 0;
        setDiagnosticLogCallback(
            [](const String&, const String&, DiagnosticLevel level) {
                if (level == kDiagnosticLevelError) {
                    g_jobQueueTestReports.fetch_add(1);
                }
            },
            true);
        setLogHook([](int, const char*, va_list) { return false; });
    }
    void TearDown() override {
        setLogHook(nullptr);
        setDiagnosticLogCallback(nullptr, false);
    }
    static int reports() { return g_jobQueueTestReports.load(); }
};

TEST_F(JobQueueTest, ProducersOnSeveralThreadsRunEveryJobExactlyOnceWithItsResult) {
    JobQueue queue(4, JobQueue::kGlobalGroupCount, -1);
    ASSERT_EQ(queue.getWorkerCount(), 4);
    constexpr int kProducers = 5;
    JobQueueTestProducer producers[kProducers];
    Thread threads[kProducers];
    for (int p = 0; p < kProducers; ++p) {
        producers[p].queue = &queue;
        producers[p].index = p;
        threads[p].setName("job-producer");
        threads[p].run(jobQueueTestProducerMain, &producers[p], 0, -1);
    }
    for (int p = 0; p < kProducers; ++p) {
        threads[p].waitForExit(false);
    }
    long total = 0;
    for (const auto& producer : producers) {
        EXPECT_EQ(producer.lostOrDoubled.load(), 0) << "producer " << producer.index;
        EXPECT_EQ(producer.wrongResults.load(), 0) << "producer " << producer.index;
        EXPECT_EQ(producer.failures.load(), 0) << "producer " << producer.index;
        total += producer.jobsRun.load();
    }
    EXPECT_GT(total, 10000);
    EXPECT_EQ(reports(), 0);
}

TEST_F(JobQueueTest, WithoutWorkersEachJobRunsAtOnceOnTheSchedulingThread) {
    JobQueue queue(0, JobQueue::kGlobalGroupCount, -1);
    EXPECT_EQ(queue.getWorkerCount(), 0);
    for (int round = 0; round < 3; ++round) {
        JobQueueTestRecord records[3];
        uint32_t results[3] = {};
        int group = queue.createGroup(3);
        ASSERT_EQ(group, 0) << "a waited group is free again";
        for (int i = 0; i < 3; ++i) {
            records[i].value = static_cast<uint32_t>(i + 10);
            ASSERT_TRUE(queue.scheduleJob(group, jobQueueTestCount, &records[i], &results[i]));
            EXPECT_EQ(records[i].runs.load(), 1) << "ran before scheduleJob returned";
            EXPECT_EQ(records[i].thread.load(), currentThreadId());
            EXPECT_EQ(results[i], static_cast<uint32_t>((i + 10) * 3 + 1));
        }
        queue.waitForGroup(group);
    }
    EXPECT_EQ(reports(), 0);
}

TEST_F(JobQueueTest, WaitingThreadRunsTheGroupItselfWhileEveryWorkerIsBusy) {
    static std::atomic<int> s_blockersStarted{0};
    static std::atomic<bool> s_releaseBlockers{false};
    s_blockersStarted = 0;
    s_releaseBlockers = false;
    auto blocker = [](void*) -> uint32_t {
        s_blockersStarted.fetch_add(1);
        while (!s_releaseBlockers.load()) {
            sleepSeconds(0.001);
        }
        return 0;
    };
    JobQueue queue(2, JobQueue::kGlobalGroupCount, -1);
    int blocked = queue.createGroup(2);
    ASSERT_GE(blocked, 0);
    ASSERT_TRUE(queue.scheduleJob(blocked, blocker, nullptr, nullptr));
    ASSERT_TRUE(queue.scheduleJob(blocked, blocker, nullptr, nullptr));
    // A worker that had not yet gone idle when the blockers were scheduled sleeps until the next
    // scheduling: nudge with small groups until both workers stand in a blocker.
    for (int tries = 0; tries < 10000 && s_blockersStarted.load() < 2; ++tries) {
        int nudge = queue.createGroup(1);
        ASSERT_GE(nudge, 0);
        queue.scheduleJob(nudge, jobQueueTestNothing, nullptr, nullptr);
        queue.waitForGroup(nudge);
        sleepSeconds(0.001);
    }
    ASSERT_EQ(s_blockersStarted.load(), 2);

    constexpr int kJobs = 200;
    std::unique_ptr<JobQueueTestRecord[]> records(new JobQueueTestRecord[kJobs]);
    std::vector<uint32_t> results(kJobs, 0);
    int group = queue.createGroup(kJobs);
    ASSERT_GE(group, 0);
    for (int i = 0; i < kJobs; ++i) {
        records[i].value = static_cast<uint32_t>(i);
        ASSERT_TRUE(queue.scheduleJob(group, jobQueueTestCount, &records[i], &results[i]));
    }
    queue.waitForGroup(group);
    for (int i = 0; i < kJobs; ++i) {
        EXPECT_EQ(records[i].runs.load(), 1);
        EXPECT_EQ(records[i].thread.load(), currentThreadId()) << "job " << i;
        EXPECT_EQ(results[i], static_cast<uint32_t>(i * 3 + 1));
    }
    s_releaseBlockers = true;
    queue.waitForGroup(blocked);
    EXPECT_EQ(reports(), 0);
}

TEST_F(JobQueueTest, SeventeenthSimultaneousGroupGetsMinusOneAndAReport) {
    JobQueue queue(2, JobQueue::kGlobalGroupCount, -1);
    std::vector<int> groups;
    for (int i = 0; i < JobQueue::kGlobalGroupCount; ++i) {
        groups.push_back(queue.createGroup(4));
        EXPECT_EQ(groups.back(), i);
    }
    EXPECT_EQ(reports(), 0);
    EXPECT_EQ(queue.createGroup(4), -1);
    EXPECT_EQ(reports(), 1);
    // The busy groups still work, and waiting frees them for new ones.
    JobQueueTestRecord records[JobQueue::kGlobalGroupCount];
    for (int i = 0; i < JobQueue::kGlobalGroupCount; ++i) {
        ASSERT_TRUE(
            queue.scheduleJob(groups[static_cast<size_t>(i)], jobQueueTestCount, &records[i], nullptr));
    }
    for (int group : groups) {
        queue.waitForGroup(group);
    }
    for (const auto& record : records) {
        EXPECT_EQ(record.runs.load(), 1);
    }
    int again = queue.createGroup(1);
    EXPECT_GE(again, 0);
    queue.waitForGroup(again);
    EXPECT_EQ(reports(), 1);
}

TEST_F(JobQueueTest, ZeroJobGroupIsFreedWithoutLeavingItsSemaphoreReleased) {
    static std::atomic<int> s_slowDone{0};
    s_slowDone = 0;
    JobQueue queue(2, JobQueue::kGlobalGroupCount, -1);
    for (int round = 0; round < 3; ++round) {
        int empty = queue.createGroup(0);
        ASSERT_EQ(empty, 0);
        queue.waitForGroup(empty);
    }
    EXPECT_EQ(reports(), 0);
    // The freed slot is taken again. Had an empty wait released the completion semaphore, this wait would
    // return while the workers still run the slow jobs.
    int group = queue.createGroup(3);
    ASSERT_EQ(group, 0);
    for (int i = 0; i < 3; ++i) {
        queue.scheduleJob(
            group,
            [](void*) -> uint32_t {
                sleepSeconds(0.03);
                s_slowDone.fetch_add(1);
                return 0;
            },
            nullptr, nullptr);
    }
    queue.waitForGroup(group);
    EXPECT_EQ(s_slowDone.load(), 3);
    EXPECT_EQ(reports(), 0);
}

TEST_F(JobQueueTest, BadGroupsAndJobsPastTheGroupCountAreReportedAndRefused) {
    for (int workers : {0, 2}) {
        SCOPED_TRACE(workers);
        g_jobQueueTestReports = 0;
        JobQueue queue(workers, JobQueue::kGlobalGroupCount, -1);
        JobQueueTestRecord record;
        // Out of range, and in range but never created (or already waited).
        for (int bad : {-1, JobQueue::kGlobalGroupCount, 99, 5}) {
            EXPECT_FALSE(queue.scheduleJob(bad, jobQueueTestCount, &record, nullptr)) << bad;
            queue.waitForGroup(bad);
        }
        EXPECT_EQ(record.runs.load(), 0);
        EXPECT_EQ(reports(), 8);
        EXPECT_EQ(queue.createGroup(-3), -1);
        EXPECT_EQ(reports(), 9);

        // The caller promised two jobs: a third must not be written past the job array.
        JobQueueTestRecord records[3];
        int group = queue.createGroup(2);
        ASSERT_EQ(group, 0);
        EXPECT_TRUE(queue.scheduleJob(group, jobQueueTestCount, &records[0], nullptr));
        EXPECT_TRUE(queue.scheduleJob(group, jobQueueTestCount, &records[1], nullptr));
        EXPECT_FALSE(queue.scheduleJob(group, jobQueueTestCount, &records[2], nullptr));
        EXPECT_EQ(reports(), 10);
        queue.waitForGroup(group);
        EXPECT_EQ(records[0].runs.load(), 1);
        EXPECT_EQ(records[1].runs.load(), 1);
        EXPECT_EQ(records[2].runs.load(), 0);

        // A second wait on the freed group is refused and leaves the slot usable.
        int before = reports();
        queue.waitForGroup(group);
        EXPECT_EQ(reports(), before + 1);
        // Every slot can be had again (a worker may still stand on slot 0, which then comes last).
        std::vector<int> taken;
        for (int i = 0; i < JobQueue::kGlobalGroupCount; ++i) {
            taken.push_back(queue.createGroup(1));
        }
        std::vector<int> sorted = taken;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < JobQueue::kGlobalGroupCount; ++i) {
            EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
        }
        for (int group : taken) {
            queue.waitForGroup(group);
        }
        EXPECT_EQ(reports(), before + 1);
    }
}

// The processors the calling thread may run on; the queue's workers are counted from these.
int jobQueueTestAllowedProcessors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof(mask), &mask) != 0) {
        return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    }
    return CPU_COUNT(&mask);
}

TEST_F(JobQueueTest, GlobalQueueHasAWorkerPerUsableProcessorButOneAndIsGoneAfterDestruction) {
    ASSERT_EQ(getJobQueue(), nullptr);
    // Narrowed to two processors (where the machine has them), the process's queue gets one worker: more
    // would only take turns on the same cores.
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(original), &original), 0);
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &narrowed);
            ++kept;
        }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof(narrowed), &narrowed), 0);
    JobQueue* queue = createJobQueue();
    const int allowed = jobQueueTestAllowedProcessors();
    ASSERT_EQ(::sched_setaffinity(0, sizeof(original), &original), 0);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(getJobQueue(), queue);
    EXPECT_EQ(allowed, kept);
    int expected = std::min(std::max(allowed, 1) - 1, static_cast<int>(JobQueue::kMaxWorkers));
    EXPECT_EQ(queue->getWorkerCount(), expected);
    EXPECT_EQ(queue->getGroupCount(), 16);
    EXPECT_EQ(createJobQueue(), queue);
    EXPECT_EQ(reports(), 1);

    JobQueueTestRecord records[64];
    uint32_t results[64] = {};
    int group = queue->createGroup(64);
    ASSERT_GE(group, 0);
    for (int i = 0; i < 64; ++i) {
        records[i].value = static_cast<uint32_t>(i);
        queue->scheduleJob(group, jobQueueTestCount, &records[i], &results[i]);
    }
    queue->waitForGroup(group);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(records[i].runs.load(), 1);
        EXPECT_EQ(results[i], static_cast<uint32_t>(i * 3 + 1));
    }
    destroyJobQueue();
    EXPECT_EQ(getJobQueue(), nullptr);
    destroyJobQueue();
}

// Each job waits for all the others to start, so the group finishes only when every worker and the waiter
// run one of its jobs at the same time: a burst of jobs must reach every sleeping worker, though the
// scheduling thread wakes only one of them.
uint32_t jobQueueTestMeetAll(void* data) {
    auto* started = static_cast<std::atomic<int>*>(data);
    const int everyone = started[1].load();
    started[0].fetch_add(1);
    while (started[0].load() < everyone) {
        ::sched_yield();
    }
    return 0;
}

TEST_F(JobQueueTest, BurstOfJobsReachesEverySleepingWorker) {
    constexpr int kWorkers = 3;
    JobQueue queue(kWorkers, 4, -1);
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> started[2];
        started[0] = 0;
        started[1] = kWorkers + 1;
        int group = queue.createGroup(kWorkers + 1);
        ASSERT_GE(group, 0);
        for (int i = 0; i < kWorkers + 1; ++i) {
            ASSERT_TRUE(queue.scheduleJob(group, jobQueueTestMeetAll, started, nullptr));
        }
        queue.waitForGroup(group);
        EXPECT_EQ(started[0].load(), kWorkers + 1);
    }
    EXPECT_EQ(reports(), 0);
}

// One job of a meeting (jobQueueTestMeetAll): the number and the thread of whoever ran it.
struct JobQueueTestNumbered {
    std::atomic<int>* started = nullptr;
    int32_t number = -1;
    ThreadId thread = 0;
};

uint32_t jobQueueTestMeetAndNumber(void* data) {
    auto* job = static_cast<JobQueueTestNumbered*>(data);
    jobQueueTestMeetAll(job->started);
    job->number = JobQueue::getCurrentThreadIndex();
    job->thread = currentThreadId();
    return 0;
}

// Every thread that runs jobs at once has its own number, the waiter 0 and the workers 1 to their count,
// and a worker keeps its number from one group to the next.
TEST_F(JobQueueTest, EachWorkerKeepsItsOwnNumberAndOtherThreadsAreNumberedZero) {
    constexpr int kWorkers = 3;
    JobQueue queue(kWorkers, 4, -1);
    EXPECT_EQ(JobQueue::getCurrentThreadIndex(), 0);
    ThreadId numbered[kWorkers + 1] = {};
    for (int round = 0; round < 10; ++round) {
        std::atomic<int> started[2];
        started[0] = 0;
        started[1] = kWorkers + 1;
        JobQueueTestNumbered jobs[kWorkers + 1];
        const int group = queue.createGroup(kWorkers + 1);
        ASSERT_GE(group, 0);
        for (JobQueueTestNumbered& job : jobs) {
            job.started = started;
            ASSERT_TRUE(queue.scheduleJob(group, jobQueueTestMeetAndNumber, &job, nullptr));
        }
        queue.waitForGroup(group);
        std::vector<int32_t> numbers;
        for (const JobQueueTestNumbered& job : jobs) {
            numbers.push_back(job.number);
            ASSERT_GE(job.number, 0);
            ASSERT_LE(job.number, kWorkers);
            if (job.number == 0) {
                EXPECT_EQ(job.thread, currentThreadId()) << "round " << round;
            } else if (numbered[job.number] == 0) {
                numbered[job.number] = job.thread;
            } else {
                EXPECT_EQ(job.thread, numbered[job.number]) << "round " << round << ", number " << job.number;
            }
        }
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2, 3})) << "round " << round;
    }
    EXPECT_EQ(reports(), 0);
}

// Workers claim without a lock and keep the state they last read: with one slot taken again at once, round
// after round, a worker still holding the last use's state must never hand out a job of the new use that
// is not yet written, nor one twice, and each round's results are complete when its wait returns.
TEST_F(JobQueueTest, ASlotTakenAgainAtOnceHandsOutEveryJobOfEachUseExactlyOnce) {
    JobQueue queue(3, 1, -1);
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + round % 5;
        JobQueueTestRecord records[5];
        uint32_t results[5] = {0, 0, 0, 0, 0};
        int group = queue.createGroup(n);
        ASSERT_EQ(group, 0);
        for (int i = 0; i < n; ++i) {
            records[i].value = static_cast<uint32_t>(round * 8 + i);
            ASSERT_TRUE(queue.scheduleJob(group, jobQueueTestCount, &records[i], &results[i]));
        }
        queue.waitForGroup(group);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(records[i].runs.load(), 1) << "round " << round << " job " << i;
            ASSERT_EQ(results[i], records[i].value * 3 + 1) << "round " << round << " job " << i;
        }
    }
    EXPECT_EQ(reports(), 0);
}

namespace {

// Releases the flag it is given; the scheduling thread watches the flag before it waits for the group.
uint32_t jobQueueTestRaiseFlag(void* data) {
    static_cast<std::atomic<bool>*>(data)->store(true);
    return 0;
}

// Watches flag for up to ten seconds without waiting for any group; true once it is raised.
bool jobQueueTestFlagRaisedByAWorker(const std::atomic<bool>& flag) {
    for (int i = 0; i < 10000 && !flag.load(); ++i) {
        sleepSeconds(0.001);
    }
    return flag.load();
}

} // namespace

// A scheduled job must reach a worker while the scheduling thread does other work, whether the workers are
// still looking for work, going to sleep or asleep: the pauses between rounds sweep those moments, and a
// job that wakes nobody stays unrun until the wait.
TEST_F(JobQueueTest, AJobScheduledWhileWorkersGoToSleepRunsBeforeTheWait) {
    JobQueue queue(2, 2, -1);
    for (int round = 0; round < 400; ++round) {
        std::atomic<bool> ran{false};
        // From no pause to a few hundred microseconds, past the workers' look for work before sleeping.
        const auto pause = std::chrono::microseconds((round * 37) % 400);
        const auto until = std::chrono::steady_clock::now() + pause;
        while (std::chrono::steady_clock::now() < until) {
        }
        int group = queue.createGroup(1);
        ASSERT_GE(group, 0);
        ASSERT_TRUE(queue.scheduleJob(group, jobQueueTestRaiseFlag, &ran, nullptr));
        const bool raised = jobQueueTestFlagRaisedByAWorker(ran);
        queue.waitForGroup(group);
        ASSERT_TRUE(raised) << "round " << round;
    }
    EXPECT_EQ(reports(), 0);
}

namespace {

struct JobSemaphoreTestCase {
    const char* name;
    int first;
    int second;
    bool firstAccepted;
    bool secondAccepted;
};

} // namespace

// The count never passes its maximum, and a refused release changes nothing: the accepted releases are
// exactly as many waits that return.
TEST_F(JobQueueTest, SemaphoreReleasesPastTheMaximumOrNotPositiveAreRefusedWithAReport) {
    const JobSemaphoreTestCase cases[] = {
        {"zero", 0, 1, false, true},
        {"negative", -2, 3, false, true},
        {"to the maximum, then one more", JobSemaphore::kMaximumCount, 1, true, false},
        {"past the maximum at once", JobSemaphore::kMaximumCount + 1, 2, false, true},
        {"up to the maximum in two", 200, JobSemaphore::kMaximumCount - 200, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_jobQueueTestReports = 0;
        JobSemaphore semaphore;
        EXPECT_EQ(semaphore.signal(c.first), c.firstAccepted);
        EXPECT_EQ(semaphore.signal(c.second), c.secondAccepted);
        EXPECT_EQ(reports(), (c.firstAccepted ? 0 : 1) + (c.secondAccepted ? 0 : 1));
        const int held = (c.firstAccepted ? c.first : 0) + (c.secondAccepted ? c.second : 0);
        for (int i = 0; i < held; ++i) {
            semaphore.wait();
        }
        // Every accepted release was taken: the count is zero, so the full maximum fits again.
        EXPECT_TRUE(semaphore.signal(JobSemaphore::kMaximumCount));
    }
}

namespace {

struct JobSemaphoreTestSleepers {
    JobSemaphore semaphore;
    std::atomic<int> woken{0};
};

uint32_t jobSemaphoreTestSleeper(void* data) {
    auto* sleepers = static_cast<JobSemaphoreTestSleepers*>(data);
    sleepers->semaphore.wait();
    sleepers->woken.fetch_add(1);
    return 0;
}

} // namespace

// Threads asleep on the semaphore are all woken by one release of their number, and none by less.
TEST_F(JobQueueTest, SemaphoreReleaseOfSeveralWakesAsManySleepers) {
    constexpr int kSleepers = 4;
    JobSemaphoreTestSleepers sleepers;
    Thread threads[kSleepers];
    for (auto& thread : threads) {
        thread.run(jobSemaphoreTestSleeper, &sleepers, 0, -1);
    }
    // Long enough for the threads to pass their look for the count and sleep in the kernel.
    sleepSeconds(0.05);
    EXPECT_EQ(sleepers.woken.load(), 0);
    ASSERT_TRUE(sleepers.semaphore.signal(kSleepers - 1));
    for (int i = 0; i < 10000 && sleepers.woken.load() < kSleepers - 1; ++i) {
        sleepSeconds(0.001);
    }
    EXPECT_EQ(sleepers.woken.load(), kSleepers - 1);
    ASSERT_TRUE(sleepers.semaphore.signal(1));
    for (auto& thread : threads) {
        thread.waitForExit(false);
    }
    EXPECT_EQ(sleepers.woken.load(), kSleepers);
    EXPECT_EQ(reports(), 0);
}

// Waking the sleeping workers ahead of a burst, more often and for more workers than there are, wakes each
// sleeper at most once (no release past the semaphore's count is asked for), leaves no worker counted idle
// twice, and every burst after it still meets all workers and the waiter at once. A queue without workers
// has nobody to wake.
TEST_F(JobQueueTest, WorkersWokenAheadOfABurstAreWokenOnceAndTheBurstStillReachesEveryone) {
    constexpr int kWorkers = 3;
    JobQueue queue(kWorkers, 4, -1);
    for (int round = 0; round < 20; ++round) {
        for (int wake = 0; wake < 100; ++wake) {
            queue.wakeIdleWorkers(JobSemaphore::kMaximumCount);
        }
        // Some rounds let the workers look for work and fall asleep again before the burst comes.
        if (round % 2 == 1) {
            ::usleep(2000);
        }
        std::atomic<int> started[2];
        started[0] = 0;
        started[1] = kWorkers + 1;
        const int group = queue.createGroup(kWorkers + 1);
        ASSERT_GE(group, 0);
        for (int i = 0; i < kWorkers + 1; ++i) {
            ASSERT_TRUE(queue.scheduleJob(group, jobQueueTestMeetAll, started, nullptr));
        }
        queue.waitForGroup(group);
        EXPECT_EQ(started[0].load(), kWorkers + 1);
    }
    EXPECT_EQ(reports(), 0);

    JobQueue alone(0, 1, -1);
    alone.wakeIdleWorkers(4);
    JobQueueTestRecord record;
    uint32_t result = 0;
    const int group = alone.createGroup(1);
    ASSERT_EQ(group, 0);
    ASSERT_TRUE(alone.scheduleJob(group, jobQueueTestCount, &record, &result));
    alone.waitForGroup(group);
    EXPECT_EQ(record.runs.load(), 1);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(reports(), 0);
}
