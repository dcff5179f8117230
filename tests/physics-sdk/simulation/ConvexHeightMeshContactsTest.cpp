// Convex against height-surface mesh contacts, a cooked cube hull on a cooked 4 x 4 grid whose height axis
// is y: sunk 0.05 with no active edges it gets exactly its four bottom corners (on the triangle each lies
// over, by user index) and the one grid vertex it covers (once, although six listed triangles share it);
// resting at depth 0 its corners give nothing; hanging over the grid's side only the corners over the grid
// count; with every edge active each crossing in plan of a bottom hull edge with a triangle edge adds one
// edge contact, as many as the test counts itself; a mesh without a height axis gets nothing, one without
// collision data a code 4 report; and pointInsideHullAlongDirection measures to the nearest face along
// the direction and refuses points outside.
#include "physics-sdk/simulation/ConvexHeightMeshContacts.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/ConvexTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

class HeightTestContactSink final : public ConvexMeshContactSink {
public:
    void addContactPoint(const ConvexMeshContact& contact) override { contacts.push_back(contact); }
    std::vector<ConvexMeshContact> contacts;
};

std::vector<Vector3> heightTestCube(float half) {
    std::vector<Vector3> out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(Vector3{(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
    }
    return out;
}

Matrix3x4 heightTestAt(float x, float y, float z) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.set(x, y, z);
    return pose;
}

// Whether the open segments p0-p1 and q0-q1 cross in the x-z plan.
bool heightTestCrossInPlan(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1) {
    const auto side = [](const Vector3& a, const Vector3& b, const Vector3& c) {
        return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    };
    return side(p0, p1, q0) * side(p0, p1, q1) < 0.0f && side(q0, q1, p0) * side(q0, q1, p1) < 0.0f;
}

} // namespace

class ConvexHeightMeshContactsTest : public ConvexKernelFixture {
protected:
    void SetUp() override {
        ConvexKernelFixture::SetUp();
        convexTestGrid(4, 1.0f, m_gridVertices, m_gridTriangles);
        m_context = std::make_unique<ContactWorkspace>();
    }
    void TearDown() override {
        m_context.reset();
        ConvexKernelFixture::TearDown();
    }
    // The grid cooked with the given height axis (y, the solid below, or none).
    TriangleMesh& cookGrid(uint32_t heightAxis) {
        MeshDescription d;
        d.vertexCount = static_cast<uint32_t>(m_gridVertices.size());
        d.triangleCount = static_cast<uint32_t>(m_gridTriangles.size() / 3);
        d.pointStride = 12;
        d.triangleStride = 12;
        d.points = m_gridVertices.data();
        d.triangles = m_gridTriangles.data();
        d.heightAxis = heightAxis;
        d.heightLimit = -10.0f;
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookTriangleMesh(d, cooked));
        m_meshes.push_back(std::make_unique<TriangleMesh>());
        EXPECT_TRUE(m_meshes.back()->loadCookedTriangleMesh(cooked));
        return *m_meshes.back();
    }
    static void setAllTriangleFlags(TriangleMesh& mesh, uint8_t flags) {
        TriangleMeshData& data = mesh.data();
        ASSERT_NE(data.triangleFlags, nullptr);
        std::fill(data.triangleFlags, data.triangleFlags + data.triangleCount, flags);
    }
    std::vector<ConvexMeshContact> collide(const ConvexHullData& hull, const Matrix3x4& pose,
                                           TriangleMesh& mesh) {
        const Matrix3x4 meshPose = heightTestAt(0, 0, 0);
        const ConvexHeightMeshPair pair{&hull, &pose, 3, &mesh, &meshPose, 7};
        MinMaxBox bounds;
        bounds.clearToEmpty();
        for (uint32_t v = 0; v < hull.vertexCount; ++v) {
            Vector3 w;
            pose.transformPointInto(hull.vertices[v], w);
            bounds.minimum.set(std::min(bounds.minimum.x, w.x), std::min(bounds.minimum.y, w.y),
                               std::min(bounds.minimum.z, w.z));
            bounds.maximum.set(std::max(bounds.maximum.x, w.x), std::max(bounds.maximum.y, w.y),
                               std::max(bounds.maximum.z, w.z));
        }
        HeightTestContactSink sink;
        EXPECT_TRUE(generateConvexHeightMeshContacts(pair, bounds, *m_context, sink));
        return sink.contacts;
    }
    // The user triangle whose plan holds the point strictly.
    uint32_t userTriangleUnder(float x, float z) const {
        for (size_t t = 0; t < m_gridTriangles.size(); t += 3) {
            const Vector3* c[3] = {&m_gridVertices[m_gridTriangles[t]],
                                   &m_gridVertices[m_gridTriangles[t + 1]],
                                   &m_gridVertices[m_gridTriangles[t + 2]]};
            int positive = 0, negative = 0;
            for (int k = 0; k < 3; ++k) {
                const Vector3& a = *c[k];
                const Vector3& b = *c[(k + 1) % 3];
                const float s = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
                positive += s > 0 ? 1 : 0;
                negative += s < 0 ? 1 : 0;
            }
            if (positive == 3 || negative == 3) {
                return uint32_t(t / 3);
            }
        }
        return ~0u;
    }

    std::vector<Vector3> m_gridVertices;
    std::vector<uint32_t> m_gridTriangles;
    std::unique_ptr<ContactWorkspace> m_context; // made once the low-level layer is up
};

TEST_F(ConvexHeightMeshContactsTest, ASunkenCubeGetsItsBottomCornersAndTheGridVertexItCoversOnce) {
    TriangleMesh& grid = cookGrid(1);
    ASSERT_EQ(grid.heightAxis(), 1u);
    setAllTriangleFlags(grid, 0);
    const ConvexHullData& cube = cookHull(heightTestCube(0.4f));
    // Bottom corners at x 1.23 and 2.03, z 1.31 and 2.11, y -0.05: the grid vertex (2, 0, 2) lies under it.
    const std::vector<ConvexMeshContact> contacts = collide(cube, heightTestAt(1.63f, 0.35f, 1.71f), grid);
    ASSERT_EQ(contacts.size(), 5u);
    uint32_t corners = 0, vertices = 0;
    for (const ConvexMeshContact& c : contacts) {
        EXPECT_NEAR(c.separation, -0.05f, 1e-5f);
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(c.point.y, -0.05f, 1e-5f);
        EXPECT_EQ(c.convexMaterial, 3u);
        EXPECT_EQ(c.triangleMaterial, 7u);
        EXPECT_EQ(c.convexFeature, -1);
        const bool onCorner = std::fabs(std::fabs(c.point.x - 1.63f) - 0.4f) < 1e-5f &&
                              std::fabs(std::fabs(c.point.z - 1.71f) - 0.4f) < 1e-5f;
        if (onCorner) {
            ++corners;
            EXPECT_EQ(c.triangleFeature, userTriangleUnder(c.point.x, c.point.z));
        } else {
            ++vertices;
            EXPECT_NEAR(c.point.x, 2.0f, 1e-6f);
            EXPECT_NEAR(c.point.z, 2.0f, 1e-6f);
        }
    }
    EXPECT_EQ(corners, 4u);
    EXPECT_EQ(vertices, 1u);
}

TEST_F(ConvexHeightMeshContactsTest, CornersOnThePlaneOrBeyondTheGridGiveNothing) {
    TriangleMesh& grid = cookGrid(1);
    setAllTriangleFlags(grid, 0);
    const ConvexHullData& cube = cookHull(heightTestCube(0.4f));
    // Resting at depth 0: only the covered grid vertex, at separation 0.
    std::vector<ConvexMeshContact> contacts = collide(cube, heightTestAt(1.63f, 0.4f, 1.71f), grid);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0].separation, 0.0f, 1e-6f);
    EXPECT_NEAR(contacts[0].point.x, 2.0f, 1e-6f);
    // Over the grid's x = 0 side: corners at x -0.47 have no triangle under them; the two at x 0.33 do, and
    // the grid vertex (0, 0, 2) lies under the cube.
    contacts = collide(cube, heightTestAt(-0.07f, 0.35f, 1.71f), grid);
    uint32_t corners = 0, vertices = 0;
    for (const ConvexMeshContact& c : contacts) {
        EXPECT_NEAR(c.separation, -0.05f, 1e-5f);
        if (std::fabs(c.point.x - 0.33f) < 1e-5f) {
            ++corners;
        } else {
            EXPECT_NEAR(c.point.x, 0.0f, 1e-6f);
            EXPECT_NEAR(c.point.z, 2.0f, 1e-6f);
            ++vertices;
        }
    }
    EXPECT_EQ(corners, 2u);
    EXPECT_EQ(vertices, 1u);
}

TEST_F(ConvexHeightMeshContactsTest, EveryPlanCrossingOfABottomEdgeWithAnActiveTriangleEdgeAddsOneContact) {
    TriangleMesh& grid = cookGrid(1);
    setAllTriangleFlags(grid, kHeightMeshEdge0Active | kHeightMeshEdge1Active | kHeightMeshEdge2Active);
    const ConvexHullData& cube = cookHull(heightTestCube(0.4f));
    const Matrix3x4 pose = heightTestAt(1.63f, 0.35f, 1.71f);
    // The test's own count: each bottom edge of the cube against each edge of each triangle.
    const float x0 = 1.23f, x1 = 2.03f, z0 = 1.31f, z1 = 2.11f, y = -0.05f;
    const Vector3 bottom[4][2] = {{{x0, y, z0}, {x1, y, z0}},
                                  {{x1, y, z0}, {x1, y, z1}},
                                  {{x1, y, z1}, {x0, y, z1}},
                                  {{x0, y, z1}, {x0, y, z0}}};
    uint32_t crossings = 0;
    for (size_t t = 0; t < m_gridTriangles.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const Vector3& a = m_gridVertices[m_gridTriangles[t + k]];
            const Vector3& b = m_gridVertices[m_gridTriangles[t + (k + 1) % 3]];
            for (const auto& edge : bottom) {
                crossings += heightTestCrossInPlan(edge[0], edge[1], a, b) ? 1 : 0;
            }
        }
    }
    ASSERT_GT(crossings, 0u);
    const std::vector<ConvexMeshContact> contacts = collide(cube, pose, grid);
    uint32_t edgeContacts = 0;
    for (const ConvexMeshContact& c : contacts) {
        EXPECT_NEAR(c.separation, -0.05f, 1e-5f);
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-5f);
        const bool onCorner = std::fabs(std::fabs(c.point.x - 1.63f) - 0.4f) < 1e-5f &&
                              std::fabs(std::fabs(c.point.z - 1.71f) - 0.4f) < 1e-5f;
        const bool onGridVertex = std::fabs(c.point.x - 2.0f) < 1e-6f && std::fabs(c.point.z - 2.0f) < 1e-6f;
        if (!onCorner && !onGridVertex) {
            ++edgeContacts;
            // On a bottom edge of the cube.
            EXPECT_TRUE(std::fabs(c.point.x - x0) < 1e-5f || std::fabs(c.point.x - x1) < 1e-5f ||
                        std::fabs(c.point.z - z0) < 1e-5f || std::fabs(c.point.z - z1) < 1e-5f);
        }
    }
    EXPECT_EQ(edgeContacts, crossings);
    EXPECT_EQ(contacts.size(), crossings + 5u);
}

TEST_F(ConvexHeightMeshContactsTest, AMeshWithoutAHeightAxisOrCollisionDataGetsNothing) {
    TriangleMesh& flat = cookGrid(kHeightAxisNone);
    ASSERT_EQ(flat.heightAxis(), 255u);
    const ConvexHullData& cube = cookHull(heightTestCube(0.4f));
    EXPECT_TRUE(collide(cube, heightTestAt(1.63f, 0.35f, 1.71f), flat).empty());

    TriangleMesh& grid = cookGrid(1);
    MeshCollisionModel* model = grid.data().collisionModel;
    grid.data().collisionModel = nullptr;
    const Matrix3x4 pose = heightTestAt(1.63f, 0.35f, 1.71f), meshPose = heightTestAt(0, 0, 0);
    const ConvexHeightMeshPair pair{&cube, &pose, 0, &grid, &meshPose, 0};
    MinMaxBox bounds;
    bounds.set(1.2f, -0.1f, 1.3f, 2.1f, 0.8f, 2.2f);
    HeightTestContactSink sink;
    m_stream.reports.clear();
    EXPECT_FALSE(generateConvexHeightMeshContacts(pair, bounds, *m_context, sink));
    grid.data().collisionModel = model;
    EXPECT_TRUE(sink.contacts.empty());
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInternal);
}

TEST_F(ConvexHeightMeshContactsTest, APointInsideTheHullMeasuresToTheNearestFaceAlongTheDirection) {
    const ConvexHullData& cube = cookHull(heightTestCube(0.5f));
    const Matrix3x4 pose = heightTestAt(10.0f, 0.0f, 0.0f);
    struct Row {
        Vector3 point, direction;
        bool inside;
        float separation;
    };
    const Row rows[] = {
        {{10.0f, 0.2f, 0.0f}, {0, 1, 0}, true, -0.7f},  // the bottom face lies 0.7 back along +y
        {{10.0f, 0.2f, 0.0f}, {0, -1, 0}, true, -0.3f}, // the top face 0.3 back along -y
        {{10.1f, -0.4f, 0.3f}, {0, 1, 0}, true, -0.1f},
        {{10.0f, 0.6f, 0.0f}, {0, 1, 0}, false, 0.0f}, // above the top face
        {{0.0f, 0.0f, 0.0f}, {0, 1, 0}, false, 0.0f},
    };
    for (const Row& row : rows) {
        float separation = 99.0f;
        ASSERT_EQ(pointInsideHullAlongDirection(row.point, &pose, row.direction, cube, separation),
                  row.inside);
        if (row.inside) {
            EXPECT_NEAR(separation, row.separation, 1e-5f);
        }
    }
}

} // namespace vireo::physicssdk::lowleveltest
