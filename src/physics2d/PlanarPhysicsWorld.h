#pragma once
// The 2D physics world: the one Box2D world of the process, its static ground body, and the engine object
// that drives it (PlanarPhysicsWorld). The world keeps the rigid bodies in 64 buckets by transform depth (so
// that poses are written back parents first), the list of bodies whose poses are interpolated between
// steps, and the collider pairs that must not collide. It runs the fixed step (Box2D step, pose write-back,
// contact delivery) and the per-frame pose interpolation, admits every Box2D contact through its contact
// filter, and answers the world queries (PlanarWorldQueries.cpp).
//
// Main thread only.

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/containers/OpenHashMap.h"
#include "math/Physics2DModuleInterface.h"
#include "math/Vector.h"
#include "physics2d/PlanarPhysicsConstants.h"
#include "physics2d/PlanarTransformLink.h"

#include <box2d/b2_world_callbacks.h>

#include <cstddef>
#include <cstdint>

class b2World;
class b2Body;
class b2Fixture;

namespace vireo {

class PlanarColliderBase;
class PlanarRigidBody;
class PlanarContactListener;
struct MessageIdentifier;

// Two colliders ordered by instance id (the smaller first; equal ids keep the given order).
struct PlanarColliderPair {
    PlanarColliderBase* first = nullptr;
    PlanarColliderBase* second = nullptr;

    static PlanarColliderPair make(PlanarColliderBase* a, PlanarColliderBase* b);
    bool names(const PlanarColliderBase* collider) const { return first == collider || second == collider; }
    bool operator==(const PlanarColliderPair& other) const {
        return first == other.first && second == other.second;
    }
};

// The pair hash over the two instance ids (first, second).
uint32_t hashPlanarColliderIds(int32_t idA, int32_t idB);

struct PlanarColliderPairHasher {
    size_t operator()(const PlanarColliderPair& pair) const noexcept;
};

// The reserved keys of every pair map: (null, null) and (-1, -1) as pointer bits.
PlanarColliderPair planarEmptyPairKey();
PlanarColliderPair planarDeletedPairKey();

template <typename Value>
using PlanarPairMap =
    OpenHashMap<PlanarColliderPair, Value, kMemLabelHashMapBuckets, PlanarColliderPairHasher>;

// The depth buckets of the write-back.
inline constexpr int kPlanarDepthBucketCount = 64;

// Box2D's contact filter: the world's pair test.
class PlanarContactFilter : public b2ContactFilter {
public:
    // Admits a pair when a body is dynamic or a fixture a sensor, both colliders are enabled, their
    // entities' layers collide and the pair is not ignored. Box2D's own group filtering is not consulted.
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// The common filter of every query (layer mask and depth range).
struct PlanarQueryFilter {
    uint32_t layerMask = 0xffffffffu;
    float minDepth = -kPhysicsValueMax;
    float maxDepth = kPhysicsValueMax;
};

// One hit of a ray, segment, sweep or depth-ray query.
struct PlanarRaycastHit {
    Vector2 castCentre;
    Vector2 point;
    Vector2 normal;
    float distance;
    float fraction;
    PlanarColliderBase* collider;
};

class PlanarPhysicsWorld : public Physics2DModuleInterface {
public:
    PlanarPhysicsWorld();
    ~PlanarPhysicsWorld() override;

    // ---- the step and the interpolation (frame hooks) ----
    void step() override;
    void interpolatePoses() override;

    // ---- bodies ----
    // Links the body at the end of the bucket of its transform's depth (relinking it when linked).
    void addBody(PlanarRigidBody& body);
    void removeBody(PlanarRigidBody& body);
    // The body's pending anti-gravity force (root motion) is applied before the next step.
    void requestAntiGravity(PlanarRigidBody& body);

    // ---- contacts (forwarded to the contact listener) ----
    void setContactStateForCollider(PlanarColliderBase& collider, int32_t state);
    void forgetContactsOfCollider(PlanarColliderBase& collider);
    void forgetContactsOfBody(PlanarRigidBody& body);

    // ---- ignored pairs ----
    void ignoreCollision(PlanarColliderBase* a, PlanarColliderBase* b, bool ignore);
    bool isCollisionIgnored(PlanarColliderBase* a, PlanarColliderBase* b) const;
    void forgetIgnoredPairsOfCollider(PlanarColliderBase* collider);
    size_t getIgnoredPairCount() const { return ignoredPairs.size(); }

    // Sets or clears, for every collider class, whether it handles the transform-changed message.
    void setColliderTransformMessagesEnabled(bool enabled);
    bool areColliderTransformMessagesEnabled() const { return colliderTransformMessagesEnabled; }

    // ---- queries (PlanarWorldQueries.cpp); none changes the Box2D world ----
    // Appends to hits (callers pass an empty list); the number of hits in the list.
    size_t querySegmentHits(const Vector2& start, const Vector2& end, const PlanarQueryFilter& filter,
                            DynamicArray<PlanarRaycastHit>& hits) const;
    size_t querySegmentHitsInto(const Vector2& start, const Vector2& end, const PlanarQueryFilter& filter,
                                PlanarRaycastHit* out, size_t capacity) const;
    size_t queryRayHits(const Vector2& origin, const Vector2& direction, float distance,
                        const PlanarQueryFilter& filter, DynamicArray<PlanarRaycastHit>& hits) const;
    size_t queryRayHitsInto(const Vector2& origin, const Vector2& direction, float distance,
                            const PlanarQueryFilter& filter, PlanarRaycastHit* out, size_t capacity) const;
    // Sweeps clear hits first.
    size_t queryCircleSweepHits(const Vector2& origin, float radius, const Vector2& direction, float distance,
                                const PlanarQueryFilter& filter, DynamicArray<PlanarRaycastHit>& hits) const;
    size_t queryCircleSweepHitsInto(const Vector2& origin, float radius, const Vector2& direction,
                                    float distance, const PlanarQueryFilter& filter, PlanarRaycastHit* out,
                                    size_t capacity) const;
    size_t queryBoxSweepHits(const Vector2& origin, const Vector2& size, float angleDegrees,
                             const Vector2& direction, float distance, const PlanarQueryFilter& filter,
                             DynamicArray<PlanarRaycastHit>& hits) const;
    size_t queryBoxSweepHitsInto(const Vector2& origin, const Vector2& size, float angleDegrees,
                                 const Vector2& direction, float distance, const PlanarQueryFilter& filter,
                                 PlanarRaycastHit* out, size_t capacity) const;
    size_t queryDepthRayHits(const Vector3& origin, const Vector3& direction, float distance,
                             uint32_t layerMask, DynamicArray<PlanarRaycastHit>& hits) const;
    size_t queryDepthRayHitsInto(const Vector3& origin, const Vector3& direction, float distance,
                                 uint32_t layerMask, PlanarRaycastHit* out, size_t capacity) const;
    // Overlaps, sorted by the z of the colliders' transforms.
    size_t findCollidersAtPoint(const Vector2& point, const PlanarQueryFilter& filter,
                                DynamicArray<PlanarColliderBase*>& out) const;
    PlanarColliderBase* findColliderAtPoint(const Vector2& point, const PlanarQueryFilter& filter) const;
    size_t findCollidersInCircle(const Vector2& centre, float radius, const PlanarQueryFilter& filter,
                                 DynamicArray<PlanarColliderBase*>& out) const;
    PlanarColliderBase* findColliderInCircle(const Vector2& centre, float radius,
                                             const PlanarQueryFilter& filter) const;
    size_t findCollidersInRectangle(const Vector2& cornerA, const Vector2& cornerB,
                                    const PlanarQueryFilter& filter,
                                    DynamicArray<PlanarColliderBase*>& out) const;
    PlanarColliderBase* findColliderInRectangle(const Vector2& cornerA, const Vector2& cornerB,
                                                const PlanarQueryFilter& filter) const;

    PlanarPhysicsWorld(const PlanarPhysicsWorld&) = delete;
    PlanarPhysicsWorld& operator=(const PlanarPhysicsWorld&) = delete;

private:
    void stepBeginInterpolation();
    void stepApplyAntiGravity();
    void stepWriteBackBodies();
    void stepDeliverContacts();
    void writeBodyPose(PlanarRigidBody& body);

    PlanarPairMap<uint8_t> ignoredPairs;
    ListNode depthBuckets[kPlanarDepthBucketCount];
    ListNode interpolatedBodies;
    DynamicArray<int32_t> colliderClassIds;
    bool colliderTransformMessagesEnabled = true;
    bool bodyMembershipChanged = true;
    // Bodies whose root motion asked for an anti-gravity force since the last step.
    DynamicArray<PlanarRigidBody*> antiGravityBodies;
};

// ---- module state and functions ----
// Registers the module's classes with their class callbacks; class 19's callbacks start and stop it.
void registerPlanarPhysicsClasses();
// The frame hooks: each calls the running world through the 2D physics module slot (nothing when stopped).
void runPlanarPhysicsFixedStep();
void runPlanarPhysicsInterpolation();
// Creates the world object, the Box2D world (with the default gravity) and its ground body.
void initializePlanarPhysicsModule();
void shutdownPlanarPhysicsModule();
// After a scene's objects were destroyed: recreates the Box2D world with the settings' gravity when it
// holds nothing but the ground body (no fixture, no joint).
void resetPlanarB2WorldIfEmpty();

PlanarPhysicsWorld* getPlanarPhysicsWorld();
b2World* getPlanarB2World();
b2Body* getPlanarGroundBody();
PlanarContactListener* getPlanarContactListener();

// The six contact messages. Collision messages carry a kMessageParameterPhysics2DContact parameter (a
// pointer to the event's PlanarContactRecord); trigger messages carry the other collider.
extern MessageIdentifier kPlanarCollisionEnterMessage;
extern MessageIdentifier kPlanarCollisionStayMessage;
extern MessageIdentifier kPlanarCollisionExitMessage;
extern MessageIdentifier kPlanarTriggerEnterMessage;
extern MessageIdentifier kPlanarTriggerStayMessage;
extern MessageIdentifier kPlanarTriggerExitMessage;

} // namespace vireo
