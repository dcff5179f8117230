// The face against face touch test: on 400 random pairs of parallel convex faces (regular polygons of 3 to
// 8 corners, turned and shifted in the plane, at a gap or an overlap along the normal, the pair placed by a
// random world pose) the answer is the test's own: touching exactly when the faces overlap along the normal
// and their outlines overlap in the plane (a separating-axis test of the two outlines), with the witness
// inside both outlines and between the two planes; the cases the rules single out (a face inside the other
// at height zero does not touch, just below it does; crossed thin rectangles touch only through their edges;
// a vertex of B inside A is the witness); the same answers for the facing faces of two cooked hulls, a box
// and a hexagonal prism stacked at known gaps and overlaps; rayPlaneParameter's parallel band; and the convex
// crossing test against half-plane tests of a hexagon.
#include "physics-sdk/simulation/FaceTouch.h"
#include "physics-sdk/foundation/CookingTestFixture.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "support/PhysicsByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

struct TouchTestPolygon {
    std::vector<FacePoint2D> points; // counter-clockwise
};

TouchTestPolygon touchTestRegular(uint32_t corners, float radius, float phase) {
    TouchTestPolygon p;
    for (uint32_t k = 0; k < corners; ++k) {
        const float a = phase + 6.2831853f * float(k) / float(corners);
        p.points.push_back(FacePoint2D{radius * std::cos(a), radius * std::sin(a)});
    }
    return p;
}

TouchTestPolygon touchTestRectangle(float halfX, float halfY) {
    return TouchTestPolygon{{{-halfX, -halfY}, {halfX, -halfY}, {halfX, halfY}, {-halfX, halfY}}};
}

// The outline turned by angle and shifted.
TouchTestPolygon touchTestPlaced(const TouchTestPolygon& p, float angle, float ox, float oy) {
    TouchTestPolygon out;
    const float c = std::cos(angle), s = std::sin(angle);
    for (const FacePoint2D& q : p.points) {
        out.points.push_back(FacePoint2D{c * q.x - s * q.y + ox, s * q.x + c * q.y + oy});
    }
    return out;
}

// The largest separation of the two outlines over their edge normals: positive when apart.
float touchTestSeparation(const TouchTestPolygon& a, const TouchTestPolygon& b) {
    float largest = -1e30f;
    for (const TouchTestPolygon* p : {&a, &b}) {
        const size_t n = p->points.size();
        for (size_t k = 0; k < n; ++k) {
            const FacePoint2D& u = p->points[k];
            const FacePoint2D& v = p->points[(k + 1) % n];
            float nx = v.y - u.y, ny = u.x - v.x;
            const float length = std::sqrt(nx * nx + ny * ny);
            nx /= length;
            ny /= length;
            float aMin = 1e30f, aMax = -1e30f, bMin = 1e30f, bMax = -1e30f;
            for (const FacePoint2D& q : a.points) {
                aMin = std::min(aMin, nx * q.x + ny * q.y);
                aMax = std::max(aMax, nx * q.x + ny * q.y);
            }
            for (const FacePoint2D& q : b.points) {
                bMin = std::min(bMin, nx * q.x + ny * q.y);
                bMax = std::max(bMax, nx * q.x + ny * q.y);
            }
            largest = std::max(largest, std::max(bMin - aMax, aMin - bMax));
        }
    }
    return largest;
}

// Inside or within tolerance of a convex outline of either winding.
bool touchTestInside(const TouchTestPolygon& p, float x, float y, float tolerance) {
    const size_t n = p.points.size();
    bool left = true, right = true;
    for (size_t k = 0; k < n; ++k) {
        const FacePoint2D& u = p.points[k];
        const FacePoint2D& v = p.points[(k + 1) % n];
        const float ex = v.x - u.x, ey = v.y - u.y;
        const float cross = ex * (y - u.y) - ey * (x - u.x);
        const float slack = tolerance * std::sqrt(ex * ex + ey * ey);
        left = left && cross >= -slack;
        right = right && cross <= slack;
    }
    return left || right;
}

Matrix3x4 touchTestCompose(const Matrix3x4& outer, const Matrix3x4& inner) {
    Matrix3x4 out;
    outer.rotation.multiplyInto(inner.rotation, out.rotation);
    outer.transformPointInto(inner.translation, out.translation);
    return out;
}

Matrix3x4 touchTestRotation(const Vector3& unitAxis, float angle, const Vector3& translation) {
    const Vector3& k = unitAxis;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Matrix3x4 pose;
    pose.rotation.setElements(t * k.x * k.x + c, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y,
                              t * k.x * k.y + s * k.z, t * k.y * k.y + c, t * k.y * k.z - s * k.x,
                              t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, t * k.z * k.z + c);
    pose.translation = translation;
    return pose;
}

// Face A: outline a at z = 0 of A's frame, normal +z. Face B: outline b at z = 0 of B's frame, wound the
// other way (normal -z, towards A); B's frame is turned by angle about z and shifted by (ox, oy, gap) from
// A's; world places A.
struct TouchTestPair {
    std::vector<Vector3> verticesA, verticesB;
    std::vector<uint8_t> indicesA, indicesB;
    Matrix3x4 poseA, poseB, relativeA, relativeB;
    Vector3 axis;

    TouchTestPair(const TouchTestPolygon& a, const TouchTestPolygon& b, float angle, float ox, float oy,
                  float gap, const Matrix3x4& world) {
        for (const FacePoint2D& q : a.points) {
            indicesA.push_back(uint8_t(verticesA.size()));
            verticesA.push_back(Vector3{q.x, q.y, 0.0f});
        }
        for (const FacePoint2D& q : b.points) {
            verticesB.push_back(Vector3{q.x, q.y, 0.0f});
        }
        for (size_t k = b.points.size(); k-- > 0;) {
            indicesB.push_back(uint8_t(k));
        }
        poseA = world;
        poseB = touchTestCompose(world, touchTestRotation(Vector3{0, 0, 1}, angle, Vector3{ox, oy, gap}));
        Matrix3x4 inverseA, inverseB;
        poseA.invertRigidInto(inverseA);
        poseB.invertRigidInto(inverseB);
        relativeA = touchTestCompose(inverseB, poseA);
        relativeB = touchTestCompose(inverseA, poseB);
        world.rotation.transformInto(Vector3{0, 0, 1}, axis);
    }
    TouchFace faceA() const {
        return TouchFace{
            uint32_t(indicesA.size()), verticesA.data(), indicesA.data(), &poseA, {{0, 0, 1}, 0}};
    }
    TouchFace faceB() const {
        return TouchFace{
            uint32_t(indicesB.size()), verticesB.data(), indicesB.data(), &poseB, {{0, 0, -1}, 0}};
    }
    bool touch(Vector3& witness) const {
        return faceFaceTouchTest(faceA(), faceB(), axis, relativeA, relativeB, witness);
    }
    // The witness in A's frame.
    Vector3 inA(const Vector3& world) const {
        Vector3 out;
        poseA.inverseTransformPointInto(world, out);
        return out;
    }
};

Matrix3x4 touchTestIdentity() {
    return touchTestRotation(Vector3{0, 0, 1}, 0.0f, Vector3{0, 0, 0});
}

} // namespace

TEST(FaceTouchTest, RandomParallelFacesTouchExactlyWhenTheyOverlapAlongTheNormalAndInThePlane) {
    std::mt19937 random(110164);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    uint32_t touching = 0, apart = 0;
    for (uint32_t trial = 0; trial < 400; ++trial) {
        const TouchTestPolygon a =
            touchTestRegular(3 + random() % 6, 0.5f + 1.5f * (unit(random) + 1) / 2, unit(random));
        const TouchTestPolygon b =
            touchTestRegular(3 + random() % 6, 0.5f + 1.5f * (unit(random) + 1) / 2, unit(random));
        const float angle = 3.1f * unit(random);
        const float ox = 3.0f * unit(random), oy = 3.0f * unit(random);
        float gap = 0.3f * unit(random);
        if (std::fabs(gap) < 0.01f) {
            gap = gap < 0.0f ? -0.01f : 0.01f;
        }
        const float separation = touchTestSeparation(a, touchTestPlaced(b, angle, ox, oy));
        if (std::fabs(separation) < 1e-3f) {
            continue;
        }
        Vector3 axis{unit(random), unit(random), unit(random)};
        axis.scaleInPlace(1.0f / std::max(axis.length(), 1e-3f));
        const Matrix3x4 world = touchTestRotation(
            axis, 3.1f * unit(random), Vector3{20 * unit(random), 20 * unit(random), 20 * unit(random)});
        const TouchTestPair pair(a, b, angle, ox, oy, gap, world);
        const bool expected = gap < 0.0f && separation < 0.0f;
        Vector3 witness{0, 0, 0};
        const bool answer = pair.touch(witness);
        ASSERT_EQ(answer, expected) << "trial " << trial << " gap " << gap << " separation " << separation;
        (expected ? touching : apart) += 1;
        if (answer) {
            const Vector3 local = pair.inA(witness);
            EXPECT_TRUE(touchTestInside(a, local.x, local.y, 1e-3f)) << trial;
            EXPECT_TRUE(touchTestInside(touchTestPlaced(b, angle, ox, oy), local.x, local.y, 1e-3f)) << trial;
            EXPECT_GE(local.z, gap - 1e-3f) << trial;
            EXPECT_LE(local.z, 1e-3f) << trial;
        }
    }
    EXPECT_GT(touching, 50u);
    EXPECT_GT(apart, 50u);
}

TEST(FaceTouchTest, AFaceInsideTheOtherTouchesOnlyBelowItsPlaneAndCrossedStripsTouchByTheirEdges) {
    const Matrix3x4 identity = touchTestIdentity();
    Vector3 witness;
    // A small square inside a large one: at height zero neither's vertices count and no edges cross.
    const TouchTestPolygon large = touchTestRectangle(2.0f, 2.0f);
    const TouchTestPolygon small = touchTestRectangle(0.5f, 0.5f);
    EXPECT_FALSE(TouchTestPair(large, small, 0.0f, 0.25f, 0.0f, 0.0f, identity).touch(witness));
    EXPECT_FALSE(TouchTestPair(small, large, 0.0f, 0.25f, 0.0f, 0.0f, identity).touch(witness));
    // Just below: a vertex of the other face counts, and it is the witness.
    ASSERT_TRUE(TouchTestPair(large, small, 0.0f, 0.25f, 0.0f, -0.01f, identity).touch(witness));
    EXPECT_NEAR(std::fabs(witness.x - 0.25f), 0.5f, 1e-6f);
    EXPECT_NEAR(std::fabs(witness.y), 0.5f, 1e-6f);
    ASSERT_TRUE(TouchTestPair(small, large, 0.0f, 0.25f, 0.0f, -0.01f, identity).touch(witness));
    EXPECT_NEAR(std::fabs(witness.x), 0.5f, 1e-6f);
    EXPECT_NEAR(std::fabs(witness.y), 0.5f, 1e-6f);

    // Crossed strips: no vertex lies inside the other outline, the edges cross; at height zero too.
    const TouchTestPolygon alongX = touchTestRectangle(2.0f, 0.2f);
    const TouchTestPolygon alongY = touchTestRectangle(0.2f, 2.0f);
    for (const float gap : {-0.05f, 0.0f}) {
        ASSERT_TRUE(TouchTestPair(alongX, alongY, 0.0f, 0.0f, 0.0f, gap, identity).touch(witness)) << gap;
        // The witness lies on one of A's long edges, where a short edge of B crosses it.
        EXPECT_NEAR(std::fabs(witness.y), 0.2f, 1e-6f) << gap;
        EXPECT_NEAR(std::fabs(witness.x), 0.2f, 1e-6f) << gap;
    }
    EXPECT_FALSE(TouchTestPair(alongX, alongY, 0.0f, 0.0f, 0.0f, 0.05f, identity).touch(witness));
}

TEST(FaceTouchTest, ARayParallelToThePlaneGivesZeroAndFalse) {
    const Plane plane{{0, 0, 1}, -2.0f};
    struct Row {
        Vector3 direction;
        bool hits;
        float t;
    };
    const Row rows[] = {
        {{0, 0, 1}, true, -2.0f},     // from z = 0 the plane z = 2 is at t = (0 - 2) / 1
        {{0, 0, -2}, true, 1.0f},     // (0 - 2) / -2
        {{1, 0, 0}, false, 0.0f},     // parallel
        {{1, 0, 5e-7f}, false, 0.0f}, // inside the band
        {{1, 0, -5e-7f}, false, 0.0f},
    };
    for (const Row& row : rows) {
        float t = 99.0f;
        EXPECT_EQ(rayPlaneParameter(Vector3{0, 0, 0}, row.direction, plane, t), row.hits);
        EXPECT_FLOAT_EQ(t, row.t);
    }
}

TEST(FaceTouchTest, TheCrossingTestAgreesWithHalfPlaneTestsOfAHexagon) {
    const TouchTestPolygon hexagon = touchTestRegular(6, 1.5f, 0.3f);
    std::mt19937 random(6);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    uint32_t inside = 0;
    for (uint32_t trial = 0; trial < 2000; ++trial) {
        const float x = unit(random), y = unit(random);
        const bool strictly = touchTestInside(hexagon, x, y, -1e-4f);
        const bool loosely = touchTestInside(hexagon, x, y, 1e-4f);
        if (strictly != loosely) {
            continue; // on an edge
        }
        EXPECT_EQ(pointInConvexPolygon2D(6, hexagon.points.data(), y, x), strictly) << x << ", " << y;
        inside += strictly ? 1 : 0;
    }
    EXPECT_GT(inside, 400u);
    EXPECT_FALSE(pointInConvexPolygon2D(0, hexagon.points.data(), 0.0f, 0.0f));
}

namespace {

std::unique_ptr<ConvexMesh> touchTestCookHull(const std::vector<Vector3>& points) {
    MeshDescription d;
    d.vertexCount = static_cast<uint32_t>(points.size());
    d.pointStride = sizeof(Vector3);
    d.points = points.data();
    d.flags = kConvexFlagComputeHull;
    PhysicsByteStream stream;
    EXPECT_TRUE(cookConvexMesh(d, stream));
    auto mesh = std::make_unique<ConvexMesh>();
    EXPECT_TRUE(loadCookedConvexMesh(*mesh, stream));
    return mesh;
}

// The polygon of the hull whose normal is the given axis, and its outline in the plan (x, y).
const HullPolygon* touchTestFaceAlong(const ConvexHullData& hull, const Vector3& normal,
                                      TouchTestPolygon& outline) {
    for (uint32_t i = 0; i < hull.polygonCount; ++i) {
        const HullPolygon& polygon = hull.polygons[i];
        if (polygon.plane.normal.dot(normal) > 0.9999f) {
            for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
                const Vector3& v = hull.vertices[polygon.corners[k]];
                outline.points.push_back(FacePoint2D{v.x, v.y});
            }
            return &polygon;
        }
    }
    return nullptr;
}

} // namespace

class FaceTouchHullTest : public CookingTestFixture {};

TEST_F(FaceTouchHullTest, TheFacingFacesOfStackedHullsTouchExactlyWhenTheyOverlap) {
    std::vector<Vector3> box;
    for (int i = 0; i < 8; ++i) {
        box.push_back(Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.8f : -0.8f});
    }
    std::vector<Vector3> prism;
    for (int k = 0; k < 6; ++k) {
        const float a = 1.0471976f * float(k);
        prism.push_back(Vector3{0.6f * std::cos(a), 0.6f * std::sin(a), 0.3f});
        prism.push_back(Vector3{0.6f * std::cos(a), 0.6f * std::sin(a), -0.3f});
    }
    const std::unique_ptr<ConvexMesh> lower = touchTestCookHull(box);
    const std::unique_ptr<ConvexMesh> upper = touchTestCookHull(prism);
    TouchTestPolygon top, bottom;
    const HullPolygon* faceA = touchTestFaceAlong(lower->hull, Vector3{0, 0, 1}, top);
    const HullPolygon* faceB = touchTestFaceAlong(upper->hull, Vector3{0, 0, -1}, bottom);
    ASSERT_NE(faceA, nullptr);
    ASSERT_NE(faceB, nullptr);
    ASSERT_EQ(top.points.size(), 4u);
    ASSERT_EQ(bottom.points.size(), 6u);

    std::mt19937 random(1101642);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    uint32_t touching = 0, apart = 0;
    for (uint32_t trial = 0; trial < 300; ++trial) {
        const float angle = 3.1f * unit(random);
        const float ox = 2.0f * unit(random), oy = 1.5f * unit(random);
        float gap = 0.3f * unit(random);
        if (std::fabs(gap) < 0.01f) {
            gap = gap < 0.0f ? -0.01f : 0.01f;
        }
        const float separation = touchTestSeparation(top, touchTestPlaced(bottom, angle, ox, oy));
        if (std::fabs(separation) < 1e-3f) {
            continue;
        }
        Vector3 axis{unit(random), unit(random), unit(random)};
        axis.scaleInPlace(1.0f / std::max(axis.length(), 1e-3f));
        const Matrix3x4 world = touchTestRotation(
            axis, 3.1f * unit(random), Vector3{20 * unit(random), 20 * unit(random), 20 * unit(random)});
        // B's bottom face lies gap above A's top face.
        const Matrix3x4 poseA = world;
        const Matrix3x4 poseB = touchTestCompose(
            world, touchTestRotation(Vector3{0, 0, 1}, angle, Vector3{ox, oy, 0.8f + 0.3f + gap}));
        Matrix3x4 inverseA, inverseB;
        poseA.invertRigidInto(inverseA);
        poseB.invertRigidInto(inverseB);
        const TouchFace a{faceA->vertexCount, lower->hull.vertices, faceA->corners, &poseA, faceA->plane};
        const TouchFace b{faceB->vertexCount, upper->hull.vertices, faceB->corners, &poseB, faceB->plane};
        Vector3 normal;
        world.rotation.transformInto(Vector3{0, 0, 1}, normal);
        Vector3 witness{0, 0, 0};
        const bool answer = faceFaceTouchTest(a, b, normal, touchTestCompose(inverseB, poseA),
                                              touchTestCompose(inverseA, poseB), witness);
        const bool expected = gap < 0.0f && separation < 0.0f;
        ASSERT_EQ(answer, expected) << "trial " << trial << " gap " << gap << " separation " << separation;
        (expected ? touching : apart) += 1;
        if (answer) {
            Vector3 local;
            poseA.inverseTransformPointInto(witness, local);
            EXPECT_TRUE(touchTestInside(top, local.x, local.y, 1e-3f)) << trial;
            EXPECT_TRUE(touchTestInside(touchTestPlaced(bottom, angle, ox, oy), local.x, local.y, 1e-3f))
                << trial;
            EXPECT_GE(local.z, 0.8f + gap - 1e-3f) << trial;
            EXPECT_LE(local.z, 0.8f + 1e-3f) << trial;
        }
    }
    EXPECT_GT(touching, 40u);
    EXPECT_GT(apart, 40u);
}

} // namespace vireo::physicssdk
