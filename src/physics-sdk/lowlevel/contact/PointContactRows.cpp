// The per-point store's contact rows: one point-friction row (kind 2, or 3 with a second value of each
// friction coefficient) per persistent contact that is fresh and not overridden, then one per modified
// contact that is not ignored. The solver prepares each row on its first solve (kRowNeedsPreparation) and
// accumulates the applied impulse into the row's impulse record, when it has one.

#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/contact/ContactMath.h"
#include "physics-sdk/lowlevel/contact/PointContactStore.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/solver/ConstraintRowTools.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The row flag that asks the solver to prepare the row.
constexpr uint8_t kRowNeedsPreparation = kRowFlagIncomplete;

// What every row of one store and step shares.
struct PointRowsSetUp {
    SolverBody* bodyA;
    SolverBody* bodyB;
    const ShapePose* poseA;
    const ShapePose* poseB;
    float inverseStep;
    bool hookRows;
    bool reportBodies;
};

SolverBody* pointRowsSolverBody(const ConstraintRowBuffer& rows, const CollisionObject* shape) {
    const LowLevelBody* body = shape != nullptr ? shape->body : nullptr;
    return rows.bodyOrStatic(body != nullptr ? body->solverBody : nullptr);
}

// Bits 4 and 5 from the two participations; a NaN counts as not 0.
uint8_t pointRowsFlags(float participationA, float participationB) {
    return static_cast<uint8_t>(kRowNeedsPreparation | (participationA != 0.0f ? kRowFlagBody0 : 0) |
                                (participationB != 0.0f ? kRowFlagBody1 : 0));
}

GenericRow& pointRowsBegin(ConstraintRowBuffer& rows, const PointRowsSetUp& setUp, uint8_t flags) {
    GenericRow& row = *rows.appendGenericRow();
    row.type = kRowPointFriction;
    row.flags = flags;
    row.body0 = setUp.bodyA;
    row.body1 = setUp.bodyB;
    return row;
}

// The fields both kinds of contact fill alike; the zero fields are zero already (appendGenericRow).
void pointRowsFinish(GenericRow& row, const Vector3& separationAndDrift, float inverseStep, float maxImpulse,
                     float minImpulse) {
    row.setVector(kRowBiasImpulses,
                  Vector3{separationAndDrift.x * inverseStep, separationAndDrift.y * inverseStep,
                          separationAndDrift.z * inverseStep});
    row.word(kRowMaxImpulse) = maxImpulse;
    row.word(kRowMinImpulse) = minImpulse;
    row.word(kRowTargetVelocity) = 0.0f;
}

// A contact approaching faster than the bounce threshold bounces: its target is the reflected velocity
// and its separation bias goes. The approach is the speed the bodies met at, before this step's
// accelerations (gravity acts on the bounce after the bodies part).
void pointRowsBounce(GenericRow& row, float restitution, float bounceThreshold) {
    const float v = stepStartRelativeVelocity(row);
    if (v < bounceThreshold && restitution > 0.0f) {
        row.word(kRowTargetVelocity) = -(restitution * v);
        row.word(kRowBiasImpulses) = 0.0f;
    }
}

// A vector of a body's frame in the world; unchanged without a body.
Vector3 pointRowsRotate(const CollisionObject* shape, const ShapePose& pose, const Vector3& local) {
    if (shape == nullptr || shape->body == nullptr) {
        return local;
    }
    Vector3 out;
    pose.bodyRotation.transformInto(local, out);
    return out;
}

// The origin of the body frame: the body's position, 0 without a body.
Vector3 pointRowsBodyOrigin(const CollisionObject* shape, const ShapePose& pose) {
    return shape != nullptr && shape->body != nullptr ? pose.bodyPosition : Vector3{0, 0, 0};
}

} // namespace

uint32_t PointContactStore::writeRows(ConstraintRowBuffer& rows, float timeStep, const ShapePose& poseA,
                                      const ShapePose& poseB, LowLevelBody*, LowLevelBody*) {
    // Every bias is divided by the step: a step that is not a positive finite number writes nothing, as the
    // manifold's writers do, rather than infinite biases.
    if (!(timeStep > 0.0f) || !std::isfinite(timeStep)) {
        return 0;
    }
    PointRowsSetUp setUp{};
    setUp.bodyA = pointRowsSolverBody(rows, shapeA);
    setUp.bodyB = pointRowsSolverBody(rows, shapeB);
    setUp.poseA = &poseA;
    setUp.poseB = &poseB;
    setUp.inverseStep = 1.0f / timeStep;
    setUp.reportBodies = bodyWantsForceReports();
    setUp.hookRows = (owner->flags & kPairWantsImpulses) != 0 || setUp.reportBodies;
    const Vector3 originA = pointRowsBodyOrigin(shapeA, poseA);
    const Vector3 originB = pointRowsBodyOrigin(shapeB, poseB);
    uint32_t hooked = 0;

    const uint8_t plainFlags = pointRowsFlags(owner->participationA(), owner->participationB());
    for (uint32_t i = 0; i < persistent.count; ++i) {
        const PersistentContact& c = persistent[i];
        if (c.fresh == 0 || c.overridden != 0) {
            continue;
        }
        GenericRow& row = pointRowsBegin(rows, setUp, plainFlags);
        Vector3 lever;
        c.point.subtractInto(lever, originA);
        row.setVector(kRowArm0, lever);
        c.point.subtractInto(lever, originB);
        row.setVector(kRowArm1, lever);
        row.word(kRowStaticFriction1) = owner->friction1();
        row.word(kRowDynamicFriction1) = owner->friction2();
        row.setFrame(c.frame);
        pointRowsFinish(row, Vector3{c.separation, c.drift1, c.drift2}, setUp.inverseStep, kUnlimitedValue,
                        0.0f);
        if (setUp.hookRows && i < impulseHolders.count) {
            impulseHolders[i].clear();
            row.feedback = &impulseHolders[i];
            ++hooked;
        }
        pointRowsBounce(row, owner->restitution(), bounceThreshold);
    }

    for (uint32_t i = 0; i < modified.count; ++i) {
        ModifiedContact& m = modified[i];
        if (m.ignored != 0) {
            continue;
        }
        GenericRow& row = pointRowsBegin(rows, setUp, pointRowsFlags(m.participationA, m.participationB));
        row.setVector(kRowArm0, pointRowsRotate(shapeA, poseA, m.localPoseA.position));
        row.setVector(kRowArm1, pointRowsRotate(shapeB, poseB, m.localPoseB.position));
        const bool bodyA = shapeA != nullptr && shapeA->body != nullptr;
        row.setFrame(bodyA ? contactQuaternionProduct(shapeA->body->orientation, m.localPoseA.rotation)
                           : m.localPoseA.rotation);
        row.word(kRowStaticFriction1) = m.friction1;
        row.word(kRowDynamicFriction1) = m.friction2;
        if (m.perDirectionFriction != 0) {
            row.type = kRowPointFrictionAnisotropic;
            row.word(kRowStaticFriction2) = m.friction1Second;
            row.word(kRowDynamicFriction2) = m.friction2Second;
            row.word(kRowFrictionRatio) = m.friction1 / m.friction1Second;
        }
        pointRowsFinish(row, Vector3{m.separation, m.drift1, m.drift2}, setUp.inverseStep, m.maxImpulse,
                        m.minImpulse);
        if (setUp.hookRows) {
            m.holder.clear();
            row.feedback = &m.holder;
            hooked += setUp.reportBodies ? 1 : 0;
        }
        pointRowsBounce(row, m.restitution, bounceThreshold);
    }
    return hooked;
}

} // namespace vireo::physicssdk
