// The object-name table: names stored, replaced and found per object, a null name removing the entry,
// the table made on first use (tag 36) and freed with its last entry, and an allocation failure refused
// with code 3 leaving no entry behind.
#include "physics-sdk/api/ObjectNameTable.h"
#include "physics-sdk/api/SdkRoot.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vireo::physicssdk {

// Runs the name table against a real SDK root whose allocator counts blocks and can be told to
// fail, and whose output stream records error reports. SetUp notes the live block count once the
// root exists, so a return to that baseline shows that the table and its storage were both freed.
// The table is reached through free functions and is shared by all objects, so a test that stores
// names removes them before comparing with the baseline.
class ObjectNameTableTest : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
        m_baseline = m_allocator.liveBlocks();
    }
    void TearDown() override {
        m_root->release();
        // The root is released first; the services follow only if they are still there.
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    // Counts requests over the allocator's whole life, not live blocks, so a table that was freed
    // and made again counts twice.
    size_t tableRequests() const {
        const auto requests = m_allocator.requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.tag == kPhysicsTagObjectNames;
        }));
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    SdkRoot* m_root = nullptr;
    size_t m_baseline = 0;
    // Only the addresses matter, as keys; the values are not read.
    int m_objects[4] = {};
};

TEST_F(ObjectNameTableTest, NamesAreStoredReplacedAndRemovedPerObject) {
    EXPECT_EQ(findObjectName(&m_objects[0]), nullptr);
    EXPECT_TRUE(registerObjectName(&m_objects[0], "crate"));
    EXPECT_TRUE(registerObjectName(&m_objects[1], "barrel"));
    EXPECT_TRUE(registerObjectName(&m_objects[2], "wheel"));
    EXPECT_EQ(tableRequests(), 1u);
    EXPECT_STREQ(findObjectName(&m_objects[1]), "barrel");
    EXPECT_TRUE(registerObjectName(&m_objects[1], "keg"));
    EXPECT_STREQ(findObjectName(&m_objects[1]), "keg");
    EXPECT_TRUE(registerObjectName(&m_objects[0], nullptr));
    EXPECT_EQ(findObjectName(&m_objects[0]), nullptr);
    // Removing one entry must leave the others findable under their own keys.
    EXPECT_STREQ(findObjectName(&m_objects[1]), "keg");
    EXPECT_STREQ(findObjectName(&m_objects[2]), "wheel");
    EXPECT_EQ(findObjectName(&m_objects[3]), nullptr);
    EXPECT_TRUE(registerObjectName(&m_objects[3], nullptr)); // nothing to remove
    registerObjectName(&m_objects[1], nullptr);
    registerObjectName(&m_objects[2], nullptr);
    // The last entry took the table with it.
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline);
    // With the table gone, this name needs a new one, which raises the request count to 2.
    EXPECT_TRUE(registerObjectName(&m_objects[2], "again"));
    EXPECT_EQ(tableRequests(), 2u);
    registerObjectName(&m_objects[2], nullptr);
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline);
}

TEST_F(ObjectNameTableTest, ANameThatCannotBeStoredIsRefusedWithCodeThree) {
    m_allocator.failAfter(0);
    EXPECT_FALSE(registerObjectName(&m_objects[0], "crate"));
    m_allocator.failAfter(1); // the table, but not its storage
    EXPECT_FALSE(registerObjectName(&m_objects[0], "crate"));
    m_allocator.failAfter(-1);
    EXPECT_EQ(findObjectName(&m_objects[0]), nullptr);
    // The second attempt got its table before the storage failed, so this also shows that the
    // empty table was given back.
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline);
    // One report for each refused call; the lookup of a missing name adds none.
    ASSERT_EQ(m_stream.reports.size(), 2u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorOutOfMemory);
    EXPECT_EQ(m_stream.reports[1].code, kPhysicsErrorOutOfMemory);
}

} // namespace vireo::physicssdk
