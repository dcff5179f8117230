#pragma once
// Sweeps of a box or a capsule against a triangle mesh shape: the mesh's collision model finds the
// triangles under the swept volume (a box collider query with every triangle tested), then the triangle
// batch of TriangleBatchSweeps.h (capsules) or the box-triangle sweep of LinearSweeps.h (boxes) runs on
// them in world space. Results follow ShapeSweep.h, with triangleIndex the collision mesh's triangle and
// faceIndex the same after the mesh's remap table.
//
// A hit must lie within the motion (fraction in [0, 1]); a missing model, no candidate or no hit answer
// false with the hit untouched, except that the box form presets the fraction to kUnlimitedValue. The
// capsule form's candidate block (36 bytes a triangle) is sized in 64 bits and refused past
// kSweepScratchMaxBytes, with no hit.

#include "physics-sdk/collision/BoxTreeCollider.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/geometry/ShapeSweep.h"

#include <cstdint>

namespace vireo::physicssdk {

class MeshCollisionModel;

// What a mesh-backed shape sweeps against: its collision model (bound to its mesh view), the mesh's world
// pose, and the remap table from collision triangles to faces (null when the mesh has none).
struct MeshSweepSource {
    const MeshCollisionModel* model = nullptr;
    Matrix3x4 meshToWorld;
    const uint32_t* remap = nullptr;
    uint32_t remapCount = 0;
};

// The per-thread query state of mesh sweeps: the box collider and its touch cache over a result list.
class MeshSweepQuery {
public:
    MeshSweepQuery();
    ~MeshSweepQuery();
    MeshSweepQuery(const MeshSweepQuery&) = delete;
    MeshSweepQuery& operator=(const MeshSweepQuery&) = delete;

    // The collision-mesh triangles the oriented box (axes as the rotation's columns) touches, or false.
    bool gather(const MeshSweepSource& source, const OrientedBox& box, uint32_t& count,
                const uint32_t*& indices);

private:
    BoxMeshCollider m_collider;
    GrowableArray m_results;
    BoxTouchCache m_cache;
};

bool sweepMeshBox(MeshSweepQuery& query, const MeshSweepSource& source, const BoxSweepQuery& swept,
                  const Vector3& motion, SweepHit& hit);
bool sweepMeshCapsule(MeshSweepQuery& query, const MeshSweepSource& source, const CapsuleSweepQuery& swept,
                      const Vector3& motion, SweepHit& hit);

// The oriented box (axes as the rotation's columns) enclosing the capsule: along its axis, then two
// perpendicular axes.
OrientedBox& capsuleEnclosingBox(OrientedBox& out, const Capsule& capsule);

} // namespace vireo::physicssdk
