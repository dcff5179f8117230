/*
 * Turns joints into generic constraint rows for the solver, reading the bodies' current poses and
 * inverse masses. Each writer appends a row with its bodies and flags, then fills in the geometry
 * and, for linear and angular rows, the effective mass that the bias factor is scaled from.
 * Springs and bounce come last, because they adjust a row whose default values are already in
 * place. Rows hold pointers to solver records and, when feedback is attached, into the joint
 * itself, so these must stay in place while the row is in use.
 */
#include "physics-sdk/lowlevel/solver/JointRows.h"

#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/JointMath.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/lowlevel/solver/ConstraintRowTools.h"

#include <cmath>

namespace vireo::physicssdk {

bool jointRowStepUsable(float dt) {
    return std::isfinite(dt) && dt > 0.0f;
}

namespace {

// Gives a factor of 1 or 0, so that an unflagged body's term drops out of the effective mass sum
// without a branch.
float jointRowsFlag(uint8_t flags, uint8_t bit) {
    return (flags & bit) != 0 ? 1.0f : 0.0f;
}

// A missing body and a body without a solver record both end up as the buffer's static record, so
// the writers can dereference the result.
SolverBody* jointRowsSolverBody(const ConstraintRowBuffer& buffer, const LowLevelBody* body) {
    return buffer.bodyOrStatic(body != nullptr ? body->solverBody : nullptr);
}

// A fresh row with its bodies and flags; bit 0 is always set.
GenericRow* jointRowsBegin(ConstraintRowBuffer& buffer, uint8_t type, SolverBody* body0, SolverBody* body1,
                           uint8_t bodyFlags) {
    GenericRow* row = buffer.appendGenericRow();
    row->type = type;
    row->flags = static_cast<uint8_t>(kRowFlagIncomplete | bodyFlags);
    row->body0 = body0;
    row->body1 = body1;
    return row;
}

// Axes, angular axes (c0, c1) and the inverse-inertia products (i0, i1) of a linear row.
void jointRowsSetLinearAxes(GenericRow& row, const Vector3& axis0, const Vector3& axis1, const Vector3& c0,
                            const Vector3& c1, const Vector3& i0, const Vector3& i1) {
    row.setVector(kRowAxis0, axis0);
    row.setVector(kRowAxis1, axis1);
    row.setVector(kRowAngularAxis0, c0);
    row.setVector(kRowAngularAxis1, c1);
    row.setVector(kRowInertiaAxis0, i0);
    row.setVector(kRowInertiaAxis1, i1);
}

// Softness and bounce of a six-axis lock or limit row.
void jointRowsApplyLimit(SixAxisJoint& joint, GenericRow& row, const JointLimitParams& limit, float dt) {
    // Damping alone does not soften a limit: with stiffness 0 it is not read and the row stays
    // hard.
    if (limit.stiffness != 0.0f) {
        float gamma, biasScale;
        computeSpringCoefficients(limit.stiffness, limit.damping, dt, gamma, biasScale);
        applySpring(row, gamma, biasScale, joint.world->softConstraints(), joint.accelerationSprings != 0);
    }
    if (limit.restitution > 0.0f) {
        // The velocity is worked out from the row alone, so its bodies and axes must be stored by
        // now. With restitution 0.5 and a threshold of -1, a velocity of -4 gives a target of 2,
        // while -0.5 is not below the threshold and leaves the target at 0.
        const float velocity = relativeVelocity(row);
        if (velocity < joint.world->bounceThreshold()) {
            row.word(kRowTargetVelocity) = -(limit.restitution * velocity);
        }
    }
}

// Call this after the effective mass is stored, since the bias factor is read from it, and before
// jointRowsApplyLimit, since it resets the target velocity and would wipe out a bounce.
void jointRowsSetSixAxisCommon(SixAxisJoint& joint, GenericRow& row, bool oneSided, float biasVelocity,
                               float maxImpulse, uint8_t rowsFollowing) {
    row.rowsFollowing = rowsFollowing;
    if (oneSided) {
        row.flags = static_cast<uint8_t>(row.flags | kRowFlagKeepPositiveBias);
    }
    row.word(kRowBiasFactor) = row.word(kRowEffectiveMass) * kRowBiasScale;
    row.word(kRowBiasVelocity) = biasVelocity;
    row.word(kRowMaxImpulse) = maxImpulse;
    row.word(kRowMinImpulse) = oneSided ? 0.0f : -maxImpulse;
    row.word(kRowImpulseScale) = joint.impulseScale;
    row.word(kRowSoftness) = 0.0f;
    row.word(kRowTargetVelocity) = 0.0f;
    // All rows written for one joint through here share this one feedback record.
    row.feedback = &joint.feedback;
}

} // namespace

// K adds, for each flagged body, the linear part (axis squared times inverse mass) and the angular
// part. With unit axes, arms parallel to them and inverse masses 0.5 and 0.25, the cross products
// vanish, K is 0.75 and the result 1.333; with only body 1 flagged it is 4. The four output
// vectors are filled for both bodies whatever the flags say.
float linearRowEffectiveMass(const SolverBody& body0, const SolverBody& body1, uint8_t bodyFlags,
                             const Vector3& arm0, const Vector3& arm1, const Vector3& axis0,
                             const Vector3& axis1, Vector3& c0, Vector3& c1, Vector3& i0, Vector3& i1) {
    arm0.crossInto(c0, axis0);
    arm1.crossInto(c1, axis1);
    body0.inverseInertiaWorld.transformInto(c0, i0);
    body1.inverseInertiaWorld.transformInto(c1, i1);
    const float sum =
        (axis1.dot(axis1) * body1.inverseMass + c1.dot(i1)) * jointRowsFlag(bodyFlags, kRowFlagBody1) +
        (axis0.dot(axis0) * body0.inverseMass + c0.dot(i0)) * jointRowsFlag(bodyFlags, kRowFlagBody0);
    // With neither body flagged K is 0; returning 0 also makes the bias factor 0 instead of
    // infinite.
    return sum != 0.0f ? 1.0f / sum : 0.0f;
}

// Mass plays no part in a pure rotation, so only the inertia terms count: 2 and 6 about a unit
// axis give K = 8 and a result of 0.125.
float angularRowEffectiveMass(const SolverBody& body0, const SolverBody& body1, uint8_t bodyFlags,
                              const Vector3& axis0, const Vector3& axis1) {
    Vector3 i0, i1;
    body0.inverseInertiaWorld.transformInto(axis0, i0);
    body1.inverseInertiaWorld.transformInto(axis1, i1);
    const float sum = axis1.dot(i1) * jointRowsFlag(bodyFlags, kRowFlagBody1) +
                      axis0.dot(i0) * jointRowsFlag(bodyFlags, kRowFlagBody0);
    return sum != 0.0f ? 1.0f / sum : 0.0f;
}

// ---- single-axis joint ----

uint32_t writeSingleAxisJointRow(SingleAxisJoint& joint, ConstraintRowBuffer& buffer, float dt) {
    // Tested before a row is appended, because nothing here takes one back.
    if (!jointRowStepUsable(dt) || (joint.mode != kSingleAxisLinear && joint.mode != kSingleAxisAngular)) {
        return 0;
    }
    SolverBody* solver0 = jointRowsSolverBody(buffer, joint.body0);
    SolverBody* solver1 = jointRowsSolverBody(buffer, joint.body1);
    const uint8_t bodyFlags = joint.rowBodyFlags();
    // Each axis is turned by its own body, so the two can point differently once the bodies have
    // rotated apart; that is why the row stores both.
    const Vector3 axis0 = rotateByBody(joint.body0, joint.axis0);
    const Vector3 axis1 = rotateByBody(joint.body1, joint.axis1);
    GenericRow* row;
    if (joint.mode == kSingleAxisLinear) {
        row = jointRowsBegin(buffer, kRowJointLinear, solver0, solver1, bodyFlags);
        const Vector3 arm0 = rotateByBody(joint.body0, joint.anchor0);
        const Vector3 arm1 = rotateByBody(joint.body1, joint.anchor1);
        Vector3 c0, c1, i0, i1;
        row->word(kRowEffectiveMass) =
            linearRowEffectiveMass(*solver0, *solver1, bodyFlags, arm0, arm1, axis0, axis1, c0, c1, i0, i1);
        jointRowsSetLinearAxes(*row, axis0, axis1, c0, c1, i0, i1);
    } else {
        row = jointRowsBegin(buffer, kRowJointAngular, solver0, solver1, bodyFlags);
        row->setVector(kRowAxis0, axis0);
        row->setVector(kRowAxis1, axis1);
        row->word(kRowEffectiveMass) = angularRowEffectiveMass(*solver0, *solver1, bodyFlags, axis0, axis1);
    }
    row->word(kRowBiasFactor) = row->word(kRowEffectiveMass) * kRowBiasScale;
    row->word(kRowBiasVelocity) = joint.world->velocityBiasScale() * joint.biasVelocity;
    row->word(kRowSoftness) = 0.0f;
    row->word(kRowImpulseScale) = 1.0f;
    row->word(kRowTargetVelocity) = joint.targetVelocity;
    row->word(kRowMinImpulse) = joint.minImpulse;
    row->word(kRowMaxImpulse) = joint.maxImpulse;
    // Unlike a six-axis limit, damping without stiffness is enough to soften this row.
    if (joint.stiffness != kNoSpring || joint.damping > 0.0f) {
        // With stiffness 100, damping 3 and dt 0.02, c is 2 and d is 5, so the softness passed on
        // is 1 / (0.02 * 5) = 10 and the bias scale 0.4. With damping only, c is 0 and so is the
        // bias scale.
        const float c = joint.stiffness * dt;
        const float d = c + maxFloat(joint.damping, kMinDamping);
        applySpring(*row, 1.0f / (dt * d), c / d, joint.world->softConstraints(), false);
    }
    if (joint.wantsFeedback != 0) {
        row->feedback = &joint.feedback;
    }
    // The refusal above returns the same 0, so a caller cannot tell from it whether a row was
    // written.
    return 0;
}

// ---- point-friction joint ----

bool writePointFrictionJointRow(PointFrictionJoint& joint, ConstraintRowBuffer& buffer, uint32_t& counter) {
    SolverBody* solver0 = jointRowsSolverBody(buffer, joint.body0);
    SolverBody* solver1 = jointRowsSolverBody(buffer, joint.body1);
    const uint8_t type = joint.anisotropic != 0 ? kRowPointFrictionAnisotropic : kRowPointFriction;
    GenericRow* row = jointRowsBegin(buffer, type, solver0, solver1, joint.rowBodyFlags());
    // No effective mass or bias factor is computed for this row; it carries the arms and the frame
    // instead.
    row->setVector(kRowArm0, rotateByBody(joint.body0, joint.anchor0));
    row->setVector(kRowArm1, rotateByBody(joint.body1, joint.anchor1));
    // The local frame is relative to body 0; without that body it is used as the world frame.
    row->setFrame(joint.body0 != nullptr ? multiplyQuaternions(joint.body0->orientation, joint.localFrame)
                                         : joint.localFrame);
    Vector3 bias;
    joint.bias.scaledInto(bias, joint.world->velocityBiasScale());
    row->setVector(kRowBiasImpulses, bias);
    row->word(kRowStaticFriction1) = joint.staticFriction0;
    row->word(kRowDynamicFriction1) = joint.dynamicFriction0;
    // An isotropic row gets neither the second pair of coefficients nor the ratio here, so readers
    // must go by the row's type.
    if (joint.anisotropic != 0) {
        row->word(kRowStaticFriction2) = joint.staticFriction1;
        row->word(kRowDynamicFriction2) = joint.dynamicFriction1;
        // Kept for the writer's side only; a zero second coefficient leaves it 0 rather than infinite.
        row->word(kRowFrictionRatio) =
            joint.staticFriction1 != 0.0f ? joint.staticFriction0 / joint.staticFriction1 : 0.0f;
    }
    row->setVector(kRowFrictionImpulse, Vector3{0, 0, 0});
    row->word(kRowMaxImpulse) = joint.maxImpulse;
    row->word(kRowMinImpulse) = joint.minImpulse;
    row->word(kRowTargetVelocity) = joint.targetVelocity;
    if (joint.restitution > 0.0f) {
        const float velocity = relativeVelocity(*row);
        if (velocity < joint.world->bounceThreshold()) {
            // The bounce takes the place of the first bias component and of the joint's own target
            // velocity, while the other two components stay. This has to follow the plain
            // assignments above, which would otherwise overwrite it.
            row->word(kRowBiasImpulses) = 0.0f;
            row->word(kRowTargetVelocity) = -(joint.restitution * velocity);
        }
    }
    const bool reports = (joint.body0 != nullptr && joint.body0->reportThreshold < kNoReportThreshold) ||
                         (joint.body1 != nullptr && joint.body1->reportThreshold < kNoReportThreshold);
    // Leaving here keeps the joint's feedback sums as they were, since they are only zeroed below.
    if (joint.alwaysReport == 0 && !reports) {
        return false;
    }
    joint.feedback.normalImpulse = 0.0f;
    joint.feedback.tangent1Impulse = 0.0f;
    joint.feedback.tangent2Impulse = 0.0f;
    row->feedback = &joint.feedback;
    // A joint that always reports, between bodies that ask for nothing, has its feedback attached
    // but leaves the counter alone and returns false, so false does not mean that the row has no
    // feedback.
    counter += reports ? 1u : 0u;
    return reports;
}

// ---- six-axis lock and limit rows ----

GenericRow* writeSixAxisLinearRow(SixAxisJoint& joint, ConstraintRowBuffer& buffer, bool oneSided,
                                  const Vector3& arm0, const Vector3& arm1, const Vector3& axis,
                                  float biasVelocity, float maxImpulse, const JointLimitParams* limit,
                                  float dt, uint8_t rowsFollowing) {
    if (!jointRowStepUsable(dt)) {
        return nullptr;
    }
    SolverBody* solver0 = buffer.bodyOrStatic(joint.solverBody0);
    SolverBody* solver1 = buffer.bodyOrStatic(joint.solverBody1);
    const uint8_t bodyFlags = joint.rowBodyFlags();
    GenericRow* row = jointRowsBegin(buffer, kRowJointLinear, solver0, solver1, bodyFlags);
    Vector3 c0, c1, i0, i1;
    row->word(kRowEffectiveMass) =
        linearRowEffectiveMass(*solver0, *solver1, bodyFlags, arm0, arm1, axis, axis, c0, c1, i0, i1);
    jointRowsSetLinearAxes(*row, axis, axis, c0, c1, i0, i1);
    jointRowsSetSixAxisCommon(joint, *row, oneSided, biasVelocity, maxImpulse, rowsFollowing);
    // A lock passes no limit and keeps the hard values just set.
    if (limit != nullptr) {
        jointRowsApplyLimit(joint, *row, *limit, dt);
    }
    return row;
}

GenericRow* writeSixAxisAngularRow(SixAxisJoint& joint, ConstraintRowBuffer& buffer, bool oneSided,
                                   const Vector3& axis, float biasVelocity, float maxImpulse,
                                   const JointLimitParams* limit, float dt, uint8_t rowsFollowing) {
    if (!jointRowStepUsable(dt)) {
        return nullptr;
    }
    SolverBody* solver0 = buffer.bodyOrStatic(joint.solverBody0);
    SolverBody* solver1 = buffer.bodyOrStatic(joint.solverBody1);
    const uint8_t bodyFlags = joint.rowBodyFlags();
    GenericRow* row = jointRowsBegin(buffer, kRowJointAngular, solver0, solver1, bodyFlags);
    row->setVector(kRowAxis0, axis);
    row->setVector(kRowAxis1, axis);
    // The same axis serves both bodies, and no arms are needed because a torque acts alike
    // wherever it is applied.
    row->word(kRowEffectiveMass) = angularRowEffectiveMass(*solver0, *solver1, bodyFlags, axis, axis);
    jointRowsSetSixAxisCommon(joint, *row, oneSided, biasVelocity, maxImpulse, rowsFollowing);
    if (limit != nullptr) {
        jointRowsApplyLimit(joint, *row, *limit, dt);
    }
    return row;
}

} // namespace vireo::physicssdk
