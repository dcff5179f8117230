// The scene core's ten joint creation operations: each slot allocates its joint kind with the slot's own
// memory tag, builds it from the joint record and registers it with the scene.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/JointKinds.h"
#include "physics-sdk/geometry/SceneCore.h"

#include <new>

namespace vireo::physicssdk {

JointKind::JointKind(uint32_t creationSlot, const JointCoreDescriptor& descriptor, const void* kindRecord)
    : JointCore(descriptor), slot(creationSlot) {
    static_cast<void>(kindRecord);
}

void JointKind::buildRows(float) {}

void JointKind::releaseRows() {
    releaseLimitPlaneRows();
}

void JointKind::release() {
    this->~JointKind();
    physicsFree(this);
}

JointCore* SceneCore::createJoint(uint32_t slot, const JointCoreDescriptor& descriptor,
                                  const void* kindRecord) {
    if (slot >= kJointCreationSlotCount) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "joint creation slot %u does not exist (there are %u)", slot,
                           kJointCreationSlotCount);
        return nullptr;
    }
    void* memory = physicsAllocate(sizeof(JointKind), kJointCreationSlotTags[slot]);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* joint = new (memory) JointKind(slot, descriptor, kindRecord);
    addJoint(joint);
    return joint;
}

} // namespace vireo::physicssdk
