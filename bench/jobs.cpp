// Dispatch cost of the job queue against a plain mutex-and-condition-variable thread pool in the same run.
// Each iteration creates N groups of M empty jobs, schedules them all and then waits for every group, once
// on the engine's queue and once on the baseline; both times are reported per job, with their ratio
// (engine / baseline; below 1 means the engine is faster).
//
// The baseline is the pool one writes first: one shared FIFO under a std::mutex, workers sleeping on a
// condition variable that each push notifies, a per-group atomic count of outstanding jobs, and a waiter
// that (like the engine's) runs queued jobs itself until its group is done and otherwise sleeps on a
// second condition variable. It has as many workers as the engine's queue.
#include "core/jobs/JobQueue.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vireo {
namespace {

using JobsBenchClock = std::chrono::steady_clock;

uint32_t jobsBenchEmpty(void*) {
    return 0;
}

class JobsBenchBaselinePool {
public:
    struct Group {
        std::atomic<int> pending{0};
    };

    explicit JobsBenchBaselinePool(int workers) {
        for (int i = 0; i < workers; ++i) {
            threads.emplace_back([this] { workerLoop(); });
        }
    }
    ~JobsBenchBaselinePool() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        workAvailable.notify_all();
        for (auto& thread : threads) {
            thread.join();
        }
    }

    void schedule(Group& group, JobFunction entry, void* data, uint32_t* result) {
        group.pending.fetch_add(1, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex);
            tasks.push_back(Task{entry, data, result, &group});
        }
        workAvailable.notify_one();
    }

    void wait(Group& group) {
        std::unique_lock<std::mutex> lock(mutex);
        while (group.pending.load(std::memory_order_acquire) > 0) {
            if (!tasks.empty()) {
                Task task = tasks.front();
                tasks.pop_front();
                lock.unlock();
                run(task);
                lock.lock();
            } else {
                groupDone.wait(lock);
            }
        }
    }

private:
    struct Task {
        JobFunction entry;
        void* data;
        uint32_t* result;
        Group* group;
    };

    void run(const Task& task) {
        uint32_t value = task.entry(task.data);
        if (task.result != nullptr) {
            *task.result = value;
        }
        if (task.group->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex);
            groupDone.notify_all();
        }
    }

    void workerLoop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workAvailable.wait(lock, [this] { return quit || !tasks.empty(); });
            if (quit) {
                return;
            }
            Task task = tasks.front();
            tasks.pop_front();
            lock.unlock();
            run(task);
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable groupDone;
    std::deque<Task> tasks;
    bool quit = false;
    std::vector<std::thread> threads;
};

void jobsBenchEngineRound(JobQueue& queue, int groups, int jobs, int* indices) {
    for (int g = 0; g < groups; ++g) {
        indices[g] = queue.createGroup(jobs);
        for (int j = 0; j < jobs; ++j) {
            queue.scheduleJob(indices[g], jobsBenchEmpty, nullptr, nullptr);
        }
    }
    for (int g = 0; g < groups; ++g) {
        queue.waitForGroup(indices[g]);
    }
}

void jobsBenchBaselineRound(JobsBenchBaselinePool& pool, int groups, int jobs,
                            JobsBenchBaselinePool::Group* slots) {
    for (int g = 0; g < groups; ++g) {
        for (int j = 0; j < jobs; ++j) {
            pool.schedule(slots[g], jobsBenchEmpty, nullptr, nullptr);
        }
    }
    for (int g = 0; g < groups; ++g) {
        pool.wait(slots[g]);
    }
}

// Arguments: groups in flight at once, empty jobs per group.
void BM_JobDispatch(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    const int jobs = static_cast<int>(state.range(1));
    JobQueue* queue = getJobQueue();
    JobsBenchBaselinePool pool(queue->getWorkerCount());
    int indices[JobQueue::kGlobalGroupCount];
    JobsBenchBaselinePool::Group slots[JobQueue::kGlobalGroupCount];
    // Warm both: threads awake, job arrays reserved.
    jobsBenchEngineRound(*queue, groups, jobs, indices);
    jobsBenchBaselineRound(pool, groups, jobs, slots);
    JobsBenchClock::duration engine{};
    JobsBenchClock::duration baseline{};
    for (auto _ : state) {
        auto t0 = JobsBenchClock::now();
        jobsBenchEngineRound(*queue, groups, jobs, indices);
        auto t1 = JobsBenchClock::now();
        jobsBenchBaselineRound(pool, groups, jobs, slots);
        auto t2 = JobsBenchClock::now();
        engine += t1 - t0;
        baseline += t2 - t1;
    }
    const double perIteration = static_cast<double>(groups) * static_cast<double>(jobs);
    const double total = static_cast<double>(state.iterations()) * perIteration;
    const double engineSeconds = std::chrono::duration<double>(engine).count();
    const double baselineSeconds = std::chrono::duration<double>(baseline).count();
    state.counters["engine_ns_per_job"] = engineSeconds * 1e9 / total;
    state.counters["baseline_ns_per_job"] = baselineSeconds * 1e9 / total;
    state.counters["ratio"] = engineSeconds / baselineSeconds;
    state.counters["workers"] = queue->getWorkerCount();
    state.SetItemsProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_JobDispatch)
    ->ArgNames({"groups", "jobs"})
    ->Args({1, 16})
    ->Args({1, 256})
    ->Args({1, 4096})
    ->Args({4, 256})
    ->Args({16, 64})
    ->Args({16, 1024})
    ->UseRealTime();

// The engine alone, round after round: the steady state of a caller that keeps the queue busy (the
// workers are still looking for work when the next round starts).
void BM_JobDispatchEngineOnly(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    const int jobs = static_cast<int>(state.range(1));
    JobQueue* queue = getJobQueue();
    int indices[JobQueue::kGlobalGroupCount];
    jobsBenchEngineRound(*queue, groups, jobs, indices);
    for (auto _ : state) {
        jobsBenchEngineRound(*queue, groups, jobs, indices);
    }
    const double total = static_cast<double>(state.iterations()) * groups * jobs;
    state.counters["ns_per_job"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_JobDispatchEngineOnly)
    ->ArgNames({"groups", "jobs"})
    ->Args({1, 16})
    ->Args({1, 256})
    ->Args({16, 64})
    ->Args({16, 1024})
    ->UseRealTime();

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    vireo::createJobQueue();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vireo::destroyJobQueue();
    return 0;
}
