/*
 * Gives node results their memory and keeps each package within its limits. An image takes its
 * pixels from the block cache, which reuses a free block of the same size class or, finding none,
 * asks the budget for room, allocates fresh memory and charges it. The last release of an image
 * puts its owned block back on a free list, where it stays charged until a trim hands it to the
 * allocator. When a limit would be passed, the budget trims the cache first, then turns to
 * evicting node results, and can report a target it still misses.
 */
#include "proctex/runtime/TexgenImage.h"

#include "core/log/Assert.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenPackage.h"
#include "proctex/runtime/TexgenRunLoop.h"

#include <cstring>

namespace vireo {

// ---- images ----

namespace {

// The shared stand-in for absent kernel sources: never counted, never freed.
TexgenImage g_texgenEmptyImage = {nullptr, 0, 4, 4, 2, 1};

} // namespace

TexgenImage* texgenSharedEmptyImage() {
    return &g_texgenEmptyImage;
}

TexgenImage* texgenImageCreate(TexgenInstance* instance, uint32_t log2Width, uint32_t log2Height,
                               uint8_t format) {
    if (log2Width > kTexgenMaxLog2Side || log2Height > kTexgenMaxLog2Side ||
        log2Width + log2Height > kTexgenMaxLog2Pixels) {
        return nullptr;
    }
    auto* image = static_cast<TexgenImage*>(instance->imagePool.take());
    if (image == nullptr) {
        return nullptr;
    }
    image->log2Width = static_cast<uint8_t>(log2Width);
    image->log2Height = static_cast<uint8_t>(log2Height);
    image->format = format;
    image->referenceCount = 1;
    return image;
}

void texgenImageRetain(TexgenImage* image) {
    if (image != nullptr && image != &g_texgenEmptyImage) {
        ++image->referenceCount;
    }
}

void texgenImageRelease(TexgenPackage* package, TexgenImage* image) {
    TexgenInstance* instance = package->instance;
    if (image == nullptr || image == &g_texgenEmptyImage) {
        return;
    }
    VIREO_ASSERT(image->referenceCount > 0, "an image is released once per reference");
    if (--image->referenceCount != 0) {
        return;
    }
    // Attached pixels stay with whoever supplied them. Passing them to the cache would make it
    // look for a block header in front of memory that has none.
    if (image->pixelsOwned != 0 && image->pixels != nullptr) {
        package->blockCache.free(image->pixels);
    }
    instance->imagePool.give(image);
}

// An image that already has pixels keeps them, attached ones included. On failure the image still
// has no pixels, so the call can be repeated or the image released.
bool texgenImageAllocatePixels(TexgenPackage* package, TexgenImage* image) {
    if (image->pixels != nullptr) {
        return true;
    }
    void* block = package->blockCache.allocate(texgenImageByteSize(image), 128);
    if (block == nullptr) {
        return false;
    }
    image->pixels = static_cast<uint8_t*>(block);
    image->pixelsOwned = 1;
    return true;
}

// The old pointer is overwritten without being freed, so the image must not hold an owned block at
// this point.
void texgenImageAttachPixels(TexgenImage* image, void* pixels) {
    image->pixels = static_cast<uint8_t*>(pixels);
    image->pixelsOwned = 0;
}

// ---- block cache ----

struct TexgenBlockHeader {
    TexgenBlockHeader* next;
    uint32_t sizeClass;
    // Header plus rounded-up payload: the amount charged at allocation, kept here so that a trim
    // discharges exactly the same.
    uint64_t totalBytes;
};

namespace {

// Finds the smallest c with 2^c >= size: 1 gives 0, 4096 gives 12 and 4097 gives 13.
uint32_t blockSizeClass(size_t size) {
    uint32_t c = 0;
    while ((size_t{1} << c) < size) {
        ++c;
    }
    return c;
}

TexgenBlockHeader* blockHeaderOf(const TexgenBlockCache& cache, void* block) {
    return reinterpret_cast<TexgenBlockHeader*>(static_cast<uint8_t*>(block) - cache.headerSize);
}

} // namespace

void TexgenBlockCache::init(TexgenPackage* owner, uint32_t blockHeaderSize) {
    package = owner;
    // Distance from a block's start to the pointer callers receive. It must cover
    // TexgenBlockHeader and stay fixed while blocks exist, because free steps back by it to find
    // the header.
    headerSize = blockHeaderSize;
    for (TexgenBlockHeader*& list : freeLists) {
        list = nullptr;
    }
}

void* TexgenBlockCache::allocate(size_t size, size_t alignment) {
    // Classes stop at 2^29: a larger request would index past the free lists.
    if (size > (size_t{1} << (kTexgenBlockClasses - 1))) {
        return nullptr;
    }
    const uint32_t c = blockSizeClass(size == 0 ? 1 : size);
    {
        // The lock ends with this scope, before the budget is asked for room: reserve may trim
        // this cache, and trim takes the same lock.
        TexgenLockGuard guard(lock);
        if (TexgenBlockHeader* header = freeLists[c]) {
            freeLists[c] = header->next;
            return reinterpret_cast<uint8_t*>(header) + headerSize;
        }
    }
    // A request of 5000 bytes falls in class 13 and takes 8192 bytes plus the header. Rounding up
    // lets a freed block serve a later request of its class whatever the exact size.
    const uint64_t total = static_cast<uint64_t>(headerSize) + (uint64_t{1} << c);
    package->budget.reserve(0, total);
    auto* base =
        static_cast<uint8_t*>(texgenAllocate(package->instance, static_cast<size_t>(total), alignment));
    if (base == nullptr) {
        return nullptr;
    }
    // Nothing is charged until the memory has been obtained, so a failed allocation leaves the
    // usage as it was.
    auto* header = reinterpret_cast<TexgenBlockHeader*>(base);
    header->next = nullptr;
    header->sizeClass = c;
    header->totalBytes = total;
    package->budget.charge(0, total);
    return base + headerSize;
}

// The block is only put on its class's free list and remains charged to the budget; usage falls
// when trim returns it to the allocator.
void TexgenBlockCache::free(void* block) {
    if (block == nullptr) {
        return;
    }
    TexgenBlockHeader* header = blockHeaderOf(*this, block);
    TexgenLockGuard guard(lock);
    header->next = freeLists[header->sizeClass];
    freeLists[header->sizeClass] = header;
}

void TexgenBlockCache::trim(bool one) {
    for (uint32_t c = 0; c < kTexgenBlockClasses; ++c) {
        for (;;) {
            TexgenBlockHeader* header = nullptr;
            {
                // Held just long enough to unlink one block, so the allocator, which may be a host
                // callback, runs without the lock.
                TexgenLockGuard guard(lock);
                header = freeLists[c];
                if (header != nullptr) {
                    freeLists[c] = header->next;
                }
            }
            if (header == nullptr) {
                break;
            }
            package->budget.discharge(0, header->totalBytes);
            // Must follow the discharge, which reads the byte count from the header being freed.
            texgenFree(package->instance, header);
            if (one) {
                return;
            }
        }
    }
}

// Reaches cached blocks only. A block still held by an image is not on a list, so images have to
// be released first.
void TexgenBlockCache::destroy() {
    trim(false);
}

uint32_t TexgenBlockCache::countCached() {
    TexgenLockGuard guard(lock);
    uint32_t count = 0;
    for (TexgenBlockHeader* list : freeLists) {
        for (TexgenBlockHeader* at = list; at != nullptr; at = at->next) {
            ++count;
        }
    }
    return count;
}

// ---- memory budget ----

void TexgenMemoryBudget::init(TexgenPackage* owner) {
    package = owner;
    for (int kind = 0; kind < kTexgenMemoryKinds; ++kind) {
        limits[kind] = kTexgenNoLimit;
        usage[kind] = 0;
    }
}

// All new limits are stored before any trimming starts, so whatever the trimming sets off already
// sees the complete new set.
void TexgenMemoryBudget::applyLimits(const TexgenSettings& settings, bool reportUnmet) {
    for (int kind = 0; kind < kTexgenMemoryKinds; ++kind) {
        limits[kind] = settings.memoryLimits[kind] == 0 ? kTexgenNoLimit : settings.memoryLimits[kind];
    }
    for (uint32_t kind = 0; kind < kTexgenMemoryKinds; ++kind) {
        if (usage[kind] > limits[kind]) {
            trimToLimit(kind, limits[kind], reportUnmet);
        }
    }
}

// Makes room ahead of an allocation: with a limit of 1000, usage of 900 and 300 bytes wanted, the
// target is 700. A request as large as the limit or larger gives target 0. The limit is soft,
// since nothing is returned and the cache allocates even when the target was missed.
void TexgenMemoryBudget::reserve(uint32_t kind, uint64_t bytes) {
    if (limits[kind] == kTexgenNoLimit || usage[kind] + bytes <= limits[kind]) {
        return;
    }
    trimToLimit(kind, limits[kind] > bytes ? limits[kind] - bytes : 0, true);
}

void TexgenMemoryBudget::charge(uint32_t kind, uint64_t bytes) {
    // Summed in 64 bits and held at the 32-bit maximum, so usage cannot wrap round to a small
    // value.
    const uint64_t sum = usage[kind] + bytes;
    usage[kind] = sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

void TexgenMemoryBudget::discharge(uint32_t kind, uint64_t bytes) {
    usage[kind] = usage[kind] > bytes ? static_cast<uint32_t>(usage[kind] - bytes) : 0;
}

namespace {

// Jobs come first so that any blocks their reclaiming returns to the cache are trimmed in the same
// pass.
void budgetTrimKindZero(TexgenPackage* package) {
    reclaimKernelJobs(package->instance, package);
    package->blockCache.trim(false);
}

} // namespace

void TexgenMemoryBudget::trimToLimit(uint32_t kind, uint64_t target, bool reportUnmet) {
    if (kind == 0) {
        budgetTrimKindZero(package);
    }
    if (usage[kind] <= target) {
        return;
    }
    const uint32_t flags = package->loopFlags.load(std::memory_order_relaxed);
    // Evicting can itself allocate and come back here through reserve. The flag makes such a
    // nested call skip eviction instead of recursing.
    if ((flags & kLoopEvicting) == 0) {
        package->loopFlags.fetch_or(kLoopEvicting, std::memory_order_relaxed);
        // With requests queued, or a target of at least 4096 bytes, the choice of results is left
        // to texgenEvict. Otherwise almost nothing may remain, so the result of every node not
        // marked in use is dropped.
        if (package->requests != nullptr || target >= 4096) {
            texgenEvict(package, kind, target);
        } else {
            for (uint32_t node = 0; node < package->nodeCount; ++node) {
                if ((package->nodes[node].inputCountAndFlags & kNodeInUse) == 0) {
                    texgenDropResult(package, node);
                }
            }
            // Dropped results leave their pixel blocks in the cache, still charged; a second trim
            // is needed before the usage goes down.
            if (kind == 0) {
                budgetTrimKindZero(package);
            }
        }
        package->loopFlags.fetch_and(~kLoopEvicting, std::memory_order_relaxed);
    }
    if (usage[kind] > target && reportUnmet) {
        if (auto budgetCallback =
                texgenCallback<TexgenBudgetCallback>(package->instance, kTexgenCallbackBudgetExceeded)) {
            budgetCallback(package, kind == 0 ? 0 : 16);
        }
    }
}

} // namespace vireo
