// Box contacts against height-surface meshes, on a flat 4 x 4 grid whose height axis is y: a table of box
// poses (level and turned about the height axis, sunk a little; a small box around one grid vertex that six
// triangles share) whose contacts equal the test's own list of sunk downward corners (over the triangle each
// lies over, by user index), grid vertices inside the box (once each, at the depth along the height
// direction to where they leave the box) and bottom-edge crossings of triangle edges; a box tilted so that
// a corner pointing up lies below the surface, which never reports that corner; each edge-flag bit keeping
// its triangle edge out of the edge contacts; a box over a single triangle and well inside its edges
// taking the single-triangle contacts (no materials, no features), and near an edge the full tests; a mesh
// without a height axis giving nothing; a mesh without collision data a code 4 report and nothing. The
// low level's box exit query is checked against a table of points and directions.
#include "physics-sdk/simulation/BoxHeightMeshContacts.h"
#include "MeshShapeTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/narrowphase/BoxExitQuery.h"
#include "physics-sdk/simulation/BoxShape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

struct BoxMeshSeenContact {
    ShapeCore* first;
    ShapeCore* second;
    float separation;
    Vector3 point;
    Vector3 normal;
    uint16_t firstMaterial;
    uint16_t secondMaterial;
    int32_t firstFeature;
    int32_t secondFeature;
};

class BoxMeshRecordingSink final : public MeshContactSink {
public:
    void addContact(ShapeCore* first, ShapeCore* second, float separation, const Vector3& point,
                    const Vector3& normal, uint16_t firstMaterial, uint16_t secondMaterial,
                    int32_t firstFeature, int32_t secondFeature) override {
        contacts.push_back(BoxMeshSeenContact{first, second, separation, point, normal, firstMaterial,
                                              secondMaterial, firstFeature, secondFeature});
    }
    std::vector<BoxMeshSeenContact> contacts;
};

// A contact the test expects: separation, point and (for corners) the user triangle index.
struct ExpectedBoxContact {
    const char* what;
    double separation;
    DoubleVector point;
    int32_t triangle; // -1: any
};

// The box as the test models it: centre, half extents and its three axes (world).
struct BoxModel {
    DoubleVector centre;
    DoubleVector half;
    DoubleVector axes[3];

    DoubleVector corner(int i) const {
        DoubleVector p = centre;
        for (int k = 0; k < 3; ++k) {
            const double s = (i >> k & 1) != 0 ? 1.0 : -1.0;
            p = p + axes[k] * (s * coordinate(half, k));
        }
        return p;
    }
    DoubleVector cornerDirection(int i) const {
        DoubleVector d{0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            d = d + axes[k] * ((i >> k & 1) != 0 ? 1.0 : -1.0);
        }
        return d;
    }
    static double coordinate(DoubleVector v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
    // The box coordinates of a world point.
    DoubleVector local(DoubleVector p) const {
        const DoubleVector d = p - centre;
        return DoubleVector{dotD(d, axes[0]), dotD(d, axes[1]), dotD(d, axes[2])};
    }
    bool strictlyInside(DoubleVector p) const {
        const DoubleVector q = local(p);
        for (int k = 0; k < 3; ++k) {
            if (!(std::fabs(coordinate(q, k)) < coordinate(half, k))) {
                return false;
            }
        }
        return true;
    }
    // How far a point inside goes along -y before it leaves the box (the slab exits).
    double exitDownwards(DoubleVector p) const {
        const DoubleVector q = local(p);
        double best = 1e30;
        for (int k = 0; k < 3; ++k) {
            const double d = -axes[k].y;
            if (d == 0.0) {
                continue;
            }
            const double t = ((d > 0 ? coordinate(half, k) : -coordinate(half, k)) - coordinate(q, k)) / d;
            best = std::min(best, t);
        }
        return best;
    }
};

// Plan crossing of p0-p1 (strictly inside) with a-b (ends included): the parameter along p0-p1.
std::optional<double> planCrossing(DoubleVector p0, DoubleVector p1, DoubleVector a, DoubleVector b) {
    const double rx = p1.x - p0.x, rz = p1.z - p0.z, sx = b.x - a.x, sz = b.z - a.z;
    const double denominator = rx * sz - rz * sx;
    if (denominator == 0.0) {
        return std::nullopt;
    }
    const double qx = a.x - p0.x, qz = a.z - p0.z;
    const double u = (qx * sz - qz * sx) / denominator;
    const double v = (qx * rz - qz * rx) / denominator;
    if (!(u > 0.0 && u < 1.0 && v >= 0.0 && v <= 1.0)) {
        return std::nullopt;
    }
    return u;
}

// Strictly inside the triangle in the x-z plan.
bool insideInPlan(DoubleVector p, const DoubleVector (&t)[3]) {
    double sides[3];
    for (int k = 0; k < 3; ++k) {
        const DoubleVector a = t[k], b = t[(k + 1) % 3];
        sides[k] = (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
    }
    return (sides[0] > 0 && sides[1] > 0 && sides[2] > 0) || (sides[0] < 0 && sides[1] < 0 && sides[2] < 0);
}

// The grid's surface height in the world, and where it lies.
constexpr float kSurface = 0.5f;
const Vector3 kGridOrigin{-2.0f, kSurface, -2.0f};
constexpr uint16_t kBoxMaterial = 9;
constexpr uint16_t kMeshMaterial = 3; // meshRecord's

class BoxHeightMeshContactsTest : public MeshShapeTestScene {
protected:
    BoxShape* boxAt(const Vector3& centre, const Vector3& half, const Quaternion& turn) {
        ShapeCreationRecord record;
        record.localPosition = centre;
        record.localOrientation = turn;
        record.materialIndex = kBoxMaterial;
        return makeShape<BoxShape>(record, nullptr, half);
    }
    static BoxModel modelOf(BoxShape& box) {
        BoxModel m;
        const Matrix3x4& pose = *box.getGlobalPose();
        m.centre = toDouble(pose.translation);
        m.half = toDouble(box.getDimensions());
        for (int k = 0; k < 3; ++k) {
            Vector3 axis;
            pose.rotation.columnInto(k, axis);
            m.axes[k] = toDouble(axis);
        }
        return m;
    }
    // The flat grid cooked as a height surface (or without a height axis), placed at kGridOrigin.
    TriangleMeshShape* grid(uint32_t heightAxis = 1) {
        TriangleMesh* mesh = cookMesh(meshTestGrid(4, nullptr), heightAxis);
        EXPECT_NE(mesh, nullptr);
        return mesh != nullptr ? meshShape(mesh, kGridOrigin) : nullptr;
    }
    static void setAllTriangleFlags(TriangleMeshShape& mesh, uint8_t flags) {
        TriangleMeshData& data = mesh.getMeshData()->data();
        ASSERT_NE(data.triangleFlags, nullptr);
        std::fill(data.triangleFlags, data.triangleFlags + data.triangleCount, flags);
    }
    // The corners the test expects: below the surface, pointing down, strictly over a triangle.
    static std::vector<ExpectedBoxContact> expectedCorners(TriangleMeshShape& mesh, const BoxModel& box) {
        std::vector<ExpectedBoxContact> out;
        const uint32_t count = mesh.meshData().triangleCount;
        for (int i = 0; i < 8; ++i) {
            const DoubleVector c = box.corner(i);
            if (!(box.cornerDirection(i).y < 0.0) || !(c.y < kSurface)) {
                continue;
            }
            for (uint32_t t = 0; t < count; ++t) {
                DoubleVector v[3];
                worldCornersD(mesh, t, v);
                if (insideInPlan(c, v)) {
                    out.push_back(ExpectedBoxContact{"corner", c.y - kSurface, c,
                                                     static_cast<int32_t>(mesh.userTriangleIndex(t))});
                }
            }
        }
        return out;
    }
    // The grid vertices strictly inside the box, each once.
    static std::vector<ExpectedBoxContact> expectedVertices(TriangleMeshShape& mesh, const BoxModel& box) {
        std::vector<ExpectedBoxContact> out;
        const TriangleMeshData& data = mesh.meshData();
        for (uint32_t i = 0; i < data.vertexCount; ++i) {
            const DoubleVector v = toDouble(data.vertices[i]) + toDouble(kGridOrigin);
            if (box.strictlyInside(v)) {
                const double depth = box.exitDownwards(v);
                out.push_back(ExpectedBoxContact{"vertex", -depth, v - DoubleVector{0, depth, 0}, -1});
            }
        }
        return out;
    }
    // Every crossing in plan of a lengthened non-vertical box edge with a triangle edge that lies above
    // it, once per triangle; skip[k] keeps triangle edge k (vertex k to k + 1) out.
    static std::vector<ExpectedBoxContact> expectedEdges(TriangleMeshShape& mesh, const BoxModel& box,
                                                         const std::array<bool, 3>& skip) {
        static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        std::vector<ExpectedBoxContact> out;
        const uint32_t count = mesh.meshData().triangleCount;
        for (const auto& e : kEdges) {
            DoubleVector p0 = box.corner(e[0]);
            DoubleVector p1 = box.corner(e[1]);
            const DoubleVector along = p1 - p0;
            const double length = std::sqrt(dotD(along, along));
            if (std::hypot(along.x, along.z) < 1e-9 * length) {
                continue;
            }
            p0 = p0 - along * (kBoxMeshEdgeExtension / length);
            p1 = p1 + along * (kBoxMeshEdgeExtension / length);
            for (uint32_t t = 0; t < count; ++t) {
                DoubleVector v[3];
                worldCornersD(mesh, t, v);
                for (int k = 0; k < 3; ++k) {
                    if (skip[k]) {
                        continue;
                    }
                    const std::optional<double> u = planCrossing(p0, p1, v[k], v[(k + 1) % 3]);
                    if (!u) {
                        continue;
                    }
                    const DoubleVector p = p0 + (p1 - p0) * *u;
                    const double travel = kSurface - p.y;
                    if (travel >= 0.0) {
                        out.push_back(ExpectedBoxContact{"edge", -travel, p, static_cast<int32_t>(t)});
                    }
                }
            }
        }
        return out;
    }
    // Each expected contact matched by its own reported one (separation, point, normal up).
    static void expectSameContacts(const std::vector<ExpectedBoxContact>& expected,
                                   const std::vector<BoxMeshSeenContact>& seen, const char* row) {
        EXPECT_EQ(seen.size(), expected.size()) << row;
        std::vector<bool> used(seen.size(), false);
        for (const ExpectedBoxContact& e : expected) {
            bool found = false;
            for (size_t i = 0; i < seen.size() && !found; ++i) {
                const BoxMeshSeenContact& s = seen[i];
                const DoubleVector d = toDouble(s.point) - e.point;
                if (!used[i] && std::fabs(s.separation - e.separation) < 1e-4 && dotD(d, d) < 1e-8 &&
                    std::fabs(s.normal.y - 1.0f) < 1e-4f &&
                    (e.triangle < 0 || std::string(e.what) == "edge" || s.secondFeature == e.triangle)) {
                    used[i] = true;
                    found = true;
                }
            }
            EXPECT_TRUE(found) << row << ": no " << e.what << " contact at (" << e.point.x << ", "
                               << e.point.y << ", " << e.point.z << ") separation " << e.separation;
        }
    }
    MeshContactContext& context() {
        if (!m_context) {
            m_context = std::make_unique<MeshContactContext>();
        }
        return *m_context;
    }
    void TearDown() override {
        m_context.reset();
        MeshShapeTestScene::TearDown();
    }

private:
    std::unique_ptr<MeshContactContext> m_context;
};

struct BoxPoseCase {
    const char* name;
    Vector3 centre;
    Vector3 half;
    double yaw; // about the height axis
};

class BoxHeightMeshPoseTest : public BoxHeightMeshContactsTest,
                              public testing::WithParamInterface<BoxPoseCase> {};

TEST_P(BoxHeightMeshPoseTest, TheContactsAreTheSunkCornersTheVerticesInsideAndTheEdgeCrossings) {
    const BoxPoseCase& c = GetParam();
    TriangleMeshShape* mesh = grid();
    ASSERT_NE(mesh, nullptr);
    // The cooker keeps the flat grid's inner edges out; here every edge takes part.
    setAllTriangleFlags(*mesh, 0);
    BoxShape* box = boxAt(c.centre, c.half, axisAngle(0, 1, 0, c.yaw));
    const BoxModel model = modelOf(*box);
    std::vector<ExpectedBoxContact> expected = expectedCorners(*mesh, model);
    const std::vector<ExpectedBoxContact> vertices = expectedVertices(*mesh, model);
    const std::vector<ExpectedBoxContact> edges = expectedEdges(*mesh, model, {false, false, false});
    ASSERT_FALSE(vertices.empty()) << c.name;
    ASSERT_FALSE(edges.empty()) << c.name;
    expected.insert(expected.end(), vertices.begin(), vertices.end());
    expected.insert(expected.end(), edges.begin(), edges.end());

    BoxMeshRecordingSink sink;
    generateBoxHeightMeshContacts(*box, *mesh, sink, context());
    expectSameContacts(expected, sink.contacts, c.name);
    const uint32_t triangles = mesh->meshData().triangleCount;
    for (const BoxMeshSeenContact& s : sink.contacts) {
        EXPECT_EQ(s.first, box);
        EXPECT_EQ(s.second, mesh);
        EXPECT_EQ(s.firstMaterial, kBoxMaterial);
        EXPECT_EQ(s.secondMaterial, kMeshMaterial);
        EXPECT_EQ(s.firstFeature, kMeshContactNoFeature);
        EXPECT_GE(s.secondFeature, 0);
        EXPECT_LT(s.secondFeature, static_cast<int32_t>(triangles));
    }
    // The stamps start afresh with each call: the same call again gives the same contacts.
    BoxMeshRecordingSink again;
    generateBoxHeightMeshContacts(*box, *mesh, again, context());
    EXPECT_EQ(again.contacts.size(), sink.contacts.size()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Poses, BoxHeightMeshPoseTest,
    testing::Values(BoxPoseCase{"LevelSunkAHair", Vector3{0.17f, kSurface + 0.25f, -0.23f},
                                Vector3{0.6f, 0.3f, 0.4f}, 0.0},
                    BoxPoseCase{"TurnedAboutTheHeightAxis", Vector3{0.31f, kSurface + 0.13f, 0.12f},
                                Vector3{0.7f, 0.2f, 0.5f}, 0.5},
                    // Around the grid vertex (1, -1), which six triangles share: one vertex contact.
                    BoxPoseCase{"SmallAroundOneSharedVertex", Vector3{1.02f, kSurface + 0.07f, -0.97f},
                                Vector3{0.15f, 0.1f, 0.15f}, 0.2}),
    [](const testing::TestParamInfo<BoxPoseCase>& info) { return info.param.name; });

// Tilted 30 degrees about z and sunk: one corner pair points up yet lies below the surface; only the
// corners that point down are reported.
TEST_F(BoxHeightMeshContactsTest, ACornerPointingUpIsNeverReportedEvenBelowTheSurface) {
    TriangleMeshShape* mesh = grid();
    ASSERT_NE(mesh, nullptr);
    BoxShape* box = boxAt(Vector3{0.4f, kSurface - 0.3f, 0.35f}, Vector3{0.5f, 0.5f, 0.5f},
                          axisAngle(0, 0, 1, M_PI / 6.0));
    const BoxModel model = modelOf(*box);
    int upAndBelow = 0;
    for (int i = 0; i < 8; ++i) {
        upAndBelow += model.cornerDirection(i).y > 0.0 && model.corner(i).y < kSurface ? 1 : 0;
    }
    ASSERT_EQ(upAndBelow, 2);
    const std::vector<ExpectedBoxContact> corners = expectedCorners(*mesh, model);
    ASSERT_EQ(corners.size(), 4u);

    BoxMeshRecordingSink sink;
    generateBoxHeightMeshContacts(*box, *mesh, sink, context());
    std::vector<BoxMeshSeenContact> atCorners;
    for (const BoxMeshSeenContact& s : sink.contacts) {
        for (int i = 0; i < 8; ++i) {
            const DoubleVector d = toDouble(s.point) - model.corner(i);
            if (dotD(d, d) < 1e-10) {
                atCorners.push_back(s);
            }
        }
    }
    expectSameContacts(corners, atCorners, "tilted");
}

// The stored flag bits 0x01, 0x04 and 0x02 keep triangle edges 0-1, 1-2 and 2-0 out of the edge contacts;
// the corner and vertex contacts stay.
TEST_F(BoxHeightMeshContactsTest, EachEdgeFlagBitKeepsItsTriangleEdgeOutOfTheEdgeContacts) {
    struct Row {
        const char* what;
        uint8_t stored;
        std::array<bool, 3> skip;
    };
    const Row rows[] = {
        {"no edge kept out", 0x00, {false, false, false}}, {"edge 0-1 kept out", 0x01, {true, false, false}},
        {"edge 1-2 kept out", 0x04, {false, true, false}}, {"edge 2-0 kept out", 0x02, {false, false, true}},
        {"every edge kept out", 0x07, {true, true, true}},
    };
    TriangleMeshShape* mesh = grid();
    ASSERT_NE(mesh, nullptr);
    BoxShape* box =
        boxAt(Vector3{0.31f, kSurface + 0.13f, 0.12f}, Vector3{0.7f, 0.2f, 0.5f}, axisAngle(0, 1, 0, 0.5));
    const BoxModel model = modelOf(*box);
    for (const Row& row : rows) {
        setAllTriangleFlags(*mesh, row.stored);
        std::vector<ExpectedBoxContact> expected = expectedCorners(*mesh, model);
        const std::vector<ExpectedBoxContact> vertices = expectedVertices(*mesh, model);
        const std::vector<ExpectedBoxContact> edges = expectedEdges(*mesh, model, row.skip);
        expected.insert(expected.end(), vertices.begin(), vertices.end());
        expected.insert(expected.end(), edges.begin(), edges.end());
        BoxMeshRecordingSink sink;
        generateBoxHeightMeshContacts(*box, *mesh, sink, context());
        expectSameContacts(expected, sink.contacts, row.what);
    }
}

// One triangle of side 4 (normal up): a box well inside its edges takes the single-triangle contacts,
// without materials or features; near an edge the full tests, with the box's and the triangle's.
TEST_F(BoxHeightMeshContactsTest, ABoxOverOneTriangleTakesTheSingleTriangleContactsOnlyWellInsideItsEdges) {
    MeshCookingInput one;
    one.vertices = {Vector3{0, 0, 0}, Vector3{0, 0, 4}, Vector3{4, 0, 0}};
    one.triangles = {0, 1, 2};
    TriangleMesh* cooked = cookMesh(one, 1);
    ASSERT_NE(cooked, nullptr);
    TriangleMeshShape* mesh = meshShape(cooked, Vector3{0, kSurface, 0});
    struct Row {
        const char* what;
        Vector3 centre;
        uint16_t firstMaterial;
        uint16_t secondMaterial;
        int32_t secondFeature;
    };
    // Half size 0.3: bounding radius 0.52. The first centre is 1 from the two short edges, the second 0.4
    // from the edge x = 0.
    const Row rows[] = {
        {"well inside", Vector3{1.0f, kSurface + 0.25f, 1.0f}, kMeshContactNoMaterial, kMeshContactNoMaterial,
         kMeshContactNoFeature},
        {"near an edge", Vector3{0.4f, kSurface + 0.25f, 1.0f}, kBoxMaterial, kMeshMaterial, 0},
    };
    for (const Row& row : rows) {
        BoxShape* box = boxAt(row.centre, Vector3{0.3f, 0.3f, 0.3f}, Quaternion{0, 0, 0, 1});
        BoxMeshRecordingSink sink;
        generateBoxHeightMeshContacts(*box, *mesh, sink, context());
        ASSERT_EQ(sink.contacts.size(), 4u) << row.what;
        for (const BoxMeshSeenContact& s : sink.contacts) {
            EXPECT_NEAR(s.separation, -0.05f, 1e-5f) << row.what;
            EXPECT_NEAR(s.point.y, kSurface - 0.05f, 1e-5f) << row.what;
            EXPECT_NEAR(s.normal.y, 1.0f, 1e-5f) << row.what;
            EXPECT_EQ(s.firstMaterial, row.firstMaterial) << row.what;
            EXPECT_EQ(s.secondMaterial, row.secondMaterial) << row.what;
            EXPECT_EQ(s.firstFeature, kMeshContactNoFeature) << row.what;
            EXPECT_EQ(s.secondFeature, row.secondFeature) << row.what;
        }
    }
}

TEST_F(BoxHeightMeshContactsTest, AMeshWithoutAHeightAxisGivesNoContacts) {
    TriangleMeshShape* mesh = grid(kHeightAxisNone);
    ASSERT_NE(mesh, nullptr);
    BoxShape* box =
        boxAt(Vector3{0.17f, kSurface + 0.25f, -0.23f}, Vector3{0.6f, 0.3f, 0.4f}, Quaternion{0, 0, 0, 1});
    BoxMeshRecordingSink sink;
    generateBoxHeightMeshContacts(*box, *mesh, sink, context());
    EXPECT_TRUE(sink.contacts.empty());
}

TEST_F(BoxHeightMeshContactsTest, AMeshWithoutCollisionDataIsReportedWithCodeFourAndGivesNothing) {
    TriangleMeshShape* mesh = grid();
    ASSERT_NE(mesh, nullptr);
    BoxShape* box =
        boxAt(Vector3{0.17f, kSurface + 0.25f, -0.23f}, Vector3{0.6f, 0.3f, 0.4f}, Quaternion{0, 0, 0, 1});
    TriangleMeshData& data = mesh->getMeshData()->data();
    MeshCollisionModel* model = data.collisionModel;
    data.collisionModel = nullptr;
    stream.reports.clear();
    BoxMeshRecordingSink sink;
    generateBoxHeightMeshContacts(*box, *mesh, sink, context());
    data.collisionModel = model;
    EXPECT_TRUE(sink.contacts.empty());
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInternal), 1u);
}

// ---- the low level's exit query ----

TEST(BoxExitQueryTest, APointInsideLeavesThroughTheFaceItsDirectionReachesFirst) {
    const Vector3 minimum{-1.0f, -0.5f, -2.0f};
    const Vector3 maximum{1.0f, 0.5f, 2.0f};
    const Plane up{{0.0f, 1.0f, 0.0f}, 0.0f};
    struct Row {
        const char* what;
        Vector3 point;
        Vector3 direction;
        Plane plane;
        int32_t face;
    };
    const Row rows[] = {
        {"straight down", {0.2f, 0.1f, 0.3f}, {0, -1, 0}, up, 3},
        {"down at a slant through the bottom", {0.0f, 0.0f, 0.0f}, {0.6f, -0.8f, 0.0f}, up, 3},
        {"down at a slant through the +x side", {0.9f, 0.3f, 0.0f}, {0.8f, -0.6f, 0.0f}, up, 0},
        {"down at a slant through the -z side", {0.0f, 0.4f, -1.9f}, {0.0f, -0.6f, -0.8f}, up, 5},
        {"a point on a face", {1.0f, 0.0f, 0.0f}, {0, -1, 0}, up, kBoxExitNone},
        {"a point outside", {0.0f, 0.7f, 0.0f}, {0, -1, 0}, up, kBoxExitNone},
        {"no direction", {0.0f, 0.0f, 0.0f}, {0, 0, 0}, up, kBoxExitNone},
        {"a direction out of the solid", {0.0f, 0.0f, 0.0f}, {0, 1, 0}, up, kBoxExitNone},
        {"a direction along the plane", {0.0f, 0.0f, 0.0f}, {1, 0, 0}, up, kBoxExitNone},
    };
    for (const Row& row : rows) {
        float depth = -7.0f;
        EXPECT_EQ(boxExitQuery(minimum, maximum, row.point, row.direction, row.plane, depth), row.face)
            << row.what;
        if (row.face == kBoxExitNone) {
            EXPECT_EQ(depth, -7.0f) << row.what;
            continue;
        }
        // The depth is the distance along the direction to the face's plane, worked out here.
        const int axis = row.face / 2;
        const float bound = row.face % 2 == 0 ? maximum[axis] : minimum[axis];
        const float length = row.direction.length();
        const float expected = (bound - row.point[axis]) / (row.direction[axis] / length);
        EXPECT_NEAR(depth, expected, 1e-5f) << row.what;
        // No other face is met sooner.
        for (int k = 0; k < 3; ++k) {
            const Vector3 at{row.point.x + row.direction.x / length * depth * 0.999f,
                             row.point.y + row.direction.y / length * depth * 0.999f,
                             row.point.z + row.direction.z / length * depth * 0.999f};
            EXPECT_GT(at[k], minimum[k]) << row.what;
            EXPECT_LT(at[k], maximum[k]) << row.what;
        }
    }
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
