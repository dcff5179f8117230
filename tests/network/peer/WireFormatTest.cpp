// The connected datagram format byte for byte: message records of every wire kind (receipt kinds written
// as their plain ones), fragments, the header budgets, flag bytes, an acknowledgement of one datagram,
// range merging and budgets, and the reader's refusals: too few bits, channels of 32 or more, split
// indices past the count, zero lengths, truncated data and backwards ranges; and the one 24-bit window.
#include "network/peer/WireFormat.h"

#include "network/peer/BitStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

std::vector<uint8_t> wireBytes(const BitStream& stream) {
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
}

WireMessage wireMessageOf(uint8_t kind, uint8_t* data, uint32_t bits) {
    WireMessage message;
    message.kind = kind;
    message.data = data;
    message.bitLength = bits;
    message.messageNumber = 0x030201;
    message.orderingIndex = 0x060504;
    message.orderingChannel = 7;
    return message;
}

} // namespace

TEST(WireFormatTest, RecordsAreByteExactPerKind) {
    uint8_t data[1] = {0xAB};
    struct RecordCase {
        uint8_t kind;
        std::vector<uint8_t> bytes;
    };
    const RecordCase cases[] = {
        {kBestEffort, {0x00, 0x00, 0x08, 0xAB}},
        {kBestEffortLatest, {0x20, 0x00, 0x08, 0x04, 0x05, 0x06, 0x07, 0xAB}},
        {kGuaranteed, {0x40, 0x00, 0x08, 0x01, 0x02, 0x03, 0xAB}},
        {kGuaranteedInOrder, {0x60, 0x00, 0x08, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB}},
        {kGuaranteedLatest, {0x80, 0x00, 0x08, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB}},
        {kBestEffortWithReceipt, {0x00, 0x00, 0x08, 0xAB}},
        {kGuaranteedWithReceipt, {0x40, 0x00, 0x08, 0x01, 0x02, 0x03, 0xAB}},
        {kGuaranteedInOrderWithReceipt, {0x60, 0x00, 0x08, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB}},
    };
    for (const RecordCase& c : cases) {
        BitStream stream;
        wireMessageOf(c.kind, data, 8).write(stream);
        EXPECT_EQ(wireBytes(stream), c.bytes) << int(c.kind);
        WireMessage read;
        ASSERT_EQ(wireMessageRead(stream, read), kWireRecordRead);
        EXPECT_EQ(read.data[0], 0xAB);
        EXPECT_EQ(read.kind, deliveryKindOnWire(c.kind));
        read.releaseData();
    }
}

TEST(WireFormatTest, FragmentRecordCarriesCountIdAndIndex) {
    uint8_t data[2] = {0xFF, 0xC0};
    WireMessage message = wireMessageOf(kGuaranteed, data, 10);
    message.splitCount = 0x01020304;
    message.splitId = 0x0506;
    message.splitIndex = 0x00000002;
    BitStream stream;
    message.write(stream);
    const std::vector<uint8_t> expected = {0x50, 0x00, 0x0A, 0x01, 0x02, 0x03, 0x01, 0x02, 0x03,
                                           0x04, 0x05, 0x06, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xC0};
    EXPECT_EQ(wireBytes(stream), expected);
    WireMessage read;
    ASSERT_EQ(wireMessageRead(stream, read), kWireRecordRead);
    EXPECT_EQ(read.splitCount, 0x01020304u);
    EXPECT_EQ(read.splitId, 0x0506);
    EXPECT_EQ(read.splitIndex, 2u);
    EXPECT_EQ(read.messageNumber, 0x030201u);
    EXPECT_EQ(read.bitLength, 10u);
    EXPECT_EQ(read.data[1], 0xC0);
    read.releaseData();
    EXPECT_EQ(WireMessage::headerBits(kGuaranteedInOrder, true), 160u);
    EXPECT_EQ(WireMessage::headerBits(kBestEffort, false), 24u);
    EXPECT_EQ(WireMessage::headerBits(kGuaranteedWithReceipt, false), 48u);
    EXPECT_EQ(WireMessage::headerBits(kBestEffortLatest, false), 56u);
}

TEST(WireFormatTest, ReaderReadsRecordsUntilFewerThan32BitsRemain) {
    uint8_t one[1] = {0x11};
    uint8_t five[5] = {1, 2, 3, 4, 5};
    BitStream stream;
    wireMessageOf(kGuaranteedInOrder, one, 8).write(stream); // 10 header bytes and 1 data byte
    EXPECT_EQ(stream.getBytesUsed(), 11u);
    wireMessageOf(kBestEffort, five, 40).write(stream);
    const uint8_t tail[3] = {0xEE, 0xEE, 0xEE};
    stream.appendBytes(tail, 3);
    WireMessage read;
    ASSERT_EQ(wireMessageRead(stream, read), kWireRecordRead);
    EXPECT_EQ(read.orderingChannel, 7);
    EXPECT_EQ(read.orderingIndex, 0x060504u);
    read.releaseData();
    ASSERT_EQ(wireMessageRead(stream, read), kWireRecordRead);
    EXPECT_EQ(read.messageNumber, kNoMessageNumber);
    EXPECT_EQ(read.data[4], 5);
    read.releaseData();
    EXPECT_EQ(wireMessageRead(stream, read), kWireRecordNone);
}

TEST(WireFormatTest, BrokenRecordsAreDiscarded) {
    struct BrokenCase {
        const char* what;
        std::vector<uint8_t> bytes;
        WireRecordResult result;
    };
    const BrokenCase cases[] = {
        {"channel 40", {0x20, 0x00, 0x08, 0x00, 0x00, 0x00, 40, 0xAB}, kWireRecordDiscarded},
        {"length 0", {0x00, 0x00, 0x00, 0xAB, 0x00}, kWireRecordDiscarded},
        {"split index not below count",
         {0x10, 0x00, 0x08, 0, 0, 0, 2, 0, 1, 0, 0, 0, 2, 0xAB},
         kWireRecordDiscarded},
        {"wire kind 6", {0xC0, 0x00, 0x08, 0xAB}, kWireRecordDiscarded},
        // 64 bits of data named, 8 present: the record goes and nothing past the datagram is read.
        {"data cut short", {0x00, 0x00, 0x40, 0xAB}, kWireRecordDiscarded},
        {"data cut short in a record with numbers",
         {0x60, 0x00, 0x40, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAB},
         kWireRecordDiscarded},
        {"number cut short", {0x40, 0x00, 0x08, 0x01}, kWireRecordNone},
        {"31 bits", {0x00, 0x00, 0x08}, kWireRecordNone},
    };
    for (const BrokenCase& c : cases) {
        BitStream stream(c.bytes.data(), uint32_t(c.bytes.size()), false);
        WireMessage read;
        EXPECT_EQ(wireMessageRead(stream, read), c.result) << c.what;
        EXPECT_EQ(read.data, nullptr) << c.what;
        // Each datagram holds one record: whatever it was, nothing more is read from it.
        EXPECT_EQ(wireMessageRead(stream, read), kWireRecordNone) << c.what;
    }
}

TEST(WireFormatTest, FlagBytesFollowTheTable) {
    struct FlagCase {
        DatagramFlags flags;
        uint8_t byte;
    };
    DatagramFlags data;
    data.isBurstContinuation = true;
    data.wantsArrivalRate = true;
    DatagramFlags ack;
    ack.isAcknowledgement = true;
    ack.carriesArrivalRate = true;
    DatagramFlags negative;
    negative.isNegative = true;
    const FlagCase cases[] = {{data, 0x8C}, {ack, 0xE0}, {negative, 0xA0}};
    for (const FlagCase& c : cases) {
        BitStream stream;
        c.flags.write(stream);
        EXPECT_EQ(stream.getData()[0], c.byte);
        DatagramFlags read;
        ASSERT_TRUE(read.read(stream));
        EXPECT_EQ(read.isAcknowledgement, c.flags.isAcknowledgement);
        EXPECT_EQ(read.isNegative, c.flags.isNegative);
        EXPECT_EQ(read.carriesArrivalRate, c.flags.carriesArrivalRate);
        EXPECT_EQ(read.isBurstContinuation, c.flags.isBurstContinuation);
        EXPECT_EQ(read.wantsArrivalRate, c.flags.wantsArrivalRate);
    }
}

TEST(WireFormatTest, AcknowledgementOfOneDatagramIsByteExact) {
    DatagramFlags flags;
    flags.isAcknowledgement = true;
    NumberRanges ranges;
    ranges.add(5);
    BitStream stream;
    flags.write(stream);
    stream.appendValue(uint64_t(0x11223344));
    EXPECT_EQ(ranges.write(stream, 1000, true), 1u);
    const std::vector<uint8_t> expected = {0xC0, 0,    0,    0,    0,    0x11, 0x22, 0x33,
                                           0x44, 0x00, 0x01, 0x01, 0x05, 0x00, 0x00};
    EXPECT_EQ(wireBytes(stream), expected);
    EXPECT_TRUE(ranges.empty());
}

TEST(WireFormatTest, RangesMergeJoinAndRespectTheBudget) {
    NumberRanges ranges;
    for (uint32_t n : {5u, 7u, 6u, 9u, 1u, 5u, 10u, 0u, 8u}) {
        ranges.add(n);
    }
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first, 0u);
    EXPECT_EQ(ranges[0].last, 1u);
    EXPECT_EQ(ranges[1].first, 5u);
    EXPECT_EQ(ranges[1].last, 10u);
    ranges.add(3);
    BitStream stream;
    // 81 + 72 fits, the single-number range (40 more) does not.
    EXPECT_EQ(ranges.write(stream, 81 + 72 + 39, true), 1u);
    EXPECT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first, 3u);
    NumberRanges read;
    ASSERT_TRUE(read.read(stream));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].last, 1u);
    BitStream none;
    EXPECT_EQ(ranges.write(none, 100, false), 0u);
}

TEST(WireFormatTest, RangeReaderRefusesBackwardsAndShortLists) {
    const uint8_t backwards[] = {0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x04, 0x00, 0x00};
    BitStream stream(backwards, sizeof(backwards), false);
    NumberRanges ranges;
    EXPECT_FALSE(ranges.read(stream));
    const uint8_t huge[] = {0xFF, 0xFF, 0x01, 0x05, 0x00, 0x00};
    BitStream hugeStream(huge, sizeof(huge), false);
    EXPECT_FALSE(ranges.read(hugeStream));
    const uint8_t empty[] = {0x00};
    BitStream emptyStream(empty, 1, false);
    EXPECT_FALSE(ranges.read(emptyStream));
}

TEST(WireFormatTest, OneWindowDecidesOlderAndNewer) {
    struct WindowCase {
        uint32_t a;
        uint32_t b;
        bool older;
        bool newer;
    };
    const WindowCase cases[] = {
        {4, 5, true, false},
        {5, 5, false, false},
        {6, 5, false, true},
        {0xFFFFFF, 0, true, false},
        {0, 0xFFFFFF, false, true},
        // The ends of the window, for expected numbers on both sides of the half-way mark.
        {0x000001, 0x800000, true, false},
        {0x000000, 0x800000, false, true},
        {0x800001, 0x000000, true, false},
        {0x800000, 0x000000, false, true},
        {0x800000, 0x7FFFFF, false, true},
        {0xFFFFFF, 0x7FFFFE, true, false},
    };
    for (const WindowCase& c : cases) {
        EXPECT_EQ(numberIsOlder(c.a, c.b), c.older) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(numberIsNewer(c.a, c.b), c.newer) << std::hex << c.a << " " << c.b;
    }
    for (uint32_t b : {0u, 0x7FFFFEu, 0x7FFFFFu, 0x800000u, 0xFFFFFFu}) {
        for (uint32_t d = 1; d < 0x1000000; d += 0x7FFF) {
            const uint32_t a = numberAdd(b, d);
            ASSERT_NE(numberIsOlder(a, b), numberIsNewer(a, b));
        }
    }
}

} // namespace vireo
