/*
 * Gives the overlap tests two independent views of one volume: a shape the engine can query in
 * float, and a double-precision model that answers how far the volume reaches along a direction.
 * The fixture cooks points into hulls, convex cores or meshes and keeps ownership, so the
 * references it hands out, and a hull shape built over one, are good only until teardown. Shape
 * and model meet in the pose: the model's world points come from the frame read out of the same
 * matrix. Cooking has to be started by the fixture's setup before a helper that cooks is called.
 */
#pragma once
// Shared by the overlap tests: a scene-core fixture that also starts cooking, cooked hulls, convex mesh
// cores and meshes, a convex shape of the test's own (kind 5 over a cooked hull, presenting it as a hull view
// and counting the polygon reads), random rotations, and double-precision
// support points of every volume, from which the tests place pairs at known gaps and overlaps.

#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/ConvexShape.h"
#include "physics-sdk/simulation/SimpleShapes.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"
#include "support/PhysicsByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace vireo::physicssdk::overlaptest {

using geometrytest::GeometryTestScene;

// A convex shape over a cooked hull, read as a hull view.
class TestHullShape final : public ShapeCore, public ShapeHullView {
public:
    // The hull data is borrowed: the shape keeps only the pointer and never frees it, so the data
    // must outlive the shape.
    TestHullShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index,
                  const ConvexHullData* hullData)
        : ShapeCore(record, scene, owner, index), hull(hullData) {}
    uint32_t getKind() const override { return kShapeConvex; }
    void getLocalBounds(MinMaxBox& out) const override {
        // The bounds start inside out, so the first vertex replaces both sides. Each new set of
        // limits is computed from the old ones before set is called. With no vertices the bounds
        // stay inverted, minimum 1e30 and maximum -1e30.
        out.set(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
        for (uint32_t i = 0; i < hull->vertexCount; ++i) {
            const Vector3& v = hull->vertices[i];
            out.set(std::fmin(out.minimum.x, v.x), std::fmin(out.minimum.y, v.y),
                    std::fmin(out.minimum.z, v.z), std::fmax(out.maximum.x, v.x),
                    std::fmax(out.maximum.y, v.y), std::fmax(out.maximum.z, v.z));
        }
    }
    // The untyped pointer is a ConvexHullData, so a reader must cast it to exactly that type.
    const void* getGeometry() const override { return hull; }

    uint32_t vertexCount() const override { return hull->vertexCount; }
    const Vector3* vertices() const override { return hull->vertices; }
    uint32_t polygonCount() const override { return hull->polygonCount; }
    const HullPolygon& polygon(uint32_t index) const override {
        // Counts calls, not distinct polygons: reading one polygon twice adds two.
        ++polygonReads;
        return hull->polygons[index];
    }
    uint32_t edgeDirectionCount() const override { return hull->edgeCount; }
    const Vector3* edgeNormals() const override { return hull->edgeNormals; }
    const EdgeFaceRange* edgeRecords() const override { return hull->edgeFaceRanges; }
    const uint16_t* edgeFaces() const override { return nullptr; }
    // The sphere is centred on the average of the vertices, so it holds the hull but is not the
    // tightest one. Vertices at x = 0, 0 and 3 on a line give centre 1 and radius 2, where 1.5
    // would do. Needs at least one vertex, since the average divides by the count.
    void localSphere(BoundingSphere& out) const override {
        Vector3 centre{0.0f, 0.0f, 0.0f};
        for (uint32_t i = 0; i < hull->vertexCount; ++i) {
            centre.addInPlace(hull->vertices[i]);
        }
        centre.scaleInPlace(1.0f / static_cast<float>(hull->vertexCount));
        float radius = 0.0f;
        for (uint32_t i = 0; i < hull->vertexCount; ++i) {
            Vector3 d;
            hull->vertices[i].subtractInto(d, centre);
            radius = std::fmax(radius, d.length());
        }
        out.centre = centre;
        out.radius = radius;
    }
    // The transform's 3x3 part takes the world axis into the hull's frame.
    void projectOntoAxis(const Vector3& axis, const Matrix3x4& transform, float& minimum,
                         float& maximum) const override {
        // Rotating the axis once into the hull's frame spares rotating every vertex. Unlike the
        // pose of bestFace, this rotation already runs from world to hull and is applied without
        // transposing; the translation is still the world position.
        Vector3 local;
        transform.rotation.transformInto(axis, local);
        const float offset = transform.translation.dot(axis);
        minimum = 1e30f;
        maximum = -1e30f;
        for (uint32_t i = 0; i < hull->vertexCount; ++i) {
            const float along = hull->vertices[i].dot(local);
            minimum = std::fmin(minimum, along);
            maximum = std::fmax(maximum, along);
        }
        // The position shifts both ends alike: a hull spanning -1 to 2 along a unit axis, placed 5
        // along it, answers 4 to 7.
        minimum += offset;
        maximum += offset;
    }
    uint32_t bestFace(const Vector3& direction, const Matrix3x4* pose) const override {
        return hull->findExtremePolygon(localDirection(direction, pose), nullptr);
    }
    uint32_t bestFeatureFace(const Vector3& direction, const Matrix3x4* pose,
                             uint32_t& edgeUsed) const override {
        // Starts false so that edgeUsed has a defined value, 0, unless the search reports an edge.
        bool isEdge = false;
        const uint32_t face = hull->findSupportFeature(localDirection(direction, pose), nullptr, &isEdge);
        edgeUsed = isEdge ? 1 : 0;
        return face;
    }
    uint32_t triangleCount() const override { return hull->triangleCount; }
    const uint32_t* triangleIndices() const override { return hull->triangles; }

    const ConvexHullData* hull;
    mutable uint32_t polygonReads = 0;

private:
    // Without a pose the direction is taken to be in the hull's frame already. With one, the
    // transpose undoes the rotation, which holds for a pure rotation without scale; the
    // translation is left out because a direction has no position.
    static Vector3 localDirection(const Vector3& direction, const Matrix3x4* pose) {
        if (pose == nullptr) {
            return direction;
        }
        Vector3 local;
        pose->rotation.transposeTransformInto(direction, local);
        return local;
    }
};

// ---- double precision ----

struct V3 {
    double x, y, z;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double norm(V3 a) {
    return std::sqrt(dot(a, a));
}
// The vector must not be zero: its length is a divisor.
inline V3 unitOf(V3 a) {
    return a * (1.0 / norm(a));
}
inline V3 v3(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 f3(V3 v) {
    return Vector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Four independent normal draws, normalised, spread evenly over all rotations; uniform draws would
// favour the corners of their cube. The braces fix the order of the draws, so a seeded generator
// feeds the components in the same order.
inline Quaternion randomRotation(std::mt19937& random) {
    std::normal_distribution<double> g(0.0, 1.0);
    double q[4] = {g(random), g(random), g(random), g(random)};
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return Quaternion{float(q[0] / n), float(q[1] / n), float(q[2] / n), float(q[3] / n)};
}
inline V3 randomUnit(std::mt19937& random) {
    std::normal_distribution<double> g(0.0, 1.0);
    return unitOf(V3{g(random), g(random), g(random)});
}

// A volume as the test sees it: its world points' support along a direction and a point inside it.
struct SupportModel {
    virtual ~SupportModel() = default;
    // The farthest point of the volume along the direction. For a unit d, the gap between A and B
    // along d is dot(B.support(d * -1), d) - dot(A.support(d), d); a negative value means they
    // overlap along d.
    virtual V3 support(V3 direction) const = 0;
    virtual V3 interior() const = 0;
};

// The world frame of a shape's pose.
struct FrameD {
    V3 position;
    V3 axes[3]; // the rotation's columns
    V3 apply(V3 local) const { return position + axes[0] * local.x + axes[1] * local.y + axes[2] * local.z; }
};
// Widening float to double is exact, so the frame carries the matrix as the shape has it, rounding
// included, rather than an idealised rotation.
inline FrameD frameOf(const Matrix3x4& pose) {
    FrameD f;
    f.position = v3(pose.translation);
    for (int c = 0; c < 3; ++c) {
        Vector3 column;
        pose.rotation.columnInto(c, column);
        f.axes[c] = v3(column);
    }
    return f;
}

// The convex hull of its points, which must already be in world space and number at least one. The
// direction may have any length but zero, as scaling it does not change which point wins.
struct PointsModel final : SupportModel {
    std::vector<V3> points;
    V3 support(V3 d) const override {
        V3 best = points[0];
        for (const V3& p : points) {
            // The strict comparison keeps the first of equally far points, so a direction square
            // to a face answers with one corner of that face.
            if (dot(p, d) > dot(best, d)) {
                best = p;
            }
        }
        return best;
    }
    // An average of the points lies within their hull, whichever points they are.
    V3 interior() const override {
        V3 sum{0, 0, 0};
        for (const V3& p : points) {
            sum = sum + p;
        }
        return sum * (1.0 / points.size());
    }
};

// A core of points (a centre or a segment's ends) grown by a radius.
struct RoundedModel final : SupportModel {
    std::vector<V3> core;
    double radius = 0.0;
    // The radius reaches equally far from every core point, so the farthest core point can be
    // chosen first and the radius added after. Normalising d keeps the offset at the radius: ends
    // (0,0,0) and (0,2,0) with radius 0.5 and d = (0,3,0) give (0,2.5,0).
    V3 support(V3 d) const override {
        V3 best = core[0];
        for (const V3& p : core) {
            if (dot(p, d) > dot(best, d)) {
                best = p;
            }
        }
        return best + unitOf(d) * radius;
    }
    V3 interior() const override {
        V3 sum{0, 0, 0};
        for (const V3& p : core) {
            sum = sum + p;
        }
        return sum * (1.0 / core.size());
    }
};

// The fixture: the scene core of GeometryTestScene with cooking started; cooked hulls and meshes live as
// long as the test.
class OverlapTestScene : public GeometryTestScene {
protected:
    void SetUp() override {
        // The base comes first because cooking is started with the fixture's allocator and stream.
        GeometryTestScene::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&allocator, &stream));
    }
    void TearDown() override {
        // The reverse of the setup: cooked objects are destroyed while cooking and the base scene
        // are still up, then cooking closes, then the base goes.
        hulls.clear();
        meshes.clear();
        convexCores.clear();
        closePhysicsCooking();
        GeometryTestScene::TearDown();
    }
    // Cooks the points to a byte stream and loads them back, as stored data would be. Failures are
    // reported with EXPECT because the ASSERT macros need a function returning void, so the test
    // runs on after one.
    const ConvexHullData& cookHull(const std::vector<Vector3>& points) {
        MeshDescription d;
        d.vertexCount = static_cast<uint32_t>(points.size());
        d.pointStride = sizeof(Vector3);
        d.points = points.data();
        d.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookConvexMesh(d, cooked));
        hulls.push_back(std::make_unique<ConvexMesh>());
        EXPECT_TRUE(loadCookedConvexMesh(*hulls.back(), cooked));
        return hulls.back()->hull;
    }
    // A convex mesh core loaded from the cooked hull of the points, as a shared convex mesh holds it.
    const ConvexMeshData& loadConvex(const std::vector<Vector3>& points) {
        MeshDescription d;
        d.vertexCount = static_cast<uint32_t>(points.size());
        d.pointStride = sizeof(Vector3);
        d.points = points.data();
        d.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookConvexMesh(d, cooked));
        convexCores.push_back(std::make_unique<ConvexMeshCore>());
        convexCores.back()->userObject = convexCores.back().get();
        EXPECT_TRUE(convexCores.back()->load(cooked));
        return *convexCores.back();
    }
    // The points of randomHull.
    static std::vector<Vector3> randomHullPoints(std::mt19937& random) {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<Vector3> points;
        // Some of the 24 points may fall inside the hull of the others, so the cooked hull can
        // have fewer vertices than this.
        for (int i = 0; i < 24; ++i) {
            points.push_back(Vector3{0.6f * u(random), 0.5f * u(random), 0.4f * u(random)});
        }
        return points;
    }
    TriangleMesh& cookMesh(const std::vector<Vector3>& vertices, const std::vector<uint32_t>& triangles) {
        MeshDescription d;
        d.vertexCount = static_cast<uint32_t>(vertices.size());
        // Three indices make a triangle, so six give two; a count that is not a multiple of three
        // loses its remainder.
        d.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        // Both strides are 12 bytes: three packed floats for a point, three 32-bit indices for a
        // triangle.
        d.pointStride = 12;
        d.triangleStride = 12;
        d.points = vertices.data();
        d.triangles = triangles.data();
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookTriangleMesh(d, cooked));
        meshes.push_back(std::make_unique<TriangleMesh>());
        EXPECT_TRUE(meshes.back()->loadCookedTriangleMesh(cooked));
        return *meshes.back();
    }
    // Random points in a box of half extents 0.6, 0.5, 0.4 (their hull).
    const ConvexHullData& randomHull(std::mt19937& random) { return cookHull(randomHullPoints(random)); }
    // Only the kind and the local pose are filled in; sizes, or whatever else the kind needs, are
    // left to the caller.
    static ShapeCreationRecord placedRecord(uint32_t kind, const Vector3& position,
                                            const Quaternion& rotation) {
        ShapeCreationRecord record;
        record.kind = kind;
        record.localPosition = position;
        record.localOrientation = rotation;
        return record;
    }

    // Held through pointers so that cooking another object, which may move the vector's storage,
    // leaves references returned earlier valid.
    std::vector<std::unique_ptr<ConvexMesh>> hulls;
    std::vector<std::unique_ptr<TriangleMesh>> meshes;
    std::vector<std::unique_ptr<ConvexMeshCore>> convexCores;
};

} // namespace vireo::physicssdk::overlaptest
