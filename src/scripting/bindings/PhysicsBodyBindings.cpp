// The 3D physics as scripts reach it, part two: the rigid body (its settings, pose, forces, sleep state,
// the actor's own solver and sleep settings, and its sweeps) and the steady force. Vectors and rotations
// cross by reference; values that are not finite are refused with a report (PhysicsBindingSupport.h), as
// are force modes and interpolation or collision-detection modes outside their range.

#include "physics/PhysicsHit.h"
#include "physics/RigidBody.h"
#include "physics/SteadyForce.h"
#include "scripting/bindings/PhysicsBindingSupport.h"

#include <cmath>
#include <cstdint>

namespace vireo {

namespace {

// The force modes the body's actor takes: acceleration, impulse, velocity change, smooth impulse, smooth
// velocity change and unscaled acceleration.
constexpr int32_t kRigidBodyForceModeFirst = 0;
constexpr int32_t kRigidBodyForceModeLast = 5;

RigidBody* rigidBodyBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<RigidBody>(self);
}

bool rigidBodyBindingForceMode(int32_t mode, const char* what) {
    return physicsBindingModeInRange(mode, kRigidBodyForceModeFirst, kRigidBodyForceModeLast, what);
}

// The four force operations that take one vector and a mode.
template <void (RigidBody::*Add)(const Vector3&, int32_t), PhysicsBindingName What>
void rigidBodyBindingAdd(ManagedObject* self, const Vector3* value, int32_t mode) {
    RigidBody* body = rigidBodyBindingSelf(self);
    if (physicsBindingFinite(*value, What.value) && rigidBodyBindingForceMode(mode, What.value)) {
        (body->*Add)(*value, mode);
    }
}

void rigidBodyBindingAddForceAtPoint(ManagedObject* self, const Vector3* force, const Vector3* point,
                                     int32_t mode) {
    RigidBody* body = rigidBodyBindingSelf(self);
    constexpr char kWhat[] = "RigidBody.AddForceAtPoint";
    if (physicsBindingFinite(*force, kWhat) && physicsBindingFinite(*point, kWhat) &&
        rigidBodyBindingForceMode(mode, kWhat)) {
        body->addForceAtPoint(*force, *point, mode);
    }
}

void rigidBodyBindingAddBlastForce(ManagedObject* self, float force, const Vector3* centre, float radius,
                                   float upwardsModifier, int32_t mode) {
    RigidBody* body = rigidBodyBindingSelf(self);
    constexpr char kWhat[] = "RigidBody.AddBlastForce";
    if (physicsBindingFinite(force, kWhat) && physicsBindingFinite(*centre, kWhat) &&
        physicsBindingFinite(radius, kWhat) && physicsBindingFinite(upwardsModifier, kWhat) &&
        rigidBodyBindingForceMode(mode, kWhat)) {
        body->addBlastForce(force, *centre, radius, upwardsModifier, mode);
    }
}

void rigidBodyBindingNearestPointOnBounds(ManagedObject* self, const Vector3* point, Vector3* out) {
    RigidBody* body = rigidBodyBindingSelf(self);
    *out = Vector3{0.0f, 0.0f, 0.0f};
    float squaredDistance = 0.0f;
    body->nearestPointOnBounds(*point, *out, squaredDistance);
}

template <Vector3 (RigidBody::*At)(const Vector3&) const>
void rigidBodyBindingVelocityAt(ManagedObject* self, const Vector3* point, Vector3* out) {
    *out = (rigidBodyBindingSelf(self)->*At)(*point);
}

void rigidBodyBindingMoveKinematicPosition(ManagedObject* self, const Vector3* position) {
    RigidBody* body = rigidBodyBindingSelf(self);
    if (physicsBindingFinite(*position, "RigidBody.MoveKinematicPosition")) {
        body->moveKinematicPosition(*position);
    }
}

void rigidBodyBindingMoveKinematicRotation(ManagedObject* self, const Quaternion* rotation) {
    RigidBody* body = rigidBodyBindingSelf(self);
    if (physicsBindingFinite(*rotation, "RigidBody.MoveKinematicRotation")) {
        body->moveKinematicRotation(*rotation);
    }
}

void rigidBodyBindingSetInterpolation(ManagedObject* self, int32_t mode) {
    RigidBody* body = rigidBodyBindingSelf(self);
    if (physicsBindingModeInRange(mode, kRigidBodyInterpolationNone, kRigidBodyExtrapolate,
                                  "RigidBody.Interpolation")) {
        body->setInterpolation(static_cast<uint8_t>(mode));
    }
}

// The sweeps cast along the unit direction; one too short to have a direction hits nothing.
uint8_t rigidBodyBindingSweepClosest(ManagedObject* self, const Vector3* direction, char* hit,
                                     float distance) {
    RigidBody* body = rigidBodyBindingSelf(self);
    PhysicsHit found;
    Vector3 unit;
    const bool hitSomething = physicsBindingUnitDirection(*direction, unit) && !std::isnan(distance) &&
                              body->sweepClosest(unit, distance, found);
    physicsWriteScriptHitOut(hit, found, hitSomething);
    return bindingBoolResult(hitSomething);
}

ManagedArray* rigidBodyBindingSweepAll(ManagedObject* self, const Vector3* direction, float distance) {
    RigidBody* body = rigidBodyBindingSelf(self);
    Vector3 unit;
    if (!physicsBindingUnitDirection(*direction, unit) || std::isnan(distance)) {
        return hitsToScriptArray(DynamicArray<PhysicsHit>(kMemLabelTemp));
    }
    return hitsToScriptArray(body->sweepAll(unit, distance));
}

// ---- the table ----

#define VIREO_BODY_FLOAT(prop, getter, setter)                                                               \
    VIREO_PHYSICS_ROW("RigidBody::get_" prop, (physicsGetFloat<RigidBody, &RigidBody::getter>)),             \
        VIREO_PHYSICS_ROW("RigidBody::set_" prop,                                                            \
                          (physicsSetFloat<RigidBody, &RigidBody::setter, "RigidBody." prop>))
#define VIREO_BODY_BOOL(prop, getter, setter)                                                                \
    VIREO_PHYSICS_ROW("RigidBody::get_" prop, (physicsGetBool<RigidBody, &RigidBody::getter>)),              \
        VIREO_PHYSICS_ROW("RigidBody::set_" prop, (physicsSetBool<RigidBody, &RigidBody::setter>))
#define VIREO_BODY_VALUE(prop, type, getter, setter)                                                         \
    VIREO_PHYSICS_ROW("RigidBody::Read" prop, (physicsGetValue<RigidBody, type, &RigidBody::getter>)),       \
        VIREO_PHYSICS_ROW("RigidBody::Write" prop,                                                           \
                          (physicsSetValue<RigidBody, type, &RigidBody::setter, "RigidBody." prop>))
#define VIREO_BODY_ADD(prop, operation)                                                                      \
    VIREO_PHYSICS_ROW("RigidBody::" prop "ByRef",                                                            \
                      (rigidBodyBindingAdd<&RigidBody::operation, "RigidBody." prop>))
#define VIREO_STEADY_FORCE(prop, field)                                                                      \
    VIREO_PHYSICS_ROW("SteadyForce::Read" prop,                                                              \
                      (physicsGetValue<SteadyForce, Vector3, &SteadyForce::field>)),                         \
        VIREO_PHYSICS_ROW("SteadyForce::Write" prop,                                                         \
                          (physicsSetField<SteadyForce, Vector3, &SteadyForce::field, "SteadyForce." prop>))

const BindingEntry kPhysicsBodyBindingRows[] = {
    VIREO_BODY_VALUE("Velocity", Vector3, getVelocity, setVelocity),
    VIREO_BODY_VALUE("AngularVelocity", Vector3, getAngularVelocity, setAngularVelocity),
    VIREO_BODY_FLOAT("LinearResistance", getLinearResistance, setLinearResistance),
    VIREO_BODY_FLOAT("AngularResistance", getAngularResistance, setAngularResistance),
    VIREO_BODY_FLOAT("Mass", getMass, setMass),
    VIREO_PHYSICS_ROW("RigidBody::SetDensity",
                      (physicsSetFloat<RigidBody, &RigidBody::setDensity, "RigidBody.SetDensity">)),
    VIREO_BODY_BOOL("UseGravity", getGravityEnabled, setGravityEnabled),
    VIREO_BODY_BOOL("IsKinematic", isKinematic, setIsKinematic),
    VIREO_BODY_BOOL("FreezeRotation", getRotationLocked, setRotationLocked),
    VIREO_PHYSICS_ROW("RigidBody::get_Constraints", (physicsGetInt<RigidBody, &RigidBody::getConstraints>)),
    VIREO_PHYSICS_ROW("RigidBody::set_Constraints", (physicsSetInt<RigidBody, &RigidBody::setConstraints>)),
    VIREO_PHYSICS_ROW("RigidBody::get_CollisionDetectionMode",
                      (physicsGetInt<RigidBody, &RigidBody::getSweptCollisionMode>)),
    VIREO_PHYSICS_ROW("RigidBody::set_CollisionDetectionMode",
                      (physicsSetMode<RigidBody, &RigidBody::setSweptCollisionMode, kSweptCollisionDiscrete,
                                      kSweptCollisionContinuousDynamic, "RigidBody.CollisionDetectionMode">)),
    VIREO_BODY_ADD("AddForce", addForce),
    VIREO_BODY_ADD("AddLocalForce", addLocalForce),
    VIREO_BODY_ADD("AddTorque", addTorque),
    VIREO_BODY_ADD("AddLocalTorque", addLocalTorque),
    VIREO_PHYSICS_ROW("RigidBody::AddForceAtPointByRef", rigidBodyBindingAddForceAtPoint),
    VIREO_PHYSICS_ROW("RigidBody::AddBlastForceByRef", rigidBodyBindingAddBlastForce),
    VIREO_PHYSICS_ROW("RigidBody::NearestPointOnBoundsByRef", rigidBodyBindingNearestPointOnBounds),
    VIREO_PHYSICS_ROW("RigidBody::VelocityAtLocalPointByRef",
                      rigidBodyBindingVelocityAt<&RigidBody::getVelocityAtLocalPoint>),
    VIREO_PHYSICS_ROW("RigidBody::VelocityAtPointByRef",
                      rigidBodyBindingVelocityAt<&RigidBody::getVelocityAtPoint>),
    VIREO_BODY_VALUE("CentreOfMass", Vector3, getCentreOfMass, setCentreOfMass),
    VIREO_PHYSICS_ROW("RigidBody::ReadWorldCentreOfMass",
                      (physicsGetValue<RigidBody, Vector3, &RigidBody::getWorldCentreOfMass>)),
    VIREO_BODY_VALUE("InertiaFrameRotation", Quaternion, getInertiaFrameRotation, setInertiaFrameRotation),
    VIREO_BODY_VALUE("PrincipalInertia", Vector3, getPrincipalInertia, setPrincipalInertia),
    VIREO_BODY_BOOL("DetectCollisions", getCollisionsEnabled, setCollisionsEnabled),
    VIREO_BODY_BOOL("ActorFlag32Cleared", getActorFlag32Cleared, setActorFlag32Cleared),
    VIREO_BODY_VALUE("Position", Vector3, getPosition, setPosition),
    VIREO_BODY_VALUE("Rotation", Quaternion, getRotation, setRotation),
    VIREO_PHYSICS_ROW("RigidBody::MoveKinematicPositionByRef", rigidBodyBindingMoveKinematicPosition),
    VIREO_PHYSICS_ROW("RigidBody::MoveKinematicRotationByRef", rigidBodyBindingMoveKinematicRotation),
    VIREO_PHYSICS_ROW("RigidBody::get_Interpolation",
                      (physicsGetInt<RigidBody, &RigidBody::getInterpolation>)),
    VIREO_PHYSICS_ROW("RigidBody::set_Interpolation", rigidBodyBindingSetInterpolation),
    VIREO_PHYSICS_ROW("RigidBody::Sleep", (physicsCall<RigidBody, &RigidBody::sleep>)),
    VIREO_PHYSICS_ROW("RigidBody::get_IsSleeping", (physicsGetBool<RigidBody, &RigidBody::isSleeping>)),
    VIREO_PHYSICS_ROW("RigidBody::WakeUp", (physicsCall<RigidBody, &RigidBody::wakeUp>)),
    VIREO_PHYSICS_ROW("RigidBody::get_SolverIterationCount",
                      (physicsGetInt<RigidBody, &RigidBody::getSolverPassCount>)),
    VIREO_PHYSICS_ROW("RigidBody::set_SolverIterationCount",
                      (physicsSetInt<RigidBody, &RigidBody::setSolverPassCount>)),
    VIREO_BODY_FLOAT("SleepVelocity", getRestSpeed, setRestSpeed),
    VIREO_BODY_FLOAT("SleepAngularVelocity", getRestAngularSpeed, setRestAngularSpeed),
    VIREO_BODY_FLOAT("MaxAngularVelocity", getAngularSpeedLimit, setAngularSpeedLimit),
    VIREO_PHYSICS_ROW("RigidBody::SweepClosestByRef", rigidBodyBindingSweepClosest),
    VIREO_PHYSICS_ROW("RigidBody::SweepAllByRef", rigidBodyBindingSweepAll),
    // the steady force
    VIREO_STEADY_FORCE("WorldForce", worldForce),
    VIREO_STEADY_FORCE("LocalForce", localForce),
    VIREO_STEADY_FORCE("WorldTorque", worldTorque),
    VIREO_STEADY_FORCE("LocalTorque", localTorque),
};

#undef VIREO_STEADY_FORCE
#undef VIREO_BODY_ADD
#undef VIREO_BODY_VALUE
#undef VIREO_BODY_BOOL
#undef VIREO_BODY_FLOAT

} // namespace

void registerPhysicsBodyBindingRows() {
    registerBindingRows<kPhysicsBodyBindingRows>();
}

} // namespace vireo
