/*
 * Holds the table of functions through which the core reaches script wrappers and
 * garbage-collector handles, and guards the calls made through it. Each call tests its own entry,
 * so a partly filled table works. The table is a plain global without a lock, so it must be set
 * before other threads call through it.
 */
#include "core/objects/ScriptObjectHooks.h"

namespace vireo {

namespace {

// Set once by the scripting bridge at start-up, before any wrapper exists; read-only afterwards.
ScriptObjectHooks g_scriptObjectHooks = {};

} // namespace

void setScriptObjectHooks(const ScriptObjectHooks* hooks) {
    // The struct is copied, so the caller's table need not outlive this call.
    g_scriptObjectHooks = hooks != nullptr ? *hooks : ScriptObjectHooks{};
}

const ScriptObjectHooks& getScriptObjectHooks() {
    return g_scriptObjectHooks;
}

void scriptWrapperSetCachedObject(ScriptWrapper* wrapper, Object* native) {
    if (wrapper != nullptr && g_scriptObjectHooks.setCachedObject != nullptr) {
        g_scriptObjectHooks.setCachedObject(wrapper, native);
    }
}

int32_t scriptWrapperGetInstanceId(const ScriptWrapper* wrapper) {
    if (wrapper == nullptr || g_scriptObjectHooks.getInstanceId == nullptr) {
        return 0;
    }
    return g_scriptObjectHooks.getInstanceId(wrapper);
}

Object* scriptWrapperGetCachedObject(const ScriptWrapper* wrapper) {
    if (wrapper == nullptr || g_scriptObjectHooks.getCachedObject == nullptr) {
        return nullptr;
    }
    return g_scriptObjectHooks.getCachedObject(wrapper);
}

uint32_t scriptNewStrongGcHandle(ScriptWrapper* wrapper) {
    if (wrapper == nullptr || g_scriptObjectHooks.newStrongGcHandle == nullptr) {
        return 0;
    }
    return g_scriptObjectHooks.newStrongGcHandle(wrapper);
}

void scriptFreeGcHandle(uint32_t handle) {
    // The handle itself is not tested: 0 goes to the hook as well.
    if (g_scriptObjectHooks.freeGcHandle != nullptr) {
        g_scriptObjectHooks.freeGcHandle(handle);
    }
}

} // namespace vireo
