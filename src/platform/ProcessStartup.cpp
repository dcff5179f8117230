#include "platform/ProcessStartup.h"

#include "core/memory/MemoryManager.h"
#include "core/startup/StartupCallbacks.h"
#include "core/threads/ThreadId.h"
#include "system/FileSystem.h"
#include "system/ShellState.h"

#include <cstdlib>

namespace vireo {

namespace {

void processStartupAtExit() {
    shutdownProcessLate();
}

} // namespace

void initializeProcessEarly() {
    ShellState& shell = g_shellState;
    if (shell.processInitialized) {
        return;
    }
    // Before any allocator set exists and before any report: both tell the main thread by this id.
    shell.mainThreadId = currentThreadId();
    shell.processInitialized = true;
    setMainThreadId(shell.mainThreadId);
    initializeThreadAllocators();
    runStartupCallbacks();
    std::atexit(processStartupAtExit);
}

void shutdownProcessLate() {
    ShellState& shell = g_shellState;
    if (!shell.processInitialized) {
        return;
    }
    shell.processInitialized = false;
    // Undoes the start-up in reverse: the modules' clean-ups, then the memory manager.
    runShutdownCallbacks();
    clearBaseFolder();
    getMemoryManager()->frameMaintenance(true);
    shutdownMemoryManager();
}

} // namespace vireo
