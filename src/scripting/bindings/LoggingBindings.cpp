// The log, path and scene bindings: scene queries and loads by name or build index, the game's folders and
// the application texts, the log callback that hands every report to the script's handler, a log line
// from outside the game, version texts, opening an address in the desktop viewer and keeping objects
// across scene loads; and the call of a list of managed methods on one target.

#include "scripting/bindings/LoggingBindings.h"

#include "core/containers/DynamicArray.h"
#include "core/jobs/LoadRequest.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptMethods.h"
#include "scripting/ScriptRuntimeSupport.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ContentRequests.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "system/DesktopOpen.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// The managed method that hands a report to the script's log handler: (message, stack text, log type).
std::atomic<ManagedMethod*> g_loggingBindingsLogMethod{nullptr};

String loggingBindingsText(ManagedString* text) {
    String out;
    managedStringToString(out, text);
    return out;
}

bool loggingBindingsIndexInList(int32_t index) {
    return index >= 0 && index < getShellBindingServices().sceneCount();
}

float loggingBindingsStreamProgress(int32_t index) {
    return loggingBindingsIndexInList(index) ? 1.0f : 0.0f;
}

uint8_t loggingBindingsCanLoad(int32_t index) {
    return bindingBoolResult(loggingBindingsIndexInList(index));
}

// Every report goes to the script's handler while the callback is installed.
void loggingBindingsLogCallback(const String& message, const String& stackText, DiagnosticLevel level) {
    ManagedMethod* method = g_loggingBindingsLogMethod.load(std::memory_order_acquire);
    if (method == nullptr || getScriptManager() == nullptr) {
        return;
    }
    int32_t type = static_cast<int32_t>(level);
    void* arguments[3] = {newManagedStringFromString(message), newManagedStringFromString(stackText), &type};
    ManagedObject* exception = nullptr;
    getManagedRuntimeApi().invokeMethod(method, nullptr, arguments, &exception);
}

void loggingBindingsSetLogCallback(uint32_t install, uint32_t anyThread) {
    if (!bindingBoolArgument(install)) {
        setDiagnosticLogCallback(nullptr, false);
        return;
    }
    if (g_loggingBindingsLogMethod.load(std::memory_order_acquire) == nullptr) {
        ManagedClass* application =
            findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, kApplicationScriptClassName);
        ManagedMethod* method = application != nullptr ? getManagedRuntimeApi().findMethodInClassByName(
                                                             application, kApplicationLogHandlerMethodName, 3)
                                                       : nullptr;
        g_loggingBindingsLogMethod.store(method, std::memory_order_release);
    }
    setDiagnosticLogCallback(&loggingBindingsLogCallback, bindingBoolArgument(anyThread));
}

ManagedString* loggingBindingsRuntimeText(bool first) {
    const ApplicationSettings* settings = getApplicationSettings();
    if (settings == nullptr) {
        return newManagedString("");
    }
    return newManagedStringFromString(first ? settings->runtimeText1 : settings->runtimeText2);
}

ManagedString* loggingBindingsRuntimeTextA() {
    return loggingBindingsRuntimeText(true);
}

ManagedString* loggingBindingsRuntimeTextB() {
    return loggingBindingsRuntimeText(false);
}

ManagedString* loggingBindingsLoadedSceneName() {
    return newManagedStringFromString(getShellBindingServices().currentSceneName());
}

ManagedString* loggingBindingsDataPath() {
    return newManagedStringFromString(getShellBindingServices().dataFolderForScripts());
}

ManagedString* loggingBindingsBundledContentPath() {
    return newManagedStringFromString(getShellBindingServices().dataSubfolderPath());
}

ManagedString* loggingBindingsTemporaryCachePath() {
    return newManagedStringFromString(getShellBindingServices().temporaryCachePath());
}

ManagedString* loggingBindingsPersistentDataPath() {
    return newManagedStringFromString(getShellBindingServices().persistentDataPath());
}

void loggingBindingsExternalLog(ManagedString* text) {
    String message;
    formatString(message, kExternalLogLineFormat, loggingBindingsText(text).c_str());
    reportDiagnostic(message.c_str(), "", __FILE__, __LINE__, kDiagnosticLog, 0, 0);
}

int32_t loggingBindingsParseVersion(ManagedString* text) {
    return static_cast<int32_t>(parseVersionNumber(loggingBindingsText(text).c_str()));
}

void loggingBindingsOpenUrl(ManagedString* address) {
    openWithDesktop(loggingBindingsText(address).view());
}

// An empty managed background operation, or null when the class is missing.
ManagedObject* loggingBindingsNewOperationHandle() {
    ManagedClass* operationClass =
        findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, kBackgroundOperationClassName);
    return operationClass != nullptr ? newManagedObject(operationClass) : nullptr;
}

void loggingBindingsStoreOperation(ManagedObject* handle, LoadRequest* request) {
    std::memcpy(reinterpret_cast<char*>(handle) + kManagedObjectHeaderSize, &request, sizeof(request));
}

// A new managed background operation over the scene load (it keeps the load's one reference), or null.
ManagedObject* loggingBindingsLoadScene(ManagedString* name, int32_t index, uint32_t additive,
                                        uint32_t synchronous) {
    SceneToLoad scene;
    if (!getShellBindingServices().resolveSceneToLoad(loggingBindingsText(name).view(), index, scene)) {
        return nullptr;
    }
    ManagedObject* handle = loggingBindingsNewOperationHandle();
    if (handle == nullptr) {
        return nullptr;
    }
    const bool sync = bindingBoolArgument(synchronous);
    const int32_t mode = !bindingBoolArgument(additive)
                             ? kSceneLoadReplace
                             : (sync ? kSceneLoadAdditive : kSceneLoadAdditiveAsync);
    LoadRequest* request = getShellBindingServices().queueSceneLoad(scene.scenePath, scene.dependencyPath,
                                                                    scene.sceneIndex, mode, sync);
    loggingBindingsStoreOperation(handle, request);
    return handle;
}

// A new background operation over a content request of the mask (the handle keeps the one reference).
ManagedObject* loggingBindingsRequestContent(int32_t mask) {
    ManagedObject* handle = loggingBindingsNewOperationHandle();
    if (handle == nullptr) {
        return nullptr;
    }
    loggingBindingsStoreOperation(handle,
                                  getContentLoadState().requestForScripts(static_cast<uint32_t>(mask)));
    return handle;
}

uint8_t loggingBindingsSceneExists(ManagedString* name) {
    const String text = loggingBindingsText(name);
    const RuntimeOptions* options = getRuntimeOptions();
    const bool listed = options != nullptr && !text.empty() && options->findSceneIndex(text.view()) >= 0;
    return bindingBoolResult(listed || getShellBindingServices().isScenePackageOpen(text.view()));
}

void loggingBindingsKeepAcrossSceneLoads(ManagedObject* object) {
    if (Object* native = object != nullptr ? resolveBindingArgument(object, kObjectClassId) : nullptr) {
        getShellBindingServices().keepObjectAcrossSceneLoad(native);
    }
}

// The method list is an array of the runtime's method handles (each method's handle value); the
// parameters an object array whose value-type elements are passed unboxed. Each method runs on the target
// in turn; a thrown exception is logged and the next method still runs.
void loggingBindingsCallEachMethod(ManagedObject* target, ManagedArray* methods, ManagedArray* parameters) {
    if (target == nullptr || methods == nullptr) {
        return;
    }
    const uint32_t parameterCount = parameters != nullptr ? managedArrayLength(parameters) : 0;
    DynamicArray<void*> arguments(kMemLabelScriptHandlers);
    for (uint32_t i = 0; i < parameterCount; ++i) {
        ManagedObject* value = getManagedArrayElementRef(parameters, i);
        const bool unboxed = value != nullptr && isManagedValueType(managedObjectClass(value));
        arguments.pushBack(unboxed ? reinterpret_cast<char*>(value) + kManagedObjectHeaderSize
                                   : static_cast<void*>(value));
    }
    const uint32_t count = managedArrayLength(methods);
    for (uint32_t i = 0; i < count; ++i) {
        ManagedMethod* method = nullptr;
        std::memcpy(&method, managedArrayElementAddress(methods, i, sizeof(method)), sizeof(method));
        if (method == nullptr) {
            continue;
        }
        ManagedObject* exception = nullptr;
        invokeManagedMethod(method, target, arguments.empty() ? nullptr : arguments.data(), &exception);
        if (exception != nullptr) {
            logManagedException(exception, 0, kMethodListExceptionPrefix);
        }
    }
}

const char* const kLoggingBindingsNames[] = {
    "VireoEngine.Application::GetSceneStreamProgress",
    "VireoEngine.Application::CanLoadScene",
    "VireoEngine.Application::SetLogListenerInstalled",
    "VireoEngine.Application::get_RuntimeTextA",
    "VireoEngine.Application::get_RuntimeTextB",
    "VireoEngine.Application::get_CurrentSceneName",
    "VireoEngine.Application::get_DataFolder",
    "VireoEngine.Application::get_BundledContentFolder",
    "VireoEngine.Application::get_CacheFolder",
    "VireoEngine.Application::get_SaveFolder",
    "VireoEngine.Application::ExternalLog",
    "VireoEngine.Application::ParseVersion",
    "VireoEngine.Application::OpenAddress",
    "VireoEngine.Application::LoadSceneAsync",
    "VireoEngine.Application::SceneExists",
    "VireoEngine.Application::KeepAcrossSceneLoads",
    "VireoEngine.Application::RequestContent",
    "VireoEngine.Application::CallEachMethod",
    nullptr,
};
const void* const kLoggingBindingsFunctions[] = {
    reinterpret_cast<const void*>(&loggingBindingsStreamProgress),
    reinterpret_cast<const void*>(&loggingBindingsCanLoad),
    reinterpret_cast<const void*>(&loggingBindingsSetLogCallback),
    reinterpret_cast<const void*>(&loggingBindingsRuntimeTextA),
    reinterpret_cast<const void*>(&loggingBindingsRuntimeTextB),
    reinterpret_cast<const void*>(&loggingBindingsLoadedSceneName),
    reinterpret_cast<const void*>(&loggingBindingsDataPath),
    reinterpret_cast<const void*>(&loggingBindingsBundledContentPath),
    reinterpret_cast<const void*>(&loggingBindingsTemporaryCachePath),
    reinterpret_cast<const void*>(&loggingBindingsPersistentDataPath),
    reinterpret_cast<const void*>(&loggingBindingsExternalLog),
    reinterpret_cast<const void*>(&loggingBindingsParseVersion),
    reinterpret_cast<const void*>(&loggingBindingsOpenUrl),
    reinterpret_cast<const void*>(&loggingBindingsLoadScene),
    reinterpret_cast<const void*>(&loggingBindingsSceneExists),
    reinterpret_cast<const void*>(&loggingBindingsKeepAcrossSceneLoads),
    reinterpret_cast<const void*>(&loggingBindingsRequestContent),
    reinterpret_cast<const void*>(&loggingBindingsCallEachMethod),
    nullptr,
};
static_assert(sizeof(kLoggingBindingsNames) == sizeof(kLoggingBindingsFunctions));

} // namespace

void registerLoggingBindings() {
    registerBindingTable(kLoggingBindingsNames, kLoggingBindingsFunctions);
}

void resetLoggingBindings() {
    setDiagnosticLogCallback(nullptr, false);
    g_loggingBindingsLogMethod.store(nullptr, std::memory_order_release);
}

} // namespace vireo
