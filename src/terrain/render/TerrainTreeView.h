#pragma once
// TerrainTreeView: one camera's drawing state of one terrain's trees. It owns the spatial tree over the
// tree instances, the billboard material with the leaves' billboard meshes and the cross-fade meshes, and
// one mesh draw record per drawn sub-mesh of every tree instance. Each frame (render) it splits the trees
// by horizontal distance from the camera: near trees drawn as their prototype's mesh, trees in the
// cross-fade band drawn one by one as billboards, and whole leaves beyond the mesh band drawn from one
// cached billboard mesh each. Main thread only.
//
// A view made for an instance set none of whose prototypes has a material stays inert: every operation
// then does nothing.

#include "core/containers/DynamicArray.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/QueuedMeshDraw.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "terrain/render/TreeSpatialTree.h"

#include <cstdint>

namespace vireo {

class Camera;
class Light;
class Material;
class TreeImposterAtlas;
class Mesh;
struct Plane;
struct TerrainInstanceSet;

// The billboard shader and the one used when it is missing.
inline constexpr char kTreeBillboardShaderName[] = "Hidden/Vireo/Terrain/Tree Billboard";
inline constexpr char kTreeBillboardFallbackShaderName[] = "Diffuse";
// The billboard material's atlas-texture property.
inline constexpr char kTreeBillboardAtlasProperty[] = "_MainTex";
// The mesh trees are lit by at most this many directional lights, published in global properties.
inline constexpr int32_t kTreeLightSlots = 4;
// Under this fade length the band counts as absent and mesh trees are opaque.
inline constexpr float kTreeFadeEpsilon = 1e-5f;

// A mesh draw record of one sub-mesh of one tree instance: made for every instance when the view is built
// (placed at the instance, its mesh's box scaled by the instance), given its properties, layer, shadows and
// lightmap by each update that draws its tree as a mesh, and handed to the camera's culling with the other
// near trees (appendMeshTreeDrawEntries), which draws it like any renderer. Owned by the view.
class TreeMeshDrawItem final : public QueuedMeshDraw {};
static_assert(sizeof(TreeMeshDrawItem) == sizeof(QueuedMeshDraw), "tree draw records share the draw pool");

// An instance's run of mesh draw records.
struct TreeInstanceRange {
    int32_t first = -1;
    int32_t count = 0;
};

class TerrainTreeView {
public:
    TerrainTreeView(TerrainInstanceSet* set, const Vector3& terrainPosition, int32_t lightmapIndex);
    ~TerrainTreeView();
    TerrainTreeView(const TerrainTreeView&) = delete;
    TerrainTreeView& operator=(const TerrainTreeView&) = delete;

    bool isInert() const { return instanceSet == nullptr; }

    // Rebuilds the spatial tree and every mesh draw record over the current instances.
    void rebuild(int32_t leafLimit);
    void rebuildDefault() { rebuild(kTreeLeafLimit); }
    // The set's newest instance joins the tree (the tree is rebuilt when its leaf is full) and gets its
    // records.
    void onInstanceAdded();
    // Every cached billboard mesh goes (rebuilt when next needed).
    void dropBillboardMeshes();
    void destroyMeshRenderers();
    void createMeshRenderers(int32_t instanceIndex);
    // The records of the last update's mesh trees, with their layers and world bounds.
    void appendMeshTreeDrawEntries(DynamicArray<RendererInterface*>& items, DynamicArray<int32_t>& layers,
                                   DynamicArray<CenterExtentBox>& bounds) const;

    // The whole per-frame update for camera (see the file comment): the split of the trees, the lights,
    // then the queued draws of the visible leaves and the cross-fade billboards, and the mesh trees' records
    // made ready for the camera's culling.
    void render(Camera& camera, const DynamicArray<Light*>& lights, float billboardStart, float treeDistance,
                float fadeLength, int32_t layer);
    // The first kTreeLightSlots lights' directions (towards the light) and colours go to the global
    // property sheet; the colours of the slots left over are zeroed. Then the scene's ambient is sent again.
    void publishLights(const DynamicArray<Light*>& lights);

    // The frame's distance bands (with or without billboards) and the split of the trees for a camera at
    // cameraPosition with the frustum planes: meshTrees, visibleLeaves and the cross-fade list, ordered
    // farthest first. render runs it; it needs no device.
    void setDistanceBands(float billboardStart, float treeDistance, float fadeLength,
                          bool billboardsAvailable);
    void updateVisibility(const Vector3& cameraPosition, const Plane planes[6]);

    // Fills mesh with one billboard quad per listed instance (at most kMaxBillboardTreesPerMesh), and its
    // index buffer in list order when writeIndices.
    void buildBillboardMesh(Mesh& mesh, const int32_t* indices, size_t count, bool writeIndices);
    // Makes sure the leaf has its billboard mesh and lists it as visible.
    void showLeafBillboard(TreeSpatialNode& leaf);
    // A near tree's bend by the wind at its bounds: a pure rotation (sway, then lean along the wind), and the
    // summed wind itself.
    void computeWindMatrix(const CenterExtentBox& bounds, float bend, float time, Matrix4x4& out,
                           Vector4& wind) const;
    // The billboard block: the atlas camera's basis, the camera position and the tree distance.
    void setBillboardCameraProperties(Camera& camera);

    TerrainInstanceSet* instanceSet = nullptr;
    Material* billboardMaterial = nullptr;
    MaterialPropertyBlock billboardProperties;
    Vector3 terrainSize{0.0f, 0.0f, 0.0f};
    Vector3 terrainPosition{0.0f, 0.0f, 0.0f};
    TreeSpatialNode* spatialRoot = nullptr;
    float treeDistanceSq = 0.0f;
    float crossFadeLength = 0.0f;
    float meshDistanceSq = 0.0f;
    float meshEnd = 0.0f;
    int32_t lightmapIndex = -1;
    // The cross-fade band's billboards, in meshes of at most kMaxBillboardTreesPerMesh trees each.
    DynamicArray<Mesh*> crossFadeMeshes;
    DynamicArray<int32_t> meshTrees;
    DynamicArray<TreeSpatialNode*> visibleLeaves;
    DynamicArray<int32_t> crossFadeTrees;
    TreeImposterAtlas* imposters = nullptr;
    int32_t builtColorSpace = 0;
    DynamicArray<TreeMeshDrawItem*> meshRendererEntries;
    DynamicArray<CenterExtentBox> meshRendererBounds;
    DynamicArray<TreeInstanceRange> instanceRanges;

private:
    void collectVisible(TreeSpatialNode& node, const Vector3& cameraPosition, const Plane planes[6]);
    void collectLeafTrees(TreeSpatialNode& leaf, const Vector3& cameraPosition, const Plane planes[6]);
    void releaseLeavesThatLeftTheView(const DynamicArray<TreeSpatialNode*>& previous);
    void queueBillboards(Camera& camera, int32_t layer);
    void prepareMeshTrees(Camera& camera, int32_t layer);
    void destroyCrossFadeMeshes();
    Mesh* getCrossFadeMesh(size_t chunk);
    CenterExtentBox instanceWorldBounds(const TerrainInstance& instance) const;
    void bindAtlasTexture();
    // The atlas follows the device: made again when render targets come or go.
    void refreshImposterAvailability();

    DynamicArray<int32_t> crossFadeMeshIds;
};

} // namespace vireo
