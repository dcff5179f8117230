/*
 * Adds four stored vectors to an entity's rigid body in every fixed step while the component is in
 * the fixed-step list. onEnable links the component's own node into that list, the list's call
 * ends in fixedUpdate, and onDisable or the destructor takes the node out again. The body is
 * looked up anew in each step, so no pointer to it is kept between steps.
 */
#include "physics/SteadyForce.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "physics/RigidBody.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

namespace {

// The force mode that reaches the SDK as it is: a force, integrated over the step.
constexpr int32_t kSteadyForceMode = 0;

Object* createSteadyForceObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SteadyForce, label, label, mode);
}

bool steadyForceFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

SteadyForce::SteadyForce(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode), fixedStepNode(this) {}

SteadyForce::~SteadyForce() {
    // The node is a member, so a list that still linked it would be left pointing into freed
    // memory. After onDisable this is a second unlink, which the node has to tolerate.
    fixedStepNode.unlink();
}

void SteadyForce::reset() {
    EnableableComponent::reset();
    worldForce = {0.0f, 0.0f, 0.0f};
    localForce = {0.0f, 0.0f, 0.0f};
    worldTorque = {0.0f, 0.0f, 0.0f};
    localTorque = {0.0f, 0.0f, 0.0f};
}

void SteadyForce::validate() {
    validateOwnerLink();
    bool damaged = false;
    // Each vector is judged alone: a NaN in worldForce.x clears all of worldForce, while a finite
    // localForce keeps its value. The flag gathers the damage into one report, however many
    // vectors were cleared.
    for (Vector3* vector : {&worldForce, &localForce, &worldTorque, &localTorque}) {
        if (!steadyForceFinite(*vector)) {
            *vector = {0.0f, 0.0f, 0.0f};
            damaged = true;
        }
    }
    if (damaged) {
        VIREO_REPORT("A steady force's stored force or torque is not finite; it is set to zero",
                     kDiagnosticError, getInstanceId());
    }
}

void SteadyForce::onEnable() {
    if (ComponentUpdateList* list = getFixedStepComponentList()) {
        list->add(&fixedStepNode, kSteadyForceFixedStepOrder);
    }
}

void SteadyForce::onDisable() {
    fixedStepNode.unlink();
}

void SteadyForce::fixedUpdate() {
    Entity* entity = getEntity();
    // The downcast relies on the search returning only components of the RigidBody class or one
    // derived from it.
    auto* body = entity != nullptr
                     ? static_cast<RigidBody*>(entity->findComponentDerivedFrom(RigidBody::kClassId))
                     : nullptr;
    if (body == nullptr) {
        VIREO_REPORT(kSteadyForceWithoutBodyMessage, kDiagnosticError, getInstanceId());
        return;
    }
    body->addForce(worldForce, kSteadyForceMode);
    body->addLocalForce(localForce, kSteadyForceMode);
    body->addTorque(worldTorque, kSteadyForceMode);
    body->addLocalTorque(localTorque, kSteadyForceMode);
}

template <typename Kind> void SteadyForce::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    transferValueField(kind, worldForce, "worldForce");
    transferValueField(kind, localForce, "localForce");
    transferValueField(kind, worldTorque, "worldTorque");
    transferValueField(kind, localTorque, "localTorque");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SteadyForce, SteadyForce::kClassName);

void registerSteadyForceClass() {
    // The base record has to exist before addClassRecord names it as the parent.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(SteadyForce::kClassId, EnableableComponent::kClassId, SteadyForce::kClassName,
                   static_cast<int32_t>(sizeof(SteadyForce)), createSteadyForceObject, false);
}

} // namespace vireo
