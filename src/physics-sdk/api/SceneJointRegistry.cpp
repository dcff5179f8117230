// The scene's joints: creation through the joint factory over the scene's own joint operations, release,
// and the joints that broke in a step, handed to the step notifier on the thread that completes the step.

#include "physics-sdk/api/JointObject.h"
#include "physics-sdk/api/SdkScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/SceneCore.h"
#include "physics-sdk/geometry/SceneJoints.h"

#include <atomic>

namespace vireo::physicssdk {

namespace {

std::atomic<bool> g_insideJointBreakCallback{false};

// Sets the program-wide flag for the length of one broken joint's handling.
class JointBreakCallbackScope {
public:
    JointBreakCallbackScope() { g_insideJointBreakCallback.store(true); }
    ~JointBreakCallbackScope() { g_insideJointBreakCallback.store(false); }
    JointBreakCallbackScope(const JointBreakCallbackScope&) = delete;
    JointBreakCallbackScope& operator=(const JointBreakCallbackScope&) = delete;
};

} // namespace

bool isInsideJointBreakCallback() {
    return g_insideJointBreakCallback.load();
}

PhysicsJoint* SdkScene::createJoint(const JointDescriptor& descriptor) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::createJoint", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    // The factory checks the descriptor and its actors (code 1) and answers null for a type it does not
    // build or a failed creation, with nothing left behind.
    PhysicsJoint* joint = createJointObject(*this, m_jointCore, m_writeLock, m_userData, descriptor);
    if (joint == nullptr) {
        return nullptr;
    }
    const uint32_t count = m_joints.size();
    m_joints.pushBack(joint);
    if (m_joints.size() != count + 1) {
        releaseJointObject(joint);
        return nullptr;
    }
    onJointsChanged();
    SceneStatistics::add(m_statistics.jointCount, m_statistics.jointMax);
    notifyChange({kSceneChangeJointCreated, joint});
    return joint;
}

void SdkScene::releaseJoint(PhysicsJoint* joint) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::releaseJoint", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    bool listed = false;
    for (uint32_t i = 0; i < m_joints.size() && !listed; ++i) {
        listed = m_joints.at(i) == joint;
    }
    if (!listed) {
        return;
    }
    notifyChange({kSceneChangeJointReleased, joint});
    unlistJoint(joint);
    releaseJointObject(joint);
    onJointsChanged();
}

void SdkScene::unlistJoint(PhysicsJoint* joint) {
    for (uint32_t i = 0; i < m_joints.size(); ++i) {
        if (m_joints.at(i) == joint) {
            m_joints.removeSwapLast(joint, nullptr);
            SceneStatistics::remove(m_statistics.jointCount);
            return;
        }
    }
}

void SdkScene::releaseJoints() {
    while (m_joints.size() != 0) {
        auto* joint = static_cast<PhysicsJoint*>(m_joints.at(m_joints.size() - 1));
        unlistJoint(joint);
        releaseJointObject(joint);
    }
    m_joints.release();
}

PhysicsJoint* SdkScene::jointOfCore(const JointCore* core) const {
    for (uint32_t i = 0; i < m_joints.size(); ++i) {
        auto* joint = static_cast<PhysicsJoint*>(m_joints.at(i));
        const JointObject* object = jointObjectOf(joint);
        if (object != nullptr && api::coreJointOf(object->core) == core) {
            return joint;
        }
    }
    return nullptr;
}

void SdkScene::handleBrokenJoints() {
    ScopedProfileZone zone(m_profileZones, kSceneZoneBrokenJoints);
    PointerArray& records = m_lowLevelScene->eventList;
    SceneStepNotifier* notifier = getStepNotifier();
    for (uint32_t i = 0; i < records.size(); ++i) {
        auto* record = static_cast<JointBreakEvent*>(records.at(i));
        // A record that could not be allocated is null; one handled already says so in its second word.
        if (record == nullptr || record->links[1] != 0) {
            continue;
        }
        record->links[1] = 1;
        PhysicsJoint* joint = jointOfCore(record->joint);
        if (joint == nullptr) {
            continue;
        }
        JointBreakCallbackScope scope;
        if (notifier != nullptr && notifier->jointBroken(record->breakImpulse, joint)) {
            onJointsChanged();
            unlistJoint(joint);
            releaseJointObject(joint);
            continue;
        }
        // Kept: the core joint stays broken (it stopped building rows when it broke); the debugger hears so.
        if (JointObject* object = jointObjectOf(joint)) {
            object->mirrorToDebugger(false, false);
        }
    }
    for (uint32_t i = 0; i < records.size(); ++i) {
        physicsFreeIfSet(records.at(i));
    }
    records.clear();
}

} // namespace vireo::physicssdk
