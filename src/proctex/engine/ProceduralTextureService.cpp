/*
 * Generates the images of procedural materials on one worker thread and hands them to the main
 * thread for upload. A material without a package handle waits on the scheduled list to be linked;
 * after that a job for it goes through the queued list, the current slot and the finished list,
 * and each stage has its own lock. Changed input values wait in records of their own until a
 * generation request turns the record into a job. The per-frame update wakes the worker, drops
 * unclaimed records, animates and uploads. Lists and jobs hold plain material pointers, so a
 * material or package must be forgotten here before it goes away.
 */
#include "proctex/engine/ProceduralTextureService.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gfx/textures/Texture.h"
#include "proctex/engine/GenerationPass.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/runtime/TexgenApi.h"
#include "resources/ResourceDatabase.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cstdio>

namespace vireo {

namespace {

// Null before createProceduralTextureService and again after destroyProceduralTextureService,
// including when the worker could not be stopped and the object is left behind.
ProceduralTextureService* g_proceduralTextureService = nullptr;
// Limits two things: how many jobs the worker runs for one wake-up, and how many finished jobs one
// update uploads (this number plus one). The setter keeps it at 1 or more, so a wake-up runs at
// least one step.
std::atomic<int32_t> g_proceduralJobBudget{1};
// In seconds of counted sleep. With the 0.001 interval, 120 allows about 120000 polls before a
// wait gives up.
std::atomic<double> g_proceduralWaitLimit{120.0};
std::atomic<ProceduralLinkFunction> g_proceduralLinkFunction{nullptr};

constexpr char kProceduralWorkerName[] = "ProceduralWorker";
// The interval at which the waits poll.
constexpr double kProceduralWaitInterval = 0.001;

// The mode affects only the priority here: two modes give the worker normal priority, and any
// other value gives the lowest.
ThreadPriority proceduralWorkerPriority(int32_t mode) {
    return mode == kProceduralModeHalfProcessors || mode == kProceduralModeAllProcessorsNormalPriority
               ? kThreadPriorityNormal
               : kThreadPriorityLowest;
}

bool proceduralIsBroken(const ProceduralServiceMaterial* material) {
    return (material->getProceduralFlags() & kProceduralFlagBroken) != 0;
}

// Removes the first element equal to value; the order of the rest is kept.
template <typename T> bool proceduralRemoveFirst(DynamicArray<T>& list, const T& value) {
    // Returns straight after the erase, so the shifted indices are never used. A second equal
    // element would stay, which is why the adding code refuses duplicates first.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) {
            list.erase(i);
            return true;
        }
    }
    return false;
}

template <typename T> bool proceduralContains(const DynamicArray<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The index of the first job of material in list, or -1.
int64_t proceduralFindJob(const DynamicArray<ProceduralJob*>& list,
                          const ProceduralServiceMaterial* material) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->material == material) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

void proceduralApplyValues(ProceduralServiceMaterial* material, const ProceduralInputValueMap& values) {
    for (const auto& [name, value] : values) {
        material->applyInputValue(name, value);
    }
}

// One poll of a bounded wait: sleeps the interval and counts it; false (with a report) once the wait
// limit has passed.
class ProceduralWaitBudget {
public:
    // The text is kept as a pointer, so it must outlive the budget; the callers pass string
    // literals.
    explicit ProceduralWaitBudget(const char* what) : m_what(what) {}
    bool sleepOnce() {
        // The limit is read again at each poll, so a new limit also applies to a wait already
        // under way. The test comes before the sleep: even a limit below the interval allows one
        // sleep.
        if (m_waited >= getProceduralWaitLimit()) {
            char text[200];
            std::snprintf(text, sizeof(text),
                          "The procedural texture service gave up waiting for %s after %g seconds; the "
                          "worker seems stuck",
                          m_what, m_waited);
            VIREO_REPORT_ERROR(text);
            return false;
        }
        sleepSeconds(kProceduralWaitInterval);
        // Counts the nominal interval, not the clock. Time spent in an update between polls, or in
        // a sleep that overruns, is not included, so the real wait can be longer than the limit.
        m_waited += kProceduralWaitInterval;
        return true;
    }

private:
    const char* m_what;
    double m_waited = 0.0;
};

} // namespace

ProceduralTextureService::~ProceduralTextureService() {
    destroy();
}

// ---- creation and teardown ----

// The runtime's instance, its evaluators and the engine's callbacks, in the order the engine installs them
// (their results are not checked).
void ProceduralTextureService::createRuntimeInstance() {
    installTexgenEvaluation();
    const ProceduralRuntimeCalls& runtime = proceduralRuntime();
    // The service itself is handed over as the instance's user pointer. On failure the pointer is
    // reset to null, which destroy tests before it tears the instance down; create still goes on
    // to start the worker.
    if (runtime.createInstance(&runtimeInstance, this, kTexgenInterfaceVersion, 0) != kTexgenSuccess) {
        VIREO_REPORT_ERROR("The procedural texture runtime could not be started");
        runtimeInstance = nullptr;
        return;
    }
    // Every callback is registered under one common function type and told apart by its selector,
    // so each cast must be paired with the selector whose signature the function really has.
    runtime.setCallback(runtimeInstance, kTexgenCallbackAllocate,
                        reinterpret_cast<TexgenCallback>(&onRuntimeAllocate));
    runtime.setCallback(runtimeInstance, kTexgenCallbackFree,
                        reinterpret_cast<TexgenCallback>(&onRuntimeFree));
    runtime.setCallback(runtimeInstance, kTexgenCallbackHostImage,
                        reinterpret_cast<TexgenCallback>(&onRuntimeImageInput));
    runtime.setCallback(runtimeInstance, kTexgenCallbackHostImageRelease,
                        reinterpret_cast<TexgenCallback>(&onRuntimeImageRelease));
    runtime.setCallback(runtimeInstance, kTexgenCallbackBudgetExceeded,
                        reinterpret_cast<TexgenCallback>(&onRuntimePassDone));
    runtime.setCallback(runtimeInstance, kTexgenCallbackOutputReady,
                        reinterpret_cast<TexgenCallback>(&onRuntimeOutputReady));
}

void ProceduralTextureService::create() {
    if (created) {
        return;
    }
    created = true;
    // The flags are reset before the thread starts, because workerMain reads the quit flag as its
    // first step and a value left from an earlier run would end it at once.
    wakePending.store(0);
    quitRequested.store(false);
    workerStopped.store(false);
    createRuntimeInstance();
    worker.setName(kProceduralWorkerName);
    worker.run(&ProceduralTextureService::workerMain, this, 0, -1);
    setMode(kProceduralModeOneProcessor);
    worker.setPriority(kThreadPriorityLowest);
}

// Returns false when the worker does not stop within the wait limit. In that case created stays
// true and nothing is freed, so the call can be repeated later.
bool ProceduralTextureService::destroy() {
    if (!created) {
        return true;
    }
    if (worker.hasHandle()) {
        // The quit request is set before the wake-up, so the worker sees it when it wakes.
        quitRequested.store(true, std::memory_order_release);
        workSemaphore.signal();
        // A render that never ends must not hang the shutdown: the wait is bounded as the scene-load
        // waits are, and a worker still busy keeps everything it may touch.
        ProceduralWaitBudget budget("its worker to stop");
        while (!workerStopped.load(std::memory_order_acquire)) {
            if (!budget.sleepOnce()) {
                return false;
            }
        }
        // The worker sets its flag as its last act before returning, so this unbounded wait has
        // only the end of the thread left to cover.
        worker.waitForExit(false);
    }
    created = false;
    if (runtimeInstance != nullptr) {
        proceduralRuntime().destroyInstance(runtimeInstance);
        runtimeInstance = nullptr;
    }
    animatedMaterials.freeStorage();
    scheduledMaterials.freeStorage();
    // The worker has exited by now, so the lists are walked without their locks. Only finished
    // jobs normally carry images; for the others freeJobImages finds nothing to free.
    for (DynamicArray<ProceduralJob*>* list : {&finishedJobs, &queuedJobs, &inputChanges}) {
        for (ProceduralJob* job : *list) {
            freeJobImages(job);
            destroyJob(job);
        }
        list->freeStorage();
    }
    outputMap.clear();
    return true;
}

uint32_t ProceduralTextureService::workerMain(void* data) {
    auto* service = static_cast<ProceduralTextureService*>(data);
    // The quit flag is read only between rounds. The wake-up that destroy sends therefore still
    // runs one round of up to the job budget before the loop ends.
    while (!service->quitRequested.load(std::memory_order_acquire)) {
        service->workSemaphore.wait();
        // Cleared before the jobs run: a wake asked for while they run signals again, rather than finding
        // the flag still set and being lost when the worker goes back to its wait.
        service->wakePending.exchange(0);
        const int32_t budget = getProceduralJobBudget();
        for (int32_t i = 0; i < budget; ++i) {
            service->runNextJob();
        }
    }
    // The release store pairs with the acquire load in destroy, so whatever the worker wrote
    // before stopping is visible to the thread that then frees the lists.
    service->workerStopped.store(true, std::memory_order_release);
    return 0;
}

// ---- jobs ----

void ProceduralTextureService::destroyJob(ProceduralJob* job) {
    // Frees the job alone. Pixel buffers in its output map are plain pointers, so freeJobImages
    // has to run first for a job that has produced images.
    VIREO_DELETE(job, kMemLabelProceduralTexture);
}

void ProceduralTextureService::freeJobImages(ProceduralJob* job) {
    for (auto& entry : job->outputImages) {
        if (entry.second.data != nullptr) {
            // Buffers go back through the same function the runtime uses as its free callback.
            // Setting the pointer to null makes a second call on the same job do nothing.
            onRuntimeFree(entry.second.data);
            entry.second.data = nullptr;
        }
    }
}

// ---- main-thread operations ----

void ProceduralTextureService::queueGeneration(ProceduralServiceMaterial* material) {
    if (proceduralIsBroken(material)) {
        return;
    }
    if (material->getPackageHandle() == nullptr) {
        const int32_t behaviour = material->getLoadingBehaviour();
        // An explicit request must win over a loading behaviour that would otherwise stop after
        // the link. The flag records the request, and materialQualifiesAfterLink reads it once the
        // worker has linked the material.
        if (isGameRunning() &&
            (behaviour == kProceduralLoadingDoNothing || behaviour == kProceduralLoadingDoNothingAndCache)) {
            material->setProceduralFlags(kProceduralFlagGenerateAfterLink);
        }
        scheduleLink(material);
        return;
    }
    {
        MutexLock lock(queuedLock);
        // One queued job per material is enough: it has not started, so it will run with whatever
        // is set until then. Three requests in a row before the worker gets to it give one
        // generation.
        if (proceduralFindJob(queuedJobs, material) >= 0) {
            return;
        }
    }
    // A pending record already holds the changed values, so it is reused as the job. Creating a
    // fresh job beside it would generate without those values.
    if (takeQueuedInputChange(material)) {
        return;
    }
    ProceduralJob* job = VIREO_NEW(ProceduralJob, kMemLabelProceduralTexture);
    job->material = material;
    MutexLock lock(queuedLock);
    queuedJobs.pushBack(job);
}

// The material's input-change record becomes its queued job; false when it has none.
bool ProceduralTextureService::takeQueuedInputChange(ProceduralServiceMaterial* material) {
    MutexLock changeLock(inputChangeLock);
    const int64_t index = proceduralFindJob(inputChanges, material);
    if (index < 0) {
        return false;
    }
    // Taken while the input-change lock is held, so nobody holding that lock sees the record gone
    // before it is queued. Code that needs both locks must take them in this order.
    MutexLock lock(queuedLock);
    queuedJobs.pushBack(inputChanges[static_cast<size_t>(index)]);
    inputChanges.erase(static_cast<size_t>(index));
    return true;
}

void ProceduralTextureService::queueForcedGeneration(ProceduralServiceMaterial* material) {
    // Set before the job is queued, because the worker may take the job at once and tests the flag
    // right after generating.
    material->setProceduralFlags(kProceduralFlagFinalPassPending);
    queueGeneration(material);
}

void ProceduralTextureService::scheduleLink(ProceduralServiceMaterial* material) {
    if (proceduralIsBroken(material) || material->getPackageHandle() != nullptr) {
        return;
    }
    {
        // A scheduled material carries no value map, so values still waiting in a record are put
        // on the material itself. Left in the record, they would be discarded by the next update.
        MutexLock lock(inputChangeLock);
        const int64_t index = proceduralFindJob(inputChanges, material);
        if (index >= 0) {
            ProceduralJob* record = inputChanges[static_cast<size_t>(index)];
            proceduralApplyValues(material, record->inputValues);
            destroyJob(record);
            inputChanges.erase(static_cast<size_t>(index));
        }
    }
    MutexLock lock(scheduledLock);
    // Keeps a material on the list once at most. linkScheduled relies on this: it removes a single
    // entry per material when the batch is done.
    if (!proceduralContains(scheduledMaterials, material)) {
        scheduledMaterials.pushBack(material);
    }
}

// The value goes to the place the next generation will read it from: the material itself when it
// is unlinked or scheduled, the queued job if there is one, else a record. Maps are keyed by name,
// so setting one input to 1 and then to 2 before the job runs leaves only 2.
void ProceduralTextureService::queueInputValue(ProceduralServiceMaterial* material, String name,
                                               const ProceduralInputValue& value) {
    if (proceduralIsBroken(material)) {
        return;
    }
    if (material->getPackageHandle() == nullptr) {
        material->applyInputValue(name, value);
        return;
    }
    {
        MutexLock lock(queuedLock);
        const int64_t index = proceduralFindJob(queuedJobs, material);
        if (index >= 0) {
            // The name is moved only on a path that returns at once, so the later branches still
            // find it intact.
            queuedJobs[static_cast<size_t>(index)]->inputValues[std::move(name)] = value;
            return;
        }
    }
    {
        MutexLock lock(inputChangeLock);
        const int64_t index = proceduralFindJob(inputChanges, material);
        if (index >= 0) {
            inputChanges[static_cast<size_t>(index)]->inputValues[std::move(name)] = value;
            return;
        }
    }
    {
        MutexLock lock(scheduledLock);
        if (proceduralContains(scheduledMaterials, material)) {
            material->applyInputValue(name, value);
            return;
        }
    }
    // A record alone starts no generation. It lasts until the next update, and queueGeneration
    // must claim it before then for the value to be used.
    ProceduralJob* record = VIREO_NEW(ProceduralJob, kMemLabelProceduralTexture);
    record->material = material;
    record->inputValues[std::move(name)] = value;
    MutexLock lock(inputChangeLock);
    inputChanges.pushBack(record);
}

template <typename Matches> void ProceduralTextureService::destroyQueuedJobsWhere(Matches matches) {
    MutexLock lock(queuedLock);
    // Walks backwards so that an erase shifts only elements already visited: removing index 2
    // moves the old 3 to 2, and the walk goes on with 1. The predicate runs under the queued lock
    // and must not take it. Queued jobs have not run, so they have no images to free.
    for (size_t i = queuedJobs.size(); i-- > 0;) {
        if (matches(queuedJobs[i]->material)) {
            destroyJob(queuedJobs[i]);
            queuedJobs.erase(i);
        }
    }
}

template <typename Matches> void ProceduralTextureService::freeFinishedJobsWhere(Matches matches) {
    // Unlike queued jobs, finished ones own pixel buffers, which are freed before the job that
    // points to them.
    MutexLock lock(finishedLock);
    for (size_t i = finishedJobs.size(); i-- > 0;) {
        if (matches(finishedJobs[i]->material)) {
            freeJobImages(finishedJobs[i]);
            destroyJob(finishedJobs[i]);
            finishedJobs.erase(i);
        }
    }
}

// Polls while busy (current material) holds, with the current lock released between polls.
template <typename Busy> void ProceduralTextureService::waitWhileCurrent(Busy busy) {
    ProceduralWaitBudget budget("the job of a material that is being forgotten");
    currentLock.lock();
    while (currentJob != nullptr && busy(currentJob->material)) {
        // runNextJob needs this lock to clear the current job, so sleeping with it held would keep
        // the wait from ever ending. The job is looked up afresh after each relock, since another
        // may have taken its place or the slot may be empty.
        currentLock.unlock();
        const bool more = budget.sleepOnce();
        currentLock.lock();
        if (!more) {
            break;
        }
    }
    currentLock.unlock();
}

// Clears the stages in the direction in which work moves: scheduled, queued, current, finished.
// Going the other way, a job could move on into a list that had already been cleared. The flag set
// at the end makes a second call return at once.
void ProceduralTextureService::forgetMaterial(ProceduralServiceMaterial* material) {
    if ((material->getProceduralFlags() & kProceduralFlagForgotten) != 0) {
        return;
    }
    const auto isMaterial = [material](const ProceduralServiceMaterial* other) { return other == material; };
    {
        // The animated list is emptied of the material whatever its flag says now: it may have been
        // appended while the flag was set.
        MutexLock animated(animatedLock);
        proceduralRemoveFirst(animatedMaterials, material);
        // linkScheduled holds this lock from copying its batch until the batch's jobs are queued.
        // Taking it here waits such a batch out, so a job it queued for the material is found by
        // the removal that follows.
        MutexLock link(linkLock);
        MutexLock scheduled(scheduledLock);
        proceduralRemoveFirst(scheduledMaterials, material);
    }
    destroyQueuedJobsWhere(isMaterial);
    // Input-change records name the material and are read by isEpochIdle: they go with it.
    {
        MutexLock lock(inputChangeLock);
        for (size_t i = inputChanges.size(); i-- > 0;) {
            if (inputChanges[i]->material == material) {
                destroyJob(inputChanges[i]);
                inputChanges.erase(i);
            }
        }
    }
    TexgenPackage* package = material->getPackageHandle();
    // Also waits for a job of another material with the same package handle, since that job may be
    // using the package this material is about to give up.
    waitWhileCurrent([material, package](const ProceduralServiceMaterial* current) {
        return current == material || (package != nullptr && current->getPackageHandle() == package);
    });
    freeFinishedJobsWhere(isMaterial);
    {
        MutexLock lock(lastMaterialLock);
        if (lastMaterial == material) {
            lastMaterial = nullptr;
        }
    }
    material->setProceduralFlags(kProceduralFlagForgotten);
}

// The same steps and order as forgetMaterial, for each material whose package asset is the given
// one. The comparison is by asset, not by handle, so materials not linked yet are found too. The
// lists are walked to their ends because several materials can share a package.
void ProceduralTextureService::forgetPackage(const void* package) {
    const auto ofPackage = [package](const ProceduralServiceMaterial* material) {
        return material->getPackageAsset() == package;
    };
    {
        MutexLock animated(animatedLock);
        for (size_t i = animatedMaterials.size(); i-- > 0;) {
            if (ofPackage(animatedMaterials[i])) {
                animatedMaterials.erase(i);
            }
        }
        MutexLock link(linkLock);
        MutexLock scheduled(scheduledLock);
        for (size_t i = scheduledMaterials.size(); i-- > 0;) {
            if (ofPackage(scheduledMaterials[i])) {
                scheduledMaterials.erase(i);
            }
        }
    }
    destroyQueuedJobsWhere(ofPackage);
    {
        MutexLock lock(inputChangeLock);
        for (size_t i = inputChanges.size(); i-- > 0;) {
            if (ofPackage(inputChanges[i]->material)) {
                destroyJob(inputChanges[i]);
                inputChanges.erase(i);
            }
        }
    }
    waitWhileCurrent(ofPackage);
    freeFinishedJobsWhere(ofPackage);
    MutexLock lock(lastMaterialLock);
    if (lastMaterial != nullptr && ofPackage(lastMaterial)) {
        lastMaterial = nullptr;
    }
}

// Drops only jobs that have not started. The current job runs to its end and the finished ones are
// still uploaded.
void ProceduralTextureService::discardQueuedJobs() {
    MutexLock lock(queuedLock);
    for (ProceduralJob* job : queuedJobs) {
        destroyJob(job);
    }
    queuedJobs.clear();
}

void ProceduralTextureService::trackAnimated(ProceduralServiceMaterial* material) {
    // A second call for a listed material adds nothing. Losing the animated flag does not take a
    // material off: the entry stays until the material or its package is forgotten or the service
    // is destroyed.
    if ((material->getProceduralFlags() & kProceduralFlagAnimated) != 0 &&
        !proceduralContains(animatedMaterials, material)) {
        // Appended by the main thread only; the animated lock keeps the update's walk apart from it.
        MutexLock lock(animatedLock);
        animatedMaterials.pushBack(material);
    }
}

void ProceduralTextureService::setCurrentJobOutputs(const ProceduralOutputImageMap& images) {
    // The worker passes the current job's own map to runGeneration, so the same map can come back
    // here; the address test skips assigning it to itself.
    if (currentJob != nullptr && &currentJob->outputImages != &images) {
        currentJob->outputImages = images;
    }
}

// ---- busy and idle ----

// Whether material (or, with ofEpochOnly, any material of the current load epoch when material is null)
// has work on a list, as the current job or finished. Each lock is taken in turn, in the order in which
// work moves from list to list, so that work moving on is not missed.
bool ProceduralTextureService::materialHasWork(ProceduralServiceMaterial* material, bool countInputChanges,
                                               bool ofEpochOnly) {
    const int32_t epoch = getLoadEpoch();
    // With ofEpochOnly the material argument is ignored and may be null. If the current epoch is
    // 4, a queued job of a material from epoch 3 does not count as work.
    const auto matches = [material, ofEpochOnly, epoch](const ProceduralServiceMaterial* other) {
        return ofEpochOnly ? other->getLoadEpoch() == epoch : other == material;
    };
    {
        MutexLock lock(scheduledLock);
        for (ProceduralServiceMaterial* scheduled : scheduledMaterials) {
            if (matches(scheduled)) {
                return true;
            }
        }
    }
    if (countInputChanges) {
        MutexLock lock(inputChangeLock);
        for (const ProceduralJob* record : inputChanges) {
            if (matches(record->material)) {
                return true;
            }
        }
    }
    {
        MutexLock lock(queuedLock);
        for (const ProceduralJob* job : queuedJobs) {
            if (matches(job->material)) {
                return true;
            }
        }
    }
    {
        MutexLock lock(currentLock);
        if (currentJob != nullptr && matches(currentJob->material)) {
            return true;
        }
    }
    MutexLock lock(finishedLock);
    for (const ProceduralJob* job : finishedJobs) {
        if (matches(job->material)) {
            return true;
        }
    }
    return false;
}

bool ProceduralTextureService::isMaterialBusy(ProceduralServiceMaterial* material) {
    // Records are left out: a changed value that nobody asked to generate does not make the
    // material busy.
    return materialHasWork(material, false, false);
}

bool ProceduralTextureService::isEpochIdle() {
    return !materialHasWork(nullptr, true, true);
}

void ProceduralTextureService::waitForEpoch(LoadProgress* progress) {
    // While this is set, update skips animation, so the wait does not keep producing new work for
    // itself.
    waiting.store(1, std::memory_order_relaxed);
    int32_t counted = getScheduledCount();
    if (progress != nullptr) {
        progress->total += counted;
    }
    ProceduralWaitBudget budget("the procedural materials of a scene load");
    while (!isEpochIdle()) {
        // Finished jobs leave their list through update, and update also wakes the worker. Without
        // this call a wait on the main thread would see the epoch busy until the limit; on another
        // thread the main thread has to keep updating.
        if (isMainThread()) {
            update(false);
        }
        if (progress != nullptr) {
            const int32_t now = getScheduledCount();
            // Only the change since the last poll is reported. With 5 materials scheduled at first
            // and 3 now, progress advances by 2 and the next poll compares against 3. The count
            // covers scheduled materials of any epoch.
            progress->advance(counted - now);
            counted = now;
        }
        if (!budget.sleepOnce()) {
            break;
        }
    }
    waiting.store(0, std::memory_order_relaxed);
}

bool ProceduralTextureService::waitForMaterial(ProceduralServiceMaterial* material) {
    waiting.store(1, std::memory_order_relaxed);
    ProceduralWaitBudget budget("a procedural material");
    while (isMaterialBusy(material)) {
        if (isMainThread()) {
            update(false);
        }
        if (!budget.sleepOnce()) {
            break;
        }
    }
    waiting.store(0, std::memory_order_relaxed);
    return false;
}

// ---- the per-frame step ----

bool ProceduralTextureService::hasPendingWork() {
    {
        MutexLock lock(scheduledLock);
        if (!scheduledMaterials.empty()) {
            return true;
        }
    }
    {
        MutexLock lock(inputChangeLock);
        if (!inputChanges.empty()) {
            return true;
        }
    }
    {
        MutexLock lock(queuedLock);
        if (!queuedJobs.empty()) {
            return true;
        }
    }
    {
        MutexLock lock(finishedLock);
        if (!finishedJobs.empty()) {
            return true;
        }
    }
    MutexLock lock(currentLock);
    return currentJob != nullptr;
}

void ProceduralTextureService::wakeWorker() {
    int32_t expected = 0;
    // The flag lets one signal through until the worker clears it, so updates during a long job do
    // not pile up wake-ups. Ten updates while the flag is set signal nothing.
    if (hasPendingWork() && wakePending.compare_exchange_strong(expected, 1)) {
        workSemaphore.signal();
    }
}

// Discards the values of records that neither queueGeneration nor scheduleLink claimed since the
// last update; they are not applied to the material.
void ProceduralTextureService::dropInputChanges() {
    MutexLock lock(inputChangeLock);
    for (size_t i = inputChanges.size(); i-- > 0;) {
        destroyJob(inputChanges[i]);
    }
    inputChanges.clear();
}

void ProceduralTextureService::animateMaterials() {
    const TimeManager* time = getTimeManager();
    const float now = time != nullptr ? static_cast<float>(time->getTime()) : 0.0f;
    // Held for the whole walk, so a material being forgotten cannot disappear from the list, or be
    // destroyed by a caller waiting on forgetMaterial, while it is being animated.
    MutexLock lock(animatedLock);
    for (size_t i = 0; i < animatedMaterials.size(); ++i) {
        animatedMaterials[i]->updateAnimation(now);
    }
}

void ProceduralTextureService::uploadJob(ProceduralJob* job) {
    // The buffers are freed as soon as the loop ends, so uploadOutput must have finished with the
    // pixels by the time it returns.
    for (const auto& [texture, image] : job->outputImages) {
        job->material->uploadOutput(texture, image);
    }
    freeJobImages(job);
    destroyJob(job);
}

// At most budget + 1 jobs per call, so that one frame never uploads every finished job at once.
void ProceduralTextureService::uploadFinishedJobs() {
    const int32_t budget = getProceduralJobBudget();
    for (int32_t handled = 0; handled <= budget; ++handled) {
        ProceduralJob* job = nullptr;
        {
            // The lock covers only taking the job off, so the worker can add finished jobs during
            // an upload. The oldest goes first, so when a material has two finished jobs the newer
            // image is the one that remains. A budget of 1 uploads up to 2 jobs.
            MutexLock lock(finishedLock);
            if (finishedJobs.empty()) {
                return;
            }
            job = finishedJobs[0];
            finishedJobs.erase(size_t{0});
        }
        uploadJob(job);
    }
}

// Passing true serves callers that want no new generation: animation is skipped and jobs not yet
// started are thrown away, but results already finished are still uploaded first.
void ProceduralTextureService::update(bool discardQueued) {
    wakeWorker();
    dropInputChanges();
    if (waiting.load(std::memory_order_relaxed) == 0 && !discardQueued) {
        animateMaterials();
    }
    uploadFinishedJobs();
    if (discardQueued) {
        discardQueuedJobs();
    }
}

void ProceduralTextureService::setMode(int32_t value) {
    // A value out of range changes neither the stored mode nor the worker's priority.
    if (value < kProceduralModeAllProcessors || value > kProceduralModeAllProcessorsNormalPriority) {
        VIREO_REPORT_ERROR("The procedural texture processor mode must be 0 to 3; it is left as it was");
        return;
    }
    mode.store(value, std::memory_order_relaxed);
    worker.setPriority(proceduralWorkerPriority(value));
}

// ---- worker side ----

bool ProceduralTextureService::materialQualifiesAfterLink(ProceduralServiceMaterial* material) const {
    const int32_t behaviour = material->getLoadingBehaviour();
    // Decides whether linking leads on to generating. In a running game, a material set to do
    // nothing on load is linked and then left alone, unless a request flagged it; outside a
    // running game every linked material passes.
    return (material->getProceduralFlags() & kProceduralFlagGenerateAfterLink) != 0 || !isGameRunning() ||
           (behaviour != kProceduralLoadingDoNothing && behaviour != kProceduralLoadingDoNothingAndCache);
}

void ProceduralTextureService::linkScheduled() {
    {
        // A cheap look first, so that a worker with nothing to link does not wait for the input
        // lock, which another thread may hold.
        MutexLock lock(scheduledLock);
        if (scheduledMaterials.empty()) {
            return;
        }
    }
    // The input lock comes before the link lock, here and in linkMaterialsNow; the list locks are
    // taken inside both. Reversing the two in one place could deadlock the worker against a
    // caller.
    MutexLock inputs(getProceduralInputLock());
    MutexLock link(linkLock);
    DynamicArray<ProceduralServiceMaterial*> batch(kMemLabelProceduralTexture);
    {
        MutexLock lock(scheduledLock);
        // Linking works on a copy, so the list lock is not held during it and more materials can
        // be scheduled meanwhile; those wait for the next call. The batch stays on the list until
        // handled, so a busy check still finds it.
        batch = scheduledMaterials;
    }
    if (ProceduralLinkFunction linkFunction = g_proceduralLinkFunction.load()) {
        linkFunction(batch);
    }
    for (ProceduralServiceMaterial* material : batch) {
        if (!proceduralIsBroken(material) && materialQualifiesAfterLink(material)) {
            // Queued before it leaves the scheduled list, so there is no moment in which the
            // material appears to have no work. If the link gave it no handle, queueGeneration
            // tries to schedule it again, finds it still listed, and the removal below then ends
            // the attempt instead of repeating it for ever.
            queueGeneration(material);
        }
        MutexLock lock(scheduledLock);
        proceduralRemoveFirst(scheduledMaterials, material);
    }
    if (!batch.empty()) {
        // The last material of the batch is marked to close it. For a batch A, B, C with no forced
        // requests, only C's job runs the final step in runNextJob, so the earlier ones do not
        // repeat it. The worker sets this itself before it takes the next job.
        batch.back()->setProceduralFlags(kProceduralFlagFinalPassPending);
    }
}

// Links on the calling thread, under the same locks as the worker's own linking so that the two
// never overlap. It neither queues a generation nor touches the scheduled list.
void ProceduralTextureService::linkMaterialsNow(DynamicArray<ProceduralServiceMaterial*>& materials) {
    MutexLock inputs(getProceduralInputLock());
    MutexLock link(linkLock);
    if (ProceduralLinkFunction linkFunction = g_proceduralLinkFunction.load()) {
        linkFunction(materials);
    }
}

void ProceduralTextureService::runNextJob() {
    // Done before looking at the queue, so a material scheduled for linking can be linked and
    // generated within the same step.
    linkScheduled();
    ProceduralJob* job = nullptr;
    {
        MutexLock lock(queuedLock);
        if (queuedJobs.empty()) {
            return;
        }
        job = queuedJobs[0];
        {
            // The job becomes current while the queued lock is still held and before it is erased.
            // Someone who checks the queue and then the current job therefore finds it in at least
            // one of them.
            MutexLock current(currentLock);
            currentJob = job;
        }
        queuedJobs.erase(size_t{0});
    }
    ProceduralServiceMaterial* material = job->material;
    // Off the queue, the job can no longer be reached by queueInputValue, so its map is read
    // without a lock. A value set from here on goes elsewhere and does not affect this run.
    proceduralApplyValues(material, job->inputValues);
    // Output keys of the previous job must not lead this run's results to that job's textures.
    clearOutputMap();
    const bool keep = material->runGeneration(job->outputImages);
    // Tested after generating, so the image inputs are released only once this run has used them.
    // Clearing the flag makes the step happen once per request.
    if ((material->getProceduralFlags() & kProceduralFlagFinalPassPending) != 0) {
        configureRuntimePass(material, false, false);
        material->releaseImageInputs();
        material->clearProceduralFlags(kProceduralFlagFinalPassPending);
    }
    // The job joins the finished list and stops being current under the current lock held across both,
    // so that no reader of the current job sees a job the main thread has already uploaded and freed.
    MutexLock current(currentLock);
    if (keep) {
        MutexLock lock(finishedLock);
        finishedJobs.pushBack(job);
    } else {
        destroyJob(job);
    }
    currentJob = nullptr;
}

ProceduralServiceMaterial* ProceduralTextureService::getCurrentMaterial() {
    MutexLock lock(currentLock);
    // Tells what was current at that moment; once the lock is released the worker may move on to
    // another job.
    return currentJob != nullptr ? currentJob->material : nullptr;
}

void ProceduralTextureService::clearOutputMap() {
    outputMap.clear();
}

void ProceduralTextureService::mapOutput(uint32_t key, ProceduralTextureAsset* texture, uint32_t linkedUid) {
    // A key mapped twice keeps the later texture and uid.
    outputMap[key] = ProceduralOutputTarget{texture, linkedUid};
}

// ---- state read by tests and callers ----

int32_t ProceduralTextureService::getQueuedJobCount() {
    MutexLock lock(queuedLock);
    return static_cast<int32_t>(queuedJobs.size());
}

int32_t ProceduralTextureService::getFinishedJobCount() {
    MutexLock lock(finishedLock);
    return static_cast<int32_t>(finishedJobs.size());
}

int32_t ProceduralTextureService::getInputChangeCount() {
    MutexLock lock(inputChangeLock);
    return static_cast<int32_t>(inputChanges.size());
}

int32_t ProceduralTextureService::getScheduledCount() {
    MutexLock lock(scheduledLock);
    return static_cast<int32_t>(scheduledMaterials.size());
}

// Looks in the queued job first and then in the records, the same order in which queueInputValue
// stores. Values of a job already running are not reported, and on false the caller's map is left
// as it was.
bool ProceduralTextureService::copyPendingInputValues(ProceduralServiceMaterial* material,
                                                      ProceduralInputValueMap& values) {
    {
        MutexLock lock(queuedLock);
        const int64_t index = proceduralFindJob(queuedJobs, material);
        if (index >= 0) {
            values = queuedJobs[static_cast<size_t>(index)]->inputValues;
            return true;
        }
    }
    MutexLock lock(inputChangeLock);
    const int64_t index = proceduralFindJob(inputChanges, material);
    if (index >= 0) {
        values = inputChanges[static_cast<size_t>(index)]->inputValues;
        return true;
    }
    return false;
}

// ---- the single instance ----

ProceduralTextureService* getProceduralTextureService() {
    return g_proceduralTextureService;
}

void createProceduralTextureService() {
    if (g_proceduralTextureService != nullptr) {
        return;
    }
    g_proceduralTextureService = VIREO_NEW(ProceduralTextureService, kMemLabelDefault);
    if (g_proceduralTextureService != nullptr) {
        g_proceduralTextureService->create();
        // A texture quality change or a reload of every texture regenerates the procedural outputs.
        setTextureReloadListener(rebuildAllProceduralMaterials);
    }
}

void destroyProceduralTextureService() {
    if (g_proceduralTextureService == nullptr) {
        return;
    }
    // Taken off first, so that a texture reload cannot start a rebuild while the service is being
    // torn down.
    setTextureReloadListener(nullptr);
    if (!g_proceduralTextureService->destroy()) {
        // Its worker is stuck in the runtime and may still touch the service: the service stays, unowned.
        g_proceduralTextureService = nullptr;
        return;
    }
    VIREO_DELETE(g_proceduralTextureService, kMemLabelDefault);
    g_proceduralTextureService = nullptr;
    // Comes last, because destroying the service still returns job buffers through the runtime's
    // free function.
    releaseKeptProceduralRuntimeBlocks();
}

// Only queued jobs are thrown away. Scheduled materials remain and can still be linked and
// generated, and with wait set the call also covers them and the job in progress, within the wait
// limit.
void stopProceduralGeneration(bool wait) {
    ProceduralTextureService* service = getProceduralTextureService();
    if (service == nullptr) {
        return;
    }
    service->discardQueuedJobs();
    if (wait) {
        service->waitForEpoch(nullptr);
    }
}

int32_t getProceduralJobBudget() {
    return g_proceduralJobBudget.load(std::memory_order_relaxed);
}

void setProceduralJobBudget(int32_t budget) {
    if (budget < 1) {
        VIREO_REPORT_ERROR("The procedural job budget must be at least 1; it is left as it was");
        return;
    }
    g_proceduralJobBudget.store(budget, std::memory_order_relaxed);
}

double getProceduralWaitLimit() {
    return g_proceduralWaitLimit.load(std::memory_order_relaxed);
}

void setProceduralWaitLimit(double seconds) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // seconds <= 0.0 would let NaN through, and a wait measured against it would never reach its
    // limit.
    if (!(seconds > 0.0)) {
        VIREO_REPORT_ERROR(
            "The procedural wait limit must be a positive number of seconds; it is left as it was");
        return;
    }
    g_proceduralWaitLimit.store(seconds, std::memory_order_relaxed);
}

Mutex& getProceduralInputLock() {
    // Built on first use, and the language makes that first call safe from several threads, so the
    // lock does not depend on the order in which globals are set up.
    static Mutex lock;
    return lock;
}

void setProceduralLinkFunction(ProceduralLinkFunction link) {
    // Null is accepted: linking is then skipped, and scheduled materials leave the list without
    // having been linked. A link already running keeps the function it loaded.
    g_proceduralLinkFunction.store(link);
}

} // namespace vireo
