// Script objects made by class name, built-in resources looked up by type and name, a coroutine handle
// released by the script, the graphics device's texts, the machine's operating system and processor, an
// engine object's instance id, layer names, objects registered under resource paths (loaded in the
// background, found by path and type, or all of a folder), an empty background operation, an object
// destroyed at once, and the empty string list. All calls are static.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/jobs/LoadRequest.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringHelpers.h"
#include "gfx/device/GraphicsCaps.h"
#include "resources/BackgroundLoader.h"
#include "resources/BuiltinResources.h"
#include "resources/ResourceNameTable.h"
#include "resources/SceneLoadOperation.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/ScriptQueries.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/Entity.h"
#include "world/entities/NameTables.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace vireo {

// The managed class of a background load of a resource path: after the native request, the path and the
// type exactly as the script passed them.
inline constexpr char kPathLoadRequestClassName[] = "PathLoadRequest";
inline constexpr const char* kPathLoadRequestFieldNames[] = {"path", "requestedType"};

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

// A new managed object of the engine's class of that name whose first field holds the request (the handle
// keeps the request's one reference); null, with the request released, when the class is missing.
ManagedObject* resourceBindingOperationHandle(const char* className, LoadRequest* request) {
    ManagedClass* handleClass =
        findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, className);
    ManagedObject* handle = handleClass != nullptr ? newManagedObject(handleClass) : nullptr;
    if (handle == nullptr) {
        request->release();
        return nullptr;
    }
    std::memcpy(reinterpret_cast<char*>(handle) + kManagedObjectHeaderSize, &request, sizeof(request));
    return handle;
}

// Queues a background load of the objects registered under the path; the handle holds the request, the
// path and the type as passed.
ManagedObject* resourceBindingLoadPathAsync(ManagedString* path, ManagedObject* type) {
    String text;
    managedStringToString(text, path);
    ManagedObject* handle =
        resourceBindingOperationHandle(kPathLoadRequestClassName, queueLoadOfPath(text.view()));
    if (handle == nullptr) {
        return nullptr;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedClass* handleClass = managedObjectClass(handle);
    ManagedObject* values[] = {reinterpret_cast<ManagedObject*>(path), type};
    for (size_t i = 0; i < std::size(values); ++i) {
        if (ManagedField* field = api.findFieldByName(handleClass, kPathLoadRequestFieldNames[i])) {
            api.writeBarrierSetField(handle, reinterpret_cast<char*>(handle) + managedFieldOffset(field),
                                     values[i]);
        }
    }
    return handle;
}

// A background operation with no work of its own, queued on the loader.
ManagedObject* resourceBindingEmptyOperation() {
    LoadRequest* request = new LoadRequest();
    getBackgroundLoader()->enqueue(request);
    return resourceBindingOperationHandle(kBackgroundOperationClassName, request);
}

// What an entry of the resource path table gives for the type: the object's wrapper when its class is the
// type or derives from it, else (for an entity) its component of the type; null when neither. The object
// is recorded as loaded through the table whether it matches or not.
ScriptWrapper* resourceBindingMatchEntry(ResourceNameTable& table, int32_t instanceId, ManagedClass* type,
                                         ManagedObject* typeObject) {
    if (instanceId == 0) {
        return nullptr;
    }
    Object* object = findObjectByInstanceId(instanceId);
    if (object == nullptr) {
        object = loadPersistentObject(instanceId);
    }
    if (object == nullptr) {
        return nullptr;
    }
    table.recordLoaded(object->getInstanceId());
    ScriptWrapper* wrapper = getOrCreateScriptWrapper(object);
    if (wrapper == nullptr) {
        return nullptr;
    }
    ManagedClass* actual = managedObjectClass(asManagedObject(wrapper));
    if (type != nullptr && (actual == type || isManagedSubclassOf(actual, type))) {
        return wrapper;
    }
    if (isDerivedFrom(object->getClassId(), Entity::kClassId)) {
        return getComponentOfType(static_cast<Entity*>(object), typeObject);
    }
    return nullptr;
}

// The first object registered under exactly the path (letter case not counting) that is of the type, or
// an entity's component of the type; null when none is.
ManagedObject* resourceBindingLoadAtPath(ManagedString* path, ManagedObject* typeObject) {
    requireNonNullArgument(typeObject);
    ResourceNameTable* table = getResourceNameTable();
    if (table == nullptr) {
        return nullptr;
    }
    String text;
    managedStringToString(text, path);
    const String lowered = toLowerAscii(text.view());
    ManagedClass* type = classFromTypeObject(typeObject);
    const ResourceNameTable::NameRange range = table->findRange(lowered.view());
    for (auto it = range.first; it != range.second; ++it) {
        if (ScriptWrapper* match =
                resourceBindingMatchEntry(*table, it->second.instanceId, type, typeObject)) {
            return asManagedObject(match);
        }
    }
    return nullptr;
}

// Every match of the type among the objects registered in the folder, in the table's path order, as an
// array of engine objects.
ManagedArray* resourceBindingLoadAllInFolder(ManagedString* path, ManagedObject* typeObject) {
    requireNonNullArgument(typeObject);
    String text;
    managedStringToString(text, path);
    const String lowered = toLowerAscii(text.view());
    ManagedClass* type = classFromTypeObject(typeObject);
    DynamicArray<int32_t> ids(kMemLabelTemp);
    if (ResourceNameTable* table = getResourceNameTable()) {
        const ResourceNameTable::NameRange range = table->allEntries();
        for (auto it = range.first; it != range.second; ++it) {
            if (!isPathUnderFolder(it->first.view(), lowered.view())) {
                continue;
            }
            if (ScriptWrapper* match =
                    resourceBindingMatchEntry(*table, it->second.instanceId, type, typeObject)) {
                ids.pushBack(getScriptWrapperInstanceId(match));
            }
        }
    }
    ManagedClass* elementClass = getCachedScriptClass(kObjectClassId);
    if (elementClass == nullptr) {
        return nullptr;
    }
    ManagedArray* array = newManagedArray(elementClass, static_cast<int32_t>(sizeof(void*)), ids.size());
    if (array != nullptr) {
        fillWrapperArrayFromIds(array, ids.data(), static_cast<uint32_t>(ids.size()), 0);
    }
    return array;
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
    "VireoEngine.ScriptObjects::DestroyNow",           "VireoEngine.ScriptObjects::LoadPathAsync",
    "VireoEngine.ScriptObjects::EmptyOperation",       "VireoEngine.ScriptObjects::LoadAtPath",
    "VireoEngine.ScriptObjects::LoadAllInFolder",      nullptr,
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
    reinterpret_cast<const void*>(&resourceBindingLoadPathAsync),
    reinterpret_cast<const void*>(&resourceBindingEmptyOperation),
    reinterpret_cast<const void*>(&resourceBindingLoadAtPath),
    reinterpret_cast<const void*>(&resourceBindingLoadAllInFolder),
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
