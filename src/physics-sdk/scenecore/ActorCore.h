#pragma once
// The SDK's internal actor: the owner of a set of shapes, of the actor's collision settings (collision
// group, dominance group, flags, group mask) and of its broad-phase group and scene ids. It is the base
// of every rigid body record and of the static actor the scene makes for shapes without a body. Its own
// base is the element the low level keeps per actor: whether it is static, whether it is awake, its pairs
// and the shapes attached to it.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/PairInteraction.h"

#include <cstdint>

namespace vireo::physicssdk {

class RigidBodyCore;
class SceneCore;
class ShapeCore;

// The kind an actor answers.
inline constexpr uint32_t kActorKind = 9;
// Actor flag: the actor's shapes collide with nothing.
inline constexpr uint32_t kActorFlagNoCollision = 0x1;
// Actor flag: the actor refreshes itself rather than refiltering its pairs when its flags change.
inline constexpr uint32_t kActorFlagSelfRefresh = 0x40;
// Memory tag of the scene's static actor.
inline constexpr int32_t kPhysicsTagStaticActor = 137;

// An actor's release listener array: the scene elements that name the actor (ActorPairLink.h), told
// kActorEventReleased with the array as the source when the actor is released. It hears nothing itself.
class ActorReleaseListeners final : public PhysicsObserver {
public:
    void handleEvent(int32_t, PhysicsObserver*) override {}
};

// The low level's element under an actor (least form): the static marker, the awake byte with the wake
// and sleep hooks, the activity counters the sleep test sums, the actor's pairs and its attached shapes.
class ActorElement {
public:
    ActorElement(LowLevelHandle context, bool isStatic);
    virtual ~ActorElement() = default;
    ActorElement(const ActorElement&) = delete;
    ActorElement& operator=(const ActorElement&) = delete;

    bool isStatic() const { return staticMarker != 0; }
    bool isAwake() const { return awake != 0; }
    // Readies the element for its body's first step.
    void prepare() {}
    // Stores the awake byte; onWake or onSleep runs exactly when the state changes.
    void setAwake(bool value);
    void attachElementShape(ShapeCore* shape) { attached.pushBack(shape); }
    void detachElementShape(ShapeCore* shape) { attached.removeSwapLast(shape, nullptr); }
    void releaseElement() { attached.clear(); }

    LowLevelHandle context;
    uint32_t staticMarker;
    uint8_t awake = 0;
    uint32_t counters[9] = {};
    PointerArray pairs; // PairElement* (PairInteraction::fromElement)
    PointerArray attached;

protected:
    virtual void onWake() {}
    virtual void onSleep() {}
};

class ActorCore : public ActorElement {
public:
    // The element with the scene's context; collision group -1; ids from the scene's actor id pool and
    // broad-phase client.
    ActorCore(SceneCore* scene, bool isStatic, uint32_t creationValue);
    ~ActorCore() override;

    // The release listeners are told and let go, the broad-phase group goes back, the actor is queued for
    // freeing after the step, the element is released.
    virtual void release();
    // Null for a static actor, else the body this actor is part of.
    RigidBodyCore* getBody();
    uint32_t getShapeCount() const { return shapeCount; }
    uint32_t getKind() const { return kActorKind; }

    bool reserveShapes(uint32_t n);
    // A shape not yet in the broad phase (no low-level handle) is counted and listed with its geometry.
    void attachShape(ShapeCore* shape);
    void detachShape(ShapeCore* shape);
    // The union of the shapes' world bounds (empty without shapes).
    void getWorldBounds(MinMaxBox& out);
    // The union of the shapes' world spheres: centre then radius; (0, 0, 0, 1) without shapes.
    void getWorldSphere(Vector4& out);

    // The shape-owner part: the scene writes a new shape's four owner settings through setCollisionGroup,
    // setActorFlags, setDominanceGroup and setGroupMask, and hands an owner-only record's object to attach
    // (the actor keeps it as its attached object).
    virtual void attach(void* object) { attachedObject = object; }
    void setActorFlags(uint32_t flags);
    void setCollisionGroup(uint16_t value);
    void setDominanceGroup(uint16_t value);
    void setGroupMask(uint32_t value);
    // Marks every shape invalidated and refilters the contact pairs once per shape.
    void invalidateShapes();
    // Marks with reason each pair that involves otherActor (any pair when null) and passes the filter.
    void markPairs(uint32_t reason, const ActorCore* otherActor, PairFilter filter);

    SceneCore* scene;
    uint32_t actorFlags = 0;
    uint32_t broadPhaseGroup;
    uint32_t actorId;
    uint32_t shapeCount = 0;
    int16_t collisionGroup = -1;
    uint16_t dominanceGroup = 0;
    uint32_t groupMask = 0;
    uint32_t creationValue;
    SceneCore* sceneCopy;
    uint32_t reservedWord = 0;
    uint8_t reservedByte = 0;
    // The contact report kinds the user asked for on this actor (merged into its actor pairs' flags). Like
    // the collision group, it is one of the filter words of its shapes' interaction elements, whose change
    // moves the scene's filter epoch: the contact reports keep what the flags ask for while the epoch stays.
    uint32_t reportFlags = 0;
    PointerArray shapes;
    PointerArray shapeGeometries;
    void* attachedObject = nullptr;
    // A copy of another scene's geometry: a compartment's paging leaves it out, so that a copy never
    // pages in further copies.
    bool excludedFromPaging = false;
    ActorReleaseListeners releaseListeners;

protected:
    // What the actor does instead of refiltering when kActorFlagSelfRefresh is set.
    virtual void refreshSelf() {}

private:
    // Every release listener is told kActorEventReleased, then the array is freed: the actor is told of no
    // listener again.
    void notifyReleaseListeners();
};

} // namespace vireo::physicssdk
