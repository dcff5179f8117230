// The convex mesh shape (kind 5), made by the scene core's shape creation over a cooked hull loaded by the
// convex mesh core: its low-level geometry (kind 6 over the core's record, the flag bit) and the refusal of
// unloaded mesh data; world bounds and sphere against the placed hull; raycasts from 300 random rays against
// a brute-force ray-triangle loop over the placed hull's outward triangles (distance, triangle, barycentric
// impact, the normals asked for, the face normal winning over the smooth one, nothing within a shorter
// reach); the sphere, box and capsule overlap tests against brute-force distances and a
// separating-axis test (a point-sized sphere inside answers through the plane test alone); and the debug
// drawing of outlines, face normals and vertex normals; box and capsule sweeps against a cooked box hull
// equal to those against a box shape of the same box (the shape's own and the scene's); and, stepped, a
// cooked cube body coming to rest on a static box and a box body on a static cooked slab.
#include "physics-sdk/simulation/ConvexShape.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/SceneStepTestScene.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/SceneQueries.h"
#include "support/PhysicsByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// The vector helpers here are the test's own, so expected values do not lean on the maths that the
// shape under test uses.
Vector3 convexTestSub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
// Right-handed product: for a triangle a, b, c the cross of b - a with c - a points to the side
// from which the corners run counter-clockwise. The ray cull and the expected face normals both
// depend on this sign.
Vector3 convexTestCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float convexTestDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Adds b scaled by s, not b alone. With a ray's origin, its unit direction and a distance it gives
// the impact point, and with s = -1 it subtracts.
Vector3 convexTestAdd(const Vector3& a, const Vector3& b, float s) {
    return Vector3{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}
// The vector must not be zero, as the length is a divisor. Callers with random input either bound
// the length from below or keep one component fixed at 1.
Vector3 convexTestUnit(const Vector3& v) {
    const float length = std::sqrt(convexTestDot(v, v));
    return Vector3{v.x / length, v.y / length, v.z / length};
}

// The closest point of the triangle to p (the region analysis of a point against a triangle).
Vector3 convexTestClosestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 ab = convexTestSub(b, a), ac = convexTestSub(c, a), ap = convexTestSub(p, a);
    // The dots d1 to d6 are the projections of p on ab and ac, measured from a, b and c in turn.
    // The corner regions are tested first, then the edges, so the last return is reached when p
    // projects inside the triangle.
    const float d1 = convexTestDot(ab, ap), d2 = convexTestDot(ac, ap);
    if (d1 <= 0 && d2 <= 0) {
        return a;
    }
    const Vector3 bp = convexTestSub(p, b);
    const float d3 = convexTestDot(ab, bp), d4 = convexTestDot(ac, bp);
    if (d3 >= 0 && d4 <= d3) {
        return b;
    }
    // vc is the unscaled barycentric weight of c; at or below zero, p lies beyond edge ab. Take a
    // = (0,0,0), b = (1,0,0), c = (0,1,0), p = (0.5,-1,0): d1 = 0.5, d2 = -1, d3 = -0.5, d4 = -1,
    // so vc = -1. The step along ab is 0.5 / (0.5 + 0.5), which gives (0.5,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        // d1 - d3 equals the squared length of ab, so the quotient is the fraction of the way from
        // a to b.
        return convexTestAdd(a, ab, d1 / (d1 - d3));
    }
    const Vector3 cp = convexTestSub(p, c);
    const float d5 = convexTestDot(ab, cp), d6 = convexTestDot(ac, cp);
    if (d6 >= 0 && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        return convexTestAdd(a, ac, d2 / (d2 - d6));
    }
    // Both differences are projections on the edge from b to c, one from each end, and their sum
    // is that edge's squared length. The fraction therefore runs from 0 at b to 1 at c.
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        return convexTestAdd(b, convexTestSub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    // Dividing by the sum turns the three weights into barycentric ones. For the same triangle and
    // p = (0.25,0.25,1), va = 0.5 and vb = vc = 0.25, which gives (0.25,0.25,0), the foot of the
    // perpendicular.
    const float denominator = 1.0f / (va + vb + vc);
    return convexTestAdd(convexTestAdd(a, ab, vb * denominator), ac, vc * denominator);
}

// The hull placed in the world: its vertices, its outward triangles and its polygon planes.
struct PlacedHull {
    // All of this is copied at construction, so it does not follow a later change of pose.
    // Triangles and edges hold indices into vertices, while normals and offsets run in parallel,
    // one entry per hull polygon.
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<Vector3> normals;
    std::vector<float> offsets;
    std::vector<std::pair<uint32_t, uint32_t>> edges;

    PlacedHull(const ConvexHullData& hull, const Matrix3x4& pose) {
        // The vertices must be placed before the planes are built, because each plane offset is
        // taken from a placed corner.
        for (uint32_t v = 0; v < hull.vertexCount; ++v) {
            Vector3 w;
            pose.transformPointInto(hull.vertices[v], w);
            vertices.push_back(w);
        }
        triangles.assign(hull.triangles, hull.triangles + 3 * hull.triangleCount);
        for (uint32_t i = 0; i < hull.polygonCount; ++i) {
            const HullPolygon& polygon = hull.polygons[i];
            const Vector3& a = vertices[polygon.corners[0]];
            Vector3 n;
            // A normal is a direction, so it gets the rotation without the translation. The offset
            // is worked out anew from a world corner: with normal (0,1,0) and a corner at y = 2 it
            // is -2, and a point at y = 3 then measures +1.
            pose.rotation.transformInto(polygon.plane.normal, n);
            normals.push_back(n);
            offsets.push_back(-convexTestDot(n, a));
        }
        for (uint32_t e = 0; e < hull.edgeCount; ++e) {
            edges.emplace_back(hull.edgeVertexPairs[2 * e], hull.edgeVertexPairs[2 * e + 1]);
        }
    }
    // The largest signed plane distance: negative inside.
    float planeDepth(const Vector3& p) const {
        // A point is inside a convex solid when it is behind every face plane, so the largest
        // signed distance decides. Outside, this value can fall short of the true distance: for a
        // cube of half size 1 the point (2,2,0) gives 1, although the nearest edge is 1.41 away.
        // That is why distance() goes on to the triangles.
        float worst = -1e30f;
        for (size_t i = 0; i < normals.size(); ++i) {
            worst = std::max(worst, convexTestDot(normals[i], p) + offsets[i]);
        }
        return worst;
    }
    // The distance of the point from the solid hull.
    float distance(const Vector3& p) const {
        // The hull counts as solid. Without this exit a point deep inside would get its distance
        // to the surface, and a small sphere there would be expected to miss.
        if (planeDepth(p) <= 0.0f) {
            return 0.0f;
        }
        float best = 1e30f;
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const Vector3 q = convexTestClosestOnTriangle(
                p, vertices[triangles[t]], vertices[triangles[t + 1]], vertices[triangles[t + 2]]);
            const Vector3 d = convexTestSub(p, q);
            best = std::min(best, std::sqrt(convexTestDot(d, d)));
        }
        return best;
    }
};

// The other fields mean something when hit is true. u and v are the weights of the triangle's
// second and third corners, and the first corner has 1 - u - v.
struct ExpectedRayHit {
    bool hit = false;
    uint32_t triangle = 0;
    float distance = 0.0f, u = 0.0f, v = 0.0f;
};

// The nearest outward-facing triangle the ray enters (Moller-Trumbore), in double precision.
ExpectedRayHit convexTestCastRay(const PlacedHull& hull, const Vector3& origin, const Vector3& direction) {
    ExpectedRayHit best;
    for (size_t t = 0; t < hull.triangles.size(); t += 3) {
        const Vector3& a = hull.vertices[hull.triangles[t]];
        const Vector3& b = hull.vertices[hull.triangles[t + 1]];
        const Vector3& c = hull.vertices[hull.triangles[t + 2]];
        const Vector3 e1 = convexTestSub(b, a), e2 = convexTestSub(c, a);
        // Skips triangles that face away from the ray or lie edge-on to it. Apart from rounding,
        // det below is the negative of this dot product, so it is positive for the triangles that
        // remain and can be divided by.
        if (convexTestDot(convexTestCross(e1, e2), direction) >= 0.0f) {
            continue;
        }
        const Vector3 p = convexTestCross(direction, e2);
        const double det = convexTestDot(e1, p);
        const Vector3 s = convexTestSub(origin, a);
        const double u = convexTestDot(s, p) / det;
        const Vector3 q = convexTestCross(s, e1);
        const double v = convexTestDot(direction, q) / det;
        const double distance = convexTestDot(e2, q) / det;
        // The first three conditions reject points outside the triangle, the last one planes
        // behind the origin. Points exactly on an edge are accepted, so neighbouring triangles can
        // both report the same distance.
        if (u < 0 || v < 0 || u + v > 1 || distance < 0) {
            continue;
        }
        // The strict comparison keeps the earlier triangle on a tie. The raycast test leaves out
        // rays that close to an edge, so its expected index does not depend on this order.
        if (!best.hit || distance < best.distance) {
            best = ExpectedRayHit{true, uint32_t(t / 3), float(distance), float(u), float(v)};
        }
    }
    return best;
}

// Hands over points without triangles and asks the cooker to build the hull. The description
// borrows the vector's storage, so points must stay alive during the call. A failed cook is
// recorded by EXPECT, because the fatal ASSERT form cannot be used in a function that returns a
// value.
std::vector<uint8_t> convexTestCook(const std::vector<Vector3>& points) {
    MeshDescription d;
    d.vertexCount = static_cast<uint32_t>(points.size());
    d.pointStride = sizeof(Vector3);
    d.points = points.data();
    d.flags = kConvexFlagComputeHull;
    PhysicsByteStream stream;
    EXPECT_TRUE(cookConvexMesh(d, stream));
    return stream.bytes;
}

// Counts what the shape draws, by colour.
class ConvexTestRenderer final : public DebugRenderer {
public:
    // The end points are dropped and the colour kept, which is enough to tell outlines from
    // normals. Circles are ignored and so never enter a count.
    void addLine(const Vector3&, const Vector3&, uint32_t colour) override { lines.push_back(colour); }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override {}
    size_t count(uint32_t colour) const { return size_t(std::count(lines.begin(), lines.end(), colour)); }
    std::vector<uint32_t> lines;
};

// Axis and angle to a quaternion in x, y, z, w order, through the half angle: a turn of pi about z
// gives (0,0,1,0). The axis may have any length but zero.
Quaternion convexTestTurn(const Vector3& axis, float angle) {
    const Vector3 k = convexTestUnit(axis);
    const float s = std::sin(angle * 0.5f);
    return Quaternion{k.x * s, k.y * s, k.z * s, std::cos(angle * 0.5f)};
}

} // namespace

class ConvexShapeTest : public SceneStepTestScene {
protected:
    // Cooking has to be up before convexTestCook runs. A failed ASSERT here makes the test
    // framework skip the test body but still call TearDown.
    void SetUp() override {
        SceneStepTestScene::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&allocator, &stream));
        makeStepScene(Vector3{0, -9.81f, 0});
        // 60 points in a stretched ball about an offset centre.
        std::mt19937 random(27103);
        // The seed is fixed, so failures repeat with the same standard library; the distribution's
        // exact output may differ between libraries.
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<Vector3> points;
        while (points.size() < 60) {
            const Vector3 p{unit(random), unit(random), unit(random)};
            // Keeps samples inside the unit ball, then scales and shifts them: x falls in -1.3 to
            // 1.7, y in -1.1 to 0.9 and z in -1.7 to 2.3. The three different widths and the
            // offset make swapped axes or a centre taken for the origin show up.
            if (convexTestDot(p, p) <= 1.0f) {
                points.push_back(Vector3{0.2f + 1.5f * p.x, -0.1f + 1.0f * p.y, 0.3f + 2.0f * p.z});
            }
        }
        PhysicsByteStream cooked;
        cooked.bytes = convexTestCook(points);
        core.userObject = &core;
        ASSERT_TRUE(core.load(cooked));
    }
    // The shapes refer to geometry owned by the core, so the scene goes first, then the core's
    // data, then cooking.
    void TearDown() override {
        releaseStepScene();
        core.releaseData();
        closePhysicsCooking();
        SceneStepTestScene::TearDown();
    }
    // Returns null when the scene refuses the data, which the first test relies on. Shapes that
    // were made are also entered in madeShapes; refused ones must not be, as there is nothing to
    // track.
    ConvexShape* makeConvex(const ConvexMeshData* data, const Vector3& position, const Quaternion& turn,
                            uint32_t lowLevelWord = 0) {
        ShapeCreationRecord record;
        record.kind = kShapeConvex;
        record.convexMesh = data;
        record.convexMeshFlags = 0x30;
        record.convexLowLevelWord = lowLevelWord;
        record.localPosition = position;
        record.localOrientation = turn;
        record.shapeFlags = kShapeFlagVisualization;
        auto* shape = static_cast<ConvexShape*>(stepScene->createShape(record));
        if (shape != nullptr) {
            madeShapes.push_back(shape);
        }
        return shape;
    }

    ConvexMeshCore core;
};

TEST_F(ConvexShapeTest, TheSceneCoreMakesItOverTheCoresLowLevelHullAndRefusesUnloadedData) {
    // The word 0x3 has two bits set, yet the record's mesh flag must read back as 1, so the word
    // is not simply passed through to that getter.
    ConvexShape* shape = makeConvex(&core, Vector3{1, 2, 3}, Quaternion{0, 0, 0, 1}, 0x3);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getKind(), uint32_t(kShapeConvex));
    EXPECT_EQ(shape->getMesh(), &core);
    EXPECT_EQ(shape->getMeshFlags(), 0x30u);
    LowLevelScene* lowLevel = findSceneOfHandle(stepScene->getLowLevelScene());
    ASSERT_NE(lowLevel, nullptr);
    ShapeRecord* geometry = lowLevel->findShape(shape->lowLevelObjectA);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->kind, kShapeKindConvex);
    // Compares addresses, not contents: the low-level record points into the core's own geometry.
    // A core must therefore outlive the shapes made over it, which sets the release order in this
    // fixture and in the tests with local cores.
    EXPECT_EQ(geometry->cooked, &core.lowLevelGeometry()->bounds);
    EXPECT_EQ(geometry->getMeshFlag(), 1u);

    ConvexMeshCore unloaded;
    // Counts from the present number of reports, so earlier ones with the same code do not matter.
    // The unloaded core and the null pointer must add one report each.
    const size_t before = reportsWithCode(kPhysicsErrorInvalidParameter);
    EXPECT_EQ(makeConvex(&unloaded, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}), nullptr);
    EXPECT_EQ(makeConvex(nullptr, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}), nullptr);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), before + 2);
}

TEST_F(ConvexShapeTest, WorldBoundsAndSphereFollowThePlacedHull) {
    const Quaternion turn = convexTestTurn(Vector3{1, 2, -1}, 0.7f);
    ConvexShape* shape = makeConvex(&core, Vector3{-4, 1, 2}, turn);
    ASSERT_NE(shape, nullptr);
    const Matrix3x4& pose = *shape->getGlobalPose();
    // The world box holds the turned local box exactly: its eight corners, and touches each side.
    const MinMaxBox& local = core.cooked().bounds;
    MinMaxBox world;
    shape->computeWorldBounds(world);
    Vector3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    // The bits of i pick a side per axis: i = 5 is maximum x, minimum y, maximum z. The expected
    // box encloses the turned local box, so it can be larger than the tightest box around the
    // placed vertices.
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? local.maximum.x : local.minimum.x,
                             (i & 2) ? local.maximum.y : local.minimum.y,
                             (i & 4) ? local.maximum.z : local.minimum.z};
        Vector3 w;
        pose.transformPointInto(corner, w);
        low.set(std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z));
        high.set(std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z));
    }
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(world.minimum[a], low[a], 1e-4f) << a;
        EXPECT_NEAR(world.maximum[a], high[a], 1e-4f) << a;
    }
    BoundingSphere sphere;
    shape->computeWorldSphere(sphere);
    Vector3 centre;
    pose.transformPointInto(core.cooked().boundingSphere.centre, centre);
    EXPECT_NEAR(sphere.centre.x, centre.x, 1e-5f);
    EXPECT_NEAR(sphere.centre.y, centre.y, 1e-5f);
    EXPECT_NEAR(sphere.centre.z, centre.z, 1e-5f);
    // Exact equality holds because a pose of rotation and translation does not scale, so the
    // radius is carried over unchanged.
    EXPECT_EQ(sphere.radius, core.cooked().boundingSphere.radius);
    // Independent of the centre check above: the sphere must really contain the placed vertices,
    // with a small allowance for rounding.
    const PlacedHull placed(core.hull(), pose);
    for (const Vector3& v : placed.vertices) {
        const Vector3 d = convexTestSub(v, sphere.centre);
        EXPECT_LE(std::sqrt(convexTestDot(d, d)), sphere.radius * 1.0001f);
    }
}

TEST_F(ConvexShapeTest, RaycastsAgreeWithABruteForceLoopOverThePlacedTriangles) {
    ConvexShape* shape = makeConvex(&core, Vector3{3, -2, 1}, convexTestTurn(Vector3{0.3f, 1, 0.2f}, 1.1f));
    ASSERT_NE(shape, nullptr);
    const Matrix3x4& pose = *shape->getGlobalPose();
    const PlacedHull placed(core.hull(), pose);
    std::mt19937 random(2710301);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    uint32_t hits = 0, misses = 0;
    for (uint32_t trial = 0; trial < 300; ++trial) {
        Vector3 origin{unit(random), unit(random), unit(random)};
        // Origins lie 8 from the shape's position. The local points stay within about 3.1 of it,
        // so every ray starts outside, and a hit comes well before the reach of 100. Targets fill
        // a cube of half size 3, larger than the hull, so some rays miss.
        origin = convexTestAdd(pose.translation, convexTestUnit(origin), 8.0f);
        const Vector3 target =
            convexTestAdd(pose.translation, Vector3{unit(random), unit(random), unit(random)}, 3.0f);
        const Vector3 direction = convexTestUnit(convexTestSub(target, origin));
        const ExpectedRayHit expected = convexTestCastRay(placed, origin, direction);
        const float w = 1.0f - expected.u - expected.v;
        if (expected.hit && std::min({expected.u, expected.v, w}) < 1e-3f) {
            continue; // next to an edge, where two triangles tie
        }
        RaycastHit hit;
        // The trials cycle through face normal, smooth normal and both together, so each kind of
        // request meets many different rays.
        const uint32_t hints =
            (trial % 3 == 0) ? kHitFaceNormal : (trial % 3 == 1 ? kHitSmoothNormal : kHitNormals);
        const bool answer = shape->raycast(Ray{origin, direction}, 100.0f, hints | kHitMaterial, hit, false);
        ASSERT_EQ(answer, expected.hit) << trial;
        if (!answer) {
            ++misses;
            continue;
        }
        ++hits;
        EXPECT_NEAR(hit.distance, expected.distance, 1e-4f) << trial;
        EXPECT_EQ(hit.faceIndex, expected.triangle) << trial;
        EXPECT_EQ(hit.meshTriangleIndex, expected.triangle) << trial;
        EXPECT_NEAR(hit.u, expected.u, 1e-3f) << trial;
        EXPECT_NEAR(hit.v, expected.v, 1e-3f) << trial;
        const Vector3 point = convexTestAdd(origin, direction, expected.distance);
        EXPECT_NEAR(hit.impactPoint.x, point.x, 1e-4f) << trial;
        EXPECT_NEAR(hit.impactPoint.y, point.y, 1e-4f) << trial;
        EXPECT_NEAR(hit.impactPoint.z, point.z, 1e-4f) << trial;
        // The flags are compared as a whole, so a bit too many fails just as a missing one does.
        const uint32_t base =
            kHitShape | kHitImpact | kHitFaceIndex | kHitDistance | kHitBarycentric | kHitMaterial;
        const uint32_t* c = &placed.triangles[3 * expected.triangle];
        if ((hints & kHitFaceNormal) != 0) {
            // The face normal wins when both are asked for.
            EXPECT_EQ(hit.flags, base | kHitFaceNormal) << trial;
            // Built from the corner order of the placed triangle, the same winding that
            // convexTestCastRay uses for its cull, so it points out of the hull.
            const Vector3 n =
                convexTestUnit(convexTestCross(convexTestSub(placed.vertices[c[1]], placed.vertices[c[0]]),
                                               convexTestSub(placed.vertices[c[2]], placed.vertices[c[0]])));
            EXPECT_NEAR(convexTestDot(n, hit.impactNormal), 1.0f, 1e-5f) << trial;
        } else {
            EXPECT_EQ(hit.flags, base | kHitSmoothNormal) << trial;
            // There is no brute-force value for the smooth normal, so the test holds it to what
            // must be true of it: unit length and facing against the ray.
            EXPECT_NEAR(convexTestDot(hit.impactNormal, hit.impactNormal), 1.0f, 1e-5f) << trial;
            EXPECT_LT(convexTestDot(hit.impactNormal, direction), 0.0f) << trial;
        }
        // A reach short of the hit finds nothing, in either search.
        RaycastHit shortHit;
        // Half the true distance ends before the surface, so a search that ignores its reach would
        // be caught here.
        EXPECT_FALSE(shape->raycast(Ray{origin, direction}, expected.distance * 0.5f, 0, shortHit, false));
        EXPECT_FALSE(shape->raycast(Ray{origin, direction}, expected.distance * 0.5f, 0, shortHit, true));
        // The first-hit search finds a hit of the same ray.
        RaycastHit anyHit;
        // The first-hit search may stop at another triangle than the nearest, so the answer is
        // checked and the hit's contents are not.
        EXPECT_TRUE(shape->raycast(Ray{origin, direction}, 100.0f, 0, anyHit, true)) << trial;
    }
    // Guards the test itself: if the random rays nearly all hit or nearly all missed, the loop
    // would prove little.
    EXPECT_GT(hits, 50u);
    EXPECT_GT(misses, 20u);
}

TEST_F(ConvexShapeTest, OverlapTestsAgreeWithBruteForceDistancesAndSeparatingAxes) {
    ConvexShape* shape = makeConvex(&core, Vector3{-1, 0.5f, 2}, convexTestTurn(Vector3{1, -1, 0.5f}, -0.6f));
    ASSERT_NE(shape, nullptr);
    const Matrix3x4& pose = *shape->getGlobalPose();
    const PlacedHull placed(core.hull(), pose);
    std::mt19937 random(2710302);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    uint32_t counts[2] = {0, 0};
    for (uint32_t trial = 0; trial < 400; ++trial) {
        const Vector3 centre =
            convexTestAdd(pose.translation, Vector3{unit(random), unit(random), unit(random)}, 3.5f);
        // Radii run from 0.1 to 2.1.
        const float radius = 0.1f + (unit(random) + 1.0f);
        // Sphere.
        const float reach = placed.distance(centre);
        // Within 1e-3 of touching, rounding can tip the answer either way, so such trials are left
        // out. The box and capsule checks below have bands of their own.
        if (std::fabs(reach - radius) > 1e-3f) {
            const bool expected = reach < radius;
            EXPECT_EQ(shape->overlapSphere(BoundingSphere{centre, radius}), expected) << trial;
            ++counts[expected ? 1 : 0];
        }
        // Box: the largest separation over the hull's face normals, the box's axes and their edge crosses.
        OrientedBox box;
        box.centre = centre;
        box.extents.set(0.2f + 0.5f * (unit(random) + 1), 0.2f + 0.5f * (unit(random) + 1),
                        0.1f + 0.3f * (unit(random) + 1));
        Matrix3x4 turn;
        turn.rotation.fromQuaternion(
            convexTestTurn(Vector3{unit(random), unit(random), 1.0f}, 3.0f * unit(random)));
        box.rotation = turn.rotation;
        // Two convex polyhedra are disjoint exactly when a gap shows along a face normal of one of
        // them or along the cross product of an edge from each. The box's three axes serve both as
        // its face normals and as its edge directions.
        std::vector<Vector3> axes = placed.normals;
        Vector3 boxAxes[3];
        for (int i = 0; i < 3; ++i) {
            box.rotation.columnInto(i, boxAxes[i]);
            axes.push_back(boxAxes[i]);
        }
        for (const auto& edge : placed.edges) {
            const Vector3 e = convexTestSub(placed.vertices[edge.second], placed.vertices[edge.first]);
            for (const Vector3& b : boxAxes) {
                const Vector3 c = convexTestCross(e, b);
                // Nearly parallel edges give a cross product close to zero, which has no usable
                // direction and would be blown up by the normalisation.
                if (convexTestDot(c, c) > 1e-6f) {
                    axes.push_back(convexTestUnit(c));
                }
            }
        }
        // The largest gap over the axes decides: positive on a single axis means the solids are
        // apart. With the hull covering 1 to 3 and the box centred at 4 with half width 0.5, the
        // two candidates are 1 - 4.5 = -3.5 and 3.5 - 3 = 0.5, so the gap is 0.5. Unit axes make
        // this a length that the 1e-3 band can be compared with.
        float separation = -1e30f;
        for (const Vector3& axis : axes) {
            float low = 1e30f, high = -1e30f;
            for (const Vector3& v : placed.vertices) {
                low = std::min(low, convexTestDot(v, axis));
                high = std::max(high, convexTestDot(v, axis));
            }
            const float middle = convexTestDot(centre, axis);
            // The box's half width along the axis is the sum of its extents, each weighted by how
            // far its own axis leans that way.
            const float half = std::fabs(convexTestDot(boxAxes[0], axis)) * box.extents.x +
                               std::fabs(convexTestDot(boxAxes[1], axis)) * box.extents.y +
                               std::fabs(convexTestDot(boxAxes[2], axis)) * box.extents.z;
            separation = std::max(separation, std::max(low - (middle + half), (middle - half) - high));
        }
        if (std::fabs(separation) > 1e-3f) {
            EXPECT_EQ(shape->overlapOrientedBox(box), separation < 0.0f) << trial;
        }
        // Capsule: the segment sampled finely.
        const Vector3 half = convexTestAdd(
            Vector3{0, 0, 0}, convexTestUnit(Vector3{unit(random), unit(random), unit(random)}), 1.0f);
        simulation::CapsuleVolume capsule{
            {convexTestAdd(centre, half, -1.0f), convexTestAdd(centre, half, 1.0f)},
            0.05f + 0.5f * (unit(random) + 1)};
        float nearest = 1e30f;
        // The 401 samples lie 0.005 apart. Distance cannot change faster than the point moves, so
        // the sampled minimum exceeds the true one by at most 0.0025, well inside the 0.02 band
        // used below.
        for (int s = 0; s <= 400; ++s) {
            nearest =
                std::min(nearest, placed.distance(convexTestAdd(capsule.ends[0], half, 2.0f * s / 400.0f)));
        }
        if (std::fabs(nearest - capsule.radius) > 0.02f) {
            EXPECT_EQ(shape->overlapCapsule(capsule), nearest < capsule.radius) << trial;
        }
    }
    EXPECT_GT(counts[0], 50u);
    EXPECT_GT(counts[1], 50u);

    // A point-sized sphere inside touches no triangle: only the plane test finds it.
    Vector3 inside;
    pose.transformPointInto(core.cooked().boundingSphere.centre, inside);
    // Makes sure the chosen point really lies more than 0.1 behind every face; otherwise the
    // zero-radius queries below could touch a triangle and prove nothing about the plane test.
    ASSERT_LT(placed.planeDepth(inside), -0.1f);
    EXPECT_TRUE(shape->overlapSphere(BoundingSphere{inside, 0.0f}));
    EXPECT_TRUE(shape->overlapCapsule(simulation::CapsuleVolume{{inside, inside}, 0.0f}));
}

TEST_F(ConvexShapeTest, DebugDrawingShowsOutlinesAndTheNormalsAskedFor) {
    ConvexShape* shape = makeConvex(&core, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
    ASSERT_NE(shape, nullptr);
    const ConvexHullData& hull = core.hull();
    // Each polygon draws its own closed loop, one line per corner, so an edge shared by two
    // polygons is drawn twice: a cube would give 6 x 4 = 24 lines, not 12.
    size_t corners = 0;
    for (uint32_t i = 0; i < hull.polygonCount; ++i) {
        corners += hull.polygons[i].vertexCount;
    }
    ASSERT_TRUE(setSdkParameter(kSdkParameterVisualizationScale, 1.0f));
    ASSERT_TRUE(setSdkParameter(kSdkParameterShapeOutlines, 1.0f));
    ConvexTestRenderer outlines;
    shape->drawDebug(outlines);
    // Checks the total as well as the colour, so nothing but outlines may be drawn while the
    // normals are off.
    EXPECT_EQ(outlines.lines.size(), corners);
    EXPECT_EQ(outlines.count(kConvexColourOutline), corners);
    // The outline setting stays on, so the second pass also shows that the normals come in
    // addition to the outlines.
    ASSERT_TRUE(setSdkParameter(kSdkParameterFaceNormals, 1.0f));
    ASSERT_TRUE(setSdkParameter(kSdkParameterVertexNormals, 1.0f));
    ConvexTestRenderer everything;
    shape->drawDebug(everything);
    EXPECT_EQ(everything.count(kConvexColourOutline), corners);
    EXPECT_EQ(everything.count(kConvexColourFaceNormal), size_t(hull.polygonCount));
    EXPECT_EQ(everything.count(kConvexColourVertexNormal), size_t(hull.vertexCount));
    // These settings are made without naming a scene, so the test puts them back to 0 itself.
    setSdkParameter(kSdkParameterFaceNormals, 0.0f);
    setSdkParameter(kSdkParameterVertexNormals, 0.0f);
    setSdkParameter(kSdkParameterShapeOutlines, 0.0f);
    setSdkParameter(kSdkParameterVisualizationScale, 0.0f);
}

TEST_F(ConvexShapeTest, SweepsAgainstACookedBoxHullEqualThoseAgainstABoxShapeOfTheSameBox) {
    // Three different half sizes, together with the oblique turn below, make a swapped axis or a
    // missed rotation change the result.
    const Vector3 half{0.6f, 0.4f, 0.9f};
    std::vector<Vector3> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back(
            Vector3{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
    }
    ConvexMeshCore boxCore;
    PhysicsByteStream bytes;
    bytes.bytes = convexTestCook(corners);
    ASSERT_TRUE(boxCore.load(bytes));
    const Vector3 at{1.0f, 2.0f, -0.5f};
    const Quaternion turn = convexTestTurn(Vector3{1.0f, 2.0f, 0.5f}, 0.7f);
    ConvexShape* hull = makeConvex(&boxCore, at, turn);
    ASSERT_NE(hull, nullptr);
    // The same box as a box shape of the least scene, out of the stepped scene's sweeps.
    ShapeCreationRecord record;
    record.kind = kShapeBox;
    record.localPosition = at;
    record.localOrientation = turn;
    BoxShape* box = makeShape<BoxShape>(record, nullptr, half);
    ASSERT_NE(box, nullptr);
    stepOnce(1.0f / 60.0f);
    const Matrix3x4 pose = *hull->getGlobalPose();

    std::mt19937 random(515);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> size(0.1f, 0.5f);
    // Draws until the vector falls inside the unit ball, which spreads directions evenly, and
    // rejects lengths under 0.1, which are poor divisors.
    const auto randomUnit = [&] {
        for (;;) {
            const Vector3 v{unit(random), unit(random), unit(random)};
            if (convexTestDot(v, v) > 0.01f && convexTestDot(v, v) <= 1.0f) {
                return convexTestUnit(v);
            }
        }
    };
    int hits = 0;
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(i);
        const bool sweepsBox = (i & 1) == 0;
        // From 4 away (clear of the hull) toward a point near it, falling short or going past.
        const Vector3 start = convexTestAdd(at, randomUnit(), 4.0f);
        const Vector3 target{at.x + unit(random), at.y + unit(random), at.z + unit(random)};
        // The factor runs from 0.6 to 1.4 of the way to the target, so some motions stop short
        // while others pass it.
        const float reach = 0.6f + 0.8f * (0.5f * (unit(random) + 1.0f));
        const Vector3 motion = convexTestAdd(Vector3{0, 0, 0}, convexTestSub(target, start), reach);
        SweepHit ofHull;
        SweepHit ofBox;
        SweepHit ofScene;
        SceneSweepArguments arguments;
        // There is room for one hit, and the hull is the one shape the stepped scene should find,
        // so its count must be 0 or 1.
        arguments.count = 1;
        arguments.hits = &ofScene;
        bool hullFound = false;
        bool boxFound = false;
        uint32_t sceneCount = 0;
        if (sweepsBox) {
            Matrix3x3 rotation;
            rotation.fromQuaternion(convexTestTurn(randomUnit(), 3.0f * unit(random)));
            BoxSweepQuery query;
            query.box.set(start, Vector3{size(random), size(random), size(random)}, rotation);
            hullFound = hull->sweepBox(query, motion, ofHull);
            boxFound = box->sweepBox(query, motion, ofBox);
            sceneCount = sweepOrientedBox(*stepScene, query.box, motion, arguments);
        } else {
            simulation::CapsuleVolume capsule;
            capsule.ends[0] = start;
            capsule.ends[1] = convexTestAdd(start, randomUnit(), size(random) * 2.0f);
            capsule.radius = 0.8f * size(random);
            CapsuleSweepQuery query;
            // The shape query and the scene sweep take different capsule types; both are filled
            // from the same numbers so that their answers can be compared.
            query.capsule = Capsule{Segment{capsule.ends[0], capsule.ends[1]}, capsule.radius};
            hullFound = hull->sweepCapsule(query, motion, ofHull);
            boxFound = box->sweepCapsule(query, motion, ofBox);
            sceneCount = sweepCapsule(*stepScene, capsule, motion, arguments);
        }
        // The found flags are compared before the details, since the hit records are worth reading
        // only when all three sweeps report one.
        ASSERT_EQ(hullFound, boxFound);
        ASSERT_EQ(sceneCount, hullFound ? 1u : 0u);
        if (!hullFound) {
            continue;
        }
        ++hits;
        for (const SweepHit* hit : {&ofHull, &ofScene}) {
            EXPECT_NEAR(hit->fraction, ofBox.fraction, 1e-4f);
            // The point lies on the box's surface (a face contact may name any point of its patch).
            Vector3 local;
            // Back in the hull's own frame the surface test is per axis: local (0.6, 0.1, -0.3)
            // gives 0, -0.3 and -0.6, and the largest, 0, says the point is on a face. A negative
            // result would be inside, a positive one outside.
            pose.inverseTransformPointInto(hit->point, local);
            const float outside = std::max(
                {std::fabs(local.x) - half.x, std::fabs(local.y) - half.y, std::fabs(local.z) - half.z});
            EXPECT_NEAR(outside, 0.0f, 1e-3f);
            // The normal must face against the motion or be square to it, with a little room for
            // rounding.
            EXPECT_LE(convexTestDot(hit->normal, motion), 1e-5f);
            ASSERT_LT(hit->triangleIndex, boxCore.hull().triangleCount);
            EXPECT_EQ(hit->faceIndex, hit->triangleIndex);
        }
    }
    EXPECT_GT(hits, 150);
    // boxCore is local and goes away when the body ends, before TearDown runs, so the shape that
    // points into it must be released here.
    releaseStepScene();
}

TEST_F(ConvexShapeTest, ACookedCubeBodyDroppedOnAStaticBoxAndABoxOnAStaticCookedSlabComeToRest) {
    // A unit cube hull about its centre, and a slab hull 10 x 1 x 10 with its top at y = 0.
    std::vector<Vector3> cube, slab;
    for (int i = 0; i < 8; ++i) {
        const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f, sz = (i & 4) ? 1.0f : -1.0f;
        cube.push_back(Vector3{0.5f * sx, 0.5f * sy, 0.5f * sz});
        slab.push_back(Vector3{5.0f * sx, 0.5f * sy - 0.5f, 5.0f * sz});
    }
    ConvexMeshCore cubeCore, slabCore;
    PhysicsByteStream cubeBytes, slabBytes;
    cubeBytes.bytes = convexTestCook(cube);
    slabBytes.bytes = convexTestCook(slab);
    ASSERT_TRUE(cubeCore.load(cubeBytes));
    ASSERT_TRUE(slabCore.load(slabBytes));

    // The cube body over a static box at x = 0; a box body over the static slab at x = 20.
    makeStaticBox(Vector3{5, 0.5f, 5}, Vector3{0, -0.5f, 0});
    ShapeCreationRecord ground;
    // No body is given, so the slab stays fixed.
    ground.kind = kShapeConvex;
    ground.convexMesh = &slabCore;
    ground.localPosition.set(20.0f, 0.0f, 0.0f);
    auto* slabShape = static_cast<ShapeCore*>(stepScene->createShape(ground));
    ASSERT_NE(slabShape, nullptr);
    madeShapes.push_back(slabShape);
    const Vector3 half{0.5f, 0.5f, 0.5f};
    // The body takes its mass properties from a box descriptor of the same size; its collision
    // shape is the cooked hull attached below. Its centre starts 0.05 above the resting height of
    // 0.5.
    RigidBodyCore* convexBody = makeBody(boxBodyDescriptor(half, Vector3{0, 0.55f, 0}, 1.0f));
    ShapeCreationRecord record;
    record.kind = kShapeConvex;
    record.body = convexBody;
    record.convexMesh = &cubeCore;
    auto* shape = static_cast<ShapeCore*>(stepScene->createShape(record));
    ASSERT_NE(shape, nullptr);
    madeShapes.push_back(shape);
    RigidBodyCore* boxBody = makeBox(half, Vector3{20.0f, 0.55f, 0}, 1.0f);
    // Three seconds of simulation. Falling 0.05 takes about a tenth of a second, which leaves the
    // rest for the contact to settle.
    for (int n = 0; n < 180; ++n) {
        stepOnce(1.0f / 60.0f);
    }
    // Resting on a top at y = 0 puts the centre half a cube up. Position and speed are both
    // checked, as a body merely passing through 0.5 would satisfy the first alone.
    EXPECT_NEAR(convexBody->massPose.position.y, 0.5f, 1e-3f);
    EXPECT_NEAR(boxBody->massPose.position.y, 0.5f, 1e-3f);
    EXPECT_LT(convexBody->linearVelocity.length(), 0.05f);
    EXPECT_LT(boxBody->linearVelocity.length(), 0.05f);
    // Released here because cubeCore and slabCore are locals that the shapes still refer to.
    releaseStepScene();
}

} // namespace vireo::physicssdk::geometrytest
