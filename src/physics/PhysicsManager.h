#pragma once
// The manager class of this subsystem that fill slots of the manager table. They carry no
// settings yet: the subsystem's own classes extend them as it grows.

#include "core/containers/ListNode.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "physics/PhysicsReports.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

// ---- body lists ----
// The lists through which the manager reaches the rigid bodies it writes back and interpolates. The bodies
// own their nodes and records; the manager only links them.

class RigidBody;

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

    // ---- reports (PhysicsReports.h) ----
    // What the main scene's report objects queued during the last step; dispatchPhysicsReports drains
    // them, so they are empty between steps.
    DynamicArray<TriggerReport> triggerReports = DynamicArray<TriggerReport>(kMemLabelPhysicsSdk);
    DynamicArray<ContactReport> contactReports = DynamicArray<ContactReport>(kMemLabelPhysicsSdk);
    DynamicArray<JointBreakReport> jointBreakReports = DynamicArray<JointBreakReport>(kMemLabelPhysicsSdk);
};

Object* createPhysicsManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 55 (its base first when missing).
void registerPhysicsManagerClass();

} // namespace vireo
