#include "platform/ProcessStartup.h"
#include "core/memory/MemoryManager.h"
#include "core/startup/StartupCallbacks.h"
#include "core/threads/ThreadId.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

TEST(ProcessStartup, TestMainRecordsTheMainThread) {
    EXPECT_TRUE(vireo::isMainThread());
}

namespace {
void processStartupTestInit() {
    std::fprintf(stderr, "startup init ran\n");
}
void processStartupTestCleanup() {
    std::fprintf(stderr, "startup cleanup ran, manager active %d\n",
                 vireo::getMemoryManager()->isActive() ? 1 : 0);
}
// Registered before the start-up's own handler, so it runs after it. It ends the process there: the static
// objects of the test framework were allocated from heaps that the tear-down has just released.
void processStartupTestAfterTearDown() {
    std::fprintf(stderr, "after tear-down, manager active %d\n",
                 vireo::getMemoryManager()->isActive() ? 1 : 0);
    std::fflush(stderr);
    ::_exit(0);
}
} // namespace

TEST(ProcessStartupDeathTest, EarlyStartupRunsTheCallbacksAndTheExitHandlerTearsDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static vireo::StartupCallbackRegistrar registrar(processStartupTestInit,
                                                             processStartupTestCleanup, 0);
            std::atexit(processStartupTestAfterTearDown);
            vireo::initializeProcessEarly();
            // A second call does nothing.
            vireo::initializeProcessEarly();
            std::fprintf(stderr, "main thread %d\n", vireo::isMainThread() ? 1 : 0);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "startup init ran\nmain thread 1\nstartup cleanup ran, manager active 1\nafter tear-down, manager "
        "active 0\n");
}
