/*
 * Owns everything one simulation scene needs and runs its step in three calls: broad phase, pair
 * update, dynamics. Each call takes a task record from the step pool, does its work before it
 * returns, stores the outcome in the task's state and answers the task's handle, which the caller
 * waits on and then releases. The pair update walks the active-pair bits either on the calling
 * thread or in batches through the dispatcher, and leaves touch counts and changed-pair bits
 * behind for the report getters. Shapes, collision objects and pairs live in pools found by
 * handle, while bodies and joints are passed on to the dynamics world.
 */
#include "physics-sdk/lowlevel/LowLevelScene.h"

#include "core/log/Assert.h"
#include "physics-sdk/foundation/ProfileClock.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelProfiler.h"
#include "physics-sdk/lowlevel/StepTask.h"
#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/contact/ContactStore.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LoadAhead.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <atomic>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

// ---- profiling zones ----

namespace {

// Reads 0 until the first scene is constructed. It is a single number that guards no other data,
// so relaxed access is enough.
std::atomic<uint64_t> g_lowLevelTicksPerMicrosecond{0};

// Indexed by the kSceneZone constants, so the order here must follow theirs. The profiler keeps
// these pointers without copying the text, which string literals allow.
constexpr const char* kSceneZoneNames[kSceneZoneCount] = {"LowLevel.BroadPhase", "LowLevel.Pairs",
                                                          "LowLevel.Dynamics", "LowLevel.Islands"};

} // namespace

// The zone is held by reference and must outlive the timer. The clock is read last here and first
// in the destructor, so the time spent in the profiler calls is not counted into the zone.
SceneZoneTimer::SceneZoneTimer(ProfileZone& zone) : m_zone(zone) {
    profilerBeginZone(static_cast<uint16_t>(m_zone.profilerId));
    m_start = lowLevelReadClock();
}

// Adds to the elapsed time instead of setting it, so several passes through a zone sum up until
// readProfileZones clears them.
SceneZoneTimer::~SceneZoneTimer() {
    m_zone.elapsed += lowLevelReadClock() - m_start;
    profilerEndZone(static_cast<uint16_t>(m_zone.profilerId));
}

uint64_t lowLevelReadClock() {
    return profileClockNow();
}

uint64_t lowLevelTicksPerMicrosecond() {
    return g_lowLevelTicksPerMicrosecond.load(std::memory_order_relaxed);
}

// ---- dispatcher ----

void runTaskAtOnce(uint32_t phase, LowLevelTaskFunction task, void* taskData, void*) {
    // The task runs on the calling thread before submit returns, so the wait phase has nothing
    // left to do and falls through.
    if (phase == kDispatchPhaseSubmit && task != nullptr) {
        task(taskData);
    }
}

// ---- fixed-size record pools ----

FixedRecordPool::FixedRecordPool(uint32_t recordBytes) {
    // A free record stores the free-list link in its own first bytes, so recordBytes must be at
    // least the size of a pointer. No slab is allocated here; the first acquire does that.
    m_pool.blockBytes = recordBytes;
    m_pool.blocksPerSlab = kFixedRecordsPerSlab;
    m_pool.slabBytes = recordBytes * kFixedRecordsPerSlab;
    m_pool.slabs.reserve(kFixedRecordInitialSlabs);
}

void FixedRecordPool::addSlab() {
    auto* slab = static_cast<uint8_t*>(VIREO_LOWLEVEL_ALLOCATE(m_pool.slabBytes));
    uint32_t position = 0;
    // An insert that answers false with kSortedPointerNotStored could not record the slab. destroy
    // would then never find it to free it, so it is given back at once and the free list stays as
    // it was.
    if (slab == nullptr || (!m_pool.slabs.insert(slab, &position) && position == kSortedPointerNotStored)) {
        VIREO_LOWLEVEL_FREE(slab);
        return;
    }
    // From the last record to the first, so the slab's first record is handed out first.
    for (uint32_t i = m_pool.blocksPerSlab; i-- > 0;) {
        void* record = slab + static_cast<size_t>(i) * m_pool.blockBytes;
        std::memcpy(record, &m_pool.freeHead, sizeof(void*));
        m_pool.freeHead = record;
    }
}

// Pops the head of the free list, adding a slab first when the list is empty, and answers null
// when no slab could be had. The record is not cleared: its first bytes still hold the old link,
// so the caller must set every field it reads.
void* FixedRecordPool::acquire() {
    if (m_pool.freeHead == nullptr) {
        addSlab();
    }
    void* record = m_pool.freeHead;
    if (record == nullptr) {
        return nullptr;
    }
    std::memcpy(&m_pool.freeHead, record, sizeof(void*));
    ++m_live;
    return record;
}

// Pushes the record on the free list, so the last one released is the next one handed out. Its
// first bytes are overwritten by the link and no destructor is run; recordDestructor is called
// only by destroy, for records still live then.
void FixedRecordPool::release(void* record) {
    std::memcpy(record, &m_pool.freeHead, sizeof(void*));
    m_pool.freeHead = record;
    --m_live;
}

void FixedRecordPool::destroy() {
    if (m_pool.slabs.data == nullptr) {
        return;
    }
    // Sorting out the live records costs a pass over every slab, so it is skipped when there is no
    // destructor to call or nothing is live.
    if (recordDestructor != nullptr && m_live != 0) {
        // A record is live when it is not on the free list; the free records are found first.
        SortedPointerArray free;
        for (void* record = m_pool.freeHead; record != nullptr;) {
            free.insert(record);
            // Replaces the loop variable with the link stored in the record it points at, which
            // steps to the next free record.
            std::memcpy(&record, record, sizeof(void*));
        }
        for (uint32_t s = 0; s < m_pool.slabs.count; ++s) {
            auto* slab = static_cast<uint8_t*>(m_pool.slabs.data[s]);
            for (uint32_t i = 0; i < m_pool.blocksPerSlab; ++i) {
                void* record = slab + static_cast<size_t>(i) * m_pool.blockBytes;
                // insert answers true only for a pointer the set did not hold yet, so it doubles
                // as the test for a live record. With records 0 and 2 of a slab on the free list,
                // inserting 0 and 2 answers false and only the others are destroyed.
                if (free.insert(record)) {
                    recordDestructor(record);
                }
            }
        }
        free.release();
    }
    for (uint32_t s = 0; s < m_pool.slabs.count; ++s) {
        VIREO_LOWLEVEL_FREE(m_pool.slabs.data[s]);
    }
    m_pool.slabs.release();
    m_pool.freeHead = nullptr;
    m_live = 0;
}

// ---- the scene ----

LowLevelScene::LowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag, uint32_t dynamicsArgument0,
                             uint32_t dynamicsArgument1)
    : m_slot(slot), m_broadPhaseKind(broadPhaseKind), m_flag(flag) {
    g_lowLevelTicksPerMicrosecond.store(1000, std::memory_order_relaxed); // the clock counts nanoseconds
    // A part whose memory fails stays null; createLowLevelScene sees the failure and destroys the scene.
    m_threadContexts = sdkNewFrom<SpinLockedList>(LowLevelAlignedHeap{});
    m_broadPhase = createBroadPhase(this, broadPhaseKind);
    m_dynamics = sdkNewFrom<DynamicsWorld>(LowLevelHeap{}, this, dynamicsArgument0, dynamicsArgument1);
    m_tasks = sdkNewFrom<StepTaskPool>(LowLevelHeap{}, this);
    // Set before either pool hands out a record, so that contact managers still live when the
    // scene ends are destroyed properly and not just dropped with their slabs.
    m_compactManagers.recordDestructor = &destroyContactManagerRecord;
    m_fullManagers.recordDestructor = &destroyContactManagerRecord;
    buildZoneTable();
}

// m_zoneCount is raised only after every entry is built. If the allocation fails it is not raised,
// and zone() then answers the default zone instead of indexing a null table.
void LowLevelScene::buildZoneTable() {
    m_zones = static_cast<ProfileZone*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(ProfileZone) * kSceneZoneCount));
    if (m_zones == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < kSceneZoneCount; ++i) {
        ProfileZone* zone = new (&m_zones[i]) ProfileZone();
        zone->name = kSceneZoneNames[i];
        zone->parent = i == kSceneZoneIslands ? static_cast<int32_t>(kSceneZoneDynamics) : kSceneZoneNoParent;
        zone->table = m_zones;
        // The same text gets the same id, so all scenes share the profiler's open and closed
        // counts for a name, while the elapsed time stays separate in each scene's table.
        zone->profilerId = profilerRegisterName(zone->name);
    }
    m_zoneCount = kSceneZoneCount;
}

// createLowLevelScene also comes here with a partly built scene, so a part may be null. The
// dynamics world and the step tasks go first, while the record pools still exist.
LowLevelScene::~LowLevelScene() {
    if (m_broadPhase != nullptr) {
        m_broadPhase->destroy();
    }
    sdkDeleteFrom(LowLevelHeap{}, m_dynamics);
    sdkDeleteFrom(LowLevelHeap{}, m_tasks);
    m_forceReports.release();
    m_brokenJoints.release();
    m_dirtyProxies.release();
    m_compactManagers.destroy();
    m_fullManagers.destroy();
    m_changedPairs.release();
    m_activePairs.release();
    m_pairs.destroy();
    m_collisionObjects.destroy();
    m_shapes.destroy();
    destroyThreadContexts();
    m_pairTaskList.destroy();
    VIREO_LOWLEVEL_FREE(m_zones);
}

// Only contexts on the idle list are destroyed, so every context must have been given back by the
// tasks that used it before the scene goes.
void LowLevelScene::destroyThreadContexts() {
    if (m_threadContexts == nullptr) {
        return;
    }
    while (void* context = m_threadContexts->pop()) {
        destroyThreadContext(static_cast<ThreadContext*>(context));
    }
    sdkDeleteFrom(LowLevelAlignedHeap{}, m_threadContexts);
    m_threadContexts = nullptr;
}

// The scene deletes itself, so the pointer must not be used after this call.
bool LowLevelScene::release() {
    sdkDeleteFrom(LowLevelHeap{}, this);
    return true;
}

// An index beyond the table gets the default zone, so a timer can always be built. Time gathered
// there is not reported by readProfileZones.
ProfileZone& LowLevelScene::zone(uint32_t index) {
    return index < m_zoneCount ? m_zones[index] : m_defaultZone;
}

// The array must have room for every zone, since no size is passed. Reading also clears the times,
// so each reading covers the span since the one before.
uint32_t LowLevelScene::readProfileZones(ProfileZoneReading* out) {
    for (uint32_t i = 0; i < m_zoneCount; ++i) {
        ProfileZone& z = m_zones[i];
        out[i].name = z.name;
        // Clamps instead of wrapping: 5,000,000,000 ticks read as 4,294,967,295, where a plain
        // cast would give 705,032,704.
        out[i].elapsed = z.elapsed > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(z.elapsed);
        out[i].parent = z.parent;
    }
    for (uint32_t i = 0; i < m_zoneCount; ++i) {
        m_zones[i].elapsed = 0;
    }
    return m_zoneCount;
}

void LowLevelScene::setDispatcher(LowLevelDispatcher dispatcher, void* userData) {
    // A null dispatcher brings back the one that runs tasks at once, so m_dispatch can be called
    // without a check.
    m_dispatch = dispatcher != nullptr ? dispatcher : &runTaskAtOnce;
    m_dispatchUserData = userData;
}

void LowLevelScene::submitTask(LowLevelTaskFunction task, void* taskData) {
    m_dispatch(kDispatchPhaseSubmit, task, taskData, m_dispatchUserData);
}

void LowLevelScene::waitForTasks() {
    m_dispatch(kDispatchPhaseWait, nullptr, nullptr, m_dispatchUserData);
}

// ---- step operations ----

StepTask* LowLevelScene::beginStep(uint32_t mode) {
    if (m_tasks == nullptr) {
        return nullptr;
    }
    // The record stays taken until releaseTask is called with its handle, so a caller that never
    // releases its tasks uses up the pool.
    StepTask* task = m_tasks->acquire();
    if (task == nullptr) {
        return nullptr;
    }
    task->mode = mode;
    task->state = kStepTaskStateRunning;
    return task;
}

// Answers 0 only when no task record could be had. A failed update still returns a handle, with
// the idle state in place of the completed one, and that handle has to be released as well.
LowLevelHandle LowLevelScene::updateBroadPhase() {
    SceneZoneTimer timer(zone(kSceneZoneBroadPhase));
    StepTask* task = beginStep(kStepTaskModeBroadPhase);
    if (task == nullptr) {
        return 0;
    }
    const bool done = m_broadPhase != nullptr && m_broadPhase->update();
    task->state = done ? kStepTaskStateCompleted : kStepTaskStateIdle;
    return task->handle;
}

LowLevelHandle LowLevelScene::updatePairs(float timeStep) {
    SceneZoneTimer timer(zone(kSceneZonePairs));
    StepTask* task = beginStep(kStepTaskModePairs);
    if (task == nullptr) {
        return 0;
    }
    // Cleared only once a task is in hand: a call that answers 0 leaves the previous update's
    // changed pairs and touch counts in place.
    m_changedPairs.clearAll();
    advanceChangeStamp();
    setTouchCounts(0, 0);
    if (usesDefaultDispatcher()) {
        updatePairsInline();
    } else {
        updatePairsInTasks(timeStep);
    }
    task->state = kStepTaskStateCompleted;
    return task->handle;
}

PairRecord* LowLevelScene::pairAt(uint32_t index) const {
    return m_pairs.find(makeLowLevelHandle(m_slot, kLowLevelTypePair, index));
}

namespace {

// Starts loading, without waiting, the records a pair's update reads through the pair: its two objects
// (their body and shape links and local poses) and its contact store.
void pairPrefetchLinks(const PairRecord& pair) {
    // Reading the object pointers needs the pair record itself, which give() asked for two pairs
    // earlier. Called sooner, this would wait for that record and lose the overlap.
    if (pair.objectA != nullptr) {
        loadAhead(pair.objectA);
        loadAhead(&pair.objectA->localOrientation);
    }
    if (pair.objectB != nullptr) {
        loadAhead(pair.objectB);
        loadAhead(&pair.objectB->localOrientation);
    }
    loadAhead(pair.contactManager);
}

void pairPrefetchBody(const LowLevelBody* body) {
    if (body != nullptr) {
        // Taking a field's address reads nothing from the body, so this does not wait for it. The
        // fields are asked for one by one because they need not share a cache line.
        __builtin_prefetch(&body->position);
        __builtin_prefetch(&body->orientation);
        __builtin_prefetch(&body->lastMovedStamp);
    }
}

// The same for the records one link further, once the objects and the store are on their way: the bodies'
// poses and move stamps, the shapes' change stamps and the store's contact arrays.
void pairPrefetchLinked(const PairRecord& pair) {
    // The body and shape pointers are real reads of the object, so this belongs a few pairs after
    // pairPrefetchLinks, when the objects have had time to arrive.
    for (const CollisionObject* object : {pair.objectA, pair.objectB}) {
        if (object != nullptr) {
            pairPrefetchBody(object->body);
            __builtin_prefetch(object->shape);
        }
    }
    if (pair.contactManager != nullptr) {
        pair.contactManager->prefetchContacts();
    }
}

// Updates pairs in the order they are given, each one's records loading while the pairs before it are
// updated: a pair's record is asked for when it is given, its links a few pairs later and what they name a
// few pairs after that, so that the misses of neighbouring pairs overlap instead of following one another.
// Only loads are started early; the updates and their order are those of a plain loop.
class PairUpdatePipeline {
public:
    // Keeps references to the context, the bit set and both counters, which must outlive the
    // pipeline. The owner must call finish() after the last give(), as nothing else updates the
    // pairs still waiting.
    PairUpdatePipeline(ThreadContext& context, BitSet& changed, uint32_t& gained, uint32_t& lost)
        : m_context(context), m_changed(changed), m_gained(gained), m_lost(lost) {}
    // A copy would hold the same waiting pairs and update them a second time.
    PairUpdatePipeline(const PairUpdatePipeline&) = delete;
    PairUpdatePipeline& operator=(const PairUpdatePipeline&) = delete;

    void give(PairRecord* pair) {
        // Asked for before the oldest pair is updated, so the load runs during that update. The
        // pointer is dereferenced later and must not be null.
        __builtin_prefetch(pair);
        if (m_count == kDepth) {
            updateOldest();
        }
        // The waiting pairs form a ring starting at m_first. When the ninth pair is given, the
        // first is updated, m_first becomes 1 and m_count 7, so the new pair goes to slot (1 + 7)
        // % 8 = 0.
        m_waiting[(m_first + m_count) % kDepth] = pair;
        ++m_count;
        if (m_count > kLinksAt) {
            // Reaches back two pairs from the newest. The third pair given makes m_count 3, which
            // picks position 0 + 3 - 1 - 2 = 0, the first pair.
            pairPrefetchLinks(*m_waiting[(m_first + m_count - 1 - kLinksAt) % kDepth]);
        }
        if (m_count > kLinkedAt) {
            pairPrefetchLinked(*m_waiting[(m_first + m_count - 1 - kLinkedAt) % kDepth]);
        }
    }

    // Updates the pairs still waiting.
    void finish() {
        // The place in the ring, 8 - 1 - 5 = 2, that give() reached last when the ring was full.
        // As each update moves m_first on by one, the same offset names the next pair whose linked
        // records were not yet asked for. Once two or fewer wait, nothing is left at that offset.
        const uint32_t linkedPosition = kDepth - 1 - kLinkedAt;
        while (m_count != 0) {
            if (m_count > linkedPosition) {
                pairPrefetchLinked(*m_waiting[(m_first + linkedPosition) % kDepth]);
            }
            updateOldest();
        }
    }

private:
    // How many pairs wait in all, and how many pairs after one its links and what they name are asked for.
    static constexpr uint32_t kDepth = 8;
    // Both distances must stay below kDepth, with kLinksAt the smaller: the links have to arrive
    // before what they name is asked for. A kLinkedAt of 8 would also make the unsigned position
    // in finish() wrap around.
    static constexpr uint32_t kLinksAt = 2;
    static constexpr uint32_t kLinkedAt = 5;

    void updateOldest() {
        m_waiting[m_first]->update(m_context, m_changed, m_gained, m_lost);
        m_first = (m_first + 1) % kDepth;
        --m_count;
    }

    ThreadContext& m_context;
    BitSet& m_changed;
    uint32_t& m_gained;
    uint32_t& m_lost;
    PairRecord* m_waiting[kDepth] = {};
    uint32_t m_first = 0;
    uint32_t m_count = 0;
};

} // namespace

// One context serves all pairs, and touch changes go straight into the scene's bit set and two
// local counters, so no merging is needed afterwards.
void LowLevelScene::updatePairsInline() {
    ThreadContext* context = acquireThreadContext(*this);
    context->beginPass();
    uint32_t gained = 0;
    uint32_t lost = 0;
    PairUpdatePipeline pipeline(*context, m_changedPairs, gained, lost);
    forEachSetBit(m_activePairs, [&](uint32_t index) { pipeline.give(pairAt(index)); });
    pipeline.finish();
    setTouchCounts(gained, lost);
    releaseThreadContext(*this, context);
}

namespace {

// One pair task on a context of its own: the pairs' touch changes go to the context.
void runPairTask(void* data) {
    auto* task = static_cast<PairTask*>(data);
    LowLevelScene& scene = *task->scene;
    ThreadContext* context = acquireThreadContext(scene);
    // Workers run side by side and must not write the scene's bit set, so each fills its context's
    // own bits and counters, which updatePairsInTasks merges. One context may serve several tasks
    // of a pass, so its totals are added to here and not reset.
    PairUpdatePipeline pipeline(*context, context->newTouchBits, context->touchesGained,
                                context->touchesLost);
    for (uint32_t i = 0; i < task->count; ++i) {
        pipeline.give(task->pairs[i]);
    }
    pipeline.finish();
    releaseThreadContext(scene, context);
}

} // namespace

void LowLevelScene::beginPassOfIdleContexts() {
    // Takes the whole list off before walking it and puts it back afterwards. A context in use by
    // a task is not on the list and would be missed, so no pair task may be running.
    void* chain = m_threadContexts->takeAll();
    forEachThreadContextOf(chain, [](ThreadContext& context) { context.beginPass(); });
    m_threadContexts->giveBack(chain);
}

void LowLevelScene::updatePairsInTasks(float timeStep) {
    // Tasks submitted earlier may still hold contexts; waiting first brings those back to the idle
    // list before the pass begins on it.
    waitForTasks();
    beginPassOfIdleContexts();
    LowLevelArray<PairTask*> submitted;
    PairTask* filling = nullptr;
    forEachSetBit(m_activePairs, [&](uint32_t index) {
        if (filling == nullptr) {
            filling = static_cast<PairTask*>(m_pairTaskList.acquire());
            filling->scene = this;
            filling->timeStep = timeStep;
            filling->count = 0;
        }
        filling->pairs[filling->count++] = pairAt(index);
        // A full batch is submitted at once, so workers can start while the rest is still being
        // gathered. Active pairs for two and a half batches make two full tasks here and a
        // half-filled one after the loop.
        if (filling->count == kPairTaskMostPairs) {
            submitted.pushBack(filling);
            submitTask(&runPairTask, filling);
            filling = nullptr;
        }
    });
    if (filling != nullptr) {
        submitted.pushBack(filling);
        submitTask(&runPairTask, filling);
    }
    // Nothing below may run before this: until the wait ends, workers are still writing the
    // contexts' counters and bits and reading the task records.
    waitForTasks();
    uint32_t gained = 0;
    uint32_t lost = 0;
    void* chain = m_threadContexts->takeAll();
    forEachThreadContextOf(chain, [&](ThreadContext& context) {
        gained += context.touchesGained;
        lost += context.touchesLost;
        // The counters and bits are cleared as they are merged, or the next pass would count the
        // same touches again.
        context.touchesGained = 0;
        context.touchesLost = 0;
        m_changedPairs.orAssign(context.newTouchBits);
        context.newTouchBits.clearAll();
    });
    m_threadContexts->giveBack(chain);
    setTouchCounts(gained, lost);
    // Task records go back to the pool only now, since a worker reads its record until its last
    // pair has been given to the pipeline.
    for (uint32_t i = 0; i < submitted.count; ++i) {
        m_pairTaskList.release(submitted.data[i]);
    }
    submitted.release();
}

PairRecord* LowLevelScene::createPair(const PairDescriptor& descriptor) {
    PairRecord* pair = m_pairs.acquire();
    if (pair == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "scene: the pair pool is exhausted");
        return nullptr;
    }
    // Both object pointers are tested besides the result of setUp, because the update and the
    // reports rely on a pair having two objects. A rejected pair is released before null is
    // answered.
    if (!pair->setUp(descriptor) || pair->objectA == nullptr || pair->objectB == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "scene: a pair needs two live collision objects");
        pair->release();
        return nullptr;
    }
    return pair;
}

// Writes two words per pair, its handle and its user value, so the second started pair lands in
// started[2] and started[3]. The side is chosen by whether the pair touches now. No sizes are
// passed, so both arrays must be large enough.
bool LowLevelScene::getChangedPairs(LowLevelHandle* started, LowLevelHandle* stopped) const {
    uint32_t startedCount = 0;
    uint32_t stoppedCount = 0;
    forEachSetBit(m_changedPairs, [&](uint32_t index) {
        const PairRecord* pair = pairAt(index);
        // A changed bit can outlast its pair, when the pair is released between the update and
        // this call; such a bit is skipped.
        if (pair == nullptr) {
            return;
        }
        LowLevelHandle* out = pair->touching() ? &started[2 * startedCount++] : &stopped[2 * stoppedCount++];
        out[0] = pair->handle();
        out[1] = pair->userValue;
    });
    return true;
}

LowLevelHandle LowLevelScene::simulate(float timeStep) {
    SceneZoneTimer timer(zone(kSceneZoneDynamics));
    advanceDynamicsStamp();
    StepTask* task = beginStep(kStepTaskModeDynamics);
    if (task == nullptr) {
        return 0;
    }
    const bool done = m_dynamics->step(timeStep);
    task->state = done ? kStepTaskStateCompleted : kStepTaskStateIdle;
    return task->handle;
}

// Polls the handles in order without sleeping and answers the index of the first that is finished,
// or -1 for an empty list. If several are finished, the lowest index wins.
int32_t LowLevelScene::waitForAnyTask(const LowLevelHandle* handles, uint32_t count) {
    if (count == 0 || handles == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "scene: a wait needs at least one task");
        return -1;
    }
    for (;;) {
        for (uint32_t i = 0; i < count; ++i) {
            const StepTask* task = findTask(handles[i]);
            // A handle that names no task counts as finished, so waiting on a task already
            // released does not loop forever.
            if (task == nullptr) {
                return static_cast<int32_t>(i);
            }
            const uint32_t state = task->queryState();
            if (state != 0 && state != kStepTaskStateRunning) {
                return static_cast<int32_t>(i);
            }
        }
    }
}

StepTask* LowLevelScene::findTask(LowLevelHandle handle) {
    if (m_tasks == nullptr || lowLevelHandleType(handle) != kLowLevelTypeTask) {
        return nullptr;
    }
    return m_tasks->find(handle);
}

void LowLevelScene::releaseTask(LowLevelHandle handle) {
    StepTask* task = findTask(handle);
    if (task == nullptr || task->mode == kStepTaskModeIdle) {
        lowLevelLog(kLowLevelLogRejected, "scene: handle %x names no task in use", handle);
        return;
    }
    // Marking the record idle first lets the check above reject a second release of the same
    // handle, even if the handle still resolves to the record.
    task->mode = kStepTaskModeIdle;
    m_tasks->release(task);
}

// ---- reports ----

bool LowLevelScene::getTouchCounts(uint32_t* newTouches, uint32_t* lostTouches) const {
    if (newTouches != nullptr) {
        *newTouches = m_newTouchCount;
    }
    if (lostTouches != nullptr) {
        *lostTouches = m_lostTouchCount;
    }
    return true;
}

// Two handles per report, with 0 for a side without a body. The handles are read from the bodies
// now, so the bodies of a report must still exist when this is called.
bool LowLevelScene::getForceReports(LowLevelHandle* outPairs) const {
    for (uint32_t i = 0; i < m_forceReports.count; ++i) {
        const ForceReport& report = m_forceReports.data[i];
        outPairs[2 * i] = report.body0 != nullptr ? report.body0->handle() : 0;
        outPairs[2 * i + 1] = report.body1 != nullptr ? report.body1->handle() : 0;
    }
    return true;
}

bool LowLevelScene::getBrokenJoints(LowLevelHandle* outPairs) const {
    for (uint32_t i = 0; i < m_brokenJoints.count; ++i) {
        outPairs[2 * i] = m_brokenJoints.data[i].body0;
        outPairs[2 * i + 1] = m_brokenJoints.data[i].body1;
    }
    return true;
}

// ---- records ----

ShapeRecord* LowLevelScene::createShape(const LowLevelShapeDescriptor& descriptor) {
    ShapeRecord* shape = m_shapes.acquire();
    if (shape == nullptr) {
        return nullptr;
    }
    // A shape that cannot be set up goes back to the pool, so a failed call uses up no record.
    // createCollisionObject does the same.
    if (!shape->setUp(descriptor)) {
        m_shapes.release(shape);
        return nullptr;
    }
    return shape;
}

CollisionObject* LowLevelScene::createCollisionObject(const CollisionObjectDescriptor& descriptor) {
    CollisionObject* object = m_collisionObjects.acquire();
    if (object == nullptr) {
        return nullptr;
    }
    if (!object->setUp(descriptor)) {
        m_collisionObjects.release(object);
        return nullptr;
    }
    return object;
}

ShapeRecord* LowLevelScene::findShape(LowLevelHandle handle) const {
    // The type is checked first, so a handle of another kind answers null without its index being
    // looked up in this pool. The other find functions with a type check work alike.
    return lowLevelHandleType(handle) == kLowLevelTypeShape ? m_shapes.find(handle) : nullptr;
}

CollisionObject* LowLevelScene::findCollisionObject(LowLevelHandle handle) const {
    return lowLevelHandleType(handle) == kLowLevelTypeCollisionObject ? m_collisionObjects.find(handle)
                                                                      : nullptr;
}

void* LowLevelScene::findKindSixObject(LowLevelHandle) const {
    return nullptr;
}

PairRecord* LowLevelScene::findPair(LowLevelHandle handle) const {
    return lowLevelHandleType(handle) == kLowLevelTypePair ? m_pairs.find(handle) : nullptr;
}

LowLevelBody* LowLevelScene::createBody(const LowLevelBodyDescriptor& descriptor) {
    return m_dynamics->createBody(descriptor);
}

LowLevelBody* LowLevelScene::findBody(LowLevelHandle handle) const {
    return lowLevelHandleType(handle) == kLowLevelTypeBody ? m_dynamics->findBody(handle) : nullptr;
}

namespace {

// Copies the bytes instead of casting the pointer, since reading the words through a descriptor
// pointer would break the aliasing rules. The caller must supply at least sizeof(Descriptor)
// bytes, laid out exactly as the descriptor.
template <typename Descriptor> Descriptor descriptorFromWords(const uint32_t* words) {
    Descriptor descriptor;
    std::memcpy(static_cast<void*>(&descriptor), words, sizeof(Descriptor));
    return descriptor;
}

} // namespace

Joint* LowLevelScene::createConstraint(uint32_t family, const uint32_t* descriptorWords) {
    if (descriptorWords == nullptr) {
        return nullptr;
    }
    // The family alone decides how many bytes are read from the words, so it must match the
    // descriptor the caller packed.
    switch (family) {
    case kConstraintFamilySingleAxisJoint:
        return m_dynamics->createSingleAxisJoint(
            descriptorFromWords<SingleAxisJointDescriptor>(descriptorWords));
    case kConstraintFamilyPointFrictionJoint:
        return m_dynamics->createPointFrictionJoint(
            descriptorFromWords<PointFrictionJointDescriptor>(descriptorWords));
    case kConstraintFamilySixAxisJoint:
        return m_dynamics->createSixAxisJoint(
            descriptorFromWords<LowLevelSixAxisJointDescriptor>(descriptorWords));
    default:
        return nullptr;
    }
}

Joint* LowLevelScene::findConstraint(uint32_t family, LowLevelHandle handle) const {
    switch (family) {
    case kConstraintFamilySingleAxisJoint:
        return m_dynamics->findSingleAxisJoint(handle);
    case kConstraintFamilyPointFrictionJoint:
        return m_dynamics->findPointFrictionJoint(handle);
    case kConstraintFamilySixAxisJoint:
        return m_dynamics->findSixAxisJoint(handle);
    default:
        return nullptr;
    }
}

// Each family looks the handle up with its own typed finder before releasing. A handle that finds
// no joint, or an unknown family, changes nothing.
void LowLevelScene::releaseConstraint(uint32_t family, LowLevelHandle handle) {
    switch (family) {
    case kConstraintFamilySingleAxisJoint:
        if (SingleAxisJoint* joint = m_dynamics->findSingleAxisJoint(handle)) {
            m_dynamics->releaseJoint(joint);
        }
        return;
    case kConstraintFamilyPointFrictionJoint:
        if (PointFrictionJoint* joint = m_dynamics->findPointFrictionJoint(handle)) {
            m_dynamics->releaseJoint(joint);
        }
        return;
    case kConstraintFamilySixAxisJoint:
        if (SixAxisJoint* joint = m_dynamics->findSixAxisJoint(handle)) {
            m_dynamics->releaseJoint(joint);
        }
        return;
    default:
        return;
    }
}

LowLevelScene* createLowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag,
                                   uint32_t dynamicsArgument0, uint32_t dynamicsArgument1) {
    installNarrowPhaseKernels();
    // The constructor cannot return an error, so failures show as a change in this count: 3 before
    // and 4 after means some part is missing, and the scene is given back.
    const uint64_t failuresBefore = lowLevelAllocationFailures();
    auto* scene = sdkNewFrom<LowLevelScene>(LowLevelHeap{}, slot, broadPhaseKind, flag, dynamicsArgument0,
                                            dynamicsArgument1);
    if (scene == nullptr) {
        return nullptr;
    }
    if (lowLevelAllocationFailures() != failuresBefore) {
        // Some part could not be had: a scene without it would fail at its first step.
        scene->release();
        return nullptr;
    }
    return scene;
}

} // namespace vireo::physicssdk
