#include "physics-sdk/simulation/MeshSweeps.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/SweepVectorMath.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

namespace vireo::physicssdk {

using namespace sweepmath;

namespace {

// The memory tag of a capsule sweep's block of candidate triangles.
constexpr int32_t kMeshSweepTagTriangles = 1;

Triangle meshSweepWorldTriangle(const MeshSweepSource& source, uint32_t index) {
    const MeshView& mesh = *source.model->mesh();
    const uint32_t* corners = mesh.triangles + 3 * size_t{index};
    Triangle out;
    source.meshToWorld.transformPointInto(mesh.vertices[corners[0]], out.a);
    source.meshToWorld.transformPointInto(mesh.vertices[corners[1]], out.b);
    source.meshToWorld.transformPointInto(mesh.vertices[corners[2]], out.c);
    return out;
}

uint32_t meshSweepFace(const MeshSweepSource& source, uint32_t index) {
    return source.remap != nullptr && index < source.remapCount ? source.remap[index] : index;
}

} // namespace

OrientedBox& capsuleEnclosingBox(OrientedBox& out, const Capsule& capsule) {
    const Vector3 centre = scale(add(capsule.segment.first, capsule.segment.second), 0.5f);
    Vector3 axis = sub(capsule.segment.second, capsule.segment.first);
    const float length = axis.length();
    Matrix3x3 rotation;
    if (length > 0.0f) {
        axis = scale(axis, 1.0f / length);
        Vector3 u;
        Vector3 v;
        buildPerpendicularAxes(axis, u, v);
        const Vector3 w = cross(axis, u);
        rotation.setColumn(0, axis).setColumn(1, u).setColumn(2, w);
    } else {
        rotation.setIdentity();
    }
    return out.set(centre, Vector3{0.5f * length + capsule.radius, capsule.radius, capsule.radius}, rotation);
}

MeshSweepQuery::MeshSweepQuery() {
    m_results.init();
    m_cache.resultList = &m_results;
    m_collider.setFirstContact(false);
    m_collider.setTemporalCoherence(false);
    m_collider.setPrimitiveTests(true);
}

MeshSweepQuery::~MeshSweepQuery() {
    m_results.reset();
}

bool MeshSweepQuery::gather(const MeshSweepSource& source, const OrientedBox& box, uint32_t& count,
                            const uint32_t*& indices) {
    if (source.model == nullptr || source.model->mesh() == nullptr) {
        return false;
    }
    // The collider takes the box's axes as the rows of its rotation.
    OrientedBox rows = box;
    box.rotation.transposeInto(rows.rotation);
    ColumnMatrix4x4 meshToWorld;
    meshToWorld.fromMatrix3x4(source.meshToWorld);
    m_results.clear();
    if (!m_collider.collide(m_cache, rows, source.model, nullptr, &meshToWorld)) {
        return false;
    }
    count = m_collider.resultCount();
    indices = m_collider.resultIndices();
    return count > 0 && indices != nullptr;
}

bool sweepMeshCapsule(MeshSweepQuery& query, const MeshSweepSource& source, const CapsuleSweepQuery& swept,
                      const Vector3& motion, SweepHit& hit) {
    OrientedBox volume;
    capsuleEnclosingBox(volume, swept.capsule);
    OrientedBox bounds;
    sweptBoxBounds(bounds, volume.extents, volume.centre, volume.rotation, motion);
    uint32_t count = 0;
    const uint32_t* indices = nullptr;
    if (!query.gather(source, bounds, count, indices)) {
        return false;
    }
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
    for (uint32_t i = 0; i < count; ++i) {
        triangles[i] = meshSweepWorldTriangle(source, indices[i]);
    }
    float fraction = 0.0f;
    Vector3 normal;
    Vector3 point;
    int32_t index = kSweepNoTriangle;
    const bool found =
        sweepCapsuleTriangles(count, triangles, swept.capsule, motion, fraction, normal, point, index) &&
        index >= 0 && fraction <= 1.0f;
    physicsFree(triangles);
    if (!found) {
        return false;
    }
    hit.fraction = fraction;
    hit.normal = normal;
    hit.point = point;
    hit.triangleIndex = indices[index];
    hit.faceIndex = meshSweepFace(source, indices[index]);
    return true;
}

bool sweepMeshBox(MeshSweepQuery& query, const MeshSweepSource& source, const BoxSweepQuery& swept,
                  const Vector3& motion, SweepHit& hit) {
    hit.fraction = kUnlimitedValue;
    const OrientedBox& box = swept.box;
    OrientedBox bounds;
    sweptBoxBounds(bounds, box.extents, box.centre, box.rotation, motion);
    uint32_t count = 0;
    const uint32_t* indices = nullptr;
    if (!query.gather(source, bounds, count, indices)) {
        return false;
    }
    // Box-local: the rotation's columns are the box axes, so its transpose takes world vectors in.
    Matrix3x3 axes;
    box.rotation.transposeInto(axes);
    const auto local = [&](const Vector3& p) { return toLocal(axes, sub(p, box.centre)); };
    const Vector3 localMotion = toLocal(axes, motion);
    const Vector3 maximum = box.extents;
    const Vector3 minimum = neg(box.extents);
    Vector3 corners[kSweepBoxCornerCount];
    minMaxBoxCorners(minimum, maximum, corners);
    bool found = false;
    Vector3 normal;
    Vector3 point;
    for (uint32_t i = 0; i < count; ++i) {
        const Triangle world = meshSweepWorldTriangle(source, indices[i]);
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
    hit.normal = toWorld(axes, normal);
    hit.point = add(box.centre, toWorld(axes, point));
    hit.faceIndex = meshSweepFace(source, hit.triangleIndex);
    return true;
}

} // namespace vireo::physicssdk
