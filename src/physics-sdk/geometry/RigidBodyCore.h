#pragma once
// The body part of every dynamic actor: the simulated pose of the mass frame and the actor-frame pose
// derived from it, velocities, inverse mass and inertia, damping, the accumulators, sleep state, island
// links, the kinematic target and the swept-collision state. It mirrors itself into a low-level body
// through numbered properties (LowLevelBodyLink.h) and skips every low-level write while it has none.
//
// Frames: massPose is the centre of mass with the principal axes (what the low level simulates); pose is
// the actor frame, massPose composed with the inverse of massLocalPose. Every write of pose raises
// poseChangeCount, which the shapes compare with their cached stamps.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/geometry/ActorCore.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

// Body flags (public).
inline constexpr uint32_t kBodyDisableGravity = 0x1;
inline constexpr uint32_t kBodyFreezePositionX = 0x2;
inline constexpr uint32_t kBodyFreezePositionY = 0x4;
inline constexpr uint32_t kBodyFreezePositionZ = 0x8;
inline constexpr uint32_t kBodyFreezeRotationX = 0x10;
inline constexpr uint32_t kBodyFreezeRotationY = 0x20;
inline constexpr uint32_t kBodyFreezeRotationZ = 0x40;
inline constexpr uint32_t kBodyKinematic = 0x80;
inline constexpr uint32_t kBodyDebugLines = 0x100;
inline constexpr uint32_t kBodySmoothedSleepVelocities = 0x400;
inline constexpr uint32_t kBodyEnergySleep = 0x800;
inline constexpr uint32_t kBodyFreezeAny = 0x7E;
inline constexpr uint32_t kBodyFreezeAnyRotation = 0x70;

// Body state flags (internal).
inline constexpr uint32_t kBodyStateJointTreesRequested = 0x2;
inline constexpr uint32_t kBodyStateJointTreesWanted = 0x4;
inline constexpr uint32_t kBodyStateTreeVisited = 0x10;
inline constexpr uint32_t kBodyStateStepUpdated = 0x20;
inline constexpr uint32_t kBodyStateHasSweptShapes = 0x80;
inline constexpr uint32_t kBodyStateFastLinear = 0x100;
inline constexpr uint32_t kBodyStateFastAngular = 0x200;
inline constexpr uint32_t kBodyStateImpactPending = 0x400;
inline constexpr uint32_t kBodyStateImpactPassTwo = 0x800;
inline constexpr uint32_t kBodyStateInertiaStale = 0x1000;
inline constexpr uint32_t kBodyStateNotifyShapes = 0x2000;
inline constexpr uint32_t kBodyStateIslandFlag = 0x4000;
inline constexpr uint32_t kBodyStateInChangedList = 0x8000;
inline constexpr uint32_t kBodyStateVisited = 0x10000;
inline constexpr uint32_t kBodyStateTargetPending = 0x20000;
inline constexpr uint32_t kBodyStateNotifyContacts = 0x40000;
inline constexpr uint32_t kBodyStateReleased = 0x80000;
inline constexpr uint32_t kBodyStateAsleep = 0x100000;
inline constexpr uint32_t kBodyStateIgnoreIslandFlag = 0x200000;

// Memory tag of a kinematic target.
inline constexpr int32_t kPhysicsTagKinematicTarget = 29;
// The largest float: no time of impact, no velocity limit.
inline constexpr float kBodyLargestFloat = 3.40282347e+38f;

struct KinematicTarget {
    Vector3 position;
    uint8_t flags; // 1 position set, 2 orientation set
    Quaternion orientation;
};

struct BodyCoreDescriptor {
    Quaternion globalOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 globalPosition{0.0f, 0.0f, 0.0f};
    Vector3 massLocalPosition{0.0f, 0.0f, 0.0f};
    Quaternion massLocalOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 linearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};
    float wakeCounter = 0.0f; // not above 0: created asleep
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float inverseMass = 0.0f;
    Vector3 inverseInertia{0.0f, 0.0f, 0.0f};
    float sleepLinearVelocitySq = 0.0f;
    float sleepAngularVelocitySq = 0.0f;
    float maxAngularVelocitySq = 0.0f;
    float sweepMotionThreshold = 0.0f;
    float sleepEnergyThreshold = 0.0f;
    float sleepDamping = 0.0f;
    float pairSetting = 0.0f;
    uint32_t flags = 0;
    int32_t solverIterationCount = 0;
    uint32_t forwardedValue = 0;
    uint16_t actorGroup = 0;
};

struct LowLevelBodyDescriptor;

class RigidBodyCore : public ActorCore {
public:
    RigidBodyCore(SceneCore* scene, const BodyCoreDescriptor& descriptor);
    ~RigidBodyCore() override;

    void initFromDescriptor(const BodyCoreDescriptor& descriptor);
    // Once: detaches the body from its scene, returns its id, frees the kinematic target, destroys the
    // low-level body, then releases the actor part. A second call returns at once.
    void release() override;

    // ---- state flags ----
    void setStateFlag(uint32_t bit) { stateFlags |= bit; }
    void clearStateFlag(uint32_t bit) { stateFlags &= ~bit; }
    bool hasStateFlag(uint32_t bit) const { return (stateFlags & bit) != 0; }

    // ---- setters that write the low level ----
    void setInverseMass(float value);
    void setInverseInertia(const Vector3& value);
    void setLinearDamping(float value);
    void setAngularDamping(float value);
    void setMaxAngularVelocitySquared(float value);
    void setSolverIterationCount(int32_t value);
    void setPairSetting(float value);
    bool isKinematic() const { return (bodyFlags & kBodyKinematic) != 0; }
    // Kinematic bodies keep a target; the dynamic settings wait in the record until the switch back.
    void setKinematic(bool value);
    void setBodyFlags(uint32_t flags);
    void setActorGroup(uint16_t group) { setCollisionGroup(group); }
    void rememberJoint(void* joint) { joints.pushBack(joint); }
    // The joint leaves the body's joint list (nothing when absent).
    void forgetJoint(void* joint) { joints.removeSwapLast(joint, nullptr); }

    // ---- poses and velocities ----
    void setMassPose(const Quaternion& orientation, const Vector3& position);
    void setMassPosition(const Vector3& position);
    void setMassOrientation(const Quaternion& orientation);
    void setLinearVelocityRaw(const Vector3& value);
    void setAngularVelocityRaw(const Vector3& value);
    void setLinearVelocity(const Vector3& value);
    void setAngularVelocity(const Vector3& value);
    void setGlobalPosition(const Vector3& position);
    void setGlobalOrientation(const Quaternion& orientation);
    void setGlobalPose(const RigidPose& value);
    // The actor pose again after the simulation moved massPose.
    void updateActorPose();
    void setMassLocalPosition(const Vector3& position);
    void setMassLocalOrientation(const Quaternion& orientation);
    void setMassLocalPose(const RigidPose& value);
    // massPose = requestedPose composed with massLocalPose (also into previousMassPose: no swept motion),
    // the world inertia stale, every shape told its pose changed.
    void applyRequestedPose();
    // The same with the orientation normalised first; each shape is asked for its world bounds (which set
    // sweepRadius) and told its bounds changed.
    void applyRequestedPoseAndBounds();
    const Matrix3x3& getWorldInverseInertia();
    void updateWorldInverseInertia();
    void countPoseChange() { ++poseChangeCount; }

    // The body's own interface and what a shape reads of it.
    const RigidPose& getPose() const { return pose; }
    int32_t getPoseChangeCount() const { return poseChangeCount; }

    RigidPose massPose;
    Vector3 linearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};
    uint8_t velocitiesDirty = 0;
    uint8_t poseDirty = 0;
    LowLevelHandle lowLevelBody = 0;
    RigidPose previousMassPose;
    RigidPose massLocalPose;
    RigidPose pose;
    int32_t poseChangeCount = 0;
    SceneCore* bodyScene;
    uint32_t bodyFlags = 0;
    uint32_t stateFlags = 0;
    void* jointGroup = nullptr;
    // The joints attached to this body (JointCore*), in the order they were attached.
    PointerArray joints;
    RigidBodyCore* islandParent = this;
    RigidBodyCore* islandTail = this;
    uint32_t islandRank = 0;
    RigidBodyCore* islandNext = nullptr;
    int32_t islandCount = 1;
    int32_t massFrameChangeCount = 0;
    void* firstEdges = nullptr;
    void* secondEdges = nullptr;
    int32_t sleepStamp = -1;
    float sleepEnergyThreshold = 0.0f;
    float sleepDamping = 0.0f;
    Vector3 energyLinearSum{0.0f, 0.0f, 0.0f};
    Vector3 energyAngularSum{0.0f, 0.0f, 0.0f};
    float wakeCounter = 0.0f;
    Vector3 requestedLinearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 requestedAngularVelocity{0.0f, 0.0f, 0.0f};
    uint8_t createdAsleep = 0;
    RigidPose requestedPose;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float inverseMass = 0.0f;
    Vector3 inverseInertia{0.0f, 0.0f, 0.0f};
    float sleepLinearVelocitySq = 0.0f;
    float sleepAngularVelocitySq = 0.0f;
    float maxAngularVelocitySq = 0.0f;
    float sweepMotionThreshold = 0.0f;
    int32_t solverIterationCount = 0;
    float pairSetting = 0.0f;
    Vector3 forceAccumulator{0.0f, 0.0f, 0.0f};
    Vector3 torqueAccumulator{0.0f, 0.0f, 0.0f};
    Vector3 impulseAccumulator{0.0f, 0.0f, 0.0f};
    Vector3 angularImpulseAccumulator{0.0f, 0.0f, 0.0f};
    int32_t touchCount = 0;
    int32_t lastPushTouchCount = -1;
    uint8_t forcesPending = 0;
    float timeOfImpact = kBodyLargestFloat;
    Vector3 sweepLinear{0.0f, 0.0f, 0.0f};
    Vector3 sweepAngular{0.0f, 0.0f, 0.0f};
    float sweepRadius = 0.0f;
    KinematicTarget* kinematicTarget = nullptr;
    uint32_t forwardedValue;
    uint32_t bodyId;
    Vector3 smoothedLinearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 smoothedAngularVelocity{0.0f, 0.0f, 0.0f};
    Matrix3x3 worldInverseInertia;

protected:
    // The actor part's wake and sleep hooks: the asleep bit and the low-level body follow.
    void onWake() override;
    void onSleep() override;

private:
    void fillLowLevelRecord(const BodyCoreDescriptor& descriptor, LowLevelBodyDescriptor& record);
    void writeMass();
    void writeDamping();
    void notifyShapesOfPose();
    void resetIsland();
    void freeKinematicTarget();
};

} // namespace vireo::physicssdk
