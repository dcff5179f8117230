#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/CapsuleTriangleContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexConvexContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

ShiftedContactSink layerSink(ContactSink& sink, const NarrowPhaseContext& workContext) {
    return ShiftedContactSink(sink, kKernelRestingDepth - workContext.contactDistance);
}

void installIfEmpty(uint32_t kindA, uint32_t kindB, NarrowPhaseFunction function) {
    if (contactFunction(kindA, kindB) == nullptr) {
        setContactFunction(kindA, kindB, function);
    }
}

Vector3 hullPoint(const ConvexPolyhedron& hull, const ConvexPolygon& polygon, uint32_t corner) {
    return hull.vertices()[polygon.vertexIndices[corner % polygon.vertexCount]];
}

Vector3 differenceOf(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// The point of segment ab nearest to p.
Vector3 nearestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = differenceOf(b, a);
    const float length = ab.dot(ab);
    float t = length > 0.0f ? differenceOf(p, a).dot(ab) / length : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Vector3{a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z};
}

// The point of a hull face nearest to p (local): p dropped onto the face's plane when that lands inside
// every edge, else the nearest point of its edges. An edge's outside is the side away from the face's
// centroid, so the corners may run either way round.
Vector3 nearestOnPolygon(const ConvexPolyhedron& hull, const ConvexPolygon& polygon, const Vector3& p,
                         float height) {
    const Vector3 dropped{p.x - height * polygon.normal.x, p.y - height * polygon.normal.y,
                          p.z - height * polygon.normal.z};
    Vector3 centroid{0.0f, 0.0f, 0.0f};
    for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
        const Vector3 v = hullPoint(hull, polygon, k);
        centroid.set(centroid.x + v.x, centroid.y + v.y, centroid.z + v.z);
    }
    const float share = 1.0f / static_cast<float>(polygon.vertexCount);
    centroid.set(centroid.x * share, centroid.y * share, centroid.z * share);
    bool inside = true;
    Vector3 best = dropped;
    float bestSquared = kUnlimitedValue;
    for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
        const Vector3 a = hullPoint(hull, polygon, k);
        const Vector3 b = hullPoint(hull, polygon, k + 1);
        Vector3 outward;
        differenceOf(b, a).crossInto(outward, polygon.normal);
        const float side = outward.dot(differenceOf(dropped, a));
        const float centroidSide = outward.dot(differenceOf(centroid, a));
        if ((centroidSide <= 0.0f && side > 0.0f) || (centroidSide > 0.0f && side < 0.0f)) {
            inside = false;
        }
        const Vector3 q = nearestOnSegment(p, a, b);
        const Vector3 d = differenceOf(p, q);
        if (d.dot(d) < bestSquared) {
            bestSquared = d.dot(d);
            best = q;
        }
    }
    return inside ? dropped : best;
}

Vector3 directionToWorld(const AxisFrame& frame, const Vector3& v) {
    return Vector3{v.x * frame.xAxis.x + v.y * frame.yAxis.x + v.z * frame.zAxis.x,
                   v.x * frame.xAxis.y + v.y * frame.yAxis.y + v.z * frame.zAxis.y,
                   v.x * frame.xAxis.z + v.y * frame.yAxis.z + v.z * frame.zAxis.z};
}

} // namespace

bool collideSphereConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                         const ShapePose& pose1, ContactSink& sink, float margin) {
    const ConvexGeometry* geometry = convexGeometryOf(geometry1);
    if (geometry0.kind != kShapeKindSphere || geometry == nullptr) {
        return false;
    }
    const HullPolyhedron hull(*geometry);
    const AxisFrame frame = axisFrameOf(pose1);
    const float radius = geometry0.radius;
    const Vector3 offset = differenceOf(pose0.position, frame.origin);
    const Vector3 centre{offset.dot(frame.xAxis), offset.dot(frame.yAxis), offset.dot(frame.zAxis)};
    // The face the centre lies furthest in front of; a centre behind every face is inside the hull.
    int deepest = -1;
    float deepestHeight = -kUnlimitedValue;
    Vector3 nearest{0.0f, 0.0f, 0.0f};
    float nearestSquared = kUnlimitedValue;
    for (int i = 0; i < hull.polygonCount(); ++i) {
        const ConvexPolygon& polygon = *hull.polygon(i);
        const float height = polygon.normal.dot(differenceOf(centre, hullPoint(hull, polygon, 0)));
        if (height > deepestHeight) {
            deepestHeight = height;
            deepest = i;
        }
        // A centre outside the hull has its nearest hull point on a face it lies in front of.
        if (height > 0.0f) {
            const Vector3 q = nearestOnPolygon(hull, polygon, centre, height);
            const Vector3 d = differenceOf(centre, q);
            if (d.dot(d) < nearestSquared) {
                nearestSquared = d.dot(d);
                nearest = q;
            }
        }
    }
    if (deepest < 0) {
        return false;
    }
    const Vector3& faceNormal = hull.polygon(deepest)->normal;
    Vector3 localNormal = faceNormal;
    float distance = deepestHeight;
    Vector3 surface{centre.x - deepestHeight * faceNormal.x, centre.y - deepestHeight * faceNormal.y,
                    centre.z - deepestHeight * faceNormal.z};
    if (deepestHeight > 0.0f && nearestSquared < kUnlimitedValue) {
        distance = std::sqrt(nearestSquared);
        surface = nearest;
        if (distance > 0.0f) {
            const Vector3 d = differenceOf(centre, nearest);
            localNormal.set(d.x / distance, d.y / distance, d.z / distance);
        }
    }
    const float separation = distance - radius;
    if (!(separation <= margin)) {
        return false;
    }
    const Vector3 normal = directionToWorld(frame, localNormal);
    const Vector3 onHull = frame.pointToWorld(surface);
    const Vector3 point{onHull.x + 0.5f * separation * normal.x, onHull.y + 0.5f * separation * normal.y,
                        onHull.z + 0.5f * separation * normal.z};
    sink.addContact(point, normal, separation, 0, 0);
    return true;
}

bool collideSphereConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideSphereConvex(geometry0, geometry1, pose0, pose1, shifted, kKernelContactMargin);
}

bool collideBoxConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                             const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                             const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideBoxConvex(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

bool collideConvexConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideConvexConvex(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

bool collideBoxMeshInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                           const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideBoxMesh(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

bool collideConvexMeshInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideConvexMesh(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

bool collideCapsuleMeshInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                               const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                               const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideCapsuleMesh(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

void installConvexKernels() {
    installIfEmpty(kShapeKindSphere, kShapeKindConvex, &collideSphereConvexInLayer);
    installIfEmpty(kShapeKindBox, kShapeKindConvex, &collideBoxConvexInLayer);
    installIfEmpty(kShapeKindConvex, kShapeKindConvex, &collideConvexConvexInLayer);
    installIfEmpty(kShapeKindBox, kShapeKindTriangleMesh, &collideBoxMeshInLayer);
    installIfEmpty(kShapeKindConvex, kShapeKindTriangleMesh, &collideConvexMeshInLayer);
    installIfEmpty(kShapeKindCapsule, kShapeKindTriangleMesh, &collideCapsuleMeshInLayer);
}

} // namespace vireo::physicssdk
