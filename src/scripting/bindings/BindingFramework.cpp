#include "scripting/bindings/BindingFramework.h"

#include "core/containers/StringVector.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/ObjectReference.h"
#include "resources/BackgroundLoader.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptRuntime.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>

namespace vireo {

namespace {

std::set<std::string>& registeredBindingNames() {
    static std::set<std::string> names;
    return names;
}

} // namespace

void registerBindingTable(const char* const* names, const void* const* functions) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    for (uint32_t row = 0; names[row] != nullptr; ++row) {
        api.registerInternalCall(names[row], functions[row]);
        registeredBindingNames().insert(names[row]);
    }
}

bool isBindingNameRegistered(const char* name) {
    return name != nullptr && registeredBindingNames().count(name) != 0;
}

uint32_t getRegisteredBindingCount() {
    return static_cast<uint32_t>(registeredBindingNames().size());
}

void forEachRegisteredBindingName(void (*visit)(const char* name, void* context), void* context) {
    for (const std::string& name : registeredBindingNames()) {
        visit(name.c_str(), context);
    }
}

namespace {

bool g_scriptBindingsRegistered = false;
ShellBindingServices g_shellBindingServices;

// Before the assemblies reload: the background loader finishes what is queued (its requests may hold script
// objects) and stops.
void bindingsStopBackgroundLoader() {
    if (BackgroundLoader* loader = findBackgroundLoader()) {
        loader->waitForAll();
        shutdownBackgroundLoader();
    }
}

} // namespace

void registerAllScriptBindings() {
    if (g_scriptBindingsRegistered) {
        return;
    }
    g_scriptBindingsRegistered = true;
    setScriptReloadBackgroundStop(bindingsStopBackgroundLoader);
    for (const BindingRegistrationFunction function : kBindingRegistrationFunctions) {
        function();
    }
}

void setShellBindingServices(const ShellBindingServices* services) {
    g_shellBindingServices = services != nullptr ? *services : ShellBindingServices();
}

const ShellBindingServices& getShellBindingServices() {
    return g_shellBindingServices;
}

void installScriptBindingRegistration() {
    setScriptBindingRegistration(registerAllScriptBindings);
}

Object* resolveInstanceAs(int32_t instanceId, int32_t classId) {
    Object* object = ObjectReference::resolve(instanceId);
    if (object == nullptr || !isDerivedFrom(object->getClassIdBits(), classId)) {
        return nullptr;
    }
    return object;
}

Object* resolveBindingReceiver(ManagedObject* wrapper, int32_t classId) {
    const ScriptWrapper* receiver = asScriptWrapper(wrapper);
    if (receiver == nullptr || receiver->instanceId == 0) {
        raiseNullReferenceError();
    }
    if (receiver->cachedObject != nullptr) {
        return receiver->cachedObject;
    }
    Object* object = resolveInstanceAs(receiver->instanceId, classId);
    if (object == nullptr) {
        raiseNullReferenceError();
    }
    return object;
}

Object* resolveBindingArgument(ManagedObject* wrapper, int32_t classId) {
    const ScriptWrapper* argument = asScriptWrapper(wrapper);
    if (argument == nullptr || argument->instanceId == 0) {
        return nullptr;
    }
    if (argument->cachedObject != nullptr) {
        return argument->cachedObject;
    }
    return resolveInstanceAs(argument->instanceId, classId);
}

uint32_t fillWrapperArrayFromObjects(ManagedArray* array, const DynamicArray<Object*>& objects,
                                     uint32_t startIndex) {
    return fillManagedArrayWithWrappers(array, objects, startIndex);
}

uint32_t fillWrapperArrayFromIds(ManagedArray* array, const int32_t* instanceIds, uint32_t count,
                                 uint32_t startIndex) {
    const uint32_t length = managedArrayLength(array);
    uint32_t index = startIndex;
    for (uint32_t i = 0; i < count && index < length; ++i, ++index) {
        Object* object = instanceIds[i] != 0 ? ObjectReference::resolve(instanceIds[i]) : nullptr;
        setManagedArrayElementRef(array, index, bindingWrapperResult(object));
    }
    for (; index < length; ++index) {
        setManagedArrayElementRef(array, index, nullptr);
    }
    return count;
}

ManagedArray* newWrapperArray(int32_t classId, const DynamicArray<Object*>& objects) {
    ManagedClass* elementClass = getCachedScriptClass(classId);
    if (elementClass == nullptr) {
        return nullptr;
    }
    ManagedArray* array = newManagedArray(elementClass, static_cast<int32_t>(sizeof(void*)), objects.size());
    if (array != nullptr) {
        fillWrapperArrayFromObjects(array, objects, 0);
    }
    return array;
}

ManagedArray* stringVectorToManagedArray(const StringVector& texts) {
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr || holder->commonClasses().stringClass == nullptr) {
        return nullptr;
    }
    ManagedArray* array =
        newManagedArray(holder->commonClasses().stringClass, sizeof(ManagedObject*), texts.size());
    if (array == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        ManagedString* text = newManagedStringUtf8(texts[i].c_str(), static_cast<uint32_t>(texts[i].size()));
        setManagedArrayElementRef(array, i, reinterpret_cast<ManagedObject*>(text));
    }
    return array;
}

void raiseScriptException(const char* format, ...) {
    char message[kManagedExceptionMessageBufferSize];
    va_list arguments;
    va_start(arguments, format);
    formatManagedExceptionMessage(message, format, arguments);
    va_end(arguments);
    raiseEngineException("%s", message);
}

void raiseOperationError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    raiseManagedException(kCoreLibraryNamespace, kInvalidOperationExceptionName, format, arguments);
}

} // namespace vireo
