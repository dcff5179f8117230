/*
 * Fills joint records from their descriptors, hangs each on the constraint list of one of its
 * bodies, and takes the solved impulses back through feedback objects. Loading resolves the bodies
 * first, because the choice of list depends on them. The single-axis and point-friction builds
 * pass their joint to a row writer, and after the solve receive adds up what each row did. For a
 * six-axis joint, receive also decides whether the joint breaks and gathers the lock impulse that
 * addLoadInertia reads in the next step. Its motion, limits and drives are condensed by
 * updateDerived into counts and tangents, guarded by the dirty flag.
 */
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"

#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/JointMath.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/solver/JointRows.h"

#include <cmath>

namespace vireo::physicssdk {

// ---- the common header ----

Joint::Joint(DynamicsWorld* owner, uint32_t poolIndex) : publicObject(this), world(owner), index(poolIndex) {}

Joint::~Joint() = default;

// The type comes from a virtual call, so this works only on a fully constructed joint. Scene slot
// 1, a six-axis joint (type 12) and index 5 give 67108864 + 12582912 + 5 = 79691781.
LowLevelHandle Joint::handle() const {
    return makeLowLevelHandle(world->scene()->slot(), handleType(), index);
}

// Only the factors are tested, not the body pointers: a joint to the world still sets the flag of
// its null body while that factor is non-zero.
uint8_t Joint::rowBodyFlags() const {
    return static_cast<uint8_t>((bodyFactor0 != 0.0f ? kRowFlagBody0 : 0) |
                                (bodyFactor1 != 0.0f ? kRowFlagBody1 : 0));
}

void Joint::resolveBodies(LowLevelHandle handle0, LowLevelHandle handle1) {
    body0 = world->findBody(handle0);
    body1 = world->findBody(handle1);
}

// Unlinking first keeps a reloaded record from staying in its former body's list. The body with
// the smaller pool index becomes the owner, whichever side it is on: indices 7 and 3 pick body 1,
// indices 3 and 7 pick body 0. With both bodies null, owner ends up null and the node stays out of
// any list.
void Joint::linkToBody(LowLevelListNode& node) {
    node.unlink();
    LowLevelBody* owner = body0;
    if (body0 == nullptr || (body1 != nullptr && body1->index <= body0->index)) {
        owner = body1;
    }
    if (owner != nullptr) {
        owner->constraints.appendNode(node);
    }
}

// ---- single-axis joint ----

void SingleAxisJointFeedback::reportImpulses(float unbiasedImpulse, float accumulatedImpulse) {
    impulseSum += unbiased != 0 ? unbiasedImpulse : accumulatedImpulse;
}

// Adds into the same sum as reportImpulses, so a row has to arrive through one of the two, or its
// impulse counts twice.
void SingleAxisJointFeedback::receive(const GenericRow& row) {
    impulseSum += unbiased != 0 ? row.word(kRowUnbiasedImpulse) : row.word(kRowAccumulatedImpulse);
}

SingleAxisJoint::SingleAxisJoint(DynamicsWorld* owner, uint32_t poolIndex) : Joint(owner, poolIndex) {}

void SingleAxisJoint::loadFromDescriptor(const SingleAxisJointDescriptor& descriptor) {
    resolveBodies(descriptor.body0, descriptor.body1);
    mode = descriptor.mode;
    anchor0 = descriptor.anchor0;
    anchor1 = descriptor.anchor1;
    axis0 = descriptor.axis0;
    axis1 = descriptor.axis1;
    biasVelocity = descriptor.biasVelocity;
    targetVelocity = descriptor.targetVelocity;
    minImpulse = descriptor.minImpulse;
    maxImpulse = descriptor.maxImpulse;
    stiffness = descriptor.stiffness;
    damping = descriptor.damping;
    // Comparing with 0 before narrowing matters: a flag word of 256 cast straight to eight bits
    // would become 0.
    wantsFeedback = descriptor.wantsFeedback != 0 ? 1 : 0;
    // Word 22 is a flag word the creators fill (the wheels' suspension and rim rows set it); a loaded
    // joint is always enabled.
    enabled = 1;
    bodyFactor0 = descriptor.bodyFactor0;
    bodyFactor1 = descriptor.bodyFactor1;
    linkToBody(listNode);
}

uint32_t SingleAxisJoint::buildRows(ConstraintRowBuffer& buffer, float dt, uint32_t&) {
    // The impulse read back after the solve is this step's alone.
    feedback.impulseSum = 0.0f;
    // A disabled joint adds no row, and since the sum was cleared above, no impulse from an
    // earlier step lingers in it.
    if (enabled != 0) {
        writeSingleAxisJointRow(*this, buffer, dt);
    }
    return 0;
}

float SingleAxisJoint::appliedImpulse() const {
    // The solver's own clamp: the maximum first, then the minimum (which wins for bounds the wrong way
    // round). A NaN sum stays NaN, as the solver would have it.
    float impulse = feedback.impulseSum;
    // With bounds -5 and 5 a sum of 8 gives 5. With a maximum of -1 and a minimum of 1, a sum of 0
    // first drops to -1 and then ends at 1.
    impulse = impulse > maxImpulse ? maxImpulse : impulse;
    return impulse < minImpulse ? minImpulse : impulse;
}

// ---- point-friction joint ----

void PointFrictionJointFeedback::receive(const GenericRow& row) {
    normalImpulse += row.word(kRowNormalImpulse);
    Matrix3x3 frame;
    frame.fromQuaternion(row.frame());
    Vector3 tangent1, tangent2;
    frame.columnInto(1, tangent1);
    frame.columnInto(2, tangent2);
    // The friction impulse is a vector in the same space as the frame's columns, so dot products
    // split it into the two tangent shares. With an identity frame, (0, 3, 4) adds 3 and 4.
    const Vector3 friction = row.vector(kRowFrictionImpulse);
    tangent1Impulse += friction.dot(tangent1);
    tangent2Impulse += friction.dot(tangent2);
}

PointFrictionJoint::PointFrictionJoint(DynamicsWorld* owner, uint32_t poolIndex) : Joint(owner, poolIndex) {}

void PointFrictionJoint::loadFromDescriptor(const PointFrictionJointDescriptor& descriptor) {
    resolveBodies(descriptor.body0, descriptor.body1);
    anchor0 = descriptor.anchor0;
    localFrame = descriptor.localFrame;
    anchor1 = descriptor.anchor1;
    for (int i = 0; i < 3; ++i) {
        further0[i] = descriptor.further0[i];
    }
    bias = descriptor.bias;
    targetVelocity = descriptor.targetVelocity;
    further1[0] = descriptor.further1[0];
    further1[1] = descriptor.further1[1];
    minImpulse = descriptor.minImpulse;
    maxImpulse = descriptor.maxImpulse;
    staticFriction0 = descriptor.staticFriction0;
    staticFriction1 = descriptor.staticFriction1;
    dynamicFriction0 = descriptor.dynamicFriction0;
    dynamicFriction1 = descriptor.dynamicFriction1;
    restitution = descriptor.restitution;
    anisotropic = descriptor.anisotropic != 0 ? 1 : 0;
    alwaysReport = descriptor.alwaysReport != 0 ? 1 : 0;
    bodyFactor0 = descriptor.bodyFactor0;
    bodyFactor1 = descriptor.bodyFactor1;
    linkToBody(listNode);
}

uint32_t PointFrictionJoint::buildRows(ConstraintRowBuffer& buffer, float dt, uint32_t& rowCounter) {
    // An unusable step leaves both the buffer and rowCounter as they were, so the count of
    // reporting rows stays in line with the rows written.
    if (jointRowStepUsable(dt)) {
        writePointFrictionJointRow(*this, buffer, rowCounter);
    }
    return 0;
}

// ---- six-axis joint ----

void SixAxisJointFeedback::receive(const GenericRow& row) {
    // The sums and the break test use the unbiased impulse, while lockImpulse takes the
    // accumulated one.
    const float impulse = row.word(kRowUnbiasedImpulse);
    Vector3 axis;
    row.vector(kRowAxis0).scaledInto(axis, impulse);
    const bool drive = (row.flags & kRowFlagDriveTarget) != 0;
    if (row.type == kRowJointLinear) {
        linearImpulse.addInPlace(axis);
        if ((row.flags & kRowFlagPointLock) != 0 && joint != nullptr) {
            Vector3 applied;
            row.vector(kRowAxis0).scaledInto(applied, row.word(kRowAccumulatedImpulse));
            joint->lockImpulse.addInPlace(applied);
        }
        // Drive rows never break the joint. Each row is tested alone, by magnitude, not as part of
        // a vector sum: with a break force of 10, two perpendicular rows of 8 leave the joint
        // whole although together they make about 11.3.
        if (!drive && joint != nullptr && std::fabs(impulse) >= joint->breakForce) {
            joint->broken = 1;
        }
    } else if (row.type == kRowJointAngular) {
        angularImpulse.addInPlace(axis);
        if (!drive && joint != nullptr && std::fabs(impulse) >= joint->breakTorque) {
            joint->broken = 1;
        }
    }
}

SixAxisJoint::SixAxisJoint(DynamicsWorld* owner, uint32_t poolIndex) : Joint(owner, poolIndex) {
    // The feedback reaches the break thresholds and the lock impulse through this pointer, so the
    // record must stay at its address; Joint forbids copying.
    feedback.joint = this;
}

namespace {

void addAnchorLoadInertia(LowLevelBody* body, const Vector3& anchor, float load) {
    // Skips the world, bodies of infinite mass and bodies outside the island being solved, which
    // have no solver record.
    if (body == nullptr || body->inverseMass == 0.0f || body->solverBody == nullptr) {
        return;
    }
    body->addedInertia += load * rotateByQuaternion(body->orientation, anchor).length();
}

} // namespace

void SixAxisJoint::addLoadInertia(float dt) {
    // Needs all three linear axes locked, since freeLinearCount counts locked axes. With dt 0.02
    // and a lock impulse of length 50 the load is 1, so an anchor 0.5 from the body's origin adds
    // 0.5.
    if (freeLinearCount != 3 || broken != 0) {
        return;
    }
    const float load = dt * lockImpulse.length();
    if (load == 0.0f) {
        return;
    }
    addAnchorLoadInertia(body0, frame0.anchor, load);
    addAnchorLoadInertia(body1, frame1.anchor, load);
}

// Bits 0x2A unpack to 2, 2, 2, 0, 0, 0: linear axes locked and angular axes free, a point lock.
// The derived counts follow only at the next updateDerived.
void SixAxisJoint::setMotionFlags(uint32_t bits) {
    for (int i = 0; i < 6; ++i) {
        motion[i] = (bits >> (2 * i)) & 3u;
    }
    dirty = 1;
}

uint32_t SixAxisJoint::motionFlags() const {
    uint32_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        // Adding equals OR-ing here as long as each entry fits in two bits, which the setter's
        // mask ensures; a larger value written directly would carry into the next axis.
        bits += motion[i] << (2 * i);
    }
    return bits;
}

void SixAxisJoint::setDriveTypes(uint32_t bits) {
    for (int i = 0; i < 6; ++i) {
        drives[i].driveType = (bits >> (2 * i)) & 3u;
    }
    dirty = 1;
}

uint32_t SixAxisJoint::driveTypes() const {
    uint32_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits += drives[i].driveType << (2 * i);
    }
    return bits;
}

void SixAxisJoint::updateDerived() {
    if (dirty == 0) {
        return;
    }
    dirty = 0;
    // Limits are not stored in axis order, hence the named indices. Tangents are refreshed only
    // for limited axes, so the others keep old values that mean nothing while the axis is free or
    // locked. A low limit of -0.8 gives tan(-0.2), about -0.203.
    if (motion[kAxisTwist] == kMotionLimited) {
        tanLimit0a = std::tan(limits[kLimitTwistLow].value * kLimitAngleScaleA);
        tanLimit0b = std::tan(limits[kLimitTwistHigh].value * kLimitAngleScaleA);
    }
    if (motion[kAxisSwing1] == kMotionLimited) {
        // A swing limit of 1.2 gives tan(0.6), about 0.684, for the half angle and tan(0.3), about
        // 0.309, for the quarter.
        tanLimit1b = std::tan(limits[kLimitSwing1].value * kLimitAngleScaleB);
        tanLimit1a = std::tan(limits[kLimitSwing1].value * kLimitAngleScaleA);
    }
    if (motion[kAxisSwing2] == kMotionLimited) {
        tanLimit2b = std::tan(limits[kLimitSwing2].value * kLimitAngleScaleB);
        tanLimit2a = std::tan(limits[kLimitSwing2].value * kLimitAngleScaleA);
    }
    freeLinearCount = 0;
    freeAngularCount = 0;
    limitedLinearCount = 0;
    anyLimitedAngular = 0;
    anyLinearDrive = 0;
    anyAngularDrive = 0;
    for (int i = 0; i < 3; ++i) {
        freeLinearCount += motion[i] == kMotionLocked ? 1 : 0;
        freeAngularCount += motion[3 + i] == kMotionLocked ? 1 : 0;
        limitedLinearCount += motion[i] == kMotionLimited ? 1 : 0;
        anyLimitedAngular |= motion[3 + i] == kMotionLimited ? 1 : 0;
        anyLinearDrive |= drives[i].driveType != 0 ? 1 : 0;
        // Entries 3 to 5 are the twist, swing and slerp drives, not one drive per angular axis, so
        // any of them sets the flag.
        anyAngularDrive |= drives[3 + i].driveType != 0 ? 1 : 0;
    }
}

void SixAxisJoint::loadFromDescriptor(const LowLevelSixAxisJointDescriptor& descriptor) {
    resolveBodies(descriptor.body0, descriptor.body1);
    frame0 = descriptor.frame0;
    frame1 = descriptor.frame1;
    setMotionFlags(descriptor.motion);
    setDriveTypes(descriptor.driveTypes);
    for (int i = 0; i < kLimitCount; ++i) {
        limits[i].value = descriptor.limitValue[i];
        limits[i].stiffness = descriptor.limitStiffness[i];
        limits[i].damping = descriptor.limitDamping[i];
        limits[i].restitution = descriptor.limitRestitution[i];
    }
    for (int i = 0; i < kDriveCount; ++i) {
        drives[i].spring = descriptor.driveSpring[i];
        drives[i].damping = descriptor.driveDamping[i];
        drives[i].forceLimit = descriptor.driveForceLimit[i];
    }
    driveTargetPosition = descriptor.driveTargetPosition;
    driveTargetOrientation = descriptor.driveTargetOrientation;
    driveTargetLinearVelocity = descriptor.driveTargetLinearVelocity;
    driveTargetAngularVelocity = descriptor.driveTargetAngularVelocity;
    gearRatio = descriptor.gearRatio;
    breakForce = descriptor.breakForce;
    breakTorque = descriptor.breakTorque;
    resetFeedback = descriptor.resetFeedback != 0 ? 1 : 0;
    impulseScale = descriptor.impulseScale;
    accelerationSprings = descriptor.accelerationSprings != 0 ? 1 : 0;
    sphericalLinearLimit = descriptor.sphericalLinearLimit != 0 ? 1 : 0;
    bodyFactor0 = descriptor.bodyFactor0;
    bodyFactor1 = descriptor.bodyFactor1;
    lockImpulse.setZero();
    // The descriptor has no words for the lock and limit bounds: they start unbounded.
    linearImpulseLimit = kCoordinateMax;
    angularImpulseLimit = kCoordinateMax;
    // A record loaded again must not inherit an earlier break, nor the mark that it was already
    // listed as broken.
    broken = 0;
    brokenListed = 0;
    // The limit values above were written without setLimitValue, so the flag is raised here;
    // updateDerived has to run after motion, limits and drives are all in place.
    dirty = 1;
    updateDerived();
    linkToBody(listNode);
}

} // namespace vireo::physicssdk
