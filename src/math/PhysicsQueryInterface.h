#pragma once
// The physics query object that the 3D physics module publishes through the physics query slot
// (ModuleInterfaceSlots.h): ray casts against the colliders of the physics world for code that sits below
// the physics module (cameras' projected sprites, particles). The contract lives here, with the slot, so
// that both sides see it.

#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// The closest hit of a ray: the point, the surface normal, the collider's instance id and the instance id
// of the body it belongs to.
struct PhysicsRayHit {
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
    int32_t colliderId = 0;
    int32_t bodyId = 0;
};

// One segment of a batched test: the particle it belongs to and its two ends, in world space.
struct CollisionQuery {
    uint32_t particleIndex;
    Vector3 start;
    Vector3 end;
};

// The hit of one segment: the position of its query in the query list, the hit point and surface normal,
// and two collider identifiers (colliderB is the instance id of the collider component that was hit).
struct CollisionQueryResult {
    uint32_t queryIndex;
    Vector3 point;
    Vector3 normal;
    int32_t colliderA;
    int32_t colliderB;
};

class PhysicsQueryInterface {
public:
    virtual ~PhysicsQueryInterface() = default;
    // Tests every segment longer than a small epsilon against the colliders whose layer bit is in
    // layerMask (restricted narrows the colliders considered) and writes one result per segment that hits,
    // in query order, into results (room for count). Returns the number of results. A world that answers
    // no segment queries hits nothing.
    virtual size_t testSegments(const CollisionQuery* queries, size_t count, CollisionQueryResult* results,
                                uint32_t layerMask, bool restricted) {
        (void)queries;
        (void)count;
        (void)results;
        (void)layerMask;
        (void)restricted;
        return 0;
    }
    // The ray from origin along the unit direction, up to length, against the colliders whose layer bit
    // is in layerMask. True, with the closest hit in hit, when anything is hit.
    virtual bool raycastClosest(const Vector3& origin, const Vector3& direction, float length,
                                uint32_t layerMask, PhysicsRayHit& hit) = 0;
};

} // namespace vireo
