// Smooth vertex normals: random closed meshes against a double-precision angle-weighted sum written in the
// test; a flat grid gives (0, 0, -1) with the winding flag clear and (0, 0, 1) with it set; every cube
// corner gets its diagonal; an unused vertex gets (0, 1, 0); a zero-area triangle adds nothing; no index
// arrays means one triangle (0, 1, 2); 16-bit indices agree with 32-bit ones; the corner angle; rejected
// arguments, corners past the vertices and failed scratch, with no block left behind.
#include "physics-sdk/foundation/cooking/VertexNormals.h"

#include "physics-sdk/foundation/SdkMath.h"
#include "support/CookingTestMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Double precision keeps the model's own rounding far below the tolerances of the comparisons.
struct NormalD {
    double x = 0, y = 0, z = 0;
};

// The angle-weighted normals in double precision, for the opposite of the right-handed winding unless
// flip is set.
std::vector<NormalD> normalsModel(const CookingTestMesh& m, bool flip) {
    // The model suits only meshes where each triangle has an area and each vertex belongs to a
    // triangle. Otherwise a length of zero would be divided by and the result would be NaN; those
    // cases have their own test with fixed answers.
    std::vector<NormalD> sums(m.vertices.size());
    for (uint32_t t = 0; t < m.triangleCount(); ++t) {
        const uint32_t* c = &m.triangles[3 * t];
        NormalD p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = {m.vertices[c[k]].x, m.vertices[c[k]].y, m.vertices[c[k]].z};
        }
        const NormalD u{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
        const NormalD w{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
        // The cross product of the edges from corner 0 is the right-handed normal: for (0, 0, 0),
        // (1, 0, 0), (0, 1, 0) it is (0, 0, 1), which the sign below turns into (0, 0, -1) when
        // flip is clear.
        NormalD n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const double sign = flip ? 1.0 : -1.0;
        // Scaled to unit length before it is summed, so that a triangle's area has no weight and
        // only the corner angle counts.
        n = {sign * n.x / len, sign * n.y / len, sign * n.z / len};
        for (int k = 0; k < 3; ++k) {
            // The other two corners, wrapping round: for k = 2 they are corners 0 and 1.
            const NormalD& a = p[(k + 1) % 3];
            const NormalD& b = p[(k + 2) % 3];
            const NormalD e1{a.x - p[k].x, a.y - p[k].y, a.z - p[k].z},
                e2{b.x - p[k].x, b.y - p[k].y, b.z - p[k].z};
            // One root over the product of both squared lengths gives the same divisor as two
            // separate roots.
            const double cosAngle = (e1.x * e2.x + e1.y * e2.y + e1.z * e2.z) /
                                    std::sqrt((e1.x * e1.x + e1.y * e1.y + e1.z * e1.z) *
                                              (e2.x * e2.x + e2.y * e2.y + e2.z * e2.z));
            const double angle = std::acos(cosAngle);
            sums[c[k]].x += angle * n.x;
            sums[c[k]].y += angle * n.y;
            sums[c[k]].z += angle * n.z;
        }
    }
    // Scaling to unit length at the end also removes the total of the angles, so no division by
    // their sum is needed.
    for (NormalD& s : sums) {
        const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        s = {s.x / len, s.y / len, s.z / len};
    }
    return sums;
}

// EXPECT is used here because a fatal ASSERT cannot stand in a function that returns a value; a
// failed call is recorded and the test goes on.
std::vector<Vector3> normalsOf(const CookingTestMesh& m, bool flip) {
    std::vector<Vector3> out(m.vertices.size());
    EXPECT_TRUE(computeVertexNormals(m.triangleCount(), uint32_t(m.vertices.size()), m.vertices.data(),
                                     m.triangles.data(), nullptr, out.data(), flip));
    return out;
}

// A tolerance of 0 asks for the exact value, which the tests use for the fixed answer of vertices
// without a normal.
void normalsExpectNear(const Vector3& v, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST(VertexNormalsTest, RandomClosedMeshesMatchADoublePrecisionAngleWeightedSum) {
    CookingServicesScope scope;
    // The count is taken once the services are set up, so their own blocks are not mistaken for
    // leaked scratch.
    const size_t servicesBlocks = scope.allocator.liveBlocks();
    // The fixed seed gives the same meshes on each run, so a failure can be repeated.
    std::mt19937 random(12);
    for (int round = 0; round < 6; ++round) {
        const CookingTestMesh m = cookingRandomClosedMesh(random, 2);
        for (bool flip : {false, true}) {
            const auto got = normalsOf(m, flip);
            const auto want = normalsModel(m, flip);
            for (size_t v = 0; v < got.size(); ++v) {
                normalsExpectNear(got[v], want[v].x, want[v].y, want[v].z, 1e-5);
            }
        }
        // Each index is cut to 16 bits. That keeps its value only up to 65535, so the meshes used
        // here must stay within 65536 vertices.
        const std::vector<uint16_t> narrow(m.triangles.begin(), m.triangles.end());
        std::vector<Vector3> small(m.vertices.size());
        ASSERT_TRUE(computeVertexNormals(m.triangleCount(), uint32_t(m.vertices.size()), m.vertices.data(),
                                         nullptr, narrow.data(), small.data(), false));
        const auto wide = normalsOf(m, false);
        // Compared bit for bit, not within a tolerance: the index width may change how indices are
        // read but not the arithmetic or the order of the sums.
        EXPECT_EQ(0, std::memcmp(small.data(), wide.data(), sizeof(Vector3) * wide.size()));
    }
    EXPECT_EQ(scope.allocator.liveBlocks(), servicesBlocks) << "no scratch left behind";
}

TEST(VertexNormalsTest, AFlatGridPointsAgainstItsWindingUnlessFlipped) {
    CookingServicesScope scope;
    const CookingTestMesh grid = cookingFlatGrid(4, 3);
    for (bool flip : {false, true}) {
        for (const Vector3& n : normalsOf(grid, flip)) {
            // Flip gives the right-handed normal, so the grid's triangles are wound to face +z.
            // All normals in a plane are equal, so angles cannot change the result here.
            normalsExpectNear(n, 0, 0, flip ? 1.0 : -1.0, 1e-6);
        }
    }
}

TEST(VertexNormalsTest, EveryCubeCornerGetsItsDiagonal) {
    CookingServicesScope scope;
    const CookingTestMesh cube = cookingUnitCube();
    const double s = 1.0 / std::sqrt(3.0);
    for (bool flip : {false, true}) {
        // This case needs the angle weights. Where a face's diagonal meets a corner, two triangles
        // add 45 degrees each; elsewhere one triangle adds 90. Each of the three faces therefore
        // weighs the same, while a plain sum over triangles would lean towards the split faces.
        const auto normals = normalsOf(cube, flip);
        for (uint32_t i = 0; i < 8; ++i) {
            const Vector3& p = cube.vertices[i];
            const double out = flip ? s : -s; // the outward diagonal is (2p - 1) / sqrt(3)
            // For the corner (0, 0, 0) the term 2p - 1 is (-1, -1, -1). With flip the normal is
            // (-s, -s, -s), pointing out of the cube, and without it (s, s, s), pointing in.
            normalsExpectNear(normals[i], out * (2 * p.x - 1), out * (2 * p.y - 1), out * (2 * p.z - 1),
                              1e-6);
        }
    }
}

TEST(VertexNormalsTest, UnusedVerticesZeroAreaTrianglesAndMissingIndexArrays) {
    CookingServicesScope scope;
    CookingTestMesh m;
    // Triangle (0, 1, 2) with normal +z, a zero-area triangle (0, 1, 3) along the x axis, vertex 4 unused.
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {5, 5, 5}};
    m.triangles = {0, 1, 2, 0, 1, 3};
    const auto normals = normalsOf(m, true);
    // Vertices 0 and 1 are also corners of the zero-area triangle, so this shows that it neither
    // tilts their normals nor turns them into NaN.
    for (uint32_t v : {0u, 1u, 2u}) {
        normalsExpectNear(normals[v], 0, 0, 1, 1e-6);
    }
    // Vertex 3 has only the zero-area triangle: weighted and plain sums are zero.
    normalsExpectNear(normals[3], 0, 1, 0, 0);
    // No triangle names vertex 4, so its sum stays zero and it gets the same fallback as vertex 3.
    normalsExpectNear(normals[4], 0, 1, 0, 0);

    std::vector<Vector3> out(5);
    // Two triangles are asked for, yet without indices only (0, 1, 2) counts. Taking the vertices
    // three by three would make the second triangle (3, 4, 5) and read past the five vertices.
    ASSERT_TRUE(computeVertexNormals(2, 5, m.vertices.data(), nullptr, nullptr, out.data(), true));
    for (uint32_t v : {0u, 1u, 2u}) {
        normalsExpectNear(out[v], 0, 0, 1, 1e-6);
    }
    // The fallback at vertex 3 shows that no second triangle was made up for the count of 2.
    normalsExpectNear(out[3], 0, 1, 0, 0);
}

TEST(VertexNormalsTest, TheCornerAngleIsTheAngleBetweenTheTwoEdges) {
    const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const uint32_t t[] = {0, 1, 2};
    // The first argument picks the corner within the triangle. At corner 0 the edges run along +x
    // and along the diagonal to (1, 1, 0), 45 degrees apart; the right angle is at corner 1.
    EXPECT_NEAR(triangleCornerAngle(0, t, v.data()), M_PI / 4, 1e-6);
    EXPECT_NEAR(triangleCornerAngle(1, t, v.data()), M_PI / 2, 1e-6);
    EXPECT_NEAR(triangleCornerAngle(2, t, v.data()), M_PI / 4, 1e-6);
}

TEST(VertexNormalsTest, BadArgumentsAndFailedScratchAnswerFalse) {
    CookingServicesScope scope;
    const size_t servicesBlocks = scope.allocator.liveBlocks();
    const CookingTestMesh m = cookingUnitCube();
    std::vector<Vector3> out(8);
    const Vector3* v = m.vertices.data();
    const uint32_t* t = m.triangles.data();
    // Null vertices, null output and zero counts are answered with false alone; the check after
    // these four calls makes sure that nothing is reported.
    EXPECT_FALSE(computeVertexNormals(12, 8, nullptr, t, nullptr, out.data(), false));
    EXPECT_FALSE(computeVertexNormals(12, 8, v, t, nullptr, nullptr, false));
    EXPECT_FALSE(computeVertexNormals(0, 8, v, t, nullptr, out.data(), false));
    EXPECT_FALSE(computeVertexNormals(12, 0, v, t, nullptr, out.data(), false));
    EXPECT_TRUE(scope.stream.reports.empty());
    // Seven vertices: the cube's triangles name vertex 7, which is not there.
    EXPECT_FALSE(computeVertexNormals(12, 7, v, t, nullptr, out.data(), false));
    // Unlike the calls before, an index out of range is reported, and only once although several
    // triangles name vertex 7.
    ASSERT_EQ(scope.stream.reports.size(), 1u);
    EXPECT_EQ(scope.stream.reports[0].code, kPhysicsErrorInvalidParameter);
    // Without index arrays the triangle (0, 1, 2) needs three vertices.
    EXPECT_FALSE(computeVertexNormals(1, 2, v, nullptr, nullptr, out.data(), false));
    for (int failAfter : {0, 1}) {
        // The allocation failure is set for this one call and lifted with -1 straight after, so
        // that it does not carry over into the next round.
        scope.allocator.failAfter(failAfter);
        EXPECT_FALSE(computeVertexNormals(12, 8, v, t, nullptr, out.data(), false)) << failAfter;
        scope.allocator.failAfter(-1);
    }
    // This covers the rejected calls as well as the failed ones: a call that gives up part way
    // must still return the scratch it already had.
    EXPECT_EQ(scope.allocator.liveBlocks(), servicesBlocks) << "no scratch left behind";
}

} // namespace vireo::physicssdk
