/*
 * Forwards an actor's public operations to its core, m_core, and mirrors the resulting values to
 * the remote debugger. Setters take the scene write lock through a guard, check their arguments,
 * change the core and then send the debugger what changed, while getters read the core or its body
 * directly. Whether m_core.body is null decides between the dynamic and the static path
 * throughout. An actor is built in two stages: the constructor announces it with placeholder
 * values, then initFromDescriptor fills the core and sends the real ones. Pose setters meet in
 * applyWorldPose, which wakes a body or moves a static actor's shapes.
 */
#include "physics-sdk/objects/ActorObject.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/ActorDescriptors.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace vireo::physicssdk::api {

namespace {

constexpr const char* kActorClassName = "actor";
constexpr const char* kActorEmptyName = "";
constexpr const char* kActorBodyKindStatic = "static";
constexpr const char* kActorBodyKindDynamic = "dynamic";
// These names identify the values at the debugger. The full report and the later single-value
// sends use the same constants, so that an update reaches the value that the first report created.
constexpr const char* kActorParamPose = "pose";
constexpr const char* kActorParamName = "name";
constexpr const char* kActorParamMass = "mass";
constexpr const char* kActorParamSleeping = "sleeping";
constexpr const char* kActorParamGroup = "group";
constexpr const char* kActorParamBodyGroup = "bodyGroup";
constexpr const char* kActorParamDensity = "density";
constexpr const char* kActorParamFlags = "actorFlags";
constexpr const char* kActorParamInertia = "massSpaceInertia";
constexpr const char* kActorParamMassOrientation = "massLocalOrientation";
constexpr const char* kActorParamMassPosition = "massLocalPosition";
constexpr const char* kActorParamLinearDamping = "linearDamping";
constexpr const char* kActorParamAngularDamping = "angularDamping";
constexpr const char* kActorParamRestLinearSpeed = "sleepLinearVelocity";
constexpr const char* kActorParamRestAngularSpeed = "sleepAngularVelocity";
constexpr const char* kActorParamAngularSpeedLimit = "maxAngularVelocity";
constexpr const char* kActorParamMotionThreshold = "motionThreshold";
constexpr const char* kActorParamLinearVelocity = "linearVelocity";
constexpr const char* kActorParamAngularVelocity = "angularVelocity";
constexpr const char* kActorParamCentreOfMass = "centreOfMassPosition";
constexpr const char* kActorParamRestEnergy = "sleepEnergyThreshold";
constexpr const char* kActorParamBodyKind = "bodyKind";
constexpr const char* kActorParamKinematic = "kinematic";
constexpr const char* kActorParamSolverPasses = "solverIterationCount";
constexpr const char* kActorParamReportThreshold = "reportThreshold";
// The scene's actor folder at the debugger: the scene's identity plus this offset.
constexpr uintptr_t kActorFolderOffset = 2;
constexpr const char* kStaticActorMoved = "a static actor is moved: its shapes move with it";
constexpr const char* kNotDynamic = "the actor has no body";

// Pairs of a bit and its label, declared under kActorParamFlags, the same name under which the
// flag word itself is sent as an integer.
const DebuggerFlagName kActorFlagNames[] = {
    {1, "disable collision"},
    {16, "inertia about origin"},
};

Matrix3x3 actorObjectMatrixOf(const Quaternion& q) {
    Matrix3x3 m;
    m.fromQuaternion(q);
    return m;
}

// Exact comparison with no tolerance: a rotation that differs by one rounding step counts as
// different, and a NaN element equals nothing, so it gives false as well.
bool actorObjectSameMatrix(const Matrix3x3& a, const Matrix3x3& b) {
    for (int i = 0; i < 9; ++i) {
        if (a.m[i] != b.m[i]) {
            return false;
        }
    }
    return true;
}

bool actorObjectSameVector(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// True when the actor's world pose, as getWorldPose reads it back, equals pose in all twelve components.
// The translation is compared first: it is read without building a matrix, and the rotation matrix (built
// from the body's quaternion) is read only when the translations are equal. The answer is the comparison of
// getWorldPose's whole result, whose parts are these two getters' results.
bool actorObjectAtPose(const ActorObject& actor, const Matrix3x4& pose) {
    Vector3 position;
    if (!actorObjectSameVector(actor.getWorldPosition(position), pose.translation)) {
        return false;
    }
    Matrix3x3 orientation;
    return actorObjectSameMatrix(actor.getWorldOrientation(orientation), pose.rotation);
}

} // namespace

// ---- construction, initialisation, destruction ----

ActorObject::ActorObject(SceneCoreInterface* sceneCore) : m_core(sceneCore) {
    // The core gets this object in three roles (owner, the actor its shapes see, and their source
    // of lock and identity) and the address of userData. All of these stay valid for the core's
    // life because the core is a member.
    m_core.setOwner(this, this, this, &userData);
    // The core has no body, shapes or descriptor values yet, so the debugger's object is created
    // with placeholders; initFromDescriptor sends the real values later.
    reportToDebugger(true, true);
}

ActorObject::~ActorObject() {
    // Members are destroyed after this body has run, so the actor leaves the debugger while m_core
    // still exists.
    withdrawFromDebugger();
}

void ActorObject::withdrawFromDebugger() const {
    objectDebuggerLink()->removeObject(identity(), kActorDebugGroupObject);
}

// Sends the changed sleep state. On falling asleep it also sends one last step report, so that the
// debugger holds the pose and velocities the actor came to rest with; on waking, the flag alone is
// sent.
void ActorObject::reportSleepToDebugger(bool asleep) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    link->sendBool(&asleep, identity(), false, kActorParamSleeping, kActorDebugGroupMotion);
    if (asleep) {
        reportStepToDebugger();
    }
}

bool ActorObject::initFromDescriptor(const ActorDescriptor& descriptor) {
    compartment = descriptor.compartment;
    const bool result = m_core.initFromDescriptor(descriptor);
    // The values are sent whether or not the core could be built. After a failure
    // createActorObject deletes the actor, and its destructor takes it out of the debugger again.
    if (objectDebuggerLink()->isConnected()) {
        reportToDebugger(false, false);
    }
    return result;
}

// Returns a complete actor or null, with an error reported for each failure. The descriptor is
// checked before anything is allocated, so an invalid one leaves nothing to undo.
ActorObject* createActorObject(SceneCoreInterface* sceneCore, PhysicsMutex* sceneWriteLock,
                               uint32_t sceneIdentity, const ActorDescriptor& descriptor) {
    if (!descriptor.isValid()) {
        VIREO_REFUSE_ARGUMENT("PhysicsScene::createActor", "the actor descriptor is invalid");
        return nullptr;
    }
    auto* actor = sdkNew<ActorObject>(kPhysicsTagActorObject, sceneCore);
    if (actor == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createActor: the actor cannot be allocated");
        return nullptr;
    }
    // Lock and identity must be in place before initFromDescriptor, because the shapes created
    // there share both through this object.
    actor->setSceneWriteLock(sceneWriteLock);
    actor->setSceneIdentity(sceneIdentity);
    if (!actor->initFromDescriptor(descriptor)) {
        // A failed initialisation leaves a partly built actor for its caller to destroy; deleting
        // it here also destroys the core with whatever body and shapes it had gained.
        releaseActorObject(actor);
        VIREO_REFUSE_ARGUMENT("PhysicsScene::createActor", "the actor cannot be created from the descriptor");
        return nullptr;
    }
    return actor;
}

// Accepts null. The actor comes from sdkNew, so it has to go back through sdkDelete and not
// through plain delete.
void releaseActorObject(ActorObject* actor) {
    if (actor != nullptr) {
        sdkDelete(actor);
    }
}

// ---- debugger reports ----

void ActorObject::sendFloat(float value, const char* name, uint32_t group) const {
    objectDebuggerLink()->sendFloat(&value, identity(), false, name, group);
}

void ActorObject::sendInteger(int32_t value, const char* name, uint32_t group) const {
    objectDebuggerLink()->sendInteger(&value, identity(), false, name, group);
}

void ActorObject::sendActorFlags() const {
    sendInteger(static_cast<int32_t>(m_core.actorFlags), kActorParamFlags, kActorDebugGroupValues);
}

// Sends the inertia, orientation and position of the mass frame together, since adding a shape can
// affect all three. It does nothing for a static actor, whose missing body has no mass frame to
// read.
void ActorObject::sendMassFrame() const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected() || m_core.body == nullptr) {
        return;
    }
    Vector3 inertia;
    Matrix3x3 orientation;
    Vector3 position;
    getPrincipalInertia(inertia);
    getCentreOfMassLocalOrientation(orientation);
    getCentreOfMassLocalPosition(position);
    link->sendVector(&inertia, identity(), false, kActorParamInertia, kActorDebugGroupValues);
    link->sendMatrix(&orientation, identity(), false, kActorParamMassOrientation, kActorDebugGroupValues);
    link->sendVector(&position, identity(), false, kActorParamMassPosition, kActorDebugGroupValues);
}

// With initial set, the debugger's object is created, attached to its parent and given its flag
// names before any value is sent. With placeholder set, default values go out instead of the
// actor's own. The constructor passes true for both, initFromDescriptor false for both.
void ActorObject::reportToDebugger(bool initial, bool placeholder) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (initial) {
        link->createObject(identity(), kActorDebugType, kActorClassName, kActorDebugGroupObject);
        const void* parent = m_core.sceneCore->getCompartmentIdentity();
        // A compartment's actor hangs under the compartment. A scene's own core answers null, and
        // the parent is then the scene's actor folder: a scene identity of 0x1000 gives the parent
        // 0x1002.
        if (parent == nullptr) {
            parent = static_cast<const char*>(m_core.sceneCore->getScene()->getDebuggerIdentity()) +
                     kActorFolderOffset;
        }
        link->attachObject(parent, identity(), kActorDebugGroupObject);
        link->declareFlagNames(kActorParamFlags, identity(), kActorFlagNames,
                               sizeof(kActorFlagNames) / sizeof(kActorFlagNames[0]), kActorDebugGroupObject);
    }
    sendObjectValues(initial, placeholder);
    sendBodyValues(initial, placeholder);
}

namespace {

constexpr const char* kActorParamBoundsCentre = "boundsCentre";
constexpr const char* kActorParamBoundsExtents = "boundsExtents";
// A shape's bounds child at the debugger: its identity plus this offset.
constexpr uintptr_t kShapeBoundsChildOffset = 2;

// The result is a key for the debugger and not an address to read through. The offset keeps the
// bounds child distinct from the shape, whose own identity is the unshifted value.
const void* actorShapeBoundsIdentity(const ShapeObject& shape) {
    return static_cast<const char*>(shape.identity()) + kShapeBoundsChildOffset;
}

void actorShapeBounds(const ShapeObject& shape, Vector3& centre, Vector3& extents) {
    MinMaxBox bounds;
    shape.getCore()->getWorldBounds(bounds);
    bounds.centerInto(centre);
    bounds.extentsInto(extents);
}

} // namespace

// Sends what changes as the actor moves. With shapes, one combined message carries the actor's
// motion and the first shape's bounds, and each further shape adds two vectors: three shapes make
// one frame message and four vectors.
void ActorObject::reportStepToDebugger() const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    Matrix3x4 pose;
    m_core.getWorldPose(pose);
    Vector3 linearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};
    Vector3 centreOfMass{0.0f, 0.0f, 0.0f};
    // A static actor keeps the zero velocities and the zero centre of mass set above, so the
    // messages have the same form for both kinds of actor.
    if (m_core.body != nullptr) {
        m_core.body->getLinearVelocity(linearVelocity);
        m_core.body->getAngularVelocity(angularVelocity);
        centreOfMass = m_core.getMassFrameWorldPose().translation;
    }
    const void* id = identity();
    const uint32_t count = m_core.getShapeCount();
    ShapeObject* const* shapes = m_core.getShapeObjects();
    // Without a shape there are no bounds for the combined message, so the pose and the three
    // motion vectors go out one by one. The core answers a null array when it has no shape, and
    // shapes[0] below relies on this return.
    if (count == 0 || shapes == nullptr) {
        link->sendPose(&pose, id, false, kActorParamPose, kActorDebugGroupObject);
        link->sendVector(&linearVelocity, id, false, kActorParamLinearVelocity, kActorDebugGroupMotion);
        link->sendVector(&angularVelocity, id, false, kActorParamAngularVelocity, kActorDebugGroupMotion);
        link->sendVector(&centreOfMass, id, false, kActorParamCentreOfMass, kActorDebugGroupMotion);
        return;
    }
    Vector3 centre;
    Vector3 extents;
    actorShapeBounds(*shapes[0], centre, extents);
    link->sendActorFrame(id, actorShapeBoundsIdentity(*shapes[0]), pose, linearVelocity, angularVelocity,
                         centreOfMass, centre, extents, kActorDebugGroupMotion);
    // Starts at 1 because the bounds of shape 0 went out with the actor's frame.
    for (uint32_t i = 1; i < count; ++i) {
        actorShapeBounds(*shapes[i], centre, extents);
        const void* bounds = actorShapeBoundsIdentity(*shapes[i]);
        link->sendVector(&centre, bounds, false, kActorParamBoundsCentre, kActorDebugGroupMotion);
        link->sendVector(&extents, bounds, false, kActorParamBoundsExtents, kActorDebugGroupMotion);
    }
}

// Sends the values that every actor has, body or not. The same list goes out in each report;
// initial is handed to each send and tells the debugger's first report from an update.
void ActorObject::sendObjectValues(bool initial, bool placeholder) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.setZero();
    const char* name = kActorEmptyName;
    float mass = 0.0f;
    bool sleeping = true;
    int32_t group = 0;
    int32_t bodyGroup = 0;
    float density = 0.0f;
    int32_t flags = 0;
    // During construction the getters are left alone and the defaults above are sent: identity
    // pose, empty name, sleeping, and zero for the numbers.
    if (!placeholder) {
        getWorldPose(pose);
        name = getName() != nullptr ? getName() : kActorEmptyName;
        mass = getMass();
        sleeping = isSleeping();
        // The 16-bit groups are widened into 32-bit locals because sendInteger reads its value
        // through a pointer to a 32-bit integer.
        group = m_core.group;
        bodyGroup = m_core.bodyGroup;
        density = m_core.density;
        flags = static_cast<int32_t>(m_core.actorFlags);
    }
    const void* id = identity();
    link->sendPose(&pose, id, initial, kActorParamPose, kActorDebugGroupObject);
    link->sendString(name, id, initial, kActorParamName, kActorDebugGroupObject);
    link->sendFloat(&mass, id, initial, kActorParamMass, kActorDebugGroupValues);
    link->sendBool(&sleeping, id, initial, kActorParamSleeping, kActorDebugGroupMotion);
    link->sendInteger(&group, id, initial, kActorParamGroup, kActorDebugGroupValues);
    link->sendInteger(&bodyGroup, id, initial, kActorParamBodyGroup, kActorDebugGroupValues);
    link->sendFloat(&density, id, initial, kActorParamDensity, kActorDebugGroupValues);
    link->sendInteger(&flags, id, initial, kActorParamFlags, kActorDebugGroupValues);
}

// Sends the body's values, and sends the full list for a static actor too: it then holds the
// defaults, with the kind "static" and a report threshold of kLargeBound, so the debugger knows
// the same set of names for each actor.
void ActorObject::sendBodyValues(bool initial, bool placeholder) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    Vector3 inertia{0.0f, 0.0f, 0.0f};
    Matrix3x3 massOrientation;
    massOrientation.setIdentity();
    Vector3 massPosition{0.0f, 0.0f, 0.0f};
    float floats[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 linearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};
    Vector3 centreOfMass{0.0f, 0.0f, 0.0f};
    float restEnergy = 0.0f;
    const char* kind = kActorBodyKindStatic;
    bool kinematic = false;
    int32_t passes = 0;
    float reportThreshold = kLargeBound;
    const BodyCoreInterface* body = m_core.body;
    if (!placeholder && body != nullptr) {
        getPrincipalInertia(inertia);
        getCentreOfMassLocalOrientation(massOrientation);
        getCentreOfMassLocalPosition(massPosition);
        // The index of each value here must match its name in floatNames below, since the loop
        // pairs them by position. A new value needs a place in both arrays and a higher count in
        // each of them and in the loop.
        floats[0] = getLinearDamping();
        floats[1] = getAngularDamping();
        floats[2] = getRestLinearSpeed();
        floats[3] = getRestAngularSpeed();
        floats[4] = getAngularSpeedLimit();
        floats[5] = getMotionThreshold();
        getLinearVelocity(linearVelocity);
        getAngularVelocity(angularVelocity);
        getCentreOfMassWorldPosition(centreOfMass);
        restEnergy = getRestEnergyThreshold();
        kind = kActorBodyKindDynamic;
        kinematic = (body->getFlags() & kBodyFlagKinematic) != 0;
        passes = static_cast<int32_t>(body->getSolverPassCount());
        reportThreshold = body->getReportThreshold();
    }
    const void* id = identity();
    const char* floatNames[6] = {kActorParamLinearDamping,     kActorParamAngularDamping,
                                 kActorParamRestLinearSpeed,   kActorParamRestAngularSpeed,
                                 kActorParamAngularSpeedLimit, kActorParamMotionThreshold};
    link->sendVector(&inertia, id, initial, kActorParamInertia, kActorDebugGroupValues);
    link->sendMatrix(&massOrientation, id, initial, kActorParamMassOrientation, kActorDebugGroupValues);
    link->sendVector(&massPosition, id, initial, kActorParamMassPosition, kActorDebugGroupValues);
    for (int i = 0; i < 6; ++i) {
        link->sendFloat(&floats[i], id, initial, floatNames[i], kActorDebugGroupValues);
    }
    link->sendVector(&linearVelocity, id, initial, kActorParamLinearVelocity, kActorDebugGroupMotion);
    link->sendVector(&angularVelocity, id, initial, kActorParamAngularVelocity, kActorDebugGroupMotion);
    link->sendVector(&centreOfMass, id, initial, kActorParamCentreOfMass, kActorDebugGroupMotion);
    link->sendFloat(&restEnergy, id, initial, kActorParamRestEnergy, kActorDebugGroupValues);
    link->sendString(kind, id, initial, kActorParamBodyKind, kActorDebugGroupValues);
    link->sendBool(&kinematic, id, initial, kActorParamKinematic, kActorDebugGroupValues);
    link->sendInteger(&passes, id, initial, kActorParamSolverPasses, kActorDebugGroupValues);
    link->sendFloat(&reportThreshold, id, initial, kActorParamReportThreshold, kActorDebugGroupValues);
}

// ---- the object, names and descriptors ----

PhysicsScene* ActorObject::getScene() const {
    return m_core.sceneCore->getScene()->getInterface();
}

// Fills in the actor-level values alone: the body and shape parts of out stay as the caller left
// them. The pose is the current one, read from the body when there is one, not the pose the actor
// was created with.
void ActorObject::writeDescriptor(ActorDescriptor& out) const {
    out.name = getName();
    getWorldPose(out.worldPose);
    out.density = m_core.density;
    out.flags = m_core.actorFlags;
    out.group = m_core.group;
    out.bodyGroup = m_core.bodyGroup;
    out.sharedShapeWord = m_core.sharedShapeWord;
    out.userData = userData;
    out.compartment = compartment;
    out.auxiliaryWord = m_core.auxiliaryWord;
}

void ActorObject::setName(const char* name) {
    // The core has no lock of its own, so each guarded setter starts this way. When the lock is
    // not obtained, the method returns before it changes or sends anything; otherwise the guard
    // holds the lock until the method ends.
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::setName");
    if (!guard.isLocked()) {
        return;
    }
    // The name table is keyed by the address of m_core, not of this object, and getName must look
    // it up with the same key. A null name goes to the table as null but to the debugger as an
    // empty string.
    setObjectName(&m_core, name);
    objectDebuggerLink()->sendString(name != nullptr ? name : kActorEmptyName, identity(), false,
                                     kActorParamName, kActorDebugGroupObject);
}

const char* ActorObject::getName() const {
    return getObjectName(&m_core);
}

void ActorObject::markActorChanged(uint32_t mask) {
    m_core.sceneCore->getScene()->getChangeTracker().markActorChanged(this, mask);
}

// Only reports that the operation needs a body. The caller still has to return by itself, before
// it touches the null body.
bool ActorObject::refuseStatic(const char* operation) const {
    return reportRefusedArgument(operation, kNotDynamic, __FILE__, __LINE__);
}

bool ActorObject::isKinematic() const {
    return m_core.body != nullptr && (m_core.body->getFlags() & kBodyFlagKinematic) != 0;
}

// ---- pose ----

Matrix3x4& ActorObject::getWorldPose(Matrix3x4& out) const {
    m_core.getWorldPose(out);
    return out;
}

// Returns out as well as filling it, so that a caller can use the result within an expression, as
// the comparisons in the pose setters do.
Vector3& ActorObject::getWorldPosition(Vector3& out) const {
    if (m_core.body != nullptr) {
        m_core.body->getPosition(out);
    } else {
        out = m_core.pose.translation;
    }
    return out;
}

Matrix3x3& ActorObject::getWorldOrientation(Matrix3x3& out) const {
    if (m_core.body != nullptr) {
        Quaternion q;
        m_core.body->getOrientation(q);
        out.fromQuaternion(q);
    } else {
        out = m_core.pose.rotation;
    }
    return out;
}

Quaternion& ActorObject::getWorldOrientationQuat(Quaternion& out) const {
    if (m_core.body != nullptr) {
        m_core.body->getOrientation(out);
    } else {
        // A static actor stores a matrix, so its quaternion is derived and normalised on each
        // call; a body's stored quaternion is returned as it is.
        out = unitQuaternionOf(m_core.pose.rotation);
    }
    return out;
}

// Exactly one of the four pointers must be non-null. They are tested in parameter order and the
// last branch reads quaternion without a test, so passing four nulls would dereference null.
void ActorObject::applyWorldPose(const char* operation, const Matrix3x4* pose, const Vector3* position,
                                 const Matrix3x3* orientation, const Quaternion* quaternion) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, operation);
    if (!guard.isLocked()) {
        return;
    }
    if (BodyCoreInterface* body = m_core.body) {
        if (pose != nullptr) {
            // Bodies store quaternions, so a matrix is converted and normalised first. A
            // quaternion given by the caller goes to the body unchanged.
            body->setPose(pose->translation, unitQuaternionOf(pose->rotation));
        } else if (position != nullptr) {
            body->setPosition(*position);
        } else if (orientation != nullptr) {
            body->setOrientation(unitQuaternionOf(*orientation));
        } else {
            body->setOrientation(*quaternion);
        }
        // A body that was moved may no longer be at rest where it now is, so its wake counter is
        // raised, except when the actor was put to sleep in this same step.
        m_core.wakeUp();
    } else {
        // Moving a static actor is reported as a warning but not refused: the move below still
        // takes place.
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr, kStaticActorMoved);
        // Starts from the stored pose so that the part not given is kept: setting the position (1,
        // 2, 3) changes the translation and leaves the rotation as it was.
        Matrix3x4 moved = m_core.pose;
        if (pose != nullptr) {
            moved = *pose;
        } else if (position != nullptr) {
            moved.translation = *position;
        } else if (orientation != nullptr) {
            moved.rotation = *orientation;
        } else {
            moved.rotation = actorObjectMatrixOf(*quaternion);
        }
        // The shapes move while m_core.pose still holds the old pose, which their poses relative
        // to the actor refer to. moveShapes leaves the stored pose to its caller, so the new one
        // is written straight after.
        m_core.moveShapes(moved);
        m_core.pose = moved;
    }
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (link->isConnected()) {
        // The pose is read back rather than taken from the arguments: they may hold only a part of
        // it, and a body's rotation has been through a quaternion.
        Matrix3x4 readBack;
        getWorldPose(readBack);
        link->sendPose(&readBack, identity(), false, kActorParamPose, kActorDebugGroupObject);
    }
}

void ActorObject::setWorldPose(const Matrix3x4& pose) {
    // Setting the pose the actor already has takes no lock, wakes no body and gives no
    // static-actor warning. The match is exact, so a matrix that comes back from the body's
    // quaternion slightly rounded is applied again.
    if (actorObjectAtPose(*this, pose)) {
        return;
    }
    applyWorldPose("PhysicsActor::setWorldPose", &pose, nullptr, nullptr, nullptr);
}

void ActorObject::setWorldPosition(const Vector3& position) {
    Vector3 current;
    if (actorObjectSameVector(getWorldPosition(current), position)) {
        return;
    }
    applyWorldPose("PhysicsActor::setWorldPosition", nullptr, &position, nullptr, nullptr);
}

void ActorObject::setWorldOrientation(const Matrix3x3& orientation) {
    Matrix3x3 current;
    if (actorObjectSameMatrix(getWorldOrientation(current), orientation)) {
        return;
    }
    applyWorldPose("PhysicsActor::setWorldOrientation", nullptr, nullptr, &orientation, nullptr);
}

void ActorObject::setWorldOrientationQuat(const Quaternion& orientation) {
    Quaternion current;
    getWorldOrientationQuat(current);
    // Compares components, not rotations: (0, 0, 0, 1) and (0, 0, 0, -1) turn an object the same
    // way but count as different, so the second is applied and wakes the body.
    if (current.x == orientation.x && current.y == orientation.y && current.z == orientation.z &&
        current.w == orientation.w) {
        return;
    }
    applyWorldPose("PhysicsActor::setWorldOrientationQuat", nullptr, nullptr, nullptr, &orientation);
}

// ---- shapes ----

PhysicsShape* ActorObject::createShape(const ShapeDescriptor& descriptor) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::createShape");
    if (!guard.isLocked()) {
        return nullptr;
    }
    if (!descriptor.isValid()) {
        VIREO_REFUSE_ARGUMENT("PhysicsActor::createShape", "the shape descriptor is invalid");
        return nullptr;
    }
    // The scene core is told of the material before the shape that refers to it is created.
    m_core.sceneCore->useMaterial(descriptor.materialIndex);
    // Null when the shape could not be made or another shape change is running. The steps below
    // run in either case: the mass values are sent again, and the event hook gets a null shape.
    ShapeCoreInterface* core = m_core.addShape(descriptor);
    sendMassFrame();
    sendFloat(getMass(), kActorParamMass, kActorDebugGroupValues);
    PhysicsShape* shape = core != nullptr ? &core->getObject()->getShapeInterface() : nullptr;
    m_core.sceneCore->getScene()->notifyObjectEvent(kObjectEventShapeCreated, shape);
    return shape;
}

void ActorObject::releaseShape(PhysicsShape& shape) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::releaseShape");
    if (!guard.isLocked()) {
        return;
    }
    // The core refuses a shape that is not this actor's and the last shape of a static actor. The
    // result is not needed here, because the event below says that a release was asked for, not
    // that it happened.
    m_core.removeShape(shape.getCoreCopy());
    // After a release the address only names the shape that was: the hook must not read through it.
    m_core.sceneCore->getScene()->notifyObjectEvent(kObjectEventShapeReleased, &shape);
}

uint32_t ActorObject::getShapeCount() const {
    return m_core.getShapeCount();
}

PhysicsShape* const* ActorObject::getShapes() const {
    return m_core.shape != nullptr ? m_core.shape->getShapeArray() : nullptr;
}

// ---- groups, flags and words ----

void ActorObject::setActorGroup(uint16_t group) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::setActorGroup");
    if (!guard.isLocked()) {
        return;
    }
    m_core.setGroup(group);
    sendInteger(group, kActorParamGroup, kActorDebugGroupValues);
}

uint16_t ActorObject::getActorGroup() const {
    return m_core.group;
}

void ActorObject::setBodyGroup(uint16_t group) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::setBodyGroup");
    if (!guard.isLocked()) {
        return;
    }
    // The body is tested before the range, so a static actor is told that it has no body even when
    // the group is out of range too. Valid groups run from 0 to kBodyGroupCount - 1.
    if (m_core.body == nullptr) {
        refuseStatic("PhysicsActor::setBodyGroup");
        return;
    }
    if (group >= kBodyGroupCount) {
        VIREO_REFUSE_ARGUMENT("PhysicsActor::setBodyGroup", "the body group must be below 32");
        return;
    }
    m_core.setBodyGroup(group);
    sendInteger(group, kActorParamBodyGroup, kActorDebugGroupValues);
}

uint16_t ActorObject::getBodyGroup() const {
    return m_core.bodyGroup;
}

void ActorObject::setActorFlag(uint32_t flags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::setActorFlag");
    if (!guard.isLocked()) {
        return;
    }
    // Adds bits to the current word, which is why the read must happen under the guard as well:
    // flags 1 on a word of 16 give 17. The debugger is then sent the whole word, not the added
    // bits.
    m_core.setActorFlags(m_core.actorFlags | flags);
    sendActorFlags();
}

void ActorObject::unsetActorFlag(uint32_t flags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::unsetActorFlag");
    if (!guard.isLocked()) {
        return;
    }
    // Clears the given bits and keeps the rest: removing 1 from 17 leaves 16. Bits that were not
    // set are ignored.
    m_core.setActorFlags(m_core.actorFlags & ~flags);
    sendActorFlags();
}

bool ActorObject::testActorFlag(uint32_t flag) const {
    // True when at least one of the given bits is set: a word of 16 tested with 17 gives true.
    return (m_core.actorFlags & flag) != 0;
}

void ActorObject::refreshShapes() {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::refreshShapes");
    if (!guard.isLocked()) {
        return;
    }
    m_core.refreshShapes();
}

bool ActorObject::isDynamic() const {
    return m_core.body != nullptr;
}

BodyCoreInterface* ActorObject::getBodyCore() const {
    return m_core.body;
}

// Takes no lock itself, unlike the setters around it: the caller must already hold the scene write
// lock that the core relies on.
void ActorObject::wakeCoreUp() {
    m_core.wakeUp();
}

void ActorObject::setSharedShapeWord(uint32_t word) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::setSharedShapeWord");
    if (!guard.isLocked()) {
        return;
    }
    m_core.setSharedShapeWord(word);
    // The change masks declared with the core cover flags, group and refreshed shapes but not this
    // word, so the change is recorded from here, after the core has the new value.
    markActorChanged(kActorChangeSharedShapeWord);
}

uint32_t ActorObject::getSharedShapeWord() const {
    return m_core.sharedShapeWord;
}

void ActorObject::setAuxiliaryWord(uint16_t word) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsActor::setAuxiliaryWord");
    if (!guard.isLocked()) {
        return;
    }
    // Stored directly in the core's field: the call marks no change in the scene and sends nothing
    // to the debugger.
    m_core.auxiliaryWord = word;
}

uint16_t ActorObject::getAuxiliaryWord() const {
    return m_core.auxiliaryWord;
}

} // namespace vireo::physicssdk::api
