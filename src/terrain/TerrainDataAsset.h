#pragma once
// TerrainDataAsset (class 156): the stored asset a terrain is made of: the height grid with its patch
// tables, the texture layers with their weight textures, the detail layers and the placed instances. Terrain
// components and heightfield colliders register their entity as users and hear of every change through
// kTerrainChangedMessage, whose integer argument is a combination of the change-mask values below.
//
// Stored layout (every kind, after the named asset's name): the texture node (layers, weight textures, the
// two resolutions), the detail node (patches, detail prototypes, patchCount, patchResolution, extra
// vectors, tint colour, the three sway values, the instances, the instance prototypes, the atlas sources)
// and the height-grid node (samples then alignment, the two patch tables, physics material, width, height,
// levels, scale). Every count is checked against the bytes present before anything is sized; what a read
// leaves inconsistent (patch tables, detail patches, prototype indices) is repaired or dropped with a
// report by validateAfterRead, which every read kind runs.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "particles/modules/RandomGenerator.h"
#include "serialize/ObjectTransfer.h"
#include "terrain/TerrainHeightGrid.h"
#include "terrain/TerrainInstancePrototypeRuntime.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

class Entity;
class Mesh;
class Texture2D;
class TerrainDataAsset;
struct MessageIdentifier;

// The change mask passed to users.
inline constexpr int32_t kTerrainHeightsChanged = 1;         // heights, size or resolution changed
inline constexpr int32_t kTerrainInstancesChanged = 2;       // instances changed
inline constexpr int32_t kTerrainHeightsChangedDeferred = 4; // heights changed, detail update deferred
inline constexpr int32_t kTerrainPrototypesChanged = 8;      // prototypes changed, or the asset was loaded
inline constexpr int32_t kTerrainDetailChanged = 16;         // a detail layer's counts changed
inline constexpr int32_t kTerrainDataDestroyed = 256;        // the asset is being destroyed

// The message users receive; its argument is {kMessageParameterInt, mask, 0}.
extern MessageIdentifier kTerrainChangedMessage;

// Defaults of new records.
inline constexpr float kTerrainDefaultTileSize = 15.0f;
inline constexpr float kTerrainDefaultDetailSizeMax = 2.0f;
inline constexpr float kTerrainDefaultNoiseScale = 0.1f;
inline constexpr float kTerrainDefaultSway = 0.5f;
inline constexpr float kTerrainDefaultTintRed = 0.7f;
inline constexpr float kTerrainDefaultTintGreen = 0.6f;
inline constexpr int32_t kTerrainDefaultTextureResolution = 512;
inline constexpr int32_t kTerrainMinTextureResolution = 16;
inline constexpr int32_t kTerrainMaxTextureResolution = 2048;
// The bounds the detail layers keep.
inline constexpr int32_t kTerrainMaxDetailPatchCount = 10000;
// The highest prototype index a patch can hold: its layer ids are bytes.
inline constexpr int32_t kTerrainMostDetailLayerId = 255;
inline constexpr int32_t kTerrainMinDetailPatchResolution = 8;
inline constexpr int32_t kTerrainMaxDetailPatchResolution = 1000;
// The version the detail prototype record declares; version 1 had no usesObject.
inline constexpr int32_t kTerrainDetailPrototypeVersion = 2;

struct TerrainTextureLayer {
    ObjectReference texture;
    // Bound to the layer material's second texture property when its shader has one.
    ObjectReference secondTexture;
    // World size over which the texture repeats, and the shift of the repetition.
    Vector2 tileSize{kTerrainDefaultTileSize, kTerrainDefaultTileSize};
    Vector2 tileOffset{0.0f, 0.0f};
};

// The layers, their weight textures and the base texture; the operations are in TerrainTextureLayers.cpp.
struct TerrainTextureLayers {
    // Region reads and writes of the weights: width x height cells, row after row, one float per layer
    // in each cell. The region is checked by the textures' pixel access.
    void getWeights(int32_t x, int32_t y, int32_t width, int32_t height, float* out) const;
    void setWeights(int32_t x, int32_t y, int32_t width, int32_t height, const float* values);
    // Replaces the layers, making or destroying weight textures to match, and rebuilds the base texture.
    void setLayers(const DynamicArray<TerrainTextureLayer>& newLayers);
    // Clamped to kTerrainMinTextureResolution..kTerrainMaxTextureResolution.
    void setWeightTextureResolution(int32_t resolution);
    void setBaseTextureResolution(int32_t resolution);
    // Replaces every entry below ceil(layers / 4) that does not resolve by a new weight texture; the list
    // is lengthened first when it is shorter.
    void ensureWeightTextures();
    void rebuildBaseTexture(bool registerAndWake);
    bool rebuildBaseTextureIfDirty();
    void registerBaseTexture();
    // The resolved weight texture k, or null.
    Texture2D* getWeightTexture(int32_t k) const;
    // Destroys the base texture (the weight textures are assets of their own).
    void releaseBaseTexture();
    // The base texture while it is still alive (a world being torn down may delete it first), else null.
    Texture2D* getBaseTexture();

    TerrainDataAsset* owner = nullptr;
    DynamicArray<TerrainTextureLayer> layers;
    // Texture k holds the weights of layers 4k to 4k + 3 in its four channels.
    DynamicArray<ObjectReference> weightTextures;
    // The blended colour of all layers, made at run time and destroyed with the asset.
    Texture2D* baseTexture = nullptr;
    // The id the base texture was registered under; 0 while it is unregistered.
    int32_t baseTextureId = 0;
    int32_t weightTextureResolution = kTerrainDefaultTextureResolution;
    int32_t baseTextureResolution = kTerrainDefaultTextureResolution;
    uint8_t baseTextureDirty = 1;
};

struct TerrainInstancePrototype {
    ObjectReference object;
    float factor = 1.0f;
};

// A placed object; position normalised to the terrain (0 to 1 across the grid; y is height over scale).
struct TerrainInstance {
    Vector3 position{0.0f, 0.0f, 0.0f};
    float horizontalScale = 1.0f;
    float verticalScale = 1.0f;
    ColorRGBA32 primaryColor{255, 255, 255, 255};
    ColorRGBA32 secondaryColor{255, 255, 255, 255};
    int32_t prototypeIndex = 0;
    // Run-time: the squared distance to the camera that last sorted the instances.
    float cameraDistanceSq = 0.0f;
};
static_assert(sizeof(TerrainInstance) == 36, "an instance is the 36-byte record scripts exchange");

// The placed instances and their prototypes (TerrainInstanceSet.cpp). Every change ends by notifying the
// owner's users; instances naming a prototype the set does not have are removed with one error report per
// distinct index.
struct TerrainInstanceSet {
    // Refuses (an error report, false) an instance whose prototype index names no prototype or whose x or z
    // is not a number; otherwise appends it with its height fitted to the ground.
    bool addInstance(const TerrainInstance& instance);
    // Removes the instances of the prototype (-1: any) whose x and z lie within radius of point (x and z in
    // normalised terrain coordinates); the count removed.
    int32_t removeInstances(const Vector2& point, float radius, int32_t prototypeIndex);
    // Fits every instance's height to the ground.
    void resampleHeights();
    // Clamps positions into 0..1 and removes, in order, instances of missing prototypes and instances with
    // a position component that is not a number (one error report for those).
    void validateInstances();
    void validateAndNotify();
    // Replaces the prototypes, drops the instances of prototypes that no longer exist and rebuilds the
    // run-time records.
    void setPrototypes(const DynamicArray<TerrainInstancePrototype>& list);
    void rebuildPrototypeRuntime();
    void reportUnavailable(int32_t value);

    TerrainDataAsset* owner = nullptr;
    DynamicArray<TerrainInstancePrototype> prototypes;
    DynamicArray<TerrainInstance> instances;
    DynamicArray<TerrainInstancePrototypeRuntime> prototypeRuntime;

private:
    // The ground height under normalised (x, z) over the terrain's height size.
    float sampleNormalisedHeight(float x, float z) const;
};

// The error report of every terrain operation that is not offered.
void reportTerrainOperationUnavailable();

struct TerrainDetailPatch {
    // The slot that holds the prototype, appended (with zero counts of cellsPerSlot bytes) when missing.
    int32_t findOrAddLayer(int32_t prototypeIndex, size_t cellsPerSlot);

    CenterExtentBox bounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint8_t dirty = 0;
    // The detail prototype of every layer present in the patch.
    DynamicArray<uint8_t> layerIds;
    // patchResolution^2 counts per entry of layerIds, x fastest, layers in the order of layerIds.
    DynamicArray<uint8_t> counts;
};

struct TerrainDetailPrototype {
    ObjectReference object;
    ObjectReference texture;
    float widthMin = 1.0f;
    float widthMax = kTerrainDefaultDetailSizeMax;
    float heightMin = 1.0f;
    float heightMax = kTerrainDefaultDetailSizeMax;
    float noiseScale = kTerrainDefaultNoiseScale;
    float factor = 1.0f;
    ColorRGBA firstColor{0.26f, 0.98f, 0.26f, 1.0f};
    ColorRGBA secondColor{0.8f, 0.74f, 0.1f, 1.0f};
    float secondFactor = 1.0f;
    int32_t drawMode = 2;
    int32_t usesObject = 0;
    // Run-time geometry of one item, rebuilt by the prototype refresh (TerrainDetailPrototypes.cpp); its
    // UVs address the prototype's rectangle in the detail atlas. Colours are four bytes R, G, B, A.
    DynamicArray<Vector3> vertices;
    DynamicArray<Vector3> normals;
    DynamicArray<Vector2> uvs;
    DynamicArray<ColorRGBA32> colors;
    DynamicArray<uint16_t> indices;
};

// How the items of a detail prototype are drawn.
enum DetailDrawMode : int32_t {
    kDetailFacingQuad = 0,        // camera-facing textured quads
    kDetailMeshOwnNormals = 1,    // meshes with their own normals
    kDetailMeshGroundNormals = 2, // meshes lit with the terrain's normal
};
inline constexpr int32_t kDetailDrawModeCount = 3;
// The largest detail atlas.
inline constexpr int32_t kDetailAtlasMaxSize = 2048;
// The vertex limit of one detail patch mesh (below the reach of 16-bit indices).
inline constexpr int32_t kMaxDetailPatchVertices = 50000;

// The detail layer grid (TerrainDetailGrid.cpp), its prototypes and atlas (TerrainDetailPrototypes.cpp) and
// its patch meshes (TerrainDetailMeshes.cpp). Regions are (x, y, width, height) in cells; value arrays hold
// width x height ints, row after row. A cell (x, y) lies in patch (x / patchResolution, y /
// patchResolution); x runs along the terrain's x axis and y along its z axis.
struct TerrainDetailLayers {
    ~TerrainDetailLayers();

    // Sets patchCount to detailResolution / resolutionPerPatch (clamped to 0..10000; a per-patch value
    // below 1 divides by the clamped patch resolution instead) and patchResolution to resolutionPerPatch
    // clamped to 8..1000, discarding every density. The users are told the detail data changed, so that
    // no renderer keeps meshes of the old grid.
    void setResolution(int32_t detailResolution, int32_t resolutionPerPatch);
    // The number of distinct prototypes in the patches the region touches, written ascending to out when
    // it is not null; 0 with a report when the grid has no patch.
    int32_t listLayersInRegion(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* out) const;
    // The densities of the layer in the region; cells of patches without the layer are not written.
    void readLayerRegion(int32_t x, int32_t y, int32_t width, int32_t height, int32_t layer,
                         int32_t* out) const;
    // Writes densities (clamped to 0..255) of the layer; a report and no change for a layer that is no
    // prototype or a grid without patches. Users hear kTerrainDetailChanged while the changed patches are
    // marked dirty.
    void writeLayerRegion(int32_t x, int32_t y, int32_t width, int32_t height, int32_t layer,
                          const int32_t* values);
    bool isPatchEmpty(int32_t px, int32_t py) const;
    // True outside the grid as well: whatever a renderer keeps for a patch that no longer exists is stale.
    bool isPatchDirty(int32_t px, int32_t py) const;
    void clearPatchDirtyFlags();
    void markDirty() { dirty = 1; }
    void reportUnavailable(int32_t value);

    // ---- prototypes and the atlas ----
    void rebuildPrototypesIfDirty();
    // Rebuilds every prototype's geometry and the atlas; clears dirty.
    void rebuildPrototypes();
    void rebuildPrototypeMeshes(Texture2D** textures);
    static void clearPrototypeMesh(TerrainDetailPrototype& prototype);
    // Packs the stored atlas sources without the device (after a load); the next refresh adopts it.
    void buildAtlasAfterLoad();
    void setDetailPrototypes(const DynamicArray<TerrainDetailPrototype>& list);

    // ---- patch meshes ----
    void countPatchItems(const TerrainDetailPatch& patch, int32_t mode, float densityScale,
                         int32_t& vertexCount, int32_t& indexCount) const;
    void buildPatchMesh(Mesh& mesh, int32_t px, int32_t py, const Vector3& terrainSize, int32_t mode,
                        float densityScale, int32_t vertexCount, int32_t indexCount);
    // A new run-time mesh of the patch's items of the mode, or null when there are none.
    Mesh* createPatchMesh(int32_t px, int32_t py, const Vector3& terrainSize, int32_t mode,
                          float densityScale);

    TerrainDataAsset* owner = nullptr;
    TerrainInstanceSet* instanceSet = nullptr;
    uint8_t dirty = 1;
    DynamicArray<TerrainDetailPatch> patches;
    DynamicArray<TerrainDetailPrototype> prototypes;
    int32_t patchCount = 0;
    int32_t patchResolution = kTerrainMinDetailPatchResolution;
    DynamicArray<Vector3> extraVectors;
    ColorRGBA tintColor{kTerrainDefaultTintRed, kTerrainDefaultTintGreen, kTerrainDefaultSway, 0.0f};
    float swaySpeed = kTerrainDefaultSway;
    float swayAmount = kTerrainDefaultSway;
    float swayStrength = kTerrainDefaultSway;
    // The detail builder's generator (reseeded for every cell).
    RandomGenerator randomState;
    // The packed textures of the prototypes, owned; made by the first refresh or the after-load packing.
    Texture2D* atlasTexture = nullptr;
    DynamicArray<ObjectReference> atlasSourceTextures;
    DynamicArray<Rect> atlasRects;

private:
    // The patch's index when (px, py) lies in the grid, else -1.
    int32_t patchIndex(int32_t px, int32_t py) const;
    void destroyAtlas();
    // The id the atlas was registered under, 0 while it is not (a world tear-down may delete it first).
    int32_t atlasTextureId = 0;
};

class TerrainDataAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 156;
    static constexpr char kClassName[] = "TerrainData";

    TerrainDataAsset(MemoryLabel label, ObjectCreationMode mode);
    // Tells the users kTerrainDataDestroyed before any member goes, then releases the base texture.
    ~TerrainDataAsset() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // After creation or a read: weight textures for every four layers (unless mode has bit value 2),
    // the detail part marked dirty, the users told kTerrainPrototypesChanged, the physics heightfield
    // refreshed.
    void awake(int32_t mode) override;

    // Users: entity instance ids in ascending order (a null entity stands for 0).
    bool hasUser(const Entity* entity) const;
    void addUser(const Entity* entity);
    void removeUser(const Entity* entity);
    const DynamicArray<int32_t>& getUsers() const { return users; }
    // Sends kTerrainChangedMessage with mask to every user that resolves to an entity.
    void notifyUsers(int32_t mask);

    // Repairs what a read left inconsistent (see the file comment).
    void validateAfterRead();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    TerrainTextureLayers textureLayers;
    TerrainInstanceSet instanceSet;
    TerrainDetailLayers detailLayers;
    TerrainHeightGrid heightGrid;

private:
    void validateDetailLayers();

    DynamicArray<int32_t> users;
    // Set while notifyUsers runs: users a handler adds or removes then are applied to the set itself,
    // which is walked by copy.
    uint8_t notifying = 0;
};

// Registers class 156 (class 130 first when missing).
void registerTerrainDataAssetClass();

} // namespace vireo
