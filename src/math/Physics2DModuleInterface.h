#pragma once
// The interface object that the 2D physics module publishes through the 2D physics slot
// (ModuleInterfaceSlots.h) while it runs: the frame's two 2D physics hooks call it.

namespace vireo {

class Physics2DModuleInterface {
public:
    virtual ~Physics2DModuleInterface() = default;
    // One fixed step of the 2D world.
    virtual void step() = 0;
    // Once per rendered frame after the fixed steps: the interpolated or extrapolated poses.
    virtual void interpolatePoses() = 0;
};

} // namespace vireo
