// Covers the pruning manager: the descriptor's defaults and the factory's types, an already pooled object
// refused without reaching a pruner, a slot without a pruner reported, the two slots of a query in order
// with a raycast stopped in the first never reaching the second, a cull with slot mask 0 emptying the
// result array, the first-only bit of the overlaps, and the pruners' handles leaving the global table.
#include "PrunerTestSupport.h"

#include "physics-sdk/collision/PruningManager.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

namespace vireo::physicssdk::prunertest {
namespace {

// Runs additions and queries through a PruningManager that holds two pruners, a static tree in
// slot 0 and a brute-force one in slot 1, and checks how the manager picks and combines them.
// SetUp builds the pruners on top of the base fixture's SDK, and addAt puts a unit cube at a given
// x into the pruner its slot names. TearDown runs in reverse: objects leave the manager, then the
// pruners and query buffers are released, and the base fixture comes last because it destroys the
// objects and the SDK.
class PruningManagerTest : public PrunerFixture {
protected:
    void SetUp() override {
        PrunerFixture::SetUp();
        PruningDescriptor d;
        d.structureType[0] = kPrunerTypeStaticTree;
        d.structureType[1] = kPrunerTypeBruteForce;
        d.capacityHint[0] = 16;
        ASSERT_TRUE(m_manager.recreatePruners(d));
    }
    void TearDown() override {
        for (auto& o : m_objects)
            m_manager.removeObject(o->object);
        m_manager.releasePruners();
        m_out.release();
        m_scratch.release();
        // Read before the base TearDown, which releases the table itself.
        EXPECT_EQ(prunerHandleTable()->count(), 0u);
        PrunerFixture::TearDown();
    }
    TestObject& addAt(float x, uint8_t slot) {
        MinMaxBox b;
        b.set(x, 0, 0, x + 1, 1, 1);
        TestObject& o = makeObject(b);
        o.object.prunerSlot = slot;
        EXPECT_TRUE(m_manager.addObject(o.object));
        return o;
    }
    PruningManager m_manager;
    QueryScratch m_scratch;
    PrunerResults m_out;
};

TEST_F(PruningManagerTest, TheDescriptorDefaultsAndTheFactoryTypes) {
    const PruningDescriptor d;
    EXPECT_EQ(d.upAxis, 2);
    EXPECT_EQ(d.subdivisionLevel, 7);
    EXPECT_EQ(d.structureType[0], 0x7FFFFFFF);
    EXPECT_EQ(d.structureType[1], 0x7FFFFFFF);
    EXPECT_EQ(d.capacityHint[0], 0);
    EXPECT_EQ(PruningManager::createPruner(5), nullptr);
    EXPECT_EQ(PruningManager::createPruner(-1), nullptr);
    // Shows the capacity hint of 16 from SetUp reaching the pruner's pool.
    EXPECT_EQ(m_manager.pruner(0)->pool().capacity, 16u);
    // One handle for each of the manager's pruners; the two refused types above left none behind.
    EXPECT_EQ(prunerHandleTable()->count(), 2u);
}

TEST_F(PruningManagerTest, AnAlreadyPooledObjectIsRefusedAndASlotWithoutAPrunerIsReported) {
    TestObject& o = addAt(0, kPrunerSlotStatic);
    const uint32_t changes = m_manager.pruner(0)->id().modificationCount;
    EXPECT_FALSE(m_manager.addObject(o.object));
    EXPECT_EQ(m_manager.pruner(0)->id().modificationCount, changes);
    PrunerObject stray;
    stray.prunerSlot = 7;
    EXPECT_FALSE(m_manager.addObject(stray));
    // The single report belongs to slot 7, so refusing the pooled object was silent.
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 1u);
}

uint32_t stopAtOnce(PrunerObject* o, float*, void* user) {
    static_cast<std::vector<PrunerObject*>*>(user)->push_back(o);
    // Ends the raycast at the first object offered, so the list shows exactly which one came
    // first.
    return kRaycastStop;
}

TEST_F(PruningManagerTest, ARaycastStoppedByTheStaticPrunerNeverReachesTheDynamicOne) {
    TestObject& s = addAt(2, kPrunerSlotStatic);
    addAt(4, kPrunerSlotDynamic);
    std::vector<PrunerObject*> seen;
    // Runs along +x through the middle of both cubes, the static one at x 2 to 3 and the dynamic
    // one at 4 to 5, so only the stop keeps the second from being seen.
    const PrunerRay ray{Vector3{0, 0.5f, 0.5f}, Vector3{1, 0, 0}};
    EXPECT_TRUE(m_manager.raycast(m_scratch, stopAtOnce, &seen, ray, kUnlimitedValue, 0xFFFFFFFFu, 3));
    EXPECT_EQ(seen, (std::vector<PrunerObject*>{&s.object}));
    seen.clear();
    m_manager.raycast(m_scratch, stopAtOnce, &seen, ray, kUnlimitedValue, 0xFFFFFFFFu,
                      kPrunerSlotMaskDynamic);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0], &s.object);
    // Without a callback the raycast returns false, even though the ray of length 10 crosses both
    // cubes.
    EXPECT_FALSE(m_manager.raycast(m_scratch, nullptr, nullptr, ray, 10.0f, 0xFFFFFFFFu, 3));
}

TEST_F(PruningManagerTest, ACullWithSlotMaskZeroEmptiesTheResultsAndOverlapsHonourFirstOnly) {
    addAt(0, kPrunerSlotStatic);
    addAt(0.5f, kPrunerSlotStatic);
    addAt(0.2f, kPrunerSlotDynamic);
    addAt(0.3f, kPrunerSlotDynamic);
    Plane plane;
    // The plane is x - 100 = 0. The cubes end at x = 1.5 at most, far on its negative side, so the
    // plane culls none of them.
    plane.set(Vector3{1, 0, 0}, -100.0f);
    void* junk = &m_out;
    // A leftover entry, so that the size of 0 below proves the cull emptied the array.
    m_out.pushBack(junk);
    EXPECT_TRUE(m_manager.cull(m_scratch, m_out, &plane, 1, false, false, 0, 0xFFFFFFFFu));
    EXPECT_EQ(m_out.size(), 0u);
    EXPECT_FALSE(m_manager.cull(m_scratch, m_out, nullptr, 0, false, false, 3, 0xFFFFFFFFu));
    m_manager.cull(m_scratch, m_out, &plane, 1, false, false, 3, 0xFFFFFFFFu);
    EXPECT_EQ(m_out.size(), 4u);
    m_out.clear();
    MinMaxBox box;
    // Spans x 0.6 to 0.9, which lies inside all four cubes (they start at 0, 0.5, 0.2 and 0.3 and
    // are 1 wide), so a count below 4 can come only from the masks.
    box.set(0.6f, 0.1f, 0.1f, 0.9f, 0.9f, 0.9f);
    m_manager.overlapAabb(m_scratch, m_out, box, 3, 0xFFFFFFFFu);
    EXPECT_EQ(m_out.size(), 4u);
    m_out.clear();
    // Two dynamic cubes overlap the box, and the first-only bit ends the query after one of them.
    m_manager.overlapAabb(m_scratch, m_out, box, kPrunerSlotMaskDynamic | kPrunerSlotMaskFirstOnly,
                          0xFFFFFFFFu);
    EXPECT_EQ(m_out.size(), 1u);
}

} // namespace
} // namespace vireo::physicssdk::prunertest
