/*
 * Creates, resizes, measures, mirrors and destroys plane, sphere, box and capsule shape objects.
 * Creation has two stages: construction allocates the object and declares its parameters to a
 * connected debugger as zeros, then initialisation attaches the core and owner, loads the
 * descriptor and sends the real values. The sizes live in the core, so descriptors, mass
 * properties and world queries read them from there and need it attached. The setters share one
 * order: take the write guard, change the core, send the new value to the debugger, mark the
 * geometry as changed.
 */
#include "physics-sdk/objects/PrimitiveShapes.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"

#include <new>

namespace vireo::physicssdk {
namespace {

// The Text names go out once, when an object is announced; the Param names label its values. A
// setter and its kind's mirrorKind must use the same Param constant, so that an update goes out
// under the name that was declared.
constexpr const char* kPrimitiveTextPlane = "plane";
constexpr const char* kPrimitiveTextSphere = "sphere";
constexpr const char* kPrimitiveTextBox = "box";
constexpr const char* kPrimitiveTextCapsule = "capsule";
constexpr const char* kPrimitiveParamPlane = "plane";
constexpr const char* kPrimitiveParamRadius = "radius";
constexpr const char* kPrimitiveParamHeight = "height";
constexpr const char* kPrimitiveParamDimensions = "dimensions";
// The capsule's mass is a cylinder's along its local y axis.
constexpr uint32_t kPrimitiveCapsuleAxis = 1;

void primitiveAnnounce(const ShapeObject& shape, uint32_t typeCode, const char* text) {
    // The identity given here is the one the later value sends repeat, which is how they refer to
    // this object.
    objectDebuggerLink()->createObject(shape.identity(), typeCode, text, kShapeDebugGroupObject);
}

void primitiveSendFloat(const ShapeObject& shape, float value, bool declare, const char* name) {
    // A declaration carries 0 whatever the caller passes: a value of 2.5 with declare set is sent
    // as 0, and the real value follows in a later call with declare false.
    const float sent = declare ? 0.0f : value;
    objectDebuggerLink()->sendFloat(&sent, shape.identity(), declare, name, kShapeDebugGroupObject);
}

template <class Shape> Shape* primitiveConstruct(int32_t tag) {
    // The kind's constructor runs as part of this, so the debugger announcement is made before any
    // core exists.
    auto* made = sdkNew<Shape>(tag);
    if (made == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "createPrimitiveShape: the shape object cannot be allocated");
        return nullptr;
    }
    return made;
}

// Each kind's part of the initialisation: the interface's name and the kind's parameters.
template <class Shape>
PhysicsShape* primitiveInitialise(Shape* shape, const ShapeDescriptor& descriptor, ShapeCoreInterface* core,
                                  ShapeOwnerActor* owner) {
    if (shape == nullptr) {
        return nullptr;
    }
    // The core must be in place before the mirrorKind call below, which sends zeros for as long as
    // the core is null.
    shape->attachCore(core);
    shape->setActor(owner);
    shape->initFromDescriptor(descriptor, &shape->userData);
    // The object has both a PhysicsShape and a ShapeObject part, whose addresses can differ; the
    // cast settles that the name goes with the PhysicsShape pointer.
    setObjectName(static_cast<PhysicsShape*>(shape), descriptor.name);
    if (objectDebuggerLink()->isConnected()) {
        // Neither announces nor declares, since the constructor did both: this pass replaces its
        // zeros with the values now in the core.
        shape->mirrorKind(false, false);
    }
    // The core holds the descriptor's swept mesh: the shape's hold on it, given back at release.
    if (descriptor.sweptMesh != nullptr) {
        // Counted only after the null test at the top, so a failed allocation leaves the mesh's
        // count as it was.
        ++descriptor.sweptMesh->referenceCount;
    }
    return shape;
}

template <class Shape> void primitiveDestroy(Shape* shape) {
    // Called with the concrete class, so sdkDelete gets the same pointer type that sdkNew returned
    // in primitiveConstruct and not one of the bases.
    sdkDelete(shape);
}

} // namespace

// ---- plane ----

PlaneShapeImpl::PlaneShapeImpl() {
    // Inside the constructor the virtual call runs this class's own mirrorKind. No core is
    // attached yet, so the parameters can only be declared as zeros.
    mirrorKind(true, true);
}

void PlaneShapeImpl::setPlane(const Vector3& normal, float d) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsPlaneShape::setPlane");
    // Without the lock the setter leaves the core, the debugger and the change mark alone, so the
    // three cannot drift apart.
    if (!guard.isLocked()) {
        return;
    }
    // The distance changes sign on its way into the core: normal (0, 1, 0) with d = 3 is stored as
    // -3 and sent as (0, 1, 0, -3), and getPlane turns it back to 3. The normal is passed on as
    // given, with no normalising here.
    core->setPlane(normal, -d);
    const float sent[4] = {normal.x, normal.y, normal.z, -d};
    objectDebuggerLink()->sendFourFloats(sent, identity(), false, kPrimitiveParamPlane,
                                         kShapeDebugGroupObject);
    markChanged(kShapeChangedGeometry);
}

Plane PlaneShapeImpl::getPlane() const {
    Plane plane;
    float negated = 0.0f;
    core->getPlane(plane.normal, negated);
    plane.d = -negated;
    return plane;
}

void PlaneShapeImpl::writeDescriptor(PlaneShapeDescriptor& out) const {
    // Goes through getPlane rather than the core, so the descriptor gets d with the caller's sign
    // and can be used to create the same plane again.
    const Plane plane = getPlane();
    out.normal = plane.normal;
    out.d = plane.d;
    ShapeObject::writeDescriptor(out, userData);
}

// The output is reset even though the result is false, so a caller never finds values from an
// earlier shape in it.
bool PlaneShapeImpl::computeMassProperties(ShapeMassProperties& out) const {
    // A plane bounds no volume: it adds nothing to its actor's mass.
    out = ShapeMassProperties();
    return false;
}

void PlaneShapeImpl::mirrorKind(bool announce, bool declare) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (announce) {
        primitiveAnnounce(*this, kShapeDebugTypePlane, kPrimitiveTextPlane);
    }
    float sent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!declare && core != nullptr) {
        Vector3 normal;
        // Reads the core's negated distance straight into the fourth value, with no sign change,
        // so the debugger gets the same form as from setPlane.
        core->getPlane(normal, sent[3]);
        sent[0] = normal.x;
        sent[1] = normal.y;
        sent[2] = normal.z;
    }
    link->sendFourFloats(sent, identity(), declare, kPrimitiveParamPlane, kShapeDebugGroupObject);
}

// ---- sphere ----

SphereShapeImpl::SphereShapeImpl() {
    mirrorKind(true, true);
}

void SphereShapeImpl::setRadius(float radius) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsSphereShape::setRadius");
    if (!guard.isLocked()) {
        return;
    }
    core->setRadius(radius);
    objectDebuggerLink()->sendFloat(&radius, identity(), false, kPrimitiveParamRadius,
                                    kShapeDebugGroupObject);
    markChanged(kShapeChangedGeometry);
}

void SphereShapeImpl::writeDescriptor(SphereShapeDescriptor& out) const {
    out.radius = core->getRadius();
    ShapeObject::writeDescriptor(out, userData);
}

bool SphereShapeImpl::computeMassProperties(ShapeMassProperties& out) const {
    Matrix3x4 local;
    // The pose is the one relative to the actor, not the world pose, so the result does not change
    // as the actor moves.
    commonGetLocalPose(local);
    out = ShapeMassProperties::solidSphere(core->getRadius(), local);
    return true;
}

void SphereShapeImpl::mirrorKind(bool announce, bool declare) const {
    if (!objectDebuggerLink()->isConnected()) {
        return;
    }
    if (announce) {
        primitiveAnnounce(*this, kShapeDebugTypeSphere, kPrimitiveTextSphere);
    }
    // The core is tested even though a declaration ignores the value: the argument is evaluated
    // before the call, and in the constructor the core is still null.
    primitiveSendFloat(*this, core != nullptr ? core->getRadius() : 0.0f, declare, kPrimitiveParamRadius);
}

void SphereShapeImpl::worldSphere(Vector3& centre, float& radius) const {
    // Unpacks the core's sphere into separate values; it is the same query as getWorldSphere.
    Sphere sphere;
    core->getWorldSphere(sphere);
    centre = sphere.centre;
    radius = sphere.radius;
}

// ---- box ----

BoxShapeImpl::BoxShapeImpl() {
    mirrorKind(true, true);
}

void BoxShapeImpl::setDimensions(const Vector3& halfExtents) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsBoxShape::setDimensions");
    if (!guard.isLocked()) {
        return;
    }
    // The dimensions are half extents throughout this class: (1, 2, 3) means a box of 2 by 4 by 6.
    core->setDimensions(halfExtents);
    objectDebuggerLink()->sendVector(&halfExtents, identity(), false, kPrimitiveParamDimensions,
                                     kShapeDebugGroupObject);
    markChanged(kShapeChangedGeometry);
}

void BoxShapeImpl::getWorldOBB(OrientedBox& out) const {
    Matrix3x4 local;
    Matrix3x4 actorPose;
    Matrix3x4 world;
    commonGetLocalPose(local);
    globalPoseOfActor(actorPose);
    // The actor's pose is the outer one and the local pose the inner one; swapping them would
    // misplace the box as soon as the actor is rotated. Without rotations, an actor at (10, 0, 0)
    // and a local offset of (0, 2, 0) put the centre at (10, 2, 0).
    composePoses(world, actorPose, local);
    Vector3 extents;
    core->getDimensions(extents);
    out.set(world.translation, extents, world.rotation);
}

void BoxShapeImpl::writeDescriptor(BoxShapeDescriptor& out) const {
    core->getDimensions(out.dimensions);
    ShapeObject::writeDescriptor(out, userData);
}

bool BoxShapeImpl::computeMassProperties(ShapeMassProperties& out) const {
    Matrix3x4 local;
    Vector3 halfExtents;
    commonGetLocalPose(local);
    // The half extents go to solidBox as the core holds them, so they must not be doubled first.
    core->getDimensions(halfExtents);
    out = ShapeMassProperties::solidBox(halfExtents, local);
    return true;
}

void BoxShapeImpl::mirrorKind(bool announce, bool declare) const {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (announce) {
        primitiveAnnounce(*this, kShapeDebugTypeBox, kPrimitiveTextBox);
    }
    Vector3 sent{0.0f, 0.0f, 0.0f};
    // With no core, or for a declaration, the zeros above are what is sent.
    if (!declare && core != nullptr) {
        core->getDimensions(sent);
    }
    link->sendVector(&sent, identity(), declare, kPrimitiveParamDimensions, kShapeDebugGroupObject);
}

// ---- capsule ----

CapsuleShapeImpl::CapsuleShapeImpl() {
    mirrorKind(true, true);
}

void CapsuleShapeImpl::setDimensions(float radius, float height) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCapsuleShape::setDimensions");
    if (!guard.isLocked()) {
        return;
    }
    // Both sizes change under one guard and with one change mark at the end; calling setRadius and
    // then setHeight would lock and mark twice.
    core->setRadius(radius);
    core->setHeight(height);
    RemoteDebuggerLink* link = objectDebuggerLink();
    link->sendFloat(&radius, identity(), false, kPrimitiveParamRadius, kShapeDebugGroupObject);
    link->sendFloat(&height, identity(), false, kPrimitiveParamHeight, kShapeDebugGroupObject);
    markChanged(kShapeChangedGeometry);
}

void CapsuleShapeImpl::setRadius(float radius) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCapsuleShape::setRadius");
    if (!guard.isLocked()) {
        return;
    }
    // The height stays as it is, so the capsule's overall length changes along with its radius.
    core->setRadius(radius);
    objectDebuggerLink()->sendFloat(&radius, identity(), false, kPrimitiveParamRadius,
                                    kShapeDebugGroupObject);
    markChanged(kShapeChangedGeometry);
}

void CapsuleShapeImpl::setHeight(float height) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsCapsuleShape::setHeight");
    if (!guard.isLocked()) {
        return;
    }
    core->setHeight(height);
    objectDebuggerLink()->sendFloat(&height, identity(), false, kPrimitiveParamHeight,
                                    kShapeDebugGroupObject);
    markChanged(kShapeChangedGeometry);
}

void CapsuleShapeImpl::writeDescriptor(CapsuleShapeDescriptor& out) const {
    out.radius = core->getRadius();
    out.height = core->getHeight();
    // The flags are read back from the core like the sizes, so the descriptor describes the whole
    // capsule and not just its measurements.
    out.capsuleFlags = core->getCapsuleFlags();
    ShapeObject::writeDescriptor(out, userData);
}

bool CapsuleShapeImpl::computeMassProperties(ShapeMassProperties& out) const {
    Matrix3x4 local;
    commonGetLocalPose(local);
    const float radius = core->getRadius();
    // The third argument is half the capsule's full length, rounded ends included: radius 0.5 and
    // height 2 give 0.5 + 1 = 1.5. The cylinder therefore reaches as far as the capsule's tips.
    out = ShapeMassProperties::solidCylinder(kPrimitiveCapsuleAxis, radius, radius + 0.5f * core->getHeight(),
                                             local);
    return true;
}

void CapsuleShapeImpl::mirrorKind(bool announce, bool declare) const {
    if (!objectDebuggerLink()->isConnected()) {
        return;
    }
    if (announce) {
        primitiveAnnounce(*this, kShapeDebugTypeCapsule, kPrimitiveTextCapsule);
    }
    // Radius and height are separate debugger parameters, each sent under its own name, which lets
    // setRadius and setHeight update one without the other.
    primitiveSendFloat(*this, core != nullptr ? core->getRadius() : 0.0f, declare, kPrimitiveParamRadius);
    primitiveSendFloat(*this, core != nullptr ? core->getHeight() : 0.0f, declare, kPrimitiveParamHeight);
}

void CapsuleShapeImpl::worldCapsule(Vector3& start, Vector3& end, float& radius) const {
    Capsule capsule;
    core->getWorldCapsule(capsule);
    // The two points are the ends of the inner segment; the surface lies a radius beyond them.
    start = capsule.segment.first;
    end = capsule.segment.second;
    radius = capsule.radius;
}

// ---- creation and release ----

ShapeObject* constructPrimitiveShape(int32_t kind) {
    // The object returned has no core yet, and its getters would dereference a null pointer;
    // initialisePrimitiveShape has to run before it is used. An unknown kind gives null without a
    // report, while a failed allocation is reported by primitiveConstruct.
    switch (kind) {
    case kShapePlane:
        return primitiveConstruct<PlaneShapeImpl>(kPhysicsTagPlaneShape);
    case kShapeSphere:
        return primitiveConstruct<SphereShapeImpl>(kPhysicsTagSphereShape);
    case kShapeBox:
        return primitiveConstruct<BoxShapeImpl>(kPhysicsTagBoxShape);
    case kShapeCapsule:
        return primitiveConstruct<CapsuleShapeImpl>(kPhysicsTagCapsuleShape);
    default:
        return nullptr;
    }
}

PhysicsShape* initialisePrimitiveShape(ShapeObject* object, const ShapeDescriptor& descriptor,
                                       ShapeCoreInterface* core, ShapeOwnerActor* owner) {
    // The object's real class picks the branch, not descriptor.type. A null object needs no test
    // of its own: dynamic_cast of null gives null, so each branch is passed over and the result is
    // null.
    PhysicsShape* shape = object != nullptr ? &object->getShapeInterface() : nullptr;
    if (auto* plane = dynamic_cast<PlaneShapeImpl*>(shape)) {
        return primitiveInitialise(plane, descriptor, core, owner);
    }
    if (auto* sphere = dynamic_cast<SphereShapeImpl*>(shape)) {
        return primitiveInitialise(sphere, descriptor, core, owner);
    }
    if (auto* box = dynamic_cast<BoxShapeImpl*>(shape)) {
        return primitiveInitialise(box, descriptor, core, owner);
    }
    if (auto* capsule = dynamic_cast<CapsuleShapeImpl*>(shape)) {
        return primitiveInitialise(capsule, descriptor, core, owner);
    }
    return nullptr;
}

PhysicsShape* createPrimitiveShape(const ShapeDescriptor& descriptor, ShapeCoreInterface* core,
                                   ShapeOwnerActor* owner) {
    // The checks all come before the allocation, so a refused call has nothing to free and has not
    // announced a shape to the debugger.
    if (!descriptor.isValid()) {
        reportRefusedArgument("createPrimitiveShape", "the shape descriptor is invalid", __FILE__, __LINE__);
        return nullptr;
    }
    if (core == nullptr) {
        reportRefusedArgument("createPrimitiveShape", "the shape has no core", __FILE__, __LINE__);
        return nullptr;
    }
    // The range test relies on the primitive kinds having consecutive numbers from plane to
    // capsule. A kind added between them also needs a case in constructPrimitiveShape and a branch
    // in the functions that cast.
    if (descriptor.type < kShapePlane || descriptor.type > kShapeCapsule) {
        reportRefusedArgument("createPrimitiveShape", "the descriptor is not of a primitive kind", __FILE__,
                              __LINE__);
        return nullptr;
    }
    // A failed allocation passes through as a null object and comes back as null, having been
    // reported already.
    return initialisePrimitiveShape(constructPrimitiveShape(descriptor.type), descriptor, core, owner);
}

ShapeObject* shapeObjectOf(PhysicsShape* shape) {
    // A dynamic_cast can cross from the interface part of the object to its common part, which a
    // static_cast between unrelated bases cannot.
    return dynamic_cast<ShapeObject*>(shape);
}

void releasePrimitiveShape(PhysicsShape* shape) {
    // The casts recover the concrete class that primitiveDestroy needs. Null, or a shape of
    // another kind, matches no branch and is left untouched.
    if (auto* plane = dynamic_cast<PlaneShapeImpl*>(shape)) {
        primitiveDestroy(plane);
    } else if (auto* sphere = dynamic_cast<SphereShapeImpl*>(shape)) {
        primitiveDestroy(sphere);
    } else if (auto* box = dynamic_cast<BoxShapeImpl*>(shape)) {
        primitiveDestroy(box);
    } else if (auto* capsule = dynamic_cast<CapsuleShapeImpl*>(shape)) {
        primitiveDestroy(capsule);
    }
}

} // namespace vireo::physicssdk
