// SDK creation and the cooking set-up: createPhysicsSdk's versions and its error-code out parameter, the
// root's descriptor check and its second reference, shutdown in the SDK's order returning every block to
// the allocator, the cooking level stack (nesting, the full stack, closing with no level), the cooking
// parameters and the byte order of each target.
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk {

namespace {

// An allocator that notes what the watched error code held at each allocation.
class WatchingAllocator final : public PhysicsAllocator {
public:
    // The watched code is sampled before the request is passed on, so seen holds its value at the
    // moment of the call, whether or not the allocation then succeeds.
    void* allocate(size_t size, int32_t tag) override {
        if (watched != nullptr) {
            seen.push_back(*watched);
        }
        return counting.allocate(size, tag);
    }
    void* reallocate(void* pointer, size_t size) override { return counting.reallocate(pointer, size); }
    void free(void* pointer) override { counting.free(pointer); }

    CountingPhysicsAllocator counting;
    // Borrowed, so the integer must stay alive while it is set. Null turns sampling off.
    const int32_t* watched = nullptr;
    std::vector<int32_t> seen;
};

// The engine's shutdown order: the root, the services handed over for release, the cooking level.
void sdkTestShutdown(SdkRoot* root) {
    // Null is accepted because the version cases also pass the result of a refused creation.
    if (root != nullptr) {
        root->release();
    }
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
    // The loop tests the count, not the result of closePhysicsCooking, which is false both for the
    // last level and when none is open.
    while (getCookingLevelCount() > 0) {
        closePhysicsCooking();
    }
}

} // namespace

class PhysicsSdkTest : public testing::Test {
protected:
    // Installed again for each test, because one test clears the hooks and does not put them back.
    void SetUp() override { installSdkRootLayer(); }
    // These checks also run after a failed ASSERT has left the test body early. They look at state
    // that outlives a single test, so services or levels left behind are caught in the test that
    // left them.
    void TearDown() override {
        EXPECT_EQ(findPhysicsServices(), nullptr);
        EXPECT_EQ(getCookingLevelCount(), 0);
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }

    // The services keep pointers to this allocator and stream, so a test must shut everything down
    // before the fixture is destroyed.
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
};

struct VersionCase {
    uint32_t version;
    bool created;
    int32_t codeOut; // what the out parameter holds afterwards; 77 = untouched
};

class SdkVersionTest : public PhysicsSdkTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(SdkVersionTest, TheVersionDecidesTheRootAndTheCodeOut) {
    const VersionCase c = GetParam();
    int32_t code = 77;
    SdkRoot* root = createPhysicsSdk(c.version, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
    EXPECT_EQ(root != nullptr, c.created);
    EXPECT_EQ(code, c.codeOut);
    // This holds for refused versions too: root is null there and no SDK may be registered.
    EXPECT_EQ(getPhysicsSdk(), root);
    sdkTestShutdown(root);
    EXPECT_EQ(getPhysicsSdk(), nullptr);
}

// 0x02060100 and 0x02060101 differ by one but are refused differently: the first leaves 77 in the
// code, the second writes kSdkCreationWrongVersion.
INSTANTIATE_TEST_SUITE_P(Versions, SdkVersionTest,
                         testing::Values(VersionCase{kPhysicsSdkVersion, true, kPhysicsErrorNone},
                                         VersionCase{0x02060100, false, 77},
                                         VersionCase{0x02050000, false, 77},
                                         VersionCase{0x02060101, false, kSdkCreationWrongVersion},
                                         VersionCase{0x02080301, false, kSdkCreationWrongVersion}));

TEST_F(PhysicsSdkTest, TheCodeOutHoldsOneWhileTheRootIsCreated) {
    WatchingAllocator watching;
    int32_t code = 77;
    // Set before creation, since the allocations made inside createPhysicsSdk are the only points
    // where the test can see the code's intermediate value.
    watching.watched = &code;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &watching, &m_stream, kEngineSdkDescriptor, &code);
    ASSERT_NE(root, nullptr);
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(watching.seen.empty());
    for (int32_t seen : watching.seen) {
        EXPECT_EQ(seen, kSdkCreationPending);
    }
    EXPECT_EQ(code, kPhysicsErrorNone);
    watching.watched = nullptr;
    sdkTestShutdown(root);
    // TearDown counts only the fixture's allocator, so this local one needs its own check.
    EXPECT_EQ(watching.counting.liveBlocks(), 0u);
}

TEST_F(PhysicsSdkTest, AnInvalidDescriptorGivesCodeThree) {
    SdkDescriptor descriptor = kEngineSdkDescriptor;
    // One field of a valid descriptor is changed, so the refusal can only come from the required
    // version.
    descriptor.requiredVersion = 0;
    int32_t code = 0;
    EXPECT_EQ(createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, descriptor, &code), nullptr);
    EXPECT_EQ(code, kSdkCreationInvalidDescriptor);
    // A failed creation must take its services down itself; the test makes no shutdown call.
    EXPECT_EQ(findPhysicsServices(), nullptr);
}

TEST_F(PhysicsSdkTest, ServicesThatCannotBeAllocatedGiveNoRootAndCodeThree) {
    // With 0, the first block creation asks for is already refused; -1 below ends the failures.
    m_allocator.failAfter(0);
    int32_t code = 0;
    EXPECT_EQ(createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code),
              nullptr);
    EXPECT_EQ(code, kPhysicsErrorOutOfMemory);
    m_allocator.failAfter(-1);
}

TEST_F(PhysicsSdkTest, WithoutTheRootLayerCreationFailsWithCodeFour) {
    setSdkRootHooks(nullptr);
    int32_t code = 0;
    EXPECT_EQ(createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code),
              nullptr);
    EXPECT_EQ(code, kPhysicsErrorInternal);
}

TEST_F(PhysicsSdkTest, ASecondCreationReturnsTheSameRoot) {
    SdkRoot* root =
        createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, nullptr),
              root);
    // The second call adds a reference to the root alone: the root goes from 1 to 2 while the
    // services stay at 1.
    EXPECT_EQ(root->referenceCount(), 2u);
    EXPECT_EQ(getRootServices()->referenceCount(), 1u);
    // The shutdown helper releases the root once, so the second reference is dropped here first.
    root->release();
    sdkTestShutdown(root);
}

TEST_F(PhysicsSdkTest, ShutdownInTheSdkOrderFreesEveryBlock) {
    SdkRoot* root =
        createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    // One reference belongs to the SDK's creation, the other to the cooking level. Each is given
    // up separately below, and the services go with the last.
    EXPECT_EQ(findPhysicsServices()->referenceCount(), 2u);
    // Cooking's scratch memory comes from the same allocator now.
    void* scratch = allocateScratch(64, kScratchFlagsCallScratch);
    EXPECT_EQ(m_allocator.requests().back().tag, 1);
    freeScratch(scratch);
    EXPECT_GT(m_allocator.liveBlocks(), 0u);

    root->release();
    // Releasing the root does not give up the creation's reference to the services. That one is
    // handed to the caller by getPhysicsServicesForRelease, who must release it.
    EXPECT_NE(findPhysicsServices(), nullptr);
    PhysicsServices* services = getPhysicsServicesForRelease();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(getPhysicsServicesForRelease(), nullptr) << "the hand-over happens once";
    services->release();
    EXPECT_NE(findPhysicsServices(), nullptr) << "cooking still holds a reference";
    EXPECT_FALSE(closePhysicsCooking()) << "closing the last level returns false";
    EXPECT_EQ(findPhysicsServices(), nullptr);
    EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    // Scratch memory no longer reaches the allocator that the engine may now let go.
    m_allocator.clearRequests();
    freeScratch(allocateScratch(8, kScratchFlagsCallScratch));
    EXPECT_TRUE(m_allocator.requests().empty());
}

TEST_F(PhysicsSdkTest, ClosingANestedLevelRestoresTheLevelBelow) {
    RecordingPhysicsOutputStream second;
    ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    setCookingParams(CookingParams{3, 0.5f, 1});
    ASSERT_TRUE(initPhysicsCooking(nullptr, &second));
    EXPECT_EQ(getCookingLevelCount(), 2);
    EXPECT_EQ(getCookingParams().targetPlatform, 0) << "a new level starts from the defaults";
    EXPECT_EQ(findPhysicsServices()->getOutputStream(), &second);
    EXPECT_EQ(findPhysicsServices()->getAllocator(), &m_allocator) << "a null allocator takes the level's";
    // Differs from the lower level in every field, so the values read after closing can only be
    // the restored ones.
    setCookingParams(CookingParams{5, 0.25f, 0});

    EXPECT_TRUE(closePhysicsCooking());
    EXPECT_EQ(getCookingLevelCount(), 1);
    EXPECT_EQ(findPhysicsServices()->getOutputStream(), &m_stream);
    EXPECT_EQ(getCookingParams().targetPlatform, 3);
    EXPECT_EQ(getCookingParams().hullInflation, 0.5f);
    // Follows from the restored target: 3 is big-endian, while the closed level's 5 is not.
    EXPECT_TRUE(isBigEndianTarget());
    EXPECT_FALSE(closePhysicsCooking());
}

TEST_F(PhysicsSdkTest, AFullCookingStackReportsAndKeepsThirtyOneLevels) {
    for (int i = 0; i < kMaxCookingLevels - 1; ++i) {
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    }
    EXPECT_TRUE(m_stream.reports.empty());
    // The result is ignored; the refusal shows in the unchanged count and the report. The refused
    // call must also leave no services reference behind, or the services would outlive the closing
    // loop and fail TearDown.
    initPhysicsCooking(&m_allocator, &m_stream);
    EXPECT_EQ(getCookingLevelCount(), kMaxCookingLevels - 1);
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInternal);
    EXPECT_EQ(m_stream.reports[0].line, 273);
    ASSERT_EQ(m_stream.assertions.size(), 1u);
    EXPECT_EQ(m_stream.assertions[0].line, 275);
    while (getCookingLevelCount() > 0) {
        closePhysicsCooking();
    }
}

TEST_F(PhysicsSdkTest, ClosingWithNoLevelIsAReportedAssertion) {
    // The report goes to the services' stream while the SDK runs.
    int32_t error = 0;
    PhysicsServices* services =
        createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
    ASSERT_NE(services, nullptr);
    // False is also what closing the last level returns, so only the assertion below tells the two
    // cases apart.
    EXPECT_FALSE(closePhysicsCooking());
    ASSERT_EQ(m_stream.assertions.size(), 1u);
    EXPECT_EQ(m_stream.assertions[0].line, 286);
    services->release();
}

TEST_F(PhysicsSdkTest, EachTargetPlatformHasItsByteOrder) {
    // Indexed by target platform: entry 5 is false, entry 6 true.
    const bool expected[] = {false, true, true, true, true, false, true, false, false, false};
    for (int32_t target = 0; target < 10; ++target) {
        setCookingParams(CookingParams{target, kDefaultHullInflation, 0});
        EXPECT_EQ(isBigEndianTarget(), expected[target]) << target;
    }
    // No level is open, so no close will restore the parameters; without this line target 9 would
    // stay set after the test.
    setCookingParams(CookingParams{0, kDefaultHullInflation, 0});
}

} // namespace vireo::physicssdk
