#pragma once
// The physics query object that the 3D physics module publishes through the physics query slot
// (ModuleInterfaceSlots.h): ray casts against the colliders of the physics world for code that sits below
// the physics module (cameras' projected sprites, particles). The contract lives here, with the slot, so
// that both sides see it.

#include "math/Vector.h"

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

class PhysicsQueryInterface {
public:
    virtual ~PhysicsQueryInterface() = default;
    // The ray from origin along the unit direction, up to length, against the colliders whose layer bit
    // is in layerMask. True, with the closest hit in hit, when anything is hit.
    virtual bool raycastClosest(const Vector3& origin, const Vector3& direction, float length,
                                uint32_t layerMask, PhysicsRayHit& hit) = 0;
};

} // namespace vireo
