#include "core/threads/ThreadId.h"

#include <atomic>

#include <sys/syscall.h>
#include <unistd.h>

namespace vireo {

namespace {
std::atomic<ThreadId> g_mainThreadId{0};
thread_local ThreadId t_currentThreadId = 0;
} // namespace

ThreadId currentThreadId() {
    ThreadId id = t_currentThreadId;
    if (id == 0) {
        id = static_cast<ThreadId>(::syscall(SYS_gettid));
        t_currentThreadId = id;
    }
    return id;
}

void setMainThreadId(ThreadId id) { g_mainThreadId.store(id, std::memory_order_release); }

ThreadId getMainThreadId() { return g_mainThreadId.load(std::memory_order_acquire); }

bool isMainThread() {
    ThreadId main = g_mainThreadId.load(std::memory_order_acquire);
    return main != 0 && main == currentThreadId();
}

} // namespace vireo
