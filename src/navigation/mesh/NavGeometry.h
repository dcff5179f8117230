#pragma once
// The small geometric routines the navigation mesh and its queries share. Positions are 3D with y up;
// most questions are decided in the horizontal x-z plane. The exact comparisons matter: they decide which
// polygon a point on an edge belongs to. Edge k of a polygon runs from vertex k to vertex k + 1, the last
// one back to vertex 0.

#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// The tolerances of heightOnTriangle (a point just outside an edge still counts as inside).
inline constexpr float kNavHeightInsideTolerance = 1e-4f;
// Below this |n| clipSegmentByPolygonXZ takes a segment for parallel to an edge.
inline constexpr float kNavParallelEpsilon = 1e-8f;
// The overlap two polygons need in x-z for convexPolygonsOverlapXZ.
inline constexpr float kNavOverlapMargin = 1e-4f;
// pointsNearlyEqual's squared 3D distance.
inline constexpr float kNavNearlyEqualDistanceSquared = 1e-4f * 1e-4f;

Vector3 closestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
bool heightOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                      float& outHeight);
// Points on the boundary count as inside.
bool pointInConvexPolygonXZ(const Vector3& p, const Vector3* vertices, int count);
// The direction 0-7 in which p lies outside the box in x-z, 0xFF inside (a maximum face is outside).
uint8_t outsideSideOfBounds(const Vector3& p, const Vector3& boundsMin, const Vector3& boundsMax);
// False when the segment misses the polygon; else the entry and exit parameters and edges (-1 when the
// segment starts or ends inside).
bool clipSegmentByPolygonXZ(const Vector3& p0, const Vector3& p1, const Vector3* vertices, int count,
                            float& tmin, float& tmax, int& entryEdge, int& exitEdge);
float distanceSquaredToSegmentXZ(const Vector3& p, const Vector3& a, const Vector3& b, float& outT);
// True when p is inside (crossing rule); fills count distances and parameters, one per edge.
bool distancesToPolygonEdgesXZ(const Vector3& p, const Vector3* vertices, int count, float* outDistances,
                               float* outParameters);
void projectPolygonOnAxisXZ(const float axis[2], const Vector3* vertices, int count, float& outMin,
                            float& outMax);
bool convexPolygonsOverlapXZ(const Vector3* a, int countA, const Vector3* b, int countB);
float segmentParameterXZ(const Vector3& a, const Vector3& b, const Vector3& p);

inline float distanceSquared3(const Vector3& a, const Vector3& b) {
    const Vector3 d = b - a;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
float distance3(const Vector3& a, const Vector3& b);
inline Vector3 scaleAddVector3(const Vector3& base, const Vector3& direction, float t) {
    return {base.x + direction.x * t, base.y + direction.y * t, base.z + direction.z * t};
}
inline void lerpVector3Into(Vector3& out, const Vector3& a, const Vector3& b, float t) {
    out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline void minVector3InPlace(Vector3& a, const Vector3& b) {
    a = {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline void maxVector3InPlace(Vector3& a, const Vector3& b) {
    a = {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
void normalizeVector3InPlace(Vector3& v);
inline bool pointsNearlyEqual(const Vector3& a, const Vector3& b) {
    return distanceSquared3(a, b) < kNavNearlyEqualDistanceSquared;
}
inline float distanceSquaredXZ(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return dx * dx + dz * dz;
}
// Twice the signed area of the triangle a, b, c in x-z, as the corner funnel tests sides.
inline float triangleArea2XZ(const Vector3& a, const Vector3& b, const Vector3& c) {
    const float abx = b.x - a.x;
    const float abz = b.z - a.z;
    const float acx = c.x - a.x;
    const float acz = c.z - a.z;
    return acx * abz - abx * acz;
}
inline bool navPointFinite(const Vector3& p) {
    return __builtin_isfinite(p.x) && __builtin_isfinite(p.y) && __builtin_isfinite(p.z);
}

} // namespace vireo
