#pragma once
// The two-way tree of axis-aligned boxes built top-down over primitives (triangles of a mesh or boxes of
// objects) by a BoxTreeBuilder, which supplies the primitives' bounds and centres and the splitting rules.
// All nodes of a build come from one pool of 2n - 1 nodes; the tree refits in place (all nodes, or only
// the marked ones and their ancestors) and culls against plane sets.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// Split rules of a builder (combinable flags).
inline constexpr uint32_t kSplitAtLongestAxisCentre = 0x1; // box centre along the longest axis
inline constexpr uint32_t kSplitAtLargestVariance = 0x2;   // mean centre along the axis of largest variance
inline constexpr uint32_t kSplitTryAxesInOrder = 0x4;      // axes from the longest to the shortest
inline constexpr uint32_t kSplitMostEvenAxis = 0x8;        // the axis dividing the primitives most evenly
inline constexpr uint32_t kSplitHalfRange = 0x10;          // the index range in half
inline constexpr uint32_t kSplitAtCornerMean = 0x20;       // triangles: set value is the corner mean

// Secondary allocator flags of the tree's storage.
inline constexpr uint32_t kBoxTreeIndexFlags = 61;
inline constexpr uint32_t kBoxTreeNodeFlags = 26;
inline constexpr uint32_t kBoxTreeWorkListFlags = 1;
// The bounds of an empty leaf after a refit.
inline constexpr float kBoxTreeEmptyMinimum = 1.0e30f;
inline constexpr float kBoxTreeEmptyMaximum = -1.0e30f;

// The bit of BoxTreeNode::children telling that the pair lives in the tree's pool.
inline constexpr uintptr_t kBoxTreePooledPair = 1;

struct BoxTreeNode {
    Vector3 min;
    Vector3 max;
    uintptr_t children; // the first of two consecutive children | kBoxTreePooledPair, 0 for a leaf
    BoxTreeNode* parent;
    uint32_t* primitives;
    uint32_t primitiveCount;

    BoxTreeNode* firstChild() const { return reinterpret_cast<BoxTreeNode*>(children & ~kBoxTreePooledPair); }
    bool isLeaf() const { return children == 0; }
};

class BoxTreeBuilder {
public:
    virtual ~BoxTreeBuilder() = default;
    // Writes the node's box; false for no primitives.
    virtual bool computeBounds(const uint32_t* indices, uint32_t count, BoxTreeNode& node) = 0;
    // The default is the centre of the node's box on the axis.
    virtual float splitValueOfSet(const uint32_t* indices, uint32_t count, const BoxTreeNode& node, int axis);
    virtual float splitValueOf(uint32_t primitive, int axis) = 0;
    virtual void centreOf(uint32_t primitive, Vector3& out) = 0;
    virtual bool allowSplit(const uint32_t*, uint32_t, const BoxTreeNode&) { return true; }
    // Tables a one-call build reads in place of the calls above, set up before the build and dropped after
    // it: splitTable holds splitValueOf of every primitive on x, y and z (three floats each) and
    // boundsTable one box per primitive whose union, in the node's order, is what computeBounds gives.
    // setsSplitAtBoxCentre tells that splitValueOfSet is the default (the centre of the node's box). A
    // builder that cannot give a table leaves it null and its calls are made.
    virtual void prepareTables() {}
    virtual void releaseTables() {}
    const float* splitTable = nullptr;
    const MinMaxBox* boundsTable = nullptr;
    bool setsSplitAtBoxCentre = false;

    uint32_t leafLimit = 1;
    uint32_t rules = kSplitAtLongestAxisCentre;
    float referenceCoordinate = 0.0f;
    int32_t fixedAxis = -1;
    float margin = 0.0f;
    uint32_t primitiveCount = 0;
    BoxTreeNode* nodePool = nullptr;
    MinMaxBox rootBox{};
    bool rootBoxPending = false;
    uint32_t totalPrimitives = 0;
    uint32_t nodeCount = 0;
    uint32_t forcedSplits = 0;
};

// Primitives are 24-byte boxes.
class BoxSourceBuilder final : public BoxTreeBuilder {
public:
    ~BoxSourceBuilder() override { releaseTables(); }
    const MinMaxBox* boxes = nullptr;

    bool computeBounds(const uint32_t* indices, uint32_t count, BoxTreeNode& node) override;
    float splitValueOf(uint32_t primitive, int axis) override;
    void centreOf(uint32_t primitive, Vector3& out) override;
    void prepareTables() override;
    void releaseTables() override;

private:
    float* m_splitValues = nullptr;
};

// Primitives are the triangles of a mesh (32-bit corner triples into a vertex array).
class TriangleSourceBuilder final : public BoxTreeBuilder {
public:
    const uint32_t* triangles = nullptr;
    const Vector3* vertices = nullptr;

    bool computeBounds(const uint32_t* indices, uint32_t count, BoxTreeNode& node) override;
    float splitValueOfSet(const uint32_t* indices, uint32_t count, const BoxTreeNode& node,
                          int axis) override;
    float splitValueOf(uint32_t primitive, int axis) override;
    void centreOf(uint32_t primitive, Vector3& out) override;
    // The split values always; the triangles' boxes unless a corner is NaN, whose place in the order
    // of a union decides the result.
    void prepareTables() override;
    void releaseTables() override;
    ~TriangleSourceBuilder() override { releaseTables(); }

private:
    float* m_splitValues = nullptr;
    MinMaxBox* m_boxes = nullptr;
};

inline constexpr uint32_t kBoxTreeNoParent = 0xFFFFFFFFu;

class BoxTree {
public:
    // The callback of cullByPlanes: (primitive count, primitives, 1 when only partly inside, user data).
    using CullCallback = int (*)(uint32_t count, const uint32_t* primitives, int partial, void* user);
    using WalkCallback = bool (*)(const BoxTreeNode* node, void* user);
    using DepthCallback = bool (*)(const BoxTreeNode* node, uint32_t level, void* user);

    BoxTree() = default;
    ~BoxTree() { destroy(); }
    BoxTree(const BoxTree&) = delete;
    BoxTree& operator=(const BoxTree&) = delete;

    // Frees the work list, the nodes with their owned child pairs, and the indices.
    void release();
    // release, then the refit mask.
    void destroy();
    // False without a builder, with no primitives or when an allocation fails.
    bool build(BoxTreeBuilder* builder);
    // Mode 0 starts (0, or -1 without builder or primitives); mode 1 processes pending nodes until the
    // budget of primitives is spent (1 while work remains, 0 when finished); other modes -1.
    int buildProgressive(BoxTreeBuilder* builder, int mode, uint32_t budget);
    int refitAll(const MinMaxBox* primitiveBoxes);
    void markForRefit(uint32_t nodeIndex);
    int refitMarked(const MinMaxBox* primitiveBoxes);
    bool resizeRefitMask(uint32_t bitCount);
    // Bit i of activeMask selects plane i. The bit of the plane that culls the node, else the callback's
    // answer for the last reported part (0 when nothing was reported).
    int cullByPlanes(const BoxTreeNode* node, const Plane* planes, uint32_t activeMask, CullCallback callback,
                     void* user) const;
    void walk(WalkCallback callback, void* user) const;
    uint32_t depth(DepthCallback callback, void* user) const;

    const BoxTreeNode* root() const { return m_nodes; }
    BoxTreeNode* nodesArray() const { return m_nodes; }
    const uint32_t* indices() const { return m_indices; }
    uint32_t nodeCount() const { return m_nodeCount; }
    uint32_t totalPrimitives() const { return m_totalPrimitives; }
    const uint32_t* refitMask() const { return m_refitMask; }
    uint32_t refitMaskWords() const { return m_refitMaskWords; }
    // Starts loading the entry markForRefit first reads for the node.
    void prefetchRefitPath(uint32_t nodeIndex) const {
        if (m_parents != nullptr && nodeIndex < m_nodeCount) {
            __builtin_prefetch(m_parents + nodeIndex);
        }
    }

private:
    // keepParents: the build writes the parent table (the progressive build's trees are marked for refit).
    bool startBuild(BoxTreeBuilder* builder, bool keepParents);
    // Sets the node's mark; false when it was set already.
    bool markNodeForRefit(uint32_t index);
    void refitNode(BoxTreeNode& node, const MinMaxBox* primitiveBoxes);
    void noteParentOf(uint32_t firstChild, const BoxTreeNode& node);
    // Writes the parent table of a finished tree from its nodes; leaves it null when its memory fails.
    void buildParentTable();

    uint32_t* m_indices = nullptr;
    BoxTreeNode* m_nodes = nullptr;
    // Each node's parent index (kBoxTreeNoParent for the root), written as the progressive build splits
    // nodes, and for the one-call build's trees on their first refit mark (null until then).
    uint32_t* m_parents = nullptr;
    uint32_t* m_refitMask = nullptr;
    uint32_t m_refitMaskWords = 0;
    uint32_t m_nodeCount = 0;
    uint32_t m_totalPrimitives = 0;
    GrowableArray* m_workList = nullptr;
    uint32_t m_workListHead = 0;
};

} // namespace vireo::physicssdk
