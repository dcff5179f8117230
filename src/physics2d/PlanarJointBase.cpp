/*
 * Manages the life of one Box2D joint per component. Enabling, awaking and changed settings all
 * follow one path: destroy the live joint, check that the entity is active and the component
 * enabled, then call the kind's createJoint, which fills a definition and hands it to
 * createBox2DJoint. That last step resolves both bodies and stores the component in the joint's
 * user data. The anchored base adds two points that are scaled when a definition is filled, since
 * Box2D bodies have no scale.
 */
#include "physics2d/PlanarJointBase.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "physics2d/PlanarRigidBody.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <box2d/b2_body.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <cmath>

namespace vireo {

namespace {

constexpr char kJointConnectedBodyFieldName[] = "connectedRigidBody";
constexpr char kJointConnectedBodyTypeName[] = "ObjectReference<PlanarRigidBody>";
constexpr char kJointCollideConnectedFieldName[] = "collideConnected";
constexpr char kJointAnchorFieldName[] = "anchor";
constexpr char kJointConnectedAnchorFieldName[] = "connectedAnchor";

bool jointEntityActive(Entity* entity) {
    return entity != nullptr && entity->isActiveInHierarchy();
}

PlanarRigidBody* jointOwnRigidBody(Entity* entity) {
    return entity != nullptr
               ? static_cast<PlanarRigidBody*>(entity->findComponentByClassId(PlanarRigidBody::kClassId))
               : nullptr;
}

// Makes the body when it does not exist yet, so a joint can be built before its rigid body has
// made one itself. The result is read again after createBody and may still be null, which
// createBox2DJoint checks.
b2Body* jointBodyOf(PlanarRigidBody* rigidBody) {
    if (rigidBody == nullptr) {
        return nullptr;
    }
    if (rigidBody->getBody() == nullptr) {
        rigidBody->createBody();
    }
    return rigidBody->getBody();
}

bool jointFinite(const Vector2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Without an entity or transform the unit scale leaves an anchor unchanged.
Vector2 jointScaleOf(Entity* entity) {
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        return {1.0f, 1.0f};
    }
    const Vector3 scale = transform->getApproximateWorldScale();
    return {scale.x, scale.y};
}

void jointWarn(const PlanarJointBase& joint, const char* pattern) {
    Entity* entity = joint.getEntity();
    String message;
    formatString(message, pattern, entity != nullptr ? entity->getName() : "");
    VIREO_REPORT(message.c_str(), kDiagnosticWarning, joint.getInstanceId());
}

} // namespace

// Reverses the cast in createBox2DJoint. The pointer was stored as a PlanarJointBase*, so it must
// be read back as exactly that type and cast down afterwards. User data of 0 gives null.
PlanarJointBase* planarJointOfBox2DJoint(const b2Joint* joint) {
    return joint != nullptr
               ? reinterpret_cast<PlanarJointBase*>(const_cast<b2Joint*>(joint)->GetUserData().pointer)
               : nullptr;
}

// ---- PlanarJointBase ----

PlanarJointBase::PlanarJointBase(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode) {
    enabled = true;
    active = false;
}

PlanarJointBase::~PlanarJointBase() {
    // Destroying a b2World also frees its joints, so without a world the pointer is just dropped.
    if (box2DJoint != nullptr && getPlanarB2World() != nullptr) {
        getPlanarB2World()->DestroyJoint(box2DJoint);
    }
    box2DJoint = nullptr;
}

void PlanarJointBase::reset() {
    EnableableComponent::reset();
    connectedRigidBody = ObjectReference();
    collideConnected = false;
}

void PlanarJointBase::recreateWhenActive() {
    // The old joint goes first, even when no new one may be built, so that a component never holds
    // two. Passing false lets the hinge and the slider keep their reference angle.
    destroyJoint(false);
    if (jointEntityActive(getEntity()) && isEnabled()) {
        createJoint();
    }
}

void PlanarJointBase::awake(int32_t mode) {
    EnableableComponent::awake(mode);
    // Other awake modes leave an existing joint as it is.
    if (mode == kAwakeDefault || (mode & kAwakeFieldsCopied) != 0) {
        recreateWhenActive();
    }
}

void PlanarJointBase::onEnable() {
    recreateWhenActive();
}

void PlanarJointBase::onDisable() {
    destroyJoint(false);
}

void PlanarJointBase::onDeactivate(int32_t mode) {
    // The reference angle is forgotten when the component or its entity is being destroyed. After
    // any other deactivation it stays, so a hinge that comes back measures its angle from the same
    // zero.
    destroyJoint(mode == kDeactivateComponentDestroyed || mode == kDeactivateEntityDestroyed);
    disableIfEnabled();
}

// The flag matters to the overrides in the hinge and the slider. They must read the live joint
// before they call this version, because the joint is freed here. Calling it without a joint does
// nothing.
void PlanarJointBase::destroyJoint(bool forgetReference) {
    (void)forgetReference;
    if (box2DJoint == nullptr) {
        return;
    }
    if (b2World* world = getPlanarB2World()) {
        world->DestroyJoint(box2DJoint);
    }
    box2DJoint = nullptr;
}

void PlanarJointBase::recreateJoint(bool forgetReference) {
    destroyJoint(forgetReference);
    if (jointEntityActive(getEntity()) && isEnabled()) {
        createJoint();
    }
}

PlanarRigidBody* PlanarJointBase::getConnectedRigidBody() const {
    return static_cast<PlanarRigidBody*>(connectedRigidBody.resolveChecked(PlanarRigidBody::kClassId));
}

b2Body* PlanarJointBase::getOwnBox2DBody() const {
    return jointBodyOf(jointOwnRigidBody(getEntity()));
}

// A reference that resolves to no rigid body also ends at the ground body; isReadyForCreation
// sorts out beforehand which of those cases may go on.
b2Body* PlanarJointBase::getConnectedBox2DBody() const {
    if (PlanarRigidBody* connected = getConnectedRigidBody()) {
        return jointBodyOf(connected);
    }
    return getPlanarGroundBody();
}

PlanarRigidBody* PlanarJointBase::findOwnRigidBodyOrWarn() const {
    PlanarRigidBody* own = jointOwnRigidBody(getEntity());
    if (own == nullptr) {
        jointWarn(*this, kPlanarJointWithoutBodyWarning);
    }
    return own;
}

bool PlanarJointBase::isReadyForCreation() const {
    if (!jointEntityActive(getEntity()) || getPlanarB2World() == nullptr) {
        return false;
    }
    // Three cases: an id of 0 or one that resolves to nothing counts as unconnected and leads to
    // the ground body; an object that is not a rigid body is refused; a rigid body on an inactive
    // entity is refused too.
    if (connectedRigidBody.instanceId != 0 &&
        ObjectReference::resolve(connectedRigidBody.instanceId) != nullptr) {
        PlanarRigidBody* connected = getConnectedRigidBody();
        if (connected == nullptr || !jointEntityActive(connected->getEntity())) {
            return false;
        }
    }
    // Checked last, so the warning about a missing rigid body is reported just for joints that
    // pass the other tests.
    return findOwnRigidBodyOrWarn() != nullptr;
}

float PlanarJointBase::measureReferenceAngle() const {
    b2Body* a = getOwnBox2DBody();
    b2Body* b = getConnectedBox2DBody();
    // With body A at 0.5 and body B at 0.75 radians this gives 0.25. Used as the reference angle,
    // it makes the current pose the joint's angle 0.
    return (b != nullptr ? b->GetAngle() : 0.0f) - (a != nullptr ? a->GetAngle() : 0.0f);
}

// Each early return leaves box2DJoint as it was, null after a destroyJoint. Kinds that go on to
// adjust the new joint must therefore test the pointer first.
void PlanarJointBase::createBox2DJoint(b2JointDef& definition) {
    b2World* world = getPlanarB2World();
    if (world == nullptr || !jointEntityActive(getEntity())) {
        return;
    }
    b2Body* bodyA = getOwnBox2DBody();
    b2Body* bodyB = getConnectedBox2DBody();
    if (bodyA == nullptr || bodyB == nullptr) {
        return;
    }
    // Box2D asserts that a joint's two bodies differ, so this case has to stop before CreateJoint.
    if (bodyA == bodyB) {
        jointWarn(*this, kPlanarJointSameBodyWarning);
        return;
    }
    definition.bodyA = bodyA;
    definition.bodyB = bodyB;
    definition.collideConnected = collideConnected;
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    box2DJoint = world->CreateJoint(&definition);
    // Sleeping bodies are not solved, so without waking them the new joint would have no effect
    // until something else did. For a static body such as the ground the call does nothing.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
}

void PlanarJointBase::setConnectedRigidBody(int32_t instanceId) {
    connectedRigidBody.instanceId = instanceId;
    // A new partner makes the old reference angle meaningless, so it is dropped and measured
    // again.
    recreateJoint(true);
}

void PlanarJointBase::setCollideConnected(bool value) {
    collideConnected = value;
    // Box2D takes this flag from the definition alone, hence the rebuild. The bodies stay the
    // same, so the reference angle is kept.
    recreateJoint(false);
}

template <typename Kind> void PlanarJointBase::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.transfer(collideConnected, kJointCollideConnectedFieldName);
    // Pads after the one-byte flag, so that the reference starts aligned in the stream.
    kind.align();
    transferObjectReferenceField(kind, connectedRigidBody, kJointConnectedBodyFieldName,
                                 kJointConnectedBodyTypeName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarJointBase, PlanarJointBase::kClassName);

// ---- PlanarAnchoredJointBase ----

void PlanarAnchoredJointBase::reset() {
    PlanarJointBase::reset();
    anchor = {0.0f, 0.0f};
    connectedAnchor = {0.0f, 0.0f};
}

// A NaN or infinite component resets the whole point, not just that component: (NaN, 3) becomes
// (0, 0).
void PlanarAnchoredJointBase::checkConsistency() {
    validateOwnerLink();
    if (!jointFinite(anchor)) {
        anchor = {0.0f, 0.0f};
    }
    if (!jointFinite(connectedAnchor)) {
        connectedAnchor = {0.0f, 0.0f};
    }
}

void PlanarAnchoredJointBase::setAnchor(const Vector2& value) {
    anchor = value;
    // Without a live joint the value is just stored and takes effect at the next createJoint;
    // setting an anchor does not itself bring a joint to life.
    if (box2DJoint != nullptr) {
        recreateJoint(false);
    }
}

void PlanarAnchoredJointBase::setConnectedAnchor(const Vector2& value) {
    connectedAnchor = value;
    if (box2DJoint != nullptr) {
        recreateJoint(false);
    }
}

Vector2 PlanarAnchoredJointBase::scaledAnchor() const {
    const Vector2 scale = jointScaleOf(getEntity());
    // An anchor of (1, 2) under a scale of (3, 0.5) becomes (3, 1). The stored anchor stays
    // unscaled, so a later change of scale shows up when the joint is next built.
    return {anchor.x * scale.x, anchor.y * scale.y};
}

Vector2 PlanarAnchoredJointBase::scaledConnectedAnchor() const {
    PlanarRigidBody* connected = getConnectedRigidBody();
    const Vector2 scale = connected != nullptr ? jointScaleOf(connected->getEntity()) : Vector2{1.0f, 1.0f};
    return {connectedAnchor.x * scale.x, connectedAnchor.y * scale.y};
}

template <typename Kind> void PlanarAnchoredJointBase::transfer(Kind& kind) {
    // Base fields come first. The order is part of the stored layout for the kinds that read
    // members in sequence.
    PlanarJointBase::transfer(kind);
    transferValueField(kind, anchor, kJointAnchorFieldName);
    transferValueField(kind, connectedAnchor, kJointConnectedAnchorFieldName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarAnchoredJointBase, PlanarAnchoredJointBase::kClassName);

// ---- registration ----

void registerPlanarJointBaseClass() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    // An abstract class has no create function, so null is passed; the final true is false for the
    // concrete kinds.
    addClassRecord(PlanarJointBase::kClassId, EnableableComponent::kClassId, PlanarJointBase::kClassName,
                   static_cast<int32_t>(sizeof(PlanarJointBase)), nullptr, true);
}

void registerPlanarAnchoredJointBaseClass() {
    if (findClassRecord(PlanarJointBase::kClassId) == nullptr) {
        registerPlanarJointBaseClass();
    }
    addClassRecord(PlanarAnchoredJointBase::kClassId, PlanarJointBase::kClassId,
                   PlanarAnchoredJointBase::kClassName, static_cast<int32_t>(sizeof(PlanarAnchoredJointBase)),
                   nullptr, true);
}

} // namespace vireo
