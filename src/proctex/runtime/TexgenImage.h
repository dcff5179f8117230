#pragma once
// Node results and kernel operands: reference-counted images whose pixels live in blocks of the
// package's block cache, the block cache itself (free lists by power-of-two size class) and the package's
// memory budget of five memory kinds, of which the block cache charges kind 0.

#include "proctex/kernels/KernelCall.h"
#include "proctex/runtime/TexgenSync.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPackage;

// The largest log2 side of an image, and the largest log2 pixel count: tiled coordinate words hold
// log2 width + log2 height + 8 bits.
inline constexpr uint32_t kTexgenMaxLog2Side = 15;
inline constexpr uint32_t kTexgenMaxLog2Pixels = kMaxTiledLog2Area;

// Images (the kernel library's TexgenImage records) from the instance's image pool.
//
// A record with no pixels and count 1; null when no record could be had, or a side is above
// kTexgenMaxLog2Side or the pixel count above 2^kTexgenMaxLog2Pixels.
TexgenImage* texgenImageCreate(TexgenInstance* instance, uint32_t log2Width, uint32_t log2Height,
                               uint8_t format);
void texgenImageRetain(TexgenImage* image);
// The last release returns owned pixels to the block cache and the record to its pool. Null and the
// shared empty image are ignored.
void texgenImageRelease(TexgenPackage* package, TexgenImage* image);
// Takes a block of the pixel byte size when the image has none; false when the block could not be had.
bool texgenImageAllocatePixels(TexgenPackage* package, TexgenImage* image);
void texgenImageAttachPixels(TexgenImage* image, void* pixels);

// The one image that stands for an absent kernel source (no pixels; retain and release leave it alone).
TexgenImage* texgenSharedEmptyImage();

// Size classes of the block cache: blocks for requests of up to 2^c bytes.
inline constexpr uint32_t kTexgenBlockClasses = 30;

struct TexgenBlockHeader;

struct TexgenBlockCache {
    TexgenPackage* package = nullptr;
    uint32_t headerSize = 0;
    TexgenLock lock;
    TexgenBlockHeader* freeLists[kTexgenBlockClasses] = {};

    void init(TexgenPackage* owner, uint32_t blockHeaderSize);
    // A block of at least size bytes; null for a size above 2^29 or when the allocation failed.
    void* allocate(size_t size, size_t alignment);
    void free(void* block);
    // Returns cached blocks to the allocator: all of them, or only the first found when one is set.
    void trim(bool one);
    void destroy();
    // Cached free blocks over all classes.
    uint32_t countCached();
};

struct TexgenMemoryBudget {
    TexgenPackage* package = nullptr;
    uint32_t limits[5] = {};
    uint32_t usage[5] = {};

    void init(TexgenPackage* owner);
    void applyLimits(const struct TexgenSettings& settings, bool reportUnmet);
    void reserve(uint32_t kind, uint64_t bytes);
    void charge(uint32_t kind, uint64_t bytes);
    void discharge(uint32_t kind, uint64_t bytes);
    void trimToLimit(uint32_t kind, uint64_t target, bool reportUnmet);
};

inline constexpr uint32_t kTexgenNoLimit = 0xFFFFFFFFu;

} // namespace vireo
