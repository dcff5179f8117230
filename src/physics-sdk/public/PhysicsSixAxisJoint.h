#pragma once
// The six-axis joint (type 9), the configurable joint, as the SDK's users see it: its flag bits, its
// angle bounds and projection defaults, its descriptor and its interface (the drive targets; everything
// else changes through a descriptor load).
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/JointRecords.h"
#include "physics-sdk/public/PhysicsJoint.h"

#include <cstdint>

namespace vireo::physicssdk {

// sixAxisFlags bits: the orientation drive is used (no angular axis may then be locked); the joint needs
// a twist axis that is not locked.
inline constexpr uint32_t kSixAxisFlagOrientationDrive = 1;
inline constexpr uint32_t kSixAxisFlagTwistRequired = 2;
// Angle bounds of the limits (radians): a swing limit and the high twist bound at most kSwingLimitMax,
// the low twist bound at least kTwistLimitMin, a swing limited while the other swing is free at most
// kSingleSwingLimitMax.
inline constexpr float kSwingLimitMax = 3.14159265f;
inline constexpr float kTwistLimitMin = -3.14159265f;
inline constexpr float kSingleSwingLimitMax = 1.57079633f;
// Projection defaults of the descriptor.
inline constexpr float kSixAxisCorrectionDistanceDefault = 0.1f;
inline constexpr float kSixAxisCorrectionAngleDefault = 0.0872664626f; // 5 degrees

struct SixAxisJointDescriptor : JointDescriptor {
    SixAxisJointDescriptor() : JointDescriptor(kJointTypeSixAxis) {}

    void setToDefault() override;
    // The orientation drive with no locked angular axis; each limited axis's limits finite and within
    // their bounds (low twist not above high); a needed twist axis not locked; then the common rules.
    bool isValid() const override;

    int32_t linearMotionX = kAxisFree;
    int32_t linearMotionY = kAxisFree;
    int32_t linearMotionZ = kAxisFree;
    int32_t swingMotionA = kAxisFree;
    int32_t swingMotionB = kAxisFree;
    int32_t twistMotion = kAxisFree;
    AxisLimit translationLimit;
    AxisLimit swingLimitA;
    AxisLimit swingLimitB;
    AxisLimit twistLimitLow;
    AxisLimit twistLimitHigh;
    AxisDrive driveLinearX;
    AxisDrive driveLinearY;
    AxisDrive driveLinearZ;
    AxisDrive driveSwing;
    AxisDrive driveTwist;
    AxisDrive driveOrientation;
    Vector3 driveTargetPosition{0.0f, 0.0f, 0.0f};
    Quaternion driveTargetOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 driveTargetLinearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 driveTargetAngularVelocity{0.0f, 0.0f, 0.0f};
    int32_t correctionMode = 0;
    float correctionDistance = kSixAxisCorrectionDistanceDefault;
    float correctionAngle = kSixAxisCorrectionAngleDefault;
    float auxiliaryFactor = 1.0f;
    uint32_t sixAxisFlags = 0;
};

class PhysicsSixAxisJoint : public PhysicsJoint {
public:
    virtual void setDriveTargetPosition(const Vector3& position) = 0;
    virtual void setDriveTargetOrientation(const Quaternion& orientation) = 0;
    virtual void setDriveTargetLinearVelocity(const Vector3& velocity) = 0;
    virtual void setDriveTargetAngularVelocity(const Vector3& velocity) = 0;
};

} // namespace vireo::physicssdk
