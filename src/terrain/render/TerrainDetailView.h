#pragma once
// TerrainDetailView: one camera's drawing of one terrain's detail items. Each frame it finds the detail
// patches within the detail distance of the camera, fetches or builds one mesh per patch and draw mode,
// culls them by distance and frustum, fills the sway and billboard values and queues one draw per visible
// patch mesh. Meshes are cached per patch and mode and dropped when their patch changes or, with pruning,
// when a frame no longer visits them. Main thread only.

#include "core/containers/TreeMap.h"
#include "core/objects/ObjectReference.h"
#include "math/Vector.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"

#include <cstdint>

namespace vireo {

class Camera;
class Material;
class Mesh;

// The detail shaders of the three draw modes, and the plain shader used when one is missing.
inline constexpr const char* kDetailShaderNames[kDetailDrawModeCount] = {
    "Hidden/Vireo/Terrain/Details/Billboard", "Hidden/Vireo/Terrain/Details/Vertex Lit",
    "Hidden/Vireo/Terrain/Details/Ground Lit"};
inline constexpr char kDetailFallbackShaderName[] = "Diffuse";

struct DetailPatchMeshEntry {
    Mesh* mesh = nullptr;
    uint8_t visible = 0;
    uint8_t failed = 0;
    uint8_t built = 0;
    int32_t lastUsedFrame = 0;
    int32_t px = 0;
    int32_t py = 0;
    // The id the mesh was registered under (a world tear-down may delete it first).
    int32_t meshId = 0;
};

using DetailPatchMeshCache = TreeMap<uint32_t, DetailPatchMeshEntry, kMemLabelTerrainListNodes>;

class TerrainDetailView {
public:
    TerrainDetailView(int32_t terrainDataId, const Vector3& terrainPosition, int32_t lightmapIndex);
    // releaseResources, then the caches go.
    ~TerrainDetailView();
    TerrainDetailView(const TerrainDetailView&) = delete;
    TerrainDetailView& operator=(const TerrainDetailView&) = delete;

    // The frame's detail drawing for camera (density clamped to 0..1).
    void render(Camera& camera, float detailDistance, int32_t layer, float density, bool pruneUnused);
    // The entry of the patch and mode, built on first look-up; stamped with the frame counter.
    DetailPatchMeshEntry& getPatchMesh(int32_t px, int32_t py, int32_t mode, float densityScale);
    // Drops the meshes of the patches the detail layers mark dirty (and of patches the grid no longer has).
    void dropDirtyPatchMeshes();
    void clearPatchMeshes();
    void releaseResources();

    // The patches around a camera at rel (relative to the terrain) within distance, clamped to the grid:
    // xmin, xmax, zmin, zmax. An unbounded or NaN distance reaches the whole grid.
    static void computePatchRange(const Vector3& rel, float distance, int32_t patchCount, const Vector3& size,
                                  int32_t range[4]);

    Material* materials[kDetailDrawModeCount] = {nullptr, nullptr, nullptr};
    ObjectReference terrainData;
    Vector3 terrainSize{0.0f, 0.0f, 0.0f};
    uint8_t lightmapIndex = 0;
    DetailPatchMeshCache caches[kDetailDrawModeCount];
    Vector3 terrainPosition{0.0f, 0.0f, 0.0f};
    int32_t frameCounter = 0;
    float swayPhase = 0.0f;
    // The wind zones' force around the camera at the last render (TunableComponent): the items lean with it.
    Vector4 wind{0.0f, 0.0f, 0.0f, 0.0f};

private:
    void destroyEntryMesh(DetailPatchMeshEntry& entry);
    void queueMode(Camera& camera, int32_t mode, int32_t layer, const Vector3& rel, float distance,
                   const Vector3& right, const Vector3& up, const TerrainDetailLayers& layers);
    int32_t materialIds[kDetailDrawModeCount] = {0, 0, 0};
};

} // namespace vireo
