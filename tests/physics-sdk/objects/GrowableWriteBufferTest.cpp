// The growable write buffer: a fresh owned block of 32 KiB from the services allocator (tag 132); 40000
// bytes grow it once, to 65536, with every byte kept in order; an external block of 16 bytes with 10 used
// takes 6 of 8 bytes and is neither grown nor freed; a buffer without a block takes nothing; a write that
// would pass 4 GiB is refused with code 4, nothing changed; the word and vector companions.
#include "physics-sdk/objects/GrowableWriteBuffer.h"
#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo::physicssdk {

class GrowableWriteBufferTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_environment.ready()); }
    // The sizes the allocator was asked for under the buffer's tag.
    std::vector<size_t> bufferRequests() const {
        std::vector<size_t> sizes;
        for (const auto& request : m_environment.allocator.requests()) {
            if (request.tag == kPhysicsTagWriteBuffer) {
                sizes.push_back(request.size);
            }
        }
        return sizes;
    }
    ObjectLayerTestEnvironment m_environment;
};

TEST_F(GrowableWriteBufferTest, FortyThousandBytesGrowAFreshOwnedBlockOnceToItsDoubleKeepingEveryByte) {
    std::vector<uint8_t> source(40000);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    {
        GrowableWriteBuffer buffer;
        ASSERT_NE(buffer.startOwnedBlock(), nullptr);
        EXPECT_EQ(buffer.capacity(), 0x8000u);
        EXPECT_TRUE(buffer.canWrite());
        EXPECT_EQ(buffer.write(source.data(), 100), 100u);
        EXPECT_EQ(buffer.write(source.data() + 100, 39900), 39900u);
        EXPECT_EQ(buffer.used(), 40000u);
        EXPECT_EQ(buffer.capacity(), 65536u);
        EXPECT_EQ(std::memcmp(buffer.data(), source.data(), source.size()), 0);
        EXPECT_EQ(bufferRequests(), (std::vector<size_t>{0x8000, 65536}));
        EXPECT_EQ(m_environment.allocator.liveBlocksTagged(kPhysicsTagWriteBuffer), 1u);
    }
    EXPECT_EQ(m_environment.allocator.liveBlocksTagged(kPhysicsTagWriteBuffer), 0u)
        << "the block goes with it";
}

TEST_F(GrowableWriteBufferTest, AnExternalBlockTakesOnlyWhatIsLeftAndIsNeitherGrownNorFreed) {
    uint8_t block[16] = {};
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        GrowableWriteBuffer buffer;
        buffer.useExternalBlock(block, sizeof(block), 10);
        EXPECT_TRUE(buffer.canWrite());
        EXPECT_EQ(buffer.write(bytes, sizeof(bytes)), 6u);
        EXPECT_EQ(buffer.used(), 16u);
        EXPECT_EQ(buffer.capacity(), 16u);
        EXPECT_EQ(std::memcmp(block + 10, bytes, 6), 0);
        EXPECT_FALSE(buffer.canWrite()) << "a full external block takes no more";
        EXPECT_EQ(buffer.write(bytes, 1), 0u);
    }
    EXPECT_TRUE(bufferRequests().empty());
}

TEST_F(GrowableWriteBufferTest, ABufferWithoutABlockTakesNothing) {
    GrowableWriteBuffer buffer;
    const uint8_t byte = 1;
    EXPECT_FALSE(buffer.canWrite());
    EXPECT_EQ(buffer.write(&byte, 1), 0u);
    EXPECT_EQ(buffer.used(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    buffer.startOwnedBlock();
    buffer.releaseBlock();
    EXPECT_EQ(buffer.write(&byte, 1), 0u);
    EXPECT_EQ(buffer.capacity(), 0u);
}

TEST_F(GrowableWriteBufferTest, AWriteThatWouldPassFourGibibytesIsRefusedWithNothingChanged) {
    GrowableWriteBuffer buffer;
    ASSERT_NE(buffer.startOwnedBlock(), nullptr);
    const uint32_t word = 0x01020304u;
    ASSERT_EQ(buffer.write(&word, 4), 4u);
    m_environment.takeCodes();
    // The count alone is checked: the copy would never start.
    EXPECT_EQ(buffer.write(&word, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInternal});
    EXPECT_EQ(buffer.used(), 4u);
    EXPECT_EQ(buffer.capacity(), 0x8000u);
    EXPECT_EQ(std::memcmp(buffer.data(), &word, 4), 0);
}

TEST_F(GrowableWriteBufferTest, TheWordAndVectorCompanionsWriteTheirBytesInMachineOrder) {
    GrowableWriteBuffer buffer;
    ASSERT_NE(buffer.startOwnedBlock(), nullptr);
    EXPECT_EQ(buffer.writeWord(0xA1B2C3D4u), 4u);
    EXPECT_EQ(buffer.writeVector(Vector3{1.0f, -2.0f, 0.5f}), 12u);
    uint32_t word = 0;
    float xyz[3];
    std::memcpy(&word, buffer.data(), 4);
    std::memcpy(xyz, buffer.data() + 4, 12);
    EXPECT_EQ(word, 0xA1B2C3D4u);
    EXPECT_EQ(xyz[0], 1.0f);
    EXPECT_EQ(xyz[1], -2.0f);
    EXPECT_EQ(xyz[2], 0.5f);
}

} // namespace vireo::physicssdk
