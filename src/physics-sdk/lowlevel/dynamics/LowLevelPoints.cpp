/*
 * Turns a contact record into fields of a friction joint, writes the joint's row each step from
 * them, and gives outside code access to the values by property number. Loading fills the
 * inherited joint fields as well as the point's own, and buildRows later derives the bias and
 * hands the whole object to the row writer. Frames are changed through setFrame, which keeps the
 * stored poses and the joint's anchors in agreement. Impulses travel the other way: loading clears
 * the feedback fields and appliedImpulse reads them back.
 */
#include "physics-sdk/lowlevel/dynamics/LowLevelPoints.h"

#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/solver/JointRows.h"

namespace vireo::physicssdk {

LowLevelPoint::LowLevelPoint(DynamicsWorld* owner, uint32_t poolIndex)
    : PointFrictionJoint(owner, poolIndex) {}

// The bodies are resolved first and the point is linked last, once every field holds its new
// value.
void LowLevelPoint::loadFromRecord(const LowLevelPointRecord& record) {
    resolveBodies(record.bodies[0], record.bodies[1]);
    // Goes through setFrame rather than writing the array, because the joint's anchors and local
    // frame must follow the poses.
    setFrame(0, record.frames[0]);
    setFrame(1, record.frames[1]);
    separation = record.separation;
    // Not part of the record, so loading again drops whatever the owner had stored here.
    userVector = Vector3{0, 0, 0};
    staticFriction0 = record.coefficients[0];
    staticFriction1 = record.coefficients[1];
    dynamicFriction0 = record.coefficients[2];
    dynamicFriction1 = record.coefficients[3];
    // Coefficients that differ between the two directions need the row that clamps each on its own.
    anisotropic = staticFriction0 != staticFriction1 || dynamicFriction0 != dynamicFriction1 ? 1 : 0;
    restitution = record.combined;
    minImpulse = record.minImpulse;
    maxImpulse = record.maxImpulse;
    restricted = record.restricted != 0 ? 1 : 0;
    reportOption = record.reportOption != 0 ? 1 : 0;
    bodyFactor0 = record.dominance[0];
    bodyFactor1 = record.dominance[1];
    targetVelocity = 0.0f;
    bias = Vector3{0, 0, 0};
    // The impulse is always kept: the owner reads it whether or not the bodies report forces.
    alwaysReport = 1;
    // Until a solve writes these, appliedImpulse answers zero rather than a value from before the
    // load.
    feedback.normalImpulse = 0.0f;
    feedback.tangent1Impulse = 0.0f;
    feedback.tangent2Impulse = 0.0f;
    linkToBody(listNode);
}

uint32_t LowLevelPoint::buildRows(ConstraintRowBuffer& buffer, float dt, uint32_t& rowCounter) {
    // Must come before the division by dt. On this path the bias keeps its earlier value and no
    // row is written; the return value is 0 here as it is after a written row.
    if (!jointRowStepUsable(dt)) {
        return 0;
    }
    // The errors are taken off within the step, as a point store's contact rows take theirs.
    const float inverse = 1.0f / dt;
    // A restricted point still corrects its separation but not its drifts. With dt 0.02 the
    // inverse is 50, so errors (-0.01, 0.004, 0) give a bias of (-0.5, 0.2, 0), or (-0.5, 0, 0)
    // when restricted.
    const float drift = restricted != 0 ? 0.0f : inverse;
    bias = Vector3{separation.x * inverse, separation.y * drift, separation.z * drift};
    writePointFrictionJointRow(*this, buffer, rowCounter);
    return 0;
}

void LowLevelPoint::setFrame(uint32_t side, const RigidPose& frame) {
    if (side > 1) {
        return;
    }
    // Only side 0 supplies the rotation of the joint's local frame. The rotation of side 1 is kept
    // in its pose alone and read back by getFrame.
    frames[side] = frame;
    if (side == 0) {
        anchor0 = frame.position;
        localFrame = frame.rotation;
    } else {
        anchor1 = frame.position;
    }
}

RigidPose LowLevelPoint::getFrame(uint32_t side) const {
    // A side other than 0 or 1 gets the identity pose, so the array is not read past its end.
    if (side > 1) {
        RigidPose identity;
        return setIdentityPose(identity);
    }
    return frames[side];
}

Vector3 LowLevelPoint::appliedImpulse() const {
    return Vector3{feedback.normalImpulse, feedback.tangent1Impulse, feedback.tangent2Impulse};
}

float LowLevelPoint::getFloat(uint32_t property) const {
    switch (property) {
    case kPointFloatMaxImpulse:
        return maxImpulse;
    case kPointFloatMinImpulse:
        return minImpulse;
    case kPointFloatFriction1:
        return staticFriction0;
    case kPointFloatFriction1Second:
        return staticFriction1;
    case kPointFloatFriction2:
        return dynamicFriction0;
    case kPointFloatFriction2Second:
        return dynamicFriction1;
    case kPointFloatRestitution:
        return restitution;
    case kPointFloatParticipationA:
        return bodyFactor0;
    case kPointFloatParticipationB:
        return bodyFactor1;
    default:
        return 0.0f;
    }
}

// Values are stored as given, without a range check, and an unknown property is ignored. Changing
// a friction coefficient here does not recompute the per-direction flag that loading derived; that
// flag is written through setInt.
void LowLevelPoint::setFloat(uint32_t property, float value) {
    switch (property) {
    case kPointFloatMaxImpulse:
        maxImpulse = value;
        break;
    case kPointFloatMinImpulse:
        minImpulse = value;
        break;
    case kPointFloatFriction1:
        staticFriction0 = value;
        break;
    case kPointFloatFriction1Second:
        staticFriction1 = value;
        break;
    case kPointFloatFriction2:
        dynamicFriction0 = value;
        break;
    case kPointFloatFriction2Second:
        dynamicFriction1 = value;
        break;
    case kPointFloatRestitution:
        restitution = value;
        break;
    case kPointFloatParticipationA:
        bodyFactor0 = value;
        break;
    case kPointFloatParticipationB:
        bodyFactor1 = value;
        break;
    default:
        break;
    }
}

Vector3 LowLevelPoint::getVector(uint32_t property) const {
    switch (property) {
    case kPointVectorSeparation:
        return separation;
    case kPointVectorUser:
        return userVector;
    case kPointVectorImpulse:
        return appliedImpulse();
    default:
        return Vector3{0, 0, 0};
    }
}

// The impulse can be read through getVector but not written here: its property falls through both
// tests and nothing changes. A new separation takes effect when buildRows next derives the bias.
void LowLevelPoint::setVector(uint32_t property, const Vector3& value) {
    if (property == kPointVectorSeparation) {
        separation = value;
    } else if (property == kPointVectorUser) {
        userVector = value;
    }
}

int32_t LowLevelPoint::getInt(uint32_t property) const {
    switch (property) {
    case kPointIntPerDirectionFriction:
        return anisotropic;
    case kPointIntImpulsesWanted:
        return reportOption;
    default:
        return 0;
    }
}

void LowLevelPoint::setInt(uint32_t property, int32_t value) {
    if (property == kPointIntPerDirectionFriction) {
        // Stored as exactly 0 or 1, so getInt gives back 1 after a write of, say, 5.
        anisotropic = value != 0 ? 1 : 0;
    } else if (property == kPointIntImpulsesWanted) {
        reportOption = value != 0 ? 1 : 0;
    }
}

} // namespace vireo::physicssdk
