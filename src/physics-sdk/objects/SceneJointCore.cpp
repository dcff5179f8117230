// The scene's joint operations over its scene core, and the adapter that shows a core joint class as the
// object layer's JointCoreInterface.

#include "physics-sdk/objects/SceneJointCore.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"
#include "physics-sdk/simulation/CoreJoints.h"

#include <new>

namespace vireo::physicssdk::api {

namespace {

// The object layer's "never breaks" (kLargeBound and above) is the scene core's no-limit value.
float sceneJointThreshold(float value) {
    return value >= kLargeBound ? kUnlimitedValue : value;
}

// The scene core a joint is made on: its bodies' (a compartment's for bodies in one), the scene's own for
// a joint to the world. Null with code 2 when its two bodies live in different scene cores: one solver
// would move a body another steps on its own thread.
SceneCore* sceneJointCoreSceneOf(SdkScene& scene, const JointCommonCoreRecord& common) {
    SceneCore* chosen = nullptr;
    for (const BodyCoreInterface* side : common.bodies) {
        const RigidBodyCore* body = sceneBodyOf(side);
        if (body == nullptr) {
            continue;
        }
        if (chosen != nullptr && body->bodyScene != chosen) {
            reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                               "createJoint: the two actors are simulated in different compartments");
            return nullptr;
        }
        chosen = body->bodyScene;
    }
    return chosen != nullptr ? chosen : scene.getLowLevelScene();
}

JointCoreDescriptor sceneJointDescriptor(const JointCommonCoreRecord& common) {
    JointCoreDescriptor out;
    for (int i = 0; i < 2; ++i) {
        out.localOrientation[i] = common.localOrientations[i];
        out.localAnchor[i] = common.localAnchors[i];
        out.bodies[i] = sceneBodyOf(common.bodies[i]);
    }
    out.maxForce = sceneJointThreshold(common.maxForce);
    out.maxTorque = sceneJointThreshold(common.maxTorque);
    out.solverValue = common.solverFactor;
    out.solverFlag = common.solverModeFlag;
    out.jointFlags = common.jointFlags;
    return out;
}

JointLimitValue sceneJointLimit(const JointLimitBound& bound) {
    return JointLimitValue{bound.value, bound.coefficient1, bound.coefficient2};
}

JointLimitBound sceneJointBound(const JointLimitValue& limit) {
    return JointLimitBound{limit.value, limit.restitution, limit.hardness};
}

HingeCoreDescriptor sceneJointHinge(const HingeCoreRecord& record) {
    HingeCoreDescriptor out;
    out.limitLow = sceneJointLimit(record.limits.low);
    out.limitHigh = sceneJointLimit(record.limits.high);
    out.motor = JointMotorValues{record.motor.targetVelocity, record.motor.maxForce,
                                 static_cast<uint32_t>(record.motor.motorFlag)};
    out.spring =
        JointSpringValues{record.spring.stiffness, record.spring.damping, record.spring.springTarget};
    out.projectionMode = static_cast<uint32_t>(record.correctionMode);
    out.projectionDistance = record.correctionDistance;
    out.projectionAngle = record.correctionAngle;
    out.flags = record.hingeFlags;
    return out;
}

DistanceCoreDescriptor sceneJointDistance(const DistanceCoreRecord& record) {
    DistanceCoreDescriptor out;
    out.minDistance = record.minDistance;
    out.maxDistance = record.maxDistance;
    out.spring =
        JointSpringValues{record.spring.stiffness, record.spring.damping, record.spring.springTarget};
    out.flags = record.distanceFlags;
    return out;
}

JointMotorValues sceneJointMotor(const MotorRecord& motor) {
    return JointMotorValues{motor.targetVelocity, motor.maxForce, static_cast<uint32_t>(motor.motorFlag)};
}

MotorRecord sceneJointMotorRecord(const JointMotorValues& motor) {
    return MotorRecord{motor.targetVelocity, motor.maxForce, static_cast<int32_t>(motor.freeSpin)};
}

JointSpringValues sceneJointSpring(const SpringRecord& spring) {
    return JointSpringValues{spring.stiffness, spring.damping, spring.springTarget};
}

SpringRecord sceneJointSpringRecord(const JointSpringValues& spring) {
    return SpringRecord{spring.spring, spring.damper, spring.target};
}

// The pulley's three values are its rest length, its stiffness and its ratio.
PulleyCoreDescriptor sceneJointPulley(const PulleyCoreRecord& record) {
    PulleyCoreDescriptor out;
    out.pulley[0] = record.pulleyPoints[0];
    out.pulley[1] = record.pulleyPoints[1];
    out.restLength = record.pulleyValueA;
    out.stiffness = record.pulleyValueB;
    out.ratio = record.pulleyValueC;
    out.motor = sceneJointMotor(record.motor);
    out.flags = record.pulleyFlags;
    return out;
}

SphericalCoreDescriptor sceneJointBallSocket(const BallSocketCoreRecord& record) {
    SphericalCoreDescriptor out;
    out.swingLimit = sceneJointLimit(record.swingLimit);
    out.twistLimitLow = sceneJointLimit(record.twistLimits.low);
    out.twistLimitHigh = sceneJointLimit(record.twistLimits.high);
    out.twistSpring = sceneJointSpring(record.twistSpring);
    out.swingSpring = sceneJointSpring(record.swingSpring);
    out.jointSpring = sceneJointSpring(record.combinedSpring);
    out.swingAxis = record.swingReferenceAxis;
    out.projectionMode = static_cast<uint32_t>(record.correctionMode);
    out.projectionDistance = record.correctionDistance;
    out.flags = record.ballSocketFlags;
    return out;
}

JointLimitRecord sceneJointAxisLimit(const AxisLimit& limit) {
    return JointLimitRecord{limit.value, limit.coefficient, limit.stiffness, limit.damping};
}

JointDriveRecord sceneJointAxisDrive(const AxisDrive& drive) {
    return JointDriveRecord{static_cast<uint32_t>(drive.mode), drive.stiffness, drive.damping,
                            drive.maxForce};
}

// The six-axis joint's record as its core class takes it: the flags become its options.
SixAxisCoreDescriptor sceneJointSixAxis(const SixAxisCoreRecord& record) {
    SixAxisCoreDescriptor out;
    const int32_t motions[6] = {record.linearMotion[0], record.linearMotion[1], record.linearMotion[2],
                                record.twistMotion,     record.swingMotionA,    record.swingMotionB};
    for (int i = 0; i < 6; ++i) {
        out.motion[i] = static_cast<uint32_t>(motions[i]);
    }
    out.linearLimit = sceneJointAxisLimit(record.translationLimit);
    out.swing1Limit = sceneJointAxisLimit(record.swingLimitA);
    out.swing2Limit = sceneJointAxisLimit(record.swingLimitB);
    out.twistLimitLow = sceneJointAxisLimit(record.twistLimitLow);
    out.twistLimitHigh = sceneJointAxisLimit(record.twistLimitHigh);
    for (int i = 0; i < 3; ++i) {
        out.linearDrive[i] = sceneJointAxisDrive(record.linearDrive[i]);
    }
    out.twistDrive = sceneJointAxisDrive(record.twistDrive);
    out.swingDrive = sceneJointAxisDrive(record.swingDrive);
    out.orientationDrive = sceneJointAxisDrive(record.orientationDrive);
    out.driveTargetPosition = record.targetPosition;
    out.driveTargetOrientation = record.targetOrientation;
    out.driveTargetLinearVelocity = record.targetLinearVelocity;
    out.driveTargetAngularVelocity = record.targetAngularVelocity;
    out.projectionMode = static_cast<uint32_t>(record.correctionMode);
    out.projectionDistance = record.correctionDistance;
    out.projectionAngle = record.correctionAngle;
    out.auxiliaryValue = record.auxiliaryFactor;
    out.options = record.sixAxisFlags;
    return out;
}

// A core joint class behind the object layer's interface. The break thresholds are kept as the object
// layer gave them, so that the getter answers what the setter stored; the six-axis record is kept whole
// for its getters.
class SceneJointCoreLink final : public JointCoreInterface {
public:
    SceneJointCoreLink(JointCore* joint, int32_t type, const JointCommonCoreRecord& common)
        : m_joint(joint), m_type(type), m_maxForce(common.maxForce), m_maxTorque(common.maxTorque) {}

    JointCore* joint() const { return m_joint; }
    void keepSixAxis(const SixAxisCoreRecord& record) { m_sixAxis = record; }

    // ---- loads ----
    void loadSixAxisJoint(const JointCommonCoreRecord& common, const SixAxisCoreRecord& record) override {
        m_sixAxis = record;
        if (SixAxisCoreJoint* sixAxis = asSixAxis()) {
            m_maxForce = common.maxForce;
            m_maxTorque = common.maxTorque;
            sixAxis->reload(sceneJointDescriptor(common), sceneJointSixAxis(record));
            return;
        }
        loadCommon(common);
    }
    void loadHingeJoint(const JointCommonCoreRecord& common, const HingeCoreRecord& record) override {
        if (HingeCoreJoint* hinge = asHinge()) {
            m_maxForce = common.maxForce;
            m_maxTorque = common.maxTorque;
            hinge->reload(sceneJointDescriptor(common), sceneJointHinge(record));
        }
    }
    void loadDistanceJoint(const JointCommonCoreRecord& common, const DistanceCoreRecord& record) override {
        if (DistanceCoreJoint* distance = asDistance()) {
            m_maxForce = common.maxForce;
            m_maxTorque = common.maxTorque;
            distance->reload(sceneJointDescriptor(common), sceneJointDistance(record));
        }
    }
    void loadPulleyJoint(const JointCommonCoreRecord& common, const PulleyCoreRecord& record) override {
        if (PulleyCoreJoint* pulley = asPulley()) {
            m_maxForce = common.maxForce;
            m_maxTorque = common.maxTorque;
            pulley->reload(sceneJointDescriptor(common), sceneJointPulley(record));
        }
    }
    void loadBallSocketJoint(const JointCommonCoreRecord& common,
                             const BallSocketCoreRecord& record) override {
        if (SphericalCoreJoint* spherical = asSpherical()) {
            m_maxForce = common.maxForce;
            m_maxTorque = common.maxTorque;
            spherical->reload(sceneJointDescriptor(common), sceneJointBallSocket(record));
        }
    }
    // The classes that keep a rest pose take it again from the bodies' poses at the load.
    void loadPlainJoint(const JointCommonCoreRecord& common) override {
        const JointCoreDescriptor descriptor = sceneJointDescriptor(common);
        switch (m_type) {
        case kJointTypeSlider:
            m_maxForce = common.maxForce;
            m_maxTorque = common.maxTorque;
            static_cast<SliderCoreJoint*>(m_joint)->reload(descriptor);
            return;
        case kJointTypeCylindrical:
            m_maxForce = common.maxForce;
            m_maxTorque = common.maxTorque;
            static_cast<CylindricalCoreJoint*>(m_joint)->reload(descriptor);
            return;
        case kJointTypeFixed:
            m_maxForce = common.maxForce;
            m_maxTorque = common.maxTorque;
            static_cast<FixedCoreJoint*>(m_joint)->reload(descriptor);
            return;
        case kJointTypePointOnLine:
        case kJointTypePointInPlane:
            loadCommon(common);
            return;
        default:
            return;
        }
    }
    void release() override {
        destroyCoreJoint(m_joint);
        sdkDelete(this);
    }

    // ---- common ----
    Vector3& getLocalAnchor(Vector3& out, uint32_t actor) const override {
        return out = m_joint->getLocalAnchor(actor);
    }
    Quaternion& getLocalOrientation(Quaternion& out, uint32_t actor) const override {
        return out = m_joint->getLocalOrientation(actor);
    }
    void setLocalAnchor(uint32_t actor, const Vector3& anchor) override {
        m_joint->setLocalAnchor(actor, anchor);
        m_joint->releaseRows();
    }
    void setLocalOrientation(uint32_t actor, const Quaternion& orientation) override {
        m_joint->setLocalOrientation(actor, orientation);
        m_joint->releaseRows();
    }
    void getBreakLimits(float& force, float& torque) const override {
        force = m_maxForce;
        torque = m_maxTorque;
    }
    void setBreakLimits(float force, float torque) override {
        m_maxForce = force;
        m_maxTorque = torque;
        m_joint->setBreakable(sceneJointThreshold(force), sceneJointThreshold(torque));
    }
    int32_t getJointState() const override { return static_cast<int32_t>(m_joint->getState()); }
    int32_t querySide(uint32_t actor) const override { return m_joint->getBody(actor) != nullptr ? 1 : 0; }
    int32_t getJointType() const override { return m_type; }
    uint32_t getJointFlags() const override { return m_joint->getJointFlags(); }
    void setCorrectionMode(int32_t mode) override { m_joint->projectionMode = static_cast<uint32_t>(mode); }
    int32_t getCorrectionMode() const override { return static_cast<int32_t>(m_joint->projectionMode); }
    void setLimitOrigin(const Vector3& point, uint8_t flag) override {
        m_joint->setLimitPoint(point, flag != 0);
    }
    bool getLimitOrigin(Vector3& out) const override { return m_joint->getLimitPoint(out); }
    bool appendLimitPlane(const Vector3& normal, const Vector3& point, float restitution) override {
        return m_joint->addLimitPlane(normal, point, restitution);
    }
    void clearLimitPlanes() override { m_joint->purgeLimitPlanes(); }
    void rewindLimitPlanes() override { m_joint->resetLimitPlaneIterator(); }
    bool limitPlanesRemain() const override { return m_joint->hasMoreLimitPlanes(); }
    bool nextLimitPlane(Vector3& normal, float& constant, float& restitution) override {
        return m_joint->getNextLimitPlane(normal, constant, &restitution);
    }
    float getSolverFactor() const override { return m_joint->solverValue; }
    void setSolverFactor(float factor) override {
        m_joint->solverValue = factor;
        m_joint->releaseRows();
    }
    bool getSolverModeFlag() const override { return m_joint->solverFlag != 0; }
    void setSolverModeFlag(uint32_t flag) override {
        m_joint->solverFlag = flag;
        m_joint->releaseRows();
    }

    // ---- the hinge (and the distance joint's spring and flags) ----
    void setHingeLimits(const JointLimitPair& limits) override {
        if (HingeCoreJoint* hinge = asHinge()) {
            hinge->setLimits(sceneJointLimit(limits.low), sceneJointLimit(limits.high));
        }
    }
    bool getHingeLimits(JointLimitPair& out) const override {
        HingeCoreJoint* hinge = asHinge();
        if (hinge == nullptr) {
            return false;
        }
        JointLimitValue low, high;
        const bool on = hinge->getLimits(low, high);
        out.low = sceneJointBound(low);
        out.high = sceneJointBound(high);
        return on;
    }
    void setKindMotor(const MotorRecord& motor) override {
        if (HingeCoreJoint* hinge = asHinge()) {
            hinge->setMotor(sceneJointMotor(motor));
        } else if (PulleyCoreJoint* pulley = asPulley()) {
            pulley->setMotor(sceneJointMotor(motor));
        }
    }
    bool getKindMotor(MotorRecord& out) const override {
        JointMotorValues motor;
        bool on = false;
        if (HingeCoreJoint* hinge = asHinge()) {
            on = hinge->getMotor(motor);
        } else if (PulleyCoreJoint* pulley = asPulley()) {
            on = pulley->getMotor(motor);
        } else {
            return false;
        }
        out = sceneJointMotorRecord(motor);
        return on;
    }
    void setKindSpring(const SpringRecord& spring) override {
        const JointSpringValues values{spring.stiffness, spring.damping, spring.springTarget};
        if (HingeCoreJoint* hinge = asHinge()) {
            hinge->setSpring(values);
        } else if (DistanceCoreJoint* distance = asDistance()) {
            distance->setSpring(values);
        }
    }
    bool getKindSpring(SpringRecord& out) const override {
        JointSpringValues values;
        bool on = false;
        if (HingeCoreJoint* hinge = asHinge()) {
            on = hinge->getSpring(values);
        } else if (DistanceCoreJoint* distance = asDistance()) {
            on = distance->getSpring(values);
        } else {
            return false;
        }
        out = SpringRecord{values.spring, values.damper, values.target};
        return on;
    }
    void getHingeTolerances(float& distance, float& angle) const override {
        distance = 0.0f;
        angle = 0.0f;
        if (HingeCoreJoint* hinge = asHinge()) {
            hinge->getProjection(distance, angle);
        }
    }
    float getHingeAngle() const override {
        HingeCoreJoint* hinge = asHinge();
        return hinge != nullptr ? hinge->getAngle() : 0.0f;
    }
    void setKindFlags(uint32_t flags) override {
        if (HingeCoreJoint* hinge = asHinge()) {
            hinge->setFlags(flags);
        } else if (DistanceCoreJoint* distance = asDistance()) {
            distance->setFlags(flags);
        } else if (PulleyCoreJoint* pulley = asPulley()) {
            pulley->setFlags(flags);
        } else if (SphericalCoreJoint* spherical = asSpherical()) {
            spherical->setFlags(flags);
        }
    }
    uint32_t getKindFlags() const override {
        if (HingeCoreJoint* hinge = asHinge()) {
            return hinge->getFlags();
        }
        if (PulleyCoreJoint* pulley = asPulley()) {
            return pulley->getFlags();
        }
        if (SphericalCoreJoint* spherical = asSpherical()) {
            return spherical->getFlags();
        }
        // The six-axis joint's flag word is part of its record as stored.
        if (asSixAxis() != nullptr) {
            return m_sixAxis.sixAxisFlags;
        }
        DistanceCoreJoint* distance = asDistance();
        return distance != nullptr ? distance->getFlags() : 0u;
    }

    // ---- the distance joint ----
    float getMaxDistance() const override {
        DistanceCoreJoint* distance = asDistance();
        return distance != nullptr ? distance->getMaxDistance() : 0.0f;
    }
    float getMinDistance() const override {
        DistanceCoreJoint* distance = asDistance();
        return distance != nullptr ? distance->getMinDistance() : 0.0f;
    }
    uint32_t getDistanceFlags() const override {
        DistanceCoreJoint* distance = asDistance();
        return distance != nullptr ? distance->getFlags() : 0u;
    }

    // ---- the six-axis joint: its record as stored ----
    int32_t getLinearMotion(uint32_t axis) const override { return m_sixAxis.linearMotion[axis % 3]; }
    int32_t getAngularMotion(uint32_t axis) const override {
        const int32_t motions[3] = {m_sixAxis.twistMotion, m_sixAxis.swingMotionA, m_sixAxis.swingMotionB};
        return motions[axis % 3];
    }
    AxisLimit getTranslationLimit() const override { return m_sixAxis.translationLimit; }
    AxisLimit getSwingLimitA() const override { return m_sixAxis.swingLimitA; }
    AxisLimit getSwingLimitB() const override { return m_sixAxis.swingLimitB; }
    void getTwistLimits(AxisLimit& low, AxisLimit& high) const override {
        low = m_sixAxis.twistLimitLow;
        high = m_sixAxis.twistLimitHigh;
    }
    AxisDrive getLinearDrive(uint32_t axis) const override { return m_sixAxis.linearDrive[axis % 3]; }
    AxisDrive getSwingDrive() const override { return m_sixAxis.swingDrive; }
    AxisDrive getTwistDrive() const override { return m_sixAxis.twistDrive; }
    AxisDrive getOrientationDrive() const override { return m_sixAxis.orientationDrive; }
    void getDriveGoalPose(Vector3& position, Quaternion& orientation) const override {
        position = m_sixAxis.targetPosition;
        orientation = m_sixAxis.targetOrientation;
    }
    void getDriveGoalVelocities(Vector3& linear, Vector3& angular) const override {
        linear = m_sixAxis.targetLinearVelocity;
        angular = m_sixAxis.targetAngularVelocity;
    }
    void getCorrectionTolerances(float& distance, float& angle) const override {
        distance = m_sixAxis.correctionDistance;
        angle = m_sixAxis.correctionAngle;
    }
    float getAuxiliaryFactor() const override { return m_sixAxis.auxiliaryFactor; }
    void setDriveGoalPosition(const Vector3& position) override {
        m_sixAxis.targetPosition = position;
        if (SixAxisCoreJoint* sixAxis = asSixAxis()) {
            sixAxis->setDrivePosition(position);
        }
    }
    void setDriveGoalOrientation(const Quaternion& orientation) override {
        m_sixAxis.targetOrientation = orientation;
        if (SixAxisCoreJoint* sixAxis = asSixAxis()) {
            sixAxis->setDriveOrientation(orientation);
        }
    }
    void setDriveGoalLinearVelocity(const Vector3& velocity) override {
        m_sixAxis.targetLinearVelocity = velocity;
        if (SixAxisCoreJoint* sixAxis = asSixAxis()) {
            sixAxis->setDriveLinearVelocity(velocity);
        }
    }
    void setDriveGoalAngularVelocity(const Vector3& velocity) override {
        m_sixAxis.targetAngularVelocity = velocity;
        if (SixAxisCoreJoint* sixAxis = asSixAxis()) {
            sixAxis->setDriveAngularVelocity(velocity);
        }
    }

    // ---- the pulley ----
    Vector3& getPulleyPoint(Vector3& out, uint32_t index) const override {
        PulleyCoreJoint* pulley = asPulley();
        return out = pulley != nullptr ? pulley->getPulley(index) : Vector3{0.0f, 0.0f, 0.0f};
    }
    float getPulleyValueA() const override {
        PulleyCoreJoint* pulley = asPulley();
        return pulley != nullptr ? pulley->getRestLength() : 0.0f;
    }
    float getPulleyValueB() const override {
        PulleyCoreJoint* pulley = asPulley();
        return pulley != nullptr ? pulley->getStiffness() : 0.0f;
    }
    float getPulleyValueC() const override {
        PulleyCoreJoint* pulley = asPulley();
        return pulley != nullptr ? pulley->getRatio() : 0.0f;
    }

    // ---- the ball-and-socket joint ----
    bool getBallSocketTwistLimits(JointLimitPair& out) const override {
        SphericalCoreJoint* spherical = asSpherical();
        if (spherical == nullptr) {
            return false;
        }
        JointLimitValue low, high;
        spherical->getTwistLimits(low, high);
        out.low = sceneJointBound(low);
        out.high = sceneJointBound(high);
        return (spherical->getFlags() & kSphericalTwistLimitEnabled) != 0;
    }
    bool getBallSocketSwingLimit(JointLimitBound& out) const override {
        SphericalCoreJoint* spherical = asSpherical();
        if (spherical == nullptr) {
            return false;
        }
        out = sceneJointBound(spherical->getSwingLimit());
        return (spherical->getFlags() & kSphericalSwingLimitEnabled) != 0;
    }
    bool getBallSocketTwistSpring(SpringRecord& out) const override {
        SphericalCoreJoint* spherical = asSpherical();
        if (spherical == nullptr) {
            return false;
        }
        out = sceneJointSpringRecord(spherical->getTwistSpring());
        return (spherical->getFlags() & kSphericalTwistSpringEnabled) != 0;
    }
    bool getBallSocketSwingSpring(SpringRecord& out) const override {
        SphericalCoreJoint* spherical = asSpherical();
        if (spherical == nullptr) {
            return false;
        }
        out = sceneJointSpringRecord(spherical->getSwingSpring());
        return (spherical->getFlags() & kSphericalSwingSpringEnabled) != 0;
    }
    bool getBallSocketCombinedSpring(SpringRecord& out) const override {
        SphericalCoreJoint* spherical = asSpherical();
        if (spherical == nullptr) {
            return false;
        }
        out = sceneJointSpringRecord(spherical->getJointSpring());
        return (spherical->getFlags() & kSphericalJointSpringEnabled) != 0;
    }
    Vector3& getBallSocketSwingReferenceAxis(Vector3& out) const override {
        SphericalCoreJoint* spherical = asSpherical();
        return out = spherical != nullptr ? spherical->getSwingAxis() : Vector3{0.0f, 0.0f, 0.0f};
    }
    float getBallSocketCorrectionDistance() const override {
        SphericalCoreJoint* spherical = asSpherical();
        return spherical != nullptr ? spherical->getProjectionDistance() : 0.0f;
    }

private:
    PulleyCoreJoint* asPulley() const {
        return m_type == kJointTypePulley ? static_cast<PulleyCoreJoint*>(m_joint) : nullptr;
    }
    SphericalCoreJoint* asSpherical() const {
        return m_type == kJointTypeSpherical ? static_cast<SphericalCoreJoint*>(m_joint) : nullptr;
    }
    HingeCoreJoint* asHinge() const {
        return m_type == kJointTypeHinge ? static_cast<HingeCoreJoint*>(m_joint) : nullptr;
    }
    SixAxisCoreJoint* asSixAxis() const {
        return m_type == kJointTypeSixAxis ? static_cast<SixAxisCoreJoint*>(m_joint) : nullptr;
    }
    DistanceCoreJoint* asDistance() const {
        return m_type == kJointTypeDistance ? static_cast<DistanceCoreJoint*>(m_joint) : nullptr;
    }
    void loadCommon(const JointCommonCoreRecord& common) {
        m_maxForce = common.maxForce;
        m_maxTorque = common.maxTorque;
        m_joint->loadFromDescriptor(sceneJointDescriptor(common));
        m_joint->releaseRows();
    }

    JointCore* m_joint;
    int32_t m_type;
    float m_maxForce;
    float m_maxTorque;
    SixAxisCoreRecord m_sixAxis;
};

} // namespace

PhysicsScene* SceneJointCore::getScene() {
    return m_scene;
}

JointCoreInterface* SceneJointCore::create(const JointCommonCoreRecord& common, const void* kindRecord,
                                           const SixAxisCoreRecord* sixAxis) {
    SceneCore* sceneCore = m_scene != nullptr ? sceneJointCoreSceneOf(*m_scene, common) : nullptr;
    const uint32_t slot = jointCreationSlotOfType(common.type);
    if (sceneCore == nullptr || slot >= kJointCreationSlotCount) {
        return nullptr;
    }
    void* memory = physicsAllocate(sizeof(SceneJointCoreLink), kPhysicsTagSceneJointAdapter);
    if (memory == nullptr) {
        return nullptr;
    }
    JointCore* joint = sceneCore->createJoint(slot, sceneJointDescriptor(common), kindRecord);
    if (joint == nullptr) {
        physicsFree(memory);
        return nullptr;
    }
    auto* link = sdkConstructIn<SceneJointCoreLink>(memory, joint, common.type, common);
    if (sixAxis != nullptr) {
        link->keepSixAxis(*sixAxis);
    }
    return link;
}

JointCoreInterface* SceneJointCore::createSixAxisJointCore(const JointCommonCoreRecord& common,
                                                           const SixAxisCoreRecord& record) {
    const SixAxisCoreDescriptor sixAxis = sceneJointSixAxis(record);
    return common.type == kJointTypeSixAxis ? create(common, &sixAxis, &record) : nullptr;
}

JointCoreInterface* SceneJointCore::createHingeJointCore(const JointCommonCoreRecord& common,
                                                         const HingeCoreRecord& record) {
    const HingeCoreDescriptor hinge = sceneJointHinge(record);
    return common.type == kJointTypeHinge ? create(common, &hinge, nullptr) : nullptr;
}

JointCoreInterface* SceneJointCore::createDistanceJointCore(const JointCommonCoreRecord& common,
                                                            const DistanceCoreRecord& record) {
    const DistanceCoreDescriptor distance = sceneJointDistance(record);
    return common.type == kJointTypeDistance ? create(common, &distance, nullptr) : nullptr;
}

JointCoreInterface* SceneJointCore::createPulleyJointCore(const JointCommonCoreRecord& common,
                                                          const PulleyCoreRecord& record) {
    const PulleyCoreDescriptor pulley = sceneJointPulley(record);
    return common.type == kJointTypePulley ? create(common, &pulley, nullptr) : nullptr;
}

JointCoreInterface* SceneJointCore::createBallSocketJointCore(const JointCommonCoreRecord& common,
                                                              const BallSocketCoreRecord& record) {
    const SphericalCoreDescriptor spherical = sceneJointBallSocket(record);
    return common.type == kJointTypeSpherical ? create(common, &spherical, nullptr) : nullptr;
}

JointCoreInterface* SceneJointCore::createPlainJointCore(const JointCommonCoreRecord& common) {
    switch (common.type) {
    case kJointTypeSlider:
    case kJointTypeCylindrical:
    case kJointTypePointOnLine:
    case kJointTypePointInPlane:
    case kJointTypeFixed:
        return create(common, nullptr, nullptr);
    default:
        return nullptr;
    }
}

JointCore* coreJointOf(const JointCoreInterface* core) {
    const auto* link = dynamic_cast<const SceneJointCoreLink*>(core);
    return link != nullptr ? link->joint() : nullptr;
}

} // namespace vireo::physicssdk::api
