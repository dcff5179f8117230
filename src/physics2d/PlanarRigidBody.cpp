/*
 * Ties an entity's Transform to a Box2D body and keeps the stored settings and the live body in
 * step. The body exists from awake or createBody until destroyBody or the destructor; setters
 * store their value and forward it when there is a body. Two movers, for position and angle,
 * replace the live velocity and damping for a while and park the real velocity in poseHistory, so
 * velocity getters, setters and damping setters look at the pending flags first. Mass, centre and
 * inertia go through updateMassData, which has to run again after Box2D calls that recompute mass
 * from the fixtures.
 */
#include "physics2d/PlanarRigidBody.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarJointBase.h"
#include "physics2d/PlanarPhysicsConstants.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "world/RootMotionMessage.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/components/EntityQueries.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

b2Vec2 rigidBodyVec(const Vector2& v) {
    return b2Vec2(v.x, v.y);
}

Vector2 rigidBodyVector(const b2Vec2& v) {
    return {v.x, v.y};
}

float rigidBodyClampValue(float value) {
    return std::clamp(value, kPhysicsValueMin, kPhysicsValueMax);
}

float rigidBodyFixedDelta() {
    // Without a time manager the step is 0, which moveToPosition and moveToAngle take as a reason
    // to do nothing rather than divide by it.
    const TimeManager* time = getTimeManager();
    return time != nullptr ? time->getFixedDeltaTime() : 0.0f;
}

Vector3 rigidBodyRotate(const Quaternion& q, const Vector3& v) {
    // The columns are the rotated axes, so weighting them by the components of v gives the rotated
    // vector.
    Vector3 columns[3];
    quaternionToMatrix3x3(q, columns);
    return columns[0] * v.x + columns[1] * v.y + columns[2] * v.z;
}

int rigidBodyTransformChanged(Object* component, int, MessageData* data) {
    // Missing data becomes flags of 0, for which onTransformChanged changes nothing on the body.
    static_cast<PlanarRigidBody*>(component)->onTransformChanged(
        data != nullptr ? static_cast<uint32_t>(data->getInt()) : 0u);
    return 1;
}

int rigidBodyRootMotion(Object* component, int, MessageData* data) {
    // The message value carries the record's address. The record is passed on by reference so that
    // the consumed mark reaches whoever else reads it.
    if (data != nullptr && data->value != 0) {
        static_cast<PlanarRigidBody*>(component)->onRootMotion(
            *reinterpret_cast<RootMotionRecord*>(data->value));
    }
    return 1;
}

Object* createPlanarRigidBodyObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PlanarRigidBody, label, label, mode);
}

} // namespace

float planarAngleOfRotation(const Quaternion& rotation) {
    // A half turn about an axis in the plane leaves z and w both zero, where atan2 would give 0 whatever
    // the turn: the turn is then the angle of that axis, read as a flip about x followed by the turn.
    if (rotation.z == 0.0f && rotation.w == 0.0f) {
        return 2.0f * std::atan2(rotation.y, rotation.x);
    }
    // The result lies between -2π and 2π, not within one turn. A quarter turn has z = w = 0.7071
    // and gives π/2; the same rotation with all signs flipped gives -3π/2, a whole turn away.
    return 2.0f * std::atan2(rotation.z, rotation.w);
}

Quaternion planarRotationAboutZ(float radians) {
    // A quaternion holds half the angle: π/2 gives z = w = 0.7071, which planarAngleOfRotation
    // turns back into π/2.
    return {0.0f, 0.0f, std::sin(radians * 0.5f), std::cos(radians * 0.5f)};
}

PlanarRigidBody::PlanarRigidBody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {
    // The nodes carry a pointer back to this component, so that code walking a list can get from a
    // node to its body.
    depthListNode.owner = this;
    poseHistory.listNode.owner = this;
}

PlanarRigidBody::~PlanarRigidBody() {
    // If the Box2D world is already gone, its bodies went with it, and the pointer must not be
    // used any more.
    if (body != nullptr && getPlanarB2World() != nullptr) {
        // Destroyed without a deactivation: the colliders let go of their fixtures before Box2D frees them
        // with the body.
        for (PlanarColliderBase* collider : collectColliders()) {
            collider->destroyShapes(false);
        }
        // Box2D would free the joints with the body behind their components' backs.
        releaseJoints(true);
        if (PlanarPhysicsWorld* world = getPlanarPhysicsWorld()) {
            world->forgetContactsOfBody(*this);
        }
        getPlanarB2World()->DestroyBody(body);
    }
    body = nullptr;
    if (PlanarPhysicsWorld* world = getPlanarPhysicsWorld()) {
        world->removeBody(*this);
    }
    // The nodes are members, so they have to leave their lists before this memory is freed.
    depthListNode.unlink();
    poseHistory.listNode.unlink();
}

void PlanarRigidBody::reset() {
    Component::reset();
    mass = 1.0f;
    linearDamping = 0.0f;
    angularDamping = kDefaultAngularDamping;
    gravityScale = 1.0f;
    fixedRotation = false;
    kinematic = false;
    interpolationMode = kPlanarInterpolationNone;
    sleepMode = kPlanarSleepStartAwake;
    continuousCollisionMode = kPlanarCollisionDiscrete;
}

void PlanarRigidBody::checkConsistency() {
    validateOwnerLink();
    // The lower bound is above zero because Box2D replaces a mass of zero by 1, which would then
    // disagree with the stored value.
    mass = std::clamp(mass, kPhysicsEpsilon, kPhysicsValueMax);
    linearDamping = std::clamp(linearDamping, 0.0f, kPhysicsValueMax);
    angularDamping = std::clamp(angularDamping, 0.0f, kPhysicsValueMax);
    gravityScale = rigidBodyClampValue(gravityScale);
    // A stored mode beyond the last known one falls back to the default instead of being clamped
    // to its nearest neighbour.
    if (interpolationMode > kPlanarInterpolationExtrapolate) {
        interpolationMode = kPlanarInterpolationNone;
    }
    if (sleepMode > kPlanarSleepStartAsleep) {
        sleepMode = kPlanarSleepStartAwake;
    }
    if (continuousCollisionMode > kPlanarCollisionContinuous) {
        continuousCollisionMode = kPlanarCollisionDiscrete;
    }
}

uint32_t PlanarRigidBody::getEntityFlags() const {
    return kEntityFlagReceivesTransformChanges;
}

// ---- the Box2D body ----

void PlanarRigidBody::createBody() {
    b2World* world = getPlanarB2World();
    // Calling this twice is harmless: an existing body is kept. Without a Box2D world the
    // component stays without a body, and the setters then only store their values.
    if (body != nullptr || world == nullptr) {
        return;
    }
    b2BodyDef def;
    def.type = kinematic ? b2_kinematicBody : b2_dynamicBody;
    Transform* transform = getTransform();
    // With an inactive owner or no transform, the body starts at Box2D's default pose, the origin
    // with angle 0.
    if (transform != nullptr && isOwnerActive()) {
        transform->getWorldPositionAndRotation(poseHistory.poseOnTransform.position,
                                               poseHistory.poseOnTransform.rotation);
        def.position.Set(poseHistory.poseOnTransform.position.x, poseHistory.poseOnTransform.position.y);
        def.angle = planarAngleOfRotation(poseHistory.poseOnTransform.rotation);
    }
    def.linearDamping = linearDamping;
    def.angularDamping = angularDamping;
    def.allowSleep = sleepMode != kPlanarSleepNever;
    def.awake = sleepMode != kPlanarSleepStartAsleep;
    def.fixedRotation = fixedRotation;
    def.bullet = continuousCollisionMode == kPlanarCollisionContinuous;
    def.enabled = true;
    // Leads from the Box2D body back to this component. The address must stay valid as long as the
    // body lives, which is why the destructor destroys the body.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.gravityScale = gravityScale;
    body = world->CreateBody(&def);
    // The new body has no fixtures yet, so this gives it the stored mass, a centre at the origin
    // unless a custom one is set, and a fallback inertia.
    updateMassData();
    // There is no earlier step to blend from, so interpolation has to start afresh.
    poseHistory.previousPoseValid = false;
    if (PlanarPhysicsWorld* planarWorld = getPlanarPhysicsWorld()) {
        planarWorld->addBody(*this);
    }
}

DynamicArray<PlanarColliderBase*> PlanarRigidBody::collectColliders() const {
    // Returns a snapshot, because destroying or recreating shapes changes the fixture list being
    // walked here. The body must exist. A collider with several fixtures, such as a polygon cut
    // into convex pieces, appears once.
    DynamicArray<PlanarColliderBase*> colliders(kMemLabelPlanarPhysics);
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
        auto* collider = reinterpret_cast<PlanarColliderBase*>(fixture->GetUserData().pointer);
        if (collider != nullptr &&
            std::find(colliders.begin(), colliders.end(), collider) == colliders.end()) {
            colliders.pushBack(collider);
        }
    }
    return colliders;
}

void PlanarRigidBody::releaseJoints(bool forgetReference) {
    b2JointEdge* edge = body != nullptr ? body->GetJointList() : nullptr;
    while (edge != nullptr) {
        // The edge goes with its joint: step past it first.
        b2JointEdge* next = edge->next;
        if (PlanarJointBase* joint = planarJointOfBox2DJoint(edge->joint)) {
            joint->destroyJoint(forgetReference);
        }
        edge = next;
    }
}

void PlanarRigidBody::refreshJoints() {
    const bool forgetReference = !isGameRunning();
    DynamicArray<PlanarJointBase*> joints(kMemLabelPlanarPhysics);
    for (b2JointEdge* edge = body != nullptr ? body->GetJointList() : nullptr; edge != nullptr;
         edge = edge->next) {
        if (PlanarJointBase* joint = planarJointOfBox2DJoint(edge->joint)) {
            joints.pushBack(joint);
        }
    }
    // Re-creating changes the joint list: the components are collected first.
    for (PlanarJointBase* joint : joints) {
        joint->recreateJoint(forgetReference);
    }
}

void PlanarRigidBody::destroyBody(int32_t mode) {
    // The order below matters: joints and colliders let go first, then the world forgets the
    // contacts, and only then is the body destroyed. Box2D frees attached joints and fixtures
    // along with a body, which would leave the components with dangling pointers.
    if (body == nullptr) {
        return;
    }
    // The joints drop their reference only when this component or its entity is going away for
    // good, not on a plain deactivation.
    releaseJoints(mode == kDeactivateComponentDestroyed || mode == kDeactivateEntityDestroyed);
    const bool ownerActive = isOwnerActive();
    for (PlanarColliderBase* collider : collectColliders()) {
        if (ownerActive) {
            // The colliders move to the next body up the hierarchy, or to the ground body.
            collider->recreateShapes(true, this);
        } else {
            collider->destroyShapes(false);
        }
    }
    PlanarPhysicsWorld* world = getPlanarPhysicsWorld();
    if (world != nullptr) {
        world->forgetContactsOfBody(*this);
    }
    if (getPlanarB2World() != nullptr) {
        getPlanarB2World()->DestroyBody(body);
    }
    // Cleared before removeBody, so nothing called from there can reach the freed body.
    body = nullptr;
    if (world != nullptr) {
        world->removeBody(*this);
    }
}

void PlanarRigidBody::updateMassData() {
    // Box2D ignores mass data on bodies that are not dynamic. setKinematic therefore calls this
    // again after changing the type.
    if (body == nullptr || body->GetType() != b2_dynamicBody) {
        return;
    }
    float total = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    float inertia = 0.0f;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
        const auto* collider = reinterpret_cast<const PlanarColliderBase*>(fixture->GetUserData().pointer);
        // Triggers and shapes without density add neither mass nor inertia, and so do not shift
        // the centre either.
        if (fixture->GetDensity() == 0.0f || (collider != nullptr && collider->isTrigger())) {
            continue;
        }
        b2MassData shapeMass;
        // ComputeMass gives the inertia about the body origin, so the values of several shapes can
        // simply be added. The centre is summed weighted by mass and divided by the total
        // afterwards.
        fixture->GetShape()->ComputeMass(&shapeMass, fixture->GetDensity());
        total += shapeMass.mass;
        centre += shapeMass.mass * shapeMass.center;
        inertia += shapeMass.I;
    }
    if (total > 0.0f) {
        centre *= 1.0f / total;
    } else {
        // With no contributing shape the total becomes 1 and the centre the origin, which avoids
        // dividing by zero.
        total = 1.0f;
        centre.SetZero();
    }
    b2MassData data;
    // The stored mass always wins over the one computed from the shapes. Those only decide how the
    // mass is spread, that is the centre and the inertia.
    data.mass = mass;
    data.center = useCustomCenterOfMass ? rigidBodyVec(customCenterOfMass) : centre;
    if (fixedRotation) {
        data.I = 0.0f;
    } else {
        float centralInertia;
        if (inertia > 0.0f) {
            // The parallel axis theorem moves the inertia to the shapes' centre, and the ratio
            // scales it to the stored mass. Shapes with total 2, centre (1, 0) and inertia 5 leave
            // 5 - 2 = 3 about the centre; a stored mass of 4 doubles that to 6.
            const float moved = inertia - total * b2Dot(centre, centre);
            centralInertia = useCustomInertia ? customInertia : moved * (mass / total);
        } else {
            centralInertia = useCustomInertia ? customInertia : 1.0f;
        }
        // Box2D takes the inertia about the body origin and moves it to the centre itself.
        data.I = centralInertia + mass * b2Dot(data.center, data.center);
    }
    body->SetMassData(&data);
}

// ---- message handlers ----

bool PlanarRigidBody::transformMovedSinceSync(const Vector3& worldPosition) const {
    // Without interpolation, or without a valid earlier pose, each reported position change counts
    // as a move.
    if (!poseHistory.previousPoseValid || interpolationMode != kPlanarInterpolationInterpolate) {
        return true;
    }
    // An interpolated transform is compared with the pose last put on it, so that this pose coming
    // back is not taken for a move. Depth is ignored. The negated form makes a NaN coordinate
    // count as moved.
    return !(std::fabs(worldPosition.x - poseHistory.poseOnTransform.position.x) < kPhysicsEpsilon &&
             std::fabs(worldPosition.y - poseHistory.poseOnTransform.position.y) < kPhysicsEpsilon);
}

void PlanarRigidBody::onTransformChanged(uint32_t flags) {
    if (body == nullptr) {
        return;
    }
    PlanarPhysicsWorld* world = getPlanarPhysicsWorld();
    // While these messages are switched off, a body writing its own transform, or one that is
    // dynamic and awake, ignores the change. Otherwise the written pose would come back as a
    // teleport. Kinematic and sleeping bodies still follow.
    const bool duringWriteBack = world != nullptr && !world->areColliderTransformMessagesEnabled();
    if (duringWriteBack &&
        (poseHistory.writingTransform || (body->GetType() == b2_dynamicBody && body->IsAwake()))) {
        return;
    }
    if ((flags & kTransformChangedParent) != 0 && world != nullptr) {
        world->addBody(*this);
    }
    const bool positionChanged = (flags & kTransformChangedPosition) != 0;
    const bool rotationChanged = (flags & kTransformChangedRotation) != 0;
    const bool scaleChanged = (flags & kTransformChangedScale) != 0;
    if (!positionChanged && !rotationChanged) {
        if (scaleChanged && !duringWriteBack) {
            // The joints scale their anchors anew.
            refreshJoints();
        }
        return;
    }
    Transform* transform = getTransform();
    if (transform == nullptr) {
        return;
    }
    Vector3 position;
    Quaternion rotation;
    transform->getWorldPositionAndRotation(position, rotation);
    // Has to be worked out before poseOnTransform is overwritten, since the comparison reads the
    // old pose.
    const bool moved = positionChanged && transformMovedSinceSync(position);
    poseHistory.poseOnTransform = {position, rotation};
    // An unchanged part comes from the body, not from the transform, which may show an
    // interpolated pose that lags behind the simulation.
    const b2Vec2 target = positionChanged ? b2Vec2(position.x, position.y) : body->GetPosition();
    const float angle = rotationChanged ? planarAngleOfRotation(rotation) : body->GetAngle();
    if (moved || rotationChanged) {
        body->SetTransform(target, angle);
        body->SetAwake(true);
        poseHistory.poseAfterStep = {position, rotation};
    }
    // A change from outside the write-back overrides pending moves: finishing them brings back the
    // parked velocity and the stored damping. The joints are then rebuilt for the new pose.
    if (!duringWriteBack) {
        if (moved) {
            poseHistory.previousPoseValid = false;
        }
        if (positionChanged) {
            finishMoveToPosition();
        }
        if (rotationChanged) {
            finishMoveToAngle();
        }
        refreshJoints();
    }
}

void PlanarRigidBody::onRootMotion(RootMotionRecord& record) {
    // The first taker marks the record as consumed, so the same motion is not applied twice.
    if (body == nullptr || record.consumed != 0) {
        return;
    }
    // A kinematic body takes the step as a direct displacement, since forces and gravity do not
    // act on it.
    if (body->GetType() == b2_kinematicBody) {
        const b2Vec2 position = body->GetPosition();
        teleport({position.x + record.deltaPosition.x, position.y + record.deltaPosition.y},
                 planarAngleOfRotation(record.rotation));
    } else {
        Transform* transform = getTransform();
        const Quaternion r = transform != nullptr ? transform->getWorldRotation() : kQuaternionIdentity;
        const Quaternion inverse = conjugateQuaternion(r);
        const Vector2 velocity = getVelocity();
        const TimeManager* time = getTimeManager();
        const float inverseDelta = time != nullptr ? time->getInverseDeltaTime() : 0.0f;
        // Velocity and step are compared in the entity's own frame, so that the blend below works
        // along its local up axis even when it is tilted.
        const Vector3 localVelocity = rigidBodyRotate(inverse, {velocity.x, velocity.y, 0.0f});
        Vector3 localDelta = rigidBodyRotate(inverse, record.deltaPosition * inverseDelta);
        // The weight decides who controls the vertical motion: 0 takes it from the animation, 1
        // keeps the body's own. With weight 0.25, an animated 4 and a current -2, the result is
        // 0.75 · 4 + 0.25 · -2 = 2.5.
        localDelta.y = (1.0f - record.gravityWeight) * localDelta.y + record.gravityWeight * localVelocity.y;
        const PlanarPhysicsSettings* settings = getPlanarPhysicsSettings();
        if (gravityScale > 0.0f && settings != nullptr) {
            // Cancels that share of gravity in every fixed step until the frame ends: a force applied here
            // would pile up over frames without a fixed step.
            const float share = -(1.0f - record.gravityWeight) * mass * gravityScale;
            pendingAntiGravity = {share * settings->getGravity().x, share * settings->getGravity().y};
            if (PlanarPhysicsWorld* world = getPlanarPhysicsWorld()) {
                world->requestAntiGravity(*this);
            }
        }
        const Vector3 worldDelta = rigidBodyRotate(r, localDelta);
        body->SetLinearVelocity(b2Vec2(worldDelta.x, worldDelta.y));
        // Goes through the mover instead of setting the angle, so the body turns during the next
        // step and its own angular velocity is parked meanwhile.
        moveToAngle(planarAngleOfRotation(record.rotation) * kPlanarRadiansToDegrees);
    }
    body->SetAwake(true);
    record.consumed = 1;
}

void PlanarRigidBody::applyPendingAntiGravity() {
    // The stored force is kept after use, so several fixed steps in one frame each apply it;
    // clearPendingAntiGravity ends it.
    if (body != nullptr && body->GetType() == b2_dynamicBody) {
        body->ApplyForceToCenter(rigidBodyVec(pendingAntiGravity), true);
    }
}

void PlanarRigidBody::clearPendingAntiGravity() {
    pendingAntiGravity = {0.0f, 0.0f};
}

// ---- poses and velocities ----

void PlanarRigidBody::teleport(const Vector2& position, float radians) {
    // Moves the body at once, without sweeping for collisions on the way. The body must exist, and
    // waking it, ending pending moves and resetting interpolation are left to the callers.
    body->SetTransform(rigidBodyVec(position), radians);
}

Vector2 PlanarRigidBody::getPosition() {
    if (body != nullptr) {
        return rigidBodyVector(body->GetPosition());
    }
    Transform* transform = getTransform();
    if (transform == nullptr) {
        return {0.0f, 0.0f};
    }
    const Vector3 position = transform->getWorldPosition();
    return {position.x, position.y};
}

void PlanarRigidBody::setPosition(const Vector2& position) {
    if (body == nullptr) {
        return;
    }
    teleport({rigidBodyClampValue(position.x), rigidBodyClampValue(position.y)}, body->GetAngle());
    body->SetAwake(true);
    // A pending move aimed at its target from the old position, so it is ended here. Clearing
    // previousPoseValid keeps interpolation from sliding across the jump.
    finishMoveToPosition();
    poseHistory.previousPoseValid = false;
}

float PlanarRigidBody::getRotation() {
    if (body != nullptr) {
        // Box2D does not wrap the angle, so after many turns this can lie well beyond 360. The
        // fallback from the transform cannot count turns.
        return body->GetAngle() * kPlanarRadiansToDegrees;
    }
    Transform* transform = getTransform();
    return transform != nullptr
               ? planarAngleOfRotation(transform->getWorldRotation()) * kPlanarRadiansToDegrees
               : 0.0f;
}

void PlanarRigidBody::setRotation(float degrees) {
    if (body == nullptr) {
        return;
    }
    teleport(rigidBodyVector(body->GetPosition()), rigidBodyClampValue(degrees) * kPlanarDegreesToRadians);
    body->SetAwake(true);
    finishMoveToAngle();
    poseHistory.previousPoseValid = false;
}

void PlanarRigidBody::moveToPosition(const Vector2& target) {
    const float dt = rigidBodyFixedDelta();
    if (body == nullptr || !(dt > 0.0f)) {
        return;
    }
    const b2Vec2 position = body->GetPosition();
    // The velocity that covers the distance in one fixed step: from x = 1 to x = 2 with a step of
    // 0.02 it is 50 units per second.
    const b2Vec2 velocity((target.x - position.x) / dt, (target.y - position.y) / dt);
    // Saved on the first call only. A second call before the move is finished would otherwise save
    // the temporary velocity as the real one.
    if (!poseHistory.moveToPositionPending) {
        poseHistory.savedLinearVelocity = rigidBodyVector(body->GetLinearVelocity());
    }
    body->SetLinearVelocity(velocity);
    body->SetAwake(true);
    // Damping would make the body fall short of the target. finishMoveToPosition puts the stored
    // value back.
    body->SetLinearDamping(0.0f);
    poseHistory.moveToPositionPending = true;
}

void PlanarRigidBody::finishMoveToPosition() {
    if (!poseHistory.moveToPositionPending || body == nullptr) {
        return;
    }
    // Cleared first, so that from here on the getters and setters address the live velocity again.
    poseHistory.moveToPositionPending = false;
    if (body->GetType() != b2_staticBody) {
        const b2Vec2 saved = rigidBodyVec(poseHistory.savedLinearVelocity);
        body->SetLinearVelocity(saved);
        if (saved.x != 0.0f || saved.y != 0.0f) {
            body->SetAwake(true);
        }
    }
    body->SetLinearDamping(linearDamping);
}

void PlanarRigidBody::moveToAngle(float degrees) {
    const float dt = rigidBodyFixedDelta();
    if (body == nullptr || !(dt > 0.0f)) {
        return;
    }
    const float difference = degrees * kPlanarDegreesToRadians - body->GetAngle();
    // Sine and cosine fold the difference into the shorter way round. From 10 to 350 degrees the
    // difference of 340 becomes -20, and a step of 0.02 makes that -1000 degrees per second, held
    // here in radians.
    const float turn = std::atan2(std::sin(difference), std::cos(difference)) / dt;
    if (!poseHistory.moveToAnglePending) {
        poseHistory.savedAngularVelocity = body->GetAngularVelocity();
    }
    if (body->GetType() != b2_staticBody) {
        if (turn * turn > 0.0f) {
            body->SetAwake(true);
        }
        body->SetAngularVelocity(turn);
    }
    body->SetAngularDamping(0.0f);
    poseHistory.moveToAnglePending = true;
}

void PlanarRigidBody::finishMoveToAngle() {
    if (!poseHistory.moveToAnglePending || body == nullptr) {
        return;
    }
    poseHistory.moveToAnglePending = false;
    if (body->GetType() != b2_staticBody) {
        const float saved = poseHistory.savedAngularVelocity;
        if (saved * saved > 0.0f) {
            body->SetAwake(true);
        }
        body->SetAngularVelocity(saved);
    }
    // The stored damping is read now rather than saved at the start, so a setAngularDamping call
    // made during the move takes effect here.
    body->SetAngularDamping(angularDamping);
}

Vector2 PlanarRigidBody::getVelocity() const {
    // During a move the live velocity is only the means of reaching the target, so callers get the
    // body's own parked one.
    if (poseHistory.moveToPositionPending) {
        return poseHistory.savedLinearVelocity;
    }
    return body != nullptr ? rigidBodyVector(body->GetLinearVelocity()) : Vector2{0.0f, 0.0f};
}

void PlanarRigidBody::setVelocity(const Vector2& velocity) {
    if (poseHistory.moveToPositionPending) {
        // Writing to the body would divert the pending move. The new value takes effect when
        // finishMoveToPosition restores it.
        poseHistory.savedLinearVelocity = velocity;
        return;
    }
    if (body != nullptr && body->GetType() != b2_staticBody) {
        body->SetLinearVelocity(rigidBodyVec(velocity));
    }
}

float PlanarRigidBody::getAngularVelocity() const {
    // Degrees per second, as the operation promises (Box2D and the saved value are in radians).
    if (poseHistory.moveToAnglePending) {
        return poseHistory.savedAngularVelocity * kPlanarRadiansToDegrees;
    }
    return body != nullptr ? body->GetAngularVelocity() * kPlanarRadiansToDegrees : 0.0f;
}

void PlanarRigidBody::setAngularVelocity(float degreesPerSecond) {
    const float radians = degreesPerSecond * kPlanarDegreesToRadians;
    if (poseHistory.moveToAnglePending) {
        poseHistory.savedAngularVelocity = radians;
        return;
    }
    if (body != nullptr && body->GetType() != b2_staticBody) {
        if (radians * radians > 0.0f) {
            body->SetAwake(true);
        }
        body->SetAngularVelocity(radians);
    }
}

// ---- mass ----

void PlanarRigidBody::setMass(float value) {
    mass = std::clamp(value, kPhysicsEpsilon, kPhysicsValueMax);
    updateMassData();
}

Vector2 PlanarRigidBody::getCenterOfMass() const {
    // In the body's local frame; getWorldCenterOfMass gives the same point in world coordinates.
    return body != nullptr ? rigidBodyVector(body->GetLocalCenter()) : Vector2{0.0f, 0.0f};
}

void PlanarRigidBody::setCenterOfMass(const Vector2& centre) {
    // Without a body the value is dropped, not kept for a later one. Once set, the custom centre
    // replaces the one computed from the shapes on each mass update.
    if (body == nullptr) {
        return;
    }
    customCenterOfMass = centre;
    useCustomCenterOfMass = true;
    updateMassData();
}

Vector2 PlanarRigidBody::getWorldCenterOfMass() const {
    return body != nullptr ? rigidBodyVector(body->GetWorldCenter()) : Vector2{0.0f, 0.0f};
}

float PlanarRigidBody::getInertia() const {
    if (body == nullptr) {
        return 0.0f;
    }
    // The custom value is reported as it was set, even while a fixed rotation gives the body no
    // inertia.
    if (useCustomInertia) {
        return customInertia;
    }
    // Box2D reports the inertia about the origin: the centre's share is taken off again.
    return body->GetInertia() - body->GetMass() * b2Dot(body->GetLocalCenter(), body->GetLocalCenter());
}

void PlanarRigidBody::setInertia(float value) {
    if (body == nullptr) {
        return;
    }
    customInertia = std::clamp(value, kPhysicsEpsilon, kPhysicsValueMax);
    useCustomInertia = true;
    updateMassData();
}

// ---- stored settings ----

void PlanarRigidBody::setLinearDamping(float value) {
    linearDamping = std::clamp(value, 0.0f, kPhysicsValueMax);
    // During a move the live damping must stay 0; the finish call applies the value stored here.
    if (body != nullptr && !poseHistory.moveToPositionPending) {
        body->SetLinearDamping(linearDamping);
    }
}

void PlanarRigidBody::setAngularDamping(float value) {
    angularDamping = std::clamp(value, 0.0f, kPhysicsValueMax);
    if (body != nullptr && !poseHistory.moveToAnglePending) {
        body->SetAngularDamping(angularDamping);
    }
}

void PlanarRigidBody::setGravityScale(float value) {
    gravityScale = rigidBodyClampValue(value);
    if (body != nullptr) {
        body->SetGravityScale(gravityScale);
        // A sleeping body would not notice the new gravity. With a scale of 0 there is nothing new
        // to react to, so it may sleep on.
        if (gravityScale != 0.0f) {
            body->SetAwake(true);
        }
    }
}

void PlanarRigidBody::setKinematic(bool value) {
    kinematic = value;
    if (body == nullptr) {
        return;
    }
    body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    // SetType makes Box2D recompute the mass from the fixtures, so the stored mass has to be
    // applied again.
    updateMassData();
    body->SetAwake(true);
    if (kinematic) {
        if (poseHistory.moveToPositionPending || poseHistory.moveToAnglePending) {
            // A pending move keeps its live velocity and still arrives. With the parked values
            // cleared, it then finishes with zero velocity.
            poseHistory.savedLinearVelocity = {0.0f, 0.0f};
            poseHistory.savedAngularVelocity = 0.0f;
        } else {
            body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            body->SetAngularVelocity(0.0f);
        }
    }
}

void PlanarRigidBody::setFixedRotation(bool value) {
    fixedRotation = value;
    if (body != nullptr) {
        body->SetFixedRotation(value);
        // SetFixedRotation also resets the mass data from the fixtures, which would lose the
        // stored mass and any custom centre or inertia.
        updateMassData();
    }
}

void PlanarRigidBody::setInterpolationMode(uint8_t mode) {
    interpolationMode = mode;
    // The poses recorded under the old mode are not used to blend under the new one.
    poseHistory.previousPoseValid = false;
}

void PlanarRigidBody::setSleepMode(uint8_t mode) {
    sleepMode = mode;
    if (body != nullptr) {
        // Only the question whether the body may sleep reaches a live body. Starting awake or
        // asleep is read in createBody alone.
        body->SetSleepingAllowed(mode != kPlanarSleepNever);
        if (mode == kPlanarSleepNever) {
            body->SetAwake(true);
        }
    }
}

void PlanarRigidBody::setContinuousCollisionMode(uint8_t mode) {
    continuousCollisionMode = mode;
    if (body != nullptr) {
        body->SetBullet(mode == kPlanarCollisionContinuous);
    }
}

// ---- sleeping and activity ----

bool PlanarRigidBody::isSleeping() const {
    return body != nullptr && !body->IsAwake();
}

void PlanarRigidBody::setSleeping(bool sleeping) {
    if (body != nullptr) {
        body->SetAwake(!sleeping);
    }
}

bool PlanarRigidBody::isBodyActive() const {
    return body != nullptr && body->IsEnabled();
}

void PlanarRigidBody::setBodyActive(bool active) {
    if (body != nullptr) {
        // A disabled Box2D body keeps its fixtures and joints but takes no part in collision or
        // simulation.
        body->SetEnabled(active);
    }
}

// ---- forces ----

void PlanarRigidBody::applyForce(const Vector2& force, int32_t mode) {
    if (body == nullptr || body->GetType() != b2_dynamicBody) {
        return;
    }
    // Any mode other than force counts as an impulse. A force acts over the next step, while an
    // impulse changes the velocity at once. Both wake the body.
    if (mode == kPlanarForceModeForce) {
        body->ApplyForceToCenter(rigidBodyVec(force), true);
    } else {
        body->ApplyLinearImpulseToCenter(rigidBodyVec(force), true);
    }
}

void PlanarRigidBody::applyLocalForce(const Vector2& force, int32_t mode) {
    if (body == nullptr) {
        return;
    }
    // Only the direction is rotated by the body's angle; the length stays the same. The check for
    // a dynamic body is left to applyForce.
    applyForce(rigidBodyVector(body->GetWorldVector(rigidBodyVec(force))), mode);
}

void PlanarRigidBody::applyForceAtPoint(const Vector2& force, const Vector2& point, int32_t mode) {
    if (body == nullptr || body->GetType() != b2_dynamicBody) {
        return;
    }
    // The point is in world coordinates. Away from the centre of mass, the force also turns the
    // body.
    if (mode == kPlanarForceModeForce) {
        body->ApplyForce(rigidBodyVec(force), rigidBodyVec(point), true);
    } else {
        body->ApplyLinearImpulse(rigidBodyVec(force), rigidBodyVec(point), true);
    }
}

void PlanarRigidBody::applyTorque(float torque, int32_t mode) {
    if (body == nullptr || body->GetType() != b2_dynamicBody) {
        return;
    }
    if (mode == kPlanarForceModeForce) {
        body->ApplyTorque(torque, true);
    } else {
        body->ApplyAngularImpulse(torque, true);
    }
}

// ---- conversions ----

Vector2 PlanarRigidBody::worldToLocalPoint(const Vector2& point) const {
    // Takes the body's position and angle into account but not the transform's scale, which Box2D
    // does not know.
    return body != nullptr ? rigidBodyVector(body->GetLocalPoint(rigidBodyVec(point))) : Vector2{0.0f, 0.0f};
}

Vector2 PlanarRigidBody::localToWorldPoint(const Vector2& point) const {
    return body != nullptr ? rigidBodyVector(body->GetWorldPoint(rigidBodyVec(point))) : Vector2{0.0f, 0.0f};
}

Vector2 PlanarRigidBody::worldToLocalVector(const Vector2& vector) const {
    return body != nullptr ? rigidBodyVector(body->GetLocalVector(rigidBodyVec(vector)))
                           : Vector2{0.0f, 0.0f};
}

Vector2 PlanarRigidBody::localToWorldVector(const Vector2& vector) const {
    return body != nullptr ? rigidBodyVector(body->GetWorldVector(rigidBodyVec(vector)))
                           : Vector2{0.0f, 0.0f};
}

Vector2 PlanarRigidBody::velocityAtWorldPoint(const Vector2& point) const {
    // Adds the share of the spin to the linear velocity: at 2 radians per second, a point 3 units
    // to the right of the centre of mass gains (0, 6). This reads the live velocity, so unlike
    // getVelocity it includes a pending move.
    return body != nullptr ? rigidBodyVector(body->GetLinearVelocityFromWorldPoint(rigidBodyVec(point)))
                           : Vector2{0.0f, 0.0f};
}

Vector2 PlanarRigidBody::velocityAtLocalPoint(const Vector2& point) const {
    return body != nullptr ? rigidBodyVector(body->GetLinearVelocityFromLocalPoint(rigidBodyVec(point)))
                           : Vector2{0.0f, 0.0f};
}

void PlanarRigidBody::resetAfterInvalidPose() {
    if (body == nullptr) {
        return;
    }
    // Puts the body at rest at the origin, a finite pose the simulation can continue from, and
    // then rebuilds the joints against it.
    teleport({0.0f, 0.0f}, 0.0f);
    body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (body->GetType() != b2_staticBody) {
        body->SetAngularVelocity(0.0f);
    }
    refreshJoints();
}

// ---- awake ----

void PlanarRigidBody::awake(int32_t mode) {
    Component::awake(mode);
    // An inactive owner gets no body here, and repeated calls keep the one already present.
    if (isOwnerActive() && body == nullptr) {
        createBody();
    }
    // Pushes the stored fields into the live body through the setters, which is needed when fields
    // changed while the body already existed. A freshly created body already has most of these
    // values.
    if ((mode & (kAwakeLoadedOnMainThread | kAwakeFieldsCopied)) == 0) {
        mass = std::clamp(mass, kPhysicsEpsilon, kPhysicsValueMax);
        updateMassData();
        setLinearDamping(linearDamping);
        setAngularDamping(angularDamping);
        setGravityScale(gravityScale);
        if (body != nullptr) {
            // Called only on a real difference, because setKinematic also clears the velocities
            // when it makes a body kinematic.
            if ((body->GetType() == b2_kinematicBody) != kinematic) {
                setKinematic(kinematic);
            }
            body->SetFixedRotation(fixedRotation);
            updateMassData();
            body->SetBullet(continuousCollisionMode == kPlanarCollisionContinuous);
            setSleepMode(sleepMode);
        }
        poseHistory.previousPoseValid = false;
    }
    // Copied fields can change what the colliders are attached to, so the enabled ones below this
    // entity build their fixtures again.
    if ((mode & kAwakeFieldsCopied) != 0) {
        DynamicArray<Component*> colliders(kMemLabelPlanarPhysics);
        collectComponentsInHierarchy(getEntity(), false, PlanarColliderBase::kClassId, colliders);
        for (Component* component : colliders) {
            auto* collider = static_cast<PlanarColliderBase*>(component);
            if (collider->isEnabled()) {
                collider->recreateShapes(false, nullptr);
            }
        }
    }
}

// ---- transfers and registration ----

template <typename Kind> void PlanarRigidBody::transfer(Kind& kind) {
    // The order of these calls is the stored order. The one-byte fields come last and align pads
    // after them. The custom centre and inertia are not stored, so they have to be set again after
    // loading.
    Component::transfer(kind);
    kind.transfer(mass, "mass");
    kind.transfer(linearDamping, "linearDamping");
    kind.transfer(angularDamping, "angularDamping");
    kind.transfer(gravityScale, "gravityScale");
    kind.transfer(fixedRotation, "fixedRotation");
    kind.transfer(kinematic, "kinematic");
    kind.transfer(interpolationMode, "interpolationMode");
    kind.transfer(sleepMode, "sleepMode");
    kind.transfer(continuousCollisionMode, "continuousCollisionMode");
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarRigidBody, PlanarRigidBody::kClassName);

PlanarRigidBody* findAttachedRigidBody(Entity* entity, const PlanarRigidBody* excluded) {
    if (entity == nullptr) {
        return nullptr;
    }
    auto* own = static_cast<PlanarRigidBody*>(entity->findComponentByClassId(PlanarRigidBody::kClassId));
    // A body on the entity itself wins over those above it. The excluded one is passed over even
    // if active, which lets colliders look past a body that is being destroyed.
    if (own != nullptr && own != excluded && entity->isActiveInHierarchy()) {
        return own;
    }
    auto* transform = static_cast<Transform*>(entity->getTransform());
    for (Transform* parent = transform != nullptr ? transform->getParent() : nullptr; parent != nullptr;
         parent = parent->getParent()) {
        Entity* parentEntity = parent->getEntity();
        if (parentEntity == nullptr) {
            continue;
        }
        auto* found =
            static_cast<PlanarRigidBody*>(parentEntity->findComponentByClassId(PlanarRigidBody::kClassId));
        // An inactive or excluded body does not end the search; the walk goes on to the next
        // parent. Null at the end means that no body carries the entity.
        if (found != nullptr && found != excluded && parentEntity->isActiveInHierarchy()) {
            return found;
        }
    }
    return nullptr;
}

void registerPlanarRigidBodyClass() {
    addClassRecord(PlanarRigidBody::kClassId, Component::kClassId, PlanarRigidBody::kClassName,
                   static_cast<int32_t>(sizeof(PlanarRigidBody)), createPlanarRigidBodyObject, false);
}

void registerPlanarRigidBodyMessageHandlers() {
    // The flags arrive as the message's int parameter, which the handler reads with getInt.
    registerMessageHandler(PlanarRigidBody::kClassId, kTransformChangedMessage, rigidBodyTransformChanged,
                           kMessageParameterInt);
    registerMessageHandler(PlanarRigidBody::kClassId, kRootMotionMessage, rigidBodyRootMotion,
                           kMessageParameterNone);
}

} // namespace vireo
