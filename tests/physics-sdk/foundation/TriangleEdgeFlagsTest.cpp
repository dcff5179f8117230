// Triangle edge flags: a lone triangle skips nothing; two coplanar triangles both skip their shared edge; a
// convex ridge is skipped by exactly one of its two triangles, a concave valley by both; the third and
// later triangles on an edge skip it while the first two are classified as a pair; on a closed convex
// mesh and a bumpy grid every edge's flags agree with a brute-force classification the test makes from
// pairs of triangles; the edge sort orders any entries by (smaller, larger); a triangle count of
// 0x40000000 reports code 1 and leaves no flags.
#include "physics-sdk/foundation/cooking/TriangleEdgeFlags.h"
#include "TriangleMeshTestSupport.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Fills mesh data with the given triangles (no preparation): the edge flags read only these.
void edgeFlagsTestFill(TriangleMeshData& data, const std::vector<Vector3>& vertices,
                       const std::vector<uint32_t>& triangles, float tolerance) {
    Vector3* v = data.allocateVertices(static_cast<uint32_t>(vertices.size()));
    std::copy(vertices.begin(), vertices.end(), v);
    uint32_t* t = data.allocateTriangles(static_cast<uint32_t>(triangles.size() / 3));
    std::copy(triangles.begin(), triangles.end(), t);
    data.flatEdgeTolerance = tolerance;
}

// The triangle's edge number (0: corners 0-1, 1: corners 0-2, 2: corners 1-2) joining a and b.
int edgeFlagsTestEdge(const uint32_t* t, uint32_t a, uint32_t b) {
    auto is = [&](int i, int j) { return (t[i] == a && t[j] == b) || (t[i] == b && t[j] == a); };
    return is(0, 1) ? 0 : is(0, 2) ? 1 : is(1, 2) ? 2 : -1;
}

bool edgeFlagsTestSkips(const TriangleMeshData& data, uint32_t triangle, uint32_t a, uint32_t b) {
    const int edge = edgeFlagsTestEdge(data.triangles + 3 * triangle, a, b);
    return edge >= 0 && (data.triangleFlags[triangle] >> edge) & 1;
}

Vector3 edgeFlagsTestNormal(const TriangleMeshData& data, uint32_t triangle) {
    const uint32_t* c = data.triangles + 3 * triangle;
    const Vector3 &p0 = data.vertices[c[0]], &p1 = data.vertices[c[1]], &p2 = data.vertices[c[2]];
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const double bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
    return Vector3{static_cast<float>(nx / l), static_cast<float>(ny / l), static_cast<float>(nz / l)};
}

} // namespace

using TriangleEdgeFlagsTest = TriangleMeshFixture;

TEST_F(TriangleEdgeFlagsTest, ALoneTriangleSkipsNothing) {
    TriangleMeshData data;
    edgeFlagsTestFill(data, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, 0.01f);
    computeTriangleEdgeFlags(data);
    ASSERT_NE(data.triangleFlags, nullptr);
    EXPECT_EQ(data.triangleFlags[0], 0);
}

TEST_F(TriangleEdgeFlagsTest, SharedEdgesAreSkippedByTheirShape) {
    // Two triangles on the edge (0, 1) along x; the second's far corner decides the shape. Both normals
    // are computed right-handed; the first triangle's normal is +y.
    struct Case {
        const char* name;
        Vector3 far;
        int skipping; // how many of the two triangles skip the shared edge
    };
    const Case cases[] = {{"coplanar", {0.5f, 0.0f, -1.0f}, 2},
                          {"convex ridge", {0.5f, -1.0f, -1.0f}, 1},
                          {"concave valley", {0.5f, 1.0f, -1.0f}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriangleMeshData data;
        // First: (0, 2, 1) has normal +y; second: (0, 1, 3) continues across the edge.
        edgeFlagsTestFill(data, {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 1}, c.far}, {0, 2, 1, 0, 1, 3}, 0.01f);
        computeTriangleEdgeFlags(data);
        ASSERT_NE(data.triangleFlags, nullptr);
        const int skipping = edgeFlagsTestSkips(data, 0, 0, 1) + edgeFlagsTestSkips(data, 1, 0, 1);
        EXPECT_EQ(skipping, c.skipping);
        EXPECT_EQ(data.triangleFlags[0] & ~(kEdgeSkipBit1), 0) << "only the shared edge (corners 0-2)";
        EXPECT_EQ(data.triangleFlags[1] & ~(kEdgeSkipBit0), 0) << "only the shared edge (corners 0-1)";
    }
}

TEST_F(TriangleEdgeFlagsTest, TheThirdAndLaterTrianglesOnAnEdgeSkipIt) {
    for (uint32_t fans : {3u, 5u}) {
        SCOPED_TRACE(fans);
        std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}};
        std::vector<uint32_t> triangles;
        for (uint32_t k = 0; k < fans; ++k) {
            const double angle = 2.0 * M_PI * k / fans + 0.3;
            vertices.push_back(
                Vector3{0.5f, static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle))});
            triangles.insert(triangles.end(), {0, 1, 2 + k});
        }
        TriangleMeshData data;
        edgeFlagsTestFill(data, vertices, triangles, 0.01f);
        computeTriangleEdgeFlags(data);
        ASSERT_NE(data.triangleFlags, nullptr);
        // Fanned at distinct angles none is coplanar with another: the classified pair skips once or
        // twice, every further triangle once.
        int skipping = 0;
        for (uint32_t k = 0; k < fans; ++k) {
            skipping += edgeFlagsTestSkips(data, k, 0, 1);
        }
        EXPECT_GE(skipping, static_cast<int>(fans) - 1);
        EXPECT_LE(skipping, static_cast<int>(fans));
        int clear = static_cast<int>(fans) - skipping;
        EXPECT_LE(clear, 1) << "at most one triangle keeps the edge";
    }
}

TEST_F(TriangleEdgeFlagsTest, EveryEdgeAgreesWithABruteForceClassification) {
    std::mt19937 random(5);
    const MeshCookingInput meshes[] = {meshTestSphere(10, 14, 3.0f), meshTestGrid(10, &random),
                                       meshTestBox(1.0f, 2.0f, 3.0f)};
    for (const MeshCookingInput& mesh : meshes) {
        SCOPED_TRACE(mesh.vertices.size());
        const float tolerance = 0.001f;
        TriangleMeshData data;
        edgeFlagsTestFill(data, mesh.vertices, mesh.triangles, tolerance);
        computeTriangleEdgeFlags(data);
        ASSERT_NE(data.triangleFlags, nullptr);
        // Every edge's triangles, found pair by pair.
        std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> owners;
        for (uint32_t t = 0; t < data.triangleCount; ++t) {
            const uint32_t* c = data.triangles + 3 * t;
            for (const auto& [i, j] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
                owners[{std::min(c[i], c[j]), std::max(c[i], c[j])}].push_back(t);
            }
        }
        for (const auto& [edge, faces] : owners) {
            const int skips = [&] {
                int n = 0;
                for (uint32_t f : faces) {
                    n += edgeFlagsTestSkips(data, f, edge.first, edge.second);
                }
                return n;
            }();
            if (faces.size() == 1) {
                EXPECT_EQ(skips, 0) << "a boundary edge is kept";
                continue;
            }
            ASSERT_EQ(faces.size(), 2u);
            const Vector3 m1 = edgeFlagsTestNormal(data, faces[0]);
            const Vector3 m2 = edgeFlagsTestNormal(data, faces[1]);
            const float cosine = m1.x * m2.x + m1.y * m2.y + m1.z * m2.z;
            // The far corner of the second triangle against the first's plane: which triangle is first
            // does not matter for a closed convex shape or a flat pair, only for the ridge's survivor.
            const uint32_t* c2 = data.triangles + 3 * faces[1];
            uint32_t far = c2[0] != edge.first && c2[0] != edge.second   ? c2[0]
                           : c2[1] != edge.first && c2[1] != edge.second ? c2[1]
                                                                         : c2[2];
            const Vector3& p = data.vertices[far];
            const Vector3& r = data.vertices[edge.first];
            const float side = (p.x - r.x) * m1.x + (p.y - r.y) * m1.y + (p.z - r.z) * m1.z;
            if (cosine > 1.0f - tolerance + 1e-5f || side > 1e-5f) {
                EXPECT_EQ(skips, 2) << "flat or concave: both skip";
            } else if (cosine < 1.0f - tolerance - 1e-5f && side < -1e-5f) {
                EXPECT_EQ(skips, 1) << "convex: one keeps it";
            }
        }
    }
}

TEST_F(TriangleEdgeFlagsTest, TheEdgeSortOrdersByBothVertices) {
    std::mt19937 random(9);
    std::uniform_int_distribution<uint32_t> small(0, 20);
    for (uint32_t count : {1u, 2u, 7u, 100u, 1000u}) {
        std::vector<EdgeEntry> entries(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t a = small(random), b = small(random);
            entries[i] = EdgeEntry{std::min(a, b), std::max(a, b), i, kNoTriangleEdgeRef};
        }
        std::vector<EdgeEntry> sorted = entries;
        sortEdgeEntries(sorted.data(), 0, static_cast<int64_t>(count) - 1);
        std::multiset<std::pair<uint32_t, uint32_t>> before, after;
        for (uint32_t i = 0; i < count; ++i) {
            before.insert({entries[i].smaller, entries[i].larger});
            after.insert({sorted[i].smaller, sorted[i].larger});
            if (i > 0) {
                EXPECT_LE(std::pair(sorted[i - 1].smaller, sorted[i - 1].larger),
                          std::pair(sorted[i].smaller, sorted[i].larger));
            }
        }
        EXPECT_EQ(before, after);
    }
}

TEST_F(TriangleEdgeFlagsTest, TooManyTrianglesReportCodeOneAndLeaveNoFlags) {
    TriangleMeshData data;
    data.triangleCount = kEdgeFlagsTriangleLimit;
    data.triangleFlags = static_cast<uint8_t*>(physicsAllocate(4, kPhysicsTagTriangleFlags));
    computeTriangleEdgeFlags(data);
    EXPECT_EQ(data.triangleFlags, nullptr);
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidParameter);
    EXPECT_EQ(m_stream.reports[0].line, kEdgeFlagsTooManyTrianglesLine);
    data.triangleCount = 0;
}

} // namespace vireo::physicssdk
