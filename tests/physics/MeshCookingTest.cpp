// Mesh cooking from engine meshes, with the SDK started as the program starts it: a mesh of one triangle
// cooks as two identical triangles; a mesh of strips extracts and cooks the same triangles as the list the
// test converts itself (degenerate joins dropped, odd triangles turned back); a mesh that stores every
// position twice (split normals) extracts with half the vertices, a remap onto them and the same triangles,
// and cooks as the mesh without the copies; a transform moves the positions only when the flags ask, and a
// mirrored one keeps the triangles facing their way; meshes that cannot be cooked (no vertices, a topology
// that holds no triangles) give false, the second with a report, and no SDK mesh; a mesh that gave its
// vertices up after its upload reported; only positions of equal bit patterns and values welded (-0 and +0
// apart, a NaN never).
#include "physics/MeshCooking.h"

#include "math/Matrix4x4.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics/PhysicsTestWorld.h"
#include "physics/sdk/MemoryStream.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace vireo {

namespace {

using CookedCorner = std::array<float, 3>;
using CookedTriangle = std::array<CookedCorner, 3>;

// A triangle by its corner positions, turned so that its smallest corner comes first (the winding kept),
// so that triangles compare whatever numbering and corner order the cooking chose.
CookedTriangle cookedCanonical(CookedTriangle t) {
    const size_t first = static_cast<size_t>(std::min_element(t.begin(), t.end()) - t.begin());
    std::rotate(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(first), t.end());
    return t;
}

std::vector<CookedTriangle> cookedSorted(std::vector<CookedTriangle> triangles) {
    for (CookedTriangle& t : triangles) {
        t = cookedCanonical(t);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

std::vector<CookedTriangle> trianglesOf(const std::vector<Vector3>& positions,
                                        const std::vector<uint32_t>& list) {
    std::vector<CookedTriangle> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
        CookedTriangle t;
        for (size_t k = 0; k < 3; ++k) {
            const Vector3& p = positions[list[i + k]];
            t[k] = {p.x, p.y, p.z};
        }
        out.push_back(t);
    }
    return cookedSorted(out);
}

// What the SDK mesh holds, by corner positions.
std::vector<CookedTriangle> trianglesOf(const physicssdk::PhysicsTriangleMesh& mesh) {
    const uint32_t count = mesh.getCount(0, physicssdk::kMeshArrayTriangles);
    const auto* indices = static_cast<const uint32_t*>(mesh.getBase(0, physicssdk::kMeshArrayTriangles));
    const auto* vertices = static_cast<const float*>(mesh.getBase(0, physicssdk::kMeshArrayVertices));
    std::vector<CookedTriangle> out;
    for (uint32_t t = 0; t < count; ++t) {
        CookedTriangle triangle;
        for (uint32_t k = 0; k < 3; ++k) {
            const float* p = vertices + 3 * indices[3 * t + k];
            triangle[k] = {p[0], p[1], p[2]};
        }
        out.push_back(triangle);
    }
    return cookedSorted(out);
}

// The strip as a list by the plain rule: triangle i of the strip is (s[i], s[i+1], s[i+2]), every odd one
// turned back, those with two equal corners left out.
std::vector<uint32_t> stripAsList(const std::vector<uint32_t>& strip) {
    std::vector<uint32_t> list;
    for (size_t i = 0; i + 2 < strip.size(); ++i) {
        const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c) {
            continue;
        }
        if (i % 2 == 0) {
            list.insert(list.end(), {a, b, c});
        } else {
            list.insert(list.end(), {b, a, c});
        }
    }
    return list;
}

// A row of quads in the xz plane, 2 x (quads + 1) vertices, with a little height so that no two positions
// agree.
std::vector<Vector3> cookingRow(uint32_t quads) {
    std::vector<Vector3> positions;
    for (uint32_t i = 0; i <= quads; ++i) {
        const float x = static_cast<float>(i);
        positions.push_back({x, 0.1f * x, 0.0f});
        positions.push_back({x, 0.05f * x, 1.0f});
    }
    return positions;
}

class MeshCookingTest : public PhysicsTestWorld {
protected:
    struct SubMeshIndices {
        int32_t topology;
        std::vector<uint32_t> indices;
    };

    Mesh* makeMesh(const std::vector<Vector3>& positions, const std::vector<SubMeshIndices>& subMeshes) {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mesh->reset();
        EXPECT_TRUE(mesh->setVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        mesh->setSubMeshCount(static_cast<int32_t>(subMeshes.size()), false);
        for (size_t s = 0; s < subMeshes.size(); ++s) {
            EXPECT_TRUE(mesh->setIndices(subMeshes[s].indices.data(),
                                         static_cast<uint32_t>(subMeshes[s].indices.size()),
                                         static_cast<int32_t>(s), subMeshes[s].topology, 0));
        }
        return mesh;
    }
    static std::vector<uint32_t> extracted(const Mesh& mesh, std::vector<Vector3>* positionsOut = nullptr,
                                           std::vector<uint16_t>* remapOut = nullptr) {
        DynamicArray<Vector3> positions;
        DynamicArray<uint16_t> indices;
        DynamicArray<uint16_t> remap;
        EXPECT_TRUE(extractMeshTriangles(mesh, positions, indices, remap));
        if (positionsOut != nullptr) {
            positionsOut->assign(positions.begin(), positions.end());
        }
        if (remapOut != nullptr) {
            remapOut->assign(remap.begin(), remap.end());
        }
        return std::vector<uint32_t>(indices.begin(), indices.end());
    }
    // The SDK triangle mesh cooked from the mesh, released by the fixture at the end.
    physicssdk::PhysicsTriangleMesh* cookTriangles(const Mesh& mesh, const Matrix4x4* transform = nullptr,
                                                   uint32_t flags = 0) {
        Matrix4x4 identity;
        identity.setIdentity();
        auto* made = static_cast<physicssdk::PhysicsTriangleMesh*>(
            createSdkMeshFromMesh(mesh, false, transform != nullptr ? *transform : identity, flags));
        if (made != nullptr) {
            made_.push_back(made);
        }
        return made;
    }
    void TearDown() override {
        for (physicssdk::PhysicsTriangleMesh* mesh : made_) {
            getEnginePhysicsSdk()->releaseTriangleMesh(mesh);
        }
        PhysicsTestWorld::TearDown();
    }

    std::vector<physicssdk::PhysicsTriangleMesh*> made_;
};

TEST_F(MeshCookingTest, ALoneTriangleCooksAsTwoIdenticalTriangles) {
    const std::vector<Vector3> positions = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    const std::vector<uint32_t> list = {0, 1, 2};
    Mesh* mesh = makeMesh(positions, {{kMeshTopologyTriangles, list}});
    EXPECT_EQ(extracted(*mesh), list);
    physicssdk::PhysicsTriangleMesh* cooked = cookTriangles(*mesh);
    ASSERT_NE(cooked, nullptr);
    const std::vector<CookedTriangle> expected = trianglesOf(positions, {0, 1, 2, 0, 1, 2});
    EXPECT_EQ(trianglesOf(*cooked), expected);
}

TEST_F(MeshCookingTest, StripsCookTheSameTrianglesAsTheirList) {
    const std::vector<Vector3> positions = cookingRow(6);
    // Two strips of three quads each, joined by a degenerate pair as strip builders join them.
    const std::vector<uint32_t> strip = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 6, 7, 8, 9, 10, 11, 12, 13};
    const std::vector<uint32_t> list = stripAsList(strip);
    Mesh* stripMesh = makeMesh(positions, {{kMeshTopologyTriangleStrip, strip}});
    Mesh* listMesh = makeMesh(positions, {{kMeshTopologyTriangles, list}});
    EXPECT_EQ(extracted(*stripMesh), list);
    EXPECT_EQ(extracted(*listMesh), list);
    physicssdk::PhysicsTriangleMesh* fromStrip = cookTriangles(*stripMesh);
    physicssdk::PhysicsTriangleMesh* fromList = cookTriangles(*listMesh);
    ASSERT_NE(fromStrip, nullptr);
    ASSERT_NE(fromList, nullptr);
    EXPECT_EQ(fromStrip->getCount(0, physicssdk::kMeshArrayTriangles), list.size() / 3);
    EXPECT_EQ(trianglesOf(*fromStrip), trianglesOf(positions, list));
    EXPECT_EQ(trianglesOf(*fromStrip), trianglesOf(*fromList));
}

TEST_F(MeshCookingTest, SplitNormalCopiesAreWeldedToHalfTheVertices) {
    const std::vector<Vector3> original = cookingRow(4);
    const uint32_t n = static_cast<uint32_t>(original.size());
    std::vector<uint32_t> list;
    for (uint32_t q = 0; q < 4; ++q) {
        const uint32_t a = 2 * q, b = a + 1, c = a + 2, d = a + 3;
        list.insert(list.end(), {a, b, c, c, b, d});
    }
    // Every position stored twice; the odd quads use the copies.
    std::vector<Vector3> doubled = original;
    doubled.insert(doubled.end(), original.begin(), original.end());
    std::vector<uint32_t> doubledList = list;
    for (size_t i = 0; i < doubledList.size(); ++i) {
        if ((i / 6) % 2 == 1) {
            doubledList[i] += n;
        }
    }
    Mesh* mesh = makeMesh(doubled, {{kMeshTopologyTriangles, doubledList}});
    std::vector<Vector3> welded;
    std::vector<uint16_t> remap;
    const std::vector<uint32_t> indices = extracted(*mesh, &welded, &remap);
    ASSERT_EQ(welded.size(), n);
    ASSERT_EQ(remap.size(), 2u * n);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(remap[i], i);
        EXPECT_EQ(remap[i + n], i);
    }
    EXPECT_EQ(indices, list);
    physicssdk::PhysicsTriangleMesh* cooked = cookTriangles(*mesh);
    ASSERT_NE(cooked, nullptr);
    EXPECT_EQ(cooked->getCount(0, physicssdk::kMeshArrayVertices), n);
    EXPECT_EQ(trianglesOf(*cooked), trianglesOf(original, list));
}

TEST_F(MeshCookingTest, TheTransformMovesPositionsOnlyWhenFlagsAskAndAMirrorKeepsTheFacing) {
    const std::vector<Vector3> positions = {
        {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}};
    const std::vector<uint32_t> list = {0, 1, 2, 2, 1, 3}; // both face +y
    Mesh* mesh = makeMesh(positions, {{kMeshTopologyTriangles, list}});
    Matrix4x4 doubling;
    doubling.setScale({2.0f, 2.0f, 2.0f});
    Matrix4x4 mirror;
    mirror.setScale({-1.0f, 1.0f, 1.0f});
    std::vector<Vector3> doubledPositions;
    std::vector<Vector3> mirroredPositions;
    for (const Vector3& p : positions) {
        doubledPositions.push_back({2.0f * p.x, 2.0f * p.y, 2.0f * p.z});
        mirroredPositions.push_back({-p.x, p.y, p.z});
    }
    physicssdk::PhysicsTriangleMesh* unflagged = cookTriangles(*mesh, &doubling, 0);
    physicssdk::PhysicsTriangleMesh* doubled = cookTriangles(*mesh, &doubling, kTransformScaleUniform);
    physicssdk::PhysicsTriangleMesh* mirrored = cookTriangles(*mesh, &mirror, kTransformScaleMirrored);
    ASSERT_NE(unflagged, nullptr);
    ASSERT_NE(doubled, nullptr);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(trianglesOf(*unflagged), trianglesOf(positions, list));
    EXPECT_EQ(trianglesOf(*doubled), trianglesOf(doubledPositions, list));
    // Mirrored positions with each triangle's winding turned, so the faces still point up.
    EXPECT_EQ(trianglesOf(*mirrored), trianglesOf(mirroredPositions, {0, 2, 1, 2, 3, 1}));
    for (const CookedTriangle& t : trianglesOf(*mirrored)) {
        const float ux = t[1][0] - t[0][0], uz = t[1][2] - t[0][2];
        const float vx = t[2][0] - t[0][0], vz = t[2][2] - t[0][2];
        EXPECT_GT(uz * vx - ux * vz, 0.0f) << "the normal's y";
    }
}

TEST_F(MeshCookingTest, MeshesWithoutTrianglesToCookGiveNothing) {
    struct Case {
        const char* name;
        bool withVertices;
        int32_t topology;
        bool reported;
    };
    const Case cases[] = {{"no vertices", false, kMeshTopologyTriangles, false},
                          {"quads", true, kMeshTopologyQuads, true},
                          {"lines", true, kMeshTopologyLines, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh* mesh =
            c.withVertices ? makeMesh(cookingRow(1), {{c.topology, {0, 1, 2, 3}}}) : makeMesh({}, {});
        ReportCapture reports;
        DynamicArray<Vector3> positions;
        DynamicArray<uint16_t> indices;
        DynamicArray<uint16_t> remap;
        EXPECT_FALSE(extractMeshTriangles(*mesh, positions, indices, remap));
        EXPECT_EQ(reports.count(), c.reported ? 1u : 0u);
        EXPECT_EQ(cookTriangles(*mesh), nullptr);
        MemoryStream* stream = cookMeshToNewStream(*mesh, true);
        EXPECT_EQ(stream->getSize(), 0u);
        releaseCookedStream(stream);
    }
}

TEST_F(MeshCookingTest, AMeshThatGaveItsVerticesUpIsReportedAndGivesNothing) {
    Mesh* mesh = makeMesh(cookingRow(1), {{kMeshTopologyTriangles, {0, 1, 2}}});
    // What the upload of a mesh that is not readable leaves: the sub-meshes, no vertices.
    mesh->isReadable = 0;
    mesh->vertexData.clear();
    ReportCapture reports;
    DynamicArray<Vector3> positions;
    DynamicArray<uint16_t> indices;
    DynamicArray<uint16_t> remap;
    EXPECT_FALSE(extractMeshTriangles(*mesh, positions, indices, remap));
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(cookTriangles(*mesh), nullptr);
}

TEST_F(MeshCookingTest, OnlyPositionsOfEqualBitPatternsAndValuesWeld) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vector3 first;
        Vector3 second;
        bool welded;
    };
    const Case cases[] = {
        {"equal", {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, true},
        {"minus and plus zero", {-0.0f, 2.0f, 3.0f}, {0.0f, 2.0f, 3.0f}, false},
        {"minus zero twice", {1.0f, -0.0f, 3.0f}, {1.0f, -0.0f, 3.0f}, true},
        {"the same NaN", {1.0f, 2.0f, nan}, {1.0f, 2.0f, nan}, false},
        {"one bit apart", {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, std::nextafter(3.0f, 4.0f)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two triangles that share their first two corners; their third corners are the case's pair.
        const std::vector<Vector3> corners = {{5, 5, 5}, {6, 5, 5}, c.first, c.second};
        Mesh* mesh = makeMesh(corners, {{kMeshTopologyTriangles, {0, 1, 2, 0, 1, 3}}});
        std::vector<Vector3> positions;
        std::vector<uint16_t> remap;
        extracted(*mesh, &positions, &remap);
        EXPECT_EQ(positions.size(), c.welded ? 3u : 4u);
        ASSERT_EQ(remap.size(), 4u);
        EXPECT_EQ(remap[2] == remap[3], c.welded);
    }
}

} // namespace

} // namespace vireo
