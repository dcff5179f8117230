// The mesh collision model: its grouped and plain builds, its KVO and HBM sections and their checks.
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/BoxTree.h"
#include "physics-sdk/foundation/cooking/CompactBoxTree.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {
namespace {

template <typename T> T* modelCreate(uint32_t flags) {
    return sdkNewFrom<T>(ScratchHeap{flags});
}

template <typename T> void modelDestroy(T*& object) {
    sdkDeleteFrom(ScratchHeap{0}, object);
    object = nullptr;
}

void modelDestroyTree(CompactBoxTree*& tree) {
    sdkDeleteFrom(ScratchHeap{0}, tree);
    tree = nullptr;
}

void modelWriteHeader(char a, char b, char c, bool swap, CookingBuffer& buffer) {
    buffer.writeByte(static_cast<uint8_t>(a));
    buffer.writeByte(static_cast<uint8_t>(b));
    buffer.writeByte(static_cast<uint8_t>(c));
    buffer.writeByte(swap ? kCookedByteOrderSwapped : kCookedByteOrderNative);
}

// Three letters and the byte-order byte; false when the letters differ.
bool modelReadHeader(char a, char b, char c, PhysicsStream& stream, bool& swap) {
    const uint8_t l0 = stream.readByte();
    const uint8_t l1 = stream.readByte();
    const uint8_t l2 = stream.readByte();
    swap = stream.readByte() != kCookedByteOrderNative;
    return !stream.readFailed() && l0 == static_cast<uint8_t>(a) && l1 == static_cast<uint8_t>(b) &&
           l2 == static_cast<uint8_t>(c);
}

// A table of count indices stored at the width of its largest value, read in bounded pieces.
uint32_t* modelReadIndexTable(PhysicsStream& stream, bool swap, uint32_t count, uint32_t flags,
                              uint32_t& largest) {
    // The largest value comes first because it fixes the stored width of one, two or four bytes;
    // modelWriteIndexTable writes in the same order.
    largest = readCookedU32(swap, stream);
    if (stream.readFailed()) {
        return nullptr;
    }
    const uint32_t width = cookedIndexWidth(largest);
    void* stored = readBoundedCountedBlock(stream, count, width, kScratchFlagsCallScratch);
    if (stored == nullptr) {
        return nullptr;
    }
    // The 32-bit table is allocated after the stored bytes have arrived, so a count the stream
    // cannot back fails before this point. If this allocation fails, control still reaches the
    // freeing of the stored block and null is returned.
    uint32_t* table = static_cast<uint32_t*>(allocateCountedBlock(count, 4, flags));
    if (table != nullptr) {
        const uint8_t* bytes = static_cast<const uint8_t*>(stored);
        for (uint32_t i = 0; i < count; ++i) {
            if (width == 1) {
                table[i] = bytes[i];
            } else if (width == 2) {
                uint16_t v;
                std::memcpy(&v, bytes + 2 * static_cast<size_t>(i), 2);
                table[i] = swap ? cookedSwap16(v) : v;
            } else {
                uint32_t v;
                std::memcpy(&v, bytes + 4 * static_cast<size_t>(i), 4);
                table[i] = swap ? cookedSwap32(v) : v;
            }
        }
    }
    freeCountedBlock(stored);
    return table;
}

void modelWriteIndexTable(const uint32_t* table, uint32_t count, bool swap, CookingBuffer& buffer) {
    const uint32_t largest = maxIndexValue(table, count);
    writeCookedU32(largest, swap, buffer);
    writeCookedIndexArray(largest, count, table, buffer, swap);
}

// ---- tree-walk visitors ----

struct LeafBoxCollector {
    const BoxTree* tree;
    MinMaxBox* boxes;
    uint32_t* words;
    uint32_t next;
};

bool modelCountLeaf(const BoxTreeNode* node, uint32_t, void* user) {
    if (node->isLeaf()) {
        ++*static_cast<uint32_t*>(user);
    }
    return true;
}

bool modelCollectLeafBox(const BoxTreeNode* node, uint32_t, void* user) {
    if (!node->isLeaf()) {
        return true;
    }
    LeafBoxCollector& c = *static_cast<LeafBoxCollector*>(user);
    c.boxes[c.next].minimum = node->min;
    c.boxes[c.next].maximum = node->max;
    if (node->primitiveCount < 1 || node->primitiveCount > kModelLargestLeafGroup) {
        reportInvalidOperation("collision model: a leaf group holds more than 16 triangles", __FILE__,
                               __LINE__);
    }
    const uint32_t position = static_cast<uint32_t>(node->primitives - c.tree->indices());
    // A word packs one leaf group: the low four bits hold the count less one, so 1 to 16 fit, and
    // the upper 28 bits the position of its first entry in the tree's index order. Five triangles
    // from position 20 on give 4 | (20 << 4) = 324.
    c.words[c.next] = ((node->primitiveCount - 1) & 0xF) | (position << 4);
    ++c.next;
    return true;
}

struct LeafNodeCollector {
    BoxTreeNode* base;
    GrowableArray* leaves;
};

bool modelCollectLeaf(const BoxTreeNode* node, void* user) {
    LeafNodeCollector& c = *static_cast<LeafNodeCollector*>(user);
    if (node->isLeaf()) {
        c.leaves->pushBack(static_cast<uint32_t>(node - c.base));
    }
    return true;
}

// The split rules and the leaf limit are separate arguments because the two trees of the grouped
// build do not take them straight from the settings. The caller still has to set the builder's
// source arrays.
void modelConfigure(BoxTreeBuilder& builder, const TreeBuildSettings& s, uint32_t rules, uint32_t leafLimit,
                    uint32_t count) {
    builder.rules = rules;
    builder.leafLimit = leafLimit;
    builder.referenceCoordinate = s.referenceCoordinate;
    builder.fixedAxis = s.fixedAxis;
    builder.margin = s.margin;
    builder.primitiveCount = count;
}

} // namespace

// ---- helpers ----

bool isValidTreeSource(const MeshView* mesh) {
    return mesh != nullptr && mesh->triangleCount != 0 && mesh->vertexCount != 0 &&
           mesh->triangles != nullptr && mesh->vertices != nullptr;
}

uint32_t countDegenerateTriangles(uint32_t count, const uint32_t* triangles) {
    uint32_t degenerate = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* t = triangles + 3 * static_cast<size_t>(i);
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) {
            ++degenerate;
        }
    }
    return degenerate;
}

bool applyTrianglePermutation(const MeshView* mesh, uint32_t count, const uint32_t* permutation) {
    if (count == 0 || permutation == nullptr || mesh == nullptr || count != mesh->triangleCount) {
        return false;
    }
    // A callback, when set, is asked first. If it returns false the triangles are not moved here,
    // yet the result is true, so keepTriangleOrder makes no second table and the groups' positions
    // are taken as the mesh's triangle numbers.
    if (mesh->permute != nullptr && !mesh->permute(count, permutation, mesh->userData)) {
        return true;
    }
    uint32_t* copy = static_cast<uint32_t*>(allocateCountedBlock(count, 12, kScratchFlagsCallScratch));
    if (copy == nullptr) {
        return false;
    }
    // Moving in place would overwrite triangles still to be read, hence the copy. Triangle j
    // becomes old triangle permutation[j]: with 2, 0, 1 the old triangle 2 comes first. The 12
    // bytes are three 32-bit indices.
    std::memcpy(copy, mesh->triangles, 12 * static_cast<size_t>(count));
    for (uint32_t j = 0; j < count; ++j)
        std::memcpy(mesh->triangles + 3 * static_cast<size_t>(j),
                    copy + 3 * static_cast<size_t>(permutation[j]), 12);
    freeCountedBlock(copy);
    return true;
}

// ---- the model ----

MeshCollisionModel::~MeshCollisionModel() {
    release();
}

void MeshCollisionModel::releaseTree() {
    if (m_firstBoxTree != nullptr) {
        modelDestroy(m_firstBoxTree);
    }
    modelDestroyTree(m_tree);
}

// The counts are cleared with the pointers because writeModel decides by the counts whether to
// read the tables.
void MeshCollisionModel::freeTables() {
    freeCountedBlock(m_firstTable);
    freeCountedBlock(m_secondTable);
    m_firstTable = nullptr;
    m_secondTable = nullptr;
    m_firstCount = 0;
    m_secondCount = 0;
    m_triangleLimit = 0;
}

void MeshCollisionModel::release() {
    releaseTree();
    freeTables();
}

// Tests the table pointers, not the counts, since a model read with a first count of 1 has no
// first table. A box tree kept from the build is not included.
uint32_t MeshCollisionModel::memoryUsed() const {
    uint32_t bytes = m_tree != nullptr ? m_tree->usedBytes() : 0;
    if (m_firstTable != nullptr) {
        bytes += 4 * m_firstCount;
    }
    if (m_secondTable != nullptr) {
        bytes += 4 * m_secondCount;
    }
    return bytes;
}

// Makes an empty tree of one of four classes for build or load to fill. The choice is also
// recorded in m_flags, which writeTreeSection stores so that readTreeSection can create the same
// class again; the no-tree flag is left as it is.
bool MeshCollisionModel::createTree(bool lean, bool quantised) {
    modelDestroyTree(m_tree);
    m_flags = (m_flags & ~(kModelTreeLean | kModelTreeQuantised)) | (lean ? kModelTreeLean : 0) |
              (quantised ? kModelTreeQuantised : 0);
    if (lean) {
        m_tree = quantised ? static_cast<CompactBoxTree*>(modelCreate<PackedLeanBoxTree>(kModelTreeFlags))
                           : modelCreate<LeanBoxTree>(kModelTreeFlags);
    } else {
        m_tree = quantised ? static_cast<CompactBoxTree*>(modelCreate<PackedFullBoxTree>(kModelTreeFlags))
                           : modelCreate<FullBoxTree>(kModelTreeFlags);
    }
    return m_tree != nullptr;
}

bool MeshCollisionModel::writeTreeSection(bool swap, CookingBuffer& buffer) const {
    modelWriteHeader('K', 'V', 'O', swap, buffer);
    writeCookedU32(kModelSectionVersion, swap, buffer);
    writeCookedU32(m_flags, swap, buffer);
    if (m_tree == nullptr) {
        return (m_flags & kModelNoTree) != 0;
    }
    return m_tree->save(swap, buffer);
}

bool MeshCollisionModel::readTreeSection(PhysicsStream& stream) {
    releaseTree();
    bool swap = false;
    if (!modelReadHeader('K', 'V', 'O', stream, swap)) {
        return false;
    }
    const uint32_t version = readCookedU32(swap, stream);
    const uint32_t flags = readCookedU32(swap, stream);
    // An unknown flag bit or a version outside 1 to kModelSectionVersion is refused before m_flags
    // changes.
    if (stream.readFailed() || version == 0 || version > kModelSectionVersion ||
        (flags & ~(kModelTreeLean | kModelTreeQuantised | kModelNoTree)) != 0) {
        return false;
    }
    m_flags = flags;
    if ((flags & kModelNoTree) != 0) {
        return true;
    }
    if (!createTree((flags & kModelTreeLean) != 0, (flags & kModelTreeQuantised) != 0) ||
        !m_tree->load(swap, stream)) {
        releaseTree();
        return false;
    }
    return true;
}

bool MeshCollisionModel::writeModel(bool swap, CookingBuffer& buffer) const {
    const bool tree = writeTreeSection(swap, buffer);
    modelWriteHeader('H', 'B', 'M', swap, buffer);
    writeCookedU32(0, swap, buffer);
    writeCookedU32(m_firstCount, swap, buffer);
    // readTables repeats the two conditions, more than 1 here and more than 0 below, and must stay
    // in step with them, since no marker tells whether a table follows its count.
    if (m_firstCount > 1) {
        modelWriteIndexTable(m_firstTable, m_firstCount, swap, buffer);
    }
    writeCookedU32(m_secondCount, swap, buffer);
    if (m_secondCount > 0) {
        modelWriteIndexTable(m_secondTable, m_secondCount, swap, buffer);
    }
    return tree && !buffer.writeFailed();
}

// Expects the tables to be freed already, as readModel does, because the pointers are overwritten
// here. On a false result partly filled members stay for the caller to release.
bool MeshCollisionModel::readTables(PhysicsStream& stream, bool swap) {
    readCookedU32(swap, stream); // reserved
    m_firstCount = readCookedU32(swap, stream);
    if (stream.readFailed()) {
        return false;
    }
    uint32_t largest = 0;
    if (m_firstCount > 1) {
        m_firstTable = modelReadIndexTable(stream, swap, m_firstCount, kModelFirstTableFlags, largest);
        if (m_firstTable == nullptr) {
            return false;
        }
    }
    m_secondCount = readCookedU32(swap, stream);
    if (stream.readFailed()) {
        return false;
    }
    if (m_secondCount > 0) {
        m_secondTable = modelReadIndexTable(stream, swap, m_secondCount, kModelSecondTableFlags, largest);
        if (m_secondTable == nullptr) {
            return false;
        }
    }
    return checkTables();
}

// Every leaf names an entry of the first table, every entry a range of positions inside the second table
// (or, without one, of triangles), and the second table's values stay below its stored largest value.
bool MeshCollisionModel::checkTables() {
    // Without a first table the allowed limit is 0, so a tree with a higher leaf limit is refused
    // even when the stored first count is 1.
    if (m_tree != nullptr && m_tree->leafIndexLimit() > (m_firstTable != nullptr ? m_firstCount : 0)) {
        return false;
    }
    if (m_tree == nullptr && (m_flags & kModelNoTree) == 0) {
        return false;
    }
    uint64_t positions = 0;
    for (uint32_t i = 0; m_firstTable != nullptr && i < m_firstCount; ++i) {
        // Unpacks a group into one past its last position: the word 324 gives 20 + 4 + 1 = 25. The
        // largest such end must fit the second table or, without one, becomes the triangle limit.
        const uint64_t end = uint64_t{m_firstTable[i] >> 4} + (m_firstTable[i] & 0xF) + 1;
        positions = end > positions ? end : positions;
    }
    if (m_secondTable == nullptr) {
        m_triangleLimit = static_cast<uint32_t>(positions);
        return true;
    }
    if (positions > m_secondCount) {
        return false;
    }
    uint32_t largest = 0;
    for (uint32_t i = 0; i < m_secondCount; ++i)
        largest = m_secondTable[i] > largest ? m_secondTable[i] : largest;
    // One past this value would wrap to 0, so no limit could be formed from it.
    if (largest == 0xFFFFFFFFu) {
        return false;
    }
    m_triangleLimit = largest + 1;
    return true;
}

// Reads the sections in the order writeModel wrote them. The old contents go first, and a failure
// in either section empties the model, so a tree is not left without its tables. No mesh is bound
// here.
bool MeshCollisionModel::readModel(PhysicsStream& stream) {
    freeTables();
    bool swap = false;
    if (!readTreeSection(stream) || !modelReadHeader('H', 'B', 'M', stream, swap) ||
        !readTables(stream, swap)) {
        release();
        return false;
    }
    return true;
}

// An unusable mesh is turned down before the release, so the present model survives. Settings
// other than the mesh and the reorder choice keep their defaults.
bool MeshCollisionModel::buildForMesh(const MeshView* mesh, bool reorderTriangles) {
    if (!isValidTreeSource(mesh)) {
        return false;
    }
    release();
    bindMesh(mesh);
    TreeBuildSettings settings;
    settings.mesh = mesh;
    settings.reorderTriangles = reorderTriangles ? 1 : 0;
    return build(settings);
}

// ---- the grouped build ----

namespace {

struct GroupedBuild {
    const TreeBuildSettings& s;
    BoxTree* first = nullptr;
    uint32_t leafCount = 0;
};

// The box tree over the triangles; leaves are groups of at most 16 triangles, since the first table keeps
// a group's size in four bits.
bool modelBuildTriangleTree(GroupedBuild& b) {
    b.first = modelCreate<BoxTree>(kModelBoxTreeFlags);
    if (b.first == nullptr) {
        return false;
    }
    TriangleSourceBuilder builder;
    // A smaller limit from the settings is honoured, a larger one cut to 16. The split rule is
    // fixed for this tree, whatever s.splitRules holds.
    const uint32_t leafLimit =
        b.s.leafLimit < kModelLargestLeafGroup ? b.s.leafLimit : kModelLargestLeafGroup;
    modelConfigure(builder, b.s, kSplitMostEvenAxis, leafLimit, b.s.mesh->triangleCount);
    builder.triangles = b.s.mesh->triangles;
    builder.vertices = b.s.mesh->vertices;
    return b.first->build(&builder);
}

} // namespace

// Builds in two levels: a box tree over the triangles yields leaf groups, and buildGroupedTree
// makes the compact tree over the groups' boxes. A failure after the release leaves the model
// without trees or tables; an unusable mesh leaves it as it was.
bool MeshCollisionModel::build(const TreeBuildSettings& s) {
    if (s.mesh == nullptr || !isValidTreeSource(s.mesh)) {
        return false;
    }
    countDegenerateTriangles(s.mesh->triangleCount, s.mesh->triangles);
    release();
    bindMesh(s.mesh);
    m_flags = 0;
    GroupedBuild b{s};
    bool result = modelBuildTriangleTree(b);
    if (result) {
        b.first->depth(modelCountLeaf, &b.leafCount);
        // One group needs no tree above it: the flag marks the missing tree as intended, no tables
        // are made, and the limit is the mesh's triangle count.
        if (b.leafCount == 1) {
            m_flags |= kModelNoTree;
            m_triangleLimit = s.mesh->triangleCount;
        } else {
            result = buildGroupedTree(b.first, b.leafCount, s);
        }
    }
    // By now buildGroupedTree has copied the boxes, groups and index order it needs, so the first
    // tree can go. It is kept when the settings ask for it and the build succeeded.
    if (b.first != nullptr && (!result || s.keepFirstTree == 0)) {
        modelDestroy(b.first);
    } else if (b.first != nullptr) {
        m_firstBoxTree = b.first;
    }
    if (!result) {
        release();
    }
    return result;
}

// The order of steps matters: the groups are collected, the triangle order settled, the second
// tree built over the group boxes and its leaves renumbered, and the compact tree made from it
// last, so that it is built from the new numbers. The temporary blocks are freed on success and
// failure alike.
bool MeshCollisionModel::buildGroupedTree(BoxTree* first, uint32_t leafCount, const TreeBuildSettings& s) {
    MinMaxBox* boxes =
        static_cast<MinMaxBox*>(allocateScratch(sizeof(MinMaxBox) * leafCount, kScratchFlagsCallScratch));
    uint32_t* groups = static_cast<uint32_t*>(allocateCountedBlock(leafCount, 4, kModelFirstTableFlags));
    BoxTree* second = nullptr;
    bool result = boxes != nullptr && groups != nullptr;
    if (result) {
        LeafBoxCollector collector{first, boxes, groups, 0};
        first->depth(modelCollectLeafBox, &collector);
        m_firstTable = groups;
        m_firstCount = leafCount;
        // Ownership has passed to m_firstTable, so groups is nulled to keep the shared clean-up
        // below from freeing the table.
        groups = nullptr;
        result = keepTriangleOrder(first, s);
    }
    if (result) {
        second = modelCreate<BoxTree>(kModelBoxTreeFlags);
        BoxSourceBuilder builder;
        // One box per leaf so the tree is complete, as the compact trees require.
        modelConfigure(builder, s, kSplitAtLongestAxisCentre, 1, leafCount);
        builder.boxes = boxes;
        result = second != nullptr && second->build(&builder) && renumberLeaves(*second);
    }
    if (result) {
        result = createTree(s.variantLean != 0, s.variantQuantised != 0) && m_tree->build(*second);
    }
    if (second != nullptr) {
        modelDestroy(second);
    }
    freeCountedBlock(groups);
    freeScratch(boxes);
    // A built model passes the same checks as a loaded one, and they also set m_triangleLimit.
    return result && checkTables();
}

// Reorders the mesh by the tree's leaf order, or keeps that order as the second table.
bool MeshCollisionModel::keepTriangleOrder(const BoxTree* first, const TreeBuildSettings& s) {
    // After a successful reorder a position in the leaf order is itself a triangle number, and no
    // second table is needed. If reordering fails, for instance for lack of memory, the build
    // falls back to the table, where position 20 stands for triangle m_secondTable[20].
    if (s.reorderTriangles != 0 &&
        applyTrianglePermutation(s.mesh, s.mesh->triangleCount, first->indices())) {
        return true;
    }
    const uint32_t count = s.mesh->triangleCount;
    m_secondTable = static_cast<uint32_t*>(allocateCountedBlock(count, 4, kModelSecondTableFlags));
    if (m_secondTable == nullptr) {
        return false;
    }
    std::memcpy(m_secondTable, first->indices(), 4 * static_cast<size_t>(count));
    m_secondCount = count;
    return true;
}

// Numbers the second tree's leaves in walk order and reorders the first table to match, so sibling
// leaves hold consecutive groups.
bool MeshCollisionModel::renumberLeaves(BoxTree& second) {
    GrowableArray leaves;
    LeafNodeCollector collector{second.nodesArray(), &leaves};
    second.walk(modelCollectLeaf, &collector);
    // The new table has one slot per entry of the first, so a different leaf count would overrun
    // it or leave slots unset.
    if (leaves.count != m_firstCount) {
        return false;
    }
    uint32_t* renumbered =
        static_cast<uint32_t*>(allocateCountedBlock(m_firstCount, 4, kModelFirstTableFlags));
    if (renumbered == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < leaves.count; ++i) {
        BoxTreeNode& leaf = second.nodesArray()[leaves.data[i]];
        if (leaf.primitiveCount != 1) {
            reportInvalidOperation("collision model: a leaf of the group tree holds more than one group",
                                   __FILE__, __LINE__);
        }
        // A leaf's primitive is the number of the group box it holds. If the walk meets groups 2,
        // 0, 1, the leaves become 0, 1, 2 and the new table takes the old words 2, 0, 1; the old
        // table must therefore last until the loop ends.
        const uint32_t group = leaf.primitives[0];
        leaf.primitives[0] = i;
        renumbered[i] = m_firstTable[group];
    }
    freeCountedBlock(m_firstTable);
    m_firstTable = renumbered;
    return true;
}

// ---- the closest-point collider ----

bool ClosestPointCollider::collide(void*, const Vector3&, const MeshCollisionModel* model, const void*,
                                   void*) {
    mesh = model != nullptr ? model->mesh() : nullptr;
    return false;
}

// ---- the plain model ----

bool PlainMeshCollisionModel::build(const TreeBuildSettings& s) {
    if (s.mesh == nullptr || !isValidTreeSource(s.mesh)) {
        return false;
    }
    // Checked before releaseTree, so a wrong rule leaves the present model as it was.
    if (s.splitRules != kSplitAtLongestAxisCentre) {
        reportInvalidOperation("plain collision model: split rules other than the longest axis", __FILE__,
                               __LINE__);
        return false;
    }
    countDegenerateTriangles(s.mesh->triangleCount, s.mesh->triangles);
    releaseTree();
    bindMesh(s.mesh);
    m_flags = 0;
    if (s.mesh->triangleCount == 1) {
        m_flags |= kModelNoTree;
        return true;
    }
    BoxTree* tree = modelCreate<BoxTree>(kModelBoxTreeFlags);
    if (tree == nullptr) {
        return false;
    }
    TriangleSourceBuilder builder;
    // The settings' leaf limit passes unchanged, unlike in the grouped build. The compact tree is
    // made straight from this one, so no group or order tables arise.
    modelConfigure(builder, s, s.splitRules, s.leafLimit, s.mesh->triangleCount);
    builder.triangles = s.mesh->triangles;
    builder.vertices = s.mesh->vertices;
    const bool result = tree->build(&builder) && createTree(s.variantLean != 0, s.variantQuantised != 0) &&
                        m_tree->build(*tree);
    if (result && s.keepFirstTree != 0) {
        m_firstBoxTree = tree;
    } else {
        // Reached on failure too, as the local pointer owns the tree until it is stored in the
        // member.
        modelDestroy(tree);
    }
    if (!result) {
        releaseTree();
    }
    return result;
}

// Counts the compact tree alone, since this model's build makes no tables.
uint32_t PlainMeshCollisionModel::memoryUsed() const {
    return m_tree != nullptr ? m_tree->usedBytes() : 0;
}

} // namespace vireo::physicssdk
