#pragma once
// TerrainModuleService: the terrain module's one process-wide object behind TerrainModuleInterface. It keeps
// the registry of live terrains (in order of registration), the current terrain (the one added last and not
// removed since), and runs the terrain work of every camera render: each visible terrain's pending changes
// and camera entry, its level choice, the neighbour links between the visible terrains' renderers, the
// crack fixes across their borders and the queued patch draws. It does not own the records.
//
// installTerrainModuleService and uninstallTerrainModuleService (the terrain data class's initialise and
// clean-up callbacks) create and destroy it, set the interface slot and make and release the patch index
// cache.

#include "core/containers/DynamicArray.h"
#include "math/TerrainModuleInterface.h"

namespace vireo {

class PatchLodRenderer;

class TerrainModuleService : public TerrainModuleInterface {
public:
    TerrainModuleService();
    ~TerrainModuleService() override;

    PhysicsHeightfield* getHeightfieldShape(TerrainHeightGrid* grid) override;
    int32_t getPhysicsMaterialIndex(TerrainHeightGrid* grid) override;
    Vector3& getHeightGridSize(Vector3& out, TerrainHeightGrid* grid) override;
    bool sampleTerrainHeight(Object* object, const Vector3& origin, const Vector3& point,
                             float& height) override;
    void renderTerrainsForCamera(uint32_t cullingMask) override;
    void collectTreeDrawEntries(DynamicArray<RendererInterface*>& renderers, DynamicArray<int32_t>& layers,
                                DynamicArray<CenterExtentBox>& bounds) override;
    void setLightmapIndexOnAll(int32_t index) override;
    void addTerrain(TerrainRuntime* runtime) override;
    void removeTerrain(TerrainRuntime* runtime) override;
    TerrainRuntime* getCurrentTerrain() override { return currentTerrain; }
    const DynamicArray<TerrainRuntime*>& getTerrains() override { return terrains; }
    void releaseDeviceBuffers() override;
    void visitPatchRenderers() override {}

    // A record being destroyed: out of the registry and the visible list (the record itself clears the
    // neighbour links of every live record).
    void forgetTerrain(TerrainRuntime* runtime);
    // A patch renderer being destroyed: out of every other renderer's neighbour links, in every live
    // record.
    void forgetPatchRenderer(const PatchLodRenderer* renderer);

    DynamicArray<TerrainRuntime*> visibleTerrains;
    DynamicArray<TerrainRuntime*> terrains;
    TerrainRuntime* currentTerrain = nullptr;
};

// The installed service, or null.
TerrainModuleService* getTerrainModuleService();
void installTerrainModuleService();
void uninstallTerrainModuleService();

} // namespace vireo
