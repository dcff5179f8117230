#include "proctex/engine/ProceduralTextureService.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

ProceduralTextureService* g_proceduralTextureService = nullptr;

constexpr char kProceduralWorkerName[] = "ProceduralWorker";
// The interval at which the waits poll.
constexpr double kProceduralWaitInterval = 0.001;

ThreadPriority proceduralWorkerPriority(int32_t mode) {
    return mode == kProceduralModeHalfProcessors || mode == kProceduralModeAllProcessorsNormalPriority
               ? kThreadPriorityNormal
               : kThreadPriorityLowest;
}

} // namespace

ProceduralTextureService::~ProceduralTextureService() {
    destroy();
}

void ProceduralTextureService::create() {
    worker.setName(kProceduralWorkerName);
    worker.run(&ProceduralTextureService::workerMain, this, 0, -1);
    setMode(kProceduralModeOneProcessor);
    worker.setPriority(kThreadPriorityLowest);
}

void ProceduralTextureService::destroy() {
    if (worker.hasHandle()) {
        // The quit request is set before the wake-up, so the worker sees it when it wakes.
        quitRequested.store(true, std::memory_order_release);
        workSemaphore.signal();
        worker.waitForExit(false);
    }
    discardQueuedJobs();
}

uint32_t ProceduralTextureService::workerMain(void* data) {
    auto* service = static_cast<ProceduralTextureService*>(data);
    while (!service->quitRequested.load(std::memory_order_acquire)) {
        service->workSemaphore.wait();
    }
    return 0;
}

void ProceduralTextureService::setMode(int32_t value) {
    if (value < kProceduralModeAllProcessors || value > kProceduralModeAllProcessorsNormalPriority) {
        VIREO_REPORT_ERROR("The procedural texture processor mode must be 0 to 3; it is left as it was");
        return;
    }
    mode.store(value, std::memory_order_relaxed);
    worker.setPriority(proceduralWorkerPriority(value));
}

void ProceduralTextureService::discardQueuedJobs() {
    MutexLock lock(queuedLock);
    for (ProceduralJob* job : queuedJobs) {
        VIREO_DELETE(job, kMemLabelDefault);
    }
    queuedJobs.clear();
}

bool ProceduralTextureService::isEpochIdle() {
    {
        MutexLock lock(queuedLock);
        if (!queuedJobs.empty()) {
            return false;
        }
    }
    MutexLock lock(currentLock);
    return currentJob == nullptr;
}

void ProceduralTextureService::waitForEpoch() {
    waiting.store(1, std::memory_order_relaxed);
    while (!isEpochIdle()) {
        sleepSeconds(kProceduralWaitInterval);
    }
    waiting.store(0, std::memory_order_relaxed);
}

int32_t ProceduralTextureService::getQueuedJobCount() {
    MutexLock lock(queuedLock);
    return static_cast<int32_t>(queuedJobs.size());
}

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
    }
}

void destroyProceduralTextureService() {
    if (g_proceduralTextureService == nullptr) {
        return;
    }
    g_proceduralTextureService->destroy();
    VIREO_DELETE(g_proceduralTextureService, kMemLabelDefault);
    g_proceduralTextureService = nullptr;
}

void stopProceduralGeneration(bool wait) {
    ProceduralTextureService* service = getProceduralTextureService();
    if (service == nullptr) {
        return;
    }
    service->discardQueuedJobs();
    if (wait) {
        service->waitForEpoch();
    }
}

} // namespace vireo
