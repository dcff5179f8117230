// Covers the two tree walks and the leaf-group expansion with hand-made nodes: a tree of zero nodes, a
// culled inner node resuming past its subtree, paired leaves reporting two primitives and never skipping,
// a paired-layout node holding one leaf that skips its subtree when culled, dequantised node boxes
// (including a zero extent), pointer-tree leaves without primitives, leaf groups of 1 and 16 triangles
// through the order table; then the four tree colliders on a pointer-linked tree of 2,000 random boxes
// against a double-precision model of each shape, and the refused flag combination.
#include "physics-sdk/collision/CollisionTreeWalks.h"
#include "ColliderReference.h"
#include "physics-sdk/collision/MeshColliders.h"
#include "physics-sdk/foundation/MeshTreeTestSupport.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <set>
#include <vector>

namespace vireo::physicssdk {
namespace {

using namespace collidertest;

// Node i carries i in its centre's x; the collider touches the nodes of its set and records each box.
class ScriptedCollider : public VolumeCollider {
public:
    // The collider registers its own list member as the result list, so the object has to stay
    // where it was built: a copy would still point at the first object's list. Six factors of 1
    // keep packed node values at their stored size until a test copies other factors in.
    explicit ScriptedCollider(std::set<int> touchedNodes) : touched(std::move(touchedNodes)) {
        list.init();
        setCurrentResults(&list);
        const float none[6] = {1, 1, 1, 1, 1, 1};
        copyDequantisation(none);
    }
    // The visit is recorded before the answer is given, so visited holds culled nodes as well as
    // passed ones, in walk order. The index is read from the centre as the walk hands it over,
    // after dequantising: a packed x of 2 with a factor of 0.5 is looked up as node 1.
    bool touchesNode(const Vector3& centre, const Vector3& extents) {
        visited.push_back(static_cast<int>(centre.x));
        boxes.push_back({centre, extents});
        return touched.count(static_cast<int>(centre.x)) != 0;
    }
    // Both triangle tests accept everything, so the node answers and the walk alone decide what
    // reaches the list.
    bool touchesTriangle(const Vector3&, const Vector3&, const Vector3&) { return true; }
    bool touchesLeafTriangle(const Vector3&, const Vector3&, const Vector3&) { return true; }
    void prepareFlatWalk() {}
    static constexpr bool kRestoresFirstContact = true;

    // The copy keeps the order of the list, so comparing it with a vector checks the order of
    // reporting as well as the contents.
    std::vector<uint32_t> results() const { return std::vector<uint32_t>(list.data, list.data + list.count); }

    std::set<int> touched;
    std::vector<int> visited;
    std::vector<MinMaxBox> boxes; // centre in minimum, extents in maximum
    GrowableArray list;
};

// With kCompactLeafBit set, the leaf word also carries a primitive index; without it the node is
// an inner one. The skip count is the number of nodes in the subtree that follows, so a culled
// node i resumes at i + skip + 1.
FullBoxNode fullNode(int index, uint32_t leafWord, uint32_t skip) {
    return FullBoxNode{{static_cast<float>(index), 0, 0}, {1, 1, 1}, leafWord, 0, skip};
}
LeanBoxNode leanNode(int index, uint32_t leafWord, uint32_t skip) {
    return LeanBoxNode{{static_cast<float>(index), 0, 0}, {1, 1, 1}, leafWord, skip};
}

class CollisionTreeWalksTest : public MeshTreeFixture {};

TEST_F(CollisionTreeWalksTest, ATreeOfZeroNodesTouchesNothing) {
    ScriptedCollider collider({0});
    // The node is a leaf and is in the touched set, so if the walk read it in spite of the count
    // of 0, it would show up in visited and report primitive 3.
    const FullBoxNode node = fullNode(0, kCompactLeafBit | 3, 0);
    flatwalk::walkNodes<ScriptedCollider, FullBoxNode, false>(collider, &node, 0);
    EXPECT_TRUE(collider.visited.empty());
    EXPECT_TRUE(collider.results().empty());
    EXPECT_FALSE(collider.hasContact());
}

TEST_F(CollisionTreeWalksTest, ACulledInnerNodeResumesPastItsSubtree) {
    // 0 inner (skip 2) over leaves 1 and 2; 3 leaf.
    const FullBoxNode nodes[] = {fullNode(0, 1, 2), fullNode(1, kCompactLeafBit | 10, 0),
                                 fullNode(2, kCompactLeafBit | 11, 0), fullNode(3, kCompactLeafBit | 12, 0)};
    // Node 0 is culled with a skip count of 2, so the walk goes on at 0 + 2 + 1 = 3 and leaves 1
    // and 2 are not tested at all. That makes two node tests, and primitive 12 is the one answer.
    ScriptedCollider culled({3});
    flatwalk::walkNodes<ScriptedCollider, FullBoxNode, false>(culled, nodes, 4);
    EXPECT_EQ(culled.visited, (std::vector<int>{0, 3}));
    EXPECT_EQ(culled.nodeTestCount(), 2u);
    EXPECT_EQ(culled.results(), (std::vector<uint32_t>{12}));
    EXPECT_TRUE(culled.hasContact());
    // Now node 0 passes and reports nothing itself, leaf 1 is culled with a skip count of 0 and so
    // leads straight to node 2, which reports 11. Leaf 3 is tested and culled, so it appears in
    // visited but not in the results.
    ScriptedCollider passed({0, 2});
    flatwalk::walkNodes<ScriptedCollider, FullBoxNode, false>(passed, nodes, 4);
    EXPECT_EQ(passed.visited, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(passed.results(), (std::vector<uint32_t>{11}));
}

TEST_F(CollisionTreeWalksTest, PairedLeavesReportTwoPrimitivesAndNeverSkip) {
    // Node 0 holds one leaf (primitive 4) over the subtree 1-2; node 1 is a pair (6, 7) whose skip count
    // the walk must not use; node 2 is a pair (8, 9).
    const LeanBoxNode nodes[] = {leanNode(0, kCompactLeafBit | 4, 2),
                                 leanNode(1, kCompactLeafBit | kCompactLeafPairBit | 6, 5),
                                 leanNode(2, kCompactLeafBit | kCompactLeafPairBit | 8, 0)};
    // Node 0 reports its own primitive 4 and the walk still goes down into its subtree: in this
    // layout a leaf bit does not mean that no children follow.
    ScriptedCollider all({0, 1, 2});
    flatwalk::walkNodes<ScriptedCollider, LeanBoxNode, true>(all, nodes, 3);
    EXPECT_EQ(all.results(), (std::vector<uint32_t>{4, 6, 7, 8, 9}));
    // Culling node 1 must lead to node 2. Using its skip count would resume at 1 + 5 + 1 = 7, past
    // the three nodes, and lose primitives 8 and 9.
    ScriptedCollider culledPair({0, 2});
    flatwalk::walkNodes<ScriptedCollider, LeanBoxNode, true>(culledPair, nodes, 3);
    EXPECT_EQ(culledPair.visited, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(culledPair.results(), (std::vector<uint32_t>{4, 8, 9}));
    // Node 0 has the leaf bit but not the pair bit, so its skip count does apply: 0 + 2 + 1 = 3 is
    // the end of the array, and the walk stops after one test although nodes 1 and 2 are in the
    // set.
    ScriptedCollider culledLeafHolder({1, 2});
    flatwalk::walkNodes<ScriptedCollider, LeanBoxNode, true>(culledLeafHolder, nodes, 3);
    EXPECT_EQ(culledLeafHolder.visited, (std::vector<int>{0}));
    EXPECT_TRUE(culledLeafHolder.results().empty());
}

TEST_F(CollisionTreeWalksTest, PackedNodesAreDequantisedInTheWalk) {
    const PackedLeanBoxNode nodes[] = {
        PackedLeanBoxNode{{2, -4, 6}, {3, 0, 1}, kCompactLeafBit | kCompactLeafPairBit | 0, 0}};
    ScriptedCollider collider({1});
    const float factors[6] = {0.5f, 0.25f, 2.0f, 1.5f, 7.0f, 0.125f};
    // The first three factors scale the centre and the last three the extents: 2 * 0.5 = 1, -4 *
    // 0.25 = -1, 6 * 2 = 12, then 3 * 1.5 = 4.5, 0 * 7 = 0 and 1 * 0.125 = 0.125. All of these are
    // exact in float, so plain equality is enough. The copy must come before the walk, which reads
    // the factors from the collider.
    collider.copyDequantisation(factors);
    flatwalk::walkNodes<ScriptedCollider, PackedLeanBoxNode, true>(collider, nodes, 1);
    ASSERT_EQ(collider.boxes.size(), 1u);
    const MinMaxBox& box = collider.boxes[0];
    EXPECT_EQ(box.minimum.x, 1.0f);
    EXPECT_EQ(box.minimum.y, -1.0f);
    EXPECT_EQ(box.minimum.z, 12.0f);
    EXPECT_EQ(box.maximum.x, 4.5f);
    EXPECT_EQ(box.maximum.y, 0.0f);
    EXPECT_EQ(box.maximum.z, 0.125f);
    EXPECT_EQ(collider.results(), (std::vector<uint32_t>{0, 1}));
}

TEST_F(CollisionTreeWalksTest, PointerTreeLeavesWithoutPrimitivesStillSetTheContactFlag) {
    BoxTreeNode nodes[3] = {};
    // The root stores one address for both children, which lie side by side as nodes[1] and
    // nodes[2], with a tag or-ed into it. Node 1 then has a count but no array, and node 2 an
    // array but no count, so both ways of having no primitives are covered.
    nodes[0].children = reinterpret_cast<uintptr_t>(&nodes[1]) | kBoxTreePooledPair;
    nodes[1].primitives = nullptr;
    nodes[1].primitiveCount = 3;
    uint32_t none[1] = {5};
    nodes[2].primitives = none;
    nodes[2].primitiveCount = 0;
    for (BoxTreeNode& n : nodes) {
        n.min.set(-1, -1, -1);
        n.max.set(1, 1, 1);
    }
    // Boxes from -1 to 1 have their centre at 0, so the set {0} passes the root and both leaves.
    // Contact is set with an empty list, so after this walk hasContact() does not imply that there
    // are results.
    ScriptedCollider collider({0});
    walkBoundingTree(collider, &nodes[0]);
    EXPECT_EQ(collider.nodeTestCount(), 3u);
    EXPECT_TRUE(collider.hasContact());
    EXPECT_TRUE(collider.results().empty());
}

// A model whose tables the test writes itself.
class HandMadeModel final : public MeshCollisionModel {
public:
    HandMadeModel(const MeshView* view, std::vector<uint32_t> groups, std::vector<uint32_t> remap)
        : m_groups(std::move(groups)), m_remap(std::move(remap)) {
        // The tables point into the member vectors, not into the parameters, which are empty after
        // the move. An empty remap becomes a null second table, which makes leaf groups name
        // triangles directly. The view is borrowed and has to outlive the model.
        m_mesh = view;
        m_firstTable = m_groups.data();
        m_firstCount = static_cast<uint32_t>(m_groups.size());
        m_secondTable = m_remap.empty() ? nullptr : m_remap.data();
        m_secondCount = static_cast<uint32_t>(m_remap.size());
    }
    ~HandMadeModel() override {
        // The base destructor runs after this body and after the vectors are gone, so it must find
        // null here and not pointers to storage that the vectors own and free.
        m_firstTable = nullptr;
        m_secondTable = nullptr;
    }

private:
    std::vector<uint32_t> m_groups;
    std::vector<uint32_t> m_remap;
};

TEST_F(CollisionTreeWalksTest, LeafGroupsNameOneToSixteenSlotsOfTheOrderTable) {
    MeshView view;
    std::vector<uint32_t> remap(40);
    for (uint32_t i = 0; i < remap.size(); ++i)
        remap[i] = 1000 + i;
    // A group word holds the first slot in its upper bits and the triangle count less one in its
    // low four. The first word gives 15 + 1 = 16 triangles from slot 3 to 18, the second one
    // triangle at slot 30.
    const HandMadeModel model(&view, {(3u << 4) | 15u, (30u << 4) | 0u}, remap);
    ScriptedCollider collider({});
    GrowableArray leaves;
    // The leaves name group 1 before group 0, so 1030 comes first in the answer and then 1003 to
    // 1018: the pass follows the order of the leaves, not that of the table.
    leaves.pushBack(1).pushBack(0);
    flatwalk::leafGroupPass(collider, model, leaves, true);
    std::vector<uint32_t> expected{1030};
    for (uint32_t slot = 3; slot < 19; ++slot)
        expected.push_back(1000 + slot);
    EXPECT_EQ(collider.results(), expected);
    // Without an order table the slots are the triangle indices themselves: first 5, count 2 + 1,
    // hence 5, 6 and 7.
    const HandMadeModel direct(&view, {(5u << 4) | 2u}, {});
    ScriptedCollider second({});
    GrowableArray one;
    one.pushBack(0);
    flatwalk::leafGroupPass(second, direct, one, true);
    EXPECT_EQ(second.results(), (std::vector<uint32_t>{5, 6, 7}));
}

// ---- tree queries on a pointer-linked tree of boxes ----

class TreeQueryTest : public MeshTreeFixture {
protected:
    void SetUp() override {
        MeshTreeFixture::SetUp();
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> place(-20.0f, 20.0f);
        std::uniform_real_distribution<float> size(0.1f, 2.0f);
        m_boxes.resize(2000);
        for (MinMaxBox& b : m_boxes) {
            const float x = place(rng), y = place(rng), z = place(rng);
            b.set(x, y, z, x + size(rng), y + size(rng), z + size(rng));
        }
        BoxSourceBuilder builder;
        builder.boxes = m_boxes.data();
        builder.primitiveCount = static_cast<uint32_t>(m_boxes.size());
        // One box per leaf makes each reported index rest on that box's own node test. A leaf of
        // several boxes would report them together, and the upper bound in expectAnswer would then
        // fail for the neighbours.
        builder.leafLimit = 1;
        ASSERT_TRUE(m_tree.build(&builder));
    }

    // The indices a tree query found, each once, against the boxes whose margin is clearly negative
    // (required) or not clearly positive (allowed).
    template <typename Margin> void expectAnswer(const GrowableArray& list, Margin margin) {
        // A set drops repeats, so equal sizes show that no index was reported twice. Margins from
        // -1e-3 to 1e-3 are judged neither way: a sphere that reaches 0.0005 into a box may be
        // reported or not.
        const std::set<uint32_t> found(list.data, list.data + list.count);
        EXPECT_EQ(found.size(), list.count);
        for (uint32_t i = 0; i < m_boxes.size(); ++i) {
            const double m = margin(i);
            if (m < -1e-3) {
                EXPECT_EQ(found.count(i), 1u) << "missed box " << i;
            } else if (m > 1e-3) {
                EXPECT_EQ(found.count(i), 0u) << "reported box " << i;
            }
        }
    }
    DVec centreOf(uint32_t i) const {
        const MinMaxBox& b = m_boxes[i];
        return (DVec(b.minimum) + DVec(b.maximum)) * 0.5;
    }
    DVec extentsOf(uint32_t i) const {
        const MinMaxBox& b = m_boxes[i];
        return (DVec(b.maximum) - DVec(b.minimum)) * 0.5;
    }

    std::vector<MinMaxBox> m_boxes;
    BoxTree m_tree;
};

TEST_F(TreeQueryTest, EachTreeColliderFindsTheBoxesItsShapeTouches) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.5f, 4.0f);
    // All the queries share this list, and each answer is checked in full, so a query has to
    // replace what the one before it left. The colliders and caches are new in each block and
    // carry nothing over.
    GrowableArray list;
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const Vector3 c{place(rng), place(rng), place(rng)};
        {
            BoxTreeCollider collider;
            BoxTouchCache cache;
            cache.resultList = &list;
            OrientedBox box;
            box.set(c, Vector3{size(rng), size(rng), size(rng)}, randomRotation(rng));
            ASSERT_TRUE(collider.collideTree(cache, box, m_tree.root()));
            // The rows of the rotation are the box axes. Taking the columns would describe the
            // inverse rotation, and the reference would then judge a different box.
            DVec axes[3];
            for (int k = 0; k < 3; ++k)
                axes[k] = DVec(box.rotation.at(k, 0), box.rotation.at(k, 1), box.rotation.at(k, 2));
            expectAnswer(list, [&](uint32_t b) {
                return boxBoxMargin(DVec(c), axes, DVec(box.extents), centreOf(b), extentsOf(b));
            });
        }
        {
            SphereTreeCollider collider;
            SphereTouchCache cache;
            cache.resultList = &list;
            const Sphere sphere{c, size(rng)};
            ASSERT_TRUE(collider.collideTree(cache, sphere, m_tree.root()));
            // The point distance is 0 when the centre lies inside a box, so the margin there is
            // minus the radius, at most -0.5, and the box is required.
            expectAnswer(list, [&](uint32_t b) {
                return pointBoxDistance(DVec(c), centreOf(b), extentsOf(b)) - sphere.radius;
            });
        }
        {
            AabbTreeCollider collider;
            AabbTouchCache cache;
            cache.resultList = &list;
            const AabbQueryBox box{c, Vector3{size(rng), size(rng), size(rng)}};
            ASSERT_TRUE(collider.collideTree(cache, box, m_tree.root()));
            const DVec unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            expectAnswer(list, [&](uint32_t b) {
                return boxBoxMargin(DVec(c), unit, DVec(box.extents), centreOf(b), extentsOf(b));
            });
        }
        {
            // The segment against each box grown by the radius: every box the capsule touches is found,
            // and none that the segment misses by more than the radius on a box face.
            CapsuleTreeCollider collider;
            CapsuleTouchCache cache;
            cache.resultList = &list;
            const Vector3 d{place(rng) * 0.1f, place(rng) * 0.1f, place(rng) * 0.1f};
            const Capsule capsule{Segment{c, Vector3{c.x + d.x, c.y + d.y, c.z + d.z}}, size(rng) * 0.5f};
            ASSERT_TRUE(collider.collideTree(cache, capsule, m_tree.root()));
            const std::set<uint32_t> found(list.data, list.data + list.count);
            const DVec a(capsule.segment.first), e(capsule.segment.second);
            for (uint32_t b = 0; b < m_boxes.size(); ++b) {
                if (segmentBoxDistance(a, e, centreOf(b), extentsOf(b)) < capsule.radius - 1e-3) {
                    EXPECT_EQ(found.count(b), 1u) << "missed box " << b;
                }
                // Growing a box by the radius reaches further at its corners than the capsule
                // does. With half extents 1 and radius 1, a point at (1.9, 1.9, 1.9) from the
                // centre is inside the grown box but about 1.56 from the real one. Such boxes are
                // allowed but not required, so the lower and upper checks use different measures.
                const DVec grown =
                    extentsOf(b) + DVec(capsule.radius, capsule.radius, capsule.radius) * 1.001;
                if (!segmentEntersBox(a, e, centreOf(b), grown)) {
                    EXPECT_EQ(found.count(b), 0u) << "reported box " << b;
                }
            }
        }
    }
}

TEST_F(TreeQueryTest, TreeQueriesRefuseFirstContactWithCoherenceAndANullTree) {
    GrowableArray list;
    SphereTreeCollider collider;
    SphereTouchCache cache;
    cache.resultList = &list;
    const Sphere sphere{Vector3{0, 0, 0}, 5};
    // A null tree is a quiet failure: the call returns false and sends no report. The refused
    // flags below behave the other way round, with one report and a query that still runs and
    // returns true.
    EXPECT_FALSE(collider.collideTree(cache, sphere, nullptr));
    EXPECT_TRUE(m_stream.reports.empty());
    collider.setFirstContact(true);
    collider.setTemporalCoherence(true);
    EXPECT_TRUE(collider.collideTree(cache, sphere, m_tree.root()));
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidOperation);
    EXPECT_GT(collider.nodeTestCount(), 0u) << "the refused combination runs without the cache";
    // validateSettings answers by a rule of its own: coherence alone gives a non-null result, and
    // adding first contact brings it back to null.
    BoxTreeCollider box;
    box.setTemporalCoherence(true);
    EXPECT_NE(box.validateSettings(), nullptr);
    box.setFirstContact(true);
    EXPECT_EQ(box.validateSettings(), nullptr);
}

} // namespace
} // namespace vireo::physicssdk
