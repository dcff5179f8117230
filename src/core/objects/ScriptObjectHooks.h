#pragma once
// What the core needs of script wrappers and garbage-collector handles. The scripting bridge lies above
// the core, so it installs these functions at start-up; with none installed there is no scripting: no
// handle is made and a wrapper reads as id 0 with no native pointer.

#include <cstdint>

namespace vireo {

class Object;
class ScriptWrapper;

struct ScriptObjectHooks {
    // Stores the wrapper's cached native pointer.
    void (*setCachedObject)(ScriptWrapper* wrapper, Object* native);
    // The wrapper's native instance id (0: stands for nothing) and cached native pointer.
    int32_t (*getInstanceId)(const ScriptWrapper* wrapper);
    Object* (*getCachedObject)(const ScriptWrapper* wrapper);
    // A strong handle that keeps the wrapper alive, and its release.
    uint32_t (*newStrongGcHandle)(ScriptWrapper* wrapper);
    void (*freeGcHandle)(uint32_t handle);
};

// Copies the table (null installs the empty one).
void setScriptObjectHooks(const ScriptObjectHooks* hooks);
const ScriptObjectHooks& getScriptObjectHooks();

// Calls through the table, doing nothing (or answering 0 / null) for absent functions.
void scriptWrapperSetCachedObject(ScriptWrapper* wrapper, Object* native);
int32_t scriptWrapperGetInstanceId(const ScriptWrapper* wrapper);
Object* scriptWrapperGetCachedObject(const ScriptWrapper* wrapper);
uint32_t scriptNewStrongGcHandle(ScriptWrapper* wrapper);
void scriptFreeGcHandle(uint32_t handle);

} // namespace vireo
