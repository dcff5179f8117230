// The id allocator of the scene's actors, shapes and bodies: fresh ids in order, given-back ids handed out
// again newest first before fresh ones, the live count, and the end of the 16-bit ids (code 4, no id).
#include "physics-sdk/scenecore/IdAllocator.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace vireo::physicssdk {

class IdAllocatorTest : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
    }
    void TearDown() override {
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    SdkRoot* m_root = nullptr;
};

TEST_F(IdAllocatorTest, GivenBackIdsReturnNewestFirstBeforeFreshOnes) {
    IdAllocator ids;
    EXPECT_EQ(ids.take(), 0u);
    EXPECT_EQ(ids.take(), 1u);
    EXPECT_EQ(ids.take(), 2u);
    ids.giveBack(1);
    ids.giveBack(0);
    EXPECT_EQ(ids.liveCount(), 1u);
    EXPECT_EQ(ids.take(), 0u);
    EXPECT_EQ(ids.take(), 1u);
    EXPECT_EQ(ids.take(), 3u);
    EXPECT_EQ(ids.liveCount(), 4u);
}

TEST_F(IdAllocatorTest, EverySixteenBitIdIsHandedOutOnceThenCodeFour) {
    IdAllocator ids;
    std::set<uint32_t> seen;
    for (uint32_t i = 0; i < kIdAllocatorLimit; ++i) {
        const uint32_t id = ids.take();
        ASSERT_LT(id, kIdAllocatorLimit);
        ASSERT_TRUE(seen.insert(id).second);
    }
    EXPECT_EQ(ids.take(), kIdAllocatorNone);
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInternal);
    ids.giveBack(77);
    EXPECT_EQ(ids.take(), 77u);
}

} // namespace vireo::physicssdk
