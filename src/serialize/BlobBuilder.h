#pragma once
// The relocatable-image transfer kind. It writes nested constant structures (animation and avatar data)
// into one byte block in which structures and arrays lie one after the other and refer to each other by
// 32-bit self-relative offsets, so the image can be copied, stored and used in place without fix-ups.
//
// Protocol of a structure's blob transfer: when hasPendingBlock() is set on entry, reserve the structure's
// block (its size, the structure, alignment 4); write each scalar at currentBlockBase(); for a pointer or
// array field call writeOffsetPointer(target present, 4) and transfer the target at once, so that it
// reserves its block exactly where the offset points; pop the block on exit when it was reserved on entry.

#include "core/containers/DynamicArray.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo {

// The targetMode that selects counted-array mode (every pointer field takes 8 bytes).
inline constexpr int32_t kBlobCountedArrayMode = -2;
// The alignment of the image's storage: the builder sets it on the caller's array.
inline constexpr size_t kBlobImageAlignment = 16;

struct BlobBlock {
    uint32_t position;    // image offset of the block
    uint32_t writeOffset; // bytes of the block already filled
    const void* source;   // the structure or array being written
    uint32_t size;
};

class BlobBuilder {
public:
    // image is the caller's; its size is the current image end. Its storage is 16-byte aligned from now on
    // and, as blocks are reserved, grows to exactly the image end.
    BlobBuilder(DynamicArray<uint8_t>* image, uint32_t flags, int32_t targetMode);
    BlobBuilder(const BlobBuilder&) = delete;
    BlobBuilder& operator=(const BlobBuilder&) = delete;

    bool isCountedArrayMode() const { return targetMode == kBlobCountedArrayMode; }

    // Appends a zero-filled block of size bytes at the image end rounded up to alignment (a power of two)
    // and makes it the top block.
    void reserveBlock(uint32_t size, const void* source, uint32_t alignment);
    // Where the next field of the top block goes; 0 without a block.
    uint32_t currentBlockBase() const;
    // Writes the offset field of a pointer: the distance to the image end rounded up to alignment (where
    // the target's block will be reserved next), or 0 when the target is absent.
    void writeOffsetPointer(bool present, uint32_t alignment);
    // Stores a 32-bit value at an image position.
    void storeOffset(uint32_t position, uint32_t value);
    // Writes a scalar of the top block at currentBlockBase() and advances by its size.
    template <typename T> void writeScalar(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "scalars are plain values");
        writeBytes(&value, sizeof(T));
    }
    void writeBytes(const void* bytes, uint32_t count);
    // Skips count bytes of the top block (left zero).
    void skipBytes(uint32_t count);
    // Ends the top block.
    void popBlock();

    bool hasPendingBlock() const { return pendingBlock != 0; }
    size_t blockDepth() const { return blocks.size(); }
    const BlobBlock* topBlock() const { return blocks.empty() ? nullptr : &blocks.back(); }
    uint32_t getFlags() const { return flags; }
    DynamicArray<uint8_t>* getImage() const { return image; }

private:
    // True when count bytes fit in the top block from its write offset on (reported otherwise).
    bool checkTopBlockRoom(uint32_t count, int line);

    uint32_t flags;
    DynamicArray<uint8_t>* image;
    int32_t targetMode;
    uint8_t pendingBlock = 1;
    DynamicArray<BlobBlock> blocks;
};

} // namespace vireo
