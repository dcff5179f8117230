#include "core/threads/Thread.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr size_t kThreadSystemNameChars = 15;

// The nice value of level 0: the process's own, read once.
int threadBaseNiceValue() {
    static const int base = [] {
        errno = 0;
        int value = ::getpriority(PRIO_PROCESS, 0);
        return errno != 0 ? 0 : value;
    }();
    return base;
}

// Sets the priority's level as the nice value of the thread. Raising a priority needs a privilege the
// process may lack; the refusal leaves the thread as it is.
void applyThreadPriority(ThreadId tid, ThreadPriority priority) {
    if (tid == 0) {
        return;
    }
    int level = static_cast<int>(priority) - kThreadPriorityNormal;
    int nice = threadBaseNiceValue() - level;
    nice = nice < -20 ? -20 : (nice > 19 ? 19 : nice);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

const char* threadDisplayName(const char* name) {
    return name != nullptr ? name : "(unnamed)";
}

} // namespace

ThreadSignalStack::ThreadSignalStack() {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* mapped = ::mmap(nullptr, kThreadSignalStackBytes + page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) {
        return;
    }
    ::mprotect(mapped, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapped) + page;
    stack.ss_size = kThreadSignalStackBytes;
    if (::sigaltstack(&stack, &m_previous) != 0) {
        ::munmap(mapped, kThreadSignalStackBytes + page);
        return;
    }
    m_mapped = mapped;
    m_bytes = kThreadSignalStackBytes + page;
}

ThreadSignalStack::~ThreadSignalStack() {
    if (m_mapped == nullptr) {
        return;
    }
    // The stack the thread had before (a sanitizer's, say) comes back, for whoever made it to free.
    ::sigaltstack(&m_previous, nullptr);
    ::munmap(m_mapped, m_bytes);
}

void setCurrentThreadName(const Thread& thread) {
    const char* text = thread.getName();
    if (text == nullptr) {
        return;
    }
    char systemName[kThreadSystemNameChars + 1];
    std::strncpy(systemName, text, kThreadSystemNameChars);
    systemName[kThreadSystemNameChars] = '\0';
    ::pthread_setname_np(::pthread_self(), systemName);
}

void* Thread::threadEntryTrampoline(void* parameter) {
    Thread* thread = static_cast<Thread*>(parameter);
    const ThreadSignalStack signalStack;
    getMemoryManager()->threadInitialize(0);
    ThreadId tid = currentThreadId();
    // Publish the id; run waits for it.
    thread->threadId.store(tid, std::memory_order_release);
    thread->threadId.notify_all();
    ThreadPriority startPriority = thread->priority.load(std::memory_order_acquire);
    if (startPriority != kThreadPriorityNormal) {
        applyThreadPriority(tid, startPriority);
    }
    setCurrentThreadName(*thread);
    // The thread's end runs whether the entry function returns or the thread exits from inside it (an exit
    // unwinds through this frame).
    struct ThreadRunEnd {
        Thread* thread;
        ~ThreadRunEnd() {
            // Observers that see running false also see everything the entry function did. The Thread
            // object may be gone after this, so nothing below touches it.
            thread->running.exchange(false, std::memory_order_seq_cst);
            getMemoryManager()->shutdownAllocators();
        }
    };
    const ThreadRunEnd runEnd{thread};
    uint32_t result = thread->entry(thread->userData);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(result));
}

void Thread::startPlatformThread(size_t stackSize) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0) {
        size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
        size_t bytes = stackSize < minimum ? minimum : stackSize;
        bytes = (bytes + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, bytes);
    }
    pthread_t created;
    int error = pthread_create(&created, &attr, &Thread::threadEntryTrampoline, this);
    pthread_attr_destroy(&attr);
    if (error != 0) {
        // No thread runs, so the running flag must not claim one.
        running.store(false, std::memory_order_release);
        char message[192];
        std::snprintf(message, sizeof(message), "Thread '%s' could not be created (%s)",
                      threadDisplayName(name), std::strerror(error));
        VIREO_REPORT_ERROR(message);
        return;
    }
    handle = created;
    threadId.wait(0, std::memory_order_acquire);
}

void Thread::run(ThreadEntryFunction entryFunction, void* data, size_t stackSize, int) {
    if (handle != 0) {
        // Starting over an unjoined thread would lose it.
        char message[160];
        std::snprintf(message, sizeof(message), "Thread '%s' was run again before it was joined",
                      threadDisplayName(name));
        VIREO_REPORT_ERROR(message);
        return;
    }
    entry = entryFunction;
    userData = data;
    running.store(true, std::memory_order_release);
    quitRequested.store(false, std::memory_order_release);
    threadId.store(0, std::memory_order_release);
    startPlatformThread(stackSize);
}

void Thread::waitForExit(bool requestQuit) {
    if (isRunning() && requestQuit) {
        quitRequested.store(true, std::memory_order_seq_cst);
    }
    join();
    running.store(false, std::memory_order_release);
}

void Thread::join() {
    // The thread itself is recognised by the id it published before its entry function started, never by
    // the handle: its creator stores that after pthread_create returns, while the thread may already run.
    const bool onItself = isRunning() && threadId.load(std::memory_order_acquire) == currentThreadId();
    if (onItself) {
        // Waiting for oneself would never end.
        char message[160];
        std::snprintf(message, sizeof(message), "Thread '%s' cannot wait for its own exit",
                      threadDisplayName(name));
        VIREO_REPORT_ERROR(message);
        return;
    }
    if (handle != 0) {
        // Waits while the thread runs; afterwards it only releases the finished thread.
        pthread_join(handle, nullptr);
        handle = 0;
    }
}

bool Thread::setPriority(ThreadPriority value) {
    if (value < kThreadPriorityLowest || value > kThreadPriorityHighest) {
        char message[96];
        std::snprintf(message, sizeof(message), "Thread priority %d is not one of 0 to 4",
                      static_cast<int>(value));
        VIREO_REPORT_ERROR(message);
        return false;
    }
    if (!isRunning()) {
        return false;
    }
    if (value == getPriority()) {
        return true;
    }
    priority.store(value, std::memory_order_release);
    applyThreadPriority(getThreadId(), value);
    return true;
}

void sleepSeconds(double seconds) {
    double milliseconds = seconds * 1000.0;
    // Below one whole millisecond (also negative and NaN times): a yield.
    if (!(milliseconds >= 1.0)) {
        sched_yield();
        return;
    }
    constexpr double kLongestSleepMs = 9.0e15;
    int64_t wholeMs = milliseconds > kLongestSleepMs ? static_cast<int64_t>(kLongestSleepMs)
                                                     : static_cast<int64_t>(milliseconds);
    timespec remaining;
    remaining.tv_sec = static_cast<time_t>(wholeMs / 1000);
    remaining.tv_nsec = static_cast<long>((wholeMs % 1000) * 1000000);
    // A signal ends the sleep early: sleep on for what is left.
    while (::nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

} // namespace vireo
