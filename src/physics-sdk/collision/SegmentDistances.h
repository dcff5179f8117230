#pragma once
// The squared distances the capsule collider tests with, also used by the sweeps and the body core: point
// to segment, segment to segment, point to triangle and segment to triangle. 32-bit floats, nothing
// allocated or reported; results are never negative.

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo::physicssdk {

// Below this, the squared sine of the angle between a segment and a triangle's plane counts as parallel:
// the segment-triangle distance then comes from the edges and the end points only.
inline constexpr float kSegmentTriangleParallelTolerance = 1e-6f;

// From point to the segment first-second; *parameter (when asked) is that of the closest point, 0 at
// first and 1 at second. A zero-length segment gives the distance to first with parameter 0.
float pointSegmentDistanceSquared(const Vector3& first, const Vector3& second, const Vector3& point,
                                  float* parameter);
// Between two segments: the clamped two-parameter minimisation.
float segmentSegmentDistanceSquared(const Segment& a, const Segment& b);
// From point to the triangle (q0, q1, q2): the region-based closest point of the sphere collider.
float pointTriangleDistanceSquared(const Vector3& point, const Vector3& q0, const Vector3& q1,
                                   const Vector3& q2);
// Between the segment and the triangle: 0 when the segment crosses the triangle away from parallel,
// else the least of the three edge distances and the two end-point distances.
float segmentTriangleDistanceSquared(const Segment& segment, const Vector3& q0, const Vector3& q1,
                                     const Vector3& q2);

} // namespace vireo::physicssdk
