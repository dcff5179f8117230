/*
 * Gives a wheel shape its user-facing object: the values live in the scene core's WheelShape, and
 * the object's get methods read them back from there. The set methods take the scene write guard,
 * change the core and, for many values, repeat the new value to the remote debugger. Life runs in
 * a fixed order: constructWheelShape makes an object without a core, initialiseWheelShape attaches
 * one, and releaseWheelShape destroys the object. Until the core is attached, the methods that
 * read or change wheel values must not be called, since they go through m_wheel unchecked.
 * Descriptors are checked by isValid, turned into core terms by fillWheelCoreDescriptor and filled
 * back by writeDescriptor.
 */
#include "physics-sdk/objects/WheelShapeObject.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/scenecore/WheelShape.h"

#include <new>

namespace vireo::physicssdk {
namespace {

// The debugger parameters are told apart by these texts. mirrorKind declares a value and the
// setters later update it under the same constant, so a text changed in only one place would split
// one parameter into two.
constexpr const char* kWheelText = "wheel";
constexpr const char* kWheelParamRadius = "radius";
constexpr const char* kWheelParamTravel = "suspensionTravel";
constexpr const char* kWheelParamStiffness = "suspensionStiffness";
constexpr const char* kWheelParamDamping = "suspensionDamping";
constexpr const char* kWheelParamTarget = "suspensionTarget";
constexpr const char* kWheelParamHasContact = "hasContact";
constexpr const char* kWheelParamContactPoint = "contactPoint";
constexpr const char* kWheelParamContactNormal = "contactNormal";
constexpr const char* kWheelParamSteer = "steerAngle";
constexpr const char* kWheelParamInverseMass = "inverseWheelMass";
constexpr const char* kWheelParamOptions = "wheelFlags";
// Each curve's five values in the order the debugger takes them: the second point, the first, the scale.
constexpr const char* const kWheelLongitudinalNames[5] = {"longitudinalSecondSlip", "longitudinalSecondValue",
                                                          "longitudinalFirstSlip", "longitudinalFirstValue",
                                                          "longitudinalScale"};
constexpr const char* const kWheelLateralNames[5] = {"lateralSecondSlip", "lateralSecondValue",
                                                     "lateralFirstSlip", "lateralFirstValue", "lateralScale"};
// The number of rows is taken with sizeof where the table is declared to the debugger, so a new
// option needs only a new row here.
const DebuggerFlagName kWheelOptionNames[] = {
    {kWheelSuspensionAlongAxis, "suspensionAlongAxis"},
    {kWheelLateralSlipIsVelocity, "lateralSlipIsVelocity"},
    {kWheelLongitudinalSlipIsVelocity, "longitudinalSlipIsVelocity"},
    {kWheelAxleSpeedOverride, "axleSpeedOverride"},
    {kWheelOptionLongMassCylinder, "longMassCylinder"},
    {kWheelClampedFriction, "clampedFriction"},
};
// The mass cylinder lies along the wheel's local y axis; its half-length is half the radius.
constexpr uint32_t kWheelMassAxis = 1;
// Used unless kWheelOptionLongMassCylinder is set: a radius of 0.5 gives a half-length of 0.25, so
// the cylinder is as long as its radius.
constexpr float kWheelMassHalfLengthPerRadius = 0.5f;

// The finite test comes with the comparison because infinity would pass the comparison alone.
bool wheelAbove0(float value) {
    return isFiniteValue(value) && value > 0.0f;
}

// Differs from wheelAbove0 only in letting zero through: a suspension range of 0 is valid while a
// radius of 0 is not.
bool wheelAtLeast0(float value) {
    return isFiniteValue(value) && value >= 0.0f;
}

// The first point of the user's curve is the core's peak, the second its tail, and the scale its
// stiffness factor. wheelCurveFromCore is the exact inverse; change both together, or a curve set
// and read back would come out different.
TireCurve wheelCoreCurve(const TyreFrictionCurve& curve) {
    TireCurve out;
    out.peakSlip = curve.firstSlip;
    out.peakValue = curve.firstValue;
    out.tailSlip = curve.secondSlip;
    out.tailValue = curve.secondValue;
    out.stiffnessFactor = curve.curveScale;
    return out;
}

// The five values into the record; its dispatch pointer stays.
void wheelCurveFromCore(const TireCurve& curve, TyreFrictionCurve& out) {
    out.firstSlip = curve.peakSlip;
    out.firstValue = curve.peakValue;
    out.secondSlip = curve.tailSlip;
    out.secondValue = curve.tailValue;
    out.curveScale = curve.stiffnessFactor;
}

// While declaring, zero goes out whatever value holds, so a caller may pass anything then; with
// declare false the value itself is sent.
void wheelSendFloat(const ShapeObject& shape, float value, bool declare, const char* name) {
    const float sent = declare ? 0.0f : value;
    objectDebuggerLink()->sendFloat(&sent, shape.identity(), declare, name, kShapeDebugGroupObject);
}

} // namespace

// ---- tyre friction curve ----

void TyreFrictionCurve::setToDefault() {
    firstSlip = kTireCurveDefaultPeakSlip;
    firstValue = kTireCurveDefaultPeakValue;
    secondSlip = kTireCurveDefaultTailSlip;
    secondValue = kTireCurveDefaultTailValue;
    curveScale = kTireCurveDefaultStiffnessFactor;
}

// Valid curves have 0 < firstSlip < secondSlip and both values above zero; the two values may
// stand in either order. Slips of 1 and 2 pass, while 2 and 2 fail because the second point must
// lie strictly beyond the first. A scale of 0 is accepted.
bool TyreFrictionCurve::isValid() const {
    // Comparisons written so that a NaN fails each of them.
    if (!(firstSlip > 0.0f)) {
        return false;
    }
    if (!(firstSlip < secondSlip)) {
        return false;
    }
    if (!(firstValue > 0.0f) || !(secondValue > 0.0f)) {
        return false;
    }
    return curveScale >= 0.0f;
}

// Copies the five numbers one by one and, like wheelCurveFromCore, leaves the dispatch pointer of
// the target alone.
void TyreFrictionCurve::copyValues(const TyreFrictionCurve& other) {
    firstSlip = other.firstSlip;
    firstValue = other.firstValue;
    secondSlip = other.secondSlip;
    secondValue = other.secondValue;
    curveScale = other.curveScale;
}

// ---- descriptor ----

void WheelShapeDescriptor::setWheelDefaults(bool keepSpringAndCurves) {
    // With keepSpringAndCurves set, the suspension spring and both friction curves keep what they
    // held; the other wheel fields are reset either way, and the hook is cleared.
    radius = 1.0f;
    suspensionRange = 1.0f;
    if (!keepSpringAndCurves) {
        suspension = SpringRecord{};
        longitudinalCurve.setToDefault();
        lateralCurve.setToDefault();
    }
    wheelInverseMass = 1.0f;
    wheelOptions = 0;
    driveTorque = 0.0f;
    brakingTorque = 0.0f;
    steeringAngle = 0.0f;
    wheelHook = nullptr;
}

void WheelShapeDescriptor::setToDefault(bool keepSpringAndCurves) {
    // The general shape fields are reset whatever the flag says; it reaches only the wheel's own
    // part.
    ShapeDescriptor::setToDefault();
    setWheelDefaults(keepSpringAndCurves);
}

bool WheelShapeDescriptor::isValid() const {
    // The inverse mass must be above zero, so a wheel of infinite mass, whose inverse would be 0,
    // is refused.
    if (!wheelAbove0(radius) || !wheelAtLeast0(suspensionRange) || !wheelAbove0(wheelInverseMass)) {
        return false;
    }
    // The drive torque may have either sign, but the braking torque may not be negative: -5 is
    // valid for the first and refused for the second.
    if (!isFiniteValue(driveTorque) || !isFiniteValue(brakingTorque) || !(brakingTorque >= 0.0f)) {
        return false;
    }
    if (!isFiniteValue(steeringAngle)) {
        return false;
    }
    // Written as negated comparisons so that a NaN is refused too; a plain test for less than zero
    // would let it through.
    if (!(suspension.stiffness >= 0.0f) || !(suspension.damping >= 0.0f)) {
        return false;
    }
    if (!longitudinalCurve.isValid() || !lateralCurve.isValid()) {
        return false;
    }
    // The general shape checks run last, once the wheel's own fields have passed.
    return ShapeDescriptor::isValid();
}

// ---- the shape object ----

WheelShapeImpl::WheelShapeImpl() {
    // Announces the object and declares its parameters with zeros. There is no core yet; passing
    // declare as true keeps mirrorKind from reading m_wheel. The real values follow from
    // initialiseWheelShape.
    mirrorKind(true, true);
}

// Reads the live core rather than a stored descriptor, so changes made through the setters since
// creation are included. The curves are written field by field to keep the dispatch pointers of
// out's own curve records.
void WheelShapeImpl::writeDescriptor(WheelShapeDescriptor& out) const {
    out.radius = m_wheel->getRadius();
    out.suspensionRange = m_wheel->getSuspensionTravel();
    out.wheelInverseMass = m_wheel->getInverseWheelMass();
    out.wheelOptions = m_wheel->getWheelFlags();
    out.driveTorque = m_wheel->getMotorTorque();
    out.brakingTorque = m_wheel->getBrakeTorque();
    out.steeringAngle = m_wheel->getSteerAngle();
    out.suspension = getSuspension();
    wheelCurveFromCore(m_wheel->longitudinalCurve, out.longitudinalCurve);
    wheelCurveFromCore(m_wheel->lateralCurve, out.lateralCurve);
    ShapeObject::writeDescriptor(out, userData);
}

void WheelShapeImpl::setRadius(float radius) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setRadius");
    // Without the lock the method returns before touching the core or the debugger, so a refused
    // change is not shown as made. The other setters follow the same pattern.
    if (!guard.isLocked()) {
        return;
    }
    m_wheel->setRadius(radius);
    wheelSendFloat(*this, radius, false, kWheelParamRadius);
}

void WheelShapeImpl::setSuspensionRange(float range) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setSuspensionRange");
    if (!guard.isLocked()) {
        return;
    }
    m_wheel->setSuspensionTravel(range);
    wheelSendFloat(*this, range, false, kWheelParamTravel);
}

float WheelShapeImpl::getRadius() const {
    return m_wheel->getRadius();
}

float WheelShapeImpl::getSuspensionRange() const {
    return m_wheel->getSuspensionTravel();
}

void WheelShapeImpl::setSuspension(SpringRecord spring) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setSuspension");
    if (!guard.isLocked()) {
        return;
    }
    // The core takes the three numbers in the order stiffness, damping, target; getSuspension
    // relies on the same order when it unpacks its array.
    m_wheel->setSuspension(spring.stiffness, spring.damping, spring.springTarget);
    // The target is not part of the debugger's parameters here.
    wheelSendFloat(*this, spring.stiffness, false, kWheelParamStiffness);
    wheelSendFloat(*this, spring.damping, false, kWheelParamDamping);
}

void WheelShapeImpl::sendCurve(const TyreFrictionCurve& curve, bool declare,
                               const char* const (&names)[5]) const {
    // This order must match the name arrays, because values and names are paired by index:
    // values[2] is the first slip and goes out under names[2], which ends in FirstSlip. Taking
    // names as a reference to an array of exactly 5 makes the compiler refuse a list of another
    // length.
    const float values[5] = {curve.secondSlip, curve.secondValue, curve.firstSlip, curve.firstValue,
                             curve.curveScale};
    for (uint32_t i = 0; i < 5; ++i) {
        wheelSendFloat(*this, values[i], declare, names[i]);
    }
}

void WheelShapeImpl::setLongitudinalCurve(TyreFrictionCurve curve) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setLongitudinalCurve");
    if (!guard.isLocked()) {
        return;
    }
    // The curve is passed on without a check here; TyreFrictionCurve::isValid is the test a caller
    // can run first.
    m_wheel->setLongitudinalCurve(wheelCoreCurve(curve));
    sendCurve(curve, false, kWheelLongitudinalNames);
}

void WheelShapeImpl::setLateralCurve(TyreFrictionCurve curve) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setLateralCurve");
    if (!guard.isLocked()) {
        return;
    }
    m_wheel->setLateralCurve(wheelCoreCurve(curve));
    sendCurve(curve, false, kWheelLateralNames);
}

void WheelShapeImpl::setWheelInverseMass(float inverseMass) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setWheelInverseMass");
    if (!guard.isLocked()) {
        return;
    }
    m_wheel->setInverseWheelMass(inverseMass);
    wheelSendFloat(*this, inverseMass, false, kWheelParamInverseMass);
}

void WheelShapeImpl::setWheelOptions(uint32_t options) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setWheelOptions");
    if (!guard.isLocked()) {
        return;
    }
    m_wheel->setWheelFlags(options);
}

SpringRecord WheelShapeImpl::getSuspension() const {
    // Filled by the core as stiffness, damping, target, the order setSuspension passes them in.
    float values[3];
    m_wheel->getSuspension(values);
    SpringRecord out;
    out.stiffness = values[0];
    out.damping = values[1];
    out.springTarget = values[2];
    return out;
}

TyreFrictionCurve WheelShapeImpl::getLongitudinalCurve() const {
    TyreFrictionCurve out;
    wheelCurveFromCore(m_wheel->longitudinalCurve, out);
    return out;
}

TyreFrictionCurve WheelShapeImpl::getLateralCurve() const {
    TyreFrictionCurve out;
    wheelCurveFromCore(m_wheel->lateralCurve, out);
    return out;
}

float WheelShapeImpl::getWheelInverseMass() const {
    return m_wheel->getInverseWheelMass();
}

uint32_t WheelShapeImpl::getWheelOptions() const {
    return m_wheel->getWheelFlags();
}

// Neither torque has a debugger parameter in this code, so this setter and setBrakingTorque change
// only the core.
void WheelShapeImpl::setDriveTorque(float torque) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setDriveTorque");
    if (!guard.isLocked()) {
        return;
    }
    m_wheel->setMotorTorque(torque);
}

void WheelShapeImpl::setBrakingTorque(float torque) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setBrakingTorque");
    if (!guard.isLocked()) {
        return;
    }
    m_wheel->setBrakeTorque(torque);
}

void WheelShapeImpl::setSteeringAngle(float radians) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setSteeringAngle");
    if (!guard.isLocked()) {
        return;
    }
    m_wheel->setSteerAngle(radians);
    wheelSendFloat(*this, radians, false, kWheelParamSteer);
}

float WheelShapeImpl::getDriveTorque() const {
    return m_wheel->getMotorTorque();
}

float WheelShapeImpl::getBrakingTorque() const {
    return m_wheel->getBrakeTorque();
}

float WheelShapeImpl::getSteeringAngle() const {
    return m_wheel->getSteerAngle();
}

// The spin speed is state of the running wheel: writeDescriptor and fillWheelCoreDescriptor do not
// carry it, so a wheel rebuilt from its descriptor does not get it from there.
void WheelShapeImpl::setWheelSpinSpeed(float speed) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsWheelShape::setWheelSpinSpeed");
    if (!guard.isLocked()) {
        return;
    }
    m_wheel->setAxleSpeed(speed);
}

float WheelShapeImpl::getWheelSpinSpeed() const {
    return m_wheel->getAxleSpeed();
}

// Returns the shape the wheel touches, or null without contact. On null, out keeps its earlier
// contents, so callers must test the result before reading it.
PhysicsShape* WheelShapeImpl::getContact(WheelContact& out) const {
    WheelContactData data;
    ShapeCore* touched = m_wheel->getContact(data);
    if (touched == nullptr) {
        return nullptr;
    }
    out.contactPoint = data.point;
    out.contactNormal = data.normal;
    out.longitudinalDirection = data.longitudinalDirection;
    out.lateralDirection = data.lateralDirection;
    out.contactForce = data.contactForce;
    out.longitudinalSlip = data.longitudinalSlip;
    out.lateralSlip = data.lateralSlip;
    return static_cast<PhysicsShape*>(touched->interfaceObject);
}

// The hook is handed to the core and this object keeps no copy; coreOperationB asks the core for
// it.
void WheelShapeImpl::coreOperationA(WheelContactCallback* hook) {
    m_wheel->setContactCallback(hook);
}

WheelContactCallback* WheelShapeImpl::coreOperationB() const {
    return m_wheel->getContactCallback();
}

// Treats the wheel as a solid cylinder placed by the shape's local pose. With radius 0.5 and
// suspension travel 0.3, the half-length is 0.5 + 0.3 = 0.8 when kWheelOptionLongMassCylinder is
// set and 0.5 x 0.5 = 0.25 when it is not. The result is true in either case.
bool WheelShapeImpl::computeMassProperties(ShapeMassProperties& out) const {
    Matrix3x4 local;
    commonGetLocalPose(local);
    const float radius = m_wheel->getRadius();
    const float halfLength = (m_wheel->getWheelFlags() & kWheelOptionLongMassCylinder) != 0
                                 ? radius + m_wheel->getSuspensionTravel()
                                 : kWheelMassHalfLengthPerRadius * radius;
    out = ShapeMassProperties::solidCylinder(kWheelMassAxis, radius, halfLength, local);
    return true;
}

// Sends the wheel's whole state to the debugger. announce first creates the object there and names
// its option flags; declare introduces the parameters with zeros in place of current values. The
// constructor calls it with both true, initialiseWheelShape with both false once there is a core
// to read.
void WheelShapeImpl::mirrorKind(bool announce, bool declare) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (announce) {
        link->createObject(identity(), kShapeDebugTypeWheel, kWheelText, kShapeDebugGroupObject);
        link->declareFlagNames(kWheelParamOptions, identity(), kWheelOptionNames,
                               sizeof(kWheelOptionNames) / sizeof(kWheelOptionNames[0]),
                               kShapeDebugGroupObject);
    }
    // A missing core counts as declaring, even when the caller asked for values. Each read of
    // m_wheel below is guarded by this flag, and a new parameter must be guarded the same way or
    // it would follow a null pointer during construction.
    const bool zero = declare || m_wheel == nullptr;
    const SpringRecord spring = zero ? SpringRecord{} : getSuspension();
    wheelSendFloat(*this, zero ? 0.0f : m_wheel->getRadius(), zero, kWheelParamRadius);
    wheelSendFloat(*this, spring.damping, zero, kWheelParamDamping);
    wheelSendFloat(*this, spring.stiffness, zero, kWheelParamStiffness);
    wheelSendFloat(*this, spring.springTarget, zero, kWheelParamTarget);
    wheelSendFloat(*this, zero ? 0.0f : m_wheel->getSuspensionTravel(), zero, kWheelParamTravel);
    // Value-initialised because the point and normal are sent below even when getContact is not
    // called.
    WheelContactData contact{};
    // The order of the test matters: getContact runs only when there is a core, and it also fills
    // the point and normal sent next.
    const bool hasContact = !zero && m_wheel->getContact(contact) != nullptr;
    link->sendBool(&hasContact, identity(), zero, kWheelParamHasContact, kShapeDebugGroupObject);
    link->sendVector(&contact.point, identity(), zero, kWheelParamContactPoint, kShapeDebugGroupObject);
    link->sendVector(&contact.normal, identity(), zero, kWheelParamContactNormal, kShapeDebugGroupObject);
    wheelSendFloat(*this, zero ? 0.0f : m_wheel->getSteerAngle(), zero, kWheelParamSteer);
    sendCurve(zero ? TyreFrictionCurve{} : getLongitudinalCurve(), zero, kWheelLongitudinalNames);
    sendCurve(zero ? TyreFrictionCurve{} : getLateralCurve(), zero, kWheelLateralNames);
    wheelSendFloat(*this, zero ? 0.0f : m_wheel->getInverseWheelMass(), zero, kWheelParamInverseMass);
    const int32_t options = zero ? 0 : static_cast<int32_t>(m_wheel->getWheelFlags());
    link->sendInteger(&options, identity(), zero, kWheelParamOptions, kShapeDebugGroupObject);
}

// ---- creation and release ----

void fillWheelCoreDescriptor(const WheelShapeDescriptor& in, WheelCoreDescriptor& out) {
    out.radius = in.radius;
    out.suspensionTravel = in.suspensionRange;
    out.spring = in.suspension.stiffness;
    out.damper = in.suspension.damping;
    out.target = in.suspension.springTarget;
    out.longitudinalCurve = wheelCoreCurve(in.longitudinalCurve);
    out.lateralCurve = wheelCoreCurve(in.lateralCurve);
    out.inverseWheelMass = in.wheelInverseMass;
    out.wheelFlags = in.wheelOptions;
    out.motorTorque = in.driveTorque;
    out.brakeTorque = in.brakingTorque;
    out.steerAngle = in.steeringAngle;
    out.contactCallback = in.wheelHook;
}

ShapeObject* constructWheelShape() {
    // A failed allocation is reported and gives null. An object that is returned has no core yet
    // and must go through initialiseWheelShape before its wheel values are used.
    auto* made = sdkNew<WheelShapeImpl>(kPhysicsTagWheelShapeObject);
    if (made == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "createShape: the wheel shape object cannot be allocated");
        return nullptr;
    }
    return made;
}

PhysicsShape* initialiseWheelShape(ShapeObject* object, const ShapeDescriptor& descriptor,
                                   ShapeCoreInterface* core, ShapeOwnerActor* owner) {
    // A null object, or one whose interface is not a wheel, gives null here and is refused below.
    auto* wheel = object != nullptr ? dynamic_cast<WheelShapeImpl*>(&object->getShapeInterface()) : nullptr;
    // The kind is checked before the low-level shape is fetched; that check is what makes the
    // static_cast to WheelShape below valid.
    ShapeCore* lowLevel =
        core != nullptr && core->getKind() == kShapeWheel ? api::sceneObjectLowLevelShape(core) : nullptr;
    // Both refusals come before anything is attached or counted, so a failed call leaves the
    // object as it was, and it is not deleted here.
    if (wheel == nullptr || lowLevel == nullptr) {
        return nullptr;
    }
    // The core goes in first because the later steps depend on it: mirrorKind would send only
    // zeros while m_wheel is null.
    wheel->attachWheelCore(static_cast<WheelShape*>(lowLevel));
    wheel->attachCore(core);
    wheel->setActor(owner);
    wheel->initFromDescriptor(descriptor, &wheel->userData);
    // The name is filed under the PhysicsShape pointer, the type in which this function hands the
    // wheel out.
    setObjectName(static_cast<PhysicsShape*>(wheel), descriptor.name);
    if (objectDebuggerLink()->isConnected()) {
        wheel->mirrorKind(false, false);
    }
    // The core holds the descriptor's swept mesh: the shape's hold on it, given back at release.
    if (descriptor.sweptMesh != nullptr) {
        // The descriptor is const but the mesh it points to is not, so the count can be raised.
        // This stands after the early return, so a refused shape takes no hold on the mesh.
        ++descriptor.sweptMesh->referenceCount;
    }
    return wheel;
}

bool releaseWheelShape(PhysicsShape* shape) {
    // The cast also rejects null and shapes of other kinds; both give false and nothing is
    // deleted. After true, the pointer is dead and must not be used again.
    auto* wheel = dynamic_cast<WheelShapeImpl*>(shape);
    if (wheel == nullptr) {
        return false;
    }
    sdkDelete(wheel);
    return true;
}

} // namespace vireo::physicssdk
