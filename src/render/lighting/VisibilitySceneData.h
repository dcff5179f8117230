#pragma once
// The manager class of this subsystem that fill slots of the manager table. They carry no
// settings yet: the subsystem's own classes extend them as it grows.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

// The precomputed visibility data of the loaded scene: the occlusion data's bytes and the renderers and
// portals it refers to, in data order.
class VisibilitySceneData : public SceneSettingsManager {
public:
    static constexpr int32_t kClassId = 29;
    static constexpr char kClassName[] = "VisibilitySceneData";

    VisibilitySceneData(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    DynamicArray<uint8_t> occlusionBytes;
    DynamicArray<ObjectReference> staticRenderers;
    DynamicArray<ObjectReference> portals;
};

Object* createVisibilitySceneDataObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 29 (its base first when missing).
void registerVisibilitySceneDataClass();

} // namespace vireo
