#pragma once
// Stateless intersections of a ray, segment or line with a plane, a triangle, a convex polygon, a sphere
// and a capsule, in 32-bit floats. None allocates and none reports: a miss is false or a hit count of 0,
// and outputs are written only on a hit unless a function says otherwise.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// Directions whose dot product with a plane normal lies strictly inside this band are parallel to it.
inline constexpr float kParallelLow = -1.0e-7f;
inline constexpr float kParallelHigh = 1.0e-7f;
// The smallest ray-triangle determinant accepted (its negative is the lower bound without culling).
inline constexpr float kTriangleEpsilon = 1.0e-6f;
// How much each fan triangle grows about its centroid, relative to its size, so neighbours overlap.
inline constexpr float kFanInflation = 1.0e-4f;
// The cosine above which a ray runs along a capsule's axis.
inline constexpr float kCapsuleAxisParallel = 0.9999f;
// The shortest ray direction treated as non-degenerate by the capsule test.
inline constexpr float kCapsuleMinDirection = 1.0e-6f;

struct CapsuleRecord {
    Vector3 first;
    Vector3 second;
    float radius;
};

// A convex polygon tested as the fan of its vertices; the hit distance goes to *distance.
struct PolygonFanRecord {
    uint32_t vertexCount;
    const Vector3* vertices;
    const uint8_t* indices;
    const Segment* ray; // origin, then direction
    float* distance;
};

// The ray (origin, direction) against a plane: t and origin + t direction. Negative t is a hit.
bool intersectRayPlane(const Segment& ray, const Plane& plane, float& distance, Vector3& point);
// The line through two points (direction normalised unless its length is 0). Parallel: the point out is
// the first point and the distance is not written.
void intersectLinePlane(const Vector3& first, const Vector3& second, const Plane& plane, float& distance,
                        Vector3& point);
// Moller and Trumbore's test; u and v are barycentric along c1 - c0 and c2 - c0. A negative t is not
// rejected: the caller compares the distance with its own range.
bool intersectRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& c0,
                          const Vector3& c1, const Vector3& c2, float& distance, float& u, float& v,
                          bool cullBackFaces);
// The same test from edge1 = B - A, edge2 = C - A, p = direction x edge2 and det = edge1 . p computed by the
// caller; with parallelogram set the second parameter is held against 1 (or det when culling) alone, not
// u + v, which tests the parallelogram A + u edge1 + v edge2. The one body of every ray-triangle test.
bool intersectRayEdgesPrepared(const Vector3& a, const Vector3& origin, const Vector3& direction,
                               const Vector3& edge1, const Vector3& edge2, const Vector3& p, float det,
                               bool parallelogram, bool cullBackFaces, float& t, float& u, float& v);
bool intersectRayPolygonFan(const PolygonFanRecord& fan);
// The direction is of unit length. No hit from inside or on the sphere, nor beyond maximumDistance.
bool intersectRaySphere(const Vector3& origin, const Vector3& direction, float maximumDistance,
                        const Vector3& centre, float radius, float& distance, Vector3& point);
// Ray parameters of up to two hits in discovery order; the count is the result.
uint32_t intersectRayCapsule(const Vector3& origin, const Vector3& direction, const CapsuleRecord& capsule,
                             float& first, float& second);

// The sign bit of a float, so that minus zero counts as negative.
inline bool rayQuerySignSet(float value) {
    return (sdkFloatBits(value) & 0x80000000u) != 0;
}

} // namespace vireo::physicssdk
