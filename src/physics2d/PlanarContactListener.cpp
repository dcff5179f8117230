/*
 * Turns Box2D's contact callbacks into enter, stay and exit messages for pairs of colliders.
 * BeginContact, PreSolve and EndContact keep one record per pair, however many fixtures touch;
 * dispatch then moves the states on, copies what is worth reporting into an event list, and sends
 * the messages from those copies. A map leads from a pair to its slot in the record array, with a
 * parallel array of keys and a list of free slots. Records and waiting events hold raw pointers,
 * so colliders and bodies that change or go away must be announced through setStateForCollider,
 * forgetCollider or forgetBody.
 */
#include "physics2d/PlanarContactListener.h"

#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarRigidBody.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

namespace vireo {

namespace {

// The pointer is the one PlanarColliderBase::createFixtures stores; a fixture without it yields
// null, and the callbacks ignore its contacts.
PlanarColliderBase* contactColliderOf(b2Fixture* fixture) {
    return reinterpret_cast<PlanarColliderBase*>(fixture->GetUserData().pointer);
}

bool contactSideInactive(PlanarColliderBase* collider) {
    Entity* entity = collider->getEntity();
    return entity == nullptr || !entity->isActiveInHierarchy() || !collider->isEnabled();
}

// A body that exists and is awake keeps its pair talking; a missing body (the ground) never does.
bool contactBodyAwake(const PlanarRigidBody* body) {
    return body != nullptr && !body->isSleeping();
}

// The velocity at a world point of the Box2D body that carries a fixture. For a side with a rigid body that
// is the rigid body's own Box2D body (its colliders' fixtures live on it), read here without touching the
// component.
b2Vec2 contactVelocityAt(const b2Fixture* fixture, const b2Vec2& point) {
    // Linear velocity plus the spin's share at the point. A body at rest that turns at 2 radians
    // per second moves a point 3 units to the right of its centre at (0, 6).
    const b2Body* body = fixture->GetBody();
    return body->GetLinearVelocity() + b2Cross(body->GetAngularVelocity(), point - body->GetWorldCenter());
}

// Whatever is neither entered nor exited maps to the stay message.
const MessageIdentifier& contactMessageFor(bool trigger, int32_t state) {
    if (trigger) {
        return state == kPlanarContactEntered  ? kPlanarTriggerEnterMessage
               : state == kPlanarContactExited ? kPlanarTriggerExitMessage
                                               : kPlanarTriggerStayMessage;
    }
    return state == kPlanarContactEntered  ? kPlanarCollisionEnterMessage
           : state == kPlanarContactExited ? kPlanarCollisionExitMessage
                                           : kPlanarCollisionStayMessage;
}

bool contactEventNamesCollider(const PlanarContactRecord& record, const void* collider) {
    // Compares addresses only, so it does not touch the objects the record names.
    return record.colliderA == collider || record.colliderB == collider;
}

bool contactEventNamesBody(const PlanarContactRecord& record, const void* body) {
    return record.bodyA == body || record.bodyB == body;
}

// Whether a component of the entity takes the message (the test Entity::sendMessage makes before it calls
// a handler).
bool contactEntityTakesMessage(Entity* entity, const MessageHandlerTable& table, int32_t messageId) {
    ComponentSlotVector& slots = entity->getComponentSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (table.classTakesMessage(slots[i].classId, messageId)) {
            return true;
        }
    }
    return false;
}

// Whether any class takes the message: when none does, no pair has a listener for it.
bool contactAnyClassTakes(const MessageHandlerTable* table, int32_t messageId) {
    if (table == nullptr) {
        return false;
    }
    // One scan of the classes per dispatch can spare the test of components for each staying pair.
    for (int32_t classId = 0; classId < table->classCount; ++classId) {
        if (table->classTakesMessage(classId, messageId)) {
            return true;
        }
    }
    return false;
}

// Whether an entity the event would be sent to takes its message.
bool contactEventHasListener(const PlanarContactRecord& record) {
    const MessageHandlerTable* table = getMessageHandlerTable();
    if (table == nullptr) {
        return false;
    }
    const int32_t messageId = contactMessageFor(record.isTrigger, record.state).id;
    // Body and collider of one side stand next to each other, so comparing with the entity asked
    // last is enough to avoid testing a shared entity twice.
    Component* targets[4] = {record.bodyA, record.colliderA, record.bodyB, record.colliderB};
    Entity* asked = nullptr;
    for (Component* target : targets) {
        Entity* entity = target != nullptr ? planarEntityOf(*target) : nullptr;
        if (entity != nullptr && entity != asked && contactEntityTakesMessage(entity, *table, messageId)) {
            return true;
        }
        asked = entity != nullptr ? entity : asked;
    }
    return false;
}

} // namespace

// The map reserves two key values, one for empty and one for deleted buckets, so no real pair may
// equal either.
PlanarContactListener::PlanarContactListener()
    : pairs(4, planarEmptyPairKey(), planarDeletedPairKey()), records(kMemLabelPlanarPhysics),
      recordKeys(kMemLabelPlanarPhysics), freeRecords(kMemLabelPlanarPhysics),
      events(kMemLabelPlanarPhysics) {}

// Reuses a freed slot before growing the arrays. Growth can move the records, so a reference taken
// before this call must not be used after it; BeginContact takes its own afterwards.
uint32_t PlanarContactListener::allocateRecord(const PlanarColliderPair& key) {
    uint32_t slot;
    if (!freeRecords.empty()) {
        slot = freeRecords.back();
        freeRecords.popBack();
        records[slot] = PlanarContactRecord();
    } else {
        slot = static_cast<uint32_t>(records.size());
        records.pushBack(PlanarContactRecord());
        recordKeys.pushBack(planarEmptyPairKey());
    }
    recordKeys[slot] = key;
    return slot;
}

// Clearing the key makes links still held by Box2D contacts fail the comparison in
// findLinkedRecord. The slot may be handed out again at once, so whoever needs the record must
// copy it first. The loops that erase while walking the map rely on the iterator still being good
// for a step forward.
template <typename Iterator> void PlanarContactListener::eraseRecord(Iterator it) {
    const uint32_t slot = it->second;
    recordKeys[slot] = planarEmptyPairKey();
    freeRecords.pushBack(slot);
    pairs.erase(it);
}

// Spares PreSolve a map lookup by keeping the slot in the contact, stored plus one so that 0 means
// no link: slot 0 is held as 1. The result is kNoRecord when the pair has no record.
uint32_t PlanarContactListener::findLinkedRecord(b2Contact* contact, PlanarColliderBase* colliderA,
                                                 PlanarColliderBase* colliderB) {
    const uintptr_t link = contact->GetUserData();
    // A link can outlive its record, and the slot may by now serve another pair. It counts only if
    // the slot exists and its key names both colliders, in either order.
    if (link != 0 && link - 1 < recordKeys.size()) {
        const PlanarColliderPair& held = recordKeys[link - 1];
        if ((held.first == colliderA && held.second == colliderB) ||
            (held.first == colliderB && held.second == colliderA)) {
            return static_cast<uint32_t>(link - 1);
        }
    }
    // A missing or stale link is mended from the map, so the next call takes the short way.
    auto found = pairs.find(PlanarColliderPair::make(colliderA, colliderB));
    if (found == pairs.end()) {
        contact->SetUserData(0);
        return kNoRecord;
    }
    contact->SetUserData(static_cast<uintptr_t>(found->second) + 1);
    return found->second;
}

// Called when two fixtures start to touch. Colliders with several fixtures can have several
// contacts at once: the first sets up the record and later ones raise its count.
void PlanarContactListener::BeginContact(b2Contact* contact) {
    PlanarColliderBase* colliderA = contactColliderOf(contact->GetFixtureA());
    PlanarColliderBase* colliderB = contactColliderOf(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr) {
        return;
    }
    const PlanarColliderPair key = PlanarColliderPair::make(colliderA, colliderB);
    auto found = pairs.find(key);
    bool reentry = false;
    uint32_t slot;
    if (found != pairs.end()) {
        slot = found->second;
        contact->SetUserData(static_cast<uintptr_t>(slot) + 1);
        const int32_t state = records[slot].state;
        if (state == kPlanarContactEntered || state == kPlanarContactStaying) {
            ++records[slot].contactCount;
            return;
        }
        // A suspended pair belongs to a collider that has just been rebuilt, so it resumes as
        // staying and no second enter is sent. A pair marked exited or dead starts afresh as
        // entered.
        reentry = state == kPlanarContactSuspended;
    } else {
        slot = allocateRecord(key);
        pairs.insert({key, slot});
        contact->SetUserData(static_cast<uintptr_t>(slot) + 1);
    }
    PlanarContactRecord& record = records[slot];
    // Saved because the reset on the next line would wipe it; EndContact needs to know that the
    // enter has already gone out.
    const bool reported = reentry && record.reported;
    record = PlanarContactRecord();
    record.bodyA = colliderA->getAttachedRigidBody();
    record.bodyB = colliderB->getAttachedRigidBody();
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.contactCount = 1;
    // One sensor is enough to make the whole pair a trigger pair.
    record.isTrigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    record.state = reentry ? kPlanarContactStaying : kPlanarContactEntered;
    record.reported = reported;
}

// Besides the step, this also runs inside destroyShapes, since destroying a fixture ends its
// contacts. The pair's state set beforehand decides what happens here.
void PlanarContactListener::EndContact(b2Contact* contact) {
    PlanarColliderBase* colliderA = contactColliderOf(contact->GetFixtureA());
    PlanarColliderBase* colliderB = contactColliderOf(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr) {
        return;
    }
    auto found = pairs.find(PlanarColliderPair::make(colliderA, colliderB));
    contact->SetUserData(0);
    if (found == pairs.end()) {
        return;
    }
    PlanarContactRecord& record = records[found->second];
    // The pair is over only when its last contact ends. With two fixtures touching, the count goes
    // from 2 to 1 and the record stays as it is.
    if (--record.contactCount > 0) {
        return;
    }
    // A side that is inactive or disabled gets no exit. The record is only marked here, and
    // dispatch removes it.
    if (contactSideInactive(colliderA) || contactSideInactive(colliderB)) {
        record.state = kPlanarContactDead;
    } else if (record.state == kPlanarContactSuspended || record.state == kPlanarContactDead) {
        // A rebuild in progress, or a pair already dropped.
    } else if (!record.reported) {
        // No enter was ever delivered, so no exit either.
        eraseRecord(found);
    } else {
        record.state = kPlanarContactExited;
    }
}

// Refreshes the pair's points, normal and relative velocity before the solver changes the
// velocities, so the record shows the speed of approach. Box2D does not call it for sensors, so
// trigger pairs carry no such data. When a pair has several contacts, the last one called
// overwrites the others.
void PlanarContactListener::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
    (void)oldManifold;
    PlanarColliderBase* colliderA = contactColliderOf(contact->GetFixtureA());
    PlanarColliderBase* colliderB = contactColliderOf(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr) {
        return;
    }
    const uint32_t slot = findLinkedRecord(contact, colliderA, colliderB);
    if (slot == kNoRecord) {
        return;
    }
    PlanarContactRecord& record = records[slot];
    // A pair that is exited or dead is on its way out and takes no new data.
    if (record.state != kPlanarContactEntered && record.state != kPlanarContactStaying &&
        record.state != kPlanarContactSuspended) {
        return;
    }
    const b2Manifold* manifold = contact->GetManifold();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    // The record keeps the fixture order of the pair's first contact: a later contact of the same two
    // colliders may come the other way round.
    const bool swapped = record.colliderA != colliderA;
    // Box2D's normal points from fixture A to fixture B. If the record has the colliders the other
    // way round, (0, 1) is stored as (0, -1).
    const float sign = swapped ? -1.0f : 1.0f;
    record.pointCount = manifold->pointCount;
    record.normal = {world.normal.x * sign, world.normal.y * sign};
    for (int32 i = 0; i < manifold->pointCount && i < 2; ++i) {
        record.points[i] = {world.points[i].x, world.points[i].y};
    }
    if (manifold->pointCount > 0) {
        // Swapped the same way as the normal, so the velocity is B's relative to A's in the
        // record's order. With A at rest and B falling at 5, it is (0, -5).
        const b2Fixture* fixtureOfA = swapped ? contact->GetFixtureB() : contact->GetFixtureA();
        const b2Fixture* fixtureOfB = swapped ? contact->GetFixtureA() : contact->GetFixtureB();
        const b2Vec2 relative =
            contactVelocityAt(fixtureOfB, world.points[0]) - contactVelocityAt(fixtureOfA, world.points[0]);
        record.relativeVelocity = {relative.x, relative.y};
    }
}

// Works in two passes because message handlers may destroy or rebuild colliders, which changes the
// map and the records. Nothing is sent until the walk is finished, and delivery uses copies.
void PlanarContactListener::dispatch() {
    events.reserve(pairs.size());
    const MessageHandlerTable* table = getMessageHandlerTable();
    const bool collisionStayHeard = contactAnyClassTakes(table, kPlanarCollisionStayMessage.id);
    const bool triggerStayHeard = contactAnyClassTakes(table, kPlanarTriggerStayMessage.id);
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        PlanarContactRecord& record = records[it->second];
        // Still suspended means that no new contact took up the pair after the rebuild, so the
        // colliders have parted.
        if (record.state == kPlanarContactSuspended) {
            record.state = kPlanarContactExited;
        }
        if (record.state == kPlanarContactExited) {
            // Copied before the erase, which frees the slot.
            events.pushBack(record);
            eraseRecord(it);
        } else if (record.state == kPlanarContactDead) {
            eraseRecord(it);
        } else {
            // From now on the end of this pair is reported as an exit, instead of being dropped
            // silently by EndContact.
            record.reported = true;
            // Nothing while every body of the pair sleeps (a side without a body is the ground, which
            // never wakes), and no stay event when no entity of the pair takes the stay message (none at
            // all when no class takes it).
            const bool staying = record.state == kPlanarContactStaying;
            if (!staying || ((record.isTrigger ? triggerStayHeard : collisionStayHeard) &&
                             (contactBodyAwake(record.bodyA) || contactBodyAwake(record.bodyB)) &&
                             contactEventHasListener(record))) {
                events.pushBack(record);
            }
            // Set after the copy was taken, so a new pair's event still says entered while its
            // record already stands at staying for the next dispatch.
            record.state = kPlanarContactStaying;
        }
    }
    for (size_t i = 0; i < events.size(); ++i) {
        deliverEvent(events[i]);
    }
    // The list keeps its storage: the next step has about as many events, and regrowing it every step
    // copied each event several times.
    events.clear();
}

// Tells side A first, then side B, with the body before the collider on each. If A has no body and
// B's collider shares its body's entity, two messages go out: one to collider A and one to body B.
void PlanarContactListener::deliverEvent(PlanarContactRecord& event) {
    const PlanarPhysicsSettings* settings = getPlanarPhysicsSettings();
    const bool stopWhenInvalidated = settings != nullptr && settings->getInvalidatedEventsStopDelivery();
    // Chosen before the loop, so a handler that invalidates the event cannot change which message
    // the remaining targets get.
    const MessageIdentifier& message = contactMessageFor(event.isTrigger, event.state);
    // The body already reaches its entity: a collider on the same entity is not told again.
    Component* targets[4] = {event.bodyA, event.colliderA, event.bodyB, event.colliderB};
    if (event.bodyA != nullptr && event.colliderA->getEntity() == event.bodyA->getEntity()) {
        targets[1] = nullptr;
    }
    if (event.bodyB != nullptr && event.colliderB->getEntity() == event.bodyB->getEntity()) {
        targets[3] = nullptr;
    }
    for (int i = 0; i < 4; ++i) {
        if (targets[i] == nullptr) {
            continue;
        }
        MessageData data;
        // A trigger handler receives the other side's collider directly. A collision handler
        // receives a pointer to the event, which holds only during the call because the list is
        // cleared after delivery.
        if (event.isTrigger) {
            data = MessageData::fromObject(PlanarColliderBase::kClassId,
                                           i < 2 ? event.colliderB : event.colliderA);
        } else {
            // Both sides share one event, so the flag is set again before each message to tell the
            // receiver which side it is on.
            event.flipped = i < 2;
            data = MessageData::fromObject(kMessageParameterPhysics2DContact, nullptr);
            data.value = reinterpret_cast<uintptr_t>(&event);
        }
        targets[i]->sendMessage(message, &data);
        // The handler just called may have destroyed or rebuilt one of the colliders. Depending on
        // the setting, the targets not yet told are then skipped.
        if (stopWhenInvalidated &&
            (event.state == kPlanarContactDead || event.state == kPlanarContactSuspended)) {
            return;
        }
    }
}

// Marks the events still in the list while dispatch is delivering. At other times the list is
// empty and this does nothing.
void PlanarContactListener::invalidateEvents(bool (*names)(const PlanarContactRecord&, const void*),
                                             const void* what) {
    for (PlanarContactRecord& event : events) {
        if (names(event, what)) {
            event.state = kPlanarContactDead;
        }
    }
}

// A dead pair stays dead, so a later suspension cannot bring it back. Events already queued for
// the collider are marked dead whichever state is asked for.
void PlanarContactListener::setStateForCollider(const PlanarColliderBase& collider, int32_t state) {
    for (auto& entry : pairs) {
        PlanarContactRecord& record = records[entry.second];
        if (entry.first.names(&collider) && record.state != kPlanarContactDead) {
            record.state = state;
        }
    }
    invalidateEvents(contactEventNamesCollider, &collider);
}

// Unlike the dead state, which waits for dispatch, this removes the records at once, as needed
// when the collider's address is about to become invalid.
void PlanarContactListener::forgetCollider(const PlanarColliderBase& collider) {
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (it->first.names(&collider)) {
            eraseRecord(it);
        }
    }
    invalidateEvents(contactEventNamesCollider, &collider);
}

void PlanarContactListener::forgetBody(const PlanarRigidBody& body) {
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        // The map's keys name colliders only, so a body has to be looked for in the records.
        const PlanarContactRecord& record = records[it->second];
        if (record.bodyA == &body || record.bodyB == &body) {
            eraseRecord(it);
        }
    }
    invalidateEvents(contactEventNamesBody, &body);
}

// Drops everything without sending a message. Links left in contacts do no harm, because
// findLinkedRecord checks them against the now empty key array.
void PlanarContactListener::clear() {
    pairs.clear();
    records.freeStorage();
    recordKeys.freeStorage();
    freeRecords.freeStorage();
    events.freeStorage();
}

// The result points into the record array, so it should not be kept: a new pair can move the
// array, and an erased one can have its slot reused.
const PlanarContactRecord* PlanarContactListener::findPair(PlanarColliderBase* a,
                                                           PlanarColliderBase* b) const {
    auto found = pairs.find(PlanarColliderPair::make(a, b));
    return found != pairs.end() ? &records[found->second] : nullptr;
}

} // namespace vireo
