#pragma once
// What the joint objects forward to the simulation side: the records the joint kinds share (limit bounds,
// motor, spring, six-axis limits and drives), the record a joint fills for its core at every load, the
// kinds' own core records, the joint core's operations, and the scene core's joint operations that build
// a core. Interfaces and plain records only; the simulation side implements them. Every value a core
// setter stores is answered unchanged by the matching getter; the core runs no check the object layer
// relies on. The joint object owns its core and releases it (JointCoreInterface::release).

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/ActorDescriptors.h"

#include <cstdint>

namespace vireo::physicssdk {

class JointObject;
class PhysicsScene;
namespace api {
class BodyCoreInterface;
}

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

// Filled by the joint object for its core at creation and at every load; the core reads it during that
// call only. It is the object layer's record, named apart from the joint core's own creation record
// (geometry's JointCoreDescriptor).
struct JointCommonCoreRecord {
    Quaternion localOrientations[2]{};
    Vector3 localAnchors[2]{};
    api::BodyCoreInterface* bodies[2] = {nullptr, nullptr}; // null for the world or an actor without a body
    JointObject* joint = nullptr;
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
    float solverFactor = 0.0f;
    uint8_t solverModeFlag = 0; // 1 when the descriptor's value is not 0
    uint32_t jointFlags = 0;
    int32_t type = 0;
};

// The hinge's own record beside the JointCommonCoreRecord.
struct HingeCoreRecord {
    JointLimitPair limits;
    MotorRecord motor;
    SpringRecord spring;
    int32_t correctionMode = 0;
    float correctionDistance = 0.0f;
    float correctionAngle = 0.0f;
    uint32_t hingeFlags = 0;
};

// The distance joint's own record beside the JointCommonCoreRecord.
struct DistanceCoreRecord {
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    SpringRecord spring;
    uint32_t distanceFlags = 0;
};

// The pulley joint's own record beside the JointCommonCoreRecord: the two world pulley points and the
// three values whose meaning is the core's (rest length, stiffness, ratio).
struct PulleyCoreRecord {
    Vector3 pulleyPoints[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float pulleyValueA = 0.0f;
    float pulleyValueB = 0.0f;
    float pulleyValueC = 0.0f;
    MotorRecord motor;
    uint32_t pulleyFlags = 0;
};

// The ball-and-socket joint's own record beside the JointCommonCoreRecord.
struct BallSocketCoreRecord {
    JointLimitBound swingLimit;
    JointLimitPair twistLimits;
    SpringRecord twistSpring;
    SpringRecord swingSpring;
    SpringRecord combinedSpring;
    Vector3 swingReferenceAxis{0.0f, 0.0f, 1.0f};
    int32_t correctionMode = 0;
    float correctionDistance = 0.0f;
    uint32_t ballSocketFlags = 0;
};

// The six-axis joint's own record beside the JointCommonCoreRecord.
struct SixAxisCoreRecord {
    int32_t linearMotion[3] = {kAxisFree, kAxisFree, kAxisFree}; // x, y, z
    int32_t swingMotionA = kAxisFree;
    int32_t swingMotionB = kAxisFree;
    int32_t twistMotion = kAxisFree;
    AxisLimit translationLimit;
    AxisLimit swingLimitA;
    AxisLimit swingLimitB;
    AxisLimit twistLimitLow;
    AxisLimit twistLimitHigh;
    AxisDrive linearDrive[3]; // x, y, z
    AxisDrive swingDrive;
    AxisDrive twistDrive;
    AxisDrive orientationDrive;
    Vector3 targetPosition{0.0f, 0.0f, 0.0f};
    Quaternion targetOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 targetLinearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 targetAngularVelocity{0.0f, 0.0f, 0.0f};
    int32_t correctionMode = 0;
    float correctionDistance = 0.0f;
    float correctionAngle = 0.0f;
    float auxiliaryFactor = 1.0f;
    uint32_t sixAxisFlags = 0;
};

// The simulation-side joint as the joint objects use it. Actor index 0 or 1.
class JointCoreInterface {
public:
    virtual ~JointCoreInterface() = default;

    // ---- the kinds' loads (the two kinds built here) ----
    virtual void loadSixAxisJoint(const JointCommonCoreRecord& common, const SixAxisCoreRecord& record) = 0;
    virtual void loadHingeJoint(const JointCommonCoreRecord& common, const HingeCoreRecord& record) = 0;
    virtual void release() = 0;

    // ---- common to every kind ----
    virtual Vector3& getLocalAnchor(Vector3& out, uint32_t actor) const = 0;
    virtual Quaternion& getLocalOrientation(Quaternion& out, uint32_t actor) const = 0;
    virtual void setLocalAnchor(uint32_t actor, const Vector3& anchor) = 0;
    virtual void setLocalOrientation(uint32_t actor, const Quaternion& orientation) = 0;
    virtual void getBreakLimits(float& force, float& torque) const = 0;
    virtual void setBreakLimits(float force, float torque) = 0;
    virtual int32_t getJointState() const = 0;
    virtual int32_t querySide(uint32_t actor) const = 0;
    virtual int32_t getJointType() const = 0;
    virtual uint32_t getJointFlags() const = 0;
    virtual void setCorrectionMode(int32_t mode) = 0;
    virtual int32_t getCorrectionMode() const = 0;
    // flag: the point moves with the second actor.
    virtual void setLimitOrigin(const Vector3& point, uint8_t flag) = 0;
    virtual bool getLimitOrigin(Vector3& out) const = 0;
    virtual bool appendLimitPlane(const Vector3& normal, const Vector3& point, float restitution) = 0;
    virtual void clearLimitPlanes() = 0;
    virtual void rewindLimitPlanes() = 0;
    virtual bool limitPlanesRemain() const = 0;
    // The next plane: the points p with normal . p + constant = 0.
    virtual bool nextLimitPlane(Vector3& normal, float& constant, float& restitution) = 0;
    virtual float getSolverFactor() const = 0;
    virtual void setSolverFactor(float factor) = 0;
    virtual bool getSolverModeFlag() const = 0;
    virtual void setSolverModeFlag(uint32_t flag) = 0;

    // ---- the hinge ----
    virtual void setHingeLimits(const JointLimitPair& limits) = 0;
    virtual bool getHingeLimits(JointLimitPair& out) const = 0;
    virtual void setKindMotor(const MotorRecord& motor) = 0;
    virtual bool getKindMotor(MotorRecord& out) const = 0;
    virtual void setKindSpring(const SpringRecord& spring) = 0;
    virtual bool getKindSpring(SpringRecord& out) const = 0;
    virtual void getHingeTolerances(float& distance, float& angle) const = 0;
    virtual float getHingeAngle() const = 0;
    virtual void setKindFlags(uint32_t flags) = 0;
    virtual uint32_t getKindFlags() const = 0;

    // ---- the distance joint (its spring through getKindSpring) ----
    virtual void loadDistanceJoint(const JointCommonCoreRecord& common, const DistanceCoreRecord& record) = 0;
    virtual float getMaxDistance() const = 0;
    virtual float getMinDistance() const = 0;
    virtual uint32_t getDistanceFlags() const = 0;

    // ---- the six-axis joint (angular axis 0 twist, 1 swing A, 2 swing B) ----
    virtual int32_t getLinearMotion(uint32_t axis) const = 0;
    virtual int32_t getAngularMotion(uint32_t axis) const = 0;
    virtual AxisLimit getTranslationLimit() const = 0;
    virtual AxisLimit getSwingLimitA() const = 0;
    virtual AxisLimit getSwingLimitB() const = 0;
    virtual void getTwistLimits(AxisLimit& low, AxisLimit& high) const = 0;
    virtual AxisDrive getLinearDrive(uint32_t axis) const = 0;
    virtual AxisDrive getSwingDrive() const = 0;
    virtual AxisDrive getTwistDrive() const = 0;
    virtual AxisDrive getOrientationDrive() const = 0;
    virtual void getDriveGoalPose(Vector3& position, Quaternion& orientation) const = 0;
    virtual void getDriveGoalVelocities(Vector3& linear, Vector3& angular) const = 0;
    virtual void getCorrectionTolerances(float& distance, float& angle) const = 0;
    virtual float getAuxiliaryFactor() const = 0;
    virtual void setDriveGoalPosition(const Vector3& position) = 0;
    virtual void setDriveGoalOrientation(const Quaternion& orientation) = 0;
    virtual void setDriveGoalLinearVelocity(const Vector3& velocity) = 0;
    virtual void setDriveGoalAngularVelocity(const Vector3& velocity) = 0;

    // ---- the kinds whose joint objects came later: neutral answers unless a core holds the kind ----
    // The pulley (its motor and flags through the kind's motor and flag operations).
    virtual void loadPulleyJoint(const JointCommonCoreRecord&, const PulleyCoreRecord&) {}
    virtual Vector3& getPulleyPoint(Vector3& out, uint32_t) const { return out = Vector3{0.0f, 0.0f, 0.0f}; }
    virtual float getPulleyValueA() const { return 0.0f; }
    virtual float getPulleyValueB() const { return 0.0f; }
    virtual float getPulleyValueC() const { return 0.0f; }
    // The ball-and-socket joint (its flags and projection mode through the kind's operations).
    virtual void loadBallSocketJoint(const JointCommonCoreRecord&, const BallSocketCoreRecord&) {}
    virtual bool getBallSocketTwistLimits(JointLimitPair&) const { return false; }
    virtual bool getBallSocketSwingLimit(JointLimitBound&) const { return false; }
    virtual bool getBallSocketTwistSpring(SpringRecord&) const { return false; }
    virtual bool getBallSocketSwingSpring(SpringRecord&) const { return false; }
    virtual bool getBallSocketCombinedSpring(SpringRecord&) const { return false; }
    virtual Vector3& getBallSocketSwingReferenceAxis(Vector3& out) const {
        return out = Vector3{0.0f, 0.0f, 0.0f};
    }
    virtual float getBallSocketCorrectionDistance() const { return 0.0f; }
    // The kinds without a record of their own (types 0, 2, 4, 5 and 8; common.type says which).
    virtual void loadPlainJoint(const JointCommonCoreRecord&) {}
};

// The scene core's joint operations: each builds the kind's core from the common record and the kind's
// record, registers it with the scene core and answers null on failure.
class JointSceneCore {
public:
    virtual ~JointSceneCore() = default;
    virtual PhysicsScene* getScene() = 0;
    virtual JointCoreInterface* createSixAxisJointCore(const JointCommonCoreRecord& common,
                                                       const SixAxisCoreRecord& record) = 0;
    virtual JointCoreInterface* createHingeJointCore(const JointCommonCoreRecord& common,
                                                     const HingeCoreRecord& record) = 0;
    // The distance joint, the types without a record of their own (slider, cylindrical, point on line,
    // point in plane, fixed; common.type says which), the pulley and the ball-and-socket joint. Null
    // here; the scene's own core builds them.
    virtual JointCoreInterface* createDistanceJointCore(const JointCommonCoreRecord&,
                                                        const DistanceCoreRecord&) {
        return nullptr;
    }
    virtual JointCoreInterface* createPlainJointCore(const JointCommonCoreRecord&) { return nullptr; }
    virtual JointCoreInterface* createPulleyJointCore(const JointCommonCoreRecord&, const PulleyCoreRecord&) {
        return nullptr;
    }
    virtual JointCoreInterface* createBallSocketJointCore(const JointCommonCoreRecord&,
                                                          const BallSocketCoreRecord&) {
        return nullptr;
    }
};

} // namespace vireo::physicssdk
