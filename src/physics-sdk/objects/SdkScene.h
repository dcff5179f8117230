#pragma once
// The scene the SDK root's createScene hands out: one simulated world behind the PhysicsScene interface.
// It owns the lists of what was created in it, its scene core (the collision and solving), the events and
// threads of its stepping, its statistics, profiling zones and id pools, and a copy of its descriptor
// that the setters keep current.
//
// Threads: the caller's thread runs every public operation and every notification; with descriptor flag
// kSceneFlagOwnStepThread the scene's simulation thread runs the step body. The step holds the write lock
// for its whole duration (and the SDK-wide lock unless kSceneFlagNoSdkLock), so a mutating operation from
// another thread meanwhile is refused with code 2. Worker and background threads only run the built-in
// scheduler's tasks and never touch the scene's lists; inside a step, the workers also run the low-level
// scene's pair and island tasks (SceneStepWorkers), each on the records of its own pairs or islands.
//
// Index:
//   SdkScene.cpp       construction, attachment, initialisation, threads, destruction, bounds planes
//   SceneStepping.cpp  simulate, pollStepStatus, completeStep, the step body, sleep and wake reports
//   SceneSettings.cpp  the write lock, gravity, timing, descriptor read-back, groups and pair flags
//   SceneRegistry.cpp  actors, the change records and the low-level actors' ids
//   SceneJointRegistry.cpp  joints: creation, release, enumeration and the broken joints of a step
//   SceneLinkObjects.cpp  link objects: creation, release, enumeration and the typed-object creation
//   SceneCloths.cpp    cloths: creation on the scene core their compartment chooses, release
//   SceneSpringDampers.cpp  spring-dampers: creation and release
//   SceneQueryOperations.cpp  the scene's queries over its primary scene core and its compartments
//   SceneDebugger.cpp  the remote debugger: announcement, withdrawal, the frame, pair markers, dragging
//   SceneDebugRenderable.cpp  the debug renderable the application draws
//   Compartment.cpp    createCompartment (the compartments themselves live in the scene extension)
//   SceneReportDelivery.cpp  the trigger and contact reports of a step

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/lowlevel/PhysicsThread.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/SceneArrays.h"
#include "physics-sdk/objects/SceneClothRegistries.h"
#include "physics-sdk/objects/SceneDebugRenderable.h"
#include "physics-sdk/objects/SceneExtension.h"
#include "physics-sdk/objects/SceneIdPool.h"
#include "physics-sdk/objects/SceneJointCore.h"
#include "physics-sdk/objects/SceneProfileZones.h"
#include "physics-sdk/objects/SceneReportState.h"
#include "physics-sdk/objects/SceneStepWorkers.h"
#include "physics-sdk/objects/SceneTaskQueue.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics-sdk/scenecore/VisualizationSink.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class JointCore;
class LinkCore;
class MaterialCore;
class SceneClothRegistry;
class SceneCore;
class ShapeCore;
class SceneEffectors;
class SceneForceFields;
class ForceFieldKernel;
class ForceFieldShapeGroup;
class LinearForceFieldKernel;
class PhysicsForceField;
struct ForceFieldDescriptor;
struct ForceFieldKernelParameters;
struct ForceFieldShapeGroupDescriptor;
class SceneSimulationThread;
class SdkRoot;
class SceneMarkerForwarder;
namespace api {
class InteractionManager;
class SceneCoreInterface;
class SceneObjectCore;
} // namespace api

// The plane shapes' flag that the bounds walls carry.
inline constexpr uint32_t kShapeFlagBoundsWall = 0x4000;
// Allocation tags of the scene's own objects.
inline constexpr int32_t kPhysicsTagSdkScene = 34;
inline constexpr int32_t kPhysicsTagSceneLock = 38;
inline constexpr int32_t kPhysicsTagSceneStepThread = 66;
inline constexpr int32_t kPhysicsTagSceneWorkerThread = 128;
// The most actors a descriptor's limits reserve room for.
inline constexpr uint32_t kSceneActorReserveLimit = 10000;
// The sub-step timing a scene starts with before its descriptor is applied.
inline constexpr float kSceneInitialFixedSubStep = 1.0f / 60.0f;
inline constexpr uint32_t kSceneInitialMaxSubSteps = 10;

// The scene's 14 profiling zones (the unnamed ones are the scene's own further zones).
inline constexpr uint32_t kSdkSceneZoneCount = 14;
inline constexpr uint32_t kSceneZonePollStepStatus = 0;
inline constexpr uint32_t kSceneZonePairMarkers = 1;
inline constexpr uint32_t kSceneZoneDebugObjects = 2;
inline constexpr uint32_t kSceneZoneDebugCounters = 3;
inline constexpr uint32_t kSceneZoneDebuggerUpdate = 4;
inline constexpr uint32_t kSceneZoneSimulate = 5;
inline constexpr uint32_t kSceneZoneFetch = 6;
inline constexpr uint32_t kSceneZoneEffectors = 7;
inline constexpr uint32_t kSceneZoneStep = 8;
inline constexpr uint32_t kSceneZoneBrokenJoints = 10;
inline constexpr uint32_t kSceneZoneActorCreation = 11;

// SceneChangeRecord kinds.
inline constexpr uint32_t kSceneChangeActorCreated = 0;
inline constexpr uint32_t kSceneChangeJointCreated = 2;
inline constexpr uint32_t kSceneChangeTypedObjectCreated = 3;
inline constexpr uint32_t kSceneChangeLinkObjectCreated = 4;
inline constexpr uint32_t kSceneChangeCompartmentCreated = 5;
inline constexpr uint32_t kSceneChangeMaterialCreated = 10;
inline constexpr uint32_t kSceneChangeClothCreated = 15;
inline constexpr uint32_t kSceneChangeClothReleased = 32;
inline constexpr uint32_t kSceneChangeActorReleased = 17;
inline constexpr uint32_t kSceneChangeJointReleased = 19;
inline constexpr uint32_t kSceneChangeLinkObjectReleased = 20;
inline constexpr uint32_t kSceneChangeMaterialReleased = 28;
inline constexpr uint32_t kSceneChangeQueryBatchCreated = 13;
inline constexpr uint32_t kSceneChangeQueryBatchReleased = 30;
// The hint flag raycastClosestShape adds to the caller's before it asks the scene cores.
inline constexpr uint32_t kSceneRaycastClosestHint = 0x10;

struct SceneChangeRecord {
    uint32_t kind;
    const void* subject;
};

// Live counters: each add raises its maximum with the count. With an owner, every change goes to a
// connected debugger as an integer property of the statistics object (a new maximum first, then the
// count).
struct SceneStatistics {
    uint32_t actorCount = 0;
    uint32_t actorMax = 0;
    uint32_t dynamicActorCount = 0;
    uint32_t dynamicActorMax = 0;
    uint32_t jointCount = 0;
    uint32_t jointMax = 0;
    const SdkScene* owner = nullptr;

    // count and maximum are two of the six counters above.
    void add(uint32_t& count, uint32_t& maximum);
    void remove(uint32_t& count);
    // While a debugger is connected: the statistics object announced (isNew), then all six counters.
    void publishAll(bool isNew) const;
    // The end of a debugger frame: the six counters as they stand.
    void commit() const;

private:
    void publish(const uint32_t& counter, bool initial) const;
};

// The remote debugger's pair-marker blocks: 1024 entries each, entry n in block n >> 10 at n & 1023. An
// entry's address is the marker's identity at the debugger; it holds the two keys it is linked under
// (both 0 while free).
inline constexpr uint32_t kDebuggerBlockEntries = 1024;
inline constexpr uint32_t kDebuggerBlockShift = 10;
struct DebuggerBlockEntry {
    uint32_t firstKey;
    uint32_t secondKey;
};
// The allocation tag of a debugger block.
inline constexpr int32_t kPhysicsTagDebuggerBlock = 40;
// The debugger's drag anchor: a kinematic sphere of this radius that collides with nothing, under a fixed
// name; and the spring joint that pulls the picked actor to it, its stiffness the actor's mass times
// kDragSpringPerMass (and its damping twice the mass).
inline constexpr float kDragAnchorRadius = 0.1f;
inline constexpr uint32_t kDragAnchorShapeFlags = 0x10;
inline constexpr uint32_t kDragAnchorBodyFlags = 0x80;
// A kinematic body goes where it is moved, but an actor with a body needs a mass.
inline constexpr float kDragAnchorMass = 1.0f;
inline constexpr const char* kDragAnchorName = "debugger drag anchor";
inline constexpr float kDragSpringPerMass = 100.0f;
// The farthest from the origin a coordinate of the tool's drag target may lie; beyond it, or not finite,
// the target is ignored.
inline constexpr float kDragTargetLimit = 1.0e6f;
inline constexpr const char* kDragJointName = "debugger drag joint";

// A wall of the bounds box: {p : normal . p + distance = 0}, solid where that is at most 0 (outside).
struct BoundsPlane {
    Vector3 normal;
    float distance;
};
// The six walls of the box in the order -x, +x, -y, +y, -z, +z normals, each normal pointing into the
// box through its face (-x through the face of largest x) and the distance -(normal . a point of it).
void computeBoundsPlanes(const MinMaxBox& box, BoundsPlane (&out)[6]);

// Set while a scene hands a broken joint to its step notifier (program-wide).
bool isInsideJointBreakCallback();

// The processor each of count threads starts on for the mask (0: all 32): a cursor from 0 moves to the
// next set bit, itself included, and wraps to 0 past bit 31; it moves on by one after each thread.
void assignThreadProcessors(uint32_t mask, uint32_t count, uint32_t* out);

class SdkScene final : public PhysicsScene, public MaterialScene, public VisualizationSink {
public:
    // Every member at its start (the descriptor copy at its defaults with the scene's initial timing),
    // the two locks, a null first scale row and the 14 profiling zones named.
    explicit SdkScene(SdkRoot* root);
    // Threads stopped, the owned objects and the scene core released, in the scene's fixed order.
    ~SdkScene() override;
    SdkScene(const SdkScene&) = delete;
    SdkScene& operator=(const SdkScene&) = delete;

    // Stores the scene core and wraps its default material in the scene's first material object.
    void attachLowLevelScene(SceneCore* scene);
    // Applies the descriptor: limits, bounds, user data, the ground and bounds planes, the threads; true.
    bool initFromDescriptor(const SceneDescriptor& descriptor);
    void startWorkerThreads(uint32_t workerCount, uint32_t backgroundCount, uint32_t stackSize,
                            uint32_t workerPriority, uint32_t backgroundPriority);
    // stopAllThreads, then the thread objects deleted.
    void releaseWorkerThreads();
    // The step's parallel work goes to the scene's running worker threads (the dispatcher of the scene
    // core's low-level scene); with none, or with the application's scheduler, it runs on the stepping
    // thread.
    void lendWorkersToTheStep();
    // The object layer's core over which createActor builds actors: the scene's own over its scene core
    // unless another is set; without one createActor refuses with code 4.
    void setObjectCore(api::SceneCoreInterface* core) { m_objectCore = core; }

    // ---- PhysicsScene: settings (SceneSettings.cpp) ----
    bool copyDescriptor(SceneDescriptor& out) const override;
    void setGravity(const Vector3& gravity) override;
    void getGravity(Vector3& out) const override;
    void setStepTiming(float fixedSubStep, int32_t maxSubSteps, int32_t method) override;
    void getStepTiming(float& fixedSubStep, uint32_t& maxSubSteps, int32_t& method,
                       uint32_t* subStepCount) const override;
    void setActorPairFlags(PhysicsActor* a, PhysicsActor* b, uint32_t flags) override;
    uint32_t getActorPairFlags(PhysicsActor* a, PhysicsActor* b) const override;
    void setShapePairFlags(PhysicsShape* a, PhysicsShape* b, uint32_t flags) override;
    uint32_t getShapePairFlags(PhysicsShape* a, PhysicsShape* b) const override;
    void setStepNotifier(SceneStepNotifier* notifier) override;
    SceneStepNotifier* getStepNotifier() const override;
    // ---- PhysicsScene: the trigger and contact reports (SceneReportDelivery.cpp) ----
    void setTriggerReport(PhysicsTriggerReport* report) override;
    PhysicsTriggerReport* getTriggerReport() const override { return m_reports.triggerReport; }
    void setContactReport(PhysicsContactReport* report) override;
    PhysicsContactReport* getContactReport() const override { return m_reports.contactReport; }
    void setShapeEventInterface(void* events) override;
    void* getShapeEventInterface() const override { return m_descriptor.shapeEventInterface; }
    void setPairEventInterface(void* events) override;
    void* getPairEventInterface() const override { return m_descriptor.pairEventInterface; }
    void setLowLevelInterfaceC(void* value) override;
    void* getLowLevelInterfaceC() const override { return m_descriptor.lowLevelInterfaceC; }
    void setGroupCollision(uint16_t group1, uint16_t group2, bool enable) override;
    bool getGroupCollision(uint16_t group1, uint16_t group2) const override;
    void setGroupPairWeights(uint16_t group1, uint16_t group2, const GroupPairWeights& weights) override;
    void getGroupPairWeights(GroupPairWeights& out, uint16_t group1, uint16_t group2) const override;
    void setActorGroupPairFlags(uint16_t group1, uint16_t group2, uint32_t flags) override;
    uint32_t getActorGroupPairFlags(uint16_t group1, uint16_t group2) const override;
    // The pairs with explicit flags over the primary scene core and the compartments.
    uint32_t getPairFlagCount() const override;
    // Up to capacity records (the primary scene core's first, the compartments' after them), each naming
    // the scene interface's shapes or actors; a shape pair's flags carry kScenePairFlagShapePair.
    uint32_t getPairFlagArray(PairFlagRecord* out, uint32_t capacity) const override;
    // Code 1 and 0 for a null array or a capacity of 0; else the scene core's group pairs from the cursor on.
    uint32_t getActorGroupPairFlagArray(PairFlagEntry* out, uint32_t capacity,
                                        uint32_t& cursor) const override;
    void setLowLevelTriple(uint32_t op0, uint32_t op1, uint32_t op2) override;
    void setLowLevelValueA(bool value) override;
    void setLowLevelValueB(const uint32_t* constant) override;
    void setLowLevelValueC(const uint32_t* constant) override;
    void getLowLevelTriple(uint32_t& op0, uint32_t& op1, uint32_t& op2) const override;
    bool getLowLevelValueA() const override;
    uint32_t* getLowLevelValueB(uint32_t* out) const override;
    uint32_t* getLowLevelValueC(uint32_t* out) const override;
    void setPairStructureCapacity(uint32_t capacity) override;
    uint32_t getPairStructureCapacity() const override { return m_descriptor.pairStructureCapacity; }
    void setAuxiliaryCount(uint32_t count) override;
    uint32_t getAuxiliaryCount() const override { return m_descriptor.auxiliaryCount; }
    void setUserInterfaceB(void* value) override;
    void* getUserInterfaceB() const override { return m_descriptor.userInterfaceB; }
    void setUserInterfaceC(void* value) override;
    void* getUserInterfaceC() const override { return m_descriptor.userInterfaceC; }
    void getLimits(SceneCapacities& out) const override;
    void getStatistics(SceneStatisticsRecord& out) override;
    bool isWriteAvailable() override;
    uint32_t getFlags() const override { return m_descriptor.flags; }
    // ---- read-back of the descriptor ----
    uint32_t getPairStructureLevels() const { return m_descriptor.pairStructureLevels; }
    uint32_t getPairStructureAxes() const { return m_descriptor.pairStructureAxes; }
    uint32_t getPairStructureKind() const { return m_descriptor.pairStructureKind; }
    uint32_t getPairModeDetail() const { return m_descriptor.pairModeDetail; }
    uint32_t getBackgroundThreadCount() const { return m_descriptor.backgroundThreadCount; }
    uint32_t getWorkerAffinity() const { return m_descriptor.workerAffinity; }
    uint32_t getWorkerThreadCount() const { return m_descriptor.workerThreadCount; }

    // ---- PhysicsScene: stepping (SceneStepping.cpp) ----
    void simulate(float elapsed) override;
    bool pollStepStatus(uint32_t status, bool block) override;
    bool completeStep(uint32_t status, bool block, uint32_t* errorWord) override;
    void runSimulationStep() override { runStep(); }

    // ---- PhysicsScene: objects (SceneRegistry.cpp) ----
    PhysicsActor* createActor(const ActorDescriptor& descriptor) override;
    void releaseActor(PhysicsActor* actor) override;
    uint32_t shapeCount() const override;
    uint32_t overlapBoxShapes(const MinMaxBox& box, uint32_t shapeFilter, uint32_t capacity,
                              PhysicsShape** out, void* callback, uint32_t activeGroups,
                              const uint32_t* groupsMask, void* cache) override;
    uint32_t pairFlags(const PhysicsShape* a, const PhysicsShape* b) const override;
    SdkRoot* getSdk() const override { return m_root; }
    PhysicsMaterialObject* createMaterial(const MaterialDescriptor& descriptor) override;
    void releaseMaterial(PhysicsMaterialObject* material) override;
    uint32_t getMaterialCount() const override { return m_materialCount; }
    PhysicsMaterialObject* getMaterialFromIndex(uint16_t index) const override;
    uint32_t getMaterialArray(PhysicsMaterialObject** out, uint32_t capacity,
                              uint32_t& cursor) const override;
    uint16_t getHighestMaterialIndex() const override;
    // An id from the scene's actor id pool (the one that also numbers the bound low-level actors).
    uint32_t allocateActorId() { return m_actorIds.allocate(); }
    SweepCache* createSweepCache() override;
    void releaseSweepCache(SweepCache* cache) override;
    // ---- PhysicsScene: cloths (SceneCloths.cpp) ----
    PhysicsCloth* createCloth(const ClothDescriptor& descriptor) override;
    void releaseCloth(PhysicsCloth* cloth) override;
    uint32_t getClothCount() const override { return m_cloths.size(); }
    PhysicsCloth* const* getCloths() const override {
        return reinterpret_cast<PhysicsCloth* const*>(m_cloths.begin());
    }
    // ---- PhysicsScene: joints (SceneJointRegistry.cpp) ----
    // The joint of the descriptor's kind (code 2 while another thread holds the write lock, code 1 for a
    // refused descriptor, null without a report for a type the factory does not build or a failed
    // creation); listed, counted and told as change kind 2.
    PhysicsJoint* createJoint(const JointDescriptor& descriptor) override;
    // Change kind 19, then the joint and its core joint go. A joint that is not listed here changes nothing.
    void releaseJoint(PhysicsJoint* joint) override;
    // Called after every joint creation, release and released broken joint; nothing depends on it yet.
    void onJointsChanged() {}
    PhysicsJoint* beginJointEnumeration() override;
    PhysicsJoint* getNextJoint() override;
    uint32_t getJointCount() const override { return m_joints.size(); }
    PhysicsJoint* getJoint(uint32_t index) const { return static_cast<PhysicsJoint*>(m_joints.at(index)); }
    // ---- PhysicsScene: link objects (SceneLinkObjects.cpp) ----
    PhysicsLinkObject* createLinkObject(const LinkObjectDescriptor& descriptor) override;
    void releaseLinkObject(PhysicsLinkObject* link) override;
    PhysicsLinkObject* createTypedObject(const LinkObjectDescriptor& descriptor) override;
    PhysicsLinkObject* beginLinkObjectEnumeration() override;
    PhysicsLinkObject* getNextLinkObject() override;
    // Called after every link object creation and release; nothing depends on it yet.
    void onLinkObjectsChanged() {}
    // ---- PhysicsScene: spring-dampers (SceneSpringDampers.cpp) ----
    // Listed and told as change kind 4 (kind 20 at release, before it goes).
    PhysicsSpringDamper* createSpringDamper(const SpringDamperDescriptor& descriptor) override;
    void releaseSpringDamper(PhysicsSpringDamper* damper) override;
    uint32_t getSpringDamperCount() const { return m_springDampers.size(); }
    // ---- PhysicsScene: queries (SceneQueryOperations.cpp) ----
    bool raycastAnyBounds(const Ray& ray, uint32_t shapeTypes, uint32_t groups, float maxDistance,
                          const GroupMask* groupFilterMask) override;
    bool raycastAnyShape(const Ray& ray, uint32_t shapeTypes, uint32_t groups, float maxDistance,
                         const GroupMask* groupFilterMask, ShapeCore** cache) override;
    uint32_t raycastAllBounds(const Ray& ray, RaycastReport* report, uint32_t shapeTypes, uint32_t groups,
                              float maxDistance, uint32_t hintFlags,
                              const GroupMask* groupFilterMask) override;
    uint32_t raycastAllShapes(const Ray& ray, RaycastReport* report, uint32_t shapeTypes, uint32_t groups,
                              float maxDistance, uint32_t hintFlags,
                              const GroupMask* groupFilterMask) override;
    void* raycastClosestBounds(const Ray& ray, uint32_t shapeTypes, RaycastHit& hit, uint32_t groups,
                               float maxDistance, uint32_t hintFlags,
                               const GroupMask* groupFilterMask) override;
    // The hint flags go down with kSceneRaycastClosestHint added.
    void* raycastClosestShape(const Ray& ray, uint32_t shapeTypes, RaycastHit& hit, uint32_t groups,
                              float maxDistance, uint32_t hintFlags, const GroupMask* groupFilterMask,
                              ShapeCore** cache) override;
    // The primary scene core's answer only.
    uint32_t overlapSphereShapes(const BoundingSphere& sphere, uint32_t shapeTypes, uint32_t count,
                                 void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                 const GroupMask* groupFilterMask, bool exact) override;
    uint32_t overlapMinMaxBoxShapes(const MinMaxBox& box, uint32_t shapeTypes, uint32_t count, void** buffer,
                                    ShapeOverlapReport* report, uint32_t groups,
                                    const GroupMask* groupFilterMask, bool exact) override;
    uint32_t overlapOrientedBoxShapes(const OrientedBox& box, uint32_t shapeTypes, uint32_t count,
                                      void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                      const GroupMask* groupFilterMask, bool exact) override;
    uint32_t overlapCapsuleShapes(const simulation::CapsuleVolume& capsule, uint32_t shapeTypes,
                                  uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                  const GroupMask* groupFilterMask, bool exact) override;
    uint32_t overlapShapesE(PhysicsShape* shape, uint32_t shapeTypes, uint32_t count, void** buffer,
                            ShapeOverlapReport* report, uint32_t groups, const GroupMask* groupFilterMask,
                            bool exact) override;
    uint32_t overlapPlanesShapes(uint32_t planeCount, const Plane* planes, uint32_t shapeTypes,
                                 uint32_t count, void** buffer, ShapeOverlapReport* report, uint32_t groups,
                                 const GroupMask* groupFilterMask) override;
    bool overlapSphereAny(const BoundingSphere& sphere, uint32_t shapeTypes, uint32_t groups,
                          const GroupMask* groupFilterMask) override;
    bool overlapMinMaxBoxAny(const MinMaxBox& box, uint32_t shapeTypes, uint32_t groups,
                             const GroupMask* groupFilterMask) override;
    bool overlapOrientedBoxAny(const OrientedBox& box, uint32_t shapeTypes, uint32_t groups,
                               const GroupMask* groupFilterMask) override;
    bool overlapCapsuleAny(const simulation::CapsuleVolume& capsule, uint32_t shapeTypes, uint32_t groups,
                           const GroupMask* groupFilterMask) override;
    // The primary scene core's answer only.
    uint32_t sweepOrientedBox(const OrientedBox& box, const Vector3& motion, uint32_t flags, void* userData,
                              uint32_t count, SweepHit* hits, SweepBatchReport* report, uint32_t groups,
                              const GroupMask* groupFilterMask) override;
    uint32_t sweepCapsule(const simulation::CapsuleVolume& capsule, const Vector3& motion, uint32_t flags,
                          void* userData, uint32_t count, SweepHit* hits, SweepBatchReport* report,
                          uint32_t groups, const GroupMask* groupFilterMask) override;
    // ---- PhysicsScene: the built-in scheduler's polling (SdkScene.cpp) ----
    int32_t pollWorkerTask(uint32_t mode) override;
    int32_t pollBackgroundTask(uint32_t mode) override;
    void resumeScheduler() override;
    void stopAllThreads() override;
    // ---- PhysicsScene: the scene core's clock and mode (SceneStepping.cpp) ----
    void resetStepClock() override;
    void runPostFetchStep() override;
    uint32_t getLowLevelMode() const override;
    // ---- VisualizationSink (SceneStepping.cpp) ----
    // Inside profiling zone kSceneZoneDebugCounters: a record with kDebugCounterAttach puts the object of
    // key value under the object of key id + 1 at the object layer's debugger link, one with
    // kDebugCounterDetach takes it away, both in group kDebugCounterGroup; other records are skipped.
    void publishDebugCounters(const DebugCounterRecord* records, uint32_t count) override;
    // ---- PhysicsScene: linked actors (SceneSettings.cpp) ----
    uint32_t getLinkedActorCount(PhysicsActor* actor) const override;
    uint32_t getLinkedActors(PhysicsActor* actor, PhysicsActor** out, uint32_t capacity,
                             uint32_t& cursor) const override;
    SceneQueryBatch* createQueryBatch(const SceneQueryBatchDescriptor& descriptor) override;
    bool releaseQueryBatch(SceneQueryBatch* batch) override;
    // ---- compartments (Compartment.cpp) ----
    // Code 2 while another thread holds the write lock; else the compartment (null when the list refuses
    // it), registered with the debugger link while one is connected, and change kind 5.
    SceneCompartment* createCompartment(const CompartmentDescriptor& descriptor) override;
    uint32_t getCompartmentCount() const override { return m_extension.compartments().getCount(); }
    uint32_t getCompartments(SceneCompartment** buffer, uint32_t capacity, uint32_t& cursor) const override;
    // A compartment's fetch: its scene core's broken joints to the step notifier, as the scene's own.
    void handleBrokenJointsOf(SceneCore& core);
    // A compartment's sleep and wake lists: to the notifier when given, and to a connected debugger.
    void reportCompartmentSleepAndWake(const PointerArray& sleepers, const PointerArray& wakers,
                                       SceneStepNotifier* notifier);
    PhysicsMutex* getAuxiliaryLock() const { return m_auxiliaryLock; }

    // ---- MaterialScene: what the scene's materials use of it ----
    PhysicsMutex* getWriteLock() override { return m_writeLock; }
    uint32_t getIdentity() const override { return m_userData; }
    void storeMaterialValues(uint16_t index, const MaterialDescriptor& values) override;
    // Every create and release is told here first; the scene keeps the last record.
    void notifyChange(const SceneChangeRecord& record);
    const SceneChangeRecord& lastChange() const { return m_lastChange; }
    // The low-level actor is known to the scene by a new actor id as the object in front of it (its
    // creation value holds the id): the sleep and wake reports name that object.
    bool bindLowLevelActor(ActorCore* core, PhysicsActor* actor);
    void unbindLowLevelActor(ActorCore* core);

    // ---- the remote debugger (SceneDebugger.cpp) ----
    // Every one does nothing while no debugger is connected. The scene's keys at the debugger: the scene,
    // its address + 1 and + 2 (two child groups; the actors go under + 2), the address of its material
    // count (the materials group), its statistics and each pair-marker entry.
    //
    // The scene object, the groups and the scene's values: isNew announces them afresh (the debug objects
    // forgotten, the marker blocks freed); placeholders sends neutral values.
    void publishToDebugger(bool isNew, bool placeholders);
    // The statistics, the scene, every material, actor (with its shapes) and joint announced.
    void announceAllToDebugger();
    // Every joint, shape and actor withdrawn, the statistics committed, then the scene's own objects.
    void withdrawAllFromDebugger();
    // The debug objects and markers removed and the marker blocks freed, then the groups and the scene.
    void withdrawSceneFromDebugger();
    // After a finished step (profiling zone 4): the sub-step values, every awake actor's state, the
    // tool's drag, the frame's pair markers, then the frame committed.
    void updateDebuggerFrame();
    // ---- VisualizationSink (SceneDebugger.cpp) ----
    // The records up to the first that repeats the first one's key are this delivery's objects: a count
    // that changed replaces every mirrored object; else each record updates its object, or replaces it
    // when its key changed.
    void receiveDebugObjects(const DebugObjectRecord* records, uint32_t count) override;
    // Each record with two non-zero keys takes the frame's next marker entry (a new zeroed block when the
    // entries run out; none, and the record is dropped, when memory fails).
    void receivePairMarkers(const PairMarkerRecord* records, uint32_t count) override;
    uint32_t getDebuggerBlockItems() const { return m_debuggerBlockItems; }
    uint32_t getDebuggerBlockCount() const { return m_debuggerBlocks.size(); }
    const DebuggerBlockEntry* getDebuggerEntry(uint32_t n) const;
    uint32_t getDebuggerObjectCount() const { return m_debuggerObjects.size(); }
    PhysicsActor* getPickedActor() const { return m_pickedActor; }
    PhysicsActor* getDragAnchorActor() const { return m_dragAnchorActor; }
    PhysicsJoint* getDragJoint() const { return m_dragJoint; }

    // ---- the debug renderable (SceneDebugRenderable.cpp) ----
    // The scene's debug geometry: with SDK parameter 9 not 0, every actor's drawing, the world axes of
    // parameter 10's length and every joint with its visualization flag; then the scene core's own
    // geometry. Null with code 2 while another thread holds the write lock; the view stays valid until
    // the next call.
    const DebugRenderableView* getDebugRenderable();

    // ---- pair lists ----
    ScenePairList* addPairList() { return m_pairLists.add(); }
    void removePairList(ScenePairList* list) { m_pairLists.remove(list); }
    uint32_t broadcastPair(const ScenePair& pair) { return m_pairLists.broadcast(pair); }

    // ---- state, for the root, the engine's adapter and inspection ----
    SceneCore* getLowLevelScene() const { return m_lowLevelScene; }
    const SceneStatistics& getStatistics() const { return m_statistics; }
    uint32_t getActorCount() const override { return m_actors.size(); }
    uint32_t getActorCapacity() const { return m_actors.capacity(); }
    PhysicsActor* getActor(uint32_t index) const override {
        return static_cast<PhysicsActor*>(m_actors.at(index));
    }
    uint32_t getStepCount() const { return m_stepCount; }
    uint32_t getSubStepCount() const { return m_subStepCount; }
    float getSubStepSize() const { return m_subStepSize; }
    float getTimeAccumulator() const { return m_timeAccumulator; }
    float getTotalSimulatedTime() const { return m_totalSimulatedTime; }
    bool isSimulationRunning() const { return m_simulationRunning != 0; }
    bool hasSimulationThread() const { return m_simulationThread != nullptr; }
    uint32_t getRunningWorkerCount() const { return m_workerThreads.size(); }
    uint32_t getRunningBackgroundCount() const { return m_backgroundThreads.size(); }
    bool hasLimits() const { return m_hasLimits != 0; }
    const MinMaxBox& getSceneBounds() const { return m_sceneBoundsBox; }
    uint32_t getUserData() const { return m_userData; }
    IdPool& getActorIds() { return m_actorIds; }
    IdPool& getRowIds() { return m_rowIds; }
    IdPool& getColumnIds() { return m_columnIds; }
    ProfileZoneTable& getProfileZones() { return m_profileZones; }
    SceneExtension& getExtension() { return m_extension; }
    SceneTaskQueue& getBuiltInScheduler() { return m_builtInScheduler; }
    const SceneStepWorkers& getStepWorkers() const { return m_stepWorkers; }
    // The scene's effectors (null only when memory failed at construction).
    SceneEffectors* getEffectors() const { return m_effectors; }
    // The effectors' registry's count; 0 without effectors (SceneForceFields.cpp).
    uint32_t getEffectorCount() const override;
    // ---- force fields, their kernels and shape groups (SceneForceFields.cpp) ----
    // Null with code 1 for a refused descriptor, code 2 while another thread holds the write lock.
    PhysicsForceField* createForceField(const ForceFieldDescriptor& descriptor);
    void releaseForceField(PhysicsForceField* field);
    LinearForceFieldKernel* createForceFieldKernel(const ForceFieldKernelParameters& descriptor);
    void releaseForceFieldKernel(ForceFieldKernel* kernel);
    ForceFieldShapeGroup* createForceFieldShapeGroup(const ForceFieldShapeGroupDescriptor& descriptor);
    void releaseForceFieldShapeGroup(ForceFieldShapeGroup* group);
    // The scene's force-field set (null only when memory failed at construction).
    SceneForceFields* getForceFields() const { return m_forceFields; }
    // The interaction manager of the scene (the one its scene core feeds), set by the layer that builds
    // it; null until then.
    api::InteractionManager* getInteractionManager() const { return m_interactionManager; }
    void setInteractionManager(api::InteractionManager* manager) { m_interactionManager = manager; }
    // The scene core's actor behind an actor of this scene made over the scene's own object core; null
    // otherwise (SceneSettings.cpp).
    ActorCore* lowLevelActorOf(PhysicsActor* actor) const;
    // The scene core's shape behind a shape of an actor that lowLevelActorOf answers for; null otherwise.
    ShapeCore* lowLevelShapeOf(PhysicsShape* shape) const;

private:
    // ---- SceneCloths.cpp ----
    // The square root of SDK parameter 2 (0 without a root or for a parameter not above 0).
    float defaultClothSleepSpeed() const;
    // The cloth registry of the scene core (the scene's own or a cloth compartment's), made on first use.
    SceneClothRegistry* clothRegistryOf(SceneCore* core);
    // Change kind 32, the mesh's count of cloths lowered, the simulation's cloth released, the cloth
    // unlisted and destroyed.
    void destroyCloth(PhysicsCloth* cloth);
    // Every cloth, then every cloth registry.
    void releaseCloths();
    // ---- SceneSettings.cpp ----
    // The actor of this scene in front of the scene core's actor; null when none is.
    PhysicsActor* actorOfLowLevel(const ActorCore* core) const;
    // ---- SdkScene.cpp ----
    void applyLimits(const SceneDescriptor& descriptor);
    void createGroundPlane();
    void createBoundsPlanes();
    PhysicsActor* createStaticPlane(const Vector3& normal, float distance, uint32_t shapeFlags);
    void releaseActors();
    void releaseMaterials();
    void destroyMaterialEntry(void* listed);
    // The material object of entry index of the material list.
    MaterialObjectImpl* materialObjectAt(uint32_t index) const;
    // The scene's material entry of the scene core's material; null when none is.
    void* materialEntryOf(const MaterialCore* material) const;
    // Files the entry under its material index; false when the index table cannot grow.
    bool indexMaterialEntry(uint16_t index, void* listed);
    void createDefaultMaterialObject();
    // ---- SceneStepping.cpp ----
    // Each kernel the scene has an instance of runs its per-step update, in order; the first of kind
    // kEffectorKernelKindTuned then receives SDK parameter kParamKernelTuning.
    void updateKernels();
    void runStep();
    void runSubSteps();
    void runEffectors();
    void deliverStepResults(uint32_t* errorWord);
    // ---- SceneJointRegistry.cpp ----
    // Every break the scene core recorded in the step goes to the step notifier once; the records go.
    void handleBrokenJoints() { handleBrokenJointsOf(*m_lowLevelScene); }
    void releaseJoints();
    // The listed joint whose core joint is this one, or null.
    PhysicsJoint* jointOfCore(const JointCore* core) const;
    void unlistJoint(PhysicsJoint* joint);
    // Moves the joint enumeration to the core joint after its current one: the next of its list, else the
    // first of the next compartment's scene core that lists one.
    void advanceJointCursor();
    // ---- SceneLinkObjects.cpp ----
    // The link core of the scene core whose link object has this public interface; null when none has.
    LinkCore* linkCoreOf(const PhysicsLinkObject* link) const;
    // The link object enumeration's cursor moved past link cores without a link object; the link object
    // of the core it stays on, or null at the end.
    PhysicsLinkObject* linkObjectAtCursor();
    void releaseLinkObjects();
    // ---- SceneSpringDampers.cpp ----
    void releaseSpringDampers();
    void reportSleepAndWake(const PointerArray& sleepers, const PointerArray& wakers);
    // ---- SceneDebugger.cpp ----
    friend class SceneMarkerForwarder;
    void publishSceneValues(bool initial, bool placeholders);
    // simulate's counters: the last elapsed time, the total time and the step count.
    void publishStepValues();
    // A new material (it announced itself) linked under the materials group, then the material count; a
    // null material sends the count alone.
    void publishMaterialToDebugger(const PhysicsMaterialObject* material);
    // A material announced again and linked under the materials group.
    void announceMaterialToDebugger(const PhysicsMaterialObject* material);
    void publishAwakeActors();
    // A released actor is no longer the pick or the drag anchor; when it was either, the drag joint goes
    // first.
    void forgetDebuggerActor(const PhysicsActor* actor);
    // The tool's pick among this scene's actors (the drag anchor counts as none) and the drag anchor.
    void updateDebuggerDrag();
    PhysicsActor* actorOfDebuggerKey(uint32_t key) const;
    void createDragAnchor(const Vector3& target);
    // The picked actor joined to the drag anchor at the target by a distance joint with a spring.
    void createDragJoint(PhysicsActor& picked, const Vector3& target);
    void releaseDragObjects();
    // What the scene core hands the debugger after a step: its debug objects (its islands) to
    // receiveDebugObjects with the counter records that put them under the objects group,
    // and its contact points to receivePairMarkers.
    void deliverDebuggerObjects();
    DebuggerBlockEntry* debuggerEntry(uint32_t n);
    void removeMarkersFrom(uint32_t first, uint32_t end);
    void freeDebuggerBlocks();
    void removeDebugObjects();
    void forgetLowLevelDebugObjects();
    void announceDebugObject(const DebugObjectRecord& record);
    void publishDebugObject(const DebugObjectRecord& record, bool initial);
    void reportActorList(const PointerArray& lowLevelActors, bool slept, SceneStepNotifier* notifier);
    // ---- SceneReportDelivery.cpp ----
    // The step's trigger and contact reports to the installed report objects.
    void deliverStepReports();
    void deliverTriggerReports(PhysicsTriggerReport& report);
    void deliverContactReports(PhysicsContactReport& report);
    // The touching shape pairs grouped by actor pair into the report state (SceneReportDelivery.cpp).
    void groupTouchingPairs(const SceneArray<ReportTouchKey>& touches);
    // The step's reports of the grouped pairs against the last step's touching pairs, which they replace.
    void compareTouchingPairs(SceneArray<ReportPending>& pending);
    // The kept groups that ask for their continued touch, read again when a flag they read may have changed.
    void keepContinuingWants(const SceneCore* const* sceneCores, uint32_t sceneCoreCount);
    // A released actor leaves the touching pairs the next step compares with.
    void forgetReportedActor(const PhysicsActor* actor);
    void startSimulationThread(uint32_t stackSize, uint32_t priority);
    void stopSimulationThread();

    uint32_t m_userData = 0;
    PhysicsMutex* m_writeLock = nullptr;
    PhysicsMutex* m_auxiliaryLock = nullptr;
    SceneStatistics m_statistics;
    SceneExtension m_extension;
    PointerArray m_actors;
    // The joints made by createJoint (PhysicsJoint*), and the operations their cores are built with.
    PointerArray m_joints;
    api::SceneJointCore m_jointCore{this};
    // The material objects (MaterialObjectImpl), each with its core adapter: the default material's first,
    // made at attachment, then those made by createMaterial.
    PointerArray m_materials;
    // The same entries by material index (null where none is), for the look-ups from the scene core's
    // materials.
    SceneArray<void*> m_materialEntryByIndex;
    // The joint enumeration's next core joint, and 1 while it walks the primary scene core's joints.
    JointCore* m_objectCursor = nullptr;
    uint8_t m_objectCursorInPrimary = 0;
    // The link object enumeration's next link core.
    LinkCore* m_secondaryCursor = nullptr;
    // The spring-dampers made by createSpringDamper (SpringDamperObject*).
    PointerArray m_springDampers;
    // The query batches made by createQueryBatch (SceneQueryBatch*).
    PointerArray m_queryBatches;
    // The cloth objects (PhysicsCloth*) and the registries of their simulation objects.
    PointerArray m_cloths;
    SceneClothRegistries m_clothRegistries;
    IdPool m_rowIds;
    IdPool m_columnIds;
    // The effectors, their shape objects, groups and scale table, and the stepper that runs them.
    SceneEffectors* m_effectors = nullptr;
    // The force fields with their kernels, kernel copies and shape groups.
    SceneForceFields* m_forceFields = nullptr;
    SceneCore* m_lowLevelScene = nullptr;
    SyncEvent m_stepDoneEvent;
    SyncEvent m_rigidDoneEvent;
    SyncEvent m_stepStartEvent;
    SceneSimulationThread* m_simulationThread = nullptr;
    SceneTaskQueue m_builtInScheduler;
    SceneStepWorkers m_stepWorkers{m_builtInScheduler};
    PointerArray m_workerThreads;
    PointerArray m_backgroundThreads;
    uint8_t m_simulationRunning = 0;
    uint8_t m_resultsPending = 0;
    uint32_t m_materialCount = 1;
    uint32_t m_stepCount = 0;
    uint32_t m_subStepCount = 0;
    float m_subStepSize = 0.0f;
    IdPool m_actorIds;
    // The object in front of each bound low-level actor, by actor id.
    struct BoundActor {
        const ActorCore* core;
        PhysicsActor* actor;
    };
    SceneArray<BoundActor> m_actorsById;
    float m_timeAccumulator = 0.0f;
    float m_lastElapsedTime = 0.0f;
    float m_totalSimulatedTime = 0.0f;
    SceneDescriptor m_descriptor;
    MinMaxBox m_sceneBoundsBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // Refreshed from the scene core by copyDescriptor.
    mutable SceneCapacities m_limits{0, 0, 0, 0, 0};
    uint8_t m_hasLimits = 0;
    PhysicsActor* m_pickedActor = nullptr;
    PhysicsActor* m_dragAnchorActor = nullptr;
    PhysicsJoint* m_dragJoint = nullptr;
    // Set once an unusable drag target was reported, until a usable one comes.
    bool m_dragTargetRefused = false;
    // A dynamic actor was picked and its anchor waits for a usable drag target.
    bool m_dragAnchorPending = false;
    // DebuggerBlockEntry[kDebuggerBlockEntries] blocks, and the entries of this frame.
    PointerArray m_debuggerBlocks;
    uint32_t m_debuggerBlockItems = 0;
    // The keys of the last delivery's debug objects, in order.
    SceneArray<uint32_t> m_debuggerObjects;
    SceneDebugRenderable m_debugRenderable;
    DebugRenderableView m_debugRenderableView{};
    ProfileZoneTable m_profileZones;
    ScenePairListSet m_pairLists;
    SdkRoot* m_root;
    api::SceneCoreInterface* m_objectCore = nullptr;
    // The object core over m_lowLevelScene that attachLowLevelScene makes; freed after the actors.
    api::SceneObjectCore* m_sceneObjectCore = nullptr;
    api::InteractionManager* m_interactionManager = nullptr;
    SceneChangeRecord m_lastChange{0, nullptr};
    SceneReportState m_reports;
};

} // namespace vireo::physicssdk
