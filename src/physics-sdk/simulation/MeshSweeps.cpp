/*
 * Sweeps a box or a capsule along a motion vector against a triangle mesh and reports the first
 * touch. Both sweeps run in two stages: a box around the whole swept volume picks candidate
 * triangles from the collision model, then exact triangle sweeps find the earliest hit. The two
 * mesh shape classes differ only in how they supply the model, the pose, the world triangles and
 * the face numbers, which they pass as callables to shared templates. The query's scratch comes
 * from a pooled context that is held until the sweep returns, because the candidate list is read
 * after the query.
 */
#include "physics-sdk/simulation/MeshSweeps.h"

#include "physics-sdk/collision/BoxTreeCollider.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/scenecore/NarrowPhaseContextPool.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/SweepVectorMath.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

namespace vireo::physicssdk {

using namespace sweepmath;

namespace {

// The memory tag of a capsule sweep's block of candidate triangles.
constexpr int32_t kMeshSweepTagTriangles = 1;

// The triangles of the model that the oriented box (axes as the rotation's columns) touches, from the
// context's box collider with every reported triangle tested against the box; false when the model (or
// its mesh) is missing, the query fails or it touches none.
bool meshSweepGather(ContactWorkspace& context, const MeshCollisionModel* model, const Matrix3x4& meshToWorld,
                     const OrientedBox& box, uint32_t& count, const uint32_t*& indices) {
    if (model == nullptr || model->mesh() == nullptr) {
        return false;
    }
    BoxMeshCollider& collider = context.boxCollider;
    // Every touched triangle is needed, since the order in which the tree finds them says nothing
    // about which one the motion reaches first. Stopping at the first contact could therefore lose
    // the earliest hit. Coherence is off because each sweep is a fresh query on a shared context,
    // with no earlier result for the same box to build on.
    collider.setFirstContact(false);
    collider.setTemporalCoherence(false);
    collider.setPrimitiveTests(true);
    // The collider takes the box's axes as the rows of its rotation.
    OrientedBox rows = box;
    box.rotation.transposeInto(rows.rotation);
    ColumnMatrix4x4 modelToWorld;
    modelToWorld.fromMatrix3x4(meshToWorld);
    // The list is emptied and attached to the cache before the query, so triangles left by an
    // earlier user of this context are not mixed into the candidates.
    context.array.clear();
    context.meshTouchCache.resultList = &context.array;
    if (!collider.collide(context.meshTouchCache, rows, model, nullptr, &modelToWorld)) {
        return false;
    }
    count = collider.resultCount();
    indices = collider.resultIndices();
    // An empty result counts as failure, so on true the callers have at least one candidate and
    // never allocate or loop over nothing.
    return count > 0 && indices != nullptr;
}

// The capsule's first touch of the model's triangles under its swept box; worldTriangle(index) gives a
// triangle in world space, faceOf(index) its face.
template <typename WorldTriangle, typename FaceOf>
bool meshSweepCapsuleOver(NarrowPhaseContextPool* contexts, const MeshCollisionModel* model,
                          const Matrix3x4& meshToWorld, WorldTriangle&& worldTriangle, FaceOf&& faceOf,
                          const CapsuleSweepQuery& swept, const Vector3& motion, SweepHit& hit) {
    if (model == nullptr) {
        return false;
    }
    // The scope must stay alive for the whole function: the indices gathered below are still read
    // when the hit is filled in at the end.
    ScopedNarrowPhaseContext scope(contexts);
    if (scope.get() == nullptr) {
        return false;
    }
    // The capsule is boxed at its start pose first, and that box is then stretched along the
    // motion. For the query the capsule counts as its box, which can only add candidates; the
    // exact sweep below drops the extra ones.
    OrientedBox volume;
    capsuleEnclosingBox(volume, swept.capsule);
    OrientedBox bounds;
    sweptBoxBounds(bounds, volume.extents, volume.centre, volume.rotation, motion);
    uint32_t count = 0;
    const uint32_t* indices = nullptr;
    if (!meshSweepGather(*scope.get(), model, meshToWorld, bounds, count, indices)) {
        return false;
    }
    // The product is formed in 64 bits, so a huge count cannot wrap to a small size and slip under
    // the limit.
    const uint64_t bytes = uint64_t{count} * sizeof(Triangle);
    if (bytes > kSweepScratchMaxBytes) {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "mesh sweep: %u candidate triangles are more than a sweep may gather", count);
        return false;
    }
    auto* triangles =
        static_cast<Triangle*>(physicsAllocate(static_cast<size_t>(bytes), kMeshSweepTagTriangles));
    if (triangles == nullptr) {
        return false;
    }
    // Slot i holds the triangle numbered indices[i]. The sweep answers with a slot, so its result
    // has to go back through indices to name a mesh triangle.
    for (uint32_t i = 0; i < count; ++i) {
        triangles[i] = worldTriangle(indices[i]);
    }
    float fraction = 0.0f;
    Vector3 normal;
    Vector3 point;
    int32_t index = kSweepNoTriangle;
    // The fraction is measured along the motion: 0.25 is a touch a quarter of the way, while 1.2
    // lies past the end and is a miss.
    const bool found =
        sweepCapsuleTriangles(count, triangles, swept.capsule, motion, fraction, normal, point, index) &&
        index >= 0 && fraction <= 1.0f;
    // Freed before the result is tested, so hit and miss both release the block. A miss leaves the
    // caller's hit untouched.
    physicsFree(triangles);
    if (!found) {
        return false;
    }
    hit.fraction = fraction;
    hit.normal = normal;
    hit.point = point;
    hit.triangleIndex = indices[index];
    hit.faceIndex = faceOf(indices[index]);
    return true;
}

// The box's first touch of the model's triangles under its swept box, each moved into the box's frame;
// worldTriangle and faceOf as above.
template <typename WorldTriangle, typename FaceOf>
bool meshSweepBoxOver(NarrowPhaseContextPool* contexts, const MeshCollisionModel* model,
                      const Matrix3x4& meshToWorld, WorldTriangle&& worldTriangle, FaceOf&& faceOf,
                      const BoxSweepQuery& swept, const Vector3& motion, SweepHit& hit) {
    if (model == nullptr) {
        return false;
    }
    ScopedNarrowPhaseContext scope(contexts);
    if (scope.get() == nullptr) {
        return false;
    }
    // This starts the search for the smallest fraction. Unlike the capsule sweep, a miss from here
    // on has already overwritten the caller's fraction, so hit is meaningful only when true is
    // returned.
    hit.fraction = kUnlimitedValue;
    const OrientedBox& box = swept.box;
    OrientedBox bounds;
    sweptBoxBounds(bounds, box.extents, box.centre, box.rotation, motion);
    uint32_t count = 0;
    const uint32_t* indices = nullptr;
    if (!meshSweepGather(*scope.get(), model, meshToWorld, bounds, count, indices)) {
        return false;
    }
    // Box-local: the rotation's columns are the box axes, so its transpose takes world vectors in.
    Matrix3x3 axes;
    box.rotation.transposeInto(axes);
    // Points are shifted by the box centre and then rotated, whereas the motion is a direction and
    // is only rotated. In this frame the box is axis-aligned and centred on the origin, spanning
    // minus to plus its extents.
    const auto local = [&](const Vector3& p) { return toLocal(axes, sub(p, box.centre)); };
    const Vector3 localMotion = toLocal(axes, motion);
    const Vector3 maximum = box.extents;
    const Vector3 minimum = neg(box.extents);
    Vector3 corners[kSweepBoxCornerCount];
    minMaxBoxCorners(minimum, maximum, corners);
    bool found = false;
    Vector3 normal;
    Vector3 point;
    // The strict comparison keeps the earlier candidate on a tie: with distances 0.6, 0.4 and 0.4
    // the second triangle wins. Normal and point stay in the box's frame until the loop ends, so
    // only the winner is converted.
    for (uint32_t i = 0; i < count; ++i) {
        const Triangle world = worldTriangle(indices[i]);
        Triangle t;
        t.set(local(world.a), local(world.b), local(world.c));
        float distance = 0.0f;
        Vector3 n;
        Vector3 p;
        // No edge normals (nothing culled by them), all three edges, single-sided; distances are in units
        // of the motion, so they are fractions.
        if (sweepBoxTriangleUnbounded(&distance, &n, t, nullptr, kTriangleAllEdgesEnabled, minimum, maximum,
                                      corners, localMotion, &p) &&
            distance < hit.fraction && distance <= 1.0f) {
            hit.fraction = distance;
            normal = n;
            point = p;
            hit.triangleIndex = indices[i];
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    // The normal is only rotated back, while the point also needs the box centre that was
    // subtracted on the way in.
    hit.normal = toWorld(axes, normal);
    hit.point = add(box.centre, toWorld(axes, point));
    hit.faceIndex = faceOf(hit.triangleIndex);
    return true;
}

// A triangle of an embedded model's mesh at the pose.
Triangle meshSweepEmbeddedTriangle(const MeshCollisionModel& model, const Matrix3x4& meshToWorld,
                                   uint32_t index) {
    // The mesh pointer is not tested here. This runs only for gathered indices, and gathering
    // fails when the model or its mesh is null.
    const MeshView& mesh = *model.mesh();
    // Three consecutive entries name a triangle's corners, so triangle 5 uses entries 15, 16 and
    // 17. The index is widened before it is multiplied.
    const uint32_t* corners = mesh.triangles + 3 * size_t{index};
    Triangle out;
    meshToWorld.transformPointInto(mesh.vertices[corners[0]], out.a);
    meshToWorld.transformPointInto(mesh.vertices[corners[1]], out.b);
    meshToWorld.transformPointInto(mesh.vertices[corners[2]], out.c);
    return out;
}

// An embedded model has no separate face numbering, so the face reported in a hit is the triangle
// index itself.
uint32_t meshSweepSameFace(uint32_t triangle) {
    return triangle;
}

} // namespace

// Builds a box whose first axis runs along the capsule's segment, with the caps covered by adding
// the radius to the half length. A segment from (0,0,0) to (4,0,0) with radius 1 gives centre
// (2,0,0) and half extents (3,1,1).
OrientedBox& capsuleEnclosingBox(OrientedBox& out, const Capsule& capsule) {
    const Vector3 centre = scale(add(capsule.segment.first, capsule.segment.second), 0.5f);
    Vector3 axis = sub(capsule.segment.second, capsule.segment.first);
    const float length = axis.length();
    Matrix3x3 rotation;
    // A segment without length has no direction to normalise. The capsule is then a sphere, any
    // orientation fits, and the extents come out as the radius on all three axes.
    if (length > 0.0f) {
        axis = scale(axis, 1.0f / length);
        Vector3 u;
        Vector3 v;
        buildPerpendicularAxes(axis, u, v);
        // Taking the third axis as axis x u keeps the columns right-handed, so the matrix is a
        // rotation and not a reflection.
        const Vector3 w = cross(axis, u);
        rotation.setColumn(0, axis).setColumn(1, u).setColumn(2, w);
    } else {
        rotation.setIdentity();
    }
    return out.set(centre, Vector3{0.5f * length + capsule.radius, capsule.radius, capsule.radius}, rotation);
}

bool MeshShape::sweepBox(NarrowPhaseContextPool* contexts, const BoxSweepQuery& swept, const Vector3& motion,
                         SweepHit& hit) const {
    // The callable dereferences the model, but it is first called after the shared sweep has
    // returned early for a null one.
    const auto fetch = [this](uint32_t t) { return meshSweepEmbeddedTriangle(*model, meshToWorld, t); };
    return meshSweepBoxOver(contexts, model, meshToWorld, fetch, meshSweepSameFace, swept, motion, hit);
}

bool MeshShape::sweepCapsule(NarrowPhaseContextPool* contexts, const CapsuleSweepQuery& swept,
                             const Vector3& motion, SweepHit& hit) const {
    const auto fetch = [this](uint32_t t) { return meshSweepEmbeddedTriangle(*model, meshToWorld, t); };
    return meshSweepCapsuleOver(contexts, model, meshToWorld, fetch, meshSweepSameFace, swept, motion, hit);
}

// Here the shape itself delivers triangles already in world space and maps each to its face, so
// the pose passed along serves the candidate query alone.
bool FetchedMeshShape::sweepBox(NarrowPhaseContextPool* contexts, const BoxSweepQuery& swept,
                                const Vector3& motion, SweepHit& hit) {
    const auto fetch = [this](uint32_t t) { return worldTriangle(t); };
    const auto face = [this](uint32_t t) { return faceOfTriangle(t); };
    return meshSweepBoxOver(contexts, referencedCollisionModel(), meshWorldPose(), fetch, face, swept, motion,
                            hit);
}

bool FetchedMeshShape::sweepCapsule(NarrowPhaseContextPool* contexts, const CapsuleSweepQuery& swept,
                                    const Vector3& motion, SweepHit& hit) {
    const auto fetch = [this](uint32_t t) { return worldTriangle(t); };
    const auto face = [this](uint32_t t) { return faceOfTriangle(t); };
    return meshSweepCapsuleOver(contexts, referencedCollisionModel(), meshWorldPose(), fetch, face, swept,
                                motion, hit);
}

} // namespace vireo::physicssdk
