// A rigid body's actor and what hangs on it: the actor's creation in the main or the inactive-body scene
// and its release, with the colliders' shapes taken off and offered the new actor, the joints that hold
// the actor released and rebuilt, the mass computed from the shapes and the shapes rebuilt. It stands
// above the colliders and the joints, which themselves stand on the body.

#include "core/log/Log.h"
#include "physics/Collider.h"
#include "physics/Joint.h"
#include "physics/PhysicsScenes.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/sdk/SdkScenes.h"
#include "world/entities/Entity.h"

namespace vireo {

using physicssdk::ActorDescriptor;
using physicssdk::BodyDescriptor;
using physicssdk::PhysicsScene;
using physicssdk::PhysicsShape;

namespace {

// Shapes whose flags hold any of these are triggers.
constexpr uint32_t kRigidBodyActorTriggerShapeFlags = physicssdk::kShapeTriggerBits;
// Colliders gathered on the stack before releaseActor takes memory for them.
constexpr size_t kRigidBodyActorStackColliders = 2000 / sizeof(void*);

} // namespace

void RigidBody::createActor(bool toMainScene) {
    if (actor != nullptr && (inMainScene != 0) == toMainScene) {
        return;
    }
    PhysicsScene* scene = toMainScene ? getMainPhysicsScene() : getInactiveBodyScene();
    if (scene == nullptr) {
        return;
    }
    BodyDescriptor body;
    fillBodyDescriptor(body);
    // A move between the scenes keeps velocities, sleep values and mass properties. The colliders are
    // offered the new actor only once it exists: building a shape asks for the body's actor.
    DynamicArray<Collider*> colliders(kMemLabelTemp);
    if (actor != nullptr) {
        actor->saveBodyToDescriptor(body);
        detachColliders(colliders);
        releaseActor(false);
    }
    ActorDescriptor descriptor;
    descriptor.body = &body;
    descriptor.density = 0.0f;
    descriptor.userData = this;
    descriptor.type = physicssdk::kActorTypeWarnStatic;
    actor = scene->createActor(descriptor);
    if (actor == nullptr) {
        VIREO_REPORT("The physics SDK refused to create the rigid body's actor; the body does not simulate",
                     kDiagnosticError, getInstanceId());
        inMainScene = 0;
        return;
    }
    inMainScene = toMainScene ? 1 : 0;
    if (toMainScene) {
        Entity* entity = getEntity();
        setMessageInterest(entity != nullptr ? entity->getComponentFlags() : 0u);
    }
    updateInterpolationRecord();
    offerReattachment(colliders, nullptr);
    if (toMainScene) {
        rebuildJointsOfBody(*this);
    }
}

void RigidBody::detachColliders(DynamicArray<Collider*>& colliders) {
    if (actor == nullptr || getMainPhysicsScene() == nullptr) {
        return;
    }
    const uint32_t count = actor->getShapeCount();
    PhysicsShape* const* shapes = actor->getShapes();
    // One pointer per shape: on the stack for the usual few, in temporary memory past that.
    Collider* onStack[kRigidBodyActorStackColliders];
    DynamicArray<Collider*> overflow(kMemLabelTemp);
    Collider** found = onStack;
    if (count > kRigidBodyActorStackColliders) {
        overflow.resize(count);
        found = overflow.data();
    }
    uint32_t foundCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (shapes[i] != nullptr && shapes[i]->userData != nullptr) {
            found[foundCount++] = static_cast<Collider*>(shapes[i]->userData);
        }
    }
    // Each collider removes its own shape, which changes the actor's shape list: the list was copied.
    for (uint32_t i = 0; i < foundCount; ++i) {
        found[i]->destroyShape();
        colliders.pushBack(found[i]);
    }
}

void RigidBody::offerReattachment(const DynamicArray<Collider*>& colliders, RigidBody* excluded) {
    for (Collider* collider : colliders) {
        collider->buildShapeIfActive(excluded);
    }
}

void RigidBody::releaseActor(bool reattachColliders) {
    DynamicArray<Collider*> colliders(kMemLabelTemp);
    detachColliders(colliders);
    if (actor != nullptr) {
        // The SDK joints holding the actor go first; they come back when the body has an actor again.
        releaseJointsOfActor(actor);
        // A scene released before the body took the actor with it.
        if (PhysicsScene* scene = sceneOfActor()) {
            scene->releaseActor(actor);
        }
        actor = nullptr;
    }
    inMainScene = 0;
    if (reattachColliders) {
        offerReattachment(colliders, nullptr);
    }
    updateInterpolationRecord();
    appliedSweptCollisionMode = sweptCollisionMode;
    depthNode.unlink();
}

void RigidBody::computeMassFromShapes() {
    if (automaticMass == 0 || actor == nullptr) {
        return;
    }
    const uint32_t count = actor->getShapeCount();
    PhysicsShape* const* shapes = actor->getShapes();
    bool anyGivesMass = false;
    for (uint32_t i = 0; i < count && !anyGivesMass; ++i) {
        const auto* collider = static_cast<const Collider*>(shapes[i]->userData);
        const bool segment = collider != nullptr && collider->getClassId() == SegmentCollider::kClassId;
        anyGivesMass = shapes[i]->readFlag(kRigidBodyActorTriggerShapeFlags) == 0 && !segment;
    }
    if (!anyGivesMass) {
        actor->setMass(mass);
        actor->setCentreOfMassLocalPosition(physicssdk::Vector3{0.0f, 0.0f, 0.0f});
        actor->setPrincipalInertia(physicssdk::Vector3{1.0f, 1.0f, 1.0f});
        return;
    }
    actor->computeMassFromShapes(0.0f, mass);
}

void RigidBody::rebuildColliderShapes() {
    // Each collider rebuilds its shape, which changes the actor's shape list.
    DynamicArray<Collider*> colliders(kMemLabelTemp);
    const uint32_t count = actor->getShapeCount();
    PhysicsShape* const* shapes = actor->getShapes();
    for (uint32_t i = 0; i < count; ++i) {
        if (shapes[i]->userData != nullptr) {
            colliders.pushBack(static_cast<Collider*>(shapes[i]->userData));
        }
    }
    for (Collider* collider : colliders) {
        collider->rebuildShape();
    }
}

} // namespace vireo
