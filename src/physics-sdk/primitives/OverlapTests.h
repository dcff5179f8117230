#pragma once
// Boolean overlap tests between boxes, spheres, planes and triangles, with the penetration data of the
// sphere-box case and the most separating axis of two boxes. The sweeps run them first to find shapes that
// already overlap when a motion starts and to cull triangles. Pure 32-bit float functions; nothing is
// allocated or reported.
//
// Box axes come as the ROWS of a matrix (the SweepBox convention) except in findMostSeparatingAxis, which
// takes each box's rotation (axes as columns) like the public utility it backs. Axes of a box pair are
// numbered 0-2 for the first box, 3-5 for the second and 6 + 3 i + j for first-box axis i crossed with
// second-box axis j. The two box tests stand on the cooking's separating-axis test (overlapOrientedBoxes,
// whose kBoxAxisEpsilon keeps near-parallel edges from separating), and the triangle test is the cooking's
// overlapTriangleBox.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/primitives/WorldShapes.h"

namespace vireo::physicssdk {

// A cross axis of two box axes whose squared sine is not above this is no axis at all: the edges are
// parallel and the axis has no direction, so findMostSeparatingAxis leaves it out.
inline constexpr float kDegenerateCrossAxisSquared = 1.0e-6f;

// True when the sphere touches or overlaps the box; then normal (unit, from the box towards the sphere),
// point (the sphere's deepest point, centre - normal r) and depth (r less the distance beyond the box).
// A centre inside the box is pushed out through the box's z face, whichever face is nearest.
bool overlapSphereBox(const Vector3& boxCentre, const Matrix3x3& boxAxes, Vector3& normal,
                      const Vector3& sphereCentre, float sphereRadius, const Vector3& boxExtents,
                      Vector3& point, float& depth);

// True when no tested axis separates the boxes (touching overlaps). Without testEdgeAxes only the six face
// axes are tried.
bool overlapBoxBox(const Vector3& centreA, const Vector3& extentsA, const Matrix3x3& axesA,
                   const Vector3& extentsB, const Vector3& centreB, const Matrix3x3& axesB,
                   bool testEdgeAxes);
bool overlapBoxBox(const SweepBox& a, const SweepBox& b, bool testEdgeAxes);

// 0 when the boxes overlap on every tested axis, else 1 + the axis of the largest separation (projected
// distance less both radii, the first of equal ones); touching counts as separated. Without testEdgeAxes
// the answer is 0 to 6.
int findMostSeparatingAxis(const Vector3& extentsA, const Vector3& centreA, const Matrix3x3& rotationA,
                           const Vector3& extentsB, const Vector3& centreB, const Matrix3x3& rotationB,
                           bool testEdgeAxes);

// 1 when the triangle and the axis-aligned box (centre, half extents) overlap or touch, else 0.
int overlapTriangleBox(const Triangle& triangle, const Vector3& boxCentre, const Vector3& boxExtents);

// 1 when the plane with this normal through pointOnPlane (relative to the box centre) crosses or touches
// the box with these half extents, else 0.
int planeBoxOverlap(const Vector3& normal, const Vector3& pointOnPlane, const Vector3& boxExtents);

} // namespace vireo::physicssdk
