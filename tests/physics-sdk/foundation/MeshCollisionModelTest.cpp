// Covers the box tree (complete builds, forced splits, refits, plane culling, walk order), the compact
// trees (node counts and byte sizes of all four variants, the lean links, conservative quantisation), the
// grouped collision model (leaf groups of 1 to 16 triangles covering every triangle once, the no-tree
// model, the order table kept or dropped, the plain model's rule check, triangle permutation), the KVO and
// HBM sections (save then load gives the same bytes in both byte orders) and a table of damaged sections:
// each is refused, keeps no half-filled arrays and allocates no more than its bytes could describe.
#include "MeshTreeTestSupport.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/cooking/BoxTree.h"
#include "physics-sdk/foundation/cooking/CompactBoxTree.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace vireo::physicssdk {
namespace {

// The same count and seed give the same boxes within one build of the program, which the refit
// test relies on to regenerate its starting boxes. Every size drawn is at least 0.1, so no box is
// flat or inverted. The size draws sit in one argument list, whose evaluation order the language
// leaves open, so no test should depend on exact coordinates.
std::vector<MinMaxBox> makeBoxes(uint32_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    std::vector<MinMaxBox> boxes(count);
    for (MinMaxBox& b : boxes) {
        const float x = place(rng), y = place(rng), z = place(rng);
        b.set(x, y, z, x + size(rng), y + size(rng), z + size(rng));
    }
    return boxes;
}

// progressive: the progressive build, a few primitives a call, in place of the one-call build.
bool buildBoxTree(BoxTree& tree, std::vector<MinMaxBox>& boxes, uint32_t rules, uint32_t leafLimit,
                  bool progressive = false) {
    // The builder and its pointer to the boxes last only for this call. Later refits therefore
    // take the boxes as an argument again.
    BoxSourceBuilder builder;
    builder.boxes = boxes.data();
    builder.primitiveCount = static_cast<uint32_t>(boxes.size());
    builder.rules = rules;
    builder.leafLimit = leafLimit;
    if (!progressive) {
        return tree.build(&builder);
    }
    // Stage 0 sets up the progressive build and must return 0 before stage 1 may be called with a
    // work amount.
    if (tree.buildProgressive(&builder, 0, 0) != 0) {
        return false;
    }
    // Starts at 1 to enter the loop. Stage 1 returns 1 while work is left and 0 once the tree is
    // done; any other value also ends the loop and is reported as a failed build.
    int state = 1;
    while (state == 1) {
        state = tree.buildProgressive(&builder, 1, 7);
    }
    return state == 0;
}

// The comparisons are inclusive, because a leaf of one primitive may have exactly that primitive's
// bounds. A NaN on either side makes the result false.
bool boxContains(const Vector3& outerMin, const Vector3& outerMax, const Vector3& min, const Vector3& max) {
    return outerMin.x <= min.x && outerMin.y <= min.y && outerMin.z <= min.z && outerMax.x >= max.x &&
           outerMax.y >= max.y && outerMax.z >= max.z;
}

class BoxTreeTest : public MeshTreeFixture {};

TEST_F(BoxTreeTest, EverySplitRuleBuildsACompleteTreeWhoseBoxesHoldTheirPrimitives) {
    // The rule value also seeds the boxes and is printed on failure, so a failing rule can be
    // rebuilt with the same input.
    for (uint32_t rules : {kSplitAtLongestAxisCentre, kSplitAtLargestVariance, kSplitMostEvenAxis,
                           kSplitTryAxesInOrder, kSplitHalfRange}) {
        std::vector<MinMaxBox> boxes = makeBoxes(97, rules);
        BoxTree tree;
        ASSERT_TRUE(buildBoxTree(tree, boxes, rules, 1)) << rules;
        // A binary tree split down to single primitives has one inner node fewer than it has
        // leaves: 97 leaves and 96 inner nodes make 193.
        EXPECT_EQ(tree.nodeCount(), 2u * 97 - 1) << rules;
        std::vector<int> seen(97, 0);
        for (uint32_t i = 0; i < tree.nodeCount(); ++i) {
            const BoxTreeNode& node = tree.nodesArray()[i];
            // Inner nodes list their primitives too, so containment is checked at every level and
            // not just at the leaves.
            for (uint32_t k = 0; k < node.primitiveCount; ++k) {
                const MinMaxBox& b = boxes[node.primitives[k]];
                EXPECT_TRUE(boxContains(node.min, node.max, b.minimum, b.maximum)) << rules;
            }
            if (node.isLeaf()) {
                ASSERT_EQ(node.primitiveCount, 1u);
                ++seen[node.primitives[0]];
            }
        }
        // Counting the entries equal to 1 catches both kinds of error: a lost primitive stays at 0
        // and one placed in two leaves reaches 2, and either brings the count below 97.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 97) << rules;
    }
}

TEST_F(BoxTreeTest, PrimitivesAtOneCentreAreSplitByForce) {
    // Eight identical boxes have one common centre, so no plane can part them. With a leaf limit
    // of 1 the builder has to split anyway, and it counts each time it does so.
    std::vector<MinMaxBox> boxes(8);
    for (MinMaxBox& b : boxes)
        b.set(0, 0, 0, 1, 1, 1);
    BoxSourceBuilder builder;
    builder.boxes = boxes.data();
    builder.primitiveCount = 8;
    builder.leafLimit = 1;
    BoxTree tree;
    ASSERT_TRUE(tree.build(&builder));
    // Eight leaves and seven inner nodes.
    EXPECT_EQ(tree.nodeCount(), 15u);
    EXPECT_EQ(builder.forcedSplits, 7u); // every inner node of 8 leaves
}

// Both builds: the progressive build writes the parent table the marks walk as it splits nodes, the one-call
// build on the first mark.
TEST_F(BoxTreeTest, MarkedRefitMatchesAFullRefitAndMarksAParentOnce) {
    for (const bool progressive : {false, true}) {
        std::vector<MinMaxBox> boxes = makeBoxes(40, 3);
        BoxTree tree;
        ASSERT_TRUE(buildBoxTree(tree, boxes, kSplitAtLongestAxisCentre, 1, progressive));
        // Move two boxes; refit only their leaves' paths, then compare with a full refit of a second tree.
        uint32_t leaves[2] = {0, 0};
        uint32_t found = 0;
        // Looks for an inner node whose two children are both leaves, so that the two marked paths
        // join right above them. Setting found to 2 also ends the loop.
        for (uint32_t i = 0; i < tree.nodeCount() && found < 2; ++i) {
            const BoxTreeNode& n = tree.nodesArray()[i];
            if (n.isLeaf() && n.parent != nullptr && n.parent->firstChild()->isLeaf() &&
                (n.parent->firstChild() + 1)->isLeaf()) {
                // Siblings lie next to each other in the node array, so the first child's index
                // plus one is the second's. This holds whichever of the two the loop stopped on.
                leaves[0] = static_cast<uint32_t>(n.parent->firstChild() - tree.nodesArray());
                leaves[1] = leaves[0] + 1;
                found = 2;
            }
        }
        ASSERT_EQ(found, 2u) << progressive;
        for (uint32_t l : leaves) {
            // With a leaf limit of 1, the leaf's first primitive is its only one. Moving it by 100
            // on x takes it beyond where any generated box can reach (about 53), so the bounds of
            // the ancestors have to grow up to the root.
            MinMaxBox& b = boxes[tree.nodesArray()[l].primitives[0]];
            b.set(b.minimum.x + 100, b.minimum.y, b.minimum.z, b.maximum.x + 100, b.maximum.y, b.maximum.z);
        }
        tree.markForRefit(leaves[0]);
        tree.markForRefit(leaves[1]);
        uint32_t marked = 0;
        // The mask holds one bit per node, so the population count over its words is the number of
        // marked nodes.
        for (uint32_t w = 0; w < tree.refitMaskWords(); ++w)
            marked += static_cast<uint32_t>(__builtin_popcount(tree.refitMask()[w]));
        // Counts the ancestors of the first leaf, root included; the second leaf has the same
        // ones. With three ancestors the expected total is 5, whereas marking each path separately
        // would give 8.
        uint32_t depth = 0;
        for (const BoxTreeNode* n = tree.nodesArray()[leaves[0]].parent; n != nullptr; n = n->parent)
            ++depth;
        EXPECT_EQ(marked, depth + 2) << progressive; // both leaves, then their shared ancestors once
        tree.refitMarked(boxes.data());
        BoxTree fresh;
        // The second tree has to be built from the boxes as they were before the move. Building
        // from the moved boxes could split differently, and the nodes would no longer correspond
        // index by index.
        std::vector<MinMaxBox> original = makeBoxes(40, 3);
        ASSERT_TRUE(buildBoxTree(fresh, original, kSplitAtLongestAxisCentre, 1, progressive));
        fresh.refitAll(boxes.data());
        for (uint32_t i = 0; i < tree.nodeCount(); ++i) {
            // Compares 24 bytes from min, which are the six floats of min and max, so max must
            // follow min directly in the node. The match is bit for bit: a partial refit may not
            // differ from a full one even by rounding.
            EXPECT_EQ(std::memcmp(&tree.nodesArray()[i].min, &fresh.nodesArray()[i].min, 24), 0)
                << progressive << " " << i;
        }
    }
}

TEST_F(BoxTreeTest, PlaneCullingReportsInsideAndCullsBoxesInFront) {
    std::vector<MinMaxBox> boxes = makeBoxes(30, 5);
    BoxTree tree;
    ASSERT_TRUE(buildBoxTree(tree, boxes, kSplitAtLongestAxisCentre, 1));
    Plane planes[2];
    planes[0].set(Vector3{1, 0, 0}, -1000.0f); // everything lies behind: inside
    planes[1].set(Vector3{-1, 0, 0}, 1000.0f); // everything lies in front: culled
    // The callback captures nothing, so its results travel through the user pointer. Starting
    // partial at -1 shows that a later 0 was really reported by a call.
    struct Seen {
        uint32_t primitives = 0;
        int partial = -1;
    } seen;
    const auto callback = [](uint32_t count, const uint32_t*, int partial, void* user) {
        auto& s = *static_cast<Seen*>(user);
        s.primitives += count;
        s.partial = partial;
        return 0;
    };
    // The mask selects the planes to test: 1 uses just the first, 3 uses both.
    EXPECT_EQ(tree.cullByPlanes(tree.root(), planes, 1, callback, &seen), 0);
    EXPECT_EQ(seen.primitives, 30u);
    EXPECT_EQ(seen.partial, 0);
    // Without this reset, the 30 primitives of the first walk would hide whether the second one
    // reported any.
    seen = Seen{};
    EXPECT_EQ(tree.cullByPlanes(tree.root(), planes, 3, callback, &seen), 2);
    EXPECT_EQ(seen.primitives, 0u);
}

TEST_F(BoxTreeTest, ProgressiveBuildGivesTheTreeOfAOneCallBuild) {
    std::vector<MinMaxBox> boxes = makeBoxes(50, 9);
    BoxTree whole;
    ASSERT_TRUE(buildBoxTree(whole, boxes, kSplitAtLongestAxisCentre, 1));
    BoxSourceBuilder builder;
    builder.boxes = boxes.data();
    builder.primitiveCount = 50;
    builder.leafLimit = 1;
    BoxTree stepped;
    ASSERT_EQ(stepped.buildProgressive(&builder, 0, 0), 0);
    int calls = 0;
    // Counts only the calls that left work to do. A result above 1 therefore means the build took
    // at least three calls and was really spread out.
    while (stepped.buildProgressive(&builder, 1, 40) == 1)
        ++calls;
    EXPECT_GT(calls, 1);
    // Fifty boxes at one per leaf give 99 nodes in either build.
    ASSERT_EQ(stepped.nodeCount(), whole.nodeCount());
    EXPECT_EQ(stepped.totalPrimitives(), whole.totalPrimitives());
    EXPECT_EQ(std::memcmp(&stepped.root()->min, &whole.root()->min, 24), 0);
}

// ---- compact trees ----

class CompactBoxTreeTest : public MeshTreeFixture {};

TEST_F(CompactBoxTreeTest, NodeCountsAndByteSizesFollowTheVariant) {
    // Starts at 2 because lean trees store only inner nodes: n - 1 would be 0 for a single box.
    for (uint32_t n : {2u, 11u, 64u}) {
        std::vector<MinMaxBox> boxes = makeBoxes(n, n);
        BoxTree tree;
        ASSERT_TRUE(buildBoxTree(tree, boxes, kSplitHalfRange, 1));
        FullBoxTree full;
        LeanBoxTree lean;
        PackedFullBoxTree packedFull;
        PackedLeanBoxTree packedLean;
        ASSERT_TRUE(full.build(tree) && lean.build(tree) && packedFull.build(tree) && packedLean.build(tree));
        // A node is its bounds plus its link words: 24 bytes of float bounds or 12 of quantised
        // ones, then three links in a full node or two in a lean one. That gives 36, 32, 24 and 20
        // bytes. The fixed part is 8 bytes, and packed trees add 24 for six dequantisation
        // factors. For 11 boxes the totals are 764, 328, 536 and 232.
        EXPECT_EQ(full.usedBytes(), (2 * n - 1) * 36 + 8);
        EXPECT_EQ(lean.usedBytes(), (n - 1) * 32 + 8);
        EXPECT_EQ(packedFull.usedBytes(), (2 * n - 1) * 24 + 32);
        EXPECT_EQ(packedLean.usedBytes(), (n - 1) * 20 + 32);
        if (n == 11) {
            EXPECT_EQ(packedLean.nodeCount(), 10u);
            EXPECT_EQ(packedLean.usedBytes(), 232u);
        }
    }
}

TEST_F(CompactBoxTreeTest, TwoSiblingLeavesFoldIntoOneLeanNode) {
    std::vector<MinMaxBox> boxes = makeBoxes(2, 1);
    BoxTree tree;
    ASSERT_TRUE(buildBoxTree(tree, boxes, kSplitHalfRange, 1));
    LeanBoxTree lean;
    ASSERT_TRUE(lean.build(tree));
    ASSERT_EQ(lean.nodeCount(), 1u);
    // Compares the whole word, so both flags must be set and every other bit clear. The pair is
    // described by this word alone and the second one stays 0.
    EXPECT_EQ(lean.leanNodes()[0].positive, 0u | kCompactLeafBit | kCompactLeafPairBit);
    EXPECT_EQ(lean.leanNodes()[0].negative, 0u);
    FullBoxTree one;
    std::vector<MinMaxBox> single = makeBoxes(1, 1);
    BoxTree singleTree;
    ASSERT_TRUE(buildBoxTree(singleTree, single, kSplitHalfRange, 1));
    ASSERT_TRUE(one.build(singleTree));
    EXPECT_EQ(one.nodeCount(), 1u);
    // With one box the root is itself a leaf, for primitive 0, and has no sibling, so the pair
    // flag must not appear.
    EXPECT_EQ(one.fullNodes()[0].first, kCompactLeafBit);
}

TEST_F(CompactBoxTreeTest, EveryPackedBoxHoldsItsFloatBox) {
    std::vector<MinMaxBox> boxes = makeBoxes(300, 17);
    BoxTree tree;
    ASSERT_TRUE(buildBoxTree(tree, boxes, kSplitAtLongestAxisCentre, 1));
    FullBoxTree full;
    PackedFullBoxTree packed;
    ASSERT_TRUE(full.build(tree) && packed.build(tree));
    // Both compact trees come from the same source tree, so equal indices name the same node and
    // the links can be compared directly.
    for (uint32_t i = 0; i < full.nodeCount(); ++i) {
        const FullBoxNode& f = full.fullNodes()[i];
        const PackedFullBoxNode& p = packed.packedNodes()[i];
        for (int a = 0; a < 3; ++a) {
            // The first three factors scale the centre and the last three the extents. Rounding
            // may only widen the box: for a float interval of 1 to 3, a packed one of 0.99 to 3.01
            // passes, while 1.01 to 3.01 fails because a query could miss what lies at the edge.
            const float c = p.centre[a] * packed.dequantisation[a];
            const float e = p.extents[a] * packed.dequantisation[3 + a];
            EXPECT_LE(c - e, f.centre[a] - f.extents[a]) << i;
            EXPECT_GE(c + e, f.centre[a] + f.extents[a]) << i;
        }
        EXPECT_EQ(p.first, f.first);
        EXPECT_EQ(p.below, f.below);
    }
}

TEST_F(CompactBoxTreeTest, AnIncompleteSourceTreeIsRefused) {
    std::vector<MinMaxBox> boxes(6);
    for (MinMaxBox& b : boxes)
        b.set(0, 0, 0, 1, 1, 1);
    BoxTree tree;
    // The limit of 8 exceeds the six primitives, so the root stays a leaf. A compact leaf can name
    // only one primitive, so the source must be split down to single ones.
    ASSERT_TRUE(buildBoxTree(tree, boxes, kSplitAtLongestAxisCentre, 8)); // one leaf of six
    FullBoxTree full;
    EXPECT_FALSE(full.build(tree));
}

// ---- the collision model ----

class MeshCollisionModelTest : public MeshTreeFixture {};

TEST_F(MeshCollisionModelTest, LeafGroupsHoldOneToSixteenTrianglesAndCoverEveryTriangleOnce) {
    // Forty copies of one triangle share a centre: no split separates them, so only the group limit
    // keeps their leaf within what four bits can count.
    TestMesh mesh = makeSoupMesh(300, 40, 21);
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&mesh.view, false));
    ASSERT_EQ(model.secondTableCount(), mesh.view.triangleCount);
    std::vector<int> covered(mesh.view.triangleCount, 0);
    for (uint32_t i = 0; i < model.firstTableCount(); ++i) {
        const uint32_t entry = model.firstTable()[i];
        // The low four bits hold the count less one, so 0 means 1 triangle and 15 means 16. The
        // upper 28 bits are the start in the order table: entry 0x25 covers six triangles from
        // position 2.
        const uint32_t count = (entry & 0xF) + 1;
        for (uint32_t k = 0; k < count; ++k) {
            ASSERT_LT((entry >> 4) + k, model.secondTableCount());
            ++covered[model.secondTable()[(entry >> 4) + k]];
        }
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(mesh.view.triangleCount));
    // In memory both tables take four bytes an entry, whatever width they are saved at.
    EXPECT_EQ(model.memoryUsed(),
              model.tree()->usedBytes() + 4 * model.firstTableCount() + 4 * model.secondTableCount());
}

TEST_F(MeshCollisionModelTest, AOneLeafModelWritesNoTreeAndReadsBackWithoutOne) {
    TestMesh mesh = makeSoupMesh(1, 0, 2);
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&mesh.view, false));
    ASSERT_NE(model.flags() & kModelNoTree, 0u);
    const std::vector<uint8_t> bytes = modelBytes(model, false);
    // KVO: header, version, flags; HBM: header, reserved and two counts of 0 (the triangles are tested
    // directly, so the model keeps no tables).
    EXPECT_EQ(bytes.size(), 12u + 16u);
    ByteReader reader(bytes);
    MeshCollisionModel loaded;
    ASSERT_TRUE(loaded.readModel(reader.buffer));
    EXPECT_EQ(loaded.tree(), nullptr);
    EXPECT_NE(loaded.flags() & kModelNoTree, 0u);
    EXPECT_EQ(loaded.firstTableCount(), 0u);
    EXPECT_EQ(loaded.firstTable(), nullptr);
}

TEST_F(MeshCollisionModelTest, SaveThenLoadGivesTheSameBytesInBothByteOrders) {
    TestMesh mesh = makeSoupMesh(200, 0, 8);
    for (int variant = 0; variant < 4; ++variant) {
        TreeBuildSettings settings;
        settings.mesh = &mesh.view;
        // Bit 1 of the variant selects lean nodes and bit 0 quantised ones, so 0 to 3 mean full,
        // packed full, lean and packed lean. The names of the damaged-section tests follow the
        // same order.
        settings.variantLean = (variant & 2) != 0;
        settings.variantQuantised = (variant & 1) != 0;
        MeshCollisionModel model;
        ASSERT_TRUE(model.build(settings));
        const std::vector<uint8_t> native = modelBytes(model, false);
        const std::vector<uint8_t> swapped = modelBytes(model, true);
        ASSERT_EQ(native.size(), swapped.size());
        EXPECT_NE(native, swapped);
        // The node count word right after the KVO header, version and flags, reversed.
        EXPECT_TRUE(
            std::equal(native.begin() + 12, native.begin() + 16, swapped.rbegin() + (swapped.size() - 16)));
        for (bool swap : {false, true}) {
            const std::vector<uint8_t>& image = swap ? swapped : native;
            ByteReader reader(image);
            MeshCollisionModel loaded;
            ASSERT_TRUE(loaded.readModel(reader.buffer)) << variant << swap;
            // Saving the loaded model in both orders shows that loading leaves the data in native
            // order whichever way the section was stored. A field left unswapped would come out
            // wrong in one of the two images.
            EXPECT_EQ(modelBytes(loaded, swap), image) << variant << swap;
            EXPECT_EQ(modelBytes(loaded, !swap), swap ? native : swapped) << variant << swap;
        }
    }
}

TEST_F(MeshCollisionModelTest, TheOrderTableIsStoredAtTheWidthOfItsLargestValue) {
    // Two triangles: two groups of one, an order table of two byte-wide indices.
    TestMesh mesh = makeSoupMesh(2, 0, 12);
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&mesh.view, false));
    ASSERT_EQ(model.firstTableCount(), 2u);
    const std::vector<uint8_t> bytes = modelBytes(model, false);
    // The first 16 bytes are letters, version, flags and node count. The 8 subtracted are the
    // fixed part that usedBytes() counts but the section does not hold.
    const size_t hbm = 16 + model.tree()->usedBytes() - 8; // node count and nodes, then the factors
    ASSERT_EQ(std::string(bytes.begin() + static_cast<long>(hbm), bytes.begin() + static_cast<long>(hbm) + 3),
              "HBM");
    // Reserved, first count 2, its largest value and two bytes, second count 2, its largest value 1 and
    // the two triangles' bytes.
    EXPECT_EQ(bytes.size(), hbm + 4 + 4 + 4 + 4 + 2 + 4 + 4 + 2);
    const uint8_t* order = &bytes[bytes.size() - 2];
    // Both bytes are unsigned, so a sum of 1 allows only 0 then 1, or 1 then 0; a repeated
    // triangle would give 0 or 2.
    EXPECT_EQ(order[0] + order[1], 1); // triangles 0 and 1 in some order
}

TEST_F(MeshCollisionModelTest, ThePlainModelRefusesSplitRulesOtherThanTheLongestAxis) {
    TestMesh mesh = makeSoupMesh(20, 0, 4);
    PlainMeshCollisionModel model;
    TreeBuildSettings settings;
    settings.mesh = &mesh.view;
    settings.splitRules = kSplitMostEvenAxis;
    settings.leafLimit = 1;
    EXPECT_FALSE(model.build(settings));
    ASSERT_FALSE(m_stream.reports.empty());
    EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInvalidOperation);
    // The same model and settings are used again, so a refused build must leave the model able to
    // build.
    settings.splitRules = kSplitAtLongestAxisCentre;
    settings.variantLean = 0;
    ASSERT_TRUE(model.build(settings));
    // 20 triangles at one per leaf give 39 full nodes of 24 bytes plus 32 fixed bytes, 968 in all.
    EXPECT_EQ(model.memoryUsed(), (2 * 20 - 1) * 24 + 32u);
}

TEST_F(MeshCollisionModelTest, TrianglePermutationMovesTrianglesOrLeavesThemToTheCallback) {
    TestMesh mesh = makeSoupMesh(4, 0, 6);
    const std::vector<uint32_t> before = mesh.triangles;
    const uint32_t identity[4] = {0, 1, 2, 3};
    EXPECT_TRUE(applyTrianglePermutation(&mesh.view, 4, identity));
    EXPECT_EQ(mesh.triangles, before);
    const uint32_t reversed[4] = {3, 2, 1, 0};
    EXPECT_TRUE(applyTrianglePermutation(&mesh.view, 4, reversed));
    // Entry i of the permutation names the old triangle that moves to place i. Place 0 takes
    // triangle 3, whose indices start at 3 * 3 = 9.
    EXPECT_TRUE(std::equal(mesh.triangles.begin(), mesh.triangles.begin() + 3, before.begin() + 9));
    // The permutation must have as many entries as the mesh has triangles; 3 for a mesh of 4 is
    // refused.
    EXPECT_FALSE(applyTrianglePermutation(&mesh.view, 3, reversed));
    mesh.triangles = before;
    // When the callback returns false the index buffer is left alone, yet the call as a whole
    // still succeeds.
    mesh.view.permute = [](uint32_t, const uint32_t*, void*) { return false; };
    EXPECT_TRUE(applyTrianglePermutation(&mesh.view, 4, reversed));
    EXPECT_EQ(mesh.triangles, before);
    // Triangle (0, 1, 1) repeats a vertex and counts; (2, 3, 4) does not. The temporary vector
    // lives until the end of the full expression, so its data stays valid during the call.
    EXPECT_EQ(countDegenerateTriangles(2, std::vector<uint32_t>{0, 1, 1, 2, 3, 4}.data()), 1u);
}

TEST_F(MeshCollisionModelTest, TheClosestPointColliderBindsTheMeshAndAnswersNothing) {
    TestMesh mesh = makeSoupMesh(10, 0, 4);
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&mesh.view, false));
    ClosestPointCollider collider;
    EXPECT_FALSE(collider.collide(nullptr, Vector3{0, 0, 0}, &model, nullptr, nullptr));
    EXPECT_EQ(collider.mesh, &mesh.view);
    EXPECT_EQ(collider.closestTriangle, 0xFFFFFFFFu);
}

// ---- damaged sections ----

struct Image {
    // A section saved in native order, with what is needed to find its fields by offset.
    std::vector<uint8_t> bytes;
    bool lean;
    bool packed;
    uint32_t nodeCount;
    uint32_t nodeBytes;
    size_t nodesAt() const { return 16; }
    // The tables follow the nodes and, in packed trees, six float factors. For 100 packed lean
    // nodes this is 16 + 2000 + 24 = 2040. The count is widened first so the product is not cut to
    // 32 bits.
    size_t hbmAt() const { return 16 + size_t{nodeCount} * nodeBytes + (packed ? 24 : 0); }
    // Copies bytes because index tables of one or two bytes an entry can leave later fields
    // unaligned. There is no range check: the caller must keep at + 4 within the image.
    void put32(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    uint32_t get32(size_t at) const {
        uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    }
    // Links follow the bounds, which take 12 bytes when packed and 24 otherwise. Word 1 of node 2
    // in a packed lean tree is at 16 + 40 + 12 + 4 = 72.
    size_t linkAt(uint32_t node, int word) const {
        return nodesAt() + size_t{node} * nodeBytes + (packed ? 12 : 24) + 4 * word;
    }
    // The first node whose leaf word names a leaf.
    uint32_t firstLeafNode() const {
        for (uint32_t i = 0; i < nodeCount; ++i)
            if ((get32(linkAt(i, 0)) & kCompactLeafBit) != 0)
                return i;
        return 0;
    }
};

struct DamageCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only characters
    // that GoogleTest accepts there.
    const char* name;
    std::function<void(Image&)> damage;
};

class DamagedSectionFixture : public MeshTreeFixture {
protected:
    Image makeImage(int variant) {
        // The mesh is a member so that it outlives this call; the returned image holds its own
        // copy of the bytes.
        m_mesh = makeSoupMesh(120, 0, 13);
        TreeBuildSettings settings;
        settings.mesh = &m_mesh.view;
        settings.variantLean = (variant & 2) != 0;
        settings.variantQuantised = (variant & 1) != 0;
        MeshCollisionModel model;
        // The fatal ASSERT macros return without a value, so they cannot be used in a function
        // that returns an image.
        EXPECT_TRUE(model.build(settings));
        // The tree reports the bytes of all its nodes together, hence the division to get the size
        // of one.
        Image image{modelBytes(model, false), settings.variantLean != 0, settings.variantQuantised != 0,
                    model.tree()->nodeCount(), model.tree()->nodeBytes() / model.tree()->nodeCount()};
        return image;
    }
    void expectRefused(const std::vector<uint8_t>& bytes, const char* what) {
        const size_t liveBefore = m_secondary.live.size();
        m_secondary.largest = 0;
        ByteReader reader(bytes);
        // Taken after the reader exists, so its own allocations are not mistaken for a leak. The
        // model is still alive when the count is compared, so a refused load must free its arrays
        // itself and not leave them to the destructor.
        const size_t readerLive = m_secondary.live.size();
        MeshCollisionModel model;
        EXPECT_FALSE(model.readModel(reader.buffer)) << what;
        EXPECT_EQ(model.tree(), nullptr) << what;
        EXPECT_EQ(model.firstTable(), nullptr) << what;
        EXPECT_EQ(model.secondTable(), nullptr) << what;
        EXPECT_EQ(model.firstTableCount() + model.secondTableCount(), 0u) << what;
        EXPECT_EQ(m_secondary.live.size(), readerLive) << what;
        // Counts are checked against the bytes left before anything is sized: an index table of bytes
        // widens to four bytes an entry, nothing larger.
        EXPECT_LE(m_secondary.largest, 4 * bytes.size() + 64) << what;
        (void)liveBefore;
    }
    TestMesh m_mesh;
};

class DamagedSectionTest : public DamagedSectionFixture,
                           public testing::WithParamInterface<std::tuple<int, DamageCase>> {};

TEST_P(DamagedSectionTest, IsRefusedWithNothingKept) {
    const auto& [variant, c] = GetParam();
    Image image = makeImage(variant);
    c.damage(image);
    expectRefused(image.bytes, c.name);
}

// Offsets 4, 8 and 12 are version, flags and node count. The wrapping node count passes a 32-bit
// size check: for 36-byte nodes it is 119304648, whose product is 2^32 + 32 and wraps to 32. In
// the table section the first count is at 8, its largest value at 12 and its entries from 16.
// Edits never change the image's length.
const DamageCase kDamageCases[] = {
    {"WrongTreeLetters", [](Image& i) { i.bytes[2] = 'X'; }},
    {"WrongTableLetters", [](Image& i) { i.bytes[i.hbmAt() + 1] = 'X'; }},
    {"VersionZero", [](Image& i) { i.put32(4, 0); }},
    {"VersionAboveTheNewest", [](Image& i) { i.put32(4, 2); }},
    {"UnknownFlagBits", [](Image& i) { i.put32(8, i.get32(8) | 0x100); }},
    {"NodeCountAllOnes", [](Image& i) { i.put32(12, 0xFFFFFFFFu); }},
    {"NodeCountTimesSizeWraps",
     [](Image& i) { i.put32(12, static_cast<uint32_t>((uint64_t{1} << 32) / i.nodeBytes + 1)); }},
    {"NodeCountPastTheBytesLeft", [](Image& i) { i.put32(12, i.nodeCount + 1000); }},
    {"SkipPastTheNodes", [](Image& i) { i.put32(i.linkAt(0, i.lean ? 1 : 2), i.nodeCount); }},
    {"ChildPastTheNodes",
     [](Image& i) { i.lean ? i.put32(i.linkAt(0, 0), 0x1234) : i.put32(i.linkAt(0, 1), i.nodeCount + 5); }},
    {"LeafPastItsTable",
     [](Image& i) {
         const uint32_t node = i.firstLeafNode();
         // Replaces only the index bits and keeps the rest, so the word is still read as a leaf
         // and it is the table bound that has to reject it.
         i.put32(i.linkAt(node, 0), (i.get32(i.linkAt(node, 0)) & ~kCompactLeanIndexMask) | 0x3FFFFF0u);
     }},
    {"NaNBound",
     [](Image& i) {
         const float nan = std::numeric_limits<float>::quiet_NaN();
         // Float trees: the root's centre; packed trees: the first dequantisation factor.
         std::memcpy(&i.bytes[i.packed ? i.hbmAt() - 24 : i.nodesAt()], &nan, 4);
     }},
    {"FirstCountAllOnes", [](Image& i) { i.put32(i.hbmAt() + 8, 0xFFFFFFFFu); }},
    {"FirstCountTimesWidthWraps",
     [](Image& i) {
         // At four bytes an index this count needs 2^32 + 4 bytes, which wraps to 4 in 32 bits.
         // The largest value of 0x10000 does not fit 16 bits and so forces that width.
         i.put32(i.hbmAt() + 8, 0x40000001u);
         i.put32(i.hbmAt() + 12, 0x10000u); // four bytes per index
     }},
    {"FirstEntryPastTheOrderTable", [](Image& i) { i.put32(i.hbmAt() + 16, 0xFFFFFFF0u); }},
    {"SecondCountPastTheBytesLeft",
     [](Image& i) {
         // The second count has no fixed place: it follows the first table, whose length depends
         // on the stored width. Two byte-wide entries would put it at 16 + 2 = 18 from the
         // section's start.
         const uint32_t firstCount = i.get32(i.hbmAt() + 8);
         const uint32_t width = cookedIndexWidth(i.get32(i.hbmAt() + 12));
         i.put32(i.hbmAt() + 16 + size_t{firstCount} * width, 0x7FFFFFFFu);
     }},
};

std::string damageCaseName(const testing::TestParamInfo<std::tuple<int, DamageCase>>& info) {
    static const char* const variants[] = {"Full", "PackedFull", "Lean", "PackedLean"};
    return std::string(variants[std::get<0>(info.param)]) + std::get<1>(info.param).name;
}

// Range leaves out its end, so each damage case runs for variants 0 to 3.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedSectionTest,
                         testing::Combine(testing::Range(0, 4), testing::ValuesIn(kDamageCases)),
                         damageCaseName);

TEST_F(DamagedSectionFixture, CutAtEveryFieldIsRefused) {
    for (int variant = 0; variant < 4; ++variant) {
        const Image image = makeImage(variant);
        // Begins with an empty section and stops one byte short of the whole image, which would
        // load. The first and last 64 bytes are cut at every position; between them steps of 13,
        // not a multiple of 4, land at varying places within the words.
        for (size_t cut = 0; cut < image.bytes.size();
             cut += (cut < 64 || cut + 64 > image.bytes.size()) ? 1 : 13) {
            // The copy has exactly the cut length, so the allocation limit in expectRefused
            // shrinks along with it.
            const std::vector<uint8_t> prefix(image.bytes.begin(),
                                              image.bytes.begin() + static_cast<long>(cut));
            expectRefused(prefix, "cut");
        }
    }
}

} // namespace
} // namespace vireo::physicssdk
