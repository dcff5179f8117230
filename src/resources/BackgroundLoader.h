#pragma once
// The background loader: the single load worker. Its thread takes queued load requests by priority and
// performs them; its main-thread side starts the thread, integrates objects read on the worker a little
// every frame, integrates the requests that the worker hands back to the main thread, and runs the
// completion callbacks of finished requests.
//
// A request goes: queued -> current (performed on the worker) -> optionally handed back (integrated on
// the main thread while the worker waits) -> finished -> completion callbacks -> released.
//
// Requests may be queued from any thread; update, step, waitForAll, acquireIntegrationLock and shutdown
// belong to the main thread, and every completion and release callback runs there.

#include "core/containers/DynamicArray.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class LoadRequest;

// What the loader calls in the subsystems above it. Each owner installs its functions before the worker
// first starts; a null entry is an absent service and its step is skipped (a missing pending-load query
// answers "nothing pending").
struct BackgroundLoaderServices {
    // Resource database, main thread: registers and wakes objects that the worker has read, for at most
    // about budgetSeconds (at least one object per call); returns at once when the worker holds its lock.
    void (*integrateLoadedObjects)(double budgetSeconds) = nullptr;
    // Resource database, main thread: true while objects read on a worker wait for integration.
    bool (*hasPendingLoads)() = nullptr;
    // Unused-asset collection, main thread: deletes every loaded object nothing in use refers to.
    void (*collectUnusedAssets)(bool includeManaged) = nullptr;
    // Procedural material manager: true when it exists and its queued work is not finished; and one step
    // of that work (main thread).
    bool (*hasUnfinishedProceduralWork)() = nullptr;
    void (*stepProceduralWork)() = nullptr;
    // Managed runtime: its root domain (read on the main thread before the worker starts; null without a
    // runtime); attaching the calling thread to a domain, and detaching the calling thread's runtime thread.
    void* (*getRuntimeRootDomain)() = nullptr;
    void (*attachRuntimeThread)(void* domain) = nullptr;
    void (*detachRuntimeThread)() = nullptr;
};

// Replaces the installed services (a copy is kept). Only while no loader thread runs.
void setBackgroundLoaderServices(const BackgroundLoaderServices& services);
const BackgroundLoaderServices& getBackgroundLoaderServices();

// The worker's stack and temporary allocator.
inline constexpr size_t kBackgroundLoaderStackBytes = 0x80000;
inline constexpr size_t kBackgroundLoaderTempBlockBytes = 0x40000;

// Integration time per frame in milliseconds, by the loader thread's priority: priorities 0, 2 and 4 have
// their own value, every other priority takes that of priority 1.
inline constexpr double kIntegrationBudgetLowest = 2.0;
inline constexpr double kIntegrationBudgetBelowNormal = 5.0;
inline constexpr double kIntegrationBudgetNormal = 10.0;
inline constexpr double kIntegrationBudgetHighest = 50.0;
inline constexpr double kIntegrationBudgetUnitsPerSecond = 1000.0;

// Seconds the main thread sleeps between its looks in waitForAll, shutdown and acquireIntegrationLock.
inline constexpr double kBackgroundLoaderPollSeconds = 0.001;

class BackgroundLoader : public Thread {
public:
    BackgroundLoader();
    // Shuts down first.
    ~BackgroundLoader() override;

    // Any thread: adds the queue's reference, appends the request and wakes the worker. Null is refused
    // with a report.
    void enqueue(LoadRequest* request);
    // Main thread, every frame: starts the worker when work is queued, lets procedural work step,
    // integrates loaded objects within the budget, integrates a handed-back request when it is ready (or
    // at once with integrateNow), then runs the callbacks of the finished requests and releases them.
    void update(bool integrateNow);
    // Main thread, once per frame: waitForAll when a queued or the current request must complete
    // synchronously, else update(false).
    void step();
    // Main thread: updates until the worker is idle and nothing is queued, then runs the callbacks of the
    // requests that finished meanwhile. Returns at once when there is no work. Also returns when the
    // worker thread cannot be started (reported by the thread).
    void waitForAll();
    // True while the worker performs, a request is current or the queue is not empty.
    bool isBusy();
    // Main thread: updates with a short sleep until it holds the integration lock, and returns holding
    // it; the worker performs nothing until releaseIntegrationLock.
    void acquireIntegrationLock();
    void releaseIntegrationLock();
    // Main thread: stops the worker (integrating what it hands back meanwhile), runs the callbacks of the
    // finished requests, drops the completions of the requests still queued (their release callbacks run,
    // their completion callbacks never) and releases them. A later update may start the worker again.
    void shutdown();

    // The integration budget of a loader thread priority, in seconds.
    static double integrationBudgetSeconds(ThreadPriority threadPriority);

    // Observers for tests and status queries.
    size_t queuedCount();
    LoadRequest* getHandBack() const { return handBack.load(std::memory_order_acquire); }

private:
    static uint32_t backgroundLoaderThreadMain(void* userData);
    void runWorker();
    void startWorker();
    // The worker is idle (no current request, integration lock free) and the queue is empty.
    bool isIdle();
    // Takes the finished array under queueLock, then runs each request's completion and releases it.
    void releaseFinished();
    // Under queueLock: wakes the worker when it sleeps for want of work.
    void wakeWorkerLocked();

    Semaphore doneSemaphore;
    Semaphore wakeSemaphore;
    Mutex queueLock;
    Mutex integrationLock;
    // Waiting to be performed, in order of arrival (each holds a reference).
    DynamicArray<LoadRequest*> queue;
    // Performed, waiting for their callbacks and release on the main thread.
    DynamicArray<LoadRequest*> finished;
    LoadRequest* current = nullptr;
    std::atomic<LoadRequest*> handBack{nullptr};
    void* runtimeContext = nullptr;
    // The worker's quit request: set by shutdown, read by the worker between requests.
    std::atomic<bool> stopRequested{false};
    // Under queueLock: the worker waits on wakeSemaphore, and exactly one signal will wake it.
    bool workerSleeping = false;
};

// The process's loader, created on first use (its thread is not started). Any thread.
BackgroundLoader* getBackgroundLoader();
// The loader when it exists, else null (nothing is created).
BackgroundLoader* findBackgroundLoader();
// BackgroundLoader::shutdown of the loader when it exists.
void shutdownBackgroundLoader();
// Shuts the loader down, frees it and clears the process's loader.
void destroyBackgroundLoader();

// Queues a request that runs the unused-asset collection (with the objects held by scripts as roots) and
// then completes. The caller holds one reference and releases it.
LoadRequest* queueUnloadUnusedObjects();

} // namespace vireo
