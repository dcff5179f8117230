#pragma once
// The joint core: the common base of the SDK's joint kinds. It holds the two bodies (either may be null,
// the world), each body's joint frame in its actor frame and cached in its mass frame, the breaking
// thresholds, the limit point with its limit planes and their low-level rows, the island links the body
// code walks, and the joint's state. The joint kinds add their own rows through the virtual operations.
// Below it, the least form of the actor-pair interaction a joint keeps between its two actors, and the
// spring-damper effector's base.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/PairInteraction.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class RigidBodyCore;
class SceneCore;
class DebugRenderer;

// Joint state word: registered with a scene, the limit point on body 0, the joint state in bits 3-4, and
// the two joint flags (collision between the jointed bodies; the joint drawn by the debug visualisation).
inline constexpr uint32_t kJointStateRegistered = 0x1;
inline constexpr uint32_t kJointStatePointOnBody0 = 0x2;
inline constexpr uint32_t kJointStateShift = 3;
inline constexpr uint32_t kJointStateMask = 0x18;
inline constexpr uint32_t kJointStateCollisionEnabled = 0x100;
inline constexpr uint32_t kJointStateVisualized = 0x200;
// Bits of the joint flags word of setJointFlags and getJointFlags.
inline constexpr uint32_t kJointFlagsCollision = 0x1;
inline constexpr uint32_t kJointFlagsVisualization = 0x2;
// Joint states (bits 3-4 of the state word).
inline constexpr uint32_t kJointNew = 0;
inline constexpr uint32_t kJointActive = 1;
inline constexpr uint32_t kJointBroken = 2;
// A cached joint frame built for no mass frame yet.
inline constexpr int32_t kJointFrameNeverBuilt = -1;
// Memory tags of a joint's interaction object and of its limit planes.
inline constexpr int32_t kPhysicsTagJointInteraction = 140;
inline constexpr int32_t kPhysicsTagLimitPlane = 30;

// The internal creation record of a joint.
struct JointCoreDescriptor {
    Quaternion localOrientation[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    Vector3 localAnchor[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    RigidBodyCore* bodies[2] = {nullptr, nullptr};
    uint32_t tag = 0;
    float maxForce = kUnlimitedValue;
    float maxTorque = kUnlimitedValue;
    float solverValue = 1.0f; // the solver factor, 1 by default
    uint32_t solverFlag = 0;
    uint32_t jointFlags = 0;
    uint32_t auxiliary = 0;
};

// One plane the limit point stays in front of, fixed to the plane body (its mass frame; the world without
// one), with the row that pushes the point back while it is behind.
struct LimitPlane {
    Vector3 normal;
    float distance; // -dot(normal, a point on the plane)
    float restitution;
    LowLevelHandle row;
    LimitPlane* next;
};

// The activity counter (of ActorElement::counters) that counts a body's active joint interactions.
inline constexpr uint32_t kJointInteractionCounter = 2;

class JointCore;

// The actor-pair interaction of a joint: a joint pair between the two actors, listed in each present
// actor's pairs while registered. It tells the joint's bodies whether the joint binds them now: while
// active it counts once on each body the joint has (kJointInteractionCounter).
struct JointInteraction : PairInteraction {
    // Between the two actors for the joint; the active state follows at once.
    JointInteraction(ActorCore* first, ActorCore* second, JointCore* owner);
    // Leaves the actors' pairs and stops counting on the bodies.
    ~JointInteraction();
    JointInteraction(const JointInteraction&) = delete;
    JointInteraction& operator=(const JointInteraction&) = delete;
    void registerInteraction();
    // The scene core the interaction's first endpoint (its first actor) belongs to; null without one.
    SceneCore* endpointScene() const;
    // The pair manager of that scene core (null while it has none): the manager whose refresh list holds
    // the interaction while it waits for a refresh.
    PairManager* interactionManager() const;
    // Leaves that refresh list, then the destruction (which takes it out of its actors' pairs) and the
    // memory (physicsFree).
    void release();
    // A side is fixed when it has a body the solver does not move (kinematic). Both sides fixed: inactive;
    // exactly one: active only while the other side's element is awake; none: active.
    void updateActiveState();
    void refresh() { updateActiveState(); }
    // A joint's rows carry what its bodies were when they were made: the dominance factors of their
    // groups and which side the solver moves. Both forwarders tell the joint to drop its rows
    // (JointCore::releaseRows), so that its next step builds them from the bodies as they are now. The
    // scene's dominance change calls the first; the step calls the second for an interaction that was
    // marked with refresh reasons (a dominance group or kinematic switch of a body), clearing them first.
    void forwardToJoint();
    void clearDirtyAndForward();

    bool registered = false;
    uint8_t active = 0;
    JointCore* joint;

private:
    void countOnBodies(bool add);
};

// Memory tag of a joint break event.
inline constexpr int32_t kPhysicsTagJointBreakEvent = 35;

// Handed to the scene's event list when a joint breaks: two link words (zero), the joint and the impulse
// that broke it.
struct JointBreakEvent {
    uint32_t links[2];
    JointCore* joint;
    float breakImpulse;
};

class JointCore {
public:
    // A joint between the two bodies with identity frames at their mass frames' origins, unbreakable.
    JointCore(RigidBodyCore* first, RigidBodyCore* second);
    explicit JointCore(const JointCoreDescriptor& descriptor);
    // Leaves its scene, frees its limit planes and its interaction object.
    virtual ~JointCore();
    JointCore(const JointCore&) = delete;
    JointCore& operator=(const JointCore&) = delete;

    // ---- the joint kinds' operations ----
    virtual RigidBodyCore* getBody(uint32_t index) const { return bodies[index & 1]; }
    virtual void setJointFlags(uint32_t flags);
    virtual uint32_t getGroupingFlag() const { return groupingFlag; }
    // The limit point in the world.
    virtual void getLimitPointWorld(Vector3& out) const;
    // The joint kind's own rows for a step of dt.
    virtual void buildRows(float dt);
    virtual void buildLimitPlaneRows(float dt);
    // Called when a cached frame was rebuilt for a changed mass frame.
    virtual void onFramesChanged() {}
    // Drops every row the joint holds (the kinds release theirs and the limit planes').
    virtual void releaseRows();
    // The joint's debug view; the joint kinds draw their own (the core has none).
    virtual void visualize(DebugRenderer&) {}
    // Whether the joint pulls its bodies back after the solver step: attaching such a joint makes its
    // island want joint trees, the tree builder favours a root anchored by one, and the projection pass
    // asks it before it hands it a body. A projection mode other than 0 or the grouping flag says yes.
    virtual bool projectsBodies() const { return projectionMode != 0 || groupingFlag != 0; }
    // Moves the body (one of the joint's two) back towards the joint; the core has nothing to move.
    virtual void projectBody(RigidBodyCore*) {}

    // ---- bodies, scene and frames ----
    void loadFromDescriptor(const JointCoreDescriptor& descriptor);
    void setBodies(RigidBodyCore* first, RigidBodyCore* second);
    void setScene(SceneCore* owner);
    void updateFrame(uint32_t index);
    // Rebuilds the frames whose body's mass frame changed; false (after onFramesChanged) when any did.
    bool ensureFramesCurrent();
    void setLocalAnchor(uint32_t index, const Vector3& point);
    void setLocalOrientation(uint32_t index, const Quaternion& orientation);
    void setLocalAnchorAndOrientation(uint32_t index, const Vector3& point, const Quaternion& orientation);
    const Vector3& getLocalAnchor(uint32_t index) const { return localAnchor[index & 1]; }
    const Quaternion& getLocalOrientation(uint32_t index) const { return localOrientation[index & 1]; }
    const Vector3& getAnchorInMass(uint32_t index) const { return anchorInMass[index & 1]; }
    // The midpoint of the two anchors in the world.
    Vector3 getGlobalAnchor();
    // The frame's third axis of body 0 in the world.
    Vector3 getGlobalAxis();
    void setBreakable(float force, float torque);
    void getBreakable(float& force, float& torque) const {
        force = maxForce;
        torque = maxTorque;
    }
    uint32_t getJointFlags() const;
    uint32_t getState() const { return (state & kJointStateMask) >> kJointStateShift; }
    void setState(uint32_t value) {
        state = (state & ~kJointStateMask) | ((value << kJointStateShift) & kJointStateMask);
    }
    void setGroupingFlag(uint32_t value);
    void setTag(uint32_t value) { tag = value; }
    uint32_t getTag() const { return tag; }
    uint32_t getAuxiliary() const { return auxiliary; }
    // toWorld(body 0, point0) - toWorld(body 1, point1).
    Vector3 anchorSeparation(const Vector3& point0, const Vector3& point1) const;
    // A body of the joint goes away: the joint releases its rows and its interaction, wakes its bodies,
    // lets go of both and waits on the scene's pending list (keeping the scene, so that its destruction
    // leaves that list). detach does the same for the joint itself. The scene calls onBodyRemoved for
    // every joint of a body it releases.
    void onBodyRemoved(const RigidBodyCore* body);
    void detach();
    // Marks the contact pairs between the two actors for refiltering.
    void refilterPairs();
    // Both bodies absent or kinematic.
    bool isInactive() const;
    // Neither side is one the solver moves (no body, or a kinematic one).
    bool isAnchoredToStatic() const { return isInactive(); }
    // The scene's per-step preparation: the rows for this step, or none for an inactive or broken joint.
    void prepareStep(float dt);

    // ---- limit point, limit planes and breaking ----
    // Refused (code 1) on a broken joint. The point is given in the world; the planes go.
    bool setLimitPoint(const Vector3& point, bool onBody1);
    // The limit point in the world; true when it is on body 1.
    bool getLimitPoint(Vector3& out) const;
    bool addLimitPlane(const Vector3& normal, const Vector3& pointOnPlane, float restitution);
    void purgeLimitPlanes();
    void releaseLimitPlaneRows();
    void resetLimitPlaneIterator();
    bool hasMoreLimitPlanes() const;
    bool getNextLimitPlane(Vector3& normal, float& distance, float* restitution);
    // The plane in the world and the signed distance of point from it.
    float planeDistance(const LimitPlane& plane, const Vector3& point, Vector3& outNormal,
                        float& outDistance) const;
    // After the solve: breaks the joint when a row's impulse reached its threshold.
    void checkBreak();
    // The low level broke a constraint between the joint's two bodies (the island pass matched it with the
    // joint's pair): the joint breaks as checkBreak breaks it, with the break value of the row that reached
    // a threshold, else 0. Nothing for a joint that is broken already.
    void breakByLowLevel();

    // The first of the two bodies that is set, or null.
    RigidBodyCore* firstBody() const { return bodies[0] != nullptr ? bodies[0] : bodies[1]; }
    bool joins(const RigidBodyCore* a, const RigidBodyCore* b) const {
        return (bodies[0] == a && bodies[1] == b) || (bodies[0] == b && bodies[1] == a);
    }
    // Leaves the body (both of its slots that name it); the body's joint list is the caller's.
    void detachFrom(const RigidBodyCore* body) {
        for (RigidBodyCore*& slot : bodies) {
            if (slot == body) {
                slot = nullptr;
            }
        }
    }

    JointCore* next = nullptr;
    Vector3 limitPoint{0.0f, 0.0f, 0.0f};
    LimitPlane* limitPlanes = nullptr;
    RigidBodyCore* pointBody = nullptr;
    RigidBodyCore* planeBody = nullptr;
    uint32_t state = 0;
    SceneCore* scene = nullptr;
    // Links of the first body's first-edge list and of the second body's second-edge list.
    JointCore* linkInBody0 = nullptr;
    JointCore* linkInBody1 = nullptr;
    float maxForce = kUnlimitedValue;
    float maxTorque = kUnlimitedValue;
    uint32_t groupingFlag = 0;
    float solverValue = 1.0f;
    uint32_t solverFlag = 0;
    uint32_t tag = 0;
    // The joint kind's rows: entries below firstPlainRow are multi-axis rows, the rest single rows.
    uint32_t rowCapacity = 0;
    uint32_t firstPlainRow = 0;
    LowLevelHandle* rows = nullptr;
    Vector3 localAnchor[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    Quaternion localOrientation[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    // Cached per body in its mass frame: the frame's column 0, the negated column 1, column 2, the anchor.
    Vector3 axis0[2] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    Vector3 negAxis1[2] = {{0.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
    Vector3 axis2[2] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    Vector3 anchorInMass[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    Quaternion orientationInMass[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    int32_t massFrameStamp[2] = {kJointFrameNeverBuilt, kJointFrameNeverBuilt};
    Vector3 lastImpulse{0.0f, 0.0f, 0.0f};
    uint32_t auxiliary = 0;
    // 0 no projection; 1 and 2 are the projecting kinds' modes.
    uint32_t projectionMode = 0;
    JointInteraction* interaction = nullptr;
    RigidBodyCore* bodies[2];

private:
    // The body's actor core, or the scene's world actor without a body.
    ActorCore* getActorCore(uint32_t index) const;
    void releaseInteraction();
    void placeLimitPoint();
    // Whether a row reached its threshold (limit-plane rows, then the multi-axis rows the low level
    // flagged, then the single rows), with the break value.
    bool rowsReachThreshold(float& breakValue) const;
    // The joint is broken: its rows go, the pairs between its actors are refiltered and a break event is
    // handed to the scene (a null one when its allocation fails).
    void breakJoint(float breakValue);
};

// The base of the scene's effectors: the link of the scene's effector list and the two bodies (either may
// be null, the world). Changing the bodies moves the effector from the old bodies' observer lists to the
// new ones', so that a released body can make its effectors forget it.
class EffectorBase {
public:
    EffectorBase() = default;
    virtual ~EffectorBase();
    EffectorBase(const EffectorBase&) = delete;
    EffectorBase& operator=(const EffectorBase&) = delete;

    void setBodies(RigidBodyCore* first, RigidBodyCore* second);
    // A released body: every reference to it is cleared.
    void forgetBody(const RigidBodyCore* body);
    // Applied once per step by the scene.
    virtual void apply() {}
    // Destroys the effector and gives its memory back.
    virtual void release();

    EffectorBase* next = nullptr;
    RigidBodyCore* body0 = nullptr;
    RigidBodyCore* body1 = nullptr;
    SceneCore* scene = nullptr;
};

} // namespace vireo::physicssdk
