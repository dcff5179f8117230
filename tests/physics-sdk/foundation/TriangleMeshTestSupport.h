#pragma once
// Shared by the triangle mesh tests: meshes the tests build themselves (a closed box, a bumpy grid, a
// closed sphere), a fixture that starts cooking with a counting allocator and checks that every block
// comes back, cooking into bytes for either byte order, and a walk over a MESH chunk that finds every
// item's offset from the chunk's layout (so tests know where each item lies without asking the loader).

#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "support/PhysicsByteStream.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vireo::physicssdk {

struct MeshCookingInput {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;

    uint32_t triangleCount() const { return static_cast<uint32_t>(triangles.size() / 3); }
    MeshDescription description() const {
        MeshDescription d;
        d.vertexCount = static_cast<uint32_t>(vertices.size());
        d.triangleCount = triangleCount();
        d.pointStride = 12;
        d.triangleStride = 12;
        d.points = vertices.data();
        d.triangles = triangles.empty() ? nullptr : triangles.data();
        return d;
    }
};

// An axis-aligned box about the origin with half extents h, wound outwards (right-handed normals point
// out of the box).
inline MeshCookingInput meshTestBox(float hx, float hy, float hz) {
    MeshCookingInput mesh;
    for (int i = 0; i < 8; ++i) {
        mesh.vertices.push_back(Vector3{(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz});
    }
    // Two triangles per face, each listed counter-clockwise seen from outside.
    mesh.triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                      2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return mesh;
}

// side x side quads on the plane y = height(x, z), two triangles each, normals up. With random set the
// heights are bumps of up to 0.4; else flat.
inline MeshCookingInput meshTestGrid(uint32_t side, std::mt19937* random) {
    MeshCookingInput mesh;
    std::uniform_real_distribution<float> bump(0.0f, 0.4f);
    for (uint32_t z = 0; z <= side; ++z) {
        for (uint32_t x = 0; x <= side; ++x) {
            const float y = random != nullptr ? bump(*random) : 0.0f;
            mesh.vertices.push_back(Vector3{static_cast<float>(x), y, static_cast<float>(z)});
        }
    }
    for (uint32_t z = 0; z < side; ++z) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t a = z * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            mesh.triangles.insert(mesh.triangles.end(), {a, c, b, b, c, d});
        }
    }
    return mesh;
}

// A closed UV sphere of radius r, wound outwards.
inline MeshCookingInput meshTestSphere(uint32_t rings, uint32_t segments, float r) {
    MeshCookingInput mesh;
    mesh.vertices.push_back(Vector3{0.0f, r, 0.0f});
    for (uint32_t i = 1; i < rings; ++i) {
        const double theta = M_PI * i / rings;
        for (uint32_t j = 0; j < segments; ++j) {
            const double phi = 2.0 * M_PI * j / segments;
            mesh.vertices.push_back(Vector3{static_cast<float>(r * std::sin(theta) * std::cos(phi)),
                                            static_cast<float>(r * std::cos(theta)),
                                            static_cast<float>(r * std::sin(theta) * std::sin(phi))});
        }
    }
    mesh.vertices.push_back(Vector3{0.0f, -r, 0.0f});
    const uint32_t bottom = static_cast<uint32_t>(mesh.vertices.size() - 1);
    auto ring = [&](uint32_t i, uint32_t j) { return 1 + (i - 1) * segments + j % segments; };
    for (uint32_t j = 0; j < segments; ++j) {
        mesh.triangles.insert(mesh.triangles.end(), {0, ring(1, j + 1), ring(1, j)});
        mesh.triangles.insert(mesh.triangles.end(), {bottom, ring(rings - 1, j), ring(rings - 1, j + 1)});
    }
    for (uint32_t i = 1; i + 1 < rings; ++i) {
        for (uint32_t j = 0; j < segments; ++j) {
            const uint32_t a = ring(i, j), b = ring(i, j + 1), c = ring(i + 1, j), d = ring(i + 1, j + 1);
            mesh.triangles.insert(mesh.triangles.end(), {a, b, c, b, d, c});
        }
    }
    return mesh;
}

// The offsets of a MESH chunk's items, found by walking the layout.
struct MeshChunkImage {
    bool swap = false;
    uint32_t flags = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t indexWidth = 4;
    uint32_t groupCount = 0;
    uint32_t regionCount = 0;
    uint32_t treeSize = 0;
    float mass = 0.0f;
    size_t flagsWord = 12, edgeThreshold = 16, heightAxis = 20, heightLimit = 24, vertexCountAt = 28,
           triangleCountAt = 32, vertices = 36, indices = 0, materials = 0, faceRemapMax = 0, faceRemap = 0,
           groupCountAt = 0, regionCountAt = 0, groupIds = 0, regionIds = 0, treeSizeAt = 0, tree = 0,
           tolerance = 0, sphere = 0, box = 0, massAt = 0, inertia = 0, centre = 0, flagCountAt = 0,
           triangleFlags = 0, end = 0;
    std::vector<size_t> boundaries; // the start of every item, then the end

    uint32_t u32(const std::vector<uint8_t>& bytes, size_t at) const {
        uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return swap ? __builtin_bswap32(v) : v;
    }
    float f32(const std::vector<uint8_t>& bytes, size_t at) const {
        const uint32_t v = u32(bytes, at);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
};

inline MeshChunkImage meshTestWalk(const std::vector<uint8_t>& bytes) {
    MeshChunkImage m;
    m.swap = (bytes[3] & 1) == 0;
    m.flags = m.u32(bytes, 12);
    m.vertexCount = m.u32(bytes, 28);
    m.triangleCount = m.u32(bytes, 32);
    const uint32_t t = m.triangleCount;
    m.indexWidth = (m.flags & 8) ? 1 : (m.flags & 16) ? 2 : 4;
    m.boundaries = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36};
    size_t at = 36 + size_t{12} * m.vertexCount;
    m.indices = at;
    m.boundaries.push_back(at);
    at += size_t{3} * t * m.indexWidth;
    if (m.flags & 1) {
        m.materials = at;
        m.boundaries.push_back(at);
        at += size_t{2} * t;
    }
    if (m.flags & 2) {
        m.faceRemapMax = at;
        m.boundaries.push_back(at);
        const uint32_t largest = m.u32(bytes, at);
        at += 4;
        m.faceRemap = at;
        m.boundaries.push_back(at);
        at += size_t{t} * (largest < 256 ? 1 : largest <= 0xFFFF ? 2 : 4);
    }
    m.groupCountAt = at;
    m.groupCount = m.u32(bytes, at);
    m.regionCountAt = at + 4;
    m.regionCount = m.u32(bytes, at + 4);
    m.boundaries.insert(m.boundaries.end(), {at, at + 4});
    at += 8;
    if (m.groupCount != 0) {
        m.groupIds = at;
        m.boundaries.push_back(at);
        at += size_t{2} * t;
    }
    if (m.regionCount != 0) {
        m.regionIds = at;
        m.boundaries.push_back(at);
        at += size_t{t} * (m.regionCount < 256 ? 1 : 2);
    }
    m.treeSizeAt = at;
    m.treeSize = m.u32(bytes, at);
    m.tree = at + 4;
    m.boundaries.insert(m.boundaries.end(), {at, at + 4});
    at += 4 + m.treeSize;
    m.tolerance = at;
    m.sphere = at + 4;
    m.box = at + 20;
    m.massAt = at + 44;
    m.boundaries.insert(m.boundaries.end(), {m.tolerance, m.sphere, m.box, m.massAt});
    m.mass = m.f32(bytes, m.massAt);
    at += 48;
    if (m.mass != -1.0f) {
        m.inertia = at;
        m.centre = at + 36;
        m.boundaries.insert(m.boundaries.end(), {m.inertia, m.centre});
        at += 48;
    }
    m.flagCountAt = at;
    m.boundaries.push_back(at);
    const uint32_t flagCount = m.u32(bytes, at);
    at += 4;
    if (flagCount != 0) {
        m.triangleFlags = at;
        m.boundaries.push_back(at);
        at += flagCount;
    }
    m.end = at;
    m.boundaries.push_back(at);
    return m;
}

// Cooking started on a counting allocator for each test; every block must be back at the end.
class TriangleMeshFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream)); }
    void TearDown() override {
        EXPECT_TRUE(m_stream.assertions.empty());
        closePhysicsCooking();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    // Big-endian targets write byte-swapped chunks on this machine.
    void setBigEndianTarget(bool bigEndian) {
        CookingParams params = getCookingParams();
        params.targetPlatform = bigEndian ? 1 : 0;
        setCookingParams(params);
    }
    std::vector<uint8_t> cook(const MeshDescription& description, bool bigEndian) {
        setBigEndianTarget(bigEndian);
        PhysicsByteStream stream;
        EXPECT_TRUE(cookTriangleMesh(description, stream));
        setBigEndianTarget(false);
        return stream.bytes;
    }
    size_t countReports(int32_t code) const {
        size_t n = 0;
        for (const auto& r : m_stream.reports) {
            n += r.code == code ? 1 : 0;
        }
        return n;
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
};

} // namespace vireo::physicssdk
