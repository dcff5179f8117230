// The buffered vertex buffer's memory copy: layout of the copied streams, stream selection by mode, stream
// writes into the copy, and the channel addresses of the copy.
#include "DeviceTestSupport.h"

#include "gfx/device/BufferedVertexBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo {

// Three streams: 0 positions (stride 12), 1 colours (stride 4), 3 texture coordinates (stride 8); 5
// vertices; stream 2 unused.
class BufferedCopyFixture : public DeviceTestFixture {
protected:
    // Builds the vertex data that each test copies from. The base setup runs first, and a test may
    // still change the descriptor before handing it to a buffer.
    void SetUp() override {
        DeviceTestFixture::SetUp();
        // Five vertices per stream, packed one after the other: 5 x 12 = 60 bytes, 5 x 4 = 20, 5 x
        // 8 = 40. Streams therefore start at 0, 60 and 80.
        data.resize(60 + 20 + 40);
        for (size_t i = 0; i < data.size(); ++i) {
            // Values run from 1 to 120, so no byte is zero and no two are equal; a copy taken from
            // a wrong offset fails the memcmp checks.
            data[i] = static_cast<uint8_t>(i + 1);
        }
        // Clearing everything leaves stream 2 and the unlisted channels with zero masks and
        // dimensions, which is how they count as unused.
        std::memset(&descriptor, 0, sizeof(descriptor));
        descriptor.layout.channels[kVertexChannelPosition] = {0, 0, 0, 3};
        descriptor.layout.channels[kVertexChannelColor] = {1, 0, 2, 4};
        descriptor.layout.channels[kVertexChannelTexCoord0] = {3, 0, 0, 2};
        // The first value is a mask with one bit per channel index: bit 0 for the position, bit 2
        // for the colour, bit 3 for the first texture coordinate. It has to agree with the stream
        // numbers in the layout above.
        descriptor.streams[0] = {1u << 0, 0, 0, 12, 0};
        descriptor.streams[1] = {1u << 2, 60, 0, 4, 0};
        descriptor.streams[3] = {1u << 3, 80, 0, 8, 0};
        // The descriptor borrows the vector's storage, so resizing the vector after this point
        // would leave the pointer dangling.
        descriptor.data = data.data();
        descriptor.dataSize = static_cast<uint32_t>(data.size());
        descriptor.vertexCount = 5;
    }

    std::vector<uint8_t> data;
    VertexDataDescriptor descriptor;
};

TEST_F(BufferedCopyFixture, AllStreamsAreCopiedAtSixteenByteAlignedOffsets) {
    BufferedVertexBuffer buffer;
    buffer.copyAllStreams(descriptor);
    // 60 -> 64, 20 -> 32, 40 -> 48: used 144, storage 144 + 16.
    EXPECT_EQ(buffer.copyStreams[0].offset, 0u);
    EXPECT_EQ(buffer.copyStreams[1].offset, 64u);
    // An unused stream takes no room: stream 3 follows directly after stream 1's padded end, 64 +
    // 32 = 96.
    EXPECT_EQ(buffer.copyStreams[2].channelMask, 0u);
    EXPECT_EQ(buffer.copyStreams[3].offset, 96u);
    EXPECT_EQ(buffer.copyUsedSize, 144u);
    EXPECT_EQ(buffer.getDataCopySize(), 160u);
    EXPECT_EQ(buffer.copyVertexCount, 5u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.getDataCopy()) % 32, 0u);
    EXPECT_EQ(std::memcmp(buffer.streamDataPointer(0), data.data(), 60), 0);
    EXPECT_EQ(std::memcmp(buffer.streamDataPointer(1), data.data() + 60, 20), 0);
    EXPECT_EQ(std::memcmp(buffer.streamDataPointer(3), data.data() + 80, 40), 0);

    void* pointers[kVertexChannelCount];
    uint32_t strides[kVertexChannelCount];
    buffer.channelPointers(pointers, strides);
    EXPECT_EQ(pointers[kVertexChannelColor], buffer.streamDataPointer(1));
    EXPECT_EQ(strides[kVertexChannelColor], 4u);
    // A channel that no stream carries yields a null pointer and a stride of 0, so callers can
    // tell it is absent.
    EXPECT_EQ(pointers[kVertexChannelNormal], nullptr);
    EXPECT_EQ(strides[kVertexChannelNormal], 0u);
    uint32_t offsets[kVertexChannelCount];
    // Offsets count from the start of the copy, hence 96 for stream 3. This call also refills the
    // strides array.
    buffer.channelOffsets(offsets, strides);
    EXPECT_EQ(offsets[kVertexChannelTexCoord0], 96u);
    EXPECT_EQ(strides[kVertexChannelTexCoord0], 8u);
}

TEST_F(BufferedCopyFixture, RewritableCopyKeepsOnlyStreamsInModesOneAndTwo) {
    BufferedVertexBuffer buffer;
    // Modes are set before copying because the copy picks its streams by mode at that moment.
    // Stream 0 keeps its initial mode and is left out.
    buffer.setStreamMode(1, kVertexStreamVolatile);
    buffer.setStreamMode(3, kVertexStreamRewritable);
    buffer.copyRewritableStreams(descriptor);
    EXPECT_EQ(buffer.copyStreams[0].channelMask, 0u);
    EXPECT_EQ(buffer.copyStreams[1].offset, 0u);
    // Offsets are packed anew over the kept streams: stream 1 starts at 0 and its 20 bytes round
    // up to 32, then stream 3's 40 round up to 48, giving 80 used.
    EXPECT_EQ(buffer.copyStreams[3].offset, 32u);
    EXPECT_EQ(buffer.copyUsedSize, 80u);
    EXPECT_EQ(std::memcmp(buffer.streamDataPointer(3), data.data() + 80, 40), 0);

    // The same size again keeps the storage; a different one replaces it.
    void* storage = buffer.getDataCopy();
    buffer.copyRewritableStreams(descriptor);
    EXPECT_EQ(buffer.getDataCopy(), storage);
    buffer.setStreamMode(3, kVertexStreamFixed);
    buffer.copyRewritableStreams(descriptor);
    // Only stream 1 remains, so the storage shrinks from 80 + 16 to 32 + 16 bytes.
    EXPECT_EQ(buffer.getDataCopySize(), 32u + 16u);
}

TEST_F(BufferedCopyFixture, StreamWritesGoToTheCopyAndAreRefusedForFixedStreamsOrWithoutCopy) {
    BufferedVertexBuffer buffer;
    buffer.setStreamMode(1, kVertexStreamRewritable);
    buffer.copyAllStreams(descriptor);

    StreamWriteWindow window{};
    EXPECT_FALSE(buffer.lockStream(window, 0)); // fixed
    // The fixture describes no stream 7, and asking for it fails without a crash.
    EXPECT_FALSE(buffer.lockStream(window, 7));
    ASSERT_TRUE(buffer.lockStream(window, 1));
    // The window points straight into the copy, so writes through it need no transfer on unlock.
    EXPECT_EQ(window.data, buffer.streamDataPointer(1));
    EXPECT_EQ(window.channelMask, 1u << 2);
    EXPECT_EQ(window.stride, 4u);
    EXPECT_EQ(window.vertexCount, 5u);
    EXPECT_TRUE(buffer.isStreamLocked(1));
    // Fills the whole stream, 5 vertices x 4 bytes; the check on byte 19 below reads the last of
    // them.
    std::memset(window.data, 0x77, 20);
    buffer.unlockStream(1);
    EXPECT_FALSE(buffer.isStreamLocked(1));
    EXPECT_EQ(static_cast<uint8_t*>(buffer.streamDataPointer(1))[19], 0x77);

    buffer.releaseDataCopy();
    EXPECT_FALSE(buffer.lockStream(window, 1));
    // The null result has to come from the missing storage, since the stream's record is still
    // filled in.
    EXPECT_EQ(buffer.streamDataPointer(1), nullptr);
    EXPECT_EQ(buffer.copyUsedSize, 144u); // the layout records stay
}

TEST_F(BufferedCopyFixture, AStreamReachingPastItsDataIsReportedAndNotCopied) {
    descriptor.dataSize = 100; // stream 3 ends at 120
    BufferedVertexBuffer buffer;
    buffer.copyAllStreams(descriptor);
    EXPECT_EQ(errorCount(), 1u);
    // One bad stream does not stop the others: stream 1 ends at 60 + 20 = 80, inside the 100
    // bytes, and is still copied.
    EXPECT_EQ(std::memcmp(buffer.streamDataPointer(1), data.data() + 60, 20), 0);
}

TEST(VertexBufferStreamModeTest, OnlyStreamsInUseCountForAMode) {
    BufferedVertexBuffer buffer;
    buffer.setStreamMode(2, kVertexStreamVolatile);
    EXPECT_FALSE(buffer.hasStreamInMode(kVertexStreamVolatile)); // mode matches, but no channels
    // Sets the mask directly on the buffer's own stream records, without any copy or vertex data;
    // the mode set earlier now counts.
    buffer.streams[2].channelMask = 1;
    EXPECT_TRUE(buffer.hasStreamInMode(kVertexStreamVolatile));
    EXPECT_FALSE(buffer.hasStreamInMode(kVertexStreamRewritable));
}

} // namespace vireo
