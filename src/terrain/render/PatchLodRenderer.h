#pragma once
// PatchLodRenderer: one terrain's patch quadtree for one camera. The root covers the whole height grid,
// each node's four children its quarters, level 0 the finest patches; every patch has 17 x 17 vertices.
// Each frame chooseNodes draws a node when its geometric error, projected to the screen, is below the
// allowed pixel error (and splits it otherwise); fixCracks then splits coarse areas so that drawn
// neighbours differ by one level at most, also across terrain borders through the neighbour links; render
// moves device buffers between the nodes and a pool, marks which need new vertices or indices, and queues
// one draw item per drawn node and material pass.
//
// Nodes live in one flat array in the height grid's patch order (level by level, row by row), so that
// the grid's per-patch tables line up with it. Everything runs on the main thread.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Bounds.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class Camera;
class Material;
class VertexBuffer;
class TerrainDataAsset;
class TerrainLayerMaterialSet;

inline constexpr int32_t kPatchUnused = 0; // covered by a drawn ancestor, or never visited
inline constexpr int32_t kPatchSplit = 1;  // its children decide
inline constexpr int32_t kPatchDrawn = 2;

// Node flags.
inline constexpr uint8_t kPatchNear = 1; // within the base distance: drawn with the layer materials
inline constexpr uint8_t kPatchRebuildVertices = 2;
inline constexpr uint8_t kPatchRebuildIndices = 4;

// The neighbour directions, in the order of the edge mask's bits: -x, +x, +z, -z.
inline constexpr int32_t kPatchDirectionNegX = 0;
inline constexpr int32_t kPatchDirectionPosX = 1;
inline constexpr int32_t kPatchDirectionPosZ = 2;
inline constexpr int32_t kPatchDirectionNegZ = 3;

// The five words of a node's draw call: first index byte, index count, topology, first vertex, vertices.
struct PatchDrawRange {
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t topology = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct PatchLodNode {
    VertexBuffer* vertexBuffer = nullptr;
    PatchDrawRange drawRange;
    CenterExtentBox renderBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    int32_t edgeMask = -1;
    float geometricError = 1.0f;
    int32_t state = kPatchUnused;
    int32_t previousState = kPatchUnused;
    int32_t x = 0;
    int32_t z = 0;
    int32_t level = 0;
    CenterExtentBox lodBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint8_t flags = 0;
};

// The camera values the level choice needs.
struct PatchLodView {
    Vector3 position{0.0f, 0.0f, 0.0f};
    float nearClip = 0.3f;
    float fieldOfView = 60.0f;
    float pixelHeight = 1.0f;
};

class PatchLodRenderer {
public:
    // The renderer of the terrain data of that instance id, placed at position. A terrain data that does
    // not resolve, or whose grid is empty, gives a renderer without nodes, which draws nothing.
    PatchLodRenderer(int32_t terrainDataId, const Vector3& position, int32_t lightmapIndex);
    ~PatchLodRenderer();
    PatchLodRenderer(const PatchLodRenderer&) = delete;
    PatchLodRenderer& operator=(const PatchLodRenderer&) = delete;

    TerrainDataAsset* resolveTerrainData() const;
    bool hasNodes() const { return !nodes.empty(); }

    // In the argument order of the terrain record's neighbours.
    void setNeighbours(PatchLodRenderer* negX, PatchLodRenderer* posZ, PatchLodRenderer* posX,
                       PatchLodRenderer* negZ);
    // Drops every link to other (a renderer being destroyed).
    void forgetNeighbour(const PatchLodRenderer* other);
    void beginCamera(Camera* camera, int32_t maxLod, float pixelError, float baseDistance);
    void chooseNodes(const PatchLodView& view, int32_t maxLod, float pixelError, float baseDistance);
    void fixCracksFromRoot();
    void render(Camera* camera, int32_t layer, bool castShadowsValue, Material* material);
    // Moves buffers for this frame's choice and marks the nodes' rebuilds, without queueing draws.
    void updateMeshes();
    VertexBuffer* acquireVertexBuffer();
    void reloadNodeErrors();
    void reloadNodeBounds();
    void rebuild();
    void releaseDeviceBuffers();

    // ---- the tree ----
    int32_t nodeIndex(int32_t x, int32_t z, int32_t level) const;
    // The node at (x, z, level), following neighbour links across the borders; null outside every tree.
    PatchLodNode* findNode(int32_t x, int32_t z, int32_t level);
    // At most one step into a neighbour; owner receives the renderer of the node found.
    PatchLodNode* findNodeWithOwner(int32_t x, int32_t z, int32_t level, PatchLodRenderer*& owner);
    int32_t edgeMask(PatchLodNode& node);
    PatchLodNode* root() { return nodes.empty() ? nullptr : &nodes.back(); }

    PatchLodRenderer* neighbourPosZ = nullptr;
    PatchLodRenderer* neighbourPosX = nullptr;
    PatchLodRenderer* neighbourNegZ = nullptr;
    PatchLodRenderer* neighbourNegX = nullptr;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    DynamicArray<PatchLodNode> nodes;
    int32_t levels = 0;
    TerrainLayerMaterialSet* layerMaterials = nullptr;
    Vector3 position{0.0f, 0.0f, 0.0f};
    uint8_t castShadows = 1;
    Vector3 cameraPosition{0.0f, 0.0f, 0.0f};
    int32_t maxLodClamped = 0;
    float errorScale = 1.0f;
    float baseDistanceSq = 0.0f;
    int32_t layer = 0;
    Camera* camera = nullptr;
    Material* baseMaterial = nullptr;
    int32_t passMaterialCount = 0;
    Material* const* passMaterials = nullptr;
    ObjectReference terrainData;
    int32_t lightmapIndex = -1;
    DynamicArray<VertexBuffer*> bufferPool;
    // Counts of the last render, for statistics: nodes drawn, and nodes whose vertices or indices the
    // coming draws refill.
    int32_t drawnNodeCount = 0;
    int32_t vertexRefillCount = 0;
    int32_t indexRefillCount = 0;
    // The inputs of the last choice, and whether it still holds (nothing reloaded or rebuilt since) and was
    // kept this frame.
    PatchLodView lastView;
    int32_t lastMaxLod = 0;
    float lastPixelError = 0.0f;
    float lastBaseDistance = 0.0f;
    bool choiceValid = false;
    bool choiceReused = false;

private:
    void buildNodes();
    void resetNodes();
    void selectLod(PatchLodNode& node);
    void clearSubtreeState(PatchLodNode& node, int32_t state);
    PatchLodNode& childNode(PatchLodNode& node, int32_t i);
    void forceSplitParent(PatchLodNode& node);
    void fixCracks(PatchLodNode& node);
    void updateNodeMeshes(PatchLodNode& node, bool submit);
    void prepareNodeMesh(PatchLodNode& node);
    void releaseNodeBuffer(PatchLodNode& node);
    void releaseSubtreeBuffers(PatchLodNode& node);
    void submitNode(PatchLodNode& node);
    void deleteBuffers();
    float sqrDistanceTo(const PatchLodNode& node) const;
};

} // namespace vireo
