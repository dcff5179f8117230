/*
 * Runs load requests one at a time on a worker thread and completes them on the thread that calls
 * update. enqueue retains a request, runWorker picks and performs it, and a request that needs the
 * main thread waits in handBack until update integrates it and signals the worker. Requests then
 * pass through the finished list, where releaseFinished runs their callbacks and drops the queue's
 * reference. queueLock guards the queue, the finished list, current and workerSleeping, while
 * integrationLock is held around perform. The worker starts only from update, so queued requests
 * make no progress unless update is called, directly or through step or waitForAll.
 */
#include "resources/BackgroundLoader.h"

#include "core/jobs/LoadRequest.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

// Read without a lock by the worker and by update, so it has to be filled in before the worker
// starts.
BackgroundLoaderServices g_backgroundLoaderServices;

std::atomic<BackgroundLoader*> g_backgroundLoader{nullptr};

// Guards the creation of the process's loader by several threads at once.
Mutex& backgroundLoaderCreationLock() {
    // Built on the first call, which the language makes safe between threads, so the lock exists
    // however early a loader is asked for.
    static Mutex lock;
    return lock;
}

// The collection of unused assets deletes objects the main thread may be using, so it runs in the main
// thread's half: the worker hands the request back at once and waits meanwhile, so no background load
// creates objects during the collection.
class UnloadUnusedObjectsRequest : public LoadRequest {
public:
    bool needsMainThreadIntegration() override { return true; }
    void integrate() override {
        if (g_backgroundLoaderServices.collectUnusedAssets != nullptr) {
            g_backgroundLoaderServices.collectUnusedAssets(true);
        }
        // Reached even when no collection service is installed, so the request still ends as done.
        setProgress(1.0f);
        markDone();
    }
};

} // namespace

void setBackgroundLoaderServices(const BackgroundLoaderServices& services) {
    g_backgroundLoaderServices = services;
}

const BackgroundLoaderServices& getBackgroundLoaderServices() {
    return g_backgroundLoaderServices;
}

BackgroundLoader::BackgroundLoader() : queue(kLoadRequestMemoryLabel), finished(kLoadRequestMemoryLabel) {
    setName("vireo-loader");
}

BackgroundLoader::~BackgroundLoader() {
    shutdown();
}

double BackgroundLoader::integrationBudgetSeconds(ThreadPriority threadPriority) {
    // A priority without its own case keeps this below-normal budget.
    double budget = kIntegrationBudgetBelowNormal;
    switch (threadPriority) {
    case kThreadPriorityLowest:
        budget = kIntegrationBudgetLowest;
        break;
    case kThreadPriorityNormal:
        budget = kIntegrationBudgetNormal;
        break;
    case kThreadPriorityHighest:
        budget = kIntegrationBudgetHighest;
        break;
    default:
        break;
    }
    return budget / kIntegrationBudgetUnitsPerSecond;
}

void BackgroundLoader::enqueue(LoadRequest* request) {
    if (request == nullptr) {
        VIREO_REPORT_ERROR("A null load request cannot be queued");
        return;
    }
    // This reference belongs to the queue; releaseFinished gives it back after completion, or
    // shutdown does for a request that never ran.
    request->retain();
    MutexLock lock(queueLock);
    queue.pushBack(request);
    wakeWorkerLocked();
}

// The caller must hold queueLock, since the flag is tested and cleared as one step against the
// worker setting it.
void BackgroundLoader::wakeWorkerLocked() {
    // One signal per sleep: the worker consumes it, so the count never builds up however many requests
    // arrive while it works.
    if (workerSleeping) {
        workerSleeping = false;
        wakeSemaphore.signal();
    }
}

size_t BackgroundLoader::queuedCount() {
    MutexLock lock(queueLock);
    return queue.size();
}

uint32_t BackgroundLoader::backgroundLoaderThreadMain(void* userData) {
    static_cast<BackgroundLoader*>(userData)->runWorker();
    return 0;
}

void BackgroundLoader::runWorker() {
    getMemoryManager()->resizeThreadTempBlock(kBackgroundLoaderTempBlockBytes);
    const BackgroundLoaderServices& services = g_backgroundLoaderServices;
    // startWorker stores runtimeContext before the thread runs; without a context the worker stays
    // unattached and skips the detach at its end.
    const bool attached = runtimeContext != nullptr && services.attachRuntimeThread != nullptr;
    if (attached) {
        services.attachRuntimeThread(runtimeContext);
    }
    runtimeContext = nullptr;

    while (!stopRequested.load(std::memory_order_acquire)) {
        queueLock.lock();
        if (queue.empty()) {
            // The quit request is looked at under the lock, so that shutdown either sees the worker
            // asleep and wakes it or the worker sees the request and leaves.
            if (stopRequested.load(std::memory_order_acquire)) {
                queueLock.unlock();
                break;
            }
            // Set before the lock is released: an enqueue that slips in before the wait leaves a
            // signal in the semaphore, and the wait returns at once.
            workerSleeping = true;
            queueLock.unlock();
            wakeSemaphore.wait();
            continue;
        }
        // The highest priority; among equals the earliest queued.
        size_t chosen = 0;
        int32_t best = queue[0]->priority();
        for (size_t i = 1; i < queue.size(); ++i) {
            const int32_t value = queue[i]->priority();
            // The strict comparison keeps the earlier of equals: priorities 1, 5, 5 choose index
            // 1, and the second 5 does not replace it.
            if (value > best) {
                best = value;
                chosen = i;
            }
        }
        LoadRequest* request = queue[chosen];
        queue.erase(chosen);
        // Set under the same lock as the removal, so isIdle and step never find the request in
        // neither place.
        current = request;
        queueLock.unlock();

        integrationLock.lock();
        request->perform();
        if (request->needsMainThreadIntegration()) {
            // One slot is enough, because the worker takes no further request until update has
            // integrated this one and signalled.
            handBack.store(request, std::memory_order_release);
            // Let go during the wait, so that the main thread can take integrationLock while the
            // worker is parked.
            integrationLock.unlock();
            doneSemaphore.wait();
            integrationLock.lock();
        }
        queueLock.lock();
        // Listing the request and clearing current under one lock means that whoever sees current
        // empty can also find the finished request.
        finished.pushBack(request);
        current = nullptr;
        queueLock.unlock();
        integrationLock.unlock();
    }

    if (attached && services.detachRuntimeThread != nullptr) {
        services.detachRuntimeThread();
    }
}

void BackgroundLoader::startWorker() {
    // A thread that has ended still has to be joined before another can run.
    if (hasHandle()) {
        join();
    }
    const BackgroundLoaderServices& services = g_backgroundLoaderServices;
    runtimeContext = services.getRuntimeRootDomain != nullptr ? services.getRuntimeRootDomain() : nullptr;
    {
        MutexLock lock(queueLock);
        workerSleeping = false;
    }
    run(&BackgroundLoader::backgroundLoaderThreadMain, this, kBackgroundLoaderStackBytes, 1);
}

// Integrates at most one handed-back request per call; integrateNow skips the request's own
// readiness test.
void BackgroundLoader::update(bool integrateNow) {
    bool workQueued;
    {
        MutexLock lock(queueLock);
        workQueued = !queue.empty();
    }
    // Not while a shutdown waits for the worker to leave.
    if (workQueued && !isRunning() && !stopRequested.load(std::memory_order_acquire)) {
        startWorker();
    }

    const BackgroundLoaderServices& services = g_backgroundLoaderServices;
    if (services.hasUnfinishedProceduralWork != nullptr && services.stepProceduralWork != nullptr &&
        services.hasUnfinishedProceduralWork()) {
        services.stepProceduralWork();
    }
    if (services.integrateLoadedObjects != nullptr) {
        services.integrateLoadedObjects(integrationBudgetSeconds(getPriority()));
    }

    LoadRequest* request = handBack.load(std::memory_order_acquire);
    if (request != nullptr && (integrateNow || request->readyForIntegration())) {
        // Emptied before the signal: afterwards the worker may already have handed back its next
        // request, and clearing then would lose it and leave the worker waiting forever.
        handBack.store(nullptr, std::memory_order_release);
        request->integrate();
        doneSemaphore.signal();
    }

    releaseFinished();
}

void BackgroundLoader::releaseFinished() {
    DynamicArray<LoadRequest*> taken(kLoadRequestMemoryLabel);
    {
        MutexLock lock(queueLock);
        if (finished.empty()) {
            return;
        }
        taken.swap(finished);
    }
    // Outside the lock: a callback may queue further requests.
    for (LoadRequest* request : taken) {
        request->invokeCompletion();
        request->release();
    }
}

// One synchronous request, queued or in progress, makes this call wait for all the work, not just
// for that request.
void BackgroundLoader::step() {
    bool synchronous = false;
    {
        MutexLock lock(queueLock);
        for (LoadRequest* request : queue) {
            if (request->mustCompleteSynchronously()) {
                synchronous = true;
                break;
            }
        }
        // Safe to read under queueLock, as the worker clears current under it before the request
        // can be released.
        if (!synchronous && current != nullptr && current->mustCompleteSynchronously()) {
            synchronous = true;
        }
    }
    if (synchronous) {
        waitForAll();
    } else {
        update(false);
    }
}

bool BackgroundLoader::isIdle() {
    MutexLock lock(queueLock);
    return queue.empty() && current == nullptr && !integrationLock.isBusy();
}

bool BackgroundLoader::isBusy() {
    return !isIdle();
}

void BackgroundLoader::waitForAll() {
    const BackgroundLoaderServices& services = g_backgroundLoaderServices;
    while (!isIdle()) {
        update(false);
        if (!isRunning() && queuedCount() != 0) {
            // The worker could not be started (the thread has reported it) or is being stopped: waiting
            // would never end.
            break;
        }
        // Sleeps between rounds unless the service reports pending loads, in which case the next
        // update follows immediately.
        if (services.hasPendingLoads == nullptr || !services.hasPendingLoads()) {
            sleepSeconds(kBackgroundLoaderPollSeconds);
        }
    }
    // The worker may finish its last request after update has emptied the list, so the callbacks
    // left over run here.
    releaseFinished();
}

void BackgroundLoader::acquireIntegrationLock() {
    while (!integrationLock.tryLock()) {
        // Updating between attempts keeps a worker that depends on the main thread moving, so that
        // it can let go of the lock.
        update(false);
        sleepSeconds(kBackgroundLoaderPollSeconds);
    }
}

void BackgroundLoader::releaseIntegrationLock() {
    integrationLock.unlock();
}

void BackgroundLoader::shutdown() {
    stopRequested.store(true, std::memory_order_seq_cst);
    while (isRunning()) {
        // The worker may be waiting for the main thread: a hand-back, or objects to be integrated.
        update(true);
        {
            MutexLock lock(queueLock);
            wakeWorkerLocked();
        }
        sleepSeconds(kBackgroundLoaderPollSeconds);
    }
    join();
    // Callbacks run here may queue more requests; with the worker gone, those are dropped below.
    releaseFinished();

    DynamicArray<LoadRequest*> dropped(kLoadRequestMemoryLabel);
    {
        MutexLock lock(queueLock);
        dropped.swap(queue);
        finished.clear();
        current = nullptr;
        workerSleeping = false;
    }
    for (LoadRequest* request : dropped) {
        // These requests never ran, so their completion is dropped instead of invoked.
        request->dropCompletion();
        request->release();
    }
    handBack.store(nullptr, std::memory_order_release);
    runtimeContext = nullptr;
    // Cleared last, so that a later enqueue and update can start a new worker on the same loader.
    stopRequested.store(false, std::memory_order_release);
}

BackgroundLoader* getBackgroundLoader() {
    BackgroundLoader* loader = g_backgroundLoader.load(std::memory_order_acquire);
    if (loader != nullptr) {
        return loader;
    }
    MutexLock lock(backgroundLoaderCreationLock());
    // Looked up again under the lock, since another thread may have created the loader in the
    // meantime.
    loader = g_backgroundLoader.load(std::memory_order_acquire);
    if (loader == nullptr) {
        loader = VIREO_NEW(BackgroundLoader, kLoadRequestMemoryLabel);
        g_backgroundLoader.store(loader, std::memory_order_release);
    }
    return loader;
}

BackgroundLoader* findBackgroundLoader() {
    return g_backgroundLoader.load(std::memory_order_acquire);
}

// Stops the worker but keeps the loader for reuse, and creates none when there is none.
void shutdownBackgroundLoader() {
    if (BackgroundLoader* loader = findBackgroundLoader()) {
        loader->shutdown();
    }
}

void destroyBackgroundLoader() {
    BackgroundLoader* loader = findBackgroundLoader();
    if (loader == nullptr) {
        return;
    }
    loader->shutdown();
    {
        MutexLock lock(backgroundLoaderCreationLock());
        // Unpublished before the delete, so later lookups do not return the dying loader.
        g_backgroundLoader.store(nullptr, std::memory_order_release);
    }
    VIREO_DELETE(loader, kLoadRequestMemoryLabel);
}

// Only queues the request; the collection itself runs in a later update, once the worker has
// handed it back.
LoadRequest* queueUnloadUnusedObjects() {
    LoadRequest* request = new UnloadUnusedObjectsRequest();
    getBackgroundLoader()->enqueue(request);
    return request;
}

} // namespace vireo
