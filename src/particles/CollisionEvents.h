#pragma once
// The collision events of one particle system: one record per particle that hit a scene collider, kept in
// two buffers. The simulation appends to the current buffer and sorts it by the collider that was hit; at
// the end of the frame the buffers swap, so the other buffer always holds the last completed frame's
// events, which the collision messages and the scripts' event reads walk.

#include "core/containers/DynamicArray.h"
#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class Entity;
struct MessageIdentifier;

// One particle collision in world space. colliderB is the instance id of the collider component that was
// hit: the sort and grouping key.
struct CollisionEvent {
    Vector3 point;
    Vector3 normal;
    Vector3 velocity;
    int32_t colliderA;
    int32_t colliderB;
};

// What a script reads of one event: everything but the grouping key.
struct CollisionEventRecord {
    Vector3 point;
    Vector3 normal;
    Vector3 velocity;
    int32_t colliderA;
};

// Sent to the system's entity with the collider's entity as argument, and to the collider's entity with
// the system's entity as argument, once per collider and frame.
extern MessageIdentifier kParticleCollisionMessage;

class CollisionEventList {
public:
    CollisionEventList();

    // Frees both buffers' storage.
    void clear();
    // The current buffer becomes the other; the new current buffer is emptied and its storage freed.
    void swap();
    // Appends to the current buffer (growth doubles the capacity, at least 1).
    void push(const CollisionEvent& event);
    void reserve(size_t n);
    size_t previousCount() const { return buffers[1 - current].size(); }
    size_t currentCount() const { return buffers[current].size(); }
    // Sorts the current buffer by colliderB, ascending; the order among equal ids is not kept.
    void sortCurrent();
    // Copies into out (at most max) the previous frame's events whose collider belongs to entity, and
    // returns how many were copied.
    size_t copyEventsFor(const Entity* entity, CollisionEventRecord* out, size_t max) const;
    // One message pair per distinct collider of the previous frame between owner and the collider's entity.
    void sendCollisionMessages(Entity* owner) const;

    const DynamicArray<CollisionEvent>& previous() const { return buffers[1 - current]; }
    const DynamicArray<CollisionEvent>& currentEvents() const { return buffers[current]; }

private:
    DynamicArray<CollisionEvent> buffers[2];
    int32_t current = 0;
};

} // namespace vireo
