/*
 * Holds the live table of driver pointers, a second table that keeps the driver's own pointers
 * while calls are counted, and the cached extension string. Loading fills the live table from the
 * binder's slots; with counting on, it fills the second table instead and points the live one at
 * functions that add one and forward. Extension checks read the string through the live table on
 * first use and keep it until the next load or an explicit forget. This state is process-wide and
 * has no lock, so loading and switching the counter belong where no other thread is calling
 * through the table.
 */
#include "gfx/opengl/gles/GlesApi.h"

#include "core/containers/String.h"
#include "gfx/device/ExtensionLists.h"
#include "gfx/device/GlesEntryPoints.h"

#include <cstring>

namespace vireo {

namespace {

GlesApi g_glesApi;
// The driver's entries while the counting layer is installed.
GlesApi g_glesDriverApi;
bool g_glesApiLoaded = false;
bool g_glesCounterInstalled = false;
uint64_t g_glesTotalCalls = 0;

// The forwarding line uses return even for void entries, which C++ allows when the returned call
// is void as well, so one macro body serves every signature.
#define VIREO_GLES_API_COUNTER(name, result, params, args)                                                   \
    uint64_t g_glesCalls_##name = 0;                                                                         \
    result name##Counted params {                                                                            \
        ++g_glesCalls_##name;                                                                                \
        ++g_glesTotalCalls;                                                                                  \
        return g_glesDriverApi.name args;                                                                    \
    }
VIREO_GLES_API(VIREO_GLES_API_COUNTER)
#undef VIREO_GLES_API_COUNTER

void* resolveThroughEgl(const char* name) {
    // With counting on, the look-up goes straight to the driver's pointer, so resolving an
    // extension does not raise the eglGetProcAddress count.
    const GlesApi& api = g_glesCounterInstalled ? g_glesDriverApi : g_glesApi;
    return api.eglGetProcAddress != nullptr ? api.eglGetProcAddress(name) : nullptr;
}

GlesExtensionResolver g_extensionResolver = &resolveThroughEgl;

String g_extensionText;
bool g_extensionTextRead = false;
const char* g_extensionOverride = nullptr;

} // namespace

const GlesApi& gles() {
    return g_glesApi;
}

bool loadGlesApi(const GlesFunctionTable& table) {
    GlesApi loaded;
    bool complete = true;
#define VIREO_GLES_API_LOAD(name, result, params, args)                                                      \
    loaded.name = reinterpret_cast<result(*) params>(table.slot(GlesEntry::name));                           \
    complete = complete && loaded.name != nullptr;
    VIREO_GLES_API(VIREO_GLES_API_LOAD)
#undef VIREO_GLES_API_LOAD
    if (g_glesCounterInstalled) {
        // The new pointers go behind the wrappers. The install call then finds the flag already
        // set, skips its copy and only rebuilds the wrappers, because the new library may lack or
        // gain an entry.
        g_glesDriverApi = loaded;
        installGlesCallCounter();
    } else {
        g_glesApi = loaded;
    }
    g_glesApiLoaded = complete;
    // A string read through the previous pointers may not match the new library.
    forgetGlesExtensions();
    return complete;
}

bool loadGlesApi() {
    return loadGlesApi(getGlesFunctionTable());
}

bool isGlesApiLoaded() {
    return g_glesApiLoaded;
}

void installGlesCallCounter() {
    if (!g_glesCounterInstalled) {
        // Copied on the first install only: later the live table already holds the wrappers, and
        // copying those would make each one call itself without end.
        g_glesDriverApi = g_glesApi;
        g_glesCounterInstalled = true;
    }
// A missing entry stays null instead of getting a wrapper, so a caller that tests a pointer sees
// the same answer with counting on or off.
#define VIREO_GLES_API_WRAP(name, result, params, args)                                                      \
    g_glesApi.name = g_glesDriverApi.name != nullptr ? &name##Counted : nullptr;
    VIREO_GLES_API(VIREO_GLES_API_WRAP)
#undef VIREO_GLES_API_WRAP
}

void removeGlesCallCounter() {
    if (g_glesCounterInstalled) {
        g_glesApi = g_glesDriverApi;
        g_glesCounterInstalled = false;
    }
}

uint64_t getGlesCallCount() {
    return g_glesTotalCalls;
}

uint64_t getGlesCallCount(const char* name) {
#define VIREO_GLES_API_COUNT(entry, result, params, args)                                                    \
    if (std::strcmp(name, #entry) == 0) {                                                                    \
        return g_glesCalls_##entry;                                                                          \
    }
    VIREO_GLES_API(VIREO_GLES_API_COUNT)
#undef VIREO_GLES_API_COUNT
    return 0;
}

void resetGlesCallCounts() {
    g_glesTotalCalls = 0;
#define VIREO_GLES_API_RESET(name, result, params, args) g_glesCalls_##name = 0;
    VIREO_GLES_API(VIREO_GLES_API_RESET)
#undef VIREO_GLES_API_RESET
}

void setGlesExtensionResolver(GlesExtensionResolver resolver) {
    g_extensionResolver = resolver != nullptr ? resolver : &resolveThroughEgl;
}

void* resolveGlesExtensionProc(const char* name) {
    return g_extensionResolver(name);
}

void* resolveFirstGlesExtensionProc(const char* const* names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (void* proc = resolveGlesExtensionProc(names[i])) {
            return proc;
        }
    }
    return nullptr;
}

bool hasGlesExtension(const char* name) {
    const char* text = g_extensionOverride;
    // A replacement string is used before the driver is asked, so that path needs neither a loaded
    // table nor a context.
    if (text == nullptr) {
        // A library without a current context answers null: ask again next time.
        if (!g_extensionTextRead && g_glesApi.glGetString != nullptr) {
            const uint8_t* driverText = g_glesApi.glGetString(0x1F03); // GL_EXTENSIONS
            if (driverText != nullptr) {
                g_extensionText = reinterpret_cast<const char*>(driverText);
                g_extensionTextRead = true;
            }
        }
        if (!g_extensionTextRead) {
            return false;
        }
        text = g_extensionText.c_str();
    }
    return isExtensionInList(text, name);
}

void forgetGlesExtensions() {
    g_extensionText = String();
    g_extensionTextRead = false;
}

void overrideGlesExtensions(const char* extensions) {
    g_extensionOverride = extensions;
}

} // namespace vireo
