// Cloth cooking and its hierarchy: the 4 x 4 grid cloth's welding, edge records, fold angles and levels
// equal the reference script's rendering fed the same pseudo-random sequence; the vertex map is a
// permutation that keeps welded vertices together; welding is inclusive at the tolerance and off means
// the identity; a single triangle gives three one-sided edges; an edge of three triangles keeps the first
// two keys after sorting; shared tetrahedron pairs are positive only in the lower tetrahedron and an
// inverted tetrahedron warns once per cook; indices past the vertices are refused; the budgets of the
// hierarchy (tetrahedra three to a group with the option) and loose vertices joining a first-level group;
// the levels reversed with the first-built level's groups marked and stored last; and the validation
// rows of cookClothMesh (level count 11, negative tolerance, 70,000 vertices with 16-bit indices, short
// strides, no points) refused with nothing written.
#include "ClothTestSupport.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/ClothHierarchyBuilder.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "support/PhysicsByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Welded index to simulation index, read back from the stored source-to-simulation map.
std::vector<uint32_t> cookingTestWeldedToSimulation(const ClothMeshData& mesh) {
    std::vector<uint32_t> map(mesh.weldedPositions.size(), 0xFFFFFFFFu);
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        map[mesh.weldRemap[i]] = mesh.vertexMap[i];
    }
    return map;
}

void cookingTestExpectPermutation(const ClothMeshData& mesh) {
    const std::vector<uint32_t> map = cookingTestWeldedToSimulation(mesh);
    std::vector<bool> seen(map.size(), false);
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        // Every source vertex of one welded vertex lands on the same simulation vertex.
        ASSERT_EQ(mesh.vertexMap[i], map[mesh.weldRemap[i]]);
    }
    for (uint32_t s : map) {
        ASSERT_LT(s, map.size());
        EXPECT_FALSE(seen[s]) << "simulation vertex " << s << " taken twice";
        seen[s] = true;
    }
}

struct CookingTestTriangles {
    std::vector<Vector3> positions;
    std::vector<uint32_t> triangles;

    ClothMeshDescription description(uint32_t flags = 0, float tolerance = 0.0f, uint32_t levels = 0) const {
        ClothMeshDescription d;
        d.kind = kClothPrimitiveTriangles;
        d.vertexCount = uint32_t(positions.size());
        d.positionStride = 12;
        d.positions = positions.data();
        d.triangleCount = uint32_t(triangles.size() / 3);
        d.triangleStride = 12;
        d.triangles = triangles.data();
        d.flags = flags;
        d.weldTolerance = tolerance;
        d.levelCount = levels;
        return d;
    }
};

// A strip of n unit quads along x, two triangles each, vertices shared.
CookingTestTriangles cookingTestStrip(uint32_t quads) {
    CookingTestTriangles mesh;
    for (uint32_t i = 0; i <= quads; ++i) {
        mesh.positions.push_back(Vector3{float(i), 0.0f, 0.0f});
        mesh.positions.push_back(Vector3{float(i), 1.0f, 0.0f});
    }
    for (uint32_t i = 0; i < quads; ++i) {
        const uint32_t a = 2 * i, b = 2 * i + 2, c = 2 * i + 3, d = 2 * i + 1;
        mesh.triangles.insert(mesh.triangles.end(), {a, b, c, a, c, d});
    }
    return mesh;
}

float cookingTestDistance(const Vector3& a, const Vector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

using ClothCookingTest = ClothTest;

TEST_F(ClothCookingTest, TheGridClothWeldsAndBuildsTheEdgesAndLevelsOfTheReference) {
    ClothMeshData mesh;
    mesh.levelData.randomSource = clothTestRandom;
    ASSERT_TRUE(mesh.cook(clothReferenceGrid()));

    ASSERT_EQ(mesh.weldRemap.size(), std::size(kClothReferenceWeldRemap));
    for (uint32_t i = 0; i < mesh.weldRemap.size(); ++i) {
        EXPECT_EQ(mesh.weldRemap[i], kClothReferenceWeldRemap[i]) << "source vertex " << i;
    }
    ASSERT_EQ(mesh.edges.size(), std::size(kClothReferenceEdges));
    for (uint32_t e = 0; e < mesh.edges.size(); ++e) {
        const ClothEdgeRecord& got = mesh.edges[e];
        const ClothReferenceEdge& want = kClothReferenceEdges[e];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got.corners[k], want.corners[k]) << "edge " << e << " corner " << k;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(got.values[k], want.values[k]) << "edge " << e << " value " << k;
        }
        EXPECT_EQ(got.unused[0], -1);
        EXPECT_EQ(got.unused[1], -1);
    }

    // The levels are stored in simulation order: map the reference's welded indices the same way.
    const std::vector<uint32_t> sim = cookingTestWeldedToSimulation(mesh);
    const ClothLevelData& levels = mesh.levelData;
    ASSERT_EQ(levels.levelCount, int32_t(kClothReferenceLevels));
    std::vector<uint32_t> seenPerLevel(kClothMaxLevels, 0);
    for (const ClothReferenceConstraint& want : kClothReferenceConstraints) {
        const uint32_t k = seenPerLevel[uint32_t(want.level)]++;
        ASSERT_LT(k, levels.levelConstraints[want.level].size()) << "level " << want.level;
        const ClothLevelConstraint& got = levels.levelConstraints[want.level][k];
        EXPECT_EQ(got.particle0, int32_t(sim[uint32_t(want.particle0)]));
        EXPECT_EQ(got.particle1, int32_t(sim[uint32_t(want.particle1)]));
        EXPECT_FLOAT_EQ(got.pathLength, want.pathLength);
        EXPECT_FLOAT_EQ(got.directLength, want.directLength);
        EXPECT_EQ(got.disabled, 0);
    }
    for (int32_t l = 0; l < kClothMaxLevels; ++l) {
        EXPECT_EQ(levels.levelConstraints[l].size(), seenPerLevel[uint32_t(l)]) << "level " << l;
    }
    ASSERT_EQ(levels.particleRecords.size(), std::size(kClothReferenceRecords));
    for (uint32_t w = 0; w < levels.particleRecords.size(); ++w) {
        const ClothParticleLevelRecord& got = levels.particleRecords[sim[w]];
        EXPECT_EQ(got.topLevel, kClothReferenceRecords[w][0]) << "welded vertex " << w;
        EXPECT_EQ(got.weightCount, kClothReferenceRecords[w][1]) << "welded vertex " << w;
        EXPECT_EQ(got.firstWeight, kClothReferenceRecords[w][2]) << "welded vertex " << w;
        EXPECT_EQ(got.firstReference, kClothReferenceRecords[w][3]) << "welded vertex " << w;
    }
    ASSERT_EQ(levels.weights.size(), std::size(kClothReferenceWeights));
    for (uint32_t j = 0; j < levels.weights.size(); ++j) {
        EXPECT_EQ(levels.weightIndices[j], int32_t(sim[uint32_t(kClothReferenceWeights[j].particle)]));
        EXPECT_FLOAT_EQ(levels.weights[j], kClothReferenceWeights[j].weight);
    }
    std::vector<uint32_t> listed(kClothMaxLevels, 0);
    for (const auto& entry : kClothReferenceLevelParticles) {
        const uint32_t k = listed[uint32_t(entry[0])]++;
        ASSERT_LT(k, levels.levelParticles[entry[0]].size());
        EXPECT_EQ(levels.levelParticles[entry[0]][k], int32_t(sim[uint32_t(entry[1])]));
    }
    cookingTestExpectPermutation(mesh);
}

TEST_F(ClothCookingTest, TheVertexMapIsAPermutationWithAndWithoutTheBuilderOption) {
    for (uint32_t option : {0u, kClothMeshBuilderOption}) {
        for (uint32_t quads : {1u, 7u, 40u}) {
            const CookingTestTriangles strip = cookingTestStrip(quads);
            ClothMeshData mesh;
            ASSERT_TRUE(mesh.cook(strip.description(option, 0.0f, 3)));
            cookingTestExpectPermutation(mesh);
        }
        ClothMeshData grid;
        grid.levelData.randomSource = clothTestRandom;
        ClothMeshDescription d = clothReferenceGrid();
        d.flags |= option;
        ASSERT_TRUE(grid.cook(d));
        cookingTestExpectPermutation(grid);
    }
}

TEST_F(ClothCookingTest, WeldingIsInclusiveAtTheToleranceAndOffMeansTheIdentity) {
    CookingTestTriangles m;
    // Vertices 0 and 3 coincide; vertex 4 lies exactly the tolerance (0.5, exact in floats) along x from 1.
    m.positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {2.5f, 0, 0}, {0, 2, 1}};
    m.triangles = {0, 1, 2, 3, 4, 5};
    ClothMeshData exact;
    ASSERT_TRUE(exact.cook(m.description(kClothMeshWeldVertices, 0.0f)));
    EXPECT_EQ(exact.weldRemap[0], exact.weldRemap[3]);
    EXPECT_EQ(exact.weldedPositions.size(), 5u);
    ClothMeshData tolerant;
    ASSERT_TRUE(tolerant.cook(m.description(kClothMeshWeldVertices, 0.5f)));
    EXPECT_EQ(tolerant.weldRemap[1], tolerant.weldRemap[4]);
    EXPECT_EQ(tolerant.weldedPositions.size(), 4u);
    // The last source vertex of a welded set gives the position.
    EXPECT_EQ(tolerant.weldedPositions[tolerant.weldRemap[1]].x, 2.5f);
    ClothMeshData off;
    ASSERT_TRUE(off.cook(m.description(0, 0.5f)));
    ASSERT_EQ(off.weldedPositions.size(), m.positions.size());
    for (uint32_t i = 0; i < off.weldRemap.size(); ++i) {
        EXPECT_EQ(off.weldRemap[i], i);
        EXPECT_EQ(off.weldedPositions[i].x, m.positions[i].x);
    }
}

TEST_F(ClothCookingTest, ASingleTriangleGivesThreeOneSidedEdgesInOneGroupOnOneLevel) {
    CookingTestTriangles m;
    m.positions = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}};
    m.triangles = {0, 1, 2};
    ClothMeshData mesh;
    ASSERT_TRUE(mesh.cook(m.description()));
    ASSERT_EQ(mesh.edges.size(), 3u);
    for (const ClothEdgeRecord& e : mesh.edges) {
        EXPECT_LT(e.corners[0], e.corners[1]);
        EXPECT_EQ(e.corners[3], -1);
        EXPECT_FLOAT_EQ(e.values[0], cookingTestDistance(m.positions[uint32_t(e.corners[0])],
                                                         m.positions[uint32_t(e.corners[1])]));
        EXPECT_EQ(e.values[1], 0.0f);
        EXPECT_EQ(e.values[2], 0.0f);
    }
    ASSERT_EQ(mesh.groups.size(), 1u);
    ASSERT_EQ(mesh.levelStarts.size(), 1u);
    EXPECT_EQ(mesh.groups[0]->records.size(), 3u);
    EXPECT_EQ(mesh.groups[0]->flags, kClothGroupFirstBuiltLevel | kClothGroupConsecutive);
    for (const ClothConstraintRecord& r : mesh.groups[0]->records) {
        EXPECT_EQ(r.corners[3], kClothRecordNoSlot);
        EXPECT_EQ(r.body.triangle.unusedSlots[0], kClothRecordNoSlot);
    }
}

TEST_F(ClothCookingTest, AnEdgeOfThreeTrianglesKeepsTheFirstTwoKeysAfterSorting) {
    CookingTestTriangles m;
    // Edge 0-1 is shared by three triangles whose third corners are 2, 3 and 4 at right angles.
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}};
    m.triangles = {0, 1, 2, 0, 1, 3, 0, 1, 4};
    ClothMeshData mesh;
    ASSERT_TRUE(mesh.cook(m.description()));
    const ClothEdgeRecord* shared = nullptr;
    for (const ClothEdgeRecord& e : mesh.edges) {
        if (e.corners[0] == 0 && e.corners[1] == 1) {
            ASSERT_EQ(shared, nullptr) << "one record per distinct edge";
            shared = &e;
        }
    }
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(mesh.edges.size(), 7u);
    // Two different third corners of the three, with their distance and the angle of their faces: the
    // normals e x (o - a) are (0, 0, 1) for corner 2, (0, -1, 0) for 3 and (0, 0, -1) for 4.
    const int32_t o1 = shared->corners[2];
    const int32_t o2 = shared->corners[3];
    ASSERT_TRUE(o1 >= 2 && o1 <= 4 && o2 >= 2 && o2 <= 4 && o1 != o2);
    const Vector3 normals[5] = {{}, {}, {0, 0, 1}, {0, -1, 0}, {0, 0, -1}};
    const float r = normals[o1].dot(normals[o2]);
    EXPECT_FLOAT_EQ(shared->values[1],
                    cookingTestDistance(m.positions[uint32_t(o1)], m.positions[uint32_t(o2)]));
    EXPECT_NEAR(shared->values[2], r == 0.0f ? M_PI / 2 : M_PI, 1e-6);
    // They are the first two of the run the ends sort gives: the sort of the nine keys, done here.
    struct Key {
        uint32_t a, b, o;
    };
    std::vector<Key> keys;
    for (uint32_t t = 0; t < 3; ++t) {
        const uint32_t* w = &m.triangles[3 * t];
        keys.push_back({std::min(w[0], w[1]), std::max(w[0], w[1]), w[2]});
        keys.push_back({std::min(w[1], w[2]), std::max(w[1], w[2]), w[0]});
        keys.push_back({std::min(w[0], w[2]), std::max(w[0], w[2]), w[1]});
    }
    const auto less = [](const Key& x, const Key& y) { return x.a < y.a || (x.a == y.a && x.b < y.b); };
    std::function<void(int, int)> sort = [&](int first, int last) {
        while (first < last) {
            const Key pivot = keys[size_t(first + last) / 2];
            int i = first, j = last;
            while (i <= j) {
                while (less(keys[size_t(i)], pivot))
                    ++i;
                while (less(pivot, keys[size_t(j)]))
                    --j;
                if (i <= j)
                    std::swap(keys[size_t(i++)], keys[size_t(j--)]);
            }
            if (first < j)
                sort(first, j);
            first = i;
        }
    };
    sort(0, int(keys.size()) - 1);
    size_t run = 0;
    while (!(keys[run].a == 0 && keys[run].b == 1)) {
        ++run;
    }
    EXPECT_EQ(uint32_t(o1), keys[run].o);
    EXPECT_EQ(uint32_t(o2), keys[run + 1].o);
}

TEST_F(ClothCookingTest, FoldAnglesAreTheArcCosineSeriesOfTheFaceNormalsCosine) {
    // A hinge along x whose second face is turned by theta: the normals e x (o - a) are (0, 0, 1) and
    // (0, -sin theta, cos theta), so R = cos theta. The series is pi / 2 minus the arc-sine series of R
    // (1/6, 3/40, 5/112 and a last term that makes R = 1 give exactly 0).
    const double halfPi = M_PI / 2;
    const double c4 = halfPi - 1.0 - 1.0 / 6 - 3.0 / 40 - 5.0 / 112;
    for (double theta : {0.0, 0.3, 1.0, 2.0, 3.0, M_PI}) {
        CookingTestTriangles m;
        m.positions = {
            {0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, float(std::cos(theta)), float(std::sin(theta))}};
        m.triangles = {0, 1, 2, 1, 0, 3};
        ClothMeshData mesh;
        ASSERT_TRUE(mesh.cook(m.description()));
        const double r = std::cos(theta);
        const double s = r * r;
        const double series =
            halfPi - r * (1 + s * (1.0 / 6 + s * (3.0 / 40 + s * (5.0 / 112 + c4 * s * s))));
        uint32_t hinges = 0;
        for (const ClothEdgeRecord& e : mesh.edges) {
            if (e.corners[3] >= 0) {
                ++hinges;
                EXPECT_NEAR(e.values[2], series, 1e-5) << "theta " << theta;
            }
        }
        EXPECT_EQ(hinges, 1u);
    }
}

TEST_F(ClothCookingTest, SharedTetrahedronPairsArePositiveOnlyInTheLowerTetrahedron) {
    // Two tetrahedra on the face 0-1-2; the second is inverted, as are the three after it.
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    const std::vector<uint32_t> tetrahedra = {0, 1, 2, 3, 0, 1, 2, 4, 0, 1, 2, 4, 0, 1, 2, 4, 0, 1, 2, 4};
    ClothMeshDescription d;
    d.kind = kClothPrimitiveTetrahedra;
    d.vertexCount = uint32_t(positions.size());
    d.positionStride = 12;
    d.positions = positions.data();
    d.tetrahedronCount = 5;
    d.tetrahedronStride = 16;
    d.tetrahedra = tetrahedra.data();
    ClothMeshData mesh;
    ASSERT_TRUE(mesh.cook(d));
    ASSERT_EQ(mesh.edges.size(), 5u);
    const ClothEdgeRecord& first = mesh.edges[0];
    const ClothEdgeRecord& second = mesh.edges[1];
    // Pairs (0,1), (0,2) and (1,2) lie on the shared face.
    for (int k : {0, 1, 3}) {
        EXPECT_GT(first.values[k], 0.0f) << "pair " << k;
        EXPECT_LT(second.values[k], 0.0f) << "pair " << k;
        EXPECT_FLOAT_EQ(second.values[k], -first.values[k]);
    }
    for (int k : {2, 4, 5}) {
        EXPECT_GT(first.values[k], 0.0f);
        EXPECT_GT(second.values[k], 0.0f) << "pair " << k << " is the second tetrahedron's own";
    }
    EXPECT_FLOAT_EQ(first.values[6], 1.0f);
    EXPECT_FLOAT_EQ(second.values[6], -1.0f);
    EXPECT_EQ(reportsOf(kPhysicsErrorWarning), 1u) << "one warning per cook";
    ClothMeshData again;
    ASSERT_TRUE(again.cook(d));
    EXPECT_EQ(reportsOf(kPhysicsErrorWarning), 2u) << "and one more for the next cook";
}

TEST_F(ClothCookingTest, AnIndexPastTheVerticesIsRefused) {
    CookingTestTriangles m = cookingTestStrip(2);
    for (uint32_t bad : {uint32_t(m.positions.size()), 0x80000000u}) {
        CookingTestTriangles damaged = m;
        damaged.triangles[4] = bad;
        ClothMeshData mesh;
        EXPECT_FALSE(mesh.cook(damaged.description(kClothMeshWeldVertices, 0.01f, 2)));
        EXPECT_EQ(mesh.positions.size(), 0u);
        EXPECT_EQ(mesh.groups.size(), 0u);
    }
    EXPECT_EQ(reportsOf(kPhysicsErrorInvalidParameter), 2u);
}

TEST_F(ClothCookingTest, WithTheOptionSoftBodiesPutThreeLooseTetrahedraInAGroup) {
    // Four tetrahedra sharing no vertex: 72 units each against the budget of 240.
    std::vector<Vector3> positions;
    std::vector<uint32_t> tetrahedra;
    for (uint32_t t = 0; t < 4; ++t) {
        const float x = 3.0f * float(t);
        positions.insert(positions.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}, {x, 0, 1}});
        tetrahedra.insert(tetrahedra.end(), {4 * t, 4 * t + 1, 4 * t + 2, 4 * t + 3});
    }
    ClothMeshDescription d;
    d.kind = kClothPrimitiveTetrahedra;
    d.vertexCount = uint32_t(positions.size());
    d.positionStride = 12;
    d.positions = positions.data();
    d.tetrahedronCount = 4;
    d.tetrahedronStride = 16;
    d.tetrahedra = tetrahedra.data();
    d.flags = kClothMeshBuilderOption;
    ClothMeshData mesh;
    ASSERT_TRUE(mesh.cook(d));
    ASSERT_EQ(mesh.groups.size(), 2u);
    EXPECT_EQ(mesh.groups[0]->records.size(), 3u);
    EXPECT_EQ(mesh.groups[1]->records.size(), 1u);
    EXPECT_EQ(mesh.groups[0]->vertices.size(), 12u);
    // Without the option all four fit the budget of 960.
    d.flags = 0;
    ClothMeshData wide;
    ASSERT_TRUE(wide.cook(d));
    ASSERT_EQ(wide.groups.size(), 1u);
    EXPECT_EQ(wide.groups[0]->records.size(), 4u);
    cookingTestExpectPermutation(mesh);
}

TEST_F(ClothCookingTest, RecordsTouchingAFullGroupWaitForTheNextLevelWhichIsStoredFirst) {
    // A long strip: groups fill up, and edges between two groups' vertices must go to a later level.
    const CookingTestTriangles strip = cookingTestStrip(60);
    ClothMeshData mesh;
    ASSERT_TRUE(mesh.cook(strip.description(kClothMeshBuilderOption)));
    ASSERT_GE(mesh.levelStarts.size(), 2u);
    const uint32_t last = mesh.levelStarts[mesh.levelStarts.size() - 1];
    uint32_t records = 0;
    for (uint32_t g = 0; g < mesh.groups.size(); ++g) {
        const ClothConstraintGroup* group = mesh.groups[g];
        records += group->records.size();
        EXPECT_EQ((group->flags & kClothGroupFirstBuiltLevel) != 0, g >= last) << "group " << g;
        EXPECT_LE(kGroupRecordCost * int32_t(group->records.size()) +
                      kGroupVertexCost * int32_t(group->vertices.size()),
                  kGroupBudgetClothOption);
    }
    EXPECT_EQ(records, mesh.edges.size()) << "every edge is in one group";
    // Within a level no two groups share a vertex.
    for (uint32_t l = 0; l < mesh.levelStarts.size(); ++l) {
        const uint32_t end = l + 1 < mesh.levelStarts.size() ? mesh.levelStarts[l + 1] : mesh.groups.size();
        std::set<uint32_t> owned;
        for (uint32_t g = mesh.levelStarts[l]; g < end; ++g) {
            for (uint32_t v : mesh.groups[g]->vertices) {
                EXPECT_TRUE(owned.insert(v).second) << "vertex " << v << " in two groups of level " << l;
            }
        }
    }
    cookingTestExpectPermutation(mesh);
}

TEST_F(ClothCookingTest, AVertexOfNoRecordJoinsAFirstLevelGroup) {
    // A strip long enough to need a second level, and one vertex that no triangle names.
    CookingTestTriangles strip = cookingTestStrip(60);
    strip.positions.push_back(Vector3{-5, -5, 0});
    const uint32_t loose = uint32_t(strip.positions.size() - 1);
    ClothMeshData mesh;
    ASSERT_TRUE(mesh.cook(strip.description(kClothMeshBuilderOption)));
    const uint32_t simulated = mesh.vertexMap[loose];
    uint32_t holders = 0;
    const uint32_t firstBuilt = mesh.levelStarts[mesh.levelStarts.size() - 1];
    for (uint32_t g = firstBuilt; g < mesh.groups.size(); ++g) {
        for (uint32_t v : mesh.groups[g]->vertices) {
            holders += v == simulated ? 1 : 0;
        }
    }
    EXPECT_EQ(holders, 1u);
    cookingTestExpectPermutation(mesh);
}

// ---- the cooking call ----

struct ClothValidationRow {
    const char* name;
    void (*damage)(ClothMeshDescription&);
};

class ClothCookingCallTest : public ClothTest, public testing::WithParamInterface<ClothValidationRow> {};

TEST_P(ClothCookingCallTest, ARefusedDescriptionWritesNothing) {
    ClothMeshDescription d = clothReferenceGrid();
    GetParam().damage(d);
    PhysicsByteStream stream;
    EXPECT_FALSE(cookClothMesh(d, stream));
    EXPECT_TRUE(stream.bytes.empty());
}

const std::vector<Vector3> g_clothManyVertices(70000, Vector3{0, 0, 0});

INSTANTIATE_TEST_SUITE_P(
    ValidationRows, ClothCookingCallTest,
    testing::Values(
        ClothValidationRow{"LevelCount11", [](ClothMeshDescription& d) { d.levelCount = 11; }},
        ClothValidationRow{"NegativeWeldTolerance",
                           [](ClothMeshDescription& d) { d.weldTolerance = -0.001f; }},
        ClothValidationRow{"SeventyThousandVerticesWith16BitIndices",
                           [](ClothMeshDescription& d) {
                               d.flags |= kClothMesh16BitIndices;
                               d.vertexCount = 70000;
                               d.positions = g_clothManyVertices.data();
                               d.triangleStride = 6;
                           }},
        ClothValidationRow{"PositionStride8", [](ClothMeshDescription& d) { d.positionStride = 8; }},
        ClothValidationRow{"TriangleStride8", [](ClothMeshDescription& d) { d.triangleStride = 8; }},
        ClothValidationRow{"TriangleStride4With16BitIndices",
                           [](ClothMeshDescription& d) {
                               d.flags |= kClothMesh16BitIndices;
                               d.triangleStride = 4;
                           }},
        ClothValidationRow{"MassStride2",
                           [](ClothMeshDescription& d) {
                               d.masses = kClothReferencePositions;
                               d.massStride = 2;
                           }},
        ClothValidationRow{"VertexFlagStride2",
                           [](ClothMeshDescription& d) {
                               d.vertexFlags = kClothReferencePositions;
                               d.vertexFlagStride = 2;
                           }},
        ClothValidationRow{"NoPositions", [](ClothMeshDescription& d) { d.positions = nullptr; }},
        ClothValidationRow{"NoTriangles", [](ClothMeshDescription& d) { d.triangles = nullptr; }}),
    [](const testing::TestParamInfo<ClothValidationRow>& info) { return std::string(info.param.name); });

TEST_F(ClothTest, TheCookingCallWritesOneClthChunkInTheTargetsByteOrder) {
    for (int32_t platform : {0, 1}) {
        CookingParams params = getCookingParams();
        params.targetPlatform = platform;
        setCookingParams(params);
        PhysicsByteStream stream;
        ASSERT_TRUE(cookClothMesh(clothReferenceGrid(), stream));
        ASSERT_GE(stream.bytes.size(), 12u);
        EXPECT_EQ(stream.bytes[0], 'Z');
        EXPECT_EQ(stream.bytes[3] & 1, platform == 1 ? 0 : 1) << "big-endian targets are swapped";
        EXPECT_EQ(std::string(stream.bytes.begin() + 4, stream.bytes.begin() + 8), "CLTH");
        ClothMeshData loaded;
        EXPECT_TRUE(loaded.load(stream));
        EXPECT_EQ(loaded.positions.size(), std::size(kClothReferenceWeldRemap));
    }
}

TEST(ClothCookingWithoutServicesTest, TheCookingCallAnswersFalseBeforeCookingStarts) {
    ASSERT_FALSE(isCookingStarted());
    PhysicsByteStream stream;
    EXPECT_FALSE(cookClothMesh(clothReferenceGrid(), stream));
    EXPECT_TRUE(stream.bytes.empty());
}

} // namespace vireo::physicssdk
