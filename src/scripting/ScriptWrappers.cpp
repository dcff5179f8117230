/*
 * Ties engine objects to the managed objects scripts hold, in both directions. Outward, an
 * object's bound wrapper is returned, or a managed object is made from its class id and bound
 * under the object-table lock, which fills in its id and cached pointer. Inward, the cached
 * pointer answers first and the id is looked up only when that is null. Script components go
 * another way: the component is produced, given a class or an instance, initialised, and only then
 * asked for its wrapper. An instance id of 0 marks a managed object tied to nothing yet, and
 * adoption acts only on those.
 */
#include "scripting/ScriptWrappers.h"

#include "scripting/ScriptManager.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "core/objects/ScriptObjectHooks.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptClassRecord.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptManager.h"
#include "world/components/ScriptComponentServices.h"

namespace vireo {

namespace {

// Writes straight through the pointer, so the wrapper must not be null; the two getters below do
// accept null and answer 0 and null.
void scriptWrappersSetCached(ScriptWrapper* wrapper, Object* native) {
    ScriptWrapper::setCachedObject(wrapper, native);
}

int32_t scriptWrappersGetId(const ScriptWrapper* wrapper) {
    return getScriptWrapperInstanceId(wrapper);
}

Object* scriptWrappersGetCached(const ScriptWrapper* wrapper) {
    return wrapper != nullptr ? wrapper->cachedObject : nullptr;
}

// The wrapper is the managed object itself seen through another type, so the cast costs nothing.
// The returned handle has to be given back through scriptWrappersFreeHandle, or the runtime keeps
// it.
uint32_t scriptWrappersNewHandle(ScriptWrapper* wrapper) {
    return getManagedRuntimeApi().newGcHandle(asManagedObject(wrapper), 1);
}

void scriptWrappersFreeHandle(uint32_t handle) {
    getManagedRuntimeApi().releaseGcHandle(handle);
}

} // namespace

int32_t getScriptWrapperInstanceId(const ScriptWrapper* wrapper) {
    return wrapper != nullptr ? wrapper->instanceId : 0;
}

void installScriptObjectHooks() {
    // Filled by position, so the functions must stand in the order of the struct's members. No two
    // of the five share a signature, so a swapped pair does not compile.
    const ScriptObjectHooks hooks = {scriptWrappersSetCached, scriptWrappersGetId, scriptWrappersGetCached,
                                     scriptWrappersNewHandle, scriptWrappersFreeHandle};
    setScriptObjectHooks(&hooks);
}

ManagedObject* newManagedObjectForClassId(int32_t classId) {
    // The script manager keeps the per-domain record of every mapped class once its assemblies are
    // loaded; without it the record is looked up in the runtime.
    if (ManagedObject* made = newManagedObjectFromClassRuntimeRecord(classId)) {
        return made;
    }
    // The slower way, taken when the manager's record yielded no object. An id that maps to no
    // script class ends here with null, which getOrCreateScriptWrapper hands on without binding
    // anything.
    ManagedClass* scriptClass = getCachedScriptClass(classId);
    if (scriptClass == nullptr) {
        return nullptr;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedRuntimeRecord* record = api.getClassRuntimeRecord(api.getDomain(), scriptClass);
    return record != nullptr ? api.newObjectFromRuntimeRecord(record) : nullptr;
}

ScriptWrapper* bindScriptWrapper(ScriptWrapper* wrapper, Object* native) {
    // Held until the function returns, so that the look and the binding are one step. Of two
    // threads that bring a wrapper for the same object, the second finds the first one's and
    // returns it, leaving its own untouched.
    ObjectTableLock lock;
    if (ScriptWrapper* existing = native->getScriptWrapper(); existing != nullptr) {
        return existing;
    }
    // Both fields are filled before setScriptWrapper makes the wrapper reachable from the native
    // object; callers that look there first would otherwise meet a wrapper with no id.
    ScriptWrapper::setCachedObject(wrapper, native);
    ScriptWrapper::setInstanceId(wrapper, native->getInstanceId());
    native->setScriptWrapper(wrapper);
    return wrapper;
}

ScriptWrapper* getOrCreateScriptWrapper(Object* native) {
    if (native == nullptr) {
        return nullptr;
    }
    if (ScriptWrapper* existing = native->getScriptWrapper(); existing != nullptr) {
        return existing;
    }
    const int32_t classId = native->getClassIdBits();
    // Reached only while the component has no wrapper: one with a script instance was answered
    // above. A plain managed object made here would take the place of that instance.
    if (classId == kScriptComponentClassId) {
        return nullptr;
    }
    ManagedObject* created = newManagedObjectForClassId(classId);
    if (created == nullptr) {
        return nullptr;
    }
    // Another thread may have bound a wrapper since the look-up above; its wrapper wins and the new object
    // is left to the collector.
    return bindScriptWrapper(asScriptWrapper(created), native);
}

ScriptWrapper* getOrCreateScriptWrapperForReference(int32_t instanceId) {
    return getOrCreateScriptWrapper(ObjectReference::resolve(instanceId));
}

ManagedObject* getOrCreateHandleWrapper(uint32_t* handleWord, ManagedClass* scriptClass) {
    if (handleWord == nullptr) {
        return nullptr;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // A handle that still has a target answers at once, even when scriptClass is null; the class
    // matters only for making a new wrapper.
    if (*handleWord != 0) {
        if (ManagedObject* target = api.getGcHandleTarget(*handleWord); target != nullptr) {
            return target;
        }
        // The word is cleared together with the release, because the exits below can return
        // without storing a new handle and a later call would then use a released one.
        api.releaseGcHandle(*handleWord);
        *handleWord = 0;
    }
    if (scriptClass == nullptr) {
        return nullptr;
    }
    // The two wrapper fields are written below: a class without them would be written past its end.
    if (managedInstanceSize(scriptClass) < static_cast<int32_t>(sizeof(ScriptWrapper))) {
        String text;
        formatString(text,
                     "The script class %s cannot wrap a native record: it does not derive from %s.Object",
                     managedClassName(scriptClass), kEngineScriptNamespace);
        VIREO_REPORT_ERROR(text.c_str());
        return nullptr;
    }
    ManagedObject* object = newManagedObject(scriptClass);
    if (object == nullptr) {
        return nullptr;
    }
    *handleWord = api.newGcHandle(object, 1);
    // The id field is 32 bits wide and the records live at 64-bit addresses: the field holds the low word
    // of the handle word's address, and the cached pointer field holds the whole address (the wrapper is
    // not an engine object, so nothing resolves through either).
    ScriptWrapper* wrapper = asScriptWrapper(object);
    // For a handle word at 0x00007F1234567890 the id becomes 0x34567890, while the cached pointer
    // keeps all 64 bits.
    ScriptWrapper::setInstanceId(wrapper, static_cast<int32_t>(reinterpret_cast<uintptr_t>(handleWord)));
    wrapper->cachedObject = reinterpret_cast<Object*>(handleWord);
    return object;
}

Object* findScriptWrapperNative(const ScriptWrapper* wrapper, int32_t expectedClassId) {
    if (wrapper == nullptr || wrapper->instanceId == 0) {
        return nullptr;
    }
    // The cached pointer is returned without comparing classes; expectedClassId is tested only on
    // the id path below.
    if (wrapper->cachedObject != nullptr) {
        return wrapper->cachedObject;
    }
    // The id may name an object that is gone or one of another class; both give null. A hit is not
    // written back to the wrapper, so this look-up is repeated while the cache stays null.
    Object* object = findObjectByInstanceId(wrapper->instanceId);
    if (object == nullptr || !isDerivedFrom(object->getClassIdBits(), expectedClassId)) {
        return nullptr;
    }
    return object;
}

Object* resolveScriptWrapperNative(const ScriptWrapper* wrapper, int32_t expectedClassId) {
    Object* object = findScriptWrapperNative(wrapper, expectedClassId);
    if (object == nullptr) {
        raiseNullReferenceError();
    }
    return object;
}

uint32_t fillManagedArrayWithWrappers(ManagedArray* array, const DynamicArray<Object*>& natives,
                                      uint32_t startIndex) {
    const uint32_t length = managedArrayLength(array);
    // With length 5, startIndex 1 and three natives, elements 1 to 3 get wrappers, element 4
    // becomes null and element 0 is left as it was. A startIndex at or past the length writes
    // nothing.
    uint32_t index = startIndex;
    for (Object* native : natives) {
        if (index >= length) {
            break;
        }
        setManagedArrayElementRef(array, index++, asManagedObject(getOrCreateScriptWrapper(native)));
    }
    for (; index < length; ++index) {
        setManagedArrayElementRef(array, index, nullptr);
    }
    // Counts what was offered, not what was stored: six natives for the four free places of that
    // array still give 6, so a caller can tell that the array was too short.
    return static_cast<uint32_t>(natives.size());
}

// ---- script components made from the script side --------------------------------------------------------

namespace {

// Separates the namespace from the class name in the adoption warning.
constexpr char kScriptWrappersNamespaceSeparator[] = ".";

// The line is a parameter so that the report names the place that found the trouble, not this
// helper.
void scriptWrappersReport(const String& message, DiagnosticFlags flags, int32_t instanceId, int line) {
    reportDiagnostic(message.c_str(), nullptr, __FILE__, line, flags, instanceId, 0);
}

// A registered script component, not yet bound.
ScriptComponent* scriptWrappersNewScriptComponent() {
    return static_cast<ScriptComponent*>(
        produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
}

// The creation sequence (ending with awake in the created mode), then the component's wrapper: its
// script instance.
ScriptWrapper* scriptWrappersFinishCreated(ScriptComponent* component) {
    initializeCreatedScriptComponent(component);
    return component->getScriptWrapper();
}

} // namespace

ScriptWrapper* createScriptComponentOfType(ManagedObject* typeObject) {
    ManagedClass* managedClass = typeObject != nullptr ? classFromTypeObject(typeObject) : nullptr;
    if (managedClass == nullptr) {
        return nullptr;
    }
    ScriptComponent* component = scriptWrappersNewScriptComponent();
    if (component == nullptr) {
        return nullptr;
    }
    // No instance exists yet, hence the null; createScriptComponentForManagedObject passes its
    // object there instead. The script has to be set before the creation sequence, which ends with
    // awake.
    component->setScriptByClass(managedClass, nullptr);
    return scriptWrappersFinishCreated(component);
}

ScriptWrapper* createScriptComponentByClassName(const char* name) {
    const char* text = name != nullptr ? name : "";
    ScriptManager* manager = getScriptManager();
    ScriptAsset* asset = manager != nullptr ? manager->findScriptAssetByName(text) : nullptr;
    String message;
    // The three tests build on one another: the type and the class can be read only from an asset
    // that was found. This first report carries id 0 since there is no object to point at; the
    // next two carry the asset's id.
    if (asset == nullptr) {
        formatString(message, "There is no script class named '%s' to create a script object of", text);
        scriptWrappersReport(message, kDiagnosticError, 0, __LINE__);
        return nullptr;
    }
    if (asset->scriptType() != kScriptTypeObject) {
        formatString(message, "The script class '%s' is not a script object class", text);
        scriptWrappersReport(message, kDiagnosticError, asset->getInstanceId(), __LINE__);
        return nullptr;
    }
    if (asset->scriptClass() == nullptr) {
        formatString(message, "The script object class '%s' is not loaded", text);
        scriptWrappersReport(message, kDiagnosticError, asset->getInstanceId(), __LINE__);
        return nullptr;
    }
    ScriptComponent* component = scriptWrappersNewScriptComponent();
    if (component == nullptr) {
        return nullptr;
    }
    component->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
    return scriptWrappersFinishCreated(component);
}

int32_t adoptScriptInstance(ManagedObject* scriptInstance) {
    ScriptWrapper* wrapper = asScriptWrapper(scriptInstance);
    if (wrapper == nullptr || wrapper->instanceId != 0) {
        return getScriptWrapperInstanceId(wrapper);
    }
    ManagedClass* managedClass = managedObjectClass(scriptInstance);
    const char* space = managedClassNamespace(managedClass);
    const char* name = managedClassName(managedClass);
    // A class Door in the namespace Game is reported as "Game.Door", one without a namespace as
    // "Door" with no leading dot; the "new Door()" part leaves the namespace out in both cases.
    const bool hasSpace = space != nullptr && space[0] != '\0';
    String message;
    formatString(message,
                 "The script object %s%s%s was made with 'new %s()': script objects are made by the engine, "
                 "so a script component was made for it",
                 hasSpace ? space : "", hasSpace ? kScriptWrappersNamespaceSeparator : "",
                 name != nullptr ? name : "", name != nullptr ? name : "");
    scriptWrappersReport(message, kDiagnosticWarning, 0, __LINE__);
    createScriptComponentForManagedObject(scriptInstance);
    // Read again from the instance, since the binding above is what gives it an id. When no
    // component could be produced the id is still 0, and so is the result.
    return getScriptWrapperInstanceId(wrapper);
}

ScriptWrapper* createScriptComponentForManagedObject(ManagedObject* scriptInstance) {
    ScriptWrapper* wrapper = asScriptWrapper(scriptInstance);
    if (wrapper == nullptr || wrapper->instanceId != 0) {
        return wrapper;
    }
    ScriptComponent* component = scriptWrappersNewScriptComponent();
    if (component == nullptr) {
        return nullptr;
    }
    // Passing the instance makes the component take over this very object, so references scripts
    // already hold to it stay good.
    component->setScriptByClass(managedObjectClass(scriptInstance), scriptInstance);
    initializeCreatedScriptComponent(component);
    return component->getScriptWrapper();
}

} // namespace vireo
