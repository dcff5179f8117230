// The physics manager's operations on the objects that stand above it: the pair filter of two colliders'
// shapes and the project's default material (a PhysicsMaterial asset) applied to the main scene.

#include "core/log/Log.h"
#include "physics/Collider.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsScenes.h"
#include "physics/sdk/SdkScenes.h"

namespace vireo {

namespace {

constexpr char kManagerObjectsColliderWithoutShapeText[] =
    "Collisions between two colliders can be ignored only while both have a shape (an active, enabled "
    "collider)";

} // namespace

void PhysicsManager::ignoreColliderPair(Collider& a, Collider& b, bool ignore) {
    physicssdk::PhysicsShape* shapeA = a.getShape();
    physicssdk::PhysicsShape* shapeB = b.getShape();
    physicssdk::PhysicsScene* scene = getMainPhysicsScene();
    if (shapeA == nullptr || shapeB == nullptr || scene == nullptr) {
        VIREO_REPORT(kManagerObjectsColliderWithoutShapeText, kDiagnosticError,
                     shapeA == nullptr ? a.getInstanceId() : b.getInstanceId());
        return;
    }
    scene->setShapePairFlags(shapeA, shapeB, ignore ? physicssdk::kPairFlagNeverCollide : 0u);
}

void PhysicsManager::applyDefaultMaterial() {
    appliedDefaultMaterial =
        static_cast<PhysicsMaterial*>(defaultMaterial.resolveChecked(PhysicsMaterial::kClassId));
    if (getMainPhysicsScene() == nullptr) {
        return;
    }
    if (appliedDefaultMaterial != nullptr) {
        appliedDefaultMaterial->copyToSceneDefault();
        return;
    }
    physicssdk::MaterialDescriptor descriptor;
    descriptor.dynamicFriction = kPhysicsDefaultSceneFriction;
    descriptor.staticFriction = kPhysicsDefaultSceneFriction;
    descriptor.frictionDirection = {1.0f, 0.0f, 0.0f};
    loadMainSceneDefaultMaterial(descriptor);
}

} // namespace vireo
