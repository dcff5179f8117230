/*
 * Turns the SDK allocator's blocks into aligned ones by over-allocating, choosing an aligned
 * address inside the raw block and recording the way back to the raw start just before it. Both
 * allocation paths end in the same header writer, so one set of free, move and size functions
 * serves them both. Reallocation takes a new block and copies into it; it never grows in place.
 */
#include "physics-sdk/foundation/AlignedMemory.h"

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

AlignedBlockHeader* alignedHeaderOf(const void* aligned) {
    return reinterpret_cast<AlignedBlockHeader*>(static_cast<unsigned char*>(const_cast<void*>(aligned)) -
                                                 kAlignedHeaderSize);
}

void* alignedRawOf(const void* aligned) {
    AlignedBlockHeader* header = alignedHeaderOf(aligned);
    return reinterpret_cast<unsigned char*>(header) - header->rawOffset;
}

void* alignedPlace(void* raw, unsigned char* header, size_t size) {
    AlignedBlockHeader record{static_cast<uint32_t>(size),
                              static_cast<uint32_t>(header - static_cast<unsigned char*>(raw))};
    std::memcpy(header, &record, sizeof(record));
    return header + kAlignedHeaderSize;
}

// A new block of size with the old block's first min(old size, size) bytes; the old raw block is freed.
void* alignedMove(void* old, void* fresh, size_t size) {
    const size_t oldSize = alignedHeaderOf(old)->size;
    // Copying the smaller of the two sizes keeps a shrinking move inside the new block and a
    // growing one inside the old.
    std::memcpy(fresh, old, oldSize < size ? oldSize : size);
    physicsFree(alignedRawOf(old));
    return fresh;
}

} // namespace

void* allocateAligned(size_t size, size_t alignment) {
    void* raw = physicsAllocate(size + alignment + kAlignedHeaderSize, 0);
    if (raw == nullptr) {
        return nullptr;
    }
    // Rounding down from the furthest candidate leaves at least 8 bytes before the result for the
    // header. With alignment 16 and raw at 0x1008, end is 0x1020, the header sits at 0x1018 and
    // rawOffset is 16. The mask needs a power-of-two alignment.
    const uintptr_t end = reinterpret_cast<uintptr_t>(raw) + alignment + kAlignedHeaderSize;
    auto* header = reinterpret_cast<unsigned char*>((end & ~(uintptr_t(alignment) - 1)) - kAlignedHeaderSize);
    return alignedPlace(raw, header, size);
}

void* reallocateAligned(void* old, size_t size, size_t alignment) {
    if (old == nullptr) {
        return nullptr;
    }
    void* fresh = allocateAligned(size, alignment);
    return fresh != nullptr ? alignedMove(old, fresh, size) : nullptr;
}

void freeAligned(void* aligned) {
    if (aligned != nullptr) {
        physicsFree(alignedRawOf(aligned));
    }
}

void* allocateAligned16(size_t size) {
    auto* raw = static_cast<unsigned char*>(physicsAllocate(size + 24, 0));
    if (raw == nullptr) {
        return nullptr;
    }
    // The low four bits as a signed value, -8 to 7: the aligned address lies 9 to 24 bytes after raw.
    int32_t n = static_cast<int32_t>(reinterpret_cast<uintptr_t>(raw) & 15u);
    if (n >= 8) {
        n -= 16;
    }
    // Subtracting n rounds raw to the nearest multiple of 16, and the caller's address is 16 past
    // that.
    return alignedPlace(raw, raw - n + 8, size);
}

void* reallocateAligned16(void* old, size_t size) {
    if (old == nullptr) {
        return nullptr;
    }
    void* fresh = allocateAligned16(size);
    return fresh != nullptr ? alignedMove(old, fresh, size) : nullptr;
}

void freeAligned16(void* aligned) {
    freeAligned(aligned);
}

void* physicsAllocateMember(size_t size, int32_t tag) {
    return physicsAllocate(size, tag);
}

void* physicsReallocateMember(void* pointer, size_t size) {
    return physicsReallocate(pointer, size);
}

size_t alignedBlockSize(const void* aligned) {
    return alignedHeaderOf(aligned)->size;
}

} // namespace vireo::physicssdk
