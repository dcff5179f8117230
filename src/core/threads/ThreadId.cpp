/*
 * Caches the kernel's thread id per thread, sparing later queries the system call, and shares the
 * main thread's id through an atomic.
 */
#include "core/threads/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace vireo {

namespace threadid_detail {
__thread ThreadId t_currentThreadId = 0;
std::atomic<ThreadId> g_mainThreadId{0};

ThreadId fetchCurrentThreadId() {
    ThreadId id = static_cast<ThreadId>(::syscall(SYS_gettid));
    t_currentThreadId = id;
    return id;
}
} // namespace threadid_detail

void setMainThreadId(ThreadId id) {
    threadid_detail::g_mainThreadId.store(id, std::memory_order_release);
}

// Gives 0 until setMainThreadId has stored an id.
ThreadId getMainThreadId() {
    return threadid_detail::g_mainThreadId.load(std::memory_order_acquire);
}

} // namespace vireo
