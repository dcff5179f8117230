// Covers the joint trees of a body group: a body without joints is a one-node tree; the body jointed to
// the world (or to a kinematic body) roots its chain, a grouping joint wins a tie between two anchored
// bodies; a joint back to a visited body adds no second node; a table of jointed graphs checked against
// the test's own union-find (every body once, each child reached through a joint to its parent, one tree
// per group of bodies joined through dynamic bodies); the wanted flag's absence keeping the old group; the
// grouping flag asking for the trees; a new node's place among its siblings; a chain too deep for
// recursion; and every block freed.

#include "physics-sdk/scenecore/JointTrees.h"
#include "GeometryTestScene.h"
#include "physics-sdk/scenecore/SceneJoints.h"

#include <map>
#include <numeric>
#include <set>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

struct VisitedNode {
    const RigidBodyCore* body;
    const JointCore* joint;
    const RigidBodyCore* parentBody;
};

class RecordingVisitor : public JointTreeVisitor {
public:
    void visitNode(const JointTreeNode& node) override {
        nodes.push_back({node.body, node.viaJoint, node.parent != nullptr ? node.parent->body : nullptr});
    }
    std::vector<VisitedNode> nodes;
};

class JointTreesTest : public GeometryTestScene {
protected:
    void TearDown() override {
        for (auto& body : bodies) {
            body->resetIsland(false);
        }
        joints.clear();
        GeometryTestScene::TearDown();
    }
    RigidBodyCore* makeDynamic() { return makeBody(awakeDescriptor()); }
    // A joint between a and b (either may be null) entered into the islands as the scene's pre-step does.
    JointCore* join(RigidBodyCore* a, RigidBodyCore* b) {
        joints.push_back(std::make_unique<JointCore>(a, b));
        JointCore* joint = joints.back().get();
        (a != nullptr ? a : b)->addEdge(joint);
        return joint;
    }
    JointTreeGroup* buildFor(RigidBodyCore* member) {
        RigidBodyCore* root = member->islandRoot();
        root->setStateFlag(kBodyStateJointTreesWanted);
        rebuildJointTrees(*root);
        return static_cast<JointTreeGroup*>(root->jointGroup);
    }
    static std::vector<VisitedNode> visitAll(const JointTreeGroup& group) {
        RecordingVisitor visitor;
        visitTrees(group, visitor);
        return visitor.nodes;
    }
    static const JointTreeNode* treeAt(const JointTreeGroup& group, uint32_t i) {
        return static_cast<const JointTreeNode*>(group.trees.at(i));
    }
    std::vector<std::unique_ptr<JointCore>> joints;
};

TEST_F(JointTreesTest, ABodyWithoutJointsIsAOneNodeTree) {
    RigidBodyCore* body = makeDynamic();
    EXPECT_FALSE(hasJoints(*body));
    JointTreeGroup* group = buildFor(body);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->trees.size(), 1u);
    const JointTreeNode* root = treeAt(*group, 0);
    EXPECT_EQ(root->body, body);
    EXPECT_EQ(root->viaJoint, nullptr);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->childCount, 0u);
    EXPECT_FALSE(body->hasStateFlag(kBodyStateJointTreesRequested));
}

TEST_F(JointTreesTest, TheBodyJointedToTheWorldRootsItsChain) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    RigidBodyCore* c = makeDynamic();
    JointCore* bc = join(b, c);
    JointCore* ab = join(a, b);
    JointCore* cWorld = join(c, nullptr);
    EXPECT_TRUE(hasJoints(*c));
    JointTreeGroup* group = buildFor(a);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->trees.size(), 1u);
    const std::vector<VisitedNode> nodes = visitAll(*group);
    ASSERT_EQ(nodes.size(), 3u);
    // c scores 100000 + 1000 and roots the tree, entered through its world joint; then b, then a.
    EXPECT_EQ(nodes[0].body, c);
    EXPECT_EQ(nodes[0].joint, cWorld);
    EXPECT_EQ(nodes[1].body, b);
    EXPECT_EQ(nodes[1].joint, bc);
    EXPECT_EQ(nodes[1].parentBody, c);
    EXPECT_EQ(nodes[2].body, a);
    EXPECT_EQ(nodes[2].joint, ab);
    EXPECT_EQ(nodes[2].parentBody, b);
}

TEST_F(JointTreesTest, AKinematicBodyAnchorsLikeTheWorldAndIsNeverGrownInto) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    RigidBodyCore* k = makeDynamic();
    k->setKinematic(true);
    join(a, b);
    JointCore* bk = join(b, k);
    JointTreeGroup* group = buildFor(a);
    ASSERT_NE(group, nullptr);
    const std::vector<VisitedNode> nodes = visitAll(*group);
    // The kinematic body is an island member with a record of its own, so it becomes a tree of its own;
    // b, anchored through it, roots the dynamic bodies' tree.
    std::map<const RigidBodyCore*, VisitedNode> byBody;
    for (const VisitedNode& node : nodes) {
        EXPECT_TRUE(byBody.emplace(node.body, node).second);
    }
    ASSERT_TRUE(byBody.count(b));
    EXPECT_EQ(byBody.at(b).parentBody, nullptr);
    EXPECT_EQ(byBody.at(b).joint, bk);
    EXPECT_EQ(byBody.at(a).parentBody, b);
    ASSERT_EQ(byBody.count(k), 1u);
    EXPECT_EQ(byBody.at(k).parentBody, nullptr);
    EXPECT_EQ(byBody.at(k).joint, nullptr);
    EXPECT_EQ(group->trees.size(), 2u);
}

TEST_F(JointTreesTest, AGroupingJointWinsATieBetweenTwoAnchoredBodies) {
    for (int grouped = 0; grouped < 2; ++grouped) {
        RigidBodyCore* a = makeDynamic();
        RigidBodyCore* b = makeDynamic();
        join(a, b);
        JointCore* aWorld = join(a, nullptr);
        JointCore* bWorld = join(b, nullptr);
        (grouped == 0 ? aWorld : bWorld)->groupingFlag = 1;
        JointTreeGroup* group = buildFor(a);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->trees.size(), 1u);
        const JointTreeNode* root = treeAt(*group, 0);
        EXPECT_EQ(root->body, grouped == 0 ? a : b);
        EXPECT_EQ(root->viaJoint, grouped == 0 ? aWorld : bWorld);
        EXPECT_EQ(root->childCount, 1u);
    }
}

TEST_F(JointTreesTest, AJointBackToAVisitedBodyAddsNoSecondNode) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    RigidBodyCore* c = makeDynamic();
    join(a, b);
    join(b, c);
    join(c, a);
    join(a, b); // a second joint between the same two bodies
    JointTreeGroup* group = buildFor(b);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->trees.size(), 1u);
    const std::vector<VisitedNode> nodes = visitAll(*group);
    ASSERT_EQ(nodes.size(), 3u);
    std::set<const RigidBodyCore*> seen;
    for (const VisitedNode& node : nodes) {
        seen.insert(node.body);
    }
    EXPECT_EQ(seen.size(), 3u);
}

// Bodies 0..n-1; an edge (i, j) with j = -1 joins i to the world.
struct GraphCase {
    const char* name;
    int bodyCount;
    std::vector<std::pair<int, int>> edges;
};

class JointTreeGraphTable : public JointTreesTest, public testing::WithParamInterface<GraphCase> {};

TEST_P(JointTreeGraphTable, EveryBodyAppearsOnceEachChildHangsOnAJointToItsParentAndGroupsMatchTheUnionFind) {
    const GraphCase& c = GetParam();
    std::vector<RigidBodyCore*> made;
    for (int i = 0; i < c.bodyCount; ++i) {
        made.push_back(makeDynamic());
    }
    std::vector<int> parent(static_cast<size_t>(c.bodyCount));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&parent](int x) {
        while (parent[static_cast<size_t>(x)] != x) {
            x = parent[static_cast<size_t>(x)];
        }
        return x;
    };
    for (const auto& [i, j] : c.edges) {
        join(made[static_cast<size_t>(i)], j < 0 ? nullptr : made[static_cast<size_t>(j)]);
        if (j >= 0) {
            parent[static_cast<size_t>(find(i))] = find(j);
        }
    }
    // Build for every island; every body is the root's member of exactly one.
    std::set<const RigidBodyCore*> seen;
    for (int i = 0; i < c.bodyCount; ++i) {
        RigidBodyCore* root = made[static_cast<size_t>(i)]->islandRoot();
        if (root != made[static_cast<size_t>(i)]) {
            continue;
        }
        JointTreeGroup* group = buildFor(root);
        ASSERT_NE(group, nullptr);
        std::set<int> components;
        for (RigidBodyCore* member = root; member != nullptr; member = member->islandNext) {
            const auto at = std::find(made.begin(), made.end(), member) - made.begin();
            components.insert(find(static_cast<int>(at)));
        }
        EXPECT_EQ(components.size(), 1u);
        EXPECT_EQ(group->trees.size(), 1u) << "the island's bodies are joined through dynamic bodies";
        for (const VisitedNode& node : visitAll(*group)) {
            EXPECT_TRUE(seen.insert(node.body).second);
            if (node.parentBody != nullptr) {
                ASSERT_NE(node.joint, nullptr);
                EXPECT_TRUE(node.joint->joins(node.body, node.parentBody));
            }
        }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.bodyCount));
}

INSTANTIATE_TEST_SUITE_P(
    Graphs, JointTreeGraphTable,
    testing::Values(GraphCase{"Lone", 1, {}}, GraphCase{"Pair", 2, {{0, 1}}},
                    GraphCase{"ChainToWorld", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, -1}}},
                    GraphCase{"Star", 6, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {3, -1}}},
                    GraphCase{"Ladder", 6, {{0, 1}, {2, 3}, {4, 5}, {0, 2}, {2, 4}, {1, 3}, {3, 5}, {5, -1}}},
                    GraphCase{"TwoIslands", 5, {{0, 1}, {2, 3}, {3, 4}, {4, 2}, {1, -1}}},
                    GraphCase{"BothEndsToWorld", 4, {{0, -1}, {0, 1}, {1, 2}, {2, 3}, {3, -1}}}),
    [](const testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.name); });

TEST_F(JointTreesTest, WithoutTheWantedFlagNothingIsBuiltAndTheOldGroupStays) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    join(a, b);
    JointTreeGroup* first = buildFor(a);
    ASSERT_NE(first, nullptr);
    RigidBodyCore* root = a->islandRoot();
    root->clearStateFlag(kBodyStateJointTreesWanted);
    root->setStateFlag(kBodyStateJointTreesRequested);
    rebuildJointTrees(*root);
    EXPECT_EQ(root->jointGroup, first);
    EXPECT_FALSE(root->hasStateFlag(kBodyStateJointTreesRequested));
    // With the flag a rebuild replaces the group.
    root->setStateFlag(kBodyStateJointTreesWanted);
    rebuildJointTrees(*root);
    ASSERT_NE(root->jointGroup, nullptr);
    EXPECT_EQ(visitAll(*static_cast<JointTreeGroup*>(root->jointGroup)).size(), 2u);
}

TEST_F(JointTreesTest, TurningOnAJointsGroupingFlagAsksForTheTreesOfItsIsland) {
    RigidBodyCore* a = makeDynamic();
    RigidBodyCore* b = makeDynamic();
    JointCore* ab = join(a, b);
    RigidBodyCore* root = a->islandRoot();
    EXPECT_FALSE(root->hasStateFlag(kBodyStateJointTreesWanted));
    EXPECT_EQ(root->jointGroup, nullptr);
    ab->setGroupingFlag(1);
    EXPECT_EQ(ab->getGroupingFlag(), 1u);
    EXPECT_TRUE(root->hasStateFlag(kBodyStateJointTreesWanted));
    ASSERT_NE(root->jointGroup, nullptr);
    EXPECT_EQ(visitAll(*static_cast<JointTreeGroup*>(root->jointGroup)).size(), 2u);
    // A change between nonzero values builds nothing new.
    void* before = root->jointGroup;
    ab->setGroupingFlag(2);
    EXPECT_EQ(root->jointGroup, before);
}

TEST_F(JointTreesTest, ANewNodeBecomesItsParentsFirstAndNewestChild) {
    RigidBodyCore* body = makeDynamic();
    JointTreeNode parent(nullptr, body, nullptr);
    JointTreeNode first(&parent, body, nullptr);
    JointTreeNode second(&parent, body, nullptr);
    EXPECT_EQ(parent.firstChild, &second);
    EXPECT_EQ(parent.newestChild, &second);
    EXPECT_EQ(second.nextSibling, &first);
    EXPECT_EQ(first.nextSibling, nullptr);
    EXPECT_EQ(parent.childCount, 2u);
}

TEST_F(JointTreesTest, AChainOfSixtyThousandBodiesBecomesOneDeepTree) {
    // Deep enough that growing, visiting or deleting the tree by recursion would exhaust the stack.
    constexpr int kChain = 60000;
    std::vector<RigidBodyCore*> made;
    made.reserve(kChain);
    for (int i = 0; i < kChain; ++i) {
        made.push_back(makeDynamic());
        if (i > 0) {
            join(made[static_cast<size_t>(i - 1)], made.back());
        }
    }
    join(made[0], nullptr);
    JointTreeGroup* group = buildFor(made[0]);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->trees.size(), 1u);
    const std::vector<VisitedNode> nodes = visitAll(*group);
    ASSERT_EQ(nodes.size(), static_cast<size_t>(kChain));
    for (int i = 0; i < kChain; ++i) {
        EXPECT_EQ(nodes[static_cast<size_t>(i)].body, made[static_cast<size_t>(i)]);
        EXPECT_EQ(nodes[static_cast<size_t>(i)].parentBody,
                  i == 0 ? nullptr : made[static_cast<size_t>(i - 1)]);
    }
}

TEST_F(JointTreesTest, RebuildingAndDestroyingGroupsLeavesNoBlockBehind) {
    std::vector<RigidBodyCore*> made;
    for (int i = 0; i < 8; ++i) {
        made.push_back(makeDynamic());
    }
    for (int i = 0; i + 1 < 8; ++i) {
        join(made[static_cast<size_t>(i)], made[static_cast<size_t>(i + 1)]);
    }
    join(made[3], nullptr);
    const size_t before = allocator.liveBlocks();
    for (int round = 0; round < 3; ++round) {
        ASSERT_NE(buildFor(made[0]), nullptr);
    }
    EXPECT_GT(allocator.liveBlocks(), before);
    RigidBodyCore* root = made[0]->islandRoot();
    destroyJointTreeGroup(static_cast<JointTreeGroup*>(root->jointGroup));
    root->jointGroup = nullptr;
    EXPECT_EQ(allocator.liveBlocks(), before);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
