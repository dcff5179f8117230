#pragma once
// Contact generation against triangle mesh shapes: a plane, a sphere or a capsule against a mesh, the
// convex entry, and two meshes against each other through the penetration
// grids (penetration maps) their cooked data may carry. Each generator finds the mesh triangles near the
// other shape with a collision-tree query and hands every contact to a MeshContactSink: the first shape of
// the call, the second, the separation (negative in penetration), the world point, the world unit normal
// from the second shape towards the first, the two 16-bit materials and the two features (the user's
// triangle index on the mesh side, -1 for none).
//
// fillMeshContactRoutines puts the generators into the shape-pair dispatch, where a point-contact pair
// calls them with itself as the sink's target. Every piece of scratch (colliders, caches, the vertex
// stamps) is a MeshContactContext: the one of the scene's pair manager (made through the dispatch's
// contact scratch hooks) when the routines run in a step, one of the caller's own otherwise. A context
// serves one call at a time.

#include "physics-sdk/collision/MeshColliders.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"

#include <cstdint>

namespace vireo::physicssdk {

class PenetrationMap;
class ShapeCore;
class TriangleMeshShape;

inline constexpr int32_t kMeshContactNoFeature = -1;
// The materials of a contact that carries none of its own (capsule rays, mesh pairs).
inline constexpr uint16_t kMeshContactNoMaterial = 0xFFFF;
// Bit 0 of a capsule's flag word: the capsule is a ray along its segment.
inline constexpr uint32_t kCapsuleFlagRay = 0x1;

// Below this length a contact direction is degenerate; the edge lengthening of the capsule's edge tests;
// the largest squared distance at which a segment counts as touching a triangle.
inline constexpr float kMeshContactDirectionEpsilon = 1.0e-6f;
inline constexpr float kMeshContactEdgeExtension = 1.0e-3f;
inline constexpr float kMeshContactTouchEpsilon = 1.0e-8f;

class MeshContactSink {
public:
    virtual void addContact(ShapeCore* first, ShapeCore* second, float separation, const Vector3& point,
                            const Vector3& normal, uint16_t firstMaterial, uint16_t secondMaterial,
                            int32_t firstFeature, int32_t secondFeature) = 0;

protected:
    MeshContactSink() = default;
    ~MeshContactSink() = default;
};

// The per-thread scratch of the generators.
class MeshContactContext {
public:
    MeshContactContext();
    ~MeshContactContext();
    MeshContactContext(const MeshContactContext&) = delete;
    MeshContactContext& operator=(const MeshContactContext&) = delete;

    // The next stamp of a pass over the vertex stamps, which first grow to count entries; 0 (no pass) when
    // they cannot. When the counter wraps every entry is cleared and the stamp restarts at the capacity.
    uint32_t beginVertexPass(uint32_t count);
    // False when the vertex already carries the stamp; otherwise stores it and answers true.
    bool markVertexOnce(uint32_t vertex, uint32_t stamp);

    PlanesMeshCollider planesCollider;
    SphereMeshCollider sphereCollider;
    CapsuleMeshCollider capsuleCollider;
    GrowableArray results;
    PlanesTouchCache planesCache;
    SphereTouchCache sphereCache;
    CapsuleTouchCache capsuleCache;
    // The convex height-mesh contacts' scratch.
    ContactWorkspace workspace;
    // A list of the triangles the sphere generator's query would find, handed in by its caller (null: the
    // generator runs the query).
    const uint32_t* keptSphereTriangles = nullptr;
    uint32_t keptSphereTriangleCount = 0;

private:
    uint32_t* m_stamps = nullptr;
    uint32_t m_stampCapacity = 0;
    uint32_t m_stamp = 0;
};

void generatePlaneMeshContacts(ShapeCore& plane, TriangleMeshShape& mesh, MeshContactSink& sink,
                               MeshContactContext& context);
void generateSphereMeshContacts(ShapeCore& sphere, TriangleMeshShape& mesh, MeshContactSink& sink,
                                MeshContactContext& context);
void generateCapsuleMeshContacts(ShapeCore& capsule, TriangleMeshShape& mesh, MeshContactSink& sink,
                                 MeshContactContext& context);
// The convex height-mesh contacts (ConvexHeightMeshContacts.h) of the convex shape's hull for a mesh with a
// height axis; for one without, the low-level convex-mesh contacts (lowlevel ConvexMeshContacts.h) on the
// context's workspace, without a kept list, settling at the low-level pairs' resting depth. (Leaving such
// meshes without contacts would let every hull fall through them.)
void generateConvexMeshContacts(ShapeCore& convex, TriangleMeshShape& mesh, MeshContactSink& sink,
                                MeshContactContext& context);

// The vertices of B sampled in A's grid, then those of A in B's grid; in each run the grid's shape is the
// contact's first shape.
void generateMeshMeshContacts(TriangleMeshShape& a, TriangleMeshShape& b, MeshContactSink& sink,
                              MeshContactContext& context);
void collideMeshVerticesWithGrid(TriangleMeshShape& vertexShape, TriangleMeshShape& gridShape,
                                 const Matrix3x4& gridShapePose, const Matrix3x4& vertexShapePose,
                                 MeshContactSink& sink, MeshContactContext& context);
// True, with the node index and the penetration vector (the inside corners' blend, from the point towards
// the nearest surface), when a point in the grid mesh's frame lies in the grid's bounds (inclusive), its
// node has surface information, the inside and outside blends agree and the vector does not point along
// the vertex normal (turned by relativeRotation first when given).
bool sampleGridAtPoint(const PenetrationMap& grid, uint32_t& nodeIndex, Vector3& penetration,
                       const Vector3& localPoint, const Vector3* vertexNormal,
                       const Matrix3x3* relativeRotation);
// The inverse of a rotation and translation pose through a general 3x3 inverse (a zero determinant gives a
// zero rotation); translation R^-1 (-t).
void invertRigidPose(const Matrix3x4& pose, Matrix3x4& out);
// The pair handler of two meshes: the grid contacts when both carry a penetration map, else (the first
// time in the process) a warning, and no contacts.
void meshMeshPairGate(TriangleMeshShape& a, TriangleMeshShape& b, MeshContactSink& sink,
                      MeshContactContext& context);
// Whether the gate's warning was reported in this process.
bool meshPairWarningReported();

// The shared geometry of the generators: the unit-normal plane through three points (the normal
// (b - a) x (c - a)); whether a point lies strictly inside the triangle A + E1, A + E2 of a coordinate
// plane (a point on an edge does not); a segment lengthened by length at both ends (unchanged when it has
// no length).
Plane meshContactPlaneThrough(const Vector3& a, const Vector3& b, const Vector3& c);
bool pointInTriangle2D(float px, float py, float ax, float ay, float e1x, float e1y, float e2x, float e2y);
void meshContactExtendSegment(Vector3& p, Vector3& q, float length);

// Puts the generators into a shape-pair dispatch's contact routines (plane, sphere, box, capsule, convex
// and triangle mesh against a triangle mesh).
class ShapePairDispatch;
void fillMeshContactRoutines(ShapePairDispatch& dispatch);
// Puts the context's making into the dispatch's contact scratch hooks; calling it again changes nothing.
void installMeshContactScratch();

} // namespace vireo::physicssdk
