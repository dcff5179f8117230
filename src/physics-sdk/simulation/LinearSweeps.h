#pragma once
// Linear sweeps of one primitive against another: a sphere or capsule against spheres, capsules, boxes and
// single triangles, and a box against a box or a triangle. Each reduces its pair to ray tests against the
// grown (Minkowski-sum) shape, or, for boxes, to corner rays and edge-against-edge segment sweeps.
//
// Motions come as a unit direction d and a maximum distance L, and the distance-based routines report hits
// at 0 <= distance < L only (L itself is outside); sweepSphereSphere and sphereTriangleContactPoint take the
// whole motion vector and work with fractions in [0, 1], both ends included. The frame and the direction of
// each routine's normal are stated at the routine; the shape sweep methods (ShapeSweeps.h) convert them to
// one convention. Outputs mean something only on true. Nothing is allocated; nothing is reported except
// where a routine says so.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/primitives/WorldShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

// How far the vertex-sphere test of sweepSphereTriangle looks along the motion.
inline constexpr float kVertexSphereRange = 1.0e30f;
// Each vertex of the triangle copy that box corners are cast against moves away from the centroid by this
// fraction of its offset, so that a corner exactly on an edge between two triangles hits one of them.
inline constexpr float kTriangleInflation = 1.0e-4f;

// Triangle flags of the box-triangle sweep: the edges that take part in edge-edge tests, and whether the
// back face can be hit.
inline constexpr uint32_t kTriangleEdge0Enabled = 1; // edge A-B
inline constexpr uint32_t kTriangleEdge1Enabled = 2; // edge B-C
inline constexpr uint32_t kTriangleEdge2Enabled = 4; // edge C-A
inline constexpr uint32_t kTriangleAllEdgesEnabled = 7;
inline constexpr uint32_t kDoubleSidedTriangle = 8;

// ---- boxes as corners and edges ----

inline constexpr uint32_t kSweepBoxCornerCount = 8;
inline constexpr uint32_t kSweepBoxEdgeCount = 12;
// Corner k = centre +- ex axis0 +- ey axis1 +- ez axis2 with the signs (-,-,-), (+,-,-), (+,+,-), (-,+,-),
// then the same four with +z. False when out is null.
bool sweepBoxCorners(const SweepBox& box, Vector3* out);
// The same order for a box-local [minimum, maximum] box.
void minMaxBoxCorners(const Vector3& minimum, const Vector3& maximum, Vector3* out);
// The twelve edges as pairs of corner numbers: four around z-, four around z+, then the four along z.
const uint32_t (*sweepBoxEdgeTable())[2];
// Box-local outward directions (between the faces that meet there) of edge i and corner k; only their signs
// against a direction are used.
const Vector3& sweepBoxEdgeOutward(uint32_t edge);
const Vector3& sweepBoxCornerOutward(uint32_t corner);

// ---- spheres and capsules ----

// The moving sphere along motion against the static one: true on contact at a fraction in [0, 1] (0 when
// they overlap at the start); normal = unit(moving centre at the fraction - static centre).
bool sweepSphereSphere(const Sphere& moving, const Vector3& staticCentre, float staticRadius,
                       const Vector3& motion, float& fraction, Vector3& normal);
// The sphere moves along d against the static capsule. Normal from the sphere toward the capsule; point on
// the capsule's surface in the frame where the sphere stays at its start (add d distance for the point at
// impact). A capsule whose ends are bit-identical is a sphere, and then an overlap at the start is a hit
// at distance 0; otherwise an overlap at the start is no hit.
bool sweepSphereCapsule(const Capsule& capsule, const Vector3& centre, float radius, const Vector3& d,
                        float L, float& distance, Vector3& point, Vector3& normal);
// Capsule b moves along d against the static capsule a. Normal from b toward a; point in the frame where b
// stays at its start.
bool sweepCapsuleCapsule(const Capsule& a, const Capsule& b, const Vector3& d, float L, float& distance,
                         Vector3& point, Vector3& normal);
// The sphere moves along d against the static box. The normal points from the sphere into the box (along
// the motion). distance is always written: 0 when they overlap at the start (no hit), L when nothing is
// hit.
bool sweepSphereBox(const SweepBox& box, const Sphere& sphere, const Vector3& d, float L, float& distance,
                    Vector3& normal);
// One triangle (its unit normal given) against the sphere moving along d: true on a hit at a distance >= 0;
// the caller bounds it.
bool sweepSphereTriangle(const Triangle& triangle, const Vector3& unitNormal, const Vector3& centre,
                         float radius, const Vector3& d, float& distance);
// The point of the triangle that the sphere moving by motion touches first, with its fraction when asked:
// true when they touch within [0, 1]. A fraction found outside [0, 1] is reported (code 2) and returned.
bool sphereTriangleContactPoint(const Triangle& triangle, const Vector3& centre, const Vector3& motion,
                                float radius, Vector3& point, float* fraction);
// Whether the plane point p lies in vertex a's region of the triangle (vertices[3]); when not, otherEnd is
// the vertex (b or c) whose edge with a the point is nearer.
bool triangleVertexRegion(const Vector3& p, const Vector3* vertices, uint32_t a, uint32_t b, uint32_t c,
                          uint32_t& otherEnd);

// ---- boxes ----

// Box a moves along d against the static box b. True on a hit at 0 <= distance < L; the normal points from
// b toward a (against the motion); the point is the world contact point at the time of impact. Boxes that
// overlap at the start: distance 0, normal and point zero, no hit.
bool sweepBoxBox(Vector3& normal, const SweepBox& a, const SweepBox& b, const Vector3& d, float L,
                 Vector3& point, float& distance);
// The oriented-box form with the motion vector: fraction = distance / |motion|. A zero motion hits nothing.
bool sweepOrientedBoxes(const OrientedBox& moving, const OrientedBox& target, const Vector3& motion,
                        float& fraction, Vector3& normal, Vector3& point);
// Everything box-local: the box [boxMinimum, boxMaximum] with its eight corners moves along d (need not be
// unit; distances are in its units) against the static triangle. edgeNormals is null or three outward edge
// normals (a zero one culls nothing). True on a hit closer than distance on input, which then holds the
// new distance. The normal points from the triangle toward the box, except for a corner hit on the back of
// a double-sided triangle, which keeps the triangle's own normal.
bool sweepBoxTriangle(const Triangle& triangle, const Vector3* edgeNormals, uint32_t flags,
                      const Vector3& boxMinimum, const Vector3& boxMaximum, const Vector3* corners,
                      const Vector3& d, Vector3& point, Vector3& normal, float& distance);
// sweepBoxTriangle with no distance limit; each output is optional.
bool sweepBoxTriangleUnbounded(float* distance, Vector3* normal, const Triangle& triangle,
                               const Vector3* edgeNormals, uint32_t flags, const Vector3& boxMinimum,
                               const Vector3& boxMaximum, const Vector3* corners, const Vector3& d,
                               Vector3* point);

} // namespace vireo::physicssdk
