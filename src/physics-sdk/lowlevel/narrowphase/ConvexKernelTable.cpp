#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/CapsuleTriangleContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexConvexContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"

#include <algorithm>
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

Vector3 pointAlong(const Vector3& a, const Vector3& ab, float t) {
    return Vector3{a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z};
}

float clampUnit(float t) {
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// The parameters s on segment p0 + s d0 and t on q0 + t d1 (both in [0, 1]) of the segments' closest points.
void closestSegmentParameters(const Vector3& p0, const Vector3& d0, const Vector3& q0, const Vector3& d1,
                              float& s, float& t) {
    const Vector3 r = differenceOf(p0, q0);
    const float a = d0.dot(d0);
    const float e = d1.dot(d1);
    const float f = d1.dot(r);
    if (a <= 0.0f && e <= 0.0f) {
        s = t = 0.0f;
        return;
    }
    if (a <= 0.0f) {
        s = 0.0f;
        t = clampUnit(f / e);
        return;
    }
    const float c = d0.dot(r);
    if (e <= 0.0f) {
        t = 0.0f;
        s = clampUnit(-c / a);
        return;
    }
    const float b = d0.dot(d1);
    const float denominator = a * e - b * b;
    s = denominator > 0.0f ? clampUnit((b * f - c * e) / denominator) : 0.0f;
    t = (b * s + f) / e;
    if (t < 0.0f) {
        t = 0.0f;
        s = clampUnit(-c / a);
    } else if (t > 1.0f) {
        t = 1.0f;
        s = clampUnit((b - c) / a);
    }
}

// The height of p over a hull face's plane (positive in front).
float faceHeight(const ConvexPolyhedron& hull, const ConvexPolygon& polygon, const Vector3& p) {
    return polygon.normal.dot(differenceOf(p, hullPoint(hull, polygon, 0)));
}

// The squared distance from p (local) to the hull and the hull point nearest it; the distance is 0 and the
// point p itself when p lies inside.
float nearestOnHull(const ConvexPolyhedron& hull, const Vector3& p, Vector3& nearest) {
    nearest = p;
    float nearestSquared = kUnlimitedValue;
    bool outside = false;
    for (int i = 0; i < hull.polygonCount(); ++i) {
        const ConvexPolygon& polygon = *hull.polygon(i);
        const float height = faceHeight(hull, polygon, p);
        if (height > 0.0f) {
            outside = true;
            const Vector3 q = nearestOnPolygon(hull, polygon, p, height);
            const Vector3 d = differenceOf(p, q);
            if (d.dot(d) < nearestSquared) {
                nearestSquared = d.dot(d);
                nearest = q;
            }
        }
    }
    return outside ? nearestSquared : 0.0f;
}

// Narrows the stretch [low, high] of a segment a + t ab to the side of one plane where the signed height
// start + t rise is at most 0. False when nothing of it is left.
bool clipSegmentByPlane(float start, float rise, float& low, float& high) {
    if (rise == 0.0f) {
        return !(start > 0.0f);
    }
    const float crossing = -start / rise;
    if (rise > 0.0f) {
        high = std::min(high, crossing);
    } else {
        low = std::max(low, crossing);
    }
    return !(low > high);
}

// The stretch [low, high] of segment a + t ab (t in [0, 1]) inside the half spaces behind every face; false
// when it is empty.
bool segmentInsideHull(const ConvexPolyhedron& hull, const Vector3& a, const Vector3& ab, float& low,
                       float& high) {
    low = 0.0f;
    high = 1.0f;
    for (int i = 0; i < hull.polygonCount(); ++i) {
        const ConvexPolygon& polygon = *hull.polygon(i);
        const float start = faceHeight(hull, polygon, a);
        const float rise = polygon.normal.dot(ab);
        if (!clipSegmentByPlane(start, rise, low, high)) {
            return false;
        }
    }
    return true;
}

// The stretch [low, high] of segment a + t ab over a face: inside the planes through its edges along its
// normal. False when it is empty.
bool segmentOverFace(const ConvexPolyhedron& hull, const ConvexPolygon& polygon, const Vector3& a,
                     const Vector3& ab, float& low, float& high) {
    Vector3 centroid{0.0f, 0.0f, 0.0f};
    for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
        const Vector3 v = hullPoint(hull, polygon, k);
        centroid.set(centroid.x + v.x, centroid.y + v.y, centroid.z + v.z);
    }
    const float share = 1.0f / static_cast<float>(polygon.vertexCount);
    centroid.set(centroid.x * share, centroid.y * share, centroid.z * share);
    low = 0.0f;
    high = 1.0f;
    for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
        const Vector3 p = hullPoint(hull, polygon, k);
        Vector3 outward;
        differenceOf(hullPoint(hull, polygon, k + 1), p).crossInto(outward, polygon.normal);
        if (outward.dot(differenceOf(centroid, p)) > 0.0f) {
            outward.set(-outward.x, -outward.y, -outward.z);
        }
        const float start = outward.dot(differenceOf(a, p));
        const float rise = outward.dot(ab);
        if (!clipSegmentByPlane(start, rise, low, high)) {
            return false;
        }
    }
    return true;
}

// The face whose outward normal is most aligned with direction (local).
int mostAlignedFace(const ConvexPolyhedron& hull, const Vector3& direction) {
    int best = 0;
    float bestCosine = -kUnlimitedValue;
    for (int i = 0; i < hull.polygonCount(); ++i) {
        const float cosine = hull.polygon(i)->normal.dot(direction);
        if (cosine > bestCosine) {
            bestCosine = cosine;
            best = i;
        }
    }
    return best;
}

// A contact between a capsule surface and the hull, from the segment point s and the hull point under it
// (local), reported as the sphere-convex kernel does: the point halfway between the two surfaces.
struct CapsuleHullContact {
    Vector3 onSegment;
    Vector3 onHull;
    Vector3 normal; // local, from the hull to the segment
    float distance; // from the hull to the segment (negative when reaching in)
};

bool reportCapsuleHullContact(ContactSink& sink, const AxisFrame& frame, const CapsuleHullContact& contact,
                              float radius, float margin) {
    const float separation = contact.distance - radius;
    if (!(separation <= margin)) {
        return false;
    }
    const Vector3 normal = directionToWorld(frame, contact.normal);
    const Vector3 onHull = frame.pointToWorld(contact.onHull);
    sink.addContact(pointAlong(onHull, normal, 0.5f * separation), normal, separation, 0, 0);
    return true;
}

// The closest points of the segment a + t ab (outside the hull) and the hull: an end against the hull, or
// the segment against a face edge.
CapsuleHullContact closestSegmentHullContact(const ConvexPolyhedron& hull, const Vector3& a,
                                             const Vector3& ab, float& along) {
    CapsuleHullContact best{a, a, Vector3{0.0f, 0.0f, 0.0f}, 0.0f};
    float bestSquared = kUnlimitedValue;
    const auto consider = [&](float t, const Vector3& onSegment, const Vector3& onHull) {
        const Vector3 d = differenceOf(onSegment, onHull);
        if (d.dot(d) < bestSquared) {
            bestSquared = d.dot(d);
            best.onSegment = onSegment;
            best.onHull = onHull;
            along = t;
        }
    };
    for (int end = 0; end < 2; ++end) {
        const Vector3 p = pointAlong(a, ab, static_cast<float>(end));
        Vector3 q;
        nearestOnHull(hull, p, q);
        consider(static_cast<float>(end), p, q);
    }
    for (int i = 0; i < hull.polygonCount(); ++i) {
        const ConvexPolygon& polygon = *hull.polygon(i);
        for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
            const Vector3 p = hullPoint(hull, polygon, k);
            const Vector3 edge = differenceOf(hullPoint(hull, polygon, k + 1), p);
            float s = 0.0f;
            float t = 0.0f;
            closestSegmentParameters(a, ab, p, edge, s, t);
            consider(s, pointAlong(a, ab, s), pointAlong(p, edge, t));
        }
    }
    best.distance = std::sqrt(bestSquared);
    if (best.distance > 0.0f) {
        const Vector3 d = differenceOf(best.onSegment, best.onHull);
        best.normal.set(d.x / best.distance, d.y / best.distance, d.z / best.distance);
    }
    return best;
}

// For a segment reaching into the hull: the face the segment reaches least deep behind, the contact at the
// segment's deeper end.
CapsuleHullContact deepestFaceContact(const ConvexPolyhedron& hull, const Vector3& a, const Vector3& ab,
                                      float& along) {
    const Vector3 b = pointAlong(a, ab, 1.0f);
    int face = 0;
    float least = -kUnlimitedValue;
    for (int i = 0; i < hull.polygonCount(); ++i) {
        const ConvexPolygon& polygon = *hull.polygon(i);
        const float deeper = std::min(faceHeight(hull, polygon, a), faceHeight(hull, polygon, b));
        if (deeper > least) {
            least = deeper;
            face = i;
        }
    }
    const ConvexPolygon& polygon = *hull.polygon(face);
    along = faceHeight(hull, polygon, a) <= faceHeight(hull, polygon, b) ? 0.0f : 1.0f;
    const Vector3 onSegment = pointAlong(a, ab, along);
    return CapsuleHullContact{onSegment, pointAlong(onSegment, polygon.normal, -least), polygon.normal,
                              least};
}

// How far the segment must move along the unit axis to clear the hull: the hull's extent along it less the
// segment's least projection.
float segmentClearance(const ConvexPolyhedron& hull, const Vector3& a, const Vector3& b,
                       const Vector3& axis) {
    float hullMost = -kUnlimitedValue;
    for (int i = 0; i < hull.vertexCount(); ++i) {
        hullMost = std::max(hullMost, hull.vertices()[i].dot(axis));
    }
    return hullMost - std::min(a.dot(axis), b.dot(axis));
}

// For a segment reaching into the hull: the way out of least depth among the face normals and the axes
// across the segment and each hull edge (a segment through an edge or a corner leaves sideways across it,
// where every face would take it the long way).
CapsuleHullContact deepestContact(const ConvexPolyhedron& hull, const Vector3& a, const Vector3& ab,
                                  float& along) {
    CapsuleHullContact best = deepestFaceContact(hull, a, ab, along);
    const Vector3 b = pointAlong(a, ab, 1.0f);
    const float segmentLength = std::sqrt(ab.dot(ab));
    if (!(segmentLength > 0.0f)) {
        return best;
    }
    float bestDepth = -best.distance;
    for (int i = 0; i < hull.polygonCount(); ++i) {
        const ConvexPolygon& polygon = *hull.polygon(i);
        for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
            const Vector3 p = hullPoint(hull, polygon, k);
            const Vector3 edge = differenceOf(hullPoint(hull, polygon, k + 1), p);
            Vector3 axis;
            ab.crossInto(axis, edge);
            const float length = std::sqrt(axis.dot(axis));
            // Nearly parallel to the edge: the faces beside the edge hold that way out.
            if (!(length > kCapsuleConvexAxisSine * segmentLength * std::sqrt(edge.dot(edge)))) {
                continue;
            }
            axis.set(axis.x / length, axis.y / length, axis.z / length);
            for (int side = 0; side < 2; ++side) {
                const Vector3 way = side == 0 ? axis : Vector3{-axis.x, -axis.y, -axis.z};
                const float depth = segmentClearance(hull, a, b, way);
                if (depth < bestDepth) {
                    bestDepth = depth;
                    float s = 0.0f;
                    float t = 0.0f;
                    closestSegmentParameters(a, ab, p, edge, s, t);
                    const Vector3 onSegment = pointAlong(a, ab, s);
                    best = CapsuleHullContact{onSegment, pointAlong(onSegment, way, depth), way, -depth};
                    along = s;
                }
            }
        }
    }
    return best;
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

bool collideCapsuleConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                          const ShapePose& pose1, ContactSink& sink, float margin) {
    const ConvexGeometry* geometry = convexGeometryOf(geometry1);
    if (geometry0.kind != kShapeKindCapsule || geometry == nullptr) {
        return false;
    }
    const HullPolyhedron hull(*geometry);
    if (hull.polygonCount() <= 0) {
        return false;
    }
    const AxisFrame frame = axisFrameOf(pose1);
    const AxisFrame capsuleFrame = axisFrameOf(pose0);
    const float radius = geometry0.radius;
    const float halfLength = geometry0.halfLength;
    const Vector3 offset = differenceOf(capsuleFrame.origin, frame.origin);
    const Vector3 centre{offset.dot(frame.xAxis), offset.dot(frame.yAxis), offset.dot(frame.zAxis)};
    const Vector3& axis = capsuleFrame.xAxis;
    const Vector3 direction{axis.dot(frame.xAxis), axis.dot(frame.yAxis), axis.dot(frame.zAxis)};
    const Vector3 a = pointAlong(centre, direction, -halfLength);
    const Vector3 ab{2.0f * halfLength * direction.x, 2.0f * halfLength * direction.y,
                     2.0f * halfLength * direction.z};
    float low = 0.0f;
    float high = 0.0f;
    float along = 0.0f;
    const bool reachesIn = segmentInsideHull(hull, a, ab, low, high);
    CapsuleHullContact closest =
        reachesIn ? deepestContact(hull, a, ab, along) : closestSegmentHullContact(hull, a, ab, along);
    if (!reachesIn && closest.distance <= 0.0f) {
        closest = deepestContact(hull, a, ab, along);
    }
    if (!(closest.distance - radius <= margin)) {
        return false;
    }
    const ConvexPolygon& face = *hull.polygon(mostAlignedFace(hull, closest.normal));
    const float sine = std::sqrt(1.0f - kCapsuleConvexFlatCosine * kCapsuleConvexFlatCosine);
    float first = 0.0f;
    float last = 0.0f;
    const bool flat = halfLength > 0.0f && face.normal.dot(closest.normal) >= kCapsuleConvexFlatCosine &&
                      std::fabs(face.normal.dot(direction)) <= sine &&
                      segmentOverFace(hull, face, a, ab, first, last) &&
                      (last - first) * 2.0f * halfLength > kCapsuleConvexStretchMinimum;
    if (!flat) {
        return reportCapsuleHullContact(sink, frame, closest, radius, margin);
    }
    // Lying along the face: its stretch's two ends, the closest contact standing in for the nearer end when
    // the segment comes closest beyond the face's edges.
    bool touched = false;
    const bool closestOutside = along < first || along > last;
    for (int end = 0; end < 2; ++end) {
        const float t = end == 0 ? first : last;
        const bool nearer = std::fabs(t - along) <= std::fabs((end == 0 ? last : first) - along);
        if (closestOutside && nearer) {
            touched |= reportCapsuleHullContact(sink, frame, closest, radius, margin);
            continue;
        }
        const Vector3 onSegment = pointAlong(a, ab, t);
        const float height = faceHeight(hull, face, onSegment);
        const CapsuleHullContact contact{onSegment, pointAlong(onSegment, face.normal, -height), face.normal,
                                         height};
        touched |= reportCapsuleHullContact(sink, frame, contact, radius, margin);
    }
    return touched;
}

bool collidePlaneConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                        const ShapePose& pose1, ContactSink& sink, float margin) {
    const ConvexGeometry* geometry = convexGeometryOf(geometry1);
    if (geometry0.kind != kShapeKindPlane || geometry == nullptr) {
        return false;
    }
    const HullPolyhedron hull(*geometry);
    const AxisFrame planeFrame = axisFrameOf(pose0);
    const AxisFrame frame = axisFrameOf(pose1);
    const Vector3& up = planeFrame.xAxis;
    struct Below {
        Vector3 point;
        float height;
    };
    Below deepest[kMaxPlaneConvexContacts];
    uint32_t count = 0;
    for (int i = 0; i < hull.vertexCount(); ++i) {
        const Vector3 point = frame.pointToWorld(hull.vertices()[i]);
        const float height = differenceOf(point, planeFrame.origin).dot(up);
        if (!(height <= margin)) {
            continue;
        }
        // Kept in order of height, the first of equal ones first; a full list drops its highest.
        uint32_t slot = count < kMaxPlaneConvexContacts ? count++ : kMaxPlaneConvexContacts;
        while (slot > 0 && deepest[slot - 1].height > height) {
            if (slot < kMaxPlaneConvexContacts) {
                deepest[slot] = deepest[slot - 1];
            }
            --slot;
        }
        if (slot < kMaxPlaneConvexContacts) {
            deepest[slot] = Below{point, height};
        }
    }
    const Vector3 normal{-up.x, -up.y, -up.z};
    for (uint32_t n = 0; n < count; ++n) {
        sink.addContact(pointAlong(deepest[n].point, normal, 0.5f * deepest[n].height), normal,
                        deepest[n].height, 0, 0);
    }
    return count != 0;
}

bool collideCapsuleConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                 const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                 const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideCapsuleConvex(geometry0, geometry1, pose0, pose1, shifted, kKernelContactMargin);
}

bool collidePlaneConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                               const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                               const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collidePlaneConvex(geometry0, geometry1, pose0, pose1, shifted, kKernelContactMargin);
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
    installIfEmpty(kShapeKindCapsule, kShapeKindConvex, &collideCapsuleConvexInLayer);
    installIfEmpty(kShapeKindPlane, kShapeKindConvex, &collidePlaneConvexInLayer);
    installIfEmpty(kShapeKindBox, kShapeKindConvex, &collideBoxConvexInLayer);
    installIfEmpty(kShapeKindConvex, kShapeKindConvex, &collideConvexConvexInLayer);
    installIfEmpty(kShapeKindBox, kShapeKindTriangleMesh, &collideBoxMeshInLayer);
    installIfEmpty(kShapeKindConvex, kShapeKindTriangleMesh, &collideConvexMeshInLayer);
    installIfEmpty(kShapeKindCapsule, kShapeKindTriangleMesh, &collideCapsuleMeshInLayer);
}

} // namespace vireo::physicssdk
