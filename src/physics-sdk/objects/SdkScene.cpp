#include "physics-sdk/objects/SdkScene.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/InteractionSceneLink.h"
#include "physics-sdk/objects/SceneEffectors.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SceneSimulationThread.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <chrono>
#include <new>
#include <thread>

namespace vireo::physicssdk {

namespace {

constexpr const char* kSdkSceneZoneNames[kSdkSceneZoneCount] = {"scene: poll step status",
                                                                "scene: pair markers",
                                                                "scene: debug objects",
                                                                "scene: debug counters",
                                                                "scene: debugger update",
                                                                "scene: simulate",
                                                                "scene: fetch",
                                                                "scene: effectors",
                                                                "scene: step",
                                                                "scene: sleep reports",
                                                                "scene: broken joints",
                                                                "scene: actor creation",
                                                                "scene: actor release",
                                                                "scene: settings"};

// The kinds of the scene's built-in threads.
constexpr uint32_t kSdkSceneWorkerKind = 0;
constexpr uint32_t kSdkSceneBackgroundKind = 1;
// A thread's processor mask that stands for every processor.
constexpr uint32_t kSdkSceneAllProcessors = 0xFFFFFFFFu;
constexpr uint32_t kSdkSceneProcessorBits = 32;
// How long a worker that ran a task looks for the next before it sleeps, in nanoseconds, and the
// processor pauses between its looks (each look takes the queue's lock; the worker yields after each).
constexpr uint64_t kSdkSceneWorkerWatchLimit = 300000;
constexpr int kSdkSceneWorkerWatchPauses = 32;

PhysicsMutex* sdkSceneMakeLock() {
    return sdkNew<PhysicsMutex>(kPhysicsTagSceneLock);
}

void sdkSceneFreeLock(PhysicsMutex* lock) {
    if (lock != nullptr) {
        sdkDelete(lock);
    }
}

// A worker or background thread of the scene: it runs the built-in scheduler's task loop of its kind
// until the scheduler is shut down.
class SdkSceneWorkerThread final : public PhysicsThread {
public:
    SdkSceneWorkerThread(SceneTaskQueue& scheduler, uint32_t kind) : m_scheduler(scheduler), m_kind(kind) {}
    ~SdkSceneWorkerThread() override {
        if (status() == kPhysicsThreadStarted) {
            requestQuit();
            m_scheduler.shutDown();
            join();
        }
    }
    void run() override {
        for (;;) {
            if (m_kind == kSdkSceneWorkerKind && watchForWork()) {
                continue;
            }
            const int32_t result = m_kind == kSdkSceneWorkerKind
                                       ? m_scheduler.runFirst(kSceneTaskModeWaitUnlessShutDown)
                                       : m_scheduler.runSecond(kSceneTaskModeWaitUnlessShutDown);
            if (result == kSceneTaskRunShutDown || result == kSceneTaskRunStopped) {
                return;
            }
        }
    }

private:
    // Looks for a task now and then for a while before the worker sleeps: a step hands its workers a
    // second task group shortly after the first, which a sleeping worker would take only once woken.
    // True when a task ran.
    bool watchForWork() {
        const auto start = std::chrono::steady_clock::now();
        const auto limit = std::chrono::nanoseconds(kSdkSceneWorkerWatchLimit);
        while (std::chrono::steady_clock::now() - start < limit) {
            if (m_scheduler.runFirst(kSceneTaskModePoll) != kSceneTaskRunNone) {
                return true;
            }
            for (int i = 0; i < kSdkSceneWorkerWatchPauses; ++i) {
                __builtin_ia32_pause();
            }
            // On a processor shared with another thread of the step, that one runs meanwhile.
            std::this_thread::yield();
        }
        return false;
    }

    SceneTaskQueue& m_scheduler;
    uint32_t m_kind;
};

void sdkSceneDeleteThread(void* thread) {
    auto* worker = static_cast<SdkSceneWorkerThread*>(thread);
    sdkDelete(worker);
}

} // namespace

void computeBoundsPlanes(const MinMaxBox& box, BoundsPlane (&out)[6]) {
    const Vector3& lo = box.minimum;
    const Vector3& hi = box.maximum;
    // Each normal points into the box from the face it passes through.
    const Vector3 normals[6] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f},  {0.0f, -1.0f, 0.0f},
                                {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}};
    const Vector3 facePoints[6] = {{hi.x, 0.0f, 0.0f}, {lo.x, 0.0f, 0.0f}, {0.0f, hi.y, 0.0f},
                                   {0.0f, lo.y, 0.0f}, {0.0f, 0.0f, hi.z}, {0.0f, 0.0f, lo.z}};
    for (uint32_t i = 0; i < 6; ++i) {
        const Vector3& n = normals[i];
        const Vector3& p = facePoints[i];
        out[i].normal = n;
        // The plane is {x : n . x + distance = 0} with its solid side where that is negative: with the
        // distance -(n . p) the face lies on the plane and the box's inside is free.
        out[i].distance = -(n.x * p.x + n.y * p.y + n.z * p.z);
    }
}

namespace {

// The cursor moves to the next set bit of bits, itself included, wrapping to 0 past bit 31; the
// processor it lands on, after which it moves on by one.
uint32_t sdkSceneNextProcessor(uint32_t bits, uint32_t& cursor) {
    while (cursor < kSdkSceneProcessorBits && (bits & (1u << cursor)) == 0) {
        ++cursor;
    }
    if (cursor >= kSdkSceneProcessorBits) {
        cursor = 0;
    }
    return cursor++;
}

} // namespace

void assignThreadProcessors(uint32_t mask, uint32_t count, uint32_t* out) {
    const uint32_t bits = mask != 0 ? mask : kSdkSceneAllProcessors;
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = sdkSceneNextProcessor(bits, cursor);
    }
}

// ---- construction and attachment ----

SdkScene::SdkScene(SdkRoot* root) : m_root(root) {
    m_statistics.owner = this;
    m_descriptor.fixedSubStep = kSceneInitialFixedSubStep;
    m_descriptor.maxSubSteps = kSceneInitialMaxSubSteps;
    m_descriptor.subStepMethod = kSubStepMethodFixed;
    m_descriptor.stepNotifier = nullptr;
    m_descriptor.lowLevelInterfaceC = nullptr;
    m_writeLock = sdkSceneMakeLock();
    m_auxiliaryLock = sdkSceneMakeLock();
    m_effectors =
        createSceneEffectors(*this, m_writeLock, m_auxiliaryLock, m_rowIds, m_columnIds, m_builtInScheduler);
    m_forceFields = createSceneForceFields(this);
    m_profileZones.setZoneCount(kSdkSceneZoneCount);
    for (uint32_t i = 0; i < kSdkSceneZoneCount; ++i) {
        m_profileZones.nameZone(kSdkSceneZoneNames[i], i);
    }
}

void SdkScene::attachLowLevelScene(SceneCore* scene) {
    m_lowLevelScene = scene;
    // The interaction manager the low-level SDK gave the scene core is the scene's.
    api::InteractionSceneLink* link = scene != nullptr ? api::interactionSceneLinkOf(scene) : nullptr;
    m_interactionManager = link != nullptr ? &link->getManager() : nullptr;
    // The scene core's default material is the scene's first material.
    m_materialCount = 1;
    if (scene != nullptr && m_materials.size() == 0) {
        createDefaultMaterialObject();
    }
    publishToDebugger(true, true);
    // Actors are built on the scene core through the object layer's core over it.
    if (scene != nullptr && m_sceneObjectCore == nullptr) {
        m_sceneObjectCore = api::createSceneObjectCore(this, scene);
        m_objectCore = m_sceneObjectCore;
    }
}

// ---- initialisation ----

void SdkScene::applyLimits(const SceneDescriptor& descriptor) {
    if (descriptor.limits == nullptr) {
        m_hasLimits = 0;
        return;
    }
    m_hasLimits = 1;
    const uint32_t actors = descriptor.limits->maxActors;
    if (actors != 0) {
        m_actors.reserveExact(actors < kSceneActorReserveLimit ? actors : kSceneActorReserveLimit);
    }
    m_limits = *descriptor.limits;
}

bool SdkScene::initFromDescriptor(const SceneDescriptor& descriptor) {
    m_descriptor = descriptor;
    applyLimits(descriptor);
    m_descriptor.limits = m_hasLimits != 0 ? &m_limits : nullptr;
    if (descriptor.sceneBoundsBox != nullptr) {
        m_sceneBoundsBox = *descriptor.sceneBoundsBox;
        m_descriptor.sceneBoundsBox = &m_sceneBoundsBox;
    }
    m_userData = descriptor.userData;
    if (descriptor.addGroundPlane != 0) {
        createGroundPlane();
    }
    if (descriptor.addBoundsPlanes != 0 && descriptor.sceneBoundsBox != nullptr) {
        createBoundsPlanes();
    }
    m_timeAccumulator = 0.0f;
    if ((descriptor.flags & kSceneFlagOwnStepThread) != 0) {
        startSimulationThread(descriptor.stepThreadStackSize, descriptor.stepThreadPriority);
    } else {
        stopSimulationThread();
    }
    startWorkerThreads(descriptor.workerThreadCount, descriptor.backgroundThreadCount,
                       descriptor.workerStackSize, descriptor.workerPriority, descriptor.backgroundPriority);
    lendWorkersToTheStep();
    if (m_effectors != nullptr) {
        m_effectors->useScheduler(static_cast<SceneTaskScheduler*>(descriptor.scheduler));
    }
    publishToDebugger(false, false);
    m_extension.attachScene(this);
    return true;
}

PhysicsActor* SdkScene::createStaticPlane(const Vector3& normal, float distance, uint32_t shapeFlags) {
    PlaneShapeDescriptor plane;
    plane.normal = normal;
    plane.d = distance;
    plane.flags |= shapeFlags;
    ActorDescriptor actor;
    actor.shapes.pushBack(&plane);
    return createActor(actor);
}

void SdkScene::createGroundPlane() {
    const PlaneShapeDescriptor defaults;
    createStaticPlane(defaults.normal, defaults.d, 0);
}

void SdkScene::createBoundsPlanes() {
    BoundsPlane planes[6];
    computeBoundsPlanes(m_sceneBoundsBox, planes);
    // A plane shape descriptor's d is the constant of normal . p = d, which the plane kind negates into the
    // scene core's form (the wall's): the wall goes in as -distance.
    for (const BoundsPlane& plane : planes) {
        createStaticPlane(plane.normal, -plane.distance, kShapeFlagBoundsWall);
    }
}

// ---- built-in threads ----

void SdkScene::startWorkerThreads(uint32_t workerCount, uint32_t backgroundCount, uint32_t stackSize,
                                  uint32_t workerPriority, uint32_t backgroundPriority) {
    const uint32_t counts[2] = {workerCount, backgroundCount};
    const uint32_t masks[2] = {m_descriptor.workerAffinity, m_descriptor.backgroundAffinity};
    const uint32_t priorities[2] = {workerPriority, backgroundPriority};
    PointerArray* lists[2] = {&m_workerThreads, &m_backgroundThreads};
    for (uint32_t kind = kSdkSceneWorkerKind; kind <= kSdkSceneBackgroundKind; ++kind) {
        const uint32_t bits = masks[kind] != 0 ? masks[kind] : kSdkSceneAllProcessors;
        uint32_t cursor = 0;
        for (uint32_t i = 0; i < counts[kind]; ++i) {
            const uint32_t processor = sdkSceneNextProcessor(bits, cursor);
            auto* thread =
                sdkNew<SdkSceneWorkerThread>(kPhysicsTagSceneWorkerThread, m_builtInScheduler, kind);
            if (thread == nullptr) {
                return;
            }
            const uint32_t count = lists[kind]->size();
            lists[kind]->pushBack(thread);
            if (lists[kind]->size() != count + 1) {
                sdkSceneDeleteThread(thread);
                return;
            }
            thread->setPriority(static_cast<int32_t>(priorities[kind]));
            thread->start(stackSize);
            thread->setAffinityMask(masks[kind], processor);
        }
    }
}

void SdkScene::lendWorkersToTheStep() {
    const uint32_t workers = m_descriptor.scheduler == nullptr ? m_workerThreads.size() : 0;
    m_stepWorkers.setWorkerCount(workers);
    if (api::InteractionSceneLink* link =
            m_lowLevelScene != nullptr ? api::interactionSceneLinkOf(m_lowLevelScene) : nullptr) {
        link->setStepWorkers(workers != 0 ? &m_stepWorkers : nullptr);
    }
    LowLevelScene* lowLevel =
        m_lowLevelScene != nullptr ? findSceneByHandle(m_lowLevelScene->getLowLevelScene()) : nullptr;
    if (lowLevel == nullptr) {
        return;
    }
    lowLevel->setDispatcherThreads(workers != 0 ? workers : 1);
    if (workers != 0) {
        lowLevel->setDispatcher(&SceneStepWorkers::dispatch, &m_stepWorkers);
    } else if (lowLevel->dispatcher() == &SceneStepWorkers::dispatch) {
        lowLevel->setDispatcher(nullptr, nullptr);
    }
}

void SdkScene::stopAllThreads() {
    // A scene with the application's scheduler leaves its threads to their destruction, which stops them.
    if (m_descriptor.scheduler != nullptr) {
        return;
    }
    // The step's work stays on the stepping thread from now on.
    m_stepWorkers.setWorkerCount(0);
    for (PointerArray* list : {&m_workerThreads, &m_backgroundThreads}) {
        for (uint32_t i = 0; i < list->size(); ++i) {
            static_cast<SdkSceneWorkerThread*>(list->at(i))->requestQuit();
        }
    }
    // Every worker and background loop ends once the scheduler is shut down.
    m_builtInScheduler.shutDown();
    for (PointerArray* list : {&m_workerThreads, &m_backgroundThreads}) {
        for (uint32_t i = 0; i < list->size(); ++i) {
            static_cast<SdkSceneWorkerThread*>(list->at(i))->join();
        }
    }
}

// ---- polling the built-in scheduler ----

namespace {

// False, with code 1, for a wait mode other than 0 or 1 or a scene with a scheduler of the application's.
bool sdkScenePollAccepted(uint32_t mode, const void* userScheduler, const char* operation) {
    if (mode > 1 || userScheduler != nullptr) {
        reportPhysicsError(
            kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr, "PhysicsScene::%s: %s", operation,
            mode > 1 ? "the wait mode is neither 0 nor 1" : "the scene has the application's scheduler");
        return false;
    }
    return true;
}

} // namespace

int32_t SdkScene::pollWorkerTask(uint32_t mode) {
    if (!sdkScenePollAccepted(mode, m_descriptor.scheduler, "pollWorkerTask")) {
        return kSceneTaskRunNone;
    }
    return m_builtInScheduler.runFirst(mode == 0 ? kSceneTaskModePoll : kSceneTaskModeWaitUnlessStopped);
}

int32_t SdkScene::pollBackgroundTask(uint32_t mode) {
    if (!sdkScenePollAccepted(mode, m_descriptor.scheduler, "pollBackgroundTask")) {
        return kSceneTaskRunNone;
    }
    // The background queue is never stopped, only shut down: its waiting mode is the shut-down one.
    return m_builtInScheduler.runSecond(mode == 0 ? kSceneTaskModePoll : kSceneTaskModeWaitUnlessShutDown);
}

void SdkScene::resumeScheduler() {
    if (m_descriptor.scheduler == nullptr) {
        m_builtInScheduler.resume();
    }
}

void SdkScene::releaseWorkerThreads() {
    stopAllThreads();
    for (PointerArray* list : {&m_workerThreads, &m_backgroundThreads}) {
        for (uint32_t i = 0; i < list->size(); ++i) {
            sdkSceneDeleteThread(list->at(i));
        }
        list->release();
    }
}

// ---- destruction ----

void SdkScene::releaseActors() {
    // The last actor goes first, so no entry moves while the list empties.
    while (m_actors.size() != 0) {
        auto* actor =
            static_cast<api::ActorObject*>(static_cast<PhysicsActor*>(m_actors.at(m_actors.size() - 1)));
        m_actors.popBack();
        api::releaseActorObject(actor);
    }
    m_actors.release();
}

SdkScene::~SdkScene() {
    stopSimulationThread();
    releaseWorkerThreads();
    releaseJoints();
    // The cloths hold shapes and live on the compartments' scene cores: they go before either.
    releaseCloths();
    releaseSpringDampers();
    // The force fields name actors and their groups hold the actors' shape cores.
    destroySceneForceFields(m_forceFields);
    m_forceFields = nullptr;
    // The copies in the compartments name the primary scene's actors: they go first.
    m_extension.destroyMirrors();
    releaseActors();
    releaseLinkObjects();
    // The compartments' workers stop and their scene cores go once no actor is left on them.
    m_extension.withdrawCompartments();
    m_extension.compartments().destroyAll();
    api::destroySceneObjectCore(m_sceneObjectCore);
    m_sceneObjectCore = nullptr;
    releaseMaterials();
    destroySceneEffectors(m_effectors);
    m_effectors = nullptr;
    if (m_lowLevelScene != nullptr) {
        SceneCore::release(m_lowLevelScene);
        m_lowLevelScene = nullptr;
    }
    sdkSceneFreeLock(m_writeLock);
    sdkSceneFreeLock(m_auxiliaryLock);
    m_writeLock = m_auxiliaryLock = nullptr;
    withdrawSceneFromDebugger();
    freeDebuggerBlocks();
    m_debuggerObjects.release();
    m_debugRenderable.release();
}

} // namespace vireo::physicssdk
