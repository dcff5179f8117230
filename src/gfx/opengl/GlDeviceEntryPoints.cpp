/*
 * Keeps two tables of GL function pointers, the one callers use and a copy of the driver's own
 * entries that the counting wrappers forward to. Loading fills the caller table directly, or fills
 * the driver copy and wraps it again when counting is on. Installing and removing the counter swap
 * the caller table between wrappers and driver entries, while the counts live apart and survive
 * both. Every per-entry piece of code is expanded from the same list in the header, so a new row
 * there gets its loading, wrapper, counter, lookup and reset without an edit here.
 */
#include "gfx/opengl/GlDeviceEntryPoints.h"

#include "host/GlContext.h"

#include <cstring>

namespace vireo {

namespace {

GlDeviceEntryPoints g_entryPoints;
// The driver's entries while the counting layer is installed.
GlDeviceEntryPoints g_driverEntryPoints;
// Tells which table holds the driver's entries: g_entryPoints while false, g_driverEntryPoints
// while true.
bool g_counterInstalled = false;
// Raised by each wrapper together with its own counter, so it equals the sum of the per-entry
// counts. The increments are plain and unsynchronised, so exact counts need GL calls from one
// thread at a time.
uint64_t g_totalCalls = 0;

// For the enable row this makes g_calls_enable and a function enableCounted(uint32_t cap) that
// raises both counters and returns g_driverEntryPoints.enable(cap). The return also compiles for
// void entries, since C++ allows returning a void expression from a void function. The driver
// pointer is read on each call, so a reload takes effect without new wrappers.
#define VIREO_GL_ENTRY_COUNTER(member, name, result, params, args, required)                                 \
    uint64_t g_calls_##member = 0;                                                                           \
    result member##Counted params {                                                                          \
        ++g_calls_##member;                                                                                  \
        ++g_totalCalls;                                                                                      \
        return g_driverEntryPoints.member args;                                                              \
    }
VIREO_GL_DEVICE_ENTRY_POINTS(VIREO_GL_ENTRY_COUNTER)
#undef VIREO_GL_ENTRY_COUNTER

template <typename Function> bool loadEntry(const char* name, Function& out) {
    // The result is stored even when the lookup fails, so a missing entry ends up null.
    out = reinterpret_cast<Function>(host::getGlProcAddress(name));
    return out != nullptr;
}

} // namespace

GlDeviceEntryPoints& getGlDeviceEntryPoints() {
    return g_entryPoints;
}

bool loadGlDeviceEntryPoints() {
    // The lookups go into a local table, so the live one is replaced in a single assignment after
    // all of them are done.
    GlDeviceEntryPoints loaded;
    bool allRequired = true;
// loadEntry stands on the left of the && so that it runs for optional entries too; with the
// operands swapped, those would never be looked up. A missing required entry clears the flag but
// does not stop the remaining lookups.
#define VIREO_GL_ENTRY_LOAD(member, name, result, params, args, required)                                    \
    if (!loadEntry(name, loaded.member) && (required)) {                                                     \
        allRequired = false;                                                                                 \
    }
    VIREO_GL_DEVICE_ENTRY_POINTS(VIREO_GL_ENTRY_LOAD)
#undef VIREO_GL_ENTRY_LOAD
    if (g_counterInstalled) {
        // The fresh entries must go under the wrappers. Written to g_entryPoints they would bypass
        // the counting, and the next removal would overwrite them with the old driver copy. The
        // install call then matches the wrappers to the entries that are now null or present.
        g_driverEntryPoints = loaded;
        installGlCallCounter();
    } else {
        g_entryPoints = loaded;
    }
    // The new table is already in place when this is false, so the caller has to stop on false or
    // check the required entries itself.
    return allRequired;
}

void installGlCallCounter() {
    // The copy is made only on the first install. On a repeat, g_entryPoints already holds
    // wrappers, and copying those would make each wrapper call itself without end.
    if (!g_counterInstalled) {
        g_driverEntryPoints = g_entryPoints;
        g_counterInstalled = true;
    }
// A null entry stays null instead of getting a wrapper, because callers test for null to see
// whether an optional feature exists, and a wrapper would then call through a null pointer.
#define VIREO_GL_ENTRY_WRAP(member, name, result, params, args, required)                                    \
    g_entryPoints.member = g_driverEntryPoints.member != nullptr ? &member##Counted : nullptr;
    VIREO_GL_DEVICE_ENTRY_POINTS(VIREO_GL_ENTRY_WRAP)
#undef VIREO_GL_ENTRY_WRAP
}

void removeGlCallCounter() {
    // Without this check, a removal before any install would overwrite the loaded table with the
    // empty driver copy.
    if (g_counterInstalled) {
        g_entryPoints = g_driverEntryPoints;
        g_counterInstalled = false;
    }
}

bool isGlCallCounterInstalled() {
    return g_counterInstalled;
}

uint64_t getGlCallCount() {
    return g_totalCalls;
}

// Compares the name with each row in turn, which suits tests and reports better than code run per
// draw. glName must not be null, as strcmp reads it.
uint64_t getGlCallCount(const char* glName) {
// The GL name is matched, not the member name: "glEnable" returns g_calls_enable, while "enable"
// falls through to 0. A 0 can therefore mean an uncalled entry as well as an unknown name.
#define VIREO_GL_ENTRY_FIND(member, name, result, params, args, required)                                    \
    if (std::strcmp(glName, name) == 0) {                                                                    \
        return g_calls_##member;                                                                             \
    }
    VIREO_GL_DEVICE_ENTRY_POINTS(VIREO_GL_ENTRY_FIND)
#undef VIREO_GL_ENTRY_FIND
    return 0;
}

// Clears the total along with every entry's counter, so that the two stay in step. The tables are
// not touched, so counting goes on if it was on.
void resetGlCallCounts() {
    g_totalCalls = 0;
#define VIREO_GL_ENTRY_RESET(member, name, result, params, args, required) g_calls_##member = 0;
    VIREO_GL_DEVICE_ENTRY_POINTS(VIREO_GL_ENTRY_RESET)
#undef VIREO_GL_ENTRY_RESET
}

} // namespace vireo
