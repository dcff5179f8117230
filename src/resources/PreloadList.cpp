/*
 * Registers the class under its named-asset base, creates its objects and transfers their object
 * list; the registration callback leads to the class record, which holds the creation function.
 */
#include "resources/PreloadList.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ObjectReferenceTransfers.h"

namespace vireo {

PreloadList::PreloadList(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), objectList(label) {}

template <typename Kind> void PreloadList::transfer(Kind& kind) {
    // The base fields go first because they come first in the stored order; swapping the two calls
    // would misread existing data.
    NamedAsset::transfer(kind);
    transferObjectReferenceList(kind, objectList, kPreloadListObjectsFieldName, kPreloadListElementTypeName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PreloadList, PreloadList::kClassName);

Object* createPreloadListObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PreloadList, label, label, mode);
}

void registerPreloadListClass() {
    // The record added below names the base by its id, so the base is registered first, but not a
    // second time.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(PreloadList::kClassId, NamedAsset::kClassId, PreloadList::kClassName,
                   static_cast<int32_t>(sizeof(PreloadList)), createPreloadListObject, false);
}

void registerPreloadListClassCallbacks() {
    registerClassCallbacks(PreloadList::kClassId, registerPreloadListClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
