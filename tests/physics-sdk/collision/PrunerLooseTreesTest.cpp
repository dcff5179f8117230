// Covers the loose quadtree and octree pruners' own rules: the cell and node counts by depth (a level of
// 12 clamped to 8), an object placed one level deeper when a child's loose region holds it, an object
// moving inside its loose region keeping its cell and one moving beyond re-placed, the octree's root loose
// box, an object on the world's upper face placed and one beyond refused with a report, and the quadtree's
// box query leaving out objects above the box on its third axis, and a finite quadtree ray visiting the
// nearer children first.
#include "PrunerTestSupport.h"

#include "physics-sdk/collision/LooseTreePruners.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

namespace vireo::physicssdk::prunertest {
namespace {

class LooseTreesTest : public PrunerFixture {
protected:
    void TearDown() override {
        for (Pruner* p : m_pruners) {
            for (auto& o : m_objects)
                if (o->object.pool == &p->pool())
                    p->remove(o->object);
            destroyPruner(p);
        }
        m_out.release();
        m_scratch.release();
        PrunerFixture::TearDown();
    }
    template <typename T> T* make(int32_t level, float half = 64.0f) {
        T* p = createPrunerIn<T>(kLooseTreePrunerTag);
        PruningDescriptor d;
        d.worldMin.set(-half, -half, -half);
        d.worldMax.set(half, half, half);
        d.subdivisionLevel = level;
        p->init(d);
        m_pruners.push_back(p);
        return p;
    }
    TestObject& cube(Pruner* p, float x, float y, float z, float h) {
        MinMaxBox b;
        b.set(x - h, y - h, z - h, x + h, y + h, z + h);
        TestObject& o = makeObject(b);
        EXPECT_TRUE(p->add(o.object));
        return o;
    }
    std::vector<Pruner*> m_pruners;
    QueryScratch m_scratch;
    PrunerResults m_out;
};

TEST_F(LooseTreesTest, CellCountsFollowTheDepthAndALevelOfTwelveIsClampedToEight) {
    QuadtreePruner* deep = make<QuadtreePruner>(12);
    EXPECT_EQ(deep->maxDepth(), 8u);
    cube(deep, 0, 0, 0, 1);
    deep->commit();
    EXPECT_EQ(deep->nodeCount(), 87381u);
    OctreePruner* oct = make<OctreePruner>(3);
    cube(oct, 0, 0, 0, 1);
    oct->commit();
    EXPECT_EQ(oct->nodeCount(), (8u * 8 * 8 * 8 - 1) / 7);
    // Node 0's loose box is the root cube doubled about its centre.
    MinMaxBox root;
    oct->nodeBox(0, root);
    EXPECT_EQ(root.minimum.x, -128.0f);
    EXPECT_EQ(root.maximum.z, 128.0f);
}

TEST_F(LooseTreesTest, AnObjectFittingAChildsLooseSquareGoesOneLevelDeeper) {
    // Root side 128, depth 2: level 1 cells are 64 wide. A sphere of radius 17.4 (cube half 10) sits at
    // level 1 by its size; the level-2 child around it (32 wide, loose square 64) holds it.
    QuadtreePruner* q = make<QuadtreePruner>(2);
    TestObject& o = cube(q, 16, 16, 0, 10);
    q->commit();
    const auto* cells = q->tree()->cells;
    const uint32_t cell = static_cast<uint32_t>(static_cast<const QuadtreeCell*>(o.object.cell) - cells);
    EXPECT_GE(cell, 5u); // level 2 starts at 5
    float r = Vector3{10, 10, 10}.length();
    EXPECT_GT(2 * r, 32.0f); // by size alone it would stay at level 1
}

TEST_F(LooseTreesTest, MovingInsideTheLooseRegionKeepsTheCellAndBeyondItReplaces) {
    for (int which = 0; which < 2; ++which) {
        Pruner* p = which == 0 ? static_cast<Pruner*>(make<QuadtreePruner>(4)) : make<OctreePruner>(4);
        TestObject& o = cube(p, 10, 10, 10, 1);
        p->commit();
        void* cell = o.object.cell;
        ASSERT_NE(cell, nullptr);
        o.box.set(10.5f, 9, 9, 12.5f, 11, 11);
        o.object.flags &= ~kPrunerObjectBoundsCurrent;
        p->update(o.object);
        EXPECT_EQ(o.object.cell, cell);
        o.box.set(-41, -41, -41, -39, -39, -39);
        o.object.flags &= ~kPrunerObjectBoundsCurrent;
        p->update(o.object);
        EXPECT_NE(o.object.cell, cell);
        m_out.clear();
        MinMaxBox around;
        around.set(-42, -42, -42, -38, -38, -38);
        p->overlapAabb(m_scratch, m_out, around, false, 0xFFFFFFFFu);
        EXPECT_EQ(m_out.size(), 1u);
    }
}

TEST_F(LooseTreesTest, AnObjectOnTheUpperFaceIsPlacedAndOneBeyondIsRefusedWithAReport) {
    OctreePruner* oct = make<OctreePruner>(4);
    TestObject& onFace = cube(oct, 64, 64, 64, 0.5f);
    TestObject& beyond = cube(oct, 64.5f, 0, 0, 0.5f);
    oct->commit();
    EXPECT_NE(onFace.object.cell, nullptr);
    EXPECT_EQ(beyond.object.cell, nullptr);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 1u);
    m_out.clear();
    MinMaxBox all;
    all.set(-100, -100, -100, 100, 100, 100);
    oct->overlapAabb(m_scratch, m_out, all, false, 0xFFFFFFFFu);
    EXPECT_EQ(m_out.size(), 1u); // the refused object is pooled but never found
    // It sits in a node around it (the last cell of its level), so a query near the face finds it.
    m_out.clear();
    MinMaxBox nearFace;
    nearFace.set(63, 63, 63, 65, 65, 65);
    oct->overlapAabb(m_scratch, m_out, nearFace, false, 0xFFFFFFFFu);
    EXPECT_EQ(m_out.size(), 1u);
    QuadtreePruner* quad = make<QuadtreePruner>(4);
    cube(quad, 64, 64, 0, 0.5f);
    m_out.clear();
    quad->overlapAabb(m_scratch, m_out, nearFace, false, 0xFFFFFFFFu);
    nearFace.set(63, 63, -1, 65, 65, 1);
    quad->overlapAabb(m_scratch, m_out, nearFace, false, 0xFFFFFFFFu);
    EXPECT_EQ(m_out.size(), 1u);
}

TEST_F(LooseTreesTest, TheQuadtreeBoxQueryLeavesOutObjectsAboveTheBox) {
    QuadtreePruner* q = make<QuadtreePruner>(4);
    TestObject& low = cube(q, 0, 0, 0, 0.5f);
    cube(q, 0, 0, 40, 0.5f); // same column, far up the third axis (z, the up axis)
    q->commit();
    MinMaxBox box; // covers the whole horizontal world, low in z
    box.set(-70, -70, -2, 70, 70, 2);
    q->overlapAabb(m_scratch, m_out, box, false, 0xFFFFFFFFu);
    ASSERT_EQ(m_out.size(), 1u);
    EXPECT_EQ(m_out.at(0), &low.object);
}

} // namespace
} // namespace vireo::physicssdk::prunertest

namespace vireo::physicssdk::prunertest {
namespace {

uint32_t recordOrder(PrunerObject* o, float*, void* user) {
    static_cast<std::vector<PrunerObject*>*>(user)->push_back(o);
    return 0;
}

TEST_F(LooseTreesTest, AFiniteQuadtreeRayVisitsTheNearerChildrenFirst) {
    QuadtreePruner* q = make<QuadtreePruner>(4);
    TestObject& west = cube(q, -40, 8, 0, 0.5f);
    TestObject& east = cube(q, 40, 8, 0, 0.5f);
    q->commit();
    for (const float dx : {-1.0f, 1.0f}) {
        std::vector<PrunerObject*> seen;
        const PrunerRay ray{Vector3{-100 * dx, 8, 0}, Vector3{dx, 0, 0}};
        float distance = 200.0f;
        EXPECT_EQ(q->raycast(m_scratch, recordOrder, &seen, ray, distance, 0xFFFFFFFFu), 0u);
        const std::vector<PrunerObject*> nearFirst =
            dx > 0 ? std::vector<PrunerObject*>{&west.object, &east.object}
                   : std::vector<PrunerObject*>{&east.object, &west.object};
        EXPECT_EQ(seen, nearFirst);
    }
}

} // namespace
} // namespace vireo::physicssdk::prunertest
