#pragma once
// The root-motion message: an animator hands the motion of its root to a component of its entity that
// moves the entity physically (a rigid body, a character mover). The receiver that takes the motion over
// sets consumed; otherwise the animator moves the transform itself.

#include "math/Quaternion.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

struct MessageIdentifier;

struct RootMotionRecord {
    // The root's displacement of this frame, in world space.
    Vector3 deltaPosition;
    // The root's new world rotation.
    Quaternion rotation;
    // The share of the body's own vertical motion (falling) to keep, 0 to 1.
    float gravityWeight;
    uint8_t consumed;
};

// Data: no parameter kind (scripts never see it); the value holds a pointer to the RootMotionRecord.
extern MessageIdentifier kRootMotionMessage;

} // namespace vireo
