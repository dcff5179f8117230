#pragma once
// The five concrete 2D joints, each filling one Box2D joint definition from its stored settings:
// PlanarDistanceJoint (232, a distance joint held at its length, or a rope that only limits the maximum),
// PlanarSpringJoint (231, a distance joint with a spring), PlanarHingeJoint (233, a revolute joint with
// motor and angle limits), PlanarSliderJoint (234, a prismatic joint along an axis given as an angle) and
// PlanarWheelJoint (235, a wheel joint with a sprung suspension). Settings that the live Box2D joint can
// take over are pushed into it; the others re-create it.
//
// Angles are degrees here and in stored data, radians in Box2D. Motor speeds of the hinge, the slider and
// the wheel are multiplied by kPlanarDegreesToRadians on their way into Box2D (the slider's linear speed
// too, as the stored data expects). Every read-out of the live joint answers 0 without one.
//
// Box2D 2.4 has no rope joint and no limit state: the rope is a distance joint whose minimum is the slop,
// and the limit state is computed from the joint value and the limits as older Box2D did.

#include "physics2d/PlanarJointBase.h"
#include "physics2d/PlanarPhysicsConstants.h"

#include <cstdint>

namespace vireo {

// The lower bound of joint distances: Box2D's linear slop.
inline constexpr float kPlanarMinDistance = 0.005f;
inline constexpr float kPlanarDefaultMaxMotorTorque = 10000.0f;
inline constexpr float kPlanarHingeDefaultUpperAngle = 359.0f;
// The suspension axis straight up.
inline constexpr float kPlanarWheelDefaultSuspensionAngle = 90.0f;
// Slider data of version 1 measured the axis from straight up.
inline constexpr float kPlanarSliderAngleOffsetV1 = 90.0f;
inline constexpr float kPlanarWheelDefaultDampingRatio = 0.7f;
inline constexpr float kPlanarWheelDefaultFrequency = 2.0f;
// The stored versions of the slider and the wheel suspension.
inline constexpr int32_t kPlanarSliderJointVersion = 2;
inline constexpr int32_t kPlanarWheelSuspensionVersion = 2;

// The limit states a hinge or slider reports.
inline constexpr int32_t kPlanarLimitInactive = 0;
inline constexpr int32_t kPlanarLimitAtLower = 1;
inline constexpr int32_t kPlanarLimitAtUpper = 2;
inline constexpr int32_t kPlanarLimitEqual = 3;

// The motor of a hinge, slider (maxMotorTorque is then the maximum force) or wheel.
struct PlanarJointMotor {
    float motorSpeed = 0.0f;
    float maxMotorTorque = kPlanarDefaultMaxMotorTorque;
    // Speed to [kPhysicsValueMin, kPhysicsValueMax], torque to [0, kPhysicsValueMax].
    // NaN values are set to 0 with one error each naming the joint (its class and instance) and the field.
    void clamp(const char* joint, int32_t instanceId);
};

// Hinge limits in degrees; their order is kept (the definition orders them).
struct PlanarAngleLimits {
    float lower = 0.0f;
    float upper = kPlanarHingeDefaultUpperAngle;
    // NaN values are set to 0 with one error each naming the joint (its class and instance) and the field.
    void clamp(const char* joint, int32_t instanceId);
};

// Slider limits; the clamp lifts upper to lower when it lies below.
struct PlanarTranslationLimits {
    float lower = 0.0f;
    float upper = 0.0f;
    // NaN values are set to 0 with one error each naming the joint (its class and instance) and the field.
    void clamp(const char* joint, int32_t instanceId);
};

struct PlanarWheelSuspension {
    float dampingRatio = kPlanarWheelDefaultDampingRatio;
    float frequency = kPlanarWheelDefaultFrequency;
    // The suspension axis in degrees.
    float angle = kPlanarWheelDefaultSuspensionAngle;
    // NaN values are set to 0 with one error each naming the joint (its class and instance) and the field.
    void clamp(const char* joint, int32_t instanceId);
};

class PlanarDistanceJoint : public PlanarAnchoredJointBase {
public:
    static constexpr int32_t kClassId = 232;
    static constexpr char kClassName[] = "PlanarDistanceJoint";

    PlanarDistanceJoint(MemoryLabel label, ObjectCreationMode mode) : PlanarAnchoredJointBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void checkConsistency() override;
    void createJoint() override;

    float getDistance() const { return distance; }
    void setDistance(float value);
    bool getMaxDistanceOnly() const { return maxDistanceOnly; }
    void setMaxDistanceOnly(bool value);
    Vector2 getReactionForce(float timeStep) const;
    float getReactionTorque(float timeStep) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    float distance = 1.0f;
    bool maxDistanceOnly = false;
};

class PlanarSpringJoint : public PlanarAnchoredJointBase {
public:
    static constexpr int32_t kClassId = 231;
    static constexpr char kClassName[] = "PlanarSpringJoint";

    PlanarSpringJoint(MemoryLabel label, ObjectCreationMode mode) : PlanarAnchoredJointBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void checkConsistency() override;
    void createJoint() override;

    float getDistance() const { return distance; }
    void setDistance(float value);
    float getDampingRatio() const { return dampingRatio; }
    void setDampingRatio(float value);
    float getFrequency() const { return frequency; }
    void setFrequency(float value);
    // Also the hinge's read-outs: they need only the live joint.
    static Vector2 getReactionForce(const PlanarJointBase& joint, float timeStep);
    static float getReactionTorque(const PlanarJointBase& joint, float timeStep);

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    // Length, limits and spring of the live joint from the settings.
    void applySpring();

    float distance = 1.0f;
    float dampingRatio = 0.0f;
    float frequency = 1.0f;
};

class PlanarHingeJoint : public PlanarAnchoredJointBase {
public:
    static constexpr int32_t kClassId = 233;
    static constexpr char kClassName[] = "PlanarHingeJoint";

    PlanarHingeJoint(MemoryLabel label, ObjectCreationMode mode) : PlanarAnchoredJointBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void checkConsistency() override;
    void createJoint() override;
    void destroyJoint(bool forgetReference) override;

    bool getUseMotor() const { return useMotor; }
    void setUseMotor(bool value);
    bool getUseLimits() const { return useLimits; }
    void setUseLimits(bool value);
    const PlanarJointMotor& getMotor() const { return motor; }
    void setMotor(const PlanarJointMotor& value);
    const PlanarAngleLimits& getLimits() const { return limits; }
    void setLimits(const PlanarAngleLimits& value);

    int32_t getLimitState() const;
    float getReferenceAngle() const;
    float getJointAngle() const;
    // Degrees per second; the wheel's joint speed is this operation too.
    static float getJointSpeed(const PlanarJointBase& joint);
    float getMotorTorque(float timeStep) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    bool useMotor = false;
    PlanarJointMotor motor;
    bool useLimits = false;
    PlanarAngleLimits limits;
    bool hasRememberedReferenceAngle = false;
    float rememberedReferenceAngle = 0.0f;
};

class PlanarSliderJoint : public PlanarAnchoredJointBase {
public:
    static constexpr int32_t kClassId = 234;
    static constexpr char kClassName[] = "PlanarSliderJoint";

    PlanarSliderJoint(MemoryLabel label, ObjectCreationMode mode) : PlanarAnchoredJointBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void checkConsistency() override;
    void createJoint() override;
    void destroyJoint(bool forgetReference) override;

    float getAngle() const { return angle; }
    // Clamped; with a live joint, re-created with a newly measured reference angle.
    void setAngle(float value);
    bool getUseMotor() const { return useMotor; }
    void setUseMotor(bool value);
    bool getUseLimits() const { return useLimits; }
    void setUseLimits(bool value);
    const PlanarJointMotor& getMotor() const { return motor; }
    void setMotor(const PlanarJointMotor& value);
    const PlanarTranslationLimits& getLimits() const { return limits; }
    void setLimits(const PlanarTranslationLimits& value);

    int32_t getLimitState() const;
    float getReferenceAngle() const;
    float getJointTranslation() const;
    float getJointSpeed() const;
    float getMotorForce(float timeStep) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    float angle = 0.0f;
    bool useMotor = false;
    PlanarJointMotor motor;
    bool useLimits = false;
    PlanarTranslationLimits limits;
    bool hasRememberedReferenceAngle = false;
    float rememberedReferenceAngle = 0.0f;
};

class PlanarWheelJoint : public PlanarAnchoredJointBase {
public:
    static constexpr int32_t kClassId = 235;
    static constexpr char kClassName[] = "PlanarWheelJoint";

    PlanarWheelJoint(MemoryLabel label, ObjectCreationMode mode) : PlanarAnchoredJointBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void checkConsistency() override;
    // Builds nothing without a connected body.
    void createJoint() override;

    const PlanarWheelSuspension& getSuspension() const { return suspension; }
    // Stored unclamped (the load check clamps); a live joint is re-created.
    void setSuspension(const PlanarWheelSuspension& value);
    bool getUseMotor() const { return useMotor; }
    void setUseMotor(bool value);
    const PlanarJointMotor& getMotor() const { return motor; }
    // Stored unclamped.
    void setMotor(const PlanarJointMotor& value);

    float getJointTranslation() const;
    float getMotorTorque(float timeStep) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    PlanarWheelSuspension suspension;
    bool useMotor = false;
    PlanarJointMotor motor;
};

// Registers the five kinds, each registering class 229 first when it is missing.
void registerPlanarDistanceJointClass();
void registerPlanarSpringJointClass();
void registerPlanarHingeJointClass();
void registerPlanarSliderJointClass();
void registerPlanarWheelJointClass();
void registerPlanarJointClasses();

} // namespace vireo
