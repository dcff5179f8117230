// The six-axis joint's rows of one step, in a fixed order of groups: linear drives, angular drives, the
// gear row, angular locks, angular limits, linear limits, linear locks. Both joint frames are taken to the
// world once (their orientations only when a group reads them); limit rows are written only near or past
// their limit.

#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/JointMath.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/lowlevel/solver/ConstraintRowTools.h"
#include "physics-sdk/lowlevel/solver/JointRows.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// Both joint frames in the world and what the row groups derive from them. The anchor fields (pA, pB, the
// arms, the offset, the steps) are always filled, the others only for joints whose rows read them.
struct SixAxisFrames {
    Vector3 pA, pB;       // the anchors
    Quaternion qA, qB;    // the frames' orientations
    Vector3 axisA[3];     // frame A's x, y, z
    Vector3 xB;           // frame B's x
    Vector3 arm0;         // pA from body 0
    Vector3 armA1, armB1; // pA and pB from body 1
    Quaternion qrel;      // conj(qA) qB
    Vector3 offset;       // pB - pA in the world
    float d[3];           // pB - pA in frame A
    Vector3 relX;         // xB in frame A
    float dt, invDt;
};

Vector3 sixAxisBodyPosition(const LowLevelBody* body) {
    return body != nullptr ? body->position : Vector3{0, 0, 0};
}

Quaternion sixAxisBodyOrientation(const LowLevelBody* body) {
    return body != nullptr ? body->orientation : Quaternion{0, 0, 0, 1};
}

Vector3 sixAxisSub(const Vector3& a, const Vector3& b) {
    Vector3 out;
    return a.subtractInto(out, b);
}

Vector3 sixAxisScale(const Vector3& v, float s) {
    Vector3 out;
    return v.scaledInto(out, s);
}

Vector3 sixAxisCross(const Vector3& a, const Vector3& b) {
    Vector3 out;
    return a.crossInto(out, b);
}

// The anchors in the world, the arms to them and the offset between them.
void sixAxisAnchors(const SixAxisJoint& joint, float dt, SixAxisFrames& f) {
    const Vector3 position0 = sixAxisBodyPosition(joint.body0);
    const Vector3 position1 = sixAxisBodyPosition(joint.body1);
    position0.addInto(f.pA, rotateByQuaternion(sixAxisBodyOrientation(joint.body0), joint.frame0.anchor));
    position1.addInto(f.pB, rotateByQuaternion(sixAxisBodyOrientation(joint.body1), joint.frame1.anchor));
    f.arm0 = sixAxisSub(f.pA, position0);
    f.armA1 = sixAxisSub(f.pA, position1);
    f.armB1 = sixAxisSub(f.pB, position1);
    f.offset = sixAxisSub(f.pB, f.pA);
    f.dt = dt;
    f.invDt = 1.0f / dt;
}

// The frames' orientations and what the row groups derive from them.
void sixAxisOrientations(const SixAxisJoint& joint, SixAxisFrames& f) {
    f.qA = multiplyQuaternions(sixAxisBodyOrientation(joint.body0), joint.frame0.orientation);
    f.qB = multiplyQuaternions(sixAxisBodyOrientation(joint.body1), joint.frame1.orientation);
    for (int i = 0; i < 3; ++i) {
        f.axisA[i] = quaternionAxis(f.qA, i);
    }
    f.xB = quaternionAxis(f.qB, 0);
    f.qrel = multiplyQuaternions(conjugateQuaternion(f.qA), f.qB);
    const Vector3 local = rotateByQuaternion(conjugateQuaternion(f.qA), f.offset);
    f.d[0] = local.x;
    f.d[1] = local.y;
    f.d[2] = local.z;
    f.relX = quaternionAxis(f.qrel, 0);
}

// True when no row group of the joint reads the frames' orientations: three locked linear axes whose
// anchors are apart (their rows follow the offset), the angular axes free and undriven, and a linear limit,
// if any, on the distance. A ball joint's every step.
bool sixAxisAnchorsSuffice(const SixAxisJoint& joint, const SixAxisFrames& f) {
    const bool lockRowsFollowOffset =
        joint.freeLinearCount == 0 ||
        (joint.freeLinearCount == 3 && f.offset.lengthSquared() > kSixAxisOffsetEpsilon);
    const bool limitOnDistance =
        joint.limitedLinearCount == 0 || (joint.limitedLinearCount == 3 && joint.sphericalLinearLimit != 0);
    return joint.anyLinearDrive == 0 && joint.anyAngularDrive == 0 && joint.gearRatio == 0.0f &&
           joint.freeAngularCount == 0 && joint.anyLimitedAngular == 0 && limitOnDistance &&
           lockRowsFollowOffset;
}

JointLimitParams sixAxisLimitParams(const JointLimit& limit) {
    return JointLimitParams{limit.restitution, limit.stiffness, limit.damping};
}

// ---- the build's own rows (drives and gear) ----

// A drive or gear row: effective mass from the bodies, bias factor from kSixAxisDriveBiasScale, the
// joint's impulse scale and feedback. Angular rows take axis0 for body 0 and axis1 for body 1.
GenericRow* sixAxisOwnRow(SixAxisJoint& joint, ConstraintRowBuffer& buffer, uint8_t type,
                          const Vector3& axis0, const Vector3& axis1, const Vector3& arm0,
                          const Vector3& arm1, float minImpulse, float maxImpulse) {
    SolverBody* solver0 = buffer.bodyOrStatic(joint.solverBody0);
    SolverBody* solver1 = buffer.bodyOrStatic(joint.solverBody1);
    const uint8_t bodyFlags = joint.rowBodyFlags();
    GenericRow* row = buffer.appendGenericRow();
    row->type = type;
    row->flags = static_cast<uint8_t>(kRowFlagIncomplete | bodyFlags);
    row->body0 = solver0;
    row->body1 = solver1;
    row->setVector(kRowAxis0, axis0);
    row->setVector(kRowAxis1, axis1);
    if (type == kRowJointLinear) {
        Vector3 c0, c1, i0, i1;
        row->word(kRowEffectiveMass) =
            linearRowEffectiveMass(*solver0, *solver1, bodyFlags, arm0, arm1, axis0, axis1, c0, c1, i0, i1);
        row->setVector(kRowAngularAxis0, c0);
        row->setVector(kRowAngularAxis1, c1);
        row->setVector(kRowInertiaAxis0, i0);
        row->setVector(kRowInertiaAxis1, i1);
    } else {
        row->word(kRowEffectiveMass) = angularRowEffectiveMass(*solver0, *solver1, bodyFlags, axis0, axis1);
    }
    row->word(kRowBiasFactor) = row->word(kRowEffectiveMass) * kSixAxisDriveBiasScale;
    row->word(kRowImpulseScale) = joint.impulseScale;
    row->word(kRowMaxImpulse) = maxImpulse;
    row->word(kRowMinImpulse) = minImpulse;
    row->feedback = &joint.feedback;
    return row;
}

// A position drive's bias and its spring.
void sixAxisDrivePosition(SixAxisJoint& joint, GenericRow& row, const JointDrive& drive, float bias,
                          float dt) {
    row.word(kRowBiasVelocity) = bias;
    float gamma, biasScale;
    computeSpringCoefficients(drive.spring, drive.damping, dt, gamma, biasScale);
    applySpring(row, gamma, biasScale, joint.world->softConstraints(), joint.accelerationSprings != 0);
}

void sixAxisDriveVelocity(GenericRow& row, float speed) {
    row.flags = static_cast<uint8_t>(row.flags | kRowFlagDriveTarget);
    row.word(kRowTargetVelocity) = std::fabs(speed);
}

// -1 for a non-negative target velocity, else -kSixAxisNegativeDriveSign.
float sixAxisDriveSign(float targetVelocity) {
    return targetVelocity >= 0.0f ? -1.0f : -kSixAxisNegativeDriveSign;
}

// A velocity-only angular drive row about s times the axis.
void sixAxisAngularVelocityRow(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const Vector3& axis,
                               float speed, const JointDrive& drive) {
    const Vector3 along = sixAxisScale(axis, sixAxisDriveSign(speed));
    GenericRow* row = sixAxisOwnRow(joint, buffer, kRowJointAngular, along, along, axis, axis,
                                    -drive.forceLimit, drive.forceLimit);
    sixAxisDriveVelocity(*row, speed);
}

// A position-only angular drive row about the axis with the bias of its angle error.
void sixAxisAngularPositionRow(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const Vector3& axis,
                               float bias, const JointDrive& drive, float dt) {
    GenericRow* row = sixAxisOwnRow(joint, buffer, kRowJointAngular, axis, axis, axis, axis,
                                    -drive.forceLimit, drive.forceLimit);
    sixAxisDrivePosition(joint, *row, drive, bias, dt);
}

// ---- row groups ----

void sixAxisLinearDrives(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f) {
    const Vector3& arm1 = joint.world->driveArmSelector() != 0 ? f.armB1 : f.armA1;
    const float limit = joint.limits[kLimitLinear].value;
    for (int i = 0; i < 3; ++i) {
        const JointDrive& drive = joint.drives[kDriveX + i];
        if (joint.motion[i] == kMotionLocked || drive.driveType == 0) {
            continue;
        }
        const float target = joint.driveTargetLinearVelocity[i];
        if (joint.motion[i] == kMotionLimited &&
            ((target < 0.0f && f.d[i] < -limit) || (target > 0.0f && f.d[i] > limit))) {
            continue; // driving further past the limit
        }
        const float s = sixAxisDriveSign(target);
        const Vector3 axis = sixAxisScale(f.axisA[i], s);
        GenericRow* row = sixAxisOwnRow(joint, buffer, kRowJointLinear, axis, axis, f.arm0, arm1,
                                        -drive.forceLimit, drive.forceLimit);
        if ((drive.driveType & kDrivePosition) != 0) {
            sixAxisDrivePosition(joint, *row, drive, (joint.driveTargetPosition[i] - f.d[i]) * s * f.invDt,
                                 f.dt);
        }
        if ((drive.driveType & kDriveVelocity) != 0) {
            sixAxisDriveVelocity(*row, target);
        }
    }
}

// The slerp drive: three position rows about the error basis, then three velocity rows about frame A's axes.
void sixAxisSlerpDrive(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f,
                       const Quaternion& targetFrame, const Quaternion& error) {
    const JointDrive& drive = joint.drives[kDriveSlerp];
    const Vector3 targetSpin = rotateByQuaternion(f.qA, joint.driveTargetAngularVelocity);
    if ((drive.driveType & kDrivePosition) != 0) {
        Vector3 basis[3];
        jointErrorBasis(targetFrame, error, basis);
        const float components[3] = {error.x, error.y, error.z};
        for (int k = 0; k < 3; ++k) {
            GenericRow* row = sixAxisOwnRow(joint, buffer, kRowJointAngular, basis[k], basis[k], basis[k],
                                            basis[k], -drive.forceLimit, drive.forceLimit);
            sixAxisDrivePosition(joint, *row, drive, components[k] * f.invDt * kSixAxisAngleFactor, f.dt);
            if ((drive.driveType & kDriveVelocity) != 0) {
                // The row's velocity is minus the relative spin along the axis.
                row->flags = static_cast<uint8_t>(row->flags | kRowFlagDriveTarget);
                row->word(kRowTargetVelocity) = -basis[k].dot(targetSpin);
            }
        }
    }
    if ((drive.driveType & kDriveVelocity) != 0) {
        for (int k = 0; k < 3; ++k) {
            sixAxisAngularVelocityRow(joint, buffer, f.axisA[k], joint.driveTargetAngularVelocity[k], drive);
        }
    }
}

void sixAxisTwistSwingDrives(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f,
                             const Quaternion& targetFrame, const Quaternion& error) {
    const JointDrive& twist = joint.drives[kDriveTwist];
    if (joint.motion[kAxisTwist] != kMotionLocked && twist.driveType != 0) {
        if ((twist.driveType & kDrivePosition) != 0) {
            const Vector3 axis = twistLockAxis(quaternionAxis(targetFrame, 0), f.xB);
            sixAxisAngularPositionRow(joint, buffer, axis, twistAngle(error) * f.invDt, twist, f.dt);
        }
        if ((twist.driveType & kDriveVelocity) != 0) {
            sixAxisAngularVelocityRow(joint, buffer, f.axisA[0], joint.driveTargetAngularVelocity.x, twist);
        }
    }
    const JointDrive& swing = joint.drives[kDriveSwing];
    if (swing.driveType == 0) {
        return;
    }
    Quaternion twistPart, swingPart;
    decomposeTwistSwing(error, twistPart, swingPart);
    const float swingComponents[2] = {swingPart.y, swingPart.z};
    for (int k = 0; k < 2; ++k) {
        if (joint.motion[kAxisSwing1 + k] == kMotionLocked) {
            continue;
        }
        if ((swing.driveType & kDrivePosition) != 0) {
            Vector3 axis;
            quaternionAxis(targetFrame, 1 + k).negatedInto(axis);
            sixAxisAngularPositionRow(joint, buffer, axis, swingComponents[k] * kSixAxisAngleFactor * f.invDt,
                                      swing, f.dt);
        }
        if ((swing.driveType & kDriveVelocity) != 0) {
            sixAxisAngularVelocityRow(joint, buffer, f.axisA[1 + k], joint.driveTargetAngularVelocity[1 + k],
                                      swing);
        }
    }
}

void sixAxisAngularDrives(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f) {
    Quaternion target = joint.driveTargetOrientation;
    if (target.w < 0.0f) {
        target = Quaternion{-target.x, -target.y, -target.z, -target.w};
    }
    Quaternion error = multiplyQuaternions(conjugateQuaternion(target), f.qrel);
    if (error.w < 0.0f) {
        error = Quaternion{-error.x, -error.y, -error.z, -error.w};
    }
    const Quaternion targetFrame = multiplyQuaternions(f.qA, target);
    if (joint.drives[kDriveSlerp].driveType != 0 && joint.freeAngularCount == 0) {
        sixAxisSlerpDrive(joint, buffer, f, targetFrame, error);
        return;
    }
    sixAxisTwistSwingDrives(joint, buffer, f, targetFrame, error);
}

// Holds the twist rates at gearRatio (xA . wA) = xB . wB.
void sixAxisGear(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f) {
    const Vector3 axis0 = sixAxisScale(f.axisA[0], joint.gearRatio);
    sixAxisOwnRow(joint, buffer, kRowJointAngular, axis0, f.xB, axis0, f.xB, kSixAxisGearMinImpulse,
                  kCoordinateMax);
}

// The relative rotation with its tiny components cleared, w >= 0, normalised.
Quaternion sixAxisCleanRotation(const Quaternion& q) {
    float c[4] = {q.x, q.y, q.z, q.w};
    for (float& e : c) {
        if (std::fabs(e) < kSixAxisQuaternionEpsilon) {
            e = 0.0f;
        }
    }
    Quaternion out{c[0], c[1], c[2], c[3]};
    if (out.w < 0.0f) {
        out = Quaternion{-out.x, -out.y, -out.z, -out.w};
    }
    return normalizeQuaternion(out);
}

void sixAxisAngularLocks(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f,
                         const Quaternion& q) {
    const float bound = joint.angularImpulseLimit;
    const float components[3] = {q.x, q.y, q.z};
    if (joint.freeAngularCount >= 2) {
        Vector3 basis[3];
        jointErrorBasis(f.qA, q, basis);
        uint32_t remaining = joint.freeAngularCount;
        for (int k = 0; k < 3; ++k) {
            if (joint.motion[kAxisTwist + k] != kMotionLocked) {
                continue;
            }
            --remaining;
            writeSixAxisAngularRow(joint, buffer, false, basis[k],
                                   components[k] * f.invDt * kSixAxisAngleFactor, bound, nullptr, f.dt,
                                   static_cast<uint8_t>(remaining));
        }
        return;
    }
    if (joint.motion[kAxisTwist] == kMotionLocked) {
        writeSixAxisAngularRow(joint, buffer, false, twistLockAxis(f.axisA[0], f.xB),
                               q.x * f.invDt * kSixAxisAngleFactor, bound, nullptr, f.dt, 0);
    } else if (joint.motion[kAxisSwing1] == kMotionLocked) {
        writeSixAxisAngularRow(joint, buffer, false, sixAxisCross(f.xB, f.axisA[2]), -(f.relX.z * f.invDt),
                               bound, nullptr, f.dt, 0);
    } else if (joint.motion[kAxisSwing2] == kMotionLocked) {
        writeSixAxisAngularRow(joint, buffer, false, sixAxisCross(f.xB, f.axisA[1]), -(f.relX.y * f.invDt),
                               bound, nullptr, f.dt, 0);
    }
}

// A one-sided angular limit row.
void sixAxisAngularLimitRow(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const Vector3& axis, float bias,
                            const JointLimitParams& params, float dt) {
    writeSixAxisAngularRow(joint, buffer, true, axis, bias, joint.angularImpulseLimit, &params, dt, 0);
}

// Lower and upper rows of a limit measured by c against [-limit, limit].
void sixAxisTwoLimitRows(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f, float c,
                         float limit, float margin, const Vector3& lowerAxis, const Vector3& upperAxis,
                         const JointLimitParams& params) {
    if (c < margin - limit) {
        sixAxisAngularLimitRow(joint, buffer, lowerAxis, -((-limit - c) * f.invDt), params, f.dt);
    }
    if (c > limit - margin) {
        sixAxisAngularLimitRow(joint, buffer, upperAxis, (limit - c) * f.invDt, params, f.dt);
    }
}

// a1 a2 / (a2 wy + a1 wz): a swing record's value blended along the cone's direction; 0 stays 0.
float sixAxisBlend(float a1, float a2, float wy, float wz) {
    const float denominator = a2 * wy + a1 * wz;
    return denominator != 0.0f ? a1 * a2 / denominator : 0.0f;
}

void sixAxisEllipticCone(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f,
                         const Quaternion& swing) {
    const float r2 = swing.y * swing.y + swing.z * swing.z;
    if (r2 == 0.0f) {
        return;
    }
    const float wy = swing.y * swing.y / r2;
    const float wz = swing.z * swing.z / r2;
    const float t1 = joint.tanLimit1a;
    const float t2 = joint.tanLimit2a;
    const float limit = t1 * t2 / (t2 * wy + t1 * wz);
    const float c = std::sqrt(r2) / (swing.w + 1.0f);
    if (!(c > limit - kSixAxisQuarterTanMargin)) {
        return;
    }
    Vector3 axis;
    sixAxisScale(f.axisA[1], swing.y).addInto(axis, sixAxisScale(f.axisA[2], swing.z));
    axis.normalize();
    const JointLimit& l1 = joint.limits[kLimitSwing1];
    const JointLimit& l2 = joint.limits[kLimitSwing2];
    const JointLimitParams params{sixAxisBlend(l1.restitution, l2.restitution, wy, wz),
                                  sixAxisBlend(l1.stiffness, l2.stiffness, wy, wz),
                                  sixAxisBlend(l1.damping, l2.damping, wy, wz)};
    sixAxisAngularLimitRow(joint, buffer, axis, (limit - c) * f.invDt, params, f.dt);
}

void sixAxisSwingLimits(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f,
                        const Quaternion& swing) {
    const uint32_t m1 = joint.motion[kAxisSwing1];
    const uint32_t m2 = joint.motion[kAxisSwing2];
    const Vector3& yA = f.axisA[1];
    const Vector3& zA = f.axisA[2];
    const Vector3& r = f.relX;
    if (m1 == kMotionLimited && m2 == kMotionLimited) {
        sixAxisEllipticCone(joint, buffer, f, swing);
        return;
    }
    if (m1 == kMotionLimited) {
        const JointLimitParams params = sixAxisLimitParams(joint.limits[kLimitSwing1]);
        if (m2 == kMotionLocked) {
            sixAxisTwoLimitRows(joint, buffer, f, swing.y / (swing.w + 1.0f), joint.tanLimit1a,
                                kSixAxisQuarterTanMargin, sixAxisScale(yA, -1.0f), yA, params);
        } else {
            const float c = -r.z / (std::sqrt(r.x * r.x + r.y * r.y) + 1.0f);
            sixAxisTwoLimitRows(joint, buffer, f, c, joint.tanLimit1b, kSixAxisHalfTanMargin,
                                sixAxisCross(f.xB, zA), sixAxisCross(zA, f.xB), params);
        }
    }
    if (m2 == kMotionLimited) {
        const JointLimitParams params = sixAxisLimitParams(joint.limits[kLimitSwing2]);
        if (m1 == kMotionLocked) {
            sixAxisTwoLimitRows(joint, buffer, f, swing.z / (swing.w + 1.0f), joint.tanLimit2a,
                                kSixAxisQuarterTanMargin, sixAxisScale(zA, -1.0f), zA, params);
        } else {
            const float c = r.y / (std::sqrt(r.x * r.x + r.z * r.z) + 1.0f);
            sixAxisTwoLimitRows(joint, buffer, f, c, joint.tanLimit2b, kSixAxisHalfTanMargin,
                                sixAxisCross(yA, f.xB), sixAxisCross(f.xB, yA), params);
        }
    }
}

void sixAxisTwistLimit(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f,
                       const Quaternion& twist) {
    const float c = twist.x / (twist.w + 1.0f);
    const float low = joint.tanLimit0a;
    const float high = joint.tanLimit0b;
    if (c < low + kSixAxisQuarterTanMargin) {
        sixAxisAngularLimitRow(joint, buffer, sixAxisScale(f.xB, -1.0f), -((low - c) * f.invDt),
                               sixAxisLimitParams(joint.limits[kLimitTwistLow]), f.dt);
    }
    if (c > high - kSixAxisQuarterTanMargin) {
        sixAxisAngularLimitRow(joint, buffer, f.xB, (high - c) * f.invDt,
                               sixAxisLimitParams(joint.limits[kLimitTwistHigh]), f.dt);
    }
}

void sixAxisAngularLimits(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f,
                          const Quaternion& q) {
    Quaternion twist, swing;
    decomposeTwistSwing(q, twist, swing);
    sixAxisSwingLimits(joint, buffer, f, swing);
    if (joint.motion[kAxisTwist] == kMotionLimited) {
        sixAxisTwistLimit(joint, buffer, f, twist);
    }
}

void sixAxisLinearLimits(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f) {
    const JointLimitParams params = sixAxisLimitParams(joint.limits[kLimitLinear]);
    const float limit = joint.limits[kLimitLinear].value;
    const float bound = joint.linearImpulseLimit;
    const bool spherical = joint.limitedLinearCount == 3 && joint.sphericalLinearLimit != 0;
    Vector3 v{0, 0, 0};
    if (spherical) {
        v = f.offset;
    } else {
        for (int i = 0; i < 3; ++i) {
            if (joint.motion[i] == kMotionLimited) {
                v.addInPlace(sixAxisScale(f.axisA[i], f.d[i]));
            }
        }
    }
    const float length = v.length();
    if (!(length - limit > kSixAxisLinearLimitMargin) || !(length > 0.0f)) {
        return;
    }
    const Vector3 n = sixAxisScale(v, 1.0f / length);
    writeSixAxisLinearRow(joint, buffer, true, f.arm0, f.armA1, n, -((length - limit) * f.invDt), bound,
                          &params, f.dt, 0);
    if (spherical) {
        Vector3 u, w;
        perpendicularPair(n, u, w);
        writeSixAxisLinearRow(joint, buffer, false, f.arm0, f.armA1, u, -(u.dot(v) * f.invDt), bound, &params,
                              f.dt, 0);
        writeSixAxisLinearRow(joint, buffer, false, f.arm0, f.armA1, w, -(w.dot(v) * f.invDt), bound, &params,
                              f.dt, 0);
    }
}

// Marks one of the three linear lock rows that hold the anchors together, which the solver takes as one
// step.
void sixAxisMarkPointLockRow(GenericRow* row) {
    if (row != nullptr) {
        row->flags = static_cast<uint8_t>(row->flags | kRowFlagPointLock);
    }
}

// How far the body's turn over the step carries the end of the arm beyond the straight line the rows'
// velocities see: the arm turned by the angle w dt less the arm and its first-order change (w x arm) dt.
Vector3 sixAxisTurnDrift(const LowLevelBody* body, const Vector3& arm, float dt) {
    if (body == nullptr) {
        return Vector3{0, 0, 0};
    }
    const Vector3 w = body->solverAngularVelocity;
    const float speed = w.length();
    if (speed == 0.0f) {
        return Vector3{0, 0, 0};
    }
    const float angle = speed * dt;
    const Vector3 k = sixAxisScale(w, 1.0f / speed);
    const Vector3 across = sixAxisCross(k, arm);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // arm cos + (k x arm) sin + k (k . arm)(1 - cos) - arm - (k x arm) angle
    const float along = k.dot(arm) * (1.0f - c);
    return Vector3{arm.x * (c - 1.0f) + across.x * (s - angle) + k.x * along,
                   arm.y * (c - 1.0f) + across.y * (s - angle) + k.y * along,
                   arm.z * (c - 1.0f) + across.z * (s - angle) + k.z * along};
}

void sixAxisLinearLocks(SixAxisJoint& joint, ConstraintRowBuffer& buffer, const SixAxisFrames& f) {
    const float bound = joint.linearImpulseLimit;
    // The gap a point lock's rows close (all three linear axes locked): the anchors' offset where the
    // bodies' turning carries them by the step's end. Rows along a straight line from the anchors see only
    // the turn's first-order part, and a light body turning fast on a long arm would leave each step with
    // the rest as a gap.
    Vector3 reach = f.offset;
    reach.addInPlace(sixAxisTurnDrift(joint.body1, f.armB1, f.dt));
    reach.subtractInPlace(sixAxisTurnDrift(joint.body0, f.arm0, f.dt));
    if (joint.freeLinearCount == 3 && f.offset.lengthSquared() > kSixAxisOffsetEpsilon) {
        Vector3 n = f.offset;
        n.normalize();
        Vector3 u, w;
        perpendicularPair(n, u, w);
        const Vector3 axes[3] = {n, u, w};
        for (int k = 0; k < 3; ++k) {
            sixAxisMarkPointLockRow(writeSixAxisLinearRow(joint, buffer, false, f.arm0, f.armB1, axes[k],
                                                          -(axes[k].dot(reach) * f.invDt), bound, nullptr,
                                                          f.dt, static_cast<uint8_t>(2 - k)));
        }
        return;
    }
    const bool allLocked = joint.freeLinearCount == 3;
    uint32_t remaining = joint.freeLinearCount;
    for (int i = 0; i < 3; ++i) {
        if (joint.motion[i] != kMotionLocked) {
            continue;
        }
        --remaining;
        const float gap = allLocked ? f.axisA[i].dot(reach) : f.d[i];
        GenericRow* row =
            writeSixAxisLinearRow(joint, buffer, false, f.arm0, f.armB1, f.axisA[i], -(gap * f.invDt), bound,
                                  nullptr, f.dt, static_cast<uint8_t>(remaining));
        if (allLocked) {
            sixAxisMarkPointLockRow(row);
        }
    }
}

} // namespace

uint32_t SixAxisJoint::buildRows(ConstraintRowBuffer& buffer, float dt, uint32_t&) {
    builtThisStep = 0;
    if (!jointRowStepUsable(dt)) {
        return 0;
    }
    updateDerived();
    if (resetFeedback != 0) {
        feedback.linearImpulse.setZero();
        feedback.angularImpulse.setZero();
    }
    lockImpulse.setZero();
    solverBody0 = body0 != nullptr ? body0->solverBody : nullptr;
    solverBody1 = body1 != nullptr ? body1->solverBody : nullptr;
    SixAxisFrames f{};
    sixAxisAnchors(*this, dt, f);
    if (!sixAxisAnchorsSuffice(*this, f)) {
        sixAxisOrientations(*this, f);
    }
    if (anyLinearDrive != 0) {
        sixAxisLinearDrives(*this, buffer, f);
    }
    if (anyAngularDrive != 0) {
        sixAxisAngularDrives(*this, buffer, f);
    }
    if (gearRatio != 0.0f) {
        sixAxisGear(*this, buffer, f);
    }
    if (freeAngularCount != 0 || anyLimitedAngular != 0) {
        const Quaternion q = sixAxisCleanRotation(f.qrel);
        if (freeAngularCount != 0) {
            sixAxisAngularLocks(*this, buffer, f, q);
        }
        if (anyLimitedAngular != 0) {
            sixAxisAngularLimits(*this, buffer, f, q);
        }
    }
    if (limitedLinearCount != 0) {
        sixAxisLinearLimits(*this, buffer, f);
    }
    if (freeLinearCount != 0) {
        sixAxisLinearLocks(*this, buffer, f);
    }
    return 0;
}

} // namespace vireo::physicssdk
