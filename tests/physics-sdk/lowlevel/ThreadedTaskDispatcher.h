#pragma once
// A task dispatcher for tests of the low-level step: phase 0 queues a task for a fixed number of worker
// threads, phase 1 waits until every queued task has finished. Tasks run in whatever order the workers take
// them, so a step that depends on the order shows it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vireo::physicssdk::lowleveltest {

class ThreadedTaskDispatcher {
public:
    using TaskFunction = void (*)(void* taskData);

    explicit ThreadedTaskDispatcher(uint32_t threadCount) {
        for (uint32_t i = 0; i < threadCount; ++i) {
            m_workers.emplace_back([this] { work(); });
        }
    }
    ~ThreadedTaskDispatcher() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& worker : m_workers) {
            worker.join();
        }
    }
    ThreadedTaskDispatcher(const ThreadedTaskDispatcher&) = delete;
    ThreadedTaskDispatcher& operator=(const ThreadedTaskDispatcher&) = delete;

    void submit(TaskFunction function, void* data) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_queue.push_back(Task{function, data});
            ++m_pending;
            ++m_submitted;
        }
        m_wake.notify_one();
    }
    void waitForAll() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_done.wait(hold, [this] { return m_pending == 0; });
    }
    uint64_t submitted() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_submitted;
    }

private:
    struct Task {
        TaskFunction function;
        void* data;
    };

    void work() {
        for (;;) {
            Task task;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_wake.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty()) {
                    return;
                }
                task = m_queue.front();
                m_queue.pop_front();
            }
            task.function(task.data);
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (--m_pending == 0) {
                    m_done.notify_all();
                }
            }
        }
    }

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Task> m_queue;
    uint64_t m_pending = 0;
    uint64_t m_submitted = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace vireo::physicssdk::lowleveltest
