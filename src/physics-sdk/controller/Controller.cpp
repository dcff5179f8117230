/*
 * Checks controller descriptors, builds the kinematic actor behind a box or capsule controller,
 * and keeps that actor's shape in step with the controller's own size. A derived constructor sets
 * its kind, fills in a scaled shape and hands it with a rotation to the core, which creates the
 * actor in the scene. Repositioning goes through the core, resizing through the actor's first
 * shape, and a move passes a fresh copy of the volume to the core. The constructors check nothing
 * themselves, so a descriptor has to pass isValid before it reaches them.
 */
#include "physics-sdk/controller/Controller.h"

#include "physics-sdk/controller/ControllerManager.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/SceneInterfaces.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// False for NaN and both infinities. It takes a float, so the double position components are
// tested with std::isfinite directly and are not narrowed first.
bool controllerIsFinite(float value) {
    return std::isfinite(value);
}

// Identity rotation, zero mass, inertia and velocities, moved only through its kinematic target.
BodyDescriptor controllerBodyDescriptor() {
    BodyDescriptor body;
    body.massFrame.rotation.setIdentity();
    body.massFrame.translation.setZero();
    body.mass = 0.0f;
    body.flags = kBodyFlagsKinematicMover;
    body.solverPassCount = kControllerBodyIterations;
    return body;
}

// The rotation about x by kUpAxisZTurn: carries the capsule shape's y axis onto the world's z axis.
Matrix3x3 controllerUpAxisZRotation() {
    // The cosine comes out near 0 and the sine near 1, so (0, 1, 0) maps to about (0, 0, 1).
    const float c = std::cos(kUpAxisZTurn);
    const float s = std::sin(kUpAxisZTurn);
    Matrix3x3 rotation;
    rotation.setElements(1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c);
    return rotation;
}

} // namespace

// ---- value types ----

double ExtendedVector3::length() const {
    return std::sqrt(x * x + y * y + z * z);
}

// The bounds are inclusive, so a box contains itself. A NaN in either box fails its comparison and
// makes the result false.
bool ExtendedBox::contains(const ExtendedBox& other) const {
    return minimum.x <= other.minimum.x && minimum.y <= other.minimum.y && minimum.z <= other.minimum.z &&
           other.maximum.x <= maximum.x && other.maximum.y <= maximum.y && other.maximum.z <= maximum.z;
}

// Intervals are closed on each axis, so boxes that merely touch overlap: [0, 1] and [1, 2] pass on
// an axis, [0, 1] and [1.5, 2] do not.
bool ExtendedBox::overlaps(const ExtendedBox& other) const {
    return minimum.x <= other.maximum.x && other.minimum.x <= maximum.x && minimum.y <= other.maximum.y &&
           other.minimum.y <= maximum.y && minimum.z <= other.maximum.z && other.minimum.z <= maximum.z;
}

// ---- descriptors ----

bool ControllerDescriptor::isValid() const {
    if (kind != kControllerKindBox && kind != kControllerKindCapsule) {
        return false;
    }
    // The core's constructor indexes the position with upAxis, so only 0, 1 and 2 may pass.
    if (upAxis > 2 || !std::isfinite(position.x) || !std::isfinite(position.y) ||
        !std::isfinite(position.z)) {
        return false;
    }
    // Written as a negated range test because NaN fails both comparisons and is thereby refused
    // too, without a separate finiteness check.
    if (!(slopeLimit >= 0.0f && slopeLimit <= 1.0f)) {
        return false;
    }
    return controllerIsFinite(skinWidth) && skinWidth >= 0.0f && controllerIsFinite(stepOffset) &&
           stepOffset >= 0.0f;
}

// The kind has to match the type as well, since the manager chooses the descriptor's cast by kind.
bool BoxControllerDescriptor::isValid() const {
    return ControllerDescriptor::isValid() && kind == kControllerKindBox && controllerIsFinite(extents.x) &&
           controllerIsFinite(extents.y) && controllerIsFinite(extents.z) && extents.x > 0.0f &&
           extents.y > 0.0f && extents.z > 0.0f;
}

// A height of 0 is accepted and leaves a sphere of the given radius, while the radius itself must
// be above 0.
bool CapsuleControllerDescriptor::isValid() const {
    return ControllerDescriptor::isValid() && kind == kControllerKindCapsule && controllerIsFinite(radius) &&
           radius > 0.0f && controllerIsFinite(height) && height >= 0.0f && climbingMode < kClimbingModeCount;
}

// ---- core ----

ControllerCore::ControllerCore(const ControllerDescriptor& descriptor, PhysicsScene* sceneIn)
    : interactionMode(descriptor.interactionMode), upAxis(descriptor.upAxis),
      slopeLimit(descriptor.slopeLimit), skinWidth(descriptor.skinWidth), stepOffset(descriptor.stepOffset),
      report(descriptor.report), userData(descriptor.userData), position(descriptor.position),
      filteredPosition(descriptor.position), reportedPosition(descriptor.position),
      filteredUp(descriptor.position[descriptor.upAxis]), scene(sceneIn),
      slopeHandlingOn(descriptor.slopeLimit != 0.0f) {}

// The actor goes back to the scene that created it, so the scene has to outlive the controller.
ControllerCore::~ControllerCore() {
    if (scene != nullptr && m_actor != nullptr) {
        scene->releaseActor(m_actor);
    }
    m_actor = nullptr;
}

// Called from the derived constructors once the shape's size is filled in; flags, group, material
// and tag are overwritten here. The scene receives pointers to the local body descriptor and the
// caller's shape, which both live until createActor returns.
void ControllerCore::createActor(ShapeDescriptor& shape, const Matrix3x3& rotation) {
    shape.flags = kControllerShapeFlags;
    shape.group = 0;
    shape.materialIndex = 0;
    shape.auxiliaryWord = kControllerShapeTag;

    const BodyDescriptor body = controllerBodyDescriptor();
    ActorDescriptor actorDescriptor;
    actorDescriptor.worldPose.rotation = rotation;
    actorDescriptor.worldPose.translation = position.toFloats();
    actorDescriptor.body = &body;
    actorDescriptor.density = kControllerDensity;
    actorDescriptor.shapes.pushBack(&shape);
    // Without a scene the controller still exists but has no actor, which is why the methods using
    // m_actor test it for null.
    m_actor = scene != nullptr ? scene->createActor(actorDescriptor) : nullptr;
}

PhysicsShape* ControllerCore::firstShape() const {
    if (m_actor == nullptr) {
        return nullptr;
    }
    PhysicsShape* const* shapes = m_actor->getShapes();
    return shapes != nullptr ? shapes[0] : nullptr;
}

// Resets the three positions and the filtered up coordinate together, so later smoothing starts at
// the new place and not from the old height. The controller keeps the doubles; the actor gets
// floats.
void ControllerCore::placeAt(const ExtendedVector3& value) {
    position = value;
    filteredPosition = value;
    reportedPosition = value;
    filteredUp = value[upAxis];
    if (m_actor != nullptr) {
        m_actor->moveToPosition(value.toFloats());
    }
}

bool ControllerCore::setCollisionEnabled(bool enabled) {
    if (m_actor == nullptr) {
        return false;
    }
    if (enabled) {
        m_actor->unsetActorFlag(kActorFlagNoCollision);
    } else {
        m_actor->setActorFlag(kActorFlagNoCollision);
    }
    return true;
}

// ---- box controller ----

BoxController::BoxController(const BoxControllerDescriptor& descriptor, PhysicsScene* sceneIn)
    : ControllerCore(descriptor, sceneIn), m_extents(descriptor.extents) {
    // The core starts with an unset kind, and the manager's destroyController picks the type to
    // delete from this value.
    kind = kControllerKindBox;
    BoxShapeDescriptor shape;
    // Only the actor's shape shrinks; m_extents keeps the full size for the sweeps and bounds. A
    // half extent of 0.5 gives a shape dimension of 0.4.
    m_extents.scaledInto(shape.dimensions, kControllerSkinFactor);
    Matrix3x3 rotation;
    rotation.setIdentity();
    createActor(shape, rotation);
}

void BoxController::move(const Vector3& displacement, uint32_t activeGroups, float minimumDistance,
                         uint32_t& flagsOut, float sharpness, const uint32_t* groupsMask) {
    // The volume is a local copy, so changes made to it during the move leave the controller's
    // size alone. The qualified call is needed because this class's move hides the core's.
    ControllerVolume moving = volume();
    ControllerCore::move(moving, displacement, activeGroups, minimumDistance, flagsOut, sharpness,
                         groupsMask);
}

bool BoxController::setPosition(const ExtendedVector3& value) {
    placeAt(value);
    return true;
}

bool BoxController::worldBounds(ExtendedBox& out) const {
    out.minimum = {position.x - m_extents.x, position.y - m_extents.y, position.z - m_extents.z};
    out.maximum = {position.x + m_extents.x, position.y + m_extents.y, position.z + m_extents.z};
    return true;
}

ControllerVolume BoxController::volume() const {
    ControllerVolume out;
    out.position = position;
    out.kind = kVolumeBox;
    out.halfExtents = m_extents;
    return out;
}

bool BoxController::setExtents(const Vector3& extents) {
    m_extents = extents;
    // Without an actor the new size is still stored, and volume() and worldBounds() use it.
    if (PhysicsShape* shape = firstShape()) {
        Vector3 scaled;
        shape->setBoxDimensions(extents.scaledInto(scaled, kControllerSkinFactor));
    }
    return true;
}

// ---- capsule controller ----

CapsuleController::CapsuleController(const CapsuleControllerDescriptor& descriptor, PhysicsScene* sceneIn)
    : ControllerCore(descriptor, sceneIn), m_radius(descriptor.radius), m_height(descriptor.height),
      m_climbingMode(descriptor.climbingMode) {
    kind = kControllerKindCapsule;
    CapsuleShapeDescriptor shape;
    // Both sizes shrink by the same factor, so the proportions hold: radius 0.3 and height 1.0
    // become 0.24 and 0.8, and the total length 1.6 becomes 1.28.
    shape.radius = m_radius * kControllerSkinFactor;
    shape.height = m_height * kControllerSkinFactor;
    Matrix3x3 rotation;
    if (upAxis == 2) {
        rotation = controllerUpAxisZRotation();
    } else {
        rotation.setIdentity();
    }
    createActor(shape, rotation);
}

void CapsuleController::move(const Vector3& displacement, uint32_t activeGroups, float minimumDistance,
                             uint32_t& flagsOut, float sharpness, const uint32_t* groupsMask) {
    ControllerVolume moving = volume();
    ControllerCore::move(moving, displacement, activeGroups, minimumDistance, flagsOut, sharpness,
                         groupsMask);
}

bool CapsuleController::setPosition(const ExtendedVector3& value) {
    placeAt(value);
    return true;
}

bool CapsuleController::worldBounds(ExtendedBox& out) const {
    const double r = m_radius;
    // The height spans the distance between the cap centres and each cap adds a radius: radius 0.3
    // and height 1.0 reach 0.8 from the centre.
    const double along = r + m_height * 0.5;
    out.minimum = {position.x - r, position.y - along, position.z - r};
    out.maximum = {position.x + r, position.y + along, position.z + r};
    return true;
}

ControllerVolume CapsuleController::volume() const {
    ControllerVolume out;
    out.position = position;
    out.kind = kVolumeCapsule;
    out.radius = m_radius;
    out.height = m_height;
    return out;
}

// The stored height stays as it is, so the capsule's total length changes by twice the radius
// difference.
bool CapsuleController::setRadius(float radius) {
    m_radius = radius;
    if (PhysicsShape* shape = firstShape()) {
        shape->setCapsuleRadius(radius * kControllerSkinFactor);
    }
    return true;
}

bool CapsuleController::setHeight(float height) {
    m_height = height;
    if (PhysicsShape* shape = firstShape()) {
        shape->setCapsuleHeight(height * kControllerSkinFactor);
    }
    return true;
}

bool CapsuleController::setClimbingMode(uint32_t mode) {
    // A refused mode leaves the present one in place; the bound is the one isValid applies.
    if (mode >= kClimbingModeCount) {
        return false;
    }
    m_climbingMode = mode;
    return true;
}

} // namespace vireo::physicssdk
