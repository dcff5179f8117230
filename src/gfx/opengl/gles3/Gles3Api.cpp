/*
 * Looks up each listed ES 3 entry point by name, gathers the pointers in a local table, then
 * copies it over the one process-wide table that gles3() refers to.
 */
#include "gfx/opengl/gles3/Gles3Api.h"

#include "core/log/Log.h"
#include "gfx/opengl/gles/GlesApi.h"

namespace vireo {

namespace {

Gles3Api g_gles3Api;
bool g_gles3ApiLoaded = false;

} // namespace

const Gles3Api& gles3() {
    return g_gles3Api;
}

bool loadGles3Api() {
    Gles3Api loaded;
    const char* missing = nullptr;
// The first null name is kept for the log, and the pass still resolves the rest.
#define VIREO_GLES3_API_LOAD(name, result, params)                                                           \
    loaded.name = reinterpret_cast<result(*) params>(resolveGlesExtensionProc(#name));                       \
    if (loaded.name == nullptr && missing == nullptr) {                                                      \
        missing = #name;                                                                                     \
    }
    VIREO_GLES3_API(VIREO_GLES3_API_LOAD)
#undef VIREO_GLES3_API_LOAD
    g_gles3Api = loaded;
    // The table was replaced even with gaps, so only this flag tells whether it is complete.
    g_gles3ApiLoaded = missing == nullptr;
    if (missing != nullptr) {
        logPrintf("OpenGL ES 3: the entry point %s is missing\n", missing);
    }
    return g_gles3ApiLoaded;
}

bool isGles3ApiLoaded() {
    return g_gles3ApiLoaded;
}

} // namespace vireo
