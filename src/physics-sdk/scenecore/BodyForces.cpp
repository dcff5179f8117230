// A body's forces, torques and impulses, gathered between steps and handed to its low-level body once per
// substep as an external acceleration, and the update after the low level moved it: frozen axes put back,
// the shapes told, the sleep test.
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

Vector3 forcesScaled(const Vector3& v, float s) {
    return Vector3{v.x * s, v.y * s, v.z * s};
}

Vector3 forcesSum(const Vector3& a, const Vector3& b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 forcesTransformed(const Matrix3x3& m, const Vector3& v) {
    Vector3 out;
    m.transformInto(v, out);
    return out;
}

// Any non-zero value of the parameter counts as on.
bool forcesShareAcceleration() {
    return getSdkParameter(kSdkParameterShareAcceleration) != 0.0f;
}

} // namespace

// The mode decides where the vectors go. Four modes gather into accumulators, which hold
// accelerations or velocity changes with the mass already divided out; the impulse and
// velocity-change modes act at once and return before the pending count is touched. Either pointer
// may be null, and that half is then left alone.
void RigidBodyCore::addForce(const Vector3* force, const Vector3* torque, uint32_t mode) {
    // The default branch below takes whatever value is left over, so an unknown mode has to be
    // turned away here or it would be added as a raw acceleration.
    if (mode > kForceModeAccelerationRaw) {
        return;
    }
    const Matrix3x3& inverseInertiaWorld = getWorldInverseInertia();
    switch (mode) {
    case kForceModeAcceleration:
        if (force != nullptr) {
            forceAccumulator.addInPlace(forcesScaled(*force, inverseMass));
        }
        if (torque != nullptr) {
            torqueAccumulator.addInPlace(forcesTransformed(inverseInertiaWorld, *torque));
        }
        break;
    case kForceModeImpulse:
        if (bodyScene->sceneKind == kSceneKindPassive) {
            // A passive scene keeps no velocities of its own: the change becomes the requested velocity.
            if (force != nullptr) {
                requestedLinearVelocity = forcesSum(linearVelocity, forcesScaled(*force, inverseMass));
            }
            if (torque != nullptr) {
                requestedAngularVelocity =
                    forcesSum(angularVelocity, forcesTransformed(inverseInertiaWorld, *torque));
            }
            // Nothing was gathered for the next push, so the pending count stays as it is.
            return;
        }
        if (force != nullptr) {
            setLinearVelocityRaw(forcesSum(linearVelocity, forcesScaled(*force, inverseMass)));
        }
        if (torque != nullptr) {
            setAngularVelocityRaw(
                forcesSum(angularVelocity, forcesTransformed(inverseInertiaWorld, *torque)));
        }
        return;
    case kForceModeVelocityChange:
        if (force != nullptr) {
            setLinearVelocityRaw(forcesSum(linearVelocity, *force));
        }
        if (torque != nullptr) {
            setAngularVelocityRaw(forcesSum(angularVelocity, *torque));
        }
        return;
    // Stored as a velocity change, not applied here: pushExternalAcceleration spreads it over the
    // substeps of the next step.
    case kForceModeSmoothImpulse:
        if (force != nullptr) {
            impulseAccumulator.addInPlace(forcesScaled(*force, inverseMass));
        }
        if (torque != nullptr) {
            angularImpulseAccumulator.addInPlace(forcesTransformed(inverseInertiaWorld, *torque));
        }
        break;
    case kForceModeSmoothVelocity:
        if (force != nullptr) {
            impulseAccumulator.addInPlace(*force);
        }
        if (torque != nullptr) {
            angularImpulseAccumulator.addInPlace(*torque);
        }
        break;
    default:
        if (force != nullptr) {
            forceAccumulator.addInPlace(*force);
        }
        if (torque != nullptr) {
            torqueAccumulator.addInPlace(*torque);
        }
        break;
    }
    // Set again by each gathering call, so a force added while the count is at 1 gets a full step
    // of its own.
    forcesPending = 2;
}

// The torque is the lever from the centre of mass crossed with the force: a force (0, 1, 0) at a
// lever of (2, 0, 0) gives the torque (0, 0, 2). Both then go through addForce with the same mode,
// so a mode that skips the mass also skips the inertia.
void RigidBodyCore::addForceAtPoint(const Vector3& force, const Vector3& point, uint32_t mode) {
    Vector3 lever;
    point.subtractInto(lever, massPose.position);
    Vector3 torque;
    lever.crossInto(torque, force);
    addForce(&force, &torque, mode);
}

void RigidBodyCore::clearAccumulators() {
    forceAccumulator.setZero();
    torqueAccumulator.setZero();
    impulseAccumulator.setZero();
    angularImpulseAccumulator.setZero();
    // The count stops at 0, since this also runs on bodies with nothing pending.
    if (forcesPending > 0) {
        --forcesPending;
    }
}

// A force given once acts for exactly one step: adding sets the pending count to 2; the last substep's
// push uses it and the clearing lowers it to 1; the next step pushes the emptied accumulators (clearing
// the low level's acceleration) and lowers it to 0.
void RigidBodyCore::pushExternalAcceleration(float dt, float inverseDt, bool gravityChanged, bool islandFlag,
                                             bool lastSubstep) {
    static_cast<void>(dt);
    const bool inIsland = islandFlag && !hasStateFlag(kBodyStateIgnoreIslandFlag);
    // The low-level body keeps the last acceleration it was given, so a body with nothing pending
    // is written again just when that value would differ: gravity changed, or the share did. With
    // gravity disabled and nothing pending there is no acceleration to correct.
    bool push = forcesPending != 0;
    if (!push && (bodyFlags & kBodyDisableGravity) == 0) {
        const bool contactsChanged =
            touchCount != lastPushTouchCount || inIsland != hasStateFlag(kBodyStateIslandFlag);
        push = (contactsChanged && forcesShareAcceleration()) || gravityChanged;
    }
    if (push) {
        // The share divides the linear acceleration, gravity included, by the number of touches: 4
        // touches in an island give 0.25. The angular part is not shared. Outside an island, with
        // fewer than 2 touches, or on a body that carries wheels, the share stays 1.
        float share = 1.0f;
        if (inIsland) {
            // The flag records the island state used by the last push, which is what the test
            // above compares with.
            setStateFlag(kBodyStateIslandFlag);
            if (touchCount >= 2 && forcesShareAcceleration() && (bodyFlags & kBodyCarriesWheels) == 0) {
                share = 1.0f / static_cast<float>(touchCount);
            }
        } else {
            clearStateFlag(kBodyStateIslandFlag);
        }
        // Turns a gathered velocity change into an acceleration that delivers it over the whole
        // step. A change of 3 with 4 substeps (0.25) and an inverseDt of 200 gives 150; each
        // substep of 0.005 then adds 0.75, and four of them add 3.
        const float perSubstep = bodyScene->inverseSubstepCount;
        Vector3 linear =
            forcesScaled(forcesSum(forcesScaled(forcesScaled(impulseAccumulator, perSubstep), inverseDt),
                                   forceAccumulator),
                         share);
        if ((bodyFlags & kBodyDisableGravity) == 0) {
            linear.addInPlace(forcesScaled(bodyScene->gravity, share));
        }
        const Vector3 angular = forcesSum(
            forcesScaled(forcesScaled(angularImpulseAccumulator, perSubstep), inverseDt), torqueAccumulator);
        // Six floats in one write, linear first, then angular.
        if (lowLevelBody != 0) {
            const float values[6] = {linear.x, linear.y, linear.z, angular.x, angular.y, angular.z};
            setLowLevelBodyBytes(lowLevelBody, kLowLevelBodyAcceleration, values, sizeof(values));
        }
        // A count of 1 asks for one push only. Dropping it here, in the first substep that pushes,
        // keeps the remaining substeps from writing the same values again.
        if (forcesPending == 1) {
            forcesPending = 0;
        }
    }
    // Clearing waits for the last substep so that the gathered forces act in each substep of the
    // step.
    if (lastSubstep) {
        clearAccumulators();
    }
    lastPushTouchCount = touchCount;
}

// Turns the mass orientation by sweepAngular over the time x. A sweepAngular of (0, 0, 2) and an x
// of 0.5 make a half angle of 0.5, which is a turn of 1 radian about z. Returns false, with out
// set to the current orientation, when there is no rotation.
bool RigidBodyCore::integrateOrientation(float x, Quaternion& out) const {
    out = massPose.rotation;
    // Must come before the division by the angle below.
    if (sweepAngular.x == 0.0f && sweepAngular.y == 0.0f && sweepAngular.z == 0.0f) {
        return false;
    }
    const float angle = sweepAngular.length();
    const float half = angle * x * 0.5f;
    // Dividing by the length here makes the axis a unit vector when sweepAngular is multiplied by
    // s.
    const float s = std::sin(half) / angle;
    const Quaternion step{sweepAngular.x * s, sweepAngular.y * s, sweepAngular.z * s, std::cos(half)};
    Quaternion turned;
    // The step stands on the left because sweepAngular is given in world axes.
    step.multiplyInto(turned, massPose.rotation);
    // Rounding in the product would let the length drift from 1 over many steps, so it is brought
    // back each time.
    const float length =
        std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z + turned.w * turned.w);
    out.set(turned.x / length, turned.y / length, turned.z / length, turned.w / length);
    return true;
}

void RigidBodyCore::updateAfterStep(float dt, float inverseDt) {
    // Kinematic bodies skip the sleep test; moveToKinematicTarget decides when they wake and rest.
    if (isKinematic()) {
        bodyScene->queueBodyFlush(this);
        clearStateFlag(kBodyStateStepUpdated);
        return;
    }
    // Comes before the sleep test so that the test sees the velocities and the pose without their
    // frozen parts. The shapes are told afterwards because the pose may have moved back.
    if ((bodyFlags & kBodyFreezeAny) != 0) {
        restoreFrozenAxes(dt, inverseDt);
        notifyShapesMoved();
    }
    updateSleep(dt);
    clearStateFlag(kBodyStateStepUpdated);
}

// Frozen position axes take the previous mass position back with no velocity along them; frozen rotation
// axes lose their part of the step's rotation, which is then replayed from the previous orientation.
void RigidBodyCore::restoreFrozenAxes(float dt, float inverseDt) {
    // Copies are edited and written back at the end, so an axis that is not frozen keeps what the
    // step gave it.
    Vector3 position = massPose.position;
    Vector3 linear = linearVelocity;
    Vector3 angular = angularVelocity;
    const RigidPose previous = previousMassPose;
    const uint32_t positionBits[3] = {kBodyFreezePositionX, kBodyFreezePositionY, kBodyFreezePositionZ};
    const uint32_t rotationBits[3] = {kBodyFreezeRotationX, kBodyFreezeRotationY, kBodyFreezeRotationZ};
    bool positionFrozen = false;
    for (int i = 0; i < 3; ++i) {
        if ((bodyFlags & positionBits[i]) != 0) {
            *position.componentAt(i) = previous.position[i];
            *linear.componentAt(i) = 0.0f;
            positionFrozen = true;
        }
    }
    const bool rotationFrozen = (bodyFlags & kBodyFreezeAnyRotation) != 0;
    if (rotationFrozen) {
        Quaternion conjugate;
        previous.rotation.conjugateInto(conjugate);
        Quaternion delta;
        // The world rotation that leads from the previous orientation to the current one.
        massPose.rotation.multiplyInto(delta, conjugate);
        // A quaternion and its negative are the same rotation; a positive w selects the shorter
        // way round.
        if (delta.w < 0.0f) {
            delta.set(-delta.x, -delta.y, -delta.z, -delta.w);
        }
        const float rate = dt > 0.0f ? inverseDt : 0.0f;
        // The imaginary part is the axis times the sine of half the angle, so twice it is close to
        // the angle for small turns: 0.2 radians gives 0.1997. A step of no length yields a rate
        // of 0 instead of a division.
        sweepAngular.set(2.0f * delta.x * rate, 2.0f * delta.y * rate, 2.0f * delta.z * rate);
        for (int i = 0; i < 3; ++i) {
            if ((bodyFlags & rotationBits[i]) != 0) {
                *sweepAngular.componentAt(i) = 0.0f;
                *angular.componentAt(i) = 0.0f;
            }
        }
        // In this case the whole rotation is dropped, free axes too, and the body ends at its
        // previous orientation.
        if (hasStateFlag(kBodyStateImpactPassTwo) &&
            (bodyScene->sceneFlags & kSceneFlagParameterDriven) != 0) {
            angular.setZero();
            sweepAngular.setZero();
        }
        // integrateOrientation starts from the mass pose, so the previous orientation must be in
        // place before the remaining rotation is replayed.
        setMassOrientation(previous.rotation);
        setAngularVelocityRaw(angular);
        Quaternion advanced;
        integrateOrientation(dt, advanced);
        setMassOrientation(advanced);
        // The world inertia depends on the orientation, which has just been replaced.
        setStateFlag(kBodyStateInertiaStale);
    }
    if (positionFrozen) {
        setLinearVelocityRaw(linear);
        setMassPosition(position);
    }
}

} // namespace vireo::physicssdk
