#pragma once
// The hinge joint (type 1) behind the public face's descriptor and interface (public/PhysicsHingeJoint.h):
// the two actors turn about one shared axis through one shared point, with an angle range, a motor, an
// angular spring, projection settings and a flag word that switches the three on. Its setters of limits,
// motor and spring are refused on a broken joint; they forward without a range check (the descriptor's rules
// apply only to loads).

#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/public/PhysicsHingeJoint.h"

#include <cstdint>

namespace vireo::physicssdk {

// The drawn length of the middle axis of a joint frame, as a share of the other two.
inline constexpr float kHingeFrameMiddleAxisScale = 0.5f;
// Points of the drawn limit arc.
inline constexpr uint32_t kHingeArcPoints = 13;
// The debugger's names of a joint's spring switch and spring values, shared by every kind with a spring.
inline constexpr const char* kJointParamSpringOn = "springEnabled";
inline constexpr const char* kJointParamSpringStiffness = "springStiffness";
inline constexpr const char* kJointParamSpringDamping = "springDamping";
inline constexpr const char* kJointParamSpringTarget = "springTarget";
// The debugger's names of a joint's motor switch and motor values, shared by every kind with a motor.
inline constexpr const char* kJointParamMotorOn = "motorEnabled";
inline constexpr const char* kJointParamMotorFlag = "motorFreeSpin";
inline constexpr const char* kJointParamMotorForce = "motorMaxForce";
inline constexpr const char* kJointParamMotorVelocity = "motorTargetVelocity";
// MotorRecord::motorFlag value that means set.
inline constexpr int32_t kJointMotorFlagSet = 1;

class RemoteDebuggerLink;
// The motor's three values as every kind with a motor sends them: whether motorFlag is set (false with
// zeroValues), the force and the target velocity.
void jointSendMotor(RemoteDebuggerLink* link, const void* identity, bool initial, const MotorRecord& motor,
                    bool zeroValues);
// A spring's stiffness, damping and target under the shared spring names.
void jointSendSpring(RemoteDebuggerLink* link, const void* identity, bool initial,
                     const SpringRecord& spring);

class HingeJointImpl final : public JointFront<PhysicsHingeJoint> {
public:
    using JointFront<PhysicsHingeJoint>::JointFront;

    void setLimits(const JointLimitPair& limits) override;
    bool getLimits(JointLimitPair& out) const override { return core->getHingeLimits(out); }
    void setMotor(const MotorRecord& motor) override;
    bool getMotor(MotorRecord& out) const override { return core->getKindMotor(out); }
    void setSpring(const SpringRecord& spring) override;
    bool getSpring(SpringRecord& out) const override { return core->getKindSpring(out); }
    float getAngle() const override { return core->getHingeAngle(); }
    float getVelocity() const override;
    void setFlags(uint32_t hingeFlags) override;
    uint32_t getFlags() const override { return core->getKindFlags(); }
    void setCorrectionMode(int32_t mode) override;
    int32_t getCorrectionMode() const override { return core->getCorrectionMode(); }
    void applyDescriptor(const JointDescriptor& descriptor) override;
    void writeDescriptor(JointDescriptor& out) const override;

    void mirrorKind(bool create, bool zeroValues, bool includeCommon) override;
    // The limit planes, then the axis, the actors' joint frames and the limit arc, each while its SDK
    // parameter is not 0.
    void visualize(RenderBuffer& buffer) const override;

    // The hinge's record from a descriptor.
    static void fillRecord(const HingeJointDescriptor& descriptor, HingeCoreRecord& out);

private:
    void visualizeLimitArc(RenderBuffer& buffer, const Vector3& centre, float radius) const;
};

// The factory's hinge: null when the memory or the core cannot be had.
PhysicsJoint* createHingeJointObject(JointSceneCore& sceneCore, const HingeJointDescriptor& descriptor);

} // namespace vireo::physicssdk
