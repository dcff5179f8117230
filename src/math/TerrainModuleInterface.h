#pragma once
// The interface object that the terrain module publishes through the terrain slot (ModuleInterfaceSlots.h)
// while it is installed. Cameras, the 3D physics, navigation and scripts reach terrains only through it;
// the terrain types stay opaque here.

#include "core/containers/DynamicArray.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class Object;
class PhysicsHeightfield;
class RendererInterface;
struct CenterExtentBox;
class TerrainHeightGrid;
class TerrainRuntime;

class TerrainModuleInterface {
public:
    virtual ~TerrainModuleInterface() = default;
    // The grid's physics heightfield, made on first use; null without a physics module.
    virtual PhysicsHeightfield* getHeightfieldShape(TerrainHeightGrid* grid) = 0;
    virtual int32_t getPhysicsMaterialIndex(TerrainHeightGrid* grid) = 0;
    virtual Vector3& getHeightGridSize(Vector3& out, TerrainHeightGrid* grid) = 0;
    // The height of the terrain data object placed at origin under point; false when object is no terrain
    // data or point lies outside it (height untouched then).
    virtual bool sampleTerrainHeight(Object* object, const Vector3& origin, const Vector3& point,
                                     float& height) = 0;
    // The terrain work of the camera being rendered, before it collects its visible objects.
    virtual void renderTerrainsForCamera(uint32_t cullingMask) = 0;
    // The near trees the camera being rendered draws as meshes (its last terrain work chose them): their
    // draw records, layers and world bounds appended in step, for the camera's own culling.
    virtual void collectTreeDrawEntries(DynamicArray<RendererInterface*>& renderers,
                                        DynamicArray<int32_t>& layers,
                                        DynamicArray<CenterExtentBox>& bounds) = 0;
    virtual void setLightmapIndexOnAll(int32_t index) = 0;
    virtual void addTerrain(TerrainRuntime* runtime) = 0;
    virtual void removeTerrain(TerrainRuntime* runtime) = 0;
    virtual TerrainRuntime* getCurrentTerrain() = 0;
    // The registry, in order of registration; callers copy it before they walk it.
    virtual const DynamicArray<TerrainRuntime*>& getTerrains() = 0;
    virtual void releaseDeviceBuffers() = 0;
    virtual void visitPatchRenderers() = 0;
};

} // namespace vireo
