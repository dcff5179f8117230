/*
 * Manages a scene's body storage, default material and lists of pending work. Bodies are built in
 * elements of a pool, and one that ends up without a low-level body goes straight back. State bits
 * on bodies and shapes record membership of the changed and bounds lists, so each bit has to
 * change together with its list. The dirty bytes of a body decide what a flush writes to the low
 * level. The table of managed objects is made on the first registration and deleted once its count
 * is back at zero.
 */
#include "physics-sdk/geometry/SceneCore.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/BodyPool.h"

#include "physics-sdk/geometry/LowLevelBodyLink.h"
#include "physics-sdk/geometry/ManagedObjectTable.h"
#include "physics-sdk/geometry/RigidBodyCore.h"
#include "physics-sdk/geometry/SceneJoints.h"
#include "physics-sdk/geometry/ShapeCore.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// Removes every occurrence of the element; whether there was one.
bool sceneRemoveEvery(PointerArray& list, void* element) {
    bool found = false;
    for (uint32_t i = 0; i < list.size();) {
        if (list.at(i) == element) {
            // The last element fills the gap and i stays put, so the moved element is tested next;
            // list order is not kept. Removing A from [A, B, A] gives [A, B], then [B].
            list.begin()[i] = list.at(list.size() - 1);
            list.popBack();
            found = true;
        } else {
            ++i;
        }
    }
    return found;
}

// Handed to the pool at init. It ends the body's lifetime but frees no memory, as the element
// belongs to the pool.
void sceneDestroyPooledBody(void* element) {
    static_cast<RigidBodyCore*>(element)->~RigidBodyCore();
}

} // namespace

SceneCore::SceneCore(LowLevelHandle lowLevelScene, uint32_t kind)
    : lowLevelContext(lowLevelScene), sceneKind(kind) {
    for (uint32_t& word : groupCollision) {
        word = 0xFFFFFFFFu;
    }
    initDominanceDefaults();
    defaultMaterial.loadDescriptor(MaterialCoreDescriptor{});
    // The default material is a member of the scene, not an allocation, and takes index 0; the
    // destructor's loop relies on that.
    materials.pushBack(&defaultMaterial);
    if (void* memory = physicsAllocate(sizeof(BodyPool), kPhysicsTagBodyPool)) {
        bodyPool = new (memory) BodyPool();
        bodyPool->init(kBodyPoolElementsPerBlock, sizeof(RigidBodyCore), &sceneDestroyPooledBody);
    }
}

SceneCore::SceneCore(LowLevelHandle lowLevelScene, const SceneCoreDescriptor& descriptor)
    : SceneCore(lowLevelScene, 0) {
    userValueB = descriptor.userValueB;
    descriptorValueD = descriptor.descriptorValueD;
    descriptorValueE = descriptor.descriptorValueE;
    if (descriptor.lowLevelVariant != 0) {
        sceneFlags |= kSceneFlagSecondLowLevelVariant;
    }
    // Reloads the material in place, so the pointer already in materials stays valid.
    defaultMaterial.loadDescriptor(descriptor.defaultMaterialDescriptor);
    setPruningSettings(descriptor.pruningSettings);
    const MinMaxBox& bounds = descriptor.worldBounds;
    // Empty means that no axis has a positive extent. Extents of (10, 0, 10) still count as
    // bounds, while an all-zero box passes null.
    const bool empty = !(bounds.maximum.x > bounds.minimum.x) && !(bounds.maximum.y > bounds.minimum.y) &&
                       !(bounds.maximum.z > bounds.minimum.z);
    configurePruning(empty ? nullptr : &bounds, descriptor.upAxis, descriptor.subdivisionLevel,
                     descriptor.staticPrunerKind, descriptor.dynamicPrunerKind);
    setGravity(descriptor.gravity);
    if ((descriptor.descriptorFlags & kSceneDescriptorNoCollision) != 0) {
        sceneFlags &= ~kSceneFlagCollisionEnabled;
    }
    if ((descriptor.descriptorFlags & kSceneDescriptorFlag7) != 0) {
        sceneFlags |= kSceneFlagDescriptorFlag7;
    }
    contactPairCallback = descriptor.contactPairCallback;
    eventStreamCallback = descriptor.eventStreamCallback;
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

SceneCore::~SceneCore() {
    ++stepStamp;
    if (optionalManager != nullptr) {
        deleteManagedObjectTable();
    }
    // The pool was built by placement new in physicsAllocate memory, so destruction and freeing
    // are separate steps.
    if (bodyPool != nullptr) {
        bodyPool->~BodyPool();
        physicsFree(bodyPool);
    }
    // Starts at 1 to skip the default material. The others are owned by the scene and must come
    // from physicsAllocate.
    for (uint32_t i = 1; i < materials.size(); ++i) {
        auto* material = static_cast<MaterialCore*>(materials.at(i));
        material->~MaterialCore();
        physicsFree(material);
    }
    materials.release();
    pruningManager.releasePruners();
    groupPairFlags.release();
    newJoints.release();
    shapePairFlags.release();
    actorPairFlags.release();
}

RigidBodyCore* SceneCore::createBody(const BodyCoreDescriptor& descriptor) {
    void* element = bodyPool != nullptr ? bodyPool->acquire() : nullptr;
    if (element == nullptr) {
        return nullptr;
    }
    auto* body = new (element) RigidBodyCore(this, descriptor);
    body->initFromDescriptor(descriptor);
    // initFromDescriptor returns nothing, so a zero handle is the sign of failure. The caller gets
    // either a body with a low-level counterpart or null.
    if (body->lowLevelBody == 0) {
        destroyBody(body);
        return nullptr;
    }
    return body;
}

// The body must come from this scene's pool; its destructor runs before the element can be reused.
void SceneCore::destroyBody(RigidBodyCore* body) {
    body->~RigidBodyCore();
    bodyPool->giveBack(body);
}

void SceneCore::listChangedBody(RigidBodyCore* body) {
    if (body->hasStateFlag(kBodyStateInChangedList)) {
        return;
    }
    body->setStateFlag(kBodyStateInChangedList);
    changedBodies.pushBack(body);
}

void SceneCore::releaseBody(RigidBodyCore* body) {
    body->joints.clear();
    for (uint32_t i = 0; i < newJoints.size();) {
        auto* joint = static_cast<JointCore*>(newJoints.at(i));
        joint->detachFrom(body);
        // A joint that leaves the list puts another one at this position.
        if (i < newJoints.size() && newJoints.at(i) == joint) {
            ++i;
        }
    }
    // These two lists have no membership bit, so both are searched each time. They hold ActorCore
    // pointers, and the search compares raw addresses, hence the same cast as when they were
    // filled.
    sceneRemoveEvery(goingToSleepActors, static_cast<ActorCore*>(body));
    sceneRemoveEvery(wakingActors, static_cast<ActorCore*>(body));
    if (body->hasStateFlag(kBodyStateInChangedList)) {
        sceneRemoveEvery(changedBodies, body);
        body->clearStateFlag(kBodyStateInChangedList);
    }
}

// Without a low-level body the dirty bytes stay set, so the changes are still pending for a later
// flush.
void SceneCore::flushBody(RigidBodyCore& body) {
    if (body.lowLevelBody == 0) {
        return;
    }
    if (body.poseDirty != 0) {
        setLowLevelBodyPose(body.lowLevelBody, kLowLevelBodyMassPose, body.massPose);
        body.poseDirty = 0;
    }
    if (body.velocitiesDirty != 0) {
        // Both velocities form one property, linear first, so a change to either writes both.
        const Vector3 velocities[2] = {body.linearVelocity, body.angularVelocity};
        setLowLevelBodyBytes(body.lowLevelBody, kLowLevelBodyVelocities, velocities, sizeof(velocities));
        body.velocitiesDirty = 0;
    }
}

void SceneCore::queueBoundsUpdate(ShapeCore* shape, bool continuous) {
    if (!shape->hasState(kShapeStateBoundsQueued)) {
        // A failed push returns before any bit is set, so the queued bit never claims a place the
        // shape doesn't have.
        if (!pendingBoundsShapes.pushBack(shape)) {
            return;
        }
        shape->setState(kShapeStateBoundsQueued);
    }
    shape->setState(continuous ? kShapeStateUpdateEveryStep : kShapeStateUpdateOnce);
}

// A shape can be queued in both modes and leaves the list only when neither remains. Cancelling
// the continuous mode of such a shape keeps it queued for its single update; all drops both and
// ignores continuous.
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
        pendingBoundsShapes.removeSwapLast(shape, nullptr);
        shape->clearState(kShapeStateBoundsQueued);
    }
}

// ---- work lists ----

void SceneCore::noteGoingToSleep(RigidBodyCore* body) {
    goingToSleepActors.pushBack(static_cast<ActorCore*>(body));
}

void SceneCore::noteWaking(RigidBodyCore* body) {
    wakingActors.pushBack(static_cast<ActorCore*>(body));
}

// Searches the list whatever the bit says, then clears the bit so that listChangedBody can list
// the body again.
bool SceneCore::unqueueBodyFlush(RigidBodyCore* body) {
    const bool found = sceneRemoveEvery(changedBodies, body);
    body->clearStateFlag(kBodyStateInChangedList);
    return found;
}

bool SceneCore::unqueueObjectFinish(void* object) {
    return sceneRemoveEvery(objectsToFinish, object);
}

bool SceneCore::unqueuePairFinish(void* pair) {
    return sceneRemoveEvery(pairsToFinish, pair);
}

// ---- managed simulation objects ----

ManagedObject* SceneCore::registerManagedObject(const ManagedObjectDescriptor& descriptor) {
    if ((descriptor.flags & kManagedObjectDescriptorRefused) != 0) {
        return nullptr;
    }
    if (optionalManager == nullptr) {
        void* memory = physicsAllocate(sizeof(ManagedObjectTable), kPhysicsTagManagedObjectTable);
        if (memory == nullptr) {
            return nullptr;
        }
        optionalManager = new (memory) ManagedObjectTable(this);
    }
    ManagedObject* object = optionalManager->create(descriptor);
    // If create added nothing to a new table, the empty table is deleted here.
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
    if (optionalManager->objectCount() == 0) {
        deleteManagedObjectTable();
    }
}

uint32_t SceneCore::getManagedObjectCount() const {
    return optionalManager != nullptr ? optionalManager->objectCount() : 0;
}

// Needs an existing table. Resetting the pointer makes the count read 0 and lets the next
// registration build a new table.
void SceneCore::deleteManagedObjectTable() {
    optionalManager->~ManagedObjectTable();
    physicsFree(optionalManager);
    optionalManager = nullptr;
}

} // namespace vireo::physicssdk
