/*
 * Keeps three views of one shape in step: the core that holds its state, the change record of its
 * owning actor, and the objects a remote debugger shows for it. The usual setter takes the scene
 * write guard, writes the core, sends the new value to the debugger and marks a change bit; if the
 * guard is not locked it returns with nothing changed. A core has to be attached before poses,
 * flags or other core values are used, since those methods dereference it unchecked. Pose
 * operations first ask whether the actor has a body, because that decides which frame the core's
 * pose is in.
 */
#include "physics-sdk/objects/ShapeObject.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/RenderBuffer.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

namespace vireo::physicssdk {
namespace {

// Debugger texts of the shape's reports.
constexpr const char* kShapeTextShape = "shape";
constexpr const char* kShapeTextGeometry = "geometry";
constexpr const char* kShapeTextTrigger = "trigger";
// Parameter names are shared by the declaring and the updating sends, so a value that is sent
// later reaches the parameter declared under the same name.
constexpr const char* kShapeParamBoundsCentre = "boundsCentre";
constexpr const char* kShapeParamBoundsExtents = "boundsExtents";
constexpr const char* kShapeParamLocalPose = "localPose";
constexpr const char* kShapeParamName = "name";
constexpr const char* kShapeParamMass = "mass";
constexpr const char* kShapeParamDensity = "density";
constexpr const char* kShapeParamMaterial = "material";
constexpr const char* kShapeParamGroup = "group";
constexpr const char* kShapeParamFlags = "flags";
// Carries the core's contact tolerance.
constexpr const char* kShapeParamSkinWidth = "skinWidth";
// The mask's four words go out as separate integers; entry i names word i.
constexpr const char* kShapeParamFilterMask[4] = {"groupsMask0", "groupsMask1", "groupsMask2", "groupsMask3"};

// Pairs of bit and name, sent once with the announcement so that the debugger can label the flags
// integer. Bits without an entry, such as 0x40, reach it unnamed.
constexpr DebuggerFlagName kShapeFlagNames[] = {
    {0x1, "triggerEnter"},    {0x2, "triggerLeave"},    {0x4, "triggerStay"},  {0x8, "visualization"},
    {0x10, "noCollision"},    {0x20, "featureIndices"}, {0x80, "pointForces"}, {0x1000, "noPointContacts"},
    {0x2000, "dynamicSwept"}, {0x4000, "notPruned"},
};

// Builds a key for a companion object and never a pointer to read through. Offsets 1 and 2 still
// lie inside the shape's own storage, so they cannot equal the address of another live shape.
const void* shapeIdentityPlus(const void* identity, uintptr_t offset) {
    return static_cast<const char*>(identity) + offset;
}

// The debugger link takes signed integers; the bit pattern is kept, so a mask word of 0xFFFFFFFF
// is sent as -1.
int32_t shapeWidened(uint32_t value) {
    return static_cast<int32_t>(value);
}

} // namespace

// ShapeImpl lists the interface before ShapeObject among its bases, so the interface is already
// constructed when its fields are written here, and is still alive when the destructor below uses
// its address.
ShapeObject::ShapeObject(PhysicsShape& shapeInterface) : m_interface(shapeInterface) {
    m_interface.userData = nullptr;
    m_interface.coreCopy = nullptr;
    // No core is attached yet, so this can only declare the parameters with zero values. The
    // kind's own report is left out: a virtual call from this constructor would not reach the
    // derived class.
    mirrorToDebugger(true, true);
}

// The core is read here for its swept mesh and its flags but is not deleted, so it must still be
// alive when this destructor runs.
ShapeObject::~ShapeObject() {
    // Names are looked up by address, and the interface part and this part have different
    // addresses, so both entries are cleared. An entry left behind could give its name to a later
    // object at the same address.
    setObjectName(&m_interface, nullptr);
    if (core != nullptr) {
        // Gives back the reference that commonSetSweptMesh took. The count is only lowered here;
        // nothing is freed when it reaches zero.
        if (SweptMeshInternal* held = core->getSweptMesh()) {
            --held->application->referenceCount;
        }
        withdrawFromDebugger();
    }
    setObjectName(this, nullptr);
}

void ShapeObject::withdrawFromDebugger() const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (core == nullptr || !link->isConnected()) {
        return;
    }
    // The companion exists at the debugger only for a shape with trigger bits, so the core's flags
    // decide whether there is one to remove. Children go first and the shape itself last.
    if ((core->getFlags() & kShapeTriggerBits) != 0) {
        link->removeObject(shapeIdentityPlus(identity(), 1), kShapeDebugGroupTrigger);
    }
    link->removeObject(shapeIdentityPlus(identity(), 2), kShapeDebugGroupGeometry);
    link->removeObject(identity(), kShapeDebugGroupObject);
}

// Unlike the constructor, this can run the kind's part too, because the object is complete by now.
// The common part goes first, so the shape's debugger object exists before the kind adds to it.
void ShapeObject::announceToDebugger() {
    if (!objectDebuggerLink()->isConnected()) {
        return;
    }
    mirrorToDebugger(true, false);
    mirrorKind(true, false);
}

// The methods here work through the first copy, while getCoreCopy hands out the second, so both
// have to be replaced together.
void ShapeObject::attachCore(ShapeCoreInterface* shapeCore) {
    core = shapeCore;
    m_interface.coreCopy = shapeCore;
}

// Null is accepted and leaves the shape without an owner. The pose in the core is not converted:
// the same stored numbers read as a world pose without an actor, and as relative to the actor once
// a dynamic one is set.
void ShapeObject::setActor(ShapeOwnerActor* owner) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (actor != nullptr) {
        link->detachObject(actor->getDebuggerIdentity(), identity(), kShapeDebugGroupObject);
    }
    actor = owner;
    if (actor != nullptr) {
        link->attachObject(actor->getDebuggerIdentity(), identity(), kShapeDebugGroupObject);
    }
}

// The remaining descriptor values are not applied here. The name, density and mass are stored
// before the report, since the report reads them back from this object.
bool ShapeObject::initFromDescriptor(const ShapeDescriptor& descriptor, void** userDataField) {
    storeName(descriptor.name);
    *userDataField = descriptor.userData;
    density = descriptor.density;
    mass = descriptor.mass;
    if (objectDebuggerLink()->isConnected()) {
        mirrorToDebugger(false, false);
    }
    return true;
}

// Needs an attached core. The user data is passed in by the caller, because this part keeps no
// copy of it.
void ShapeObject::writeDescriptor(ShapeDescriptor& out, void* userDataValue) const {
    out.userData = userDataValue;
    out.name = getObjectName(this);
    commonGetLocalPose(out.localPose);
    // The core keeps flags in two words, while the descriptor has one field for both.
    out.flags = core->getFlags() | core->getFlags2();
    out.group = core->getShapeGroup();
    out.materialIndex = core->getMaterialIndex();
    out.contactTolerance = core->getContactTolerance();
    out.density = density;
    out.mass = mass;
    core->getFilterMask(out.filterMask);
    out.sweptMesh = commonGetSweptMesh();
    out.auxiliaryWord = core->getAuxiliaryWord();
}

// Three combinations are used: the constructor announces and declares, initFromDescriptor only
// sends values, and announceToDebugger announces and then sends values. Without a connection
// nothing is sent.
void ShapeObject::mirrorToDebugger(bool announce, bool declare) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (announce) {
        link->createObject(identity(), kShapeDebugTypeShapeObject, kShapeTextShape, kShapeDebugGroupObject);
        link->createObject(shapeIdentityPlus(identity(), 2), kShapeDebugTypeGeometryChild, kShapeTextGeometry,
                           kShapeDebugGroupGeometry);
        // Both ends of the link have to be created before they are attached.
        link->attachObject(identity(), shapeIdentityPlus(identity(), 2), kShapeDebugGroupObject);
        if (actor != nullptr) {
            link->attachObject(actor->getDebuggerIdentity(), identity(), kShapeDebugGroupObject);
        }
        link->declareFlagNames(kShapeParamFlags, identity(), kShapeFlagNames,
                               sizeof(kShapeFlagNames) / sizeof(kShapeFlagNames[0]), kShapeDebugGroupObject);
    }
    // A missing core forces the declaring branch whatever the caller asked for, because
    // sendCommonValues dereferences the core. The zeros establish each parameter's name and type
    // until real values follow.
    if (declare || core == nullptr) {
        const Vector3 zero{0.0f, 0.0f, 0.0f};
        Matrix3x4 identityPose;
        identityPose.initOptionalIdentity(1);
        const float zeroFloat = 0.0f;
        const int32_t zeroInteger = 0;
        const void* geometry = shapeIdentityPlus(identity(), 2);
        link->sendVector(&zero, geometry, true, kShapeParamBoundsCentre, kShapeDebugGroupGeometry);
        link->sendVector(&zero, geometry, true, kShapeParamBoundsExtents, kShapeDebugGroupGeometry);
        link->sendPose(&identityPose, identity(), true, kShapeParamLocalPose, kShapeDebugGroupObject);
        link->sendString("", identity(), true, kShapeParamName, kShapeDebugGroupObject);
        link->sendFloat(&zeroFloat, identity(), true, kShapeParamMass, kShapeDebugGroupValues);
        link->sendFloat(&zeroFloat, identity(), true, kShapeParamDensity, kShapeDebugGroupValues);
        link->sendInteger(&zeroInteger, identity(), true, kShapeParamMaterial, kShapeDebugGroupValues);
        link->sendInteger(&zeroInteger, identity(), true, kShapeParamGroup, kShapeDebugGroupValues);
        link->sendInteger(&zeroInteger, identity(), true, kShapeParamFlags, kShapeDebugGroupValues);
        link->sendFloat(&zeroFloat, identity(), true, kShapeParamSkinWidth, kShapeDebugGroupValues);
        for (const char* name : kShapeParamFilterMask) {
            link->sendInteger(&zeroInteger, identity(), true, name, kShapeDebugGroupValues);
        }
        return;
    }
    sendCommonValues(false);
}

// Reached only through mirrorToDebugger, which has checked the connection and the core by then.
void ShapeObject::sendCommonValues(bool initial) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    // The companion is not part of the general announcement, since whether it exists depends on
    // flags that only the core knows.
    if ((core->getFlags() & kShapeTriggerBits) != 0) {
        announceTriggerCompanion();
    }
    MinMaxBox bounds;
    core->getWorldBounds(bounds);
    Vector3 centre;
    Vector3 extents;
    bounds.centerInto(centre);
    bounds.extentsInto(extents);
    const void* geometry = shapeIdentityPlus(identity(), 2);
    link->sendVector(&centre, geometry, initial, kShapeParamBoundsCentre, kShapeDebugGroupGeometry);
    link->sendVector(&extents, geometry, initial, kShapeParamBoundsExtents, kShapeDebugGroupGeometry);
    Matrix3x4 local;
    commonGetLocalPose(local);
    link->sendPose(&local, identity(), initial, kShapeParamLocalPose, kShapeDebugGroupObject);
    link->sendString(commonGetName(), identity(), initial, kShapeParamName, kShapeDebugGroupObject);
    link->sendFloat(&mass, identity(), initial, kShapeParamMass, kShapeDebugGroupValues);
    link->sendFloat(&density, identity(), initial, kShapeParamDensity, kShapeDebugGroupValues);
    // The link reads integers through a pointer to a signed 32-bit value, so the narrower material
    // and group are widened into locals first; passing the address of a 16-bit value would read
    // beyond it.
    const int32_t material = core->getMaterialIndex();
    const int32_t group = core->getShapeGroup();
    const int32_t flags = shapeWidened(core->getFlags() | core->getFlags2());
    link->sendInteger(&material, identity(), initial, kShapeParamMaterial, kShapeDebugGroupValues);
    link->sendInteger(&group, identity(), initial, kShapeParamGroup, kShapeDebugGroupValues);
    link->sendInteger(&flags, identity(), initial, kShapeParamFlags, kShapeDebugGroupValues);
    const float skin = core->getContactTolerance();
    link->sendFloat(&skin, identity(), initial, kShapeParamSkinWidth, kShapeDebugGroupValues);
    uint32_t mask[4];
    core->getFilterMask(mask);
    for (uint32_t i = 0; i < 4; ++i) {
        const int32_t word = shapeWidened(mask[i]);
        link->sendInteger(&word, identity(), initial, kShapeParamFilterMask[i], kShapeDebugGroupValues);
    }
}

void ShapeObject::announceTriggerCompanion() const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    link->createObject(shapeIdentityPlus(identity(), 1), kShapeDebugTypeShapeObject, kShapeTextTrigger,
                       kShapeDebugGroupTrigger);
    link->attachObject(identity(), shapeIdentityPlus(identity(), 1), kShapeDebugGroupTrigger);
}

void ShapeObject::storeName(const char* name) {
    setObjectName(this, name);
}

// A shape without an actor has no change record to mark, so the call does nothing then.
void ShapeObject::markChanged(uint32_t bits) const {
    if (actor != nullptr) {
        actor->markActorChanged(bits);
    }
}

// ---- poses ----

bool ShapeObject::ownerIsDynamic() const {
    return actor != nullptr && actor->hasBody();
}

void ShapeObject::globalPoseOfActor(Matrix3x4& out) const {
    if (actor != nullptr) {
        actor->getOwnerGlobalPose(out);
    } else {
        out.initOptionalIdentity(1);
    }
}

// The core stores a position and a quaternion, not a matrix, so a pose that goes through
// setCorePose and back can differ by rounding.
void ShapeObject::corePose(Matrix3x4& out) const {
    Vector3 position;
    Quaternion orientation;
    core->getPosition(position);
    core->getOrientation(orientation);
    poseFromParts(out, position, orientation);
}

void ShapeObject::setCorePose(const Matrix3x4& pose) {
    Quaternion orientation;
    quaternionFromRotation(orientation, pose.rotation);
    core->setPose(pose.translation, orientation);
}

// Reads the local pose back from the core instead of taking it from the setter, so world setters
// also report the pose in the actor's frame. It has to be called after the core is written.
void ShapeObject::reportPoseChanged() const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (link->isConnected()) {
        Matrix3x4 local;
        commonGetLocalPose(local);
        link->sendPose(&local, identity(), false, kShapeParamLocalPose, kShapeDebugGroupObject);
    }
    markChanged(kShapeChangedPose);
}

void ShapeObject::commonGetLocalPose(Matrix3x4& out) const {
    Matrix3x4 stored;
    corePose(stored);
    if (ownerIsDynamic()) {
        out = stored;
        return;
    }
    // A static shape stores its world pose, so the actor's pose is taken out again: with an
    // unrotated actor at x = 10 and a stored x of 11, the local x is 1.
    Matrix3x4 actorPose;
    Matrix3x4 inverse;
    globalPoseOfActor(actorPose);
    invertPose(inverse, actorPose);
    composePoses(out, inverse, stored);
}

// ---- triangle collection ----

namespace {

// Appends every batch the core reports to the scene's buffer; remembers a batch that did not fit.
class ShapeTriangleCollector final : public TriangleIndexCollector {
public:
    // Keeps a reference, so the buffer has to outlive the collector.
    explicit ShapeTriangleCollector(GrowableArray& buffer) : m_buffer(buffer) {}
    void collect(uint32_t count, const uint32_t* indices) override {
        // A failed append is recognised by the count: with 10 indices held and a batch of 5,
        // anything but 15 afterwards means the batch was lost. The mark stays set even if later
        // batches fit, as the list already has a gap.
        const uint32_t before = m_buffer.count;
        m_buffer.append(indices, count);
        if (m_buffer.count != before + count) {
            lost = true;
        }
    }
    bool lost = false;

private:
    GrowableArray& m_buffer;
};

} // namespace

bool ShapeObject::collectTrianglesInBounds(const MinMaxBox& bounds, uint32_t flags, uint32_t& outCount,
                                           const uint32_t*& outIndices) const {
    // Cleared before the first exit, so every false return leaves a count of 0 and a null pointer.
    outCount = 0;
    outIndices = nullptr;
    if (actor == nullptr) {
        return false;
    }
    GrowableArray& buffer = actor->getTriangleIndexBuffer();
    // The buffer is shared, so indices from an earlier query have to go before new ones are
    // appended; this also ends the validity of pointers handed out before.
    buffer.clear();
    ShapeTriangleCollector collector(buffer);
    if (!core->overlapTriangles(bounds, flags, collector)) {
        return false;
    }
    if (collector.lost) {
        // A partial list would read as every triangle there is.
        buffer.clear();
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "PhysicsShape: the triangle indices do not fit in the scene's buffer");
        return false;
    }
    outCount = buffer.count;
    outIndices = buffer.data;
    return true;
}

// ---- debug view ----

namespace {

// Without an SDK root every parameter reads as 0, which makes visualize draw nothing.
float shapeDrawingParameter(uint32_t id) {
    const SdkRoot* root = getSdkCore();
    return root != nullptr ? root->getParameter(id) : 0.0f;
}

// A circle pose whose first two axes are columns first and second of the rotation, at centre.
Matrix3x4 shapeCirclePose(const Matrix3x3& rotation, int first, int second, const Vector3& centre) {
    Vector3 u;
    Vector3 v;
    Vector3 w;
    rotation.columnInto(first, u);
    rotation.columnInto(second, v);
    // The three column numbers add up to 3, so the subtraction finds the remaining one: planes
    // (0,1), (1,2) and (2,0) give 2, 0 and 1. These are cyclic orders, so the circle's frame keeps
    // the handedness of the rotation.
    rotation.columnInto(3 - first - second, w);
    Matrix3x4 pose;
    pose.rotation.setColumn(0, u);
    pose.rotation.setColumn(1, v);
    pose.rotation.setColumn(2, w);
    pose.translation = centre;
    return pose;
}

constexpr uint32_t kShapeSphereSegments = 20;
constexpr uint32_t kShapeSphereColour = 0xFFFF00FFu;
constexpr uint32_t kShapeAxisColours[3] = {0xCF0000u, 0xCF00u, 0xCFu};

} // namespace

void ShapeObject::visualize(RenderBuffer& buffer) const {
    const float scale = shapeDrawingParameter(kSdkParameterVisualizationScale);
    const float axes = shapeDrawingParameter(kSdkParameterShapeAxes);
    const float spheres = shapeDrawingParameter(kSdkParameterShapeSpheres);
    if (axes == 0.0f && spheres == 0.0f) {
        return;
    }
    Matrix3x4 pose;
    commonGetWorldPose(pose);
    if (axes != 0.0f) {
        const float length = axes * scale;
        for (int axis = 0; axis < 3; ++axis) {
            Vector3 direction;
            pose.rotation.columnInto(axis, direction);
            const Vector3 end{pose.translation.x + direction.x * length,
                              pose.translation.y + direction.y * length,
                              pose.translation.z + direction.z * length};
            buffer.addLine(pose.translation, end, kShapeAxisColours[axis]);
        }
    }
    // Here the parameter is only a switch; the radius comes from the core's world sphere. The
    // circles lie in the planes of the shape's axes but are centred on the sphere, which need not
    // be at the pose's origin.
    if (spheres != 0.0f) {
        Sphere sphere;
        core->getWorldSphere(sphere);
        const int planes[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        for (const auto& plane : planes) {
            buffer.addCircle(kShapeSphereSegments,
                             shapeCirclePose(pose.rotation, plane[0], plane[1], sphere.centre),
                             kShapeSphereColour, sphere.radius);
        }
    }
}

void ShapeObject::commonGetWorldPose(Matrix3x4& out) const {
    Matrix3x4 stored;
    corePose(stored);
    if (!ownerIsDynamic()) {
        out = stored;
        return;
    }
    // A dynamic actor's shape stores a relative pose, so the actor's current pose is applied on
    // the left. The result therefore follows the body without the core being rewritten.
    Matrix3x4 actorPose;
    globalPoseOfActor(actorPose);
    composePoses(out, actorPose, stored);
}

void ShapeObject::commonSetLocalPose(const Matrix3x4& pose) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setLocalPose");
    if (!guard.isLocked()) {
        return;
    }
    if (ownerIsDynamic()) {
        setCorePose(pose);
    } else {
        // For a static actor the pose is moved to the world before storing: an unrotated actor at
        // x = 10 and a local x of 1 store x = 11. With a body, 1 itself is stored.
        Matrix3x4 actorPose;
        Matrix3x4 world;
        globalPoseOfActor(actorPose);
        composePoses(world, actorPose, pose);
        setCorePose(world);
    }
    reportPoseChanged();
}

void ShapeObject::commonSetLocalPosition(const Vector3& position) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setLocalPosition");
    if (!guard.isLocked()) {
        return;
    }
    if (ownerIsDynamic()) {
        // Writes the position alone, so the stored orientation is not passed through a matrix and
        // back.
        core->setPosition(position);
    } else {
        Matrix3x4 actorPose;
        Vector3 world;
        globalPoseOfActor(actorPose);
        // The point is rotated as well as moved: for an actor at (10, 0, 0) whose rotation turns x
        // into y, the local point (1, 0, 0) becomes (10, 1, 0).
        actorPose.transformPointInto(position, world);
        core->setPosition(world);
    }
    reportPoseChanged();
}

void ShapeObject::commonSetLocalOrientation(const Matrix3x3& orientation) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setLocalOrientation");
    if (!guard.isLocked()) {
        return;
    }
    Quaternion stored;
    if (ownerIsDynamic()) {
        quaternionFromRotation(stored, orientation);
    } else {
        Matrix3x4 actorPose;
        Matrix3x3 world;
        globalPoseOfActor(actorPose);
        // The actor's rotation stands on the left, the same order as composePoses uses for whole
        // poses. Rotations do not commute in general, so swapping the two would store a different
        // orientation.
        actorPose.rotation.multiplyInto(orientation, world);
        quaternionFromRotation(stored, world);
    }
    core->setOrientation(stored);
    reportPoseChanged();
}

void ShapeObject::commonSetWorldPose(const Matrix3x4& pose) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setWorldPose");
    if (!guard.isLocked()) {
        return;
    }
    if (ownerIsDynamic()) {
        // The inverse of the actor's pose turns world into relative: an unrotated body at x = 10
        // and a requested world x of 12 store x = 2. Storing the world pose directly would apply
        // the body's pose twice on reading.
        Matrix3x4 actorPose;
        Matrix3x4 inverse;
        Matrix3x4 local;
        globalPoseOfActor(actorPose);
        invertPose(inverse, actorPose);
        composePoses(local, inverse, pose);
        setCorePose(local);
    } else {
        setCorePose(pose);
    }
    reportPoseChanged();
}

void ShapeObject::commonSetWorldPosition(const Vector3& position) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setWorldPosition");
    if (!guard.isLocked()) {
        return;
    }
    if (ownerIsDynamic()) {
        // The whole world pose is read and only its translation replaced, so the shape keeps its
        // world orientation. The relative pose is then worked out from both parts, because the
        // actor's rotation affects the stored position too.
        Matrix3x4 world;
        commonGetWorldPose(world);
        world.translation = position;
        Matrix3x4 actorPose;
        Matrix3x4 inverse;
        Matrix3x4 local;
        globalPoseOfActor(actorPose);
        invertPose(inverse, actorPose);
        composePoses(local, inverse, world);
        setCorePose(local);
    } else {
        core->setPosition(position);
    }
    reportPoseChanged();
}

void ShapeObject::commonSetWorldOrientation(const Matrix3x3& orientation) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setWorldOrientation");
    if (!guard.isLocked()) {
        return;
    }
    if (ownerIsDynamic()) {
        // Mirrors the position setter: the rotation is replaced while the world translation read
        // from the core is kept, so the shape turns in place.
        Matrix3x4 world;
        commonGetWorldPose(world);
        world.rotation = orientation;
        Matrix3x4 actorPose;
        Matrix3x4 inverse;
        Matrix3x4 local;
        globalPoseOfActor(actorPose);
        invertPose(inverse, actorPose);
        composePoses(local, inverse, world);
        setCorePose(local);
    } else {
        Quaternion stored;
        quaternionFromRotation(stored, orientation);
        core->setOrientation(stored);
    }
    reportPoseChanged();
}

// ---- the other common operations ----

PhysicsActor* ShapeObject::commonGetActor() const {
    return actor != nullptr ? actor->getActorInterface() : nullptr;
}

void ShapeObject::commonSetGroup(uint16_t group) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setGroup");
    if (!guard.isLocked()) {
        return;
    }
    // Groups index the scene's 32 x 32 pair tables: a larger one would read past them.
    if (group >= kShapeGroupLimit) {
        // Refused before the core is touched, so the old group stays in force and no change is
        // reported. Groups 0 to 31 pass.
        VIREO_REFUSE_ARGUMENT("PhysicsShape::setGroup", "the group must be below 32");
        return;
    }
    core->setShapeGroup(group);
    const int32_t sent = group;
    objectDebuggerLink()->sendInteger(&sent, identity(), false, kShapeParamGroup, kShapeDebugGroupValues);
    markChanged(kShapeChangedGroup);
}

void ShapeObject::commonSetFlag(uint32_t flag, bool value) {
    // Compared as a whole value and not bit by bit, so the second word is used only when this flag
    // is passed alone. This path returns before any change bit is marked.
    if (flag == kShapeFlagSecondWord) {
        // The one flag changed without the scene write lock: a read-modify-write of the second word.
        const uint32_t second = core->getFlags2();
        core->setFlags2(value ? (second | flag) : (second & ~flag));
        return;
    }
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setFlag");
    if (!guard.isLocked()) {
        return;
    }
    // Read before the write below, because the trigger test needs to know the state before the
    // change.
    const uint32_t current = core->getFlags();
    if ((flag & kShapeTriggerBits) != 0) {
        RemoteDebuggerLink* link = objectDebuggerLink();
        // Announced only when no trigger bit was set before, so adding a second trigger flag does
        // not create the companion again.
        if (value && (current & kShapeTriggerBits) == 0) {
            announceTriggerCompanion();
        } else if (!value && (current & kShapeTriggerBits) != 0) {
            link->removeObject(shapeIdentityPlus(identity(), 1), kShapeDebugGroupTrigger);
        }
    }
    // The other bits are kept: clearing 0x8 in 0x9 leaves 0x1, and setting 0x8 in 0x1 gives 0x9.
    core->setFlags(value ? (current | flag) : (current & ~flag));
    markChanged(kShapeChangedFlags);
}

// Returns the masked bit itself and not 0 or 1: with flags 0x9, asking for 0x8 gives 8. Callers
// should test for non-zero.
uint32_t ShapeObject::commonReadFlag(uint32_t flag) const {
    return flag == kShapeFlagSecondWord ? (flag & core->getFlags2()) : (flag & core->getFlags());
}

void ShapeObject::commonSetMaterialIndex(uint16_t index) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setMaterialIndex");
    if (!guard.isLocked()) {
        return;
    }
    core->setMaterialIndex(index);
    const int32_t sent = index;
    objectDebuggerLink()->sendInteger(&sent, identity(), false, kShapeParamMaterial, kShapeDebugGroupValues);
    markChanged(kShapeChangedMaterial);
}

void ShapeObject::commonSetContactTolerance(float tolerance) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setContactTolerance");
    if (!guard.isLocked()) {
        return;
    }
    core->setContactTolerance(tolerance);
    objectDebuggerLink()->sendFloat(&tolerance, identity(), false, kShapeParamSkinWidth,
                                    kShapeDebugGroupValues);
    markChanged(kShapeChangedContactTolerance);
}

void ShapeObject::commonSetSweptMesh(SweptCollisionMesh* mesh) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setSweptMesh");
    if (!guard.isLocked()) {
        return;
    }
    // The old reference is given back before the new one is taken. Setting the mesh that is
    // already held is harmless to its count, for example 3 to 2 and back to 3, as nothing is freed
    // in between.
    if (SweptMeshInternal* held = core->getSweptMesh()) {
        --held->application->referenceCount;
    }
    if (mesh != nullptr) {
        ++mesh->referenceCount;
        // The core receives the mesh's internal part; its application pointer is the way back to
        // the object whose references are counted.
        core->setSweptMesh(&mesh->internal);
    } else {
        core->setSweptMesh(nullptr);
    }
    markChanged(kShapeChangedSweptMesh);
}

SweptCollisionMesh* ShapeObject::commonGetSweptMesh() const {
    SweptMeshInternal* held = core->getSweptMesh();
    return held != nullptr ? held->application : nullptr;
}

// Stored under this object's address, where commonGetName looks it up. The name does not enter the
// core, and no change bit is marked for it.
void ShapeObject::commonSetName(const char* name) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setName");
    if (!guard.isLocked()) {
        return;
    }
    storeName(name);
    objectDebuggerLink()->sendString(name, identity(), false, kShapeParamName, kShapeDebugGroupObject);
}

const char* ShapeObject::commonGetName() const {
    return getObjectName(this);
}

// The mask must point to four readable words, as all four are sent to the debugger.
void ShapeObject::commonSetFilterMask(const uint32_t* mask) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setFilterMask");
    if (!guard.isLocked()) {
        return;
    }
    markChanged(kShapeChangedFilterMask);
    core->setFilterMask(mask);
    RemoteDebuggerLink* link = objectDebuggerLink();
    for (uint32_t i = 0; i < 4; ++i) {
        const int32_t word = shapeWidened(mask[i]);
        link->sendInteger(&word, identity(), false, kShapeParamFilterMask[i], kShapeDebugGroupValues);
    }
}

// Recorded for the scene but not sent to the debugger, which has no parameter declared for this
// word.
void ShapeObject::commonSetAuxiliaryWord(uint32_t word) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsShape::setAuxiliaryWord");
    if (!guard.isLocked()) {
        return;
    }
    markChanged(kShapeChangedAuxiliaryWord);
    core->setAuxiliaryWord(word);
}

} // namespace vireo::physicssdk
