#pragma once
// Moving and turning vectors towards each other by bounded steps, arc interpolation, orthonormal
// bases and overflow-safe normalisation. Degenerate inputs fall back to the simpler operation.

#include "math/Vector.h"

namespace vireo {

// A unit vector perpendicular to v (v need not be unit length, but must not be zero).
Vector3& orthogonalVector3(Vector3& out, const Vector3& v);
float moveTowardsFloat(float current, float target, float maxStep);
Vector3& moveTowardsVector3(Vector3& out, const Vector3& current, const Vector3& target, float maxDistance);
Vector3& rotateTowardsVector3(Vector3& out, const Vector3& current, const Vector3& target, float maxAngle,
                              float maxLengthChange);
Vector3& slerpVector3(Vector3& out, const Vector3& a, const Vector3& b, float t);
// Splits v into its largest absolute component, a unit direction and the ratio largest / |v|.
// A zero vector gives largest 1, ratio 0 and direction (0, 1, 0).
Vector3& decomposeVector3Robust(const Vector3& v, float& outLargest, Vector3& outDirection, float& outRatio);
// Unit vector and 1 / |v| without overflow; a zero vector gives (0, 1, 0) and 0.
Vector3& normalizeVector3Robust(Vector3& out, const Vector3& v, float& outInverseLength);
void orthonormalize2(Vector3& a, Vector3& b);
void orthonormalize3(Vector3& a, Vector3& b, Vector3& c);

} // namespace vireo
