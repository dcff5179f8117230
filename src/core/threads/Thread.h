#pragma once
// Engine threads: every thread runs through one entry trampoline that sets up and tears down its
// memory-manager state, applies its priority and names itself.

#include "core/threads/ThreadId.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <signal.h>

namespace vireo {

// The entry function of a thread; its result is the thread's exit code.
using ThreadEntryFunction = uint32_t (*)(void* userData);

// 0 lowest .. 4 highest, mapped onto the levels -2 .. +2. On this system a level is a nice value relative to
// the process's own: level +2 is 2 below it (nicer to nobody), level -2 is 2 above it.
enum ThreadPriority : int32_t {
    kThreadPriorityLowest = 0,
    kThreadPriorityBelowNormal = 1,
    kThreadPriorityNormal = 2,
    kThreadPriorityAboveNormal = 3,
    kThreadPriorityHighest = 4,
};

// The alternate signal stack every Thread runs with: a fault of a thread whose own stack ran into its guard
// is still handled (the crash filter reports it there), as on the main thread.
inline constexpr size_t kThreadSignalStackBytes = 256 * 1024;

// The calling thread's alternate signal stack of kThreadSignalStackBytes while the object lives: mapped
// apart from every heap (a crash may lie in one), with a guard page below it; the thread's previous one
// is put back and the stack freed when it goes. Every Thread makes one in its entry; a thread made another
// way (a library's, a std::thread) makes one first thing in its entry function, so that its stack's
// overflow is reported too. A thread whose one could not be made runs without it.
class ThreadSignalStack {
public:
    ThreadSignalStack();
    ~ThreadSignalStack();
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;
    bool isInstalled() const { return m_mapped != nullptr; }

private:
    void* m_mapped = nullptr;
    size_t m_bytes = 0;
    stack_t m_previous{};
};

class Thread {
public:
    Thread() = default;
    // Does not join: owners call waitForExit first.
    virtual ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread in the entry trampoline and returns once the thread's id is known. stackSize 0 is
    // the default; the preferred processor is accepted and ignored. A thread that was not joined yet
    // cannot be run again (reported).
    void run(ThreadEntryFunction entry, void* userData, size_t stackSize, int preferredProcessor);
    // Sets quit requested when asked and running, joins, then clears running.
    void waitForExit(bool requestQuit);
    // Waits for the thread without time-out and releases it. On the thread itself: an error report and an
    // immediate return.
    void join();
    // Only while running and only when the value differs from the stored one: stores and applies it.
    // False when the thread is not running or the priority is not 0 to 4 (reported).
    bool setPriority(ThreadPriority priority);

    bool isRunning() const { return running.load(std::memory_order_acquire); }
    bool isQuitRequested() const { return quitRequested.load(std::memory_order_acquire); }
    ThreadPriority getPriority() const { return priority.load(std::memory_order_acquire); }
    ThreadId getThreadId() const { return threadId.load(std::memory_order_acquire); }
    bool hasHandle() const { return handle != 0; }
    // Set by the owner before run: a constant text (the system keeps its first 15 characters).
    void setName(const char* text) { name = text; }
    const char* getName() const { return name; }

private:
    static void* threadEntryTrampoline(void* parameter);
    void startPlatformThread(size_t stackSize);

    // 0 when no thread exists (a live pthread_t of this C library is never 0).
    pthread_t handle = 0;
    std::atomic<ThreadId> threadId{0};
    void* userData = nullptr;
    ThreadEntryFunction entry = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool> quitRequested{false};
    std::atomic<ThreadPriority> priority{kThreadPriorityNormal};
    const char* name = nullptr;
};

// Gives the calling thread the system name of the thread object (nothing when it has no name).
void setCurrentThreadName(const Thread& thread);

// Sleeps the calling thread for the seconds, truncated to whole milliseconds; 0 ms yields the processor.
void sleepSeconds(double seconds);

} // namespace vireo
