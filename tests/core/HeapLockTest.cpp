// The thread-safe heaps' lock: it keeps other threads out, a thread entering it twice stops the process,
// and the pool heap makes its reports after leaving it (a report may allocate from the same heap).
#include "core/memory/HeapLock.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/PoolHeap.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vireo {
namespace {

// Two plain counters changed one after the other under the lock: a thread that saw them differ, or a
// total short of every increment, got in while another held the lock.
TEST(HeapLockTest, KeepsOtherThreadsOut) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    HeapLock lock;
    long first = 0;
    long second = 0;
    long mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                HeapLockGuard guard(lock);
                if (first != second) {
                    ++mismatches;
                }
                ++first;
                ++second;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(first, static_cast<long>(kThreads) * kRounds);
    EXPECT_EQ(second, first);
    EXPECT_EQ(mismatches, 0);
}

TEST(HeapLockTest, AGuardThatDoesNotTakeTheLockLeavesItFree) {
    HeapLock lock;
    {
        HeapLockGuard skipped(lock, false);
        // Entering here would stop the process if the guard had taken the lock.
        HeapLockGuard taken(lock, true);
    }
    HeapLockGuard again(lock);
}

TEST(HeapLockDeathTest, EnteringTwiceOnOneThreadStopsTheProcess) {
    EXPECT_DEATH(
        {
            HeapLock lock;
            lock.lock();
            lock.lock();
        },
        "entered a heap lock it already holds");
}

// A pre-report hook that allocates from and frees to the heap whose report it sees: it would enter the
// heap's lock a second time if the heap reported while holding it.
struct HeapLockTestReports {
    PoolHeap* heap = nullptr;
    std::vector<std::string> messages;
    int allocations = 0;
};
HeapLockTestReports g_heapLockTestReports;

void heapLockTestAllocatingHook(const String& message, String&, String&, const char*, String&, int*,
                                DiagnosticFlags, int32_t) {
    g_heapLockTestReports.messages.emplace_back(message.c_str());
    if (void* p = g_heapLockTestReports.heap->allocate(48, 16)) {
        ++g_heapLockTestReports.allocations;
        g_heapLockTestReports.heap->deallocate(p);
    }
}

class HeapLockReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_heapLockTestReports = HeapLockTestReports{};
        g_heapLockTestReports.heap = &heap;
        setDiagnosticPreReportHook(heapLockTestAllocatingHook);
    }
    void TearDown() override {
        setDiagnosticPreReportHook(nullptr);
        g_heapLockTestReports.heap = nullptr;
    }
    PoolHeap heap{"lock report heap", 1048576, 0, true};
};

TEST_F(HeapLockReportTest, UnknownPointersAreReportedOutsideTheLock) {
    // A live block keeps a pool, so that the unknown pointers are looked up in it and in the direct list.
    void* live = heap.allocate(64, 16);
    void* direct = heap.allocate(1048576, 16);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(direct, nullptr);
    ASSERT_TRUE(heap.isDirectBlock(direct));
    int elsewhere = 0;
    heap.deallocate(&elsewhere);
    EXPECT_EQ(heap.reallocate(&elsewhere, 32, 4), nullptr);

    ASSERT_EQ(g_heapLockTestReports.messages.size(), 2u);
    EXPECT_NE(g_heapLockTestReports.messages[0].find("freeing a pointer"), std::string::npos);
    EXPECT_NE(g_heapLockTestReports.messages[1].find("resizing a pointer"), std::string::npos);
    EXPECT_EQ(g_heapLockTestReports.allocations, 2);
    EXPECT_EQ(heap.liveAllocationCount(), 2);
    EXPECT_EQ(heap.allocatedBytes(), 64u + 1048576u);
    heap.deallocate(direct);
    heap.deallocate(live);
    EXPECT_EQ(heap.liveAllocationCount(), 0);
    EXPECT_TRUE(heap.checkConsistency());
}

// A pool that empties and a direct block that goes back change the heap's lists under the lock its free
// already holds.
TEST_F(HeapLockReportTest, FreesThatChangeTheListsDoNotEnterTheLockAgain) {
    void* pooled = heap.allocate(200, 8);
    void* direct = heap.allocate(2 * 1048576, 8);
    ASSERT_NE(pooled, nullptr);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(heap.poolCount(false), 1);
    EXPECT_EQ(heap.directBlockCount(), 1);
    void* grown = heap.reallocate(direct, 3 * 1048576, 8);
    ASSERT_NE(grown, nullptr);
    heap.deallocate(grown);
    heap.deallocate(pooled);
    EXPECT_EQ(heap.poolCount(false), 0);
    EXPECT_EQ(heap.directBlockCount(), 0);
    EXPECT_TRUE(g_heapLockTestReports.messages.empty());
}

} // namespace
} // namespace vireo
