#pragma once
// VisibilitySceneData (manager slot 17): the scene-settings object that carries a scene's precomputed
// visibility data -- the occlusion data's bytes and the renderers and portals it refers to, in data order --
// and the live occlusion data built from those bytes. The renderer scene takes the live data when it
// rebuilds its static slots (RendererScene::rebuild).

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

struct VisibilityData;

class VisibilitySceneData : public SceneSettingsManager {
public:
    static constexpr int32_t kClassId = 29;
    static constexpr char kClassName[] = "VisibilitySceneData";

    VisibilitySceneData(MemoryLabel label, ObjectCreationMode mode);
    // Invalidates the renderer scene when it uses this object's data; frees the live data.
    ~VisibilitySceneData() override;
    int32_t getClassId() const override { return kClassId; }
    // A loaded object invalidates the renderer scene (its static slots are rebuilt before the next camera).
    void awake(int32_t mode) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Replaces the live data with one built from occlusionBytes; data that does not load or fails the check
    // is dropped with a report (no live data then). Reading a stored object does this.
    void rebuildOcclusionData();
    const VisibilityData* getOcclusionData() const { return occlusionData; }

    DynamicArray<uint8_t> occlusionBytes;
    DynamicArray<ObjectReference> staticRenderers;
    DynamicArray<ObjectReference> portals;

private:
    void releaseOcclusionData();

    VisibilityData* occlusionData = nullptr;
};

// The object in manager slot 17, or null.
VisibilitySceneData* getVisibilitySceneData();

Object* createVisibilitySceneDataObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 29 (its base first when missing).
void registerVisibilitySceneDataClass();

} // namespace vireo
