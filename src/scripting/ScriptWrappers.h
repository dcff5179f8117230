#pragma once
// Script wrappers: the managed object through which scripts see an engine object. A wrapper names its
// native object by instance id and caches the native pointer while the object lives; the native object
// pins its one wrapper with a strong garbage-collector handle. Wrappers are made lazily, the first time an
// object crosses to a script, and bound under the object-table lock so that no object gets two.

#include "core/containers/DynamicArray.h"
#include "scripting/ManagedRuntimeApi.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class Object;

// The managed layout of every wrapper class: the runtime's two header words, the native instance id (0:
// stands for nothing) and the cached native pointer (null: resolve through the id). Script classes add
// their fields after these.
class ScriptWrapper {
public:
    void* runtimeHeader[2];
    int32_t instanceId;
    Object* cachedObject;

    static void setCachedObject(ScriptWrapper* wrapper, Object* native) { wrapper->cachedObject = native; }
    static void setInstanceId(ScriptWrapper* wrapper, int32_t id) { wrapper->instanceId = id; }
};

static_assert(offsetof(ScriptWrapper, instanceId) == 2 * sizeof(void*));

inline ScriptWrapper* asScriptWrapper(ManagedObject* object) {
    return reinterpret_cast<ScriptWrapper*>(object);
}
inline ManagedObject* asManagedObject(ScriptWrapper* wrapper) {
    return reinterpret_cast<ManagedObject*>(wrapper);
}

// The wrapper's native instance id; 0 for a null wrapper.
int32_t getScriptWrapperInstanceId(const ScriptWrapper* wrapper);

// Installs the core's wrapper and handle hooks (cached pointer, id, strong handles) over the runtime.
void installScriptObjectHooks();

// A new managed object of the script class mapped to the engine class id, made from the class's runtime
// record of the root domain without running a constructor; null when the id has no class.
ManagedObject* newManagedObjectForClassId(int32_t classId);

// Binds the wrapper to the native object under the object-table lock; when the object already has a
// wrapper, that one is the result and nothing changes.
ScriptWrapper* bindScriptWrapper(ScriptWrapper* wrapper, Object* native);

// The native object's wrapper, made and bound when it has none. Null for null, for a script component
// (its wrapper is its script instance) and for a class without a script class.
ScriptWrapper* getOrCreateScriptWrapper(Object* native);
// The same for an instance id, resolved (and loaded when stored) first.
ScriptWrapper* getOrCreateScriptWrapperForReference(int32_t instanceId);

// Wrappers of native records that are not engine objects: the record holds one handle word, and the
// wrapper's instance-id field holds the address of that word. The wrapper is made again when the handle's
// target was collected.
ManagedObject* getOrCreateHandleWrapper(uint32_t* handleWord, ManagedClass* scriptClass);

// The native object a binding receives through a wrapper: the cached pointer, else the id resolved and
// accepted only when its class derives from expectedClassId. Null when the wrapper is null, stands for
// nothing or names no live object of that class.
Object* findScriptWrapperNative(const ScriptWrapper* wrapper, int32_t expectedClassId);
// As findScriptWrapperNative, raising the null-reference exception instead of answering null.
Object* resolveScriptWrapperNative(const ScriptWrapper* wrapper, int32_t expectedClassId);

// Script components made from the script side: registered, bound to the class and run through their
// creation sequence (awake in the created mode); the result is the component's wrapper, its script
// instance. Null for a null type object or one that names no class.
ScriptWrapper* createScriptComponentOfType(ManagedObject* typeObject);
// The same for the class of a script asset named so, which must be a loaded script-object class; null with
// an error report otherwise (no such class, not a script-object class, not loaded: three texts).
ScriptWrapper* createScriptComponentByClassName(const char* name);
// A new script component bound to the script instance (of the instance's class), run through its creation
// sequence; the result is the component's wrapper, the instance itself. An instance that stands for an
// engine object already gives its wrapper and no second component; null gives null.
ScriptWrapper* createScriptComponentForManagedObject(ManagedObject* scriptInstance);
// A script instance that scripts made without an engine object (instance id 0) gets a script component
// bound to it, with a warning naming its class; an instance that already has an id is left alone. The
// result is the instance's id afterwards.
int32_t adoptScriptInstance(ManagedObject* scriptInstance);

// Element startIndex + k of the array becomes the wrapper of natives[k] (null for a native without one),
// every later element null. Returns the count of natives; natives past the array's end are not stored.
uint32_t fillManagedArrayWithWrappers(ManagedArray* array, const DynamicArray<Object*>& natives,
                                      uint32_t startIndex);

} // namespace vireo
