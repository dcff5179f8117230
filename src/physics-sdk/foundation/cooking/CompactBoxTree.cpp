// Conversion of a complete box tree into the four compact trees, their stream images and their checks.
#include "physics-sdk/foundation/cooking/CompactBoxTree.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/BoxTree.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {
namespace {

// Turns a finished box tree with one primitive per leaf into flat node arrays, either holding a
// node for each source node or holding inner nodes alone with the leaves folded into their
// parents. A build checks the source, sizes the node block, fills it in depth-first order and then
// scans it for the highest primitive index. The packed forms first build float nodes in scratch
// memory, because their 16-bit scales depend on the largest values in the whole tree. Saving
// writes a count, the nodes and, for packed trees, six decode factors; loading reads the same
// layout and accepts it after checking links and floats.
constexpr size_t kCompactCountPrefix = 16;

// ---- float nodes from a box tree ----

bool compactIsComplete(const BoxTree& source) {
    // With one primitive in each leaf, p primitives make 2p - 1 nodes: 3 primitives need 5 nodes,
    // and 3 * 2 == 5 + 1. Larger leaves give fewer nodes and fail the test. The fills depend on
    // this, as they compute output positions from primitive counts alone. The sums are done in 64
    // bits so that a large count cannot wrap into a match.
    const BoxTreeNode* root = source.root();
    return root != nullptr &&
           static_cast<uint64_t>(root->primitiveCount) * 2 == uint64_t{source.nodeCount()} + 1;
}

// Changes minimum and maximum corners into a centre and half sizes, so an axis running from 2 to 6
// becomes centre 4, extent 2.
void compactSetBox(const BoxTreeNode& node, float* centre, float* extents) {
    centre[0] = (node.min.x + node.max.x) * 0.5f;
    centre[1] = (node.min.y + node.max.y) * 0.5f;
    centre[2] = (node.min.z + node.max.z) * 0.5f;
    extents[0] = (node.max.x - node.min.x) * 0.5f;
    extents[1] = (node.max.y - node.min.y) * 0.5f;
    extents[2] = (node.max.z - node.min.z) * 0.5f;
}

uint32_t compactLeafPrimitive(const BoxTreeNode& node) {
    // The report does not stop the conversion: the leaf's first primitive is still returned.
    if (node.primitiveCount != 1) {
        reportInvalidOperation("compact tree: a leaf of the source holds more than one primitive", __FILE__,
                               __LINE__);
    }
    return node.primitives[0];
}

// Pre-order: a node's first child follows it and its second follows the first child's subtree, whose
// size in a complete tree is 2p - 1 for p primitives.
void compactFillFull(const BoxTree& source, FullBoxNode* out) {
    // Source children are addressed as offsets from the root, which lets a stack entry be two
    // 32-bit numbers instead of pointers.
    const BoxTreeNode* base = source.root();
    const uint32_t count = source.nodeCount();
    // Entries of (source node, output index), depth-first; the depth never exceeds the node count.
    uint32_t* stack = static_cast<uint32_t*>(
        allocateScratch(sizeof(uint32_t) * 2 * (static_cast<size_t>(count) + 1), kScratchFlagsCallScratch));
    if (stack == nullptr) {
        return;
    }
    uint32_t size = 0;
    stack[size++] = 0;
    stack[size++] = 0;
    while (size > 0) {
        // Entries are pushed as node then index, so they come off as index then node. The index
        // travels with its node, which makes the output position independent of the order in which
        // entries are popped.
        const uint32_t index = stack[--size];
        const BoxTreeNode& node = base[stack[--size]];
        FullBoxNode& target = out[index];
        compactSetBox(node, target.centre, target.extents);
        if (node.isLeaf()) {
            target.first = compactLeafPrimitive(node) | kCompactLeafBit;
            target.second = 0;
            target.below = 0;
            continue;
        }
        const BoxTreeNode* pair = node.firstChild();
        target.first = index + 1;
        // A first child with 3 primitives under node 0 fills indices 1 to 5 (2 * 3 - 1 = 5 nodes),
        // so the second child lands at 0 + 1 + 5 = 6.
        target.second = index + 1 + (2 * pair[0].primitiveCount - 1);
        // The subtree has 2p - 1 nodes including this one, so 2p - 2 lie below it. Adding this
        // value plus one to the node's index gives the first node past the subtree, which is how a
        // reader can skip it.
        target.below = 2 * node.primitiveCount - 2;
        stack[size++] = static_cast<uint32_t>(pair + 1 - base);
        stack[size++] = target.second;
        stack[size++] = static_cast<uint32_t>(pair - base);
        stack[size++] = target.first;
    }
    freeScratch(stack);
}

// Lean: only inner nodes; a leaf child goes first and is folded into its parent's links.
void compactFillLean(const BoxTree& source, LeanBoxNode* out) {
    // The root must be an inner node here, since each popped entry has its children read without a
    // leaf test. The builds guarantee it by handling a single primitive before they call this.
    const BoxTreeNode* base = source.root();
    const uint32_t count = source.nodeCount();
    uint32_t* stack = static_cast<uint32_t*>(
        allocateScratch(sizeof(uint32_t) * 2 * (static_cast<size_t>(count) + 1), kScratchFlagsCallScratch));
    if (stack == nullptr) {
        return;
    }
    uint32_t size = 0;
    stack[size++] = 0;
    stack[size++] = 0;
    while (size > 0) {
        const uint32_t index = stack[--size];
        const BoxTreeNode& node = base[stack[--size]];
        LeanBoxNode& target = out[index];
        compactSetBox(node, target.centre, target.extents);
        const BoxTreeNode* a = node.firstChild();
        const BoxTreeNode* b = a + 1;
        // After this swap, a leaf with an inner sibling is in a. That leaves three cases: both are
        // leaves, a alone is a leaf, or both are inner; b is therefore inner whenever it is pushed
        // below.
        if (!a->isLeaf() && b->isLeaf()) {
            std::swap(a, b);
        }
        if (a->isLeaf() && b->isLeaf()) {
            // Two leaves share one link that stores the first index alone, so the second primitive
            // must be the next number. Primitives 6 and 7 are stored as 6 with both marker bits
            // set.
            const uint32_t first = compactLeafPrimitive(*a);
            if (compactLeafPrimitive(*b) != first + 1) {
                reportInvalidOperation("compact tree: two sibling leaves hold primitives that do not follow",
                                       __FILE__, __LINE__);
            }
            target.positive = first | kCompactLeafBit | kCompactLeafPairBit;
            target.negative = 0;
            continue;
        }
        // A subtree of p primitives has p - 1 inner nodes, so p - 2 follow this one. It is at
        // least 1 here, because a node with two primitives has two leaves and was finished above.
        target.negative = node.primitiveCount - 2;
        uint32_t next = index + 1;
        if (a->isLeaf()) {
            target.positive = compactLeafPrimitive(*a) | kCompactLeafBit;
        } else {
            target.positive = kCompactInnerNext;
            stack[size++] = static_cast<uint32_t>(b - base);
            // With 3 primitives in the first child and 2 in the second under node 0, the first
            // child takes nodes 1 and 2 and the second starts at 0 + 3 = 3. That position is not
            // stored: a reader finds it by skipping the first child, as its index 1 plus its
            // negative value 1 plus one more is 3.
            stack[size++] = index + a->primitiveCount; // after the first child's p - 1 nodes
            stack[size++] = static_cast<uint32_t>(a - base);
            stack[size++] = next;
            continue;
        }
        // With the leaf folded into this node, the inner child is the sole subtree and comes
        // directly after it.
        stack[size++] = static_cast<uint32_t>(b - base);
        stack[size++] = next;
    }
    freeScratch(stack);
}

// ---- quantisation ----

struct CompactQuantiser {
    // Multipliers from float to code, one per axis and shared by all nodes of a tree.
    float centreFactor[3];
    float extentFactor[3];
    // Multipliers from code back to float: entries 0 to 2 for the centre axes, 3 to 5 for the
    // extents. They are kept with the packed tree, and the codes have no meaning without them.
    float dequantisation[6];
};

// Scales each axis so that the largest absolute centre and the largest extent of the tree reach
// the top of their code ranges. A flat or centred axis has a largest value of 0; its factors stay
// 0 both ways, which avoids a division by zero and makes its codes decode to 0.
template <typename FloatNode> CompactQuantiser compactMakeQuantiser(const FloatNode* nodes, uint32_t count) {
    float largestCentre[3] = {0, 0, 0};
    float largestExtent[3] = {0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            largestCentre[a] = maxFloat(largestCentre[a], std::fabs(nodes[i].centre[a]));
            largestExtent[a] = maxFloat(largestExtent[a], std::fabs(nodes[i].extents[a]));
        }
    }
    // Conservative mode maps the largest extent to half of the unsigned range, leaving the codes
    // above 32767 as room for widening. With a largest extent of 2 the factor is 16383.5, and an
    // extent of 1 starts at code 16383.
    const float extentRange = kConservativeBoxQuantization ? 32767.0f : 65535.0f;
    CompactQuantiser q{};
    for (int a = 0; a < 3; ++a) {
        q.centreFactor[a] =
            largestCentre[a] == 0.0f ? 0.0f : static_cast<float>(kBoxCentreCodeRange) / largestCentre[a];
        q.extentFactor[a] = largestExtent[a] == 0.0f ? 0.0f : extentRange / largestExtent[a];
        q.dequantisation[a] = q.centreFactor[a] == 0.0f ? 0.0f : 1.0f / q.centreFactor[a];
        q.dequantisation[3 + a] = q.extentFactor[a] == 0.0f ? 0.0f : 1.0f / q.extentFactor[a];
    }
    return q;
}

// Widens the extent code until the dequantised box holds [c - e, c + e]; a code that would wrap stays
// at 0xFFFF. The first guess comes from the gap, the loop settles the float rounding.
uint16_t compactWidenExtent(int16_t centreCode, uint16_t extentCode, float c, float e, float centreStep,
                            float extentStep) {
    // A step of 0 means that no code can widen the box, so the loop below would run through every
    // code for nothing.
    if (extentStep == 0.0f) {
        return extentCode;
    }
    // The stored centre has been rounded, so the box is measured from the decoded centre. With
    // steps of 1 and 0.5, centre 2.6 and extent 1, the centre decodes to 2 and the gap is 3.6 - 2
    // = 1.6. The guess is 3, which reaches 3.5 and falls short; the loop goes on to 4, which
    // reaches 4.
    const float centre = centreCode * centreStep;
    const float gap = maxFloat((c + e) - centre, centre - (c - e));
    const float guess = std::floor(gap / extentStep);
    uint32_t code = extentCode;
    // The guess can raise the code but not lower it, and it is used only when it fits in 16 bits.
    // It spares the loop a long climb when the centre step is much coarser than the extent step.
    if (guess > static_cast<float>(code) && guess < 65535.0f) {
        code = static_cast<uint32_t>(guess);
    }
    while (centre + code * extentStep < c + e || centre - code * extentStep > c - e) {
        if (code == 0xFFFF) {
            return 0xFFFF;
        }
        ++code;
    }
    return static_cast<uint16_t>(code);
}

// Both casts drop the fraction, which moves the centre towards zero and shrinks the extent.
// Widening therefore has to run after both codes are set, and it uses the same decode factors that
// are stored with the tree.
template <typename FloatNode, typename PackedNode>
void compactQuantise(const FloatNode& in, PackedNode& out, const CompactQuantiser& q) {
    for (int a = 0; a < 3; ++a) {
        out.centre[a] = static_cast<int16_t>(in.centre[a] * q.centreFactor[a]);
        out.extents[a] = static_cast<uint16_t>(in.extents[a] * q.extentFactor[a]);
        if (kConservativeBoxQuantization) {
            out.extents[a] = compactWidenExtent(out.centre[a], out.extents[a], in.centre[a], in.extents[a],
                                                q.dequantisation[a], q.dequantisation[3 + a]);
        }
    }
}

// ---- stream images ----

void compactWriteFloats(const float* values, int count, bool swap, CookingBuffer& writer) {
    // Applies the byte swap to each float separately, so the stream holds plain 32-bit values in
    // array order.
    for (int i = 0; i < count; ++i)
        writeCookedF32(values[i], swap, writer);
}

// The write order must equal the member order of the node struct, because loading reads whole
// nodes as raw bytes and does not parse them field by field. A new or moved field needs the
// matching change here and in compactSwapNode.
void compactWriteNode(const FullBoxNode& n, bool swap, CookingBuffer& w) {
    compactWriteFloats(n.centre, 3, swap, w);
    compactWriteFloats(n.extents, 3, swap, w);
    writeCookedU32(n.first, swap, w);
    writeCookedU32(n.second, swap, w);
    writeCookedU32(n.below, swap, w);
}
void compactWriteNode(const LeanBoxNode& n, bool swap, CookingBuffer& w) {
    compactWriteFloats(n.centre, 3, swap, w);
    compactWriteFloats(n.extents, 3, swap, w);
    writeCookedU32(n.positive, swap, w);
    writeCookedU32(n.negative, swap, w);
}
template <typename PackedNode> void compactWritePackedBox(const PackedNode& n, bool swap, CookingBuffer& w) {
    // Centre codes are signed; the cast to unsigned keeps their bit pattern, and compactSwapPacked
    // casts back after swapping.
    for (int a = 0; a < 3; ++a)
        writeCookedU16(static_cast<uint16_t>(n.centre[a]), swap, w);
    for (int a = 0; a < 3; ++a)
        writeCookedU16(n.extents[a], swap, w);
}
void compactWriteNode(const PackedFullBoxNode& n, bool swap, CookingBuffer& w) {
    compactWritePackedBox(n, swap, w);
    writeCookedU32(n.first, swap, w);
    writeCookedU32(n.second, swap, w);
    writeCookedU32(n.below, swap, w);
}
void compactWriteNode(const PackedLeanBoxNode& n, bool swap, CookingBuffer& w) {
    compactWritePackedBox(n, swap, w);
    writeCookedU32(n.positive, swap, w);
    writeCookedU32(n.negative, swap, w);
}

// Reverses the bytes of 32-bit words in place. Floats are swapped as raw words too, so no
// half-swapped value passes through a float.
void compactSwapWords(uint32_t* words, int count) {
    for (int i = 0; i < count; ++i)
        words[i] = cookedSwap32(words[i]);
}
void compactSwapNode(FullBoxNode& n) {
    // Nine words: six box floats and three links. The lean node below has two links, hence eight.
    compactSwapWords(reinterpret_cast<uint32_t*>(&n), 9);
}
void compactSwapNode(LeanBoxNode& n) {
    compactSwapWords(reinterpret_cast<uint32_t*>(&n), 8);
}
template <typename PackedNode> void compactSwapPacked(PackedNode& n, int words) {
    for (int a = 0; a < 3; ++a) {
        n.centre[a] = static_cast<int16_t>(cookedSwap16(static_cast<uint16_t>(n.centre[a])));
        n.extents[a] = cookedSwap16(n.extents[a]);
    }
    // The links begin after six 16-bit codes, at byte 12. The codes must be swapped one by one
    // above, since swapping them as 32-bit words would also exchange neighbours.
    compactSwapWords(reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&n) + 12), words);
}
void compactSwapNode(PackedFullBoxNode& n) {
    compactSwapPacked(n, 3);
}
void compactSwapNode(PackedLeanBoxNode& n) {
    compactSwapPacked(n, 2);
}

// Rejects NaN as well as both infinities.
bool compactFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}
// Packed boxes are integer codes, where every bit pattern is a finite number, so they pass here.
// Their decode factors are checked in compactLoadFactors instead.
template <typename Node> bool compactBoxFinite(const Node& n) {
    if constexpr (sizeof(n.centre[0]) == 4) {
        return compactFinite(n.centre, 3) && compactFinite(n.extents, 3);
    } else {
        return true;
    }
}

// A full node's links: a leaf, or an inner node whose children and skip stay inside the array.
template <typename Node> bool compactCheckFull(const Node& n, uint32_t i, uint32_t count, uint32_t& limit) {
    // For a leaf the check raises the limit to one past the highest primitive index seen: a leaf
    // for primitive 7 raises it to at least 8.
    if ((n.first & kCompactLeafBit) != 0) {
        const uint32_t leaf = n.first & kCompactFullIndexMask;
        limit = leaf + 1 > limit ? leaf + 1 : limit;
        return true;
    }
    // The sum is 64-bit so that a huge skip cannot wrap back into range. Both child links point
    // forward and stay within the node's own span, so a walk that follows them moves on through
    // the array and ends. In a tree of 3 primitives the root has below = 4, and 0 + 4 < 5 holds.
    const uint64_t end = uint64_t{i} + n.below;
    return n.first == i + 1 && n.second > n.first && n.second <= end && end < count && n.below >= 2;
}

// Checks a lean node in its three forms: a pair of leaves, one leaf beside an inner child, and two
// inner children. Leaf forms also raise the limit to one past their highest primitive index.
template <typename Node> bool compactCheckLean(const Node& n, uint32_t i, uint32_t count, uint32_t& limit) {
    if ((n.positive & kCompactLeafBit) != 0) {
        uint32_t leaf = n.positive & kCompactLeanIndexMask;
        if ((n.positive & kCompactLeafPairBit) != 0) {
            if (n.negative != 0) {
                return false;
            }
            // The pair also names the following primitive, so a stored 7 covers 7 and 8 and raises
            // the limit to 9.
            ++leaf;
        }
        limit = leaf + 1 > limit ? leaf + 1 : limit;
    } else if (n.positive != kCompactInnerNext || uint64_t{i} + 1 >= count) {
        return false;
    } else if ((n.negative & kCompactLeafBit) != 0 || n.negative == 0) {
        return false;
    }
    // A pair has nothing below it and needs no span check. For the other forms the last node of
    // the subtree, i + negative, must lie inside the array.
    return (n.positive & kCompactLeafPairBit) != 0 || uint64_t{i} + n.negative < count;
}

// Reads the count and the raw node block, then swaps and checks each node in turn; a node must be
// swapped before its links can be tested. The outputs are written after the last node passes, so a
// failed load leaves them as they were. On success the caller owns the block, and it must have
// released its old one beforehand, since the pointer is overwritten.
template <typename Node, bool Lean>
bool compactLoadNodes(PhysicsStream& stream, bool swap, void*& nodes, uint32_t& nodeCount, uint32_t& limit) {
    const uint32_t count = readCookedU32(swap, stream);
    if (stream.readFailed()) {
        return false;
    }
    Node* loaded =
        static_cast<Node*>(readBoundedCountedBlock(stream, count, sizeof(Node), kCompactTreeLoadFlags));
    if (loaded == nullptr) {
        return false;
    }
    // The limit is not part of the stream; it is worked out again from the leaves on each load.
    uint32_t leafLimit = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (swap) {
            compactSwapNode(loaded[i]);
        }
        bool linked = false;
        if constexpr (Lean) {
            linked = compactCheckLean(loaded[i], i, count, leafLimit);
        } else {
            linked = compactCheckFull(loaded[i], i, count, leafLimit);
        }
        if (!linked || !compactBoxFinite(loaded[i])) {
            // The block is still held by this function alone, so it has to be freed before a
            // refusal.
            freeCountedBlock(loaded);
            return false;
        }
    }
    nodes = loaded;
    nodeCount = count;
    limit = leafLimit;
    return true;
}

// Reads into a local array first, so the tree's factors change only when all six values arrived
// and are finite.
bool compactLoadFactors(PhysicsStream& stream, bool swap, float* factors) {
    float read[6];
    for (float& f : read)
        f = readCookedF32(swap, stream);
    if (stream.readFailed() || !compactFinite(read, 6)) {
        return false;
    }
    std::memcpy(factors, read, sizeof(read));
    return true;
}

// Runs the load checks over freshly built nodes for their limit alone and ignores their verdict.
// Built and loaded trees thus get the limit by the same rule.
template <bool Lean, typename Node> uint32_t compactLimitOfBuilt(const Node* nodes, uint32_t count) {
    uint32_t limit = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if constexpr (Lean) {
            compactCheckLean(nodes[i], i, count, limit);
        } else {
            compactCheckFull(nodes[i], i, count, limit);
        }
    }
    return limit;
}

} // namespace

// ---- counted blocks ----

void* allocateCountedBlock(uint32_t count, uint32_t elementBytes, uint32_t flags) {
    // The element count sits in the first 4 bytes and the elements start 16 bytes in, which keeps
    // any alignment of the allocation up to 16 bytes. A count of 0 still allocates the prefix, so
    // the result is null on failure alone.
    void* block = allocateScratch(kCompactCountPrefix + static_cast<size_t>(count) * elementBytes, flags);
    if (block == nullptr) {
        return nullptr;
    }
    *static_cast<uint32_t*>(block) = count;
    return static_cast<uint8_t*>(block) + kCompactCountPrefix;
}

// Takes the element pointer and steps back to the start of the allocation. Passing such a pointer
// straight to freeScratch would hand over an address 16 bytes too high. Null is accepted.
void freeCountedBlock(void* elements) {
    if (elements != nullptr) {
        freeScratch(static_cast<uint8_t*>(elements) - kCompactCountPrefix);
    }
}

void* readBoundedCountedBlock(PhysicsStream& stream, uint32_t count, uint32_t elementBytes, uint32_t flags) {
    // The size is computed in 64 bits and compared with the remaining bytes before allocating, so
    // a damaged count costs no memory. For 200,000,000 elements of 36 bytes the total is
    // 7,200,000,000, which would wrap to 2,905,032,704 in 32 bits. Past this test the total fits
    // the 32-bit length that the read takes.
    const uint64_t total = uint64_t{count} * elementBytes;
    if (total > 0xFFFFFFFFu || total > stream.bytesLeft()) {
        return nullptr;
    }
    void* block = allocateCountedBlock(count, elementBytes, flags);
    if (block == nullptr) {
        return nullptr;
    }
    stream.readBuffer(block, static_cast<uint32_t>(total));
    if (stream.readFailed()) {
        freeCountedBlock(block);
        return nullptr;
    }
    return block;
}

// ---- the shared base ----

CompactBoxTree::~CompactBoxTree() {
    freeCountedBlock(m_nodes);
}

// Puts the tree back to empty. Clearing the pointer matters because the destructor frees it again.
void CompactBoxTree::destroy() {
    freeCountedBlock(m_nodes);
    m_nodes = nullptr;
    m_nodeCount = 0;
    m_leafIndexLimit = 0;
}

bool CompactBoxTree::resizeNodes(uint32_t count, uint32_t elementBytes, uint32_t flags) {
    // An equal count keeps the block with its old contents, so the caller must overwrite all
    // nodes. The element size is not compared; this works because each tree class asks for a
    // single node type.
    if (count == m_nodeCount && m_nodes != nullptr) {
        return true;
    }
    // The old block is released before the new one is requested, so a failed allocation leaves an
    // empty tree, not the previous one.
    destroy();
    m_nodes = allocateCountedBlock(count, elementBytes, flags);
    if (m_nodes == nullptr) {
        return false;
    }
    m_nodeCount = count;
    return true;
}

// ---- builds ----

bool FullBoxTree::build(const BoxTree& source) {
    // An incomplete source is refused before anything is touched, so the previous tree survives
    // that refusal.
    if (!compactIsComplete(source) ||
        !resizeNodes(source.nodeCount(), sizeof(FullBoxNode), kFullBoxTreeFlags)) {
        return false;
    }
    compactFillFull(source, static_cast<FullBoxNode*>(m_nodes));
    m_leafIndexLimit = compactLimitOfBuilt<false>(fullNodes(), m_nodeCount);
    return true;
}

bool LeanBoxTree::build(const BoxTree& source) {
    if (!compactIsComplete(source)) {
        return false;
    }
    // A single primitive has no inner node: the lean tree stays empty.
    const uint32_t count = source.root()->primitiveCount - 1;
    // Success with no nodes: a caller has to treat an empty lean tree as a valid result for one
    // primitive, whose index the tree does not hold.
    if (count == 0) {
        destroy();
        return true;
    }
    if (!resizeNodes(count, sizeof(LeanBoxNode), kLeanBoxTreeFlags)) {
        return false;
    }
    compactFillLean(source, static_cast<LeanBoxNode*>(m_nodes));
    m_leafIndexLimit = compactLimitOfBuilt<true>(leanNodes(), m_nodeCount);
    return true;
}

namespace {

// Fills float nodes in scratch memory, derives the scales from all of them, then packs each one.
// The two passes are needed because no node can be coded before the largest centre and extent are
// known. Links are copied unchanged, as they are indices and bits and must stay exact. The caller
// provides the output block, already sized to count nodes.
template <typename FloatNode, typename PackedNode>
bool compactBuildPacked(const BoxTree& source, uint32_t count, uint32_t flags,
                        void (*fill)(const BoxTree&, FloatNode*), CompactBoxTree& tree, void*& nodes,
                        float* dequantisation) {
    FloatNode* work = static_cast<FloatNode*>(allocateScratch(sizeof(FloatNode) * static_cast<size_t>(count),
                                                              flags == kPackedFullBoxTreeFlags ? 30 : 31));
    if (work == nullptr) {
        return false;
    }
    fill(source, work);
    const CompactQuantiser q = compactMakeQuantiser(work, count);
    PackedNode* out = static_cast<PackedNode*>(nodes);
    for (uint32_t i = 0; i < count; ++i) {
        compactQuantise(work[i], out[i], q);
        // Node size tells the full form from the lean one, as the full form has one more link.
        // Equal sizes would select the wrong fields.
        if constexpr (sizeof(PackedNode) == sizeof(PackedFullBoxNode)) {
            out[i].first = work[i].first;
            out[i].second = work[i].second;
            out[i].below = work[i].below;
        } else {
            out[i].positive = work[i].positive;
            out[i].negative = work[i].negative;
        }
    }
    std::memcpy(dequantisation, q.dequantisation, sizeof(q.dequantisation));
    freeScratch(work);
    (void)tree;
    return true;
}

} // namespace

bool PackedFullBoxTree::build(const BoxTree& source) {
    if (!compactIsComplete(source) ||
        !resizeNodes(source.nodeCount(), sizeof(PackedFullBoxNode), kPackedFullBoxTreeFlags)) {
        return false;
    }
    if (!compactBuildPacked<FullBoxNode, PackedFullBoxNode>(
            source, m_nodeCount, kPackedFullBoxTreeFlags, compactFillFull, *this, m_nodes, dequantisation)) {
        // The node block was sized but not filled, so it is dropped instead of being left with a
        // valid-looking count.
        destroy();
        return false;
    }
    m_leafIndexLimit = compactLimitOfBuilt<false>(packedNodes(), m_nodeCount);
    return true;
}

bool PackedLeanBoxTree::build(const BoxTree& source) {
    if (!compactIsComplete(source)) {
        return false;
    }
    // One node per inner node of the source, so 5 primitives give 4 nodes.
    const uint32_t count = source.root()->primitiveCount - 1;
    if (count == 0) {
        destroy();
        return true;
    }
    // The order matters: m_nodeCount, passed to the packing step, is set by the resize before it.
    if (!resizeNodes(count, sizeof(PackedLeanBoxNode), kPackedLeanBoxTreeFlags) ||
        !compactBuildPacked<LeanBoxNode, PackedLeanBoxNode>(
            source, m_nodeCount, kPackedLeanBoxTreeFlags, compactFillLean, *this, m_nodes, dequantisation)) {
        destroy();
        return false;
    }
    m_leafIndexLimit = compactLimitOfBuilt<true>(packedNodes(), m_nodeCount);
    return true;
}

// ---- unsupported operations ----

bool FullBoxTree::refitFromMesh(const MeshView*) {
    // Reports the call and leaves the boxes as they are; the mesh is not read.
    reportInvalidOperation("full box tree: refit from a mesh is not supported", __FILE__, __LINE__);
    return false;
}
bool FullBoxTree::walkNodes(bool (*callback)(const void*, void*), void*) {
    reportInvalidOperation("full box tree: node walks are not supported", __FILE__, __LINE__);
    // The callback is not invoked; the result tells just whether one was given.
    return callback != nullptr;
}
bool PackedFullBoxTree::refitFromMesh(const MeshView*) {
    reportInvalidOperation("packed full box tree: refit from a mesh is not supported", __FILE__, __LINE__);
    return false;
}
bool PackedFullBoxTree::walkNodes(bool (*callback)(const void*, void*), void*) {
    reportInvalidOperation("packed full box tree: node walks are not supported", __FILE__, __LINE__);
    return callback != nullptr;
}
bool LeanBoxTree::refitFromMesh(const MeshView*) {
    reportInvalidOperation("lean box tree: refit from a mesh is not supported", __FILE__, __LINE__);
    return true;
}
bool LeanBoxTree::walkNodes(bool (*)(const void*, void*), void*) {
    reportInvalidOperation("lean box tree: node walks are not supported", __FILE__, __LINE__);
    return true;
}
bool PackedLeanBoxTree::refitFromMesh(const MeshView*) {
    reportInvalidOperation("packed lean box tree: refit from a mesh is not supported", __FILE__, __LINE__);
    return true;
}
bool PackedLeanBoxTree::walkNodes(bool (*)(const void*, void*), void*) {
    reportInvalidOperation("packed lean box tree: node walks are not supported", __FILE__, __LINE__);
    return true;
}

// ---- save and load ----

namespace {

// Writes the count first, as loading needs it to size the node block. An empty tree becomes a lone
// count of 0.
template <typename Node>
bool compactSaveNodes(const Node* nodes, uint32_t count, bool swap, CookingBuffer& writer) {
    writeCookedU32(count, swap, writer);
    for (uint32_t i = 0; i < count; ++i)
        compactWriteNode(nodes[i], swap, writer);
    return !writer.writeFailed();
}

} // namespace

bool FullBoxTree::save(bool swap, CookingBuffer& writer) const {
    return compactSaveNodes(fullNodes(), m_nodeCount, swap, writer);
}
bool LeanBoxTree::save(bool swap, CookingBuffer& writer) const {
    return compactSaveNodes(leanNodes(), m_nodeCount, swap, writer);
}
bool PackedFullBoxTree::save(bool swap, CookingBuffer& writer) const {
    // The result is not used here because the write state is asked for again after the factors.
    // The factors come after the nodes, in the order load reads them.
    compactSaveNodes(packedNodes(), m_nodeCount, swap, writer);
    compactWriteFloats(dequantisation, 6, swap, writer);
    return !writer.writeFailed();
}
bool PackedLeanBoxTree::save(bool swap, CookingBuffer& writer) const {
    compactSaveNodes(packedNodes(), m_nodeCount, swap, writer);
    compactWriteFloats(dequantisation, 6, swap, writer);
    return !writer.writeFailed();
}

bool FullBoxTree::load(bool swap, PhysicsStream& stream) {
    // Releases the old block first, since the loader overwrites the pointer without freeing it. A
    // failed load therefore leaves an empty tree.
    destroy();
    return compactLoadNodes<FullBoxNode, false>(stream, swap, m_nodes, m_nodeCount, m_leafIndexLimit);
}
bool LeanBoxTree::load(bool swap, PhysicsStream& stream) {
    destroy();
    return compactLoadNodes<LeanBoxNode, true>(stream, swap, m_nodes, m_nodeCount, m_leafIndexLimit);
}
bool PackedFullBoxTree::load(bool swap, PhysicsStream& stream) {
    destroy();
    if (!compactLoadNodes<PackedFullBoxNode, false>(stream, swap, m_nodes, m_nodeCount, m_leafIndexLimit) ||
        !compactLoadFactors(stream, swap, dequantisation)) {
        // The nodes may already belong to the tree when the factors fail, so they are released
        // here: codes without their factors cannot be decoded.
        destroy();
        return false;
    }
    return true;
}
bool PackedLeanBoxTree::load(bool swap, PhysicsStream& stream) {
    destroy();
    if (!compactLoadNodes<PackedLeanBoxNode, true>(stream, swap, m_nodes, m_nodeCount, m_leafIndexLimit) ||
        !compactLoadFactors(stream, swap, dequantisation)) {
        destroy();
        return false;
    }
    return true;
}

} // namespace vireo::physicssdk
