#pragma once
// The box that encloses a capsule, aligned with its axis (the capsule collider culls tree nodes and, on
// request, tests triangles against it), and the completion of a unit axis to a right-handed frame.

#include "physics-sdk/primitives/WorldShapes.h"

namespace vireo::physicssdk {

// Centre at the segment's middle, half extents (half length + radius, radius, radius), axis rows u, v, w
// with u along the segment (unit, unless the segment has zero length: then all three rows are zero).
void capsuleBoundingBox(const Capsule& capsule, SweepBox& out);
// Two unit vectors v and w with (u, v, w) right-handed and orthonormal, for a unit u.
void perpendicularAxes(const Vector3& u, Vector3& v, Vector3& w);

} // namespace vireo::physicssdk
