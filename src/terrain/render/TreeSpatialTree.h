#pragma once
// The space partition over a terrain's tree instances that every per-camera tree view keeps: a binary tree
// whose leaves hold up to a leaf limit of instance indices and whose inner nodes split their instances by a
// vertical plane across the larger horizontal extent of the positions. A camera's update prunes whole
// nodes by distance and frustum with it and draws distant leaves as one billboard mesh each.
//
// World positions: an instance's position (0..1 across the terrain) times the terrain size, plus the
// terrain position. World bounds: the prototype's bounds scaled by (horizontalScale, verticalScale,
// horizontalScale) and moved by the world position.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class Mesh;
struct TerrainInstanceSet;
struct TerrainInstance;

// The leaf limit every caller uses.
inline constexpr int32_t kTreeLeafLimit = 500;
// A billboard mesh has four vertices per tree and 16-bit indices: it holds at most this many trees.
inline constexpr int32_t kMaxBillboardTreesPerMesh = 16384;
// Positions whose horizontal extent is below this in both axes stand at one spot and are not split.
inline constexpr float kTreeSplitEpsilon = 1e-5f;

// Leaf visibility states.
inline constexpr int32_t kTreeLeafNoBillboard = 0;
inline constexpr int32_t kTreeLeafVisible = 1;
inline constexpr int32_t kTreeLeafVisibleLastFrame = -1;
// The view cell of a camera above a box's footprint.
inline constexpr int32_t kViewCellAbove = 4;

struct TreeSpatialNode {
    explicit TreeSpatialNode(TerrainInstanceSet* set);
    // Destroys the billboard mesh, then the right and the left subtree.
    ~TreeSpatialNode();
    TreeSpatialNode(const TreeSpatialNode&) = delete;
    TreeSpatialNode& operator=(const TreeSpatialNode&) = delete;

    bool isLeaf() const { return left == nullptr; }
    // Computes the bounds and splits the node's indices while a leaf would hold more than leafLimit.
    void build(const Vector3& terrainPosition, const Vector3& terrainSize, int32_t leafLimit);
    // Places the set's newest instance; false when the leaf it falls in holds twice leafLimit or more
    // (the caller rebuilds the tree).
    bool insertNewest(const Vector3& terrainPosition, const Vector3& terrainSize, int32_t leafLimit);
    // Rewrites the billboard mesh's indices with the quads in drawing order for a camera in cell.
    void sortBillboardIndices(int32_t cell);
    // Destroys the billboard mesh and clears the pointer.
    void destroyBillboardMesh();

    TerrainInstanceSet* instanceSet = nullptr;
    DynamicArray<int32_t> instanceIndices;
    CenterExtentBox bounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    Mesh* billboardMesh = nullptr;
    int32_t sortedCell = 0;
    int32_t viewCell = 0;
    int32_t visibility = kTreeLeafNoBillboard;
    Vector3 splitNormal{0.0f, 0.0f, 0.0f};
    float splitDistance = 0.0f;
    TreeSpatialNode* left = nullptr;
    TreeSpatialNode* right = nullptr;

private:
    bool splitIndices(const Vector3& terrainPosition, const Vector3& terrainSize, int32_t leafLimit);
    void makeChildren(DynamicArray<int32_t>& leftList, DynamicArray<int32_t>& rightList);
    // The id the billboard mesh was registered under (a world tear-down may delete the mesh first).
    int32_t billboardMeshId = 0;
    friend class TerrainTreeView;
};

// A new tree over every instance of the set (an empty leaf when there is none). Leaf limits above half of
// kMaxBillboardTreesPerMesh are lowered to it, so that a leaf's billboard mesh keeps 16-bit indices.
TreeSpatialNode* buildTreeSpatialTree(TerrainInstanceSet* set, const Vector3& terrainPosition,
                                      const Vector3& terrainSize, int32_t leafLimit);
void destroyTreeSpatialTree(TreeSpatialNode* root);

Vector3 instanceWorldPosition(const TerrainInstance& instance, const Vector3& terrainPosition,
                              const Vector3& terrainSize);
// Grows box by the two corners of the instance's world bounds.
void encapsulateInstanceBounds(CenterExtentBox& box, const TerrainInstanceSet& set,
                               const TerrainInstance& instance, const Vector3& terrainPosition,
                               const Vector3& terrainSize);
// The box of the listed instances' world bounds, and of their world positions; both start at the first
// listed position with zero extent. An empty list gives a zero box.
CenterExtentBox computeInstancesBounds(const TerrainInstanceSet& set, const DynamicArray<int32_t>& indices,
                                       const Vector3& terrainPosition, const Vector3& terrainSize);
CenterExtentBox computeInstancePositionsBounds(const TerrainInstanceSet& set,
                                               const DynamicArray<int32_t>& indices,
                                               const Vector3& terrainPosition, const Vector3& terrainSize);
// The cell 0..8 of point around the box's footprint: column 0, 1, 2 from -x to +x, rows 6, 3, 0 from -z to
// +z; 4 is above the box.
int32_t computeViewCell(const CenterExtentBox& box, const Vector3& point);

} // namespace vireo
