/*
 * Stores particle hits by collider id and turns the ids back into entities when the hits are read.
 * push, reserve and sortCurrent work on the current buffer, while copyEventsFor and
 * sendCollisionMessages read the other one, which swap has set aside. sortCurrent has to run
 * before swap, because the message pass notices a repeated collider only when its events are
 * adjacent. Ids are looked up at reading time, so hits on a collider destroyed since then are
 * passed over.
 */
#include "particles/CollisionEvents.h"

#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "world/entities/Component.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>

namespace vireo {

MessageIdentifier kParticleCollisionMessage("particleCollided", kMessageDefaultFlags | kMessageScriptVisible,
                                            Entity::kClassId);

namespace {

constexpr MemoryLabel kCollisionEventLabel = 58;

// The entity that owns the collider of an instance id, or null when the id names no live component.
Entity* collisionEventEntityOf(int32_t colliderId) {
    Object* object = findObjectByInstanceId(colliderId);
    // The id may name an object of another class, so the class test has to precede the cast below.
    if (object == nullptr || !isDerivedFrom(object->getClassId(), Component::kClassId)) {
        return nullptr;
    }
    return static_cast<Component*>(object)->getEntity();
}

void collisionEventSend(Entity* to, Entity* about) {
    MessageData data = MessageData::fromObject(Entity::kClassId, about);
    to->sendMessage(kParticleCollisionMessage, &data);
}

} // namespace

CollisionEventList::CollisionEventList()
    : buffers{DynamicArray<CollisionEvent>(kCollisionEventLabel),
              DynamicArray<CollisionEvent>(kCollisionEventLabel)} {}

void CollisionEventList::clear() {
    for (DynamicArray<CollisionEvent>& buffer : buffers) {
        buffer.clear();
        buffer.shrinkToFit();
    }
}

void CollisionEventList::swap() {
    // The flip comes before the clear, so the older events are dropped. Clearing first would lose
    // the frame just recorded.
    current = 1 - current;
    buffers[current].clear();
    buffers[current].shrinkToFit();
}

void CollisionEventList::push(const CollisionEvent& event) {
    buffers[current].pushBack(event);
}

void CollisionEventList::reserve(size_t n) {
    buffers[current].reserve(n);
}

void CollisionEventList::sortCurrent() {
    DynamicArray<CollisionEvent>& events = buffers[current];
    std::sort(events.begin(), events.end(),
              [](const CollisionEvent& a, const CollisionEvent& b) { return a.colliderB < b.colliderB; });
}

size_t CollisionEventList::copyEventsFor(const Entity* entity, CollisionEventRecord* out, size_t max) const {
    const DynamicArray<CollisionEvent>& events = previous();
    size_t copied = 0;
    // Stops as soon as out is full, so a result equal to max can mean that further matches were
    // left uncopied.
    for (size_t i = 0; i < events.size() && copied < max; ++i) {
        if (entity == nullptr || collisionEventEntityOf(events[i].colliderB) != entity) {
            continue;
        }
        // The buffer is sorted, so the entity's events follow one another; the ids of one entity's several
        // colliders may still be interleaved with others, so every event is tested.
        out[copied++] =
            CollisionEventRecord{events[i].point, events[i].normal, events[i].velocity, events[i].colliderA};
    }
    return copied;
}

void CollisionEventList::sendCollisionMessages(Entity* owner) const {
    if (owner == nullptr) {
        return;
    }
    const DynamicArray<CollisionEvent>& events = previous();
    bool handledAny = false;
    int32_t handled = 0;
    for (const CollisionEvent& event : events) {
        // For sorted ids 4, 4, 9 the second 4 is skipped and two pairs go out. handledAny is
        // needed because handled starts at 0, which an event's id could equal.
        if (handledAny && event.colliderB == handled) {
            continue;
        }
        Entity* other = collisionEventEntityOf(event.colliderB);
        if (other == nullptr) {
            // Tried again at its next event.
            continue;
        }
        handled = event.colliderB;
        handledAny = true;
        collisionEventSend(owner, other);
        collisionEventSend(other, owner);
    }
}

} // namespace vireo
