#pragma once
// What steps one compartment: its scene core, its timing, its worker thread and the handshake with the
// scene's step thread, its paging grid and the queue of paging events the grid reports.
//
// Threads: the scene's step thread writes the timing and startStep's fields before it sets goEvent; the
// worker runs the sub-steps and the paging update and then sets doneEvent; completeStep and the paging
// flush run on the scene's threads only after doneEvent was seen. Both events are manual-reset: the worker
// resets goEvent itself, startStep resets doneEvent.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkArray.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/PhysicsThread.h"
#include "physics-sdk/objects/CompartmentPagingGrid.h"
#include "physics-sdk/objects/CompartmentWaitSet.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;
class SceneExtension;
class SceneStepNotifier;
class SdkScene;
class CompartmentStepper;

// Compartment flags.
inline constexpr uint32_t kCompartmentFlagReportSleep = 0x1;   // sleep and wake reach the step notifier
inline constexpr uint32_t kCompartmentFlagOption = 0x2;        // the scene core's compartment option
inline constexpr uint32_t kCompartmentFlagSecondVariant = 0x4; // fixed at creation
inline constexpr uint32_t kCompartmentFlagOptionFromSdk = 0x8; // the option from SDK parameter 8
// The SDK parameter that gives the option under kCompartmentFlagOptionFromSdk.
inline constexpr uint32_t kParamCompartmentOption = 8;
// Timing methods of a compartment: the scene's fixed and variable rules, or the scene's own timing.
inline constexpr int32_t kCompartmentTimingInherit = 2;
// The timing a stepper starts with.
inline constexpr float kCompartmentDefaultMaxStep = 1.0f / 60.0f;
inline constexpr uint32_t kCompartmentDefaultMaxSubSteps = 10;
inline constexpr float kCompartmentInitialTimeScale = 1.0f;
// Allocation tags of a stepper's worker thread and of its paging events.
inline constexpr int32_t kPhysicsTagCompartmentWorker = 168;
inline constexpr int32_t kPhysicsTagPagingEvents = 169;
inline constexpr int32_t kPhysicsTagPagingGrid = 170;

// Where a compartment's paging events go when the scene's step thread flushes them: the scene's mirror
// manager.
class CompartmentPagingTarget {
public:
    // The immediate add of direct paging; its answer is the event's value.
    virtual uintptr_t addCellNow(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) = 0;
    // The second stage of an add made immediately.
    virtual void addCellStage2(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) = 0;
    virtual void addCell(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) = 0;
    virtual void removeCell(PagingGrid* grid, const MinMaxBox& box) = 0;
    // The listener that takes a grid's reports at once when the compartments step synchronously (scene
    // flag kSceneFlagSynchronousCompartments); null: they go through the stepper's queue.
    virtual PagingListener* synchronousListener() { return nullptr; }

protected:
    ~CompartmentPagingTarget() = default;
};

// Paging event kinds.
inline constexpr uint32_t kPagingEventAdded = 0;
inline constexpr uint32_t kPagingEventRemoved = 1;

struct PagingEvent {
    MinMaxBox box;
    PagingGrid* grid;
    uint32_t word;
    uint32_t userWord;
    uint32_t kind;
};

// The worker thread of one compartment: each go runs one step of its stepper, then sets the done event.
class CompartmentWorkerThread final : public PhysicsThread {
public:
    CompartmentWorkerThread(CompartmentEvent* goEvent, CompartmentStepper* stepper)
        : m_goEvent(goEvent), m_stepper(stepper) {}
    ~CompartmentWorkerThread() override;
    void run() override;

private:
    CompartmentEvent* m_goEvent;
    CompartmentStepper* m_stepper;
};

class CompartmentStepper final : public PagingListener {
public:
    // The timing defaults, both events (done raising signal), the worker started with the affinity, and
    // for an actor compartment (paging true) the paging grid, reporting to the mirror manager's
    // synchronous listener when the compartments step synchronously, else to this stepper.
    CompartmentStepper(SceneCore* lowLevelScene, CompartmentPagingTarget* mirrors, uint32_t stackSize,
                       float cellSize, uint32_t bucketBits, SceneExtension* extension, bool directPaging,
                       SceneStepNotifier* stepNotifier, uint32_t affinity, CompartmentSignal* signal,
                       bool paging, uint32_t sceneFlags);
    // stopWorker, then the grid and the event queue go.
    ~CompartmentStepper();
    CompartmentStepper(const CompartmentStepper&) = delete;
    CompartmentStepper& operator=(const CompartmentStepper&) = delete;

    // Stores the flags; the scene core's compartment option follows bit 0x2, or SDK parameter 8 under
    // bit 0x8, when they changed.
    void applyFlags(uint32_t flags);
    // The scene's values with the inherited timing, else the scene's sub-step rule on the compartment's
    // own; the sub-step count.
    uint32_t computeSubSteps(float stepSize, uint32_t stepCount, float elapsed);
    void startStep(uint32_t count);
    // On the worker: the sub-steps of timeScale x subStepSize, then the paging update.
    void runStep();
    bool waitDone(bool block);
    // Once a step: the broken joints, the step's results, the sleep and wake reports. True without a
    // pending step; false when a non-blocking wait finds the step unfinished.
    bool completeStep(SdkScene& scene, bool block, bool isActorCompartment, uint32_t& status);
    void startWorker(uint32_t affinity);
    void stopWorker();
    // Every queued paging event to the mirror manager, in order; the queue is emptied.
    void flushPagingEvents();
    // The paging update on the caller's thread (the synchronous mode's).
    void updatePaging();

    // ---- PagingListener: the grid's reports, queued ----
    void cellAdded(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) override;
    void cellRemoved(PagingGrid* grid, const MinMaxBox& box) override;

    SceneCore* getLowLevelScene() const { return lowLevelScene; }
    PagingGrid* getPagingGrid() const { return pagingGrid; }
    CompartmentEvent& getDoneEvent() { return doneEvent; }
    uint32_t getStepsToRun() const { return stepsToRun; }
    uint32_t getSubStepCount() const { return subStepCount; }
    float getSubStepSize() const { return subStepSize; }
    uint32_t getPagingEventCount() const { return pagingEvents.size(); }
    const PagingEvent& getPagingEvent(uint32_t i) const { return pagingEvents[i]; }
    bool isStepPending() const { return stepPending != 0; }
    bool hasWorker() const { return worker != nullptr; }
    void setMirrors(CompartmentPagingTarget* target) { mirrors = target; }
    // The scene core's compartment option as applyFlags last set it (the scene core here keeps no use
    // of it).
    bool getCompartmentOption() const { return compartmentOption; }

    float maxStepSize = kCompartmentDefaultMaxStep;
    uint32_t maxSubSteps = kCompartmentDefaultMaxSubSteps;
    int32_t timingMethod = kCompartmentTimingInherit;
    SceneStepNotifier* stepNotifier;
    uint32_t flags = 0;
    float timeScale = kCompartmentInitialTimeScale;

private:
    bool appendPagingEvent(const PagingEvent& event);
    void reportSleepAndWake(SdkScene& scene, PointerArray& sleepers, PointerArray& wakers);

    SdkArray<PagingEvent, kPhysicsTagPagingEvents> pagingEvents;
    CompartmentPagingTarget* mirrors;
    uint8_t directPaging;
    SceneCore* lowLevelScene;
    float subStepSize = 0.0f;
    uint32_t subStepCount = 0;
    uint32_t stepsToRun = 0;
    float timeAccumulator = 0.0f;
    CompartmentEvent doneEvent;
    CompartmentEvent goEvent;
    CompartmentWorkerThread* worker = nullptr;
    uint32_t workerStackSize;
    PagingGrid* pagingGrid = nullptr;
    SceneExtension* extension;
    uint8_t stepPending = 0;
    bool compartmentOption = false;
    // The scene's descriptor flags at creation (bit 0x100: the compartments step synchronously).
    uint32_t sceneFlags;
};

// Scene flags the compartments read.
inline constexpr uint32_t kSceneFlagSynchronousCompartments = 0x100;
inline constexpr uint32_t kSceneFlagNoDirectPaging = 0x200;

} // namespace vireo::physicssdk
