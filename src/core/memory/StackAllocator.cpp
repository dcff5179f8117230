/*
 * Serves short-lived allocations by bumping a pointer through a block owned by the calling thread,
 * and hands what does not fit to the overflow allocator. A request to the outer allocator finds
 * the block through one thread-local slot, and the block then places, pops or marks the allocation
 * using the headers in front of the payloads. Out-of-order frees leave a mark that is collected
 * when the allocations above them are popped. Spills are tallied, and maintenance turns their peak
 * into a bigger block once nothing is live. A shared table lists the blocks of the threads so that
 * statistics can be summed across them.
 */
#include "core/memory/StackAllocator.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

#include <cstring>

namespace vireo {

namespace stackallocator_detail {
// The null owner matches no allocator, so a thread that was never initialized finds no block.
__thread ThreadSlot t_threadSlot = {nullptr, nullptr, 0};

// The gate is non-zero when there is a block and this thread's allocation counter is in the
// counting state at the time of the call. threadInitialize stores the result in the slot.
uintptr_t threadSlotGate(const StackAllocator* owner, const TempBlock* block) {
    const bool counting =
        memorymanager_detail::t_allocationCounter.state == memorymanager_detail::kAllocationCounterCounting;
    return block != nullptr && counting ? reinterpret_cast<uintptr_t>(owner) : 0;
}
} // namespace stackallocator_detail

namespace {

using stackallocator_detail::t_threadSlot;

std::atomic<int> g_stackAllocatorInstances{0};

inline TempBlock* stackAllocatorThreadBlock(const StackAllocator* owner) {
    return owner->getThreadBlock();
}

// Header words go through memcpy, which needs neither an aligned address nor a uint32_t object at
// that place.
inline uint32_t tempBlockLoad32(const char* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

inline void tempBlockStore32(char* at, uint32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

// The mask works for powers of two and the division covers the rest: 8 rounded up to 12 is (8 +
// 11) / 12 * 12 = 12.
inline size_t tempBlockRoundUp(size_t value, size_t align) {
    return (align & (align - 1)) == 0 ? (value + align - 1) & ~(align - 1)
                                      : (value + align - 1) / align * align;
}

inline char* tempBlockAlignPointer(char* p, size_t align) {
    auto address = reinterpret_cast<uintptr_t>(p);
    return p + (tempBlockRoundUp(address, align) - address);
}

// The shift drops the freed mark, so the size stays readable after an out-of-order free: a header
// of 41 is a freed allocation of 20 bytes.
inline size_t tempBlockSizeOf(const char* user) {
    return tempBlockLoad32(user - 4) >> 1;
}

} // namespace

TempBlock::TempBlock(size_t bytes, const char* name, MemoryManager* manager)
    : Allocator(name), manager(manager) {
    if (bytes > kMaxBlockBytes) {
        bytes = kMaxBlockBytes;
    }
    setBlock(static_cast<char*>(allocateFromSystemHeap(bytes)), bytes);
}

// Does not touch top, so callers must have it null already. A null start gives a capacity of zero,
// after which requests spill instead of failing here.
void TempBlock::setBlock(char* start, size_t bytes) {
    blockStart = start;
    blockBytes = start != nullptr ? bytes : 0;
    blockEnd = start != nullptr ? start + bytes : nullptr;
    topEnd = start;
    m_reservedBytes = blockBytes;
    placePeakEnd();
}

// Must run again whenever the block or the peak changes. The peak outlives a block, so it can
// exceed the capacity of a smaller successor; the clamp then puts peakEnd at the block end, which
// no allocation passes.
void TempBlock::placePeakEnd() {
    peakEnd = blockStart != nullptr
                  ? blockStart + (m_peakAllocatedBytes < blockBytes ? m_peakAllocatedBytes : blockBytes)
                  : nullptr;
}

// Passing peakEnd does not prove a new peak, because the span up to the top's end also holds
// headers, padding and freed gaps. The live bytes are therefore compared here before the peak
// moves.
__attribute__((noinline)) void TempBlock::raisePeak() {
    const size_t allocated = allocatedBytes();
    if (allocated > m_peakAllocatedBytes) {
        m_peakAllocatedBytes = allocated;
    }
    placePeakEnd();
}

TempBlock::~TempBlock() {
    freeToSystemHeap(blockStart);
}

Allocator* TempBlock::overflowAllocator() const {
    MemoryManager* owner = manager != nullptr ? manager : getMemoryManager();
    return owner->getAllocatorForLabel(kMemLabelTempOverflow);
}

void* TempBlock::spill(size_t size, size_t align) {
    Allocator* overflow = overflowAllocator();
    void* p = overflow->allocate(size, normalizeAlignment(align));
    if (p != nullptr) {
        // Counts the size the overflow allocator reports, not the requested one, so that a later
        // free can subtract the same measure.
        overflowBytes += overflow->blockSize(p);
        if (overflowBytes > overflowPeak) {
            overflowPeak = overflowBytes;
        }
    }
    return p;
}

void* TempBlock::allocateOrSpill(size_t size, size_t align) {
    // The header stores size * 2 in 32 bits, so a size above 0x7FFFFFFF would lose its highest
    // bit.
    if (size > kMaxAllocationBytes || align > kMaxAllocationBytes) {
        return spill(size, align);
    }
    // The header room is a multiple of the alignment, which keeps the payload aligned after it.
    // For 20 bytes at alignment 16 the room is 16 and need is 16 + 32 = 48.
    const size_t header = tempBlockRoundUp(kHeaderBytes, align);
    const size_t need = header + tempBlockRoundUp(size, align);
    char* end = top != nullptr ? top + tempBlockSizeOf(top) : blockStart;
    if (end == nullptr) {
        return spill(size, align); // no block memory at all
    }
    char* base = tempBlockAlignPointer(end, align);
    const size_t offset = static_cast<size_t>(base - blockStart);
    // Testing offset first keeps the subtraction from wrapping. With 1024 block bytes, offset 1000
    // and need 48, 24 bytes remain and the request spills.
    if (offset >= blockBytes || blockBytes - offset < need) {
        return spill(size, align);
    }
    char* user = base + header;
    tempBlockStore32(user - 4, static_cast<uint32_t>(size * 2));
    // Offset 0 can mean "none" because a payload always has at least 8 header bytes between it and
    // the block start.
    tempBlockStore32(user - 8, top != nullptr ? static_cast<uint32_t>(top - blockStart) : 0);
    top = user;
    topEnd = user + size;
    noteLiveAllocation(size);
    raisePeakIfPassed(user + size);
    return user;
}

// Live bytes are not changed here, since they were subtracted when the allocations were marked.
// With A, B and C stacked, freeing B marks it; freeing C then pops C, lands here with B, and
// leaves A as the top.
__attribute__((noinline)) void TempBlock::popFreedBelow(char* below) {
    char* current = below;
    do {
        const uint32_t previous = tempBlockLoad32(current - 8);
        current = previous != 0 ? blockStart + previous : nullptr;
    } while (current != nullptr && (tempBlockLoad32(current - 4) & 1) != 0);
    top = current;
    topEnd = current != nullptr ? current + tempBlockSizeOf(current) : blockStart;
}

void TempBlock::deallocateBelowTop(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    char* p = static_cast<char*>(ptr);
    if (p == top) {
        popTop(p);
        return;
    }
    if (inBlock(p)) {
        uint32_t header = tempBlockLoad32(p - 4);
        // A set mark means the bytes were already subtracted, so a repeated free of a marked
        // allocation changes nothing.
        if ((header & 1) == 0) {
            noteLiveFree(header >> 1);
            tempBlockStore32(p - 4, header | 1);
        }
        return;
    }
    Allocator* overflow = overflowAllocator();
    uint64_t bytes = overflow->blockSize(p);
    // The clamp stops the unsigned tally at zero instead of letting it wrap to a huge value, which
    // would also block growth.
    overflowBytes -= bytes < overflowBytes ? bytes : overflowBytes;
    overflow->deallocate(p);
}

// Tries to resize in place, then moves. A null result leaves the old allocation intact and still
// owned by the caller.
void* TempBlock::reallocate(void* ptr, size_t size, size_t align) {
    if (ptr == nullptr) {
        return allocate(size, align);
    }
    align = normalizeAlignment(align);
    char* p = static_cast<char*>(ptr);
    if (inBlock(p)) {
        const uint32_t header = tempBlockLoad32(p - 4);
        const size_t oldSize = header >> 1;
        size_t freeBytes = 0;
        if (top != nullptr) {
            char* alignedEnd = tempBlockAlignPointer(top + tempBlockSizeOf(top), align);
            char* blockEnd = blockStart + blockBytes;
            freeBytes = alignedEnd < blockEnd ? static_cast<size_t>(blockEnd - alignedEnd) : 0;
        }
        const bool aligned = reinterpret_cast<uintptr_t>(p) % align == 0;
        // Shrinking works anywhere in the block, growing just at the top, where nothing lies
        // behind the payload. The comparison is strict: a top of 100 bytes with 50 free can grow
        // to 149, while 150 moves.
        const bool fits = size <= oldSize || (p == top && oldSize + freeBytes > size);
        if (aligned && fits && size <= kMaxAllocationBytes) {
            // Keeps the freed mark while replacing the size. topEnd must follow for the top, as
            // the next inline bump starts from it.
            tempBlockStore32(p - 4, static_cast<uint32_t>(size * 2) | (header & 1));
            if (p == top) {
                topEnd = p + size;
            }
            if ((header & 1) == 0) {
                liveBytesAndCount = liveBytesAndCount - oldSize + size;
                raisePeak();
            }
            return p;
        }
        // The new place is taken before the old one is released, so the copy never overlaps. If
        // the new one lies in the block, the old one is no longer the top and is marked rather
        // than popped.
        void* moved = allocate(size, align);
        if (moved == nullptr) {
            return nullptr;
        }
        std::memcpy(moved, p, oldSize < size ? oldSize : size);
        deallocate(p);
        return moved;
    }
    Allocator* overflow = overflowAllocator();
    uint64_t oldBytes = overflow->blockSize(p);
    void* moved = overflow->reallocate(p, size, align);
    if (moved == nullptr) {
        return nullptr;
    }
    overflowBytes =
        overflowBytes - (oldBytes < overflowBytes ? oldBytes : overflowBytes) + overflow->blockSize(moved);
    if (overflowBytes > overflowPeak) {
        overflowPeak = overflowBytes;
    }
    return moved;
}

bool TempBlock::contains(const void* ptr) const {
    if (ptr == nullptr) {
        return false;
    }
    if (top != nullptr && (ptr == top || inBlock(ptr))) {
        return true;
    }
    return overflowAllocator()->contains(ptr);
}

size_t TempBlock::blockSize(const void* ptr) const {
    if (inBlock(ptr)) {
        return tempBlockSizeOf(static_cast<const char*>(ptr));
    }
    return overflowAllocator()->blockSize(ptr);
}

// Starts at 1 and doubles through 1048576 to 2097152, then adds 1048576 at a time. A 65536-byte
// block with a spill peak of 10000 needs 75536 and gets 131072; a target of 2500000 gets 3145728.
size_t TempBlock::grownSize(size_t blockBytes, size_t overflowPeak) {
    const size_t target = blockBytes + overflowPeak;
    size_t size = 1;
    while (size < target) {
        size = size <= kGrowthStepBytes ? size * 2 : size + kGrowthStepBytes;
    }
    return size;
}

void TempBlock::growIfNeeded() {
    // Replacing the block would invalidate live payloads, so top must be null. Live spills also
    // postpone growth, because the tallies are reset below.
    if (top != nullptr || overflowBytes != 0 || overflowPeak == 0) {
        return;
    }
    size_t size = grownSize(blockBytes, overflowPeak);
    if (size > kMaxBlockBytes) {
        size = kMaxBlockBytes;
    }
    overflowBytes = 0;
    overflowPeak = 0;
    // Nothing is live, so the old block is freed first and no contents are copied. If the new
    // allocation yields null, the block has no capacity and later requests spill, which lets a
    // later call try again.
    freeToSystemHeap(blockStart);
    setBlock(static_cast<char*>(allocateFromSystemHeap(size)), size);
}

void TempBlock::frameMaintenance(bool) {
    growIfNeeded();
}

bool TempBlock::resize(size_t bytes) {
    if (top != nullptr || bytes > kMaxBlockBytes) {
        return false;
    }
    // On a null result the fields keep describing the old block.
    void* resized = reallocateFromSystemHeap(blockStart, bytes);
    if (resized == nullptr) {
        return false;
    }
    setBlock(static_cast<char*>(resized), bytes);
    return true;
}

StackAllocator::StackAllocator(const char* name, MemoryManager* manager) : Allocator(name), manager(manager) {
    // A second instance is reported but still constructed and counted.
    if (g_stackAllocatorInstances.load() > 0) {
        VIREO_REPORT_ERROR("A second temporary stack allocator was created; only one may exist");
    }
    g_stackAllocatorInstances.fetch_add(1);
    for (auto& entry : threadBlocks) {
        entry.store(nullptr, std::memory_order_relaxed);
    }
}

StackAllocator::~StackAllocator() {
    if (t_threadSlot.owner == this) {
        t_threadSlot = {nullptr, nullptr, 0};
    }
    g_stackAllocatorInstances.fetch_sub(1);
}

int StackAllocator::instanceCount() {
    return g_stackAllocatorInstances.load();
}

// The slot is set before the table is searched, so a thread that finds all 128 entries taken can
// still allocate from its block. That block is missing from the summed statistics and the listed
// count.
int StackAllocator::threadInitialize(TempBlock* block) {
    t_threadSlot = {this, block, stackallocator_detail::threadSlotGate(this, block)};
    if (block == nullptr) {
        return kMaxThreadBlocks;
    }
    for (int i = 0; i < kMaxThreadBlocks; ++i) {
        TempBlock* expected = nullptr;
        if (threadBlocks[i].compare_exchange_strong(expected, block, std::memory_order_acq_rel)) {
            return i;
        }
    }
    return kMaxThreadBlocks;
}

// The block must have been allocated under the internal label from the same manager, because it is
// destroyed in place and its storage returned there.
void StackAllocator::threadCleanup() {
    TempBlock* block = stackAllocatorThreadBlock(this);
    // The slot and the table entry are cleared before the destructor runs, so later lookups
    // through either no longer reach the block.
    if (t_threadSlot.owner == this) {
        t_threadSlot = {nullptr, nullptr, 0};
    }
    if (block == nullptr) {
        return;
    }
    for (auto& entry : threadBlocks) {
        TempBlock* expected = block;
        if (entry.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
            break;
        }
    }
    block->~TempBlock();
    if (manager != nullptr) {
        manager->deallocate(block, kMemLabelAllocatorInternal);
    } else {
        freeLabeled(block, kMemLabelAllocatorInternal);
    }
}

// Acts on the calling thread's block alone; other threads have to make this call themselves for
// their blocks to grow.
void StackAllocator::frameMaintenance(bool) {
    if (TempBlock* block = stackAllocatorThreadBlock(this)) {
        block->growIfNeeded();
    }
}

bool StackAllocator::ownsPointer(const TempBlock* block, const void* ptr) const {
    // An empty block has a null top, which a null pointer would otherwise match in the next test.
    if (ptr == nullptr) {
        return false;
    }
    // Settles pointers inside the block without asking the overflow allocator, which contains
    // consults for the rest.
    if (ptr == block->topAllocation() || (!block->isEmpty() && block->inBlock(ptr))) {
        return true;
    }
    return block->contains(ptr);
}

void* StackAllocator::tryAllocate(size_t size, size_t align) {
    TempBlock* block = stackAllocatorThreadBlock(this);
    return block != nullptr ? block->allocate(size, align) : nullptr;
}

// Null can mean no block, a pointer this thread does not own, or a failed allocation; the caller
// cannot tell these apart from the result.
void* StackAllocator::tryReallocate(void* ptr, size_t size, size_t align) {
    TempBlock* block = stackAllocatorThreadBlock(this);
    if (block == nullptr) {
        return nullptr;
    }
    if (ptr == nullptr || ptr == block->topAllocation() || ownsPointer(block, ptr)) {
        return block->reallocate(ptr, size, align);
    }
    return nullptr;
}

bool StackAllocator::tryDeallocate(void* ptr) {
    TempBlock* block = stackAllocatorThreadBlock(this);
    if (block == nullptr || !ownsPointer(block, ptr)) {
        return false;
    }
    block->deallocate(ptr);
    return true;
}

bool StackAllocator::contains(const void* ptr) const {
    TempBlock* block = stackAllocatorThreadBlock(this);
    return block != nullptr && ownsPointer(block, ptr);
}

// Unlike tryDeallocate, this does not test ownership: a pointer outside the block goes on to the
// overflow allocator.
void StackAllocator::deallocate(void* ptr) {
    if (TempBlock* block = stackAllocatorThreadBlock(this)) {
        block->deallocate(ptr);
    }
}

size_t StackAllocator::blockSize(const void* ptr) const {
    TempBlock* block = stackAllocatorThreadBlock(this);
    return block != nullptr ? block->blockSize(ptr) : 0;
}

int StackAllocator::listedBlockCount() const {
    int count = 0;
    for (const auto& entry : threadBlocks) {
        if (entry.load(std::memory_order_acquire) != nullptr) {
            ++count;
        }
    }
    return count;
}

// The acquire load pairs with the exchange in threadInitialize, so the constructed block is
// visible to the reading thread. Spilled bytes are not part of allocatedBytes or usedBytes,
// because spill leaves the live word alone.
#define VIREO_STACK_ALLOCATOR_SUM(function)                                                                  \
    size_t StackAllocator::function() const {                                                                \
        size_t total = 0;                                                                                    \
        for (const auto& entry : threadBlocks) {                                                             \
            if (const TempBlock* block = entry.load(std::memory_order_acquire)) {                            \
                total += block->function();                                                                  \
            }                                                                                                \
        }                                                                                                    \
        return total;                                                                                        \
    }
// The peak total adds up separate per-block peaks, which may have occurred at different moments,
// so it can exceed what was ever live at once.
VIREO_STACK_ALLOCATOR_SUM(allocatedBytes)
VIREO_STACK_ALLOCATOR_SUM(usedBytes)
VIREO_STACK_ALLOCATOR_SUM(reservedBytes)
VIREO_STACK_ALLOCATOR_SUM(peakAllocatedBytes)
#undef VIREO_STACK_ALLOCATOR_SUM

} // namespace vireo
