// The binary stream kinds: round trips of a record of every primitive kind in both byte orders, data
// blocks and alignment, and damaged streams that must report once, read zeros and never crash.
#include "StreamTestSupport.h"

#include "serialize/ByteSwap.h"
#include "serialize/PagedSources.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vireo {

// Writes in the opposite byte order, so that the swapped reader has data to read back (test only).
class StreamTestSwappingWriter : public StreamWriter {
public:
    static constexpr bool kSwapsBytes = true;
    // Swaps a copy, because the caller's record is still compared with what is read back. As a
    // member template this cannot be virtual: it hides the inherited name and takes effect only
    // where the static type is this class, as with the Writer argument of streamTestWrite.
    template <typename T> void transfer(T& value, const char* = nullptr, uint32_t = 0) {
        T copy = value;
        byteSwapValue(copy);
        writeValue(copy);
    }
    // The count is a 32-bit number and is swapped like one. The bytes of the block have no byte
    // order, so the inherited transferDataBlockBytes serves unchanged.
    void transferDataBlockSize(uint32_t& count, const char* = nullptr, uint32_t = 0) {
        writeValue(byteSwap32(count));
    }
};

// Swaps each 4-byte word by itself and keeps the words in order. The memcpy into an integer needs
// no alignment of the source and keeps the swapped pattern out of float variables: 1.0f,
// 0x3f800000, goes out as the value 0x0000803f.
inline void streamTestWriteSwappedWords(StreamTestSwappingWriter& writer, const void* words, int count) {
    for (int i = 0; i < count; ++i) {
        uint32_t w;
        std::memcpy(&w, static_cast<const uint8_t*>(words) + 4 * i, 4);
        writer.writeValue(byteSwap32(w));
    }
}
// For an unqualified call in a template, argument-dependent lookup finds these overloads in the
// writer's namespace. It would not look inside the unnamed namespace below, so they have to stay
// outside it.
inline void transferVector3(StreamTestSwappingWriter& writer, void* words) {
    streamTestWriteSwappedWords(writer, words, 3);
}
inline void transferVector4(StreamTestSwappingWriter& writer, void* words) {
    streamTestWriteSwappedWords(writer, words, 4);
}

namespace {

// The ASSERT needs a void function and ends only this helper, not the calling test, so a caller
// that relies on the output has to check it as well. The bytes are complete once finish has
// returned true.
template <typename Writer> void streamTestWrite(StreamTestRecord& record, DynamicArray<uint8_t>& out) {
    ByteArrayPagedOutput sink(&out);
    Writer writer;
    writer.cursor.open(&sink);
    record.transfer(writer);
    ASSERT_TRUE(writer.cursor.finish());
}

// Start and length give the region within the source, while the end position counts from the start
// of the source: a full record read from 40 ends at 144. A null endPosition is allowed when the
// caller does not need it.
template <typename Reader>
StreamTestRecord streamTestRead(PagedInput& source, uint32_t start, uint32_t length, uint32_t* endPosition) {
    StreamTestRecord record;
    Reader reader;
    reader.cursor.open(&source, start, length);
    record.transfer(reader);
    uint32_t end = reader.cursor.close();
    if (endPosition != nullptr) {
        *endPosition = end;
    }
    return record;
}

// A block list over bytes with the given page size.
struct StreamTestBlocks {
    // Keeps pointers into data without copying it, so the buffer must outlive this object. The
    // page must not be 0, or the loop would never end. With 184 bytes and pages of 12 there are 16
    // pointers, the last with only 4 bytes behind it.
    StreamTestBlocks(const uint8_t* data, uint32_t size, uint32_t page) : source(nullptr, size, page) {
        for (uint32_t p = 0; p < size; p += page) {
            blocks.push_back(data + p);
        }
        // Taken only after the last push_back, since growing the vector can move its storage. That
        // is why the source starts out with a null list.
        source.blocks = blocks.data();
    }
    std::vector<const uint8_t*> blocks;
    BlockListPagedInput source;
};

// Stored size of the sample record, padding included. A change to the record's fields or to the
// length of its block must be matched here and in the offset below.
constexpr uint32_t kStreamTestRecordSize = 104;
// Where the 4-byte count of the record's data block starts. The count ends at 80, which leaves 24
// bytes for the block, its padding and the fields after it.
constexpr uint32_t kStreamTestBlockCountOffset = 76;

} // namespace

class StreamRoundTripTestFixture : public testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { streamTestResetReports(); }
};

TEST_P(StreamRoundTripTestFixture, RecordRoundTripsInBothByteOrdersThroughSmallPages) {
    StreamTestRecord original = StreamTestRecord::sample();
    DynamicArray<uint8_t> native;
    DynamicArray<uint8_t> swapped;
    streamTestWrite<StreamWriter>(original, native);
    streamTestWrite<StreamTestSwappingWriter>(original, swapped);
    ASSERT_EQ(native.size(), kStreamTestRecordSize);
    ASSERT_EQ(swapped.size(), kStreamTestRecordSize);

    // The record sits in the middle of a larger source, so the region limits are its own.
    for (int order = 0; order < 2; ++order) {
        const DynamicArray<uint8_t>& bytes = order == 0 ? native : swapped;
        // The filler on both sides is nonzero, so a read that strays out of the region yields
        // wrong values instead of passing as zeros. The source is 40 + 104 + 40 = 184 bytes.
        std::vector<uint8_t> data(40, 0x11);
        data.insert(data.end(), bytes.begin(), bytes.end());
        data.resize(data.size() + 40, 0x22);
        StreamTestBlocks blocks(data.data(), static_cast<uint32_t>(data.size()), GetParam());
        uint32_t end = 0;
        StreamTestRecord read =
            order == 0 ? streamTestRead<StreamReader>(blocks.source, 40, kStreamTestRecordSize, &end)
                       : streamTestRead<SwappedStreamReader>(blocks.source, 40, kStreamTestRecordSize, &end);
        EXPECT_TRUE(read == original) << "byte order " << order;
        EXPECT_EQ(end, 40 + kStreamTestRecordSize);
    }
    EXPECT_EQ(streamTestReports(), 0);
}

// The four small sizes split the record over several blocks; 256 and 4096 hold the whole 184-byte
// source in one. With 12 the record also starts inside a block, as 40 is 3 * 12 + 4.
INSTANTIATE_TEST_SUITE_P(PageSizes, StreamRoundTripTestFixture,
                         testing::Values(4u, 8u, 12u, 20u, 256u, 4096u));

TEST(StreamReaderWriterTest, SwappedReadReversesMultiByteValuesAndKeepsBytes) {
    streamTestResetReports();
    // Hand-made big-endian data: a 32-bit word, a 5-byte data block with its padding, a 16-bit value, a
    // 3-word vector.
    DynamicArray<uint8_t> bytes{0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x05, 'a',  'b',
                                'c',  'd',  'e',  0,    0,    0,    0x0a, 0x0b, 0x3f, 0x80,
                                0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xc0, 0x40, 0x00, 0x00};
    ByteArrayPagedInput source(&bytes);
    SwappedStreamReader reader;
    EXPECT_TRUE(reader.hasFlag(kTransferSwapBytes));
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    uint32_t word = 0;
    reader.transfer(word);
    EXPECT_EQ(word, 0x01020304u);
    uint32_t count = 0;
    reader.transferDataBlockSize(count);
    // Must stop the test on a mismatch, because the next read copies count bytes into a 5-byte
    // buffer.
    ASSERT_EQ(count, 5u);
    char text[5];
    reader.transferDataBlockBytes(count, text);
    EXPECT_EQ(std::memcmp(text, "abcde", 5), 0);
    uint16_t half = 0;
    reader.transfer(half);
    EXPECT_EQ(half, 0x0a0bu);
    float vector[3];
    // The vector starts at offset 18, which is no multiple of 4: only data blocks are padded, not
    // plain fields. Its 12 bytes end at 30, the size of the data.
    readVector3Swapped(reader, vector);
    EXPECT_EQ(vector[0], 1.0f);
    EXPECT_EQ(vector[1], 2.0f);
    EXPECT_EQ(vector[2], -3.0f);
    EXPECT_EQ(reader.cursor.close(), bytes.size());
    EXPECT_EQ(streamTestReports(), 0);
}

TEST(StreamReaderWriterTest, DataBlocksAreCountedPaddedAndSkippable) {
    streamTestResetReports();
    DynamicArray<uint8_t> out;
    {
        ByteArrayPagedOutput sink(&out);
        StreamWriter writer;
        writer.cursor.open(&sink);
        uint32_t five = 5;
        writer.transferDataBlockSize(five);
        writer.transferDataBlockBytes(five, "12345");
        // 4 bytes of count and 5 of data end at 9, and the padding moves the position to 12, the
        // next multiple of 4.
        EXPECT_EQ(writer.cursor.position(), 4u + 5u + 3u);
        uint8_t one = 9;
        writer.transfer(one);
        uint32_t zero = 0;
        writer.transferDataBlockSize(zero); // after a 1-byte field: the count is not aligned
        writer.transferDataBlockBytes(zero, nullptr);
        // An empty block is still padded: the byte ends at 13, the unaligned count at 17, and the
        // padding goes up to 20.
        EXPECT_EQ(writer.cursor.position(), 12u + 1u + 4u + 3u);
        uint32_t six = 6;
        writer.transferDataBlockSize(six);
        writer.transferDataBlockBytes(six, "abcdef");
        uint16_t marker = 0x7777;
        writer.transfer(marker);
        ASSERT_TRUE(writer.cursor.finish());
    }
    ByteArrayPagedInput source(&out);
    StreamReader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(out.size()));
    uint32_t count = 0;
    reader.transferDataBlockSize(count);
    char five[5];
    reader.transferDataBlockBytes(count, five);
    EXPECT_EQ(std::memcmp(five, "12345", 5), 0);
    uint8_t one = 0;
    reader.transfer(one);
    EXPECT_EQ(one, 9);
    reader.transferDataBlockSize(count);
    EXPECT_EQ(count, 0u);
    // Nothing is copied, but the call cannot be left out: it moves the reader from 17 to 20, where
    // the next count starts.
    reader.transferDataBlockBytes(count, nullptr);
    EXPECT_EQ(reader.cursor.position(), 20u);
    reader.transferDataBlockSize(count);
    EXPECT_EQ(count, 6u);
    reader.transferDataBlockBytes(count, nullptr); // skipped, then aligned
    uint16_t marker = 0;
    // The skipped block runs from 24 to 30 and its padding to 32. A reader that missed either step
    // would not find the marker there.
    reader.transfer(marker);
    EXPECT_EQ(marker, 0x7777);
    EXPECT_EQ(reader.cursor.close(), out.size());
    EXPECT_EQ(streamTestReports(), 0);
}

TEST(StreamReaderWriterTest, StoredBooleanBytesOtherThanZeroReadAsTrue) {
    DynamicArray<uint8_t> bytes{0, 1, 2, 0xff};
    ByteArrayPagedInput source(&bytes);
    StreamReader reader;
    reader.cursor.open(&source, 0, 4);
    // Each value starts as the opposite of what is expected, so an element the reader left
    // untouched fails the checks.
    bool values[4] = {true, false, false, false};
    for (bool& v : values) {
        reader.transfer(v);
    }
    EXPECT_FALSE(values[0]);
    EXPECT_TRUE(values[1]);
    EXPECT_TRUE(values[2]);
    EXPECT_TRUE(values[3]);
    reader.cursor.close();
}

// Every cut of the record, once as a region that ends early inside a larger source and once as a source
// that ends before the region: one report, zeros from the cut on, every earlier field intact, no crash.
TEST(StreamTruncationTest, EveryCutReportsOnceAndReadsZerosFromTheCut) {
    StreamTestRecord original = StreamTestRecord::sample();
    DynamicArray<uint8_t> bytes;
    streamTestWrite<StreamWriter>(original, bytes);
    ASSERT_EQ(bytes.size(), kStreamTestRecordSize);
    for (uint32_t page : {8u, 256u}) {
        // Stops at 103, so at least the final byte is missing in every run. Cut 0 leaves an empty
        // source or an empty region.
        for (uint32_t cut = 0; cut < kStreamTestRecordSize; ++cut) {
            for (int sourceCut = 0; sourceCut < 2; ++sourceCut) {
                streamTestResetReports();
                // Exactly one of the two limits is shortened to the cut and the other keeps the
                // full 104 bytes.
                uint32_t sourceSize = sourceCut ? cut : kStreamTestRecordSize;
                uint32_t regionLength = sourceCut ? kStreamTestRecordSize : cut;
                StreamTestBlocks blocks(bytes.data(), sourceSize, page);
                StreamTestRecord read = streamTestRead<StreamReader>(blocks.source, 0, regionLength, nullptr);
                // Many fields can follow the cut, yet the total has to stay at 1: the first
                // failure is reported and later reads only give zeros.
                ASSERT_EQ(streamTestReports(), 1) << "cut " << cut << " source cut " << sourceCut;
                // Every field is either what was written or zero; the last one is always lost.
                EXPECT_EQ(read.last, 0u);
                EXPECT_TRUE(read.u64 == original.u64 || read.u64 == 0);
                EXPECT_TRUE(read.f64 == original.f64 || read.f64 == 0);
                EXPECT_TRUE(read.bytes.size() == original.bytes.size() || read.bytes.empty());
                // Fields stored before the block count are complete from cut 76 on, even though
                // the count itself is then lost.
                if (cut >= kStreamTestBlockCountOffset) {
                    EXPECT_TRUE(read.rotation[3] == original.rotation[3]);
                    EXPECT_TRUE(read.mode == original.mode);
                }
                // The flag is the first stored byte, so a single byte is enough to keep it.
                if (cut >= 1) {
                    EXPECT_TRUE(read.flag);
                } else {
                    EXPECT_FALSE(read.flag);
                }
            }
        }
    }
}

struct StreamCorruptCountCase {
    const char* name;
    uint32_t count;
};

// Lets gtest print the case by name in its messages. It is found by argument-dependent lookup, so
// it belongs in the namespace of the struct.
inline std::ostream& operator<<(std::ostream& os, const StreamCorruptCountCase& c) {
    return os << c.name;
}

class StreamCorruptCountTestFixture : public testing::TestWithParam<StreamCorruptCountCase> {};

TEST_P(StreamCorruptCountTestFixture, CountLargerThanTheDataIsReportedBeforeAllocation) {
    streamTestResetReports();
    StreamTestRecord original = StreamTestRecord::sample();
    DynamicArray<uint8_t> bytes;
    streamTestWrite<StreamWriter>(original, bytes);
    uint32_t stored;
    // Confirms that the offset really points at the count before it is overwritten; otherwise the
    // test would damage some other field.
    std::memcpy(&stored, bytes.data() + kStreamTestBlockCountOffset, 4);
    ASSERT_EQ(stored, original.bytes.size());
    uint32_t count = GetParam().count;
    std::memcpy(bytes.data() + kStreamTestBlockCountOffset, &count, 4);
    ByteArrayPagedInput source(&bytes);
    StreamTestRecord read = streamTestRead<StreamReader>(source, 0, kStreamTestRecordSize, nullptr);
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_TRUE(read.bytes.empty());
    // The damage reaches forward only: fields before the count keep their values, while tail and
    // last, stored after the block, read as zeros without a second report.
    EXPECT_EQ(read.rotation[3], original.rotation[3]);
    EXPECT_EQ(read.tail, 0);
    EXPECT_EQ(read.last, 0u);

    // The same rule for any element count.
    streamTestResetReports();
    StreamReader reader;
    // Opens directly at the count, with a region of 104 - 76 = 28 bytes. After the count 24
    // remain, so even 25 elements of one byte each would not fit.
    reader.cursor.open(&source, kStreamTestBlockCountOffset,
                       kStreamTestRecordSize - kStreamTestBlockCountOffset);
    uint32_t elements = 0;
    reader.transferElementCount(elements, 8);
    EXPECT_EQ(elements, 0u);
    EXPECT_EQ(streamTestReports(), 1);
    reader.cursor.close();
}

// 25 is one more than the 24 bytes left. The large counts would wrap in a 32-bit sum: 80 +
// 0xfffffff0 gives 64, which looks like a position inside the record, so the count has to be
// compared with the bytes that remain.
INSTANTIATE_TEST_SUITE_P(Counts, StreamCorruptCountTestFixture,
                         testing::Values(StreamCorruptCountCase{"oneTooMany", 25},
                                         StreamCorruptCountCase{"huge", 0xfffffff0u},
                                         StreamCorruptCountCase{"allBits", 0xffffffffu}),
                         [](const testing::TestParamInfo<StreamCorruptCountCase>& info) {
                             // gtest accepts only letters, digits and underscores here, and the
                             // names must be unique within the suite.
                             return std::string(info.param.name);
                         });

} // namespace vireo
