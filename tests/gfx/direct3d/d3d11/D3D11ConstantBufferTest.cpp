// The Direct3D 11 constant buffer set on the host layer: one buffer per whole (name id, size) key (names
// equal in their low 16 bits and a 65,536-byte size keep their own buffers), sizes outside 1-65,536 bytes
// refused, writes bounded by their buffer (a table of writes at and past the end, negative offsets and
// lengths), identical bytes leaving a buffer clean, and the binding cache (bound once per stage and slot,
// again after clearBindingCache).
#include "gfx/direct3d/d3d11/D3D11ConstantBuffers.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/HostTestSupport.h"
#include "support/D3D11HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// Feeds one constant buffer set with buffers, stage slots and writes, then reads back its entries,
// its copy of the contents and the host's call counters. A buffer has to be added before
// findAndSetStageSlot can find it and tie it to a stage and slot; writes change the copy, and
// uploadAndBind sends what changed and binds what is in use. Tear-down releases the set before the
// device shuts down and the libraries unload, because the set's buffers come from that device.
class D3D11ConstantBufferTest : public D3D11HostFixture {
protected:
    void SetUp() override {
        D3D11HostFixture::SetUp();
        ASSERT_TRUE(createDirect3D11Device());
    }
    void TearDown() override {
        set.releaseAll();
        shutdownDirect3D11();
        unloadDirect3D11Libraries();
        D3D11HostFixture::TearDown();
    }
    uint64_t uploads() const { return d3d11CallCount(D3D11Call::UpdateSubresource); }
    uint64_t bindings() const { return d3d11CallCount(D3D11Call::SetConstantBuffers); }

    HostTestCapture capture;
    ConstantBufferSet set;
};

TEST_F(D3D11ConstantBufferTest, BuffersAreKeyedOnTheWholeNameIdAndTheWholeSize) {
    set.addBuffer(0x00001, 64);
    set.addBuffer(0x00001, 64);
    EXPECT_EQ(set.bufferCount(), 1) << "the same key keeps one buffer";
    set.addBuffer(0x10001, 64);
    EXPECT_EQ(set.bufferCount(), 2) << "a name equal in its low 16 bits is another buffer";
    set.addBuffer(0x00001, 128);
    EXPECT_EQ(set.bufferCount(), 3) << "another size is another buffer";
    set.addBuffer(0x00001, 65536);
    ASSERT_EQ(set.bufferCount(), 4);
    EXPECT_EQ(set.key(3).byteSize, 65536) << "the largest size is not size 0";
    EXPECT_NE(set.entry(3).buffer, nullptr);
    // The result is the entry's index in order of adding: this key came second, so 1, and the
    // 65,536-byte one fourth, so 3.
    EXPECT_EQ(set.findAndSetStageSlot(0x10001, 1, 0, 64), 1);
    EXPECT_EQ(set.findAndSetStageSlot(0x00001, 1, 0, 65536), 3);
    // 65,536 cut to 16 bits is 0, so a search for size 0 must find nothing rather than the largest
    // buffer.
    EXPECT_EQ(set.findAndSetStageSlot(0x00001, 1, 0, 0), -1);
}

TEST_F(D3D11ConstantBufferTest, SizesOutsideTheRangeAreRefusedWithAReport) {
    // All four are multiples of 16, so only the range can rule them out; 65552 is the first such
    // size above the limit.
    for (int32_t size : {0, -16, 65552, 0x7FFFFFF0}) {
        set.addBuffer(7, size);
    }
    EXPECT_EQ(set.bufferCount(), 0);
    EXPECT_GT(capture.errors("A constant buffer's size lies outside 1 to 65,536 bytes"), 0);
}

struct WriteCase {
    int32_t offset;
    int32_t length;
    bool accepted;
};

class D3D11ConstantWriteTest : public D3D11ConstantBufferTest,
                               public ::testing::WithParamInterface<WriteCase> {};

TEST_P(D3D11ConstantWriteTest, EveryWriteStaysInsideItsBuffer) {
    constexpr int32_t kSize = 1008;
    set.addBuffer(3, kSize);
    // A smaller buffer shares the name id, so the search has to tell the two apart by size to
    // return entry 0.
    set.addBuffer(3, 16);
    const int32_t entry = set.findAndSetStageSlot(3, 1, 0, kSize);
    ASSERT_EQ(entry, 0);
    std::vector<uint8_t> bytes(256, 0xAB);
    const WriteCase& write = GetParam();
    // The length is cut to the 256 source bytes so that the test cannot read past its own vector;
    // -1 passes through unchanged.
    const int32_t length = std::min<int32_t>(write.length, static_cast<int32_t>(bytes.size()));
    // The same write goes in by name and then by entry index. Both cover the same bytes, so the
    // count below is the length once.
    set.setBytes(3, write.offset, bytes.data(), length);
    set.setBytesAt(entry, write.offset, bytes.data(), length);
    const uint8_t* contents = set.entry(0).contents;
    int32_t written = 0;
    // The whole buffer is searched because a refused write may leave nothing behind: 992 + 64 is
    // 48 past the end, and even the 16 bytes that would fit must stay out.
    for (int32_t i = 0; i < kSize; ++i) {
        written += contents[i] == 0xAB ? 1 : 0;
    }
    EXPECT_EQ(written, write.accepted ? length : 0);
    // The report tells the accepted write of no bytes at offset 1,008 from a refused one, as both
    // leave the count at 0.
    EXPECT_EQ(capture.errors("A constant-buffer write reaches outside its buffer") > 0, !write.accepted);
}

// The 1,008-byte buffer the fixed function used to overrun: the texture matrices of stages 4 and 7 reached
// 48 and 240 bytes past its end.
INSTANTIATE_TEST_SUITE_P(Writes, D3D11ConstantWriteTest,
                         ::testing::Values(WriteCase{0, 64, true}, WriteCase{944, 64, true},
                                           WriteCase{1008, 0, true}, WriteCase{992, 64, false},
                                           WriteCase{1008 - 16, 64, false}, WriteCase{1200, 48, false},
                                           WriteCase{-4, 8, false}, WriteCase{0, -1, false},
                                           WriteCase{0x7FFFFFF0, 64, false}));

TEST_F(D3D11ConstantBufferTest, IdenticalBytesLeaveTheBufferCleanAndChangedOnesUploadOnce) {
    set.addBuffer(9, 32);
    set.findAndSetStageSlot(9, 2, 1, 32);
    set.uploadAndBind();
    const uint64_t afterFirst = uploads();
    const float zeros[4] = {};
    // The copy of a new buffer starts as zeros, so these 16 zero bytes change nothing.
    set.setBytes(9, 0, zeros, sizeof(zeros));
    set.uploadAndBind();
    EXPECT_EQ(uploads(), afterFirst) << "the copy held those bytes already";
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    set.setBytes(9, 16, ones, sizeof(ones));
    set.uploadAndBind();
    set.uploadAndBind();
    EXPECT_EQ(uploads(), afterFirst + 1);
}

TEST_F(D3D11ConstantBufferTest, AUsedBufferIsBoundOncePerStageUntilTheCacheIsCleared) {
    set.addBuffer(4, 64);
    set.findAndSetStageSlot(4, 1, 2, 64);
    set.findAndSetStageSlot(4, 2, 3, 64);
    set.addBuffer(5, 64);
    const uint64_t before = bindings();
    set.uploadAndBind();
    EXPECT_EQ(bindings() - before, 2u) << "the unused buffer is neither uploaded nor bound";
    set.uploadAndBind();
    EXPECT_EQ(bindings() - before, 2u);
    // With the cache cleared both stages bind again, 2 + 2 = 4. Once stage 2 has lost its slot,
    // the next clear adds a single call, making 5.
    set.clearBindingCache();
    set.uploadAndBind();
    EXPECT_EQ(bindings() - before, 4u);
    set.clearStageSlots(2);
    set.clearBindingCache();
    set.uploadAndBind();
    EXPECT_EQ(bindings() - before, 5u) << "only the vertex stage still uses it";
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

} // namespace

} // namespace vireo
