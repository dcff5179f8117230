/*
 * Supplies the arithmetic that joint and friction row writers share, and the storage for an
 * island's body records. A fresh row is measured through one shared switch on its type, fed either
 * the current or the step-start velocities of its two bodies. Spring settings become a gamma and a
 * bias scale, which are then folded into a joint row's bias factor and effective mass.
 * Point-friction rows instead wait for their masses until a flag-guarded completion step.
 */
#include "physics-sdk/lowlevel/solver/ConstraintRowTools.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/solver/JointRows.h"

namespace vireo::physicssdk {

bool SolverBodyArray::reset(uint32_t n) {
    // The array only ever grows: a smaller n keeps the larger block, and old records are not
    // carried over when it is replaced.
    if (n > capacity) {
        lowLevelFreeAligned(data, __FILE__, __LINE__);
        data = static_cast<SolverBody*>(
            lowLevelAllocateAligned(sizeof(SolverBody) * size_t{n}, __FILE__, __LINE__));
        capacity = data != nullptr ? n : 0;
    }
    count = 0;
    return data != nullptr || n == 0;
}

void SolverBodyArray::release() {
    lowLevelFreeAligned(data, __FILE__, __LINE__);
    data = nullptr;
    capacity = 0;
    count = 0;
}

namespace {

// The velocity of a body's point at the arm: v + w x arm.
Vector3 rowToolsPointVelocity(const Vector3& linear, const Vector3& angular, const Vector3& arm) {
    // The spin term is angular x arm, in that order; swapping the operands would flip its sign.
    Vector3 spin;
    angular.crossInto(spin, arm);
    Vector3 out;
    return linear.addInto(out, spin);
}

// Frame column 0 of the quaternion's rotation matrix.
Vector3 rowToolsFrameNormal(const Quaternion& q) {
    // Holds for a unit quaternion; the identity gives (1, 0, 0), so a contact frame's normal is
    // its x axis.
    return Vector3{1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z),
                   2.0f * (q.x * q.z - q.w * q.y)};
}

float rowToolsFlag(const GenericRow& row, uint8_t bit) {
    return (row.flags & bit) != 0 ? 1.0f : 0.0f;
}

// 1 / (flag0 (m0 |X|^2 + c0 . I0 c0) + flag1 (m1 |X|^2 + c1 . I1 c1)), c the arm across X; 0 for a zero sum.
float rowToolsPointMass(const GenericRow& row, const Vector3& arm0, const Vector3& arm1, const Vector3& x) {
    Vector3 c0, c1, i0, i1;
    arm0.crossInto(c0, x);
    arm1.crossInto(c1, x);
    row.body0->inverseInertiaWorld.transformInto(c0, i0);
    row.body1->inverseInertiaWorld.transformInto(c1, i1);
    // With x a unit vector along both arms the angular terms vanish, so two flagged bodies of
    // inverse mass 0.5 give 1 / (0.5 + 0.5) = 1. A body whose flag is clear adds nothing, whatever
    // its mass.
    const float lengthSquared = x.dot(x);
    const float sum =
        rowToolsFlag(row, kRowFlagBody0) * (row.body0->inverseMass * lengthSquared + c0.dot(i0)) +
        rowToolsFlag(row, kRowFlagBody1) * (row.body1->inverseMass * lengthSquared + c1.dot(i1));
    return sum != 0.0f ? 1.0f / sum : 0.0f;
}

} // namespace

namespace {

// The row's relative velocity with the two bodies' velocities (linear a, angular a, linear b, angular b).
float rowToolsRelativeVelocity(const GenericRow& row, const Vector3& linearA, const Vector3& angularA,
                               const Vector3& linearB, const Vector3& angularB) {
    switch (row.type) {
    case kRowContactNormal:
    case kRowJointLinear:
        // Body 1's share is subtracted, so a positive result means body 0 moves along the axis
        // faster than body 1.
        return row.vector(kRowAxis0).dot(linearA) + row.vector(kRowAngularAxis0).dot(angularA) -
               (row.vector(kRowAxis1).dot(linearB) + row.vector(kRowAngularAxis1).dot(angularB));
    case kRowPointFriction:
    case kRowPointFrictionAnisotropic: {
        Vector3 u;
        rowToolsPointVelocity(linearA, angularA, row.vector(kRowArm0))
            .subtractInto(u, rowToolsPointVelocity(linearB, angularB, row.vector(kRowArm1)));
        return u.dot(rowToolsFrameNormal(row.frame()));
    }
    case kRowJointAngular:
        return row.vector(kRowAxis0).dot(angularA) - row.vector(kRowAxis1).dot(angularB);
    default:
        return 0.0f;
    }
}

} // namespace

float relativeVelocity(const GenericRow& row) {
    return rowToolsRelativeVelocity(row, row.body0->linearVelocity, row.body0->angularVelocity,
                                    row.body1->linearVelocity, row.body1->angularVelocity);
}

// A body now at -10 along an axis whose step change was -0.1 is measured at -9.9 here, and at -10
// by relativeVelocity.
float stepStartRelativeVelocity(const GenericRow& row) {
    return rowToolsRelativeVelocity(
        row, row.body0->stepStartLinearVelocity(), row.body0->stepStartAngularVelocity(),
        row.body1->stepStartLinearVelocity(), row.body1->stepStartAngularVelocity());
}

void applySpring(GenericRow& row, float gamma, float biasScale, bool writeSoftness, bool accelerationMode) {
    if (row.type != kRowJointLinear && row.type != kRowJointAngular) {
        return;
    }
    if (biasScale >= 0.0f) {
        row.word(kRowBiasFactor) *= biasScale;
    }
    // Written as a negated comparison so that NaN leaves here as well as a negative gamma; the
    // bias scaling above has already taken effect.
    if (!(gamma >= 0.0f)) {
        return;
    }
    float f;
    if (accelerationMode) {
        f = 1.0f / (gamma + 1.0f);
        if (writeSoftness) {
            row.word(kRowSoftness) = 1.0f / (1.0f / gamma + 1.0f);
        }
    } else {
        // The mass is read before it is softened below, since both factors need the unsoftened
        // value. For m = 2 and gamma = 0.5, f is 1 / 2 = 0.5 and the softness 2 / (2 + 2) = 0.5;
        // the two sum to 1.
        const float m = row.word(kRowEffectiveMass);
        f = 1.0f / (m * gamma + 1.0f);
        if (writeSoftness) {
            row.word(kRowSoftness) = m / (1.0f / gamma + m);
        }
    }
    row.word(kRowBiasFactor) *= f;
    row.word(kRowEffectiveMass) *= f;
}

void computeSpringCoefficients(float stiffness, float damping, float dt, float& gamma, float& biasScale) {
    // Stiffness 100, damping 10 (if above kMinDamping) and dt 0.01 give kdt = 1, d = 11, biasScale
    // = 1 / 11 and gamma = 1 / 0.11, about 9.09. Zero stiffness gives biasScale 0, a pure damper
    // with no pull towards a position.
    const float kdt = stiffness * dt;
    const float d = kdt + maxFloat(damping, kMinDamping);
    biasScale = kdt / d;
    gamma = 1.0f / (d * dt);
}

void completePointFrictionRow(GenericRow& row) {
    if ((row.flags & kRowFlagIncomplete) == 0) {
        return;
    }
    // Cleared so that a second call returns early; running twice would multiply the bias words by
    // the masses again.
    row.flags = static_cast<uint8_t>(row.flags & ~kRowFlagIncomplete);
    Matrix3x3 frame;
    frame.fromQuaternion(row.frame());
    const Vector3 arm0 = row.vector(kRowArm0);
    const Vector3 arm1 = row.vector(kRowArm1);
    for (int i = 0; i < 3; ++i) {
        Vector3 axis;
        frame.columnInto(i, axis);
        row.word(kRowFrameMasses + i) = rowToolsPointMass(row, arm0, arm1, axis);
    }
    // Must follow the loop, which fills the masses used here. Axis 0 is the contact normal, hence
    // the extra scale on this word alone.
    row.word(kRowBiasImpulses) *= row.word(kRowFrameMasses) * kFrictionBiasScale;
    row.word(kRowBiasImpulses + 1) *= row.word(kRowFrameMasses + 1);
    row.word(kRowBiasImpulses + 2) *= row.word(kRowFrameMasses + 2);
}

} // namespace vireo::physicssdk
