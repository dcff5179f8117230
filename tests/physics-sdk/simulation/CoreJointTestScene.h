#pragma once
// The set-up of the core joint tests: a scene core stepped by the real step over the real low level
// (SceneStepTestScene), with the SDK's start-up having installed the core joint classes. join builds a
// joint of a type through the scene core's creation slot from world anchors and world frames; the bodies
// start unturned, so an actor frame is the world frame moved to the body. A recording table of the joint
// classes' low-level calls counts the rows and solver joints made, keeps the motion words the solver joints
// were made with, fails chosen creations, and flags any call on a null handle.

#include "../scenecore/SceneStepTestScene.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/simulation/CoreJoints.h"

#include <cmath>
#include <set>
#include <vector>

namespace vireo::physicssdk::geometrytest {

// What the recording table saw; one per process, reset by the fixture.
struct JointCallRecord {
    std::set<LowLevelHandle> liveRows;
    std::set<LowLevelHandle> liveSolverJoints;
    std::vector<uint32_t> rowKinds;                  // of every created row, in creation order
    std::vector<ConstraintRowDescriptor> rowRecords; // likewise, whole
    std::vector<uint32_t> motionWords;               // of every created solver joint
    std::vector<LowLevelSixAxisJointDescriptor> solverJoints;
    uint32_t creationAttempts = 0; // rows and solver joints
    int32_t failAttempt = -1;      // the attempt (from 0) that is refused
    uint32_t nullHandleCalls = 0;
    uint32_t unknownHandleCalls = 0; // a call on a handle that is not live
};

inline JointCallRecord& jointCallRecord() {
    static JointCallRecord record;
    return record;
}

inline bool jointCallRefused() {
    JointCallRecord& r = jointCallRecord();
    return int32_t(r.creationAttempts++) == r.failAttempt;
}

inline void jointCallCheckRow(LowLevelHandle row) {
    JointCallRecord& r = jointCallRecord();
    if (row == 0) {
        ++r.nullHandleCalls;
    } else if (r.liveRows.count(row) == 0) {
        ++r.unknownHandleCalls;
    }
}

inline const JointSolverCalls& recordingJointSolverCalls() {
    static const JointSolverCalls calls = {
        [](LowLevelHandle scene, const ConstraintRowDescriptor& row) -> LowLevelHandle {
            if (jointCallRefused()) {
                return 0;
            }
            const LowLevelHandle made = lowLevelJointSolverCalls().createRow(scene, row);
            if (made != 0) {
                jointCallRecord().liveRows.insert(made);
                jointCallRecord().rowKinds.push_back(row.words[0]);
                jointCallRecord().rowRecords.push_back(row);
            }
            return made;
        },
        [](LowLevelHandle row) {
            jointCallCheckRow(row);
            jointCallRecord().liveRows.erase(row);
            lowLevelJointSolverCalls().releaseRow(row);
        },
        [](LowLevelHandle row, uint32_t index, float value) {
            jointCallCheckRow(row);
            lowLevelJointSolverCalls().setRowScalar(row, index, value);
        },
        [](LowLevelHandle row, uint32_t index, const Vector3& value) {
            jointCallCheckRow(row);
            lowLevelJointSolverCalls().setRowVector(row, index, value);
        },
        [](LowLevelHandle scene, const LowLevelSixAxisJointDescriptor& joint) -> LowLevelHandle {
            if (jointCallRefused()) {
                return 0;
            }
            const LowLevelHandle made = lowLevelJointSolverCalls().createSolverJoint(scene, joint);
            if (made != 0) {
                jointCallRecord().liveSolverJoints.insert(made);
                jointCallRecord().motionWords.push_back(joint.motion);
                jointCallRecord().solverJoints.push_back(joint);
            }
            return made;
        },
        [](LowLevelHandle joint) {
            JointCallRecord& r = jointCallRecord();
            if (joint == 0) {
                ++r.nullHandleCalls;
            } else if (r.liveSolverJoints.erase(joint) == 0) {
                ++r.unknownHandleCalls;
            }
            lowLevelJointSolverCalls().releaseSolverJoint(joint);
        },
    };
    return calls;
}

// A joint's frame and anchor in the world: the first axis (normal), the joint axis and the anchor.
struct WorldJointFrame {
    Vector3 anchor{0.0f, 0.0f, 0.0f};
    Vector3 axis{0.0f, 0.0f, 1.0f};
    Vector3 normal{1.0f, 0.0f, 0.0f};
};

class CoreJointTestScene : public SceneStepTestScene {
protected:
    void SetUp() override {
        SceneStepTestScene::SetUp();
        jointCallRecord() = JointCallRecord{};
    }
    void TearDown() override {
        for (JointCore* joint : joints) {
            destroyCoreJoint(joint);
        }
        joints.clear();
        setJointSolverCalls(nullptr);
        SceneStepTestScene::TearDown();
    }

    void recordCalls() { setJointSolverCalls(&recordingJointSolverCalls()); }

    // An unturned body of the mass with a small box's inertia, never sleeping.
    RigidBodyCore* makePoint(const Vector3& position, float mass = 1.0f, float halfExtent = 0.02f) {
        return makeBody(boxBodyDescriptor(Vector3{halfExtent, halfExtent, halfExtent}, position, mass));
    }

    // The rotation whose columns are the normal, axis x normal and the axis, as the joint creation builds it.
    static Quaternion frameOf(const Vector3& normal, const Vector3& axis) {
        Vector3 middle;
        axis.crossInto(middle, normal);
        const Vector3 columns[3] = {normal, middle, axis};
        Matrix3x3 m;
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                m.m[3 * row + column] = columns[column][row];
            }
        }
        Quaternion q;
        return Quaternion::fromMatrix3x3(q, m);
    }

    static JointCoreDescriptor describe(RigidBodyCore* a, RigidBodyCore* b, const WorldJointFrame& frame) {
        JointCoreDescriptor d;
        d.bodies[0] = a;
        d.bodies[1] = b;
        RigidBodyCore* sides[2] = {a, b};
        for (int i = 0; i < 2; ++i) {
            Vector3 local = frame.anchor;
            if (sides[i] != nullptr) {
                local.subtractInPlace(sides[i]->massPose.position);
            }
            d.localAnchor[i] = local;
            d.localOrientation[i] = frameOf(frame.normal, frame.axis);
        }
        return d;
    }

    template <typename T = JointCore>
    T* join(int32_t type, const JointCoreDescriptor& descriptor, const void* record = nullptr) {
        JointCore* joint = stepScene->createJoint(jointCreationSlotOfType(type), descriptor, record);
        EXPECT_NE(joint, nullptr);
        if (joint != nullptr) {
            joints.push_back(joint);
        }
        return static_cast<T*>(joint);
    }

    // The angle of an unturned-at-start body's rotation about the unit axis (its twist part).
    static double turnAbout(const RigidBodyCore* body, const Vector3& axis) {
        const Quaternion& q = body->massPose.rotation;
        const double along = double(q.x) * axis.x + double(q.y) * axis.y + double(q.z) * axis.z;
        return 2.0 * std::atan2(along, double(q.w));
    }

    static float positionTolerance() { return getSdkParameter(1); }

    std::vector<JointCore*> joints;
};

} // namespace vireo::physicssdk::geometrytest
