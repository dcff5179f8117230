#pragma once
// Doubles for the tests of the SDK's joints, standing in for what a joint object calls:
// - RecordingJointCore: a joint core that keeps every value it is given (the loads' common record and the
//   kind's record included, of every kind), answers them back unchanged, records the name of every call that
//   changes something, and can be told it has broken.
// - JointTestActor: an actor as a joint sees it: its scene, a world pose, a body or none (with an angular
//   velocity and a body-core token) and a count of the automatic wake-ups it was given.
// - JointDoubleScene: a scene with a write lock, an identity word and a joint list, whose createJoint takes
//   the write lock (code 2 while another thread holds it), runs the object layer's joint factory over its
//   own scene core and enters the joint in the list; the scene core builds recording cores (or none, when
//   told to fail) and keeps every core it built with the records it was built from. Its SDK root answers
//   the drawing parameters it was given (0 for the others).
// - RecordingRenderBuffer: every line and arrow drawn, in order.
#include "physics-sdk/objects/BallSocketJoint.h"
#include "physics-sdk/objects/DistanceJoint.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/objects/PlainJoints.h"
#include "physics-sdk/objects/PulleyJoint.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SixAxisJoint.h"
#include "support/NullPhysicsActor.h"
#include "support/PhysicsObjectDoubles.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vireo::physicssdk {

class RecordingJointCore final : public JointCoreInterface {
public:
    struct Plane {
        Vector3 normal;
        Vector3 point;
        float restitution;
    };

    RecordingJointCore(const JointCommonCoreRecord& descriptor, int32_t jointType) : common(descriptor) {
        common.type = jointType;
        calls.reserve(64);
    }

    JointCommonCoreRecord common;
    HingeCoreRecord hinge;
    SixAxisCoreRecord sixAxis;
    DistanceCoreRecord distance;
    PulleyCoreRecord pulley;
    BallSocketCoreRecord ballSocket;
    int32_t state = 1;
    bool released = false;
    Vector3 limitOrigin{0.0f, 0.0f, 0.0f};
    uint8_t limitOriginFlag = 0;
    std::vector<Plane> planes;
    size_t planeCursor = 0;
    float hingeAngle = 0.0f;
    std::vector<std::string> calls;

    // The calls of one name.
    size_t count(const std::string& name) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
    }

    void loadSixAxisJoint(const JointCommonCoreRecord& descriptor, const SixAxisCoreRecord& record) override {
        record_("loadSixAxisJoint");
        common = descriptor;
        sixAxis = record;
    }
    void loadHingeJoint(const JointCommonCoreRecord& descriptor, const HingeCoreRecord& record) override {
        record_("loadHingeJoint");
        common = descriptor;
        hinge = record;
    }
    void loadDistanceJoint(const JointCommonCoreRecord& descriptor,
                           const DistanceCoreRecord& record) override {
        record_("loadDistanceJoint");
        common = descriptor;
        distance = record;
    }
    void loadPulleyJoint(const JointCommonCoreRecord& descriptor, const PulleyCoreRecord& record) override {
        record_("loadPulleyJoint");
        common = descriptor;
        pulley = record;
    }
    void loadBallSocketJoint(const JointCommonCoreRecord& descriptor,
                             const BallSocketCoreRecord& record) override {
        record_("loadBallSocketJoint");
        common = descriptor;
        ballSocket = record;
    }
    void loadPlainJoint(const JointCommonCoreRecord& descriptor) override {
        record_("loadPlainJoint");
        common = descriptor;
    }
    void release() override {
        record_("release");
        released = true;
    }

    Vector3& getLocalAnchor(Vector3& out, uint32_t actor) const override {
        return out = common.localAnchors[actor];
    }
    Quaternion& getLocalOrientation(Quaternion& out, uint32_t actor) const override {
        return out = common.localOrientations[actor];
    }
    void setLocalAnchor(uint32_t actor, const Vector3& anchor) override {
        record_("setLocalAnchor");
        common.localAnchors[actor] = anchor;
    }
    void setLocalOrientation(uint32_t actor, const Quaternion& orientation) override {
        record_("setLocalOrientation");
        common.localOrientations[actor] = orientation;
    }
    void getBreakLimits(float& force, float& torque) const override {
        force = common.maxForce;
        torque = common.maxTorque;
    }
    void setBreakLimits(float force, float torque) override {
        record_("setBreakLimits");
        common.maxForce = force;
        common.maxTorque = torque;
    }
    int32_t getJointState() const override { return state; }
    int32_t querySide(uint32_t) const override { return 0; }
    int32_t getJointType() const override { return common.type; }
    uint32_t getJointFlags() const override { return common.jointFlags; }
    void setCorrectionMode(int32_t mode) override {
        record_("setCorrectionMode");
        hinge.correctionMode = mode;
        sixAxis.correctionMode = mode;
        ballSocket.correctionMode = mode;
    }
    int32_t getCorrectionMode() const override {
        if (common.type == kJointTypeSpherical) {
            return ballSocket.correctionMode;
        }
        return common.type == kJointTypeSixAxis ? sixAxis.correctionMode : hinge.correctionMode;
    }
    void setLimitOrigin(const Vector3& point, uint8_t flag) override {
        record_("setLimitOrigin");
        limitOrigin = point;
        limitOriginFlag = flag;
    }
    bool getLimitOrigin(Vector3& out) const override {
        out = limitOrigin;
        return limitOriginFlag != 0;
    }
    bool appendLimitPlane(const Vector3& normal, const Vector3& point, float restitution) override {
        record_("appendLimitPlane");
        planes.push_back({normal, point, restitution});
        return true;
    }
    void clearLimitPlanes() override {
        record_("clearLimitPlanes");
        planes.clear();
        planeCursor = 0;
    }
    void rewindLimitPlanes() override {
        record_("rewindLimitPlanes");
        planeCursor = 0;
    }
    bool limitPlanesRemain() const override { return planeCursor < planes.size(); }
    bool nextLimitPlane(Vector3& normal, float& constant, float& restitution) override {
        if (planeCursor >= planes.size()) {
            return false;
        }
        const Plane& plane = planes[planeCursor++];
        normal = plane.normal;
        constant = -plane.normal.dot(plane.point);
        restitution = plane.restitution;
        return true;
    }
    float getSolverFactor() const override { return common.solverFactor; }
    void setSolverFactor(float factor) override {
        record_("setSolverFactor");
        common.solverFactor = factor;
    }
    bool getSolverModeFlag() const override { return common.solverModeFlag != 0; }
    void setSolverModeFlag(uint32_t flag) override {
        record_("setSolverModeFlag");
        common.solverModeFlag = flag != 0 ? 1 : 0;
    }

    void setHingeLimits(const JointLimitPair& limits) override {
        record_("setHingeLimits");
        hinge.limits = limits;
    }
    bool getHingeLimits(JointLimitPair& out) const override {
        out = hinge.limits;
        return true;
    }
    void setKindMotor(const MotorRecord& motor) override {
        record_("setKindMotor");
        hinge.motor = motor;
        pulley.motor = motor;
    }
    bool getKindMotor(MotorRecord& out) const override {
        out = common.type == kJointTypePulley ? pulley.motor : hinge.motor;
        return true;
    }
    void setKindSpring(const SpringRecord& spring) override {
        record_("setKindSpring");
        hinge.spring = spring;
    }
    bool getKindSpring(SpringRecord& out) const override {
        out = common.type == kJointTypeDistance ? distance.spring : hinge.spring;
        return true;
    }
    void getHingeTolerances(float& distance, float& angle) const override {
        distance = hinge.correctionDistance;
        angle = hinge.correctionAngle;
    }
    float getHingeAngle() const override { return hingeAngle; }
    void setKindFlags(uint32_t flags) override {
        record_("setKindFlags");
        hinge.hingeFlags = flags;
        sixAxis.sixAxisFlags = flags;
        pulley.pulleyFlags = flags;
        ballSocket.ballSocketFlags = flags;
    }
    uint32_t getKindFlags() const override {
        switch (common.type) {
        case kJointTypeSixAxis:
            return sixAxis.sixAxisFlags;
        case kJointTypePulley:
            return pulley.pulleyFlags;
        case kJointTypeSpherical:
            return ballSocket.ballSocketFlags;
        default:
            return hinge.hingeFlags;
        }
    }

    float getMaxDistance() const override { return distance.maxDistance; }
    float getMinDistance() const override { return distance.minDistance; }
    uint32_t getDistanceFlags() const override { return distance.distanceFlags; }

    int32_t getLinearMotion(uint32_t axis) const override { return sixAxis.linearMotion[axis]; }
    int32_t getAngularMotion(uint32_t axis) const override {
        return axis == 0 ? sixAxis.twistMotion : axis == 1 ? sixAxis.swingMotionA : sixAxis.swingMotionB;
    }
    AxisLimit getTranslationLimit() const override { return sixAxis.translationLimit; }
    AxisLimit getSwingLimitA() const override { return sixAxis.swingLimitA; }
    AxisLimit getSwingLimitB() const override { return sixAxis.swingLimitB; }
    void getTwistLimits(AxisLimit& low, AxisLimit& high) const override {
        low = sixAxis.twistLimitLow;
        high = sixAxis.twistLimitHigh;
    }
    AxisDrive getLinearDrive(uint32_t axis) const override { return sixAxis.linearDrive[axis]; }
    AxisDrive getSwingDrive() const override { return sixAxis.swingDrive; }
    AxisDrive getTwistDrive() const override { return sixAxis.twistDrive; }
    AxisDrive getOrientationDrive() const override { return sixAxis.orientationDrive; }
    void getDriveGoalPose(Vector3& position, Quaternion& orientation) const override {
        position = sixAxis.targetPosition;
        orientation = sixAxis.targetOrientation;
    }
    void getDriveGoalVelocities(Vector3& linear, Vector3& angular) const override {
        linear = sixAxis.targetLinearVelocity;
        angular = sixAxis.targetAngularVelocity;
    }
    void getCorrectionTolerances(float& distance, float& angle) const override {
        distance = sixAxis.correctionDistance;
        angle = sixAxis.correctionAngle;
    }
    float getAuxiliaryFactor() const override { return sixAxis.auxiliaryFactor; }
    void setDriveGoalPosition(const Vector3& position) override {
        record_("setDriveGoalPosition");
        sixAxis.targetPosition = position;
    }
    void setDriveGoalOrientation(const Quaternion& orientation) override {
        record_("setDriveGoalOrientation");
        sixAxis.targetOrientation = orientation;
    }
    void setDriveGoalLinearVelocity(const Vector3& velocity) override {
        record_("setDriveGoalLinearVelocity");
        sixAxis.targetLinearVelocity = velocity;
    }
    void setDriveGoalAngularVelocity(const Vector3& velocity) override {
        record_("setDriveGoalAngularVelocity");
        sixAxis.targetAngularVelocity = velocity;
    }

    Vector3& getPulleyPoint(Vector3& out, uint32_t index) const override {
        return out = pulley.pulleyPoints[index];
    }
    float getPulleyValueA() const override { return pulley.pulleyValueA; }
    float getPulleyValueB() const override { return pulley.pulleyValueB; }
    float getPulleyValueC() const override { return pulley.pulleyValueC; }
    bool getBallSocketTwistLimits(JointLimitPair& out) const override {
        out = ballSocket.twistLimits;
        return true;
    }
    bool getBallSocketSwingLimit(JointLimitBound& out) const override {
        out = ballSocket.swingLimit;
        return true;
    }
    bool getBallSocketTwistSpring(SpringRecord& out) const override {
        out = ballSocket.twistSpring;
        return true;
    }
    bool getBallSocketSwingSpring(SpringRecord& out) const override {
        out = ballSocket.swingSpring;
        return true;
    }
    bool getBallSocketCombinedSpring(SpringRecord& out) const override {
        out = ballSocket.combinedSpring;
        return true;
    }
    Vector3& getBallSocketSwingReferenceAxis(Vector3& out) const override {
        return out = ballSocket.swingReferenceAxis;
    }
    float getBallSocketCorrectionDistance() const override { return ballSocket.correctionDistance; }

private:
    void record_(const char* name) { calls.emplace_back(name); }
};

class JointTestActor final : public NullPhysicsActor {
public:
    JointTestActor(PhysicsScene* owner, bool dynamic) : scene(owner), body(dynamic) {
        pose.initOptionalIdentity(1);
    }

    PhysicsScene* scene;
    bool body;
    Matrix3x4 pose;
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};
    uint32_t wakeUps = 0;

    PhysicsScene* getScene() const override { return scene; }
    Matrix3x4& getWorldPose(Matrix3x4& out) const override { return out = pose; }
    Vector3& getWorldPosition(Vector3& out) const override { return out = pose.translation; }
    bool isDynamic() const override { return body; }
    Vector3& getAngularVelocity(Vector3& out) const override {
        return out = body ? angularVelocity : Vector3{0.0f, 0.0f, 0.0f};
    }
    // A token standing for the body core: the address of the actor's own body flag.
    api::BodyCoreInterface* getBodyCore() const override {
        return body ? reinterpret_cast<api::BodyCoreInterface*>(const_cast<bool*>(&body)) : nullptr;
    }
    void wakeCoreUp() override { ++wakeUps; }
};

class RecordingRenderBuffer final : public RenderBuffer {
public:
    struct Stroke {
        bool arrow;
        Vector3 start;
        Vector3 end;  // a line's end, an arrow's direction
        float length; // an arrow's length
        uint32_t colour;
    };
    std::vector<Stroke> strokes;

    void addLine(const Vector3& start, const Vector3& end, uint32_t colour) override {
        strokes.push_back({false, start, end, 0.0f, colour});
    }
    void addArrow(const Vector3& origin, const Vector3& direction, float length, uint32_t colour) override {
        strokes.push_back({true, origin, direction, length, colour});
    }
};

class JointTestSdk final : public SdkRoot {
public:
    JointTestSdk() : SdkRoot(SdkDescriptor{}) {}
    std::map<uint32_t, float> parameters;
    float getParameter(uint32_t id) const override {
        const auto found = parameters.find(id);
        return found != parameters.end() ? found->second : 0.0f;
    }
};

class JointDoubleScene final : public PhysicsScene, public JointSceneCore {
public:
    struct BuiltCore {
        int32_t type;
        JointCommonCoreRecord common;
        HingeCoreRecord hinge;
        SixAxisCoreRecord sixAxis;
        std::unique_ptr<RecordingJointCore> core;
        DistanceCoreRecord distance{};
        PulleyCoreRecord pulley{};
        BallSocketCoreRecord ballSocket{};
    };

    PhysicsMutex writeLock;
    uint32_t identity = 0x10A7;
    bool failCores = false;
    JointTestSdk sdk;
    std::vector<PhysicsJoint*> joints;
    std::vector<BuiltCore> cores;

    ~JointDoubleScene() override {
        for (PhysicsJoint* joint : joints) {
            releaseJointObject(joint);
        }
    }

    // The core of the joint created last.
    RecordingJointCore& lastCore() { return *cores.back().core; }

    PhysicsJoint* createJoint(const JointDescriptor& descriptor) override {
        VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsScene::createJoint");
        if (!guard.isLocked()) {
            return nullptr;
        }
        PhysicsJoint* joint = createJointObject(*this, *this, &writeLock, identity, descriptor);
        if (joint != nullptr) {
            joints.push_back(joint);
        }
        return joint;
    }
    void releaseJoint(PhysicsJoint* joint) override {
        joints.erase(std::remove(joints.begin(), joints.end(), joint), joints.end());
        releaseJointObject(joint);
    }
    PhysicsMutex* getSceneWriteLock() { return &writeLock; }
    SdkRoot* getSdk() const override { return const_cast<JointTestSdk*>(&sdk); }

    PhysicsScene* getScene() override { return this; }
    JointCoreInterface* createSixAxisJointCore(const JointCommonCoreRecord& common,
                                               const SixAxisCoreRecord& record) override {
        if (failCores) {
            return nullptr;
        }
        BuiltCore built{kJointTypeSixAxis, common, {}, record, nullptr};
        built.core = std::make_unique<RecordingJointCore>(common, kJointTypeSixAxis);
        built.core->sixAxis = record;
        cores.push_back(std::move(built));
        return cores.back().core.get();
    }
    JointCoreInterface* createHingeJointCore(const JointCommonCoreRecord& common,
                                             const HingeCoreRecord& record) override {
        if (failCores) {
            return nullptr;
        }
        BuiltCore built{kJointTypeHinge, common, record, {}, nullptr};
        built.core = std::make_unique<RecordingJointCore>(common, kJointTypeHinge);
        built.core->hinge = record;
        cores.push_back(std::move(built));
        return cores.back().core.get();
    }

    JointCoreInterface* createDistanceJointCore(const JointCommonCoreRecord& common,
                                                const DistanceCoreRecord& record) override {
        if (failCores) {
            return nullptr;
        }
        BuiltCore built{kJointTypeDistance, common, {}, {}, nullptr, record};
        built.core = std::make_unique<RecordingJointCore>(common, kJointTypeDistance);
        built.core->distance = record;
        cores.push_back(std::move(built));
        return cores.back().core.get();
    }

    JointCoreInterface* createPulleyJointCore(const JointCommonCoreRecord& common,
                                              const PulleyCoreRecord& record) override {
        if (failCores) {
            return nullptr;
        }
        BuiltCore built{kJointTypePulley, common, {}, {}, nullptr};
        built.pulley = record;
        built.core = std::make_unique<RecordingJointCore>(common, kJointTypePulley);
        built.core->pulley = record;
        cores.push_back(std::move(built));
        return cores.back().core.get();
    }
    JointCoreInterface* createBallSocketJointCore(const JointCommonCoreRecord& common,
                                                  const BallSocketCoreRecord& record) override {
        if (failCores) {
            return nullptr;
        }
        BuiltCore built{kJointTypeSpherical, common, {}, {}, nullptr};
        built.ballSocket = record;
        built.core = std::make_unique<RecordingJointCore>(common, kJointTypeSpherical);
        built.core->ballSocket = record;
        cores.push_back(std::move(built));
        return cores.back().core.get();
    }
    JointCoreInterface* createPlainJointCore(const JointCommonCoreRecord& common) override {
        if (failCores) {
            return nullptr;
        }
        BuiltCore built{common.type, common, {}, {}, nullptr};
        built.core = std::make_unique<RecordingJointCore>(common, common.type);
        cores.push_back(std::move(built));
        return cores.back().core.get();
    }

    // The rest of a scene is not reached by the joints.
    PhysicsActor* createActor(const ActorDescriptor&) override { return nullptr; }
    void releaseActor(PhysicsActor*) override {}
    uint32_t shapeCount() const override { return 0; }
    uint32_t overlapBoxShapes(const MinMaxBox&, uint32_t, uint32_t, PhysicsShape**, void*, uint32_t,
                              const uint32_t*, void*) override {
        return 0;
    }
    uint32_t pairFlags(const PhysicsShape*, const PhysicsShape*) const override { return 0; }
};

} // namespace vireo::physicssdk
