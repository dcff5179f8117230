// Fixed-size block pools, their process-wide registry, and index free lists.
#include "core/memory/FixedSizeAllocator.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

constexpr size_t kFixedSizePageAlignment = alignof(void*) > 4 ? alignof(void*) : 4;

// With 8-byte pointers a request for 20 bytes becomes (20 + 7) / 8 * 8 = 24, and one for 3 is
// first raised to 8.
uint32_t fixedSizeEffectiveBlockSize(uint32_t requested) {
    uint32_t size =
        requested < kFixedSizeAllocatorMinimumBlockSize ? kFixedSizeAllocatorMinimumBlockSize : requested;
    constexpr uint32_t align = alignof(void*);
    return (size + align - 1) / align * align;
}

// The link lies in the block's own first bytes, so it is valid only while the block is free;
// whoever gets the block overwrites it.
void* fixedSizeLoadLink(const void* block) {
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void fixedSizeStoreLink(void* block, void* next) {
    std::memcpy(block, &next, sizeof(next));
}

} // namespace

// blocksPerPage divides by the rounded member, which is declared and so initialised before it. A
// 4096-byte page of 24-byte blocks holds 170 and leaves 16 bytes unused.
FixedSizeAllocator::FixedSizeAllocator(int, const char*, uint32_t blockSize_, uint32_t pageSize_,
                                       MemoryLabel pageLabel_)
    : blockSize(fixedSizeEffectiveBlockSize(blockSize_)), pageSize(pageSize_),
      blocksPerPage(pageSize_ / blockSize), pages(pageLabel_), pageLabel(pageLabel_) {}

FixedSizeAllocator::~FixedSizeAllocator() {
    freeAllPages();
}

void* FixedSizeAllocator::allocate(size_t size) {
    if (size > blockSize) {
        char text[160];
        std::snprintf(text, sizeof(text), "FixedSizeAllocator: requested size %zu exceeds the block size %u",
                      size, blockSize);
        VIREO_REPORT_ERROR(text);
        return nullptr;
    }
    if (freeList == nullptr) {
        addPage();
        if (freeList == nullptr) {
            return nullptr;
        }
    }
    // Pops the head. The block is not cleared: its first bytes still hold the old link.
    void* block = freeList;
    freeList = fixedSizeLoadLink(block);
    return block;
}

// The block must come from this pool and not be free already: neither is checked, and a second
// release would make the list hand it out twice.
void FixedSizeAllocator::release(void* block) {
    if (block == nullptr) {
        return;
    }
    fixedSizeStoreLink(block, freeList);
    freeList = block;
}

void FixedSizeAllocator::addPage() {
    // With growth off, allocate serves only what is already on the free list and then returns null
    // without a report.
    if (!mayGrow) {
        return;
    }
    if (blocksPerPage == 0) {
        // A page that holds no block would only be wasted.
        char text[160];
        std::snprintf(text, sizeof(text), "FixedSizeAllocator: a page of %u bytes holds no block of %u bytes",
                      pageSize, blockSize);
        VIREO_REPORT_ERROR(text);
        return;
    }
    void* page =
        allocateLabeled(pageSize, kFixedSizePageAlignment, pageLabel, kAllocNoFlags, __FILE__, __LINE__);
    if (page != nullptr) {
        pages.pushBack(page);
        char* base = static_cast<char*>(page);
        // Links each block to the one after it, so a fresh page is handed out in ascending address
        // order. The last block is linked separately below, since it has no successor in the page.
        for (uint32_t i = 0; i + 1 < blocksPerPage; ++i) {
            fixedSizeStoreLink(base + static_cast<size_t>(i) * blockSize,
                               base + static_cast<size_t>(i + 1) * blockSize);
        }
        fixedSizeStoreLink(base + static_cast<size_t>(blocksPerPage - 1) * blockSize, freeList);
        freeList = base;
    }
    if (freeList == nullptr) {
        VIREO_REPORT_ERROR("FixedSizeAllocator: could not add a page");
    }
}

// Blocks still in use become invalid. The pool itself stays usable: the next allocate finds the
// list empty and adds a page.
void FixedSizeAllocator::freeAllPages() {
    for (void* page : pages) {
        freeLabeled(page, pageLabel);
    }
    pages.freeStorage();
    freeList = nullptr;
}

// The registry: a plain array under label 62 that grows by half its size.
namespace {

// The label is kept with the pool because deletion must name the one the pool was created under.
struct FixedSizeRegistryEntry {
    FixedSizeAllocator* pool;
    MemoryLabel objectLabel;
};

struct FixedSizeRegistry {
    FixedSizeRegistryEntry* entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    bool created = false;
};

// Its initial values are constants, so it is ready before any static constructor registers a pool.
FixedSizeRegistry g_fixedSizeRegistry;

// Registration may happen on first use from any thread.
Mutex& fixedSizeRegistryMutex() {
    static Mutex mutex;
    return mutex;
}

} // namespace

void createFixedSizeAllocatorRegistry() {
    MutexLock lock(fixedSizeRegistryMutex());
    g_fixedSizeRegistry.created = true;
}

void registerFixedSizeAllocator(FixedSizeAllocator* pool, MemoryLabel objectLabel) {
    if (pool == nullptr) {
        return;
    }
    MutexLock lock(fixedSizeRegistryMutex());
    FixedSizeRegistry& r = g_fixedSizeRegistry;
    r.created = true;
    if (r.count == r.capacity) {
        // Growing by at least 4 gets the array started from zero and past the small sizes: the
        // capacities run 0, 4, 8, 12, 18.
        uint32_t newCapacity = r.capacity + r.capacity / 2;
        if (newCapacity < r.capacity + 4) {
            newCapacity = r.capacity + 4;
        }
        void* p =
            allocateLabeled(newCapacity * sizeof(FixedSizeRegistryEntry), alignof(FixedSizeRegistryEntry),
                            kMemLabelPoolRegistry, kAllocNoFlags, __FILE__, __LINE__);
        if (p == nullptr) {
            return;
        }
        auto* entries = static_cast<FixedSizeRegistryEntry*>(p);
        if (r.count > 0) {
            std::memcpy(entries, r.entries, r.count * sizeof(FixedSizeRegistryEntry));
        }
        if (r.entries != nullptr) {
            freeLabeled(r.entries, kMemLabelPoolRegistry);
        }
        r.entries = entries;
        r.capacity = newCapacity;
    }
    r.entries[r.count++] = FixedSizeRegistryEntry{pool, objectLabel};
}

// Deletes the pools in the order they were registered and leaves an empty registry, which a later
// registration can fill again. No block of a registered pool may be used afterwards.
void destroyRegisteredFixedSizeAllocators() {
    MutexLock lock(fixedSizeRegistryMutex());
    FixedSizeRegistry& r = g_fixedSizeRegistry;
    for (uint32_t i = 0; i < r.count; ++i) {
        // The destructor frees the pages and the page list.
        VIREO_DELETE(r.entries[i].pool, r.entries[i].objectLabel);
    }
    if (r.entries != nullptr) {
        freeLabeled(r.entries, kMemLabelPoolRegistry);
    }
    r = FixedSizeRegistry();
}

size_t getRegisteredFixedSizeAllocatorCount() {
    MutexLock lock(fixedSizeRegistryMutex());
    return g_fixedSizeRegistry.count;
}

// Entry 0 only fills its slot so that indices start at 1. A head equal to the number of entries
// means no released index is waiting.
IndexFreeList::IndexFreeList() : entries(kMemLabelScriptHandlers), head(1) {
    entries.pushBack(2);
}

int32_t IndexFreeList::allocate() {
    // The free chain ends at the first index without an entry, which gets one here pointing to its
    // successor. Starting fresh, two calls return 1 and 2 and leave head at 3; releasing 1 stores
    // 3 in entry 1, so the next call returns 1 and restores head to 3.
    if (static_cast<size_t>(head) == entries.size()) {
        entries.pushBack(head + 1);
    }
    int32_t index = head;
    head = entries[static_cast<size_t>(index)];
    return index;
}

void IndexFreeList::release(int32_t index) {
    if (index <= 0 || static_cast<size_t>(index) >= entries.size()) {
        char text[96];
        std::snprintf(text, sizeof(text), "IndexFreeList: index %d was never handed out", index);
        VIREO_REPORT_ERROR(text);
        return;
    }
    entries[static_cast<size_t>(index)] = head;
    head = index;
}

} // namespace vireo
