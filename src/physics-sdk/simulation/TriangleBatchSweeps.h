#pragma once
// Sweeps of spheres, capsules and boxes against many triangles at once: the triangles a mesh shape finds
// under the swept volume, the twelve triangles of a box, or a caller's list. Triangles facing away from the
// motion and triangles out of reach are culled cheaply; the rest go through the single-triangle sweeps of
// LinearSweeps.h, and the nearest hit wins with a small bias toward head-on triangles. A capsule is swept as
// its sphere against the triangles extruded along its axis (a triangle plus a segment is a prism: one cap
// and three sides, seven triangles).
//
// Scratch: an extruded batch of n source triangles needs 7 n triangles and 7 n source indices, 280 n bytes.
// It lives on the call's stack when n <= the services' query stack budget / 280 (and fits the call's fixed
// buffer), else it comes from the secondary allocator and goes back before the routine returns. The size is
// computed in 64 bits; a batch past kSweepScratchMaxBytes, or one the allocator cannot serve, reports and
// hits nothing.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/primitives/WorldShapes.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// Triangles an extrusion writes per source triangle, and the scratch bytes that takes (triangles and
// indices).
inline constexpr uint32_t kExtrudedPerTriangle = 7;
inline constexpr uint64_t kExtrudedScratchBytesPerTriangle =
    kExtrudedPerTriangle * (sizeof(Triangle) + sizeof(uint32_t));
static_assert(kExtrudedScratchBytesPerTriangle == 280,
              "seven triangles and seven indices per source triangle");
// The most scratch one batch takes from the secondary allocator.
inline constexpr uint64_t kSweepScratchMaxBytes = uint64_t{1} << 30;
// The source triangles the call's own stack buffer holds (the budget may allow fewer, never more).
inline constexpr uint32_t kSweepStackScratchTriangles = 32;
// The triangles of a box extruded along a capsule's axis: twelve, seven each.
inline constexpr uint32_t kBoxExtrudedTriangleCount = 84;
// The margin of the bounding-sphere cull of the sphere batches.
inline constexpr float kSweepCullMargin = 1.0e-3f;
// The index of no triangle.
inline constexpr int32_t kSweepNoTriangle = -1;

// Extrudes each source triangle that does not face away from d (unnormalised normal . d <= 0) along +-h:
// its cap, then its three sides, each side turned to face against d. Writes 7 triangles and 7 copies of the
// source index per kept triangle; answers the number written.
uint32_t extrudeTrianglesAlong(Triangle* out, const Triangle* source, uint32_t count, const Vector3& h,
                               uint32_t* outIndices, const Vector3& d);
// As above, keeping only the triangles that overlap the box.
uint32_t extrudeTrianglesInBox(Triangle* out, uint32_t count, const Triangle* source, const Vector3& h,
                               uint32_t* outIndices, const Vector3& d, const SweepBox& box);
// The box's twelve outward triangles (box frame, or moved by pose when given) extruded along h with cull
// direction d; out holds kBoxExtrudedTriangleCount. Answers the number written.
uint32_t boxTrianglesExtruded(const MinMaxBox& box, const ColumnMatrix4x4* pose, const Vector3& h,
                              Triangle* out, const Vector3& d);

// The sphere moving along unit d up to L against the triangles: true on a hit, with distance, the contact
// point on the triangle, the unit normal (from the triangle toward the sphere's centre at impact) and the
// triangle's index; index = kSweepNoTriangle otherwise.
bool sweepSphereTriangles(const Vector3& d, float& distance, uint32_t count, const Triangle* triangles,
                          const Vector3& centre, float radius, float L, Vector3& point, Vector3& normal,
                          int32_t& index);
// As above, testing the hinted triangle (index on input, when in range) first and culling with the best
// distance so far; a contact point that cannot be found does not cancel the hit.
bool sweepSphereTrianglesWithHint(const Vector3& d, uint32_t count, const Triangle* triangles,
                                  const Vector3& centre, float radius, float L, Vector3& point,
                                  Vector3& normal, float& distance, int32_t& index);
// The capsule moving along unit d against the static box; distance = L when nothing is hit. The box's
// extruded triangles that lie wholly outside the capsule's reach within L are left out of the sphere batch,
// which answers the same without them.
bool sweepCapsuleBox(const SweepBox& box, const Capsule& capsule, const Vector3& d, float L, float& distance,
                     Vector3& normal);
// The capsule moving by motion against the triangles: fraction of the motion, normal, the point of the hit
// triangle nearest the capsule's axis at impact, and the source index.
bool sweepCapsuleTriangles(uint32_t count, const Triangle* triangles, const Capsule& capsule,
                           const Vector3& motion, float& fraction, Vector3& normal, Vector3& point,
                           int32_t& index);
// The capsule whose core runs from centre - height/2 e_axis to centre + height/2 e_axis moving along unit d
// up to L; index is the hint on input and the hit triangle on output.
bool sweepAxisCapsuleTriangles(const Vector3& centre, uint32_t axis, uint32_t count,
                               const Triangle* triangles, const Vector3& d, float radius, float height,
                               float L, Vector3& point, Vector3& normal, float& distance, int32_t& index);

// The oriented box enclosing the box (half extents, centre, rotation with the axes as columns) moved by
// motion.
OrientedBox& sweptBoxBounds(OrientedBox& out, const Vector3& halfExtents, const Vector3& centre,
                            const Matrix3x3& rotation, const Vector3& motion);
// The oriented box enclosing the axis capsule moved along unit d by distance (as a SweepBox: rows = axes).
SweepBox& sweptAxisCapsuleBounds(const Vector3& axis, const Vector3& centre, SweepBox& out, float height,
                                 float radius, const Vector3& d, float distance);

// The scratch of one batch: stack bytes when the count allows, else the secondary allocator's. ok() is false
// when the batch is past the limit or the allocation failed (both reported); then nothing may be swept.
class SweepScratch {
public:
    explicit SweepScratch(uint32_t sourceCount);
    ~SweepScratch();
    SweepScratch(const SweepScratch&) = delete;
    SweepScratch& operator=(const SweepScratch&) = delete;

    bool ok() const { return m_triangles != nullptr; }
    bool onHeap() const { return m_heap != nullptr; }
    Triangle* triangles() const { return m_triangles; }
    uint32_t* indices() const { return m_indices; }

private:
    Triangle m_stackTriangles[kSweepStackScratchTriangles * kExtrudedPerTriangle];
    uint32_t m_stackIndices[kSweepStackScratchTriangles * kExtrudedPerTriangle];
    void* m_heap = nullptr;
    Triangle* m_triangles = nullptr;
    uint32_t* m_indices = nullptr;
};

// Whether a batch of sourceCount triangles may use the stack under the given budget (bytes).
bool sweepScratchFitsStack(uint32_t sourceCount, uint32_t budgetBytes);

} // namespace vireo::physicssdk
