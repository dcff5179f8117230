#include "platform/ProcessStartup.h"

#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"

namespace vireo {

void initializeProcessEarly() {
    static bool s_done = false;
    if (s_done) {
        return;
    }
    s_done = true;
    setMainThreadId(currentThreadId());
    initializeThreadAllocators();
}

} // namespace vireo
