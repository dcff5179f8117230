/*
 * Ties the rigid body on the joint's own entity to another body, or to the world, through one SDK
 * joint in the main physics scene. A build goes through beginCreateOrUpdate, fillDescriptor and
 * loadOrCreate in that order, passing one descriptor along: it is read from the live joint if
 * there is one, completed, then applied or used to create a joint. Frame changes take the shorter
 * path from beginFrameUpdate to finishFrameUpdate. The joint pointer is kept beside the scene that
 * made it, because a released scene takes its joints along. A process-wide list of joints lets a
 * body's actor drop the joints that hold it and have them rebuilt later.
 */
#include "physics/Joint.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "core/strings/StringUtilities.h"
#include "gfx/mesh/EntityBounds.h"
#include "math/Bounds.h"
#include "math/Rotation.h"
#include "math/VectorSteering.h"
#include "physics/PhysicsScenes.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/SdkJoints.h"
#include "physics/sdk/SdkScenes.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

using physicssdk::JointDescriptor;
using physicssdk::PhysicsActor;
using physicssdk::PhysicsJoint;
using physicssdk::PhysicsScene;

namespace {

// Type-tree node flags of the head fields.
constexpr uint32_t kJointHeadMetaFlags = 0x800;
constexpr char kJointOtherBodyTypeName[] = "ObjectReference<RigidBody>";
// Used both as the stored field's name and as the name given when the reference is resolved;
// changing it changes the stored layout's field name.
constexpr char kJointOtherBodyField[] = "otherBody";

constexpr double kJointPi = 3.14159265358979323846;
constexpr double kJointDegreesPerTurn = 360.0;

// The process-wide list of live joints, made an empty list on first use.
ListNode& jointRegistry() {
    // A function-local static exists by the first call, so a joint constructed during static
    // initialisation still finds a usable list.
    static ListNode head;
    if (!head.isLinked()) {
        head.initAsHead();
    }
    return head;
}

// +infinity becomes the SDK's bound for "no limit".
float jointSdkThreshold(float value) {
    return value == kJointUnbreakable ? physicssdk::kLargeBound : value;
}

bool jointFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The world point as a body's local point: the offset from its world position turned back by its world
// rotation, without scale (the actor's frame).
Vector3 jointWorldPointToBodyLocal(Transform& transform, const Vector3& worldPoint) {
    // For an unrotated body at (2, 0, 0), the world point (5, 1, 0) becomes (3, 1, 0).
    return transform.inverseTransformDirection(worldPoint - transform.getWorldPosition());
}

// Null for a component that has no entity, so callers must test the result.
Transform* jointTransformOf(const Component& component) {
    Entity* entity = component.getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

} // namespace

// Computed in double and narrowed once at the end: 90 degrees is 0.25 turns, times 2 pi gives
// about 1.5708.
float jointDegreesToRadians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) / kJointDegreesPerTurn * 2.0 * kJointPi);
}

// The inverse by way of turns: pi x 0.5 / pi is 0.5 turns, which is 180 degrees.
float jointRadiansToDegrees(float radians) {
    return static_cast<float>(static_cast<double>(radians) * 0.5 / kJointPi * kJointDegreesPerTurn);
}

// Works because fillDescriptor stores the Joint in the descriptor's userData; null in gives null
// out.
Joint* jointOfSdkJoint(const PhysicsJoint* joint) {
    return joint != nullptr ? static_cast<Joint*>(joint->userData) : nullptr;
}

// ---- life cycle ----

Joint::Joint(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {
    // The owner is set before linking, since the list walks go from a node to its joint without
    // testing for null. The joint stays listed for its whole life, whether or not it has an SDK
    // joint.
    registryLink.owner = this;
    registryLink.insertAfter(jointRegistry());
}

Joint::~Joint() {
    // The SDK joint carries this object's address as userData, so it has to go before the object
    // does.
    releaseJoint();
    registryLink.unlink();
}

void Joint::reset() {
    Component::reset();
    anchor = {0.0f, 0.0f, 0.0f};
    if (Entity* entity = getEntity()) {
        CenterExtentBox bounds;
        if (computeEntityWorldBounds(*entity, bounds)) {
            anchor = {0.0f, bounds.center.y + bounds.extent.y, 0.0f};
        }
    }
    otherAnchor = {0.0f, 0.0f, 0.0f};
    deriveOtherAnchor = 1;
    axis = {1.0f, 0.0f, 0.0f};
}

void Joint::validate() {
    validateOwnerLink();
    Entity* entity = getEntity();
    RigidBody* own = entity != nullptr
                         ? static_cast<RigidBody*>(entity->findComponentDerivedFrom(RigidBody::kClassId))
                         : nullptr;
    // A joint needs two different sides. A reference to the joint's own body is cleared, which
    // leaves the joint held against the world.
    if (own != nullptr && getOtherBody() == own) {
        otherBody = ObjectReference();
    }
    const struct {
        Vector3* value;
        Vector3 fallback;
    } vectors[] = {
        {&anchor, {0.0f, 0.0f, 0.0f}}, {&otherAnchor, {0.0f, 0.0f, 0.0f}}, {&axis, {1.0f, 0.0f, 0.0f}}};
    // Runs before the axis length test below: a NaN length compares false with the epsilon, so a
    // NaN axis would pass that test.
    for (const auto& entry : vectors) {
        if (!jointFinite(*entry.value)) {
            VIREO_REPORT("A joint's stored anchor or axis is not finite; it takes its default",
                         kDiagnosticError, getInstanceId());
            *entry.value = entry.fallback;
        }
    }
    // A zero axis has no direction: the frames would turn it into the x axis (a door on its side) unseen.
    if (sqrLengthVector3(axis) < kLengthEpsilon) {
        String text;
        formatString(text,
                     "A joint's stored axis (%g, %g, %g) has no direction; the x axis (1, 0, 0) is used",
                     double(axis.x), double(axis.y), double(axis.z));
        reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, getInstanceId(), 0);
        axis = {1.0f, 0.0f, 0.0f};
    }
    for (float* threshold : {&breakingForce, &breakingTorque}) {
        // Written as a negated comparison so that NaN is caught too, as NaN >= 0 is false. Both -1
        // and NaN become unbreakable, while 0 is kept as a real limit.
        if (!(*threshold >= 0.0f)) {
            VIREO_REPORT("A joint's stored breaking force or torque is negative or not a number; the joint "
                         "does not break",
                         kDiagnosticError, getInstanceId());
            *threshold = kJointUnbreakable;
        }
    }
    for (uint8_t* flag : {&deriveOtherAnchor, &bodiesCollide}) {
        // The flags are bytes, so stored data can hold other values; 7, for example, becomes 1.
        if (*flag > 1) {
            VIREO_REPORT("A joint's stored switch is neither 0 nor 1; it is read as set", kDiagnosticError,
                         getInstanceId());
            *flag = 1;
        }
    }
}

void Joint::awake(int32_t mode) {
    Component::awake(mode);
    // An awake on an inactive owner drops any joint still held, so calling this again after a
    // state change brings the joint in line with the owner.
    if (isOwnerActive()) {
        createOrUpdateJoint();
    } else {
        releaseJoint();
    }
}

void Joint::onDeactivate(int32_t mode) {
    (void)mode;
    releaseJoint();
}

// May be called at any time, also twice, since both pointers are cleared at the end. It leaves
// waitingForBody alone, so a release on its own does not ask for a rebuild.
void Joint::releaseJoint() {
    if (sdkJoint == nullptr) {
        return;
    }
    // A scene that was released took its joints with it.
    if (sdkJointScene != nullptr && sdkJointScene == getMainPhysicsScene()) {
        sdkJointScene->releaseJoint(sdkJoint);
    }
    sdkJoint = nullptr;
    sdkJointScene = nullptr;
}

// Drops the pointers without calling the SDK, for a joint that no longer exists there or whose
// scene is no longer the main one.
void Joint::forgetBrokenSdkJoint() {
    sdkJoint = nullptr;
    sdkJointScene = nullptr;
}

// ---- the bodies' call-outs ----

void Joint::releaseIfHoldingActor(const PhysicsActor* actor) {
    if (sdkJoint == nullptr || actor == nullptr) {
        return;
    }
    // Checked before getActors, which would otherwise be called on a joint that went with its
    // scene.
    if (sdkJointScene != getMainPhysicsScene()) {
        forgetBrokenSdkJoint();
        return;
    }
    PhysicsActor* first = nullptr;
    PhysicsActor* second = nullptr;
    sdkJoint->getActors(first, second);
    // Both actors are compared because the own body can be on either side of the joint.
    if (first == actor || second == actor) {
        releaseJoint();
        // Marks the joint as lost through an actor; rebuildIfWaitingFor acts only on joints with
        // this mark, and beginCreateOrUpdate clears it.
        waitingForBody = 1;
    }
}

void Joint::rebuildIfWaitingFor(const RigidBody& body) {
    if (waitingForBody == 0 || !isOwnerActive()) {
        return;
    }
    // Either body can be the one that came back, so both are compared with it.
    if (getOwnBody() == &body || getOtherBody() == &body) {
        createOrUpdateJoint();
    }
}

void releaseJointsOfActor(const PhysicsActor* actor) {
    ListNode& head = jointRegistry();
    // Releasing an SDK joint does not unlink its Joint from the list, so the node's next pointer
    // is still valid after the call.
    for (ListNode* node = head.next; node != &head; node = node->next) {
        static_cast<Joint::RegistryLink*>(node)->owner->releaseIfHoldingActor(actor);
    }
}

void rebuildJointsOfBody(const RigidBody& body) {
    ListNode& head = jointRegistry();
    for (ListNode* node = head.next; node != &head; node = node->next) {
        static_cast<Joint::RegistryLink*>(node)->owner->rebuildIfWaitingFor(body);
    }
}

// ---- settings ----

void Joint::setAxis(const Vector3& value) {
    axis = value;
    // The value is stored first because buildFrames reads the fields. Without a live joint
    // beginFrameUpdate refuses, and the stored value is used when a joint is built.
    updateFrames(kJointFramesAxes);
}

void Joint::setAnchor(const Vector3& value) {
    anchor = value;
    updateFrames(kJointFramesAnchors);
}

void Joint::setOtherAnchor(const Vector3& value) {
    otherAnchor = value;
    updateFrames(kJointFramesAnchors);
}

void Joint::setDeriveOtherAnchor(bool value) {
    deriveOtherAnchor = value ? 1 : 0;
    // Switching derivation on makes the next frame build overwrite otherAnchor; switching it off
    // keeps the last derived value as the stored one.
    updateFrames(kJointFramesAll);
}

// Only stores the value; applyBodiesCollide is the way that also changes a live joint.
void Joint::setBodiesCollide(bool value) {
    bodiesCollide = value ? 1 : 0;
}

void Joint::setBreakingForce(float value) {
    breakingForce = value;
    if (sdkJoint != nullptr) {
        // The SDK takes both limits in one call, so the unchanged torque is passed again along
        // with the new force.
        sdkJoint->setBreakLimits(jointSdkThreshold(breakingForce), jointSdkThreshold(breakingTorque));
    }
}

void Joint::setBreakingTorque(float value) {
    breakingTorque = value;
    if (sdkJoint != nullptr) {
        sdkJoint->setBreakLimits(jointSdkThreshold(breakingForce), jointSdkThreshold(breakingTorque));
    }
}

void Joint::setOtherBody(const ObjectReference& reference) {
    otherBody = reference;
    // An inactive owner only stores the reference; awake builds the joint with it later.
    if (isOwnerActive()) {
        createOrUpdateJoint();
    }
}

RigidBody* Joint::getOtherBody() const {
    return resolveStored<RigidBody>(otherBody, this, kJointOtherBodyField);
}

RigidBody* Joint::getOwnBody() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<RigidBody*>(entity->findComponentDerivedFrom(RigidBody::kClassId))
                             : nullptr;
}

// The other body counts only while its owner is active and its actor exists. Otherwise the result
// is null and buildFrames writes that side in world space.
RigidBody* Joint::otherBodyTakingPart() const {
    RigidBody* other = getOtherBody();
    if (other == nullptr || !other->isOwnerActive() || other->getActor() == nullptr) {
        return nullptr;
    }
    return other;
}

Transform* Joint::getTransform() const {
    return jointTransformOf(*this);
}

// ---- frames ----

void Joint::computeWorldFrame(Vector3& worldAnchor, Vector3& worldAxis, Vector3& worldNormal) {
    Transform* transform = getTransform();
    // A copy, so that neither the fallback nor the normalising below changes the stored axis.
    Vector3 a = axis;
    if (sqrLengthVector3(a) < kLengthEpsilon) {
        a = {1.0f, 0.0f, 0.0f};
    }
    // The normal is perpendicular to both anchor and axis: anchor (0, 1, 0) with axis (1, 0, 0)
    // gives (0, 0, 1). A zero anchor, or one along the axis, gives a zero vector here and leaves
    // the direction to orthonormalize2.
    Vector3 n = crossVector3(-anchor, a);
    orthonormalize2(a, n);
    if (transform == nullptr) {
        worldAnchor = anchor;
        worldAxis = a;
        worldNormal = n;
        return;
    }
    worldAnchor = transform->transformPointFrom(anchor);
    worldAxis = transform->transformDirection(a);
    worldNormal = transform->transformDirection(n);
}

// With derive set this also writes the otherAnchor field, placing it where the own anchor is now,
// so both anchors meet at the moment of building. The field is in the other body's local space, or
// in world space when no other body resolves.
Vector3 Joint::computeOtherAnchorWorld(bool derive) {
    RigidBody* other = getOtherBody();
    Transform* otherTransform = other != nullptr ? jointTransformOf(*other) : nullptr;
    if (derive) {
        Transform* own = getTransform();
        const Vector3 world = own != nullptr ? own->transformPointFrom(anchor) : anchor;
        otherAnchor = otherTransform != nullptr ? otherTransform->worldToLocalPoint(world) : world;
    }
    return otherTransform != nullptr ? otherTransform->transformPointFrom(otherAnchor) : otherAnchor;
}

void Joint::fillDescriptorFrames(JointDescriptor& descriptor, int32_t flags) {
    buildFrames(descriptor, flags, 0);
}

// Both sides are written from one world frame, each turned into its own body's space, so the axes
// and normals agree at build time. Only the parts named in flags are written; the rest of the
// descriptor keeps what it held.
void Joint::buildFrames(JointDescriptor& descriptor, int32_t flags, int32_t ownSide) {
    Vector3 worldAnchor;
    Vector3 worldAxis;
    Vector3 worldNormal;
    computeWorldFrame(worldAnchor, worldAxis, worldNormal);
    const Vector3 otherWorld = computeOtherAnchorWorld(deriveOtherAnchor != 0);
    // With ownSide 0 the other side is 1, and the reverse when the bodies are swapped.
    const int32_t otherSide = 1 - ownSide;
    if (Transform* own = getTransform()) {
        if ((flags & kJointFramesAnchors) != 0) {
            descriptor.localAnchors[ownSide] = toSdkVector(jointWorldPointToBodyLocal(*own, worldAnchor));
        }
        if ((flags & kJointFramesAxes) != 0) {
            descriptor.localNormals[ownSide] = toSdkVector(own->inverseTransformDirection(worldNormal));
            descriptor.localAxes[ownSide] = toSdkVector(own->inverseTransformDirection(worldAxis));
        }
    }
    // The other side is in the other body's frame only while that body is the other actor of the joint;
    // against the world the frame is the world's.
    RigidBody* other = otherBodyTakingPart();
    Transform* otherTransform = other != nullptr ? jointTransformOf(*other) : nullptr;
    if ((flags & kJointFramesAnchors) != 0) {
        descriptor.localAnchors[otherSide] = toSdkVector(
            otherTransform != nullptr ? jointWorldPointToBodyLocal(*otherTransform, otherWorld) : otherWorld);
    }
    if ((flags & kJointFramesAxes) != 0) {
        descriptor.localNormals[otherSide] = toSdkVector(
            otherTransform != nullptr ? otherTransform->inverseTransformDirection(worldNormal) : worldNormal);
        descriptor.localAxes[otherSide] = toSdkVector(
            otherTransform != nullptr ? otherTransform->inverseTransformDirection(worldAxis) : worldAxis);
    }
}

// ---- the shared descriptor and the protocols ----

void Joint::fillDescriptor(JointDescriptor& descriptor, bool bodiesSwapped) {
    descriptor.maxForce = jointSdkThreshold(breakingForce);
    descriptor.maxTorque = jointSdkThreshold(breakingTorque);
    descriptor.userData = this;
    // Only the collision bit is changed, so other joint flags already in the descriptor survive.
    if (bodiesCollide != 0) {
        descriptor.jointFlags |= physicssdk::kJointFlagCollision;
    } else {
        descriptor.jointFlags &= ~physicssdk::kJointFlagCollision;
    }
    const int32_t ownSide = bodiesSwapped ? 1 : 0;
    PhysicsActor* ownActor = nullptr;
    if (RigidBody* own = getOwnBody()) {
        // The actor has to exist and stand at the transform's current pose before the frames are
        // built, as those are computed from the transforms.
        own->createActor(true);
        own->applyTransformToActor();
        ownActor = own->getActor();
    }
    PhysicsActor* otherActor = nullptr;
    RigidBody* other = getOtherBody();
    if (other != nullptr && other->isOwnerActive()) {
        other->createActor(true);
        other->applyTransformToActor();
        otherActor = other->getActor();
    }
    // Compared before the slots are overwritten: for a live joint they still hold the actors read
    // back from it. A different actor on either side releases the joint, so loadOrCreate makes a
    // new one instead of updating it.
    const bool changed =
        descriptor.actors[ownSide] != ownActor || descriptor.actors[1 - ownSide] != otherActor;
    descriptor.actors[ownSide] = ownActor;
    descriptor.actors[1 - ownSide] = otherActor;
    if (changed && sdkJoint != nullptr) {
        releaseJoint();
    }
    // A live joint with unchanged actors keeps the frames read back from it. Rebuilding them here
    // would re-anchor the joint at the bodies' present poses on every settings update.
    if (framesBuilt == 0 || sdkJoint == nullptr) {
        buildFrames(descriptor, kJointFramesAll, ownSide);
        framesBuilt = 1;
    }
}

bool Joint::readLiveDescriptor(JointDescriptor& descriptor) const {
    // A joint not stepped yet reads back as well as an active one; a broken one refuses its loads.
    if (sdkJoint == nullptr || sdkJoint->getState() == physicssdk::kJointStateBroken) {
        return false;
    }
    sdkJoint->writeDescriptor(descriptor);
    return true;
}

bool Joint::beginCreateOrUpdate(JointDescriptor& descriptor) {
    // Cleared first, so an attempt that fails below does not leave the joint waiting.
    waitingForBody = 0;
    if (getMainPhysicsScene() == nullptr) {
        return false;
    }
    if (getOwnBody() == nullptr) {
        Entity* entity = getEntity();
        String message;
        formatString(message, kJointWithoutBodyWarning, entity != nullptr ? entity->getName() : "");
        VIREO_REPORT(message.c_str(), kDiagnosticWarning, getInstanceId());
        releaseJoint();
        return false;
    }
    // Has to come before the read below, which calls into the SDK joint.
    if (sdkJointScene != getMainPhysicsScene()) {
        forgetBrokenSdkJoint();
    }
    // The result is not needed: when there is nothing to read, the descriptor keeps the values the
    // caller prepared.
    readLiveDescriptor(descriptor);
    return true;
}

// Expects a descriptor completed by fillDescriptor, which may have released the old joint; that
// decides between updating in place and creating.
void Joint::loadOrCreate(const JointDescriptor& descriptor) {
    if (sdkJoint != nullptr) {
        sdkJoint->applyDescriptor(descriptor);
        return;
    }
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr) {
        return;
    }
    // A refused descriptor leaves no joint; the SDK reports why through its output stream.
    sdkJoint = scene->createJoint(descriptor);
    // The scene is recorded only together with a joint, so the two pointers are set or null as a
    // pair.
    sdkJointScene = sdkJoint != nullptr ? scene : nullptr;
}

// On true the descriptor holds the live joint's full state, so a later apply changes only what the
// caller edits. On false finishFrameUpdate must not be called, as it uses sdkJoint without a test.
bool Joint::beginFrameUpdate(JointDescriptor& descriptor) {
    if (!isOwnerActive() || sdkJoint == nullptr) {
        return false;
    }
    if (sdkJointScene != getMainPhysicsScene()) {
        forgetBrokenSdkJoint();
        return false;
    }
    sdkJoint->writeDescriptor(descriptor);
    return true;
}

void Joint::finishFrameUpdate(JointDescriptor& descriptor, int32_t flags, int32_t ownSide) {
    buildFrames(descriptor, flags, ownSide);
    sdkJoint->applyDescriptor(descriptor);
}

void Joint::applyBodiesCollide(JointDescriptor& descriptor, bool value) {
    if (sdkJoint != nullptr && sdkJointScene == getMainPhysicsScene()) {
        // Read back first so that applying the descriptor changes the collision flag and nothing
        // else.
        sdkJoint->writeDescriptor(descriptor);
        if (value) {
            descriptor.jointFlags |= physicssdk::kJointFlagCollision;
        } else {
            descriptor.jointFlags &= ~physicssdk::kJointFlagCollision;
        }
        sdkJoint->applyDescriptor(descriptor);
    }
    // The qualified call runs this class's version, so a derived setter that calls this method
    // does not call itself again. The value is stored even without a live joint.
    Joint::setBodiesCollide(value);
}

// ---- transfers and registration ----

template <typename Kind> void Joint::transferHead(Kind& kind, JointHeadForm form) {
    // The order of these calls is the stored layout, the same for reading and writing; moving one
    // breaks existing data.
    transferObjectReferenceField(kind, otherBody, kJointOtherBodyField, kJointOtherBodyTypeName,
                                 kJointHeadMetaFlags);
    if (form == JointHeadForm::kOtherBodyOnly) {
        return;
    }
    transferValueField(kind, anchor, "anchor", kJointHeadMetaFlags);
    // The forms differ in what they leave out: one stops after the other body, and only the full
    // one stores the axis.
    if (form == JointHeadForm::kFull) {
        transferValueField(kind, axis, "axis", kJointHeadMetaFlags);
    }
    transferStoredSwitch(kind, deriveOtherAnchor, "deriveOtherAnchor", kJointHeadMetaFlags);
    // The switch before this is a single byte; aligning here keeps the following vector at the
    // same place for every kind.
    kind.align();
    transferValueField(kind, otherAnchor, "otherAnchor", kJointHeadMetaFlags);
}

template <typename Kind> void Joint::transferTail(Kind& kind) {
    kind.transfer(breakingForce, "breakingForce");
    kind.transfer(breakingTorque, "breakingTorque");
    transferStoredSwitch(kind, bodiesCollide, "bodiesCollide");
    kind.align();
}

// The transfer templates are defined in this source file, so other sources can link only against
// the kinds instantiated here; a new kind needs its own entry.
#define VIREO_JOINT_TRANSFER_KINDS(Kind)                                                                     \
    template void Joint::transferHead<Kind>(Kind&, JointHeadForm);                                           \
    template void Joint::transferTail<Kind>(Kind&);
VIREO_JOINT_TRANSFER_KINDS(TypeTreeBuilder)
VIREO_JOINT_TRANSFER_KINDS(StreamReader)
VIREO_JOINT_TRANSFER_KINDS(SwappedStreamReader)
VIREO_JOINT_TRANSFER_KINDS(StreamWriter)
VIREO_JOINT_TRANSFER_KINDS(ConvertingReader)
VIREO_JOINT_TRANSFER_KINDS(ReferenceRemapper)
#undef VIREO_JOINT_TRANSFER_KINDS

void registerJointClass() {
    // The base class record has to exist before the joint's record names it as parent; the test
    // avoids registering it twice.
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(Joint::kClassId, Component::kClassId, Joint::kClassName,
                   static_cast<int32_t>(sizeof(Joint)), nullptr, true);
}

} // namespace vireo
