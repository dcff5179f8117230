#pragma once
// The distance joint (type 6) as the SDK's users see it: its flag bits, its descriptor and its interface
// (the PhysicsJoint operations only). The distance between the two attachment points is kept under an
// upper bound, over a lower bound, or pulled towards a target by a spring, as the flag word switches them
// on.
#include "physics-sdk/public/JointRecords.h"
#include "physics-sdk/public/PhysicsJoint.h"

#include <cstdint>

namespace vireo::physicssdk {

// distanceFlags bits, handed to the core unchanged: the upper bound, the lower bound, the spring.
inline constexpr uint32_t kDistanceJointFlagMax = 1;
inline constexpr uint32_t kDistanceJointFlagMin = 2;
inline constexpr uint32_t kDistanceJointFlagSpring = 4;

struct DistanceJointDescriptor : JointDescriptor {
    DistanceJointDescriptor() : JointDescriptor(kJointTypeDistance) {}

    void setToDefault() override;
    // Both bounds at least 0; with exactly the two bound bits set (no spring) the upper bound not below
    // the lower one; spring stiffness and damping at least 0 (a NaN fails each); then the common rules.
    bool isValid() const override;

    float maxDistance = 0.0f;
    float minDistance = 0.0f;
    SpringRecord spring;
    uint32_t distanceFlags = 0;
};

// The PhysicsJoint operations and nothing more.
class PhysicsDistanceJoint : public PhysicsJoint {};

} // namespace vireo::physicssdk
