// What a script component offers its own script: its methods called by name after a delay (once or
// repeatedly), the cancelling and testing of such calls, coroutines started from an enumerator or by
// method name and stopped by name, enumerator, handle or all at once, and the layout flag. The input calls
// registered by the same unit follow in their own stretch of the table.

#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/ScriptMessages.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

constexpr char kScriptBehaviourStartRefusedText[] =
    "Coroutines can only be started on a script component that belongs to the engine (one created with "
    "AddComponent, not with new)";
constexpr char kScriptBehaviourStopRefusedText[] =
    "Coroutines can only be stopped on a script component that belongs to the engine (one created with "
    "AddComponent, not with new)";

ScriptComponent* scriptBehaviourReceiver(ManagedObject* self) {
    return resolveBindingReceiver<ScriptComponent>(self);
}

// The receiver of the coroutine start and stop calls, after their argument was checked: a null wrapper
// or a dead one raises the null-reference exception; a script object that no engine component stands
// behind (instance id 0) or an object of another class raises the argument exception with refusedText.
ScriptComponent* scriptBehaviourCoroutineReceiver(ManagedObject* self, const char* refusedText) {
    const ScriptWrapper* wrapper = asScriptWrapper(self);
    if (wrapper == nullptr) {
        raiseNullReferenceError();
    }
    if (wrapper->instanceId == 0) {
        raiseArgumentError("%s", refusedText);
    }
    Object* object = wrapper->cachedObject != nullptr
                         ? wrapper->cachedObject
                         : resolveInstanceAs(wrapper->instanceId, kObjectClassId);
    if (object == nullptr) {
        raiseNullReferenceError();
    }
    if (!isDerivedFrom(object->getClassIdBits(), ScriptComponent::kClassId)) {
        raiseArgumentError("%s", refusedText);
    }
    return static_cast<ScriptComponent*>(object);
}

// The native record a managed coroutine object holds in its first field; null for a null object.
ScriptCoroutine* scriptBehaviourCoroutineRecord(ManagedObject* coroutine) {
    if (coroutine == nullptr) {
        return nullptr;
    }
    ScriptCoroutine* record = nullptr;
    std::memcpy(&record, reinterpret_cast<const char*>(coroutine) + kManagedObjectHeaderSize, sizeof(record));
    return record;
}

ManagedStringRef scriptBehaviourName(ManagedString* name) {
    ManagedStringRef ref;
    ManagedStringRef::set(ref, name);
    return ref;
}

void scriptBehaviourCancelAll(ManagedObject* self) {
    cancelAllScriptMethodCalls(scriptBehaviourReceiver(self));
}

uint8_t scriptBehaviourHasAnyTimedCall(ManagedObject* self) {
    return bindingBoolResult(isInvokingAnyScriptMethod(scriptBehaviourReceiver(self)));
}

void scriptBehaviourInvoke(ManagedObject* self, ManagedString* name, float delay) {
    invokeScriptMethodLater(scriptBehaviourReceiver(self), scriptBehaviourName(name), delay, 0.0f);
}

void scriptBehaviourScheduleRepeatingCall(ManagedObject* self, ManagedString* name, float delay,
                                          float repeatRate) {
    invokeScriptMethodLater(scriptBehaviourReceiver(self), scriptBehaviourName(name), delay, repeatRate);
}

void scriptBehaviourCancelByName(ManagedObject* self, ManagedString* name) {
    cancelScriptMethodCalls(scriptBehaviourReceiver(self), scriptBehaviourName(name));
}

uint8_t scriptBehaviourHasTimedCallByName(ManagedObject* self, ManagedString* name) {
    return bindingBoolResult(
        isInvokingScriptMethod(scriptBehaviourReceiver(self), scriptBehaviourName(name)));
}

ManagedObject* scriptBehaviourStartFromEnumerator(ManagedObject* self, ManagedObject* enumerator) {
    requireNonNullArgument(enumerator);
    ScriptComponent* component = scriptBehaviourCoroutineReceiver(self, kScriptBehaviourStartRefusedText);
    return component->startCoroutineFromObject(enumerator);
}

ManagedObject* scriptBehaviourStartByName(ManagedObject* self, ManagedString* name, ManagedObject* value) {
    requireNonNullArgument(name);
    ScriptComponent* component = scriptBehaviourCoroutineReceiver(self, kScriptBehaviourStartRefusedText);
    String text;
    managedStringToString(text, name);
    return component->startCoroutineByNameForScript(text.c_str(), value);
}

void scriptBehaviourStopByName(ManagedObject* self, ManagedString* name) {
    ScriptComponent* component = scriptBehaviourReceiver(self);
    String text;
    managedStringToString(text, name);
    component->stopCoroutineByName(text.c_str());
}

void scriptBehaviourStopByEnumerator(ManagedObject* self, ManagedObject* enumerator) {
    requireNonNullArgument(enumerator);
    scriptBehaviourCoroutineReceiver(self, kScriptBehaviourStopRefusedText)
        ->stopCoroutineByEnumerator(enumerator);
}

void scriptBehaviourStopByHandle(ManagedObject* self, ManagedObject* coroutine) {
    ScriptCoroutine* record = scriptBehaviourCoroutineRecord(coroutine);
    requireNonNullArgument(record);
    scriptBehaviourCoroutineReceiver(self, kScriptBehaviourStopRefusedText)->stopCoroutine(record);
}

void scriptBehaviourStopAll(ManagedObject* self) {
    scriptBehaviourReceiver(self)->stopAllCoroutines();
}

uint8_t scriptBehaviourGetLayoutFlag(ManagedObject* self) {
    return bindingBoolResult(scriptBehaviourReceiver(self)->getLayoutFlag());
}

void scriptBehaviourSetLayoutFlag(ManagedObject* self, uint32_t value) {
    scriptBehaviourReceiver(self)->setLayoutFlag(bindingBoolArgument(value));
}

// The managed coroutine object's finalizer (the runtime's finalizer thread): the release is queued for
// the main thread.
void scriptBehaviourReleaseCoroutine(void* record) {
    queueCoroutineManagedRelease(static_cast<ScriptCoroutine*>(record));
}

const char* const kScriptBehaviourBindingsNames[] = {
    "VireoEngine.ScriptComponent::CancelAllTimedCalls",
    "VireoEngine.ScriptComponent::HasTimedCall",
    "VireoEngine.ScriptComponent::ScheduleCall",
    "VireoEngine.ScriptComponent::ScheduleRepeatingCall",
    "VireoEngine.ScriptComponent::CancelTimedCallsByName",
    "VireoEngine.ScriptComponent::HasTimedCallByName",
    "VireoEngine.ScriptComponent::StartCoroutineFromEnumerator",
    "VireoEngine.ScriptComponent::StartCoroutineByName",
    "VireoEngine.ScriptComponent::StopCoroutineByName",
    "VireoEngine.ScriptComponent::StopCoroutineByEnumerator",
    "VireoEngine.ScriptComponent::StopCoroutineByHandle",
    "VireoEngine.ScriptComponent::StopAllCoroutines",
    "VireoEngine.ScriptComponent::get_UsesGuiLayout",
    "VireoEngine.ScriptComponent::set_UsesGuiLayout",
    "VireoEngine.Coroutine::ReleaseCoroutine",
    nullptr,
};
const void* const kScriptBehaviourBindingsFunctions[] = {
    reinterpret_cast<const void*>(&scriptBehaviourCancelAll),
    reinterpret_cast<const void*>(&scriptBehaviourHasAnyTimedCall),
    reinterpret_cast<const void*>(&scriptBehaviourInvoke),
    reinterpret_cast<const void*>(&scriptBehaviourScheduleRepeatingCall),
    reinterpret_cast<const void*>(&scriptBehaviourCancelByName),
    reinterpret_cast<const void*>(&scriptBehaviourHasTimedCallByName),
    reinterpret_cast<const void*>(&scriptBehaviourStartFromEnumerator),
    reinterpret_cast<const void*>(&scriptBehaviourStartByName),
    reinterpret_cast<const void*>(&scriptBehaviourStopByName),
    reinterpret_cast<const void*>(&scriptBehaviourStopByEnumerator),
    reinterpret_cast<const void*>(&scriptBehaviourStopByHandle),
    reinterpret_cast<const void*>(&scriptBehaviourStopAll),
    reinterpret_cast<const void*>(&scriptBehaviourGetLayoutFlag),
    reinterpret_cast<const void*>(&scriptBehaviourSetLayoutFlag),
    reinterpret_cast<const void*>(&scriptBehaviourReleaseCoroutine),
    nullptr,
};
static_assert(sizeof(kScriptBehaviourBindingsNames) == sizeof(kScriptBehaviourBindingsFunctions));

} // namespace

void registerInputBindings1() {
    registerBindingTable(kScriptBehaviourBindingsNames, kScriptBehaviourBindingsFunctions);
}

} // namespace vireo
