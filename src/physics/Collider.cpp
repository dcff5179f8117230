/*
 * Builds, moves and releases the physics SDK shape behind a 3D collider, and keeps it in step with
 * its entity. A kind's buildShape fills a descriptor and hands it to createShape, which picks the
 * rigid body and puts the shape on that body's actor or on a new static actor. Messages enter
 * through the handlers at the top and end in a rebuild, a new pose or a new group. The shape
 * pointer is the shared state, and destroyShape clears it before it releases anything. User data
 * pointers lead back from SDK shapes to colliders and from actors to bodies.
 */
#include "physics/Collider.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsScenes.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkScenes.h"
#include "physics/sdk/SdkShapes.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <limits>

namespace vireo {

using physicssdk::ActorDescriptor;
using physicssdk::Matrix3x4;
using physicssdk::PhysicsActor;
using physicssdk::PhysicsHullMesh;
using physicssdk::PhysicsScene;
using physicssdk::PhysicsShape;
using physicssdk::ShapeDescriptor;

namespace {

// Type-tree node flags of the material and trigger fields.
constexpr uint32_t kColliderSettingMetaFlags = 0x800;
constexpr char kColliderMaterialTypeName[] = "ObjectReference<PhysicsMaterial>";
// The low bound the world bounds of a shape are gathered from.
constexpr float kColliderBoundsLowFill = -physicssdk::kLargeBound;
// Every optional field of a shape's ray hit.
constexpr uint32_t kColliderRaycastAllHints = 0xFFFFFFFFu;
// The one text of a body without an actor and of a refused static actor.
constexpr char kColliderNoActorText[] =
    "The collider's shape has no actor to go onto; the collider has no shape";

int colliderTransformChanged(Object* component, int, MessageData* data) {
    static_cast<Collider*>(component)->onTransformChanged(
        data != nullptr ? static_cast<uint32_t>(data->getInt()) : 0u);
    return 1;
}

// Reads the live shape through getLiveShape and not getShape, so a layer change does not build a
// shape. A collider without one loses nothing, because createShape reads the entity's layer again.
int colliderLayerChanged(Object* component, int, MessageData*) {
    auto* collider = static_cast<Collider*>(component);
    Entity* entity = collider->getEntity();
    if (PhysicsShape* shape = collider->getLiveShape(); shape != nullptr && entity != nullptr) {
        shape->setGroup(static_cast<uint16_t>(entity->getLayer()));
    }
    return 1;
}

int colliderRigidBodyChanged(Object* component, int, MessageData*) {
    auto* collider = static_cast<Collider*>(component);
    if (collider->mayHaveShape()) {
        collider->buildShape(nullptr);
    }
    return 1;
}

bool colliderPoseIsFinite(const Matrix3x4& pose) {
    for (float value : pose.rotation.m) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return std::isfinite(pose.translation.x) && std::isfinite(pose.translation.y) &&
           std::isfinite(pose.translation.z);
}

// Whether trigger shapes carry the extra trigger flag: only while the manager's triggersWithoutFlag64
// setting is 0.
bool colliderTriggersCarryExtraFlag() {
    const PhysicsManager* manager = getPhysicsManager();
    return manager != nullptr && !manager->getTriggersWithoutFlag64();
}

Vector3 colliderRotate(const Quaternion& q, const Vector3& v) {
    return fromSdkVector(toSdkQuaternion(q).rotateVector(toSdkVector(v)));
}

} // namespace

// Gives null both for a null actor and for a static one, whose user data createShape sets to null.
// Callers take that null to mean that the collider has no body.
RigidBody* rigidBodyOfActor(const PhysicsActor* actor) {
    return actor != nullptr ? static_cast<RigidBody*>(actor->userData) : nullptr;
}

PhysicsHit physicsHitFromSweep(const physicssdk::SweepHit& hit, float sweptDistance) {
    PhysicsHit out;
    out.point = fromSdkVector(hit.point);
    out.normal = fromSdkVector(hit.normal);
    out.feature = hit.faceIndex;
    out.distance = hit.fraction * sweptDistance;
    out.collider = hit.hitShape != nullptr ? static_cast<Collider*>(hit.hitShape->userData) : nullptr;
    return out;
}

PhysicsHit physicsHitFromRaycast(const physicssdk::RaycastHit& hit) {
    PhysicsHit out;
    out.point = fromSdkVector(hit.impactPoint);
    out.normal = fromSdkVector(hit.impactNormal);
    out.feature = hit.faceIndex;
    out.distance = hit.distance;
    out.u = hit.u;
    out.v = hit.v;
    const auto* shape = static_cast<const PhysicsShape*>(hit.shape);
    out.collider = shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
    return out;
}

Collider::Collider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

Collider::~Collider() {
    Collider::destroyShape();
}

void Collider::reset() {
    Component::reset();
    material = ObjectReference();
    triggerMode = 0;
    enabled = 1;
}

// The method is const, yet it changes the caller's byte through the reference: a 7 is reported and
// becomes 1, while 0 and 1 return at once.
void Collider::checkStoredSwitch(uint8_t& value, const char* field) const {
    if (value <= 1) {
        return;
    }
    String text;
    text.append("A collider's stored switch '");
    text.append(field);
    text.append("' is neither 0 nor 1; it is read as set");
    VIREO_REPORT(text.c_str(), kDiagnosticError, getInstanceId());
    value = 1;
}

void Collider::validate() {
    validateOwnerLink();
    checkStoredSwitch(triggerMode, "isTrigger");
    checkStoredSwitch(enabled, "enabled");
}

uint32_t Collider::getEntityFlags() const {
    return kEntityFlagReceivesTransformChanges;
}

Transform* Collider::getTransform() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

bool Collider::mayHaveShape() const {
    return enabled != 0 && isOwnerActive();
}

// ---- life cycle ----

void Collider::awake(int32_t mode) {
    Component::awake(mode);
    if (!mayHaveShape()) {
        destroyShape();
        return;
    }
    // A shape that is still live may predate the stored values, so both are sent again. The
    // supportsMaterial test matters because setMaterial reports an error for a kind without
    // material support.
    if (shape != nullptr) {
        if (supportsMaterial()) {
            setMaterial(material);
        }
        setTriggerMode(triggerMode != 0);
    }
    getShape();
}

void Collider::onDeactivate(int32_t mode) {
    (void)mode;
    destroyShape();
}

void Collider::setEnabled(bool value) {
    if ((enabled != 0) == value) {
        return;
    }
    // The new value has to be stored before mayHaveShape reads it. With the old value still in
    // place, switching on would build nothing and switching off would build the shape again.
    enabled = value ? 1 : 0;
    destroyShape();
    if (mayHaveShape()) {
        buildShape(nullptr);
    }
}

void Collider::setTriggerMode(bool value) {
    triggerMode = value ? 1 : 0;
    if (shape == nullptr) {
        return;
    }
    shape->setFlag(physicssdk::kShapeTriggerBits, value);
    shape->setFlag(kShapeFlagTriggerExtra, value && colliderTriggersCarryExtraFlag());
    if (RigidBody* body = getOwningRigidBody()) {
        body->computeMassFromShapes();
    }
}

// ---- the shape ----

RigidBody* Collider::findRigidBody(const RigidBody* excluded) const {
    // A body that is missing, excluded or on an inactive entity counts as absent, so the search
    // goes on to the parents and may end at a body further up.
    const auto bodyOf = [excluded](Entity* entity) -> RigidBody* {
        if (entity == nullptr) {
            return nullptr;
        }
        auto* body = static_cast<RigidBody*>(entity->findComponentDerivedFrom(RigidBody::kClassId));
        return body != nullptr && body != excluded && entity->isActiveInHierarchy() ? body : nullptr;
    };
    if (RigidBody* own = bodyOf(getEntity())) {
        return own;
    }
    Transform* transform = getTransform();
    for (Transform* parent = transform != nullptr ? transform->getParent() : nullptr; parent != nullptr;
         parent = parent->getParent()) {
        if (RigidBody* found = bodyOf(parent->getEntity())) {
            return found;
        }
    }
    return nullptr;
}

// Asks the actor that carries the shape and does not search the hierarchy, so after a parent
// change this can differ from findRigidBody until checkRigidBodyChange has run.
RigidBody* Collider::getOwningRigidBody() const {
    return shape != nullptr ? rigidBodyOfActor(shape->getActor()) : nullptr;
}

PhysicsShape* Collider::getShape() {
    if (shape == nullptr && mayHaveShape()) {
        buildShape(nullptr);
    }
    return shape;
}

void Collider::buildShapeIfActive(RigidBody* excluded) {
    if (mayHaveShape()) {
        buildShape(excluded);
    }
}

// The caller must have cleared the old shape, because the pointer is tested for null at the end to
// learn whether creation worked. The descriptor's own address is passed on, so it must stay alive
// for the whole call. With no main scene or no entity nothing is built or reported.
void Collider::createShape(ShapeDescriptor& descriptor, bool useColliderMaterial, RigidBody* excluded) {
    PhysicsScene* scene = getMainPhysicsScene();
    Entity* entity = getEntity();
    if (scene == nullptr || entity == nullptr) {
        return;
    }
    if (triggerMode != 0) {
        descriptor.flags |= physicssdk::kShapeTriggerBits;
        if (colliderTriggersCarryExtraFlag()) {
            descriptor.flags |= kShapeFlagTriggerExtra;
        }
    }
    RigidBody* body = findRigidBody(excluded);
    descriptor.userData = this;
    if (useColliderMaterial) {
        descriptor.materialIndex = getMaterialIndex();
    }
    descriptor.group = static_cast<uint16_t>(entity->getLayer());
    // Tested before an actor or a swept mesh is made here, so a refusal leaves neither of them to
    // release.
    if (!descriptor.isValid()) {
        VIREO_REPORT("The collider's shape is refused: its sizes are not valid for the physics SDK",
                     kDiagnosticError, getInstanceId());
        return;
    }
    if (body == nullptr) {
        ActorDescriptor actorDescriptor;
        actorDescriptor.userData = nullptr;
        // The actor is made where the shape belongs: a static actor moved later does not carry its shape
        // along in the scene's collision.
        Quaternion rotation;
        Vector3 position;
        getStaticFrame(rotation, position);
        actorDescriptor.worldPose = sdkPoseOf(rotation, position);
        actorDescriptor.shapes.pushBack(&descriptor);
        PhysicsActor* actor = scene->createActor(actorDescriptor);
        if (actor == nullptr || actor->getShapeCount() == 0) {
            // An actor that came without a shape would stay in the scene with nobody holding it,
            // so it is released before the error is reported.
            if (actor != nullptr) {
                scene->releaseActor(actor);
            }
            VIREO_REPORT(kColliderNoActorText, kDiagnosticError, getInstanceId());
            return;
        }
        // Stored first, because updateStaticPose and setMessageInterest both reach the actor
        // through this pointer and do nothing while it is null.
        shape = actor->getShapes()[0];
        updateStaticPose();
        setMessageInterest(entity->getComponentFlags());
        return;
    }
    // Discrete bodies get no swept mesh. The other modes ask the kind for one, and the continuous
    // dynamic mode also sets a shape flag.
    const int32_t mode = body->getSweptCollisionMode();
    if (mode != kSweptCollisionDiscrete) {
        if (mode == kSweptCollisionContinuousDynamic) {
            descriptor.flags |= kShapeFlagSweptDynamic;
        }
        descriptor.sweptMesh = createSweptMesh(kSweptMeshScale);
    }
    body->createActor(true);
    PhysicsActor* actor = body->getActor();
    Transform* own = getTransform();
    Transform* bodyTransform = body->getTransform();
    if (actor == nullptr || own == nullptr || bodyTransform == nullptr) {
        VIREO_REPORT(kColliderNoActorText, kDiagnosticError, getInstanceId());
    } else {
        Matrix3x4 pose;
        if (computeLocalPose(*own, *bodyTransform, pose)) {
            descriptor.localPose = pose;
            shape = actor->createShape(descriptor);
        }
    }
    // A mesh no shape took would stay with the SDK root until it goes.
    if (shape == nullptr && descriptor.sweptMesh != nullptr) {
        releaseEngineSweptMesh(descriptor.sweptMesh);
    }
    // Trigger shapes and the segment collider leave the mass alone. For the others the actor's
    // present mass is passed along, with 0 as the first argument.
    if (actor != nullptr && triggerMode == 0 && getClassId() != kSegmentColliderClassId) {
        actor->computeMassFromShapes(0.0f, actor->getMass());
    }
}

void Collider::destroyShape() {
    if (shape == nullptr) {
        return;
    }
    PhysicsShape* gone = shape;
    shape = nullptr;
    // A main scene released before the collider took its actors and shapes with it.
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr) {
        return;
    }
    // Mesh and actor are read while the shape still exists; after the release below it can no
    // longer be asked.
    PhysicsHullMesh* sweptMesh = gone->getSweptMesh();
    PhysicsActor* actor = gone->getActor();
    // A body's actor may carry other colliders' shapes, so just this one is taken off it. A static
    // actor belongs to this collider alone and goes as a whole, with its shape.
    if (rigidBodyOfActor(actor) != nullptr) {
        actor->releaseShape(*gone);
    } else {
        scene->releaseActor(actor);
    }
    if (sweptMesh != nullptr) {
        releaseEngineSweptMesh(sweptMesh);
    }
}

void Collider::rebuildShape() {
    if (shape != nullptr) {
        destroyShape();
        buildShape(nullptr);
    }
}

// ---- poses ----

bool Collider::relativePose(Transform& body, const Quaternion& frameRotation, const Vector3& framePosition,
                            Matrix3x4& out) {
    Vector3 bodyPosition;
    Quaternion bodyRotation;
    body.getWorldPositionAndRotation(bodyPosition, bodyRotation);
    // For a unit quaternion the conjugate is the inverse, which turns world directions into the
    // body's frame. A body at (10, 0, 0) turned 180 degrees about Y, with the collider's frame at
    // (12, 0, 0), has an offset of (2, 0, 0) and a local position of (-2, 0, 0).
    const Quaternion inverse = conjugateQuaternion(bodyRotation);
    Quaternion relative;
    quaternionMultiply(relative, inverse, frameRotation);
    out = sdkPoseOf(relative, colliderRotate(inverse, framePosition - bodyPosition));
    // The pose is already in out when this test fails, so a caller must go by the return value.
    if (!colliderPoseIsFinite(out)) {
        VIREO_REPORT_ERROR(
            "A collider's pose relative to its rigid body is not finite; the pose is not used");
        return false;
    }
    return true;
}

// A collider on the body's own entity has the identity pose by definition; returning it directly
// keeps rounding errors out and needs no finite test.
bool Collider::computeLocalPose(Transform& own, Transform& body, Matrix3x4& out) const {
    if (&own == &body) {
        out.rotation.setIdentity();
        out.translation.setZero();
        return true;
    }
    Vector3 position;
    Quaternion rotation;
    own.getWorldPositionAndRotation(position, rotation);
    return relativePose(body, rotation, position, out);
}

// Has no shortcut for a collider on the body's own entity, because a centre away from the origin
// shifts the shape there too. Rotation comes from the transform, position from the centre taken
// into world space.
bool Collider::computeCentredLocalPose(Transform& own, Transform& body, const Vector3& centre,
                                       Matrix3x4& out) const {
    return relativePose(body, own.getWorldRotation(), own.transformPointFrom(centre), out);
}

void Collider::setStaticFrame(const Quaternion& rotation, const Vector3& position) {
    // The static actor is the collider's own and carries this one shape at its origin.
    if (shape != nullptr && shape->getActor() != nullptr) {
        shape->getActor()->setWorldPose(sdkPoseOf(rotation, position));
    }
}

void Collider::setStaticPoseWithCentre(const Vector3& centre) {
    if (Transform* transform = getTransform()) {
        setStaticFrame(transform->getWorldRotation(), transform->transformPointFrom(centre));
    }
}

// Identity and the origin are set first, so both outputs are defined even without a transform.
// createShape and updateStaticPose both ask this virtual method, so the first pose and the later
// ones agree.
void Collider::getStaticFrame(Quaternion& rotation, Vector3& position) const {
    rotation = kQuaternionIdentity;
    position = {0.0f, 0.0f, 0.0f};
    if (Transform* transform = getTransform()) {
        transform->getWorldPositionAndRotation(position, rotation);
    }
}

void Collider::updateStaticPose() {
    Quaternion rotation;
    Vector3 position;
    getStaticFrame(rotation, position);
    setStaticFrame(rotation, position);
}

// Compares the body that carries the shape with the one a fresh search finds. Moving a static
// collider between parents without bodies gives null on both sides and no rebuild; moving it under
// an active body rebuilds it there.
void Collider::checkRigidBodyChange(uint32_t flags) {
    if (shape != nullptr && (flags & kColliderChangeParent) != 0 &&
        rigidBodyOfActor(shape->getActor()) != findRigidBody(nullptr)) {
        rebuildShape();
    }
}

void Collider::onTransformChanged(uint32_t flags) {
    // Runs first because it may replace the shape or, if the rebuild fails, leave none; the null
    // test and everything after it must see the result.
    checkRigidBodyChange(flags);
    if (shape == nullptr) {
        return;
    }
    if (RigidBody* body = getOwningRigidBody()) {
        Transform* own = getTransform();
        Transform* bodyTransform = body->getTransform();
        Matrix3x4 pose;
        if (own != nullptr && bodyTransform != nullptr && computeLocalPose(*own, *bodyTransform, pose)) {
            shape->setLocalPose(pose);
        }
        // On the body's own entity a plain move leaves the local pose unchanged, so flags of 0x1
        // skip the mass. Flags of 0x8 (scale) or the setter mark compute it again, as does a
        // change to a collider on a child entity.
        if (body->getEntity() != getEntity() ||
            (flags & (kColliderChangeBySetter | kColliderChangeScale)) != 0) {
            updateBodyMass();
        }
    } else {
        updateStaticPose();
    }
    if ((flags & kColliderChangeScale) != 0) {
        applyScale();
    }
}

// ---- material, mass and swept mesh ----

void Collider::setMaterial(const ObjectReference& reference) {
    // The error does not stop the call: the reference is stored and its index sent to a live shape
    // all the same.
    if (!supportsMaterial()) {
        const ClassRecord* record = findClassRecord(getClassId());
        String text;
        text.append("A physics material cannot be given to a collider of this kind (");
        text.append(record != nullptr ? record->name : kClassName);
        text.append(")");
        VIREO_REPORT(text.c_str(), kDiagnosticError, getInstanceId());
    }
    material = reference;
    if (shape != nullptr) {
        shape->setMaterialIndex(getMaterialIndex());
    }
}

uint16_t Collider::getMaterialIndex() const {
    // A material whose SDK material was never made has no index: the shape takes the default one.
    const PhysicsMaterial* resolved = resolveStored<PhysicsMaterial>(material, this, "material");
    return resolved != nullptr && resolved->getSdkIndex() >= 0 ? resolved->getShapeMaterialIndex()
                                                               : kPhysicsDefaultMaterialIndex;
}

void Collider::updateBodyMass() {
    if (RigidBody* body = getOwningRigidBody()) {
        body->computeMassFromShapes();
    }
}

void Collider::rebuildSweptMesh() {
    // A body found here proves that shape is not null, which the lines below rely on.
    RigidBody* body = getOwningRigidBody();
    if (body == nullptr || body->getSweptCollisionMode() == kSweptCollisionDiscrete) {
        return;
    }
    // The old mesh is read before the swap and released after it, so the shape at no time refers
    // to a released mesh.
    PhysicsHullMesh* old = shape->getSweptMesh();
    shape->setSweptMesh(createSweptMesh(kSweptMeshScale));
    if (old != nullptr) {
        releaseEngineSweptMesh(old);
    }
}

// ---- queries ----

CenterExtentBox Collider::getWorldBounds() const {
    CenterExtentBox box;
    if (shape == nullptr) {
        Transform* transform = getTransform();
        box.center = transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
        box.extent = {0.0f, 0.0f, 0.0f};
        return box;
    }
    physicssdk::MinMaxBox bounds;
    // Starts as an inside-out box, minimum high and maximum low, the usual start for gathering
    // bounds.
    bounds.minimum.setAll(physicssdk::kLargeBound);
    bounds.maximum.setAll(kColliderBoundsLowFill);
    shape->getWorldBounds(bounds);
    // Turns corners into centre and half size: from 1 to 5 along an axis gives centre 3 and extent
    // 2.
    box.center = (fromSdkVector(bounds.minimum) + fromSdkVector(bounds.maximum)) * 0.5f;
    box.extent = (fromSdkVector(bounds.maximum) - fromSdkVector(bounds.minimum)) * 0.5f;
    return box;
}

// With no shape the transform's position is the nearest point: from (0, 3, 0) to a transform at
// the origin the squared distance is 9. With a shape the answer comes from its world box and not
// its exact surface.
void Collider::nearestPointOnBounds(const Vector3& point, Vector3& closest, float& squaredDistance) const {
    squaredDistance = std::numeric_limits<float>::infinity();
    if (shape == nullptr) {
        Transform* transform = getTransform();
        closest = transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
        squaredDistance = sqrLengthVector3(point - closest);
        return;
    }
    closestPointOnBox(point, Collider::getWorldBounds(), closest, squaredDistance);
}

// The caller's hit is written on success and left as it was when the ray misses or no shape
// exists.
bool Collider::raycast(const Vector3& origin, const Vector3& direction, float maximumDistance,
                       PhysicsHit& hit) const {
    const float distance = std::isinf(maximumDistance) ? physicssdk::kLargeBound : maximumDistance;
    if (shape == nullptr) {
        return false;
    }
    const physicssdk::PhysicsRay ray{toSdkVector(origin), toSdkVector(direction)};
    physicssdk::ShapeRaycastHit sdkHit;
    if (!shape->raycast(ray, distance, kColliderRaycastAllHints, sdkHit, false)) {
        return false;
    }
    hit = physicsHitFromRaycast(sdkHit);
    return true;
}

void Collider::setMessageInterest(uint32_t interestBits) {
    if (shape != nullptr && shape->getActor() != nullptr && rigidBodyOfActor(shape->getActor()) == nullptr) {
        shape->getActor()->setActorGroup(actorGroupForMessageInterest(interestBits));
    }
}

// ---- transfers and registration ----

template <typename Kind> void Collider::transfer(Kind& kind) {
    // The order of these steps is the order of the stored data, so changing it would break formats
    // that go by position. Kinds without material support have no material field in their data.
    Component::transfer(kind);
    if (supportsMaterial()) {
        transferObjectReferenceField(kind, material, "material", kColliderMaterialTypeName,
                                     kColliderSettingMetaFlags);
    }
    transferStoredSwitch(kind, triggerMode, "isTrigger", kColliderSettingMetaFlags);
    transferStoredSwitch(kind, enabled, kEnabledFieldName, kEnabledFieldMetaFlags);
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Collider, Collider::kClassName);

void registerColliderClass() {
    addClassRecord(Collider::kClassId, Component::kClassId, Collider::kClassName,
                   static_cast<int32_t>(sizeof(Collider)), nullptr, true);
}

// Each handler is registered with the parameter kind it reads: the transform handler takes the
// change flags as an integer, the other two ignore their data.
void registerColliderMessageHandlers() {
    registerMessageHandler(Collider::kClassId, kTransformChangedMessage, colliderTransformChanged,
                           kMessageParameterInt);
    registerMessageHandler(Collider::kClassId, kLayerOrTagChangedMessage, colliderLayerChanged,
                           kMessageParameterNone);
    registerMessageHandler(Collider::kClassId, kRigidBodyChangedMessage, colliderRigidBodyChanged,
                           kMessageParameterNone);
}

} // namespace vireo
