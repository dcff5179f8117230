// The joint core's record: construction from its descriptor, the bodies and the scene it belongs to, the
// joint frames cached in the bodies' mass frames, and the per-step preparation of its rows.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/JointTrees.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// A point of the body's actor frame in its mass frame.
Vector3 jointActorToMass(const RigidBodyCore& body, const Vector3& point) {
    Vector3 offset;
    // The mass pose rotates first and then translates, so undoing it subtracts the position before
    // rotating back. With position (1,0,0) and no rotation, the actor point (3,0,0) becomes
    // (2,0,0). The conjugate equals the inverse only for a unit quaternion.
    point.subtractInto(offset, body.massLocalPose.position);
    Quaternion inverse;
    body.massLocalPose.rotation.conjugateInto(inverse);
    return inverse.rotateVector(offset);
}

// A direction has no position, so only the rotation of the mass pose is undone.
Vector3 jointDirectionActorToMass(const RigidBodyCore& body, const Vector3& direction) {
    Quaternion inverse;
    body.massLocalPose.rotation.conjugateInto(inverse);
    return inverse.rotateVector(direction);
}

} // namespace

// ---- the interaction object ----

JointInteraction::JointInteraction(ActorCore* first, ActorCore* second, JointCore* owner) : joint(owner) {
    actors[0] = first;
    actors[1] = second;
    kind = kPairKindJoint;
    updateActiveState();
}

// Takes back the body counts first, then the pair list entries. countOnBodies finds the bodies
// through the joint, so the joint must still hold them when its interaction is destroyed.
JointInteraction::~JointInteraction() {
    if (active != 0) {
        active = 0;
        countOnBodies(false);
    }
    if (!registered) {
        return;
    }
    for (ActorCore* actor : actors) {
        if (actor != nullptr) {
            actor->pairs.removeSwapLast(asElement(), nullptr);
        }
    }
}

void JointInteraction::registerInteraction() {
    if (registered) {
        return;
    }
    registered = true;
    for (ActorCore* actor : actors) {
        if (actor != nullptr && !actor->pairs.pushBack(asElement())) {
            registered = false;
        }
    }
}

// Only the first actor is asked, so a null first actor gives no scene and therefore no pair
// manager.
SceneCore* JointInteraction::endpointScene() const {
    return actors[0] != nullptr ? actors[0]->scene : nullptr;
}

PairManager* JointInteraction::interactionManager() const {
    SceneCore* owner = endpointScene();
    return owner != nullptr ? owner->stepPairManager : nullptr;
}

// Leaves the manager's refresh list before the memory goes, so that list keeps no pointer to a
// deleted object. The object deletes itself here, and the caller must drop its pointer afterwards,
// as releaseInteraction does.
void JointInteraction::release() {
    if (PairManager* owner = interactionManager()) {
        owner->refreshList.removeSwapLast(static_cast<PairInteraction*>(this), nullptr);
    }
    sdkDelete(this);
}

// A side without a body is skipped, and a count already at zero stays there rather than wrapping
// round to the largest unsigned value.
void JointInteraction::countOnBodies(bool add) {
    if (joint == nullptr) {
        return;
    }
    for (RigidBodyCore* body : joint->bodies) {
        if (body == nullptr) {
            continue;
        }
        uint32_t& count = body->counters[kJointInteractionCounter];
        if (add) {
            ++count;
        } else if (count != 0) {
            --count;
        }
    }
}

// Two kinematic bodies make the interaction inactive, one makes it follow whether the other side
// is awake, and none makes it active. A missing body does not count as fixed here, whereas
// isInactive treats it as immovable.
void JointInteraction::updateActiveState() {
    if (joint == nullptr) {
        return;
    }
    bool fixed[2];
    for (uint32_t side = 0; side < 2; ++side) {
        const RigidBodyCore* body = joint->bodies[side];
        fixed[side] = body != nullptr && body->isKinematic();
    }
    bool becomesActive = true;
    if (fixed[0] && fixed[1]) {
        becomesActive = false;
    } else if (fixed[0] || fixed[1]) {
        // With side 0 kinematic the index is 1, and with side 1 kinematic it is 0, so the side
        // asked is the one that is not kinematic.
        const ActorElement* other = actors[fixed[0] ? 1 : 0];
        becomesActive = other != nullptr && other->isAwake();
    }
    // Counters move only on a real change. Calling this twice in the same situation therefore adds
    // nothing the second time, and the destructor's single decrement balances the books.
    if (becomesActive == (active != 0)) {
        return;
    }
    active = becomesActive ? 1 : 0;
    countOnBodies(becomesActive);
}

void JointInteraction::forwardToJoint() {
    if (joint != nullptr) {
        joint->releaseRows();
    }
}

void JointInteraction::clearDirtyAndForward() {
    refreshReasons = 0;
    if (PairManager* owner = interactionManager()) {
        owner->refreshList.removeSwapLast(static_cast<PairInteraction*>(this), nullptr);
    }
    forwardToJoint();
}

// ---- construction and destruction ----

JointCore::JointCore(RigidBodyCore* first, RigidBodyCore* second) : bodies{first, second} {
    pointBody = second;
    planeBody = first;
    updateFrame(0);
    updateFrame(1);
}

JointCore::JointCore(const JointCoreDescriptor& descriptor)
    : maxForce(descriptor.maxForce), maxTorque(descriptor.maxTorque), solverValue(descriptor.solverValue),
      solverFlag(descriptor.solverFlag), tag(descriptor.tag),
      auxiliary(descriptor.auxiliary), bodies{descriptor.bodies[0], descriptor.bodies[1]} {
    // Same assignment as setBodies makes when kJointStatePointOnBody0 is clear.
    pointBody = bodies[1];
    planeBody = bodies[0];
    for (uint32_t i = 0; i < 2; ++i) {
        localAnchor[i] = descriptor.localAnchor[i];
        localOrientation[i] = descriptor.localOrientation[i];
    }
    // The frames are derived from the anchors and orientations, so they are built only after both
    // sides have been copied.
    updateFrame(0);
    updateFrame(1);
    JointCore::setJointFlags(descriptor.jointFlags);
}

JointCore::~JointCore() {
    // The scene pointer may also be one that detach kept for a broken joint on the pending list,
    // so this removal covers that case too.
    if (scene != nullptr) {
        scene->removeJoint(this);
    }
    purgeLimitPlanes();
    releaseInteraction();
}

void JointCore::loadFromDescriptor(const JointCoreDescriptor& descriptor) {
    maxForce = descriptor.maxForce;
    maxTorque = descriptor.maxTorque;
    solverValue = descriptor.solverValue;
    solverFlag = descriptor.solverFlag;
    setBodies(descriptor.bodies[0], descriptor.bodies[1]);
    for (uint32_t i = 0; i < 2; ++i) {
        localAnchor[i] = descriptor.localAnchor[i];
        localOrientation[i] = descriptor.localOrientation[i];
    }
    // Needed even when the bodies stay the same: setBodies then returns early and leaves the
    // stamps matching, so ensureFramesCurrent would not notice the new anchors and orientations.
    updateFrame(0);
    updateFrame(1);
    // The old setting has to be read before setJointFlags overwrites it. Pairs are marked for
    // filtering again only if the collision setting really flips.
    const bool collisionBefore = (state & kJointStateCollisionEnabled) != 0;
    const bool collisionAfter = (descriptor.jointFlags & 1u) != 0;
    if (collisionBefore != collisionAfter && bodies[0] != nullptr) {
        bodies[0]->markPairs(kRefreshShapeFilter, nullptr, isContactPair);
    }
    setJointFlags(descriptor.jointFlags);
}

// ---- bodies and scene ----

void JointCore::setBodies(RigidBodyCore* first, RigidBodyCore* second) {
    if (bodies[0] == first && bodies[1] == second) {
        return;
    }
    if (scene != nullptr) {
        scene->noteFilterChanged();
    }
    SceneCore* detachedFrom = nullptr;
    if (bodies[0] != nullptr || bodies[1] != nullptr) {
        // The scene is remembered in a local across the removal, so that the joint can be added
        // back to it once the new bodies are in place.
        detachedFrom = scene;
        if (scene != nullptr) {
            scene->removeJoint(this);
        }
        bodies[0] = nullptr;
        bodies[1] = nullptr;
        setState(kJointBroken);
    }
    bodies[0] = first;
    bodies[1] = second;
    // A new body's change count could happen to equal the old stamp, say 3 and 3, and the stale
    // frame would pass as current. Resetting the stamps makes ensureFramesCurrent rebuild the
    // frame of a side that has a body.
    massFrameStamp[0] = kJointFrameNeverBuilt;
    massFrameStamp[1] = kJointFrameNeverBuilt;
    if ((state & kJointStatePointOnBody0) != 0) {
        pointBody = first;
        planeBody = second;
    } else {
        pointBody = second;
        planeBody = first;
    }
    if (detachedFrom != nullptr) {
        // The scene's removal made the old first body forget the joint; the addition lists it with the new.
        detachedFrom->addJoint(this);
    }
}

// The scene's world actor stands in for a missing body. Without a scene such a side yields null.
ActorCore* JointCore::getActorCore(uint32_t index) const {
    RigidBodyCore* body = bodies[index & 1];
    if (body != nullptr) {
        return body;
    }
    return scene != nullptr ? scene->worldActor : nullptr;
}

void JointCore::releaseInteraction() {
    if (interaction == nullptr) {
        return;
    }
    interaction->release();
    interaction = nullptr;
}

void JointCore::setScene(SceneCore* owner) {
    // The old interaction goes before a new one is made, so its counts and list entries do not
    // remain beside the new ones. The scene is then assigned before getActorCore is called, which
    // needs it to find the world actor.
    releaseInteraction();
    scene = owner;
    if (owner == nullptr) {
        state &= ~kJointStateRegistered;
        return;
    }
    interaction =
        sdkNew<JointInteraction>(kPhysicsTagJointInteraction, getActorCore(0), getActorCore(1), this);
    // A failed allocation leaves the joint in the scene without an interaction, a state
    // refilterPairs checks for.
    if (interaction == nullptr) {
        return;
    }
    interaction->registerInteraction();
}

// ---- frames ----

void JointCore::updateFrame(uint32_t index) {
    const uint32_t i = index & 1;
    const Quaternion& q = localOrientation[i];
    const Vector3 column0 = q.rotateVector(Vector3{1.0f, 0.0f, 0.0f});
    const Vector3 negColumn1 = q.rotateVector(Vector3{0.0f, -1.0f, 0.0f});
    const Vector3 column2 = q.rotateVector(Vector3{0.0f, 0.0f, 1.0f});
    const RigidBodyCore* body = bodies[i];
    if (body == nullptr) {
        axis0[i] = column0;
        negAxis1[i] = negColumn1;
        axis2[i] = column2;
        anchorInMass[i] = localAnchor[i];
        orientationInMass[i] = q;
        return;
    }
    axis0[i] = jointDirectionActorToMass(*body, column0);
    negAxis1[i] = jointDirectionActorToMass(*body, negColumn1);
    axis2[i] = jointDirectionActorToMass(*body, column2);
    anchorInMass[i] = jointActorToMass(*body, localAnchor[i]);
    Quaternion inverse;
    body->massLocalPose.rotation.conjugateInto(inverse);
    // Removes the mass frame's own rotation from the joint's. If the two are equal, the result is
    // the identity.
    inverse.multiplyInto(orientationInMass[i], q);
    massFrameStamp[i] = body->massFrameChangeCount;
}

// Returns true if nothing had to be rebuilt. A stamp of 4 against a body count of 5 rebuilds that
// side. onFramesChanged runs once, after both sides are up to date, even if both were stale.
bool JointCore::ensureFramesCurrent() {
    bool rebuilt = false;
    for (uint32_t i = 0; i < 2; ++i) {
        if (bodies[i] != nullptr && bodies[i]->massFrameChangeCount != massFrameStamp[i]) {
            updateFrame(i);
            rebuilt = true;
        }
    }
    if (rebuilt) {
        onFramesChanged();
        return false;
    }
    return true;
}

void JointCore::setLocalAnchor(uint32_t index, const Vector3& point) {
    const uint32_t i = index & 1;
    localAnchor[i] = point;
    // The stamp is left alone because the axes are not rebuilt here, so a pending mass frame
    // change is still picked up by ensureFramesCurrent.
    anchorInMass[i] = bodies[i] != nullptr ? jointActorToMass(*bodies[i], point) : point;
}

void JointCore::setLocalOrientation(uint32_t index, const Quaternion& orientation) {
    localOrientation[index & 1] = orientation;
    updateFrame(index);
}

void JointCore::setLocalAnchorAndOrientation(uint32_t index, const Vector3& point,
                                             const Quaternion& orientation) {
    localAnchor[index & 1] = point;
    localOrientation[index & 1] = orientation;
    updateFrame(index);
}

// The midpoint of the two anchors in world space, since they may have drifted apart. Anchors at
// (0,0,0) and (0,2,0) give (0,1,0).
Vector3 JointCore::getGlobalAnchor() {
    ensureFramesCurrent();
    const Vector3 a = toWorld(bodies[0], anchorInMass[0]);
    const Vector3 b = toWorld(bodies[1], anchorInMass[1]);
    Vector3 sum;
    a.addInto(sum, b);
    Vector3 out;
    return sum.scaledInto(out, 0.5f);
}

Vector3 JointCore::getGlobalAxis() {
    ensureFramesCurrent();
    return dirToWorld(bodies[0], axis2[0]);
}

// ---- settings ----

void JointCore::setBreakable(float force, float torque) {
    maxForce = force;
    maxTorque = torque;
    // Rows built under the earlier limits are dropped, and prepareStep builds rows anew.
    releaseRows();
}

void JointCore::setJointFlags(uint32_t flags) {
    if (scene != nullptr) {
        scene->noteFilterChanged();
    }
    // Only these two bits are replaced. Others in the same word, such as kJointStatePointOnBody0,
    // keep their value.
    state &= ~(kJointStateCollisionEnabled | kJointStateVisualized);
    if ((flags & kJointFlagsCollision) != 0) {
        state |= kJointStateCollisionEnabled;
    }
    if ((flags & kJointFlagsVisualization) != 0) {
        state |= kJointStateVisualized;
    }
}

uint32_t JointCore::getJointFlags() const {
    return ((state & kJointStateCollisionEnabled) != 0 ? kJointFlagsCollision : 0u) |
           ((state & kJointStateVisualized) != 0 ? kJointFlagsVisualization : 0u);
}

void JointCore::setGroupingFlag(uint32_t value) {
    // Only a change from zero to nonzero rebuilds the trees. Going from 1 to 2, or back to 0, just
    // stores the value. Body 1 leads to the island root when side 0 has no body.
    if (groupingFlag == 0 && value != 0) {
        RigidBodyCore* body = bodies[0] != nullptr ? bodies[0] : bodies[1];
        if (body != nullptr) {
            RigidBodyCore* root = body->islandRoot();
            if (hasJoints(*root)) {
                root->setStateFlag(kBodyStateJointTreesWanted);
                rebuildJointTrees(*root);
            }
        }
    }
    groupingFlag = value;
}

// The points are in the bodies' mass frames, like anchorInMass. The result runs from the second
// point to the first: world points (3,0,0) and (1,0,0) give (2,0,0).
Vector3 JointCore::anchorSeparation(const Vector3& point0, const Vector3& point1) const {
    const Vector3 a = toWorld(bodies[0], point0);
    const Vector3 b = toWorld(bodies[1], point1);
    Vector3 out;
    return a.subtractInto(out, b);
}

// ---- leaving the bodies ----

void JointCore::onBodyRemoved(const RigidBodyCore* body) {
    // Without the null test, a null argument would match a side that has no body and detach the
    // joint.
    if (body != nullptr && (bodies[0] == body || bodies[1] == body)) {
        detach();
    }
}

void JointCore::detach() {
    // The rows name the bodies' low-level bodies, which may go with a released body.
    releaseRows();
    // Must come before the bodies are cleared, because the interaction's destructor lowers their
    // joint counters through this joint.
    releaseInteraction();
    for (RigidBodyCore* body : bodies) {
        if (body != nullptr) {
            body->wakeUp(kDefaultWakeCounter);
        }
    }
    // Removed while the bodies are still known, so that the body holding the joint forgets it.
    SceneCore* owner = scene;
    if (owner != nullptr) {
        owner->removeJoint(this);
    }
    bodies[0] = nullptr;
    bodies[1] = nullptr;
    // From here on prepareStep only releases rows for this joint, as it does not itself take a
    // joint out of the broken state.
    setState(kJointBroken);
    if (owner != nullptr) {
        owner->pushPendingJoint(this);
        // Kept, so that destroying the joint takes it off the pending list.
        scene = owner;
    }
}

void JointCore::refilterPairs() {
    if (scene == nullptr || interaction == nullptr) {
        return;
    }
    ActorCore* a = interaction->actors[0];
    ActorCore* b = interaction->actors[1];
    if (a == nullptr || b == nullptr) {
        return;
    }
    // Marking starts from the actor with fewer pairs: with 3 pairs on one side and 40 on the
    // other, from the one with 3. On a tie the first actor is used.
    if (b->pairs.size() < a->pairs.size()) {
        b->markPairs(kRefreshShapeFilter, a, isContactPair);
    } else {
        a->markPairs(kRefreshShapeFilter, b, isContactPair);
    }
}

// True if neither side can be moved by the joint, each being either absent or kinematic.
bool JointCore::isInactive() const {
    const bool first = bodies[0] == nullptr || bodies[0]->isKinematic();
    const bool second = bodies[1] == nullptr || bodies[1]->isKinematic();
    return first && second;
}

// ---- stepping ----

void JointCore::buildRows(float) {}

void JointCore::releaseRows() {
    releaseLimitPlaneRows();
}

// Rows are released on the early exit so that an inactive or broken joint keeps none from an
// earlier step. Otherwise the frames are refreshed before any rows are built, and the last impulse
// starts again from zero.
void JointCore::prepareStep(float dt) {
    if (isInactive() || getState() == kJointBroken) {
        releaseRows();
        return;
    }
    ensureFramesCurrent();
    setState(kJointActive);
    lastImpulse.setZero();
    if (limitPlanes != nullptr) {
        buildLimitPlaneRows(dt);
    }
    buildRows(dt);
}

} // namespace vireo::physicssdk
