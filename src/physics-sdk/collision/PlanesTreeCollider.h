#pragma once
// The triangles of a collision model that are not entirely outside any of a set of planes: the culling of
// a mesh against a convex volume such as a view frustum. A plane's outside is its positive side
// (normal . p + d > 0). Only the first 31 planes can take part: the active-plane mask is (1 << count) - 1
// with the shift taken modulo 32, so 32 planes cull nothing. There is no tree query and no temporal
// coherence: every query empties the list and runs.

#include "physics-sdk/collision/VolumeCollider.h"

namespace vireo::physicssdk {

// The planes collider uses only the result list of its cache.
struct PlanesTouchCache {
    GrowableArray* resultList = nullptr;
    const MeshCollisionModel* model = nullptr;
};

// Secondary allocator flags of the plane storage.
inline constexpr uint32_t kPlaneStorageFlags = 0;

class PlanesTreeCollider : public VolumeCollider {
public:
    PlanesTreeCollider() = default;
    ~PlanesTreeCollider() override;

    // Stores the planes in model space (growing the storage when this query has more than the last) and
    // empties the cache's list; false, the walk to run. True when there is nothing to run: the cache has
    // no list (reported, code 2) or the storage could not be had (reported, code 3).
    bool setupQuery(PlanesTouchCache& cache, const Plane* planes, uint32_t planeCount,
                    const ColumnMatrix4x4* modelToWorld);

    bool touchesNode(const Vector3& centre, const Vector3& halfExtents) const;
    bool touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2);
    bool touchesLeafTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
        return touchesTriangle(q0, q1, q2);
    }
    void prepareFlatWalk() {}
    static constexpr bool kRestoresFirstContact = false;

    uint32_t planeCount() const { return m_planeCount; }
    const Plane* modelPlanes() const { return m_planes; }

protected:
    uint32_t activeMask() const { return (1u << (m_planeCount & 31u)) - 1u; }
    void releasePlanes();

    uint32_t m_planeCount = 0;
    Plane* m_planes = nullptr; // a count-prefixed block of the secondary allocator
};

class PlanesMeshCollider final : public PlanesTreeCollider {
public:
    PlanesMeshCollider() { m_touchedLeaves.init(); }
    ~PlanesMeshCollider() override;

    // As BoxMeshCollider::collide, for the planes (given in world space when modelToWorld is given).
    bool collide(PlanesTouchCache& cache, const Plane* planes, uint32_t planeCount,
                 const MeshCollisionModel* model, const ColumnMatrix4x4* modelToWorld);

private:
    GrowableArray m_touchedLeaves;
};

} // namespace vireo::physicssdk
