/*
 * Appends blocks to the end of a caller's byte array and fills the top one field by field. Blocks
 * are remembered by image position, not by address, because a reservation can move the storage.
 * Reserving pushes a block and popping returns to the enclosing one, which continues at its own
 * write offset. A pointer's offset is written before its target exists, so the target must be the
 * next block reserved, with the same alignment. A write that does not fit its block is reported
 * and dropped.
 */
#include "serialize/BlobBuilder.h"

#include "core/log/Log.h"

namespace vireo {

namespace {

// end rounded up to a multiple of alignment (a power of two), in a width that cannot wrap.
uint64_t blobAlignUp(uint64_t end, uint32_t alignment) {
    const uint64_t mask = alignment > 0 ? static_cast<uint64_t>(alignment) - 1 : 0;
    return (end + mask) & ~mask;
}

void blobReport(const char* message, int line) {
    reportDiagnostic(message, nullptr, __FILE__, line, kDiagnosticError, 0, 0);
}

} // namespace

BlobBuilder::BlobBuilder(DynamicArray<uint8_t>* imageBytes, uint32_t transferFlags, int32_t mode)
    : flags(transferFlags), image(imageBytes), targetMode(mode),
      blocks(imageBytes != nullptr ? imageBytes->label() : kMemLabelDefault) {
    if (image != nullptr) {
        image->setAlignment(kBlobImageAlignment);
    }
}

void BlobBuilder::reserveBlock(uint32_t size, const void* source, uint32_t alignment) {
    // With an image of 10 bytes and an alignment of 4 the block starts at 12, and a size of 20
    // makes the new end 32.
    const uint64_t position = blobAlignUp(image->size(), alignment);
    const uint64_t newEnd = position + size;
    if (newEnd > DynamicArray<uint8_t>::kCapacityMask) {
        throwDynamicArrayLengthError();
    }
    blocks.pushBack(BlobBlock{static_cast<uint32_t>(position), 0, source, size});
    // Storage of exactly the new end (the array would otherwise grow geometrically), zero-filled; storage
    // the array does not own is copied first.
    image->reserve(static_cast<size_t>(newEnd));
    image->resize(static_cast<size_t>(newEnd));
    // The structure now has its block, so its own transfer must not reserve another.
    pendingBlock = 0;
}

uint32_t BlobBuilder::currentBlockBase() const {
    if (blocks.empty()) {
        return 0;
    }
    const BlobBlock& top = blocks.back();
    return top.position + top.writeOffset;
}

bool BlobBuilder::checkTopBlockRoom(uint32_t count, int line) {
    if (blocks.empty()) {
        blobReport("Blob image: a field was written with no block reserved", line);
        return false;
    }
    const BlobBlock& top = blocks.back();
    if (static_cast<uint64_t>(top.writeOffset) + count > top.size) {
        blobReport("Blob image: a field was written past the end of its block", line);
        return false;
    }
    return true;
}

void BlobBuilder::writeOffsetPointer(bool present, uint32_t alignment) {
    pendingBlock = present ? 1 : 0;
    // In counted-array mode the field advances by 8 bytes but just the first 4 are written; the
    // rest stay zero from the reservation.
    const uint32_t fieldBytes = isCountedArrayMode() ? 8u : 4u;
    if (!checkTopBlockRoom(fieldBytes, __LINE__)) {
        return;
    }
    const uint32_t base = currentBlockBase();
    const uint64_t target = blobAlignUp(image->size(), alignment);
    // The distance counts from the field itself: a field at 8 and an image end of 30 give a target
    // of 32 and an offset of 24.
    const uint32_t offset = present ? static_cast<uint32_t>(target - base) : 0u;
    std::memcpy(image->data() + base, &offset, 4);
    blocks.back().writeOffset += fieldBytes;
}

void BlobBuilder::storeOffset(uint32_t position, uint32_t value) {
    if (static_cast<uint64_t>(position) + 4 > image->size()) {
        blobReport("Blob image: an offset was stored outside the image", __LINE__);
        return;
    }
    std::memcpy(image->data() + position, &value, 4);
}

void BlobBuilder::writeBytes(const void* bytes, uint32_t count) {
    if (count == 0) {
        return;
    }
    if (!checkTopBlockRoom(count, __LINE__)) {
        return;
    }
    std::memcpy(image->data() + currentBlockBase(), bytes, count);
    blocks.back().writeOffset += count;
}

void BlobBuilder::skipBytes(uint32_t count) {
    if (!checkTopBlockRoom(count, __LINE__)) {
        return;
    }
    blocks.back().writeOffset += count;
}

void BlobBuilder::popBlock() {
    if (blocks.empty()) {
        blobReport("Blob image: a block was ended that was never reserved", __LINE__);
        return;
    }
    blocks.popBack();
}

} // namespace vireo
