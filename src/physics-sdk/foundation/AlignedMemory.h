#pragma once
// Blocks whose start is aligned to a power of two, carved out of the SDK allocator's unaligned blocks: an
// 8-byte header (the usable size and the raw block) lies immediately in front of the aligned address,
// which is all the caller sees. A failed raw allocation returns null and writes nothing; it is not
// reported here (the allocator reports).

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// The 8-byte header in front of an aligned address: the usable size and where the raw block starts, kept
// as the distance back from the header (a raw pointer would not fit in 32 bits on this platform).
struct AlignedBlockHeader {
    uint32_t size;
    uint32_t rawOffset;
};
inline constexpr size_t kAlignedHeaderSize = sizeof(AlignedBlockHeader);

void* allocateAligned(size_t size, size_t alignment);
// Null for a null old block or a failed allocation (the old block then stays valid).
void* reallocateAligned(void* old, size_t size, size_t alignment);
void freeAligned(void* aligned);
void* allocateAligned16(size_t size);
void* reallocateAligned16(void* old, size_t size);
void freeAligned16(void* aligned);
// The member-call forms of the allocator's allocate and reallocate.
void* physicsAllocateMember(size_t size, int32_t tag);
void* physicsReallocateMember(void* pointer, size_t size);
// The usable size stored in an aligned block's header.
size_t alignedBlockSize(const void* aligned);

} // namespace vireo::physicssdk
