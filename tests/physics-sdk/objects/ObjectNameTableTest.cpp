// The object-name table: names stored, replaced and found per object, a null name removing the entry,
// the table made on first use (tag 36, record and pairs) and freed with its last entry, a null object
// refused, the pair array growing from 4 to 9 pairs, look-ups that hold whatever the naming order and for
// addresses on both sides of 0x80000000 and above 32 bits, the table freed with the SDK root, and an
// allocation failure refused with code 3 leaving no entry behind.
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace vireo::physicssdk {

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
        if (m_root == nullptr) {
            return;
        }
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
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
    int m_objects[4] = {};
};

TEST_F(ObjectNameTableTest, NamesAreStoredReplacedAndRemovedPerObject) {
    EXPECT_EQ(getObjectName(&m_objects[0]), nullptr);
    EXPECT_TRUE(setObjectName(&m_objects[0], "crate"));
    EXPECT_TRUE(setObjectName(&m_objects[1], "barrel"));
    EXPECT_TRUE(setObjectName(&m_objects[2], "wheel"));
    EXPECT_EQ(tableRequests(), 2u) << "the record and its pairs";
    EXPECT_STREQ(getObjectName(&m_objects[1]), "barrel");
    EXPECT_TRUE(setObjectName(&m_objects[1], "keg"));
    EXPECT_STREQ(getObjectName(&m_objects[1]), "keg");
    EXPECT_TRUE(setObjectName(&m_objects[0], nullptr));
    EXPECT_EQ(getObjectName(&m_objects[0]), nullptr);
    EXPECT_STREQ(getObjectName(&m_objects[1]), "keg");
    EXPECT_STREQ(getObjectName(&m_objects[2]), "wheel");
    EXPECT_EQ(getObjectName(&m_objects[3]), nullptr);
    EXPECT_TRUE(setObjectName(&m_objects[3], nullptr)); // nothing to remove
    setObjectName(&m_objects[1], nullptr);
    setObjectName(&m_objects[2], nullptr);
    // The last entry took the table with it.
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline);
    EXPECT_TRUE(setObjectName(&m_objects[2], "again"));
    EXPECT_EQ(tableRequests(), 4u);
    setObjectName(&m_objects[2], nullptr);
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline);
}

TEST_F(ObjectNameTableTest, ANameThatCannotBeStoredIsRefusedWithCodeThree) {
    m_allocator.failAfter(0);
    EXPECT_FALSE(setObjectName(&m_objects[0], "crate"));
    m_allocator.failAfter(1); // the table, but not its storage
    EXPECT_FALSE(setObjectName(&m_objects[0], "crate"));
    m_allocator.failAfter(-1);
    EXPECT_EQ(getObjectName(&m_objects[0]), nullptr);
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline);
    ASSERT_EQ(m_stream.reports.size(), 2u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorOutOfMemory);
    EXPECT_EQ(m_stream.reports[1].code, kPhysicsErrorOutOfMemory);
}

TEST_F(ObjectNameTableTest, ANullObjectIsRefusedAndChangesNothing) {
    EXPECT_FALSE(setObjectName(nullptr, "nothing"));
    EXPECT_EQ(tableRequests(), 0u);
    EXPECT_EQ(getObjectName(nullptr), nullptr);
}

TEST_F(ObjectNameTableTest, AFifthNameGrowsThePairsFromFourToNine) {
    static const char* const kNames[] = {"a", "b", "c", "d", "e"};
    int objects[5] = {};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(setObjectName(&objects[i], kNames[i]));
    }
    std::vector<size_t> sizes;
    for (const auto& request : m_allocator.requests()) {
        if (request.tag == kPhysicsTagObjectNames) {
            sizes.push_back(request.size);
        }
    }
    // The record, the first four pairs, then room for nine.
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[2] * 4, sizes[1] * 9);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(getObjectName(&objects[i]), kNames[i]);
    }
    for (int& object : objects) {
        setObjectName(&object, nullptr);
    }
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline);
}

// Addresses on both sides of the 32-bit sign bit and above 32 bits, named in many orders: every name is
// found, and each removal leaves the others found (the table never reads through the addresses).
TEST_F(ObjectNameTableTest, LookUpsHoldWhateverTheNamingOrderAndTheAddress) {
    const std::vector<uintptr_t> addresses = {0x10,           0x1000,      0x7FFFFFF0, 0x7FFFFFFF,
                                              0x80000000,     0x80000010,  0xFFFFFFFF, 0x100000000,
                                              0x7FFF0000F000, 0xFFFF0000u, 0x12345678};
    std::vector<std::string> texts;
    for (uintptr_t address : addresses) {
        texts.push_back(std::to_string(address));
    }
    std::mt19937 random(109);
    for (int round = 0; round < 20; ++round) {
        std::vector<size_t> order(addresses.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::shuffle(order.begin(), order.end(), random);
        for (size_t i : order) {
            ASSERT_TRUE(setObjectName(reinterpret_cast<const void*>(addresses[i]), texts[i].c_str()));
        }
        std::shuffle(order.begin(), order.end(), random);
        for (size_t k = 0; k < order.size(); ++k) {
            for (size_t j = k; j < order.size(); ++j) {
                const size_t i = order[j];
                ASSERT_EQ(getObjectName(reinterpret_cast<const void*>(addresses[i])), texts[i].c_str());
            }
            const auto* removed = reinterpret_cast<const void*>(addresses[order[k]]);
            setObjectName(removed, nullptr);
            EXPECT_EQ(getObjectName(removed), nullptr);
        }
        EXPECT_EQ(m_allocator.liveBlocks(), m_baseline) << "the last removal freed the table";
    }
}

TEST_F(ObjectNameTableTest, TheRootsDestructionFreesTheTable) {
    ASSERT_TRUE(setObjectName(&m_objects[0], "crate"));
    m_root->release();
    m_root = nullptr;
    EXPECT_EQ(getObjectName(&m_objects[0]), nullptr);
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
    EXPECT_EQ(m_allocator.liveBlocks(), 0u);
}

} // namespace vireo::physicssdk
