// A body's swept motion: the step's linear and angular motion kept as sweeps, the fast-motion flags and the
// low level's swept-collision switch, the moves back to a pass's time of impact, the swept bounds, and the
// rotation helpers the body code shares.
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk {

namespace {

constexpr float kSweepPi = 3.14159265358979f;

// The rotation from previous to current (shorter arc) as twice its vector part, times rate.
Vector3 sweepRotationVector(const Quaternion& current, const Quaternion& previous, float rate) {
    Quaternion conjugate;
    previous.conjugateInto(conjugate);
    Quaternion delta;
    current.multiplyInto(delta, conjugate);
    // A quaternion and its negation are the same rotation, so flipping the sign when w is negative
    // keeps the arc at half a turn or less.
    if (delta.w < 0.0f) {
        delta.set(-delta.x, -delta.y, -delta.z, -delta.w);
    }
    // Twice the vector part is 2 sin(angle / 2) along the axis, close to the angle for small
    // turns: 0.2 rad gives about 0.1997, 1 rad about 0.959.
    return Vector3{2.0f * delta.x * rate, 2.0f * delta.y * rate, 2.0f * delta.z * rate};
}

} // namespace

// ---- rotation helpers ----

float reciprocalSqrt(float x) {
    return 1.0f / std::sqrt(x);
}

float powf32(float x, float y) {
    return std::pow(x, y);
}

// Rounding can carry a cosine slightly past 1 or -1, where std::acos gives NaN; such inputs get
// the end values 0 and pi.
float safeAcos(float x) {
    if (x >= 1.0f) {
        return 0.0f;
    }
    if (x <= -1.0f) {
        return kSweepPi;
    }
    return std::acos(x);
}

void quaternionToAxisAngle(const Quaternion& q, Vector3& axis, float& angle) {
    const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z;
    // With almost no vector part the axis is undefined and the division below would blow up, so
    // the x axis with a zero angle is returned.
    if (lengthSq < kTinyAxis) {
        axis.set(1.0f, 0.0f, 0.0f);
        angle = 0.0f;
        return;
    }
    const float length = std::sqrt(lengthSq);
    axis.set(q.x / length, q.y / length, q.z / length);
    // atan2(length, w) is half the angle and depends on the ratio of the two, so a slightly
    // unnormalised quaternion still gives the right angle.
    angle = q.w < kMinAxisAngleW ? kSweepPi : 2.0f * std::atan2(length, q.w);
}

// The axis must have unit length for the result to be a unit quaternion.
Quaternion quaternionFromAngleAxis(float angle, const Vector3& axis) {
    float sine = 0.0f;
    float cosine = 1.0f;
    sinCos(angle * 0.5f, sine, cosine);
    return Quaternion{axis.x * sine, axis.y * sine, axis.z * sine, cosine};
}

void sinCos(float angle, float& sine, float& cosine) {
    sine = std::sin(angle);
    cosine = std::cos(angle);
}

// ---- swept motion ----

bool RigidBodyCore::parameterDriven() const {
    return (bodyScene->sceneFlags & kSceneFlagParameterDriven) != 0;
}

void RigidBodyCore::prepareSweep(float dt, float inverseDt) {
    const auto writeSwitch = [this](int32_t on) {
        if (lowLevelBody != 0) {
            setLowLevelBodyInt(lowLevelBody, kLowLevelBodySweptCollision, on);
        }
    };
    if (!hasStateFlag(kBodyStateHasSweptShapes) || !parameterDriven()) {
        writeSwitch(0);
        return;
    }
    // The time of impact left by the last step is judged here, before the reset below wipes it.
    const float impact = timeOfImpact;
    if (impact < kImpactLimitFirstPass || (impact >= 1.0f && impact < kImpactLimitSecondPass)) {
        setStateFlag(kBodyStateImpactPending);
    } else {
        clearStateFlag(kBodyStateImpactPending | kBodyStateImpactPassTwo);
    }
    // The largest float lets the first impact of the new step pass the less-than test in the two
    // advance methods.
    timeOfImpact = kBodyLargestFloat;
    const float rate = dt > 0.0f ? inverseDt : 0.0f;
    massPose.position.subtractInto(sweepLinear, previousMassPose.position);
    sweepLinear.scaleInPlace(rate);
    sweepAngular = sweepRotationVector(massPose.rotation, previousMassPose.rotation, rate);
    // A kinematic body keeps the sweeps computed above but gets no fast flags and no swept
    // collision; the advance methods refuse it too.
    if (isKinematic()) {
        clearStateFlag(kBodyStateFastLinear | kBodyStateFastAngular);
        writeSwitch(0);
        return;
    }
    const float angularSpeed = sweepAngular.length();
    // This shortens the stored sweep so that one step turns by at most kMaxSweepAngle.
    // angularSpeed keeps the unshortened value, which the fast-angular test below uses.
    if (angularSpeed * dt > kMaxSweepAngle) {
        sweepAngular.scaleInPlace(kMaxSweepAngle / (angularSpeed * dt));
    }
    const float threshold = sweepMotionThreshold;
    if (sweepLinear.lengthSquared() > threshold * threshold) {
        setStateFlag(kBodyStateFastLinear);
    } else {
        clearStateFlag(kBodyStateFastLinear);
    }
    // Radius times angular speed bounds the speed that turning gives a point of the body: radius 2
    // at 3 rad/s gives 6, held against the same threshold as the linear speed.
    if (sweepRadius * angularSpeed > threshold) {
        setStateFlag(kBodyStateFastAngular);
    } else {
        clearStateFlag(kBodyStateFastAngular);
    }
    writeSwitch(1);
}

void RigidBodyCore::flushAndNotify() {
    bodyScene->flushBody(*this);
    notifyShapesMoved();
}

// The linear pass comes first on even steps: its fractions lie in [0, 1) there and in [1, 2) on odd steps.
bool RigidBodyCore::advanceLinearToImpact(float fraction) {
    if (isKinematic()) {
        return false;
    }
    const bool oddStep = (bodyScene->stepStamp & 1u) != 0;
    // The pass that runs second has 1 added to its fraction, so 0.25 counts as 0.25 on an even
    // step and 1.25 on an odd one. An impact of the first pass therefore beats one of the second.
    const float combined = oddStep ? fraction + 1.0f : fraction;
    if (!(combined < timeOfImpact)) {
        return false;
    }
    timeOfImpact = combined;
    Vector3 travelled;
    // sweepLinear is a velocity, so it needs the time step as well: 10 units/s over a 0.02 s step
    // at fraction 0.5 moves the body 0.1 from its previous position.
    sweepLinear.scaledInto(travelled, bodyScene->timeStep * fraction);
    Vector3 position;
    previousMassPose.position.addInto(position, travelled);
    setMassPosition(position);
    // On even steps the angular pass has yet to run, so the body returns to its previous
    // orientation. On odd steps the orientation that the angular pass may have set must stay.
    if (!oddStep) {
        setMassOrientation(previousMassPose.rotation);
        setStateFlag(kBodyStateInertiaStale);
    }
    flushAndNotify();
    return true;
}

bool RigidBodyCore::advanceAngularToImpact(float fraction) {
    if (isKinematic()) {
        return false;
    }
    const bool oddStep = (bodyScene->stepStamp & 1u) != 0;
    const float combined = oddStep ? fraction : fraction + 1.0f;
    if (!(combined < timeOfImpact)) {
        return false;
    }
    timeOfImpact = combined;
    // The orientation advanced from the previous one by the angular sweep over the fraction of the step.
    const Quaternion current = massPose.rotation;
    // The previous rotation is swapped in as the start for integrateOrientation, and the current
    // one is put back before setMassOrientation runs.
    massPose.rotation = previousMassPose.rotation;
    Quaternion advanced;
    integrateOrientation(bodyScene->timeStep * fraction, advanced);
    massPose.rotation = current;
    setMassOrientation(advanced);
    setStateFlag(kBodyStateInertiaStale);
    // Mirror of the linear pass: on odd steps turning comes first, so the position goes back to
    // the start of the step.
    if (oddStep) {
        setMassPosition(previousMassPose.position);
    }
    flushAndNotify();
    return true;
}

void RigidBodyCore::setMassPoseWithSweep(const Vector3& position, const Quaternion& orientation) {
    if (parameterDriven()) {
        Quaternion conjugate;
        previousMassPose.rotation.conjugateInto(conjugate);
        Quaternion turn;
        orientation.multiplyInto(turn, conjugate);
        if (turn.w < 0.0f) {
            turn.set(-turn.x, -turn.y, -turn.z, -turn.w);
        }
        const float length = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z + turn.w * turn.w);
        if (length > 0.0f) {
            turn.set(turn.x / length, turn.y / length, turn.z / length, turn.w / length);
        }
        // Near w = 1 the sine in the divisor below goes to zero, so a turn this small counts as
        // none.
        if (std::fabs(turn.w - 1.0f) > kAngleEpsilon) {
            // Dividing the vector part by sqrt(1 - w * w) gives the unit axis, and 2 acos(w) the
            // full angle: w = 0.7071 yields 1.5708 rad, then multiplied by the step rate.
            const float scale = (1.0f / std::sqrt(1.0f - turn.w * turn.w)) * safeAcos(turn.w) * 2.0f *
                                bodyScene->inverseTimeStep;
            sweepAngular.set(turn.x * scale, turn.y * scale, turn.z * scale);
        } else {
            sweepAngular.setZero();
        }
    }
    setMassOrientation(orientation);
    setMassPosition(position);
    notifyShapesMoved();
}

bool RigidBodyCore::sweptBounds(MinMaxBox& out) const {
    if (sweepRadius == 0.0f || !parameterDriven()) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const float previous = previousMassPose.position[i];
        const float current = massPose.position[i];
        *out.minimum.componentAt(i) = std::min(previous, current) - sweepRadius;
        *out.maximum.componentAt(i) = std::max(previous, current) + sweepRadius;
    }
    return true;
}

// The radius is measured about the mass position, so it adds the sphere centre's distance from
// there: 3 away with radius 1 gives 4. A null sphere sets zero, which switches sweptBounds off.
void RigidBodyCore::updateSweepRadius(const Vector4* sphere) {
    if (sphere == nullptr) {
        sweepRadius = 0.0f;
        return;
    }
    const Vector3 centre{sphere->x, sphere->y, sphere->z};
    Vector3 offset;
    centre.subtractInto(offset, massPose.position);
    sweepRadius = offset.length() + sphere->w;
}

void RigidBodyCore::updateSweepRadiusFromActor() {
    Vector4 sphere;
    getWorldSphere(sphere);
    updateSweepRadius(&sphere);
}

} // namespace vireo::physicssdk
