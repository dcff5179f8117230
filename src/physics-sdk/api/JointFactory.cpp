// The scene's joint factory: the checks every creation shares, then the kind's object and core.

#include "physics-sdk/api/DistanceJoint.h"
#include "physics-sdk/api/HingeJoint.h"
#include "physics-sdk/api/JointObject.h"
#include "physics-sdk/api/SixAxisJoint.h"

namespace vireo::physicssdk {
namespace {

constexpr const char* kJointFactoryOperation = "PhysicsScene::createJoint";

// The builders of the kinds whose joint objects the hinge, six-axis and distance classes here do not cover.
JointKindBuilder g_jointKindBuilders[kJointTypeCount] = {};

PhysicsJoint* jointFactoryBuildKind(JointSceneCore& sceneCore, const JointDescriptor& descriptor) {
    // The kind comes from the descriptor's class as well as its type: a record of another class would be
    // read past its end.
    if (descriptor.type == kJointTypeHinge) {
        if (const auto* hinge = dynamic_cast<const HingeJointDescriptor*>(&descriptor)) {
            return createHingeJointObject(sceneCore, *hinge);
        }
    } else if (descriptor.type == kJointTypeSixAxis) {
        if (const auto* sixAxis = dynamic_cast<const SixAxisJointDescriptor*>(&descriptor)) {
            return createSixAxisJointObject(sceneCore, *sixAxis);
        }
    } else if (descriptor.type == kJointTypeDistance) {
        if (const auto* distance = dynamic_cast<const DistanceJointDescriptor*>(&descriptor)) {
            return createDistanceJointObject(sceneCore, *distance);
        }
    } else {
        const JointKindBuilder builder = descriptor.type >= 0 && descriptor.type < kJointTypeCount
                                             ? g_jointKindBuilders[descriptor.type]
                                             : nullptr;
        return builder != nullptr ? builder(sceneCore, descriptor) : nullptr;
    }
    VIREO_REFUSE_ARGUMENT(kJointFactoryOperation, "the descriptor is not of its type's kind");
    return nullptr;
}

} // namespace

void setJointKindBuilder(int32_t type, JointKindBuilder builder) {
    if (type >= 0 && type < kJointTypeCount && type != kJointTypeHinge && type != kJointTypeSixAxis &&
        type != kJointTypeDistance) {
        g_jointKindBuilders[type] = builder;
    }
}

PhysicsJoint* createJointObject(PhysicsScene& owner, JointSceneCore& sceneCore, PhysicsMutex* sceneWriteLock,
                                uint32_t sceneIdentity, const JointDescriptor& descriptor) {
    if (!descriptor.isValid()) {
        VIREO_REFUSE_ARGUMENT(kJointFactoryOperation, "the joint descriptor is invalid");
        return nullptr;
    }
    if (!JointObject::actorsBelongTo(descriptor, &owner, kJointFactoryOperation)) {
        return nullptr;
    }
    PhysicsJoint* joint = jointFactoryBuildKind(sceneCore, descriptor);
    if (joint == nullptr) {
        return nullptr;
    }
    JointObject* object = jointObjectOf(joint);
    object->setSceneWriteLock(sceneWriteLock);
    object->setSceneIdentity(sceneIdentity);
    return joint;
}

} // namespace vireo::physicssdk
