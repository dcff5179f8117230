/*
 * Keeps one potential contact between two collision objects alive from setUp to release. A table
 * indexed by geometry kind supplies the contact function, and one of two scene pools supplies the
 * store that holds the contacts. The flags written in setUp decide the store's class and its pool,
 * and later calls read the same bits to cast the store and to give it back. On each update, stamps
 * decide whether contacts are computed again, and a change of touching state is reported to the
 * caller. The scene's active and changed bit sets are indexed by the record's pool index.
 */
#include "physics-sdk/lowlevel/PairRecord.h"

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/contact/PointContactStore.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <algorithm>
#include <new>

namespace vireo::physicssdk {

namespace {

// Only entries with row <= column are used, since writers and readers sort the two kinds first. An
// entry never set stays null.
NarrowPhaseFunction g_contactTable[kShapeKindCount][kShapeKindCount] = {};

// A missing object or shape counts as kind 0, so setUp still gets an index for its table lookup.
uint32_t kindOf(const CollisionObject* object) {
    return object != nullptr && object->shape != nullptr ? object->shape->kind : 0;
}

FixedRecordPool& managerPoolOf(LowLevelScene& scene, bool compact) {
    return compact ? scene.compactManagers() : scene.fullManagers();
}

// A store of the pair's class from the scene's pool of that class, constructed for the pair and reset.
ContactStore* takeContactManager(PairRecord& pair, bool compact) {
    // The flag bits of the pair must be final before this call: compact picks the pool here, and
    // the per-point bit picks the class built in its memory.
    void* memory = managerPoolOf(*pair.scene, compact).acquire();
    if (memory == nullptr) {
        return nullptr;
    }
    ContactStore* store = (pair.flags & kPairPerPointContacts) != 0
                              ? static_cast<ContactStore*>(sdkConstructIn<PointContactStore>(memory, pair))
                              : static_cast<ContactStore*>(sdkConstructIn<ContactManifold>(memory, pair));
    // The record outlives its stores, so it carries the generation from one store to the next.
    store->handleGeneration = pair.nextHandleGeneration;
    store->reset();
    return store;
}

// The owner is reached through the manager, so its next generation is written before the manager
// is destroyed. A store ending at generation 5 makes the record's next one start at 6.
void giveBackContactManager(ContactStore* manager, LowLevelScene& scene, bool compact) {
    manager->owner->nextHandleGeneration = manager->handleGeneration + 1;
    manager->destroy(0);
    managerPoolOf(scene, compact).release(manager);
}

} // namespace

uint32_t contactManagerRecordBytes() {
    const size_t bytes = std::max(sizeof(ContactManifold), sizeof(PointContactStore));
    // Rounds up to a multiple of 16: 100 bytes become 112, while 96 stay 96.
    return static_cast<uint32_t>((bytes + 15) & ~size_t{15});
}

// Works through the base class, so one function serves records of both store classes. Unlike
// giveBackContactManager it carries no generation over to the pair.
void destroyContactManagerRecord(void* record) {
    static_cast<ContactStore*>(record)->destroy(0);
}

void setContactFunction(uint32_t kindA, uint32_t kindB, NarrowPhaseFunction function) {
    if (kindA >= kShapeKindCount || kindB >= kShapeKindCount) {
        return;
    }
    // Registering kinds (3, 1) fills entry [1][3], the same one as (1, 3), so a later call in
    // either order replaces the function. Out-of-range kinds are ignored.
    g_contactTable[std::min(kindA, kindB)][std::max(kindA, kindB)] = function;
}

NarrowPhaseFunction contactFunction(uint32_t kindA, uint32_t kindB) {
    if (kindA >= kShapeKindCount || kindB >= kShapeKindCount) {
        return nullptr;
    }
    return g_contactTable[std::min(kindA, kindB)][std::max(kindA, kindB)];
}

LowLevelHandle PairRecord::handle() const {
    return makeLowLevelHandle(scene->slot(), kLowLevelTypePair, index);
}

bool PairRecord::setUp(const PairDescriptor& descriptor) {
    // A record can be used again, so the earlier pair's cache reference and list link are dropped
    // before the new ones are made.
    contactCache.reset();
    link.unlink();
    objectA = scene->findCollisionObject(descriptor.objectA);
    objectB = scene->findCollisionObject(descriptor.objectB);
    // Static friction goes first here although the descriptor lists dynamic friction first; the
    // accessors rely on this order.
    params[0] = descriptor.staticFriction;
    params[1] = descriptor.dynamicFriction;
    params[2] = descriptor.restitution;
    params[3] = descriptor.contactDistance;
    params[4] = descriptor.forceThreshold;
    scaleA = descriptor.scaleA;
    scaleB = descriptor.scaleB;
    userValue = descriptor.userValue;
    // A plain assignment, so active, touching and other state bits left from earlier use are
    // cleared as well.
    flags = (descriptor.switch0 != 0 ? kPairFlagSwitch0 : 0) |
            (descriptor.feedback != 0 ? kPairFlagFeedback : 0) |
            (descriptor.switch2 != 0 ? kPairFlagSwitch2 : 0) |
            (descriptor.excluded != 0 ? kPairFlagExcluded : 0);

    uint32_t kindA = kindOf(objectA);
    uint32_t kindB = kindOf(objectB);
    // Only the local kinds are swapped. With kinds 3 and 1 the lookup uses [1][3] and the flag is
    // set, while objectA and objectB keep the descriptor's order.
    if (kindA > kindB) {
        flags |= kPairFlagSwapped;
        std::swap(kindA, kindB);
    }
    narrowPhase = g_contactTable[kindA][kindB];

    linkIntoOwningBody();
    scene->activePairs().clear(index);
    // The compact bit is the opposite of switch 2, which is also the per-point bit. Manifolds
    // therefore come from the compact pool and point stores from the full one.
    if ((flags & kPairFlagSwitch2) == 0) {
        flags |= kPairFlagCompactManager;
    } else {
        flags &= ~kPairFlagCompactManager;
    }
    contactManager = takeContactManager(*this, (flags & kPairFlagCompactManager) != 0);
    // Zero makes any object or shape with a change stamp above 0 count as changed at the first
    // update.
    lastChangeStamp = 0;
    return contactManager != nullptr;
}

LowLevelBody* PairRecord::owningBody() const {
    LowLevelBody* bodyA = objectA != nullptr ? objectA->body : nullptr;
    LowLevelBody* owner = objectB != nullptr ? objectB->body : nullptr;
    // Bodies 2 (A) and 3 (B) give A's, 7 and 3 give B's, and equal indices give B's. Null when
    // neither object has a body, and the pair is then in no list.
    if (bodyA != nullptr && (owner == nullptr || bodyA->index < owner->index)) {
        owner = bodyA;
    }
    return owner;
}

void PairRecord::linkIntoOwningBody() {
    if (LowLevelBody* owner = owningBody()) {
        owner->pairs.appendNode(link);
    }
}

uint32_t PairRecord::release() {
    link.unlink();
    contactCache.reset();
    if (contactManager != nullptr) {
        // The compact bit must still be as setUp left it, or the store would go back to the wrong
        // pool.
        giveBackContactManager(contactManager, *scene, (flags & kPairFlagCompactManager) != 0);
        contactManager = nullptr;
    }
    scene->activePairs().clear(index);
    scene->changedPairs().clear(index);
    flags &= ~(kPairFlagActive | kPairFlagTouching | kPairFlagWasTouching);
    objectA = nullptr;
    objectB = nullptr;
    // Comes last, because after this the pool may hand the record out again.
    return scene->pairs().release(this);
}

void PairRecord::activate() {
    flags |= kPairFlagActive;
    scene->activePairs().set(index);
}

void PairRecord::deactivate() {
    flags &= ~kPairFlagActive;
    // The store itself is kept for a later activate; only its contacts go.
    if (contactManager != nullptr) {
        contactManager->clearContacts();
    }
    scene->activePairs().clear(index);
}

uint32_t PairRecord::contactPointCount() const {
    return contactManager != nullptr ? contactManager->contactPointCount() : 0;
}

void PairRecord::buildContactPointHandles(LowLevelHandle* out) {
    if (contactManager != nullptr) {
        contactManager->buildHandles(out);
    }
}

ContactManifold* PairRecord::manifold() const {
    // The cast holds because the same bit chose the class when the store was built, so it must not
    // change while the store lives.
    return (flags & kPairPerPointContacts) == 0 ? static_cast<ContactManifold*>(contactManager) : nullptr;
}

PointContactStore* PairRecord::pointStore() const {
    return (flags & kPairPerPointContacts) != 0 ? static_cast<PointContactStore*>(contactManager) : nullptr;
}

void PairRecord::objects(CollisionObject*& a, CollisionObject*& b) const {
    a = objectA;
    b = objectB;
}

bool PairRecord::needsNewContacts() const {
    if (objectA == nullptr || objectB == nullptr) {
        return false;
    }
    const LowLevelBody* bodyA = objectA->body;
    const LowLevelBody* bodyB = objectB->body;
    // Body movement and object changes are measured on separate stamps. The test is strict: with a
    // last dynamics stamp of 12, a body moved at 12 needs nothing new and one moved at 13 does.
    if ((bodyA != nullptr && bodyA->lastMovedStamp > lastDynamicsStamp) ||
        (bodyB != nullptr && bodyB->lastMovedStamp > lastDynamicsStamp)) {
        return true;
    }
    return lastChangeStamp < objectA->changeStamp || lastChangeStamp < objectB->changeStamp ||
           lastChangeStamp < objectA->shape->changeStamp || lastChangeStamp < objectB->shape->changeStamp;
}

void PairRecord::update(ThreadContext& context, BitSet& changed, uint32_t& gained, uint32_t& lost) {
    const bool wasTouching = (flags & kPairFlagTouching) != 0;
    // The old state is saved before the touching bit is rewritten below, so both bits together
    // show the transition.
    flags = wasTouching ? (flags | kPairFlagWasTouching) : (flags & ~kPairFlagWasTouching);
    bool touching = wasTouching;
    if (needsNewContacts()) {
        touching = contactManager->update(narrowPhase, context, contactCache);
        // Both stamps are taken only when contacts were computed, so a skipped update keeps
        // comparing against the last real one.
        lastChangeStamp = scene->changeStamp();
        lastDynamicsStamp = scene->dynamicsStamp();
    } else {
        contactManager->discardModifications();
    }
    flags = touching ? (flags | kPairFlagTouching) : (flags & ~kPairFlagTouching);
    if (touching != wasTouching) {
        changed.set(index);
        // The counters are only added to, never zeroed, so a caller can pass the same ones for
        // many pairs.
        ++(touching ? gained : lost);
    }
}

} // namespace vireo::physicssdk
