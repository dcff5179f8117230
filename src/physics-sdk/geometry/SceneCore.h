#pragma once
// The scene core in its least form: what the actor, body and shape records call on their scene (its
// low-level context, gravity and id pools, the broad-phase client's group ids and moved list, the lists of
// changed bodies, released actors and elements and queued bounds updates, and the flush of a body's dirty
// pose and velocities to its low-level body). The scene's creation, registries and step build on it.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/geometry/IdAllocator.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class RigidBodyCore;
class ShapeCore;

// A scene of this kind keeps no pose or bounds upkeep for its shapes.
inline constexpr uint32_t kSceneKindPassive = 4;
// Scene flag: a shape was released in this step.
inline constexpr uint32_t kSceneFlagShapeReleased = 0x2;
// Why a shape is listed as moved in the broad phase.
inline constexpr uint32_t kMovedReasonNonDynamic = 0;

// The broad-phase client's part that the records use: actor group ids and the moved list.
class BroadPhaseClient {
public:
    uint32_t allocateGroupId() { return m_groupIds.take(); }
    void releaseGroupId(uint32_t id) { m_groupIds.giveBack(id); }
    // True when the client registers shapes with box bounds (their poses move their broad-phase boxes).
    bool usesBoxBounds(const ShapeCore*) const { return boxBounds; }
    void listMoved(ShapeCore* shape, uint32_t reason);
    // Adds the shape again (after its swept-collision state changed).
    void addShape(ShapeCore* shape, uint32_t flag);

    bool boxBounds = false;
    PointerArray movedShapes;
    PointerArray addedShapes;

private:
    IdAllocator m_groupIds;
};

class SceneCore {
public:
    SceneCore(LowLevelHandle lowLevelScene, uint32_t kind);
    SceneCore(const SceneCore&) = delete;
    SceneCore& operator=(const SceneCore&) = delete;

    // Lists a body whose pose or velocities changed, once (kBodyStateInChangedList).
    void listChangedBody(RigidBodyCore* body);
    // Detaches a released body: it leaves the changed list.
    void releaseBody(RigidBodyCore* body);
    // Writes the body's dirty mass pose and velocities to its low-level body and clears the dirty bytes.
    void flushBody(RigidBodyCore& body);
    // Queues a bounds update of the shape: once for mode 0, every step otherwise.
    void queueBoundsUpdate(ShapeCore* shape, uint32_t mode);
    // The shape leaves the scene's registries; its id returns to the pool.
    void unregisterShape(ShapeCore* shape);
    // The actor is freed after the step.
    void queueReleasedActor(ActorCore* actor) { releasedActors.pushBack(actor); }
    // The shape's element is freed after the step.
    void queueReleasedElement(void* element) { releasedElements.pushBack(element); }

    LowLevelHandle lowLevelContext;
    uint32_t sceneKind;
    uint32_t sceneFlags = 0;
    Vector3 gravity{0.0f, 0.0f, 0.0f};
    IdAllocator actorIds;
    IdAllocator shapeIds;
    IdAllocator bodyIds;
    BroadPhaseClient broadPhaseClient;
    PointerArray changedBodies;
    PointerArray releasedActors;
    PointerArray releasedElements;
    PointerArray boundsUpdates;
};

} // namespace vireo::physicssdk
