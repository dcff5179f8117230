#include "physics-sdk/objects/SixAxisJoint.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"

#include <new>

namespace vireo::physicssdk {
namespace {

constexpr const char* kSixAxisClassText = "SixAxisJoint";
constexpr const char* kSixAxisLimitsClassText = "SixAxisJointLimits";
constexpr const char* kSixAxisDrivesClassText = "SixAxisJointDrives";
constexpr const char* kSixAxisProjectionClassText = "SixAxisJointProjection";
constexpr const char* kSixAxisParamFlags = "sixAxisFlags";
constexpr const char* kSixAxisParamSolverMode = "solverMode";
constexpr const char* kSixAxisParamSolverFactor = "solverFactor";
constexpr const char* kSixAxisParamMotion[6] = {"linearMotionX", "linearMotionY", "linearMotionZ",
                                                "swingMotionA",  "swingMotionB",  "twistMotion"};
constexpr const char* kSixAxisParamProjectionMode = "projectionMode";
constexpr const char* kSixAxisParamProjectionDistance = "projectionDistance";
constexpr const char* kSixAxisParamProjectionAngle = "projectionAngle";
// Per limit (linear, swing A, swing B, twist low, twist high): value, damping, stiffness, coefficient.
constexpr const char* kSixAxisParamLimit[5][4] = {
    {"linearLimit", "linearLimitDamping", "linearLimitStiffness", "linearLimitRestitution"},
    {"swingLimitA", "swingLimitADamping", "swingLimitAStiffness", "swingLimitARestitution"},
    {"swingLimitB", "swingLimitBDamping", "swingLimitBStiffness", "swingLimitBRestitution"},
    {"twistLimitLow", "twistLimitLowDamping", "twistLimitLowStiffness", "twistLimitLowRestitution"},
    {"twistLimitHigh", "twistLimitHighDamping", "twistLimitHighStiffness", "twistLimitHighRestitution"}};
// Per drive (x, y, z, swing, twist, orientation): stiffness, damping, maximum force.
constexpr const char* kSixAxisParamDrive[6][3] = {
    {"driveXStiffness", "driveXDamping", "driveXMaxForce"},
    {"driveYStiffness", "driveYDamping", "driveYMaxForce"},
    {"driveZStiffness", "driveZDamping", "driveZMaxForce"},
    {"driveSwingStiffness", "driveSwingDamping", "driveSwingMaxForce"},
    {"driveTwistStiffness", "driveTwistDamping", "driveTwistMaxForce"},
    {"driveOrientationStiffness", "driveOrientationDamping", "driveOrientationMaxForce"}};
constexpr const char* kSixAxisParamTargetLinearVelocity = "driveLinearVelocity";
constexpr const char* kSixAxisParamTargetAngularVelocity = "driveAngularVelocity";
constexpr const char* kSixAxisParamTargetPosition = "drivePosition";
constexpr const char* kSixAxisParamTargetOrientation = "driveOrientation";
constexpr const char* kSixAxisParamAuxiliary = "auxiliaryFactor";
constexpr const char* kSixAxisMotionTexts[4] = {"locked", "limited", "free", "unknown"};
constexpr const char* kSixAxisProjectionTexts[4] = {"none", "point", "linear", "unknown"};
// The text of every text parameter in a zero-values mirror.
constexpr const char* kSixAxisEmptyText = "";
constexpr DebuggerFlagName kSixAxisFlagNames[] = {{kSixAxisFlagOrientationDrive, "orientationDrive"},
                                                  {kSixAxisFlagTwistRequired, "twistRequired"}};
// The sub-objects' offsets below the joint's identity.
constexpr std::ptrdiff_t kSixAxisLimitsOffset = 1;
constexpr std::ptrdiff_t kSixAxisDrivesOffset = 2;
constexpr std::ptrdiff_t kSixAxisProjectionOffset = 3;

const char* sixAxisModeText(const char* const* texts, int32_t value) {
    return value >= 0 && value <= 2 ? texts[value] : texts[3];
}

// A limit passes only inside its bounds: a NaN or an infinity is outside every one.
bool sixAxisWithin(float value, float low, float high) {
    return isFiniteValue(value) && value >= low && value <= high;
}

bool sixAxisLimitsValid(const SixAxisJointDescriptor& d) {
    if (d.swingMotionA == kAxisLimited && !sixAxisWithin(d.swingLimitA.value, 0.0f, kSwingLimitMax)) {
        return false;
    }
    if (d.swingMotionB == kAxisLimited && !sixAxisWithin(d.swingLimitB.value, 0.0f, kSwingLimitMax)) {
        return false;
    }
    if (d.twistMotion == kAxisLimited) {
        const float low = d.twistLimitLow.value;
        const float high = d.twistLimitHigh.value;
        if (!sixAxisWithin(low, kTwistLimitMin, kSwingLimitMax) ||
            !sixAxisWithin(high, kTwistLimitMin, kSwingLimitMax) || !(low <= high)) {
            return false;
        }
    }
    if (d.swingMotionA == kAxisLimited && d.swingMotionB == kAxisFree &&
        !sixAxisWithin(d.swingLimitA.value, 0.0f, kSingleSwingLimitMax)) {
        return false;
    }
    if (d.swingMotionB == kAxisLimited && d.swingMotionA == kAxisFree &&
        !sixAxisWithin(d.swingLimitB.value, 0.0f, kSingleSwingLimitMax)) {
        return false;
    }
    return true;
}

void sixAxisSendLimit(RemoteDebuggerLink* link, const void* identity, bool initial, const AxisLimit& limit,
                      const char* const* names) {
    link->sendFloat(&limit.value, identity, initial, names[0], kJointDebugValueGroup);
    link->sendFloat(&limit.damping, identity, initial, names[1], kJointDebugValueGroup);
    link->sendFloat(&limit.stiffness, identity, initial, names[2], kJointDebugValueGroup);
    link->sendFloat(&limit.coefficient, identity, initial, names[3], kJointDebugValueGroup);
}

void sixAxisSendDrive(RemoteDebuggerLink* link, const void* identity, bool initial, const AxisDrive& drive,
                      const char* const* names) {
    link->sendFloat(&drive.stiffness, identity, initial, names[0], kJointDebugValueGroup);
    link->sendFloat(&drive.damping, identity, initial, names[1], kJointDebugValueGroup);
    link->sendFloat(&drive.maxForce, identity, initial, names[2], kJointDebugValueGroup);
}

} // namespace

// ---- descriptor ----

void SixAxisJointDescriptor::setToDefault() {
    JointDescriptor::setToDefault();
    const SixAxisJointDescriptor defaults;
    linearMotionX = defaults.linearMotionX;
    linearMotionY = defaults.linearMotionY;
    linearMotionZ = defaults.linearMotionZ;
    swingMotionA = defaults.swingMotionA;
    swingMotionB = defaults.swingMotionB;
    twistMotion = defaults.twistMotion;
    driveTargetPosition = defaults.driveTargetPosition;
    driveTargetOrientation = defaults.driveTargetOrientation;
    driveTargetLinearVelocity = defaults.driveTargetLinearVelocity;
    driveTargetAngularVelocity = defaults.driveTargetAngularVelocity;
    correctionMode = defaults.correctionMode;
    correctionDistance = defaults.correctionDistance;
    correctionAngle = defaults.correctionAngle;
    auxiliaryFactor = defaults.auxiliaryFactor;
    sixAxisFlags = defaults.sixAxisFlags;
}

bool SixAxisJointDescriptor::isValid() const {
    if ((sixAxisFlags & kSixAxisFlagOrientationDrive) != 0 &&
        (swingMotionA == kAxisLocked || swingMotionB == kAxisLocked || twistMotion == kAxisLocked)) {
        return false;
    }
    if (!sixAxisLimitsValid(*this)) {
        return false;
    }
    if ((sixAxisFlags & kSixAxisFlagTwistRequired) != 0 && twistMotion == kAxisLocked) {
        return false;
    }
    return JointDescriptor::isValid();
}

// ---- object ----

SixAxisJointImpl::~SixAxisJointImpl() {
    releaseCore();
    removeFromDebugger();
}

const void* SixAxisJointImpl::limitsIdentity() const {
    return static_cast<const char*>(debuggerIdentity()) - kSixAxisLimitsOffset;
}
const void* SixAxisJointImpl::drivesIdentity() const {
    return static_cast<const char*>(debuggerIdentity()) - kSixAxisDrivesOffset;
}
const void* SixAxisJointImpl::projectionIdentity() const {
    return static_cast<const char*>(debuggerIdentity()) - kSixAxisProjectionOffset;
}

void SixAxisJointImpl::removeFromDebugger() {
    RemoteDebuggerLink* link = objectDebuggerLink();
    link->removeObject(limitsIdentity(), kJointDebugGroup);
    link->removeObject(drivesIdentity(), kJointDebugGroup);
    link->removeObject(projectionIdentity(), kJointDebugGroup);
}

void SixAxisJointImpl::fillRecord(const SixAxisJointDescriptor& d, SixAxisCoreRecord& out) {
    out.linearMotion[0] = d.linearMotionX;
    out.linearMotion[1] = d.linearMotionY;
    out.linearMotion[2] = d.linearMotionZ;
    out.swingMotionA = d.swingMotionA;
    out.swingMotionB = d.swingMotionB;
    out.twistMotion = d.twistMotion;
    out.translationLimit = d.translationLimit;
    out.swingLimitA = d.swingLimitA;
    out.swingLimitB = d.swingLimitB;
    out.twistLimitLow = d.twistLimitLow;
    out.twistLimitHigh = d.twistLimitHigh;
    out.linearDrive[0] = d.driveLinearX;
    out.linearDrive[1] = d.driveLinearY;
    out.linearDrive[2] = d.driveLinearZ;
    out.swingDrive = d.driveSwing;
    out.twistDrive = d.driveTwist;
    out.orientationDrive = d.driveOrientation;
    out.targetPosition = d.driveTargetPosition;
    out.targetOrientation = d.driveTargetOrientation;
    out.targetLinearVelocity = d.driveTargetLinearVelocity;
    out.targetAngularVelocity = d.driveTargetAngularVelocity;
    out.correctionMode = d.correctionMode;
    out.correctionDistance = d.correctionDistance;
    out.correctionAngle = d.correctionAngle;
    out.auxiliaryFactor = d.auxiliaryFactor;
    out.sixAxisFlags = d.sixAxisFlags;
}

// ---- debugger ----

void SixAxisJointImpl::mirrorToDebugger(bool create, bool zeroValues, bool includeCommon) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (includeCommon) {
        JointObject::mirrorToDebugger(create, zeroValues);
    }
    const void* identity = debuggerIdentity();
    if (create) {
        link->createObject(identity, kJointKindDebugType, kSixAxisClassText, kJointDebugGroup);
        link->createObject(limitsIdentity(), kJointKindDebugType, kSixAxisLimitsClassText, kJointDebugGroup);
        link->attachObject(identity, limitsIdentity(), kJointDebugGroup);
        link->createObject(drivesIdentity(), kJointKindDebugType, kSixAxisDrivesClassText, kJointDebugGroup);
        link->attachObject(identity, drivesIdentity(), kJointDebugGroup);
        link->createObject(projectionIdentity(), kJointKindDebugType, kSixAxisProjectionClassText,
                           kJointDebugGroup);
        link->attachObject(identity, projectionIdentity(), kJointDebugGroup);
        link->declareFlagNames(kSixAxisParamFlags, identity, kSixAxisFlagNames,
                               sizeof(kSixAxisFlagNames) / sizeof(kSixAxisFlagNames[0]), kJointDebugGroup);
    }
    sendJointValues(create, zeroValues);
    sendProjectionValues(create, zeroValues);
    sendLimitValues(create, zeroValues);
    sendDriveValues(create, zeroValues);
}

void SixAxisJointImpl::sendJointValues(bool create, bool zeroValues) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    const void* identity = debuggerIdentity();
    for (uint32_t i = 0; i < 6; ++i) {
        // Linear x, y, z, then swing A (core axis 1), swing B (2), twist (0).
        static constexpr uint32_t kAngularAxisOfMotion[3] = {1, 2, 0};
        const char* text = kSixAxisEmptyText;
        if (!zeroValues) {
            const int32_t motion =
                i < 3 ? core->getLinearMotion(i) : core->getAngularMotion(kAngularAxisOfMotion[i - 3]);
            text = sixAxisModeText(kSixAxisMotionTexts, motion);
        }
        link->sendString(text, identity, create, kSixAxisParamMotion[i], kJointDebugValueGroup);
    }
    const int32_t flags = zeroValues ? 0 : static_cast<int32_t>(core->getKindFlags());
    link->sendInteger(&flags, identity, create, kSixAxisParamFlags, kJointDebugValueGroup);
    const bool solverMode = zeroValues ? false : core->getSolverModeFlag();
    link->sendBool(&solverMode, identity, create, kSixAxisParamSolverMode, kJointDebugValueGroup);
    const float solverFactor = zeroValues ? 0.0f : core->getSolverFactor();
    link->sendFloat(&solverFactor, identity, create, kSixAxisParamSolverFactor, kJointDebugValueGroup);
}

void SixAxisJointImpl::sendProjectionValues(bool create, bool zeroValues) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    const void* identity = projectionIdentity();
    const char* text = kSixAxisEmptyText;
    float distance = 0.0f;
    float angle = 0.0f;
    if (!zeroValues) {
        text = sixAxisModeText(kSixAxisProjectionTexts, core->getCorrectionMode());
        core->getCorrectionTolerances(distance, angle);
    }
    link->sendString(text, identity, create, kSixAxisParamProjectionMode, kJointDebugGroup);
    link->sendFloat(&distance, identity, create, kSixAxisParamProjectionDistance, kJointDebugGroup);
    link->sendFloat(&angle, identity, create, kSixAxisParamProjectionAngle, kJointDebugGroup);
}

void SixAxisJointImpl::sendLimitValues(bool create, bool zeroValues) {
    AxisLimit limits[5] = {};
    if (!zeroValues) {
        limits[0] = core->getTranslationLimit();
        limits[1] = core->getSwingLimitA();
        limits[2] = core->getSwingLimitB();
        core->getTwistLimits(limits[3], limits[4]);
    }
    for (int i = 0; i < 5; ++i) {
        sixAxisSendLimit(objectDebuggerLink(), limitsIdentity(), create, limits[i], kSixAxisParamLimit[i]);
    }
}

void SixAxisJointImpl::sendDriveValues(bool create, bool zeroValues) {
    AxisDrive drives[6];
    Vector3 linearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};
    Vector3 position{0.0f, 0.0f, 0.0f};
    Matrix3x3 orientation;
    orientation.setIdentity();
    float auxiliary = 0.0f;
    if (zeroValues) {
        for (AxisDrive& drive : drives) {
            drive.maxForce = 0.0f;
        }
    } else {
        for (uint32_t i = 0; i < 3; ++i) {
            drives[i] = core->getLinearDrive(i);
        }
        drives[3] = core->getSwingDrive();
        drives[4] = core->getTwistDrive();
        drives[5] = core->getOrientationDrive();
        core->getDriveGoalVelocities(linearVelocity, angularVelocity);
        Quaternion goal;
        core->getDriveGoalPose(position, goal);
        orientation.fromQuaternion(goal);
        auxiliary = core->getAuxiliaryFactor();
    }
    RemoteDebuggerLink* link = objectDebuggerLink();
    const void* identity = drivesIdentity();
    for (int i = 0; i < 6; ++i) {
        sixAxisSendDrive(link, identity, create, drives[i], kSixAxisParamDrive[i]);
    }
    link->sendVector(&linearVelocity, identity, create, kSixAxisParamTargetLinearVelocity,
                     kJointDebugValueGroup);
    link->sendVector(&angularVelocity, identity, create, kSixAxisParamTargetAngularVelocity,
                     kJointDebugValueGroup);
    link->sendVector(&position, identity, create, kSixAxisParamTargetPosition, kJointDebugValueGroup);
    link->sendMatrix(&orientation, identity, create, kSixAxisParamTargetOrientation, kJointDebugValueGroup);
    link->sendFloat(&auxiliary, identity, create, kSixAxisParamAuxiliary, kJointDebugValueGroup);
}

// ---- operations ----

#define VIREO_SIX_AXIS_TARGET_SETTER(operation, forward)                                                     \
    VIREO_SCENE_WRITE_GUARD(guard, *this, operation);                                                        \
    if (!guard.isLocked()) {                                                                                 \
        return;                                                                                              \
    }                                                                                                        \
    core->forward(value);                                                                                    \
    wakeActors()

void SixAxisJointImpl::setDriveTargetPosition(const Vector3& value) {
    VIREO_SIX_AXIS_TARGET_SETTER("PhysicsSixAxisJoint::setDriveTargetPosition", setDriveGoalPosition);
}

void SixAxisJointImpl::setDriveTargetOrientation(const Quaternion& value) {
    VIREO_SIX_AXIS_TARGET_SETTER("PhysicsSixAxisJoint::setDriveTargetOrientation", setDriveGoalOrientation);
}

void SixAxisJointImpl::setDriveTargetLinearVelocity(const Vector3& value) {
    VIREO_SIX_AXIS_TARGET_SETTER("PhysicsSixAxisJoint::setDriveTargetLinearVelocity",
                                 setDriveGoalLinearVelocity);
}

void SixAxisJointImpl::setDriveTargetAngularVelocity(const Vector3& value) {
    VIREO_SIX_AXIS_TARGET_SETTER("PhysicsSixAxisJoint::setDriveTargetAngularVelocity",
                                 setDriveGoalAngularVelocity);
}

#undef VIREO_SIX_AXIS_TARGET_SETTER

void SixAxisJointImpl::applyDescriptor(const JointDescriptor& descriptor) {
    applyKindDescriptor<SixAxisJointDescriptor, &JointCoreInterface::loadSixAxisJoint>(*this, descriptor);
}

void SixAxisJointImpl::writeDescriptor(JointDescriptor& out) const {
    saveCommonToDescriptor(out);
    auto* d = dynamic_cast<SixAxisJointDescriptor*>(&out);
    if (d == nullptr) {
        return;
    }
    d->linearMotionX = core->getLinearMotion(0);
    d->linearMotionY = core->getLinearMotion(1);
    d->linearMotionZ = core->getLinearMotion(2);
    d->swingMotionA = core->getAngularMotion(1);
    d->swingMotionB = core->getAngularMotion(2);
    d->twistMotion = core->getAngularMotion(0);
    d->translationLimit = core->getTranslationLimit();
    d->swingLimitA = core->getSwingLimitA();
    d->swingLimitB = core->getSwingLimitB();
    core->getTwistLimits(d->twistLimitLow, d->twistLimitHigh);
    d->driveLinearX = core->getLinearDrive(0);
    d->driveLinearY = core->getLinearDrive(1);
    d->driveLinearZ = core->getLinearDrive(2);
    d->driveSwing = core->getSwingDrive();
    d->driveTwist = core->getTwistDrive();
    d->driveOrientation = core->getOrientationDrive();
    core->getDriveGoalPose(d->driveTargetPosition, d->driveTargetOrientation);
    core->getDriveGoalVelocities(d->driveTargetLinearVelocity, d->driveTargetAngularVelocity);
    d->correctionMode = core->getCorrectionMode();
    core->getCorrectionTolerances(d->correctionDistance, d->correctionAngle);
    d->auxiliaryFactor = core->getAuxiliaryFactor();
    d->sixAxisFlags = core->getKindFlags();
}

PhysicsJoint* createSixAxisJointObject(JointSceneCore& sceneCore, const SixAxisJointDescriptor& descriptor) {
    return createKindJointObject<SixAxisJointImpl, &JointSceneCore::createSixAxisJointCore>(
        kPhysicsTagSixAxisJoint, sceneCore, descriptor);
}

} // namespace vireo::physicssdk
