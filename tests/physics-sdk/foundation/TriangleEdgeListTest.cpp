// The triangle edge list against a brute-force pairing of triangle sides: for random closed and open
// meshes (and meshes with extra triangles on one edge) the edges are the distinct vertex pairs in
// (smaller, larger) order, each triangle's words name its sides' edges, each edge lists exactly the
// triangles having it as a side in increasing order, and the active flags agree with a double-precision
// model of convexity and dihedral angle; 16-bit and 32-bit indices agree; the single triangle, flat pair,
// convex and concave folds, three-triangle edge, missing arrays (reports 149 and 322..335), the keep flags,
// and an edge with more triangles than its 16-bit count can hold.
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"

#include "physics-sdk/foundation/SdkMath.h"
#include "support/CookingTestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

using VertexPair = std::pair<uint32_t, uint32_t>;

// Side k of a triangle in the edge list's numbering: (0,1), (1,2), (2,0).
VertexPair edgeSide(const std::vector<uint32_t>& t, uint32_t tri, uint32_t k) {
    // The modulo closes the triangle: for k = 2 the second corner is (2 + 1) % 3 = 0. Ordering the
    // pair gives one key to both directions, so neighbours that walk a shared side as 5 to 2 and 2
    // to 5 meet in the same map entry.
    const uint32_t a = t[3 * tri + k], b = t[3 * tri + (k + 1) % 3];
    return {std::min(a, b), std::max(a, b)};
}

struct EdgeModel {
    std::vector<VertexPair> edges;                     // sorted distinct pairs
    std::map<VertexPair, std::vector<uint32_t>> faces; // triangles per side occurrence, in order
};

// Triangles are visited in rising order, so every face list is sorted as it is built. For the
// indices {0, 1, 2, 1, 0, 3} the key (0, 1) collects {0, 1} and the other four sides one triangle
// each, which makes five edges.
EdgeModel edgeModelOf(const std::vector<uint32_t>& triangles) {
    EdgeModel model;
    const uint32_t n = uint32_t(triangles.size() / 3);
    for (uint32_t t = 0; t < n; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            model.faces[edgeSide(triangles, t, k)].push_back(t);
        }
    }
    // The map iterates its keys by smaller vertex, then larger, so the edge vector needs no sort.
    // Edge e of the list under test is compared with element e here, and that only works while
    // both keep this order.
    for (const auto& entry : model.faces) {
        model.edges.push_back(entry.first);
    }
    return model;
}

// The float coordinates convert to double exactly, so the model's only rounding is in its own
// arithmetic, far below the tolerances used in edgeModelActive.
struct DoubleVector {
    double x, y, z;
};
DoubleVector edgeD(const Vector3& v) {
    return {v.x, v.y, v.z};
}
DoubleVector edgeSub(DoubleVector a, DoubleVector b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
DoubleVector edgeCross(DoubleVector a, DoubleVector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double edgeDot(DoubleVector a, DoubleVector b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The direction follows the winding of the corners. The triangle must have some area, because a
// zero length would turn the components into NaN.
DoubleVector edgeUnitNormal(const CookingTestMesh& m, uint32_t t) {
    const DoubleVector p0 = edgeD(m.vertices[m.triangles[3 * t]]),
                       p1 = edgeD(m.vertices[m.triangles[3 * t + 1]]),
                       p2 = edgeD(m.vertices[m.triangles[3 * t + 2]]);
    DoubleVector n = edgeCross(edgeSub(p1, p0), edgeSub(p2, p0));
    const double len = std::sqrt(edgeDot(n, n));
    return {n.x / len, n.y / len, n.z / len};
}

// 1 active, 0 not, -1 too close to call in single precision.
int edgeModelActive(const CookingTestMesh& m, const std::vector<uint32_t>& faces, const VertexPair& edge,
                    double activeAngle) {
    // A boundary edge has no neighbour to fold against, so it counts as active whatever the angle.
    if (faces.size() == 1) {
        return 1;
    }
    // With three or more triangles there is no single dihedral angle to judge, and the edge is
    // expected to be inactive.
    if (faces.size() != 2) {
        return 0;
    }
    const uint32_t t0 = faces[0], t1 = faces[1];
    uint32_t opposite = 0;
    // Finds the corner of the first triangle that is not on the edge. Its side of the second
    // triangle's plane tells a ridge from a valley.
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t v = m.triangles[3 * t0 + k];
        if (v != edge.first && v != edge.second) {
            opposite = v;
        }
    }
    const DoubleVector n1 = edgeUnitNormal(m, t1);
    // Signed distance of that corner from the plane of t1, negative when it lies behind the plane,
    // which means convex. For edgeFold(0.5, true) the normal of t1 is about (0, -0.479, 0.878) and
    // the corner is (0.5, 1, 0), so the height is -0.479.
    const double height = edgeDot(n1, edgeSub(edgeD(m.vertices[opposite]), edgeD(m.vertices[edge.first])));
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN; the clamp keeps nearly coplanar pairs at angle 0.
    const double angle = std::acos(std::clamp(edgeDot(edgeUnitNormal(m, t0), n1), -1.0, 1.0));
    // Near height 0 or near the threshold, float and double may decide differently, so the model
    // gives no verdict. Coplanar neighbours land here too, and the flat case is checked on its own
    // in the fold test.
    if (std::fabs(height) < 1e-4 || std::fabs(angle - activeAngle) < 1e-4) {
        return -1;
    }
    return height < 0 && angle > activeAngle ? 1 : 0;
}

// The description only points into the mesh's vectors, so the mesh has to stay alive and unchanged
// until build has returned. Both keep flags are set because the comparison reads the triangle
// words as well as the descriptors and face lists.
EdgeListDescription edgeDescription(const CookingTestMesh& m, bool withVertices, float angle) {
    EdgeListDescription d;
    d.triangleCount = m.triangleCount();
    d.triangles32 = m.triangles.data();
    d.keepTriangleEdges = true;
    d.keepEdgeFaces = true;
    d.vertices = withVertices ? m.vertices.data() : nullptr;
    d.activeAngle = angle;
    return d;
}

// Checks the list against the brute-force model; with the mesh's vertices also the flags.
void edgeExpectMatchesModel(const TriangleEdgeList& list, const CookingTestMesh& m, bool flags, float angle) {
    // A failed ASSERT in this helper only leaves the helper; the calling test goes on with its
    // next mesh.
    const EdgeModel model = edgeModelOf(m.triangles);
    ASSERT_EQ(list.edgeCount, model.edges.size());
    ASSERT_EQ(list.triangleCount, m.triangleCount());
    for (uint32_t e = 0; e < list.edgeCount; ++e) {
        ASSERT_EQ(VertexPair(list.edges[e].first, list.edges[e].second), model.edges[e]) << e;
        const auto& faces = model.faces.at(model.edges[e]);
        const EdgeDescriptor& d = list.edgeDescriptors[e];
        ASSERT_EQ(d.faceCount, faces.size()) << e;
        // All face lists share one flat array, from which firstFace and faceCount cut the range of
        // an edge. Comparing the vectors checks the order of the triangles as well as their
        // identity.
        EXPECT_EQ(
            std::vector<uint32_t>(list.edgeFaces + d.firstFace, list.edgeFaces + d.firstFace + d.faceCount),
            faces);
        if (flags) {
            const int active = edgeModelActive(m, faces, model.edges[e], angle);
            if (active >= 0) {
                EXPECT_EQ((d.flags & kEdgeDescriptorActive) != 0, active == 1) << "edge " << e;
            }
        }
    }
    // A vertex is expected to be active when at least one active edge ends at it. This is gathered
    // over all edges first, since the words checked below need the final answer for each corner.
    std::vector<bool> vertexActive(m.vertices.size() + 1, false);
    if (flags) {
        for (uint32_t e = 0; e < list.edgeCount; ++e) {
            if ((list.edgeDescriptors[e].flags & kEdgeDescriptorActive) != 0) {
                vertexActive[list.edges[e].first] = vertexActive[list.edges[e].second] = true;
            }
        }
    }
    for (uint32_t t = 0; t < m.triangleCount(); ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t word = list.triangleEdges[3 * t + k];
            const uint32_t e = word & kEdgeIndexMask;
            // A triangle word holds the edge index, the active bits and two bits that have to stay
            // clear, bits 28 and 29.
            EXPECT_EQ(word & 0x30000000u, 0u);
            ASSERT_LT(e, list.edgeCount);
            EXPECT_EQ(VertexPair(list.edges[e].first, list.edges[e].second), edgeSide(m.triangles, t, k));
            EXPECT_EQ(triangleEdgeIndex0(&list.triangleEdges[3 * t]),
                      list.triangleEdges[3 * t] & kEdgeIndexMask);
            // The expected bit comes from the list's own descriptor and not from the model, so
            // edges too close to call are still checked for agreement between the two places that
            // store the flag.
            const bool edgeActive = (list.edgeDescriptors[e].flags & kEdgeDescriptorActive) != 0;
            EXPECT_EQ((word & kActiveEdgeBit) != 0, flags && edgeActive);
            // The vertex bit in word k speaks of corner k, where side k starts. Without vertices
            // there is nothing to compute flags from, so both bits must be clear.
            EXPECT_EQ((word & kActiveVertexBit) != 0, flags && vertexActive[m.triangles[3 * t + k]]);
        }
    }
}

CookingTestMesh edgeClosed(std::mt19937& r) {
    return cookingRandomClosedMesh(r, 2);
}
CookingTestMesh edgeOpen(std::mt19937& r) {
    return cookingRandomOpenMesh(r, 2, 0.3);
}
// A closed mesh with extra triangles hung on some of its edges, so those edges have 3 or 4 faces.
CookingTestMesh edgeNonManifold(std::mt19937& r) {
    CookingTestMesh m = cookingRandomClosedMesh(r, 1);
    for (int i = 0; i < 5; ++i) {
        // The triangle count grows with each round of the loop, so a triangle hung on earlier can
        // be picked again.
        const uint32_t t = r() % m.triangleCount();
        m.vertices.push_back(Vector3{float(r() % 100) / 50.0f, 3.0f, float(r() % 100) / 50.0f});
        // The side is walked backwards, as a proper neighbour would do: a triangle {4, 7, 9} gets
        // {7, 4, new}. The initializer list copies the indices before insert can move the vector's
        // storage, so reading from the same vector is fine.
        m.triangles.insert(m.triangles.end(),
                           {m.triangles[3 * t + 1], m.triangles[3 * t], uint32_t(m.vertices.size() - 1)});
    }
    return m;
}

} // namespace

// The maker takes the generator by reference, so successive rounds continue one random sequence
// and get different meshes.
struct EdgeMeshCase {
    const char* name;
    CookingTestMesh (*make)(std::mt19937&);
};

class TriangleEdgeListMeshTest : public ::testing::TestWithParam<EdgeMeshCase> {};

TEST_P(TriangleEdgeListMeshTest, EdgesFacesAndFlagsAgreeWithABruteForcePairingOfSides) {
    CookingServicesScope scope;
    // The fixed seed repeats the same eight meshes on each run, so a failure can be reproduced.
    std::mt19937 random(31);
    for (int round = 0; round < 8; ++round) {
        const CookingTestMesh m = GetParam().make(random);
        for (float angle : {0.05f, 0.3f}) {
            TriangleEdgeList list;
            ASSERT_TRUE(list.build(edgeDescription(m, true, angle)));
            edgeExpectMatchesModel(list, m, true, angle);
        }
        // Without vertices only the connectivity can be built; the same comparison then expects
        // the active bits in the triangle words to be clear.
        TriangleEdgeList plain;
        ASSERT_TRUE(plain.build(edgeDescription(m, false, 0.0f)));
        edgeExpectMatchesModel(plain, m, false, 0.0f);
        // 16-bit indices give the same list.
        const std::vector<uint16_t> narrow(m.triangles.begin(), m.triangles.end());
        // Only the index source differs from the wide build. The meshes must stay below 65,536
        // vertices, or the narrowing copy above would change indices.
        EdgeListDescription d = edgeDescription(m, true, 0.3f);
        d.triangles32 = nullptr;
        d.triangles16 = narrow.data();
        TriangleEdgeList wide, small;
        ASSERT_TRUE(wide.build(edgeDescription(m, true, 0.3f)));
        ASSERT_TRUE(small.build(d));
        ASSERT_EQ(small.edgeCount, wide.edgeCount);
        EXPECT_EQ(0, std::memcmp(small.edges, wide.edges, sizeof(EdgeRecord) * wide.edgeCount));
        // Each triangle has three words of four bytes, 12 bytes in all, and the index vector holds
        // three entries per triangle.
        EXPECT_EQ(0, std::memcmp(small.triangleEdges, wide.triangleEdges, 12 * m.triangles.size() / 3));
        EXPECT_EQ(0, std::memcmp(small.edgeDescriptors, wide.edgeDescriptors,
                                 sizeof(EdgeDescriptor) * wide.edgeCount));
    }
    EXPECT_TRUE(scope.stream.reports.empty());
}

// The lambda makes the mesh name the suffix of the test name, so the names have to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Meshes, TriangleEdgeListMeshTest,
                         ::testing::Values(EdgeMeshCase{"Closed", edgeClosed}, EdgeMeshCase{"Open", edgeOpen},
                                           EdgeMeshCase{"NonManifold", edgeNonManifold}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Two triangles on the edge (0, 1) along x: the first in the plane z = 0 (normal +z), the second folded
// about the edge by the given angle, downwards for a convex ridge and upwards for a concave valley.
CookingTestMesh edgeFold(double foldAngle, bool convex) {
    // At fold 0 the fourth vertex is (0.5, -1, 0), coplanar with the first triangle. The second
    // triangle runs 1, 0, 3, against the first one's 0, 1, so the two normals agree when flat and
    // the angle between them equals the fold.
    CookingTestMesh m;
    const double s = convex ? -1.0 : 1.0;
    m.vertices = {{0, 0, 0},
                  {1, 0, 0},
                  {0.5f, 1, 0},
                  {0.5f, float(-std::cos(foldAngle)), float(s * std::sin(foldAngle))}};
    m.triangles = {0, 1, 2, 1, 0, 3};
    return m;
}

uint16_t edgeFlagsOf(const TriangleEdgeList& list, uint32_t a, uint32_t b) {
    for (uint32_t e = 0; e < list.edgeCount; ++e) {
        if (list.edges[e].first == std::min(a, b) && list.edges[e].second == std::max(a, b)) {
            return list.edgeDescriptors[e].flags;
        }
    }
    // ADD_FAILURE records the failure without leaving the function, so a value still has to be
    // returned.
    ADD_FAILURE() << "no edge " << a << "-" << b;
    return 0;
}

} // namespace

TEST(TriangleEdgeListTest, OneTriangleHasThreeActiveBoundaryEdgesAndActiveCorners) {
    CookingServicesScope scope;
    CookingTestMesh m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.triangles = {0, 1, 2};
    TriangleEdgeList list;
    ASSERT_TRUE(list.build(edgeDescription(m, true, 0.1f)));
    ASSERT_EQ(list.edgeCount, 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(list.edgeDescriptors[k].faceCount, 1u);
        EXPECT_EQ(list.triangleEdges[k] & (kActiveEdgeBit | kActiveVertexBit),
                  kActiveEdgeBit | kActiveVertexBit);
    }
}

TEST(TriangleEdgeListTest, FoldsAreActiveOnlyWhenConvexAndSharperThanTheAngle) {
    CookingServicesScope scope;
    struct FoldCase {
        double fold;
        bool convex;
        float activeAngle;
        bool active;
    };
    // The pairs isolate one condition each: a convex fold of 0.5 passes a threshold of 0.3 but not
    // 0.7, and the same fold made concave fails at 0.3. A concave fold of 1.2 stays inactive even
    // at 0.1, so sharpness cannot make up for the wrong direction.
    for (const FoldCase& c : {FoldCase{0.0, true, 0.1f, false}, FoldCase{0.5, true, 0.3f, true},
                              FoldCase{0.5, true, 0.7f, false}, FoldCase{0.5, false, 0.3f, false},
                              FoldCase{1.2, false, 0.1f, false}, FoldCase{1.2, true, 1.0f, true}}) {
        const CookingTestMesh m = edgeFold(c.fold, c.convex);
        TriangleEdgeList list;
        ASSERT_TRUE(list.build(edgeDescription(m, true, c.activeAngle)));
        // Two triangles have six sides, and one is shared.
        EXPECT_EQ(list.edgeCount, 5u);
        EXPECT_EQ((edgeFlagsOf(list, 0, 1) & kEdgeDescriptorActive) != 0, c.active)
            << c.fold << " " << c.convex;
        for (auto [a, b] : {VertexPair{1, 2}, VertexPair{0, 2}, VertexPair{0, 3}, VertexPair{1, 3}}) {
            EXPECT_NE(edgeFlagsOf(list, a, b) & kEdgeDescriptorActive, 0) << "boundary " << a << "-" << b;
        }
    }
}

TEST(TriangleEdgeListTest, AnEdgeOfThreeTrianglesIsNeverActive) {
    CookingServicesScope scope;
    // The fold of 0.5 is convex and far above the threshold of 0.01, so with two triangles the
    // edge would be active; only the third triangle changes the answer.
    CookingTestMesh m = edgeFold(0.5, true);
    m.vertices.push_back(Vector3{0.5f, 0.0f, 5.0f});
    m.triangles.insert(m.triangles.end(), {0, 1, 4});
    TriangleEdgeList list;
    ASSERT_TRUE(list.build(edgeDescription(m, true, 0.01f)));
    EXPECT_EQ(edgeFlagsOf(list, 0, 1) & kEdgeDescriptorActive, 0);
}

TEST(TriangleEdgeListTest, MissingInputIsReportedWithItsLine) {
    CookingServicesScope scope;
    const CookingTestMesh m = edgeFold(0.5, true);
    {
        TriangleEdgeList list;
        EdgeListDescription d = edgeDescription(m, true, 0.1f);
        // A missing index array and a zero count are refused with the same report, which is why
        // that line is expected twice below.
        d.triangles32 = nullptr;
        EXPECT_FALSE(list.build(d));
        d.triangles32 = m.triangles.data();
        d.triangleCount = 0;
        EXPECT_FALSE(list.build(d));
    }
    const uint32_t* t = m.triangles.data();
    const Vector3* v = m.vertices.data();
    {
        TriangleEdgeList list;
        // Each call supplies one more input than the last, so each stops at the next check:
        // triangles, vertices, edges, descriptors. The reports are compared in this order.
        EXPECT_FALSE(list.computeActiveFlags(2, nullptr, nullptr, v, 0.1f));
        EXPECT_FALSE(list.computeActiveFlags(2, t, nullptr, nullptr, 0.1f));
        EXPECT_FALSE(list.computeActiveFlags(2, t, nullptr, v, 0.1f)); // no edges yet
        // buildEdges makes the edges but no descriptors, which lets the next call pass the edge
        // check and stop at the last one.
        ASSERT_TRUE(list.buildEdges(2, t, nullptr));
        EXPECT_FALSE(list.computeActiveFlags(2, t, nullptr, v, 0.1f)); // no descriptors
    }
    EXPECT_EQ(scope.reportLines(),
              (std::vector<int32_t>{kEdgeListNoTrianglesLine, kEdgeListNoTrianglesLine,
                                    kEdgeListFlagsNoTrianglesLine, kEdgeListFlagsNoVerticesLine,
                                    kEdgeListFlagsNoEdgesLine, kEdgeListFlagsNoDescriptorsLine}));
    for (const auto& r : scope.stream.reports) {
        EXPECT_EQ(r.code, kPhysicsErrorInvalidOperation);
    }
}

TEST(TriangleEdgeListTest, TheKeepFlagsDecideWhatStays) {
    CookingServicesScope scope;
    const CookingTestMesh m = cookingFlatGrid(2, 2);
    struct KeepCase {
        bool vertices, keepEdges, keepFaces;
    };
    for (const KeepCase& c :
         {KeepCase{false, false, false}, KeepCase{false, true, false}, KeepCase{false, false, true},
          KeepCase{true, false, false}, KeepCase{true, true, true}}) {
        TriangleEdgeList list;
        EdgeListDescription d = edgeDescription(m, c.vertices, 0.1f);
        d.keepTriangleEdges = c.keepEdges;
        d.keepEdgeFaces = c.keepFaces;
        ASSERT_TRUE(list.build(d));
        EXPECT_EQ(list.edgeCount, 16u); // 12 sides of squares and 4 diagonals
        // The edge array is kept in each case, whatever the flags say; the descriptors and the
        // face lists stay or go together.
        EXPECT_NE(list.edges, nullptr);
        EXPECT_EQ(list.triangleEdges != nullptr, c.keepEdges);
        EXPECT_EQ(list.edgeDescriptors != nullptr, c.keepFaces);
        EXPECT_EQ(list.edgeFaces != nullptr, c.keepFaces);
    }
}

TEST(TriangleEdgeListTest, AnEdgeOfMoreTrianglesThanItsCountHoldsIsRefused) {
    CookingServicesScope scope;
    std::vector<uint32_t> triangles;
    // Every triangle has the side (0, 1) and a third vertex of its own, so that edge collects
    // 65,536 faces, one more than the largest 16-bit value.
    for (uint32_t t = 0; t < 0x10000u; ++t) {
        triangles.insert(triangles.end(), {0, 1, 2 + t});
    }
    TriangleEdgeList list;
    EXPECT_FALSE(list.buildEdgeFaces(0x10000u, triangles.data(), nullptr));
    ASSERT_EQ(scope.stream.reports.size(), 1u);
    EXPECT_EQ(scope.stream.reports[0].code, kPhysicsErrorInternal);
    // One fewer fits.
    TriangleEdgeList fits;
    ASSERT_TRUE(fits.buildEdgeFaces(0xFFFFu, triangles.data(), nullptr));
    // (0, 1) is the smallest pair of all, so it is the first edge in the sorted order.
    EXPECT_EQ(fits.edgeDescriptors[0].faceCount, 0xFFFFu);
}

TEST(TriangleEdgeListTest, MoreTrianglesThanEdgeIndicesCanNumberAreRefusedBeforeAnyAllocation) {
    CookingServicesScope scope;
    const uint32_t one[] = {0, 1, 2};
    TriangleEdgeList list;
    // The count is just large enough that three sides per triangle exceed the number of edge
    // indices: with 16 indices it would be 16 / 3 + 1 = 6 triangles with 18 sides. The array holds
    // a single triangle, so the refusal must also come before any index is read.
    EXPECT_FALSE(list.buildEdges((kEdgeIndexMask + 1u) / 3u + 1u, one, nullptr));
    EXPECT_EQ(list.triangleEdges, nullptr);
    ASSERT_EQ(scope.stream.reports.size(), 1u);
    EXPECT_EQ(scope.stream.reports[0].code, kPhysicsErrorInternal);
}

} // namespace vireo::physicssdk
