// The scene core's ten joint creation operations: each slot builds its joint type through the installed
// constructor of the core joint classes (or, without one, the least joint kind) with the slot's own memory
// tag, from the joint record, and registers it with the scene.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <new>

namespace vireo::physicssdk {

namespace {

JointKindConstructor g_jointKindConstructor = nullptr;

} // namespace

void setJointKindConstructor(JointKindConstructor constructor) {
    g_jointKindConstructor = constructor;
}

JointKindConstructor getJointKindConstructor() {
    return g_jointKindConstructor;
}

uint32_t jointCreationSlotOfType(int32_t type) {
    for (uint32_t slot = 0; slot < kJointCreationSlotCount; ++slot) {
        if (kJointTypeOfCreationSlot[slot] == type) {
            return slot;
        }
    }
    return kJointCreationSlotCount;
}

void destroyCoreJoint(JointCore* joint) {
    if (joint == nullptr) {
        return;
    }
    sdkDelete(joint);
}

JointKind::JointKind(uint32_t creationSlot, const JointCoreDescriptor& descriptor, const void* kindRecord)
    : JointCore(descriptor), slot(creationSlot) {
    static_cast<void>(kindRecord);
}

void JointKind::buildRows(float) {}

void JointKind::releaseRows() {
    releaseLimitPlaneRows();
}

void JointKind::release() {
    sdkDelete(this);
}

JointCore* SceneCore::createJoint(uint32_t slot, const JointCoreDescriptor& descriptor,
                                  const void* kindRecord) {
    if (slot >= kJointCreationSlotCount) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "joint creation slot %u does not exist (there are %u)", slot,
                           kJointCreationSlotCount);
        return nullptr;
    }
    JointCore* joint = nullptr;
    if (g_jointKindConstructor != nullptr) {
        joint = g_jointKindConstructor(slot, descriptor, kindRecord);
    } else {
        joint = sdkNew<JointKind>(kJointCreationSlotTags[slot], slot, descriptor, kindRecord);
    }
    if (joint == nullptr) {
        return nullptr;
    }
    addJoint(joint);
    return joint;
}

} // namespace vireo::physicssdk
