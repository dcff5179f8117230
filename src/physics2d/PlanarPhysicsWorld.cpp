/*
 * Runs the 2D simulation on a single Box2D world and links it to the transforms. A fixed step
 * notes the start poses, applies requested anti-gravity, steps Box2D, writes the moved bodies back
 * to their transforms and then delivers the contacts. Between steps, interpolatePoses places
 * interpolated or extrapolated poses on the transforms. Both work on lists that addBody,
 * removeBody and the write-back maintain. The file-level pointers are the shared state: they are
 * set at module start, cleared at module stop, and null outside that span.
 */
#include "physics2d/PlanarPhysicsWorld.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/Rotation.h"
#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarContactListener.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarRigidBody.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace vireo {

MessageIdentifier kPlanarCollisionEnterMessage("planarCollisionEntered",
                                               kMessageDefaultFlags | kMessageScriptVisible,
                                               kMessageParameterPhysics2DContact);
MessageIdentifier kPlanarCollisionStayMessage("planarCollisionStaying",
                                              kMessageDefaultFlags | kMessageScriptVisible,
                                              kMessageParameterPhysics2DContact);
MessageIdentifier kPlanarCollisionExitMessage("planarCollisionExited",
                                              kMessageDefaultFlags | kMessageScriptVisible,
                                              kMessageParameterPhysics2DContact);
// The trigger messages declare the collider class as their parameter, while the collision messages
// above declare a contact.
MessageIdentifier kPlanarTriggerEnterMessage("planarTriggerEntered",
                                             kMessageDefaultFlags | kMessageScriptVisible,
                                             PlanarColliderBase::kClassId);
MessageIdentifier kPlanarTriggerStayMessage("planarTriggerStaying",
                                            kMessageDefaultFlags | kMessageScriptVisible,
                                            PlanarColliderBase::kClassId);
MessageIdentifier kPlanarTriggerExitMessage("planarTriggerExited",
                                            kMessageDefaultFlags | kMessageScriptVisible,
                                            PlanarColliderBase::kClassId);

namespace {

// The module state: created at module start, destroyed at module stop.
PlanarPhysicsWorld* g_planarWorld = nullptr;
b2World* g_planarB2World = nullptr;
// Belongs to the b2World and has to be replaced together with it.
b2Body* g_planarGroundBody = nullptr;
PlanarContactListener* g_planarContactListener = nullptr;
// Exists for the whole program, so every b2World created here can point to it.
PlanarContactFilter g_planarContactFilter;

// Below this the angular velocity of an extrapolated body counts as zero (radians per second).
constexpr float kPlanarExtrapolationTurnEpsilon = 1e-6f;

// The contact listener must already exist, because its pointer is handed to the new world here.
void planarCreateB2World(const Vector2& gravity) {
    g_planarB2World = VIREO_NEW(b2World, kMemLabelPlanarPhysics, b2Vec2(gravity.x, gravity.y));
    g_planarB2World->SetContactListener(g_planarContactListener);
    g_planarB2World->SetContactFilter(&g_planarContactFilter);
    // A default b2BodyDef describes a static body at the origin. It counts as a body of the world,
    // so an otherwise empty world reports one body.
    b2BodyDef ground;
    g_planarGroundBody = g_planarB2World->CreateBody(&ground);
}

// Does nothing without a world. Whatever bodies are left go with the b2World, so b2Body pointers
// kept elsewhere are invalid afterwards.
void planarDestroyB2World() {
    if (g_planarB2World == nullptr) {
        return;
    }
    if (g_planarGroundBody != nullptr) {
        g_planarB2World->DestroyBody(g_planarGroundBody);
        g_planarGroundBody = nullptr;
    }
    VIREO_DELETE(g_planarB2World, kMemLabelPlanarPhysics);
    g_planarB2World = nullptr;
}

// Only for nodes that belong to a body. The list heads are plain ListNodes, so a loop has to
// compare with its head before calling this.
PlanarRigidBody* planarBodyOfNode(ListNode* node) {
    return static_cast<PlanarBodyListNode*>(node)->owner;
}

// Sets or clears the bit of the handler table that says whether classId takes the transform-changed
// message.
void planarSetTransformMessageBit(int32_t classId, bool enabled) {
    MessageHandlerTable* table = getMessageHandlerTable();
    const int32_t messageId = kTransformChangedMessage.id;
    if (table == nullptr || classId < 0 || classId >= table->classCount || messageId < 0 ||
        messageId >= table->messageCount) {
        return;
    }
    // The bits lie message by message, one per class: with 100 classes, class 60 and message 3 use
    // bit 60 + 3 * 100 = 360.
    table->bits.set(static_cast<uint32_t>(classId + messageId * table->classCount), enabled);
}

Quaternion planarMultiply(const Quaternion& a, const Quaternion& b) {
    Quaternion out;
    quaternionMultiply(out, a, b);
    return out;
}

// The rotation with its turn about z replaced by radians and any tilt kept: Rz(radians) * Rz(twist)^-1 * q,
// twist = 2·atan2(q.z, q.w). Rz(twist) is (0, 0, q.z, q.w) normalised, so the twist needs no angle: one
// sine and cosine in all. A half turn about an axis in the plane has q.z and q.w both zero; its twist is
// then the one planarAngleOfRotation reads, 2·atan2(q.y, q.x), so that writing the same angle again
// leaves the rotation as it is rather than turning it once more.
Quaternion planarReplaceTurn(const Quaternion& q, float radians) {
    // Example: q is a turn of 30 degrees about z (z 0.259, w 0.966) and radians is a quarter turn,
    // so sinTurn and cosTurn are both 0.707. The correction becomes z 0.5, w 0.866, a turn of 60
    // degrees, and multiplied with q it gives the 90 degrees asked for.
    const float half = radians * 0.5f;
    const float sinTurn = std::sin(half);
    const float cosTurn = std::cos(half);
    // Example: q = (1, 0, 0, 0) is a half turn about x. It gives a = 0 and b = 1, so its twist is
    // 0, and writing the angle 0 returns q unchanged.
    const bool flipped = q.z == 0.0f && q.w == 0.0f;
    const float a = flipped ? q.y : q.z;
    const float b = flipped ? q.x : q.w;
    const float length = std::sqrt(a * a + b * b);
    float sinTwist = 0.0f;
    float cosTwist = 1.0f;
    // An all-zero rotation has no direction to normalise; the twist then stays 0 and the division
    // by zero is avoided.
    if (length > 0.0f) {
        sinTwist = a / length;
        cosTwist = b / length;
    }
    // Rz(turn - twist) by the difference formulas of the half angles.
    const Quaternion turn{0.0f, 0.0f, sinTurn * cosTwist - cosTurn * sinTwist,
                          cosTurn * cosTwist + sinTurn * sinTwist};
    // The correction stands on the left, so it turns about the world's z axis after the tilt in q
    // has been applied.
    return planarMultiply(turn, q);
}

// The body's angle is the one last written back and the transform still shows the rotation written then.
bool planarBodyTurnUnchanged(const PlanarBodyPoseHistory& history, float angle,
                             const Quaternion& onTransform) {
    // The comparisons are exact on purpose: both sides are copies of the same stored numbers
    // unless something changed. A body that slides without turning thus keeps its rotation bit for
    // bit, instead of gathering rounding errors with each write.
    const Quaternion& written = history.transformPoseAfterWrite.rotation;
    return history.writtenBodyPoseValid && history.writtenBodyAngle == angle && onTransform.x == written.x &&
           onTransform.y == written.y && onTransform.z == written.z && onTransform.w == written.w;
}

// The body is where the last write-back left it and its transform still shows the pose written then: the
// write would change nothing.
bool planarBodyUnmoved(const PlanarBodyPoseHistory& history, const b2Vec2& position, float angle,
                       const PlanarPose& onTransform) {
    // Both sides have to match. If other code moved the transform, even only along z, the test
    // fails and the pose is written again although the body stood still.
    if (!history.writtenBodyPoseValid || history.writtenBodyPosition.x != position.x ||
        history.writtenBodyPosition.y != position.y || history.writtenBodyAngle != angle) {
        return false;
    }
    const PlanarPose& written = history.transformPoseAfterWrite;
    return onTransform.position.x == written.position.x && onTransform.position.y == written.position.y &&
           onTransform.position.z == written.position.z && onTransform.rotation.x == written.rotation.x &&
           onTransform.rotation.y == written.rotation.y && onTransform.rotation.z == written.rotation.z &&
           onTransform.rotation.w == written.rotation.w;
}

// The transform's world position and rotation; a root's are its local values, which the write-back reads
// without the walk up the parent chain (twice for each moved body).
void planarReadWorldPose(Transform& transform, Vector3& position, Quaternion& rotation) {
    if (transform.parent.isNull()) {
        position = transform.localPosition;
        rotation = transform.localRotation;
        return;
    }
    transform.getWorldPositionAndRotation(position, rotation);
}

} // namespace

// ---- collider pairs ----

PlanarColliderPair PlanarColliderPair::make(PlanarColliderBase* a, PlanarColliderBase* b) {
    // Puts the lower instance id first, so (a, b) and (b, a) give the same key: ids 12 and 7 are
    // stored as 7, 12 whichever way they come. A pair with a null keeps its order.
    if (a != nullptr && b != nullptr && b->getInstanceId() < a->getInstanceId()) {
        return {b, a};
    }
    return {a, b};
}

uint32_t hashPlanarColliderIds(int32_t idA, int32_t idB) {
    // All mixing is done on unsigned numbers, where overflow wraps and is well defined. The two
    // ids are treated differently, so a swapped pair generally hashes differently; callers have to
    // pass them in the order PlanarColliderPair::make gives.
    uint32_t h = static_cast<uint32_t>(idA) * 4097u + 0x7ed55d16u;
    h = (h >> 19) ^ static_cast<uint32_t>(idB) ^ h ^ 0xc761c23cu;
    h = h + (h << 5) + 0x165667b1u;
    h = (h - 0x2c5d9b94u) ^ (h << 9);
    return h;
}

PlanarColliderPair planarEmptyPairKey() {
    // Cannot clash with a stored pair, because ignoreCollision refuses null colliders.
    return {nullptr, nullptr};
}

PlanarColliderPair planarDeletedPairKey() {
    // An address with all bits set is no real collider. The pointer is only compared and must
    // never be dereferenced.
    PlanarColliderBase* const deleted = reinterpret_cast<PlanarColliderBase*>(~uintptr_t{0});
    return {deleted, deleted};
}

size_t PlanarColliderPairHasher::operator()(const PlanarColliderPair& pair) const noexcept {
    // The reserved keys are never hashed by the map, but stay safe if they were.
    if (pair.first == nullptr || pair.second == nullptr || pair == planarDeletedPairKey()) {
        return 0;
    }
    // Reads the ids from the colliders themselves, so both must be alive whenever their key is
    // hashed.
    return hashPlanarColliderIds(pair.first->getInstanceId(), pair.second->getInstanceId());
}

// ---- the contact filter ----

bool PlanarContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const bool anyDynamic =
        fixtureA->GetBody()->GetType() == b2_dynamicBody || fixtureB->GetBody()->GetType() == b2_dynamicBody;
    // Two solid fixtures without a dynamic body between them make no contact, for example a
    // kinematic platform and a static wall. If one of them is a sensor the pair goes on to the
    // tests below, so triggers also work between such bodies.
    if (!anyDynamic && !fixtureA->IsSensor() && !fixtureB->IsSensor()) {
        return false;
    }
    auto* colliderA = reinterpret_cast<PlanarColliderBase*>(fixtureA->GetUserData().pointer);
    auto* colliderB = reinterpret_cast<PlanarColliderBase*>(fixtureB->GetUserData().pointer);
    // The user data holds the owning collider. A fixture without one, or one whose collider is
    // disabled, never makes a contact.
    if (colliderA == nullptr || colliderB == nullptr || !colliderA->isEnabled() || !colliderB->isEnabled()) {
        return false;
    }
    Entity* entityA = colliderA->getEntity();
    Entity* entityB = colliderB->getEntity();
    PlanarPhysicsSettings* settings = getPlanarPhysicsSettings();
    // The layer test is skipped when an entity or the settings are missing; the pair then depends
    // on the ignored pairs alone.
    if (entityA != nullptr && entityB != nullptr && settings != nullptr &&
        settings->getIgnoreLayerCollision(static_cast<int32_t>(entityA->getLayer()),
                                          static_cast<int32_t>(entityB->getLayer()))) {
        return false;
    }
    return g_planarWorld == nullptr || !g_planarWorld->isCollisionIgnored(colliderA, colliderB);
}

// ---- the world object ----

PlanarPhysicsWorld::PlanarPhysicsWorld()
    : ignoredPairs(4, planarEmptyPairKey(), planarDeletedPairKey()), colliderClassIds(kMemLabelPlanarPhysics),
      antiGravityBodies(kMemLabelPlanarPhysics) {
    for (ListNode& bucket : depthBuckets) {
        // An empty list is a head linked to itself, so the heads must be set up before any body is
        // added or any loop runs.
        bucket.initAsHead();
    }
    interpolatedBodies.initAsHead();
    // Collected once, so the collider classes have to be registered before the world is created;
    // setColliderTransformMessagesEnabled reaches only the classes in this list.
    findDerivedClassIds(PlanarColliderBase::kClassId, colliderClassIds, true);
}

PlanarPhysicsWorld::~PlanarPhysicsWorld() {
    // Bodies that outlive the world keep no links into its lists.
    for (ListNode& bucket : depthBuckets) {
        while (!bucket.isEmptyList()) {
            // Unlinking moves the head on to the following node, so the loop ends when the list is
            // empty.
            bucket.next->unlink();
        }
    }
    while (!interpolatedBodies.isEmptyList()) {
        interpolatedBodies.next->unlink();
    }
}

// Files the body by the depth of its transform, so that the write-back can go from shallow to
// deep. Depths beyond the last bucket share that bucket, and a body without a transform goes into
// the first.
void PlanarPhysicsWorld::addBody(PlanarRigidBody& body) {
    Transform* transform = body.getTransform();
    const int32_t depth = transform != nullptr ? transform->getDepth() : 0;
    const int32_t bucket = std::clamp(depth, 0, kPlanarDepthBucketCount - 1);
    PlanarBodyListNode& node = body.getDepthListNode();
    // Makes a repeated call harmless: a body whose depth has changed moves to its new bucket and
    // is never in two.
    node.unlink();
    node.moveToBack(depthBuckets[bucket]);
    // Makes the next write-back rebuild the list of interpolated bodies.
    bodyMembershipChanged = true;
}

// Removes every link the world has to the body. Both lists and the anti-gravity array hold plain
// pointers, so one left behind would be followed in the next step or frame.
void PlanarPhysicsWorld::removeBody(PlanarRigidBody& body) {
    body.getDepthListNode().unlink();
    body.getPoseHistory().listNode.unlink();
    auto pending = std::find(antiGravityBodies.begin(), antiGravityBodies.end(), &body);
    if (pending != antiGravityBodies.end()) {
        antiGravityBodies.erase(static_cast<size_t>(pending - antiGravityBodies.begin()));
    }
    bodyMembershipChanged = true;
}

void PlanarPhysicsWorld::requestAntiGravity(PlanarRigidBody& body) {
    // A body is entered once however often it asks; a second entry would apply its anti-gravity
    // twice in each step.
    if (std::find(antiGravityBodies.begin(), antiGravityBodies.end(), &body) == antiGravityBodies.end()) {
        antiGravityBodies.pushBack(&body);
    }
}

void PlanarPhysicsWorld::setContactStateForCollider(PlanarColliderBase& collider, int32_t state) {
    // Like the two forwards below, this does nothing while there is no listener, that is before
    // module start and after module stop.
    if (g_planarContactListener != nullptr) {
        g_planarContactListener->setStateForCollider(collider, state);
    }
}

void PlanarPhysicsWorld::forgetContactsOfCollider(PlanarColliderBase& collider) {
    if (g_planarContactListener != nullptr) {
        g_planarContactListener->forgetCollider(collider);
    }
}

void PlanarPhysicsWorld::forgetContactsOfBody(PlanarRigidBody& body) {
    if (g_planarContactListener != nullptr) {
        g_planarContactListener->forgetBody(body);
    }
}

void PlanarPhysicsWorld::ignoreCollision(PlanarColliderBase* a, PlanarColliderBase* b, bool ignore) {
    // A collider cannot be ignored against itself, and a null would clash with the map's reserved
    // empty key.
    if (a == nullptr || b == nullptr || a == b) {
        return;
    }
    const PlanarColliderPair pair = PlanarColliderPair::make(a, b);
    if (ignore) {
        // The value is a mere marker: it is the presence of the key that counts.
        ignoredPairs.insert({pair, 1});
    } else {
        auto found = ignoredPairs.find(pair);
        // The pair was not ignored, so nothing changes and the refiltering is saved.
        if (found == ignoredPairs.end()) {
            return;
        }
        ignoredPairs.erase(found);
    }
    // Box2D asks the contact filter again for pairs of refiltered fixtures.
    a->refilter();
    b->refilter();
}

bool PlanarPhysicsWorld::isCollisionIgnored(PlanarColliderBase* a, PlanarColliderBase* b) const {
    if (a == nullptr || b == nullptr || a == b) {
        return false;
    }
    return ignoredPairs.find(PlanarColliderPair::make(a, b)) != ignoredPairs.end();
}

// Looks through the whole map, since a collider may be either half of a key. It has to run before
// the collider is destroyed: a key left behind would hold a dead pointer that the hasher reads
// when that key is hashed again.
void PlanarPhysicsWorld::forgetIgnoredPairsOfCollider(PlanarColliderBase* collider) {
    for (auto it = ignoredPairs.begin(); it != ignoredPairs.end(); ++it) {
        if (it->first.names(collider)) {
            ignoredPairs.erase(it);
        }
    }
}

// Switches the transform-changed message for all collider classes at once. The change is global,
// so each caller that turns it off has to turn it on again before other code moves transforms.
void PlanarPhysicsWorld::setColliderTransformMessagesEnabled(bool enabled) {
    for (int32_t classId : colliderClassIds) {
        planarSetTransformMessageBit(classId, enabled);
    }
    colliderTransformMessagesEnabled = enabled;
}

// ---- the fixed step ----

void PlanarPhysicsWorld::step() {
    if (g_planarB2World == nullptr) {
        return;
    }
    const TimeManager* time = getTimeManager();
    const PlanarPhysicsSettings* settings = getPlanarPhysicsSettings();
    // Without a time manager the step length is 0, and Box2D then moves nothing.
    const float dt = time != nullptr ? time->getFixedDeltaTime() : 0.0f;
    // Must come before Step, while the bodies still have the poses the interpolation starts from.
    stepBeginInterpolation();
    // Also before Step, so that the same step integrates it together with gravity.
    stepApplyAntiGravity();
    g_planarB2World->Step(dt, settings != nullptr ? settings->getVelocityIterations() : 8,
                          settings != nullptr ? settings->getPositionIterations() : 3);
    // The fixtures have already moved with their bodies inside Box2D, so the colliders need no
    // message about transforms that merely follow.
    setColliderTransformMessagesEnabled(false);
    stepWriteBackBodies();
    // Cleared only after the write-back, which reads the flag for every body.
    bodyMembershipChanged = false;
    setColliderTransformMessagesEnabled(true);
    // Last, so that the message handlers find the new poses on the transforms and the collider
    // messages switched on again.
    stepDeliverContacts();
}

void PlanarPhysicsWorld::stepBeginInterpolation() {
    for (ListNode* node = interpolatedBodies.next; node != &interpolatedBodies; node = node->next) {
        PlanarRigidBody* body = planarBodyOfNode(node);
        if (body->isBodyActive() && body->getInterpolationMode() != kPlanarInterpolationNone) {
            body->getPoseHistory().beginStep();
        } else {
            // Tells interpolatePoses to skip the body, so that it does not blend from an outdated
            // start pose.
            body->getPoseHistory().previousPoseValid = false;
        }
    }
}

void PlanarPhysicsWorld::stepApplyAntiGravity() {
    // Every fixed step of the frame cancels its share of gravity; the requests end with the frame.
    for (PlanarRigidBody* body : antiGravityBodies) {
        body->applyPendingAntiGravity();
    }
}

void PlanarPhysicsWorld::stepWriteBackBodies() {
    // The list is rebuilt in the loop below only after a body was added or removed; otherwise it
    // stays as it is, and the step avoids relinking every body.
    if (bodyMembershipChanged) {
        while (!interpolatedBodies.isEmptyList()) {
            interpolatedBodies.next->unlink();
        }
    }
    // Shallow buckets come first: moving a parent carries its children along, so a child's own
    // world pose has to be written after its parent's.
    for (ListNode& bucket : depthBuckets) {
        ListNode* node = bucket.next;
        while (node != &bucket) {
            // A transform change during the write-back may relink this node: take the next one first.
            ListNode* next = node->next;
            PlanarRigidBody* body = planarBodyOfNode(node);
            if (body->isBodyActive()) {
                body->finishMoveToPosition();
                body->finishMoveToAngle();
                // Stands before the sleep test so that sleeping bodies are listed too. They are
                // skipped while asleep and are already in the list when they wake.
                if (bodyMembershipChanged && body->getInterpolationMode() != kPlanarInterpolationNone) {
                    ListNode& historyNode = body->getPoseHistory().listNode;
                    historyNode.unlink();
                    historyNode.moveToBack(interpolatedBodies);
                }
                if (!body->isSleeping()) {
                    writeBodyPose(*body);
                }
            }
            node = next;
        }
    }
}

// Takes x, y and the turn about z from the body, and z and tilt from the transform. A body at (3,
// 4) whose transform lies at z = -2 is written to (3, 4, -2).
void PlanarPhysicsWorld::writeBodyPose(PlanarRigidBody& body) {
    const b2Body* b2 = body.getBody();
    b2Vec2 position = b2->GetPosition();
    float angle = b2->GetAngle();
    // A NaN or an infinity on the transform would spread to all its children. The body is reset
    // first and its pose read again.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle)) {
        body.resetAfterInvalidPose();
        position = b2->GetPosition();
        angle = b2->GetAngle();
    }
    Transform* transform = body.getTransform();
    if (transform == nullptr) {
        return;
    }
    PlanarBodyPoseHistory& history = body.getPoseHistory();
    PlanarPose pose;
    planarReadWorldPose(*transform, pose.position, pose.rotation);
    // Leaving here also saves the change messages that a transform write sets off.
    if (planarBodyUnmoved(history, position, angle, pose)) {
        return;
    }
    pose.position.x = position.x;
    pose.position.y = position.y;
    // Replace the turn about z and keep any tilt; a rotation that already shows the last written turn,
    // when the body has not turned since, stays as it is.
    if (!planarBodyTurnUnchanged(history, angle, pose.rotation)) {
        pose.rotation = planarReplaceTurn(pose.rotation, angle);
    }
    history.writtenBodyPosition = {position.x, position.y};
    history.writtenBodyAngle = angle;
    history.writtenBodyPoseValid = true;
    // Raised just around the write, marking the transform change as the physics' own rather than a
    // move made by other code.
    history.writingTransform = true;
    transform->setWorldPositionAndRotation(pose.position, pose.rotation);
    history.poseOnTransform = pose;
    // The end pose for the interpolation, and the pose from which extrapolation starts.
    history.poseAfterStep = pose;
    history.writingTransform = false;
    // What the transform shows after the write (its own rounding included), for the next step's test.
    planarReadWorldPose(*transform, history.transformPoseAfterWrite.position,
                        history.transformPoseAfterWrite.rotation);
}

void PlanarPhysicsWorld::stepDeliverContacts() {
    if (g_planarContactListener == nullptr) {
        return;
    }
    // The earlier state is kept and put back, so a caller that already forbids destruction still
    // does so afterwards. While the listener dispatches, handlers must not destroy objects its
    // records may still name.
    const bool wasDisallowed = isDestroyDisallowed();
    setDestroyDisallowed(true);
    g_planarContactListener->dispatch();
    setDestroyDisallowed(wasDisallowed);
}

// ---- the interpolation ----

void PlanarPhysicsWorld::interpolatePoses() {
    // Done before any early return: the requests end with the frame even when no body is
    // interpolated.
    for (PlanarRigidBody* body : antiGravityBodies) {
        body->clearPendingAntiGravity();
    }
    antiGravityBodies.clear();
    // Returns before the message bits are cleared, so they need no restoring on this path.
    if (interpolatedBodies.isEmptyList()) {
        return;
    }
    setColliderTransformMessagesEnabled(false);
    // The body class is silenced as well: a pose shown between two steps is for display and must
    // not be taken for a move of the body.
    planarSetTransformMessageBit(PlanarRigidBody::kClassId, false);
    const TimeManager* time = getTimeManager();
    const float now = time != nullptr ? static_cast<float>(time->getTime()) : 0.0f;
    const float t0 = time != nullptr ? static_cast<float>(time->getFixedTime()) : 0.0f;
    const float dt = time != nullptr ? time->getFixedDeltaTime() : 0.0f;
    for (ListNode* node = interpolatedBodies.next; node != &interpolatedBodies; node = node->next) {
        PlanarRigidBody* body = planarBodyOfNode(node);
        PlanarBodyPoseHistory& history = body->getPoseHistory();
        // Skipped bodies keep the pose their transform has. A sleeping body does not move, and
        // without a valid start pose there is nothing to blend from.
        if (!body->isBodyActive() || !history.previousPoseValid ||
            body->getInterpolationMode() == kPlanarInterpolationNone || body->isSleeping()) {
            continue;
        }
        PlanarPose pose;
        if (body->getInterpolationMode() == kPlanarInterpolationInterpolate) {
            // The fraction of a step that has passed since the last one. With dt 0.02, t0 1.00 and
            // now 1.015 it is 0.75, so a body that went from x = 2 to x = 4 is shown at 3.5. The
            // picture thus trails the simulation by up to one step; a dt of 0 shows the end pose.
            const float a = dt > 0.0f ? std::clamp((now - t0) / dt, 0.0f, 1.0f) : 1.0f;
            lerpVector3(pose.position, history.poseBeforeStep.position, history.poseAfterStep.position, a);
            slerpQuaternion(pose.rotation, history.poseBeforeStep.rotation, history.poseAfterStep.rotation,
                            a);
        } else if (body->getInterpolationMode() == kPlanarInterpolationExtrapolate) {
            // Runs on from the last pose at the current velocity: at 5 units per second and 0.01
            // seconds after the step, x grows by 0.05. Collisions are not considered, so the pose
            // may overshoot until the next step corrects it.
            const float e = now - t0;
            const Vector2 velocity = body->getVelocity();
            pose.position = history.poseAfterStep.position;
            pose.position.x += velocity.x * e;
            pose.position.y += velocity.y * e;
            // The body reports degrees per second; the turn is built in radians.
            const float turnRate = body->getAngularVelocity() * kPlanarDegreesToRadians;
            pose.rotation = history.poseAfterStep.rotation;
            // A turn this slow leaves the rotation exactly as the step wrote it, without a
            // multiplication that would only add rounding.
            if (std::fabs(turnRate) > kPlanarExtrapolationTurnEpsilon) {
                pose.rotation =
                    planarMultiply(planarRotationAboutZ(turnRate * e), history.poseAfterStep.rotation);
            }
        } else {
            continue;
        }
        Transform* transform = body->getTransform();
        if (transform == nullptr) {
            continue;
        }
        history.writingTransform = true;
        transform->setWorldPositionAndRotation(pose.position, pose.rotation);
        // Only the shown pose is recorded. poseAfterStep stays untouched, so each frame blends
        // from the step's results and not from the previous frame's picture.
        history.poseOnTransform = pose;
        history.writingTransform = false;
    }
    // Both switches go back on for every path that got past the early return; the loop skips
    // bodies with continue and never leaves the function.
    planarSetTransformMessageBit(PlanarRigidBody::kClassId, true);
    setColliderTransformMessagesEnabled(true);
}

// ---- the module ----

void initializePlanarPhysicsModule() {
    // The order matters: the world object collects the collider classes, and the listener has to
    // exist before the b2World that is given its pointer.
    g_planarWorld = VIREO_NEW(PlanarPhysicsWorld, kMemLabelPlanarPhysics);
    setPhysics2DModuleInterface(g_planarWorld);
    g_planarContactListener = VIREO_NEW(PlanarContactListener, kMemLabelPlanarPhysics);
    // Starts with the default gravity; the settings replace it when they awake.
    planarCreateB2World({0.0f, kPlanarDefaultGravityY});
}

void shutdownPlanarPhysicsModule() {
    // Goes first, while the listener it points to still exists, because Box2D may call the
    // listener when bodies are destroyed.
    planarDestroyB2World();
    if (g_planarWorld != nullptr) {
        VIREO_DELETE(g_planarWorld, kMemLabelPlanarPhysics);
        g_planarWorld = nullptr;
    }
    if (g_planarContactListener != nullptr) {
        VIREO_DELETE(g_planarContactListener, kMemLabelPlanarPhysics);
        g_planarContactListener = nullptr;
    }
    // From here on the fixed step and the interpolation calls find no module and do nothing.
    setPhysics2DModuleInterface(nullptr);
}

void resetPlanarB2WorldIfEmpty() {
    // The ground body is the one body allowed. A joint in the world, or a fixture on the ground,
    // means the world is in use and has to stay.
    if (g_planarB2World == nullptr || g_planarB2World->GetBodyCount() > 1 ||
        g_planarB2World->GetJointCount() != 0 || g_planarGroundBody == nullptr ||
        g_planarGroundBody->GetFixtureList() != nullptr || g_planarGroundBody->GetJointList() != nullptr) {
        return;
    }
    const PlanarPhysicsSettings* settings = getPlanarPhysicsSettings();
    // Gravity belongs to the b2World and would be lost with it, so it is taken from the settings
    // again. The tunables are global and need no second copy.
    const Vector2 gravity =
        settings != nullptr ? settings->getGravity() : Vector2{0.0f, kPlanarDefaultGravityY};
    planarDestroyB2World();
    if (g_planarContactListener != nullptr) {
        // The listener outlives the swap, so what it recorded about the old world is dropped
        // before the new one exists.
        g_planarContactListener->clear();
    }
    planarCreateB2World(gravity);
}

void runPlanarPhysicsFixedStep() {
    // Goes through the registered interface rather than the file's own pointer, and does nothing
    // when no module is set.
    if (Physics2DModuleInterface* module = getPhysics2DModuleInterface()) {
        module->step();
    }
}

// Meant to run once per frame after its fixed steps, since it also ends the anti-gravity requests
// that those steps still need.
void runPlanarPhysicsInterpolation() {
    if (Physics2DModuleInterface* module = getPhysics2DModuleInterface()) {
        module->interpolatePoses();
    }
}

PlanarPhysicsWorld* getPlanarPhysicsWorld() {
    return g_planarWorld;
}

// The pointer changes when resetPlanarB2WorldIfEmpty swaps the world, so it should be fetched anew
// and not kept.
b2World* getPlanarB2World() {
    return g_planarB2World;
}

b2Body* getPlanarGroundBody() {
    return g_planarGroundBody;
}

PlanarContactListener* getPlanarContactListener() {
    return g_planarContactListener;
}

} // namespace vireo
