#pragma once
// The abstract allocator that every heap of the memory manager implements.

#include <cstddef>
#include <cstdint>

namespace vireo {

class TempBlock;

class Allocator {
public:
    explicit Allocator(const char* name);
    virtual ~Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    // A block of at least size bytes aligned to align (a multiple of 4), or null.
    virtual void* allocate(size_t size, size_t align) = 0;
    // Resizes a block this allocator owns; the (possibly moved) block, or null with the old block kept.
    virtual void* reallocate(void* ptr, size_t size, size_t align) = 0;
    virtual void deallocate(void* ptr) = 0;
    virtual bool contains(const void* ptr) const = 0;
    // Inactive allocators are skipped by the owner search.
    virtual bool isActive() const { return true; }
    // Walks the allocator's own structures; true when they are consistent.
    virtual bool checkConsistency() { return true; }
    // Histograms of free and used blocks by floor(log2(size)), the last counter taking the rest. The
    // free-block variant clears the n counters first, the used-block variant adds to them.
    virtual void countFreeBlocksBySize(uint32_t* counts, int n) { clearCounts(counts, n); }
    virtual size_t allocatedBytes() const { return m_allocatedBytes; }
    // Allocated plus bookkeeping bytes.
    virtual size_t usedBytes() const { return m_allocatedBytes + m_overheadBytes; }
    virtual size_t reservedBytes() const { return m_reservedBytes; }
    virtual size_t peakAllocatedBytes() const { return m_peakAllocatedBytes; }
    virtual void countUsedBlocksBySize(uint32_t* counts, int n) {
        (void)counts;
        (void)n;
    }
    virtual int32_t liveAllocationCount() const { return m_allocationCount; }
    // The payload size recorded for a block.
    virtual size_t blockSize(const void* ptr) const = 0;
    // Asked by the object constructor with the object's own address.
    virtual bool isObjectStorage(const void* ptr) const {
        (void)ptr;
        return false;
    }
    virtual const char* name() const { return m_name; }
    // Per-thread state for the calling thread (only the temporary stack allocator keeps any).
    virtual int threadInitialize(TempBlock* block) {
        (void)block;
        return 0;
    }
    // Releases the calling thread's state; on the main thread also flushes work kept for it.
    virtual void threadCleanup() {}
    // Per-frame upkeep; final is true at the last call before tear-down.
    virtual void frameMaintenance(bool final) { (void) final; }
    // Frees ptr when this allocator owns it and tells whether it did: contains and deallocate in one
    // step, so that the memory manager's free path searches the owner's structures once.
    virtual bool tryDeallocate(void* ptr) {
        if (!contains(ptr)) {
            return false;
        }
        deallocate(ptr);
        return true;
    }

    int32_t id() const { return m_id; }

protected:
    static void clearCounts(uint32_t* counts, int n);
    static int sizeClassOf(size_t bytes, int n);
    void noteAllocated(size_t size, size_t overhead) {
        m_allocatedBytes += size;
        m_overheadBytes += overhead;
        if (m_allocatedBytes > m_peakAllocatedBytes) {
            m_peakAllocatedBytes = m_allocatedBytes;
        }
        ++m_allocationCount;
    }
    void noteFreed(size_t size, size_t overhead) {
        m_allocatedBytes -= size;
        m_overheadBytes -= overhead;
        --m_allocationCount;
    }
    // The same for an allocator whose every block costs the same bookkeeping bytes: it leaves
    // m_overheadBytes alone and counts them from m_allocationCount in its usedBytes, one store fewer on
    // each allocation and free.
    void noteAllocatedBlock(size_t size) {
        m_allocatedBytes += size;
        if (m_allocatedBytes > m_peakAllocatedBytes) {
            m_peakAllocatedBytes = m_allocatedBytes;
        }
        ++m_allocationCount;
    }
    void noteFreedBlock(size_t size) {
        m_allocatedBytes -= size;
        --m_allocationCount;
    }

    const char* m_name;
    int32_t m_id;
    size_t m_allocatedBytes = 0;
    size_t m_reservedBytes = 0;
    size_t m_overheadBytes = 0;
    size_t m_peakAllocatedBytes = 0;
    int32_t m_allocationCount = 0;
};

// Rounds a requested alignment up to a multiple of 4; 0 gives 4 like 1, 2 and 3.
inline size_t normalizeAlignment(size_t align) {
    // ((align - 1) | 3) + 1, with 0 taken as 1; branch-free on the allocation paths.
    return ((align - static_cast<size_t>(align != 0)) | 3) + 1;
}

} // namespace vireo
