/*
 * Turns stored settings into live Box2D joints and reads results back from them. Each kind follows
 * one pattern: checkConsistency brings the values into range, createJoint fills a definition and
 * passes it to createBox2DJoint, and setters store a value and then either adjust the live joint
 * or rebuild it. Getters return 0 or the inactive state without a joint. Angles are kept in
 * degrees and converted at the Box2D border. The templates at the top describe the stored layout
 * once for type trees, converting reads and plain streams.
 */
#include "physics2d/PlanarJointKinds.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "physics2d/PlanarRigidBody.h"
#include "serialize/ConvertingReader.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_wheel_joint.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace vireo {

namespace {

// Stored names; the names shared between kinds are one constant each.
constexpr char kJointDistanceField[] = "distance";
constexpr char kJointMaxDistanceOnlyField[] = "maxDistanceOnly";
constexpr char kJointDampingRatioField[] = "dampingRatio";
constexpr char kJointFrequencyField[] = "frequency";
constexpr char kJointAngleField[] = "angle";
constexpr char kJointUseMotorField[] = "useMotor";
constexpr char kJointMotorField[] = "motor";
constexpr char kJointUseLimitsField[] = "useLimits";
constexpr char kJointLimitsField[] = "limits";
constexpr char kJointSuspensionField[] = "suspension";
// The field names also appear in the error that jointCheckedClamp reports, so renaming one changes
// both the stored layout and that text.
constexpr char kJointMotorSpeedField[] = "motorSpeed";
constexpr char kJointMaxMotorTorqueField[] = "maxMotorTorque";
constexpr char kJointLowerField[] = "lower";
constexpr char kJointUpperField[] = "upper";
// The suspension axis of version 1 wheel data.
constexpr char kJointOldSuspensionAxisField[] = "axis";
constexpr char kJointMotorTypeName[] = "PlanarJointMotor";
constexpr char kJointAngleLimitsTypeName[] = "PlanarAngleLimits";
constexpr char kJointTranslationLimitsTypeName[] = "PlanarTranslationLimits";
constexpr char kJointSuspensionTypeName[] = "PlanarWheelSuspension";

// A record's value clamped to [low, high]; a NaN (which a clamp passes through) is set to 0 with an error
// naming the joint and the field, so that a damaged motor speed never reaches the solver.
float jointCheckedClamp(float value, float low, float high, const char* joint, const char* field,
                        int32_t instanceId) {
    if (std::isnan(value)) {
        String text;
        formatString(text, "A 2D %s's stored or set %s is not a number; it is set to 0", joint, field);
        reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, instanceId, 0);
        // The replacement 0 is clamped as well, so the result stays in range even where 0 lies
        // outside: a range of [2, 5] would give 2.
        return std::clamp(0.0f, low, high);
    }
    return std::clamp(value, low, high);
}

// A length below kPlanarMinDistance is raised to it, so a zero or negative input does not reach
// Box2D as given.
float jointClampDistance(float value) {
    return std::clamp(value, kPlanarMinDistance, kPhysicsValueMax);
}

b2Vec2 jointVec(const Vector2& v) {
    return b2Vec2(v.x, v.y);
}

Vector2 jointVector(const b2Vec2& v) {
    return {v.x, v.y};
}

// Guards the callers' 1 / timeStep against a zero, negative or tiny step. A NaN step fails the
// comparison as well and counts as unusable.
bool jointStepUsable(const b2Joint* joint, float timeStep) {
    return joint != nullptr && timeStep >= kPhysicsEpsilon;
}

// The limit state of a joint value against its limits, as older Box2D kept it.
int32_t jointLimitState(bool enabled, float value, float lower, float upper, float equalTolerance) {
    if (!enabled) {
        return kPlanarLimitInactive;
    }
    // Tested before the two sides, otherwise coinciding limits would be reported as being at the
    // lower one. With a tolerance of 0.01, limits of 0 and 0.005 are equal whatever the value is.
    if (std::fabs(upper - lower) < equalTolerance) {
        return kPlanarLimitEqual;
    }
    // Touching a limit counts as being at it, and so does overshooting it, which the solver allows
    // for a moment.
    if (value <= lower) {
        return kPlanarLimitAtLower;
    }
    if (value >= upper) {
        return kPlanarLimitAtUpper;
    }
    return kPlanarLimitInactive;
}

// A record field: a node of its own in the type tree, a field by name in the converting read, its members
// in order in the stream kinds. body(versionAtMostOne) transfers the members.
template <typename Kind, typename Body>
void jointRecordField(Kind& kind, const char* fieldName, const char* typeName, void* address, int32_t version,
                      Body&& body) {
    // The type tree describes the current layout, so the body is told that the data is not old.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, typeName, address, 0);
        kind.setVersion(version);
        body(false);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // The members are read just when the field was opened, and endField belongs to that case
        // alone.
        if (kind.beginFieldOrConvert(address, fieldName, typeName)) {
            kind.setVersion(version);
            // The first test keeps records still at version 1 off the old-data path: for them,
            // version 1 data is current. A record at version 2 that meets version 1 data gets
            // true.
            body(version > 1 && kind.isVersionAtMost(1));
            kind.endField();
        }
    } else {
        (void)fieldName;
        (void)typeName;
        (void)address;
        (void)version;
        // Plain streams hold no names or versions, so the members must be written and read in
        // exactly the same order.
        body(false);
    }
}

template <typename Kind> void jointTransferMotor(Kind& kind, PlanarJointMotor& motor) {
    jointRecordField(kind, kJointMotorField, kJointMotorTypeName, &motor, 1, [&](bool) {
        kind.transfer(motor.motorSpeed, kJointMotorSpeedField);
        kind.transfer(motor.maxMotorTorque, kJointMaxMotorTorqueField);
    });
}

template <typename Kind>
void jointTransferLimits(Kind& kind, float& lower, float& upper, const char* typeName) {
    // The address of lower serves as the address of the whole record, which holds as long as lower
    // is the first member of the limits struct.
    jointRecordField(kind, kJointLimitsField, typeName, &lower, 1, [&](bool) {
        kind.transfer(lower, kJointLowerField);
        kind.transfer(upper, kJointUpperField);
    });
}

template <typename Kind> void jointTransferBool(Kind& kind, bool& value, const char* fieldName) {
    kind.transfer(value, fieldName);
    // Pads after the one-byte value so that the following field starts aligned. Leaving it out
    // would shift everything behind it.
    kind.align();
}

// The suspension angle of version 1 data, from its axis.
float jointAngleOfOldAxis(const Vector2& axis) {
    // An axis with a NaN or infinite part has no direction, so the default angle is used.
    if (!std::isfinite(axis.x) || !std::isfinite(axis.y)) {
        return kPlanarWheelDefaultSuspensionAngle;
    }
    // The axis need not be of unit length: (0, 2) gives 90 degrees. A zero axis gives 0.
    return std::atan2(axis.y, axis.x) * kPlanarRadiansToDegrees;
}

template <typename Kind> void jointTransferSuspension(Kind& kind, PlanarWheelSuspension& suspension) {
    jointRecordField(kind, kJointSuspensionField, kJointSuspensionTypeName, &suspension,
                     kPlanarWheelSuspensionVersion, [&](bool older) {
                         kind.transfer(suspension.dampingRatio, kJointDampingRatioField);
                         kind.transfer(suspension.frequency, kJointFrequencyField);
                         // Just the converting reader meets older data, so the old branch is
                         // compiled for it alone.
                         if constexpr (std::is_same_v<Kind, ConvertingReader>) {
                             if (older) {
                                 // Starts at zero, so an axis that is not found in the data leads
                                 // to an angle of 0.
                                 Vector2 axis{0.0f, 0.0f};
                                 transferValueField(kind, axis, kJointOldSuspensionAxisField);
                                 suspension.angle = jointAngleOfOldAxis(axis);
                                 // Version 1 holds the axis where the angle is now, so the angle
                                 // field below must not be read as well.
                                 return;
                             }
                         }
                         (void)older;
                         kind.transfer(suspension.angle, kJointAngleField);
                     });
}

template <typename T> Object* jointCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(T, label, label, mode);
}

// Registers the anchored base when it is missing, which in turn registers its own parent. The
// kinds can therefore be registered in any order.
template <typename T> void jointRegister() {
    if (findClassRecord(PlanarAnchoredJointBase::kClassId) == nullptr) {
        registerPlanarAnchoredJointBaseClass();
    }
    addClassRecord(T::kClassId, PlanarAnchoredJointBase::kClassId, T::kClassName,
                   static_cast<int32_t>(sizeof(T)), jointCreate<T>, false);
}

} // namespace

// ---- records ----

void PlanarJointMotor::clamp(const char* joint, int32_t instanceId) {
    // The speed may lie on either side of zero, its sign being the direction, whereas the torque
    // is a magnitude and starts at 0.
    motorSpeed = jointCheckedClamp(motorSpeed, kPhysicsValueMin, kPhysicsValueMax, joint,
                                   kJointMotorSpeedField, instanceId);
    maxMotorTorque = jointCheckedClamp(maxMotorTorque, 0.0f, kPhysicsValueMax, joint,
                                       kJointMaxMotorTorqueField, instanceId);
}

void PlanarAngleLimits::clamp(const char* joint, int32_t instanceId) {
    // The two angles are not put in order here. A pair such as 30 and -10 stays as stored, and the
    // hinge sorts it when it hands the limits to Box2D.
    lower = jointCheckedClamp(lower, kPhysicsValueMin, kPhysicsValueMax, joint, kJointLowerField, instanceId);
    upper = jointCheckedClamp(upper, kPhysicsValueMin, kPhysicsValueMax, joint, kJointUpperField, instanceId);
}

void PlanarTranslationLimits::clamp(const char* joint, int32_t instanceId) {
    lower = jointCheckedClamp(lower, kPhysicsValueMin, kPhysicsValueMax, joint, kJointLowerField, instanceId);
    upper = jointCheckedClamp(upper, kPhysicsValueMin, kPhysicsValueMax, joint, kJointUpperField, instanceId);
    // Unlike the angle limits, a reversed pair is collapsed rather than swapped: lower 3 and upper
    // 1 become 3 and 3.
    if (upper < lower) {
        upper = lower;
    }
}

void PlanarWheelSuspension::clamp(const char* joint, int32_t instanceId) {
    // A ratio of 0 lets the spring swing undamped, and 1 is critical damping.
    dampingRatio = jointCheckedClamp(dampingRatio, 0.0f, 1.0f, joint, kJointDampingRatioField, instanceId);
    frequency = jointCheckedClamp(frequency, 0.0f, kPhysicsValueMax, joint, kJointFrequencyField, instanceId);
    angle = jointCheckedClamp(angle, kPhysicsValueMin, kPhysicsValueMax, joint, kJointAngleField, instanceId);
}

// ---- distance ----

void PlanarDistanceJoint::reset() {
    PlanarAnchoredJointBase::reset();
    distance = 1.0f;
    maxDistanceOnly = false;
}

void PlanarDistanceJoint::checkConsistency() {
    PlanarAnchoredJointBase::checkConsistency();
    distance = jointClampDistance(distance);
}

void PlanarDistanceJoint::createJoint() {
    if (!isReadyForCreation()) {
        return;
    }
    b2DistanceJointDef def;
    def.localAnchorA = jointVec(scaledAnchor());
    def.localAnchorB = jointVec(scaledConnectedAnchor());
    def.length = distance;
    // With zero stiffness the length range alone acts. Box2D holds a fixed length when minimum and
    // maximum are equal, and otherwise lets the bodies move freely between them.
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    if (maxDistanceOnly) {
        // A rope: only the maximum holds.
        def.minLength = kPlanarMinDistance;
        // With a distance of 5 the anchors may come closer freely but are stopped at 5.
        def.maxLength = distance;
    } else {
        def.minLength = distance;
        // Equal limits make a rigid rod: a distance of 5 is held at 5 in both directions.
        def.maxLength = distance;
    }
    createBox2DJoint(def);
}

void PlanarDistanceJoint::setDistance(float value) {
    distance = jointClampDistance(value);
    auto* joint = static_cast<b2DistanceJoint*>(box2DJoint);
    if (joint == nullptr) {
        return;
    }
    joint->SetLength(distance);
    if (maxDistanceOnly) {
        // The minimum of a rope was set at creation and does not depend on the distance.
        joint->SetMaxLength(distance);
    } else if (distance >= joint->GetMaxLength()) {
        // When the length grows, the maximum must move first, because Box2D clamps a new minimum
        // to the current maximum. Going from 2 to 5 with the minimum first would leave the minimum
        // at 2.
        joint->SetMaxLength(distance);
        joint->SetMinLength(distance);
    } else {
        // When the length shrinks the order is reversed, because Box2D does not let the maximum
        // fall below the current minimum. Going from 5 to 2 with the maximum first would leave it
        // at 5.
        joint->SetMinLength(distance);
        joint->SetMaxLength(distance);
    }
}

void PlanarDistanceJoint::setMaxDistanceOnly(bool value) {
    if (value == maxDistanceOnly) {
        return;
    }
    maxDistanceOnly = value;
    // The two modes differ in their minimum length, which createJoint chooses, so a live joint is
    // rebuilt. An unchanged value returned earlier and costs no rebuild.
    if (box2DJoint != nullptr) {
        recreateJoint(false);
    }
}

Vector2 PlanarDistanceJoint::getReactionForce(float timeStep) const {
    // The spring's static helper works for any joint component, so both kinds share one
    // calculation.
    return PlanarSpringJoint::getReactionForce(*this, timeStep);
}

float PlanarDistanceJoint::getReactionTorque(float timeStep) const {
    return PlanarSpringJoint::getReactionTorque(*this, timeStep);
}

template <typename Kind> void PlanarDistanceJoint::transfer(Kind& kind) {
    PlanarAnchoredJointBase::transfer(kind);
    kind.transfer(distance, kJointDistanceField);
    jointTransferBool(kind, maxDistanceOnly, kJointMaxDistanceOnlyField);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarDistanceJoint, PlanarDistanceJoint::kClassName);

// ---- spring ----

void PlanarSpringJoint::reset() {
    PlanarAnchoredJointBase::reset();
    distance = 1.0f;
    dampingRatio = 0.0f;
    frequency = 1.0f;
}

void PlanarSpringJoint::checkConsistency() {
    PlanarAnchoredJointBase::checkConsistency();
    distance = jointClampDistance(distance);
    // A frequency of 0 is valid and means a rigid length, as applySpring shows.
    frequency = std::clamp(frequency, 0.0f, kPhysicsValueMax);
    dampingRatio = std::clamp(dampingRatio, 0.0f, 1.0f);
}

void PlanarSpringJoint::createJoint() {
    if (!isReadyForCreation()) {
        return;
    }
    b2DistanceJointDef def;
    def.localAnchorA = jointVec(scaledAnchor());
    def.localAnchorB = jointVec(scaledConnectedAnchor());
    def.length = distance;
    createBox2DJoint(def);
    // The spring values need the bodies of the finished joint, so they are set after creation.
    // When creation was refused there is no joint and the call returns at once.
    applySpring();
}

// Pushes all three settings into the live joint. Each setter ends here, because stiffness and
// damping depend on frequency and damping ratio together, and a frequency of 0 switches to a
// different set of limits.
void PlanarSpringJoint::applySpring() {
    auto* joint = static_cast<b2DistanceJoint*>(box2DJoint);
    if (joint == nullptr) {
        return;
    }
    joint->SetLength(distance);
    if (frequency > 0.0f) {
        // A spring between free limits. Box2D 2.4 takes stiffness and damping: they follow from the
        // frequency and damping ratio with the bodies' masses.
        float stiffness = 0.0f;
        float damping = 0.0f;
        // Box2D combines the two masses, then uses stiffness = m * w * w and damping = 2 * m *
        // ratio * w with w = 2 * pi * frequency. Two bodies of mass 1 give m = 0.5, so a frequency
        // of 1 with ratio 0.5 gives a stiffness of about 19.7 and a damping of about 3.14. The
        // result is not updated when a mass changes later.
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, joint->GetBodyA(), joint->GetBodyB());
        // The limits are opened because equal limits would hold the length rigidly and leave the
        // spring without effect. Box2D raises the 0 to its linear slop.
        joint->SetMinLength(0.0f);
        joint->SetMaxLength(FLT_MAX);
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
    } else {
        // No frequency: the length is held rigidly.
        joint->SetStiffness(0.0f);
        joint->SetDamping(0.0f);
        // The maximum is opened first so that the new minimum is not clamped to the old maximum,
        // then closed onto the distance. This order works for growing and shrinking alike, so no
        // comparison is needed.
        joint->SetMaxLength(FLT_MAX);
        joint->SetMinLength(distance);
        joint->SetMaxLength(distance);
    }
}

void PlanarSpringJoint::setDistance(float value) {
    // The value is stored even without a live joint, and the next createJoint uses it.
    distance = jointClampDistance(value);
    applySpring();
}

void PlanarSpringJoint::setDampingRatio(float value) {
    dampingRatio = std::clamp(value, 0.0f, 1.0f);
    applySpring();
}

void PlanarSpringJoint::setFrequency(float value) {
    // Moving to or from 0 changes the live joint between rigid and springy without a rebuild.
    frequency = std::clamp(value, 0.0f, kPhysicsValueMax);
    applySpring();
}

Vector2 PlanarSpringJoint::getReactionForce(const PlanarJointBase& joint, float timeStep) {
    const b2Joint* live = joint.getBox2DJoint();
    // Box2D stores impulses and multiplies them by the inverse step to get a force. With a step of
    // 0.02 the factor is 50, so an impulse of 0.4 reads as a force of 20. Callers should pass the
    // step the world was last advanced by.
    return jointStepUsable(live, timeStep) ? jointVector(live->GetReactionForce(1.0f / timeStep))
                                           : Vector2{0.0f, 0.0f};
}

float PlanarSpringJoint::getReactionTorque(const PlanarJointBase& joint, float timeStep) {
    const b2Joint* live = joint.getBox2DJoint();
    return jointStepUsable(live, timeStep) ? live->GetReactionTorque(1.0f / timeStep) : 0.0f;
}

template <typename Kind> void PlanarSpringJoint::transfer(Kind& kind) {
    PlanarAnchoredJointBase::transfer(kind);
    kind.transfer(distance, kJointDistanceField);
    kind.transfer(dampingRatio, kJointDampingRatioField);
    kind.transfer(frequency, kJointFrequencyField);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarSpringJoint, PlanarSpringJoint::kClassName);

// ---- hinge ----

void PlanarHingeJoint::reset() {
    PlanarAnchoredJointBase::reset();
    useMotor = false;
    motor = PlanarJointMotor();
    useLimits = false;
    limits = PlanarAngleLimits();
}

void PlanarHingeJoint::checkConsistency() {
    PlanarAnchoredJointBase::checkConsistency();
    // The text names the joint kind in the error reported for a value that is not a number.
    motor.clamp("hinge joint", getInstanceId());
    limits.clamp("hinge joint", getInstanceId());
}

void PlanarHingeJoint::createJoint() {
    if (!isReadyForCreation()) {
        return;
    }
    b2RevoluteJointDef def;
    def.localAnchorA = jointVec(scaledAnchor());
    def.localAnchorB = jointVec(scaledConnectedAnchor());
    // A remembered angle wins over a fresh measurement. Otherwise a hinge rebuilt while turned by
    // 30 degrees would take that pose as its new zero, and its limits would shift by 30 degrees.
    def.referenceAngle = hasRememberedReferenceAngle ? rememberedReferenceAngle : measureReferenceAngle();
    def.enableLimit = useLimits;
    // Box2D requires lower <= upper, and the stored pair may be reversed: 45 and -45 become -45 to
    // 45 degrees.
    def.lowerAngle = std::min(limits.lower, limits.upper) * kPlanarDegreesToRadians;
    def.upperAngle = std::max(limits.lower, limits.upper) * kPlanarDegreesToRadians;
    def.enableMotor = useMotor;
    def.motorSpeed = motor.motorSpeed * kPlanarDegreesToRadians;
    def.maxMotorTorque = motor.maxMotorTorque;
    createBox2DJoint(def);
}

// Saves the reference angle while the joint still exists, since the base call frees it. A call
// with false and no joint leaves an earlier saved angle alone, so disabling and then enabling,
// which destroys twice, does not lose it.
void PlanarHingeJoint::destroyJoint(bool forgetReference) {
    if (forgetReference) {
        hasRememberedReferenceAngle = false;
    } else if (box2DJoint != nullptr) {
        rememberedReferenceAngle = static_cast<b2RevoluteJoint*>(box2DJoint)->GetReferenceAngle();
        hasRememberedReferenceAngle = true;
    }
    PlanarAnchoredJointBase::destroyJoint(forgetReference);
}

void PlanarHingeJoint::setUseMotor(bool value) {
    useMotor = value;
    if (box2DJoint != nullptr) {
        // Box2D can switch the motor on a live joint, so no rebuild is needed and the reference
        // angle is not touched.
        static_cast<b2RevoluteJoint*>(box2DJoint)->EnableMotor(value);
    }
}

void PlanarHingeJoint::setUseLimits(bool value) {
    useLimits = value;
    if (box2DJoint != nullptr) {
        static_cast<b2RevoluteJoint*>(box2DJoint)->EnableLimit(value);
    }
}

void PlanarHingeJoint::setMotor(const PlanarJointMotor& value) {
    motor = value;
    motor.clamp("hinge joint", getInstanceId());
    // Supplying motor values also turns the motor on. A caller that wants it off must call
    // setUseMotor(false) afterwards.
    setUseMotor(true);
    if (auto* joint = static_cast<b2RevoluteJoint*>(box2DJoint)) {
        // A stored speed of 90 degrees per second reaches Box2D as about 1.571 radians per second.
        joint->SetMotorSpeed(motor.motorSpeed * kPlanarDegreesToRadians);
        joint->SetMaxMotorTorque(motor.maxMotorTorque);
    }
}

void PlanarHingeJoint::setLimits(const PlanarAngleLimits& value) {
    limits = value;
    limits.clamp("hinge joint", getInstanceId());
    // As with the motor, giving limits also enables them, even if they were off before.
    setUseLimits(true);
    if (auto* joint = static_cast<b2RevoluteJoint*>(box2DJoint)) {
        // Sorted as in createJoint, because SetLimits asserts that lower does not exceed upper.
        joint->SetLimits(std::min(limits.lower, limits.upper) * kPlanarDegreesToRadians,
                         std::max(limits.lower, limits.upper) * kPlanarDegreesToRadians);
    }
}

int32_t PlanarHingeJoint::getLimitState() const {
    const auto* joint = static_cast<const b2RevoluteJoint*>(box2DJoint);
    if (joint == nullptr) {
        return kPlanarLimitInactive;
    }
    // All values here are in radians. Box2D's angular slop is 2 degrees, so limits less than 4
    // degrees apart are reported as equal.
    return jointLimitState(joint->IsLimitEnabled(), joint->GetJointAngle(), joint->GetLowerLimit(),
                           joint->GetUpperLimit(), 2.0f * b2_angularSlop);
}

float PlanarHingeJoint::getReferenceAngle() const {
    const auto* joint = static_cast<const b2RevoluteJoint*>(box2DJoint);
    return joint != nullptr ? joint->GetReferenceAngle() * kPlanarRadiansToDegrees : 0.0f;
}

float PlanarHingeJoint::getJointAngle() const {
    const auto* joint = static_cast<const b2RevoluteJoint*>(box2DJoint);
    return joint != nullptr ? joint->GetJointAngle() * kPlanarRadiansToDegrees : 0.0f;
}

// Serves hinge and wheel alike through the base type. The live joint's own type is tested before
// each cast because the argument may be any joint component, and other kinds give 0.
float PlanarHingeJoint::getJointSpeed(const PlanarJointBase& joint) {
    const b2Joint* live = joint.getBox2DJoint();
    if (live == nullptr) {
        return 0.0f;
    }
    if (live->GetType() == e_wheelJoint) {
        return static_cast<const b2WheelJoint*>(live)->GetJointAngularSpeed() * kPlanarRadiansToDegrees;
    }
    if (live->GetType() == e_revoluteJoint) {
        return static_cast<const b2RevoluteJoint*>(live)->GetJointSpeed() * kPlanarRadiansToDegrees;
    }
    return 0.0f;
}

float PlanarHingeJoint::getMotorTorque(float timeStep) const {
    const auto* joint = static_cast<const b2RevoluteJoint*>(box2DJoint);
    // The inverse step turns the stored motor impulse into a torque; a missing joint or unusable
    // step gives 0.
    return jointStepUsable(joint, timeStep) ? joint->GetMotorTorque(1.0f / timeStep) : 0.0f;
}

template <typename Kind> void PlanarHingeJoint::transfer(Kind& kind) {
    PlanarAnchoredJointBase::transfer(kind);
    jointTransferBool(kind, useMotor, kJointUseMotorField);
    jointTransferMotor(kind, motor);
    jointTransferBool(kind, useLimits, kJointUseLimitsField);
    // The angle limits share a field name with the slider's translation limits and differ in their
    // type name.
    jointTransferLimits(kind, limits.lower, limits.upper, kJointAngleLimitsTypeName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarHingeJoint, PlanarHingeJoint::kClassName);

// ---- slider ----

void PlanarSliderJoint::reset() {
    PlanarAnchoredJointBase::reset();
    angle = 0.0f;
    useMotor = false;
    motor = PlanarJointMotor();
    useLimits = false;
    limits = PlanarTranslationLimits();
}

void PlanarSliderJoint::checkConsistency() {
    PlanarAnchoredJointBase::checkConsistency();
    motor.clamp("slider joint", getInstanceId());
    limits.clamp("slider joint", getInstanceId());
    // The angle may cover many turns, because just its cosine and sine are used.
    angle = jointCheckedClamp(angle, kPhysicsValueMin, kPhysicsValueMax, "slider joint", kJointAngleField,
                              getInstanceId());
}

void PlanarSliderJoint::createJoint() {
    if (!isReadyForCreation()) {
        return;
    }
    const float radians = angle * kPlanarDegreesToRadians;
    b2PrismaticJointDef def;
    def.localAnchorA = jointVec(scaledAnchor());
    def.localAnchorB = jointVec(scaledConnectedAnchor());
    // The slide axis as a unit vector in body A's frame: 0 degrees gives (1, 0) and 90 degrees
    // gives (0, 1). It turns together with body A.
    def.localAxisA.Set(std::cos(radians), std::sin(radians));
    // A slider holds the relative angle of its bodies at this reference. Keeping the remembered
    // one stops a rebuild from locking in a small rotation error of the moment.
    def.referenceAngle = hasRememberedReferenceAngle ? rememberedReferenceAngle : measureReferenceAngle();
    def.enableLimit = useLimits;
    // Translations are lengths, so unlike the hinge's limits they are passed on without
    // conversion.
    def.lowerTranslation = std::min(limits.lower, limits.upper);
    def.upperTranslation = std::max(limits.lower, limits.upper);
    def.enableMotor = useMotor;
    // The motor record is shared with the hinge and the wheel; for a slider its torque field
    // serves as the largest force.
    def.maxMotorForce = motor.maxMotorTorque;
    def.motorSpeed = motor.motorSpeed * kPlanarDegreesToRadians;
    createBox2DJoint(def);
}

// The same rule as in the hinge, repeated because the reference angle is read through the concrete
// Box2D type: b2Joint itself does not offer it.
void PlanarSliderJoint::destroyJoint(bool forgetReference) {
    if (forgetReference) {
        hasRememberedReferenceAngle = false;
    } else if (box2DJoint != nullptr) {
        rememberedReferenceAngle = static_cast<b2PrismaticJoint*>(box2DJoint)->GetReferenceAngle();
        hasRememberedReferenceAngle = true;
    }
    PlanarAnchoredJointBase::destroyJoint(forgetReference);
}

void PlanarSliderJoint::setAngle(float value) {
    angle = jointCheckedClamp(value, kPhysicsValueMin, kPhysicsValueMax, "slider joint", kJointAngleField,
                              getInstanceId());
    if (box2DJoint != nullptr) {
        // The axis is fixed when a Box2D joint is made, so a new angle needs a new joint. Passing
        // true drops the remembered reference, and the new joint measures it from the bodies'
        // present pose.
        recreateJoint(true);
    }
}

void PlanarSliderJoint::setUseMotor(bool value) {
    useMotor = value;
    if (box2DJoint != nullptr) {
        static_cast<b2PrismaticJoint*>(box2DJoint)->EnableMotor(value);
    }
}

void PlanarSliderJoint::setUseLimits(bool value) {
    useLimits = value;
    if (box2DJoint != nullptr) {
        static_cast<b2PrismaticJoint*>(box2DJoint)->EnableLimit(value);
    }
}

void PlanarSliderJoint::setMotor(const PlanarJointMotor& value) {
    motor = value;
    // Clamped before anything reaches the live joint, so a NaN speed is reported and replaced by 0
    // first.
    motor.clamp("slider joint", getInstanceId());
    setUseMotor(true);
    if (auto* joint = static_cast<b2PrismaticJoint*>(box2DJoint)) {
        joint->SetMotorSpeed(motor.motorSpeed * kPlanarDegreesToRadians);
        joint->SetMaxMotorForce(motor.maxMotorTorque);
    }
}

void PlanarSliderJoint::setLimits(const PlanarTranslationLimits& value) {
    limits = value;
    // This clamp already raises upper to lower, so a request of 3 to 1 pins the slider at 3
    // instead of letting it move between 1 and 3.
    limits.clamp("slider joint", getInstanceId());
    setUseLimits(true);
    if (auto* joint = static_cast<b2PrismaticJoint*>(box2DJoint)) {
        joint->SetLimits(std::min(limits.lower, limits.upper), std::max(limits.lower, limits.upper));
    }
}

int32_t PlanarSliderJoint::getLimitState() const {
    const auto* joint = static_cast<const b2PrismaticJoint*>(box2DJoint);
    if (joint == nullptr) {
        return kPlanarLimitInactive;
    }
    // The tolerance is a length here: two linear slops, 0.01 at Box2D's default length unit.
    return jointLimitState(joint->IsLimitEnabled(), joint->GetJointTranslation(), joint->GetLowerLimit(),
                           joint->GetUpperLimit(), 2.0f * b2_linearSlop);
}

float PlanarSliderJoint::getReferenceAngle() const {
    const auto* joint = static_cast<const b2PrismaticJoint*>(box2DJoint);
    return joint != nullptr ? joint->GetReferenceAngle() * kPlanarRadiansToDegrees : 0.0f;
}

float PlanarSliderJoint::getJointTranslation() const {
    const auto* joint = static_cast<const b2PrismaticJoint*>(box2DJoint);
    // The distance along the axis between the anchors, negative when body B's anchor lies behind
    // body A's.
    return joint != nullptr ? joint->GetJointTranslation() : 0.0f;
}

float PlanarSliderJoint::getJointSpeed() const {
    const auto* joint = static_cast<const b2PrismaticJoint*>(box2DJoint);
    return joint != nullptr ? joint->GetJointSpeed() * kPlanarRadiansToDegrees : 0.0f;
}

float PlanarSliderJoint::getMotorForce(float timeStep) const {
    const auto* joint = static_cast<const b2PrismaticJoint*>(box2DJoint);
    return jointStepUsable(joint, timeStep) ? joint->GetMotorForce(1.0f / timeStep) : 0.0f;
}

template <typename Kind> void PlanarSliderJoint::transfer(Kind& kind) {
    PlanarAnchoredJointBase::transfer(kind);
    // The version belongs to the slider's own fields and has to be raised whenever their meaning
    // or layout changes, together with a conversion like the one at the end.
    kind.setVersion(kPlanarSliderJointVersion);
    kind.transfer(angle, kJointAngleField);
    jointTransferBool(kind, useMotor, kJointUseMotorField);
    jointTransferMotor(kind, motor);
    jointTransferBool(kind, useLimits, kJointUseLimitsField);
    jointTransferLimits(kind, limits.lower, limits.upper, kJointTranslationLimitsTypeName);
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // Data of version 1 counts the angle from a different zero, so the offset is added once
        // after reading. Other transfer kinds deal with the current layout and must not apply it.
        if (kind.isVersionAtMost(1)) {
            angle += kPlanarSliderAngleOffsetV1;
        }
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarSliderJoint, PlanarSliderJoint::kClassName);

// ---- wheel ----

void PlanarWheelJoint::reset() {
    PlanarAnchoredJointBase::reset();
    suspension = PlanarWheelSuspension();
    useMotor = false;
    motor = PlanarJointMotor();
}

void PlanarWheelJoint::checkConsistency() {
    PlanarAnchoredJointBase::checkConsistency();
    motor.clamp("wheel joint", getInstanceId());
    suspension.clamp("wheel joint", getInstanceId());
}

void PlanarWheelJoint::createJoint() {
    // A wheel needs a connected body: with an id of 0 no joint is made, where the other kinds
    // would attach to the ground. This test comes first, so such a wheel reports no warning about
    // its own body.
    if (connectedRigidBody.instanceId == 0 || !isReadyForCreation()) {
        return;
    }
    // Degrees to radians written out: 90 / 360 * 2 * pi is about 1.571, which makes the axis point
    // along y in body A's frame.
    const float radians = suspension.angle / 360.0f * 2.0f * b2_pi;
    b2WheelJointDef def;
    def.localAnchorA = jointVec(scaledAnchor());
    def.localAnchorB = jointVec(scaledConnectedAnchor());
    def.localAxisA.Set(std::cos(radians), std::sin(radians));
    def.enableMotor = useMotor;
    def.maxMotorTorque = motor.maxMotorTorque;
    def.motorSpeed = motor.motorSpeed * kPlanarDegreesToRadians;
    createBox2DJoint(def);
    // The pointer is null when createBox2DJoint refused the bodies.
    if (auto* joint = static_cast<b2WheelJoint*>(box2DJoint)) {
        // The spring from frequency and damping ratio, which needs the bodies' masses (Box2D 2.4).
        float stiffness = 0.0f;
        float damping = 0.0f;
        // The same formula as for the spring joint. A frequency of 0 gives zero stiffness and
        // damping, which leaves the wheel free to slide along its axis.
        b2LinearStiffness(stiffness, damping, suspension.frequency, suspension.dampingRatio,
                          joint->GetBodyA(), joint->GetBodyB());
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
    }
}

void PlanarWheelJoint::setSuspension(const PlanarWheelSuspension& value) {
    suspension = value;
    if (box2DJoint != nullptr) {
        // The suspension includes the axis angle, which Box2D accepts just at creation, so the
        // whole joint is rebuilt instead of setting stiffness and damping alone.
        recreateJoint(false);
    }
}

void PlanarWheelJoint::setUseMotor(bool value) {
    useMotor = value;
    if (box2DJoint != nullptr) {
        // The motor drives the rotation of body B and does not affect the suspension, so it can be
        // switched in place.
        static_cast<b2WheelJoint*>(box2DJoint)->EnableMotor(value);
    }
}

void PlanarWheelJoint::setMotor(const PlanarJointMotor& value) {
    motor = value;
    setUseMotor(true);
    if (auto* joint = static_cast<b2WheelJoint*>(box2DJoint)) {
        joint->SetMotorSpeed(motor.motorSpeed * kPlanarDegreesToRadians);
        joint->SetMaxMotorTorque(motor.maxMotorTorque);
    }
}

float PlanarWheelJoint::getJointTranslation() const {
    const auto* joint = static_cast<const b2WheelJoint*>(box2DJoint);
    // How far the suspension is displaced along its axis, with 0 when the anchors lie level on it.
    return joint != nullptr ? joint->GetJointTranslation() : 0.0f;
}

float PlanarWheelJoint::getMotorTorque(float timeStep) const {
    const auto* joint = static_cast<const b2WheelJoint*>(box2DJoint);
    return jointStepUsable(joint, timeStep) ? joint->GetMotorTorque(1.0f / timeStep) : 0.0f;
}

template <typename Kind> void PlanarWheelJoint::transfer(Kind& kind) {
    PlanarAnchoredJointBase::transfer(kind);
    // The suspension comes before the motor in the stored layout, and this order has to stay for
    // the plain streams.
    jointTransferSuspension(kind, suspension);
    jointTransferBool(kind, useMotor, kJointUseMotorField);
    jointTransferMotor(kind, motor);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarWheelJoint, PlanarWheelJoint::kClassName);

// ---- registration ----

void registerPlanarDistanceJointClass() {
    jointRegister<PlanarDistanceJoint>();
}

void registerPlanarSpringJointClass() {
    jointRegister<PlanarSpringJoint>();
}

void registerPlanarHingeJointClass() {
    jointRegister<PlanarHingeJoint>();
}

void registerPlanarSliderJointClass() {
    jointRegister<PlanarSliderJoint>();
}

void registerPlanarWheelJointClass() {
    jointRegister<PlanarWheelJoint>();
}

// The order has no effect on the result, since the first call brings in the base classes and the
// later ones find them registered.
void registerPlanarJointClasses() {
    registerPlanarSpringJointClass();
    registerPlanarDistanceJointClass();
    registerPlanarHingeJointClass();
    registerPlanarSliderJointClass();
    registerPlanarWheelJointClass();
}

} // namespace vireo
