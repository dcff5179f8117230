// The object pools of the interaction machinery: the first allocation adds one block and hands out its
// lowest element, the block's elements follow in ascending address order and the 33rd allocation adds a
// second block; freed elements come back most recently freed first; the block set stays sorted by address
// and grows from 4 to 9 pointers; each element's destructor runs exactly once (at free, or at destroyAll
// for live elements), never for free elements and never in a pool without destructors; destroyAll
// returns every block to the allocator and is harmless twice; a failed block allocation gives null; the
// interaction pool set's ten pools in their order, destroyed with live elements and nothing leaked.
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/InteractionPools.h"
#include "physics-sdk/objects/ObjectPool.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace vireo::physicssdk::api {

namespace {

// Records every destruction by the element's serial number.
std::map<uint32_t, int> g_poolDestroyed;

// The destructor counts by serial and not by address, because a pool hands the same address out
// again for a later element.
struct CountedElement {
    explicit CountedElement(uint32_t value) : serial(value) {}
    ~CountedElement() { ++g_poolDestroyed[serial]; }
    uint32_t serial;
    // Brings the element to 16 bytes, so element i of a block lies 16 * i bytes from its start.
    uint32_t padding[3] = {};
};

// Has no destructor of its own, so it suits both a pool with destructors switched off and storage
// taken straight from allocate().
struct PlainElement {
    uint64_t words[2];
};

uintptr_t poolAddress(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

class InteractionPoolTest : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
        // Taken once the root exists, so that what the root itself holds does not count as a leak
        // in the tests that compare against it.
        m_baseline = m_allocator.liveBlocks();
        // The map is global and the tests reuse the same serials, so counts from an earlier test
        // would add to this one's.
        g_poolDestroyed.clear();
    }
    // A test's pools are locals and are gone by now. The allocator and the stream are members, so
    // they outlive both releases.
    void TearDown() override {
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    SdkRoot* m_root = nullptr;
    size_t m_baseline = 0;
};

TEST_F(InteractionPoolTest, ABlockHandsOutItsElementsInAscendingAddressOrderAndThe33rdAddsASecondBlock) {
    TypedObjectPool<CountedElement> pool;
    std::vector<CountedElement*> made;
    for (uint32_t i = 0; i < 32; ++i) {
        made.push_back(pool.make(i));
        ASSERT_NE(made.back(), nullptr);
        EXPECT_EQ(pool.blockCount(), 1u);
    }
    // With a single block in the set, index 0 must be the one all 32 elements came from; element
    // 5, for example, is expected 80 bytes in.
    const uintptr_t block = poolAddress(pool.blockAt(0));
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(poolAddress(made[i]), block + i * sizeof(CountedElement)) << i;
    }
    // An empty free list is what forces the next make to add a block.
    EXPECT_EQ(pool.freeListHead(), nullptr);
    CountedElement* thirtyThird = pool.make(32u);
    ASSERT_NE(thirtyThird, nullptr);
    EXPECT_EQ(pool.blockCount(), 2u);
    // Two blocks of 32 make 64 elements, less the 33 handed out.
    EXPECT_EQ(pool.countFree(), 31u);
    // The set is sorted by address and the allocator may place the new block below or above the
    // first, so its index can be 0 or 1.
    const bool inSecond = poolAddress(thirtyThird) == poolAddress(pool.blockAt(0)) ||
                          poolAddress(thirtyThird) == poolAddress(pool.blockAt(1));
    EXPECT_TRUE(inSecond) << "the lowest element of the new block";
}

TEST_F(InteractionPoolTest, FreedElementsComeBackMostRecentlyFreedFirst) {
    TypedObjectPool<CountedElement> pool;
    CountedElement* a = pool.make(1u);
    CountedElement* b = pool.make(2u);
    CountedElement* c = pool.make(3u);
    // b stays live between the two, so the free list now starts with c, then a, then the untouched
    // rest of the block.
    pool.release(a);
    pool.release(c);
    EXPECT_EQ(g_poolDestroyed[1], 1);
    EXPECT_EQ(g_poolDestroyed[3], 1);
    EXPECT_EQ(pool.make(4u), c);
    EXPECT_EQ(pool.make(5u), a);
    // b is element 1 and elements 0 to 2 have all been used, so the next untouched one is element
    // 3, two past b.
    EXPECT_EQ(poolAddress(pool.make(6u)), poolAddress(b) + 2 * sizeof(CountedElement))
        << "then the block's next untouched element";
    pool.release(nullptr);
}

TEST_F(InteractionPoolTest, TheBlockSetStaysSortedAndGrowsFromFourToNinePointers) {
    // Two elements per block turn ten makes into five blocks, one more than the initial pointer
    // capacity holds.
    TypedObjectPool<CountedElement> pool(2);
    EXPECT_EQ(pool.blockCapacity(), kObjectPoolInitialBlockCapacity);
    for (uint32_t i = 0; i < 10; ++i) {
        ASSERT_NE(pool.make(i), nullptr);
    }
    EXPECT_EQ(pool.blockCount(), 5u);
    EXPECT_EQ(pool.blockCapacity(), 9u);
    for (uint32_t b = 1; b < pool.blockCount(); ++b) {
        EXPECT_LT(poolAddress(pool.blockAt(b - 1)), poolAddress(pool.blockAt(b)));
    }
}

TEST_F(InteractionPoolTest, DestroyAllRunsEachLiveDestructorOnceAndNoneForFreeElements) {
    {
        // The inner scope ends the pool's life before the last two checks.
        TypedObjectPool<CountedElement> pool;
        std::vector<CountedElement*> made;
        for (uint32_t i = 0; i < 40; ++i) {
            made.push_back(pool.make(i));
        }
        // Frees 0, 3, ... 39, which is 14 elements, and leaves 26 live across two blocks; the
        // second block also has 24 elements that were never handed out.
        for (uint32_t i = 0; i < 40; i += 3) {
            pool.release(made[i]);
        }
        pool.destroyAll();
        for (uint32_t i = 0; i < 40; ++i) {
            // A destructor that was skipped reads as 0 here, since operator[] adds the missing
            // key.
            EXPECT_EQ(g_poolDestroyed[i], 1) << i;
        }
        EXPECT_EQ(pool.blockCount(), 0u);
        EXPECT_EQ(pool.freeListHead(), nullptr);
        pool.destroyAll();
        // Serials 0 to 39 are all present by now, so a 41st key would mean a destructor ran on
        // storage that held no element of this test.
        EXPECT_EQ(g_poolDestroyed.size(), 40u);
        ASSERT_NE(pool.make(99u), nullptr) << "a pool grows again after destroyAll";
    }
    EXPECT_EQ(g_poolDestroyed[99], 1) << "the pool's own destruction destroys the live element";
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline);
}

TEST_F(InteractionPoolTest, DestroyAllWithEveryElementFreeRunsNoDestructor) {
    TypedObjectPool<CountedElement> pool;
    std::vector<CountedElement*> made;
    // Fills two blocks exactly, so every free element that destroyAll meets has been live before.
    for (uint32_t i = 0; i < 64; ++i) {
        made.push_back(pool.make(i));
    }
    for (CountedElement* element : made) {
        pool.release(element);
    }
    // Drops the 64 counts from the releases; whatever appears afterwards comes from destroyAll.
    g_poolDestroyed.clear();
    pool.destroyAll();
    EXPECT_TRUE(g_poolDestroyed.empty());
}

TEST_F(InteractionPoolTest, APoolWithoutDestructorsRunsNoneEvenForLiveElements) {
    TypedObjectPool<PlainElement, false> pool;
    PlainElement* element = pool.make();
    ASSERT_NE(element, nullptr);
    element->words[0] = 7;
    pool.destroyAll();
    // destroyAll gives back the element block but keeps the array of block pointers, which goes
    // with the pool itself.
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline + 1) << "only the block set's own storage is left";
}

TEST_F(InteractionPoolTest, AFailedBlockAllocationGivesNull) {
    TypedObjectPool<PlainElement> pool;
    // With 0 the very next allocation fails, and -1 below lifts the limit again.
    m_allocator.failAfter(0);
    EXPECT_EQ(pool.allocate(), nullptr);
    // The failed attempt leaves no entry in the block set, so the same pool can simply try again.
    EXPECT_EQ(pool.blockCount(), 0u);
    m_allocator.failAfter(-1);
    EXPECT_NE(pool.allocate(), nullptr);
}

TEST_F(InteractionPoolTest, TheInteractionPoolSetHoldsItsTenPoolsInOrderAndFreesEverythingWithLiveElements) {
    {
        InteractionPoolSet pools;
        // Listed by pool index, so a pool that is added or moved needs its size at the same place
        // here.
        const uint32_t sizes[kInteractionPoolCount] = {
            sizeof(ActorPairRecord),    sizeof(ContactInteraction),     sizeof(NoContactInteraction),
            sizeof(TriggerInteraction), sizeof(VolumeShapeInteraction), sizeof(InteractionSummaryRecord),
            sizeof(ActorPairReport),    sizeof(FilteredInteraction),    sizeof(VolumeLinkA),
            sizeof(VolumeLinkB)};
        for (uint32_t i = 0; i < kInteractionPoolCount; ++i) {
            ASSERT_NE(pools.pool(i), nullptr);
            EXPECT_EQ(pools.pool(i)->elementSize(), sizes[i]) << i;
            EXPECT_EQ(pools.pool(i)->elementsPerBlock(), kInteractionPoolElementsPerBlock) << i;
        }
        // One past the last index gives null.
        EXPECT_EQ(pools.pool(kInteractionPoolCount), nullptr);
        InteractionElement a;
        InteractionElement b;
        ActorPairRecord* record = pools.pairRecords.make(nullptr, nullptr);
        ContactInteraction* contact = pools.contacts.make(nullptr, &a, &b, record);
        ASSERT_NE(contact, nullptr);
        // The points live in an array outside the pool's block, so the count after the scope
        // returns to the baseline only if the pool runs the live contact's destructor.
        contact->stepPoints.pushBack(1).pushBack(2);
        ActorPairReport* report = pools.reports.make();
        ASSERT_NE(report, nullptr);
        report->resetStream();
        pools.summaries.make();
    }
    EXPECT_EQ(m_allocator.liveBlocks(), m_baseline) << "live elements' own arrays go with their pools";
}

} // namespace

} // namespace vireo::physicssdk::api
