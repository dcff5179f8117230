#pragma once
// The packed k-d trees of the visibility data: one top tree over the scene whose leaves are zones, and in
// every zone a cell tree whose leaves map to cells. A tree is a breadth-first sequence of 2-bit node kinds
// (0, 1, 2: split on x, y, z; 3: leaf), a count directory that turns a node index into the index of its
// children in constant time, and optional stored splits. The children of inner node k are 2r - 1 (below
// the split) and 2r (at and above), r being the number of inner nodes among nodes 0..k.
//
// This file holds the tree view, the VisitTree a query records its walk of the top tree in, and the
// walkers: KdWalker (the start-cell search), FrustumKdWalker (the frustum zone pass), DebugKdWalker
// (debug drawing) and PointWalker (the point descent). Stacks hold kKdWalkStackEntries entries; the layout
// check refuses trees deeper than that allows.

#include <cstdint>

namespace vireo {

inline constexpr uint32_t kKdLeaf = 3;
inline constexpr int32_t kKdWalkStackEntries = 40;
// Trees deeper than this do not fit the walk stacks (a pop pushes at most two entries).
inline constexpr int32_t kKdMostDepth = kKdWalkStackEntries - 2;

struct PackedKdTree {
    uint32_t nodeCount;
    const uint32_t* kinds;
    const uint32_t* directory;
    const uint8_t* splitBase;
    uint32_t splitOffset;
    uint32_t elementSize;
    int32_t splitCount;

    uint32_t kind(uint32_t node) const { return (kinds[node >> 4] >> ((node & 15u) * 2u)) & 3u; }
    // The split of an inner node on its axis within the box.
    float split(uint32_t node, uint32_t axis, const float* boxMin, const float* boxMax) const;
};

// The words the kinds of n nodes take; the directory follows them.
inline uint32_t kdKindWords(uint32_t nodeCount) {
    return (nodeCount * 2u + 31u) >> 5;
}
// The words of the count directory of n nodes.
uint32_t kdDirectoryWords(uint32_t nodeCount);
int32_t countInnerNodesBefore(const uint32_t* directory, uint32_t nodeCount, uint32_t j);
int32_t innerCountThrough(const PackedKdTree& tree, uint32_t k);
// Lower child 2r - 1 (upper is one more).
inline uint32_t kdLowerChild(const PackedKdTree& tree, uint32_t k) {
    return static_cast<uint32_t>(2 * innerCountThrough(tree, k) - 1);
}

// ---- the visit tree ----

inline constexpr uint16_t kVisitUnexpanded = 0x8000;
inline constexpr uint16_t kVisitMarked = 0x4000;
inline constexpr uint16_t kVisitChildMask = 0x3FFF;
inline constexpr uint32_t kVisitTreeNodes = 2048;

struct VisitNode {
    uint16_t word0;
    uint16_t word1;
};

struct VisitTree {
    VisitNode nodes[kVisitTreeNodes];
    uint16_t freeHead;
    uint16_t root;
    uint8_t overflow;

    void reset();
    // A node (unexpanded, word 1 zero), or node 0 with the overflow byte set when none is left.
    uint16_t take();
    bool takeChecked(uint16_t& out);
    // Links the child in slot 1 (lower) or 2 (upper) of the parent.
    void link(uint16_t parent, uint16_t child, int slot);
    bool expanded(uint16_t node) const { return (nodes[node].word0 & kVisitUnexpanded) == 0; }
    bool marked(uint16_t node) const { return (nodes[node].word0 & kVisitMarked) != 0; }
    uint16_t lower(uint16_t node) const { return nodes[node].word0 & kVisitChildMask; }
    uint16_t upper(uint16_t node) const { return nodes[node].word1; }
};

// ---- walk entries ----

struct KdWalkEntry {
    float boxMin[3];
    int32_t node;
    float boxMax[3];
    uint8_t depth;
    uint8_t kind;
    uint8_t faceMask;
    uint8_t zero;
    uint16_t visit;
    uint16_t pad;
};

// The two children of an inner entry (kind 0..2).
void kdChildEntries(const PackedKdTree& tree, const KdWalkEntry& parent, KdWalkEntry& lower,
                    KdWalkEntry& upper);
KdWalkEntry kdRootEntry(const PackedKdTree& tree, const float* boxMin, const float* boxMax);

// Whether the box meets the quad of four corners (in order).
bool kdBoxOverlapsQuad(const float* boxMin, const float* boxMax, const float quad[4][3]);

struct KdWalkerQuery {
    const float (*nearQuad)[3];
    float point[3];
    uint32_t outsideCode;
    VisitTree* visit;
    const void* view;
};

struct KdWalker {
    KdWalkerQuery query;
    PackedKdTree tree;
    int32_t count;
    KdWalkEntry stack[kKdWalkStackEntries];

    void begin(const PackedKdTree& kdTree, const float* boxMin, const float* boxMax, const KdWalkerQuery& q);
    bool pushNode(const KdWalkEntry& candidate);
    bool nextLeaf(KdWalkEntry& out);
};

// The frustum zone pass's walker: every inner entry offers both children, the upper (link slot 2) first,
// to a push filter, which decides, takes and links the child's visit node and pushes it (push).
struct FrustumKdWalkerQuery {
    // The top tree's node reach table, one float per node, or null.
    const float* reach;
    VisitTree* visit;
    const void* view;
    // One bit per top-tree node: the zones in view.
    uint32_t* zoneBits;
    // 0 or less: no node is taken whole for its distance.
    float distanceFactor;
};

struct FrustumKdWalker;
// Whether the candidate child of the parent's visit node (slot 1 lower, 2 upper) was pushed.
using FrustumKdPushFilter = bool (*)(FrustumKdWalker& walker, const KdWalkEntry& candidate,
                                     uint16_t parentVisit, int slot, void* user);

struct FrustumKdWalker {
    FrustumKdWalkerQuery query;
    PackedKdTree tree;
    int32_t count;
    KdWalkEntry stack[kKdWalkStackEntries];
    FrustumKdPushFilter filter;
    void* filterUser;

    // Empties the stack and, when the tree has nodes, pushes the root entry given (or one built from the
    // box carrying the visit tree's root) without a test.
    void begin(const PackedKdTree& kdTree, const float* boxMin, const float* boxMax,
               const FrustumKdWalkerQuery& q, const KdWalkEntry* rootEntry = nullptr);
    // Onto the stack; false when it is full.
    bool push(const KdWalkEntry& entry);
    // The next leaf popped (only a root that is a leaf reaches here, the filter handles the others);
    // false when the stack is empty.
    bool nextLeaf(KdWalkEntry& out);
};

struct DebugKdWalker {
    PackedKdTree tree;
    int32_t count;
    KdWalkEntry stack[kKdWalkStackEntries];

    void begin(const PackedKdTree& kdTree, const float* boxMin, const float* boxMax);
    bool nextLeaf(KdWalkEntry& out);
};

// Clear a walker before use: every field zero and the node index of every stack entry -1.
void initKdWalkerRecording(KdWalker& walker);
void initFrustumKdWalker(FrustumKdWalker& walker);
void initDebugKdWalker(DebugKdWalker& walker);

// Follows only the child that holds the point (a point on a split goes to the upper child).
struct PointWalker {
    float point[3];
    uint32_t flags;
    PackedKdTree tree;
    int32_t count;
    KdWalkEntry stack[kKdWalkStackEntries];

    bool begin(const PackedKdTree& kdTree, const float* boxMin, const float* boxMax, const float* p);
    bool nextLeaf(KdWalkEntry& out);
};

} // namespace vireo
