/*
 * Bounces particles off physics colliders by casting each one's last step as a world-space ray. It
 * must run after the animator has moved the particles, because the start of the step is recovered
 * from the present position and velocity. Particles simulated in local space are taken to world
 * space for the cast and brought back after a hit. Survivors of a hit widen the shared bounds,
 * while those that ran out of lifetime or speed are removed from the shared array.
 */
#include "particles/simple/SimpleParticleCollider.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "math/Matrix4x4.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsQueryInterface.h"
#include "particles/CollisionEvents.h"
#include "particles/modules/CollisionModule.h"
#include "render/lighting/LayerMaskTransfer.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

namespace {

constexpr float kColliderMinStep = 1.0e-6f;

void colliderTell(Component* collider, Entity* about) {
    MessageData data = MessageData::fromObject(Entity::kClassId, about);
    collider->sendMessage(kParticleCollisionMessage, &data);
}

} // namespace

Object* SimpleParticleCollider::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SimpleParticleCollider, label, label, mode);
}

void SimpleParticleCollider::reset() {
    Component::reset();
    minKillSpeed = 0.0f;
    bounceFactor = kSimpleDefaultBounceFactor;
    lifetimeLossOnCollision = 0.0f;
    collisionMask = 0xFFFFFFFFu;
    sendCollisionMessage = 0;
}

void SimpleParticleCollider::update(DynamicArray<SimpleParticle>& particles, SimpleParticleState& state,
                                    float dt) {
    PhysicsQueryInterface* physics = getPhysicsQueryInterface();
    // Compared with a squared length to save a square root; at 0 the strict test below removes no
    // particle for its speed.
    const float killSq = minKillSpeed * minKillSpeed;
    const bool world = state.worldSpace != 0;
    Matrix4x4 toWorld;
    toWorld.setIdentity();
    Matrix4x4 toLocal;
    toLocal.setIdentity();
    if (!world && getEntity() != nullptr) {
        auto* transform = static_cast<Transform*>(getEntity()->getTransform());
        if (transform != nullptr) {
            // Scale is left out, so lengths agree in both spaces and the radius and offset need no
            // conversion.
            toWorld.setTranslationRotation(transform->getWorldPosition(), transform->getWorldRotation());
            invertAffineMatrix4x4(toWorld, toLocal);
        }
    }
    for (size_t i = 0; i < particles.size();) {
        SimpleParticle& p = particles[i];
        const Vector3 move = p.velocity * dt;
        const float radius = p.size * 0.5f;
        const float offset = p.size * kSimpleSurfaceOffsetFactor;
        const Vector3 d = world ? move : toWorld.multiplyVector3(move);
        const Vector3 from = world ? p.position - move : toWorld.multiplyPoint3(p.position) - d;
        const float length = lengthVector3(d);
        PhysicsRayHit hit;
        // A shorter step has no usable direction to divide out, and the negated test also rejects
        // a length that is not a number. The ray runs on by the radius, so a particle of size 0.2
        // hits when its centre ends within 0.1 of a surface straight ahead. Particles without a
        // hit are already inside the animator's bounds.
        if (!(length >= kColliderMinStep) || physics == nullptr ||
            !physics->raycastClosest(from, d / length, length + radius, collisionMask, hit)) {
            ++i;
            continue;
        }
        const Vector3 velocity = world ? p.velocity : toWorld.multiplyVector3(p.velocity);
        // The factor scales the whole velocity, sliding part included: (4, -2, 0) at 0.5 on a
        // floor facing up becomes (2, 1, 0).
        const Vector3 bounced = reflectVector(velocity * bounceFactor, hit.normal);
        const Vector3 position = hit.point + hit.normal * offset;
        p.position = world ? position : toLocal.multiplyPoint3(position);
        p.velocity = world ? bounced : toLocal.multiplyVector3(bounced);
        if (sendCollisionMessage != 0 && getEntity() != nullptr) {
            // An id that finds no object, or one that is not a component, sends no message to
            // either side.
            Object* object = findObjectByInstanceId(hit.colliderId);
            Entity* other = object != nullptr && isDerivedFrom(object->getClassId(), Component::kClassId)
                                ? static_cast<Component*>(object)->getEntity()
                                : nullptr;
            if (other != nullptr) {
                colliderTell(this, other);
                colliderTell(static_cast<Component*>(object), getEntity());
            }
        }
        p.remainingLifetime -= lifetimeLossOnCollision;
        // The speed tested is the one after the bounce. Removal moves the last particle into this
        // slot, so i must not advance.
        if (!(p.remainingLifetime > 0.0f) || sqrLengthVector3(bounced) < killSq) {
            p = particles.back();
            particles.popBack();
            continue;
        }
        state.grow(p.position);
        ++i;
    }
}

template <typename Kind> void SimpleParticleCollider::transfer(Kind& kind) {
    Component::transfer(kind);
    kind.transfer(bounceFactor, "bounceFactor", 0);
    kind.transfer(lifetimeLossOnCollision, "lifetimeLossOnCollision", 0);
    transferLayerMaskField(kind, collisionMask, "collisionMask");
    kind.transfer(sendCollisionMessage, "sendCollisionMessage", 0);
    kind.align();
    kind.transfer(minKillSpeed, "minKillSpeed", 0);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SimpleParticleCollider, SimpleParticleCollider::kClassName);

void registerSimpleParticleColliderClass() {
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(SimpleParticleCollider::kClassId, Component::kClassId, SimpleParticleCollider::kClassName,
                   static_cast<int32_t>(sizeof(SimpleParticleCollider)), &SimpleParticleCollider::create,
                   false);
}

} // namespace vireo
