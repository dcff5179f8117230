// Memory manager: alignment rounding, label routing, owner search, the bootstrap heap before set-up and
// after tear-down, cross-thread frees, the failure report, global new and delete, the device-memory registry,
// the system heap's kept large blocks and their large pages, growable blocks, the front caches across a
// change of the main thread.
#include "core/memory/MemoryManager.h"

#include "core/memory/Allocator.h"
#include "core/memory/PoolHeap.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TwoThreadHeap.h"
#include "core/threads/ThreadId.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vireo {
namespace {

// Everything the calling code writes to the log and report path while function runs.
template <typename Function> std::string memoryManagerTestCapture(Function function) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    function();
    std::string text = testing::internal::GetCapturedStdout();
    text += testing::internal::GetCapturedStderr();
    return text;
}

int memoryManagerTestCount(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

constexpr size_t kMemoryManagerTestHuge = size_t(1) << 40;

TEST(MemoryManagerTest, AlignmentIsRoundedUpToAMultipleOfFour) {
    const size_t cases[][2] = {{0, 4}, {1, 4}, {2, 4},   {3, 4},   {4, 4},
                               {5, 8}, {8, 8}, {12, 12}, {16, 16}, {64, 64}};
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeAlignment(c[0]), c[1]) << c[0];
    }
    for (size_t align : {0, 1, 2, 3, 8, 16, 32, 128}) {
        void* p = allocateLabeled(24, align, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % normalizeAlignment(align), 0u) << align;
        freeLabeled(p, kMemLabelDefault);
    }
}

// An alignment that is a multiple of four but no power of two is kept as it is: small blocks, which the
// 16-byte front cache would otherwise serve, are multiples of it too.
TEST(MemoryManagerTest, AlignmentsThatAreNoPowersOfTwoAreHonoured) {
    for (size_t align : {12, 20, 24, 36, 48, 100}) {
        void* blocks[16];
        for (void*& p : blocks) {
            p = allocateLabeled(9, align, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << align;
        }
        for (void* p : blocks) {
            freeLabeled(p, kMemLabelDefault);
        }
    }
}

TEST(MemoryManagerTest, GlobalNewOfZeroBytesYieldsAFourByteBlock) {
    MemoryManager* manager = getMemoryManager();
    void* p = globalNew(0);
    ASSERT_NE(p, nullptr);
    Allocator* owner = manager->findOwningAllocator(p);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner, manager->getAllocatorForLabel(kMemLabelNewDelete));
    EXPECT_EQ(owner->blockSize(p), 4u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kDefaultMemoryAlignment, 0u);
    globalDelete(p);
    void* q = globalNewNoThrow(0, std::nothrow);
    EXPECT_EQ(manager->findOwningAllocator(q)->blockSize(q), 0u) << "the no-throw form keeps the size";
    globalDelete(q);
}

TEST(MemoryManagerTest, GlobalOperatorsRouteThroughTheNewDeleteLabel) {
    struct alignas(64) Wide {
        char bytes[64];
    };
    Allocator* label2 = getMemoryManager()->getAllocatorForLabel(kMemLabelNewDelete);
    const int32_t before = label2->liveAllocationCount();
    auto* single = new long(5);
    auto* array = new int[10];
    auto* wide = new Wide;
    auto* wideArray = new Wide[3];
    auto* quiet = new (std::nothrow) double(1.0);
    EXPECT_EQ(label2->liveAllocationCount(), before + 5);
    // Each block is handed out of the test, so that the compiler cannot leave an allocation out.
    for (const void* block :
         {static_cast<const void*>(single), static_cast<const void*>(array), static_cast<const void*>(wide),
          static_cast<const void*>(wideArray), static_cast<const void*>(quiet)}) {
        EXPECT_TRUE(label2->contains(block));
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(single) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wideArray) % 64, 0u);
    delete single;
    delete[] array;
    delete wide;
    delete[] wideArray;
    delete quiet;
    EXPECT_EQ(label2->liveAllocationCount(), before);
    // Containers route through the same operators.
    auto text = std::make_unique<std::string>(200, 'x');
    EXPECT_TRUE(label2->contains(text->data()));
}

TEST(MemoryManagerTest, LabelsAreServedByTheirSets) {
    MemoryManager* manager = getMemoryManager();
    ASSERT_TRUE(manager->isActive());
    ASSERT_EQ(manager->allocatorSetCount(), 5);
    struct Route {
        MemoryLabel label;
        Allocator* allocator;
    };
    const Route routes[] = {
        {kMemLabelDefault, manager->setAllocator(0)},
        {kMemLabelNewDelete, manager->setAllocator(0)},
        {kMemLabelThreadSafeDirect, manager->otherThreadHeap(0)},
        {7, manager->setAllocator(1)},
        {13, manager->setAllocator(1)},
        {17, manager->otherThreadHeap(1)},
        {15, manager->setAllocator(2)},
        {44, manager->setAllocator(2)},
        {65, manager->setAllocator(3)},
        {kMemLabelTreeMapNodes, manager->setAllocator(4)},
        {kMemLabelBootstrap, manager->bootstrapHeap()},
        {kMemLabelTemp, manager->temporaryAllocator()},
        {86, manager->setAllocator(0)},
        {kMemLabelNone, nullptr},
        {-1, nullptr},
    };
    for (const Route& route : routes) {
        EXPECT_EQ(manager->getAllocatorForLabel(route.label), route.allocator) << route.label;
    }
    EXPECT_EQ(manager->mainThreadHeap(0)->smallBlockThreshold(), 1024u);
    EXPECT_EQ(manager->mainThreadHeap(2)->poolSize(), 8388608u);
    EXPECT_EQ(manager->otherThreadHeap(4)->poolSize(), 4194304u);
    EXPECT_TRUE(manager->otherThreadHeap(0)->isThreadSafe());
    EXPECT_FALSE(manager->mainThreadHeap(0)->isThreadSafe());
}

TEST(MemoryManagerTest, BlockFreedUnderAnotherLabelIsFreedByItsOwner) {
    MemoryManager* manager = getMemoryManager();
    Allocator* set1 = manager->setAllocator(1);
    Allocator* bootstrap = manager->bootstrapHeap();
    const int32_t set1Before = set1->liveAllocationCount();
    const int32_t bootstrapBefore = bootstrap->liveAllocationCount();
    void* p = allocateLabeled(100, 16, 7, kAllocNoFlags, __FILE__, __LINE__);
    void* q = allocateLabeled(100, 16, kMemLabelBootstrap, kAllocNoFlags, __FILE__, __LINE__);
    EXPECT_EQ(manager->findOwningAllocator(p), set1);
    EXPECT_EQ(manager->findOwningAllocator(q), bootstrap);
    EXPECT_EQ(set1->liveAllocationCount(), set1Before + 1);
    freeLabeled(p, kMemLabelDefault);
    freeLabeled(q, kMemLabelNewDelete);
    EXPECT_EQ(set1->liveAllocationCount(), set1Before);
    EXPECT_EQ(bootstrap->liveAllocationCount(), bootstrapBefore);
    freeLabeled(nullptr, kMemLabelDefault);
}

TEST(MemoryManagerTest, ReallocationUnderAnotherLabelMovesTheBlock) {
    MemoryManager* manager = getMemoryManager();
    Allocator* set1 = manager->setAllocator(1);
    const int32_t set1Before = set1->liveAllocationCount();
    auto* p = static_cast<unsigned char*>(allocateLabeled(64, 16, 7, kAllocNoFlags, __FILE__, __LINE__));
    for (int i = 0; i < 64; ++i) {
        p[i] = static_cast<unsigned char>(i);
    }
    auto* moved = static_cast<unsigned char*>(
        reallocateLabeled(p, 256, 16, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(manager->findOwningAllocator(moved), manager->setAllocator(0));
    EXPECT_EQ(set1->liveAllocationCount(), set1Before) << "the old block was freed by its owner";
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(moved[i], i);
    }

    // A move that cannot be served keeps the old block, and may-fail keeps it quiet.
    auto* q = static_cast<unsigned char*>(allocateLabeled(32, 16, 7, kAllocNoFlags, __FILE__, __LINE__));
    std::memset(q, 0xAB, 32);
    void* failed = nullptr;
    std::string log = memoryManagerTestCapture([&] {
        failed = reallocateLabeled(q, kMemoryManagerTestHuge, 16, kMemLabelDefault, kAllocMayFail, __FILE__,
                                   __LINE__);
    });
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(memoryManagerTestCount(log, "Allocator usage:"), 0);
    EXPECT_EQ(manager->findOwningAllocator(q), set1);
    EXPECT_EQ(q[31], 0xAB);
    freeLabeled(q, 7);
    freeLabeled(moved, kMemLabelDefault);
}

TEST(MemoryManagerTest, FailedAllocationIsReportedOnceUnlessItMayFail) {
    void* p = reinterpret_cast<void*>(1);
    std::string quiet = memoryManagerTestCapture([&] {
        p = allocateLabeled(kMemoryManagerTestHuge, 16, kMemLabelString, kAllocMayFail, __FILE__, __LINE__);
    });
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(memoryManagerTestCount(quiet, "Allocator usage:"), 0);

    const int line = __LINE__ + 2;
    std::string loud = memoryManagerTestCapture([&] {
        p = allocateLabeled(kMemoryManagerTestHuge, 16, kMemLabelString, kAllocNoFlags, __FILE__, line);
    });
    EXPECT_EQ(p, nullptr);
    EXPECT_GE(memoryManagerTestCount(loud, "Allocator usage:"), 1);
    EXPECT_NE(loud.find("label String"), std::string::npos) << loud;
    EXPECT_NE(loud.find("line " + std::to_string(line) + " of " + __FILE__), std::string::npos) << loud;
    EXPECT_NE(loud.find("Default: "), std::string::npos) << "one line per allocator set";
    EXPECT_NE(loud.find("Set 4: "), std::string::npos);

    // A failing reallocation in place is reported the same way and keeps the block.
    void* q = allocateLabeled(16, 16, kMemLabelString, kAllocNoFlags, __FILE__, __LINE__);
    void* r = reinterpret_cast<void*>(1);
    std::string resize = memoryManagerTestCapture([&] {
        r = reallocateLabeled(q, kMemoryManagerTestHuge, 16, kMemLabelString, kAllocNoFlags, __FILE__, line);
    });
    EXPECT_EQ(r, nullptr);
    EXPECT_GE(memoryManagerTestCount(resize, "Allocator usage:"), 1);
    freeLabeled(q, kMemLabelString);
}

TEST(MemoryManagerTest, FreshManagerServesEveryLabelFromTheBootstrapHeap) {
    auto manager = std::make_unique<MemoryManager>();
    EXPECT_FALSE(manager->isInitialized());
    EXPECT_FALSE(manager->isActive());
    Allocator* bootstrap = manager->bootstrapHeap();
    std::vector<void*> blocks;
    for (MemoryLabel label :
         {kMemLabelDefault, kMemLabelNewDelete, kMemLabelTempOverflow, kMemLabelTemp, 86}) {
        void* p = manager->allocate(48, 0, label, kAllocNoFlags, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(bootstrap->contains(p)) << label;
        EXPECT_EQ(manager->getAllocatorForLabel(label), bootstrap);
        blocks.push_back(p);
    }
    void* resized = manager->reallocate(blocks[0], 500, 16, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__);
    EXPECT_TRUE(bootstrap->contains(resized));
    blocks[0] = resized;
    void* failed = reinterpret_cast<void*>(1);
    std::string log = memoryManagerTestCapture([&] {
        failed = manager->allocate(kMemoryManagerTestHuge, 16, kMemLabelDefault, kAllocNoFlags, __FILE__,
                                   __LINE__);
    });
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(memoryManagerTestCount(log, "Allocator usage:"), 0) << "no report before set-up";
    for (void* p : blocks) {
        manager->deallocate(p, kMemLabelTemp);
    }
    EXPECT_EQ(bootstrap->liveAllocationCount(), 0);
    EXPECT_EQ(bootstrap->reservedBytes(), 0u);
}

TEST(MemoryManagerTest, AfterTearDownTheBootstrapHeapServesAndDeadBlocksAreLeftAlone) {
    auto manager = std::make_unique<MemoryManager>();
    memoryManagerTestCapture([&] { manager->initializeAllocators(); }); // reports the second stack allocator
    ASSERT_TRUE(manager->isActive());
    ASSERT_EQ(manager->allocatorSetCount(), 5);
    void* inSet = manager->allocate(100, 16, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
    void* inBootstrap = manager->allocate(100, 16, kMemLabelBootstrap, kAllocNoFlags, __FILE__, __LINE__);
    EXPECT_EQ(manager->findOwningAllocator(inSet), manager->setAllocator(0));
    EXPECT_GT(manager->reservedBytes(), 0u);

    manager->shutdownAllocators();
    EXPECT_FALSE(manager->isActive());
    EXPECT_TRUE(manager->isInitialized());
    EXPECT_EQ(manager->allocatorSetCount(), 0);
    EXPECT_EQ(manager->temporaryAllocator(), nullptr);
    EXPECT_EQ(manager->getAllocatorForLabel(kMemLabelDefault), manager->bootstrapHeap());
    EXPECT_EQ(manager->findOwningAllocator(inSet), nullptr);

    manager->deallocate(inSet, kMemLabelDefault); // its heap is gone: nothing happens
    Allocator* bootstrap = manager->bootstrapHeap();
    EXPECT_EQ(bootstrap->liveAllocationCount(), 1);
    manager->deallocate(inBootstrap, kMemLabelDefault);
    EXPECT_EQ(bootstrap->liveAllocationCount(), 0);
    void* late = manager->allocate(10, 4, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__);
    EXPECT_TRUE(bootstrap->contains(late));
    manager->deallocate(late, kMemLabelTemp);
    // Set-up does not run twice.
    manager->threadInitialize(0);
    EXPECT_FALSE(manager->isActive());
}

TEST(MemoryManagerTest, WorkerFreesOfMainThreadBlocksAreHandedToTheMainThread) {
    MemoryManager* manager = getMemoryManager();
    PoolHeap* mainHeap = manager->mainThreadHeap(3);
    TwoThreadHeap* set3 = manager->setAllocator(3);
    const int32_t before = mainHeap->liveAllocationCount();
    void* block = allocateLabeled(256, 16, 65, kAllocNoFlags, __FILE__, __LINE__);
    ASSERT_TRUE(mainHeap->contains(block));
    std::thread worker([&] {
        manager->threadInitialize(0);
        freeLabeled(block, 65);
        manager->shutdownAllocators();
    });
    worker.join();
    // The thread's own start-up record, made here and freed by the worker, is queued beside the block.
    EXPECT_GT(mainHeap->liveAllocationCount(), before) << "queued, not yet freed";
    ASSERT_NE(set3->deferredFreeList(), nullptr);
    EXPECT_TRUE(set3->deferredFreeList()->isPending());
    manager->frameMaintenance(false);
    EXPECT_EQ(mainHeap->liveAllocationCount(), before);
}

TEST(MemoryManagerTest, ConcurrentThreadsAllocateResizeAndFreeAcrossLabels) {
    MemoryManager* manager = getMemoryManager();
    constexpr int kThreads = 4;
    constexpr int kSteps = 4000;
    const MemoryLabel labels[] = {
        kMemLabelDefault, kMemLabelTemp, 7, 15, 65, 49, kMemLabelThreadSafeDirect, 17};
    // Blocks of the main thread, freed and resized by the workers.
    std::vector<void*> mainBlocks(kThreads * 50);
    for (size_t i = 0; i < mainBlocks.size(); ++i) {
        mainBlocks[i] = allocateLabeled(32 + i, 16, labels[i % 8] == kMemLabelTemp ? 0 : labels[i % 8],
                                        kAllocNoFlags, __FILE__, __LINE__);
        std::memset(mainBlocks[i], static_cast<int>(i & 0xFF), 32);
    }
    std::vector<std::vector<void*>> handBack(kThreads);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            manager->threadInitialize(0);
            std::mt19937 rng(static_cast<unsigned>(100 + t));
            struct Live {
                void* p;
                MemoryLabel label;
                unsigned char tag;
            };
            std::vector<Live> live;
            for (int step = 0; step < kSteps; ++step) {
                if (step % 80 == 0) {
                    size_t i = static_cast<size_t>(t * 50 + step / 80);
                    auto* p = static_cast<unsigned char*>(reallocateLabeled(
                        mainBlocks[i], 64, 16, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__));
                    if (p == nullptr || p[31] != static_cast<unsigned char>(i & 0xFF)) {
                        ++failures[static_cast<size_t>(t)];
                    }
                    freeLabeled(p, kMemLabelDefault);
                }
                unsigned action = rng() % 4;
                if (live.empty() || action < 2) {
                    MemoryLabel label = labels[rng() % 8];
                    size_t size = 8 + rng() % 4096;
                    auto* p = static_cast<unsigned char*>(
                        allocateLabeled(size, 16, label, kAllocNoFlags, __FILE__, __LINE__));
                    unsigned char tag = static_cast<unsigned char>(rng());
                    std::memset(p, tag, 8);
                    live.push_back({p, label, tag});
                } else if (action == 2) {
                    size_t i = rng() % live.size();
                    auto* p = static_cast<unsigned char*>(reallocateLabeled(
                        live[i].p, 8 + rng() % 2048, 16, live[i].label, kAllocNoFlags, __FILE__, __LINE__));
                    if (p == nullptr || p[7] != live[i].tag) {
                        ++failures[static_cast<size_t>(t)];
                    }
                    live[i].p = p;
                } else {
                    size_t i = rng() % live.size();
                    if (static_cast<unsigned char*>(live[i].p)[0] != live[i].tag) {
                        ++failures[static_cast<size_t>(t)];
                    }
                    freeLabeled(live[i].p, live[i].label);
                    live[i] = live.back();
                    live.pop_back();
                }
            }
            for (const Live& l : live) {
                if (l.label == kMemLabelTemp) {
                    freeLabeled(l.p, l.label);
                } else {
                    handBack[static_cast<size_t>(t)].push_back(l.p);
                }
            }
            manager->shutdownAllocators();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int failure : failures) {
        EXPECT_EQ(failure, 0);
    }
    // Worker blocks freed by the main thread under a label other than their own.
    for (auto& blocks : handBack) {
        for (void* p : blocks) {
            freeLabeled(p, kMemLabelNewDelete);
        }
    }
    manager->frameMaintenance(false);
    for (int set = 0; set < manager->allocatorSetCount(); ++set) {
        EXPECT_TRUE(manager->setAllocator(set)->checkConsistency()) << set;
    }
}

TEST(MemoryManagerTest, StatisticsSumTheTemporaryAndSetAllocators) {
    MemoryManager* manager = getMemoryManager();
    size_t allocated = manager->temporaryAllocator()->allocatedBytes();
    size_t reserved = manager->temporaryAllocator()->reservedBytes();
    for (int set = 0; set < manager->allocatorSetCount(); ++set) {
        allocated += manager->setAllocator(set)->allocatedBytes();
        reserved += manager->setAllocator(set)->reservedBytes();
    }
    EXPECT_EQ(manager->allocatedBytes(), allocated);
    EXPECT_EQ(manager->reservedBytes(), reserved);
    EXPECT_EQ(manager->unusedReservedBytes(), reserved - allocated);
}

TEST(MemoryManagerTest, AllocationCallsAreCountedPerThreadAndForTheProcess) {
    const uint64_t processBefore = MemoryManager::allocationCallCount();
    const uint64_t threadBefore = MemoryManager::threadAllocationCallCount();
    void* p = allocateLabeled(10, 4, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
    p = reallocateLabeled(p, 20, 4, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
    void* t = allocateLabeled(10, 4, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__);
    freeLabeled(t, kMemLabelTemp);
    freeLabeled(p, kMemLabelDefault);
    EXPECT_EQ(MemoryManager::threadAllocationCallCount() - threadBefore, 3u) << "frees are not counted";

    const uint64_t beforeWorker = MemoryManager::allocationCallCount();
    EXPECT_GE(beforeWorker - processBefore, 3u);
    std::thread worker([] {
        for (int i = 0; i < 10; ++i) {
            freeLabeled(allocateLabeled(8, 4, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__),
                        kMemLabelDefault);
        }
    });
    worker.join();
    EXPECT_GE(MemoryManager::allocationCallCount() - beforeWorker, 10u) << "finished threads still count";
    const uint64_t quiet = MemoryManager::threadAllocationCallCount();
    int local[4] = {1, 2, 3, 4};
    local[0] += local[3];
    EXPECT_EQ(MemoryManager::threadAllocationCallCount(), quiet);
}

TEST(MemoryManagerTest, DeviceMemoryRegistryKeepsTheFirstRecordOfADuplicateKey) {
    const uint32_t key = 0x5EED0001;
    const size_t before = deviceMemoryBytes();
    registerDeviceMemory(key, 1000, 0, "first.cpp", 10);
    EXPECT_EQ(deviceMemoryBytes(), before + 1000);
    std::string log = memoryManagerTestCapture([&] { registerDeviceMemory(key, 300, 7, "second.cpp", 20); });
    EXPECT_EQ(memoryManagerTestCount(log, "registered twice"), 1) << log;
    EXPECT_NE(log.find("first.cpp:10 with 1000 bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("second.cpp:20 with 300 bytes"), std::string::npos) << log;
    EXPECT_EQ(deviceMemoryBytes(), before + 1300) << "the total counts the new size too";
    unregisterDeviceMemory(key);
    EXPECT_EQ(deviceMemoryBytes(), before + 300) << "the kept record was the first one";
    unregisterDeviceMemory(key);
    unregisterDeviceMemory(0);
    EXPECT_EQ(deviceMemoryBytes(), before + 300);
}

TEST(MemoryManagerTest, SystemHeapLayerTracksItsBytes) {
    const size_t before = systemHeapBytes();
    void* p = allocateFromSystemHeap(1000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(systemHeapBytes(), before + 1000);
    std::memset(p, 1, 1000);
    p = reallocateFromSystemHeap(p, 5000);
    EXPECT_EQ(static_cast<unsigned char*>(p)[999], 1);
    EXPECT_EQ(systemHeapBytes(), before + 5000);
    freeToSystemHeap(p);
    freeToSystemHeap(nullptr);
    EXPECT_EQ(systemHeapBytes(), before);
}

// A heap gives a pool back when its last block is freed and asks for a new one at the next allocation: the
// system heap keeps the freed large block and hands the same touched pages out again, for plain and for
// mapped blocks; a resize across the large size keeps the bytes, and a trim gives every kept block back.
TEST(MemoryManagerTest, SystemHeapKeepsFreedLargeBlocksForTheNextRequestOfTheirSize) {
    constexpr size_t kLarge = 16 * 1048576;
    trimSystemHeap();
    const size_t before = systemHeapBytes();
    auto* pool = static_cast<unsigned char*>(allocateFromSystemHeap(kLarge));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pool) % 16, 0u);
    pool[0] = 1;
    pool[kLarge - 1] = 2;
    EXPECT_EQ(systemHeapBytes(), before + kLarge);
    freeToSystemHeap(pool);
    EXPECT_EQ(systemHeapBytes(), before);
    EXPECT_GE(systemHeapKeptBytes(), kLarge);
    auto* again = static_cast<unsigned char*>(allocateFromSystemHeap(kLarge));
    EXPECT_EQ(again, pool);
    EXPECT_EQ(systemHeapKeptBytes(), 0u);

    // Mapped blocks share the kept list.
    freeToSystemHeap(again);
    auto* mapped = static_cast<unsigned char*>(allocateMappedFromSystemHeap(kLarge));
    EXPECT_EQ(mapped, pool);
    mapped = static_cast<unsigned char*>(reallocateMappedFromSystemHeap(mapped, 2 * kLarge));
    ASSERT_NE(mapped, nullptr);
    mapped[2 * kLarge - 1] = 3;
    freeMappedToSystemHeap(mapped);

    // Across the large size in both directions.
    auto* small = static_cast<unsigned char*>(allocateFromSystemHeap(1000));
    ASSERT_NE(small, nullptr);
    std::memset(small, 7, 1000);
    auto* grown = static_cast<unsigned char*>(reallocateFromSystemHeap(small, kLarge));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[999], 7);
    grown[kLarge - 1] = 9;
    auto* shrunk = static_cast<unsigned char*>(reallocateFromSystemHeap(grown, 2000));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(shrunk[0], 7);
    EXPECT_EQ(shrunk[999], 7);
    freeToSystemHeap(shrunk);
    EXPECT_EQ(systemHeapBytes(), before);

    EXPECT_GT(systemHeapKeptBytes(), 0u);
    trimSystemHeap();
    EXPECT_EQ(systemHeapKeptBytes(), 0u);
}

// A growable block keeps its address while its usable part grows over the reserve, counts only that part
// as memory, refuses to grow past the reserve, and its release takes the count back.
TEST(MemoryManagerTest, GrowableBlocksGrowInPlaceAndCountOnlyTheirUsablePart) {
    constexpr size_t kReserve = (size_t{1} << 30) + 12345;
    const size_t before = systemHeapBytes();
    auto* block = static_cast<unsigned char*>(reserveGrowableBlock(kReserve));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(systemHeapBytes(), before) << "address space alone is no memory";
    size_t committed = 0;
    for (const size_t wanted : {size_t{100}, size_t{5000}, size_t{3} << 20, size_t{40} << 20, kReserve}) {
        ASSERT_TRUE(commitGrowableBlock(block, kReserve, committed, wanted));
        // The bytes written before the growth are where they were.
        if (committed > 0) {
            EXPECT_EQ(block[committed - 1], static_cast<unsigned char>(committed));
        }
        block[0] = 0x5a;
        block[wanted - 1] = static_cast<unsigned char>(wanted);
        committed = wanted;
        EXPECT_EQ(systemHeapBytes(), before + committed);
    }
    EXPECT_EQ(block[0], 0x5a);
    EXPECT_FALSE(commitGrowableBlock(block, kReserve, committed, kReserve + 1));
    EXPECT_EQ(systemHeapBytes(), before + committed);
    releaseGrowableBlock(block, kReserve, committed);
    EXPECT_EQ(systemHeapBytes(), before);
    EXPECT_EQ(reserveGrowableBlock(0), nullptr);
}

// The kilobytes of large pages backing the mapping that holds address (AnonHugePages); -1 when no mapping
// holds it.
long memoryManagerTestLargePageKilobytes(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    FILE* maps = std::fopen("/proc/self/smaps", "r");
    if (maps == nullptr) {
        return -1;
    }
    char line[512];
    bool inside = false;
    long kilobytes = -1;
    while (kilobytes < 0 && std::fgets(line, sizeof(line), maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        char dash = 0;
        if (std::sscanf(line, "%lx%c%lx ", &start, &dash, &end) == 3 && dash == '-') {
            inside = at >= start && at < end;
        } else if (inside && std::strncmp(line, "AnonHugePages:", 14) == 0) {
            kilobytes = std::atol(line + 14);
        }
    }
    std::fclose(maps);
    return kilobytes;
}

// A pool's first use touches its first bytes (the free-list heads) and its last (the closing sentinel).
// Only the 2 MB ranges that lie wholly inside a large block's mapping get large pages, so touching the
// sentinel's partly used range adds no large page: the kernel zeroes small pages there, not 2 MB. The
// large pages are counted over the mapping that holds the block (the kernel may have joined it with a
// neighbour), before and after the last byte is touched.
TEST(MemoryManagerTest, APoolsClosingBytesAreNotBackedByALargePage) {
    constexpr size_t kLarge = 16 * 1048576;
    trimSystemHeap();
    auto* pool = static_cast<unsigned char*>(allocateFromSystemHeap(kLarge));
    ASSERT_NE(pool, nullptr);
    pool[0] = 1;
    const long before = memoryManagerTestLargePageKilobytes(pool + kLarge - 1);
    pool[kLarge - 1] = 2;
    const long after = memoryManagerTestLargePageKilobytes(pool + kLarge - 1);
    freeToSystemHeap(pool);
    trimSystemHeap();
    if (before < 0) {
        GTEST_SKIP() << "no /proc/self/smaps";
    }
    EXPECT_EQ(after, before);
}

// Worker threads keep freed small blocks in front caches of their own. These run the caches through the
// ways they could lose a block (never given back to the heap) or hand one out twice (two live blocks over
// the same memory): every live block carries a pattern of its own, and the shared heap's live count must
// be back where it started once the threads have exited.
struct MemoryManagerTestLiveBlock {
    unsigned char* data;
    size_t size;
    unsigned char tag;
};

void memoryManagerTestFill(MemoryManagerTestLiveBlock& block) {
    std::memset(block.data, block.tag, block.size);
}

bool memoryManagerTestIntact(const MemoryManagerTestLiveBlock& block) {
    for (size_t i = 0; i < block.size; ++i) {
        if (block.data[i] != block.tag) {
            return false;
        }
    }
    return true;
}

MemoryManagerTestLiveBlock memoryManagerTestAllocate(std::mt19937& rng, unsigned char tag) {
    const size_t size = 1 + rng() % 4096;
    auto* data = static_cast<unsigned char*>(
        allocateLabeled(size, kDefaultMemoryAlignment, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__));
    MemoryManagerTestLiveBlock block{data, size, tag};
    if (data != nullptr) {
        memoryManagerTestFill(block);
    }
    return block;
}

// Runs function on a worker thread set up like every engine thread.
template <typename Function> void memoryManagerTestOnWorker(Function function) {
    std::thread worker([&] {
        getMemoryManager()->threadInitialize(0);
        function();
        getMemoryManager()->shutdownAllocators();
    });
    worker.join();
}

TEST(MemoryManagerTest, WorkerBlocksReusedFromTheFrontCacheNeverOverlapAndAllGoBackToTheHeap) {
    PoolHeap* shared = getMemoryManager()->otherThreadHeap(0);
    memoryManagerTestOnWorker([] {});
    const int32_t before = shared->liveAllocationCount();
    const size_t bytesBefore = shared->allocatedBytes();
    bool intact = true;
    std::vector<MemoryManagerTestLiveBlock> live;
    live.reserve(400);
    memoryManagerTestOnWorker([&] {
        // What the thread itself holds while it runs is counted from here.
        const int32_t threadBefore = shared->liveAllocationCount();
        const size_t threadBytesBefore = shared->allocatedBytes();
        const size_t threadUsedBefore = shared->usedBytes();
        std::mt19937 rng(7);
        unsigned char tag = 1;
        for (int round = 0; round < 40; ++round) {
            while (live.size() < 400) {
                live.push_back(memoryManagerTestAllocate(rng, tag++));
                ASSERT_NE(live.back().data, nullptr);
            }
            // Free a random half (of every size), so that the caches fill, overflow and are reused.
            for (size_t i = 0; i < live.size();) {
                if (rng() % 2 == 0) {
                    intact = intact && memoryManagerTestIntact(live[i]);
                    freeLabeled(live[i].data, kMemLabelDefault);
                    live[i] = live.back();
                    live.pop_back();
                } else {
                    ++i;
                }
            }
        }
        for (const MemoryManagerTestLiveBlock& block : live) {
            intact = intact && memoryManagerTestIntact(block);
            freeLabeled(block.data, kMemLabelDefault);
        }
        // The thread's cache still holds blocks: the heap's statistics leave them out.
        EXPECT_EQ(shared->liveAllocationCount(), threadBefore);
        EXPECT_EQ(shared->allocatedBytes(), threadBytesBefore);
        EXPECT_EQ(shared->usedBytes(), threadUsedBefore);
    });
    EXPECT_TRUE(intact) << "a block was handed out while another live block covered its memory";
    EXPECT_EQ(shared->liveAllocationCount(), before) << "cached blocks were lost or freed twice";
    EXPECT_EQ(shared->allocatedBytes(), bytesBefore);
    EXPECT_TRUE(shared->checkConsistency());
}

// Blocks a worker frees at the size they were asked for come back for that size: a block whose room
// would also hold the next class up must not leave its own class (which would then refill from the heap
// at every turn of a steady pattern while the class above overflows back into it).
TEST(MemoryManagerTest, WorkerBlocksFreedAtTheirSizeServeThatSizeAgain) {
    memoryManagerTestOnWorker([] {});
    std::vector<void*> first;
    std::vector<void*> second;
    first.reserve(16);
    second.reserve(16);
    memoryManagerTestOnWorker([&] {
        for (size_t size : {size_t(64), size_t(100), size_t(112), size_t(200), size_t(1000), size_t(3000)}) {
            first.clear();
            second.clear();
            for (int i = 0; i < 12; ++i) {
                first.push_back(allocateLabeled(size, kDefaultMemoryAlignment, kMemLabelDefault,
                                                kAllocNoFlags, __FILE__, __LINE__));
            }
            for (auto block = first.rbegin(); block != first.rend(); ++block) {
                freeLabeled(*block, kMemLabelDefault);
            }
            for (int i = 0; i < 12; ++i) {
                second.push_back(allocateLabeled(size, kDefaultMemoryAlignment, kMemLabelDefault,
                                                 kAllocNoFlags, __FILE__, __LINE__));
            }
            EXPECT_EQ(second, first) << size << " bytes";
            for (void* block : second) {
                freeLabeled(block, kMemLabelDefault);
            }
        }
    });
}

TEST(MemoryManagerTest, BlocksFreedByAnotherWorkerAreReusedThereAndGoBackToTheHeap) {
    PoolHeap* shared = getMemoryManager()->otherThreadHeap(0);
    // A first worker makes the process's lasting per-thread records, which stay in the shared heap.
    memoryManagerTestOnWorker([] {});
    const int32_t before = shared->liveAllocationCount();
    // The lists are made here, on the main thread: their storage stays out of the shared heap.
    std::vector<MemoryManagerTestLiveBlock> handed;
    handed.reserve(1500);
    memoryManagerTestOnWorker([&] {
        std::mt19937 rng(11);
        for (int i = 0; i < 1500; ++i) {
            handed.push_back(memoryManagerTestAllocate(rng, static_cast<unsigned char>(1 + i % 250)));
        }
        // A few freed here too, so that this thread's cache holds blocks when it exits.
        for (int i = 0; i < 100; ++i) {
            freeLabeled(handed.back().data, kMemLabelDefault);
            handed.pop_back();
        }
    });
    bool intact = true;
    std::vector<MemoryManagerTestLiveBlock> reused;
    reused.reserve(1500);
    memoryManagerTestOnWorker([&] {
        for (const MemoryManagerTestLiveBlock& block : handed) {
            intact = intact && memoryManagerTestIntact(block);
            freeLabeled(block.data, kMemLabelDefault);
        }
        std::mt19937 rng(13);
        for (int i = 0; i < 1500; ++i) {
            reused.push_back(memoryManagerTestAllocate(rng, static_cast<unsigned char>(1 + i % 250)));
        }
        for (const MemoryManagerTestLiveBlock& block : reused) {
            intact = intact && memoryManagerTestIntact(block);
        }
    });
    // The main thread frees the second worker's blocks after it has exited.
    for (const MemoryManagerTestLiveBlock& block : reused) {
        intact = intact && memoryManagerTestIntact(block);
        freeLabeled(block.data, kMemLabelDefault);
    }
    EXPECT_TRUE(intact) << "a block was handed out while another live block covered its memory";
    EXPECT_EQ(shared->liveAllocationCount(), before) << "cached blocks were lost or freed twice";
    EXPECT_TRUE(shared->checkConsistency());
}

TEST(MemoryManagerTest, WorkerFreesOfMainThreadBlocksOfACachedSizeStillGoToTheMainThread) {
    MemoryManager* manager = getMemoryManager();
    PoolHeap* mainHeap = manager->mainThreadHeap(0);
    manager->frameMaintenance(false); // frees left queued by earlier threads
    const int32_t before = mainHeap->liveAllocationCount();
    void* block = allocateLabeled(64, 16, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
    ASSERT_TRUE(mainHeap->contains(block));
    memoryManagerTestOnWorker([&] {
        // The worker's cache holds blocks of the same size when the main thread's block is freed.
        void* own = allocateLabeled(64, 16, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
        freeLabeled(own, kMemLabelDefault);
        freeLabeled(block, kMemLabelDefault);
        void* again = allocateLabeled(64, 16, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
        EXPECT_NE(again, block) << "the main thread's block went into the worker's cache";
        freeLabeled(again, kMemLabelDefault);
    });
    // The thread's own start-up record, made here and freed by the worker, is queued beside the block.
    EXPECT_GT(mainHeap->liveAllocationCount(), before) << "queued, not yet freed";
    manager->frameMaintenance(false);
    EXPECT_EQ(mainHeap->liveAllocationCount(), before);
}

// The common paths test the thread's state once per call: a thread's role changing under them must still
// send it to the heap of its new role, and back to its cache when it is a worker again.
TEST(MemoryManagerTest, AWorkerMadeTheMainThreadAllocatesFromTheMainThreadHeapUntilItIsAWorkerAgain) {
    MemoryManager* manager = getMemoryManager();
    PoolHeap* mainHeap = manager->mainThreadHeap(0);
    PoolHeap* shared = manager->otherThreadHeap(0);
    const ThreadId mainThread = getMainThreadId();
    memoryManagerTestOnWorker([&] {
        void* own = allocateLabeled(64, 16, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
        ASSERT_TRUE(shared->contains(own));
        freeLabeled(own, kMemLabelDefault);
        // The main thread waits for this one; meanwhile this thread is the main thread.
        setMainThreadId(currentThreadId());
        void* asMain = allocateLabeled(64, 16, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
        const bool fromMainHeap = mainHeap->contains(asMain);
        freeLabeled(asMain, kMemLabelDefault);
        setMainThreadId(mainThread);
        EXPECT_TRUE(fromMainHeap) << "the cache of the thread's worker days served it as the main thread";
        void* again = allocateLabeled(64, 16, kMemLabelDefault, kAllocNoFlags, __FILE__, __LINE__);
        EXPECT_EQ(again, own) << "the worker's cache did not serve it again";
        freeLabeled(again, kMemLabelDefault);
    });
    EXPECT_TRUE(mainHeap->checkConsistency());
    EXPECT_TRUE(shared->checkConsistency());
}

} // namespace
} // namespace vireo
