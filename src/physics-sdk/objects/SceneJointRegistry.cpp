// The scene's joints: creation through the joint factory over the scene's own joint operations, release,
// and the joints that broke in a step, handed to the step notifier on the thread that completes the step.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"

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
    m_statistics.add(m_statistics.jointCount, m_statistics.jointMax);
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
    // A joint enumeration whose next core joint goes moves past it first.
    const JointObject* object = jointObjectOf(joint);
    if (m_objectCursor != nullptr && object != nullptr && api::coreJointOf(object->core) == m_objectCursor) {
        advanceJointCursor();
    }
    for (uint32_t i = 0; i < m_joints.size(); ++i) {
        if (m_joints.at(i) == joint) {
            m_joints.removeSwapLast(joint, nullptr);
            m_statistics.remove(m_statistics.jointCount);
            if (joint == m_dragJoint) {
                m_dragJoint = nullptr;
            }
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

// ---- enumeration ----

namespace {

// The first core joint of the compartments' scene cores from compartment index on; null when none has one.
JointCore* compartmentJointFrom(const SceneExtension& extension, uint32_t index) {
    for (uint32_t i = index; i < extension.getCompartmentCount(); ++i) {
        SceneCore* compartment = extension.getCompartmentScene(i);
        if (compartment != nullptr && compartment->jointListHead != nullptr) {
            return compartment->jointListHead;
        }
    }
    return nullptr;
}

// The compartment index whose scene core lists the core joint; the compartment count when none does.
uint32_t compartmentOfJoint(const SceneExtension& extension, const JointCore* joint) {
    for (uint32_t i = 0; i < extension.getCompartmentCount(); ++i) {
        SceneCore* compartment = extension.getCompartmentScene(i);
        if (compartment != nullptr && joint->scene == compartment) {
            return i;
        }
    }
    return extension.getCompartmentCount();
}

} // namespace

PhysicsJoint* SdkScene::beginJointEnumeration() {
    m_objectCursor = m_lowLevelScene != nullptr ? m_lowLevelScene->jointListHead : nullptr;
    m_objectCursorInPrimary = 1;
    if (m_objectCursor == nullptr) {
        m_objectCursor = compartmentJointFrom(m_extension, 0);
        m_objectCursorInPrimary = 0;
    }
    // The first core joint that has a joint in front of it; the cursor stays on it.
    while (m_objectCursor != nullptr) {
        if (PhysicsJoint* joint = jointOfCore(m_objectCursor)) {
            return joint;
        }
        advanceJointCursor();
    }
    return nullptr;
}

void SdkScene::advanceJointCursor() {
    const JointCore* current = m_objectCursor;
    m_objectCursor = current->next;
    if (m_objectCursor != nullptr) {
        return;
    }
    // Past the end of a list: on to the next scene core that lists a joint.
    const uint32_t from = m_objectCursorInPrimary != 0 ? 0 : compartmentOfJoint(m_extension, current) + 1;
    m_objectCursor = compartmentJointFrom(m_extension, from);
    m_objectCursorInPrimary = 0;
}

PhysicsJoint* SdkScene::getNextJoint() {
    // Core joints without a joint in front of them are passed over, so that a null answer always ends the
    // walk.
    while (m_objectCursor != nullptr) {
        PhysicsJoint* joint = jointOfCore(m_objectCursor);
        advanceJointCursor();
        if (joint != nullptr) {
            return joint;
        }
    }
    return nullptr;
}

void SdkScene::handleBrokenJointsOf(SceneCore& core) {
    ScopedProfileZone zone(m_profileZones, kSceneZoneBrokenJoints);
    PointerArray& records = core.eventList;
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
