// The sample scene's 2D physics: falling boxes and a plank on a hinge.

#include "SampleBuilder.h"

#include "physics2d/PlanarJointKinds.h"
#include "physics2d/PlanarRigidBody.h"
#include "physics2d/PlanarShapeColliders.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

// The 2D physics scene in front of the player, in the plane 3.5 units before it: three boxes that fall onto
// a static ground collider (the ground plane's surface is its top) and a plank on a hinge to the world,
// whose motor the scene's script starts. Low enough that it stays below the horizon the screenshot test
// compares with the sky.
void sampleBuilderPlanarScene(SampleBuilderPackage& package, SampleScripts& scripts, Material* material,
                              int32_t& nextLocalId) {
    constexpr float kDepth = -3.5f;
    Entity* ground =
        sampleBuilderEntity("Planar Ground", Vector3{0.0f, -0.5f, kDepth}, nullptr, package, nextLocalId);
    auto* groundBox = static_cast<PlanarBoxCollider*>(sampleBuilderMake(PlanarBoxCollider::kClassId));
    groundBox->setSize(Vector2{8.0f, 1.0f});
    ground->attachComponent(groundBox);
    package.add(nextLocalId++, groundBox);
    // A cube scaled to a plank or a box, with a dynamic body and a box collider of the cube's size.
    const auto body = [&](const char* name, Vector3 position, Vector3 scale) {
        Entity* entity = sampleBuilderEntity(name, position, nullptr, package, nextLocalId);
        static_cast<Transform*>(entity->getTransform())->setLocalScale(scale);
        sampleBuilderMeshOn(entity, PrimitiveMeshShape::kCube, material, package, nextLocalId);
        auto* rigidBody = static_cast<PlanarRigidBody*>(sampleBuilderMake(PlanarRigidBody::kClassId));
        auto* collider = static_cast<PlanarBoxCollider*>(sampleBuilderMake(PlanarBoxCollider::kClassId));
        collider->setSize(Vector2{1.0f, 1.0f});
        entity->attachComponent(rigidBody);
        entity->attachComponent(collider);
        package.add(nextLocalId++, rigidBody);
        package.add(nextLocalId++, collider);
        return entity;
    };
    const Vector3 boxScale{0.4f, 0.4f, 0.4f};
    body("Falling Box 1", Vector3{-2.1f, 0.5f, kDepth}, boxScale);
    body("Falling Box 2", Vector3{-1.9f, 1.1f, kDepth}, boxScale);
    body("Falling Box 3", Vector3{-2.0f, 1.7f, kDepth}, boxScale);
    // The plank turns about its centre, held there by the hinge's world anchor.
    const Vector3 pivot{2.0f, 1.0f, kDepth};
    Entity* plank = body("Hinge Plank", pivot, Vector3{1.2f, 0.15f, 0.15f});
    auto* hinge = static_cast<PlanarHingeJoint*>(sampleBuilderMake(PlanarHingeJoint::kClassId));
    hinge->setConnectedAnchor(Vector2{pivot.x, pivot.y});
    plank->attachComponent(hinge);
    package.add(nextLocalId++, hinge);
    scripts.director("Planar Director", "PlanarScene", nextLocalId);
}

} // namespace vireo
