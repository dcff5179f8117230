#pragma once
// The fixture of the cooking tests: the SDK's services over a counting allocator and a recording output
// stream, the secondary allocator over the same allocator, cooking started, and helpers for the cooking
// target's byte order, the largest allocation a read asked for, and the reports of one code.

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::physicssdk {

// A little-endian and a big-endian cooking target (targets 1, 2, 3, 4 and 6 are big-endian).
inline constexpr int32_t kTestNativeTarget = 0;
inline constexpr int32_t kTestSwappedTarget = 1;

class CookingTestFixture : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        setSecondaryAllocator(&m_scratch);
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
        setSecondaryAllocator(&m_scratch);
    }
    void TearDown() override {
        closePhysicsCooking();
        EXPECT_TRUE(m_stream.assertions.empty());
        setSecondaryAllocator(nullptr);
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    void setTarget(int32_t target) {
        CookingParams params = getCookingParams();
        params.targetPlatform = target;
        ASSERT_TRUE(setCookingParams(params));
        ASSERT_EQ(isBigEndianTarget(), target == kTestSwappedTarget);
    }
    size_t largestRequest() const {
        size_t largest = 0;
        for (const CountingPhysicsAllocator::Request& r : m_allocator.requests()) {
            largest = r.size > largest ? r.size : largest;
        }
        return largest;
    }
    size_t reportsOf(int32_t code) const {
        size_t n = 0;
        for (const RecordingPhysicsOutputStream::Report& r : m_stream.reports) {
            n += r.code == code ? 1 : 0;
        }
        return n;
    }

    CountingPhysicsAllocator m_allocator;
    PhysicsAllocatorAdapter m_scratch{&m_allocator};
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

// Byte helpers over a stored image in a chosen byte order.
inline uint32_t testGet32(const std::vector<uint8_t>& bytes, size_t at, bool swap) {
    uint32_t w;
    std::memcpy(&w, &bytes[at], 4);
    return swap ? __builtin_bswap32(w) : w;
}
inline void testPut32(std::vector<uint8_t>& bytes, size_t at, uint32_t w, bool swap) {
    w = swap ? __builtin_bswap32(w) : w;
    std::memcpy(&bytes[at], &w, 4);
}
inline void testPutFloat(std::vector<uint8_t>& bytes, size_t at, float value, bool swap) {
    uint32_t w;
    std::memcpy(&w, &value, 4);
    testPut32(bytes, at, w, swap);
}
// The offset of the first sub-chunk header ('W', 'U', 'L', any byte, the tag) at or after from; npos when
// there is none.
inline size_t testFindSubChunk(const std::vector<uint8_t>& bytes, const char* tag, size_t from = 0) {
    for (size_t i = from; i + 8 <= bytes.size(); ++i) {
        if (bytes[i] == 'W' && bytes[i + 1] == 'U' && bytes[i + 2] == 'L' &&
            std::memcmp(&bytes[i + 4], tag, 4) == 0) {
            return i;
        }
    }
    return std::string::npos;
}

} // namespace vireo::physicssdk
