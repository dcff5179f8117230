#pragma once
// The SDK's internal scene: the owner of a world's materials, bodies (from its body pool), shapes (counted,
// in the broad-phase client and in the pruner of their slot), joints, effectors and managed simulation
// objects, of the collision filter tables and the decision whether two shapes may collide, and of the
// work lists the records fill for the next step (changed bodies, queued bounds updates, sleep and wake
// lists, released actors and elements). The step itself and the low-level scene's creation build on it.
// Registry operations that may run beside queries take the scene's lock; the rest rely on the scene
// interface's write lock.

#include "physics-sdk/collision/ProfileZones.h"
#include "physics-sdk/collision/PruningManager.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/ActorPairLink.h"
#include "physics-sdk/scenecore/BroadPhaseClient.h"
#include "physics-sdk/scenecore/IdAllocator.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/NarrowPhaseContextPool.h"
#include "physics-sdk/scenecore/PairFlagMap.h"
#include "physics-sdk/scenecore/SceneCallbacks.h"
#include "physics-sdk/scenecore/SceneClothClient.h"
#include "physics-sdk/scenecore/SceneDebugBuffer.h"
#include "physics-sdk/scenecore/TriggerPairs.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class BodyPool;
struct BodyCoreDescriptor;
struct ShapeCreationRecord;
class JointCore;
class LinkCore;
class SweptPairLists;
class ManagedObject;
class ManagedObjectTable;
struct ManagedObjectDescriptor;
class RigidBodyCore;
class ShapeCore;
class EffectorBase;
class SpringDamperEffector;
class WheelShape;
class DebugRenderer;
class LowLevelListener;
class VisualizationSink;
class QueryRecord;
struct QueryRecordDescriptor;
struct JointCoreDescriptor;

// Scene modes (getMode): the software scene and the hardware scene, which needs the low level's hardware
// path. The low-level scene here offers no hardware path (its capability word is 0).
inline constexpr uint32_t kSceneModeSoftware = 0;
inline constexpr uint32_t kSceneModeHardware = 1;
inline constexpr uint32_t kLowLevelCapabilityHardware = 0x1;
inline constexpr uint32_t kLowLevelCapabilities = 0;
// The simulation layer's low-level event callback (words of one event record).
using LowLevelEventCallback = void (*)(void* user, const uint32_t* words, uint32_t count);

class ScenePairManager;
class PairInteraction;
class LinkedShape;
struct MeshPageElement;

// A query batch of the simulation library, listed by the scene that made it; the scene destroys the ones
// still listed when it goes (destroyListed frees the batch).
// What SceneCore::deliverContactPoints hands on: one contact point of the step with the two actors of its
// pair (either may be null), its position, its normal (along the first axis of the point's frame on the
// first body) and its separation less the two skin widths.
class SceneContactPointSink {
public:
    virtual void contactPoint(const ActorCore* first, const ActorCore* second, const Vector3& position,
                              const Vector3& normal, float separation) = 0;

protected:
    ~SceneContactPointSink() = default;
};

class SceneListedBatch {
public:
    virtual ~SceneListedBatch() = default;
    virtual void destroyListed() = 0;
};

// An object shown to a connected remote debugger: the pair manager sends its data when the debugger's
// event mask has kDebuggerMaskObjectData, and it draws itself into the target the scene answers when the
// mask has kDebuggerMaskObjectDrawing.
class DebuggerDrawable {
public:
    virtual ~DebuggerDrawable() = default;
    virtual void drawForDebugger(DebugRenderer* target) = 0;
};
inline constexpr uint32_t kDebuggerMaskObjectData = 0x20;
inline constexpr uint32_t kDebuggerMaskObjectDrawing = 0x100;
// The debugger target of drawn objects: the scene's debug renderable.
inline constexpr uint32_t kDebuggerTargetRenderable = 1;

// A scene of this kind keeps no pose or bounds upkeep for its shapes.
inline constexpr uint32_t kSceneKindPassive = 4;
// Scene flags.
inline constexpr uint32_t kSceneFlagCollisionEnabled = 0x1;
inline constexpr uint32_t kSceneFlagShapeReleased = 0x2;    // a shape was released in this step
inline constexpr uint32_t kSceneFlagFilteringChanged = 0x8; // filter tables changed since the last step
inline constexpr uint32_t kSceneFlagParameterDriven = 0x80; // the parameter-driven step mode is on

// The scene's material table holds at most this many materials (index 0xFFFF is never handed out).
inline constexpr uint32_t kSceneMaterialLimit = 0xFFFF;
// Collision groups of the group tables; the group that collides with every group.
inline constexpr uint32_t kSceneGroupCount = 32;
inline constexpr uint16_t kSceneGroupAll = 0xFFFF;
// Memory tag of a spring-damper effector.
inline constexpr int32_t kPhysicsTagEffector = 47;
// Flag bit of a shape or actor pair: the pair is ignored.
inline constexpr uint32_t kPairFlagIgnore = 0x1;
// The scene's statistics: seven (current, maximum) pairs of counters.
inline constexpr uint32_t kSceneStatisticsWords = 14;

// Group-mask filter operations, word by word on (a, b).
enum class FilterOp : uint32_t {
    And = 0,
    Or = 1,
    Xor = 2,
    Nand = 3,
    Nor = 4,
    Nxor = 5,
    SwapAnd = 6, // b's two 64-bit halves exchanged before the and
};
inline constexpr uint32_t kFilterOpCount = 7;

using GroupMask = uint32_t[4];

// Descriptor flags a scene core reads.
inline constexpr uint32_t kSceneDescriptorNoCollision = 0x2;
// Every pair of the scene takes swept contacts (sets kSceneFlagSweptContacts).
inline constexpr uint32_t kSceneDescriptorSweptContacts = 0x80;
inline constexpr uint32_t kSceneDescriptorListener = 0x8; // listener and thread affinity
// Every pair of the scene takes swept contacts, as an actor's swept-contacts flag asks for its own pairs.
inline constexpr uint32_t kSceneFlagSweptContacts = 0x40;
inline constexpr uint32_t kSceneFlagSecondLowLevelVariant = 0x20;

// The creation record the scene interface fills from the public scene descriptor: the fields the scene
// core reads.
// The debugger kind of the scene core's island objects.
inline constexpr uint32_t kIslandDebugKind = 1;

struct SceneCoreDescriptor {
    Vector3 gravity{0.0f, 0.0f, 0.0f};
    void* contactPairCallback = nullptr;
    void* eventStreamCallback = nullptr;
    // The scene's shape-event, pair-event and third low-level interfaces, held for the scene's compartments.
    void* shapeEventInterface = nullptr;
    void* pairEventInterface = nullptr;
    void* lowLevelInterfaceC = nullptr;
    // Used only when not empty (some maximum above its minimum).
    MinMaxBox worldBounds{{kCoordinateMax, kCoordinateMax, kCoordinateMax},
                          {kCoordinateMin, kCoordinateMin, kCoordinateMin}};
    uint32_t pruningSettings[5] = {0, 0, 0, 0, 0};
    int32_t upAxis = 1;
    int32_t subdivisionLevel = 6;
    uint32_t dynamicPrunerKind = 3;
    uint32_t staticPrunerKind = 4;
    uint32_t pruningValue = 0;
    uint32_t pairManagerValueA = 0;
    uint32_t pairManagerValueB = 0;
    // 1 selects the low-level scene's single-thread mode.
    uint32_t threadMode = 0;
    uint32_t lowLevelParameter9 = 0;
    uint32_t lowLevelParameter10 = 0;
    uint32_t threadAffinity = 0;
    uint32_t descriptorValueE = 0;
    uint32_t descriptorFlags = 0;
    MaterialCoreDescriptor defaultMaterialDescriptor;
    uint32_t descriptorValueD = 0;
    uint32_t userValueB = 0;
    uint32_t lowLevelVariant = 0;
};

// One awake body's record of the active transforms: its actor, the actor's user word and its pose.
struct ActiveTransform {
    ActorCore* actor;
    uint32_t userWord;
    Matrix3x4 pose;
};

// A pair with explicit flags as the pair flag query answers it.
struct PairFlagRecord {
    void* first;
    void* second;
    uint32_t flags;
};
// The flag bit that marks an actor pair's record.
inline constexpr uint32_t kPairFlagRecordActorPair = 0x80000000u;

// What wants to hear of each shape a scene core releases (while the shape is still whole), besides the
// scene core's own cloth client.
class ShapeReleaseListener {
public:
    virtual ~ShapeReleaseListener() = default;
    virtual void shapeReleased(ShapeCore* shape) = 0;
};

class SceneCore {
public:
    // A scene from its descriptor with a low-level scene of its own (released with it): the owned objects,
    // the low-level scene from the descriptor and the SDK's creation switches, and, when the low level
    // refused, nothing more than the default material (hasLowLevelScene() answers false and the factory
    // destroys the scene); else the filter defaults, default material, pruners, low-level parameters,
    // gravity, flags and the profiling zones.
    explicit SceneCore(const SceneCoreDescriptor& descriptor);
    // A scene from its descriptor over a low-level context the caller keeps.
    SceneCore(LowLevelHandle lowLevelScene, const SceneCoreDescriptor& descriptor);
    // Collision detection on, every group pair colliding, the default dominance, the filter at its
    // defaults (all ands, zero constants, polarity false) and the default material as index 0.
    SceneCore(LowLevelHandle lowLevelScene, uint32_t kind);
    // Frees every material but the embedded default one and the scene's tables.
    ~SceneCore();
    SceneCore(const SceneCore&) = delete;
    SceneCore& operator=(const SceneCore&) = delete;

    void setGravity(const Vector3& value) {
        gravity = value;
        gravityChanged = 1;
    }
    Vector3 getGravity() const { return gravity; }
    void setPruningSettings(const uint32_t (&settings)[5]);
    void getPruningSettings(uint32_t (&out)[5]) const;
    bool usesSecondLowLevelVariant() const { return (sceneFlags & kSceneFlagSecondLowLevelVariant) != 0; }

    // ---- lifecycle and plain settings ----
    // Whether the low-level scene came up (its first and second task contexts are this one scene).
    bool hasLowLevelScene() const { return lowLevelContext != 0; }
    LowLevelHandle getLowLevelScene() const { return lowLevelContext; }
    // Called once by the factory on a scene whose low-level scene came up.
    void initialise(uint32_t argument);
    bool isInitialised() const { return initialised; }
    // Runs the destructor; frees the memory through the SDK allocator when bit 0 of freeFlag is set.
    void destroy(uint32_t freeFlag);
    // Destroys a non-null scene and frees it.
    static void release(SceneCore* scene);
    // The substep length and its reciprocal (0 for a zero step).
    void setTimeStep(float dt);
    float getTimeStep() const { return timeStep; }
    float getInverseTimeStep() const { return inverseTimeStep; }
    void setStepController(void* controller) { stepController = controller; }
    void setContactPairCallback(void* callback) { contactPairCallback = callback; }
    void setEventStreamCallback(void* callback) { eventStreamCallback = callback; }
    // The scene's event interfaces, stored as given (null clears).
    void setShapeEventInterface(void* events) { shapeEventInterface = events; }
    void* getShapeEventInterface() const { return shapeEventInterface; }
    void setPairEventInterface(void* events) { pairEventInterface = events; }
    void* getPairEventInterface() const { return pairEventInterface; }
    void setLowLevelInterfaceC(void* value) { lowLevelInterfaceC = value; }
    void* getLowLevelInterfaceC() const { return lowLevelInterfaceC; }
    bool lock() { return sceneLock.lock(); }
    bool unlock() { return sceneLock.unlock(); }
    // The last pruning value of the descriptor, kept for the pruners' owner.
    void setPruningValue(uint32_t value) { pruningValue = value; }
    uint32_t getPruningValue() const { return pruningValue; }
    // The two values the pair manager keeps from the descriptor.
    void setPairManagerValueA(uint32_t value) { pairManagerValueA = value; }
    uint32_t getPairManagerValueA() const { return pairManagerValueA; }
    void setPairManagerValueB(uint32_t value) { pairManagerValueB = value; }
    uint32_t getPairManagerValueB() const { return pairManagerValueB; }
    // The dynamic tree of slot 1 commits value - 3 objects per step with no work correction; a value of 3
    // or less is refused (code 2). Any other slot-1 structure ignores it.
    void setDynamicPrunerBudget(uint32_t value);
    // Setting 1 (thread affinity) of the first low-level task context.
    void setFirstContextSetting(uint32_t value) { firstContextSetting = value; }
    uint32_t getFirstContextSetting() const { return firstContextSetting; }
    // Bounds handles of the broad-phase client, forwarded unchanged.
    BoundsHandle* createBoundsHandle(void* owner, const MinMaxBox& box, bool flagged) {
        return broadPhaseClient.createHandle(owner, box, flagged);
    }
    void releaseBoundsHandle(BoundsHandle* handle) { broadPhaseClient.releaseHandle(handle); }
    void setBoundsHandleBox(BoundsHandle* handle, const MinMaxBox& box) {
        broadPhaseClient.setHandleBox(handle, box);
    }
    // The profiling zones' report (an empty one when the profiler could not be made).
    ProfileReport getProfileReport(bool reset);

    // ---- materials ----
    // The most recently released index reused, else a new index (written to outIndex); null when 65535
    // materials exist and none was released, or when a new record cannot be allocated.
    MaterialCore* createMaterial(const MaterialCoreDescriptor& descriptor, uint16_t& outIndex);
    // The material's index goes to the free list (nothing for the default material). A material that is
    // not this scene's or already released: code 2, nothing changes.
    void releaseMaterial(MaterialCore* material);
    // An index past the end reads the default material; a released material answers null.
    MaterialCore* getMaterial(uint16_t index);
    // The same index rule; the descriptor whether released or not.
    const MaterialCoreDescriptor* getMaterialParameters(uint16_t index);
    uint32_t getHighestMaterialIndex() const { return materials.size() - 1; }
    uint32_t getMaterialCount() const { return materials.size(); }
    // The materials not released, from the iterator's index up, at most capacity; the iterator moves past
    // every entry examined. Answers the number written.
    uint32_t getMaterials(MaterialCore** out, uint32_t capacity, uint32_t& iterator);

    // ---- work lists ----
    void noteGoingToSleep(RigidBodyCore* body);
    void noteWaking(RigidBodyCore* body);
    // Every occurrence leaves the list; whether there was one.
    bool unqueueBodyFlush(RigidBodyCore* body);
    bool unqueueObjectFinish(void* object);
    void queuePairFinish(void* pair) { pairsToFinish.pushBack(pair); }
    bool unqueuePairFinish(void* pair);
    // The pre-step's end: every linked pair queued for finishing runs its finishing pass (detaching the
    // parts it could not detach outside it), and both lists are emptied.
    void finishQueuedPairs();

    // ---- managed simulation objects ----
    // The table is made on the first object (tag 9); null for a refused descriptor (flag 0x2000) or when
    // the object cannot be made.
    ManagedObject* registerManagedObject(const ManagedObjectDescriptor& descriptor);
    // The table forgets the object and goes when it holds none.
    void unregisterManagedObject(ManagedObject* object);
    uint32_t getManagedObjectCount() const;

    // ---- bodies ----
    // A body from the pool built from the descriptor; null (the element back in the pool) when the pool
    // cannot grow or the body's low-level object was not created.
    RigidBodyCore* createBody(const BodyCoreDescriptor& descriptor);
    // Destroys a body made by createBody and returns its element to the pool.
    void destroyBody(RigidBodyCore* body);

    // ---- joints and effectors ----
    // Registers the joint (code 2, nothing changes, when it already is).
    void addJoint(JointCore* joint);
    // A registered joint leaves the joint list, newJoints and its body; one not on the joint list: code 2,
    // nothing changes. An unregistered joint leaves the pending list (warning 206 when not there).
    void removeJoint(JointCore* joint);
    void pushPendingJoint(JointCore* joint);
    // A new effector (tag 47) on the effector list, or null when it cannot be allocated.
    SpringDamperEffector* createEffector();
    EffectorBase* addEffector(EffectorBase* effector);
    // The effector leaves the list; one that is not listed: code 2, nothing changes.
    void removeEffector(EffectorBase* effector);
    uint32_t getJointCount() const { return jointCount; }

    // ---- link cores (SceneLinkCores.cpp) ----
    // A new link core (tag kPhysicsTagLinkCore) at the head of the list; null when memory fails.
    LinkCore* createLinkCore();
    // The core leaves the list and is freed; one that is not this scene's: code 2, nothing changes.
    void releaseLinkCore(LinkCore* core);
    // The first link core of the list (the most recently made); null when there is none.
    LinkCore* firstLinkCore() const;

    // ---- wheels ----
    // The wheel joins wheelShapes and keeps its index there; removal swaps the last wheel into its place and
    // also takes it off contactWheels.
    void addWheelShape(WheelShape* wheel);
    void removeWheelShape(WheelShape* wheel);
    // A wheel that recorded its first contact of the step.
    void addContactWheel(WheelShape* wheel);
    // A released shape: every wheel's current and published contact with it is dropped (no contact).
    void forgetWheelContactsWith(const ShapeCore* shape);
    // The step's wheel points: both row passes over the contact wheels (all pass 0 before any pass 1), then
    // the list is emptied; every wheel's finish with the step length; every wheel's publication.
    void updateWheelConstraints();
    void finishWheelStep();
    void publishWheelContacts();

    // ---- callbacks and visualisation ----
    // The pair notifications to the pair-notification callback (contactPairCallback, a
    // PairNotificationCallback) in order, the list to a connected debugger, the list emptied; then the
    // event stream.
    void deliverCallbacks();
    // Every event record to the event-stream callback (eventStreamCallback, an EventStreamCallback); the
    // stream is emptied with or without a callback.
    void deliverEventStream();
    // The end of a simulate call: with SDK parameter 9 non-zero, bodies, joints and the step's pairs draw
    // themselves into debugRenderable, then the bounds and shapes the parameters ask for, then the managed
    // objects.
    void visualize();
    // The world bounds of every actor's visualised shapes, or (compound) of each actor with more than one
    // shape of which one is visualised.
    void drawBounds(DebugRenderer& renderable, uint32_t colour, bool compound);
    // Every shape of every actor draws itself.
    void drawShapes(DebugRenderer& renderable);
    // Hands the item to debugRenderable and answers it.
    const DebugItem& addDebugItem(const DebugItem& item);
    // Every contact point of the step's touching pairs, pair by pair in the pair manager's order: a
    // contact constraint's points (none while it rests), a point-contact pair's persistent contacts.
    void deliverContactPoints(SceneContactPointSink& sink) const;
    // The scene core's debug objects for a frame of the remote debugger: one per island of its dynamic
    // bodies (key: the island's root body, kind kIslandDebugKind, the root's position and the island's
    // body count), in the order of the live actors. The islands the last delivery had and this one has
    // not leave the scene's objects group first (a counter record each), and the islands new since then
    // go under it after the objects (sceneKey + 1 is that group's key). Islands the sink was never told
    // of count as new after forgetDebugObjects.
    void deliverDebugObjects(VisualizationSink& sink, uint32_t sceneKey);
    void forgetDebugObjects() { debugIslandKeys.clear(); }
    // The scene core's own debug geometry (what the last step drew into debugRenderable) added to the
    // target.
    void addVisualization(DebugRenderer& target) const { debugRenderable.drawInto(target); }
    // With a remote debugger connected: the object's data to it through the pair manager, and the object
    // drawn into getDebuggerTarget(kDebuggerTargetRenderable), each when the debugger's mask asks for it.
    void debuggerDraw(DebuggerDrawable& object);
    // The target a debugger-drawn object draws into: the scene's debug renderable for
    // kDebuggerTargetRenderable, null for any other kind.
    DebugRenderer* getDebuggerTarget(uint32_t kind);

    // ---- collision filtering ----
    // Groups at or above 32 (but for 0xFFFF in the getters) are refused with code 1.
    void setGroupCollisionFlag(uint16_t g0, uint16_t g1, bool enable);
    bool getGroupCollisionFlag(uint16_t g0, uint16_t g1) const;
    uint32_t getGroupCollisionMask(uint16_t group) const;
    void setDominancePair(uint16_t g0, uint16_t g1, float d0, float d1);
    void getDominancePair(uint16_t g0, uint16_t g1, float (&out)[2]) const;
    // The 32-word group table and the 32 (low, high) dominance entries, copied in and out.
    uint32_t getGroupCollisionTable(uint32_t (&out)[kSceneGroupCount]) const;
    void setGroupCollisionTable(const uint32_t (&table)[kSceneGroupCount]);
    uint32_t getDominanceTable(uint32_t (&out)[kSceneGroupCount][2]) const;
    void setDominanceTable(const uint32_t (&table)[kSceneGroupCount][2]);
    void initDominanceDefaults();
    // A code of 7 or more is refused with code 1 and nothing changes.
    void setFilterOps(uint32_t op0, uint32_t op1, uint32_t op2);
    void getFilterOps(uint32_t& op0, uint32_t& op1, uint32_t& op2) const;
    void setFilterBool(bool value);
    bool getFilterBool() const { return filterBool != 0; }
    void setFilterConstant0(const GroupMask& mask);
    void setFilterConstant1(const GroupMask& mask);
    void getFilterConstant0(GroupMask& out) const;
    void getFilterConstant1(GroupMask& out) const;
    // Shape pairs by shape index and actor pairs by actor index; zero flags erase the entry. The pair is
    // refiltered afterwards.
    void setPairFlags(ShapeCore* a, ShapeCore* b, uint32_t flags);
    void setPairFlags(ActorCore* a, ActorCore* b, uint32_t flags);
    // 0 when absent, 1 when the ignore bit is set, else the stored flags.
    uint32_t getPairFlags(const ShapeCore* a, const ShapeCore* b) const;
    uint32_t getPairFlags(const ActorCore* a, const ActorCore* b) const;
    void removePairFlagsOf(const ShapeCore* shape);
    void removePairFlagsOf(const ActorCore* actor);
    uint32_t getShapePairFlags(const ShapeCore* a, const ShapeCore* b) const;
    uint32_t getActorPairFlags(const ActorCore* a, const ActorCore* b) const;
    // Shape pairs and actor pairs with explicit flags: the capacity getPairFlagArray needs.
    uint32_t getPairFlagCount() const { return shapePairFlags.count() + actorPairFlags.count(); }
    // The shape pairs (stored flags), then the actor pairs (flags with the top bit set) while the capacity
    // lasts; an index whose shape or actor is gone reads as null. Answers the number written (0 when the
    // lookup table cannot be had).
    uint32_t getPairFlagArray(PairFlagRecord* out, uint32_t capacity) const;
    void setGroupPairFlags(uint16_t a, uint16_t b, uint32_t flags);
    uint32_t getGroupPairFlags(uint16_t a, uint16_t b) const;
    uint32_t getGroupPairFlagCount() const { return groupPairFlags.count(); }
    uint32_t getGroupPairFlagArray(PairFlagEntry* out, uint32_t capacity, uint32_t& iterator) const;
    // Whether the two shapes may collide: collision on, neither shape nor actor excluded, their groups
    // collide, one side dynamic or a trigger, the group-mask filter passes, no ignore flag on the shape or
    // actor pair, and (with SDK parameter 69 set) no joint without collision between their bodies.
    bool shouldCollide(const ShapeCore& a, const ShapeCore& b) const;

    // Lists a body whose pose or velocities changed, once (kBodyStateInChangedList).
    void queueBodyFlush(RigidBodyCore* body);
    // Detaches a released body: it forgets its joints (the new joints let go of it), its actor leaves the
    // sleep and wake lists and it leaves the changed list.
    void releaseBody(RigidBodyCore* body);
    // Writes the body's dirty mass pose and velocities to its low-level body and clears the dirty bytes.
    void flushBody(RigidBodyCore& body);
    // Queues the shape for a pruner bounds update (once) and asks for one in every step (continuous) or
    // at the next fetch only.
    void queueBoundsUpdate(ShapeCore* shape, bool continuous);
    // Drops one kind of request (the shape leaves the queue when neither remains) or, with all, both.
    void cancelBoundsUpdate(ShapeCore* shape, bool continuous, bool all);
    // ---- shapes ----
    // A new shape of the record's kind (sphere, box or capsule) on its owner: the record's body, the actor
    // of its owner part, or a new static actor; the owner takes the record's four owner settings. Kind 9
    // answers the owner without making a shape, after handing it the record's attach object. Null,
    // with nothing made or left registered, for a kind this scene cannot build (code 1) or a shape whose
    // dimensions are unusable (code 1).
    void* createShape(const ShapeCreationRecord& record);
    // Sizes the pair manager for one shape more, counts the shape, registers it with the broad phase
    // (unless the scene is passive) and puts it in the pruner of its slot (static 0, dynamic 1) unless its
    // query flags keep it out.
    void registerShape(ShapeCore* shape, bool dynamic);
    // Undoes registerShape (nothing for a shape that is not registered); in a passive scene the pair
    // manager drops the shape's pairs in place of the broad phase. True.
    bool unregisterShape(ShapeCore* shape);
    // The shape's index returns to the pool and its queued bounds update goes.
    void releaseShape(ShapeCore* shape);
    uint32_t getShapeCount() const { return shapeCount; }
    // Maps the two structure kinds to pruner types and makes both pruners (bounds null: the default world
    // bounds). A slot-0 octree or quadtree leaves slot 1's type as it was.
    void configurePruning(const MinMaxBox* bounds, int32_t upAxis, int32_t subdivisionLevel, uint32_t kind0,
                          uint32_t kind1, uint32_t value = 0);
    // A new pair's entry in the swept pair lists (made with the scene, or on first use when that failed),
    // when a fast body's shape needs swept collision against the other.
    void registerSweptPair(ShapeCore* a, ShapeCore* b);
    // The shape's low-level geometry and collision object, when the scene owns its low-level scene and the
    // low level collides the shape's kind; false when the low level refused them (nothing made).
    bool createShapeLowLevelObjects(ShapeCore* shape);
    // ---- mesh pages (SceneMeshPages.cpp) ----
    // The simulation kind of the scene (0 unless set): paged triangle meshes keep their pages only in a
    // scene of a non-zero kind, and a mesh cooked without pages is reported in a scene of kind 1.
    uint32_t getSimulationKind() const { return simulationKind; }
    // The page factory: a page element (tag 143) for the shape's page, registered with the broad phase at
    // the box in the group of the shape's own registration; null, nothing registered, when memory or the
    // registration fails (or the scene is passive). releasePageElement takes a made element away (its
    // pairs, its registration, then its memory); null is ignored.
    MeshPageElement* createPageElement(ShapeCore* shape, uint32_t page, const MinMaxBox& box);
    void releasePageElement(MeshPageElement* element);
    // Each shape of deferredUnmapShapes unmaps its pages that fell out of use; the list is emptied. The
    // step runs it.
    void processDeferredUnmaps();
    // The shape leaves deferredUnmapShapes (nothing when it is not listed).
    void unlistDeferredUnmaps(LinkedShape* shape);

    // The actor is freed after the step.
    void queueReleasedActor(ActorCore* actor) { releasedActors.pushBack(actor); }
    // The shape's element is freed after the step.
    void queueReleasedElement(void* element) { releasedElements.pushBack(element); }

    // ---- stepping (SceneStep.cpp, IslandPasses.cpp) ----
    // Runs substeps steps of timeStep under the SDK's floating-point mode (the caller's control word is
    // put back afterwards); 0 substeps still refreshes the parameter flags.
    void simulate(uint32_t substeps);
    // One substep.
    void step();
    void refreshParameterFlags();
    // The SDK's bounce threshold into the low-level scene's dynamics, which its contacts and joint limits
    // read.
    void refreshBounceThreshold();
    // The step's results into the bodies; the first failing low-level status into outError when given.
    void finishFetch(uint32_t* outError);
    // The broad phase alone: new and lost pairs reach the pair manager.
    void runLowLevelUpdate();
    // The scene's clock back to its start: simulatedTime and totalSubsteps 0.
    void resetStepClock();
    // The work a scene may ask for after its fetch: the active transforms rebuilt from the awake bodies.
    void runPostFetchStep() { buildActiveTransforms(); }
    void flushDeferredReleases();
    // The fourteen counters in their order.
    void getStatistics(uint32_t (&out)[kSceneStatisticsWords]) const;
    void wakePass();
    void islandPass();
    // Checks that the scene's islands, pairs and bodies agree, in checked builds only (each rule a
    // VIREO_ASSERT; a release build evaluates nothing). The step calls it once its bookkeeping is done.
    // Islands: each body of a live actor is a member of exactly one island, the island its root names; a
    // root's member list holds its member count and ends at its tail; a joint edge a body lists names it,
    // and the two bodies of an edge share an island. Pairs: ScenePairManager::validate.
    void validateStructures();
    void validateIslands();
    void onTouchFound(PairInteraction* pair);
    // True when at most one body was involved (that body, when there is one, was woken).
    bool onTouchLost(PairInteraction* pair);
    // The pair manager's stepping list (null until the first pair-manager call makes it).
    ScenePairManager* getPairManager();
    // The fetch's work of the bounds queue: pruner entries updated, one-time requests dropped.
    void workBoundsQueue();

    LowLevelHandle lowLevelContext;
    uint32_t sceneKind;
    uint32_t sceneFlags = kSceneFlagCollisionEnabled;
    Vector3 gravity{0.0f, 0.0f, 0.0f};
    IdAllocator actorIds;
    IdAllocator shapeIds;
    IdAllocator bodyIds;
    BroadPhaseClient broadPhaseClient;
    PointerArray changedBodies;
    PointerArray releasedActors;
    PointerArray releasedElements;
    PointerArray pendingBoundsShapes;

    // The scene's actors (static ones and bodies) while they are not released.
    PointerArray liveActors;
    PointerArray goingToSleepActors;
    PointerArray wakingActors;
    PointerArray objectsToFinish;
    PointerArray pairsToFinish;
    // Paged shapes with pages waiting to be unmapped (LinkedShape*), each once.
    PointerArray deferredUnmapShapes;
    uint32_t simulationKind = 0;
    ManagedObjectTable* optionalManager = nullptr;
    // The scene core's cloth registry, when one was made for it.
    SceneClothClient* clothClient = nullptr;
    // Told of every shape the scene core releases, after its cloth client; set by the layer that keeps
    // objects of other scene cores holding this one's shapes (the scene's cloths in compartments).
    ShapeReleaseListener* shapeReleaseListener = nullptr;
    SweptPairLists* sweptPairLists = nullptr;

    uint32_t gravityChanged = 1;
    uint32_t stepStamp = 1;
    // Substeps of the current simulate call and their reciprocal (0 without substeps).
    uint32_t substepCount = 0;
    float inverseSubstepCount = 0.0f;
    // The running substep of the current simulate call.
    uint32_t currentSubstep = 0;
    uint32_t userValueA = 0;
    uint32_t userValueB = 0;
    uint32_t userValueC = 0;
    uint32_t descriptorValueD = 0;
    uint32_t descriptorValueE = 0;
    void* contactPairCallback = nullptr;
    void* eventStreamCallback = nullptr;
    void* shapeEventInterface = nullptr;
    void* pairEventInterface = nullptr;
    void* lowLevelInterfaceC = nullptr;
    float timeStep = 0.0f;
    float inverseTimeStep = 0.0f;
    void* stepController = nullptr;
    uint32_t pairManagerValueA = 0;
    uint32_t pairManagerValueB = 0;
    uint32_t firstContextSetting = 0;
    // Low-level parameters 8-10 (integers) and 11-12 (the world's extents across the up axis).
    uint32_t lowLevelParameters[3] = {0, 0, 0};
    float lowLevelExtents[2] = {0.0f, 0.0f};
    // The scene's profiling zones: the fixed scene zones, then the low-level scene's.
    ProfileZoneManager* profiler = nullptr;
    ProfileZoneSet* profileZones = nullptr;
    bool ownsLowLevelScene = false;
    bool initialised = false;

    // Shapes and pruning.
    PhysicsMutex sceneLock;
    PruningManager pruningManager;
    int32_t prunerTypes[2] = {kPrunerTypeNone, kPrunerTypeNone};
    uint32_t pruningSettings[5] = {0, 0, 0, 0, 0};
    uint32_t pruningValue = 0;
    uint32_t shapeCount = 0;
    uint32_t staticShapeCount = 0;
    uint32_t dynamicShapeCount = 0;
    // The per-thread scratch of the shapes' queries (the mesh-backed sweeps take the calling thread's).
    NarrowPhaseContextPool narrowPhaseContexts;

    // Registries.
    BodyPool* bodyPool = nullptr;
    PointerArray newJoints;
    JointCore* jointListHead = nullptr;
    JointCore* pendingJointListHead = nullptr;
    EffectorBase* effectorListHead = nullptr;
    // The link cores, newest first (LinkCore).
    SceneElementList linkCores;
    uint32_t effectorCount = 0;
    uint32_t jointCount = 0;
    // The step's events for the report collection (a joint's break event; null when one could not be
    // allocated), freed with the scene.
    PointerArray eventList;
    PointerArray wheelShapes;   // WheelShape*
    PointerArray contactWheels; // WheelShape*, the wheels with a contact this step
    // The step's collected reports (filled by the pair manager's report collection) and the debug view.
    RecordArray<PairNotification, kPhysicsTagSceneLists> pairNotifications;
    GrowableArray eventStream;
    SceneDebugBuffer debugRenderable;
    MaterialCore defaultMaterial{0};
    PointerArray materials;
    uint16_t materialFreeHead = 0;

    // Filtering.
    PairFlagMap shapePairFlags;
    PairFlagMap actorPairFlags;
    PairFlagMap groupPairFlags;
    uint32_t groupCollision[kSceneGroupCount];
    // Advanced by every change a pair filter may read beyond the two shapes' own words (the group tables,
    // the mask filter, the pair-flag maps, the joints between bodies), so that an answer kept under the same
    // epoch (and the same SDK parameters) still holds.
    uint32_t filterEpoch = 1;
    void noteFilterChanged() { ++filterEpoch; }
    // Advanced with every change of any of the scene's shapes' placement stamps (ShapeCore::placementStamp:
    // a shape's pose notices and its body's pose count; the heightfields' sample writes have their own
    // count, HeightFieldData::sampleWritesEverywhere), so that a pass over the pairs that finds it and the
    // filter's stamps as it left them has nothing to test again.
    uint32_t placementEpoch = 1;
    void notePlacementChanged() { ++placementEpoch; }
    uint32_t filterConstant0[4] = {0, 0, 0, 0};
    uint32_t filterConstant1[4] = {0, 0, 0, 0};
    uint32_t filterOps[3] = {0, 0, 0};
    uint8_t filterBool = 0;
    uint32_t dominanceMasks[kSceneGroupCount][2];

    // ---- owned objects of the construction, queries and joint creation ----
    // Mode 1 is the hardware mode: the scene asked for the second low-level variant (flags bit 5).
    uint32_t getMode() const { return usesSecondLowLevelVariant() ? kSceneModeHardware : kSceneModeSoftware; }
    uint32_t getKind() const { return sceneKind; }
    // The low-level scene's capability word (bit 0: the hardware path).
    uint32_t getLowLevelCapabilities() const { return kLowLevelCapabilities; }
    // Told when a shape is released: the managed objects and the shape release listener forget it.
    void onShapeReleased(ShapeCore* shape);
    // A query record for the descriptor's target (non-null) and mode (below 2), listed in releaseQueue;
    // null otherwise or when it cannot be allocated.
    QueryRecord* createQueryRecord(const QueryRecordDescriptor& descriptor);
    // Destroys a listed record; false (nothing destroyed) for one that is not listed.
    bool releaseQueryRecord(QueryRecord* record);
    // The actors of the body's island (the bodies joined to it by joints), from the iterator on, at most
    // capacity; the iterator moves past every member visited. Answers the number written.
    uint32_t getIslandActorCount(RigidBodyCore* body);
    uint32_t getIslandActors(RigidBodyCore* body, ActorCore** out, uint32_t capacity, uint32_t& iterator);
    // Rebuilt from the awake bodies (actor, its creation value, its pose); the first record and the count
    // (null when empty).
    void buildActiveTransforms();
    const ActiveTransform* getActiveTransforms(uint32_t& outCount) const;
    // The joint kind of the creation slot (0 to 9, each with its own memory tag) from the descriptor and the
    // kind's own record; registered with addJoint. Null, nothing registered, for a slot past 9 (code 1) or
    // when memory fails.
    JointCore* createJoint(uint32_t slot, const JointCoreDescriptor& descriptor, const void* kindRecord);

    ActorCore* worldActor = nullptr;
    LowLevelListener* lowLevelListener = nullptr;
    PointerArray releaseQueue; // QueryRecord*
    PointerArray queryBatches; // SceneListedBatch*, destroyed with the scene
    RecordArray<ActiveTransform> activeTransforms;
    // The island keys of the last debug-object delivery, in its order.
    RecordArray<uint32_t> debugIslandKeys;
    // The first low-level task context's event callback, registered by the low-level listener.
    LowLevelEventCallback firstContextEventCallback = nullptr;
    void* firstContextEventUser = nullptr;

    // Stepping.
    uint32_t totalSubsteps = 0;
    float simulatedTime = 0.0f;
    uint32_t parameterStamp = 0;
    // The first status a low-level task wait answered other than success (0: none).
    uint32_t lowLevelError = 0;
    uint32_t statistics[kSceneStatisticsWords] = {};
    // Pairs of bodies (RigidBodyCore*, either may be null) to wake in the next wake pass.
    PointerArray wakePairs;
    // The wake-counter sharing's scratch: the two bodies of each touching pair that shares counters, in the
    // pairs' order (kept between steps for its room).
    PointerArray wakeSharingBodies;
    ScenePairManager* stepPairManager = nullptr;

private:
    // The world actor and (when the descriptor asks for it) the low-level listener, made once the low-level
    // scene came up, and their release in the destructor's order with the query records; the swept pair
    // lists of every scene.
    void createWorldObjects(const SceneCoreDescriptor& descriptor);
    void releaseWorldObjects();
    void createSweptPairLists();
    void deleteSweptPairLists();
    void applyDescriptor(const SceneCoreDescriptor& descriptor);
    void setLowLevelParameters(const SceneCoreDescriptor& descriptor);
    void createProfiler();
    bool isKnownGroup(uint16_t group, const char* operation) const;
    void deleteManagedObjectTable();
    // Frees every link core still listed.
    void releaseLinkCores();
};

// Scale of the world's half extents handed to the low-level scene as parameters 11 and 12.
inline constexpr float kBoundsExtentScale = 1.0f;
// The fixed profiling zones of a scene; the low-level scene's zones follow them.
inline constexpr uint32_t kSceneFixedZoneCount = 42;
// The name of fixed zone index (0 to 41).
const char* sceneZoneName(uint32_t index);
// Memory tags of the scene core and what it owns.
inline constexpr int32_t kPhysicsTagSceneCore = 43;
inline constexpr int32_t kPhysicsTagSceneProfiler = 105;
// SDK parameters read when the low-level scene is made.
inline constexpr uint32_t kSdkParameterLowLevelSwitchA = 98;
inline constexpr uint32_t kSdkParameterLowLevelSwitchB = 99;
inline constexpr uint32_t kSdkParameterLowLevelSwitchC = 100;

// The pruner type of a scene descriptor's structure kind (0 brute force, 1 loose octree, 2 loose quadtree,
// 3 dynamic tree, 4 static tree) into target; another kind leaves target alone. False for kinds 1 and 2.
bool mapPrunerKind(uint32_t kind, int32_t& target);

// The group-mask filter with the scene's settings: r0 = op0 (a, constant 0), r1 = op1 (b, constant 1),
// r2 = op2 (r0, r1); passes when (r2 has any bit set) equals the polarity.
bool evaluateGroupMaskFilter(const SceneCore& scene, const GroupMask& a, const GroupMask& b);
// One filter operation word by word; out may alias a or b.
void applyFilterOp(uint32_t op, const GroupMask& a, const GroupMask& b, GroupMask& out);

} // namespace vireo::physicssdk
