// Huffman text coding: equal weights give 8-bit codes, identical tables give identical codes, round trips
// through the shared compressor, empty and null texts, the capacity cuts on both sides, languages without
// a tree, coded texts ending on a byte boundary, and a bit count larger than the stream holds.
#include "network/peer/TextCompressor.h"

#include "network/peer/BitStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {

// Holds the process-wide compressor for one test.
struct TextCompressorTest : testing::Test {
    // Each test body runs between retain and release, so getTextCompressor() has an object to
    // return there; compressor() dereferences the pointer unchecked and must not be called outside
    // that span.
    void SetUp() override { TextCompressor::retainShared(); }
    void TearDown() override { TextCompressor::releaseShared(); }
    TextCompressor& compressor() { return *getTextCompressor(); }
};

TEST_F(TextCompressorTest, AllZeroTableGivesEightBitCodes) {
    // With all weights equal the tree is complete: 2^8 = 256 leaves sit at depth 8, one for each
    // byte value.
    const uint32_t zeros[256] = {};
    HuffmanCodeTree tree;
    tree.build(zeros);
    for (int value = 0; value < 256; ++value) {
        ASSERT_EQ(tree.codeLength(uint8_t(value)), 8u);
    }
}

TEST_F(TextCompressorTest, IdenticalTablesGiveIdenticalCodes) {
    uint32_t table[256];
    for (int i = 0; i < 256; ++i) {
        // The weights only run from 0 to 10 (i = 1 gives 37 % 11 = 4), so about 23 byte values
        // share each one. Both builds must break these ties in the same way.
        table[i] = uint32_t((i * 37) % 11);
    }
    HuffmanCodeTree first;
    HuffmanCodeTree second;
    first.build(table);
    second.build(table);
    for (int value = 0; value < 256; ++value) {
        ASSERT_EQ(first.codeLength(uint8_t(value)), second.codeLength(uint8_t(value)));
        // The bit length is rounded up to whole bytes, so a 9-bit code compares (9 + 7) / 8 = 2
        // bytes, including the unused bits of the last one.
        ASSERT_EQ(std::memcmp(first.code(uint8_t(value)), second.code(uint8_t(value)),
                              (first.codeLength(uint8_t(value)) + 7u) / 8u),
                  0);
    }
    BitStream coded;
    const char text[] = "table_name column 42";
    first.encode(reinterpret_cast<const uint8_t*>(text), uint32_t(std::strlen(text)), coded);
    EXPECT_EQ(coded.getBitsUsed() % 8, 0u);
    BitStream decoded;
    // The padding that fills the last byte is passed to the decoder too, and it must not turn into
    // an extra character.
    second.decodeToStream(coded.getData(), coded.getBitsUsed(), decoded);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.getData()), decoded.getBytesUsed()), text);
}

TEST_F(TextCompressorTest, TextsRoundTripThroughTheSharedCompressor) {
    const char* texts[] = {"", "a", "Hello, world!", "remoteProcedure_name 0123456789",
                           "\x01\xff\x80 binary"};
    for (const char* text : texts) {
        BitStream stream;
        ASSERT_TRUE(compressor().encodeText(text, 0, stream, 0));
        char buffer[64];
        ASSERT_TRUE(compressor().decodeText(buffer, sizeof(buffer), stream, 0));
        EXPECT_STREQ(buffer, text);
        // The decoder has to consume the count and all coded bits, or the next field in a stream
        // would be read from the wrong place.
        EXPECT_EQ(stream.unreadBits(), 0u);
    }
    BitStream empty;
    compressor().encodeText("", 0, empty, 0);
    EXPECT_EQ(empty.getBitsUsed(), 8u); // the packed count 0 alone
    BitStream null;
    compressor().encodeText(nullptr, 0, null, 0);
    // The buffer starts non-empty, so reading back "" proves that the decoder wrote a terminator.
    char buffer[4] = "xyz";
    ASSERT_TRUE(compressor().decodeText(buffer, 4, null, 0));
    EXPECT_STREQ(buffer, "");
}

TEST_F(TextCompressorTest, CapacitiesCutBothSides) {
    const std::string forty(40, 'k');
    BitStream stream;
    // The limit counts the terminator: 32 leaves room for 31 of the 40 characters.
    compressor().encodeText(forty.c_str(), 32, stream, 0);
    char buffer[64];
    ASSERT_TRUE(compressor().decodeText(buffer, sizeof(buffer), stream, 0));
    EXPECT_EQ(std::strlen(buffer), 31u);

    BitStream twelve;
    compressor().encodeText("abcdefghijkl", 0, twelve, 0);
    // This extra bit marks the end of the text. Only 7 of 12 characters fit in the buffer, yet the
    // decoder must skip the other 5 so that exactly this bit remains.
    twelve.appendOneBit();
    char small[8];
    ASSERT_TRUE(compressor().decodeText(small, 8, twelve, 0));
    EXPECT_STREQ(small, "abcdefg");
    EXPECT_EQ(twelve.unreadBits(), 1u);
    EXPECT_FALSE(compressor().decodeText(small, 0, twelve, 0));
}

TEST_F(TextCompressorTest, LanguageWithoutTreeLeavesTheStreamAlone) {
    BitStream stream;
    EXPECT_FALSE(compressor().encodeText("abc", 0, stream, 5));
    EXPECT_EQ(stream.getBitsUsed(), 0u);
    // A packed 0 is a valid empty text in language 0, so the refusal comes from the language, and
    // the read offset shows that it comes before any bit is consumed.
    stream.appendPackedUint32(0);
    char buffer[8];
    EXPECT_FALSE(compressor().decodeText(buffer, 8, stream, 5));
    EXPECT_EQ(stream.getReadOffset(), 0u);
}

TEST_F(TextCompressorTest, AnnouncedBitsBeyondTheStreamAreRefused) {
    BitStream stream;
    // 0x00100000 is 1,048,576 bits, while only the 32 bits of the next value follow.
    stream.appendPackedUint32(0x00100000); // a million bits announced
    stream.appendValue(uint32_t(0x12345678));
    char buffer[16];
    EXPECT_FALSE(compressor().decodeText(buffer, sizeof(buffer), stream, 0));
}

} // namespace vireo
