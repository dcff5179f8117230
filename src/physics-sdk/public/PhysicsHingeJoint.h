#pragma once
// The hinge joint (type 1) as the SDK's users see it: its flag bits, its projection angle bounds, its
// descriptor and its interface. The two actors turn about one shared axis through one shared point, with
// an angle range, a motor and an angular spring the flag word switches on.
#include "physics-sdk/public/JointRecords.h"
#include "physics-sdk/public/PhysicsJoint.h"

#include <cstdint>

namespace vireo::physicssdk {

// hingeFlags bits.
inline constexpr uint32_t kHingeFlagLimits = 1;
inline constexpr uint32_t kHingeFlagMotor = 2;
inline constexpr uint32_t kHingeFlagSpring = 4;
// Projection angle tolerance: the default and the least a descriptor may give (radians).
inline constexpr float kHingeCorrectionAngleDefault = 0.0872664626f; // 5 degrees
inline constexpr float kHingeCorrectionAngleMin = 0.0174532925f;     // 1 degree

struct HingeJointDescriptor : JointDescriptor {
    HingeJointDescriptor() : JointDescriptor(kJointTypeHinge) {}

    void setToDefault() override;
    // correctionDistance at least 0 and correctionAngle at least kHingeCorrectionAngleMin; the four limit
    // coefficients within [0, 1]; the high bound not below the low one; motor force, spring stiffness and
    // damping at least 0 (a NaN fails each); then the common rules.
    bool isValid() const override;

    JointLimitPair limits;
    MotorRecord motor;
    SpringRecord spring;
    float correctionDistance = 1.0f;
    float correctionAngle = kHingeCorrectionAngleDefault;
    uint32_t hingeFlags = 0;
    int32_t correctionMode = 0;
};

class PhysicsHingeJoint : public PhysicsJoint {
public:
    virtual void setLimits(const JointLimitPair& limits) = 0;
    virtual bool getLimits(JointLimitPair& out) const = 0;
    virtual void setMotor(const MotorRecord& motor) = 0;
    virtual bool getMotor(MotorRecord& out) const = 0;
    virtual void setSpring(const SpringRecord& spring) = 0;
    virtual bool getSpring(SpringRecord& out) const = 0;
    // The current angle, radians.
    virtual float getAngle() const = 0;
    // Actor 0's angular velocity less actor 1's, along the world axis (radians per second).
    virtual float getVelocity() const = 0;
    virtual void setFlags(uint32_t hingeFlags) = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setCorrectionMode(int32_t mode) = 0;
    virtual int32_t getCorrectionMode() const = 0;
};

} // namespace vireo::physicssdk
