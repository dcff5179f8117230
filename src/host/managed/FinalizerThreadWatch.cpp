#include "host/managed/FinalizerThreadWatch.h"

#include <mono/metadata/mono-gc.h>
#include <mono/metadata/profiler.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <pthread.h>

// Exported by the runtime, though the headers that declare them are not installed. A thread's flags are
// read atomically; the thread itself changes them under the collector's lock.
extern "C" {
void* mono_thread_info_current_unchecked(void);
int32_t mono_thread_info_get_flags(void* info);
}

// The runtime's profiler handles are opened through a structure that the profiler defines.
struct _MonoProfiler {
    int unused;
};

namespace vireo {
namespace {

// The flag a thread sets to be skipped by the collector's stops; the finalizer thread sets it before it
// waits for work and clears it when it wakes.
constexpr int32_t kThreadInfoFlagSkippedByCollector = 1;
// The name the runtime gives its finalizer thread as it starts.
constexpr char kFinalizerThreadName[] = "Finalizer";
// Each wait of the watch gives up after this long (the runtime's own wait for a domain's finalizers is as
// long): the library then goes on as it would without the watch.
constexpr int64_t kFinalizerWaitNanoseconds = 2000000000;
// The finalizer thread's mark has no event of its own: a waiting thread looks at it again this often.
constexpr int64_t kFinalizerFlagLookNanoseconds = 200000;

struct FinalizerWatch {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed;
    bool installed = false;
    // Set once, on the finalizer thread, as it is named.
    std::atomic<void*> finalizerInfo{nullptr};
    pthread_t finalizerThread{};
    std::atomic<uint64_t> passesFinished{0};
    std::atomic<uint64_t> passesFinishedAtLastStop{0};
};

FinalizerWatch& finalizerWatch() {
    static FinalizerWatch watch;
    return watch;
}

timespec finalizerWatchNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec finalizerWatchAfter(const timespec& from, int64_t nanoseconds) {
    timespec result = from;
    const int64_t total = static_cast<int64_t>(result.tv_nsec) + nanoseconds;
    result.tv_sec += static_cast<time_t>(total / 1000000000);
    result.tv_nsec = static_cast<long>(total % 1000000000);
    return result;
}

bool finalizerWatchReached(const timespec& deadline) {
    const timespec now = finalizerWatchNow();
    return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

// The earlier of the deadline and the next look at the finalizer thread's mark.
timespec finalizerWatchNextLook(const timespec& deadline) {
    const timespec look = finalizerWatchAfter(finalizerWatchNow(), kFinalizerFlagLookNanoseconds);
    const bool lookFirst =
        look.tv_sec < deadline.tv_sec || (look.tv_sec == deadline.tv_sec && look.tv_nsec < deadline.tv_nsec);
    return lookFirst ? look : deadline;
}

bool finalizerWatchOnFinalizerThread(FinalizerWatch& watch) {
    return watch.finalizerInfo.load(std::memory_order_acquire) != nullptr &&
           pthread_equal(pthread_self(), watch.finalizerThread) != 0;
}

bool finalizerWatchSkippedByCollector(FinalizerWatch& watch) {
    void* info = watch.finalizerInfo.load(std::memory_order_acquire);
    return info != nullptr && (mono_thread_info_get_flags(info) & kThreadInfoFlagSkippedByCollector) != 0;
}

void finalizerWatchThreadNamed(MonoProfiler*, uintptr_t threadId, const char* name) {
    FinalizerWatch& watch = finalizerWatch();
    if (watch.finalizerInfo.load(std::memory_order_acquire) != nullptr || name == nullptr ||
        std::strcmp(name, kFinalizerThreadName) != 0 ||
        pthread_equal(static_cast<pthread_t>(threadId), pthread_self()) == 0) {
        return;
    }
    watch.finalizerThread = pthread_self();
    watch.finalizerInfo.store(mono_thread_info_current_unchecked(), std::memory_order_release);
}

void finalizerWatchPassFinished(MonoProfiler*) {
    FinalizerWatch& watch = finalizerWatch();
    if (!finalizerWatchOnFinalizerThread(watch)) {
        return;
    }
    watch.passesFinished.fetch_add(1, std::memory_order_release);
    pthread_mutex_lock(&watch.lock);
    pthread_cond_broadcast(&watch.changed);
    pthread_mutex_unlock(&watch.lock);
}

// On the collecting thread while the world is stopped: only a count (other threads may be stopped
// holding anything).
void finalizerWatchCollectorEvent(MonoProfiler*, MonoProfilerGCEvent event, uint32_t, mono_bool) {
    FinalizerWatch& watch = finalizerWatch();
    if (event == MONO_GC_EVENT_POST_STOP_WORLD) {
        watch.passesFinishedAtLastStop.store(watch.passesFinished.load(std::memory_order_acquire),
                                             std::memory_order_release);
    }
}

// Waits, under the watch's lock, until done() holds or the deadline passes; true when it holds.
template <typename Done>
bool finalizerWatchWaitUntil(FinalizerWatch& watch, const timespec& deadline, Done done) {
    pthread_mutex_lock(&watch.lock);
    bool reached = done();
    while (!reached && !finalizerWatchReached(deadline)) {
        const timespec look = finalizerWatchNextLook(deadline);
        pthread_cond_timedwait(&watch.changed, &watch.lock, &look);
        reached = done();
    }
    pthread_mutex_unlock(&watch.lock);
    return reached;
}

void finalizerWatchSettleBy(const timespec& deadline) {
    FinalizerWatch& watch = finalizerWatch();
    if (!watch.installed || watch.finalizerInfo.load(std::memory_order_acquire) == nullptr ||
        finalizerWatchOnFinalizerThread(watch)) {
        return;
    }
    finalizerWatchWaitUntil(watch, deadline, [&watch] { return finalizerWatchSkippedByCollector(watch); });
}

} // namespace

void installFinalizerThreadWatch() {
    FinalizerWatch& watch = finalizerWatch();
    if (watch.installed) {
        return;
    }
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&watch.changed, &attributes);
    pthread_condattr_destroy(&attributes);
    static MonoProfiler profiler{};
    MonoProfilerHandle handle = mono_profiler_create(&profiler);
    mono_profiler_set_thread_name_callback(handle, finalizerWatchThreadNamed);
    mono_profiler_set_gc_finalized_callback(handle, finalizerWatchPassFinished);
    mono_profiler_set_gc_event_callback(handle, finalizerWatchCollectorEvent);
    watch.installed = true;
}

void waitForFinalizerThreadFirstIdle() {
    FinalizerWatch& watch = finalizerWatch();
    if (!watch.installed) {
        return;
    }
    const timespec deadline = finalizerWatchAfter(finalizerWatchNow(), kFinalizerWaitNanoseconds);
    finalizerWatchWaitUntil(watch, deadline, [&watch] { return finalizerWatchSkippedByCollector(watch); });
}

// The collection that queued the finalizers has woken the finalizer thread already; a wake of our own
// would start a pass of nothing just as the caller goes on to its next collection, and that pass ends on
// the collector's lock. Only a queue still waiting at half the time, with the finalizer thread idle, gets
// a wake (and without the watch, the queue gets one at once, as before).
void runPendingFinalizersOnFinalizerThread() {
    const timespec start = finalizerWatchNow();
    const timespec halfway = finalizerWatchAfter(start, kFinalizerWaitNanoseconds / 2);
    const timespec deadline = finalizerWatchAfter(start, kFinalizerWaitNanoseconds);
    FinalizerWatch& watch = finalizerWatch();
    const bool watched = watch.installed && watch.finalizerInfo.load(std::memory_order_acquire) != nullptr &&
                         !finalizerWatchOnFinalizerThread(watch);
    if (!watched) {
        mono_gc_finalize_notify();
        finalizerWatchWaitUntil(watch, deadline, [] { return !mono_gc_pending_finalizers(); });
        return;
    }
    const auto doneAndIdle = [&watch] {
        return !mono_gc_pending_finalizers() && finalizerWatchSkippedByCollector(watch);
    };
    if (finalizerWatchWaitUntil(watch, halfway, doneAndIdle)) {
        return;
    }
    if (mono_gc_pending_finalizers() && finalizerWatchSkippedByCollector(watch)) {
        mono_gc_finalize_notify();
    }
    finalizerWatchWaitUntil(watch, deadline, doneAndIdle);
}

void settleFinalizerThreadBeforeCollection() {
    finalizerWatchSettleBy(finalizerWatchAfter(finalizerWatchNow(), kFinalizerWaitNanoseconds));
}

FinalizerThreadWatchState getFinalizerThreadWatchState() {
    FinalizerWatch& watch = finalizerWatch();
    FinalizerThreadWatchState state;
    state.finalizerThreadKnown = watch.finalizerInfo.load(std::memory_order_acquire) != nullptr;
    state.skippedByCollector = finalizerWatchSkippedByCollector(watch);
    state.passesFinished = watch.passesFinished.load(std::memory_order_acquire);
    state.passesFinishedAtLastStop = watch.passesFinishedAtLastStop.load(std::memory_order_acquire);
    return state;
}

} // namespace vireo

// Outside the engine's entry-point table: the scripting tests look it up by name to see the watch's state.
extern "C" __attribute__((visibility("default"))) void
vireo_managed_readFinalizerThreadWatch(vireo::FinalizerThreadWatchState* state) {
    if (state != nullptr) {
        *state = vireo::getFinalizerThreadWatchState();
    }
}
