#pragma once
// The interface object that the 3D physics module publishes through the physics slot
// (ModuleInterfaceSlots.h) while it runs. The contract lives here, with the slot, so that code below the
// physics module (the particles' gravity) can reach the module's settings without depending on it.

#include "math/Vector.h"

namespace vireo {

class PhysicsModuleInterface {
public:
    virtual ~PhysicsModuleInterface() = default;
    // The world gravity acceleration, in world space.
    virtual Vector3 getGravity() const = 0;
};

} // namespace vireo
