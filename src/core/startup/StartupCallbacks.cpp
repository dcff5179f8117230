/*
 * Collects init and clean-up pairs in one process-wide table and runs them around the program's
 * life. Registrar objects append to it during static construction, in whatever order those
 * constructors run. Start-up then sorts the table in place by key, and shutdown walks that sorted
 * table backwards, so it relies on start-up having run first.
 */
#include "core/startup/StartupCallbacks.h"

#include "core/log/Log.h"

#include <cstdio>

namespace vireo {

namespace {
// Constant-initialised, so registrations from any static constructor find it ready.
constinit StartupCallbackTable g_processStartupCallbacks;
} // namespace

bool StartupCallbackTable::add(StartupFunction init, StartupFunction cleanup, int32_t orderKey) {
    if (entryCount >= kCapacity) {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "The start-up callback table is full (%d entries): the registration with order key %d "
                      "is refused",
                      kCapacity, static_cast<int>(orderKey));
        VIREO_REPORT_ERROR(message);
        return false;
    }
    entries[entryCount] = StartupCallbackEntry{orderKey, init, cleanup};
    ++entryCount;
    return true;
}

void StartupCallbackTable::runStartup() {
    // Insertion sort: stable, allocates nothing (the memory manager may not serve yet), and the table is
    // small.
    for (int i = 1; i < entryCount; ++i) {
        StartupCallbackEntry moving = entries[i];
        int j = i;
        // The strict comparison keeps equal keys in registration order: keys 3, 1, 3 become 1, 3,
        // 3 with the first 3 still ahead of the second.
        while (j > 0 && entries[j - 1].orderKey > moving.orderKey) {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = moving;
    }
    for (int i = 0; i < entryCount; ++i) {
        if (entries[i].init != nullptr) {
            entries[i].init();
        }
    }
}

void StartupCallbackTable::runShutdown() {
    // Clean-ups run even for entries whose init is null, and the table is not emptied afterwards.
    for (int i = entryCount - 1; i >= 0; --i) {
        if (entries[i].cleanup != nullptr) {
            entries[i].cleanup();
        }
    }
}

StartupCallbackRegistrar& StartupCallbackRegistrar::registerStartupCallback(StartupFunction init,
                                                                            StartupFunction cleanup,
                                                                            int32_t orderKey) {
    g_processStartupCallbacks.add(init, cleanup, orderKey);
    return *this;
}

void runStartupCallbacks() {
    g_processStartupCallbacks.runStartup();
}

void runShutdownCallbacks() {
    g_processStartupCallbacks.runShutdown();
}

} // namespace vireo
