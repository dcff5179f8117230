#pragma once
// Closest-point queries between the primitives of capsules, boxes and triangles, in the conventions of the
// capsule and box pair tests: a box's axes are the COLUMNS of its rotation, and the parameters come out in
// the order of the primitives given. Every query answers a SQUARED distance that is never negative; an out
// parameter that is null is not written. Nothing is allocated, locked or reported.
//
// The minimisations themselves are the primitives library's (primitives/DistanceTests.h, whose
// boxes are row boxes): these are the forms the contact generators, the sweeps and the convex-mesh pairs
// call. The primitives library has functions of the same names and argument types, so call these
// qualified (simulation::segmentSegmentSquaredDistance): argument-dependent lookup finds both.

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo::physicssdk::simulation {

// The line origin + t direction; the direction is not normalised and t is unbounded.
struct Line {
    Vector3 origin;
    Vector3 direction;
};

// Squared distance from point to the box; closestBox gets the clamped point in box coordinates.
float pointBoxSquaredDistance(const Vector3& point, const Vector3& centre, const Vector3& halfExtents,
                              const Matrix3x3& rotation, Vector3* closestBox);
// The exact minimum over the whole line: t gets the line parameter of the closest point, the box point goes
// to x, y and z (box coordinates).
float lineBoxSquaredDistance(const Line& line, const OrientedBox& box, float* t, float* x, float* y,
                             float* z);
// The segment first + r (second - first), r in [0, 1]; past either end the end's point-box answer.
float segmentBoxSquaredDistance(const Segment& segment, const Vector3& centre, const Vector3& halfExtents,
                                const Matrix3x3& rotation, float* r, Vector3* closestBox);
// ra on a, rb on b, both in [0, 1].
float segmentSegmentSquaredDistance(const Segment& a, const Segment& b, float* ra, float* rb);
// The closest points of P + s D1 and Q + t D2 (s, t in [0, 1]) by solving and clamping: parallel segments
// (a division that gives no number) start from s = 0.
void closestPointsOfSegments(Vector3& onFirst, Vector3& onSecond, const Vector3& p, const Vector3& d1,
                             const Vector3& q, const Vector3& d2);
// The segment against the edge origin + u vector, u in [0, 1].
float segmentEdgeSquaredDistance(const Segment& segment, const Vector3& edgeOrigin, const Vector3& edgeVector,
                                 float* ra, float* rb);
// The segment against the triangle p0 + s (p1 - p0) + t (p2 - p0), s, t >= 0, s + t <= 1.
float segmentTriangleSquaredDistance(const Segment& segment, const Vector3& p0, const Vector3& p1,
                                     const Vector3& p2, float* r, float* s, float* t);
// The point A + u DA where two coplanar lines meet; parallel lines are the caller's concern.
void intersectCoplanarLines(const Vector3& a, const Vector3& da, const Vector3& b, const Vector3& db,
                            Vector3& point);

} // namespace vireo::physicssdk::simulation
