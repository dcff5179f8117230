/*
 * Computes squared distances between points, segments and triangles, so that callers can compare
 * against a squared radius without a square root. The functions keep no state and build on one
 * another: the segment-triangle distance first tests for a crossing, then takes the smallest of
 * several simpler distances. Segments of zero length are treated as points.
 */
#include "physics-sdk/collision/SegmentDistances.h"

#include "physics-sdk/foundation/cooking/BoxOverlap.h"

#include <cmath>

namespace vireo::physicssdk {
namespace {

float segmentClampUnit(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Where the line through the segment meets the triangle's plane, when it meets it away from parallel and
// within the segment and the closed triangle.
bool segmentCrossesTriangle(const Segment& segment, const Vector3& q0, const Vector3& e0, const Vector3& e1) {
    Vector3 d, n;
    segment.second.subtractInto(d, segment.first);
    e0.crossInto(n, e1);
    const float dn = d.dot(n);
    // Both sides scale with the squared lengths, so the test depends on the angle and not on size.
    // The separate zero check catches a zero-length segment or flat triangle, where both sides are
    // 0 and the strict comparison fails; it keeps the division below valid.
    if (dn * dn < kSegmentTriangleParallelTolerance * d.lengthSquared() * n.lengthSquared() || dn == 0.0f) {
        return false;
    }
    Vector3 toPlane;
    q0.subtractInto(toPlane, segment.first);
    const float u = n.dot(toPlane) / dn;
    // Written as a negation so that a NaN is rejected too.
    if (!(u >= 0.0f && u <= 1.0f)) {
        return false;
    }
    const Vector3 v{segment.first.x + u * d.x - q0.x, segment.first.y + u * d.y - q0.y,
                    segment.first.z + u * d.z - q0.z};
    // Solves v = s * e0 + t * e1. With e0 (2,0,0), e1 (0,2,0) and v (1,0.5,0), det is 16, s is 0.5
    // and t is 0.25; their sum 0.75 puts the point inside.
    const float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1);
    const float d20 = v.dot(e0), d21 = v.dot(e1);
    const float det = d00 * d11 - d01 * d01;
    if (det == 0.0f) {
        return false;
    }
    const float s = (d11 * d20 - d01 * d21) / det;
    const float t = (d00 * d21 - d01 * d20) / det;
    return s >= 0.0f && t >= 0.0f && s + t <= 1.0f;
}

} // namespace

float pointSegmentDistanceSquared(const Vector3& first, const Vector3& second, const Vector3& point,
                                  float* parameter) {
    Vector3 d, w;
    second.subtractInto(d, first);
    point.subtractInto(w, first);
    const float t = d.dot(w);
    float u = 0.0f;
    Vector3 closest = first;
    // A zero-length segment gives t = 0 and ends here, so the division further down never sees a
    // zero length.
    if (t <= 0.0f) {
        u = 0.0f;
    } else {
        const float length = d.dot(d);
        if (t >= length) {
            u = 1.0f;
            closest = second;
        } else {
            u = t / length;
            closest.set(first.x + u * d.x, first.y + u * d.y, first.z + u * d.z);
        }
    }
    if (parameter != nullptr) {
        *parameter = u;
    }
    return point.distanceSquared(closest);
}

float segmentSegmentDistanceSquared(const Segment& a, const Segment& b) {
    Vector3 d1, d2, r;
    a.second.subtractInto(d1, a.first);
    b.second.subtractInto(d2, b.first);
    a.first.subtractInto(r, b.first);
    const float aa = d1.dot(d1);
    const float ee = d2.dot(d2);
    const float f = d2.dot(r);
    float s = 0.0f;
    float t = 0.0f;
    if (aa == 0.0f && ee == 0.0f) {
        // two points
    } else if (aa == 0.0f) {
        t = segmentClampUnit(f / ee);
    } else {
        const float c = d1.dot(r);
        if (ee == 0.0f) {
            s = segmentClampUnit(-c / aa);
        } else {
            const float bb = d1.dot(d2);
            const float denom = aa * ee - bb * bb;
            // Parallel segments give a denom of 0, or slightly below through rounding; s = 0 is
            // then as good a start as another, and t follows from it.
            s = denom > 0.0f ? segmentClampUnit((bb * f - c * ee) / denom) : 0.0f;
            t = (bb * s + f) / ee;
            // Once t is clamped to an end of b, the earlier s no longer fits and is solved again
            // for that end. For a from (0,0,0) to (4,0,0) and b from (6,1,0) to (6,3,0), t comes
            // out as -0.5, becomes 0, s is 1 and the result is 5.
            if (t < 0.0f) {
                t = 0.0f;
                s = segmentClampUnit(-c / aa);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = segmentClampUnit((bb - c) / aa);
            }
        }
    }
    const Vector3 pa{a.first.x + s * d1.x, a.first.y + s * d1.y, a.first.z + s * d1.z};
    const Vector3 pb{b.first.x + t * d2.x, b.first.y + t * d2.y, b.first.z + t * d2.z};
    return pa.distanceSquared(pb);
}

float pointTriangleDistanceSquared(const Vector3& point, const Vector3& q0, const Vector3& q1,
                                   const Vector3& q2) {
    // The foundation's routine takes its edges as (c - a, b - a): corners q0, q2, q1 give q1 - q0, q2 - q0.
    return distancePointTriangleSquared(point, q0, q2, q1, nullptr, nullptr);
}

float segmentTriangleDistanceSquared(const Segment& segment, const Vector3& q0, const Vector3& q1,
                                     const Vector3& q2) {
    Vector3 e0, e1;
    q1.subtractInto(e0, q0);
    q2.subtractInto(e1, q0);
    // Edges and end points alone miss a segment that pierces the interior: from (1,1,-5) to
    // (1,1,5) through the triangle (0,0,0), (4,0,0), (0,4,0) they would give 1 instead of 0.
    if (segmentCrossesTriangle(segment, q0, e0, e1)) {
        return 0.0f;
    }
    // Without a crossing, the closest pair involves a triangle edge or a segment end, so these
    // five distances suffice, also for a segment parallel to the plane.
    float best = segmentSegmentDistanceSquared(segment, Segment{q0, q1});
    best = minFloat(best, segmentSegmentDistanceSquared(segment, Segment{q1, q2}));
    best = minFloat(best, segmentSegmentDistanceSquared(segment, Segment{q2, q0}));
    best = minFloat(best, pointTriangleDistanceSquared(segment.first, q0, q1, q2));
    best = minFloat(best, pointTriangleDistanceSquared(segment.second, q0, q1, q2));
    return std::fabs(best);
}

} // namespace vireo::physicssdk
