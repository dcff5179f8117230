// Script objects made by class name, built-in resources looked up by type and name, a coroutine handle
// released by the script, the graphics device's texts, the machine's operating system and processor, an
// engine object's instance id, layer names, an object destroyed at once, and the empty string list. All calls
// are static.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/GraphicsCaps.h"
#include "resources/BuiltinResources.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/NameTables.h"

#include <string_view>

namespace vireo {

namespace {

// A new script component of the named script-object class that belongs to no entity; null (with a report)
// when no script class has the name or the class is not one that lives without an entity.
ManagedObject* resourceBindingCreateScriptObject(ManagedString* className) {
    String name;
    managedStringToString(name, className);
    return asManagedObject(createScriptComponentByClassName(name.c_str()));
}

// The built-in resource of the type's engine class with that name, when its wrapper is of the type (or
// derives from it); null otherwise. A null type and an empty name raise.
ManagedObject* resourceBindingFindBuiltin(ManagedObject* typeObject, ManagedString* resourceName) {
    requireNonNullArgument(typeObject);
    String name;
    managedStringToString(name, resourceName);
    if (name.empty()) {
        raiseArgumentError("A built-in resource needs a name");
    }
    ManagedClass* requested = classFromTypeObject(typeObject);
    const BuiltinResourceIndex* index = getBuiltinResourceIndex();
    if (requested == nullptr || index == nullptr) {
        return nullptr;
    }
    const int32_t classId = classifyManagedClass(requested);
    if (classId < 0) {
        return nullptr;
    }
    Object* resource = index->find(classId, std::string_view(name.c_str(), name.size()));
    ScriptWrapper* wrapper = resource != nullptr ? getOrCreateScriptWrapper(resource) : nullptr;
    if (wrapper == nullptr) {
        return nullptr;
    }
    ManagedClass* actual = managedObjectClass(asManagedObject(wrapper));
    return actual == requested || isManagedSubclassOf(actual, requested) ? asManagedObject(wrapper) : nullptr;
}

// Lets go of the handle's hold on its coroutine record. The handle forgets the record, so that its
// finalizer, which releases the same hold, finds nothing left to release.
void resourceBindingReleaseCoroutine(ManagedObject* handle) {
    ScriptCoroutine* record = getWrappedRecord<ScriptCoroutine>(handle);
    if (record == nullptr) {
        return;
    }
    setWrappedRecord<ScriptCoroutine>(handle, nullptr);
    ScriptCoroutine::releaseManagedObject(record);
}

ManagedString* resourceBindingDeviceName() {
    return newManagedString(getGraphicsCaps().rendererName.c_str());
}

ManagedString* resourceBindingDeviceVendor() {
    return newManagedString(getGraphicsCaps().vendorName.c_str());
}

ManagedString* resourceBindingDeviceVersion() {
    return newManagedString(getGraphicsCaps().versionText.c_str());
}

// The machine's operating system and processor, as the shell describes them.
ManagedString* resourceBindingOperatingSystem() {
    return newManagedString(getShellBindingServices().operatingSystemText().c_str());
}

ManagedString* resourceBindingProcessorName() {
    return newManagedString(getShellBindingServices().processorName().c_str());
}

// The instance id of the engine object the script's object stands for (0 for null).
int32_t resourceBindingInstanceIdOf(ManagedObject* object) {
    return getScriptWrapperInstanceId(asScriptWrapper(object));
}

// Layers 0 to 31 by number; any other number, taken as unsigned, is reported and gives the empty string.
ManagedString* resourceBindingLayerName(int32_t layer) {
    const String& name = getLayerName(static_cast<uint32_t>(layer));
    return newManagedStringUtf8(name.c_str(), static_cast<uint32_t>(name.size()));
}

// The layer of a name, -1 when no layer has it.
int32_t resourceBindingLayerOfName(ManagedString* managedName) {
    String name;
    managedStringToString(name, managedName);
    return findLayerIndex(name);
}

// Destroys the engine object at once (any engine object; null or a dead one does nothing).
void resourceBindingDestroyNow(ManagedObject* object) {
    if (Object* target = resolveBindingArgument(object, kObjectClassId)) {
        destroyObjectImmediately(target, false);
    }
}

// Writes 0 and the empty string into the script's variables; the number is not read.
void resourceBindingWriteNothing(int32_t, double* value, ManagedString** text) {
    *value = 0.0;
    *text = newManagedString("");
}

ManagedArray* resourceBindingEmptyStringList() {
    return stringVectorToManagedArray(StringVector());
}

const char* const kResourceBindingsNames[] = {
    "VireoEngine.ScriptObjects::CreateByClassName",    "VireoEngine.ScriptObjects::GetBuiltinResource",
    "VireoEngine.ScriptObjects::ReleaseCoroutine",     "VireoEngine.ScriptObjects::GraphicsDeviceName",
    "VireoEngine.ScriptObjects::GraphicsDeviceVendor", "VireoEngine.ScriptObjects::GraphicsDeviceVersion",
    "VireoEngine.ScriptObjects::InstanceIdOf",         "VireoEngine.ScriptObjects::LayerName",
    "VireoEngine.ScriptObjects::LayerOfName",          "VireoEngine.ScriptObjects::WriteNothing",
    "VireoEngine.ScriptObjects::OperatingSystem",      "VireoEngine.ScriptObjects::ProcessorName",
    "VireoEngine.ScriptObjects::DestroyNow",           nullptr,
};
const void* const kResourceBindingsFunctions[] = {
    reinterpret_cast<const void*>(&resourceBindingCreateScriptObject),
    reinterpret_cast<const void*>(&resourceBindingFindBuiltin),
    reinterpret_cast<const void*>(&resourceBindingReleaseCoroutine),
    reinterpret_cast<const void*>(&resourceBindingDeviceName),
    reinterpret_cast<const void*>(&resourceBindingDeviceVendor),
    reinterpret_cast<const void*>(&resourceBindingDeviceVersion),
    reinterpret_cast<const void*>(&resourceBindingInstanceIdOf),
    reinterpret_cast<const void*>(&resourceBindingLayerName),
    reinterpret_cast<const void*>(&resourceBindingLayerOfName),
    reinterpret_cast<const void*>(&resourceBindingWriteNothing),
    reinterpret_cast<const void*>(&resourceBindingOperatingSystem),
    reinterpret_cast<const void*>(&resourceBindingProcessorName),
    reinterpret_cast<const void*>(&resourceBindingDestroyNow),
    nullptr,
};
static_assert(sizeof(kResourceBindingsNames) == sizeof(kResourceBindingsFunctions));

const char* const kStringListBindingsNames[] = {
    "VireoEngine.ScriptObjects::EmptyStringList",
    nullptr,
};
const void* const kStringListBindingsFunctions[] = {
    reinterpret_cast<const void*>(&resourceBindingEmptyStringList),
    nullptr,
};
static_assert(sizeof(kStringListBindingsNames) == sizeof(kStringListBindingsFunctions));

} // namespace

void registerObjectBindings() {
    registerBindingTable(kResourceBindingsNames, kResourceBindingsFunctions);
}

void registerStringListBindings() {
    registerBindingTable(kStringListBindingsNames, kStringListBindingsFunctions);
}

} // namespace vireo
