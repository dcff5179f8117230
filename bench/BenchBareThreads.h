// Bare threads for a benchmark's threaded reference, started once and kept for the whole benchmark as a job
// queue keeps its workers, so that neither side pays thread start-up in its timed rounds. Each round every
// thread, the caller among them, runs the round's work once; the round ends when all have finished it. The
// work shares itself out (for example through one counter of claimed items).
#pragma once

#include <barrier>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace vireo {

class BenchBareThreads {
public:
    // threadCount counts the caller: threadCount - 1 threads are started.
    explicit BenchBareThreads(int32_t threadCount)
        : roundStart(threadCount < 1 ? 1 : threadCount), roundEnd(threadCount < 1 ? 1 : threadCount) {
        for (int32_t t = 1; t < threadCount; ++t) {
            threads.emplace_back([this] { serve(); });
        }
    }
    ~BenchBareThreads() {
        quit = true;
        roundStart.arrive_and_wait();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    BenchBareThreads(const BenchBareThreads&) = delete;
    BenchBareThreads& operator=(const BenchBareThreads&) = delete;

    int32_t threadCount() const { return static_cast<int32_t>(threads.size()) + 1; }

    // Runs work on every thread and returns when all have finished it.
    void runRound(const std::function<void()>& roundWork) {
        work = &roundWork;
        roundStart.arrive_and_wait();
        roundWork();
        roundEnd.arrive_and_wait();
        work = nullptr;
    }

private:
    void serve() {
        for (;;) {
            roundStart.arrive_and_wait();
            // The barrier orders these reads after the caller's writes.
            if (quit) {
                return;
            }
            (*work)();
            roundEnd.arrive_and_wait();
        }
    }

    std::barrier<> roundStart, roundEnd;
    const std::function<void()>* work = nullptr;
    bool quit = false;
    std::vector<std::thread> threads;
};

} // namespace vireo
