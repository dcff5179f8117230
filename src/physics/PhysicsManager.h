#pragma once
// PhysicsManager (class 55, a global manager in slot 9 of the manager table): the 3D physics settings a
// project saves with its start-up data (gravity, the default surface material, five global SDK parameters
// that live in the SDK itself, the solver pass count, the 32 x 32 layer collision matrix) and the
// per-process bookkeeping of the simulation. Its class callbacks start and stop the physics module
// (PhysicsModule.h).
//
// Every operation that reaches the SDK or the main scene leaves them alone when there is no SDK; stored
// fields still change.

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/objects/ObjectReference.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "physics/MeshCooking.h"
#include "physics/PhysicsReportQueues.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

class Collider;
class PhysicsMaterial;
class SkinningRenderer;

// The engine's layers are the SDK's shape groups.
inline constexpr int32_t kPhysicsLayerCount = 32;
// A layer row with every bit set: the layer collides with all.
inline constexpr uint32_t kPhysicsLayerRowAll = 0xFFFFFFFFu;
// The solver pass count: the default and the range every stored or set count is kept in.
inline constexpr int32_t kPhysicsSolverPassesDefault = 6;
inline constexpr int32_t kPhysicsSolverPassesMin = 1;
inline constexpr int32_t kPhysicsSolverPassesMax = 100;
// The value of SDK parameters 1 (contact tolerance) and 73 (the skin swept collision stops short by) set
// at construction and reset: parameter1's default.
inline constexpr float kPhysicsContactSkin = 0.01f;
// parameter1's answer without an SDK.
inline constexpr float kPhysicsParameter1WithoutSdk = 1.0f;
// The wake counter the engine gives a body it wakes (seconds of simulation before it may sleep again).
inline constexpr float kPhysicsWakeCounter = 0.4f;
// The frictions of the scene's default material when the project names no default material.
inline constexpr float kPhysicsDefaultSceneFriction = 0.6f;
// The former stored name of negatedParameter4, accepted by the converting reader.
inline constexpr char kPhysicsManagerFormerNegatedParameter4Name[] = "parameter4Negated";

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

class PhysicsManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 55;
    static constexpr char kClassName[] = "PhysicsManager";

    // The defaults; with an SDK also SDK parameters 1, 8 and 73 and the scene's default material.
    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;
    int32_t getClassId() const override { return kClassId; }

    // Only while an SDK exists: gravity and solver passes to their defaults (the scene is not told), the
    // layer matrix brought to 32 rows (missing rows collide with all, rows past 32 dropped), parameter1 to
    // kPhysicsContactSkin.
    void reset() override;
    // A stored gravity that is not finite is reported and replaced by the default.
    void validate() override;
    // Only while an SDK exists: the main scene's gravity, the layer matrix, and the default material when
    // this is the manager in the manager table.
    void awake(int32_t mode) override;

    // ---- gravity ----
    const Vector3& getGravity() const { return gravity; }
    // A value equal to the stored one changes nothing; another is stored, handed to the main scene and
    // wakes every dynamic actor. A non-finite value is reported and refused.
    void setGravity(const Vector3& value);

    // ---- the five SDK parameters (kept in the SDK; nothing is stored here) ----
    // negatedParameter4 is minus SDK parameter 4; restSpeed and restAngularSpeed the square roots of
    // parameters 2 and 3; angularSpeedLimit parameter 7; parameter1 parameter 1. Without an SDK the setters
    // do nothing, parameter1 answers kPhysicsParameter1WithoutSdk and the others 0.
    float getNegatedParameter4() const;
    float getRestSpeed() const;
    float getRestAngularSpeed() const;
    float getAngularSpeedLimit() const;
    float getParameter1() const;
    void setNegatedParameter4(float value);
    void setRestSpeed(float value);
    void setRestAngularSpeed(float value);
    void setAngularSpeedLimit(float value);
    void setParameter1(float value);

    // ---- solver passes ----
    int32_t getSolverPassCount() const { return solverPassCount; }
    // Only while an SDK exists: n within kPhysicsSolverPassesMin..Max (below: the minimum, above: the
    // maximum). Existing bodies keep their own count.
    void setSolverPassCount(int32_t n);

    // ---- the layer matrix ----
    // Layers outside 0-31 are reported and change nothing. Otherwise the main scene's group pair and both
    // rows change together: ignore clears bit b of row a and bit a of row b, else sets them.
    void setLayerCollisionIgnored(int32_t layerA, int32_t layerB, bool ignore);
    // Layers outside 0-31: reported, false. Otherwise the main scene's answer (the rows' without a scene).
    bool isLayerCollisionIgnored(int32_t layerA, int32_t layerB) const;
    // Hands every pair (i, j >= i) of the rows to the main scene.
    void applyLayerCollisionMatrix();
    // Collisions between the two colliders' shapes ignored (or no longer); an error, and no change, when
    // either has no shape.
    void ignoreColliderPair(Collider& a, Collider& b, bool ignore);

    // ---- the default material ----
    // Resolves defaultMaterial and keeps it; its values go to the main scene's default material, else
    // kPhysicsDefaultSceneFriction for both frictions along the x axis.
    void applyDefaultMaterial();
    // The material resolved by the last applyDefaultMaterial, or null.
    PhysicsMaterial* getAppliedDefaultMaterial() const { return appliedDefaultMaterial; }

    // ---- transform messages of the colliders ----
    // Switches the delivery of the transform-changed message to every collider class off, or back to what
    // it was before it was switched off; the flag is kept.
    void setColliderTransformMessagesEnabled(bool enabled);
    bool areColliderTransformMessagesEnabled() const { return colliderTransformMessagesEnabled != 0; }
    const DynamicArray<int32_t>& getColliderClassIds() const { return colliderClassIds; }

    // ---- the frame hooks (PhysicsModule.h installs them; without an SDK each returns at once) ----
    // One fixed step: the interpolated bodies keep the pose they leave, the main scene steps by the time
    // manager's fixed delta, then the awake bodies that are not driven by their transforms get their
    // simulated poses, bucket by bucket from the shallowest (parents before their children), with the
    // colliders' transform messages off and object destruction refused; an entity that asks for it is
    // sent its body's velocity.
    void simulateStep();
    // Once a frame after the fixed-step loop: the bodies that interpolate show the pose between the one
    // before the last fixed step and the simulated one at the frame's share of the step; those that
    // extrapolate the simulated pose carried on by their velocities for the time since the step. Bodies
    // asleep or teleported since the step are left alone. The colliders' and rigid bodies' transform
    // messages are off meanwhile.
    void interpolatePoses();
    // At the first fixed step of a frame: the simulated poses of the awake interpolated bodies back on
    // their transforms, without notification, so that the step's scripts see them.
    void restoreSimulatedPoses();
    // Before the fixed-step loop at the nominal time scale: the pending work of a step that advances no
    // time.
    void zeroLengthStep();

    // ---- the cloth pass (ClothScenePool.cpp) ----
    // Late in a rendered frame: the frame duration smoothed; with cloth in the pool, the renderers that
    // drive cloth skinned, then one job per pool scene that holds cloth scheduled, and every pool scene
    // without cloth released.
    void beginClothPass();
    // Waits for the cloth jobs, then uploads the skinned renderers' vertex data and forgets them.
    void endClothPass();

    // ---- stored settings ----
    bool getTriggersWithoutFlag64() const { return triggersWithoutFlag64 != 0; }
    const DynamicArray<uint32_t>& getLayerCollisionMasks() const { return layerCollisionMasks; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 gravity;
    // When 0, every trigger collider's shape also gets SDK shape flag 64.
    uint8_t triggersWithoutFlag64 = 1;
    uint8_t colliderTransformMessagesEnabled = 1;
    ObjectReference defaultMaterial;
    int32_t solverPassCount = kPhysicsSolverPassesDefault;
    // Row i, bit j set: layers i and j collide. Always 32 rows.
    DynamicArray<uint32_t> layerCollisionMasks;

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

    // ---- the cloth pass ----
    // The frame duration the pool scenes step by; 0 until the first cloth pass.
    float smoothedFrameDelta = 0.0f;
    // The job group of the last cloth pass; -1 when none.
    int32_t clothJobGroup = -1;
    // The renderers skinned for the current cloth pass, uploaded once its jobs are done.
    DynamicArray<SkinningRenderer*> clothSkinningWork{kMemLabelCookingArrays};

    // ---- reports (PhysicsReportQueues.h, PhysicsReports.h) ----
    // What the main scene's report objects queued during the last step; dispatchPhysicsReports drains
    // them, so they are empty between steps.
    DynamicArray<TriggerReport> triggerReports = DynamicArray<TriggerReport>(kMemLabelPhysicsSdk);
    DynamicArray<ContactReport> contactReports = DynamicArray<ContactReport>(kMemLabelPhysicsSdk);
    DynamicArray<JointBreakReport> jointBreakReports = DynamicArray<JointBreakReport>(kMemLabelPhysicsSdk);

private:
    void setSdkSetting(int32_t setting, float value);
    void keepPosesBeforeStep();
    void writeBackBodyPoses();
    // The rigid body class's transform-changed message off, or back to what it was.
    void setRigidBodyTransformMessagesEnabled(bool enabled);

    PhysicsMaterial* appliedDefaultMaterial = nullptr;
    // Collider and every class derived from it, filled at construction.
    DynamicArray<int32_t> colliderClassIds;
    // Whether each of colliderClassIds took the transform-changed message before it was switched off.
    DynamicArray<uint8_t> colliderClassesTookTransformMessages;
    // The same for the rigid body class, while interpolation has it off.
    uint8_t rigidBodyTransformMessagesOff = 0;
    uint8_t rigidBodyTookTransformMessages = 0;
};

// The time since the last fixed step and its share of the fixed step, clamped to [0, 1]: the difference of
// the two clocks is taken in double precision and then rounded, so that it keeps its precision however long
// the game has run. A fixed delta that is not above 0 gives the share 1.
struct PhysicsInterpolationTime {
    float elapsed;
    float fraction;
};
PhysicsInterpolationTime computePhysicsInterpolationTime(double frameTime, double fixedTime,
                                                         float fixedDelta);

// An angular speed at or below this turns nothing in an extrapolation.
inline constexpr float kPhysicsExtrapolationTurnThreshold = 1.0e-6f;
// The turn of an angular velocity (radians per second) over a time: the unit quaternion of the rotation by
// |w| * dt about w / |w|; the identity for an angular speed at or below kPhysicsExtrapolationTurnThreshold.
Quaternion rotationFromAngularVelocity(const Vector3& angularVelocity, float dt);

// The manager in slot 9 of the manager table; null while none is loaded.
PhysicsManager* getPhysicsManager();

Object* createPhysicsManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 55 (its base first when missing).
void registerPhysicsManagerClass();

} // namespace vireo
