// The triangle mesh shape: a two-triangle quad with a remap table reports the remapped face and the stored
// triangle, its material from the mesh's table, the face or smooth normal asked for, and a hit beyond the
// reach leaves its distance and reports nothing; vertical and slanted rays over a bumpy, turned and moved
// grid meet it where a brute-force loop over every triangle does (front faces only, both faces with the
// double-sided flag); the overlap tests equal brute-force distances to every triangle; the triangles under
// a box equal a brute-force plan test; getTriangle's corners through each transform choice and its edge
// flags and edge normals on a flat and a folded quad; the debug drawing's edges and normals; the bounds and
// bounding spheres; and the scene core making the kind through the installed constructor, refusing a record
// without a mesh.
#include "MeshShapeTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace vireo::physicssdk::geometrytest {
namespace {

// Adds nothing to the scene fixture; the two parameterised fixtures further down derive from it,
// so whatever it gains reaches their cases as well.
class TriangleMeshShapeTest : public MeshShapeTestScene {};

// Builds the unit quaternion from half the angle: the axis scaled by its sine, and w its cosine.
// The axis is normalised first, so callers may pass any length but not zero. For the axis (0, 1,
// 0) and the angle 0.9 the result is about (0, 0.435, 0, 0.900).
Quaternion meshTestTurn(float x, float y, float z, float angle) {
    Vector3 axis{x, y, z};
    axis.normalize();
    const float s = std::sin(0.5f * angle);
    return Quaternion{axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)};
}

// The stored triangle of the shape whose world triangle the vertical line through (x, z) crosses.
int32_t meshTestTriangleUnder(TriangleMeshShape& shape, double x, double z) {
    // Walks the triangles in stored order and returns the first one met, so on a shared edge the
    // lower index wins. The line starts at y = 10 and the last argument accepts either facing, so
    // the mesh must lie below that height.
    for (uint32_t t = 0; t < shape.meshData().triangleCount; ++t) {
        DoubleVector c[3];
        worldCornersD(shape, t, c);
        if (rayMeetsTriangleD(DoubleVector{x, 10.0, z}, DoubleVector{0, -1, 0}, c[0], c[1], c[2], true)) {
            return static_cast<int32_t>(t);
        }
    }
    // No triangle lies under the point. Callers must check for this before they use the result as
    // an index.
    return -1;
}

// The expected triangle comes from the double-precision search, so the indices, the distance and
// the point are all checked against something other than the shape's own ray code.
TEST_F(TriangleMeshShapeTest, AQuadWithARemapTableReportsTheRemappedFaceAndTheStoredTriangle) {
    MeshCookingInput quad = meshTestQuad();
    TriangleMesh* mesh = cookMesh(quad);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->data().triangleCount, 2u);
    TriangleMeshData& data = mesh->data();
    // The cooked mesh may or may not carry this table already, so it is allocated only when
    // absent; the material table below is treated alike.
    if (data.faceRemap == nullptr) {
        ASSERT_NE(data.allocateFaceRemap(), nullptr);
    }
    // These values differ from the stored indices 0 and 1 and from the material values, so a
    // result that mixes up stored triangle, remapped face and material cannot pass by chance.
    data.faceRemap[0] = 40;
    data.faceRemap[1] = 17;
    if (data.materialIndices == nullptr) {
        ASSERT_NE(data.allocateMaterialIndices(), nullptr);
    }
    data.materialIndices[0] = 11;
    data.materialIndices[1] = 12;
    TriangleMeshShape* shape = meshShape(mesh, Vector3{1, 0.5f, -1});
    // World x and z of each ray. The shape is moved by (1, 0.5, -1), so the first point, (1.3,
    // -0.6), is (0.3, 0.4) in the mesh's own plan.
    const float points[][2] = {{1.3f, -0.6f}, {2.7f, 0.6f}, {1.1f, 0.2f}, {2.9f, -0.9f}};
    std::set<uint32_t> stored;
    for (const auto& p : points) {
        const int32_t expected = meshTestTriangleUnder(*shape, p[0], p[1]);
        ASSERT_GE(expected, 0);
        RaycastHit hit;
        const Ray ray{Vector3{p[0], 3.0f, p[1]}, Vector3{0, -1, 0}};
        ASSERT_TRUE(shape->raycast(ray, 10.0f, kHitFaceNormal | kHitMaterial, hit, false));
        EXPECT_EQ(hit.meshTriangleIndex, static_cast<uint32_t>(expected));
        EXPECT_EQ(hit.faceIndex, data.faceRemap[expected]);
        EXPECT_EQ(hit.materialIndex, data.materialIndices[expected]);
        // The ray starts at y = 3 and the moved quad lies at y = 0.5, which leaves 2.5.
        EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);
        EXPECT_NEAR(hit.impactPoint.x, p[0], 1e-5f);
        EXPECT_NEAR(hit.impactPoint.y, 0.5f, 1e-5f);
        EXPECT_NEAR(hit.impactPoint.z, p[1], 1e-5f);
        EXPECT_NEAR(hit.impactNormal.y, 1.0f, 1e-6f);
        // The comparison is exact: the shape, impact, face index, distance and barycentric bits
        // are reported though the call did not ask for them, and no further bit may be set.
        EXPECT_EQ(hit.flags, kHitShape | kHitImpact | kHitFaceIndex | kHitDistance | kHitBarycentric |
                                 kHitFaceNormal | kHitMaterial);
        stored.insert(hit.meshTriangleIndex);
    }
    // The four points must reach both triangles between them, or one entry of each table would go
    // untested.
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(TriangleMeshShapeTest, AHitBeyondTheReachLeavesItsDistanceAndReportsNothing) {
    TriangleMeshShape* shape = meshShape(cookMesh(meshTestQuad()));
    RaycastHit hit;
    const Ray ray{Vector3{0.5f, 4.0f, 0.5f}, Vector3{0, -1, 0}};
    // The ray starts at y = 4 and may travel 3, so it ends at y = 1, short of the quad. The last
    // argument chooses between a first-hit and a nearest-hit cast, and both must respect the
    // reach.
    EXPECT_FALSE(shape->raycast(ray, 3.0f, 0, hit, true));
    EXPECT_FALSE(shape->raycast(ray, 3.0f, 0, hit, false));
    // A ray from below meets only back faces.
    const Ray below{Vector3{0.5f, -1.0f, 0.5f}, Vector3{0, 1, 0}};
    EXPECT_FALSE(shape->raycast(below, 10.0f, 0, hit, false));
}

TEST_F(TriangleMeshShapeTest, TheSmoothNormalBlendsTheVertexNormalsAndTheFaceNormalWinsOverIt) {
    MeshCookingInput folded = meshTestQuad();
    folded.vertices[3].y = 1.0f; // a bent quad: its vertex normals lean
    TriangleMeshShape* shape =
        meshShape(cookMesh(folded), Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, kSurfaceSmoothNormals);
    const TriangleMeshData& data = shape->meshData();
    ASSERT_NE(data.vertexNormals, nullptr);
    RaycastHit hit;
    const Ray ray{Vector3{1.5f, 5.0f, 1.2f}, Vector3{0, -1, 0}};
    ASSERT_TRUE(shape->raycast(ray, 10.0f, kHitSmoothNormal, hit, false));
    // The mask keeps just the normal bits, so this also proves that the face normal bit is not
    // set.
    EXPECT_EQ(hit.flags & kHitNormals, kHitSmoothNormal);
    const uint32_t* c = data.triangles + 3 * hit.meshTriangleIndex;
    // Barycentric weights in corner order: u belongs to corner 1, v to corner 2 and the remainder
    // to corner 0. With u = 0.2 and v = 0.3 corner 0 weighs 0.5. Swapping u and v would blend the
    // wrong vertices.
    const double w[3] = {1.0 - hit.u - hit.v, hit.u, hit.v};
    DoubleVector blended{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        blended = blended + toDouble(data.vertexNormals[c[k]]) * w[k];
    }
    // A weighted mean of unit vectors that differ is shorter than one, so it is brought back to
    // unit length before the comparison. The shape has the identity pose, so the mesh-space
    // normals can be compared with the world normal directly.
    blended = blended * (1.0 / std::sqrt(dotD(blended, blended)));
    EXPECT_NEAR(hit.impactNormal.x, blended.x, 1e-5);
    EXPECT_NEAR(hit.impactNormal.y, blended.y, 1e-5);
    EXPECT_NEAR(hit.impactNormal.z, blended.z, 1e-5);
    // The same hit record is used again, so the second cast must replace the normal bit left by
    // the first and not add to it.
    ASSERT_TRUE(shape->raycast(ray, 10.0f, kHitSmoothNormal | kHitFaceNormal, hit, false));
    EXPECT_EQ(hit.flags & kHitNormals, kHitFaceNormal);
    DoubleVector corners[3];
    worldCornersD(*shape, hit.meshTriangleIndex, corners);
    // The face normal follows from the winding of the corners, so its sign depends on their stored
    // order.
    DoubleVector face = crossD(corners[1] - corners[0], corners[2] - corners[0]);
    face = face * (1.0 / std::sqrt(dotD(face, face)));
    EXPECT_NEAR(hit.impactNormal.x, face.x, 1e-5);
    EXPECT_NEAR(hit.impactNormal.y, face.y, 1e-5);
    EXPECT_NEAR(hit.impactNormal.z, face.z, 1e-5);
}

struct MeshRayCase {
    // Becomes the suffix of the test's name, so it must be unique in its suite and made of letters
    // and digits.
    const char* name;
    uint32_t meshFlags;
    bool slanted;
};

class TriangleMeshRayTest : public TriangleMeshShapeTest, public testing::WithParamInterface<MeshRayCase> {};

// Compares each cast with the nearest hit of a double-precision loop, misses included. The grid is
// turned about a leaning axis as well as moved, so a mistake in taking the ray into mesh space
// would show.
TEST_P(TriangleMeshRayTest, RandomRaysMeetTheMeshWhereEveryTriangleSays) {
    const MeshRayCase& c = GetParam();
    // A fixed seed keeps the rays the same from run to run. The grid draws from this engine before
    // the rays do, so a change to the grid's size also changes every ray.
    std::mt19937 engine(17);
    TriangleMesh* mesh = cookMesh(meshTestGrid(10, &engine));
    ASSERT_NE(mesh, nullptr);
    TriangleMeshShape* shape =
        meshShape(mesh, Vector3{-3.0f, 1.0f, 2.0f}, meshTestTurn(0.2f, 1.0f, 0.1f, 0.7f), c.meshFlags);
    const bool bothSides = (c.meshFlags & kSurfaceDoubleSided) != 0;
    // Origins above (or below) the grid's own plan, so most rays meet it.
    std::uniform_real_distribution<float> across(0.5f, 9.5f);
    std::uniform_real_distribution<float> lean(-0.4f, 0.4f);
    int hits = 0;
    for (int i = 0; i < 100; ++i) {
        // Every third ray goes upwards, 33 of the 100, so the cases without the double-sided flag
        // also meet triangles from behind.
        const bool fromBelow = (i % 3) == 2;
        // A braced list is evaluated left to right, so the x lean is drawn before the z lean. The
        // vertical cases draw neither, and so get other origins than the slanted ones from the
        // same seed.
        Vector3 direction{c.slanted ? lean(engine) : 0.0f, fromBelow ? 1.0f : -1.0f,
                          c.slanted ? lean(engine) : 0.0f};
        direction.normalize();
        Vector3 origin;
        // The point is picked in the grid's own plan and carried into the world by the pose; its
        // height is then replaced, which keeps the origin over or under the turned grid. A slanted
        // ray can still drift off the edge: falling 7 with a lean of 0.4 shifts it by 2.8.
        shape->getGlobalPose()->transformPointInto(Vector3{across(engine), 0.0f, across(engine)}, origin);
        origin.y = fromBelow ? -6.0f : 8.0f;
        // Stays empty when no triangle is met, which is the expected miss.
        std::optional<double> nearest;
        uint32_t nearestTriangle = 0;
        for (uint32_t t = 0; t < shape->meshData().triangleCount; ++t) {
            DoubleVector w[3];
            worldCornersD(*shape, t, w);
            const auto d =
                rayMeetsTriangleD(toDouble(origin), toDouble(direction), w[0], w[1], w[2], bothSides);
            // The strict comparison keeps the lower index when two triangles are met at exactly
            // the same distance.
            if (d && (!nearest || *d < *nearest)) {
                nearest = d;
                nearestTriangle = t;
            }
        }
        RaycastHit hit;
        const bool found = shape->raycast(Ray{origin, direction}, 100.0f, 0, hit, false);
        ASSERT_EQ(found, nearest.has_value()) << i;
        if (!found) {
            continue;
        }
        ++hits;
        // The shape answers in floats and the loop in doubles, hence a tolerance and not equality.
        EXPECT_NEAR(hit.distance, *nearest, 1e-4) << i;
        const DoubleVector expectedPoint = toDouble(origin) + toDouble(direction) * *nearest;
        EXPECT_NEAR(hit.impactPoint.x, expectedPoint.x, 1e-4) << i;
        EXPECT_NEAR(hit.impactPoint.y, expectedPoint.y, 1e-4) << i;
        EXPECT_NEAR(hit.impactPoint.z, expectedPoint.z, 1e-4) << i;
        if (hit.meshTriangleIndex != nearestTriangle) {
            // Of triangles met at one distance (a shared edge) either may be named.
            DoubleVector w[3];
            worldCornersD(*shape, hit.meshTriangleIndex, w);
            // Facing is ignored here: it is enough that the triangle named by the shape is met by
            // this ray at the nearest distance.
            const auto d = rayMeetsTriangleD(toDouble(origin), toDouble(direction), w[0], w[1], w[2], true);
            ASSERT_TRUE(d.has_value()) << i;
            EXPECT_NEAR(*d, *nearest, 1e-4) << i;
        }
        // Any hit is a hit for a first-hit cast.
        RaycastHit any;
        EXPECT_TRUE(shape->raycast(Ray{origin, direction}, 100.0f, 0, any, true)) << i;
    }
    // Two searches that find nothing would agree on every ray, so a fair share of real hits is
    // required.
    EXPECT_GT(hits, 40);
}

INSTANTIATE_TEST_SUITE_P(Rays, TriangleMeshRayTest,
                         testing::Values(MeshRayCase{"VerticalFrontFaces", 0, false},
                                         MeshRayCase{"SlantedFrontFaces", 0, true},
                                         MeshRayCase{"VerticalBothFaces", kSurfaceDoubleSided, false},
                                         MeshRayCase{"SlantedBothFaces", kSurfaceDoubleSided, true}),
                         [](const testing::TestParamInfo<MeshRayCase>& info) { return info.param.name; });

// ---- overlaps ----

double meshTestPointDistance(TriangleMeshShape& shape, const Vector3& point) {
    // Squared distances are compared and the root is taken once at the end. The start value is
    // larger than any squared distance in these tests, so the first triangle replaces it.
    double best = 1e30;
    for (uint32_t t = 0; t < shape.meshData().triangleCount; ++t) {
        Vector3 w[3];
        shape.worldTriangle(t, w);
        best = std::min(best, static_cast<double>(
                                  distancePointTriangleSquared(point, w[0], w[1], w[2], nullptr, nullptr)));
    }
    return std::sqrt(best);
}

TEST_F(TriangleMeshShapeTest, TheSphereAndCapsuleOverlapsEqualTheDistancesToEveryTriangle) {
    std::mt19937 engine(5);
    TriangleMeshShape* shape = meshShape(cookMesh(meshTestGrid(6, &engine)), Vector3{0.5f, -0.2f, 0.0f},
                                         meshTestTurn(1, 0, 0, 0.3f));
    // Reaches one unit past either side of the six-cell grid, so some centres lie beyond its
    // border, where the nearest point is on an edge or a corner.
    std::uniform_real_distribution<float> across(-1.0f, 7.0f);
    std::uniform_real_distribution<float> height(-1.5f, 2.5f);
    std::uniform_real_distribution<float> size(0.1f, 1.0f);
    int overlaps = 0;
    int apart = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector3 centre{across(engine), height(engine), across(engine)};
        const float r = size(engine);
        const double distance = meshTestPointDistance(*shape, centre);
        // Near contact, float rounding may decide either way, so such samples are skipped: a
        // distance of 0.5004 with a radius of 0.5 is not judged.
        if (std::fabs(distance - r) < 1e-3) {
            continue;
        }
        const bool expected = distance < r;
        EXPECT_EQ(shape->overlapSphere(BoundingSphere{centre, r}), expected) << i;
        // A capsule of no length is the sphere.
        simulation::CapsuleVolume capsule{{centre, centre}, r};
        EXPECT_EQ(shape->overlapCapsule(capsule), expected) << i;
        (expected ? overlaps : apart) += 1;
    }
    // Both answers must occur often; otherwise a test that always said yes, or always no, could
    // pass.
    EXPECT_GT(overlaps, 30);
    EXPECT_GT(apart, 30);
}

// The 2D separating-axis test of a triangle and a rectangle in the x-z plan.
bool meshTestPlanOverlap(const DoubleVector (&t)[3], double x0, double z0, double x1, double z1) {
    const double rectangle[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    // The rectangle gives two axes and the triangle three, one for each edge. Height takes no
    // part, so this equals a box test only where the box is known to span the triangle's height.
    std::vector<std::pair<double, double>> axes = {{1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        const DoubleVector e = t[(k + 1) % 3] - t[k];
        // The perpendicular of the edge (e.x, e.z) in the plan. It needs no unit length, since
        // both shapes are projected on the same axis. An edge that is a point in plan gives a zero
        // axis, which can separate nothing.
        axes.emplace_back(-e.z, e.x);
    }
    for (const auto& axis : axes) {
        double tMin = 1e30, tMax = -1e30, rMin = 1e30, rMax = -1e30;
        for (int k = 0; k < 3; ++k) {
            const double p = t[k].x * axis.first + t[k].z * axis.second;
            tMin = std::min(tMin, p);
            tMax = std::max(tMax, p);
        }
        for (const auto& corner : rectangle) {
            const double p = corner[0] * axis.first + corner[1] * axis.second;
            rMin = std::min(rMin, p);
            rMax = std::max(rMax, p);
        }
        // One axis with a gap proves the shapes apart. Touching counts as overlap: with tMax = 2
        // and rMin = 2 neither comparison holds.
        if (tMax < rMin || rMax < tMin) {
            return false;
        }
    }
    return true;
}

// Gathers the reported indices in a set, so the order and the number of batches do not matter to
// the comparison, and an index reported twice counts once. The number of calls is kept apart, to
// prove that a miss reports nothing.
class RecordingMeshTriangleReport final : public MeshTriangleReport {
public:
    void reportTriangles(uint32_t count, const uint32_t* indices) override {
        calls += 1;
        triangles.insert(indices, indices + count);
    }
    int calls = 0;
    std::set<uint32_t> triangles;
};

TEST_F(TriangleMeshShapeTest, TheTrianglesUnderABoxEqualAPlanTestOfEveryTriangle) {
    TriangleMeshShape* shape = meshShape(cookMesh(meshTestGrid(8, nullptr)), Vector3{1.0f, 2.0f, -1.0f});
    std::mt19937 engine(8);
    std::uniform_real_distribution<float> corner(0.5f, 7.5f);
    std::uniform_real_distribution<float> extent(0.2f, 1.7f);
    for (int i = 0; i < 40; ++i) {
        // A world box standing across the flat grid (y = 2) whose plan avoids the grid lines by a margin.
        const Vector3 centre{corner(engine) + 1.0f + 0.013f, 2.0f, corner(engine) - 1.0f + 0.007f};
        // Half extents: the box spans y from 1.5 to 2.5, across the grid at 2, so the plan alone
        // decides which triangles it meets.
        const Vector3 extents{extent(engine), 0.5f, extent(engine)};
        OrientedBox box;
        box.set(centre, extents, Matrix3x3{}.setIdentity());
        std::set<uint32_t> expected;
        for (uint32_t t = 0; t < shape->meshData().triangleCount; ++t) {
            DoubleVector w[3];
            worldCornersD(*shape, t, w);
            if (meshTestPlanOverlap(w, centre.x - extents.x, centre.z - extents.z, centre.x + extents.x,
                                    centre.z + extents.z)) {
                expected.insert(t);
            }
        }
        RecordingMeshTriangleReport report;
        EXPECT_EQ(shape->overlapBoxTriangles(box, kBoxTrianglesWorldSpace, report), !expected.empty()) << i;
        EXPECT_EQ(report.triangles, expected) << i;
        EXPECT_EQ(shape->overlapOrientedBox(box), !expected.empty()) << i;
        RecordingMeshTriangleReport first;
        // Stopping at the first triangle must not change the answer, and any one of the expected
        // triangles will do, so membership is checked and not a particular index.
        EXPECT_EQ(shape->overlapBoxTriangles(box, kBoxTrianglesWorldSpace | kBoxTrianglesFirstOnly, first),
                  !expected.empty());
        if (!expected.empty()) {
            ASSERT_EQ(first.triangles.size(), 1u) << i;
            EXPECT_EQ(expected.count(*first.triangles.begin()), 1u) << i;
        }
    }
    // Away from the grid: no triangle and no report.
    OrientedBox far;
    // The box stands over the grid in plan but spans y from 8 to 10, so its height alone keeps it
    // clear.
    far.set(Vector3{4, 9, 4}, Vector3{1, 1, 1}, Matrix3x3{}.setIdentity());
    RecordingMeshTriangleReport none;
    EXPECT_FALSE(shape->overlapBoxTriangles(far, kBoxTrianglesWorldSpace, none));
    EXPECT_EQ(none.calls, 0);
}

// ---- triangles ----

TEST_F(TriangleMeshShapeTest, GetTriangleAppliesTheRotationOrTheTranslationAsAsked) {
    const Vector3 position{3, -1, 2};
    const Quaternion turn = meshTestTurn(0, 1, 0, 0.9f);
    TriangleMeshShape* shape = meshShape(cookMesh(meshTestQuad()), position, turn);
    const TriangleMeshData& data = shape->meshData();
    Matrix3x3 rotation;
    rotation.fromQuaternion(turn);
    // The two bits of the choice give the four cases: 0 neither, 1 moved, 2 turned, 3 both. Each
    // must work without the other, so moved does not imply turned.
    for (int choice = 0; choice < 4; ++choice) {
        const bool worldSpace = (choice & 1) != 0;
        const bool useRotation = (choice & 2) != 0;
        Vector3 corners[3];
        EXPECT_EQ(shape->getTriangle(1, corners, nullptr, nullptr, worldSpace, useRotation), 0u);
        for (int k = 0; k < 3; ++k) {
            // Triangle 1 takes entries 3 to 5 of the index list.
            Vector3 expected = data.vertices[data.triangles[3 + k]];
            if (useRotation) {
                Vector3 turned;
                rotation.transformInto(expected, turned);
                expected = turned;
            }
            // The position is added after the turn; the other way round, the rotation would swing
            // the position about the origin as well.
            if (worldSpace) {
                expected.addInPlace(position);
            }
            EXPECT_NEAR(corners[k].x, expected.x, 1e-5f) << choice;
            EXPECT_NEAR(corners[k].y, expected.y, 1e-5f) << choice;
            EXPECT_NEAR(corners[k].z, expected.z, 1e-5f) << choice;
        }
    }
}

struct EdgeCase {
    const char* name;
    float foldHeight; // the height of the quad's far corner: 0 flat, else folded along the diagonal
};

class TriangleMeshEdgeTest : public TriangleMeshShapeTest, public testing::WithParamInterface<EdgeCase> {};

// Slots 0, 1, 2 are the edges from corner 0 to 1, 1 to 2 and 0 to 2. An edge no other triangle shares is an
// open active edge (its normal the face's); the shared diagonal is active only when the quad is folded to a
// (convex) ridge, and its normal is then the mean of the two faces' normals.
TEST_P(TriangleMeshEdgeTest, EdgeFlagsAndNormalsFollowTheNeighbours) {
    MeshCookingInput quad = meshTestQuad();
    quad.vertices[3].y = GetParam().foldHeight;
    TriangleMeshShape* shape = meshShape(cookMesh(quad), Vector3{0, 1, 0});
    const TriangleMeshData& data = shape->meshData();
    ASSERT_EQ(data.triangleCount, 2u);
    const bool folded = GetParam().foldHeight != 0.0f;
    // Corner pairs in slot order. The last slot joins corners 0 and 2, and the flag bits and
    // normals below use the same numbering.
    const int slotCorners[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (uint32_t t = 0; t < 2; ++t) {
        Vector3 corners[3];
        // No component of a unit normal can be 9, so a slot that was not written is recognisable.
        Vector3 edgeNormals[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
        // Starts with bits that no expected result has, so the call must overwrite the flags and
        // not merely add to them.
        uint32_t flags = 0xDEAD;
        shape->getTriangle(t, corners, edgeNormals, &flags, true, true);
        const uint32_t* mine = data.triangles + 3 * t;
        const uint32_t* other = data.triangles + 3 * (1 - t);
        const DoubleVector n = [&] {
            DoubleVector w[3];
            worldCornersD(*shape, t, w);
            DoubleVector f = crossD(w[1] - w[0], w[2] - w[0]);
            return f * (1.0 / std::sqrt(dotD(f, f)));
        }();
        DoubleVector otherNormal;
        {
            DoubleVector w[3];
            worldCornersD(*shape, 1 - t, w);
            otherNormal = crossD(w[1] - w[0], w[2] - w[0]);
            otherNormal = otherNormal * (1.0 / std::sqrt(dotD(otherNormal, otherNormal)));
        }
        uint32_t expectedFlags = 0;
        for (int slot = 0; slot < 3; ++slot) {
            const uint32_t a = mine[slotCorners[slot][0]];
            const uint32_t b = mine[slotCorners[slot][1]];
            // An edge is shared when both of its vertex indices occur in the other triangle. This
            // compares indices, not positions, so it relies on the two triangles using the same
            // vertices along the diagonal.
            const bool shared = std::count(other, other + 3, a) == 1 && std::count(other, other + 3, b) == 1;
            if (!shared) {
                // The low bit marks the slot active and the one four places higher marks it open;
                // slot 2 gives 0x04 | 0x40 = 0x44. If the diagonal is slot 2, the whole triangle
                // has 0x33 when flat and 0x37 when folded.
                expectedFlags |= (1u << slot) | (0x10u << slot);
                EXPECT_NEAR(edgeNormals[slot].x, n.x, 1e-5) << t << slot;
                EXPECT_NEAR(edgeNormals[slot].y, n.y, 1e-5) << t << slot;
                EXPECT_NEAR(edgeNormals[slot].z, n.z, 1e-5) << t << slot;
            } else if (folded) {
                expectedFlags |= 1u << slot;
                // The mean is not brought back to unit length, so an edge normal between two
                // tilted faces is shorter than one. Code that uses it as a direction must allow
                // for that.
                const DoubleVector mean = (n + otherNormal) * 0.5;
                EXPECT_NEAR(edgeNormals[slot].x, mean.x, 1e-5) << t << slot;
                EXPECT_NEAR(edgeNormals[slot].y, mean.y, 1e-5) << t << slot;
                EXPECT_NEAR(edgeNormals[slot].z, mean.z, 1e-5) << t << slot;
            } else {
                // An inactive edge leaves its slot alone.
                EXPECT_EQ(edgeNormals[slot].x, 9.0f) << t << slot;
            }
        }
        EXPECT_EQ(flags, expectedFlags) << t;
    }
}

// The sign of the fold matters: the lowered corner makes the diagonal a ridge, which is the fold
// the expected flags describe.
INSTANTIATE_TEST_SUITE_P(Quads, TriangleMeshEdgeTest,
                         testing::Values(EdgeCase{"Flat", 0.0f}, EdgeCase{"FoldedToARidge", -1.5f}),
                         [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// ---- bounds ----

TEST_F(TriangleMeshShapeTest, BoundsAndSpheresHoldEveryVertex) {
    std::mt19937 engine(3);
    TriangleMesh* mesh = cookMesh(meshTestGrid(5, &engine));
    const Vector3 position{2, -3, 1};
    const Quaternion turn = meshTestTurn(1, 1, 0, 1.1f);
    TriangleMeshShape* shape = meshShape(mesh, position, turn);
    const TriangleMeshData& data = shape->meshData();
    MinMaxBox local;
    shape->computeLocalBounds(local);
    BoundingSphere localSphere;
    shape->computeLocalSphere(localSphere);
    BoundingSphere worldSphere;
    shape->computeWorldSphere(worldSphere);
    MinMaxBox world;
    shape->computeWorldBounds(world);
    for (uint32_t v = 0; v < data.vertexCount; ++v) {
        const Vector3& p = data.vertices[v];
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(local.minimum[a], p[a] + 1e-6f);
            EXPECT_GE(local.maximum[a], p[a] - 1e-6f);
        }
        EXPECT_LE(std::sqrt(p.squaredDistanceTo(localSphere.centre)), localSphere.radius + 1e-5f);
        Vector3 q;
        shape->getGlobalPose()->transformPointInto(p, q);
        EXPECT_LE(std::sqrt(q.squaredDistanceTo(worldSphere.centre)), worldSphere.radius + 1e-5f);
        for (int a = 0; a < 3; ++a) {
            // The slack is wider than for the local bounds because the turn and the move add
            // rounding of their own.
            EXPECT_LE(world.minimum[a], q[a] + 1e-5f);
            EXPECT_GE(world.maximum[a], q[a] - 1e-5f);
        }
    }
    // A rigid pose moves the centre and leaves the radius untouched, so the two must be exactly
    // equal.
    EXPECT_EQ(worldSphere.radius, localSphere.radius);
}

// ---- drawing ----

class MeshTestRenderer final : public DebugRenderer {
public:
    void addLine(const Vector3& from, const Vector3& to, uint32_t colour) override {
        lines.push_back({from, to, colour});
    }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override {}
    size_t count(uint32_t colour) const {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                 [colour](const Line& l) { return l.colour == colour; }));
    }
    struct Line {
        Vector3 from, to;
        uint32_t colour;
    };
    std::vector<Line> lines;
};

// Outlines: three edges a triangle; active edges: each edge the triangle's flags mark (bits 3 to 5), in the
// outline's colour; face normals from the centroids and vertex normals from the vertices, each as long as
// its parameter times the drawing scale.
TEST_F(TriangleMeshShapeTest, TheMeshDrawsItsEdgesAndNormalsAsTheParametersAsk) {
    MeshCookingInput folded = meshTestQuad();
    folded.vertices[3].y = -1.0f;
    TriangleMesh* mesh = cookMesh(folded);
    ShapeCreationRecord record =
        meshRecord(mesh, Vector3{0, 2, 0}, Quaternion{0, 0, 0, 1}, kSurfaceSmoothNormals);
    // Set before the shape is made, since the record is what the shape is built from.
    record.shapeFlags = kShapeFlagVisualization;
    TriangleMeshShape* shape = makeShape<TriangleMeshShape>(record, nullptr);
    const TriangleMeshData& data = shape->meshData();
    ASSERT_TRUE(setSdkParameter(kSdkParameterVisualizationScale, 2.0f));
    MeshTestRenderer quiet;
    // With a scale but no feature turned on, nothing may be drawn.
    shape->drawDebug(quiet);
    EXPECT_TRUE(quiet.lines.empty()) << "the outline parameter is off";
    ASSERT_TRUE(setSdkParameter(kSdkParameterShapeOutlines, 1.0f));
    MeshTestRenderer outlines;
    shape->drawDebug(outlines);
    EXPECT_EQ(outlines.count(kMeshColourOutline), 3 * data.triangleCount);
    // The total equals the outline count, so no line of another colour was drawn.
    EXPECT_EQ(outlines.lines.size(), 3 * data.triangleCount);
    ASSERT_TRUE(setSdkParameter(kSdkParameterActiveEdges, 1.0f));
    ASSERT_TRUE(setSdkParameter(kSdkParameterFaceNormals, 0.25f));
    ASSERT_TRUE(setSdkParameter(kSdkParameterVertexNormals, 0.5f));
    MeshTestRenderer all;
    shape->drawDebug(all);
    size_t active = 0;
    for (uint32_t t = 0; t < data.triangleCount; ++t) {
        // The mask 0x38 is bits 3 to 5. The sum runs over triangles, so an edge marked in both of
        // its triangles counts twice, just as it is drawn twice.
        active += static_cast<size_t>(__builtin_popcount(data.triangleFlags[t] & 0x38u));
    }
    EXPECT_GT(active, 0u);
    // Active edges share the outline's colour and come on top of the outlines: if all six edge
    // slots of the two triangles were marked, the count would be 6 + 6 = 12.
    EXPECT_EQ(all.count(kMeshColourOutline), 3 * data.triangleCount + active);
    ASSERT_EQ(all.count(kMeshColourFaceNormal), data.triangleCount);
    ASSERT_EQ(all.count(kMeshColourVertexNormal), data.vertexCount);
    for (const auto& line : all.lines) {
        if (line.colour == kMeshColourFaceNormal || line.colour == kMeshColourVertexNormal) {
            // Parameter times scale: 0.25 * 2 = 0.5 for the face normals and 0.5 * 2 = 1 for the
            // vertex normals.
            const float expected = line.colour == kMeshColourFaceNormal ? 0.5f : 1.0f;
            EXPECT_NEAR(std::sqrt(line.to.squaredDistanceTo(line.from)), expected, 1e-5f);
        }
    }
    // The parameters belong to no shape or scene, so they are set back to zero to keep later tests
    // from drawing with them.
    for (uint32_t parameter : {kSdkParameterShapeOutlines, kSdkParameterActiveEdges, kSdkParameterFaceNormals,
                               kSdkParameterVertexNormals, kSdkParameterVisualizationScale}) {
        setSdkParameter(parameter, 0.0f);
    }
}

// ---- the scene core ----

TEST_F(TriangleMeshShapeTest, TheSceneCoreMakesTheKindAndRefusesARecordWithoutAMesh) {
    makeStepScene(Vector3{0, -9.81f, 0});
    TriangleMesh* mesh = cookMesh(meshTestQuad());
    TriangleMeshShape* shape = staticMeshShape(mesh);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getKind(), static_cast<uint32_t>(kShapeTriangleMesh));
    EXPECT_EQ(shape->getMeshData(), mesh);
    EXPECT_NE(meshDispatchDataOf(*shape), nullptr);
    // The count is taken beforehand, so that the check below sees just the report made by the
    // refused record.
    const size_t before = reportsWithCode(kPhysicsErrorInvalidParameter);
    ShapeCreationRecord bare = meshRecord(nullptr);
    // The refusal is a null result with exactly one invalid-parameter report, so a caller has to
    // check the pointer.
    EXPECT_EQ(stepScene->createShape(bare), nullptr);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), before + 1);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
