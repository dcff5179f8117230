#pragma once
// Spheres and boxes around point sets, for the convex and triangle mesh cooking and the shape code. The
// bounding sphere is the smaller of two: Ritter's quick approximation and the exact minimal sphere
// (Welzl's algorithm with move-to-front), the exact one kept only when it came out finite and not larger.
// No errors are reported: empty input is answered by the return value or an untouched output.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// Added to every radius the exact method computes, so that its support points test as inside.
inline constexpr float kSphereRadiusEpsilon = 1e-5f;
// The radius of the empty sphere, which contains nothing. Its square stays a normal float, so a start
// sphere of this radius about the origin holds only points that are at the origin for every purpose.
inline constexpr float kEmptySphereRadius = -1e-18f;
// mergeSpheres moves the centre only for centre distances above this.
inline constexpr float kSphereMergeEpsilon = 1e-6f;
// The physicsAllocate tag of computeMinimalSphere's pointer array.
inline constexpr int32_t kPhysicsTagSpherePointers = 263;

// What computeBoundingSphere stored.
inline constexpr uint32_t kSphereResultNone = 0;   // no points: the output is untouched
inline constexpr uint32_t kSphereResultRitter = 1; // the approximate sphere
inline constexpr uint32_t kSphereResultExact = 2;  // the minimal sphere

struct BoundingSphere {
    Vector3 centre;
    float radius; // below zero: the empty sphere

    bool isEmpty() const { return radius < 0.0f; }
};

// The smaller sound sphere around count points (12 bytes apart). kSphereResultNone, the output untouched,
// when count is 0 or points is null.
uint32_t computeBoundingSphere(BoundingSphere& out, uint32_t count, const Vector3* points);

// Ritter's sphere: the midpoint of the farthest of the three axis-extreme pairs, grown by a second pass
// until it holds every point. False, the output untouched, when points is null or count is 0.
bool computeRitterSphere(BoundingSphere& out, uint32_t count, const Vector3* points);

// The minimal sphere (radius grown by kSphereRadiusEpsilon). Degenerate support sets (four coplanar points)
// give a non-finite result; no points, or no memory for the pointer array, give the empty sphere.
BoundingSphere& computeMinimalSphere(BoundingSphere& out, const Vector3* points, uint32_t count);

// The smallest sphere around both; when one holds the other, that one.
BoundingSphere& mergeSpheres(BoundingSphere& out, const BoundingSphere& first, const BoundingSphere& second);

// The sphere moved by a rotation (row-major) and then a translation: centre = rotation centre + translation;
// the radius is kept, so an empty sphere stays empty.
BoundingSphere& transformSphere(BoundingSphere& sphere, const Vector3& translation,
                                const Matrix3x3& rotation);

// The per-axis minimum and maximum of count points; the outputs untouched when count is 0 or points null.
void computePointBounds(Vector3& minimum, Vector3& maximum, uint32_t count, const Vector3* points);

} // namespace vireo::physicssdk
