#include "physics/RigidBody.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "physics-sdk/api/ActorDescriptors.h"
#include "physics-sdk/api/SceneInterfaces.h"
#include "physics/PhysicsModule.h"
#include "physics/PhysicsSdkMath.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

using physicssdk::ActorDescriptor;
using physicssdk::BodyDescriptor;
using physicssdk::PhysicsActor;
using physicssdk::PhysicsScene;

namespace {

// Type-tree node flags of the stored settings and of the constraints field.
constexpr uint32_t kRigidBodySettingMetaFlags = 0x800;
constexpr uint32_t kRigidBodyConstraintsMetaFlags = 0x400001;

// The solver passes a new body's actor takes.
constexpr uint32_t kRigidBodySolverPassCount = 6;

Object* createRigidBodyObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(RigidBody, label, label, mode);
}

// A loaded resistance that is negative or not a number would make the SDK refuse the body.
float rigidBodyValidResistance(float value) {
    return value >= 0.0f ? value : 0.0f;
}

} // namespace

uint16_t actorGroupForMessageInterest(uint32_t interestBits) {
    if ((interestBits & kEntityFlagReceivesContactStay) != 0) {
        return kActorGroupContactStay;
    }
    if ((interestBits & kEntityFlagReceivesContactStartEnd) != 0) {
        return kActorGroupContactStartEnd;
    }
    return kActorGroupNoContacts;
}

RigidBody::RigidBody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {
    depthNode.owner = this;
}

RigidBody::~RigidBody() {
    releaseActor(false);
    depthNode.unlink();
}

void RigidBody::reset() {
    Component::reset();
    mass = kRigidBodyDefaultMass;
    linearResistance = 0.0f;
    angularResistance = kRigidBodyDefaultAngularResistance;
    automaticMass = 1;
    gravityEnabled = 1;
    isKinematicFlag = 0;
    constraints = 0;
    sweptCollisionMode = kSweptCollisionDiscrete;
    interpolation = kRigidBodyInterpolationNone;
    drivenByTransform = 0;
}

void RigidBody::validate() {
    validateOwnerLink();
    if (!(mass > kRigidBodyMinimumMass) || !std::isfinite(mass)) {
        mass = kRigidBodyDefaultMass;
    }
    linearResistance = rigidBodyValidResistance(linearResistance);
    angularResistance = rigidBodyValidResistance(angularResistance);
    constraints &= static_cast<int32_t>(kBodyConstraintMask);
}

uint32_t RigidBody::getEntityFlags() const {
    return kEntityFlagReceivesTransformChanges;
}

Transform* RigidBody::getTransform() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// ---- the actor ----

void RigidBody::fillBodyDescriptor(BodyDescriptor& body) const {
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
    body.flags = physicssdk::kBodyDescriptorDefaultFlags;
    if (gravityEnabled == 0) {
        body.flags |= kBodyFlagGravityOff;
    }
    if (isKinematicFlag != 0) {
        body.flags |= kBodyFlagKinematic;
    }
    body.flags |= static_cast<uint32_t>(constraints) & kBodyConstraintMask;
    body.solverPassCount = kRigidBodySolverPassCount;
    body.reportThreshold = physicssdk::kLargeBound;
}

PhysicsScene* RigidBody::sceneOfActor() const {
    return inMainScene != 0 ? getMainPhysicsScene() : getInactiveBodyScene();
}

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
    if (actor != nullptr) {
        // A move between the scenes keeps velocities, sleep values and mass properties.
        actor->saveBodyToDescriptor(body);
        releaseActor(true);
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
}

void RigidBody::releaseActor(bool reattachColliders) {
    (void)reattachColliders;
    if (actor != nullptr) {
        if (PhysicsScene* scene = sceneOfActor()) {
            scene->releaseActor(actor);
        }
        actor = nullptr;
    }
    inMainScene = 0;
    updateInterpolationRecord();
    appliedSweptCollisionMode = sweptCollisionMode;
    depthNode.unlink();
}

void RigidBody::setMessageInterest(uint32_t interestBits) {
    if (actor != nullptr) {
        actor->setActorGroup(actorGroupForMessageInterest(interestBits));
    }
}

void RigidBody::updateInterpolationRecord() {
    PhysicsManager* manager = getPhysicsManager();
    if (interpolation != kRigidBodyInterpolationNone && inMainScene != 0 && actor != nullptr &&
        manager != nullptr) {
        if (interpolationRecord == nullptr) {
            interpolationRecord = VIREO_NEW(InterpolationRecord, kMemLabelPhysicsSdk);
            interpolationRecord->owner = this;
        }
        if (!interpolationRecord->isLinked()) {
            interpolationRecord->insertAfter(manager->getInterpolatedBodies());
        }
        return;
    }
    if (interpolationRecord != nullptr) {
        interpolationRecord->unlink();
        VIREO_DELETE(interpolationRecord, kMemLabelPhysicsSdk);
        interpolationRecord = nullptr;
    }
}

void RigidBody::updateDepthLink() {
    depthNode.unlink();
    PhysicsManager* manager = getPhysicsManager();
    Transform* transform = getTransform();
    if (inMainScene == 0 || actor == nullptr || manager == nullptr || transform == nullptr) {
        return;
    }
    manager->linkBodyAtDepth(transform->getDepth(), depthNode);
}

// ---- life cycle ----

void RigidBody::awake(int32_t mode) {
    Component::awake(mode);
    createActor(isOwnerActive());
    updateInterpolationRecord();
    updateDepthLink();
}

void RigidBody::onDeactivate(int32_t mode) {
    if (mode != kDeactivateEntityDestroyed) {
        createActor(false);
    }
    depthNode.unlink();
}

// ---- transfers and registration ----

template <typename Kind> void RigidBody::transfer(Kind& kind) {
    Component::transfer(kind);
    kind.setVersion(kTransferVersion);
    kind.transfer(mass, "mass", kRigidBodySettingMetaFlags);
    kind.transfer(linearResistance, "linearResistance", kRigidBodySettingMetaFlags);
    kind.transfer(angularResistance, "angularResistance", kRigidBodySettingMetaFlags);
    kind.transfer(gravityEnabled, "gravityEnabled", kRigidBodySettingMetaFlags);
    kind.transfer(isKinematicFlag, "isKinematic");
    kind.transfer(interpolation, "interpolation");
    kind.align();
    kind.transfer(constraints, "constraints", kRigidBodyConstraintsMetaFlags);
    kind.transfer(sweptCollisionMode, "sweptCollisionMode");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(RigidBody, RigidBody::kClassName);

void registerRigidBodyClass() {
    addClassRecord(RigidBody::kClassId, Component::kClassId, RigidBody::kClassName,
                   static_cast<int32_t>(sizeof(RigidBody)), createRigidBodyObject, false);
}

void registerRigidBodyMessageHandlers() {}

} // namespace vireo
