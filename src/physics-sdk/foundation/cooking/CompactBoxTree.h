#pragma once
// The four compact, pointer-free forms of a complete BoxTree (one primitive per leaf): full trees keep
// every node (2n - 1), lean trees only the inner nodes (n - 1) with their leaf children folded in, and the
// packed forms store boxes as 16-bit codes with six dequantisation factors. Nodes lie in depth-first
// order; a node's skip count jumps over its subtree, which is how the ray colliders walk them without a
// stack. Each tree saves and loads its node array as one image; loading checks every stored link and
// skip against the array and every bound for NaN, and bounds its reads by the bytes the stream holds.

#include <cstdint>

namespace vireo::physicssdk {

class BoxTree;
class CookingBuffer;
class PhysicsStream;
struct MeshView;

// The leaf word of a node: bit 31 names a primitive (or leaf group) in bits 0-29 (full trees: 0-30).
inline constexpr uint32_t kCompactLeafBit = 0x80000000u;
// Lean trees: the node's two children are leaves, primitives p and p + 1.
inline constexpr uint32_t kCompactLeafPairBit = 0x40000000u;
inline constexpr uint32_t kCompactLeanIndexMask = 0x3FFFFFFFu;
inline constexpr uint32_t kCompactFullIndexMask = 0x7FFFFFFFu;
// The positive link of a lean node whose first child is an inner node, stored at the next index.
inline constexpr uint32_t kCompactInnerNext = 0xDEAD;
// The largest centre code of a packed box, and whether packed boxes are widened to contain their floats
// (extents then use 15 bits before widening, else 16 without widening).
inline constexpr int32_t kBoxCentreCodeRange = 32767;
inline constexpr bool kConservativeBoxQuantization = true;

// Secondary allocator flags of the node arrays.
inline constexpr uint32_t kFullBoxTreeFlags = 30;
inline constexpr uint32_t kLeanBoxTreeFlags = 31;
inline constexpr uint32_t kPackedFullBoxTreeFlags = 32;
inline constexpr uint32_t kPackedLeanBoxTreeFlags = 38;
inline constexpr uint32_t kCompactTreeLoadFlags = 30;

struct FullBoxNode {
    float centre[3];
    float extents[3];
    uint32_t first;  // leaf: primitive | kCompactLeafBit; inner: the first child's index
    uint32_t second; // inner: the second child's index
    uint32_t below;  // inner: nodes in the subtree below this one
};
struct LeanBoxNode {
    float centre[3];
    float extents[3];
    uint32_t positive;
    uint32_t negative;
};
struct PackedFullBoxNode {
    int16_t centre[3];
    uint16_t extents[3];
    uint32_t first;
    uint32_t second;
    uint32_t below;
};
struct PackedLeanBoxNode {
    int16_t centre[3];
    uint16_t extents[3];
    uint32_t positive;
    uint32_t negative;
};
static_assert(sizeof(FullBoxNode) == 36 && sizeof(LeanBoxNode) == 32, "stored node layouts");
static_assert(sizeof(PackedFullBoxNode) == 24 && sizeof(PackedLeanBoxNode) == 20, "stored node layouts");

class CompactBoxTree {
public:
    virtual ~CompactBoxTree();
    // Frees the node array; the tree is empty.
    virtual void destroy();
    // False for an incomplete source tree or a failed allocation.
    virtual bool build(const BoxTree& source) = 0;
    // Not supported by these trees: reported.
    virtual bool refitFromMesh(const MeshView* mesh) = 0;
    virtual bool walkNodes(bool (*callback)(const void* node, void* user), void* user) = 0;
    virtual uint32_t usedBytes() const = 0;
    virtual bool save(bool swap, CookingBuffer& writer) const = 0;
    // False, with the tree left empty, on a failed allocation or a damaged image.
    virtual bool load(bool swap, PhysicsStream& stream) = 0;
    virtual uint32_t nodeBytes() const = 0;

    uint32_t nodeCount() const { return m_nodeCount; }
    const void* nodes() const { return m_nodes; }
    // The largest leaf or leaf-group index the nodes name plus one (0 when they name none).
    uint32_t leafIndexLimit() const { return m_leafIndexLimit; }

protected:
    bool resizeNodes(uint32_t count, uint32_t elementBytes, uint32_t flags);

    uint32_t m_nodeCount = 0;
    void* m_nodes = nullptr; // count-prefixed
    uint32_t m_leafIndexLimit = 0;
};

class PackedTreeFactors {
public:
    // Centre x, y, z, then extent x, y, z: a stored code times its factor gives the float back.
    float dequantisation[6] = {0, 0, 0, 0, 0, 0};
};

class FullBoxTree final : public CompactBoxTree {
public:
    bool build(const BoxTree& source) override;
    bool refitFromMesh(const MeshView* mesh) override;
    bool walkNodes(bool (*callback)(const void* node, void* user), void* user) override;
    uint32_t usedBytes() const override { return nodeBytes() + 8; }
    bool save(bool swap, CookingBuffer& writer) const override;
    bool load(bool swap, PhysicsStream& stream) override;
    uint32_t nodeBytes() const override { return m_nodeCount * sizeof(FullBoxNode); }
    const FullBoxNode* fullNodes() const { return static_cast<const FullBoxNode*>(m_nodes); }
};

class LeanBoxTree final : public CompactBoxTree {
public:
    bool build(const BoxTree& source) override;
    bool refitFromMesh(const MeshView* mesh) override;
    bool walkNodes(bool (*callback)(const void* node, void* user), void* user) override;
    uint32_t usedBytes() const override { return nodeBytes() + 8; }
    bool save(bool swap, CookingBuffer& writer) const override;
    bool load(bool swap, PhysicsStream& stream) override;
    uint32_t nodeBytes() const override { return m_nodeCount * sizeof(LeanBoxNode); }
    const LeanBoxNode* leanNodes() const { return static_cast<const LeanBoxNode*>(m_nodes); }
};

class PackedFullBoxTree final : public CompactBoxTree, public PackedTreeFactors {
public:
    bool build(const BoxTree& source) override;
    bool refitFromMesh(const MeshView* mesh) override;
    bool walkNodes(bool (*callback)(const void* node, void* user), void* user) override;
    uint32_t usedBytes() const override { return nodeBytes() + 32; }
    bool save(bool swap, CookingBuffer& writer) const override;
    bool load(bool swap, PhysicsStream& stream) override;
    uint32_t nodeBytes() const override { return m_nodeCount * sizeof(PackedFullBoxNode); }
    const PackedFullBoxNode* packedNodes() const { return static_cast<const PackedFullBoxNode*>(m_nodes); }
};

class PackedLeanBoxTree final : public CompactBoxTree, public PackedTreeFactors {
public:
    bool build(const BoxTree& source) override;
    bool refitFromMesh(const MeshView* mesh) override;
    bool walkNodes(bool (*callback)(const void* node, void* user), void* user) override;
    uint32_t usedBytes() const override { return nodeBytes() + 32; }
    bool save(bool swap, CookingBuffer& writer) const override;
    bool load(bool swap, PhysicsStream& stream) override;
    uint32_t nodeBytes() const override { return m_nodeCount * sizeof(PackedLeanBoxNode); }
    const PackedLeanBoxNode* packedNodes() const { return static_cast<const PackedLeanBoxNode*>(m_nodes); }
};

// Reads count x elementBytes bytes into a count-prefixed block from the scratch allocator (flags). Null,
// before anything is allocated, when the product wraps 32 bits or is more than the stream's bytes left;
// null also when the read runs short or the allocation fails.
void* readBoundedCountedBlock(PhysicsStream& stream, uint32_t count, uint32_t elementBytes, uint32_t flags);
// The element count stored in front of a count-prefixed block, and its release.
void freeCountedBlock(void* elements);
void* allocateCountedBlock(uint32_t count, uint32_t elementBytes, uint32_t flags);

} // namespace vireo::physicssdk
