#pragma once
// Whether two shapes overlap, for trigger pairs, and the volume tests behind the shapes' own overlap
// operations. The overlap table of the shape-pair dispatch (indexed by lower kind, higher kind) gets one
// entry per pair of solid kinds; each answers a bool from the two shapes' world volumes:
//
// - sphere, box and capsule pairs, and a plane against them, by closed-form distance tests;
// - a sphere, box or capsule against a convex hull by the cached hull test: the pair's OverlapPairCache
//   remembers a separating polygon, a ball known to lie inside the hull around a witness point, or a hull
//   triangle the volume touched, so that a pair that does not move much is answered without a full scan;
// - a convex against a convex through HullOverlaps.h; a plane against a convex by the hull's vertices;
// - a plane, sphere, box or capsule against a triangle mesh through the mesh's collision tree, stopping at
//   the first triangle touched; two meshes never overlap.
//
// Heightfield pairs are filled in by the heightfield's own code. Pairs without an entry (plane-plane,
// plane-heightfield, convex-mesh, mesh-heightfield, heightfield-heightfield, every wheel pair) are never
// tested. Spheres against spheres, boxes and capsules use strict comparisons (touching spheres do not
// overlap); the plane tests count a point on the plane as overlapping.

#include "physics-sdk/collision/MeshColliders.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/scenecore/TriggerPairs.h"
#include "physics-sdk/simulation/BoxUtilities.h"

#include <cstdint>

namespace vireo::physicssdk {

class ShapeHullView;
class TriangleMeshData;

// Memory tag of the edge-direction lists of the hull overlap test.
inline constexpr int32_t kPhysicsTagEdgeDirections = 117;

// What an overlap test borrows for one call: one collider per volume kind with its touch cache and result
// list (each query stops at its first triangle), and the two edge-direction lists of the hull test.
struct PairTestScratch {
    PairTestScratch();
    ~PairTestScratch();
    PairTestScratch(const PairTestScratch&) = delete;
    PairTestScratch& operator=(const PairTestScratch&) = delete;

    PlanesMeshCollider planeMeshQuery;
    SphereMeshCollider sphereMeshQuery;
    CapsuleMeshCollider capsuleMeshQuery;
    BoxMeshCollider boxMeshQuery;
    GrowableArray touchedTriangles;
    RecordArray<Vector3, kPhysicsTagEdgeDirections> edgeDirectionsA;
    RecordArray<Vector3, kPhysicsTagEdgeDirections> edgeDirectionsB;
};

// ---- volume tests (world space) ----

// |c1 - c0|^2 < (r0 + r1)^2.
bool sphereOverlapsSphere(const BoundingSphere& a, const BoundingSphere& b);
// The squared distance of the centre to the capsule's segment < (r + R)^2.
bool sphereOverlapsCapsuleVolume(const BoundingSphere& sphere, const simulation::CapsuleVolume& capsule);
// The box's axes are the columns of its rotation. A centre inside the box overlaps at once; else the
// clamped point's squared distance <= r^2.
bool sphereOverlapsOrientedBox(const BoundingSphere& sphere, const OrientedBox& box);
// An end's signed distance below the radius.
bool planeOverlapsCapsuleVolume(const simulation::CapsuleVolume& capsule, const Plane& plane);
// Any of the eight corners at a signed distance <= 0.
bool planeOverlapsOrientedBox(const Plane& plane, const OrientedBox& box);
// |p - c|^2 <= r^2.
bool sphereContainsPoint(const BoundingSphere& sphere, const Vector3& point);
// Either end's sphere overlaps the box, else the segment's squared distance to the box < radius^2.
bool orientedBoxOverlapsCapsuleVolume(const OrientedBox& box, const simulation::CapsuleVolume& capsule);
// The separating-axis test of the triangle against the box centred at the origin with these half extents
// and axis-aligned: the nine edge-axis cross products, the three box axes, then the triangle's plane.
bool triangleBoxOverlap(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& halfExtents);

// The mesh placed by pose against a world volume, through its collision tree: true when the query ran and
// touched a triangle. A mesh without a collision tree overlaps nothing.
bool sphereOverlapsMesh(const BoundingSphere& sphere, const TriangleMeshData& mesh, const Matrix3x4& pose,
                        PairTestScratch& scratch);
bool capsuleOverlapsMesh(const simulation::CapsuleVolume& capsule, const TriangleMeshData& mesh,
                         const Matrix3x4& pose, PairTestScratch& scratch);
bool orientedBoxOverlapsMesh(const OrientedBox& box, const TriangleMeshData& mesh, const Matrix3x4& pose,
                             PairTestScratch& scratch);
// Triangles on or behind the plane.
bool planeOverlapsMesh(const Plane& plane, const TriangleMeshData& mesh, const Matrix3x4& pose,
                       PairTestScratch& scratch);

// ---- the cached hull tests ----

// The hull placed by pose. The cache is read and rewritten as described above; a fresh cache (kind 0,
// polygon 0) is always safe, and a stale one changes only the order of the work, never the answer.
bool sphereOverlapsHull(const BoundingSphere& sphere, const ShapeHullView& hull, const Matrix3x4& pose,
                        OverlapPairCache& cache);
bool orientedBoxOverlapsHull(const OrientedBox& box, const ShapeHullView& hull, const Matrix3x4& pose,
                             OverlapPairCache& cache);
bool capsuleOverlapsHull(const simulation::CapsuleVolume& capsule, const ShapeHullView& hull,
                         const Matrix3x4& pose, OverlapPairCache& cache);

// The transform a hull view's projectOntoAxis takes for a hull placed by pose: the rotation's transpose
// (world axes into the hull's frame) with the pose's translation.
Matrix3x4 hullProjectionTransform(const Matrix3x4& pose);

// Fills the dispatch's overlap table with the entries above (heightfield entries excepted).
void fillShapeOverlapTests(ShapePairDispatch& dispatch);
// The test fillShapeOverlapTests puts in the sphere-triangle mesh entry: the exact sphere query of the
// mesh, whose complete list of touched triangles it leaves in the scratch's touchedTriangles.
TriggerTest sphereMeshOverlapTest();

} // namespace vireo::physicssdk
