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
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/ActorCore.h"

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
// A body that carries wheels: its wheels' ground touches solve no contacts, so its acceleration is never
// shared among its touches.
inline constexpr uint32_t kBodyCarriesWheels = 0x200000;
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

// Sleep: the counter every motion wake-up gives, the counter range below which the energy test runs and
// sleep damping applies, the sleep damping's base (the counter times the ramp, at least the floor) and the
// velocity smoothing's weights with the scale that turns |new + old|^2 into the squared mean speed.
inline constexpr float kDefaultWakeCounter = 0.4f;
inline constexpr float kEnergySleepWindow = 0.4f;
inline constexpr float kSleepDampingRamp = 2.5f;
inline constexpr float kSleepDampingFloor = 0.01f;
inline constexpr float kSmoothNewWeight = 0.2f;
inline constexpr float kSmoothOldWeight = 0.8f;
inline constexpr float kSmoothedSpeedScale = 0.25f;

// Force modes of addForce.
inline constexpr uint32_t kForceModeAcceleration = 0;    // accumulated, scaled by the inverse mass
inline constexpr uint32_t kForceModeImpulse = 1;         // velocities at once, scaled
inline constexpr uint32_t kForceModeVelocityChange = 2;  // velocities at once, as given
inline constexpr uint32_t kForceModeSmoothImpulse = 3;   // accumulated impulse, scaled
inline constexpr uint32_t kForceModeSmoothVelocity = 4;  // accumulated impulse, as given
inline constexpr uint32_t kForceModeAccelerationRaw = 5; // accumulated, as given
// The SDK parameter that shares a body's linear acceleration among its touches in an island.
inline constexpr uint32_t kSdkParameterShareAcceleration = 68;

class JointCore;
class DebugRenderer;

// Swept motion: the limits of a valid impact in each pass, the largest rotation a body sweeps in one step,
// and the thresholds of the rotation helpers.
inline constexpr float kImpactLimitFirstPass = 0.999f;
inline constexpr float kImpactLimitSecondPass = 1.999f;
inline constexpr float kMaxSweepAngle = 1.5f;
inline constexpr float kTinyAxis = 1e-12f;
inline constexpr float kAngleEpsilon = 1e-6f;
inline constexpr float kMinAxisAngleW = -0.999999f;

// Rotation helpers of the body code.
float reciprocalSqrt(float x);
float powf32(float x, float y);
// 0 for x >= 1, pi for x <= -1, else acos(x).
float safeAcos(float x);
// Axis (1, 0, 0) and angle 0 for a quaternion without rotation.
void quaternionToAxisAngle(const Quaternion& q, Vector3& axis, float& angle);
Quaternion quaternionFromAngleAxis(float angle, const Vector3& axis);
void sinCos(float angle, float& sine, float& cosine);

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
    // Stores the flags with the transitions of the kinematic and gravity bits; answers the gravity bit.
    uint32_t setBodyFlags(uint32_t flags);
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
    // Every change of the pose count moves the scene's placement epoch as well.
    void countPoseChange();

    // ---- sleeping, waking and islands ----
    // Mirrors the asleep state to the body's bit and the low level's asleep property when it changes.
    void setAsleep(bool flag);
    // Whether the body was put to sleep explicitly within the current simulate call's substeps (and the
    // same one step earlier).
    bool sleptWithin() const;
    bool sleptWithinBefore() const;
    // Raises the wake counter to counter (waking the body when it is above 0), unless it is already as
    // high or the body was put to sleep explicitly within this simulate call.
    void wakeUp(float counter);
    // The body interface's explicit request: below 0 puts the body to sleep, else wakes it with value.
    void setWakeCounter(float value);
    // Queues or cancels the shapes' bounds upkeep and moved listing after an awake-state change.
    void refreshShapePairs();
    // After the body moved: the actor pose, then the shapes' notifications or one-time bounds updates.
    void notifyShapesMoved();
    void onShapeAdded(ShapeCore* shape);
    void onShapeRemoved(ShapeCore* shape);
    // The per-step sleep test (energy or velocity) and sleep damping.
    void updateSleep(float dt);
    // Islands: a union-find kept in the bodies, with path compression.
    RigidBodyCore* islandRoot();
    void resetIsland(bool wake);
    void mergeIslands(RigidBodyCore* other);
    void linkEdge(JointCore* edge, RigidBodyCore* second);
    void addEdge(JointCore* edge);
    RigidBodyCore* markRootWithGroup();
    // Every member of the island becomes an awake island of its own; every edge but kept is appended to
    // edges (JointCore*) with its links cleared.
    void dissolveIsland(JointCore* kept, PointerArray& edges);
    bool jointedWithoutCollision(const RigidBodyCore* other) const;
    void requestJointTreeRebuild();
    // With kBodyDebugLines and SDK parameter 22: the line from the mass frame's origin to the island
    // parent's (a body that is not its island's root); an island root draws its joint trees.
    void drawDebugLines(DebugRenderer& renderer) const;

    // ---- kinematic bodies ----
    // The target record (tag 29) when none exists; null when memory fails.
    KinematicTarget* allocateKinematicTarget();
    void setKinematicTargetPosition(const Vector3& position);
    void setKinematicTargetOrientation(const Quaternion& orientation);
    void setKinematicTargetPose(const Vector3& position, const Quaternion& orientation);
    // Once per simulate call: the velocities that reach the pending target within the call, or a stop.
    void moveToKinematicTarget(float dt, float inverseDt);

    // ---- swept motion ----
    // After the step: the step's motion as sweeps, the fast flags and the swept-collision switch.
    void prepareSweep(float dt, float inverseDt);
    // Moves the body back along its linear (angular) sweep to the impact fraction of its pass; true when
    // it moved.
    bool advanceLinearToImpact(float fraction);
    bool advanceAngularToImpact(float fraction);
    void setMassPoseWithSweep(const Vector3& position, const Quaternion& orientation);
    // The box the body sweeps in the step, grown by the sweep radius; false without a radius or outside
    // the parameter-driven mode.
    bool sweptBounds(MinMaxBox& out) const;
    // The reach of a sphere from the mass position (0 for none), and of the actor's world sphere.
    void updateSweepRadius(const Vector4* sphere);
    void updateSweepRadiusFromActor();

    // ---- the step's hand-off (SceneStep.cpp) ----
    // Lists the body as changed and stores both velocities for the next flush.
    void setVelocities(const Vector3& linear, const Vector3& angular);
    // What the user reads after a fetch: the pose and velocities as requested values, the asleep byte.
    void fetchResults();

    // ---- forces and the per-step update ----
    // Force, torque or both (either may be null) by mode; another mode does nothing.
    void addForce(const Vector3* force, const Vector3* torque, uint32_t mode);
    void addForceAtPoint(const Vector3& force, const Vector3& point, uint32_t mode);
    void clearAccumulators();
    // The step's external acceleration for the low-level body, once per substep.
    void pushExternalAcceleration(float dt, float inverseDt, bool gravityChanged, bool islandFlag,
                                  bool lastSubstep);
    // After the low level moved the body: frozen axes restored, shapes told, the sleep test.
    void updateAfterStep(float dt, float inverseDt);
    // Advances the mass orientation by the swept angular motion over time x; false when it is zero.
    bool integrateOrientation(float x, Quaternion& out) const;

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
    // The effectors attached to this body (EffectorBase*).
    PointerArray observers;
    RigidBodyCore* islandParent = this;
    RigidBodyCore* islandTail = this;
    uint32_t islandRank = 0;
    RigidBodyCore* islandNext = nullptr;
    int32_t islandCount = 1;
    int32_t massFrameChangeCount = 0;
    JointCore* firstEdges = nullptr;
    JointCore* secondEdges = nullptr;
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
    void freeKinematicTarget();
    bool continuousShapes() const;
    void applySleepDamping(float dt);
    void restoreFrozenAxes(float dt, float inverseDt);
    // The body's part of the wake and sleep hooks (the low-level awake property and the scene's lists).
    void noteBodyWaking();
    void noteBodySleeping();
    bool parameterDriven() const;
    void flushAndNotify();
    void afterKinematicSwitch();
    // The joint interactions among the body's pairs look again at whether they bind their bodies.
    void refreshJointInteractions();
    // The island root's joint group and joint trees: the group goes whenever the island changes; the trees
    // are rebuilt on request (a body gets a group only from that rebuild).
    void destroyJointGroup();
    void rebuildJointTrees();
};

} // namespace vireo::physicssdk
