#include "proctex/engine/ProceduralTextureService.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/runtime/TexgenApi.h"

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

// The runtime's instance, its evaluators and the engine's callbacks, in the order the engine installs them
// (their results are not checked).
void ProceduralTextureService::createRuntimeInstance() {
    installTexgenEvaluation();
    if (texgenCreateInstance(&runtimeInstance, this, kTexgenInterfaceVersion, 0) != kTexgenSuccess) {
        VIREO_REPORT_ERROR("The procedural texture runtime could not be started");
        runtimeInstance = nullptr;
        return;
    }
    texgenSetCallback(runtimeInstance, kTexgenCallbackAllocate,
                      reinterpret_cast<TexgenCallback>(&onRuntimeAllocate));
    texgenSetCallback(runtimeInstance, kTexgenCallbackFree, reinterpret_cast<TexgenCallback>(&onRuntimeFree));
    texgenSetCallback(runtimeInstance, kTexgenCallbackHostImage,
                      reinterpret_cast<TexgenCallback>(&onRuntimeImageInput));
    texgenSetCallback(runtimeInstance, kTexgenCallbackHostImageRelease,
                      reinterpret_cast<TexgenCallback>(&onRuntimeImageRelease));
    texgenSetCallback(runtimeInstance, kTexgenCallbackBudgetExceeded,
                      reinterpret_cast<TexgenCallback>(&onRuntimePassDone));
    texgenSetCallback(runtimeInstance, kTexgenCallbackOutputReady,
                      reinterpret_cast<TexgenCallback>(&onRuntimeOutputReady));
}

void* ProceduralTextureService::onRuntimeAllocate(size_t size, size_t alignment) {
    void* block =
        allocateLabeled(size, alignment < kDefaultMemoryAlignment ? kDefaultMemoryAlignment : alignment,
                        kMemLabelProceduralTexture, kAllocMayFail, __FILE__, __LINE__);
    if (block == nullptr) {
        VIREO_REPORT_ERROR("Could not allocate memory for the procedural texture runtime");
    }
    return block;
}

void ProceduralTextureService::onRuntimeFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

void ProceduralTextureService::onRuntimeImageInput(TexgenPackage*, uintptr_t, uint32_t, void**,
                                                   HostImageDescriptor*) {
    // No procedural material binds a texture to an image input yet: the descriptor stays as it was.
    VIREO_REPORT_ERROR("No texture is bound to the procedural texture's image input");
}

void ProceduralTextureService::onRuntimeImageRelease(TexgenPackage*, uintptr_t, uint32_t, void*) {
    // The engine keeps the pixels alive itself.
}

void ProceduralTextureService::onRuntimePassDone(TexgenPackage* package, uint32_t) {
    ProceduralTextureService* service = getProceduralTextureService();
    if (service == nullptr || service->memoryLevel.load() >= kProceduralMemoryLevelHighest) {
        return;
    }
    service->memoryLevel.fetch_add(1);
    // The package's settings again with the larger limit, without waiting and without running it.
    texgenApplySettings(package, 1, nullptr, nullptr, 0);
}

void ProceduralTextureService::onRuntimeOutputReady(TexgenPackage* package, uint32_t outputIndex, uint32_t) {
    TexgenOutputInfo info{};
    if (texgenGetOutputInfo(package, outputIndex, &info) != kTexgenSuccess) {
        return;
    }
    // No procedural texture is linked to an output yet, so every id is unknown here.
    VIREO_REPORT_ERROR("A procedural texture output is ready that belongs to no procedural texture");
}

void ProceduralTextureService::create() {
    createRuntimeInstance();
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
    if (runtimeInstance != nullptr) {
        texgenDestroyInstance(runtimeInstance);
        runtimeInstance = nullptr;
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
