// Two-thread heap: the main thread's unlocked heap, the other threads' locked heap and the deferred frees
// of main-thread blocks released by other threads.
#include "core/memory/TwoThreadHeap.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/PoolHeap.h"
#include "core/threads/ThreadId.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace vireo {
namespace {

// A set of its own: main-thread heap, shared heap and the two-thread heap over them.
class TwoThreadHeapTest : public testing::Test {
protected:
    // Both pools must exist before the two-thread heap is built, because it is handed their
    // addresses.
    TwoThreadHeapTest()
        : mainHeap("test main", 256 * 1024, 0, false), sharedHeap("test shared", 256 * 1024, 0, true),
          heap("test set", &mainHeap, &sharedHeap) {}

    // A fatal failure here keeps the test body from running. Each test relies on its body being on
    // the recorded main thread, as that decides which heap serves a call.
    void SetUp() override { ASSERT_TRUE(isMainThread()) << "the test main records the main thread"; }

    // Runs the function on a new thread and joins it before returning, so lambdas may capture
    // locals by reference and the test can read their results without further synchronisation.
    template <typename Function> static void onWorker(Function function) {
        std::thread worker(function);
        worker.join();
    }

    // The declaration order matters: members are destroyed in reverse, so the two-thread heap goes
    // first, while the pools it points to are still alive.
    PoolHeap mainHeap;
    PoolHeap sharedHeap;
    TwoThreadHeap heap;
};

TEST_F(TwoThreadHeapTest, EachThreadAllocatesFromItsOwnHeap) {
    void* onMain = heap.allocate(100, 16);
    void* onOther = nullptr;
    onWorker([&] { onOther = heap.allocate(100, 16); });
    EXPECT_TRUE(mainHeap.contains(onMain));
    EXPECT_TRUE(sharedHeap.contains(onOther));
    EXPECT_TRUE(heap.contains(onMain));
    EXPECT_TRUE(heap.contains(onOther));
    // The total spans both pools and counts requested bytes without overhead: 100 from the main
    // thread plus 100 from the worker.
    EXPECT_EQ(heap.allocatedBytes(), 200u);
    EXPECT_EQ(heap.blockSize(onOther), 100u);
    EXPECT_TRUE(heap.isObjectStorage(onMain));
    heap.deallocate(onMain);
    heap.deallocate(onOther);
    EXPECT_EQ(heap.allocatedBytes(), 0u);
}

TEST_F(TwoThreadHeapTest, WorkerFreeOfAMainBlockWaitsForTheMainThread) {
    void* block = heap.allocate(64, 16);
    onWorker([&] { heap.deallocate(block); });
    // The worker's free has created the list. The assertion is fatal because the following lines
    // dereference the pointer.
    ASSERT_NE(heap.deferredFreeList(), nullptr);
    EXPECT_EQ(heap.deferredFreeList()->queuedCount(), 1u);
    EXPECT_TRUE(mainHeap.contains(block)) << "still allocated until the main thread runs";
    EXPECT_EQ(mainHeap.liveAllocationCount(), 1);

    // The main thread's next allocation from the set frees it, exactly once.
    void* next = heap.allocate(32, 16);
    EXPECT_EQ(heap.deferredFreeList()->queuedCount(), 0u);
    EXPECT_FALSE(heap.deferredFreeList()->isPending());
    // The count is 1 before and after, but for different blocks: the 64-byte one went and the
    // 32-byte one came. The byte total below tells them apart.
    EXPECT_EQ(mainHeap.liveAllocationCount(), 1);
    EXPECT_EQ(mainHeap.allocatedBytes(), 32u);
    // Flushing again with an empty queue must not free the old block a second time.
    heap.frameMaintenance(false);
    EXPECT_EQ(mainHeap.liveAllocationCount(), 1);
    heap.deallocate(next);
    EXPECT_TRUE(mainHeap.checkConsistency());
}

TEST_F(TwoThreadHeapTest, FrameEndFlushesDeferredFrees) {
    void* block = heap.allocate(64, 16);
    onWorker([&] { heap.deallocate(block); });
    EXPECT_EQ(mainHeap.liveAllocationCount(), 1);
    heap.frameMaintenance(false);
    EXPECT_EQ(mainHeap.liveAllocationCount(), 0);
    EXPECT_TRUE(heap.deferredFreeList()->hasArray()) << "the array is kept between frames";
}

TEST_F(TwoThreadHeapTest, MainThreadFreesAWorkerBlockAtOnce) {
    void* block = nullptr;
    onWorker([&] { block = heap.allocate(500, 16); });
    EXPECT_EQ(sharedHeap.liveAllocationCount(), 1);
    heap.deallocate(block);
    EXPECT_EQ(sharedHeap.liveAllocationCount(), 0);
    // The main thread can free into the shared heap directly, so nothing was queued and the list
    // was never created.
    EXPECT_EQ(heap.deferredFreeList(), nullptr);
}

TEST_F(TwoThreadHeapTest, WorkerReallocationMovesAMainBlockAndDefersTheOldOne) {
    void* block = heap.allocate(100, 16);
    std::memset(block, 0x5A, 100);
    void* moved = nullptr;
    // The worker gets its new block from the shared heap, the old contents are copied over, and
    // the old block is queued rather than freed, since the main heap belongs to the main thread.
    onWorker([&] { moved = heap.reallocate(block, 300, 16); });
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(sharedHeap.contains(moved));
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(static_cast<unsigned char*>(moved)[i], 0x5A);
    }
    EXPECT_EQ(mainHeap.liveAllocationCount(), 1) << "the old block waits for the main thread";
    heap.frameMaintenance(false);
    EXPECT_EQ(mainHeap.liveAllocationCount(), 0);
    // The shared heap also holds the deferred list's array.
    const int32_t shared = sharedHeap.liveAllocationCount();
    heap.deallocate(moved);
    EXPECT_EQ(sharedHeap.liveAllocationCount(), shared - 1);
}

TEST_F(TwoThreadHeapTest, FinalMaintenanceDropsTheArrayAndALaterPushGrowsItAgain) {
    void* block = heap.allocate(64, 16);
    onWorker([&] { heap.deallocate(block); });
    // Passing true flushes like a normal frame end and also gives up the array. The list object
    // itself stays, so the pointer fetched next remains usable for the later pushes.
    heap.frameMaintenance(true);
    DeferredFreeList* list = heap.deferredFreeList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->hasArray());
    EXPECT_EQ(list->arrayCapacity(), 0u);
    EXPECT_EQ(mainHeap.liveAllocationCount(), 0);

    std::vector<void*> blocks;
    // 200 blocks lie between the initial capacity of 128 and its double, 256, so pushing them all
    // makes the array grow exactly once.
    for (int i = 0; i < 200; ++i) {
        blocks.push_back(heap.allocate(16, 16));
    }
    onWorker([&] {
        heap.deallocate(blocks[0]);
        EXPECT_EQ(heap.deferredFreeList()->arrayCapacity(), DeferredFreeList::kInitialCapacity);
        for (size_t i = 1; i < blocks.size(); ++i) {
            heap.deallocate(blocks[i]);
        }
        EXPECT_EQ(heap.deferredFreeList()->arrayCapacity(), 2 * DeferredFreeList::kInitialCapacity);
    });
    // The main thread has neither allocated nor run maintenance since the pushes, so nothing has
    // been flushed yet.
    EXPECT_EQ(list->queuedCount(), 200u);
    heap.frameMaintenance(false);
    EXPECT_EQ(mainHeap.liveAllocationCount(), 0);
}

TEST_F(TwoThreadHeapTest, ThreadCleanupOnTheMainThreadFlushesAndDropsTheList) {
    void* block = heap.allocate(64, 16);
    onWorker([&] {
        heap.deallocate(block);
        heap.threadCleanup(); // nothing on a worker
        EXPECT_NE(heap.deferredFreeList(), nullptr);
    });
    heap.threadCleanup();
    // Unlike final maintenance, which keeps the list without its array, cleanup on the main thread
    // removes the list itself.
    EXPECT_EQ(heap.deferredFreeList(), nullptr);
    EXPECT_EQ(mainHeap.liveAllocationCount(), 0);
}

// An array heap that refuses to grow past a set number of calls.
class TwoThreadHeapTestRefusingHeap : public PoolHeap {
public:
    TwoThreadHeapTestRefusingHeap() : PoolHeap("refusing", 64 * 1024, 0, true) {}
    void* reallocate(void* ptr, size_t size, size_t align) override {
        // A refusal returns null without touching the old block, so the array already in use and
        // its entries stay valid.
        return refuse ? nullptr : PoolHeap::reallocate(ptr, size, align);
    }
    bool refuse = false;
};

TEST_F(TwoThreadHeapTest, QueuedPointersSurviveAnArrayThatCannotGrow) {
    TwoThreadHeapTestRefusingHeap arrayHeap;
    DeferredFreeList list(&mainHeap, &arrayHeap);
    // The sizes 0, 1 and 2 combine with the four alignments into 12 different pairs, so the list
    // also has to cope with blocks smaller than a pointer.
    const size_t aligns[] = {4, 8, 16, 64};
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i) {
        blocks.push_back(mainHeap.allocate(static_cast<size_t>(i % 3), aligns[i % 4]));
    }
    // 100 pushes stay below the capacity of 128, so the array already exists when the refusals
    // begin.
    for (int i = 0; i < 100; ++i) {
        list.push(blocks[i]);
    }
    arrayHeap.refuse = true; // the 129th push cannot grow the array
    for (size_t i = 100; i < blocks.size(); ++i) {
        list.push(blocks[i]);
    }
    // The array holds 128 of the 300 pointers; the other 172 must be kept without it and still be
    // counted.
    EXPECT_EQ(list.queuedCount(), 300u);
    EXPECT_EQ(list.arrayCapacity(), DeferredFreeList::kInitialCapacity);
    list.flush();
    EXPECT_EQ(list.queuedCount(), 0u);
    EXPECT_EQ(mainHeap.liveAllocationCount(), 0) << "every queued block was freed";
    EXPECT_TRUE(mainHeap.checkConsistency());
    arrayHeap.refuse = false;
    list.releaseArray();
}

TEST_F(TwoThreadHeapTest, ConcurrentWorkersAndCrossThreadFreesStayConsistent) {
    constexpr int kWorkers = 4;
    // 3000 rounds with a free every 15th make 200 frees per worker, matching the 200 main blocks
    // each one is given. Change these numbers together, or a worker runs into its neighbour's
    // blocks.
    constexpr int kRounds = 3000;
    // Main-thread blocks that the workers free.
    std::vector<void*> mainBlocks;
    for (int i = 0; i < kWorkers * 200; ++i) {
        mainBlocks.push_back(heap.allocate(8 + i % 300, 16));
    }
    std::atomic<int> running{kWorkers};
    std::vector<std::vector<void*>> handedBack(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            // A fixed seed per worker repeats the same sequence of operations in each run; only
            // the interleaving of the threads varies.
            std::mt19937 rng(static_cast<unsigned>(w + 1));
            std::vector<void*> live;
            for (int round = 0; round < kRounds; ++round) {
                if (round % 15 == 0) {
                    // Each worker has its own slice, so no block is freed twice: worker 1 in round
                    // 30 frees index 1 * 200 + 2 = 202.
                    heap.deallocate(mainBlocks[static_cast<size_t>(w * 200 + round / 15)]);
                }
                // About two rounds in three allocate, so the live set grows and blocks are left
                // over for the main thread. The smallest size is 8, which the 8-byte fill below
                // needs.
                if (live.empty() || rng() % 3 != 0) {
                    void* p = heap.allocate(8 + rng() % 4096, 16);
                    std::memset(p, w, 8);
                    live.push_back(p);
                } else {
                    size_t i = rng() % live.size();
                    heap.deallocate(live[i]);
                    // The last entry fills the gap, so the freed pointer leaves the list without
                    // shifting the rest.
                    live[i] = live.back();
                    live.pop_back();
                }
            }
            // Blocks allocated here, freed by the main thread.
            handedBack[static_cast<size_t>(w)] = live;
            running.fetch_sub(1);
        });
    }
    // The main thread keeps allocating (and so flushing) while the workers run.
    std::vector<void*> mine;
    while (running.load() > 0) {
        mine.push_back(heap.allocate(64, 16));
        if (mine.size() > 500) {
            for (void* p : mine) {
                heap.deallocate(p);
            }
            mine.clear();
        }
    }
    // The joins must come before handedBack is read and before the final flush, so that no worker
    // can still queue a free.
    for (auto& worker : workers) {
        worker.join();
    }
    for (void* p : mine) {
        heap.deallocate(p);
    }
    for (auto& blocks : handedBack) {
        for (void* p : blocks) {
            heap.deallocate(p);
        }
    }
    // Frees queued after the main thread's last allocation are still waiting here. Passing true
    // also returns the list's array to the shared heap, which the zero count checked below depends
    // on.
    heap.frameMaintenance(true);
    for (size_t i = 0; i < mainBlocks.size(); ++i) {
        if (i % 200 >= kRounds / 15) {
            heap.deallocate(mainBlocks[i]);
        }
    }
    EXPECT_EQ(mainHeap.liveAllocationCount(), 0);
    EXPECT_EQ(sharedHeap.liveAllocationCount(), 0);
    EXPECT_TRUE(heap.checkConsistency());
    // Having no live blocks is not enough: both pools must also have given back the memory they
    // reserved.
    EXPECT_EQ(mainHeap.reservedBytes() + sharedHeap.reservedBytes(), 0u);
}

} // namespace
} // namespace vireo
