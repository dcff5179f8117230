#pragma once
// The six-axis joint (type 9), the configurable joint: each of its three linear and three angular degrees
// of freedom is locked, limited or free, with limits, drives towards target poses and velocities, and
// projection settings. Everything but the four drive targets changes through a descriptor load; the
// drive-target setters take any value and work on a broken joint. The debugger sees the joint with three
// sub-objects (limits, drives, projection) at the identities just below the joint's.

#include "physics-sdk/objects/JointObject.h"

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

class SixAxisJointImpl final : public JointFront<PhysicsSixAxisJoint> {
public:
    using JointFront<PhysicsSixAxisJoint>::JointFront;
    ~SixAxisJointImpl() override;

    void setDriveTargetPosition(const Vector3& position) override;
    void setDriveTargetOrientation(const Quaternion& orientation) override;
    void setDriveTargetLinearVelocity(const Vector3& velocity) override;
    void setDriveTargetAngularVelocity(const Vector3& velocity) override;
    void applyDescriptor(const JointDescriptor& descriptor) override;
    void writeDescriptor(JointDescriptor& out) const override;

    void mirrorKind(bool create, bool zeroValues, bool includeCommon) override {
        mirrorToDebugger(create, zeroValues, includeCommon);
    }
    using JointObject::mirrorToDebugger;
    // The six-axis mirror: the common one first when includeCommon is set.
    void mirrorToDebugger(bool create, bool zeroValues, bool includeCommon);
    // Withdraws the three sub-objects.
    void removeFromDebugger();

    // Identities of the three sub-objects.
    const void* limitsIdentity() const;
    const void* drivesIdentity() const;
    const void* projectionIdentity() const;

    static void fillRecord(const SixAxisJointDescriptor& descriptor, SixAxisCoreRecord& out);

private:
    void sendJointValues(bool create, bool zeroValues);
    void sendProjectionValues(bool create, bool zeroValues);
    void sendLimitValues(bool create, bool zeroValues);
    void sendDriveValues(bool create, bool zeroValues);
};

// The factory's six-axis joint: null when the memory or the core cannot be had.
PhysicsJoint* createSixAxisJointObject(JointSceneCore& sceneCore, const SixAxisJointDescriptor& descriptor);

} // namespace vireo::physicssdk
