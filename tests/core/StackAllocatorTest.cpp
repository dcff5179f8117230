// Per-thread temporary stack allocator: LIFO blocks with out-of-order frees, spills to the overflow label,
// growth after a spill and the per-thread slot.
#include "core/memory/StackAllocator.h"
#include "core/memory/Allocator.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/TwoThreadHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace vireo {
namespace {

// Freeing a block below the top takes its size out of allocatedBytes at once, but its space comes
// back only when the top above it is freed. Freeing second and first drops the count from 350 to
// 50 while third stays the top. Freeing third then uncovers two headers already marked free, and
// the block falls back to empty in one go.
TEST(StackAllocatorTest, OutOfOrderFreesAreReclaimedOnceTheTopIsFreed) {
    TempBlock block(4096, "test");
    void* first = block.allocate(100, 4);
    void* second = block.allocate(200, 16);
    void* third = block.allocate(50, 8);
    EXPECT_EQ(block.topAllocation(), third);
    EXPECT_EQ(block.allocatedBytes(), 350u);
    // Three allocations with alignments 4, 16 and 8 are expected to use exactly their payloads
    // plus three headers, so usedBytes does not count alignment padding.
    EXPECT_EQ(block.usedBytes(), 350u + 3 * TempBlock::kHeaderBytes);

    block.deallocate(second);
    block.deallocate(first);
    EXPECT_EQ(block.topAllocation(), third) << "frees below the top only mark the header";
    EXPECT_EQ(block.allocatedBytes(), 50u);
    block.deallocate(third);
    EXPECT_TRUE(block.isEmpty());
    EXPECT_EQ(block.allocatedBytes(), 0u);
    EXPECT_EQ(block.liveAllocationCount(), 0);
    // The whole block is usable again.
    void* again = block.allocate(100, 4);
    // An empty block starts again from its beginning, so the same size and alignment must give the
    // same address as the very first allocation.
    EXPECT_EQ(again, first);
    block.deallocate(again);
}

// Random scratch use (nested allocations, frees mostly last-in first-out and some out of order, in-place
// resizes, allocations that spill, a block grown between frames) against a plain model of the live
// allocations: the allocated bytes, the count, the used bytes and the peak agree after every step.
TEST(StackAllocatorTest, StatisticsFollowEveryAllocationFreeAndResize) {
    TempBlock block(8192, "test");
    struct Live {
        void* p;
        size_t size;
    };
    // Holds spilled allocations as well as those in the block. The statistics describe the block
    // itself, so the helpers below filter with inBlock.
    std::vector<Live> live;
    size_t modelPeak = 0;
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so a failing step number can be
    // reproduced. The low bits of such a generator repeat quickly, which is why the lowest eight
    // are dropped before the modulo. The unsigned multiplication wraps by design.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto liveBytes = [&] {
        size_t bytes = 0;
        for (const Live& l : live) {
            bytes += block.inBlock(l.p) ? l.size : 0;
        }
        return bytes;
    };
    auto check = [&](int step) {
        const size_t bytes = liveBytes();
        int32_t count = 0;
        for (const Live& l : live) {
            count += block.inBlock(l.p) ? 1 : 0;
        }
        // Raised before the comparison, because the allocation just made may itself be the new
        // peak. The model's peak never falls, just as the block's must not.
        modelPeak = bytes > modelPeak ? bytes : modelPeak;
        ASSERT_EQ(block.allocatedBytes(), bytes) << step;
        ASSERT_EQ(block.liveAllocationCount(), count) << step;
        ASSERT_EQ(block.usedBytes(), bytes + TempBlock::kHeaderBytes * static_cast<size_t>(count)) << step;
        ASSERT_EQ(block.peakAllocatedBytes(), modelPeak) << step;
    };
    for (int step = 0; step < 20000; ++step) {
        const uint32_t action = next(100);
        // About half the steps allocate, up to twelve live blocks. With twelve live, an action
        // below 50 falls through to the free branch, so the list cannot grow further. An empty
        // list forces an allocation, which keeps the modulo by live.size() in the other branches
        // away from zero.
        if (live.empty() || (action < 50 && live.size() < 12)) {
            // One request in four is drawn from 1 to 6000 bytes and the rest from 1 to 300. A few
            // large ones soon exceed the 8192-byte block, so spills mix with ordinary allocations.
            // The alignment below is 4, 8, 16 or 32.
            const size_t size = 1 + next(next(4) == 0 ? 6000 : 300);
            void* p = block.allocate(size, size_t(4) << next(4));
            ASSERT_NE(p, nullptr);
            live.push_back({p, size});
        } else if (action < 85) {
            // Four frees in five take the newest entry. The fifth picks any entry, which leaves
            // marked headers below the top.
            const size_t pick = next(5) == 0 ? next(static_cast<uint32_t>(live.size())) : live.size() - 1;
            block.deallocate(live[pick].p);
            live.erase(live.begin() + static_cast<long>(pick));
        } else {
            Live& l = live[next(static_cast<uint32_t>(live.size()))];
            const size_t size = 1 + next(600);
            // Must be read before the resize, because afterwards the old size is needed for the
            // peak and l is about to be overwritten.
            const size_t bytesBefore = liveBytes();
            void* p = block.reallocate(l.p, size, 4);
            ASSERT_NE(p, nullptr);
            // A move allocates the new block before it frees the old one.
            if (p != l.p && block.inBlock(p)) {
                // With 300 bytes live, moving a 100-byte block to 200 bytes holds 500 for a moment
                // and ends at 400. The check after the step would see just the 400, so the model
                // has to record the 500 here.
                modelPeak = bytesBefore + size > modelPeak ? bytesBefore + size : modelPeak;
            }
            l = {p, size};
        }
        check(step);
        // Growth is tried only with nothing live, since a block with live allocations cannot be
        // resized. The second check shows that growing keeps the peak and leaves the other
        // statistics at zero.
        if (live.empty() && next(8) == 0) {
            block.growIfNeeded();
            check(step);
        }
        // The checks stop the lambda, not the run: the first step that disagrees ends it.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    // Newest first, so that each free normally hits the top. The list may still hold spilled
    // blocks, which the same deallocate call has to accept.
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        block.deallocate(it->p);
    }
    EXPECT_TRUE(block.isEmpty());
    EXPECT_EQ(block.allocatedBytes(), 0u);
    EXPECT_EQ(block.peakAllocatedBytes(), modelPeak);
    EXPECT_GT(modelPeak, 8192u / 2) << "the sequence reaches well into the block";
}

// The peak rises by single bytes too: one allocation at a time, each alone in the block, so that only its
// header lies between the block start and its payload.
TEST(StackAllocatorTest, ThePeakFollowsSingleAllocationsByTheByte) {
    TempBlock block(4096, "test");
    const struct {
        size_t size;
        size_t align;
        size_t peak;
    } steps[] = {{100, 4, 100},  {101, 4, 101},   {99, 4, 101},
                 {102, 64, 102}, {4088, 4, 4088}, {4089, 4, 4088}};
    // The 99-byte step must leave the peak at 101, and the alignment of 64 must not add padding to
    // the 102. A payload of 4088 leaves 8 of the 4096 bytes in front of it. One byte more no
    // longer fits, so 4089 is served from outside the block and the peak stays at 4088.
    for (const auto& step : steps) {
        void* p = block.allocate(step.size, step.align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(block.peakAllocatedBytes(), step.peak) << step.size;
        block.deallocate(p);
    }
}

TEST(StackAllocatorTest, AllocationsAreAlignedAndCarryTheirSize) {
    TempBlock block(8192, "test");
    std::vector<void*> live;
    for (size_t align : {0, 1, 4, 8, 16, 32, 64, 128}) {
        void* p = block.allocate(24, align);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(block.inBlock(p));
        // The divisor goes through normalizeAlignment because the list includes 0, and a modulo by
        // zero is undefined. An alignment of 0 is a valid request that gets a usable default.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % normalizeAlignment(align), 0u) << align;
        // blockSize gives back the requested 24 bytes, whatever padding the alignment needed.
        EXPECT_EQ(block.blockSize(p), 24u);
        live.push_back(p);
    }
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        block.deallocate(*it);
    }
    EXPECT_TRUE(block.isEmpty());
}

// The top block has free space behind it, so it can grow where it is: 64 + 1000 gives the 1064
// bytes checked below. A block under it may shrink in place, but growing it would run into its
// neighbour, so its contents are copied to a new place.
TEST(StackAllocatorTest, ReallocatingTheTopGrowsInPlace) {
    TempBlock block(4096, "test");
    void* below = block.allocate(64, 16);
    void* top = block.allocate(64, 16);
    std::memset(top, 7, 64);
    EXPECT_EQ(block.reallocate(top, 1000, 16), top);
    EXPECT_EQ(block.blockSize(top), 1000u);
    EXPECT_EQ(block.allocatedBytes(), 1064u);
    // Shrinking a block below the top stays in place; growing it moves it.
    EXPECT_EQ(block.reallocate(below, 32, 16), below);
    std::memset(below, 3, 32);
    void* moved = block.reallocate(below, 200, 16);
    EXPECT_NE(moved, below);
    // Index 31 is the last byte that survived the shrink to 32, and index 63 the last byte written
    // to top before it grew. Together they show that neither the move nor the growth lost or
    // overwrote data.
    EXPECT_EQ(static_cast<unsigned char*>(moved)[31], 3);
    EXPECT_EQ(static_cast<unsigned char*>(top)[63], 7);
    // moved now lies above top, so this order is last-in first-out. The old place of below was
    // already freed by the reallocation, which is why two frees empty the block.
    block.deallocate(moved);
    block.deallocate(top);
    EXPECT_TRUE(block.isEmpty());
}

TEST(StackAllocatorTest, FullBlockSpillsToTheOverflowLabelAndGrowsAfterwards) {
    TempBlock block(64 * 1024, "test");
    Allocator* overflow = getMemoryManager()->getAllocatorForLabel(kMemLabelTempOverflow);
    // The overflow allocator is shared by the process, so its count is compared with this starting
    // value and not with zero.
    const int32_t overflowBefore = overflow->liveAllocationCount();

    void* spilled = block.allocate(100 * 1024, 16);
    ASSERT_NE(spilled, nullptr);
    EXPECT_FALSE(block.inBlock(spilled));
    // contains also answers for spilled allocations, while inBlock looks just at the block's own
    // memory. Code that asks who owns a pointer needs the first, or a spilled block would look
    // foreign.
    EXPECT_TRUE(block.contains(spilled));
    EXPECT_EQ(overflow->liveAllocationCount(), overflowBefore + 1);
    EXPECT_EQ(block.overflowBytesNow(), 100u * 1024);
    EXPECT_EQ(block.blockSize(spilled), 100u * 1024);

    // Resizing a spilled block goes through the overflow allocator.
    spilled = block.reallocate(spilled, 90 * 1024, 16);
    EXPECT_EQ(block.overflowBytesNow(), 90u * 1024);
    EXPECT_EQ(block.overflowPeakBytes(), 100u * 1024);

    block.growIfNeeded();
    EXPECT_EQ(block.capacityBytes(), 64u * 1024) << "no growth while overflow is live";
    block.deallocate(spilled);
    EXPECT_EQ(block.overflowBytesNow(), 0u);
    EXPECT_EQ(overflow->liveAllocationCount(), overflowBefore);

    // With the spill freed, maintenance may replace the block. It needs 64 KiB plus the overflow
    // peak of 100 KiB, 164 KiB in all, and doubling from 64 goes through 128 to 256. The overflow
    // peak starts again from zero, so one spill does not cause growth a second time.
    block.frameMaintenance(false);
    EXPECT_EQ(block.capacityBytes(), 256u * 1024);
    EXPECT_EQ(block.reservedBytes(), 256u * 1024);
    EXPECT_EQ(block.overflowPeakBytes(), 0u);
    void* fits = block.allocate(100 * 1024, 16);
    EXPECT_TRUE(block.inBlock(fits));
    block.deallocate(fits);
}

TEST(StackAllocatorTest, GrowthDoublesToTwoMegabytesThenAddsWholeMegabytes) {
    struct Case {
        size_t block;
        size_t peak;
        size_t grown;
    };
    // The target is the block plus its overflow peak. 64 + 100 KiB needs two doublings, while 4096
    // + 4096 is met exactly by one. From 2 MiB on, whole mebibytes are added: 3 MiB plus 1 MiB and
    // one byte rounds up to 5 MiB, where doubling would have given 6.
    const Case cases[] = {
        {64 * 1024, 100 * 1024, 256 * 1024},
        {2 * 1048576, 1048576 + 524288, 4 * 1048576},
        {1048576, 1, 2 * 1048576},
        {4096, 4096, 8192},
        {3 * 1048576, 1048576 + 1, 5 * 1048576},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TempBlock::grownSize(c.block, c.peak), c.grown) << c.block << " + " << c.peak;
    }
}

// Live pointers refer to the current memory, so resize must return false and change nothing until
// the last allocation is freed.
TEST(StackAllocatorTest, ResizeIsRefusedWhileAllocationsAreLive) {
    TempBlock block(4096, "test");
    void* p = block.allocate(10, 4);
    EXPECT_FALSE(block.resize(8192));
    block.deallocate(p);
    EXPECT_TRUE(block.resize(8192));
    EXPECT_EQ(block.capacityBytes(), 8192u);
    EXPECT_EQ(block.reservedBytes(), 8192u);
}

TEST(StackAllocatorTest, WorkerThreadGetsItsOwnBlockAndReleasesIt) {
    StackAllocator* stack = getMemoryManager()->temporaryAllocator();
    ASSERT_NE(stack, nullptr);
    const int listedBefore = stack->listedBlockCount();
    // The slot belongs to a thread, so a fresh thread starts without a block even though the main
    // thread has one. An ASSERT in here ends just the worker's function, and the checks after join
    // still run.
    std::thread worker([&] {
        EXPECT_FALSE(stack->hasThreadBlock());
        getMemoryManager()->threadInitialize(0);
        ASSERT_TRUE(stack->hasThreadBlock());
        TempBlock* block = stack->getThreadBlock();
        EXPECT_EQ(block->capacityBytes(), 64u * 1024) << "the worker default";
        EXPECT_EQ(stack->listedBlockCount(), listedBefore + 1);

        void* a = allocateLabeled(100, 16, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__);
        void* b = reallocateLabeled(a, 200, 16, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__);
        // a is the top of this thread's block, so the resize to 200 bytes happens in place.
        EXPECT_EQ(a, b);
        EXPECT_TRUE(block->inBlock(b));
        EXPECT_EQ(getMemoryManager()->findOwningAllocator(b), stack);
        freeLabeled(b, kMemLabelTemp);
        EXPECT_TRUE(block->isEmpty());

        // Done while the block is empty, as a resize needs. The same TempBlock object stays in the
        // slot with a new capacity, so the pointer taken above can still be used.
        getMemoryManager()->resizeThreadTempBlock(128 * 1024);
        EXPECT_EQ(block->capacityBytes(), 128u * 1024);
        // Called on the worker, this gives up the worker's block and takes it off the list. The
        // main thread's slot is checked after the join.
        getMemoryManager()->shutdownAllocators();
        EXPECT_FALSE(stack->hasThreadBlock());
    });
    worker.join();
    EXPECT_EQ(stack->listedBlockCount(), listedBefore);
    EXPECT_TRUE(stack->hasThreadBlock()) << "the main thread keeps its own block";
}

// The worker deliberately skips threadInitialize. The temporary label then has nowhere to allocate
// from, and allocating, resizing and freeing must all agree on the default allocator. The live
// count going up by one and back again shows that the free reached the allocator that owns the
// memory.
TEST(StackAllocatorTest, ThreadWithoutABlockIsServedByTheDefaultLabel) {
    MemoryManager* manager = getMemoryManager();
    Allocator* defaultAllocator = manager->getAllocatorForLabel(kMemLabelDefault);
    std::thread worker([&] {
        ASSERT_FALSE(manager->temporaryAllocator()->hasThreadBlock());
        const int32_t before = defaultAllocator->liveAllocationCount();
        void* p = allocateLabeled(64, 16, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(defaultAllocator->contains(p));
        EXPECT_EQ(defaultAllocator->liveAllocationCount(), before + 1);
        p = reallocateLabeled(p, 128, 16, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__);
        EXPECT_TRUE(defaultAllocator->contains(p));
        freeLabeled(p, kMemLabelTemp);
        EXPECT_EQ(defaultAllocator->liveAllocationCount(), before);
    });
    worker.join();
}

TEST(StackAllocatorTest, TemporaryLabelDeclinesForeignPointersAndTheDefaultLabelHandlesThem) {
    MemoryManager* manager = getMemoryManager();
    Allocator* defaultAllocator = manager->getAllocatorForLabel(kMemLabelDefault);
    void* p = allocateLabeled(40, 16, kMemLabelString, kAllocNoFlags, __FILE__, __LINE__);
    std::memset(p, 9, 40);
    // A label-79 resize of a block that is not the temporary allocator's moves it through label 0.
    void* q = reallocateLabeled(p, 80, 16, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(defaultAllocator->contains(q));
    // Byte 39 is the last of the original 40, so the whole contents must have been copied before
    // the old block was given up.
    EXPECT_EQ(static_cast<unsigned char*>(q)[39], 9);
    freeLabeled(q, kMemLabelTemp);
}

TEST(StackAllocatorTest, SecondInstanceIsReportedAndStillWorks) {
    EXPECT_GE(StackAllocator::instanceCount(), 1);
    const int before = StackAllocator::instanceCount();
    {
        StackAllocator second("second");
        EXPECT_EQ(StackAllocator::instanceCount(), before + 1);
        EXPECT_FALSE(second.hasThreadBlock()) << "the process allocator's slot is not the second one's";
        // The thread has to be joined inside this scope, because the lambda holds second by
        // reference and second is destroyed at the closing brace.
        std::thread worker([&] {
            void* storage = allocateLabeled(sizeof(TempBlock), alignof(TempBlock), kMemLabelAllocatorInternal,
                                            kAllocNoFlags, __FILE__, __LINE__);
            // Built in labeled storage with placement new and then handed to threadInitialize. The
            // test does not destroy it itself but leaves that to threadCleanup.
            TempBlock* block = new (storage) TempBlock(4096, "second block");
            EXPECT_LT(second.threadInitialize(block), StackAllocator::kMaxThreadBlocks);
            void* p = second.tryAllocate(64, 8);
            EXPECT_TRUE(block->inBlock(p));
            EXPECT_EQ(second.allocatedBytes(), 64u);
            EXPECT_TRUE(second.tryDeallocate(p));
            // The address of a local variable belongs to no block, so the call has to decline it
            // by returning false and must not treat the bytes before it as a header.
            EXPECT_FALSE(second.tryDeallocate(&storage));
            second.threadCleanup();
            EXPECT_FALSE(second.hasThreadBlock());
        });
        worker.join();
    }
    EXPECT_EQ(StackAllocator::instanceCount(), before);
}

} // namespace
} // namespace vireo
