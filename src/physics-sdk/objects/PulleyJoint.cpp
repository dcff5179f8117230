/*
 * Carries a pulley joint's settings between its descriptor, the simulation core and the remote
 * debugger. A descriptor is checked by isValid and copied field by field into the core's record;
 * from then on the core holds the only copy, so the debugger mirror, the drawing and
 * writeDescriptor read it back from there. Scene locking, broken-joint checks and object creation
 * come from shared joint helpers, which this code supplies with the pulley's types and core
 * functions.
 */
#include "physics-sdk/objects/PulleyJoint.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"

#include <new>

namespace vireo::physicssdk {
namespace {

// fillRecord and setFlags pass the flag word on untranslated, and mirrorKind tests the core's word
// with the descriptor's constants, so the two sets of bits have to agree.
static_assert(kPulleyJointFlagRigid == kPulleyRigid && kPulleyJointFlagMotor == kPulleyMotorEnabled,
              "the descriptor's flag word reaches the core unchanged");

constexpr const char* kPulleyClassText = "PulleyJoint";
constexpr const char* kPulleyParamRigid = "rigid";
constexpr const char* kPulleyParamPoints[2] = {"pulley0", "pulley1"};
constexpr const char* kPulleyParamRatio = "ratio";

bool pulleyNotNegative(float value) {
    // A NaN fails the comparison; positive infinity passes it and is stopped by the finite check.
    // Zero is accepted.
    return value >= 0.0f && isFiniteValue(value);
}

// The initial values double as what mirrorKind sends with zeroValues, so they have to stay false
// and zero.
struct PulleyShownValues {
    bool motorOn = false;
    bool rigid = false;
    Vector3 points[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float ratio = 0.0f;
    MotorRecord motor{0.0f, 0.0f, 0};
};

} // namespace

// ---- descriptor ----

void PulleyJointDescriptor::setToDefault() {
    JointDescriptor::setToDefault();
    // A fresh descriptor supplies the in-class initial values, which keeps the defaults in one
    // place. A new pulley field needs its own copy line below.
    const PulleyJointDescriptor defaults;
    for (int i = 0; i < 2; ++i) {
        pulleyPoints[i] = defaults.pulleyPoints[i];
    }
    pulleyValueA = defaults.pulleyValueA;
    pulleyValueB = defaults.pulleyValueB;
    pulleyValueC = defaults.pulleyValueC;
    pulleyFlags = defaults.pulleyFlags;
    motor = defaults.motor;
}

bool PulleyJointDescriptor::isValid() const {
    if (!isFiniteVector(pulleyPoints[0]) || !isFiniteVector(pulleyPoints[1])) {
        return false;
    }
    if (!pulleyNotNegative(pulleyValueA) || !pulleyNotNegative(pulleyValueB)) {
        return false;
    }
    // Written as a negated comparison so that a NaN, for which any ordering test is false, is
    // rejected along with 0 and negative ratios.
    if (!(pulleyValueC > 0.0f) || !isFiniteValue(pulleyValueC)) {
        return false;
    }
    if (!pulleyNotNegative(motor.maxForce)) {
        return false;
    }
    return JointDescriptor::isValid();
}

// ---- object ----

void PulleyJointImpl::fillRecord(const PulleyJointDescriptor& descriptor, PulleyCoreRecord& out) {
    out.pulleyPoints[0] = descriptor.pulleyPoints[0];
    out.pulleyPoints[1] = descriptor.pulleyPoints[1];
    out.pulleyValueA = descriptor.pulleyValueA;
    out.pulleyValueB = descriptor.pulleyValueB;
    out.pulleyValueC = descriptor.pulleyValueC;
    out.motor = descriptor.motor;
    out.pulleyFlags = descriptor.pulleyFlags;
}

void PulleyJointImpl::mirrorKind(bool create, bool zeroValues, bool includeCommon) {
    if (!openKindMirror(create, zeroValues, includeCommon, kPulleyClassText)) {
        return;
    }
    RemoteDebuggerLink* link = objectDebuggerLink();
    const void* identity = debuggerIdentity();
    PulleyShownValues shown;
    // With zeroValues the core is not read at all.
    if (!zeroValues) {
        const uint32_t flags = core->getKindFlags();
        shown.motorOn = (flags & kPulleyJointFlagMotor) != 0;
        shown.rigid = (flags & kPulleyJointFlagRigid) != 0;
        for (uint32_t i = 0; i < 2; ++i) {
            core->getPulleyPoint(shown.points[i], i);
        }
        shown.ratio = core->getPulleyValueC();
        core->getKindMotor(shown.motor);
    }
    link->sendBool(&shown.motorOn, identity, create, kJointParamMotorOn, kJointDebugValueGroup);
    link->sendBool(&shown.rigid, identity, create, kPulleyParamRigid, kJointDebugValueGroup);
    for (int i = 0; i < 2; ++i) {
        link->sendVector(&shown.points[i], identity, create, kPulleyParamPoints[i], kJointDebugValueGroup);
    }
    link->sendFloat(&shown.ratio, identity, create, kPulleyParamRatio, kJointDebugValueGroup);
    jointSendMotor(link, identity, create, shown.motor, zeroValues);
}

void PulleyJointImpl::visualize(RenderBuffer& buffer) const {
    visualizeLimitPlanes(buffer);
    // Either parameter is enough: axis 0 with frames 1 still draws the lines, and only both at 0
    // stop here.
    if (sdkParameter(kSdkParameterJointAxis) == 0.0f && sdkParameter(kSdkParameterJointFrames) == 0.0f) {
        return;
    }
    for (uint32_t i = 0; i < 2; ++i) {
        Matrix3x3 frame;
        Vector3 attachment;
        worldJointFrame(i, frame, attachment);
        Vector3 pulley;
        core->getPulleyPoint(pulley, i);
        buffer.addLine(attachment, pulley, kPulleyJointColour);
    }
}

void PulleyJointImpl::setMotor(const MotorRecord& motor) {
    // The motor is reported only when changeUnbroken returns true, so a refused change never shows
    // in the debugger.
    if (changeUnbroken("PhysicsPulleyJoint::setMotor", [&] { core->setKindMotor(motor); })) {
        jointSendMotor(objectDebuggerLink(), debuggerIdentity(), false, motor, false);
    }
}

void PulleyJointImpl::setFlags(uint32_t pulleyFlags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsPulleyJoint::setFlags");
    if (!guard.isLocked()) {
        return;
    }
    // The core is touched only under the write guard; without the lock the call ends with the
    // flags unchanged and nobody woken.
    core->setKindFlags(pulleyFlags);
    wakeActors();
}

void PulleyJointImpl::applyDescriptor(const JointDescriptor& descriptor) {
    applyKindDescriptor<PulleyJointDescriptor, &JointCoreInterface::loadPulleyJoint>(*this, descriptor);
}

void PulleyJointImpl::writeDescriptor(JointDescriptor& out) const {
    // Done before the type check, so a descriptor of another joint kind still receives the common
    // fields and only the pulley part is skipped.
    saveCommonToDescriptor(out);
    auto* pulley = dynamic_cast<PulleyJointDescriptor*>(&out);
    if (pulley == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < 2; ++i) {
        core->getPulleyPoint(pulley->pulleyPoints[i], i);
    }
    pulley->pulleyValueA = core->getPulleyValueA();
    pulley->pulleyValueB = core->getPulleyValueB();
    pulley->pulleyValueC = core->getPulleyValueC();
    pulley->pulleyFlags = core->getKindFlags();
    core->getKindMotor(pulley->motor);
}

PhysicsJoint* createPulleyJointObject(JointSceneCore& sceneCore, const PulleyJointDescriptor& descriptor) {
    return createKindJointObject<PulleyJointImpl, &JointSceneCore::createPulleyJointCore>(
        kPhysicsTagPulleyJoint, sceneCore, descriptor);
}

} // namespace vireo::physicssdk
