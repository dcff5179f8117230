/*
 * Keeps the list of registered terrains, answers height and physics queries on terrain data, and
 * drives the drawing of the terrains for one camera. Drawing takes four loops, because patch
 * levels of neighbouring terrains have to meet at shared edges: terrains first choose levels, then
 * renderers are linked, then cracks are fixed, and only then is anything drawn. The lists hold
 * plain pointers that the service does not own, so a runtime has to leave them before it is
 * destroyed. The install and uninstall functions pair the single service with the shared patch
 * index cache.
 */
#include "terrain/render/TerrainModuleService.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/shaders/Material.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/Camera.h"
#include "render/lighting/Light.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"
#include "terrain/render/PatchIndexLists.h"
#include "terrain/render/PatchLodRenderer.h"
#include "terrain/render/TerrainDetailView.h"
#include "terrain/render/TerrainPatchDrawItem.h"
#include "terrain/render/TerrainRuntime.h"
#include "terrain/render/TerrainTreeView.h"

#include <algorithm>
#include <limits>

namespace vireo {

namespace {

// The distance given to the level choice when only patches are drawn: every patch counts as near.
constexpr float kTerrainUnboundedDistance = std::numeric_limits<float>::max();

// Null before installTerrainModuleService and again after uninstallTerrainModuleService, so
// getTerrainModuleService can return null.
TerrainModuleService* g_terrainModuleService = nullptr;

// After an erase k stays put, because the next element has moved into that slot; advancing would
// skip it. With firstOnly false the whole list is searched, so duplicates go too.
void terrainListRemove(DynamicArray<TerrainRuntime*>& list, const TerrainRuntime* runtime, bool firstOnly) {
    for (size_t k = 0; k < list.size();) {
        if (list[k] == runtime) {
            list.erase(k);
            if (firstOnly) {
                return;
            }
        } else {
            ++k;
        }
    }
}

// A null result stands for an edge without a neighbour: either no terrain is set there or it has
// no renderer for the current camera.
PatchLodRenderer* terrainNeighbourRenderer(TerrainRuntime* neighbour) {
    return neighbour != nullptr ? neighbour->findPatchRendererForCurrentCamera() : nullptr;
}

} // namespace

TerrainModuleService::TerrainModuleService()
    : visibleTerrains(kMemLabelTerrainListNodes), terrains(kMemLabelTerrainListNodes) {}

TerrainModuleService::~TerrainModuleService() = default;

// This and the two queries below accept a null grid and answer with null, index 0 or a zero size.
PhysicsHeightfield* TerrainModuleService::getHeightfieldShape(TerrainHeightGrid* grid) {
    return grid != nullptr ? grid->getPhysicsHeightfield() : nullptr;
}

int32_t TerrainModuleService::getPhysicsMaterialIndex(TerrainHeightGrid* grid) {
    return grid != nullptr ? grid->getPhysicsMaterialIndex() : 0;
}

Vector3& TerrainModuleService::getHeightGridSize(Vector3& out, TerrainHeightGrid* grid) {
    out = grid != nullptr ? grid->getWorldSize() : Vector3{0.0f, 0.0f, 0.0f};
    return out;
}

// Turns the world point into a 0..1 position on the terrain and returns a world height. With
// origin.x 100 and size.x 500, a point at x 350 gives u = 0.5. On false, height is left untouched:
// the object is no terrain data, the grid is empty, or the point lies outside. Points exactly on
// the border count as inside.
bool TerrainModuleService::sampleTerrainHeight(Object* object, const Vector3& origin, const Vector3& point,
                                               float& height) {
    if (object == nullptr || !isDerivedFrom(object->getClassIdBits(), TerrainDataAsset::kClassId)) {
        return false;
    }
    const TerrainHeightGrid& grid = static_cast<TerrainDataAsset*>(object)->heightGrid;
    if (grid.isEmpty()) {
        return false;
    }
    const Vector3 size = grid.getWorldSize();
    const float inverseX = 1.0f / size.x;
    const float inverseZ = 1.0f / size.z;
    const float u = (point.x - origin.x) * inverseX;
    const float v = (point.z - origin.z) * inverseZ;
    // NaN fails the inclusive range as well.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) {
        return false;
    }
    height = grid.getInterpolatedHeight(u, v) + origin.y;
    return true;
}

// Adding a terrain twice leaves one list entry, but each call makes it the current terrain.
void TerrainModuleService::addTerrain(TerrainRuntime* runtime) {
    if (std::find(terrains.begin(), terrains.end(), runtime) == terrains.end()) {
        terrains.pushBack(runtime);
    }
    currentTerrain = runtime;
}

// Stopping at the first match is enough, since addTerrain inserts no duplicates. visibleTerrains
// is not touched here; forgetTerrain clears that list as well.
void TerrainModuleService::removeTerrain(TerrainRuntime* runtime) {
    terrainListRemove(terrains, runtime, true);
    if (currentTerrain == runtime) {
        currentTerrain = nullptr;
    }
}

// After this neither list nor currentTerrain holds the pointer, whatever duplicates there were.
void TerrainModuleService::forgetTerrain(TerrainRuntime* runtime) {
    terrainListRemove(terrains, runtime, false);
    terrainListRemove(visibleTerrains, runtime, false);
    if (currentTerrain == runtime) {
        currentTerrain = nullptr;
    }
}

// Renderers hold links to each other through setNeighbours, so one that goes away must be dropped
// by the rest. The walk covers all live runtimes rather than the terrains list, because a runtime
// taken off that list can still have camera entries with such links.
void TerrainModuleService::forgetPatchRenderer(const PatchLodRenderer* renderer) {
    for (TerrainRuntime* runtime = TerrainRuntime::firstLive(); runtime != nullptr;
         runtime = runtime->nextLive()) {
        for (TerrainCameraEntry& entry : runtime->cameraEntries) {
            if (entry.patchRenderer != nullptr) {
                entry.patchRenderer->forgetNeighbour(renderer);
            }
        }
    }
}

void TerrainModuleService::collectTreeDrawEntries(DynamicArray<RendererInterface*>& renderers,
                                                  DynamicArray<int32_t>& layers,
                                                  DynamicArray<CenterExtentBox>& bounds) {
    for (TerrainRuntime* runtime : terrains) {
        // The distance test is written negated so that a NaN distance skips the terrain as well.
        if ((runtime->drawFlags & kDrawTrees) == 0 || runtime->drawVegetation == 0 ||
            !(static_cast<double>(runtime->treeDistance) > kTerrainMinVegetationDistance)) {
            continue;
        }
        TerrainCameraEntry* entry = runtime->getOrCreateCameraEntry();
        if (entry != nullptr && entry->treeView != nullptr) {
            entry->treeView->appendMeshTreeDrawEntries(renderers, layers, bounds);
        }
    }
}

void TerrainModuleService::setLightmapIndexOnAll(int32_t index) {
    for (TerrainRuntime* runtime : terrains) {
        runtime->setLightmapIndex(index);
    }
}

void TerrainModuleService::releaseDeviceBuffers() {
    for (TerrainRuntime* runtime : terrains) {
        // The loop runs over a copy, so a change to the runtime's own entry list during a release
        // cannot upset it.
        DynamicArray<TerrainCameraEntry> entries(runtime->cameraEntries);
        for (TerrainCameraEntry& entry : entries) {
            entry.patchRenderer->releaseDeviceBuffers();
        }
    }
}

// Draws the terrains that match the mask for the current camera. The order of the loops matters:
// each one relies on the one before having finished for all visible terrains, not just for the
// terrain at hand.
void TerrainModuleService::renderTerrainsForCamera(uint32_t cullingMask) {
    Camera* camera = getTerrainCurrentCamera();
    visibleTerrains.clear();
    for (TerrainRuntime* runtime : terrains) {
        if (!runtime->isInCullingMask(cullingMask)) {
            continue;
        }
        visibleTerrains.pushBack(runtime);
        const Vector3 position = runtime->getWorldPosition();
        const Vector3& cached = runtime->cachedPosition;
        // Camera entries made for the old position are thrown away when the terrain moves, and
        // getOrCreateCameraEntry below makes a fresh one. The comparison is exact, so even a tiny
        // move counts.
        if (position.x != cached.x || position.y != cached.y || position.z != cached.z) {
            runtime->cachedPosition = position;
            runtime->destroyCameraEntries();
        }
        runtime->pruneCameraEntries();
        runtime->applyPendingChanges();
        TerrainCameraEntry* entry = runtime->getOrCreateCameraEntry();
        if (entry == nullptr) {
            continue;
        }
        // Done before any drawing, because the layer materials take their base texture from this
        // data.
        if (TerrainDataAsset* data = runtime->resolveTerrainData()) {
            data->textureLayers.rebuildBaseTextureIfDirty();
        }
        if ((runtime->drawFlags & kDrawPatches) != 0) {
            // The flags are compared as a whole: patches alone get the unbounded distance, while
            // patches together with trees or details use baseDistance.
            const float distance =
                runtime->drawFlags == kDrawPatches ? kTerrainUnboundedDistance : runtime->baseDistance;
            entry->patchRenderer->beginCamera(camera, runtime->maxLodLevel, runtime->pixelError, distance);
        }
    }
    // Linking waits until the first loop has finished, because a neighbour later in the list may
    // only get its camera entry there. The arguments go in the order negative x, positive z,
    // positive x, negative z.
    for (TerrainRuntime* runtime : visibleTerrains) {
        PatchLodRenderer* renderer = runtime->findPatchRendererForCurrentCamera();
        if (renderer == nullptr || (runtime->drawFlags & kDrawPatches) == 0) {
            continue;
        }
        renderer->setNeighbours(terrainNeighbourRenderer(runtime->neighbours[kTerrainNeighbourNegX]),
                                terrainNeighbourRenderer(runtime->neighbours[kTerrainNeighbourPosZ]),
                                terrainNeighbourRenderer(runtime->neighbours[kTerrainNeighbourPosX]),
                                terrainNeighbourRenderer(runtime->neighbours[kTerrainNeighbourNegZ]));
    }
    // Cracks are fixed only once all visible terrains have chosen their levels and been linked;
    // fixing inside the previous loop would meet neighbours whose own links are not set yet.
    for (TerrainRuntime* runtime : visibleTerrains) {
        PatchLodRenderer* renderer = runtime->findPatchRendererForCurrentCamera();
        if (renderer != nullptr && (runtime->drawFlags & kDrawPatches) != 0) {
            renderer->fixCracksFromRoot();
        }
    }
    for (TerrainRuntime* runtime : visibleTerrains) {
        TerrainCameraEntry* entry = runtime->getOrCreateCameraEntry();
        if (entry == nullptr) {
            continue;
        }
        if ((runtime->drawFlags & kDrawPatches) != 0) {
            auto* material = static_cast<Material*>(runtime->material.resolveChecked(Material::kClassId));
            entry->patchRenderer->render(camera, runtime->getLayer(), runtime->castShadows != 0, material);
        }
        // Details and trees take the camera by reference, hence the null check here and below; the
        // patch renderer is handed the pointer itself.
        if ((runtime->drawFlags & kDrawDetails) != 0 && runtime->drawVegetation != 0 &&
            static_cast<double>(runtime->detailDistance) > kTerrainMinVegetationDistance &&
            camera != nullptr) {
            entry->detailRenderer->render(*camera, runtime->detailDistance, runtime->getLayer(),
                                          runtime->detailDensity, runtime->pruneDetailMeshes != 0);
        }
        if ((runtime->drawFlags & kDrawTrees) != 0 && runtime->drawVegetation != 0 &&
            static_cast<double>(runtime->treeDistance) > kTerrainMinVegetationDistance && camera != nullptr) {
            // The trees are lit by the directional lights that reach the terrain's layer.
            const DynamicArray<Light*> lights = findLightsOfType(kLightDirectional, runtime->getLayer());
            entry->treeView->render(*camera, lights, runtime->treeBillboardStart, runtime->treeDistance,
                                    runtime->treeFadeLength, runtime->getLayer());
        }
    }
}

TerrainModuleService* getTerrainModuleService() {
    return g_terrainModuleService;
}

// A second call does nothing. The patch index cache is set up first, so it is ready before the
// service can be reached through the module interface.
void installTerrainModuleService() {
    if (g_terrainModuleService != nullptr) {
        return;
    }
    initializePatchIndexCache();
    g_terrainModuleService = VIREO_NEW(TerrainModuleService, kMemLabelTerrain);
    setTerrainModuleInterface(g_terrainModuleService);
}

// Undoes the installation in reverse. The interface is cleared first so that no caller reaches the
// service through it during deletion, and the index cache and draw item pool go last, once the
// service is gone. Without an installed service it does nothing.
void uninstallTerrainModuleService() {
    if (g_terrainModuleService == nullptr) {
        return;
    }
    setTerrainModuleInterface(nullptr);
    VIREO_DELETE(g_terrainModuleService, kMemLabelTerrain);
    g_terrainModuleService = nullptr;
    releasePatchIndexCache();
    releaseTerrainPatchDrawItemPool();
}

} // namespace vireo
