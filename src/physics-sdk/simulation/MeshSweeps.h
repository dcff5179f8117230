#pragma once
// Sweeps of a box or a capsule against a mesh-backed shape: the shape's collision model finds the
// triangles under the swept volume (the box collider of the calling thread's narrow-phase context, with
// every triangle tested against the box), then the triangle batch of TriangleBatchSweeps.h (capsules) or
// the box-triangle sweep of LinearSweeps.h (boxes) runs on them in world space. Results follow
// ShapeSweep.h, with triangleIndex the collision mesh's triangle and faceIndex the user's face of it.
//
// Two variants differ in where the triangles come from. A MeshShape's data embeds its model (a convex
// mesh's hull triangles): the corners are read from the model's mesh at the shape's pose, and a face is its
// triangle. A FetchedMeshShape's data references a model, perhaps none (a triangle mesh's): each triangle
// comes in world space from the shape's own accessor, and a face is the triangle after the mesh's remap
// table.
//
// A hit must lie within the motion (fraction in [0, 1]); a missing model, no candidate or no hit answer
// false with the hit untouched, except that the box form presets the fraction to kUnlimitedValue once the
// model is there. The capsule form's candidate block (36 bytes a triangle) is sized in 64 bits and refused
// past kSweepScratchMaxBytes, with no hit. The context comes from the scene's pool (a context of the
// call's own without one) and goes back on every path; without a context there is no hit.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/ShapeSweep.h"

#include <cstdint>

namespace vireo::physicssdk {

class MeshCollisionModel;
class NarrowPhaseContextPool;

// A shape whose data embeds its collision model (in the shape's frame), placed at meshToWorld.
struct MeshShape {
    const MeshCollisionModel* model = nullptr;
    Matrix3x4 meshToWorld;

    bool sweepBox(NarrowPhaseContextPool* contexts, const BoxSweepQuery& swept, const Vector3& motion,
                  SweepHit& hit) const;
    bool sweepCapsule(NarrowPhaseContextPool* contexts, const CapsuleSweepQuery& swept, const Vector3& motion,
                      SweepHit& hit) const;
};

// A shape whose data references a collision model and that hands out the model's triangles itself.
class FetchedMeshShape {
public:
    virtual ~FetchedMeshShape() = default;
    // The model the shape's data references, in the shape's frame; null when there is none (no hit).
    virtual const MeshCollisionModel* referencedCollisionModel() = 0;
    // The shape's world pose: where the model's frame lies.
    virtual const Matrix3x4& meshWorldPose() = 0;
    // The model's triangle in world space.
    virtual Triangle worldTriangle(uint32_t triangle) = 0;
    // The user's face of the triangle (through the mesh's remap table when it has one).
    virtual uint32_t faceOfTriangle(uint32_t triangle) = 0;

    bool sweepBox(NarrowPhaseContextPool* contexts, const BoxSweepQuery& swept, const Vector3& motion,
                  SweepHit& hit);
    bool sweepCapsule(NarrowPhaseContextPool* contexts, const CapsuleSweepQuery& swept, const Vector3& motion,
                      SweepHit& hit);
};

// The oriented box (axes as the rotation's columns) enclosing the capsule: along its axis, then two
// perpendicular axes.
OrientedBox& capsuleEnclosingBox(OrientedBox& out, const Capsule& capsule);

} // namespace vireo::physicssdk
