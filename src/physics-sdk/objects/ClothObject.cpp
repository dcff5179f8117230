/*
 * Puts the public cloth interface in front of a simulation core. A setter takes the scene's write
 * guard, tests its argument where a rule applies, writes the core and, for many values, mirrors
 * the change to the remote debugger; the float setters with a range rule share setCheckedFloat for
 * this. Getters take no guard. The simulated state lives in the core, while the device flag bit,
 * the mesh, the compartment and the user data stay in this object. The constructor announces the
 * cloth to the debugger, so the later value updates refer to an object it already knows.
 */
#include "physics-sdk/objects/ClothObject.h"

#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/SceneInterfaces.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The names of the values at the debugger.
constexpr const char* kClothKindName = "Cloth";
// Names the second debugger object of a cloth, the child that carries the bounds box and its
// switch under boundsIdentity().
constexpr const char* kClothBoundsName = "ClothValidBounds";
constexpr const char* kClothParamName = "name";
constexpr const char* kClothParamDensity = "density";
constexpr const char* kClothParamSleeping = "sleeping";
constexpr const char* kClothParamBending = "bendingStiffness";
constexpr const char* kClothParamStretching = "stretchingStiffness";
constexpr const char* kClothParamPressure = "pressure";
constexpr const char* kClothParamThickness = "thickness";
constexpr const char* kClothParamCollisionResponse = "collisionResponseCoefficient";
constexpr const char* kClothParamDragDistance = "dragDistance";
constexpr const char* kClothParamTetherScale = "tetherScale";
constexpr const char* kClothParamSelfThickness = "selfCollisionThickness";
constexpr const char* kClothParamReservedA = "parameterA";
constexpr const char* kClothParamReservedB = "parameterB";
constexpr const char* kClothParamFriction = "friction";
constexpr const char* kClothParamDamping = "dampingCoefficient";
constexpr const char* kClothParamAttachmentResponse = "attachmentResponseCoefficient";
constexpr const char* kClothParamTearFactor = "tearFactor";
constexpr const char* kClothParamAttachmentTearFactor = "attachmentTearFactor";
constexpr const char* kClothParamAcceleration = "externalAcceleration";
constexpr const char* kClothParamFlags = "flags";
constexpr const char* kClothParamGroup = "collisionGroup";
constexpr const char* kClothParamVertexCount = "vertexCount";
constexpr const char* kClothParamTriangleCount = "triangleCount";
constexpr const char* kClothParamSleepSpeed = "sleepLinearVelocity";
constexpr const char* kClothParamIterations = "solverIterations";
constexpr const char* kClothParamHierarchical = "hierarchicalIterations";
constexpr const char* kClothParamGroupsMask[4] = {"groupsMask.bits0", "groupsMask.bits1", "groupsMask.bits2",
                                                  "groupsMask.bits3"};
constexpr const char* kClothParamBoundsInForce = "validBoundsEnabled";
constexpr const char* kClothParamBoundsMin = "validBoundsMin";
constexpr const char* kClothParamBoundsMax = "validBoundsMax";
constexpr const char* kClothBufferIndices = "indexBuffer";
constexpr const char* kClothBufferPositions = "vertexPositionBuffer";

// Pairs each flag bit with the name the debugger shows for it. announceToDebugger takes the row
// count from the array's size, so a new row needs no other change.
constexpr DebuggerFlagName kClothFlagNames[] = {
    {kClothPressure, "pressure"},
    {kClothStatic, "static"},
    {kClothNoShapeCollision, "noShapeCollision"},
    {kClothSelfCollision, "selfCollision"},
    {kClothVisualize, "visualize"},
    {kClothGravity, "gravity"},
    {kClothBending, "bending"},
    {kClothAngleBending, "angleBending"},
    {kClothDamping, "damping"},
    {kClothTwoWayContacts, "twoWayCollision"},
    {kClothTearable, "tearable"},
    {kClothFlagDeviceCompartment, "device"},
    {kClothCentreOfMassDamping, "centreOfMassDamping"},
    {kClothValidBounds, "validBounds"},
    {kClothIgnoreShapeMotion, "ignoreShapeMotion"},
    {kClothDragWithAttachments, "dragWithAttachments"},
    {kClothTethers, "tethers"},
    {kClothShapeMatching, "shapeMatching"},
};

// Each text is passed to setCheckedFloat beside the rule function it describes, so a change to a
// rule has to change its text as well. wakeUp uses the first one too.
constexpr const char* kRefusedAtLeastZero = "the value must be finite and at least 0";
constexpr const char* kRefusedAtLeastOne = "the value must be finite and at least 1";
constexpr const char* kRefusedAboveOne = "the value must be finite and above 1";
constexpr const char* kRefusedUnitClosed = "the value must lie within [0, 1]";
constexpr const char* kRefusedUnitOpenBelow = "the value must lie within (0, 1]";

// The SDK parameter whose square root is the default rest speed.
constexpr uint32_t kParamDefaultRestSpeedSquared = 2;

// The records setVertexCoefficients reads: four floats a vertex.
constexpr uint32_t kClothCoefficientRecordSize = 16;

} // namespace

// Only the device bit of deviceFlag is kept, and getFlags merges it back into the core's flags.
// The report belongs in the body because it reads m_core, m_scene and, through getFlags,
// m_deviceFlag, which must all be set by then.
ClothObject::ClothObject(CoreCloth* core, PhysicsScene* scene, uint32_t deviceFlag)
    : m_core(core), m_scene(scene), m_deviceFlag(deviceFlag & kClothFlagDeviceCompartment) {
    reportToDebugger(true);
}

ClothObject::~ClothObject() {
    // The name is keyed by the core, which may outlive this object by a moment: drop it now so that a
    // later object at the same address does not inherit it.
    unregisterObjectName(m_core);
    // The bounds object is removed before the cloth it is attached to, the reverse of the order in
    // announceToDebugger. The core itself is not freed here.
    RemoteDebuggerLink* link = objectDebuggerLink();
    link->removeObject(boundsIdentity(), kClothDebugGroupObject);
    link->removeObject(static_cast<const PhysicsCloth*>(this), kClothDebugGroupObject);
}

// ---- the debugger ----

const void* ClothObject::boundsIdentity() const {
    // The address one byte into the interface serves as a second key at the debugger, so the
    // bounds need no object of their own: a cloth at 0x1000 has its bounds at 0x1001. It is an
    // identity and must not be read through. The cast to PhysicsCloth comes first so that the key
    // is built on the same address the other sends use.
    return reinterpret_cast<const char*>(static_cast<const PhysicsCloth*>(this)) + 1;
}

void ClothObject::sendFloat(float value, const char* name, bool initial) const {
    // The link is used without a null test, so objectDebuggerLink() has to answer an object
    // whether or not a debugger is connected. The value goes by address, which is valid only for
    // the length of this call.
    objectDebuggerLink()->sendFloat(&value, static_cast<const PhysicsCloth*>(this), initial, name,
                                    kClothDebugGroupValues);
}

void ClothObject::sendInteger(int32_t value, const char* name, bool initial) const {
    objectDebuggerLink()->sendInteger(&value, static_cast<const PhysicsCloth*>(this), initial, name,
                                      kClothDebugGroupValues);
}

void ClothObject::sendBoundsBox(const MinMaxBox& box, bool initial) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    // The corners go to the bounds object and not to the cloth, as two separate vectors.
    link->sendVector(&box.minimum, boundsIdentity(), initial, kClothParamBoundsMin, kClothDebugGroupValues);
    link->sendVector(&box.maximum, boundsIdentity(), initial, kClothParamBoundsMax, kClothDebugGroupValues);
}

void ClothObject::sendFlags(uint32_t flags, bool initial) const {
    sendInteger(static_cast<int32_t>(flags), kClothParamFlags, initial);
    // The valid-bounds bit reaches the debugger twice: inside the whole flag word on the cloth,
    // and as a plain switch on the bounds object. Sending both here keeps the two in step when
    // setFlags changes the bit.
    const bool inForce = (flags & kClothValidBounds) != 0;
    objectDebuggerLink()->sendBool(&inForce, boundsIdentity(), initial, kClothParamBoundsInForce,
                                   kClothDebugGroupValues);
}

void ClothObject::announceToDebugger() const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    const auto* self = static_cast<const PhysicsCloth*>(this);
    // Each object is created before it is attached, and the cloth exists before its bounds are
    // hung under it. The values sent afterwards name these same keys.
    link->createObject(self, kClothDebugTypeCode, kClothKindName, kClothDebugGroupObject);
    // Another identity made by offset: the parent key lies two bytes into the scene, so a scene at
    // 0x2000 gives 0x2002. It is not a pointer to read through.
    const void* parent = reinterpret_cast<const char*>(m_scene) + 2;
    link->attachObject(parent, self, kClothDebugGroupObject);
    link->createObject(boundsIdentity(), 0, kClothBoundsName, kClothDebugGroupObject);
    link->attachObject(self, boundsIdentity(), kClothDebugGroupObject);
    link->sendString(getName(), self, true, kClothParamName, kClothDebugGroupValues);
    // Empty until the scene uploads the mesh: a buffer holding only its size word.
    const uint32_t emptyBuffer = sizeof(uint32_t);
    // The word's value is 4, so the size it states counts the size word itself.
    link->sendBuffer(&emptyBuffer, self, true, kClothBufferIndices, kClothDebugGroupBuffers);
    link->sendBuffer(&emptyBuffer, self, true, kClothBufferPositions, kClothDebugGroupBuffers);
    link->declareFlagNames(kClothParamFlags, self, kClothFlagNames,
                           static_cast<uint32_t>(sizeof(kClothFlagNames) / sizeof(kClothFlagNames[0])),
                           kClothDebugGroupObject);
}

// Sends the current state in one pass. With initial set, the objects are announced first, and the
// same flag travels with each value to mark it as a first report and not an update. Nothing is
// read from the core when no debugger is connected.
void ClothObject::reportToDebugger(bool initial) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (initial) {
        announceToDebugger();
    }
    const CoreCloth& c = *m_core;
    const auto* self = static_cast<const PhysicsCloth*>(this);
    sendFloat(c.attachmentResponse, kClothParamAttachmentResponse, initial);
    sendFloat(c.holdTearStretchLimit, kClothParamAttachmentTearFactor, initial);
    sendFloat(c.bendStiffness, kClothParamBending, initial);
    sendFloat(c.collisionResponse, kClothParamCollisionResponse, initial);
    sendFloat(c.damping, kClothParamDamping, initial);
    sendFloat(c.density, kClothParamDensity, initial);
    link->sendVector(&c.externalAcceleration, self, initial, kClothParamAcceleration, kClothDebugGroupValues);
    // Taken from getFlags and not from the core, because the core's word lacks the device bit this
    // object keeps.
    const uint32_t flags = getFlags();
    sendInteger(static_cast<int32_t>(flags), kClothParamFlags, initial);
    sendFloat(c.friction, kClothParamFriction, initial);
    sendInteger(c.collisionGroup, kClothParamGroup, initial);
    sendInteger(static_cast<int32_t>(c.getUserVertexCount()), kClothParamVertexCount, initial);
    // Three indices make one triangle, so 36 published indices are reported as 12 triangles.
    sendInteger(static_cast<int32_t>(c.publishedIndices.size() / 3), kClothParamTriangleCount, initial);
    sendFloat(c.pressure, kClothParamPressure, initial);
    sendFloat(c.sleepSpeedLimit, kClothParamSleepSpeed, initial);
    sendInteger(static_cast<int32_t>(c.constraintIterations), kClothParamIterations, initial);
    sendFloat(c.stretchStiffness, kClothParamStretching, initial);
    sendFloat(c.tearStretchLimit, kClothParamTearFactor, initial);
    sendFloat(c.getThickness(), kClothParamThickness, initial);
    sendFloat(c.dragDistance, kClothParamDragDistance, initial);
    sendFloat(c.reservedParamA, kClothParamReservedA, initial);
    sendFloat(c.reservedParamB, kClothParamReservedB, initial);
    const bool sleeping = c.isSleeping();
    link->sendBool(&sleeping, self, initial, kClothParamSleeping, kClothDebugGroupValues);
    for (uint32_t i = 0; i < 4; ++i) {
        sendInteger(static_cast<int32_t>(c.groupFilterMask[i]), kClothParamGroupsMask[i], initial);
    }
    const bool inForce = (flags & kClothValidBounds) != 0;
    link->sendBool(&inForce, boundsIdentity(), initial, kClothParamBoundsInForce, kClothDebugGroupValues);
    // While the valid-bounds flag is off, the debugger gets a box of zeros in place of whatever
    // the core holds, so the box shown matches the switch sent just before it.
    MinMaxBox box;
    std::memset(&box, 0, sizeof(box));
    if (inForce) {
        box = c.allowedBounds;
    }
    sendBoundsBox(box, initial);
}

void ClothObject::resynchronise() {
    // Passing false repeats the values without creating the objects a second time.
    reportToDebugger(false);
}

void ClothObject::visualize(DebugRenderer& renderer) {
    m_core->visualize(renderer);
}

// ---- the scalars ----

void ClothObject::setCheckedFloat(const char* operation, float value, bool (*rule)(float),
                                  const char* refusal, FloatWrite write, const char* parameter) {
    // The one path for a float with a range rule: guard, rule, write, report, in that order. The
    // rule and the write come in as functions, so a caller supplies only its range, its target in
    // the core and the debugger's name for the value.
    VIREO_SCENE_WRITE_GUARD(guard, *this, operation);
    if (!guard.isLocked()) {
        return;
    }
    // A refused value leaves here before the write, so the core keeps its former value and the
    // debugger hears of no change.
    if (!rule(value)) {
        VIREO_REFUSE_ARGUMENT(operation, refusal);
        return;
    }
    // The report that follows carries the argument as given, not a value read back from the core.
    write(*m_core, value);
    sendFloat(value, parameter, false);
}

// Expands to a lambda that assigns one member of the core. It captures nothing, so the core has to
// arrive as an argument, which setCheckedFloat supplies once the value has passed its rule. The
// macro is undefined again after the last setter that uses it.
#define VIREO_CLOTH_FLOAT_WRITE(member) [](CoreCloth& core, float value) { core.member = value; }

// The public names of these setters are neutral; the member named in the write tells which
// quantity is meant. Here it is the friction, with both ends of [0, 1] accepted.
void ClothObject::setUnitCoefficientB(float value) {
    setCheckedFloat("PhysicsCloth::setUnitCoefficientB", value, clothRuleUnitClosed, kRefusedUnitClosed,
                    VIREO_CLOTH_FLOAT_WRITE(friction), kClothParamFriction);
}
float ClothObject::getUnitCoefficientB() const {
    return m_core->friction;
}

void ClothObject::setMagnitudeA(float value) {
    setCheckedFloat("PhysicsCloth::setMagnitudeA", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
                    VIREO_CLOTH_FLOAT_WRITE(pressure), kClothParamPressure);
}
float ClothObject::getMagnitudeA() const {
    return m_core->pressure;
}

// The limit must lie strictly above 1, so 1.0 is refused and 1.5 is taken.
void ClothObject::setFactorAboveOneA(float value) {
    setCheckedFloat("PhysicsCloth::setFactorAboveOneA", value, clothRuleAboveOne, kRefusedAboveOne,
                    VIREO_CLOTH_FLOAT_WRITE(tearStretchLimit), kClothParamTearFactor);
}
float ClothObject::getFactorAboveOneA() const {
    return m_core->tearStretchLimit;
}

// The counterpart of setFactorAboveOneA for holds: the same rule, but a separate limit, which the
// debugger lists as the attachment tear factor.
void ClothObject::setFactorAboveOneB(float value) {
    setCheckedFloat("PhysicsCloth::setFactorAboveOneB", value, clothRuleAboveOne, kRefusedAboveOne,
                    VIREO_CLOTH_FLOAT_WRITE(holdTearStretchLimit), kClothParamAttachmentTearFactor);
}
float ClothObject::getFactorAboveOneB() const {
    return m_core->holdTearStretchLimit;
}

// Unlike the stretching stiffness below, the bending stiffness may be 0.
void ClothObject::setUnitCoefficientA(float value) {
    setCheckedFloat("PhysicsCloth::setUnitCoefficientA", value, clothRuleUnitClosed, kRefusedUnitClosed,
                    VIREO_CLOTH_FLOAT_WRITE(bendStiffness), kClothParamBending);
}
float ClothObject::getUnitCoefficientA() const {
    return m_core->bendStiffness;
}

// The range is open at the bottom, so a stretching stiffness of 0 is refused while 1 is accepted.
void ClothObject::setPositiveUnitCoefficient(float value) {
    setCheckedFloat("PhysicsCloth::setPositiveUnitCoefficient", value, clothRuleUnitOpenBelow,
                    kRefusedUnitOpenBelow, VIREO_CLOTH_FLOAT_WRITE(stretchStiffness), kClothParamStretching);
}
float ClothObject::getPositiveUnitCoefficient() const {
    return m_core->stretchStiffness;
}

// Exactly 1 is allowed here, in contrast to the two tear factors, which must exceed it.
void ClothObject::setFactorAtLeastOne(float value) {
    setCheckedFloat("PhysicsCloth::setFactorAtLeastOne", value, clothRuleAtLeastOne, kRefusedAtLeastOne,
                    VIREO_CLOTH_FLOAT_WRITE(tetherScale), kClothParamTetherScale);
}
float ClothObject::getFactorAtLeastOne() const {
    return m_core->tetherScale;
}

// Thickness is written through the core's own setter and read through its getter, not as a bare
// member, so how the core stores it stays the core's concern. Keep both on that path.
void ClothObject::setMagnitudeB(float value) {
    setCheckedFloat(
        "PhysicsCloth::setMagnitudeB", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
        [](CoreCloth& core, float v) { core.setThickness(v); }, kClothParamThickness);
}
float ClothObject::getMagnitudeB() const {
    return m_core->getThickness();
}

// Written through a core function, while the getter reads the member selfContactDistance directly.
// A change to how the core keeps this distance therefore has to look at both.
void ClothObject::setMagnitudeC(float value) {
    setCheckedFloat(
        "PhysicsCloth::setMagnitudeC", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
        [](CoreCloth& core, float v) { core.setSelfCollisionThickness(v); }, kClothParamSelfThickness);
}
float ClothObject::getMagnitudeC() const {
    return m_core->selfContactDistance;
}

void ClothObject::setUnitCoefficientC(float value) {
    setCheckedFloat("PhysicsCloth::setUnitCoefficientC", value, clothRuleUnitClosed, kRefusedUnitClosed,
                    VIREO_CLOTH_FLOAT_WRITE(damping), kClothParamDamping);
}
float ClothObject::getUnitCoefficientC() const {
    return m_core->damping;
}

void ClothObject::setMagnitudeD(float value) {
    setCheckedFloat("PhysicsCloth::setMagnitudeD", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
                    VIREO_CLOTH_FLOAT_WRITE(collisionResponse), kClothParamCollisionResponse);
}
float ClothObject::getMagnitudeD() const {
    return m_core->collisionResponse;
}

// Governs the response of attachments, apart from the collision response set by setMagnitudeD,
// which has a lower bound of 0 but no upper one.
void ClothObject::setUnitCoefficientD(float value) {
    setCheckedFloat("PhysicsCloth::setUnitCoefficientD", value, clothRuleUnitClosed, kRefusedUnitClosed,
                    VIREO_CLOTH_FLOAT_WRITE(attachmentResponse), kClothParamAttachmentResponse);
}
float ClothObject::getUnitCoefficientD() const {
    return m_core->attachmentResponse;
}

void ClothObject::setMagnitudeE(float value) {
    setCheckedFloat("PhysicsCloth::setMagnitudeE", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
                    VIREO_CLOTH_FLOAT_WRITE(dragDistance), kClothParamDragDistance);
}
float ClothObject::getMagnitudeE() const {
    return m_core->dragDistance;
}

// This value and the one in setMagnitudeG are checked, stored, reported and copied into the
// descriptor, but nothing here interprets them.
void ClothObject::setMagnitudeF(float value) {
    setCheckedFloat("PhysicsCloth::setMagnitudeF", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
                    VIREO_CLOTH_FLOAT_WRITE(reservedParamA), kClothParamReservedA);
}
float ClothObject::getMagnitudeF() const {
    return m_core->reservedParamA;
}

void ClothObject::setMagnitudeG(float value) {
    setCheckedFloat("PhysicsCloth::setMagnitudeG", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
                    VIREO_CLOTH_FLOAT_WRITE(reservedParamB), kClothParamReservedB);
}
float ClothObject::getMagnitudeG() const {
    return m_core->reservedParamB;
}

// ---- the cloth components' names ----

void ClothObject::setCoefficientC(float value) {
    // The five setters of this group write the same core values as setUnitCoefficientC,
    // setMagnitudeB, setMagnitudeC, setMagnitudeD and setUnitCoefficientD, with the same rules.
    // Only the operation name given to the guard and the refusal differs, so a change to a rule
    // belongs in both members of a pair.
    setCheckedFloat("PhysicsCloth::setCoefficientC", value, clothRuleUnitClosed, kRefusedUnitClosed,
                    VIREO_CLOTH_FLOAT_WRITE(damping), kClothParamDamping);
}

void ClothObject::setValueD(float value) {
    setCheckedFloat(
        "PhysicsCloth::setValueD", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
        [](CoreCloth& core, float v) { core.setThickness(v); }, kClothParamThickness);
}

void ClothObject::setValueDSecond(float value) {
    setCheckedFloat(
        "PhysicsCloth::setValueDSecond", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
        [](CoreCloth& core, float v) { core.setSelfCollisionThickness(v); }, kClothParamSelfThickness);
}

void ClothObject::setAmountG(float value) {
    setCheckedFloat("PhysicsCloth::setAmountG", value, clothRuleAtLeastZero, kRefusedAtLeastZero,
                    VIREO_CLOTH_FLOAT_WRITE(collisionResponse), kClothParamCollisionResponse);
}

void ClothObject::setCoefficientI(float value) {
    setCheckedFloat("PhysicsCloth::setCoefficientI", value, clothRuleUnitClosed, kRefusedUnitClosed,
                    VIREO_CLOTH_FLOAT_WRITE(attachmentResponse), kClothParamAttachmentResponse);
}

#undef VIREO_CLOTH_FLOAT_WRITE

// Writes the same vector as setVectorA, so whichever of the two is called last decides, and either
// getter returns the result.
void ClothObject::setAcceleration(float x, float y, float z) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setAcceleration");
    if (!guard.isLocked()) {
        return;
    }
    const Vector3 value{x, y, z};
    m_core->externalAcceleration = value;
    objectDebuggerLink()->sendVector(&value, static_cast<const PhysicsCloth*>(this), false,
                                     kClothParamAcceleration, kClothDebugGroupValues);
}

Vector3 ClothObject::getAcceleration() const {
    return m_core->externalAcceleration;
}

// The same density as getDensity. This class offers no setter for it.
float ClothObject::getCreationValue() const {
    return m_core->density;
}

// ---- counts and vectors ----

void ClothObject::setIterationCount(uint32_t count) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setIterationCount");
    if (!guard.isLocked()) {
        return;
    }
    // Zero is the only count refused; the test comes before the write, so the former count stays
    // in force.
    if (count == 0) {
        VIREO_REFUSE_ARGUMENT("PhysicsCloth::setIterationCount", "the iteration count must not be 0");
        return;
    }
    m_core->constraintIterations = count;
    sendInteger(static_cast<int32_t>(count), kClothParamIterations, false);
}

uint32_t ClothObject::getIterationCount() const {
    return m_core->getConstraintIterations();
}

void ClothObject::setIntegerValue(int32_t value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setIntegerValue");
    if (!guard.isLocked()) {
        return;
    }
    // The core holds the count unsigned while the interface is signed; getIntegerValue casts it
    // back. Zero is accepted here, unlike in setIterationCount.
    m_core->hierarchicalIterations = static_cast<uint32_t>(value);
    sendInteger(value, kClothParamHierarchical, false);
}

int32_t ClothObject::getIntegerValue() const {
    return static_cast<int32_t>(m_core->hierarchicalIterations);
}

float ClothObject::getDensity() const {
    return m_core->density;
}

// The grid spacing factor, which has a getter but no setter in this class; writeDescriptor returns
// the relative grid spacing as scalar19.
float ClothObject::getCreationValueB() const {
    return m_core->gridSpacingFactor;
}

void ClothObject::setVectorA(const Vector3& value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setVectorA");
    if (!guard.isLocked()) {
        return;
    }
    m_core->externalAcceleration = value;
    objectDebuggerLink()->sendVector(&value, static_cast<const PhysicsCloth*>(this), false,
                                     kClothParamAcceleration, kClothDebugGroupValues);
}

Vector3 ClothObject::getVectorA() const {
    return m_core->externalAcceleration;
}

void ClothObject::setVectorB(const Vector3& value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setVectorB");
    if (!guard.isLocked()) {
        return;
    }
    // A vector of its own beside the external acceleration, so setting one leaves the other as it
    // was.
    m_core->windAcceleration = value;
}

Vector3 ClothObject::getVectorB() const {
    return m_core->windAcceleration;
}

// Storing a box does not put it in force: that is the valid-bounds bit, changed through setFlags.
// The box may thus be set before or after the bit, and getValidBounds returns it either way.
void ClothObject::setValidBounds(const MinMaxBox& box) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setValidBounds");
    if (!guard.isLocked()) {
        return;
    }
    sendBoundsBox(box, false);
    m_core->allowedBounds = box;
}

MinMaxBox ClothObject::getValidBounds() const {
    return m_core->allowedBounds;
}

// For single vertices, value A is the position and value B the velocity. Both setters do nothing
// when the guard is not held.
void ClothObject::setVertexValueA(const Vector3& value, uint32_t vertex) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setVertexValueA");
    if (guard.isLocked()) {
        m_core->setPosition(value, vertex);
    }
}

void ClothObject::setVertexValueB(const Vector3& value, uint32_t vertex) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setVertexValueB");
    if (guard.isLocked()) {
        m_core->setVelocity(value, vertex);
    }
}

Vector3 ClothObject::getVertexValueA(uint32_t vertex) const {
    return m_core->getPosition(vertex);
}

Vector3 ClothObject::getVertexValueB(uint32_t vertex) const {
    return m_core->getVelocity(vertex);
}

void ClothObject::setSingleValue(uint32_t value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setSingleValue");
    if (guard.isLocked()) {
        // Only the low 16 bits survive, and they are held signed: 40000 is stored as -25536.
        // writeDescriptor undoes the sign and gives 40000 again.
        m_core->reservedHalfWord = static_cast<int16_t>(value);
    }
}

void ClothObject::setPairValue(uint32_t first, uint32_t second) {
    // The two words are the ones setCoreValueA and setCoreValueB write singly; here one guard
    // covers both, so neither is written without the other.
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setPairValue");
    if (guard.isLocked()) {
        m_core->reservedWordA = first;
        m_core->reservedWordB = second;
    }
}

void ClothObject::setCoreValueA(uint32_t value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setCoreValueA");
    if (guard.isLocked()) {
        m_core->reservedWordA = value;
    }
}

void ClothObject::setCoreValueB(uint32_t value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setCoreValueB");
    if (guard.isLocked()) {
        m_core->reservedWordB = value;
    }
}

void ClothObject::setRestLinearSpeed(float speed) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setRestLinearSpeed");
    if (!guard.isLocked()) {
        return;
    }
    // A speed that is not finite would leave the cloth unable to sleep (NaN) or never moving enough to
    // stay awake (infinity).
    if (!std::isfinite(speed)) {
        // This test has to precede the one for a negative speed. Otherwise negative infinity would
        // count as a request for the default, and a NaN, which compares false with 0, would pass
        // straight to the core.
        VIREO_REFUSE_ARGUMENT("PhysicsCloth::setRestLinearSpeed", "the rest speed must be finite");
        return;
    }
    // A negative speed asks for the SDK default. The parameter holds a square, so a parameter of
    // 0.0025 gives a speed of 0.05. Without a scene or an SDK, or with a parameter that is not
    // positive, the speed becomes 0.
    if (speed < 0.0f) {
        const SdkRoot* root = m_scene != nullptr ? m_scene->getSdk() : nullptr;
        const float squared = root != nullptr ? root->getParameter(kParamDefaultRestSpeedSquared) : 0.0f;
        speed = squared > 0.0f ? std::sqrt(squared) : 0.0f;
    }
    m_core->sleepSpeedLimit = speed;
    // The speed in force is reported, so a request of -1 shows the default that was chosen and not
    // the -1.
    sendFloat(speed, kClothParamSleepSpeed, false);
}

float ClothObject::getRestLinearSpeed() const {
    return m_core->sleepSpeedLimit;
}

// ---- holds ----

bool ClothObject::shapeOfThisScene(const char* operation, PhysicsShape* shape, ShapeCore*& core) const {
    // The output is cleared first, so it is null on each path but full success. A null shape still
    // answers true, with a null core, and leaves the meaning to the caller: detachFromShape then
    // does nothing, while the two pinning calls hand the null on.
    core = nullptr;
    if (shape == nullptr) {
        return true;
    }
    // A hold on a shape of another scene would outlive that shape: its release tells only its own
    // scene's cloths.
    PhysicsActor* actor = shape->getActor();
    // A shape with no actor is refused with the same message, since no scene can be established
    // for it.
    if (actor == nullptr || actor->getScene() != m_scene) {
        VIREO_REFUSE_ARGUMENT(operation, "the shape belongs to another scene");
        return false;
    }
    // Holds are kept against the low-level shape, so the public shape is translated here, once for
    // all callers.
    core = api::sceneObjectLowLevelShape(shape->getCoreCopy());
    return true;
}

void ClothObject::pinToShape(PhysicsShape* shape, uint32_t pinFlags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::pinToShape");
    ShapeCore* core = nullptr;
    // The order of the operands matters: the scene test, which may report a refusal, runs only
    // once the guard is held.
    if (guard.isLocked() && shapeOfThisScene("PhysicsCloth::pinToShape", shape, core)) {
        m_core->attachToShape(core, pinFlags);
    }
}

void ClothObject::pinToTouchingShapes(uint32_t pinFlags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::pinToTouchingShapes");
    if (guard.isLocked()) {
        // No shape comes from the caller here, so there is no scene to compare; the core finds the
        // shapes itself.
        m_core->attachToCollidingShapes(pinFlags);
    }
}

void ClothObject::detachFromShape(PhysicsShape* shape) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::detachFromShape");
    ShapeCore* core = nullptr;
    // The extra test for null is needed because shapeOfThisScene accepts a missing shape; there is
    // nothing to detach in that case.
    if (guard.isLocked() && shapeOfThisScene("PhysicsCloth::detachFromShape", shape, core) &&
        core != nullptr) {
        m_core->detachFromShape(core);
    }
}

void ClothObject::pinVertexToShape(uint32_t vertex, PhysicsShape* shape, const Vector3& localPosition,
                                   uint32_t pinFlags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::pinVertexToShape");
    ShapeCore* core = nullptr;
    if (guard.isLocked() && shapeOfThisScene("PhysicsCloth::pinVertexToShape", shape, core)) {
        m_core->attachToShapeAt(vertex, core, localPosition, pinFlags);
    }
}

void ClothObject::pinVertexAtWorldPosition(uint32_t vertex, const Vector3& position) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::pinVertexAtWorldPosition");
    if (guard.isLocked()) {
        // A hold at a world position involves no shape, so it needs no scene test.
        m_core->attachToPosition(vertex, position);
    }
}

void ClothObject::unpinVertex(uint32_t vertex) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::unpinVertex");
    if (guard.isLocked()) {
        m_core->detachParticle(vertex);
    }
}

void ClothObject::setVertexScalarPair(uint32_t vertex, float duration, float weight) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setVertexScalarPair");
    if (guard.isLocked()) {
        m_core->pinParticle(vertex, duration, weight);
    }
}

void ClothObject::attachToActor(PhysicsActor* actor, float, float, float) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::attachToActor");
    if (!guard.isLocked() || actor == nullptr) {
        return;
    }
    // One test on the actor stands in for the test shapeOfThisScene makes for each shape, since
    // all the shapes pinned below are taken from this actor.
    if (actor->getScene() != m_scene) {
        VIREO_REFUSE_ARGUMENT("PhysicsCloth::attachToActor", "the actor belongs to another scene");
        return;
    }
    PhysicsShape* const* shapes = actor->getShapes();
    // Each shape gets its own hold with no pin flags set. An actor without shapes leaves the cloth
    // as it was.
    for (uint32_t i = 0; i < actor->getShapeCount(); ++i) {
        m_core->attachToShape(api::sceneObjectLowLevelShape(shapes[i]->getCoreCopy()), 0);
    }
}

// ---- whole-cloth buffers ----

void ClothObject::setParticlePositions(const void* positions, uint32_t stride) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setParticlePositions");
    if (guard.isLocked()) {
        m_core->setPositions(positions, stride);
    }
}

void ClothObject::setBufferValuesB(const void* velocities, uint32_t stride) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setBufferValuesB");
    if (guard.isLocked()) {
        m_core->setVelocities(velocities, stride);
    }
}

void ClothObject::setBufferValuesC(const void* records, uint32_t stride) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setBufferValuesC");
    if (guard.isLocked()) {
        m_core->setGraphAttachmentsAndDisableSmoothing(records, stride);
    }
}

bool ClothObject::queryPair(uint32_t vertex, const Vector3* normal) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::queryPair");
    // The guard is tested first, so nothing is torn without it. A false answer can therefore mean
    // either that the write was not allowed or that the core did not tear the vertex.
    return guard.isLocked() && m_core->tearParticle(vertex, normal);
}

void ClothObject::applyInputA(const Vector3& force, uint32_t vertex, uint32_t mode) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::applyInputA");
    if (guard.isLocked()) {
        m_core->addForceToParticle(force, vertex, mode);
    }
}

void ClothObject::applyInputB(const Vector3* centre, float magnitude, float radius, uint32_t mode) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::applyInputB");
    if (!guard.isLocked()) {
        return;
    }
    // The core takes the centre by reference, so a missing one has to be turned away before it is
    // dereferenced below.
    if (centre == nullptr) {
        VIREO_REFUSE_ARGUMENT("PhysicsCloth::applyInputB", "the centre is missing");
        return;
    }
    m_core->addRadialForceAtPosition(*centre, magnitude, radius, mode);
}

void ClothObject::applyInputC(const Vector3* centre, const Vector3* direction, float radius, uint32_t mode) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::applyInputC");
    if (!guard.isLocked()) {
        return;
    }
    // Both vectors are needed, as both are dereferenced for the core; one missing is enough to
    // refuse the call.
    if (centre == nullptr || direction == nullptr) {
        VIREO_REFUSE_ARGUMENT("PhysicsCloth::applyInputC", "the centre or the direction is missing");
        return;
    }
    m_core->addForceAtPosition(*centre, *direction, radius, mode);
}

void ClothObject::setTargetPositions(const void* positions, uint32_t stride) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setTargetPositions");
    if (guard.isLocked()) {
        m_core->setAnchorPositions(positions, stride);
    }
}

void ClothObject::setTargetNormals(const void* normals, uint32_t stride) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setTargetNormals");
    if (guard.isLocked()) {
        m_core->setAnchorNormals(normals, stride);
    }
}

void ClothObject::setVertexCoefficients(const void* records, uint32_t stride) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setVertexCoefficients");
    if (!guard.isLocked()) {
        return;
    }
    // A record is four floats, 16 bytes. A larger stride is allowed, so the records may sit inside
    // bigger vertex structures, but a smaller one would make neighbouring records overlap.
    if (records == nullptr || stride < kClothCoefficientRecordSize) {
        VIREO_REFUSE_ARGUMENT("PhysicsCloth::setVertexCoefficients",
                              "the coefficients need an address and a stride of at least 16 bytes");
        return;
    }
    // A value that is not finite would become a distance the solver keeps a vertex within.
    const auto* bytes = static_cast<const uint8_t*>(records);
    // The whole buffer is examined before the core sees any of it, so one bad number in the last
    // record refuses the call and leaves no vertex changed. The caller's buffer must cover each
    // user vertex.
    for (uint32_t v = 0; v < m_core->getUserVertexCount(); ++v) {
        float record[4];
        // The copy lets the records lie at any alignment. The widening to size_t keeps the offset
        // from wrapping at 32 bits: vertex 70000 with a stride of 65536 lies 4587520000 bytes in,
        // beyond what a uint32_t holds.
        std::memcpy(record, bytes + size_t(v) * stride, sizeof(record));
        for (float value : record) {
            if (!std::isfinite(value)) {
                VIREO_REFUSE_ARGUMENT("PhysicsCloth::setVertexCoefficients", "a coefficient is not finite");
                return;
            }
        }
    }
    m_core->setGraphAttachments(records, stride);
}

uint32_t ClothObject::getVertexCount() const {
    return m_core->getUserVertexCount();
}

void ClothObject::setReceiveBuffers(const ClothReceiveBuffers& buffers) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setReceiveBuffers");
    if (guard.isLocked()) {
        m_core->setReceiveBuffers(buffers);
    }
}

void ClothObject::getReceiveBuffers(ClothReceiveBuffers& out) const {
    out = m_core->receiveBuffers;
}

void ClothObject::setCollisionGroup(uint16_t group) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setCollisionGroup");
    if (!guard.isLocked()) {
        return;
    }
    // Groups run from 0 to 31. The parameter is unsigned, so this upper bound is the only test
    // needed.
    if (group >= kClothCollisionGroupCount) {
        VIREO_REFUSE_ARGUMENT("PhysicsCloth::setCollisionGroup", "the collision group must lie below 32");
        return;
    }
    m_core->collisionGroup = group;
    sendInteger(group, kClothParamGroup, false);
}

uint16_t ClothObject::getCollisionGroup() const {
    return m_core->collisionGroup;
}

void ClothObject::setFilterMask(const uint32_t (&mask)[4]) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setFilterMask");
    if (guard.isLocked()) {
        // All four words are replaced together. The parameter is a reference to an array of
        // exactly four, so a shorter array does not compile.
        std::memcpy(m_core->groupFilterMask, mask, sizeof(m_core->groupFilterMask));
    }
}

void ClothObject::getFilterMask(uint32_t (&out)[4]) const {
    // Because out is a reference to an array and not a pointer, sizeof gives the full 16 bytes.
    std::memcpy(out, m_core->groupFilterMask, sizeof(out));
}

// ---- sleep, flags and name ----

bool ClothObject::isSleeping() const {
    return m_core->isSleeping();
}

void ClothObject::wakeUp(float counter) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::wakeUp");
    if (!guard.isLocked()) {
        return;
    }
    if (!clothRuleAtLeastZero(counter)) {
        VIREO_REFUSE_ARGUMENT("PhysicsCloth::wakeUp", kRefusedAtLeastZero);
        return;
    }
    // A counter of 0 is a valid argument and means sleep, the same as forceSleep. A positive one
    // wakes the cloth and is passed on as its wake counter.
    if (counter > 0.0f) {
        m_core->wakeUp(counter);
    } else {
        m_core->putToSleep();
    }
}

void ClothObject::forceSleep() {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::forceSleep");
    if (guard.isLocked()) {
        m_core->putToSleep();
    }
}

void ClothObject::setFlags(uint32_t flags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setFlags");
    if (!guard.isLocked()) {
        return;
    }
    // The XOR leaves a one wherever the request differs from the present flags, and the mask keeps
    // only the device bit. If the cloth was made without that bit and the caller sets it, the test
    // is true and the flip below clears it again. The other requested bits still take effect; the
    // call is not abandoned.
    if (((flags ^ getFlags()) & kClothFlagDeviceCompartment) != 0) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "PhysicsCloth::setFlags: the compartment kind of a cloth cannot change; its flag "
                           "bit keeps its creation value");
        flags ^= kClothFlagDeviceCompartment;
    }
    // The simulation never sees the bit: the cloth kept it when it was made.
    m_core->setFlags(flags & ~kClothFlagDeviceCompartment);
    // The debugger is sent the word with the device bit still in it, which agrees with what
    // getFlags answers.
    sendFlags(flags, false);
}

uint32_t ClothObject::getFlags() const {
    // The device bit is masked out of the core's word before the kept one is merged in, so the
    // answer depends on m_deviceFlag alone for that bit.
    return (m_core->getFlags() & ~kClothFlagDeviceCompartment) | m_deviceFlag;
}

void ClothObject::setName(const char* name) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCloth::setName");
    if (!guard.isLocked()) {
        return;
    }
    // The name is filed under the core's address and not this object's. getName and the destructor
    // use the same key, and all three must go on agreeing.
    setObjectName(m_core, name);
    objectDebuggerLink()->sendString(name, static_cast<const PhysicsCloth*>(this), false, kClothParamName,
                                     kClothDebugGroupValues);
}

const char* ClothObject::getName() const {
    return getObjectName(m_core);
}

// ---- read-outs ----

uint32_t ClothObject::getCoreValueA() const {
    // The read-outs below describe the core as it stands at the moment of the call. This first one
    // is the size in bytes of the core's state.
    return m_core->getStateByteSize();
}
uint32_t ClothObject::getCoreValueB() const {
    // Counts the core's particles, whereas getVertexCount gives the user's vertices; the two come
    // from different core functions and should not be used for one another.
    return m_core->getParticleCount();
}
uint32_t ClothObject::getCoreValueC() const {
    return m_core->triangleCount;
}
uint32_t ClothObject::getCoreValueD() const {
    return m_core->tetrahedronCount;
}
uint32_t ClothObject::getCoreValueF(uint32_t vertex) const {
    // Answers the hold state of a vertex; getCoreValueG gives the position that goes with it.
    return m_core->getHoldState(vertex);
}
Vector3 ClothObject::getCoreValueG(uint32_t vertex) const {
    return m_core->getHoldPosition(vertex);
}
MinMaxBox ClothObject::getCoreValueH() const {
    return m_core->getWorldBounds();
}
uint32_t ClothObject::getCoreValueJ() const {
    return m_core->getTypeCode();
}
uint32_t ClothObject::getCoreValueK() const {
    return m_core->getParticleStride();
}
ClothParticle ClothObject::getCoreValueL(uint32_t particle) const {
    ClothParticle copy;
    // An index past the last particle yields a record of zeros. With 100 particles, 99 is the last
    // index that copies a real one.
    std::memset(&copy, 0, sizeof(copy));
    if (particle < m_core->particles.size()) {
        copy = m_core->particles[particle];
    }
    return copy;
}
uint32_t ClothObject::getCoreValueM() const {
    return m_core->constraints.size();
}
ClothSplitRecordBuffer ClothObject::getCoreValueN() const {
    return m_core->clothSplitBuffer;
}
uint32_t ClothObject::getCoreValueO() const {
    return m_core->removedCount;
}
float ClothObject::getCoreValueP() const {
    return m_core->clock;
}
bool ClothObject::getCoreValueQ() const {
    return m_core->hasVertexCountChanged();
}

// ---- the mesh and the descriptor ----

PhysicsClothMesh* ClothObject::getClothMesh() const {
    return m_mesh;
}

bool ClothObject::writeDescriptor(ClothDescriptor& out) const {
    CoreClothDescriptor state;
    // The core fills a local copy first. If that fails, the method answers false before touching
    // out, so the caller's descriptor is not left half written.
    if (!m_core->copyDescriptor(state)) {
        return false;
    }
    // The mesh comes from this object and not from the copied state, as do the user data and the
    // compartment further down.
    out.mesh = m_mesh;
    out.worldPose = state.globalPose;
    out.scalar1 = state.thickness;
    out.scalar2 = state.selfCollisionThickness;
    out.scalar3 = state.density;
    out.scalar4 = state.bendingStiffness;
    out.scalar5 = state.stretchingStiffness;
    out.scalar6 = state.tetherScale;
    out.scalar7 = state.damping;
    out.scalar8 = state.friction;
    out.scalar9 = state.pressure;
    out.scalar10 = state.tearFactor;
    out.scalar11 = state.collisionResponseCoefficient;
    out.scalar12 = state.attachmentResponseCoefficient;
    out.scalar13 = state.attachmentTearFactor;
    out.scalar14 = state.reservedParamA;
    out.scalar15 = state.reservedParamB;
    out.scalar16 = state.dragDistance;
    out.iterationCount = state.solverIterations;
    out.integerValue = static_cast<int32_t>(state.hierarchicalIterations);
    out.vector1 = state.externalAcceleration;
    out.vector2 = state.windAcceleration;
    out.wakeCountdown = state.wakeUpCounter;
    out.scalar17 = state.sleepLinearVelocity;
    out.meshData = state.receiveBuffers;
    out.secondRecord = state.clothSplitBuffer;
    out.collisionGroup = state.collisionGroup;
    std::memcpy(out.filterMask, state.groupsMask, sizeof(out.filterMask));
    // Going through uint16_t stops the sign from spreading into the upper half: a stored -1 comes
    // out as 65535 and not as 4294967295.
    out.word18 = static_cast<uint32_t>(static_cast<uint16_t>(state.reservedHalfWord));
    out.validBounds = state.validBounds;
    out.scalar19 = state.relativeGridSpacing;
    // Read through getFlags so that the descriptor includes the device bit, which the core is
    // never given by setFlags.
    out.flags = getFlags();
    out.userData = userData;
    out.name = getName();
    out.compartment = m_compartment;
    return true;
}

} // namespace vireo::physicssdk
