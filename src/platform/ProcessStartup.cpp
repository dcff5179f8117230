#include "platform/ProcessStartup.h"

#include "core/memory/MemoryManager.h"
#include "core/startup/StartupCallbacks.h"
#include "core/threads/ThreadId.h"

#include <atomic>
#include <cstdlib>

namespace vireo {

namespace {

std::atomic<bool> g_processStarted{false};

// Undoes the start-up in reverse: the modules' clean-ups, then the memory manager.
void shutDownProcessAtExit() {
    runShutdownCallbacks();
    getMemoryManager()->frameMaintenance(true);
    shutdownMemoryManager();
}

} // namespace

void initializeProcessEarly() {
    if (g_processStarted.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    // Before any allocator set exists and before any report: both tell the main thread by this id.
    setMainThreadId(currentThreadId());
    initializeThreadAllocators();
    runStartupCallbacks();
    std::atexit(shutDownProcessAtExit);
}

} // namespace vireo
