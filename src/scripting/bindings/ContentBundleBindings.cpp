// Content bundles as scripts reach them: loading from a byte array (at once or in the background) or from
// a file, the bundle of a finished background load, and the bundle's main asset, its named assets, every
// asset of a type and its unloading.

#include "core/containers/String.h"
#include "core/jobs/LoadRequest.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/ObjectReference.h"
#include "core/strings/StringHelpers.h"
#include "resources/ContentBundle.h"
#include "resources/ContentBundleLoading.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

#include <cstdint>
#include <cstring>
#include <iterator>

namespace vireo {

// The managed class whose objects stand for a background bundle load; its first field holds the native
// operation, which the object keeps a reference to until it is finalized.
inline constexpr char kContentBundleLoadNamespace[] = "VireoEngine";
inline constexpr char kContentBundleLoadClassName[] = "ContentBundleLoad";
// The managed class of a background asset request: after the native request, the bundle's wrapper, the
// asset name and the requested type, as the script passed them.
inline constexpr char kContentBundleAssetRequestClassName[] = "AssetLoadRequest";
inline constexpr const char* kContentBundleAssetRequestFieldNames[] = {"bundle", "assetName", "assetType"};

namespace {

ContentBundle* contentBundleBindingsReceiver(ManagedObject* self) {
    return resolveBindingReceiver<ContentBundle>(self);
}

// The array's bytes in place: element 0 with element size 1 and the array's length.
const uint8_t* contentBundleBindingsBytes(ManagedArray* data) {
    return reinterpret_cast<const uint8_t*>(managedArrayElementAddress(data, 0, 1));
}

ContentBundleAsyncLoad* contentBundleBindingsOperation(ManagedObject* handle) {
    if (handle == nullptr) {
        raiseNullReferenceError();
    }
    ContentBundleAsyncLoad* operation = nullptr;
    std::memcpy(&operation, reinterpret_cast<const char*>(handle) + kManagedObjectHeaderSize,
                sizeof(operation));
    if (operation == nullptr) {
        raiseNullReferenceError();
    }
    return operation;
}

ManagedClass* contentBundleBindingsEngineClass(const char* name) {
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    ManagedImage* image = holder != nullptr ? holder->engineScriptImage() : nullptr;
    return image != nullptr ? findManagedClassInImage(image, kContentBundleLoadNamespace, name) : nullptr;
}

ManagedClass* contentBundleLoadClass() {
    return contentBundleBindingsEngineClass(kContentBundleLoadClassName);
}

// Hands out the asset when it is of the engine class the managed type stands for (or derives from it).
Object* contentBundleBindingsMatchType(Object* asset, void* context) {
    const int32_t classId = *static_cast<const int32_t*>(context);
    return asset != nullptr && classId >= 0 && isDerivedFrom(asset->getClassId(), classId) ? asset : nullptr;
}

int32_t contentBundleBindingsTypeClassId(ManagedObject* type) {
    ManagedClass* managedClass = classFromTypeObject(type);
    return managedClass != nullptr ? classifyManagedClass(managedClass) : -1;
}

ManagedObject* contentBundleBindingsLoadFromMemory(ManagedArray* data) {
    if (data == nullptr) {
        return nullptr;
    }
    return bindingWrapperResult(
        loadContentBundleFromMemory(contentBundleBindingsBytes(data), managedArrayLength(data), true));
}

void contentBundleBindingsSkipValidation(ManagedObject* handle) {
    contentBundleBindingsOperation(handle)->validate = false;
}

ManagedObject* contentBundleBindingsLoadFromMemoryAsync(ManagedArray* data) {
    if (data == nullptr) {
        return nullptr;
    }
    ManagedClass* handleClass = contentBundleLoadClass();
    ManagedObject* handle = handleClass != nullptr ? newManagedObject(handleClass) : nullptr;
    if (handle == nullptr) {
        return nullptr;
    }
    // The operation starts with the one reference that the handle keeps.
    ContentBundleAsyncLoad* operation =
        new ContentBundleAsyncLoad(contentBundleBindingsBytes(data), managedArrayLength(data));
    std::memcpy(reinterpret_cast<char*>(handle) + kManagedObjectHeaderSize, &operation, sizeof(operation));
    return handle;
}

ManagedObject* contentBundleBindingsLoadFromFile(ManagedString* path, uint32_t offset) {
    String text;
    managedStringToString(text, path);
    return bindingWrapperResult(loadContentBundleFromFile(text.view(), offset));
}

ManagedObject* contentBundleBindingsLoadedBundle(ManagedObject* handle) {
    const int32_t bundleId = contentBundleBindingsOperation(handle)->bundleId.load();
    if (bundleId == 0) {
        return nullptr;
    }
    return bindingWrapperResult(ObjectReference::resolve(bundleId));
}

ManagedObject* contentBundleBindingsMainAsset(ManagedObject* self) {
    return bindingWrapperResult(contentBundleBindingsReceiver(self)->mainAssetObject());
}

uint8_t contentBundleBindingsContains(ManagedObject* self, ManagedString* name) {
    ContentBundle* bundle = contentBundleBindingsReceiver(self);
    String text;
    managedStringToString(text, name);
    const String lowered = toLowerAscii(text.view());
    const ContentBundle::Range range = bundle->findContainerRange(lowered.view());
    return bindingBoolResult(range.first != range.second);
}

ManagedObject* contentBundleBindingsLoadAsset(ManagedObject* self, ManagedString* name, ManagedObject* type) {
    requireNonNullArgument(type);
    ContentBundle* bundle = contentBundleBindingsReceiver(self);
    int32_t classId = contentBundleBindingsTypeClassId(type);
    String text;
    managedStringToString(text, name);
    return bindingWrapperResult(
        bundle->loadFirstAssetOfType(text.view(), contentBundleBindingsMatchType, &classId));
}

ManagedObject* contentBundleBindingsLoadAssetAsync(ManagedObject* self, ManagedString* name,
                                                   ManagedObject* type) {
    ContentBundle* bundle = contentBundleBindingsReceiver(self);
    ManagedClass* requestClass = contentBundleBindingsEngineClass(kContentBundleAssetRequestClassName);
    ManagedObject* handle = requestClass != nullptr ? newManagedObject(requestClass) : nullptr;
    if (handle == nullptr) {
        return nullptr;
    }
    String text;
    managedStringToString(text, name);
    // The handle keeps the one reference the request starts with.
    LoadRequest* request = bundle->loadAssetAsync(text.view());
    std::memcpy(reinterpret_cast<char*>(handle) + kManagedObjectHeaderSize, &request, sizeof(request));
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedObject* values[] = {bindingWrapperResult(bundle), reinterpret_cast<ManagedObject*>(name), type};
    for (size_t i = 0; i < std::size(values); ++i) {
        if (ManagedField* field =
                api.findFieldByName(requestClass, kContentBundleAssetRequestFieldNames[i])) {
            api.writeBarrierSetField(handle, reinterpret_cast<char*>(handle) + managedFieldOffset(field),
                                     values[i]);
        }
    }
    return handle;
}

ManagedArray* contentBundleBindingsLoadAll(ManagedObject* self, ManagedObject* type) {
    requireNonNullArgument(type);
    ContentBundle* bundle = contentBundleBindingsReceiver(self);
    int32_t classId = contentBundleBindingsTypeClassId(type);
    DynamicArray<Object*> objects(kMemLabelTemp);
    bundle->loadAllAssetsOfType(contentBundleBindingsMatchType, &classId, objects);
    return newWrapperArray(kObjectClassId, objects);
}

void contentBundleBindingsUnload(ManagedObject* self, uint32_t unloadAllObjects) {
    unloadContentBundleObject(contentBundleBindingsReceiver(self), bindingBoolArgument(unloadAllObjects));
}

// One row a line, in step with the functions below.
// clang-format off
const char* const kContentBundleBindingsNames[] = {
    "VireoEngine.BundleAsset::FromBytesNow",
    "VireoEngine.ContentBundleLoad::SkipValidation",
    "VireoEngine.BundleAsset::FromBytes",
    "VireoEngine.BundleAsset::FromFile",
    "VireoEngine.ContentBundleLoad::get_Bundle",
    "VireoEngine.BundleAsset::get_MainAsset",
    "VireoEngine.BundleAsset::Contains",
    "VireoEngine.BundleAsset::Load",
    "VireoEngine.BundleAsset::LoadAsync",
    "VireoEngine.BundleAsset::LoadAll",
    "VireoEngine.BundleAsset::Unload",
    nullptr,
};
// clang-format on
const void* const kContentBundleBindingsFunctions[] = {
    reinterpret_cast<const void*>(&contentBundleBindingsLoadFromMemory),
    reinterpret_cast<const void*>(&contentBundleBindingsSkipValidation),
    reinterpret_cast<const void*>(&contentBundleBindingsLoadFromMemoryAsync),
    reinterpret_cast<const void*>(&contentBundleBindingsLoadFromFile),
    reinterpret_cast<const void*>(&contentBundleBindingsLoadedBundle),
    reinterpret_cast<const void*>(&contentBundleBindingsMainAsset),
    reinterpret_cast<const void*>(&contentBundleBindingsContains),
    reinterpret_cast<const void*>(&contentBundleBindingsLoadAsset),
    reinterpret_cast<const void*>(&contentBundleBindingsLoadAssetAsync),
    reinterpret_cast<const void*>(&contentBundleBindingsLoadAll),
    reinterpret_cast<const void*>(&contentBundleBindingsUnload),
    nullptr,
};
static_assert(sizeof(kContentBundleBindingsNames) == sizeof(kContentBundleBindingsFunctions));

} // namespace

void registerAssetBindings() {
    registerBindingTable(kContentBundleBindingsNames, kContentBundleBindingsFunctions);
}

} // namespace vireo
