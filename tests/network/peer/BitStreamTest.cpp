// The bit stream: bit order within bytes, partial-byte writes and reads either aligned, typed big-endian
// values across byte boundaries, packed integers (unsigned and signed) with their exact bit counts, inline
// and heap storage and growth, zero fill, aligned reads that round the offset first, and the two mended
// faults: a copy of zero bytes that left the first write without storage, and a byte count whose bit
// count wrapped in 32 bits.
#include "network/peer/BitStream.h"

#include "network/peer/PeerFoundation.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

// The used bit count, not the byte's size, ends reading: 1, 0, 1 gives 1010 0000 = 0xA0, and the
// fourth take fails although five padding bits remain in that byte.
TEST(BitStreamTest, FirstBitOfEveryByteIsItsMostSignificant) {
    BitStream stream;
    stream.appendOneBit();
    stream.appendZeroBit();
    stream.appendOneBit();
    EXPECT_EQ(stream.getBitsUsed(), 3u);
    EXPECT_EQ(stream.getData()[0], 0xA0);
    bool bit = false;
    ASSERT_TRUE(stream.takeFlag(&bit));
    EXPECT_TRUE(bit);
    ASSERT_TRUE(stream.takeFlag(&bit));
    EXPECT_FALSE(bit);
    ASSERT_TRUE(stream.takeFlag(&bit));
    EXPECT_TRUE(bit);
    EXPECT_FALSE(stream.takeFlag(&bit));
}

TEST(BitStreamTest, PartialBytesTravelRightOrLeftAligned) {
    BitStream stream;
    // Right alignment takes the low bits of the source byte, so 3 bits of 0x05 are 101; left
    // alignment takes the high ones, so 2 bits of 0xC0 are 11. Together they make 10111 followed
    // by zeros, 0xB8.
    const uint8_t five = 0x05;
    stream.appendBits(&five, 3, true);
    EXPECT_EQ(stream.getData()[0], 0xA0); // 101 at the top
    const uint8_t high = 0xC0;
    stream.appendBits(&high, 2, false); // 11 after it
    EXPECT_EQ(stream.getData()[0], 0xB8);
    uint8_t out = 0;
    ASSERT_TRUE(stream.takeBits(&out, 3, true));
    EXPECT_EQ(out, 0x05);
    ASSERT_TRUE(stream.takeBits(&out, 2, false));
    EXPECT_EQ(out, 0xC0);
    EXPECT_FALSE(stream.takeBits(&out, 1, true));
    // A read of zero bits reports failure, so a caller cannot treat it as a harmless no-op.
    EXPECT_FALSE(stream.takeBits(&out, 0, true));
}

TEST(BitStreamTest, TypedValuesAreBigEndianAcrossByteBoundaries) {
    BitStream stream;
    stream.appendValue(uint16_t(0x1234));
    EXPECT_EQ(stream.getData()[0], 0x12);
    EXPECT_EQ(stream.getData()[1], 0x34);
    BitStream shifted;
    // Three leading bits push every later value off the byte boundary, so each byte is split
    // across two. The values are read in the order they were written, since the stream holds no
    // type marks.
    const uint8_t prefix = 0x05;
    shifted.appendBits(&prefix, 3, true);
    shifted.appendValue(uint32_t(0xDEADBEEF));
    shifted.appendValue(uint64_t(0x0102030405060708ull));
    shifted.appendValue(-2.5f);
    uint8_t readPrefix = 0;
    uint32_t word = 0;
    uint64_t wide = 0;
    float real = 0;
    ASSERT_TRUE(shifted.takeBits(&readPrefix, 3, true));
    ASSERT_TRUE(shifted.takeValue(&word));
    ASSERT_TRUE(shifted.takeValue(&wide));
    ASSERT_TRUE(shifted.takeValue(&real));
    EXPECT_EQ(word, 0xDEADBEEFu);
    EXPECT_EQ(wide, 0x0102030405060708ull);
    EXPECT_EQ(real, -2.5f);
    // All 131 bits (3 + 32 + 64 + 32) are consumed by now.
    EXPECT_FALSE(shifted.takeValue(&word));
}

// The unsigned form tests the value's bytes from the least significant up. Each zero byte costs
// one 1 bit; the first other byte costs a 0 bit, and it and the rest follow whole. If only the top
// byte is left, a flag tells whether its high nibble is zero and 4 or 8 bits follow. So 0x00050000
// takes 1 + 1 + 1 + 16 = 19 bits, 0x1A000000 takes 3 + 1 + 8 = 12, and 5 takes 1 + 32 = 33.
TEST(BitStreamTest, PackedIntegersHaveTheirExactForms) {
    struct PackedCase {
        uint32_t value;
        uint32_t bits;
    };
    const PackedCase cases[] = {{0, 8},           {0x05000000, 8}, {0x000000FF, 33}, {5, 33},
                                {0x00050000, 19}, {0x0A000000, 8}, {0x1A000000, 12}, {0xFFFFFFFF, 33}};
    for (const PackedCase& c : cases) {
        BitStream stream;
        stream.appendPackedUint32(c.value);
        EXPECT_EQ(stream.getBitsUsed(), c.bits) << std::hex << c.value;
        // Starts at a value none of the cases holds, so a read that leaves it untouched fails even
        // for the case 0.
        uint32_t back = 1;
        ASSERT_TRUE(stream.takePackedUint32(&back));
        EXPECT_EQ(back, c.value);
    }
    BitStream zero;
    zero.appendPackedUint32(0);
    // Three flags for zero bytes, one for the zero high nibble, then the nibble 0: 1111 0000.
    EXPECT_EQ(zero.getData()[0], 0xF0);
    // Signed -1: all bytes match 0xFF, then the nibble 0xF.
    BitStream minusOne;
    const int32_t value = -1;
    minusOne.appendPacked(reinterpret_cast<const uint8_t*>(&value), 32, false);
    EXPECT_EQ(minusOne.getBitsUsed(), 8u);
    EXPECT_EQ(minusOne.getData()[0], 0xFF);
    int32_t back = 0;
    ASSERT_TRUE(minusOne.takePacked(reinterpret_cast<uint8_t*>(&back), 32, false));
    EXPECT_EQ(back, -1);
    // A view of zero bytes has not even the first flag to read.
    BitStream truncated(minusOne.getData(), 0, false);
    EXPECT_FALSE(truncated.takePacked(reinterpret_cast<uint8_t*>(&back), 32, false));
}

TEST(BitStreamTest, CopiedInputStaysInlineUpTo256Bytes) {
    std::vector<uint8_t> bytes(257, 0x5A);
    BitStream inlineCopy(bytes.data(), 256, true);
    EXPECT_TRUE(inlineCopy.usesInlineBuffer());
    EXPECT_EQ(inlineCopy.getBitsAllocated(), 2048u);
    BitStream heapCopy(bytes.data(), 257, true);
    EXPECT_FALSE(heapCopy.usesInlineBuffer());
    EXPECT_EQ(heapCopy.getData()[256], 0x5A);
    // Without a copy the stream points at the caller's memory, which must outlive it.
    BitStream view(bytes.data(), 257, false);
    EXPECT_EQ(view.getData(), bytes.data());
}

TEST(BitStreamTest, GrowthKeepsEveryWrittenBit) {
    BitStream stream;
    // 5000 bits need 625 bytes, more than the 256 held inline, so the bits written before the move
    // to the heap must be carried over.
    for (uint32_t i = 0; i < 5000; ++i) {
        stream.appendFlag((i * 7) % 3 == 0);
    }
    EXPECT_FALSE(stream.usesInlineBuffer());
    for (uint32_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(stream.takeBit(), (i * 7) % 3 == 0) << i;
    }
    BitStream big;
    std::vector<uint8_t> block(300000, 0x11);
    big.appendBytes(block.data(), uint32_t(block.size()));
    // The second block has to grow storage that already holds 300000 bytes; the last byte checked
    // lies at its far end.
    big.appendBytes(block.data(), uint32_t(block.size()));
    EXPECT_EQ(big.getBytesUsed(), 600000u);
    EXPECT_EQ(big.getData()[599999], 0x11);
}

TEST(BitStreamTest, ZeroFillRoundsUpThenAppendsZeroBytes) {
    BitStream stream;
    const uint8_t bits = 0xFF;
    stream.appendBits(&bits, 8, true);
    stream.appendBits(&bits, 2, false);
    // Ten bits are used: they round up to 16, then two zero bytes reach the 4 asked for. The two
    // ones at the top of the second byte survive as 0xC0.
    stream.zeroFillToBytes(4);
    EXPECT_EQ(stream.getBitsUsed(), 32u);
    EXPECT_EQ(stream.getData()[1], 0xC0);
    EXPECT_EQ(stream.getData()[2], 0x00);
    EXPECT_EQ(stream.getData()[3], 0x00);
    // A target below the present length leaves the stream as it is; it never shortens.
    stream.zeroFillToBytes(2);
    EXPECT_EQ(stream.getBitsUsed(), 32u);
}

TEST(BitStreamTest, AlignedReadRoundsTheOffsetEvenWhenItFails) {
    const uint8_t bytes[2] = {0xAB, 0xCD};
    BitStream stream(bytes, 2, false);
    // From bit 3 the offset rounds up to 8, leaving one byte where two are asked for. The failed
    // call keeps the rounded offset, so the next read starts at the second byte, 0xCD, and not at
    // bit 3.
    stream.skipBits(3);
    uint8_t out[4];
    EXPECT_FALSE(stream.alignAndTakeBytes(out, 2));
    EXPECT_EQ(stream.getReadOffset(), 8u);
    ASSERT_TRUE(stream.alignAndTakeBytes(out, 1));
    EXPECT_EQ(out[0], 0xCD);
    EXPECT_FALSE(stream.alignAndTakeBytes(out, 0));
}

TEST(BitStreamTest, AlignedWordsAreMostSignificantFirst) {
    BitStream stream;
    stream.putByteAligned(0x01);
    stream.putUint16Aligned(0x0203);
    stream.putUint32Aligned(0x04050607);
    const uint8_t expected[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(std::memcmp(stream.getData(), expected, 7), 0);
    uint8_t a = 0;
    uint16_t b = 0;
    uint32_t c = 0;
    // The && runs the reads left to right, in the order of the writes.
    EXPECT_TRUE(stream.getByteAligned(&a) && stream.getUint16Aligned(&b) && stream.getUint32Aligned(&c));
    EXPECT_EQ(c, 0x04050607u);
    EXPECT_FALSE(stream.getByteAligned(&a));
}

TEST(BitStreamTest, BitsFromAnotherStreamStopAtItsEnd) {
    BitStream source;
    source.appendValue(uint32_t(0xCAFEBABE));
    BitStream target;
    // Asking for 100 bits copies the 32 there are and moves the source's read offset to its end.
    target.appendBitsFrom(source, 100);
    EXPECT_EQ(target.getBitsUsed(), 32u);
    EXPECT_EQ(source.unreadBits(), 0u);
    BitStream odd;
    odd.appendOneBit();
    // The copy takes from the source's read offset, so without going back to the start nothing
    // would be left to append.
    source.rewind();
    odd.appendBitsFrom(source, 12);
    EXPECT_EQ(odd.getBitsUsed(), 13u);
    // The one bit already present shifts the source by one: 0x80 joined with the top seven bits of
    // 0xCA, 0x65, gives 0xE5.
    EXPECT_EQ(odd.getData()[0], 0x80 | (0xCA >> 1));
}

TEST(BitStreamTest, EmptyCopyGivesTheFirstWriteStorage) {
    const uint8_t nothing = 0;
    BitStream stream(&nothing, 0, true);
    stream.appendOneBit();
    stream.appendValue(uint32_t(0x01020304));
    EXPECT_EQ(stream.getBitsUsed(), 33u);
    // The single 1 bit is followed by the top seven bits of 0x01, all zero.
    EXPECT_EQ(stream.getData()[0], 0x80);
    uint32_t value = 0;
    stream.skipBits(1);
    ASSERT_TRUE(stream.takeValue(&value));
    EXPECT_EQ(value, 0x01020304u);
}

TEST(BitStreamTest, ByteCountWhoseBitCountWrapsIsRefused) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    BitStream stream(bytes, 4, false);
    uint8_t out[8];
    // 8 x 0x20000001 is 8 in 32 bits: the 4 bytes present would pass a 32-bit test.
    EXPECT_FALSE(stream.alignAndTakeBytes(out, 0x20000001u));
    EXPECT_FALSE(stream.takeBytes(out, 0x20000001u));
    // The offset was on a byte boundary already, so the rounding moves nothing and the refused
    // reads leave it at 0.
    EXPECT_EQ(stream.getReadOffset(), 0u);
}

TEST(BitStreamTest, WritingAViewCopiesItFirst) {
    uint8_t bytes[2] = {0x12, 0x34};
    BitStream stream(bytes, 2, false);
    // With everything read, the write still lands after the two existing bytes, at index 2, and
    // does not reuse their place.
    stream.setReadOffset(16);
    stream.putByteAligned(0x56);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_TRUE(stream.ownsBytes());
    EXPECT_EQ(stream.getData()[2], 0x56);
    EXPECT_EQ(stream.getData()[0], 0x12);
}

TEST(BitStreamTest, CopyOutHandsTheUsedBytes) {
    BitStream stream;
    stream.appendValue(uint16_t(0xBEEF));
    stream.appendOneBit();
    uint8_t* out = nullptr;
    // The result counts bits, not bytes: 17 bits fill three bytes, the last holding one bit at its
    // top. The caller owns the buffer and releases it with VIREO_PEER_FREE.
    EXPECT_EQ(stream.copyOut(&out), 17u);
    EXPECT_EQ(out[0], 0xBE);
    EXPECT_EQ(out[2], 0x80);
    VIREO_PEER_FREE(out);
}

} // namespace vireo
