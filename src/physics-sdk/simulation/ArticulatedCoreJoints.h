#pragma once
// The solver-side classes of the six-axis, spherical and pulley joint types, beside the others in
// CoreJoints.h and on the same frame (CoreJointKind): the six-axis joint hands its per-axis motion, limits
// and drives to the low level as one solver joint and can project a body back within its tolerances; the
// spherical joint is one solver joint built around its swing axis and projects linearly; the pulley joint
// is a rope row over two fixed world points and a motor row per present body. Below them, the
// quarter-angle helpers the projection and the debug drawing share.
//
// Index:
//   SixAxisCoreJoint.cpp    the six-axis joint, its projection and the quarter-angle helpers
//   SphericalCoreJoint.cpp  the spherical joint and its projection
//   PulleyCoreJoint.cpp     the pulley joint
//   JointDebugDrawing.cpp   every joint type's debug drawing

#include "physics-sdk/simulation/CoreJoints.h"

#include <cstdint>

namespace vireo::physicssdk {

// ---- quarter-angle helpers ----

// x / (sqrt(x^2 + w^2) + w), or 0 when x^2 + w^2 is 0: for a unit rotation about one axis, the tangent of
// a quarter of its angle.
float quarterAngleTan(float x, float w);
// The sine and cosine of half the angle whose quarter tangent is t.
void halfAngleFromQuarterTan(float t, float& sine, float& cosine);
// The quarter tangent of the sum of two angles given by their quarter tangents, or 0 when 1 - ab is 0.
float addQuarterTans(float a, float b);
// q = swing * twist, the twist about x; a rotation without x and w is all swing.
void splitSwingTwist(const Quaternion& q, Quaternion& swing, Quaternion& twist);
// The body's mass-frame pose, or the identity pose for the world.
RigidPose bodyPoseOrIdentity(const RigidBodyCore* body);

// ---- the six-axis joint ----

// Motion of an axis as the joint objects give it.
inline constexpr uint32_t kJointMotionLocked = 0;
inline constexpr uint32_t kJointMotionLimited = 1;
inline constexpr uint32_t kJointMotionFree = 2;

// Six-axis option bits: the whole-orientation drive takes part; the auxiliary value reaches the low level.
inline constexpr uint32_t kSixAxisOptionOrientationDrive = 0x1;
inline constexpr uint32_t kSixAxisOptionAuxiliary = 0x2;

struct JointLimitRecord {
    float value = 0.0f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

struct JointDriveRecord {
    uint32_t driveType = 0; // bit 0 towards the position target, bit 1 towards the velocity target
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = kUnlimitedValue;
};

// The six-axis joint's own record.
struct SixAxisCoreDescriptor {
    // Linear x, y, z, twist, swing 1, swing 2.
    uint32_t motion[6] = {kJointMotionFree, kJointMotionFree, kJointMotionFree,
                          kJointMotionFree, kJointMotionFree, kJointMotionFree};
    JointLimitRecord linearLimit;
    JointLimitRecord swing1Limit;
    JointLimitRecord swing2Limit;
    JointLimitRecord twistLimitLow;
    JointLimitRecord twistLimitHigh;
    JointDriveRecord linearDrive[3];
    JointDriveRecord twistDrive;
    JointDriveRecord swingDrive;
    JointDriveRecord orientationDrive;
    Vector3 driveTargetPosition{0.0f, 0.0f, 0.0f};
    Quaternion driveTargetOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 driveTargetLinearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 driveTargetAngularVelocity{0.0f, 0.0f, 0.0f};
    uint32_t projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;
    float auxiliaryValue = 0.0f;
    uint32_t options = 0;
};

class SixAxisCoreJoint final : public CoreJointKind {
public:
    SixAxisCoreJoint(const JointCoreDescriptor& descriptor, const SixAxisCoreDescriptor& sixAxis);
    ~SixAxisCoreJoint() override;

    void reload(const JointCoreDescriptor& descriptor, const SixAxisCoreDescriptor& sixAxis);
    void update() override;
    // Locks axes whose limit is zero without a spring, takes the limits' quarter tangents and the locked
    // pair's anchor, then releases the solver joint.
    void onFramesChanged() override { derive(); }
    void projectBody(RigidBodyCore* body) override;
    void visualize(DebugRenderer& renderer) override;

    uint32_t getLinearMotion(uint32_t i) const { return motion[i % 3]; }
    uint32_t getAngularMotion(uint32_t i) const { return motion[3 + i % 3]; }
    void setLinearMotion(uint32_t i, uint32_t m);
    void setAngularMotion(uint32_t i, uint32_t m);
    JointLimitRecord getLinearLimit() const { return linearLimit; }
    void setLinearLimit(const JointLimitRecord& limit);
    JointLimitRecord getSwing1Limit() const { return swing1Limit; }
    void setSwing1Limit(const JointLimitRecord& limit);
    JointLimitRecord getSwing2Limit() const { return swing2Limit; }
    void setSwing2Limit(const JointLimitRecord& limit);
    void getTwistLimit(JointLimitRecord& low, JointLimitRecord& high) const;
    void setTwistLimit(const JointLimitRecord& low, const JointLimitRecord& high);
    JointDriveRecord getLinearDrive(uint32_t i) const { return linearDrive[i % 3]; }
    void setLinearDrive(uint32_t i, const JointDriveRecord& drive);
    JointDriveRecord getSwingDrive() const { return swingDrive; }
    void setSwingDrive(const JointDriveRecord& drive);
    JointDriveRecord getTwistDrive() const { return twistDrive; }
    void setTwistDrive(const JointDriveRecord& drive);
    JointDriveRecord getOrientationDrive() const { return orientationDrive; }
    void setOrientationDrive(const JointDriveRecord& drive);
    uint32_t getOptions() const { return options; }
    void setOptions(uint32_t value);
    void setDrivePosition(const Vector3& position);
    void setDriveOrientation(const Quaternion& orientation);
    void setDriveTarget(const Vector3& position, const Quaternion& orientation);
    void getDriveTarget(Vector3& position, Quaternion& orientation) const;
    void setDriveLinearVelocity(const Vector3& velocity);
    void setDriveAngularVelocity(const Vector3& velocity);
    void setDriveVelocity(const Vector3& linear, const Vector3& angular);
    void getDriveVelocity(Vector3& linear, Vector3& angular) const;
    void getProjection(float& distance, float& angle) const;
    void setProjection(float distance, float angle);
    float getAuxiliaryValue() const { return auxiliaryValue; }
    void setAuxiliaryValue(float value);
    void setJointFactor(float value);
    void setJointModeFlag(uint8_t value);

    bool isFullyLockedPair() const { return fullyLockedPair != 0; }
    const Vector3& getLockedAnchor() const { return lockedAnchor; }
    LowLevelHandle getSolverJoint() const { return handles[0]; }

private:
    void copyFields(const SixAxisCoreDescriptor& sixAxis);
    void derive();
    void buildSolverJoint();
    // The values the solver joint holds directly: forwarded by building it again at the next update.
    void solverValuesChanged();
    // The joint frames in world space, as the projection measures its error between them, and the local
    // frames too.
    void jointFrames(RigidPose local[2], RigidPose world[2]) const;
    // True while a velocity drive with a force and a non-zero target moves an axis that is neither locked
    // nor held at the limit the target points to.
    bool velocityDriveMoves() const;
    bool linearDriveMoves(uint32_t i, const Vector3& offset) const;
    bool angularDriveMoves(uint32_t i, const JointDriveRecord& drive, const Quaternion& relative) const;

    uint32_t motion[6] = {};
    JointLimitRecord linearLimit;
    JointLimitRecord swing1Limit;
    JointLimitRecord swing2Limit;
    JointLimitRecord twistLimitLow;
    JointLimitRecord twistLimitHigh;
    JointDriveRecord linearDrive[3];
    JointDriveRecord swingDrive;
    JointDriveRecord twistDrive;
    JointDriveRecord orientationDrive;
    Vector3 driveTargetPosition{0.0f, 0.0f, 0.0f};
    Quaternion driveTargetOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 driveTargetLinearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 driveTargetAngularVelocity{0.0f, 0.0f, 0.0f};
    float projectionDistanceLimit = 0.0f;
    float projectionAngleLimit = 0.0f;
    float auxiliaryValue = 0.0f;
    float swing1Tan = 0.0f;
    float swing2Tan = 0.0f;
    float twistLowTan = 0.0f;
    float twistHighTan = 0.0f;
    float projectionTan = 0.0f;
    uint8_t hasAngularLimit = 0;
    uint8_t hasLinearLimit = 0;
    uint8_t fullyLockedPair = 0;
    Vector3 lockedAnchor{0.0f, 0.0f, 0.0f};
    uint32_t options = 0;
    LowLevelHandle handles[1] = {0};
};

// ---- the spherical joint ----

// Spherical flags.
inline constexpr uint32_t kSphericalTwistLimitEnabled = 0x1;
inline constexpr uint32_t kSphericalSwingLimitEnabled = 0x2;
inline constexpr uint32_t kSphericalTwistSpringEnabled = 0x4;
inline constexpr uint32_t kSphericalSwingSpringEnabled = 0x8;
inline constexpr uint32_t kSphericalJointSpringEnabled = 0x10;
inline constexpr uint32_t kSphericalLowLevelOption = 0x20;

// The spherical joint's own record, in the order it is read.
struct SphericalCoreDescriptor {
    JointLimitValue swingLimit;
    JointLimitValue twistLimitLow;
    JointLimitValue twistLimitHigh;
    JointSpringValues twistSpring;
    JointSpringValues swingSpring;
    JointSpringValues jointSpring;
    Vector3 swingAxis{0.0f, 0.0f, 1.0f}; // in actor 0's joint-frame coordinates
    uint32_t projectionMode = 0;
    float projectionDistance = 1.0f;
    uint32_t flags = 0;
};

class SphericalCoreJoint final : public CoreJointKind {
public:
    SphericalCoreJoint(const JointCoreDescriptor& descriptor, const SphericalCoreDescriptor& spherical);
    ~SphericalCoreJoint() override;

    void reload(const JointCoreDescriptor& descriptor, const SphericalCoreDescriptor& spherical);
    void update() override;
    void projectBody(RigidBodyCore* body) override;
    void visualize(DebugRenderer& renderer) override;

    void setFlags(uint32_t value);
    uint32_t getFlags() const { return sphericalFlags; }
    void setTwistLimits(const JointLimitValue& low, const JointLimitValue& high);
    void getTwistLimits(JointLimitValue& low, JointLimitValue& high) const;
    void setSwingLimit(const JointLimitValue& limit);
    JointLimitValue getSwingLimit() const { return swingLimit; }
    void setTwistSpring(const JointSpringValues& value);
    JointSpringValues getTwistSpring() const { return twistSpring; }
    void setSwingSpring(const JointSpringValues& value);
    JointSpringValues getSwingSpring() const { return swingSpring; }
    void setJointSpring(const JointSpringValues& value);
    JointSpringValues getJointSpring() const { return jointSpring; }
    void setSwingAxis(const Vector3& axis);
    Vector3 getSwingAxis() const { return swingAxis; }
    void setProjectionDistance(float value);
    float getProjectionDistance() const { return projectionDistanceLimit; }
    void setJointFactor(float value);
    void setJointModeFlag(uint8_t value);
    LowLevelHandle getSolverJoint() const { return handles[0]; }

private:
    void copyFields(const SphericalCoreDescriptor& spherical);
    void buildSolverJoint();
    void refreshSwingAxisInBody();
    Vector3 worldSwingAxis() const;

    JointLimitValue twistLimitLow;
    JointLimitValue twistLimitHigh;
    JointLimitValue swingLimit;
    JointSpringValues twistSpring;
    JointSpringValues swingSpring;
    JointSpringValues jointSpring;
    Vector3 swingAxis{0.0f, 0.0f, 1.0f};
    Vector3 swingAxisInBody{0.0f, 0.0f, 1.0f};
    float swingLimitCos = 1.0f;
    uint32_t sphericalFlags = 0;
    float projectionDistanceLimit = 0.0f;
    LowLevelHandle handles[1] = {0};
};

// ---- the pulley joint ----

// Pulley flags: the rope also pushes; the motor is on.
inline constexpr uint32_t kPulleyRigid = 0x1;
inline constexpr uint32_t kPulleyMotorEnabled = 0x2;
// The motor slows down over this share of the rest length at either end of the rope.
inline constexpr float kPulleyMotorRampFraction = 0.1f;

// The pulley joint's own record, in the order it is read.
struct PulleyCoreDescriptor {
    Vector3 pulley[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float restLength = 0.0f;
    float stiffness = 1.0f;
    float ratio = 1.0f;
    JointMotorValues motor;
    uint32_t flags = 0;
};

class PulleyCoreJoint final : public CoreJointKind {
public:
    PulleyCoreJoint(const JointCoreDescriptor& descriptor, const PulleyCoreDescriptor& pulley);
    ~PulleyCoreJoint() override;

    void reload(const JointCoreDescriptor& descriptor, const PulleyCoreDescriptor& pulley);
    void update() override;

    void setPulley(uint32_t i, const Vector3& point);
    Vector3 getPulley(uint32_t i) const { return pulley[i & 1]; }
    void setRestLength(float value);
    float getRestLength() const { return restLength; }
    void setStiffness(float value);
    float getStiffness() const { return stiffness; }
    void setRatio(float value);
    float getRatio() const { return ratio; }
    void setFlags(uint32_t value);
    uint32_t getFlags() const { return pulleyFlags; }
    void setMotor(const JointMotorValues& value);
    bool getMotor(JointMotorValues& out) const;
    float getRopeError() const { return ropeError; }
    LowLevelHandle getRopeRow() const { return handles[0]; }
    LowLevelHandle getMotorRow(uint32_t i) const { return handles[1 + (i & 1)]; }

private:
    void copyFields(const PulleyCoreDescriptor& pulley);
    void updateMotor(const Vector3 segment[2], const float length[2]);
    void updateRope(const Vector3 segment[2]);
    // True while the motor's ramped speed winds the rope: on, with a force and a target speed, and not
    // within the last hundredth of the ramp at the end it winds towards.
    bool motorWinds(float length0) const;

    Vector3 pulley[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float restLength = 0.0f;
    float stiffness = 1.0f;
    float ratio = 1.0f;
    uint32_t pulleyFlags = 0;
    JointMotorValues motor;
    float ropeError = 0.0f;
    LowLevelHandle handles[3] = {0, 0, 0}; // the rope row, the motor rows of body 0 and body 1
};

} // namespace vireo::physicssdk
