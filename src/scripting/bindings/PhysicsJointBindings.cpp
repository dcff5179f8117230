// The 3D physics as scripts reach it, part three: the joint base and the hinge, spring, swing-twist and
// configurable six-axis joints. Angles are degrees, as the components hold them. The frame setters are the
// joint's virtual operations, so each kind's own version runs. Values that are not finite are refused with
// a report (PhysicsBindingSupport.h); a breaking threshold may be +infinity (the joint never breaks) but
// not negative or NaN.

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "physics/Joint.h"
#include "physics/JointKinds.h"
#include "physics/RigidBody.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/PhysicsBindingSupport.h"

#include <cmath>
#include <cstdint>

namespace vireo {

namespace {

constexpr char kJointThresholdRefusedError[] =
    "%s: the threshold from the script is negative or not a number; nothing changes";

// ---- the joint base ----

ManagedObject* jointBindingConnectedBody(ManagedObject* self) {
    return bindingWrapperResult(resolveBindingReceiver<Joint>(self)->getOtherBody());
}

// The argument's instance id (0 for null): the joint decides what a missing body means (none detaches).
void jointBindingSetConnectedBody(ManagedObject* self, ManagedObject* body) {
    Joint* joint = resolveBindingReceiver<Joint>(self);
    ObjectReference reference;
    reference.instanceId = body != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(body)) : 0;
    joint->setOtherBody(reference);
}

template <void (Joint::*Set)(float), PhysicsBindingName What>
void jointBindingSetThreshold(ManagedObject* self, float value) {
    Joint* joint = resolveBindingReceiver<Joint>(self);
    if (std::isnan(value) || value < 0.0f) {
        String message;
        formatString(message, kJointThresholdRefusedError, What.value);
        VIREO_REPORT_ERROR(message.c_str());
        return;
    }
    (joint->*Set)(value);
}

// ---- the six-axis joint's per-axis values ----

template <int32_t Axis> int32_t sixDofBindingLinearMotion(ManagedObject* self) {
    return resolveBindingReceiver<SixDofJoint>(self)->linearMotion[Axis];
}
template <int32_t Axis> void sixDofBindingSetLinearMotion(ManagedObject* self, int32_t motion) {
    resolveBindingReceiver<SixDofJoint>(self)->setLinearMotion(Axis, motion);
}
template <int32_t Axis> int32_t sixDofBindingAngularMotion(ManagedObject* self) {
    return resolveBindingReceiver<SixDofJoint>(self)->angularMotion[Axis];
}
template <int32_t Axis> void sixDofBindingSetAngularMotion(ManagedObject* self, int32_t motion) {
    resolveBindingReceiver<SixDofJoint>(self)->setAngularMotion(Axis, motion);
}
template <int32_t Axis> void sixDofBindingLinearDrive(ManagedObject* self, AxisDrive* out) {
    *out = resolveBindingReceiver<SixDofJoint>(self)->linearDrive[Axis];
}
template <int32_t Axis, PhysicsBindingName What>
void sixDofBindingSetLinearDrive(ManagedObject* self, const AxisDrive* value) {
    SixDofJoint* joint = resolveBindingReceiver<SixDofJoint>(self);
    if (physicsBindingFiniteRecord(*value, What.value)) {
        joint->setLinearDrive(Axis, *value);
    }
}

// ---- the table ----

#define VIREO_JOINT_FLOAT(cls, prop, getter, setter)                                                         \
    VIREO_PHYSICS_ROW(#cls "::get_" prop, (physicsGetFloat<cls, &cls::getter>)),                             \
        VIREO_PHYSICS_ROW(#cls "::set_" prop, (physicsSetFloat<cls, &cls::setter, #cls "." prop>))
#define VIREO_JOINT_BOOL(cls, prop, getter, setter)                                                          \
    VIREO_PHYSICS_ROW(#cls "::get_" prop, (physicsGetBool<cls, &cls::getter>)),                              \
        VIREO_PHYSICS_ROW(#cls "::set_" prop, (physicsSetBool<cls, &cls::setter>))
#define VIREO_JOINT_INT(cls, prop, getter, setter)                                                           \
    VIREO_PHYSICS_ROW(#cls "::get_" prop, (physicsGetInt<cls, &cls::getter>)),                               \
        VIREO_PHYSICS_ROW(#cls "::set_" prop, (physicsSetInt<cls, &cls::setter>))
#define VIREO_JOINT_VALUE(cls, prop, type, getter, setter)                                                   \
    VIREO_PHYSICS_ROW(#cls "::Read" prop, (physicsGetValue<cls, type, &cls::getter>)),                       \
        VIREO_PHYSICS_ROW(#cls "::Write" prop, (physicsSetValue<cls, type, &cls::setter, #cls "." prop>))
#define VIREO_SIX_DOF_AXIS(prop, axis)                                                                       \
    VIREO_PHYSICS_ROW("SixDofJoint::get_" prop "Motion", sixDofBindingLinearMotion<axis>),                   \
        VIREO_PHYSICS_ROW("SixDofJoint::set_" prop "Motion", sixDofBindingSetLinearMotion<axis>),            \
        VIREO_PHYSICS_ROW("SixDofJoint::get_Angular" prop "Motion", sixDofBindingAngularMotion<axis>),       \
        VIREO_PHYSICS_ROW("SixDofJoint::set_Angular" prop "Motion", sixDofBindingSetAngularMotion<axis>),    \
        VIREO_PHYSICS_ROW("SixDofJoint::Read" prop "Drive", sixDofBindingLinearDrive<axis>),                 \
        VIREO_PHYSICS_ROW("SixDofJoint::Write" prop "Drive",                                                 \
                          (sixDofBindingSetLinearDrive<axis, "SixDofJoint." prop "Drive">))

const BindingEntry kPhysicsJointBindingRows[] = {
    // the base
    VIREO_PHYSICS_ROW("Joint::get_ConnectedBody", jointBindingConnectedBody),
    VIREO_PHYSICS_ROW("Joint::set_ConnectedBody", jointBindingSetConnectedBody),
    VIREO_JOINT_VALUE(Joint, "Axis", Vector3, getAxis, setAxis),
    VIREO_JOINT_VALUE(Joint, "Anchor", Vector3, getAnchor, setAnchor),
    VIREO_JOINT_VALUE(Joint, "ConnectedAnchor", Vector3, getOtherAnchor, setOtherAnchor),
    VIREO_JOINT_BOOL(Joint, "AutoConfigureConnectedAnchor", getDeriveOtherAnchor, setDeriveOtherAnchor),
    VIREO_PHYSICS_ROW("Joint::get_BreakForce", (physicsGetFloat<Joint, &Joint::getBreakingForce>)),
    VIREO_PHYSICS_ROW("Joint::set_BreakForce",
                      (jointBindingSetThreshold<&Joint::setBreakingForce, "Joint.BreakForce">)),
    VIREO_PHYSICS_ROW("Joint::get_BreakTorque", (physicsGetFloat<Joint, &Joint::getBreakingTorque>)),
    VIREO_PHYSICS_ROW("Joint::set_BreakTorque",
                      (jointBindingSetThreshold<&Joint::setBreakingTorque, "Joint.BreakTorque">)),
    VIREO_JOINT_BOOL(Joint, "EnableCollision", getBodiesCollide, setBodiesCollide),
    // the hinge
    VIREO_JOINT_VALUE(HingeJoint, "Motor", HingeMotorSettings, getMotorSettings, setMotorSettings),
    VIREO_JOINT_VALUE(HingeJoint, "Limits", HingeAngleLimits, getAngleLimits, setAngleLimits),
    VIREO_JOINT_VALUE(HingeJoint, "Spring", HingeSpringSettings, getSpringSettings, setSpringSettings),
    VIREO_JOINT_BOOL(HingeJoint, "UseMotor", getMotorOn, setMotorOn),
    VIREO_JOINT_BOOL(HingeJoint, "UseLimits", getLimitsOn, setLimitsOn),
    VIREO_JOINT_BOOL(HingeJoint, "UseSpring", getSpringOn, setSpringOn),
    VIREO_PHYSICS_ROW("HingeJoint::get_Velocity",
                      (physicsGetFloat<HingeJoint, &HingeJoint::getAngularVelocity>)),
    VIREO_PHYSICS_ROW("HingeJoint::get_Angle", (physicsGetFloat<HingeJoint, &HingeJoint::getAngle>)),
    // the spring joint
    VIREO_JOINT_FLOAT(SpringJoint, "Spring", getStiffness, setStiffness),
    VIREO_JOINT_FLOAT(SpringJoint, "Damper", getDamping, setDamping),
    VIREO_JOINT_FLOAT(SpringJoint, "MinDistance", getMinimumDistance, setMinimumDistance),
    VIREO_JOINT_FLOAT(SpringJoint, "MaxDistance", getMaximumDistance, setMaximumDistance),
    // the swing-twist joint
    VIREO_JOINT_VALUE(SwingTwistJoint, "SwingAxis", Vector3, getSwingReferenceAxis, setSwingReferenceAxis),
    VIREO_JOINT_VALUE(SwingTwistJoint, "LowTwistLimit", AxisLimit, getTwistLowerLimit, setTwistLowerLimit),
    VIREO_JOINT_VALUE(SwingTwistJoint, "HighTwistLimit", AxisLimit, getTwistUpperLimit, setTwistUpperLimit),
    VIREO_JOINT_VALUE(SwingTwistJoint, "SwingLimitA", AxisLimit, getSwingLimitA, setSwingLimitA),
    VIREO_JOINT_VALUE(SwingTwistJoint, "SwingLimitB", AxisLimit, getSwingLimitB, setSwingLimitB),
    VIREO_JOINT_VALUE(SwingTwistJoint, "TargetRotation", Quaternion, getDriveTargetRotation,
                      setDriveTargetRotation),
    VIREO_JOINT_VALUE(SwingTwistJoint, "TargetAngularVelocity", Vector3, getDriveTargetAngularVelocity,
                      setDriveTargetAngularVelocity),
    VIREO_JOINT_VALUE(SwingTwistJoint, "Drive", AxisDrive, getDriveSettings, setDriveSettings),
    // the configurable six-axis joint
    VIREO_JOINT_VALUE(SixDofJoint, "SecondaryAxis", Vector3, getCrossAxis, setCrossAxis),
    VIREO_SIX_DOF_AXIS("X", 0),
    VIREO_SIX_DOF_AXIS("Y", 1),
    VIREO_SIX_DOF_AXIS("Z", 2),
    VIREO_JOINT_VALUE(SixDofJoint, "LinearLimit", AxisLimit, translationLimit, setTranslationLimit),
    VIREO_JOINT_VALUE(SixDofJoint, "LowAngularXLimit", AxisLimit, angularXLowerLimit, setAngularXLowerLimit),
    VIREO_JOINT_VALUE(SixDofJoint, "HighAngularXLimit", AxisLimit, angularXUpperLimit, setAngularXUpperLimit),
    VIREO_JOINT_VALUE(SixDofJoint, "AngularYLimit", AxisLimit, swingLimitY, setSwingLimitY),
    VIREO_JOINT_VALUE(SixDofJoint, "AngularZLimit", AxisLimit, swingLimitZ, setSwingLimitZ),
    VIREO_JOINT_VALUE(SixDofJoint, "TargetPosition", Vector3, driveTargetPosition, setDriveTargetPosition),
    VIREO_JOINT_VALUE(SixDofJoint, "TargetVelocity", Vector3, driveTargetVelocity, setDriveTargetVelocity),
    VIREO_JOINT_VALUE(SixDofJoint, "TargetRotation", Quaternion, driveTargetRotation, setDriveTargetRotation),
    VIREO_JOINT_VALUE(SixDofJoint, "TargetAngularVelocity", Vector3, driveTargetAngularVelocity,
                      setDriveTargetAngularVelocity),
    VIREO_JOINT_INT(SixDofJoint, "RotationDriveMode", useOrientationDrive, setUseOrientationDrive),
    VIREO_JOINT_VALUE(SixDofJoint, "AngularXDrive", AxisDrive, twistAxisDrive, setTwistAxisDrive),
    VIREO_JOINT_VALUE(SixDofJoint, "AngularYZDrive", AxisDrive, swingAxesDrive, setSwingAxesDrive),
    VIREO_JOINT_VALUE(SixDofJoint, "SlerpDrive", AxisDrive, orientationDrive, setOrientationDrive),
    VIREO_JOINT_INT(SixDofJoint, "ProjectionMode", correctionMode, setCorrectionMode),
    VIREO_JOINT_FLOAT(SixDofJoint, "ProjectionDistance", correctionDistance, setCorrectionDistance),
    VIREO_JOINT_FLOAT(SixDofJoint, "ProjectionAngle", correctionAngle, setCorrectionAngle),
    VIREO_JOINT_BOOL(SixDofJoint, "ConfiguredInWorldSpace", getAxesInWorldSpace, setAxesInWorldSpace),
    VIREO_JOINT_BOOL(SixDofJoint, "SwapBodies", getBodiesSwapped, setBodiesSwapped),
};

#undef VIREO_SIX_DOF_AXIS
#undef VIREO_JOINT_VALUE
#undef VIREO_JOINT_INT
#undef VIREO_JOINT_BOOL
#undef VIREO_JOINT_FLOAT

} // namespace

void registerPhysicsJointBindingRows() {
    registerBindingRows<kPhysicsJointBindingRows>();
}

} // namespace vireo
