// Covers the low-level scene's own machinery: its four profiling zones (zone 3 under zone 2, a second
// reading right after the first finds 0 elapsed, every step operation opening and closing its zone in the
// profiler); the step-task pool (three records at the start, the fourth in use gets index 3, a released
// record is the next one handed out, growth 2n + 1, a step answering a completed task, a scene without
// broad phase failing its update); waiting for any of several tasks; the default dispatcher running a task
// at once and a custom one receiving the two phases; per-thread contexts (16-byte aligned, reused from the
// idle list, a pass clearing the touch state, the pose cache invalidated when its stamp wraps); the
// fixed-size record pools (slabs of 32, destruction reaching exactly the live records); every block of a
// busy scene given back when it goes; the profiler's counts summing every thread's zones (threads holding
// zones open, a later round of threads, a zone closed on another thread); and, on several threads, tasks of a
// threaded dispatcher each working on a context of its own whose counts the scene gathers after the wait, and
// the task pool handing out each record to one holder at a time and answering finds on other threads while
// it grows.
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelProfiler.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/StepTask.h"
#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

class LowLevelSceneTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(3, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override {
        scene->release();
        LowLevelLayerFixture::TearDown();
    }

    LowLevelScene* scene = nullptr;
};

TEST_F(LowLevelSceneTest, ANewSceneHasFourZonesWithTheIslandZoneUnderTheDynamicsZone) {
    ASSERT_EQ(scene->zoneCount(), kSceneZoneCount);
    ProfileZoneReading readings[kSceneZoneCount];
    ASSERT_EQ(scene->readProfileZones(readings), kSceneZoneCount);
    std::set<std::string> names;
    for (uint32_t i = 0; i < kSceneZoneCount; ++i) {
        ASSERT_NE(readings[i].name, nullptr);
        names.insert(readings[i].name);
        EXPECT_EQ(readings[i].parent, i == 3 ? 2 : -1) << "zone " << i;
        EXPECT_EQ(readings[i].elapsed, 0u);
    }
    EXPECT_EQ(names.size(), kSceneZoneCount) << "every zone has its own name";
    EXPECT_EQ(lowLevelTicksPerMicrosecond(), 1000u);
}

TEST_F(LowLevelSceneTest, ReadingTheZonesResetsTheirElapsedTicks) {
    for (int i = 0; i < 3; ++i) {
        scene->releaseTask(scene->updateBroadPhase());
        scene->releaseTask(scene->updatePairs(1.0f / 60));
        scene->releaseTask(scene->simulate(1.0f / 60));
    }
    ProfileZoneReading first[kSceneZoneCount];
    scene->readProfileZones(first);
    ProfileZoneReading second[kSceneZoneCount];
    scene->readProfileZones(second);
    for (uint32_t i = 0; i < kSceneZoneCount; ++i) {
        EXPECT_EQ(second[i].elapsed, 0u) << "zone " << i;
    }
}

TEST_F(LowLevelSceneTest, EveryStepOperationOpensAndClosesItsZoneInTheProfiler) {
    struct Case {
        uint32_t zone;
        LowLevelHandle (*step)(LowLevelScene&);
    };
    const Case cases[] = {
        {kSceneZoneBroadPhase, [](LowLevelScene& s) { return s.updateBroadPhase(); }},
        {kSceneZonePairs, [](LowLevelScene& s) { return s.updatePairs(0.01f); }},
        {kSceneZoneDynamics, [](LowLevelScene& s) { return s.simulate(0.01f); }},
    };
    for (const Case& c : cases) {
        const uint16_t id = static_cast<uint16_t>(scene->zone(c.zone).profilerId);
        EXPECT_STREQ(profilerNameOf(id), scene->zone(c.zone).name);
        const uint64_t before = profilerClosedZones(id);
        scene->releaseTask(c.step(*scene));
        EXPECT_EQ(profilerClosedZones(id), before + 1) << "zone " << c.zone;
        EXPECT_EQ(profilerOpenZones(id), 0) << "zone " << c.zone;
    }
}

// Threads that open zones together, hold them open while the counts are read, and close them; then a second
// round of threads (taking the counts the first round's threads left) does the same, and a zone opened on
// one thread is closed on another.
TEST_F(LowLevelSceneTest, ZoneCountsOfSeveralThreadsSumToEveryZoneOpenedAndClosed) {
    constexpr uint32_t kThreads = 6;
    constexpr uint32_t kZonesEach = 1000;
    const uint16_t id = profilerRegisterName("LowLevelSceneTest.CountedOnThreads");
    const uint64_t before = profilerClosedZones(id);
    const int32_t openBefore = profilerOpenZones(id);
    for (uint32_t round = 0; round < 2; ++round) {
        std::atomic<uint32_t> holding{0};
        std::atomic<bool> release{false};
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (uint32_t i = 0; i < kZonesEach; ++i) {
                    profilerBeginZone(id);
                    profilerEndZone(id);
                }
                profilerBeginZone(id);
                holding.fetch_add(1);
                while (!release.load()) {
                    std::this_thread::yield();
                }
                profilerEndZone(id);
            });
        }
        while (holding.load() != kThreads) {
            std::this_thread::yield();
        }
        EXPECT_EQ(profilerOpenZones(id), openBefore + static_cast<int32_t>(kThreads)) << "round " << round;
        release.store(true);
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(profilerOpenZones(id), openBefore) << "round " << round;
        EXPECT_EQ(profilerClosedZones(id), before + (round + 1) * kThreads * (kZonesEach + 1))
            << "round " << round;
    }
    std::thread opener([&] { profilerBeginZone(id); });
    opener.join();
    EXPECT_EQ(profilerOpenZones(id), openBefore + 1);
    profilerEndZone(id);
    EXPECT_EQ(profilerOpenZones(id), openBefore);
    EXPECT_EQ(profilerClosedZones(id), before + 2 * kThreads * (kZonesEach + 1) + 1);
}

TEST_F(LowLevelSceneTest, StepsAnswerACompletedTaskOfTheirModeAndAdvanceTheirStamps) {
    const uint32_t changeBefore = scene->changeStamp();
    const uint32_t dynamicsBefore = scene->dynamicsStamp();
    EXPECT_EQ(changeBefore, 1u);
    EXPECT_EQ(dynamicsBefore, 1u);
    struct Case {
        LowLevelHandle handle;
        uint32_t mode;
    };
    const Case cases[] = {{scene->updateBroadPhase(), kStepTaskModeBroadPhase},
                          {scene->updatePairs(0.01f), kStepTaskModePairs},
                          {scene->simulate(0.01f), kStepTaskModeDynamics}};
    for (const Case& c : cases) {
        ASSERT_NE(c.handle, 0u);
        EXPECT_EQ(lowLevelHandleType(c.handle), kLowLevelTypeTask);
        EXPECT_EQ(lowLevelHandleSlot(c.handle), scene->slot());
        const StepTask* task = scene->findTask(c.handle);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->mode, c.mode);
        EXPECT_EQ(task->queryState(), kStepTaskStateCompleted);
        scene->releaseTask(c.handle);
        EXPECT_EQ(task->queryState(), kStepTaskStateIdle);
    }
    EXPECT_EQ(scene->changeStamp(), changeBefore + 1);
    EXPECT_EQ(scene->dynamicsStamp(), dynamicsBefore + 1);
}

TEST_F(LowLevelSceneTest, ASceneWithoutBroadPhaseFailsItsBroadPhaseUpdate) {
    LowLevelScene* bare = createLowLevelScene(4, 2, 0, 0, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->broadPhase(), nullptr);
    const LowLevelHandle task = bare->updateBroadPhase();
    ASSERT_NE(task, 0u);
    EXPECT_EQ(bare->findTask(task)->queryState(), kStepTaskStateIdle);
    bare->releaseTask(task);
    bare->release();
}

TEST_F(LowLevelSceneTest, TheFourthTaskGetsIndexThreeAndAReleasedTaskIsReusedFirst) {
    StepTaskPool& pool = *scene->tasks();
    EXPECT_EQ(pool.recordCount(), kStepTaskPoolInitialRecords);
    EXPECT_EQ(pool.freeCount(), kStepTaskPoolInitialRecords);
    std::vector<StepTask*> taken;
    for (uint32_t i = 0; i < 4; ++i) {
        taken.push_back(pool.acquire());
        ASSERT_NE(taken.back(), nullptr);
        EXPECT_EQ(lowLevelHandleIndex(taken.back()->handle), i);
        EXPECT_EQ(taken.back()->queryState(), kStepTaskStateIdle);
        EXPECT_EQ(taken.back()->mode, kStepTaskModeIdle);
    }
    // Records grow 0 -> 1 -> 3 at the start and to 2 x 3 + 1 for the fourth.
    EXPECT_EQ(pool.recordCapacity(), 7u);
    const LowLevelHandle second = pool.find(makeLowLevelHandle(scene->slot(), kLowLevelTypeTask, 1))->handle;
    pool.release(pool.find(second));
    StepTask* again = pool.acquire();
    EXPECT_EQ(again->handle, second);
    for (uint32_t i = 0; i < 4; ++i) {
        pool.release(pool.find(makeLowLevelHandle(scene->slot(), kLowLevelTypeTask, i)));
    }
    EXPECT_EQ(pool.freeCount(), 4u);
}

TEST_F(LowLevelSceneTest, WaitingForAnyTaskAnswersThePositionOfTheFirstThatIsNotRunning) {
    StepTaskPool& pool = *scene->tasks();
    StepTask* tasks[3] = {pool.acquire(), pool.acquire(), pool.acquire()};
    const LowLevelHandle handles[3] = {tasks[0]->handle, tasks[1]->handle, tasks[2]->handle};
    const uint32_t states[][3] = {{1, 1, 2}, {1, 5, 2}, {0, 1, 5}, {2, 1, 1}};
    const int32_t expected[] = {2, 1, 2, 0};
    for (uint32_t c = 0; c < 4; ++c) {
        for (uint32_t i = 0; i < 3; ++i) {
            pool.find(handles[i])->state = states[c][i];
        }
        EXPECT_EQ(scene->waitForAnyTask(handles, 3), expected[c]) << "case " << c;
    }
    LogRecorder::taken();
    EXPECT_EQ(scene->waitForAnyTask(handles, 0), -1);
    const auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kLowLevelLogRejected);
    for (StepTask* task : tasks) {
        pool.release(pool.find(task->handle));
    }
}

struct DispatchLog {
    std::vector<uint32_t> phases;
    int ran = 0;
};

void dispatchCountTask(void* data) {
    ++static_cast<DispatchLog*>(data)->ran;
}

void dispatchRecording(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* userData) {
    static_cast<DispatchLog*>(userData)->phases.push_back(phase);
    if (phase == kDispatchPhaseSubmit) {
        task(taskData);
    }
}

TEST_F(LowLevelSceneTest, TheDefaultDispatcherRunsATaskBeforeTheSubmitReturns) {
    EXPECT_TRUE(scene->usesDefaultDispatcher());
    DispatchLog log;
    for (int i = 1; i <= 3; ++i) {
        scene->submitTask(&dispatchCountTask, &log);
        EXPECT_EQ(log.ran, i);
    }
    scene->waitForTasks();
    EXPECT_EQ(log.ran, 3);
}

TEST_F(LowLevelSceneTest, AnInstalledDispatcherReceivesEachTaskAndTheWait) {
    DispatchLog log;
    scene->setDispatcher(&dispatchRecording, &log);
    EXPECT_FALSE(scene->usesDefaultDispatcher());
    EXPECT_EQ(scene->dispatchUserData(), &log);
    scene->submitTask(&dispatchCountTask, &log);
    scene->submitTask(&dispatchCountTask, &log);
    scene->waitForTasks();
    EXPECT_EQ(log.phases,
              (std::vector<uint32_t>{kDispatchPhaseSubmit, kDispatchPhaseSubmit, kDispatchPhaseWait}));
    EXPECT_EQ(log.ran, 2);
    scene->setDispatcher(nullptr, nullptr);
    EXPECT_TRUE(scene->usesDefaultDispatcher());
}

TEST_F(LowLevelSceneTest, ThreadContextsAreAlignedAndComeBackFromTheIdleList) {
    ThreadContext* a = acquireThreadContext(*scene);
    ThreadContext* b = acquireThreadContext(*scene);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    releaseThreadContext(*scene, a);
    releaseThreadContext(*scene, b);
    // The idle list hands back the last one given.
    EXPECT_EQ(acquireThreadContext(*scene), b);
    EXPECT_EQ(acquireThreadContext(*scene), a);
    releaseThreadContext(*scene, a);
    releaseThreadContext(*scene, b);
}

TEST_F(LowLevelSceneTest, APassClearsTheTouchStateAndAdvancesTheCacheStamp) {
    ThreadContext* context = acquireThreadContext(*scene);
    context->newTouchBits.set(70);
    context->movedProxies.set(5);
    context->touchesGained = 3;
    context->touchesLost = 2;
    const uint32_t stamp = context->poseCache.stamp;
    context->poseCache.entries[9].stamp = stamp;
    context->beginPass();
    EXPECT_EQ(context->poseCache.stamp, stamp + 1);
    EXPECT_EQ(context->poseCache.entries[9].stamp, stamp) << "no wrap: entries keep their stamps";
    EXPECT_FALSE(context->newTouchBits.test(70));
    EXPECT_FALSE(context->movedProxies.test(5));
    EXPECT_EQ(context->touchesGained, 0u);
    EXPECT_EQ(context->touchesLost, 0u);
    releaseThreadContext(*scene, context);
}

TEST_F(LowLevelSceneTest, TheCacheStampWrapsAfterTwoToTheThirtyTwoMinusOnePassesAndInvalidatesEveryEntry) {
    ThreadContext* context = acquireThreadContext(*scene);
    // The stamp starts at 1; 2^32 - 2 passes bring it to the largest value, the next one wraps it.
    context->poseCache.stamp = 1u + (0xFFFFFFFFu - 1u);
    for (ShapePose& entry : context->poseCache.entries) {
        entry.stamp = context->poseCache.stamp;
    }
    context->beginPass();
    EXPECT_EQ(context->poseCache.stamp, 1u);
    uint32_t stale = 0;
    for (const ShapePose& entry : context->poseCache.entries) {
        stale += entry.stamp == 0 ? 1 : 0;
    }
    EXPECT_EQ(stale, kShapePoseCacheSize);
    releaseThreadContext(*scene, context);
}

int g_fixedRecordsDestroyed = 0;
std::set<void*> g_fixedRecordsSeen;

void fixedRecordDestroy(void* record) {
    ++g_fixedRecordsDestroyed;
    g_fixedRecordsSeen.insert(record);
}

TEST_F(LowLevelSceneTest, FixedRecordPoolsTakeSlabsOfThirtyTwoAndDestroyOnlyTheLiveRecords) {
    struct Case {
        FixedRecordPool& pool;
        uint32_t bytes;
    };
    const Case cases[] = {{scene->compactManagers(), contactManagerRecordBytes()},
                          {scene->fullManagers(), contactManagerRecordBytes()}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.pool.recordBytes(), c.bytes);
        EXPECT_EQ(c.pool.slabBytes(), c.bytes * 32);
        EXPECT_EQ(c.pool.slabCapacity(), kFixedRecordInitialSlabs);
    }
    FixedRecordPool pool(contactManagerRecordBytes());
    pool.recordDestructor = &fixedRecordDestroy;
    std::vector<void*> records;
    for (int i = 0; i < 33; ++i) {
        records.push_back(pool.acquire());
    }
    EXPECT_EQ(pool.slabCount(), 2u);
    EXPECT_EQ(std::set<void*>(records.begin(), records.end()).size(), records.size());
    std::set<void*> live(records.begin(), records.end());
    for (int i = 0; i < 33; i += 3) {
        pool.release(records[i]);
        live.erase(records[i]);
    }
    g_fixedRecordsDestroyed = 0;
    g_fixedRecordsSeen.clear();
    pool.destroy();
    EXPECT_EQ(g_fixedRecordsDestroyed, static_cast<int>(live.size()));
    EXPECT_EQ(g_fixedRecordsSeen, live);
}

TEST_F(LowLevelSceneTest, ABusySceneGivesBackEveryBlockWhenItGoes) {
    LowLevelScene* busy = createLowLevelScene(9, kBroadPhaseKindSweep, 1, 2, 3);
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->flag(), 1);
    ThreadContext* contexts[3] = {acquireThreadContext(*busy), acquireThreadContext(*busy),
                                  acquireThreadContext(*busy)};
    for (ThreadContext* context : contexts) {
        context->workspace.reserveWords(1000);
        releaseThreadContext(*busy, context);
    }
    LowLevelShapeDescriptor custom;
    custom.kind = kShapeKindCustom;
    ASSERT_NE(busy->createShape(custom), nullptr);
    PairRecord* pair = busy->pairs().acquire();
    ASSERT_NE(pair, nullptr);
    new (busy->compactManagers().acquire()) ContactManifold(*pair);
    busy->pairTaskList().acquire();
    busy->activePairs().set(4000);
    busy->forceReports().pushBack(ForceReport{nullptr, nullptr});
    busy->tasks()->acquire();
    busy->release();
    // The fixture's shutdown expects no block left.
}

// Runs each submitted task on a thread of its own; the wait joins them all.
struct ThreadedDispatch {
    std::mutex lock;
    std::vector<std::thread> running;
};

void dispatchOnThreads(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* userData) {
    auto* dispatch = static_cast<ThreadedDispatch*>(userData);
    std::lock_guard<std::mutex> hold(dispatch->lock);
    if (phase == kDispatchPhaseSubmit) {
        dispatch->running.emplace_back([task, taskData] { task(taskData); });
        return;
    }
    for (std::thread& thread : dispatch->running) {
        thread.join();
    }
    dispatch->running.clear();
}

struct CountingTask {
    LowLevelScene* scene;
    uint32_t index;
};

void countOnOwnContext(void* data) {
    auto* task = static_cast<CountingTask*>(data);
    ThreadContext* context = acquireThreadContext(*task->scene);
    for (int i = 0; i < 100; ++i) {
        ++context->touchesGained;
    }
    context->newTouchBits.set(task->index);
    releaseThreadContext(*task->scene, context);
}

TEST_F(LowLevelSceneTest, TasksOnSeveralThreadsEachCountOnAContextTheSceneGathersAfterTheWait) {
    ThreadedDispatch dispatch;
    scene->setDispatcher(&dispatchOnThreads, &dispatch);
    constexpr uint32_t kTasks = 16;
    for (int round = 0; round < 3; ++round) {
        // Every idle context starts the pass clean, as the pair update does.
        void* chain = scene->threadContexts().takeAll();
        for (void* node = chain; node != nullptr; node = spinLockedListNext(node)) {
            static_cast<ThreadContext*>(node)->beginPass();
        }
        scene->threadContexts().giveBack(chain);
        CountingTask tasks[kTasks];
        for (uint32_t i = 0; i < kTasks; ++i) {
            tasks[i] = CountingTask{scene, i};
            scene->submitTask(&countOnOwnContext, &tasks[i]);
        }
        scene->waitForTasks();
        uint32_t gained = 0;
        BitSet touched;
        chain = scene->threadContexts().takeAll();
        for (void* node = chain; node != nullptr; node = spinLockedListNext(node)) {
            auto* context = static_cast<ThreadContext*>(node);
            gained += context->touchesGained;
            touched.orAssign(context->newTouchBits);
        }
        scene->threadContexts().giveBack(chain);
        EXPECT_EQ(gained, kTasks * 100u) << "round " << round;
        for (uint32_t i = 0; i < kTasks; ++i) {
            EXPECT_TRUE(touched.test(i)) << "round " << round << " task " << i;
        }
        touched.release();
    }
}

TEST_F(LowLevelSceneTest, TheTaskPoolHandsEachRecordToOneHolderAtATimeAcrossThreads) {
    StepTaskPool& pool = *scene->tasks();
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    constexpr int kHeld = 6; // more than the first records, so the pool grows while tasks are held
    std::atomic<int> owners[64] = {};
    std::atomic<bool> clash{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                StepTask* held[kHeld];
                for (StepTask*& task : held) {
                    task = pool.acquire();
                    const uint32_t index = lowLevelHandleIndex(task->handle);
                    if (index >= 64 || owners[index].fetch_add(1) != 0) {
                        clash = true;
                    }
                    task->state = kStepTaskStateRunning;
                }
                for (StepTask* task : held) {
                    // The record is still the one handed out, wherever the pool grew meanwhile.
                    const uint32_t index = lowLevelHandleIndex(task->handle);
                    if (index >= 64 || task->state != kStepTaskStateRunning) {
                        clash = true;
                        continue;
                    }
                    owners[index].fetch_sub(1);
                    pool.release(task);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(clash.load());
    EXPECT_EQ(pool.freeCount(), pool.recordCount());
}

// Finders on other threads look up every record handed out so far while the pool grows its table many times
// over: each finds the record its handle names, and a handle past the records finds nothing.
TEST_F(LowLevelSceneTest, FindingTasksOnOtherThreadsWhileThePoolGrowsAnswersTheRecordOfEachHandle) {
    StepTaskPool& pool = *scene->tasks();
    constexpr uint32_t kRecords = 3000;
    constexpr int kFinders = 3;
    std::vector<StepTask*> handedOut(kRecords, nullptr);
    std::atomic<uint32_t> published{0};
    std::atomic<bool> wrong{false};
    std::vector<std::thread> finders;
    for (int t = 0; t < kFinders; ++t) {
        finders.emplace_back([&] {
            for (uint32_t seen = 0; seen < kRecords;) {
                seen = published.load(std::memory_order_acquire);
                for (uint32_t i = 0; i < seen; ++i) {
                    StepTask* expected = handedOut[i];
                    if (pool.find(expected->handle) != expected) {
                        wrong = true;
                    }
                }
                if (pool.find(kRecords + 7) != nullptr) {
                    wrong = true;
                }
            }
        });
    }
    for (uint32_t i = 0; i < kRecords; ++i) {
        handedOut[i] = pool.acquire();
        ASSERT_NE(handedOut[i], nullptr);
        published.store(i + 1, std::memory_order_release);
    }
    for (std::thread& finder : finders) {
        finder.join();
    }
    EXPECT_FALSE(wrong.load());
    EXPECT_GE(pool.recordCapacity(), kRecords);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
