// The scene's joint factory: the checks every creation shares, then the kind's object and core.

#include "physics-sdk/objects/BallSocketJoint.h"
#include "physics-sdk/objects/DistanceJoint.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/objects/PlainJoints.h"
#include "physics-sdk/objects/PulleyJoint.h"
#include "physics-sdk/objects/SixAxisJoint.h"

namespace vireo::physicssdk {
namespace {

constexpr const char* kJointFactoryOperation = "PhysicsScene::createJoint";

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
    } else if (descriptor.type == kJointTypePulley) {
        if (const auto* pulley = dynamic_cast<const PulleyJointDescriptor*>(&descriptor)) {
            return createPulleyJointObject(sceneCore, *pulley);
        }
    } else if (descriptor.type == kJointTypeSpherical) {
        if (const auto* ballSocket = dynamic_cast<const BallSocketJointDescriptor*>(&descriptor)) {
            return createBallSocketJointObject(sceneCore, *ballSocket);
        }
    } else if (isPlainJointType(descriptor.type)) {
        // The plain kinds read the common fields only, which every descriptor class carries.
        return createPlainJointObject(sceneCore, descriptor);
    } else {
        // Any other type creates nothing.
        return nullptr;
    }
    VIREO_REFUSE_ARGUMENT(kJointFactoryOperation, "the descriptor is not of its type's kind");
    return nullptr;
}

} // namespace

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
