#pragma once
// The low-level layer's world: the pools of shape records, collision objects and pair records, a broad
// phase, the dynamics world, the bit sets that carry work between passes, the step-task pool, the idle
// per-thread contexts and four profiling zones. Its three step operations (broad-phase update, pair
// update, dynamics) are each timed and each hand back a step task whose state says whether the step
// completed; each may split its work into tasks for the dispatcher the application installs (by default a
// task runs at once on the calling thread). Scenes are created in, and named through, the scene table.
//
// Index: profiling zones; dispatcher; pair tasks and contact-manager pools; the scene.

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"
#include "physics-sdk/lowlevel/dynamics/Islands.h"

#include <cstdint>

namespace vireo::physicssdk {

class BroadPhase;
class DynamicsWorld;
class Joint;
class LowLevelBody;
class StepTask;
class StepTaskPool;
struct LowLevelBodyDescriptor;

// ---- profiling zones ----

inline constexpr uint32_t kSceneZoneBroadPhase = 0;
inline constexpr uint32_t kSceneZonePairs = 1;
inline constexpr uint32_t kSceneZoneDynamics = 2;
inline constexpr uint32_t kSceneZoneIslands = 3; // its parent is the dynamics zone
inline constexpr uint32_t kSceneZoneCount = 4;
inline constexpr int32_t kSceneZoneNoParent = -1;
// Every zone name of the layer begins with its task prefix.
inline constexpr const char* kLowLevelTaskPrefix = "LowLevel.";

struct ProfileZone {
    uint64_t elapsed = 0; // clock ticks (see lowLevelTicksPerMicrosecond)
    const char* name = nullptr;
    uint32_t profilerId = 0; // the SDK profiler's 16-bit id of the name
    int32_t parent = kSceneZoneNoParent;
    const ProfileZone* table = nullptr; // the owning table
};

// What readProfileZones writes per zone: elapsed ticks above 32 bits read 0xFFFFFFFF.
struct ProfileZoneReading {
    const char* name;
    uint32_t elapsed;
    int32_t parent;
};

// Clock ticks per microsecond, stored by every scene's construction.
uint64_t lowLevelTicksPerMicrosecond();
// The clock the zones read, in ticks.
uint64_t lowLevelReadClock();

// Times one piece of the scene's work in its zone for a scope: the profiler is told the zone begins, the
// clock is read before and after the work, and the difference is added to the zone.
class SceneZoneTimer {
public:
    explicit SceneZoneTimer(ProfileZone& zone);
    ~SceneZoneTimer();
    SceneZoneTimer(const SceneZoneTimer&) = delete;
    SceneZoneTimer& operator=(const SceneZoneTimer&) = delete;

private:
    ProfileZone& m_zone;
    uint64_t m_start;
};

// ---- dispatcher ----

inline constexpr uint32_t kDispatchPhaseSubmit = 0; // run (or queue) one task
inline constexpr uint32_t kDispatchPhaseWait = 1;   // return once every submitted task has finished

using LowLevelTaskFunction = void (*)(void* taskData);
using LowLevelDispatcher = void (*)(uint32_t phase, LowLevelTaskFunction task, void* taskData,
                                    void* userData);

// The default dispatcher: phase 0 runs the task at once on the calling thread; phase 1 does nothing.
void runTaskAtOnce(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* userData);

// ---- pair tasks and contact-manager pools ----

inline constexpr uint32_t kPairTaskMostPairs = 32;

// One batch of the parallel pair update; its last word links it into the scene's pair-task list.
struct PairTask {
    PairRecord* pairs[kPairTaskMostPairs];
    LowLevelScene* scene;
    float timeStep;
    uint32_t count;
    void* link;
};

// Fixed-size records carved from slabs of 32, as the small-block pools carve theirs: a free record links
// through its first word, and slabs live until the pool is destroyed. Destruction first destroys every
// record that is not free (through recordDestructor, when set).
inline constexpr uint32_t kFixedRecordsPerSlab = 32;
inline constexpr uint32_t kFixedRecordInitialSlabs = 4;

class FixedRecordPool {
public:
    using RecordDestructor = void (*)(void* record);

    explicit FixedRecordPool(uint32_t recordBytes);
    ~FixedRecordPool() { destroy(); }
    FixedRecordPool(const FixedRecordPool&) = delete;
    FixedRecordPool& operator=(const FixedRecordPool&) = delete;

    // Raw memory for one record; an empty pool takes one slab of 32 first.
    void* acquire();
    // The caller has destroyed the record; it goes back on the free list.
    void release(void* record);
    void destroy();

    uint32_t recordBytes() const { return m_pool.blockBytes; }
    uint32_t slabBytes() const { return m_pool.slabBytes; }
    uint32_t slabCount() const { return m_pool.slabs.count; }
    uint32_t slabCapacity() const { return m_pool.slabs.capacity; }
    uint32_t liveCount() const { return m_live; }

    RecordDestructor recordDestructor = nullptr;

private:
    void addSlab();

    SmallBlockPool m_pool;
    uint32_t m_live = 0;
};

// ---- the scene ----

inline constexpr uint32_t kScenePoolRecordsPerBlock = 256;
inline constexpr uint32_t kSceneShapeBlocks = 2048;
inline constexpr uint32_t kSceneCollisionObjectBlocks = 2048;
inline constexpr uint32_t kScenePairBlocks = 4096;

// Handles of type 6 name kind-6 objects, which this layer does not make.
inline constexpr uint32_t kLowLevelTypeKindSixObject = 6;

// Families of the constraint records: the three joint kinds, in the order of the entry points that make them
// (lowLevelCreateConstraintA, B and C).
inline constexpr uint32_t kConstraintFamilySingleAxisJoint = 0;
inline constexpr uint32_t kConstraintFamilyPointFrictionJoint = 1;
inline constexpr uint32_t kConstraintFamilySixAxisJoint = 2;

class LowLevelScene {
public:
    LowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag, uint32_t dynamicsArgument0,
                  uint32_t dynamicsArgument1);
    LowLevelScene(const LowLevelScene&) = delete;
    LowLevelScene& operator=(const LowLevelScene&) = delete;

    // Runs the destructor and gives the memory back through lowLevelFree; true.
    bool release();

    // The scene's type-1 handle: its slot times 0x4000001 plus 0x100000.
    LowLevelHandle handle() const { return makeLowLevelSceneHandle(m_slot); }
    uint32_t slot() const { return m_slot; }
    uint32_t broadPhaseKind() const { return m_broadPhaseKind; }
    uint8_t flag() const { return m_flag; }
    // The broad phase of the scene's kind (0 sweep-and-prune, 1 grid), made with the scene; null for another
    // kind.
    BroadPhase* broadPhase() const { return m_broadPhase; }
    DynamicsWorld* dynamics() const { return m_dynamics; }
    // Broad-phase proxies whose bounds changed since the last broad-phase update; the broad phase clears it.
    BitSet& dirtyProxies() { return m_dirtyProxies; }
    // Whether a broad phase's removal also drops every pair of the removed proxies at once (a broad phase
    // relies on it: a pair left behind would name a box that is reused).
    bool purgesRemovedPairs() const { return m_purgeRemovedPairs; }

    // Step operations. Each takes a step task, does its work timed in its zone and answers the task's
    // handle (0, with nothing done, when no task can be had); the caller reads the task's state through
    // findTask and gives it back with releaseTask.
    LowLevelHandle updateBroadPhase();
    // The pair update: every active pair's contacts refreshed where its objects moved or changed, inline with
    // the default dispatcher or in tasks of up to 32 pairs; the pairs whose touching state changed are in
    // changedPairs and counted in the touch counts.
    LowLevelHandle updatePairs(float timeStep);
    LowLevelHandle simulate(float timeStep);
    // Polls the tasks in turn, without pause, until one's state is neither 0 nor 1 (a handle naming no
    // task counts as finished); its position. A count of 0 is refused (level 1, -1): it would never end.
    int32_t waitForAnyTask(const LowLevelHandle* tasks, uint32_t count);
    StepTask* findTask(LowLevelHandle handle);
    void releaseTask(LowLevelHandle handle);
    StepTaskPool* tasks() const { return m_tasks; }

    void setDispatcher(LowLevelDispatcher dispatcher, void* userData);
    LowLevelDispatcher dispatcher() const { return m_dispatch; }
    void* dispatchUserData() const { return m_dispatchUserData; }
    bool usesDefaultDispatcher() const { return m_dispatch == &runTaskAtOnce; }
    // How many threads take a group's tasks at once, as the dispatcher's owner tells it (1 until told, and
    // with the default dispatcher): work that pays to split only over several threads asks.
    void setDispatcherThreads(uint32_t threads) { m_dispatcherThreads = threads; }
    uint32_t dispatcherThreads() const { return usesDefaultDispatcher() ? 1 : m_dispatcherThreads; }
    // Phase 0 with one task, and phase 1 (wait for all).
    void submitTask(LowLevelTaskFunction task, void* taskData);
    void waitForTasks();

    // One reading per zone, then every zone's elapsed ticks are reset to 0; the zone count.
    uint32_t readProfileZones(ProfileZoneReading* out);
    uint32_t zoneCount() const { return m_zoneCount; }
    // The zone of an index, or the default zone when the table holds no such zone.
    ProfileZone& zone(uint32_t index);

    // Writes the touch counts of the last pair update where an output is given; true.
    bool getTouchCounts(uint32_t* newTouches, uint32_t* lostTouches) const;
    uint32_t getForceReportCount() const { return m_forceReports.count; }
    // Two handles per report (0 for a missing object); true.
    bool getForceReports(LowLevelHandle* outPairs) const;
    // The joints that broke in the last dynamics step (a lock or limit row reached its break force or
    // torque), in the order of their pool indices: their count, and two body handles each (0 for the world)
    // in the array, which holds the count; true.
    uint32_t getBrokenJointCount() const { return m_brokenJoints.count; }
    bool getBrokenJoints(LowLevelHandle* outPairs) const;

    // Records of the scene. Creation answers null when the pool is exhausted or the descriptor is refused;
    // a find answers null for a handle of another type or a free record.
    ShapeRecord* createShape(const LowLevelShapeDescriptor& descriptor);
    CollisionObject* createCollisionObject(const CollisionObjectDescriptor& descriptor);
    ShapeRecord* findShape(LowLevelHandle handle) const;
    CollisionObject* findCollisionObject(LowLevelHandle handle) const;
    // Kind-6 objects are not offered by this layer: always null.
    void* findKindSixObject(LowLevelHandle handle) const;
    PairRecord* findPair(LowLevelHandle handle) const;
    // The live pair at a pool index, or null.
    PairRecord* pairAt(uint32_t index) const;
    // A pair record set up from the descriptor (not yet active), or null (logged) when the pool is exhausted
    // or an object handle names no live collision object.
    PairRecord* createPair(const PairDescriptor& descriptor);
    // The pairs that started touching in the last pair update into started, those that stopped into stopped,
    // two words each (the pair's handle and its user value), in index order; the arrays hold the touch
    // counts.
    bool getChangedPairs(LowLevelHandle* started, LowLevelHandle* stopped) const;

    LowLevelBody* createBody(const LowLevelBodyDescriptor& descriptor);
    LowLevelBody* findBody(LowLevelHandle handle) const;
    // Joints by family (A single-axis, B point-friction, C six-axis) from their descriptor words: created
    // (null when the pool is exhausted), found by handle (null for another kind or a free record) and
    // released (unlinked from their body).
    Joint* createConstraint(uint32_t family, const uint32_t* descriptorWords);
    Joint* findConstraint(uint32_t family, LowLevelHandle handle) const;
    void releaseConstraint(uint32_t family, LowLevelHandle handle);

    ObjectPool<ShapeRecord, LowLevelScene>& shapes() { return m_shapes; }
    ObjectPool<CollisionObject, LowLevelScene>& collisionObjects() { return m_collisionObjects; }
    ObjectPool<PairRecord, LowLevelScene>& pairs() { return m_pairs; }
    BitSet& activePairs() { return m_activePairs; }
    BitSet& changedPairs() { return m_changedPairs; }
    uint32_t newTouchCount() const { return m_newTouchCount; }
    uint32_t lostTouchCount() const { return m_lostTouchCount; }
    void setTouchCounts(uint32_t newTouches, uint32_t lostTouches) {
        m_newTouchCount = newTouches;
        m_lostTouchCount = lostTouches;
    }
    FixedRecordPool& compactManagers() { return m_compactManagers; }
    FixedRecordPool& fullManagers() { return m_fullManagers; }
    LowLevelArray<ForceReport>& forceReports() { return m_forceReports; }
    LowLevelArray<BrokenJointEntry>& brokenJoints() { return m_brokenJoints; }
    ChunkedFreeList& pairTaskList() { return m_pairTaskList; }
    SpinLockedList& threadContexts() { return *m_threadContexts; }

    // The step counter records copy when they change (advanced by each pair update), and the dynamics
    // step counter; both start at 1 and only grow.
    uint32_t changeStamp() const { return m_changeStamp; }
    uint32_t dynamicsStamp() const { return m_dynamicsStamp; }
    void advanceChangeStamp() { ++m_changeStamp; }
    void advanceDynamicsStamp() { ++m_dynamicsStamp; }

private:
    template <class Heap, class T> friend void sdkDeleteFrom(const Heap& heap, T* object);
    virtual ~LowLevelScene();

    void buildZoneTable();
    void destroyThreadContexts();
    StepTask* beginStep(uint32_t mode);
    void updatePairsInline();
    void updatePairsInTasks(float timeStep);
    void beginPassOfIdleContexts();

    uint32_t m_reserved = 0;
    ProfileZone* m_zones = nullptr;
    ProfileZone m_defaultZone;
    uint32_t m_zoneCount = 0;
    uint32_t m_slot;
    uint32_t m_broadPhaseKind;
    BroadPhase* m_broadPhase = nullptr;
    DynamicsWorld* m_dynamics = nullptr;
    LowLevelDispatcher m_dispatch = &runTaskAtOnce;
    void* m_dispatchUserData = nullptr;
    uint32_t m_dispatcherThreads = 1;
    ChunkedFreeList m_pairTaskList{sizeof(PairTask)};
    SpinLockedList* m_threadContexts = nullptr;
    ObjectPool<ShapeRecord, LowLevelScene> m_shapes{this, kScenePoolRecordsPerBlock, kSceneShapeBlocks};
    ObjectPool<CollisionObject, LowLevelScene> m_collisionObjects{this, kScenePoolRecordsPerBlock,
                                                                  kSceneCollisionObjectBlocks};
    ObjectPool<PairRecord, LowLevelScene> m_pairs{this, kScenePoolRecordsPerBlock, kScenePairBlocks};
    BitSet m_activePairs;
    BitSet m_changedPairs;
    uint32_t m_newTouchCount = 0;
    uint32_t m_lostTouchCount = 0;
    // Both pools hold contact manifolds: the compact one for pairs whose rows are compact blocks.
    FixedRecordPool m_compactManagers{contactManagerRecordBytes()};
    FixedRecordPool m_fullManagers{contactManagerRecordBytes()};
    BitSet m_dirtyProxies;
    LowLevelArray<ForceReport> m_forceReports;
    LowLevelArray<BrokenJointEntry> m_brokenJoints;
    uint32_t m_changeStamp = 1;
    uint32_t m_dynamicsStamp = 1;
    StepTaskPool* m_tasks = nullptr;
    uint8_t m_flag;
    bool m_purgeRemovedPairs = true;
};

// Allocates the scene through lowLevelAllocate and constructs it for the slot; null, nothing left behind,
// when any of its allocations fails. The two dynamics arguments are kept for the dynamics world.
LowLevelScene* createLowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag,
                                   uint32_t dynamicsArgument0, uint32_t dynamicsArgument1);

} // namespace vireo::physicssdk
