// Arrays of primitives in the binary stream kinds: the stored bytes are the count and the elements one by
// one, reads give back every element in both byte orders across page edges, and a count the data cannot
// hold is reported once and leaves an empty array.
#include "StreamTestSupport.h"

#include "serialize/ByteSwap.h"
#include "serialize/PagedSources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

enum class StreamArrayTestKind : int16_t { kNone = 0, kSome = 0x1234, kLast = -2 };

// A value of T for element i, different for every i and with distinct bytes, so that a wrong order, a
// missing swap or a shifted copy shows.
template <typename T> T streamArrayTestValue(uint32_t i) {
    if constexpr (std::is_same_v<T, bool>) {
        return i % 3 == 1;
    } else if constexpr (std::is_enum_v<T>) {
        const T kinds[3] = {T::kNone, T::kSome, T::kLast};
        return kinds[i % 3];
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(i) * static_cast<T>(1.25) - static_cast<T>(3.5);
    } else {
        return static_cast<T>(0x0102030405060708ull * (i + 1) + i);
    }
}

// Bytes written around the array so that it sits at an odd place in the source.
constexpr uint32_t kStreamArrayTestLead = 6;

// The stored form built element by element, in the running byte order or the opposite one.
template <typename T> std::vector<uint8_t> streamArrayTestExpectedBytes(uint32_t count, bool swapped) {
    std::vector<uint8_t> out(kStreamArrayTestLead, 0x5a);
    uint32_t stored = swapped ? byteSwap32(count) : count;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&stored);
    out.insert(out.end(), p, p + 4);
    for (uint32_t i = 0; i < count; ++i) {
        T value = streamArrayTestValue<T>(i);
        if (swapped) {
            byteSwapValue(value);
        }
        if constexpr (std::is_same_v<T, bool>) {
            out.push_back(value ? 1 : 0);
        } else {
            const uint8_t* v = reinterpret_cast<const uint8_t*>(&value);
            out.insert(out.end(), v, v + sizeof(T));
        }
    }
    out.push_back(0xa5);
    return out;
}

template <typename T> DynamicArray<T> streamArrayTestValues(uint32_t count) {
    DynamicArray<T> values(kMemLabelDefault);
    for (uint32_t i = 0; i < count; ++i) {
        values.pushBack(streamArrayTestValue<T>(i));
    }
    return values;
}

// A block list over bytes with the given page size.
struct StreamArrayTestBlocks {
    StreamArrayTestBlocks(const std::vector<uint8_t>& bytes, uint32_t page)
        : data(bytes), source(nullptr, static_cast<uint32_t>(bytes.size()), page) {
        for (uint32_t p = 0; p < data.size(); p += page) {
            blocks.push_back(data.data() + p);
        }
        source.blocks = blocks.data();
    }
    std::vector<uint8_t> data;
    std::vector<const uint8_t*> blocks;
    BlockListPagedInput source;
};

// Reads the array that follows the lead bytes into an array holding stale elements; the read must
// replace them all. The trailing byte must follow.
template <typename Reader, typename T>
void streamArrayTestRead(const std::vector<uint8_t>& bytes, uint32_t page, DynamicArray<T>& out) {
    StreamArrayTestBlocks blocks(bytes, page);
    Reader reader;
    reader.cursor.open(&blocks.source, 0, static_cast<uint32_t>(bytes.size()));
    reader.cursor.skip(kStreamArrayTestLead);
    out = streamArrayTestValues<T>(3);
    for (T& stale : out) {
        stale = streamArrayTestValue<T>(1);
    }
    reader.transferArray(out, "values");
    uint8_t trailer = 0;
    reader.transfer(trailer);
    EXPECT_EQ(trailer, 0xa5);
    EXPECT_EQ(reader.cursor.close(), bytes.size());
}

template <typename T> void streamArrayTestRoundTrip(uint32_t page, const char* typeName) {
    for (uint32_t count : {0u, 1u, 7u, 300u}) {
        SCOPED_TRACE(std::string(typeName) + " count " + std::to_string(count));
        DynamicArray<T> original = streamArrayTestValues<T>(count);

        // The writer's bytes are the element-by-element form.
        DynamicArray<uint8_t> written(kMemLabelDefault);
        {
            ByteArrayPagedOutput sink(&written);
            StreamWriter writer;
            writer.cursor.open(&sink);
            for (uint32_t i = 0; i < kStreamArrayTestLead; ++i) {
                uint8_t lead = 0x5a;
                writer.transfer(lead);
            }
            writer.transferArray(original, "values");
            uint8_t trailer = 0xa5;
            writer.transfer(trailer);
            ASSERT_TRUE(writer.cursor.finish());
        }
        const std::vector<uint8_t> expected = streamArrayTestExpectedBytes<T>(count, false);
        ASSERT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);

        for (int order = 0; order < 2; ++order) {
            DynamicArray<T> read(kMemLabelDefault);
            if (order == 0) {
                streamArrayTestRead<StreamReader>(expected, page, read);
            } else {
                streamArrayTestRead<SwappedStreamReader>(streamArrayTestExpectedBytes<T>(count, true), page,
                                                         read);
            }
            ASSERT_EQ(read.size(), count) << "byte order " << order;
            for (uint32_t i = 0; i < count; ++i) {
                ASSERT_TRUE(read[i] == original[i]) << "byte order " << order << " element " << i;
            }
        }
    }
}

} // namespace

class StreamArrayRoundTripFixture : public testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { streamTestResetReports(); }
};

TEST_P(StreamArrayRoundTripFixture, EveryPrimitiveElementRoundTripsInBothByteOrdersAcrossPageEdges) {
    const uint32_t page = GetParam();
    streamArrayTestRoundTrip<uint8_t>(page, "uint8");
    streamArrayTestRoundTrip<int8_t>(page, "int8");
    streamArrayTestRoundTrip<int16_t>(page, "int16");
    streamArrayTestRoundTrip<uint32_t>(page, "uint32");
    streamArrayTestRoundTrip<int64_t>(page, "int64");
    streamArrayTestRoundTrip<float>(page, "float");
    streamArrayTestRoundTrip<double>(page, "double");
    streamArrayTestRoundTrip<bool>(page, "bool");
    streamArrayTestRoundTrip<StreamArrayTestKind>(page, "enum");
    EXPECT_EQ(streamTestReports(), 0);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, StreamArrayRoundTripFixture, testing::Values(4u, 12u, 256u, 4096u));

TEST(StreamArrayTest, StoredBooleanBytesOtherThanZeroReadAsTrue) {
    streamTestResetReports();
    std::vector<uint8_t> bytes(kStreamArrayTestLead, 0);
    const uint8_t stored[] = {4, 0, 0, 0, 0, 2, 0xff, 1, 0xa5};
    bytes.insert(bytes.end(), stored, stored + sizeof(stored));
    DynamicArray<bool> read(kMemLabelDefault);
    streamArrayTestRead<StreamReader>(bytes, 4096, read);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_FALSE(read[0]);
    EXPECT_TRUE(read[1]);
    EXPECT_TRUE(read[2]);
    EXPECT_TRUE(read[3]);
    EXPECT_EQ(streamTestReports(), 0);
}

struct StreamArrayBadCountCase {
    const char* name;
    uint32_t count;
    // Whether the reader is the swapped one (the count is then stored in the opposite order).
    bool swapped;
};

class StreamArrayBadCountFixture : public testing::TestWithParam<StreamArrayBadCountCase> {
protected:
    void SetUp() override { streamTestResetReports(); }
};

// Ten floats are present; the count claims more. The count is reported once, the array (which held
// elements before) ends empty, and what follows reads as zeros without another report.
TEST_P(StreamArrayBadCountFixture, ACountPastTheDataIsReportedOnceAndLeavesTheArrayEmpty) {
    const StreamArrayBadCountCase& c = GetParam();
    std::vector<uint8_t> bytes = streamArrayTestExpectedBytes<float>(10, c.swapped);
    const uint32_t stored = c.swapped ? byteSwap32(c.count) : c.count;
    std::memcpy(bytes.data() + kStreamArrayTestLead, &stored, 4);
    for (uint32_t page : {8u, 4096u}) {
        SCOPED_TRACE(page);
        streamTestResetReports();
        StreamArrayTestBlocks blocks(bytes, page);
        DynamicArray<float> values = streamArrayTestValues<float>(5);
        uint32_t after = 0xffffffffu;
        if (c.swapped) {
            SwappedStreamReader reader;
            reader.cursor.open(&blocks.source, 0, static_cast<uint32_t>(bytes.size()));
            reader.cursor.skip(kStreamArrayTestLead);
            reader.transferArray(values);
            reader.transfer(after);
            EXPECT_TRUE(reader.cursor.hasFailed());
            reader.cursor.close();
        } else {
            StreamReader reader;
            reader.cursor.open(&blocks.source, 0, static_cast<uint32_t>(bytes.size()));
            reader.cursor.skip(kStreamArrayTestLead);
            reader.transferArray(values);
            reader.transfer(after);
            EXPECT_TRUE(reader.cursor.hasFailed());
            reader.cursor.close();
        }
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(after, 0u);
        EXPECT_EQ(streamTestReports(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, StreamArrayBadCountFixture,
                         testing::Values(StreamArrayBadCountCase{"oneTooMany", 11, false},
                                         StreamArrayBadCountCase{"oneTooManySwapped", 11, true},
                                         StreamArrayBadCountCase{"wrapsWhenMultiplied", 0x40000001u, false},
                                         StreamArrayBadCountCase{"allBits", 0xffffffffu, true}),
                         [](const testing::TestParamInfo<StreamArrayBadCountCase>& info) {
                             return std::string(info.param.name);
                         });

// The region ends inside the elements although the source goes on: the region is the limit.
TEST(StreamArrayTest, ElementsPastTheRegionEndAreNotRead) {
    streamTestResetReports();
    const std::vector<uint8_t> bytes = streamArrayTestExpectedBytes<uint32_t>(6, false);
    StreamArrayTestBlocks blocks(bytes, 4096);
    StreamReader reader;
    reader.cursor.open(&blocks.source, 0, kStreamArrayTestLead + 4 + 5 * 4);
    reader.cursor.skip(kStreamArrayTestLead);
    DynamicArray<uint32_t> values = streamArrayTestValues<uint32_t>(2);
    reader.transferArray(values);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(streamTestReports(), 1);
    reader.cursor.close();
}

// A cursor that failed earlier reads the count as 0: the array is emptied and nothing more is reported.
TEST(StreamArrayTest, AfterAFailureArraysReadEmptyWithoutAnotherReport) {
    streamTestResetReports();
    const std::vector<uint8_t> bytes = streamArrayTestExpectedBytes<double>(4, false);
    StreamArrayTestBlocks blocks(bytes, 16);
    StreamReader reader;
    reader.cursor.open(&blocks.source, 0, static_cast<uint32_t>(bytes.size()));
    reader.cursor.seek(static_cast<uint32_t>(bytes.size()));
    uint32_t past = 0;
    reader.transfer(past);
    const int reports = streamTestReports();
    ASSERT_GT(reports, 0);
    DynamicArray<double> values = streamArrayTestValues<double>(3);
    reader.transferArray(values);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(streamTestReports(), reports);
    reader.cursor.close();
}

} // namespace vireo
