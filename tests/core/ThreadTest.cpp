/*
 * Runs real threads and checks what they observed about themselves, along with the mutex,
 * semaphore and event used to coordinate them. A test usually passes an entry function a pointer
 * to a record or primitive on its own stack, lets the thread fill or use it, and reads the outcome
 * after waitForExit. That join is what makes the plain fields readable and lets the stack objects
 * go away. Entries and log callbacks are captureless lambdas or functions, so whatever a lambda
 * cannot reach through its data pointer is static. Tests that replace the log callback and hook
 * put both back to null before their final checks.
 */
#include "core/threads/Thread.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/threads/ManualResetEvent.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/time/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace vireo;

namespace {

// Linux keeps a nice value per thread and accepts a thread id here; the process id names the main
// thread. Since -1 is also a valid nice value, errno is cleared first so that an error can be told
// from a result.
int threadTestNiceOf(ThreadId tid) {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

// Filled by the started thread and read by the test after the join, so it needs no atomics but
// must outlive the thread.
struct ThreadTestRecord {
    void* userData = nullptr;
    ThreadId tid = 0;
    char systemName[32] = {};
    int niceAtStart = 0;
    stack_t signalStack{};
};

uint32_t threadTestRecordEntry(void* data) {
    auto* record = static_cast<ThreadTestRecord*>(data);
    record->userData = data;
    record->tid = currentThreadId();
    pthread_getname_np(pthread_self(), record->systemName, sizeof(record->systemName));
    // Taken inside the entry, so it shows the nice value that was in force before the test could
    // change it from outside.
    record->niceAtStart = threadTestNiceOf(currentThreadId());
    ::sigaltstack(nullptr, &record->signalStack);
    return 7;
}

// Waits for the semaphore in the user data: the thread stays alive until the test lets it go.
uint32_t threadTestWaitEntry(void* data) {
    static_cast<Semaphore*>(data)->wait();
    return 0;
}

} // namespace

TEST(Thread, RunsTheEntryWithItsUserDataAndANameCutTo15Characters) {
    ThreadTestRecord record;
    Thread thread;
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getPriority(), kThreadPriorityNormal);
    thread.setName("a-very-long-thread-name");
    // The name is set before the run, and the thread finds it already applied when its entry asks
    // for it. Linux allows 16 bytes including the terminator, which leaves "a-very-long-thr".
    thread.run(threadTestRecordEntry, &record, 0, 3);
    // The id is read while the handle still exists; the join below gives the handle up.
    ThreadId id = thread.getThreadId();
    EXPECT_NE(id, 0u);
    thread.waitForExit(false);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.hasHandle());
    EXPECT_EQ(record.userData, &record);
    EXPECT_EQ(record.tid, id);
    EXPECT_NE(id, currentThreadId());
    EXPECT_STREQ(record.systemName, "a-very-long-thr");
}

TEST(Thread, RunsWithAGivenStackSizeAndCanRunAgainAfterTheJoin) {
    ThreadTestRecord first;
    ThreadTestRecord second;
    Thread thread;
    thread.run(threadTestRecordEntry, &first, 512 * 1024, -1);
    thread.join();
    thread.run(threadTestRecordEntry, &second, 0, -1);
    thread.waitForExit(false);
    EXPECT_NE(first.tid, 0u);
    EXPECT_NE(second.tid, 0u);
    // Differing ids show that the second run started a new thread on the same Thread object.
    EXPECT_NE(first.tid, second.tid);
}

TEST(Thread, EveryThreadHandlesItsSignalsOnAnAlternateStack) {
    // A fault of a thread whose stack overflowed is delivered only on such a stack.
    ThreadTestRecord record;
    Thread thread;
    thread.run(threadTestRecordEntry, &record, 0, -1);
    thread.waitForExit(false);
    // Passing a null new stack to sigaltstack only queries the current one, and SS_DISABLE would
    // be set if the thread had none.
    EXPECT_EQ(record.signalStack.ss_flags & SS_DISABLE, 0);
    EXPECT_EQ(record.signalStack.ss_size, kThreadSignalStackBytes);
    EXPECT_NE(record.signalStack.ss_sp, nullptr);
}

TEST(Thread, QuitRequestEndsAPollingLoop) {
    Thread thread;
    thread.run(
        [](void* self) -> uint32_t {
            auto* t = static_cast<Thread*>(self);
            while (!t->isQuitRequested()) {
                sleepSeconds(0.001);
            }
            return 0;
        },
        &thread, 0, -1);
    // Certain to hold without a race: the loop cannot end before a quit is requested, and nothing
    // has asked yet.
    EXPECT_TRUE(thread.isRunning());
    // Passing true raises the quit request before waiting. With false the loop would never end and
    // this call would not return.
    thread.waitForExit(true);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(thread.isQuitRequested());
}

TEST(Thread, SetPriorityBeforeRunChangesNothingAndAfterRunLowersTheThread) {
    // Expected values are relative to the main thread's nice value, so the test also works when
    // the whole process was started with a changed one.
    int base = threadTestNiceOf(static_cast<ThreadId>(::getpid()));
    Semaphore release;
    Thread thread;
    thread.setPriority(kThreadPriorityLowest);
    EXPECT_EQ(thread.getPriority(), kThreadPriorityNormal);

    // The thread blocks on the semaphore, which keeps its id valid while its nice value is read
    // from here.
    thread.run(threadTestWaitEntry, &release, 0, -1);
    EXPECT_EQ(threadTestNiceOf(thread.getThreadId()), base);
    thread.setPriority(kThreadPriorityLowest);
    EXPECT_EQ(thread.getPriority(), kThreadPriorityLowest);
    EXPECT_EQ(threadTestNiceOf(thread.getThreadId()), base + 2);
    // Going from base + 2 to base + 1 lowers the nice value, which Linux grants an unprivileged
    // process only within its RLIMIT_NICE.
    thread.setPriority(kThreadPriorityBelowNormal);
    EXPECT_EQ(threadTestNiceOf(thread.getThreadId()), base + 1);
    // Must come before the wait, or the thread would stay in its entry and the join would block.
    release.signal();
    thread.waitForExit(false);

    // The stored priority is applied by the next run at start.
    ThreadTestRecord record;
    thread.run(threadTestRecordEntry, &record, 0, -1);
    thread.waitForExit(false);
    EXPECT_EQ(record.niceAtStart, base + 1);
}

TEST(Thread, NormalPriorityThreadKeepsTheNiceValueItInherits) {
    // A helper thread lowers itself, then starts a normal-priority thread: the child must keep the
    // inherited value, because level 2 is never applied at start.
    static ThreadTestRecord s_child;
    static int s_helperNice = 0;
    Thread helper;
    helper.run(
        [](void*) -> uint32_t {
            int base = threadTestNiceOf(static_cast<ThreadId>(::getpid()));
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), base + 1);
            // Read back instead of assumed, so the comparison holds against whatever value the
            // helper really had when it started the child.
            s_helperNice = threadTestNiceOf(currentThreadId());
            Thread child;
            child.run(threadTestRecordEntry, &s_child, 0, -1);
            child.waitForExit(false);
            return 0;
        },
        nullptr, 0, -1);
    helper.waitForExit(false);
    EXPECT_EQ(s_child.niceAtStart, s_helperNice);
}

TEST(Thread, JoinOnItselfIsReportedWithTheThreadNameAndReturns) {
    static std::atomic<int> s_reports{0};
    static std::string s_message;
    setDiagnosticLogCallback(
        [](const String& message, const String&, DiagnosticLevel level) {
            if (level == kDiagnosticLevelError) {
                // Written on the joining thread and read by the test after waitForExit, so the
                // string needs no lock of its own.
                s_message = message.c_str();
                s_reports.fetch_add(1);
            }
        },
        true);
    setLogHook([](int, const char*, va_list) { return false; });
    Thread thread;
    thread.setName("self-joiner");
    thread.run(
        [](void* self) -> uint32_t {
            // A thread waiting for its own end would block for good. The call has to return so
            // that the entry can finish and the outer waitForExit can do the real join.
            static_cast<Thread*>(self)->join();
            return 0;
        },
        &thread, 0, -1);
    thread.waitForExit(false);
    setLogHook(nullptr);
    setDiagnosticLogCallback(nullptr, false);
    EXPECT_EQ(s_reports.load(), 1);
    EXPECT_NE(s_message.find("self-joiner"), std::string::npos) << s_message;
    EXPECT_FALSE(thread.hasHandle());
}

TEST(Thread, SleepOfLessThanAMillisecondYieldsAndLongerSleepsLastAtLeastThatLong) {
    uint64_t start = getHighResolutionTicks();
    sleepSeconds(0.0005);
    sleepSeconds(0.0);
    sleepSeconds(-1.0);
    // NaN makes every ordering comparison false, so it tests that the duration check does not fall
    // through to a real sleep.
    sleepSeconds(std::numeric_limits<double>::quiet_NaN());
    uint64_t afterYields = getHighResolutionTicks();
    sleepSeconds(0.02);
    uint64_t afterSleep = getHighResolutionTicks();
    // No upper limit is checked for the short sleeps, because a yield can take long on a loaded
    // machine.
    EXPECT_GE(afterYields, start);
    EXPECT_GE(ticksToNanoseconds(afterSleep - afterYields), 20000000u);
}

TEST(Mutex, IsBusyIsFalseOnTheOwnerAndTrueOnAnotherThread) {
    static Mutex s_mutex;
    static std::atomic<int> s_busyElsewhere{-1};
    static std::atomic<int> s_tryLockElsewhere{-1};
    s_mutex.lock();
    EXPECT_FALSE(s_mutex.isBusy());
    EXPECT_TRUE(s_mutex.tryLock()); // re-entrant
    // The lock is now held once instead of twice. The other thread must still find it busy, which
    // shows that one unlock does not undo both locks.
    s_mutex.unlock();
    Thread other;
    other.run(
        [](void*) -> uint32_t {
            s_busyElsewhere = s_mutex.isBusy() ? 1 : 0;
            s_tryLockElsewhere = s_mutex.tryLock() ? 1 : 0;
            return 0;
        },
        nullptr, 0, -1);
    other.waitForExit(false);
    s_mutex.unlock();
    EXPECT_EQ(s_busyElsewhere.load(), 1);
    EXPECT_EQ(s_tryLockElsewhere.load(), 0);
    EXPECT_FALSE(s_mutex.isBusy());
}

TEST(Semaphore, SignalsUpToTheMaximumAndRefusesMore) {
    static int s_refusals = 0;
    setDiagnosticLogCallback([](const String&, const String&, DiagnosticLevel) { ++s_refusals; }, true);
    setLogHook([](int, const char*, va_list) { return false; });
    Semaphore semaphore;
    EXPECT_TRUE(semaphore.signal(200));
    // The limit is 256: 200 + 57 would be 257 and is refused as a whole. The count stays at 200,
    // so the next 56 fit exactly.
    EXPECT_FALSE(semaphore.signal(57));
    EXPECT_TRUE(semaphore.signal(56));
    EXPECT_FALSE(semaphore.signal(1));
    EXPECT_FALSE(semaphore.signal(0));
    EXPECT_FALSE(semaphore.signal(-3));
    setLogHook(nullptr);
    setDiagnosticLogCallback(nullptr, false);
    // The refused calls are those with 57, 1, 0 and -3, each reported once.
    EXPECT_EQ(s_refusals, 4);
    // Exactly the maximum was taken in: that many waits return, and then the count is 0 again.
    for (int i = 0; i < Semaphore::kMaximumCount; ++i) {
        semaphore.wait();
    }
    EXPECT_TRUE(semaphore.signal(Semaphore::kMaximumCount));
}

TEST(Semaphore, WaitersWakeOncePerSignalledCount) {
    struct Shared {
        Semaphore work;
        Semaphore done;
        std::atomic<int> served{0};
    } shared;
    auto worker = [](void* data) -> uint32_t {
        auto* s = static_cast<Shared*>(data);
        // Two workers with 50 turns each match the ten rounds of ten signals. A different total
        // would leave a worker waiting at the join or counts left over.
        for (int i = 0; i < 50; ++i) {
            s->work.wait();
            // Counted before done is signalled, so once the test has taken ten done counts, served
            // already includes those ten.
            s->served.fetch_add(1);
            s->done.signal();
        }
        return 0;
    };
    Thread a;
    Thread b;
    a.run(worker, &shared, 0, -1);
    b.run(worker, &shared, 0, -1);
    for (int round = 0; round < 10; ++round) {
        shared.work.signal(10);
        for (int i = 0; i < 10; ++i) {
            shared.done.wait();
        }
        EXPECT_EQ(shared.served.load(), (round + 1) * 10);
    }
    a.waitForExit(false);
    b.waitForExit(false);
    // Every signalled count was consumed: the count is back at 0.
    EXPECT_TRUE(shared.work.signal(Semaphore::kMaximumCount));
}

namespace {

struct ThreadTestEventWait {
    ManualResetEvent* event = nullptr;
    // Stays -1 until the waiter has its answer, which keeps "did not finish" apart from a timeout
    // (0) and a wake-up (1).
    std::atomic<int> answer{-1};
};

uint32_t threadTestWaitForEvent(void* userData) {
    auto* wait = static_cast<ThreadTestEventWait*>(userData);
    // A long limit instead of an endless wait, so a lost wake-up shows as answer 0 and not as a
    // hanging test.
    wait->answer.store(wait->event->waitFor(60000) ? 1 : 0);
    return 0;
}

} // namespace

TEST(ManualResetEvent, ASetEventWakesItsWaiterAndStaysSetUntilReset) {
    ManualResetEvent event;
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.waitFor(0)) << "a clear event times out";
    EXPECT_FALSE(event.waitFor(5));

    ThreadTestEventWait wait;
    wait.event = &event;
    Thread waiter;
    waiter.run(threadTestWaitForEvent, &wait, 0, -1);
    // May run before or after the waiter begins to wait. Both orders must give 1, because a set
    // event stays set.
    event.set();
    waiter.waitForExit(false);
    EXPECT_EQ(wait.answer.load(), 1);
    EXPECT_TRUE(event.waitFor(0)) << "still set";
    EXPECT_TRUE(event.waitFor(0));
    event.reset();
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.waitFor(1));
}
