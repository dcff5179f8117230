#pragma once
// Rays against triangles, parallelograms, axis-aligned boxes, spheres and capsules, and the two solvers the
// sweeps reduce to (real roots of a quadratic, the overlap interval of two moving spheres). A ray is an
// origin and a direction; unless a test says otherwise the direction need not be of unit length and a
// parameter t names the point origin + t direction. Pure 32-bit float functions: nothing is allocated or
// reported, and outputs mean something only on a hit.
//
// The Moller-Trumbore triangle test itself is intersectRayTriangle of the cooking's ray queries (origin,
// direction, A, B, C, t, u, v, cull flag), included here; the tests below share its determinant threshold
// kTriangleEpsilon and its sign-bit rules: a barycentric parameter whose sign bit is set (-0 included)
// misses.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/RayQueries.h"
#include "physics-sdk/primitives/WorldShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

// Direction components strictly inside (kNegativeRayEpsilon, kRayEpsilon) are parallel to a slab, and a
// slab interval that ends before kRayEpsilon misses; the capsule test's shortest direction is the same.
inline constexpr float kRayEpsilon = kCapsuleMinDirection;
inline constexpr float kNegativeRayEpsilon = -kRayEpsilon;

// The parallelogram A + u (B - A) + v (C - A), 0 <= u, v <= 1: the triangle test with the second parameter
// held against 1 (or det when culling) alone, not u + v. The argument order is the callers'.
bool intersectRayParallelogram(const Vector3& b, const Vector3& a, float& u, const Vector3& origin,
                               const Vector3& direction, const Vector3& c, float& t, float& v,
                               bool cullBackFaces);
// The triangle test from edge1 = B - A, edge2 = C - A, p = direction x edge2 and det = edge1 . p computed by
// the caller; the determinant tests are made here.
bool intersectRayTrianglePrepared(const Vector3& a, const Vector3& origin, float& u, float& v,
                                  const Vector3& direction, const Vector3& edge1, const Vector3& edge2,
                                  const Vector3& p, float det, float& t, bool cullBackFaces);

// What classifyRayTriangle found.
inline constexpr int kRayTriangleParallel = 0;
inline constexpr int kRayTriangleMissed = 1; // u and v reported
inline constexpr int kRayTriangleHit = 2;    // t, u and v reported
// Two-sided, with plain comparisons on u and v (a -0 does not miss here).
int classifyRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a, const Vector3& b,
                        const Vector3& c, float& t, float& u, float& v);

// The real roots of a t^2 + b t + c = 0, first >= second for a positive a; false when there is none (a
// negative or not-a-number discriminant). a must not be 0.
bool solveQuadraticRoots(float a, float b, float c, float& first, float& second);
// True when the spheres moving from their starts to their ends overlap at some time in [0, 1], with the
// interval [t0, t1] of the quadratic's roots ([0, 0] when they touch or overlap at time 0). Spheres with
// the same motion that are apart at time 0 never meet: false.
bool movingSpheresOverlapInterval(float radius1, const Vector3& start1, const Vector3& end1, float radius2,
                                  const Vector3& start2, const Vector3& end2, float& t0, float& t1);
bool sweptSpheresOverlap(const Sphere& sphere1, const Vector3& motion1, const Sphere& sphere2,
                         const Vector3& motion2);

// The slab test against the box [minimum, maximum]: the face the ray enters (axis i for the minimum side,
// i + 3 for the maximum side), or -1 for a miss. A ray starting inside reports the face of its largest
// negative entry (callers reject negative entries); a ray parallel to all three slabs misses.
int intersectRayBoxSlabs(const Vector3& direction, float& tEntry, const Vector3& minimum,
                         const Vector3& maximum, const Vector3& origin, float& tExit);

// A unit direction against the sphere within maximumDistance: a ray starting inside or on it hits at
// distance 0. (The cooking's form with the direction second misses from inside and reports the point.)
bool intersectRaySphere(const Vector3& origin, float& distance, const Vector3& direction,
                        float maximumDistance, const Vector3& centre, float radius);

// The ray against the capsule: 0, 1 or 2 parameters in parameters[0..], in the order found (the cooking's
// capsule test, which also takes a capsule whose segment has no length as a sphere).
uint32_t intersectRayCapsule(const Capsule& capsule, float* parameters, const Vector3& origin,
                             const Vector3& direction);

} // namespace vireo::physicssdk
