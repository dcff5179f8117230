// Dispatch cost of the job queue against oneTBB's task_group and a plain mutex-and-condition-variable thread
// pool, with the same thread count, in the same run. A round creates N groups of M empty jobs, schedules
// them all and then waits for every group; the times are reported per job, with the engine's time over each
// reference's (below 1 means the engine is faster).
//
// The sides never share the machine: each reference runs in a child process forked while the engine's
// queue is shut down (a forked child has only the forking thread), and the engine's queue is created again
// after the children have exited; so no side's idle threads take cores from the other. The sides take three
// turns each, one after the other, and each side's median turn is reported. BM_JobDispatchGrowth prints the
// engine's time per job in one group of 16, 256 and 4,096 jobs and its growth over the sizes (aim 1.3).
//
// oneTBB: an arena of the engine's workers plus the calling thread, one task_group per group, run() per
// job, then wait() on each group.
//
// The baseline is the pool one writes first: one shared FIFO under a std::mutex, workers sleeping on a
// condition variable that each push notifies, a per-group atomic count of outstanding jobs, and a waiter
// that (like the engine's) runs queued jobs itself until its group is done and otherwise sleeps on a
// second condition variable. It has as many workers as the engine's queue.
#include "core/jobs/JobQueue.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"

#include <benchmark/benchmark.h>
#if defined(VIREO_BENCH_ONETBB)
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#endif

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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

// Repeats a round until at least a quarter of a second has passed (after one round of warm-up) and
// returns its time per job in nanoseconds.
double jobsBenchNsPerJob(int groups, int jobs, const std::function<void()>& round) {
    round();
    const auto start = JobsBenchClock::now();
    int64_t rounds = 0;
    JobsBenchClock::duration elapsed{};
    do {
        round();
        ++rounds;
        elapsed = JobsBenchClock::now() - start;
    } while (elapsed < std::chrono::milliseconds(250));
    return std::chrono::duration<double>(elapsed).count() * 1e9 /
           (static_cast<double>(rounds) * groups * jobs);
}

// Runs measure in a child process and returns its result; 0 when the child failed.
double jobsBenchInChild(const std::function<double()>& measure) {
    int channel[2];
    if (pipe(channel) != 0) {
        return 0.0;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const double value = measure();
        const ssize_t written = write(channel[1], &value, sizeof(value));
        _exit(written == static_cast<ssize_t>(sizeof(value)) ? 0 : 1);
    }
    close(channel[1]);
    double value = 0.0;
    if (child < 0 || read(channel[0], &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value))) {
        value = 0.0;
    }
    close(channel[0]);
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    return value;
}

double jobsBenchMutexPoolNsPerJob(int groups, int jobs, int workers) {
    return jobsBenchInChild([=] {
        JobsBenchBaselinePool pool(workers);
        std::vector<JobsBenchBaselinePool::Group> slots(static_cast<size_t>(groups));
        return jobsBenchNsPerJob(groups, jobs,
                                 [&] { jobsBenchBaselineRound(pool, groups, jobs, slots.data()); });
    });
}

double jobsBenchOneTbbNsPerJob(int groups, int jobs, int workers) {
#if defined(VIREO_BENCH_ONETBB)
    return jobsBenchInChild([=] {
        // As many threads as the engine's queue has, whatever the process's processor mask says.
        tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism,
                                        static_cast<size_t>(workers) + 1);
        tbb::task_arena arena(workers + 1);
        double result = 0.0;
        arena.execute([&] {
            std::vector<std::unique_ptr<tbb::task_group>> taskGroups;
            result = jobsBenchNsPerJob(groups, jobs, [&] {
                taskGroups.clear();
                for (int g = 0; g < groups; ++g) {
                    taskGroups.push_back(std::make_unique<tbb::task_group>());
                    for (int j = 0; j < jobs; ++j) {
                        taskGroups.back()->run([] { benchmark::DoNotOptimize(jobsBenchEmpty(nullptr)); });
                    }
                }
                for (auto& group : taskGroups) {
                    group->wait();
                }
            });
        });
        return result;
    });
#else
    (void)groups;
    (void)jobs;
    (void)workers;
    return 0.0;
#endif
}

double jobsBenchMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The engine's time over oneTBB's that 16 groups of 1,024 jobs aim at.
constexpr double kJobsBenchAimVsOneTbb = 1.5;

// Turns each side takes per shape; each side's median over them is reported.
constexpr int kJobsBenchTurns = 3;

// Arguments: groups in flight at once, empty jobs per group. The sides take turns (the references, then
// the engine's queue created afresh), each turn a quarter of a second or more, and the median of each
// side's turns is compared: a load on the machine that drifts during the run then reaches every side.
void BM_JobDispatch(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    const int jobs = static_cast<int>(state.range(1));
    const int workers = getJobQueue()->getWorkerCount();
    std::vector<double> engine;
    std::vector<double> oneTbb;
    std::vector<double> mutexPool;
    int indices[JobQueue::kGlobalGroupCount];
    for (auto _ : state) {
        for (int turn = 0; turn < kJobsBenchTurns; ++turn) {
            destroyJobQueue();
            oneTbb.push_back(jobsBenchOneTbbNsPerJob(groups, jobs, workers));
            mutexPool.push_back(jobsBenchMutexPoolNsPerJob(groups, jobs, workers));
            JobQueue* queue = createJobQueue();
            engine.push_back(jobsBenchNsPerJob(groups, jobs,
                                               [&] { jobsBenchEngineRound(*queue, groups, jobs, indices); }));
        }
        state.SetIterationTime(jobsBenchMedian(engine) * groups * jobs * 1e-9);
    }
    const double engineNs = jobsBenchMedian(engine);
    const double oneTbbNs = jobsBenchMedian(oneTbb);
    const double mutexPoolNs = jobsBenchMedian(mutexPool);
    state.counters["engine_ns_per_job"] = engineNs;
    state.counters["onetbb_ns_per_job"] = oneTbbNs;
    state.counters["mutex_pool_ns_per_job"] = mutexPoolNs;
    state.counters["ratio_vs_onetbb"] = oneTbbNs > 0 ? engineNs / oneTbbNs : 0.0;
    state.counters["ratio_vs_mutex_pool"] = mutexPoolNs > 0 ? engineNs / mutexPoolNs : 0.0;
    state.counters["workers"] = workers;
    // The aim is set for the busiest shape, 16 groups of 1,024 jobs.
    if (groups == 16 && jobs == 1024) {
        state.counters["aim_vs_onetbb"] = kJobsBenchAimVsOneTbb;
    }
}
BENCHMARK(BM_JobDispatch)
    ->ArgNames({"groups", "jobs"})
    ->Args({1, 16})
    ->Args({1, 256})
    ->Args({1, 4096})
    ->Args({4, 256})
    ->Args({16, 64})
    ->Args({16, 1024})
    ->Iterations(1)
    ->UseManualTime();

// The most the engine's time per job may grow from the smallest group to the largest.
constexpr double kJobsBenchAimGrowth = 1.3;
constexpr int kJobsBenchGrowthSizes[3] = {16, 256, 4096};

// One group of 16, 256 and 4,096 empty jobs, the sizes taking turns on each side as above: the time per
// job at each size and its growth from the smallest to the largest, oneTBB's beside it.
void BM_JobDispatchGrowth(benchmark::State& state) {
    const int workers = getJobQueue()->getWorkerCount();
    std::vector<double> engine[3];
    std::vector<double> oneTbb[3];
    int indices[JobQueue::kGlobalGroupCount];
    for (auto _ : state) {
        for (int turn = 0; turn < kJobsBenchTurns; ++turn) {
            destroyJobQueue();
            for (int k = 0; k < 3; ++k) {
                oneTbb[k].push_back(jobsBenchOneTbbNsPerJob(1, kJobsBenchGrowthSizes[k], workers));
            }
            JobQueue* queue = createJobQueue();
            for (int k = 0; k < 3; ++k) {
                const int jobs = kJobsBenchGrowthSizes[k];
                engine[k].push_back(
                    jobsBenchNsPerJob(1, jobs, [&] { jobsBenchEngineRound(*queue, 1, jobs, indices); }));
            }
        }
        state.SetIterationTime(jobsBenchMedian(engine[2]) * kJobsBenchGrowthSizes[2] * 1e-9);
    }
    double engineNs[3];
    double oneTbbNs[3];
    for (int k = 0; k < 3; ++k) {
        engineNs[k] = jobsBenchMedian(engine[k]);
        oneTbbNs[k] = jobsBenchMedian(oneTbb[k]);
    }
    state.counters["engine_ns_per_job_16"] = engineNs[0];
    state.counters["engine_ns_per_job_256"] = engineNs[1];
    state.counters["engine_ns_per_job_4096"] = engineNs[2];
    state.counters["growth"] = engineNs[0] > 0 ? engineNs[2] / engineNs[0] : 0.0;
    state.counters["onetbb_growth"] = oneTbbNs[0] > 0 ? oneTbbNs[2] / oneTbbNs[0] : 0.0;
    state.counters["ratio_vs_onetbb_4096"] = oneTbbNs[2] > 0 ? engineNs[2] / oneTbbNs[2] : 0.0;
    state.counters["aim_growth"] = kJobsBenchAimGrowth;
    state.counters["workers"] = workers;
}
BENCHMARK(BM_JobDispatchGrowth)->Iterations(1)->UseManualTime();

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
