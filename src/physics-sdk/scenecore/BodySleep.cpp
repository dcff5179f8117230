// A body's sleeping and waking, the hooks that follow its actor's awake state, and its island links: a
// union-find over the bodies joined by joints, whose root keeps the island's member list and count.
#include "physics-sdk/scenecore/BroadPhaseClient.h"
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <algorithm>

namespace vireo::physicssdk {

namespace {

// Whether an element of the actor is a shape (the only kind the scene and the broad phase keep upkeep for).
bool sleepIsShapeElement(const ShapeCore* shape) {
    return shape->element.elementKind == kElementKindShape;
}

// The rotation from previous to current as a vector (twice the imaginary part of the shorter arc) per
// second.
Vector3 sleepAngularEstimate(const Quaternion& current, const Quaternion& previous, float inverseDt) {
    // Multiplying by the conjugate on the right gives the turn in world axes.
    Quaternion conjugate;
    previous.conjugateInto(conjugate);
    Quaternion delta;
    current.multiplyInto(delta, conjugate);
    if (delta.w < 0.0f) {
        delta.set(-delta.x, -delta.y, -delta.z, -delta.w);
    }
    return Vector3{2.0f * delta.x * inverseDt, 2.0f * delta.y * inverseDt, 2.0f * delta.z * inverseDt};
}

// The counter after one countdown step of dt: an exact 0 stays 0; not above 0 ends at 0.
float sleepCountDown(float counter, float dt) {
    if (counter != 0.0f) {
        counter -= dt;
    }
    return counter > 0.0f ? counter : 0.0f;
}

} // namespace

// ---- awake state ----

void RigidBodyCore::setAsleep(bool flag) {
    // An unchanged state costs no write to the low level.
    if (flag == hasStateFlag(kBodyStateAsleep)) {
        return;
    }
    if (lowLevelBody != 0) {
        setLowLevelBodyInt(lowLevelBody, kLowLevelBodyAsleep, flag ? 1 : 0);
    }
    if (flag) {
        setStateFlag(kBodyStateAsleep);
    } else {
        clearStateFlag(kBodyStateAsleep);
    }
}

// Whether the body was put to sleep at most substepCount stamps ago. With 4 substeps and a sleep
// at 100, stamp 103 gives 3 and counts, while 105 gives 5 and does not. A stamp of -1 means no
// such sleep is on record.
bool RigidBodyCore::sleptWithin() const {
    if (sleepStamp == -1) {
        return false;
    }
    // Dropping the top bit keeps the difference right when the stamps run past 0x7FFFFFFF to 0: a
    // sleep at 0x7FFFFFFF seen from stamp 1 gives 2.
    return ((bodyScene->stepStamp - static_cast<uint32_t>(sleepStamp)) & 0x7FFFFFFFu) <=
           bodyScene->substepCount;
}

// The same window moved one stamp later. A sleep at the current stamp gives 0x7FFFFFFF here and
// does not count; with 4 substeps, differences from 1 to 5 do.
bool RigidBodyCore::sleptWithinBefore() const {
    if (sleepStamp == -1) {
        return false;
    }
    return ((bodyScene->stepStamp - static_cast<uint32_t>(sleepStamp) - 1u) & 0x7FFFFFFFu) <=
           bodyScene->substepCount;
}

// Raises the wake counter and does not lower it: at 0.3, a call with 0.2 changes nothing. A body
// that setWakeCounter has just put to sleep ignores the call until its stamp is old enough, so
// that contacts or joints of the same step do not undo the request.
void RigidBodyCore::wakeUp(float counter) {
    if (sleptWithin() || !(wakeCounter < counter)) {
        return;
    }
    if (counter > 0.0f) {
        setAwake(true);
        setAsleep(false);
    } else {
        setAsleep(true);
    }
    wakeCounter = counter;
}

// The direct setting, which, unlike wakeUp, can also lower the counter. A negative value puts the
// body to sleep and stamps the moment for sleptWithin; zero or more wakes it and removes the
// stamp, so that later calls of wakeUp are heard again.
void RigidBodyCore::setWakeCounter(float value) {
    if (value < 0.0f) {
        setAsleep(true);
        setAwake(false);
        sleepStamp = static_cast<int32_t>(bodyScene->stepStamp);
        wakeCounter = 0.0f;
        return;
    }
    setAsleep(false);
    setAwake(true);
    sleepStamp = -1;
    wakeCounter = value;
}

void RigidBodyCore::noteBodyWaking() {
    if (lowLevelBody != 0) {
        setLowLevelBodyInt(lowLevelBody, kLowLevelBodyAwake, 1);
    }
    if (bodyScene != nullptr) {
        bodyScene->noteWaking(this);
    }
}

void RigidBodyCore::noteBodySleeping() {
    // A kinematic body that still drives others (its element's counter 8) stays simulated at the low level.
    if (lowLevelBody != 0 && counters[8] == 0) {
        setLowLevelBodyInt(lowLevelBody, kLowLevelBodyAwake, 0);
    }
    if (bodyScene != nullptr) {
        bodyScene->noteGoingToSleep(this);
    }
}

// The low level and the scene hear of the waking before shapes and joints are brought into line
// with it.
void RigidBodyCore::onWake() {
    noteBodyWaking();
    refreshShapePairs();
    refreshJointInteractions();
}

// A released body gets no further upkeep.
void RigidBodyCore::onSleep() {
    if (hasStateFlag(kBodyStateReleased)) {
        return;
    }
    refreshJointInteractions();
    // A dynamic body is stopped whatever its counter 8 says; a kinematic one only when that
    // counter is 0.
    if (lowLevelBody != 0 && (!isKinematic() || counters[8] == 0)) {
        setLowLevelBodyInt(lowLevelBody, kLowLevelBodyAwake, 0);
    }
    if (bodyScene != nullptr) {
        bodyScene->noteGoingToSleep(this);
    }
    refreshShapePairs();
}

// Either the scene asks for it for all bodies, or this body has swept shapes of its own.
bool RigidBodyCore::continuousShapes() const {
    return (bodyScene->sceneFlags & kSceneFlagCollisionEnabled) != 0 ||
           hasStateFlag(kBodyStateHasSweptShapes);
}

// Brings each shape's upkeep into line with the awake state. Asleep, pending bounds work and the
// moved mark are withdrawn; awake, bounds are queued, and the moved mark is set or removed
// depending on continuousShapes.
void RigidBodyCore::refreshShapePairs() {
    if (bodyScene == nullptr) {
        return;
    }
    const bool continuous = continuousShapes();
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        auto* shape = static_cast<ShapeCore*>(shapes.at(i));
        if (!sleepIsShapeElement(shape)) {
            continue;
        }
        if (!isAwake()) {
            bodyScene->cancelBoundsUpdate(shape, true, false);
            bodyScene->broadPhaseClient.unmarkMoved(shape, true);
        } else {
            bodyScene->queueBoundsUpdate(shape, true);
            if (continuous) {
                bodyScene->broadPhaseClient.markMoved(shape, true);
            } else {
                bodyScene->broadPhaseClient.unmarkMoved(shape, true);
            }
        }
    }
}

void RigidBodyCore::notifyShapesMoved() {
    // The actor's pose comes first because the shapes take their place from it.
    updateActorPose();
    // One shape that wants pose notifications switches the whole body to this path: each of its
    // shapes is called, and nothing is queued here.
    if (hasStateFlag(kBodyStateNotifyShapes)) {
        for (uint32_t i = 0; i < shapes.size(); ++i) {
            static_cast<ShapeCore*>(shapes.at(i))->onPoseChanged();
        }
        return;
    }
    // An awake actor's shapes are updated every step already.
    if (isAwake() || bodyScene == nullptr) {
        return;
    }
    const bool continuous = continuousShapes();
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        auto* shape = static_cast<ShapeCore*>(shapes.at(i));
        if (continuous) {
            bodyScene->broadPhaseClient.markMoved(shape, false);
        }
        bodyScene->queueBoundsUpdate(shape, false);
    }
}

// A sleeping body's new shape is only attached; its upkeep starts when refreshShapePairs runs on
// waking.
void RigidBodyCore::onShapeAdded(ShapeCore* shape) {
    attachShape(shape);
    if (shape->wantsPoseNotifications()) {
        setStateFlag(kBodyStateNotifyShapes);
    }
    if (!sleepIsShapeElement(shape) || bodyScene == nullptr || !isAwake()) {
        return;
    }
    bodyScene->queueBoundsUpdate(shape, true);
    if (continuousShapes()) {
        bodyScene->broadPhaseClient.markMoved(shape, true);
    }
}

void RigidBodyCore::onShapeRemoved(ShapeCore* shape) {
    if (sleepIsShapeElement(shape) && bodyScene != nullptr) {
        // Done for a sleeping body as well, since notifyShapesMoved queues bounds while the body
        // is asleep. It precedes the detaching so that the scene does not keep work for a shape
        // that has left its body.
        bodyScene->cancelBoundsUpdate(shape, true, true);
        if (isAwake()) {
            bodyScene->broadPhaseClient.unmarkMoved(shape, true);
        }
    }
    detachShape(shape);
}

// ---- the sleep test ----

void RigidBodyCore::updateSleep(float dt) {
    if ((bodyFlags & kBodyEnergySleep) != 0) {
        // Above the window the body is far from sleeping, so the counter just runs down and no
        // energy is measured.
        if (wakeCounter < kEnergySleepWindow) {
            const float inverseDt = dt > 0.0f ? 1.0f / dt : 0.0f;
            Vector3 linear;
            // Measured from the distance really covered, so a velocity that contacts cancel out
            // does not keep the body awake.
            massPose.position.subtractInto(linear, previousMassPose.position);
            linear.scaleInPlace(inverseDt);
            const Vector3 worldAngular =
                sleepAngularEstimate(massPose.rotation, previousMassPose.rotation, inverseDt);
            Quaternion inverse;
            massPose.rotation.conjugateInto(inverse);
            Vector3 angular;
            // The inverse inertia holds one value for each axis of the mass frame, so the rotation
            // has to be expressed in that frame.
            inverse.rotateInto(angular, worldAngular);
            // The limit grows with the sum of these counters: a base of 0.005 and a sum of 3 give
            // 0.02.
            const float n = static_cast<float>(counters[4] + counters[2] + counters[1] + counters[0]);
            const float threshold = sleepEnergyThreshold * (n + 1.0f);
            // Velocities are summed over the steps before they are squared. Jitter back and forth
            // cancels out, while a slow steady drift builds up until it passes the limit.
            energyLinearSum.addInPlace(linear);
            energyAngularSum.addInPlace(angular);
            float rotational = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float component = energyAngularSum[i];
                // Inertia times angular speed squared; multiplying by the inverse mass below makes
                // the energy one per unit of mass, like the linear part.
                rotational += (1.0f / inverseInertia[i]) * component * component;
            }
            const float energy = 0.5f * (energyLinearSum.lengthSquared() + inverseMass * rotational);
            if (energy > threshold) {
                // The more energy, the longer the body stays awake, up to twice the window. An
                // energy of 1.5 times the limit with a sum of 1 gives 1.5 windows plus 2 dt.
                wakeUp(std::min(energy / threshold, 2.0f) * kEnergySleepWindow + (n + 1.0f) * dt);
                // A new measurement starts from zero; otherwise motion already rewarded would be
                // counted again.
                energyLinearSum.setZero();
                energyAngularSum.setZero();
            }
        }
        // Runs after a possible wake-up, so a fresh counter loses its first dt in the same step.
        const float counter = sleepCountDown(wakeCounter, dt);
        if (!(counter > 0.0f)) {
            setAsleep(true);
            energyLinearSum.setZero();
            energyAngularSum.setZero();
        }
        wakeCounter = counter;
    } else {
        float testedLinear = linearVelocity.lengthSquared();
        float testedAngular = angularVelocity.lengthSquared();
        // Tests a running blend of old and new velocities, so that a single step of speed or
        // stillness does not decide alone. The sum of the last two blends is squared and scaled,
        // and the new blends are kept for the next step.
        if ((bodyFlags & kBodySmoothedSleepVelocities) != 0) {
            Vector3 newLinear{
                smoothedLinearVelocity.x * kSmoothOldWeight + linearVelocity.x * kSmoothNewWeight,
                smoothedLinearVelocity.y * kSmoothOldWeight + linearVelocity.y * kSmoothNewWeight,
                smoothedLinearVelocity.z * kSmoothOldWeight + linearVelocity.z * kSmoothNewWeight};
            Vector3 newAngular{
                smoothedAngularVelocity.x * kSmoothOldWeight + angularVelocity.x * kSmoothNewWeight,
                smoothedAngularVelocity.y * kSmoothOldWeight + angularVelocity.y * kSmoothNewWeight,
                smoothedAngularVelocity.z * kSmoothOldWeight + angularVelocity.z * kSmoothNewWeight};
            Vector3 sum;
            newLinear.addInto(sum, smoothedLinearVelocity);
            testedLinear = sum.lengthSquared() * kSmoothedSpeedScale;
            newAngular.addInto(sum, smoothedAngularVelocity);
            testedAngular = sum.lengthSquared() * kSmoothedSpeedScale;
            smoothedLinearVelocity = newLinear;
            smoothedAngularVelocity = newAngular;
        }
        // Both speeds must lie strictly below their limits. A limit of 0 therefore keeps the body
        // from sleeping, even at rest.
        if (sleepLinearVelocitySq > testedLinear && sleepAngularVelocitySq > testedAngular) {
            float counter = wakeCounter - dt;
            if (!(counter > 0.0f)) {
                counter = 0.0f;
                setAsleep(true);
            }
            wakeCounter = counter;
        } else {
            // Any motion above a limit starts the countdown over; a counter already higher than
            // the default stays as it is.
            wakeUp(kDefaultWakeCounter);
        }
    }
    // Comes last because the damping depends on the counter just updated.
    applySleepDamping(dt);
}

// Slows a body that is close to sleeping, more strongly the lower its counter. The base is raised
// to sleepDamping times dt: a base of 0.5 with a product of 1 halves both velocities. The floor
// keeps the base from reaching 0, which would stop the body at once.
void RigidBodyCore::applySleepDamping(float dt) {
    if (!(sleepDamping > 0.0f) || !(wakeCounter < kEnergySleepWindow)) {
        return;
    }
    const float factor =
        std::pow(std::max(wakeCounter * kSleepDampingRamp, kSleepDampingFloor), sleepDamping * dt);
    Vector3 linear;
    linearVelocity.scaledInto(linear, factor);
    Vector3 angular;
    angularVelocity.scaledInto(angular, factor);
    setLinearVelocityRaw(linear);
    setAngularVelocityRaw(angular);
}

// ---- islands ----

RigidBodyCore* RigidBodyCore::islandRoot() {
    if (islandParent == this) {
        return this;
    }
    islandParent = islandParent->islandRoot();
    return islandParent;
}

// Makes the body an island of one. Its edge lists are dropped without visiting the joints, so a
// caller that still needs them must collect them first, as dissolveIsland does.
void RigidBodyCore::resetIsland(bool wake) {
    // The group belongs to the root, and this must be tested before the parent is overwritten.
    if (islandParent == this && jointGroup != nullptr) {
        destroyJointGroup();
    }
    islandParent = this;
    islandRank = 0;
    islandNext = nullptr;
    islandTail = this;
    islandCount = 1;
    firstEdges = nullptr;
    secondEdges = nullptr;
    clearStateFlag(kBodyStateJointTreesRequested);
    if (wake) {
        wakeUp(kDefaultWakeCounter);
    }
}

// Joins two islands under the root of higher rank, which keeps the parent chains short. On a tie
// the other body's root wins. Bodies already in one island are left alone.
void RigidBodyCore::mergeIslands(RigidBodyCore* other) {
    RigidBodyCore* a = other->islandRoot();
    RigidBodyCore* b = islandRoot();
    if (a == b) {
        return;
    }
    RigidBodyCore* root = a;
    RigidBodyCore* joining = b;
    if (b->islandRank > a->islandRank) {
        root = b;
        joining = a;
    } else {
        ++a->islandRank;
    }
    joining->islandParent = root;
    // Appends the joining island's whole list in constant time: A, B and C, D become A, B, C, D
    // with the tail D and the count 4. The joining root's own tail and count are out of date from
    // here on, so they must be read from the root.
    root->islandTail->islandNext = joining;
    root->islandTail = joining->islandTail;
    root->islandCount += joining->islandCount;
    root->setStateFlag(kBodyStateJointTreesRequested);
    // Requests are looked up at the root, so the joining body's are moved there or they would be
    // lost.
    joining->clearStateFlag(kBodyStateJointTreesRequested);
    if (joining->hasStateFlag(kBodyStateJointTreesWanted)) {
        root->setStateFlag(kBodyStateJointTreesWanted);
        joining->clearStateFlag(kBodyStateJointTreesWanted);
    }
}

// A joint is threaded through two lists at once: the first edges of one body by linkInBody0 and
// the second edges of the other by linkInBody1. Walking only the first edges of all members
// therefore meets each joint once.
void RigidBodyCore::linkEdge(JointCore* edge, RigidBodyCore* second) {
    edge->linkInBody0 = firstEdges;
    firstEdges = edge;
    if (second != nullptr) {
        edge->linkInBody1 = second->secondEdges;
        second->secondEdges = edge;
    }
}

// Ties a joint into the island structure. Without a second body there is nothing to merge and only
// a rebuild is requested; otherwise both bodies are woken, the joint is linked and the islands are
// joined.
void RigidBodyCore::addEdge(JointCore* edge) {
    RigidBodyCore* other = nullptr;
    if (edge->bodies[0] != nullptr) {
        wakeUp(kDefaultWakeCounter);
        other = edge->bodies[1];
    }
    RigidBodyCore* root = islandRoot();
    if (edge->projectsBodies()) {
        root->setStateFlag(kBodyStateJointTreesWanted);
    }
    // Trees built for the old set of members are no longer valid. This has to precede the merge: a
    // root that joins another is a root no more, and resetIsland would then not free its group.
    root->destroyJointGroup();
    if (other == nullptr) {
        linkEdge(edge, nullptr);
        root->setStateFlag(kBodyStateJointTreesRequested);
        return;
    }
    other->wakeUp(kDefaultWakeCounter);
    other->islandRoot()->destroyJointGroup();
    // The body with the smaller id holds the edge among its first edges (this one on a tie).
    if (other->bodyId < bodyId) {
        other->linkEdge(edge, this);
    } else {
        linkEdge(edge, other);
    }
    mergeIslands(other);
}

// Asks for a rebuild only where trees exist. The request is carried out later, by
// requestJointTreeRebuild.
RigidBodyCore* RigidBodyCore::markRootWithGroup() {
    RigidBodyCore* root = islandRoot();
    if (root->jointGroup != nullptr) {
        root->setStateFlag(kBodyStateJointTreesRequested);
    }
    return root;
}

// Takes the island apart into single, woken bodies and collects its joints, except the kept one,
// in edges. The kept joint is unlinked as well.
void RigidBodyCore::dissolveIsland(JointCore* kept, PointerArray& edges) {
    RigidBodyCore* member = islandRoot();
    while (member != nullptr) {
        // Read in advance, because resetIsland clears the link.
        RigidBodyCore* next = member->islandNext;
        for (JointCore* edge = member->firstEdges; edge != nullptr;) {
            // Likewise saved before the joint's links are cleared below.
            JointCore* following = edge->linkInBody0;
            edge->refilterPairs();
            if (edge != kept) {
                edges.pushBack(edge);
            }
            edge->linkInBody0 = nullptr;
            edge->linkInBody1 = nullptr;
            edge = following;
        }
        member->resetIsland(true);
        member = next;
    }
}

// Either body may hold the joint among its first edges, depending on the ids, so both lists are
// searched. The first joint found between the two decides, even if there are more. A null other
// matches a joint that has only one body.
bool RigidBodyCore::jointedWithoutCollision(const RigidBodyCore* other) const {
    for (const JointCore* edge = firstEdges; edge != nullptr; edge = edge->linkInBody0) {
        if (edge->bodies[0] == other || edge->bodies[1] == other) {
            return (edge->state & kJointStateCollisionEnabled) == 0;
        }
    }
    if (other != nullptr) {
        for (const JointCore* edge = other->firstEdges; edge != nullptr; edge = edge->linkInBody0) {
            if (edge->bodies[0] == this || edge->bodies[1] == this) {
                return (edge->state & kJointStateCollisionEnabled) == 0;
            }
        }
    }
    return false;
}

// Does nothing unless the island's root carries a request, so it is cheap to call after any
// change.
void RigidBodyCore::requestJointTreeRebuild() {
    RigidBodyCore* root = islandRoot();
    if (root->hasStateFlag(kBodyStateJointTreesRequested)) {
        root->rebuildJointTrees();
    }
}

} // namespace vireo::physicssdk
