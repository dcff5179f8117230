/*
 * Finds where a moving box or capsule first meets a shape that lists its triangles by index. Both
 * sweeps reduce the moving volume to one world box and pass it to enumerateTriangles with a
 * collector, which fetches each listed triangle through getWorldTriangle. The box collector tests
 * triangles as they arrive and writes the best into the caller's hit, keeping normal and point in
 * the box frame until finish. The capsule collector only stores triangles and indices side by
 * side, and sweepCapsule tests them together once the enumeration has ended.
 */
#include "physics-sdk/simulation/EnumeratedTriangleSweeps.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/MeshSweeps.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The world box the swept volume covers: the oriented box grown along the motion, as its corners' bounds.
MinMaxBox enumeratedSweptWorldBox(const OrientedBox& volume, const Vector3& motion) {
    OrientedBox swept;
    // The result is looser than the true swept volume, so triangles off the path can be listed
    // too, and the exact tests have to reject them.
    sweptBoxBounds(swept, volume.extents, volume.centre, volume.rotation, motion);
    SweepBox box;
    SweepBox::fromOrientedBox(box, swept);
    Vector3 corners[kSweepBoxCornerCount];
    sweepBoxCorners(box, corners);
    MinMaxBox out;
    return MinMaxBox::fromPoints(out, corners, kSweepBoxCornerCount);
}

// Sweeps the box through every listed triangle in the box's frame and keeps the nearest hit.
class BoxSweepCollector final : public TriangleCallback {
public:
    BoxSweepCollector(const EnumeratedTriangleShape& shape, const OrientedBox& box, const Vector3& motion,
                      SweepHit& hit)
        : m_shape(shape), m_hit(hit) {
        Matrix3x4 pose;
        pose.setParts(box.rotation, box.centre);
        // Inverted so that it takes world points into the box's frame, where the box is
        // axis-aligned, centred on the origin and reaches its extents on both sides.
        pose.invertRigidInto(m_inverse);
        m_local.minimum.set(-box.extents.x, -box.extents.y, -box.extents.z);
        m_local.maximum = box.extents;
        minMaxBoxCorners(m_local.minimum, m_local.maximum, m_corners);
        // The motion is a direction, so it is only rotated; applying the translation too would add
        // the box's position to it.
        m_inverse.rotation.transformInto(motion, m_motion);
        m_hit.fraction = kUnlimitedValue;
    }

    bool processTriangles(uint32_t count, const uint32_t* indices) override {
        for (uint32_t i = 0; i < count; ++i) {
            Triangle world;
            m_shape.getWorldTriangle(indices[i], world);
            Triangle local;
            m_inverse.transformPointInto(world.a, local.a);
            m_inverse.transformPointInto(world.b, local.b);
            m_inverse.transformPointInto(world.c, local.c);
            float distance = 0.0f;
            Vector3 normal;
            Vector3 point;
            // No edge normals (nothing culled by them), all three edges, single-sided; the distances are
            // in units of the motion, so they are fractions.
            if (sweepBoxTriangleUnbounded(&distance, &normal, local, nullptr, kTriangleAllEdgesEnabled,
                                          m_local.minimum, m_local.maximum, m_corners, m_motion, &point) &&
                distance < m_hit.fraction && distance <= 1.0f) {
                // The comparison is strict, so the first triangle reported wins a tie: distances
                // 0.6, 0.4, 0.4 and 1.2 leave 0.4 from the second triangle.
                m_hit.fraction = distance;
                m_hit.triangleIndex = indices[i];
                m_normal = normal;
                m_point = point;
                found = true;
            }
        }
        // A later list may hold a nearer triangle, so a hit never ends the enumeration.
        return true;
    }

    // The box-frame normal and point turned back to the world.
    void finish(const OrientedBox& box) {
        // Valid only once found is set, because m_normal and m_point are written by a hit alone.
        box.rotation.transformInto(m_normal, m_hit.normal);
        Vector3 turned;
        box.rotation.transformInto(m_point, turned);
        m_hit.point.set(turned.x + box.centre.x, turned.y + box.centre.y, turned.z + box.centre.z);
        m_hit.faceIndex = m_hit.triangleIndex;
    }

    bool found = false;

private:
    const EnumeratedTriangleShape& m_shape;
    SweepHit& m_hit;
    Matrix3x4 m_inverse;
    MinMaxBox m_local;
    Vector3 m_corners[kSweepBoxCornerCount];
    Vector3 m_motion;
    Vector3 m_normal;
    Vector3 m_point;
};

// Gathers every listed triangle in world space with its index.
class TriangleGatherCollector final : public TriangleCallback {
public:
    explicit TriangleGatherCollector(const EnumeratedTriangleShape& shape) : m_shape(shape) {
        lost = !triangles.reserve(kTriangleGatherReserve) || !indices.reserveExact(kTriangleGatherReserve);
    }
    ~TriangleGatherCollector() override { indices.release(); }
    TriangleGatherCollector(const TriangleGatherCollector&) = delete;
    TriangleGatherCollector& operator=(const TriangleGatherCollector&) = delete;

    bool processTriangles(uint32_t count, const uint32_t* list) override {
        for (uint32_t i = 0; i < count && !lost; ++i) {
            Triangle world;
            m_shape.getWorldTriangle(list[i], world);
            // The slot holds the index itself, not an address; indexAt casts it back and nothing
            // may dereference it.
            void* index = reinterpret_cast<void*>(static_cast<uintptr_t>(list[i]));
            // If a triangle is stored but its index is not, the arrays differ in length, so
            // positions match only while lost is false.
            lost = !triangles.pushBack(world) || !indices.pushBack(index);
        }
        // A partial gathering could miss the nearest triangle: stop at the first loss.
        return !lost;
    }

    uint32_t indexAt(uint32_t i) const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(indices.at(i)));
    }

    TriangleArray triangles;
    PointerArray indices;
    bool lost = false;

private:
    const EnumeratedTriangleShape& m_shape;
};

} // namespace

bool EnumeratedTriangleShape::sweepBox(const BoxSweepQuery& query, const Vector3& motion,
                                       SweepHit& hit) const {
    const OrientedBox& box = query.box;
    BoxSweepCollector collector(*this, box, motion, hit);
    enumerateTriangles(enumeratedSweptWorldBox(box, motion), collector);
    if (!collector.found) {
        return false;
    }
    collector.finish(box);
    return true;
}

bool EnumeratedTriangleShape::sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion,
                                           SweepHit& hit) const {
    OrientedBox volume;
    capsuleEnclosingBox(volume, query.capsule);
    TriangleGatherCollector collector(*this);
    if (!collector.lost) {
        enumerateTriangles(enumeratedSweptWorldBox(volume, motion), collector);
    }
    // Covers both a failed reservation and a loss during the enumeration.
    if (collector.lost) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "shape sweep: the triangles under the capsule's sweep could not be gathered");
        return false;
    }
    const uint32_t count = collector.triangles.size();
    if (count == 0) {
        return false;
    }
    // Results go into locals first, so a miss or a rejected answer leaves the caller's hit as it
    // was.
    float fraction = 0.0f;
    Vector3 normal;
    Vector3 point;
    int32_t index = kSweepNoTriangle;
    if (!sweepCapsuleTriangles(count, collector.triangles.data(), query.capsule, motion, fraction, normal,
                               point, index) ||
        index < 0 || static_cast<uint32_t>(index) >= count || fraction > 1.0f) {
        return false;
    }
    hit.fraction = fraction;
    hit.normal = normal;
    hit.point = point;
    // The batch sweep answers with a position in the gathered array: with shape indices 7, 12 and
    // 30 gathered, position 1 becomes triangle 12.
    hit.triangleIndex = collector.indexAt(static_cast<uint32_t>(index));
    hit.faceIndex = hit.triangleIndex;
    return true;
}

} // namespace vireo::physicssdk
