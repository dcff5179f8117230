/*
 * Steps one compartment's scene core on a worker thread and hands the results and paging events
 * back to the scene's threads. computeSubSteps fixes the sub-step size and count, startStep wakes
 * the worker, the worker runs runStep and sets the done event, and completeStep then fetches the
 * results. Cells reported by the paging grid during a step are queued here until flushPagingEvents
 * passes them to the mirror target. No lock guards the timing fields or the queue, so the go and
 * done events alone order access to them: set the timing before startStep, and flush only once the
 * step is done.
 */
#include "physics-sdk/objects/CompartmentStepper.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/SceneExtension.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// The processor word the worker's affinity call passes: none preferred.
constexpr uint32_t kStepperNoProcessor = 0xFFFFFFFFu;

void stepperCopyList(PointerArray& out, const PointerArray& list) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        out.pushBack(list.at(i));
    }
}

} // namespace

// ---- the worker ----

CompartmentWorkerThread::~CompartmentWorkerThread() {
    // The base joins only after this part is gone, so a thread still running is stopped here.
    if (status() == kPhysicsThreadStarted) {
        // The quit request must precede the go event, because run looks at it only after waking.
        // The other way round, the worker could wake, see no request, run a step and wait again,
        // and the join would never return.
        requestQuit();
        m_goEvent->set();
        join();
    }
}

void CompartmentWorkerThread::run() {
    for (;;) {
        m_goEvent->wait(kWaitForever);
        // Reset before the step rather than after it, so that a go set while the step runs is
        // still there at the next wait.
        m_goEvent->reset();
        if (isQuitRequested()) {
            exitCurrentThread();
        }
        m_stepper->runStep();
        // Set last: whoever sees the done event goes on to read what runStep wrote.
        m_stepper->getDoneEvent().set();
    }
}

// ---- construction ----

CompartmentStepper::CompartmentStepper(SceneCore* scene, CompartmentPagingTarget* mirrorManager,
                                       uint32_t stackSize, float cellSize, uint32_t bucketBits,
                                       SceneExtension* sceneExtension, bool direct,
                                       SceneStepNotifier* notifier, uint32_t affinity,
                                       CompartmentSignal* signal, bool paging, uint32_t descriptorFlags)
    : stepNotifier(notifier), mirrors(mirrorManager), directPaging(direct ? 1 : 0), lowLevelScene(scene),
      doneEvent(signal), workerStackSize(stackSize), extension(sceneExtension), sceneFlags(descriptorFlags) {
    // The worker can start before the grid exists because it first blocks on the go event, which
    // nothing sets during construction.
    startWorker(affinity);
    if (paging) {
        PagingListener* listener = this;
        // The grid keeps the listener chosen here. A later setMirrors changes where the queue is
        // flushed to, not whom the grid reports to.
        if ((descriptorFlags & kSceneFlagSynchronousCompartments) != 0 && mirrorManager != nullptr &&
            mirrorManager->synchronousListener() != nullptr) {
            listener = mirrorManager->synchronousListener();
        }
        pagingGrid = sdkNew<PagingGrid>(kPhysicsTagPagingGrid, scene, listener, cellSize, bucketBits);
    }
}

CompartmentStepper::~CompartmentStepper() {
    // The worker goes first, since a step still running may be using the grid and appending to the
    // queue released below.
    stopWorker();
    if (pagingGrid != nullptr) {
        sdkDelete(pagingGrid);
        pagingGrid = nullptr;
    }
    pagingEvents.release();
}

void CompartmentStepper::startWorker(uint32_t affinity) {
    if (worker != nullptr) {
        return;
    }
    worker = sdkNew<CompartmentWorkerThread>(kPhysicsTagCompartmentWorker, &goEvent, this);
    if (worker == nullptr) {
        return;
    }
    worker->start(workerStackSize);
    worker->setPriority(kPhysicsThreadPriorityHighest);
    worker->setAffinityMask(affinity, kStepperNoProcessor);
}

// A step in progress is completed before the worker quits, so this can block for the rest of that
// step. Without a worker it does nothing.
void CompartmentStepper::stopWorker() {
    if (worker == nullptr) {
        return;
    }
    worker->requestQuit();
    goEvent.set();
    worker->join();
    sdkDelete(worker);
    worker = nullptr;
}

// ---- flags and timing ----

void CompartmentStepper::applyFlags(uint32_t newFlags) {
    // The option is recomputed only when a bit that governs it flips. The SDK parameter is read at
    // the moment bit 0x8 turns on, so later changes to the parameter go unnoticed while the bit
    // stays set. Example: going from 0xA to 0x2 gives changed = 0x8 with fromSdk false, so the
    // second branch takes the option from bit 0x2 and it becomes true.
    const uint32_t changed = newFlags ^ flags;
    const bool fromSdk = (newFlags & kCompartmentFlagOptionFromSdk) != 0;
    if ((changed & kCompartmentFlagOptionFromSdk) != 0 && fromSdk) {
        compartmentOption = getSdkParameter(kParamCompartmentOption) != 0.0f;
    } else if (((changed & kCompartmentFlagOptionFromSdk) != 0 && !fromSdk) ||
               (!fromSdk && (changed & kCompartmentFlagOption) != 0)) {
        compartmentOption = (newFlags & kCompartmentFlagOption) != 0;
    }
    flags = newFlags;
}

uint32_t CompartmentStepper::computeSubSteps(float stepSize, uint32_t stepCount, float elapsed) {
    // Inherited timing copies the scene's values and ignores elapsed, leaving timeAccumulator as
    // it was.
    if (timingMethod == kCompartmentTimingInherit) {
        subStepSize = stepSize;
        subStepCount = stepCount;
    } else {
        // The qualified name is needed: inside the class, the member of the same name hides the
        // free function.
        const SubStepResult result =
            physicssdk::computeSubSteps(elapsed, maxStepSize, maxSubSteps, timingMethod, timeAccumulator);
        subStepSize = result.stepLength;
        subStepCount = result.count;
    }
    return subStepCount;
}

// ---- one step ----

void CompartmentStepper::startStep(uint32_t count) {
    stepsToRun = count;
    stepPending = 1;
    // The done event must be cleared before go is set. A fast worker could otherwise finish first,
    // and the reset would then erase its done signal and leave completeStep waiting.
    doneEvent.reset();
    goEvent.set();
}

void CompartmentStepper::runStep() {
    // The scene core runs its own sub-steps; stepsToRun is the scene's count of the step, the most that any
    // compartment runs, which the scene core here does not pace itself by.
    const float subStep = timeScale * subStepSize;
    // Only the step length is scaled, not the count: with timeScale 0.5, four sub-steps of 0.02
    // become four of 0.01, and the compartment advances 0.04 instead of 0.08.
    lowLevelScene->setTimeStep(subStep);
    // The scene core's cloths step inside its sub-steps.
    lowLevelScene->simulate(subStepCount);
    // In synchronous mode the caller runs updatePaging itself, so that the grid's reports do not
    // reach the synchronous listener from the worker.
    if ((sceneFlags & kSceneFlagSynchronousCompartments) == 0) {
        updatePaging();
    }
}

void CompartmentStepper::updatePaging() {
    if (pagingGrid == nullptr) {
        return;
    }
    // A stepper with a grid needs a non-null extension, which is dereferenced here unchecked.
    ScopedProfileZone zone(extension->zones(), kExtensionZonePagingUpdate);
    pagingGrid->update();
}

bool CompartmentStepper::waitDone(bool block) {
    return doneEvent.wait(block ? kWaitForever : 0);
}

bool CompartmentStepper::completeStep(SdkScene& scene, bool block, bool isActorCompartment,
                                      uint32_t& status) {
    if (stepPending == 0) {
        return true;
    }
    if (!waitDone(block)) {
        return false;
    }
    // Cleared only after the wait succeeded, so a failed poll can be repeated, while a finished
    // step is delivered once.
    stepPending = 0;
    scene.handleBrokenJointsOf(*lowLevelScene);
    // The fetch empties the sleep and wake lists, so they are taken first.
    PointerArray sleepers;
    PointerArray wakers;
    stepperCopyList(sleepers, lowLevelScene->goingToSleepActors);
    stepperCopyList(wakers, lowLevelScene->wakingActors);
    lowLevelScene->finishFetch(&status);
    if (isActorCompartment) {
        lowLevelScene->deliverCallbacks();
    }
    reportSleepAndWake(scene, sleepers, wakers);
    return true;
}

void CompartmentStepper::reportSleepAndWake(SdkScene& scene, PointerArray& sleepers, PointerArray& wakers) {
    // The lists go to the scene in either case; a null notifier only marks that the step notifier
    // is not to be told.
    const bool active = stepNotifier != nullptr && (flags & kCompartmentFlagReportSleep) != 0;
    scene.reportCompartmentSleepAndWake(sleepers, wakers, active ? stepNotifier : nullptr);
}

// ---- paging events ----

bool CompartmentStepper::appendPagingEvent(const PagingEvent& event) {
    return pagingEvents.pushBack(event);
}

void CompartmentStepper::cellAdded(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) {
    PagingEvent event{box, grid, 0, userWord, kPagingEventAdded};
    // When the grid reports to this stepper from runStep, this runs on the worker, so addCellNow
    // must accept calls from that thread. The event is queued as well, because the flush performs
    // the second stage.
    if (directPaging != 0 && mirrors != nullptr) {
        event.word = static_cast<uint32_t>(mirrors->addCellNow(grid, box, userWord));
    }
    appendPagingEvent(event);
}

void CompartmentStepper::cellRemoved(PagingGrid* grid, const MinMaxBox& box) {
    // Removal has no immediate form: even with direct paging, the mirror target hears of it only
    // at the flush.
    appendPagingEvent(PagingEvent{box, grid, 0, 0, kPagingEventRemoved});
}

void CompartmentStepper::flushPagingEvents() {
    for (uint32_t i = 0; mirrors != nullptr && i < pagingEvents.size(); ++i) {
        const PagingEvent& event = pagingEvents[i];
        if (event.kind == kPagingEventAdded) {
            if (directPaging != 0) {
                mirrors->addCellStage2(event.grid, event.box, event.userWord);
            } else {
                mirrors->addCell(event.grid, event.box, event.userWord);
            }
        } else {
            mirrors->removeCell(event.grid, event.box);
        }
    }
    // Also reached without a mirror target: the events are then dropped instead of being kept for
    // a target set later.
    pagingEvents.clear();
}

} // namespace vireo::physicssdk
