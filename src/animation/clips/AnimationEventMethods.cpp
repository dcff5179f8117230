/*
 * Runs the script methods named by an animation event. fireAnimationEvent walks the entity's
 * components and hands each script component to invokeAnimationEventMethod, which finds the method
 * by name and has addAnimationEventArgument pick the event field that suits its parameter. The
 * event itself is shared state during a call: firingState is set just before the method runs and
 * cleared afterwards, and a managed wrapper made for the call points at the native event for the
 * same span.
 */
#include "animation/clips/AnimationEventMethods.h"

#include "animation/clips/ClipCurveRecords.h"
#include "core/log/Log.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/ScriptWrappers.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// The managed event class, looked up once the script manager has the engine assembly.
ManagedClass* eventMethodsEventClass() {
    return findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace,
                            kAnimationEventScriptClassName);
}

// Copies the pointer itself, not the event, into the bytes right behind the managed object header.
// The wrapper owns nothing, and passing null cuts the link.
void eventMethodsSetNative(ManagedObject* wrapper, AnimationEvent* event) {
    std::memcpy(reinterpret_cast<char*>(wrapper) + kManagedObjectHeaderSize, &event, sizeof(event));
}

void eventMethodsReportUnusable(const AnimationEvent& event, ScriptComponent& script) {
    ManagedClass* scriptClass = script.scriptClass();
    String text;
    formatString(text,
                 "The animation event method %s of the script %s takes more than one parameter or a "
                 "parameter no event value can fill",
                 event.functionName.c_str(), scriptClass != nullptr ? managedClassName(scriptClass) : "");
    reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, script.getInstanceId(), 0);
}

} // namespace

bool addAnimationEventArgument(ScriptArgumentList& arguments, AnimationEvent& event,
                               const ScriptMethodHandle& method, ManagedObject*& eventWrapper) {
    // Cleared before any return, because the caller tests it after the call whichever parameter
    // type was found.
    eventWrapper = nullptr;
    const int32_t count = managedMethodParameterCount(method.method);
    if (count == 0) {
        return true;
    }
    if (count != 1) {
        return false;
    }
    ManagedType* type = managedMethodParameterType(method.method, 0);
    ManagedClass* parameterClass = type != nullptr ? managedTypeClass(type) : nullptr;
    const ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    // A null class must stop here: the comparisons below go by pointer, so it would match a table
    // entry that is itself null.
    if (parameterClass == nullptr || holder == nullptr) {
        return false;
    }
    const CommonScriptClassTable& common = holder->commonClasses();
    if (parameterClass == common.singleClass) {
        arguments.addFloat(event.floatParameter);
        return true;
    }
    if (parameterClass == common.int32Class) {
        arguments.addInt(event.intParameter);
        return true;
    }
    if (parameterClass == common.stringClass) {
        arguments.addString(event.stringParameter.c_str());
        return true;
    }
    ManagedClass* eventClass = eventMethodsEventClass();
    if (eventClass != nullptr && parameterClass == eventClass) {
        eventWrapper = newManagedObject(eventClass);
        if (eventWrapper == nullptr) {
            return false;
        }
        eventMethodsSetNative(eventWrapper, &event);
        arguments.addManagedObject(eventWrapper);
        return true;
    }
    if (common.engineObjectClass != nullptr &&
        (parameterClass == common.engineObjectClass ||
         isManagedSubclassOf(parameterClass, common.engineObjectClass))) {
        // An object that does not resolve still counts as an argument: the method runs and
        // receives null.
        Object* object = event.objectParameter.resolve();
        arguments.addManagedObject(object != nullptr ? asManagedObject(getOrCreateScriptWrapper(object))
                                                     : nullptr);
        return true;
    }
    // An enumeration has a class of its own, so the int32 comparison above does not catch it. An
    // event with intParameter 2 passes 2 here.
    if (isManagedEnum(parameterClass)) {
        arguments.addInt(event.intParameter);
        return true;
    }
    return false;
}

bool invokeAnimationEventMethod(AnimationEvent& event, ScriptComponent& script, AnimationState* state) {
    ManagedObject* instance = script.instance();
    if (instance == nullptr) {
        return false;
    }
    const ScriptMethodHandle method = script.findMethod(event.functionName.c_str());
    if (method.isEmpty()) {
        return false;
    }
    ScriptInvocationWithArguments call(method);
    call.target = instance;
    call.contextInstanceId = script.getInstanceId();
    call.logExceptions = true;
    ManagedObject* eventWrapper = nullptr;
    // The argument is settled before any shared state changes, so this early return has nothing to
    // restore.
    if (!addAnimationEventArgument(call.arguments, event, method, eventWrapper)) {
        eventMethodsReportUnusable(event, script);
        return true;
    }
    // The earlier setting is kept because calls can nest: when it was already true, the inner call
    // puts true back and the outer method stays protected.
    const bool wasDisallowed = isDestroyDisallowed();
    setDestroyDisallowed(true);
    event.firingState = state;
    ManagedObject* thrown = nullptr;
    ManagedObject* result = call.invoke(&thrown);
    setDestroyDisallowed(wasDisallowed);
    // The instance is asked for again because the method may have cost the component its instance
    // while it ran. A result that comes with an exception is dropped.
    if (thrown == nullptr && result != nullptr && script.instance() != nullptr) {
        startScriptCoroutineFromEnumerator(&script, method, result);
    }
    // Cleared only after the coroutine start above, so whatever that start runs still sees the
    // state and a filled wrapper.
    event.firingState = nullptr;
    if (eventWrapper != nullptr) {
        // A script that kept the event finds it empty from now on.
        eventMethodsSetNative(eventWrapper, nullptr);
    }
    return true;
}

bool fireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& component) {
    Entity* entity = component.getEntity();
    // Tested once, before the walk: a method that deactivates the entity does not keep the later
    // scripts from being called.
    if (entity == nullptr || !entity->isActiveInHierarchy()) {
        return false;
    }
    // Index by index: a method may add or remove components of the entity while it runs.
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* entry = entity->getComponentAt(i);
        // The class id is compared exactly, which is what makes the static_cast below valid.
        if (entry != nullptr && entry->getClassId() == ScriptComponent::kClassId) {
            invokeAnimationEventMethod(event, *static_cast<ScriptComponent*>(entry), state);
        }
    }
    // True even if no script had the method, since the single results are not collected.
    return true;
}

} // namespace vireo
