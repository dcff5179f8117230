// The ready-made meshes: each shape's bounds, surface area and enclosed volume against the solid it stands
// for (so a missing face, a wrong size or a triangle wound the wrong way shows), triangles wound clockwise
// seen from the side their normals face, unit normals pointing outwards, and a shape outside the list
// refused with the mesh left empty.
#include "gfx/mesh/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace vireo {

// One shape with the figures of the ideal solid. The name also becomes part of the test's name, so
// it must be unique and made of letters, digits or underscores.
struct PrimitiveMeshCase {
    const char* name;
    PrimitiveMeshShape shape;
    // Half sizes, as in the mesh's bounds: 0.5 on each axis is a cube with edges of length 1.
    Vector3 extent;
    float area;
    // The enclosed volume; 0 for the open shapes, which have a facing direction instead.
    float volume;
    Vector3 facing;
};

namespace {

constexpr float kPrimitiveTestPi = std::numbers::pi_v<float>;

Vector3 primitiveTestVertex(const std::vector<Vector3>& positions, uint32_t index) {
    return positions[index];
}

Vector3 primitiveTestCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float primitiveTestDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// Builds the shape for each test and unpacks it into plain arrays, where positions[v] and
// normals[v] belong to the same vertex and each three entries of triangles form one face. A failed
// ASSERT in SetUp keeps the test body from running.
class PrimitiveMeshesTest : public testing::TestWithParam<PrimitiveMeshCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(buildPrimitiveMesh(mesh, GetParam().shape));
        positions.resize(mesh.getVertexCount());
        mesh.copyPositions(positions.data());
        const StridedChannel channel = mesh.getChannelBegin(kVertexChannelNormal);
        ASSERT_NE(channel.pointer, nullptr);
        for (uint32_t v = 0; v < mesh.getVertexCount(); ++v) {
            Vector3 normal;
            // Normals lie stride bytes apart among the other channels, so they are copied out one
            // at a time.
            std::memcpy(&normal, channel.pointer + static_cast<size_t>(v) * channel.stride, sizeof(normal));
            normals.push_back(normal);
        }
        mesh.getTriangles(triangles);
    }

    Mesh mesh{kMemLabelMeshData, kCreateRegistered};
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<uint32_t> triangles;
};

// Sums area and signed volume over all triangles. Each triangle forms a tetrahedron with the
// origin, and on a closed surface these add up to the enclosed volume, while one wound the wrong
// way is subtracted.
TEST_P(PrimitiveMeshesTest, TheShapeHasTheSizeAreaAndVolumeOfItsSolid) {
    const PrimitiveMeshCase& c = GetParam();
    EXPECT_EQ(mesh.getSubMeshCount(), 1);
    EXPECT_NE(mesh.getChannelMask() & (1u << kVertexChannelTexCoord0), 0u);
    EXPECT_NEAR(mesh.localBounds.center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.localBounds.center.y, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.localBounds.center.z, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.localBounds.extent.x, c.extent.x, 1e-5f);
    EXPECT_NEAR(mesh.localBounds.extent.y, c.extent.y, 1e-5f);
    EXPECT_NEAR(mesh.localBounds.extent.z, c.extent.z, 1e-5f);
    ASSERT_EQ(triangles.size() % 3, 0u);
    float area = 0.0f;
    float volume = 0.0f;
    for (size_t t = 0; t < triangles.size(); t += 3) {
        ASSERT_LT(triangles[t + 2], positions.size());
        const Vector3 a = primitiveTestVertex(positions, triangles[t]);
        const Vector3 b = primitiveTestVertex(positions, triangles[t + 1]);
        const Vector3 d = primitiveTestVertex(positions, triangles[t + 2]);
        const Vector3 n = primitiveTestCross(b - a, d - a);
        // The cross product of two edges is as long as twice the triangle's area.
        area += 0.5f * std::sqrt(primitiveTestDot(n, n));
        // Each of the cube's 12 triangles adds 1/12, giving 1. The flat shapes lie in a plane
        // through the origin, so their triangles add 0.
        volume += primitiveTestDot(a, primitiveTestCross(b, d)) / 6.0f;
    }
    // The round shapes are cut into 24 x 16 facets, which take a few percent off.
    EXPECT_NEAR(area, c.area, c.area * 0.03f);
    // A single flipped triangle would take the cube from 1 to about 0.83, well outside 5 percent.
    // The added 1e-5 gives the open shapes, whose volume is 0, some room for rounding.
    EXPECT_NEAR(volume, c.volume, c.volume * 0.05f + 1e-5f);
}

TEST_P(PrimitiveMeshesTest, TrianglesWindClockwiseSeenFromTheOutsideTheirNormalsFace) {
    const PrimitiveMeshCase& c = GetParam();
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const Vector3 a = positions[triangles[t]];
        const Vector3 n =
            primitiveTestCross(positions[triangles[t + 1]] - a, positions[triangles[t + 2]] - a);
        // This is the squared length, so triangles with an area below about 5e-7 are skipped:
        // their direction is only rounding noise.
        if (primitiveTestDot(n, n) < 1e-12f) {
            continue; // the poles' collapsed facets
        }
        // The sum of the corner normals needs no scaling, because only the sign of the dot product
        // counts.
        const Vector3 shared = normals[triangles[t]] + normals[triangles[t + 1]] + normals[triangles[t + 2]];
        EXPECT_GT(primitiveTestDot(n, shared), 0.0f) << c.name << " triangle " << t / 3;
    }
    for (size_t v = 0; v < positions.size(); ++v) {
        EXPECT_NEAR(primitiveTestDot(normals[v], normals[v]), 1.0f, 1e-4f) << c.name << " vertex " << v;
        // The solids are convex and centred on the origin, so an outward normal points the same
        // way as its position: the cube corner (0.5, 0.5, 0.5) with normal (1, 0, 0) gives 0.5. On
        // a flat shape that product would be 0, hence the comparison with facing.
        if (c.volume > 0.0f) {
            EXPECT_GT(primitiveTestDot(normals[v], positions[v]), 0.0f) << c.name << " vertex " << v;
        } else {
            EXPECT_NEAR(primitiveTestDot(normals[v], c.facing), 1.0f, 1e-5f) << c.name << " vertex " << v;
        }
    }
}

// The figures follow from radius 0.5. The sphere has area 4πr² = π and volume π/6. The capsule is
// that sphere plus a cylinder wall of height 1, adding π to the area and π/4 to the volume. The
// cylinder is 2 high: its wall is 2π, its two caps π/2 together, its volume π/2. The plane
// measures 10 x 10 and the quad 1 x 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveMeshesTest,
    testing::Values(
        PrimitiveMeshCase{"cube", PrimitiveMeshShape::kCube, {0.5f, 0.5f, 0.5f}, 6.0f, 1.0f, {}},
        PrimitiveMeshCase{"sphere",
                          PrimitiveMeshShape::kSphere,
                          {0.5f, 0.5f, 0.5f},
                          kPrimitiveTestPi,
                          kPrimitiveTestPi / 6.0f,
                          {}},
        PrimitiveMeshCase{"capsule",
                          PrimitiveMeshShape::kCapsule,
                          {0.5f, 1.0f, 0.5f},
                          2.0f * kPrimitiveTestPi,
                          kPrimitiveTestPi / 6.0f + kPrimitiveTestPi / 4.0f,
                          {}},
        PrimitiveMeshCase{"cylinder",
                          PrimitiveMeshShape::kCylinder,
                          {0.5f, 1.0f, 0.5f},
                          2.5f * kPrimitiveTestPi,
                          kPrimitiveTestPi / 2.0f,
                          {}},
        PrimitiveMeshCase{
            "plane", PrimitiveMeshShape::kPlane, {5.0f, 0.0f, 5.0f}, 100.0f, 0.0f, {0.0f, 1.0f, 0.0f}},
        PrimitiveMeshCase{
            "quad", PrimitiveMeshShape::kQuad, {0.5f, 0.5f, 0.0f}, 1.0f, 0.0f, {0.0f, 0.0f, -1.0f}}),
    [](const testing::TestParamInfo<PrimitiveMeshCase>& info) { return std::string(info.param.name); });

// Builds a cube first, so the empty mesh at the end shows that the refusal clears earlier content
// and does not merely add nothing.
TEST(PrimitiveMeshes, AShapeOutsideTheListIsRefusedAndLeavesTheMeshEmpty) {
    Mesh mesh{kMemLabelMeshData, kCreateRegistered};
    ASSERT_TRUE(buildPrimitiveMesh(mesh, PrimitiveMeshShape::kCube));
    // The count itself serves as the first value past the listed shapes.
    EXPECT_FALSE(buildPrimitiveMesh(mesh, static_cast<PrimitiveMeshShape>(kPrimitiveMeshShapeCount)));
    EXPECT_EQ(mesh.getVertexCount(), 0u);
    EXPECT_EQ(mesh.getIndexCount(), 0u);
}

} // namespace vireo
