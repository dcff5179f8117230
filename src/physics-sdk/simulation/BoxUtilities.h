#pragma once
// Stateless helpers of the SDK's utility interface that the contact code also calls directly: oriented-box
// queries (point inside, corners, corner directions, edge and triangle tables, face planes, the capsule
// around a box, a box inside a box), the rigid transform inverse, a general 4x4 inverse, and the
// processor's floating-point precision, rounding and exception switches.
//
// Two box conventions live side by side. A column box has its axes in the COLUMNS of its rotation (world =
// rotation x local + centre): the point test, the corners with the edge table, the corner directions, the
// capsule around a box, the box-in-box test. A row box has them in the ROWS: the corners with the triangle
// table, the triangle normals and the face planes. Corners come in the order of the signs along the three
// axes (-,-,-), (+,-,-), (+,+,-), (-,+,-), (-,-,+), (+,-,+), (+,+,+), (-,+,+).

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk::simulation {

// A capsule volume: the two ends of its core segment and its radius (the world capsule of a capsule shape).
struct CapsuleVolume {
    Vector3 ends[2];
    float radius;
};

// Strictly inside: a point on a face is not.
bool isPointInBox(const OrientedBox& box, const Vector3& point);
// The eight corners; false, nothing written, when out is null.
bool computeBoxCorners(const OrientedBox& box, Vector3* out);
// The eight unit corner directions turned by the box rotation; false when out is null.
bool computeBoxCornerDirections(const OrientedBox& box, Vector3* out);
// The twelve edges as corner index pairs of computeBoxCorners.
const uint32_t (*getBoxEdgeTable())[2];
// Along the axis of the largest extent (z when strictly larger than x and y, then y when strictly larger
// than x, else x), the radius the mean of the other two extents.
void computeCapsuleAroundBox(const OrientedBox& box, CapsuleVolume& out);
// out = the inverse of the rigid transform in; out may be in.
void invertRigidTransform(Matrix3x4& out, const Matrix3x4& in);
// The column box moved by the pose: centre R c + t, rotation R times the box rotation, the same extents.
OrientedBox transformOrientedBox(const Matrix3x4& pose, const OrientedBox& box);
// True when box a lies entirely inside box b.
bool isBoxInsideBox(const OrientedBox& a, const OrientedBox& b);
// Row box corners; false when out is null.
bool computeBoxCornersRowBox(const OrientedBox& box, Vector3* out);
// The twelve outward-wound triangles as corner index triples of computeBoxCornersRowBox.
const uint32_t (*getBoxTriangleTable())[3];
// The world normal of a triangle of the row box. An index above 11 is reported as an invalid operation
// (code 2) and nothing is written.
void getBoxTriangleNormal(const OrientedBox& box, uint32_t index, Vector3& out);
// The six planes of the row box, in the order +axis0, -axis0, +axis1, -axis1, +axis2, -axis2, each with
// normal . p + d = 0 on its face.
void computeBoxPlanes(const OrientedBox& box, Plane* out);
// The column box of a local min/max box under a pose, and its six planes in the order above.
OrientedBox columnBoxOfLocalBounds(const MinMaxBox& bounds, const Matrix3x4& pose);
void computeColumnBoxPlanes(const OrientedBox& box, Plane* out);

// 4x4 matrices are sixteen floats, element (row, column) at 4 row + column.
float cofactor4x4(const float* m, int row, int column);
// Left unchanged when the determinant is below a small threshold in magnitude.
void invert4x4InPlace(float* m);

// The precision switches set the x87 unit's precision field. On x86-64 float and double arithmetic runs on
// the SSE unit, whose widths are fixed, so they change no result of this program's own code.
void setFloatPrecision24();
void setFloatPrecision53();
void setFloatPrecision64();
// Rounding of both units.
void setRoundingTowardZero();
void setRoundingUp();
void setRoundingDown();
void setRoundingNearest();
// True masks every floating-point exception, the denormal one included; false unmasks them.
void setFloatExceptionsMasked(bool masked);

} // namespace vireo::physicssdk::simulation
