// The 3D physics as scripts reach it: the collider base (its enabled and trigger switches and the body it is
// on), the heightfield collider's terrain data, a suspension wheel's drive inputs (drive and brake torque,
// steering angle in degrees), and the rigid body's velocity, mass and sleep state. Every
// receiver is resolved to a live engine object of the operation's class (a null or dead one raises the
// managed null-reference exception); the native operation of the physics library runs and its result is
// converted. Values from scripts go through the native setters, which clamp or refuse them; a velocity, a
// torque or a steering angle that is not finite is refused here with a report, since the body or the wheel
// would take it as it stands and carry it into the simulation.

#include "core/log/Log.h"
#include "core/objects/ObjectReference.h"
#include "physics/Collider.h"
#include "physics/HeightfieldCollider.h"
#include "physics/RigidBody.h"
#include "physics/SuspensionWheelCollider.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "terrain/TerrainDataAsset.h"

#include <cmath>
#include <cstdint>

namespace vireo {

namespace {

constexpr char kPhysicsVelocityNotFiniteError[] =
    "RigidBody.Velocity: the velocity must be finite; the body keeps its velocity";
constexpr char kWheelDriveNotFiniteError[] = "SuspensionWheelCollider: a drive torque, braking torque or "
                                             "steering angle must be finite; the wheel keeps "
                                             "its value";

// True for a finite value; else the wheel's refusal is reported.
bool wheelInputUsable(float value) {
    if (std::isfinite(value)) {
        return true;
    }
    VIREO_REPORT_ERROR(kWheelDriveNotFiniteError);
    return false;
}

// ---- Collider ----

uint8_t colliderBindingEnabled(ManagedObject* self) {
    return bindingBoolResult(resolveBindingReceiver<Collider>(self)->isEnabled());
}

void colliderBindingSetEnabled(ManagedObject* self, uint32_t value) {
    resolveBindingReceiver<Collider>(self)->setEnabled(bindingBoolArgument(value));
}

uint8_t colliderBindingIsTrigger(ManagedObject* self) {
    return bindingBoolResult(resolveBindingReceiver<Collider>(self)->isTrigger());
}

void colliderBindingSetIsTrigger(ManagedObject* self, uint32_t value) {
    resolveBindingReceiver<Collider>(self)->setTriggerMode(bindingBoolArgument(value));
}

ManagedObject* colliderBindingAttachedRigidBody(ManagedObject* self) {
    return bindingWrapperResult(resolveBindingReceiver<Collider>(self)->getOwningRigidBody());
}

// ---- HeightfieldCollider ----

ManagedObject* heightfieldColliderBindingTerrainData(ManagedObject* self) {
    return bindingWrapperResult(resolveBindingReceiver<HeightfieldCollider>(self)->getTerrainAsset());
}

// The data's instance id (0 for null) is what the collider stores.
void heightfieldColliderBindingSetTerrainData(ManagedObject* self, ManagedObject* data) {
    HeightfieldCollider* collider = resolveBindingReceiver<HeightfieldCollider>(self);
    const Object* native = resolveBindingArgument(data, TerrainDataAsset::kClassId);
    ObjectReference reference;
    reference.instanceId = native != nullptr ? native->getInstanceId() : 0;
    collider->setTerrainAsset(reference);
}

// ---- SuspensionWheelCollider ----

float wheelBindingDriveTorque(ManagedObject* self) {
    return resolveBindingReceiver<SuspensionWheelCollider>(self)->getDriveTorque();
}

void wheelBindingSetDriveTorque(ManagedObject* self, float value) {
    SuspensionWheelCollider* wheel = resolveBindingReceiver<SuspensionWheelCollider>(self);
    if (wheelInputUsable(value)) {
        wheel->setDriveTorque(value);
    }
}

float wheelBindingBrakingTorque(ManagedObject* self) {
    return resolveBindingReceiver<SuspensionWheelCollider>(self)->getBrakingTorque();
}

void wheelBindingSetBrakingTorque(ManagedObject* self, float value) {
    SuspensionWheelCollider* wheel = resolveBindingReceiver<SuspensionWheelCollider>(self);
    if (wheelInputUsable(value)) {
        wheel->setBrakingTorque(value);
    }
}

float wheelBindingSteeringAngle(ManagedObject* self) {
    return resolveBindingReceiver<SuspensionWheelCollider>(self)->getSteeringAngle();
}

void wheelBindingSetSteeringAngle(ManagedObject* self, float degrees) {
    SuspensionWheelCollider* wheel = resolveBindingReceiver<SuspensionWheelCollider>(self);
    if (wheelInputUsable(degrees)) {
        wheel->setSteeringAngle(degrees);
    }
}

// ---- RigidBody ----

void rigidBodyBindingReadVelocity(ManagedObject* self, Vector3* out) {
    *out = resolveBindingReceiver<RigidBody>(self)->getVelocity();
}

void rigidBodyBindingWriteVelocity(ManagedObject* self, const Vector3* value) {
    RigidBody* body = resolveBindingReceiver<RigidBody>(self);
    if (!std::isfinite(value->x) || !std::isfinite(value->y) || !std::isfinite(value->z)) {
        VIREO_REPORT_ERROR(kPhysicsVelocityNotFiniteError);
        return;
    }
    body->setVelocity(*value);
}

float rigidBodyBindingMass(ManagedObject* self) {
    return resolveBindingReceiver<RigidBody>(self)->getMass();
}

void rigidBodyBindingSetMass(ManagedObject* self, float value) {
    resolveBindingReceiver<RigidBody>(self)->setMass(value);
}

uint8_t rigidBodyBindingIsSleeping(ManagedObject* self) {
    return bindingBoolResult(resolveBindingReceiver<RigidBody>(self)->isSleeping());
}

#define VIREO_PHYSICS_BINDING(name, function)                                                                \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }

const BindingEntry kPhysicsBindingRows[] = {
    VIREO_PHYSICS_BINDING("Collider::get_Enabled", colliderBindingEnabled),
    VIREO_PHYSICS_BINDING("Collider::set_Enabled", colliderBindingSetEnabled),
    VIREO_PHYSICS_BINDING("Collider::get_IsTrigger", colliderBindingIsTrigger),
    VIREO_PHYSICS_BINDING("Collider::set_IsTrigger", colliderBindingSetIsTrigger),
    VIREO_PHYSICS_BINDING("Collider::get_AttachedRigidBody", colliderBindingAttachedRigidBody),
    VIREO_PHYSICS_BINDING("HeightfieldCollider::get_TerrainData", heightfieldColliderBindingTerrainData),
    VIREO_PHYSICS_BINDING("HeightfieldCollider::set_TerrainData", heightfieldColliderBindingSetTerrainData),
    VIREO_PHYSICS_BINDING("SuspensionWheelCollider::get_DriveTorque", wheelBindingDriveTorque),
    VIREO_PHYSICS_BINDING("SuspensionWheelCollider::set_DriveTorque", wheelBindingSetDriveTorque),
    VIREO_PHYSICS_BINDING("SuspensionWheelCollider::get_BrakingTorque", wheelBindingBrakingTorque),
    VIREO_PHYSICS_BINDING("SuspensionWheelCollider::set_BrakingTorque", wheelBindingSetBrakingTorque),
    VIREO_PHYSICS_BINDING("SuspensionWheelCollider::get_SteeringAngle", wheelBindingSteeringAngle),
    VIREO_PHYSICS_BINDING("SuspensionWheelCollider::set_SteeringAngle", wheelBindingSetSteeringAngle),
    VIREO_PHYSICS_BINDING("RigidBody::ReadVelocity", rigidBodyBindingReadVelocity),
    VIREO_PHYSICS_BINDING("RigidBody::WriteVelocity", rigidBodyBindingWriteVelocity),
    VIREO_PHYSICS_BINDING("RigidBody::get_Mass", rigidBodyBindingMass),
    VIREO_PHYSICS_BINDING("RigidBody::set_Mass", rigidBodyBindingSetMass),
    VIREO_PHYSICS_BINDING("RigidBody::get_IsSleeping", rigidBodyBindingIsSleeping),
};

#undef VIREO_PHYSICS_BINDING

} // namespace

void registerPhysicsBindings() {
    registerBindingRows<kPhysicsBindingRows>();
}

} // namespace vireo
