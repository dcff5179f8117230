#pragma once
// The value records the joint kinds' descriptors and the wheel's suspension share, as the SDK's users fill
// them: a limit's two bounds, a motor, a spring, a six-axis joint's axis limits and drives, and the motion
// of each of its degrees of freedom. Plain records only; the joint objects hand them to their cores
// unchanged (objects/JointCoreInterface.h).

#include "physics-sdk/public/ActorDescriptors.h"

#include <cstdint>

namespace vireo::physicssdk {

// Motion of one degree of freedom of the six-axis joint.
inline constexpr int32_t kAxisLocked = 0;
inline constexpr int32_t kAxisLimited = 1;
inline constexpr int32_t kAxisFree = 2;

struct JointLimitBound {
    float value = 0.0f; // an angle in radians or a distance, by kind
    float coefficient1 = 0.0f;
    float coefficient2 = 1.0f;
};

struct JointLimitPair {
    JointLimitBound low;
    JointLimitBound high;
};

struct MotorRecord {
    float targetVelocity = kLargeBound;
    float maxForce = 0.0f;
    int32_t motorFlag = 0; // 1 means set
};

struct SpringRecord {
    float stiffness = 0.0f;
    float damping = 0.0f;
    float springTarget = 0.0f;
};

struct AxisLimit {
    float value = 0.0f; // a distance for the linear limit, an angle in radians otherwise
    float coefficient = 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
};

struct AxisDrive {
    int32_t mode = 0;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float maxForce = kLargeBound;
};

} // namespace vireo::physicssdk
