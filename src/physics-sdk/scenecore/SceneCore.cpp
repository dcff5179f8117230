/*
 * Builds and tears down a physics scene and keeps the work lists that its step consumes. A
 * constructor either takes an existing low-level scene or creates one of its own, then a
 * descriptor is applied on top. Bodies live in a pool: creating one constructs it in a pool
 * element, and releasing it first pulls it out of the joints, effectors and lists that name it.
 * Changes to bodies and shapes are queued once each, guarded by state flags that must stay in step
 * with the lists. The destructor's order matters, since constraints, bodies and the low-level
 * scene depend on one another.
 */
#include "physics-sdk/scenecore/SceneCore.h"

#include "physics-sdk/collision/DynamicTreePruner.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/BodyPool.h"

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/scenecore/LinkedPairs.h"
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/ManagedObjectTable.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/SweptPairs.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// Removes every occurrence of the element; whether there was one.
bool sceneRemoveEvery(PointerArray& list, void* element) {
    bool found = false;
    for (uint32_t i = 0; i < list.size();) {
        if (list.at(i) == element) {
            // The last element fills the gap, so the list's order is not kept. The index stays
            // where it is, because the element moved in has not been tested yet.
            list.begin()[i] = list.at(list.size() - 1);
            list.popBack();
            found = true;
        } else {
            ++i;
        }
    }
    return found;
}

// The pool knows its elements only as untyped memory and calls this to end a body's life. It runs
// the destructor alone; the memory remains the pool's.
void sceneDestroyPooledBody(void* element) {
    static_cast<RigidBodyCore*>(element)->~RigidBodyCore();
}

// Every joint that names the released body lets go of both bodies and waits on the pending list: its
// rows, its interaction (from both actors' pairs) and its island edge go with it.
void sceneReleaseBodyJoints(SceneCore& scene, RigidBodyCore* body) {
    for (JointCore* joint = scene.jointListHead; joint != nullptr;) {
        // Read before the call, because onBodyRemoved moves the joint to the pending list and its
        // next link then belongs to that list.
        JointCore* following = joint->next;
        joint->onBodyRemoved(body);
        joint = following;
    }
}

} // namespace

// The base that the other two constructors delegate to. Every group word starts with all bits set.
SceneCore::SceneCore(LowLevelHandle lowLevelScene, uint32_t kind)
    : lowLevelContext(lowLevelScene), sceneKind(kind) {
    for (uint32_t& word : groupCollision) {
        word = 0xFFFFFFFFu;
    }
    initDominanceDefaults();
    defaultMaterial.loadDescriptor(MaterialCoreDescriptor{});
    // The default material is a member of the scene and takes index 0; the destructor relies on
    // this and deletes materials from index 1 on.
    materials.pushBack(&defaultMaterial);
    createSweptPairLists();
    // A pool that cannot be allocated does not stop construction; createBody then answers null.
    if ((bodyPool = sdkNew<BodyPool>(kPhysicsTagBodyPool)) != nullptr) {
        bodyPool->init(kBodyPoolElementsPerBlock, sizeof(RigidBodyCore), &sceneDestroyPooledBody);
    }
}

// Leaves ownsLowLevelScene alone, so the low-level scene passed in stays its caller's to release.
SceneCore::SceneCore(LowLevelHandle lowLevelScene, const SceneCoreDescriptor& descriptor)
    : SceneCore(lowLevelScene, 0) {
    applyDescriptor(descriptor);
}

// Starts from handle 0 and creates the low-level scene itself. The caller has to look at
// lowLevelContext afterwards, since a constructor has no result to report a refusal with.
SceneCore::SceneCore(const SceneCoreDescriptor& descriptor) : SceneCore(0, 0) {
    userValueB = descriptor.userValueB;
    descriptorValueD = descriptor.descriptorValueD;
    descriptorValueE = descriptor.descriptorValueE;
    if (descriptor.lowLevelVariant != 0) {
        sceneFlags |= kSceneFlagSecondLowLevelVariant;
    }
    // The low-level scene takes the variant and the SDK's two dynamics switches; a refusal leaves the
    // scene with its default material only, for the factory to destroy.
    const bool switchB = getSdkParameter(kSdkParameterLowLevelSwitchB) > 0.0f;
    const bool switchA = getSdkParameter(kSdkParameterLowLevelSwitchA) > 0.0f;
    lowLevelContext = lowLevelCreateScene(0, kBroadPhaseKindSweep, descriptor.lowLevelVariant != 0 ? 1 : 0,
                                          switchB ? 1u : 0u, switchA ? 1u : 0u);
    if (lowLevelContext == 0) {
        return;
    }
    // Set only once the handle is valid, as it is what makes the destructor release the low-level
    // scene.
    ownsLowLevelScene = true;
    if (LowLevelScene* lowLevel = findSceneByHandle(lowLevelContext)) {
        broadPhaseClient.setLowLevel(lowLevel->broadPhase());
    }
    refreshBounceThreshold();
    getPairManager();
    createWorldObjects(descriptor);
    applyDescriptor(descriptor);
    setLowLevelParameters(descriptor);
    createProfiler();
}

// Flags in the descriptor only move the scene away from its present state: an absent
// kSceneDescriptorSweptContacts does not clear the scene's flag, and an absent
// kSceneDescriptorNoCollision does not turn collision back on.
void SceneCore::applyDescriptor(const SceneCoreDescriptor& descriptor) {
    userValueB = descriptor.userValueB;
    descriptorValueD = descriptor.descriptorValueD;
    descriptorValueE = descriptor.descriptorValueE;
    if (descriptor.lowLevelVariant != 0) {
        sceneFlags |= kSceneFlagSecondLowLevelVariant;
    }
    if ((descriptor.descriptorFlags & kSceneDescriptorListener) != 0) {
        setFirstContextSetting(descriptor.threadAffinity);
    }
    defaultMaterial.loadDescriptor(descriptor.defaultMaterialDescriptor);
    setPruningSettings(descriptor.pruningSettings);
    const MinMaxBox& bounds = descriptor.worldBounds;
    // Bounds count as empty only when no axis has a positive length, so a box from (0, 0, 0) to
    // (0, 0, 5) is still passed on. The negated comparisons also make a NaN axis count as without
    // length.
    const bool empty = !(bounds.maximum.x > bounds.minimum.x) && !(bounds.maximum.y > bounds.minimum.y) &&
                       !(bounds.maximum.z > bounds.minimum.z);
    // A null box tells the pruning set-up that the world has no bounds given.
    configurePruning(empty ? nullptr : &bounds, descriptor.upAxis, descriptor.subdivisionLevel,
                     descriptor.staticPrunerKind, descriptor.dynamicPrunerKind, descriptor.pruningValue);
    setGravity(descriptor.gravity);
    if ((descriptor.descriptorFlags & kSceneDescriptorNoCollision) != 0) {
        sceneFlags &= ~kSceneFlagCollisionEnabled;
    }
    if ((descriptor.descriptorFlags & kSceneDescriptorSweptContacts) != 0) {
        sceneFlags |= kSceneFlagSweptContacts;
    }
    contactPairCallback = descriptor.contactPairCallback;
    eventStreamCallback = descriptor.eventStreamCallback;
    shapeEventInterface = descriptor.shapeEventInterface;
    pairEventInterface = descriptor.pairEventInterface;
    lowLevelInterfaceC = descriptor.lowLevelInterfaceC;
    setPairManagerValueB(descriptor.pairManagerValueB);
    setPairManagerValueA(descriptor.pairManagerValueA);
}

// Parameters 8-10 are the up axis and the descriptor's two values; 11 and 12 the world's half extents
// along the two axes across the up axis (for up axis 0, 1, 2: axes 1 and 2, 2 and 0, 0 and 1).
void SceneCore::setLowLevelParameters(const SceneCoreDescriptor& descriptor) {
    lowLevelParameters[0] = static_cast<uint32_t>(descriptor.upAxis);
    lowLevelParameters[1] = descriptor.lowLevelParameter9;
    lowLevelParameters[2] = descriptor.lowLevelParameter10;
    Vector3 extents;
    descriptor.worldBounds.extentsInto(extents);
    const uint32_t shift = static_cast<uint32_t>(descriptor.upAxis) & 31u;
    // Shifting and masking with 3 steps to the next axis in a cycle. Up axis 1 gives 1 << 1 = 2,
    // so k1 is 2, then 1 << 2 = 4, masked to 0, so k2 is 0. Up axis 2 gives 0 and then 1.
    const uint32_t k1 = (1u << shift) & 3u;
    const uint32_t k2 = (1u << k1) & 3u;
    lowLevelExtents[0] = extents[static_cast<int>(k1)] * kBoundsExtentScale;
    lowLevelExtents[1] = extents[static_cast<int>(k2)] * kBoundsExtentScale;
}

void SceneCore::setPruningSettings(const uint32_t (&settings)[5]) {
    for (int i = 0; i < 5; ++i) {
        pruningSettings[i] = settings[i];
    }
}

void SceneCore::getPruningSettings(uint32_t (&out)[5]) const {
    for (int i = 0; i < 5; ++i) {
        out[i] = pruningSettings[i];
    }
}

// Takes the scene apart from the outside in: first whatever points back at the scene, then the
// pair manager and its constraints, then bodies, then the low-level scene, and last the plain
// lists.
SceneCore::~SceneCore() {
    ++stepStamp;
    // The joints waiting on the pending list outlive the scene without reaching back into it.
    while (pendingJointListHead != nullptr) {
        JointCore* joint = pendingJointListHead;
        pendingJointListHead = joint->next;
        joint->next = nullptr;
        // A null scene is how a joint that is still held elsewhere learns that its scene has gone.
        joint->scene = nullptr;
    }
    if (ScenePairObserver* observer = broadPhaseClient.pairObserver) {
        // Cleared before the call, so the observer is already unregistered while it reacts.
        broadPhaseClient.pairObserver = nullptr;
        observer->onSceneDestroyed();
    }
    if (optionalManager != nullptr) {
        deleteManagedObjectTable();
    }
    // The pairs' constraints go before the bodies and the low-level scene.
    if (stepPairManager != nullptr) {
        // The broad-phase client drops both pointers before the pair manager is deleted, so it
        // never holds the address of a freed object.
        broadPhaseClient.pairSink = nullptr;
        broadPhaseClient.pairManager = nullptr;
        sdkDelete(stepPairManager);
        stepPairManager = nullptr;
    }
    releaseLinkCores();
    releaseWorldObjects();
    // Actors released since the last step are freed now, no step following.
    flushDeferredReleases();
    deleteSweptPairLists();
    if (bodyPool != nullptr) {
        sdkDelete(bodyPool);
    }
    broadPhaseClient.setLowLevel(nullptr);
    wakePairs.release();
    // The bodies went with the pool, so the low-level scene has nothing of theirs left.
    if (ownsLowLevelScene) {
        lowLevelReleaseScene(lowLevelContext);
    }
    if (profiler != nullptr) {
        sdkDelete(profiler);
    }
    for (uint32_t i = 1; i < materials.size(); ++i) {
        auto* material = static_cast<MaterialCore*>(materials.at(i));
        sdkDelete(material);
    }
    materials.release();
    pruningManager.releasePruners();
    groupPairFlags.release();
    newJoints.release();
    // The list holds allocated blocks, so each is freed before the list's own storage goes.
    for (uint32_t i = 0; i < eventList.size(); ++i) {
        physicsFreeIfSet(eventList.at(i));
    }
    eventList.release();
    shapePairFlags.release();
    actorPairFlags.release();
}

// Answers null when there is no pool, when the pool has no element to give, or when the body came
// out without a low-level body. In the last case the half-built body is destroyed again, so the
// caller never receives one.
RigidBodyCore* SceneCore::createBody(const BodyCoreDescriptor& descriptor) {
    void* element = bodyPool != nullptr ? bodyPool->acquire() : nullptr;
    if (element == nullptr) {
        return nullptr;
    }
    auto* body = new (element) RigidBodyCore(this, descriptor);
    body->initFromDescriptor(descriptor);
    // Every actor is one object of the low-level scene.
    if (stepPairManager != nullptr) {
        // Sized by the live actor ids after the body was built, so the new body is meant to be
        // among them.
        stepPairManager->reserveEntries(actorIds.liveCount());
    }
    if (body->lowLevelBody == 0) {
        destroyBody(body);
        return nullptr;
    }
    return body;
}

// Only for bodies from this scene's pool. The destructor runs first, because the element may be
// handed out again once it is given back.
void SceneCore::destroyBody(RigidBodyCore* body) {
    body->~RigidBodyCore();
    bodyPool->giveBack(body);
}

void SceneCore::queueBodyFlush(RigidBodyCore* body) {
    // The flag stands for membership in changedBodies, so a body changed several times before a
    // flush is listed once and no search is needed.
    if (body->hasStateFlag(kBodyStateInChangedList)) {
        return;
    }
    body->setStateFlag(kBodyStateInChangedList);
    changedBodies.pushBack(body);
}

// Removes the body from the scene's joints, effectors and work lists, but neither destroys it nor
// frees its memory. Afterwards none of the lists handled here should still name it.
void SceneCore::releaseBody(RigidBodyCore* body) {
    sceneReleaseBodyJoints(*this, body);
    body->joints.clear();
    for (uint32_t i = 0; i < newJoints.size();) {
        auto* joint = static_cast<JointCore*>(newJoints.at(i));
        joint->detachFrom(body);
        // A joint that leaves the list puts another one at this position.
        if (i < newJoints.size() && newJoints.at(i) == joint) {
            ++i;
        }
    }
    // Effectors attached to the body forget it, so none applies a force to a released body.
    while (body->observers.size() > 0) {
        auto* effector = static_cast<EffectorBase*>(body->observers.at(body->observers.size() - 1));
        // Popped before the effector is told, so the loop gets shorter on every round whatever
        // forgetBody does.
        body->observers.popBack();
        effector->forgetBody(body);
    }
    // The lists hold ActorCore pointers as untyped addresses, so the same conversion as in
    // noteGoingToSleep is needed for the comparison to match.
    sceneRemoveEvery(goingToSleepActors, static_cast<ActorCore*>(body));
    sceneRemoveEvery(wakingActors, static_cast<ActorCore*>(body));
    if (body->hasStateFlag(kBodyStateInChangedList)) {
        sceneRemoveEvery(changedBodies, body);
        body->clearStateFlag(kBodyStateInChangedList);
    }
}

// Writes only what is marked dirty and then clears the mark, so a second flush without a change
// writes nothing. A body without a low-level body returns early and keeps its marks.
void SceneCore::flushBody(RigidBodyCore& body) {
    if (body.lowLevelBody == 0) {
        return;
    }
    if (body.poseDirty != 0) {
        // The low level simulates the mass frame, so it is given massPose and not the actor's
        // pose.
        setLowLevelBodyPose(body.lowLevelBody, kLowLevelBodyMassPose, body.massPose);
        body.poseDirty = 0;
    }
    if (body.velocitiesDirty != 0) {
        // Linear comes first and angular second, because both go over as one block under a single
        // property.
        const Vector3 velocities[2] = {body.linearVelocity, body.angularVelocity};
        setLowLevelBodyBytes(body.lowLevelBody, kLowLevelBodyVelocities, velocities, sizeof(velocities));
        body.velocitiesDirty = 0;
    }
}

// A shape is in the queue once but can carry two requests, one for every step and one for a single
// update. They are separate bits, so asking for one does not drop the other.
void SceneCore::queueBoundsUpdate(ShapeCore* shape, bool continuous) {
    if (!shape->hasState(kShapeStateBoundsQueued)) {
        // When the list cannot grow, no flag is set, so the shape does not claim a place it never
        // got and a later call can try again.
        if (!pendingBoundsShapes.pushBack(shape)) {
            return;
        }
        shape->setState(kShapeStateBoundsQueued);
    }
    shape->setState(continuous ? kShapeStateUpdateEveryStep : kShapeStateUpdateOnce);
}

// Withdraws one request, or both with all set; continuous is then ignored. A shape with both
// requests that cancels the continuous one stays queued for its single update.
void SceneCore::cancelBoundsUpdate(ShapeCore* shape, bool continuous, bool all) {
    if (!shape->hasState(kShapeStateBoundsQueued)) {
        return;
    }
    if (all) {
        shape->clearState(kShapeStateUpdateEveryStep | kShapeStateUpdateOnce);
    } else {
        shape->clearState(continuous ? kShapeStateUpdateEveryStep : kShapeStateUpdateOnce);
    }
    if (!shape->hasState(kShapeStateUpdateEveryStep | kShapeStateUpdateOnce)) {
        // The entry and its flag go together; a flag left behind would make queueBoundsUpdate skip
        // the insertion next time.
        pendingBoundsShapes.removeSwapLast(shape, nullptr);
        shape->clearState(kShapeStateBoundsQueued);
    }
}

// ---- work lists ----

void SceneCore::noteGoingToSleep(RigidBodyCore* body) {
    // Adds without looking for an earlier entry, which is why releaseBody removes every occurrence
    // and not just the first.
    goingToSleepActors.pushBack(static_cast<ActorCore*>(body));
}

void SceneCore::noteWaking(RigidBodyCore* body) {
    wakingActors.pushBack(static_cast<ActorCore*>(body));
}

bool SceneCore::unqueueBodyFlush(RigidBodyCore* body) {
    const bool found = sceneRemoveEvery(changedBodies, body);
    // Cleared even when the body was not found, so that the next queueBodyFlush can list it again.
    // The dirty marks are left alone; only the place in the list is given up.
    body->clearStateFlag(kBodyStateInChangedList);
    return found;
}

bool SceneCore::unqueueObjectFinish(void* object) {
    return sceneRemoveEvery(objectsToFinish, object);
}

bool SceneCore::unqueuePairFinish(void* pair) {
    return sceneRemoveEvery(pairsToFinish, pair);
}

void SceneCore::finishQueuedPairs() {
    // Only linked pairs queue themselves here; their finishing pass queues nothing again.
    for (uint32_t i = 0; i < pairsToFinish.size(); ++i) {
        static_cast<LinkedPair*>(pairsToFinish.at(i))->finishLinks();
    }
    pairsToFinish.clear();
    // Nothing of this build queues an object for its end-of-step work.
    objectsToFinish.clear();
}

// ---- managed simulation objects ----

ManagedObject* SceneCore::registerManagedObject(const ManagedObjectDescriptor& descriptor) {
    if ((descriptor.flags & kManagedObjectDescriptorRefused) != 0) {
        return nullptr;
    }
    if (optionalManager == nullptr) {
        optionalManager = sdkNew<ManagedObjectTable>(kPhysicsTagManagedObjectTable, this);
        if (optionalManager == nullptr) {
            return nullptr;
        }
    }
    ManagedObject* object = optionalManager->create(descriptor);
    // Covers a failed creation as well: if the first object is refused, the table just made for it
    // is deleted again. The table therefore exists only while it holds objects.
    if (optionalManager->objectCount() == 0) {
        deleteManagedObjectTable();
    }
    return object;
}

void SceneCore::unregisterManagedObject(ManagedObject* object) {
    if (optionalManager == nullptr) {
        return;
    }
    optionalManager->release(object);
    // Counted after the release, so removing the last object also removes the table.
    if (optionalManager->objectCount() == 0) {
        deleteManagedObjectTable();
    }
}

uint32_t SceneCore::getManagedObjectCount() const {
    return optionalManager != nullptr ? optionalManager->objectCount() : 0;
}

void SceneCore::deleteManagedObjectTable() {
    sdkDelete(optionalManager);
    // The null pointer makes the next registration build a new table, and the count then reads 0.
    optionalManager = nullptr;
}

} // namespace vireo::physicssdk

namespace vireo::physicssdk {

void SceneCore::initialise(uint32_t argument) {
    static_cast<void>(argument);
    initialised = true;
}

// Bit 0 decides whether the memory is freed too: 1 or 3 frees it, 0 or 2 only ends the object's
// life. After a call with the bit set the pointer must not be used again.
void SceneCore::destroy(uint32_t freeFlag) {
    this->~SceneCore();
    if ((freeFlag & 1u) != 0) {
        physicsFree(this);
    }
}

void SceneCore::release(SceneCore* scene) {
    if (scene != nullptr) {
        scene->destroy(1);
    }
}

void SceneCore::setTimeStep(float dt) {
    timeStep = dt;
    // A step of zero gives an inverse of zero instead of a division by zero; a step of 0.02 gives
    // 50.
    inverseTimeStep = dt != 0.0f ? 1.0f / dt : 0.0f;
}

void SceneCore::setDynamicPrunerBudget(uint32_t value) {
    // The type is checked before the cast, since only a dynamic tree has a commit budget. With
    // another kind of pruner in slot 1 the call does nothing and reports nothing.
    auto* dynamicTree = prunerTypes[1] == kPrunerTypeDynamicTree
                            ? static_cast<DynamicTreePruner*>(pruningManager.pruner(1))
                            : nullptr;
    if (dynamicTree == nullptr) {
        return;
    }
    // Three units are taken off below, and on an unsigned value a smaller budget would wrap to a
    // huge one. So 3 is refused and 4 gives the tree a commit budget of 1.
    if (value <= 3) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "a dynamic pruner budget of %u is too small (it must exceed 3)", value);
        return;
    }
    dynamicTree->setCommitBudget(value - 3);
}

ProfileReport SceneCore::getProfileReport(bool reset) {
    // Without a profiler, which createProfiler accepts as a normal outcome, the caller gets an
    // empty report.
    if (profiler == nullptr) {
        return ProfileReport{};
    }
    return profiler->collectReports(reset);
}

// The fixed zones named after the step phases that time them, then the low-level scene's zones under
// their own names.
void SceneCore::createProfiler() {
    profiler = sdkNew<ProfileZoneManager>(kPhysicsTagSceneProfiler);
    if (profiler == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < kSceneFixedZoneCount; ++i) {
        profiler->setZoneName(i, sceneZoneName(i));
    }
    if (LowLevelScene* lowLevel = findSceneByHandle(lowLevelContext)) {
        for (uint32_t i = 0; i < lowLevel->zoneCount(); ++i) {
            // Low-level zones are placed right behind the fixed ones, so low-level zone i is found
            // at kSceneFixedZoneCount + i.
            profiler->setZoneName(kSceneFixedZoneCount + i, lowLevel->zone(i).name);
        }
    }
    profileZones = profiler->createZoneSet();
}

const char* sceneZoneName(uint32_t index) {
    // Numbered as the step times them: 1 to 7, 10 to 12, 16 and 19 to 22 are the step's and the fetch's
    // phases, 39 the waits for the low level's task groups, 40 and 41 the low-level tasks' totals; the
    // low-level tasks themselves follow from 42.
    static const char* const kNames[kSceneFixedZoneCount] = {"simulate",          "step",
                                                             "pre-step",          "wheel update",
                                                             "interaction pass",  "low-level pass",
                                                             "wake pass",         "body pass",
                                                             "island pass",       "active bodies",
                                                             "joint post-step",   "report collection",
                                                             "end of step",       "moved bounds",
                                                             "lost pairs",        "new pairs",
                                                             "pair manager step", "contact reports",
                                                             "trigger reports",   "parameter-driven pass",
                                                             "visualisation",     "fetch",
                                                             "optional manager",  "effectors",
                                                             "new joints",        "changed bodies",
                                                             "kinematic targets", "pair finish",
                                                             "object finish",     "deferred releases",
                                                             "sleep list",        "wake list",
                                                             "active transforms", "registries",
                                                             "query records",     "bounds queue",
                                                             "pruner commit",     "callbacks",
                                                             "filter refresh",    "waiting for the low level",
                                                             "low-level tasks",   "low-level task root"};
    // An index past the fixed zones gives null rather than a read beyond the table; those zones
    // have their names from the low-level scene.
    return index < kSceneFixedZoneCount ? kNames[index] : nullptr;
}

} // namespace vireo::physicssdk
