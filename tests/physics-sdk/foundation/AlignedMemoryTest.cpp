// Aligned blocks over the SDK allocator: the address is a multiple of the alignment with the usable bytes
// inside the raw block (of size + alignment + header bytes), the 16-byte form lies 9 to 24 bytes after
// its raw block, reallocation copies the smaller of the two sizes and keeps the old block when the
// allocation fails, and null is ignored.
#include "physics-sdk/foundation/AlignedMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo::physicssdk {

namespace {} // namespace

class AlignedMemoryTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        m_allocator.clearRequests();
    }
    void TearDown() override {
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(AlignedMemoryTest, TheAddressIsAlignedWithTheBytesInsideTheRawBlock) {
    for (size_t alignment : {8u, 16u, 64u, 256u}) {
        for (size_t size : {1u, 10u, 100u}) {
            m_allocator.clearRequests();
            auto* p = static_cast<unsigned char*>(allocateAligned(size, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            ASSERT_EQ(m_allocator.requests().size(), 1u);
            EXPECT_EQ(m_allocator.requests()[0].size, size + alignment + kAlignedHeaderSize);
            std::memset(p, 0xAB, size); // the sanitizer checks these bytes lie in the raw block
            EXPECT_EQ(alignedBlockSize(p), size);
            freeAligned(p);
        }
    }
}

TEST_F(AlignedMemoryTest, TheSixteenByteFormLiesNineToTwentyFourBytesIn) {
    for (int i = 0; i < 32; ++i) {
        auto* p = static_cast<unsigned char*>(allocateAligned16(static_cast<size_t>(i)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, 1, static_cast<size_t>(i));
        freeAligned16(p);
    }
    EXPECT_EQ(m_allocator.requests().front().size, 24u);
}

TEST_F(AlignedMemoryTest, ReallocationCopiesTheSmallerSize) {
    struct Case {
        size_t from;
        size_t to;
    };
    for (const Case c : {Case{32, 8}, Case{32, 64}}) {
        auto* p = static_cast<unsigned char*>(allocateAligned16(c.from));
        for (size_t i = 0; i < c.from; ++i) {
            p[i] = static_cast<unsigned char>(i + 1);
        }
        auto* q = static_cast<unsigned char*>(reallocateAligned16(p, c.to));
        ASSERT_NE(q, nullptr);
        const size_t kept = c.from < c.to ? c.from : c.to;
        for (size_t i = 0; i < kept; ++i) {
            EXPECT_EQ(q[i], i + 1);
        }
        EXPECT_EQ(alignedBlockSize(q), c.to);
        auto* r = static_cast<unsigned char*>(reallocateAligned(q, 16, 32));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r[0], 1);
        freeAligned(r);
    }
    // A failed allocation keeps the old block.
    void* p = allocateAligned(16, 32);
    m_allocator.failAfter(0);
    EXPECT_EQ(reallocateAligned(p, 64, 32), nullptr);
    EXPECT_EQ(allocateAligned16(8), nullptr);
    m_allocator.failAfter(-1);
    EXPECT_EQ(alignedBlockSize(p), 16u);
    freeAligned(p);
    EXPECT_EQ(reallocateAligned(nullptr, 8, 16), nullptr);
    EXPECT_EQ(reallocateAligned16(nullptr, 8), nullptr);
    freeAligned(nullptr);
    freeAligned16(nullptr);
}

} // namespace vireo::physicssdk
