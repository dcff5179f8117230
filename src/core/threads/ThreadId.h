#pragma once
// The calling thread's id and the main thread's id recorded at process start.

#include <cstdint>

namespace vireo {

using ThreadId = uint32_t;

// The operating system's id of the calling thread (never 0).
ThreadId currentThreadId();

// Recorded once by the process start-up, before any allocator set exists and before any report.
void setMainThreadId(ThreadId id);
ThreadId getMainThreadId();
// True on the thread recorded as the main thread; false on every thread before one is recorded.
bool isMainThread();

} // namespace vireo
