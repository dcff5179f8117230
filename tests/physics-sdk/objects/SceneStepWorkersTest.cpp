// The scene's worker threads running its step. The dispatcher over the built-in queue: every task of a group
// runs exactly once and the wait returns only after the last, on the worker threads and never on the
// waiting thread, with the queue stopped as a new scene's is (and the stop kept afterwards); at most one
// helper per worker and never more helpers than tasks; with no worker a task runs at once when submitted;
// the tasks compute under the waiting thread's floating-point mode and the workers get theirs back; work
// handed to run beside the next group runs on the waiting thread while the workers take that group's tasks
// (at once without workers or beside kept work, and when finished); a group whose last tasks outlast the
// waiting thread's watch still ends after them. A real scene (the SDK root's, stepped by simulate and the
// blocking fetch) of many islands - columns of boxes, a plank across two of them, spheres rolling into them,
// a hinged chain - on 0, 1, 2, 4 and 7 workers: every body bit-equal to the run without workers after every
// step, the workers having run the step's groups, and the interaction manager's touching contacts the same
// after every step; and the same after the scene's threads were stopped, when the step's tasks run on the
// stepping thread. The fetch's pruner update: a falling pile's pruners (every shape's entry and bounds bits,
// the pools, the dynamic tree) and the answers of queries over it after every fetch equal, bit for bit, on
// 0, 1 and 4 workers, with shapes leaving the bounds queue at each fetch.

#include "physics-sdk/objects/SceneStepWorkers.h"
#include "host/FloatControl.h"
#include "physics-sdk/collision/DynamicTreePruner.h"
#include "physics-sdk/objects/InteractionSceneLink.h"
#include "physics-sdk/objects/SceneTaskQueue.h"
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/simulation/CoreJoints.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Worker threads looping on a queue's first ring until it is shut down, as the scene's own workers do.
class QueueWorkers {
public:
    QueueWorkers(SceneTaskQueue& queue, uint32_t count) : m_queue(queue) {
        for (uint32_t i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                while (m_queue.runFirst(kSceneTaskModeWaitUnlessShutDown) != kSceneTaskRunShutDown) {
                }
            });
        }
    }
    ~QueueWorkers() {
        m_queue.shutDown();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    QueueWorkers(const QueueWorkers&) = delete;
    QueueWorkers& operator=(const QueueWorkers&) = delete;

private:
    SceneTaskQueue& m_queue;
    std::vector<std::thread> m_threads;
};

// One task's record: how often it ran, on which thread, under which control word.
struct TaskRecord {
    std::atomic<int> runs{0};
    std::thread::id thread;
    uint32_t controlWord = 0;
};

void recordTask(void* data) {
    auto* record = static_cast<TaskRecord*>(data);
    record->thread = std::this_thread::get_id();
    record->controlWord = controlFloatingPoint(0, 0);
    // Long enough that the other workers find tasks left to take.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    record->runs.fetch_add(1);
}

class SceneStepWorkersTest : public SdkSceneFixture {};

TEST_F(SceneStepWorkersTest, EveryTaskOfAGroupRunsOnceOnTheWorkersBeforeTheWaitReturns) {
    struct Case {
        uint32_t workers;
        uint32_t tasks;
    };
    for (const Case c : {Case{1, 5}, Case{4, 40}, Case{7, 3}}) {
        SCOPED_TRACE(c.workers);
        SceneTaskQueue queue;
        ASSERT_TRUE(queue.isStopping()) << "a new queue is stopped, as a new scene's is";
        std::vector<TaskRecord> records(c.tasks);
        {
            QueueWorkers threads(queue, c.workers);
            SceneStepWorkers workers(queue);
            workers.setWorkerCount(c.workers);
            for (TaskRecord& record : records) {
                SceneStepWorkers::dispatch(kDispatchPhaseSubmit, &recordTask, &record, &workers);
            }
            for (const TaskRecord& record : records) {
                EXPECT_EQ(record.runs.load(), 0) << "a submitted task waits for the group's wait";
            }
            SceneStepWorkers::dispatch(kDispatchPhaseWait, nullptr, nullptr, &workers);
            std::set<std::thread::id> threadsSeen;
            for (const TaskRecord& record : records) {
                EXPECT_EQ(record.runs.load(), 1);
                EXPECT_NE(record.thread, std::this_thread::get_id());
                threadsSeen.insert(record.thread);
            }
            EXPECT_LE(threadsSeen.size(), std::min(c.workers, c.tasks));
            EXPECT_EQ(workers.groupsOnWorkers(), 1u);
            EXPECT_TRUE(queue.isStopping()) << "the step leaves the application's stop as it was";
            EXPECT_EQ(queue.firstCount(), 0u);
            // A wait without tasks hands nothing out.
            SceneStepWorkers::dispatch(kDispatchPhaseWait, nullptr, nullptr, &workers);
            EXPECT_EQ(workers.groupsOnWorkers(), 1u);
        }
    }
}

TEST_F(SceneStepWorkersTest, WithoutWorkersATaskRunsAtOnceOnTheSubmittingThread) {
    SceneTaskQueue queue;
    SceneStepWorkers workers(queue);
    TaskRecord record;
    SceneStepWorkers::dispatch(kDispatchPhaseSubmit, &recordTask, &record, &workers);
    EXPECT_EQ(record.runs.load(), 1);
    EXPECT_EQ(record.thread, std::this_thread::get_id());
    SceneStepWorkers::dispatch(kDispatchPhaseWait, nullptr, nullptr, &workers);
    EXPECT_EQ(record.runs.load(), 1);
    EXPECT_EQ(workers.groupsOnWorkers(), 0u);
}

TEST_F(SceneStepWorkersTest, TasksComputeUnderTheWaitingThreadsFloatingPointModeAndTheWorkersKeepTheirs) {
    SceneTaskQueue queue;
    QueueWorkers threads(queue, 3);
    SceneStepWorkers workers(queue);
    workers.setWorkerCount(3);
    std::vector<TaskRecord> records(12);
    const FloatUnitState saved = saveFloatUnitState();
    const uint32_t stepping = controlFloatingPoint(kFloatRoundTowardZero, kFloatRoundingMask);
    for (TaskRecord& record : records) {
        SceneStepWorkers::dispatch(kDispatchPhaseSubmit, &recordTask, &record, &workers);
    }
    SceneStepWorkers::dispatch(kDispatchPhaseWait, nullptr, nullptr, &workers);
    restoreFloatUnitState(saved);
    const uint32_t own = controlFloatingPoint(0, 0);
    for (const TaskRecord& record : records) {
        EXPECT_EQ(record.controlWord, stepping);
    }
    // A group after that, under the thread's own mode again, sees the workers' mode as it was.
    std::vector<TaskRecord> later(6);
    for (TaskRecord& record : later) {
        SceneStepWorkers::dispatch(kDispatchPhaseSubmit, &recordTask, &record, &workers);
    }
    SceneStepWorkers::dispatch(kDispatchPhaseWait, nullptr, nullptr, &workers);
    for (const TaskRecord& record : later) {
        EXPECT_EQ(record.controlWord, own);
    }
}

// What the work beside a group saw: how often it ran and on which thread.
struct BesideRecord {
    std::atomic<int> runs{0};
    std::thread::id thread;
};

void recordBesideWork(void* data) {
    auto* record = static_cast<BesideRecord*>(data);
    record->thread = std::this_thread::get_id();
    record->runs.fetch_add(1);
}

// A group task that waits (boundedly) for the work beside its group, noting whether it came first.
struct AwaitingTask {
    const BesideRecord* beside = nullptr;
    std::atomic<bool> sawBeside{false};
};

void awaitBesideWork(void* data) {
    auto* task = static_cast<AwaitingTask*>(data);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (task->beside->runs.load() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    task->sawBeside = task->beside->runs.load() != 0;
}

TEST_F(SceneStepWorkersTest, WorkBesideTheNextGroupRunsOnTheWaitingThreadWhileTheWorkersTakeItsTasks) {
    SceneTaskQueue queue;
    QueueWorkers threads(queue, 2);
    SceneStepWorkers workers(queue);
    workers.setWorkerCount(2);
    BesideRecord beside;
    workers.runBesideNextGroup(&recordBesideWork, &beside);
    EXPECT_EQ(beside.runs.load(), 0) << "the work waits for a group";
    SceneStepWorkers::dispatch(kDispatchPhaseWait, nullptr, nullptr, &workers);
    EXPECT_EQ(beside.runs.load(), 0) << "a wait without tasks is no group to run beside";
    AwaitingTask tasks[2];
    for (AwaitingTask& task : tasks) {
        task.beside = &beside;
        SceneStepWorkers::dispatch(kDispatchPhaseSubmit, &awaitBesideWork, &task, &workers);
    }
    SceneStepWorkers::dispatch(kDispatchPhaseWait, nullptr, nullptr, &workers);
    EXPECT_EQ(beside.runs.load(), 1);
    EXPECT_EQ(beside.thread, std::this_thread::get_id());
    for (const AwaitingTask& task : tasks) {
        EXPECT_TRUE(task.sawBeside.load()) << "the tasks ran while the work beside them did";
    }
    // The work is kept for one group only.
    TaskRecord later;
    SceneStepWorkers::dispatch(kDispatchPhaseSubmit, &recordTask, &later, &workers);
    SceneStepWorkers::dispatch(kDispatchPhaseWait, nullptr, nullptr, &workers);
    EXPECT_EQ(beside.runs.load(), 1);
}

TEST_F(SceneStepWorkersTest, WorkBesideAGroupRunsAtOnceWithoutWorkersOrBesideKeptWorkAndWhenFinished) {
    SceneTaskQueue queue;
    SceneStepWorkers alone(queue);
    BesideRecord withoutWorkers;
    alone.runBesideNextGroup(&recordBesideWork, &withoutWorkers);
    EXPECT_EQ(withoutWorkers.runs.load(), 1);
    EXPECT_EQ(withoutWorkers.thread, std::this_thread::get_id());

    QueueWorkers threads(queue, 1);
    SceneStepWorkers workers(queue);
    workers.setWorkerCount(1);
    BesideRecord kept;
    BesideRecord second;
    workers.runBesideNextGroup(&recordBesideWork, &kept);
    workers.runBesideNextGroup(&recordBesideWork, &second);
    EXPECT_EQ(kept.runs.load(), 0);
    EXPECT_EQ(second.runs.load(), 1) << "one piece is kept at a time; the next runs at once";
    workers.finishBesideWork();
    EXPECT_EQ(kept.runs.load(), 1);
    workers.finishBesideWork();
    EXPECT_EQ(kept.runs.load(), 1) << "a finished piece is not run again";
}

void sleepPastTheWatch(void* data) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(4 * kStepWorkersWatchLimit));
    static_cast<TaskRecord*>(data)->runs.fetch_add(1);
}

TEST_F(SceneStepWorkersTest, AGroupWhoseLastTasksOutlastTheWatchEndsAfterThem) {
    SceneTaskQueue queue;
    QueueWorkers threads(queue, 2);
    SceneStepWorkers workers(queue);
    workers.setWorkerCount(2);
    std::vector<TaskRecord> records(3);
    for (TaskRecord& record : records) {
        SceneStepWorkers::dispatch(kDispatchPhaseSubmit, &sleepPastTheWatch, &record, &workers);
    }
    SceneStepWorkers::dispatch(kDispatchPhaseWait, nullptr, nullptr, &workers);
    for (const TaskRecord& record : records) {
        EXPECT_EQ(record.runs.load(), 1);
    }
}

// ---- a real scene on several workers ----

constexpr float kWorkerSceneStep = 1.0f / 60.0f;
constexpr uint32_t kWorkerSceneSteps = 150;
constexpr uint32_t kWorkerColumns = 6;
constexpr uint32_t kWorkerLevels = 4;
constexpr uint32_t kWorkerSpheres = 6;
constexpr uint32_t kWorkerChainLinks = 4;
constexpr float kWorkerHalf = 0.25f;

using SceneRecord = testsupport::StepTrace; // every body's state after every step
// Whether each contact interaction of the scene's interaction manager touches, in its order, after every
// step.
using TouchRecord = std::vector<std::vector<uint8_t>>;

std::vector<uint8_t> touchingInteractions(SceneCore* core) {
    std::vector<uint8_t> touching;
    api::InteractionSceneLink* link = api::interactionSceneLinkOf(core);
    if (link == nullptr) {
        return touching;
    }
    const api::InteractionManager& manager = link->getManager();
    for (const uint32_t kind : {api::kInteractionContact, api::kInteractionNoContact}) {
        for (uint32_t i = 0; i < manager.interactionCount(kind); ++i) {
            const auto* interaction =
                static_cast<const api::CollisionInteraction*>(manager.interactionAt(kind, i));
            touching.push_back(interaction->isTouching() ? 1 : 0);
        }
    }
    return touching;
}

class SceneWorkerStepsTest : public SdkSceneFixture {
protected:
    void TearDown() override {
        releaseJoints();
        SdkSceneFixture::TearDown();
    }
    void releaseJoints() {
        for (JointCore* joint : m_joints) {
            destroyCoreJoint(joint);
        }
        m_joints.clear();
    }

    // A hinge between parent (null: the world) and child at the world point.
    void hinge(SceneCore* core, RigidBodyCore* parent, RigidBodyCore* child, const Vector3& anchor) {
        JointCoreDescriptor descriptor;
        descriptor.bodies[0] = parent;
        descriptor.bodies[1] = child;
        RigidBodyCore* sides[2] = {parent, child};
        for (int i = 0; i < 2; ++i) {
            Vector3 local = anchor;
            if (sides[i] != nullptr) {
                local.subtractInPlace(sides[i]->getPose().position);
            }
            descriptor.localAnchor[i] = local;
        }
        const HingeCoreDescriptor record;
        JointCore* joint = core->createJoint(jointCreationSlotOfType(kJointTypeHinge), descriptor, &record);
        ASSERT_NE(joint, nullptr);
        m_joints.push_back(joint);
    }

    // Columns of boxes a little turned and offset, a plank across the first two, spheres rolling into the
    // columns and a chain hanging from the world beside them: many islands that meet, part and sleep.
    std::vector<RigidBodyCore*> build(SceneCore* core) {
        std::vector<RigidBodyCore*> bodies;
        MaterialCore* material = core->getMaterial(0);
        material->setCoefficient(0, 0.5f);
        material->setCoefficient(1, 0.5f);
        addStaticBox(core, Vector3{0.0f, -0.5f, 0.0f}, Vector3{10.0f, 0.5f, 10.0f});
        const Vector3 half{kWorkerHalf, kWorkerHalf, kWorkerHalf};
        for (uint32_t column = 0; column < kWorkerColumns; ++column) {
            for (uint32_t level = 0; level < kWorkerLevels; ++level) {
                const float turn = 0.04f * static_cast<float>(level + column);
                const Quaternion orientation{0.0f, std::sin(turn), 0.0f, std::cos(turn)};
                bodies.push_back(
                    addBody(core,
                            Vector3{1.2f * static_cast<float>(column) + 0.02f * level,
                                    kWorkerHalf + 0.51f * static_cast<float>(level), 0.01f * column},
                            kShapeBox, 0.0f, half, orientation));
            }
        }
        // Across the tops of the first two columns: their islands become one.
        const float top = kWorkerHalf + 0.51f * static_cast<float>(kWorkerLevels) + 0.05f;
        bodies.push_back(addBoxBody(core, Vector3{0.6f, top, 0.0f}, Vector3{1.0f, 0.05f, 0.2f}));
        for (uint32_t i = 0; i < kWorkerSpheres; ++i) {
            RigidBodyCore* sphere =
                addSphereBody(core, Vector3{1.2f * static_cast<float>(i), 0.3f, 3.0f + 0.3f * i}, 0.3f);
            sphere->setLinearVelocity(Vector3{0.1f * i, 0.0f, -4.0f});
            bodies.push_back(sphere);
        }
        RigidBodyCore* parent = nullptr;
        for (uint32_t link = 0; link < kWorkerChainLinks; ++link) {
            const float x = -3.0f - 0.6f * static_cast<float>(link + 1);
            RigidBodyCore* body = addBoxBody(core, Vector3{x, 3.0f, 0.0f}, Vector3{0.2f, 0.2f, 0.2f});
            hinge(core, parent, body, Vector3{x + 0.3f, 3.0f, 0.0f});
            bodies.push_back(body);
            parent = body;
        }
        return bodies;
    }

    // The scene stepped kWorkerSceneSteps times with the workers (its threads stopped first when asked),
    // every body's state after every step; the groups its workers ran and, when asked, the interaction
    // manager's touching contacts after every step.
    SceneRecord run(uint32_t workers, bool stopThreads, uint64_t* groupsOnWorkers,
                    TouchRecord* touches = nullptr) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -9.81f, 0.0f);
        descriptor.workerThreadCount = workers;
        SdkScene* scene = createScene(descriptor);
        EXPECT_NE(scene, nullptr);
        if (scene == nullptr) {
            return {};
        }
        const std::vector<RigidBodyCore*> bodies = build(scene->getLowLevelScene());
        if (stopThreads) {
            scene->stopAllThreads();
        }
        SceneRecord record;
        for (uint32_t step = 0; step < kWorkerSceneSteps; ++step) {
            stepScene(scene, kWorkerSceneStep);
            testsupport::addRigidBodies(record.emplace_back(), bodies);
            if (touches != nullptr) {
                touches->push_back(touchingInteractions(scene->getLowLevelScene()));
            }
        }
        *groupsOnWorkers = scene->getStepWorkers().groupsOnWorkers();
        releaseJoints();
        releaseShapes();
        m_root->releaseScene(scene);
        return record;
    }

    std::vector<JointCore*> m_joints;
};

TEST_F(SceneWorkerStepsTest, ASceneOnZeroOneTwoFourAndSevenWorkersIsBitEqualAfterEveryStep) {
    uint64_t groups = 0;
    TouchRecord referenceTouches;
    const SceneRecord reference = run(0, false, &groups, &referenceTouches);
    ASSERT_EQ(reference.size(), kWorkerSceneSteps);
    EXPECT_EQ(groups, 0u);
    // Contacts began and ended: the touching the interaction manager's narrow-phase pass finds changed.
    ASSERT_FALSE(referenceTouches.empty());
    EXPECT_NE(referenceTouches.front(), referenceTouches.back());
    // The scene moved: the spheres rolled into the columns, the chain swung.
    EXPECT_TRUE(testsupport::compareStepStates(1, reference.front(), reference.back()).parted);
    for (const uint32_t workers : {1u, 2u, 4u, 7u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        TouchRecord touches;
        const SceneRecord record = run(workers, false, &groups, &touches);
        // The chain never rests: every step's islands at least went to the workers.
        EXPECT_GE(groups, kWorkerSceneSteps);
        EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(reference, record)));
        // The pass ran beside the pair update's group and found what it found on the stepping thread alone.
        EXPECT_EQ(touches, referenceTouches);
    }
}

TEST_F(SceneWorkerStepsTest, AfterItsThreadsStopTheSceneStepsOnTheSteppingThreadWithTheSameResults) {
    uint64_t groups = 0;
    const SceneRecord reference = run(0, false, &groups);
    const SceneRecord stopped = run(4, true, &groups);
    EXPECT_EQ(groups, 0u);
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(reference, stopped)));
}

// ---- the fetch's pruner bounds over the workers ----

constexpr uint32_t kFetchPileColumns = 12;
constexpr uint32_t kFetchPileLevels = 54;
constexpr uint32_t kFetchPileSteps = 24;
constexpr float kFetchPileHalf = 0.2f;
constexpr uint32_t kFetchSleepers = 6;

// A float's bits, so that the comparisons are bit for bit.
uint32_t floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void addBoxBits(std::vector<uint32_t>& out, const Vector3& minimum, const Vector3& maximum) {
    for (const float value : {minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z}) {
        out.push_back(floatBits(value));
    }
}

// The dynamic pruner's tree from its root: each node's box and each leaf's pool indices, depth first.
void addTreeBits(std::vector<uint32_t>& out, const BoxTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    addBoxBits(out, node->min, node->max);
    if (node->isLeaf()) {
        out.push_back(node->primitiveCount);
        out.insert(out.end(), node->primitives, node->primitives + node->primitiveCount);
        return;
    }
    addTreeBits(out, node->firstChild());
    addTreeBits(out, node->firstChild() + 1);
}

// The scene's pruners after a fetch: every shape's pool slot, flags and bounds entry (in creation order),
// each pool's objects by shape index, the dynamic tree, and the answers of queries over the pile (shape
// indices in the order the pruners give them).
struct PrunerSnapshot {
    std::vector<uint32_t> entries;
    std::vector<uint32_t> pools;
    std::vector<uint32_t> tree;
    std::vector<uint32_t> queries;
    bool operator==(const PrunerSnapshot&) const = default;
};

class SceneFetchBoundsTest : public SdkSceneFixture {
protected:
    uint32_t shapeIndex(const void* owner) const {
        const auto found = std::find(m_shapes.begin(), m_shapes.end(), owner);
        return static_cast<uint32_t>(found - m_shapes.begin());
    }

    PrunerSnapshot snapshot(SceneCore* core) {
        PrunerSnapshot out;
        for (ShapeCore* shape : m_shapes) {
            const PrunerObject& object = shape->prunerObject;
            out.entries.push_back(object.poolIndex);
            out.entries.push_back(object.prunerSlot);
            out.entries.push_back(object.flags);
            if (const MinMaxBox* bounds = object.pooledBounds(); bounds != nullptr) {
                addBoxBits(out.entries, bounds->minimum, bounds->maximum);
            }
        }
        for (uint32_t slot = 0; slot < 2; ++slot) {
            Pruner* pruner = core->pruningManager.pruner(slot);
            if (pruner == nullptr) {
                continue;
            }
            const PruningPool& pool = pruner->pool();
            for (uint32_t i = 0; i < pool.total; ++i) {
                out.pools.push_back(shapeIndex(pool.objects[i]->owner));
                addBoxBits(out.pools, pool.bounds[i].minimum, pool.bounds[i].maximum);
            }
        }
        if (core->prunerTypes[1] == kPrunerTypeDynamicTree) {
            const auto* dynamic = static_cast<const DynamicTreePruner*>(core->pruningManager.pruner(1));
            if (dynamic->tree() != nullptr) {
                addTreeBits(out.tree, dynamic->tree()->root());
            }
        }
        QueryScratch scratch;
        PrunerResults results;
        for (uint32_t column = 0; column < kFetchPileColumns; column += 3) {
            const float x = 1.0f * static_cast<float>(column);
            const MinMaxBox box{Vector3{x - 0.5f, 0.0f, -0.5f}, Vector3{x + 1.5f, 30.0f, 0.5f}};
            results.clear();
            core->pruningManager.overlapAabb(scratch, results, box,
                                             kPrunerSlotMaskStatic | kPrunerSlotMaskDynamic, 0xFFFFFFFFu);
            out.queries.push_back(results.size());
            for (uint32_t i = 0; i < results.size(); ++i) {
                out.queries.push_back(shapeIndex(static_cast<PrunerObject*>(results.at(i))->owner));
            }
        }
        scratch.release();
        results.release();
        return out;
    }

    // Columns of boxes falling onto the ground, a little turned (hundreds of shapes queued each step): the
    // pruners after every fetch.
    std::vector<PrunerSnapshot> run(uint32_t workers) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -9.81f, 0.0f);
        descriptor.workerThreadCount = workers;
        SdkScene* scene = createScene(descriptor);
        EXPECT_NE(scene, nullptr);
        if (scene == nullptr) {
            return {};
        }
        SceneCore* core = scene->getLowLevelScene();
        addStaticBox(core, Vector3{0.0f, -0.5f, 0.0f}, Vector3{20.0f, 0.5f, 20.0f});
        const Vector3 half{kFetchPileHalf, kFetchPileHalf, kFetchPileHalf};
        for (uint32_t column = 0; column < kFetchPileColumns; ++column) {
            for (uint32_t level = 0; level < kFetchPileLevels; ++level) {
                const float turn = 0.05f * static_cast<float>(level + 2 * column);
                const Quaternion orientation{0.0f, std::sin(turn), 0.0f, std::cos(turn)};
                addBody(core,
                        Vector3{1.0f * static_cast<float>(column) + 0.01f * level,
                                kFetchPileHalf + 0.45f * static_cast<float>(level), 0.02f * column},
                        kShapeBox, 0.0f, half, orientation);
            }
        }
        // Sleeping boxes beside the pile, moved before every step: their shapes are queued once and leave
        // the queue at the fetch, the shapes after them in the queue taking their places.
        std::vector<RigidBodyCore*> sleepers;
        for (uint32_t i = 0; i < kFetchSleepers; ++i) {
            sleepers.push_back(addBoxBody(core, Vector3{-6.0f, 1.0f, 1.0f * static_cast<float>(i)}, half));
            sleepers.back()->setWakeCounter(-1.0f);
        }
        std::vector<PrunerSnapshot> record;
        for (uint32_t step = 0; step < kFetchPileSteps; ++step) {
            for (uint32_t i = 0; i < kFetchSleepers; ++i) {
                RigidPose pose;
                pose.position.set(-6.0f, 1.0f + 0.1f * static_cast<float>(step),
                                  1.0f * static_cast<float>(i));
                const float turn = 0.1f * static_cast<float>(step + i);
                pose.rotation = Quaternion{std::sin(turn), 0.0f, 0.0f, std::cos(turn)};
                sleepers[i]->setGlobalPose(pose);
            }
            stepScene(scene, kWorkerSceneStep);
            record.push_back(snapshot(core));
        }
        for (const RigidBodyCore* sleeper : sleepers) {
            EXPECT_FALSE(sleeper->isAwake());
        }
        releaseShapes();
        m_root->releaseScene(scene);
        return record;
    }
};

TEST_F(SceneFetchBoundsTest, ThePrunersAfterEveryFetchAreBitEqualOnZeroOneAndFourWorkers) {
    const std::vector<PrunerSnapshot> reference = run(0);
    ASSERT_EQ(reference.size(), kFetchPileSteps);
    // The pile moved and the sleepers stayed asleep: the bounds entries changed, and the queries found boxes.
    EXPECT_NE(reference.front().entries, reference.back().entries);
    EXPECT_GT(reference.back().queries.size(), 4u + 4u * kFetchPileLevels);
    ASSERT_FALSE(reference.back().tree.empty());
    for (const uint32_t workers : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const std::vector<PrunerSnapshot> record = run(workers);
        ASSERT_EQ(record.size(), reference.size());
        for (uint32_t step = 0; step < reference.size(); ++step) {
            EXPECT_EQ(record[step].entries, reference[step].entries) << "step " << step;
            EXPECT_EQ(record[step].pools, reference[step].pools) << "step " << step;
            EXPECT_EQ(record[step].tree, reference[step].tree) << "step " << step;
            EXPECT_EQ(record[step].queries, reference[step].queries) << "step " << step;
        }
    }
}

} // namespace

} // namespace vireo::physicssdk
