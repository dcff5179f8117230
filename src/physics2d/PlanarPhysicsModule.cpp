// The 2D physics module's class table: the classes with their class callbacks. Class 19's initialise
// callback starts the module and its clean-up callback stops it.
#include "core/objects/ClassRegistry.h"
#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarEdgeCollider.h"
#include "physics2d/PlanarJointKinds.h"
#include "physics2d/PlanarPhysicsMaterial.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "physics2d/PlanarPolygonCollider.h"
#include "physics2d/PlanarRigidBody.h"
#include "physics2d/PlanarShapeColliders.h"
#include "serialize/ConvertingReader.h"

namespace vireo {

namespace {

void planarModuleInitializeSettings() {
    registerRenamedField(PlanarPhysicsSettings::kClassName, kPlanarSettingsOldStopDeliveryFieldName,
                         "invalidatedEventsStopDelivery");
    initializePlanarPhysicsModule();
}

void planarModuleRegisterColliderBase() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    registerPlanarColliderBaseClass();
}

} // namespace

void registerPlanarPhysicsClasses() {
    registerClassCallbacks(PlanarPhysicsSettings::kClassId, registerPlanarPhysicsSettingsClass,
                           planarModuleInitializeSettings, nullptr, shutdownPlanarPhysicsModule);
    registerClassCallbacks(PlanarRigidBody::kClassId, registerPlanarRigidBodyClass,
                           registerPlanarRigidBodyMessageHandlers, nullptr, nullptr);
    registerClassCallbacks(PlanarColliderBase::kClassId, planarModuleRegisterColliderBase,
                           registerPlanarColliderMessageHandlers, nullptr, nullptr);
    // Circle (58) and box (61) register together from the circle's row: the box derives from the same base.
    registerClassCallbacks(PlanarCircleCollider::kClassId, registerPlanarShapeColliderClasses, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(PlanarPhysicsMaterial::kClassId, registerPlanarPhysicsMaterialClass, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(PlanarEdgeCollider::kClassId, registerPlanarEdgeColliderClass, nullptr, nullptr,
                           nullptr);
    // The polygon collider's row registers its abstract base (69) too.
    registerClassCallbacks(PlanarPolygonCollider::kClassId, registerPlanarPolygonColliderClasses, nullptr,
                           nullptr, nullptr);
    // The joint kinds register their two bases when these are missing.
    registerClassCallbacks(PlanarSpringJoint::kClassId, registerPlanarSpringJointClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(PlanarDistanceJoint::kClassId, registerPlanarDistanceJointClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(PlanarHingeJoint::kClassId, registerPlanarHingeJointClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(PlanarSliderJoint::kClassId, registerPlanarSliderJointClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(PlanarWheelJoint::kClassId, registerPlanarWheelJointClass, nullptr, nullptr,
                           nullptr);
}

} // namespace vireo
