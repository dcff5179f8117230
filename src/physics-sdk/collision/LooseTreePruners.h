#pragma once
// The loose quadtree (structure type 3) and loose octree (type 2) pruners. Every object sits in exactly one
// node: the deepest whose loose region (twice the node's size, about its centre) holds the object's
// bounding sphere; a node counts the objects of its whole subtree. Queries walk from the root, skip
// subtrees whose loose region misses the query, take whole subtrees that lie inside it, and test the
// objects of the nodes in between. The trees are linear: nodes level by level in one array, children of
// node i at b·i + 1 to b·i + b (b = 4 or 8), addressed inside a level by Morton order.

#include "physics-sdk/collision/Pruner.h"

namespace vireo::physicssdk {

inline constexpr uint32_t kLooseTreeMaxDepth = 8;
inline constexpr uint32_t kLooseTreePrunerTag = 1;
inline constexpr uint32_t kLooseTreeNodesTag = 19;
// 1 / ln 2: ln(S / 2r) times it is the deepest level whose cells are at least 2r wide.
inline constexpr double kLevelScale = 1.4426950408889634;
// The quadtree's cells span this range on the third axis.
inline constexpr float kColumnBottom = -1.0e6f;
inline constexpr float kColumnTop = 1.0e6f;

// The walks both trees share; the trees give their node geometry and placement.
class LooseTreePruner : public Pruner {
public:
    ~LooseTreePruner() override = default;

    bool add(PrunerObject& object) override;
    bool remove(PrunerObject& object) override;
    bool update(PrunerObject& object) override;
    void commit() override;
    bool cull(QueryScratch& scratch, PrunerResults& out, const Plane* planes, uint32_t planeCount,
              uint32_t flags, uint32_t groupMask) override;
    uint32_t raycast(QueryScratch& scratch, PrunerRaycastCallback callback, void* user, const PrunerRay& ray,
                     float& maxDistance, uint32_t groupMask) override;
    bool overlapAabb(QueryScratch& scratch, PrunerResults& out, const MinMaxBox& box, bool firstOnly,
                     uint32_t groupMask) override;
    bool overlapOrientedBox(QueryScratch& scratch, PrunerResults& out, const SweepBox& box, bool firstOnly,
                            uint32_t groupMask) override;
    bool overlapSphere(QueryScratch& scratch, PrunerResults& out, const Sphere& sphere, bool firstOnly,
                       uint32_t groupMask) override;
    bool overlapCapsule(QueryScratch& scratch, PrunerResults& out, const Capsule& capsule, bool firstOnly,
                        uint32_t groupMask) override;

    virtual bool hasTree() const = 0;
    virtual uint32_t nodeCount() const = 0;
    virtual int32_t countOf(uint32_t node) const = 0;
    virtual PrunerObject* headOf(uint32_t node) const = 0;
    // The node's loose region as a box (the quadtree's spans the column range on its third axis).
    virtual void nodeBox(uint32_t node, MinMaxBox& out) const = 0;

protected:
    virtual uint32_t branching() const = 0;
    virtual bool buildStructure() = 0;
    virtual void destroyStructure() = 0;
    // Places an unplaced object from its bounding sphere; false (reported) when the tree refuses it.
    virtual bool placeObject(PrunerObject& object) = 0;
    // True when the object's current node still holds its bounding sphere.
    virtual bool stillFits(PrunerObject& object) = 0;
    virtual void adjustCount(uint32_t node, int32_t delta) = 0;
    virtual void setHead(uint32_t node, PrunerObject* head) = 0;

    bool ensureTree();
    bool build();
    void linkObject(PrunerObject& object, uint32_t node);
    void unlinkObject(PrunerObject& object);
    uint32_t nodeIndexOf(const PrunerObject& object) const;
    void* nodeAddress(uint32_t node) const;
    virtual const void* nodeBase() const = 0;
    virtual size_t nodeStride() const = 0;
    bool boundingSphere(PrunerObject& object, float* sphere) const;
    template <typename Visit> void forEachInSubtree(uint32_t node, Visit visit) const;
    // Whether a whole subtree taken by a query must still test its objects (the quadtree's tests leave its
    // third axis open).
    virtual bool subtreeNeedsTest() const = 0;
    // The order in which a finite raycast visits a node's children (digits 0 to branching - 1).
    virtual void childOrder(const Vector3& direction, uint32_t* order) const;

    MinMaxBox m_world{};
    uint32_t m_maxDepth = 0;
};

struct QuadtreeCell {
    int32_t count;
    PrunerObject* head;
};

struct LooseQuadtree {
    float rectangle[4];
    float offset[2];
    float rootSize;
    float maxHalfSize;
    int32_t secondAxis;
    uint32_t maxDepth;
    uint32_t cellCount;
    QuadtreeCell* cells;
};

class QuadtreePruner final : public LooseTreePruner {
public:
    QuadtreePruner() { m_world.clearToEmpty(); }
    ~QuadtreePruner() override { destroyStructure(); }

    bool init(const PruningDescriptor& descriptor) override;

    bool hasTree() const override { return m_tree != nullptr; }
    uint32_t nodeCount() const override { return m_tree != nullptr ? m_tree->cellCount : 0; }
    int32_t countOf(uint32_t node) const override { return m_tree->cells[node].count; }
    PrunerObject* headOf(uint32_t node) const override { return m_tree->cells[node].head; }
    void nodeBox(uint32_t node, MinMaxBox& out) const override;
    int32_t secondAxis() const { return m_secondAxis; }
    uint32_t maxDepth() const { return m_maxDepth; }
    const LooseQuadtree* tree() const { return m_tree; }

protected:
    uint32_t branching() const override { return 4; }
    bool buildStructure() override;
    void destroyStructure() override;
    bool placeObject(PrunerObject& object) override;
    bool stillFits(PrunerObject& object) override;
    void adjustCount(uint32_t node, int32_t delta) override { m_tree->cells[node].count += delta; }
    void setHead(uint32_t node, PrunerObject* head) override { m_tree->cells[node].head = head; }
    const void* nodeBase() const override { return m_tree->cells; }
    size_t nodeStride() const override { return sizeof(QuadtreeCell); }
    bool subtreeNeedsTest() const override { return true; }
    // Front to back: the child positions sorted by the projection of their centres on the direction.
    void childOrder(const Vector3& direction, uint32_t* order) const override;

private:
    // The loose square of a cell on the two tree axes: (first min, second min, first max, second max).
    void looseSquare(uint32_t cell, float* square) const;
    bool squareFits(uint32_t cell, const float* objectSquare) const;

    int32_t m_secondAxis = 2;
    LooseQuadtree* m_tree = nullptr;
};

struct OctreeNode {
    MinMaxBox bounds;
    int32_t count;
    PrunerObject* head;
};

struct LooseOctree {
    MinMaxBox worldBox;
    float offset[3];
    float rootSize;
    float maxHalfSize;
    uint32_t maxDepth;
    uint32_t nodeCount;
    OctreeNode* nodes;
};

class OctreePruner final : public LooseTreePruner {
public:
    OctreePruner() { m_world.clearToEmpty(); }
    ~OctreePruner() override { destroyStructure(); }

    bool init(const PruningDescriptor& descriptor) override;

    bool hasTree() const override { return m_tree != nullptr; }
    uint32_t nodeCount() const override { return m_tree != nullptr ? m_tree->nodeCount : 0; }
    int32_t countOf(uint32_t node) const override { return m_tree->nodes[node].count; }
    PrunerObject* headOf(uint32_t node) const override { return m_tree->nodes[node].head; }
    void nodeBox(uint32_t node, MinMaxBox& out) const override { out = m_tree->nodes[node].bounds; }
    uint32_t maxDepth() const { return m_maxDepth; }
    const LooseOctree* tree() const { return m_tree; }

protected:
    uint32_t branching() const override { return 8; }
    bool buildStructure() override;
    void destroyStructure() override;
    bool placeObject(PrunerObject& object) override;
    bool stillFits(PrunerObject& object) override;
    void adjustCount(uint32_t node, int32_t delta) override { m_tree->nodes[node].count += delta; }
    void setHead(uint32_t node, PrunerObject* head) override { m_tree->nodes[node].head = head; }
    const void* nodeBase() const override { return m_tree->nodes; }
    size_t nodeStride() const override { return sizeof(OctreeNode); }
    bool subtreeNeedsTest() const override { return false; }

private:
    LooseOctree* m_tree = nullptr;
};

} // namespace vireo::physicssdk
