// The triangle mesh preparation passes: the clean-up welds duplicate vertices, drops degenerate
// triangles and leaves a face remap back to the user's triangles (none when every triangle
// survives in order); an edge shared by 3, 4 and 6 triangles is split, the moved triangles sharing new
// vertex pairs two by two whose x, y and z bit patterns are altered by the pair counter; the patch pass
// stores the patch builder's ids, region ids as bytes up to 255 regions and as 16-bit values above; the
// collision model build leaves triangles, materials, patch and region ids and the face remap in one order
// that still leads back to the user's triangles.
#include "physics-sdk/foundation/cooking/TriangleMeshPreparer.h"
#include "TriangleMeshTestSupport.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/MeshPatchBuilder.h"
#include "physics-sdk/foundation/cooking/TriangleMeshBuilder.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace vireo::physicssdk {

namespace {

void preparerTestFill(TriangleMeshData& data, const std::vector<Vector3>& vertices,
                      const std::vector<uint32_t>& triangles) {
    Vector3* v = data.allocateVertices(static_cast<uint32_t>(vertices.size()));
    std::copy(vertices.begin(), vertices.end(), v);
    uint32_t* t = data.allocateTriangles(static_cast<uint32_t>(triangles.size() / 3));
    std::copy(triangles.begin(), triangles.end(), t);
}

uint32_t preparerTestBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

bool preparerTestSameBits(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a, &b, 12) == 0;
}

std::array<std::array<float, 3>, 3> preparerTestCorners(const Vector3* vertices, const uint32_t* t) {
    std::array<std::array<float, 3>, 3> c;
    for (int k = 0; k < 3; ++k) {
        c[k] = {vertices[t[k]].x, vertices[t[k]].y, vertices[t[k]].z};
    }
    std::sort(c.begin(), c.end());
    return c;
}

// An icosahedron split twice into four (320 outward triangles) on a sphere: one convex patch whose
// faces meet at sharp edges with normals far apart, so every face is a region of its own.
MeshCookingInput preparerTestIcosphere(float radius) {
    const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
    MeshCookingInput mesh;
    mesh.vertices = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                     {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    mesh.triangles = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                      4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                      6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
    for (int level = 0; level < 2; ++level) {
        std::vector<uint32_t> finer;
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        auto middle = [&](uint32_t a, uint32_t b) {
            const auto key = std::pair{std::min(a, b), std::max(a, b)};
            auto found = middles.find(key);
            if (found != middles.end()) {
                return found->second;
            }
            const Vector3 &p = mesh.vertices[a], &q = mesh.vertices[b];
            mesh.vertices.push_back(Vector3{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2});
            return middles[key] = static_cast<uint32_t>(mesh.vertices.size() - 1);
        };
        for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
            const uint32_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
            const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        mesh.triangles = finer;
    }
    for (Vector3& v : mesh.vertices) {
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        v.set(v.x * radius / l, v.y * radius / l, v.z * radius / l);
    }
    return mesh;
}

} // namespace

using TriangleMeshPreparerTest = TriangleMeshFixture;

TEST_F(TriangleMeshPreparerTest, CleanUpWeldsDropsDegenerateTrianglesAndRemapsToTheUsersTriangles) {
    // A quad of two triangles whose shared corners are given twice, and a degenerate triangle between
    // them.
    const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const std::vector<uint32_t> triangles = {0, 2, 1, 1, 1, 2, 3, 5, 4};
    TriangleMeshData data;
    preparerTestFill(data, vertices, triangles);
    TriangleMeshPreparer preparer(&data);
    ASSERT_TRUE(preparer.cleanUp());
    EXPECT_EQ(data.vertexCount, 4u) << "welded";
    ASSERT_EQ(data.triangleCount, 2u) << "the degenerate triangle dropped";
    ASSERT_NE(data.faceRemap, nullptr);
    std::vector<uint32_t> users;
    for (uint32_t t = 0; t < 2; ++t) {
        const uint32_t user = data.faceRemap[t];
        users.push_back(user);
        EXPECT_EQ(preparerTestCorners(data.vertices, data.triangles + 3 * t),
                  preparerTestCorners(vertices.data(), triangles.data() + 3 * user));
    }
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, (std::vector<uint32_t>{0, 2}));
}

TEST_F(TriangleMeshPreparerTest, AMeshWhoseTrianglesAllSurviveInOrderGetsNoFaceRemap) {
    const MeshCookingInput grid = meshTestGrid(3, nullptr);
    TriangleMeshData data;
    preparerTestFill(data, grid.vertices, grid.triangles);
    TriangleMeshPreparer preparer(&data);
    ASSERT_TRUE(preparer.cleanUp());
    EXPECT_EQ(data.triangleCount, grid.triangleCount());
    EXPECT_EQ(data.faceRemap, nullptr);
}

TEST_F(TriangleMeshPreparerTest, NonManifoldEdgesAreSplitIntoAlteredVertexPairs) {
    for (uint32_t fans : {3u, 4u, 6u, 18u}) {
        SCOPED_TRACE(fans);
        // Triangles (A, B, C_k) fanned around the edge A = (0, 0, 0), B = (1, 0, 0).
        std::vector<Vector3> vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
        std::vector<uint32_t> triangles;
        for (uint32_t k = 0; k < fans; ++k) {
            const double angle = 2.0 * M_PI * k / fans + 0.2;
            vertices.push_back(
                Vector3{0.5f, static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle))});
            triangles.insert(triangles.end(), {0, 1, 2 + k});
        }
        TriangleMeshData data;
        preparerTestFill(data, vertices, triangles);
        TriangleMeshPreparer preparer(&data);
        ASSERT_TRUE(preparer.cleanUp());
        const uint32_t moved = fans - 2;
        const uint32_t pairs = (moved + 1) / 2;
        ASSERT_EQ(data.triangleCount, fans);
        EXPECT_EQ(data.vertexCount, fans + 2 + 2 * pairs);
        // The expected copies: pair p alters x, y, z with the bits of counter p % 7 + 1 by word
        // 1 + p / 7.
        auto altered = [](const Vector3& v, uint32_t p) {
            const uint32_t counter = p % 7 + 1, word = 1 + p / 7;
            uint32_t bits[3] = {preparerTestBits(v.x), preparerTestBits(v.y), preparerTestBits(v.z)};
            for (int axis = 0; axis < 3; ++axis) {
                if (counter & (1u << axis)) {
                    bits[axis] ^= word;
                }
            }
            Vector3 out;
            std::memcpy(&out, bits, 12);
            return out;
        };
        // In output order, the first `moved` triangles on the edge take the copies, two by two; the
        // last two keep A and B.
        uint32_t onEdge = 0;
        for (uint32_t t = 0; t < data.triangleCount; ++t) {
            const uint32_t* c = data.triangles + 3 * t;
            bool hasA = false, hasB = false, hasCopyA = false, hasCopyB = false;
            const uint32_t p = onEdge / 2;
            for (int k = 0; k < 3; ++k) {
                const Vector3& v = data.vertices[c[k]];
                hasA |= preparerTestSameBits(v, vertices[0]);
                hasB |= preparerTestSameBits(v, vertices[1]);
                hasCopyA |= preparerTestSameBits(v, altered(vertices[0], p));
                hasCopyB |= preparerTestSameBits(v, altered(vertices[1], p));
            }
            if (onEdge < moved) {
                EXPECT_TRUE(hasCopyA && hasCopyB && !hasA && !hasB) << "triangle " << t;
            } else {
                EXPECT_TRUE(hasA && hasB) << "triangle " << t;
            }
            ++onEdge;
        }
        if (fans == 6) {
            // The second pair alters y by 1.
            const Vector3 copy = altered(vertices[0], 1);
            EXPECT_EQ(preparerTestBits(copy.x), preparerTestBits(0.0f));
            EXPECT_EQ(preparerTestBits(copy.y), preparerTestBits(0.0f) ^ 1u);
        }
    }
}

TEST_F(TriangleMeshPreparerTest, RegionIdsAreBytesUpTo255RegionsAndSixteenBitAbove) {
    // A box gives a few regions; the icosphere, one convex patch, more than 255.
    const MeshCookingInput meshes[] = {meshTestBox(1, 2, 3), preparerTestIcosphere(5.0f)};
    bool sawWide = false, sawNarrow = false;
    for (const MeshCookingInput& mesh : meshes) {
        TriangleMeshData data;
        preparerTestFill(data, mesh.vertices, mesh.triangles);
        TriangleMeshPreparer preparer(&data);
        ASSERT_TRUE(preparer.buildPatches());
        MeshPatchBuilder reference;
        ASSERT_TRUE(reference.build(data.triangleCount, data.triangles, data.vertices));
        EXPECT_EQ(data.triangleGroupCount, reference.patchCount);
        EXPECT_EQ(data.triangleRegionCount, reference.regionCount);
        const bool wide = reference.regionCount > 255;
        (wide ? sawWide : sawNarrow) = true;
        for (uint32_t t = 0; t < data.triangleCount; ++t) {
            EXPECT_EQ(data.triangleGroupIds[t], static_cast<uint16_t>(reference.patchIds[t]));
            uint32_t region = data.triangleRegionIds[t];
            if (wide) {
                uint16_t id;
                std::memcpy(&id, data.triangleRegionIds + 2 * t, 2);
                region = id;
            }
            EXPECT_EQ(region, reference.regionIds[t] & (wide ? 0xFFFFu : 0xFFu));
        }
    }
    EXPECT_TRUE(sawWide && sawNarrow) << "both widths exercised";
}

TEST_F(TriangleMeshPreparerTest, TheModelBuildKeepsEveryTableInOneOrderThatLeadsBackToTheUser) {
    std::mt19937 random(77);
    const MeshCookingInput grid = meshTestGrid(14, &random);
    std::vector<uint16_t> materials(grid.triangleCount());
    for (size_t i = 0; i < materials.size(); ++i) {
        materials[i] = static_cast<uint16_t>(3 * i + 1);
    }
    MeshDescription description = grid.description();
    description.materialIndices = materials.data();
    description.materialIndexStride = 2;
    TriangleMeshBuilder builder;
    ASSERT_TRUE(builder.copyDescriptorData(description));
    const TriangleMeshData& data = builder.data();
    // Before the model: the patch ids per triangle, keyed by the user's triangle.
    ASSERT_EQ(data.faceRemap, nullptr);
    std::vector<uint16_t> patchOfUser(data.triangles == nullptr ? 0 : data.triangleCount);
    for (uint32_t t = 0; t < data.triangleCount; ++t) {
        patchOfUser[t] = data.triangleGroupIds[t];
    }
    std::vector<uint8_t> regionOfUser(data.triangleRegionIds, data.triangleRegionIds + data.triangleCount);
    TriangleMeshPreparer preparer(&builder.data());
    ASSERT_TRUE(preparer.buildCollisionModel(255, 0.0f));
    ASSERT_NE(data.faceRemap, nullptr);
    ASSERT_NE(data.collisionModel, nullptr);
    EXPECT_EQ(data.meshView.triangles, data.triangles) << "the model sees the reordered triangles";
    bool reordered = false;
    for (uint32_t t = 0; t < data.triangleCount; ++t) {
        const uint32_t user = data.faceRemap[t];
        reordered |= user != t;
        EXPECT_EQ(data.materialIndices[t], materials[user]);
        EXPECT_EQ(data.triangleGroupIds[t], patchOfUser[user]);
        EXPECT_EQ(data.triangleRegionIds[t], regionOfUser[user]);
        EXPECT_EQ(preparerTestCorners(data.vertices, data.triangles + 3 * t),
                  preparerTestCorners(grid.vertices.data(), grid.triangles.data() + 3 * user));
    }
    EXPECT_TRUE(reordered);
}

} // namespace vireo::physicssdk
