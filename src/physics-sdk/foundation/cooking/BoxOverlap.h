#pragma once
// Stateless tests for the contact generation and the mesh queries: triangle against axis-aligned box and
// oriented box against oriented box (separating axes, early exits), and the squared distance from a point
// to a triangle with the barycentric weights of the closest point. 32-bit floats; nothing is allocated or
// reported.

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo::physicssdk {

// Added to every absolute rotation coupling term of the oriented-box test, so that edge axes of nearly
// parallel box edges (whose cross products are close to zero) cannot separate boxes that overlap. The same
// value as the ray-triangle test's determinant threshold.
inline constexpr float kBoxAxisEpsilon = 1e-6f;

// True when the triangle (c0, c1, c2) and the axis-aligned box (centre, half extents) overlap; touching
// counts as overlap.
bool overlapTriangleBox(const Vector3& c0, const Vector3& c1, const Vector3& c2, const Vector3& boxCentre,
                        const Vector3& boxHalfExtents);

// True when the two oriented boxes overlap. A rotation's columns are the box's axes in world space. With
// testEdgeAxes false only the six face axes are tried, which may call separated boxes overlapping.
bool overlapOrientedBoxes(const Vector3& extentsA, const Vector3& centreA, const Matrix3x3& rotationA,
                          const Vector3& extentsB, const Vector3& centreB, const Matrix3x3& rotationB,
                          bool testEdgeAxes);

// The squared distance from point to the triangle (a, b, c); the closest point is
// a + weightB (b - a) + weightC (c - a). Either weight pointer may be null. A degenerate triangle whose
// closest point would be inside gives weights 0 and kCoordinateMax.
float distancePointTriangleSquared(const Vector3& point, const Vector3& a, const Vector3& b, const Vector3& c,
                                   float* weightB, float* weightC);

} // namespace vireo::physicssdk
