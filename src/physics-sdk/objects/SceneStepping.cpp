/*
 * Drives a step of the scene from its start to the delivery of its results. simulate() marks a
 * step as running and either wakes the simulation thread or calls runStep() itself; runStep()
 * integrates the sub-steps, then runs the effectors, and sets one event after each part.
 * completeStep() polls or waits for those events, hands the results out once and, when asked for
 * the finished step, opens the scene for the next simulate(). m_simulationRunning and
 * m_resultsPending carry that state between the calls, so an accepted simulate() must be followed
 * by a successful completeStep() with kStepStatusFinished before another is accepted.
 */
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SceneEffectors.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "physics-sdk/objects/SceneSimulationThread.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <cstdint>
#include <new>

namespace vireo::physicssdk {

namespace {

// The SDK parameter handed to the scene's tuned effector kernel in each simulate.
constexpr uint32_t kParamKernelTuning = 97;
// The simulation thread's processor word: none preferred.
constexpr uint32_t kSteppingNoProcessor = 0xFFFFFFFFu;

// Copies a low-level actor list before the scene core's fetch empties it.
void steppingCopyList(PointerArray& out, const PointerArray& list) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        out.pushBack(list.at(i));
    }
}

} // namespace

// ---- simulate ----

void SdkScene::simulate(float elapsed) {
    ScopedProfileZone zone(m_profileZones, kSceneZoneSimulate);
    // A NaN fails the comparison as well.
    if (!(elapsed >= kMinElapsedTime)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::simulate: the elapsed time is below the least step");
        return;
    }
    // Stays set until a fetch with kStepStatusFinished succeeds; a fetch of the rigid part alone
    // does not make room for a new step.
    if (m_simulationRunning != 0) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::simulate: the last step was not completed");
        return;
    }
    // The counters move only for an accepted step: both refusals above return before anything is
    // changed.
    ++m_stepCount;
    m_lastElapsedTime = elapsed;
    m_totalSimulatedTime += elapsed;
    publishStepValues();
    // Both flags are set before the step can start, so that a poll or fetch made right after
    // simulate() finds a step to wait for.
    m_simulationRunning = 1;
    m_resultsPending = 1;
    m_extension.startStepTimers();
    // Runs on the caller's thread before the start event is set, so the kernels are never updated
    // here while the step thread is already using them for this step.
    updateKernels();
    if ((m_descriptor.flags & kSceneFlagOwnStepThread) != 0 && m_simulationThread != nullptr) {
        m_stepStartEvent.set();
    } else {
        // A scene whose thread could not be made steps on the caller's thread rather than never.
        runStep();
    }
}

void SdkScene::updateKernels() {
    if (m_effectors == nullptr) {
        return;
    }
    const EffectorRegistry& registry = m_effectors->getRegistry();
    EffectorKernel* tuned = nullptr;
    for (uint32_t i = 0; i < registry.kernelInstances.size(); ++i) {
        const KernelInstance& entry = registry.kernelInstances[i];
        // Called per registry entry: a kernel listed with three instances gets three calls, one
        // for each instance.
        entry.kernel->updateStep(entry.instance);
        if (tuned == nullptr && entry.kernel->getKind() == kEffectorKernelKindTuned) {
            tuned = entry.kernel;
        }
    }
    // Only the first tuned kernel in registry order receives the parameter. It is read again in
    // each simulate(), so a changed value takes effect with the next step.
    if (tuned != nullptr) {
        tuned->setTuning(getSdkParameter(kParamKernelTuning));
    }
}

// ---- the step body ----

void SdkScene::runSubSteps() {
    // Splits the elapsed time into equal sub-steps according to the descriptor's method and
    // limits. The count may be 0, which the code below and runEffectors() both allow for.
    const SubStepResult subSteps =
        computeSubSteps(m_lastElapsedTime, m_descriptor.fixedSubStep, m_descriptor.maxSubSteps,
                        m_descriptor.subStepMethod, m_timeAccumulator);
    m_subStepSize = subSteps.stepLength;
    m_subStepCount = subSteps.count;
    // The fields' forces act in the sub-steps of the step they are computed for; a step without sub-steps
    // integrates nothing, so it gets none (they would pile up in the bodies for the next one).
    if (m_forceFields != nullptr && m_subStepCount != 0) {
        // The fields get the time really integrated, not the elapsed time: 3 sub-steps of 0.01
        // make 0.03, even if simulate() was given 0.035.
        m_forceFields->step(m_subStepSize * static_cast<float>(m_subStepCount));
    }
    m_extension.beginStep(m_subStepSize, m_subStepCount, m_lastElapsedTime);
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setTimeStep(m_subStepSize);
        // Called with a count of 0 as well, so the low-level scene takes part in a step that
        // integrates nothing.
        m_lowLevelScene->simulate(m_subStepCount);
    }
}

// Both of the effectors' step values are the sub-step length, 0 in a step without sub-steps.
void SdkScene::runEffectors() {
    if (m_effectors == nullptr) {
        return;
    }
    const float time = m_subStepCount >= 1 ? m_subStepSize : 0.0f;
    m_effectors->step(time, time);
}

void SdkScene::runStep() {
    ScopedProfileZone zone(m_profileZones, kSceneZoneStep);
    // No SDK lock is taken when the scene's flag opts out of it or when the scene has no root; the
    // write lock is taken in either case.
    PhysicsMutex* sdkLock = (m_descriptor.flags & kSceneFlagNoSdkLock) == 0 && m_root != nullptr
                                ? &m_root->getSdkLock()
                                : nullptr;
    if (sdkLock != nullptr) {
        sdkLock->lock();
    }
    // The SDK lock comes first and the write lock second, released in reverse. Code that needs
    // both must keep this order, or two threads could each hold one and wait for the other.
    m_writeLock->lock();
    runSubSteps();
    // Lets a wait for kStepStatusRigidDone through before the effectors have run and while the
    // write lock is still held.
    m_rigidDoneEvent.set();
    m_extension.endStep();
    {
        ScopedProfileZone effectors(m_profileZones, kSceneZoneEffectors);
        runEffectors();
    }
    m_writeLock->unlock();
    if (sdkLock != nullptr) {
        sdkLock->unlock();
    }
    // Set after both locks are released, so a thread woken by it does not run straight into a lock
    // this step still holds.
    m_stepDoneEvent.set();
}

// ---- check and fetch ----

bool SdkScene::pollStepStatus(uint32_t status, bool block) {
    ScopedProfileZone zone(m_profileZones, kSceneZonePollStepStatus);
    if ((status & (kStepStatusFinished | kStepStatusRigidDone)) == 0) {
        return false;
    }
    // Without a step the events stay reset: a blocking wait would never end.
    if (m_simulationRunning == 0) {
        return false;
    }
    // A poll is a wait with a timeout of 0: it returns at once and tells whether the event was
    // set.
    const uint32_t timeout = block ? kWaitForever : 0;
    bool result = true;
    if ((status & kStepStatusRigidDone) != 0) {
        result = m_rigidDoneEvent.wait(timeout);
    }
    // With both bits asked for, both events must be set. The finished event is looked at only
    // after the rigid one passed, the order in which runStep() sets them.
    if ((status & kStepStatusFinished) != 0) {
        result = result && m_stepDoneEvent.wait(timeout);
    }
    return result;
}

// Results go out with the first successful fetch, whichever part it asks for. A fetch with
// kStepStatusRigidDone delivers them and clears m_resultsPending; the later one with
// kStepStatusFinished then skips the delivery and only closes the step. A false return leaves the
// step open, so a caller that polls can simply try again.
bool SdkScene::completeStep(uint32_t status, bool block, uint32_t* errorWord) {
    ScopedProfileZone zone(m_profileZones, kSceneZoneFetch);
    // Both modes refuse a fetch without a step, so that a blocking one cannot wait forever.
    if (m_simulationRunning != 1) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::completeStep: no step was started");
        return false;
    }
    if ((status & kStepStatusFinished) != 0) {
        m_extension.stopFetchTimer();
    }
    if (!pollStepStatus(status, block)) {
        return false;
    }
    if ((status & (kStepStatusFinished | kStepStatusRigidDone)) != 0 && m_resultsPending != 0) {
        deliverStepResults(errorWord);
        m_resultsPending = 0;
        // Sits inside the pending check, so it runs once per step even when the step is fetched in
        // two parts.
        if ((m_descriptor.flags & kSceneFlagPostFetchStep) != 0) {
            runPostFetchStep();
        }
    }
    if ((status & kStepStatusFinished) != 0) {
        m_simulationRunning = 0;
        // Both events go back to reset here, ready for the next step; left set, they would report
        // that step as done before it had run.
        m_rigidDoneEvent.reset();
        m_stepDoneEvent.reset();
        updateDebuggerFrame();
    }
    return true;
}

// Without a low-level scene nothing is delivered and the error word is left as the caller set it.
void SdkScene::deliverStepResults(uint32_t* errorWord) {
    if (m_lowLevelScene == nullptr) {
        return;
    }
    // The scene core's fetch empties its sleep and wake lists, so they are taken first.
    PointerArray sleepers;
    PointerArray wakers;
    steppingCopyList(sleepers, m_lowLevelScene->goingToSleepActors);
    steppingCopyList(wakers, m_lowLevelScene->wakingActors);
    handleBrokenJoints();
    m_lowLevelScene->finishFetch(errorWord);
    m_lowLevelScene->deliverCallbacks();
    m_extension.fetchCompartments();
    deliverStepReports();
    // Comes last and works on the copies, since the low-level lists were emptied by finishFetch().
    reportSleepAndWake(sleepers, wakers);
}

// ---- the scene core's clock and mode ----

void SdkScene::resetStepClock() {
    // Drops the time carried over in the scene's accumulator and resets the low-level clock with
    // it, so that the two start afresh together.
    m_timeAccumulator = 0.0f;
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->resetStepClock();
    }
}

void SdkScene::runPostFetchStep() {
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->runPostFetchStep();
    }
}

uint32_t SdkScene::getLowLevelMode() const {
    return m_lowLevelScene != nullptr ? m_lowLevelScene->getMode() : kSceneModeSoftware;
}

// ---- the debugger ----

namespace {

// A debug counter record's key as the identity the debugger link takes.
const void* steppingDebugKey(uint32_t key) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(key));
}

} // namespace

void SdkScene::publishDebugCounters(const DebugCounterRecord* records, uint32_t count) {
    ScopedProfileZone zone(m_profileZones, kSceneZoneDebugCounters);
    RemoteDebuggerLink* link = objectDebuggerLink();
    for (uint32_t i = 0; records != nullptr && i < count; ++i) {
        const DebugCounterRecord& record = records[i];
        // The added 1 keeps the key of id 0 from becoming a null parent: id 0 gives key 1, id 7
        // gives key 8.
        const void* parent = steppingDebugKey(record.id + 1u);
        const void* child = steppingDebugKey(record.value);
        // A record with both flags set counts as an attach; one with neither is skipped.
        if ((record.flags & kDebugCounterAttach) != 0) {
            link->attachObject(parent, child, kDebugCounterGroup);
        } else if ((record.flags & kDebugCounterDetach) != 0) {
            link->detachObject(parent, child, kDebugCounterGroup);
        }
    }
}

// ---- sleep and wake reports ----

void SdkScene::reportActorList(const PointerArray& lowLevelActors, bool slept, SceneStepNotifier* notifier) {
    // Turns low-level actors into the scene's own, drops duplicates and reports the rest to the
    // notifier and the debugger. The notifier may be null when only the debugger listens.
    SceneArray<PhysicsActor*> actors;
    for (uint32_t i = 0; i < lowLevelActors.size(); ++i) {
        const auto* core = static_cast<const ActorCore*>(lowLevelActors.at(i));
        const uint32_t id = core->creationValue;
        // The id is an index into the scene's actor table and counts only if its slot still holds
        // this very core. An id past the end, or a slot now held by another core, leaves the actor
        // out of the report.
        if (id < m_actorsById.size() && m_actorsById[id].core == core) {
            actors.pushBack(m_actorsById[id].actor);
        }
    }
    if (actors.empty()) {
        return;
    }
    // The second argument points at the last element, not past it, which is why the empty list had
    // to return before this.
    sortPointers(actors.data(), actors.data() + actors.size() - 1);
    // Equal pointers are neighbours after the sort, so one pass packs the distinct ones to the
    // front. For A, A, B the second A is skipped and B moves to index 1, which leaves unique at 2;
    // entries from there on are leftovers and must not be read.
    uint32_t unique = 1;
    for (uint32_t i = 1; i < actors.size(); ++i) {
        if (actors[i] != actors[unique - 1]) {
            actors[unique++] = actors[i];
        }
    }
    if (notifier != nullptr) {
        if (slept) {
            notifier->actorsSlept(actors.data(), unique);
        } else {
            notifier->actorsWoke(actors.data(), unique);
        }
    }
    if (objectDebuggerLink()->isConnected()) {
        for (uint32_t i = 0; i < unique; ++i) {
            static_cast<const api::ActorObject*>(actors[i])->reportSleepToDebugger(slept);
        }
    }
}

void SdkScene::reportSleepAndWake(const PointerArray& sleepers, const PointerArray& wakers) {
    // Skips the lookup and sorting when nobody would receive the reports.
    if (m_descriptor.stepNotifier == nullptr && !objectDebuggerLink()->isConnected()) {
        return;
    }
    auto* notifier = static_cast<SceneStepNotifier*>(m_descriptor.stepNotifier);
    reportActorList(sleepers, true, notifier);
    reportActorList(wakers, false, notifier);
}

void SdkScene::reportCompartmentSleepAndWake(const PointerArray& sleepers, const PointerArray& wakers,
                                             SceneStepNotifier* notifier) {
    // As reportSleepAndWake(), but with the notifier given by the caller instead of the
    // descriptor's.
    if (notifier == nullptr && !objectDebuggerLink()->isConnected()) {
        return;
    }
    reportActorList(sleepers, true, notifier);
    reportActorList(wakers, false, notifier);
}

// ---- the simulation thread ----

void SdkScene::startSimulationThread(uint32_t stackSize, uint32_t priority) {
    // A second call while the thread exists changes nothing, not even its priority or stack size.
    if (m_simulationThread != nullptr) {
        return;
    }
    m_simulationThread = sdkNew<SceneSimulationThread>(kPhysicsTagSceneStepThread, &m_stepStartEvent, this);
    // The member stays null after a failed allocation, and simulate() takes that as the sign to
    // step on the caller's thread.
    if (m_simulationThread == nullptr) {
        return;
    }
    m_simulationThread->setPriority(static_cast<int32_t>(priority));
    m_simulationThread->start(stackSize);
    m_simulationThread->setAffinityMask(m_descriptor.stepThreadAffinity, kSteppingNoProcessor);
}

void SdkScene::stopSimulationThread() {
    if (m_simulationThread == nullptr) {
        return;
    }
    // The quit request must precede the event: the thread sleeps on the start event and has to
    // find the request when it wakes. The join then ensures that it no longer uses the scene or
    // its own object before that object is deleted.
    m_simulationThread->requestQuit();
    m_stepStartEvent.set();
    m_simulationThread->join();
    sdkDelete(m_simulationThread);
    // Makes simulate() fall back to the caller's thread and lets startSimulationThread() create a
    // new thread later.
    m_simulationThread = nullptr;
}

} // namespace vireo::physicssdk
