#pragma once
// Temporary allocations (label 79): a per-thread linear block used in last-in first-out order without any
// lock, spilling to the overflow label when full and growing, once empty again, to fit what spilled.

#include "core/memory/Allocator.h"

#include <atomic>

namespace vireo {

class MemoryManager;

// A linear allocator over one system-heap block. Each allocation is preceded by an 8-byte header: at
// user - 4 the size * 2 (bit 0 set once freed out of order), at user - 8 the previous top as an offset
// from the block start (0 for the first allocation).
class TempBlock final : public Allocator {
public:
    static constexpr size_t kHeaderBytes = 8;
    // Growth doubles up to this size and then adds it in steps.
    static constexpr size_t kGrowthStepBytes = 1048576;
    // Offsets and sizes in the header are 32-bit.
    static constexpr size_t kMaxBlockBytes = 0xFFFFFFFF;
    static constexpr size_t kMaxAllocationBytes = 0x7FFFFFFF;

    // manager: the memory manager whose overflow label serves spills (null: the process manager).
    TempBlock(size_t bytes, const char* name, MemoryManager* manager = nullptr);
    ~TempBlock() override;

    void* allocate(size_t size, size_t align) override;
    void* reallocate(void* ptr, size_t size, size_t align) override;
    void deallocate(void* ptr) override;
    bool contains(const void* ptr) const override;
    size_t blockSize(const void* ptr) const override;
    void frameMaintenance(bool final) override;
    // The statistics come from the one live word: allocated bytes, and a header per live allocation.
    size_t allocatedBytes() const override { return static_cast<size_t>(liveBytesAndCount & kLiveBytesMask); }
    int32_t liveAllocationCount() const override {
        return static_cast<int32_t>(liveBytesAndCount >> kLiveCountShift);
    }
    size_t usedBytes() const override {
        return allocatedBytes() + kHeaderBytes * static_cast<size_t>(liveAllocationCount());
    }

    // The inline bump for a normalised power-of-two alignment; null when the block cannot hold the
    // request as it stands (allocate then spills, or takes the general path for other alignments).
    void* allocateInBlock(size_t size, size_t align);

    // Replaces the block by one of bytes bytes; refused (false) while allocations are live.
    bool resize(size_t bytes);
    // When the block is empty and something spilled since the last growth: grow to fit the spill peak.
    void growIfNeeded();
    // The block size growIfNeeded picks for a block of blockBytes after a spill peak of overflowPeak.
    static size_t grownSize(size_t blockBytes, size_t overflowPeak);

    // The inline free of an allocation inside the block: the top (popped) or one below it (marked freed
    // out of order). False when ptr does not lie in the block.
    bool freeInBlock(void* ptr);

    bool isEmpty() const { return top == nullptr; }
    const void* topAllocation() const { return top; }
    size_t capacityBytes() const { return blockBytes; }
    uint64_t overflowBytesNow() const { return overflowBytes; }
    uint64_t overflowPeakBytes() const { return overflowPeak; }
    bool inBlock(const void* ptr) const {
        const char* p = static_cast<const char*>(ptr);
        return blockStart != nullptr && p >= blockStart && p < blockStart + blockBytes;
    }

private:
    // The live allocations' bytes and count share one word, so that an allocation and a free each change
    // them with one addition: the bytes (below 2^32, the largest block) in the low bits, the count (at most
    // one per 8 header bytes, so below 2^29) above them.
    static constexpr unsigned kLiveCountShift = 35;
    static constexpr uint64_t kLiveCountUnit = uint64_t(1) << kLiveCountShift;
    static constexpr uint64_t kLiveBytesMask = kLiveCountUnit - 1;
    void noteLiveAllocation(size_t size) { liveBytesAndCount += size + kLiveCountUnit; }
    void noteLiveFree(size_t size) { liveBytesAndCount -= size + kLiveCountUnit; }
    // The allocated bytes never exceed the span from the block start to the top's end, so the peak can only
    // rise when that end passes peakEnd (the block start plus the peak, at most the block end): the
    // allocation path compares one pointer and leaves the rest to raisePeak.
    void raisePeakIfPassed(const char* end) {
        if (__builtin_expect(end > peakEnd, 0)) {
            raisePeak();
        }
    }
    void raisePeak();
    void placePeakEnd();
    static uint32_t loadHeaderWord(const char* at) {
        uint32_t value;
        __builtin_memcpy(&value, at, sizeof(value));
        return value;
    }
    static void storeHeaderWord(char* at, uint32_t value) { __builtin_memcpy(at, &value, sizeof(value)); }
    // Frees the top allocation (current, the caller's pointer that equals top) and every allocation
    // below it that was freed out of order.
    void popTop(char* current);
    // The rest of a pop whose next top, below, was freed out of order: it and every marked allocation
    // under it go as well.
    void popFreedBelow(char* below);
    friend class MemoryManager;
    // Any alignment, and the spill of a request the block cannot hold.
    void* allocateOrSpill(size_t size, size_t align);
    // A free that is not the top: null, an out-of-order free inside the block, or an overflow block.
    void deallocateBelowTop(void* ptr);
    Allocator* overflowAllocator() const;
    void* spill(size_t size, size_t align);

    // Takes start (bytes long, null for none) as the block, empty.
    void setBlock(char* start, size_t bytes);

    MemoryManager* manager;
    char* blockStart = nullptr;
    size_t blockBytes = 0;
    char* top = nullptr;
    // The end of the top allocation's payload (blockStart while the block is empty) and of the block: the
    // inline bump reads no header. Both are null without block memory, so that nothing fits.
    char* topEnd = nullptr;
    char* blockEnd = nullptr;
    char* peakEnd = nullptr;
    uint64_t liveBytesAndCount = 0;
    uint64_t overflowBytes = 0;
    uint64_t overflowPeak = 0;
};

class StackAllocator;

namespace stackallocator_detail {
// The one thread-local slot of the process: the calling thread's block and the allocator it belongs to
// (test code may build a second allocator; it never sees the process allocator's blocks). Plain
// thread-local storage, so that the lookup on the allocation paths is two loads.
struct ThreadSlot {
    const StackAllocator* owner;
    TempBlock* block;
    // The owner's address while the memory manager's inline temporary path may use the block (there is
    // one and the thread's allocation counter counts), else 0: the inline path compares it with the
    // published allocator and takes the block, with no other test.
    uintptr_t gate;
};
// The gate of the calling thread's slot for a block handed to owner.
uintptr_t threadSlotGate(const StackAllocator* owner, const TempBlock* block);
extern __thread ThreadSlot t_threadSlot;
} // namespace stackallocator_detail

// The allocator of label 79: finds the calling thread's TempBlock through the thread-local slot.
class StackAllocator final : public Allocator {
public:
    static constexpr int kMaxThreadBlocks = 128;

    // manager: the memory manager that allocates and frees the thread blocks (null: the process manager).
    explicit StackAllocator(const char* name, MemoryManager* manager = nullptr);
    ~StackAllocator() override;

    void* allocate(size_t size, size_t align) override { return tryAllocate(size, align); }
    void* reallocate(void* ptr, size_t size, size_t align) override {
        return tryReallocate(ptr, size, align);
    }
    void deallocate(void* ptr) override;
    bool contains(const void* ptr) const override;
    bool checkConsistency() override { return true; }
    size_t allocatedBytes() const override;
    size_t usedBytes() const override;
    size_t reservedBytes() const override;
    size_t peakAllocatedBytes() const override;
    size_t blockSize(const void* ptr) const override;
    // Stores block in the thread-local slot and the first free entry; the entry index, or
    // kMaxThreadBlocks when the block is not listed.
    int threadInitialize(TempBlock* block) override;
    // Destroys the calling thread's block and frees it under the allocator-internal label.
    void threadCleanup() override;
    // Grows the calling thread's block after a spill.
    void frameMaintenance(bool final) override;

    // Null when the thread has no block; otherwise the block's answer.
    void* tryAllocate(size_t size, size_t align);
    void* tryReallocate(void* ptr, size_t size, size_t align);
    // False when the pointer is not the thread's (the caller frees it elsewhere).
    bool tryDeallocate(void* ptr) override;

    bool hasThreadBlock() const { return getThreadBlock() != nullptr; }
    TempBlock* getThreadBlock() const {
        const stackallocator_detail::ThreadSlot& slot = stackallocator_detail::t_threadSlot;
        return slot.owner == this ? slot.block : nullptr;
    }
    int listedBlockCount() const;
    // Live StackAllocator objects in the process.
    static int instanceCount();

private:
    bool ownsPointer(const TempBlock* block, const void* ptr) const;

    MemoryManager* manager;
    std::atomic<TempBlock*> threadBlocks[kMaxThreadBlocks];
};

// The bump of the top for power-of-two alignments, inline: temporary allocations are meant to cost
// little more than the pointer arithmetic.
inline void* TempBlock::allocateInBlock(size_t size, size_t align) {
    const size_t mask = align - 1;
    if (__builtin_expect((align & mask) == 0 && (size | align) <= kMaxAllocationBytes, 1)) {
        const uintptr_t base = (reinterpret_cast<uintptr_t>(topEnd) + mask) & ~uintptr_t(mask);
        // The header room is 8 rounded up to the alignment: the larger of the two for a multiple of 4.
        const size_t header = align > kHeaderBytes ? align : kHeaderBytes;
        if (base + header + ((size + mask) & ~mask) <= reinterpret_cast<uintptr_t>(blockEnd)) {
            char* user = reinterpret_cast<char*>(base + header);
            storeHeaderWord(user - 4, static_cast<uint32_t>(size * 2));
            storeHeaderWord(user - 8, top != nullptr ? static_cast<uint32_t>(top - blockStart) : 0);
            top = user;
            topEnd = user + size;
            noteLiveAllocation(size);
            raisePeakIfPassed(user + size);
            return user;
        }
    }
    return nullptr;
}

// Everything allocateInBlock declines (other alignments, a full block) goes through allocateOrSpill.
inline void* TempBlock::allocate(size_t size, size_t align) {
    align = normalizeAlignment(align);
    if (void* p = allocateInBlock(size, align)) {
        return p;
    }
    return allocateOrSpill(size, align);
}

// The pop starts from the caller's pointer rather than from top, and the sizes come from the headers:
// nothing of it waits for the previous allocation's or free's update of top and topEnd, so that a free
// and the next allocation overlap. The allocation below becomes the top, unless it was freed out of
// order: then it goes as well, in popFreedBelow.
inline void TempBlock::popTop(char* current) {
    noteLiveFree(loadHeaderWord(current - 4) >> 1);
    const uint32_t previous = loadHeaderWord(current - 8);
    if (previous == 0) {
        top = nullptr;
        topEnd = blockStart;
        return;
    }
    char* below = blockStart + previous;
    const uint32_t header = loadHeaderWord(below - 4);
    if (__builtin_expect((header & 1) != 0, 0)) {
        popFreedBelow(below);
        return;
    }
    top = below;
    topEnd = below + (header >> 1);
}

inline bool TempBlock::freeInBlock(void* ptr) {
    char* p = static_cast<char*>(ptr);
    if (__builtin_expect(p == top && p != nullptr, 1)) {
        popTop(p);
        return true;
    }
    if (top == nullptr || !inBlock(p)) {
        return false;
    }
    const uint32_t header = loadHeaderWord(p - 4);
    if ((header & 1) == 0) {
        noteLiveFree(header >> 1);
        storeHeaderWord(p - 4, header | 1);
    }
    return true;
}

inline void TempBlock::deallocate(void* ptr) {
    if (__builtin_expect(ptr == top && ptr != nullptr, 1)) {
        popTop(static_cast<char*>(ptr));
        return;
    }
    deallocateBelowTop(ptr);
}

} // namespace vireo
