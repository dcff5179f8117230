#pragma once
// The calling thread's id and the main thread's id recorded at process start.

#include <atomic>
#include <cstdint>

namespace vireo {

using ThreadId = uint32_t;

namespace threadid_detail {
// Cached per thread; 0 until the first query on that thread. Plain thread-local storage (no wrapper
// function), so the queries below inline to a couple of loads on the allocation paths.
extern __thread ThreadId t_currentThreadId;
extern std::atomic<ThreadId> g_mainThreadId;
ThreadId fetchCurrentThreadId();
} // namespace threadid_detail

// The operating system's id of the calling thread (never 0).
inline ThreadId currentThreadId() {
    ThreadId id = threadid_detail::t_currentThreadId;
    return id != 0 ? id : threadid_detail::fetchCurrentThreadId();
}

// Recorded once by the process start-up, before any allocator set exists and before any report.
void setMainThreadId(ThreadId id);
ThreadId getMainThreadId();

// True on the thread recorded as the main thread; false on every thread before one is recorded.
inline bool isMainThread() {
    ThreadId main = threadid_detail::g_mainThreadId.load(std::memory_order_acquire);
    return main != 0 && main == currentThreadId();
}

} // namespace vireo
