#pragma once
// Frustum and shadow-volume geometry: frustum corners from an inverse projection, slices of a
// frustum and their bounding spheres, convex polygon clipping and the clipping of a frustum to a box
// with its extrusion along a direction. Eight-corner sets are in ring order: 0-3 the near face and 4-7
// the far face, each (-x, -y), (+x, -y), (+x, +y), (-x, +y); corner i + 4 lies behind corner i.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// Six planes with inward normals from a view-projection matrix, in the order left, right, bottom,
// top, near, far, each normalised by the length of its normal.
void extractFrustumPlanes(const Matrix4x4& m, Plane outPlanes[6]);
// False when the box lies wholly behind one of the planes (at most 32 are looked at), else true.
bool boxIntersectsPlanes(const Plane* planes, int32_t count, const CenterExtentBox& box);

// Appends to out, in order, the index of each of count boxes (the first at first, each stride bytes after
// the one before) that boxInsidePlanesFast lets through the planes: the same answers, worked out four boxes
// at a time, each plane's sums in the same order, with no branch on a box's answer.
void appendBoxesInsidePlanes(const CenterExtentBox* first, size_t count, size_t stride, const Plane* planes,
                             int32_t planeCount, DynamicArray<int32_t>& out);

// The corners of the clip cube (-1..1 on each axis) mapped through m (an inverse view-projection).
void unprojectCubeCorners(const Matrix4x4& m, Vector3 outCorners[8]);
// The part of the frustum between the fractions a (near) and b (far) of its depth.
void sliceFrustumCorners(const Vector3 corners[8], float a, float b, Vector3 outCorners[8]);
void boundingSphereOfSlice(const Vector3 corners[8], Vector3& outCenter, float& outRadius);
// The sphere through four points (computed in double); coplanar points give non-finite results.
void circumscribedSphere(const Vector3 points[4], Vector3& outCenter, float& outRadius);
// Apex (the matrix's translation) and the four base corners of a square pyramid of depth range.
void computePyramidCorners(float range, float divisor, const Matrix4x4& m, Vector3 outCorners[5]);

// Clips a convex polygon by a plane, keeping the side with signed distance >= 0. Crossing points are
// also appended to cutPoints (cutCount accumulates across calls). outVertices must hold count + 1
// vertices (2 * count for a polygon that is not convex); both counts stop at 255.
bool clipPolygonByPlane(uint8_t count, const Vector3* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3* outVertices, uint8_t& cutCount, Vector3* cutPoints);
// Grows bounds (min x, y, z, max x, y, z) by the projected vertices of the polygons clipped by the
// plane, then limits x and y to [-1, 1]. At most 64 polygons and 128 clipped vertices are used.
void projectedBoundsOfClippedPolygons(const Vector3* vertices, const uint8_t* counts, uint8_t polygonCount,
                                      const Plane& plane, const Matrix4x4& m, float bounds[6]);
// Appends the points of the frustum part inside the box, each followed by the point where a ray
// from it along -direction leaves the box.
void clipFrustumToBoxAndExtrude(const Vector3 corners[8], const Vector3& direction, const MinMaxBox& box,
                                DynamicArray<Vector3>& out);

} // namespace vireo
