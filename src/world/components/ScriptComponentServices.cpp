#include "world/components/ScriptComponentServices.h"

#include "core/objects/ClassRegistry.h"
#include "world/entities/Component.h"

namespace vireo {

namespace {

ScriptComponentServices g_scriptComponentServices = {};

} // namespace

void setScriptComponentServices(const ScriptComponentServices* services) {
    g_scriptComponentServices = services != nullptr ? *services : ScriptComponentServices{};
}

const ScriptComponentServices& getScriptComponentServices() {
    return g_scriptComponentServices;
}

ManagedClass* scriptComponentClass(Component* component) {
    const auto function = g_scriptComponentServices.componentClass;
    return function != nullptr && component != nullptr ? function(component) : nullptr;
}

bool isScriptComponentDestroyForbidden(Component* component) {
    const auto function = g_scriptComponentServices.isDestroyForbidden;
    return function != nullptr && component != nullptr && function(component);
}

void setScriptComponentScript(Component* component, ScriptAsset* asset, ManagedClass* managedClass) {
    const auto function = g_scriptComponentServices.setScript;
    if (function != nullptr && component != nullptr) {
        function(component, asset, managedClass);
    }
}

ScriptAsset* findScriptAssetForManagedClass(ManagedClass* managedClass) {
    const auto function = g_scriptComponentServices.findScriptAssetForClass;
    return function != nullptr && managedClass != nullptr ? function(managedClass) : nullptr;
}

ScriptAsset* findScriptAssetByClassName(const char* className) {
    const auto function = g_scriptComponentServices.findScriptAssetByName;
    return function != nullptr && className != nullptr ? function(className) : nullptr;
}

ManagedClass* getScriptAssetClass(ScriptAsset* asset) {
    const auto function = g_scriptComponentServices.scriptAssetClass;
    return function != nullptr && asset != nullptr ? function(asset) : nullptr;
}

const char* getScriptAssetClassName(ScriptAsset* asset) {
    const auto function = g_scriptComponentServices.scriptAssetClassName;
    const char* name = function != nullptr && asset != nullptr ? function(asset) : nullptr;
    return name != nullptr ? name : "";
}

int32_t getScriptAssetLoadState(ScriptAsset* asset) {
    const auto function = g_scriptComponentServices.scriptAssetLoadState;
    return function != nullptr && asset != nullptr ? function(asset) : kScriptOtherProblem;
}

bool requiredScriptTypesOf(ManagedClass* managedClass, DynamicArray<ManagedClass*>& out) {
    const auto function = g_scriptComponentServices.getRequiredTypes;
    return function != nullptr && managedClass != nullptr && function(managedClass, out);
}

ManagedClass* getSingleInstanceScriptType(ManagedClass* managedClass) {
    const auto function = g_scriptComponentServices.getSingleInstanceType;
    return function != nullptr && managedClass != nullptr ? function(managedClass) : nullptr;
}

bool isManagedClassDerivedFrom(ManagedClass* managedClass, ManagedClass* base) {
    if (managedClass == nullptr || base == nullptr) {
        return false;
    }
    if (managedClass == base) {
        return true;
    }
    const auto function = g_scriptComponentServices.isSubclassOf;
    return function != nullptr && function(managedClass, base);
}

const char* getManagedClassName(ManagedClass* managedClass) {
    const auto function = g_scriptComponentServices.className;
    const char* name = function != nullptr && managedClass != nullptr ? function(managedClass) : nullptr;
    return name != nullptr ? name : "";
}

const char* getManagedClassNamespace(ManagedClass* managedClass) {
    const auto function = g_scriptComponentServices.classNamespace;
    const char* text = function != nullptr && managedClass != nullptr ? function(managedClass) : nullptr;
    return text != nullptr ? text : "";
}

ManagedClass* cachedScriptClassForClassId(int32_t classId) {
    const auto function = g_scriptComponentServices.cachedClassForClassId;
    return function != nullptr ? function(classId) : nullptr;
}

void raiseScriptArgumentError(const char* text) {
    const auto function = g_scriptComponentServices.raiseArgumentError;
    if (function != nullptr) {
        function(text);
    }
}

bool isScriptComponent(const Component* component) {
    return component != nullptr && isDerivedFrom(component->getClassIdBits(), kScriptComponentClassId);
}

ManagedClass* managedClassForRequirements(Component* component) {
    if (component == nullptr) {
        return nullptr;
    }
    if (isScriptComponent(component)) {
        return scriptComponentClass(component);
    }
    return cachedScriptClassForClassId(component->getClassIdBits());
}

} // namespace vireo
