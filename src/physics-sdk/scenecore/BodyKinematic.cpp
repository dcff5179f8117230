// Kinematic bodies: the switch between dynamic and kinematic with what the low level is told, the target
// record, and the once-per-simulate move that turns a pending target into the velocities that reach it.
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/PairInteraction.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"

#include <cmath>
#include <new>

namespace vireo::physicssdk {

namespace {

void kinematicWritePair(LowLevelHandle body, uint32_t property, float first, float second) {
    const float values[2] = {first, second};
    setLowLevelBodyBytes(body, property, values, sizeof(values));
}

} // namespace

// Tells the low level and the pairs about a kinematic change first and stores the flags last,
// because both change tests compare the new flags with the old ones. Returns the gravity bit of
// the new flags, which is non-zero when gravity is disabled.
uint32_t RigidBodyCore::setBodyFlags(uint32_t flags) {
    const bool wasKinematic = (bodyFlags & kBodyKinematic) != 0;
    const bool becomesKinematic = (flags & kBodyKinematic) != 0;
    if (becomesKinematic != wasKinematic) {
        if (lowLevelBody != 0) {
            // The first value is the linear limit, the second the angular one. The body stores its
            // angular limit squared, hence the root: 49 becomes 7. A kinematic body gets no
            // practical limit, as a cap or damping would keep it from reaching its target.
            kinematicWritePair(lowLevelBody, kLowLevelBodyVelocityLimits, kBodyLargestFloat,
                               becomesKinematic ? kBodyLargestFloat : std::sqrt(maxAngularVelocitySq));
            kinematicWritePair(lowLevelBody, kLowLevelBodyDamping, becomesKinematic ? 0.0f : linearDamping,
                               becomesKinematic ? 0.0f : angularDamping);
        }
        // One push is enough to bring the low level's acceleration up to date; a count of 2 from a
        // gathered force already covers it and is not lowered.
        if (forcesPending == 0) {
            forcesPending = 1;
        }
        markPairs(kRefreshKinematic, nullptr, isContactPair);
        // A kinematic body that drives others counts as awake for the low level.
        if (isAwake() || (becomesKinematic && counters[8] != 0)) {
            noteBodyWaking();
        } else {
            noteBodySleeping();
        }
    }
    // Without this request, a body whose gravity was just disabled would be passed over by
    // pushExternalAcceleration and keep the gravity it was last given.
    if (((flags ^ bodyFlags) & kBodyDisableGravity) != 0 && forcesPending == 0) {
        forcesPending = 1;
    }
    bodyFlags = flags;
    return flags & kBodyDisableGravity;
}

// When the state already matches, only the pending-target flag is cleared. Otherwise the order
// matters: the island is marked, the flags change, the target record follows, and
// afterKinematicSwitch runs last, on the new state.
void RigidBodyCore::setKinematic(bool value) {
    if (value && !isKinematic()) {
        if (lowLevelBody != 0) {
            const float mass[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            setLowLevelBodyBytes(lowLevelBody, kLowLevelBodyMass, mass, sizeof(mass));
            kinematicWritePair(lowLevelBody, kLowLevelBodyDamping, 0.0f, 0.0f);
            kinematicWritePair(lowLevelBody, kLowLevelBodyVelocityLimits, kBodyLargestFloat,
                               std::sqrt(kBodyLargestFloat));
            // Removes the acceleration of earlier pushes, gravity included, which the low level
            // would otherwise keep using.
            const float acceleration[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
            setLowLevelBodyBytes(lowLevelBody, kLowLevelBodyAcceleration, acceleration, sizeof(acceleration));
        }
        // afterKinematicSwitch rebuilds the joint trees only if the root carries this request, so
        // it has to be set beforehand.
        markRootWithGroup();
        setBodyFlags(bodyFlags | kBodyKinematic);
        // The body becomes kinematic even when the record cannot be allocated.
        if (KinematicTarget* target = allocateKinematicTarget()) {
            target->flags = 0;
        }
        bodyScene->queueBodyFlush(this);
        afterKinematicSwitch();
    } else if (!value && isKinematic()) {
        markRootWithGroup();
        setBodyFlags(bodyFlags & ~kBodyKinematic);
        freeKinematicTarget();
        // The body's own fields kept their dynamic values while it was kinematic, as the switch
        // overwrote just the low level's copies. They are the source from which the dynamic state
        // is restored.
        writeMass();
        setLinearDamping(linearDamping);
        setAngularDamping(angularDamping);
        setMaxAngularVelocitySquared(maxAngularVelocitySq);
        // Forces gathered while the body was kinematic must not act on it now. Clearing may lower
        // the count from 1 to 0, so the push that restores gravity is requested after it.
        clearAccumulators();
        if (forcesPending == 0) {
            forcesPending = 1;
        }
        afterKinematicSwitch();
    }
    // A flag left over from an earlier move would make the next moveToKinematicTarget without a
    // target wait one step longer before resting the body.
    clearStateFlag(kBodyStateTargetPending);
}

// The joint trees follow the changed island, and joint pairs look at the new kinematic state.
void RigidBodyCore::afterKinematicSwitch() {
    requestJointTreeRebuild();
    // Joint pairs are first marked with the reason and then refreshed in a second pass.
    for (uint32_t i = 0; i < pairs.size(); ++i) {
        PairInteraction* pair = PairInteraction::fromElement(pairs.at(i));
        if (pair != nullptr && pair->kind == kPairKindJoint) {
            pair->markRefresh(kRefreshKinematic);
        }
    }
    refreshJointInteractions();
}

void RigidBodyCore::refreshJointInteractions() {
    for (uint32_t i = 0; i < pairs.size(); ++i) {
        PairInteraction* pair = PairInteraction::fromElement(pairs.at(i));
        if (pair != nullptr && pair->kind == kPairKindJoint) {
            static_cast<JointInteraction*>(pair)->refresh();
        }
    }
}

// Hands back the existing record if there is one, with its contents untouched, and null if a new
// one cannot be allocated.
KinematicTarget* RigidBodyCore::allocateKinematicTarget() {
    if (kinematicTarget == nullptr) {
        kinematicTarget = sdkNew<KinematicTarget>(
            kPhysicsTagKinematicTarget, KinematicTarget{{0.0f, 0.0f, 0.0f}, 0, {0.0f, 0.0f, 0.0f, 1.0f}});
    }
    return kinematicTarget;
}

// Without a target record (not kinematic, or its memory failed) the setters change nothing.
void RigidBodyCore::setKinematicTargetPosition(const Vector3& position) {
    if (kinematicTarget == nullptr) {
        return;
    }
    kinematicTarget->position = position;
    // Bit 1 says a position is waiting and bit 2 an orientation; setting both gives 3. A later
    // call before the move replaces the value.
    kinematicTarget->flags |= 1;
    // A body already in the changed list needs no second entry.
    if (!hasStateFlag(kBodyStateInChangedList)) {
        bodyScene->queueBodyFlush(this);
    }
}

void RigidBodyCore::setKinematicTargetOrientation(const Quaternion& orientation) {
    if (kinematicTarget == nullptr) {
        return;
    }
    kinematicTarget->orientation = orientation;
    kinematicTarget->flags |= 2;
    if (!hasStateFlag(kBodyStateInChangedList)) {
        bodyScene->queueBodyFlush(this);
    }
}

void RigidBodyCore::setKinematicTargetPose(const Vector3& position, const Quaternion& orientation) {
    setKinematicTargetPosition(position);
    setKinematicTargetOrientation(orientation);
}

// Runs in the first substep only, and the velocities set here carry the body through the rest. For
// a distance of 0.2 with 4 substeps (0.25) and an inverseDt of 200 the rate is 50 and the velocity
// 10; four substeps of 0.005 then cover 0.2.
void RigidBodyCore::moveToKinematicTarget(float dt, float inverseDt) {
    static_cast<void>(dt);
    if (!isKinematic() || bodyScene->currentSubstep != 0 || kinematicTarget == nullptr) {
        return;
    }
    const float perSubstep = bodyScene->inverseSubstepCount;
    KinematicTarget& target = *kinematicTarget;
    Vector3 linear{0.0f, 0.0f, 0.0f};
    Vector3 angular{0.0f, 0.0f, 0.0f};
    if (target.flags != 0) {
        const float rate = inverseDt * perSubstep;
        if ((target.flags & 2) != 0) {
            // With only an orientation waiting, the actor's origin stays where it is. The centre
            // of mass still has to travel, because it swings around that origin.
            const Vector3 origin = (target.flags & 1) != 0 ? target.position : requestedPose.position;
            Vector3 massOffset;
            // Velocities act at the centre of mass, so the target is moved from the origin to the
            // centre by the local offset, turned into the target orientation.
            target.orientation.rotateInto(massOffset, massLocalPose.position);
            Vector3 massTarget;
            origin.addInto(massTarget, massOffset);
            massTarget.subtractInto(linear, massPose.position);
            linear.scaleInPlace(rate);
            Quaternion conjugate;
            requestedPose.rotation.conjugateInto(conjugate);
            Quaternion turn;
            target.orientation.multiplyInto(turn, conjugate);
            // Takes the shorter way round, so a turn of 270 degrees becomes 90 the other way.
            if (turn.w < 0.0f) {
                turn.set(-turn.x, -turn.y, -turn.z, -turn.w);
            }
            const float length =
                std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z + turn.w * turn.w);
            if (length > 0.0f) {
                turn.set(turn.x / length, turn.y / length, turn.z / length, turn.w / length);
            }
            Vector3 axis;
            float angle = 0.0f;
            quaternionToAxisAngle(turn, axis, angle);
            axis.scaledInto(angular, angle * rate);
        } else {
            // Without a turn the origin and the centre of mass move by the same vector, so the
            // offset cancels out.
            target.position.subtractInto(linear, requestedPose.position);
            linear.scaleInPlace(rate);
        }
        // The target is used up; the next call without a new one takes the branch below and stops
        // the body.
        target.flags = 0;
        if (!isAwake()) {
            setAwake(true);
        }
        setStateFlag(kBodyStateTargetPending);
    } else {
        // The first step without a target just stops the body and clears the flag; the second puts
        // it to rest. Targets set at every step therefore do not make it fall asleep in between.
        if (hasStateFlag(kBodyStateTargetPending)) {
            clearStateFlag(kBodyStateTargetPending);
        } else if (isAwake()) {
            setAwake(false);
        }
        wakeCounter = 0.0f;
    }
    setLinearVelocityRaw(linear);
    setAngularVelocityRaw(angular);
}

} // namespace vireo::physicssdk
