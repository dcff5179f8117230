// Covers the small shared routines built for their callers: a triangle (the SDK's corner triple) inflated
// about its centroid (raw and normalised directions, a degenerate triangle left as it is), the edge index of
// a triangle-edge word, and the mesh data accessors for triangle corners, vertices and the remap table.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vireo::physicssdk {
namespace {

struct InflateCase {
    const char* name;
    Vector3 a, b, c;
    float amount;
    bool normalise;
};

// The corner moved in double precision: away from the mean of the corners by amount times the offset, or
// times the offset made unit length.
Vector3 inflatedCorner(const InflateCase& k, const Vector3& corner) {
    const double cx = (double{k.a.x} + k.b.x + k.c.x) / 3.0;
    const double cy = (double{k.a.y} + k.b.y + k.c.y) / 3.0;
    const double cz = (double{k.a.z} + k.b.z + k.c.z) / 3.0;
    double dx = corner.x - cx, dy = corner.y - cy, dz = corner.z - cz;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (k.normalise && length != 0.0) {
        dx /= length;
        dy /= length;
        dz /= length;
    }
    return Vector3{static_cast<float>(corner.x + k.amount * dx), static_cast<float>(corner.y + k.amount * dy),
                   static_cast<float>(corner.z + k.amount * dz)};
}

TEST(SharedSmallRoutinesTest, ATriangleInflatesAboutItsCentroidAlongRawOrUnitOffsets) {
    const InflateCase cases[] = {
        {"right triangle, raw", {0, 0, 0}, {3, 0, 0}, {0, 3, 0}, 0.5f, false},
        {"right triangle, unit", {0, 0, 0}, {3, 0, 0}, {0, 3, 0}, 0.5f, true},
        {"tilted, raw", {1, 2, -1}, {-2, 0.5f, 4}, {0.25f, -3, 2}, 1e-4f, false},
        {"tilted, unit", {1, 2, -1}, {-2, 0.5f, 4}, {0.25f, -3, 2}, 0.2f, true},
        {"shrunk", {1, 2, -1}, {-2, 0.5f, 4}, {0.25f, -3, 2}, -0.5f, false},
    };
    for (const InflateCase& k : cases) {
        SCOPED_TRACE(k.name);
        TriangleVertices t;
        t.set(k.a, k.b, k.c);
        EXPECT_EQ(&t.inflate(k.amount, k.normalise), &t);
        const Vector3 corners[3] = {k.a, k.b, k.c};
        const Vector3* got[3] = {&t.a, &t.b, &t.c};
        for (int i = 0; i < 3; ++i) {
            const Vector3 want = inflatedCorner(k, corners[i]);
            EXPECT_NEAR(got[i]->x, want.x, 1e-5f) << i;
            EXPECT_NEAR(got[i]->y, want.y, 1e-5f) << i;
            EXPECT_NEAR(got[i]->z, want.z, 1e-5f) << i;
        }
    }
}

TEST(SharedSmallRoutinesTest, ATriangleWhoseCornersAllMeetAtItsCentroidStaysAsItIs) {
    for (const bool normalise : {false, true}) {
        TriangleVertices t;
        const Vector3 p{2.5f, -1.0f, 7.0f};
        t.set(p, p, p);
        t.inflate(0.75f, normalise);
        for (const Vector3* corner : {&t.a, &t.b, &t.c}) {
            EXPECT_EQ(corner->x, p.x) << normalise;
            EXPECT_EQ(corner->y, p.y) << normalise;
            EXPECT_EQ(corner->z, p.z) << normalise;
        }
    }
}

TEST(SharedSmallRoutinesTest, AnEdgeWordGivesItsIndexWithoutTheTopFourBits) {
    const uint32_t words[] = {0xFFFFFFFFu, 0x80000005u, 0x12345678u, 0x0ABCDEF0u, 0xC0000000u};
    for (size_t i = 0; i < sizeof(words) / sizeof(words[0]); ++i) {
        EXPECT_EQ(maskedWordAt(words, i), words[i] % (1u << 28)) << i;
    }
}

TEST(SharedSmallRoutinesTest, MeshDataAccessorsNameTheTrianglesCornersItsVerticesAndItsRemapTable) {
    std::vector<Vector3> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    std::vector<uint32_t> triangles{0, 2, 1, 1, 2, 3};
    std::vector<uint32_t> remap{7, 9};
    TriangleMeshData data;
    data.vertices = vertices.data();
    data.triangles = triangles.data();
    EXPECT_EQ(meshRemapTable(data), nullptr);
    data.faceRemap = remap.data();
    EXPECT_EQ(meshRemapTable(data)[1], 9u);
    EXPECT_EQ(meshTriangleVertexIndices(data, 1)[2], 3u);
    EXPECT_EQ(meshTriangleVertexIndices(data, 0)[1], 2u);
    EXPECT_EQ(meshVertexAt(data, 3)->x, 1.0f);
    EXPECT_EQ(meshVertexAt(data, 2)->y, 1.0f);
    // The data borrows the test's arrays: it must not free them.
    data.vertices = nullptr;
    data.triangles = nullptr;
    data.faceRemap = nullptr;
}

} // namespace
} // namespace vireo::physicssdk
