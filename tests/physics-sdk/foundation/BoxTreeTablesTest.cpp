// Covers the box tree's one-call build reading the builders' tables (split values, primitive boxes) and
// skipping the repeated partition of the most-even rule, against a plain build written here that asks the
// builder for every value as the tree was first built: the same primitive order and, node by node, the
// same boxes to the bit, ranges and children. Triangle and box sources; every split rule with and without
// the corner mean; leaf limits 1, 16 and 34; a fixed axis and a margin; meshes with signed zeros, repeated
// centres, degenerate and flat triangles, infinities, and a NaN corner (whose bounds are then folded from
// the triangles themselves); boxes at signed zeros, repeated, and one with a NaN side.

#include "MeshTreeTestSupport.h"

#include "physics-sdk/foundation/cooking/BoxTree.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Builds a reference tree the slow way and compares BoxTree::build with it. Each settings row
// configures two builders over the same source arrays, one handed to build and one to plainBuild.
// plainBuild works through a stack of nodes: it takes a node's bounds from the builder, stretches
// them, then lets plainSplit reorder that node's slice of one shared index array in place. Since
// the partitions reorder the array, their order and number are part of the result. expectSameTree
// checks the node count before the contents, and its callers must look for a fatal failure
// themselves.
struct PlainTreeNode {
    Vector3 min;
    Vector3 max;
    // The node owns positions first to first + count - 1 of PlainTree::indices, and its two
    // children divide exactly that range between them.
    uint32_t first = 0;
    uint32_t count = 0;
    int64_t child = -1; // index of the first child, -1 for a leaf
};

struct PlainTree {
    // A permutation of the primitive numbers, reordered in place while the tree is built. A node's
    // slice is final only when its whole subtree is done.
    std::vector<uint32_t> indices;
    std::vector<PlainTreeNode> nodes;
    uint32_t nodeCount = 0;
};

float plainComponent(const Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

float plainHalfExtent(const BoxTreeNode& node, int axis) {
    return (plainComponent(node.max, axis) - plainComponent(node.min, axis)) * 0.5f;
}

// Moves the primitives whose value lies above the split value to the front and returns how many
// there are. Values 1, 5, 2, 6 split at 3 become 5, 6, 2, 1 with a result of 2: the front keeps
// its relative order, but the back does not, so running this along one axis changes what a later
// run along another axis starts from.
uint32_t plainPartition(BoxTreeBuilder& builder, BoxTreeNode& node, int axis) {
    const float value = builder.splitValueOfSet(node.primitives, node.primitiveCount, node, axis);
    uint32_t front = 0;
    for (uint32_t i = 0; i < node.primitiveCount; ++i) {
        // The comparison is strict, so a value equal to the split value stays at the back. A NaN
        // on either side also compares false, so a NaN split value gives 0 and leaves the order
        // alone.
        if (builder.splitValueOf(node.primitives[i], axis) > value) {
            std::swap(node.primitives[i], node.primitives[front]);
            ++front;
        }
    }
    return front;
}

// The split count by the rules, every value asked of the builder; false when no rule is set.
bool plainSplit(BoxTreeBuilder& builder, BoxTreeNode& node, uint32_t& split) {
    // The rule bits are tested in a fixed order and the first one set decides. kSplitAtCornerMean
    // is not tested here; it reaches the builder only through its own rules field.
    const uint32_t rules = builder.rules;
    const uint32_t n = node.primitiveCount;
    if ((rules & kSplitAtLongestAxisCentre) != 0) {
        int axis = 0;
        for (int a = 1; a < 3; ++a) {
            // Strictly greater, so equal extents keep the lower axis.
            axis = plainHalfExtent(node, a) > plainHalfExtent(node, axis) ? a : axis;
        }
        split = plainPartition(builder, node, axis);
    } else if ((rules & kSplitAtLargestVariance) != 0) {
        // The sums are kept in double and narrowed to float only after the division, while the
        // variances below are summed in float. Changing either precision can change the chosen
        // axis and so the whole subtree.
        double mean[3] = {0, 0, 0};
        for (uint32_t i = 0; i < n; ++i) {
            Vector3 c;
            builder.centreOf(node.primitives[i], c);
            mean[0] += c.x;
            mean[1] += c.y;
            mean[2] += c.z;
        }
        float m[3];
        for (int a = 0; a < 3; ++a) {
            m[a] = static_cast<float>(mean[a] / n);
        }
        float variance[3] = {0, 0, 0};
        for (uint32_t i = 0; i < n; ++i) {
            Vector3 c;
            builder.centreOf(node.primitives[i], c);
            for (int a = 0; a < 3; ++a) {
                const float d = plainComponent(c, a) - m[a];
                variance[a] += d * d;
            }
        }
        int axis = 0;
        for (int a = 1; a < 3; ++a) {
            // n is at least 2 here because plainBuild stops at single primitives, so n - 1 is not
            // zero. An infinite centre makes the mean infinite and its own deviation NaN; a NaN
            // variance never wins this comparison, and if axis 0 has one, no other axis can
            // displace it.
            if (variance[a] / static_cast<float>(n - 1) > variance[axis] / static_cast<float>(n - 1)) {
                axis = a;
            }
        }
        split = plainPartition(builder, node, axis);
    } else if ((rules & kSplitMostEvenAxis) != 0) {
        int best = 0;
        float bestScore = 0.0f;
        for (int a = 0; a < 3; ++a) {
            // The trial really reorders the primitives, so axis 1 starts from the order axis 0
            // left, and axis 2 from the order of both.
            const float f = static_cast<float>(plainPartition(builder, node, a)) / n;
            const float score = (f - 0.5f) * (f - 0.5f);
            // The score is the squared distance from an even split: 5 of 10 in front scores 0, 2
            // of 10 scores 0.09, and 0 or 10 of 10 score 0.25. Axis 0 seeds the best score, and a
            // tie keeps the earlier axis.
            if (a == 0 || score < bestScore) {
                best = a;
                bestScore = score;
            }
        }
        // The last trial was along axis 2, so the order for another axis has to be made again. If
        // axis 2 is best and its split value comes out the same, each front primitive swaps with
        // itself and nothing moves.
        split = plainPartition(builder, node, best);
    } else if ((rules & kSplitTryAxesInOrder) != 0) {
        int order[3] = {0, 1, 2};
        for (int i = 0; i < 3; ++i) {
            for (int j = i + 1; j < 3; ++j) {
                // Sorts the axes by falling extent with exchanges, which does not keep ties in
                // order: extents 1, 1, 2 give the order 2, 1, 0. Another sort could try the tied
                // axes the other way round and give a different tree.
                if (plainHalfExtent(node, order[j]) > plainHalfExtent(node, order[i])) {
                    std::swap(order[i], order[j]);
                }
            }
        }
        split = 0;
        for (int axis : order) {
            split = plainPartition(builder, node, axis);
            // A failed try has put none or all of the primitives in front, which leaves their
            // order unchanged, so the next axis starts from the same order. If all three fail,
            // split stays 0 or n and plainBuild decides what to do.
            if (split > 0 && split < n) {
                break;
            }
        }
    } else if ((rules & kSplitHalfRange) != 0) {
        split = n / 2;
    } else {
        return false;
    }
    return true;
}

// Depth first, first child before second, the pool handed out two nodes at a time in that order.
PlainTree plainBuild(BoxTreeBuilder& builder) {
    const uint32_t n = builder.primitiveCount;
    PlainTree tree;
    tree.indices.resize(n);
    std::iota(tree.indices.begin(), tree.indices.end(), 0u);
    // A binary tree with n leaves has 2n - 1 nodes, so 300 primitives need at most 599. n must be
    // at least 1, as the unsigned subtraction wraps for 0. The vector is never resized afterwards,
    // which keeps the node references taken in the loop valid.
    tree.nodes.resize(2 * static_cast<size_t>(n) - 1);
    tree.nodes[0].count = n;
    tree.nodeCount = 1;
    bool rootPending = true;
    MinMaxBox rootBox{};
    std::vector<uint32_t> pending{0};
    while (!pending.empty()) {
        PlainTreeNode& node = tree.nodes[pending.back()];
        pending.pop_back();
        BoxTreeNode work{};
        // Points into the shared index array, so the swaps made while splitting are written
        // straight into the final order.
        work.primitives = tree.indices.data() + node.first;
        work.primitiveCount = node.count;
        builder.computeBounds(work.primitives, work.primitiveCount, work);
        if (builder.fixedAxis != -1) {
            const int axis = builder.fixedAxis;
            if (rootPending) {
                // The root is popped first, so this keeps its bounds before any stretching or
                // margin. Every later node is tested against this box and not against its own.
                rootBox.setFromCorners(work.min, work.max);
                rootPending = false;
            }
            float* min = axis == 0 ? &work.min.x : (axis == 1 ? &work.min.y : &work.min.z);
            float* max = axis == 0 ? &work.max.x : (axis == 1 ? &work.max.y : &work.max.z);
            // With a reference of -5 and a root reaching from 0 to 3 on the axis, every node's
            // minimum there becomes -5. A reference inside the root's range changes nothing. This
            // comes before the split because the rules read the stretched extents.
            if (plainComponent(rootBox.minimum, axis) > builder.referenceCoordinate) {
                *min = builder.referenceCoordinate;
            } else if (builder.referenceCoordinate > plainComponent(rootBox.maximum, axis)) {
                *max = builder.referenceCoordinate;
            }
        }
        // Adding a zero margin would not be neutral: -0 + 0 is +0, which would change the bits of
        // a maximum at -0.
        if (builder.margin != 0.0f) {
            work.min.set(work.min.x - builder.margin, work.min.y - builder.margin,
                         work.min.z - builder.margin);
            work.max.set(work.max.x + builder.margin, work.max.y + builder.margin,
                         work.max.z + builder.margin);
        }
        node.min = work.min;
        node.max = work.max;
        if (node.count == 1) {
            continue;
        }
        uint32_t split = 0;
        // Not an ASSERT, since those return without a value and this function returns a tree. If
        // no rule is set, the failure is recorded and split stays 0.
        EXPECT_TRUE(plainSplit(builder, work, split));
        if (split == 0 || split == node.count) {
            // The leaf limit counts only when the split separated nothing; a smaller node that
            // does split is still divided. For 20 identical triangles under a partitioning rule,
            // limit 34 leaves the root a leaf, limit 16 gives two leaves of 10, and limit 1 goes
            // down to single triangles with 39 nodes.
            if (node.count <= builder.leafLimit) {
                continue;
            }
            split = node.count / 2;
        }
        // Children get their numbers when the parent is popped, not when it is pushed, so the
        // visiting order fixes the node numbering that the comparison relies on.
        const uint32_t child = tree.nodeCount;
        tree.nodeCount += 2;
        node.child = child;
        PlainTreeNode& first = tree.nodes[child];
        PlainTreeNode& second = tree.nodes[child + 1];
        first.first = node.first;
        first.count = split;
        second.first = node.first + split;
        second.count = node.count - split;
        // The second child is pushed first so that the first child is popped next and its whole
        // subtree is numbered before the second child's.
        pending.push_back(child + 1);
        pending.push_back(child);
    }
    return tree;
}

// Comparing bits tells +0 from -0, which == treats as equal, and lets a NaN match the same NaN,
// which == never does.
uint32_t tablesBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The tree the build made against the plain build of an identically configured builder.
void expectSameTree(const BoxTree& tree, const PlainTree& plain, const std::string& what) {
    SCOPED_TRACE(what);
    // Must come first: the node loop below reads the built tree up to the plain build's count.
    ASSERT_EQ(tree.nodeCount(), plain.nodeCount);
    for (size_t i = 0; i < plain.indices.size(); ++i) {
        ASSERT_EQ(tree.indices()[i], plain.indices[i]) << "position " << i;
    }
    for (uint32_t i = 0; i < plain.nodeCount; ++i) {
        const BoxTreeNode& node = tree.nodesArray()[i];
        const PlainTreeNode& expected = plain.nodes[i];
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(tablesBits(node.min[c]), tablesBits(expected.min[c])) << "node " << i;
            ASSERT_EQ(tablesBits(node.max[c]), tablesBits(expected.max[c])) << "node " << i;
        }
        ASSERT_EQ(static_cast<uint32_t>(node.primitives - tree.indices()), expected.first) << "node " << i;
        ASSERT_EQ(node.primitiveCount, expected.count) << "node " << i;
        ASSERT_EQ(node.isLeaf(), expected.child < 0) << "node " << i;
        if (!node.isLeaf()) {
            ASSERT_EQ(node.firstChild() - tree.nodesArray(), expected.child) << "node " << i;
        }
    }
}

struct TreeSettings {
    uint32_t rules;
    uint32_t leafLimit;
    // -1 means no fixed axis, and the plain build then does not read referenceCoordinate.
    int32_t fixedAxis;
    float referenceCoordinate;
    float margin;
};

std::vector<TreeSettings> treeSettingsTable() {
    std::vector<TreeSettings> table;
    for (const uint32_t rules :
         {kSplitAtLongestAxisCentre, kSplitAtLargestVariance, kSplitMostEvenAxis, kSplitTryAxesInOrder,
          kSplitHalfRange, kSplitMostEvenAxis | kSplitAtCornerMean,
          kSplitAtLongestAxisCentre | kSplitAtCornerMean}) {
        for (const uint32_t leafLimit : {1u, 16u, 34u}) {
            table.push_back({rules, leafLimit, -1, 0.0f, 0.0f});
        }
    }
    table.push_back({kSplitMostEvenAxis, 16, 1, -5.0f, 0.0f});
    // The box source's z ends at 22 at most, so in that test this row lifts every node's maximum z
    // to 40.
    table.push_back({kSplitMostEvenAxis, 16, 2, 40.0f, 0.0f});
    table.push_back({kSplitMostEvenAxis, 16, -1, 0.0f, 0.25f});
    table.push_back({kSplitAtLongestAxisCentre, 1, 0, 3.0f, 0.01f});
    return table;
}

// Sets only the fields both builder types share; the caller still has to set the source pointers.
// Using it for both builders of a pair keeps their settings identical.
template <typename Builder> void configure(Builder& builder, const TreeSettings& s, uint32_t count) {
    builder.rules = s.rules;
    builder.leafLimit = s.leafLimit;
    builder.fixedAxis = s.fixedAxis;
    builder.referenceCoordinate = s.referenceCoordinate;
    builder.margin = s.margin;
    builder.primitiveCount = count;
}

struct NamedMesh {
    std::string name;
    TestMesh mesh;
};

std::vector<NamedMesh> tablesMeshes() {
    std::vector<NamedMesh> meshes;
    meshes.push_back({"a soup with repeated centres", makeSoupMesh(300, 40, 146)});
    meshes.push_back({"a bumpy grid", makeGridMesh(14)});
    // Corners on the coordinate planes at +0 and -0 in every mix, so boxes meet at zeros of both signs.
    TestMesh zeros;
    std::mt19937 rng(1462);
    std::uniform_int_distribution<int> pick(0, 3);
    const float values[4] = {0.0f, -0.0f, 1.0f, -1.0f};
    for (int i = 0; i < 600; ++i) {
        zeros.vertices.push_back(Vector3{values[pick(rng)], values[pick(rng)], values[pick(rng)]});
    }
    for (uint32_t i = 0; i + 2 < 600; i += 3) {
        zeros.triangles.insert(zeros.triangles.end(), {i, i + 1, i + 2});
    }
    zeros.bind();
    meshes.push_back({"signed zeros", zeros});
    TestMesh flat = makeGridMesh(10);
    for (Vector3& v : flat.vertices) {
        v.y = 0.0f;
    }
    // t steps over ten triangles of three indices at a time, so it stays on a triangle's first
    // corner.
    for (size_t t = 0; t + 2 < flat.triangles.size(); t += 30) {
        flat.triangles[t + 1] = flat.triangles[t]; // degenerate
    }
    flat.bind();
    meshes.push_back({"a flat grid with degenerate triangles", flat});
    TestMesh point;
    point.vertices.assign(3, Vector3{2.0f, 2.0f, 2.0f});
    // 60 indices make 20 triangles, all on the same three coinciding vertices, so no axis can
    // separate them.
    point.triangles.assign(60, 0u);
    for (size_t i = 0; i < point.triangles.size(); ++i) {
        point.triangles[i] = static_cast<uint32_t>(i % 3);
    }
    point.bind();
    meshes.push_back({"every triangle at one point", point});
    TestMesh infinite = makeSoupMesh(120, 0, 1463);
    infinite.vertices[5].x = std::numeric_limits<float>::infinity();
    infinite.vertices[77].z = -std::numeric_limits<float>::infinity();
    infinite.bind();
    meshes.push_back({"infinite corners", infinite});
    TestMesh nan = makeSoupMesh(200, 10, 1464);
    nan.vertices[31].y = std::numeric_limits<float>::quiet_NaN();
    nan.vertices[200].x = std::numeric_limits<float>::quiet_NaN();
    nan.bind();
    meshes.push_back({"a NaN corner", nan});
    return meshes;
}

class BoxTreeTablesTest : public MeshTreeFixture {};

TEST_F(BoxTreeTablesTest, TriangleTreesAreThePlainBuildsTreesToTheBit) {
    for (NamedMesh& named : tablesMeshes()) {
        named.mesh.bind(); // the view points into the copy's own arrays
        const TestMesh& mesh = named.mesh;
        for (const TreeSettings& s : treeSettingsTable()) {
            TriangleSourceBuilder builder;
            configure(builder, s, mesh.view.triangleCount);
            builder.triangles = mesh.view.triangles;
            builder.vertices = mesh.view.vertices;
            // A builder of its own, never passed to build, so nothing that build leaves in its
            // builder can reach the expected tree.
            TriangleSourceBuilder plainBuilder;
            configure(plainBuilder, s, mesh.view.triangleCount);
            plainBuilder.triangles = mesh.view.triangles;
            plainBuilder.vertices = mesh.view.vertices;
            BoxTree tree;
            ASSERT_TRUE(tree.build(&builder));
            expectSameTree(tree, plainBuild(plainBuilder),
                           named.name + ", rules " + std::to_string(s.rules) + ", leaf limit " +
                               std::to_string(s.leafLimit) + ", axis " + std::to_string(s.fixedAxis) +
                               ", margin " + std::to_string(s.margin));
            // A fatal assertion in expectSameTree returns only from that helper; this check stops
            // the test at the first settings that differ.
            ASSERT_FALSE(HasFatalFailure());
            // The tables live for the build only.
            EXPECT_EQ(builder.splitTable, nullptr);
            EXPECT_EQ(builder.boundsTable, nullptr);
        }
    }
}

TEST_F(BoxTreeTablesTest, BoxTreesAreThePlainBuildsTreesToTheBit) {
    std::mt19937 rng(1465);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_int_distribution<int> pick(0, 5);
    std::vector<MinMaxBox> boxes(400);
    for (MinMaxBox& b : boxes) {
        const float x = place(rng), y = place(rng), z = place(rng);
        b.set(x, y, z, x + 1.0f, y + 0.5f, z + 2.0f);
        // Some boxes at signed zeros, some equal to others, one with a NaN side.
        if (pick(rng) == 0) {
            b.set(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 1.0f);
        }
    }
    // Done after the loop so that no later draw overwrites the copy, which makes at least one
    // equal pair certain.
    boxes[17] = boxes[3];
    boxes[250].maximum.y = std::numeric_limits<float>::quiet_NaN();
    for (const TreeSettings& s : treeSettingsTable()) {
        BoxSourceBuilder builder;
        configure(builder, s, static_cast<uint32_t>(boxes.size()));
        builder.boxes = boxes.data();
        BoxSourceBuilder plainBuilder;
        configure(plainBuilder, s, static_cast<uint32_t>(boxes.size()));
        plainBuilder.boxes = boxes.data();
        BoxTree tree;
        ASSERT_TRUE(tree.build(&builder));
        expectSameTree(tree, plainBuild(plainBuilder),
                       "boxes, rules " + std::to_string(s.rules) + ", leaf limit " +
                           std::to_string(s.leafLimit));
        ASSERT_FALSE(HasFatalFailure());
    }
}

} // namespace
} // namespace vireo::physicssdk
