// Building, refitting, culling and walking the box tree.
#include "physics-sdk/foundation/cooking/BoxTree.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include <emmintrin.h>

namespace vireo::physicssdk {
namespace {

// A stack of node indices in scratch storage, sized once for the whole tree.
class BoxTreeStack {
public:
    // One word more than asked for is allocated, so a capacity of 0 still gets a real block. A
    // failed allocation shows only through valid(), which callers test before the first push.
    explicit BoxTreeStack(uint32_t capacity)
        : m_words(static_cast<uint32_t*>(allocateScratch(
              sizeof(uint32_t) * (static_cast<size_t>(capacity) + 1), kScratchFlagsCallScratch))) {}
    ~BoxTreeStack() { freeScratch(m_words); }
    BoxTreeStack(const BoxTreeStack&) = delete;
    BoxTreeStack& operator=(const BoxTreeStack&) = delete;
    bool valid() const { return m_words != nullptr; }
    bool empty() const { return m_size == 0; }
    // There is no bounds check: the capacity given to the constructor has to cover the deepest
    // fill the caller's loop can reach.
    void push(uint32_t value) { m_words[m_size++] = value; }
    // The stack must not be empty; on an empty one the size would wrap below zero. Each loop here
    // tests empty() first.
    uint32_t pop() { return m_words[--m_size]; }

private:
    uint32_t* m_words;
    uint32_t m_size = 0;
};

// Count-prefixed node arrays: the element count sits in the 16 bytes in front of the nodes.
constexpr size_t kBoxTreeCountPrefix = 16;

// Allocates the prefix and the nodes as one block and returns the address past the prefix, so the
// result must go back through boxTreeFreeNodes and never straight to freeScratch. Null when the
// memory fails.
BoxTreeNode* boxTreeAllocateNodes(uint32_t count) {
    void* block = allocateScratch(kBoxTreeCountPrefix + sizeof(BoxTreeNode) * static_cast<size_t>(count),
                                  kBoxTreeNodeFlags);
    if (block == nullptr) {
        return nullptr;
    }
    *static_cast<uint32_t*>(block) = count;
    BoxTreeNode* nodes = reinterpret_cast<BoxTreeNode*>(static_cast<uint8_t*>(block) + kBoxTreeCountPrefix);
    // Zeroed nodes matter beyond tidiness: boxTreeSplitNode writes children only when it splits,
    // so an untouched field is what keeps a node a leaf, and the root's parent stays null, which
    // ends the parent walk in markForRefit.
    std::memset(static_cast<void*>(nodes), 0, sizeof(BoxTreeNode) * static_cast<size_t>(count));
    return nodes;
}

void boxTreeFreeNodes(BoxTreeNode* nodes) {
    // The null test has to come before the subtraction, which would otherwise turn null into a
    // bogus non-null address.
    if (nodes != nullptr) {
        freeScratch(reinterpret_cast<uint8_t*>(nodes) - kBoxTreeCountPrefix);
    }
}

float boxTreeComponent(const Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

void boxTreeSetComponent(Vector3& v, int axis, float value) {
    (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value;
}

float boxTreeHalfExtent(const BoxTreeNode& node, int axis) {
    return (boxTreeComponent(node.max, axis) - boxTreeComponent(node.min, axis)) * 0.5f;
}

// Moves every primitive above the set's split value to the front; the number moved.
uint32_t boxTreePartition(BoxTreeBuilder& builder, BoxTreeNode& node, int axis) {
    // Taken once, before any swap, so each primitive is compared with the same value. The
    // comparison is strict: primitives exactly at the value stay behind, as do those whose value
    // is NaN.
    const float value = builder.splitValueOfSet(node.primitives, node.primitiveCount, node, axis);
    uint32_t front = 0;
    if (builder.splitTable != nullptr) {
        // The table holds three floats per primitive, so starting at the axis and stepping by 3
        // reads one axis: primitive 5 on y is splitTable[1 + 15].
        const float* table = builder.splitTable + axis;
        uint32_t* primitives = node.primitives;
        // The same swaps without a branch on the comparison, which a random set makes unpredictable: an
        // entry not moved rewrites itself and the front entry in place.
        for (uint32_t i = 0; i < node.primitiveCount; ++i) {
            const uint32_t moved = primitives[i];
            const uint32_t atFront = primitives[front];
            const uint32_t above = table[3 * static_cast<size_t>(moved)] > value ? 1u : 0u;
            // All ones when the primitive moves and all zeros when it stays, since 0 - 1 wraps to
            // 0xFFFFFFFF. The masks below then pick either the swapped pair or the pair as it was.
            const uint32_t take = 0u - above;
            primitives[i] = (atFront & take) | (moved & ~take);
            // This write must follow the one to primitives[i]. While front equals i both go to the
            // same slot, and both carry the same index, so nothing is lost.
            primitives[front] = (moved & take) | (atFront & ~take);
            front += above;
        }
        return front;
    }
    // Without a table each value is asked of the builder. The swaps are the same as above, so a
    // failed table allocation changes the speed of a build but not its order.
    for (uint32_t i = 0; i < node.primitiveCount; ++i) {
        if (builder.splitValueOf(node.primitives[i], axis) > value) {
            const uint32_t moved = node.primitives[i];
            node.primitives[i] = node.primitives[front];
            node.primitives[front] = moved;
            ++front;
        }
    }
    return front;
}

// The comparison is strict, so equal extents keep the lower axis: half extents 4, 4, 2 give axis
// 0.
int boxTreeLongestAxis(const BoxTreeNode& node) {
    int axis = 0;
    for (int a = 1; a < 3; ++a) {
        if (boxTreeHalfExtent(node, a) > boxTreeHalfExtent(node, axis)) {
            axis = a;
        }
    }
    return axis;
}

// Two passes over the primitive centres: the first finds the mean, the second sums the squared
// distances from it. Needs at least two primitives, because the variance is divided by the count
// less one; boxTreeSplitNode returns on single-primitive nodes before any rule is tried.
int boxTreeLargestVarianceAxis(BoxTreeBuilder& builder, const BoxTreeNode& node) {
    // The sums are kept in double so that adding many centres loses little precision; only the
    // finished mean is narrowed to float.
    double mean[3] = {0, 0, 0};
    for (uint32_t i = 0; i < node.primitiveCount; ++i) {
        Vector3 c;
        builder.centreOf(node.primitives[i], c);
        mean[0] += c.x;
        mean[1] += c.y;
        mean[2] += c.z;
    }
    float m[3];
    for (int a = 0; a < 3; ++a)
        m[a] = static_cast<float>(mean[a] / node.primitiveCount);
    float variance[3] = {0, 0, 0};
    for (uint32_t i = 0; i < node.primitiveCount; ++i) {
        Vector3 c;
        builder.centreOf(node.primitives[i], c);
        for (int a = 0; a < 3; ++a) {
            const float d = boxTreeComponent(c, a) - m[a];
            variance[a] += d * d;
        }
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a) {
        if (variance[a] / static_cast<float>(node.primitiveCount - 1) >
            variance[axis] / static_cast<float>(node.primitiveCount - 1)) {
            axis = a;
        }
    }
    return axis;
}

// The axis whose partition is most even; the primitives are left as the partition on z left them.
int boxTreeMostEvenAxis(BoxTreeBuilder& builder, BoxTreeNode& node, uint32_t (&counts)[3]) {
    // The score is the squared distance of the front share from one half, lowest wins. For ten
    // primitives with counts 2, 5 and 9 the scores are 0.09, 0 and 0.16, so y is chosen. On a tie
    // the earlier axis stays.
    int best = 0;
    float bestScore = 0.0f;
    for (int a = 0; a < 3; ++a) {
        counts[a] = boxTreePartition(builder, node, a);
        const float f = static_cast<float>(counts[a]) / node.primitiveCount;
        const float score = (f - 0.5f) * (f - 0.5f);
        if (a == 0 || score < bestScore) {
            best = a;
            bestScore = score;
        }
    }
    return best;
}

// The split count by the builder's rules; false when no rule is set.
bool boxTreeChooseSplit(BoxTreeBuilder& builder, BoxTreeNode& node, uint32_t& split) {
    // Several rule bits may be set; they are tested in this fixed order and the first one found
    // decides alone.
    const uint32_t rules = builder.rules;
    if ((rules & kSplitAtLongestAxisCentre) != 0) {
        split = boxTreePartition(builder, node, boxTreeLongestAxis(node));
    } else if ((rules & kSplitAtLargestVariance) != 0) {
        split = boxTreePartition(builder, node, boxTreeLargestVarianceAxis(builder, node));
    } else if ((rules & kSplitMostEvenAxis) != 0) {
        uint32_t counts[3];
        const int axis = boxTreeMostEvenAxis(builder, node, counts);
        // Partitioning again on the axis just partitioned moves nothing when the set's split value is the
        // node box's centre (the same value again): every primitive above it is already in front.
        split = axis == 2 && builder.setsSplitAtBoxCentre ? counts[2] : boxTreePartition(builder, node, axis);
    } else if ((rules & kSplitTryAxesInOrder) != 0) {
        // The axes are sorted by falling extent, then tried until one leaves primitives on both
        // sides. If none does, split ends as 0 or the full count, and boxTreeSplitNode deals with
        // that as it does for the other rules.
        int order[3] = {0, 1, 2};
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                if (boxTreeHalfExtent(node, order[j]) > boxTreeHalfExtent(node, order[i]))
                    std::swap(order[i], order[j]);
        split = 0;
        for (int axis : order) {
            split = boxTreePartition(builder, node, axis);
            if (split > 0 && split < node.primitiveCount) {
                break;
            }
        }
    } else if ((rules & kSplitHalfRange) != 0) {
        // No partition here: the node's current index order is cut in the middle. With at least
        // two primitives both halves are non-empty.
        split = node.primitiveCount / 2;
    } else {
        return false;
    }
    return true;
}

// Gives the node two pool children, or leaves it a leaf. False when no rule is set.
bool boxTreeSplitNode(BoxTreeBuilder& builder, BoxTreeNode& node) {
    // A single primitive is settled before the builder is asked, so allowSplit sees only nodes
    // that could be divided. Staying a leaf is a success, hence true.
    if (node.primitiveCount == 1 || !builder.allowSplit(node.primitives, node.primitiveCount, node)) {
        return true;
    }
    uint32_t split = 0;
    if (!boxTreeChooseSplit(builder, node, split)) {
        return false;
    }
    // All primitives fell on one side, for instance when their centres coincide. A set within
    // leafLimit becomes a leaf; a larger one is halved by position and counted in forcedSplits.
    // The limit matters only here: a small set that the rule does separate is still split.
    if (split == 0 || split == node.primitiveCount) {
        if (node.primitiveCount <= builder.leafLimit) {
            return true;
        }
        ++builder.forcedSplits;
        split = node.primitiveCount / 2;
    }
    // The pool cannot run out: both sides of a split are non-empty, so n primitives lead to at
    // most n - 1 splits and 2n - 1 nodes. Taking the pair from the end also gives children higher
    // indices than their parent, on which refitAll and refitMarked depend.
    BoxTreeNode* pair = builder.nodePool + builder.nodeCount;
    builder.nodeCount += 2;
    // The field carries a flag besides the address, so it is to be read through firstChild() and
    // not cast back directly.
    node.children = reinterpret_cast<uintptr_t>(pair) | kBoxTreePooledPair;
    // The children share the parent's stretch of the index array instead of copying it. A parent
    // starting at entry 10 with 6 primitives and a split of 2 gives entries 10 to 11 and 12 to 15.
    // Each node's primitives, inner nodes included, thus stay one contiguous run, which
    // cullByPlanes hands out whole.
    pair[0].primitives = node.primitives;
    pair[0].primitiveCount = split;
    pair[1].primitives = node.primitives + split;
    pair[1].primitiveCount = node.primitiveCount - split;
    pair[0].parent = &node;
    pair[1].parent = &node;
    return true;
}

// The union of the primitives' boxes from the builder's table, in the node's order.
void boxTreeTableBounds(const MinMaxBox* boxes, const uint32_t* indices, uint32_t count, BoxTreeNode& node);

// Bounds (with the fixed-axis clamp and the margin), then the split.
bool boxTreeProcessNode(BoxTreeBuilder& builder, BoxTreeNode& node) {
    // The table is used when the builder has prepared one; otherwise computeBounds walks the
    // primitives itself. The table path reads the first index unconditionally, hence the test for
    // an empty node.
    if (builder.boundsTable != nullptr && node.primitiveCount != 0) {
        boxTreeTableBounds(builder.boundsTable, node.primitives, node.primitiveCount, node);
    } else {
        builder.computeBounds(node.primitives, node.primitiveCount, node);
    }
    if (builder.fixedAxis != -1) {
        const int axis = builder.fixedAxis;
        // Both build loops process node 0 first, so the box kept here is the root's, before clamp
        // and margin. All later nodes are judged against it and not against their own box.
        if (builder.rootBoxPending) {
            builder.rootBox.setFromCorners(node.min, node.max);
            builder.rootBoxPending = false;
        }
        // When the whole tree lies on one side of the reference coordinate, each node's box is
        // stretched to reach it. With a root spanning 2 to 10 and a reference of 0, each node's
        // minimum on that axis becomes 0. A reference within the root's span changes nothing.
        if (boxTreeComponent(builder.rootBox.minimum, axis) > builder.referenceCoordinate) {
            boxTreeSetComponent(node.min, axis, builder.referenceCoordinate);
        } else if (builder.referenceCoordinate > boxTreeComponent(builder.rootBox.maximum, axis)) {
            boxTreeSetComponent(node.max, axis, builder.referenceCoordinate);
        }
    }
    // Applied after the stretch and before the split, so rules that look at the node's box see the
    // padded one.
    if (builder.margin != 0.0f) {
        node.min.set(node.min.x - builder.margin, node.min.y - builder.margin, node.min.z - builder.margin);
        node.max.set(node.max.x + builder.margin, node.max.y + builder.margin, node.max.z + builder.margin);
    }
    const bool split = boxTreeSplitNode(builder, node);
    // Adds up the primitives of all nodes, not just the leaves: four primitives split evenly down
    // to single ones give 4 + 2 + 2 + 1 + 1 + 1 + 1 = 12.
    builder.totalPrimitives += node.primitiveCount;
    return split;
}

void boxTreeUnion(Vector3& min, Vector3& max, const Vector3& otherMin, const Vector3& otherMax) {
    min.set(minFloat(min.x, otherMin.x), minFloat(min.y, otherMin.y), minFloat(min.z, otherMin.z));
    max.set(maxFloat(max.x, otherMax.x), maxFloat(max.y, otherMax.y), maxFloat(max.z, otherMax.z));
}

// The unaligned loads in boxTreeTableBounds run across the border between minimum and maximum, so
// the six floats must lie next to each other without padding.
static_assert(sizeof(MinMaxBox) == 24 && offsetof(MinMaxBox, maximum) == 12, "a box is six packed floats");

// Lane by lane as boxTreeUnion: minFloat(acc, v) is _mm_min_ps(acc, v) and maxFloat(acc, v) is
// _mm_max_ps(v, acc), NaNs and signed zeros included. A box is read as its minimum and the next float and
// as the float before its maximum and the maximum, so no read passes the box's own bytes.
void boxTreeTableBounds(const MinMaxBox* boxes, const uint32_t* indices, uint32_t count, BoxTreeNode& node) {
    const MinMaxBox& first = boxes[indices[0]];
    __m128 min = _mm_loadu_ps(&first.minimum.x);
    __m128 max = _mm_loadu_ps(&first.minimum.z);
    for (uint32_t i = 1; i < count; ++i) {
        const MinMaxBox& box = boxes[indices[i]];
        min = _mm_min_ps(min, _mm_loadu_ps(&box.minimum.x));
        max = _mm_max_ps(_mm_loadu_ps(&box.minimum.z), max);
    }
    alignas(16) float low[4];
    alignas(16) float high[4];
    _mm_store_ps(low, min);
    _mm_store_ps(high, max);
    node.min.set(low[0], low[1], low[2]);
    // The maximum was loaded from one float early, so lane 0 holds a minimum's z and the wanted
    // values sit in lanes 1 to 3.
    node.max.set(high[1], high[2], high[3]);
}

float* boxTreeAllocateSplitValues(uint32_t count) {
    return static_cast<float*>(
        allocateScratch(sizeof(float) * 3 * static_cast<size_t>(count), kScratchFlagsCallScratch));
}

} // namespace

// ---- builders ----

float BoxTreeBuilder::splitValueOfSet(const uint32_t*, uint32_t, const BoxTreeNode& node, int axis) {
    return (boxTreeComponent(node.min, axis) + boxTreeComponent(node.max, axis)) * 0.5f;
}

// Leaves the node's box untouched and returns false for an empty set; otherwise the first box
// seeds the union, so no artificial starting bounds are needed.
bool BoxSourceBuilder::computeBounds(const uint32_t* indices, uint32_t count, BoxTreeNode& node) {
    if (count == 0) {
        return false;
    }
    node.min = boxes[indices[0]].minimum;
    node.max = boxes[indices[0]].maximum;
    for (uint32_t i = 1; i < count; ++i)
        boxTreeUnion(node.min, node.max, boxes[indices[i]].minimum, boxes[indices[i]].maximum);
    return true;
}

float BoxSourceBuilder::splitValueOf(uint32_t primitive, int axis) {
    return boxes[primitive].centerAlong(axis);
}

void BoxSourceBuilder::centreOf(uint32_t primitive, Vector3& out) {
    boxes[primitive].centerInto(out);
}

// The bounds are the boxes themselves, taken in the same order as computeBounds takes them.
void BoxSourceBuilder::prepareTables() {
    // Frees what an earlier call may have left before the pointers are overwritten.
    releaseTables();
    setsSplitAtBoxCentre = true;
    // Borrowed from the caller, not copied: releaseTables only clears this pointer and must not
    // free it.
    boundsTable = boxes;
    m_splitValues = boxTreeAllocateSplitValues(primitiveCount);
    if (m_splitValues != nullptr) {
        for (uint32_t i = 0; i < primitiveCount; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                m_splitValues[3 * static_cast<size_t>(i) + axis] = boxes[i].centerAlong(axis);
            }
        }
    }
    // Null when the allocation failed, in which case boxTreePartition falls back to splitValueOf.
    // The table has to hold exactly what splitValueOf returns, or the tree would depend on whether
    // memory was available.
    splitTable = m_splitValues;
}

void BoxSourceBuilder::releaseTables() {
    freeScratch(m_splitValues);
    m_splitValues = nullptr;
    splitTable = nullptr;
    boundsTable = nullptr;
    setsSplitAtBoxCentre = false;
}

bool TriangleSourceBuilder::computeBounds(const uint32_t* indices, uint32_t count, BoxTreeNode& node) {
    if (count == 0) {
        return false;
    }
    node.min = node.max = vertices[triangles[indices[0] * 3]];
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* t = triangles + static_cast<size_t>(indices[i]) * 3;
        for (int k = 0; k < 3; ++k)
            boxTreeUnion(node.min, node.max, vertices[t[k]], vertices[t[k]]);
    }
    return true;
}

float TriangleSourceBuilder::splitValueOfSet(const uint32_t* indices, uint32_t count, const BoxTreeNode& node,
                                             int axis) {
    // Without the corner-mean rule the split value is the middle of the node's box. With it, the
    // mean runs over triangle corners, so a vertex shared by three triangles of the set counts
    // three times.
    if ((rules & kSplitAtCornerMean) == 0) {
        return BoxTreeBuilder::splitValueOfSet(indices, count, node, axis);
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* t = triangles + static_cast<size_t>(indices[i]) * 3;
        for (int k = 0; k < 3; ++k)
            sum += boxTreeComponent(vertices[t[k]], axis);
    }
    return sum / static_cast<float>(3 * count);
}

float TriangleSourceBuilder::splitValueOf(uint32_t primitive, int axis) {
    const uint32_t* t = triangles + static_cast<size_t>(primitive) * 3;
    return (boxTreeComponent(vertices[t[0]], axis) + boxTreeComponent(vertices[t[1]], axis) +
            boxTreeComponent(vertices[t[2]], axis)) /
           3.0f;
}

void TriangleSourceBuilder::centreOf(uint32_t primitive, Vector3& out) {
    const uint32_t* t = triangles + static_cast<size_t>(primitive) * 3;
    const Vector3& a = vertices[t[0]];
    const Vector3& b = vertices[t[1]];
    const Vector3& c = vertices[t[2]];
    out.set((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f);
}

void TriangleSourceBuilder::prepareTables() {
    releaseTables();
    // A corner mean is a float sum taken in index order, so partitioning again may round to a
    // slightly different value. Only the box centre is sure to repeat, and only then may
    // boxTreeChooseSplit reuse the count of the last partition.
    setsSplitAtBoxCentre = (rules & kSplitAtCornerMean) == 0;
    m_splitValues = boxTreeAllocateSplitValues(primitiveCount);
    if (m_splitValues != nullptr) {
        for (uint32_t i = 0; i < primitiveCount; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                m_splitValues[3 * static_cast<size_t>(i) + axis] = splitValueOf(i, axis);
            }
        }
    }
    splitTable = m_splitValues;
    // Each box folds the corners in the order computeBounds folds them. The union keeps the later of
    // equal minima and the earlier of equal maxima, in whatever grouping, so folding the boxes in the
    // node's order gives the corners' fold to the bit; only a NaN, which one union drops and the next
    // keeps, makes the grouping matter.
    m_boxes = static_cast<MinMaxBox*>(
        allocateScratch(sizeof(MinMaxBox) * static_cast<size_t>(primitiveCount), kScratchFlagsCallScratch));
    // Failing here is no error: boundsTable was cleared by releaseTables, so boxTreeProcessNode
    // goes on with computeBounds.
    if (m_boxes == nullptr) {
        return;
    }
    bool nan = false;
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        const uint32_t* t = triangles + static_cast<size_t>(i) * 3;
        Vector3 min = vertices[t[0]];
        Vector3 max = min;
        for (int k = 0; k < 3; ++k) {
            const Vector3& v = vertices[t[k]];
            nan |= std::isnan(v.x) | std::isnan(v.y) | std::isnan(v.z);
            boxTreeUnion(min, max, v, v);
        }
        m_boxes[i].minimum = min;
        m_boxes[i].maximum = max;
    }
    // One NaN coordinate drops the whole table, and the bounds then come from computeBounds corner
    // by corner.
    if (nan) {
        freeScratch(m_boxes);
        m_boxes = nullptr;
    }
    boundsTable = m_boxes;
}

void TriangleSourceBuilder::releaseTables() {
    freeScratch(m_splitValues);
    freeScratch(m_boxes);
    m_splitValues = nullptr;
    m_boxes = nullptr;
    splitTable = nullptr;
    boundsTable = nullptr;
    setsSplitAtBoxCentre = false;
}

// ---- the tree ----

void BoxTree::release() {
    sdkDeleteFrom(ScratchHeap{kBoxTreeWorkListFlags}, m_workList);
    m_workList = nullptr;
    boxTreeFreeNodes(m_nodes);
    m_nodes = nullptr;
    freeScratch(m_parents);
    m_parents = nullptr;
    freeScratch(m_indices);
    m_indices = nullptr;
    m_nodeCount = 0;
    m_totalPrimitives = 0;
}

void BoxTree::destroy() {
    release();
    freeScratch(m_refitMask);
    m_refitMask = nullptr;
    m_refitMaskWords = 0;
}

// Sets up what both kinds of build share: index array, node pool, optional parent table and a root
// holding all primitives. A null or empty builder is refused before release(), so the present tree
// survives that; any later failure leaves the tree empty.
bool BoxTree::startBuild(BoxTreeBuilder* builder, bool keepParents) {
    if (builder == nullptr || builder->primitiveCount == 0) {
        return false;
    }
    release();
    // The root takes slot 0 of the pool, so the first pair of children starts at slot 1.
    builder->nodeCount = 1;
    builder->forcedSplits = 0;
    builder->totalPrimitives = 0;
    const uint32_t n = builder->primitiveCount;
    // Keeps 2n - 1 within 32 bits: for the largest n accepted it is 0xFFFFFFFD.
    if (n > 0x7FFFFFFFu) {
        return false;
    }
    m_indices = static_cast<uint32_t*>(
        allocateScratch(sizeof(uint32_t) * static_cast<size_t>(n), kBoxTreeIndexFlags));
    // A binary tree with one primitive per leaf has n leaves and n - 1 inner nodes, so 4
    // primitives need 7 nodes. The pool is never grown, which is what lets nodes hold raw pointers
    // to one another.
    m_nodes = boxTreeAllocateNodes(2 * n - 1);
    if (keepParents) {
        m_parents = static_cast<uint32_t*>(
            allocateScratch(sizeof(uint32_t) * (2 * static_cast<size_t>(n) - 1), kBoxTreeIndexFlags));
    }
    if (m_indices == nullptr || m_nodes == nullptr || (keepParents && m_parents == nullptr)) {
        release();
        return false;
    }
    if (keepParents) {
        m_parents[0] = kBoxTreeNoParent;
    }
    // The builder starts from the identity order; partitioning then permutes this array in place,
    // and each leaf ends up pointing at its stretch of it.
    for (uint32_t i = 0; i < n; ++i)
        m_indices[i] = i;
    builder->nodePool = m_nodes;
    m_nodes[0].primitives = m_indices;
    m_nodes[0].primitiveCount = n;
    builder->rootBoxPending = true;
    return true;
}

// Builds the whole tree in one call. The builder's tables exist only while the loop runs and are
// released on success and failure alike. No parent table is made; markForRefit adds one if it is
// needed.
bool BoxTree::build(BoxTreeBuilder* builder) {
    if (!startBuild(builder, false)) {
        return false;
    }
    // Depth first, first child before second, as a recursion would; an explicit stack keeps deep trees
    // off the call stack.
    BoxTreeStack pending(2 * builder->primitiveCount);
    if (!pending.valid()) {
        release();
        return false;
    }
    builder->prepareTables();
    pending.push(0);
    while (!pending.empty()) {
        BoxTreeNode* node = m_nodes + pending.pop();
        if (!boxTreeProcessNode(*builder, *node)) {
            builder->releaseTables();
            release();
            return false;
        }
        if (!node->isLeaf()) {
            const uint32_t first = static_cast<uint32_t>(node->firstChild() - m_nodes);
            // The second child is pushed first so that the first is popped next. The order decides
            // the pool layout: all pairs below child 1 are taken before those below child 2.
            pending.push(first + 1);
            pending.push(first);
        }
    }
    builder->releaseTables();
    m_nodeCount = builder->nodeCount;
    m_totalPrimitives = builder->totalPrimitives;
    // With single-primitive leaves a complete tree has exactly 2n - 1 nodes; fewer means that some
    // set was left undivided, as when allowSplit refuses it. This is reported, but the tree is
    // kept and the build still succeeds.
    if (builder->leafLimit == 1 && m_nodeCount != 2 * builder->primitiveCount - 1) {
        reportInvalidOperation("box tree: a tree of one primitive per leaf is incomplete", __FILE__,
                               __LINE__);
    }
    return true;
}

// Spreads a build over several calls. Mode 0 prepares it and returns 0; mode 1 does a share of the
// work and returns 1 while nodes remain and 0 once the tree is finished; -1 means failure. The
// same builder has to be passed throughout, since it holds the pool and the node count between
// calls. No tables are prepared, so bounds and split values come from the builder's functions.
int BoxTree::buildProgressive(BoxTreeBuilder* builder, int mode, uint32_t budget) {
    if (mode == 0) {
        if (!startBuild(builder, true)) {
            return -1;
        }
        m_workList = sdkNewFrom<GrowableArray>(ScratchHeap{kBoxTreeWorkListFlags});
        if (m_workList == nullptr) {
            release();
            return -1;
        }
        m_workList->pushBack(0);
        m_workListHead = 0;
        return 0;
    }
    if (mode != 1 || builder == nullptr || m_workList == nullptr) {
        return -1;
    }
    uint32_t processed = 0;
    // The list is read from the head while children are added at the end, so nodes are processed
    // level by level, unlike in build(). Children still come after their parent in the pool.
    while (m_workListHead < m_workList->count) {
        // The budget counts primitives and is checked between nodes, so a call can go past it by
        // one node: with 1000 primitives and a budget of 100 the root alone is processed, then 1
        // is returned.
        if (processed >= budget) {
            return 1;
        }
        BoxTreeNode& node = m_nodes[m_workList->data[m_workListHead++]];
        if (!boxTreeProcessNode(*builder, node)) {
            release();
            return -1;
        }
        processed += node.primitiveCount;
        if (!node.isLeaf()) {
            const uint32_t first = static_cast<uint32_t>(node.firstChild() - m_nodes);
            noteParentOf(first, node);
            m_workList->pushBack(first).pushBack(first + 1);
        }
    }
    // The tree's own counts are set only now; until then they stay 0 and markForRefit refuses each
    // index.
    m_nodeCount = builder->nodeCount;
    m_totalPrimitives = builder->totalPrimitives;
    if (builder->leafLimit == 1 && m_nodeCount != 2 * builder->primitiveCount - 1) {
        reportInvalidOperation("box tree: a tree of one primitive per leaf is incomplete", __FILE__,
                               __LINE__);
    }
    sdkDeleteFrom(ScratchHeap{kBoxTreeWorkListFlags}, m_workList);
    m_workList = nullptr;
    return 0;
}

// Recomputes one node from its children or, for a leaf, from the primitives' current boxes. An
// inner node trusts its children's boxes, so they must be refitted first. The builder's margin and
// fixed-axis stretch play no part here.
void BoxTree::refitNode(BoxTreeNode& node, const MinMaxBox* primitiveBoxes) {
    if (!node.isLeaf()) {
        const BoxTreeNode* pair = node.firstChild();
        node.min = pair[0].min;
        node.max = pair[0].max;
        boxTreeUnion(node.min, node.max, pair[1].min, pair[1].max);
        return;
    }
    node.min.setAll(kBoxTreeEmptyMinimum);
    node.max.setAll(kBoxTreeEmptyMaximum);
    for (uint32_t i = 0; i < node.primitiveCount; ++i) {
        const MinMaxBox& box = primitiveBoxes[node.primitives[i]];
        boxTreeUnion(node.min, node.max, box.minimum, box.maximum);
    }
}

int BoxTree::refitAll(const MinMaxBox* primitiveBoxes) {
    if (m_nodes == nullptr) {
        reportInvalidOperation("box tree: refit without nodes", __FILE__, __LINE__);
        return 0;
    }
    // Running backwards visits children before parents, because a pair always has higher indices
    // than the node it was split from.
    for (uint32_t i = m_nodeCount; i-- > 0;)
        refitNode(m_nodes[i], primitiveBoxes);
    return 0;
}

bool BoxTree::resizeRefitMask(uint32_t bitCount) {
    freeScratch(m_refitMask);
    // Rounds up to whole words: 33 bits need 2 words, 64 bits also 2.
    m_refitMaskWords = (bitCount + 31) / 32;
    m_refitMask =
        static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * m_refitMaskWords, kBoxTreeIndexFlags));
    if (m_refitMask == nullptr) {
        // A word count of 0 makes refitMarked skip its loop, so the null mask is not read.
        m_refitMaskWords = 0;
        return true;
    }
    std::memset(m_refitMask, 0, sizeof(uint32_t) * m_refitMaskWords);
    return true;
}

// Needs the parent table to be allocated and node to be an element of m_nodes, since its index
// comes from pointer subtraction. Siblings are adjacent, so one call fills both entries.
void BoxTree::noteParentOf(uint32_t firstChild, const BoxTreeNode& node) {
    const auto parent = static_cast<uint32_t>(&node - m_nodes);
    m_parents[firstChild] = parent;
    m_parents[firstChild + 1] = parent;
}

// The one-call build's tree gets its table on its first mark: a mesh model's tree, never marked, keeps
// none, while a pruner's tree, marked for every object that moves, walks 4-byte entries instead of a
// 56-byte node a level spread over the tree.
void BoxTree::buildParentTable() {
    m_parents = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * m_nodeCount, kBoxTreeIndexFlags));
    if (m_parents == nullptr) {
        return;
    }
    m_parents[0] = kBoxTreeNoParent;
    // Each node but the root belongs to the pair of exactly one inner node, so this pass fills the
    // remaining entries and the table needs no clearing beforehand.
    for (uint32_t i = 0; i < m_nodeCount; ++i) {
        if (!m_nodes[i].isLeaf()) {
            noteParentOf(static_cast<uint32_t>(m_nodes[i].firstChild() - m_nodes), m_nodes[i]);
        }
    }
}

// The path to the root is walked in the parent table, so marking reads no node; only when the table's
// memory fails are the nodes' parent links walked.
void BoxTree::markForRefit(uint32_t nodeIndex) {
    if (nodeIndex >= m_nodeCount) {
        reportInvalidOperation("box tree: refit mark past the nodes", __FILE__, __LINE__);
        return;
    }
    if (m_refitMask == nullptr) {
        resizeRefitMask(m_nodeCount);
        // Without memory for the mask the mark is dropped, and the node keeps its old bounds at
        // the next refitMarked.
        if (m_refitMask == nullptr) {
            return;
        }
    }
    if (m_parents == nullptr) {
        buildParentTable();
    }
    if (m_parents == nullptr) {
        for (const BoxTreeNode* node = m_nodes + nodeIndex; node != nullptr; node = node->parent) {
            if (!markNodeForRefit(static_cast<uint32_t>(node - m_nodes))) {
                break;
            }
        }
        return;
    }
    // Marks the node and its ancestors up to the root, stopping at the first one already marked.
    // That is enough because a marked node's ancestors are marked too. If 5 and 6 are children of
    // 2, marking 5 sets 5, 2 and 0; marking 6 then sets 6 and stops at 2.
    for (uint32_t index = nodeIndex; index != kBoxTreeNoParent; index = m_parents[index]) {
        if (!markNodeForRefit(index)) {
            break;
        }
    }
}

// Returns false when the bit was already set, which tells the caller to stop climbing. Node 37 is
// bit 5 of word 1.
bool BoxTree::markNodeForRefit(uint32_t index) {
    const uint32_t bit = 1u << (index & 31);
    if ((m_refitMask[index >> 5] & bit) != 0) {
        return false;
    }
    m_refitMask[index >> 5] |= bit;
    return true;
}

int BoxTree::refitMarked(const MinMaxBox* primitiveBoxes) {
    // Words and bits both run from high to low, so marked children are refitted before their
    // marked parents. Each bit is cleared as it is used, leaving the mask empty for the next
    // round.
    for (uint32_t word = m_refitMaskWords; word-- > 0;) {
        for (int bit = 31; bit >= 0; --bit) {
            if ((m_refitMask[word] & (1u << bit)) != 0) {
                m_refitMask[word] &= ~(1u << bit);
                refitNode(m_nodes[word * 32 + static_cast<uint32_t>(bit)], primitiveBoxes);
            }
        }
    }
    return 0;
}

// Walks the tree below node, which must not be null, testing only the planes whose bit is set in
// activeMask; planes needs valid entries just for those. The callback gets 0 when the node's box
// lies fully behind the planes and 1 for a leaf still crossing one, whose primitives may need a
// test of their own.
int BoxTree::cullByPlanes(const BoxTreeNode* node, const Plane* planes, uint32_t activeMask,
                          CullCallback callback, void* user) const {
    Vector3 c{(node->min.x + node->max.x) * 0.5f, (node->min.y + node->max.y) * 0.5f,
              (node->min.z + node->max.z) * 0.5f};
    Vector3 e{(node->max.x - node->min.x) * 0.5f, (node->max.y - node->min.y) * 0.5f,
              (node->max.z - node->min.z) * 0.5f};
    uint32_t remaining = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        const uint32_t bit = 1u << i;
        if ((activeMask & bit) == 0) {
            continue;
        }
        const Plane& plane = planes[i];
        // s is the centre's signed distance and r the box's reach along the normal, both scaled by
        // the normal's length. For a box of half extent 1 at the origin and normal (1, 0, 0): d =
        // 2 puts it wholly in front, so it is culled; d = 0.5 makes it cross the plane; d = -3
        // puts it wholly behind.
        const float s = plane.normal.dot(c) + plane.d;
        const float r = std::fabs(plane.normal.x) * e.x + std::fabs(plane.normal.y) * e.y +
                        std::fabs(plane.normal.z) * e.z;
        if (s > r) {
            return static_cast<int>(bit);
        }
        // Only planes the box crosses are passed down. A plane with the box wholly behind it holds
        // for all boxes inside it too, so the subtree need not test it again.
        if (s > -r) {
            remaining |= bit;
        }
    }
    // No plane is left to test, so the whole subtree is delivered in one callback without
    // descending; an inner node's primitives are already one contiguous run. An activeMask of 0
    // ends here at once.
    if (remaining == 0) {
        return callback(node->primitiveCount, node->primitives, 0, user);
    }
    if (node->isLeaf()) {
        return callback(node->primitiveCount, node->primitives, 1, user);
    }
    const BoxTreeNode* pair = node->firstChild();
    // The first child's result is not used, so a callback's return value does not stop the
    // traversal.
    cullByPlanes(pair, planes, remaining, callback, user);
    return cullByPlanes(pair + 1, planes, remaining, callback, user);
}

// The callback's result decides whether the walk goes below that node; false from the root ends it
// at once. The root is reported before the stack is allocated, so if that fails it is the only
// node seen.
void BoxTree::walk(WalkCallback callback, void* user) const {
    if (m_nodes == nullptr || !callback(m_nodes, user)) {
        return;
    }
    // Each entry's children are visited (both callbacks) before either child's own children.
    BoxTreeStack pending(m_nodeCount);
    if (!pending.valid()) {
        return;
    }
    pending.push(0);
    while (!pending.empty()) {
        const BoxTreeNode* node = m_nodes + pending.pop();
        if (node->isLeaf()) {
            continue;
        }
        const uint32_t first = static_cast<uint32_t>(node->firstChild() - m_nodes);
        const bool descendFirst = callback(m_nodes + first, user);
        const bool descendSecond = callback(m_nodes + first + 1, user);
        // Pushed in reverse so that the first child's subtree is finished before the second's
        // begins.
        if (descendSecond) {
            pending.push(first + 1);
        }
        if (descendFirst) {
            pending.push(first);
        }
    }
}

// Counts levels from 1 at the root, so a lone leaf has depth 1 and a tree without nodes 0. A
// callback returning false cuts off the subtree below a node, and levels hidden that way are
// missing from the result. The callback may be null.
uint32_t BoxTree::depth(DepthCallback callback, void* user) const {
    if (m_nodes == nullptr) {
        return 0;
    }
    // Pairs of (node index, level).
    BoxTreeStack pending(2 * m_nodeCount);
    if (!pending.valid()) {
        return 0;
    }
    pending.push(0);
    pending.push(1);
    uint32_t deepest = 0;
    while (!pending.empty()) {
        // Popped in the reverse of the pushing order: the level went in last, so it comes out
        // first. Swapping either pair would use a level as a node index.
        const uint32_t level = pending.pop();
        const BoxTreeNode* node = m_nodes + pending.pop();
        // Updated before the callback is asked, so a node whose subtree is cut off still counts
        // itself.
        deepest = level > deepest ? level : deepest;
        if (callback != nullptr && !callback(node, level, user)) {
            continue;
        }
        if (!node->isLeaf()) {
            const uint32_t first = static_cast<uint32_t>(node->firstChild() - m_nodes);
            pending.push(first + 1);
            pending.push(level + 1);
            pending.push(first);
            pending.push(level + 1);
        }
    }
    return deepest;
}

} // namespace vireo::physicssdk
