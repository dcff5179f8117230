#pragma once
// Ray, segment, plane and triangle intersection primitives. All are pure and work in 32-bit floats.

#include "math/Bounds.h"
#include "math/Vector.h"

namespace vireo {

// origin + t * direction; the direction need not be of unit length.
struct Ray {
    Vector3 origin;
    Vector3 direction;
};

// A denominator or determinant whose absolute value is below this counts as zero.
inline constexpr float kIntersectEpsilon = 1.0e-6f;

// Narrows [tEnter, tExit] by the half-space denominator * t <= numerator; false when it becomes empty.
bool clipRayParameterRange(float denominator, float numerator, float& tEnter, float& tExit);
// The point where a ray from origin leaves the box (or enters it, for an origin outside whose exit lies
// behind it). False, with out untouched, when the ray misses the box.
bool intersectRayWithBoxFar(const Vector3& origin, const Vector3& direction, const MinMaxBox& box,
                            Vector3& outPoint);
// Slab test; tEnter is negative when the origin lies inside the box.
bool intersectRayBox(const Ray& ray, const CenterExtentBox& box, float& outEnter, float& outExit);
bool intersectRayBoxDistance(const Ray& ray, const CenterExtentBox& box, float& outT);
// Two-sided ray/triangle test; t = 0 counts as a hit.
bool intersectRayTriangle(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c, float& outT);
bool rayHitsTriangle(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c);
// outT is written whenever the ray is not parallel; the result is true only for t > 0.
bool intersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
// Endpoints on the plane count as hits.
bool intersectSegmentPlane(const Vector3& p0, const Vector3& p1, const Plane& plane, Vector3& outPoint);
float triangleArea(const Vector3& a, const Vector3& b, const Vector3& c);
// The unnormalised normal (b - a) x (c - a).
Vector3 triangleNormal(const Vector3& a, const Vector3& b, const Vector3& c);

} // namespace vireo
