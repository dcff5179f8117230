/*
 * Keeps a rigid body's mass, damping, velocities and poses, and passes them to its low-level body.
 * Solver parameters are written through at once when a low-level body exists, while poses and
 * velocities only set dirty marks and queue the body for the scene's flush. The actor pose and the
 * mass pose are tied by massLocalPose: the applyRequestedPose functions go from actor to mass
 * frame, updateActorPose goes back. initFromDescriptor has to run after construction, since the
 * constructor creates no low-level body.
 */
#include "physics-sdk/scenecore/RigidBodyCore.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cmath>
#include <new>

namespace vireo::physicssdk {

namespace {

RigidPose& bodyIdentityPose(RigidPose& pose) {
    return setIdentityPose(pose);
}

Quaternion bodyNormalized(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion has no direction to keep, so it comes back unchanged rather than being
    // divided by zero.
    if (length == 0.0f) {
        return q;
    }
    const float r = 1.0f / length;
    return Quaternion{q.x * r, q.y * r, q.z * r, q.w * r};
}

// The largest distance from centre to a corner of the box.
float bodyBoxReach(const MinMaxBox& box, const Vector3& centre) {
    Vector3 boxCentre;
    Vector3 extents;
    box.centerInto(boxCentre);
    box.extentsInto(extents);
    Vector3 offset;
    boxCentre.subtractInto(offset, centre);
    // By the triangle inequality this sum is at least the distance to each corner, whichever way
    // the offset points. An offset of length 3 with extents (1, 2, 2), whose length is also 3,
    // gives 6.
    return offset.length() + extents.length();
}

} // namespace

// Takes an id from the scene's pool; release() gives it back, the destructor does not. The poses
// start as identity so that composing them is valid before a descriptor is applied.
RigidBodyCore::RigidBodyCore(SceneCore* owner, const BodyCoreDescriptor& descriptor)
    : ActorCore(owner, false, descriptor.forwardedValue), bodyScene(owner),
      forwardedValue(descriptor.forwardedValue), bodyId(owner->bodyIds.take()) {
    bodyIdentityPose(massPose);
    bodyIdentityPose(previousMassPose);
    bodyIdentityPose(massLocalPose);
    bodyIdentityPose(pose);
    bodyIdentityPose(requestedPose);
    worldInverseInertia.setZeroMatrix();
    resetIsland(false);
}

RigidBodyCore::~RigidBodyCore() {
    freeKinematicTarget();
    destroyJointGroup();
}

// ---- creation ----

void RigidBodyCore::countPoseChange() {
    // Called after the pose members have changed. The body's own counter rises even when it has no
    // scene; the scene is told only when there is one.
    ++poseChangeCount;
    if (scene != nullptr) {
        scene->notePlacementChanged();
    }
}

// Besides filling the record, this stores solverIterationCount and pairSetting in the body;
// initFromDescriptor relies on that and does not copy them itself.
void RigidBodyCore::fillLowLevelRecord(const BodyCoreDescriptor& descriptor, LowLevelBodyDescriptor& record) {
    initLowLevelBodyRecord(record);
    record.flags = kLowLevelBodyKindRigid;
    // A kinematic body gets zero inverse mass and inertia, so forces cannot move it in the solver.
    // The descriptor's real values stay in the body's members.
    if ((descriptor.flags & kBodyKinematic) != 0) {
        record.inverseMass = 0.0f;
        record.inverseInertia.setZero();
        record.linearDamping = 0.0f;
        record.angularDamping = 0.0f;
        record.linearSpeedLimit = kBodyLargestFloat;
        record.angularSpeedLimit = kBodyLargestFloat;
        record.linearAcceleration.setZero();
    } else {
        record.inverseMass = descriptor.inverseMass;
        record.inverseInertia = descriptor.inverseInertia;
        record.linearDamping = descriptor.linearDamping;
        record.angularDamping = descriptor.angularDamping;
        record.linearSpeedLimit = kBodyLargestFloat;
        // The descriptor holds the limit squared and the low level takes it plain: 49 becomes 7.
        record.angularSpeedLimit = std::sqrt(descriptor.maxAngularVelocitySq);
        if ((descriptor.flags & kBodyDisableGravity) != 0) {
            record.linearAcceleration.setZero();
        } else {
            record.linearAcceleration = bodyScene->gravity;
        }
    }
    solverIterationCount = descriptor.solverIterationCount;
    pairSetting = descriptor.pairSetting;
    record.iterationCount = static_cast<uint32_t>(descriptor.solverIterationCount);
    record.reportThreshold = descriptor.pairSetting;
}

void RigidBodyCore::initFromDescriptor(const BodyCoreDescriptor& descriptor) {
    prepare();
    // A wake counter of exactly 0 counts as asleep, which agrees with the strict comparison for
    // startsAwake below.
    createdAsleep = descriptor.wakeCounter <= 0.0f ? 1 : 0;
    linearVelocity = requestedLinearVelocity = descriptor.linearVelocity;
    angularVelocity = requestedAngularVelocity = descriptor.angularVelocity;
    inverseMass = descriptor.inverseMass;
    inverseInertia = descriptor.inverseInertia;
    sleepEnergyThreshold = descriptor.sleepEnergyThreshold;
    sleepDamping = descriptor.sleepDamping;
    linearDamping = descriptor.linearDamping;
    angularDamping = descriptor.angularDamping;
    maxAngularVelocitySq = descriptor.maxAngularVelocitySq;
    setActorGroup(descriptor.actorGroup);

    LowLevelBodyDescriptor record;
    fillLowLevelRecord(descriptor, record);
    lowLevelBody = createLowLevelBody(bodyScene->lowLevelContext, record);
    if (lowLevelBody != 0) {
        setLowLevelBodyInt(lowLevelBody, kLowLevelBodyAwake, isAwake() ? 1 : 0);
    }

    velocitiesDirty = 1;
    poseDirty = 1;
    pose.set(descriptor.globalOrientation, descriptor.globalPosition);
    // The mass pose is derived from requestedPose, not from pose, so both must hold the
    // descriptor's placement before applyRequestedPoseAndBounds runs.
    requestedPose = pose;
    countPoseChange();

    wakeCounter = descriptor.wakeCounter;
    const bool startsAwake = descriptor.wakeCounter > 0.0f;
    setAwake(startsAwake);
    if (startsAwake) {
        clearStateFlag(kBodyStateAsleep);
    } else {
        setStateFlag(kBodyStateAsleep);
    }
    sleepLinearVelocitySq = descriptor.sleepLinearVelocitySq;
    sleepAngularVelocitySq = descriptor.sleepAngularVelocitySq;
    sweepMotionThreshold = descriptor.sweepMotionThreshold;

    RigidPose local;
    local.set(descriptor.massLocalOrientation, descriptor.massLocalPosition);
    // Must be in place before the poses are applied, because the mass pose is requestedPose
    // composed with this offset.
    massLocalPose = local;
    ++massFrameChangeCount;
    applyRequestedPoseAndBounds();
    setKinematic((descriptor.flags & kBodyKinematic) != 0);
    setBodyFlags(descriptor.flags);

    // Flushes the marked poses and velocities right away. Without a low-level body the failure is
    // only reported: the object stays usable, and the setters below then store their values
    // without writing them on.
    if (lowLevelBody != 0) {
        bodyScene->flushBody(*this);
    } else {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "the low-level body could not be created");
    }
}

void RigidBodyCore::release() {
    // The flag is set before any teardown, so a second or nested call returns here and the id and
    // the low-level body are given up once.
    if (hasStateFlag(kBodyStateReleased)) {
        return;
    }
    setStateFlag(kBodyStateReleased);
    bodyScene->releaseBody(this);
    bodyScene->bodyIds.giveBack(bodyId);
    resetIsland(false);
    freeKinematicTarget();
    if (lowLevelBody != 0) {
        destroyLowLevelBody(lowLevelBody);
        // A zero handle makes the later setters skip their low-level writes.
        lowLevelBody = 0;
    }
    ActorCore::release();
}

// Runs from both release() and the destructor; clearing the pointer makes the second call do
// nothing.
void RigidBodyCore::freeKinematicTarget() {
    if (kinematicTarget != nullptr) {
        physicsFree(kinematicTarget);
        kinematicTarget = nullptr;
    }
}

// ---- setters that write the low level ----

void RigidBodyCore::writeMass() {
    // For a kinematic body the new value is only stored, so the zero mass written at creation is
    // not overwritten.
    if (lowLevelBody == 0 || isKinematic()) {
        return;
    }
    // Mass and inertia share one low-level property, so changing either sends all four floats,
    // inverse mass first.
    const float values[4] = {inverseMass, inverseInertia.x, inverseInertia.y, inverseInertia.z};
    setLowLevelBodyBytes(lowLevelBody, kLowLevelBodyMass, values, sizeof(values));
}

void RigidBodyCore::writeDamping() {
    if (lowLevelBody == 0 || isKinematic()) {
        return;
    }
    const float values[2] = {linearDamping, angularDamping};
    setLowLevelBodyBytes(lowLevelBody, kLowLevelBodyDamping, values, sizeof(values));
}

void RigidBodyCore::setInverseMass(float value) {
    inverseMass = value;
    writeMass();
}

void RigidBodyCore::setInverseInertia(const Vector3& value) {
    inverseInertia = value;
    writeMass();
}

void RigidBodyCore::setLinearDamping(float value) {
    linearDamping = value;
    writeDamping();
}

void RigidBodyCore::setAngularDamping(float value) {
    angularDamping = value;
    writeDamping();
}

void RigidBodyCore::setMaxAngularVelocitySquared(float value) {
    maxAngularVelocitySq = value;
    if (lowLevelBody == 0 || isKinematic()) {
        return;
    }
    // The property holds both limits, so the linear one is sent again with the same unlimited
    // value used at creation.
    const float values[2] = {kBodyLargestFloat, std::sqrt(value)};
    setLowLevelBodyBytes(lowLevelBody, kLowLevelBodyVelocityLimits, values, sizeof(values));
}

void RigidBodyCore::setSolverIterationCount(int32_t value) {
    solverIterationCount = value;
    if (lowLevelBody != 0) {
        setLowLevelBodyInt(lowLevelBody, kLowLevelBodyIterations, value);
    }
}

void RigidBodyCore::setPairSetting(float value) {
    pairSetting = value;
    if (lowLevelBody != 0) {
        setLowLevelBodyFloat(lowLevelBody, kLowLevelBodyPairSetting, value);
    }
    // Existing pairs of the body's shapes are marked to refresh this setting, whether or not a
    // low-level body exists.
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        static_cast<ShapeCore*>(shapes.at(i))->markPairs(kRefreshPairSetting, nullptr, isAnyPair);
    }
}

// ---- poses and velocities ----

void RigidBodyCore::setMassPose(const Quaternion& orientation, const Vector3& position) {
    // Moves only the mass frame and leaves pose and requestedPose alone; callers that move the
    // actor go through applyRequestedPose.
    bodyScene->queueBodyFlush(this);
    massPose.set(orientation, position);
    poseDirty = 1;
}

void RigidBodyCore::setMassPosition(const Vector3& position) {
    setMassPose(massPose.rotation, position);
}

void RigidBodyCore::setMassOrientation(const Quaternion& orientation) {
    setMassPose(orientation, massPose.position);
}

// Leaves the requested velocity untouched, unlike setLinearVelocity, which changes both.
void RigidBodyCore::setLinearVelocityRaw(const Vector3& value) {
    bodyScene->queueBodyFlush(this);
    velocitiesDirty = 1;
    linearVelocity = value;
}

void RigidBodyCore::setAngularVelocityRaw(const Vector3& value) {
    bodyScene->queueBodyFlush(this);
    velocitiesDirty = 1;
    angularVelocity = value;
}

void RigidBodyCore::setLinearVelocity(const Vector3& value) {
    requestedLinearVelocity = value;
    setLinearVelocityRaw(value);
}

void RigidBodyCore::setAngularVelocity(const Vector3& value) {
    requestedAngularVelocity = value;
    setAngularVelocityRaw(value);
}

void RigidBodyCore::setGlobalPosition(const Vector3& position) {
    pose.position = position;
    // applyRequestedPose reads only requestedPose, so setting pose alone would not move the mass
    // frame.
    requestedPose.position = position;
    countPoseChange();
    applyRequestedPose();
}

void RigidBodyCore::setGlobalOrientation(const Quaternion& orientation) {
    pose.rotation = orientation;
    requestedPose.rotation = orientation;
    countPoseChange();
    applyRequestedPose();
}

void RigidBodyCore::setGlobalPose(const RigidPose& value) {
    pose = value;
    requestedPose = value;
    countPoseChange();
    applyRequestedPose();
}

void RigidBodyCore::notifyShapesOfPose() {
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        static_cast<ShapeCore*>(shapes.at(i))->onPoseChanged();
    }
}

void RigidBodyCore::applyRequestedPose() {
    RigidPose composed;
    requestedPose.composeInto(composed, massLocalPose);
    // Previous and current mass pose are made equal, so a placement set directly does not look
    // like motion between the two.
    previousMassPose = composed;
    setMassPose(composed.rotation, composed.position);
    setStateFlag(kBodyStateInertiaStale);
    notifyShapesOfPose();
}

void RigidBodyCore::applyRequestedPoseAndBounds() {
    // Drift from unit length would distort the composed mass pose and the inertia matrix built
    // from its rotation.
    requestedPose.rotation = bodyNormalized(requestedPose.rotation);
    RigidPose composed;
    requestedPose.composeInto(composed, massLocalPose);
    previousMassPose = composed;
    setMassPose(composed.rotation, composed.position);
    setStateFlag(kBodyStateInertiaStale);
    float radius = 0.0f;
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        auto* shape = static_cast<ShapeCore*>(shapes.at(i));
        MinMaxBox bounds;
        shape->getWorldBounds(bounds);
        // Measured from massPose.position, so it must follow setMassPose above. The largest reach
        // over the shapes becomes sweepRadius; a body without shapes gets 0.
        radius = maxFloat(radius, bodyBoxReach(bounds, massPose.position));
        shape->onBoundsChanged();
    }
    sweepRadius = radius;
}

// Inverse of the composition in applyRequestedPose. With no rotation, a mass position of (5, 0, 0)
// and a local offset of (1, 0, 0) give an actor position of (4, 0, 0). requestedPose is not
// changed.
void RigidBodyCore::updateActorPose() {
    // The conjugate equals the inverse only for a unit quaternion, so massLocalPose.rotation must
    // be normalised.
    Quaternion localConjugate;
    massLocalPose.rotation.conjugateInto(localConjugate);
    massPose.rotation.multiplyInto(pose.rotation, localConjugate);
    Vector3 turned;
    // Needs the actor rotation computed just above, since the local offset is expressed in the
    // actor's frame.
    pose.rotation.rotateInto(turned, massLocalPose.position);
    massPose.position.subtractInto(pose.position, turned);
    countPoseChange();
}

void RigidBodyCore::setMassLocalPosition(const Vector3& position) {
    massLocalPose.position = position;
    ++massFrameChangeCount;
    applyRequestedPoseAndBounds();
}

void RigidBodyCore::setMassLocalOrientation(const Quaternion& orientation) {
    // Through a matrix and back, so that any quaternion of the rotation gives the same stored one.
    Matrix3x3 rotation;
    rotation.fromQuaternion(orientation);
    Quaternion::fromMatrix3x3(massLocalPose.rotation, rotation);
    ++massFrameChangeCount;
    applyRequestedPoseAndBounds();
}

void RigidBodyCore::setMassLocalPose(const RigidPose& value) {
    massLocalPose = value;
    ++massFrameChangeCount;
    applyRequestedPoseAndBounds();
}

// Recomputes only when a pose change has marked the matrix stale, so repeated reads cost a flag
// test.
void RigidBodyCore::updateWorldInverseInertia() {
    if (!hasStateFlag(kBodyStateInertiaStale)) {
        return;
    }
    Matrix3x3 rotation;
    rotation.fromQuaternion(massPose.rotation);
    // Computes R * D * R^T, where D is the diagonal inverse inertia in the mass frame. For a
    // quarter turn about z, inverse inertia (1, 2, 3) gives the world diagonal (2, 1, 3).
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            *worldInverseInertia.elementAt(r, c) = rotation.at(r, 0) * inverseInertia.x * rotation.at(c, 0) +
                                                   rotation.at(r, 1) * inverseInertia.y * rotation.at(c, 1) +
                                                   rotation.at(r, 2) * inverseInertia.z * rotation.at(c, 2);
        }
    }
    clearStateFlag(kBodyStateInertiaStale);
}

// Reading through here brings the matrix up to date first; the member itself may be stale. The
// reference is to that member, so a later update changes what it shows.
const Matrix3x3& RigidBodyCore::getWorldInverseInertia() {
    updateWorldInverseInertia();
    return worldInverseInertia;
}

} // namespace vireo::physicssdk
