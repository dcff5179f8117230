// The sweep operations of the plane, sphere, box and capsule kinds: each turns itself into a world-space
// record, runs the primitive sweep that matches (LinearSweeps.h, TriangleBatchSweeps.h), exchanging the
// roles of the two shapes where the primitive expects the other one to move, and converts the result to
// the convention of ShapeSweep.h.

#include "physics-sdk/foundation/cooking/RayQueries.h"
#include "physics-sdk/primitives/DistanceTests.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/SimpleShapes.h"
#include "physics-sdk/simulation/SweepVectorMath.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

namespace vireo::physicssdk {

using namespace sweepmath;

namespace {

struct ShapeSweepMotion {
    float length;
    Vector3 direction;
};

// The motion's length and unit direction; false for a motion of no length (nothing can be hit).
bool shapeSweepSplit(const Vector3& motion, ShapeSweepMotion& out) {
    out.length = motion.length();
    if (!(out.length > 0.0f)) {
        return false;
    }
    out.direction = scale(motion, 1.0f / out.length);
    return true;
}

// The plane cast from the point along the motion. A hit only within the motion (0 <= fraction <= 1): a shape
// moving away from the plane, or one that would meet it only past the motion's end, does not touch it.
bool shapeSweepPlaneCast(const Vector3& normal, float distance, const Vector3& origin, const Vector3& motion,
                         SweepHit& hit) {
    Plane plane;
    plane.set(normal, distance);
    float t = 0.0f;
    Vector3 point;
    if (!intersectRayPlane(Segment{origin, motion}, plane, t, point) || !(t >= 0.0f && t <= 1.0f)) {
        return false;
    }
    hit.fraction = t;
    hit.point = point;
    hit.normal = normal;
    return true;
}

// The world point of the box nearest the segment.
Vector3 shapeSweepBoxPointNearSegment(const SweepBox& box, const Segment& segment) {
    float parameter = 0.0f;
    Vector3 local;
    segmentBoxSquaredDistance(segment, box.centre, box.axes, box.extents, &parameter, &local);
    return add(box.centre, toWorld(box.axes, local));
}

Capsule shapeSweepWorldCapsule(CapsuleShape& shape) {
    simulation::CapsuleVolume volume;
    shape.getWorldCapsule(volume);
    return Capsule{Segment{volume.ends[0], volume.ends[1]}, volume.radius};
}

} // namespace

// ---- plane ----

bool PlaneShape::sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    SweepBox box;
    SweepBox::fromOrientedBox(box, query.box);
    Vector3 corners[kSweepBoxCornerCount];
    sweepBoxCorners(box, corners);
    uint32_t lowest = 0;
    for (uint32_t k = 1; k < kSweepBoxCornerCount; ++k) {
        if (normal.dot(corners[k]) < normal.dot(corners[lowest])) {
            lowest = k;
        }
    }
    return shapeSweepPlaneCast(normal, distance, corners[lowest], motion, hit);
}

bool PlaneShape::sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    const Segment& axis = query.capsule.segment;
    const Vector3& end = normal.dot(axis.second) < normal.dot(axis.first) ? axis.second : axis.first;
    return shapeSweepPlaneCast(normal, distance, madd(end, normal, -query.capsule.radius), motion, hit);
}

// ---- box ----

bool BoxShape::sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    OrientedBox target;
    getWorldBox(target);
    float fraction = 0.0f;
    Vector3 normal;
    Vector3 point;
    if (!sweepOrientedBoxes(query.box, target, motion, fraction, normal, point)) {
        return false;
    }
    hit.fraction = fraction;
    hit.normal = normal;
    hit.point = point;
    return true;
}

bool BoxShape::sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    ShapeSweepMotion m;
    if (!shapeSweepSplit(motion, m)) {
        return false;
    }
    OrientedBox world;
    getWorldBox(world);
    SweepBox box;
    SweepBox::fromOrientedBox(box, world);
    float travelled = 0.0f;
    Vector3 normal;
    if (!sweepCapsuleBox(box, query.capsule, m.direction, m.length, travelled, normal)) {
        return false;
    }
    const Segment& axis = query.capsule.segment;
    const Segment moved{madd(axis.first, m.direction, travelled), madd(axis.second, m.direction, travelled)};
    hit.fraction = travelled / m.length;
    hit.normal = normal;
    hit.point = shapeSweepBoxPointNearSegment(box, moved);
    return true;
}

// ---- capsule ----

bool CapsuleShape::sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    ShapeSweepMotion m;
    if (!shapeSweepSplit(motion, m)) {
        return false;
    }
    const Capsule own = shapeSweepWorldCapsule(*this);
    SweepBox box;
    SweepBox::fromOrientedBox(box, query.box);
    float travelled = 0.0f;
    Vector3 normal;
    // The capsule moves back along the motion against the box at its start.
    if (!sweepCapsuleBox(box, own, neg(m.direction), m.length, travelled, normal)) {
        return false;
    }
    SweepBox moved = box;
    moved.centre = madd(box.centre, m.direction, travelled);
    hit.fraction = travelled / m.length;
    hit.normal = neg(normal);
    hit.point = shapeSweepBoxPointNearSegment(moved, own.segment);
    return true;
}

bool CapsuleShape::sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    ShapeSweepMotion m;
    if (!shapeSweepSplit(motion, m)) {
        return false;
    }
    float travelled = 0.0f;
    Vector3 point;
    Vector3 normal;
    if (!sweepCapsuleCapsule(query.capsule, shapeSweepWorldCapsule(*this), neg(m.direction), m.length,
                             travelled, point, normal)) {
        return false;
    }
    hit.fraction = travelled / m.length;
    hit.normal = normal;
    hit.point = point;
    return true;
}

// ---- sphere ----

bool SphereShape::sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    ShapeSweepMotion m;
    if (!shapeSweepSplit(motion, m)) {
        return false;
    }
    const Vector3 centre = getGlobalPose()->translation;
    SweepBox box;
    SweepBox::fromOrientedBox(box, query.box);
    float travelled = 0.0f;
    Vector3 normal;
    if (!sweepSphereBox(box, Sphere{centre, radius}, neg(m.direction), m.length, travelled, normal)) {
        return false;
    }
    const float fraction = travelled / m.length;
    // The box point nearest the sphere's centre as seen from the box at its start, carried to the impact.
    Vector3 local;
    pointBoxSquaredDistance(madd(centre, motion, -fraction), box.centre, box.axes, box.extents, &local);
    hit.fraction = fraction;
    hit.normal = normal;
    hit.point = madd(add(box.centre, toWorld(box.axes, local)), motion, fraction);
    return true;
}

bool SphereShape::sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    ShapeSweepMotion m;
    if (!shapeSweepSplit(motion, m)) {
        return false;
    }
    float travelled = 0.0f;
    Vector3 point;
    Vector3 normal;
    if (!sweepSphereCapsule(query.capsule, getGlobalPose()->translation, radius, neg(m.direction), m.length,
                            travelled, point, normal)) {
        return false;
    }
    hit.fraction = travelled / m.length;
    hit.normal = normal;
    hit.point = point;
    return true;
}

} // namespace vireo::physicssdk
