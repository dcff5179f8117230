// The controller library binding and the small system helpers.

#include "system/ControllerLibrary.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "system/CrashFilter.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace vireo {

namespace {

using ControllerStateQuery = uint32_t (*)(uint32_t slot, ControllerState* state);

// Set and cleared together with the query below. The other functions test only the query to learn
// whether the library is bound; the handle is kept for closing it.
void* g_controllerLibrary = nullptr;
ControllerStateQuery g_controllerStateQuery = nullptr;
// These three hold the caller's pointers, not copies, so names passed to setControllerLibraryNames
// must stay alive for later loads and log lines.
const char* g_controllerLibraryName = kControllerLibraryName;
const char* g_controllerLibraryFallbackName = kControllerLibraryFallbackName;
const char* g_controllerStateQueryName = kControllerStateQueryName;

bool controllerPathContains(const char16_t* path, const char16_t* marker) {
    for (size_t at = 0; path[at] != 0; ++at) {
        size_t i = 0;
        // Needs no length check: at the path's end its NUL differs from the marker's next
        // character, which stops the loop. In "IIG_", position 0 matches one character and fails,
        // then position 1 matches all three.
        while (marker[i] != 0 && path[at + i] == marker[i]) {
            ++i;
        }
        if (marker[i] == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool loadControllerLibrary() {
    // Releasing an earlier binding first keeps a repeated load from leaking its handle, and means
    // a failed load leaves nothing bound.
    unloadControllerLibrary();
    // RTLD_NOW makes unresolved functions fail here, where the fallback can still be tried,
    // instead of at the first call.
    void* library = ::dlopen(g_controllerLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        library = ::dlopen(g_controllerLibraryFallbackName, RTLD_NOW | RTLD_LOCAL);
    }
    if (library == nullptr) {
        // Most systems have neither: one line says so, and the controllers work on without it.
        logPrintf("No controller library is installed (%s or %s); controllers are read without it\n",
                  g_controllerLibraryName, g_controllerLibraryFallbackName);
        return false;
    }
    void* query = ::dlsym(library, g_controllerStateQueryName);
    if (query == nullptr) {
        logPrintf("The controller library has no function %s; it is not used\n", g_controllerStateQueryName);
        ::dlclose(library);
        return false;
    }
    g_controllerLibrary = library;
    g_controllerStateQuery = reinterpret_cast<ControllerStateQuery>(query);
    return true;
}

void unloadControllerLibrary() {
    // Cleared before the close, since the pointer leads into code that closing may unmap. No lock
    // is taken, so no other thread may be inside a query meanwhile.
    g_controllerStateQuery = nullptr;
    if (g_controllerLibrary != nullptr) {
        ::dlclose(g_controllerLibrary);
        g_controllerLibrary = nullptr;
    }
}

void setControllerLibraryNames(const char* firstName, const char* secondName, const char* queryName) {
    g_controllerLibraryName = firstName != nullptr ? firstName : kControllerLibraryName;
    g_controllerLibraryFallbackName = secondName != nullptr ? secondName : kControllerLibraryFallbackName;
    g_controllerStateQueryName = queryName != nullptr ? queryName : kControllerStateQueryName;
}

uint32_t getControllerState(uint32_t slot, ControllerState* state) {
    if (g_controllerStateQuery == nullptr) {
        return kControllerNotConnected;
    }
    return g_controllerStateQuery(slot, state);
}

// With busyMask 5 (binary 0101), slots 0 and 2 are skipped, then 1 and 3 are queried in that
// order. The output is written only on success; a null slot just asks whether one exists.
bool findFreeControllerSlot(uint32_t busyMask, uint32_t* slot) {
    if (g_controllerStateQuery == nullptr) {
        return false;
    }
    for (uint32_t candidate = 0; candidate < kControllerSlotCount; ++candidate) {
        if ((busyMask & (1u << candidate)) != 0) {
            continue;
        }
        ControllerState state{};
        if (g_controllerStateQuery(candidate, &state) == 0) {
            if (slot != nullptr) {
                *slot = candidate;
            }
            return true;
        }
    }
    return false;
}

bool isControllerDevicePath(const char16_t* path) {
    if (path == nullptr) {
        return false;
    }
    // The comparison is case-sensitive, so a mixed "Ig_" matches neither marker.
    return controllerPathContains(path, kControllerPathMarker) ||
           controllerPathContains(path, kControllerPathMarkerLower);
}

int32_t getWindowsVersionNumber() {
    return 0;
}

int32_t getPlatformCode() {
    return kPlatformCode;
}

void logFailedSystemCall(const char* text, int32_t errorCode, int64_t value) {
    String message = formatSystemErrorMessage(errorCode);
    const char* data = message.c_str();
    const char* lastStop = std::strrchr(data, '.');
    // The + 1 keeps the full stop itself: "Not found.\n" has it at index 9, giving length 10 and
    // dropping the line break. Without a full stop the whole message is logged.
    size_t length = lastStop != nullptr ? static_cast<size_t>(lastStop - data) + 1 : message.size();
    logPrintf("%s failed: %.*s (value %lld)\n", text != nullptr ? text : "A system call",
              static_cast<int>(length), data, static_cast<long long>(value));
}

} // namespace vireo
