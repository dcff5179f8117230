#pragma once
// TerrainRuntime: the native record of one terrain component (a script component on an entity, which
// creates the record through the script interface and keeps it as a handle). It holds the terrain's
// drawing settings, its terrain data reference, its four neighbours, the terrain-data changes that wait
// for the next camera dispatch, and one camera entry per camera that drew it recently, each owning that
// camera's patch renderer. Main thread only.
//
// A record being destroyed leaves the module's registry and the neighbour links of every other live record,
// registered or not (a deactivated terrain keeps its links), so nothing keeps a pointer to it; a terrain
// data being destroyed drops every camera entry at once.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class Camera;
class Entity;
class PatchLodRenderer;
class TerrainDataAsset;
class TerrainDetailView;
class TerrainTreeView;
struct TerrainInstance;

inline constexpr int32_t kDrawPatches = 1;
inline constexpr int32_t kDrawTrees = 2;
inline constexpr int32_t kDrawDetails = 4;
// A camera entry unused for more frames than this is dropped.
inline constexpr uint32_t kCameraEntryMaxIdleFrames = 100;

// Defaults of the settings.
inline constexpr float kTerrainDefaultPixelError = 5.0f;
inline constexpr float kTerrainDefaultBaseDistance = 1000.0f;
inline constexpr float kTerrainDefaultTreeDistance = 5000.0f;
inline constexpr float kTerrainDefaultTreeBillboardStart = 50.0f;
inline constexpr float kTerrainDefaultDetailDistance = 80.0f;
inline constexpr int32_t kTerrainDefaultLightmapSize = 1024;
inline constexpr int32_t kTerrainDefaultTreeMeshLimit = 50;
// Tree and detail distances at or below this draw nothing of their kind.
inline constexpr double kTerrainMinVegetationDistance = 0.001;

struct TerrainCameraEntry {
    Camera* camera = nullptr;
    // The camera's instance id: an entry whose camera is gone is recognised by it and dropped.
    int32_t cameraId = 0;
    PatchLodRenderer* patchRenderer = nullptr;
    TerrainTreeView* treeView = nullptr;
    TerrainDetailView* detailRenderer = nullptr;
    int32_t lastUsedFrame = 0;
};

class TerrainRuntime {
public:
    explicit TerrainRuntime(Entity* owner);
    // Leaves the registry and the neighbours' links, and destroys every camera entry.
    ~TerrainRuntime();
    TerrainRuntime(const TerrainRuntime&) = delete;
    TerrainRuntime& operator=(const TerrainRuntime&) = delete;

    Vector3& getWorldPosition(Vector3& out) const;
    Vector3 getWorldPosition() const {
        Vector3 p;
        return getWorldPosition(p);
    }
    void setNeighbours(TerrainRuntime* negX, TerrainRuntime* posZ, TerrainRuntime* posX,
                       TerrainRuntime* negZ);
    TerrainDataAsset* resolveTerrainData() const;
    void registerAsUser();
    void unregisterAsUser();
    void setLightmapIndex(int32_t index);
    void setDetailDensity(float density);
    void onTerrainDataChanged(int32_t mask);
    void applyPendingChanges();
    void applyHeightChanges();
    // Adds the instance to the terrain data (refused for a missing prototype); every camera's tree view
    // takes it in, or is built anew when the terrain had no instances before.
    void addInstance(const TerrainInstance& instance);
    // Removes instances from the terrain data; the tree views rebuild when any went.
    void removeInstances(const Vector2& point, float radius, int32_t prototypeIndex);
    // Height of the terrain under (x, z), relative to the terrain; 0 without terrain data.
    float sampleHeight(float x, float y, float z) const;

    // The entry of the camera being rendered, made when missing; null when the camera's culling mask
    // leaves the terrain's layer out or there is no terrain data to draw.
    TerrainCameraEntry* getOrCreateCameraEntry();
    PatchLodRenderer* findPatchRendererForCurrentCamera() const;
    void pruneCameraEntries();
    void destroyCameraEntries();
    // Marks every patch renderer's vertices for refilling (a neighbour's heights changed at the seam).
    void refillPatchVertices();

    // The live records, registered with the module or not, in no particular order: the first, then each
    // one's successor (null after the last).
    static TerrainRuntime* firstLive();
    TerrainRuntime* nextLive() const { return liveNext; }

    // True when bit (layer & 31) of mask is set.
    bool isInCullingMask(uint32_t mask) const;
    int32_t getLayer() const;

    ObjectReference terrainData;
    Vector3 cachedPosition{0.0f, 0.0f, 0.0f};
    Entity* entity = nullptr;
    float pixelError = kTerrainDefaultPixelError;
    int32_t maxLodLevel = 0;
    float baseDistance = kTerrainDefaultBaseDistance;
    int32_t lightmapIndex = -1;
    int32_t storedLightmapSize = kTerrainDefaultLightmapSize;
    float treeDistance = kTerrainDefaultTreeDistance;
    float treeBillboardStart = kTerrainDefaultTreeBillboardStart;
    float treeFadeLength = kTerrainDefaultPixelError;
    int32_t treeMeshLimit = kTerrainDefaultTreeMeshLimit;
    float detailDistance = kTerrainDefaultDetailDistance;
    float detailDensity = 1.0f;
    uint8_t castShadows = 1;
    uint8_t drawVegetation = 1;
    uint8_t pruneDetailMeshes = 1;
    ObjectReference material;
    // Negative x, positive x, negative z, positive z.
    TerrainRuntime* neighbours[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t drawFlags = kDrawPatches | kDrawTrees | kDrawDetails;
    int32_t pendingChanges = 0;
    DynamicArray<TerrainCameraEntry> cameraEntries;

private:
    void destroyEntryRenderers(TerrainCameraEntry& entry);
    void forgetInLiveRecords();

    TerrainRuntime* livePrevious = nullptr;
    TerrainRuntime* liveNext = nullptr;
};

inline constexpr int32_t kTerrainNeighbourNegX = 0;
inline constexpr int32_t kTerrainNeighbourPosX = 1;
inline constexpr int32_t kTerrainNeighbourNegZ = 2;
inline constexpr int32_t kTerrainNeighbourPosZ = 3;

// The camera being rendered (the render registry's current camera), or null.
Camera* getTerrainCurrentCamera();

} // namespace vireo
