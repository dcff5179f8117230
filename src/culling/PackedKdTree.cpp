/*
 * Finds the children of bit-packed k-d tree nodes by counting inner nodes, and walks from the root
 * box down to leaves on an explicit stack. A walker's begin copies the tree view and seeds the
 * stack; each nextLeaf call then pops entries until a leaf comes up, so the stack and its count
 * carry the walk between calls. Inner entries go through kdChildEntries, which cuts the box at the
 * split, and the walkers differ in which children they push. KdWalker can record its path in a
 * VisitTree, whose root index FrustumKdWalker picks up. The tree's arrays are referenced, not
 * copied, and must outlive the walk.
 */
#include "culling/PackedKdTree.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Leaves (both bits set) among the first `count` nodes of a kinds word.
uint32_t kdLeavesInWord(uint32_t word, uint32_t count) {
    if (count == 0) {
        return 0;
    }
    // Shifting lines each node's high bit up with its low bit, so the AND leaves one bit per leaf.
    // Kinds 3, 0, 3 are the word 0x33 and give 0x11, two leaves.
    uint32_t pairs = word & (word >> 1) & 0x55555555u;
    // A full word must skip the mask: with count 16 the shift would be by 32, which is undefined
    // for a 32-bit value.
    if (count < 16) {
        pairs &= (1u << (count * 2u)) - 1u;
    }
    // Bit count by widening sums: pairs into nibbles, nibbles into bytes, and the multiplication
    // gathers all four bytes in the top one.
    pairs = (pairs & 0x33333333u) + ((pairs >> 2) & 0x33333333u);
    pairs = (pairs + (pairs >> 4)) & 0x0F0F0F0Fu;
    return (pairs * 0x01010101u) >> 24;
}

// Level 1 is one 32-bit count for each nonzero multiple of 65536 up to n, so level 2 starts right
// behind those n >> 16 words.
uint32_t kdLevel2Start(uint32_t n) {
    return n >> 16;
}

// Level 2 holds 16-bit counts, two to a word, for the multiples of 256 that are not multiples of
// 65536. With n = 1000 that is 3 entries in 2 words, so level 3 starts at word 2.
uint32_t kdLevel3Start(uint32_t n) {
    return (n >> 16) + (((n >> 8) - (n >> 16) + 1u) >> 1);
}

// A boundary bit of the entry's face mask: 2a for the lower face, 2a + 1 for the upper.
uint8_t kdFaceBit(uint32_t axis, bool upperFace) {
    return static_cast<uint8_t>(1u << (axis * 2u + (upperFace ? 1u : 0u)));
}

} // namespace

// Level 3 holds byte counts, four to a word, for the multiples of 16 that are not multiples of
// 256. With n = 1000 that is 62 - 3 = 59 entries in 15 words, 17 words for the whole directory.
uint32_t kdDirectoryWords(uint32_t n) {
    return kdLevel3Start(n) + (((n >> 4) - (n >> 8) + 3u) >> 2);
}

// Adds at most one entry per level, each relative to the block of the level above. That keeps the
// entries narrow: a level 3 count covers at most 240 nodes and fits a byte, a level 2 count at
// most 65280. The low four bits of j are ignored, so the caller has to count the nodes past the
// last multiple of 16 itself.
int32_t countInnerNodesBefore(const uint32_t* directory, uint32_t n, uint32_t j) {
    int32_t total = 0;
    if (j >= 65536u) {
        total += static_cast<int32_t>(directory[(j >> 16) - 1u]);
    }
    // When these bits are zero, j lies in the first 256 nodes of its 65536 block, where level 1
    // already says everything and no level 2 entry exists.
    if ((j & 0xFF00u) != 0) {
        const uint32_t entry = (j >> 8) - (j >> 16) - 1u;
        const uint32_t word = directory[kdLevel2Start(n) + (entry >> 1)];
        total += static_cast<int32_t>((entry & 1u) != 0 ? word >> 16 : word & 0xFFFFu);
    }
    if ((j & 0xF0u) != 0) {
        // The subtraction leaves out the multiples of 256, which have no entry here. For j = 0x123
        // it is 18 - 1 - 1 = 16, the lowest byte of the fifth level 3 word.
        const uint32_t entry = (j >> 4) - (j >> 8) - 1u;
        const uint32_t word = directory[kdLevel3Start(n) + (entry >> 2)];
        total += static_cast<int32_t>((word >> ((entry & 3u) * 8u)) & 0xFFu);
    }
    return total;
}

// Counts the inner nodes among 0..k by asking for those before k + 1. For an inner root, k = 0
// gives a count of 1, so its children are nodes 1 and 2.
int32_t innerCountThrough(const PackedKdTree& tree, uint32_t k) {
    const uint32_t j = k + 1u;
    const uint32_t within = j & 15u;
    int32_t count = countInnerNodesBefore(tree.directory, tree.nodeCount, j);
    // Also keeps the read in bounds: when k is the last node and the node count is a multiple of
    // 16, kinds[j >> 4] would lie past the kinds.
    if (within != 0) {
        count += static_cast<int32_t>(within - kdLeavesInWord(tree.kinds[j >> 4], within));
    }
    return count;
}

float PackedKdTree::split(uint32_t node, uint32_t axis, const float* boxMin, const float* boxMax) const {
    // Stored splits are indexed by node number, leaves included, and may cover only the first
    // nodes. The signed comparison makes a zero or negative splitCount mean that none are stored.
    if (static_cast<int64_t>(node) < splitCount && splitBase != nullptr) {
        float value;
        // Copied bytewise because splitOffset need not leave the float aligned.
        std::memcpy(&value, splitBase + splitOffset + node * 4u, sizeof(value));
        return value;
    }
    // Without a stored value the split is the middle of the box, so the result depends on the
    // caller passing the node's own box.
    return (boxMin[axis] + boxMax[axis]) * 0.5f;
}

// ---- the visit tree ----

void VisitTree::reset() {
    overflow = 0;
    root = 0;
    // The free list runs from the last node down to node 1, chained through word1. Node 0 stays
    // out of it, which lets index 0 mean both the end of the list and a failed take; 2047 nodes
    // can be taken.
    freeHead = static_cast<uint16_t>(kVisitTreeNodes - 1);
    nodes[0] = {0, 0};
    for (uint32_t i = 1; i < kVisitTreeNodes; ++i) {
        nodes[i].word0 = 0;
        nodes[i].word1 = static_cast<uint16_t>(i - 1);
    }
}

// Pops the head of the free list. The next index must be read from word1 before the node is
// overwritten. The overflow byte stays set until the next reset.
bool VisitTree::takeChecked(uint16_t& out) {
    if (freeHead == 0) {
        overflow = 1;
        out = 0;
        return false;
    }
    out = freeHead;
    freeHead = nodes[out].word1;
    nodes[out] = {kVisitUnexpanded, 0};
    return true;
}

uint16_t VisitTree::take() {
    uint16_t node;
    takeChecked(node);
    return node;
}

void VisitTree::link(uint16_t parent, uint16_t child, int slot) {
    VisitNode& p = nodes[parent];
    // The first link turns an unexpanded node into an expanded one with both children 0. Only the
    // mark survives, so it may be set before or after linking.
    if ((p.word0 & kVisitUnexpanded) != 0) {
        p.word0 &= kVisitMarked;
        p.word1 = 0;
    }
    if (slot == 2) {
        p.word1 = child;
    } else {
        // The lower child shares word0 with the two flag bits; 14 bits are enough for 2048 nodes.
        p.word0 = static_cast<uint16_t>((p.word0 & ~kVisitChildMask) | (child & kVisitChildMask));
    }
}

// ---- walk entries ----

KdWalkEntry kdRootEntry(const PackedKdTree& tree, const float* boxMin, const float* boxMax) {
    KdWalkEntry entry{};
    std::memcpy(entry.boxMin, boxMin, sizeof(entry.boxMin));
    std::memcpy(entry.boxMax, boxMax, sizeof(entry.boxMax));
    entry.node = 0;
    entry.kind = static_cast<uint8_t>(tree.kind(0));
    // All six faces of the root box start out as outer boundary; each split further down clears
    // one bit per child.
    entry.faceMask = 0x3F;
    return entry;
}

// Requires an inner parent, since its kind is used directly as the axis index. The results are
// fresh entries with visit 0, and the caller assigns the visit node.
void kdChildEntries(const PackedKdTree& tree, const KdWalkEntry& parent, KdWalkEntry& lower,
                    KdWalkEntry& upper) {
    const uint32_t axis = parent.kind;
    const uint32_t node = static_cast<uint32_t>(parent.node);
    // Computed from the parent's box before either child box is cut, as the midpoint fallback
    // needs the uncut extent.
    const float splitValue = tree.split(node, axis, parent.boxMin, parent.boxMax);
    const uint32_t low = kdLowerChild(tree, node);
    lower = parent;
    upper = parent;
    lower.depth = upper.depth = static_cast<uint8_t>(parent.depth + 1);
    lower.zero = upper.zero = 0;
    lower.visit = upper.visit = 0;
    lower.pad = upper.pad = 0;
    lower.boxMax[axis] = splitValue;
    upper.boxMin[axis] = splitValue;
    lower.node = static_cast<int32_t>(low);
    upper.node = static_cast<int32_t>(low + 1u);
    lower.kind = static_cast<uint8_t>(tree.kind(low));
    upper.kind = static_cast<uint8_t>(tree.kind(low + 1u));
    // The face at the split is interior, so each child loses it. Splitting the root on x leaves
    // 0x3E for the upper child and 0x3D for the lower.
    upper.faceMask = static_cast<uint8_t>(parent.faceMask & ~kdFaceBit(axis, false));
    lower.faceMask = static_cast<uint8_t>(parent.faceMask & ~kdFaceBit(axis, true));
}

namespace {

// Segment against box by separating axes: the three box axes, then the segment direction crossed with
// them; touching counts as overlap.
bool kdSegmentOverlapsBox(const float* a, const float* b, const float* boxMin, const float* boxMax) {
    // e is the box's half extent, h half the segment, and m the segment's midpoint relative to the
    // box centre c.
    float c[3], h[3], e[3], m[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = (boxMin[i] + boxMax[i]) * 0.5f;
        e[i] = (boxMax[i] - boxMin[i]) * 0.5f;
        m[i] = (a[i] + b[i]) * 0.5f - c[i];
        h[i] = (b[i] - a[i]) * 0.5f;
    }
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(m[i]) > e[i] + std::fabs(h[i])) {
            return false;
        }
    }
    const float ah[3] = {std::fabs(h[0]), std::fabs(h[1]), std::fabs(h[2])};
    // A zero-length segment makes both sides of the cross tests 0, so only the three box axes
    // decide and the test becomes point in box.
    if (std::fabs(m[1] * h[2] - m[2] * h[1]) > e[1] * ah[2] + e[2] * ah[1]) {
        return false;
    }
    if (std::fabs(m[2] * h[0] - m[0] * h[2]) > e[0] * ah[2] + e[2] * ah[0]) {
        return false;
    }
    if (std::fabs(m[0] * h[1] - m[1] * h[0]) > e[0] * ah[1] + e[1] * ah[0]) {
        return false;
    }
    return true;
}

// Six times the signed volume of the tetrahedron a, b, c, d. The sign tells on which side of the
// line through a and b the edge from c to d passes.
float kdVolume(const float* a, const float* b, const float* c, const float* d) {
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
           u[2] * (v[0] * w[1] - v[1] * w[0]);
}

} // namespace

// Goes from cheap to costly: a corner in the box, all corners beyond one face, an edge through the
// box, and last the box poking through the quad's interior. The corners must run around a flat,
// convex quad, because the last step takes one normal from three of them and compares signs edge
// by edge.
bool kdBoxOverlapsQuad(const float* boxMin, const float* boxMax, const float quad[4][3]) {
    uint32_t codes[4];
    for (int i = 0; i < 4; ++i) {
        uint32_t code = 0;
        for (int a = 0; a < 3; ++a) {
            // Two bits per axis, below and above. A corner below on x and above on z gets 1 + 32 =
            // 33.
            code |= (quad[i][a] < boxMin[a]) ? (1u << (a * 2)) : 0u;
            code |= (quad[i][a] > boxMax[a]) ? (2u << (a * 2)) : 0u;
        }
        if (code == 0) {
            return true;
        }
        codes[i] = code;
    }
    if ((codes[0] & codes[1] & codes[2] & codes[3]) != 0) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (kdSegmentOverlapsBox(quad[i], quad[(i + 1) & 3], boxMin, boxMax)) {
            return true;
        }
    }
    // One box diagonal against the quad, chosen along the quad's normal.
    const float u[3] = {quad[1][0] - quad[0][0], quad[1][1] - quad[0][1], quad[1][2] - quad[0][2]};
    const float v[3] = {quad[2][0] - quad[0][0], quad[2][1] - quad[0][1], quad[2][2] - quad[0][2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    float p[3], q[3];
    for (int a = 0; a < 3; ++a) {
        // p is the box corner lowest along the normal and q the highest, so if these two lie on
        // one side of the plane, the whole box does.
        p[a] = n[a] >= 0.0f ? boxMin[a] : boxMax[a];
        q[a] = n[a] >= 0.0f ? boxMax[a] : boxMin[a];
    }
    const float dp = n[0] * (p[0] - quad[0][0]) + n[1] * (p[1] - quad[0][1]) + n[2] * (p[2] - quad[0][2]);
    const float dq = n[0] * (q[0] - quad[0][0]) + n[1] * (q[1] - quad[0][1]) + n[2] * (q[2] - quad[0][2]);
    if ((dp < 0.0f) == (dq < 0.0f)) {
        return false;
    }
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        // With no edge touching the box, its cut with the plane lies wholly inside or wholly
        // outside the quad, so one diagonal settles it. It passes inside when no two edges give
        // opposite signs; zeros fit either sign.
        const float volume = kdVolume(p, q, quad[i], quad[(i + 1) & 3]);
        positive += volume > 0.0f ? 1 : 0;
        negative += volume < 0.0f ? 1 : 0;
    }
    return positive == 0 || negative == 0;
}

// ---- KdWalker ----

void KdWalker::begin(const PackedKdTree& kdTree, const float* boxMin, const float* boxMax,
                     const KdWalkerQuery& q) {
    // nearQuad and visit are kept as pointers and must stay valid until the walk ends. The visit
    // tree is not reset here.
    query = q;
    tree = kdTree;
    count = 0;
    if (tree.nodeCount == 0) {
        return;
    }
    if (pushNode(kdRootEntry(tree, boxMin, boxMax)) && query.visit != nullptr) {
        query.visit->root = stack[count - 1].visit;
    }
}

// Tests the candidate and stacks a copy. Without a near quad, a nonzero outsideCode refuses every
// entry, the root included, so the walk yields nothing.
bool KdWalker::pushNode(const KdWalkEntry& candidate) {
    if (query.nearQuad != nullptr) {
        if (!kdBoxOverlapsQuad(candidate.boxMin, candidate.boxMax, query.nearQuad)) {
            return false;
        }
    } else if (query.outsideCode != 0) {
        return false;
    }
    if (count >= kKdWalkStackEntries) {
        return false;
    }
    KdWalkEntry entry = candidate;
    // Taken only after all checks, so a refused entry uses up no visit node.
    entry.visit = query.visit != nullptr ? query.visit->take() : 0;
    stack[count++] = entry;
    return true;
}

bool KdWalker::nextLeaf(KdWalkEntry& out) {
    while (count > 0) {
        // A copy, because the pushes below reuse the popped slot.
        const KdWalkEntry entry = stack[--count];
        if (entry.kind == kKdLeaf) {
            out = entry;
            return true;
        }
        KdWalkEntry lower, upper;
        kdChildEntries(tree, entry, lower, upper);
        bool takeLower = true, takeUpper = true;
        // Without a quad this is a plain point descent into one child; a point exactly on the
        // split goes to the upper one.
        if (query.nearQuad == nullptr && query.outsideCode == 0) {
            const float splitValue = lower.boxMax[entry.kind];
            takeLower = query.point[entry.kind] < splitValue;
            takeUpper = !takeLower;
        }
        // The upper child is pushed first so that the lower one is popped first. After a
        // successful push the child is on top of the stack, which is where its visit index is
        // read.
        if (takeUpper && pushNode(upper) && query.visit != nullptr) {
            query.visit->nodes[entry.visit].word0 |= kVisitMarked;
            query.visit->link(entry.visit, stack[count - 1].visit, 2);
        }
        if (takeLower && pushNode(lower) && query.visit != nullptr) {
            query.visit->nodes[entry.visit].word0 |= kVisitMarked;
            query.visit->link(entry.visit, stack[count - 1].visit, 1);
        }
    }
    return false;
}

// ---- FrustumKdWalker ----

void FrustumKdWalker::begin(const PackedKdTree& kdTree, const float* boxMin, const float* boxMax,
                            const FrustumKdWalkerQuery& q, const KdWalkEntry* rootEntry) {
    query = q;
    tree = kdTree;
    count = 0;
    if (tree.nodeCount == 0) {
        return;
    }
    // A given root entry keeps its own box, depth and visit index, which lets a walk start below
    // the tree's root.
    if (rootEntry != nullptr) {
        push(*rootEntry);
        return;
    }
    KdWalkEntry root = kdRootEntry(tree, boxMin, boxMax);
    root.visit = query.visit != nullptr ? query.visit->root : 0;
    push(root);
}

bool FrustumKdWalker::push(const KdWalkEntry& entry) {
    if (count >= kKdWalkStackEntries) {
        return false;
    }
    stack[count++] = entry;
    return true;
}

bool FrustumKdWalker::nextLeaf(KdWalkEntry& out) {
    while (count > 0) {
        const KdWalkEntry entry = stack[--count];
        if (entry.kind == kKdLeaf) {
            out = entry;
            return true;
        }
        KdWalkEntry lower, upper;
        kdChildEntries(tree, entry, lower, upper);
        // The filter does the pushing itself, so its result is not needed here. With no filter
        // set, an inner entry is dropped together with its subtree.
        if (filter != nullptr) {
            filter(*this, upper, entry.visit, 2, filterUser);
            filter(*this, lower, entry.visit, 1, filterUser);
        }
    }
    return false;
}

// ---- clearing walkers ----

namespace {

template <typename Walker> void kdClearWalker(Walker& walker) {
    std::memset(static_cast<void*>(&walker), 0, sizeof(Walker));
    for (KdWalkEntry& entry : walker.stack) {
        // Zero would name the root node, so unused entries get -1. This must follow the memset.
        entry.node = -1;
    }
}

} // namespace

void initKdWalkerRecording(KdWalker& walker) {
    kdClearWalker(walker);
}

// Clears filter and filterUser too, so set them after this call; begin leaves them as they are.
void initFrustumKdWalker(FrustumKdWalker& walker) {
    kdClearWalker(walker);
}

void initDebugKdWalker(DebugKdWalker& walker) {
    kdClearWalker(walker);
}

// ---- DebugKdWalker ----

void DebugKdWalker::begin(const PackedKdTree& kdTree, const float* boxMin, const float* boxMax) {
    tree = kdTree;
    count = 0;
    if (tree.nodeCount != 0) {
        stack[count++] = kdRootEntry(tree, boxMin, boxMax);
    }
}

bool DebugKdWalker::nextLeaf(KdWalkEntry& out) {
    while (count > 0) {
        const KdWalkEntry entry = stack[--count];
        if (entry.kind == kKdLeaf) {
            out = entry;
            return true;
        }
        // Both children must fit or the subtree is skipped: with 38 entries left after the pop
        // they do, with 39 they do not.
        if (count + 2 > kKdWalkStackEntries) {
            continue;
        }
        KdWalkEntry lower, upper;
        kdChildEntries(tree, entry, lower, upper);
        stack[count++] = upper;
        stack[count++] = lower;
    }
    return false;
}

// ---- PointWalker ----

bool PointWalker::begin(const PackedKdTree& kdTree, const float* boxMin, const float* boxMax,
                        const float* p) {
    std::memcpy(point, p, sizeof(point));
    flags = 1;
    tree = kdTree;
    count = 0;
    if (tree.nodeCount == 0) {
        return false;
    }
    for (int a = 0; a < 3; ++a) {
        // Written as a negated test so that a NaN coordinate is refused as well. Points on the box
        // faces are accepted.
        if (!(p[a] >= boxMin[a] && p[a] <= boxMax[a])) {
            return false;
        }
    }
    stack[count++] = kdRootEntry(tree, boxMin, boxMax);
    return true;
}

bool PointWalker::nextLeaf(KdWalkEntry& out) {
    while (count > 0) {
        const KdWalkEntry entry = stack[--count];
        if (entry.kind == kKdLeaf) {
            out = entry;
            return true;
        }
        KdWalkEntry lower, upper;
        kdChildEntries(tree, entry, lower, upper);
        // Each pop is followed by a single push, so the stack never holds more than one entry and
        // needs no bound check. The lower child's boxMax on this axis is the split value.
        stack[count++] = lower.boxMax[entry.kind] > point[entry.kind] ? lower : upper;
    }
    return false;
}

} // namespace vireo
