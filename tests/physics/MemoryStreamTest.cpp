// The cooked-mesh memory stream against a second, plain model of its rules, as a table of cases: growth
// (10 bytes into a capacity of 10 grow it by 4096 first, 5000 bytes into an empty stream by 10000, a write
// that ends exactly at the capacity grows, one that stays below does not), reads within what was written,
// the sound reads that replace the faulty capacity rule (a read past the written bytes but inside the
// capacity yields zeros and marks the stream failed; a read whose size wraps past 4 GB is reported and
// leaves its destination alone), the typed values, and a wrapped caller's buffer, which the stream reads
// whole, copies when it grows and never frees.
#include "physics/sdk/MemoryStream.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// The rules written out plainly: bytes written, capacity, cursor.
struct StreamModel {
    std::vector<uint8_t> written;
    uint64_t capacity = 0;
    uint64_t cursor = 0;
    bool failed = false;

    void store(const std::vector<uint8_t>& bytes) {
        const uint64_t n = bytes.size();
        if (written.size() + n >= capacity) {
            capacity += n <= 4096 ? 4096 : 2 * n;
        }
        written.insert(written.end(), bytes.begin(), bytes.end());
    }
    // The bytes a read of n yields (all zero when it cannot be met), or nothing for a wrapping size.
    bool read(uint64_t n, std::vector<uint8_t>& out) {
        if (cursor + n <= written.size()) {
            out.assign(written.begin() + static_cast<std::ptrdiff_t>(cursor),
                       written.begin() + static_cast<std::ptrdiff_t>(cursor + n));
            cursor += n;
            return true;
        }
        failed = true;
        if (cursor + n > 0xFFFFFFFFull) {
            return false;
        }
        out.assign(static_cast<size_t>(n), 0);
        return true;
    }
};

enum class StreamStep { Store, Read };
struct StreamOperation {
    StreamStep step;
    uint32_t bytes;
};

struct StreamCase {
    const char* name;
    bool wrapsCallerBuffer; // else an owned stream of the given capacity
    uint32_t initialBytes;
    std::vector<StreamOperation> operations;
};

// Distinct byte values, so that a copy from the wrong place shows.
std::vector<uint8_t> streamPattern(uint32_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>((seed * 31u + i * 7u + 1u) & 0xFF);
    }
    return bytes;
}

// With the cursor at 4, the end of this read lies past 4 GB: in 32-bit arithmetic it wraps to 2.
constexpr uint32_t kWrappingRead = 0xFFFFFFFEu;

class MemoryStreamTableTest : public testing::TestWithParam<StreamCase> {};

TEST_P(MemoryStreamTableTest, FollowsTheGrowthAndReadRules) {
    const StreamCase& c = GetParam();
    std::vector<uint8_t> callerBuffer = streamPattern(c.initialBytes, 99);
    std::vector<uint8_t> callerCopy = callerBuffer;
    StreamModel model;
    if (c.wrapsCallerBuffer) {
        model.written = callerBuffer;
    }
    model.capacity = c.initialBytes;
    MemoryStream stream(c.wrapsCallerBuffer ? static_cast<void*>(callerBuffer.data()) : nullptr,
                        c.initialBytes);
    ReportCapture reports;
    uint32_t seed = 0;
    for (const StreamOperation& operation : c.operations) {
        ++seed;
        if (operation.step == StreamStep::Store) {
            const std::vector<uint8_t> bytes = streamPattern(operation.bytes, seed);
            model.store(bytes);
            stream.storeBuffer(bytes.data(), operation.bytes);
        } else {
            std::vector<uint8_t> expected;
            const bool fills = model.read(operation.bytes, expected);
            // A small sentinel-filled destination for the wrapping read: nothing may touch it.
            std::vector<uint8_t> destination(fills ? operation.bytes : 16u, 0xCD);
            const size_t reportsBefore = reports.count();
            stream.readBuffer(destination.data(), operation.bytes);
            if (fills) {
                EXPECT_EQ(destination, expected) << "read of " << operation.bytes;
                EXPECT_EQ(reports.count(), reportsBefore);
            } else {
                EXPECT_EQ(destination, std::vector<uint8_t>(16u, 0xCD));
                EXPECT_EQ(reports.count(), reportsBefore + 1);
            }
        }
        ASSERT_EQ(stream.getCapacity(), model.capacity) << "after " << seed << " operations";
        ASSERT_EQ(stream.getSize(), model.written.size());
        ASSERT_EQ(stream.getReadPosition(), model.cursor);
        ASSERT_EQ(stream.bytesLeft(), model.written.size() - model.cursor);
        ASSERT_EQ(stream.readFailed(), model.failed);
        if (!model.written.empty()) {
            ASSERT_EQ(0, std::memcmp(stream.data(), model.written.data(), model.written.size()));
        }
    }
    // The caller's buffer is the caller's: never written to (a grown stream writes its own copy).
    EXPECT_EQ(callerBuffer, callerCopy);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MemoryStreamTableTest,
    testing::Values(
        StreamCase{"TenBytesIntoCapacityTenGrowBy4096First", false, 10, {{StreamStep::Store, 10}}},
        StreamCase{"FiveThousandBytesIntoAnEmptyStreamGrowBy10000", false, 0, {{StreamStep::Store, 5000}}},
        StreamCase{"AWriteBelowTheCapacityDoesNotGrow", false, 100, {{StreamStep::Store, 50}}},
        StreamCase{
            "AWriteEndingAtTheCapacityGrows", false, 100, {{StreamStep::Store, 60}, {StreamStep::Store, 40}}},
        StreamCase{"SmallWritesGrowByOneStepAtATime",
                   false,
                   0,
                   {{StreamStep::Store, 3000}, {StreamStep::Store, 1096}, {StreamStep::Store, 1}}},
        StreamCase{
            "ReadsTakeWhatWasWrittenInOrder",
            false,
            64,
            {{StreamStep::Store, 12}, {StreamStep::Read, 4}, {StreamStep::Read, 8}, {StreamStep::Read, 0}}},
        StreamCase{"AReadPastTheWrittenBytesInsideTheCapacityYieldsZeros",
                   false,
                   64,
                   {{StreamStep::Store, 4}, {StreamStep::Read, 8}, {StreamStep::Read, 4}}},
        StreamCase{"AReadOfAnEmptyOwnedStreamYieldsZeros", false, 4096, {{StreamStep::Read, 4}}},
        StreamCase{"AReadSizeThatWrapsIsRefused",
                   false,
                   0,
                   {{StreamStep::Store, 8}, {StreamStep::Read, 4}, {StreamStep::Read, kWrappingRead}}},
        StreamCase{"AWrappedBufferIsReadWhole",
                   true,
                   16,
                   {{StreamStep::Read, 10}, {StreamStep::Read, 6}, {StreamStep::Read, 1}}},
        StreamCase{"AWrappedBufferIsCopiedWhenTheStreamGrows",
                   true,
                   16,
                   {{StreamStep::Store, 8}, {StreamStep::Read, 20}, {StreamStep::Read, 4}}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(MemoryStreamTest, TypedValuesComeBackAsStoredAndZeroPastTheEnd) {
    MemoryStream stream(nullptr, 0);
    stream.storeByte(0xA5).storeWord(0xBEEF).storeDword(0xDEADBEEFu).storeFloat(-2.5f).storeDouble(1.0 / 3.0);
    EXPECT_EQ(stream.getSize(), 1u + 2u + 4u + 4u + 8u);
    EXPECT_EQ(stream.readByte(), 0xA5);
    EXPECT_EQ(stream.readWord(), 0xBEEF);
    EXPECT_EQ(stream.readDword(), 0xDEADBEEFu);
    EXPECT_EQ(stream.readFloat(), -2.5f);
    EXPECT_EQ(stream.readDouble(), 1.0 / 3.0);
    EXPECT_FALSE(stream.readFailed());
    EXPECT_EQ(stream.readDword(), 0u);
    EXPECT_TRUE(stream.readFailed());
    stream.rewind();
    EXPECT_FALSE(stream.readFailed());
    EXPECT_EQ(stream.readByte(), 0xA5);
}

TEST(MemoryStreamTest, OnlyAGrownStreamOwnsItsBuffer) {
    std::vector<uint8_t> callerBuffer(32, 7);
    MemoryStream wrapped(callerBuffer.data(), 32);
    EXPECT_FALSE(wrapped.ownsItsBuffer());
    EXPECT_EQ(wrapped.data(), callerBuffer.data());
    const uint8_t more[4] = {1, 2, 3, 4};
    wrapped.storeBuffer(more, 4);
    EXPECT_TRUE(wrapped.ownsItsBuffer());
    EXPECT_NE(wrapped.data(), callerBuffer.data());
    EXPECT_EQ(wrapped.getCapacity(), 32u + kMemoryStreamGrowthStep);
    MemoryStream owned(nullptr, 8);
    EXPECT_TRUE(owned.ownsItsBuffer());
    EXPECT_EQ(owned.getSize(), 0u);
}

} // namespace

} // namespace vireo
