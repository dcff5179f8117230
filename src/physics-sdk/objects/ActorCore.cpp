/*
 * Builds an actor from an optional body core and a shape core, keeps both in step with the actor's
 * own settings, and frees them in the destructor. Several shapes hang under one compound core of
 * kind kShapeOwnerOnly; the count and array getters hide that difference from the mass, move, draw
 * and sweep code. Creation runs body first, then shapes, then, if the descriptor gives no inertia,
 * the mass worked out from those shapes. With a body, the body holds the world pose and shapes are
 * placed relative to it; without one, the stored pose counts and shapes are placed in the world.
 */
#include "physics-sdk/objects/ActorCore.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/MassProperties.h"
#include "physics-sdk/objects/HeightfieldShapeObject.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/ObjectLayer.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/objects/WheelShapeObject.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/RenderBuffer.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <atomic>
#include <cmath>

namespace vireo::physicssdk::api {

static_assert(kBodyFlagHasWheel == kBodyCarriesWheels, "the body core reads the flag the actor core raises");

namespace {

// One flag for the whole process, not one per actor: while any actor adds or removes a shape,
// addShape and removeShape on every actor report an error and give up rather than wait.
std::atomic<bool> g_shapeChangeInProgress{false};

// Holds the process-wide shape-change flag for the duration of an add or a remove.
class ActorShapeChangeScope {
public:
    // Scopes must not nest: the destructor stores false whatever the flag was before, so an inner
    // scope would end the outer one early. addShape and removeShape keep to this by testing the
    // flag before they make a scope.
    ActorShapeChangeScope() { g_shapeChangeInProgress.store(true); }
    ~ActorShapeChangeScope() { g_shapeChangeInProgress.store(false); }
    ActorShapeChangeScope(const ActorShapeChangeScope&) = delete;
    ActorShapeChangeScope& operator=(const ActorShapeChangeScope&) = delete;
};

// Answers 0 when there is no SDK root. For visualize that means a scale of 0 and so nothing drawn;
// for a body's limits it means a default of 0.
float actorSdkParameter(uint32_t id) {
    const SdkRoot* root = getSdkCore();
    return root != nullptr ? root->getParameter(id) : 0.0f;
}

Matrix3x3 actorMatrixOf(const Quaternion& q) {
    Matrix3x3 m;
    m.fromQuaternion(q);
    return m;
}

// The conjugate undoes a rotation only for a unit quaternion, so callers normalise first.
Quaternion actorConjugateOf(const Quaternion& q) {
    Quaternion out;
    q.conjugateInto(out);
    return out;
}

Quaternion actorQuaternionProduct(const Quaternion& a, const Quaternion& b) {
    Quaternion out;
    a.multiplyInto(out, b);
    return out;
}

// Trigger shapes have no mass.
bool actorShapeHasNoMass(uint32_t shapeFlags) {
    return (shapeFlags & kShapeTriggerBits) != 0;
}

// The tensor about the centre of mass moved to a point (parallel axes).
void actorMoveInertiaToPoint(Matrix3x3& tensor, float mass, const Vector3& centre, const Vector3& point) {
    // Only the offset's length and direction matter, not its sign. With mass 2 and an offset of
    // (3, 0, 0), dd is 9: the x diagonal entry gains 2 * (9 - 9) = 0, the y and z diagonal entries
    // gain 2 * 9 = 18 each, and the other entries gain nothing.
    const float d[3] = {centre.x - point.x, centre.y - point.y, centre.z - point.z};
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            tensor.m[3 * r + k] += mass * ((r == k ? dd : 0.0f) - d[r] * d[k]);
        }
    }
}

// Frees a shape object the way its kind made it.
void actorDestroyShapeObject(ShapeObject* object) {
    if (object == nullptr) {
        return;
    }
    // Each release call answers whether the shape was one of its own, so they are tried in turn
    // until one takes it. Primitives come last and their answer is not looked at.
    if (releaseHeightfieldShape(&object->getShapeInterface()) ||
        releaseMeshShape(&object->getShapeInterface()) || releaseWheelShape(&object->getShapeInterface())) {
        return;
    }
    releasePrimitiveShape(&object->getShapeInterface());
}

// The kind's shape object, allocated and constructed; null for a kind that makes none.
ShapeObject* actorConstructShapeObject(int32_t kind) {
    switch (kind) {
    case kShapeHeightfield:
        return constructHeightfieldShape();
    case kShapeWheel:
        return constructWheelShape();
    default:
        return constructPrimitiveShape(kind);
    }
}

// The kind's object given its core and owner and initialised from the descriptor.
PhysicsShape* actorInitialiseShapeObject(ShapeObject* object, const ShapeDescriptor& descriptor,
                                         ShapeCoreInterface* core, ShapeOwnerActor* owner) {
    // The two mesh kinds have a case here though actorConstructShapeObject has none for them:
    // createShapeObject gets their object from constructMeshShape and then comes here like the
    // rest.
    switch (descriptor.type) {
    case kShapeHeightfield:
        return initialiseHeightfieldShape(object, descriptor, core, owner);
    case kShapeWheel:
        return initialiseWheelShape(object, descriptor, core, owner);
    case kShapeConvex:
    case kShapeTriangleMesh:
        return initialiseMeshShape(object, descriptor, core, owner);
    default:
        return initialisePrimitiveShape(object, descriptor, core, owner);
    }
}

// A heightfield's grid and settings: the data object's grid goes to the core, which shares it.
bool actorFillHeightfieldData(ShapeCoreRecord& record, const HeightfieldShapeDescriptor& heightfield) {
    const auto* field = static_cast<const HeightFieldObject*>(heightfield.heightField);
    // Both the data object and its core must exist. Failing at this point is cheap, because
    // createShapeObject fills the record before it constructs anything that would have to be
    // freed.
    if (field == nullptr || field->getCore() == nullptr) {
        return false;
    }
    record.heightField = field->getCore();
    record.heightScale = heightfield.heightScale;
    record.rowScale = heightfield.rowScale;
    record.columnScale = heightfield.columnScale;
    record.materialIndexHighBits = heightfield.materialIndexHighBits;
    record.auxMaterialIndex = heightfield.auxMaterialIndex;
    record.heightFieldFlags = heightfield.heightFieldFlags;
    return true;
}

// Whether the descriptor is of the class its stored kind names: the kind is a plain field that a caller
// (or damaged data) may set on any descriptor, so it is checked before the descriptor is read as that class.
bool actorDescriptorIsOfItsKind(const ShapeDescriptor& descriptor) {
    switch (descriptor.type) {
    case kShapePlane:
        return dynamic_cast<const PlaneShapeDescriptor*>(&descriptor) != nullptr;
    case kShapeSphere:
        return dynamic_cast<const SphereShapeDescriptor*>(&descriptor) != nullptr;
    case kShapeBox:
        return dynamic_cast<const BoxShapeDescriptor*>(&descriptor) != nullptr;
    case kShapeCapsule:
        return dynamic_cast<const CapsuleShapeDescriptor*>(&descriptor) != nullptr;
    case kShapeConvex:
        return dynamic_cast<const ConvexShapeDescriptor*>(&descriptor) != nullptr;
    case kShapeTriangleMesh:
        return dynamic_cast<const TriangleMeshShapeDescriptor*>(&descriptor) != nullptr;
    case kShapeHeightfield:
        return dynamic_cast<const HeightfieldShapeDescriptor*>(&descriptor) != nullptr;
    case kShapeWheel:
        return dynamic_cast<const WheelShapeDescriptor*>(&descriptor) != nullptr;
    default:
        return true; // no shape object is made for another kind
    }
}

// The kind's sizes into the core record; false for a kind that makes no shape object, and, with a report,
// for a descriptor that is not of the class its kind names.
bool actorFillKindData(ShapeCoreRecord& record, const ShapeDescriptor& descriptor) {
    // The static_casts below rely on this test; without it a wrong kind would make them read
    // fields the descriptor does not have.
    if (!actorDescriptorIsOfItsKind(descriptor)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "a shape descriptor says it is of kind %d but is not that kind's descriptor",
                           int(descriptor.type));
        return false;
    }
    switch (descriptor.type) {
    case kShapePlane: {
        const auto& plane = static_cast<const PlaneShapeDescriptor&>(descriptor);
        record.planeNormal = plane.normal;
        // The sign is turned on the way in: a descriptor with d = 5 is stored as -5, so code
        // reading the record adds this value where it would have subtracted d.
        record.planeNegatedDistance = -plane.d;
        return true;
    }
    case kShapeSphere:
        record.radius = static_cast<const SphereShapeDescriptor&>(descriptor).radius;
        return true;
    case kShapeBox:
        record.dimensions = static_cast<const BoxShapeDescriptor&>(descriptor).dimensions;
        return true;
    case kShapeCapsule: {
        const auto& capsule = static_cast<const CapsuleShapeDescriptor&>(descriptor);
        record.radius = capsule.radius;
        record.height = capsule.height;
        record.capsuleFlags = capsule.capsuleFlags;
        return true;
    }
    case kShapeConvex:
    case kShapeTriangleMesh:
        return fillMeshShapeRecord(descriptor, record);
    case kShapeHeightfield:
        return actorFillHeightfieldData(record, static_cast<const HeightfieldShapeDescriptor&>(descriptor));
    case kShapeWheel:
        // Only the address goes into the record, not a copy. The descriptor is the caller's and
        // outlives the record, which is a local of createShapeObject.
        record.wheel = &static_cast<const WheelShapeDescriptor&>(descriptor);
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- math helpers ----

Vector3 reciprocalOrZero(const Vector3& v) {
    // All or nothing: one component without a finite reciprocal clears the whole vector. (2, 4, 5)
    // gives (0.5, 0.25, 0.2), but (2, 4, 0) gives (0, 0, 0) and not (0.5, 0.25, 0). Used both
    // ways, from moments to inverse moments and back.
    const Vector3 r{1.0f / v.x, 1.0f / v.y, 1.0f / v.z};
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return r;
}

namespace {

// a times b, as a value.
Matrix3x4 actorPoseProduct(const Matrix3x4& a, const Matrix3x4& b) {
    Matrix3x4 out;
    composePoses(out, a, b);
    return out;
}

} // namespace

bool isShapeChangeInProgress() {
    return g_shapeChangeInProgress.load();
}

// ---- construction and destruction ----

ActorCore::ActorCore(SceneCoreInterface* core) : sceneCore(core) {
    // The id is taken from the scene here and handed back in the destructor, so the scene must
    // outlive the actor.
    actorId = sceneCore->getScene()->allocateActorId();
    pose.rotation.setIdentity();
    pose.translation.setZero();
}

ActorCore::~ActorCore() {
    // A null name drops the entry for this address from the name table before the address stops
    // being an actor.
    setObjectName(this, nullptr);
    sceneCore->getScene()->freeActorId(actorId);
    if (shape != nullptr) {
        // Said before any member is destroyed, so that the shape core knows the whole actor is
        // going and not just one shape.
        shape->markGoingWithActor();
        if (shape->getKind() == kShapeOwnerOnly) {
            // Each member leaves the compound as it is destroyed: take the first until none is left.
            while (shape->getCount() != 0) {
                ShapeCoreInterface* member = shape->getMembers()[0];
                // The object goes before its core, as in releaseShapeCore: the object is reached
                // through the core and was initialised with a pointer to it.
                actorDestroyShapeObject(member->getObject());
                member->destroy();
            }
        } else {
            actorDestroyShapeObject(shape->getObject());
        }
        // For a compound this frees the now empty owner core; for a single shape it frees the core
        // whose object has just gone.
        shape->destroy();
        shape = nullptr;
    }
    // The body goes last because the shape cores were created with a pointer to it.
    if (body != nullptr) {
        body->destroy();
        body = nullptr;
    }
}

// ---- creation from the descriptor ----

bool ActorCore::initFromDescriptor(const ActorDescriptor& descriptor) {
    // These values must be stored before any shape is made: createCompoundCore and
    // createShapeObject copy group, bodyGroup, sharedShapeWord and actorFlags from the actor, and
    // the pose places the shapes of an actor without a body. On a false return, whatever was
    // already made stays in shape and body, where the destructor frees it.
    pose = descriptor.worldPose;
    density = descriptor.density;
    group = descriptor.group;
    bodyGroup = descriptor.bodyGroup;
    sharedShapeWord = descriptor.sharedShapeWord;
    auxiliaryWord = descriptor.auxiliaryWord;
    setActorFlags(descriptor.flags);
    if (m_userDataSlot != nullptr) {
        *m_userDataSlot = descriptor.userData;
    }
    setObjectName(this, descriptor.name);

    const BodyDescriptor* bodyDescriptor = descriptor.body;
    // The body comes before the shapes because each shape record takes the body pointer, and
    // because createShapeObject chooses between a local and a world placement by whether a body
    // exists.
    if (bodyDescriptor != nullptr && !createBodyFromDescriptor(descriptor, *bodyDescriptor)) {
        return false;
    }
    if (!createShapesFromDescriptor(descriptor)) {
        return false;
    }
    // A non-zero inertia means createBodyFromDescriptor has already set the mass, and without a
    // body there is none to set. Either way the flags are sent once more, now that the shape core
    // exists to receive them.
    if (bodyDescriptor == nullptr || !bodyDescriptor->principalInertia.isZero()) {
        setActorFlags(actorFlags);
        return true;
    }
    return massFromShapesIntoBody(descriptor, *bodyDescriptor);
}

bool ActorCore::createBodyFromDescriptor(const ActorDescriptor& descriptor, const BodyDescriptor& b) {
    BodyCoreRecord record;
    record.position = descriptor.worldPose.translation;
    record.orientation = unitQuaternionOf(descriptor.worldPose.rotation);
    record.linearVelocity = b.linearVelocity;
    record.angularVelocity = b.angularVelocity;
    record.wakeCounter = b.wakeCountdown;
    record.linearDamping = b.linearDamping;
    record.angularDamping = b.angularDamping;
    record.motionThreshold = b.motionThreshold;
    record.flags = b.flags;
    record.sleepDamping = b.sleepDamping;
    record.owner = owner;
    record.bodyGroup = descriptor.bodyGroup;
    // With a zero inertia the record keeps its default mass values, and massFromShapesIntoBody
    // sets mass, inertia and mass frame on the body once the shapes exist.
    if (!b.principalInertia.isZero()) {
        record.massFramePosition = b.massFrame.translation;
        record.massFrameOrientation = unitQuaternionOf(b.massFrame.rotation);
        record.inverseMass = 1.0f / b.mass;
        record.inverseInertia = reciprocalOrZero(b.principalInertia);
    }
    // A limit of zero or less means "use the SDK's default". This default is a plain speed and is
    // squared together with the descriptor's value on the next line, whereas the two rest speed
    // defaults below are squares already and are taken as they are: a restLinearSpeed of 0.5 is
    // stored as 0.25, but a default of 0.25 stays 0.25.
    const float speedLimit =
        b.angularSpeedLimit > 0.0f ? b.angularSpeedLimit : actorSdkParameter(kSdkParameterAngularSpeedLimit);
    record.angularSpeedLimitSquared = speedLimit * speedLimit;
    record.restLinearSpeedSquared = b.restLinearSpeed > 0.0f
                                        ? b.restLinearSpeed * b.restLinearSpeed
                                        : actorSdkParameter(kSdkParameterRestLinearSpeedSquared);
    record.restAngularSpeedSquared = b.restAngularSpeed > 0.0f
                                         ? b.restAngularSpeed * b.restAngularSpeed
                                         : actorSdkParameter(kSdkParameterRestAngularSpeedSquared);
    // Zero counts as a given value here, unlike the speeds above; only a negative threshold falls
    // back to the SDK's default.
    record.restEnergyThreshold = b.restEnergyThreshold >= 0.0f
                                     ? b.restEnergyThreshold
                                     : actorSdkParameter(kSdkParameterRestEnergyThreshold);
    // A negative threshold becomes 0 and does not fall back to an SDK parameter, and a pass count
    // above the maximum is cut to the maximum.
    record.reportThreshold = b.reportThreshold < 0.0f ? 0.0f : b.reportThreshold;
    record.solverPassCount =
        b.solverPassCount > kMaxSolverPassCount ? kMaxSolverPassCount : b.solverPassCount;
    body = sceneCore->createBody(record);
    return body != nullptr;
}

bool ActorCore::createShapesFromDescriptor(const ActorDescriptor& descriptor) {
    // Other actor types succeed without a shape even if the descriptor lists some.
    if (descriptor.type != kActorTypeWarnStatic && descriptor.type != kActorTypeQuiet) {
        return true;
    }
    const uint32_t count = descriptor.shapes.size();
    if (count > 1) {
        if (descriptor.type == kActorTypeWarnStatic && body == nullptr) {
            reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                               "a static actor with several shapes: they are kept in one compound");
        }
        // The compound is stored in shape before the loop because createShapeObject reads shape as
        // the owner of what it makes. That is also why the loop does not store its results: shape
        // must go on pointing at the compound.
        shape = createCompoundCore(count);
        if (shape == nullptr) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (createShapeObject(*descriptor.shapes.at(i)) == nullptr) {
                return false;
            }
        }
        return true;
    }
    if (count == 1) {
        shape = createShapeObject(*descriptor.shapes.at(0));
        return shape != nullptr;
    }
    // An actor without shapes is accepted here. If it has a body with zero inertia, creation still
    // fails later, since massFromShapesIntoBody finds no mass.
    return true;
}

bool ActorCore::massFromShapesIntoBody(const ActorDescriptor& descriptor, const BodyDescriptor& b) {
    // Goes in as the mass the descriptor asks for and may come back changed: if it is not above 0
    // and the density is, computeMassFromShapes fills in density times volume-weighted mass.
    float totalMass = b.mass;
    Matrix3x4 massFrame;
    // The frame starts at the actor's origin, which is the point the tensor is moved to when
    // kActorFlagInertiaAboutOrigin is set. Otherwise the translation is overwritten with the
    // centre of mass.
    massFrame.rotation.setIdentity();
    massFrame.translation.setZero();
    Vector3 moments;
    const int32_t result = computeMassFromShapes(density, totalMass, massFrame, moments,
                                                 (descriptor.flags & kActorFlagInertiaAboutOrigin) != 0);
    if (result == kMassFromShapesShapeFailed) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "a shape of the actor cannot give its mass properties");
    }
    if (result == kMassFromShapesNoMass) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "the actor's shapes have no mass");
    }
    // The total is above 0 here: the sum of the shapes is positive, and the total is either the
    // given positive mass or is derived from that sum. The body stores inverses, so both mass and
    // moments are turned over.
    body->setInverseMass(1.0f / totalMass);
    body->setInverseInertia(reciprocalOrZero(moments));
    body->setMassFrame(massFrame.translation, unitQuaternionOf(massFrame.rotation));
    setActorFlags(actorFlags);
    return true;
}

// The compound has no object, placement or material of its own; it carries the actor's settings
// and owns the members. Its kind, kShapeOwnerOnly, is what the other methods test to tell it from
// a single shape.
ShapeCoreInterface* ActorCore::createCompoundCore(uint32_t capacity) {
    ShapeCoreRecord record;
    record.kind = kShapeOwnerOnly;
    record.body = body;
    record.owner = owner;
    record.actorGroup = group;
    record.bodyGroup = bodyGroup;
    record.sharedShapeWord = sharedShapeWord;
    record.actorFlags = actorFlags;
    record.capacity = capacity;
    return sceneCore->createShapeCore(record);
}

ShapeCoreInterface* ActorCore::createShapeObject(const ShapeDescriptor& descriptor) {
    ShapeCoreRecord record;
    record.kind = descriptor.type;
    record.body = body;
    record.owner = owner;
    // Null for an actor's only shape, otherwise the compound this shape joins; no addMember call
    // follows for a new shape. When this runs, shape must therefore be null or a compound, never a
    // single shape, which is why addShape wraps a single shape first.
    record.compound = shape;
    // A body carries its shapes along, so they keep their local pose. Without a body the pose is
    // worked out in world space once: an actor at x = 10 with a shape at local x = 2 stores 12,
    // and moveShapes has to redo this when the actor moves.
    const Matrix3x4 placed =
        body != nullptr ? descriptor.localPose : actorPoseProduct(pose, descriptor.localPose);
    record.localPosition = placed.translation;
    record.localOrientation = unitQuaternionOf(placed.rotation);
    record.actorGroup = group;
    record.bodyGroup = bodyGroup;
    record.sharedShapeWord = sharedShapeWord;
    record.actorFlags = actorFlags;
    record.group = descriptor.group;
    record.materialIndex = descriptor.materialIndex;
    record.flags = descriptor.flags;
    // One special value, not zero or a negative number, stands for "not given" and selects the
    // SDK's default tolerance.
    record.contactTolerance = descriptor.contactTolerance == kShapeValueUnset
                                  ? actorSdkParameter(kSdkParameterContactTolerance)
                                  : descriptor.contactTolerance;
    record.sweptMesh = descriptor.sweptMesh != nullptr ? &descriptor.sweptMesh->internal : nullptr;
    for (uint32_t i = 0; i < 4; ++i) {
        record.filterMask[i] = descriptor.filterMask[i];
    }
    record.auxiliaryWord = descriptor.auxiliaryWord;
    if (!actorFillKindData(record, descriptor)) {
        return nullptr;
    }

    ShapeObject* object = actorConstructShapeObject(descriptor.type);
    // The first call makes no object for the mesh kinds, so a null answer is passed on to the mesh
    // code before giving up.
    if (object == nullptr) {
        object = constructMeshShape(descriptor);
    }
    if (object == nullptr) {
        return nullptr;
    }
    // The core is created knowing its object, and the object is told of its core just afterwards
    // by the kind's initialisation; neither is complete until both steps are done.
    record.object = object;
    ShapeCoreInterface* core = sceneCore->createShapeCore(record);
    if (core == nullptr) {
        // No core means nobody else holds the object yet, so it is freed here. After the next step
        // fails there are two things to undo, object first and core second.
        actorDestroyShapeObject(object);
        return nullptr;
    }
    // The kind's initialisation gives the shape its core and its actor, and takes its hold on the swept
    // mesh.
    if (actorInitialiseShapeObject(object, descriptor, core, shapeOwner) == nullptr) {
        actorDestroyShapeObject(object);
        core->destroy();
        return nullptr;
    }
    // An actor core without an owner object leaves the new shape without a scene write lock and
    // scene identity from here.
    if (m_ownerObject != nullptr) {
        object->setSceneWriteLock(m_ownerObject->getSceneWriteLock());
        object->setSceneIdentity(m_ownerObject->getSceneIdentity());
    }
    // Told to the body, not the shape, so that the body core can see that it carries wheels
    // without going through its shapes.
    if (descriptor.type == kShapeWheel && body != nullptr) {
        body->raiseFlags(kBodyFlagHasWheel);
    }
    return core;
}

// ---- adding and removing shapes ----

ShapeCoreInterface* ActorCore::addShape(const ShapeDescriptor& descriptor) {
    // Tested before the scope is made, since a scope made first would find its own flag set and
    // then clear the other caller's on the way out.
    if (isShapeChangeInProgress()) {
        reportInvalidOperation("a shape cannot be added while another shape is added or removed", __FILE__,
                               __LINE__);
        return nullptr;
    }
    ActorShapeChangeScope scope;
    ShapeCoreInterface* created = nullptr;
    if (shape == nullptr) {
        // If creation fails, shape stays null and the actor is as it was.
        shape = createShapeObject(descriptor);
        created = shape;
    } else {
        if (shape->getKind() != kShapeOwnerOnly) {
            if (body == nullptr) {
                reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                                   "a static actor with several shapes: they are kept in one compound");
            }
            // The second shape turns a single shape into a compound: the old core becomes a
            // member, shape is switched to the compound, and only then is the new shape made, so
            // that it joins the compound. Room for 2 covers the old and the new one. A third shape
            // finds the compound already there and skips this block.
            ShapeCoreInterface* compound = createCompoundCore(2);
            if (compound == nullptr) {
                return nullptr;
            }
            compound->addMember(shape);
            shape = compound;
        }
        created = createShapeObject(descriptor);
    }
    // Sends the flags to whatever shape now points at, which may be a new compound, and records
    // the change with the scene's tracker. It also runs when creation failed and created is null.
    setActorFlags(actorFlags);
    return created;
}

// Only the addresses are compared, so a core that belongs elsewhere is never read. The compound's
// own core is not among its members and is therefore refused, which keeps removeShape from
// destroying the owner of the other shapes.
bool ActorCore::ownsShapeCore(const ShapeCoreInterface* core) const {
    if (core == nullptr || shape == nullptr) {
        return false;
    }
    if (shape->getKind() != kShapeOwnerOnly) {
        return core == shape;
    }
    ShapeCoreInterface* const* members = shape->getMembers();
    for (uint32_t i = 0; i < shape->getCount(); ++i) {
        if (members[i] == core) {
            return true;
        }
    }
    return false;
}

bool ActorCore::removeShape(ShapeCoreInterface* core) {
    if (isShapeChangeInProgress()) {
        return reportInvalidOperation("a shape cannot be removed while another shape is added or removed",
                                      __FILE__, __LINE__);
    }
    ActorShapeChangeScope scope;
    if (shape == nullptr) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "the actor has no shape to remove");
    }
    // Only a shape of this actor may go: another actor's shape would be destroyed under it.
    if (!ownsShapeCore(core)) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "the shape is not one of this actor's");
    }
    if (shape->getKind() == kShapeOwnerOnly) {
        // An actor without a body must keep at least one shape; one with a body may lose them all.
        // The compound then stays with no members: getShapeCount answers 0, and the next addShape
        // puts its shape into the same compound.
        if (shape->getCount() <= 1 && body == nullptr) {
            return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                      "the last shape of a static actor cannot be removed");
        }
        // The compound stays in place even when a single member is left; it is not turned back
        // into a plain shape.
        releaseShapeCore(core);
        return true;
    }
    if (body == nullptr) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "the last shape of a static actor cannot be removed");
    }
    releaseShapeCore(core);
    // The core has just been destroyed, so the pointer must go too, or the next getShapeCount
    // would read freed memory.
    shape = nullptr;
    return true;
}

void ActorCore::releaseShapeCore(ShapeCoreInterface* core) {
    // The object is read first because it is needed twice before the core goes: the change tracker
    // must forget it while the address still means this shape, and only then is it freed.
    ShapeObject* object = core->getObject();
    sceneCore->getScene()->getChangeTracker().forgetShape(object);
    actorDestroyShapeObject(object);
    core->destroy();
}

// ---- mass properties ----

int32_t ActorCore::computeMassFromShapes(float densityIn, float& totalMass, Matrix3x4& massPose,
                                         Vector3& moments, bool aboutPoseTranslation) const {
    // Returns one of three results. totalMass and massPose are both read and written; on either
    // failure result none of the outputs has been touched. Each shape is first summed with its own
    // density or mass, and the actor's density or mass then scales the whole.
    ShapeMassProperties sum;
    const uint32_t count = getShapeCount();
    // Both arrays run in the same order, so one index names the same shape in each.
    ShapeObject* const* objects = getShapeObjects();
    ShapeCoreInterface* const* cores = getShapeCores();
    for (uint32_t i = 0; i < count; ++i) {
        if (actorShapeHasNoMass(cores[i]->getFlags())) {
            continue;
        }
        ShapeMassProperties unit;
        if (objects[i] == nullptr || !objects[i]->computeMassProperties(unit)) {
            return kMassFromShapesShapeFailed;
        }
        const float ownMass = objects[i]->getMass();
        float scale = objects[i]->getDensity();
        // A shape's own mass wins over its density. If the shape weighs 3 at density 1 and is
        // given a mass of 6, the scale is 6 / 3 = 2, and its mass and inertia are both scaled by
        // it. The negated comparison also turns away a unit mass that is not a number.
        if (ownMass > 0.0f) {
            if (!(unit.mass > 0.0f)) {
                return kMassFromShapesShapeFailed;
            }
            scale = ownMass / unit.mass;
        }
        unit.scale(scale);
        sum.add(unit);
    }
    // Reached with an empty sum when the actor has no shapes or only triggers.
    if (!(sum.mass > 0.0f)) {
        return kMassFromShapesNoMass;
    }
    Matrix3x3 tensor = sum.inertia;
    if (aboutPoseTranslation) {
        // Uses the unscaled sum.mass on purpose: the tensor is unscaled too, and the loop below
        // multiplies both parts by d together.
        actorMoveInertiaToPoint(tensor, sum.mass, sum.centre, massPose.translation);
    } else {
        massPose.translation = sum.centre;
    }
    // With no density, the wanted mass decides: shapes summing to 4 and a totalMass of 10 give d =
    // 2.5, and the tensor grows by 2.5. With a density of 2 and no total mass, d is 2 and
    // totalMass comes back as 8.
    float d = densityIn;
    if (!(d > 0.0f)) {
        d = totalMass / sum.mass;
    } else if (!(totalMass > 0.0f)) {
        totalMass = d * sum.mass;
    }
    for (float& entry : tensor.m) {
        entry *= d;
    }
    Matrix3x3 axes;
    axes.setIdentity();
    // A tensor that cannot be diagonalised is not an error: the body gets moments of 1 about
    // unrotated axes, and the result is still kMassFromShapesDone.
    if (!diagonalizeInertia(tensor, moments, axes)) {
        moments.set(1.0f, 1.0f, 1.0f);
        axes.setIdentity();
    }
    massPose.rotation = axes;
    return kMassFromShapesDone;
}

// ---- shapes and forwarded values ----

uint32_t ActorCore::getShapeCount() const {
    if (shape == nullptr) {
        return 0;
    }
    return shape->getKind() == kShapeOwnerOnly ? shape->getCount() : 1;
}

// For a single shape this is the address of the shape field itself, so callers can loop over one
// or many alike. The pointer must not be kept across an addShape or removeShape, which change what
// it points at.
ShapeCoreInterface* const* ActorCore::getShapeCores() const {
    if (shape == nullptr) {
        return nullptr;
    }
    return shape->getKind() == kShapeOwnerOnly ? shape->getMembers() : &shape;
}

ShapeObject* const* ActorCore::getShapeObjects() const {
    return shape != nullptr ? shape->getObjectArray() : nullptr;
}

// The change is filed under owner, the public actor, not under this core.
void ActorCore::markChanged(uint32_t mask) {
    sceneCore->getScene()->getChangeTracker().markActorChanged(owner, mask);
}

// Also called with the current flags, after creation and after addShape, to bring a new shape core
// up to date and to record a change.
void ActorCore::setActorFlags(uint32_t flags) {
    actorFlags = flags;
    if (shape != nullptr) {
        shape->setActorFlags(flags);
    }
    markChanged(kActorChangeFlags);
}

void ActorCore::setGroup(uint16_t value) {
    group = value;
    if (shape != nullptr) {
        shape->setGroup(value);
    }
    markChanged(kActorChangeGroup);
}

// The value lives in up to three places. The actor's copy is the one given to shapes made later,
// so it must change along with those of the shape and the body.
void ActorCore::setBodyGroup(uint16_t value) {
    bodyGroup = value;
    if (shape != nullptr) {
        shape->setBodyGroup(value);
    }
    if (body != nullptr) {
        body->setBodyGroup(value);
    }
}

void ActorCore::setSharedShapeWord(uint32_t word) {
    sharedShapeWord = word;
    if (shape != nullptr) {
        shape->setSharedWord(word);
    }
}

void ActorCore::refreshShapes() {
    if (shape != nullptr) {
        shape->refresh();
    }
    markChanged(kActorChangeShapesRefreshed);
}

// ---- poses ----

void ActorCore::getWorldPose(Matrix3x4& out) const {
    // The stored pose answers only for an actor without a body. As soon as there is one, its
    // position and orientation are the truth and the stored pose may be behind.
    if (body == nullptr) {
        out = pose;
        return;
    }
    Quaternion q;
    body->getOrientation(q);
    out.rotation.fromQuaternion(q);
    body->getPosition(out.translation);
}

Vector3 ActorCore::localToWorldPoint(const Vector3& point) const {
    Matrix3x4 world;
    getWorldPose(world);
    Vector3 out;
    world.transformPointInto(point, out);
    return out;
}

Vector3 ActorCore::localToWorldDirection(const Vector3& direction) const {
    Matrix3x4 world;
    getWorldPose(world);
    Vector3 out;
    // Only the rotation is applied, so a direction keeps its length and is not shifted by the
    // actor's position.
    world.rotation.transformInto(direction, out);
    return out;
}

Matrix3x3 ActorCore::getMassFrameWorldOrientation() const {
    Matrix3x4 world;
    getWorldPose(world);
    // Without a body there is no mass frame, and the actor's own rotation stands in for it;
    // getMassFrameWorldPose does the same with the whole pose.
    if (body == nullptr) {
        return world.rotation;
    }
    Quaternion massOrientation;
    body->getMassFrameOrientation(massOrientation);
    Matrix3x3 out;
    world.rotation.multiplyInto(actorMatrixOf(massOrientation), out);
    return out;
}

Matrix3x4 ActorCore::getMassFrameWorldPose() const {
    Matrix3x4 world;
    getWorldPose(world);
    if (body == nullptr) {
        return world;
    }
    Quaternion massOrientation;
    Matrix3x4 massFrame;
    body->getMassFrameOrientation(massOrientation);
    massFrame.rotation = actorMatrixOf(massOrientation);
    body->getMassFramePosition(massFrame.translation);
    // The mass frame is given relative to the actor, so it goes on the right: mass frame to actor,
    // then actor to world.
    return actorPoseProduct(world, massFrame);
}

void ActorCore::placeMassFrame(const Matrix3x4& massFrameWorldPose) {
    if (body == nullptr) {
        return;
    }
    Quaternion massOrientation;
    Vector3 massPosition;
    body->getMassFrameOrientation(massOrientation);
    body->getMassFramePosition(massPosition);
    // actor = given times inverse(mass frame).
    const Quaternion inverseMass = actorConjugateOf(normalizeQuaternion(massOrientation));
    Matrix3x4 inverse;
    inverse.rotation = actorMatrixOf(inverseMass);
    Vector3 rotated;
    inverse.rotation.transformInto(massPosition, rotated);
    rotated.negatedInto(inverse.translation);
    const Matrix3x4 actorPose = actorPoseProduct(massFrameWorldPose, inverse);
    body->setPose(actorPose.translation, unitQuaternionOf(actorPose.rotation));
}

void ActorCore::moveShapes(const Matrix3x4& newPose) {
    // Reads the stored pose as the old placement and does not change it, so pose must still hold
    // the old value when this runs.
    Matrix3x4 inverseOld;
    invertPose(inverseOld, pose);
    const uint32_t count = getShapeCount();
    ShapeCoreInterface* const* cores = getShapeCores();
    for (uint32_t i = 0; i < count; ++i) {
        Vector3 position;
        Quaternion orientation;
        cores[i]->getPosition(position);
        cores[i]->getOrientation(orientation);
        Matrix3x4 world;
        poseFromParts(world, position, orientation);
        // Takes each shape from the world back into the old actor frame and out through the new
        // one, which keeps its place on the actor. With the actor moving from x = 2 to x = 10, a
        // shape at x = 5 is 3 from the actor and ends at 13.
        const Matrix3x4 moved = actorPoseProduct(newPose, actorPoseProduct(inverseOld, world));
        cores[i]->setPose(moved.translation, unitQuaternionOf(moved.rotation));
    }
}

// ---- sleep and energy ----

void ActorCore::wakeUp() {
    // An awake body needs neither the scene's step number nor a change; it is asked first because the
    // setters that wake mostly find their body awake.
    if (body == nullptr || !(body->getWakeCounter() < kWakeCounterResetValue)) {
        return;
    }
    // An actor stamped in the current step by setSleepStamp(true) stays as it is; a wake in the
    // same step does not undo it.
    if (sleepStamp == static_cast<int32_t>(sceneCore->getScene()->getStepNumber())) {
        return;
    }
    body->setWakeCounter(kWakeCounterResetValue);
}

void ActorCore::setSleepStamp(bool now) {
    const int32_t step = static_cast<int32_t>(sceneCore->getScene()->getStepNumber());
    // Step minus one can never equal the current step, so clearing the stamp lets wakeUp through
    // at once, without a separate flag.
    sleepStamp = now ? step : step - 1;
}

float ActorCore::kineticEnergy() const {
    if (body == nullptr) {
        return 0.0f;
    }
    Vector3 v;
    Vector3 w;
    Vector3 inverseInertia;
    body->getLinearVelocity(v);
    body->getAngularVelocity(w);
    body->getInverseInertia(inverseInertia);
    const float inverseMass = body->getInverseMass();
    // The inertia is diagonal in the mass frame: turn w from world axes into the mass frame's.
    Quaternion actorOrientation;
    Quaternion massOrientation;
    body->getOrientation(actorOrientation);
    body->getMassFrameOrientation(massOrientation);
    // The product turns mass frame axes into world axes, so its conjugate turns w the other way.
    // It is normalised because rounding in the product would otherwise leave the conjugate only
    // nearly an inverse.
    const Quaternion massWorld =
        normalizeQuaternion(actorQuaternionProduct(actorOrientation, massOrientation));
    const Vector3 wMass = actorConjugateOf(massWorld).rotateVector(w);
    // Through reciprocalOrZero a body with a zero inverse moment adds no rotational energy, just
    // as one with zero inverse mass adds no translational energy.
    const Vector3 inertia = reciprocalOrZero(inverseInertia);
    const float rotation =
        inertia.x * wMass.x * wMass.x + inertia.y * wMass.y * wMass.y + inertia.z * wMass.z * wMass.z;
    // Dividing by the inverse mass multiplies by the mass: with inverse mass 0.5 and v = (3, 0, 0)
    // this is 9 / 0.5 = 18, and the final half makes it 9.
    const float translation = inverseMass != 0.0f ? v.dot(v) / inverseMass : 0.0f;
    return 0.5f * (translation + rotation);
}

// ---- debug view ----

namespace {

constexpr uint32_t kActorAxisColours[3] = {0xff0000u, 0x00ff00u, 0x0000ffu};
constexpr uint32_t kActorLinearVelocityColour = 0xffffffu;
constexpr uint32_t kActorAngularVelocityColour = 0x000000u;
constexpr uint32_t kActorSleepingBoxColour = 0xffff0000u;

// An arrow along the vector, as long as the vector times the scale; nothing for a zero vector.
void actorVectorArrow(RenderBuffer& buffer, const Vector3& origin, const Vector3& vector, float scale,
                      uint32_t colour) {
    const float length = vector.length();
    // Without this test the division below would give a direction that is not a number. For (0, 3,
    // 4) and a scale of 0.5 the length is 5, the direction (0, 0.6, 0.8) and the arrow 2.5 long.
    if (length == 0.0f) {
        return;
    }
    const Vector3 direction{vector.x / length, vector.y / length, vector.z / length};
    buffer.addArrow(origin, direction, length * scale, colour);
}

// Half extents of the solid box of that mass with those principal moments: I_x = m (b^2 + c^2) / 3 and so
// on, so a^2 = 3 (I_y + I_z - I_x) / (2 m). A component that comes out negative or not finite is 0.
Vector3 actorInertiaBoxExtents(const Vector3& moments, float mass) {
    // Check with half extents 1, 2, 3 and mass 3: the moments are 13, 10 and 5. For x this gives
    // 1.5 * (10 + 5 - 13) / 3 = 1, for y 1.5 * (5 + 13 - 10) / 3 = 4 and for z 1.5 * (13 + 10 - 5)
    // / 3 = 9, whose roots are 1, 2 and 3 again.
    const auto half = [mass](float a, float b, float c) {
        const float squared = 1.5f * (b + c - a) / mass;
        return std::isfinite(squared) && squared > 0.0f ? std::sqrt(squared) : 0.0f;
    };
    return Vector3{half(moments.x, moments.y, moments.z), half(moments.y, moments.z, moments.x),
                   half(moments.z, moments.x, moments.y)};
}

uint32_t actorInertiaBoxColour(const BodyCoreInterface& body) {
    if (body.isSleeping()) {
        return kActorSleepingBoxColour;
    }
    // The wake counter fades the box towards black as it runs down. The value is held to 0 to 255
    // before the cast, and the multiplication copies it into all three colour bytes: 128 gives
    // 0xff808080.
    const float grey = body.getWakeCounter() * kInertiaBoxGreyScale;
    const uint32_t g = grey >= 255.0f ? 255u : grey > 0.0f ? static_cast<uint32_t>(grey) : 0u;
    return 0xff000000u + g * 0x010101u;
}

} // namespace

void ActorCore::visualize(RenderBuffer& buffer) const {
    const float scale = actorSdkParameter(kSdkParameterVisualizationScale);
    if (scale == 0.0f) {
        return;
    }
    // Every drawing parameter is multiplied by the overall scale, and a product of zero switches
    // that drawing off. The actor's axes come before the body test, so they appear even when the
    // body is not to be drawn.
    if (const float axes = actorSdkParameter(kSdkParameterActorAxes) * scale; axes != 0.0f) {
        Matrix3x4 world;
        getWorldPose(world);
        buffer.addAxes(world, kActorAxisColours, axes);
    }
    if (body != nullptr) {
        if ((body->getFlags() & kBodyFlagVisualize) == 0) {
            // Leaves the whole method, so the shapes of an actor whose body lacks
            // kBodyFlagVisualize are not drawn either, whatever their own flags say.
            return;
        }
        const Matrix3x4 massWorld = getMassFrameWorldPose();
        if (const float axes = actorSdkParameter(kSdkParameterBodyMassAxes) * scale; axes != 0.0f) {
            for (int axis = 0; axis < 3; ++axis) {
                Vector3 direction;
                massWorld.rotation.columnInto(axis, direction);
                const Vector3 end{massWorld.translation.x + direction.x * axes,
                                  massWorld.translation.y + direction.y * axes,
                                  massWorld.translation.z + direction.z * axes};
                buffer.addLine(massWorld.translation, end, kActorAxisColours[axis]);
            }
        }
        if (const float arrows = actorSdkParameter(kSdkParameterBodyLinearVelocity) * scale; arrows != 0.0f) {
            Vector3 v;
            body->getLinearVelocity(v);
            actorVectorArrow(buffer, massWorld.translation, v, arrows, kActorLinearVelocityColour);
        }
        if (const float arrows = actorSdkParameter(kSdkParameterBodyAngularVelocity) * scale;
            arrows != 0.0f) {
            Vector3 w;
            body->getAngularVelocity(w);
            actorVectorArrow(buffer, massWorld.translation, w, arrows, kActorAngularVelocityColour);
        }
        if (actorSdkParameter(kSdkParameterBodyInertiaBox) * scale != 0.0f) {
            Vector3 inverseInertia;
            body->getInverseInertia(inverseInertia);
            OrientedBox box;
            // An inverse mass of 0 makes the mass infinite here; the extents then come out as 0
            // and the box shrinks to a point.
            box.set(massWorld.translation,
                    actorInertiaBoxExtents(reciprocalOrZero(inverseInertia), 1.0f / body->getInverseMass()),
                    massWorld.rotation);
            buffer.addBox(box, actorInertiaBoxColour(*body));
        }
    }
    ShapeCoreInterface* const* cores = getShapeCores();
    const uint32_t count = getShapeCount();
    for (uint32_t i = 0; i < count; ++i) {
        if ((cores[i]->getFlags() & kShapeFlagVisualize) != 0) {
            if (const ShapeObject* object = cores[i]->getObject()) {
                object->visualize(buffer);
            }
        }
    }
}

// ---- linear sweep ----

static_assert(kSweepNoHitDistance == kLargeBound, "a sweep hit not found is at the large bound");

namespace {

// Shapes that are triggers or kept out of sweeps (second flag word) do not sweep.
bool actorShapeSweeps(const ShapeObject& object) {
    return object.commonReadFlag(kShapeTriggerBits) == 0 && object.commonReadFlag(kShapeFlagSecondWord) == 0;
}

// The union of the actor's shapes' world bounds and of the same bounds moved by motion.
MinMaxBox actorSweptBounds(ShapeObject* const* objects, uint32_t count, const Vector3& motion) {
    MinMaxBox bounds;
    for (uint32_t i = 0; i < count; ++i) {
        MinMaxBox shapeBounds;
        objects[i]->getCore()->getWorldBounds(shapeBounds);
        // The first shape's box replaces the start value, so the union does not depend on what a
        // new MinMaxBox holds. With no shapes that start value would be used, which is why
        // sweepLinear asks only when count is above 0.
        if (i == 0) {
            bounds = shapeBounds;
        } else {
            bounds.include(shapeBounds);
        }
    }
    // Shapes spanning 0 to 1 in x with a motion of 5 have a moved box of 5 to 6, and the result
    // spans 0 to 6, so the whole path is covered.
    MinMaxBox moved = bounds;
    moved.minimum.set(bounds.minimum.x + motion.x, bounds.minimum.y + motion.y, bounds.minimum.z + motion.z);
    moved.maximum.set(bounds.maximum.x + motion.x, bounds.maximum.y + motion.y, bounds.maximum.z + motion.z);
    bounds.include(moved);
    return bounds;
}

} // namespace

uint32_t ActorCore::sweepLinear(const Vector3& motion, uint32_t flags, void* userData, uint32_t capacity,
                                SweepHit* hits, SweepReport* report, SweepCache* cache) const {
    if ((flags & kSweepUnsupportedForActors) != 0) {
        // Only a warning: the sweep goes on, with the flag still passed to the scene.
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "PhysicsActor::sweepLinear: sweep flag 4 is not supported for actors");
    }
    if (motion.x == 0.0f && motion.y == 0.0f && motion.z == 0.0f) {
        return 0;
    }
    ShapeObject* const* objects = getShapeObjects();
    const uint32_t count = objects != nullptr ? getShapeCount() : 0;
    void* cacheData = nullptr;
    if (cache != nullptr && count > 0) {
        // One cache serves all the shapes, so it is filled for the union of their paths before the
        // loop and renewed only if it does not already suit that box.
        const MinMaxBox swept = actorSweptBounds(objects, count, motion);
        if (cache->needsUpdate(swept)) {
            sceneCore->updateSweepCache(cache, swept);
        }
        cacheData = cache->data();
    }
    const bool allHits = (flags & kSweepAllHits) != 0;
    SweepHit closest;
    uint32_t found = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ShapeObject& object = *objects[i];
        if (!actorShapeSweeps(object)) {
            continue;
        }
        const ShapeCoreInterface& core = *object.getCore();
        const uint32_t groupMask = sceneCore->getGroupMask(core.getShapeGroup());
        // This local hides the actor's own pose member; inside the loop, pose is the world pose of
        // the current shape.
        Matrix3x4 pose;
        object.commonGetWorldPose(pose);
        // Closest-hit mode sweeps each shape for one hit of its own; all-hits mode fills the rest of the
        // array (or the report).
        SweepHit own;
        // Starts each shape after the hits already stored. With a capacity of 8 and 3 found, the
        // next shape gets room for 5, beginning at hits + 3. With a report, found stays 0 and the
        // room is the full capacity every time.
        const uint32_t room = allHits ? capacity - found : 1;
        SweepHit* into = allHits ? (hits != nullptr ? hits + found : nullptr) : &own;
        SweepReport* to = allHits ? report : nullptr;
        uint32_t n = 0;
        switch (core.getKind()) {
        case kShapeSphere: {
            // A sphere is swept as a capsule whose segment has both ends at the centre.
            const Capsule ball{Segment{pose.translation, pose.translation}, core.getRadius()};
            n = sceneCore->sweepCapsule(ball, motion, flags, userData, room, into, to, groupMask, owner,
                                        cacheData);
            break;
        }
        case kShapeBox: {
            OrientedBox box;
            Vector3 halfExtents;
            core.getDimensions(halfExtents);
            box.set(pose.translation, halfExtents, pose.rotation);
            n = sceneCore->sweepBox(box, motion, flags, userData, room, into, to, groupMask, owner,
                                    cacheData);
            break;
        }
        case kShapeCapsule: {
            Capsule capsule;
            core.getWorldCapsule(capsule);
            n = sceneCore->sweepCapsule(capsule, motion, flags, userData, room, into, to, groupMask, owner,
                                        cacheData);
            break;
        }
        default:
            // Warned about only in all-hits mode; closest-hit mode passes over such a shape
            // silently. The continue belongs to the loop, not the switch, so the hit handling
            // below is skipped too.
            if (allHits) {
                reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                                   "PhysicsActor::sweepLinear: a shape of kind %d cannot be swept",
                                   core.getKind());
            }
            continue;
        }
        if (!allHits) {
            // On equal distances the earlier shape keeps its hit.
            if (n > 0 && own.fraction < closest.fraction) {
                closest = own;
                // The hit is local to this loop, so the sweeping shape is noted now, while object
                // is still known.
                closest.sweepShape = &object.getShapeInterface();
            }
            continue;
        }
        if (report == nullptr) {
            // The count is held to the room offered, so found cannot pass capacity and capacity -
            // found cannot wrap below zero on the next shape.
            found += n < room ? n : room;
            if (found >= capacity) {
                return found;
            }
        }
    }
    if (allHits) {
        // With a report the hits have already gone to it, and the returned count is 0 however many
        // there were. Closest-hit mode differs and returns 1 after reporting its hit.
        return report != nullptr ? 0 : found;
    }
    // closest still has the distance it started with, so no shape hit anything.
    if (closest.fraction == kSweepNoHitDistance) {
        return 0;
    }
    closest.userData = userData;
    // The report is preferred over the array, and only one of the two gets the hit. With neither a
    // report nor room in the array the hit is dropped and the count is 0.
    if (report != nullptr) {
        report->onHit(closest);
        return 1;
    }
    if (hits == nullptr || capacity == 0) {
        return 0;
    }
    hits[0] = closest;
    return 1;
}

} // namespace vireo::physicssdk::api
