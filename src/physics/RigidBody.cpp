/*
 * Keeps a simulated body in step with its component: stored settings and transform changes go down
 * to an SDK actor, and once an actor exists the getters mostly read from it instead of the fields.
 * Waking creates the actor, pushes the stored settings and the transform's pose into it, and links
 * the body into the manager's lists for interpolation and hierarchy depth; deactivation and
 * destruction undo those links. Transform messages, root motion and direct pose calls all end in
 * either an outright pose or a kinematic move target. The field drivenByTransform records which
 * source gave a kinematic body its last target. Forces, sweeps and bounds queries forward to the
 * actor and do nothing, or give a neutral answer, without one.
 */
#include "physics/RigidBody.h"
#include "math/Bounds.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsScenes.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/SdkScenes.h"
#include "serialize/ObjectTransfer.h"
#include "world/RootMotionMessage.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo {

using physicssdk::ActorDescriptor;
using physicssdk::BodyDescriptor;
using physicssdk::PhysicsActor;
using physicssdk::PhysicsScene;
using physicssdk::PhysicsShape;

MessageIdentifier kRigidBodyChangedMessage("rigidBodyChanged");

namespace {

// Type-tree node flags of the stored settings and of the constraints field.
constexpr uint32_t kRigidBodySettingMetaFlags = 0x800;
constexpr uint32_t kRigidBodyConstraintsMetaFlags = 0x400001;
// The field that held the constraints before version 2: a freeze-rotation boolean.
constexpr char kRigidBodyOlderConstraintsField[] = "freezeRotation";

// Sweep flags: closest hit against static and dynamic shapes, and every hit.
constexpr uint32_t kRigidBodySweepClosestFlags = physicssdk::kSweepStatics | physicssdk::kSweepDynamics;
constexpr uint32_t kRigidBodySweepAllFlags = kRigidBodySweepClosestFlags | physicssdk::kSweepAllHits;
constexpr char kRigidBodyStoredMassFormat[] =
    "A rigid body's stored mass %g is not a number between %g and %g; it is set to %g";

// The first label is for the allocation, the second is the constructor's own argument.
Object* createRigidBodyObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(RigidBody, label, label, mode);
}

// A message without data counts as flags 0, which onTransformChanged treats as nothing to move.
int rigidBodyTransformChanged(Object* component, int, MessageData* data) {
    static_cast<RigidBody*>(component)->onTransformChanged(
        data != nullptr ? static_cast<uint32_t>(data->getInt()) : 0u);
    return 1;
}

// The message's value is the address of a RootMotionRecord. The record is changed in place, so
// whoever holds it sees the consumed mark afterwards.
int rigidBodyRootMotion(Object* component, int, MessageData* data) {
    if (data != nullptr && data->value != 0) {
        static_cast<RigidBody*>(component)->onAnimatorMove(*reinterpret_cast<RootMotionRecord*>(data->value));
    }
    return 1;
}

// Turns v by q through the SDK's quaternion. Given the conjugate of a body's rotation it brings a
// world vector into body space; given the rotation itself it takes the vector back.
Vector3 rigidBodyRotate(const Quaternion& q, const Vector3& v) {
    return fromSdkVector(toSdkQuaternion(q).rotateVector(toSdkVector(v)));
}

// The hierarchy walk of the changed message: the entity and every entity below it.
void rigidBodySendChangedToHierarchy(Transform& transform) {
    MessageData data;
    transform.sendMessageToHierarchy(kRigidBodyChangedMessage, &data);
}

// While the manager writes simulated poses back, it switches the colliders' transform messages off.
bool rigidBodyWriteBackRunning() {
    const PhysicsManager* manager = getPhysicsManager();
    return manager != nullptr && !manager->areColliderTransformMessagesEnabled();
}

// One array serves the sweepAll calls of all bodies, so a returned reference holds its hits just
// until the next sweepAll on whichever body.
DynamicArray<PhysicsHit>& rigidBodySweepResults() {
    static DynamicArray<PhysicsHit> results(kMemLabelPhysicsSdk);
    return results;
}

} // namespace

// The stay interest is tested first because it wins: an entity with both bits set gets
// kActorGroupContactStay, not the start-and-end group.
uint16_t actorGroupForMessageInterest(uint32_t interestBits) {
    if ((interestBits & kEntityFlagReceivesContactStay) != 0) {
        return kActorGroupContactStay;
    }
    if ((interestBits & kEntityFlagReceivesContactStartEnd) != 0) {
        return kActorGroupContactStartEnd;
    }
    return kActorGroupNoContacts;
}

// The node points back at its body, so that a walk over the manager's depth lists can get from a
// node to the body it stands for.
RigidBody::RigidBody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {
    depthNode.owner = this;
}

// The node is a member of the body, so it must leave the manager's list before its memory goes, or
// the list would keep a dangling link.
RigidBody::~RigidBody() {
    releaseActor(false);
    depthNode.unlink();
}

// Without an actor plain field writes are enough. With one, the values go through the setters, so
// that fields and actor change together and side effects such as waking, rebuilding shapes and
// updating the interpolation record take place.
void RigidBody::reset() {
    Component::reset();
    if (actor == nullptr) {
        mass = kRigidBodyDefaultMass;
        angularResistance = kRigidBodyDefaultAngularResistance;
        linearResistance = 0.0f;
        constraints = 0;
        isKinematicFlag = 0;
        drivenByTransform = 0;
        gravityEnabled = 1;
        sweptCollisionMode = kSweptCollisionDiscrete;
        interpolation = kRigidBodyInterpolationNone;
        return;
    }
    setMass(kRigidBodyDefaultMass);
    setAngularResistance(kRigidBodyDefaultAngularResistance);
    setLinearResistance(0.0f);
    setConstraints(0);
    setIsKinematic(false);
    setGravityEnabled(true);
    setSweptCollisionMode(kSweptCollisionDiscrete);
    setInterpolation(kRigidBodyInterpolationNone);
}

// Repairs values that came from storage before they can reach an actor. Each repair reports the
// problem against this instance and writes a usable value; the constraints are masked without a
// report.
void RigidBody::validate() {
    validateOwnerLink();
    // The tests are written as negated comparisons so that NaN, which fails every comparison,
    // lands in the repair branch. The lower bound is exclusive: a mass equal to
    // kRigidBodyMinimumMass is replaced too.
    if (!(mass > kRigidBodyMinimumMass) || !(mass <= kRigidBodyMaximumMass)) {
        String text;
        formatString(text, kRigidBodyStoredMassFormat, double(mass), double(kRigidBodyMinimumMass),
                     double(kRigidBodyMaximumMass), double(kRigidBodyDefaultMass));
        reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, getInstanceId(), 0);
        mass = kRigidBodyDefaultMass;
    }
    // The SDK refuses a body with a negative or non-finite damping: without the repair the body would
    // have no actor.
    for (float* resistance : {&linearResistance, &angularResistance}) {
        if (!(*resistance >= 0.0f) || !std::isfinite(*resistance)) {
            VIREO_REPORT(
                "A rigid body's stored resistance is negative or not a finite number; it is set to 0",
                kDiagnosticError, getInstanceId());
            *resistance = 0.0f;
        }
    }
    for (uint8_t* flag : {&gravityEnabled, &isKinematicFlag}) {
        if (*flag > 1) {
            VIREO_REPORT("A rigid body's stored switch is neither 0 nor 1; it is read as set",
                         kDiagnosticError, getInstanceId());
            *flag = 1;
        }
    }
    // This mode is an unsigned byte, so just its upper end needs a test; the signed collision mode
    // below is tested at both ends.
    if (interpolation > kRigidBodyExtrapolate) {
        VIREO_REPORT("A rigid body's stored interpolation mode is unknown; the body is not interpolated",
                     kDiagnosticError, getInstanceId());
        interpolation = kRigidBodyInterpolationNone;
    }
    if (sweptCollisionMode < kSweptCollisionDiscrete ||
        sweptCollisionMode > kSweptCollisionContinuousDynamic) {
        VIREO_REPORT("A rigid body's stored collision detection mode is unknown; it is set to discrete",
                     kDiagnosticError, getInstanceId());
        sweptCollisionMode = kSweptCollisionDiscrete;
    }
    constraints &= static_cast<int32_t>(kBodyConstraintMask);
}

// The transform changes asked for here are what onTransformChanged turns into actor poses.
uint32_t RigidBody::getEntityFlags() const {
    return kEntityFlagReceivesTransformChanges;
}

Transform* RigidBody::getTransform() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// ---- the actor ----

void RigidBody::fillBodyDescriptor(BodyDescriptor& body) const {
    // The body starts with an identity mass frame and unit inertia; real values come later from
    // the shapes or from the explicit setters.
    body.massFrame.rotation.setIdentity();
    body.massFrame.translation.setZero();
    body.principalInertia.set(1.0f, 1.0f, 1.0f);
    body.mass = mass;
    body.linearVelocity.setZero();
    body.angularVelocity.setZero();
    body.wakeCountdown = kPhysicsWakeCounter;
    body.linearDamping = linearResistance;
    body.angularDamping = angularResistance;
    body.angularSpeedLimit = physicssdk::kShapeValueUnset;
    body.restLinearSpeed = physicssdk::kShapeValueUnset;
    body.restAngularSpeed = physicssdk::kShapeValueUnset;
    body.restEnergyThreshold = physicssdk::kShapeValueUnset;
    body.motionThreshold = 0.0f;
    body.sleepDamping = 0.0f;
    // The SDK's default flags are the base and the body's own switches are added to them, so a
    // default flag is not lost here.
    body.flags = physicssdk::kBodyDescriptorDefaultFlags;
    if (gravityEnabled == 0) {
        body.flags |= kBodyFlagGravityOff;
    }
    if (isKinematicFlag != 0) {
        body.flags |= kBodyFlagKinematic;
    }
    // The stored constraints use the same bit positions as the SDK's lock flags, so they are
    // merged without translation. The mask keeps a stray bit from switching on some unrelated body
    // flag.
    body.flags |= static_cast<uint32_t>(constraints) & kBodyConstraintMask;
    // The manager's count, which it keeps within 1..100.
    const PhysicsManager* manager = getPhysicsManager();
    body.solverPassCount = static_cast<uint32_t>(manager != nullptr ? manager->getSolverPassCount()
                                                                    : kPhysicsSolverPassesDefault);
    body.reportThreshold = physicssdk::kLargeBound;
}

// An actor lives in one of two scenes, and inMainScene tells which. Code that works on the actor's
// scene has to ask here, since the main scene is wrong for a body whose owner is inactive.
PhysicsScene* RigidBody::sceneOfActor() const {
    return inMainScene != 0 ? getMainPhysicsScene() : getInactiveBodyScene();
}

// The group is set on a live actor and is not remembered in the body, so a call without an actor
// has no lasting effect.
void RigidBody::setMessageInterest(uint32_t interestBits) {
    if (actor != nullptr) {
        actor->setActorGroup(actorGroupForMessageInterest(interestBits));
    }
}

// Makes the record match the present state: it exists while the body has an interpolation mode, an
// actor in the main scene and a manager, and is freed otherwise. Repeated calls do no harm, so
// callers run it after changing one of these conditions without working out which way it went.
void RigidBody::updateInterpolationRecord() {
    PhysicsManager* manager = getPhysicsManager();
    if (interpolation != kRigidBodyInterpolationNone && inMainScene != 0 && actor != nullptr &&
        manager != nullptr) {
        if (interpolationRecord == nullptr) {
            interpolationRecord = VIREO_NEW(InterpolationRecord, kMemLabelPhysicsSdk);
            interpolationRecord->owner = this;
        }
        // A record that is already in the list stays where it is; inserting it a second time would
        // corrupt the links.
        if (!interpolationRecord->isLinked()) {
            interpolationRecord->insertAfter(manager->getInterpolatedBodies());
        }
        return;
    }
    if (interpolationRecord != nullptr) {
        // The record leaves the manager's list before it is deleted, so the list never points at
        // freed memory.
        interpolationRecord->unlink();
        VIREO_DELETE(interpolationRecord, kMemLabelPhysicsSdk);
        interpolationRecord = nullptr;
    }
}

// Unlinks first in every case, then links again at the transform's current depth if the body still
// qualifies. This makes it right both for a new body and for one that moved in the hierarchy or
// left the main scene.
void RigidBody::updateDepthLink() {
    depthNode.unlink();
    PhysicsManager* manager = getPhysicsManager();
    Transform* transform = getTransform();
    if (inMainScene == 0 || actor == nullptr || manager == nullptr || transform == nullptr) {
        return;
    }
    manager->linkBodyAtDepth(transform->getDepth(), depthNode);
}

void RigidBody::applyTransformToActor() {
    Transform* transform = getTransform();
    if (actor == nullptr || transform == nullptr) {
        return;
    }
    Vector3 position;
    Quaternion rotation;
    transform->getWorldPositionAndRotation(position, rotation);
    const physicssdk::Matrix3x4 pose = sdkPoseOf(rotation, position);
    // The actor is placed outright, and a kinematic one also gets the same pose as its move
    // target, so that pose and target agree. The mark in drivenByTransform then says that the
    // target came from the transform.
    actor->setWorldPose(pose);
    if (isKinematic()) {
        actor->moveToPose(pose);
        drivenByTransform = 1;
    }
}

// ---- life cycle ----

void RigidBody::reapplyStoredSettings() {
    // Needs a live actor, as the calls below use it unchecked; awake returns early when there is
    // none. The kinematic flag goes first because isKinematic reads the actor from then on.
    applyKinematicToActor();
    updateInterpolationRecord();
    drivenByTransform = 0;
    if (automaticMass != 0) {
        computeMassFromShapes();
    } else {
        actor->setMass(mass);
    }
    actor->setLinearDamping(linearResistance);
    actor->setAngularDamping(angularResistance);
    applyGravityToActor();
    // Passing the stored mode back through the setter rebuilds the collider shapes if it differs
    // from the mode last applied, as after a load that wrote the field directly.
    setSweptCollisionMode(sweptCollisionMode);
    applyConstraintsToActor(constraints);
}

// Creates the actor first, since each later step needs one, and gives up quietly if that fails.
// The stored settings, the transform's pose, the message to the hierarchy and the depth link
// follow in that order.
void RigidBody::awake(int32_t mode) {
    Component::awake(mode);
    const bool active = isOwnerActive();
    createActor(active);
    if (actor == nullptr) {
        return;
    }
    // Waking in other ways, for example after the fields were written on an existing body, may
    // leave actor and fields apart, so the settings are pushed again.
    if ((mode & kAwakeLoadedOnMainThread) == 0) {
        reapplyStoredSettings();
    }
    updateInterpolationRecord();
    if (active) {
        applyTransformToActor();
    }
    // The mark has meaning just for kinematic bodies. It is cleared here for the others, as
    // reapplyStoredSettings may have been skipped.
    if (!isKinematic()) {
        drivenByTransform = 0;
    }
    // Sent once the actor exists and, for an active owner, stands at the transform's pose, so
    // receivers do not meet a half-prepared body.
    if ((mode & kAwakeActivated) != 0) {
        if (Transform* transform = getTransform()) {
            rigidBodySendChangedToHierarchy(*transform);
        }
    }
    updateDepthLink();
}

void RigidBody::onDeactivate(int32_t mode) {
    if (mode == kDeactivateComponentDestroyed) {
        // The body goes while its entity stays: the colliders move to the next body up the hierarchy or
        // become static, never back onto this one.
        DynamicArray<Collider*> colliders(kMemLabelTemp);
        // The colliders are collected while they still belong to this body, then the actor goes,
        // and then they are offered elsewhere. Offering them earlier would happen with the old
        // actor still present.
        detachColliders(colliders);
        releaseActor(false);
        offerReattachment(colliders, this);
    } else if (mode != kDeactivateEntityDestroyed) {
        // The owner is merely switched off, so the body keeps an actor, made the same way as when
        // it wakes under an inactive owner. When the entity itself is destroyed this is skipped,
        // and the destructor releases the actor.
        createActor(false);
    }
    depthNode.unlink();
}

// ---- message handlers ----

void RigidBody::onTransformChanged(uint32_t flags) {
    if (actor == nullptr) {
        return;
    }
    // A new place in the hierarchy is a new depth for the write-back.
    if ((flags & kTransformChangedParent) != 0) {
        updateDepthLink();
    }
    // Without this check the manager's own writes would come back as teleports of the bodies they
    // were read from. Kinematic and sleeping bodies go on, so a change to their transform still
    // reaches the actor.
    if (rigidBodyWriteBackRunning() && !isKinematic() && !actor->isSleeping()) {
        // The write-back is moving this body's transform to the actor's pose.
        return;
    }
    const bool position = (flags & kTransformChangedPosition) != 0;
    const bool rotation = (flags & kTransformChangedRotation) != 0;
    // Position with rotation needs the whole pose, and a scale change sends it as well. A change
    // of position alone takes the cheaper single call, and a change of parent alone ends at the
    // next test.
    const bool full = (position && rotation) || (flags & kTransformChangedScale) != 0;
    if (!full && !position && !rotation) {
        return;
    }
    Transform* transform = getTransform();
    if (transform == nullptr) {
        return;
    }
    Vector3 worldPosition;
    Quaternion worldRotation;
    transform->getWorldPositionAndRotation(worldPosition, worldRotation);
    const physicssdk::Matrix3x4 pose = sdkPoseOf(worldRotation, worldPosition);
    const physicssdk::Quaternion sdkRotation = toSdkQuaternion(worldRotation);
    const physicssdk::Vector3 sdkPosition = toSdkVector(worldPosition);
    // A dynamic body jumps to the transform. A kinematic body jumps too, unless the flags ask for
    // the target alone; then it gets a move target and its present pose is left as it is.
    const bool teleport = !isKinematic() || (flags & kTransformChangedKinematicTargetOnly) == 0;
    if (teleport) {
        if (full) {
            actor->setWorldPose(pose);
        } else if (rotation) {
            actor->setWorldOrientationQuat(sdkRotation);
        } else {
            actor->setWorldPosition(sdkPosition);
        }
    }
    if (!isKinematic()) {
        // The jump must not be smoothed, so the interpolation record is told to skip.
        markInterpolationSkipped();
        return;
    }
    // A kinematic body gets the move target in both cases, after a jump as well, so an older
    // target does not remain in force.
    if (full) {
        actor->moveToPose(pose);
    } else if (rotation) {
        actor->moveToOrientationQuat(sdkRotation);
    } else {
        actor->moveToPosition(sdkPosition);
    }
    drivenByTransform = 1;
}

// Applies one step of root motion and marks the record consumed, so a second receiver of the same
// record leaves it alone. A kinematic body is placed at the new pose directly. A dynamic body gets
// a velocity that covers the step instead, mixed with its own vertical motion and a force against
// gravity.
void RigidBody::onAnimatorMove(RootMotionRecord& record) {
    if (actor == nullptr || record.consumed != 0) {
        return;
    }
    if (isKinematic()) {
        setPosition(getPosition() + record.deltaPosition);
        setRotation(record.rotation);
        record.consumed = 1;
        return;
    }
    // The mixing is done in body space, so that y means the body's own up axis even when it is
    // tilted.
    const Quaternion inverse = conjugateQuaternion(getRotation());
    const Vector3 localVelocity = rigidBodyRotate(inverse, getVelocity());
    const TimeManager* time = getTimeManager();
    // The inverse frame time turns a step into a speed: a step of 0.1 at 50 frames a second
    // becomes 5 units a second. Without a time manager the factor is 0 and the animation adds no
    // speed.
    const float inverseDelta = time != nullptr ? time->getInverseDeltaTime() : 0.0f;
    Vector3 desired = rigidBodyRotate(inverse, record.deltaPosition * inverseDelta);
    const float t = record.gravityWeight;
    // The weight t chooses who rules the vertical speed: 0 takes the animation's, 1 keeps the
    // body's. With t = 0.25, an animated 2 and a present -2 give 0.75 x 2 + 0.25 x -2 = 1.
    desired.y = (1.0f - t) * desired.y + t * localVelocity.y;
    if (!actor->testBodyFlag(kBodyFlagGravityOff)) {
        const PhysicsManager* manager = getPhysicsManager();
        const Vector3 gravity = manager != nullptr ? manager->getGravity() : Vector3{0.0f, 0.0f, 0.0f};
        // At t = 0 the share is -1, which turns the whole gravity vector round. As t grows to 1 it
        // shrinks to -kPhysicsStillTimeScale.
        const float share = -(1.0f - t + t * static_cast<float>(kPhysicsStillTimeScale));
        actor->addForce(toSdkVector(gravity * share), 0, true);
    }
    // The velocity goes back to world space with the rotation it was brought in with, so this must
    // come before the next line gives the body its new rotation.
    actor->setLinearVelocity(toSdkVector(rigidBodyRotate(getRotation(), desired)));
    moveKinematicRotation(record.rotation);
    record.consumed = 1;
}

// ---- stored settings ----

void RigidBody::wakeActor() {
    // The caller checks that there is an actor; the apply helpers below rely on the same rule.
    actor->wakeUp(kPhysicsWakeCounter);
}

void RigidBody::markInterpolationSkipped() {
    if (interpolationRecord != nullptr) {
        interpolationRecord->skipInterpolation = 1;
    }
}

// Switching gravity on wakes the body, since a sleeping one would otherwise hang where it is.
// Switching it off leaves the sleep state alone.
void RigidBody::applyGravityToActor() {
    if (gravityEnabled != 0) {
        actor->unsetBodyFlag(kBodyFlagGravityOff);
        wakeActor();
    } else {
        actor->setBodyFlag(kBodyFlagGravityOff);
    }
}

void RigidBody::applyKinematicToActor() {
    if (isKinematicFlag != 0) {
        actor->setBodyFlag(kBodyFlagKinematic);
    } else {
        actor->unsetBodyFlag(kBodyFlagKinematic);
    }
}

// Clears the whole lock mask before setting the new locks, so a lock missing from value is really
// released. The constraints field is left to the caller.
void RigidBody::applyConstraintsToActor(int32_t value) {
    actor->unsetBodyFlag(kBodyConstraintMask);
    const uint32_t locks = static_cast<uint32_t>(value) & kBodyConstraintMask;
    if (locks != 0) {
        actor->setBodyFlag(locks);
    }
}

// While automaticMass is set the mass is worked out together with the shapes. Once the centre of
// mass, the inertia or its frame has been set by hand the switch is off, and just the number goes
// to the actor, so the hand-set values survive.
void RigidBody::setMass(float value) {
    mass = value;
    if (actor == nullptr) {
        return;
    }
    if (automaticMass != 0) {
        computeMassFromShapes();
    } else {
        actor->setMass(value);
    }
}

// The actor's value can differ from the stored one, for example after setDensity, so the actor is
// asked first.
float RigidBody::getMass() const {
    return actor != nullptr ? actor->getMass() : mass;
}

void RigidBody::setLinearResistance(float value) {
    linearResistance = value;
    if (actor != nullptr) {
        actor->setLinearDamping(value);
    }
}

float RigidBody::getLinearResistance() const {
    return actor != nullptr ? actor->getLinearDamping() : linearResistance;
}

void RigidBody::setAngularResistance(float value) {
    angularResistance = value;
    if (actor != nullptr) {
        actor->setAngularDamping(value);
    }
}

float RigidBody::getAngularResistance() const {
    return actor != nullptr ? actor->getAngularDamping() : angularResistance;
}

void RigidBody::setGravityEnabled(bool value) {
    gravityEnabled = value ? 1 : 0;
    if (actor != nullptr) {
        applyGravityToActor();
    }
}

bool RigidBody::getGravityEnabled() const {
    return actor != nullptr ? !actor->testBodyFlag(kBodyFlagGravityOff) : gravityEnabled != 0;
}

// Works with or without an actor, as the field alone carries the choice until one is made. The
// driven mark is cleared because an earlier target from the transform says nothing about the new
// state.
void RigidBody::setIsKinematic(bool value) {
    isKinematicFlag = value ? 1 : 0;
    if (actor != nullptr) {
        applyKinematicToActor();
    }
    updateInterpolationRecord();
    drivenByTransform = 0;
}

// The actor's flag wins over the field while an actor exists, so a field written directly, as a
// load does, has no effect here until it is applied.
bool RigidBody::isKinematic() const {
    return actor != nullptr ? actor->testBodyFlag(kBodyFlagKinematic) : isKinematicFlag != 0;
}

void RigidBody::setConstraints(int32_t value) {
    const int32_t locks = value & static_cast<int32_t>(kBodyConstraintMask);
    if (actor != nullptr) {
        // A lock that goes lets the body move again: it must not stay asleep.
        if ((getConstraints() & ~locks) != 0) {
            wakeActor();
        }
        applyConstraintsToActor(locks);
    }
    constraints = locks;
}

int32_t RigidBody::getConstraints() const {
    if (actor == nullptr) {
        return constraints;
    }
    int32_t value = 0;
    // Rebuilds the value from the actor by shifting one bit at a time, which relies on the lock
    // flags being neighbouring bits from the X position lock up to the Z rotation lock.
    for (uint32_t bit = kBodyFlagLockPositionX; bit <= kBodyFlagLockRotationZ; bit <<= 1) {
        if (actor->testBodyFlag(bit)) {
            value |= static_cast<int32_t>(bit);
        }
    }
    return value;
}

// Changes the rotation locks and keeps the position locks as they are.
void RigidBody::setRotationLocked(bool value) {
    const int32_t current = getConstraints();
    const int32_t rotation = static_cast<int32_t>(kBodyRotationLockMask);
    setConstraints(value ? (current | rotation) : (current & ~rotation));
}

// True when the full rotation mask is set; a body with just some of its rotation axes locked
// answers false.
bool RigidBody::getRotationLocked() const {
    const int32_t rotation = static_cast<int32_t>(kBodyRotationLockMask);
    return (getConstraints() & rotation) == rotation;
}

// Rebuilding the shapes is costly, so the mode last applied is kept apart from the stored one and
// an equal mode just updates the field. The applied mode is noted even without an actor, when
// there is nothing to rebuild yet.
void RigidBody::setSweptCollisionMode(int32_t mode) {
    if (mode == appliedSweptCollisionMode) {
        sweptCollisionMode = mode;
        return;
    }
    sweptCollisionMode = mode;
    appliedSweptCollisionMode = mode;
    if (actor == nullptr) {
        return;
    }
    rebuildColliderShapes();
}

void RigidBody::setInterpolation(uint8_t mode) {
    interpolation = mode;
    updateInterpolationRecord();
}

// ---- forwarded settings and state ----

void RigidBody::setVelocity(const Vector3& velocity) {
    // Velocities live in the actor and have no stored field: without an actor a set value is
    // dropped and the getter answers zero.
    if (actor != nullptr) {
        actor->setLinearVelocity(toSdkVector(velocity));
    }
}

Vector3 RigidBody::getVelocity() const {
    physicssdk::Vector3 out{0.0f, 0.0f, 0.0f};
    if (actor != nullptr) {
        actor->getLinearVelocity(out);
    }
    return fromSdkVector(out);
}

void RigidBody::setAngularVelocity(const Vector3& velocity) {
    if (actor != nullptr) {
        actor->setAngularVelocity(toSdkVector(velocity));
    }
}

Vector3 RigidBody::getAngularVelocity() const {
    physicssdk::Vector3 out{0.0f, 0.0f, 0.0f};
    if (actor != nullptr) {
        actor->getAngularVelocity(out);
    }
    return fromSdkVector(out);
}

void RigidBody::setCentreOfMass(const Vector3& position) {
    // A hand-set value turns the automatic mass off, even without an actor, so that a later
    // setMass does not recompute from the shapes and overwrite it.
    automaticMass = 0;
    if (actor != nullptr) {
        actor->setCentreOfMassLocalPosition(toSdkVector(position));
    }
}

Vector3 RigidBody::getCentreOfMass() const {
    physicssdk::Vector3 out{0.0f, 0.0f, 0.0f};
    if (actor != nullptr) {
        actor->getCentreOfMassLocalPosition(out);
    }
    return fromSdkVector(out);
}

Vector3 RigidBody::getWorldCentreOfMass() const {
    physicssdk::Vector3 out{0.0f, 0.0f, 0.0f};
    if (actor != nullptr) {
        actor->getCentreOfMassWorldPosition(out);
    }
    return fromSdkVector(out);
}

void RigidBody::setPrincipalInertia(const Vector3& inertia) {
    automaticMass = 0;
    // The negated test also rejects NaN. One component at or below the minimum refuses the whole
    // tensor, and the actor keeps its old one.
    if (!(inertia.x > kRigidBodyMinimumInertia && inertia.y > kRigidBodyMinimumInertia &&
          inertia.z > kRigidBodyMinimumInertia)) {
        VIREO_REPORT(
            "A rigid body's inertia tensor must be positive in every component; it is left unchanged",
            kDiagnosticError, getInstanceId());
        return;
    }
    if (actor != nullptr) {
        actor->setPrincipalInertia(toSdkVector(inertia));
    }
}

Vector3 RigidBody::getPrincipalInertia() const {
    physicssdk::Vector3 out{0.0f, 0.0f, 0.0f};
    if (actor != nullptr) {
        actor->getPrincipalInertia(out);
    }
    return fromSdkVector(out);
}

void RigidBody::setInertiaFrameRotation(const Quaternion& rotation) {
    automaticMass = 0;
    if (actor != nullptr) {
        actor->setCentreOfMassLocalOrientation(sdkMatrixOfRotation(rotation));
    }
}

Quaternion RigidBody::getInertiaFrameRotation() const {
    if (actor == nullptr) {
        return kQuaternionIdentity;
    }
    // The SDK hands the frame out as a matrix, so it is converted to a quaternion to match the
    // setter's argument.
    physicssdk::Matrix3x3 orientation;
    actor->getCentreOfMassLocalOrientation(orientation);
    physicssdk::Quaternion out;
    physicssdk::Quaternion::fromMatrix3x3(out, orientation);
    return fromSdkQuaternion(out);
}

void RigidBody::setAngularSpeedLimit(float limit) {
    if (actor != nullptr) {
        actor->setAngularSpeedLimit(limit);
    }
}

float RigidBody::getAngularSpeedLimit() const {
    return actor != nullptr ? actor->getAngularSpeedLimit() : 0.0f;
}

void RigidBody::setSolverPassCount(int32_t count) {
    if (actor != nullptr) {
        actor->setSolverPassCount(static_cast<uint32_t>(count));
    }
}

int32_t RigidBody::getSolverPassCount() const {
    return actor != nullptr ? static_cast<int32_t>(actor->getSolverPassCount()) : 0;
}

void RigidBody::setRestSpeed(float speed) {
    if (actor != nullptr) {
        actor->setRestLinearSpeed(speed);
    }
}

float RigidBody::getRestSpeed() const {
    return actor != nullptr ? actor->getRestLinearSpeed() : 0.0f;
}

void RigidBody::setRestAngularSpeed(float speed) {
    if (actor != nullptr) {
        actor->setRestAngularSpeed(speed);
    }
}

float RigidBody::getRestAngularSpeed() const {
    return actor != nullptr ? actor->getRestAngularSpeed() : 0.0f;
}

// The actor derives its mass from its shapes and the density. The mass field keeps its old number,
// and that number is what gets stored by a transfer.
void RigidBody::setDensity(float density) {
    if (actor != nullptr) {
        actor->computeMassFromShapes(density, 0.0f);
    }
}

bool RigidBody::isSleeping() const {
    return actor != nullptr && actor->isSleeping();
}

void RigidBody::sleep() {
    if (actor != nullptr) {
        actor->forceSleep();
    }
}

void RigidBody::wakeUp() {
    if (actor != nullptr) {
        wakeActor();
    }
}

// The SDK's flag has the opposite sense, so enabling clears it. Nothing is remembered without an
// actor, and the getter then answers true.
void RigidBody::setCollisionsEnabled(bool value) {
    if (actor == nullptr) {
        return;
    }
    if (value) {
        actor->unsetActorFlag(kActorFlagCollisionsOff);
    } else {
        actor->setActorFlag(kActorFlagCollisionsOff);
    }
}

bool RigidBody::getCollisionsEnabled() const {
    return actor == nullptr || !actor->testActorFlag(kActorFlagCollisionsOff);
}

// A value of true clears the flag, as with the collisions switch above, and the getter likewise
// answers true when there is no actor.
void RigidBody::setActorFlag32Cleared(bool value) {
    if (actor == nullptr) {
        return;
    }
    if (value) {
        actor->unsetActorFlag(kActorFlagSecondProperty);
    } else {
        actor->setActorFlag(kActorFlagSecondProperty);
    }
}

bool RigidBody::getActorFlag32Cleared() const {
    return actor == nullptr || !actor->testActorFlag(kActorFlagSecondProperty);
}

// ---- pose ----

Vector3 RigidBody::getPosition() const {
    // The pose comes from the actor, not the transform, so the two can differ between a physics
    // step and the write-back. Without an actor the answer is the origin, and the identity for the
    // rotation.
    physicssdk::Vector3 out{0.0f, 0.0f, 0.0f};
    if (actor != nullptr) {
        actor->getWorldPosition(out);
    }
    return fromSdkVector(out);
}

Quaternion RigidBody::getRotation() const {
    if (actor == nullptr) {
        return kQuaternionIdentity;
    }
    physicssdk::Quaternion out;
    actor->getWorldOrientationQuat(out);
    return fromSdkQuaternion(out);
}

// Places the body at once. A kinematic body gets the move target as well, so it is not left with
// an older one, and the cleared mark says that this target did not come from the transform.
void RigidBody::setPosition(const Vector3& position) {
    if (actor == nullptr) {
        return;
    }
    if (isKinematic()) {
        actor->setWorldPosition(toSdkVector(position));
        actor->moveToPosition(toSdkVector(position));
        drivenByTransform = 0;
        return;
    }
    markInterpolationSkipped();
    actor->setWorldPosition(toSdkVector(position));
}

void RigidBody::setRotation(const Quaternion& rotation) {
    if (actor == nullptr) {
        return;
    }
    if (isKinematic()) {
        actor->setWorldOrientationQuat(toSdkQuaternion(rotation));
        actor->moveToOrientationQuat(toSdkQuaternion(rotation));
        drivenByTransform = 0;
        return;
    }
    markInterpolationSkipped();
    actor->setWorldOrientationQuat(toSdkQuaternion(rotation));
}

// Differs from setPosition in that a kinematic body gets just a target and keeps its present pose
// until it is simulated. Another body is placed outright, without asking the interpolation to
// skip.
void RigidBody::moveKinematicPosition(const Vector3& position) {
    if (actor == nullptr) {
        return;
    }
    if (isKinematic()) {
        actor->moveToPosition(toSdkVector(position));
        drivenByTransform = 0;
    } else {
        actor->setWorldPosition(toSdkVector(position));
    }
}

void RigidBody::moveKinematicRotation(const Quaternion& rotation) {
    if (actor == nullptr) {
        return;
    }
    const physicssdk::Matrix3x3 orientation = sdkMatrixOfRotation(rotation);
    if (isKinematic()) {
        actor->moveToOrientation(orientation);
        drivenByTransform = 0;
    } else {
        actor->setWorldOrientation(orientation);
    }
}

// ---- forces ----

void RigidBody::addForce(const Vector3& force, int32_t mode) {
    // Kinematic bodies follow their targets, so forces and torques are dropped for them here and
    // in the methods below.
    if (actor != nullptr && !isKinematic()) {
        actor->addForce(toSdkVector(force), mode, true);
    }
}

void RigidBody::addLocalForce(const Vector3& force, int32_t mode) {
    if (actor != nullptr && !isKinematic()) {
        actor->addLocalForce(toSdkVector(force), mode, true);
    }
}

void RigidBody::addTorque(const Vector3& torque, int32_t mode) {
    if (actor != nullptr && !isKinematic()) {
        actor->addTorque(toSdkVector(torque), mode, true);
    }
}

void RigidBody::addLocalTorque(const Vector3& torque, int32_t mode) {
    if (actor != nullptr && !isKinematic()) {
        actor->addLocalTorque(toSdkVector(torque), mode, true);
    }
}

void RigidBody::addForceAtPoint(const Vector3& force, const Vector3& point, int32_t mode) {
    if (actor != nullptr && !isKinematic()) {
        actor->addForceAtPoint(toSdkVector(force), toSdkVector(point), mode, true);
    }
}

Vector3 RigidBody::getVelocityAtPoint(const Vector3& point) const {
    physicssdk::Vector3 out{0.0f, 0.0f, 0.0f};
    if (actor != nullptr) {
        actor->getVelocityAtPoint(out, toSdkVector(point));
    }
    return fromSdkVector(out);
}

Vector3 RigidBody::getVelocityAtLocalPoint(const Vector3& point) const {
    physicssdk::Vector3 out{0.0f, 0.0f, 0.0f};
    if (actor != nullptr) {
        actor->getVelocityAtBodyPoint(out, toSdkVector(point));
    }
    return fromSdkVector(out);
}

// Pushes the body away from centre with a strength that falls off with distance. Two nearest
// points are involved: the one to the real centre gives the falloff, the one to the lowered centre
// gives the direction and the point of attack.
void RigidBody::addBlastForce(float force, const Vector3& centre, float radius, float upwardsModifier,
                              int32_t mode) {
    if (actor == nullptr) {
        return;
    }
    // Lowering the source tilts the push upwards. With a centre at the origin, a modifier of 3 and
    // a nearest point of (4, 0, 0), the direction is (4, 3, 0) / 5 = (0.8, 0.6, 0).
    const Vector3 shifted = centre - Vector3{0.0f, upwardsModifier, 0.0f};
    Vector3 closest;
    float squaredDistance = 0.0f;
    nearestPointOnBounds(centre, closest, squaredDistance);
    // The squared distance from the first query is kept on purpose, so the modifier changes the
    // direction of the push and not its strength.
    if (upwardsModifier != 0.0f) {
        float unused = 0.0f;
        nearestPointOnBounds(shifted, closest, unused);
    }
    float falloff = 1.0f;
    // The falloff is linear: a distance of 4 in a radius of 10 leaves 0.6 of the force, and
    // nothing is left from the radius outwards. A radius at or below the minimum means full force
    // at whatever distance, and also avoids the division.
    if (radius > kRigidBodyBlastMinimum) {
        falloff = 1.0f - std::clamp(std::sqrt(squaredDistance) / radius, 0.0f, 1.0f);
    }
    Vector3 direction = closest - shifted;
    const float length = lengthVector3(direction);
    // When the nearest point and the source practically coincide there is no direction to
    // normalise, so the push goes straight up.
    direction = length > kRigidBodyBlastMinimum ? direction / length : Vector3{0.0f, 1.0f, 0.0f};
    if (!isKinematic()) {
        actor->addForceAtPoint(toSdkVector(direction * (force * falloff)), toSdkVector(closest), mode, true);
    }
}

// ---- queries ----

void RigidBody::nearestPointOnBounds(const Vector3& point, Vector3& closest, float& squaredDistance) const {
    // Measures against the world-aligned box of each shape, not its real surface, so the point
    // found can lie off a round or turned shape. A body without shapes answers with its centre of
    // mass.
    const uint32_t count = actor != nullptr ? actor->getShapeCount() : 0;
    if (count == 0) {
        closest = getWorldCentreOfMass();
        squaredDistance = sqrLengthVector3(point - closest);
        return;
    }
    // Starting from infinity lets the first shape with a finite distance win. Later ones must be
    // strictly nearer: squared distances 9, 4, 4 keep the second shape.
    squaredDistance = std::numeric_limits<float>::infinity();
    PhysicsShape* const* shapes = actor->getShapes();
    for (uint32_t i = 0; i < count; ++i) {
        physicssdk::MinMaxBox bounds;
        shapes[i]->getWorldBounds(bounds);
        CenterExtentBox box;
        // Each corner is halved before the sum, so very large bounds do not overflow in the
        // centre. Corners of 2 and 6 on an axis give a centre of 4 and an extent of 2.
        box.center = fromSdkVector(bounds.minimum) * 0.5f + fromSdkVector(bounds.maximum) * 0.5f;
        box.extent = (fromSdkVector(bounds.maximum) - fromSdkVector(bounds.minimum)) * 0.5f;
        Vector3 candidate;
        float candidateDistance = 0.0f;
        closestPointOnBox(point, box, candidate, candidateDistance);
        if (candidateDistance < squaredDistance) {
            squaredDistance = candidateDistance;
            closest = candidate;
        }
    }
}

bool RigidBody::sweepClosest(const Vector3& direction, float maxDistance, PhysicsHit& hit) const {
    if (actor == nullptr) {
        return false;
    }
    // An infinite distance is swapped for a finite limit, because infinity times a zero component
    // of the direction would be NaN. The motion is direction times distance, so the direction
    // should have unit length if maxDistance is to be a true distance.
    const float distance = std::isinf(maxDistance) ? kPhysicsSweepDistanceLimit : maxDistance;
    physicssdk::SweepHit sweep;
    const uint32_t count = actor->sweepLinear(toSdkVector(direction * distance), kRigidBodySweepClosestFlags,
                                              nullptr, 1, &sweep, nullptr, nullptr);
    // On a miss the caller's hit is left untouched, so the return value has to be checked first.
    if (count == 0) {
        return false;
    }
    hit = physicsHitFromSweep(sweep, distance);
    return true;
}

const DynamicArray<PhysicsHit>& RigidBody::sweepAll(const Vector3& direction, float maxDistance) const {
    DynamicArray<PhysicsHit>& results = rigidBodySweepResults();
    // Cleared before the actor is checked, so a body without an actor returns an empty list and
    // not the hits of an earlier sweep.
    results.clear();
    if (actor == nullptr) {
        return results;
    }
    const float distance = std::isinf(maxDistance) ? kPhysicsSweepDistanceLimit : maxDistance;
    // The hits land in a fixed buffer on the stack, so a sweep reports at most
    // kRigidBodySweepHitCapacity of them; the loop's second bound keeps the reads inside it.
    physicssdk::SweepHit hits[kRigidBodySweepHitCapacity];
    const uint32_t count = actor->sweepLinear(toSdkVector(direction * distance), kRigidBodySweepAllFlags,
                                              nullptr, kRigidBodySweepHitCapacity, hits, nullptr, nullptr);
    for (uint32_t i = 0; i < count && i < kRigidBodySweepHitCapacity; ++i) {
        results.pushBack(physicsHitFromSweep(hits[i], distance));
    }
    return results;
}

// ---- transfers and registration ----

template <typename Kind> void RigidBody::transferOlderConstraints(Kind& kind) {
    // The older field can turn up just in data read by the converting reader, so for the other
    // transfer kinds the body compiles to nothing.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.isVersionAtMost(1)) {
            bool freezeRotation = false;
            kind.transfer(freezeRotation, kRigidBodyOlderConstraintsField);
            // A missing field must not count as false, which would clear the constraints that were
            // just read.
            if (kind.wasFieldRead()) {
                constraints = freezeRotation ? static_cast<int32_t>(kBodyRotationLockMask) : 0;
            }
        }
    } else {
        (void)kind;
    }
}

// The order of these calls is the stored layout, so moving one changes the format. State that
// follows from the actor, such as its velocity, is not transferred.
template <typename Kind> void RigidBody::transfer(Kind& kind) {
    Component::transfer(kind);
    kind.setVersion(kTransferVersion);
    kind.transfer(mass, "mass", kRigidBodySettingMetaFlags);
    kind.transfer(linearResistance, "linearResistance", kRigidBodySettingMetaFlags);
    kind.transfer(angularResistance, "angularResistance", kRigidBodySettingMetaFlags);
    transferStoredSwitch(kind, gravityEnabled, "gravityEnabled", kRigidBodySettingMetaFlags);
    transferStoredSwitch(kind, isKinematicFlag, "isKinematic");
    kind.transfer(interpolation, "interpolation");
    // Pads after the run of byte-sized fields, so that the 32-bit constraints start on an aligned
    // position.
    kind.align();
    kind.transfer(constraints, "constraints", kRigidBodyConstraintsMetaFlags);
    // Must follow the constraints field, because for older data it replaces the value that was
    // read there.
    transferOlderConstraints(kind);
    kind.transfer(sweptCollisionMode, "sweptCollisionMode");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(RigidBody, RigidBody::kClassName);

void registerRigidBodyClass() {
    addClassRecord(RigidBody::kClassId, Component::kClassId, RigidBody::kClassName,
                   static_cast<int32_t>(sizeof(RigidBody)), createRigidBodyObject, false);
}

void registerRigidBodyMessageHandlers() {
    registerMessageHandler(RigidBody::kClassId, kTransformChangedMessage, rigidBodyTransformChanged,
                           kMessageParameterInt);
    registerMessageHandler(RigidBody::kClassId, kRootMotionMessage, rigidBodyRootMotion,
                           kMessageParameterNone);
}

} // namespace vireo
