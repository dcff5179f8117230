// How a scene core advances time: simulate runs its substeps under the SDK's floating-point mode, each step
// a fixed sequence of phases that hands the broad phase, the pair update and the dynamics to the low-level
// scene's task groups and reads the bodies back between them; finishFetch hands the results to the bodies
// and the pruners. Every task-group wait is examined: a status other than success is reported with code 4
// and the first one is kept for finishFetch (the zero step's broad phase included).

#include "physics-sdk/scenecore/SceneStep.h"

#include "core/log/Assert.h"
#include "physics-sdk/collision/ProfileZones.h"

#include "host/FloatControl.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/ProfileClock.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/scenecore/BodyPool.h"
#include "physics-sdk/scenecore/ManagedObjectTable.h"
#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "physics-sdk/scenecore/SweptPairs.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// Waiting for a task group of the low-level scene; the end-of-simulate visualisation; the fetch; each
// advance of the optional manager.
constexpr uint32_t kStepZoneLowLevelWait = 39;
constexpr uint32_t kSimulateZoneVisualisation = 20;
constexpr uint32_t kFetchZone = 21;
constexpr uint32_t kSimulateZoneOptionalManager = 22;

// Times one phase of the step in its zone of the scene's profiler (nothing without one).
class StepZone {
public:
    StepZone(SceneCore& scene, uint32_t zone) : m_set(scene.profileZones), m_zone(zone) {
        if (m_set != nullptr) {
            m_set->enterZone(m_zone, profileClockNow());
        }
    }
    ~StepZone() {
        if (m_set != nullptr) {
            m_set->leaveZone(m_zone, profileClockNow());
        }
    }
    StepZone(const StepZone&) = delete;
    StepZone& operator=(const StepZone&) = delete;

private:
    ProfileZoneSet* m_set;
    uint32_t m_zone;
};

const SceneTaskCalls kLayerTaskCalls{&startLowLevelUntimedGroup, &startLowLevelTaskGroup,
                                     &startLowLevelFinalGroup, &waitLowLevelTasks, &releaseLowLevelTasks};
const SceneTaskCalls* g_sceneTaskCalls = &kLayerTaskCalls;

// A started group waited for and released; a failing wait is reported and kept.
void stepFinishGroup(SceneCore& scene, LowLevelHandle group) {
    const SceneTaskCalls& calls = getSceneTaskCalls();
    uint32_t status = 0;
    {
        StepZone waiting(scene, kStepZoneLowLevelWait);
        status = calls.wait(group);
        calls.release(group);
    }
    if (status != kLowLevelTasksSucceeded) {
        reportLowLevelFailure(status, scene.lowLevelError);
    }
}

// The broad phase on the scene's task context between the client's two calls: the pairs it found reach the
// pair manager.
void stepRunBroadPhase(SceneCore& scene) {
    scene.broadPhaseClient.beginStep();
    stepFinishGroup(scene, getSceneTaskCalls().startUntimed(scene.lowLevelContext));
    scene.broadPhaseClient.collectPairs();
}

bool stepDebuggerConnected() {
    PhysicsServices* services = getPhysicsServices();
    RemoteDebuggerConnection* link = services != nullptr ? services->getDebuggerLink() : nullptr;
    return link != nullptr && link->isConnected();
}

StepController* stepControllerOf(const SceneCore& scene) {
    return static_cast<StepController*>(scene.stepController);
}

RigidBodyCore* stepBodyOf(void* actor) {
    return static_cast<ActorCore*>(actor)->getBody();
}

// The SDK's mode for the step: rounding to nearest (what the simulation's arithmetic is written for) and
// the x87 unit's full mantissa; the exception masks are the caller's.
constexpr uint32_t kStepFloatMode = kFloatRoundNearest | kFloatPrecision64;
constexpr uint32_t kStepFloatFields = kFloatRoundingMask | kFloatPrecisionMask;

} // namespace

void setSceneTaskCalls(const SceneTaskCalls* calls) {
    g_sceneTaskCalls = calls != nullptr ? calls : &kLayerTaskCalls;
}

const SceneTaskCalls& getSceneTaskCalls() {
    return *g_sceneTaskCalls;
}

void reportLowLevelFailure(uint32_t status, uint32_t& slot) {
    reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                       "a low-level task group failed with status %u", status);
    if (slot == 0) {
        slot = status;
    }
}

bool anyContactDrawingParameter() {
    for (uint32_t id = kSdkParameterFirstContactDrawing; id <= kSdkParameterLastContactDrawing; ++id) {
        if (getSdkParameter(id) != 0.0f) {
            return true;
        }
    }
    return false;
}

// ---- simulate ----

void SceneCore::simulate(uint32_t substeps) {
    substepCount = substeps;
    inverseSubstepCount = substeps != 0 ? 1.0f / static_cast<float>(substeps) : 0.0f;
    debugRenderable.clear();
    const FloatUnitState saved = saveFloatUnitState();
    controlFloatingPoint(kStepFloatMode, kStepFloatFields);
    sceneFlags &= ~kSceneFlagShapeReleased;
    refreshParameterFlags();
    StepController* controller = stepControllerOf(*this);
    for (currentSubstep = 0; currentSubstep < substeps; ++currentSubstep) {
        const uint32_t mode = controller != nullptr ? controller->getMode() : 0;
        if (mode == kStepModeSkip) {
            continue;
        }
        if (mode != kStepModeManagersOnly) {
            step();
            if (clothClient != nullptr && timeStep > 0.0f) {
                clothClient->stepCloths(timeStep);
            }
        }
        if (optionalManager != nullptr) {
            StepZone zone(*this, kSimulateZoneOptionalManager);
            optionalManager->step(timeStep);
        }
        if (mode == kStepModeManagersOnly) {
            flushDeferredReleases();
        }
    }
    totalSubsteps += substeps;
    {
        StepZone zone(*this, kSimulateZoneVisualisation);
        visualize();
    }
    restoreFloatUnitState(saved);
}

void SceneCore::refreshParameterFlags() {
    const uint32_t counter = getSdkParameterTable().changeCount;
    if (parameterStamp == counter) {
        return;
    }
    const StepController* controller = stepControllerOf(*this);
    if (controller == nullptr || (controller->getCapabilities() & kStepCapabilityParameterDriven) != 0) {
        // The low-level layer offers the parameter-driven mode's capability to every scene.
        if (getSdkParameter(kSdkParameterDrivenMode) == 0.0f) {
            sceneFlags &= ~kSceneFlagParameterDriven;
        } else {
            sceneFlags |= kSceneFlagParameterDriven;
        }
    }
    if (anyContactDrawingParameter() || stepDebuggerConnected()) {
        sceneFlags |= kSceneFlagFilteringChanged;
    }
    refreshBounceThreshold();
    parameterStamp = counter;
}

// The first task context's value is the low-level dynamics' bounce threshold.
void SceneCore::refreshBounceThreshold() {
    if (LowLevelScene* lowLevel = findSceneByHandle(lowLevelContext);
        lowLevel != nullptr && lowLevel->dynamics()) {
        lowLevel->dynamics()->setBounceThreshold(getSdkParameter(kSdkParameterBounceThreshold));
    }
}

// ---- one step ----

namespace {

// The step's zones, by their numbers in the scene's profiler.
constexpr uint32_t kStepZoneStep = 1;
constexpr uint32_t kStepZonePreStep = 2;
constexpr uint32_t kStepZoneWheels = 3;
constexpr uint32_t kStepZoneInteractions = 4;
constexpr uint32_t kStepZoneWake = 6;
constexpr uint32_t kStepZoneBodies = 7;
constexpr uint32_t kStepZoneJointBreaking = 10;
constexpr uint32_t kStepZoneReports = 11;
constexpr uint32_t kStepZoneEnd = 12;
constexpr uint32_t kStepZonePairManager = 16;
constexpr uint32_t kStepZoneParameterDriven = 19;
// Summaries of the low-level tasks' own times: those whose names carry the layer's task prefix, and all.
constexpr uint32_t kStepZoneLowLevelTasks = 40;
constexpr uint32_t kStepZoneLowLevelTaskRoot = 41;

void stepZeroStatistics(SceneCore& scene) {
    for (uint32_t i = kStatisticsFirstPerStep; i < kStatisticsEndPerStep; i += 2) {
        scene.statistics[i] = 0;
    }
}

void stepRaiseStatistics(SceneCore& scene) {
    for (uint32_t i = kStatisticsFirstPerStep; i < kStatisticsEndPerStep; i += 2) {
        if (scene.statistics[i + 1] < scene.statistics[i]) {
            scene.statistics[i + 1] = scene.statistics[i];
        }
    }
}

void stepAnnounceNewJoints(SceneCore& scene) {
    for (uint32_t i = 0; i < scene.newJoints.size(); ++i) {
        auto* joint = static_cast<JointCore*>(scene.newJoints.at(i));
        if (RigidBodyCore* body = joint->firstBody()) {
            body->addEdge(joint);
        }
    }
    for (uint32_t i = 0; i < scene.newJoints.size(); ++i) {
        auto* joint = static_cast<JointCore*>(scene.newJoints.at(i));
        if (RigidBodyCore* body = joint->firstBody()) {
            body->requestJointTreeRebuild();
        }
    }
    scene.newJoints.clear();
}

void stepFlushChangedBodies(SceneCore& scene) {
    for (uint32_t i = 0; i < scene.changedBodies.size(); ++i) {
        auto* body = static_cast<RigidBodyCore*>(scene.changedBodies.at(i));
        body->moveToKinematicTarget(scene.timeStep, scene.inverseTimeStep);
        scene.flushBody(*body);
        body->clearStateFlag(kBodyStateInChangedList);
    }
    scene.changedBodies.clear();
}

void stepPreStep(SceneCore& scene) {
    scene.simulatedTime += scene.timeStep;
    if (stepDebuggerConnected()) {
        scene.sceneFlags |= kSceneFlagDebuggerConnected;
    } else {
        scene.sceneFlags &= ~kSceneFlagDebuggerConnected;
    }
    for (EffectorBase* effector = scene.effectorListHead; effector != nullptr; effector = effector->next) {
        effector->apply();
    }
    stepAnnounceNewJoints(scene);
    stepFlushChangedBodies(scene);
    if ((scene.sceneFlags & kSceneFlagFilteringChanged) != 0 &&
        scene.broadPhaseClient.pairObserver != nullptr) {
        scene.broadPhaseClient.pairObserver->onFilteringChanged();
    }
    scene.sceneFlags &= ~kSceneFlagFilteringChanged;
    scene.finishQueuedPairs();
}

// The joints' per-step preparation (a joint whose interaction was marked since its last step builds its
// rows again), then each awake dynamic body's external acceleration.
void stepBodyPass(SceneCore& scene) {
    for (JointCore* joint = scene.jointListHead; joint != nullptr; joint = joint->next) {
        if (joint->interaction != nullptr && joint->interaction->refreshReasons != 0) {
            joint->interaction->clearDirtyAndForward();
        }
        joint->prepareStep(scene.timeStep);
    }
    const bool lastSubstep = scene.substepCount == scene.currentSubstep + 1;
    for (uint32_t i = 0; i < scene.liveActors.size(); ++i) {
        RigidBodyCore* body = stepBodyOf(scene.liveActors.at(i));
        if (body == nullptr || body->isKinematic() || !body->isAwake()) {
            continue;
        }
        body->pushExternalAcceleration(scene.timeStep, scene.inverseTimeStep, scene.gravityChanged != 0,
                                       body->touchCount > 0, lastSubstep);
    }
    scene.gravityChanged = 0;
}

// A point-contact pair's turn: the points its contact routine handed it become its persistent contacts
// and their low-level points, and its touch follows whether a point came. The first step with points
// counts the touch (stamped with the step); the first without counts it off and wakes its bodies, the
// lone body at once and two bodies through the wake pairs.
void stepFinishPointPair(SceneCore& scene, PointContactPair& pair) {
    if (pair.finishInteractionPass()) {
        scene.onTouchFound(&pair);
    } else if (pair.hasTouch(kTouchFound) && !scene.onTouchLost(&pair)) {
        scene.wakePairs.pushBack(pair.shapes[0]->body);
        scene.wakePairs.pushBack(pair.shapes[1]->body);
    }
    // The next pass looks for points that come after this one.
    pair.clearFlag(kPairFlagTouchSeen);
}

// Each point-contact pair's contact routine hands it the step's points and every point-contact pair
// finishes its step, then every pair with a contact constraint applies its surface materials (and the
// user's modification) to the points the pair update found.
void stepInteractionPass(SceneCore& scene) {
    ScenePairManager* pairs = scene.stepPairManager;
    if (pairs == nullptr) {
        return;
    }
    pairs->runContactRoutines();
    for (uint32_t i = 0; i < pairs->interactionCount(); ++i) {
        PairInteraction* pair = pairs->interactionAt(i);
        if (pair->kind == kPairKindPointContact) {
            stepFinishPointPair(scene, *static_cast<PointContactPair*>(pair));
        }
    }
    for (uint32_t i = 0; i < pairs->interactionCount(); ++i) {
        PairInteraction* pair = pairs->interactionAt(i);
        if (pair->kind == kPairKindContactConstraint || pair->kind == kPairKindLinked) {
            pair->applyMaterials();
        }
    }
}

// The low-level scene's task times of the step reach the profiler: zone 42 + i takes task i's time under
// zone 41 (a task without a parent) or under its parent's zone, and each top-level task's time is added to
// zone 41, and to zone 40 when its name carries the layer's task prefix. Both summaries sit under the step
// zone, beside its timed phases (the tasks ran inside them). Reading the times starts the next period.
void stepTakeLowLevelTaskTimes(SceneCore& scene) {
    ProfileZoneSet* zones = scene.profileZones;
    LowLevelScene* lowLevel = findSceneByHandle(scene.lowLevelContext);
    if (zones == nullptr || lowLevel == nullptr || lowLevel->zoneCount() > kSceneZoneCount) {
        return;
    }
    ProfileZoneReading readings[kSceneZoneCount];
    const uint32_t count = lowLevel->readProfileZones(readings);
    const uint64_t lowLevelPerMicrosecond = lowLevelTicksPerMicrosecond();
    const uint64_t profilerPerMicrosecond = profileTicksPerMicrosecond();
    const size_t prefixLength = std::strlen(kLowLevelTaskPrefix);
    for (uint32_t i = 0; i < count; ++i) {
        const ProfileZoneReading& task = readings[i];
        uint64_t ticks = task.elapsed;
        if (lowLevelPerMicrosecond != 0 && lowLevelPerMicrosecond != profilerPerMicrosecond) {
            ticks = ticks * profilerPerMicrosecond / lowLevelPerMicrosecond;
        }
        const bool topLevel = task.parent < 0 || static_cast<uint32_t>(task.parent) >= count;
        if (topLevel) {
            zones->addZoneTime(kStepZoneLowLevelTaskRoot, kStepZoneStep, ticks, false);
            if (task.name != nullptr && std::strncmp(task.name, kLowLevelTaskPrefix, prefixLength) == 0) {
                zones->addZoneTime(kStepZoneLowLevelTasks, kStepZoneStep, ticks, false);
            }
        }
        const uint32_t parent =
            topLevel ? kStepZoneLowLevelTaskRoot : kSceneFixedZoneCount + static_cast<uint32_t>(task.parent);
        zones->addZoneTime(kSceneFixedZoneCount + i, parent, ticks, true);
    }
}

void stepBreakJoints(SceneCore& scene) {
    for (JointCore* joint = scene.jointListHead; joint != nullptr; joint = joint->next) {
        joint->checkBreak();
    }
}

void stepEnd(SceneCore& scene) {
    // Pages that fell out of use in the step (their pairs gone) are unmapped now.
    scene.processDeferredUnmaps();
    scene.stepStamp = (scene.stepStamp + 1) & 0x7FFFFFFFu;
    scene.flushDeferredReleases();
    scene.broadPhaseClient.releasePendingHandles();
}

} // namespace

void SceneCore::step() {
    StepZone whole(*this, kStepZoneStep);
    stepZeroStatistics(*this);
    ScenePairManager* pairs = getPairManager();
    ScenePairObserver* observer = broadPhaseClient.pairObserver;
    if (timeStep == 0.0f) {
        stepRunBroadPhase(*this);
        if (pairs != nullptr) {
            pairs->stepPass();
        }
        if (observer != nullptr) {
            observer->afterPairs();
            observer->afterStep();
        }
        stepEnd(*this);
        stepRaiseStatistics(*this);
        if constexpr (kAssertsEnabled) {
            validateStructures();
        }
        return;
    }
    {
        StepZone zone(*this, kStepZonePreStep);
        stepPreStep(*this);
    }
    broadPhaseClient.beginStep();
    const LowLevelHandle broadPhase = getSceneTaskCalls().startUntimed(lowLevelContext);
    {
        StepZone zone(*this, kStepZoneWheels);
        finishWheelStep();
    }
    stepFinishGroup(*this, broadPhase);
    broadPhaseClient.collectPairs();
    {
        StepZone zone(*this, kStepZoneWake);
        wakePass();
    }
    if (pairs != nullptr) {
        StepZone zone(*this, kStepZonePairManager);
        pairs->stepPass();
    }
    if (observer != nullptr) {
        observer->afterPairs();
    }
    {
        StepZone zone(*this, kStepZoneBodies);
        stepBodyPass(*this);
    }
    stepFinishGroup(*this, getSceneTaskCalls().startTimed(lowLevelContext, timeStep));
    {
        StepZone zone(*this, kStepZoneInteractions);
        stepInteractionPass(*this);
    }
    // The wheels build their rows from the contacts the interaction pass just recorded, before the dynamics
    // solve them: built earlier, they would see only contacts that finishWheelStep already cleared.
    updateWheelConstraints();
    stepFinishGroup(*this, getSceneTaskCalls().startFinal(lowLevelContext, timeStep));
    islandPass();
    if ((sceneFlags & kSceneFlagParameterDriven) != 0) {
        StepZone zone(*this, kStepZoneParameterDriven);
        // The swept bounds of the step's motion find the pairs the swept collision sweeps.
        stepRunBroadPhase(*this);
        if (SweptCollisionPass pass = getSweptCollisionPass()) {
            pass(*this);
        }
    }
    {
        StepZone zone(*this, kStepZoneJointBreaking);
        stepBreakJoints(*this);
    }
    if (observer != nullptr) {
        StepZone zone(*this, kStepZoneReports);
        observer->afterStep();
    }
    stepTakeLowLevelTaskTimes(*this);
    {
        StepZone zone(*this, kStepZoneEnd);
        stepEnd(*this);
    }
    stepRaiseStatistics(*this);
    if constexpr (kAssertsEnabled) {
        validateStructures();
    }
}

void SceneCore::runLowLevelUpdate() {
    stepRunBroadPhase(*this);
}

void SceneCore::resetStepClock() {
    simulatedTime = 0.0f;
    totalSubsteps = 0;
}

ScenePairManager* SceneCore::getPairManager() {
    if (stepPairManager == nullptr && hasLowLevelScene()) {
        if ((stepPairManager = sdkNew<ScenePairManager>(kPhysicsTagPairManager, this)) != nullptr) {
            broadPhaseClient.pairSink = stepPairManager;
            broadPhaseClient.pairManager = stepPairManager;
        }
    }
    return stepPairManager;
}

// ---- releases and the fetch ----

void SceneCore::flushDeferredReleases() {
    for (uint32_t i = 0; i < releasedActors.size(); ++i) {
        auto* actor = static_cast<ActorCore*>(releasedActors.at(i));
        if (RigidBodyCore* body = actor->getBody(); body != nullptr && bodyPool != nullptr) {
            destroyBody(body);
        } else {
            sdkDelete(actor);
        }
    }
    releasedActors.clear();
    // A shape's element is part of the shape, which its owner frees.
    releasedElements.clear();
}

void SceneCore::finishFetch(uint32_t* outError) {
    ScopedPhysicsLock guard(&sceneLock);
    StepZone zone(*this, kFetchZone);
    if (outError != nullptr) {
        *outError = lowLevelError;
    }
    for (uint32_t i = 0; i < liveActors.size(); ++i) {
        RigidBodyCore* body = stepBodyOf(liveActors.at(i));
        if (body != nullptr && body->isAwake()) {
            body->fetchResults();
        }
    }
    for (uint32_t i = 0; i < goingToSleepActors.size(); ++i) {
        RigidBodyCore* body = stepBodyOf(goingToSleepActors.at(i));
        if (body != nullptr && !body->isAwake()) {
            body->setVelocities(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
            flushBody(*body);
            body->fetchResults();
        }
    }
    goingToSleepActors.clear();
    wakingActors.clear();
    if (optionalManager != nullptr) {
        optionalManager->fetchResults();
    }
    if (clothClient != nullptr) {
        clothClient->publishCloths();
    }
    workBoundsQueue();
    pruningManager.commit();
    publishWheelContacts();
}

// ---- the body's hand-off ----

void RigidBodyCore::setVelocities(const Vector3& linear, const Vector3& angular) {
    if (!hasStateFlag(kBodyStateInChangedList)) {
        bodyScene->queueBodyFlush(this);
    }
    velocitiesDirty = 1;
    linearVelocity = linear;
    angularVelocity = angular;
}

void RigidBodyCore::fetchResults() {
    requestedPose = pose;
    countPoseChange();
    requestedLinearVelocity = linearVelocity;
    requestedAngularVelocity = angularVelocity;
    createdAsleep = isAwake() ? 0 : 1;
}

// Each queued shape's pruner entry takes its new bounds; shapes asked for once leave the queue.
void SceneCore::workBoundsQueue() {
    for (uint32_t i = 0; i < pendingBoundsShapes.size();) {
        prefetchShapesAhead(pendingBoundsShapes, i);
        if (i + kShapePrefetchDistance < pendingBoundsShapes.size()) {
            pruningManager.prefetchUpdate(
                static_cast<const ShapeCore*>(pendingBoundsShapes.at(i + kShapePrefetchDistance))
                    ->prunerObject);
        }
        auto* shape = static_cast<ShapeCore*>(pendingBoundsShapes.at(i));
        if (shape->prunerObject.isRegistered()) {
            pruningManager.updateObject(shape->prunerObject);
        }
        shape->clearState(kShapeStateUpdateOnce);
        if (shape->hasState(kShapeStateUpdateEveryStep)) {
            ++i;
            continue;
        }
        shape->clearState(kShapeStateBoundsQueued);
        pendingBoundsShapes.begin()[i] = pendingBoundsShapes.at(pendingBoundsShapes.size() - 1);
        pendingBoundsShapes.popBack();
    }
}

void SceneCore::getStatistics(uint32_t (&out)[kSceneStatisticsWords]) const {
    for (uint32_t i = 0; i < kSceneStatisticsWords; ++i) {
        out[i] = statistics[i];
    }
    // Pairs 6 and 7: the static and the dynamic shapes.
    out[10] = staticShapeCount;
    out[12] = dynamicShapeCount;
}

} // namespace vireo::physicssdk
