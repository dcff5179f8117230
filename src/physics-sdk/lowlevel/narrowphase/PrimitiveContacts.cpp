#include "physics-sdk/lowlevel/narrowphase/PrimitiveContacts.h"

#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk {

namespace {

// Below this squared length (a distance of 1e-5, the rounding of poses some way from the origin) a direction
// is no direction: the cores of the two shapes meet.
constexpr float kPrimitiveCoincidentSquared = 1e-10f;
// A segment direction component below this does not cross a slab of the box within the segment.
constexpr float kPrimitiveSlabParallel = 1e-9f;
// The golden section's interior ratio, (sqrt(5) - 1) / 2.
constexpr float kPrimitiveGoldenRatio = 0.6180339887f;

Vector3 primitiveAdd(const Vector3& a, const Vector3& b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 primitiveSubtract(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 primitiveScaled(const Vector3& v, float s) {
    return Vector3{v.x * s, v.y * s, v.z * s};
}

Vector3 primitiveNegated(const Vector3& v) {
    return Vector3{-v.x, -v.y, -v.z};
}

// A world point in the frame's local coordinates.
Vector3 primitiveLocalPoint(const AxisFrame& frame, const Vector3& world) {
    const Vector3 d = primitiveSubtract(world, frame.origin);
    return Vector3{d.dot(frame.xAxis), d.dot(frame.yAxis), d.dot(frame.zAxis)};
}

// A world direction in the frame's local coordinates, and back.
Vector3 primitiveLocalDirection(const AxisFrame& frame, const Vector3& world) {
    return Vector3{world.dot(frame.xAxis), world.dot(frame.yAxis), world.dot(frame.zAxis)};
}

Vector3 primitiveWorldDirection(const AxisFrame& frame, const Vector3& local) {
    return Vector3{local.x * frame.xAxis.x + local.y * frame.yAxis.x + local.z * frame.zAxis.x,
                   local.x * frame.xAxis.y + local.y * frame.yAxis.y + local.z * frame.zAxis.y,
                   local.x * frame.xAxis.z + local.y * frame.yAxis.z + local.z * frame.zAxis.z};
}

// The point of a capsule segment at parameter t along its frame's x axis.
Vector3 primitiveSegmentPoint(const AxisFrame& frame, float t) {
    return primitiveAdd(frame.origin, primitiveScaled(frame.xAxis, t));
}

float primitiveClamp(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

// Reports one contact given shape 1's surface point, the normal and the separation, when the separation is
// within the margin (a separation that is not a number never is). The point is half way to shape 0's
// surface point, surface1 + normal separation.
bool primitiveReport(ContactSink& sink, const Vector3& surface1, const Vector3& normal, float separation,
                     float margin) {
    if (!(separation <= margin)) {
        return false;
    }
    sink.addContact(primitiveAdd(surface1, primitiveScaled(normal, 0.5f * separation)), normal, separation, 0,
                    0);
    return true;
}

// The contact of two round cores: spheres of radius0 and radius1 about centre0 and centre1 (a sphere, or
// the closest points of capsule segments). Where the centres meet the normal is the fallback.
struct PrimitiveRoundContact {
    Vector3 surface1;
    Vector3 normal;
    float separation;
};

PrimitiveRoundContact primitiveRoundContact(const Vector3& centre0, float radius0, const Vector3& centre1,
                                            float radius1, const Vector3& fallbackNormal) {
    const Vector3 d = primitiveSubtract(centre0, centre1);
    const float squared = d.lengthSquared();
    PrimitiveRoundContact out;
    float distance = 0.0f;
    out.normal = fallbackNormal;
    if (squared > kPrimitiveCoincidentSquared) {
        distance = std::sqrt(squared);
        out.normal = primitiveScaled(d, 1.0f / distance);
    } else if (!(squared >= 0.0f)) {
        distance = squared; // not a number: no contact
    }
    out.surface1 = primitiveAdd(centre1, primitiveScaled(out.normal, radius1));
    out.separation = distance - radius0 - radius1;
    return out;
}

bool primitiveReportRound(ContactSink& sink, const PrimitiveRoundContact& contact, float margin) {
    return primitiveReport(sink, contact.surface1, contact.normal, contact.separation, margin);
}

bool primitiveRoundPair(ContactSink& sink, const Vector3& centre0, float radius0, const Vector3& centre1,
                        float radius1, const Vector3& fallbackNormal, float margin) {
    return primitiveReportRound(
        sink, primitiveRoundContact(centre0, radius0, centre1, radius1, fallbackNormal), margin);
}

// The parameters on two segments (centres c0, c1, unit directions u0, u1, half lengths h0, h1) of their
// closest points: the unclamped solution, clamped onto segment 1 and then segment 0 again. Exactly parallel
// segments start from segment 0's middle.
void primitiveClosestSegmentParameters(const Vector3& c0, const Vector3& u0, float h0, const Vector3& c1,
                                       const Vector3& u1, float h1, float& t0, float& t1) {
    const Vector3 r = primitiveSubtract(c0, c1);
    const float b = u0.dot(u1);
    const float c = u0.dot(r);
    const float f = u1.dot(r);
    const float denominator = 1.0f - b * b;
    t0 = denominator > 0.0f ? primitiveClamp((b * f - c) / denominator, -h0, h0) : 0.0f;
    t1 = b * t0 + f;
    if (t1 < -h1 || t1 > h1) {
        t1 = primitiveClamp(t1, -h1, h1);
        t0 = primitiveClamp(b * t1 - c, -h0, h0);
    }
}

// The stretch [low, high] of a segment (local start a, direction u, parameters in [-h, h]) over which its
// points lie within |x_j| <= halfExtents[j] on both axes j other than faceAxis. False when it is empty.
bool primitiveClipToFaceSlabs(const Vector3& a, const Vector3& u, float h, const float (&halfExtents)[3],
                              int faceAxis, float& low, float& high) {
    low = -h;
    high = h;
    for (int j = 0; j < 3; ++j) {
        if (j == faceAxis) {
            continue;
        }
        const float start = a[j];
        const float direction = u[j];
        if (std::fabs(direction) < kPrimitiveSlabParallel) {
            if (std::fabs(start) > halfExtents[j]) {
                return false;
            }
            continue;
        }
        float enter = (-halfExtents[j] - start) / direction;
        float leave = (halfExtents[j] - start) / direction;
        if (enter > leave) {
            std::swap(enter, leave);
        }
        low = std::max(low, enter);
        high = std::min(high, leave);
    }
    return low <= high;
}

// Which box feature a local point lies beside: bit 2i when it is outside the box along axis i, bit 2i + 1
// when that is on the - side. 0 in front of no edge or corner: inside, or in front of one face.
uint32_t primitiveFeatureBeside(const Vector3& point, const float (&halfExtents)[3]) {
    uint32_t feature = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(point[i]) > halfExtents[i]) {
            feature |= (point[i] < 0.0f ? 3u : 1u) << (2 * i);
        }
    }
    return feature;
}

// The parameter of the segment point closest to the box edge or corner that the point at t lies beside
// (the closest point of the segment to the edge's line, or to the corner), when that point still lies
// beside the same feature; t itself otherwise, in front of a face or inside.
float primitivePolishAgainstFeature(const Vector3& a, const Vector3& u, float h,
                                    const float (&halfExtents)[3], float t) {
    const Vector3 point = primitiveAdd(a, primitiveScaled(u, t));
    const uint32_t feature = primitiveFeatureBeside(point, halfExtents);
    float along = 0.0f;
    float squared = 0.0f;
    int outside = 0;
    for (int i = 0; i < 3; ++i) {
        if (((feature >> (2 * i)) & 1u) != 0) {
            const float corner = point[i] < 0.0f ? -halfExtents[i] : halfExtents[i];
            along += (a[i] - corner) * u[i];
            squared += u[i] * u[i];
            ++outside;
        }
    }
    if (outside < 2 || !(squared > kPrimitiveSlabParallel)) {
        return t;
    }
    const float polished = primitiveClamp(-along / squared, -h, h);
    const Vector3 moved = primitiveAdd(a, primitiveScaled(u, polished));
    return primitiveFeatureBeside(moved, halfExtents) == feature ? polished : t;
}

// The parameter in [-h, h] of the segment point closest to the box (least signed distance). The signed
// distance to a convex body is convex along a line, so golden sections find its least value; of a flat
// stretch of equal values the search settles somewhere on it.
float primitiveClosestToBox(const Vector3& a, const Vector3& u, float h, const float (&halfExtents)[3]) {
    auto distanceAt = [&](float t) {
        return boxPointDistance(halfExtents, primitiveAdd(a, primitiveScaled(u, t))).distance;
    };
    float low = -h;
    float high = h;
    float left = high - kPrimitiveGoldenRatio * (high - low);
    float right = low + kPrimitiveGoldenRatio * (high - low);
    float leftValue = distanceAt(left);
    float rightValue = distanceAt(right);
    for (uint32_t step = 0; step < kCapsuleBoxSearchSteps; ++step) {
        if (leftValue <= rightValue) {
            high = right;
            right = left;
            rightValue = leftValue;
            left = high - kPrimitiveGoldenRatio * (high - low);
            leftValue = distanceAt(left);
        } else {
            low = left;
            left = right;
            leftValue = rightValue;
            right = low + kPrimitiveGoldenRatio * (high - low);
            rightValue = distanceAt(right);
        }
    }
    // The least value is flat at the bottom, so the sections place it only to about the square root of the
    // rounding; against the edge or corner it lies beside, the closest parameter has a closed form.
    float best = primitivePolishAgainstFeature(a, u, h, halfExtents, 0.5f * (low + high));
    float bestValue = distanceAt(best);
    // The ends themselves are candidates too: the sections never evaluate them.
    for (float end : {-h, h}) {
        const float value = distanceAt(end);
        if (value < bestValue) {
            best = end;
            bestValue = value;
        }
    }
    return best;
}

// A capsule point against one box face (axis k, outward sign): its distance in front of the face's plane,
// with the face's normal and the point's foot on the plane, all local to the box.
BoxPointDistance primitiveFaceDistance(const float (&halfExtents)[3], const Vector3& point, int axis,
                                       float sign) {
    BoxPointDistance out;
    out.distance = sign * point[axis] - halfExtents[axis];
    out.normal.setZero();
    *out.normal.componentAt(axis) = sign;
    out.surfacePoint = point;
    *out.surfacePoint.componentAt(axis) = sign * halfExtents[axis];
    out.faceAxis = axis;
    return out;
}

// Reports a capsule point (local to the box) against the box: its box distance less the radius, the normal
// and the surface point carried to world.
bool primitiveReportBoxPoint(ContactSink& sink, const AxisFrame& boxFrame, const BoxPointDistance& near,
                             float radius, float margin) {
    return primitiveReport(sink, boxFrame.pointToWorld(near.surfacePoint),
                           primitiveWorldDirection(boxFrame, near.normal), near.distance - radius, margin);
}

} // namespace

// ---- point against box ----

BoxPointDistance boxPointDistance(const float (&halfExtents)[3], const Vector3& point) {
    BoxPointDistance out;
    Vector3 clamped;
    int outside = 0;
    int outsideAxis = -1;
    for (int i = 0; i < 3; ++i) {
        const float c = primitiveClamp(point[i], -halfExtents[i], halfExtents[i]);
        *clamped.componentAt(i) = c;
        if (c != point[i]) {
            ++outside;
            outsideAxis = i;
        }
    }
    const Vector3 d = primitiveSubtract(point, clamped);
    const float squared = d.lengthSquared();
    if (outside != 0 && squared > kPrimitiveCoincidentSquared) {
        const float distance = std::sqrt(squared);
        out.distance = distance;
        out.normal = primitiveScaled(d, 1.0f / distance);
        out.surfacePoint = clamped;
        out.faceAxis = outside == 1 ? outsideAxis : -1;
        return out;
    }
    // Inside (or on the surface): the face of least depth, the lower axis of equal ones.
    int axis = 0;
    float gap = halfExtents[0] - std::fabs(clamped.x);
    for (int i = 1; i < 3; ++i) {
        const float g = halfExtents[i] - std::fabs(clamped[i]);
        if (g < gap) {
            gap = g;
            axis = i;
        }
    }
    return primitiveFaceDistance(halfExtents, clamped, axis, clamped[axis] < 0.0f ? -1.0f : 1.0f);
}

// ---- spheres ----

bool collideSphereSphereFrames(const AxisFrame& frame0, float radius0, const AxisFrame& frame1, float radius1,
                               float margin, ContactSink& sink) {
    return primitiveRoundPair(sink, frame0.origin, radius0, frame1.origin, radius1, frame1.yAxis, margin);
}

bool collideSpherePlaneFrames(const AxisFrame& frame0, float radius0, const AxisFrame& planeFrame1,
                              float margin, ContactSink& sink) {
    const Vector3& normal = planeFrame1.xAxis;
    const float height = primitiveSubtract(frame0.origin, planeFrame1.origin).dot(normal);
    const Vector3 foot = primitiveSubtract(frame0.origin, primitiveScaled(normal, height));
    return primitiveReport(sink, foot, normal, height - radius0, margin);
}

bool collideSphereCapsuleFrames(const AxisFrame& frame0, float radius0, const AxisFrame& frame1,
                                float radius1, float halfLength1, float margin, ContactSink& sink) {
    const float along = primitiveSubtract(frame0.origin, frame1.origin).dot(frame1.xAxis);
    const Vector3 closest = primitiveSegmentPoint(frame1, primitiveClamp(along, -halfLength1, halfLength1));
    return primitiveRoundPair(sink, frame0.origin, radius0, closest, radius1, frame1.yAxis, margin);
}

bool collideSphereBoxFrames(const AxisFrame& frame0, float radius0, const AxisFrame& frame1,
                            const float (&halfExtents1)[3], float margin, ContactSink& sink) {
    const BoxPointDistance near = boxPointDistance(halfExtents1, primitiveLocalPoint(frame1, frame0.origin));
    return primitiveReportBoxPoint(sink, frame1, near, radius0, margin);
}

// ---- planes ----

bool collidePlaneCapsuleFrames(const AxisFrame& planeFrame0, const AxisFrame& frame1, float radius1,
                               float halfLength1, float margin, ContactSink& sink) {
    const Vector3& up = planeFrame0.xAxis;
    const Vector3 normal = primitiveNegated(up);
    bool touched = false;
    const int ends = halfLength1 > 0.0f ? 2 : 1;
    for (int end = 0; end < ends; ++end) {
        const Vector3 centre = primitiveSegmentPoint(frame1, end == 0 ? -halfLength1 : halfLength1);
        const float height = primitiveSubtract(centre, planeFrame0.origin).dot(up);
        const Vector3 lowest = primitiveSubtract(centre, primitiveScaled(up, radius1));
        touched |= primitiveReport(sink, lowest, normal, height - radius1, margin);
    }
    return touched;
}

bool collidePlaneBoxFrames(const AxisFrame& planeFrame0, const AxisFrame& frame1,
                           const float (&halfExtents1)[3], float margin, ContactSink& sink) {
    const Vector3& up = planeFrame0.xAxis;
    const Vector3 offset = primitiveSubtract(frame1.origin, planeFrame0.origin);
    const float centreHeight = offset.dot(up);
    float reach[3];
    for (int i = 0; i < 3; ++i) {
        reach[i] = halfExtents1[i] * frame1.axis(i).dot(up);
    }
    // Corner k has the + side of axis i when bit i of k is set.
    uint32_t order[8];
    float heights[8];
    uint32_t count = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        float height = centreHeight;
        for (int i = 0; i < 3; ++i) {
            height += (k & (1u << i)) != 0 ? reach[i] : -reach[i];
        }
        if (height <= margin) {
            heights[k] = height;
            order[count++] = k;
        }
    }
    std::stable_sort(order, order + count, [&](uint32_t a, uint32_t b) { return heights[a] < heights[b]; });
    const Vector3 normal = primitiveNegated(up);
    const uint32_t reported = std::min(count, kMaxPlaneBoxContacts);
    for (uint32_t n = 0; n < reported; ++n) {
        const uint32_t k = order[n];
        const Vector3 corner =
            frame1.pointToWorld(Vector3{(k & 1u) != 0 ? halfExtents1[0] : -halfExtents1[0],
                                        (k & 2u) != 0 ? halfExtents1[1] : -halfExtents1[1],
                                        (k & 4u) != 0 ? halfExtents1[2] : -halfExtents1[2]});
        primitiveReport(sink, corner, normal, heights[k], margin);
    }
    return reported != 0;
}

// ---- capsules ----

bool collideCapsuleCapsuleFrames(const AxisFrame& frame0, float radius0, float halfLength0,
                                 const AxisFrame& frame1, float radius1, float halfLength1, float margin,
                                 ContactSink& sink) {
    const Vector3& u0 = frame0.xAxis;
    const Vector3& u1 = frame1.xAxis;
    float t0 = 0.0f;
    float t1 = 0.0f;
    primitiveClosestSegmentParameters(frame0.origin, u0, halfLength0, frame1.origin, u1, halfLength1, t0, t1);
    const PrimitiveRoundContact closest = primitiveRoundContact(
        primitiveSegmentPoint(frame0, t0), radius0, primitiveSegmentPoint(frame1, t1), radius1, frame1.yAxis);
    if (!(closest.separation <= margin)) {
        return false;
    }
    if (halfLength0 > 0.0f && halfLength1 > 0.0f && std::fabs(u0.dot(u1)) >= kCapsuleParallelCosine) {
        // Side by side: the stretch of segment 0 that segment 1 lies along, from its two ends' projections.
        const float along = primitiveSubtract(frame1.origin, frame0.origin).dot(u0);
        const float reach = halfLength1 * std::fabs(u0.dot(u1));
        const float low = std::max(-halfLength0, along - reach);
        const float high = std::min(halfLength0, along + reach);
        if (high - low > kPrimitiveContactMergeDistance) {
            PrimitiveRoundContact ends[2];
            for (int end = 0; end < 2; ++end) {
                const Vector3 point0 = primitiveSegmentPoint(frame0, end == 0 ? low : high);
                const float s1 = primitiveSubtract(point0, frame1.origin).dot(u1);
                const Vector3 point1 =
                    primitiveSegmentPoint(frame1, primitiveClamp(s1, -halfLength1, halfLength1));
                ends[end] = primitiveRoundContact(point0, radius0, point1, radius1, frame1.yAxis);
            }
            bool touched = primitiveReportRound(sink, ends[0], margin);
            touched |= primitiveReportRound(sink, ends[1], margin);
            // Segments that cross within the stretch come closest between its ends (and may come within
            // the margin only there).
            const float endsLeast = std::min(ends[0].separation, ends[1].separation);
            if (!touched || closest.separation < endsLeast - kPrimitiveContactMergeDistance) {
                touched |= primitiveReportRound(sink, closest, margin);
            }
            return touched;
        }
    }
    return primitiveReportRound(sink, closest, margin);
}

bool collideCapsuleBoxFrames(const AxisFrame& frame0, float radius0, float halfLength0,
                             const AxisFrame& frame1, const float (&halfExtents1)[3], float margin,
                             ContactSink& sink) {
    const Vector3 start = primitiveLocalPoint(frame1, frame0.origin);
    const Vector3 direction = primitiveLocalDirection(frame1, frame0.xAxis);
    const float closest =
        halfLength0 > 0.0f ? primitiveClosestToBox(start, direction, halfLength0, halfExtents1) : 0.0f;
    const BoxPointDistance nearest =
        boxPointDistance(halfExtents1, primitiveAdd(start, primitiveScaled(direction, closest)));
    if (!(nearest.distance - radius0 <= margin)) {
        return false;
    }
    float low = closest;
    float high = closest;
    if (nearest.faceAxis >= 0 && halfLength0 > 0.0f &&
        primitiveClipToFaceSlabs(start, direction, halfLength0, halfExtents1, nearest.faceAxis, low, high) &&
        high - low > kPrimitiveContactMergeDistance) {
        // The segment over the nearest face: its two ends against that face's plane.
        const int axis = nearest.faceAxis;
        const float sign = nearest.normal[axis] < 0.0f ? -1.0f : 1.0f;
        bool touched = false;
        for (float t : {low, high}) {
            const Vector3 point = primitiveAdd(start, primitiveScaled(direction, t));
            touched |= primitiveReportBoxPoint(
                sink, frame1, primitiveFaceDistance(halfExtents1, point, axis, sign), radius0, margin);
        }
        if (touched) {
            return true;
        }
    }
    return primitiveReportBoxPoint(sink, frame1, nearest, radius0, margin);
}

// ---- the entries of the kernel table ----

namespace {

float primitiveLayerShift(const NarrowPhaseContext& workContext) {
    return kKernelRestingDepth - workContext.contactDistance;
}

} // namespace

bool collideSphereSphereInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted(sink, primitiveLayerShift(workContext));
    return collideSphereSphereFrames(axisFrameOf(pose0), geometry0.radius, axisFrameOf(pose1),
                                     geometry1.radius, kKernelContactMargin, shifted);
}

bool collideSpherePlaneInLayer(const ShapeRecord& geometry0, const ShapeRecord&, const ShapePose& pose0,
                               const ShapePose& pose1, ContactSink& sink,
                               const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted(sink, primitiveLayerShift(workContext));
    return collideSpherePlaneFrames(axisFrameOf(pose0), geometry0.radius, axisFrameOf(pose1),
                                    kKernelContactMargin, shifted);
}

bool collideSphereCapsuleInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                 const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                 const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted(sink, primitiveLayerShift(workContext));
    return collideSphereCapsuleFrames(axisFrameOf(pose0), geometry0.radius, axisFrameOf(pose1),
                                      geometry1.radius, geometry1.halfLength, kKernelContactMargin, shifted);
}

bool collideSphereBoxInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                             const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                             const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted(sink, primitiveLayerShift(workContext));
    return collideSphereBoxFrames(axisFrameOf(pose0), geometry0.radius, axisFrameOf(pose1),
                                  geometry1.halfExtents, kKernelContactMargin, shifted);
}

bool collidePlaneCapsuleInLayer(const ShapeRecord&, const ShapeRecord& geometry1, const ShapePose& pose0,
                                const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted(sink, primitiveLayerShift(workContext));
    return collidePlaneCapsuleFrames(axisFrameOf(pose0), axisFrameOf(pose1), geometry1.radius,
                                     geometry1.halfLength, kKernelContactMargin, shifted);
}

bool collidePlaneBoxInLayer(const ShapeRecord&, const ShapeRecord& geometry1, const ShapePose& pose0,
                            const ShapePose& pose1, ContactSink& sink,
                            const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted(sink, primitiveLayerShift(workContext));
    return collidePlaneBoxFrames(axisFrameOf(pose0), axisFrameOf(pose1), geometry1.halfExtents,
                                 kKernelContactMargin, shifted);
}

bool collideCapsuleCapsuleInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                  const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                  const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted(sink, primitiveLayerShift(workContext));
    return collideCapsuleCapsuleFrames(axisFrameOf(pose0), geometry0.radius, geometry0.halfLength,
                                       axisFrameOf(pose1), geometry1.radius, geometry1.halfLength,
                                       kKernelContactMargin, shifted);
}

bool collideCapsuleBoxInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted(sink, primitiveLayerShift(workContext));
    return collideCapsuleBoxFrames(axisFrameOf(pose0), geometry0.radius, geometry0.halfLength,
                                   axisFrameOf(pose1), geometry1.halfExtents, kKernelContactMargin, shifted);
}

void installPrimitiveKernels() {
    struct Entry {
        uint32_t lower;
        uint32_t higher;
        NarrowPhaseFunction function;
    };
    static constexpr Entry kEntries[] = {
        {kShapeKindSphere, kShapeKindSphere, &collideSphereSphereInLayer},
        {kShapeKindSphere, kShapeKindPlane, &collideSpherePlaneInLayer},
        {kShapeKindSphere, kShapeKindCapsule, &collideSphereCapsuleInLayer},
        {kShapeKindSphere, kShapeKindBox, &collideSphereBoxInLayer},
        {kShapeKindPlane, kShapeKindCapsule, &collidePlaneCapsuleInLayer},
        {kShapeKindPlane, kShapeKindBox, &collidePlaneBoxInLayer},
        {kShapeKindCapsule, kShapeKindCapsule, &collideCapsuleCapsuleInLayer},
        {kShapeKindCapsule, kShapeKindBox, &collideCapsuleBoxInLayer},
    };
    for (const Entry& entry : kEntries) {
        if (contactFunction(entry.lower, entry.higher) == nullptr) {
            setContactFunction(entry.lower, entry.higher, entry.function);
        }
    }
}

} // namespace vireo::physicssdk
