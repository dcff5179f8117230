/*
 * Carries a two-actor hinge between its descriptor, the simulation core, the remote debugger and
 * the debug drawing. The core holds the settings, so saving, drawing and the full debugger report
 * read them back from it instead of from a copy kept here. The setters of limits, motor and spring
 * change the core first and send the debugger the new values only when the change was accepted.
 * The motor and spring senders know nothing of hinges, which lets other joint kinds report through
 * them under the same names.
 */
#include "physics-sdk/objects/HingeJoint.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"

#include <cmath>
#include <new>

namespace vireo::physicssdk {
namespace {

constexpr const char* kHingeClassText = "HingeJoint";
constexpr const char* kHingeParamLimitsOn = "limitsEnabled";
constexpr const char* kHingeParamHighValue = "limitHigh";
constexpr const char* kHingeParamHighCoefficient = "limitHighRestitution";
constexpr const char* kHingeParamLowValue = "limitLow";
constexpr const char* kHingeParamLowCoefficient = "limitLowRestitution";

// Both ends count as inside. A NaN fails the comparisons and is therefore refused without a test
// of its own.
bool hingeUnitInterval(float value) {
    return value >= 0.0f && value <= 1.0f;
}

// The starting values are what the debugger shows when the core is not read: all switches off,
// limits and motor zero. mirrorKind overwrites them only when real values are wanted.
struct HingeShownValues {
    bool limitsOn = false;
    bool motorOn = false;
    bool springOn = false;
    JointLimitPair limits{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    MotorRecord motor{0.0f, 0.0f, 0};
    SpringRecord spring;
};

void hingeSendLimits(RemoteDebuggerLink* link, const void* identity, bool initial,
                     const JointLimitPair& limits) {
    link->sendFloat(&limits.high.value, identity, initial, kHingeParamHighValue, kJointDebugValueGroup);
    link->sendFloat(&limits.high.coefficient1, identity, initial, kHingeParamHighCoefficient,
                    kJointDebugValueGroup);
    link->sendFloat(&limits.low.value, identity, initial, kHingeParamLowValue, kJointDebugValueGroup);
    link->sendFloat(&limits.low.coefficient1, identity, initial, kHingeParamLowCoefficient,
                    kJointDebugValueGroup);
}

constexpr uint32_t kHingeColourAxis = 0xFFFFFF;
// The first index is the actor, the second the column of its joint frame. The second actor has the
// brighter shades, which keeps the two frames apart where they overlap.
constexpr uint32_t kHingeColourFrames[2][3] = {{0x902020, 0x209020, 0x202090},
                                               {0xE05050, 0x50E050, 0x5050E0}};
constexpr uint32_t kHingeColourFrameLinks = 0xFFFF00;
constexpr uint32_t kHingeColourArc = 0xFF0000;
constexpr uint32_t kHingeColourPastBound = 0xFFD000;
constexpr uint32_t kHingeColourSecondNormal = 0xFF00D0;

Vector3 hingeColumn(const Matrix3x3& m, int column) {
    Vector3 out;
    return m.columnInto(column, out);
}

// The direction is not normalised, so the length counts in multiples of the direction's own:
// origin (1, 0, 0), direction (0, 1, 0) and length 2 give (1, 2, 0).
Vector3 hingeAlong(const Vector3& origin, const Vector3& direction, float length) {
    Vector3 out = direction;
    return out.scaleInPlace(length).addInPlace(origin);
}

} // namespace

// ---- the debugger values shared by the kinds ----

void jointSendMotor(RemoteDebuggerLink* link, const void* identity, bool initial, const MotorRecord& motor,
                    bool zeroValues) {
    // Equality reduces the integer flag to a bool, so a motorFlag of 2 is shown as not set.
    // zeroValues clears only this switch; force and velocity go out as passed, and a caller that
    // wants zeros must hand in a zeroed record.
    const bool flagSet = !zeroValues && motor.motorFlag == kJointMotorFlagSet;
    link->sendBool(&flagSet, identity, initial, kJointParamMotorFlag, kJointDebugValueGroup);
    link->sendFloat(&motor.maxForce, identity, initial, kJointParamMotorForce, kJointDebugValueGroup);
    link->sendFloat(&motor.targetVelocity, identity, initial, kJointParamMotorVelocity,
                    kJointDebugValueGroup);
}

void jointSendSpring(RemoteDebuggerLink* link, const void* identity, bool initial,
                     const SpringRecord& spring) {
    link->sendFloat(&spring.stiffness, identity, initial, kJointParamSpringStiffness, kJointDebugValueGroup);
    link->sendFloat(&spring.damping, identity, initial, kJointParamSpringDamping, kJointDebugValueGroup);
    link->sendFloat(&spring.springTarget, identity, initial, kJointParamSpringTarget, kJointDebugValueGroup);
}

// ---- descriptor ----

void HingeJointDescriptor::setToDefault() {
    JointDescriptor::setToDefault();
    // The defaults are taken from a freshly constructed descriptor, so they are not repeated here.
    // The constructor must not call this method, since the local object would then recurse without
    // end. A field added to the descriptor needs its own line below to be reset.
    const HingeJointDescriptor defaults;
    limits = defaults.limits;
    motor = defaults.motor;
    spring = defaults.spring;
    correctionDistance = defaults.correctionDistance;
    correctionAngle = defaults.correctionAngle;
    hingeFlags = defaults.hingeFlags;
    correctionMode = defaults.correctionMode;
}

bool HingeJointDescriptor::isValid() const {
    // Written as a negated >= so that a NaN, for which the comparison is false, is refused as
    // well.
    if (!(correctionDistance >= 0.0f) || !(correctionAngle >= kHingeCorrectionAngleMin)) {
        return false;
    }
    if (!hingeUnitInterval(limits.low.coefficient1) || !hingeUnitInterval(limits.low.coefficient2) ||
        !hingeUnitInterval(limits.high.coefficient1) || !hingeUnitInterval(limits.high.coefficient2)) {
        return false;
    }
    // Equal bounds pass and leave a single angle: low 0.5 with high 0.5 is accepted, low 0.5 with
    // high 0.4 is refused.
    if (!(limits.high.value >= limits.low.value)) {
        return false;
    }
    // Force, stiffness and damping may be zero but not negative. The motor's target velocity and
    // the spring's target may have either sign and are not tested here.
    if (!(motor.maxForce >= 0.0f) || !(spring.stiffness >= 0.0f) || !(spring.damping >= 0.0f)) {
        return false;
    }
    return JointDescriptor::isValid();
}

// ---- object ----

void HingeJointImpl::fillRecord(const HingeJointDescriptor& descriptor, HingeCoreRecord& out) {
    // A plain copy without checks. A setting added to the descriptor has to be copied here and
    // read back in writeDescriptor, or it is lost between loading and saving.
    out.limits = descriptor.limits;
    out.motor = descriptor.motor;
    out.spring = descriptor.spring;
    out.correctionMode = descriptor.correctionMode;
    out.correctionDistance = descriptor.correctionDistance;
    out.correctionAngle = descriptor.correctionAngle;
    out.hingeFlags = descriptor.hingeFlags;
}

void HingeJointImpl::mirrorKind(bool create, bool zeroValues, bool includeCommon) {
    if (!openKindMirror(create, zeroValues, includeCommon, kHingeClassText)) {
        return;
    }
    RemoteDebuggerLink* link = objectDebuggerLink();
    const void* identity = debuggerIdentity();
    HingeShownValues shown;
    // With zeroValues the core is not touched at all, and the starting values of shown are sent
    // under the same names.
    if (!zeroValues) {
        const uint32_t flags = core->getKindFlags();
        shown.limitsOn = (flags & kHingeFlagLimits) != 0;
        shown.motorOn = (flags & kHingeFlagMotor) != 0;
        shown.springOn = (flags & kHingeFlagSpring) != 0;
        core->getHingeLimits(shown.limits);
        core->getKindMotor(shown.motor);
        core->getKindSpring(shown.spring);
    }
    link->sendBool(&shown.limitsOn, identity, create, kHingeParamLimitsOn, kJointDebugValueGroup);
    link->sendBool(&shown.motorOn, identity, create, kJointParamMotorOn, kJointDebugValueGroup);
    link->sendBool(&shown.springOn, identity, create, kJointParamSpringOn, kJointDebugValueGroup);
    hingeSendLimits(link, identity, create, shown.limits);
    jointSendMotor(link, identity, create, shown.motor, zeroValues);
    jointSendSpring(link, identity, create, shown.spring);
}

void HingeJointImpl::visualize(RenderBuffer& buffer) const {
    visualizeLimitPlanes(buffer);
    const float scale = sdkParameter(kSdkParameterVisualScale);
    const Vector3 anchor = getWorldAnchor();
    const float axisParameter = sdkParameter(kSdkParameterJointAxis);
    // The parameter is both switch and size: 0 draws nothing, any other value multiplies the
    // overall scale.
    if (axisParameter != 0.0f) {
        buffer.addArrow(anchor, getWorldAxis(), scale * axisParameter, kHingeColourAxis);
    }
    const float framesParameter = sdkParameter(kSdkParameterJointFrames);
    if (framesParameter != 0.0f) {
        const float frameLength = scale * framesParameter;
        Vector3 attachments[2];
        Vector3 tips[2];
        for (uint32_t i = 0; i < 2; ++i) {
            Matrix3x3 frame;
            worldJointFrame(i, frame, attachments[i]);
            // With a scale of 2 and a frames parameter of 0.5 the outer axes are 1 long and the
            // middle one 0.5.
            const float lengths[3] = {frameLength, frameLength * kHingeFrameMiddleAxisScale, frameLength};
            for (int c = 0; c < 3; ++c) {
                buffer.addArrow(attachments[i], hingeColumn(frame, c), lengths[c], kHingeColourFrames[i][c]);
            }
            // The tip of the third axis is kept for each actor. Of the two lines after the loop,
            // one shows how far the attachment points have drifted apart, the other how far the
            // axes have tilted from each other.
            tips[i] = hingeAlong(attachments[i], hingeColumn(frame, 2), frameLength);
        }
        buffer.addLine(attachments[0], attachments[1], kHingeColourFrameLinks);
        buffer.addLine(tips[0], tips[1], kHingeColourFrameLinks);
    }
    const float limitsParameter = sdkParameter(kSdkParameterJointLimits);
    if (limitsParameter != 0.0f) {
        visualizeLimitArc(buffer, anchor, scale * limitsParameter);
    }
}

void HingeJointImpl::visualizeLimitArc(RenderBuffer& buffer, const Vector3& centre, float radius) const {
    JointLimitPair limits;
    getLimits(limits);
    // An empty, reversed or NaN range has no arc to draw.
    if (!(limits.high.value > limits.low.value)) {
        return;
    }
    const float angle = getAngle();
    Matrix3x3 frame;
    Vector3 attachment;
    worldJointFrame(0, frame, attachment);
    Vector3 points[kHingeArcPoints];
    for (uint32_t i = 0; i < kHingeArcPoints; ++i) {
        // The last index divides the range, so both bounds are hit: with 13 points, low -0.6 and
        // high 0.6, the step is 0.1 and point 6 lies at 0.
        const float beta = limits.low.value + (limits.high.value - limits.low.value) * static_cast<float>(i) /
                                                  static_cast<float>(kHingeArcPoints - 1);
        // The angle is laid out in the first actor's joint frame, from its first axis. The minus
        // sign makes growing angles turn towards the negative second axis.
        const Vector3 local{std::cos(beta), -std::sin(beta), 0.0f};
        Vector3 world;
        frame.transformInto(local, world);
        points[i] = hingeAlong(centre, world, radius);
        if (i > 0) {
            buffer.addLine(points[i - 1], points[i], kHingeColourArc);
        }
    }
    // The spokes to the two ends of the arc change colour once the current angle has left the
    // range on their side; an angle exactly on a bound still counts as inside.
    buffer.addLine(centre, points[0], angle < limits.low.value ? kHingeColourPastBound : kHingeColourArc);
    buffer.addLine(centre, points[kHingeArcPoints - 1],
                   angle > limits.high.value ? kHingeColourPastBound : kHingeColourArc);
    // The second actor's first axis is drawn from the same centre and with the arc's radius, so
    // its place against the arc shows the current angle. The attachment point is overwritten but
    // not used.
    Matrix3x3 secondFrame;
    worldJointFrame(1, secondFrame, attachment);
    buffer.addArrow(centre, hingeColumn(secondFrame, 0), radius, kHingeColourSecondNormal);
}

// The debugger is told only when changeUnbroken reports that the change was made, so a refused
// call leaves its display alone. The bounds are not compared here, unlike in isValid.
void HingeJointImpl::setLimits(const JointLimitPair& limits) {
    if (changeUnbroken("PhysicsHingeJoint::setLimits", [&] { core->setHingeLimits(limits); })) {
        hingeSendLimits(objectDebuggerLink(), debuggerIdentity(), false, limits);
    }
}

void HingeJointImpl::setMotor(const MotorRecord& motor) {
    if (changeUnbroken("PhysicsHingeJoint::setMotor", [&] { core->setKindMotor(motor); })) {
        jointSendMotor(objectDebuggerLink(), debuggerIdentity(), false, motor, false);
    }
}

void HingeJointImpl::setSpring(const SpringRecord& spring) {
    if (changeUnbroken("PhysicsHingeJoint::setSpring", [&] { core->setKindSpring(spring); })) {
        jointSendSpring(objectDebuggerLink(), debuggerIdentity(), false, spring);
    }
}

// The whole word is handed over, so a caller that wants to flip one switch should start from
// getFlags. The actors are woken because a sleeping pair would not react to a motor or spring just
// switched on.
void HingeJointImpl::setFlags(uint32_t hingeFlags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsHingeJoint::setFlags");
    if (!guard.isLocked()) {
        return;
    }
    core->setKindFlags(hingeFlags);
    wakeActors();
}

void HingeJointImpl::setCorrectionMode(int32_t mode) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsHingeJoint::setCorrectionMode");
    if (!guard.isLocked()) {
        return;
    }
    core->setCorrectionMode(mode);
}

float HingeJointImpl::getVelocity() const {
    // Starts at zero, so an actor that is missing or not dynamic counts as standing still.
    Vector3 w{0.0f, 0.0f, 0.0f};
    if (actors[0] != nullptr && actors[0]->isDynamic()) {
        actors[0]->getAngularVelocity(w);
    }
    if (actors[1] != nullptr && actors[1]->isDynamic()) {
        Vector3 second;
        w.subtractInPlace(actors[1]->getAngularVelocity(second));
    }
    // Only the part of the relative spin along the axis counts, first actor minus second: spins of
    // 3 and 1 about the axis give 2, and swapping the actors' spins gives -2.
    return getWorldAxis().dot(w);
}

void HingeJointImpl::applyDescriptor(const JointDescriptor& descriptor) {
    applyKindDescriptor<HingeJointDescriptor, &JointCoreInterface::loadHingeJoint>(*this, descriptor);
}

void HingeJointImpl::writeDescriptor(JointDescriptor& out) const {
    // The common part is written before the kind is known, so a descriptor of another kind still
    // receives it and only the hinge's own fields are skipped.
    saveCommonToDescriptor(out);
    auto* hinge = dynamic_cast<HingeJointDescriptor*>(&out);
    if (hinge == nullptr) {
        return;
    }
    core->getHingeLimits(hinge->limits);
    core->getKindMotor(hinge->motor);
    core->getKindSpring(hinge->spring);
    core->getHingeTolerances(hinge->correctionDistance, hinge->correctionAngle);
    hinge->hingeFlags = core->getKindFlags();
    hinge->correctionMode = core->getCorrectionMode();
}

PhysicsJoint* createHingeJointObject(JointSceneCore& sceneCore, const HingeJointDescriptor& descriptor) {
    return createKindJointObject<HingeJointImpl, &JointSceneCore::createHingeJointCore>(
        kPhysicsTagHingeJoint, sceneCore, descriptor);
}

} // namespace vireo::physicssdk
