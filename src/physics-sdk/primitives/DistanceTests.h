#pragma once
// Squared distances and closest points between points, lines, segments, boxes and triangles, for the sweep
// tests and the geometry utilities. Every routine answers a SQUARED distance that is never negative (a
// rounding result below 0 comes back as 0) and reports closest points as parameters, so callers rebuild the
// points they need. 32-bit floats on the stack; nothing is allocated or reported.
//
// Boxes come as centre, axes (a matrix whose ROWS are the box axes in world space, the SweepBox convention)
// and half extents; closest box points are in box-local coordinates. A segment's parameter r names the point
// first + r (second - first); a triangle's s and t the point A + s (B - A) + t (C - A).

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo::physicssdk {

// Below this |determinant| the segment-segment and segment-triangle minimisations treat their primitives
// as parallel and answer from the boundary cases alone (the sweeps' edge lengthening shares the value).
inline constexpr float kGeometryEpsilon = 1.0e-6f;

// The closest box point goes to closestLocal when it is given. A point on a face counts as inside.
float pointBoxSquaredDistance(const Vector3& point, const Vector3& centre, const Matrix3x3& axes,
                              const Vector3& extents, Vector3* closestLocal);
// The line origin + u direction (direction not normalised; u in its units) against the box; u and the
// closest box point go to the outputs that are given.
float lineBoxSquaredDistance(const Vector3& origin, const Vector3& direction, const Vector3& centre,
                             const Matrix3x3& axes, const Vector3& extents, float* lineParameter,
                             Vector3* closestLocal);
// As the line, with the parameter held in [0, 1]: a line minimum before the start answers the start's
// point-box result with parameter 0, one past the end the end's with parameter 1.
float segmentBoxSquaredDistance(const Segment& segment, const Vector3& centre, const Matrix3x3& axes,
                                const Vector3& extents, float* parameter, Vector3* closestLocal);
// The point against the triangle (A, B, C), in this argument order. A degenerate triangle whose free
// minimum falls inside answers kUnlimitedValue with s = t = 0.
float pointTriangleSquaredDistance(const Vector3& b, const Vector3& a, float* s, const Vector3& point,
                                   const Vector3& c, float* t);
// Both parameters in [0, 1]; the one on the SECOND segment comes first.
float segmentSegmentSquaredDistance(const Segment& first, const Segment& second, float* parameterOnSecond,
                                    float* parameterOnFirst);
// The segment against the edge edgeOrigin + u edgeDirection, u in [0, 1].
float segmentEdgeSquaredDistance(const Segment& segment, const Vector3& edgeOrigin,
                                 const Vector3& edgeDirection, float* parameterOnSegment,
                                 float* parameterOnEdge);
// The segment against the triangle (A, B, C), in this argument order; r on the segment, s and t on the
// triangle, each written when its pointer is given.
float segmentTriangleSquaredDistance(const Vector3& a, const Segment& segment, const Vector3& b,
                                     const Vector3& c, float* r, float* s, float* t);
// The closest points of origin1 + s direction1 and origin2 + t direction2 with s, t in [0, 1], by the
// clamped solution (exact zero tests, no tolerance). A zero-length second segment gets the nearest point
// of the first; two zero-length segments answer their origins.
void closestPointsOfSegments(const Vector3& direction2, const Vector3& direction1, Vector3& point1,
                             Vector3& point2, const Vector3& origin1, const Vector3& origin2);
// The point against origin + u unitDirection with u in [0, length].
float pointSegmentSquaredDistance(const Vector3& origin, const Vector3& unitDirection, float length,
                                  const Vector3& point);

} // namespace vireo::physicssdk
