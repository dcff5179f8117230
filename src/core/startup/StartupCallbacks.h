#pragma once
// Start-up and shutdown callbacks: modules register an init and a clean-up function with an order key
// while the static objects are constructed; the process start-up runs the inits sorted by key and the
// process exit runs the clean-ups in the reverse order.

#include <cstdint>

namespace vireo {

using StartupFunction = void (*)();

struct StartupCallbackEntry {
    int32_t orderKey;
    StartupFunction init;
    StartupFunction cleanup;
};

// A fixed table of callbacks. The process has one (runStartupCallbacks, runShutdownCallbacks); tests
// build their own.
class StartupCallbackTable {
public:
    static constexpr int kCapacity = 40;

    constexpr StartupCallbackTable() = default;

    // Appends an entry. A full table refuses it with an error report and returns false.
    bool add(StartupFunction init, StartupFunction cleanup, int32_t orderKey);
    // Stable sort by order key, then every init that is not null, in order. The count is read again after
    // each call, so entries that an init appends run too (unsorted).
    void runStartup();
    // Every clean-up that is not null, from the last entry to the first.
    void runShutdown();

    int count() const { return entryCount; }
    const StartupCallbackEntry& entry(int index) const { return entries[index]; }

private:
    StartupCallbackEntry entries[kCapacity] = {};
    int entryCount = 0;
};

// The object through which static registration goes, at namespace scope:
//   static StartupCallbackRegistrar s_registrar(init, cleanup, key);
// or VIREO_REGISTER_STARTUP_CALLBACK(init, cleanup, key).
class StartupCallbackRegistrar {
public:
    constexpr StartupCallbackRegistrar() = default;
    StartupCallbackRegistrar(StartupFunction init, StartupFunction cleanup, int32_t orderKey) {
        registerStartupCallback(init, cleanup, orderKey);
    }
    // Appends the entry to the process table (refused with a report when it is full); returns this object.
    StartupCallbackRegistrar& registerStartupCallback(StartupFunction init, StartupFunction cleanup,
                                                      int32_t orderKey);
};

// The process table: the inits run once from initializeProcessEarly, the clean-ups once at exit.
void runStartupCallbacks();
void runShutdownCallbacks();

} // namespace vireo

#define VIREO_STARTUP_CONCAT_INNER(a, b) a##b
#define VIREO_STARTUP_CONCAT(a, b) VIREO_STARTUP_CONCAT_INNER(a, b)
#define VIREO_REGISTER_STARTUP_CALLBACK(init, cleanup, orderKey)                                             \
    static ::vireo::StartupCallbackRegistrar VIREO_STARTUP_CONCAT(g_startupCallbackRegistrar, __COUNTER__)(  \
        (init), (cleanup), (orderKey))
