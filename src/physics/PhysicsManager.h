#pragma once
// The manager class of this subsystem that fill slots of the manager table. They carry no
// settings yet: the subsystem's own classes extend them as it grows.

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

// ---- body lists ----
// The lists through which the manager reaches the rigid bodies it writes back and interpolates. The bodies
// own their nodes and records; the manager only links them.

class Collider;
class RigidBody;
struct PhysicsHit;
struct Ray;

// The number of depth buckets of the write-back; bodies whose transform has this many parents less one
// or more share the last bucket.
inline constexpr int32_t kPhysicsBodyDepthBucketCount = 64;
inline constexpr int32_t kPhysicsBodyDeepestBucket = kPhysicsBodyDepthBucketCount - 1;

// A rigid body's link in one depth bucket: the list links and the body it belongs to.
struct RigidBodyListNode : ListNode {
    RigidBody* owner = nullptr;
};

// What an interpolated body keeps of the pose before the last fixed step. Created and destroyed by its
// body, linked into the manager's interpolatedBodies.
struct InterpolationRecord : ListNode {
    Vector3 previousPosition{0.0f, 0.0f, 0.0f};
    Quaternion previousRotation = kQuaternionIdentity;
    RigidBody* owner = nullptr;
    // 1 until the next fixed step after a teleport: the body shows its simulated pose as it is.
    int32_t skipInterpolation = 1;
};

// A list head that is empty when made and that, when it goes, leaves every node it still holds unlinked
// (the nodes belong to bodies that may outlive the manager and unlink themselves later).
class PhysicsBodyListHead : public ListNode {
public:
    PhysicsBodyListHead() noexcept { initAsHead(); }
    ~PhysicsBodyListHead() { detachAll(); }
    // Clears the links of every node in the list and empties it.
    void detachAll() noexcept;
};

// The process-wide 3D physics settings and world.
class PhysicsManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 55;
    static constexpr char kClassName[] = "PhysicsManager";

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- body lists ----
    // Unlinks the node from wherever it is and puts it at the front of the bucket of depth. A depth past
    // the deepest bucket is reported as an error and the deepest bucket takes the node.
    void linkBodyAtDepth(int32_t depth, RigidBodyListNode& node);
    ListNode& getBodiesAtDepth(int32_t bucket) { return bodiesByDepth[bucket]; }
    ListNode& getInterpolatedBodies() { return interpolatedBodies; }

    // Bucket d: the active bodies whose transform has d parents, written back from bucket 0 upwards.
    PhysicsBodyListHead bodiesByDepth[kPhysicsBodyDepthBucketCount];
    // One record per active body in the main scene whose interpolation mode is not none.
    PhysicsBodyListHead interpolatedBodies;

    // ---- scene queries (PhysicsQueries.cpp) ----
    // Main thread only, over the main scene's static and body shapes whose layer bit is in layerMask. An
    // infinite maxDistance is cast as kPhysicsRaycastDistanceLimit (rays) or kPhysicsSweepDistanceLimit
    // (capsule casts). Without a main scene, and with a non-finite position, direction or radius (refused
    // with an error report), nothing is hit. The list results stay valid until the next call of the same
    // query.
    bool raycast(const Ray& ray, float maxDistance, uint32_t layerMask) const;
    bool raycastClosest(const Ray& ray, float maxDistance, PhysicsHit& hit, uint32_t layerMask) const;
    const DynamicArray<PhysicsHit>& raycastEvery(const Ray& ray, float maxDistance, uint32_t layerMask) const;
    bool anyColliderInSphere(const Vector3& centre, float radius, uint32_t layerMask) const;
    bool anyColliderInCapsule(const Vector3& point0, const Vector3& point1, float radius,
                              uint32_t layerMask) const;
    // The colliders whose shapes truly overlap the sphere (not only their bounds), in overlapResults.
    const DynamicArray<Collider*>& collidersInSphere(const Vector3& centre, float radius, uint32_t layerMask);
    // The first collider the capsule touches moving along the unit direction; hit.distance is the
    // travelled distance.
    bool castCapsule(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction,
                     float maxDistance, PhysicsHit& hit, uint32_t layerMask) const;
    // Every collider the moving capsule touches (at most 128 of them).
    const DynamicArray<PhysicsHit>& castCapsuleAll(const Vector3& point0, const Vector3& point1, float radius,
                                                   const Vector3& direction, float maxDistance,
                                                   uint32_t layerMask) const;

    // The result of collidersInSphere, refilled by every call.
    DynamicArray<Collider*> overlapResults{kMemLabelPhysicsSdk};
};

Object* createPhysicsManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 55 (its base first when missing).
void registerPhysicsManagerClass();

} // namespace vireo
