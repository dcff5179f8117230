#pragma once
// The scene queries over a plain list of pooled objects: each object whose group mask meets the query's
// has its bounds (refreshed lazily) tested against the query shape. The brute-force pruner runs them over
// its whole pool, the dynamic tree pruner over the objects not yet in its tree.

#include "physics-sdk/collision/Pruner.h"

namespace vireo::physicssdk {

bool cullObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out, const Plane* planes,
                    uint32_t planeCount, uint32_t flags, uint32_t groupMask);
// 1 when the callback stopped the query, else 0.
uint32_t raycastObjectList(PrunerObject* const* list, uint32_t count, PrunerRaycastCallback callback,
                           void* user, const PrunerRay& ray, float& maxDistance, uint32_t groupMask);
bool overlapAabbObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out,
                           const MinMaxBox& box, bool firstOnly, uint32_t groupMask);
bool overlapOrientedBoxObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out,
                                  const SweepBox& box, bool firstOnly, uint32_t groupMask);
bool overlapSphereObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out,
                             const Sphere& sphere, bool firstOnly, uint32_t groupMask);
bool overlapCapsuleObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out,
                              const Capsule& capsule, bool firstOnly, uint32_t groupMask);

// The per-object tests of the kernels, on an object's bounds.
bool unboundedRayTouchesBounds(const Vector3& origin, const Vector3& direction, const MinMaxBox& bounds);
bool segmentTouchesBounds(const Vector3& start, const Vector3& end, const MinMaxBox& bounds);
bool aabbTouchesBounds(const MinMaxBox& query, const MinMaxBox& bounds);
bool sphereTouchesBounds(const Sphere& sphere, const MinMaxBox& bounds);
bool orientedBoxTouchesBounds(const SweepBox& box, const MinMaxBox& bounds);
bool capsuleTouchesBounds(const Capsule& capsule, const MinMaxBox& bounds);
// The plane test of a box (centre c, half extents e) against the planes of mask: false when outside one;
// else the planes it straddles go to straddleOut.
bool boxInsidePlanes(const Vector3& c, const Vector3& e, const Plane* planes, uint32_t mask,
                     uint32_t& straddleOut);

// Appends a culled object, its pointer tagged with bit 0 when asked (a pointer already carrying bit 0 is
// reported first).
void appendCulledObject(PrunerResults& out, PrunerObject* object, bool tagged);

// The reference pruner: no structure, every query tests every object of partitions 0 and 1.
class BruteForcePruner final : public Pruner {
public:
    bool add(PrunerObject& object) override;
    bool remove(PrunerObject& object) override;
    bool update(PrunerObject& object) override;
    bool cull(QueryScratch& scratch, PrunerResults& out, const Plane* planes, uint32_t planeCount,
              uint32_t flags, uint32_t groupMask) override;
    uint32_t raycast(QueryScratch& scratch, PrunerRaycastCallback callback, void* user, const PrunerRay& ray,
                     float& maxDistance, uint32_t groupMask) override;
    bool overlapAabb(QueryScratch& scratch, PrunerResults& out, const MinMaxBox& box, bool firstOnly,
                     uint32_t groupMask) override;
    bool overlapOrientedBox(QueryScratch& scratch, PrunerResults& out, const SweepBox& box, bool firstOnly,
                            uint32_t groupMask) override;
    bool overlapSphere(QueryScratch& scratch, PrunerResults& out, const Sphere& sphere, bool firstOnly,
                       uint32_t groupMask) override;
    bool overlapCapsule(QueryScratch& scratch, PrunerResults& out, const Capsule& capsule, bool firstOnly,
                        uint32_t groupMask) override;
};

} // namespace vireo::physicssdk
