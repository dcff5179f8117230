#pragma once
// The ball-and-socket joint (type 3): the two attachment points held together while the actors turn about
// them, within a twist range, a swing bound about a swing axis, three springs and projection settings,
// each switched by a flag bit. Its flag and projection-mode setters neither check, nor wake the actors,
// nor refuse a broken joint; every other setting changes through applyDescriptor.

#include "physics-sdk/objects/JointObject.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr int32_t kPhysicsTagBallSocketJoint = 72;
// ballSocketFlags bits, handed to the core unchanged: the twist range, the swing bound, the twist spring,
// the swing spring, the combined spring.
inline constexpr uint32_t kBallSocketFlagTwistLimit = 0x1;
inline constexpr uint32_t kBallSocketFlagSwingLimit = 0x2;
inline constexpr uint32_t kBallSocketFlagTwistSpring = 0x4;
inline constexpr uint32_t kBallSocketFlagSwingSpring = 0x8;
inline constexpr uint32_t kBallSocketFlagCombinedSpring = 0x10;
// The drawn anchor cross's colours along the world x, y and z axes.
inline constexpr uint32_t kJointCrossColours[3] = {0xFF0000, 0x00FF00, 0x0000FF};

struct BallSocketJointDescriptor : JointDescriptor {
    BallSocketJointDescriptor() : JointDescriptor(kJointTypeSpherical) {}

    void setToDefault() override;
    // A swing axis of unit length within kJointFrameTolerance; correctionDistance at least 0; the swing
    // bound at least 0 and the high twist bound not below the low one; the six limit coefficients within
    // [0, 1]; the three springs' stiffness and damping at least 0 (a NaN or an infinity fails each);
    // then the common rules.
    bool isValid() const override;

    Vector3 swingReferenceAxis{0.0f, 0.0f, 1.0f};
    float correctionDistance = 1.0f;
    JointLimitPair twistLimits;
    JointLimitBound swingLimit;
    SpringRecord twistSpring;
    SpringRecord swingSpring;
    SpringRecord combinedSpring;
    uint32_t ballSocketFlags = 0;
    int32_t correctionMode = 0;
};

class PhysicsBallSocketJoint : public PhysicsJoint {
public:
    virtual void setFlags(uint32_t ballSocketFlags) = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setCorrectionMode(int32_t mode) = 0;
    virtual int32_t getCorrectionMode() const = 0;
};

class BallSocketJointImpl final : public JointFront<PhysicsBallSocketJoint> {
public:
    using JointFront<PhysicsBallSocketJoint>::JointFront;

    void setFlags(uint32_t ballSocketFlags) override;
    uint32_t getFlags() const override { return core->getKindFlags(); }
    void setCorrectionMode(int32_t mode) override;
    int32_t getCorrectionMode() const override { return core->getCorrectionMode(); }
    void applyDescriptor(const JointDescriptor& descriptor) override;
    // The common fields, then the bounds, springs, swing axis, flags and projection settings as the core
    // holds them.
    void writeDescriptor(JointDescriptor& out) const override;

    // The kind's object (create) and, in order, the flag bits 1, 3, 0, 2 and 4, the swing bound, the swing
    // axis, the swing spring, the twist bounds, the twist spring and the combined spring (as false, a zero
    // vector and 0 with zeroValues).
    void mirrorKind(bool create, bool zeroValues, bool includeCommon) override;
    // The limit planes, then a cross through the world anchor while the SDK parameter of the joint axis is
    // not 0.
    void visualize(RenderBuffer& buffer) const override;

    static void fillRecord(const BallSocketJointDescriptor& descriptor, BallSocketCoreRecord& out);
};

// The factory's ball-and-socket joint: null when the memory or the core cannot be had.
PhysicsJoint* createBallSocketJointObject(JointSceneCore& sceneCore,
                                          const BallSocketJointDescriptor& descriptor);

// Three lines through the centre along the world axes, each of half-length halfLength, x red, y green,
// z blue.
void drawJointAnchorCross(RenderBuffer& buffer, const Vector3& centre, float halfLength);

} // namespace vireo::physicssdk
