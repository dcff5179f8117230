/*
 * Splits a terrain's tree instances into a binary tree by vertical planes, gives its nodes world
 * bounds, and orders the quads of a leaf's billboard mesh for a view cell. Building runs top down:
 * a node measures its instances, picks a plane, passes its indices to two children and keeps none
 * itself. A newly appended instance later walks down the same planes, so building and inserting
 * must be given the same terrain position and size. The nodes store indices into the shared
 * instance set, so the tree holds only while that list keeps its order. Parents own their children
 * and a leaf owns its mesh.
 */
#include "terrain/render/TreeSpatialTree.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/Object.h"
#include "gfx/mesh/Mesh.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vireo {

namespace {

// With normal (1, 0, 0) and distance -5, a point at x = 8 gives 3 and one at x = 5 gives 0.
// Building and inserting both send results above zero left and the rest right, so a point on the
// plane goes right.
float treeSplitSide(const Vector3& normal, float distance, const Vector3& p) {
    return normal.x * p.x + normal.y * p.y + normal.z * p.z + distance;
}

// The direction towards a camera in each view cell: the quads are drawn by ascending dot product with it,
// farthest from the camera first. Columns run -x, middle, +x; rows +z, middle, -z.
const Vector3 kViewCellSortDirections[9] = {
    {-1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f},   {1.0f, 0.0f, 1.0f},  {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 0.0f},  {-1.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, -1.0f},
};

} // namespace

Vector3 instanceWorldPosition(const TerrainInstance& instance, const Vector3& terrainPosition,
                              const Vector3& terrainSize) {
    // On a terrain 1000 wide placed at x = -200, a stored x of 0.5 becomes 300.
    return {instance.position.x * terrainSize.x + terrainPosition.x,
            instance.position.y * terrainSize.y + terrainPosition.y,
            instance.position.z * terrainSize.z + terrainPosition.z};
}

void encapsulateInstanceBounds(CenterExtentBox& box, const TerrainInstanceSet& set,
                               const TerrainInstance& instance, const Vector3& terrainPosition,
                               const Vector3& terrainSize) {
    const Vector3 p = instanceWorldPosition(instance, terrainPosition, terrainSize);
    // With this zero box both corners below fall on the instance's own position.
    CenterExtentBox prototypeBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // Records are rebuilt with the prototypes; one that is missing counts as a point.
    if (instance.prototypeIndex >= 0 &&
        static_cast<size_t>(instance.prototypeIndex) < set.prototypeRuntime.size()) {
        prototypeBounds = set.prototypeRuntime[static_cast<size_t>(instance.prototypeIndex)].bounds;
    }
    const Vector3 s{instance.horizontalScale, instance.verticalScale, instance.horizontalScale};
    const Vector3& c = prototypeBounds.center;
    const Vector3& e = prototypeBounds.extent;
    // Scaling is about the instance's position, not the box centre: with position y 5, scale 2,
    // centre 2 and extent 3, the lower corner is 5 + 2 * (2 - 3) = 3 and the upper one 15.
    box.encapsulate({p.x + s.x * (c.x - e.x), p.y + s.y * (c.y - e.y), p.z + s.z * (c.z - e.z)});
    box.encapsulate({p.x + s.x * (c.x + e.x), p.y + s.y * (c.y + e.y), p.z + s.z * (c.z + e.z)});
}

CenterExtentBox computeInstancesBounds(const TerrainInstanceSet& set, const DynamicArray<int32_t>& indices,
                                       const Vector3& terrainPosition, const Vector3& terrainSize) {
    CenterExtentBox box{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (indices.empty()) {
        return box;
    }
    // Starting at a listed position keeps the origin out of the result; a box left at zero would
    // stretch from there to the trees. The indices are not range checked, so they must lie within
    // the set's instances.
    box.center =
        instanceWorldPosition(set.instances[static_cast<size_t>(indices[0])], terrainPosition, terrainSize);
    for (int32_t index : indices) {
        encapsulateInstanceBounds(box, set, set.instances[static_cast<size_t>(index)], terrainPosition,
                                  terrainSize);
    }
    return box;
}

// Prototype sizes are left out here because the split plane should follow where the instances
// stand; one very wide tree would otherwise shift the centre.
CenterExtentBox computeInstancePositionsBounds(const TerrainInstanceSet& set,
                                               const DynamicArray<int32_t>& indices,
                                               const Vector3& terrainPosition, const Vector3& terrainSize) {
    CenterExtentBox box{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (indices.empty()) {
        return box;
    }
    box.center =
        instanceWorldPosition(set.instances[static_cast<size_t>(indices[0])], terrainPosition, terrainSize);
    for (int32_t index : indices) {
        box.encapsulate(
            instanceWorldPosition(set.instances[static_cast<size_t>(index)], terrainPosition, terrainSize));
    }
    return box;
}

// Height plays no part. A point exactly on the upper edge counts as the middle, one exactly on the
// lower edge as outside. For a box from -10 to 10 in both axes, the point x = 15, z = 0 gives
// column 2 and row 3, so cell 5, whose sort direction is +x.
int32_t computeViewCell(const CenterExtentBox& box, const Vector3& point) {
    const Vector3 lo = box.center - box.extent;
    const Vector3 hi = box.center + box.extent;
    const int32_t column = point.x > hi.x ? 2 : (point.x > lo.x ? 1 : 0);
    const int32_t row = point.z > hi.z ? 0 : (point.z > lo.z ? 3 : 6);
    return column + row;
}

// ---- nodes ----

TreeSpatialNode::TreeSpatialNode(TerrainInstanceSet* set)
    : instanceSet(set), instanceIndices(kMemLabelTerrainDynamicArrays) {}

TreeSpatialNode::~TreeSpatialNode() {
    destroyBillboardMesh();
    destroyTreeSpatialTree(right);
    destroyTreeSpatialTree(left);
}

void TreeSpatialNode::destroyBillboardMesh() {
    if (billboardMesh != nullptr) {
        // The deletion goes by id; the pointer itself is only compared with null.
        destroyObjectById(billboardMeshId);
    }
    billboardMesh = nullptr;
    billboardMeshId = 0;
}

// The lists must not be this node's own, because its storage is released first. Their contents are
// moved into the children, and from then on the node's instances are reached through its subtrees.
void TreeSpatialNode::makeChildren(DynamicArray<int32_t>& leftList, DynamicArray<int32_t>& rightList) {
    instanceIndices.freeStorage();
    destroyTreeSpatialTree(left);
    destroyTreeSpatialTree(right);
    left = VIREO_NEW(TreeSpatialNode, kMemLabelTerrain, instanceSet);
    right = VIREO_NEW(TreeSpatialNode, kMemLabelTerrain, instanceSet);
    left->instanceIndices = std::move(leftList);
    right->instanceIndices = std::move(rightList);
}

// True means the children and the plane are set. False leaves the node a leaf with its indices
// untouched; the plane may have been written by then, but it is not read while the node is a leaf.
bool TreeSpatialNode::splitIndices(const Vector3& terrainPosition, const Vector3& terrainSize,
                                   int32_t leafLimit) {
    const CenterExtentBox positions =
        computeInstancePositionsBounds(*instanceSet, instanceIndices, terrainPosition, terrainSize);
    DynamicArray<int32_t> leftList(kMemLabelTerrainDynamicArrays);
    DynamicArray<int32_t> rightList(kMemLabelTerrainDynamicArrays);
    // Height is ignored because the planes are vertical: instances that differ only in y cannot be
    // separated by one.
    const bool oneSpot = std::fabs(positions.extent.x) < kTreeSplitEpsilon &&
                         std::fabs(positions.extent.z) < kTreeSplitEpsilon;
    if (!oneSpot) {
        // Extents of 5 in x and 2 in z choose the x axis; equal extents choose z. With the centre
        // at x = 5 the distance becomes -5, so the plane passes through the middle of the
        // positions.
        splitNormal =
            positions.extent.z < positions.extent.x ? Vector3{1.0f, 0.0f, 0.0f} : Vector3{0.0f, 0.0f, 1.0f};
        splitDistance = -(splitNormal.x * positions.center.x + splitNormal.y * positions.center.y +
                          splitNormal.z * positions.center.z);
        for (int32_t index : instanceIndices) {
            const Vector3 p = instanceWorldPosition(instanceSet->instances[static_cast<size_t>(index)],
                                                    terrainPosition, terrainSize);
            (treeSplitSide(splitNormal, splitDistance, p) > 0.0f ? leftList : rightList).pushBack(index);
        }
    }
    // An empty side must not be accepted: the other child would receive the whole list again and
    // the recursion in build might not end.
    if (oneSpot || leftList.empty() || rightList.empty()) {
        // The instances cannot be told apart by a plane. The leaf keeps them unless its billboard mesh
        // would then need more vertices than 16-bit indices reach: then they are halved by list order (a
        // zero plane sends every later instance to the right).
        if (static_cast<int32_t>(instanceIndices.size()) <= kMaxBillboardTreesPerMesh) {
            return false;
        }
        leftList.clear();
        rightList.clear();
        // 20000 instances at one spot become two lists of 10000; an odd count puts the extra one
        // on the right.
        const size_t half = instanceIndices.size() / 2;
        for (size_t k = 0; k < instanceIndices.size(); ++k) {
            (k < half ? leftList : rightList).pushBack(instanceIndices[k]);
        }
        splitNormal = {0.0f, 0.0f, 0.0f};
        splitDistance = 0.0f;
    }
    (void)leafLimit;
    makeChildren(leftList, rightList);
    return true;
}

void TreeSpatialNode::build(const Vector3& terrainPosition, const Vector3& terrainSize, int32_t leafLimit) {
    // The bounds have to come before the split, which empties this node's index list.
    bounds = computeInstancesBounds(*instanceSet, instanceIndices, terrainPosition, terrainSize);
    if (static_cast<int32_t>(instanceIndices.size()) <= leafLimit) {
        return;
    }
    // A refused split leaves a leaf that holds more than leafLimit, so code that walks the leaves
    // cannot take the limit as a hard maximum.
    if (!splitIndices(terrainPosition, terrainSize, leafLimit)) {
        return;
    }
    left->build(terrainPosition, terrainSize, leafLimit);
    right->build(terrainPosition, terrainSize, leafLimit);
}

// The instance must already be at the back of the set and not yet in the tree. When this returns
// false, the bounds on the path have already grown and the leaf's billboard mesh is gone, but the
// index is not stored, so the tree lacks the instance until it is rebuilt.
bool TreeSpatialNode::insertNewest(const Vector3& terrainPosition, const Vector3& terrainSize,
                                   int32_t leafLimit) {
    if (instanceSet->instances.empty()) {
        return false;
    }
    const auto newest = static_cast<int32_t>(instanceSet->instances.size() - 1);
    const TerrainInstance& instance = instanceSet->instances.back();
    const Vector3 p = instanceWorldPosition(instance, terrainPosition, terrainSize);
    TreeSpatialNode* node = this;
    encapsulateInstanceBounds(node->bounds, *instanceSet, instance, terrainPosition, terrainSize);
    // Each node on the way down grows too; a parent box that missed the new tree could cause its
    // whole subtree to be pruned.
    while (!node->isLeaf()) {
        node = treeSplitSide(node->splitNormal, node->splitDistance, p) > 0.0f ? node->left : node->right;
        encapsulateInstanceBounds(node->bounds, *instanceSet, instance, terrainPosition, terrainSize);
    }
    // computeViewCell does not return -1, so a comparison with a current cell cannot match and
    // take the old order as valid.
    node->sortedCell = -1;
    // The existing mesh has no quad for the new tree, so it is dropped and the leaf returns to the
    // state without a billboard.
    if (node->visibility != kTreeLeafNoBillboard) {
        node->destroyBillboardMesh();
        node->visibility = kTreeLeafNoBillboard;
    }
    if (node->instanceIndices.empty()) {
        node->instanceIndices.pushBack(newest);
        // An empty leaf's box was zero at the origin and has just been stretched from there to the
        // tree. Computing it afresh removes the origin.
        node->bounds =
            computeInstancesBounds(*instanceSet, node->instanceIndices, terrainPosition, terrainSize);
        return true;
    }
    // With a limit of 500, a leaf of 999 still accepts one more and a leaf of 1000 refuses. The
    // 64-bit product keeps doubling a large limit from overflowing.
    if (static_cast<int64_t>(node->instanceIndices.size()) >= 2 * static_cast<int64_t>(leafLimit)) {
        return false;
    }
    node->instanceIndices.pushBack(newest);
    encapsulateInstanceBounds(node->bounds, *instanceSet, instance, terrainPosition, terrainSize);
    return true;
}

// Quad i must belong to instanceIndices[i], so the mesh's vertices have to be in the order of that
// list. Vertices stay where they are; only the index buffer is replaced.
void TreeSpatialNode::sortBillboardIndices(int32_t cell) {
    if (billboardMesh == nullptr) {
        return;
    }
    const size_t n = std::min(instanceIndices.size(), static_cast<size_t>(kMaxBillboardTreesPerMesh));
    std::vector<std::pair<int32_t, float>> pairs(n);
    const Vector3 direction = kViewCellSortDirections[std::clamp(cell, 0, 8)];
    for (size_t i = 0; i < n; ++i) {
        const Vector3& p = instanceSet->instances[static_cast<size_t>(instanceIndices[i])].position;
        pairs[i] = {static_cast<int32_t>(i), p.x * direction.x + p.y * direction.y + p.z * direction.z};
    }
    // Seen from above there is no horizontal order to prefer and the direction is zero, so the
    // quads stay in list order.
    if (cell != kViewCellAbove) {
        std::sort(pairs.begin(), pairs.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    std::vector<uint16_t> indices(n * 6);
    for (size_t q = 0; q < n; ++q) {
        // Tree 2 of the leaf owns vertices 8 to 11 and gets the triangles 8, 9, 10 and 10, 9, 11.
        const auto a = static_cast<uint16_t>(4 * pairs[q].first);
        uint16_t* out = &indices[q * 6];
        out[0] = a;
        out[1] = static_cast<uint16_t>(a + 1);
        out[2] = static_cast<uint16_t>(a + 2);
        out[3] = static_cast<uint16_t>(a + 2);
        out[4] = static_cast<uint16_t>(a + 1);
        out[5] = static_cast<uint16_t>(a + 3);
    }
    billboardMesh->setIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0,
                              kMeshTopologyTriangles, kIndices16Bit | kIndicesWholeMesh);
}

TreeSpatialNode* buildTreeSpatialTree(TerrainInstanceSet* set, const Vector3& terrainPosition,
                                      const Vector3& terrainSize, int32_t leafLimit) {
    auto* root = VIREO_NEW(TreeSpatialNode, kMemLabelTerrain, set);
    const auto n = static_cast<int32_t>(set->instances.size());
    // The empty root keeps its zero box; insertNewest replaces it when the first instance arrives.
    if (n == 0) {
        return root;
    }
    root->instanceIndices.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        root->instanceIndices[static_cast<size_t>(i)] = i;
    }
    // Insertion lets a leaf grow to twice its limit. Lowered to 8192, that is 16384 trees or 65536
    // vertices, whose last index, 65535, still fits 16 bits. This holds as long as insertNewest is
    // not given a larger limit.
    root->build(terrainPosition, terrainSize, std::min(leafLimit, kMaxBillboardTreesPerMesh / 2));
    return root;
}

// Null is accepted, which lets a leaf's destructor pass its absent children without a test.
void destroyTreeSpatialTree(TreeSpatialNode* root) {
    if (root != nullptr) {
        VIREO_DELETE(root, kMemLabelTerrain);
    }
}

} // namespace vireo
