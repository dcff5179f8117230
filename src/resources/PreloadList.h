#pragma once
// PreloadList (class 150): a stored asset that names a group of objects which the background loader loads
// together, for example everything a scene's package needs before the scene's own objects.
//
// Stored order: the named-asset fields, then the object list, a vector of references (a 32-bit count,
// then each reference in its stored two-word form).

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

// The stored field of the object list and the type name of its elements.
inline constexpr char kPreloadListObjectsFieldName[] = "objectList";
inline constexpr char kPreloadListElementTypeName[] = "Link<Object>";

class PreloadList : public NamedAsset {
public:
    static constexpr int32_t kClassId = 150;
    static constexpr char kClassName[] = "PreloadList";

    PreloadList(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The objects to load, by instance id.
    DynamicArray<ObjectReference> objectList;
};

static_assert(sizeof(PreloadList::kClassName) - 1 == 11, "the class name has 11 characters");

Object* createPreloadListObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 150 (and its named-asset base first when it is missing).
void registerPreloadListClass();
void registerPreloadListClassCallbacks();

} // namespace vireo
