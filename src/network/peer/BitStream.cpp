// The bit stream: growth, bit-level writes and reads, typed and packed values.
#include "network/peer/BitStream.h"

#include "network/peer/PeerFoundation.h"

#include <algorithm>
#include <arpa/inet.h>
#include <new>

namespace vireo {

namespace {

// Growth doubles up to this many bits, then grows by it.
constexpr uint64_t kBitStreamGrowthStepBits = 1048576;

// Keeps the count high bits of a byte: for 3, 0xFF << 5 is 0x1FE0, which the cast cuts to 0xE0.
// The count must not exceed 8, or the shift would be negative.
uint8_t bitStreamTopBitsMask(uint32_t count) {
    return uint8_t(0xFFu << (8 - count));
}

} // namespace

// Network order is big-endian, so htonl leaves a number unchanged only on a big-endian host. The
// answer is worked out once and kept.
bool hostIsBigEndian() {
    static const bool bigEndian = htonl(12345) == 12345;
    return bigEndian;
}

// The two ranges must not overlap: reversing {a, b} onto itself would write b over a before a is
// read. reverseInPlace is the one for a single buffer.
void copyReversed(const uint8_t* source, uint8_t* destination, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        destination[i] = source[n - 1 - i];
    }
}

void reverseInPlace(uint8_t* buffer, size_t n) {
    // Each pass swaps a mirrored pair, so going past n / 2 would swap them back. With an odd n the
    // middle byte stays where it is.
    for (size_t i = 0; i < n / 2; ++i) {
        const uint8_t kept = buffer[i];
        buffer[i] = buffer[n - 1 - i];
        buffer[n - 1 - i] = kept;
    }
}

// ---- construction ----

BitStream::BitStream() : bitsAllocated(kInlineBytes * 8), data(inlineBuffer) {}

// A request that fits the inline buffer keeps the whole inline capacity; only a larger one costs
// an allocation.
BitStream::BitStream(uint32_t initialBytes) : bitsAllocated(kInlineBytes * 8), data(inlineBuffer) {
    if (initialBytes > kInlineBytes) {
        data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(initialBytes));
        bitsAllocated = initialBytes * 8;
    }
}

// Without a copy the stream only views the caller's bytes, which must outlive it or its first
// write, when reserveBits makes an owned copy. In both modes the bytes count as already written,
// so they can be read at once.
BitStream::BitStream(const uint8_t* bytes, uint32_t length, bool copy)
    : bitsUsed(length * 8), bitsAllocated(length * 8), ownsData(copy) {
    if (!copy) {
        data = const_cast<uint8_t*>(bytes);
        return;
    }
    if (length == 0) {
        // No data yet: the first write grows from the inline buffer.
        data = inlineBuffer;
        bitsAllocated = 0;
    } else if (length <= kInlineBytes) {
        data = inlineBuffer;
        // The initializer counted only the bytes passed in; the inline buffer has more room, and
        // recording it lets later appends go on without growing.
        bitsAllocated = kInlineBytes * 8;
        std::memcpy(data, bytes, length);
    } else {
        data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(length));
        std::memcpy(data, bytes, length);
    }
}

BitStream::~BitStream() {
    if (onHeap()) {
        VIREO_PEER_FREE(data);
    }
}

// The block handed out belongs to the caller, and one is requested even for an empty stream. The
// return value counts bits, not bytes: 12 bits written give a 2-byte block and the result 12.
uint32_t BitStream::copyOut(uint8_t** out) const {
    const uint32_t bytes = getBytesUsed();
    *out = static_cast<uint8_t*>(VIREO_PEER_ALLOC(bytes));
    if (bytes > 0) {
        std::memcpy(*out, data, bytes);
    }
    return bitsUsed;
}

void BitStream::zeroFillToBytes(uint32_t bytes) {
    if (getBytesUsed() >= bytes) {
        return;
    }
    // Aligning comes first so that the fill starts on a byte boundary and the count of added bytes
    // is exact. A stream that already has the requested length returned above, without being
    // aligned.
    alignWrite();
    const uint32_t added = bytes - getBytesUsed();
    reserveBits(added * 8);
    std::memset(data + getBytesUsed(), 0, added);
    bitsUsed = bytes * 8;
}

// A viewing stream becomes an owning copy before it is written.
void BitStream::takeOwnership() {
    // The size comes from the capacity, not from the bits used, and is rounded up to whole bytes.
    const uint32_t bytes = (bitsAllocated + 7) / 8;
    const uint8_t* viewed = data;
    if (bytes <= kInlineBytes) {
        data = inlineBuffer;
        bitsAllocated = kInlineBytes * 8;
    } else {
        data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(bytes));
    }
    if (bytes > 0) {
        std::memcpy(data, viewed, bytes);
    }
    ownsData = true;
}

// Every write calls this before touching the data. It may move the buffer, so addresses into it
// must be taken afterwards. It ensures capacity only; advancing bitsUsed is left to the writer.
void BitStream::reserveBits(uint32_t n) {
    if (!ownsData) {
        takeOwnership();
    }
    const uint64_t needed = uint64_t(bitsUsed) + n;
    // Leaves room for one growth step below the 32-bit limit, so that the capacity computed below
    // still fits bitsAllocated.
    if (needed > 0xFFFFFFFFull - kBitStreamGrowthStepBits) {
        peerAllocationHooks().outOfMemory(__FILE__, __LINE__);
        throw std::bad_alloc();
    }
    // An empty capacity always grows: its last covered byte would otherwise wrap to the largest number.
    if (needed == 0 || (bitsAllocated != 0 && (needed - 1) / 8 <= (uint64_t(bitsAllocated) - 1) / 8)) {
        // The capacity need not be a multiple of 8. With 2 bits allocated and 3 needed, both end
        // in byte 0, which exists already, so only the recorded number rises to 3.
        if (needed > bitsAllocated) {
            bitsAllocated = uint32_t(needed);
        }
        return;
    }
    // 1,000 needed bits give a capacity of 2,000; 2,000,000 give 3,048,576. Small streams thus
    // reallocate rarely, and large ones don't double their memory.
    const uint64_t capacity =
        needed <= kBitStreamGrowthStepBits ? needed * 2 : needed + kBitStreamGrowthStepBits;
    const uint64_t byteSize = (capacity + 7) / 8;
    // While the new size still fits, the inline buffer stays in use and only the recorded capacity
    // changes. This happens after an empty copy, which starts in the inline buffer with capacity
    // 0.
    if (data == inlineBuffer) {
        if (byteSize > kInlineBytes) {
            auto* grown = static_cast<uint8_t*>(VIREO_PEER_ALLOC(size_t(byteSize)));
            std::memcpy(grown, inlineBuffer, (uint64_t(bitsAllocated) + 7) / 8);
            data = grown;
        }
    } else {
        // Only an owned heap block can get here, since a view was copied above. The result is
        // checked before data is replaced, so a failure leaves the member pointing at the old
        // block.
        auto* grown = static_cast<uint8_t*>(peerReallocate(data, size_t(byteSize), __FILE__, __LINE__));
        if (grown == nullptr) {
            peerAllocationHooks().outOfMemory(__FILE__, __LINE__);
            throw std::bad_alloc();
        }
        data = grown;
    }
    if (capacity > bitsAllocated) {
        bitsAllocated = uint32_t(capacity);
    }
}

// ---- writing ----

void BitStream::appendZeroBit() {
    reserveBits(1);
    // The first bit of a byte assigns the whole byte, because fresh memory may hold anything. This
    // keeps the rule that the unused low bits of the last byte are zero, on which the later ORs
    // depend.
    if ((bitsUsed & 7) == 0) {
        data[bitsUsed >> 3] = 0;
    }
    ++bitsUsed;
}

void BitStream::appendOneBit() {
    reserveBits(1);
    const uint32_t offset = bitsUsed & 7;
    if (offset == 0) {
        data[bitsUsed >> 3] = 0x80;
    } else {
        data[bitsUsed >> 3] |= uint8_t(0x80u >> offset);
    }
    ++bitsUsed;
}

// Bits go in from the high end of each byte. alignRight matters only for a last partial byte: it
// says that its bits sit at the low end of the source byte. For n = 3 and a source byte of 0x05,
// the shift by 5 gives 0xA0, and the bits 101 are appended.
void BitStream::appendBits(const uint8_t* source, uint32_t n, bool alignRight) {
    if (n == 0) {
        return;
    }
    reserveBits(n);
    if ((bitsUsed & 7) == 0 && (n & 7) == 0) {
        std::memcpy(data + (bitsUsed >> 3), source, n >> 3);
        bitsUsed += n;
        return;
    }
    uint32_t remaining = n;
    while (remaining > 0) {
        uint8_t byte = *source++;
        const uint32_t take = remaining >= 8 ? 8 : remaining;
        if (take < 8) {
            if (alignRight) {
                byte = uint8_t(byte << (8 - take));
            }
            // Bits beyond the new write offset stay zero: later appends OR theirs in.
            byte &= bitStreamTopBitsMask(take);
        }
        const uint32_t offset = bitsUsed & 7;
        uint8_t* at = data + (bitsUsed >> 3);
        if (offset == 0) {
            *at = byte;
        } else {
            *at |= uint8_t(byte >> offset);
            // At offset 5 a full byte puts its top 3 bits into the current byte and its other 5
            // into the next. The next byte is assigned, not ORed, which clears what was there; it
            // is left untouched when the bits fit the current one.
            if (take > 8 - offset) {
                at[1] = uint8_t(byte << (8 - offset));
            }
        }
        bitsUsed += take;
        remaining -= take;
    }
}

void BitStream::appendBytes(const void* source, uint32_t n) {
    if (n == 0) {
        return;
    }
    if ((bitsUsed & 7) != 0) {
        appendBits(static_cast<const uint8_t*>(source), n * 8, true);
        return;
    }
    reserveBits(n * 8);
    std::memcpy(data + (bitsUsed >> 3), source, n);
    bitsUsed += n * 8;
}

void BitStream::alignAndAppendBytes(const void* source, uint32_t n) {
    alignWrite();
    appendBytes(source, n);
}

// The write position must be on a byte boundary, here and in the two methods below: the store
// replaces whole bytes and would wipe bits already written to a partial one.
void BitStream::putByteAligned(uint8_t value) {
    reserveBits(8);
    data[bitsUsed >> 3] = value;
    bitsUsed += 8;
}

void BitStream::putUint16Aligned(uint16_t value) {
    reserveBits(16);
    // High byte first whatever the host's order: 0x1234 is stored as 0x12, 0x34. The address is
    // taken after reserveBits, which may have moved the buffer.
    uint8_t* at = data + (bitsUsed >> 3);
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
    bitsUsed += 16;
}

void BitStream::putUint32Aligned(uint32_t value) {
    reserveBits(32);
    uint8_t* at = data + (bitsUsed >> 3);
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
    bitsUsed += 32;
}

// Appends at most n bits and stops quietly when the source runs out; the source's read position
// advances by what was taken. With both sides aligned, 20 bits go as 2 copied bytes and 4 single
// bits.
void BitStream::appendBitsFrom(BitStream& source, uint32_t n) {
    if ((bitsUsed & 7) == 0 && (source.readOffset & 7) == 0) {
        const uint32_t wholeBytes = std::min(n, source.unreadBits()) / 8;
        if (wholeBytes > 0) {
            appendBytes(source.data + (source.readOffset >> 3), wholeBytes);
            source.readOffset += wholeBytes * 8;
            n -= wholeBytes * 8;
        }
    }
    while (n > 0 && source.unreadBits() > 0) {
        appendFlag(source.takeBit());
        --n;
    }
}

// Puts a value's bytes on the stream in big-endian order, so hosts of either order can exchange
// it. Blocks of up to 64 bytes are reversed on the stack, larger ones in a temporary allocation.
// takeReversedBlock is the counterpart.
void BitStream::appendReversedBlock(const uint8_t* bytes, uint32_t n) {
    if (hostIsBigEndian()) {
        appendBits(bytes, n * 8, true);
        return;
    }
    uint8_t reversed[64];
    uint8_t* scratch = n <= sizeof(reversed) ? reversed : static_cast<uint8_t*>(VIREO_PEER_ALLOC(n));
    copyReversed(bytes, scratch, n);
    appendBits(scratch, n * 8, true);
    if (scratch != reversed) {
        VIREO_PEER_FREE(scratch);
    }
}

// Drops filler bytes from the end of the image, one 1 bit for each; the first other byte writes a
// 0 bit and then everything up to and including it. Unsigned {0x12, 0x34, 0, 0} becomes 1, 1, 0
// and 16 bits, 19 in all. bits must be at least 8, or k - 1 wraps.
void BitStream::appendPacked(const uint8_t* image, uint32_t bits, bool unsignedData) {
    const uint32_t k = bits / 8;
    const uint8_t match = unsignedData ? 0x00 : 0xFF;
    for (uint32_t n = k - 1; n >= 1; --n) {
        if (image[n] == match) {
            appendOneBit();
            continue;
        }
        appendZeroBit();
        appendBits(image, 8 * (n + 1), true);
        return;
    }
    // Only byte 0 is left. If its high nibble is filler too, a 1 bit and the low nibble suffice:
    // {0x05, 0, 0, 0} takes four 1 bits and 0101, 8 bits in all.
    const bool shortNibble = unsignedData ? image[0] <= 0x0F : image[0] >= 0xF0;
    if (shortNibble) {
        appendOneBit();
        appendBits(image, 4, true);
    } else {
        appendZeroBit();
        appendBits(image, 8, true);
    }
}

void BitStream::appendPackedUint32(uint32_t value) {
    const uint8_t image[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    appendPacked(image, 32, true);
}

// ---- reading ----

bool BitStream::takeFlag(bool* out) {
    if (unreadBits() == 0) {
        return false;
    }
    *out = takeBit();
    return true;
}

// Reads all n bits or none: too few unread bits, or n = 0, return false with the read position
// unchanged. alignRight must match the value used when writing, or a last partial byte comes out
// shifted.
bool BitStream::takeBits(uint8_t* destination, uint32_t n, bool alignRight) {
    if (n == 0 || n > unreadBits()) {
        return false;
    }
    if ((readOffset & 7) == 0 && (n & 7) == 0) {
        std::memcpy(destination, data + (readOffset >> 3), n >> 3);
        readOffset += n;
        return true;
    }
    std::memset(destination, 0, (n + 7) / 8);
    uint32_t remaining = n;
    while (remaining > 0) {
        const uint32_t offset = readOffset & 7;
        const uint8_t* at = data + (readOffset >> 3);
        const uint32_t take = remaining >= 8 ? 8 : remaining;
        uint8_t byte = uint8_t(at[0] << offset);
        // The next byte is read only when the bits wanted cross into it, so a read ending in the
        // last byte doesn't touch memory beyond. Taking 4 bits at offset 6 joins 2 bits from each
        // byte.
        if (offset > 0 && take > 8 - offset) {
            byte |= uint8_t(at[1] >> (8 - offset));
        }
        if (take < 8) {
            // Only the bits read: nothing past the written end is passed on.
            byte &= bitStreamTopBitsMask(take);
            if (alignRight) {
                byte = uint8_t(byte >> (8 - take));
            }
        }
        *destination++ = byte;
        readOffset += take;
        remaining -= take;
    }
    return true;
}

bool BitStream::takeBytes(void* destination, uint32_t n) {
    // Compared in 64 bits: for n = 0x20000000 the product would wrap to 0 in 32 bits and pass the
    // test.
    if (uint64_t(n) * 8 > unreadBits()) {
        return false;
    }
    if ((readOffset & 7) != 0) {
        return takeBits(static_cast<uint8_t*>(destination), n * 8, true);
    }
    if (n > 0) {
        std::memcpy(destination, data + (readOffset >> 3), n);
    }
    readOffset += n * 8;
    return true;
}

bool BitStream::alignAndTakeBytes(void* destination, uint32_t n) {
    if (n == 0) {
        return false;
    }
    // The alignment stays in effect even if the size test below then fails.
    alignRead();
    // In 64 bits: 8n wraps in 32 for a count read from outside.
    if (uint64_t(n) * 8 > unreadBits()) {
        return false;
    }
    std::memcpy(destination, data + (readOffset >> 3), n);
    readOffset += n * 8;
    return true;
}

// The read position must be on a byte boundary, as for the two methods below: the offset within
// the byte is ignored.
bool BitStream::getByteAligned(uint8_t* out) {
    if (unreadBits() < 8) {
        return false;
    }
    *out = data[readOffset >> 3];
    readOffset += 8;
    return true;
}

bool BitStream::getUint16Aligned(uint16_t* out) {
    if (unreadBits() < 16) {
        return false;
    }
    const uint8_t* at = data + (readOffset >> 3);
    *out = uint16_t((at[0] << 8) | at[1]);
    readOffset += 16;
    return true;
}

bool BitStream::getUint32Aligned(uint32_t* out) {
    if (unreadBits() < 32) {
        return false;
    }
    const uint8_t* at = data + (readOffset >> 3);
    *out = (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
    readOffset += 32;
    return true;
}

bool BitStream::takeReversedBlock(uint8_t* bytes, uint32_t n) {
    if (hostIsBigEndian()) {
        return takeBits(bytes, n * 8, true);
    }
    uint8_t read[64];
    uint8_t* scratch = n <= sizeof(read) ? read : static_cast<uint8_t*>(VIREO_PEER_ALLOC(n));
    const bool ok = takeBits(scratch, n * 8, true);
    // The caller's bytes are written only after a complete read; on failure they keep their old
    // content.
    if (ok) {
        copyReversed(scratch, bytes, n);
    }
    if (scratch != read) {
        VIREO_PEER_FREE(scratch);
    }
    return ok;
}

// Mirrors appendPacked, so bits and unsignedData must equal the writer's. On failure, flags
// already read stay consumed and some destination bytes may be filled.
bool BitStream::takePacked(uint8_t* destination, uint32_t bits, bool unsignedData) {
    const uint32_t k = bits / 8;
    const uint8_t match = unsignedData ? 0x00 : 0xFF;
    bool bit = false;
    for (uint32_t n = k - 1; n >= 1; --n) {
        if (!takeFlag(&bit)) {
            return false;
        }
        if (!bit) {
            // Fills bytes 0 to n only; the bytes above n already got their filler in earlier
            // passes.
            return takeBits(destination, 8 * (n + 1), true);
        }
        destination[n] = match;
    }
    if (!takeFlag(&bit)) {
        return false;
    }
    if (bit) {
        if (!takeBits(destination, 4, true)) {
            return false;
        }
        // The 4 bits arrive in the low half; the high half is restored as 0 for unsigned data and
        // as 0xF0 otherwise.
        destination[0] |= uint8_t(match & 0xF0);
        return true;
    }
    return takeBits(destination, 8, true);
}

bool BitStream::takePackedUint32(uint32_t* out) {
    uint8_t image[4];
    if (!takePacked(image, 32, true)) {
        return false;
    }
    *out = (uint32_t(image[0]) << 24) | (uint32_t(image[1]) << 16) | (uint32_t(image[2]) << 8) | image[3];
    return true;
}

} // namespace vireo
