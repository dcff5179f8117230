#pragma once
// The contact listener of the 2D world: Box2D's begin and end notifications become per-collider-pair state,
// and once per fixed step (dispatch) enter, stay and exit messages reach the components of the entities
// involved: collision messages for solid contacts, trigger messages when a sensor is involved.
//
// The pair records live in a slot array that the pair map indexes; each Box2D contact carries its record's
// slot (plus one) in its user data, so that the per-step pre-solve reaches the record without hashing. The
// slot is a checked index: it is used only while the slot still holds the contact's own two colliders,
// else the map is asked and the contact relinked.

#include "core/containers/DynamicArray.h"
#include "math/Vector.h"
#include "physics2d/PlanarPhysicsWorld.h"

#include <box2d/b2_world_callbacks.h>

#include <cstdint>

class b2Contact;

namespace vireo {

class PlanarColliderBase;
class PlanarRigidBody;

// The state of a pair.
inline constexpr int32_t kPlanarContactDead = 0; // dropped at the next dispatch without a message
inline constexpr int32_t kPlanarContactEntered = 1;
inline constexpr int32_t kPlanarContactExited = 2;
inline constexpr int32_t kPlanarContactStaying = 3;
inline constexpr int32_t kPlanarContactSuspended = 4; // the collider's shapes are being rebuilt

struct PlanarContactRecord {
    PlanarRigidBody* bodyA = nullptr;
    PlanarRigidBody* bodyB = nullptr;
    PlanarColliderBase* colliderA = nullptr;
    PlanarColliderBase* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t contactCount = 0;
    Vector2 normal{0.0f, 0.0f};
    Vector2 points[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    Vector2 relativeVelocity{0.0f, 0.0f};
    int32_t state = kPlanarContactDead;
    // Set while a collision message is delivered to the A side.
    bool flipped = false;
    bool isTrigger = false;
    bool reported = false;
};

class PlanarContactListener : public b2ContactListener {
public:
    PlanarContactListener();

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // Delivers the step's messages (object destruction is forbidden by the caller meanwhile).
    void dispatch();
    void setStateForCollider(const PlanarColliderBase& collider, int32_t state);
    void forgetCollider(const PlanarColliderBase& collider);
    void forgetBody(const PlanarRigidBody& body);
    // Drops every pair (the world is being recreated).
    void clear();

    const PlanarContactRecord* findPair(PlanarColliderBase* a, PlanarColliderBase* b) const;
    size_t getPairCount() const { return pairs.size(); }

private:
    // The slot of the record of two colliders, found through the contact's link when it still holds,
    // else through the pair map (relinking the contact); kNoRecord without a record.
    uint32_t findLinkedRecord(b2Contact* contact, PlanarColliderBase* colliderA,
                              PlanarColliderBase* colliderB);
    // A free slot for a new record of the pair (the record itself is set by the caller).
    uint32_t allocateRecord(const PlanarColliderPair& key);
    // Frees the slot of the map entry and erases the entry.
    template <typename Iterator> void eraseRecord(Iterator it);
    void deliverEvent(PlanarContactRecord& event);
    void invalidateEvents(bool (*names)(const PlanarContactRecord&, const void*), const void* what);

    static constexpr uint32_t kNoRecord = 0xffffffffu;

    // Pair -> slot in records.
    PlanarPairMap<uint32_t> pairs;
    DynamicArray<PlanarContactRecord> records;
    // The pair each slot holds; the empty key marks a free slot.
    DynamicArray<PlanarColliderPair> recordKeys;
    DynamicArray<uint32_t> freeRecords;
    DynamicArray<PlanarContactRecord> events;
};

} // namespace vireo
