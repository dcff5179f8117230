#pragma once
// The joints of a low-level dynamics world: single-axis joints (one linear or angular row), point-friction
// joints (one point-contact row with friction) and six-axis joints (three linear and three angular axes,
// each free, limited or locked, with limits, drives and a gear). Each is a record of one of the world's
// three joint pools, made from its descriptor, linked into the constraint list of one of its bodies and
// turned into constraint rows every step by buildRows. Every joint has a feedback object that the solver
// tells of each of its rows after the finishing pass.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelList.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cstdint>

namespace vireo::physicssdk {

class DynamicsWorld;
class LowLevelBody;

// Handle types of the three joint kinds.
inline constexpr uint32_t kLowLevelTypeSixAxisJoint = 12;
inline constexpr uint32_t kLowLevelTypePointFrictionJoint = 13;
inline constexpr uint32_t kLowLevelTypeSingleAxisJoint = 14;

// ---- the common header ----

// What every joint record starts with: its bodies (null for the world), the factors that say whether its
// rows act on each body, the public object, the world and the pool index. A body's constraint list holds
// each joint's list node, whose owner is the joint as a Joint*: the island code calls buildRows through it.
class Joint {
public:
    Joint(DynamicsWorld* world, uint32_t index);
    virtual ~Joint();
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    // Appends this step's rows to the buffer. rowCounter grows by the rows that want force reports (point
    // friction only). Writes nothing when dt is 0, negative or not finite. Returns 0.
    virtual uint32_t buildRows(ConstraintRowBuffer& buffer, float dt, uint32_t& rowCounter) = 0;
    // The handle type of the kind.
    virtual uint32_t handleType() const = 0;
    // Adds to its bodies' `addedInertia` what the joint's load stiffens their turning by over a step of dt
    // (see LowLevelBody::addedInertia); a joint kind without such a load adds nothing.
    virtual void addLoadInertia(float /*dt*/) {}

    uint32_t poolIndex() const { return index; }
    // (scene slot << 26) + (type << 20) + index.
    LowLevelHandle handle() const;

    // Flag bits 4 and 5 of the rows: set for a body whose factor is not 0.
    uint8_t rowBodyFlags() const;

    LowLevelBody* body0 = nullptr;
    LowLevelBody* body1 = nullptr;
    float bodyFactor0 = 1.0f;
    float bodyFactor1 = 1.0f;
    void* publicObject = nullptr; // what the pool's look-up hands out; the joint itself until set
    DynamicsWorld* world;
    uint32_t index;

protected:
    // Resolves the two body handles through the world (0 gives null).
    void resolveBodies(LowLevelHandle handle0, LowLevelHandle handle1);
    // Links the node at the tail of body 0's constraint list, or of body 1's when body 0 is missing or
    // body 1's pool index is not larger than body 0's. A joint with no body stays unlinked.
    void linkToBody(LowLevelListNode& node);
};

// Leaves the body's list (the node stays self-linked) and gives a live record back to its pool; a second
// call finds the record free and only unlinks again, which is harmless.
template <typename JointRecord>
void unlinkJoint(JointRecord& joint, ObjectPool<JointRecord, DynamicsWorld>& pool) {
    joint.listNode.unlink();
    if (pool.find(joint.index) == &joint) {
        pool.release(&joint);
    }
}

// ---- single-axis joint ----

class SingleAxisJoint;

// Sums the impulses of the joint's row: the unbiased impulse when `unbiased` is set, else the accumulated.
class SingleAxisJointFeedback : public ConstraintFeedback {
public:
    virtual ~SingleAxisJointFeedback() = default;
    void reportImpulses(float unbiasedImpulse, float accumulatedImpulse) override;
    void receive(const GenericRow& row) override;

    float impulseSum = 0;
    uint8_t unbiased = 0;
};

struct SingleAxisJointDescriptor {
    uint32_t mode;                  // word 0: kSingleAxisLinear or kSingleAxisAngular
    LowLevelHandle body0, body1;    // words 1, 2 (0: none)
    Vector3 anchor0, anchor1;       // words 3-5, 6-8
    Vector3 axis0, axis1;           // words 9-11, 12-14
    float biasVelocity;             // word 15
    float targetVelocity;           // word 16
    float minImpulse, maxImpulse;   // words 17, 18
    float stiffness, damping;       // words 19, 20
    uint32_t wantsFeedback;         // word 21 (non-zero)
    uint32_t secondFlag;            // word 22: a flag word its creators fill; the joint does not read it
    float bodyFactor0, bodyFactor1; // words 23, 24
};
static_assert(sizeof(SingleAxisJointDescriptor) == 25 * 4, "the single-axis joint descriptor is 25 words");

inline constexpr uint32_t kSingleAxisLinear = 1;  // the joint writes one linear row
inline constexpr uint32_t kSingleAxisAngular = 2; // the joint writes one angular row

class SingleAxisJoint : public Joint {
public:
    SingleAxisJoint(DynamicsWorld* world, uint32_t index);

    void loadFromDescriptor(const SingleAxisJointDescriptor& descriptor);
    void unlink(ObjectPool<SingleAxisJoint, DynamicsWorld>& pool) { unlinkJoint(*this, pool); }
    uint32_t buildRows(ConstraintRowBuffer& buffer, float dt, uint32_t& rowCounter) override;
    uint32_t handleType() const override { return kLowLevelTypeSingleAxisJoint; }
    // The impulse the row applied in the last solve: the feedback's sum kept between the row's impulse
    // bounds. The unbiased sum the feedback may be asked for is not clamped by the solver, and a row never
    // applies more than its bounds let it.
    float appliedImpulse() const;

    uint32_t mode = 0;
    Vector3 anchor0{0, 0, 0};
    Vector3 anchor1{0, 0, 0};
    Vector3 axis0{0, 0, 0};
    Vector3 axis1{0, 0, 0};
    float targetVelocity = 0;
    float minImpulse = 0;
    float maxImpulse = 0;
    float biasVelocity = 0;
    float stiffness = 0; // kNoSpring: no spring
    float damping = 0;
    uint8_t wantsFeedback = 0;
    LowLevelListNode listNode{static_cast<Joint*>(this)};
    SingleAxisJointFeedback feedback;
    uint8_t enabled = 1;
};

// ---- point-friction joint ----

// The normal impulse and the friction impulse along the frame's second and third axes.
class PointFrictionJointFeedback : public ConstraintFeedback {
public:
    virtual ~PointFrictionJointFeedback() = default;
    void receive(const GenericRow& row) override;

    float normalImpulse = 0;
    float tangent1Impulse = 0;
    float tangent2Impulse = 0;
};

struct PointFrictionJointDescriptor {
    LowLevelHandle body0, body1;              // words 0, 1
    Vector3 anchor0;                          // words 2-4
    Quaternion localFrame;                    // words 5-8
    Vector3 anchor1;                          // words 9-11
    float further0[3];                        // words 12-14
    Vector3 bias;                             // words 15-17
    float targetVelocity;                     // word 18
    float further1[2];                        // words 19, 20
    float minImpulse, maxImpulse;             // words 21, 22
    float staticFriction0, staticFriction1;   // words 23, 24
    float dynamicFriction0, dynamicFriction1; // words 25, 26
    float restitution;                        // word 27
    uint32_t reserved;                        // word 28
    uint32_t anisotropic, alwaysReport;       // words 29, 30 (non-zero)
    float bodyFactor0, bodyFactor1;           // words 31, 32
};
static_assert(sizeof(PointFrictionJointDescriptor) == 33 * 4, "the point-friction descriptor is 33 words");

class PointFrictionJoint : public Joint {
public:
    PointFrictionJoint(DynamicsWorld* world, uint32_t index);

    void loadFromDescriptor(const PointFrictionJointDescriptor& descriptor);
    void unlink(ObjectPool<PointFrictionJoint, DynamicsWorld>& pool) { unlinkJoint(*this, pool); }
    uint32_t buildRows(ConstraintRowBuffer& buffer, float dt, uint32_t& rowCounter) override;
    uint32_t handleType() const override { return kLowLevelTypePointFrictionJoint; }

    Vector3 anchor0{0, 0, 0};
    Quaternion localFrame{0, 0, 0, 0}; // its first axis is the normal, the others the tangents
    Vector3 anchor1{0, 0, 0};
    float further0[3] = {};
    Vector3 bias{0, 0, 0}; // bias velocities along the frame's three axes
    float targetVelocity = 0;
    float further1[2] = {};
    float minImpulse = 0;
    float maxImpulse = 0;
    float staticFriction0 = 0;
    float staticFriction1 = 0;
    float dynamicFriction0 = 0;
    float dynamicFriction1 = 0;
    float restitution = 0;
    uint8_t anisotropic = 0;
    uint8_t alwaysReport = 0;
    LowLevelListNode listNode{static_cast<Joint*>(this)};
    PointFrictionJointFeedback feedback;
};

// ---- six-axis joint ----

// Motion types of a six-axis joint's axes.
inline constexpr uint32_t kMotionFree = 0;
inline constexpr uint32_t kMotionLimited = 1;
inline constexpr uint32_t kMotionLocked = 2;

// The axes, in the order of `motion`: linear x, y, z, then twist (about the frame's x), swing 1 (about its
// y) and swing 2 (about its z).
inline constexpr int kAxisX = 0;
inline constexpr int kAxisY = 1;
inline constexpr int kAxisZ = 2;
inline constexpr int kAxisTwist = 3;
inline constexpr int kAxisSwing1 = 4;
inline constexpr int kAxisSwing2 = 5;

// The limits, in the order of `limits`.
inline constexpr int kLimitLinear = 0;
inline constexpr int kLimitSwing1 = 1;
inline constexpr int kLimitSwing2 = 2;
inline constexpr int kLimitTwistHigh = 3;
inline constexpr int kLimitTwistLow = 4;
inline constexpr int kLimitCount = 5;

// The drives, in the order of `drives`.
inline constexpr int kDriveX = 0;
inline constexpr int kDriveY = 1;
inline constexpr int kDriveZ = 2;
inline constexpr int kDriveTwist = 3;
inline constexpr int kDriveSwing = 4;
inline constexpr int kDriveSlerp = 5;
inline constexpr int kDriveCount = 6;

// Drive type bits.
inline constexpr uint32_t kDrivePosition = 1 << 0;
inline constexpr uint32_t kDriveVelocity = 1 << 1;

// The limit angles' tangent scales: limit rows compare the tangent of a quarter (twist, cone) or of half
// (a swing whose other swing is free) of the angle.
inline constexpr float kLimitAngleScaleA = 0.25f;
inline constexpr float kLimitAngleScaleB = 0.5f;

// A limit: its value (a distance or an angle) and what the limit row does at it.
struct JointLimit {
    float value;
    float restitution;
    float stiffness; // 0: a hard limit
    float damping;
};

struct JointDrive {
    uint32_t driveType; // kDrivePosition, kDriveVelocity
    float spring;
    float damping;
    float forceLimit; // the row's impulse bounds are plus and minus this
};

class SixAxisJoint;

// The linear and angular impulses of the joint's rows; a lock or limit row at the break force or torque
// breaks the joint.
class SixAxisJointFeedback : public ConstraintFeedback {
public:
    virtual ~SixAxisJointFeedback() = default;
    void receive(const GenericRow& row) override;

    Vector3 linearImpulse{0, 0, 0};
    Vector3 angularImpulse{0, 0, 0};
    SixAxisJoint* joint = nullptr;
};

struct SixAxisJointFrame {
    Vector3 anchor;
    Quaternion orientation;
};

struct LowLevelSixAxisJointDescriptor {
    LowLevelHandle body0, body1;        // words 0, 1
    SixAxisJointFrame frame0, frame1;   // words 2-8, 9-15
    uint32_t motion;                    // word 16: 2 bits per axis, axis i in bits 2i and 2i + 1
    uint32_t driveTypes;                // word 17: likewise
    float limitValue[5];                // words 18-22
    float limitStiffness[5];            // words 23-27
    float limitDamping[5];              // words 28-32
    float limitRestitution[5];          // words 33-37
    float driveSpring[6];               // words 38-43
    float driveDamping[6];              // words 44-49
    float driveForceLimit[6];           // words 50-55
    Vector3 driveTargetPosition;        // words 56-58
    Quaternion driveTargetOrientation;  // words 59-62
    Vector3 driveTargetLinearVelocity;  // words 63-65
    Vector3 driveTargetAngularVelocity; // words 66-68
    float gearRatio;                    // word 69
    float breakForce, breakTorque;      // words 70, 71
    uint32_t resetFeedback;             // word 72 (non-zero)
    float impulseScale;                 // word 73
    uint32_t accelerationSprings;       // word 74 (non-zero)
    uint32_t sphericalLinearLimit;      // word 75 (non-zero)
    float bodyFactor0, bodyFactor1;     // words 76, 77
};
static_assert(sizeof(LowLevelSixAxisJointDescriptor) == 78 * 4, "the six-axis joint descriptor is 78 words");

class SixAxisJoint : public Joint {
public:
    SixAxisJoint(DynamicsWorld* world, uint32_t index);

    // Copies the descriptor, computes the derived values and links the joint.
    void loadFromDescriptor(const LowLevelSixAxisJointDescriptor& descriptor);
    void unlink(ObjectPool<SixAxisJoint, DynamicsWorld>& pool) { unlinkJoint(*this, pool); }
    // The rows in a fixed order: linear drives, angular drives, gear, angular locks, angular limits, linear
    // limits, linear locks.
    uint32_t buildRows(ConstraintRowBuffer& buffer, float dt, uint32_t& rowCounter) override;
    uint32_t handleType() const override { return kLowLevelTypeSixAxisJoint; }
    // A point lock's last impulse over dt, times each anchor's arm, times dt squared (dt |impulse| |arm|).
    void addLoadInertia(float dt) override;

    // The six motion types packed 2 bits each (axis i in bits 2i, 2i + 1); the setter marks the joint dirty.
    void setMotionFlags(uint32_t bits);
    uint32_t motionFlags() const;
    void setDriveTypes(uint32_t bits);
    uint32_t driveTypes() const;

    float limitValue(int i) const { return limits[i].value; }
    void setLimitValue(int i, float value) {
        limits[i].value = value;
        dirty = 1;
    }
    float limitStiffness(int i) const { return limits[i].stiffness; }
    void setLimitStiffness(int i, float value) { limits[i].stiffness = value; }
    float limitDamping(int i) const { return limits[i].damping; }
    void setLimitDamping(int i, float value) { limits[i].damping = value; }
    float limitRestitution(int i) const { return limits[i].restitution; }
    void setLimitRestitution(int i, float value) { limits[i].restitution = value; }

    // Recomputes the derived values when dirty and clears it.
    void updateDerived();

    SixAxisJointFrame frame0{{0, 0, 0}, {0, 0, 0, 0}};
    SixAxisJointFrame frame1{{0, 0, 0}, {0, 0, 0, 0}};
    uint32_t motion[6] = {};
    JointLimit limits[kLimitCount] = {};
    JointDrive drives[kDriveCount] = {};
    Vector3 driveTargetPosition{0, 0, 0};
    Quaternion driveTargetOrientation{0, 0, 0, 0};
    Vector3 driveTargetLinearVelocity{0, 0, 0};
    Vector3 driveTargetAngularVelocity{0, 0, 0}; // about frame 0's x, y, z
    float gearRatio = 0;
    float linearImpulseLimit = 0; // the bounds of the lock and limit rows
    float angularImpulseLimit = 0;
    float breakForce = 0;
    float breakTorque = 0;
    float impulseScale = 0;
    uint8_t accelerationSprings = 0;
    uint8_t sphericalLinearLimit = 0; // three limited linear axes limit the distance, not each axis
    uint8_t broken = 0;
    // Set when the dynamics step that broke the joint listed it among the scene's broken joints, so that it
    // is listed in that step alone.
    uint8_t brokenListed = 0;
    uint8_t resetFeedback = 0; // each build clears the feedback sums

    // Derived from the motion, limits and drives.
    float tanLimit0a = 0; // twist: tan(low limit / 4)
    float tanLimit0b = 0; // twist: tan(high limit / 4)
    float tanLimit1a = 0; // swing 1: tan(limit / 4)
    float tanLimit1b = 0; // swing 1: tan(limit / 2)
    float tanLimit2a = 0; // swing 2: tan(limit / 4)
    float tanLimit2b = 0; // swing 2: tan(limit / 2)
    // These two count the axes of motion type 2 (kMotionLocked): no freedom is left along them.
    uint32_t freeLinearCount = 0;
    uint32_t freeAngularCount = 0;
    uint32_t limitedLinearCount = 0;
    uint8_t anyLimitedAngular = 0;
    uint8_t anyLinearDrive = 0;
    uint8_t anyAngularDrive = 0;
    uint8_t dirty = 0;
    uint8_t builtThisStep = 0; // cleared by each build

    // The world impulse the point-lock rows ended their last solve with, gathered by the feedback; each
    // build starts it again (after the island has read it for the load's inertia).
    Vector3 lockImpulse{0, 0, 0};

    SolverBody* solverBody0 = nullptr; // the bodies' solver records as the last build found them
    SolverBody* solverBody1 = nullptr;
    LowLevelListNode listNode{static_cast<Joint*>(this)};
    SixAxisJointFeedback feedback;
};

} // namespace vireo::physicssdk
