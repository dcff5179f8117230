#pragma once
// The pulley joint (type 7): each actor hangs from its own fixed world point (its pulley point) by a rope
// from its attachment point (its local anchor); three values (rest length, stiffness, ratio, as the core
// reads them), a flag word and a motor complete it. Its motor setter is refused on a broken joint; its flag
// setter is not. The pulley points are world points and come back from the core unchanged.

#include "physics-sdk/objects/JointObject.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr int32_t kPhysicsTagPulleyJoint = 77;
// pulleyFlags bits, handed to the core unchanged: the rope also pushes; the motor is on.
inline constexpr uint32_t kPulleyJointFlagRigid = 1;
inline constexpr uint32_t kPulleyJointFlagMotor = 2;
// The colour of the lines from the attachment points to the pulley points.
inline constexpr uint32_t kPulleyJointColour = 0xF0F0F0;

struct PulleyJointDescriptor : JointDescriptor {
    PulleyJointDescriptor() : JointDescriptor(kJointTypePulley) {}

    void setToDefault() override;
    // Finite pulley points; the rest length (pulleyValueA) and the stiffness (pulleyValueB) at least 0;
    // the ratio (pulleyValueC) above 0; the motor force at least 0 (a NaN or an infinity fails each);
    // then the common rules.
    bool isValid() const override;

    Vector3 pulleyPoints[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float pulleyValueA = 0.0f; // rest length
    float pulleyValueB = 1.0f; // stiffness
    float pulleyValueC = 1.0f; // ratio
    uint32_t pulleyFlags = 0;
    MotorRecord motor;
};

class PhysicsPulleyJoint : public PhysicsJoint {
public:
    virtual void setMotor(const MotorRecord& motor) = 0;
    virtual bool getMotor(MotorRecord& out) const = 0;
    virtual void setFlags(uint32_t pulleyFlags) = 0;
    virtual uint32_t getFlags() const = 0;
};

class PulleyJointImpl final : public JointFront<PhysicsPulleyJoint> {
public:
    using JointFront<PhysicsPulleyJoint>::JointFront;

    // Refused when broken; wakes both actors and sends the motor.
    void setMotor(const MotorRecord& motor) override;
    bool getMotor(MotorRecord& out) const override { return core->getKindMotor(out); }
    // Accepted on a broken joint too; wakes both actors and sends nothing.
    void setFlags(uint32_t pulleyFlags) override;
    uint32_t getFlags() const override { return core->getKindFlags(); }
    void applyDescriptor(const JointDescriptor& descriptor) override;
    // The common fields, then the pulley points, the three values, the flags and the motor as the core
    // holds them.
    void writeDescriptor(JointDescriptor& out) const override;

    // The kind's object (create) and, in order, the motor and rigid bits, both pulley points, the ratio
    // and the motor (as false, zero vectors and 0 with zeroValues).
    void mirrorKind(bool create, bool zeroValues, bool includeCommon) override;
    // The limit planes, then a line from each attachment point to its pulley point while the SDK
    // parameter of the joint frames or of the joint axis is not 0.
    void visualize(RenderBuffer& buffer) const override;

    static void fillRecord(const PulleyJointDescriptor& descriptor, PulleyCoreRecord& out);
};

// The factory's pulley joint: null when the memory or the core cannot be had.
PhysicsJoint* createPulleyJointObject(JointSceneCore& sceneCore, const PulleyJointDescriptor& descriptor);

} // namespace vireo::physicssdk
