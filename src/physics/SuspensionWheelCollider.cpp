/*
 * Keeps a vehicle wheel's tuning values and mirrors them into an SDK wheel shape. buildShape makes
 * the shape from the stored fields once a rigid body is found; after that a tuning setter stores
 * its value first, then passes it to the live shape and wakes the body. Without a shape the stored
 * values wait for the next buildShape, while torques and steering, which have no stored field, are
 * dropped. validate repairs stored values, awake sends them again to an existing shape, and the
 * getters for torque, steering, spin and contact read the shape itself.
 */
#include "physics/SuspensionWheelCollider.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "gfx/mesh/EntityBounds.h"
#include "math/Bounds.h"
#include "physics/JointRecords.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/SdkScenes.h"
#include "physics/sdk/SdkShapes.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vireo {

using physicssdk::Matrix3x4;
using physicssdk::PhysicsWheelShape;
using physicssdk::SpringRecord;

namespace {

// Type-tree node flags of the wheel's sizes, its spring and its curves' members.
constexpr uint32_t kWheelSizeMetaFlags = 0x800;
constexpr char kWheelNoBodyText[] =
    "A suspension wheel needs a rigid body on its entity or above it; it has no "
    "shape";
// The change a centre setter reports: position and rotation.
constexpr uint32_t kWheelCentreChanged = kColliderChangePosition | kColliderChangeRotation;

Object* wheelCreateObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SuspensionWheelCollider, label, label, mode);
}

// The descriptor, the curve setters and the validity check all convert through here, so
// wheelCheckCurve tests the same five values that the SDK is given.
physicssdk::TyreFrictionCurve wheelSdkCurve(const TyreCurveValues& values) {
    physicssdk::TyreFrictionCurve curve;
    curve.firstSlip = values.firstSlip;
    curve.firstValue = values.firstValue;
    curve.secondSlip = values.secondSlip;
    curve.secondValue = values.secondValue;
    curve.curveScale = values.curveScale;
    return curve;
}

// The comparison is exact, with no tolerance. A NaN differs even from itself, so a curve holding
// one counts as changed.
bool wheelCurvesEqual(const TyreCurveValues& a, const TyreCurveValues& b) {
    return a.firstSlip == b.firstSlip && a.firstValue == b.firstValue && a.secondSlip == b.secondSlip &&
           a.secondValue == b.secondValue && a.curveScale == b.curveScale;
}

bool wheelSpringsEqual(const SpringRecord& a, const SpringRecord& b) {
    return a.stiffness == b.stiffness && a.damping == b.damping && a.springTarget == b.springTarget;
}

// Degrees become a share of a full turn, then radians: 90 / 360 * 2 * pi is about 1.5708.
float wheelRadians(float degrees) {
    return degrees / kFullTurnDegrees * 2.0f * kPi;
}

// The inverse of wheelRadians: 1.5708 * 0.5 / pi * 360 is about 90. A round trip can differ in the
// last float digits.
float wheelDegrees(float radians) {
    return radians * 0.5f / kPi * kFullTurnDegrees;
}

// This only writes the report. The message says that the default is taken, so the caller must
// assign it afterwards.
void wheelReportStored(const SuspensionWheelCollider& wheel, const char* field, const char* problem) {
    String text;
    text.append("A suspension wheel's stored '");
    text.append(field);
    text.append("' ");
    text.append(problem);
    text.append("; it takes its default");
    VIREO_REPORT(text.c_str(), kDiagnosticError, wheel.getInstanceId());
}

void wheelCheckSize(const SuspensionWheelCollider& wheel, float& value, float resetValue, const char* field) {
    // Written as a negated "is good" test so that a NaN, for which every ordered comparison is
    // false, also ends in the reset value. Zero passes and stays stored; scaledValue turns it into
    // a usable size later.
    if (!(std::isfinite(value) && value >= 0.0f)) {
        wheelReportStored(wheel, field, "is negative or not a finite number");
        value = resetValue;
    }
}

void wheelCheckCurve(const SuspensionWheelCollider& wheel, TyreCurveValues& curve, const char* field) {
    const bool finite = std::isfinite(curve.firstSlip) && std::isfinite(curve.firstValue) &&
                        std::isfinite(curve.secondSlip) && std::isfinite(curve.secondValue) &&
                        std::isfinite(curve.curveScale);
    // The finite test comes first, so isValid only judges the order and signs of real numbers. One
    // bad member replaces the whole curve, since the remaining four make little sense without it.
    if (!finite || !wheelSdkCurve(curve).isValid()) {
        wheelReportStored(wheel, field,
                          "is not a usable tyre curve (its first slip must lie above 0 and below its second, "
                          "its values above 0 and its scale at least 0)");
        curve = engineTyreCurveDefault();
    }
}

template <typename Kind> void wheelTransferCurve(Kind& kind, TyreCurveValues& curve, const char* fieldName) {
    // The five floats travel as one nested record. The lambda captures by reference, so a loading
    // transfer writes straight into the caller's curve.
    transferJointRecord(kind, fieldName, "TyreCurveValues", &curve, 1, [&](bool) {
        kind.transfer(curve.firstSlip, "firstSlip", kWheelSizeMetaFlags);
        kind.transfer(curve.firstValue, "firstValue", kWheelSizeMetaFlags);
        kind.transfer(curve.secondSlip, "secondSlip", kWheelSizeMetaFlags);
        kind.transfer(curve.secondValue, "secondValue", kWheelSizeMetaFlags);
        kind.transfer(curve.curveScale, "curveScale", kWheelSizeMetaFlags);
    });
}

} // namespace

TyreCurveValues sdkTyreCurveDefault() {
    // The numbers are read from a default-constructed SDK curve rather than repeated here, so they
    // follow the SDK's own defaults.
    const physicssdk::TyreFrictionCurve curve;
    return {curve.firstSlip, curve.firstValue, curve.secondSlip, curve.secondValue, curve.curveScale};
}

TyreCurveValues engineTyreCurveDefault() {
    return {1.0f, kEngineCurveFirstValue, sdkTyreCurveDefault().secondSlip, kEngineCurveSecondValue, 1.0f};
}

// A constructed wheel starts with the SDK's curves, whereas reset gives the engine's curves. A
// wheel that was constructed but not reset therefore does not have the same friction as a reset
// one.
SuspensionWheelCollider::SuspensionWheelCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), longitudinalCurve(sdkTyreCurveDefault()), lateralCurve(sdkTyreCurveDefault()) {}

void SuspensionWheelCollider::reset() {
    Collider::reset();
    center = {0.0f, 0.0f, 0.0f};
    suspension = SpringRecord{1.0f, 0.0f, 0.0f};
    longitudinalCurve = engineTyreCurveDefault();
    lateralCurve = engineTyreCurveDefault();
    radius = 1.0f;
    suspensionRange = kDefaultSuspensionRange;
    wheelMass = 1.0f;
}

void SuspensionWheelCollider::validate() {
    Collider::validate();
    if (!(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z))) {
        wheelReportStored(*this, "center", "is not finite");
        center = {0.0f, 0.0f, 0.0f};
    }
    // The names passed to the reports are the stored field names used in transfer, not the member
    // names, so a log line can be matched to the data: suspensionRange is reported as
    // suspensionDistance.
    wheelCheckSize(*this, radius, 1.0f, "radius");
    wheelCheckSize(*this, suspensionRange, kDefaultSuspensionRange, "suspensionDistance");
    // Mass has a stricter floor than the sizes because its inverse is what reaches the SDK. A
    // stored mass of 0 is reported and becomes 1, not kWheelMinimum.
    if (!(std::isfinite(wheelMass) && wheelMass >= kWheelMinimum)) {
        wheelReportStored(*this, "mass", "is below the least wheel mass or not a finite number");
        wheelMass = 1.0f;
    }
    // Only stiffness and damping have to be non-negative; the spring target may have either sign.
    // If one of the three is unusable, all three are reset together.
    const bool springUsable = std::isfinite(suspension.stiffness) && suspension.stiffness >= 0.0f &&
                              std::isfinite(suspension.damping) && suspension.damping >= 0.0f &&
                              std::isfinite(suspension.springTarget);
    if (!springUsable) {
        wheelReportStored(*this, "suspensionSpring", "has a negative or non-finite value");
        suspension = SpringRecord{1.0f, 0.0f, 0.0f};
    }
    wheelCheckCurve(*this, longitudinalCurve, "forwardFriction");
    wheelCheckCurve(*this, lateralCurve, "sidewaysFriction");
}

void SuspensionWheelCollider::awake(int32_t mode) {
    // Each setter is handed its own member, so nothing stored changes here unless the mass lies
    // below its minimum; the point is the push to the shape. This works only because the setters
    // push even when the value is unchanged.
    if (getLiveShape() != nullptr) {
        setCenter(center);
        setRadius(radius);
        setSuspensionRange(suspensionRange);
        setSuspension(suspension);
        setLongitudinalCurve(longitudinalCurve);
        setLateralCurve(lateralCurve);
        setWheelMass(wheelMass);
    }
    Collider::awake(mode);
}

// ---- the shape ----

PhysicsWheelShape* SuspensionWheelCollider::wheelShape() const {
    physicssdk::PhysicsShape* live = getLiveShape();
    // The downcast holds because buildShape creates this collider's shape from a wheel descriptor.
    return live != nullptr ? static_cast<PhysicsWheelShape*>(live) : nullptr;
}

void SuspensionWheelCollider::wakeBody() const {
    physicssdk::PhysicsShape* live = getLiveShape();
    // A shape can be without an actor, and then there is nothing to wake. A sleeping body is not
    // simulated, so without the wake a new value would show no effect until something else woke
    // it.
    if (live != nullptr && live->getActor() != nullptr) {
        live->getActor()->wakeUp(kPhysicsWakeCounter);
    }
}

float SuspensionWheelCollider::scaledValue(float value) const {
    Transform* transform = getTransform();
    const float scaleY = transform != nullptr ? transform->getApproximateWorldScale().y : 1.0f;
    // The absolute value keeps a mirrored transform usable: 0.5 with a y scale of -2 gives 1.0. A
    // tiny result is lifted above the threshold itself: 0.5 with a scale of 0.000001 gives
    // 0.0000005, which is below 0.00001 and so becomes 0.001, while 0.00002 is kept as it is.
    const float scaled = std::fabs(value * scaleY);
    // Not "below the minimum" for a NaN either: it is refused by the SDK's descriptor check.
    return scaled < kWheelMinimum ? kWheelSmallValue : scaled;
}

void SuspensionWheelCollider::buildShape(RigidBody* excluded) {
    // The old shape goes first, before the body search, so a rebuild that finds no body leaves no
    // stale shape behind.
    destroyShape();
    physicssdk::WheelShapeDescriptor descriptor;
    descriptor.radius = scaledValue(radius);
    descriptor.suspensionRange = scaledValue(suspensionRange);
    descriptor.suspension = suspension;
    descriptor.longitudinalCurve = wheelSdkCurve(longitudinalCurve);
    descriptor.lateralCurve = wheelSdkCurve(lateralCurve);
    // The fields are public and can be written without setWheelMass, so the floor is applied again
    // here. A mass of 0 gives an inverse of about 100000 instead of a division by zero.
    descriptor.wheelInverseMass = 1.0f / std::max(kWheelMinimum, wheelMass);
    descriptor.wheelOptions = kSuspensionWheelShapeOptions;
    descriptor.materialIndex = kSuspensionWheelMaterialIndex;
    triggerMode = 0;
    // The search and createShape receive the same excluded body, so the check made here speaks for
    // the same situation in which the shape is then created.
    if (findRigidBody(excluded) == nullptr) {
        VIREO_REPORT(kWheelNoBodyText, kDiagnosticError, getInstanceId());
        return;
    }
    createShape(descriptor, false, excluded);
}

void SuspensionWheelCollider::applyScale() {
    // Scaling starts from the stored, unscaled sizes each time, so repeated changes do not
    // compound: a radius of 0.5 under y scales 1, 2 and 3 gives 0.5, 1.0 and 1.5.
    if (PhysicsWheelShape* wheel = wheelShape()) {
        wheel->setRadius(scaledValue(radius));
        wheel->setSuspensionRange(scaledValue(suspensionRange));
        wakeBody();
    }
}

bool SuspensionWheelCollider::computeLocalPose(Transform& own, Transform& body, Matrix3x4& out) const {
    return computeCentredLocalPose(own, body, center, out);
}

void SuspensionWheelCollider::onTransformChanged(uint32_t flags) {
    physicssdk::PhysicsShape* live = getLiveShape();
    if (live == nullptr) {
        return;
    }
    // With an owning body the pose is relative to that body's transform; if a transform is missing
    // or no pose can be computed, the shape keeps the pose it had. Without an owning body the
    // static pose is updated instead.
    if (RigidBody* body = getOwningRigidBody()) {
        Transform* own = getTransform();
        Transform* bodyTransform = body->getTransform();
        Matrix3x4 pose;
        if (own != nullptr && bodyTransform != nullptr && computeLocalPose(*own, *bodyTransform, pose)) {
            live->setLocalPose(pose);
        }
    } else {
        updateStaticPose();
    }
    // The pose above is renewed whatever the flags say, but the sizes only on a scale change.
    // setCenter passes position and rotation alone and so leaves them as they are.
    if ((flags & kColliderChangeScale) != 0) {
        applyScale();
    }
    wakeBody();
}

// ---- setters and getters ----

void SuspensionWheelCollider::setCenter(const Vector3& value) {
    // The centre has to be stored before onTransformChanged runs, because computeLocalPose reads
    // the member and not the argument.
    center = value;
    if (getLiveShape() != nullptr) {
        onTransformChanged(kWheelCentreChanged);
    }
}

void SuspensionWheelCollider::setRadius(float value) {
    radius = value;
    if (PhysicsWheelShape* wheel = wheelShape()) {
        wheel->setRadius(scaledValue(radius));
        wakeBody();
    }
}

void SuspensionWheelCollider::setSuspensionRange(float value) {
    suspensionRange = value;
    if (PhysicsWheelShape* wheel = wheelShape()) {
        wheel->setSuspensionRange(scaledValue(suspensionRange));
        wakeBody();
    }
}

void SuspensionWheelCollider::setSuspension(const SpringRecord& value) {
    // Equality skips only the store, not the push below. awake depends on that, since it passes
    // the member itself. The two curve setters follow the same pattern.
    if (!wheelSpringsEqual(value, suspension)) {
        suspension = value;
    }
    if (PhysicsWheelShape* wheel = wheelShape()) {
        wheel->setSuspension(suspension);
        wakeBody();
    }
}

void SuspensionWheelCollider::setLongitudinalCurve(const TyreCurveValues& value) {
    if (!wheelCurvesEqual(value, longitudinalCurve)) {
        longitudinalCurve = value;
    }
    if (PhysicsWheelShape* wheel = wheelShape()) {
        wheel->setLongitudinalCurve(wheelSdkCurve(longitudinalCurve));
        wakeBody();
    }
}

void SuspensionWheelCollider::setLateralCurve(const TyreCurveValues& value) {
    if (!wheelCurvesEqual(value, lateralCurve)) {
        lateralCurve = value;
    }
    if (PhysicsWheelShape* wheel = wheelShape()) {
        wheel->setLateralCurve(wheelSdkCurve(lateralCurve));
        wakeBody();
    }
}

void SuspensionWheelCollider::setWheelMass(float value) {
    // The argument order matters for a NaN: std::max returns its first argument when the
    // comparison is false, so a NaN is stored as kWheelMinimum, just as 0 or a negative mass is.
    const float kept = std::max(kWheelMinimum, value);
    if (kept != wheelMass) {
        wheelMass = kept;
    }
    if (PhysicsWheelShape* wheel = wheelShape()) {
        // At this point wheelMass equals the clamped value on either path, so the divisor is at
        // least kWheelMinimum.
        wheel->setWheelInverseMass(1.0f / wheelMass);
        wakeBody();
    }
}

bool SuspensionWheelCollider::acceptTorque(const char* field, float value) {
    if (std::isfinite(value)) {
        return true;
    }
    // One counter serves both torques, so two refused drive torques and eight refused braking
    // torques make the tenth refusal.
    ++m_refusedTorques;
    uint32_t power = 1;
    // Finds the first power of ten that is not below the count. Count 1 stops at 1 and is
    // reported, 7 stops at 10 and is not, 10 is reported again, and 11 runs on to 100. The bound
    // on power ends the growth at 1000000000, because another multiplication by ten would wrap in
    // 32 bits.
    while (power < m_refusedTorques && power <= UINT32_MAX / 10) {
        power *= 10;
    }
    if (power == m_refusedTorques) {
        String text;
        formatString(text,
                     "A wheel collider's %s is set to %g, which is not finite; it is refused (%u refused "
                     "torques so far)",
                     field, double(value), m_refusedTorques);
        reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, getInstanceId(), 0);
    }
    return false;
}

void SuspensionWheelCollider::setDriveTorque(float value) {
    // The check comes before the shape lookup, so a refused torque is counted even when the wheel
    // has no shape. A live shape keeps the torque it had.
    if (!acceptTorque("drive torque", value)) {
        return;
    }
    if (PhysicsWheelShape* wheel = wheelShape()) {
        wheel->setDriveTorque(value);
        wakeBody();
    }
}

void SuspensionWheelCollider::setBrakingTorque(float value) {
    if (!acceptTorque("braking torque", value)) {
        return;
    }
    if (PhysicsWheelShape* wheel = wheelShape()) {
        wheel->setBrakingTorque(value);
        wakeBody();
    }
}

void SuspensionWheelCollider::setSteeringAngle(float degrees) {
    if (PhysicsWheelShape* wheel = wheelShape()) {
        wheel->setSteeringAngle(wheelRadians(degrees));
        wakeBody();
    }
}

float SuspensionWheelCollider::getDriveTorque() const {
    const PhysicsWheelShape* wheel = wheelShape();
    return wheel != nullptr ? wheel->getDriveTorque() : 0.0f;
}

float SuspensionWheelCollider::getBrakingTorque() const {
    const PhysicsWheelShape* wheel = wheelShape();
    return wheel != nullptr ? wheel->getBrakingTorque() : 0.0f;
}

float SuspensionWheelCollider::getSteeringAngle() const {
    const PhysicsWheelShape* wheel = wheelShape();
    return wheel != nullptr ? wheelDegrees(wheel->getSteeringAngle()) : 0.0f;
}

float SuspensionWheelCollider::getRotationRate() const {
    const PhysicsWheelShape* wheel = wheelShape();
    // A spin of 62.83 radians per second is 10 turns per second and so returns about 600.
    return wheel != nullptr ? wheel->getWheelSpinSpeed() / kRateDivisor * kRateFactor : 0.0f;
}

bool SuspensionWheelCollider::hasGroundContact() const {
    const PhysicsWheelShape* wheel = wheelShape();
    // The contact record is needed only as the call's output argument; the returned shape pointer
    // tells whether the wheel touches something.
    physicssdk::WheelContact contact{};
    return wheel != nullptr && wheel->getContact(contact) != nullptr;
}

bool SuspensionWheelCollider::getGroundContact(WheelGroundContact& out) const {
    const PhysicsWheelShape* wheel = wheelShape();
    if (wheel == nullptr) {
        return false;
    }
    physicssdk::WheelContact contact{};
    const physicssdk::PhysicsShape* touched = wheel->getContact(contact);
    // Both early returns come before the first write to out, so on false the caller's record still
    // holds what it held before.
    if (touched == nullptr) {
        return false;
    }
    out.point = fromSdkVector(contact.contactPoint);
    out.normal = fromSdkVector(contact.contactNormal);
    out.longitudinalDirection = fromSdkVector(contact.longitudinalDirection);
    out.lateralDirection = fromSdkVector(contact.lateralDirection);
    out.force = contact.contactForce;
    out.longitudinalSlip = contact.longitudinalSlip;
    out.lateralSlip = contact.lateralSlip;
    // The pointer is cast back without a check of its type, so the userData of a shape that a
    // wheel can touch has to hold a Collider pointer.
    out.collider = static_cast<Collider*>(touched->userData);
    return true;
}

void SuspensionWheelCollider::fitToBounds() {
    CenterExtentBox box;
    Entity* entity = getEntity();
    // The box is in the entity's local space and the setters apply the scale, so its sizes are
    // passed on unscaled. An extent.y of 0.4 gives a radius of 0.4 and a travel of 0.04. The
    // spring and the mass are not part of the fit and keep their values.
    if (entity != nullptr && computeEntityLocalBounds(*entity, box)) {
        setCenter(box.center);
        setRadius(box.extent.y);
        setSuspensionRange(box.extent.y * kSuspensionFitFactor);
    } else {
        setCenter({0.0f, 0.0f, 0.0f});
        setRadius(1.0f);
        setSuspensionRange(kDefaultSuspensionRange);
    }
    setLongitudinalCurve(engineTyreCurveDefault());
    setLateralCurve(engineTyreCurveDefault());
}

// ---- transfers and registration ----

// The wheel writes the component's fields itself: it has neither the collider's material nor its trigger.
template <typename Kind> void SuspensionWheelCollider::transfer(Kind& kind) {
    // This goes to Component directly and so passes over the transfers of the classes between it
    // and the wheel. That is why the enabled switch has to be written by hand further down.
    Component::transfer(kind);
    transferValueField(kind, center, "center");
    kind.transfer(radius, "radius", kWheelSizeMetaFlags);
    kind.transfer(suspensionRange, "suspensionDistance", kWheelSizeMetaFlags);
    // The stored names differ from the members: damping is stored as damper, springTarget as
    // targetPosition and wheelMass as mass. A member can be renamed without touching the data, but
    // changing one of these strings changes the stored form.
    transferJointRecord(kind, "suspensionSpring", "SpringRecord", &suspension, 1, [&](bool) {
        kind.transfer(suspension.stiffness, "spring", kWheelSizeMetaFlags);
        kind.transfer(suspension.damping, "damper", kWheelSizeMetaFlags);
        kind.transfer(suspension.springTarget, "targetPosition", kWheelSizeMetaFlags);
    });
    kind.transfer(wheelMass, "mass", kWheelSizeMetaFlags);
    wheelTransferCurve(kind, longitudinalCurve, "forwardFriction");
    wheelTransferCurve(kind, lateralCurve, "sidewaysFriction");
    transferStoredSwitch(kind, enabled, kEnabledFieldName, kEnabledFieldMetaFlags);
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SuspensionWheelCollider, SuspensionWheelCollider::kClassName);

void registerSuspensionWheelColliderClass() {
    // The parent record must be in place before the wheel's own record refers to it.
    if (findClassRecord(Collider::kClassId) == nullptr) {
        registerColliderClass();
    }
    addClassRecord(SuspensionWheelCollider::kClassId, Collider::kClassId, SuspensionWheelCollider::kClassName,
                   static_cast<int32_t>(sizeof(SuspensionWheelCollider)), wheelCreateObject, false);
}

} // namespace vireo
