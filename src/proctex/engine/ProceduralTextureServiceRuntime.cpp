/*
 * Keeps the active function table in one process-wide variable that starts as a copy of a constant
 * default, so installing another table never loses the runtime's own functions.
 */
#include "proctex/engine/ProceduralTextureServiceRuntime.h"

#include "proctex/runtime/TexgenApi.h"

namespace vireo {

namespace {

// Filled by position, so the order must follow the struct's fields; swapping texgenReleasePackage
// and texgenCancelRenders would still compile, as their signatures match.
const ProceduralRuntimeCalls kRuntimeOwnCalls = {
    texgenCreateInstance, texgenDestroyInstance, texgenSetCallback, texgenCreatePackage,
    texgenReleasePackage, texgenGetInputInfo,    texgenSetInput,    texgenGetOutputInfo,
    texgenQueueRender,    texgenCancelRenders,   texgenRun,         texgenApplySettings,
    texgenFetchOutput,
};

ProceduralRuntimeCalls g_runtimeCalls = kRuntimeOwnCalls;

} // namespace

const ProceduralRuntimeCalls& proceduralRuntime() {
    return g_runtimeCalls;
}

void setProceduralRuntimeCalls(const ProceduralRuntimeCalls* calls) {
    // Overwrites the whole table in place: references from proceduralRuntime() see the new
    // entries, and null members are not filled from the defaults.
    g_runtimeCalls = calls != nullptr ? *calls : kRuntimeOwnCalls;
}

const ProceduralRuntimeCalls& defaultProceduralRuntimeCalls() {
    return kRuntimeOwnCalls;
}

} // namespace vireo
