// Replica ids on the wire: the smallest form that holds each id (16 or 32 bits), ids no form holds (reported,
// nothing written), round trips, and forms that run past the end of the message (the zero id), the reserved
// 64-bit form included.
#include "network/ReplicaId.h"

#include "network/peer/BitStream.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

namespace vireo {

TEST(ReplicaIdTest, ReplicaIdsTakeTheSmallestWireFormThatHoldsThem) {
    struct Case {
        ReplicaId id;
        uint32_t bits; // 0: no form holds it
    };
    const Case cases[] = {
        {ReplicaId{0, 0x3FFF, 0}, 16},     {ReplicaId{0, 0x4000, 0}, 32},
        {ReplicaId{0, 0x1FFFFFFF, 0}, 32}, {ReplicaId{0, 0x20000000, 0}, 0},
        {ReplicaId{15, 1023, 1}, 16},      {ReplicaId{16, 1023, 1}, 32},
        {ReplicaId{15, 1024, 1}, 32},      {ReplicaId{0x7FFF, 0x3FFF, 1}, 32},
        {ReplicaId{0x8000, 1, 1}, 0},      {ReplicaId{1, 0x4000, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.number);
        ReportCapture reports;
        BitStream stream;
        EXPECT_EQ(writeReplicaId(stream, c.id), c.bits != 0);
        EXPECT_EQ(stream.getBitsUsed(), c.bits);
        EXPECT_EQ(reports.count(), c.bits == 0 ? 1u : 0u);
        if (c.bits != 0) {
            BitStream incoming(stream.getData(), stream.getBytesUsed(), true);
            ReplicaId back{9, 9, 9};
            ASSERT_TRUE(readReplicaId(incoming, &back));
            EXPECT_TRUE(back == c.id);
        }
    }
}

TEST(ReplicaIdTest, ReplicaIdFormsThatRunPastTheMessageFailWithTheZeroId) {
    BitStream longForm;
    writeReplicaId(longForm, ReplicaId{0, 0x12345, 0});
    BitStream reserved;
    reserved.appendOneBit();
    reserved.appendOneBit();
    reserved.appendZeroBit(); // the kind bit: a scene replica
    reserved.zeroFillToBytes(8);
    struct Case {
        const char* what;
        BitStream* source;
        uint32_t bits;
        bool read;
        ReplicaId expected;
    };
    const Case cases[] = {
        {"fewer than 16 bits", &longForm, 15, false, ReplicaId{}},
        {"a long form cut by one bit", &longForm, 31, false, ReplicaId{}},
        {"a whole long form", &longForm, 32, true, ReplicaId{0, 0x12345, 0}},
        {"a reserved form cut short", &reserved, 63, false, ReplicaId{}},
        {"a reserved form reads as number 0 of its kind", &reserved, 64, true, ReplicaId{0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitStream cut(c.source->getData(), c.source->getBytesUsed(), true);
        cut.setBitLength(c.bits);
        ReplicaId id{7, 7, 7};
        EXPECT_EQ(readReplicaId(cut, &id), c.read);
        EXPECT_TRUE(id == c.expected);
    }
}

} // namespace vireo
